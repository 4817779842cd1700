/*
 * Holds one mode and value for each entry of the shared parameter table and works out which
 * entries are automatic, which value those get, and whether an entry takes effect. The setters
 * only store, so AutomaticParamSetup has to run after modes or percentages change for the derived
 * values to follow. It takes each factor from GetParamFact, which climbs the parent links of the
 * table.
 */
#include "character/kfiltersetbase.h"

#include <cstddef>

#include "character/kfiltersetinfo.h"

namespace vynsdk_400 {

// mInfo is declared before mCount, so the count can be read through it in the initialiser list.
KFilterSetBase::KFilterSetBase() : mInfo(GetFilterSetInfo()), mCount(mInfo->GetCount()), mEntries(nullptr) {
    if (mCount <= 0) return;
    mEntries = new KEntry[static_cast<size_t>(mCount)];
    for (int32_t i = 0; i < mCount; ++i) {
        KFilterParamInfo const* lParam = mInfo->GetParamInfo(i);
        mEntries[i].mMode = lParam->GetDefaultMode();
        mEntries[i].mValue = lParam->GetDefaultValue();
    }
}

KFilterSetBase::~KFilterSetBase() { delete[] mEntries; }

void KFilterSetBase::Copy(KFilterSetBase const* pOther) {
    if (!pOther || pOther == this) return;
    int32_t const lCount = mCount < pOther->mCount ? mCount : pOther->mCount;
    for (int32_t i = 0; i < lCount; ++i) mEntries[i] = pOther->mEntries[i];
}

int KFilterSetBase::GetMode(int pIndex) const { return ValidIndex(pIndex) ? mEntries[pIndex].mMode : 0; }

double KFilterSetBase::GetValue(int pIndex) const { return ValidIndex(pIndex) ? mEntries[pIndex].mValue : 0.0; }

void KFilterSetBase::SetMode(int pIndex, int pMode) {
    if (ValidIndex(pIndex)) mEntries[pIndex].mMode = pMode;
}

void KFilterSetBase::SetValue(int pIndex, double pValue) {
    if (ValidIndex(pIndex)) mEntries[pIndex].mValue = pValue;
}

bool KFilterSetBase::IsParamAuto(int pIndex) const {
    if (!ValidIndex(pIndex)) return false;
    int const lModeType = mInfo->GetParamInfo(pIndex)->GetModeType();
    int const lMode = mEntries[pIndex].mMode;
    return (lModeType == 2 && lMode == 1) || (lModeType == 3 && lMode == 0);
}

double KFilterSetBase::GetParamFact(int pIndex) const {
    // Up the chain of automatic parameters to the one that holds the factor;
    // the inversions are applied on the way back down. The table is fixed,
    // but a step bound keeps a looping chain from hanging.
    int32_t lInverted[64];
    int lDepth = 0;
    double lFactor = -1.0;
    int lIndex = pIndex;
    for (int lStep = 0; lStep <= mCount; ++lStep) {
        if (!ValidIndex(lIndex)) break;
        KFilterParamInfo const* lParam = mInfo->GetParamInfo(lIndex);
        if (IsParamAuto(lIndex)) {
            if (lParam->GetParent() < 0 || lDepth == 64) break;
            lInverted[lDepth++] = lParam->GetInvertedFactor() ? 1 : 0;
            lIndex = lParam->GetParent();
            continue;
        }
        // Only a percentage yields a factor; any other unit at the end of the chain leaves -1.
        if (lParam->GetUnit() == 1) lFactor = mEntries[lIndex].mValue / 100.0;
        break;
    }
    if (lDepth == 0 && !IsParamAuto(pIndex)) return lFactor;
    if (lDepth == 0) return -1.0;  // automatic without parent
    // With Stabilization (82) at 30, AnkleStabilizationTime (83) gets 1 - 0.3 = 0.7.
    while (lDepth > 0)
        if (lInverted[--lDepth]) lFactor = 1.0 - lFactor;
    return lFactor;
}

// The loop order does not affect the results: GetParamFact reads a value only from the
// non-automatic end of a chain, and this loop never writes one.
void KFilterSetBase::AutomaticParamSetup() {
    for (int32_t i = 0; i < mCount; ++i) {
        KFilterParamInfo const* lParam = mInfo->GetParamInfo(i);
        if (lParam->GetUnit() == 0 || !IsParamAuto(i)) continue;
        double const lFactor = GetParamFact(i);
        // Damping (75) at 40 gives Orientation (76) 0 + 0.4 * 0.25 = 0.1. ScaleCompensation (3)
        // has no parent, so in automatic mode it returns to 100.
        mEntries[i].mValue = lFactor >= 0.0 ? lParam->GetMin() + lFactor * (lParam->GetMax() - lParam->GetMin())
                                            : lParam->GetDefaultValue();
    }
}

bool KFilterSetBase::IsParamActive(int pIndex) const {
    int lIndex = pIndex;
    for (int lStep = 0; lStep <= mCount; ++lStep) {
        if (lIndex == -1) return true;
        if (!ValidIndex(lIndex)) return false;
        KFilterParamInfo const* lParam = mInfo->GetParamInfo(lIndex);
        int const lModeType = lParam->GetModeType();
        if (lModeType == 0) return true;
        // Mode 0 is off for types 1 and 2 but automatic for type 3, which passes on to its parent.
        // With Displacement (77) in mode 0, DisplacementMemory (78) is inactive too.
        if ((lModeType == 1 || lModeType == 2) && mEntries[lIndex].mMode == 0) return false;
        if (lModeType != 1 && lModeType != 2 && lModeType != 3) return true;
        // On, automatic or user: as active as the parent.
        lIndex = lParam->GetParent();
    }
    // Reached only when the parent links loop, since mCount + 1 steps must repeat an index.
    return false;
}

}  // namespace vynsdk_400
