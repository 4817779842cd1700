// The camera switcher's "Switcher" section read from hand-made files, and
// its index curves renumbered to the reading scene's camera order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncameraswitcher.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "nativeio/ivynobject.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "tests/support/nativefile.h"
#include "tests/support/nativereader.h"
#include "tests/support/nativewholeread.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::WriteField;
using vyntest::WriteInts;

namespace {

// Reads the section on its own, without a whole file read: OpenWith puts the reader into the main
// section of a small file and the test then calls the section reader directly. The scene is made
// once per test, so several ReadSection calls in one test land in the same switcher. A test that
// loops must put back the names and the default index it depends on.
struct SwitcherReading : vyntest::NativeReaderTest {
    SwitcherReading() : mScene(mManager.CreateKVynScene()) {}

    // The camera switcher is reached as a node whose attribute holds the name list and the default
    // index. The cast is unchecked, so it relies on the scene having given that node a
    // KVynCameraSwitcher.
    KVynCameraSwitcher& Switcher() {
        return *static_cast<KVynCameraSwitcher*>(mScene->GetCameraSwitcher()->GetNodeAttribute());
    }
    // Copies the names into strings so that a comparison of two lists checks content, order and
    // length at once.
    std::vector<std::string> Names() {
        std::vector<std::string> lNames;
        for (int i = 0; i < Switcher().GetCameraNameCount(); ++i) lNames.push_back(Switcher().GetCameraName(i));
        return lNames;
    }
    // A main section holding pSwitcher, then a marker field that must still
    // be found after the switcher was read.
    void ReadSection(NativeBody const& pSwitcher, bool pVersion5, bool pBinary) {
        IVynObject& lFile = OpenWith(
            [&](KVyn& f) {
                // An empty NativeBody writes no section at all, which is how the "no section" row
                // of the table is made. The marker is written in either case.
                if (pSwitcher) pSwitcher(f);
                WriteInts(f, "After", {7});
            },
            pVersion5, pBinary);
        mReader.ReadCameraSwitcher(*mScene);
        EXPECT_TRUE(lFile.FieldReadBegin("After"));
        EXPECT_EQ(7, lFile.FieldReadI());
        lFile.FieldReadEnd();
    }

    KVynScene* mScene;
};

// The field gets an empty value list and carries its data in the block alone. pBlock is captured
// by copy because the returned body runs after this call has ended, when a lambda passed in as a
// temporary would be gone.
NativeBody SwitcherBlock(NativeBody const& pBlock) {
    return [pBlock](KVyn& f) { WriteField(f, "Switcher", NativeBody(), pBlock); };
}

TEST_F(SwitcherReading, BlockGivesDefaultIndexAndNamesInEveryForm) {
    NativeBody const lBlock = SwitcherBlock([](KVyn& f) {
        WriteInts(f, "CameraId", {2});
        // One field with two values, not two fields: the order of the values is the order of the
        // names. The second name has a space in it, which must survive the text form as well as
        // the binary one.
        f.FieldWriteBegin("CameraIndexName");
        f.FieldWriteC("Model::B");
        f.FieldWriteC("Model::A cam");
        f.FieldWriteEnd();
    });
    for (bool lVersion5 : {true, false}) {
        for (bool lBinary : {true, false}) {
            SCOPED_TRACE(std::string(lVersion5 ? "v5 " : "v6 ") + (lBinary ? "binary" : "text"));
            Switcher().ClearCameraNames();
            // The reader has to replace the list, not add to it. If it appended, Names() would
            // start with "Model::Stale" and the comparison below would fail.
            Switcher().AddCameraName("Model::Stale");
            ReadSection(lBlock, lVersion5, lBinary);
            EXPECT_EQ(2, Switcher().GetDefaultCameraIndex());
            EXPECT_EQ((std::vector<std::string>{"Model::B", "Model::A cam"}), Names());
        }
    }
}

TEST_F(SwitcherReading, AbsentPartsTable) {
    struct Case {
        char const* mName;
        NativeBody mBody;
        int mDefault;
        std::vector<std::string> mNames;
    } const kCases[] = {
        // No section, or a field without a block: the switcher as it was.
        {"no section", NativeBody(), 5, {"Model::Old"}},
        {"no block", [](KVyn& f) { WriteInts(f, "Switcher", {3}); }, 5, {"Model::Old"}},
        // A block: the default index defaults to 0 and the old names go.
        {"empty block", SwitcherBlock([](KVyn& f) { WriteInts(f, "Other", {1}); }), 0, {}},
        {"id without value", SwitcherBlock([](KVyn& f) { WriteInts(f, "CameraId", {}); }), 0, {}},
        {"names without value", SwitcherBlock([](KVyn& f) {
             // The two fields are handled apart from each other: the 4 is stored although the
             // names field that follows is empty, and "Model::Old" is still removed.
             WriteInts(f, "CameraId", {4});
             WriteInts(f, "CameraIndexName", {});
         }),
         4,
         {}},
    };
    // Each row starts from index 5 and one old name, so the outcomes can be told apart: 5 means
    // the switcher was left alone, 0 means a block was read without a usable index, and 4 means
    // the value came from the file.
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        Switcher().ClearCameraNames();
        Switcher().AddCameraName("Model::Old");
        Switcher().SetDefaultCameraIndex(5);
        ReadSection(lCase.mBody, false, true);
        EXPECT_EQ(lCase.mDefault, Switcher().GetDefaultCameraIndex());
        EXPECT_EQ(lCase.mNames, Names());
    }
}

// Combines the smallest possible index with a long name list, then renumbers with that list in
// place.
TEST_F(SwitcherReading, HostileValuesStayBounded) {
    // Many names: each one the field holds, no more.
    int const kCount = 5000;
    ReadSection(SwitcherBlock([&](KVyn& f) {
                    WriteInts(f, "CameraId", {std::numeric_limits<int>::min()});
                    f.FieldWriteBegin("CameraIndexName");
                    for (int i = 0; i < kCount; ++i) f.FieldWriteC(("Model::C" + std::to_string(i)).c_str());
                    f.FieldWriteEnd();
                }),
                false, true);
    // Must stop the test on failure, because the next line asks for the last name by position and
    // would be out of range with a shorter list.
    ASSERT_EQ(kCount, Switcher().GetCameraNameCount());
    EXPECT_STREQ("Model::C4999", Switcher().GetCameraName(kCount - 1));
    // Accepts the negative value as it was read or a value raised to 0. What matters is that
    // INT_MIN does not turn into a positive index.
    EXPECT_LE(Switcher().GetDefaultCameraIndex(), 0);
    // Nothing in the scene has those names: no index moves.
    KFCurve* lCurve = mScene->GetCameraSwitcher()->GetDefaultTakeNode()->GetCameraIndex();
    ASSERT_NE(nullptr, lCurve);
    // Indices count from 1, so 3 does stand for a name in the list, "Model::C2". It stays 3
    // because no camera in the scene answers to that name, not because it is out of range.
    lCurve->SetValue(3.0f);
    mReader.ReorderCameraSwitcherIndices(*mScene);
    EXPECT_FLOAT_EQ(3.0f, lCurve->GetValue());
}

// ---- Renumbering

struct SwitcherRenumbering : ::testing::Test {
    // No file is opened here. Renumbering needs just the switcher's name list, the scene's cameras
    // and the index curves, so these tests build all three by hand and call
    // ReorderCameraSwitcherIndices directly.
    SwitcherRenumbering() : mImporter(mManager), mReader(mManager, mImporter), mScene(mManager.CreateKVynScene()) {}

    // Without pCamera the node gets no attribute, which makes it a group or a non-camera with a
    // matching name. Children are added in call order, and that order decides the camera numbers
    // the tests expect. The check is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    KVynNode* Child(KVynNode* pParent, char const* pName, bool pCamera) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        if (pCamera) lNode->SetNodeAttribute(mManager.CreateKVynCamera());
        EXPECT_TRUE(pParent->AddChild(lNode));
        return lNode;
    }
    KVynCameraSwitcher& Switcher() {
        return *static_cast<KVynCameraSwitcher*>(mScene->GetCameraSwitcher()->GetNodeAttribute());
    }
    // Every take node of the switcher has its own index curve, so renumbering has to visit them
    // all.
    KFCurve* Curve(int pTake) { return mScene->GetCameraSwitcher()->GetTakeNode(pTake)->GetCameraIndex(); }

    // Members are constructed in the order they are declared. The manager has to stay first and
    // the importer ahead of the reader, since the constructor passes them on to the members below.
    KVynSdkManager mManager;
    KVynImporter mImporter;
    KVynReaderVyn mReader;
    KVynScene* mScene;
};

// The scene's order is A = 1, B = 2, and the name list says B = 1, A = 2. A stored 1 means B and
// becomes 2; a stored 2 means A and becomes 1. Indices 3 and 4 name no camera of the scene and are
// kept.
TEST_F(SwitcherRenumbering, IndexesFollowTheScenesCameraOrder) {
    // Gathered depth first: A (under a group) before B; "Model::Light" is
    // not a camera even though a name matches.
    KVynNode* lGroup = Child(mScene->GetRootNode(), "Group", false);
    Child(lGroup, "A", true);
    Child(mScene->GetRootNode(), "B", true);
    Child(mScene->GetRootNode(), "Light", false);
    // A later camera of the same name: the first one counts.
    KVynNode* lSecondB = Child(mScene->GetRootNode(), "Other", true);
    // This node is the scene's third camera. If the last match won instead of the first, a stored
    // 1 would become 3 and not 2.
    lSecondB->SetName("Model::B");
    ASSERT_STREQ("Model::B", lSecondB->GetName());
    ASSERT_TRUE(mScene->CreateTake("Walk"));
    // The loops below ask for take nodes 0 and 1, so both have to exist.
    ASSERT_EQ(2, mScene->GetCameraSwitcher()->GetTakeNodeCount());

    // The writer's order: B, A, a camera this scene lacks, a non-camera.
    char const* const kNames[] = {"Model::B", "Model::A", "Model::Gone", "Model::Light"};
    for (char const* lName : kNames) Switcher().AddCameraName(lName);

    float const kNaN = std::numeric_limits<float>::quiet_NaN();
    float const kInf = std::numeric_limits<float>::infinity();
    // A fraction is cut off before the lookup: 2.7 counts as 2, which is A, and becomes 1. A value
    // that finds no camera keeps its fraction: 0.5 and 4.99 come back unchanged. 1e10 and the
    // infinities do not fit an int, and converting them would be undefined in C++, so the range
    // has to be tested before the conversion.
    struct Case {
        float mValue;
        float mExpected;
    } const kCases[] = {
        {1.0f, 2.0f},  {2.0f, 1.0f},   {2.7f, 1.0f},  {1.2f, 2.0f},   {3.0f, 3.0f},   {4.0f, 4.0f},
        {5.0f, 5.0f},  {0.0f, 0.0f},   {0.5f, 0.5f},  {-1.0f, -1.0f}, {1e10f, 1e10f}, {-kInf, -kInf},
        {kInf, kInf},  {4.99f, 4.99f},
    };
    int const kCaseCount = static_cast<int>(sizeof(kCases) / sizeof(kCases[0]));
    for (int t = 0; t < 2; ++t) {
        KFCurve* lCurve = Curve(t);
        ASSERT_NE(nullptr, lCurve);
        // The curve's own value is stored apart from its keys and must be renumbered too. The two
        // takes start from different values so that one curve cannot pass for the other.
        lCurve->SetValue(t == 0 ? 1.0f : 2.0f);
        lCurve->KeyModifyBegin();
        for (int i = 0; i < kCaseCount; ++i) lCurve->KeyAppendFast(KTime(10 * (i + 1)), kCases[i].mValue);
        // NaN is kept out of the table because it compares unequal even to itself; the EXPECT_EQ
        // on the key values could not succeed for it. It goes in as the last key and is checked
        // with isnan.
        lCurve->KeyAppendFast(KTime(10 * (kCaseCount + 1)), kNaN);
        lCurve->KeyModifyEnd();
    }

    mReader.ReorderCameraSwitcherIndices(*mScene);

    // Since 1 and 2 trade places, a curve renumbered twice would be back at its old values. The
    // check therefore also shows that each curve is handled once.
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        KFCurve* lCurve = Curve(t);
        EXPECT_FLOAT_EQ(t == 0 ? 2.0f : 1.0f, lCurve->GetValue());
        ASSERT_EQ(kCaseCount + 1, lCurve->KeyGetCount());
        for (int i = 0; i < kCaseCount; ++i) {
            SCOPED_TRACE(kCases[i].mValue);
            EXPECT_EQ(kCases[i].mExpected, lCurve->KeyGet(i).GetValue());
            // Only values may change: the key count and the key times have to be the same as
            // before.
            EXPECT_EQ(KTime(10 * (i + 1)), lCurve->KeyGet(i).GetTime());
        }
        EXPECT_TRUE(std::isnan(lCurve->KeyGet(kCaseCount).GetValue()));
    }
}

// An empty name list gives no old order to translate from. Both 2 and 1 would be valid camera
// numbers here, and they still have to stay.
TEST_F(SwitcherRenumbering, WithoutNamesNothingMoves) {
    Child(mScene->GetRootNode(), "B", true);
    Child(mScene->GetRootNode(), "A", true);
    KFCurve* lCurve = Curve(0);
    lCurve->SetValue(2.0f);
    lCurve->KeyAppendFast(KTime(5), 1.0f);
    mReader.ReorderCameraSwitcherIndices(*mScene);
    EXPECT_FLOAT_EQ(2.0f, lCurve->GetValue());
    EXPECT_FLOAT_EQ(1.0f, lCurve->KeyGet(0).GetValue());
}

TEST_F(SwitcherRenumbering, ManyCamerasReversed) {
    // Linear in cameras and names: a reversed list maps k to n + 1 - k.
    int const kCount = 400;
    // The scene holds C0 to C399 as cameras 1 to 400, while the names are added from C399 down.
    // Stored index 1 therefore means C399, which is camera 400, and stored index 400 means C0,
    // which is camera 1.
    for (int i = 0; i < kCount; ++i) Child(mScene->GetRootNode(), ("C" + std::to_string(i)).c_str(), true);
    for (int i = kCount - 1; i >= 0; --i) Switcher().AddCameraName(("Model::C" + std::to_string(i)).c_str());
    KFCurve* lCurve = Curve(0);
    lCurve->SetValue(1.0f);
    lCurve->KeyModifyBegin();
    for (int i = 0; i < kCount; ++i) lCurve->KeyAppendFast(KTime(i + 1), float(i + 1));
    lCurve->KeyModifyEnd();
    mReader.ReorderCameraSwitcherIndices(*mScene);
    EXPECT_FLOAT_EQ(float(kCount), lCurve->GetValue());
    for (int i = 0; i < kCount; ++i) ASSERT_FLOAT_EQ(float(kCount - i), lCurve->KeyGet(i).GetValue()) << i;
}

// ---- Whole reads

struct SwitcherWholeRead : vyntest::NativeWholeRead {};

TEST_F(SwitcherWholeRead, SectionReachesTheSwitcherInBothLayouts) {
    // The reference is taken once and used after both reads, so it relies on Read filling the
    // scene's switcher in place instead of making a new one.
    auto& lSwitcher = *static_cast<KVynCameraSwitcher*>(mScene->GetCameraSwitcher()->GetNodeAttribute());
    for (bool lVersion6 : {true, false}) {
        SCOPED_TRACE(lVersion6 ? "v6" : "v5");
        ASSERT_TRUE(Read(
            [&](KVyn& f) {
                // Object definitions belong to the version-6 layout; the section itself is written
                // the same way for both.
                if (lVersion6) vyntest::WriteDefinitions(f, {});
                WriteField(f, "Switcher", NativeBody(), [](KVyn& g) {
                    WriteInts(g, "CameraId", {2});
                    g.FieldWriteBegin("CameraIndexName");
                    g.FieldWriteC("Model::B");
                    g.FieldWriteC("Model::A");
                    g.FieldWriteEnd();
                });
            },
            lVersion6));
        // Still 2 after the second pass, although the first pass already left two names in the
        // same switcher.
        ASSERT_EQ(2, lSwitcher.GetCameraNameCount());
        EXPECT_STREQ("Model::B", lSwitcher.GetCameraName(0));
        EXPECT_STREQ("Model::A", lSwitcher.GetCameraName(1));
        // The file's cameras are not in this scene: the index stays.
        EXPECT_EQ(2, lSwitcher.GetDefaultCameraIndex());
    }
}

// ---- Damaged files, seeded

TEST(SwitcherFuzz, SeededDamageNeverBreaksTheSwitcher) {
    vyntest::TempDir lDir;
    auto const lBody = [](KVyn& f) {
        WriteField(f, "Switcher", NativeBody(), [](KVyn& g) {
            WriteInts(g, "CameraId", {2});
            g.FieldWriteBegin("CameraIndexName");
            for (char const* lName : {"Model::B", "Model::A", "Model::C"}) g.FieldWriteC(lName);
            g.FieldWriteEnd();
        });
    };
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        std::string const lPath = vyntest::WriteNativeFile(lDir, "base.vyn", 6000, lBinary, lBody);
        std::vector<uint8_t> const lBase = vyntest::ReadBytes(lPath);
        ASSERT_GT(lBase.size(), 300u);
        // Fixed seeds, one for each format, make a failure repeatable. Every draw counts: adding
        // or removing a call to lRandom changes all the damage that follows it.
        std::mt19937 lRandom(lBinary ? 7251u : 7252u);
        size_t const lFrom = 150;
        size_t const lTo = lBinary ? lBase.size() - 200 : lBase.size();
        int lRead = 0;
        for (int lRound = 0; lRound < 100; ++lRound) {
            std::vector<uint8_t> lBytes = lBase;
            int const lEdits = 1 + static_cast<int>(lRandom() % 6);
            for (int e = 0; e < lEdits; ++e) {
                // Edits begin inside [lFrom, lTo), so the first 150 bytes, and in the binary form
                // the last 200, stay as they were written.
                size_t const lAt = lFrom + lRandom() % (lTo - lFrom);
                if (lRandom() % 2) {
                    lBytes[lAt] = static_cast<uint8_t>(lRandom());
                } else {
                    static uint8_t const kHuge[] = {0xFF, 0xFF, 0xFF, 0x7F};
                    // The second condition keeps the overwrite inside the window: when lAt is lTo
                    // - 1, just one byte is written.
                    for (size_t i = 0; i < 4 && lAt + i < lTo; ++i) lBytes[lAt + i] = kHuge[i];
                }
            }
            std::string const lDamaged = lDir.File("d.vyn");
            ASSERT_TRUE(vyntest::WriteBytes(lDamaged, lBytes));

            KVynSdkManager lManager;
            KVynImporter lImporter(lManager);
            KVynReaderVyn lReader(lManager, lImporter);
            KVynScene* lScene = lManager.CreateKVynScene();
            // With undamaged names, "Model::B" and "Model::A" find their cameras and "Model::C"
            // finds none, so both outcomes of the lookup can occur.
            for (char const* lName : {"A", "B"}) {
                KVynNode* lNode = lManager.CreateKVynNode(lName);
                lNode->SetNodeAttribute(lManager.CreateKVynCamera());
                lScene->GetRootNode()->AddChild(lNode);
            }
            // A file that will not open is an accepted result of the damage and ends the round.
            if (!lReader.FileOpen(lDamaged.c_str())) continue;
            if (lReader.GetObjectLayer()->ProjectOpenMainSection()) {
                lReader.GetObjectLayer()->SetIsBeforeVersion6(false);
                lReader.ReadCameraSwitcher(*lScene);
                // Gives the renumbering a key to work on. Its result depends on the damage, so no
                // value is checked; the round passes if the calls return.
                lScene->GetCameraSwitcher()->GetDefaultTakeNode()->GetCameraIndex()->KeyAppendFast(KTime(1), 2.0f);
                lReader.ReorderCameraSwitcherIndices(*lScene);
                ++lRead;
            }
            // Stands outside the condition above, so the file is also closed when its main section
            // could not be opened.
            lReader.FileClose();
        }
        // Without this the test would pass even if every damaged copy had been refused and the
        // section never read.
        EXPECT_GT(lRead, 0);
    }
}

}  // namespace
