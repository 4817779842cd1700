// KVynReaderAdaptiveOptics: the reader of Adaptive Optics AOA and Superfluo
// MCD marker files (import formats 9 and 10), on the marker motion base.
// One class for both: the flag only picks the identity (texts and the root
// node's prefix); the file layout is the same.
#pragma once

#include "formats/motion/common/kvynreadermotionbase.h"

namespace vynsdk_400 {

class KVynReaderAdaptiveOptics : public KVynReaderMotionBase {
public:
    // pSuperfluo: the Superfluo MCD identity, else Adaptive Optics AOA.
    KVynReaderAdaptiveOptics(KVynSdkManager& pManager, bool pSuperfluo);
    ~KVynReaderAdaptiveOptics() override;

    // A KVynFileAdaptiveOptics opened for reading, or null.
    IVynFileMotionBase* CreateFileObject(char* pPath) override;
    // Options 4 (optical root), 5 (exact zero occluded) and 6 (occluded
    // samples keep the last valid position) on.
    void SetReadOptions(KStreamOptionsMotion* pOptions) override;

    bool IsSuperfluo() const { return mSuperfluo; }

private:
    bool mSuperfluo;
};

}  // namespace vynsdk_400
