/*
 * Refuses MOV import at FileOpen and holds no file object, so there is nothing to release and each
 * call gives the same answer in any order.
 */
#include "formats/motion/kvynreaderdravelonmov.h"

namespace vynsdk_400 {

KVynReaderDravelonMov::KVynReaderDravelonMov(KVynSdkManager& pManager) : KVynReader(pManager) {}

KVynReaderDravelonMov::~KVynReaderDravelonMov() {}

bool KVynReaderDravelonMov::FileOpen(char const*) {
    mError.SetLastErrorID(eFileVersionNotSupportedYet);
    return false;
}

// No file is ever open: nothing to close.
bool KVynReaderDravelonMov::FileClose() { return true; }

bool KVynReaderDravelonMov::IsFileOpen() { return false; }

// Null comes with an error set, unlike the MOV writer's counterpart, which returns filled options.
KStreamOptions* KVynReaderDravelonMov::GetReadOptions(bool) {
    mError.SetLastErrorID(eFileNotOpened);
    return nullptr;
}

bool KVynReaderDravelonMov::Read(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

}  // namespace vynsdk_400
