/*
 * Refuses Vicon import at FileOpen, with the reason left in mError, and reports no open file from
 * then on.
 */
#include "formats/motion/kvynreadervicon.h"

namespace vynsdk_400 {

KVynReaderVicon::KVynReaderVicon(KVynSdkManager& pManager) : KVynReader(pManager) {}

KVynReaderVicon::~KVynReaderVicon() {}

// The name is not examined, so even a null one gets the version error.
bool KVynReaderVicon::FileOpen(char const*) {
    mError.SetLastErrorID(eFileVersionNotSupportedYet);
    return false;
}

// No file is ever open: nothing to close.
bool KVynReaderVicon::FileClose() { return true; }

bool KVynReaderVicon::IsFileOpen() { return false; }

KStreamOptions* KVynReaderVicon::GetReadOptions(bool) {
    mError.SetLastErrorID(eFileNotOpened);
    return nullptr;
}

bool KVynReaderVicon::Read(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

}  // namespace vynsdk_400
