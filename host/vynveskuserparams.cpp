/*
 * Keeps the plug-in's settings in the inherited option table, guards the rates and master scales,
 * and moves the table to and from the settings file. Construction fills the table with defaults
 * and then loads; destruction saves. Load and Save both work on a set of sections read from the
 * file, and both collect messages that FlushLog passes to the log. The live import mode sits
 * beside the table: Load takes it from its entry, and Save writes it back there before anything
 * else.
 */
#include "host/vynveskuserparams.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <strings.h>
#include <sys/stat.h>

#include "kernel/base/kbaselib.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/containers/kcharptrset.h"
#include "kernel/io/kconfigfile.h"
#include "kernel/io/vynlogfile.h"
#include "vesk/munits.h"

namespace vynsdk_400 {

namespace {

char const kLogName[] = "vynvesklog.txt";
char const kLogTitle[] = "VYN settings";
// The file holds 52 short lines; anything far larger is not ours to load
// into memory.
off_t const kMaxSettingsFileBytes = off_t(64) << 20;
double const kDefaultRate = 30.0;
double const kDefaultMasterScale = 1.0;
// Longest stretch of a refused text quoted in a message.
unsigned int const kQuotedLength = 64;

struct LocalDefault {
    char const* mName;
    char const* mValue;
};

// The order of the rows fixes the indexes: they are appended in turn, so the first must stay
// kImportShowUI (43) and the last kExportHardEdges (51). A row moved here must move in the enum
// too.
LocalDefault const kLocalDefaults[] = {
    {"kImportShowUI", "true"},        {"kImportForceWeightNormalize", "true"}, {"kImportDeformNullsAsJoints", "false"},
    {"kImportHardEdges", "false"},    {"kProtectDrivenKeys", "false"},        {"kSetLockedAttrib", "false"},
    {"kExportShowUI", "true"},        {"kExportSelectionOnly", "false"},      {"kExportHardEdges", "false"},
};

bool IsRateEntry(unsigned int pIndex) {
    return pIndex == KVynUserParams::kExportSamplingRate || pIndex == KVynUserParams::kImportSamplingRate;
}

bool IsScaleEntry(unsigned int pIndex) {
    return pIndex == KVynUserParams::kExportMasterScale || pIndex == KVynUserParams::kImportMasterScale;
}

// The value as the table holds it: narrowed to single precision. A value
// past the float range (undefined to convert) or NaN comes back as NaN,
// which every check refuses.
double Narrowed(double pValue) {
    // The comparison is negated so that NaN, for which every comparison is false, takes this way
    // out together with values such as 1e39.
    if (!(std::fabs(pValue) <= static_cast<double>(std::numeric_limits<float>::max())))
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(static_cast<float>(pValue));
}

// Gives 0 to 15, or -1 for anything else. The terminating null is also -1, which lets
// UnescapeValue stop at the end of a text.
int HexDigit(char pChar) {
    if (pChar >= '0' && pChar <= '9') return pChar - '0';
    if (pChar >= 'a' && pChar <= 'f') return pChar - 'a' + 10;
    if (pChar >= 'A' && pChar <= 'F') return pChar - 'A' + 10;
    return -1;
}

// A refused text as a message can show it: on one line, and short.
KString Quoted(char const* pText) {
    // Escaping comes before the cut, so the limit counts escaped characters: a line break uses two
    // of the 64.
    KString lText = VynVeskUserParams::EscapeValue(pText);
    if (lText.GetLen() > kQuotedLength) lText = lText.Left(kQuotedLength) + "...";
    return KString("\"") + lText + "\"";
}

KString Number(double pValue) {
    char lText[64];
    // Callers pass values that went through single precision, so "%f" needs at most a sign, 39
    // digits, the point and six decimals: 47 characters, within the 64.
    snprintf(lText, sizeof lText, "%f", pValue);
    return KString(lText);
}

// The file must be one we may read whole: a regular file of sensible size
// (a link is followed). An empty text when it is, else why not; a missing
// file is reported through pMissing.
KString CheckSettingsFile(char const* pPath, bool& pMissing) {
    pMissing = false;
    struct stat lStat;
    if (stat(pPath, &lStat) != 0) {
        // ENOENT is no problem in itself: Load then skips the reading and Save carries on. It also
        // covers a missing directory in the path and a link whose target is gone.
        if (errno == ENOENT) {
            pMissing = true;
            return KString();
        }
        return KString(pPath) + ": " + strerror(errno);
    }
    if (!S_ISREG(lStat.st_mode)) return KString(pPath) + " is not a regular file";
    if (lStat.st_size > kMaxSettingsFileBytes) return KString(pPath) + " is too large to be a settings file";
    return KString();
}

// Drops every section of that name (in any letter case) with its keys.
void RemoveSection(KCharPtrSet& pSections, char const* pSection) {
    // Runs from the last index down, so that a removal does not disturb the indexes still to be
    // visited.
    for (int i = pSections.GetCount() - 1; i >= 0; --i) {
        char* lName = nullptr;
        KCharPtrSet* lKeys = reinterpret_cast<KCharPtrSet*>(pSections.GetFromIndex(i, &lName));
        if (lName == nullptr || strcasecmp(lName, pSection) != 0) continue;
        if (lKeys) {
            // The set holds bare pointers, so the values and then the key set are released before
            // the section's entry goes; afterwards nothing would lead to them.
            for (int k = 0; k < lKeys->GetCount(); ++k) free(reinterpret_cast<char*>(lKeys->GetFromIndex(k)));
            delete lKeys;
        }
        pSections.RemoveFromIndex(i);
    }
}

}  // namespace

VynVeskUserParams& VynVeskUserParams::Instance() {
    // A function-local object: whoever asks first builds it, at library
    // load at the latest (smInstance below).
    static VynVeskUserParams sInstance;
    return sInstance;
}

VynVeskUserParams& VynVeskUserParams::smInstance = VynVeskUserParams::Instance();

VynVeskUserParams::VynVeskUserParams() : mImportType(kMerge), mCurrentSystemUnits(0), mLoggedCount(0) {
    char lName[16];
    snprintf(lName, sizeof lName, "Vesk%2d", 50);
    mApplicationName = lName;
    // The order matters: the toolkit's entries come first, the plug-in's nine land behind them,
    // and Load then replaces defaults with what the file holds, finding entries by index.
    KVynUserParams::Reset();
    LocalReset();
    // Load sets the import type from entry 24 and recomputes the unit texts.
    Load();
}

// The base part, and the table with it, is still alive while this body runs, so Save can read
// every entry.
VynVeskUserParams::~VynVeskUserParams() { Save(); }

void VynVeskUserParams::Reset() {
    KVynUserParams::Reset();
    LocalReset();
    mImportType = kMerge;
    SetDoubleParam(kImportSamplingRate, kDefaultRate);
    SetDoubleParam(kExportSamplingRate, kDefaultRate);
    // LocalReset has just recorded the host's unit, so this call and the next find it unchanged
    // and normally return at once.
    ResetImport();
    ResetExport();
}

// Expects the table to end at entry 42, as the base Reset leaves it; otherwise the new entries
// would not match the enum's indexes.
void VynVeskUserParams::LocalReset() {
    KArrayTemplate<KVynUserParamEntry*> lEntries;
    for (LocalDefault const& lDefault : kLocalDefaults)
        lEntries.Add(new KVynUserParamEntry(lDefault.mName, KVynUserParamEntry::kBool, lDefault.mValue));
    AddUserParams(lEntries);
    for (int i = 0; i < lEntries.GetCount(); ++i) delete lEntries[i];
    RecomputeUnitTexts();
}

void VynVeskUserParams::RecomputeUnitTexts() {
    // The recorded unit is what ResetImport compares with, to skip the work while the host's unit
    // stays the same.
    mCurrentSystemUnits = static_cast<int32_t>(GetSystemUnitInfo());
    ComputeMasterScale(true, true);
    ComputeMasterScale(false, true);
}

void VynVeskUserParams::ResetImport() {
    if (static_cast<int32_t>(GetSystemUnitInfo()) == mCurrentSystemUnits) return;
    RecomputeUnitTexts();
}

// One refresh serves both directions, because there is a single recorded unit and
// RecomputeUnitTexts updates both texts.
void VynVeskUserParams::ResetExport() { ResetImport(); }

KString VynVeskUserParams::GetRegistryPath() { return KString("vynplugins") + "6.0" + "registry.txt"; }

KVynUserParams::ESysUnits VynVeskUserParams::SystemUnitOfHostUnit(int pHostUnit) {
    // The cast relies on both numberings agreeing from 1 to 6. The two codes after that are named
    // one by one because the sides list kilometre and metre in opposite order.
    if (pHostUnit >= 1 && pHostUnit <= 6) return static_cast<ESysUnits>(pHostUnit);
    if (pHostUnit == 7) return kKilometer;
    if (pHostUnit == 8) return kMeter;
    return kNoUnit;
}

KVynUserParams::ESysUnits VynVeskUserParams::GetSystemUnitInfo() {
    return SystemUnitOfHostUnit(static_cast<int>(MDistance::uiUnit()));
}

double VynVeskUserParams::GetSystemScale(ESysUnits) { return 1.0; }

// NaN fails the first comparison and infinity the second, so no separate finiteness test is
// needed.
bool VynVeskUserParams::IsValidRate(double pRate) { return pRate > 0.0 && pRate <= 1000.0; }

bool VynVeskUserParams::IsValidMasterScale(double pScale) { return std::isfinite(pScale) && pScale > 0.0; }

// Entries that are neither a rate nor a master scale only have to be finite. The method stores
// nothing: callers must check first and store after, which is why the message can still quote the
// held text as kept, as in "2000.000000 refused (set)".
bool VynVeskUserParams::CheckDouble(unsigned int pIndex, double pValue, char const* pWhere) {
    bool lValid = std::isfinite(pValue);
    if (lValid && IsRateEntry(pIndex)) lValid = IsValidRate(pValue);
    if (lValid && IsScaleEntry(pIndex)) lValid = IsValidMasterScale(pValue);
    if (lValid) return true;
    KVynUserParamEntry const* lEntry = Entry(pIndex);
    KString lMessage = lEntry ? lEntry->mName : KString("?");
    lMessage += KString(": ") + Number(pValue) + " refused (" + pWhere + "), " +
                (lEntry ? Quoted(lEntry->mValue) : KString("\"\"")) + " kept";
    Report(lMessage);
    return false;
}

double VynVeskUserParams::GetDoubleParam(unsigned int pIndex) const {
    double const lValue = KVynUserParams::GetDoubleParam(pIndex);
    // A held rate of 0 or 5000 reads as 30, and a held master scale of -1 as 1. The table itself
    // is left as it is.
    if (IsRateEntry(pIndex) && !IsValidRate(lValue)) return kDefaultRate;
    if (IsScaleEntry(pIndex) && !IsValidMasterScale(lValue)) return kDefaultMasterScale;
    return lValue;
}

void VynVeskUserParams::SetDoubleParam(unsigned int pIndex, double pValue) {
    // The check sees the value as the table will hold it: 1e-50 is above 0 in double precision but
    // narrows to 0 and is refused. Other entries go straight to the base class.
    if ((IsRateEntry(pIndex) || IsScaleEntry(pIndex)) && !CheckDouble(pIndex, Narrowed(pValue), "set")) {
        // A setter called on its own has no later flush to rely on, unlike the checks made during
        // Load, so the refusal is logged at once.
        FlushLog();
        return;
    }
    KVynUserParams::SetDoubleParam(pIndex, pValue);
}

double VynVeskUserParams::GetMasterScale(bool pImport) {
    double const lScale = KVynUserParams::GetMasterScale(pImport);
    return IsValidMasterScale(lScale) ? lScale : kDefaultMasterScale;
}

void VynVeskUserParams::SetMasterScale(double pScale, bool pImport) {
    unsigned int const lIndex = pImport ? kImportMasterScale : kExportMasterScale;
    if (CheckDouble(lIndex, Narrowed(pScale), "set")) {
        KVynUserParams::SetMasterScale(pScale, pImport);
    } else {
        FlushLog();
    }
}

double VynVeskUserParams::GetResamplingRate(bool pImport) {
    // The base class's result is tested again here, so a caller can divide by the rate without
    // meeting 0.
    double const lRate = KVynUserParams::GetResamplingRate(pImport);
    return IsValidRate(lRate) ? lRate : kDefaultRate;
}

void VynVeskUserParams::SetResamplingRate(double pRate, bool pImport) {
    unsigned int const lIndex = pImport ? kImportSamplingRate : kExportSamplingRate;
    if (CheckDouble(lIndex, Narrowed(pRate), "set")) {
        KVynUserParams::SetResamplingRate(pRate, pImport);
    } else {
        FlushLog();
    }
}

// Finds the text by section and entry name, then converts it by the entry's type. Having nothing
// to read counts as success, so Load fails only over a value that is present and refused.
bool VynVeskUserParams::LoadEntry(KCharPtrSet& pSections, unsigned int pIndex) {
    KVynUserParamEntry* lEntry = Entry(pIndex);
    if (lEntry == nullptr) return true;
    KCharPtrSet const* lKeys = reinterpret_cast<KCharPtrSet const*>(pSections.Get(mApplicationName));
    if (lKeys == nullptr) return true;
    char const* lText = reinterpret_cast<char const*>(lKeys->Get(lEntry->mName));
    if (lText == nullptr) return true;

    switch (lEntry->mType) {
        case KVynUserParamEntry::kBool: {
            char* lEnd = nullptr;
            long const lValue = strtol(lText, &lEnd, 10);
            if (lEnd == lText) {
                Report(lEntry->mName + ": " + Quoted(lText) + " is not a number, " + Quoted(lEntry->mValue) + " kept");
                return false;
            }
            // Any leading number other than 0 means true: "1" and "-3" set it and "0" clears it,
            // while the word "true" has no number and was refused above.
            SetBoolParam(pIndex, lValue != 0);
            return true;
        }
        case KVynUserParamEntry::kDouble: {
            char* lEnd = nullptr;
            float const lValue = strtof(lText, &lEnd);
            if (lEnd == lText) {
                Report(lEntry->mName + ": " + Quoted(lText) + " is not a number, " + Quoted(lEntry->mValue) + " kept");
                return false;
            }
            // This check covers every double entry, whereas SetDoubleParam tests only rates and
            // master scales. A text such as "1e50" overflows strtof to infinity and is stopped
            // here.
            if (!CheckDouble(pIndex, static_cast<double>(lValue), "loaded")) return false;
            SetDoubleParam(pIndex, static_cast<double>(lValue));
            return true;
        }
        case KVynUserParamEntry::kString:
            SetStringParam(pIndex, UnescapeValue(lText));
            return true;
        default:
            return true;
    }
}

bool VynVeskUserParams::Load() {
    mMessages.Clear();
    mLoggedCount = 0;
    bool lOk = true;
    KString const lDirectory(KLib_GetConfigDirectory());
    // Without a configuration directory there is no settings file yet.
    if (!lDirectory.IsEmpty()) {
        KConfigFile lFile(GetRegistryPath(), lDirectory.ToChars());
        bool lMissing = false;
        KString const lProblem = CheckSettingsFile(lFile.GetFilePath(), lMissing);
        if (!lProblem.IsEmpty()) {
            Report(lProblem + "; settings not loaded");
            lOk = false;
        } else if (!lMissing) {
            KCharPtrSet lSections(20);
            if (!lFile.VirtualFileLoad(&lSections)) {
                Report(KString(lFile.GetFilePath()) + " could not be read whole; settings not loaded");
                lOk = false;
            } else {
                for (int i = 0; i < GetNbParameters(); ++i) {
                    if (!LoadEntry(lSections, static_cast<unsigned int>(i))) lOk = false;
                }
            }
            // The set is cleared after a failed load too, since that may have left some sections
            // in it.
            lFile.VirtualFileClear(&lSections);
        }
    }
    // This runs even when nothing was loaded, so a mode given only to SetImportType is replaced by
    // the one the table holds.
    mImportType = StringToLoadMode(GetStringParam(kImportLoadMode));
    // The unit texts describe the host's unit now, whatever the file said.
    RecomputeUnitTexts();
    FlushLog();
    return lOk;
}

bool VynVeskUserParams::Save() {
    mMessages.Clear();
    mLoggedCount = 0;
    // A mode changed through SetImportType reaches the file only through this copy. The table
    // keeps it even when the save fails further on.
    SetStringParam(kImportLoadMode, LoadModeToString(mImportType));
    KString const lDirectory(KLib_GetConfigDirectory());
    if (lDirectory.IsEmpty()) {
        Report("No configuration directory; settings not saved");
        FlushLog();
        return false;
    }
    KConfigFile lFile(GetRegistryPath(), lDirectory.ToChars());
    bool lMissing = false;
    KString const lProblem = CheckSettingsFile(lFile.GetFilePath(), lMissing);
    if (!lProblem.IsEmpty()) {
        Report(lProblem + "; settings not saved");
        FlushLog();
        return false;
    }
    // The other sections of the file stay as they are; this one is written anew.
    KCharPtrSet lSections(20);
    // The dump writes the whole set, so the other sections must be in it first. If they cannot be
    // read, the save stops here instead of overwriting them.
    if (!lFile.VirtualFileLoad(&lSections)) {
        lFile.VirtualFileClear(&lSections);
        Report(KString(lFile.GetFilePath()) + " could not be read; settings not saved");
        FlushLog();
        return false;
    }
    // Emptying the section also drops keys the table does not have and copies of the section
    // spelled in another letter case.
    RemoveSection(lSections, mApplicationName);

    bool lOk = true;
    for (int i = 0; i < GetNbParameters(); ++i) {
        KVynUserParamEntry const* lEntry = Entry(static_cast<unsigned int>(i));
        if (lEntry == nullptr) continue;
        KString lText;
        switch (lEntry->mType) {
            // Booleans must be written as digits because LoadEntry reads them with strtol; the
            // word "true" would be refused at the next load.
            case KVynUserParamEntry::kBool: lText = GetBool(lEntry->mValue) ? "1" : "0"; break;
            case KVynUserParamEntry::kDouble: GetString(GetDouble(lEntry->mValue), lText); break;
            case KVynUserParamEntry::kString: lText = EscapeValue(lEntry->mValue); break;
            default: continue;
        }
        // An entry that cannot be stored costs only itself, and the remaining ones are still
        // written. Its old key went with the section, so the next load finds none and keeps the
        // value held.
        if (!KConfigFile::IsStorable(mApplicationName, lEntry->mName, lText, nullptr) ||
            !lFile.VirtualFileSet(&lSections, mApplicationName, lEntry->mName, lText)) {
            Report(lEntry->mName + ": value too long to be stored, not saved");
            lOk = false;
        }
    }
    if (!lFile.VirtualFileDump(&lSections)) {
        Report(KString(lFile.GetFilePath()) + " could not be written; settings not saved");
        lOk = false;
    }
    lFile.VirtualFileClear(&lSections);
    FlushLog();
    return lOk;
}

void VynVeskUserParams::Report(KString const& pMessage) { mMessages.Add(pMessage); }

void VynVeskUserParams::FlushLog() {
    // mLoggedCount is the number of messages already handed to the log. With three messages and a
    // count of 2, only index 2 is written, while GetMessage still serves all three.
    if (mLoggedCount >= mMessages.GetCount()) return;
    KString const lDirectory(KLib_GetMasterDirectory());
    if (!lDirectory.IsEmpty()) {
        // The emptiness test above also keeps this index valid. The file name gets a leading slash
        // only when the directory does not end in one.
        bool const lSlash = lDirectory[lDirectory.GetLen() - 1] == '/';
        KString const lName = KString(lSlash ? "" : "/") + kLogName;
        VynLogFile lLog(lName, kLogTitle, true, true);
        for (int i = mLoggedCount; i < mMessages.GetCount(); ++i) lLog += mMessages.GetStringAt(i);
    }
    // The count advances even without a master directory, so those messages are not tried again
    // later.
    mLoggedCount = mMessages.GetCount();
}

KString VynVeskUserParams::EscapeValue(char const* pText) {
    KString lText;
    if (pText == nullptr) return lText;
    size_t const lLength = strlen(pText);
    for (size_t i = 0; i < lLength; ++i) {
        // Read as unsigned so that bytes from 0x80 up, as in UTF-8 text, do not turn negative and
        // pass for control characters.
        unsigned char const lByte = static_cast<unsigned char>(pText[i]);
        // Blanks need escaping only at the ends: " a b " becomes "\x20a b\x20".
        bool const lEnd = i == 0 || i + 1 == lLength;
        switch (lByte) {
            // Doubling the backslash keeps a literal "\n" typed by the user apart from an escaped
            // line break when the text is read back.
            case '\\': lText += "\\\\"; continue;
            case '\n': lText += "\\n"; continue;
            case '\r': lText += "\\r"; continue;
            case '\t': lText += "\\t"; continue;
            default: break;
        }
        // The settings file's line syntax would cut or trim these.
        if (lByte < 0x20 || lByte == 0x7F || lByte == ';' || lByte == '[' || lByte == ']' ||
            (lByte == ' ' && lEnd) || (lByte == '=' && i == 0)) {
            char lHex[8];
            snprintf(lHex, sizeof lHex, "\\x%02X", static_cast<unsigned int>(lByte));
            lText += lHex;
        } else {
            lText += pText[i];
        }
    }
    return lText;
}

KString VynVeskUserParams::UnescapeValue(char const* pText) {
    KString lText;
    if (pText == nullptr) return lText;
    for (char const* lAt = pText; *lAt; ++lAt) {
        if (*lAt != '\\') {
            lText += *lAt;
            continue;
        }
        // Any other backslash is a character of its own.
        switch (lAt[1]) {
            // The extra step skips the escape's second character; the loop's own step moves past
            // the backslash.
            case '\\': lText += '\\'; ++lAt; continue;
            case 'n': lText += '\n'; ++lAt; continue;
            case 'r': lText += '\r'; ++lAt; continue;
            case 't': lText += '\t'; ++lAt; continue;
            case 'x': {
                int const lHigh = HexDigit(lAt[2]);
                // The second digit is read only if the first is valid, so a text ending in "\x" is
                // not read past its null.
                int const lLow = lHigh < 0 ? -1 : HexDigit(lAt[3]);
                // "\x3B" gives 3 and 11, so 3 * 16 + 11 = 59, the semicolon. "\x00" is not
                // decoded, because a null byte would end the text; its characters stay as written.
                if (lLow >= 0 && (lHigh | lLow) != 0) {
                    lText += static_cast<char>(lHigh * 16 + lLow);
                    lAt += 3;
                    continue;
                }
                break;
            }
            default: break;
        }
        // Reached for an unknown or incomplete escape. Only the backslash is added and the
        // following characters are read normally, so "\d" stays "\d" and a backslash at the very
        // end is kept.
        lText += '\\';
    }
    return lText;
}

}  // namespace vynsdk_400
