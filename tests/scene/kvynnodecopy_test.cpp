/*
 * Checks what assigning one node to another copies, replaces and leaves alone: attributes, takes,
 * pivots, settings, defaults, caches and limits. Source and target are given different values
 * first, so a value that stays is as visible as one that is copied. A manager that records
 * destroyed attributes shows whether the target's old one was kept or replaced. The later tests
 * cover selection flags, animation intervals over a subtree and the character link getter.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncameraswitcher.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynopticalreference.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynskeleton.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "tests/support/curvekeys.h"

using namespace vynsdk_400;

namespace {

using vyntest::Seconds;

void AddKeyNodecopy(KFCurve* pCurve, KTime pTime, float pValue) { vyntest::AddLinearKey(pCurve, pTime, pValue); }

// A manager that remembers which attributes it destroyed.
class RecordingManager : public KVynSdkManager {
public:
    // The base class does the work first, and the pointer is noted only if it reports success.
    // Recorded pointers serve for comparing addresses and must not be dereferenced, as their
    // objects are gone.
    bool DestroyKVynNodeAttribute(KVynNodeAttribute* pAttribute) override {
        bool const lDone = KVynSdkManager::DestroyKVynNodeAttribute(pAttribute);
        if (lDone) mDestroyed.push_back(pAttribute);
        return lDone;
    }
    bool WasDestroyed(KVynNodeAttribute const* pAttribute) const {
        for (KVynNodeAttribute const* lOne : mDestroyed)
            if (lOne == pAttribute) return true;
        return false;
    }
    // In order of destruction; an empty list means that no attribute was destroyed through the
    // manager.
    std::vector<KVynNodeAttribute const*> mDestroyed;
};

// -1 makes no attribute.
KVynNodeAttribute* MakeAttribute(KVynSdkManager& pManager, int pType) {
    // The parameter is an int and not the enum so that -1 can mean "none"; that and any kind not
    // listed give null.
    switch (pType) {
        case KVynNodeAttribute::eNull: return pManager.CreateKVynNull();
        case KVynNodeAttribute::eMarker: return pManager.CreateKVynMarker();
        case KVynNodeAttribute::eSkeleton: return pManager.CreateKVynSkeleton();
        case KVynNodeAttribute::eMesh: return pManager.CreateKVynMesh();
        case KVynNodeAttribute::eNurb: return pManager.CreateKVynNurb();
        case KVynNodeAttribute::ePatch: return pManager.CreateKVynPatch();
        case KVynNodeAttribute::eCamera: return pManager.CreateKVynCamera();
        case KVynNodeAttribute::eLight: return pManager.CreateKVynLight();
        case KVynNodeAttribute::eOpticalReference: return pManager.CreateKVynOpticalReference();
        default: return nullptr;
    }
}

// Gives -1 for a node without an attribute, the same value as kNone in the table, so results
// compare directly.
int TypeOf(KVynNode* pNode) {
    KVynNodeAttribute* lAttribute = pNode->GetNodeAttribute();
    return lAttribute ? lAttribute->GetAttributeType() : -1;
}

}  // namespace

TEST(KVynNodeCopy, AttributeKindTransitions) {
    // One row is one assignment: the source's kind, the target's kind before it, and what the
    // target should hold afterwards.
    struct Case {
        char const* mWhat;
        int mSource;
        int mTarget;
        int mResult;
        bool mReused;     // the target's own attribute object is kept
        bool mDestroyed;  // the target's old attribute went through the manager
    };
    int const kNone = -1;
    // Three outcomes show up. Equal kinds keep the target's object and refill it, as in "light
    // over light". Different kinds destroy the old object and make a new one, as in "mesh over
    // light". An optical reference is not copied, so "optical reference over mesh" ends with no
    // attribute, yet the mesh is still destroyed.
    Case const lCases[] = {
        {"mesh over light", KVynNodeAttribute::eMesh, KVynNodeAttribute::eLight, KVynNodeAttribute::eMesh, false, true},
        {"null over null", KVynNodeAttribute::eNull, KVynNodeAttribute::eNull, KVynNodeAttribute::eNull, true, false},
        {"nothing over light", kNone, KVynNodeAttribute::eLight, kNone, false, true},
        {"optical reference over mesh", KVynNodeAttribute::eOpticalReference, KVynNodeAttribute::eMesh, kNone, false,
         true},
        {"skeleton over nothing", KVynNodeAttribute::eSkeleton, kNone, KVynNodeAttribute::eSkeleton, false, false},
        {"marker over camera", KVynNodeAttribute::eMarker, KVynNodeAttribute::eCamera, KVynNodeAttribute::eMarker, false,
         true},
        {"nurb over patch", KVynNodeAttribute::eNurb, KVynNodeAttribute::ePatch, KVynNodeAttribute::eNurb, false, true},
        {"patch over nurb", KVynNodeAttribute::ePatch, KVynNodeAttribute::eNurb, KVynNodeAttribute::ePatch, false, true},
        {"camera over nothing", KVynNodeAttribute::eCamera, kNone, KVynNodeAttribute::eCamera, false, false},
        {"light over light", KVynNodeAttribute::eLight, KVynNodeAttribute::eLight, KVynNodeAttribute::eLight, true,
         false},
        {"nothing over nothing", kNone, kNone, kNone, false, false},
    };
    for (Case const& lCase : lCases) {
        // A new manager per row, so the list of destroyed attributes starts empty.
        RecordingManager lManager;
        KVynNode* lSource = lManager.CreateKVynNode("Source");
        KVynNode* lTarget = lManager.CreateKVynNode("Target");
        KVynNodeAttribute* lSourceAttribute = MakeAttribute(lManager, lCase.mSource);
        KVynNodeAttribute* lOld = MakeAttribute(lManager, lCase.mTarget);
        if (lSourceAttribute) lSource->SetNodeAttribute(lSourceAttribute);
        if (lOld) lTarget->SetNodeAttribute(lOld);

        *lTarget = *lSource;
        EXPECT_EQ(lCase.mResult, TypeOf(lTarget)) << lCase.mWhat;
        // Rows whose target began without an attribute have no old object to check.
        if (lOld) {
            // lOld may be destroyed by now, so only its address is compared.
            EXPECT_EQ(lCase.mReused, lTarget->GetNodeAttribute() == lOld) << lCase.mWhat;
            EXPECT_EQ(lCase.mDestroyed, lManager.WasDestroyed(lOld)) << lCase.mWhat;
        }
        // The source keeps its own attribute.
        EXPECT_EQ(lSourceAttribute, lSource->GetNodeAttribute()) << lCase.mWhat;
        if (lSourceAttribute) {
            // The two nodes must never share one attribute object, even when the kinds match.
            EXPECT_NE(lSourceAttribute, lTarget->GetNodeAttribute()) << lCase.mWhat;
        }
    }
}

TEST(KVynNodeCopy, AttributeContentIsCopied) {
    KVynSdkManager lManager;
    KVynNode* lSource = lManager.CreateKVynNode("Source");
    KVynNode* lTarget = lManager.CreateKVynNode("Target");
    KVynSkeleton* lSkeleton = lManager.CreateKVynSkeleton();
    lSkeleton->SetSkeletonType(KVynSkeleton::eLimb);
    lSkeleton->SetLimbLength(4.5);
    lSource->SetNodeAttribute(lSkeleton);
    *lTarget = *lSource;
    // An ASSERT, because the lines below dereference the result. The copy is a new object made for
    // a target that had no attribute.
    ASSERT_NE(nullptr, lTarget->GetSkeleton());
    EXPECT_EQ(KVynSkeleton::eLimb, lTarget->GetSkeleton()->GetSkeletonType());
    // 4.5 has an exact binary form, so an exact comparison is right.
    EXPECT_EQ(4.5, lTarget->GetSkeleton()->GetLimbLength());
}

// The manager makes no camera switcher: only a node that has one takes
// the content, any other keeps its attribute.
TEST(KVynNodeCopy, CameraSwitcherSourceNeedsACameraSwitcherTarget) {
    RecordingManager lManager;
    KVynNode* lSource = lManager.CreateKVynNode("Source");
    KVynNode* lPlain = lManager.CreateKVynNode("Plain");
    KVynNode* lWithLight = lManager.CreateKVynNode("WithLight");
    KVynNode* lWithSwitcher = lManager.CreateKVynNode("WithSwitcher");
    // Both switchers live on the stack and do not come from the manager, so the test takes them
    // off their nodes before it ends.
    KVynCameraSwitcher lSourceSwitcher(lManager);
    KVynCameraSwitcher lTargetSwitcher(lManager);
    lSource->SetNodeAttribute(&lSourceSwitcher);
    lWithSwitcher->SetNodeAttribute(&lTargetSwitcher);
    KVynLight* lLight = lManager.CreateKVynLight();
    lWithLight->SetNodeAttribute(lLight);

    *lPlain = *lSource;
    EXPECT_EQ(nullptr, lPlain->GetNodeAttribute());
    *lWithLight = *lSource;
    // Unlike the kinds the manager can make, a switcher does not push out a different attribute:
    // the light stays and is not destroyed.
    EXPECT_EQ(lLight, lWithLight->GetNodeAttribute());
    EXPECT_FALSE(lManager.WasDestroyed(lLight));
    *lWithSwitcher = *lSource;
    EXPECT_EQ(&lTargetSwitcher, lWithSwitcher->GetNodeAttribute());
    EXPECT_EQ(&lSourceSwitcher, lSource->GetNodeAttribute());

    // Detaches both switchers before they and the manager go out of scope.
    lSource->SetNodeAttribute(nullptr);
    lWithSwitcher->SetNodeAttribute(nullptr);
}

TEST(KVynNodeCopy, SelfAssignmentKeepsTheNode) {
    RecordingManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Self");
    KVynMesh* lMesh = lManager.CreateKVynMesh();
    lNode->SetNodeAttribute(lMesh);
    KVynTakeNode* lTake = lNode->CreateTakeNode("Take 1");
    lNode->SetCurrentTakeNode("Take 1");
    // The key lets the checks below tell a kept take from one that was emptied and rebuilt.
    AddKeyNodecopy(lTake->GetTranslationX(), Seconds(1), 3.0f);
    lNode->SetLocalStateId(4, false);
    // Fills the current take's local cache. An ordinary assignment clears the target's caches, so
    // a cache still valid at the end shows that self-assignment stopped early.
    lNode->GetLocalFromCurrentTake(Seconds(1));

    KVynNode& lResult = (*lNode = *lNode);
    EXPECT_EQ(lNode, &lResult);
    EXPECT_EQ(lMesh, lNode->GetNodeAttribute());
    // If the node were treated as an ordinary target, its mesh could be destroyed before being
    // read as the source.
    EXPECT_TRUE(lManager.mDestroyed.empty());
    EXPECT_EQ(2, lNode->GetTakeNodeCount());
    // The same pointer as before: the take was not replaced by a copy.
    EXPECT_EQ(lTake, lNode->GetTakeNode(1));
    EXPECT_EQ(1, lTake->GetTranslationX()->KeyGetCount());
    EXPECT_EQ(4u, lNode->GetLocalStateId());
    EXPECT_TRUE(lNode->GetCurrentTakeCache().mLocalValid);
}

TEST(KVynNodeCopy, PivotVectorsAreCopiedStatesAndOrdersStay) {
    KVynSdkManager lManager;
    KVynNode* lSource = lManager.CreateKVynNode("Source");
    KVynNode* lTarget = lManager.CreateKVynNode("Target");
    typedef void (KVynNode::*Setter)(KVynNode::EPivotSet, KVynVector4);
    // The getters are wrapped in small functions that return by value, so that one pointer type
    // fits all of them.
    typedef KVynVector4 (*Getter)(KVynNode&, KVynNode::EPivotSet);
    struct Field {
        char const* mName;
        Setter mSet;
        Getter mGet;
        // True for the first seven fields below and false for the last four, the scaling offset
        // and the three geometric vectors.
        bool mCopied;
    };
    Field const lFields[] = {
        {"rotation offset", &KVynNode::SetRotationOffset,
         [](KVynNode& n, KVynNode::EPivotSet s) { return n.GetRotationOffset(s); }, true},
        {"rotation pivot", &KVynNode::SetRotationPivot,
         [](KVynNode& n, KVynNode::EPivotSet s) { return n.GetRotationPivot(s); }, true},
        {"rotation pivot update offset", &KVynNode::SetRotationPivotUpdateOffset,
         [](KVynNode& n, KVynNode::EPivotSet s) { return n.GetRotationPivotUpdateOffset(s); }, true},
        {"pre-rotation", &KVynNode::SetPreRotation,
         [](KVynNode& n, KVynNode::EPivotSet s) { return n.GetPreRotation(s); }, true},
        {"post-rotation", &KVynNode::SetPostRotation,
         [](KVynNode& n, KVynNode::EPivotSet s) { return n.GetPostRotation(s); }, true},
        {"scaling pivot", &KVynNode::SetScalingPivot,
         [](KVynNode& n, KVynNode::EPivotSet s) { return n.GetScalingPivot(s); }, true},
        {"scaling pivot update offset", &KVynNode::SetScalingPivotUpdateOffset,
         [](KVynNode& n, KVynNode::EPivotSet s) { return n.GetScalingPivotUpdateOffset(s); }, true},
        {"scaling offset", &KVynNode::SetScalingOffset,
         [](KVynNode& n, KVynNode::EPivotSet s) { return n.GetScalingOffset(s); }, false},
        {"geometric translation", &KVynNode::SetGeometricTranslation,
         [](KVynNode& n, KVynNode::EPivotSet s) { return n.GetGeometricTranslation(s); }, false},
        {"geometric rotation", &KVynNode::SetGeometricRotation,
         [](KVynNode& n, KVynNode::EPivotSet s) { return n.GetGeometricRotation(s); }, false},
        {"geometric scaling", &KVynNode::SetGeometricScaling,
         [](KVynNode& n, KVynNode::EPivotSet s) { return n.GetGeometricScaling(s); }, false},
    };
    KVynNode::EPivotSet const lSets[2] = {KVynNode::kSourcePivotSet, KVynNode::kDestinationPivotSet};
    for (KVynNode::EPivotSet lSet : lSets) {
        for (size_t i = 0; i < sizeof(lFields) / sizeof(lFields[0]); ++i) {
            // Gives each field of a set its own number, so a value copied into the wrong field is
            // noticed. With lSet 0 and index 3 the source gets 13, 13.5, 13.25 and the target -13
            // three times.
            double const lBase = 10.0 * (lSet + 1) + static_cast<double>(i);
            Setter const lSetter = lFields[i].mSet;
            (lSource->*lSetter)(lSet, KVynVector4(lBase, lBase + 0.5, lBase + 0.25, 0));
            (lTarget->*lSetter)(lSet, KVynVector4(-lBase, -lBase, -lBase, 0));
        }
        lSource->SetPivotState(lSet, KVynNode::kPivotActive);
        // State and rotation order differ between source and target, so the checks after the copy
        // can tell which side they came from.
        lTarget->SetPivotState(lSet, KVynNode::kPivotReference);
        lSource->SetRotationOrder(lSet, kEulerZYX);
        lTarget->SetRotationOrder(lSet, kEulerYZX);
    }
    // Set by hand on the target only, to see whether the copy touches it.
    lTarget->GetPivotSet(KVynNode::kSourcePivotSet)->mGlobalMatrixValid = true;

    *lTarget = *lSource;
    for (KVynNode::EPivotSet lSet : lSets) {
        for (Field const& lField : lFields) {
            // Source values are positive, the target's own negative.
            if (lField.mCopied) {
                EXPECT_EQ(lField.mGet(*lSource, lSet), lField.mGet(*lTarget, lSet)) << lField.mName << " set " << lSet;
            } else {
                // A value below zero can only be the target's own, so the field was not copied.
                EXPECT_GT(0.0, lField.mGet(*lTarget, lSet)[0]) << lField.mName << " set " << lSet;
            }
        }
        // Starts at the source's state, so the check fails if the getter writes nothing or if the
        // state was copied.
        KVynNode::EPivotState lState = KVynNode::kPivotActive;
        lTarget->GetPivotState(lSet, lState);
        EXPECT_EQ(KVynNode::kPivotReference, lState);
        // Starts at an order that neither node uses, so an unwritten result would show.
        ERotationOrder lOrder = kEulerXYZ;
        lTarget->GetRotationOrder(lSet, lOrder);
        EXPECT_EQ(kEulerYZX, lOrder);
    }
    EXPECT_TRUE(lTarget->GetPivotSet(KVynNode::kSourcePivotSet)->mGlobalMatrixValid);
}

TEST(KVynNodeCopy, SettingsTakesAndCachesFollowLimitsStay) {
    KVynSdkManager lManager;
    KVynNode* lSource = lManager.CreateKVynNode("Source");
    KVynNode* lTarget = lManager.CreateKVynNode("Target");
    KVynNode* lLookAt = lManager.CreateKVynNode("LookAt");
    KVynNode* lUp = lManager.CreateKVynNode("Up");
    lSource->SetTarget(lLookAt);
    lSource->SetTargetUp(lUp);
    lSource->SetPostTargetRotation(KVynVector4(1, 2, 3, 0));
    lSource->SetTargetUpVector(KVynVector4(0, 0, 1, 0));
    lSource->SetVisibility(false);
    lSource->SetShadingMode(KVynNode::eWireFrame);
    lSource->SetMultiLayer(true);
    lSource->SetMultiTakeMode(KVynNode::eOneTake);
    lSource->mCullingType = 2;
    // Limits stay with each node: this minimum of 5 must not reach the target.
    lSource->GetLimits().SetMin(KVynNodeLimits::kScaling, KVynVector4(5, 5, 5, 0));
    KVynTakeNode* lTake = lSource->CreateTakeNode("Take 1");
    AddKeyNodecopy(lTake->GetTranslationY(), Seconds(2), 6.0f);
    lSource->SetCurrentTakeNode("Take 1");

    // These two calls fill the target's caches and the next two set its state ids. The copy has to
    // invalidate all of it, since it was computed from the old takes.
    lTarget->GetLocalFromDefaultTake();
    lTarget->GetGlobalFromCurrentTake(Seconds(0));
    lTarget->SetGlobalStateId(3, false);
    lTarget->SetLocalStateId(3, false);
    // Kept to check that the limits object itself is not replaced either.
    KVynNodeLimits* lLimits = &lTarget->GetLimits();

    *lTarget = *lSource;
    EXPECT_EQ(lLookAt, lTarget->GetTarget());
    // The target node is copied, but the up node is not, even though the up vector is.
    EXPECT_EQ(nullptr, lTarget->GetTargetUp());
    EXPECT_EQ(KVynVector4(1, 2, 3, 0), lTarget->GetPostTargetRotation());
    EXPECT_EQ(KVynVector4(0, 0, 1, 0), lTarget->GetTargetUpVector());
    EXPECT_FALSE(lTarget->GetVisibility());
    EXPECT_EQ(KVynNode::eWireFrame, lTarget->GetShadingMode());
    EXPECT_TRUE(lTarget->GetMultiLayer());
    EXPECT_EQ(KVynNode::eOneTake, lTarget->GetMultiTakeMode());
    EXPECT_EQ(2, lTarget->mCullingType);
    EXPECT_FALSE(lTarget->GetDefaultTakeCache().mLocalValid);
    EXPECT_FALSE(lTarget->GetCurrentTakeCache().mGlobalValid);
    // Both ids return to the unset value instead of keeping the 3 given above.
    EXPECT_EQ(0xFFFFFFFFu, lTarget->GetGlobalStateId());
    EXPECT_EQ(0xFFFFFFFFu, lTarget->GetLocalStateId());
    EXPECT_EQ(lLimits, &lTarget->GetLimits());
    EXPECT_EQ(KVynVector4(0, 0, 0, 0), lTarget->GetLimits().GetMin(KVynNodeLimits::kScaling));
    // The takes are copies, current take included.
    ASSERT_EQ(2, lTarget->GetTakeNodeCount());
    // The copy owns its own take, so editing one node's animation leaves the other's alone.
    EXPECT_NE(lTake, lTarget->GetTakeNode(1));
    EXPECT_EQ(1, lTarget->GetCurrentTakeNodeIndex());
    // This reads through the copied take: its only key puts Y at 6 at 2 s, while X and Z keep
    // their default of 0.
    EXPECT_EQ(KVynVector4(0, 6, 0, 0), lTarget->GetLocalFromCurrentTake(Seconds(2)).GetT());
}

// The copied default take is tied to no property: the transform defaults
// must still come along, or the copy's properties and its default take
// would disagree.
TEST(KVynNodeCopy, TransformDefaultsAgreeWithTheCopiedDefaultTake) {
    KVynSdkManager lManager;
    KVynNode* lSource = lManager.CreateKVynNode("Source");
    KVynNode* lTarget = lManager.CreateKVynNode("Target");
    // Three different numbers per vector would reveal swapped axes; the scaling uses 2 so that it
    // differs from the default of 1.
    lSource->SetDefaultT(KVynVector4(4, 5, 6, 0));
    lSource->SetDefaultR(KVynVector4(10, 20, 30, 0));
    lSource->SetDefaultS(KVynVector4(2, 2, 2, 0));
    lSource->SetDefaultVisibility(0.5);

    *lTarget = *lSource;
    // The getters leave the fourth component to the caller, so the comparisons with 0 there depend
    // on this vector starting at zero.
    KVynVector4 lValue;
    EXPECT_EQ(KVynVector4(4, 5, 6, 0), lTarget->GetDefaultT(lValue));
    EXPECT_EQ(KVynVector4(10, 20, 30, 0), lTarget->GetDefaultR(lValue));
    EXPECT_EQ(KVynVector4(2, 2, 2, 0), lTarget->GetDefaultS(lValue));
    EXPECT_DOUBLE_EQ(0.5, lTarget->GetDefaultVisibility());
    // Computed from the default take rather than from the properties, so together with the first
    // check it shows that both hold the same translation.
    EXPECT_EQ(KVynVector4(4, 5, 6, 0), lTarget->GetLocalFromDefaultTake().GetT());
}

TEST(KVynNodeSelection, FlagAloneOrOverTheSubtree) {
    KVynSdkManager lManager;
    KVynNode* lGrand = lManager.CreateKVynNode("Grand");
    KVynNode* lParent = lManager.CreateKVynNode("Parent");
    KVynNode* lChild = lManager.CreateKVynNode("Child");
    KVynNode* lSibling = lManager.CreateKVynNode("Sibling");
    ASSERT_TRUE(lGrand->AddChild(lParent));
    ASSERT_TRUE(lParent->AddChild(lChild));
    ASSERT_TRUE(lParent->AddChild(lSibling));
    // With true, the getter also looks through the nodes below; nothing is selected yet.
    EXPECT_FALSE(lGrand->GetSelected(true));

    // The second argument decides whether the flag is passed down; false touches this node alone.
    lParent->SetSelected(true, false);
    EXPECT_TRUE(lParent->GetSelected());
    EXPECT_FALSE(lChild->GetSelected(true));
    EXPECT_FALSE(lGrand->GetSelected(false));
    // The grandparent is not selected itself, as the line before shows, but finds the parent below
    // it.
    EXPECT_TRUE(lGrand->GetSelected(true));

    lParent->SetSelected(false, false);
    lSibling->SetSelected(true, false);
    // The selected node lies two levels down, so the search has to go past the direct children.
    EXPECT_TRUE(lGrand->GetSelected(true));
    // Looks only downwards: a selected sibling does not count.
    EXPECT_FALSE(lChild->GetSelected(true));

    lGrand->SetSelected(true, true);
    for (KVynNode* lNode : {lGrand, lParent, lChild, lSibling}) EXPECT_TRUE(lNode->GetSelected());
    lParent->SetSelected(false, true);
    // Clearing the parent's subtree does not reach up to the grandparent.
    EXPECT_TRUE(lGrand->GetSelected());
    for (KVynNode* lNode : {lParent, lChild, lSibling}) EXPECT_FALSE(lNode->GetSelected(true));
}

TEST(KVynNodeAnimationInterval, WidensTheCallersIntervalBySubtree) {
    KVynSdkManager lManager;
    KVynNode* lRoot = lManager.CreateKVynNode("Root");
    KVynNode* lChild = lManager.CreateKVynNode("Child");
    KVynNode* lGrand = lManager.CreateKVynNode("Grand");
    ASSERT_TRUE(lRoot->AddChild(lChild));
    ASSERT_TRUE(lChild->AddChild(lGrand));

    // Nothing animated: false, the caller's values untouched.
    KTime lStart = Seconds(5), lStop = Seconds(7);
    // The interval goes in and comes out through the same two variables, so a false result must
    // leave 5 s and 7 s as they were.
    EXPECT_FALSE(lRoot->GetAnimationInterval(lStart, lStop));
    EXPECT_EQ(Seconds(5), lStart);
    EXPECT_EQ(Seconds(7), lStop);

    // Keys from 1 s to 2 s below the root; the caller's 0 stays the start.
    KVynTakeNode* lTake = lGrand->CreateTakeNode("Take 1");
    lGrand->SetCurrentTakeNode("Take 1");
    AddKeyNodecopy(lTake->GetTranslationX(), Seconds(1), 1.0f);
    // The two keys lie on different channels, so the end is found only if more than one curve is
    // looked at.
    AddKeyNodecopy(lTake->GetScaleZ(), Seconds(2), 1.0f);
    lStart = KTime(0);
    lStop = KTime(0);
    EXPECT_TRUE(lRoot->GetAnimationInterval(lStart, lStop));
    // The result is joined with the caller's interval: the smaller of 0 s and 1 s is 0 s, and the
    // larger of 0 s and 2 s is 2 s.
    EXPECT_EQ(KTime(0), lStart);
    EXPECT_EQ(Seconds(2), lStop);

    // A later start is pulled back; every node contributes.
    KVynTakeNode* lRootTake = lRoot->CreateTakeNode("Take 1");
    lRoot->SetCurrentTakeNode("Take 1");
    AddKeyNodecopy(lRootTake->GetTranslationZ(), Seconds(3), 1.0f);
    // A start between the keys gets pulled both ways: back to 1 s by the grandchild's first key
    // and on to 3 s by the root's own key.
    lStart = Seconds(1.5);
    lStop = Seconds(1.5);
    EXPECT_TRUE(lRoot->GetAnimationInterval(lStart, lStop));
    EXPECT_EQ(Seconds(1), lStart);
    EXPECT_EQ(Seconds(3), lStop);

    // The recursive form widens what it is given.
    KTime lBegin(KTime::kInfinite), lEnd(-KTime::kInfinite);
    EXPECT_TRUE(lChild->GetAnimationIntervalRecursive(lBegin, lEnd));
    EXPECT_EQ(Seconds(1), lBegin);
    EXPECT_EQ(Seconds(2), lEnd);
    // Only the current take counts.
    lGrand->SetCurrentTakeNode(0);
    lStart = lStop = KTime(0);
    EXPECT_FALSE(lChild->GetAnimationInterval(lStart, lStop));
}

TEST(KVynNodeCharacterLinks, GetterChecksIndexAndArguments) {
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Hips");
    // A made-up address that is only stored and compared, never followed.
    KVynCharacter* lCharacter = reinterpret_cast<KVynCharacter*>(0x1000);
    lNode->AddCharacterLink(lCharacter, 3, 12, 4);
    KVynCharacter* lRead = nullptr;
    // None of the stored numbers is -1, so a value the getter failed to write would be noticed.
    int lType = -1, lId = -1, lSub = -1;
    ASSERT_TRUE(lNode->GetCharacterLink(0, &lRead, &lType, &lId, &lSub));
    EXPECT_EQ(lCharacter, lRead);
    EXPECT_EQ(3, lType);
    EXPECT_EQ(12, lId);
    EXPECT_EQ(4, lSub);
    // Cleared so that the three refused calls can be seen to leave it alone.
    lRead = nullptr;
    EXPECT_FALSE(lNode->GetCharacterLink(1, &lRead, &lType, &lId, &lSub));
    EXPECT_FALSE(lNode->GetCharacterLink(-1, &lRead, &lType, &lId, &lSub));
    // Index 0 exists, but one missing output pointer refuses the whole call. The null check below
    // shows that nothing was written to the other outputs first.
    EXPECT_FALSE(lNode->GetCharacterLink(0, &lRead, nullptr, &lId, &lSub));
    EXPECT_EQ(nullptr, lRead);
    // The fields come in the order character, type, id, sub-id, like the arguments of
    // AddCharacterLink.
    KVynNode::KVynLinkToCharacter const lA = {lCharacter, 3, 12, 4};
    KVynNode::KVynLinkToCharacter lB = lA;
    EXPECT_TRUE(lA == lB);
    // Changing the last field alone has to break equality.
    lB.mSubId = 5;
    EXPECT_FALSE(lA == lB);
    // The fake character must not be visited when the node goes.
    lNode->RemoveCharacterLinks(lCharacter);
}
