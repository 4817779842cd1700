/*
 * Fills the writer interface for a format that cannot be written: creating a file and writing a
 * scene both record eFileNotCreated and fail, whatever the arguments.
 */
#include "formats/motion/kvynwritermotionanalysishtr.h"

namespace vynsdk_400 {

KVynWriterMotionAnalysisHtr::KVynWriterMotionAnalysisHtr(KVynSdkManager& pManager) : KVynWriter(pManager) {}

KVynWriterMotionAnalysisHtr::~KVynWriterMotionAnalysisHtr() {}

bool KVynWriterMotionAnalysisHtr::FileCreate(char const*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

// No file is ever open: nothing to close.
bool KVynWriterMotionAnalysisHtr::FileClose() { return true; }

bool KVynWriterMotionAnalysisHtr::IsFileOpen() { return false; }

KStreamOptions* KVynWriterMotionAnalysisHtr::GetWriteOptions() { return nullptr; }

// Fails without looking at the scene or the options, so neither is changed.
bool KVynWriterMotionAnalysisHtr::Write(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

}  // namespace vynsdk_400
