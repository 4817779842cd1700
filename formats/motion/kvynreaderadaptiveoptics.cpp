/*
 * Turns down both marker formats in the same way: the flag given at construction is only stored,
 * and no method here behaves differently for it.
 */
#include "formats/motion/kvynreaderadaptiveoptics.h"

namespace vynsdk_400 {

KVynReaderAdaptiveOptics::KVynReaderAdaptiveOptics(KVynSdkManager& pManager, bool pSuperfluo) : KVynReader(pManager), mSuperfluo(pSuperfluo) {}

KVynReaderAdaptiveOptics::~KVynReaderAdaptiveOptics() {}

bool KVynReaderAdaptiveOptics::FileOpen(char const*) {
    mError.SetLastErrorID(eFileVersionNotSupportedYet);
    return false;
}

// No file is ever open: nothing to close.
bool KVynReaderAdaptiveOptics::FileClose() { return true; }

bool KVynReaderAdaptiveOptics::IsFileOpen() { return false; }

KStreamOptions* KVynReaderAdaptiveOptics::GetReadOptions(bool) {
    mError.SetLastErrorID(eFileNotOpened);
    return nullptr;
}

// A caller that ignores the failed open gets the file-not-opened error here, which replaces the
// version error in mError.
bool KVynReaderAdaptiveOptics::Read(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

}  // namespace vynsdk_400
