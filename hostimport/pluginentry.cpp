/*
 * Connects the plug-in to the host: loading finds a working directory, hands it to the kernel,
 * loads the user settings, then registers the file translator and the command table; unloading
 * takes the registrations back and releases the importer. The directory search walks the path
 * variable first and turns to a per-user directory only when no entry qualifies. Its checks judge
 * a directory by ownership and mode bits from stat or lstat, without writing a trial file. The
 * command table is constant and read by both load and unload, so the two stay in step.
 */
#include "hostimport/pluginentry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/vynveskuserparams.h"
#include "hostimport/commandbatchdialog.h"
#include "hostimport/commandexport.h"
#include "hostimport/commandimport.h"
#include "hostimport/commandimportbase.h"
#include "hostimport/commandoption.h"
#include "hostimport/commandsetuserparams.h"
#include "hostimport/commandtakequeries.h"
#include "hostimport/vynvesktranslator.h"
#include "kernel/base/kbaselib.h"
#include "kernel/io/kdir.h"
#include "vesk/mglobal.h"
#include "vesk/mstatus.h"

namespace vynsdk_400 {

namespace {

char const kVendor[] = "Quarn";
char const kPluginVersion[] = "6.0";
double const kRequiredApiVersion = 5.0;
char const kTranslatorName[] = "Vyn";
char const kPrefix[] = "vynvesk";
// Must equal the length of kPrefix without its ending zero: HoldsPlugin cuts a file name to this
// many characters before comparing, so a different length would never match.
unsigned int const kPrefixLength = 7;
char const kExtension[] = "so";

// An entry added here is registered at load and deregistered at unload with no further change,
// since both loops go through GetVynVeskCommand.
VynVeskCommandEntry const kCommands[] = {
    {"VYNImport", CommandImport::creator},
    {"VYNExport", CommandExport::creator},
    {"VYNBatchDialog", CommandBatchDialog::creator},
    {"VYNSetUserParams", CommandSetUserParams::creator},
    {"VYNImportShowUI", CommandImportShowUI::creator},
    {"VYNImportMode", CommandImportMode::creator},
    {"VYNImportMerge", CommandImportMerge::creator},
    {"VYNImportMergeAnimationOnly", CommandImportMergeAnimationOnly::creator},
    {"VYNImportMergeBackNullPivots", CommandImportMergeBackNullPivots::creator},
    {"VYNImportConvertDeformingNullsToJoint", CommandImportConvertDeformingNullsToJoint::creator},
    {"VYNImportHardEdges", CommandImportHardEdges::creator},
    {"VYNImportProtectDrivenKeys", CommandImportProtectDrivenKeys::creator},
    {"VYNExportShowUI", CommandExportShowUI::creator},
    {"VYNExportApplyConstantKeyReducer", CommandExportApplyConstantKeyReducer::creator},
    {"VYNExportReplacePivotsByNulls", CommandExportReplacePivotsByNulls::creator},
    {"VYNResamplingRate", CommandResamplingRate::creator},
    {"VYNExportEmbeddedTextures", CommandExportEmbeddedTextures::creator},
    {"VYNExportConvert2Tif", CommandExportConvert2Tif::creator},
    {"VYNExportHardEdges", CommandExportHardEdges::creator},
    {"VYNRead", CommandRead::creator},
    {"VYNGetTakeCount", CommandGetTakeCount::creator},
    {"VYNGetTakeIndex", CommandGetTakeIndex::creator},
    {"VYNGetTakeName", CommandGetTakeName::creator},
    {"VYNGetTakeComment", CommandGetTakeComment::creator},
    {"VYNGetTakeLocalTimeSpan", CommandGetTakeLocalTimeSpan::creator},
    {"VYNGetTakeReferenceTimeSpan", CommandGetTakeReferenceTimeSpan::creator},
};

// The first getgroups call only asks for the count, the second fills the list. If the second fails
// it returns -1, the loop does not run and the answer is false. The list need not contain the
// effective group, which is why IsDirWritable tests that one separately.
bool InSupplementaryGroup(gid_t pGroup) {
    int lCount = getgroups(0, nullptr);
    if (lCount <= 0) return false;
    std::vector<gid_t> lGroups(static_cast<size_t>(lCount));
    lCount = getgroups(lCount, lGroups.data());
    for (int i = 0; i < lCount; ++i)
        if (lGroups[static_cast<size_t>(i)] == pGroup) return true;
    return false;
}

// An entry of the path variable as an absolute path; empty when the current
// directory cannot be had.
KString AbsoluteEntry(KString const& pEntry) {
    // An empty entry is not absolute either, so it ends up as the current directory with a
    // trailing slash.
    if (pEntry.GetLen() > 0 && pEntry[0u] == '/') return pEntry;
    std::vector<char> lBuffer(4096);
    while (getcwd(lBuffer.data(), lBuffer.size()) == nullptr) {
        // Only a buffer that is too small is worth another try. The size doubles from 4096 and the
        // last one tried is 2 MiB, since 1 MiB is not yet above the limit.
        if (errno != ERANGE || lBuffer.size() > (1u << 20)) return KString();
        lBuffer.resize(lBuffer.size() * 2);
    }
    KString lPath(lBuffer.data());
    // In the root directory getcwd already gives "/", so "plug" becomes "/plug" and not "//plug".
    if (lPath.GetLen() == 0 || lPath[lPath.GetLen() - 1] != '/') lPath += '/';
    lPath += pEntry;
    return lPath;
}

// Looks at the current entry before moving on, so the directory must have been opened successfully
// first. A name such as "VynVesk2.SO" counts.
bool HoldsPlugin(KDir& pDir) {
    do {
        KString const lName(pDir.Name());
        if (lName.Left(kPrefixLength).CompareNoCase(kPrefix) == 0 && KString(pDir.GetExt()).CompareNoCase(kExtension) == 0)
            return true;
    } while (pDir.Next());
    return false;
}

// A relative base is refused because its meaning would change with the current directory. stat
// follows links, so a link to a directory is accepted here, unlike in IsPrivateDirectory.
bool UsableBase(char const* pBase) {
    if (pBase == nullptr || pBase[0] != '/') return false;
    struct stat lInfo;
    return stat(pBase, &lInfo) == 0 && S_ISDIR(lInfo.st_mode);
}

KString WithSlash(char const* pBase) {
    KString lPath(pBase);
    if (lPath.GetLen() == 0 || lPath[lPath.GetLen() - 1] != '/') lPath += '/';
    return lPath;
}

KString TemporaryBase() {
    char const* lTmp = getenv("TMPDIR");
    return WithSlash(UsableBase(lTmp) ? lTmp : "/tmp");
}

}  // namespace

bool IsDirWritable(KString& pPath) {
    struct stat lInfo;
    if (stat(pPath.ToChars(), &lInfo) != 0) return false;
    mode_t lBits;
    // Exactly one class applies, as in the system's own permission check: an owner facing mode
    // 0577 is refused, although group and others could write.
    if (geteuid() == lInfo.st_uid)
        lBits = S_IWUSR | S_IXUSR;
    else if (getegid() == lInfo.st_gid || InSupplementaryGroup(lInfo.st_gid))
        lBits = S_IWGRP | S_IXGRP;
    else
        lBits = S_IWOTH | S_IXOTH;
    return (lInfo.st_mode & lBits) == lBits;
}

// lstat looks at the link itself, so a link to a directory fails the directory test. pWhy is
// written only when the answer is false.
bool IsPrivateDirectory(char const* pPath, KString& pWhy) {
    struct stat lInfo;
    if (lstat(pPath, &lInfo) != 0) {
        pWhy = KString(pPath) + " cannot be created";
        return false;
    }
    if (!S_ISDIR(lInfo.st_mode)) {
        pWhy = KString(pPath) + " is not a directory";
        return false;
    }
    if (lInfo.st_uid != geteuid()) {
        pWhy = KString(pPath) + " is owned by another user";
        return false;
    }
    if ((lInfo.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        pWhy = KString(pPath) + " is writable by others";
        return false;
    }
    return true;
}

KString PrivateFallbackDirectory(KString& pWarning) {
    // Cleared first because the caller takes an empty warning to mean that the usual directory was
    // accepted.
    pWarning = KString();
    KString lPath;
    char const* lHome = getenv("HOME");
    if (UsableBase(lHome)) {
        lPath = WithSlash(lHome) + ".vynvesk";
    } else {
        char lOwner[32];
        // User 1000 gets "vynvesk-1000". The prefix, the 20 digits of the largest 64-bit number
        // and the ending zero take 29 bytes, so 32 suffice.
        snprintf(lOwner, sizeof(lOwner), "vynvesk-%lu", static_cast<unsigned long>(geteuid()));
        lPath = TemporaryBase() + lOwner;
    }
    // An existing directory keeps its mode; mkdir never follows a link.
    mkdir(lPath.ToChars(), 0700);
    KString lWhy;
    // The result of mkdir is not looked at; this check decides alike for a directory just made,
    // one that existed before and one that could not be made.
    if (IsPrivateDirectory(lPath.ToChars(), lWhy)) return lPath + "/";
    // A fresh directory nobody else can have prepared.
    KString lTemplate = TemporaryBase() + "vynvesk-XXXXXX";
    // mkdtemp replaces the X letters in place, so it needs a writable copy, ending zero included.
    std::vector<char> lName(lTemplate.ToChars(), lTemplate.ToChars() + lTemplate.GetLen() + 1);
    if (mkdtemp(lName.data()) == nullptr) {
        pWarning = lWhy + "; no private directory could be made: settings and log are not kept";
        return KString();
    }
    KString lFresh(lName.data());
    pWarning = lWhy + "; using " + lFresh + " for settings and log";
    return lFresh + "/";
}

KString DetermineMasterDirectory() {
    char const* lVariable = getenv("VESK_PLUG_IN_PATH");
    KString const lList(lVariable ? lVariable : "");
    int const lCount = lList.GetTokenCount(";");
    for (int i = 0; i < lCount; ++i) {
        KString lEntry = AbsoluteEntry(lList.GetToken(i, ";"));
        if (lEntry.IsEmpty()) continue;
        KDir lDir;
        // An entry that cannot be opened or written is passed over before its files are scanned,
        // and the search goes on with the next one.
        if (!lDir.Open(lEntry.ToChars())) continue;
        if (!IsDirWritable(lEntry)) continue;
        if (HoldsPlugin(lDir)) return lEntry + "/";
    }
    KString lWarning;
    KString lFallback = PrivateFallbackDirectory(lWarning);
    if (!lWarning.IsEmpty()) MGlobal::displayWarning(MString("VYN plug-in: ") + lWarning.ToChars());
    return lFallback;
}

int GetVynVeskCommandCount() { return static_cast<int>(sizeof(kCommands) / sizeof(kCommands[0])); }

VynVeskCommandEntry const& GetVynVeskCommand(int pIndex) {
    // An index out of range yields the first command, so the returned reference is always valid.
    if (pIndex < 0 || pIndex >= GetVynVeskCommandCount()) pIndex = 0;
    return kCommands[pIndex];
}

}  // namespace vynsdk_400

using namespace vynsdk_400;

MStatus initializePlugin(MObject pObject) {
    char lApiVersion[16];
    snprintf(lApiVersion, sizeof(lApiVersion), "%2.1f", kRequiredApiVersion);
    MFnPlugin lPlugin(pObject, kVendor, kPluginVersion, lApiVersion);

    // The directories must be set before Load, because the settings file is looked for there. The
    // path is empty when no private directory could be made.
    KString const lDirectory = DetermineMasterDirectory();
    KLib_SetMasterDirectory(lDirectory.ToChars());
    KLib_SetConfigDirectory(lDirectory.ToChars());
    VynVeskUserParams::Instance().Load();

    MStatus lStatus = lPlugin.registerFileTranslator(kTranslatorName, "", VynVeskTranslator::creator, nullptr, nullptr, false);
    // Without the translator no command is registered, and the host receives the failure.
    if (!lStatus) {
        lStatus.perror("registerFileTranslator");
        return lStatus;
    }
    for (int i = 0; i < GetVynVeskCommandCount(); ++i)
        lPlugin.registerCommand(GetVynVeskCommand(i).mName, GetVynVeskCommand(i).mCreator);
    return lStatus;
}

MStatus uninitializePlugin(MObject pObject) {
    MFnPlugin lPlugin(pObject, "Unknown", "Unknown", "Any");
    MStatus lStatus = lPlugin.deregisterFileTranslator(kTranslatorName);
    // On failure the commands stay registered and the importer is not released.
    if (!lStatus) {
        lStatus.perror("deregisterFileTranslator");
        return lStatus;
    }
    for (int i = 0; i < GetVynVeskCommandCount(); ++i) lPlugin.deregisterCommand(GetVynVeskCommand(i).mName);
    // The open file goes before the library does, while the kernel still runs.
    CommandImportBase::ReleaseImporter();
    return lStatus;
}
