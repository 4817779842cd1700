/*
 * Refuses Biovision export with the file-not-created error from both FileCreate and Write, and
 * offers no options.
 */
#include "formats/motion/kvynwriterbiovision.h"

namespace vynsdk_400 {

KVynWriterBiovision::KVynWriterBiovision(KVynSdkManager& pManager) : KVynWriter(pManager) {}

KVynWriterBiovision::~KVynWriterBiovision() {}

// Nothing is created or truncated, so an existing file of that name keeps its content.
bool KVynWriterBiovision::FileCreate(char const*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

// No file is ever open: nothing to close.
bool KVynWriterBiovision::FileClose() { return true; }

bool KVynWriterBiovision::IsFileOpen() { return false; }

KStreamOptions* KVynWriterBiovision::GetWriteOptions() { return nullptr; }

bool KVynWriterBiovision::Write(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

}  // namespace vynsdk_400
