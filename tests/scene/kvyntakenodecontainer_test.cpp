/*
 * Checks how a take node container creates, selects, copies, removes and resets takes, and how it
 * keeps animation curves and properties in step. A small test object supplies the channels, the
 * kernel properties and an error holder, so results can be read from curves, property values,
 * callback records and the last error. Values travel two ways: a change on a tied curve of the
 * default take reaches its property through a callback record, and a new default on a user
 * property comes back through the handler to the curves. Take 0 is the default take and the source
 * that new takes are copied from. Its node may be made only when something first looks at it, so
 * several tests use a fresh object per case to control what that first look is.
 */
#include "scene/kvyntakenodecontainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/base/kerror.h"
#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvynuserproperty.h"
#include "tests/support/curvekeys.h"

using vynsdk_400::KVynDefaultTakeCallback;
using vynsdk_400::KVynObject;
using vynsdk_400::KVynPropertyHandler;
using vynsdk_400::KVynSdkManager;
using vynsdk_400::KVynTakeNode;
using vynsdk_400::KVynTakeNodeContainer;
using vynsdk_400::KVynUserProperty;

namespace {

// One entry, so a reported error has ID 0 whatever its text; tests tell errors apart by the string
// and read ID -1 as no error.
char const* const kObjectErrors[] = {"Object error"};

KTime SecondsTakenodecontainer(int pSeconds) { return KTime(KTime::kOneSecond * pSeconds); }

using vyntest::AddKey;

// Declared ahead because the handler stores a pointer to the object, while the object's
// constructor creates the handler.
class TestObjectTakenodecontainer;

// Kernel properties of the test object; a user property's new default value
// goes to the object.
class TestHandler : public KVynPropertyHandler {
public:
    explicit TestHandler(TestObjectTakenodecontainer* pOwner) : mOwner(pOwner) {}
    // Defined below the object class, since the body calls a member of it.
    void DefaultValueChanged(KVynUserProperty* pProperty) override;
    KVynObject* GetKVynObject() override;
    TestObjectTakenodecontainer* mOwner;
};

// An animated object with a transform, a visibility and one channel per
// kernel property of its handler.
class TestObjectTakenodecontainer : public KVynTakeNodeContainer {
public:
    // The holder is handed over before it is built; the base only keeps the
    // pointer.
    explicit TestObjectTakenodecontainer(KVynSdkManager& pManager, bool pInit = true, bool pHolder = true)
        : KVynTakeNodeContainer(pManager, "Model::Test", pHolder ? &mObjectError : nullptr),
          mObjectError(kObjectErrors, 1),
          mHandler(new TestHandler(this)) {
        // The property and its 50.0 must be there before any take's channels are built:
        // AddChannels hands mIntensity to the container, and the channel takes its starting value
        // from it.
        mIntensity = mHandler->CreatePropertyFromType("Intensity", kPropertyTypeDouble, nullptr, true, false, nullptr);
        mIntensity->SetDouble(50.0);
        // Without Init the object holds no take at all, not even a default one, and its current
        // index is -1.
        if (pInit) Init();
    }
    // The handler goes before the takes: the records see their properties
    // gone and write nothing.
    ~TestObjectTakenodecontainer() override { mHandler->Destroy(0); }
    // Tests assign only the base part, through a cast. Copying this class member by member would
    // leave two objects with the same mHandler, and both destructors would destroy it.
    TestObjectTakenodecontainer& operator=(TestObjectTakenodecontainer const&) = delete;
    ENameSpace GetNameSpace() const override { return kNameSpaceModel; }
    KVynPropertyHandler* GetPropertyHandler() override { return mHandler; }
    // The list arrives untyped and the cast is unchecked, so the caller has to pass a
    // KArrayTemplate of KProperty pointers. Properties are appended; entries already in the list
    // stay.
    void FillPropertyList(void* pList) override {
        KArrayTemplate<KProperty*>* lList = static_cast<KArrayTemplate<KProperty*>*>(pList);
        for (int i = 0; i < mHandler->GetPropertyCount(); ++i) lList->Add(mHandler->GetProperty(i));
    }
    // Builds the channel tree of a take: Transform with T, R and S, each with X, Y and Z, then
    // Visibility, then the intensity channel. The call counter lets tests tell a take built here
    // from one copied from the default take.
    void AddChannels(KVynTakeNode* pTake) override {
        ++mAddChannelsCalls;
        KFCurveNode* lRoot = pTake->GetKFCurveNode();
        // Transform only groups its children and gets no curve of its own; a later test relies on
        // that to notice a user property writing into it.
        KFCurveNode* lTransform = KFCurveNodeCreate("Transform", nullptr, 0, 0);
        lRoot->Add(lTransform);
        char const* const lParts[3] = {"T", "R", "S"};
        char const* const lAxes[3] = {"X", "Y", "Z"};
        for (char const* lPart : lParts) {
            KFCurveNode* lNode = KFCurveNodeCreate(lPart, nullptr, 0, 0);
            lTransform->Add(lNode);
            for (char const* lAxis : lAxes) lNode->FindOrCreate(lAxis, true);
        }
        lRoot->Add(KFCurveNodeCreate("Visibility", &gKDataTypeVisibility, 0, 0));
        // Index 1 is Visibility because Transform was added first. A node inserted ahead of it
        // would receive this curve instead, and Visibility would have nothing to hold keys.
        lRoot->Get(1)->FCurveReplace(KFCurveCreate());
        // Goes through the container instead of adding a node by hand, because this call also ties
        // the curve to the property when the take is the default one.
        CreateChannelsForProperty(mIntensity, pTake);
    }
    // Makes a property on the handler but no channel for it; a test that wants one calls
    // CreateChannelsForProperty with the take it needs.
    KProperty* Kernel(char const* pName, kPropertyType pType, KDataType* pDataType = nullptr) {
        return mHandler->CreatePropertyFromType(pName, pType, pDataType, true, false, nullptr);
    }

    KError mObjectError;
    TestHandler* mHandler;
    KProperty* mIntensity = nullptr;
    int mAddChannelsCalls = 0;
};

// The way back from a user property to the curves: SetDefaultValue on a linked property ends up
// here, and the container then writes the value into its takes.
void TestHandler::DefaultValueChanged(KVynUserProperty* pProperty) {
    if (mOwner) mOwner->PropertyDefaultValueChanged(pProperty);
}
KVynObject* TestHandler::GetKVynObject() { return mOwner; }

// Follows a slash-separated path such as "Transform/T/X" from the root of the take. A null take,
// an unknown path and a group without a curve all give null, so tests that use the result directly
// count on the channel being there.
KFCurve* CurveAt(KVynTakeNode* pTake, char const* pPath) {
    KFCurveNode* lNode = pTake ? pTake->FindChannel(pPath) : nullptr;
    return lNode ? lNode->FCurveGet() : nullptr;
}

class Container : public ::testing::Test {
protected:
    // Makes an animatable user property and links it to a kernel property on the object's handler.
    // It adds no channels; that is left to AddProperty. The fixture owns the property through a
    // unique_ptr, so the returned pointer stays valid when the vector grows.
    KVynUserProperty* Linked(char const* pName, KVynUserProperty::EUserPropertyType pType) {
        mUserProperties.emplace_back(new KVynUserProperty(mManager, pName, pType, "", KVynUserProperty::kAnimatable));
        EXPECT_TRUE(mObject.mHandler->CreateKProperty(mUserProperties.back().get()));
        return mUserProperties.back().get();
    }
    char const* LastError() const { return mObject.mObjectError.GetLastErrorString(); }

    // The order of these members matters: the object is built with the manager, and destruction
    // runs backwards, so the user properties go first, then the object with its handler, and the
    // manager last.
    KVynSdkManager mManager;
    TestObjectTakenodecontainer mObject{mManager};
    std::vector<std::unique_ptr<KVynUserProperty>> mUserProperties;
};

TEST_F(Container, InitMakesTheDefaultTake) {
    EXPECT_EQ(mObject.GetTakeNodeCount(), 1);
    EXPECT_STREQ(mObject.GetCurrentTakeNodeName(), "Default");
    EXPECT_EQ(mObject.GetCurrentTakeNodeIndex(), 0);
    EXPECT_EQ(mObject.GetDefaultTakeNode(), mObject.GetTakeNode(0));
    // One build for one take, counted after the looks above, so looking at the take repeatedly
    // does not rebuild it.
    EXPECT_EQ(mObject.mAddChannelsCalls, 1);
    // The intensity channel of the default take is tied to its property and
    // starts at its value.
    KFCurve* lIntensity = CurveAt(mObject.GetDefaultTakeNode(), "Intensity");
    ASSERT_NE(lIntensity, nullptr);
    EXPECT_FLOAT_EQ(lIntensity->GetValue(), 50.0f);
    // Only Intensity has a property behind it; the transform and visibility curves have no record.
    EXPECT_EQ(mObject.GetDefaultTakeCallbackCount(), 1);

    KVynSdkManager lManager;
    // An object on which Init was never called: every look-up has to cope with an empty take list.
    TestObjectTakenodecontainer lPose(lManager, false);
    EXPECT_EQ(lPose.GetTakeNodeCount(), 0);
    EXPECT_EQ(lPose.GetCurrentTakeNodeIndex(), -1);
    EXPECT_EQ(lPose.GetCurrentTakeNode(), nullptr);
    EXPECT_EQ(lPose.GetDefaultTakeNode(), nullptr);
    // The text left behind by the failed look-ups above.
    EXPECT_STREQ(lPose.mObjectError.GetLastErrorString(), "Take node does not exist");
    KTime lStart(1), lStop(2);
    EXPECT_FALSE(lPose.GetAnimationInterval(lStart, lStop));
}

// Runs one scripted sequence on a single object. Each step starts from the takes and the current
// take the previous step left, so rows cannot be moved or dropped without working out the later
// ones again.
TEST_F(Container, TakeLifecycle) {
    enum Op { eCreate, eSetIndex, eSetName, eRemoveIndex, eRemoveName };
    // Removing the current take by index steps to the one before it: with Default, default, Run,
    // Jump and current 2, removing 2 leaves "default" at index 1 current. Removing a take below
    // the current one keeps the same take current: with Default, default, Jump and current 2,
    // removing 1 leaves Jump current, now at index 1. An unknown name passed to SetCurrentTakeNode
    // fails and also falls back to Default, while an index out of range leaves the current take
    // alone.
    struct Step {
        char const* mLabel;
        Op mOp;
        int mIndex;
        char const* mName;
        bool mResult;
        char const* mError;    // null: no new error
        char const* mCurrent;  // name of the current take afterwards
        int mCount;
    } const lSteps[] = {
        {"Default exists", eCreate, 0, "Default", false, "Take node already exists", "Default", 1},
        {"case counts", eCreate, 0, "default", true, nullptr, "Default", 2},
        {"second take", eCreate, 0, "Run", true, nullptr, "Default", 3},
        {"third take", eCreate, 0, "Jump", true, nullptr, "Default", 4},
        {"set 5 of 4", eSetIndex, 5, nullptr, false, "Index out of range", "Default", 4},
        {"set -1", eSetIndex, -1, nullptr, false, "Index out of range", "Default", 4},
        {"set by name", eSetName, 0, "Jump", true, nullptr, "Jump", 4},
        {"unknown name", eSetName, 0, "JUMP", false, "Unknown take node name", "Default", 4},
        {"set index 2", eSetIndex, 2, nullptr, true, nullptr, "Run", 4},
        {"remove current by index", eRemoveIndex, 2, nullptr, true, nullptr, "default", 3},
        {"remove index 0", eRemoveIndex, 0, nullptr, false, "Cannot remove default take node", "default", 3},
        {"remove index 3 of 3", eRemoveIndex, 3, nullptr, false, "Index out of range", "default", 3},
        {"remove Default by name", eRemoveName, 0, "Default", false, "Cannot remove default take node", "default", 3},
        {"remove unknown name", eRemoveName, 0, "Walk", false, "Unknown take node name", "default", 3},
        {"set Jump", eSetName, 0, "Jump", true, nullptr, "Jump", 3},
        {"remove below the current", eRemoveIndex, 1, nullptr, true, nullptr, "Jump", 2},
        {"again Run", eCreate, 0, "Run", true, nullptr, "Jump", 3},
        {"remove current by name", eRemoveName, 0, "Jump", true, nullptr, "Default", 2},
        {"set Run", eSetName, 0, "Run", true, nullptr, "Run", 2},
        {"remove last current by name", eRemoveName, 0, "Run", true, nullptr, "Default", 1},
    };
    for (Step const& lStep : lSteps) {
        SCOPED_TRACE(lStep.mLabel);
        // Cleared before each step, so that an error seen below belongs to this step and a step
        // without one reads ID -1.
        mObject.mObjectError.ClearLastError();
        bool lResult = false;
        switch (lStep.mOp) {
            // Creation reports failure with a null pointer and the other operations with false;
            // both are reduced to one bool for the table.
            case eCreate: lResult = mObject.CreateTakeNode(lStep.mName) != nullptr; break;
            case eSetIndex: lResult = mObject.SetCurrentTakeNode(lStep.mIndex); break;
            case eSetName: lResult = mObject.SetCurrentTakeNode(lStep.mName); break;
            case eRemoveIndex: lResult = mObject.RemoveTakeNode(lStep.mIndex); break;
            case eRemoveName: lResult = mObject.RemoveTakeNode(lStep.mName); break;
        }
        EXPECT_EQ(lResult, lStep.mResult);
        if (lStep.mError) {
            EXPECT_EQ(mObject.mObjectError.GetLastErrorID(), 0);
            EXPECT_STREQ(LastError(), lStep.mError);
        } else {
            EXPECT_EQ(mObject.mObjectError.GetLastErrorID(), -1);
        }
        EXPECT_EQ(mObject.GetTakeNodeCount(), lStep.mCount);
        // The current index always names a take.
        ASSERT_NE(mObject.GetCurrentTakeNode(), nullptr);
        EXPECT_STREQ(mObject.GetCurrentTakeNodeName(), lStep.mCurrent);
    }
    EXPECT_EQ(mObject.GetTakeNode(7), nullptr);
    EXPECT_STREQ(LastError(), "Take node does not exist");
    // For names a bad index gives null and not an empty string, which would look like the unnamed
    // take made next.
    EXPECT_EQ(mObject.GetTakeNodeName(-1), nullptr);
    // A null name is accepted and becomes an empty one. Only Default is left after the table, so
    // the new take lands at index 1.
    EXPECT_EQ(mObject.CreateTakeNode(nullptr) != nullptr, true);
    EXPECT_STREQ(mObject.GetTakeNodeName(1), "");
}

// Takes made while the default take waits for its node: the default take
// comes first once looked at, however many were held before it.
TEST_F(Container, DefaultTakeMadeLateStandsFirst) {
    // The removal index counts with the default take already in front: from Default, A, B, C, D
    // index 2 is B, and from Default, A, B, C index 3 is C, the last one.
    struct Case {
        std::vector<char const*> mMade;
        int mRemoved;  // after the look at the default take; -1 none
        std::vector<char const*> mNames;
    } const lCases[] = {
        {{}, -1, {"Default"}},
        {{"A"}, -1, {"Default", "A"}},
        {{"A", "B"}, -1, {"Default", "A", "B"}},
        {{"A", "B", "C", "D"}, 2, {"Default", "A", "C", "D"}},
        {{"A", "B", "C"}, 3, {"Default", "A", "B"}},
        {{"A", "B"}, 1, {"Default", "B"}},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mNames.back());
        KVynSdkManager lManager;
        TestObjectTakenodecontainer lObject(lManager, false);
        lObject.Init();
        // Creating takes comes before any call that asks for the default take, which is the order
        // this test is about.
        for (char const* lName : lCase.mMade) ASSERT_NE(lObject.CreateTakeNode(lName), nullptr);
        // The default take counts although nothing has asked for its node yet, hence the one
        // extra.
        ASSERT_EQ(lObject.GetTakeNodeCount(), static_cast<int>(lCase.mMade.size()) + 1);
        ASSERT_NE(lObject.GetDefaultTakeNode(), nullptr);
        if (lCase.mRemoved >= 0) {
            EXPECT_TRUE(lObject.RemoveTakeNode(lCase.mRemoved));
        }
        ASSERT_EQ(lObject.GetTakeNodeCount(), static_cast<int>(lCase.mNames.size()));
        for (size_t i = 0; i < lCase.mNames.size(); ++i) {
            // The name is read twice, from the container and from the node itself, so the two
            // cannot drift apart when takes shift places.
            EXPECT_STREQ(lObject.GetTakeNodeName(static_cast<int>(i)), lCase.mNames[i]) << i;
            EXPECT_STREQ(lObject.GetTakeNode(static_cast<int>(i))->GetName(), lCase.mNames[i]) << i;
        }
        EXPECT_EQ(lObject.GetTakeNode(0), lObject.GetDefaultTakeNode());
    }
}

TEST_F(Container, ErrorsWithoutAHolderAreDropped) {
    KVynSdkManager lManager;
    // The last argument passes no error holder to the base. mObjectError still exists but is never
    // written to, which the -1 at the end confirms.
    TestObjectTakenodecontainer lObject(lManager, true, false);
    EXPECT_FALSE(lObject.RemoveTakeNode(0));
    EXPECT_FALSE(lObject.SetCurrentTakeNode(4));
    EXPECT_EQ(lObject.GetTakeNode(4), nullptr);
    EXPECT_EQ(lObject.CreateTakeNode("Default"), nullptr);
    EXPECT_EQ(lObject.mObjectError.GetLastErrorID(), -1);
}

TEST_F(Container, NewTakeCopiesTheDefaultTakeWithItsKeys) {
    KFCurve* lX = CurveAt(mObject.GetDefaultTakeNode(), "Transform/T/X");
    // The key holds 4.0 and the curve's own value is 3.0; different numbers show that both are
    // copied, each from its own place.
    AddKey(lX, SecondsTakenodecontainer(1), 4.0f);
    lX->SetValue(3.0f);
    KVynTakeNode* lRun = mObject.CreateTakeNode("Run");
    ASSERT_NE(lRun, nullptr);
    EXPECT_EQ(mObject.mAddChannelsCalls, 1);  // copied, not rebuilt
    KFCurve* lCopy = CurveAt(lRun, "Transform/T/X");
    ASSERT_NE(lCopy, nullptr);
    EXPECT_NE(lCopy, lX);
    ASSERT_EQ(lCopy->KeyGetCount(), 1);
    EXPECT_FLOAT_EQ(lCopy->KeyGetPtr(0)->GetValue(), 4.0f);
    EXPECT_FLOAT_EQ(lCopy->GetValue(), 3.0f);
    // The copy is tied to nothing: its intensity curve leaves the property.
    EXPECT_EQ(mObject.GetDefaultTakeCallbackCount(), 1);
    // Setting a curve of the default take would have pushed 7.0 into the property. This one is an
    // untied copy, so the property keeps 50.0.
    CurveAt(lRun, "Intensity")->SetValue(7.0f);
    EXPECT_DOUBLE_EQ(mObject.mIntensity->AsDouble(), 50.0);
}

TEST_F(Container, ChannelAnimatedOnlyOutsideTheDefaultTake) {
    AddKey(CurveAt(mObject.GetDefaultTakeNode(), "Transform/R/Y"), SecondsTakenodecontainer(1), 10.0f);
    mObject.CreateTakeNode("Run");
    KVynTakeNode* lJump = mObject.CreateTakeNode("Jump");
    // Run and Jump copy the default key: clear them so that only the
    // default take is animated.
    CurveAt(mObject.GetTakeNode(1), "Transform/R/Y")->KeyClear();
    CurveAt(lJump, "Transform/R/Y")->KeyClear();
    EXPECT_FALSE(mObject.IsChannelAnimated("Transform", "R", "Y"));
    // Jump is neither the default nor the current take, so the answer can only turn true if the
    // check goes through the other takes as well.
    AddKey(CurveAt(lJump, "Transform/R/Y"), SecondsTakenodecontainer(2), 1.0f);
    EXPECT_TRUE(mObject.IsChannelAnimated("Transform", "R", "Y"));
    // The last argument can be a data type instead of a name. Two nulls before it stand for no
    // group and no subgroup, which leads to the Visibility channel under the root.
    EXPECT_FALSE(mObject.IsChannelAnimated(nullptr, nullptr, &gKDataTypeVisibility));
    AddKey(CurveAt(lJump, "Visibility"), SecondsTakenodecontainer(2), 1.0f);
    EXPECT_TRUE(mObject.IsChannelAnimated(nullptr, nullptr, &gKDataTypeVisibility));
}

TEST_F(Container, AnimationIntervalWidensTheGivenSpan) {
    KVynTakeNode* lRun = mObject.CreateTakeNode("Run");
    ASSERT_TRUE(mObject.SetCurrentTakeNode("Run"));
    // The two times are input as well as output: the call may only push them apart, and without
    // keys it returns false and leaves both untouched.
    KTime lStart(100), lStop(200);
    EXPECT_FALSE(mObject.GetAnimationInterval(lStart, lStop));
    EXPECT_EQ(lStart.Get(), 100);
    EXPECT_EQ(lStop.Get(), 200);
    AddKey(CurveAt(lRun, "Transform/T/X"), KTime(50), 1.0f);
    // Keys at 50 and 150 against a span of 100 to 200: 50 moves the start down, while 150 lies
    // inside the span and leaves the stop at 200.
    AddKey(CurveAt(lRun, "Transform/S/Z"), KTime(150), 1.0f);
    EXPECT_TRUE(mObject.GetAnimationInterval(lStart, lStop));
    EXPECT_EQ(lStart.Get(), 50);
    EXPECT_EQ(lStop.Get(), 200);
    // A key outside the transform counts too: 300 lifts the stop, and the start keeps the 50 from
    // the call before.
    AddKey(CurveAt(lRun, "Intensity"), KTime(300), 1.0f);
    EXPECT_TRUE(mObject.GetAnimationInterval(lStart, lStop));
    EXPECT_EQ(lStart.Get(), 50);
    EXPECT_EQ(lStop.Get(), 300);
    // Keys of another take do not count.
    ASSERT_TRUE(mObject.SetCurrentTakeNode(0));
    // The span was widened to 50 and 300 above; it is set back so that the next call is judged
    // from a known start.
    lStart = KTime(100);
    lStop = KTime(200);
    EXPECT_FALSE(mObject.GetAnimationInterval(lStart, lStop));
}

TEST_F(Container, DefaultCurveValueGoesIntoTheProperty) {
    // Whole-number types drop the fraction towards zero: 2.5 gives 2, -2.5 gives -2 and 3.9 gives
    // 3. A bool goes the same way, so 0.75 is false and not true. A value too large for an int
    // stops at 2147483647.
    struct Case {
        char const* mLabel;
        kPropertyType mType;
        KDataType* mDataType;
        float mValue;
        double mExpected;
    } const lCases[] = {
        {"int 2.5", kPropertyTypeInt, nullptr, 2.5f, 2.0},
        {"int -2.5", kPropertyTypeInt, nullptr, -2.5f, -2.0},
        {"double 2.5", kPropertyTypeDouble, nullptr, 2.5f, 2.5},
        {"bool 0.75", kPropertyTypeBool, nullptr, 0.75f, 0.0},
        {"enum 3.9", kPropertyTypeEnum, nullptr, 3.9f, 3.0},
        {"int from a huge value", kPropertyTypeInt, nullptr, 1e20f, 2147483647.0},
        // A scalar with a data type is still written as a scalar, not as
        // the bytes of a double.
        {"Integer -2.5", kPropertyTypeInt, &gKDataTypeInteger, -2.5f, -2.0},
        {"Real 2.5", kPropertyTypeDouble, &gKDataTypeReal, 2.5f, 2.5},
    };
    KVynTakeNode* lDefault = mObject.GetDefaultTakeNode();
    int lIndex = 0;
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mLabel);
        // A new name per case gives each property a channel of its own in the shared default take.
        std::string const lName = "P" + std::to_string(lIndex++);
        KProperty* lProperty = mObject.Kernel(lName.c_str(), lCase.mType, lCase.mDataType);
        ASSERT_NE(lProperty, nullptr);
        KFCurveNode* lChannel = mObject.CreateChannelsForProperty(lProperty, lDefault);
        ASSERT_NE(lChannel, nullptr);
        // Setting the curve value is what fires the record; the property is not touched directly,
        // so the next line sees the converted value.
        lChannel->FCurveGet()->SetValue(lCase.mValue);
        EXPECT_DOUBLE_EQ(lProperty->AsDouble(), lCase.mExpected);
    }
}

TEST_F(Container, VectorMembersFollowTheirCurves) {
    KProperty* lColor = mObject.Kernel("Tint", kPropertyTypeColorRGB);
    // The buffer has room for four doubles although the colour gets only three channels.
    double lValue[4] = {0.1, 0.2, 0.3, 0.0};
    lColor->SetData(lValue, 0, nullptr, nullptr);
    KFCurveNode* lChannel = mObject.CreateChannelsForProperty(lColor, mObject.GetDefaultTakeNode());
    ASSERT_EQ(lChannel->GetCount(), 3);
    EXPECT_FLOAT_EQ(lChannel->Get(1)->FCurveGet()->GetValue(), 0.2f);
    lChannel->Get(2)->FCurveGet()->SetValue(0.9f);
    double lRead[4] = {0.0, 0.0, 0.0, 0.0};
    lColor->GetData(lRead, 0, nullptr, nullptr);
    // Writing the third member must leave the other two as they were. They are compared as exact
    // doubles: had they been written again from their float curves, 0.1 would have come back
    // slightly changed.
    EXPECT_DOUBLE_EQ(lRead[0], 0.1);
    EXPECT_DOUBLE_EQ(lRead[1], 0.2);
    // The value passed through a float curve, so the property holds the double nearest to 0.9f,
    // which differs from 0.9.
    EXPECT_DOUBLE_EQ(lRead[2], static_cast<double>(0.9f));
}

// Without a data type to name the members, the container uses fixed names; the fourth is "toto".
// Each member gets its own curve and its own record, and the parent gets none.
TEST_F(Container, FourMembersWithoutDataTypeGetXYZAndToto) {
    KProperty* lColor = mObject.Kernel("Paint", kPropertyTypeColorRGBA);
    double lValue[4] = {0.1, 0.2, 0.3, 0.4};
    lColor->SetData(lValue, 0, nullptr, nullptr);
    KFCurveNode* lChannel = mObject.CreateChannelsForProperty(lColor, mObject.GetDefaultTakeNode());
    ASSERT_NE(lChannel, nullptr);
    ASSERT_EQ(lChannel->GetCount(), 4);
    char const* const lNames[4] = {"X", "Y", "Z", "toto"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(lChannel->Get(i)->GetName(), lNames[i]);
        ASSERT_NE(lChannel->Get(i)->FCurveGet(), nullptr);
        EXPECT_FLOAT_EQ(lChannel->Get(i)->FCurveGet()->GetValue(), static_cast<float>(lValue[i]));
    }
    EXPECT_EQ(lChannel->FCurveGet(), nullptr);
    // One record for Intensity and one per colour member; the repeated call below must not add
    // four more.
    EXPECT_EQ(mObject.GetDefaultTakeCallbackCount(), 1 + 4);
    // Asking again changes nothing.
    EXPECT_EQ(mObject.CreateChannelsForProperty(lColor, mObject.GetDefaultTakeNode()), lChannel);
    EXPECT_EQ(mObject.GetDefaultTakeCallbackCount(), 1 + 4);
}

// What makes a take the default one is its place, not its name. "DEFAULT" is a different name,
// since case counts, and its curve starts at the property's value but gets no record.
TEST_F(Container, OnlyTakeZeroIsTheDefaultTake) {
    KVynTakeNode* lUpper = mObject.CreateTakeNode("DEFAULT");
    ASSERT_NE(lUpper, nullptr);
    KProperty* lProperty = mObject.Kernel("Weight", kPropertyTypeDouble);
    lProperty->SetDouble(1.5);
    KFCurveNode* lChannel = mObject.CreateChannelsForProperty(lProperty, lUpper);
    ASSERT_NE(lChannel, nullptr);
    EXPECT_FLOAT_EQ(lChannel->FCurveGet()->GetValue(), 1.5f);
    EXPECT_EQ(mObject.GetDefaultTakeCallbackCount(), 1);
    lChannel->FCurveGet()->SetValue(8.0f);
    EXPECT_DOUBLE_EQ(lProperty->AsDouble(), 1.5);
}

TEST_F(Container, DestroyingATiedCurveUntiesItsRecord) {
    KFCurveNode* lChannel = mObject.GetDefaultTakeNode()->FindChannel("Intensity");
    KFCurve* lOld = lChannel->FCurveGet();
    // A second record on the same curve: both go inside one dispatch.
    mObject.RegisterDefaultTakeCallback(mObject.mIntensity, 0, lOld);
    ASSERT_EQ(mObject.GetDefaultTakeCallbackCount(), 2);
    lChannel->FCurveReplace(KFCurveCreate());
    EXPECT_EQ(mObject.GetDefaultTakeCallbackCount(), 0);
    // The new curve was never registered, so its value stays with it and the property keeps 50.0.
    lChannel->FCurveGet()->SetValue(1.0f);
    EXPECT_DOUBLE_EQ(mObject.mIntensity->AsDouble(), 50.0);

    // Explicit untying; a pointer that is not a record is left alone.
    mObject.RegisterDefaultTakeCallback(mObject.mIntensity, 0, lChannel->FCurveGet());
    // A null property or a null curve makes no record, so only the first of these three calls adds
    // to the count.
    mObject.RegisterDefaultTakeCallback(nullptr, 0, lChannel->FCurveGet());
    mObject.RegisterDefaultTakeCallback(mObject.mIntensity, 0, nullptr);
    ASSERT_EQ(mObject.GetDefaultTakeCallbackCount(), 1);
    // A record built by hand with the right owner, but never entered in the container's list.
    KVynDefaultTakeCallback lStranger(mObject.mIntensity, 0, nullptr, &mObject);
    KVynDefaultTakeCallback* lPointer = &lStranger;
    mObject.UnregisterDefaultTakeCallback(lPointer);
    // The caller's pointer is set to null only when a record was really removed, so an unchanged
    // pointer means the call did nothing.
    EXPECT_EQ(lPointer, &lStranger);
    KVynDefaultTakeCallback* lRecord = mObject.GetDefaultTakeCallback(0);
    mObject.UnregisterDefaultTakeCallback(lRecord);
    EXPECT_EQ(lRecord, nullptr);
    EXPECT_EQ(mObject.GetDefaultTakeCallbackCount(), 0);
    lChannel->FCurveGet()->SetValue(2.0f);
    EXPECT_DOUBLE_EQ(mObject.mIntensity->AsDouble(), 50.0);
}

TEST_F(Container, PropertyGoneBeforeItsCurve) {
    KProperty* lProperty = mObject.Kernel("Short lived", kPropertyTypeDouble);
    KFCurveNode* lChannel = mObject.CreateChannelsForProperty(lProperty, mObject.GetDefaultTakeNode());
    mObject.mHandler->PropertyDestroy(lProperty);
    lChannel->FCurveGet()->SetValue(3.0f);  // reaches no freed property
    // The record at index 1, after the one for Intensity, outlives its property. It stays with the
    // curve and holds null, which is how a later change of the curve finds nothing to write to.
    EXPECT_EQ(mObject.GetDefaultTakeCallback(1)->GetProperty(), nullptr);
}

// Counts the events a curve delivers.
void CountEvents(KFCurve*, KFCurveEvent*, void* pCount) { ++*static_cast<int*>(pCount); }

TEST_F(Container, UserPropertyDefaultsReachTheCurrentAndTheDefaultTake) {
    KVynUserProperty* lWeight = Linked("Weight", KVynUserProperty::kReal);
    // Nothing has a channel for this property yet, so the value is kept by the property and picked
    // up when AddProperty builds the channels.
    lWeight->SetDefaultValue(0.5);  // not yet on the object
    mObject.AddProperty(lWeight);
    EXPECT_TRUE(lWeight->GetKProperty()->IsAnimated());
    KVynTakeNode* lDefault = mObject.GetDefaultTakeNode();
    KFCurve* lDefaultCurve = CurveAt(lDefault, "Weight");
    ASSERT_NE(lDefaultCurve, nullptr);
    EXPECT_FLOAT_EQ(lDefaultCurve->GetValue(), 0.5f);
    EXPECT_EQ(mObject.GetDefaultTakeCallbackCount(), 2);

    // Both takes are made after AddProperty, so they start with a copied Weight curve at 0.5.
    KVynTakeNode* lRun = mObject.CreateTakeNode("Run");
    KVynTakeNode* lJump = mObject.CreateTakeNode("Jump");
    ASSERT_TRUE(mObject.SetCurrentTakeNode("Run"));
    int lEvents = 0;
    lDefaultCurve->CallbackRegister(CountEvents, &lEvents);
    // Reaches two takes only: the current one, Run, and the default one. Jump is neither, so it
    // still shows the 0.5 it was copied with.
    lWeight->SetDefaultValue(2.25);
    EXPECT_FLOAT_EQ(lDefaultCurve->GetValue(), 2.25f);
    EXPECT_FLOAT_EQ(CurveAt(lRun, "Weight")->GetValue(), 2.25f);
    EXPECT_FLOAT_EQ(CurveAt(lJump, "Weight")->GetValue(), 0.5f);
    EXPECT_EQ(lEvents, 0);  // muted: nothing comes back to the property
    EXPECT_DOUBLE_EQ(lWeight->GetKProperty()->AsDouble(), 2.25);
    // The curve belongs to the fixture's object and outlives lEvents, so the callback has to go
    // before the test ends. It also keeps the next change of the curve out of the count.
    lDefaultCurve->CallbackUnregister(CountEvents, &lEvents);

    // And the other way: the default curve drives the property.
    lDefaultCurve->SetValue(6.0f);
    double lRead = 0.0;
    lWeight->GetDefaultValue(lRead);
    EXPECT_DOUBLE_EQ(lRead, 6.0);
    // Curve to property is a one-way street here: the property took 6.0 from the default curve
    // without sending it on to the current take.
    EXPECT_FLOAT_EQ(CurveAt(lRun, "Weight")->GetValue(), 2.25f);
}

TEST_F(Container, VectorUserPropertyGetsThreeTiedChildren) {
    KVynUserProperty* lOffset = Linked("Offset", KVynUserProperty::kVector);
    lOffset->SetDefaultValue(1.0, 2.0, 3.0);
    // Made before the property is added, so AddProperty cannot lean on copying and has to build
    // the channels in both takes.
    mObject.CreateTakeNode("Run");
    mObject.AddProperty(lOffset);
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        KFCurveNode* lChannel = mObject.GetTakeNode(t)->FindChannel("Offset");
        ASSERT_NE(lChannel, nullptr);
        EXPECT_EQ(lChannel->FCurveGet(), nullptr);
        ASSERT_EQ(lChannel->GetCount(), 3);
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(lChannel->Get(c)->FCurveGet()->GetValue(), c + 1.0f);
    }
    // Both takes got three curves, but only the three of the default take have records; with
    // Intensity that makes four.
    EXPECT_EQ(mObject.GetDefaultTakeCallbackCount(), 1 + 3);
    CurveAt(mObject.GetDefaultTakeNode(), "Offset/Y")->SetValue(9.0f);
    double lX = 0, lY = 0, lZ = 0;
    lOffset->GetDefaultValue(lX, lY, lZ);
    EXPECT_DOUBLE_EQ(lY, 9.0);
    // Not animatable: nothing happens.
    KVynUserProperty lStill(mManager, "Still", KVynUserProperty::kReal, "", KVynUserProperty::kNoFlag);
    mObject.AddProperty(&lStill);
    EXPECT_EQ(mObject.GetDefaultTakeNode()->FindChannel("Still"), nullptr);
    mObject.RemoveProperty(&lStill);
}

TEST_F(Container, RemovedUserPropertyTakesItsChannelsAlong) {
    KVynUserProperty* lWeight = Linked("Weight", KVynUserProperty::kReal);
    mObject.AddProperty(lWeight);
    // Copies the Weight channel into a second take, so removal has to clean up more than the
    // default take.
    mObject.CreateTakeNode("Run");
    ASSERT_NE(mObject.GetTakeNode(1)->FindChannel("Weight"), nullptr);
    mObject.RemoveProperty(lWeight);
    EXPECT_EQ(mObject.GetDefaultTakeNode()->FindChannel("Weight"), nullptr);
    EXPECT_EQ(mObject.GetTakeNode(1)->FindChannel("Weight"), nullptr);
    // The destroyed curves untied their records.
    EXPECT_EQ(mObject.GetDefaultTakeCallbackCount(), 1);
}

// Adds, changes and removes user properties whose names match built-in channels, and checks after
// each one that the built-in channels keep their curves and values. The hazard is a look-up by
// bare name that finds "X" under Transform/T, or Transform itself, and then writes to it or
// deletes it.
TEST_F(Container, UserPropertiesNamedLikeBuiltInChannels) {
    // The curve pointer is kept along with the value, since a replaced curve could hold the same
    // number and go unnoticed.
    struct Snapshot {
        KFCurve* mCurve;
        float mValue;
    };
    char const* const lPaths[] = {"Transform/T/X", "Transform/R/Y", "Transform/S/Z", "Visibility", "Intensity"};
    KVynTakeNode* lDefault = mObject.GetDefaultTakeNode();
    CurveAt(lDefault, "Transform/S/Z")->SetValue(1.0f);
    std::vector<Snapshot> lBefore;
    for (char const* lPath : lPaths) lBefore.push_back({CurveAt(lDefault, lPath), CurveAt(lDefault, lPath)->GetValue()});
    int const lTransformChildren = lDefault->FindChannel("Transform")->GetCount();

    // Linked where the name is free on the handler; detached otherwise (a
    // linked one would get a unique kernel name).
    struct Name {
        char const* mName;
        bool mLinked;
    } const lNames[] = {{"X", true},          {"T", true},          {"R", true},
                        {"Transform", true},  {"Visibility", true}, {"Transform", false},
                        {"Intensity", false}, {"intensity", false}, {"X", false}};
    for (Name const& lEntry : lNames) {
        SCOPED_TRACE(lEntry.mName);
        KVynUserProperty* lProperty = nullptr;
        if (lEntry.mLinked) {
            lProperty = Linked(lEntry.mName, KVynUserProperty::kReal);
        } else {
            mUserProperties.emplace_back(new KVynUserProperty(mManager, lEntry.mName, KVynUserProperty::kReal, "",
                                                              KVynUserProperty::kAnimatable));
            lProperty = mUserProperties.back().get();
        }
        // The handler must not have renamed the property; under another name the case would no
        // longer test a clash.
        EXPECT_EQ(lProperty->GetName(), lEntry.mName);
        // One value is set before AddProperty and another after it, so a leak either while
        // building channels or on a later change shows up in the curves below.
        lProperty->SetDefaultValue(123.0);
        mObject.AddProperty(lProperty);
        lProperty->SetDefaultValue(321.0);
        mObject.RemoveProperty(lProperty);
        for (size_t i = 0; i < lBefore.size(); ++i) {
            SCOPED_TRACE(lPaths[i]);
            EXPECT_EQ(CurveAt(lDefault, lPaths[i]), lBefore[i].mCurve);
            EXPECT_FLOAT_EQ(lBefore[i].mCurve->GetValue(), lBefore[i].mValue);
        }
        // An equal count means that no child was added to Transform for the user property and none
        // was removed with it.
        EXPECT_EQ(lDefault->FindChannel("Transform")->GetCount(), lTransformChildren);
        EXPECT_EQ(lDefault->FindChannel("Transform")->FCurveGet(), nullptr);
        // No channel X may be left directly under the root once the property is gone; Find gives
        // -1 when there is none.
        EXPECT_EQ(lDefault->GetKFCurveNode()->Find("X"), -1);
    }
    EXPECT_DOUBLE_EQ(mObject.mIntensity->AsDouble(), 50.0);
    EXPECT_EQ(mObject.GetDefaultTakeCallbackCount(), 1);
}

TEST_F(Container, PublishedPropertyKeepsItsChannelInStep) {
    // A user property wrapping the object's own kernel property reaches the
    // channel tied to that property, and removing it leaves the channel.
    KVynUserProperty lPublished(mManager, mObject.mIntensity);
    lPublished.SetPropertyHandler(mObject.mHandler);
    // AddProperty does nothing for a property that is not animatable, so the flag is raised first.
    mObject.mIntensity->GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagAnimatable, true);
    mObject.AddProperty(&lPublished);
    lPublished.SetDefaultValue(75.0);
    EXPECT_FLOAT_EQ(CurveAt(mObject.GetDefaultTakeNode(), "Intensity")->GetValue(), 75.0f);
    mObject.RemoveProperty(&lPublished);
    // The channel belongs to the kernel property and was there before the wrapper, so unlike the
    // channel of an ordinary user property it survives RemoveProperty, and its record does too.
    EXPECT_NE(CurveAt(mObject.GetDefaultTakeNode(), "Intensity"), nullptr);
    EXPECT_EQ(mObject.GetDefaultTakeCallbackCount(), 1);
}

// A property with this name has its values written to the existing Transform/T curves instead of
// getting a channel of its own: of 4, 5, 6 the second lands on Y. No record is added, as the
// built-in curves stay untied.
TEST_F(Container, LocalTransformPropertyWritesTheTransformChannel) {
    KVynUserProperty* lTranslation = Linked("Lcl Translation", KVynUserProperty::kVector);
    lTranslation->SetDefaultValue(4.0, 5.0, 6.0);
    mObject.AddProperty(lTranslation);
    KVynTakeNode* lDefault = mObject.GetDefaultTakeNode();
    EXPECT_FLOAT_EQ(CurveAt(lDefault, "Transform/T/Y")->GetValue(), 5.0f);
    EXPECT_EQ(lDefault->FindChannel("Lcl Translation"), nullptr);
    EXPECT_EQ(mObject.GetDefaultTakeCallbackCount(), 1);
    // Member indices start at 0, so 2 asks for the third component and must give the built-in Z
    // curve.
    EXPECT_EQ(lDefault->GetPropertyAnimation(lTranslation, 2), CurveAt(lDefault, "Transform/T/Z"));
}

TEST_F(Container, DefaultTakeFromProperties) {
    KProperty* lColor = mObject.Kernel("Tint", kPropertyTypeColorRGB);
    mObject.CreateChannelsForProperty(lColor, mObject.GetDefaultTakeNode());
    // Changing a kernel property directly is not expected to move its curve; the explicit update
    // below carries the values over.
    mObject.mIntensity->SetDouble(12.0);
    // Powers of two, which a float holds exactly, so the trip from double to float curve loses
    // nothing.
    double lValue[4] = {0.5, 0.25, 0.125, 0.0};
    lColor->SetData(lValue, 0, nullptr, nullptr);
    mObject.UpdateDefaultTakeFromProperties();
    KVynTakeNode* lDefault = mObject.GetDefaultTakeNode();
    EXPECT_FLOAT_EQ(CurveAt(lDefault, "Intensity")->GetValue(), 12.0f);
    EXPECT_FLOAT_EQ(CurveAt(lDefault, "Tint/Z")->GetValue(), 0.125f);
}

TEST_F(Container, ResetAndAssignment) {
    AddKey(CurveAt(mObject.GetDefaultTakeNode(), "Transform/T/X"), SecondsTakenodecontainer(1), 4.0f);
    mObject.CreateTakeNode("Run");
    mObject.CreateTakeNode("Jump");
    ASSERT_TRUE(mObject.SetCurrentTakeNode(2));

    KVynSdkManager lManager;
    TestObjectTakenodecontainer lOther(lManager);
    // The cast picks the base assignment, as the one of the test class is deleted. Takes and
    // current index are copied; the handler and the properties of lOther stay its own.
    static_cast<KVynTakeNodeContainer&>(lOther) = mObject;
    EXPECT_EQ(lOther.GetTakeNodeCount(), 3);
    EXPECT_EQ(lOther.GetCurrentTakeNodeIndex(), 2);
    EXPECT_STREQ(lOther.GetCurrentTakeNodeName(), "Jump");
    EXPECT_STREQ(lOther.GetName(), "Model::Test");
    KFCurve* lCopied = CurveAt(lOther.GetDefaultTakeNode(), "Transform/T/X");
    ASSERT_EQ(lCopied->KeyGetCount(), 1);
    EXPECT_NE(lCopied, CurveAt(mObject.GetDefaultTakeNode(), "Transform/T/X"));
    // The copied default take is tied to nothing.
    EXPECT_EQ(lOther.GetDefaultTakeCallbackCount(), 0);
    // A record copied along with the take would show here, either in lOther's property or, through
    // a pointer still aimed at the source, in that of mObject.
    CurveAt(lOther.GetDefaultTakeNode(), "Intensity")->SetValue(1.0f);
    EXPECT_DOUBLE_EQ(lOther.mIntensity->AsDouble(), 50.0);
    EXPECT_DOUBLE_EQ(mObject.mIntensity->AsDouble(), 50.0);

    mObject.Reset();
    EXPECT_EQ(mObject.GetTakeNodeCount(), 1);
    EXPECT_EQ(mObject.GetCurrentTakeNodeIndex(), 0);
    EXPECT_EQ(CurveAt(mObject.GetDefaultTakeNode(), "Transform/T/X")->KeyGetCount(), 0);
    // The rebuilt Intensity curve is tied afresh and the old record is gone, so the count is one
    // and not two.
    EXPECT_EQ(mObject.GetDefaultTakeCallbackCount(), 1);
    // One build for the first default take and one after Reset. Making Run and Jump added none, as
    // they were copied.
    EXPECT_EQ(mObject.mAddChannelsCalls, 2);
}

// A take made while the default take's node is not made yet comes after
// it whichever way the takes are then looked at.
TEST(ContainerFirstLook, ATakeMadeFirstStaysBehindTheDefaultTake) {
    // Each case is one way of looking at the takes, given the object and the take made before it.
    // It returns whether it saw the default take at 0 and the given take behind it.
    struct Case {
        char const* mWhat;
        bool (*mLook)(TestObjectTakenodecontainer&, KVynTakeNode*);
    };
    Case const lCases[] = {
        {"count", [](TestObjectTakenodecontainer& o, KVynTakeNode*) { return o.GetTakeNodeCount() == 2; }},
        {"names",
         [](TestObjectTakenodecontainer& o, KVynTakeNode*) {
             return std::string(o.GetTakeNodeName(0)) == "Default" && std::string(o.GetTakeNodeName(1)) == "Take 001";
         }},
        {"found", [](TestObjectTakenodecontainer& o, KVynTakeNode*) {
             return o.HasTakeNode("Default") && o.HasTakeNode("Take 001") && !o.HasTakeNode("Take 002");
         }},
        {"select by name",
         [](TestObjectTakenodecontainer& o, KVynTakeNode* pTake) {
             // Selects in both directions, since the index stored for a take has to agree with its
             // place once the default take is in front.
             return o.SetCurrentTakeNode("Take 001") && o.GetCurrentTakeNodeIndex() == 1 &&
                    o.GetCurrentTakeNode() == pTake && o.SetCurrentTakeNode("Default") &&
                    o.GetCurrentTakeNodeIndex() == 0;
         }},
        {"node", [](TestObjectTakenodecontainer& o, KVynTakeNode* pTake) { return o.GetTakeNode(1) == pTake; }},
        {"default first",
         [](TestObjectTakenodecontainer& o, KVynTakeNode* pTake) {
             return std::string(o.GetTakeNode(0)->GetName()) == "Default" && o.GetTakeNode(1) == pTake;
         }},
        {"name taken", [](TestObjectTakenodecontainer& o, KVynTakeNode*) {
             return !o.CreateTakeNode("Take 001") && !o.CreateTakeNode("Default") && o.GetTakeNodeCount() == 2;
         }},
        {"third take",
         [](TestObjectTakenodecontainer& o, KVynTakeNode* pTake) {
             // A third take is created as the first look: it has to go behind both others and
             // still get its channels from the default take.
             KVynTakeNode* lThird = o.CreateTakeNode("Take 002");
             return lThird && o.GetTakeNode(1) == pTake && o.GetTakeNode(2) == lThird && CurveAt(lThird, "Intensity");
         }},
        {"removed", [](TestObjectTakenodecontainer& o, KVynTakeNode*) {
             return !o.RemoveTakeNode(0) && o.RemoveTakeNode("Take 001") && o.GetTakeNodeCount() == 1;
         }},
        {"animated", [](TestObjectTakenodecontainer& o, KVynTakeNode* pTake) {
             AddKey(CurveAt(pTake, "Intensity"), Seconds(1), 2.0f);
             return o.IsChannelAnimated(nullptr, nullptr, "Intensity");
         }},
        {"interval", [](TestObjectTakenodecontainer& o, KVynTakeNode* pTake) {
             AddKey(CurveAt(pTake, "Intensity"), Seconds(3), 2.0f);
             // The span starts inside out, so the first key found sets both ends and the start
             // comes back as that key's own time.
             KTime lStart(KTime::kInfinite), lStop(KTime::kMinusInfinite);
             // Take 1 is selected first because the interval covers the current take only.
             return o.SetCurrentTakeNode(1) && o.GetAnimationInterval(lStart, lStop) && lStart == Seconds(3);
         }},
    };
    for (Case const& lCase : lCases) {
        // A new object for every case: a look made by an earlier case would already have brought
        // the default take's node into being.
        KVynSdkManager lManager;
        TestObjectTakenodecontainer lObject(lManager);
        KVynTakeNode* lTake = lObject.CreateTakeNode("Take 001");
        ASSERT_NE(lTake, nullptr) << lCase.mWhat;
        EXPECT_TRUE(lCase.mLook(lObject, lTake)) << lCase.mWhat;
        EXPECT_STREQ(lObject.GetTakeNode(0)->GetName(), "Default") << lCase.mWhat;
        EXPECT_EQ(lObject.GetDefaultTakeNode(), lObject.GetTakeNode(0)) << lCase.mWhat;
        // The removal case leaves the default take alone, so there is no take 1 to compare.
        if (lObject.GetTakeNodeCount() > 1) {
            EXPECT_EQ(lObject.GetTakeNode(1), lTake) << lCase.mWhat;
        }
    }
}

}  // namespace

// Whatever looks at the takes first (the default take's node waits for it)
// sees the same "Default" take 0.
TEST(ContainerFirstLook, EveryWayInSeesTheDefaultTake) {
    // Here no other take exists beforehand, so the tested call is the first one to need the
    // default take. Failing calls count as looks too: a refused removal, a refused name or an
    // index past the end must leave the take list just as well formed.
    struct Case {
        char const* mWhat;
        bool (*mLook)(TestObjectTakenodecontainer&);
    };
    Case const lCases[] = {
        {"count", [](TestObjectTakenodecontainer& o) { return o.GetTakeNodeCount() == 1; }},
        {"name", [](TestObjectTakenodecontainer& o) { return std::string(o.GetTakeNodeName(0)) == "Default"; }},
        {"has", [](TestObjectTakenodecontainer& o) { return o.HasTakeNode("Default") && !o.HasTakeNode("Take"); }},
        {"current", [](TestObjectTakenodecontainer& o) { return std::string(o.GetCurrentTakeNodeName()) == "Default"; }},
        {"node", [](TestObjectTakenodecontainer& o) { return std::string(o.GetTakeNode(0)->GetName()) == "Default"; }},
        {"select by name", [](TestObjectTakenodecontainer& o) { return o.SetCurrentTakeNode("Default"); }},
        {"select past the end", [](TestObjectTakenodecontainer& o) { return !o.SetCurrentTakeNode(1); }},
        {"default cannot go", [](TestObjectTakenodecontainer& o) { return !o.RemoveTakeNode(0) && o.GetTakeNodeCount() == 1; }},
        {"name taken",
         [](TestObjectTakenodecontainer& o) { return !o.CreateTakeNode("Default") && o.GetTakeNodeCount() == 1; }},
        {"second take",
         [](TestObjectTakenodecontainer& o) {
             KVynTakeNode* lTake = o.CreateTakeNode("Take 001");
             // The new take must carry the Intensity channel, which it can only have copied from a
             // default take whose channels were built in time.
             return lTake && o.GetTakeNodeCount() == 2 && o.GetTakeNode(1) == lTake &&
                    std::string(o.GetTakeNodeName(0)) == "Default" && CurveAt(lTake, "Intensity");
         }},
        {"interval", [](TestObjectTakenodecontainer& o) {
             KTime lStart(1), lStop(2);
             return !o.GetAnimationInterval(lStart, lStop) && o.GetTakeNodeCount() == 1;
         }},
        {"reset", [](TestObjectTakenodecontainer& o) {
             // Reset comes before anything has looked at the takes, so it has to work while the
             // default take may still be waiting for its node.
             o.Reset();
             return o.GetTakeNodeCount() == 1 && std::string(o.GetTakeNodeName(0)) == "Default";
         }},
    };
    for (Case const& lCase : lCases) {
        KVynSdkManager lManager;
        TestObjectTakenodecontainer lObject(lManager);
        EXPECT_TRUE(lCase.mLook(lObject)) << lCase.mWhat;
        EXPECT_EQ(lObject.GetDefaultTakeNode(), lObject.GetTakeNode(0)) << lCase.mWhat;
        // No case may move the selection off the default take, including the one that asks for
        // index 1 and is refused.
        EXPECT_EQ(0, lObject.GetCurrentTakeNodeIndex()) << lCase.mWhat;
    }
}
