/*
 * Fails at FileOpen with the unsupported-version code before any disk access; a caller that goes
 * on to GetReadOptions or Read gets null or false, with the code in mError replaced by the
 * not-opened one.
 */
#include "formats/geometry/kvynreaderobj.h"

namespace vynsdk_400 {

KVynReaderObj::KVynReaderObj(KVynSdkManager& pManager) : KVynReader(pManager) {}

KVynReaderObj::~KVynReaderObj() {}

bool KVynReaderObj::FileOpen(char const*) {
    mError.SetLastErrorID(eFileVersionNotSupportedYet);
    return false;
}

// No file is ever open: nothing to close.
bool KVynReaderObj::FileClose() { return true; }

bool KVynReaderObj::IsFileOpen() { return false; }

KStreamOptions* KVynReaderObj::GetReadOptions(bool) {
    mError.SetLastErrorID(eFileNotOpened);
    return nullptr;
}

bool KVynReaderObj::Read(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

}  // namespace vynsdk_400
