// The native reader's password check, its "SceneGenericPersistence" section
// and its name lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kernel/vyn/kvyn.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynimporter.h"
#include "nativeio/kvynobjectmanager.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

using Body = std::function<void(KVyn&)>;

// Writes a small file and returns its path. A null pPassword leaves the file unprotected, and
// pBody can add further top-level fields after the definitions. The checks are EXPECT because
// gtest's ASSERT macros return without a value and do not compile in a function that returns one.
std::string WriteFile(vyntest::TempDir& pDir, std::string const& pName, bool pBinary, char const* pPassword,
                      Body const& pBody = Body()) {
    std::string lPath = pDir.File(pName);
    KVyn lFile;
    EXPECT_TRUE(lFile.ProjectCreate(lPath.c_str(), pBinary, false, nullptr));
    if (pPassword) {
        // The password goes in right after the file is created, ahead of every field.
        EXPECT_TRUE(lFile.WritePassword(pPassword));
    }
    lFile.FieldWriteBegin("Definitions");
    lFile.FieldWriteBlockBegin();
    lFile.FieldWriteBegin("Version");
    lFile.FieldWriteI(100);
    lFile.FieldWriteEnd();
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    // The default body is an empty std::function, and calling one throws, hence the test.
    if (pBody) pBody(lFile);
    EXPECT_TRUE(lFile.ProjectClose());
    return lPath;
}

// Records the sections that run; poses and scene information stand in.
class SpyReaderReadervynpassword : public KVynReaderVyn {
public:
    SpyReaderReadervynpassword(KVynSdkManager& pManager, KVynImporter& pImporter) : KVynReaderVyn(pManager, pImporter) {}

    // One word per section in the order the reader reached them. It grows until it is cleared,
    // which ReadWith does before each read.
    std::vector<std::string> mCalls;
    bool mCharacterPoseResult = true;
    // Handed to the reader as the result of ReadSceneInfo; null unless a test sets it.
    KVynSceneInfo* mSceneInfo = nullptr;
    // Runs in the middle of a read, while the reader has current options. This lets a test call
    // methods whose result depends on them.
    std::function<void(SpyReaderReadervynpassword&, KVynScene&)> mOnDefinitions;

    // Replaces the real section: it leaves the list of types untouched and reports success so that
    // the read goes on. Its entry is the first one of a read that gets past the password check.
    bool ReadDefinitionSection(KVynScene& pScene, KArrayTemplate<ObjectTypeInfo*>&) override {
        mCalls.push_back("Definitions");
        if (mOnDefinitions) mOnDefinitions(*this, pScene);
        return true;
    }
    void ReadPose(KVynScene&) override { mCalls.push_back("Pose"); }
    bool ReadCharacterPose(KVynScene&) override {
        mCalls.push_back("CharacterPose");
        return mCharacterPoseResult;
    }
    KVynSceneInfo* ReadSceneInfo() override {
        // The field count below works only from within the section, so it also proves that the
        // reader has entered the block before asking for the scene information.
        mCalls.push_back("SceneInfo");
        // Inside the section's block: its own field is there.
        EXPECT_EQ(1, GetObjectLayer()->FieldGetInstanceCount("Marker"));
        return mSceneInfo;
    }
};

// A listener of the object layer's events: records them and, when asked,
// lifts the protection with the right password.
class ListenerReadervynpassword : public ICallback {
public:
    // Answers for the id 2 only and returns null for any other.
    void* IQuery(unsigned long pId, int) override { return pId == 2 ? this : nullptr; }
    // Empty because the listener is a member of the fixture, which ends its life.
    void Destroy(int) override {}
    void OnEvent(IRegister*, KEventBase* pEvent) {
        KVynObjectEvent* lEvent = static_cast<KVynObjectEvent*>(pEvent);
        mCodes.push_back(lEvent->mCode);
        mObjects.push_back(lEvent->mObject);
        // Happens while the event is being delivered, so a right password takes effect before the
        // reader decides whether to go on. With mLift null the listener only records.
        if (mLift && lEvent->mObject) lEvent->mObject->CheckPassword(mLift);
    }
    std::vector<int> mCodes;
    std::vector<IVynObject*> mObjects;
    char const* mLift = nullptr;
};

// Turns the derived class's member function into the general callback type. That is valid only if
// the callback is invoked on a real listener object, as it is here. One helper serves both
// registering and unregistering, so the two calls pass the same function.
KCallbackFunction OnEventReadervynpassword() { return static_cast<KCallbackFunction>(&ListenerReadervynpassword::OnEvent); }

// Fixture with a reader, its scene and options, and a listener registered for the length of the
// test. Members are built in the order they are declared, so the manager has to precede the
// importer, and both have to precede the reader that takes them.
struct Password : ::testing::Test {
    Password() : mImporter(mManager), mReader(mManager, mImporter) {
        mScene = mManager.CreateKVynScene();
        mOptions = KStreamOptionsVynCreate();
        KVynObject_Register(&mListener, OnEventReadervynpassword());
    }
    ~Password() override {
        // Registering names no particular reader, so the listener has to be withdrawn here, before
        // the member itself is destroyed.
        KVynObject_Unregister(&mListener, OnEventReadervynpassword());
        mOptions->Destroy(0);
        mManager.DestroyKVynScene(mScene, true);
    }
    // Reads the file that is already open; opening and closing are left to the test, which can
    // thus try several passwords on one file.
    bool ReadWith(char const* pPassword) {
        mOptions->mPassword = pPassword;
        mReader.mCalls.clear();
        return mReader.Read(*mScene, mOptions);
    }

    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynImporter mImporter;
    SpyReaderReadervynpassword mReader;
    KVynScene* mScene;
    KStreamOptionsVyn* mOptions;
    ListenerReadervynpassword mListener;
};

}  // namespace

// A file without a password accepts whatever is given, while a protected one wants an exact match:
// "Secret" fails on its case and "secret " on the trailing space.
TEST_F(Password, Table) {
    std::string lOpen = WriteFile(mDir, "open.vyn", true, nullptr);
    std::string lText = WriteFile(mDir, "open.txt.vyn", false, nullptr);
    std::string lLocked = WriteFile(mDir, "locked.vyn", true, "secret");
    struct Case {
        std::string mPath;
        char const* mPassword;
        bool mPasses;
    } const kCases[] = {
        {lOpen, "", true},        {lOpen, "anything", true}, {lText, "", true},
        {lLocked, "secret", true}, {lLocked, "Secret", false}, {lLocked, "", false},
        {lLocked, "secret ", false},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mPath + " with '" + lCase.mPassword + "'");
        ASSERT_TRUE(mReader.FileOpen(lCase.mPath.c_str())) << mReader.GetLastErrorString();
        // Cleared after opening, so the lists hold only what the read itself raises.
        mListener.mCodes.clear();
        mListener.mObjects.clear();
        EXPECT_EQ(lCase.mPasses, ReadWith(lCase.mPassword));
        if (lCase.mPasses) {
            EXPECT_TRUE(mListener.mCodes.empty());
            // Uses at, which throws on an empty list where plain indexing would be undefined.
            EXPECT_EQ("Definitions", mReader.mCalls.at(0));
        } else {
            EXPECT_EQ(KVynReader::eWrongPassword, mReader.GetLastErrorID());
            EXPECT_STREQ("Wrong password", mReader.GetLastErrorString());
            // Exactly one event per refused read, and it carries the reader's own object layer.
            EXPECT_EQ(std::vector<int>{kVynObjectEventWrongPassword}, mListener.mCodes);
            EXPECT_EQ(mReader.GetObjectLayer(), mListener.mObjects.at(0));
            EXPECT_TRUE(mReader.mCalls.empty()) << "no section is read";
        }
        mReader.FileClose();
    }
}

TEST_F(Password, WrongPasswordLeavesAnEmptySceneAndNoTrace) {
    std::string lLocked = WriteFile(mDir, "locked.vyn", true, "hunter2");
    ASSERT_TRUE(mReader.FileOpen(lLocked.c_str()));
    KVynNode* lChild = mManager.CreateKVynNode("Model::Stale");
    // Something has to be in the scene beforehand, or the empty root after the refused read would
    // prove nothing.
    ASSERT_TRUE(mScene->GetRootNode()->AddChild(lChild));
    // The wrong password differs from the stored one in the last character only, so a single
    // search for "hunter" below catches either of them.
    EXPECT_FALSE(ReadWith("hunter3"));
    EXPECT_EQ(0, mScene->GetRootNode()->GetChildCount());
    // Neither the given nor the stored password appears in any message.
    KString lMessage;
    mReader.GetMessage(lMessage);
    for (char const* lText : {mReader.GetLastErrorString(), lMessage.ToChars(),
                              mReader.GetObjectLayer()->GetLastErrorString()}) {
        // There may be no text at all, and strstr must not be given null.
        if (!lText) continue;
        EXPECT_EQ(nullptr, strstr(lText, "hunter")) << lText;
    }
    // The right one afterwards reads.
    EXPECT_TRUE(ReadWith("hunter2"));
}

TEST_F(Password, AListenerMayLiftTheProtection) {
    std::string lLocked = WriteFile(mDir, "locked.vyn", true, "secret");
    ASSERT_TRUE(mReader.FileOpen(lLocked.c_str()));
    mListener.mLift = "secret";
    // The read's own password is wrong and the event is still raised once, yet the read succeeds
    // because the listener has given the right one in the meantime.
    EXPECT_TRUE(ReadWith("wrong"));
    EXPECT_EQ(std::vector<int>{kVynObjectEventWrongPassword}, mListener.mCodes);
    EXPECT_EQ("Definitions", mReader.mCalls.at(0));
    // A listener that tries the wrong password lifts nothing.
    mReader.FileClose();
    // Opening the file again brings the protection back; the lift from the first read does not
    // carry over.
    ASSERT_TRUE(mReader.FileOpen(lLocked.c_str()));
    mListener.mLift = "guess";
    EXPECT_FALSE(ReadWith("wrong"));
    EXPECT_EQ(KVynReader::eWrongPassword, mReader.GetLastErrorID());
}

// ---------------------------------------------------------------------------
// Generic persistence

namespace {

// A section with a single field, the "Marker" that the spy's ReadSceneInfo counts.
Body GenericSection() {
    return [](KVyn& pFile) {
        pFile.FieldWriteBegin("SceneGenericPersistence");
        pFile.FieldWriteBlockBegin();
        pFile.FieldWriteBegin("Marker");
        pFile.FieldWriteI(1);
        pFile.FieldWriteEnd();
        pFile.FieldWriteBlockEnd();
        pFile.FieldWriteEnd();
    };
}

}  // namespace

// With the character option on, character poses are read first, and plain poses follow only if
// that returns false. With it off, plain poses are read directly. The scene information comes
// last, and without the section none of this runs.
TEST_F(Password, GenericPersistenceSection) {
    std::string lWith = WriteFile(mDir, "generic.vyn", true, nullptr, GenericSection());
    std::string lWithout = WriteFile(mDir, "plain.vyn", true, nullptr);
    KVynSceneInfo* lInfo = mManager.CreateKVynSceneInfo();
    mReader.mSceneInfo = lInfo;
    struct Case {
        bool mSection;
        bool mCharacters;
        bool mCharacterPoseResult;
        std::vector<std::string> mCalls;
    } const kCases[] = {
        {true, true, true, {"CharacterPose", "SceneInfo"}},
        {true, true, false, {"CharacterPose", "Pose", "SceneInfo"}},
        {true, false, true, {"Pose", "SceneInfo"}},
        {false, true, true, {}},
        {false, false, true, {}},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(std::string(lCase.mSection ? "section" : "no section") + (lCase.mCharacters ? ", characters" : "") +
                     (lCase.mCharacterPoseResult ? "" : ", poses met"));
        ASSERT_TRUE(mReader.FileOpen((lCase.mSection ? lWith : lWithout).c_str()));
        mOptions->SetOption(KStreamOptionsVyn::kCharacters, lCase.mCharacters);
        mReader.mCharacterPoseResult = lCase.mCharacterPoseResult;
        ASSERT_TRUE(ReadWith(""));
        // Drops the leading "Definitions", which each successful read records, so that the rows
        // list only the calls made for this section.
        std::vector<std::string> lCalls(mReader.mCalls.begin() + 1, mReader.mCalls.end());
        EXPECT_EQ(lCase.mCalls, lCalls);
        EXPECT_EQ(lCase.mSection ? lInfo : nullptr, mScene->GetSceneInfo());
        // The same object is handed out again in the next row. Detaching it means that each row
        // sees only what its own read has set.
        mScene->SetSceneInfo(nullptr);
        mReader.FileClose();
    }
    mOptions->SetOption(KStreamOptionsVyn::kCharacters, true);
}

TEST_F(Password, ReadPosesFollowsTheCharacterOption) {
    std::string lPath = WriteFile(mDir, "poses.vyn", true, nullptr);
    ASSERT_TRUE(mReader.FileOpen(lPath.c_str()));
    // Outside a read there are no current options: the option reads off.
    EXPECT_EQ(0, mReader.ReadPoses(*mScene));
    EXPECT_TRUE(mReader.mCalls.empty());
    // Inside one, the character poses' result, or the option's value.
    struct Case {
        // The expected value is 1 only when the option is on and the character poses succeed. With
        // the option off, the result stays 0 and nothing is called, even though the spy would
        // report success.
        bool mCharacters, mResult;
        int mExpected;
        std::vector<std::string> mCalls;
    } const kCases[] = {{true, true, 1, {"CharacterPose"}}, {true, false, 0, {"CharacterPose"}}, {false, true, 0, {}}};
    for (Case const& lCase : kCases) {
        mOptions->SetOption(KStreamOptionsVyn::kCharacters, lCase.mCharacters);
        mReader.mCharacterPoseResult = lCase.mResult;
        // Neither 0 nor 1, so a hook that never ran cannot pass for a result.
        int lResult = -1;
        std::vector<std::string> lCalls;
        // ReadPoses is called from inside a read so that the options apply. The hook refers to
        // locals of this loop pass and is replaced in the next; no read may follow the loop while
        // the last one is still set.
        mReader.mOnDefinitions = [&](SpyReaderReadervynpassword& pReader, KVynScene& pScene) {
            // Removes the "Definitions" entry recorded just before the hook, leaving only what
            // ReadPoses calls.
            pReader.mCalls.clear();
            lResult = pReader.ReadPoses(pScene);
            lCalls = pReader.mCalls;
        };
        ASSERT_TRUE(ReadWith(""));
        EXPECT_EQ(lCase.mExpected, lResult);
        EXPECT_EQ(lCase.mCalls, lCalls);
    }
    mOptions->SetOption(KStreamOptionsVyn::kCharacters, true);
}

// ---------------------------------------------------------------------------
// Name lookups

TEST_F(Password, ConvertCameraNameTable) {
    // The "Model::" prefix is removed only when the rest is exactly one of eight known camera
    // names. Another case, a trailing space, a different name such as "Model::Camera" or the bare
    // prefix leaves the input as it was.
    struct Case {
        char const* mIn;
        char const* mOut;
    } const kCases[] = {
        {"Model::Producer Perspective", "Producer Perspective"},
        {"Model::Producer Top", "Producer Top"},
        {"Model::Producer Bottom", "Producer Bottom"},
        {"Model::Producer Front", "Producer Front"},
        {"Model::Producer Back", "Producer Back"},
        {"Model::Producer Right", "Producer Right"},
        {"Model::Producer Left", "Producer Left"},
        {"Model::Camera Switcher", "Camera Switcher"},
        {"Producer Top", "Producer Top"},
        {"Model::producer top", "Model::producer top"},
        {"model::Producer Top", "model::Producer Top"},
        {"Model::Producer Top ", "Model::Producer Top "},
        {"Model::Camera", "Model::Camera"},
        {"Model::", "Model::"},
        {"", ""},
    };
    // The character pointer is compared within the same full expression, while the temporary
    // strings still exist; keeping it for later would leave it dangling.
    for (Case const& lCase : kCases)
        EXPECT_STREQ(lCase.mOut, mReader.ConvertCameraName(KString(lCase.mIn)).ToChars()) << lCase.mIn;
}

TEST(FindTypeIndex, FirstExactMatch) {
    KArrayTemplate<ObjectTypeInfo*> lList;
    KString lModel("Model");
    // An empty list gives -1, the same answer as a name that is not found.
    EXPECT_EQ(-1, FindTypeIndex(lModel, lList));
    ObjectTypeInfo lA, lB, lC;
    lA.mTypeName = "Material";
    lB.mTypeName = "Model";
    lC.mTypeName = "Model";
    lList.Add(&lA);
    // A null entry must be stepped over without being read, but it keeps its place: the first
    // "Model" is therefore at index 2, not 1.
    lList.Add(nullptr);
    lList.Add(&lB);
    lList.Add(&lC);
    // With two equal names at 2 and 3, the lower index wins.
    EXPECT_EQ(2, FindTypeIndex(lModel, lList));
    KString lLower("model"), lMaterial("Material"), lEmpty("");
    EXPECT_EQ(-1, FindTypeIndex(lLower, lList));
    EXPECT_EQ(0, FindTypeIndex(lMaterial, lList));
    // An empty name matches nothing, not even the null entry.
    EXPECT_EQ(-1, FindTypeIndex(lEmpty, lList));
}
