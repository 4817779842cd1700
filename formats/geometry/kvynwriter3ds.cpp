/*
 * Answers FileCreate and Write with false and the not-created code in mError, ignoring path, scene
 * and options; GetWriteOptions returns null without setting an error, so callers must test the
 * pointer before using it.
 */
#include "formats/geometry/kvynwriter3ds.h"

namespace vynsdk_400 {

KVynWriter3DS::KVynWriter3DS(KVynSdkManager& pManager) : KVynWriter(pManager) {}

KVynWriter3DS::~KVynWriter3DS() {}

bool KVynWriter3DS::FileCreate(char const*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

// No file is ever open: nothing to close.
bool KVynWriter3DS::FileClose() { return true; }

bool KVynWriter3DS::IsFileOpen() { return false; }

KStreamOptions* KVynWriter3DS::GetWriteOptions() { return nullptr; }

bool KVynWriter3DS::Write(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

}  // namespace vynsdk_400
