// Camera switcher: owned names, the "Camera Index" channel and the default
// index read by truncation, safe for huge, NaN and detached cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "attributes/kvyncameraswitcher.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

using namespace vynsdk_400;

namespace {

// Gives each test a node with a switcher attached. The manager is a member, so it outlives both
// the node and the switcher that were made from it.
struct CameraSwitcherFixture : ::testing::Test {
    void SetUp() override {
        mNode = mManager.CreateKVynNode("Camera Switcher");
        // Stops the setup before a null node is used. TearDown still runs then, which is why it
        // tests mNode and why the pointers start as null.
        ASSERT_NE(mNode, nullptr);
        mSwitcher = new KVynCameraSwitcher(mManager);
        mNode->SetNodeAttribute(mSwitcher);
    }
    void TearDown() override {
        // Detach comes first so that the node never holds a deleted attribute. Tests that have
        // already detached simply repeat it.
        if (mNode) mNode->SetNodeAttribute(nullptr);
        delete mSwitcher;
        if (mNode) mManager.DestroyKVynNode(mNode);
    }
    // Fetched anew on each call because detaching removes the channel, after which this returns
    // null.
    KFCurve* Curve() { return mNode->GetDefaultTakeNode()->GetCameraIndex(); }

    KVynSdkManager mManager;
    KVynNode* mNode = nullptr;
    KVynCameraSwitcher* mSwitcher = nullptr;
};

// Converting a float outside the int range, or NaN, is undefined in C++, so these cases pin down
// the results: 1e10 gives INT32_MAX, -1e10 gives INT32_MIN and NaN gives 0. 2147483520 is the
// largest float below 2^31 and must come through exactly, not clamped.
TEST_F(CameraSwitcherFixture, DefaultIndexTruncatesTowardZero) {
    ASSERT_NE(Curve(), nullptr);
    EXPECT_EQ(mSwitcher->GetDefaultCameraIndex(), 1);
    float const kNaN = std::numeric_limits<float>::quiet_NaN();
    float const kInf = std::numeric_limits<float>::infinity();
    struct Case {
        float mValue;
        int mIndex;
    } const kCases[] = {
        {2.9f, 2},   {-0.5f, 0},   {-2.9f, -2}, {0.0f, 0},          {1e10f, INT32_MAX}, {-1e10f, INT32_MIN},
        {kInf, INT32_MAX}, {-kInf, INT32_MIN}, {kNaN, 0}, {2147483520.0f, 2147483520},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mValue);
        // Written straight to the curve, so reading is tested apart from the setter, which is
        // checked after the loop.
        Curve()->SetValue(lCase.mValue);
        EXPECT_EQ(mSwitcher->GetDefaultCameraIndex(), lCase.mIndex);
    }
    mSwitcher->SetDefaultCameraIndex(3);
    EXPECT_FLOAT_EQ(Curve()->GetValue(), 3.0f);
}

TEST_F(CameraSwitcherFixture, EveryTakeStartsAtOneAndDetachRemoves) {
    // Made after the switcher was attached, yet it must receive its own channel.
    KVynTakeNode* lTake = mNode->CreateTakeNode("Take 001");
    ASSERT_NE(lTake, nullptr);
    ASSERT_NE(lTake->GetCameraIndex(), nullptr);
    EXPECT_FLOAT_EQ(lTake->GetCameraIndex()->GetValue(), 1.0f);
    mNode->SetNodeAttribute(nullptr);
    EXPECT_EQ(lTake->GetCameraIndex(), nullptr);
    EXPECT_EQ(Curve(), nullptr);
    // Detached: nothing dereferenced, nothing stored.
    mSwitcher->SetDefaultCameraIndex(4);
    // Without a node the index reads 0, neither the starting 1 nor the 4 just passed in.
    EXPECT_EQ(mSwitcher->GetDefaultCameraIndex(), 0);
}

TEST_F(CameraSwitcherFixture, NamesOwnedAndRangeChecked) {
    EXPECT_STREQ(mSwitcher->GetTypeName().ToChars(), "");
    EXPECT_EQ(mSwitcher->GetTypeFlags().GetCount(), 0);
    EXPECT_EQ(mSwitcher->GetCameraNameCount(), 0);
    EXPECT_EQ(mSwitcher->GetCameraName(0), nullptr);
    char lName[] = "Producer Front";
    mSwitcher->AddCameraName(lName);
    lName[0] = 'X';  // the switcher keeps its own copy
    // A null name still takes a slot and reads back as empty text.
    mSwitcher->AddCameraName(nullptr);
    for (int i = 0; i < 40; ++i) mSwitcher->AddCameraName("Cam");
    // One name, one null and forty repeats make 42, so duplicates are kept and valid indexes run
    // from 0 to 41.
    ASSERT_EQ(mSwitcher->GetCameraNameCount(), 42);
    EXPECT_STREQ(mSwitcher->GetCameraName(0), "Producer Front");
    EXPECT_STREQ(mSwitcher->GetCameraName(1), "");
    EXPECT_STREQ(mSwitcher->GetCameraName(41), "Cam");
    EXPECT_EQ(mSwitcher->GetCameraName(42), nullptr);
    EXPECT_EQ(mSwitcher->GetCameraName(-1), nullptr);
    EXPECT_EQ(mSwitcher->GetCameraName(INT32_MAX), nullptr);

    // A copy touches neither names nor channel.
    KVynCameraSwitcher lOther(mManager);
    lOther.AddCameraName("Other");
    mSwitcher->SetDefaultCameraIndex(5);
    *mSwitcher = lOther;
    // Still 42 names and index 5, although the source held one name and had no node.
    EXPECT_EQ(mSwitcher->GetCameraNameCount(), 42);
    EXPECT_EQ(mSwitcher->GetDefaultCameraIndex(), 5);
    // The reverse assignment must not attach lOther to the node either.
    lOther = *mSwitcher;
    EXPECT_EQ(lOther.GetCameraNameCount(), 1);
    EXPECT_EQ(lOther.GetNode(), nullptr);
}

}  // namespace
