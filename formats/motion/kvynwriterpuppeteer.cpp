/*
 * Implements a writer that produces no output: both FileCreate and Write report eFileNotCreated
 * through mError and return false, without using their arguments.
 */
#include "formats/motion/kvynwriterpuppeteer.h"

namespace vynsdk_400 {

KVynWriterPuppeteer::KVynWriterPuppeteer(KVynSdkManager& pManager) : KVynWriter(pManager) {}

KVynWriterPuppeteer::~KVynWriterPuppeteer() {}

bool KVynWriterPuppeteer::FileCreate(char const*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

// No file is ever open: nothing to close.
bool KVynWriterPuppeteer::FileClose() { return true; }

bool KVynWriterPuppeteer::IsFileOpen() { return false; }

// Null, as no setting could change what Write does.
KStreamOptions* KVynWriterPuppeteer::GetWriteOptions() { return nullptr; }

bool KVynWriterPuppeteer::Write(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

}  // namespace vynsdk_400
