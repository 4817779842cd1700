// The subtree name index answers what a recursive child search would: the
// first node of the name in depth-first order, below any node of the tree.
#include <gtest/gtest.h>

#include "formats/motion/common/kvynsubtreenameindex.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

TEST(SubtreeNameIndex, FirstInDepthFirstOrderBelowAnyNode) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    auto Add = [&](KVynNode* pParent, char const* pName) {
        KVynNode* lNode = lManager.CreateKVynNode(pName);
        pParent->AddChild(lNode);
        return lNode;
    };
    KVynNode* lTop = Add(lScene->GetRootNode(), "Top");
    KVynNode* a = Add(lTop, "A");
    KVynNode* aX = Add(a, "X");
    KVynNode* b = Add(lTop, "B");
    KVynNode* bX = Add(b, "X");
    KVynNode* bY = Add(bX, "rig:Y");
    KVynSubtreeNameIndex const lIndex(lTop);
    EXPECT_EQ(6, lIndex.GetCount());
    EXPECT_EQ(lTop, lIndex.Find("Top"));
    EXPECT_EQ(aX, lIndex.Find("X"));
    EXPECT_EQ(bY, lIndex.Find("rig:Y"));
    EXPECT_EQ(nullptr, lIndex.Find("Y"));
    // Below a node: its own subtree only, itself excluded, as FindChild.
    for (KVynNode* lFrom : {lTop, a, b, bX, aX}) {
        for (char const* lName : {"X", "A", "B", "rig:Y", "Top"}) {
            SCOPED_TRACE(std::string(lFrom->GetName()) + " " + lName);
            EXPECT_EQ(lFrom->FindChild(lName, true), lIndex.FindBelow(lFrom, lName));
        }
    }
    EXPECT_EQ(nullptr, lIndex.FindBelow(lScene->GetRootNode(), "A"));  // not indexed
    EXPECT_EQ(0, KVynSubtreeNameIndex(nullptr).GetCount());
}

}  // namespace
