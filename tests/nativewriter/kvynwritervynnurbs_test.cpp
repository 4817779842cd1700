// NURBS and patch blocks in both layouts: the field tables and their order,
// the "Form" and patch-type words, surfaces without points, flipped
// surfaces, rational weights, and round trips of skinned surfaces with
// shapes through the project's reader in every form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "attributes/kvyngeometryconverter.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynshape.h"
#include "attributes/kvynskeleton.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/nativewriter/writerblocks.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;
using vyntest::Doubles;
using vyntest::FieldNames;
using vyntest::Ints;
using vyntest::Strings;

namespace {

using Names = std::vector<std::string>;

// The fourth component is 0 here, unlike the control points built below, which carry their weight
// there. These vectors serve as translations, rotations and scales, and as bare positions handed
// to a matrix.
KVynVector4 VWritervynnurbs(double pX, double pY, double pZ) { return KVynVector4(pX, pY, pZ, 0.0); }

// Exact, case-sensitive match over the whole list. It tells whether a field is there but not where
// it stands; IndexOf below is for checks of order.
bool HasWritervynnurbs(Names const& pNames, char const* pName) {
    return std::find(pNames.begin(), pNames.end(), pName) != pNames.end();
}

// Gives the place of the first match, or -1 when the name is missing. The order checks lean on
// that -1: it is lower than any real place, so a missing field fails a "comes after" comparison
// without a check of its own.
int IndexOf(Names const& pNames, char const* pName) {
    auto lAt = std::find(pNames.begin(), pNames.end(), pName);
    return lAt == pNames.end() ? -1 : static_cast<int>(lAt - pNames.begin());
}

// A U x V grid of the given orders and types; point i at (i, 2i, 3i) with
// weight pWeight(i), knots 0, 1, 2 ... in each direction.
KVynNurb* MakeNurb(KVynSdkManager& pManager, int pU, int pV, unsigned pUOrder, unsigned pVOrder,
                   KVynNurb::ENurbType pUType = KVynNurb::eOpen, KVynNurb::ENurbType pVType = KVynNurb::eOpen,
                   double (*pWeight)(int) = nullptr) {
    KVynNurb* lNurb = pManager.CreateKVynNurb();
    // Order and grid must both be set before the loops below, because they fix the lengths of the
    // knot vectors. An open direction gets points plus order: 4 points of order 4 make 8 knots, 3
    // points of order 2 make 5.
    lNurb->SetOrder(pUOrder, pVOrder);
    lNurb->InitControlPoints(pU, pUType, pV, pVType);
    // Points run along U first, so index i is v * pU + u. With three different multiples of i, the
    // values of a point give away its index and a swapped axis: point 5 is (5, 10, 15).
    for (int i = 0; i < lNurb->GetControlPointsCount(); ++i)
        lNurb->GetControlPoints()[i] = KVynVector4(i, 2.0 * i, 3.0 * i, pWeight ? pWeight(i) : 1.0);
    for (int i = 0; i < lNurb->GetUKnotCount(); ++i) lNurb->GetUKnotVector()[i] = i;
    // V knots start at 10 while U knots start at 0, so the two vectors cannot be taken for each
    // other, even when a flip makes them trade places.
    for (int i = 0; i < lNurb->GetVKnotCount(); ++i) lNurb->GetVKnotVector()[i] = 10.0 + i;
    // U multiplicities alternate 1, 2, 1, 2 and V is left as InitControlPoints made it, which the
    // field test reads as all ones. That difference shows whether a flip carried the
    // multiplicities along.
    for (int i = 0; i < pU; ++i) lNurb->GetUMultiplicityVector()[i] = 1 + i % 2;
    lNurb->SetStep(4, 5);
    return lNurb;
}

KVynPatch* MakePatch(KVynSdkManager& pManager, int pU, int pV, KVynPatch::EPatchType pUType,
                     KVynPatch::EPatchType pVType) {
    // The patch counterpart of MakeNurb has neither orders nor knots. Point i is (i, -i, i / 2),
    // so the last point of a 3 x 2 grid, point 5, is (5, -5, 2.5). The weight of 1 is set but does
    // not reach the file.
    KVynPatch* lPatch = pManager.CreateKVynPatch();
    lPatch->InitControlPoints(pU, pUType, pV, pVType);
    for (int i = 0; i < lPatch->GetControlPointsCount(); ++i)
        lPatch->GetControlPoints()[i] = KVynVector4(i, -i, 0.5 * i, 1.0);
    lPatch->SetStep(2, 3);
    return lPatch;
}

// Creates a node, hangs the attribute on it if one is given, and puts it below pParent. The node
// is returned so that callers can use it as the parent of further nodes or as the bone of a link.
KVynNode* AttachWritervynnurbs(KVynSdkManager& pManager, KVynNode* pParent, char const* pName, KVynNodeAttribute* pAttribute) {
    KVynNode* lNode = pManager.CreateKVynNode(pName);
    if (pAttribute) lNode->SetNodeAttribute(pAttribute);
    pParent->AddChild(lNode);
    return lNode;
}

// Fixture for tests that write one node and inspect its block. Nodes go into mSourceScene first;
// Source then finds them by name at any depth, and its result is dereferenced at once by the
// callers, so the name must match one already added.
struct SurfaceWriting : vyntest::WriterBlockTest {
    KVynNode* Source(char const* pName) { return mSourceScene->GetRootNode()->FindChild(pName, true, false); }
    // The names of the node's "Model" fields, as written in text.
    Names FieldOrder(char const* pName, bool pVersion5) {
        // Writes just the one node and takes the order from the text of the file. Reading a field
        // by its name returns its values but does not tell where it stood among the others.
        std::string const lPath =
            WriteFile(pVersion5, false, [&](KVynWriterVynCommon& w) { w.WriteKVynNode(*Source(pName)); });
        return vyntest::TextFieldOrder(lPath, "Model");
    }
};

// ---- Field tables

TEST_F(SurfaceWriting, NurbFieldsInTheOrderOfEachLayout) {
    // Count and order differ between U and V (4 and 3 points, orders 4 and 2), so any mix-up of
    // the directions changes a checked value. Weights alternate: 2.0 on even points, 0.5 on odd
    // ones.
    KVynNurb* lNurb = MakeNurb(mSource, 4, 3, 4, 2, KVynNurb::eOpen, KVynNurb::eOpen,
                               [](int i) { return i % 2 ? 0.5 : 2.0; });
    // The pivot scales, turns and moves, so leaving out any one part shifts the points. For z the
    // result is plain: the turn about Z and the move along X leave it alone, so point 1 goes from
    // 3 to 6.
    KVynXMatrix lPivot;
    lPivot.SetTRS(VWritervynnurbs(10, 0, 0), VWritervynnurbs(0, 0, 90), VWritervynnurbs(2, 2, 2));
    lNurb->SetPivot(lPivot);
    AddNode("Model::Surface")->SetNodeAttribute(lNurb);

    for (bool lVersion5 : {true, false}) {
        SCOPED_TRACE(lVersion5 ? "version 5" : "version 6");
        Names const lOrder = FieldOrder("Model::Surface", lVersion5);
        // The sequence shared by both layouts. Just the relative order is checked, so other fields
        // may stand between these without failing the test.
        Names const kSurface = {"Type",         "NurbVersion",   "SurfaceDisplay", "NurbOrder",
                                "Dimensions",   "Step",          "Form",           "Points",
                                "MultiplicityU", "MultiplicityV", "KnotVectorU",    "KnotVectorV"};
        // Starting at -1 also catches a missing first field: IndexOf gives -1, and -1 is not
        // greater than -1. A field missing later fails in the same way against the place of the
        // one before it.
        int lLast = -1;
        for (std::string const& lName : kSurface) {
            int const lAt = IndexOf(lOrder, lName.c_str());
            EXPECT_GT(lAt, lLast) << lName;
            lLast = lAt;
        }
        // Only version 5 counts the materials; version 6 ends with the
        // geometry base.
        EXPECT_EQ(lVersion5, IndexOf(lOrder, "Materials") > lLast);
        // A missing name gives -1, which is not past the last surface field. So one comparison
        // serves both layouts: the field is found behind KnotVectorV in the layout that has it,
        // and not found there in the other.
        EXPECT_EQ(!lVersion5, IndexOf(lOrder, "GeometryVersion") > lLast);

        // The block stays open for the reads below until CloseFile at the end of the round, which
        // has to come before the next layout is written and opened.
        KVyn& lFile = WriteAndOpenBlock(*Source("Model::Surface"), lVersion5);
        EXPECT_EQ((Names{"Nurb"}), Strings(lFile, "Type"));
        EXPECT_EQ(100, lFile.FieldReadI("NurbVersion"));
        // The display mode comes first, then the two steps, which are written a second time in
        // "Step". MakeNurb sets the steps but not the mode, so eHigh is what a new surface has.
        EXPECT_EQ((std::vector<int>{KVynGeometry::eHigh, 4, 5}), Ints(lFile, "SurfaceDisplay"));
        EXPECT_EQ((std::vector<int>{4, 2}), Ints(lFile, "NurbOrder"));
        EXPECT_EQ((std::vector<int>{4, 3}), Ints(lFile, "Dimensions"));
        EXPECT_EQ((std::vector<int>{4, 5}), Ints(lFile, "Step"));
        EXPECT_EQ((Names{"Open", "Open"}), Strings(lFile, "Form"));
        std::vector<double> const lPoints = Doubles(lFile, "Points");
        // Four values a point: x, y, z and the weight, so 12 points make 48. The assertion stops
        // the test here on a short list, before the loop indexes into it.
        ASSERT_EQ(4u * 12u, lPoints.size());
        for (int i = 0; i < 12; ++i) {
            // Through the pivot: scaled by 2, turned a quarter about Z,
            // moved by 10 in X; each point with its own weight.
            KVynVector4 const lExpected = lPivot.MultT(VWritervynnurbs(i, 2.0 * i, 3.0 * i));
            EXPECT_NEAR(lExpected[0], lPoints[4 * i], 1e-9) << i;
            EXPECT_NEAR(lExpected[1], lPoints[4 * i + 1], 1e-9) << i;
            EXPECT_NEAR(lExpected[2], lPoints[4 * i + 2], 1e-9) << i;
            // The weight is compared exactly and with its original value: the pivot's scale by 2
            // applies to the position and must not reach the fourth value.
            EXPECT_EQ(i % 2 ? 0.5 : 2.0, lPoints[4 * i + 3]) << i;
        }
        EXPECT_EQ((std::vector<int>{1, 2, 1, 2}), Ints(lFile, "MultiplicityU"));
        EXPECT_EQ((std::vector<int>{1, 1, 1}), Ints(lFile, "MultiplicityV"));
        // Knot counts follow from points plus order, 4 + 4 = 8 in U and 3 + 2 = 5 in V. The pivot
        // does not touch knots, so they are compared exactly.
        EXPECT_EQ((std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7}), Doubles(lFile, "KnotVectorU"));
        EXPECT_EQ((std::vector<double>{10, 11, 12, 13, 14}), Doubles(lFile, "KnotVectorV"));
        if (lVersion5) {
            EXPECT_EQ(0, lFile.FieldReadI("Materials", -1));
        } else {
            EXPECT_EQ(124, lFile.FieldReadI("GeometryVersion"));
        }
        CloseFile();
    }
}

TEST_F(SurfaceWriting, FormWords) {
    // The U and V types differ in all cases, so words written in the wrong order, or one word
    // written twice, cannot pass.
    struct Case {
        KVynNurb::ENurbType mU, mV;
        char const* mUWord;
        char const* mVWord;
    } const kCases[] = {{KVynNurb::ePeriodic, KVynNurb::eClosed, "Periodic", "Closed"},
                        {KVynNurb::eOpen, KVynNurb::ePeriodic, "Open", "Periodic"},
                        // Any other type counts as open.
                        {static_cast<KVynNurb::ENurbType>(5), KVynNurb::eClosed, "Open", "Closed"}};
    // The nodes of earlier cases stay in the scene, so each case needs a name of its own (n0, n1,
    // n2) for Source to find the right surface.
    int lIndex = 0;
    for (Case const& lCase : kCases) {
        std::string const lName = "Model::n" + std::to_string(lIndex++);
        AddNode(lName.c_str())->SetNodeAttribute(MakeNurb(mSource, 3, 3, 2, 2, lCase.mU, lCase.mV));
        for (bool lVersion5 : {true, false}) {
            SCOPED_TRACE(lName + (lVersion5 ? " v5" : " v6"));
            KVyn& lFile = WriteAndOpenBlock(*Source(lName.c_str()), lVersion5);
            EXPECT_EQ((Names{lCase.mUWord, lCase.mVWord}), Strings(lFile, "Form"));
            CloseFile();
        }
    }
}

TEST_F(SurfaceWriting, PatchFieldsAndTypeWords) {
    // Every word, and a type without one (5): it still takes its place, so
    // the V word is read as V's.
    struct Case {
        // Kept as a plain int so that it can hold 5, which has no enumerator; the cast happens
        // where the patch is made.
        int mUType;
        char const* mUWord;
    } const kCases[] = {{0, "Bezier"}, {1, "BezierQuadric"}, {2, "Cardinal"}, {3, "BSpline"}, {4, "Linear"}, {5, ""}};
    for (Case const& lCase : kCases) {
        std::string const lName = "Model::p" + std::to_string(lCase.mUType);
        // V is fixed at BSpline for all cases. With U type 5 the list must still hold two entries,
        // an empty word and "BSpline"; if the empty one were dropped, V's word would move into U's
        // place.
        KVynPatch* lPatch =
            MakePatch(mSource, 3, 2, static_cast<KVynPatch::EPatchType>(lCase.mUType), KVynPatch::eBSpline);
        // In each pair one flag is set and the other is not, and the UCapped pair is the reverse
        // of the other two. Swapped flags within a field, or U's caps written as V's, therefore
        // show up.
        lPatch->SetClosed(true, false);
        lPatch->SetUCapped(false, true);
        lPatch->SetVCapped(true, false);
        AddNode(lName.c_str())->SetNodeAttribute(lPatch);
        for (bool lVersion5 : {true, false}) {
            SCOPED_TRACE(lName + (lVersion5 ? " v5" : " v6"));
            KVyn& lFile = WriteAndOpenBlock(*Source(lName.c_str()), lVersion5);
            EXPECT_EQ((Names{"Patch"}), Strings(lFile, "Type"));
            EXPECT_EQ(100, lFile.FieldReadI("PatchVersion"));
            EXPECT_EQ((Names{lCase.mUWord, "BSpline"}), Strings(lFile, "PatchType"));
            EXPECT_EQ((std::vector<int>{3, 2}), Ints(lFile, "Dimensions"));
            EXPECT_EQ((std::vector<int>{2, 3}), Ints(lFile, "Step"));
            EXPECT_EQ((std::vector<int>{1, 0}), Ints(lFile, "Closed"));
            EXPECT_EQ((std::vector<int>{0, 1}), Ints(lFile, "UCapped"));
            EXPECT_EQ((std::vector<int>{1, 0}), Ints(lFile, "VCapped"));
            // Three values a point: no weight.
            std::vector<double> const lPoints = Doubles(lFile, "Points");
            // 3 x 2 points of three values make 18. With the weight included there would be 24,
            // and the last point would not start at value 15, which is 5 * 3.
            ASSERT_EQ(18u, lPoints.size());
            EXPECT_EQ((std::vector<double>{5, -5, 2.5}), std::vector<double>(lPoints.begin() + 15, lPoints.end()));
            // The closing fields differ as they do for a NURBS: "Materials" belongs to version 5
            // and "GeometryVersion" to version 6, and neither may turn up in the other layout.
            EXPECT_EQ(lVersion5, HasWritervynnurbs(FieldNames(lFile), "Materials"));
            EXPECT_EQ(!lVersion5, HasWritervynnurbs(FieldNames(lFile), "GeometryVersion"));
            CloseFile();
        }
    }
}

TEST_F(SurfaceWriting, SurfacesWithoutPointsAreNulls) {
    // Neither surface gets a call to InitControlPoints, so there are no points to write. The node
    // itself must still appear, with the type of a null.
    AddNode("Model::n")->SetNodeAttribute(mSource.CreateKVynNurb());
    AddNode("Model::p")->SetNodeAttribute(mSource.CreateKVynPatch());
    for (char const* lName : {"Model::n", "Model::p"}) {
        for (bool lVersion5 : {true, false}) {
            SCOPED_TRACE(std::string(lName) + (lVersion5 ? " v5" : " v6"));
            KVyn& lFile = WriteAndOpenBlock(*Source(lName), lVersion5);
            EXPECT_EQ((Names{"Null"}), Strings(lFile, "Type"));
            EXPECT_EQ((Names{"Null"}), Strings(lFile, "TypeFlags"));
            Names const lFields = FieldNames(lFile);
            // Both layouts' closing fields are in the list along with the surface fields, because
            // a node written as a null must not carry the geometry part of either layout.
            for (char const* lField : {"NurbVersion", "PatchVersion", "Points", "GeometryVersion", "Materials"})
                EXPECT_FALSE(HasWritervynnurbs(lFields, lField)) << lField;
            CloseFile();
        }
    }
}

// ---- Flipped surfaces

TEST_F(SurfaceWriting, FlippedNurbTakesEveryCountFromTheCopy) {
    // 4 x 3 of order 4 x 2: 8 U knots and 5 V knots; flipped, 5 and 8.
    KVynNurb* lNurb = MakeNurb(mSource, 4, 3, 4, 2);
    // The flag alone changes nothing in the surface; the swap is applied when the node is written.
    // The dump below is taken after the flag is set, so the later comparison covers the flag as
    // well.
    lNurb->SetApplyFlipUV(true);
    AddNode("Model::Flip")->SetNodeAttribute(lNurb);
    std::string const lBefore = vyntest::DumpScene(*mSourceScene);

    // Makes the expected surface with the converter itself. The copy outlives the converter and
    // belongs to this test, which destroys it at the end once both layouts have been compared.
    KVynGeometryConverter* lConverter = mSource.CreateKVynGeometryConverter();
    KVynNurb* lCopy = lConverter->FlipNurb(lNurb, true, false);
    mSource.DestroyKVynGeometryConverter(lConverter);
    ASSERT_NE(nullptr, lCopy);

    for (bool lVersion5 : {true, false}) {
        SCOPED_TRACE(lVersion5 ? "version 5" : "version 6");
        KVyn& lFile = WriteAndOpenBlock(*Source("Model::Flip"), lVersion5);
        // All counts must change over together. Dimensions from the original with points or knots
        // from the copy would give a block that contradicts itself: 4 points of order 4 in U, yet
        // just 5 knots there.
        EXPECT_EQ((std::vector<int>{3, 4}), Ints(lFile, "Dimensions"));
        EXPECT_EQ((std::vector<int>{2, 4}), Ints(lFile, "NurbOrder"));
        EXPECT_EQ((std::vector<double>{10, 11, 12, 13, 14}), Doubles(lFile, "KnotVectorU"));
        EXPECT_EQ((std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7}), Doubles(lFile, "KnotVectorV"));
        EXPECT_EQ((std::vector<int>{1, 1, 1}), Ints(lFile, "MultiplicityU"));
        EXPECT_EQ((std::vector<int>{1, 2, 1, 2}), Ints(lFile, "MultiplicityV"));
        std::vector<double> const lPoints = Doubles(lFile, "Points");
        ASSERT_EQ(48u, lPoints.size());
        for (int i = 0; i < 12; ++i) {
            // Exact comparison works because this surface has no pivot set, so the points pass to
            // the file without any arithmetic on them.
            KVynVector4 const& lExpected = lCopy->GetControlPoints()[i];
            EXPECT_EQ(lExpected[0], lPoints[4 * i]) << i;
            EXPECT_EQ(lExpected[3], lPoints[4 * i + 3]) << i;
        }
        // Old point v * 4 + u is new point u * 3 + v: old point 1 (u 1,
        // v 0) is new point 3.
        EXPECT_EQ(1.0, lPoints[4 * 3]);
        CloseFile();
    }
    // The flip for writing must happen on a copy. Had it been done in place, the second layout
    // would have started from a surface already turned, and this dump would differ from the first.
    EXPECT_EQ(lBefore, vyntest::DumpScene(*mSourceScene));
    EXPECT_TRUE(lNurb->GetApplyFlipUV());
    mSource.DestroyKVynNodeAttribute(lCopy);
}

// The flipped copy belongs to no node: its materials are still found
// through the node of the surface it copies.
TEST_F(SurfaceWriting, FlippedNurbKeepsItsMaterialNumbers) {
    KVynNurb* lNurb = MakeNurb(mSource, 4, 3, 4, 2);
    lNurb->SetApplyFlipUV(true);
    KVynNode* lNode = AddNode("Model::Flip");
    lNode->SetNodeAttribute(lNurb);
    KVynMaterial* lMaterial = mSource.CreateKVynMaterial("Mat");
    // The material has to be registered in layer 0 before the layer's material element is fetched
    // below. Index 0 is asserted because the index array further down refers to the material by
    // that number.
    ASSERT_EQ(0, lNurb->AddMaterial(lMaterial, 0));
    // Adding the material to the layer does not link it to the node. This connection does, and it
    // is what the lookup goes through when the surface being written is a copy without a node.
    lNode->GetPropertyHandler()->ConnectSrc(lMaterial->GetPropertyHandler());
    KVynLayerElementMaterial* lMaterials = lNurb->GetLayer(0)->GetMaterials();
    // One index for the whole surface: all of it uses entry 0, the material just added. That holds
    // whichever way U and V run, so the flip must not alter it.
    lMaterials->mappingMode = KVynLayerElement::kAllSame;
    lMaterials->referenceMode = KVynLayerElement::kIndexToDirect;
    lMaterials->indexArray.Add(0);
    for (bool lVersion5 : {true, false}) {
        SCOPED_TRACE(lVersion5 ? "version 5" : "version 6");
        KVyn& lFile = WriteAndOpenBlock(*Source("Model::Flip"), lVersion5);
        if (lVersion5) {
            // The same field name means different things in the two layouts. In version 5 it
            // counts the node's materials, here 1; in version 6, inside the layer element, it
            // holds the index, here 0.
            EXPECT_EQ(1, lFile.FieldReadI("Materials", -1));
        } else {
            ASSERT_TRUE(lFile.FieldReadBegin("LayerElementMaterial"));
            ASSERT_TRUE(lFile.FieldReadBlockBegin());
            EXPECT_EQ(0, lFile.FieldReadI("Materials", -1));
            // The block is closed before the field that contains it, the reverse of the order in
            // which they were opened, so that CloseFile finds the model block as it was.
            lFile.FieldReadBlockEnd();
            lFile.FieldReadEnd();
        }
        CloseFile();
    }
}

TEST_F(SurfaceWriting, FlipLinksAloneWritesTheSurfaceAsItIs) {
    KVynNurb* lNurb = MakeNurb(mSource, 4, 3, 4, 2);
    lNurb->SetApplyFlipLinks(true);
    AddNode("Model::Links")->SetNodeAttribute(lNurb);
    KVyn& lFile = WriteAndOpenBlock(*Source("Model::Links"), false);
    EXPECT_EQ((std::vector<int>{4, 3}), Ints(lFile, "Dimensions"));
    // Value 4 is the x of point 1. Unflipped it is 1; had U and V been swapped, point 1 would be
    // old point 4 (u 0, v 1) and the value would be 4.
    EXPECT_EQ(1.0, Doubles(lFile, "Points")[4]);
    CloseFile();
}

// ---- Weights

TEST(NurbWeights, AWeightTheReaderRefusesFailsTheWrite) {
    // The accepted range ends between 0.00001 and 0.0001. Zero, negative and NaN weights are
    // refused too; NaN needs its own row because it compares false with any limit.
    struct Case {
        double mWeight;
        bool mWritten;
    } const kCases[] = {{0.5, true},   {2.0, true},   {0.0001, true}, {0.00001, false},
                        {0.0, false},  {-1.0, false}, {std::numeric_limits<double>::quiet_NaN(), false}};
    vyntest::TempDir lDir;
    int lFile = 0;
    for (Case const& lCase : kCases) {
        for (int lLayout : {5, 6}) {
            SCOPED_TRACE(std::to_string(lCase.mWeight) + " layout " + std::to_string(lLayout));
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            // A 3 x 2 grid has points 0 to 5, so point 4, changed below, lies inside it and has
            // neighbours on both sides that keep weight 1.
            KVynNurb* lNurb = MakeNurb(lManager, 3, 2, 2, 2);
            lNurb->GetControlPoints()[4][3] = lCase.mWeight;
            AttachWritervynnurbs(lManager, lScene->GetRootNode(), "Rational", lNurb);
            std::string const lPath = lDir.File("w" + std::to_string(lFile++) + ".vyn");
            vyntest::WriteResult const lResult = vyntest::WriteWithWriter(lManager, *lScene, lLayout, 1, lPath);
            EXPECT_EQ(lCase.mWritten, lResult.mWritten);
            if (lCase.mWritten) {
                KVynScene* lRead = lManager.CreateKVynScene();
                ASSERT_TRUE(vyntest::ReadWithReader(lManager, *lRead, lPath));
                KVynNode* lNode = lRead->GetRootNode()->FindChild("Rational", true, false);
                ASSERT_NE(nullptr, lNode);
                ASSERT_NE(nullptr, lNode->GetNurb());
                // Compared exactly, so the accepted weight must survive the file without rounding.
                // Point 3 is checked as well, to show that the changed weight landed on its own
                // point and did not spread.
                EXPECT_EQ(lCase.mWeight, lNode->GetNurb()->GetControlPoints()[4][3]);
                EXPECT_EQ(1.0, lNode->GetNurb()->GetControlPoints()[3][3]);
                lManager.DestroyKVynScene(lRead, true);
            } else {
                EXPECT_EQ(KVynWriter::eUnidentifiedError, lResult.mError);
                // The message must name the node and the point, so that a user can find the cause.
                // The point number is the zero-based index: the test changed element 4 and looks
                // for "control point 4".
                EXPECT_NE(std::string::npos, lResult.mText.find("Rational")) << lResult.mText;
                EXPECT_NE(std::string::npos, lResult.mText.find("control point 4")) << lResult.mText;
            }
            lManager.DestroyKVynScene(lScene, true);
        }
    }
}

TEST(SurfaceGrids, PointsThatDoNotFillTheGridFailTheWrite) {
    vyntest::TempDir lDir;
    int lFile = 0;
    for (bool lNurb : {true, false}) {
        for (int lLayout : {5, 6}) {
            SCOPED_TRACE(std::string(lNurb ? "nurb" : "patch") + " layout " + std::to_string(lLayout));
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            // Both kinds go through one pointer of their common base. The cast on the first branch
            // is needed because the two branches of the conditional would otherwise have unrelated
            // pointer types.
            KVynGeometry* lSurface = lNurb ? static_cast<KVynGeometry*>(MakeNurb(lManager, 4, 3, 2, 2))
                                           : MakePatch(lManager, 4, 3, KVynPatch::eBezier, KVynPatch::eBezier);
            // The container's own sizing leaves the grid as it was.
            static_cast<KVynLayerContainer*>(lSurface)->InitControlPoints(5);
            AttachWritervynnurbs(lManager, lScene->GetRootNode(), "Loose", lSurface);
            std::string const lPath = lDir.File("g" + std::to_string(lFile++) + ".vyn");
            vyntest::WriteResult const lResult = vyntest::WriteWithWriter(lManager, *lScene, lLayout, 1, lPath);
            EXPECT_FALSE(lResult.mWritten);
            EXPECT_EQ(KVynWriter::eUnidentifiedError, lResult.mError);
            // The grid still says 4 x 3, which needs 12 points, while 5 are there. The text must
            // give the node, the count found and the grid, so the mismatch can be read from the
            // message alone.
            EXPECT_NE(std::string::npos, lResult.mText.find("Loose\": 5 control points for a 4 x 3 grid"))
                << lResult.mText;
            lManager.DestroyKVynScene(lScene, true);
        }
    }
}

// ---- Round trips

// Orders set again after the grid resize the knot vectors; the counts the
// reader expects follow the orders, and so do the ones written.
TEST(SurfaceRoundTrip, OrdersChangedAfterTheGrid) {
    vyntest::TempDir lDir;
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynNurb* lNurb = MakeNurb(lManager, 5, 4, 2, 2, KVynNurb::eOpen, KVynNurb::eClosed);
        ASSERT_TRUE(lNurb->SetOrder(4, 3));
        // The new orders change the knot counts: U goes from 5 + 2 = 7 to 5 + 4 = 9. MakeNurb
        // filled the vectors for the old counts, so both are filled again. Halves and quarters are
        // exact in binary and cannot blur the comparison.
        for (int i = 0; i < lNurb->GetUKnotCount(); ++i) lNurb->GetUKnotVector()[i] = 0.5 * i;
        for (int i = 0; i < lNurb->GetVKnotCount(); ++i) lNurb->GetVKnotVector()[i] = 0.25 * i;
        KVynNode* lGroup = AttachWritervynnurbs(lManager, lScene->GetRootNode(), "Group", lManager.CreateKVynNull());
        AttachWritervynnurbs(lManager, lGroup, "Reordered", lNurb);
        std::string const lWritten = vyntest::DumpScene(*lScene);
        std::string const lPath = lDir.File("o" + std::to_string(lLayout) + ".vyn");
        // Writes the scene, reads it back and compares the two dumps; an empty text means no
        // difference. The first dump is taken before the write, so a change made by writing cannot
        // hide in it.
        EXPECT_EQ("", vyntest::CompareDumps(lWritten, vyntest::RoundTripDump(lManager, *lScene, lLayout, 1, lPath)));
        lManager.DestroyKVynScene(lScene, true);
    }
}

// A NURBS and a patch under a group, each skinned to two bones of a chain
// and with two shapes.
void BuildSkinnedSurfaces(KVynSdkManager& pManager, KVynScene& pScene) {
    // The bones are created before the surfaces because the links below point at their nodes. Tip
    // hangs below Bone, so the two links refer to joints at different depths.
    KVynNode* lGroup = AttachWritervynnurbs(pManager, pScene.GetRootNode(), "Group", pManager.CreateKVynNull());
    KVynSkeleton* lRootBone = pManager.CreateKVynSkeleton();
    lRootBone->SetSkeletonType(KVynSkeleton::eRoot);
    KVynNode* lBone = AttachWritervynnurbs(pManager, lGroup, "Bone", lRootBone);
    KVynSkeleton* lLimb = pManager.CreateKVynSkeleton();
    lLimb->SetSkeletonType(KVynSkeleton::eLimbNode);
    KVynNode* lTip = AttachWritervynnurbs(pManager, lBone, "Tip", lLimb);

    // The weights cycle through 1, 1.25 and 1.5, which are exact in binary. V is periodic and the
    // patch below is closed in V, so the round trip also covers directions that are not open.
    KVynNurb* lNurb = MakeNurb(pManager, 4, 3, 4, 2, KVynNurb::eOpen, KVynNurb::ePeriodic,
                               [](int i) { return 1.0 + 0.25 * (i % 3); });
    KVynNode* lNurbNode = AttachWritervynnurbs(pManager, lGroup, "Surface", lNurb);
    KVynPatch* lPatch = MakePatch(pManager, 3, 3, KVynPatch::eBezier, KVynPatch::eBSpline);
    lPatch->SetClosed(false, true);
    lPatch->SetUCapped(true, false);
    KVynNode* lPatchNode = AttachWritervynnurbs(pManager, lGroup, "Patch", lPatch);
    (void)lNurbNode;
    (void)lPatchNode;

    // Both surfaces get the same treatment through the geometry base; just the point count
    // differs, 12 for the NURBS and 9 for the patch.
    for (KVynGeometry* lGeometry : {static_cast<KVynGeometry*>(lNurb), static_cast<KVynGeometry*>(lPatch)}) {
        int const lPoints = lGeometry->GetControlPointsCount();
        KVynNode* lBones[2] = {lBone, lTip};
        for (int b = 0; b < 2; ++b) {
            KVynLink* lLink = pManager.CreateKVynLink();
            lLink->SetLink(lBones[b]);
            lLink->SetLinkMode(b == 0 ? KVynLink::eNormalize : KVynLink::eTotal1);
            // Bone 0 takes the even points with weight 0.25, bone 1 the odd ones with 0.75. A
            // point thus belongs to one link alone, and an index or weight that strays to the
            // other link shows in the dump.
            for (int i = b; i < lPoints; i += 2) lLink->AddControlPointIndex(i, 0.25 + 0.5 * b);
            // Uniform scales come back exactly through the normal form.
            lLink->SetTransformT(VWritervynnurbs(1, 2, 3));
            lLink->SetTransformR(VWritervynnurbs(10, 20, 30));
            lLink->SetTransformS(VWritervynnurbs(2, 2, 2));
            // The second bone's transform is shifted by 4 in z, so the two links of a surface
            // cannot be swapped unnoticed.
            lLink->SetTransformLinkT(VWritervynnurbs(-1, 0, 4 * b));
            lLink->SetTransformLinkR(VWritervynnurbs(0, 45, 0));
            lLink->SetTransformLinkS(VWritervynnurbs(1, 1, 1));
            lGeometry->AddLink(lLink);
        }
        for (int s = 0; s < 2; ++s) {
            KVynShape* lShape = pManager.CreateKVynShape();
            lShape->InitControlPoints(lPoints);
            // Starts from a full copy, so a shape differs from its surface just at the points
            // moved below. The copy needs the shape sized first, to the same number of points as
            // the geometry.
            for (int i = 0; i < lPoints; ++i) lShape->GetControlPoints()[i] = lGeometry->GetControlPoints()[i];
            // The reader builds the weight from the geometry's; only x, y and
            // z travel as offsets.
            lShape->GetControlPoints()[2 + s][0] += 1.5;
            // Shape 0 moves point 2 and lowers point 4 by 2; shape 1 moves point 3 and lowers
            // point 4 by 4. Both touch point 4 by different amounts, so mixed-up offsets are
            // noticed.
            lShape->GetControlPoints()[4][2] -= 2.0 * (s + 1);
            EXPECT_GE(lGeometry->AddShape(lShape, s == 0 ? "Smile" : "Frown"), 0);
        }
    }
}

TEST(SurfaceRoundTrip, SkinnedSurfacesWithShapesInEveryFormAndLayout) {
    vyntest::TempDir lDir;
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1, 2}) {
            SCOPED_TRACE("layout " + std::to_string(lLayout) + " mode " + std::to_string(lMode));
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            BuildSkinnedSurfaces(lManager, *lScene);
            std::string const lWritten = vyntest::DumpScene(*lScene);
            // Guards the test itself: if the dump held no links, the comparison below could
            // succeed without saying anything about skins.
            ASSERT_NE(std::string::npos, lWritten.find("link \"")) << lWritten;
            // Version 5 names a surface's shapes by their place.
            std::string lExpected = lWritten;
            // Applies the renaming to the expected dump alone. Both surfaces carry both shapes, so
            // each name is replaced wherever it occurs; searching on from the same place ends
            // because the new name does not contain the old one.
            if (lLayout == 5) {
                for (auto lName : {std::make_pair("\"Smile\"", "\"Shape 01\""), std::make_pair("\"Frown\"", "\"Shape 02\"")})
                    for (size_t lAt = lExpected.find(lName.first); lAt != std::string::npos;
                         lAt = lExpected.find(lName.first, lAt))
                        lExpected.replace(lAt, std::string(lName.first).size(), lName.second);
            }
            std::string const lPath = lDir.File("rt" + std::to_string(lLayout) + std::to_string(lMode) + ".vyn");
            std::string const lRead = vyntest::RoundTripDump(lManager, *lScene, lLayout, lMode, lPath);
            EXPECT_EQ("", vyntest::CompareDumps(lExpected, lRead));
            // The write leaves the scene as it was (its own deformers none).
            EXPECT_EQ(lWritten, vyntest::DumpScene(*lScene));
            EXPECT_EQ(0, lScene->GetDeformerCount(0));
            lManager.DestroyKVynScene(lScene, true);
        }
    }
}

TEST(SurfaceRoundTrip, FlippedSurfaceKeepsItsSkinAndShapesOnTheirPoints) {
    vyntest::TempDir lDir;
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1}) {
            SCOPED_TRACE("layout " + std::to_string(lLayout) + " mode " + std::to_string(lMode));
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            KVynNode* lBone = AttachWritervynnurbs(lManager, lScene->GetRootNode(), "Bone", lManager.CreateKVynNull());
            // Same grid as in the flip tests above: old point v * 4 + u becomes point u * 3 + v.
            // Links and shapes are added below with the old numbers, and the file must hold them
            // with the new ones.
            KVynNurb* lNurb = MakeNurb(lManager, 4, 3, 4, 2);
            lNurb->SetApplyFlipUV(true);
            AttachWritervynnurbs(lManager, lScene->GetRootNode(), "Flip", lNurb);
            KVynLink* lLink = lManager.CreateKVynLink();
            lLink->SetLink(lBone);
            lLink->AddControlPointIndex(1, 0.5);  // u 1, v 0: flipped, point 3
            lLink->AddControlPointIndex(6, 0.7);  // u 2, v 1: flipped, point 7
            lNurb->AddLink(lLink);
            KVynShape* lShape = lManager.CreateKVynShape();
            lShape->InitControlPoints(12);
            for (int i = 0; i < 12; ++i) lShape->GetControlPoints()[i] = lNurb->GetControlPoints()[i];
            // Raises point 6 from y = 12 to 15 in the shape alone. It is also one of the linked
            // points, so skin and shape have to agree on where it went.
            lShape->GetControlPoints()[6][1] += 3.0;
            ASSERT_GE(lNurb->AddShape(lShape, "Bump"), 0);

            std::string const lPath = lDir.File("flip" + std::to_string(lLayout) + std::to_string(lMode) + ".vyn");
            ASSERT_TRUE(vyntest::WriteWithWriter(lManager, *lScene, lLayout, lMode, lPath).Ok());
            KVynScene* lRead = lManager.CreateKVynScene();
            ASSERT_TRUE(vyntest::ReadWithReader(lManager, *lRead, lPath));
            KVynNode* lNode = lRead->GetRootNode()->FindChild("Flip", true, false);
            ASSERT_NE(nullptr, lNode);
            KVynNurb* lBack = lNode->GetNurb();
            ASSERT_NE(nullptr, lBack);
            EXPECT_EQ(3, lBack->GetUCount());
            EXPECT_EQ(4, lBack->GetVCount());
            ASSERT_EQ(1, lBack->GetLinkCount());
            KVynLink* lBackLink = lBack->GetLink(0);
            ASSERT_EQ(2, lBackLink->GetControlPointIndicesCount());
            // The indices are renumbered in step with the points, 1 to 3 and 6 to 7, and each
            // keeps its weight. Left as they were, they would tie the bone to other parts of the
            // surface.
            EXPECT_EQ(3, lBackLink->GetControlPointIndices()[0]);
            EXPECT_EQ(7, lBackLink->GetControlPointIndices()[1]);
            EXPECT_EQ(0.7, lBackLink->GetControlPointWeights()[1]);
            // The moved point is still original point 6, now point 7.
            EXPECT_EQ(6.0, lBack->GetControlPoints()[7][0]);
            ASSERT_EQ(1, lBack->GetShapeCount());
            EXPECT_EQ(12.0 + 3.0, lBack->GetShape(0)->GetControlPoints()[7][1]);
            EXPECT_EQ("", vyntest::CheckScene(*lRead));
            lManager.DestroyKVynScene(lRead, true);
            // The scene's surface is as it was.
            EXPECT_EQ(4, lNurb->GetUCount());
            // Count and link index are both checked on the original: the renumbering must be done
            // for the file and not in the scene, or a second write would start from wrong indices.
            EXPECT_EQ(1, lNurb->GetLink(0)->GetControlPointIndices()[0]);
            lManager.DestroyKVynScene(lScene, true);
        }
    }
}

// ---- Mismatch rows of this group

void BuildEmptySurfaces(KVynSdkManager& pManager, KVynScene& pScene) {
    // Surfaces fresh from the manager, without a grid. ExpectNulls builds the matching result with
    // the same names under the same group, so the attribute type is the one difference between the
    // two scenes.
    KVynNode* lGroup = AttachWritervynnurbs(pManager, pScene.GetRootNode(), "Group", pManager.CreateKVynNull());
    AttachWritervynnurbs(pManager, lGroup, "EmptyNurb", pManager.CreateKVynNurb());
    AttachWritervynnurbs(pManager, lGroup, "EmptyPatch", pManager.CreateKVynPatch());
}

// What the file can say of them: nulls, not meshes.
void ExpectNulls(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynNode* lGroup = AttachWritervynnurbs(pManager, pScene.GetRootNode(), "Group", pManager.CreateKVynNull());
    AttachWritervynnurbs(pManager, lGroup, "EmptyNurb", pManager.CreateKVynNull());
    AttachWritervynnurbs(pManager, lGroup, "EmptyPatch", pManager.CreateKVynNull());
}

void BuildPatchOfUnknownType(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynNode* lGroup = AttachWritervynnurbs(pManager, pScene.GetRootNode(), "Group", pManager.CreateKVynNull());
    // U has type 5, which has no word, while V has an ordinary one. Grid, points and step come
    // from MakePatch, as in ExpectLinearU, so the two scenes differ in the U type alone.
    AttachWritervynnurbs(pManager, lGroup, "Patch", MakePatch(pManager, 2, 3, static_cast<KVynPatch::EPatchType>(5),
                                                 KVynPatch::eBezier));
}

// A type without a word comes back linear; the V type keeps its own.
void ExpectLinearU(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynNode* lGroup = AttachWritervynnurbs(pManager, pScene.GetRootNode(), "Group", pManager.CreateKVynNull());
    AttachWritervynnurbs(pManager, lGroup, "Patch", MakePatch(pManager, 2, 3, KVynPatch::eLinear, KVynPatch::eBezier));
}

void BuildRationalNurb(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynNode* lGroup = AttachWritervynnurbs(pManager, pScene.GetRootNode(), "Group", pManager.CreateKVynNull());
    // Neighbouring points have different weights, 2.0 and 0.5 by turns, so one weight used for all
    // points, or weights shifted by one place, would not match.
    AttachWritervynnurbs(pManager, lGroup, "Rational",
           MakeNurb(pManager, 3, 3, 3, 2, KVynNurb::eOpen, KVynNurb::eOpen, [](int i) { return i % 2 ? 0.5 : 2.0; }));
}

TEST(SurfaceMismatchRows, ComeBackAsTheirRowsSay) {
    // A row pairs the scene to write with, where the result differs from it, a second builder for
    // the scene expected back. M12 gives no second builder: its weights are to return as they
    // were.
    vyntest::MismatchRow const kRows[] = {
        {"M10", "a NURBS or patch without control points comes back as a null, not a mesh", 56, BuildEmptySurfaces,
         true, ExpectNulls},
        {"M11", "a patch type without a word keeps the V word in its place", 56, BuildPatchOfUnknownType, true,
         ExpectLinearU},
        {"M12", "each NURBS point comes back with its own weight", 56, BuildRationalNurb, true},
    };
    vyntest::TempDir lDir;
    // The rows share one directory, which lives until the loop has ended.
    for (vyntest::MismatchRow const& lRow : kRows) vyntest::CheckMismatchRow(lRow, lDir.Path());
}

}  // namespace
