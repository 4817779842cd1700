// KVynReaderAscension: the reader of Ascension BRD tracker files (import format 13).
// Reading the format is not there yet: opening refuses every file with
// "File version is not supported yet", so the import front reports the
// format as unsupported instead of reading nothing.
#pragma once

#include "nativeio/kvynreader.h"

namespace vynsdk_400 {

class KVynReaderAscension : public KVynReader {
public:
    explicit KVynReaderAscension(KVynSdkManager& pManager);
    ~KVynReaderAscension() override;

    bool FileOpen(char const* pName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    KStreamOptions* GetReadOptions(bool pParseFile) override;
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;
};

}  // namespace vynsdk_400
