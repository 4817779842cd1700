// The version-6 "Connections" section (the kinds of "Connect", names the
// registry lacks, repeated lines, cycles, and the hierarchy and materials it
// builds), and the reading of channels and time warps.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/kset.h"
#include "kernel/vyn/kvyn.h"
#include "nativeio/ivynobject.h"
#include "object/kobject.h"
#include "object/kplug.h"
#include "object/kproperty.h"
#include "tests/support/nativewholeread.h"
#include "tests/support/smallstack.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::WriteDefinitions;
using vyntest::WriteField;
using vyntest::WriteObject;

namespace {

using Connect = std::vector<std::string>;

// Fixture that writes a native file from a list of objects and a list of "Connect" lines, reads
// the whole of it into mScene, and then looks the results up by their registered names. Plug and
// Property show the connections between objects, Node shows the hierarchy, so a test can check
// both sides of one line.
struct ConnectionReading : vyntest::NativeWholeRead {
    // Objects as {type, name, subtype}, then the "Connect" lines.
    bool ReadWith(std::vector<std::vector<std::string>> const& pObjects, std::vector<Connect> const& pConnects) {
        return Read(
            [&](KVyn& f) {
                // One definition per type, in order of first appearance: three "Model" objects
                // give a single "Model" entry.
                std::vector<std::string> lTypes;
                for (auto const& lObject : pObjects)
                    if (std::find(lTypes.begin(), lTypes.end(), lObject[0]) == lTypes.end()) lTypes.push_back(lObject[0]);
                WriteDefinitions(f, lTypes);
                WriteField(f, "Objects", NativeBody(), [&](KVyn& o) {
                    for (auto const& lObject : pObjects)
                        WriteObject(o, lObject[0].c_str(), lObject[1].c_str(), lObject[2].c_str());
                });
                WriteField(f, "Connections", NativeBody(), [&](KVyn& c) {
                    for (Connect const& lConnect : pConnects)
                        WriteField(c, "Connect", [&](KVyn& v) {
                            // Each string becomes one more value of the same field, so a Connect
                            // of {"OO"} has a kind but no names, and an empty Connect writes a
                            // field with no values at all. Tests use this to produce short lines.
                            for (std::string const& lValue : lConnect) v.FieldWriteC(lValue.c_str());
                        });
                });
            },
            true);
    }
    // Null when the name isn't registered, so tests assert on the result before relying on it.
    KPlug* Plug(char const* pName) {
        IKObject* lObject = mReader.GetObjectLayer()->ObjectFetch(pName);
        return lObject ? static_cast<KPlug*>(lObject->IQuery(0xDE1947F3ul, 0)) : nullptr;
    }
    // The cast from KPlug to KObject is unchecked, so pOwner has to name something that is a
    // KObject. An unregistered owner and an unknown property both give null.
    KProperty* Property(char const* pOwner, char const* pName) {
        KPlug* lPlug = Plug(pOwner);
        return lPlug ? static_cast<KObject*>(lPlug)->FindPropertyByName(pName) : nullptr;
    }
    // How many times pDst has pSrc among its sources.
    static int Times(KPlug* pSrc, KPlug* pDst) {
        // A null on either side counts as 0, the same as "not connected". A test that expects 0
        // should first show that both plugs exist.
        int lTimes = 0;
        if (pSrc && pDst)
            for (int i = 0; i < pDst->GetSrcCount(); ++i) lTimes += pDst->GetSrc(i) == pSrc;
        return lTimes;
    }
    KVynNode* Node(char const* pName) { return mReader.FindNode(pName); }
};

// Three nodes with no connection among them, so any parent found after a read comes from the
// "Connect" lines of the test.
std::vector<std::vector<std::string>> const kThree = {
    {"Model", "Model::A", "Null"}, {"Model", "Model::B", "Null"}, {"Model", "Model::C", "Null"}};

// Each row is read into a scene of its own and checked from two sides: how often A is a source of
// B or of B's "Visibility", and which parent A's node has. Every row reads with success, even when
// its lines connect nothing, because a bad line is skipped and doesn't fail the file.
TEST_F(ConnectionReading, KindsNamesAndRepeats) {
    struct Case {
        char const* mWhat;
        std::vector<Connect> mConnects;
        int mAUnderB;           // times A is a source of B
        int mAOnBVisibility;    // times A is a source of B's "Visibility"
    };
    Case const kCases[] = {
        {"object to object", {{"OO", "Model::A", "Model::B"}}, 1, 0},
        {"the same line twice connects once", {{"OO", "Model::A", "Model::B"}, {"OO", "Model::A", "Model::B"}}, 1, 0},
        {"object to an existing property", {{"OP", "Model::A", "Model::B", "Visibility"}}, 0, 1},
        {"twice to a property", {{"OP", "Model::A", "Model::B", "Visibility"}, {"OP", "Model::A", "Model::B", "Visibility"}}, 0, 1},
        {"missing property", {{"OP", "Model::A", "Model::B", "NoSuchProperty"}}, 0, 0},
        {"property name absent", {{"OP", "Model::A", "Model::B"}}, 0, 0},
        {"property to object is no connection", {{"PO", "Model::A", "Model::B"}}, 0, 0},
        {"unknown kind", {{"XX", "Model::A", "Model::B"}}, 0, 0},
        {"kind in another case", {{"oo", "Model::A", "Model::B"}}, 0, 0},
        {"unregistered source", {{"OO", "Model::Nobody", "Model::B"}}, 0, 0},
        {"unregistered destination", {{"OO", "Model::A", "Model::Nobody"}}, 0, 0},
        {"names short", {{"OO", "Model::A"}, {"OO"}, {}}, 0, 0},
        {"a bad line does not stop the next", {{"OO", "Model::X", "Model::B"}, {"OO", "Model::A", "Model::B"}}, 1, 0},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mWhat);
        // The fixture's scene is replaced before every row. Otherwise the objects and connections
        // of the row before would still be there and could satisfy, or spoil, the counts.
        mManager.DestroyKVynScene(mScene, true);
        mScene = mManager.CreateKVynScene();
        ASSERT_TRUE(ReadWith(kThree, lCase.mConnects));
        KPlug* lA = Plug("Model::A");
        KPlug* lB = Plug("Model::B");
        ASSERT_NE(nullptr, lA);
        ASSERT_NE(nullptr, lB);
        // Without this check a missing property would make Times return 0, and the rows that
        // expect 0 would pass for the wrong reason.
        ASSERT_NE(nullptr, Property("Model::B", "Visibility"));
        EXPECT_EQ(lCase.mAUnderB, Times(lA, lB));
        EXPECT_EQ(lCase.mAOnBVisibility, Times(lA, Property("Model::B", "Visibility")));
        // An object connection between two models is also a parent link: the source becomes the
        // child. Connecting A to B's property must leave A without a parent.
        EXPECT_EQ(lCase.mAUnderB ? Node("Model::B") : nullptr, Node("Model::A")->GetParent());
    }
}

TEST_F(ConnectionReading, NoSectionOrNoBlockReadsNothing) {
    ASSERT_TRUE(Read(
        [&](KVyn& f) {
            WriteDefinitions(f, {"Model"});
            WriteField(f, "Objects", NativeBody(), [&](KVyn& o) { WriteObject(o, "Model", "Model::A", "Null"); });
            // The field holds the value "OO" directly and has no block, so there are no "Connect"
            // fields inside it to go through. The read still succeeds and A stays without a
            // parent.
            WriteField(f, "Connections", [](KVyn& v) { v.FieldWriteC("OO"); });
        },
        true));
    ASSERT_NE(nullptr, Node("Model::A"));
    EXPECT_EQ(nullptr, Node("Model::A")->GetParent());
}

// Lines take effect in file order, so the line that would close the ring is the one dropped: A
// goes under B and B under C, then C under A is refused and C keeps no parent. The last line
// connects A to itself, which must not make A its own source.
TEST_F(ConnectionReading, ACycleIsRefused) {
    ASSERT_TRUE(ReadWith(kThree, {{"OO", "Model::A", "Model::B"},
                                  {"OO", "Model::B", "Model::C"},
                                  {"OO", "Model::C", "Model::A"},
                                  {"OO", "Model::A", "Model::A"}}));
    KVynNode* lA = Node("Model::A");
    KVynNode* lB = Node("Model::B");
    KVynNode* lC = Node("Model::C");
    EXPECT_EQ(lB, lA->GetParent());
    EXPECT_EQ(lC, lB->GetParent());
    EXPECT_EQ(nullptr, lC->GetParent());
    EXPECT_EQ(0, Times(Plug("Model::A"), Plug("Model::A")));
}

TEST_F(ConnectionReading, NullParentWithMeshChildUnderTheSceneRoot) {
    // "Model::Scene" isn't among the written objects; as a destination it stands for the root node
    // of the scene.
    ASSERT_TRUE(ReadWith({{"Model", "Model::Parent", "Null"}, {"Model", "Model::Child", "Mesh"}},
                         {{"OO", "Model::Child", "Model::Parent"}, {"OO", "Model::Parent", "Model::Scene"}}));
    KVynNode* lParent = Node("Model::Parent");
    KVynNode* lChild = Node("Model::Child");
    ASSERT_NE(nullptr, lParent);
    ASSERT_NE(nullptr, lChild);
    EXPECT_EQ(lParent, lChild->GetParent());
    EXPECT_EQ(mScene->GetRootNode(), lParent->GetParent());
    ASSERT_EQ(1, lParent->GetChildCount());
    EXPECT_EQ(lChild, lParent->GetChild(0));
    // Child is a grandchild of the root, so this finds it only if the search goes below the first
    // level. The name is given without its "Model::" prefix.
    EXPECT_EQ(lChild, mScene->GetRootNode()->FindChild("Child"));
}

TEST_F(ConnectionReading, AMaterialConnectsToAMeshNode) {
    ASSERT_TRUE(ReadWith({{"Model", "Model::Cube", "Mesh"}, {"Material", "Material::Red", ""}},
                         {{"OO", "Material::Red", "Model::Cube"}, {"OO", "Model::Cube", "Model::Scene"}}));
    KPlug* lRed = Plug("Material::Red");
    KPlug* lCube = Plug("Model::Cube");
    ASSERT_NE(nullptr, lRed);
    ASSERT_NE(nullptr, lCube);
    // A material has no place in the node hierarchy, so its connection shows only as a source of
    // the cube, while the cube's own line gives it a parent.
    EXPECT_EQ(1, Times(lRed, lCube));
    EXPECT_EQ(mScene->GetRootNode(), Node("Model::Cube")->GetParent());
}

// Random "Connect" lines over a few objects: never a crash, and every node
// ends with a parent chain that reaches its top without meeting itself.
TEST_F(ConnectionReading, SeededFuzz) {
    // The fixed seed gives the same sequence on every run, so a round that fails can be repeated.
    std::mt19937 lRandom(20261215);
    char const* const kKinds[] = {"OO", "OP", "PO", "", "O"};
    // A mix of registered names, the scene root, an unregistered name, an empty one, and the bare
    // "Visibility", which lets some "OP" lines hit a real property.
    char const* const kNames[] = {"Model::A", "Model::B", "Model::C", "Model::D", "Material::M",
                                  "Model::Scene", "Model::None", "", "Visibility"};
    std::vector<std::vector<std::string>> const kObjects = {{"Model", "Model::A", "Null"},
                                                            {"Model", "Model::B", "Mesh"},
                                                            {"Model", "Model::C", "Null"},
                                                            {"Model", "Model::D", "Null"},
                                                            {"Material", "Material::M", ""}};
    for (int lRound = 0; lRound < 20; ++lRound) {
        SCOPED_TRACE(lRound);
        std::vector<Connect> lConnects;
        int const lLines = static_cast<int>(lRandom() % 24);
        for (int i = 0; i < lLines; ++i) {
            Connect lConnect;
            // From 0 to 4 values: anything from an empty line to a kind with two names and a
            // property.
            int const lValues = static_cast<int>(lRandom() % 5);
            for (int v = 0; v < lValues; ++v)
                lConnect.push_back(v == 0 ? kKinds[lRandom() % 5] : kNames[lRandom() % 9]);
            lConnects.push_back(lConnect);
        }
        mManager.DestroyKVynScene(mScene, true);
        mScene = mManager.CreateKVynScene();
        ASSERT_TRUE(ReadWith(kObjects, lConnects));
        for (char const* lName : {"Model::A", "Model::B", "Model::C", "Model::D"}) {
            KVynNode* lNode = Node(lName);
            ASSERT_NE(nullptr, lNode);
            int lSteps = 0;
            // The step limit catches rings that don't contain lNode itself: with A under B, B
            // under C and C under B, the walk from A never meets A but runs to 10 steps. A sound
            // chain has at most 4, the three other models and the root.
            for (KVynNode* lUp = lNode->GetParent(); lUp && lSteps < 10; lUp = lUp->GetParent(), ++lSteps)
                EXPECT_NE(lNode, lUp) << lName;
            EXPECT_LT(lSteps, 10) << lName;
        }
    }
}

// Many children of the root and a deep chain, read with a small stack: no
// recursion along the chain, and the repeat check stays on the short side.
TEST_F(ConnectionReading, WideAndDeepHierarchies) {
    int const kCount = 600;
    int const kWide = 100;
    std::vector<std::vector<std::string>> lObjects;
    std::vector<Connect> lConnects;
    for (int i = 0; i < kCount; ++i) {
        std::string const lName = "Model::N" + std::to_string(i);
        lObjects.push_back({"Model", lName, "Null"});
        // N0 hangs from the scene and each later node from the one before it, so N599 ends up 600
        // levels below the root.
        lConnects.push_back({"OO", lName, i == 0 ? std::string("Model::Scene") : "Model::N" + std::to_string(i - 1)});
    }
    for (int i = 0; i < kWide; ++i) {
        std::string const lName = "Model::W" + std::to_string(i);
        lObjects.push_back({"Model", lName, "Null"});
        lConnects.push_back({"OO", lName, "Model::Scene"});
    }
    // Closing the chain into a ring is refused.
    lConnects.push_back({"OO", "Model::N0", "Model::N" + std::to_string(kCount - 1)});
    bool lRead = false;
    vyntest::OnSmallStack([&] { lRead = ReadWith(lObjects, lConnects); }, 128 * 1024);
    ASSERT_TRUE(lRead);
    // The 100 wide nodes plus N0. If the closing line had been accepted, N0 would have moved under
    // N599 and the root would have only 100 children.
    EXPECT_EQ(kWide + 1, mScene->GetRootNode()->GetChildCount());
    KVynNode* lDeepest = Node(("Model::N" + std::to_string(kCount - 1)).c_str());
    ASSERT_NE(nullptr, lDeepest);
    int lDepth = 0;
    // Counts the nodes from N599 up to N0, leaving out the root. The walk ends only at the root or
    // at a null parent, so it depends on the ring having been refused.
    for (KVynNode* lNode = lDeepest; lNode && lNode != mScene->GetRootNode(); lNode = lNode->GetParent()) ++lDepth;
    EXPECT_EQ(kCount, lDepth);
}

}  // namespace

namespace {

// A node with a curve of pKeys linear keys, half a second apart, with values 1, 2, 3 and so on; 3
// keys lie at 0, 0.5 and 1 s. With pKeys 0 the curve exists but is empty. The caller must destroy
// the node or add it to a tree.
KFCurveNode* KeyedLeaf(char const* pName, int pKeys) {
    KFCurveNode* lNode = KFCurveNodeCreate(pName);
    lNode->FCurveSet(KFCurveCreate(), false);
    KFCurve* lCurve = lNode->FCurveGet();
    // The keys are reached by index between KeyModifyBegin and KeyModifyEnd, and both get the same
    // count, so indexes below pKeys are the valid ones.
    lCurve->KeyModifyBegin(pKeys);
    for (int i = 0; i < pKeys; ++i) {
        KFCurveKey* lKey = lCurve->KeyGetPtr(i);
        lKey->Init();
        KTime lTime;
        lTime.SetSecondDouble(i * 0.5);
        lKey->Set(lTime, static_cast<float>(i + 1), KFCURVE_INTERPOLATION_LINEAR, KFCURVE_TANGEANT_AUTO);
    }
    lCurve->KeyModifyEnd(pKeys);
    return lNode;
}

// Gives -1 for a missing node or a node without a curve, which keeps those apart from a curve with
// 0 keys.
int Keys(KFCurveNode* pNode) { return pNode && pNode->FCurveGet() ? pNode->FCurveGet()->KeyGetCount() : -1; }

// Fixture that leaves the written file open in mFile, so a test can call one reading method of
// mReader on it directly instead of reading a whole scene.
struct ChannelReading : vyntest::NativeWholeRead {
    // The main section written through pBody, then open in mFile.
    void Open(NativeBody const& pBody) {
        std::string lPath = vyntest::WriteNativeFile(mDir, "c" + std::to_string(mFiles++) + ".vyn", 6000, true, pBody);
        ASSERT_TRUE(mFile.ProjectOpen(lPath.c_str(), false, true, nullptr));
    }
    KVyn mFile;
};

// The tree starts with an empty "A" and no "B". Reading must fill the existing child, keeping the
// same pointer, and create the one that is absent.
TEST_F(ChannelReading, EveryChannelGoesToTheChildOfItsName) {
    KFCurveNode* lA = KeyedLeaf("A", 3);
    KFCurveNode* lB = KeyedLeaf("B", 2);
    Open([&](KVyn& f) {
        lA->VynStore(&f);
        lB->VynStore(&f);
    });
    // The leaves are used by the lambda while Open writes the file, so they can go only after it
    // returns.
    lA->Destroy();
    lB->Destroy();
    KFCurveNode* lTree = KFCurveNodeCreate("Take");
    KFCurveNode* lOld = KeyedLeaf("A", 0);
    lTree->Add(lOld);
    ASSERT_TRUE(mReader.ReadAnimation(mFile, lTree));
    ASSERT_EQ(2, lTree->GetCount());
    EXPECT_EQ(lOld, lTree->Get(lTree->Find("A")));
    EXPECT_EQ(3, Keys(lTree->Get(lTree->Find("A"))));
    ASSERT_GE(lTree->Find("B"), 0);
    EXPECT_EQ(2, Keys(lTree->Get(lTree->Find("B"))));
    // Nothing left to read; a null tree reads nothing.
    EXPECT_TRUE(mReader.ReadAnimation(mFile, lTree));
    EXPECT_EQ(2, lTree->GetCount());
    EXPECT_TRUE(mReader.ReadAnimation(mFile, nullptr));
    lTree->Destroy();
}

// The different key counts tell which warp was kept: 2 keys under number 7 mean the first block
// won, since the repeat has 4. Numbers 8 and 9 give no channel and so no entry, which leaves 7 and
// -2.
TEST_F(ChannelReading, TimeWarpsByNumberFirstOneKept) {
    KFCurveNode* lWarp = KeyedLeaf("warp", 2);
    KFCurveNode* lOther = KeyedLeaf("other", 4);
    Open([&](KVyn& f) {
        WriteField(f, "TimeWarps", NativeBody(), [&](KVyn& t) {
            vyntest::WriteInts(t, "Version", {100});
            WriteField(t, "TW", [](KVyn& v) { v.FieldWriteI(7); }, [&](KVyn& b) { lWarp->VynStore(&b); });
            // The same number again, a block without a channel, no block.
            WriteField(t, "TW", [](KVyn& v) { v.FieldWriteI(7); }, [&](KVyn& b) { lOther->VynStore(&b); });
            WriteField(t, "TW", [](KVyn& v) { v.FieldWriteI(8); }, [](KVyn& b) { vyntest::WriteInts(b, "Nothing", {1}); });
            WriteField(t, "TW", [](KVyn& v) { v.FieldWriteI(9); });
            WriteField(t, "TW", [](KVyn& v) { v.FieldWriteI(-2); }, [&](KVyn& b) { lOther->VynStore(&b); });
        });
    });
    lWarp->Destroy();
    lOther->Destroy();
    KSet lSet;
    ASSERT_TRUE(mReader.ReadTimeWarps(mFile, lSet));
    ASSERT_EQ(2, lSet.GetCount());
    KFCurveNode* lSeven = reinterpret_cast<KFCurveNode*>(lSet.Get(7));
    // The set is keyed by the 32-bit pattern of the number, widened without sign: -2 is looked up
    // as 4294967294. A direct cast to uintptr_t would give another key on 64-bit platforms.
    KFCurveNode* lMinus = reinterpret_cast<KFCurveNode*>(lSet.Get(static_cast<uintptr_t>(static_cast<uint32_t>(-2))));
    EXPECT_EQ(2, Keys(lSeven));
    EXPECT_EQ(4, Keys(lMinus));
    EXPECT_EQ(0u, lSet.Get(8));
    // The set stores the nodes as plain integers, so the test destroys them itself.
    if (lSeven) lSeven->Destroy();
    if (lMinus) lMinus->Destroy();
}

TEST_F(ChannelReading, NoTimeWarpsAddsNothing) {
    // A file without the section counts as a successful read and leaves the set empty.
    Open([](KVyn& f) { vyntest::WriteInts(f, "Other", {1}); });
    KSet lSet;
    EXPECT_TRUE(mReader.ReadTimeWarps(mFile, lSet));
    EXPECT_EQ(0, lSet.GetCount());
}

// A warp from (0 s, 0) to (1 s, 1), linear: local time equals time.
KFCurveNode* IdentityWarp() {
    KFCurveNode* lWarp = KFCurveNodeCreate("warp");
    lWarp->FCurveSet(KFCurveCreate(), false);
    KFCurve* lCurve = lWarp->FCurveGet();
    lCurve->KeyModifyBegin(2);
    for (int i = 0; i < 2; ++i) {
        KFCurveKey* lKey = lCurve->KeyGetPtr(i);
        lKey->Init();
        KTime lTime;
        lTime.SetSecondDouble(i);
        lKey->Set(lTime, static_cast<float>(i), KFCURVE_INTERPOLATION_LINEAR, KFCURVE_TANGEANT_AUTO);
    }
    lCurve->KeyModifyEnd(2);
    // Held by the test as well as by the nodes it is set on.
    lWarp->IncReferenceCount();
    return lWarp;
}

void Release(KFCurveNode* pWarp) {
    // Gives back the reference the test took with IncReferenceCount before handing the warp over.
    // The tests call this after destroying the nodes that carry the warp, and the pointer must not
    // be used afterwards.
    pWarp->DecReferenceCount();
    KFCurveNodeReleaseTimeWarp(pWarp);
}

TEST_F(ChannelReading, AnIdentityWarpResamplesOneKeyPerFrame) {
    KFCurveNode* lWarp = IdentityWarp();
    KFCurveNode* lNode = KeyedLeaf("X", 3);  // 1, 2, 3 at 0, 0.5, 1 s, linear
    lNode->TimeWarpSet(lWarp);
    mReader.MergeTimeWarpWithoutLayer(lNode, lWarp);
    // The warp is now part of the keys, so leaving it on the node would apply it a second time.
    EXPECT_EQ(nullptr, lNode->TimeWarpGet());
    KFCurve* lCurve = lNode->FCurveGet();
    // One second at 30 frames gives keys at frames 0 to 29; the end of the warp at 1 s gets no key
    // of its own.
    ASSERT_EQ(30, lCurve->KeyGetCount());
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        // Dividing first makes each expected time a whole multiple of one frame's length.
        EXPECT_EQ(KTime::kOneSecond / 30 * i, lCurve->KeyGetPtr(i)->GetTime().Get());
        // The source curve rises from 1 to 3 over the second: frame 15 is at 0.5 s and gives 2,
        // the value of the middle key.
        EXPECT_NEAR(1.0 + 2.0 * i / 30.0, lCurve->KeyGetPtr(i)->GetValue(), 1e-4);
    }
    lNode->Destroy();
    Release(lWarp);
}

// A single key spans no time, so there is nothing to resample over: the three keys stay as they
// were, but the warp is still taken off the node.
TEST_F(ChannelReading, AWarpOfOneKeyLeavesTheKeysAndIsRemoved) {
    KFCurveNode* lWarp = KeyedLeaf("warp", 1);
    // KeyedLeaf takes no reference for the test as IdentityWarp does, so it is taken here to match
    // the one Release gives back.
    lWarp->IncReferenceCount();
    KFCurveNode* lNode = KeyedLeaf("X", 3);
    lNode->TimeWarpSet(lWarp);
    mReader.MergeTimeWarpWithoutLayer(lNode, lWarp);
    EXPECT_EQ(nullptr, lNode->TimeWarpGet());
    EXPECT_EQ(3, Keys(lNode));
    lNode->Destroy();
    Release(lWarp);
}

// X sits below the node that carries the warp and is resampled to 30 keys, while its neighbour Y,
// outside that node, keeps its 3.
TEST_F(ChannelReading, AWarpTakesEffectOnTheChildrenOfItsNode) {
    KFCurveNode* lWarp = IdentityWarp();
    KFCurveNode* lTree = KFCurveNodeCreate("Take");
    KFCurveNode* lCarrier = KFCurveNodeCreate("Carrier");
    lTree->Add(lCarrier);
    lCarrier->TimeWarpSet(lWarp);
    KFCurveNode* lChild = KeyedLeaf("X", 3);
    lCarrier->Add(lChild);
    KFCurveNode* lOutside = KeyedLeaf("Y", 3);
    lTree->Add(lOutside);
    mReader.MergeLayerAndTimeWarp(lTree, nullptr);
    EXPECT_EQ(30, Keys(lChild));
    EXPECT_EQ(3, Keys(lOutside));
    // Unlike MergeTimeWarpWithoutLayer, which takes the warp off the node it is given, this call
    // leaves it on the carrier.
    EXPECT_EQ(lWarp, lCarrier->TimeWarpGet());
    lTree->Destroy();
    Release(lWarp);
}

}  // namespace
