/*
 * Answers every request to export with a refusal: FileCreate and Write set eFileNotCreated in
 * mError and return false, and no state is kept between calls.
 */
#include "formats/motion/kvynwritermotionanalysistrc.h"

namespace vynsdk_400 {

KVynWriterMotionAnalysisTrc::KVynWriterMotionAnalysisTrc(KVynSdkManager& pManager) : KVynWriter(pManager) {}

KVynWriterMotionAnalysisTrc::~KVynWriterMotionAnalysisTrc() {}

bool KVynWriterMotionAnalysisTrc::FileCreate(char const*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

// No file is ever open: nothing to close.
bool KVynWriterMotionAnalysisTrc::FileClose() { return true; }

bool KVynWriterMotionAnalysisTrc::IsFileOpen() { return false; }

// There are no options to offer, so callers must be ready for null here.
KStreamOptions* KVynWriterMotionAnalysisTrc::GetWriteOptions() { return nullptr; }

bool KVynWriterMotionAnalysisTrc::Write(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

}  // namespace vynsdk_400
