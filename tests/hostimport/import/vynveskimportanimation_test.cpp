// The per-node animation pass: only nodes with a host node are animated,
// in every mode (the exclusive merge animates paired nodes only); a camera
// group's motion lands on the camera's aim group; deep chains walk
// without recursion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animationfixture.h"
#include "attributes/kvyncamera.h"
#include "attributes/kvynnull.h"
#include "host/vynvesknode.h"
#include "host/vynvesksdkmanager.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

class ImportAnimationPass : public AnimationImportTest {
protected:
    static KVynNode* Moving(KVynSdkManager& m, KVynNode& pParent, char const* pName) {
        KVynNode* n = Child(m, pParent, pName);
        n->SetNodeAttribute(m.CreateKVynNull());
        return n;
    }
    static void Animate(KVynNode* pNode, float pTo) {
        KVynTakeNode* t = TakeOf(*pNode);
        ASSERT_NE(t, nullptr);
        Key(t->GetTranslationX(), 0.0, 0.0f);
        Key(t->GetTranslationX(), 1.0, pTo);
    }
};

TEST_F(ImportAnimationPass, EveryModeAnimatesTheNodesWithAHostNode) {
    std::string const lPath = WriteScene("modes.vyn", [&](KVynSdkManager& m, KVynScene& s, KVynNode& r) {
        KVynNode* a = Moving(m, r, "box");
        KVynNode* b = Moving(m, *a, "lid");
        KVynNode* c = Moving(m, r, "fresh");
        s.CreateTake("Take 001");
        Animate(a, 1.0f);
        Animate(b, 2.0f);
        Animate(c, 3.0f);
    });
    struct Case {
        KVynUserParams::ELoadMode mMode;
        bool mFresh;
    } const kCases[] = {{KVynUserParams::kExclusiveMerge, false}, {KVynUserParams::kMerge, true}, {KVynUserParams::kCreate, true}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.mMode));
        Cmd("file -f -new");
        Cmd("createNode transform -n box");
        Cmd("createNode transform -n lid -p box");
        SetMode(c.mMode);
        ASSERT_TRUE(ImportTake(lPath)) << LogText();
        EXPECT_EQ(KeysOf("box.translateX").size(), 2u);
        EXPECT_EQ(KeysOf("lid.translateX").size(), 2u);
        EXPECT_EQ(HostHas("fresh"), c.mFresh);
        if (c.mFresh) {
            EXPECT_EQ(KeysOf("fresh.translateX").back().second, 3.0);
        }
    }
}

// The scene's camera group has no host node of its own: its motion goes to
// the look-at group the camera was put under.
TEST_F(ImportAnimationPass, CameraGroupMotionOnTheAimGroup) {
    std::string const lPath = WriteScene("group.vyn", [&](KVynSdkManager& m, KVynScene& s, KVynNode& r) {
        KVynNode* g = Moving(m, r, "shot_group");
        KVynNode* c = Child(m, *g, "shot");
        KVynCamera* k = m.CreateKVynCamera();
        c->SetNodeAttribute(k);
        KVynNode* a = Moving(m, *g, "shot_aim");
        c->SetTarget(a);
        s.CreateTake("Take 001");
        Animate(g, 4.0f);
        Animate(a, 5.0f);
    });
    SetMode(KVynUserParams::kCreate);
    ASSERT_TRUE(ImportTake(lPath)) << LogText();
    ASSERT_TRUE(HostPath("shot_group").hasFn(MFn::kLookAt));
    EXPECT_EQ(KeysOf("shot_group.translateX").back().second, 4.0);
    EXPECT_EQ(KeysOf("shot_aim.translateX").back().second, 5.0);
}

// A deep chain: no host nodes, nothing to send, and no recursion (the
// walk keeps its own stack; scene nodes are too heavy to build 100k here).
TEST_F(ImportAnimationPass, DeepChainWalksIteratively) {
    VynVeskImport d;
    VynVeskSdkManager& m = d.GetManager();
    // Built from the leaf up: each new parent has no ancestors to check.
    KVynNode* lRoot = m.CreateVynVeskNode("n0", nullptr);
    for (int i = 1; i <= 4000; ++i) {
        KVynNode* n = m.CreateVynVeskNode(("n" + std::to_string(i)).c_str(), nullptr);
        n->AddChild(lRoot);
        lRoot = n;
    }
    vesk::ClearCounters();
    d.ImportAnimation(lRoot);
    EXPECT_EQ(vesk::TotalCommands(), 0u);
    m.DestroyKVynNode(lRoot, true);
}

}  // namespace
}  // namespace vynsdk_400
