/*
 * Refuses AMC export: FileCreate and Write both fail with the file-not-created error, while
 * closing succeeds and leaves that error in place.
 */
#include "formats/motion/kvynwriteracclaimamc.h"

namespace vynsdk_400 {

KVynWriterAcclaimAmc::KVynWriterAcclaimAmc(KVynSdkManager& pManager) : KVynWriter(pManager) {}

KVynWriterAcclaimAmc::~KVynWriterAcclaimAmc() {}

bool KVynWriterAcclaimAmc::FileCreate(char const*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

// No file is ever open: nothing to close.
bool KVynWriterAcclaimAmc::FileClose() { return true; }

bool KVynWriterAcclaimAmc::IsFileOpen() { return false; }

// Null is returned without setting an error, so it does not signal a failure by itself.
KStreamOptions* KVynWriterAcclaimAmc::GetWriteOptions() { return nullptr; }

bool KVynWriterAcclaimAmc::Write(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

}  // namespace vynsdk_400
