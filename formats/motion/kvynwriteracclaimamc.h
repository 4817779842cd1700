// KVynWriterAcclaimAmc: the writer of Acclaim AMC motion files (export format 9).
// Writing the format is not there yet: creating a file refuses with "File
// not created" and leaves the disk untouched, so the export front reports
// the failure instead of leaving an empty file.
#pragma once

#include "nativeio/kvynwriter.h"

namespace vynsdk_400 {

class KVynWriterAcclaimAmc : public KVynWriter {
public:
    explicit KVynWriterAcclaimAmc(KVynSdkManager& pManager);
    ~KVynWriterAcclaimAmc() override;

    bool FileCreate(char const* pName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    // Null: the format has no options yet.
    KStreamOptions* GetWriteOptions() override;
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;
};

}  // namespace vynsdk_400
