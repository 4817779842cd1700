// KVynReaderDravelonMov: the reader of Dravelon MOV column files (import format 12).
// Reading the format is not there yet: opening refuses every file with
// "File version is not supported yet", so the import front reports the
// format as unsupported instead of reading nothing.
#pragma once

#include "nativeio/kvynreader.h"

namespace vynsdk_400 {

class KVynReaderDravelonMov : public KVynReader {
public:
    explicit KVynReaderDravelonMov(KVynSdkManager& pManager);
    ~KVynReaderDravelonMov() override;

    bool FileOpen(char const* pName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    KStreamOptions* GetReadOptions(bool pParseFile) override;
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;
};

}  // namespace vynsdk_400
