// KVynDxfWeldGrid: finds, in a growing list of points, the first one within
// 1e-6 of a point on each of x, y and z (KVynVector4::operator==), the answer
// KArrayTemplate<KVynVector4>::FindAfter(-1, point) gives, without scanning
// the whole list.
//
// Points sit in cubic cells of a hash table; a look-up visits the cells the
// tolerance box can reach and keeps the smallest matching index. Far from
// the origin, where neighbouring doubles are further apart than the
// tolerance, a coordinate matches only itself and is keyed by its exact
// value.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynvector4.h"

namespace vynsdk_400 {

class KVynDxfWeldGrid {
public:
    KVynDxfWeldGrid();
    ~KVynDxfWeldGrid();

    void Clear();
    // The index of the first point of pPoints matching pPoint, -1 when none.
    // Points appended to pPoints since the last call are indexed first; a
    // list that shrank is indexed anew. Always the same list per grid.
    int Find(KArrayTemplate<KVynVector4> const& pPoints, KVynVector4 const& pPoint);

private:
    KVynDxfWeldGrid(KVynDxfWeldGrid const&) = delete;
    KVynDxfWeldGrid& operator=(KVynDxfWeldGrid const&) = delete;

    struct Key {
        int64_t mAxis[3];
        uint8_t mExact;  // bit i: axis i holds the coordinate's own bits
        bool operator==(Key const& pOther) const {
            return mExact == pOther.mExact && mAxis[0] == pOther.mAxis[0] && mAxis[1] == pOther.mAxis[1] &&
                   mAxis[2] == pOther.mAxis[2];
        }
    };
    // A cell keeps its key's hash only; the key itself is that of its points,
    // checked on a hash match. Small cells keep the table in cache.
    struct Cell {
        uint64_t mHash;
        int32_t mHead;  // last point added to the cell, -1 for an empty slot
        int32_t mPad;
    };

    static Key KeyOf(KVynVector4 const& pPoint);
    static uint64_t Hash(Key const& pKey);
    void Index(KArrayTemplate<KVynVector4> const& pPoints, int pIndex);
    // The slot of the key's cell, or the empty slot where it would go.
    size_t Probe(KArrayTemplate<KVynVector4> const& pPoints, Key const& pKey, uint64_t pHash) const;
    bool MayHold(uint64_t pHash) const;
    void Mark(uint64_t pHash);
    void Grow();

    std::vector<Cell> mCells;  // power-of-two size, at most half full
    // Eight bits per slot, one set per cell's hash: most cells a look-up
    // visits hold nothing, and this says so without touching the table.
    std::vector<uint64_t> mFilter;
    size_t mUsed;
    std::vector<int32_t> mNext;  // per point: the previous point of its cell, -1 at the end
    int mIndexed;
};

}  // namespace vynsdk_400
