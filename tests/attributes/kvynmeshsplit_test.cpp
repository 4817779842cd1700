// Splitting a mesh's control points along hard edges and merging them back:
// the split cube round trip with links and shapes, the two forms of the
// merge list against a literal pairwise search, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynshape.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

typedef KVynLayerElement E;

// A count of 0 or less gives an empty vector without touching the pointer, so callers may pass the
// array of an empty mesh or link.
std::vector<int> Ints(int const* pValues, int pCount) {
    return pCount > 0 ? std::vector<int>(pValues, pValues + pCount) : std::vector<int>();
}
std::vector<int> Ints(KArrayTemplate<int> const& pArray) { return Ints(pArray.GetArray(), pArray.GetCount()); }

// Takes the layer container so that meshes and shapes can both be passed. The answer is null
// without a layer 0 or without normals in it; the tests use it unchecked only where normals have
// been set up.
KVynLayerElementNormal* Normals(KVynLayerContainer& pContainer) {
    KVynLayer* lLayer = pContainer.GetLayer(0);
    return lLayer ? lLayer->GetNormals() : nullptr;
}

// The merge list as the pairwise search builds it: point i claims every
// later equal point, the latest claimer wins, and without exhaustive the
// search stops once it reaches the first claimed point.
std::vector<int> PairwiseMergeList(std::vector<KVynVector4> const& pPoints, bool pExhaustive, bool& pFound) {
    int const lCount = static_cast<int>(pPoints.size());
    // Here -1 marks a point that nobody has claimed. Such a point becomes its own target when the
    // search reaches it, or in the last loop if the search stopped earlier.
    std::vector<int> lList(pPoints.size(), -1);
    int lFirst = -1;
    pFound = false;
    for (int i = 0; i < lCount; ++i) {
        if (lList[i] < 0) lList[i] = i;
        // For A, B, A, C, B, C, point 0 claims 2 and point 1 claims 4. Without exhaustive the
        // search ends at i = 2, so the pair (3, 5) is not seen and 5 keeps itself.
        if (lFirst >= 0 && i >= lFirst && !pExhaustive) break;
        for (int j = i + 1; j < lCount; ++j) {
            if (!(pPoints[j] == pPoints[i])) continue;
            // A later claimer overwrites an earlier one. For three equal points, 0 claims 1 and 2,
            // then 1 claims 2 again, and the list ends as 0, 0, 1. Equality has a tolerance, so
            // points 0 and 2 need not be equal to each other.
            lList[j] = i;
            pFound = true;
            if (lFirst < 0 || j < lFirst) lFirst = j;
        }
    }
    for (int i = 0; i < lCount; ++i)
        if (lList[i] < 0) lList[i] = i;
    return lList;
}

// Allocates for exactly these points before writing, so a mesh can be reused with a longer or
// shorter list.
void SetPoints(KVynMesh& pMesh, std::vector<KVynVector4> const& pPoints) {
    pMesh.InitControlPoints(static_cast<int>(pPoints.size()));
    for (size_t i = 0; i < pPoints.size(); ++i) pMesh.GetControlPoints()[i] = pPoints[i];
}

// A unit cube: point x + 2y + 4z, six quads wound counter-clockwise seen
// from outside, and one normal per polygon vertex (the face's).
int const kCubeFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
// Row f is the outward normal of face f. Polygon vertex k belongs to face k / 4, so vertices 8 to
// 11 take row 2, which points to -y. The tests find the expected normal in this way throughout.
double const kCubeNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};

// The members are public because the case tables hand the fixture to lambdas as a SplitCube
// reference. A test class derived from it could not reach protected members through such a
// reference.
class SplitCube : public ::testing::Test {
public:
    // Besides the call made before each test, the refusal tests call this again for each case. It
    // therefore sets the mesh, both links and the saved vertices anew, and expects the caller to
    // have cleared the split list and destroyed the old mesh.
    void SetUp() override {
        mMesh = mManager.CreateKVynMesh();
        std::vector<KVynVector4> lPoints;
        // The three bits of the index are x, y and z: point 5 is binary 101 and lies at (1, 0, 1).
        for (int i = 0; i < 8; ++i) lPoints.push_back(KVynVector4(i & 1, (i >> 1) & 1, (i >> 2) & 1, 1.0));
        SetPoints(*mMesh, lPoints);
        for (auto const& lFace : kCubeFaces) {
            mMesh->BeginPolygon(-1, -1, 0);
            for (int lPoint : lFace) mMesh->AddPolygon(lPoint, -1);
            mMesh->EndPolygon();
        }
        // One normal for each of the 24 polygon vertices. The three faces meeting at a point have
        // different normals there, which is why the cube cannot hold them by control point until
        // it is split.
        mMesh->InitNormals(24);
        for (int k = 0; k < 24; ++k)
            Normals(*mMesh)->directArray[k] =
                KVynVector4(kCubeNormals[k / 4][0], kCubeNormals[k / 4][1], kCubeNormals[k / 4][2], 1.0);

        // Point 0 at 0.5 and point 7 at 0.25, user data and a parent
        // transform; the second link has an index beyond the mesh.
        mLink = mManager.CreateKVynLink();
        mLink->AddControlPointIndex(0, 0.5);
        mLink->AddControlPointIndex(7, 0.25);
        mLink->SetUserData("Key", "Payload");
        mLink->SetTransformParentT(KVynVector4(1, 2, 3, 1));
        // An angle above a full turn shows later whether a split and a merge keep the stored value
        // or rebuild it: a normalised angle would come back as 10.
        mLink->SetTransformR(KVynVector4(370, 0, 0, 1));
        mMesh->AddLink(mLink);
        mStray = mManager.CreateKVynLink();
        mStray->AddControlPointIndex(100, 1.0);
        mStray->AddControlPointIndex(3, 0.75);
        mMesh->AddLink(mStray);

        // Two shapes with points and normals of their own.
        for (int s = 0; s < 2; ++s) {
            KVynShape* lShape = mManager.CreateKVynShape();
            lShape->InitControlPoints(8);
            // Follows the shape's points on purpose. The count passed is 0, yet the loop below
            // writes eight normals, so the array has to take its size from the points.
            lShape->InitNormals(0);
            for (int i = 0; i < 8; ++i) {
                lShape->GetControlPoints()[i] = ShapePoint(s, i);
                Normals(*lShape)->directArray[i] = ShapeNormal(s, i);
            }
            mMesh->AddShape(lShape, s == 0 ? "Smile" : "Frown");
        }
        // Saved before any split. After one, entry k still tells which original point polygon
        // vertex k used, and the tests map split points back through it.
        mVertices = Ints(mMesh->GetPolygonVertices(), mMesh->GetPolygonVertexCount());
    }
    // The inner lists are separate heap objects that the split list holds by pointer, so they have
    // to be released explicitly. Clearing an empty list is also fine, as tests that build none end
    // here too.
    void TearDown() override { KVynMesh::ClearSplitList(mList); }

    // The scale is 2 for the first shape and 3 for the second, which also moves 10 along x. Point
    // 5 of shape 1 is at (13, 0, 3), so a point taken from the wrong shape or from the mesh does
    // not match.
    static KVynVector4 ShapePoint(int pShape, int pPoint) {
        double const lScale = 2.0 + pShape;
        return KVynVector4(lScale * (pPoint & 1) + 10 * pShape, lScale * ((pPoint >> 1) & 1), lScale * (pPoint >> 2), 1);
    }
    static KVynVector4 ShapeNormal(int pShape, int pPoint) { return KVynVector4(pShape, pPoint, 1, 1); }

    // The split list describes the mesh as it is at that moment, so it is built directly before it
    // is used. A second call needs the list cleared first.
    bool Split() { return mMesh->BuildSplitList(mList, KVynMesh::kSplitNormals) && mMesh->SplitPointsForHardEdge(mList); }

    // The cube as built: what every refusal must leave.
    void ExpectUnsplit() {
        EXPECT_EQ(mMesh->GetControlPointsCount(), 8);
        EXPECT_EQ(Ints(mMesh->GetPolygonVertices(), mMesh->GetPolygonVertexCount()), mVertices);
        EXPECT_EQ(Normals(*mMesh)->directArray.GetCount(), 24);
        EXPECT_EQ(mMesh->GetNormalsMappingType(), KVynMesh::kMeshByPolygonVertex);
        EXPECT_EQ(mLink->GetControlPointIndicesCount(), 2);
        // An upper bound and not an equality, because one refusal case itself cuts a shape down to
        // seven points. No shape may have grown.
        for (int s = 0; s < mMesh->GetShapeCount(); ++s) EXPECT_LE(mMesh->GetShape(s)->GetControlPointsCount(), 8);
    }
    void ExpectSplit() {
        EXPECT_EQ(mMesh->GetControlPointsCount(), 24);
        EXPECT_EQ(Normals(*mMesh)->directArray.GetCount(), 24);
        // The number of normals is 24 before and after, so the count alone proves nothing. The
        // mapping type tells whether they now go by control point.
        EXPECT_EQ(mMesh->GetNormalsMappingType(), KVynMesh::kMeshByControlPoint);
    }

    KVynSdkManager mManager;
    KVynMesh* mMesh = nullptr;
    KVynLink* mLink = nullptr;
    KVynLink* mStray = nullptr;
    KVynMesh::KSplitList mList;
    std::vector<int> mVertices;
};

TEST_F(SplitCube, SplitListNumbersEveryLaterUse) {
    ASSERT_TRUE(mMesh->BuildSplitList(mList, KVynMesh::kSplitNormals));
    ASSERT_EQ(mList.GetCount(), 8);
    // Point 0 opens faces 0, 2 and 4: positions 0, 8 and 16.
    KArrayTemplate<KVynMesh::KDuplicateVertex>& lZero = *mList[0];
    ASSERT_EQ(lZero.GetCount(), 3);
    // The first use keeps the point's own index, so the original stays in place and only later
    // uses become new points.
    EXPECT_EQ(lZero[0].position, 0);
    EXPECT_EQ(lZero[0].controlPointIndex, 0);
    EXPECT_EQ(lZero[1].position, 8);
    EXPECT_EQ(lZero[2].position, 16);
    EXPECT_TRUE(lZero[2].normal == KVynVector4(-1, 0, 0, 1));
    // New indices follow polygon-vertex order over all points.
    std::vector<int> lNew(24, -1);
    // Turns the list round, from uses grouped by point to the new point index at each
    // polygon-vertex position. A position that no list mentions would keep its -1.
    for (int i = 0; i < 8; ++i)
        for (int r = 0; r < mList[i]->GetCount(); ++r) lNew[(*mList[i])[r].position] = (*mList[i])[r].controlPointIndex;
    // Faces 0 and 1 use all eight points for the first time in positions 0 to 7, so these keep
    // their indices. Each later position is a repeated use and takes the next free index from 8,
    // which here equals the position itself.
    EXPECT_EQ(lNew, (std::vector<int>{0, 2, 3, 1, 4, 5, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}));

    // Another kind builds nothing.
    KVynMesh::KSplitList lOther;
    EXPECT_FALSE(mMesh->BuildSplitList(lOther, static_cast<KVynMesh::ESplitObject>(1)));
    EXPECT_EQ(lOther.GetCount(), 0);
}

TEST_F(SplitCube, SplitsIntoOnePointPerPolygonVertexAndMergesBack) {
    ASSERT_TRUE(Split());
    ExpectSplit();
    std::vector<int> lVertices = Ints(mMesh->GetPolygonVertices(), 24);
    std::vector<int> lSorted = lVertices;
    std::sort(lSorted.begin(), lSorted.end());
    // The sorted vertices read 0 to 23, so each point is used exactly once. The originals keep
    // their places below 8, which lets a split point be compared with its original in the same
    // array.
    for (int k = 0; k < 24; ++k) {
        EXPECT_EQ(lSorted[k], k);
        int const lPoint = lVertices[k];
        int const lOriginal = mVertices[k];
        EXPECT_TRUE(mMesh->GetControlPoints()[lPoint] == mMesh->GetControlPoints()[lOriginal]) << k;
        EXPECT_TRUE(Normals(*mMesh)->directArray[lPoint] ==
                    KVynVector4(kCubeNormals[k / 4][0], kCubeNormals[k / 4][1], kCubeNormals[k / 4][2], 1))
            << k;
        // Each shape's copy is a copy of its own point.
        for (int s = 0; s < 2; ++s) {
            KVynShape* lShape = mMesh->GetShape(s);
            ASSERT_EQ(lShape->GetControlPointsCount(), 24);
            ASSERT_EQ(Normals(*lShape)->directArray.GetCount(), 24);
            EXPECT_EQ(Normals(*lShape)->mappingMode, E::kByVertice);
            EXPECT_TRUE(lShape->GetControlPoints()[lPoint] == ShapePoint(s, lOriginal));
            EXPECT_TRUE(Normals(*lShape)->directArray[lPoint] == ShapeNormal(s, lOriginal));
        }
    }
    // Point 0's two copies join the link at 0.5; point 7's two at 0.25.
    ASSERT_EQ(mLink->GetControlPointIndicesCount(), 6);
    // The link began with two pairs, and each of its points gained two copies, making six. The
    // position of a point among the new vertices leads to its original, and the original decides
    // the weight: 0.5 for point 0 and 0.25 for point 7.
    for (int t = 0; t < 6; ++t) {
        int const lPoint = mLink->GetControlPointIndices()[t];
        int const lOriginal = mVertices[std::find(lVertices.begin(), lVertices.end(), lPoint) - lVertices.begin()];
        EXPECT_DOUBLE_EQ(mLink->GetControlPointWeights()[t], lOriginal == 0 ? 0.5 : 0.25);
        EXPECT_TRUE(lOriginal == 0 || lOriginal == 7);
    }
    // A pair naming no point of the mesh is kept and gets no copies.
    EXPECT_EQ(Ints(mStray->GetControlPointIndices(), 2), (std::vector<int>{100, 3}));
    // Two pairs at first, plus two copies of point 3, which three faces use. Index 100 adds none.
    EXPECT_EQ(mStray->GetControlPointIndicesCount(), 4);

    // The copies come after the points of before: the merge list stops at
    // the first copy, and every copy merges into its original.
    KArrayTemplate<int> lMerge;
    ASSERT_TRUE(mMesh->BuildMergeList(lMerge, KVynMesh::kSplitNormals, false));
    ASSERT_EQ(lMerge.GetCount(), 24);
    // Without exhaustive the search stops at point 8, the first copy, so only originals have made
    // claims. With points 0 to 7 distinct, each copy then leads straight to its original.
    for (int k = 0; k < 24; ++k) EXPECT_EQ(lMerge[lVertices[k]], mVertices[k]) << k;
    ASSERT_TRUE(mMesh->MergePointsForPolygonVerteNormals(lMerge));

    EXPECT_EQ(mMesh->GetControlPointsCount(), 8);
    // The vertices match in order and not only as a set, so each polygon has its old corners back.
    // The normals return to polygon-vertex order and need their index k, no longer the point.
    EXPECT_EQ(Ints(mMesh->GetPolygonVertices(), 24), mVertices);
    ASSERT_EQ(Normals(*mMesh)->directArray.GetCount(), 24);
    EXPECT_EQ(mMesh->GetNormalsMappingType(), KVynMesh::kMeshByPolygonVertex);
    for (int k = 0; k < 24; ++k)
        EXPECT_TRUE(Normals(*mMesh)->directArray[k] ==
                    KVynVector4(kCubeNormals[k / 4][0], kCubeNormals[k / 4][1], kCubeNormals[k / 4][2], 1));
    for (int s = 0; s < 2; ++s) {
        KVynShape* lShape = mMesh->GetShape(s);
        ASSERT_EQ(lShape->GetControlPointsCount(), 8);
        ASSERT_EQ(Normals(*lShape)->directArray.GetCount(), 8);
        for (int i = 0; i < 8; ++i) {
            EXPECT_TRUE(lShape->GetControlPoints()[i] == ShapePoint(s, i));
            EXPECT_TRUE(Normals(*lShape)->directArray[i] == ShapeNormal(s, i));
        }
    }
    // The copies' pairs are gone; the link keeps its user data, its parent
    // flag and its transforms as they were.
    EXPECT_EQ(Ints(mLink->GetControlPointIndices(), mLink->GetControlPointIndicesCount()), (std::vector<int>{0, 7}));
    // The property was stored as "Key" and is found as "key", so the lookup ignores case.
    EXPECT_STREQ(mLink->GetUserData("key").ToChars(), "Payload");
    EXPECT_TRUE(mLink->IsTransformParentSet());
    KVynVector4 lVector;
    EXPECT_DOUBLE_EQ(mLink->GetTransformR(lVector)[0], 370.0);
    // Unlike the split, the merge does not keep the pair for index 100. It lies outside the points
    // that remain, as do the copies, and only point 3 is left.
    EXPECT_EQ(Ints(mStray->GetControlPointIndices(), mStray->GetControlPointIndicesCount()), (std::vector<int>{3}));
    EXPECT_FALSE(mStray->IsTransformParentSet());
}

TEST_F(SplitCube, SplitResolvesNormalsThroughTheirMapping) {
    // Six face normals through an index array: each vertex still gets its
    // face's normal, and the result is direct.
    KVynLayerElementNormal* lNormals = Normals(*mMesh);
    // The same normals as before, now stored once per face. Vertex k takes index k / 4, so vertex
    // 9 reads entry 2. A split that took the direct array by vertex position would run past its
    // six entries.
    lNormals->referenceMode = E::kIndexToDirect;
    lNormals->directArray.SetCount(6);
    for (int f = 0; f < 6; ++f)
        lNormals->directArray[f] = KVynVector4(kCubeNormals[f][0], kCubeNormals[f][1], kCubeNormals[f][2], 1);
    for (int k = 0; k < 24; ++k) lNormals->indexArray.Add(k / 4);
    ASSERT_TRUE(Split());
    EXPECT_EQ(lNormals->referenceMode, E::kDirect);
    EXPECT_EQ(lNormals->indexArray.GetCount(), 0);
    std::vector<KVynVector4> lByVertex;
    for (int k = 0; k < 24; ++k) {
        int const lPoint = mMesh->GetPolygonVertices()[k];
        EXPECT_TRUE(lNormals->directArray[lPoint] ==
                    KVynVector4(kCubeNormals[k / 4][0], kCubeNormals[k / 4][1], kCubeNormals[k / 4][2], 1));
        lByVertex.push_back(lNormals->directArray[lPoint]);
    }
    // A second split finds every point used once and keeps the normals.
    KVynMesh::ClearSplitList(mList);
    // Each of the 24 points has one use now, so the list holds only first uses and nothing is
    // added. The normals already go by control point, and the list has to read them by that
    // mapping for the values to stay the same.
    ASSERT_TRUE(Split());
    ExpectSplit();
    for (int k = 0; k < 24; ++k) EXPECT_TRUE(lNormals->directArray[mMesh->GetPolygonVertices()[k]] == lByVertex[size_t(k)]);
    // Still six: no point was copied this time, so the link gains no pairs either.
    EXPECT_EQ(mLink->GetControlPointIndicesCount(), 6);
}

TEST_F(SplitCube, ExhaustiveListMapsCopiesToTheirLatestTwin) {
    ASSERT_TRUE(Split());
    KArrayTemplate<int> lMerge;
    ASSERT_TRUE(mMesh->BuildMergeList(lMerge, KVynMesh::kSplitNormals, true));
    std::vector<KVynVector4> lPoints(mMesh->GetControlPoints(), mMesh->GetControlPoints() + 24);
    bool lFound = false;
    EXPECT_EQ(Ints(lMerge), PairwiseMergeList(lPoints, true, lFound));
    // The second copy of a point merges into the first copy, not the
    // original, so this list does not undo the split.
    int lMerged = 0;
    // Of the 24 points, the eight originals map to themselves and the other 16 to an earlier
    // point.
    for (int i = 0; i < 24; ++i) lMerged += lMerge[i] != i;
    EXPECT_EQ(lMerged, 16);
    // Point 0 has the copies 8 and 16, and the exhaustive list sends 16 to 8, a point that is
    // itself dropped. The merge accepts only targets that remain, so it turns the whole list down.
    EXPECT_FALSE(mMesh->MergePointsForPolygonVerteNormals(lMerge));
}

TEST_F(SplitCube, SplitRefusesListsAndShapesThatDoNotFit) {
    struct Case {
        char const* mWhat;
        std::function<void(SplitCube&)> mBreak;
    };
    // Each row damages one thing in a list that was good. New indices have to be distinct and
    // within 8 to 23, so 3 and 24 fall just outside. A use must name a position where its own
    // point stands: position 1 belongs to point 2, not to point 0.
    Case const lCases[] = {
        {"one inner list short", [](SplitCube& t) { delete t.mList.RemoveLast(); }},
        {"a copy onto an old point", [](SplitCube& t) { (*t.mList[0])[1].controlPointIndex = 3; }},
        {"a copy beyond the new count", [](SplitCube& t) { (*t.mList[0])[1].controlPointIndex = 24; }},
        {"two copies share an index",
         [](SplitCube& t) { (*t.mList[0])[2].controlPointIndex = (*t.mList[0])[1].controlPointIndex; }},
        {"a position of another point", [](SplitCube& t) { (*t.mList[0])[1].position = 1; }},
        {"a position past the vertices", [](SplitCube& t) { (*t.mList[0])[1].position = 24; }},
        {"a first use renumbered", [](SplitCube& t) { (*t.mList[1])[0].controlPointIndex = 2; }},
        {"a shape with fewer points", [](SplitCube& t) { t.mMesh->GetShape(1)->InitControlPoints(7); }},
        {"a shape with fewer normals",
         [](SplitCube& t) { Normals(*t.mMesh->GetShape(0))->directArray.SetCount(4); }},
        {"points added after the list", [](SplitCube& t) { t.mMesh->InitControlPoints(9); }},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mWhat);
        // The list is cleared and the mesh destroyed before the fixture is built again, so each
        // case starts from a whole cube and not from what the case before broke.
        TearDown();
        mManager.DestroyKVynNodeAttribute(mMesh);
        SetUp();
        ASSERT_TRUE(mMesh->BuildSplitList(mList, KVynMesh::kSplitNormals));
        lCase.mBreak(*this);
        EXPECT_FALSE(mMesh->SplitPointsForHardEdge(mList));
        // This case changes the point count itself, so the comparison with the cube as built
        // cannot hold for it. That the split was refused is already checked.
        if (mMesh->GetControlPointsCount() == 9) continue;
        ExpectUnsplit();
    }
}

TEST(MeshSplit, BuildAndSplitRefuseBrokenMeshes) {
    KVynSdkManager lManager;
    KVynMesh* lMesh = lManager.CreateKVynMesh();
    SetPoints(*lMesh, {KVynVector4(0, 0, 0, 1), KVynVector4(1, 0, 0, 1), KVynVector4(0, 1, 0, 1)});
    lMesh->BeginPolygon(-1, -1, 0);
    for (int lPoint : {0, 1, 2}) lMesh->AddPolygon(lPoint, -1);
    lMesh->BeginPolygon(-1, -1, 0);
    // The second triangle uses the same three points in reverse, so each point has a later use for
    // the list to number and a split would really have copies to make.
    for (int lPoint : {2, 1, 0}) lMesh->AddPolygon(lPoint, -1);

    // Without layer-0 normals there is nothing to hold the copies' normals.
    KVynMesh::KSplitList lList;
    // Building the list works without normals; only the split needs a place to store them. Code
    // that calls both has to check both results.
    ASSERT_TRUE(lMesh->BuildSplitList(lList, KVynMesh::kSplitNormals));
    EXPECT_FALSE(lMesh->SplitPointsForHardEdge(lList));
    EXPECT_EQ(lMesh->GetControlPointsCount(), 3);
    // Cleared so that the counts of 0 below speak for the refused builds and not for what this
    // list held before.
    KVynMesh::ClearSplitList(lList);

    // A vertex naming a missing point: nothing appended.
    lMesh->GetPolygonVertices()[4] = 3;
    // Position 4 is the middle corner of the second triangle. Index 3 is the first one past the
    // three points, and -1 below tries the other end of the range.
    EXPECT_FALSE(lMesh->BuildSplitList(lList, KVynMesh::kSplitNormals));
    EXPECT_EQ(lList.GetCount(), 0);
    lMesh->GetPolygonVertices()[4] = -1;
    EXPECT_FALSE(lMesh->BuildSplitList(lList, KVynMesh::kSplitNormals));
    EXPECT_EQ(lList.GetCount(), 0);
}

TEST_F(SplitCube, MergeRefusesWhatItCannotCut) {
    struct Case {
        char const* mWhat;
        std::function<void(SplitCube&, KArrayTemplate<int>&)> mBreak;
    };
    // After a split, the points from 8 on are copies and are cut off, so each of their entries has
    // to name a point below 8. Entry 20 is set to itself, to 9, which is also cut, and to -1. The
    // other rows leave the list whole and damage the mesh or a shape instead.
    Case const lCases[] = {
        {"a list one short", [](SplitCube&, KArrayTemplate<int>& l) { l.RemoveLast(); }},
        {"a later point that stays", [](SplitCube&, KArrayTemplate<int>& l) { l[20] = 20; }},
        {"a merge into a dropped point", [](SplitCube&, KArrayTemplate<int>& l) { l[20] = 9; }},
        {"a negative entry", [](SplitCube&, KArrayTemplate<int>& l) { l[20] = -1; }},
        {"a point used twice",
         [](SplitCube& t, KArrayTemplate<int>&) { t.mMesh->GetPolygonVertices()[1] = t.mMesh->GetPolygonVertices()[0]; }},
        {"a vertex naming a missing point",
         [](SplitCube& t, KArrayTemplate<int>&) { t.mMesh->GetPolygonVertices()[1] = 99; }},
        {"fewer normals than points", [](SplitCube& t, KArrayTemplate<int>&) { Normals(*t.mMesh)->directArray.SetCount(23); }},
        {"a shape with fewer points",
         [](SplitCube& t, KArrayTemplate<int>&) { t.mMesh->GetShape(0)->InitControlPoints(10); }},
        {"a shape with fewer normals",
         [](SplitCube& t, KArrayTemplate<int>&) { Normals(*t.mMesh->GetShape(1))->directArray.SetCount(23); }},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mWhat);
        TearDown();
        mManager.DestroyKVynNodeAttribute(mMesh);
        SetUp();
        ASSERT_TRUE(Split());
        KArrayTemplate<int> lMerge;
        ASSERT_TRUE(mMesh->BuildMergeList(lMerge, KVynMesh::kSplitNormals, false));
        lCase.mBreak(*this, lMerge);
        // Taken after the damage, because some cases change the vertices or the normals
        // themselves. The merge must leave the state it was given, which need not be a clean
        // split.
        std::vector<int> const lVertices = Ints(mMesh->GetPolygonVertices(), 24);
        int const lNormals = Normals(*mMesh)->directArray.GetCount();
        EXPECT_FALSE(mMesh->MergePointsForPolygonVerteNormals(lMerge));
        EXPECT_EQ(mMesh->GetControlPointsCount(), 24);
        EXPECT_EQ(Ints(mMesh->GetPolygonVertices(), 24), lVertices);
        EXPECT_EQ(Normals(*mMesh)->directArray.GetCount(), lNormals);
        EXPECT_EQ(mMesh->GetNormalsMappingType(), KVynMesh::kMeshByControlPoint);
        EXPECT_EQ(mLink->GetControlPointIndicesCount(), 6);
    }
}

TEST_F(SplitCube, MergeOfANothingMergingListChangesNothing) {
    ASSERT_TRUE(Split());
    KArrayTemplate<int> lIdentity;
    for (int i = 0; i < 24; ++i) lIdentity.Add(i);
    std::vector<int> const lVertices = Ints(mMesh->GetPolygonVertices(), 24);
    KVynVector4 const lNormal5 = Normals(*mMesh)->directArray[5];
    // A list in which each point maps to itself is accepted and returns true, unlike the refusals.
    // With nothing to merge, the normals stay by control point instead of moving back to polygon
    // vertices.
    EXPECT_TRUE(mMesh->MergePointsForPolygonVerteNormals(lIdentity));
    ExpectSplit();
    EXPECT_EQ(Ints(mMesh->GetPolygonVertices(), 24), lVertices);
    EXPECT_TRUE(Normals(*mMesh)->directArray[5] == lNormal5);
    EXPECT_EQ(mLink->GetControlPointIndicesCount(), 6);
}

TEST_F(SplitCube, CoincidentOriginalsMakeTheSplitUnmergeable) {
    // Point 5 on point 0: the merge list stops at 5, and points 6 and 7,
    // which have no twin, would be cut off.
    mMesh->GetControlPoints()[5] = mMesh->GetControlPoints()[0];
    ASSERT_TRUE(Split());
    KArrayTemplate<int> lMerge;
    ASSERT_TRUE(mMesh->BuildMergeList(lMerge, KVynMesh::kSplitNormals, false));
    // The first claimed point is 5, so the cut would fall there and keep only points 0 to 4. Point
    // 6 maps to itself and lies behind the cut, so merging would lose it, and the merge refuses.
    EXPECT_EQ(lMerge[5], 0);
    EXPECT_EQ(lMerge[6], 6);
    EXPECT_FALSE(mMesh->MergePointsForPolygonVerteNormals(lMerge));
    ExpectSplit();
}

// ---- Merge lists

struct ListCaseMeshsplit {
    char const* mWhat;
    std::vector<KVynVector4> mPoints;
    // The result expected from both forms of the search: it tells whether any pair was found, not
    // how many. Both lists are filled even when it is false, each point then mapping to itself.
    bool mFound;
    std::vector<int> mExhaustive;
    std::vector<int> mStopping;
};

// Leaves out the coordinates a row does not need and sets w to 1, so that points in the table
// differ only in position.
KVynVector4 P(double x, double y = 0, double z = 0) { return KVynVector4(x, y, z, 1); }

TEST(MeshMergeList, ExhaustiveAndStoppingFormsTable) {
    KVynVector4 const A = P(1, 2, 3), B = P(-4, 5, 0.5), C = P(1e-6, 0, 7);
    ListCaseMeshsplit const lCases[] = {
        // The stop at point 2 leaves the pair (3, 5) unmerged.
        {"three pairs", {A, B, A, C, B, C}, true, {0, 1, 0, 3, 1, 3}, {0, 1, 0, 3, 1, 5}},
        // Point 3 has twins 0 and 1: the last examined wins; stopping at 1,
        // only point 0 claims, and the pair (2, 4) is left.
        {"a triple", {A, A, B, A, B, C}, true, {0, 0, 2, 1, 2, 5}, {0, 0, 2, 0, 4, 5}},
        // Within 1e-6 of the middle point but not of each other.
        {"a tolerance chain", {P(0), P(0.8e-6), P(1.6e-6)}, true, {0, 0, 1}, {0, 0, 2}},
        {"point 5 on point 0", {P(0), P(1), P(2), P(3), P(4), P(0)}, true, {0, 1, 2, 3, 4, 0}, {0, 1, 2, 3, 4, 0}},
        {"no twins", {P(0), P(1), P(0, 1), P(0, 0, 1), P(2e-6)}, false, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
        {"a NaN and infinities never match",
         {P(std::nan("")), P(std::nan("")), P(INFINITY), P(INFINITY), P(-0.0), P(0.0)},
         true,
         {0, 1, 2, 3, 4, 4},
         {0, 1, 2, 3, 4, 4}},
        {"no points", {}, false, {}, {}},
    };
    // One mesh serves all rows, with point counts that rise and fall, so a list must not depend on
    // an earlier row.
    KVynSdkManager lManager;
    KVynMesh* lMesh = lManager.CreateKVynMesh();
    for (ListCaseMeshsplit const& lCase : lCases) {
        SCOPED_TRACE(lCase.mWhat);
        SetPoints(*lMesh, lCase.mPoints);
        for (bool lExhaustive : {true, false}) {
            KArrayTemplate<int> lList;
            lList.Add(77);  // replaced, not appended to
            EXPECT_EQ(lMesh->BuildMergeList(lList, KVynMesh::kSplitNormals, lExhaustive), lCase.mFound);
            EXPECT_EQ(Ints(lList), lExhaustive ? lCase.mExhaustive : lCase.mStopping) << lExhaustive;
            bool lFound = false;
            // Compares the result with the plain search as well as with the written table. This
            // also checks the search itself, on which the random test below relies alone.
            EXPECT_EQ(Ints(lList), PairwiseMergeList(lCase.mPoints, lExhaustive, lFound));
            EXPECT_EQ(lFound, lCase.mFound);
        }
    }
    // Another kind leaves the list alone.
    KArrayTemplate<int> lList;
    lList.Add(5);
    EXPECT_FALSE(lMesh->BuildMergeList(lList, static_cast<KVynMesh::ESplitObject>(1), true));
    EXPECT_EQ(Ints(lList), std::vector<int>{5});
}

// Clouds of points around a few centres, offset by amounts on both sides
// of the tolerance and across cell borders, at small and huge magnitudes.
TEST(MeshMergeList, CellSearchMatchesPairwiseSearch) {
    double const lOffsets[] = {0,       0.5e-6,  0.999999e-6, 1e-6, 1.000001e-6, 1.4e-6, 1.5e-6, 1.6e-6,
                               2e-6,    3.1e-6,  4e-6,        7.9e-6, 8e-6,     8.1e-6, 1e-3,   0.3};
    double const lCentres[] = {0, 8e-6, -8e-6, 4e-6, 1.0, -3.5, 1234.5678, 4.2e9, 8.589934592e9, -9e9, 1e12, 3e18, -1e300};
    KVynSdkManager lManager;
    KVynMesh* lMesh = lManager.CreateKVynMesh();
    for (unsigned lSeed = 1; lSeed <= 40; ++lSeed) {
        // The generator is seeded with the loop's number, so a failing seed can be run again with
        // the same points. Values are taken by remainder because the standard fixes this
        // generator's output, but not that of its distributions.
        std::mt19937 lRandom(lSeed);
        auto const lPick = [&lRandom](int pCount) { return static_cast<int>(lRandom() % unsigned(pCount)); };
        int const lCount = 50 + lPick(400);
        int const lCentreCount = 1 + lPick(6);
        std::vector<KVynVector4> lPoints;
        for (int i = 0; i < lCount; ++i) {
            KVynVector4 lPoint;
            for (int a = 0; a < 3; ++a) {
                double const lOffset = lOffsets[lPick(16)] * (lPick(2) ? 1 : -1);
                lPoint[a] = lCentres[lPick(lCentreCount) * 2 % 13] + lOffset;
            }
            lPoint[3] = lPick(2);
            // About one point in fifty gets a NaN or an infinity in one coordinate. Such a value
            // has no usable grid cell, yet the result still has to agree with the comparison of
            // pairs.
            if (lPick(50) == 0) lPoint[lPick(3)] = lPick(2) ? std::nan("") : -INFINITY;
            // Now and then an exact copy of an earlier point.
            if (i > 0 && lPick(8) == 0) lPoint = lPoints[size_t(lPick(i))];
            lPoints.push_back(lPoint);
        }
        SetPoints(*lMesh, lPoints);
        // Both forms run on the same cloud, since stopping early changes the list but not whether
        // a pair is found.
        for (bool lExhaustive : {true, false}) {
            SCOPED_TRACE("seed " + std::to_string(lSeed) + (lExhaustive ? " exhaustive" : " stopping"));
            bool lExpectedFound = false;
            std::vector<int> const lExpected = PairwiseMergeList(lPoints, lExhaustive, lExpectedFound);
            KArrayTemplate<int> lList;
            EXPECT_EQ(lMesh->BuildMergeList(lList, KVynMesh::kSplitNormals, lExhaustive), lExpectedFound);
            EXPECT_EQ(Ints(lList), lExpected);
        }
    }
}

TEST(MeshMergeList, ManyCoincidentPointsStayCheap) {
    // 50k points on one spot: each merges into the one before it, or,
    // stopping at point 1, all into point 0.
    KVynSdkManager lManager;
    KVynMesh* lMesh = lManager.CreateKVynMesh();
    int const lCount = 50000;
    // The points are not written afterwards: the test relies on newly made control points all
    // being equal.
    lMesh->InitControlPoints(lCount);
    KArrayTemplate<int> lList;
    ASSERT_TRUE(lMesh->BuildMergeList(lList, KVynMesh::kSplitNormals, true));
    // Comparing each pair would take about 1.25 billion comparisons for 50,000 points. Assertions
    // end the test at the first wrong entry instead of reporting thousands of them.
    for (int i = 1; i < lCount; ++i) ASSERT_EQ(lList[i], i - 1);
    ASSERT_TRUE(lMesh->BuildMergeList(lList, KVynMesh::kSplitNormals, false));
    for (int i = 1; i < lCount; ++i) ASSERT_EQ(lList[i], 0);
}

}  // namespace
