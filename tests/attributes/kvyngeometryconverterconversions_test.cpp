// Conversions that change a geometry's layout without sampling it: patch to
// NURBS with its knots, the NURBS U/V exchange with shapes, per-point
// elements and links, and per-point normals from per-polygon-vertex ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "attributes/kvyngeometryconverter.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynshape.h"
#include "curves/kfcurve.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

using namespace vynsdk_400;

namespace {

// Checks three geometry conversions that rearrange data instead of sampling surfaces: patch to
// NURBS, the exchange of a NURBS surface's U and V, and the split of mesh points so that each
// polygon vertex has its own. A shared fixture supplies a manager, the converter under test and a
// patch builder, and two derived fixtures add a small NURBS surface and a cube. Sources are filled
// with values that encode their own index or position, so an element that lands in the wrong slot
// shows up as a wrong number. Each group also covers refusals, where the result is null or false;
// the in-place conversions must then leave their input as it was.
typedef KVynLayerElement E;

// Copies the range from pKnots up to, but not including, pKnots + pCount, so that whole knot
// vectors compare with one EXPECT_EQ. pCount must not exceed the array's real length, which is why
// callers pass the matching knot count of the same surface.
std::vector<double> Knots(double const* pKnots, int pCount) { return std::vector<double>(pKnots, pKnots + pCount); }

// The converter is created by the manager and handed back to it. mManager must stay declared
// before mConverter, because members are initialised in declaration order and the reference is
// bound to what the manager creates. The destructor body runs before members are destroyed, so the
// manager still exists when it takes the converter back.
class ConversionsTest : public ::testing::Test {
protected:
    ConversionsTest() : mConverter(*mManager.CreateKVynGeometryConverter()) {}
    ~ConversionsTest() override { mManager.DestroyKVynGeometryConverter(&mConverter); }

    // Builds a patch whose point i is (i, 2i, 3i) with weight 0.5, so a component gives away the
    // index it came from and a weight of 1 after conversion cannot have been copied from here. The
    // types arrive as int and are cast, which lets a test pass a plain number such as 9. The steps
    // 3 and 5 differ so that a mix-up of U and V is visible.
    KVynPatch* Patch(int pUCount, int pUType, bool pUClosed, int pVCount, int pVType, bool pVClosed) {
        KVynPatch* lPatch = mManager.CreateKVynPatch();
        lPatch->InitControlPoints(pUCount, static_cast<KVynPatch::EPatchType>(pUType), pVCount,
                                  static_cast<KVynPatch::EPatchType>(pVType));
        lPatch->SetClosed(pUClosed, pVClosed);
        lPatch->SetStep(3, 5);
        KVynVector4* lPoints = lPatch->GetControlPoints();
        for (int i = 0; i < pUCount * pVCount; ++i) lPoints[i] = KVynVector4(i, 2 * i, 3 * i, 0.5);
        return lPatch;
    }

    KVynSdkManager mManager;
    KVynGeometryConverter& mConverter;
};

// ---- Patch to NURBS

TEST_F(ConversionsTest, PatchToNurbKnotTable) {
    // One row holds the patch's layout in both directions and the orders, NURBS types and knots
    // expected from it. The lengths of uKnots and vKnots also serve as the expected knot counts.
    struct Case {
        int uCount, uType;
        bool uClosed;
        int vCount, vType;
        bool vClosed;
        unsigned int uOrder, vOrder;
        int uNurbType, vNurbType;
        std::vector<double> uKnots, vKnots;
    };
    // The 7-point Bezier row has two cubic segments sharing a point: 7 + 4 = 11 knots, with the
    // inner knot 1 repeated three times between fourfold ends. Closed Linear with 3 points has one
    // span more than an open one, giving 0, 0, 1, 2, 3, 3. Open BSpline with 4 points has 4 + 4 =
    // 8 evenly spaced knots and no repeated ends, although its type is eOpen.
    Case const lCases[] = {
        {7, KVynPatch::eBezier, false, 4, KVynPatch::eBezier, false, 4, 4, KVynNurb::eOpen, KVynNurb::eOpen,
         {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}, {0, 0, 0, 0, 1, 1, 1, 1}},
        // Closed Bezier stays open; closed BSpline is periodic with n + 7
        // knots; open Linear is order 2.
        {5, KVynPatch::eBSpline, true, 3, KVynPatch::eLinear, false, 4, 2, KVynNurb::ePeriodic, KVynNurb::eOpen,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 0, 1, 2, 2}},
        {3, KVynPatch::eLinear, true, 4, KVynPatch::eBezier, true, 2, 4, KVynNurb::eClosed, KVynNurb::eOpen,
         {0, 0, 1, 2, 3, 3}, {0, 0, 0, 0, 1, 1, 1, 1}},
        {4, KVynPatch::eBSpline, false, 4, KVynPatch::eBSpline, false, 4, 4, KVynNurb::eOpen, KVynNurb::eOpen,
         {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (Case const& c : lCases) {
        // A failure inside the loop reports this number. Its uCount part differs in each row, so
        // it tells which row failed.
        SCOPED_TRACE(c.uCount * 100 + c.uType * 10 + c.vType);
        KVynPatch* lPatch = Patch(c.uCount, c.uType, c.uClosed, c.vCount, c.vType, c.vClosed);
        KVynNurb* lNurb = mConverter.ConvertPatchToNurb(lPatch);
        ASSERT_NE(lNurb, nullptr);
        EXPECT_EQ(lNurb->GetUOrder(), c.uOrder);
        EXPECT_EQ(lNurb->GetVOrder(), c.vOrder);
        EXPECT_EQ(lNurb->GetNurbUType(), c.uNurbType);
        EXPECT_EQ(lNurb->GetNurbVType(), c.vNurbType);
        EXPECT_EQ(lNurb->GetUCount(), c.uCount);
        EXPECT_EQ(lNurb->GetVCount(), c.vCount);
        EXPECT_EQ(lNurb->GetUStep(), 3);
        EXPECT_EQ(lNurb->GetVStep(), 5);
        // The counts are asserted before the vectors are compared. A wrong count ends the test
        // here with a short message instead of a dump of two unequal lists.
        ASSERT_EQ(lNurb->GetUKnotCount(), static_cast<int>(c.uKnots.size()));
        ASSERT_EQ(lNurb->GetVKnotCount(), static_cast<int>(c.vKnots.size()));
        EXPECT_EQ(Knots(lNurb->GetUKnotVector(), lNurb->GetUKnotCount()), c.uKnots);
        EXPECT_EQ(Knots(lNurb->GetVKnotVector(), lNurb->GetVKnotCount()), c.vKnots);
        for (int i = 0; i < c.uCount; ++i) EXPECT_EQ(lNurb->GetUMultiplicityVector()[i], 1);
        ASSERT_EQ(lNurb->GetControlPointsCount(), c.uCount * c.vCount);
        for (int i = 0; i < c.uCount * c.vCount; ++i) {
            // Component 1 was set to 2i, so this confirms that points keep their order. The weight
            // was 0.5 in the patch and must come out as 1, which means the conversion sets patch
            // weights and does not carry them over.
            EXPECT_EQ(lNurb->GetControlPoints()[i][1], 2.0 * i);
            EXPECT_EQ(lNurb->GetControlPoints()[i][3], 1.0);
        }
    }
}

// Attaches one shape, one link and one layer to a patch and looks for each on the NURBS surface.
// The 4 x 4 patch has 16 points, and the shape is given the same number so that its entries match
// the patch's by index.
TEST_F(ConversionsTest, PatchToNurbCarriesShapesLinksAndLayers) {
    KVynPatch* lPatch = Patch(4, KVynPatch::eBezier, false, 4, KVynPatch::eBezier, false);
    KVynShape* lShape = mManager.CreateKVynShape();
    lShape->InitControlPoints(16);
    // Only point 3 gets a negative weight, and below normal 2 gets a zero one. Between them they
    // cover both sides of the "0 or less" rule, for shape points and for shape normals.
    lShape->GetControlPoints()[3] = KVynVector4(1, 1, 1, -2.0);
    lShape->InitNormals(0);
    lShape->GetNormals()[2] = KVynVector4(0, 0, 1, 0.0);
    ASSERT_EQ(lPatch->AddShape(lShape, "Bulge"), 0);
    KVynLink* lLink = mManager.CreateKVynLink();
    lLink->AddControlPointIndex(5, 0.5);
    lPatch->AddLink(lLink);
    lPatch->CreateLayer();
    lPatch->GetLayer(0)->SetUVs(new KVynLayerElementUV);

    KVynNurb* lNurb = mConverter.ConvertPatchToNurb(lPatch);
    ASSERT_NE(lNurb, nullptr);
    ASSERT_EQ(lNurb->GetShapeCount(), 1);
    EXPECT_STREQ(lNurb->GetShapeName(0), "Bulge");
    // Weights of 0 or less in shapes become 1; the patch keeps its own.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(lNurb->GetShape(0)->GetControlPoints()[i][3], 1.0);
    EXPECT_EQ(lNurb->GetShape(0)->GetNormals()[2][3], 1.0);
    // The source shape still holds -2, so the NURBS surface must have received a shape of its own
    // and not the patch's object with its weights corrected in place.
    EXPECT_EQ(lShape->GetControlPoints()[3][3], -2.0);
    ASSERT_EQ(lNurb->GetLinkCount(), 1);
    EXPECT_EQ(lNurb->GetLink(0)->GetControlPointIndices()[0], 5);
    ASSERT_EQ(lNurb->GetLayerCount(), 1);
    EXPECT_NE(lNurb->GetLayer(0)->GetUVs(), nullptr);
}

TEST_F(ConversionsTest, PatchTypesWithoutANurbFormGiveNull) {
    EXPECT_EQ(mConverter.ConvertPatchToNurb(nullptr), nullptr);
    // Each type is tried once in U and once in V with Bezier in the other direction, so a single
    // direction that cannot be expressed is enough to refuse the whole patch.
    for (int lType : {int(KVynPatch::eBezierQuadric), int(KVynPatch::eCardinal), 9}) {
        EXPECT_EQ(mConverter.ConvertPatchToNurb(Patch(4, lType, false, 4, KVynPatch::eBezier, false)), nullptr);
        EXPECT_EQ(mConverter.ConvertPatchToNurb(Patch(4, KVynPatch::eBezier, false, 4, lType, false)), nullptr);
    }
}

// Converts the patch on a node and replaces the node's attribute. Shape animation is stored per
// take, so the test uses two takes and checks that the keys of both reach the new surface's shape
// channels.
TEST_F(ConversionsTest, PatchToNurbInPlaceKeepsShapeKeys) {
    KVynNode* lNode = mManager.CreateKVynNode("Surface");
    lNode->CreateTakeNode("Second");
    KVynPatch* lPatch = Patch(4, KVynPatch::eBezier, false, 4, KVynPatch::eBezier, false);
    lNode->SetNodeAttribute(lPatch);
    KVynShape* lShape = mManager.CreateKVynShape();
    lShape->InitControlPoints(16);
    ASSERT_EQ(lPatch->AddShape(lShape, "Bulge"), 0);
    // The key value is 3 in take 0 and 4 in take 1. Keys copied from the wrong take, or from one
    // take into both, would therefore fail the value check below.
    for (int t = 0; t < 2; ++t) lPatch->GetShapeChannel(lNode->GetTakeNode(t), 0)->KeyAppendFast(KTime(5), float(t + 3));

    ASSERT_TRUE(mConverter.ConvertPatchToNurbInPlace(lNode));
    KVynNurb* lNurb = lNode->GetNurb();
    ASSERT_NE(lNurb, nullptr);
    for (int t = 0; t < 2; ++t) {
        KFCurve* lCurve = lNurb->GetShapeChannel(lNode->GetTakeNode(t), 0);
        ASSERT_NE(lCurve, nullptr);
        ASSERT_EQ(lCurve->KeyGetCount(), 1);
        EXPECT_EQ(lCurve->KeyGet(0).GetValue(), float(t + 3));
    }
    // The node now carries a NURBS surface, so a second call finds no patch to convert and reports
    // false.
    EXPECT_FALSE(mConverter.ConvertPatchToNurbInPlace(lNode));
    EXPECT_FALSE(mConverter.ConvertPatchToNurbInPlace(nullptr));
    KVynNode* lCardinal = mManager.CreateKVynNode("Cardinal");
    KVynPatch* lRefused = Patch(4, KVynPatch::eCardinal, false, 4, KVynPatch::eBezier, false);
    lCardinal->SetNodeAttribute(lRefused);
    EXPECT_FALSE(mConverter.ConvertPatchToNurbInPlace(lCardinal));
    // A refused conversion must leave the very same patch object on the node. Detaching it before
    // the type check would lose the geometry on failure.
    EXPECT_EQ(lCardinal->GetPatch(), lRefused);
}

// ---- NURBS U/V exchange

class FlipTest : public ConversionsTest {
protected:
    // 3 x 2 points, point (u, v) = (u, v, 10u + v); a shape 100 above; UVs
    // per point; a link over all points.
    KVynNurb* Source() {
        // The two directions differ in order, count, type, step, knots and multiplicities, so a
        // property left unexchanged is visible. U knots run 0, 0.5, 1 and so on while V knots
        // start at 10; U multiplicities are 1, 2, 3 and V multiplicities 7, 8.
        KVynNurb* lNurb = mManager.CreateKVynNurb();
        lNurb->SetOrder(3, 2);
        lNurb->InitControlPoints(3, KVynNurb::eOpen, 2, KVynNurb::ePeriodic);
        lNurb->SetStep(5, 7);
        for (int k = 0; k < lNurb->GetUKnotCount(); ++k) lNurb->GetUKnotVector()[k] = 0.5 * k;
        for (int k = 0; k < lNurb->GetVKnotCount(); ++k) lNurb->GetVKnotVector()[k] = 10.0 + k;
        for (int k = 0; k < 3; ++k) lNurb->GetUMultiplicityVector()[k] = 1 + k;
        for (int k = 0; k < 2; ++k) lNurb->GetVMultiplicityVector()[k] = 7 + k;
        KVynShape* lShape = mManager.CreateKVynShape();
        lShape->InitControlPoints(6);
        for (int v = 0; v < 2; ++v)
            for (int u = 0; u < 3; ++u) {
                // Points are stored row by row with U running fastest, at index v * 3 + u. Point
                // (2, 1) is at index 5 and holds (2, 1, 21), and the shape's point there holds (2,
                // 1, 121).
                lNurb->GetControlPoints()[v * 3 + u] = KVynVector4(u, v, 10 * u + v, 1.0);
                lShape->GetControlPoints()[v * 3 + u] = KVynVector4(u, v, 100 + 10 * u + v, 1.0);
            }
        lNurb->AddShape(lShape, "Up");
        lNurb->CreateLayer();
        KVynLayerElementUV* lUVs = new KVynLayerElementUV;
        lUVs->mappingMode = E::kByVertice;
        for (int i = 0; i < 6; ++i) lUVs->directArray.Add(KVynVector2(i % 3, i / 3));
        lNurb->GetLayer(0)->SetUVs(lUVs);
        KVynLink* lLink = mManager.CreateKVynLink();
        // Weights run from 0.1 to 0.6, one value per point, so a weight that strays from its point
        // index can be told apart from the others.
        for (int i = 0; i < 6; ++i) lLink->AddControlPointIndex(i, 0.1 * (i + 1));
        lNurb->AddLink(lLink);
        return lNurb;
    }
    // Compares two surfaces built by Source() or flipped from one, and relies on both having a
    // shape, a layer with UVs and a link with one entry per point. The count assertions come
    // before the loops that index by those counts. A failed ASSERT leaves only this helper, and
    // the calling test goes on.
    static void ExpectSame(KVynNurb* a, KVynNurb* b) {
        EXPECT_EQ(a->GetUOrder(), b->GetUOrder());
        EXPECT_EQ(a->GetVOrder(), b->GetVOrder());
        EXPECT_EQ(a->GetUCount(), b->GetUCount());
        EXPECT_EQ(a->GetVCount(), b->GetVCount());
        EXPECT_EQ(a->GetUStep(), b->GetUStep());
        EXPECT_EQ(a->GetNurbUType(), b->GetNurbUType());
        EXPECT_EQ(a->GetNurbVType(), b->GetNurbVType());
        ASSERT_EQ(a->GetUKnotCount(), b->GetUKnotCount());
        ASSERT_EQ(a->GetVKnotCount(), b->GetVKnotCount());
        EXPECT_EQ(Knots(a->GetUKnotVector(), a->GetUKnotCount()), Knots(b->GetUKnotVector(), b->GetUKnotCount()));
        EXPECT_EQ(Knots(a->GetVKnotVector(), a->GetVKnotCount()), Knots(b->GetVKnotVector(), b->GetVKnotCount()));
        for (int k = 0; k < a->GetUCount(); ++k) EXPECT_EQ(a->GetUMultiplicityVector()[k], b->GetUMultiplicityVector()[k]);
        ASSERT_EQ(a->GetControlPointsCount(), b->GetControlPointsCount());
        for (int i = 0; i < a->GetControlPointsCount(); ++i) {
            EXPECT_EQ(a->GetControlPoints()[i], b->GetControlPoints()[i]) << i;
            EXPECT_EQ(a->GetShape(0)->GetControlPoints()[i], b->GetShape(0)->GetControlPoints()[i]) << i;
            EXPECT_EQ(a->GetLayer(0)->GetUVs()->directArray[i], b->GetLayer(0)->GetUVs()->directArray[i]) << i;
            EXPECT_EQ(a->GetLink(0)->GetControlPointIndices()[i], b->GetLink(0)->GetControlPointIndices()[i]) << i;
            EXPECT_EQ(a->GetLink(0)->GetControlPointWeights()[i], b->GetLink(0)->GetControlPointWeights()[i]) << i;
        }
    }
};

TEST_F(FlipTest, SwapUVTransposesEverythingThatAddressesPoints) {
    KVynNurb* lSource = Source();
    KVynNurb* lFlipped = mConverter.FlipNurb(lSource, true, true);
    ASSERT_NE(lFlipped, nullptr);
    EXPECT_EQ(lFlipped->GetUOrder(), 2u);
    EXPECT_EQ(lFlipped->GetVOrder(), 3u);
    EXPECT_EQ(lFlipped->GetUCount(), 2);
    EXPECT_EQ(lFlipped->GetVCount(), 3);
    EXPECT_EQ(lFlipped->GetUStep(), 7);
    EXPECT_EQ(lFlipped->GetVStep(), 5);
    EXPECT_EQ(lFlipped->GetNurbUType(), KVynNurb::ePeriodic);
    EXPECT_EQ(lFlipped->GetNurbVType(), KVynNurb::eOpen);
    EXPECT_EQ(Knots(lFlipped->GetUKnotVector(), lFlipped->GetUKnotCount()),
              Knots(lSource->GetVKnotVector(), lSource->GetVKnotCount()));
    EXPECT_EQ(Knots(lFlipped->GetVKnotVector(), lFlipped->GetVKnotCount()),
              Knots(lSource->GetUKnotVector(), lSource->GetUKnotCount()));
    // Source V multiplicities are 7, 8 and U multiplicities 1, 2, 3. After the exchange, entry 1
    // in U is therefore 8 and entry 2 in V is 3.
    EXPECT_EQ(lFlipped->GetUMultiplicityVector()[1], 8);
    EXPECT_EQ(lFlipped->GetVMultiplicityVector()[2], 3);
    KVynLink* lLink = lFlipped->GetLink(0);
    ASSERT_EQ(lLink->GetControlPointIndicesCount(), 6);
    for (int v = 0; v < 3; ++v)
        for (int u = 0; u < 2; ++u) {
            // New point (u, v) is the source's point (v, u).
            int const lNew = v * 2 + u;
            // New point (1, 0) has lNew = 0 * 2 + 1 = 1 and lOld = 1 * 3 + 0 = 3, which is the
            // source's (0, 1). The row length changes from 3 to 2, hence the two factors.
            // Coordinates are not exchanged: the point still holds (0, 1, 1), only its place in
            // the array moves.
            int const lOld = u * 3 + v;
            EXPECT_EQ(lFlipped->GetControlPoints()[lNew], lSource->GetControlPoints()[lOld]);
            EXPECT_EQ(lFlipped->GetShape(0)->GetControlPoints()[lNew], lSource->GetShape(0)->GetControlPoints()[lOld]);
            EXPECT_EQ(lFlipped->GetLayer(0)->GetUVs()->directArray[lNew], lSource->GetLayer(0)->GetUVs()->directArray[lOld]);
            // The link's entry for old point lOld now names lNew.
            EXPECT_EQ(lLink->GetControlPointIndices()[lOld], lNew);
        }

    // Twice is the source again, the source itself untouched.
    KVynNurb* lBack = mConverter.FlipNurb(lFlipped, true, true);
    ExpectSame(lBack, lSource);
    EXPECT_EQ(lSource->GetUCount(), 3);
}

TEST_F(FlipTest, LinksMoveOnlyWithThePoints) {
    KVynNurb* lSource = Source();
    // With the U/V exchange off, the link flag must have no effect, since rewriting indices while
    // the points stay put would attach weights to the wrong points. The result is still a new
    // object, not the source pointer.
    for (bool lSwapLinks : {false, true}) {
        KVynNurb* lCopy = mConverter.FlipNurb(lSource, false, lSwapLinks);
        ASSERT_NE(lCopy, nullptr);
        EXPECT_NE(lCopy, lSource);
        ExpectSame(lCopy, lSource);
    }
    EXPECT_EQ(mConverter.FlipNurb(nullptr, true, true), nullptr);
}

// ---- Per-point normals

class EmulateTest : public ConversionsTest {
protected:
    // A unit cube: 8 points, 6 quads, one normal per polygon vertex.
    KVynMesh* Cube() {
        // Bits 0, 1 and 2 of a point's index are its x, y and z, so point 6 is (0, 1, 1). Each
        // corner belongs to three of the six quads, which gives 24 polygon vertices for 8 points.
        // Normal l has x = l; it is a marker for its position in the list, not a real direction.
        KVynMesh* lMesh = mManager.CreateKVynMesh();
        lMesh->InitControlPoints(8);
        for (int i = 0; i < 8; ++i) lMesh->GetControlPoints()[i] = KVynVector4(i & 1, (i >> 1) & 1, (i >> 2) & 1, 1);
        int const lFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
        for (auto const& lFace : lFaces) {
            lMesh->BeginPolygon(-1, -1, 0);
            for (int k : lFace) lMesh->AddPolygon(k, -1);
            lMesh->EndPolygon();
        }
        lMesh->InitNormals(24);
        for (int l = 0; l < 24; ++l) lMesh->GetNormals()[l] = KVynVector4(l, 0, 0, 1);
        return lMesh;
    }
};

TEST_F(EmulateTest, CubeGetsOnePointPerPolygonVertex) {
    KVynMesh* lMesh = Cube();
    // The conversion rewrites the polygon vertices in the mesh itself, so the old indices have to
    // be copied first. They are the only record of which point each new one came from.
    std::vector<int> const lOldVertices(lMesh->GetPolygonVertices(), lMesh->GetPolygonVertices() + 24);
    // A per-point UV element and a shape with per-polygon-vertex normals.
    KVynLayerElementUV* lUVs = new KVynLayerElementUV;
    lUVs->mappingMode = E::kByVertice;
    for (int i = 0; i < 8; ++i) lUVs->directArray.Add(KVynVector2(i, -i));
    lMesh->GetLayer(0)->SetUVs(lUVs);
    KVynShape* lShape = mManager.CreateKVynShape();
    lShape->InitControlPoints(8);
    for (int i = 0; i < 8; ++i) lShape->GetControlPoints()[i] = KVynVector4(i, i, i, 1);
    lShape->InitNormals(24);
    ASSERT_EQ(lMesh->AddShape(lShape, "Pinch"), 0);
    // Normalize links: point 0 is shared 1 : 3 between two links; -2 on
    // point 6 comes out positive.
    KVynLink* lA = mManager.CreateKVynLink();
    lA->SetLinkMode(KVynLink::kLinkNormalize);
    lA->AddControlPointIndex(0, 1.0);
    lA->AddControlPointIndex(6, -2.0);
    KVynLink* lB = mManager.CreateKVynLink();
    lB->AddControlPointIndex(0, 3.0);
    lMesh->AddLink(lA);
    lMesh->AddLink(lB);

    // The mesh is changed in place, and so are its UV element and its shape: lUVs and lShape,
    // obtained before the call, are read again below.
    ASSERT_TRUE(mConverter.EmulateNormalsByPolygonVertex(lMesh));
    ASSERT_EQ(lMesh->GetControlPointsCount(), 24);
    EXPECT_EQ(lMesh->GetNormalsMappingType(), KVynMesh::kMeshByControlPoint);
    EXPECT_EQ(lMesh->GetLayer(0)->GetNormals()->directArray.GetCount(), 24);
    EXPECT_EQ(lMesh->GetNormals()[5][0], 5.0);
    ASSERT_EQ(lUVs->directArray.GetCount(), 24);
    ASSERT_EQ(lShape->GetControlPointsCount(), 24);
    EXPECT_EQ(lShape->GetLayer(0)->GetNormals()->mappingMode, E::kByVertice);
    std::vector<int> lCopiesOf0, lCopiesOf6;
    for (int l = 0; l < 24; ++l) {
        int const lOld = lOldVertices[static_cast<size_t>(l)];
        // Polygon vertex l now refers to point l, so the index list is simply 0 to 23 and one
        // normal per point is enough. Position, shape point and UV are each copied from old point
        // lOld.
        EXPECT_EQ(lMesh->GetPolygonVertices()[l], l);
        EXPECT_EQ(lMesh->GetControlPoints()[l], KVynVector4(lOld & 1, (lOld >> 1) & 1, (lOld >> 2) & 1, 1));
        EXPECT_EQ(lShape->GetControlPoints()[l][0], lOld);
        EXPECT_EQ(lUVs->directArray[l][0], lOld);
        if (lOld == 0) lCopiesOf0.push_back(l);
        if (lOld == 6) lCopiesOf6.push_back(l);
    }
    // Point 0 appears at polygon vertices 0, 8 and 21, and point 6 at 7, 18 and 23. The size is
    // asserted because the loop over link B reads three entries from this list.
    ASSERT_EQ(lCopiesOf0.size(), 3u);
    ASSERT_EQ(lMesh->GetLinkCount(), 2);
    KVynLink* lNewA = lMesh->GetLink(0);
    KVynLink* lNewB = lMesh->GetLink(1);
    // Weights are normalised across both links before they are copied, so the mode becomes
    // kLinkTotal1. Point 0 has 1 + 3 = 4 in total, giving 1 / 4 = 0.25 in A and 3 / 4 = 0.75 in B.
    // Point 6 is only in A, and its -2 becomes 1.
    EXPECT_EQ(lNewA->GetLinkMode(), KVynLink::kLinkTotal1);
    ASSERT_EQ(lNewA->GetControlPointIndicesCount(), 6);
    ASSERT_EQ(lNewB->GetControlPointIndicesCount(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(lNewB->GetControlPointIndices()[k], lCopiesOf0[static_cast<size_t>(k)]);
        EXPECT_DOUBLE_EQ(lNewB->GetControlPointWeights()[k], 0.75);
    }
    // A holds three copies of point 0 and three of point 6. The check looks each index up in the
    // two lists, so it does not depend on the order in which the link stores them.
    for (int k = 0; k < 6; ++k) {
        int const lAt = lNewA->GetControlPointIndices()[k];
        bool const lOn0 = std::find(lCopiesOf0.begin(), lCopiesOf0.end(), lAt) != lCopiesOf0.end();
        bool const lOn6 = std::find(lCopiesOf6.begin(), lCopiesOf6.end(), lAt) != lCopiesOf6.end();
        EXPECT_TRUE(lOn0 || lOn6);
        EXPECT_DOUBLE_EQ(lNewA->GetControlPointWeights()[k], lOn0 ? 0.25 : 1.0);
    }
}

// Each case breaks one requirement and then checks that the mesh still has 8 points. The
// conversion therefore has to test its conditions before it starts to replace arrays.
TEST_F(EmulateTest, PreconditionsLeaveTheMeshAlone) {
    // Normals per control point.
    KVynMesh* lByPoint = Cube();
    lByPoint->InitNormals(0);
    EXPECT_FALSE(mConverter.EmulateNormalsByPolygonVertex(lByPoint));
    EXPECT_EQ(lByPoint->GetControlPointsCount(), 8);
    // The first face is 0, 2, 3, 1, so entry 1 is 2. After a conversion it would be 1.
    EXPECT_EQ(lByPoint->GetPolygonVertices()[1], 2);
    // A shape short of points, or without per-polygon-vertex normals.
    for (int lShapePoints : {7, 8}) {
        KVynMesh* lMesh = Cube();
        KVynShape* lShape = mManager.CreateKVynShape();
        lShape->InitControlPoints(lShapePoints);
        // With 8 points the shape's count matches the mesh, so the refusal has to come from its
        // normals being per point.
        if (lShapePoints == 8) lShape->InitNormals(0);
        ASSERT_EQ(lMesh->AddShape(lShape, "S"), 0);
        EXPECT_FALSE(mConverter.EmulateNormalsByPolygonVertex(lMesh));
        EXPECT_EQ(lMesh->GetControlPointsCount(), 8);
        EXPECT_EQ(lMesh->GetNormalsMappingType(), KVynMesh::kMeshByPolygonVertex);
    }
    // A polygon vertex naming no point.
    KVynMesh* lBad = Cube();
    // Valid point indices are 0 to 7. Copying the point for index 99 would read beyond the array,
    // so the conversion must refuse the mesh.
    lBad->GetPolygonVertices()[3] = 99;
    EXPECT_FALSE(mConverter.EmulateNormalsByPolygonVertex(lBad));
    EXPECT_EQ(lBad->GetControlPointsCount(), 8);
    EXPECT_FALSE(mConverter.EmulateNormalsByPolygonVertex(nullptr));
}

}  // namespace
