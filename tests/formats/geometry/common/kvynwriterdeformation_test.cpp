// Writer-side vertex deformation: matrix helpers, node positions, blend
// shapes and skin links in each link mode, and the bad data it passes over.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynshape.h"
#include "formats/geometry/common/kvynwriterdeformation.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/smallstack.h"

using namespace vynsdk_400;

namespace {

// Runs the writer's deformation helpers on a tiny scene and compares the moved points with values
// worked out by hand. A Rig builds the scene and a two-point mesh, its helpers add bones, links
// and shapes, and Links() or a direct call then deforms the mesh's control points in place.
// Because the input is overwritten, table tests build a fresh Rig for each case rather than share
// the fixture's own. The tests go from matrix helpers and node positions to shapes, link modes and
// finally input that must leave points where they are.
KVynVector4 PWriterdeformation(double x, double y, double z) { return KVynVector4(x, y, z, 1.0); }

// Compares x, y and z only, to within 1e-9, which absorbs the rounding of sines and matrix
// products. The fourth component is not looked at, so tests that care about it check it
// separately.
void ExpectNear(KVynVector4 const& pActual, KVynVector4 const& pExpected, std::string const& pLabel) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pActual[c], pExpected[c], 1e-9) << pLabel << " component " << c;
}

// A mesh of two points under the root, (1, 0, 0) and (0, 2, 0).
struct Rig {
    // The node has to hang under the root and carry the mesh as its attribute before links or
    // shapes are added. The points are allocated by InitControlPoints first, since the two
    // assignments write straight into that array.
    Rig() {
        mScene = mManager.CreateKVynScene();
        mMeshNode = Child(mScene->GetRootNode(), "Mesh");
        mMesh = mManager.CreateKVynMesh();
        mMeshNode->SetNodeAttribute(mMesh);
        mMesh->InitControlPoints(2);
        mMesh->GetControlPoints()[0] = PWriterdeformation(1, 0, 0);
        mMesh->GetControlPoints()[1] = PWriterdeformation(0, 2, 0);
    }

    // A helper that returns a value cannot use the ASSERT macros, which need a void function, so a
    // failed AddChild is recorded and the test carries on.
    KVynNode* Child(KVynNode* pParent, char const* pName) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        EXPECT_TRUE(pParent->AddChild(lNode));
        return lNode;
    }

    // A bone under the root at T, R; the link binds it with identity
    // transform and link matrices unless set otherwise.
    KVynLink* AddLink(KVynLink::ELinkMode pMode, KVynVector4 const& pBoneT, KVynVector4 const& pBoneR,
                      std::vector<std::pair<int, double>> const& pWeights) {
        // The bone's name takes the link count before this link is added, so the first is Bone0
        // and the second Bone1. The bone's scale is not set here, so a test that builds a matching
        // bind matrix uses scale (1, 1, 1).
        KVynNode* lBone = Child(mScene->GetRootNode(), ("Bone" + std::to_string(mMesh->GetLinkCount())).c_str());
        lBone->SetDefaultT(pBoneT);
        lBone->SetDefaultR(pBoneR);
        KVynLink* lLink = mManager.CreateKVynLink();
        lLink->SetLink(lBone);
        lLink->SetLinkMode(pMode);
        // Weights go in as given, with no range or index check, which lets tests pass weights of
        // 0, negative weights and indexes past the two points.
        for (auto const& lWeight : pWeights) lLink->AddControlPointIndex(lWeight.first, lWeight.second);
        EXPECT_GE(mMesh->AddLink(lLink), 0);
        return lLink;
    }

    // Shape points are absolute positions, not offsets. A base point (1, 0, 0) with a shape point
    // (1, 4, 0) therefore stands for an offset of (0, 4, 0). The point list may be shorter than
    // the mesh, or empty.
    KVynShape* AddShape(char const* pName, std::vector<KVynVector4> const& pPoints, double pChannel) {
        KVynShape* lShape = mManager.CreateKVynShape();
        lShape->InitControlPoints((int)pPoints.size());
        for (size_t i = 0; i < pPoints.size(); ++i) lShape->GetControlPoints()[i] = pPoints[i];
        int const lIndex = mMesh->AddShape(lShape, pName);
        EXPECT_GE(lIndex, 0);
        // The channel can be set only after AddShape, which hands out the index. Reading it back
        // shows that values outside 0 to 100, such as 200 or -100, are stored unclamped; otherwise
        // a later mismatch could be blamed on the mixing.
        mMesh->SetDefaultShape(lIndex, pChannel);
        EXPECT_EQ(mMesh->GetDefaultShape(lIndex), pChannel);
        return lShape;
    }

    // Passes the mesh's own points as the array to deform, so the mesh is changed as well as the
    // returned copy. A second call on the same Rig would start from the points already moved. The
    // default argument stands for a mesh at the origin without turn or scale.
    std::vector<KVynVector4> Links(KVynXMatrix pMeshGlobal = KVynXMatrix()) {
        mDeformation.ComputeLinkDeformation(pMeshGlobal, mMesh, mMesh->GetControlPoints());
        return {mMesh->GetControlPoints()[0], mMesh->GetControlPoints()[1]};
    }

    // Declared first and so destroyed last, after mDeformation. The raw pointers below come from
    // its Create calls and Rig deletes none of them itself.
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    KVynNode* mMeshNode = nullptr;
    KVynMesh* mMesh = nullptr;
    KVynWriterDeformation mDeformation;
};

// Inheriting Rig gives a test direct use of the helpers, while Rig remains a plain struct that
// table tests can also create as a local for each case.
struct Deformation : ::testing::Test, Rig {};

// The input is 1 to 16, so no two elements are alike and a skipped or swapped one shows. Element 5
// goes from 6 to 12, then 12.5, then 11.5; element 1, off the diagonal, goes from 2 to 4, stays 4,
// then 3. These values are exact in binary, which is why plain equality works.
TEST_F(Deformation, MatrixHelpersTouchAllSixteenElements) {
    KVynXMatrix lMatrix;
    // The pointer refers to the matrix's own storage, so later reads through lData see what the
    // helpers have written.
    double* lData = lMatrix;
    for (int e = 0; e < 16; ++e) lData[e] = e + 1;
    mDeformation.MatrixScale(lMatrix, 2.0);
    for (int e = 0; e < 16; ++e) EXPECT_EQ(lData[e], 2.0 * (e + 1)) << e;
    mDeformation.MatrixAddToDiagonal(lMatrix, 0.5);
    // In a flat 4 by 4 array the diagonal sits at 0, 5, 10 and 15, the indexes divisible by 5.
    for (int e = 0; e < 16; ++e) EXPECT_EQ(lData[e], 2.0 * (e + 1) + (e % 5 == 0 ? 0.5 : 0.0)) << e;
    KVynXMatrix lTerm;
    double* lTermData = lTerm;
    for (int e = 0; e < 16; ++e) lTermData[e] = -1.0;
    mDeformation.MatrixAdd(lMatrix, lTerm);
    for (int e = 0; e < 16; ++e) EXPECT_EQ(lData[e], 2.0 * (e + 1) + (e % 5 == 0 ? 0.5 : 0.0) - 1.0) << e;
}

// The local position has to equal a matrix built from the node's default translation, rotation and
// scale. The global one has to equal the parent's matrix times the node's, in that order; the
// reverse product would neither double nor shift the node's own offset correctly.
TEST_F(Deformation, PositionsFromDefaultsUpTheParents) {
    KVynNode* lParent = Child(mScene->GetRootNode(), "Parent");
    KVynNode* lNode = Child(lParent, "Node");
    lParent->SetDefaultT(PWriterdeformation(10, 0, 0));
    lParent->SetDefaultS(PWriterdeformation(2, 2, 2));
    lNode->SetDefaultT(PWriterdeformation(1, 2, 3));
    lNode->SetDefaultR(PWriterdeformation(0, 0, 90));
    KVynXMatrix const lLocal(PWriterdeformation(1, 2, 3), PWriterdeformation(0, 0, 90), PWriterdeformation(1, 1, 1));
    EXPECT_EQ(mDeformation.GetLocalPosition(lNode), lLocal);
    KVynXMatrix const lParentLocal(PWriterdeformation(10, 0, 0), PWriterdeformation(0, 0, 0), PWriterdeformation(2, 2, 2));
    EXPECT_EQ(mDeformation.GetGlobalPosition(lNode), lParentLocal * lLocal);
    // The node's own transform first, then the parent's: (1, 0, 0) turns,
    // moves by (1, 2, 3), doubles and moves by (10, 0, 0).
    KVynVector4 const lTurned = lLocal.MultT(PWriterdeformation(1, 0, 0));
    // Worked through with the turn taking (1, 0, 0) to (0, 1, 0): the node's move gives (1, 3, 3),
    // the parent's scale (2, 6, 6) and its translation (12, 6, 6).
    ExpectNear(mDeformation.GetGlobalPosition(lNode).MultT(PWriterdeformation(1, 0, 0)),
               PWriterdeformation(2 * lTurned[0] + 10, 2 * lTurned[1], 2 * lTurned[2]), "global");
    // The root and a null node both end the walk with nothing to apply, so both give the identity.
    EXPECT_EQ(mDeformation.GetGlobalPosition(mScene->GetRootNode()), KVynXMatrix());
    EXPECT_EQ(mDeformation.GetGlobalPosition(nullptr), KVynXMatrix());
}

TEST_F(Deformation, GlobalPositionOfADeepChain) {
    // Scene nodes are heavy: a tenth of the deep chain on a 64 KiB stack
    // already overflows any walk that recursed along it.
    int const kDepth = vyntest::kDeepChainDepth / 10;
    // lNode moves down as the chain grows and ends at the deepest node. Building happens on the
    // normal stack, so only the position walk is held to the small one.
    KVynNode* lNode = mScene->GetRootNode();
    for (int i = 0; i < kDepth; ++i) {
        lNode = Child(lNode, ("n" + std::to_string(i)).c_str());
        // One unit per node makes the expected x equal to the depth, so a node that is left out or
        // counted twice shifts the result by 1, far beyond the tolerance.
        lNode->SetDefaultT(PWriterdeformation(1, 0, 0));
    }
    KVynXMatrix lGlobal;
    // The result leaves the lambda through the captured lGlobal, which is compared back on the
    // ordinary stack.
    vyntest::OnSmallStack([&] { lGlobal = mDeformation.GetGlobalPosition(lNode); }, 64 * 1024);
    ExpectNear(lGlobal.GetT(), PWriterdeformation(kDepth, 0, 0), "deep chain");
}

// The expected point is the base plus each offset times its channel over 100. For channels 50 and
// 25, point 0 is (1, 0 + 0.5 * 4, 0.25 * 4) = (1, 2, 1). Channels are not clamped: 200 and -100
// give (1, 8, -4).
TEST_F(Deformation, ShapesMixByTheirChannelPercentages) {
    struct Case {
        char const* mLabel;
        double mFirst, mSecond;  // channel values, percent
        bool mSwap;
        KVynVector4 mPoint0, mPoint1;
    } const kCases[] = {
        {"all weights 0", 0, 0, false, PWriterdeformation(1, 0, 0), PWriterdeformation(0, 2, 0)},
        {"first full", 100, 0, false, PWriterdeformation(1, 4, 0), PWriterdeformation(0, 6, 0)},
        {"both", 50, 25, false, PWriterdeformation(1, 2, 1), PWriterdeformation(0, 4, 1)},
        {"both swapped", 50, 25, true, PWriterdeformation(1, 2, 1), PWriterdeformation(0, 4, 1)},
        {"over and under", 200, -100, false, PWriterdeformation(1, 8, -4), PWriterdeformation(0, 10, -4)},
    };
    for (Case const& lCase : kCases) {
        Rig lFixture;
        // Offsets: first shape (0, 4, 0) per point, second (0, 0, 4).
        std::vector<KVynVector4> const lUp = {PWriterdeformation(1, 4, 0), PWriterdeformation(0, 6, 0)};
        std::vector<KVynVector4> const lOut = {PWriterdeformation(1, 0, 4), PWriterdeformation(0, 2, 4)};
        // Adding the shapes in the other order must not change the result, so offsets have to be
        // taken from the undeformed points. Blending one shape after another would take point 0 to
        // (1, 2, 0) and then a quarter of the way to (1, 0, 4), giving (1, 1.5, 1) instead of (1,
        // 2, 1).
        if (lCase.mSwap) {
            lFixture.AddShape("Out", lOut, lCase.mSecond);
            lFixture.AddShape("Up", lUp, lCase.mFirst);
        } else {
            lFixture.AddShape("Up", lUp, lCase.mFirst);
            lFixture.AddShape("Out", lOut, lCase.mSecond);
        }
        KVynVector4* lPoints = lFixture.mMesh->GetControlPoints();
        // The array written to is also the mesh's own control point array, so base and result
        // share memory here.
        lFixture.mDeformation.ComputeShapeDeformation(lFixture.mMeshNode, lFixture.mMesh, lPoints);
        ExpectNear(lPoints[0], lCase.mPoint0, lCase.mLabel);
        ExpectNear(lPoints[1], lCase.mPoint1, lCase.mLabel);
        // ExpectNear skips the fourth component, so this is where mixing is shown to leave it at
        // 1.
        EXPECT_EQ(lPoints[0][3], 1.0) << lCase.mLabel;
    }
}

// One shape names only point 0 and the other has no points, both at full channel. Reading past
// either list would disturb point 1, which has to stay at (0, 2, 0). The null node shows that the
// mixing here does not depend on one.
TEST_F(Deformation, ShortShapeMixesOnlyItsPoints) {
    AddShape("Short", {PWriterdeformation(1, 4, 0)}, 100);
    AddShape("Empty", {}, 100);
    mDeformation.ComputeShapeDeformation(nullptr, mMesh, mMesh->GetControlPoints());
    ExpectNear(mMesh->GetControlPoints()[0], PWriterdeformation(1, 4, 0), "named point");
    ExpectNear(mMesh->GetControlPoints()[1], PWriterdeformation(0, 2, 0), "point past the shape");
}

// Deformation on a 2-point mesh in every mode. The bone sits at (5, 0, 0)
// turned 90 degrees about z; link matrix and transform are the identity,
// so G is the bone's global position. Point 0 has weight 0.5, point 1 no
// link at all.
TEST_F(Deformation, EveryModeOnATwoPointMesh) {
    // The expected values come from this matrix, built from the same translation and rotation that
    // AddLink gives the bone.
    KVynXMatrix const lG(PWriterdeformation(5, 0, 0), PWriterdeformation(0, 0, 90), PWriterdeformation(1, 1, 1));
    // Turning (1, 0, 0) to (0, 1, 0) and adding (5, 0, 0) gives (5, 1, 0) as the fully moved
    // point.
    KVynVector4 const lFull = lG.MultT(PWriterdeformation(1, 0, 0));
    // Half of (5, 1, 0) plus half of the rest point (1, 0, 0) is (3, 0.5, 0). Only x has a rest
    // share to add, since the rest point's y and z are 0.
    KVynVector4 const lHalf = PWriterdeformation(0.5 * lFull[0] + 0.5, 0.5 * lFull[1], 0.5 * lFull[2]);
    struct Case {
        KVynLink::ELinkMode mMode;
        KVynVector4 mPoint0;
    } const kCases[] = {
        {KVynLink::kLinkNormalize, lFull},  // the weight cancels
        {KVynLink::kLinkAdditive, lHalf},   // 0.5 G + 0.5 I
        {KVynLink::kLinkTotal1, lHalf},     // half moved, half at rest
    };
    for (Case const& lCase : kCases) {
        std::string const lLabel = "mode " + std::to_string(lCase.mMode);
        Rig lFixture;
        lFixture.AddLink(lCase.mMode, PWriterdeformation(5, 0, 0), PWriterdeformation(0, 0, 90), {{0, 0.5}});
        std::vector<KVynVector4> const lPoints = lFixture.Links();
        ExpectNear(lPoints[0], lCase.mPoint0, lLabel);
        ExpectNear(lPoints[1], PWriterdeformation(0, 2, 0), lLabel + " unlinked point");
        EXPECT_EQ(lPoints[0][3], 1.0) << lLabel;
    }
}

// A bone still in its bind pose must not move the mesh, whatever the mode or weight. In total 1
// mode a weight of 0.3 gives 0.3 P + 0.7 P = P, so the partial weight on point 0 must not show
// either.
TEST_F(Deformation, IdentityBindingKeepsPointsInEveryMode) {
    KVynLink::ELinkMode const kModes[] = {KVynLink::kLinkNormalize, KVynLink::kLinkAdditive,
                                          KVynLink::kLinkTotal1};
    // Translation, rotation and uneven scale are all present, so a mesh matrix that is applied but
    // not undone by its inverse would visibly move the points.
    KVynXMatrix lMeshGlobal(PWriterdeformation(0, 0, 7), PWriterdeformation(30, 0, 0), PWriterdeformation(1, 2, 1));
    for (KVynLink::ELinkMode lMode : kModes) {
        Rig lFixture;
        // Bone global equals the link matrix, transform equals the mesh
        // matrix: G is the identity.
        KVynLink* lLink = lFixture.AddLink(lMode, PWriterdeformation(3, 1, 0), PWriterdeformation(0, 45, 0), {{0, 0.3}, {1, 1.0}});
        KVynXMatrix lBind(PWriterdeformation(3, 1, 0), PWriterdeformation(0, 45, 0), PWriterdeformation(1, 1, 1));
        // This matrix must match the bone's pose from AddLink exactly, including scale 1; a
        // difference in either would be taken as bone motion.
        lLink->SetTransformLinkMatrix(lBind);
        lLink->SetTransformMatrix(lMeshGlobal);
        if (lMode == KVynLink::kLinkAdditive) {
            // An associate model at its associate matrix changes nothing either.
            KVynNode* lAssociate = lFixture.Child(lFixture.mScene->GetRootNode(), "Associate");
            lAssociate->SetDefaultT(PWriterdeformation(0, -2, 0));
            KVynXMatrix lAt(PWriterdeformation(0, -2, 0), PWriterdeformation(0, 0, 0), PWriterdeformation(1, 1, 1));
            lLink->SetAssociateModel(lAssociate);
            lLink->SetTransformAssociateModelMatrix(lAt);
        }
        std::vector<KVynVector4> const lPoints = lFixture.Links(lMeshGlobal);
        ExpectNear(lPoints[0], PWriterdeformation(1, 0, 0), "mode " + std::to_string(lMode));
        ExpectNear(lPoints[1], PWriterdeformation(0, 2, 0), "mode " + std::to_string(lMode));
    }
}

// The mesh point starts at (1, 0, 0), and a weight of 1 leaves no rest share, so the first two
// blocks show the matrix's whole effect. The associate's move upwards by 3 appears as -3 because
// its inverse is applied.
TEST_F(Deformation, AdditiveWithAndWithoutAssociateModel) {
    {
        // A = associate matrix (identity), B = associate's global (0, 3, 0):
        // G = B^-1 L moves by (5, -3, 0).
        Rig lFixture;
        KVynLink* lLink = lFixture.AddLink(KVynLink::kLinkAdditive, PWriterdeformation(5, 0, 0), PWriterdeformation(0, 0, 0), {{0, 1.0}});
        KVynNode* lAssociate = lFixture.Child(lFixture.mScene->GetRootNode(), "Associate");
        lAssociate->SetDefaultT(PWriterdeformation(0, 3, 0));
        lLink->SetAssociateModel(lAssociate);
        ExpectNear(lFixture.Links()[0], PWriterdeformation(6, -3, 0), "with associate model");
    }
    {
        // Without one: transform matrix and mesh matrix, like the other modes.
        Rig lFixture;
        lFixture.AddLink(KVynLink::kLinkAdditive, PWriterdeformation(5, 0, 0), PWriterdeformation(0, 0, 0), {{0, 1.0}});
        ExpectNear(lFixture.Links()[0], PWriterdeformation(6, 0, 0), "without associate model");
    }
    {
        // Blends chain: two half links each give 0.5 T(5) + 0.5 I.
        Rig lFixture;
        lFixture.AddLink(KVynLink::kLinkAdditive, PWriterdeformation(5, 0, 0), PWriterdeformation(0, 0, 0), {{0, 0.5}});
        lFixture.AddLink(KVynLink::kLinkAdditive, PWriterdeformation(5, 0, 0), PWriterdeformation(0, 0, 0), {{0, 0.5}});
        // Half of a move by 5 plus half of the identity is a move by 2.5. Chaining two of them
        // takes x from 1 to 3.5 and then to 6.
        ExpectNear(lFixture.Links()[0], PWriterdeformation(6, 0, 0), "two additive halves");
    }
}

// Both links have the same weight and bone pose, so only the order of the modes differs between
// the cases. Total 1 gives 0.25 * 6 + 0.25 * 6 + 0.5 * 1 = 3.5; the average gives 3 / 0.5 = 6.
// Swapping the modes shows that position in the link list decides, not one mode outranking the
// other.
TEST_F(Deformation, FirstLinkModeGovernsAllLinks) {
    struct Case {
        KVynLink::ELinkMode mFirst, mSecond;
        double mX;
    } const kCases[] = {
        // Two links of 0.25 to bones at (5, 0, 0): total 1 keeps half at
        // rest, the weighted average moves all the way.
        {KVynLink::kLinkTotal1, KVynLink::kLinkNormalize, 1 + 2.5},
        {KVynLink::kLinkNormalize, KVynLink::kLinkTotal1, 1 + 5.0},
    };
    for (Case const& lCase : kCases) {
        Rig lFixture;
        lFixture.AddLink(lCase.mFirst, PWriterdeformation(5, 0, 0), PWriterdeformation(0, 0, 0), {{0, 0.25}});
        lFixture.AddLink(lCase.mSecond, PWriterdeformation(5, 0, 0), PWriterdeformation(0, 0, 0), {{0, 0.25}});
        ExpectNear(lFixture.Links()[0], PWriterdeformation(lCase.mX, 0, 0), "first mode " + std::to_string(lCase.mFirst));
    }
}

// A total weight of 0 must not be divided by in the averaging mode. In total 1 mode the opposite
// weights 0.5 and -0.5 cancel and the rest share is the full 1, so point 1 stays put without a
// special position.
TEST_F(Deformation, PointsWithoutWeightKeepTheirPlace) {
    KVynLink::ELinkMode const kModes[] = {KVynLink::kLinkNormalize, KVynLink::kLinkAdditive,
                                          KVynLink::kLinkTotal1};
    for (KVynLink::ELinkMode lMode : kModes) {
        std::string const lLabel = "mode " + std::to_string(lMode);
        Rig lFixture;
        // Point 0 named with weight 0 only; point 1's weights add up to 0.
        lFixture.AddLink(lMode, PWriterdeformation(5, 0, 0), PWriterdeformation(0, 0, 0), {{0, 0.0}, {1, 0.5}});
        lFixture.AddLink(lMode, PWriterdeformation(5, 0, 0), PWriterdeformation(0, 0, 0), {{1, -0.5}});
        // A link without a node contributes nothing.
        KVynLink* lLoose = lFixture.mManager.CreateKVynLink();
        // A weight of 1 would be point 0's whole total if this link counted. It is added last, so
        // the mode is still taken from the first link.
        lLoose->AddControlPointIndex(0, 1.0);
        lFixture.mMesh->AddLink(lLoose);
        std::vector<KVynVector4> const lPoints = lFixture.Links();
        ExpectNear(lPoints[0], PWriterdeformation(1, 0, 0), lLabel);
        // Additive links are blended one by one rather than summed into a total, so the rule about
        // a total of 0 is checked for the other two modes only.
        if (lMode != KVynLink::kLinkAdditive) ExpectNear(lPoints[1], PWriterdeformation(0, 2, 0), lLabel);
    }
}

TEST_F(Deformation, BadLinksArePassedOver) {
    {
        // Indexes past the points are skipped; the good one still counts.
        Rig lFixture;
        // Index 2 is the first one past the two points and 1000000 is far beyond them. The valid
        // entry comes last, so skipping a bad index must not end the loop over the link's indexes.
        lFixture.AddLink(KVynLink::kLinkNormalize, PWriterdeformation(5, 0, 0), PWriterdeformation(0, 0, 0), {{2, 1.0}, {1000000, 1.0}, {1, 1.0}});
        std::vector<KVynVector4> const lPoints = lFixture.Links();
        ExpectNear(lPoints[0], PWriterdeformation(1, 0, 0), "unnamed point");
        ExpectNear(lPoints[1], PWriterdeformation(5, 2, 0), "named point");
    }
    // Each case makes one matrix singular by a scale of 0 on one axis. A null mBreak marks the
    // mesh matrix case, because that matrix is an argument to Links() and not something stored in
    // the link.
    struct Case {
        char const* mLabel;
        void (*mBreak)(Rig&, KVynLink&);
    } const kCases[] = {
        {"bone scaled to 0", [](Rig&, KVynLink& l) { l.GetLink()->SetDefaultS(PWriterdeformation(0, 1, 1)); }},
        {"link matrix row 0",
         [](Rig&, KVynLink& l) {
             // With a y scale of 0 this matrix has no inverse, so the bone's motion since binding
             // cannot be worked out from it.
             KVynXMatrix lFlat(PWriterdeformation(0, 0, 0), PWriterdeformation(0, 0, 0), PWriterdeformation(1, 0, 1));
             l.SetTransformLinkMatrix(lFlat);
         }},
        {"mesh matrix row 0", nullptr},
    };
    for (Case const& lCase : kCases) {
        // The broken link is left out: both points keep their place.
        Rig lFixture;
        // Weight 1 on both points means that a broken link which still counted would show in full.
        // With the bone's x scale at 0, for example, point 0 would land at x = 5.
        KVynLink* lBroken = lFixture.AddLink(KVynLink::kLinkNormalize, PWriterdeformation(5, 0, 0), PWriterdeformation(0, 0, 0), {{0, 1.0}, {1, 1.0}});
        KVynXMatrix lMeshGlobal;
        if (lCase.mBreak)
            lCase.mBreak(lFixture, *lBroken);
        else
            lMeshGlobal = KVynXMatrix(PWriterdeformation(0, 0, 0), PWriterdeformation(0, 0, 0), PWriterdeformation(1, 1, 0));
        std::vector<KVynVector4> const lPoints = lFixture.Links(lMeshGlobal);
        ExpectNear(lPoints[0], PWriterdeformation(1, 0, 0), lCase.mLabel);
        ExpectNear(lPoints[1], PWriterdeformation(0, 2, 0), lCase.mLabel);
        // Dividing by a determinant of 0 would produce infinities or NaN, so finiteness is also
        // checked by itself.
        for (int p = 0; p < 2; ++p)
            for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(lPoints[p][c])) << lCase.mLabel;
    }
}

// A mesh without links or shapes and calls with null mesh and null points are both accepted. The
// points are compared after the last of the four calls, so the two comparisons cover them
// together.
TEST_F(Deformation, NothingToDoLeavesPointsAlone) {
    KVynXMatrix lGlobal;
    mDeformation.ComputeLinkDeformation(lGlobal, mMesh, mMesh->GetControlPoints());
    mDeformation.ComputeShapeDeformation(mMeshNode, mMesh, mMesh->GetControlPoints());
    mDeformation.ComputeLinkDeformation(lGlobal, nullptr, nullptr);
    mDeformation.ComputeShapeDeformation(nullptr, nullptr, nullptr);
    ExpectNear(mMesh->GetControlPoints()[0], PWriterdeformation(1, 0, 0), "no links");
    ExpectNear(mMesh->GetControlPoints()[1], PWriterdeformation(0, 2, 0), "no shapes");
}

}  // namespace
