// The export's map of host paths: the same path however it is reached
// (a walk, a selection, its full name), instances kept apart, whether a
// path is its node's first, and names that are no path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/vynveskpathmap.h"
#include "vesk/mfndagnode.h"
#include "vesk/mitdag.h"
#include "vesk/mselectionlist.h"
#include "vesktest.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

class VynVeskPathMapTest : public vesktest::VeskTest {
protected:
    // The map never looks into its nodes: stand-ins by address.
    VynVeskNode* Fake(int i) { return reinterpret_cast<VynVeskNode*>(&mSlots[i]); }
    char mSlots[64] = {};
};

MDagPath PathNamed(char const* pName) {
    MSelectionList lList;
    MDagPath lPath;
    if (lList.add(pName)) lList.getDagPath(0, lPath);
    return lPath;
}

// Records every transform the walk meets, numbered in walk order.
std::vector<std::string> RecordWalk(VynVeskPathMap& pMap, VynVeskNode* (*pNode)(void*, int), void* pSelf) {
    std::vector<std::string> lNames;
    for (MItDag lIt(MItDag::kDepthFirst, MFn::kTransform); !lIt.isDone(); lIt.next()) {
        MDagPath lPath;
        lIt.getPath(lPath);
        pMap.Record(lPath, pNode(pSelf, static_cast<int>(lNames.size())));
        lNames.push_back(lPath.fullPathName().str());
    }
    return lNames;
}

VynVeskNode* SlotOf(void* pSelf, int i) { return reinterpret_cast<VynVeskNode*>(static_cast<char*>(pSelf) + i); }

TEST_F(VynVeskPathMapTest, OnePathHoweverReached) {
    vesk::NewScene();
    Cmd("delete persp top front side");
    Cmd("createNode transform -n a; createNode transform -n b; createNode transform -n leaf -p a; createNode transform -n tip -p leaf;"
        "parent -add a|leaf b");
    VynVeskPathMap lMap;
    std::vector<std::string> lNames = RecordWalk(lMap, SlotOf, mSlots);
    ASSERT_EQ(lNames, (std::vector<std::string>{"|a", "|a|leaf", "|a|leaf|tip", "|b", "|b|leaf", "|b|leaf|tip"}));
    EXPECT_EQ(lMap.GetCount(), 6);
    struct Case {
        char const* path;
        int slot;
        bool first;
    };
    const Case lCases[] = {
        {"|a", 0, true}, {"|a|leaf", 1, true}, {"|a|leaf|tip", 2, true}, {"|b", 3, true}, {"|b|leaf", 4, false}, {"|b|leaf|tip", 5, false},
    };
    for (Case const& c : lCases) {
        // By name, by a path the walk never held, and again by the walk's.
        uint32_t const lByName = lMap.IdOf(c.path);
        EXPECT_EQ(lMap.NodeOf(lByName), Fake(c.slot)) << c.path;
        MDagPath lFresh = PathNamed(c.path);
        ASSERT_EQ(lFresh.fullPathName(), c.path);
        EXPECT_EQ(lMap.IdOf(lFresh), lByName) << c.path;
        EXPECT_EQ(lMap.IsFirstPath(lByName), c.first) << c.path;
        ASSERT_NE(lMap.RecordedPath(lByName), nullptr);
        EXPECT_TRUE(*lMap.RecordedPath(lByName) == lFresh) << c.path;
    }
    // A second walk meets the same numbers.
    for (MItDag lIt(MItDag::kBreadthFirst, MFn::kTransform); !lIt.isDone(); lIt.next()) {
        MDagPath lPath;
        lIt.getPath(lPath);
        EXPECT_EQ(lMap.IdOf(lPath), lMap.IdOf(lPath.fullPathName().asChar())) << lPath.fullPathName().str();
    }
    // Recorded twice: the first node stays, the record is listed.
    lMap.Record(PathNamed("|a"), Fake(9));
    EXPECT_EQ(lMap.NodeOf(lMap.IdOf("|a")), Fake(0));
    EXPECT_EQ(lMap.GetCount(), 7);
    EXPECT_EQ(lMap.GetFromIndex(6), Fake(9));
    EXPECT_EQ(lMap.GetFromIndex(7), nullptr);
    EXPECT_EQ(lMap.GetFromIndex(-1), nullptr);
}

TEST_F(VynVeskPathMapTest, NamesThatAreNoPath) {
    Cmd("createNode transform -n a; createNode transform -n x -p a");
    VynVeskPathMap lMap;
    EXPECT_EQ(lMap.IdOf("|a"), VynVeskPathMap::kNone);  // nothing seen yet
    lMap.Record(PathNamed("|a|x"), Fake(0));
    for (char const* lName : {"", "a|x", "|", "|a||x", "|a|x|", "|missing", "|a|y", "|A|x"})
        EXPECT_EQ(lMap.NodeOf(lMap.IdOf(lName)), nullptr) << lName;
    EXPECT_EQ(lMap.NodeOf(lMap.IdOf(static_cast<char const*>(nullptr))), nullptr);
    EXPECT_EQ(lMap.NodeOf(lMap.IdOf("|a|x")), Fake(0));
    EXPECT_EQ(lMap.NodeOf(lMap.IdOf("|a")), nullptr);  // numbered on the way, never recorded
    EXPECT_EQ(lMap.IdOf(MDagPath()), VynVeskPathMap::kNone);
    EXPECT_FALSE(lMap.Record("a|x", Fake(1)));
    EXPECT_FALSE(lMap.Record("|a||x", Fake(1)));
}

// Recorded by name: found by path, and how the path runs is learnt when
// the host is asked about it.
TEST_F(VynVeskPathMapTest, RecordedByName) {
    Cmd("createNode transform -n a; createNode transform -n x -p a");
    VynVeskPathMap lMap;
    EXPECT_TRUE(lMap.Record("|a|x", Fake(0)));
    uint32_t const lId = lMap.IdOf("|a|x");
    EXPECT_EQ(lMap.RecordedPath(lId), nullptr);
    EXPECT_FALSE(lMap.IsFirstPath(lId));
    EXPECT_EQ(lMap.IdOf(PathNamed("|a|x")), lId);
    EXPECT_TRUE(lMap.IsFirstPath(lId));
    lMap.Clear();
    EXPECT_EQ(lMap.IdOf("|a|x"), VynVeskPathMap::kNone);
    EXPECT_EQ(lMap.GetCount(), 0);
}

TEST_F(VynVeskPathMapTest, DeepChain) {
    const int kDepth = 1000;
    MObject lParent = MObject::kNullObj;
    for (int i = 0; i < kDepth; ++i) {
        MFnDagNode lFn;
        lParent = lFn.create("transform", ("n" + std::to_string(i)).c_str(), lParent);
    }
    VynVeskPathMap lMap;
    std::vector<std::string> lNames = RecordWalk(lMap, [](void*, int i) { return reinterpret_cast<VynVeskNode*>(uintptr_t(i + 1) * 8); },
                                                 nullptr);
    ASSERT_GE(lNames.size(), static_cast<size_t>(kDepth));
    std::string const& lLeaf = lNames.back();
    EXPECT_EQ(lMap.NodeOf(lMap.IdOf(lLeaf.c_str())), reinterpret_cast<VynVeskNode*>(uintptr_t(lNames.size()) * 8));
    MDagPath lPath;
    ASSERT_TRUE(MFnDagNode(lParent).getPath(lPath));
    EXPECT_EQ(lMap.IdOf(lPath), lMap.IdOf(lLeaf.c_str()));
    EXPECT_TRUE(lMap.IsFirstPath(lMap.IdOf(lPath)));
}

}  // namespace
}  // namespace vynsdk_400
