// KFilterSetBase: the mode and value of every parameter of one filter set,
// with the rules that derive automatic values and tell which parameters
// take effect. The descriptions come from the shared table.
#pragma once

#include <cstdint>

namespace vynsdk_400 {

class KFilterSetInfo;

class KFilterSetBase {
public:
    struct KEntry {
        int32_t mMode;
        double mValue;
    };

    // One entry per description of the shared table, at its defaults.
    KFilterSetBase();
    ~KFilterSetBase();

    // Every mode and value of pOther (nothing for null or itself).
    void Copy(KFilterSetBase const* pOther);

    int GetCount() const { return mCount; }
    KFilterSetInfo const* GetInfo() const { return mInfo; }
    // Outside the table: mode 0, value 0.0, and the setters store nothing.
    int GetMode(int pIndex) const;
    double GetValue(int pIndex) const;
    void SetMode(int pIndex, int pMode);
    void SetValue(int pIndex, double pValue);

    // Mode type 2 in mode 1, or mode type 3 in mode 0.
    bool IsParamAuto(int pIndex) const;
    // The factor the parameter passes on to those that depend on it: an
    // automatic parameter takes its parent's (inverted when flagged), any
    // other percentage its value / 100; -1 when there is none.
    double GetParamFact(int pIndex) const;
    // Every automatic parameter with a unit, in index order, gets
    // min + factor * (max - min), or its default without a factor.
    void AutomaticParamSetup();
    // Index -1 counts as active; the modes that switch a parameter off, and
    // its parents' state, decide the rest. False outside the table.
    bool IsParamActive(int pIndex) const;

private:
    KFilterSetBase(KFilterSetBase const&) = delete;
    KFilterSetBase& operator=(KFilterSetBase const&) = delete;

    bool ValidIndex(int pIndex) const { return pIndex >= 0 && pIndex < mCount; }

    KFilterSetInfo const* mInfo;
    int32_t mCount;
    KEntry* mEntries;  // owned, mCount entries
};

}  // namespace vynsdk_400
