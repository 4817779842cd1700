/*
 * Refuses export of both marker formats alike: the flag is stored at construction but changes
 * neither the error nor the result of any call here.
 */
#include "formats/motion/kvynwriteradaptiveoptics.h"

namespace vynsdk_400 {

KVynWriterAdaptiveOptics::KVynWriterAdaptiveOptics(KVynSdkManager& pManager, bool pSuperfluo) : KVynWriter(pManager), mSuperfluo(pSuperfluo) {}

KVynWriterAdaptiveOptics::~KVynWriterAdaptiveOptics() {}

bool KVynWriterAdaptiveOptics::FileCreate(char const*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

// No file is ever open: nothing to close.
bool KVynWriterAdaptiveOptics::FileClose() { return true; }

bool KVynWriterAdaptiveOptics::IsFileOpen() { return false; }

KStreamOptions* KVynWriterAdaptiveOptics::GetWriteOptions() { return nullptr; }

// Gives the same error as FileCreate, so ignoring the first failure does not hide its cause.
bool KVynWriterAdaptiveOptics::Write(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

}  // namespace vynsdk_400
