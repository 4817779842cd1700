/*
 * Keeps no state beyond the base class: FileOpen ignores its path and fails with the
 * unsupported-version code, so GetReadOptions and Read answer as for a closed file, with the
 * not-opened code and null or false.
 */
#include "formats/geometry/kvynreaderdxf.h"

namespace vynsdk_400 {

KVynReaderDxf::KVynReaderDxf(KVynSdkManager& pManager) : KVynReader(pManager) {}

KVynReaderDxf::~KVynReaderDxf() {}

bool KVynReaderDxf::FileOpen(char const*) {
    mError.SetLastErrorID(eFileVersionNotSupportedYet);
    return false;
}

// No file is ever open: nothing to close.
bool KVynReaderDxf::FileClose() { return true; }

bool KVynReaderDxf::IsFileOpen() { return false; }

KStreamOptions* KVynReaderDxf::GetReadOptions(bool) {
    mError.SetLastErrorID(eFileNotOpened);
    return nullptr;
}

bool KVynReaderDxf::Read(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

}  // namespace vynsdk_400
