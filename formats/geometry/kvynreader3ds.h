// KVynReader3DS: the reader of 3D Studio 3DS scenes (import format 15).
// Reading the format is not there yet: opening refuses every file with
// "File version is not supported yet", so the import front reports the
// format as unsupported instead of reading nothing.
#pragma once

#include "nativeio/kvynreader.h"

namespace vynsdk_400 {

class KVynReader3DS : public KVynReader {
public:
    explicit KVynReader3DS(KVynSdkManager& pManager);
    ~KVynReader3DS() override;

    bool FileOpen(char const* pName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    KStreamOptions* GetReadOptions(bool pParseFile) override;
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;
};

}  // namespace vynsdk_400
