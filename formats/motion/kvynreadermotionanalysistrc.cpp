/*
 * Refuses TRC import without keeping any state between calls, so a failed FileOpen needs no
 * FileClose and can be repeated with the same result.
 */
#include "formats/motion/kvynreadermotionanalysistrc.h"

namespace vynsdk_400 {

KVynReaderMotionAnalysisTrc::KVynReaderMotionAnalysisTrc(KVynSdkManager& pManager) : KVynReader(pManager) {}

KVynReaderMotionAnalysisTrc::~KVynReaderMotionAnalysisTrc() {}

bool KVynReaderMotionAnalysisTrc::FileOpen(char const*) {
    mError.SetLastErrorID(eFileVersionNotSupportedYet);
    return false;
}

// No file is ever open: nothing to close.
bool KVynReaderMotionAnalysisTrc::FileClose() { return true; }

bool KVynReaderMotionAnalysisTrc::IsFileOpen() { return false; }

KStreamOptions* KVynReaderMotionAnalysisTrc::GetReadOptions(bool) {
    mError.SetLastErrorID(eFileNotOpened);
    return nullptr;
}

// The scene is left unchanged, and the error set here is the one for a missing open file, not the
// version error of FileOpen.
bool KVynReaderMotionAnalysisTrc::Read(KVynScene&, KStreamOptions*) {
    mError.SetLastErrorID(eFileNotOpened);
    return false;
}

}  // namespace vynsdk_400
