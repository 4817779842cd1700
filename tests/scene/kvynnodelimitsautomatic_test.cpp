/*
 * Checks how UpdateAutomatic derives a node's limits from its default pose and its children, and
 * how the end point of a node is chosen. The fixture puts the node under a parent; a test then
 * sets default values, adds children, runs the update and reads back the bounds, axis length,
 * default rotation and rotation axis. Types limited by hand keep their values through the update.
 * The last two tests ask for the end point directly: it comes from children of the node's own
 * kind, then from any child, then from the points of its geometry.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "attributes/kvynmarker.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynskeleton.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Parent at the origin, the node under it, and whatever children a case
// adds; poses through the default values.
struct LimitsFixture : ::testing::Test {
    // The node needs a parent, because UpdateAutomatic leaves a node without one as it is.
    LimitsFixture() : mParent(mManager.CreateKVynNode("Parent")), mNode(mManager.CreateKVynNode("Node")) {
        mParent->AddChild(mNode);
    }
    // The child hangs under mNode, so pT is the bone as seen from the node: (0, 5, 0) makes a bone
    // of length 5 along Y.
    KVynNode* Child(char const* pName, KVynVector4 const& pT) {
        KVynNode* lChild = mManager.CreateKVynNode(pName);
        mNode->AddChild(lChild);
        lChild->SetDefaultT(pT);
        return lChild;
    }
    KVynNodeLimits& Limits() { return mNode->GetLimits(); }
    void Update() { Limits().UpdateAutomatic(mNode); }

    // Must stay ahead of the two nodes: members are initialised in the order of their declaration,
    // and the constructor creates both nodes through the manager.
    KVynSdkManager mManager;
    KVynNode* mParent;
    KVynNode* mNode;
};

// Row 0 of the XYZ matrix of the angles: where the frame's first axis
// points.
KVynVector4 FirstAxis(KVynVector4 const& pAngles) {
    // No translation and unit scale leave the pure rotation, so row 0 has length one. Angles of
    // zero give (1, 0, 0).
    KVynXMatrix lMatrix(KVynVector4(), pAngles, KVynVector4(1, 1, 1, 0));
    return lMatrix.GetRow(0);
}

// The fourth component is not looked at.
bool Finite(KVynVector4 const& p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// The skeleton type matters to the end point search, which tells limb children from root bone
// children.
KVynSkeleton* Bone(KVynSdkManager& pManager, KVynNode* pNode, KVynSkeleton::ESkeletonType pType) {
    KVynSkeleton* lSkeleton = pManager.CreateKVynSkeleton();
    lSkeleton->SetSkeletonType(pType);
    pNode->SetNodeAttribute(lSkeleton);
    return lSkeleton;
}

}  // namespace

TEST_F(LimitsFixture, RootIsLeftUntouched) {
    KVynNodeLimits& lLimits = mParent->GetLimits();
    // Gives the update something it could change: were the root not skipped, the translation
    // bounds would become (1, 2, 3) instead of staying zero.
    mParent->SetDefaultT(KVynVector4(1, 2, 3, 0));
    mParent->SetPreRotation(KVynNode::kSourcePivotSet, KVynVector4(4, 5, 6, 0));
    lLimits.UpdateAutomatic(mParent);
    EXPECT_EQ(KVynVector4(0, 0, 0, 0), lLimits.GetMin(KVynNodeLimits::kTranslation));
    EXPECT_EQ(KVynVector4(4, 5, 6, 0), mParent->GetPreRotation(KVynNode::kSourcePivotSet));
    EXPECT_EQ(1.0, lLimits.GetAxisLength());
    // A null node is accepted and changes nothing.
    lLimits.UpdateAutomatic(nullptr);
    EXPECT_EQ(KVynVector4(0, 0, 0, 0), lLimits.GetMax(KVynNodeLimits::kScaling));
}

TEST_F(LimitsFixture, TranslationAndScalingFromTheLocalMatrix) {
    mNode->SetDefaultT(KVynVector4(1, 2, 3, 0));
    // A matrix shows mirroring only through the sign of its determinant, here -2 * 2 * 2 = -8, and
    // not which axis was mirrored. Each row has length 2, so the sign goes to all three and (-2,
    // 2, 2) comes back as (-2, -2, -2).
    mNode->SetDefaultS(KVynVector4(-2, 2, 2, 0));
    Update();
    // An automatic translation limit pins the present value, with minimum and maximum both equal
    // to it.
    EXPECT_EQ(KVynVector4(1, 2, 3, 0), Limits().GetMin(KVynNodeLimits::kTranslation));
    EXPECT_EQ(KVynVector4(1, 2, 3, 0), Limits().GetMax(KVynNodeLimits::kTranslation));
    // A mirrored local matrix: all three lengths negated.
    KVynVector4 const lScale = Limits().GetMin(KVynNodeLimits::kScaling);
    EXPECT_EQ(KVynVector4(-2, -2, -2, 0), lScale);
    // Comparing vectors passes whatever the fourth component holds, as (1, 2, 2, 0) against a
    // point with 0.5 shows in the last test, so that component needs a check of its own.
    EXPECT_EQ(0.0, lScale[3]);
    EXPECT_EQ(KVynVector4(-2, -2, -2, 0), Limits().GetMax(KVynNodeLimits::kScaling));
}

TEST_F(LimitsFixture, ManualLimitTypesAreKept) {
    mNode->SetDefaultT(KVynVector4(1, 2, 3, 0));
    mNode->SetDefaultS(KVynVector4(3, 3, 3, 0));
    Child("C", KVynVector4(0, 5, 0, 0));
    // Setting a limit active by hand clears the automatic flag of its type, which takes that type
    // out of the update.
    Limits().SetTranslationLimitActive(true);
    Limits().SetRotationLimitActive(true);
    Update();
    EXPECT_EQ(KVynVector4(0, 0, 0, 0), Limits().GetMin(KVynNodeLimits::kTranslation));
    // The child lies 5 away, so an update of the rotation part would have set 5.0 here.
    EXPECT_EQ(1.0, Limits().GetAxisLength());
    // Scaling was left automatic, which proves that the update ran and skipped the other two types
    // one by one.
    EXPECT_EQ(KVynVector4(3, 3, 3, 0), Limits().GetMin(KVynNodeLimits::kScaling));
}

TEST_F(LimitsFixture, RotationFollowsTheBone) {
    struct Case {
        char const* mWhat;
        KVynVector4 mNodeT;
        KVynVector4 mChildT;
        KVynVector4 mAxis;  // where the frame's first row ends up
        KVynNodeLimits::ERotationType mType;
    };
    Case const lCases[] = {
        // At the parent's origin: turned straight onto the bone, spheric.
        {"along y", KVynVector4(0, 0, 0, 0), KVynVector4(0, 5, 0, 0), KVynVector4(0, 1, 0, 0),
         KVynNodeLimits::kRotationSpheric},
        // Away from the parent: a frame from the bone and the parent link.
        {"offset parent", KVynVector4(2, 0, 0, 0), KVynVector4(0, 5, 0, 0), KVynVector4(0, 1, 0, 0),
         KVynNodeLimits::kRotationEuler},
        // Opposite to the frame's first row: half a turn about a defined axis.
        {"antiparallel", KVynVector4(0, 0, 0, 0), KVynVector4(-5, 0, 0, 0), KVynVector4(-1, 0, 0, 0),
         KVynNodeLimits::kRotationSpheric},
        // Along the parent link, opposite to the first row.
        {"antiparallel on the link", KVynVector4(-3, 0, 0, 0), KVynVector4(-5, 0, 0, 0), KVynVector4(-1, 0, 0, 0),
         KVynNodeLimits::kRotationEuler},
    };
    for (Case const& lCase : lCases) {
        // A tree of its own for each case, because the update writes the node's pre-rotation and
        // one case must not turn the frame of the next.
        KVynSdkManager lManager;
        KVynNode* lParent = lManager.CreateKVynNode("Parent");
        KVynNode* lNode = lManager.CreateKVynNode("Node");
        KVynNode* lChild = lManager.CreateKVynNode("Child");
        lParent->AddChild(lNode);
        lNode->AddChild(lChild);
        lNode->SetDefaultT(lCase.mNodeT);
        lChild->SetDefaultT(lCase.mChildT);
        KVynNodeLimits& lLimits = lNode->GetLimits();
        lLimits.UpdateAutomatic(lNode);
        // Each child sits 5 away from its node, so the length is the same in every case; the
        // tolerance allows for rounding in the matrices.
        EXPECT_NEAR(5.0, lLimits.GetAxisLength(), 1e-12) << lCase.mWhat;
        // Parent and node frames are the identity: default and axis agree.
        KVynVector4 const lDefault = lLimits.GetDefault(KVynNodeLimits::kRotation);
        // The update changes the node as well as its limits: the default rotation it finds is also
        // stored as the pre-rotation of the source pivot set.
        EXPECT_EQ(lDefault, lNode->GetPreRotation(KVynNode::kSourcePivotSet)) << lCase.mWhat;
        // Directions are compared instead of angles, since different angles can point the first
        // axis the same way: half a turn about Y and half a turn about Z both give (-1, 0, 0).
        EXPECT_EQ(lCase.mAxis, FirstAxis(lDefault)) << lCase.mWhat;
        EXPECT_EQ(lCase.mAxis, FirstAxis(lLimits.GetRotationAxis())) << lCase.mWhat;
        EXPECT_EQ(lCase.mType, lLimits.GetRotationType()) << lCase.mWhat;
    }
}

TEST_F(LimitsFixture, RotationIsRelativeToTheParentFrame) {
    // Turns the whole branch by 90 degrees. Angles taken in global space would carry that turn;
    // measured against the parent they stay zero.
    mParent->SetDefaultR(KVynVector4(0, 0, 90, 0));
    Child("C", KVynVector4(5, 0, 0, 0));
    Update();
    // The node's frame already points along its bone, and the node is not
    // turned against its parent: no turn in either value.
    EXPECT_EQ(KVynVector4(0, 0, 0, 0), Limits().GetRotationAxis());
    EXPECT_EQ(KVynVector4(0, 0, 0, 0), Limits().GetDefault(KVynNodeLimits::kRotation));
    mNode->SetDefaultR(KVynVector4(0, 0, 30, 0));
    mNode->SetCurrentTakeNode(0);
    Update();
    // The node's own 30 degrees against its parent, not the global sum of 90 + 30 = 120.
    EXPECT_EQ(KVynVector4(0, 0, 30, 0), Limits().GetDefault(KVynNodeLimits::kRotation));
}

TEST_F(LimitsFixture, ZeroScaleGivesDefinedValues) {
    // Zero scale leaves matrix rows of length zero, which have no direction, and dividing by that
    // length would give values that are not numbers. The angles are expected to fall back to zero.
    mNode->SetDefaultS(KVynVector4(0, 0, 0, 0));
    Child("C", KVynVector4(5, 0, 0, 0));
    Update();
    EXPECT_TRUE(Finite(Limits().GetDefault(KVynNodeLimits::kRotation)));
    EXPECT_EQ(KVynVector4(0, 0, 0, 0), Limits().GetDefault(KVynNodeLimits::kRotation));
    EXPECT_EQ(KVynVector4(0, 0, 0, 0), Limits().GetRotationAxis());
    EXPECT_EQ(KVynVector4(0, 0, 0, 0), Limits().GetMin(KVynNodeLimits::kScaling));
    // The child's offset counts before the node's scale is applied, so the length stays 5 rather
    // than shrinking to 0.
    EXPECT_EQ(5.0, Limits().GetAxisLength());
}

TEST_F(LimitsFixture, EndPointPrefersChildrenOfTheNodesKind) {
    // No child, no geometry.
    EXPECT_EQ(KVynVector4(0, 0, 0, 1), Limits().GetEndPointTranslation(mNode));
    EXPECT_EQ(1.0, Limits().GetEndPointTranslation(mNode)[3]);
    EXPECT_EQ(KVynVector4(0, 0, 0, 1), Limits().GetEndPointTranslation(nullptr));

    KVynNode* lPlainNear = Child("PlainNear", KVynVector4(0, 1, 0, 0));
    // The farthest child of all, at 6. The case without an attribute must still answer the plain
    // child at 4, so kind comes before distance.
    KVynNode* lMarker = Child("Marker", KVynVector4(0, 0, 6, 0));
    lMarker->SetNodeAttribute(mManager.CreateKVynMarker());
    KVynNode* lLimb = Child("Limb", KVynVector4(2, 0, 0, 0));
    Bone(mManager, lLimb, KVynSkeleton::eLimb);
    KVynNode* lRoot = Child("RootBone", KVynVector4(0, 3, 0, 0));
    Bone(mManager, lRoot, KVynSkeleton::eRoot);
    Child("PlainFar", KVynVector4(4, 0, 0, 0));
    // As far out as PlainFar but added later, so a child may replace the present choice only when
    // it is strictly farther.
    Child("PlainTie", KVynVector4(0, 4, 0, 0));
    (void)lPlainNear;

    struct Case {
        char const* mWhat;
        int mKind;  // -1 none, else a skeleton type, or 10 for a marker
        KVynVector4 mEnd;
    };
    Case const lCases[] = {
        {"no attribute: farthest plain child, the first of a tie", -1, KVynVector4(4, 0, 0, 1)},
        {"limb: the limb child", KVynSkeleton::eLimb, KVynVector4(2, 0, 0, 1)},
        {"root bone: the root bone child", KVynSkeleton::eRoot, KVynVector4(0, 3, 0, 1)},
        {"marker: the marker child", 10, KVynVector4(0, 0, 6, 1)},
    };
    for (Case const& lCase : lCases) {
        // Taking the attribute off hands back the old one, which is destroyed before the next case
        // attaches its own. The first pass has none to destroy.
        KVynNodeAttribute* lOld = mNode->SetNodeAttribute(nullptr);
        if (lOld) mManager.DestroyKVynNodeAttribute(lOld);
        // Kind 10 has to be tested first, since it would also pass the test for zero or more and
        // be cast to a skeleton type.
        if (lCase.mKind == 10)
            mNode->SetNodeAttribute(mManager.CreateKVynMarker());
        else if (lCase.mKind >= 0)
            Bone(mManager, mNode, static_cast<KVynSkeleton::ESkeletonType>(lCase.mKind));
        KVynVector4 const lEnd = Limits().GetEndPointTranslation(mNode);
        EXPECT_EQ(lCase.mEnd, lEnd) << lCase.mWhat;
        EXPECT_EQ(1.0, lEnd[3]) << lCase.mWhat;
    }
}

TEST_F(LimitsFixture, EndPointFallsBackToAnyChildThenTheGeometry) {
    // A limb node whose only limb child sits at its origin takes the
    // farthest child of any kind.
    Bone(mManager, mNode, KVynSkeleton::eLimb);
    KVynNode* lLimb = Child("Limb", KVynVector4(0, 0, 0, 0));
    Bone(mManager, lLimb, KVynSkeleton::eLimb);
    Child("Plain", KVynVector4(0, 0, -2, 0));
    EXPECT_EQ(KVynVector4(0, 0, -2, 1), Limits().GetEndPointTranslation(mNode));

    // Only children at the origin: the geometry's farthest point, whole.
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Mesh");
    KVynNode* lZero = lManager.CreateKVynNode("Zero");
    lNode->AddChild(lZero);
    KVynMesh* lMesh = lManager.CreateKVynMesh();
    lNode->SetNodeAttribute(lMesh);
    KVynNodeLimits& lLimits = lNode->GetLimits();
    // A mesh without points answers the origin with 1 as the fourth component, like a node with
    // neither children nor geometry.
    EXPECT_EQ(KVynVector4(0, 0, 0, 1), lLimits.GetEndSite(lNode));
    lMesh->InitControlPoints(4);
    // Points straight into the mesh, so the later writes are seen by the next GetEndSite without
    // any further call.
    KVynVector4* lPoints = lMesh->GetControlPoints();
    lPoints[0] = KVynVector4(0, 0, 0, 9);
    lPoints[1] = KVynVector4(0, 0, 0, 8);
    lPoints[2] = KVynVector4(0, 0, 0, 7);
    lPoints[3] = KVynVector4(0, 0, 0, 6);
    // With all the points at the origin none is farther than zero, and the fourth component is 0,
    // neither one of the values 9 to 6 nor the 1 of an empty mesh.
    EXPECT_EQ(0.0, lLimits.GetEndSite(lNode)[3]);
    // All three points lie 3 from the origin, for example sqrt(1 + 4 + 4) = 3, so the first of
    // them wins the tie and brings its own fourth component, 0.5.
    lPoints[1] = KVynVector4(1, 2, 2, 0.5);
    lPoints[2] = KVynVector4(0, 3, 0, 0.25);
    lPoints[3] = KVynVector4(-2, -2, -1, 2);
    KVynVector4 const lSite = lLimits.GetEndSite(lNode);
    EXPECT_EQ(KVynVector4(1, 2, 2, 0), lSite);
    EXPECT_EQ(0.5, lSite[3]);
    // The one child sits at the origin and gives no end point, so the search falls through to the
    // geometry and both calls agree.
    EXPECT_EQ(lSite, lLimits.GetEndPointTranslation(lNode));
    EXPECT_EQ(0.5, lLimits.GetEndPointTranslation(lNode)[3]);
}
