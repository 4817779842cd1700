// Bind, rest and character poses: the pose entries with their defaults and
// counts, which pose kinds each section reader takes, the nested scene of a
// character pose with its own options, the enclosing read going on intact
// after it, and hostile files (huge counts, character poses nested deep).
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "character/kvyncharacterpose.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/vyn/kvyn.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynnode.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/nativefile.h"
#include "tests/support/nativereader.h"
#include "tests/support/nativewholeread.h"
#include "tests/support/smallstack.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::WriteDefinitions;
using vyntest::WriteDoubles;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteModel;
using vyntest::WriteObject;
using vyntest::WriteString;

namespace {

// ---- File pieces

struct PoseNodeSpec {
    char const* mNode;
    std::vector<double> mMatrix;  // empty: no "Matrix"
    int mLocal;                   // -1: no "Local"
    bool mBlock = true;           // false: a "PoseNode" without a block
};

// With mBlock false the name becomes the field's own value, and mMatrix and mLocal are not looked
// at. Otherwise "Matrix" gets exactly as many values as the vector holds, so {5.0, 6.0} gives a
// field that ends after two of the sixteen.
void WritePoseNode(KVyn& pFile, PoseNodeSpec const& pNode) {
    if (!pNode.mBlock) {
        WriteString(pFile, "PoseNode", pNode.mNode);
        return;
    }
    WriteField(pFile, "PoseNode", NativeBody(), [&](KVyn& f) {
        WriteString(f, "Node", pNode.mNode);
        if (!pNode.mMatrix.empty()) {
            f.FieldWriteBegin("Matrix");
            for (double lValue : pNode.mMatrix) f.FieldWriteD(lValue);
            f.FieldWriteEnd();
        }
        if (pNode.mLocal >= 0) WriteInts(f, "Local", {pNode.mLocal});
    });
}

// Pose data: "NbPoseNodes" (none when negative) and the nodes.
void WritePoseData(KVyn& pFile, int pCount, std::vector<PoseNodeSpec> const& pNodes) {
    // The count is written as given and is not checked against pNodes, so a test can announce
    // three nodes and write two, or write nodes with no count at all.
    if (pCount >= 0) WriteInts(pFile, "NbPoseNodes", {pCount});
    for (PoseNodeSpec const& lNode : pNodes) WritePoseNode(pFile, lNode);
}

// A version-5 "Pose" field of a type, its block's rest through pBody.
void WritePose(KVyn& pFile, char const* pName, char const* pType, NativeBody const& pBody = NativeBody()) {
    // The name is the field's value and the type is a field inside the block. A null pType leaves
    // "Type" out, and an empty pBody leaves a block that holds at most the type.
    WriteField(
        pFile, "Pose", [&](KVyn& f) { f.FieldWriteC(pName); },
        [&](KVyn& f) {
            if (pType) WriteString(f, "Type", pType);
            if (pBody) pBody(f);
        });
}

// The single entry has neither "Matrix" nor "Local", so whatever is read for them comes from the
// reader's defaults.
void WriteBindPose(KVyn& pFile, char const* pName, char const* pNode) {
    WritePose(pFile, pName, "BindPose", [&](KVyn& f) { WritePoseData(f, 1, {{pNode, {}, -1}}); });
}

// A version-5 character pose whose "PoseScene" block is pScene.
void WriteCharacterPose(KVyn& pFile, char const* pName, NativeBody const& pScene) {
    WritePose(pFile, pName, "CharacterPose", [&](KVyn& f) { WriteField(f, "PoseScene", NativeBody(), pScene); });
}

// In the version-5 files of these tests the poses and the scene info go inside this block, while
// the models stand beside it at the top level.
void WritePersistence(KVyn& pFile, NativeBody const& pBody) {
    WriteField(pFile, "SceneGenericPersistence", NativeBody(), pBody);
}

// A version-6 "Connections" block joining children to parents.
void WriteConnections(KVyn& pFile, std::vector<std::pair<char const*, char const*>> const& pLinks) {
    WriteField(pFile, "Connections", NativeBody(), [&](KVyn& c) {
        // The child comes first and the parent second: {"Model::B", "Model::A"} puts B under A, as
        // the version-6 test further down checks through GetParent.
        for (auto const& lLink : pLinks)
            WriteField(c, "Connect", [&](KVyn& v) {
                v.FieldWriteC("OO");
                v.FieldWriteC(lLink.first);
                v.FieldWriteC(lLink.second);
            });
    });
}

// A version-6 scene with one model under the root and, when pPose is given,
// a character pose object whose block is pPose (read before the model).
void WriteV6Scene(KVyn& pFile, char const* pModel, NativeBody const& pPose) {
    // "Pose" is declared only when a pose object follows. An empty NativeBody means no pose at
    // all, whereas a body that writes nothing still gives a pose object.
    WriteDefinitions(pFile, pPose ? std::vector<std::string>{"Pose", "Model"} : std::vector<std::string>{"Model"});
    WriteField(pFile, "Objects", NativeBody(), [&](KVyn& o) {
        if (pPose) WriteObject(o, "Pose", "Pose::Posed", "CharacterPose", pPose);
        WriteObject(o, "Model", pModel, "Null");
    });
    // "Model::Scene" stands for the root node of the scene being read, so a model linked to it
    // ends up as a direct child of GetRootNode.
    WriteConnections(pFile, {{pModel, "Model::Scene"}});
}

// A version-5 scene with one model and, when pPose is given, a character
// pose whose scene is pPose.
void WriteV5Scene(KVyn& pFile, char const* pModel, NativeBody const& pPose) {
    // The model comes before the pose here, the reverse of the version-6 layout, and no connection
    // is written for it.
    WriteModel(pFile, pModel, [](KVyn&) {});
    if (pPose) WritePersistence(pFile, [&](KVyn& f) { WriteCharacterPose(f, "Posed", pPose); });
}

KVynMatrix Identity() { return KVynMatrix(); }

// Values run along the rows: i = 6 sets row 1, column 2 to 7. CountingValues lists the same
// numbers in the same order, so a "Matrix" field written from it must read back equal to this
// matrix.
KVynMatrix Counting() {
    KVynMatrix lMatrix;
    for (int i = 0; i < 16; ++i) lMatrix.Set(i / 4, i % 4, i + 1.0);
    return lMatrix;
}

std::vector<double> CountingValues() {
    std::vector<double> lValues;
    for (int i = 0; i < 16; ++i) lValues.push_back(i + 1.0);
    return lValues;
}

// With pBind false this counts every pose that is not a bind pose, which is how the tests count
// rest poses. Character poses are counted apart, through GetCharacterPoseCount.
int CountPoses(KVynScene& pScene, bool pBind) {
    int lCount = 0;
    for (int i = 0; i < pScene.GetPoseCount(); ++i)
        if (pScene.GetPose(i) && pScene.GetPose(i)->IsBindPose() == pBind) ++lCount;
    return lCount;
}

// ---- Section readers alone

struct PoseReading : vyntest::NativeReaderTest {
    PoseReading() { mScene = mManager.CreateKVynScene(); }

    // Gives each case of a loop a scene with no poses left from the case before. The old scene is
    // destroyed here, so poses fetched from it earlier must not be used after this call.
    void Reopen(NativeBody const& pBody) {
        mManager.DestroyKVynScene(mScene, true);
        mScene = mManager.CreateKVynScene();
        OpenWith(pBody, true);
    }

    KVynScene* mScene;
};

// Each case writes one pose named "P", reads it with ReadPose and compares its kind and then its
// entries in file order. The expected list is given apart from the written nodes because defaults,
// the count and blockless nodes make the two differ.
TEST_F(PoseReading, EntriesTable) {
    struct Expected {
        char const* mNode;
        KVynMatrix mMatrix;
        bool mLocal;
    };
    struct Case {
        char const* mWhat;
        char const* mType;
        int mCount;
        std::vector<PoseNodeSpec> mNodes;
        std::vector<Expected> mExpected;
    };
    KVynMatrix lShort;
    // Only the first two values of row 0 are replaced, to match the "Matrix" field {5.0, 6.0}. The
    // other fourteen keep the identity, so element (1, 1) is still 1.
    lShort.Set(0, 0, 5.0);
    lShort.Set(0, 1, 6.0);
    // Two rules run through the table. "Local" matters for a rest pose only; a bind pose stays
    // global even with Local 1. "NbPoseNodes" limits how many "PoseNode" fields are looked at, not
    // how many entries result: with a count of 2, a blockless A uses up the first place and B
    // takes the second, which leaves one entry.
    Case const kCases[] = {
        {"rest pose, Local 1: local", "RestPose", 1, {{"Model::A", CountingValues(), 1}}, {{"Model::A", Counting(), true}}},
        {"rest pose, Local 0: global", "RestPose", 1, {{"Model::A", CountingValues(), 0}}, {{"Model::A", Counting(), false}}},
        {"rest pose without Local: global", "RestPose", 1, {{"Model::A", CountingValues(), -1}}, {{"Model::A", Counting(), false}}},
        {"bind pose, Local 1: global", "BindPose", 1, {{"Model::A", CountingValues(), 1}}, {{"Model::A", Counting(), false}}},
        {"no Matrix: the identity", "RestPose", 1, {{"Model::A", {}, 1}}, {{"Model::A", Identity(), true}}},
        {"a short Matrix keeps the identity past its end", "BindPose", 1, {{"Model::A", {5.0, 6.0}, -1}},
         {{"Model::A", lShort, false}}},
        {"NbPoseNodes 3, two PoseNode blocks: two entries", "BindPose", 3,
         {{"Model::A", {}, -1}, {"Model::B", CountingValues(), -1}},
         {{"Model::A", Identity(), false}, {"Model::B", Counting(), false}}},
        {"NbPoseNodes 1, two blocks: the first only", "RestPose", 1,
         {{"Model::A", {}, -1}, {"Model::B", {}, -1}}, {{"Model::A", Identity(), false}}},
        {"no NbPoseNodes: no entry", "RestPose", -1, {{"Model::A", {}, -1}}, {}},
        {"a negative count: no entry", "RestPose", -5, {{"Model::A", {}, -1}}, {}},
        {"a PoseNode without block counts and adds nothing", "RestPose", 2,
         {{"Model::A", {}, -1, false}, {"Model::B", {}, -1}}, {{"Model::B", Identity(), false}}},
        {"no Node: the empty name", "RestPose", 1, {{"", {}, -1}}, {{"", Identity(), false}}},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mWhat);
        Reopen([&](KVyn& f) {
            WritePose(f, "P", lCase.mType, [&](KVyn& b) {
                // Negative counts other than -1 are written as they are.
                if (lCase.mCount < -1) WriteInts(b, "NbPoseNodes", {lCase.mCount});
                // WritePoseData leaves the count out when it is negative, so -5 has to be written
                // on its own beforehand. Passing -1 here then keeps the file at one "NbPoseNodes"
                // field.
                WritePoseData(b, lCase.mCount < -1 ? -1 : lCase.mCount, lCase.mNodes);
            });
        });
        mReader.ReadPose(*mScene);
        ASSERT_EQ(1, mScene->GetPoseCount());
        KVynPose* lPose = mScene->GetPose(0);
        // The file holds the plain name "P", and the pose comes back with the "Pose::" prefix. A
        // version-6 object is written with the prefix already in its name and ends up in the same
        // form.
        EXPECT_STREQ("Pose::P", lPose->GetName());
        EXPECT_EQ(std::string(lCase.mType) == "BindPose", lPose->IsBindPose());
        // This has to stop the test on a mismatch, since the loop runs to the pose's own count and
        // would index past mExpected if there were more entries than expected.
        ASSERT_EQ(static_cast<int>(lCase.mExpected.size()), lPose->GetCount());
        for (int i = 0; i < lPose->GetCount(); ++i) {
            Expected const& lExpected = lCase.mExpected[static_cast<size_t>(i)];
            EXPECT_STREQ(lExpected.mNode, lPose->GetNodeName(i).ToChars());
            EXPECT_TRUE(lExpected.mMatrix == lPose->GetMatrix(i));
            EXPECT_EQ(lExpected.mLocal, lPose->IsLocalMatrix(i));
        }
    }
}

// The pose data is written without a "Pose" field around it because ReadKVynPose works on the
// fields of the block it is called in. With no pose to fill it must still report success, even
// though two nodes are present.
TEST_F(PoseReading, ANullPoseReadsAndStoresNothing) {
    OpenWith([](KVyn& f) { WritePoseData(f, 2, {{"Model::A", {}, -1}, {"Model::B", {}, -1}}); }, true);
    EXPECT_TRUE(mReader.ReadKVynPose(nullptr, true));
    EXPECT_EQ(0, mScene->GetPoseCount());
}

// One file of every pose kind; each reader takes what it should.
void WriteEveryKind(KVyn& pFile) {
    // Nine "Pose" fields in all, and three of them can become something: the bind pose, the rest
    // pose and the character pose that has a scene block. The others each break one condition, so
    // a reader that is too lenient shows up as a wrong count.
    WriteBindPose(pFile, "Bind", "Model::A");
    WritePose(pFile, "Rest", "RestPose", [](KVyn& f) { WritePoseData(f, 1, {{"Model::A", {}, 1}}); });
    WriteCharacterPose(pFile, "Character", [](KVyn& f) { WriteModel(f, "Model::Hip", [](KVyn&) {}); });
    WritePose(pFile, "NoScene", "CharacterPose");
    WritePose(pFile, "SceneNoBlock", "CharacterPose", [](KVyn& f) { WriteString(f, "PoseScene", "x"); });
    WritePose(pFile, "Other", "SomePose", [](KVyn& f) { WritePoseData(f, 1, {{"Model::A", {}, -1}}); });
    // The type is compared with its case: if "bindpose" were accepted as a bind pose, the tests
    // would count two of them instead of one.
    WritePose(pFile, "Lower", "bindpose", [](KVyn& f) { WritePoseData(f, 1, {{"Model::A", {}, -1}}); });
    WritePose(pFile, "Untyped", nullptr, [](KVyn& f) { WritePoseData(f, 1, {{"Model::A", {}, -1}}); });
    WriteString(pFile, "Pose", "NoBlock");
}

// Nothing may be created for the character poses, whether or not they have a scene, nor for
// unknown, missing or wrongly cased types, nor for the field without a block.
TEST_F(PoseReading, ThePoseReaderTakesBindAndRestPosesOnly) {
    OpenWith(WriteEveryKind, true);
    mReader.ReadPose(*mScene);
    EXPECT_EQ(1, CountPoses(*mScene, true));
    EXPECT_EQ(1, CountPoses(*mScene, false));
    EXPECT_EQ(0, mScene->GetCharacterPoseCount());
}

// One call goes through all the "Pose" fields, so this reader also creates the bind and rest poses
// that it meets on the way to the character poses.
TEST_F(PoseReading, TheCharacterPoseReaderTakesEveryPoseOnce) {
    OpenWith(WriteEveryKind, true);
    // It met bind and rest poses.
    EXPECT_FALSE(mReader.ReadCharacterPose(*mScene));
    EXPECT_EQ(1, CountPoses(*mScene, true));
    EXPECT_EQ(1, CountPoses(*mScene, false));
    // Without a "PoseScene" block nothing is created.
    ASSERT_EQ(1, mScene->GetCharacterPoseCount());
    EXPECT_STREQ("Pose::Character", mScene->GetCharacterPose(0)->GetName());
    // Every "Pose" field is used up: a pose read after it finds none.
    mReader.ReadPose(*mScene);
    EXPECT_EQ(2, mScene->GetPoseCount());
}

// A character pose without a "PoseScene" creates nothing, yet it does not turn the result to
// false. The mixed file of the test above gives false because bind and rest poses are in it.
TEST_F(PoseReading, OnlyCharacterPosesGiveTrue) {
    Reopen([](KVyn& f) {
        WriteCharacterPose(f, "C", [](KVyn& s) { WriteModel(s, "Model::Hip", [](KVyn&) {}); });
        WritePose(f, "NoScene", "CharacterPose");
    });
    EXPECT_TRUE(mReader.ReadCharacterPose(*mScene));
    EXPECT_EQ(1, mScene->GetCharacterPoseCount());
    EXPECT_EQ(0, mScene->GetPoseCount());
}

// ---- Whole reads

// A manager that notes, for each node made while a nested importer reads,
// the options that read runs with.
class WatchingManager : public KVynSdkManager {
public:
    using Options = std::array<bool, KStreamOptionsVyn::kOptionCount>;

    // Puts itself on the manager's list while it lives, so that the list's last element is the
    // importer of the innermost nested read. The fixture's own importer is a plain KVynImporter
    // built directly, so it is not on the list and an outer read leaves the list empty.
    class WatchedImporter : public KVynImporter {
    public:
        // The manager subclass allocates it, so it opts in to allocation.
        using KVynImporter::operator new;
        using KVynImporter::operator delete;
        explicit WatchedImporter(WatchingManager& pManager) : KVynImporter(pManager), mOwner(pManager) {
            mOwner.mLive.push_back(this);
        }
        ~WatchedImporter() override {
            // The importer is looked up by address instead of popped from the end, so the list
            // stays right in whatever order importers are destroyed. Each is listed once, so the
            // element that moves down on the erase needs no second look.
            for (size_t i = 0; i < mOwner.mLive.size(); ++i)
                if (mOwner.mLive[i] == this) mOwner.mLive.erase(mOwner.mLive.begin() + static_cast<long>(i));
        }

    private:
        WatchingManager& mOwner;
    };

    KVynImporter* AllocateKVynImporter() override { return new WatchedImporter(*this); }
    // Notes the options before the node is made and then hands over to the base class, so the read
    // itself goes on unchanged.
    KVynNode* AllocateKVynNode(char const* pName) override {
        // An empty list means the node belongs to the outer read, which is not recorded. A null
        // name is passed over because it could not be made into a map key.
        if (!mLive.empty() && pName) {
            KStreamOptions* lCurrent = mLive.back()->GetCurrentStreamOptions();
            // The importer returns its options as the base type, so the class is checked before
            // the cast; options of another class are ignored.
            if (lCurrent && lCurrent->Is(KStreamOptionsVyn::StaticClassId())) {
                KStreamOptionsVyn* lNative = static_cast<KStreamOptionsVyn*>(lCurrent);
                Options lOptions;
                for (int i = 0; i < KStreamOptionsVyn::kOptionCount; ++i)
                    lOptions[static_cast<size_t>(i)] = lNative->GetOption(static_cast<KStreamOptionsVyn::EOption>(i));
                // A later node of the same name replaces the entry. A test that reads the same
                // model names twice has to clear the map in between, or it could be looking at the
                // first read's options.
                mNestedOptions[pName] = lOptions;
            }
        }
        return KVynSdkManager::AllocateKVynNode(pName);
    }

    // Pointers that are not owned, in order of creation. Each importer removes itself in its
    // destructor.
    std::vector<KVynImporter*> mLive;
    std::map<std::string, Options> mNestedOptions;  // node name -> options of the nested read
};

struct PoseWholeRead : ::testing::Test {
    PoseWholeRead() : mImporter(mManager), mReader(mManager, mImporter) {
        mScene = mManager.CreateKVynScene();
        mOptions = KStreamOptionsVynCreate();
    }
    // Runs before the members are destroyed, so the reader can close its file while the importer
    // and the manager still exist. The options were made by KStreamOptionsVynCreate and are given
    // back through Destroy, after the reader is done with its file.
    ~PoseWholeRead() override {
        if (mReader.IsFileOpen()) mReader.FileClose();
        mOptions->Destroy(0);
    }

    // A version-5 file is a 5.8.0 one without "Definitions".
    bool Read(NativeBody const& pBody, bool pVersion6) {
        // The running number gives every read of a test a file of its own: p0.vyn, p1.vyn and so
        // on.
        std::string lPath =
            vyntest::WriteNativeFile(mDir, "p" + std::to_string(mFiles++) + ".vyn", pVersion6 ? 6000 : 5800, true, pBody);
        // The reader is used again for each file of a test, and the file of the call before is
        // still open at this point.
        if (mReader.IsFileOpen()) mReader.FileClose();
        // An EXPECT is used because the ASSERT macros return without a value and so do not compile
        // in a function that returns bool.
        EXPECT_TRUE(mReader.FileOpen(lPath.c_str())) << mReader.GetLastErrorString();
        // All calls read into the same scene, yet the tests that loop expect the counts of the
        // last file alone, such as one bind pose after the second read and not two.
        return mReader.Read(*mScene, mOptions);
    }

    vyntest::TempDir mDir;
    WatchingManager mManager;
    KVynImporter mImporter;
    KVynReaderVyn mReader;
    KVynScene* mScene = nullptr;
    KStreamOptionsVyn* mOptions = nullptr;
    int mFiles = 0;
};

TEST_F(PoseWholeRead, CharacterPosesOnlyWithTheCharactersOption) {
    // The round with characters off comes second, on a scene that holds a character pose from the
    // first, so the expected zero also shows that the earlier one is gone.
    for (bool lCharacters : {true, false}) {
        SCOPED_TRACE(lCharacters ? "characters on" : "characters off");
        mOptions->SetOption(KStreamOptionsVyn::kCharacters, lCharacters);
        ASSERT_TRUE(Read(
            [](KVyn& f) {
                WriteModel(f, "Model::A", [](KVyn&) {});
                WritePersistence(f, [](KVyn& p) {
                    WriteCharacterPose(p, "C", [](KVyn& s) { WriteModel(s, "Model::Hip", [](KVyn&) {}); });
                    WriteBindPose(p, "B", "Model::A");
                });
            },
            false));
        EXPECT_EQ(lCharacters ? 1 : 0, mScene->GetCharacterPoseCount());
        // The bind pose stands after the character pose and does not depend on the option. It must
        // be found whether the character pose was read or passed over.
        ASSERT_EQ(1, mScene->GetPoseCount());
        EXPECT_TRUE(mScene->GetPose(0)->IsBindPose());
        EXPECT_EQ(1, mScene->GetPose(0)->GetCount());
    }
}

// The text of pScene written in the layout of the version asked for.
std::string WrittenPoseText(KVynSdkManager& pManager, KVynScene& pScene, bool pVersion6, std::string const& pPath) {
    KVynExporter lExporter(pManager);
    KStreamOptionsVyn lOptions;
    bool lOk = false;
    if (pVersion6) {
        KVynWriterVyn6 lWriter(pManager, lExporter);
        lWriter.SetExportMode(KVynWriterVynCommon::EExportMode(0));
        lOk = lWriter.FileCreate(pPath.c_str()) && lWriter.Write(pScene, &lOptions);
        // FileClose is the left operand so that it runs even when creating or writing failed; with
        // lOk first, the && would skip it. The file must also be closed before its text is read
        // back below.
        lOk = lWriter.FileClose() && lOk;
    } else {
        KVynWriterVyn lWriter(pManager, lExporter);
        lWriter.SetExportMode(KVynWriterVynCommon::EExportMode(0));
        lOk = lWriter.FileCreate(pPath.c_str()) && lWriter.Write(pScene, &lOptions);
        lOk = lWriter.FileClose() && lOk;
    }
    EXPECT_TRUE(lOk);
    std::string lText = vyntest::ReadText(pPath);
    // The header's time stamp (a block in version 6, a line in version 5)
    // is all that may differ: two writes can fall in different seconds.
    size_t const lStamp = lText.find("CreationTimeStamp");
    // Erases from the stamp's name up to the next closing brace, which itself stays. Should no
    // brace follow, the length exceeds what is left and erase stops at the end of the text.
    if (lStamp != std::string::npos) lText.erase(lStamp, lText.find('}', lStamp) - lStamp);
    // The leading line break and the colon keep this from matching "CreationTimeStamp". The old
    // break is removed with the line, and the search for the next one starts a character later so
    // that it does not find the same break again.
    size_t const lTime = lText.find("\nCreationTime:");
    if (lTime != std::string::npos) lText.erase(lTime, lText.find('\n', lTime + 1) - lTime);
    return lText;
}

// A pose whose block holds nothing but its type is read without its scene
// being made, and is written as one whose scene was made.
TEST_F(PoseWholeRead, ABlankPoseMakesNoSceneAndWritesAsOneMade) {
    for (bool lVersion6 : {false, true}) {
        SCOPED_TRACE(lVersion6 ? "version 6" : "version 5");
        mScene->Clear();
        mOptions->SetOption(KStreamOptionsVyn::kCharacters, true);
        ASSERT_TRUE(Read(
            [&](KVyn& f) {
                if (lVersion6) {
                    WriteV6Scene(f, "Model::A", [](KVyn& p) { WriteString(p, "Type", "CharacterPose"); });
                } else {
                    // A lambda that writes nothing is still a set NativeBody, so the pose is
                    // written, with an empty "PoseScene" block. A default NativeBody() would leave
                    // the pose out of the file.
                    WriteV5Scene(f, "Model::A", [](KVyn&) {});
                }
            },
            lVersion6));
        ASSERT_EQ(1, mScene->GetCharacterPoseCount());
        KVynCharacterPose* lPose = mScene->GetCharacterPose(0);
        // HasPoseScene asks without creating anything, whereas GetPoseScene makes the scene if
        // there is none. The checks and the first write must therefore come before the first call
        // of GetPoseScene.
        EXPECT_FALSE(lPose->HasPoseScene());
        std::string const lBlank = WrittenPoseText(mManager, *mScene, lVersion6, mDir.File("blank.vyn"));
        // Writing must not make the scene as a side effect; if it did, both texts would come from
        // a made scene and comparing them would show nothing.
        EXPECT_FALSE(lPose->HasPoseScene());
        // Made on demand, as it would have been made.
        ASSERT_NE(nullptr, lPose->GetPoseScene());
        ASSERT_NE(nullptr, lPose->GetCharacter());
        EXPECT_EQ(1, lPose->GetPoseScene()->GetCharacterCount());
        std::string const lMade = WrittenPoseText(mManager, *mScene, lVersion6, mDir.File("made.vyn"));
        // Guards the comparison that follows: two texts that both lack the pose would be equal as
        // well.
        EXPECT_NE(std::string::npos, lMade.find("CharacterPose"));
        EXPECT_EQ(lMade, lBlank);
    }
}

TEST_F(PoseWholeRead, TheNestedSceneKeepsOnlyCharactersAndLinks) {
    // The outer read has everything on; the nested one gathers its own.
    for (int i = 0; i < KStreamOptionsVyn::kOptionCount; ++i)
        mOptions->SetOption(static_cast<KStreamOptionsVyn::EOption>(i), true);
    // The braces set every element to false, and the two exceptions are then switched on.
    WatchingManager::Options lExpected{};
    lExpected[KStreamOptionsVyn::kLinks] = true;
    lExpected[KStreamOptionsVyn::kCharacters] = true;
    for (bool lVersion6 : {false, true}) {
        SCOPED_TRACE(lVersion6 ? "version 6" : "version 5");
        // Both versions use the same model names, so an entry left from version 5 could stand in
        // for one that the version-6 read failed to make.
        mManager.mNestedOptions.clear();
        // The inner scene gets an empty NativeBody for its pose, which ends the nesting after one
        // level.
        auto lInner = [&](KVyn& f) {
            if (lVersion6)
                WriteV6Scene(f, "Model::Hip", NativeBody());
            else
                WriteV5Scene(f, "Model::Hip", NativeBody());
        };
        ASSERT_TRUE(Read(
            [&](KVyn& f) {
                if (lVersion6)
                    WriteV6Scene(f, "Model::A", lInner);
                else
                    WriteV5Scene(f, "Model::A", lInner);
            },
            lVersion6));
        ASSERT_EQ(1, mScene->GetCharacterPoseCount());
        EXPECT_STREQ("Pose::Posed", mScene->GetCharacterPose(0)->GetName());
        // Has to come before the lookup below, because operator[] on a map would insert an entry
        // with all options false for a missing name.
        ASSERT_EQ(1u, mManager.mNestedOptions.count("Model::Hip"));
        WatchingManager::Options const& lSeen = mManager.mNestedOptions["Model::Hip"];
        for (int i = 0; i < KStreamOptionsVyn::kOptionCount; ++i)
            EXPECT_EQ(lExpected[static_cast<size_t>(i)], lSeen[static_cast<size_t>(i)]) << "option " << i;
        // The outer model was read by the outer read alone.
        EXPECT_EQ(0u, mManager.mNestedOptions.count("Model::A"));
        if (lVersion6) {
            KVynScene* lPoseScene = mScene->GetCharacterPose(0)->GetPoseScene();
            ASSERT_EQ(1, lPoseScene->GetRootNode()->GetChildCount());
            EXPECT_STREQ("Model::Hip", lPoseScene->GetRootNode()->GetChild(0)->GetName());
        }
    }
}

TEST_F(PoseWholeRead, TheNestedSceneReadsItsOwnPoses) {
    // Characters and poses inside the pose's scene belong to that scene.
    ASSERT_TRUE(Read(
        [](KVyn& f) {
            WriteModel(f, "Model::A", [](KVyn&) {});
            WritePersistence(f, [](KVyn& p) {
                WriteCharacterPose(p, "C", [](KVyn& s) {
                    WriteModel(s, "Model::Hip", [](KVyn&) {});
                    WritePersistence(s, [](KVyn& q) {
                        WriteBindPose(q, "InnerBind", "Model::Hip");
                        WriteCharacterPose(q, "InnerCharacter", [](KVyn& t) { WriteModel(t, "Model::Foot", [](KVyn&) {}); });
                    });
                });
            });
        },
        false));
    ASSERT_EQ(1, mScene->GetCharacterPoseCount());
    // The scene of "C" contains a bind pose, so a count of zero here shows that it did not leak
    // into the outer scene.
    EXPECT_EQ(0, mScene->GetPoseCount());
    KVynScene* lPoseScene = mScene->GetCharacterPose(0)->GetPoseScene();
    ASSERT_EQ(1, lPoseScene->GetPoseCount());
    EXPECT_STREQ("Pose::InnerBind", lPoseScene->GetPose(0)->GetName());
    ASSERT_EQ(1, lPoseScene->GetCharacterPoseCount());
    EXPECT_STREQ("Pose::InnerCharacter", lPoseScene->GetCharacterPose(0)->GetName());
}

TEST_F(PoseWholeRead, TheOuterReadGoesOnAfterACharacterPoseVersion5) {
    ASSERT_TRUE(Read(
        [](KVyn& f) {
            WriteModel(f, "Model::A", [](KVyn&) {});
            WritePersistence(f, [](KVyn& p) {
                WriteCharacterPose(p, "C", [](KVyn& s) {
                    WriteModel(s, "Model::Inner", [](KVyn&) {});
                    // A current take inside the pose's scene, different from anything outside. The
                    // last check of this test makes sure that the name did not reach the outer
                    // options.
                    WriteField(s, "Takes", NativeBody(), [](KVyn& t) { WriteString(t, "Current", "Inner"); });
                });
                WriteBindPose(p, "After", "Model::A");
                WriteField(p, "SceneInfo", [](KVyn& v) { v.FieldWriteC("SceneInfo::GlobalInfo"); },
                           [](KVyn& i) {
                               WriteString(i, "Type", "UserData");
                               WriteField(i, "MetaData", NativeBody(), [](KVyn& m) { WriteString(m, "Title", "Outer"); });
                           });
            });
        },
        false));
    // The fields after the character pose were read by the outer read.
    ASSERT_EQ(1, mScene->GetCharacterPoseCount());
    ASSERT_EQ(1, mScene->GetPoseCount());
    EXPECT_STREQ("Pose::After", mScene->GetPose(0)->GetName());
    // Find gives the index of the entry, and 0 is the first and only one.
    EXPECT_EQ(0, mScene->GetPose(0)->Find("Model::A"));
    ASSERT_NE(nullptr, mScene->GetSceneInfo());
    EXPECT_STREQ("Outer", mScene->GetSceneInfo()->mTitle.ToChars());
    // Its tables, registry, layout and options are its own still.
    EXPECT_NE(nullptr, mReader.FindNode("Model::A"));
    EXPECT_EQ(nullptr, mReader.FindNode("Model::Inner"));
    IVynObject* lLayer = mReader.GetObjectLayer();
    EXPECT_NE(nullptr, lLayer->ObjectFetch("Model::A"));
    EXPECT_EQ(nullptr, lLayer->ObjectFetch("Model::Inner"));
    EXPECT_TRUE(lLayer->IsBeforeVersion6());
    // The depth is back at zero once the nested read has ended. If a read left it raised, later
    // character poses would reach the nesting bound too early.
    EXPECT_EQ(0, lLayer->GetNestedReadDepth());
    // Attributes and animation are among the options that are off during the nested read, so
    // finding them on shows that the outer options were not overwritten.
    EXPECT_TRUE(mOptions->GetOption(KStreamOptionsVyn::kAttributes));
    EXPECT_TRUE(mOptions->GetOption(KStreamOptionsVyn::kAnimation));
    EXPECT_STRNE("Inner", mOptions->mCurrentTakeName.ToChars());
}

TEST_F(PoseWholeRead, TheOuterReadGoesOnAfterACharacterPoseVersion6) {
    // The pose object comes first; the models, their connections and a bind
    // pose after it are the outer read's.
    ASSERT_TRUE(Read(
        [](KVyn& f) {
            WriteDefinitions(f, {"Pose", "Model"});
            WriteField(f, "Objects", NativeBody(), [](KVyn& o) {
                WriteObject(o, "Pose", "Pose::C", "CharacterPose",
                            [](KVyn& s) { WriteV6Scene(s, "Model::Inner", NativeBody()); });
                WriteObject(o, "Pose", "Pose::B", "BindPose",
                            [](KVyn& b) { WritePoseData(b, 1, {{"Model::A", CountingValues(), -1}}); });
                WriteObject(o, "Model", "Model::A", "Null");
                WriteObject(o, "Model", "Model::B", "Null");
            });
            // The last link names a model that exists only in the pose's scene. The outer read
            // must drop it, which is why Model::A is expected to have one child, Model::B, and not
            // two.
            WriteConnections(f, {{"Model::A", "Model::Scene"}, {"Model::B", "Model::A"}, {"Model::Inner", "Model::A"}});
        },
        true));
    ASSERT_EQ(1, mScene->GetCharacterPoseCount());
    ASSERT_EQ(1, mScene->GetPoseCount());
    EXPECT_TRUE(Counting() == mScene->GetPose(0)->GetMatrix(0));
    KVynNode* lA = mReader.FindNode("Model::A");
    KVynNode* lB = mReader.FindNode("Model::B");
    ASSERT_NE(nullptr, lA);
    ASSERT_NE(nullptr, lB);
    EXPECT_EQ(mScene->GetRootNode(), lA->GetParent());
    EXPECT_EQ(lA, lB->GetParent());
    // The nested names stayed in the nested read.
    EXPECT_EQ(1, lA->GetChildCount());
    EXPECT_EQ(nullptr, mReader.FindNode("Model::Inner"));
    IVynObject* lLayer = mReader.GetObjectLayer();
    EXPECT_EQ(nullptr, lLayer->ObjectFetch("Model::Inner"));
    // The nested file part and the outer one are both version 6, so the layer must still say so
    // after the nested read has returned.
    EXPECT_FALSE(lLayer->IsBeforeVersion6());
    KVynNode* lPoseRoot = mScene->GetCharacterPose(0)->GetPoseScene()->GetRootNode();
    ASSERT_EQ(1, lPoseRoot->GetChildCount());
    EXPECT_STREQ("Model::Inner", lPoseRoot->GetChild(0)->GetName());
    EXPECT_EQ(0, lLayer->GetNestedReadDepth());
}

// ---- Hostile files

// Character poses nested pLevels deep, each level's scene holding one model.
void WriteNested(KVyn& pFile, int pLevels, bool pVersion6) {
    // A std::function, since a lambda cannot call itself by name. pLevels = 2 writes Model::Level2
    // with a pose whose scene holds Model::Level1, whose pose in turn holds Model::Level0 with no
    // pose: two poses and three models, with the highest number outermost.
    std::function<void(KVyn&, int)> lLevel = [&](KVyn& f, int pLeft) {
        std::string const lModel = "Model::Level" + std::to_string(pLeft);
        NativeBody lPose;
        if (pLeft > 0) lPose = [&, pLeft](KVyn& g) { lLevel(g, pLeft - 1); };
        if (pVersion6)
            WriteV6Scene(f, lModel.c_str(), lPose);
        else
            WriteV5Scene(f, lModel.c_str(), lPose);
    };
    lLevel(pFile, pLevels);
}

int NestingRead(KVynScene& pScene) {
    int lDepth = 0;
    // Goes down through the first pose of each scene until a scene has none, and expects exactly
    // one on the way. With two nested poses the loop runs twice and returns 2.
    for (KVynScene* lScene = &pScene; lScene->GetCharacterPoseCount() > 0; ++lDepth) {
        EXPECT_EQ(1, lScene->GetCharacterPoseCount());
        lScene = lScene->GetCharacterPose(0)->GetPoseScene();
    }
    return lDepth;
}

// The deepest nesting of character poses below pScene, walked with a stack.
int DeepestNesting(KVynScene& pScene) {
    int lDeepest = 0;
    // Each scene is stored with its own depth, since damaged files may leave several poses in one
    // scene. A pose that yields no scene adds no level.
    std::vector<std::pair<KVynScene*, int>> lStack{{&pScene, 0}};
    while (!lStack.empty()) {
        auto const lTop = lStack.back();
        lStack.pop_back();
        if (lTop.second > lDeepest) lDeepest = lTop.second;
        for (int i = 0; i < lTop.first->GetCharacterPoseCount(); ++i)
            if (KVynScene* lInner = lTop.first->GetCharacterPose(i)->GetPoseScene())
                lStack.push_back({lInner, lTop.second + 1});
    }
    return lDeepest;
}

TEST_F(PoseWholeRead, CharacterPosesNestOnlyToTheBound) {
    int const kMax = KVynReaderVyn::kMaxCharacterPoseDepth;
    struct Case {
        int mLevels;
        int mRead;
    };
    // The cases lie on both sides of the bound: kMax levels are read whole, while kMax + 1 must
    // stop at kMax.
    Case const kCases[] = {{1, 1}, {kMax, kMax}, {kMax + 1, kMax}, {kMax * 6, kMax}};
    for (bool lVersion6 : {false, true}) {
        for (Case const& lCase : kCases) {
            SCOPED_TRACE((lVersion6 ? "version 6, " : "version 5, ") + std::to_string(lCase.mLevels) + " levels");
            bool lRead = false;
            // The nested reads run on a small stack: the bound, not the
            // file, decides how deep they go.
            vyntest::OnSmallStack(
                [&] { lRead = Read([&](KVyn& f) { WriteNested(f, lCase.mLevels, lVersion6); }, lVersion6); },
                1024 * 1024);
            // Nesting past the bound is no error: the levels too deep are left out and the read as
            // a whole still succeeds.
            EXPECT_TRUE(lRead);
            EXPECT_EQ(lCase.mRead, NestingRead(*mScene));
            EXPECT_EQ(0, mReader.GetObjectLayer()->GetNestedReadDepth());
            // The outermost model carries the full level count in its name, so this checks that
            // the outer scene was read even when the inner levels were cut off.
            EXPECT_NE(nullptr, mReader.FindNode(("Model::Level" + std::to_string(lCase.mLevels)).c_str()));
        }
    }
}

TEST_F(PoseReading, AHugeCountReadsOnlyTheEntriesPresent) {
    // The first value is the largest 32-bit int. The announced count may serve as an upper limit
    // only: reading has to stop at the first "PoseNode" that is not there, and nothing may be
    // reserved from the number itself.
    for (int lCount : {2147483647, 1000000000}) {
        SCOPED_TRACE(lCount);
        Reopen([&](KVyn& f) {
            WritePose(f, "P", "RestPose",
                      [&](KVyn& b) { WritePoseData(b, lCount, {{"Model::A", {}, -1}, {"Model::B", {}, -1}}); });
        });
        mReader.ReadPose(*mScene);
        ASSERT_EQ(1, mScene->GetPoseCount());
        EXPECT_EQ(2, mScene->GetPose(0)->GetCount());
    }
}

TEST_F(PoseReading, ALargePoseAndConflictingEntries) {
    // Many entries, names repeated with the same and with another matrix:
    // one entry per name, the conflicting ones refused.
    int const kNodes = 8000;
    Reopen([&](KVyn& f) {
        WritePose(f, "P", "BindPose", [&](KVyn& b) {
            // 24000 nodes in three runs over the same 8000 names: first without a matrix, then the
            // same again, then with the counting matrix. The second run repeats what is stored and
            // the third contradicts it, so 8000 entries must remain.
            WriteInts(b, "NbPoseNodes", {3 * kNodes});
            // The temporary string lives to the end of the full expression, so the pointer taken
            // from it stays valid throughout the WritePoseNode call. Storing the spec for later
            // use would leave it dangling.
            for (int i = 0; i < kNodes; ++i) WritePoseNode(b, {("Model::N" + std::to_string(i)).c_str(), {}, -1});
            for (int i = 0; i < kNodes; ++i) WritePoseNode(b, {("Model::N" + std::to_string(i)).c_str(), {}, -1});
            for (int i = 0; i < kNodes; ++i)
                WritePoseNode(b, {("Model::N" + std::to_string(i)).c_str(), CountingValues(), -1});
        });
    });
    mReader.ReadPose(*mScene);
    ASSERT_EQ(1, mScene->GetPoseCount());
    KVynPose* lPose = mScene->GetPose(0);
    ASSERT_EQ(kNodes, lPose->GetCount());
    // Entries keep the order in which their names first came, so the last name is at index 7999.
    // Its matrix is still the identity of the first run.
    EXPECT_EQ(kNodes - 1, lPose->Find(("Model::N" + std::to_string(kNodes - 1)).c_str()));
    EXPECT_TRUE(Identity() == lPose->GetMatrix(kNodes - 1));
}

TEST_F(PoseReading, CorruptFieldsChangeNothingElse) {
    // Values of the wrong kind and empty blocks read as their defaults.
    Reopen([](KVyn& f) {
        WritePose(f, "P", "RestPose", [](KVyn& b) {
            WriteString(b, "NbPoseNodes", "many");
            WritePoseNode(b, {"Model::A", {}, -1});
        });
        WritePose(f, "Q", "RestPose", [](KVyn& b) {
            WriteInts(b, "NbPoseNodes", {1});
            WriteField(b, "PoseNode", NativeBody(), [](KVyn& n) {
                WriteInts(n, "Node", {7});
                WriteString(n, "Matrix", "x");
                WriteString(n, "Local", "yes");
            });
        });
        // Differs from a missing "PoseScene" or one without a block, for which no character pose
        // is created.
        WritePose(f, "R", "CharacterPose", [](KVyn& b) { WriteField(b, "PoseScene", NativeBody(), [](KVyn&) {}); });
    });
    // False because P and Q are rest poses that the reader met, not because of their damaged
    // fields; both are still created.
    EXPECT_FALSE(mReader.ReadCharacterPose(*mScene));
    EXPECT_EQ(2, mScene->GetPoseCount());
    // An empty pose scene is still a scene.
    EXPECT_EQ(1, mScene->GetCharacterPoseCount());
}

TEST_F(PoseWholeRead, SeededDamageOfPosesEndsInAResult) {
    // Small files of every pose kind, nested character poses included,
    // damaged at random: each read ends, with whatever result, and leaves
    // no nested read counted.
    std::mt19937 lRandom(12902u);
    for (bool lVersion6 : {false, true}) {
        SCOPED_TRACE(lVersion6 ? "version 6" : "version 5");
        std::string const lBase = vyntest::WriteNativeFile(mDir, lVersion6 ? "base6.vyn" : "base5.vyn",
                                                           lVersion6 ? 6000 : 5800, true, [&](KVyn& f) {
                                                               // Three nested levels, followed by a block with
                                                               // every pose kind. In version 5 the nested scene
                                                               // already writes a persistence block of its own, so
                                                               // the file has two of them at the top level.
                                                               WriteNested(f, 3, lVersion6);
                                                               WritePersistence(f, WriteEveryKind);
                                                           });
        std::vector<uint8_t> const lBytes = vyntest::ReadBytes(lBase);
        ASSERT_GT(lBytes.size(), 64u);
        for (int lRound = 0; lRound < 40; ++lRound) {
            std::vector<uint8_t> const lDamaged = vyntest::DamageBetween(lBytes, 8, lBytes.size(), lRandom, 4);
            std::string const lPath = mDir.File("damaged" + std::to_string(lVersion6) + "_" + std::to_string(lRound) + ".vyn");
            ASSERT_TRUE(vyntest::WriteBytes(lPath, lDamaged));
            if (mReader.IsFileOpen()) mReader.FileClose();
            // Refusing to open a damaged file counts as a result. The scene then still holds an
            // earlier read, so the checks below are passed over.
            if (!mReader.FileOpen(lPath.c_str())) continue;
            mReader.Read(*mScene, mOptions);
            EXPECT_EQ(0, mReader.GetObjectLayer()->GetNestedReadDepth());
            // The undamaged file nests three deep, and damage must not make the result any deeper
            // than that.
            EXPECT_LE(DeepestNesting(*mScene), 3);
        }
    }
}

}  // namespace
