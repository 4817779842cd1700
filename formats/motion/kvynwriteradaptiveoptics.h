// KVynWriterAdaptiveOptics: the writer of Adaptive Optics AOA and Superfluo MCD marker files (export formats 11 and 12).
// Writing the format is not there yet: creating a file refuses with "File
// not created" and leaves the disk untouched, so the export front reports
// the failure instead of leaving an empty file.
#pragma once

#include "nativeio/kvynwriter.h"

namespace vynsdk_400 {

class KVynWriterAdaptiveOptics : public KVynWriter {
public:
    // pSuperfluo: the Superfluo MCD identity, else Adaptive Optics AOA; the
    // file layout is the same.
    KVynWriterAdaptiveOptics(KVynSdkManager& pManager, bool pSuperfluo);
    ~KVynWriterAdaptiveOptics() override;

    bool FileCreate(char const* pName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    // Null: the format has no options yet.
    KStreamOptions* GetWriteOptions() override;
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;

    bool IsSuperfluo() const { return mSuperfluo; }

private:
    bool mSuperfluo;
};

}  // namespace vynsdk_400
