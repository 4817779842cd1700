/*
 * Refuses ASF import at the first step, FileOpen, and keeps no state, so IsFileOpen stays false
 * and the remaining calls answer as for a reader without a file.
 */
#include "formats/motion/kvynreaderacclaimasf.h"

namespace vynsdk_400 {

KVynReaderAcclaimAsf::KVynReaderAcclaimAsf(KVynSdkManager& pManager) : KVynReader(pManager) {}

KVynReaderAcclaimAsf::~KVynReaderAcclaimAsf() {}

bool KVynReaderAcclaimAsf::FileOpen(char const*) {
    mError.SetLastErrorID(eFileVersionNotSupportedYet);
    return false;
}

// No file is ever open: nothing to close.
bool KVynReaderAcclaimAsf::FileClose() { return true; }

bool KVynReaderAcclaimAsf::IsFileOpen() { return false; }

// Callers get null here whatever the flag says, so the result needs a check before use.
KStreamOptions* KVynReaderAcclaimAsf::GetReadOptions(bool) {
    mError.SetLastErrorID(eFileNotOpened);
    return nullptr;
}

bool KVynReaderAcclaimAsf::Read(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

}  // namespace vynsdk_400
