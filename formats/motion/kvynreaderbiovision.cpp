/*
 * Refuses Biovision import with a version error from FileOpen, while closing succeeds without
 * setting an error, so a cleanup call after the failed open keeps that error.
 */
#include "formats/motion/kvynreaderbiovision.h"

namespace vynsdk_400 {

KVynReaderBiovision::KVynReaderBiovision(KVynSdkManager& pManager) : KVynReader(pManager) {}

KVynReaderBiovision::~KVynReaderBiovision() {}

bool KVynReaderBiovision::FileOpen(char const*) {
    mError.SetLastErrorID(eFileVersionNotSupportedYet);
    return false;
}

// No file is ever open: nothing to close.
bool KVynReaderBiovision::FileClose() { return true; }

bool KVynReaderBiovision::IsFileOpen() { return false; }

KStreamOptions* KVynReaderBiovision::GetReadOptions(bool) {
    mError.SetLastErrorID(eFileNotOpened);
    return nullptr;
}

// Fails before looking at its arguments, so null options give this same error.
bool KVynReaderBiovision::Read(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

}  // namespace vynsdk_400
