#include "formats/motion/kvynwriterascension.h"

namespace vynsdk_400 {

KVynWriterAscension::KVynWriterAscension(KVynSdkManager& pManager) : KVynWriter(pManager) {}

KVynWriterAscension::~KVynWriterAscension() {}

bool KVynWriterAscension::FileCreate(char const*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

// No file is ever open: nothing to close.
bool KVynWriterAscension::FileClose() { return true; }

bool KVynWriterAscension::IsFileOpen() { return false; }

KStreamOptions* KVynWriterAscension::GetWriteOptions() { return nullptr; }

bool KVynWriterAscension::Write(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

}  // namespace vynsdk_400
