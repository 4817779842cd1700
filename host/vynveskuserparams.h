// The plug-in's settings: the toolkit's option table (entries 0 to 42) with
// the plug-in's nine entries appended (43 to 51), the host's linear unit,
// the live import mode, and persistence in the settings file
// "vynplugins6.0registry.txt" of the configuration directory, section
// "Vesk50", one key per entry.
//
// The file is read once per Load and written once, whole, per Save (keys in
// name order): the other sections of the file are kept, this section is
// replaced. A link is followed for reading and replaced by the new file on
// writing; a settings path that is not a regular file is refused. String
// values are stored escaped ("\\", "\n", "\r", "\t", "\xHH" for ";", brackets,
// other control bytes and blanks at either end) so that every text reads
// back exactly. Rates outside (0, 1000] and master scales that are not
// finite and above 0 are refused where they are loaded or set (the value
// held is kept) and replaced by their default where they are read. What a
// Load or Save refused or failed at is kept as messages and appended to the
// log file of the master directory.
#pragma once

#include <cstdint>

#include "kernel/strings/kstring.h"
#include "kernel/strings/kstringlist.h"
#include "nativeio/kvynuserparams.h"

class KCharPtrSet;

namespace vynsdk_400 {

class VynVeskUserParams : public KVynUserParams {
public:
    // The plug-in's own entries.
    enum {
        kImportShowUI = 43,
        kImportForceWeightNormalize = 44,
        kImportDeformNullsAsJoints = 45,
        kImportHardEdges = 46,
        kProtectDrivenKeys = 47,
        kSetLockedAttrib = 48,
        kExportShowUI = 49,
        kExportSelectionOnly = 50,
        kExportHardEdges = 51,
        kParamCount = 52
    };

    // Built on first use; destroyed at unload, which saves.
    static VynVeskUserParams& Instance();
    // Bound to Instance() when the library loads.
    static VynVeskUserParams& smInstance;

    // Builds the 52 entries and loads the settings file; the import type is
    // then the one entry 24 names.
    VynVeskUserParams();
    // Saves, then frees the table.
    ~VynVeskUserParams() override;

    // All 52 entries with their defaults, import type 1, both rates 30.
    void Reset() override;
    // Appends entries 43 to 51 and refreshes the unit texts.
    void LocalReset();
    // Refresh both unit texts when the host's unit has changed.
    void ResetImport() override;
    void ResetExport() override;

    // False when the file exists but could not be read (or was refused), or
    // a value was refused. A missing file, section or key keeps the values
    // held. The unit texts are recomputed afterwards in every case.
    bool Load() override;
    // False when the file could not be written whole, or a value could not
    // be stored; without a configuration directory nothing is written.
    bool Save() override;

    static KString GetRegistryPath();
    // The section name: "Vesk" and 50 printed with "%2d".
    KString const& GetApplicationName() const { return mApplicationName; }

    // The toolkit's code of the host's user-interface distance unit.
    ESysUnits GetSystemUnitInfo() override;
    // 1 for every unit.
    double GetSystemScale(ESysUnits pUnit) override;
    // The toolkit's code of a host distance unit code: 1 to 6 the same,
    // 7 (kilometres) 8, 8 (metres) 7, anything else 0.
    static ESysUnits SystemUnitOfHostUnit(int pHostUnit);

    ELoadMode GetImportType() const { return mImportType; }
    void SetImportType(ELoadMode pMode) { mImportType = pMode; }

    // Checked where they are read and set; a refused value is logged.
    double GetMasterScale(bool pImport) override;
    void SetMasterScale(double pScale, bool pImport) override;
    double GetResamplingRate(bool pImport) override;
    void SetResamplingRate(double pRate, bool pImport) override;
    static bool IsValidRate(double pRate);
    static bool IsValidMasterScale(double pScale);
    // By index, entries 4, 5, 25 and 26 are checked alike; the rest as the
    // table has them.
    double GetDoubleParam(unsigned int pIndex) const;
    void SetDoubleParam(unsigned int pIndex, double pValue);

    // What the last Load, Save or refused setting reported.
    int GetMessageCount() const { return mMessages.GetCount(); }
    char const* GetMessage(int pIndex) const { return mMessages.GetStringAt(pIndex); }

    // The stored form of a string value, and back; any text survives both.
    static KString EscapeValue(char const* pText);
    static KString UnescapeValue(char const* pText);

private:
    VynVeskUserParams(VynVeskUserParams const&) = delete;
    VynVeskUserParams& operator=(VynVeskUserParams const&) = delete;

    void RecomputeUnitTexts();
    // Reads entry pIndex from the section's keys; false when the value was refused.
    bool LoadEntry(KCharPtrSet& pSections, unsigned int pIndex);
    // False, with a message, when the value of a checked entry is refused.
    bool CheckDouble(unsigned int pIndex, double pValue, char const* pWhere);
    void Report(KString const& pMessage);
    void FlushLog();

    ELoadMode mImportType;
    KString mApplicationName;
    // The system unit the unit texts were last computed for.
    int32_t mCurrentSystemUnits;
    KStringList mMessages;
    int mLoggedCount;
};

}  // namespace vynsdk_400
