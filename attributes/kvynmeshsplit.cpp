// KVynMesh: splitting control points along hard edges, so that layer 0's
// normals can go by control point, and merging coincident points back.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynshape.h"

namespace vynsdk_400 {

namespace {

typedef KArrayTemplate<KVynMesh::KDuplicateVertex> KUses;

int const kIntMax = 0x7fffffff;

KVynLayerElementNormal* Layer0Normals(KVynLayerContainer const& pContainer) {
    KVynLayer* lLayer = pContainer.GetLayer(0);
    return lLayer ? lLayer->GetNormals() : nullptr;
}

int NormalCount(KVynLayerContainer const& pContainer) {
    KVynLayerElementNormal* lNormals = Layer0Normals(pContainer);
    return lNormals ? lNormals->directArray.GetCount() : 0;
}

// Whether a shape holds the first pCount points and normals an operation
// reads; a shape without normal values has none to be read.
bool ShapeHolds(KVynShape const* pShape, int pCount) {
    if (!pShape) return true;
    int const lNormals = NormalCount(*pShape);
    return pShape->GetControlPointsCount() >= pCount && (lNormals == 0 || lNormals >= pCount);
}

// The first pCount items of an array, or false when memory is short.
bool CopyFirst(KArrayTemplate<KVynVector4>& pTarget, KVynVector4 const* pSource, int pSourceCount, int pCount) {
    pTarget.SetCount(pCount);
    if (pTarget.GetCount() != pCount) return false;
    int const lCopied = pSourceCount < pCount ? pSourceCount : pCount;
    if (lCopied > 0) memcpy(static_cast<void*>(pTarget.GetArray()), pSource, sizeof(KVynVector4) * size_t(lCopied));
    return true;
}

// Layer 0's normal at a polygon vertex. Split meshes have their normals by
// polygon vertex; other mappings are resolved as every layer reader does,
// so that splitting a mesh twice keeps its normals.
KVynVector4 NormalAt(KVynLayerElementNormal const* pNormals, int pPolygon, int pPosition, int pPoint) {
    if (!pNormals) return KVynVector4();
    int lItem = pPosition;
    switch (pNormals->mappingMode) {
        case KVynLayerElement::kByVertice: lItem = pPoint; break;
        case KVynLayerElement::kByPolygon: lItem = pPolygon; break;
        case KVynLayerElement::kAllSame: lItem = 0; break;
        default: break;
    }
    if (pNormals->referenceMode == KVynLayerElement::kIndexToDirect) {
        if (lItem >= pNormals->indexArray.GetCount()) return KVynVector4();
        lItem = pNormals->indexArray[lItem];
    }
    if (lItem < 0 || lItem >= pNormals->directArray.GetCount()) return KVynVector4();
    return pNormals->directArray[lItem];
}

// Only points with finite x, y and z can equal anything: a NaN or an
// infinity fails the component comparison.
bool Comparable(KVynVector4 const& pPoint) {
    return std::isfinite(pPoint[0]) && std::isfinite(pPoint[1]) && std::isfinite(pPoint[2]);
}

// Control points by the cells of a grid eight times the comparison
// tolerance (1e-6 per component). A look-up visits the cells that the box
// of half-width kReach around the point touches; kReach is above the
// tolerance with room for the rounding of one subtraction, and the cell of
// a coordinate grows monotonically with it, so every point that compares
// equal lies in one of those cells, and there are at most two per axis.
// Each cell chains its points newest first.
class KPointCells {
public:
    KPointCells(KVynVector4 const* pPoints, int pPointCount)
        : mPoints(pPoints), mNext(size_t(pPointCount > 0 ? pPointCount : 0), -1) {
        size_t lSlots = 16;
        while (lSlots < 2 * mNext.size()) lSlots <<= 1;
        mSlots.assign(lSlots, Slot{-1, 0});
        mMask = lSlots - 1;
    }

    // Points go in by ascending index, so every chain runs from the highest
    // index down.
    void Insert(int pIndex) {
        Cell const lCell = CellOf(mPoints[pIndex]);
        uint64_t const lHash = Hash(lCell);
        size_t const lSlot = FindSlot(lHash);
        mNext[size_t(pIndex)] = mSlots[lSlot].head;
        mSlots[lSlot].head = pIndex;
        mSlots[lSlot].tag = Tag(lHash);
    }

    // The highest inserted index whose point equals point pIndex, or -1.
    int LatestTwin(int pIndex) const {
        KVynVector4 const& lPoint = mPoints[pIndex];
        int64_t lLow[3], lHigh[3];
        for (int a = 0; a < 3; ++a) {
            lLow[a] = Coordinate(lPoint[a] - kReach);
            lHigh[a] = Coordinate(lPoint[a] + kReach);
        }
        int lBest = -1;
        for (int64_t x = lLow[0]; x <= lHigh[0]; ++x) {
            for (int64_t y = lLow[1]; y <= lHigh[1]; ++y) {
                for (int64_t z = lLow[2]; z <= lHigh[2]; ++z) {
                    int32_t const lHead = mSlots[FindSlot(Hash(Cell{x, y, z}))].head;
                    // Newest first: the first equal point is the cell's
                    // best, and older ones than the best so far lose.
                    for (int32_t i = lHead; i > lBest; i = mNext[size_t(i)]) {
                        if (mPoints[i] == lPoint) {
                            lBest = i;
                            break;
                        }
                    }
                }
            }
        }
        return lBest;
    }

private:
    struct Cell {
        int64_t x, y, z;
    };

    static constexpr double kInvCellSize = 1.0 / 8e-6;
    static constexpr double kReach = 1.5e-6;
    static constexpr double kCellLimit = 4.0e18;

    // Monotonic in pValue; clamped so that huge coordinates stay countable
    // (they then share cells, which costs time, never a result). Round
    // coordinates fall mid-cell, so that their look-ups stay in one cell.
    static int64_t Coordinate(double pValue) {
        double lCell = std::floor(pValue * kInvCellSize + 0.5);
        if (lCell < -kCellLimit) lCell = -kCellLimit;
        if (lCell > kCellLimit) lCell = kCellLimit;
        return static_cast<int64_t>(lCell);
    }
    static Cell CellOf(KVynVector4 const& pPoint) {
        return Cell{Coordinate(pPoint[0]), Coordinate(pPoint[1]), Coordinate(pPoint[2])};
    }
    static uint64_t Hash(Cell const& pCell) {
        uint64_t lHash = uint64_t(pCell.x) * 0x9E3779B97F4A7C15ull + uint64_t(pCell.y) * 0xC2B2AE3D27D4EB4Full +
                         uint64_t(pCell.z) * 0x165667B19E3779F9ull;
        lHash ^= lHash >> 32;
        lHash *= 0xD6E8FEB86659FD93ull;
        lHash ^= lHash >> 29;
        return lHash;
    }

    static uint32_t Tag(uint64_t pHash) { return uint32_t(pHash >> 32); }

    // The slot of the cell: the first slot along its probe sequence that is
    // empty or carries its tag. Slots are never emptied and an occupied
    // slot keeps its tag, so a cell always reaches the same slot. Two cells
    // whose tags collide share one chain; that costs comparisons, never a
    // twin, since every candidate is compared exactly and each chain stays
    // in descending index order.
    size_t FindSlot(uint64_t pHash) const {
        uint32_t const lTag = Tag(pHash);
        size_t lSlot = size_t(pHash) & mMask;
        while (mSlots[lSlot].head >= 0 && mSlots[lSlot].tag != lTag) lSlot = (lSlot + 1) & mMask;
        return lSlot;
    }

    struct Slot {
        int32_t head;
        uint32_t tag;
    };

    KVynVector4 const* mPoints;
    std::vector<int32_t> mNext;
    std::vector<Slot> mSlots;
    size_t mMask;
};

}  // namespace

bool KVynMesh::BuildSplitList(KSplitList& pList, ESplitObject pKind) {
    if (pKind != kSplitNormals) return false;
    int const lPointCount = mControlPoints.GetCount();
    int const lVertexCount = mPolygonVertices.GetCount();
    int const* lVertices = mPolygonVertices.GetArray();
    auto const lInside = [lVertexCount](KPolygonRecord const& pRecord) {
        return pRecord.first >= 0 && pRecord.size >= 0 && pRecord.first <= lVertexCount - pRecord.size;
    };

    // Uses per point first: the inner lists are made to size, and a vertex
    // naming a missing point, or more points than an int counts, refuses
    // the build before anything is appended.
    std::vector<int32_t> lUses(size_t(lPointCount), 0);
    int64_t lNext = lPointCount;
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        KPolygonRecord const& lRecord = mPolygons[p];
        if (!lInside(lRecord)) continue;
        for (int v = 0; v < lRecord.size; ++v) {
            int const lPoint = lVertices[lRecord.first + v];
            if (lPoint < 0 || lPoint >= lPointCount) return false;
            if (lUses[size_t(lPoint)]++ > 0) ++lNext;
        }
    }
    if (lNext > kIntMax) return false;

    KVynLayerElementNormal const* lNormals = Layer0Normals(*this);
    int const lBase = pList.GetCount();
    for (int i = 0; i < lPointCount; ++i) {
        int32_t const lCount = lUses[size_t(i)];
        if (pList.Add(new KUses(lCount > 0 ? lCount : 1)) < 0) {
            // Short of memory: take back what this call appended.
            while (pList.GetCount() > lBase) delete pList.RemoveLast();
            return false;
        }
    }

    int lNewIndex = lPointCount;
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        KPolygonRecord const& lRecord = mPolygons[p];
        if (!lInside(lRecord)) continue;
        for (int v = 0; v < lRecord.size; ++v) {
            int const lPosition = lRecord.first + v;
            int const lPoint = lVertices[lPosition];
            KUses* lList = pList[lBase + lPoint];
            KDuplicateVertex lUse = {lPosition, lPoint, NormalAt(lNormals, p, lPosition, lPoint)};
            if (lList->GetCount() > 0) lUse.controlPointIndex = lNewIndex++;
            lList->Add(lUse);
        }
    }
    return true;
}

bool KVynMesh::SplitPointsForHardEdge(KSplitList& pList) {
    int const lPointCount = mControlPoints.GetCount();
    int const lVertexCount = mPolygonVertices.GetCount();
    KVynLayerElementNormal* lNormals = Layer0Normals(*this);
    if (!lNormals || pList.GetCount() != lPointCount) return false;

    // The list must be this mesh's: every record at a distinct position
    // that uses its point, the first use keeping the point, the others
    // numbering the new points from the old count on without gaps.
    int64_t lExtra = 0;
    for (int i = 0; i < lPointCount; ++i)
        if (pList[i] && pList[i]->GetCount() > 1) lExtra += pList[i]->GetCount() - 1;
    if (lPointCount + lExtra > kIntMax) return false;
    int const lNewCount = lPointCount + int(lExtra);
    {
        std::vector<bool> lPositionSeen(size_t(lVertexCount), false);
        std::vector<bool> lIndexSeen(size_t(lExtra), false);
        int const* lVertices = mPolygonVertices.GetArray();
        for (int i = 0; i < lPointCount; ++i) {
            KUses const* lList = pList[i];
            int const lCount = lList ? lList->GetCount() : 0;
            for (int r = 0; r < lCount; ++r) {
                KDuplicateVertex const& lUse = (*lList)[r];
                if (lUse.position < 0 || lUse.position >= lVertexCount || lPositionSeen[size_t(lUse.position)] ||
                    lVertices[lUse.position] != i)
                    return false;
                lPositionSeen[size_t(lUse.position)] = true;
                if (r == 0) {
                    if (lUse.controlPointIndex != i) return false;
                    continue;
                }
                if (lUse.controlPointIndex < lPointCount || lUse.controlPointIndex >= lNewCount ||
                    lIndexSeen[size_t(lUse.controlPointIndex - lPointCount)])
                    return false;
                lIndexSeen[size_t(lUse.controlPointIndex - lPointCount)] = true;
            }
        }
    }
    // Shapes are read at every old point.
    for (int s = 0; s < Shapes().GetCount(); ++s)
        if (!ShapeHolds(Shapes()[s], lPointCount)) return false;

    // Room first, so that a failure leaves the mesh as it was.
    mControlPoints.SetCount(lNewCount);
    if (mControlPoints.GetCount() != lNewCount) return false;
    lNormals->directArray.SetCount(lNewCount);
    if (lNormals->directArray.GetCount() != lNewCount) {
        mControlPoints.SetCount(lPointCount);
        return false;
    }

    // Links: every copy of a bound point is bound with the point's weight.
    for (int l = 0; l < Links().GetCount(); ++l) {
        KVynLink* lLink = Links()[l];
        if (!lLink) continue;
        int const lPairs = lLink->GetControlPointIndicesCount();
        for (int t = 0; t < lPairs; ++t) {
            // Adding may move the arrays: read them afresh.
            int const lPoint = lLink->GetControlPointIndices()[t];
            double const lWeight = lLink->GetControlPointWeights()[t];
            if (lPoint < 0 || lPoint >= lPointCount || !pList[lPoint]) continue;
            KUses const& lList = *pList[lPoint];
            for (int r = 1; r < lList.GetCount(); ++r) lLink->AddControlPointIndex(lList[r].controlPointIndex, lWeight);
        }
    }

    // Points, normals and polygon vertices.
    KVynVector4* lPoints = mControlPoints.GetArray();
    KVynVector4* lValues = lNormals->directArray.GetArray();
    int* lVertices = mPolygonVertices.GetArray();
    for (int i = 0; i < lPointCount; ++i) {
        KUses const* lList = pList[i];
        if (!lList || lList->GetCount() == 0) continue;
        lValues[i] = (*lList)[0].normal;
        for (int r = 1; r < lList->GetCount(); ++r) {
            KDuplicateVertex const& lUse = (*lList)[r];
            lPoints[lUse.controlPointIndex] = lPoints[i];
            lValues[lUse.controlPointIndex] = lUse.normal;
            lVertices[lUse.position] = lUse.controlPointIndex;
        }
    }

    // Shapes: each copy takes the shape's own point and normal.
    for (int s = 0; s < Shapes().GetCount(); ++s) {
        KVynShape* lShape = Shapes()[s];
        if (!lShape) continue;
        KArrayTemplate<KVynVector4> lOldPoints(4096), lOldNormals(4096);
        KVynLayerElementNormal* lShapeNormals = Layer0Normals(*lShape);
        if (!CopyFirst(lOldPoints, lShape->GetControlPoints(), lShape->GetControlPointsCount(), lPointCount) ||
            !CopyFirst(lOldNormals, lShapeNormals ? lShapeNormals->directArray.GetArray() : nullptr,
                       lShapeNormals ? lShapeNormals->directArray.GetCount() : 0, lPointCount))
            continue;
        lShape->InitControlPoints(lNewCount);
        lShape->InitNormals(0);
        lShapeNormals = Layer0Normals(*lShape);
        if (lShape->GetControlPointsCount() != lNewCount || !lShapeNormals ||
            lShapeNormals->directArray.GetCount() != lNewCount)
            continue;
        KVynVector4* lShapePoints = lShape->GetControlPoints();
        KVynVector4* lShapeValues = lShapeNormals->directArray.GetArray();
        for (int i = 0; i < lPointCount; ++i) {
            lShapePoints[i] = lOldPoints[i];
            lShapeValues[i] = lOldNormals[i];
            KUses const* lList = pList[i];
            for (int r = 1; lList && r < lList->GetCount(); ++r) {
                lShapePoints[(*lList)[r].controlPointIndex] = lOldPoints[i];
                lShapeValues[(*lList)[r].controlPointIndex] = lOldNormals[i];
            }
        }
    }

    // The values written are direct, one per point.
    lNormals->referenceMode = KVynLayerElement::kDirect;
    lNormals->indexArray.Clear();
    SetNormalsMappingType(kMeshByControlPoint);
    return true;
}

void KVynMesh::ClearSplitList(KSplitList& pList) {
    for (int i = 0; i < pList.GetCount(); ++i) delete pList[i];
    pList.Clear();
}

bool KVynMesh::BuildMergeList(KArrayTemplate<int>& pList, ESplitObject pKind, bool pExhaustive) {
    if (pKind != kSplitNormals) return false;
    int const lPointCount = mControlPoints.GetCount();
    pList.Clear();
    pList.SetCount(lPointCount);
    if (pList.GetCount() != lPointCount) return false;
    int* lEntries = pList.GetArray();
    for (int i = 0; i < lPointCount; ++i) lEntries[i] = i;
    if (lPointCount == 0) return false;

    // Searching pairwise, point i claims every later equal point, and a
    // point claimed by several keeps the last claimer: each point merges
    // into its latest earlier twin. The search without exhaustive stops at
    // the first point that has an earlier twin, so from there on only the
    // points before it can claim. Walking the points in order and asking
    // the points already seen gives both results in one pass.
    KVynVector4 const* lPoints = mControlPoints.GetArray();
    KPointCells lCells(lPoints, lPointCount);
    bool lFound = false;
    for (int j = 0; j < lPointCount; ++j) {
        if (!Comparable(lPoints[j])) continue;
        int const lTwin = lCells.LatestTwin(j);
        if (lTwin >= 0) {
            lEntries[j] = lTwin;
            lFound = true;
        }
        if (pExhaustive || !lFound) lCells.Insert(j);
    }
    return lFound;
}

bool KVynMesh::MergePointsForPolygonVerteNormals(KArrayTemplate<int>& pList) {
    int const lPointCount = mControlPoints.GetCount();
    int const lVertexCount = mPolygonVertices.GetCount();
    KVynLayerElementNormal* lNormals = Layer0Normals(*this);
    if (pList.GetCount() != lPointCount || !lNormals || lNormals->directArray.GetCount() < lPointCount) return false;
    int const* lEntries = pList.GetArray();

    int lKept = 0;
    while (lKept < lPointCount && lEntries[lKept] == lKept) ++lKept;
    // Nothing merges: the normals already go by control point.
    if (lKept == lPointCount) return true;

    // Cutting the points after the first merged one is sound only when all
    // of them merge into points that stay.
    for (int j = lKept; j < lPointCount; ++j)
        if (lEntries[j] < 0 || lEntries[j] >= lKept) return false;
    int* lVertices = mPolygonVertices.GetArray();
    {
        std::vector<bool> lUsed(size_t(lPointCount), false);
        for (int k = 0; k < lVertexCount; ++k) {
            int const lPoint = lVertices[k];
            if (lPoint < 0 || lPoint >= lPointCount || lUsed[size_t(lPoint)]) return false;
            lUsed[size_t(lPoint)] = true;
        }
    }
    for (int s = 0; s < Shapes().GetCount(); ++s)
        if (!ShapeHolds(Shapes()[s], lPointCount)) return false;

    // Normals to polygon-vertex order, each vertex onto its merged point.
    KArrayTemplate<KVynVector4> lByVertex(4096);
    lByVertex.SetCount(lVertexCount);
    if (lByVertex.GetCount() != lVertexCount) return false;
    KVynVector4 const* lOld = lNormals->directArray.GetArray();
    for (int k = 0; k < lVertexCount; ++k) {
        lByVertex[k] = lOld[lVertices[k]];
        lVertices[k] = lEntries[lVertices[k]];
    }
    lNormals->directArray.SetCount(lVertexCount);
    if (lVertexCount > 0)
        memcpy(static_cast<void*>(lNormals->directArray.GetArray()), lByVertex.GetArray(),
               sizeof(KVynVector4) * size_t(lVertexCount));

    // Links lose the pairs of the dropped points and keep everything else.
    for (int l = 0; l < Links().GetCount(); ++l)
        if (Links()[l]) Links()[l]->KeepControlPointIndicesBelow(lKept);

    mControlPoints.SetCount(lKept);

    for (int s = 0; s < Shapes().GetCount(); ++s) {
        KVynShape* lShape = Shapes()[s];
        if (!lShape) continue;
        KArrayTemplate<KVynVector4> lFirst(4096);
        if (CopyFirst(lFirst, lShape->GetControlPoints(), lShape->GetControlPointsCount(), lKept)) {
            lShape->InitControlPoints(lKept);
            if (lShape->GetControlPointsCount() == lKept && lKept > 0)
                memcpy(static_cast<void*>(lShape->GetControlPoints()), lFirst.GetArray(),
                       sizeof(KVynVector4) * size_t(lKept));
        }
        KVynLayerElementNormal* lShapeNormals = Layer0Normals(*lShape);
        if (lShapeNormals && lShapeNormals->directArray.GetCount() > 0) {
            lShapeNormals->directArray.SetCount(lKept);
            lShapeNormals->mappingMode = KVynLayerElement::kByVertice;
        }
    }

    SetNormalsMappingType(kMeshByPolygonVertex);
    return true;
}

}  // namespace vynsdk_400
