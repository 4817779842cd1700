/*
 * Turns down each request that would need an open file and leaves the reason in mError: FileOpen
 * sets the unsupported-version code, GetReadOptions and Read set the not-opened code, and neither
 * scene nor options are touched.
 */
#include "formats/geometry/kvynreader3ds.h"

namespace vynsdk_400 {

KVynReader3DS::KVynReader3DS(KVynSdkManager& pManager) : KVynReader(pManager) {}

KVynReader3DS::~KVynReader3DS() {}

bool KVynReader3DS::FileOpen(char const*) {
    mError.SetLastErrorID(eFileVersionNotSupportedYet);
    return false;
}

// No file is ever open: nothing to close.
bool KVynReader3DS::FileClose() { return true; }

bool KVynReader3DS::IsFileOpen() { return false; }

KStreamOptions* KVynReader3DS::GetReadOptions(bool) {
    mError.SetLastErrorID(eFileNotOpened);
    return nullptr;
}

bool KVynReader3DS::Read(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

}  // namespace vynsdk_400
