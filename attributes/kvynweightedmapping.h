// KVynWeightedMapping: a sparse, weighted many-to-many relation between a
// source set (0) and a destination set (1). Every relation can be walked
// from both of its elements, in the order relations were added.
//
// Storage is compact: one entry per relation (both indexes and one weight)
// in fixed-size pages, plus, per set, three counters per element and a
// chain link per relation once a set's adds stop coming in element order.
// The weight is held once, so the relation seen from either side always
// shows the same weight: a weight changed through GetRelation, or by
// Normalize, can never leave its mirror stale (a pair added twice stays two
// relations, each with its own weight).
#pragma once

#include <cstdint>

#include "kernel/containers/karraytemplate.h"

namespace vynsdk_400 {

class KVynWeightedMapping {
public:
    enum ESet : int32_t { kSourceSet = 0, kDestinationSet = 1 };

    // A relation by value: the element of the other set and the weight.
    struct KRelationRecord {
        int32_t index;
        double weight;
    };

    // A relation in place, as GetRelation gives it: writing weight changes
    // the relation, seen from both sides. Keep it by value (auto), not by
    // reference; it is valid until the next Reset or Clear.
    struct KRelation {
        int32_t index;
        double& weight;
        operator KRelationRecord() const { return KRelationRecord{index, weight}; }
    };

    // A set may hold at most this many elements: counts never size memory
    // without bound.
    static constexpr int kMaxElementCount = 1 << 26;

    KVynWeightedMapping(int pSourceCount, int pDestinationCount);
    ~KVynWeightedMapping();

    // Clear, then pSourceCount and pDestinationCount elements without
    // relations. A negative count gives 0 elements; false (both sets empty)
    // when a count exceeds kMaxElementCount or memory is short.
    bool Reset(int pSourceCount, int pDestinationCount);
    // No elements and no relations in either set.
    void Clear();

    // Links source element pSourceIndex and destination element
    // pDestinationIndex with the weight; a pair added twice is two
    // relations. False (nothing added) when an index lies outside its set
    // or memory is short.
    bool Add(int pSourceIndex, int pDestinationIndex, double pWeight);

    // 0 for a set other than 0 or 1.
    int GetElementCount(ESet pSet) const;
    // 0 for an element outside the set.
    int GetRelationCount(ESet pSet, int pElement) const;
    // Relations in both sets together (each counted once).
    int GetTotalRelationCount() const { return static_cast<int>(mRelationCount); }
    // The n-th relation of the element, writable. Out of range: index -1
    // and a scratch weight that belongs to no relation. Walking n upwards is
    // constant time per step.
    KRelation GetRelation(ESet pSet, int pElement, int pN);
    KRelationRecord GetRelationRecord(ESet pSet, int pElement, int pN) const;
    // Position of the element's first relation whose index is pOtherIndex,
    // or -1.
    int GetRelationIndex(ESet pSet, int pElement, int pOtherIndex) const;
    // Sum of the element's weights, of their absolute values when asked;
    // 0 for an element outside the set.
    double GetRelationSum(ESet pSet, int pElement, bool pAbsolute) const;
    // Divides every weight of each element of the set by the element's sum
    // (GetRelationSum with pAbsolute), taking the absolute value of the
    // result when pAbsolute; an element whose sum is 0 gets weights 0.
    // Linear in the relations.
    void Normalize(ESet pSet, bool pAbsolute);

private:
    KVynWeightedMapping(KVynWeightedMapping const&) = delete;
    KVynWeightedMapping& operator=(KVynWeightedMapping const&) = delete;

    struct KEntry {
        int32_t index[2];  // source element, destination element
        double weight;
    };
    struct KElement {
        uint32_t head;
        uint32_t tail;
        uint32_t count;
    };
    struct KSide {
        KElement* elements;
        int32_t elementCount;
        // While every add of the set came in element order, an element's
        // relations are consecutive entries and need no chain.
        bool ordered;
        int32_t lastElement;
        // Chain links by entry, in pages like the entries; used once the set
        // is no longer ordered.
        KArrayTemplate<uint32_t*> nextPages;
        // Last position looked up, so that walking an element is linear.
        mutable int32_t cursorElement;
        mutable uint32_t cursorN;
        mutable uint32_t cursorEntry;
    };

    static constexpr int kPageShift = 14;
    static constexpr uint32_t kPageSize = 1u << kPageShift;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    KEntry& EntryAt(uint32_t pEntry) const { return mPages[pEntry >> kPageShift][pEntry & (kPageSize - 1)]; }
    uint32_t& NextAt(KSide const& pSide, uint32_t pEntry) const {
        return pSide.nextPages[pEntry >> kPageShift][pEntry & (kPageSize - 1)];
    }
    static bool ValidSet(ESet pSet) { return pSet == kSourceSet || pSet == kDestinationSet; }
    bool ValidElement(ESet pSet, int pElement) const;
    // Entry of the element's n-th relation (n in range).
    uint32_t EntryOf(ESet pSet, int pElement, uint32_t pN) const;
    uint32_t NextOf(KSide const& pSide, uint32_t pEntry) const;
    // Builds the chain links of a set whose adds leave element order.
    bool ChainSide(KSide& pSide, int pSet);
    bool GrowPages();
    void InitSide(KSide& pSide);
    void FreeSide(KSide& pSide);

    KArrayTemplate<KEntry*> mPages;
    uint32_t mRelationCount;
    KSide mSides[2];
    double mScratchWeight;
};

}  // namespace vynsdk_400
