// The reader and writer bases: error tables, message, and the node-name
// checks (duplicates, blanks, the selected root of a chain).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nativeio/kvynreader.h"
#include "nativeio/kvynwriter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/smallstack.h"

using namespace vynsdk_400;

namespace {

// Gives the abstract reader bodies for its file operations, which report failure or null because
// the tests need only what the base does itself: the error table, the message and the duplicate
// name check. No file is involved.
class ReaderReaderwriter : public KVynReader {
public:
    explicit ReaderReaderwriter(KVynSdkManager& pManager) : KVynReader(pManager) {}
    bool FileOpen(char const*) override { return false; }
    bool FileClose() override { return false; }
    bool IsFileOpen() override { return false; }
    KStreamOptions* GetReadOptions(bool) override { return nullptr; }
    bool Read(KVynScene&, KStreamOptions*) override { return false; }
    // Appends to the message inherited from the base, so a test can fill it without reading a
    // file; calls in a row join their texts until ClearMessage empties it.
    void Say(char const* pText) { mMessage += pText; }
};

// The writer's counterpart of the class above. FindRootNode and CheckSpaceInNodeNameRecursive are
// reached through it, and both work on nodes alone, so the file operations can stay empty.
class WriterReaderwriter : public KVynWriter {
public:
    explicit WriterReaderwriter(KVynSdkManager& pManager) : KVynWriter(pManager) {}
    bool FileCreate(char const*) override { return false; }
    bool FileClose() override { return false; }
    bool IsFileOpen() override { return false; }
    KStreamOptions* GetWriteOptions() override { return nullptr; }
    bool Write(KVynScene&, KStreamOptions*) override { return false; }
    void Say(char const* pText) { mMessage += pText; }
};

// Copies the characters into a std::string so that EXPECT_EQ compares contents and prints both
// texts when they differ.
std::string Text(KString const& pText) { return std::string(pText.ToChars()); }

// Nodes are heavy: a fifth of the usual deep chain, still far deeper than
// the small stack could hold recursing.
using vyntest::OnSmallStack;
// Taken from the shared depth so both change together. DeepChain gives special names to the middle
// and last nodes, so the result must be at least 3: with 3 nodes the duplicate sits at index 1 and
// the last at 2.
int const kChainDepth = vyntest::kDeepChainDepth / 5;

}  // namespace

TEST(KVynReaderWriter, ErrorTablesAndMessage) {
    KVynSdkManager lManager;
    ReaderReaderwriter lReader(lManager);
    WriterReaderwriter lWriter(lManager);
    // Before an error is set the ID is -1, which keeps it apart from 0, the ID of "File is
    // corrupted".
    EXPECT_EQ(-1, lReader.GetLastErrorID());
    EXPECT_EQ(-1, lWriter.GetLastErrorID());
    EXPECT_EQ(&lManager, &lReader.GetSdkManager());

    // The position in this list is the error ID, so the order is part of what is tested: "File not
    // opened" must be 3 for the reader.
    char const* const kReaderTexts[] = {"File is corrupted",      "File version is not supported yet",
                                        "File version is not supported anymore", "File not opened",
                                        "File not created",       "Wrong password",
                                        "Stream options not set", "Unidentified error"};
    // Stops the test if the table has another size, since the loop below sets every ID up to 7 and
    // expects a text for each.
    ASSERT_EQ(8, lReader.GetError().GetErrorCount());
    for (int i = 0; i < 8; ++i) {
        lReader.GetError().SetLastErrorID(i);
        EXPECT_STREQ(kReaderTexts[i], lReader.GetLastErrorString()) << i;
        EXPECT_EQ(i, lReader.GetLastErrorID());
    }
    // The writer numbers its errors on its own: "File not opened" is 1 here and 3 in the reader,
    // so an ID means nothing without knowing which of the two gave it.
    char const* const kWriterTexts[] = {"File is corrupted", "File not opened",        "File not created",
                                        "Out of disk space", "Stream options not set", "Unidentified error"};
    ASSERT_EQ(6, lWriter.GetError().GetErrorCount());
    for (int i = 0; i < 6; ++i) {
        lWriter.GetError().SetLastErrorID(i);
        EXPECT_STREQ(kWriterTexts[i], lWriter.GetLastErrorString()) << i;
    }

    // Starts with a text so the empty result proves that GetMessage replaces the output string
    // instead of adding to it or leaving it alone.
    KString lOut("old");
    lReader.GetMessage(lOut);
    EXPECT_EQ("", Text(lOut));
    lReader.Say("renamed");
    lReader.GetMessage(lOut);
    EXPECT_EQ("renamed", Text(lOut));
    lReader.ClearMessage();
    lReader.GetMessage(lOut);
    EXPECT_EQ("", Text(lOut));
    lWriter.Say("x");
    lWriter.GetMessage(lOut);
    EXPECT_EQ("x", Text(lOut));
}

TEST(KVynReaderWriter, DuplicateNodeNames) {
    // Each case: children of one subtree root (named "Top"), given as
    // (name, parent index into the list, -1 for the top); the names report.
    struct Child {
        char const* mName;
        int mParent;
    };
    struct Case {
        char const* mWhat;
        std::vector<Child> mChildren;
        bool mResult;
        // Holds just the text the check adds, not the whole string. Each reported name comes with
        // a line break, four spaces and the "Model::" prefix.
        char const* mNames;
    };
    // A name is reported when its second use is met, and once only. For P, Q, Q, P, Q the third
    // child reports Q, the fourth reports P and the fifth adds nothing, which gives Q before P.
    // The top's own name counts too.
    std::vector<Case> const kCases = {
        {"distinct", {{"A", -1}, {"B", -1}, {"C", 1}}, true, ""},
        {"A A A once", {{"A", -1}, {"A", -1}, {"A", -1}}, false, "\n    Model::A"},
        {"letter case differs", {{"a", -1}, {"A", -1}, {"aA", -1}, {"Aa", -1}}, true, ""},
        {"deep and shallow", {{"B", -1}, {"X", 0}, {"X", -1}, {"B", 2}}, false, "\n    Model::X\n    Model::B"},
        {"clash with the top", {{"Top", -1}}, false, "\n    Model::Top"},
        {"two names twice each", {{"P", -1}, {"Q", -1}, {"Q", -1}, {"P", -1}, {"Q", -1}}, false,
         "\n    Model::Q\n    Model::P"},
    };
    // Each case gets its own manager and reader, so no node or name from one case can count as a
    // duplicate in the next.
    for (Case const& lCase : kCases) {
        KVynSdkManager lManager;
        ReaderReaderwriter lReader(lManager);
        KVynNode* lTop = lManager.CreateKVynNode("Top");
        std::vector<KVynNode*> lNodes;
        // A parent must stand before its children in the list, because lNodes is indexed while it
        // is still being filled. In "deep and shallow" the last B goes under index 2, the second
        // X.
        for (Child const& lChild : lCase.mChildren) {
            lNodes.push_back(lManager.CreateKVynNode(lChild.mName));
            (lChild.mParent < 0 ? lTop : lNodes[static_cast<size_t>(lChild.mParent)])->AddChild(lNodes.back());
        }
        // The leading text must survive, which shows that the check appends to the caller's
        // string.
        KString lNames("before");
        EXPECT_EQ(lCase.mResult, lReader.CheckDuplicateNodeNames(lTop, lNames)) << lCase.mWhat;
        EXPECT_EQ(std::string("before") + lCase.mNames, Text(lNames)) << lCase.mWhat;
    }
    KVynSdkManager lManager;
    ReaderReaderwriter lReader(lManager);
    KString lNames;
    // A null root holds no names, so the check passes and needs no guard in the caller.
    EXPECT_TRUE(lReader.CheckDuplicateNodeNames(nullptr, lNames));
}

TEST(KVynReaderWriter, DuplicateNodeNamesIgnoreAttributes) {
    // Material, texture and gobo names are not looked at, nor the names of
    // an entity the nodes belong to: only the subtree's node names.
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynNode* lA = lManager.CreateKVynNode("A");
    KVynNode* lB = lManager.CreateKVynNode("B");
    lScene->GetRootNode()->AddChild(lA);
    lA->AddChild(lB);
    ReaderReaderwriter lReader(lManager);
    KString lNames;
    // A and B differ, so the check passes and leaves the report empty. It starts at lA, which
    // leaves the scene's root above it out of the search.
    EXPECT_TRUE(lReader.CheckDuplicateNodeNames(lA, lNames));
    EXPECT_EQ("", Text(lNames));
}

TEST(KVynReaderWriter, FindRootNode) {
    // Chains under the scene root, given as (name, parent index, -1 for the
    // scene's root) with the selected ones; the expected node by name.
    struct Link {
        char const* mName;
        int mParent;
        bool mSelected;
    };
    struct Case {
        char const* mWhat;
        std::vector<Link> mNodes;
        // The name as GetName returns it, with its "Model::" prefix, or null where FindRootNode
        // should return no node.
        char const* mFound;
    };
    // The search goes down while there is a single child and stops at the first selected node.
    // With a, then b selected, then c and d below b, it returns b before the fork matters. With b
    // and c both under a, it gives up at a although d is selected.
    std::vector<Case> const kCases = {
        {"empty root", {}, nullptr},
        {"two children, one selected", {{"a", -1, true}, {"b", -1, false}}, nullptr},
        {"chain, last selected", {{"a", -1, false}, {"b", 0, true}}, "Model::b"},
        {"chain, first selected", {{"a", -1, true}, {"b", 0, true}}, "Model::a"},
        {"nothing selected", {{"a", -1, false}, {"b", 0, false}}, nullptr},
        {"selection below a fork", {{"a", -1, false}, {"b", 0, false}, {"c", 0, false}, {"d", 1, true}}, nullptr},
        {"selection above a fork", {{"a", -1, false}, {"b", 0, true}, {"c", 1, false}, {"d", 1, true}}, "Model::b"},
        {"only a selected descendant under the fork",
         {{"a", -1, false}, {"b", 0, false}, {"c", 1, true}, {"d", 1, false}},
         nullptr},
    };
    for (Case const& lCase : kCases) {
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        WriterReaderwriter lWriter(lManager);
        std::vector<KVynNode*> lNodes;
        // As in the duplicate cases, parents come first in the list, since the index refers to
        // nodes already made.
        for (Link const& lLink : lCase.mNodes) {
            lNodes.push_back(lManager.CreateKVynNode(lLink.mName));
            lNodes.back()->SetSelected(lLink.mSelected, false);
            (lLink.mParent < 0 ? lScene->GetRootNode() : lNodes[static_cast<size_t>(lLink.mParent)])
                ->AddChild(lNodes.back());
        }
        KVynNode* lFound = lWriter.FindRootNode(*lScene);
        // Null on either side becomes "(none)", because a std::string must not be built from a
        // null pointer.
        EXPECT_EQ(std::string(lCase.mFound ? lCase.mFound : "(none)"),
                  std::string(lFound ? lFound->GetName() : "(none)"))
            << lCase.mWhat;
    }
}

TEST(KVynReaderWriter, BlanksInNames) {
    KVynSdkManager lManager;
    WriterReaderwriter lWriter(lManager);
    KVynNode* lTop = lManager.CreateKVynNode("Top");
    // The three bad names end in a tab, hold a space and hold a line break, so the check must look
    // for each of these and not for the space alone.
    KVynNode* lTab = lManager.CreateKVynNode("Tabbed\t");
    KVynNode* lUnder = lManager.CreateKVynNode("under tab");
    KVynNode* lClean = lManager.CreateKVynNode("Clean");
    KVynNode* lBreak = lManager.CreateKVynNode("two\nlines");
    lTop->AddChild(lTab);
    lTab->AddChild(lUnder);
    lTop->AddChild(lClean);
    lClean->AddChild(lBreak);

    // The first character stays in the expected text below, so the report is appended here as
    // well.
    KString lNames("x");
    EXPECT_FALSE(lWriter.CheckSpaceInNodeNameRecursive(lTop, lNames));
    // Node before children, children in order; the children of a reported
    // node are still examined.
    EXPECT_EQ("x\n    Model::Tabbed\t\n    Model::under tab\n    Model::two\nlines", Text(lNames));

    // A subtree on its own: only its own names.
    KString lLower;
    // Starting at lClean leaves out lTab and lUnder, which sit in a sibling branch.
    EXPECT_FALSE(lWriter.CheckSpaceInNodeNameRecursive(lClean, lLower));
    EXPECT_EQ("\n    Model::two\nlines", Text(lLower));
    KString lEmpty;
    // Null passes like a name without blanks. Both calls share lEmpty, so the final comparison
    // shows that a passing check writes nothing.
    EXPECT_TRUE(lWriter.CheckSpaceInNodeNameRecursive(nullptr, lEmpty));
    KVynNode* lPlain = lManager.CreateKVynNode("Plain");
    EXPECT_TRUE(lWriter.CheckSpaceInNodeNameRecursive(lPlain, lEmpty));
    EXPECT_EQ("", Text(lEmpty));
}

TEST(KVynReaderWriter, DeepChain) {
    // The walks keep their own stacks: a deep chain on a small stack, with
    // one name repeated halfway down, then renamed so the chain may join the
    // scene.
    int const kDepth = kChainDepth;
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    std::vector<KVynNode*> lNodes;
    lNodes.reserve(kDepth);
    for (int i = 0; i < kDepth; ++i) {
        // Index 0 and the middle index are both "n0", the last is "last one" and the rest are "n"
        // with their own index. The chain so holds exactly one duplicate and one name with a
        // blank.
        std::string const lName = i + 1 == kDepth ? "last one" : i == kDepth / 2 ? "n0" : "n" + std::to_string(i);
        lNodes.push_back(lManager.CreateKVynNode(lName.c_str()));
    }
    // Links from the bottom up: each parent is still without a parent of its own when it takes its
    // child, so a look toward the root from it ends at once however long the tail below has grown.
    for (int i = kDepth - 1; i > 0; --i) lNodes[static_cast<size_t>(i - 1)]->AddChild(lNodes[static_cast<size_t>(i)]);

    // Only the walks run on the small stack. A walk that called itself once per node would run out
    // of stack here, while the chain itself is built outside.
    OnSmallStack([&]() {
        ReaderReaderwriter lReader(lManager);
        KString lNames;
        EXPECT_FALSE(lReader.CheckDuplicateNodeNames(lNodes[0], lNames));
        EXPECT_EQ("\n    Model::n0", Text(lNames));

        lNodes[kDepth / 2]->SetName("middle");
        // A failing ASSERT_TRUE returns from the lambda only. That is enough, as nothing follows
        // the lambda in the test.
        ASSERT_TRUE(lScene->GetRootNode()->AddChild(lNodes[0]));
        lNodes.back()->SetSelected(true, false);
        WriterReaderwriter lWriter(lManager);
        // Each level has one child and just the last node is selected, so the search has to pass
        // the whole chain to find it.
        EXPECT_EQ(lNodes.back(), lWriter.FindRootNode(*lScene));
        KString lBlanks;
        EXPECT_FALSE(lWriter.CheckSpaceInNodeNameRecursive(lNodes[0], lBlanks));
        EXPECT_EQ("\n    Model::last one", Text(lBlanks));
    });
}
