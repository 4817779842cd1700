// KVynWriterAdaptiveOptics: the writer of Adaptive Optics AOA and Superfluo
// MCD marker files (export formats 11 and 12), on the marker motion base.
// One class for both: the flag only picks the identity; the file layout is
// the same.
#pragma once

#include "formats/motion/common/kvynwritermotionbase.h"

namespace vynsdk_400 {

class KVynWriterAdaptiveOptics : public KVynWriterMotionBase {
public:
    // pSuperfluo: the Superfluo MCD identity, else Adaptive Optics AOA.
    KVynWriterAdaptiveOptics(KVynSdkManager& pManager, bool pSuperfluo);
    ~KVynWriterAdaptiveOptics() override;

    // A KVynFileAdaptiveOptics created for writing, or null.
    IVynFileMotionBase* CreateFileObject(char* pPath) override;
    // Option 13 (positions from the global root) off.
    void SetWriteOptions(KStreamOptionsMotion* pOptions) override;

    bool IsSuperfluo() const { return mSuperfluo; }

private:
    bool mSuperfluo;
};

}  // namespace vynsdk_400
