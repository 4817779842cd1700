// The OBJ reader's records of one group: face corners (KIndexGroup), the
// face being parsed (KObjFace) and the group's faces filed by smoothing
// group (KObjMesh).
//
// A group keeps its faces flat: per smoothing group one run of face records
// and one run of corners, so a face costs a small record and its corners,
// not a heap object with lists of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "kernel/containers/karraytemplate.h"

namespace vynsdk_400 {

// One face corner: vertex, texture-vertex and normal index (0-based, -1 for
// none) and the control point number the corner became (0 until the mesh
// is built).
struct KIndexGroup {
    int32_t mVertex;
    int32_t mTextureVertex;
    int32_t mNormal;
    int32_t mControlPoint;

    KIndexGroup() : mVertex(0), mTextureVertex(0), mNormal(0), mControlPoint(0) {}
    KIndexGroup(int32_t pVertex, int32_t pTextureVertex, int32_t pNormal)
        : mVertex(pVertex), mTextureVertex(pTextureVertex), mNormal(pNormal), mControlPoint(0) {}
    // The control point number takes no part.
    bool operator==(KIndexGroup const& pOther) const {
        return mVertex == pOther.mVertex && mTextureVertex == pOther.mTextureVertex && mNormal == pOther.mNormal;
    }
    bool operator!=(KIndexGroup const& pOther) const { return !(*this == pOther); }
};

// The face being read: its corners and the material slot (the reader's
// number for the material and texture current when it was read). The
// reader reuses one for every "f" statement.
class KObjFace {
public:
    KObjFace();
    // Empty again, with the given slot and texture flag.
    void Reset(int32_t pMaterialSlot, bool pTextured);

    // Refuses (false) a corner without vertex; a corner without normal
    // clears the all-normals flag.
    bool AddVertexGroup(KIndexGroup const& pGroup);
    // Corner i's three indexes, control point number 0.
    KIndexGroup GetGroupAt(int pIndex) const;

    int GetCornerCount() const { return static_cast<int>(mCorners.size()); }
    KIndexGroup const* GetCorners() const { return mCorners.data(); }
    bool HasAllNormals() const { return mAllNormals; }
    bool IsTextured() const { return mTextured; }
    int32_t GetMaterialSlot() const { return mMaterialSlot; }

private:
    bool mAllNormals;
    bool mTextured;
    int32_t mMaterialSlot;
    std::vector<KIndexGroup> mCorners;
};

class KObjMesh {
public:
    // One face as kept: where its corners start in its smoothing group's
    // corner run, how many there are, its material slot and flags.
    struct KFaceRecord {
        uint32_t mFirst;
        int32_t mCount;
        int32_t mMaterialSlot;
        bool mAllNormals;
        bool mTextured;
    };
    // Runs start small (a file may hold thousands of one-face groups) and
    // grow geometrically through realloc, which moves large blocks without
    // copying them page by page.
    struct KSmoothingGroup {
        KArrayTemplate<KFaceRecord> mFaces{kFirstBlock};
        KArrayTemplate<KIndexGroup> mCorners{kFirstBlock};
    };
    static constexpr int kFirstBlock = 4;
    // Room for pMore items past the run's count, doubling it when it is
    // full: a large run is copied about once as it grows, not twice.
    static void MakeRoom(KBaseArray& pRun, int pMore);
    // Ascending smoothing group numbers.
    typedef std::map<int32_t, KSmoothingGroup> KSmoothingGroups;

    KObjMesh();
    ~KObjMesh();

    // Copies the face into its smoothing group's runs and updates the
    // flags; false (nothing added) when the group's corner run would pass
    // the 32-bit range.
    bool AddFace(KObjFace const& pFace, int32_t pSmoothingGroup);

    KSmoothingGroups& GetSmoothingGroups() { return mGroups; }
    bool HasAllNormals() const { return mAllNormals; }
    void SetAllNormals() { mAllNormals = true; }
    bool HasAllTextured() const { return mAllTextured; }
    bool HasAnyTextured() const { return mAnyTextured; }
    // Some corner carries a texture vertex.
    bool HasTextureVertices() const { return mAnyTextureVertex; }
    int GetFaceCount() const { return mFaceCount; }
    int64_t GetCornerCount() const { return mCornerCount; }
    // Bytes the runs hold now, reserved room included.
    int64_t GetRecordBytes() const;

private:
    KObjMesh(KObjMesh const&) = delete;
    KObjMesh& operator=(KObjMesh const&) = delete;

    KSmoothingGroups mGroups;
    // Runs of faces mostly share a smoothing group: the last one used.
    KSmoothingGroup* mLastGroup;
    int32_t mLastNumber;
    bool mAllNormals;
    bool mAllTextured;
    bool mAnyTextured;
    bool mAnyTextureVertex;
    int32_t mFaceCount;
    int64_t mCornerCount;
};

}  // namespace vynsdk_400
