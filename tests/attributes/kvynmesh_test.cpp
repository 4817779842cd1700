// The polygon mesh: building polygons with layer 0's material, texture and
// UV indices, reading them back, copies, and the vertex normals with their
// winding check.
#include <gtest/gtest.h>

#include <malloc.h>

#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "curves/kfcurvenode.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// E shortens the layer element's enum names, so a mapping mode reads as E::kByPolygon in the case
// tables and expectations.
typedef KVynLayerElement E;

// Runs the whole Begin, Add, End sequence for one polygon. The group comes third here because most
// callers give only that, while BeginPolygon takes material, texture and then group. Each vertex
// is added with UV index -1, which means it has no UV, so tests about UV indices call AddPolygon
// on the mesh themselves.
void AddPolygon(KVynMesh& pMesh, std::vector<int> const& pVertices, int pGroup, int pMaterial = -1,
                int pTexture = -1) {
    pMesh.BeginPolygon(pMaterial, pTexture, pGroup);
    for (int lIndex : pVertices) pMesh.AddPolygon(lIndex, -1);
    pMesh.EndPolygon();
}

// Copies the entries into a vector so that a whole array can be compared in one expectation,
// length included. An empty array gives an empty range and so an empty vector.
std::vector<int> IndexArray(KArrayTemplate<int> const& pArray) {
    return std::vector<int>(pArray.GetArray(), pArray.GetArray() + pArray.GetCount());
}

// The direction gets a tolerance of 1e-12 because normalising may round, while w has to be 1 in
// any case. A point without a polygon therefore passes as 0, 0, 0 with w still 1, not as four
// zeros.
void ExpectNormal(KVynVector4 const& pActual, double pX, double pY, double pZ) {
    EXPECT_NEAR(pActual[0], pX, 1e-12);
    EXPECT_NEAR(pActual[1], pY, 1e-12);
    EXPECT_NEAR(pActual[2], pZ, 1e-12);
    EXPECT_DOUBLE_EQ(pActual[3], 1.0);
}

class MeshTest : public ::testing::Test {
protected:
    MeshTest() : mMesh(mManager) {}

    // A unit square in z = 0, counter-clockwise seen from +z, and a fifth
    // point that no polygon uses.
    void BuildSquare() {
        // The points have to be allocated before GetControlPoints is written through. Five are
        // made although the square needs four, so that point 4 shows what happens to a point
        // outside every polygon.
        mMesh.InitControlPoints(5);
        KVynVector4 const lPoints[5] = {KVynVector4(0, 0, 0, 1), KVynVector4(1, 0, 0, 1), KVynVector4(1, 1, 0, 1),
                                        KVynVector4(0, 1, 0, 1), KVynVector4(5, 5, 5, 1)};
        for (int i = 0; i < 5; ++i) mMesh.GetControlPoints()[i] = lPoints[i];
        AddPolygon(mMesh, {0, 1, 2, 3}, 0);
    }

    // The manager is declared before the mesh because members are built in this order and
    // destroyed in reverse: the mesh is constructed with the manager and has to be gone before it.
    KVynSdkManager mManager;
    KVynMesh mMesh;
};

// The two triangles share points 0 and 2, and their vertices lie end to end as 0, 1, 2, 2, 3, 0.
// Polygon 1 therefore starts at position 3, and position 4 holds point 3.
TEST_F(MeshTest, PolygonsBuildAndReadBack) {
    AddPolygon(mMesh, {0, 1, 2}, 0);
    AddPolygon(mMesh, {2, 3, 0}, 1);
    EXPECT_EQ(mMesh.GetPolygonCount(), 2);
    EXPECT_EQ(mMesh.GetPolygonVertexCount(), 6);
    EXPECT_EQ(mMesh.GetPolygonVertexIndex(1), 3);
    EXPECT_EQ(mMesh.GetPolygonVertices()[4], 3);

    struct Case {
        char const* mWhat;
        int mResult;
        int mExpected;
    };
    // The calls run while the table is being filled, so each row holds an answer and not a
    // deferred call. Vertex (1, 2) is position 3 + 2 = 5, which holds point 0. Indices just past
    // either end answer -1, which no stored point, size or group in this test uses.
    Case const lCases[] = {
        {"size 0", mMesh.GetPolygonSize(0), 3},
        {"size 1", mMesh.GetPolygonSize(1), 3},
        {"size past the end", mMesh.GetPolygonSize(2), -1},
        {"size negative", mMesh.GetPolygonSize(-1), -1},
        {"group 1", mMesh.GetPolygonGroup(1), 1},
        {"group past the end", mMesh.GetPolygonGroup(2), -1},
        {"first of past the end", mMesh.GetPolygonVertexIndex(2), -1},
        {"vertex (1, 2)", mMesh.GetPolygonVertex(1, 2), 0},
        {"vertex (0, 1)", mMesh.GetPolygonVertex(0, 1), 1},
        {"vertex past the polygon", mMesh.GetPolygonVertex(1, 3), -1},
        {"vertex negative", mMesh.GetPolygonVertex(0, -1), -1},
        {"vertex of a missing polygon", mMesh.GetPolygonVertex(2, 0), -1},
        {"UV index without UVs", mMesh.GetTextureUVIndex(0, 0), -1},
    };
    for (Case const& lCase : lCases) EXPECT_EQ(lCase.mResult, lCase.mExpected) << lCase.mWhat;

    // No material, texture or UV given: layer 0 exists but holds none.
    ASSERT_NE(mMesh.GetLayer(0), nullptr);
    EXPECT_EQ(mMesh.GetLayer(0)->GetMaterials(), nullptr);
    EXPECT_EQ(mMesh.GetLayer(0)->GetTextures(), nullptr);
    EXPECT_EQ(mMesh.GetLayer(0)->GetUVs(), nullptr);

    // Normals read by polygon-vertex position; out of range leaves the output.
    mMesh.InitControlPoints(4);
    mMesh.InitNormals(6);
    // Slot 4 is polygon 1, vertex 1: the polygon starts at position 3 and the vertex adds 1.
    // Writing a normal to that slot alone shows that the lookup goes by polygon-vertex position
    // and not by control point, which would be point 3.
    mMesh.GetNormals()[4] = KVynVector4(0, 0, 1, 0);
    KVynVector4 lNormal(9, 9, 9, 9);
    int lPolygon = 1;
    int lVertex = 1;
    mMesh.GetPolygonVertexNormal(lPolygon, lVertex, lNormal);
    EXPECT_EQ(lNormal, KVynVector4(0, 0, 1, 0));
    // Polygon 1 has vertices 0 to 2, so 3 is the first one past its end. The nines are put back
    // first, since otherwise the normal read before could pass for an untouched output.
    lVertex = 3;
    lNormal = KVynVector4(9, 9, 9, 9);
    mMesh.GetPolygonVertexNormal(lPolygon, lVertex, lNormal);
    EXPECT_EQ(lNormal, KVynVector4(9, 9, 9, 9));
}

// The refused call gives a UV index of 3, which on an open polygon would create layer 0 and its UV
// element; the layer count of 0 shows that the refusal comes before that. The triangle added
// afterwards has size 3, so the refused vertex is not carried into it.
TEST_F(MeshTest, AddPolygonBeforeAnyBeginIsRefused) {
    mMesh.AddPolygon(0, 3);
    EXPECT_EQ(mMesh.GetPolygonCount(), 0);
    EXPECT_EQ(mMesh.GetPolygonVertexCount(), 0);
    EXPECT_EQ(mMesh.GetLayerCount(), 0);
    AddPolygon(mMesh, {0, 1, 2}, 4);
    EXPECT_EQ(mMesh.GetPolygonSize(0), 3);
    EXPECT_EQ(mMesh.GetPolygonVertex(0, 0), 0);
}

TEST_F(MeshTest, MaterialAndTextureIndicesFollowTheMapping) {
    // Indices other than -1 make BeginPolygon create both elements even though nothing was
    // initialised. The values 5 and 7 themselves are lost, as they can be stored only once the
    // element is mapped by polygon.
    mMesh.BeginPolygon(5, 7, 0);
    KVynLayer* lLayer = mMesh.GetLayer(0);
    ASSERT_NE(lLayer, nullptr);
    ASSERT_NE(lLayer->GetMaterials(), nullptr);
    ASSERT_NE(lLayer->GetTextures(), nullptr);
    // Dropped: the new elements carry no mapping yet.
    EXPECT_EQ(lLayer->GetMaterials()->mappingMode, E::kNoMappingInformation);
    EXPECT_EQ(lLayer->GetMaterials()->referenceMode, E::kDirect);
    EXPECT_EQ(lLayer->GetTextures()->mappingMode, E::kNoMappingInformation);
    EXPECT_EQ(lLayer->GetTextures()->referenceMode, E::kIndexToDirect);
    EXPECT_EQ(lLayer->GetMaterials()->indexArray.GetCount(), 0);
    EXPECT_EQ(lLayer->GetTextures()->indexArray.GetCount(), 0);
    EXPECT_EQ(mMesh.GetMaterialIndices(), nullptr);
    // An element without mapping is reported as all-same by the mesh, although its own mappingMode
    // says there is none. Code that must tell the two apart has to look at the element.
    EXPECT_EQ(mMesh.GetMaterialMappingType(), KVynMesh::kMeshAllSame);

    mMesh.InitMaterialIndices(KVynMesh::kMeshByPolygon);
    mMesh.InitTextureIndices(KVynMesh::kMeshByPolygon);
    // This is polygon 1, because polygon 0 was begun before the arrays were set up. An index goes
    // to the slot of its polygon's number and skipped slots are filled with 0, giving 0, 5, -1 for
    // the materials. Once the mapping is by polygon, -1 is stored like any other value.
    mMesh.BeginPolygon(5, 2, 0);
    mMesh.BeginPolygon(-1, 3, 0);
    EXPECT_EQ(IndexArray(lLayer->GetMaterials()->indexArray), (std::vector<int>{0, 5, -1}));
    EXPECT_EQ(IndexArray(lLayer->GetTextures()->indexArray), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(mMesh.GetMaterialIndices()[1], 5);
    EXPECT_EQ(mMesh.GetTextureIndices()[2], 3);
    EXPECT_EQ(mMesh.GetMaterialMappingType(), KVynMesh::kMeshByPolygon);
    EXPECT_EQ(mMesh.GetTextureMappingType(), KVynMesh::kMeshByPolygon);

    // Re-initialising discards the indices; old values never reappear.
    mMesh.InitMaterialIndices(KVynMesh::kMeshByPolygon);
    EXPECT_EQ(lLayer->GetMaterials()->indexArray.GetCount(), 0);
    mMesh.BeginPolygon(8, -1, 0);
    // Polygon 3 writes slot 3 of an array that was just emptied, so slots 0 to 2 are filled with
    // 0. Had the old storage been reused as it was, slot 1 would read 5 again.
    EXPECT_EQ(IndexArray(lLayer->GetMaterials()->indexArray), (std::vector<int>{0, 0, 0, 8}));
}

TEST_F(MeshTest, IndexInitialisationsByMappingType) {
    // Without control points, by-control-point keeps the mapping it had.
    mMesh.InitMaterialIndices(KVynMesh::kMeshByControlPoint);
    // The pointer is kept over the next initialisation and read again below, so this test also
    // relies on InitMaterialIndices changing the existing element instead of replacing it.
    KVynLayerElementMaterial* lMaterials = mMesh.GetLayer(0)->GetMaterials();
    EXPECT_EQ(lMaterials->mappingMode, E::kNoMappingInformation);
    EXPECT_EQ(lMaterials->referenceMode, E::kIndexToDirect);
    EXPECT_EQ(lMaterials->indexArray.GetCount(), 0);

    mMesh.InitControlPoints(3);
    mMesh.InitMaterialIndices(KVynMesh::kMeshByControlPoint);
    EXPECT_EQ(lMaterials->mappingMode, E::kByVertice);
    // By control point, the array is sized at once from the mesh: three points give three zeros.
    // By polygon it starts empty and grows as polygons begin.
    EXPECT_EQ(IndexArray(lMaterials->indexArray), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(mMesh.GetMaterialMappingType(), KVynMesh::kMeshByControlPoint);

    struct Case {
        KVynMesh::EMappingType mType;
        E::EMappingMode mMaterial;
        E::EMappingMode mTexture;
        E::EMappingMode mUV;
        E::EReferenceMode mUVReference;
    };
    // Each element accepts its own set of mappings. Materials turn by-polygon-vertex into
    // all-same, textures turn by-control-point into all-same as well, and UVs answer by-polygon
    // with no mapping. The value 9 names no mapping type and takes the fallback of each element.
    // The rows run on one mesh, so each has to replace what the row before left.
    Case const lCases[] = {
        {KVynMesh::kMeshByPolygonVertex, E::kAllSame, E::kAllSame, E::kByPolygonVertex, E::kIndexToDirect},
        {KVynMesh::kMeshAllSame, E::kAllSame, E::kAllSame, E::kAllSame, E::kDirect},
        {KVynMesh::kMeshByControlPoint, E::kByVertice, E::kAllSame, E::kByVertice, E::kDirect},
        {KVynMesh::kMeshByPolygon, E::kByPolygon, E::kByPolygon, E::kNoMappingInformation, E::kDirect},
        {static_cast<KVynMesh::EMappingType>(9), E::kAllSame, E::kAllSame, E::kNoMappingInformation, E::kDirect},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(static_cast<int>(lCase.mType));
        mMesh.InitMaterialIndices(lCase.mType);
        mMesh.InitTextureIndices(lCase.mType);
        mMesh.InitTextureUVIndices(lCase.mType);
        KVynLayer* lLayer = mMesh.GetLayer(0);
        EXPECT_EQ(lLayer->GetMaterials()->mappingMode, lCase.mMaterial);
        EXPECT_EQ(lLayer->GetTextures()->mappingMode, lCase.mTexture);
        EXPECT_EQ(lLayer->GetTextures()->referenceMode, E::kIndexToDirect);
        EXPECT_EQ(lLayer->GetUVs()->mappingMode, lCase.mUV);
        EXPECT_EQ(lLayer->GetUVs()->referenceMode, lCase.mUVReference);
        // All-same needs exactly one entry for the whole mesh, and it starts as index 0. The exact
        // comparison also catches entries left by an earlier row.
        if (lCase.mMaterial == E::kAllSame) {
            EXPECT_EQ(IndexArray(lLayer->GetMaterials()->indexArray), std::vector<int>{0});
        }
        if (lCase.mTexture == E::kAllSame) {
            EXPECT_EQ(IndexArray(lLayer->GetTextures()->indexArray), std::vector<int>{0});
        }
    }
}

// Shows the order a caller has to keep: set the UV mapping first, then add the UV values, then the
// polygons whose vertices refer to them. Values added before the mapping is set are dropped with
// it.
TEST_F(MeshTest, UVIndicesFollowTheUVMapping) {
    // UVs before the initialisation are discarded by it.
    mMesh.InitTextureUV(2);
    mMesh.AddTextureUV(KVynVector2(0.5, 0.5));
    EXPECT_EQ(mMesh.GetTextureUVCount(), 3);
    mMesh.InitTextureUVIndices(KVynMesh::kMeshByPolygonVertex);
    EXPECT_EQ(mMesh.GetTextureUVCount(), 0);
    EXPECT_EQ(mMesh.GetTextureUV(), nullptr);
    mMesh.AddTextureUV(KVynVector2(0.0, 1.0));
    mMesh.AddTextureUV(KVynVector2(1.0, 1.0));
    EXPECT_EQ(mMesh.GetTextureUVCount(), 2);
    EXPECT_EQ(mMesh.GetTextureUV()[1], KVynVector2(1.0, 1.0));
    EXPECT_EQ(mMesh.GetTextureUVMappingType(), KVynMesh::kMeshByPolygonVertex);

    mMesh.BeginPolygon(-1, -1, 0);
    mMesh.AddPolygon(0, 1);
    mMesh.AddPolygon(1, -1);  // no UV: the entry reads 0
    mMesh.AddPolygon(2, 0);
    KVynLayerElementUV* lUVs = mMesh.GetLayer(0)->GetUVs();
    // The second vertex gave no UV and reads 0, the same as the third, which asked for UV 0. The
    // filler keeps one entry per polygon vertex, so that position and entry stay in step.
    EXPECT_EQ(IndexArray(lUVs->indexArray), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(mMesh.GetTextureUVIndex(0, 0), 1);
    EXPECT_EQ(mMesh.GetTextureUVIndex(0, 3), -1);
    EXPECT_EQ(mMesh.GetTextureUVIndex(1, 0), -1);

    // Polygon 0 starts at position 0, so vertex 1 is entry 1 and the array becomes 1, 7, 0.
    // SetTextureUVIndex stores 7 although only two UV values exist: it checks the vertex, not the
    // value.
    mMesh.SetTextureUVIndex(0, 1, 7);
    mMesh.SetTextureUVIndex(0, 5, 7);  // out of range: nothing
    EXPECT_EQ(IndexArray(lUVs->indexArray), (std::vector<int>{1, 7, 0}));

    // Another mapping keeps the entries but answers -1 and ignores writes.
    lUVs->mappingMode = E::kByVertice;
    EXPECT_EQ(mMesh.GetTextureUVIndex(0, 0), -1);
    mMesh.SetTextureUVIndex(0, 0, 4);
    EXPECT_EQ(lUVs->indexArray[0], 1);
    EXPECT_EQ(mMesh.GetTextureUVMappingType(), KVynMesh::kMeshByControlPoint);

    // A UV index on a mesh without UVs creates an element without mapping
    // and stores nothing.
    KVynMesh lOther(mManager);
    lOther.BeginPolygon(-1, -1, 0);
    lOther.AddPolygon(0, 3);
    ASSERT_NE(lOther.GetLayer(0)->GetUVs(), nullptr);
    EXPECT_EQ(lOther.GetLayer(0)->GetUVs()->mappingMode, E::kNoMappingInformation);
    EXPECT_EQ(lOther.GetLayer(0)->GetUVs()->indexArray.GetCount(), 0);
    // Adding a UV value never creates the element.
    KVynMesh lBare(mManager);
    lBare.AddTextureUV(KVynVector2(1, 1));
    EXPECT_EQ(lBare.GetLayerCount(), 0);
    EXPECT_EQ(lBare.GetTextureUVCount(), 0);
}

TEST_F(MeshTest, NormalsOfTheUnitSquareByWinding) {
    BuildSquare();
    EXPECT_FALSE(mMesh.CheckIfVertexNormalsCCW());  // no normals yet

    mMesh.ComputeVertexNormals(false);
    // The element is fetched once and used after the second computation and after the resize, so
    // ComputeVertexNormals has to refill this element and not swap in another.
    KVynLayerElementNormal* lNormals = mMesh.GetLayer(0)->GetNormals();
    ASSERT_NE(lNormals, nullptr);
    EXPECT_EQ(lNormals->mappingMode, E::kByVertice);
    EXPECT_EQ(lNormals->referenceMode, E::kDirect);
    ASSERT_EQ(lNormals->directArray.GetCount(), 5);
    for (int i = 0; i < 4; ++i) ExpectNormal(lNormals->directArray[i], 0, 0, 1);
    // No polygon touches point 4, so nothing is summed for it and the direction stays zero. It
    // must not be divided by its zero length, which would give NaN.
    ExpectNormal(lNormals->directArray[4], 0, 0, 0);
    EXPECT_TRUE(mMesh.CheckIfVertexNormalsCCW());

    // The unused point's (0, 0, 0, 1) matches either way: it must not make
    // clockwise normals pass.
    mMesh.ComputeVertexNormals(true);
    // True asks for clockwise winding and turns the same normals round. For the square, the edges
    // (1, 0, 0) and (0, 1, 0) give +z counter-clockwise and -z clockwise.
    for (int i = 0; i < 4; ++i) ExpectNormal(lNormals->directArray[i], 0, 0, -1);
    ExpectNormal(lNormals->directArray[4], 0, 0, 0);
    EXPECT_FALSE(mMesh.CheckIfVertexNormalsCCW());

    // The check goes only as far as the stored normals reach.
    lNormals->directArray.Resize(1);
    lNormals->directArray[0] = KVynVector4(0, 0, 1, 1);
    EXPECT_TRUE(mMesh.CheckIfVertexNormalsCCW());
    lNormals->directArray[0] = KVynVector4(0, 0, -1, 1);
    EXPECT_FALSE(mMesh.CheckIfVertexNormalsCCW());
    EXPECT_EQ(mMesh.GetNormalsMappingType(), KVynMesh::kMeshByControlPoint);
    mMesh.SetNormalsMappingType(KVynMesh::kMeshByPolygonVertex);
    EXPECT_EQ(mMesh.GetNormalsMappingType(), KVynMesh::kMeshByPolygonVertex);
}

TEST_F(MeshTest, PolygonVertexIndexPastThePoints) {
    BuildSquare();
    // A triangle naming points that do not exist, and one that is fine
    // but for a negative corner.
    AddPolygon(mMesh, {0, 1, 40}, 0);
    AddPolygon(mMesh, {-3, 1, 2}, 0);
    mMesh.ComputeVertexNormals(false);
    KVynLayerElementNormal* lNormals = mMesh.GetLayer(0)->GetNormals();
    ASSERT_EQ(lNormals->directArray.GetCount(), 5);
    // Only the square's corners count; the bad corners and their
    // neighbours add nothing.
    for (int i = 0; i < 4; ++i) ExpectNormal(lNormals->directArray[i], 0, 0, 1);
    EXPECT_TRUE(mMesh.CheckIfVertexNormalsCCW());

    // More stored normals than control points: the check stops at the points.
    mMesh.GetLayer(0)->GetNormals()->directArray.Clear();
    // The normals point along x, at right angles to the square's +z, so they do not agree with the
    // winding. Of the 50, the last 45 have no control point to be compared with, and the loop must
    // not index the points by them.
    for (int i = 0; i < 50; ++i) mMesh.GetLayer(0)->GetNormals()->directArray.Add(KVynVector4(1, 0, 0, 1));
    EXPECT_FALSE(mMesh.CheckIfVertexNormalsCCW());

    // No control points at all.
    KVynMesh lEmpty(mManager);
    AddPolygon(lEmpty, {0, 1, 2}, 0);
    lEmpty.ComputeVertexNormals(false);
    // The element is still created, but with one normal per control point it is empty. The polygon
    // names points 0 to 2, none of which exist, and neither the computation nor the check may read
    // them.
    EXPECT_EQ(lEmpty.GetLayer(0)->GetNormals()->directArray.GetCount(), 0);
    EXPECT_FALSE(lEmpty.CheckIfVertexNormalsCCW());
}

TEST_F(MeshTest, CopyAndResetCarryTheGridFields) {
    BuildSquare();
    mMesh.InitMaterialIndices(KVynMesh::kMeshByPolygon);
    // The square was begun before the material indices were set up, so this second polygon stores
    // 2 in slot 1 and slot 0 is filled. It has a single vertex, point 4, which brings the total to
    // five.
    mMesh.BeginPolygon(2, -1, 6);
    mMesh.AddPolygon(4, -1);
    mMesh.SetCount(3, 4);
    mMesh.SetCountExtent(5, 6);
    mMesh.SetStep(7, 8);
    mMesh.SetClosed(true, false);
    mMesh.SetCapped(false, true);

    KVynMesh lCopy(mManager);
    // The target starts with a polygon of its own, so anything the assignment fails to replace
    // would show up in the counts.
    AddPolygon(lCopy, {9, 9, 9, 9, 9}, 1);
    lCopy = mMesh;
    EXPECT_EQ(lCopy.GetPolygonCount(), 2);
    EXPECT_EQ(lCopy.GetPolygonVertexCount(), 5);
    EXPECT_EQ(lCopy.GetPolygonGroup(1), 6);
    EXPECT_EQ(lCopy.GetPolygonVertex(1, 0), 4);
    EXPECT_EQ(lCopy.GetControlPointsCount(), 5);
    EXPECT_EQ(lCopy.GetMaterialIndices()[1], 2);
    int const lGrid[] = {lCopy.GetUCount(), lCopy.GetVCount(), lCopy.GetUCountExtent(), lCopy.GetVCountExtent(),
                         lCopy.GetUStep(), lCopy.GetVStep()};
    EXPECT_EQ(std::vector<int>(lGrid, lGrid + 6), (std::vector<int>{3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(lCopy.GetUClosed());
    EXPECT_FALSE(lCopy.GetVClosed());
    EXPECT_FALSE(lCopy.GetUCapped());
    EXPECT_TRUE(lCopy.GetVCapped());
    // Deep: building on the copy leaves the source alone.
    lCopy.BeginPolygon(1, -1, 0);
    lCopy.AddPolygon(0, -1);
    EXPECT_EQ(mMesh.GetPolygonCount(), 2);
    EXPECT_EQ(mMesh.GetPolygonVertexCount(), 5);
    EXPECT_EQ(mMesh.GetLayer(0)->GetMaterials()->indexArray.GetCount(), 2);
    // Assigns the mesh to itself. An assignment that clears the target before reading the source
    // would lose everything here; the three polygons have to survive.
    KVynMesh& lSame = lCopy;
    lCopy = lSame;
    EXPECT_EQ(lCopy.GetPolygonCount(), 3);

    lCopy.Reset();
    EXPECT_EQ(lCopy.GetPolygonCount(), 0);
    EXPECT_EQ(lCopy.GetPolygonVertexCount(), 0);
    EXPECT_EQ(lCopy.GetControlPointsCount(), 0);
    EXPECT_EQ(lCopy.GetLayerCount(), 0);
    // The bitwise OR of the counts is 0 only when each of them is 0, so one expectation covers all
    // three.
    EXPECT_EQ(lCopy.GetUCount() | lCopy.GetVStep() | lCopy.GetVCountExtent(), 0);
    EXPECT_FALSE(lCopy.GetUClosed() || lCopy.GetVCapped());
}

// Reset and copy on an attached mesh keep the entity's use counts in step
// with the materials its layers hold.
// Everything AddPolygons leaves in a mesh must match the same polygons
// begun and added one at a time: records, vertices and layer 0's index
// arrays, from an empty mesh and after polygons that set the arrays up.
struct KBulkCase {
    char const* name;
    // The first three flags choose which lists the polygons are given, and the material and
    // texture flags also set up those arrays by polygon. With before set, one polygon is added
    // first, so that the bulk call has to append.
    bool materials, textures, uvs, before;
    int uvMapping;  // the UV element's set-up before the polygons
};

// Flattens the state into integers so that two meshes compare with one equality. Each polygon adds
// its start, size and group; the vertices follow, then materials, textures and UVs in that order.
std::vector<int> MeshState(KVynMesh& pMesh) {
    std::vector<int> lState = {pMesh.GetPolygonCount(), pMesh.GetPolygonVertexCount(), pMesh.GetLayerCount()};
    for (int p = 0; p < pMesh.GetPolygonCount(); ++p) {
        lState.push_back(pMesh.GetPolygonVertexIndex(p));
        lState.push_back(pMesh.GetPolygonSize(p));
        lState.push_back(pMesh.GetPolygonGroup(p));
    }
    lState.insert(lState.end(), pMesh.GetPolygonVertices(), pMesh.GetPolygonVertices() + pMesh.GetPolygonVertexCount());
    KVynLayer* lLayer = pMesh.GetLayer(0);
    KVynLayerElement* const lElements[3] = {lLayer ? lLayer->GetMaterials() : nullptr,
                                            lLayer ? lLayer->GetTextures() : nullptr,
                                            lLayer ? lLayer->GetUVs() : nullptr};
    KArrayTemplate<int>* const lArrays[3] = {lLayer && lLayer->GetMaterials() ? &lLayer->GetMaterials()->indexArray : nullptr,
                                             lLayer && lLayer->GetTextures() ? &lLayer->GetTextures()->indexArray : nullptr,
                                             lLayer && lLayer->GetUVs() ? &lLayer->GetUVs()->indexArray : nullptr};
    for (int k = 0; k < 3; ++k) {
        // A missing element is recorded as -100 twice and differs from one that exists but is
        // empty, which records its modes and a length of 0. The length goes ahead of the entries
        // so that a value cannot move from one array to the next unnoticed.
        lState.push_back(lElements[k] ? static_cast<int>(lElements[k]->mappingMode) : -100);
        lState.push_back(lElements[k] ? static_cast<int>(lElements[k]->referenceMode) : -100);
        if (!lArrays[k]) continue;
        std::vector<int> const lIndices = IndexArray(*lArrays[k]);
        lState.push_back(static_cast<int>(lIndices.size()));
        lState.insert(lState.end(), lIndices.begin(), lIndices.end());
    }
    return lState;
}

TEST(MeshBulk, AddPolygonsMatchesOneAtATime) {
    KBulkCase const lCases[] = {
        {"bare", false, false, false, false, -1},
        {"material and texture lists", true, true, false, false, -1},
        {"UVs by polygon vertex", true, false, true, false, KVynMesh::kMeshByPolygonVertex},
        {"UVs with gaps after polygons", true, true, true, true, KVynMesh::kMeshByPolygonVertex},
        {"UVs by control point", false, true, true, true, KVynMesh::kMeshByControlPoint},
        {"UV element made by the polygons", false, false, true, false, -1},
    };
    int const kPolygons = 40, kSize = 3;
    std::vector<int> lPoints, lUVs, lMaterials, lTextures;
    for (int p = 0; p < kPolygons; ++p) {
        lMaterials.push_back(p % 3);
        lTextures.push_back(p % 5 == 0 ? -1 : p % 2);
        for (int v = 0; v < kSize; ++v) {
            // The remainder keeps each index within the 17 control points created below, and makes
            // polygons share points.
            lPoints.push_back((p + v) % 17);
            // Gaps, a run of them at the start, none at the end.
            lUVs.push_back(p < 3 || (p * kSize + v) % 7 == 0 ? -1 : p + v);
        }
    }
    for (KBulkCase const& c : lCases) {
        SCOPED_TRACE(c.name);
        KVynSdkManager lManager;
        KVynMesh lOne(lManager), lBulk(lManager);
        for (KVynMesh* lMesh : {&lOne, &lBulk}) {
            lMesh->InitControlPoints(17);
            if (c.materials) lMesh->InitMaterialIndices(KVynMesh::kMeshByPolygon);
            if (c.textures) lMesh->InitTextureIndices(KVynMesh::kMeshByPolygon);
            if (c.uvMapping >= 0) lMesh->InitTextureUVIndices(static_cast<KVynMesh::EMappingType>(c.uvMapping));
            // This polygon has two vertices, not three, and a group of its own. Bulk polygons must
            // then start at polygon 1 and vertex position 2, so an offset worked out as number
            // times size alone would be wrong.
            if (c.before) {
                lMesh->BeginPolygon(2, 1, 7);
                lMesh->AddPolygon(1, 4);
                lMesh->AddPolygon(2, 9);
            }
        }
        // A null list stands for -1 in each call of the one-at-a-time loop. The bulk call gets the
        // same null pointer, so both meshes are given the same input.
        int const* lUV = c.uvs ? lUVs.data() : nullptr;
        int const* lMaterial = c.materials ? lMaterials.data() : nullptr;
        int const* lTexture = c.textures ? lTextures.data() : nullptr;
        for (int p = 0; p < kPolygons; ++p) {
            lOne.BeginPolygon(lMaterial ? lMaterial[p] : -1, lTexture ? lTexture[p] : -1, 5);
            for (int v = 0; v < kSize; ++v) lOne.AddPolygon(lPoints[p * kSize + v], lUV ? lUV[p * kSize + v] : -1);
            lOne.EndPolygon();
        }
        lBulk.AddPolygons(kPolygons, kSize, lPoints.data(), lUV, lMaterial, lTexture, 5);
        EXPECT_EQ(MeshState(lBulk), MeshState(lOne));
    }
}

TEST(MeshBulk, AddPolygonsRefusesWhatItCannotRead) {
    KVynSdkManager lManager;
    KVynMesh lMesh(lManager);
    // No polygons, a negative size, and vertices without a list are each turned down before a
    // polygon is recorded, so the single count below covers all three calls.
    lMesh.AddPolygons(0, 3, nullptr);
    lMesh.AddPolygons(2, -1, nullptr);
    lMesh.AddPolygons(2, 3, nullptr);
    EXPECT_EQ(lMesh.GetPolygonCount(), 0);
    // Polygons without vertices need no list.
    lMesh.AddPolygons(3, 0, nullptr);
    EXPECT_EQ(lMesh.GetPolygonCount(), 3);
    EXPECT_EQ(lMesh.GetPolygonVertexCount(), 0);
    // Size 0 tells an existing polygon without vertices from a missing one, which would answer -1.
    EXPECT_EQ(lMesh.GetPolygonSize(2), 0);
}

// Heap bytes in use; 0 where the allocator keeps no count (then the weight
// checks below hold trivially).
size_t MeshHeapInUse() {
    // The C library counts blocks from its heap in uordblks and large blocks mapped directly in
    // hblkhd. Both are added so that a big allocation cannot escape the measurement by being
    // mapped.
    struct mallinfo2 const lInfo = mallinfo2();
    return lInfo.uordblks + lInfo.hblkhd;
}

// Small meshes are what files of many objects hold: one of one triangle,
// and its copy, hold about what they hold, not blocks of polygons.
TEST(MeshWeight, SmallMeshesAndTheirCopiesHoldWhatTheyHold) {
    KVynSdkManager lManager;
    int const kMeshes = 200;
    std::vector<KVynMesh*> lMeshes;
    // Reserved before the first reading, so that growth of this vector is not counted as weight of
    // the meshes.
    lMeshes.reserve(2 * kMeshes);
    size_t const lBefore = MeshHeapInUse();
    for (int i = 0; i < kMeshes; ++i) {
        KVynMesh* lMesh = lManager.CreateKVynMesh();
        lMesh->InitControlPoints(3);
        for (int v = 0; v < 3; ++v) lMesh->GetControlPoints()[v] = KVynVector4(i + v, v, 0, 1);
        AddPolygon(*lMesh, {0, 1, 2}, -1);
        KVynMesh* lCopy = lManager.CreateKVynMesh();
        *lCopy = *lMesh;
        lMeshes.push_back(lMesh);
        lMeshes.push_back(lCopy);
    }
    size_t const lAfter = MeshHeapInUse();
    // The growth is shared out over 400 meshes, the built ones and their copies. Below 3000 bytes
    // each leaves no room for storage set aside for many polygons in advance.
    EXPECT_LT((lAfter - lBefore) / (2 * kMeshes), 3000u);
    for (size_t i = 0; i < lMeshes.size(); i += 2) {
        KVynMesh* lCopy = lMeshes[i + 1];
        ASSERT_EQ(lCopy->GetPolygonCount(), 1);
        ASSERT_EQ(lCopy->GetPolygonSize(0), 3);
        for (int v = 0; v < 3; ++v) EXPECT_EQ(lCopy->GetPolygonVertex(0, v), v);
        // The x of point 2 is the mesh's number plus 2, so it differs from pair to pair and shows
        // that each copy holds its own source's points.
        EXPECT_EQ(lCopy->GetControlPoints()[2][0], lMeshes[i]->GetControlPoints()[2][0]);
    }
}

// A mesh without shapes makes no channel: its node's default take waits,
// and is the node's own channels when reached.
TEST(MeshWeight, AShapelessMeshLeavesItsNodesChannelsForLater) {
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Plain");
    KVynMesh* lMesh = lManager.CreateKVynMesh();
    lNode->SetNodeAttribute(lMesh);
    EXPECT_TRUE(lNode->IsDefaultTakePending());
    KVynNode* lBare = lManager.CreateKVynNode("Bare");
    // Asking for the take node is what builds the channels, so the pending state has to be read
    // before this line. The bare node has no attribute and gives the count a plain node should
    // have.
    ASSERT_NE(lNode->GetDefaultTakeNode(), nullptr);
    EXPECT_EQ(lNode->GetDefaultTakeNode()->GetKFCurveNode()->GetCount(),
              lBare->GetDefaultTakeNode()->GetKFCurveNode()->GetCount());
}

TEST(MeshEntity, ResetAndCopyKeepMaterialUses) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynNode* lNode = lManager.CreateKVynNode("Body");
    lScene->GetRootNode()->AddChild(lNode);
    KVynMesh* lMesh = lManager.CreateKVynMesh();
    // The node is already under the scene's root, so attaching the mesh also connects it to the
    // scene's entity. Use counts are kept there, and the checks below depend on that connection.
    lNode->SetNodeAttribute(lMesh);
    KVynEntity* lEntity = lScene->GetEntity();
    ASSERT_EQ(lMesh->GetEntity(), lEntity);
    KVynMaterial* lMaterial = lManager.CreateKVynMaterial("Wood");
    EXPECT_EQ(lMesh->AddMaterial(lMaterial, 0), 0);
    EXPECT_EQ(lEntity->GetMaterialUseCount(lMaterial), 1);
    // Reset drops the layers and with them the use of the material, but not the link to the
    // entity. The material can therefore be added again, gets index 0 again and is counted once.
    lMesh->Reset();
    EXPECT_EQ(lEntity->GetMaterialUseCount(lMaterial), 0);
    EXPECT_EQ(lMesh->GetEntity(), lEntity);
    EXPECT_EQ(lMesh->AddMaterial(lMaterial, 0), 0);
    EXPECT_EQ(lEntity->GetMaterialUseCount(lMaterial), 1);

    KVynMesh lDetached(lManager);
    KVynMaterial* lStone = lManager.CreateKVynMaterial("Stone");
    // This mesh belongs to no entity, so its use of the material is not counted anywhere yet. The
    // assignment has to release the target's old material and count the new one in the target's
    // entity, without taking over the source's null entity.
    EXPECT_EQ(lDetached.AddMaterial(lStone, 0), 0);
    *lMesh = lDetached;
    EXPECT_EQ(lMesh->GetEntity(), lEntity);
    EXPECT_EQ(lEntity->GetMaterialUseCount(lMaterial), 0);
    EXPECT_EQ(lEntity->GetMaterialUseCount(lStone), 1);
    EXPECT_EQ(lDetached.GetEntity(), nullptr);
}

}  // namespace
