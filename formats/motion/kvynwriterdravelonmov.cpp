#include "formats/motion/kvynwriterdravelonmov.h"

namespace vynsdk_400 {

KVynWriterDravelonMov::KVynWriterDravelonMov(KVynSdkManager& pManager) : KVynWriter(pManager) {}

KVynWriterDravelonMov::~KVynWriterDravelonMov() {}

bool KVynWriterDravelonMov::FileCreate(char const*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

// No file is ever open: nothing to close.
bool KVynWriterDravelonMov::FileClose() { return true; }

bool KVynWriterDravelonMov::IsFileOpen() { return false; }

KStreamOptions* KVynWriterDravelonMov::GetWriteOptions() { return nullptr; }

bool KVynWriterDravelonMov::Write(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

}  // namespace vynsdk_400
