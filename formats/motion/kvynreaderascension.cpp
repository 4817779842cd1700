/*
 * Answers the reader interface for BRD files without touching the disk: FileOpen reports an
 * unsupported version, and options and reading report that no file is open.
 */
#include "formats/motion/kvynreaderascension.h"

namespace vynsdk_400 {

KVynReaderAscension::KVynReaderAscension(KVynSdkManager& pManager) : KVynReader(pManager) {}

KVynReaderAscension::~KVynReaderAscension() {}

// The name is ignored, so a missing file and a present one give the same error.
bool KVynReaderAscension::FileOpen(char const*) {
    mError.SetLastErrorID(eFileVersionNotSupportedYet);
    return false;
}

// No file is ever open: nothing to close.
bool KVynReaderAscension::FileClose() { return true; }

bool KVynReaderAscension::IsFileOpen() { return false; }

KStreamOptions* KVynReaderAscension::GetReadOptions(bool) {
    mError.SetLastErrorID(eFileNotOpened);
    return nullptr;
}

bool KVynReaderAscension::Read(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

}  // namespace vynsdk_400
