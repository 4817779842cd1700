/*
 * Refuses HTR import: FileOpen sets the unsupported-version error, and a caller that goes on
 * regardless meets the file-not-opened error from the options and read calls.
 */
#include "formats/motion/kvynreadermotionanalysishtr.h"

namespace vynsdk_400 {

KVynReaderMotionAnalysisHtr::KVynReaderMotionAnalysisHtr(KVynSdkManager& pManager) : KVynReader(pManager) {}

KVynReaderMotionAnalysisHtr::~KVynReaderMotionAnalysisHtr() {}

// Returning false matters as much as the error, since IsFileOpen gives no further detail about why
// the open failed.
bool KVynReaderMotionAnalysisHtr::FileOpen(char const*) {
    mError.SetLastErrorID(eFileVersionNotSupportedYet);
    return false;
}

// No file is ever open: nothing to close.
bool KVynReaderMotionAnalysisHtr::FileClose() { return true; }

bool KVynReaderMotionAnalysisHtr::IsFileOpen() { return false; }

KStreamOptions* KVynReaderMotionAnalysisHtr::GetReadOptions(bool) {
    mError.SetLastErrorID(eFileNotOpened);
    return nullptr;
}

bool KVynReaderMotionAnalysisHtr::Read(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

}  // namespace vynsdk_400
