// KVynReaderAdaptiveOptics: the reader of Adaptive Optics AOA and Superfluo MCD marker files (import formats 9 and 10).
// Reading the format is not there yet: opening refuses every file with
// "File version is not supported yet", so the import front reports the
// format as unsupported instead of reading nothing.
#pragma once

#include "nativeio/kvynreader.h"

namespace vynsdk_400 {

class KVynReaderAdaptiveOptics : public KVynReader {
public:
    // pSuperfluo: the Superfluo MCD identity, else Adaptive Optics AOA; the
    // file layout is the same.
    KVynReaderAdaptiveOptics(KVynSdkManager& pManager, bool pSuperfluo);
    ~KVynReaderAdaptiveOptics() override;

    bool FileOpen(char const* pName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    KStreamOptions* GetReadOptions(bool pParseFile) override;
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;

    bool IsSuperfluo() const { return mSuperfluo; }

private:
    bool mSuperfluo;
};

}  // namespace vynsdk_400
