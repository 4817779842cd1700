/*
 * Checks how a node's two pivot sets, its limits and its properties exchange values.
 * UpdatePivotsAndLimitsFromProperties carries properties into the source set and the limits, and
 * UpdatePropertiesFromPivotsAndLimits carries them back. The limits share state with the source
 * set: rotation default, axis and type are its pre-rotation, post-rotation and order. The later
 * tests cover storage made on demand: the pair of sets comes into being only when a value needs
 * it, and until then every reader must get the same answers as from a node whose pair was made at
 * the start.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scene/kvynnode.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynnodeproperties.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// One node with its property set at hand. Tests that loop over cases make their own manager and
// node instead, so that no case sees what another wrote.
struct PivotFixture : ::testing::Test {
    PivotFixture() : mNode(mManager.CreateKVynNode("A")), mSet(*mNode->GetPropertySet()) {}
    KVynNode::EPivotState State(KVynNode::EPivotSet pSet) {
        // Starts as active so that a getter which left the variable alone would be noticed: the
        // tests using this expect the reference state.
        KVynNode::EPivotState lState = KVynNode::kPivotActive;
        mNode->GetPivotState(pSet, lState);
        return lState;
    }
    // The order of these members matters: they are initialised as declared, the node needs the
    // manager and mSet binds to a part of the node.
    KVynSdkManager mManager;
    KVynNode* mNode;
    KVynNodeProperties& mSet;
};

KgeTVector VNodepivots(double pX, double pY, double pZ) { return KgeTVector{pX, pY, pZ, 1.0}; }

}  // namespace

// The source set takes over the properties only if one of them is not neutral. Neutral is 0 for
// pivots, offsets and rotations and 1 for scaling, and the cases bracket the tolerance: 5e-7 away
// still counts as neutral, 2e-6 does not. The limit-only flag does not count by itself.
TEST_F(PivotFixture, NeutralityThresholdTable) {
    struct Case {
        char const* mWhat;
        void (*mApply)(KVynNodeProperties&);
        bool mActive;
    };
    Case const lCases[] = {
        {"defaults", [](KVynNodeProperties&) {}, false},
        {"pivot 5e-7", [](KVynNodeProperties& s) { s.RotationPivotSet(VNodepivots(0, 0, 5e-7)); }, false},
        {"pivot 2e-6", [](KVynNodeProperties& s) { s.RotationPivotSet(VNodepivots(0, 0, 2e-6)); }, true},
        {"negative offset", [](KVynNodeProperties& s) { s.ScalingOffsetSet(VNodepivots(-2e-6, 0, 0)); }, true},
        {"scaling 1 1 1", [](KVynNodeProperties& s) { s.GeometricScalingSet(VNodepivots(1, 1, 1)); }, false},
        {"scaling 1 1 0.5", [](KVynNodeProperties& s) { s.GeometricScalingSet(VNodepivots(1, 1, 0.5)); }, true},
        {"scaling 1 1 1.0000005", [](KVynNodeProperties& s) { s.GeometricScalingSet(VNodepivots(1, 1, 1.0000005)); }, false},
        {"pre-rotation", [](KVynNodeProperties& s) { s.PreRotationSet(VNodepivots(0, 90, 0)); }, true},
        {"geometric rotation", [](KVynNodeProperties& s) { s.GeometricRotationSet(VNodepivots(0, 0, 1)); }, true},
        {"spheric order", [](KVynNodeProperties& s) { s.RotationOrderSet(kSphericXYZ); }, true},
        {"limit-only alone", [](KVynNodeProperties& s) { s.RotationSpaceForLimitOnlySet(true); }, false},
    };
    for (Case const& lCase : lCases) {
        KVynSdkManager lManager;
        KVynNode* lNode = lManager.CreateKVynNode("N");
        lCase.mApply(*lNode->GetPropertySet());
        // A marker in the other set, written before the update: its 1 on X survives if the
        // properties were neutral and becomes 0 if the update reset the destination set.
        lNode->SetPreRotation(KVynNode::kDestinationPivotSet, KVynVector4(1, 2, 3, 1));
        lNode->UpdatePivotsAndLimitsFromProperties();
        // Both outcomes occur in the table, so the getter has to write the variable for the
        // neutral cases to pass.
        KVynNode::EPivotState lState = KVynNode::kPivotActive;
        lNode->GetPivotState(KVynNode::kSourcePivotSet, lState);
        EXPECT_EQ(lCase.mActive ? KVynNode::kPivotActive : KVynNode::kPivotReference, lState) << lCase.mWhat;
        // The destination set is reset exactly when the source one took over.
        EXPECT_EQ(lCase.mActive ? 0.0 : 1.0, lNode->GetPreRotation(KVynNode::kDestinationPivotSet)[0]) << lCase.mWhat;
    }
}

TEST_F(PivotFixture, PivotPropertiesReachTheSourceSet) {
    mSet.RotationPivotSet(VNodepivots(0, 0, 2e-6));
    mSet.ScalingPivotSet(VNodepivots(4, 5, 6));
    mSet.RotationOrderSet(kEulerZYX);
    mSet.RotationSpaceForLimitOnlySet(true);
    // Marked valid by hand, so the false found below can only come from the update, which has to
    // drop a matrix computed from the old pivots.
    mNode->GetPivotSet(KVynNode::kSourcePivotSet)->mGlobalMatrixValid = true;
    mNode->UpdatePivotsAndLimitsFromProperties();
    EXPECT_EQ(2e-6, mNode->GetRotationPivot(KVynNode::kSourcePivotSet)[2]);
    EXPECT_EQ(5.0, mNode->GetScalingPivot(KVynNode::kSourcePivotSet)[1]);
    // Starts with an order other than the expected one, so an untouched variable fails the check.
    ERotationOrder lOrder = kEulerXYZ;
    mNode->GetRotationOrder(KVynNode::kSourcePivotSet, lOrder);
    EXPECT_EQ(kEulerZYX, lOrder);
    EXPECT_TRUE(mNode->GetUseRotationSpaceForLimitOnly(KVynNode::kSourcePivotSet));
    EXPECT_FALSE(mNode->GetPivotSet(KVynNode::kSourcePivotSet)->mGlobalMatrixValid);
    EXPECT_EQ(KVynNode::kPivotReference, State(KVynNode::kDestinationPivotSet));
}

TEST_F(PivotFixture, LimitsCopiedOnlyWhenTheyDiffer) {
    KVynNodeLimits& lLimits = mNode->GetLimits();
    // Moves one limit away from its fresh value; the property set on the next lines agrees with it
    // to within the tolerance, and all other properties and limits are still at their defaults.
    lLimits.SetMin(KVynNodeLimits::kScaling, KVynVector4(7, 7, 7, 0));
    // Within 1e-6 of the limits: they stay exactly as they are.
    mSet.ScalingMinSet(VNodepivots(7, 7, 7 + 5e-7));
    mNode->UpdatePivotsAndLimitsFromProperties();
    // A copy would have left 7.0000005 here.
    EXPECT_EQ(7.0, lLimits.GetMin(KVynNodeLimits::kScaling)[2]);
    // One differing flag copies every limit property of every kind.
    mSet.RotationMaxYSet(true);
    mSet.TranslationMaxSet(VNodepivots(1, 2, 3));
    mNode->UpdatePivotsAndLimitsFromProperties();
    // X and Y start as the opposite of what is expected, so both answers have to be written by the
    // getter.
    bool lX = true, lY = false, lZ = true;
    lLimits.mRotationLimits.GetLimitMaxActive(lX, lY, lZ);
    EXPECT_FALSE(lX);
    EXPECT_TRUE(lY);
    EXPECT_EQ(3.0, lLimits.GetMax(KVynNodeLimits::kTranslation)[2]);
    // The scaling minimum still differs by only 5e-7, yet it is copied now: the comparison decides
    // for all limits together, not for each one.
    EXPECT_EQ(7 + 5e-7, lLimits.GetMin(KVynNodeLimits::kScaling)[2]);
    // A single maximum flag does not turn the rotation limit on; that follows the separate
    // RotationActive property, which is still false.
    EXPECT_FALSE(lLimits.GetRotationLimitActive());
}

TEST_F(PivotFixture, PropertiesFromPivotsAndLimits) {
    mNode->SetPreRotation(KVynNode::kSourcePivotSet, KVynVector4(10, 20, 30, 0));
    mNode->SetGeometricScaling(KVynNode::kSourcePivotSet, KVynVector4(2, 2, 2, 0));
    mNode->SetRotationOrder(KVynNode::kSourcePivotSet, kSphericXYZ);
    // This switch corresponds to the RotationActive property read back below.
    mNode->GetLimits().SetRotationLimitActive(true);
    mNode->GetLimits().mTranslationLimits.SetLimitMinActive(false, true, false);
    mNode->GetLimits().SetMax(KVynNodeLimits::kRotation, KVynVector4(45, 0, 0, 0));
    mNode->UpdatePropertiesFromPivotsAndLimits();
    KgeTVector const lPre = mSet.PreRotation().Get();
    EXPECT_EQ(10.0, lPre.x);
    EXPECT_EQ(30.0, lPre.z);
    // The pivot was stored with a fourth component of 0, but the property gets 1: only x, y and z
    // are taken from the pivot.
    EXPECT_EQ(1.0, lPre.w);
    EXPECT_EQ(2.0, mSet.GeometricScalingGet().y);
    EXPECT_EQ(kSphericXYZ, mSet.RotationOrderGet());
    EXPECT_TRUE(mSet.RotationActiveGet());
    EXPECT_TRUE(mSet.TranslationMinYGet());
    EXPECT_FALSE(mSet.TranslationMinXGet());
    EXPECT_EQ(45.0, mSet.RotationMaxGet().x);
}

TEST_F(PivotFixture, SetIndexIsChecked) {
    // Values on either side of the valid sets. Setters must ignore them and getters must answer as
    // a fresh set would: no pointer, offset 0, scaling 1, reference state.
    KVynNode::EPivotSet const lBad = static_cast<KVynNode::EPivotSet>(2);
    KVynNode::EPivotSet const lNegative = static_cast<KVynNode::EPivotSet>(-1);
    mNode->SetRotationOffset(lBad, KVynVector4(1, 1, 1, 1));
    mNode->SetPivotState(lNegative, KVynNode::kPivotActive);
    mNode->SetGeometricScaling(lBad, KVynVector4(3, 3, 3, 3));
    EXPECT_EQ(nullptr, mNode->GetPivotSet(lBad));
    EXPECT_EQ(0.0, mNode->GetRotationOffset(lBad)[0]);
    EXPECT_EQ(1.0, mNode->GetGeometricScaling(lNegative)[0]);
    EXPECT_EQ(KVynNode::kPivotReference, State(lNegative));
    // The rejected writes must not have landed in a valid set either.
    EXPECT_EQ(KVynNode::kPivotReference, State(KVynNode::kSourcePivotSet));
    EXPECT_EQ(0.0, mNode->GetRotationOffset(KVynNode::kSourcePivotSet)[0]);
}

TEST_F(PivotFixture, SettersLeaveTheCachedMatrixValid) {
    // Set by hand to show that pivot setters store their value and leave this flag alone. A caller
    // that wants a matrix with the new pivots has to ask for a recompute, as HeldRotationView does
    // with its second argument.
    mNode->GetPivotSet(KVynNode::kDestinationPivotSet)->mGlobalMatrixValid = true;
    mNode->SetRotationPivot(KVynNode::kDestinationPivotSet, KVynVector4(1, 2, 3, 1));
    mNode->SetGeometricRotation(KVynNode::kDestinationPivotSet, KVynVector4(1, 2, 3, 1));
    EXPECT_TRUE(mNode->GetPivotSet(KVynNode::kDestinationPivotSet)->mGlobalMatrixValid);
    EXPECT_EQ(2.0, mNode->GetRotationPivot(KVynNode::kDestinationPivotSet)[1]);
}

TEST_F(PivotFixture, PerNodeSettings) {
    mNode->SetUseQuaternionForInterpolation(true);
    EXPECT_TRUE(mNode->GetUseQuaternionForInterpolation());
    mNode->SetRotationStiffness(KVynVector4(1, 2, 3, 9));
    KVynVector4 const lStiffness = mNode->GetRotationStiffness();
    EXPECT_EQ(3.0, lStiffness[2]);
    // The 9 passed in is not kept; the fourth component reads 1.
    EXPECT_EQ(1.0, lStiffness[3]);
    mNode->SetTransformationInheritType(kInheritRrs);
    // Starts with another type than the one stored, so the getter has to fill it.
    ETransformInheritType lType = kInheritRrSs;
    mNode->GetTransformationInheritType(lType);
    EXPECT_EQ(kInheritRrs, lType);
    // Reset brings them back.
    mNode->SetPreRotation(KVynNode::kSourcePivotSet, KVynVector4(1, 1, 1, 1));
    // Takes back the settings of the node itself as well as values in its pivot sets.
    mNode->Reset();
    EXPECT_FALSE(mNode->GetUseQuaternionForInterpolation());
    EXPECT_EQ(0.0, mNode->GetRotationStiffness()[0]);
    EXPECT_EQ(0.0, mNode->GetPreRotation(KVynNode::kSourcePivotSet)[0]);
}

TEST_F(PivotFixture, LimitOperationsGoThroughTheSourceSet) {
    KVynNodeLimits& lLimits = mNode->GetLimits();
    // Only the rotation kind touches the pivot set: turning automatic off for translation leaves
    // the mark alone, while doing so for rotation also activates the rotation limit and sets the
    // mark on the source set.
    lLimits.SetAuto(KVynNodeLimits::kTranslation, false);
    EXPECT_FALSE(mNode->GetUseRotationSpaceForLimitOnly(KVynNode::kSourcePivotSet));
    lLimits.SetAuto(KVynNodeLimits::kRotation, false);
    EXPECT_FALSE(lLimits.GetAuto(KVynNodeLimits::kRotation));
    EXPECT_TRUE(lLimits.GetRotationLimitActive());
    EXPECT_TRUE(mNode->GetUseRotationSpaceForLimitOnly(KVynNode::kSourcePivotSet));

    // The type is kept as the source set's rotation order, spheric XYZ here, and switching to it
    // also moves the clamp type to the ellipsoid. Going back to Euler gives order XYZ.
    lLimits.SetRotationType(KVynNodeLimits::kRotationSpheric);
    ERotationOrder lOrder = kEulerXYZ;
    mNode->GetRotationOrder(KVynNode::kSourcePivotSet, lOrder);
    EXPECT_EQ(kSphericXYZ, lOrder);
    EXPECT_EQ(KVynNodeLimits::kRotationClampElipsoid, lLimits.GetRotationClampType());
    EXPECT_EQ(KVynNodeLimits::kRotationSpheric, lLimits.GetRotationType());
    lLimits.SetRotationType(KVynNodeLimits::kRotationEuler);
    mNode->GetRotationOrder(KVynNode::kSourcePivotSet, lOrder);
    EXPECT_EQ(kEulerXYZ, lOrder);
    // While the type is Euler, the ellipsoid clamp is not taken up and the answer stays
    // rectangular.
    lLimits.SetRotationClampType(KVynNodeLimits::kRotationClampElipsoid);
    EXPECT_EQ(KVynNodeLimits::kRotationClampRectangular, lLimits.GetRotationClampType());

    // The rotation default is the source set's pre-rotation, so writing it through the limits is
    // visible through the node.
    lLimits.SetDefault(KVynNodeLimits::kRotation, KVynVector4(0, 45, 0, 1));
    EXPECT_EQ(45.0, mNode->GetPreRotation(KVynNode::kSourcePivotSet)[1]);
    EXPECT_EQ(45.0, lLimits.GetDefault(KVynNodeLimits::kRotation)[1]);
    // For scaling there is no pivot value behind the default; setting it moves the maximum to 2 as
    // well.
    lLimits.SetDefault(KVynNodeLimits::kScaling, KVynVector4(2, 2, 2, 1));
    EXPECT_EQ(2.0, lLimits.GetMax(KVynNodeLimits::kScaling)[0]);
    EXPECT_EQ(2.0, lLimits.GetDefault(KVynNodeLimits::kScaling)[0]);
    // A kind outside the enumeration reads as zero.
    EXPECT_EQ(0.0, lLimits.GetDefault(static_cast<KVynNodeLimits::ELimitType>(3))[0]);
    lLimits.SetRotationAxis(KVynVector4(0, 0, 90, 1));
    EXPECT_EQ(90.0, mNode->GetPostRotation(KVynNode::kSourcePivotSet)[2]);
    EXPECT_EQ(90.0, lLimits.GetRotationAxis()[2]);

    // Without a node nothing is stored and the answers are neutral.
    KVynNodeLimits lFree(nullptr);
    lFree.SetRotationType(KVynNodeLimits::kRotationSpheric);
    lFree.SetDefault(KVynNodeLimits::kRotation, KVynVector4(1, 1, 1, 1));
    EXPECT_EQ(KVynNodeLimits::kRotationEuler, lFree.GetRotationType());
    EXPECT_EQ(0.0, lFree.GetDefault(KVynNodeLimits::kRotation)[0]);
}

// The sets read fresh until written; a reference handed out before any
// write is the set's own and follows later writes and resets.
TEST_F(PivotFixture, ReferencesHandedOutBeforeAnyWriteFollowTheSet) {
    KVynNode::EPivotSet const kSource = KVynNode::kSourcePivotSet;
    KVynNode::EPivotSet const kDestination = KVynNode::kDestinationPivotSet;
    EXPECT_EQ(KVynNode::kPivotReference, State(kDestination));
    EXPECT_EQ(KVynVector4(1, 1, 1, 1), mNode->GetGeometricScaling(kSource));
    // Taken before any write, so the getter has to hand out the set's own storage and not some
    // shared neutral value. The references are read again below without a new call.
    KVynVector4 const& lPivot = mNode->GetRotationPivot(kSource);
    KVynVector4 const& lPost = mNode->GetPostRotation(kDestination);
    KVynNodeProperties::KVynPivot* const lSet = mNode->GetPivotSet(kSource);
    mNode->SetRotationPivot(kSource, KVynVector4(1, 2, 3, 1));
    mNode->SetPostRotation(kDestination, KVynVector4(0, 45, 0, 1));
    EXPECT_EQ(&lPivot, &mNode->GetRotationPivot(kSource));
    EXPECT_EQ(lSet, mNode->GetPivotSet(kSource));
    EXPECT_EQ(2.0, lPivot[1]);
    EXPECT_EQ(45.0, lPost[1]);
    // Reset has to put the neutral values back in place. Replacing the sets with new ones would
    // leave lPivot, lPost and lSet pointing at storage no longer in use.
    mNode->Reset();
    EXPECT_EQ(0.0, lPivot[1]);
    EXPECT_EQ(0.0, lPost[1]);
    EXPECT_EQ(lSet, mNode->GetPivotSet(kSource));
}

// Values that look like a fresh set's are still stored as given, on a node
// whose sets were never reached before.
TEST(KVynNodePivotWrites, FirstWritesAreStoredBitForBit) {
    struct Case {
        char const* mWhat;
        void (*mWrite)(KVynNode&);
        bool (*mCheck)(KVynNode&);
    };
    // A constant known at compile time, so the lambdas can use it without capturing it. That
    // matters because only captureless lambdas convert to the plain function pointers in Case.
    KVynNode::EPivotSet const kSet = KVynNode::kDestinationPivotSet;
    // A write must not be skipped for looking like the fresh value: -0.0 == 0.0 is true, and a
    // test such as fabs(x) > tolerance is false for NaN. The checks therefore use signbit and
    // isnan, which look at the stored value itself.
    Case const lCases[] = {
        {"negative zero", [](KVynNode& n) { n.SetPreRotation(kSet, KVynVector4(-0.0, 0, 0, 1)); },
         [](KVynNode& n) { return std::signbit(n.GetPreRotation(kSet)[0]); }},
        {"NaN", [](KVynNode& n) { n.SetScalingPivot(kSet, KVynVector4(0, std::nan(""), 0, 1)); },
         [](KVynNode& n) { return std::isnan(n.GetScalingPivot(kSet)[1]); }},
        {"fourth component", [](KVynNode& n) { n.SetGeometricTranslation(kSet, KVynVector4(0, 0, 0, 0)); },
         [](KVynNode& n) { return n.GetGeometricTranslation(kSet)[3] == 0.0; }},
        {"fresh value", [](KVynNode& n) { n.SetRotationOffset(kSet, KVynVector4(0, 0, 0, 1)); },
         [](KVynNode& n) { return n.GetRotationOffset(kSet)[3] == 1.0; }},
        {"active state",
         [](KVynNode& n) {
             // Writing the state a fresh set already has must not keep the second write from
             // taking effect.
             n.SetPivotState(kSet, KVynNode::kPivotReference);
             n.SetPivotState(kSet, KVynNode::kPivotActive);
         },
         [](KVynNode& n) {
             KVynNode::EPivotState lState = KVynNode::kPivotReference;
             n.GetPivotState(kSet, lState);
             return lState == KVynNode::kPivotActive;
         }},
        {"order", [](KVynNode& n) { n.SetRotationOrder(kSet, kEulerZXY); },
         [](KVynNode& n) {
             ERotationOrder lOrder = kEulerXYZ;
             n.GetRotationOrder(kSet, lOrder);
             return lOrder == kEulerZXY;
         }},
        {"limit-only", [](KVynNode& n) { n.SetUseRotationSpaceForLimitOnly(kSet, true); },
         [](KVynNode& n) { return n.GetUseRotationSpaceForLimitOnly(kSet); }},
    };
    for (Case const& lCase : lCases) {
        // A new node for each case keeps mWrite the first thing that ever reaches its pivot sets.
        KVynSdkManager lManager;
        KVynNode* lNode = lManager.CreateKVynNode("N");
        lCase.mWrite(*lNode);
        EXPECT_TRUE(lCase.mCheck(*lNode)) << lCase.mWhat;
    }
}

// Limits the node edited are compared as they stand, not as fresh ones.
TEST_F(PivotFixture, EditedLimitsFollowDefaultProperties) {
    // The translation maximum property is still 0, so the edited limit differs from it and the
    // update brings the limit back to 0.
    mNode->GetLimits().SetMax(KVynNodeLimits::kTranslation, KVynVector4(4, 5, 6, 0));
    mNode->UpdatePivotsAndLimitsFromProperties();
    EXPECT_EQ(KVynVector4(0, 0, 0, 0), mNode->GetLimits().GetMax(KVynNodeLimits::kTranslation));
    // And properties written from limits never reached read the fresh ones.
    KVynSdkManager lManager;
    KVynNode* lFresh = lManager.CreateKVynNode("F");
    // These property values have no counterpart in the limits, which this node has never touched.
    // Writing from limits to properties must then bring the fresh values, 0 and false, rather than
    // skip the copy.
    lFresh->GetPropertySet()->ScalingMaxSet(VNodepivots(3, 3, 3));
    lFresh->GetPropertySet()->RotationActiveSet(true);
    lFresh->UpdatePropertiesFromPivotsAndLimits();
    EXPECT_EQ(0.0, lFresh->GetPropertySet()->ScalingMaxGet().x);
    EXPECT_FALSE(lFresh->GetPropertySet()->RotationActiveGet());
    EXPECT_EQ(1.0, lFresh->GetPropertySet()->GeometricScalingGet().y);
}

// Limits set by hand mark the source set's rotation space on most joints of
// a skeleton file: the mark waits in the node until the pair is made for
// something else, and every reader sees it meanwhile.
TEST(KVynNodePivotWrites, TheLimitSpaceMarkNeedsNoPivotPair) {
    KVynNode::EPivotSet const kSource = KVynNode::kSourcePivotSet;
    KVynNode::EPivotSet const kDestination = KVynNode::kDestinationPivotSet;
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Joint");
    lNode->GetLimits().SetAuto(KVynNodeLimits::kRotation, false);
    // Find only looks the pair up. GetPivotSet would make it and so spoil what is being tested.
    EXPECT_EQ(nullptr, lNode->GetPropertySet()->mPivots.Find(kSource));
    EXPECT_TRUE(lNode->GetUseRotationSpaceForLimitOnly(kSource));
    EXPECT_FALSE(lNode->GetUseRotationSpaceForLimitOnly(kDestination));
    EXPECT_TRUE(lNode->ReadPivotSet(kSource).mRotationSpaceForLimitOnly);
    EXPECT_FALSE(lNode->ReadPivotSet(kDestination).mRotationSpaceForLimitOnly);

    // Made for another value: the mark moves into the set.
    lNode->SetRotationOffset(kSource, KVynVector4(1, 0, 0, 1));
    ASSERT_NE(nullptr, lNode->GetPropertySet()->mPivots.Find(kSource));
    EXPECT_TRUE(lNode->GetPivotSet(kSource)->mRotationSpaceForLimitOnly);
    EXPECT_FALSE(lNode->GetPivotSet(kDestination)->mRotationSpaceForLimitOnly);
    // After the move the set alone must hold the mark. A copy left behind in the node would make
    // the getter still answer true.
    lNode->SetUseRotationSpaceForLimitOnly(kSource, false);
    EXPECT_FALSE(lNode->GetUseRotationSpaceForLimitOnly(kSource));

    // Cleared before the pair is made, it reads as never set; a reset
    // clears it too.
    KVynNode* lOther = lManager.CreateKVynNode("Other");
    lOther->SetUseRotationSpaceForLimitOnly(kDestination, true);
    lOther->SetUseRotationSpaceForLimitOnly(kDestination, false);
    lOther->SetUseRotationSpaceForLimitOnly(kSource, true);
    lOther->Reset();
    // GetPivotSet makes the pair here, which is when a mark left over in the node would be moved
    // into the set.
    EXPECT_FALSE(lOther->GetPivotSet(kDestination)->mRotationSpaceForLimitOnly);
    EXPECT_FALSE(lOther->GetPivotSet(kSource)->mRotationSpaceForLimitOnly);
}

namespace {

// Everything a caller reads of a node's source set and its limits, the
// global matrix included; read in an order that makes the pair only last.
struct HeldRotationView {
    KVynVector4 mPre, mPost, mDefault, mAxis, mPropertyPre, mPropertyPost;
    ERotationOrder mOrder = kEulerXYZ;
    int mPropertyOrder = 0;
    KVynNodeLimits::ERotationType mType = KVynNodeLimits::kRotationEuler;
    KVynNodeLimits::ERotationClampType mClamp = KVynNodeLimits::kRotationClampRectangular;
    KVynMatrix mGlobal;

    // Reading changes the node: the update below overwrites its properties and the last reads may
    // make the pair. Anything to be checked about the node's storage has to be checked before a
    // view is built.
    explicit HeldRotationView(KVynNode& pNode) {
        KVynNode::EPivotSet const kSource = KVynNode::kSourcePivotSet;
        KVynNodeLimits& lLimits = pNode.GetLimits();
        mDefault = lLimits.GetDefault(KVynNodeLimits::kRotation);
        mAxis = lLimits.GetRotationAxis();
        mType = lLimits.GetRotationType();
        mClamp = lLimits.GetRotationClampType();
        pNode.GetRotationOrder(kSource, mOrder);
        // Asks for a recompute, so the matrix reflects the rotation values wherever they are kept
        // and not an earlier cached result.
        mGlobal = pNode.GetGlobalMatrix(kSource, true);
        pNode.UpdatePropertiesFromPivotsAndLimits();
        KgeTVector const lPre = pNode.GetPropertySet()->PreRotationGet();
        KgeTVector const lPost = pNode.GetPropertySet()->PostRotationGet();
        // The fourth component is set to 1 by hand, so a comparison of the whole vector depends on
        // x, y and z alone.
        mPropertyPre = KVynVector4(lPre.x, lPre.y, lPre.z, 1.0);
        mPropertyPost = KVynVector4(lPost.x, lPost.y, lPost.z, 1.0);
        mPropertyOrder = pNode.GetPropertySet()->RotationOrderGet();
        mPre = pNode.GetPreRotation(kSource);
        mPost = pNode.GetPostRotation(kSource);
    }
};

// Compares exactly, with no tolerance: both nodes had the same writes, so where the values are
// stored must not change a single result.
void ExpectSameView(HeldRotationView const& pA, HeldRotationView const& pB, char const* pWhat) {
    EXPECT_EQ(pA.mPre, pB.mPre) << pWhat;
    EXPECT_EQ(pA.mPost, pB.mPost) << pWhat;
    EXPECT_EQ(pA.mDefault, pB.mDefault) << pWhat;
    EXPECT_EQ(pA.mAxis, pB.mAxis) << pWhat;
    EXPECT_EQ(pA.mOrder, pB.mOrder) << pWhat;
    EXPECT_EQ(pA.mType, pB.mType) << pWhat;
    EXPECT_EQ(pA.mClamp, pB.mClamp) << pWhat;
    EXPECT_EQ(pA.mPropertyPre, pB.mPropertyPre) << pWhat;
    EXPECT_EQ(pA.mPropertyPost, pB.mPropertyPost) << pWhat;
    EXPECT_EQ(pA.mPropertyOrder, pB.mPropertyOrder) << pWhat;
    EXPECT_TRUE(pA.mGlobal == pB.mGlobal) << pWhat;
}

// What a skeleton reader writes on a joint.
void WriteJointLimits(KVynNode& pNode) {
    // All of this lands in values shared with the source set: the mark for limit-only rotation
    // space, the pre-rotation (10, 20, 30), the post-rotation (0, 0, 90) and the spheric order.
    KVynNodeLimits& lLimits = pNode.GetLimits();
    lLimits.SetAuto(KVynNodeLimits::kRotation, false);
    lLimits.SetDefault(KVynNodeLimits::kRotation, KVynVector4(10, 20, 30, 1));
    lLimits.SetRotationAxis(KVynVector4(0, 0, 90, 1));
    // The type has to be set before the clamp, because an ellipsoid clamp is not accepted while
    // the type is still Euler.
    lLimits.SetRotationType(KVynNodeLimits::kRotationSpheric);
    lLimits.SetRotationClampType(KVynNodeLimits::kRotationClampElipsoid);
}

}  // namespace

// A joint's limits keep its rotation default, axis and type without the
// pivot pair; every reader, and every later write, sees the same as on a
// node whose pair was made before.
TEST(KVynNodePivotWrites, LimitsHoldTheRotationValuesWithoutThePair) {
    KVynNode::EPivotSet const kSource = KVynNode::kSourcePivotSet;
    // pOther is a second node from the same manager, used only by the cases that copy one node
    // onto another.
    struct Case {
        char const* mWhat;
        void (*mWrite)(KVynNode& pNode, KVynNode& pOther);
        bool mPairMade;  // by the writes alone
    };
    Case const lCases[] = {
        {"joint limits", [](KVynNode& n, KVynNode&) { WriteJointLimits(n); }, false},
        {"written back to fresh",
         [](KVynNode& n, KVynNode&) {
             // The three setters put the neutral values back. Neither the first writes nor these
             // may make the pair.
             WriteJointLimits(n);
             n.SetPreRotation(kSource, KVynVector4(0, 0, 0, 1));
             n.SetPostRotation(kSource, KVynVector4(0, 0, 0, 1));
             n.SetRotationOrder(kSource, kEulerXYZ);
         },
         false},
        {"node writes after the limits",
         [](KVynNode& n, KVynNode&) {
             // Called for its effect: once the limits are there, they can keep the post-rotation
             // and the order that the next two lines write, and no pair is needed.
             n.GetLimits();
             n.SetPostRotation(kSource, KVynVector4(0, -45, 0, 1));
             n.SetRotationOrder(kSource, kEulerZYX);
         },
         false},
        {"other members make the pair",
         [](KVynNode& n, KVynNode&) {
             // The offset needs the pair, and the values held by the limits have to move into it
             // without loss.
             WriteJointLimits(n);
             n.SetRotationOffset(kSource, KVynVector4(1, 2, 3, 1));
         },
         true},
        {"properties over the limits",
         [](KVynNode& n, KVynNode&) {
             // A pre-rotation of 5 degrees is not neutral, so the update takes the properties over
             // into the source set and the joint's earlier values must give way.
             WriteJointLimits(n);
             n.GetPropertySet()->PreRotationSet(KgeTVector{0, 5, 0, 1});
             n.UpdatePivotsAndLimitsFromProperties();
         },
         true},
        {"reset",
         [](KVynNode& n, KVynNode&) {
             WriteJointLimits(n);
             n.Reset();
         },
         false},
        {"copied from a plain node",
         [](KVynNode& n, KVynNode& o) {
             // The target has values of its own that the source lacks; after the assignment none
             // of them may be left.
             WriteJointLimits(n);
             n = o;
         },
         false},
        {"copied from a joint",
         [](KVynNode& n, KVynNode& o) {
             WriteJointLimits(o);
             // Gives the target limits of its own first, so the assignment has to write over
             // existing ones.
             n.GetLimits();
             n = o;
         },
         false},
    };
    for (Case const& lCase : lCases) {
        KVynSdkManager lManager;
        KVynNode* lLight = lManager.CreateKVynNode("Light");
        KVynNode* lMade = lManager.CreateKVynNode("Made");
        // The only difference between the two nodes: this one has its pair before the first write,
        // the other gets it only if a write calls for it.
        lMade->GetPivotSet(kSource);
        // Each call gets its own other node, so what a case writes to it cannot carry over into
        // the second call.
        lCase.mWrite(*lLight, *lManager.CreateKVynNode("Other"));
        lCase.mWrite(*lMade, *lManager.CreateKVynNode("Other"));
        // Has to come before the views, whose constructor can make the pair.
        EXPECT_EQ(lCase.mPairMade, lLight->GetPropertySet()->mPivots.Find(kSource) != nullptr) << lCase.mWhat;
        HeldRotationView const lLightView(*lLight);
        HeldRotationView const lMadeView(*lMade);
        ExpectSameView(lLightView, lMadeView, lCase.mWhat);
    }
    // The values themselves, once.
    KVynSdkManager lManager;
    // The comparison above would also pass if both nodes were wrong in the same way, so one joint
    // is checked against the numbers that WriteJointLimits wrote.
    KVynNode* lJoint = lManager.CreateKVynNode("Joint");
    WriteJointLimits(*lJoint);
    HeldRotationView const lView(*lJoint);
    EXPECT_EQ(KVynVector4(10, 20, 30, 1), lView.mPre);
    EXPECT_EQ(KVynVector4(0, 0, 90, 1), lView.mAxis);
    EXPECT_EQ(kSphericXYZ, lView.mOrder);
    EXPECT_EQ(KVynNodeLimits::kRotationClampElipsoid, lView.mClamp);
    // The 20 has gone the whole way: from the limits' rotation default, read as pre-rotation, into
    // the node's property.
    EXPECT_EQ(20.0, lView.mPropertyPre[1]);
}
