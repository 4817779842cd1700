// Triangulation of meshes, patches and NURBS surfaces, the skin-link
// redistribution, and the in-place replacement on a node with its shape
// animation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "attributes/kvyngeometryconverter.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynshape.h"
#include "attributes/kvynsurfaceevaluator.h"
#include "attributes/kvynweightedmapping.h"
#include "curves/kfcurve.h"
#include "kernel/math/klayout.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

using namespace vynsdk_400;

namespace {

// Runs a geometry converter on small meshes, patches and NURBS surfaces and compares the triangles
// with results worked out by hand. The fixture holds one manager that creates the objects and one
// converter bound to it; helpers add polygons, build a flat Bezier patch and read a result polygon
// back as a list of control points. The mesh tests follow each triangle corner to its source
// polygon vertex, and the surface tests check grid size, corner order and UVs. The link tests call
// the converter's protected step directly with a hand-made weighted mapping. The last group
// attaches geometry to a node, converts it there and reads the shape keys back through the node.
typedef KVynLayerElement E;

// The protected steps, reachable for the tests.
struct Converter : KVynGeometryConverter {
    explicit Converter(KVynSdkManager& pManager) : KVynGeometryConverter(pManager) {}
    using KVynGeometryConverter::ConvertLinks;
    using KVynGeometryConverter::TriangulateContinuousSurface;
};

// The corner count is taken from the mesh, not assumed to be three, so a result polygon of the
// wrong size shows up as a vector of the wrong length in the comparison.
std::vector<int> Triangle(KVynMesh const& pMesh, int pPolygon) {
    std::vector<int> lCorners;
    for (int v = 0; v < pMesh.GetPolygonSize(pPolygon); ++v) lCorners.push_back(pMesh.GetPolygonVertex(pPolygon, v));
    return lCorners;
}

// The corners are consecutive control points from pFirst to pFirst + pSize - 1. Expected corners
// can therefore be written as a local corner number plus pFirst.
void AddPolygon(KVynMesh& pMesh, int pFirst, int pSize, int pMaterial, int pGroup) {
    pMesh.BeginPolygon(pMaterial, -1, pGroup);
    for (int k = 0; k < pSize; ++k) pMesh.AddPolygon(pFirst + k, -1);
    pMesh.EndPolygon();
}

class GeometryConverterTest : public ::testing::Test {
protected:
    GeometryConverterTest() : mConverter(mManager) {}

    // A 4 x 4 Bezier patch over [0, 3] x [0, 3] in z = 0, step 4.
    KVynPatch* BezierPatch() {
        KVynPatch* lPatch = mManager.CreateKVynPatch();
        lPatch->InitControlPoints(4, KVynPatch::eBezier, 4, KVynPatch::eBezier);
        lPatch->SetStep(4, 4);
        KVynVector4* lPoints = lPatch->GetControlPoints();
        // The control point for (u, v) sits at v * 4 + u, and its x and y are u and v themselves.
        // The points are evenly spaced, so the surface is flat and sampled x and y run evenly from
        // 0 to 3, which lets tests predict positions from grid indexes.
        for (int v = 0; v < 4; ++v)
            for (int u = 0; u < 4; ++u) lPoints[v * 4 + u] = KVynVector4(u, v, 0.0, 1.0);
        return lPatch;
    }

    // The manager must stay declared before the converter. Members are initialised in declaration
    // order and the converter's constructor takes the manager; they are destroyed in reverse, so
    // the converter goes first.
    KVynSdkManager mManager;
    Converter mConverter;
};

// ---- Meshes

TEST_F(GeometryConverterTest, PolygonsOfAnySizeSplitFromBothEnds) {
    struct Case {
        int n;
        std::vector<std::vector<int>> first;  // leading triangles, local corners
    };
    // The split starts with (0, 1, 2) and (2, 3, 0), then takes corners alternately from the two
    // ends of what is left. For n = 6 the open edge is then 0-3: corner 5 gives (0, 3, 5), the
    // open edge becomes 3-5, and corner 4 closes it with (3, 4, 5). The 200 row lists only the
    // first four of its 198 triangles.
    Case const lCases[] = {
        {4, {{0, 1, 2}, {2, 3, 0}}},
        {5, {{0, 1, 2}, {2, 3, 0}, {0, 3, 4}}},
        {6, {{0, 1, 2}, {2, 3, 0}, {0, 3, 5}, {3, 4, 5}}},
        {200, {{0, 1, 2}, {2, 3, 0}, {0, 3, 199}, {3, 4, 199}}},
    };
    for (Case const& c : lCases) {
        SCOPED_TRACE(c.n);
        // A triangle, a two-vertex polygon, then the n-gon: the n-gon's
        // corners start at polygon-vertex 5 and control point 10.
        KVynMesh* lMesh = mManager.CreateKVynMesh();
        // Control points 5 to 9 belong to no polygon. The gap keeps control point numbers apart
        // from polygon-vertex numbers, so code that mixes up the two yields wrong corners here
        // instead of passing by luck.
        lMesh->InitControlPoints(10 + c.n);
        lMesh->AddMaterial(mManager.CreateKVynMaterial("A"), 0);
        lMesh->AddMaterial(mManager.CreateKVynMaterial("B"), 0);
        lMesh->InitMaterialIndices(KVynMesh::kMeshByPolygon);
        AddPolygon(*lMesh, 0, 3, 0, 7);
        AddPolygon(*lMesh, 3, 2, 0, 8);
        AddPolygon(*lMesh, 10, c.n, 1, 9);

        KVynMesh* lResult = mConverter.TriangulateMesh(lMesh);
        ASSERT_NE(lResult, nullptr);
        // The triangle gives one polygon, the two-vertex polygon gives none, and the n-gon gives n
        // - 2. For n = 200 that is 1 + 198 = 199, with the n-gon's triangles starting at result
        // polygon 1.
        ASSERT_EQ(lResult->GetPolygonCount(), 1 + (c.n - 2));
        EXPECT_EQ(Triangle(*lResult, 0), (std::vector<int>{0, 1, 2}));
        for (size_t t = 0; t < c.first.size(); ++t) {
            std::vector<int> lWant;
            for (int k : c.first[t]) lWant.push_back(10 + k);
            EXPECT_EQ(Triangle(*lResult, static_cast<int>(t) + 1), lWant) << t;
        }
        // Every triangle follows the zig-zag split, whatever the size.
        std::vector<int> lLocal(static_cast<size_t>(3 * (c.n - 2)));
        // KTriangulation fills the buffer with local corner numbers and returns how many it wrote,
        // so the buffer must hold 3 * (n - 2) entries beforehand: 12 for n = 6. The literal
        // triangles above pin the start of the pattern independently; this comparison extends the
        // check to the whole polygon.
        ASSERT_EQ(KTriangulation(lLocal.data(), c.n), 3 * (c.n - 2));
        for (int t = 0; t < c.n - 2; ++t)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(lResult->GetPolygonVertex(t + 1, k), 10 + lLocal[static_cast<size_t>(3 * t + k)]);
        // Materials and groups follow the source polygon.
        int const* lMaterials = lResult->GetMaterialIndices();
        ASSERT_NE(lMaterials, nullptr);
        EXPECT_EQ(lMaterials[0], 0);
        // Source polygon 1, the dropped one, has material 0 and group 8. Copying attributes by
        // result index instead of source index would put those on triangle 1, where 1 and 9 are
        // expected.
        for (int t = 1; t < lResult->GetPolygonCount(); ++t) {
            EXPECT_EQ(lMaterials[t], 1);
            EXPECT_EQ(lResult->GetPolygonGroup(t), 9);
        }
        // The source is left as it was.
        EXPECT_EQ(lMesh->GetPolygonCount(), 3);
        EXPECT_EQ(lMesh->GetPolygonSize(2), c.n);
    }
}

TEST_F(GeometryConverterTest, EveryLayerFollowsTheTriangles) {
    // A quad and a pentagon. Layer 0: normals per polygon vertex, groups per
    // polygon. Layer 1 (the first with UVs): UVs per polygon vertex through
    // indexes and colours per polygon.
    KVynMesh* lMesh = mManager.CreateKVynMesh();
    lMesh->InitControlPoints(9);
    AddPolygon(*lMesh, 0, 4, -1, 0);
    AddPolygon(*lMesh, 4, 5, -1, 1);
    // Building the polygons made layer 0.
    ASSERT_EQ(lMesh->GetLayerCount(), 1);
    lMesh->CreateLayer();
    KVynLayerElementNormal* lNormals = new KVynLayerElementNormal;
    lNormals->mappingMode = E::kByPolygonVertex;
    // The x of each normal is its own polygon-vertex position, so a normal in the result tells
    // which source corner it was copied from.
    for (int k = 0; k < 9; ++k) lNormals->directArray.Add(KVynVector4(k, 0, 0, 1));
    lMesh->GetLayer(0)->SetNormals(lNormals);
    KVynLayerElementPolygonGroup* lGroups = new KVynLayerElementPolygonGroup;
    lGroups->mappingMode = E::kByPolygon;
    lGroups->directArray.Add(40);
    lGroups->directArray.Add(41);
    lMesh->GetLayer(0)->SetPolygonGroups(lGroups);
    KVynLayerElementUV* lUVs = new KVynLayerElementUV;
    lUVs->mappingMode = E::kByPolygonVertex;
    lUVs->referenceMode = E::kIndexToDirect;
    for (int k = 0; k < 9; ++k) {
        lUVs->directArray.Add(KVynVector2(k, k));
        // The indexes run backwards, so corner 0 refers to UV 8 and corner 8 to UV 0. A conversion
        // that wrote positions in place of the source's indexes would differ at nearly every
        // corner.
        lUVs->indexArray.Add(8 - k);
    }
    lMesh->GetLayer(1)->SetUVs(lUVs);
    KVynLayerElementVertexColor* lColors = new KVynLayerElementVertexColor;
    lColors->mappingMode = E::kByPolygon;
    lColors->directArray.Add(KVynColor(1, 0, 0, 1));
    lColors->directArray.Add(KVynColor(0, 0, 1, 1));
    lMesh->GetLayer(1)->SetVertexColors(lColors);

    KVynMesh* lResult = mConverter.TriangulateMesh(lMesh);
    ASSERT_EQ(lResult->GetPolygonCount(), 2 + 3);
    ASSERT_EQ(lResult->GetLayerCount(), 2);
    // Source polygon-vertex position of every triangle corner.
    std::vector<int> const lPositions = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 4, 7, 8};
    KVynLayerElementNormal* lNewNormals = lResult->GetLayer(0)->GetNormals();
    KVynLayerElementUV* lNewUVs = lResult->GetLayer(1)->GetUVs();
    ASSERT_EQ(lNewNormals->directArray.GetCount(), 15);
    ASSERT_EQ(lNewUVs->indexArray.GetCount(), 15);
    // Only the index array grows, from 9 to 15 entries. The UV values themselves stay shared, so
    // the direct array keeps its 9.
    EXPECT_EQ(lNewUVs->directArray.GetCount(), 9);
    for (int k = 0; k < 15; ++k) {
        EXPECT_EQ(lNewNormals->directArray[k][0], lPositions[static_cast<size_t>(k)]) << k;
        EXPECT_EQ(lNewUVs->indexArray[k], 8 - lPositions[static_cast<size_t>(k)]) << k;
        EXPECT_EQ(lResult->GetPolygonVertices()[k], lPositions[static_cast<size_t>(k)]) << k;
    }
    // The quad becomes two triangles and the pentagon three, so per-polygon entries are repeated 2
    // and 3 times. Group values were set to 40 and 41 so that each one equals 40 plus its source
    // polygon.
    std::vector<int> const lSourcePolygon = {0, 0, 1, 1, 1};
    KVynLayerElementPolygonGroup* lNewGroups = lResult->GetLayer(0)->GetPolygonGroups();
    KVynLayerElementVertexColor* lNewColors = lResult->GetLayer(1)->GetVertexColors();
    ASSERT_EQ(lNewGroups->directArray.GetCount(), 5);
    ASSERT_EQ(lNewColors->directArray.GetCount(), 5);
    for (int t = 0; t < 5; ++t) {
        int const s = lSourcePolygon[static_cast<size_t>(t)];
        EXPECT_EQ(lNewGroups->directArray[t], 40 + s);
        EXPECT_EQ(lNewColors->directArray[t], lColors->directArray[s]);
    }
}

TEST_F(GeometryConverterTest, TriangulateMeshGuards) {
    EXPECT_EQ(mConverter.TriangulateMesh(nullptr), nullptr);
    // Only degenerate polygons: none survive, nothing is read past the end.
    KVynMesh* lMesh = mManager.CreateKVynMesh();
    lMesh->InitControlPoints(3);
    AddPolygon(*lMesh, 0, 1, -1, 0);
    AddPolygon(*lMesh, 0, 2, -1, 0);
    // This polygon is opened but gets no corners and no EndPolygon call, which adds the case of
    // size 0 to the sizes 1 and 2 above. The control points are still expected in the result
    // although no polygon uses them.
    lMesh->BeginPolygon(-1, -1, 0);
    KVynMesh* lResult = mConverter.TriangulateMesh(lMesh);
    ASSERT_NE(lResult, nullptr);
    EXPECT_EQ(lResult->GetPolygonCount(), 0);
    EXPECT_EQ(lResult->GetControlPointsCount(), 3);
}

// ---- Surfaces

TEST_F(GeometryConverterTest, BezierPatchGivesAGridOfTrianglesWithOwnUVs) {
    KVynPatch* lPatch = BezierPatch();
    KVynMesh* lMesh = mConverter.TriangulatePatch(lPatch);
    ASSERT_NE(lMesh, nullptr);
    // Three steps between four points, each cut in 4, give 12 intervals and 13 samples a side. The
    // 12 x 12 quads make 288 triangles, and each quad has four UVs of its own, hence 576 rather
    // than 169.
    ASSERT_EQ(lMesh->GetControlPointsCount(), 13 * 13);
    EXPECT_EQ(lMesh->GetPolygonCount(), 2 * 12 * 12);
    ASSERT_EQ(lMesh->GetTextureUVCount(), 576);
    EXPECT_EQ(lMesh->GetNormalsMappingType(), KVynMesh::kMeshByControlPoint);
    KVynVector4 const* lPoints = lMesh->GetControlPoints();
    EXPECT_NEAR(lPoints[0][0], 0.0, 1e-12);
    EXPECT_NEAR(lPoints[12][0], 3.0, 1e-12);
    EXPECT_NEAR(lPoints[12 * 13 + 12][1], 3.0, 1e-12);
    for (int i = 0; i < lMesh->GetControlPointsCount(); ++i) ASSERT_EQ(lPoints[i][3], 1.0);
    // The first quad: (0,0), (0,1), (1,0) then (1,0), (0,1), (1,1).
    EXPECT_EQ(Triangle(*lMesh, 0), (std::vector<int>{0, 13, 1}));
    EXPECT_EQ(Triangle(*lMesh, 1), (std::vector<int>{1, 13, 14}));
    KVynVector2 const* lUVs = lMesh->GetTextureUV();
    EXPECT_EQ(lUVs[0][0], 0.0);
    EXPECT_EQ(lUVs[0][1], 0.0);
    // The last quad's far corner is (1, 1); the first quad's UVs are its
    // own four.
    EXPECT_DOUBLE_EQ(lUVs[575][0], 1.0);
    EXPECT_DOUBLE_EQ(lUVs[575][1], 1.0);
    // Within a quad the UVs are numbered (0,0), (1,0), (0,1), (1,1), while the triangle's corners
    // go (0,0), (0,1), (1,0). That is why corners 0, 1, 2 read UVs 0, 2, 1. The third triangle
    // begins the second quad, so its first UV is 4.
    EXPECT_EQ(lMesh->GetTextureUVIndex(0, 0), 0);
    EXPECT_EQ(lMesh->GetTextureUVIndex(0, 1), 2);
    EXPECT_EQ(lMesh->GetTextureUVIndex(0, 2), 1);
    EXPECT_EQ(lMesh->GetTextureUVIndex(1, 2), 3);
    EXPECT_EQ(lMesh->GetTextureUVIndex(2, 0), 4);
}

TEST_F(GeometryConverterTest, ClosedDirectionWrapsToTheFirstColumn) {
    KVynPatch* lPatch = mManager.CreateKVynPatch();
    int const n = 5;
    lPatch->InitControlPoints(n, KVynPatch::eBSpline, 4, KVynPatch::eBezier);
    lPatch->SetStep(2, 1);
    lPatch->SetClosed(true, false);
    KVynVector4* lPoints = lPatch->GetControlPoints();
    for (int v = 0; v < 4; ++v)
        for (int u = 0; u < n; ++u)
            lPoints[v * n + u] = KVynVector4(std::cos(u * 1.2566), std::sin(u * 1.2566), v, 1.0);
    KVynMesh* lMesh = mConverter.TriangulatePatch(lPatch);
    // A closed direction gets no extra end column: 5 points at step 2 give 10 columns, not 11, and
    // the last column of quads joins column 9 to column 0. With 4 rows this makes 10 * 3 quads, or
    // 60 triangles.
    int const X = n * 2;
    int const Y = 4;  // Bezier, step 1: 3 samples + the end
    ASSERT_EQ(lMesh->GetControlPointsCount(), X * Y);
    ASSERT_EQ(lMesh->GetPolygonCount(), 2 * X * (Y - 1));
    // The closing quad of row 0: (X-1, 0), (X-1, 1), (0, 0), with u = 1.
    int const lClosing = 2 * (X - 1);
    EXPECT_EQ(Triangle(*lMesh, lClosing), (std::vector<int>{X - 1, 2 * X - 1, 0}));
    KVynVector2 const* lUVs = lMesh->GetTextureUV();
    // Corner 2 of the closing triangle is sample 0, which has u = 0 in the first quad but must
    // have u = 1 here. One UV per sample could not hold both values; UVs owned by each quad can.
    // The other edge of the closing quad lies at 9 / 10.
    int const lFar = lMesh->GetTextureUVIndex(lClosing, 2);
    EXPECT_DOUBLE_EQ(lUVs[lFar][0], 1.0);
    EXPECT_DOUBLE_EQ(lUVs[lMesh->GetTextureUVIndex(lClosing, 0)][0], (X - 1) / double(X));
}

TEST_F(GeometryConverterTest, SurfaceUVsGoToTheFirstUVLayer) {
    KVynPatch* lPatch = BezierPatch();
    lPatch->CreateLayer();
    lPatch->CreateLayer();
    // The element is left empty because its presence alone should select the layer. Layer 0 has no
    // UVs, so the generated ones are expected in layer 1 and layer 0 must stay without.
    lPatch->GetLayer(1)->SetUVs(new KVynLayerElementUV);
    KVynMesh* lMesh = mConverter.TriangulatePatch(lPatch);
    ASSERT_EQ(lMesh->GetLayerCount(), 2);
    EXPECT_EQ(lMesh->GetLayer(0)->GetUVs(), nullptr);
    KVynLayerElementUV* lUVs = lMesh->GetLayer(1)->GetUVs();
    ASSERT_NE(lUVs, nullptr);
    EXPECT_EQ(lUVs->directArray.GetCount(), 576);
    ASSERT_EQ(lUVs->indexArray.GetCount(), 6 * 144);
    EXPECT_EQ(lUVs->indexArray[1], 2);
    EXPECT_EQ(lUVs->indexArray[6 * 144 - 1], 575);
}

TEST_F(GeometryConverterTest, NarrowGridsGiveNoQuads) {
    // A grid one sample wide: the quad loops must not run.
    for (unsigned int lWidth : {0u, 1u}) {
        KVynMesh* lMesh = mManager.CreateKVynMesh();
        lMesh->InitControlPoints(8);
        KVYNSurfaceEvaluator* lEvaluator = VYNCreateGeneralUniformSurface(KVynPatch::eLinear, KVynPatch::eLinear);
        mConverter.TriangulateContinuousSurface(lMesh, lEvaluator, lWidth, 8, false);
        mConverter.TriangulateContinuousSurface(lMesh, lEvaluator, 8, lWidth, false);
        // The evaluator is created by the test and used for both calls, so the test releases it,
        // through Destroy and not with delete.
        lEvaluator->Destroy(0);
        EXPECT_EQ(lMesh->GetPolygonCount(), 0);
    }
    // Surfaces that cannot be sampled give meshes without points.
    KVynPatch* lShort = mManager.CreateKVynPatch();
    lShort->InitControlPoints(4, KVynPatch::eBezier, 4, KVynPatch::eBezier);
    lShort->SetStep(4, 4);
    // The qualified call resizes only the base class's point array to 3, without going through the
    // patch's own two-count version again. The 4 x 4 layout set above needs 16 points, so sampling
    // has to compare the layout with the actual array size.
    lShort->KVynLayerContainer::InitControlPoints(3);
    KVynMesh* lMesh = mConverter.TriangulatePatch(lShort);
    ASSERT_NE(lMesh, nullptr);
    EXPECT_EQ(lMesh->GetPolygonCount(), 0);
    // Steps from a file: negative, zero, or far too fine.
    for (int lStep : {-1, 0, 10000000}) {
        SCOPED_TRACE(lStep);
        KVynPatch* lHostile = BezierPatch();
        lHostile->SetStep(lStep, 4);
        KVynMesh* lSampled = mConverter.TriangulatePatch(lHostile);
        ASSERT_NE(lSampled, nullptr);
        EXPECT_EQ(lSampled->GetPolygonCount(), 0);
        EXPECT_EQ(lSampled->GetControlPointsCount(), 0);
    }
    // A NURBS surface of order 0, and one whose knots were never laid out.
    KVynNurb* lOrderless = mManager.CreateKVynNurb();
    lOrderless->InitControlPoints(4, KVynNurb::eOpen, 4, KVynNurb::eOpen);
    lOrderless->SetStep(4, 4);
    EXPECT_EQ(mConverter.TriangulateNurb(lOrderless)->GetPolygonCount(), 0);
    KVynNurb* lBare = mManager.CreateKVynNurb();
    lBare->KVynLayerContainer::InitControlPoints(16);
    EXPECT_EQ(mConverter.TriangulateNurb(lBare)->GetPolygonCount(), 0);
    // A null surface gives a null result, whereas a surface that cannot be sampled gives a mesh
    // with nothing in it. Callers have to tell the two apart.
    EXPECT_EQ(mConverter.TriangulatePatch(nullptr), nullptr);
    EXPECT_EQ(mConverter.TriangulateNurb(nullptr), nullptr);
}

TEST_F(GeometryConverterTest, OpenBicubicNurbMatchesTheBezierPatch) {
    for (int lType : {int(KVynNurb::eOpen), 3}) {
        SCOPED_TRACE(lType);
        KVynNurb* lNurb = mManager.CreateKVynNurb();
        // The order is set before InitControlPoints, and the assertion after it checks the
        // resulting knot count, 4 points + order 4 = 8. The loop that fills both knot vectors
        // relies on that size.
        lNurb->SetOrder(4, 4);
        lNurb->InitControlPoints(4, static_cast<KVynNurb::ENurbType>(lType), 4,
                                 static_cast<KVynNurb::ENurbType>(lType));
        ASSERT_EQ(lNurb->GetUKnotCount(), 8);
        lNurb->SetStep(4, 4);
        // Four knots at 0 and four at 1 leave a single span clamped at both ends, where the cubic
        // B-spline basis equals the Bezier basis. One span at step 4 gives 5 samples a side: 25
        // points, 16 quads, 32 triangles and 64 UVs.
        for (int k = 0; k < 8; ++k) lNurb->GetUKnotVector()[k] = lNurb->GetVKnotVector()[k] = k < 4 ? 0.0 : 1.0;
        KVynVector4* lPoints = lNurb->GetControlPoints();
        for (int v = 0; v < 4; ++v)
            for (int u = 0; u < 4; ++u) lPoints[v * 4 + u] = KVynVector4(u, v, 0.0, 2.0);
        KVynMesh* lMesh = mConverter.TriangulateNurb(lNurb);
        ASSERT_EQ(lMesh->GetControlPointsCount(), 25);
        EXPECT_EQ(lMesh->GetPolygonCount(), 32);
        EXPECT_EQ(lMesh->GetTextureUVCount(), 64);
        EXPECT_NEAR(lMesh->GetControlPoints()[0][0], 0.0, 1e-9);
        // With the same weight 2 on each point the weights cancel out: the far corner stays at x =
        // 3. Dividing the stored coordinate by its weight alone would give 1.5.
        EXPECT_NEAR(lMesh->GetControlPoints()[24][0], 3.0, 1e-6);
        EXPECT_EQ(lMesh->GetControlPoints()[24][3], 1.0);
        // The source's weights are not touched.
        EXPECT_EQ(lNurb->GetControlPoints()[5][3], 2.0);
    }
}

TEST_F(GeometryConverterTest, ShapesAndLinksFollowTheSamples) {
    KVynPatch* lPatch = BezierPatch();
    KVynShape* lShape = mManager.CreateKVynShape();
    lShape->InitControlPoints(16);
    // A shape holds full positions, not offsets, so it is the patch's points raised by 1 in z. The
    // added vector has 0 as its fourth component to leave the weights at 1. Every sample of the
    // shape should then lie at z = 1.
    for (int i = 0; i < 16; ++i) lShape->GetControlPoints()[i] = lPatch->GetControlPoints()[i] + KVynVector4(0, 0, 1, 0);
    ASSERT_EQ(lPatch->AddShape(lShape, "Lift"), 0);
    KVynLink* lLink = mManager.CreateKVynLink();
    lLink->SetLinkMode(KVynLink::kLinkNormalize);
    lLink->SetUserData("id", "data");
    for (int i = 0; i < 16; ++i) lLink->AddControlPointIndex(i, 1.0);
    lPatch->AddLink(lLink);

    KVynMesh* lMesh = mConverter.TriangulatePatch(lPatch);
    ASSERT_EQ(lMesh->GetShapeCount(), 1);
    EXPECT_STREQ(lMesh->GetShapeName(0), "Lift");
    KVynShape* lNewShape = lMesh->GetShape(0);
    ASSERT_EQ(lNewShape->GetControlPointsCount(), 169);
    for (int i = 0; i < 169; ++i) ASSERT_NEAR(lNewShape->GetControlPoints()[i][2], 1.0, 1e-9);
    ASSERT_NE(lNewShape->GetNormals(), nullptr);
    // One link over every sample, each weight 1 (the full old point weight
    // shared out over the samples it reaches).
    ASSERT_EQ(lMesh->GetLinkCount(), 1);
    KVynLink* lNewLink = lMesh->GetLink(0);
    EXPECT_NE(lNewLink, lLink);
    // The mode changes from normalize to total 1 because the conversion itself already divides the
    // weights by their sum over the links.
    EXPECT_EQ(lNewLink->GetLinkMode(), KVynLink::kLinkTotal1);
    EXPECT_EQ(lNewLink->GetUserData(), KString("data"));
    ASSERT_EQ(lNewLink->GetControlPointIndicesCount(), 169);
    for (int i = 0; i < 169; ++i) {
        EXPECT_EQ(lNewLink->GetControlPointIndices()[i], i);
        EXPECT_NEAR(lNewLink->GetControlPointWeights()[i], 1.0, 1e-9);
    }
}

TEST_F(GeometryConverterTest, ShapeShortOfPointsReadsTheSurfaceForTheRest) {
    KVynPatch* lPatch = BezierPatch();
    KVynShape* lShape = mManager.CreateKVynShape();
    lShape->InitControlPoints(4);
    // Only the first row, where y = 0, is given to the shape. The other rows have y from 1 to 3,
    // which is why the comparison below looks at y: filling the remaining points with zeros would
    // flatten the shape and fail.
    for (int i = 0; i < 4; ++i) lShape->GetControlPoints()[i] = lPatch->GetControlPoints()[i];
    ASSERT_EQ(lPatch->AddShape(lShape, "Short"), 0);
    KVynMesh* lMesh = mConverter.TriangulatePatch(lPatch);
    ASSERT_EQ(lMesh->GetShapeCount(), 1);
    KVynShape* lNew = lMesh->GetShape(0);
    ASSERT_EQ(lNew->GetControlPointsCount(), lMesh->GetControlPointsCount());
    // Same points as the surface: the missing ones were the surface's own.
    for (int i = 0; i < lMesh->GetControlPointsCount(); ++i)
        ASSERT_NEAR(lNew->GetControlPoints()[i][1], lMesh->GetControlPoints()[i][1], 1e-12) << i;
}

// ---- Links

TEST_F(GeometryConverterTest, LinkConversionTable) {
    // Two old points, three new ones: new 0 = old 0, new 1 = old 1, new 2 =
    // their mean.
    struct Case {
        KVynLink::ELinkMode mode;
        // Each inner list is one link and each pair is a control point index with its weight. The
        // expected pairs are compared by position, so new points must come out in ascending order,
        // and points that receive no weight must have no entry.
        std::vector<std::vector<std::pair<int, double>>> links;
        KVynLink::ELinkMode wantMode;
        std::vector<std::vector<std::pair<int, double>>> want;
    };
    // In the normalize case old point 1 has weights 0.5 and 1.5, which become 0.25 and 0.75. New
    // point 2 averages both old points: (1.0 + 0.25) / 2 = 0.625 for the first link and (0 + 0.75)
    // / 2 = 0.375 for the second. The additive case skips the first step, so the first link gets
    // (1.0 + 0.5) / 2 = 0.75.
    Case const lCases[] = {
        // Normalize: each old point's weights shared over the links first.
        {KVynLink::kLinkNormalize,
         {{{0, 1.0}, {1, 0.5}}, {{1, 1.5}}},
         KVynLink::kLinkTotal1,
         {{{0, 1.0}, {1, 0.25}, {2, 0.625}}, {{1, 0.75}, {2, 0.375}}}},
        {KVynLink::kLinkAdditive,
         {{{0, 1.0}, {1, 0.5}}, {{1, 1.5}}},
         KVynLink::kLinkAdditive,
         {{{0, 1.0}, {1, 0.5}, {2, 0.75}}, {{1, 1.5}, {2, 0.75}}}},
        // Negative weights come out positive; an index naming no point is
        // dropped.
        {KVynLink::kLinkTotal1, {{{0, -0.5}, {7, 1.0}}}, KVynLink::kLinkTotal1, {{{0, 0.5}, {2, 0.25}}}},
    };
    for (Case const& c : lCases) {
        SCOPED_TRACE(int(c.mode));
        KArrayTemplate<KVynLink*> lOld;
        for (auto const& lWeights : c.links) {
            KVynLink* lLink = mManager.CreateKVynLink();
            lLink->SetLinkMode(c.mode);
            for (auto const& w : lWeights) lLink->AddControlPointIndex(w.first, w.second);
            lOld.Add(lLink);
        }
        KVynWeightedMapping lMapping(2, 3);
        // The arguments are old point, new point and ratio. Ratios count relative to their sum for
        // the new point, so this lone 2.0 acts as 2 / 2 = 1 and new point 0 keeps the old weight
        // unscaled.
        lMapping.Add(0, 0, 2.0);
        lMapping.Add(1, 1, 1.0);
        lMapping.Add(0, 2, 1.0);
        lMapping.Add(1, 2, 1.0);
        KArrayTemplate<KVynLink*> lNew;
        mConverter.ConvertLinks(lOld, 2, lNew, 3, &lMapping);
        ASSERT_EQ(lNew.GetCount(), static_cast<int>(c.want.size()));
        for (int i = 0; i < lNew.GetCount(); ++i) {
            EXPECT_EQ(lNew[i]->GetLinkMode(), c.wantMode);
            auto const& lWant = c.want[static_cast<size_t>(i)];
            ASSERT_EQ(lNew[i]->GetControlPointIndicesCount(), static_cast<int>(lWant.size())) << i;
            for (size_t k = 0; k < lWant.size(); ++k) {
                EXPECT_EQ(lNew[i]->GetControlPointIndices()[k], lWant[k].first);
                EXPECT_NEAR(lNew[i]->GetControlPointWeights()[k], lWant[k].second, 1e-12);
            }
        }
    }
}

TEST_F(GeometryConverterTest, NewLinksKeepNodesDataAndTransforms) {
    KVynNode* lBone = mManager.CreateKVynNode("Bone");
    KVynNode* lModel = mManager.CreateKVynNode("Model");
    KVynLink* lWithParent = mManager.CreateKVynLink();
    lWithParent->SetLink(lBone);
    lWithParent->SetAssociateModel(lModel);
    lWithParent->SetUserData("key", "value");
    lWithParent->SetTransformT(KVynVector4(1, 2, 3, 1));
    lWithParent->SetTransformLinkR(KVynVector4(10, 20, 30, 1));
    lWithParent->SetTransformAssociateModelS(KVynVector4(2, 2, 2, 1));
    lWithParent->SetTransformParentT(KVynVector4(4, 5, 6, 1));
    lWithParent->SetTransformParentS(KVynVector4(3, 3, 3, 1));
    lWithParent->AddControlPointIndex(0, 1.0);
    // This link never has a parent transform set. It checks that the conversion copies that
    // transform only when the source has one, since writing it regardless would turn the flag on
    // in the new link.
    KVynLink* lWithout = mManager.CreateKVynLink();
    lWithout->AddControlPointIndex(0, 1.0);
    KArrayTemplate<KVynLink*> lOld;
    lOld.Add(lWithParent);
    lOld.Add(lWithout);
    // One old point maps to one new point with ratio 1, so both links survive with their weight
    // and the test can look at the other properties alone.
    KVynWeightedMapping lMapping(1, 1);
    lMapping.Add(0, 0, 1.0);
    KArrayTemplate<KVynLink*> lNew;
    mConverter.ConvertLinks(lOld, 1, lNew, 1, &lMapping);
    ASSERT_EQ(lNew.GetCount(), 2);
    KVynVector4 v;
    EXPECT_EQ(lNew[0]->GetLink(), lBone);
    EXPECT_EQ(lNew[0]->GetAssociateModel(), lModel);
    EXPECT_EQ(lNew[0]->GetUserDataID(), KString("key"));
    EXPECT_EQ(lNew[0]->GetTransformT(v)[2], 3.0);
    EXPECT_EQ(lNew[0]->GetTransformLinkR(v)[1], 20.0);
    EXPECT_EQ(lNew[0]->GetTransformAssociateModelS(v)[0], 2.0);
    EXPECT_TRUE(lNew[0]->IsTransformParentSet());
    EXPECT_EQ(lNew[0]->GetTransformParentT(v)[1], 5.0);
    EXPECT_EQ(lNew[0]->GetTransformParentS(v)[2], 3.0);
    EXPECT_FALSE(lNew[1]->IsTransformParentSet());
}

// ---- In place

class InPlaceTest : public GeometryConverterTest {
protected:
    // A node with the takes Default and Second; every take's Smile channel
    // gets keys of its own.
    KVynNode* Attach(KVynGeometry* pGeometry) {
        KVynNode* lNode = mManager.CreateKVynNode("Face");
        lNode->CreateTakeNode("Second");
        lNode->SetNodeAttribute(pGeometry);
        KVynShape* lShape = mManager.CreateKVynShape();
        lShape->InitControlPoints(pGeometry->GetControlPointsCount());
        EXPECT_EQ(pGeometry->AddShape(lShape, "Smile"), 0);
        for (int t = 0; t < 2; ++t) {
            KFCurve* lCurve = pGeometry->GetShapeChannel(lNode->GetTakeNode(t), 0);
            EXPECT_NE(lCurve, nullptr);
            // Take 0 gets the values 1 and 10, take 1 gets 2 and 20. The sets differ, so keys
            // copied to the wrong take, or one take copied to both, are noticed. KeyAppendFast is
            // called in rising time order.
            lCurve->KeyAppendFast(KTime(10), float(t + 1));
            lCurve->KeyAppendFast(KTime(20), float(10 * (t + 1)));
        }
        return lNode;
    }
    void ExpectKeys(KVynNode* pNode) {
        // The geometry is fetched from the node on each call, because a successful conversion
        // replaces the node's attribute and a pointer kept from before would refer to the old
        // object.
        KVynGeometry* lGeometry = pNode->GetGeometry();
        ASSERT_NE(lGeometry, nullptr);
        for (int t = 0; t < 2; ++t) {
            SCOPED_TRACE(t);
            KFCurve* lCurve = lGeometry->GetShapeChannel(pNode->GetTakeNode(t), 0);
            ASSERT_NE(lCurve, nullptr);
            ASSERT_EQ(lCurve->KeyGetCount(), 2);
            EXPECT_EQ(lCurve->KeyGet(0).GetValue(), float(t + 1));
            EXPECT_EQ(lCurve->KeyGet(1).GetValue(), float(10 * (t + 1)));
        }
    }
};

TEST_F(InPlaceTest, MeshKeepsTheShapeKeysOfEveryTake) {
    KVynMesh* lMesh = mManager.CreateKVynMesh();
    lMesh->InitControlPoints(4);
    AddPolygon(*lMesh, 0, 4, -1, 0);
    KVynNode* lNode = Attach(lMesh);
    ASSERT_TRUE(mConverter.TriangulateInPlace(lNode));
    ASSERT_NE(lNode->GetMesh(), nullptr);
    EXPECT_EQ(lNode->GetMesh()->GetPolygonCount(), 2);
    EXPECT_EQ(lNode->GetMesh()->GetShapeCount(), 1);
    ExpectKeys(lNode);
}

TEST_F(InPlaceTest, PatchBecomesAMesh) {
    KVynNode* lNode = Attach(BezierPatch());
    ASSERT_TRUE(mConverter.TriangulateInPlace(lNode));
    EXPECT_EQ(lNode->GetPatch(), nullptr);
    ASSERT_NE(lNode->GetMesh(), nullptr);
    EXPECT_EQ(lNode->GetMesh()->GetPolygonCount(), 288);
    ExpectKeys(lNode);
}

TEST_F(InPlaceTest, NothingToConvert) {
    EXPECT_FALSE(mConverter.TriangulateInPlace(nullptr));
    KVynNode* lEmpty = mManager.CreateKVynNode("Empty");
    EXPECT_FALSE(mConverter.TriangulateInPlace(lEmpty));
    EXPECT_EQ(lEmpty->GetNodeAttribute(), nullptr);
}

// An open NURBS surface of the given order with order + 1 points a side
// (two spans), clamped uniform knots, points on a gentle bump.
KVynNurb* OpenNurb(KVynSdkManager& pManager, unsigned int pOrder) {
    KVynNurb* lNurb = pManager.CreateKVynNurb();
    // With n = order + 1 there are 2 * order + 1 knots: order zeros, a single 1 and order twos.
    // For order 4 that is 0 0 0 0 1 2 2 2 2, giving the spans 0 to 1 and 1 to 2.
    int const n = static_cast<int>(pOrder) + 1;
    lNurb->SetOrder(pOrder, pOrder);
    lNurb->InitControlPoints(n, KVynNurb::eOpen, n, KVynNurb::eOpen);
    lNurb->SetStep(2, 2);
    for (double* t : {lNurb->GetUKnotVector(), lNurb->GetVKnotVector()})
        for (int k = 0; k < n + static_cast<int>(pOrder); ++k)
            t[k] = k < static_cast<int>(pOrder) ? 0.0 : (k < n ? 1.0 : 2.0);
    for (int v = 0; v < n; ++v)
        for (int u = 0; u < n; ++u) lNurb->GetControlPoints()[v * n + u] = KVynVector4(u, v, 0.1 * u * v, 1.0);
    return lNurb;
}

TEST_F(InPlaceTest, NurbsOfOrderAboveFourBecomeMeshes) {
    // Two spans of step 2 a side: 5 x 5 samples, 32 triangles, whatever
    // the order.
    for (unsigned int lOrder : {2u, 4u, 5u, 9u}) {
        SCOPED_TRACE(lOrder);
        KVynNode* lNode = Attach(OpenNurb(mManager, lOrder));
        ASSERT_TRUE(mConverter.TriangulateInPlace(lNode));
        KVynMesh* lMesh = lNode->GetMesh();
        ASSERT_NE(lMesh, nullptr);
        EXPECT_EQ(lMesh->GetControlPointsCount(), 25);
        EXPECT_EQ(lMesh->GetPolygonCount(), 32);
        // Clamped ends: the first sample is the first control point.
        EXPECT_EQ(lMesh->GetControlPoints()[0][0], 0.0);
        EXPECT_EQ(lMesh->GetControlPoints()[0][1], 0.0);
        ExpectKeys(lNode);
    }
}

TEST_F(InPlaceTest, SurfaceThatCannotBeSampledStays) {
    // Decreasing knots, and a patch of step 0: false,
    // and the node keeps its surface and its keys.
    KVynNurb* lBadKnots = OpenNurb(mManager, 5);
    // For order 5 the knots are five zeros, a 1 at index 5 and twos from index 6. Writing -1 at
    // index 6 puts a drop right after the 1.
    lBadKnots->GetUKnotVector()[6] = -1.0;
    KVynNode* lNode = Attach(lBadKnots);
    EXPECT_FALSE(mConverter.TriangulateInPlace(lNode));
    EXPECT_EQ(lNode->GetNurb(), lBadKnots);
    EXPECT_EQ(lNode->GetMesh(), nullptr);
    ExpectKeys(lNode);
    KVynPatch* lPatch = BezierPatch();
    lPatch->SetStep(0, 4);
    KVynNode* lPatchNode = Attach(lPatch);
    // TriangulatePatch answers a step of 0 with an empty mesh, not with null. The in-place
    // conversion must therefore look at what the mesh contains before replacing anything, or the
    // node would lose its surface to an empty mesh.
    EXPECT_FALSE(mConverter.TriangulateInPlace(lPatchNode));
    EXPECT_EQ(lPatchNode->GetPatch(), lPatch);
}

}  // namespace
