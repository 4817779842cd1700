/*
 * Keeps import and export options as text, starting from a table of defaults, and turns them into
 * bools and numbers only when they are read or set. An option's index is its row in that table, so
 * the defaults, the ranges of the partial resets, the persist order and the header's enum must
 * agree. The indexed getters and setters go through Entry, which turns an index past the end into
 * null. ComputeMasterScale derives the scale and the unit message from the host's unit, while Load
 * and Save move the values through one section of a settings file.
 */
#include "nativeio/kvynuserparams.h"

#include <cstdio>
#include <cstdlib>

#include "kernel/io/kconfigfile.h"

namespace vynsdk_400 {

namespace {

// A row's position is the entry's index, and its name is also the key under which Load and Save
// find the value.
struct Default {
    char const* mName;
    int mType;
    char const* mValue;
};

int const B = KVynUserParamEntry::kBool;
int const D = KVynUserParamEntry::kDouble;
int const S = KVynUserParamEntry::kString;

// Rows must stay in the order of the header's enum: row 24 is kImportLoadMode and row 25
// kImportMasterScale. A surplus row does not compile, but a lacking one does and leaves null texts
// at the end.
Default const kDefaults[KVynUserParams::kToolkitParamCount] = {
    {"kExportMasterUnitStr", S, "Detected source world unit = Unit\n1 unit = 1 centimeter"},
    {"kImportMasterUnitStr", S, "Detected destination world unit = Unit\n1 centimeter = 1 unit"},
    {"kShowWarnings", B, "true"},
    {"kAsciiVyn", B, "false"},
    {"kExportMasterScale", D, "1.0"},
    {"kExportSamplingRate", D, "30.0"},
    {"kExportAnimation", B, "true"},
    {"kExportEmbedTextures", B, "false"},
    {"kExportConvert_2Tiff", B, "false"},
    {"kExportCameras", B, "true"},
    {"kExportLights", B, "true"},
    {"kExportGeometries", B, "true"},
    {"kExportSkins", B, "true"},
    {"kExportShapes", B, "true"},
    {"kExportBindPose", B, "true"},
    {"kExportPivotToNull", B, "false"},
    {"kExportApplyCstKeyRed", B, "true"},
    {"kExportApplyKeyReduce", B, "false"},
    {"kExportKeyReducePrec", D, "1.0000"},
    {"kExportApplyKeySync", B, "false"},
    {"kExportApplyKeysOnFrm", B, "true"},
    {"kExportApplyUnroll", B, "true"},
    {"kExportUnrollPrec", D, "0.25"},
    {"kExportUnrollPath", B, "true"},
    {"kImportLoadMode", S, "kCreate"},
    {"kImportMasterScale", D, "1.0"},
    {"kImportSamplingRate", D, "30.0"},
    {"kImportAnimation", B, "true"},
    {"kImportCameras", B, "true"},
    {"kImportLights", B, "true"},
    {"kImportGeometries", B, "true"},
    {"kImportSkins", B, "true"},
    {"kImportShapes", B, "true"},
    {"kImportMarkers", B, "false"},
    {"kImportNullsToPivot", B, "false"},
    {"kImportApplyCstKeyRed", B, "true"},
    {"kImportApplyKeyReduce", B, "false"},
    {"kImportKeyReducePrec", D, "1.0000"},
    {"kImportApplyKeySync", B, "false"},
    {"kImportApplyKeysOnFrm", B, "true"},
    {"kImportApplyUnroll", B, "true"},
    {"kImportUnrollPrec", D, "0.25"},
    {"kImportUnrollPath", B, "true"},
};

// The order of Load and Save; 15 and 34 are never persisted.
int const kPersistOrder[] = {2,  3,  4,  0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 16, 17, 18, 19, 20,
                             21, 22, 23, 24, 25, 1,  26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39,
                             40, 41, 42};

// Both tables of this type are indexed by ESysUnits, so row 1 is inches and row 6 centimeters. The
// text becomes the unit message and the number the factor for the scale.
struct UnitText {
    char const* mText;
    double mValue;
};

// Import: centimeters into the host's unit.
UnitText const kImportUnits[] = {
    {"Detected destination world unit = Unit\n1 centimeter = 1 unit", 1.0},
    {"Detected destination world unit = Inches\n1 centimeter = 0.3937000 inches", 0.3937},
    {"Detected destination world unit = Feet\n1 centimeter = 0.0328080 feet", 0.0328084},
    {"Detected destination world unit = Yard\n1 centimeter = 0.010936 yards", 0.010936},
    {"Detected destination world unit = Miles\n1 centimeter = 0.0000062 miles", 0.000006213},
    {"Detected destination world unit = Millimeters\n1 centimeter = 10 millimeters", 10.0},
    {"Detected destination world unit = Centimeters\n1 centimeter = 1 centimeter", 1.0},
    {"Detected destination world unit = Meter\n1 centimeter = 0.01 meter", 0.01},
    {"Detected destination world unit = Kilometer\n1 centimeter = 0.0000001 kilometer", 0.0000001},
};

// Export: the host's unit into centimeters.
UnitText const kExportUnits[] = {
    {"Detected source world unit = Unit\n1 unit = 1 centimeter", 1.0},
    {"Detected source world unit = Inch\n1 inch = 2.54 centimeters", 2.54},
    {"Detected source world unit = Feet\n1 feet = 30.48 centimeters", 30.48},
    {"Detected source world unit = Yard\n1 yard = 91.44 centimeters", 91.44},
    {"Detected source world unit = Mile\n1 mile = 160934.4 centimeters", 160934.4},
    {"Detected source world unit = Millimeter\n1 millimeter = 0.1 centimeters", 0.1},
    {"Detected source world unit = Centimeter\n1 centimeter = 1 centimeter", 1.0},
    {"Detected source world unit = Meter\n1 meter = 100 centimeters", 100.0},
    {"Detected source world unit = Kilometer\n1 kilometer = 100000 centimeters", 100000.0},
};

// The length of both unit tables; ComputeMasterScale checks the host's unit against it before
// indexing either.
int const kUnitCount = 9;

// The settings file holds one line per key, so line ends in a value (the
// unit messages have one) are stored as a backslash and an 'n'.
KString EncodeLineEnds(char const* pText) {
    // Backslashes are doubled so that decoding can tell a real one from an encoded line end:
    // C:\new is stored as C:\\new and comes back unchanged.
    KString lText;
    for (char const* p = pText; *p; ++p) {
        if (*p == '\\') lText += "\\\\";
        else if (*p == '\n') lText += "\\n";
        else lText += *p;
    }
    return lText;
}

KString DecodeLineEnds(char const* pText) {
    KString lText;
    for (char const* p = pText; *p; ++p) {
        // Looking at p[1] stays inside the text, since after the last character it is the
        // terminating 0. A backslash before any other character, or at the very end, is kept as it
        // stands.
        if (*p == '\\' && (p[1] == 'n' || p[1] == '\\')) {
            lText += p[1] == 'n' ? '\n' : '\\';
            // Skips the second character of the pair, which would otherwise be copied or taken as
            // the start of another pair.
            ++p;
        } else {
            lText += *p;
        }
    }
    return lText;
}

}  // namespace

// A subclass's Reset cannot run from here, because its part of the object does not exist yet; a
// subclass has to append its own entries in its own constructor.
KVynUserParams::KVynUserParams() { KVynUserParams::Reset(); }

KVynUserParams::~KVynUserParams() { Clear(); }

// The table owns its entries, so pointers obtained from Entry dangle after this, and therefore
// after Reset too.
void KVynUserParams::Clear() {
    for (KVynUserParamEntry* lEntry : mEntries) delete lEntry;
    mEntries.clear();
}

// Rebuilds the table with the 43 toolkit entries alone. Entries appended through AddUserParams are
// gone afterwards, and a subclass that needs them must add them again.
void KVynUserParams::Reset() {
    Clear();
    for (Default const& lDefault : kDefaults)
        mEntries.push_back(new KVynUserParamEntry(lDefault.mName, lDefault.mType, lDefault.mValue));
}

// Replaces the value in place, so the entry's address, name and type survive. An index of 43 or
// more has no row in the defaults and is left alone.
void KVynUserParams::RestoreDefault(unsigned int pIndex) {
    if (KVynUserParamEntry* lEntry = Entry(pIndex)) {
        if (pIndex < static_cast<unsigned int>(kToolkitParamCount)) lEntry->mValue = kDefaults[pIndex].mValue;
    }
}

// Covers the two shared entries, 2 and 3, and the export ones up to 23. The unit message in entry
// 0 is not touched.
void KVynUserParams::ResetExport() {
    for (unsigned int i = 2; i <= 23; ++i) RestoreDefault(i);
}

// Entries 2 and 3 are shared with the export side, so this resets them there as well. The unit
// message (1) and the load mode (24) keep their values.
void KVynUserParams::ResetImport() {
    RestoreDefault(2);
    RestoreDefault(3);
    for (unsigned int i = 25; i <= 33; ++i) RestoreDefault(i);
    for (unsigned int i = 35; i <= 42; ++i) RestoreDefault(i);
    RestoreDefault(34);
}

KVynUserParamEntry* KVynUserParams::Entry(unsigned int pIndex) {
    return pIndex < mEntries.size() ? mEntries[pIndex] : nullptr;
}

KVynUserParamEntry const* KVynUserParams::Entry(unsigned int pIndex) const {
    return pIndex < mEntries.size() ? mEntries[pIndex] : nullptr;
}

// The entry's type is not consulted: a number or any text other than "true" simply reads as false.
bool KVynUserParams::GetBoolParam(unsigned int pIndex) const {
    KVynUserParamEntry const* lEntry = Entry(pIndex);
    return lEntry && GetBool(lEntry->mValue);
}

double KVynUserParams::GetDoubleParam(unsigned int pIndex) const {
    KVynUserParamEntry const* lEntry = Entry(pIndex);
    return lEntry ? GetDouble(lEntry->mValue) : 0.0;
}

KString KVynUserParams::GetStringParam(unsigned int pIndex) const {
    KVynUserParamEntry const* lEntry = Entry(pIndex);
    return lEntry ? lEntry->mValue : KString();
}

void KVynUserParams::SetBoolParam(unsigned int pIndex, bool pValue) {
    if (KVynUserParamEntry* lEntry = Entry(pIndex)) GetString(pValue, lEntry->mValue);
}

// The value passes through single precision on its way to text, so a later read may differ
// slightly from pValue.
void KVynUserParams::SetDoubleParam(unsigned int pIndex, double pValue) {
    if (KVynUserParamEntry* lEntry = Entry(pIndex)) GetString(pValue, lEntry->mValue);
}

void KVynUserParams::SetStringParam(unsigned int pIndex, KString pValue) {
    if (KVynUserParamEntry* lEntry = Entry(pIndex)) lEntry->mValue = pValue;
}

bool KVynUserParams::GetBool(char const* pText) { return pText && strcmp(pText, "true") == 0; }

double KVynUserParams::GetDouble(char const* pText) { return pText ? atof(pText) : 0.0; }

void KVynUserParams::GetString(bool pValue, KString& pText) { pText = pValue ? "true" : "false"; }

void KVynUserParams::GetString(double pValue, KString& pText) {
    // Sized for any single-precision value ("%f" of 3.4e38 is 46 characters).
    char lText[64];
    // Comparing in single precision decides the format: 0.01 gives "0.010000", which reads back as
    // the same float and stays, while 0.0328084 gives "0.032808", which does not, and is written
    // again with nine significant digits. NaN equals nothing, not even itself, and is excluded so
    // that it keeps its first text.
    float const lValue = static_cast<float>(pValue);
    snprintf(lText, sizeof lText, "%f", static_cast<double>(lValue));
    // Six decimals lose small values (a kilometer scale would read back as
    // 0): those get as many digits as reading them back needs.
    if (static_cast<float>(atof(lText)) != lValue && lValue == lValue)
        snprintf(lText, sizeof lText, "%.9g", static_cast<double>(lValue));
    pText = lText;
}

KString KVynUserParams::GetMasterUnitStr(bool pImport) {
    return GetStringParam(pImport ? kImportMasterUnitStr : kExportMasterUnitStr);
}

double KVynUserParams::GetMasterScale(bool pImport) {
    return GetDoubleParam(pImport ? kImportMasterScale : kExportMasterScale);
}

// Changes the number only; the unit message stays as it was.
void KVynUserParams::SetMasterScale(double pScale, bool pImport) {
    SetDoubleParam(pImport ? kImportMasterScale : kExportMasterScale, pScale);
}

double KVynUserParams::GetResamplingRate(bool pImport) {
    return GetDoubleParam(pImport ? kImportSamplingRate : kExportSamplingRate);
}

void KVynUserParams::SetResamplingRate(double pRate, bool pImport) {
    SetDoubleParam(pImport ? kImportSamplingRate : kExportSamplingRate, pRate);
}

// Null entries are skipped without leaving a gap, so later ones move down: with 43 entries
// present, A, null, B puts A at 43 and B at 44. Names are not checked for duplicates.
void KVynUserParams::AddUserParams(KArrayTemplate<KVynUserParamEntry*>& pEntries) {
    for (int i = 0; i < pEntries.GetCount(); ++i) {
        KVynUserParamEntry const* lEntry = pEntries[i];
        if (lEntry) mEntries.push_back(new KVynUserParamEntry(lEntry->mName, lEntry->mType, lEntry->mValue));
    }
}

KString KVynUserParams::LoadModeToString(ELoadMode pMode) {
    switch (pMode) {
        case kExclusiveMerge: return KString("kExclusiveMerge");
        case kMerge: return KString("kMerge");
        case kCreate: return KString("kCreate");
        default: return KString();
    }
}

// Anything unrecognised, including the empty text LoadModeToString gives for an unknown mode,
// becomes kMerge.
KVynUserParams::ELoadMode KVynUserParams::StringToLoadMode(KString const& pText) {
    if (pText == "kExclusiveMerge") return kExclusiveMerge;
    if (pText == "kCreate") return kCreate;
    return kMerge;
}

// With pKeepScale the unit message is still refreshed and only the scale is spared. A unit outside
// the tables leaves the message alone; the import scale then falls back to 1.
void KVynUserParams::ComputeMasterScale(bool pImport, bool pKeepScale) {
    int const lUnit = static_cast<int>(GetSystemUnitInfo());
    bool const lKnown = lUnit >= 0 && lUnit < kUnitCount;
    if (pImport) {
        double lScale = 1.0;
        if (lKnown) {
            SetStringParam(kImportMasterUnitStr, kImportUnits[lUnit].mText);
            lScale = kImportUnits[lUnit].mValue;
        }
        if (!pKeepScale) SetDoubleParam(kImportMasterScale, lScale);
    } else {
        // The host's own scale is multiplied by the unit's size in centimeters: a scale of 2 in
        // inches gives 2 * 2.54 = 5.08. For an unknown unit the host's scale is used by itself.
        double lScale = GetSystemScale(static_cast<ESysUnits>(lUnit));
        if (lKnown) {
            SetStringParam(kExportMasterUnitStr, kExportUnits[lUnit].mText);
            lScale *= kExportUnits[lUnit].mValue;
        }
        if (!pKeepScale) SetDoubleParam(kExportMasterScale, lScale);
    }
}

void KVynUserParams::Load(KConfigFile& pConfig, char const* pSection) {
    for (int lIndex : kPersistOrder) {
        KVynUserParamEntry* lEntry = Entry(static_cast<unsigned int>(lIndex));
        if (!lEntry) continue;
        // A key that yields null keeps the entry's present value, so loading overlays the file on
        // whatever the table holds; call Reset first to start from the defaults.
        if (char const* lValue = pConfig.Get(pSection, lEntry->mName, nullptr)) lEntry->mValue = DecodeLineEnds(lValue);
    }
}

// Entries from 43 on are not written here; storing them is up to the subclass.
void KVynUserParams::Save(KConfigFile& pConfig, char const* pSection) {
    for (int lIndex : kPersistOrder) {
        KVynUserParamEntry const* lEntry = Entry(static_cast<unsigned int>(lIndex));
        if (lEntry) pConfig.Set(pSection, lEntry->mName, EncodeLineEnds(lEntry->mValue), nullptr);
    }
}

}  // namespace vynsdk_400
