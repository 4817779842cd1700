// The option table of an application's import and export settings: ordered
// entries addressed by index, each a name, a type and a value kept as text.
// The toolkit defines entries 0 to 42; a subclass appends its own after
// them, supplies the persistence and answers the host's linear unit.
#pragma once

#include <vector>

#include "kernel/containers/karraytemplate.h"
#include "kernel/strings/kstring.h"

class KConfigFile;

namespace vynsdk_400 {

struct KVynUserParamEntry {
    enum EType { kBool = 0, kDouble = 1, kString = 2 };

    KVynUserParamEntry() : mType(kString) {}
    KVynUserParamEntry(char const* pName, int pType, char const* pValue) : mName(pName), mType(pType), mValue(pValue) {}

    KString mName;
    int mType;
    KString mValue;
};

class KVynUserParams {
public:
    enum ESysUnits {
        kNoUnit = 0,
        kInch = 1,
        kFoot = 2,
        kYard = 3,
        kMile = 4,
        kMillimeter = 5,
        kCentimeter = 6,
        kMeter = 7,
        kKilometer = 8
    };
    enum ELoadMode { kExclusiveMerge = 0, kMerge = 1, kCreate = 2 };

    // Indexes of the entries the class itself reads and writes.
    enum {
        kExportMasterUnitStr = 0,
        kImportMasterUnitStr = 1,
        kShowWarnings = 2,
        kAsciiVyn = 3,
        kExportMasterScale = 4,
        kExportSamplingRate = 5,
        kExportPivotToNull = 15,
        kExportUnrollPath = 23,
        kImportLoadMode = 24,
        kImportMasterScale = 25,
        kImportSamplingRate = 26,
        kImportNullsToPivot = 34,
        kImportUnrollPath = 42,
        kToolkitParamCount = 43
    };

    KVynUserParams();
    virtual ~KVynUserParams();

    virtual void Reset();
    virtual bool Load() = 0;
    virtual bool Save() = 0;
    virtual KString GetMasterUnitStr(bool pImport);
    virtual double GetMasterScale(bool pImport);
    virtual void SetMasterScale(double pScale, bool pImport);
    virtual double GetResamplingRate(bool pImport);
    virtual void SetResamplingRate(double pRate, bool pImport);
    virtual ESysUnits GetSystemUnitInfo() = 0;
    virtual double GetSystemScale(ESysUnits pUnit) = 0;
    virtual void ResetExport();
    virtual void ResetImport();

    int GetNbParameters() const { return static_cast<int>(mEntries.size()); }
    // Null for an index at or past the count.
    KVynUserParamEntry* Entry(unsigned int pIndex);
    KVynUserParamEntry const* Entry(unsigned int pIndex) const;

    // An index at or past the count reads false, 0 or the empty text, and
    // setting it changes nothing.
    bool GetBoolParam(unsigned int pIndex) const;
    double GetDoubleParam(unsigned int pIndex) const;
    KString GetStringParam(unsigned int pIndex) const;
    void SetBoolParam(unsigned int pIndex, bool pValue);
    void SetDoubleParam(unsigned int pIndex, double pValue);
    void SetStringParam(unsigned int pIndex, KString pValue);

    // Text conversions: exactly "true" is true; numbers as atof reads them;
    // numbers written in single precision with "%f".
    static bool GetBool(char const* pText);
    static double GetDouble(char const* pText);
    static void GetString(bool pValue, KString& pText);
    static void GetString(double pValue, KString& pText);

    // Copies of each entry appended in order; the given entries stay the caller's.
    void AddUserParams(KArrayTemplate<KVynUserParamEntry*>& pEntries);

    static KString LoadModeToString(ELoadMode pMode);
    static ELoadMode StringToLoadMode(KString const& pText);

    void ComputeMasterScale(bool pImport, bool pKeepScale);

    // Every toolkit entry but 15 and 34, by name, in one fixed order.
    void Load(KConfigFile& pConfig, char const* pSection);
    void Save(KConfigFile& pConfig, char const* pSection);

private:
    KVynUserParams(KVynUserParams const&) = delete;
    KVynUserParams& operator=(KVynUserParams const&) = delete;

    void Clear();
    void RestoreDefault(unsigned int pIndex);

    std::vector<KVynUserParamEntry*> mEntries;
};

}  // namespace vynsdk_400
