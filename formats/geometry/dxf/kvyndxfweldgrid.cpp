/*
 * Finds the first matching point by hashing points into small cells, so that a look-up compares
 * only the points of the few cells its tolerance can reach. Find first indexes what was appended
 * to the list, then walks those cells, asking a bit filter before it touches the table. Points of
 * one cell are chained through mNext, newest first. The grid stores indices and hashes but no
 * coordinates, so indexed points must keep their positions in the caller's list until Clear.
 */
#include "formats/geometry/dxf/kvyndxfweldgrid.h"

#include <cmath>
#include <cstring>

namespace vynsdk_400 {

namespace {

// Cells of 1.6e-5: 62500 per unit, exactly representable. Wide enough that
// most look-ups visit one or two cells, narrow enough that no real drawing
// crowds one.
double const kCellsPerUnit = 62500.0;
// From 2^34 on, doubles lie more than 1e-6 apart (and the last ones below it
// more than 1e-6 from it), so a coordinate there matches only itself.
double const kExactFrom = 17179869184.0;
// Reach of a look-up: the 1e-6 tolerance plus room for the rounding of
// x +- reach below 2^34 (half a spacing there is below 1e-6).
double const kReach = 2.5e-6;

// The negated comparison also sends NaN and infinities to the exact side, away from the integer
// conversion in CellOf, which could not represent them.
inline bool IsExact(double pValue) { return !(std::fabs(pValue) < kExactFrom); }

// Rounding down keeps cells equally wide across zero: -0.000001 falls in cell -1, where truncation
// would put it in cell 0.
inline int64_t CellOf(double pValue) { return static_cast<int64_t>(std::floor(pValue * kCellsPerUnit)); }

// Called only for coordinates IsExact accepts, so 0.0 and -0.0, equal but with different bits, do
// not reach it.
inline int64_t BitsOf(double pValue) {
    int64_t lBits;
    memcpy(&lBits, &pValue, sizeof lBits);
    return lBits;
}

inline uint64_t Mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

inline bool SamePosition(KVynVector4 const& a, KVynVector4 const& b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

}  // namespace

KVynDxfWeldGrid::KVynDxfWeldGrid() : mUsed(0), mIndexed(0) {}

KVynDxfWeldGrid::~KVynDxfWeldGrid() {}

void KVynDxfWeldGrid::Clear() {
    mCells.clear();
    mFilter.clear();
    mUsed = 0;
    mNext.clear();
    mIndexed = 0;
}

KVynDxfWeldGrid::Key KVynDxfWeldGrid::KeyOf(KVynVector4 const& pPoint) {
    Key lKey;
    lKey.mExact = 0;
    for (int a = 0; a < 3; ++a) {
        if (IsExact(pPoint[a])) {
            lKey.mAxis[a] = BitsOf(pPoint[a]);
            lKey.mExact = static_cast<uint8_t>(lKey.mExact | (1u << a));
        } else {
            lKey.mAxis[a] = CellOf(pPoint[a]);
        }
    }
    return lKey;
}

// The axes are mixed in one after another, so swapping two coordinates changes the hash.
uint64_t KVynDxfWeldGrid::Hash(Key const& pKey) {
    uint64_t h = Mix(static_cast<uint64_t>(pKey.mAxis[0]) ^ pKey.mExact);
    h = Mix(h ^ static_cast<uint64_t>(pKey.mAxis[1]));
    return Mix(h ^ static_cast<uint64_t>(pKey.mAxis[2]));
}

// False is certain, true may be a chance hit. The bit comes from the upper half of the hash
// because Probe takes its slot from the lower bits.
bool KVynDxfWeldGrid::MayHold(uint64_t pHash) const {
    if (mFilter.empty()) return false;
    uint64_t const lBit = (pHash >> 32) & (mFilter.size() * 64 - 1);
    return (mFilter[lBit >> 6] >> (lBit & 63)) & 1u;
}

void KVynDxfWeldGrid::Mark(uint64_t pHash) {
    uint64_t const lBit = (pHash >> 32) & (mFilter.size() * 64 - 1);
    mFilter[lBit >> 6] |= uint64_t(1) << (lBit & 63);
}

// Needs a table with an empty slot, or the loop would not end; Index keeps at least half of them
// empty. One point stands for its whole chain, since chained points share a key.
size_t KVynDxfWeldGrid::Probe(KArrayTemplate<KVynVector4> const& pPoints, Key const& pKey, uint64_t pHash) const {
    size_t const lMask = mCells.size() - 1;
    for (size_t i = pHash & lMask;; i = (i + 1) & lMask) {
        Cell const& lCell = mCells[i];
        if (lCell.mHead < 0) return i;
        if (lCell.mHash == pHash && KeyOf(pPoints[lCell.mHead]) == pKey) return i;
    }
}

// Stored hashes are enough to place the old cells again, and no keys are compared because the
// cells are already distinct. The filter is rebuilt because its size, and with it the bit
// positions, changed.
void KVynDxfWeldGrid::Grow() {
    std::vector<Cell> lOld;
    lOld.swap(mCells);
    Cell lEmpty;
    lEmpty.mHash = 0;
    lEmpty.mHead = -1;
    lEmpty.mPad = 0;
    mCells.assign(lOld.empty() ? 64 : lOld.size() * 2, lEmpty);
    mFilter.assign(mCells.size() / 8, 0);
    size_t const lMask = mCells.size() - 1;
    for (Cell const& lCell : lOld) {
        if (lCell.mHead < 0) continue;
        size_t i = lCell.mHash & lMask;
        while (mCells[i].mHead >= 0) i = (i + 1) & lMask;
        mCells[i] = lCell;
        Mark(lCell.mHash);
    }
}

void KVynDxfWeldGrid::Index(KArrayTemplate<KVynVector4> const& pPoints, int pIndex) {
    KVynVector4 const& lPoint = pPoints[pIndex];
    Key const lKey = KeyOf(lPoint);
    uint64_t const lHash = Hash(lKey);
    // Growing comes before Probe, whose slot would otherwise be out of date. With 64 slots, the
    // 33rd cell doubles the table to 128.
    if ((mUsed + 1) * 2 > mCells.size()) Grow();
    Cell& lCell = mCells[Probe(pPoints, lKey, lHash)];
    if (lCell.mHead < 0) {
        lCell.mHash = lHash;
        ++mUsed;
        Mark(lHash);
    } else {
        // A repeat of a point already there can never be the first match.
        for (int32_t i = lCell.mHead; i >= 0; i = mNext[i]) {
            if (SamePosition(pPoints[i], lPoint)) {
                mNext[pIndex] = -1;
                return;
            }
        }
    }
    mNext[pIndex] = lCell.mHead;
    lCell.mHead = pIndex;
}

int KVynDxfWeldGrid::Find(KArrayTemplate<KVynVector4> const& pPoints, KVynVector4 const& pPoint) {
    int const lCount = pPoints.GetCount();
    // Only the count is compared: points replaced without the list being seen shorter need a Clear
    // by the caller.
    if (lCount < mIndexed) Clear();
    if (lCount > mIndexed) {
        mNext.resize(static_cast<size_t>(lCount), -1);
        for (int i = mIndexed; i < lCount; ++i) Index(pPoints, i);
        mIndexed = lCount;
    }
    if (mUsed == 0) return -1;

    int64_t lLow[3], lHigh[3];
    uint8_t lExact = 0;
    for (int a = 0; a < 3; ++a) {
        double v = pPoint[a];
        if (IsExact(v)) {
            lLow[a] = lHigh[a] = BitsOf(v);
            lExact = static_cast<uint8_t>(lExact | (1u << a));
        } else {
            // The reach spans 5e-6 and a cell 1.6e-5, so an axis touches at most two cells. A
            // coordinate of 0.000016 reaches cells 0 and 1, one of 0.00001 cell 0 alone.
            lLow[a] = CellOf(v - kReach);
            lHigh[a] = CellOf(v + kReach);
        }
    }
    int lBest = -1;
    Key lKey;
    lKey.mExact = lExact;
    for (int64_t x = lLow[0]; x <= lHigh[0]; ++x) {
        lKey.mAxis[0] = x;
        for (int64_t y = lLow[1]; y <= lHigh[1]; ++y) {
            lKey.mAxis[1] = y;
            for (int64_t z = lLow[2]; z <= lHigh[2]; ++z) {
                lKey.mAxis[2] = z;
                uint64_t const lHash = Hash(lKey);
                if (!MayHold(lHash)) continue;
                Cell const& lCell = mCells[Probe(pPoints, lKey, lHash)];
                for (int32_t i = lCell.mHead; i >= 0; i = mNext[i]) {
                    // Sharing a cell does not prove a match, so the tolerance test decides. The
                    // smallest index is tracked across cells because they are visited in order of
                    // position, not of age.
                    if ((lBest < 0 || i < lBest) && pPoints[i] == pPoint) lBest = i;
                }
            }
        }
    }
    return lBest;
}

}  // namespace vynsdk_400
