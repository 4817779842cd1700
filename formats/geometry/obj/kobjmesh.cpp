/*
 * Stores the faces of one OBJ group in flat runs, filed by smoothing group. A KObjFace is reset
 * for a face and filled corner by corner, then KObjMesh::AddFace copies its corners to the end of
 * the group's corner run and adds a record pointing at them. The mesh-wide flags and totals change
 * along the way, so later questions about normals or textures need no walk over the faces.
 */
#include "formats/geometry/obj/kobjmesh.h"

#include <cstring>
#include <limits>

namespace vynsdk_400 {

KObjFace::KObjFace() : mAllNormals(true), mTextured(false), mMaterialSlot(0) {}

void KObjFace::Reset(int32_t pMaterialSlot, bool pTextured) {
    mAllNormals = true;
    mTextured = pTextured;
    mMaterialSlot = pMaterialSlot;
    mCorners.clear();
}

bool KObjFace::AddVertexGroup(KIndexGroup const& pGroup) {
    // Refused before anything changes, so neither the corner list nor the normals flag sees a
    // corner without a vertex.
    if (pGroup.mVertex < 0) return false;
    if (pGroup.mNormal < 0) mAllNormals = false;
    mCorners.push_back(KIndexGroup(pGroup.mVertex, pGroup.mTextureVertex, pGroup.mNormal));
    return true;
}

KIndexGroup KObjFace::GetGroupAt(int pIndex) const {
    if (pIndex < 0 || pIndex >= GetCornerCount()) return KIndexGroup(-1, -1, -1);
    KIndexGroup const& lCorner = mCorners[static_cast<size_t>(pIndex)];
    return KIndexGroup(lCorner.mVertex, lCorner.mTextureVertex, lCorner.mNormal);
}

// The "all" flags start true and AddFace only clears them, so a mesh without faces reports all
// normals and all textured.
KObjMesh::KObjMesh()
    : mLastGroup(nullptr),
      mLastNumber(0),
      mAllNormals(true),
      mAllTextured(true),
      mAnyTextured(false),
      mAnyTextureVertex(false),
      mFaceCount(0),
      mCornerCount(0) {}

KObjMesh::~KObjMesh() {}

int64_t KObjMesh::GetRecordBytes() const {
    int64_t lBytes = 0;
    for (auto const& lPair : mGroups) {
        KSmoothingGroup const& lGroup = lPair.second;
        lBytes += static_cast<int64_t>(sizeof lPair) +
                  static_cast<int64_t>(lGroup.mFaces.GetCapacity()) * lGroup.mFaces.GetItemSize() +
                  static_cast<int64_t>(lGroup.mCorners.GetCapacity()) * lGroup.mCorners.GetItemSize();
    }
    return lBytes;
}

void KObjMesh::MakeRoom(KBaseArray& pRun, int pMore) {
    int64_t const lNeeded = static_cast<int64_t>(pRun.GetCount()) + pMore;
    if (lNeeded <= pRun.GetCapacity()) return;
    // Doubles the count unless the face needs more: 4 items plus 1 reserve 8, 4 plus 10 reserve
    // 14. The sums are 64-bit because doubling a count above 2^30 would overflow an int; such a
    // run gets just what it needs.
    int64_t lTarget = 2 * static_cast<int64_t>(pRun.GetCount());
    if (lTarget < lNeeded) lTarget = lNeeded;
    if (lTarget > std::numeric_limits<int32_t>::max()) lTarget = lNeeded;
    // Short of memory the adds below grow the run their own way, or fail.
    if (lTarget <= std::numeric_limits<int32_t>::max()) pRun.Reserve(static_cast<int>(lTarget));
}

bool KObjMesh::AddFace(KObjFace const& pFace, int32_t pSmoothingGroup) {
    // The null test covers the first face, when no number has been remembered yet. std::map leaves
    // its nodes in place on insertion, so the cached pointer stays good while other groups are
    // added.
    if (!mLastGroup || mLastNumber != pSmoothingGroup) {
        mLastGroup = &mGroups[pSmoothingGroup];
        mLastNumber = pSmoothingGroup;
    }
    KSmoothingGroup& lGroup = *mLastGroup;
    // The corner count before the append becomes the record's mFirst: in a run of 7 corners a quad
    // is kept as first 7, count 4. It is also the length to cut back to on failure.
    size_t const lFirst = static_cast<size_t>(lGroup.mCorners.GetCount());
    size_t const lCount = static_cast<size_t>(pFace.GetCornerCount());
    int32_t const lMax = std::numeric_limits<int32_t>::max();
    // Polygon and corner numbers of the mesh are 32-bit.
    if (mFaceCount == lMax || lCount > static_cast<size_t>(lMax) - lFirst ||
        mCornerCount > int64_t(lMax) - static_cast<int64_t>(lCount))
        return false;

    KIndexGroup const* lCorners = pFace.GetCorners();
    // Appended one by one into room made for the face: a plain copy each.
    MakeRoom(lGroup.mCorners, static_cast<int>(lCount));
    MakeRoom(lGroup.mFaces, 1);
    for (size_t i = 0; i < lCount; ++i) {
        if (lGroup.mCorners.Add(lCorners[i]) < 0) {
            // Out of memory: the face goes whole or not at all.
            lGroup.mCorners.SetCount(static_cast<int>(lFirst));
            return false;
        }
    }
    if (!mAnyTextureVertex) {
        for (size_t i = 0; i < lCount; ++i) {
            if (lCorners[i].mTextureVertex >= 0) {
                mAnyTextureVertex = true;
                break;
            }
        }
    }
    KFaceRecord const lRecord = {static_cast<uint32_t>(lFirst), static_cast<int32_t>(lCount), pFace.GetMaterialSlot(),
                                 pFace.HasAllNormals(), pFace.IsTextured()};
    // A corner run longer than its records account for would hold orphaned corners, so these are
    // cut off again when the record cannot be added.
    if (lGroup.mFaces.Add(lRecord) < 0) {
        lGroup.mCorners.SetCount(static_cast<int>(lFirst));
        return false;
    }
    if (!pFace.HasAllNormals()) mAllNormals = false;
    if (pFace.IsTextured()) {
        mAnyTextured = true;
    } else {
        mAllTextured = false;
    }
    ++mFaceCount;
    mCornerCount += static_cast<int64_t>(lCount);
    return true;
}

}  // namespace vynsdk_400
