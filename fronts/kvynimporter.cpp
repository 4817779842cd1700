/*
 * Opens a scene or motion file through the reader its format index selects, fetches the import
 * options, reads the scene and turns the reader's errors into the front's own. Opening happens in
 * Initialize for native files and otherwise on the first call that needs a reader, so a foreign
 * format must be set before that call. Fetched options are copied into the importer's takes, scene
 * info and states; the getters answer from these copies, and Import rebuilds options from them
 * when it is given none. Objects nested in an open native file go through a separate path that
 * uses a temporary reader and leaves the importer's own reader alone.
 */
#include "fronts/kvynimporter.h"

#include <climits>
#include <cstdlib>

#include "formats/geometry/3ds/kvynreader3ds.h"
#include "formats/geometry/dxf/kvynreaderdxf.h"
#include "formats/geometry/obj/kvynreaderobj.h"
#include "formats/motion/aoa/kvynreaderadaptiveoptics.h"
#include "formats/motion/asf/kvynreaderacclaimamc.h"
#include "formats/motion/asf/kvynreaderacclaimasf.h"
#include "formats/motion/brd/kvynreaderascension.h"
#include "formats/motion/bvh/kvynreaderbiovision.h"
#include "formats/motion/c3d/kvynreadervicon.h"
#include "formats/motion/htr/kvynreadermotionanalysishtr.h"
#include "formats/motion/mov/kvynreaderdravelonmov.h"
#include "formats/motion/trc/kvynreadermotionanalysistrc.h"
#include "formats/motion/vpm/kvynreaderpuppeteer.h"
#include "kernel/io/kpath.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynreader.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynscene.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"

namespace vynsdk_400 {

// The position is the format index, so the order must match the enum and sExtensionTable. Text
// comes before binary here, while the exporter's table begins with binary; an index from one front
// must not be handed to the other.
char const* const KVynImporter::sDescriptionTable[KVynImporter::kFileFormatCount] = {
    "VYN ascii (*.vyn)",
    "VYN binary (*.vyn)",
    "VYN encrypted (*.vyn)",
    "Biovision (*.bvh)",
    "Motion Analysis (*.htr)",
    "Motion Analysis (*.trc)",
    "Acclaim ASF (*.asf)",
    "Acclaim AMC (*.amc)",
    "Vicon C3D (*.c3d)",
    "Adaptive Optics AOA (*.aoa)",
    "Superfluo MCD (*.mcd)",
    "Puppeteer VPM (*.vpm)",
    "Dravelon MOV (*.mov)",
    "Ascension BRD (*.brd)",
    "Autocad DXF (*.dxf)",
    "3D Studio 3DS (*.3ds)",
    "Quarn OBJ (*.obj)",
};

// Entries are lower case because Initialize lowers the file's extension before it searches for the
// native one.
char const* const KVynImporter::sExtensionTable[KVynImporter::kFileFormatCount] = {
    "vyn", "vyn", "vyn", "bvh", "htr", "trc", "asf", "amc", "c3d",
    "aoa", "mcd", "vpm", "mov", "brd", "dxf", "3ds", "obj",
};

namespace {

// Takes an int so that an enum variable holding a value outside its list is still checked before
// it indexes a table.
bool InTable(int pFormat) { return pFormat >= 0 && pFormat < KVynImporter::kFileFormatCount; }

char const* const kWrongPasswordText = "File is password protected and the provided password is wrong.";

// A failed read as the importer's error: the corrupted-file error when the
// token layer met a block it could not parse, otherwise id 7 with the
// reader's own text, so the caller learns what went wrong.
void PassReaderFailure(KError& pError, KVynReader& pReader, KVyn* pLayer = nullptr) {
    // Damage in the token layer is tested first, so it wins over whatever error the reader set
    // itself. Foreign formats pass no layer and skip this test.
    if (pLayer && pLayer->FieldReadGetDamagedBlockCount() > 0) {
        pError.SetLastError(KVynIO::eFileCorrupted, pLayer->GetLastErrorString());
        return;
    }
    // An id of -1 counts as having no text; the error is then set by id alone.
    char const* lText = pReader.GetLastErrorID() == -1 ? "" : pReader.GetLastErrorString();
    if (lText && *lText)
        pError.SetLastError(KVynIO::eUnidentifiedError, lText);
    else
        pError.SetLastErrorID(KVynIO::eUnidentifiedError);
}

}  // namespace

KVynImporter::KVynImporter(KVynSdkManager& pManager)
    : KVynReaderFront(pManager),
      mFileFormat(kVynAscii),
      mReader(nullptr),
      mOptionsFetched(false),
      mSceneInfo(nullptr),
      mStates{},
      mMajorVersion(0),
      mMinorVersion(0),
      mRevisionVersion(0),
      mRenderResolutionPresent(false),
      mRenderWidth(0.0),
      mRenderHeight(0.0),
      mWarnings(new KVynImportWarnings),
      mUserNotification(nullptr) {
    // Reset deletes the reader and destroys the scene info, so both pointers must already be null
    // here. It also turns on the states that the initializer list left false.
    Reset();
}

KVynImporter::~KVynImporter() {
    // Scene info is given back to the manager here, so the manager must outlive the importer.
    Reset();
    delete mReader;
}

// The format index, the password and the notification object are not touched, so they carry over
// from one Initialize to the next.
void KVynImporter::Reset() {
    FileClose();
    ClearTakeInfo();
    mCurrentTakeName.Empty();
    DestroySceneInfo();
    ResetConfiguration();
    mMajorVersion = mMinorVersion = mRevisionVersion = 0;
    mMessage.Empty();
    mRenderResolutionPresent = false;
    mRenderCameraName.Empty();
    mRenderResolutionMode.Empty();
    mRenderWidth = mRenderHeight = 0.0;
    ClearWarnings();
}

// Repairs and the warnings built from them are dropped together; otherwise a second import would
// report the first one's repairs again.
void KVynImporter::ClearWarnings() {
    mRepairs.Reset();
    mWarnings.reset(new KVynImportWarnings);
}

// The importer owns its take infos, so pointers handed out by GetTakeInfo are dead after this.
void KVynImporter::ClearTakeInfo() {
    for (int i = 0; i < mTakeInfo.GetCount(); ++i) delete mTakeInfo[i];
    mTakeInfo.Clear();
}

void KVynImporter::DestroySceneInfo() {
    if (mSceneInfo) GetSdkManager().DestroyKVynSceneInfo(mSceneInfo);
    mSceneInfo = nullptr;
}

// For a foreign extension, true only means that the name was stored; a missing file shows up at
// the first call that opens it. A native file is opened at once, and the result is that of
// FileOpen.
bool KVynImporter::Initialize(char const* pFileName) {
    Reset();
    KVynIO::Initialize(pFileName);
    KString lExtension = ExtractFileExtension(mFileName).Lower();
    // Find looks for a substring, so an extension that merely contains the native one also counts
    // as native.
    if (lExtension.Find(sExtensionTable[kVynAscii]) >= 0) return FileOpen();
    return true;
}

// The three native indexes share one reader, which finds out the real form when it opens the file.
// Two motion formats also share a class and differ only by its flag. The caller owns the result;
// null means an index without a reader.
KVynReader* KVynImporter::CreateReader(int pFormat) {
    KVynSdkManager& lManager = GetSdkManager();
    switch (pFormat) {
        case kVynAscii:
        case kVynBinary:
        case kVynEncrypted: return new KVynReaderVyn(lManager, *this);
        case kBiovisionBvh: return new KVynReaderBiovision(lManager);
        case kMotionAnalysisHtr: return new KVynReaderMotionAnalysisHtr(lManager);
        case kMotionAnalysisTrc: return new KVynReaderMotionAnalysisTrc(lManager);
        case kAcclaimAsf: return new KVynReaderAcclaimAsf(lManager);
        case kAcclaimAmc: return new KVynReaderAcclaimAmc(lManager);
        case kViconC3d: return new KVynReaderVicon(lManager);
        case kAdaptiveOpticsAoa: return new KVynReaderAdaptiveOptics(lManager, false);
        case kSuperfluoMcd: return new KVynReaderAdaptiveOptics(lManager, true);
        case kPuppeteerVpm: return new KVynReaderPuppeteer(lManager);
        case kDravelonMov: return new KVynReaderDravelonMov(lManager);
        case kAscensionBrd: return new KVynReaderAscension(lManager);
        case kAutocadDxf: return new KVynReaderDxf(lManager);
        case k3dStudio3ds: return new KVynReader3DS(lManager);
        case kQuarnObj: return new KVynReaderObj(lManager);
        default: return nullptr;
    }
}

// Null for a foreign index, and also when no reader is held or it is of another type, so callers
// need a single test.
KVynReaderVyn* KVynImporter::GetNativeReader() const {
    return IsNativeFormat(mFileFormat) ? dynamic_cast<KVynReaderVyn*>(mReader) : nullptr;
}

bool KVynImporter::FileOpen() {
    if (mFileName.IsEmpty()) {
        mError.SetLastErrorID(eUninitializedFilename);
        return false;
    }
    // Closing first frees an earlier reader and forgets that its options were fetched.
    FileClose();
    mReader = CreateReader(mFileFormat);
    if (!mReader) {
        mError.SetLastErrorID(eIndexOutOfRange);
        return false;
    }

    if (mReader->FileOpen(mFileName)) {
        if (KVynReaderVyn* lNative = GetNativeReader()) {
            // The index names the form the file really has.
            int lMode = lNative->GetImportMode();
            // A file opened as kVynAscii whose reader reports mode 1 ends with mFileFormat at
            // kVynBinary; mode 2 gives kVynEncrypted and any other value kVynAscii.
            mFileFormat = lMode == 2 ? kVynEncrypted : lMode == 1 ? kVynBinary : kVynAscii;
            lNative->GetVersion(mMajorVersion, mMinorVersion, mRevisionVersion);
            mRenderResolutionPresent = lNative->GetDefaultRenderResolution(mRenderCameraName, mRenderResolutionMode,
                                                                           mRenderWidth, mRenderHeight);
            // What the read adds to the file waits for an import that passed
            // the password check and succeeded.
            if (IVynObject* lLayer = lNative->GetObjectLayer()) lLayer->ProjectHoldReplacement(true);
        }
        return true;
    }

    int lId = mReader->GetLastErrorID();
    // Reader ids from eFileCorrupted to eFileNotOpened pass through unchanged, which relies on
    // both error tables numbering them alike. Ids outside that range become eUnidentifiedError.
    int lFrontId = lId >= KVynReader::eFileCorrupted && lId <= KVynReader::eFileNotOpened ? lId : eUnidentifiedError;
    if (lId == KVynReader::eFileVersionNotSupportedYet || lId == KVynReader::eFileVersionNotSupportedAnymore) {
        // So GetFileVersion tells which version was refused.
        if (KVynReaderVyn* lNative = GetNativeReader())
            if (lNative->IsFileOpen()) lNative->GetVersion(mMajorVersion, mMinorVersion, mRevisionVersion);
    }
    // The text is copied because FileClose below deletes the reader it came from.
    KString lText(mReader->GetLastErrorString());
    mError.SetLastError(lFrontId, lText.IsEmpty() ? sErrorTable[lFrontId] : lText.ToChars());
    // With no reader left, the next call that needs one tries to open the file again.
    FileClose();
    return false;
}

void KVynImporter::FileClose() {
    delete mReader;
    mReader = nullptr;
    mOptionsFetched = false;
}

// Opens the file if needed. Native options are also copied into the importer, which replaces its
// takes, scene info and states, so states set before this call are lost. The caller releases the
// result with ReleaseImportOptions.
KStreamOptions* KVynImporter::GetImportOptions(EStreamOptionsGeneration pGeneration) {
    if (!mReader && !FileOpen()) return nullptr;
    KStreamOptions* lOptions = mReader->GetReadOptions(pGeneration == kParseFile);
    if (!lOptions) {
        if (pGeneration == kParseFile)
            PassReaderFailure(mError, *mReader, GetNativeReader() ? GetNativeReader()->GetObjectLayer() : nullptr);
        return nullptr;
    }
    if (lOptions->Is(KStreamOptionsVyn::StaticClassId())) {
        KStreamOptionsVyn* lNative = static_cast<KStreamOptionsVyn*>(lOptions);
        GetImportOptionsInfo(lNative);
        // A file never gives its password back: the caller's goes with the
        // options, or a protected file could not be read with them.
        if (lNative->mPassword.IsEmpty()) lNative->mPassword = mPassword;
    }
    return lOptions;
}

// A temporary reader works on the given object; neither the importer's reader nor its copied
// states change.
KStreamOptions* KVynImporter::GetImportOptions(IVynObject* pObject) {
    if (!pObject) {
        mError.SetLastErrorID(eFileNotCreated);
        return nullptr;
    }
    KVynReaderVyn lReader(GetSdkManager(), *this);
    KStreamOptions* lOptions = lReader.GetReadOptions(pObject, true);
    if (!lOptions) mError.SetLastErrorID(eUnidentifiedError);
    return lOptions;
}

void KVynImporter::ReleaseImportOptions(KStreamOptions* pOptions) {
    if (pOptions) pOptions->Destroy(0);
}

// Works only with native options while a native reader is held; it does not open the file itself.
bool KVynImporter::UpdateImportOptions(KStreamOptions* pOptions) {
    if (!pOptions || !pOptions->Is(KStreamOptionsVyn::StaticClassId())) return false;
    KVynReaderVyn* lNative = GetNativeReader();
    return lNative && lNative->UpdateImportOptions(pOptions);
}

// Options come from one of three places: the caller's, a local set filled from the importer's
// states when the file's were fetched before, or a fresh fetch from the file. Only the fresh ones
// are released here.
bool KVynImporter::Import(KVynScene& pScene, KStreamOptions* pOptions) {
    KStreamOptionsVyn lLocal;
    ClearWarnings();
    // Whatever fails before the reader runs, the scene ends as a failed read
    // leaves it: cleared.
    if (!mReader && !FileOpen()) {
        pScene.Clear();
        return false;
    }
    KStreamOptions* lOptions = pOptions;
    KStreamOptions* lFetched = nullptr;
    if (!lOptions) {
        // Only native options can be rebuilt from the states, so a foreign format needs the
        // caller's.
        if (!IsNativeFormat(mFileFormat)) {
            mError.SetLastErrorID(eStreamOptionsNotSet);
            pScene.Clear();
            return false;
        }
        // The states already hold the file's values plus any changes made since, so a new fetch
        // would overwrite those changes.
        if (mOptionsFetched) {
            SetImportOptionsInfo(&lLocal);
            lOptions = &lLocal;
        } else {
            lFetched = GetImportOptions(kParseFile);
            if (!lFetched) {
                pScene.Clear();
                return false;
            }
            mOptionsFetched = true;
            lOptions = lFetched;
        }
    }

    bool lNative = IsNativeFormat(mFileFormat);
    // Set only for the duration of the read and cleared afterwards, since the options may be the
    // local ones that end with this call.
    if (lNative) SetCurrentStreamOptions(lOptions);
    bool lRead = mReader->Read(pScene, lOptions);
    mMessage.Empty();
    mReader->GetMessage(mMessage);
    if (lNative) SetCurrentStreamOptions(nullptr);
    // What the read mended reaches the caller whether it succeeded or not.
    mRepairs.ReportTo(*mWarnings);
    if (mUserNotification) mRepairs.ReportTo(*mUserNotification, true);

    IVynObject* lLayer = GetNativeReader() ? GetNativeReader()->GetObjectLayer() : nullptr;
    if (!lRead) {
        if (mReader->GetLastErrorID() == KVynReader::eWrongPassword)
            mError.SetLastError(ePasswordError, kWrongPasswordText);
        else
            PassReaderFailure(mError, *mReader, lLayer);
    } else if (lLayer && lLayer->FieldReadGetDamagedBlockCount() > 0) {
        // A block that could not be parsed was passed over: what was read is
        // not the file's content.
        lRead = false;
        mError.SetLastError(eFileCorrupted, lLayer->GetLastErrorString());
        pScene.Clear();
    } else if (lLayer) {
        // Releases what FileOpen put on hold. It is reached only when the read succeeded and no
        // block was damaged.
        lLayer->ProjectCommitReplacement();
    }
    if (lRead) {
        // Resolved now: the working directory may change before an export.
        KString const lName = GetFileName();
        char lResolved[PATH_MAX];
        // If the path cannot be resolved, the name is stored as it was given.
        pScene.SetSourceFileName(realpath(lName.ToChars(), lResolved) ? lResolved : lName.ToChars());
    }
    ReleaseImportOptions(lFetched);
    return lRead;
}

bool KVynImporter::Import(KVynScene& pScene, KStreamOptions* pOptions, IVynObject* pObject) {
    if (!pOptions) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    if (!pObject) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }
    KVynReaderVyn lReader(GetSdkManager(), *this);
    // The previous options are put back rather than null, so a read already in progress on this
    // importer continues with its own.
    KStreamOptions* lPrevious = GetCurrentStreamOptions();
    SetCurrentStreamOptions(pOptions);
    bool lRead = lReader.Read(pScene, pOptions, pObject);
    SetCurrentStreamOptions(lPrevious);
    mMessage.Empty();
    lReader.GetMessage(mMessage);
    if (!lRead) {
        PassReaderFailure(mError, lReader, pObject);
    } else if (pObject->FieldReadGetDamagedBlockCount() > 0) {
        lRead = false;
        mError.SetLastError(eFileCorrupted, pObject->GetLastErrorString());
    }
    return lRead;
}

// Uses a second importer, so the states and current options of this one stay as they are during
// the nested read. The options listed in pOff are switched off after the object's own values are
// read, and therefore override them.
bool KVynImporter::ImportNested(KVynScene& pScene, IVynObject& pObject, KStreamOptionsVyn::EOption const* pOff,
                                int pOffCount) {
    KVynSdkManager& lManager = GetSdkManager();
    KVynImporter* lImporter = lManager.CreateKVynImporter();
    if (!lImporter) return false;
    bool lResult = false;
    KStreamOptions* lOptions = lImporter->GetImportOptions(&pObject);
    if (lOptions && lOptions->Is(KStreamOptionsVyn::StaticClassId())) {
        KStreamOptionsVyn* lNative = static_cast<KStreamOptionsVyn*>(lOptions);
        for (int i = 0; i < pOffCount; ++i) lNative->SetOption(pOff[i], false);
        lResult = lImporter->Import(pScene, lOptions, &pObject);
    }
    // Reached on failure too, so neither the options nor the importer leaks.
    if (lOptions) lOptions->Destroy(0);
    lManager.DestroyKVynImporter(lImporter);
    return lResult;
}

// Take infos are cloned because both sides delete their own; sharing the pointers would free them
// twice. Null entries are skipped, so later takes may move to a lower index.
void KVynImporter::SetImportOptionsInfo(KStreamOptionsVyn* pOptions) {
    if (!pOptions) return;
    for (int i = 0; i < pOptions->mTakeInfo.GetCount(); ++i) delete pOptions->mTakeInfo[i];
    pOptions->mTakeInfo.Clear();
    for (int i = 0; i < mTakeInfo.GetCount(); ++i)
        if (mTakeInfo[i]) pOptions->mTakeInfo.Add(new KVynTakeInfo(*mTakeInfo[i]));
    pOptions->mCurrentTakeName = mCurrentTakeName;
    pOptions->mPassword = mPassword;
    // State i is written to option i, so the first kImportStateCount options must stay in the
    // order of the states.
    for (int i = 0; i < kImportStateCount; ++i)
        pOptions->SetOption(static_cast<KStreamOptionsVyn::EOption>(i), mStates[i]);
}

// The reverse copy, again with clones, so the options can be released while the importer keeps
// answering from its own data.
void KVynImporter::GetImportOptionsInfo(KStreamOptionsVyn* pOptions) {
    if (!pOptions) return;
    ClearTakeInfo();
    for (int i = 0; i < pOptions->mTakeInfo.GetCount(); ++i)
        if (pOptions->mTakeInfo[i]) mTakeInfo.Add(new KVynTakeInfo(*pOptions->mTakeInfo[i]));
    DestroySceneInfo();
    if (pOptions->mSceneInfo) {
        // Copied by value into an object made by the manager, because DestroySceneInfo gives it
        // back there.
        mSceneInfo = GetSdkManager().CreateKVynSceneInfo();
        if (mSceneInfo) *mSceneInfo = *pOptions->mSceneInfo;
    }
    mCurrentTakeName = pOptions->mCurrentTakeName;
    // Options read from a file carry no password; the caller's stays.
    if (!pOptions->mPassword.IsEmpty()) mPassword = pOptions->mPassword;
    for (int i = 0; i < kImportStateCount; ++i)
        mStates[i] = pOptions->GetOption(static_cast<KStreamOptionsVyn::EOption>(i));
}

// Null clears the password.
void KVynImporter::SetPassword(char const* pPassword) { mPassword = pPassword ? pPassword : ""; }

void KVynImporter::SetState(EImportState pState, bool pValue) {
    if (pState >= 0 && pState < kImportStateCount) mStates[pState] = pValue;
}

// The range test comes first and keeps an outside index from reading past the array; such an index
// gives false.
bool KVynImporter::GetState(EImportState pState) const {
    return pState >= 0 && pState < kImportStateCount && mStates[pState];
}

void KVynImporter::ResetConfiguration() {
    for (int i = 0; i < kImportStateCount; ++i) mStates[i] = true;
}

// Majors 1 to 4 are all reported as 5.0.0: a stored 3.0.1 gives 5, 0, 0, while 6.1.0 comes back
// unchanged. Until a native file's version has been read, the result is 0.0.0.
void KVynImporter::GetFileVersion(int& pMajor, int& pMinor, int& pRevision) const {
    if (mMajorVersion >= 1 && mMajorVersion <= 4) {
        pMajor = 5;
        pMinor = 0;
        pRevision = 0;
        return;
    }
    pMajor = mMajorVersion;
    pMinor = mMinorVersion;
    pRevision = mRevisionVersion;
}

// Answers from values saved by FileOpen without parsing the options. On false the arguments are
// left untouched.
bool KVynImporter::GetDefaultRenderResolution(KString& pCameraName, KString& pMode, double& pWidth,
                                              double& pHeight) const {
    if (!mRenderResolutionPresent) return false;
    pCameraName = mRenderCameraName;
    pMode = mRenderResolutionMode;
    pWidth = mRenderWidth;
    pHeight = mRenderHeight;
    return true;
}

// GetImportOptions leaves copies in the importer, so the options object itself can be released at
// once. After a failure the flag stays false and the next getter tries again.
bool KVynImporter::FetchOptionsOnce() {
    if (!IsNativeFormat(mFileFormat)) return false;
    if (mOptionsFetched) return true;
    KStreamOptions* lOptions = GetImportOptions(kParseFile);
    if (!lOptions) return false;
    ReleaseImportOptions(lOptions);
    mOptionsFetched = true;
    return true;
}

// May open and parse the file on the first call. Zero stands for a failed fetch as well as for a
// file without takes.
int KVynImporter::GetTakeCount() { return FetchOptionsOnce() ? mTakeInfo.GetCount() : 0; }

// The fetch runs before the index is compared, since the count is not known earlier. The importer
// keeps ownership, and the pointer ends with the next fetch or Reset.
KVynTakeInfo* KVynImporter::GetTakeInfo(int pIndex) {
    if (!FetchOptionsOnce() || pIndex < 0 || pIndex >= mTakeInfo.GetCount()) return nullptr;
    return mTakeInfo[pIndex];
}

// Points into the importer's own string, so copy it before a call that may change the current
// take.
char const* KVynImporter::GetCurrentTakeName() { return FetchOptionsOnce() ? mCurrentTakeName.ToChars() : ""; }

// Null also when the fetched options held no scene info.
KVynSceneInfo* KVynImporter::GetSceneInfo() { return FetchOptionsOnce() ? mSceneInfo : nullptr; }

char const* KVynImporter::GetFileFormatExtension(EFileFormat pFormat) {
    return InTable(pFormat) ? sExtensionTable[pFormat] : "";
}

char const* KVynImporter::GetFileFormatDescription(EFileFormat pFormat) {
    return InTable(pFormat) ? sDescriptionTable[pFormat] : "";
}

}  // namespace vynsdk_400
