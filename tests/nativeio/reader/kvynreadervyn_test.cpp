// The native reader's frame: opening and closing, form, version and render
// resolution, the layout decision, the read options, the summary update and
// the order of the Read driver's sections.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kernel/vyn/kvyn.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynscene.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "tests/support/nativefile.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

using Body = std::function<void(KVyn&)>;

// Writes one integer field. Begin, value and end have to come in this order, as the value belongs
// to the field that is open.
void Field(KVyn& pFile, char const* pName, int pValue) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteI(pValue);
    pFile.FieldWriteEnd();
}

// Writes a named block that starts with version 100, followed by whatever the callback adds. The
// callback receives the same file, so blocks can be nested.
void Block(KVyn& pFile, char const* pName, Body const& pInside = Body()) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteBlockBegin();
    Field(pFile, "Version", 100);
    // Calling an empty std::function throws, so a block without contents skips the call.
    if (pInside) pInside(pFile);
    pFile.FieldWriteBlockEnd();
    pFile.FieldWriteEnd();
}

// The shared writer of hand-made native files, under this file's old name.
std::string WriteFile(vyntest::TempDir& pDir, std::string const& pName, int pVersion, bool pBinary, Body const& pBody,
                      bool pEncrypted = false, KVynFileHeaderInfo* pInfo = nullptr) {
    return vyntest::WriteNativeFile(pDir, pName, pVersion, pBinary, pBody, pEncrypted, pInfo);
}

// The reader with every section hook recorded, in call order.
class SpyReader : public KVynReaderVyn {
public:
    SpyReader(KVynSdkManager& pManager, KVynImporter& pImporter) : KVynReaderVyn(pManager, pImporter) {}

    std::vector<std::string> mCalls;
    // The results of the hooks that can fail. A test sets one to false to see which later sections
    // the driver still runs.
    bool mObjectsResult = true;
    bool mAnimationResult = true;
    bool mCharacterPoseResult = true;
    // Runs inside the hook, so a test can look at the reader's layer and tables in the middle of a
    // read.
    std::function<void(SpyReader&)> mOnDefinitions;
    // Summary stand-ins: whether a summary is found, and at which index.
    bool mSummaryFound = false;
    // Passed out by ReadOptionsInExtensionSection whether or not a summary is found.
    // UpdateImportOptions uses it to choose between replacing and appending.
    int mSummaryIndex = 0;
    std::function<void(SpyReader&)> mOnSummaryRead;
    std::function<void(SpyReader&, bool)> mOnSummaryWrite;

    void Call(char const* pName) { mCalls.push_back(pName); }
    using KVynReaderVyn::mNodeArray;

    // Recorded and then passed on to the base, so the real password check decides the result.
    bool ReadPassword(KString const& pPassword) override {
        Call("Password");
        return KVynReaderVyn::ReadPassword(pPassword);
    }
    // Adds one type to the driver's array. ReadObjectSection expects exactly one, which proves
    // that both hooks are given the same types.
    bool ReadDefinitionSection(KVynScene&, KArrayTemplate<ObjectTypeInfo*>& pTypes) override {
        Call("Definitions");
        pTypes.Add(new ObjectTypeInfo());
        if (mOnDefinitions) mOnDefinitions(*this);
        return true;
    }
    void ReadCameraSwitcher(KVynScene&) override { Call("CameraSwitcher"); }
    // The version 5 way to the objects; version 6 uses ReadObjectSection. Both return
    // mObjectsResult, so one switch makes either layout fail.
    bool ReadNode() override {
        Call("Node");
        return mObjectsResult;
    }
    bool ReadObjectSection(KVynScene&, KArrayTemplate<ObjectTypeInfo*>& pTypes) override {
        Call("Objects");
        EXPECT_EQ(1, pTypes.GetCount());
        return mObjectsResult;
    }
    bool ReadHierarchy(KVynNode&) override {
        Call("Hierarchy");
        return true;
    }
    bool ResolveCameraBackgrounds(KVynScene&) override {
        Call("CameraBackgrounds");
        return true;
    }
    void RemoveDuplicateTextures(KVynScene&) override { Call("DuplicateTextures"); }
    void RemoveDuplicateMaterials(KVynScene&) override { Call("DuplicateMaterials"); }
    bool ReadMedia(KVynScene&, char const*) override {
        Call("Media");
        return true;
    }
    void ReorderCameraSwitcherIndices(KVynScene&) override { Call("SwitcherIndices"); }
    void ReadGobo(KVynScene&) override { Call("Gobo"); }
    void ReadMarkerSet(KVynScene&) override { Call("MarkerSet"); }
    void ReadActor(KVynScene&) override { Call("Actor"); }
    void ReadCharacter(KVynScene&) override { Call("Character"); }
    // Also handed on to the base, so this section is really read and not just recorded.
    void ReadSceneGenericPersistenceSection(KVynScene& pScene) override {
        Call("Generic");
        KVynReaderVyn::ReadSceneGenericPersistenceSection(pScene);
    }
    void ReadGlobalLightSettings(KVynScene&) override { Call("GlobalLight"); }
    // Called for the version 5 layout only. Version 6 calls ReadGlobalTimeSettings in its place,
    // and ReadGlobalLightSettings serves both.
    void ReadGlobalCameraAndTimeSettings(KVynScene&) override { Call("GlobalCameraAndTime"); }
    void ReadGlobalTimeSettings(KVynScene&) override { Call("GlobalTime"); }
    bool ReadConnectionSection() override {
        Call("Connections");
        return true;
    }
    bool ReadAnimation(KVynScene&) override {
        Call("Animation");
        return mAnimationResult;
    }
    void ReadPose(KVynScene&) override { Call("Pose"); }
    bool ReadCharacterPose(KVynScene&) override {
        Call("CharacterPose");
        return mCharacterPoseResult;
    }
    // The callback runs only when a summary is found, at which point the new options can be filled
    // through GetCurrentOptions.
    bool ReadOptionsInExtensionSection(int& pIndex) override {
        Call("SummaryRead");
        pIndex = mSummaryIndex;
        if (mSummaryFound && mOnSummaryRead) mOnSummaryRead(*this);
        return mSummaryFound;
    }
    // The flag is recorded as two different names, so the call list alone shows whether a summary
    // was replaced or added.
    void WriteOptionsInExtensionSection(bool pReplace) override {
        Call(pReplace ? "SummaryReplace" : "SummaryWrite");
        if (mOnSummaryWrite) mOnSummaryWrite(*this, pReplace);
    }
    // Gathering options needs the main section to be open already, so the hook checks that some
    // section is current.
    void ReadOptionsInMainSection() override {
        Call("SummaryFromMain");
        EXPECT_NE(-1, GetObjectLayer()->ProjectGetCurrentSection());
    }
};

// Members are destroyed in reverse order: the reader goes before the importer and manager it
// refers to, and the temporary directory goes last, after the reader. The scene is destroyed by
// hand while the manager still exists.
struct Reader : ::testing::Test {
    Reader() : mImporter(mManager), mReader(mManager, mImporter) {}
    ~Reader() override {
        if (mScene) mManager.DestroyKVynScene(mScene, true);
    }
    // Made on first use and then shared, so repeated reads in a test go into the same scene.
    KVynScene& Scene() {
        if (!mScene) mScene = mManager.CreateKVynScene();
        return *mScene;
    }
    // Puts the reader's error text into the failure message and returns the result, so that a
    // caller can stop with ASSERT_TRUE.
    bool Open(std::string const& pPath) {
        bool lOpen = mReader.FileOpen(pPath.c_str());
        EXPECT_TRUE(lOpen) << mReader.GetLastErrorString();
        return lOpen;
    }
    // A fresh set of native options with one selected take.
    KStreamOptionsVyn* Options(int pTakes = 1) {
        KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
        for (int i = 0; i < pTakes; ++i) {
            KVynTakeInfo* lTake = new KVynTakeInfo();
            lTake->mName = ("Take " + std::to_string(i)).c_str();
            lTake->mSelect = true;
            lOptions->mTakeInfo.Add(lTake);
        }
        mOptions.push_back(lOptions);
        return lOptions;
    }
    // TearDown runs before the fixture's destructor, so the options go while the manager is still
    // there.
    void TearDown() override {
        for (KStreamOptionsVyn* lOptions : mOptions) lOptions->Destroy(0);
    }

    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynImporter mImporter;
    SpyReader mReader;
    KVynScene* mScene = nullptr;
    std::vector<KStreamOptionsVyn*> mOptions;
};

// The smallest main section used here. For version 5.8.0 the presence of this block decides which
// layout the reader assumes.
Body Definitions() {
    return [](KVyn& pFile) { Block(pFile, "Definitions"); };
}

}  // namespace

// ---------------------------------------------------------------------------
// Opening, form, version, render resolution

TEST_F(Reader, OpenCloseFormAndVersion) {
    struct Case {
        bool mBinary, mEncrypted;
        // The import mode expected from the file's form: 0 for text, 1 for binary, 2 for encrypted
        // binary.
        int mMode;
    } const kCases[] = {{false, false, 0}, {true, false, 1}, {true, true, 2}};
    int lIndex = 0;
    // One reader goes through all the forms, so each opening also shows that the close before it
    // left nothing behind.
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mMode);
        std::string lPath =
            WriteFile(mDir, "form" + std::to_string(lIndex++) + ".vyn", 5800, lCase.mBinary, Definitions(), lCase.mEncrypted);
        EXPECT_FALSE(mReader.IsFileOpen());
        ASSERT_TRUE(Open(lPath));
        EXPECT_TRUE(mReader.IsFileOpen());
        EXPECT_EQ(lCase.mMode, mReader.GetImportMode());
        // Starts from -1 so that each part must really be written. 5800 splits into 5, 8 and 0:
        // the thousands, the hundreds and what is left.
        int lMajor = -1, lMinor = -1, lRevision = -1;
        mReader.GetVersion(lMajor, lMinor, lRevision);
        EXPECT_EQ(5, lMajor);
        EXPECT_EQ(8, lMinor);
        EXPECT_EQ(0, lRevision);
        EXPECT_EQ(-1, mReader.GetObjectLayer()->ProjectGetCurrentSection()) << "main section not opened";
        EXPECT_TRUE(mReader.FileClose());
        EXPECT_FALSE(mReader.IsFileOpen());
        EXPECT_EQ(nullptr, mReader.GetObjectLayer());
    }
    // Closing twice is the reader's "File not opened".
    EXPECT_FALSE(mReader.FileClose());
    EXPECT_EQ(KVynReader::eFileNotOpened, mReader.GetLastErrorID());
    EXPECT_STREQ("File not opened", mReader.GetLastErrorString());
}

TEST_F(Reader, OldVersionIsReportedAsStored) {
    // The front turns 1 to 4 into 5.0.0; the reader reports the file's own.
    std::string lPath = WriteFile(mDir, "v3.vyn", 3000, false, Body());
    ASSERT_TRUE(Open(lPath));
    int lMajor = -1, lMinor = -1, lRevision = -1;
    mReader.GetVersion(lMajor, lMinor, lRevision);
    EXPECT_EQ(3, lMajor);
    EXPECT_EQ(0, lMinor);
    EXPECT_EQ(0, lRevision);
    // True lets the call open the main section itself. Version 3 counts as before version 6 even
    // though the section is empty.
    mReader.SetIsBeforeVersion6WithMainSection(true);
    EXPECT_TRUE(mReader.GetObjectLayer()->IsBeforeVersion6());
}

TEST_F(Reader, OpenFailuresCarryTheTokenLayersText) {
    // 7100 stands for 7.1.0, a version too new for the token layer. The last check expects that
    // number in the error text.
    std::string lFuture = WriteFile(mDir, "future.vyn", 7100, false, Body());
    std::string lEmpty = mDir.File("empty.vyn");
    ASSERT_TRUE(vyntest::WriteText(lEmpty, ""));
    std::string lTruncated = WriteFile(mDir, "cut.vyn", 6000, true, Definitions());
    std::vector<uint8_t> lBytes = vyntest::ReadBytes(lTruncated);
    // Keeps only the first 24 bytes, so the file starts like a real one and then breaks off.
    lBytes.resize(24);
    ASSERT_TRUE(vyntest::WriteBytes(lTruncated, lBytes));

    struct Case {
        std::string mPath;
        // -2 means that the test does not fix the ID: it only has to be the one the token layer
        // gives for the same file.
        int mTokenId;
    } const kCases[] = {
        {mDir.File("missing.vyn"), -2}, {lFuture, KVyn::eFileVersionNotSupportedYet}, {lTruncated, -2}, {lEmpty, -2}};
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mPath);
        // Opens the same path with the bare token layer first and takes its ID and text as what
        // the reader has to report.
        KVyn lToken;
        bool lTokenOpened = lToken.ProjectOpen(lCase.mPath.c_str(), false, false);
        int lExpected = lToken.GetLastErrorID();
        // The error text may be null, which a std::string cannot be built from.
        std::string lText = lToken.GetLastErrorString() ? lToken.GetLastErrorString() : "";
        if (lTokenOpened) {
            // Some damaged files still open; the reader must agree.
            EXPECT_TRUE(mReader.FileOpen(lCase.mPath.c_str()));
            mReader.FileClose();
            continue;
        }
        if (lCase.mTokenId >= 0) {
            EXPECT_EQ(lCase.mTokenId, lExpected);
        }
        // IDs 0 to 4 go through unchanged. Anything else, -1 included, becomes eUnidentifiedError,
        // while the text is still the token layer's own.
        if (lExpected < 0 || lExpected > 4) lExpected = KVynReader::eUnidentifiedError;
        EXPECT_FALSE(mReader.FileOpen(lCase.mPath.c_str()));
        EXPECT_EQ(lExpected, mReader.GetLastErrorID());
        EXPECT_EQ(lText, mReader.GetLastErrorString());
        // The object layer stays until the file is closed.
        EXPECT_TRUE(mReader.IsFileOpen());
        // A failed opening still counts as open, so each case has to close before the next one can
        // start afresh.
        mReader.FileClose();
    }
    ASSERT_TRUE(mReader.FileOpen(lFuture.c_str()) == false);
    EXPECT_NE(nullptr, strstr(mReader.GetLastErrorString(), "7.1.0"));
}

TEST_F(Reader, RenderResolutionOnlyWhenComplete) {
    struct Case {
        double mWidth, mHeight;
        char const* mMode;
        // Present only when width, height and mode are all set. The other three cases each leave
        // out one of them.
        bool mPresent;
    } const kCases[] = {{640, 480, "Custom", true}, {0, 480, "Custom", false}, {640, 0, "Custom", false},
                        {640, 480, "", false}};
    int lIndex = 0;
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lIndex);
        KVynFileHeaderInfo lInfo;
        // The flag is on in each case, so the outcome depends on the values and not on the flag.
        lInfo.mResolutionFlag = true;
        lInfo.mCameraName = "Producer Perspective";
        lInfo.mCameraResolutionMode = lCase.mMode;
        lInfo.mCameraResolutionW = lCase.mWidth;
        lInfo.mCameraResolutionH = lCase.mHeight;
        std::string lPath =
            WriteFile(mDir, "res" + std::to_string(lIndex++) + ".vyn", 6000, true, Definitions(), false, &lInfo);
        ASSERT_TRUE(Open(lPath));
        // The starting values show that a false result leaves the outputs as they were, so a
        // caller can set defaults beforehand.
        KString lCamera("untouched"), lMode("untouched");
        double lWidth = -1, lHeight = -1;
        EXPECT_EQ(lCase.mPresent, mReader.GetDefaultRenderResolution(lCamera, lMode, lWidth, lHeight));
        if (lCase.mPresent) {
            EXPECT_STREQ("Producer Perspective", lCamera.ToChars());
            EXPECT_STREQ("Custom", lMode.ToChars());
            EXPECT_EQ(640, lWidth);
            EXPECT_EQ(480, lHeight);
        } else {
            EXPECT_STREQ("untouched", lCamera.ToChars());
            EXPECT_EQ(-1, lWidth);
        }
        mReader.FileClose();
    }
}

// ---------------------------------------------------------------------------
// Layout

TEST_F(Reader, LayoutTable) {
    struct Case {
        int mVersion;
        bool mBinary;
        bool mDefinitions;
        // 5800 is the dividing line. Below it the layout is before version 6 even with a
        // Definitions block; above it the layout is not, even without one. At exactly 5800 the
        // block decides, in text and binary alike.
        bool mBefore6;
    } const kCases[] = {
        {4500, false, true, true},   {5000, false, true, true},   {5700, false, true, true},
        {5800, false, false, true},  {5800, false, true, false},  {5800, true, false, true},
        {5800, true, true, false},   {5801, false, false, false}, {5900, false, false, false},
        {6000, false, false, false}, {6000, true, false, false},
    };
    int lIndex = 0;
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(std::to_string(lCase.mVersion) + (lCase.mBinary ? " binary" : " text") +
                     (lCase.mDefinitions ? " with Definitions" : ""));
        std::string lPath = WriteFile(mDir, "layout" + std::to_string(lIndex++) + ".vyn", lCase.mVersion,
                                      lCase.mBinary, lCase.mDefinitions ? Definitions() : Body());
        // With true the call opens and closes the main section itself; with false it works in the
        // section the test has already opened.
        for (bool lOpenSection : {true, false}) {
            ASSERT_TRUE(Open(lPath));
            IVynObject* lLayer = mReader.GetObjectLayer();
            // Set to the opposite of the expected answer, so a call that decides nothing would
            // fail.
            lLayer->SetIsBeforeVersion6(!lCase.mBefore6);
            if (!lOpenSection) {
                ASSERT_TRUE(lLayer->ProjectOpenMainSection());
            }
            mReader.SetIsBeforeVersion6WithMainSection(lOpenSection);
            EXPECT_EQ(lCase.mBefore6, lLayer->IsBeforeVersion6()) << "open section " << lOpenSection;
            // The section is left as it was found.
            EXPECT_EQ(lOpenSection ? -1 : 0, lLayer->ProjectGetCurrentSection());
            mReader.FileClose();
        }
    }
}

// ---------------------------------------------------------------------------
// Read options

TEST_F(Reader, ReadOptionsWithoutASummary) {
    std::string lPath = WriteFile(mDir, "nosummary.vyn", 5800, true, Definitions());
    // No file: error 3.
    EXPECT_EQ(nullptr, mReader.GetReadOptions(false));
    EXPECT_EQ(KVynReader::eFileNotOpened, mReader.GetLastErrorID());

    ASSERT_TRUE(Open(lPath));
    // Clears the error left by the first call, so the -1 below shows that a missing summary alone
    // is not an error.
    mReader.GetError().ClearLastError();
    EXPECT_EQ(nullptr, mReader.GetReadOptions(false));
    EXPECT_EQ(-1, mReader.GetLastErrorID());
    EXPECT_EQ(std::vector<std::string>{"SummaryRead"}, mReader.mCalls);

    // Parsing: gathered from the main section, then written as a summary.
    mReader.mCalls.clear();
    // Starts with the wrong layout to show that GetReadOptions(true) makes the layout decision
    // itself: 5.8.0 with a Definitions block must turn this to false.
    mReader.GetObjectLayer()->SetIsBeforeVersion6(true);
    KStreamOptions* lOptions = mReader.GetReadOptions(true);
    ASSERT_NE(nullptr, lOptions);
    EXPECT_TRUE(lOptions->Is(KStreamOptionsVyn::StaticClassId()));
    EXPECT_EQ((std::vector<std::string>{"SummaryRead", "SummaryFromMain", "SummaryWrite"}), mReader.mCalls);
    EXPECT_FALSE(mReader.GetObjectLayer()->IsBeforeVersion6()) << "5.8.0 with definitions";
    EXPECT_EQ(-1, mReader.GetObjectLayer()->ProjectGetCurrentSection());
    // The reader lets go of the options when it returns them. They now belong to the caller, which
    // destroys them below.
    EXPECT_EQ(nullptr, mReader.GetCurrentOptions());
    lOptions->Destroy(0);
}

TEST_F(Reader, ReadOptionsFromASummaryAndFromAnOpenSection) {
    std::string lPath = WriteFile(mDir, "summary.vyn", 5800, true, Body());
    ASSERT_TRUE(Open(lPath));
    mReader.mSummaryFound = true;
    KStreamOptionsVyn* lSeen = nullptr;
    // Taken inside the hook, because the reader has current options only while the call runs.
    mReader.mOnSummaryRead = [&](SpyReader& pReader) { lSeen = pReader.GetCurrentOptions(); };
    // Set against the expected result: 5.8.0 without a Definitions block must turn this to true
    // even though the options come from the summary.
    mReader.GetObjectLayer()->SetIsBeforeVersion6(false);
    KStreamOptions* lOptions = mReader.GetReadOptions(false);
    ASSERT_NE(nullptr, lOptions);
    EXPECT_EQ(lOptions, lSeen) << "the summary goes into the new options";
    EXPECT_EQ(std::vector<std::string>{"SummaryRead"}, mReader.mCalls);
    EXPECT_TRUE(mReader.GetObjectLayer()->IsBeforeVersion6()) << "5.8.0 without definitions";
    EXPECT_EQ(-1, mReader.GetObjectLayer()->ProjectGetCurrentSection());
    lOptions->Destroy(0);

    // Another open object layer, positioned in its main section.
    IVynObject lOther;
    ASSERT_TRUE(lOther.ProjectOpen(lPath.c_str()));
    IVynObject* lOwn = mReader.GetObjectLayer();
    mReader.mCalls.clear();
    // Given a layer of its own, the call looks for no summary. Without parsing there is nothing to
    // gather options from, so it returns null.
    EXPECT_EQ(nullptr, mReader.GetReadOptions(&lOther, false));
    lOptions = mReader.GetReadOptions(&lOther, true);
    ASSERT_NE(nullptr, lOptions);
    EXPECT_EQ(std::vector<std::string>{"SummaryFromMain"}, mReader.mCalls);
    // The other layer was used for that call only; the reader's own layer is back in place
    // afterwards.
    EXPECT_EQ(lOwn, mReader.GetObjectLayer());
    lOptions->Destroy(0);
}

// ---------------------------------------------------------------------------
// Summary update

TEST_F(Reader, UpdateImportOptionsCopiesAndReportsWhatItDid) {
    // Summaries stood in for by the spy: a real extension section is written,
    // and what the reader put into the options is captured.
    std::vector<std::string> lDescriptions;
    std::string lTitle;
    bool lHadSceneInfo = false;
    // The summary in the file is played by two takes, both described as "old", so a copied
    // description can be told from a kept one.
    mReader.mOnSummaryRead = [&](SpyReader& pReader) {
        for (char const* lName : {"First", "Second"}) {
            KVynTakeInfo* lTake = new KVynTakeInfo();
            lTake->mName = lName;
            lTake->mDescription = "old";
            pReader.GetCurrentOptions()->mTakeInfo.Add(lTake);
        }
    };
    // Takes its notes inside the hook, since the reader drops these options before
    // UpdateImportOptions returns.
    mReader.mOnSummaryWrite = [&](SpyReader& pReader, bool pReplace) {
        KStreamOptionsVyn* lOptions = pReader.GetCurrentOptions();
        lDescriptions.clear();
        for (int i = 0; i < lOptions->mTakeInfo.GetCount(); ++i)
            lDescriptions.push_back(lOptions->mTakeInfo[i]->mDescription.ToChars());
        lHadSceneInfo = lOptions->mSceneInfo != nullptr;
        lTitle = lHadSceneInfo ? lOptions->mSceneInfo->mTitle.ToChars() : "";
        IVynObject* lLayer = pReader.GetObjectLayer();
        // A text file cannot take an extension section. Clearing the error here is what leaves -1
        // for the text case at the end of the test.
        if (!lLayer->ProjectCreateExtensionSection(pReplace)) {
            lLayer->GetError().ClearLastError();
            return;
        }
        Block(*lLayer, "Summary");
        lLayer->ProjectCloseSection();
    };
    // One take against two in the summary, with a name that matches neither. Its description still
    // reaches the first one, so takes are paired by position: "new" for the first, "old" kept for
    // the second.
    KStreamOptionsVyn* lCaller = Options(1);
    lCaller->mTakeInfo[0]->mDescription = "new";
    KVynSceneInfo* lInfo = mManager.CreateKVynSceneInfo();
    lInfo->mTitle = "Shot 7";
    lCaller->mSceneInfo = lInfo;

    // Not open, no summary, a foreign options object: nothing done.
    EXPECT_FALSE(mReader.UpdateImportOptions(lCaller));
    std::string lBinary = WriteFile(mDir, "update.vyn", 6000, true, Definitions());
    ASSERT_TRUE(Open(lBinary));
    EXPECT_FALSE(mReader.UpdateImportOptions(lCaller));
    EXPECT_EQ(std::vector<std::string>{"SummaryRead"}, mReader.mCalls);
    // A plain base options object, not the native class, is refused just like null.
    KStreamOptions lPlain;
    mReader.mSummaryFound = true;
    EXPECT_FALSE(mReader.UpdateImportOptions(&lPlain));
    EXPECT_FALSE(mReader.UpdateImportOptions(nullptr));

    // The summary found in the main section's place (index 0 of none):
    // appended; then found in the last one: replaced.
    mReader.mCalls.clear();
    // Points at no extension section, so the summary is added as a new one and the section count
    // goes from 0 to 1.
    mReader.mSummaryIndex = -5;
    EXPECT_TRUE(mReader.UpdateImportOptions(lCaller));
    EXPECT_EQ((std::vector<std::string>{"SummaryRead", "SummaryWrite"}), mReader.mCalls);
    EXPECT_EQ((std::vector<std::string>{"new", "old"}), lDescriptions);
    EXPECT_TRUE(lHadSceneInfo);
    EXPECT_EQ("Shot 7", lTitle);
    EXPECT_EQ(1, mReader.GetObjectLayer()->ProjectGetExtensionSectionCount());
    mReader.mCalls.clear();
    // Now index 0 is the last and only extension section, so it is replaced and the count stays at
    // 1.
    mReader.mSummaryIndex = 0;
    EXPECT_TRUE(mReader.UpdateImportOptions(lCaller));
    EXPECT_EQ((std::vector<std::string>{"SummaryRead", "SummaryReplace"}), mReader.mCalls);
    EXPECT_EQ(1, mReader.GetObjectLayer()->ProjectGetExtensionSectionCount());
    EXPECT_EQ(nullptr, mReader.GetCurrentOptions());

    // While a section is open: nothing.
    ASSERT_TRUE(mReader.GetObjectLayer()->ProjectOpenMainSection());
    mReader.mCalls.clear();
    // Turned down before the summary is even looked for, as the empty call list shows.
    EXPECT_FALSE(mReader.UpdateImportOptions(lCaller));
    EXPECT_TRUE(mReader.mCalls.empty());
    mReader.FileClose();

    // A text file cannot take the summary: false, and no error is left.
    std::string lText = WriteFile(mDir, "update.txt.vyn", 6000, false, Definitions());
    ASSERT_TRUE(Open(lText));
    // Kept to compare with the file after closing: the refused update must not change a single
    // character.
    std::string const lBefore = vyntest::ReadText(lText);
    EXPECT_FALSE(mReader.UpdateImportOptions(lCaller));
    EXPECT_EQ(-1, mReader.GetObjectLayer()->GetLastErrorID());
    mReader.FileClose();
    EXPECT_EQ(lBefore, vyntest::ReadText(lText));
}

// ---------------------------------------------------------------------------
// The driver

namespace {

// A version-6 file's nodes, textures and materials join the scene through
// its connections: the gobos (given to lights found below the root) and the
// passes over textures and materials come after.
std::vector<std::string> const kVersion6Order = {
    "Password",    "Definitions", "CameraSwitcher",    "Objects",           "Hierarchy",          "MarkerSet",
    "Actor",       "Character",   "Generic",           "GlobalLight",       "GlobalTime",         "Connections",
    "Gobo",        "CameraBackgrounds", "DuplicateTextures", "DuplicateMaterials", "Media",    "Animation",
    "SwitcherIndices"};
// The camera indexes are renumbered once the takes have brought them in.
std::vector<std::string> const kVersion5Order = {
    "Password",    "Definitions", "CameraSwitcher", "Node",      "Hierarchy", "CameraBackgrounds",
    "DuplicateTextures", "DuplicateMaterials", "Media", "Gobo", "MarkerSet", "Actor",
    "Character",   "Generic",     "GlobalLight",    "GlobalCameraAndTime", "Animation", "SwitcherIndices"};

// Takes the order by value, so the shared tables stay whole. Names that do not occur are ignored,
// which lets one list of missing sections serve both layouts.
std::vector<std::string> Without(std::vector<std::string> pOrder, std::vector<std::string> const& pNames) {
    for (std::string const& lName : pNames) {
        // Erasing moves the next name into the freed place, so i-- steps back and ++i lands on it
        // again. At index 0 the unsigned i wraps to its largest value and returns to 0, which is
        // well defined.
        for (size_t i = 0; i < pOrder.size(); ++i)
            if (pOrder[i] == lName) pOrder.erase(pOrder.begin() + static_cast<long>(i--));
    }
    return pOrder;
}

// A main section with Definitions, Objects and a "Version5" block. The last is needed for the
// global settings, which the driver leaves out when the block is absent.
Body Version6Main() {
    return [](KVyn& pFile) {
        Block(pFile, "Definitions");
        Block(pFile, "Objects");
        Block(pFile, "Version5", [](KVyn& pInner) { Block(pInner, "Settings"); });
    };
}

}  // namespace

TEST_F(Reader, DriverOrderAndOptionTable) {
    std::string lVersion6 = WriteFile(mDir, "six.vyn", 6000, true, Version6Main());
    // 5700 is below the dividing line, so the empty body is read in the version 5 order.
    std::string lVersion5 = WriteFile(mDir, "five.vyn", 5700, false, Body());
    struct Case {
        char const* mName;
        int mOption;  // switched off; -1 none
        // Sections expected to drop out in either layout. For the global settings "GlobalTime"
        // counts for version 6 and "GlobalCameraAndTime" for version 5. An empty list means that
        // the option does not change which sections the driver calls.
        std::vector<std::string> mMissing;
    } const kCases[] = {
        {"all on", -1, {}},
        {"textures", KStreamOptionsVyn::kTextures, {"Media"}},
        {"gobos", KStreamOptionsVyn::kGobos, {"Gobo"}},
        {"characters", KStreamOptionsVyn::kCharacters, {"MarkerSet", "Actor", "Character"}},
        {"global settings",
         KStreamOptionsVyn::kGlobalSettings,
         {"GlobalLight", "GlobalTime", "GlobalCameraAndTime"}},
        {"animation", KStreamOptionsVyn::kAnimation, {"Animation"}},
        {"attributes", KStreamOptionsVyn::kAttributes, {}},
        {"materials", KStreamOptionsVyn::kMaterials, {}},
        {"links", KStreamOptionsVyn::kLinks, {}},
        {"shapes", KStreamOptionsVyn::kShapes, {}},
        {"pivots", KStreamOptionsVyn::kPivots, {}},
    };
    for (bool lSix : {true, false}) {
        // The file is opened once for all the cases, so every case after the first reads from a
        // section that is already open.
        ASSERT_TRUE(Open(lSix ? lVersion6 : lVersion5));
        for (Case const& lCase : kCases) {
            SCOPED_TRACE(std::string(lCase.mName) + (lSix ? " version 6" : " version 5"));
            KStreamOptionsVyn* lOptions = Options(1);
            if (lCase.mOption >= 0)
                lOptions->SetOption(static_cast<KStreamOptionsVyn::EOption>(lCase.mOption), false);
            mReader.mCalls.clear();
            // A second read rewinds the open main section and reads again.
            EXPECT_TRUE(mReader.Read(Scene(), lOptions)) << mReader.GetLastErrorString();
            EXPECT_EQ(Without(lSix ? kVersion6Order : kVersion5Order, lCase.mMissing), mReader.mCalls);
            // The reader must not keep the options after a read, because they belong to the
            // caller.
            EXPECT_EQ(nullptr, mReader.GetCurrentOptions());
        }
        mReader.FileClose();
    }
}

TEST_F(Reader, DriverGatesAndFailures) {
    // Holds a Definitions block only. The object hook is still called, so the driver does not ask
    // for an Objects block first.
    std::string lPath = WriteFile(mDir, "gates.vyn", 6000, true, Definitions());
    ASSERT_TRUE(Open(lPath));
    // No take infos: no animation; no "Version5" block: no global settings.
    EXPECT_TRUE(mReader.Read(Scene(), Options(0)));
    EXPECT_EQ(Without(kVersion6Order, {"Animation", "GlobalLight", "GlobalTime"}), mReader.mCalls);

    // A failed object section skips what needs the objects, keeps the
    // connections and takes, and stays a failure after them.
    mReader.mCalls.clear();
    mReader.mObjectsResult = false;
    EXPECT_FALSE(mReader.Read(Scene(), Options(2)));
    EXPECT_EQ((std::vector<std::string>{"Password", "Definitions", "CameraSwitcher", "Objects", "Connections",
                                        "Animation"}),
              mReader.mCalls);

    // A failed take read fails the read; nothing is renumbered after it.
    mReader.mCalls.clear();
    mReader.mObjectsResult = true;
    mReader.mAnimationResult = false;
    EXPECT_FALSE(mReader.Read(Scene(), Options(1)));
    // Two causes meet here: the global settings are missing because the file has no "Version5"
    // block, and the renumbering because the take read failed.
    EXPECT_EQ(Without(kVersion6Order, {"GlobalLight", "GlobalTime", "SwitcherIndices"}), mReader.mCalls);
    EXPECT_EQ("Animation", mReader.mCalls.back());
}

TEST_F(Reader, DriverRegistersTheSceneRootAndEmptiesTheTables) {
    std::string lPath = WriteFile(mDir, "root.vyn", 6000, true, Definitions());
    ASSERT_TRUE(Open(lPath));
    KVynNode* lNode = mManager.CreateKVynNode("Model::Cube");
    // The table stores node pointers as integers under the full name. This entry stands for one
    // left over from an earlier read.
    mReader.mNodeArray.Add("Model::Cube", reinterpret_cast<uintptr_t>(lNode));
    EXPECT_EQ(lNode, mReader.FindNode("Model::Cube"));
    // Names are compared with regard to letter case, and a null name simply finds nothing.
    EXPECT_EQ(nullptr, mReader.FindNode("Model::cube"));
    EXPECT_EQ(nullptr, mReader.FindNode(nullptr));
    int lCountAtDefinitions = -1;
    // Counts inside the Definitions hook, which shows that the tables are emptied before the first
    // content section and not at the end of the read.
    mReader.mOnDefinitions = [&](SpyReader& pReader) { lCountAtDefinitions = pReader.mNodeArray.GetCount(); };
    EXPECT_TRUE(mReader.Read(Scene(), Options(1)));
    EXPECT_EQ(0, lCountAtDefinitions);
    EXPECT_EQ(nullptr, mReader.FindNode("Model::Cube"));
    KVynNode* lRoot = Scene().GetRootNode();
    ASSERT_NE(nullptr, lRoot);
    // The scene's root is registered through its property handler under "Model::Scene".
    EXPECT_EQ(static_cast<IKObject*>(lRoot->GetPropertyHandler()),
              mReader.GetObjectLayer()->ObjectFetch("Model::Scene"));
    // A second read registers it once more, not twice.
    int lCount = mReader.GetObjectLayer()->GetRegisteredCount();
    EXPECT_TRUE(mReader.Read(Scene(), Options(1)));
    EXPECT_EQ(lCount, mReader.GetObjectLayer()->GetRegisteredCount());
    // This node was not added to the scene, so the test has to destroy it itself.
    mManager.DestroyKVynNode(lNode);
}

TEST_F(Reader, OptionsMustBeNativeAndTheSceneIsClearedAnyway) {
    std::string lPath = WriteFile(mDir, "opts.vyn", 6000, true, Definitions());
    ASSERT_TRUE(Open(lPath));
    KStreamOptions lPlain;
    for (KStreamOptions* lOptions : {static_cast<KStreamOptions*>(nullptr), &lPlain}) {
        // A new child in each round, since the read clears the scene even when it then refuses the
        // options. Callers cannot count on the old scene after a failure.
        KVynNode* lChild = mManager.CreateKVynNode("Model::Left");
        ASSERT_TRUE(Scene().GetRootNode()->AddChild(lChild));
        mReader.mCalls.clear();
        EXPECT_FALSE(mReader.Read(Scene(), lOptions));
        EXPECT_EQ(KVynReader::eStreamOptionsNotSet, mReader.GetLastErrorID());
        EXPECT_STREQ("Stream options not set", mReader.GetLastErrorString());
        EXPECT_EQ(0, Scene().GetRootNode()->GetChildCount());
        EXPECT_TRUE(mReader.mCalls.empty());
        EXPECT_EQ(-1, mReader.GetObjectLayer()->ProjectGetCurrentSection()) << "nothing opened";
    }
    // Native options without a file: error 3, scene cleared too.
    mReader.FileClose();
    // The options are valid this time, so the missing file is what gets reported, and no section
    // hook runs.
    EXPECT_FALSE(mReader.Read(Scene(), Options(1)));
    EXPECT_EQ(KVynReader::eFileNotOpened, mReader.GetLastErrorID());
    EXPECT_TRUE(mReader.mCalls.empty());
}

TEST_F(Reader, UnreadableMainSectionFailsWithTheTokenLayersReason) {
    // The header opens; the main section's braces do not balance.
    std::string lPath = mDir.File("broken.vyn");
    // The block is opened and not closed. The header line is complete, so opening succeeds and the
    // error appears only when the main section is read.
    ASSERT_TRUE(vyntest::WriteText(lPath, "; VYN 6.0.0 project file\nDefinitions: {\n    Version: 100\n"));
    ASSERT_TRUE(Open(lPath));
    KVynNode* lChild = mManager.CreateKVynNode("Model::Left");
    ASSERT_TRUE(Scene().GetRootNode()->AddChild(lChild));
    EXPECT_FALSE(mReader.Read(Scene(), Options(1)));
    EXPECT_EQ(KVynReader::eFileCorrupted, mReader.GetLastErrorID());
    // The reader passes on the token layer's own text, as it does when opening fails.
    EXPECT_STREQ(mReader.GetObjectLayer()->GetLastErrorString(), mReader.GetLastErrorString());
    EXPECT_TRUE(mReader.mCalls.empty());
    EXPECT_EQ(0, Scene().GetRootNode()->GetChildCount());
    // Gathering options from it fails with the same reason.
    mReader.GetError().ClearLastError();
    EXPECT_EQ(nullptr, mReader.GetReadOptions(true));
    EXPECT_EQ(KVynReader::eFileCorrupted, mReader.GetLastErrorID());
}

TEST_F(Reader, EmbeddedReadRestoresLayerAndRegistryOnEveryPath) {
    std::string lPath = WriteFile(mDir, "outer.vyn", 6000, true, Definitions());
    ASSERT_TRUE(Open(lPath));
    IVynObject* lOwn = mReader.GetObjectLayer();
    IVynObject lNested;
    // Opening with the default arguments also enters the main section, where a nested read works.
    // Each round expects the layer to stand there still, at section 0.
    ASSERT_TRUE(lNested.ProjectOpen(lPath.c_str()));
    // Plays an object of the surrounding file, whose registration has to outlive the nested read.
    KObject* lOuter = new KObject();
    lNested.ObjectRegister("Model::Outer", lOuter);
    int const lOuterCount = lNested.GetRegisteredCount();

    // Runs both outcomes, because the layer and the registry must be put back after a failed read
    // as well.
    for (bool lFail : {false, true}) {
        SCOPED_TRACE(lFail ? "failing" : "succeeding");
        IVynObject* lSeenLayer = nullptr;
        int lSeenCount = -1;
        // Looks at the reader in the middle of the nested read, the only time the nested layer is
        // in use and the registry is fresh.
        mReader.mOnDefinitions = [&](SpyReader& pReader) {
            lSeenLayer = pReader.GetObjectLayer();
            lSeenCount = lSeenLayer->GetRegisteredCount();
            // Registered during the nested read, so it must be gone afterwards, like
            // "Model::Scene", which the driver adds itself.
            lSeenLayer->ObjectRegister("Model::Inner", lOuter);
        };
        mReader.mObjectsResult = !lFail;
        mReader.mCalls.clear();
        EXPECT_EQ(!lFail, mReader.Read(Scene(), Options(1), &lNested));
        EXPECT_EQ(&lNested, lSeenLayer);
        EXPECT_EQ(0, lSeenCount) << "a fresh registry for the nested read";
        EXPECT_EQ("Definitions", mReader.mCalls.front()) << "no password check";
        EXPECT_EQ(lOwn, mReader.GetObjectLayer());
        EXPECT_EQ(lOuterCount, lNested.GetRegisteredCount());
        EXPECT_EQ(lOuter, lNested.ObjectFetch("Model::Outer"));
        EXPECT_EQ(nullptr, lNested.ObjectFetch("Model::Inner"));
        EXPECT_EQ(nullptr, lNested.ObjectFetch("Model::Scene"));
        EXPECT_EQ(0, lNested.ProjectGetCurrentSection());
    }
    mReader.mOnDefinitions = nullptr;
    // Bad options with a nested layer: the layer is never touched.
    EXPECT_FALSE(mReader.Read(Scene(), nullptr, &lNested));
    EXPECT_EQ(lOwn, mReader.GetObjectLayer());
    EXPECT_EQ(lOuter, lNested.ObjectFetch("Model::Outer"));
    // An embedded read needs no reader file of its own.
    mReader.FileClose();
    // The last round of the loop left this false, which would make the read below fail.
    mReader.mObjectsResult = true;
    EXPECT_TRUE(mReader.Read(Scene(), Options(1), &lNested));
    // The reader's file was closed before, so restoring its layer means going back to null.
    EXPECT_EQ(nullptr, mReader.GetObjectLayer());
    lOuter->Destroy(0);
}

TEST_F(Reader, PublishGivesEachKernelPropertyOneWrapper) {
    KVynNode* lNode = mManager.CreateKVynNode("Model::Cube");
    KVynPropertyHandler* lHandler = lNode->GetPropertyHandler();
    ASSERT_NE(nullptr, lHandler);
    int const lKernel = lHandler->GetPropertyCount();
    // With no kernel properties the loop below would check nothing, so the test stops here
    // instead.
    ASSERT_GT(lKernel, 0);
    int const lBefore = lNode->GetPropertyCount();
    mReader.PublishKVynProperties(*lNode);
    int const lAfter = lNode->GetPropertyCount();
    EXPECT_GE(lAfter, lKernel);
    // The wrapper is looked up by the kernel property itself, so each one must have its own entry
    // on the node.
    for (int i = 0; i < lKernel; ++i) EXPECT_NE(nullptr, lNode->GetProperty(lHandler->GetProperty(i))) << i;
    // A second call finds the wrappers already there and adds none, so publishing may be repeated.
    mReader.PublishKVynProperties(*lNode);
    EXPECT_EQ(lAfter, lNode->GetPropertyCount()) << "published once";
    EXPECT_LE(lBefore, lAfter);
    mManager.DestroyKVynNode(lNode);
}

// ---------------------------------------------------------------------------
// Bad input: mutated small files open, read and close without harm.

TEST_F(Reader, SeededMutationsNeverCrash) {
    std::string lBinary = WriteFile(mDir, "seed.vyn", 6000, true, Version6Main());
    std::string lText = WriteFile(mDir, "seed.txt.vyn", 5800, false, Version6Main());
    // A fixed seed makes the same mutations on every run, so a failure can be repeated.
    std::mt19937 lRandom(20261215u);
    for (std::string const& lSeed : {lBinary, lText}) {
        std::vector<uint8_t> const lOriginal = vyntest::ReadBytes(lSeed);
        ASSERT_FALSE(lOriginal.empty());
        for (int lRound = 0; lRound < 60; ++lRound) {
            std::vector<uint8_t> lBytes = lOriginal;
            // Between 1 and 8 edits on each copy.
            int lEdits = 1 + static_cast<int>(lRandom() % 8);
            for (int i = 0; i < lEdits; ++i) {
                // Uses the current size, since an earlier edit may have shortened the data. A cut
                // keeps lAt + 1 bytes, at least one, so the division is not by zero.
                size_t lAt = lRandom() % lBytes.size();
                // Overwrites a byte, cuts the file after it or flips one of its bits.
                switch (lRandom() % 3) {
                    case 0: lBytes[lAt] = static_cast<uint8_t>(lRandom()); break;
                    case 1: lBytes.resize(lAt + 1); break;
                    default: lBytes[lAt] ^= static_cast<uint8_t>(1u << (lRandom() % 8)); break;
                }
            }
            std::string lPath = mDir.File("mutant.vyn");
            ASSERT_TRUE(vyntest::WriteBytes(lPath, lBytes));
            KVynImporter lImporter(mManager);
            // The plain reader and not the spy, so the real section code meets the damaged data.
            KVynReaderVyn lReader(mManager, lImporter);
            if (lReader.FileOpen(lPath.c_str())) {
                lReader.GetImportMode();
                int lMajor, lMinor, lRevision;
                lReader.GetVersion(lMajor, lMinor, lRevision);
                KStreamOptions* lOptions = lReader.GetReadOptions(true);
                KStreamOptionsVyn* lRead = Options(1);
                // The result is not checked, because a damaged file may still be readable. These
                // options belong to the fixture, while lOptions is destroyed here.
                lReader.Read(Scene(), lRead);
                if (lOptions) lOptions->Destroy(0);
            }
            // Closed whether or not it opened, as a failed opening keeps the object layer until
            // then and the next round writes to the same path.
            lReader.FileClose();
        }
    }
}
