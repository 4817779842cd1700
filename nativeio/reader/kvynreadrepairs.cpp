/*
 * Keeps saturating tallies of what an import repaired, and a budget for resampled keys. Readers
 * call Add as they drop or mend something; AddCarriedKeys raises the budget that Spend draws on,
 * and ReportTo finally turns the non-zero tallies into warnings. Reset starts both afresh.
 */
#include "nativeio/reader/kvynreadrepairs.h"

#include <cinttypes>
#include <cstdio>

#include "kernel/strings/kstring.h"
#include "nativeio/kvynusernotification.h"

namespace vynsdk_400 {

namespace {

// Both arguments must be zero or more: the limit is tested by subtraction, which can't overflow
// then.
int64_t SaturatedSum(int64_t pA, int64_t pB) { return pB > INT64_MAX - pA ? INT64_MAX : pA + pB; }

// Indexed by EKind, so the order must follow the enum.
char const* const kDescriptions[KVynReadRepairs::kKindCount] = {
    "Polygons dropped, an index names no control point:",
    "Connections refused, an object or property is missing or the link is not allowed:",
    "Curve nodes left unmerged, the file's budget of resampled keys is spent:",
    "Damaged blocks skipped:",
    "Material or texture assignments dropped, an index names an item the layer lacks:",
    "Polygons read without texture, their texture id names none:",
    "Material assignments read as none, their index names no material of the layer:",
    "NURBS surfaces read with bad data (a count that does not fit, a weight of 0.00001 or less, an unknown form):",
};

}  // namespace

char const* const KVynReadRepairs::sWarningKind = "Warning";

void KVynReadRepairs::Reset() {
    for (int64_t& lCount : mCounts) lCount = 0;
    mCarriedKeys = 0;
    mSpent = 0;
}

void KVynReadRepairs::Add(EKind pKind, int64_t pCount) {
    if (pKind < 0 || pKind >= kKindCount || pCount <= 0) return;
    mCounts[pKind] = SaturatedSum(mCounts[pKind], pCount);
}

int64_t KVynReadRepairs::GetCount(EKind pKind) const {
    return pKind >= 0 && pKind < kKindCount ? mCounts[pKind] : 0;
}

bool KVynReadRepairs::HasRepairs() const {
    for (int64_t lCount : mCounts)
        if (lCount > 0) return true;
    return false;
}

void KVynReadRepairs::AddCarriedKeys(int64_t pKeys) {
    if (pKeys > 0) mCarriedKeys = SaturatedSum(mCarriedKeys, pKeys);
}

int64_t KVynReadRepairs::GetBudget() const {
    // The division tests for overflow before multiplying. With 1000 carried keys and the default
    // floor, the budget is 2097152 + 64000 = 2161152.
    int64_t const lPerKey = mCarriedKeys > INT64_MAX / kBudgetPerKey ? INT64_MAX : mCarriedKeys * kBudgetPerKey;
    return SaturatedSum(mBudgetFloor, lPerKey);
}

bool KVynReadRepairs::Spend(int64_t pCost) {
    if (pCost < 0) return false;
    // Comparing with the remainder avoids the overflow that mSpent + pCost could cause.
    if (pCost > GetBudget() - mSpent) return false;
    mSpent += pCost;
    return true;
}

int KVynReadRepairs::ReportTo(KVynUserNotification& pNotification, bool pOutputType) const {
    int lAdded = 0;
    for (int i = 0; i < kKindCount; ++i) {
        // Counts are left unchanged, so a second call adds the same entries again.
        if (mCounts[i] <= 0) continue;
        int const lIndex = pNotification.AddEntry(sWarningKind, kDescriptions[i]);
        char lCount[32];
        snprintf(lCount, sizeof lCount, "%" PRId64, mCounts[i]);
        pNotification.AddDetail(lIndex, KString(lCount), pOutputType);
        ++lAdded;
    }
    return lAdded;
}

char const* KVynReadRepairs::GetDescription(EKind pKind) {
    return pKind >= 0 && pKind < kKindCount ? kDescriptions[pKind] : "";
}

}  // namespace vynsdk_400
