/*
 * Refuses import through the common reader interface: FileOpen gives the version error, and the
 * calls that depend on an open file give the file-not-opened error.
 */
#include "formats/motion/kvynreaderpuppeteer.h"

namespace vynsdk_400 {

KVynReaderPuppeteer::KVynReaderPuppeteer(KVynSdkManager& pManager) : KVynReader(pManager) {}

KVynReaderPuppeteer::~KVynReaderPuppeteer() {}

bool KVynReaderPuppeteer::FileOpen(char const*) {
    mError.SetLastErrorID(eFileVersionNotSupportedYet);
    return false;
}

// No file is ever open: nothing to close.
bool KVynReaderPuppeteer::FileClose() { return true; }

bool KVynReaderPuppeteer::IsFileOpen() { return false; }

// No options object is created on this path, so the caller has nothing to release.
KStreamOptions* KVynReaderPuppeteer::GetReadOptions(bool) {
    mError.SetLastErrorID(eFileNotOpened);
    return nullptr;
}

bool KVynReaderPuppeteer::Read(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

}  // namespace vynsdk_400
