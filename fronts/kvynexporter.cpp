/*
 * Exports a scene by picking the writer for the chosen format and letting it write to a temporary
 * file beside the target. FileCreatePart1 makes the writer, FileCreatePart2 creates the file, and
 * Export writes, closes and then calls CommitFile, which renames the file over the target. Up to
 * that rename the old target stays as it was, and DiscardFile removes the temporary file after a
 * failure. The members mWriter, mTempFileName and mTargetFileName carry the state between these
 * steps. Exports of a single object use local writers and touch none of the three.
 */
#include "fronts/kvynexporter.h"

#include <sys/stat.h>
#include <sys/types.h>

#include "formats/geometry/3ds/kvynwriter3ds.h"
#include "formats/geometry/dxf/kvynwriterdxf.h"
#include "formats/geometry/obj/kvynwriterobj.h"
#include "formats/motion/aoa/kvynwriteradaptiveoptics.h"
#include "formats/motion/asf/kvynwriteracclaimamc.h"
#include "formats/motion/asf/kvynwriteracclaimasf.h"
#include "formats/motion/brd/kvynwriterascension.h"
#include "formats/motion/bvh/kvynwriterbiovision.h"
#include "formats/motion/c3d/kvynwritervicon.h"
#include "formats/motion/htr/kvynwritermotionanalysishtr.h"
#include "formats/motion/mov/kvynwriterdravelonmov.h"
#include "formats/motion/trc/kvynwritermotionanalysistrc.h"
#include "formats/motion/vpm/kvynwriterpuppeteer.h"
#include "kernel/io/kdir.h"
#include "kernel/io/kfile.h"
#include "kernel/io/kpath.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynwriter.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativewriter/kvynwritervyn6.h"

namespace vynsdk_400 {

// Indexed by file format, as is sExtensionTable, so the rows of both tables have to stay in the
// same order as the format values.
char const* const KVynExporter::sDescriptionTable[KVynExporter::kFileFormatCount] = {
    "VYN binary (*.vyn)",
    "VYN ascii (*.vyn)",
    "VYN encrypted (*.vyn)",
    "VYN 5.0 binary (*.vyn)",
    "VYN 5.0 ascii (*.vyn)",
    "Biovision (*.bvh)",
    "Motion Analysis HTR (*.htr)",
    "Motion Analysis TRC (*.trc)",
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

char const* const KVynExporter::sExtensionTable[KVynExporter::kFileFormatCount] = {
    "vyn", "vyn", "vyn", "vyn", "vyn", "bvh", "htr", "trc", "asf", "amc",
    "c3d", "aoa", "mcd", "vpm", "mov", "brd", "dxf", "3ds", "obj",
};

namespace {

bool InTable(int pFormat) { return pFormat >= 0 && pFormat < KVynExporter::kFileFormatCount; }

bool HasExtension(char const* pName, char const* pExtension) {
    return ExtractFileExtension(pName).CompareNoCase(pExtension) == 0;
}

// The name the file ends up with: the token layer gives a native file
// without its extension (or the temporary one) the ".vyn" ending.
KString TargetName(KString const& pName, bool pNative) {
    // For a native format "scene" becomes "scene.vyn" and "scene.obj" becomes "scene.obj.vyn",
    // while "scene.tmp" stays. Other formats keep the name as given.
    KString lName(pName);
    if (pNative && !HasExtension(pName, "vyn") && !HasExtension(pName, "tmp")) lName += ".vyn";
    return lName;
}

// A new empty file in the target's directory whose name keeps the target's
// extension, so the writer takes it as it is.
KString MakeTempFileBeside(KString const& pTarget) {
    // The same directory means the same file system, which the later rename needs in order to
    // replace the target in one step.
    KString lDirectory = ExtractDirectoryFromFilePath(pTarget);
    // A bare file name has no directory part and refers to the current directory.
    if (lDirectory.IsEmpty()) lDirectory = ".";
    // For "out/walk.bvh" the prefix is ".walk~" and the suffix ".bvh". A target without an
    // extension gets an empty suffix, not a lone dot.
    KString lPrefix(".");
    lPrefix += ExtractFileName(pTarget, false);
    lPrefix += "~";
    KString lSuffix;
    KString lExtension = ExtractFileExtension(pTarget);
    if (!lExtension.IsEmpty()) {
        lSuffix = ".";
        lSuffix += lExtension;
    }
    return GetTempNameWithSuffix(lDirectory, lPrefix, lSuffix);
}

// The temporary file was made owner-only; the finished file gets the
// replaced file's permissions, or the usual ones for a new file.
void GiveFinalPermissions(KString const& pTemp, KString const& pTarget) {
    struct stat lOld;
    if (stat(pTarget, &lOld) == 0) {
        // The mask keeps the permission bits with set-id and sticky, and drops the file type that
        // st_mode also holds.
        chmod(pTemp, lOld.st_mode & 07777);
        return;
    }
    // umask returns the old mask only by setting a new one, so the mask is set to 0 and put back
    // at once.
    mode_t lMask = umask(0);
    umask(lMask);
    // Under the common mask 022 a new file gets 0666 & ~022 = 0644.
    chmod(pTemp, 0666 & ~lMask);
}

}  // namespace

// mWriter has to be null before the body runs, because Reset goes through FileClose, which deletes
// it.
KVynExporter::KVynExporter(KVynSdkManager& pManager)
    : KVynWriterFront(pManager), mFileFormat(kVynBinary), mWriter(nullptr), mStates{} {
    Reset();
}

KVynExporter::~KVynExporter() {
    Reset();
    delete mWriter;
}

// Drops the writer, an uncommitted temporary file and the last message, and returns the export
// states to their defaults. The file format and the password stay.
void KVynExporter::Reset() {
    FileClose();
    ResetConfiguration();
    mMessage.Empty();
}

// The reset also undoes earlier SetState calls, so states have to be set after Initialize.
bool KVynExporter::Initialize(char const* pFileName) {
    Reset();
    return KVynIO::Initialize(pFileName);
}

// The caller owns the new writer. A format without a case gives null, which FileCreatePart1
// reports as an index out of range.
KVynWriter* KVynExporter::CreateWriter(int pFormat) {
    KVynSdkManager& lManager = GetSdkManager();
    switch (pFormat) {
        case kVynBinary:
        case kVynAscii:
        case kVynEncrypted: {
            // One writer class serves all three current native formats and is told through its
            // export mode which to produce.
            KVynWriterVyn6* lWriter = new KVynWriterVyn6(lManager, *this);
            lWriter->SetExportMode(pFormat == kVynBinary  ? KVynWriterVyn6::kBinary
                                   : pFormat == kVynAscii ? KVynWriterVyn6::kAscii
                                                          : KVynWriterVyn6::kEncrypted);
            return lWriter;
        }
        case kVyn5Binary:
        case kVyn5Ascii: {
            KVynWriterVyn* lWriter = new KVynWriterVyn(lManager, *this);
            lWriter->SetExportMode(pFormat == kVyn5Binary ? KVynWriterVyn::kBinary : KVynWriterVyn::kAscii);
            return lWriter;
        }
        case kBiovisionBvh: return new KVynWriterBiovision(lManager);
        case kMotionAnalysisHtr: return new KVynWriterMotionAnalysisHtr(lManager);
        case kMotionAnalysisTrc: return new KVynWriterMotionAnalysisTrc(lManager);
        case kAcclaimAsf: return new KVynWriterAcclaimAsf(lManager);
        case kAcclaimAmc: return new KVynWriterAcclaimAmc(lManager);
        case kViconC3d: return new KVynWriterVicon(lManager);
        // AOA and MCD share a writer class; the flag is false for AOA and true for MCD.
        case kAdaptiveOpticsAoa: return new KVynWriterAdaptiveOptics(lManager, false);
        case kSuperfluoMcd: return new KVynWriterAdaptiveOptics(lManager, true);
        case kPuppeteerVpm: return new KVynWriterPuppeteer(lManager);
        case kDravelonMov: return new KVynWriterDravelonMov(lManager);
        case kAscensionBrd: return new KVynWriterAscension(lManager);
        case kAutocadDxf: return new KVynWriterDxf(lManager);
        case k3dStudio3ds: return new KVynWriter3DS(lManager);
        case kQuarnObj: return new KVynWriterObj(lManager);
        default: return nullptr;
    }
}

bool KVynExporter::FileCreatePart1() {
    // Gets rid of the previous writer and its temporary file, which would otherwise be lost when
    // mWriter is assigned.
    FileClose();
    mWriter = CreateWriter(mFileFormat);
    if (!mWriter) {
        mError.SetLastErrorID(eIndexOutOfRange);
        return false;
    }
    return true;
}

bool KVynExporter::FileCreatePart2() {
    if (mFileName.IsEmpty()) {
        mError.SetLastErrorID(eUninitializedFilename);
        return false;
    }
    // A writer made earlier, for instance by GetExportOptions, is kept and used for the file.
    if (!mWriter && !FileCreatePart1()) return false;
    // Removes the temporary file of an earlier call that never reached a commit, before its name
    // is overwritten below.
    DiscardFile();

    KString lTarget = TargetName(mFileName, IsNativeFormat(mFileFormat));
    KString lTemp = MakeTempFileBeside(lTarget);
    if (!lTemp.IsOK() || lTemp.IsEmpty()) {
        mError.SetLastErrorID(eFileNotCreated);
        FileClose();
        return false;
    }
    // The writer creates its file under the temporary name, so it is told separately which name
    // the result will have.
    mWriter->SetTargetFileName(lTarget);
    if (mWriter->FileCreate(lTemp)) {
        // The names are stored only once the file is open. On the failure path below DiscardFile
        // does not know lTemp, so it is removed there by name.
        mTargetFileName = lTarget;
        mTempFileName = lTemp;
        return true;
    }
    int lId = mWriter->GetLastErrorID();
    // The writer numbers its errors differently from this class, so two ids are translated and the
    // others become the unidentified error.
    int lFrontId = lId == KVynWriter::eFileCorrupted    ? eFileCorrupted
                   : lId == KVynWriter::eFileNotCreated ? eFileNotCreated
                                                        : eUnidentifiedError;
    char const* lText = mWriter->GetLastErrorString();
    // The writer's own text is preferred, with this class's text for the id when it has none. This
    // has to come before FileClose, which deletes the writer.
    mError.SetLastError(lFrontId, lText && *lText ? lText : sErrorTable[lFrontId]);
    // The writer may have left something under the temporary name.
    KFile::Remove(lTemp);
    FileClose();
    return false;
}

// The writer goes first, so that it no longer holds the temporary file when DiscardFile removes
// it.
void KVynExporter::FileClose() {
    delete mWriter;
    mWriter = nullptr;
    DiscardFile();
}

// Does nothing to the disk when no temporary name is stored, so it can be called again after a
// commit or an earlier discard.
void KVynExporter::DiscardFile() {
    if (!mTempFileName.IsEmpty()) KFile::Remove(mTempFileName);
    mTempFileName.Empty();
    mTargetFileName.Empty();
}

bool KVynExporter::CommitFile() {
    if (mTempFileName.IsEmpty()) return false;
    // Set before the rename, so the target does not appear for a moment with the owner-only
    // permissions of the temporary file.
    GiveFinalPermissions(mTempFileName, mTargetFileName);
    // A rename that fails leaves the old target in place, and the new file is discarded.
    if (KFile::Rename(mTempFileName, mTargetFileName) != 0) {
        DiscardFile();
        return false;
    }
    // A replaced native file takes its old project directory along, as
    // creating it in place did.
    if (IsNativeFormat(mFileFormat) && HasExtension(mTargetFileName, "vyn")) {
        // For "scene.vyn" this is the directory "scene.pwd" beside it. It is deleted after the
        // rename has succeeded, so a failed export keeps it.
        KString lOld = ChangeFileExtension(mTargetFileName, ".pwd");
        if (KDirectoryExist(lOld)) {
            KDir lDir;
            lDir.Delete(lOld);
        }
    }
    // Nothing is left under the temporary name now; with it cleared, the DiscardFile that follows
    // in Export has no file to remove.
    mTempFileName.Empty();
    mTargetFileName.Empty();
    return true;
}

KStreamOptions* KVynExporter::GetExportOptions() {
    // The writer is enough to ask for options, so no file is created yet. The writer stays in
    // mWriter for the export that follows.
    if (!FileCreatePart1()) {
        mError.SetLastErrorID(eFileNotCreated);
        return nullptr;
    }
    KStreamOptions* lOptions = mWriter->GetWriteOptions();
    if (!lOptions) mError.SetLastErrorID(eUnidentifiedError);
    return lOptions;
}

KStreamOptions* KVynExporter::GetExportOptions(IVynObject* pObject) {
    if (!pObject) {
        mError.SetLastErrorID(eFileNotCreated);
        return nullptr;
    }
    // A local writer answers here, so mWriter and a file in progress are left alone.
    KVynWriterVyn lWriter(GetSdkManager(), *this);
    KStreamOptions* lOptions = lWriter.GetWriteOptions(pObject);
    if (!lOptions) mError.SetLastErrorID(eUnidentifiedError);
    return lOptions;
}

void KVynExporter::ReleaseExportOptions(KStreamOptions* pOptions) {
    if (pOptions) pOptions->Destroy(0);
}

bool KVynExporter::Export(KVynScene& pScene, KStreamOptions* pOptions) {
    // Stands in when the caller gives no options, which is allowed for native formats; it is then
    // filled from this exporter's states and password. Other formats need options from the caller.
    KStreamOptionsVyn lLocal;
    KStreamOptions* lOptions = pOptions;
    if (!lOptions) {
        if (!IsNativeFormat(mFileFormat)) {
            mError.SetLastErrorID(eStreamOptionsNotSet);
            return false;
        }
        SetExportOptionsInfo(&lLocal);
        lOptions = &lLocal;
    }
    if (!FileCreatePart2()) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }

    bool lNative = IsNativeFormat(mFileFormat);
    if (lNative) SetCurrentStreamOptions(lOptions);
    bool lWritten = mWriter->Write(pScene, lOptions);
    mMessage.Empty();
    mWriter->GetMessage(mMessage);
    // Cleared right after the write because lOptions may point to lLocal, which ends with this
    // call.
    if (lNative) SetCurrentStreamOptions(nullptr);

    // The file is closed before it replaces the target: a close that fails
    // (its last bytes not on disk) fails the export too.
    if (mWriter->IsFileOpen() && !mWriter->FileClose()) lWritten = false;
    // The writer's own text says what failed; the id stays the write error.
    KString lWriterText;
    // Taken before the writer is deleted below. An error id of -1 means that the writer has
    // recorded no error.
    if (!lWritten && mWriter->GetLastErrorID() != -1) lWriterText = mWriter->GetLastErrorString();
    delete mWriter;
    mWriter = nullptr;
    // The target is replaced only when both the write and the close succeeded; a failed commit
    // turns the result to false as well.
    if (lWritten) lWritten = CommitFile();
    // After a commit the names are empty and this has no effect; otherwise it removes the
    // unfinished file.
    DiscardFile();

    if (!lWritten) {
        if (lWriterText.IsEmpty())
            mError.SetLastErrorID(eOutOfDiskSpace);
        else
            mError.SetLastError(eOutOfDiskSpace, lWriterText.ToChars());
    }
    return lWritten;
}

// Writes one object without creating or committing a file here. Both the options and the object
// are required, and pLayout6 chooses between the two native writers.
bool KVynExporter::Export(KVynScene& pScene, KStreamOptions* pOptions, IVynObject* pObject, bool pLayout6) {
    if (!pOptions) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    if (!pObject) {
        mError.SetLastErrorID(eFileNotCreated);
        return false;
    }
    KVynWriterVyn lWriter5(GetSdkManager(), *this);
    KVynWriterVyn6 lWriter6(GetSdkManager(), *this);
    // The cast gives both branches the common base type, so the reference binds to one of the two
    // local writers without a copy.
    KVynWriterVynCommon& lWriter = pLayout6 ? static_cast<KVynWriterVynCommon&>(lWriter6) : lWriter5;
    KStreamOptions* lPrevious = GetCurrentStreamOptions();
    SetCurrentStreamOptions(pOptions);
    bool lWritten = lWriter.Write(pScene, pOptions, pObject);
    // The options that were current before are put back, not cleared as in the scene export.
    SetCurrentStreamOptions(lPrevious);
    mMessage.Empty();
    lWriter.GetMessage(mMessage);
    if (!lWritten) mError.SetLastErrorID(eOutOfDiskSpace);
    return lWritten;
}

// Runs the export on an exporter of its own, so the message and error of this one are not
// overwritten. pMessage ends up with the nested exporter's message, or with the reason why none
// could be made.
bool KVynExporter::ExportNested(KVynScene& pScene, KStreamOptions* pOptions, IVynObject& pObject, bool pLayout6,
                                KString& pMessage) {
    pMessage.Empty();
    KVynExporter* lExporter = GetSdkManager().CreateKVynExporter();
    if (!lExporter) {
        pMessage = "No exporter could be made for the nested scene";
        return false;
    }
    bool const lWritten = lExporter->Export(pScene, pOptions, &pObject, pLayout6);
    // Fetched whatever the result was, and before the exporter that holds it is destroyed.
    lExporter->GetMessage(pMessage);
    GetSdkManager().DestroyKVynExporter(lExporter);
    return lWritten;
}

void KVynExporter::SetExportOptionsInfo(KStreamOptionsVyn* pOptions) {
    if (!pOptions) return;
    // Starts from the defaults so that nothing set earlier in pOptions remains; the states and a
    // password, if there is one, are laid over them.
    pOptions->Reset();
    if (!mPassword.IsEmpty()) {
        pOptions->mPasswordEnable = true;
        pOptions->mPassword = mPassword;
    }
    pOptions->SetOption(KStreamOptionsVyn::kAttributes, mStates[kExportAttributes]);
    pOptions->SetOption(KStreamOptionsVyn::kMaterials, mStates[kExportMaterials]);
    pOptions->SetOption(KStreamOptionsVyn::kTextures, mStates[kExportTextures]);
    pOptions->SetOption(KStreamOptionsVyn::kLinks, mStates[kExportLinks]);
    pOptions->SetOption(KStreamOptionsVyn::kShapes, mStates[kExportShapes]);
    pOptions->SetOption(KStreamOptionsVyn::kGobos, mStates[kExportGobos]);
    pOptions->SetOption(KStreamOptionsVyn::kAnimation, mStates[kExportAnimation]);
    pOptions->SetOption(KStreamOptionsVyn::kCharacters, mStates[kExportCharacters]);
    pOptions->SetOption(KStreamOptionsVyn::kGlobalSettings, mStates[kExportGlobalSettings]);
    pOptions->SetOption(KStreamOptionsVyn::kPivots, mStates[kExportPivots]);
    pOptions->SetOption(KStreamOptionsVyn::kEmbedMedia, mStates[kExportEmbedMedia]);
}

// Null is stored as an empty password, which SetExportOptionsInfo treats as no password.
void KVynExporter::SetPassword(char const* pPassword) { mPassword = pPassword ? pPassword : ""; }

// Replaces whatever format was set, VYN 5.0 included, by the current binary or ascii one.
// IsFileModeBinary below answers true for the binary format of either layout.
void KVynExporter::SetFileModeBinary(bool pBinary) { mFileFormat = pBinary ? kVynBinary : kVynAscii; }

bool KVynExporter::IsFileModeBinary() const { return mFileFormat == kVynBinary || mFileFormat == kVyn5Binary; }

void KVynExporter::SetState(EExportState pState, bool pValue) {
    // A state outside the table is ignored here and reads as false in GetState.
    if (pState >= 0 && pState < kExportStateCount) mStates[pState] = pValue;
}

bool KVynExporter::GetState(EExportState pState) const {
    return pState >= 0 && pState < kExportStateCount && mStates[pState];
}

void KVynExporter::ResetConfiguration() {
    // Every state starts on except the embedding of media, which has to be asked for.
    for (int i = 0; i < kExportStateCount; ++i) mStates[i] = true;
    mStates[kExportEmbedMedia] = false;
}

char const* KVynExporter::GetFileFormatDescription(EFileFormat pFormat) {
    // A format outside the table gives an empty string and not null, so the result can be used as
    // text without a check.
    return InTable(pFormat) ? sDescriptionTable[pFormat] : "";
}

char const* KVynExporter::GetFileFormatExtension(EFileFormat pFormat) {
    return InTable(pFormat) ? sExtensionTable[pFormat] : "";
}

}  // namespace vynsdk_400
