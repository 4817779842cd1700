// KFilterParamInfo and KFilterSetInfo: the description of one solver
// parameter of a character's filter set, and the table of them. One shared
// table, filled on first use by GetFilterSetInfo, describes the 177
// parameters every filter set holds. The names are file words: they are
// stored and looked up exactly, misspellings included.
#pragma once

#include <cstdint>
#include <vector>

namespace vynsdk_400 {

class KFilterParamInfo {
public:
    enum { kNameSize = 256 };

    // No parent, empty name, every number 0, both flags false.
    KFilterParamInfo();

    // A null name leaves the name empty; a longer name is cut to fit.
    void Init(int pParent, char const* pName);
    // The sixth argument is kept with the description and read by nothing.
    void TypeInit(int pModeType, int pUnit, int pValueType, double pMin, double pMax, bool pFlag,
                  bool pInvertedFactor);
    void DefaultInit(int pDefaultMode, double pDefaultValue);

    int GetParent() const { return mParent; }
    char const* GetName() const { return mName; }
    int GetModeType() const { return mModeType; }
    int GetUnit() const { return mUnit; }
    int GetValueType() const { return mValueType; }
    double GetMin() const { return mMin; }
    double GetMax() const { return mMax; }
    bool GetInvertedFactor() const { return mInvertedFactor; }
    bool GetFlag() const { return mFlag; }
    int GetDefaultMode() const { return mDefaultMode; }
    double GetDefaultValue() const { return mDefaultValue; }

    // ---- Stored fields
    int32_t mParent;  // -1: depends on no parameter
    char mName[kNameSize];
    int32_t mModeType;  // 0 none, 1 off/on, 2 off/auto/user, 3 auto/user
    int32_t mUnit;      // 0 flag, 1 percentage, 2 time, 3 length, 4 angle, 5 enumeration index
    int32_t mValueType;
    double mMin;
    double mMax;
    bool mInvertedFactor;
    bool mFlag;
    int32_t mDefaultMode;
    double mDefaultValue;
};

class KFilterSetInfo {
public:
    // pCount new descriptions (none for a count below 1).
    explicit KFilterSetInfo(int pCount);
    ~KFilterSetInfo();

    int GetCount() const { return mCount; }
    // Null outside 0 to count - 1. The mutable form forgets the name index,
    // since the caller may rename.
    KFilterParamInfo const* GetParamInfo(int pIndex) const;
    KFilterParamInfo* GetParamInfo(int pIndex);

    // The first description whose name equals pName byte for byte; -1 for
    // none or a null name.
    int ParamIndexByName(char const* pName) const;

private:
    KFilterSetInfo(KFilterSetInfo const&) = delete;
    KFilterSetInfo& operator=(KFilterSetInfo const&) = delete;

    void BuildNameIndex() const;

    int32_t mCount;
    KFilterParamInfo* mParamInfo;  // owned, mCount entries

    // Indexes sorted by name (ties by index), built on the first look-up
    // after a change, so a look-up by name costs a binary search.
    mutable std::vector<int32_t> mNameIndex;
    mutable bool mNameIndexValid;
};

// The number of parameters of every filter set.
enum { kFilterSetParameterCount = 177 };

// The shared table; filled with the 177 parameters on the first call.
KFilterSetInfo* GetFilterSetInfo();

}  // namespace vynsdk_400
