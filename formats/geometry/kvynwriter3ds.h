// KVynWriter3DS: the writer of 3D Studio 3DS scenes (export format 17).
// Writing the format is not there yet: creating a file refuses with "File
// not created" and leaves the disk untouched, so the export front reports
// the failure instead of leaving an empty file.
#pragma once

#include "nativeio/kvynwriter.h"

namespace vynsdk_400 {

class KVynWriter3DS : public KVynWriter {
public:
    explicit KVynWriter3DS(KVynSdkManager& pManager);
    ~KVynWriter3DS() override;

    bool FileCreate(char const* pName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    // Null: the format has no options yet.
    KStreamOptions* GetWriteOptions() override;
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;
};

}  // namespace vynsdk_400
