/*
 * Splits each solver parameter in two: what describes it (name, unit, types, defaults) comes from
 * the one GetFilterSetInfo table, while its current mode and value live in the KFilterSetBase this
 * object owns. Description getters go through ParamInfo and fall back to null or zero when it
 * finds nothing. SetParameterMode needs both halves, as the description decides which modes the
 * base set may store.
 */
#include "character/kvynfilterset.h"

#include "character/kfiltersetbase.h"
#include "character/kfiltersetinfo.h"

namespace vynsdk_400 {

namespace {
KFilterParamInfo const* ParamInfo(int pIndex) { return GetFilterSetInfo()->GetParamInfo(pIndex); }
}  // namespace

KVynFilterSet::KVynFilterSet() : mBase(new KFilterSetBase) {}

KVynFilterSet::~KVynFilterSet() { delete mBase; }

// Replaces the base set instead of clearing it, so a pointer taken earlier from GetFilterSetBase
// dangles afterwards and must be fetched again.
void KVynFilterSet::Reset() {
    delete mBase;
    mBase = new KFilterSetBase;
}

int KVynFilterSet::GetParameterCount() const { return mBase->GetCount(); }

int KVynFilterSet::GetParameterIndex(char const* pName) const { return GetFilterSetInfo()->ParamIndexByName(pName); }

char const* KVynFilterSet::GetParameterName(int pIndex) const {
    KFilterParamInfo const* lParam = ParamInfo(pIndex);
    return lParam ? lParam->GetName() : nullptr;
}

int KVynFilterSet::GetParameterModeType(int pIndex) const {
    KFilterParamInfo const* lParam = ParamInfo(pIndex);
    return lParam ? lParam->GetModeType() : 0;
}

int KVynFilterSet::GetParameterUnit(int pIndex) const {
    KFilterParamInfo const* lParam = ParamInfo(pIndex);
    return lParam ? lParam->GetUnit() : 0;
}

int KVynFilterSet::GetParameterValueType(int pIndex) const {
    KFilterParamInfo const* lParam = ParamInfo(pIndex);
    return lParam ? lParam->GetValueType() : 0;
}

int KVynFilterSet::GetParameterDefaultMode(int pIndex) const {
    KFilterParamInfo const* lParam = ParamInfo(pIndex);
    return lParam ? lParam->GetDefaultMode() : 0;
}

double KVynFilterSet::GetParameterDefaultValue(int pIndex) const {
    KFilterParamInfo const* lParam = ParamInfo(pIndex);
    return lParam ? lParam->GetDefaultValue() : 0.0;
}

void KVynFilterSet::SetParameterMode(int pIndex, int pMode) {
    KFilterParamInfo const* lParam = ParamInfo(pIndex);
    if (!lParam) return;
    int lHighest = -1;
    switch (lParam->GetModeType()) {
        case 1:
        case 3: lHighest = 1; break;
        case 2: lHighest = 2; break;
        default: return;
    }
    // Mode 2 is stored for mode type 2 but dropped for types 1 and 3, leaving the earlier mode in
    // place.
    if (pMode >= 0 && pMode <= lHighest) mBase->SetMode(pIndex, pMode);
}

int KVynFilterSet::GetParameterMode(int pIndex) const { return mBase->GetMode(pIndex); }

// No description is consulted here: index and value go straight to the base set.
void KVynFilterSet::SetParameterValue(int pIndex, double pValue, int) { mBase->SetValue(pIndex, pValue); }

double KVynFilterSet::GetParameterValue(int pIndex, int) const { return mBase->GetValue(pIndex); }

}  // namespace vynsdk_400
