// KVynWriterObj: the writer of Quarn OBJ geometry files (export format 18).
// Writing the format is not there yet: creating a file refuses with "File
// not created" and leaves the disk untouched, so the export front reports
// the failure instead of leaving an empty file.
#pragma once

#include "nativeio/kvynwriter.h"

namespace vynsdk_400 {

class KVynWriterObj : public KVynWriter {
public:
    explicit KVynWriterObj(KVynSdkManager& pManager);
    ~KVynWriterObj() override;

    bool FileCreate(char const* pName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    // Null: the format has no options yet.
    KStreamOptions* GetWriteOptions() override;
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;
};

}  // namespace vynsdk_400
