/*
 * Reports failure from FileCreate and Write alike through the not-created code in mError, without
 * looking at path, scene or options; FileClose still succeeds, and GetWriteOptions hands back null
 * with no error set.
 */
#include "formats/geometry/kvynwriterobj.h"

namespace vynsdk_400 {

KVynWriterObj::KVynWriterObj(KVynSdkManager& pManager) : KVynWriter(pManager) {}

KVynWriterObj::~KVynWriterObj() {}

bool KVynWriterObj::FileCreate(char const*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

// No file is ever open: nothing to close.
bool KVynWriterObj::FileClose() { return true; }

bool KVynWriterObj::IsFileOpen() { return false; }

KStreamOptions* KVynWriterObj::GetWriteOptions() { return nullptr; }

bool KVynWriterObj::Write(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

}  // namespace vynsdk_400
