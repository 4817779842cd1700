/*
 * Ends both FileCreate and Write in false with the not-created code, so the scene passed to Write
 * stays as it was; GetWriteOptions gives null and sets no error, which callers have to allow for.
 */
#include "formats/geometry/kvynwriterdxf.h"

namespace vynsdk_400 {

KVynWriterDxf::KVynWriterDxf(KVynSdkManager& pManager) : KVynWriter(pManager) {}

KVynWriterDxf::~KVynWriterDxf() {}

bool KVynWriterDxf::FileCreate(char const*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

// No file is ever open: nothing to close.
bool KVynWriterDxf::FileClose() { return true; }

bool KVynWriterDxf::IsFileOpen() { return false; }

KStreamOptions* KVynWriterDxf::GetWriteOptions() { return nullptr; }

bool KVynWriterDxf::Write(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

}  // namespace vynsdk_400
