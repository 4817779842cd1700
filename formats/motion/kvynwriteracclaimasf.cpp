/*
 * Refuses ASF export by failing both creation and writing with the same error, and holds no file
 * between the calls.
 */
#include "formats/motion/kvynwriteracclaimasf.h"

namespace vynsdk_400 {

KVynWriterAcclaimAsf::KVynWriterAcclaimAsf(KVynSdkManager& pManager) : KVynWriter(pManager) {}

KVynWriterAcclaimAsf::~KVynWriterAcclaimAsf() {}

bool KVynWriterAcclaimAsf::FileCreate(char const*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

// No file is ever open: nothing to close.
bool KVynWriterAcclaimAsf::FileClose() { return true; }

bool KVynWriterAcclaimAsf::IsFileOpen() { return false; }

KStreamOptions* KVynWriterAcclaimAsf::GetWriteOptions() { return nullptr; }

// Fails before reading the scene or the options, so null options make no difference.
bool KVynWriterAcclaimAsf::Write(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

}  // namespace vynsdk_400
