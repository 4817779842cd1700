/*
 * Gives the import and export fronts their error texts, file name, written version and progress
 * relay. Reports go to the stream options set at that moment and are dropped while there are none.
 */
#include "nativeio/kvynio.h"

#include "kernel/vyn/kvyn.h"
#include "object/kstreamoptions.h"

namespace vynsdk_400 {

namespace {

// Version number of the native layout the fronts write.
constexpr int kCurrentVersion = 6000;

}  // namespace

// The texts stand in EError order, so eFileNotOpened, 3, meets "File not opened". A new id needs
// its text at the same position; a text left out would leave a null pointer at the end.
char const* const KVynIO::sErrorTable[KVynIO::eErrorCount] = {
    "File is corrupted",
    "File version is not supported yet",
    "File version is not supported anymore",
    "File not opened",
    "File not created",
    "Out of disk space",
    "Uninitialized filename, use method Initialize(kCharPtr pFilename) first",
    "Unidentified error",
    "Index out of range",
    "Password error",
    "Stream options not set",
};

KVynIO::KVynIO(KVynSdkManager& pSdkManager)
    : mError(sErrorTable, eErrorCount), mSdkManager(pSdkManager), mCurrentStreamOptions(nullptr) {}

KVynIO::~KVynIO() {}

bool KVynIO::Initialize(char const* pFileName) {
    // A null name is stored as an empty one.
    mFileName = pFileName ? pFileName : "";
    return true;
}

KString KVynIO::GetFileName() { return mFileName; }

void KVynIO::ProgressUpdate(char const* pTitle, char const* pMessage, char const* pDetail, float pPercentage) {
    if (!mCurrentStreamOptions) return;
    if (!pDetail) {
        mCurrentStreamOptions->ProgressUpdate(pTitle, pMessage ? pMessage : "", pPercentage);
        return;
    }
    // "Reading" with detail "Takes" becomes "Reading - Takes"; an empty detail leaves "Reading".
    KString lText(pMessage ? pMessage : "");
    if (*pDetail) {
        lText += " - ";
        lText += pDetail;
    }
    mCurrentStreamOptions->ProgressUpdate(pTitle, lText.ToChars(), pPercentage);
}

void KVynIO::GetCurrentVersion(int& pMajor, int& pMinor, int& pRevision) {
    KVyn::ProjectConvertVersionNumber(kCurrentVersion, pMajor, pMinor, pRevision);
}

}  // namespace vynsdk_400
