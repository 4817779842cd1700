// The skeleton readers' duplicate-name check against the reader's general
// one on the same trees: outcome and message alike.
#include "formats/motion/common/kvynmotionnodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/motion/bvh/kvynreaderbiovision.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// One row of a tree written as a flat table. The test makes nodes in row order, so a parent has to
// stand above its children.
struct NamedNode {
    char const* mName;
    int mParent;  // index of an earlier entry; -1 for the root
};

TEST(MotionNodesDuplicateNames, AnswerAsTheReadersCheck) {
    struct Case {
        char const* mName;
        std::vector<NamedNode> mNodes;
    };
    Case const lCases[] = {
        {"none repeated", {{"Root", -1}, {"A", 0}, {"B", 1}, {"C", 0}}},
        {"siblings", {{"Root", -1}, {"A", 0}, {"A", 0}}},
        {"three times, reported once", {{"Root", -1}, {"A", 0}, {"A", 1}, {"A", 0}}},
        // B repeats before A does in a walk that visits a node's children
        // before its next sibling.
        {"order of the first repeat", {{"Root", -1}, {"A", 0}, {"B", 1}, {"B", 2}, {"A", 0}, {"C", 4}, {"C", 0}}},
        {"children in index order", {{"Root", -1}, {"X", 0}, {"Y", 0}, {"Y", 1}, {"X", 2}}},
        {"the root's own name", {{"Root", -1}, {"A", 0}, {"Root", 1}}},
        {"empty names", {{"", -1}, {"", 0}, {"a", 0}, {"A", 0}}},
        {"prefix is not equal", {{"Root", -1}, {"Hip", 0}, {"Hips", 0}, {"Hip_End", 1}, {"Hip", 3}}},
    };
    KVynSdkManager lManager;
    KVynReaderBiovision lReader(lManager);
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        std::vector<KVynNode*> lNodes;
        for (NamedNode const& lEntry : lCase.mNodes) {
            KVynNode* lNode = lManager.CreateKVynNode(lEntry.mName);
            ASSERT_NE(nullptr, lNode);
            // lNodes holds just the rows made so far, so an mParent at or past its own row would
            // index beyond the vector.
            if (lEntry.mParent >= 0) lNodes[static_cast<size_t>(lEntry.mParent)]->AddChild(lNode);
            lNodes.push_back(lNode);
        }
        // Both strings start with the same text, so a check that cleared the string where the
        // other appends to it would show up as a difference.
        KString lExpected("Duplicates:");
        KString lActual("Duplicates:");
        // The table holds no expected results: the reader's answer on the same tree is the
        // expectation, for the outcome and for the text.
        bool const lExpectedPass = lReader.CheckDuplicateNodeNames(lNodes[0], lExpected);
        EXPECT_EQ(lExpectedPass, MotionNodes_CheckDuplicateNames(lNodes[0], lActual));
        EXPECT_STREQ(lExpected.ToChars(), lActual.ToChars());
        lManager.DestroyKVynNode(lNodes[0], true);
    }
    KString lNames;
    EXPECT_TRUE(MotionNodes_CheckDuplicateNames(nullptr, lNames));
    EXPECT_STREQ("", lNames.ToChars());
}

// A deep chain is walked without recursion.
TEST(MotionNodesDuplicateNames, DeepChain) {
    KVynSdkManager lManager;
    KVynNode* lRoot = lManager.CreateKVynNode("Root");
    KVynNode* lTip = lRoot;
    for (int i = 0; i < 100000; ++i) {
        // The last node repeats the name made at i == 5, so the single duplicate sits at the
        // bottom of the chain and the walk has to get there to find it. The temporary string lives
        // until the call returns, which keeps its c_str() valid.
        KVynNode* lNode = lManager.CreateKVynNode(i == 99999 ? "J5" : ("J" + std::to_string(i)).c_str());
        lTip->AddChild(lNode);
        lTip = lNode;
    }
    KString lNames;
    EXPECT_FALSE(MotionNodes_CheckDuplicateNames(lRoot, lNames));
    KVynReaderBiovision lReader(lManager);
    KString lExpected;
    EXPECT_FALSE(lReader.CheckDuplicateNodeNames(lRoot, lExpected));
    EXPECT_STREQ(lExpected.ToChars(), lNames.ToChars());
    // Equal texts would also pass if both were empty, so the repeated name itself is asked for.
    EXPECT_NE(nullptr, std::strstr(lNames.ToChars(), "J5"));
    lManager.DestroyKVynNode(lRoot, true);
}

}  // namespace
