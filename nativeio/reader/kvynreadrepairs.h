// KVynReadRepairs: what one import mended or left out of its input, counted
// by kind, and the budget of resampled keys the merge of layers and time
// warps may spend. The importer keeps one per import, shared by the nested
// reads of that import, and turns the counts into warnings when it ends.
#pragma once

#include <cstdint>

namespace vynsdk_400 {

class KVynUserNotification;

class KVynReadRepairs {
public:
    enum EKind : int {
        kDroppedPolygons = 0,    // a polygon naming a control point the mesh lacks
        kRefusedConnections = 1,  // a connection to a missing object or property, or one refused
        kStoppedMerges = 2,       // a curve node left unmerged: the budget was spent
        kSkippedBlocks = 3,       // a damaged block skipped
        kDroppedLayerIndices = 4,  // a material or texture index naming an item its layer lacks
        kUnknownTextureIds = 5,    // a polygon's texture id naming no texture, read as none
        kUnknownMaterialIds = 6,   // a material index naming no material of its layer, read as none
        kBadNurbData = 7,          // a NURBS surface whose counts, weights or types do not hold
        kKindCount = 8
    };

    // Resampled keys any read may spend, however little it carries; and how
    // many more each key the file carries allows. A merge costs its samples
    // times the curves evaluated for each one.
    static constexpr int64_t kBudgetFloor = int64_t(1) << 21;
    static constexpr int64_t kBudgetPerKey = 64;

    KVynReadRepairs() : mBudgetFloor(kBudgetFloor) { Reset(); }

    // A new import: no repairs, no keys carried, nothing spent. The floor
    // stays.
    void Reset();
    // The floor in place of kBudgetFloor (0 or more; a negative one is 0).
    void SetBudgetFloor(int64_t pFloor) { mBudgetFloor = pFloor < 0 ? 0 : pFloor; }
    int64_t GetBudgetFloor() const { return mBudgetFloor; }

    // Counts saturate instead of wrapping; a count of 0 or less adds nothing.
    void Add(EKind pKind, int64_t pCount = 1);
    int64_t GetCount(EKind pKind) const;
    bool HasRepairs() const;

    // Keys the file carries, as they are read: each one raises the budget.
    void AddCarriedKeys(int64_t pKeys);
    int64_t GetBudget() const;
    int64_t GetSpent() const { return mSpent; }
    // Spends pCost when it fits in what is left and returns true; otherwise
    // spends nothing and returns false (the caller then stops its merge).
    bool Spend(int64_t pCost);

    // One warning entry per kind that happened, its count as the detail.
    // Returns the number of entries added.
    int ReportTo(KVynUserNotification& pNotification, bool pOutputType = false) const;

    // The description of a kind's warning; "" outside the kinds.
    static char const* GetDescription(EKind pKind);
    static char const* const sWarningKind;

private:
    int64_t mBudgetFloor;
    int64_t mCounts[kKindCount];
    int64_t mCarriedKeys;
    int64_t mSpent;
};

}  // namespace vynsdk_400
