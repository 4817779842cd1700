// Round trips of both writers through the project's own reader: a scene of
// nulls in a small hierarchy with scene information, written in every form
// of both layouts, comes back with the same dump. Motion-capture options
// write only what they guard.
#include <gtest/gtest.h>

#include <string>

#include "attributes/kvyncamera.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynskeleton.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/envelope.h"
#include "tests/support/fieldtree.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;

namespace {

struct RoundTrip : ::testing::Test {
    RoundTrip() : mScene(mManager.CreateKVynScene()) {}

    KVynNode* AddNull(KVynNode* pParent, char const* pName) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        lNode->SetNodeAttribute(mManager.CreateKVynNull());
        pParent->AddChild(lNode);
        return lNode;
    }

    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene;
};

TEST_F(RoundTrip, NullHierarchyInEveryFormAndLayout) {
    // One node under the root: see NodeKindsInEveryFormAndLayout.
    KVynNode* lTop = AddNull(mScene->GetRootNode(), "Top");
    KVynNode* lA = AddNull(lTop, "A");
    AddNull(lA, "A1");
    KVynNode* lA2 = AddNull(lA, "A2");
    AddNull(lA2, "A21");
    AddNull(lTop, "B");
    std::string const lWritten = vyntest::DumpScene(*mScene);
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(lLayout) + " mode " + std::to_string(lMode));
            std::string lPath = mDir.File("rt" + std::to_string(lLayout) + std::to_string(lMode) + ".vyn");
            std::string lRead = vyntest::RoundTripDump(mManager, *mScene, lLayout, lMode, lPath);
            EXPECT_EQ("", vyntest::CompareDumps(lWritten, lRead));
            EXPECT_EQ("", vyntest::CheckEnvelope(lPath, lLayout == 5 ? 5800 : 6000));
        }
    }
}

// Every kind of this issue, one node each, in every form of both layouts.
// They share one parent: the version-5 layout keeps the order of a node's
// "Children", but not of the root's (its reader attaches parentless nodes in
// its own order).
TEST_F(RoundTrip, NodeKindsInEveryFormAndLayout) {
    KVynNode* lGroup = AddNull(mScene->GetRootNode(), "Group");
    AddNull(lGroup, "Null");
    struct Kind {
        char const* mName;
        KVynNodeAttribute* mAttribute;
    };
    for (Kind lKind : {Kind{"Camera", mManager.CreateKVynCamera()}, Kind{"Light", mManager.CreateKVynLight()},
                       Kind{"Marker", mManager.CreateKVynMarker()}, Kind{"Bone", mManager.CreateKVynSkeleton()}}) {
        KVynNode* lNode = mManager.CreateKVynNode(lKind.mName);
        lNode->SetNodeAttribute(lKind.mAttribute);
        lGroup->AddChild(lNode);
    }
    std::string const lWritten = vyntest::DumpScene(*mScene);
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(lLayout) + " mode " + std::to_string(lMode));
            std::string lPath = mDir.File("k" + std::to_string(lLayout) + std::to_string(lMode) + ".vyn");
            std::string lRead = vyntest::RoundTripDump(mManager, *mScene, lLayout, lMode, lPath);
            EXPECT_EQ("", vyntest::CompareDumps(lWritten, lRead));
        }
    }
}

// Motion-capture options: the guarded sections are left out but animation,
// so no "Version5" block; models, relations and connections stay.
TEST_F(RoundTrip, MotionOptionsWriteTheUnguardedSections) {
    AddNull(mScene->GetRootNode(), "A");
    KStreamOptionsMotion lMotion;
    std::string lPath = mDir.File("motion.vyn");
    vyntest::WriteResult lResult = vyntest::WriteWithWriter(mManager, *mScene, 6, 0, lPath, &lMotion);
    ASSERT_TRUE(lResult.Ok()) << lResult.mText;
    std::string lText = vyntest::ReadText(lPath);
    EXPECT_EQ(std::string::npos, lText.find("\nVersion5:"));
    EXPECT_NE(std::string::npos, lText.find("\nObjects:"));
    EXPECT_NE(std::string::npos, lText.find("\nConnections:"));
    // Not "Type: "Null"": option 0 off leaves the null writer its null
    // without attribute, which writes the same.
    EXPECT_NE(std::string::npos, lText.find("Model: \"Model::A\""));
}

}  // namespace
