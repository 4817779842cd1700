/*
 * Provides a writer whose export path is closed: FileCreate and Write each leave eFileNotCreated
 * in mError and return false, so no scene data is read.
 */
#include "formats/motion/kvynwritervicon.h"

namespace vynsdk_400 {

KVynWriterVicon::KVynWriterVicon(KVynSdkManager& pManager) : KVynWriter(pManager) {}

KVynWriterVicon::~KVynWriterVicon() {}

bool KVynWriterVicon::FileCreate(char const*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

// No file is ever open: nothing to close.
bool KVynWriterVicon::FileClose() { return true; }

bool KVynWriterVicon::IsFileOpen() { return false; }

// Allocates nothing, so the caller has nothing to release.
KStreamOptions* KVynWriterVicon::GetWriteOptions() { return nullptr; }

bool KVynWriterVicon::Write(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

}  // namespace vynsdk_400
