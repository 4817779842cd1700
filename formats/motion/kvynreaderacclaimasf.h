// KVynReaderAcclaimAsf: the reader of Acclaim ASF skeleton files (import format 6).
// Reading the format is not there yet: opening refuses every file with
// "File version is not supported yet", so the import front reports the
// format as unsupported instead of reading nothing.
#pragma once

#include "nativeio/kvynreader.h"

namespace vynsdk_400 {

class KVynReaderAcclaimAsf : public KVynReader {
public:
    explicit KVynReaderAcclaimAsf(KVynSdkManager& pManager);
    ~KVynReaderAcclaimAsf() override;

    bool FileOpen(char const* pName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    KStreamOptions* GetReadOptions(bool pParseFile) override;
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;
};

}  // namespace vynsdk_400
