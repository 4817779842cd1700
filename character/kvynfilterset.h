// KVynFilterSet: a character's block of solver parameters, each a mode and
// a value, read and written by index or by name. Values are stored as
// given; a mode is kept only when the parameter's mode type accepts it.
#pragma once

namespace vynsdk_400 {

class KFilterSetBase;

class KVynFilterSet {
public:
    // Every parameter at its defaults.
    KVynFilterSet();
    ~KVynFilterSet();

    // Every parameter back to its defaults.
    void Reset();

    int GetParameterCount() const;
    // -1 for a name the set does not know (compared exactly).
    int GetParameterIndex(char const* pName) const;

    // Index accessors: outside 0 to count - 1 the getters give null, 0 or
    // 0.0 and the setters change nothing.
    char const* GetParameterName(int pIndex) const;
    int GetParameterModeType(int pIndex) const;
    int GetParameterUnit(int pIndex) const;
    int GetParameterValueType(int pIndex) const;
    int GetParameterDefaultMode(int pIndex) const;
    double GetParameterDefaultValue(int pIndex) const;
    // The range is not kept per filter set: always 0.0.
    double GetParameterDefaultMinValue(int) const { return 0.0; }
    double GetParameterDefaultMaxValue(int) const { return 0.0; }

    // Mode types 1 and 3 take 0 or 1, mode type 2 takes 0 to 2; any other
    // mode, and every mode of a parameter without mode, is ignored.
    void SetParameterMode(int pIndex, int pMode);
    int GetParameterMode(int pIndex) const;
    // The element is not used: every parameter holds one value.
    void SetParameterValue(int pIndex, double pValue, int pElement = 0);
    double GetParameterValue(int pIndex, int pElement = 0) const;
    // Kept for the file layout, which stores a range: nothing is stored,
    // and the getters give 0.0.
    void SetParameterMinValue(int, double) {}
    void SetParameterMaxValue(int, double) {}
    double GetParameterMinValue(int) const { return 0.0; }
    double GetParameterMaxValue(int) const { return 0.0; }

    KFilterSetBase* GetFilterSetBase() { return mBase; }
    KFilterSetBase const* GetFilterSetBase() const { return mBase; }

private:
    KVynFilterSet(KVynFilterSet const&) = delete;
    KVynFilterSet& operator=(KVynFilterSet const&) = delete;

    KFilterSetBase* mBase;  // owned
};

}  // namespace vynsdk_400
