/*
 * Checks that a node's animation can be carried from one pivot set to the other without moving
 * anything: differences in pivots, offsets, rotations and orders have to end up in the curves, in
 * the mesh pivot or in the control points. A test keys the curves first, then fills the pivot
 * sets, then runs ConvertPivotAnimation or its recursive form, and last reads curves, matrices or
 * geometry back. WorldMatrices is the before-and-after measure where local values change but world
 * placement must not; TransformValues is the one where nothing may change. The fixture's manager
 * makes the nodes, and BuildChain links three of them for the cases that need parents.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmesh.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "curves/kfcurvenode.h"
#include "kernel/math/krqrotationorder.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeproperties.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "tests/support/curvekeys.h"

using namespace vynsdk_400;

namespace {

// Where comments speak of set 0 and set 1, these two are meant. Converting towards one of them
// means the animation was made for the other.
KVynNode::EPivotSet const kSet0Nodepivotconversion = KVynNode::kSourcePivotSet;
KVynNode::EPivotSet const kSet1Nodepivotconversion = KVynNode::kDestinationPivotSet;
// A set's pivot values count only once its state is this one: the reference-state case of
// WhenTheConverterRuns stores a pre-rotation without it and expects no conversion.
KVynNode::EPivotState const kActive = KVynNode::kPivotActive;

KVynVector4 VNodepivotconversion(double pX, double pY, double pZ) { return KVynVector4(pX, pY, pZ, 0.0); }

// The cast cuts off any fraction of a tick, so a positive time that is not a whole number of ticks
// lands on the tick before it.
KTime SecondsNodepivotconversion(double pSeconds) { return KTime(static_cast<int64_t>(pSeconds * KTime::kOneSecond)); }

using vyntest::AddKey;

// Axis 0 is X and 1 is Y; any other value gives Z. The take must exist and still have its
// translation channel, which is why MissingChannelsAreSkipped asks for take 0 only.
KFCurve* Translation(KVynNode* pNode, int pAxis, int pTake = 0) {
    KVynTakeNode* lTake = pNode->GetTakeNode(pTake);
    return pAxis == 0 ? lTake->GetTranslationX() : (pAxis == 1 ? lTake->GetTranslationY() : lTake->GetTranslationZ());
}

// The same choice of axis and take for the Euler angles, which are in degrees.
KFCurve* Rotation(KVynNode* pNode, int pAxis, int pTake = 0) {
    KVynTakeNode* lTake = pNode->GetTakeNode(pTake);
    return pAxis == 0 ? lTake->GetEulerRotationX()
                      : (pAxis == 1 ? lTake->GetEulerRotationY() : lTake->GetEulerRotationZ());
}

// Fills the first three columns of all four rows. The fourth column stays as the default
// constructor left it, so comparisons have to keep to columns 0 to 2, as the loops over world
// matrices do.
KVynXMatrix ToXNodepivotconversion(KVynMatrix const& pMatrix) {
    KVynXMatrix lOut;
    // lRows refers to lOut itself, so writing its raw elements fills the matrix that is returned.
    KgeAMatrix& lRows = lOut;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) lRows.m[i][j] = pMatrix.Get(i, j);
    return lOut;
}

// Every key value and default value of every curve of the default take's
// transform, in a fixed order.
std::vector<double> TransformValues(KVynNode* pNode) {
    // The order is X translation, X rotation, then the same pair for Y and Z. Scale curves and key
    // times are not part of it, so equal lists say nothing about those.
    std::vector<double> lValues;
    for (int a = 0; a < 3; ++a) {
        for (KFCurve* c : {Translation(pNode, a), Rotation(pNode, a)}) {
            lValues.push_back(c->GetValue());
            // The count goes in ahead of the key values so that two curves with different numbers
            // of keys cannot give the same list by running into each other: default 5 with keys 1
            // and 2 reads 5, 2, 1, 2.
            lValues.push_back(c->KeyGetCount());
            for (int k = 0; k < c->KeyGetCount(); ++k) lValues.push_back(c->KeyGetPtr(k)->GetValue());
        }
    }
    return lValues;
}

// GoogleTest builds a new fixture for each test, so manager and nodes start fresh there. Inside a
// test that loops over cases the manager is shared, and each case has to make its own nodes.
struct ConversionFixture : ::testing::Test {
    KVynNode* Node(char const* pName) { return mManager.CreateKVynNode(pName); }

    // Three levels: root, child, grandchild; the translation of each
    // animated on X in the default take.
    void BuildChain() {
        // Replaces the list but destroys nothing: an earlier chain stays in the manager, unlinked
        // from the new one, so calling this again for another case is fine.
        mNodes = {Node("Root"), Node("Child"), Node("Grandchild")};
        mNodes[0]->AddChild(mNodes[1]);
        mNodes[1]->AddChild(mNodes[2]);
        for (size_t i = 0; i < mNodes.size(); ++i) {
            AddKey(Translation(mNodes[i], 0), SecondsNodepivotconversion(0), 0.0f);
            // X runs from 0 to 4 on the root, to 5 on the child and to 6 on the grandchild, so no
            // two levels move alike.
            AddKey(Translation(mNodes[i], 0), SecondsNodepivotconversion(1), 4.0f + static_cast<float>(i));
            // Y and Z get no keys here, so their curves carry only this default: 1 on Y and 0 on
            // Z.
            mNodes[i]->SetDefaultT(VNodepivotconversion(0, 1, 0));
        }
    }

    // The world matrices of every node of the chain at a few times, the
    // local values of each taken from its default take's curves (a curve
    // the converter rebuilt is no longer tied to the node's default).
    std::vector<KVynXMatrix> WorldMatrices(KVynNode::EPivotSet pSet) {
        // The result is ordered by time first and node second. With the chain of three, matrix 7
        // of a failure message is time 7 / 3 = 2, that is 0.5 s, and node 7 % 3 = 1, the child.
        std::vector<KVynXMatrix> lOut;
        for (double t : {0.0, 0.25, 0.5, 1.0}) {
            for (KVynNode* lNode : mNodes) {
                KVynVector4 lT, lR, lS;
                KVynTakeNode* lTake = lNode->GetTakeNode(0);
                KFCurve* const lScale[3] = {lTake->GetScaleX(), lTake->GetScaleY(), lTake->GetScaleZ()};
                for (int a = 0; a < 3; ++a) {
                    lT[a] = Translation(lNode, a)->Evaluate(SecondsNodepivotconversion(t));
                    lR[a] = Rotation(lNode, a)->Evaluate(SecondsNodepivotconversion(t));
                    lS[a] = lScale[a]->Evaluate(SecondsNodepivotconversion(t));
                }
                // This overwrites the node's defaults with the sampled pose, and the pose of the
                // last time, 1 s, is still there after the return. A test that cares about the
                // original defaults has to read them before calling this.
                lNode->SetDefaultT(lT);
                lNode->SetDefaultR(lR);
                lNode->SetDefaultS(lS);
            }
            // The loop above has to finish for all nodes first: this call asks for a recompute
            // starting at the root, and the calls on the next line read the matrices without
            // asking for another.
            mNodes[0]->GetGlobalMatrix(pSet, true);
            for (KVynNode* lNode : mNodes) lOut.push_back(ToXNodepivotconversion(lNode->GetGlobalMatrix(pSet)));
        }
        return lOut;
    }

    // The manager made the nodes, so the pointers in mNodes are never deleted here. Tests that
    // call only Node() leave mNodes empty.
    KVynSdkManager mManager;
    std::vector<KVynNode*> mNodes;
};

}  // namespace

// After the conversion the target set gives every node the world matrix
// the other set gave it before, at every sampled time.
TEST_F(ConversionFixture, WorldMatricesKeptForPivotsAndOffsets) {
    // mSetUp runs on a newly built and keyed chain, and has to leave its pivot values in the set
    // that is not mTarget if they are to be converted away.
    struct Case {
        char const* mWhat;
        KVynNode::EPivotSet mTarget;
        std::function<void(std::vector<KVynNode*>&)> mSetUp;
    };
    Case const lCases[] = {
        {"rotation pivot and offset on the root", kSet1Nodepivotconversion,
         [](std::vector<KVynNode*>& n) {
             n[0]->SetPivotState(kSet0Nodepivotconversion, kActive);
             n[0]->SetRotationPivot(kSet0Nodepivotconversion, VNodepivotconversion(1, 0, 0));
             n[0]->SetRotationOffset(kSet0Nodepivotconversion, VNodepivotconversion(0, 2, 0));
         }},
        {"pivots on every level, both sets active", kSet1Nodepivotconversion,
         [](std::vector<KVynNode*>& n) {
             // The source pivots are (1, 0, -2), (2, 0, -2) and (3, 0, -2), the destination ones
             // (0, 0, 1), (0, 0.5, 1) and (0, 1, 1). The difference changes from level to level,
             // so a shift taken from the wrong node shows up.
             for (size_t i = 0; i < n.size(); ++i) {
                 n[i]->SetPivotState(kSet0Nodepivotconversion, kActive);
                 n[i]->SetPivotState(kSet1Nodepivotconversion, kActive);
                 n[i]->SetRotationPivot(kSet0Nodepivotconversion, VNodepivotconversion(1.0 + i, 0, -2));
                 n[i]->SetRotationPivot(kSet1Nodepivotconversion, VNodepivotconversion(0, 0.5 * i, 1));
                 n[i]->SetRotationOffset(kSet1Nodepivotconversion, VNodepivotconversion(3, 0, 0));
             }
         }},
        {"parent pivot carried through its post-rotation", kSet1Nodepivotconversion,
         [](std::vector<KVynNode*>& n) {
             // A quarter turn about Z takes the root's pivot from the X axis onto the Y axis.
             // Correcting the child by the unturned pivot would move it along the wrong axis.
             n[0]->SetPivotState(kSet0Nodepivotconversion, kActive);
             n[0]->SetRotationPivot(kSet0Nodepivotconversion, VNodepivotconversion(1, 0, 0));
             n[0]->SetPostRotation(kSet0Nodepivotconversion, VNodepivotconversion(0, 0, 90));
             n[1]->SetPivotState(kSet0Nodepivotconversion, kActive);
             n[1]->SetRotationPivot(kSet0Nodepivotconversion, VNodepivotconversion(0, 3, 0));
         }},
        {"towards the source set", kSet0Nodepivotconversion,
         [](std::vector<KVynNode*>& n) {
             // Only the child differs from the defaults, and in set 1, so the conversion runs in
             // the opposite direction and the root needs no change of its own.
             n[1]->SetPivotState(kSet1Nodepivotconversion, kActive);
             n[1]->SetRotationPivot(kSet1Nodepivotconversion, VNodepivotconversion(0, 0, 2));
             n[1]->SetRotationOffset(kSet1Nodepivotconversion, VNodepivotconversion(1, 1, 0));
         }},
    };
    for (Case const& lCase : lCases) {
        mNodes.clear();
        // The conversion rewrites the curves, so each case needs a chain with its original keys.
        BuildChain();
        lCase.mSetUp(mNodes);
        KVynNode::EPivotSet const lSource = lCase.mTarget == kSet0Nodepivotconversion ? kSet1Nodepivotconversion : kSet0Nodepivotconversion;
        // Has to be taken after mSetUp and before the conversion, since both change what the
        // curves and pivots give.
        std::vector<KVynXMatrix> const lBefore = WorldMatrices(lSource);
        mNodes[0]->ConvertPivotAnimation(lCase.mTarget, 30.0, true);
        std::vector<KVynXMatrix> const lAfter = WorldMatrices(lCase.mTarget);
        ASSERT_EQ(lBefore.size(), lAfter.size());
        // The tolerance is needed because key values are single precision while the matrices are
        // compared in double.
        for (size_t m = 0; m < lBefore.size(); ++m)
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(lBefore[m].Get(i, j), lAfter[m].Get(i, j), 1e-5)
                        << lCase.mWhat << ", matrix " << m << " [" << i << "][" << j << "]";
    }
}

// The root's pivot plus offset is (1, 2, 0) in the source set and zero in the destination set, so
// that sum must be added to every translation key and default of both takes: X keys 0 and 4 become
// 1 and 5, the Y default 1 becomes 3.
TEST_F(ConversionFixture, TranslationDifferenceGoesIntoEveryTake) {
    BuildChain();
    KVynNode* lRoot = mNodes[0];
    KVynNode* lChild = mNodes[1];
    // Floats near 1e8 are 8 apart, so the 2 to be added on Y is lost. The key shows that the sum
    // is made in float, just as the expected value is.
    AddKey(Translation(lRoot, 1), SecondsNodepivotconversion(2), 1e8f);
    // Made after the keys, because the new take has to start with the same curves: the loop below
    // expects identical values in take 0 and take 1.
    lRoot->CreateTakeNode("Take 001");
    lRoot->SetPivotState(kSet0Nodepivotconversion, kActive);
    lRoot->SetRotationPivot(kSet0Nodepivotconversion, VNodepivotconversion(1, 0, 0));
    lRoot->SetRotationOffset(kSet0Nodepivotconversion, VNodepivotconversion(0, 2, 0));
    lRoot->ConvertPivotAnimation(kSet1Nodepivotconversion, 30.0, true);
    for (int lTake = 0; lTake < 2; ++lTake) {
        EXPECT_EQ(1.0f, Translation(lRoot, 0, lTake)->KeyGetPtr(0)->GetValue());
        EXPECT_EQ(5.0f, Translation(lRoot, 0, lTake)->KeyGetPtr(1)->GetValue());
        // Added in single precision: 1e8 + 2 rounds back to 1e8.
        EXPECT_EQ(1e8f + 2.0f, Translation(lRoot, 1, lTake)->KeyGetPtr(0)->GetValue());
        EXPECT_EQ(1.0f, Translation(lRoot, 0, lTake)->GetValue());
        EXPECT_EQ(3.0f, Translation(lRoot, 1, lTake)->GetValue());
        EXPECT_EQ(0.0f, Translation(lRoot, 2, lTake)->GetValue());
    }
    // The child loses its parent's pivot compensation.
    EXPECT_EQ(-1.0f, Translation(lChild, 0)->KeyGetPtr(0)->GetValue());
    // Only the parent's pivot of 1 is taken off the child, so its X keys 0 and 5 become -1 and 4.
    // The parent's offset of 2 is not, and the child's Y default stays 1.
    EXPECT_EQ(4.0f, Translation(lChild, 0)->KeyGetPtr(1)->GetValue());
    EXPECT_EQ(1.0f, Translation(lChild, 1)->GetValue());
    // The default take's curves carry the node's default values.
    KVynVector4 lT;
    lRoot->GetDefaultT(lT);
    EXPECT_EQ(3.0, lT[1]);
}

namespace {

// R curves with three equal keys: a run of the converter's key reducer
// drops some, so a count of three tells that the converter never ran.
void ConstantRotationKeys(KVynNode* pNode) {
    for (int k = 0; k < 3; ++k) AddKey(Rotation(pNode, 0), SecondsNodepivotconversion(k), 10.0f);
}

}  // namespace

TEST_F(ConversionFixture, WhenTheConverterRuns) {
    // mRecursiveForm picks the entry point, as the two decide differently: with equal non-zero
    // pre-rotations the plain form still converts, while the recursive form sees no difference
    // between the sets and leaves the curves alone.
    struct Case {
        char const* mWhat;
        std::function<void(KVynNode*)> mSetUp;
        bool mRecursiveForm;
        bool mConverted;
    };
    auto const lEqualPre = [](KVynNode* n) {
        for (KVynNode::EPivotSet s : {kSet0Nodepivotconversion, kSet1Nodepivotconversion}) {
            n->SetPivotState(s, kActive);
            n->SetPreRotation(s, VNodepivotconversion(0, 30, 0));
        }
    };
    Case const lCases[] = {
        {"reference sets", [](KVynNode*) {}, false, false},
        {"reference sets", [](KVynNode*) {}, true, false},
        {"equal orders, pivots in the reference state",
         [](KVynNode* n) {
             n->SetRotationOrder(kSet0Nodepivotconversion, kEulerZYX);
             n->SetRotationOrder(kSet1Nodepivotconversion, kEulerZYX);
             n->SetPreRotation(kSet0Nodepivotconversion, VNodepivotconversion(0, 0, 45));
         },
         true, false},
        {"equal non-zero pre-rotations", lEqualPre, false, true},
        {"equal non-zero pre-rotations", lEqualPre, true, false},
        {"different pre-rotations", [](KVynNode* n) {
             n->SetPivotState(kSet0Nodepivotconversion, kActive);
             n->SetPreRotation(kSet0Nodepivotconversion, VNodepivotconversion(0, 30, 0));
         }, true, true},
        {"rotation inactive ignores pre-rotations", [](KVynNode* n) {
             n->GetPropertySet()->RotationActiveSet(false);
             n->SetPivotState(kSet0Nodepivotconversion, kActive);
             n->SetPreRotation(kSet0Nodepivotconversion, VNodepivotconversion(0, 30, 0));
         }, true, false},
        {"rotation space for limits only ignores post-rotations", [](KVynNode* n) {
             n->GetPropertySet()->RotationSpaceForLimitOnlySet(true);
             n->SetPivotState(kSet1Nodepivotconversion, kActive);
             n->SetPostRotation(kSet1Nodepivotconversion, VNodepivotconversion(0, 30, 0));
         }, true, false},
        {"rotation orders alone", [](KVynNode* n) { n->SetRotationOrder(kSet1Nodepivotconversion, kEulerYZX); }, true, true},
        {"rotation pivot", [](KVynNode* n) {
             // Even 1e-9 on the rotation pivot starts the converter, while 5e-7 on the scaling
             // pivot in the next case does not: the two are not held to the same tolerance.
             n->SetPivotState(kSet0Nodepivotconversion, kActive);
             n->SetRotationPivot(kSet0Nodepivotconversion, VNodepivotconversion(0, 1e-9, 0));
         }, true, true},
        {"scaling pivot within the tolerance", [](KVynNode* n) {
             n->SetPivotState(kSet0Nodepivotconversion, kActive);
             n->SetScalingPivot(kSet0Nodepivotconversion, VNodepivotconversion(0, 5e-7, 0));
         }, true, false},
        {"scaling offset", [](KVynNode* n) {
             n->SetPivotState(kSet0Nodepivotconversion, kActive);
             n->SetScalingOffset(kSet0Nodepivotconversion, VNodepivotconversion(0, 0, 1));
         }, true, true},
        {"rotation offset goes into the translation only", [](KVynNode* n) {
             // The offset is added to the translation without resampling the rotation, so the
             // three rotation keys survive although the translation values change.
             n->SetPivotState(kSet0Nodepivotconversion, kActive);
             n->SetRotationOffset(kSet0Nodepivotconversion, VNodepivotconversion(0, 0, 1));
         }, true, false},
    };
    for (Case const& lCase : lCases) {
        KVynNode* lNode = Node("N");
        // Set before mSetUp runs, so that the case for inactive rotation can turn it off again.
        lNode->GetPropertySet()->RotationActiveSet(true);
        ConstantRotationKeys(lNode);
        lCase.mSetUp(lNode);
        std::vector<double> const lBefore = TransformValues(lNode);
        if (lCase.mRecursiveForm)
            lNode->ConvertPivotAnimationRecursive(kSet1Nodepivotconversion, 30.0, true);
        else
            lNode->ConvertPivotAnimation(kSet1Nodepivotconversion, 30.0, true);
        EXPECT_EQ(lCase.mConverted, Rotation(lNode, 0)->KeyGetCount() != 3)
            << lCase.mWhat << (lCase.mRecursiveForm ? " (recursive form)" : "");
        // The rotation-offset case is left out because its Z translation does change, from 0 to 1.
        // Building a std::string makes this a comparison of text; two char pointers would be
        // compared by address.
        if (!lCase.mConverted && lCase.mWhat != std::string("rotation offset goes into the translation only")) {
            EXPECT_EQ(lBefore, TransformValues(lNode)) << lCase.mWhat;
        }
        mManager.DestroyKVynNode(lNode);
    }
}

TEST_F(ConversionFixture, RotationOrderChangeRebuildsTheAngles) {
    KVynNode* lNode = Node("N");
    for (int a = 0; a < 2; ++a) {
        // Both keys of a curve hold the same angle, so the rotation is constant and the sample at
        // half a second can be checked against one fixed matrix.
        AddKey(Rotation(lNode, a), SecondsNodepivotconversion(0), a == 0 ? 30.0f : 40.0f);
        AddKey(Rotation(lNode, a), SecondsNodepivotconversion(1), a == 0 ? 30.0f : 40.0f);
    }
    lNode->SetRotationOrder(kSet0Nodepivotconversion, kEulerZYX);
    // Animation made for set 1 (Euler XYZ), now read in set 0's order.
    lNode->ConvertPivotAnimationRecursive(kSet0Nodepivotconversion, 30.0, false);
    KgeRVector lAngles{Rotation(lNode, 0)->Evaluate(SecondsNodepivotconversion(0.5)), Rotation(lNode, 1)->Evaluate(SecondsNodepivotconversion(0.5)),
                       Rotation(lNode, 2)->Evaluate(SecondsNodepivotconversion(0.5))};
    // The same rotation has different angles in another order, so the angles themselves cannot be
    // compared; both sides are turned into matrices first.
    KgeRMatrix lNew, lOld;
    KRQRotationOrder(2 * kEulerZYX).V2M(lNew, lAngles);
    KmXYZtoR(lOld, 30.0, 40.0, 0.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(lOld.m[i][j], lNew.m[i][j], 1e-5) << i << " " << j;
}

TEST_F(ConversionFixture, GeometryPivotFollowsTheRotationPivot) {
    KVynNode* lNode = Node("N");
    KVynMesh* lMesh = mManager.CreateKVynMesh();
    lMesh->InitControlPoints(1);
    lMesh->GetControlPoints()[0] = KVynVector4(1, 2, 3, 1);
    lNode->SetNodeAttribute(lMesh);
    // The zero on Y is there on purpose: the pivot is divided by the scale, and a zero scale has
    // to count as 1.
    lNode->SetDefaultS(VNodepivotconversion(2, 0, 1));
    lNode->SetPivotState(kSet0Nodepivotconversion, kActive);
    lNode->SetRotationPivot(kSet0Nodepivotconversion, VNodepivotconversion(2, 0, 0));
    lNode->SetPostRotation(kSet0Nodepivotconversion, VNodepivotconversion(0, 0, 90));
    lNode->ConvertPivotAnimation(kSet1Nodepivotconversion, 30.0, true);
    // -(2, 0, 0) over the scale (2, 1 for the zero, 1) is (-1, 0, 0), taken
    // back through Rz(90): (0, 1, 0). The points stay.
    KVynXMatrix lPivot;
    lMesh->GetPivot(lPivot);
    // Row 3 holds the translation. X and Y pass through the sine and cosine of 90 degrees, whose
    // cosine is not exactly 0 in floating point, hence the tolerance; a turn about Z leaves the
    // third value untouched, so it can be compared exactly.
    EXPECT_NEAR(0.0, lPivot.Get(3, 0), 1e-12);
    EXPECT_NEAR(1.0, lPivot.Get(3, 1), 1e-12);
    EXPECT_EQ(0.0, lPivot.Get(3, 2));
    EXPECT_EQ(1.0, lMesh->GetControlPoints()[0][0]);
}

// The recursive form bakes the geometric difference and the stored pivot
// into the points and clears the pivot, so a later run never bakes the
// same pivot again.
TEST_F(ConversionFixture, GeometryPivotBakedOnce) {
    KVynNode* lNode = Node("N");
    KVynMesh* lMesh = mManager.CreateKVynMesh();
    lMesh->InitControlPoints(1);
    lMesh->InitNormals(1);
    lMesh->SetControlPointAt(KVynVector4(1, 0, 0, 1), KVynVector4(1, 0, 0, 0), 0);
    lNode->SetNodeAttribute(lMesh);
    lNode->SetPivotState(kSet0Nodepivotconversion, kActive);
    lNode->SetGeometricScaling(kSet0Nodepivotconversion, VNodepivotconversion(2, 2, 2));
    lNode->SetGeometricTranslation(kSet0Nodepivotconversion, VNodepivotconversion(0, 0, 5));
    // The source set's geometric values differ from the neutral ones of the target, so they go
    // into the point: (1, 0, 0) times 2 plus (0, 0, 5) is (2, 0, 5). The fourth component comes
    // back as 0.
    lNode->ConvertPivotAnimationRecursive(kSet1Nodepivotconversion, 30.0, true);
    EXPECT_EQ(KVynVector4(2, 0, 5, 0), lMesh->GetControlPoints()[0]);
    // Normals turn by the rotation only.
    EXPECT_EQ(KVynVector4(1, 0, 0, 0), lMesh->GetLayer(0)->GetNormals()->directArray[0]);
    KVynXMatrix lPivot;
    EXPECT_TRUE(lMesh->GetPivot(lPivot) == KVynXMatrix());

    // A stored pivot, the sets now alike: baked on the first run only.
    KVynNode* lOther = Node("O");
    KVynMesh* lOtherMesh = mManager.CreateKVynMesh();
    lOtherMesh->InitControlPoints(1);
    lOtherMesh->GetControlPoints()[0] = KVynVector4(1, 0, 0, 1);
    lOther->SetNodeAttribute(lOtherMesh);
    KVynXMatrix lShift(VNodepivotconversion(0, 5, 0), VNodepivotconversion(0, 0, 0), VNodepivotconversion(1, 1, 1));
    lOtherMesh->SetPivot(lShift);
    // The first run moves the point from (1, 0, 0) to (1, 5, 0) and clears the stored pivot. Were
    // the pivot kept, the second run would give 10 on Y.
    for (int lRun = 0; lRun < 2; ++lRun) {
        lOther->ConvertPivotAnimationRecursive(kSet1Nodepivotconversion, 30.0, true);
        EXPECT_EQ(KVynVector4(1, 5, 0, 0), lOtherMesh->GetControlPoints()[0]) << "run " << lRun;
    }
}

TEST_F(ConversionFixture, BadFrameRatesAreRefused) {
    // With a good rate these settings would change the curves, the pivot alone adding 1 to every X
    // translation key. Unchanged values therefore prove the refusal.
    BuildChain();
    mNodes[0]->SetPivotState(kSet0Nodepivotconversion, kActive);
    mNodes[0]->SetRotationPivot(kSet0Nodepivotconversion, VNodepivotconversion(1, 0, 0));
    mNodes[0]->SetPreRotation(kSet0Nodepivotconversion, VNodepivotconversion(0, 0, 10));
    std::vector<double> const lBefore = TransformValues(mNodes[0]);
    // NaN makes ordinary comparisons false, so it passes a plain test for "zero or less". 1e300 is
    // finite and positive, but one frame at that rate is far shorter than a KTime tick.
    double const lRates[] = {0.0, -30.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), 1e300};
    for (double lRate : lRates) {
        mNodes[0]->ConvertPivotAnimation(kSet1Nodepivotconversion, lRate, true);
        mNodes[0]->ConvertPivotAnimationRecursive(kSet1Nodepivotconversion, lRate, true);
        EXPECT_EQ(lBefore, TransformValues(mNodes[0])) << lRate;
    }
    // An unknown target set is refused too.
    mNodes[0]->ConvertPivotAnimation(static_cast<KVynNode::EPivotSet>(5), 30.0, true);
    EXPECT_EQ(lBefore, TransformValues(mNodes[0]));
}

TEST_F(ConversionFixture, MissingChannelsAreSkipped) {
    KVynNode* lNode = Node("N");
    AddKey(Translation(lNode, 0), SecondsNodepivotconversion(0), 0.0f);
    AddKey(Translation(lNode, 0), SecondsNodepivotconversion(1), 2.0f);
    // Take 1 loses its translation channel, take 2 its whole transform.
    lNode->CreateTakeNode("NoT");
    lNode->CreateTakeNode("NoTransform");
    // The assertion on the name comes before the deletion, since the steps that follow would
    // otherwise take the channel out of some other node.
    KFCurveNode* lTransform = lNode->GetTakeNode(1)->GetKFCurveNode()->Get(0);
    ASSERT_STREQ("Transform", lTransform->GetName());
    lTransform->Delete(lTransform->Find("T"));
    KFCurveNode* lRoot2 = lNode->GetTakeNode(2)->GetKFCurveNode();
    lRoot2->Delete(lRoot2->Find("Transform"));
    lNode->SetPivotState(kSet0Nodepivotconversion, kActive);
    lNode->SetRotationPivot(kSet0Nodepivotconversion, VNodepivotconversion(1, 0, 0));
    lNode->SetPreRotation(kSet0Nodepivotconversion, VNodepivotconversion(0, 0, 10));
    // Together with the pre-rotation this makes the angles need rebuilding, so the takes with gaps
    // meet both the translation shift and the rotation converter.
    lNode->SetRotationOrder(kSet1Nodepivotconversion, kEulerZXY);
    lNode->GetPropertySet()->RotationActiveSet(true);
    lNode->ConvertPivotAnimation(kSet1Nodepivotconversion, 30.0, true);
    // The take with its curves was converted.
    ASSERT_EQ(2, Translation(lNode, 0)->KeyGetCount());
    // The second key was 2 and gains the pivot's 1.
    EXPECT_EQ(3.0f, Translation(lNode, 0)->KeyGetPtr(1)->GetValue());
    // This second conversion has only to get past the incomplete takes. It may resample the
    // curves, so the test asks for some keys and not for a fixed number.
    lNode->ConvertPivotAnimationRecursive(kSet1Nodepivotconversion, 30.0, true);
    EXPECT_LT(0, Translation(lNode, 0)->KeyGetCount());
}
