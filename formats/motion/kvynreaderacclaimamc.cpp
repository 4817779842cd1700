/*
 * Stands in for an AMC reader by refusing each request: opening fails as an unsupported version,
 * and the later calls fail as having no open file.
 */
#include "formats/motion/kvynreaderacclaimamc.h"

namespace vynsdk_400 {

KVynReaderAcclaimAmc::KVynReaderAcclaimAmc(KVynSdkManager& pManager) : KVynReader(pManager) {}

KVynReaderAcclaimAmc::~KVynReaderAcclaimAmc() {}

bool KVynReaderAcclaimAmc::FileOpen(char const*) {
    mError.SetLastErrorID(eFileVersionNotSupportedYet);
    return false;
}

// No file is ever open: nothing to close.
bool KVynReaderAcclaimAmc::FileClose() { return true; }

bool KVynReaderAcclaimAmc::IsFileOpen() { return false; }

KStreamOptions* KVynReaderAcclaimAmc::GetReadOptions(bool) {
    mError.SetLastErrorID(eFileNotOpened);
    return nullptr;
}

// Neither the scene nor the options are touched, so a failed call leaves the caller's scene as it
// was.
bool KVynReaderAcclaimAmc::Read(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

}  // namespace vynsdk_400
