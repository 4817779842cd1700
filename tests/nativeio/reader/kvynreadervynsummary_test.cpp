// The native reader's summary: the "Summary" of an extension section, the
// same values gathered from a main section, take lists, scene information
// and thumbnails; and the summary the reader adds to a file that has none.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kernel/vyn/kvyn.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvynthumbnail.h"
#include "tests/kernel/vyn/kvyntestbytes.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// ---- Writing hand-made files

struct Writer {
    // A reference, so the Writer owns nothing: fields go to whichever section of the file is open
    // at the time. One Writer can therefore serve the main section and the extension sections
    // after it, and it also works on a layer that a test has opened itself.
    KVyn& mFile;
    void I(char const* pName, int pValue) {
        mFile.FieldWriteBegin(pName);
        mFile.FieldWriteI(pValue);
        mFile.FieldWriteEnd();
    }
    void C(char const* pName, char const* pValue) {
        mFile.FieldWriteBegin(pName);
        mFile.FieldWriteC(pValue);
        mFile.FieldWriteEnd();
    }
    // The two numbers are raw KTime values, taken as start and stop rather than start and length.
    void TS(char const* pName, int64_t pStart, int64_t pStop) {
        mFile.FieldWriteBegin(pName);
        mFile.FieldWriteTS(KTimeSpan(KTime(pStart), KTime(pStop)));
        mFile.FieldWriteEnd();
    }
    // A field with an optional text value and a block.
    void Block(char const* pName, char const* pValue, std::function<void()> const& pBody) {
        // The value goes in before the block. A null pValue leaves the value out altogether,
        // whereas an empty string still writes one, so the two are not interchangeable.
        mFile.FieldWriteBegin(pName);
        if (pValue) mFile.FieldWriteC(pValue);
        mFile.FieldWriteBlockBegin();
        // The body runs while the block is open, so whatever it writes, including further Block
        // calls, nests inside this field. Ends are then issued in the reverse order of the begins.
        pBody();
        mFile.FieldWriteBlockEnd();
        mFile.FieldWriteEnd();
    }
    // A "Thumbnail" block; pValues "ImageData" values, byte i being i * 7.
    void Thumbnail(int pFormat, int pSize, int pEncoding, int pValues) {
        Block("Thumbnail", nullptr, [&] {
            I("Version", 100);
            I("Format", pFormat);
            I("Size", pSize);
            I("ImageEncoding", pEncoding);
            // Zero and -1 differ here: 0 writes an "ImageData" field with no values, while a
            // negative count leaves the field out.
            if (pValues >= 0) {
                mFile.FieldWriteBegin("ImageData");
                // The bytes go out as separate integer values of a single field. The mask keeps
                // them in byte range: i = 255 gives 1785, stored as 249. ThumbnailTable recomputes
                // the same formula when it checks the picture.
                for (int i = 0; i < pValues; ++i) mFile.FieldWriteI((i * 7) & 0xFF);
                mFile.FieldWriteEnd();
            }
        });
    }
    // The reference span is the local span shifted by 10, so a stop of 300 gives 0 to 300 and 10
    // to 310, and a reader that mixed up the two would be noticed. Null comments leave the field
    // out.
    void Take(char const* pName, char const* pComments, int64_t pLocalStop) {
        Block("Take", pName, [&] {
            if (pComments) C("Comments", pComments);
            TS("LocalTime", 0, pLocalStop);
            TS("ReferenceTime", 10, pLocalStop + 10);
        });
    }
    // The type is a parameter because the reader chooses by it: the tests accept "UserData" and
    // "userdata", and get no scene info for "Other". The remaining texts are fixed, so a test can
    // look for "comment" without passing it in.
    void SceneInfo(char const* pType, char const* pTitle) {
        Block("SceneInfo", "SceneInfo::GlobalInfo", [&] {
            C("Type", pType);
            I("Version", 100);
            Block("MetaData", nullptr, [&] {
                I("Version", 100);
                C("Title", pTitle);
                C("Subject", "subject");
                C("Author", "author");
                C("Keywords", "keywords");
                C("Revision", "revision");
                C("Comment", "comment");
            });
        });
    }
};

using Section = std::function<void(Writer&)>;

// A file with a main section and extension sections (binary only).
void WriteFile(std::string const& pPath, bool pBinary, Section const& pMain, std::vector<Section> const& pExtensions = {},
               bool pEncrypted = false) {
    // The ASSERT macros here return from this helper alone, not from the calling test. After a
    // failure the test runs on with an incomplete file, and its later checks fail as well.
    KVyn lFile;
    ASSERT_TRUE(lFile.ProjectCreate(pPath.c_str(), pBinary, pEncrypted, nullptr)) << lFile.GetLastErrorString();
    Writer lWriter{lFile};
    // A null pMain still yields a main section, just an empty one.
    if (pMain) pMain(lWriter);
    // The main section has to be closed before an extension section is created, and each extension
    // is closed before the next one begins.
    lFile.ProjectCloseSection();
    for (Section const& lExtension : pExtensions) {
        // With false a further section is appended, so the sections end up numbered from 0 in the
        // order of pExtensions. The tests rely on that when they compare the index found.
        ASSERT_TRUE(lFile.ProjectCreateExtensionSection(false)) << lFile.GetLastErrorString();
        lExtension(lWriter);
        lFile.ProjectCloseSection();
    }
    lFile.ProjectClose();
    // An error id of -1 means no error. It is asked after the close, so trouble in finishing the
    // file is caught here too.
    ASSERT_EQ(-1, lFile.GetLastErrorID()) << lFile.GetLastErrorString();
}

// A summary as the native writers write it.
Section Summary(int pVersion, int pTemplate, std::function<void(Writer&)> const& pTakes,
                std::function<void(Writer&)> const& pSceneInfo = nullptr) {
    // Captured by value, because the returned Section runs after this call has ended and the
    // callers pass temporaries. The inner lambdas may capture by reference, since they run before
    // the outer one returns.
    return [=](Writer& pWriter) {
        pWriter.Block("Summary", nullptr, [&] {
            pWriter.I("Version", pVersion);
            pWriter.I("Template", pTemplate);
            // Set to 1 so that mPasswordEnable must come back true; a default of false would
            // otherwise go unnoticed.
            pWriter.I("PasswordProtection", 1);
            pWriter.Block("ContentCount", nullptr, [&] {
                // This version is written as text, unlike the integer "Version" of the surrounding
                // summary and of "Takes".
                pWriter.C("Version", "100");
                // Six different consecutive numbers in the order of EContentCount. The table test
                // expects 11 + c for counter c, so two swapped counters show up, and a reordered
                // enum would need new numbers here.
                pWriter.I("Model", 11);
                pWriter.I("Device", 12);
                pWriter.I("Character", 13);
                pWriter.I("Actor", 14);
                pWriter.I("Constraint", 15);
                pWriter.I("Media", 16);
            });
            // The scene info is a direct child of "Summary", ahead of "Takes". In a main section
            // it sits inside "SceneGenericPersistence" instead, see WriteMainContent.
            if (pSceneInfo) pSceneInfo(pWriter);
            pWriter.Block("Takes", nullptr, [&] {
                pWriter.I("Version", 101);
                if (pTakes) pTakes(pWriter);
            });
        });
    };
}

// ---- A reader over an object layer the test opens

class CountingManagerReadervynsummary : public KVynSdkManager {
public:
    KVynThumbnail* AllocateKVynThumbnail() override {
        // Counts the request and then lets the base class do the real work, so thumbnails behave
        // as usual. Comparing the counter before and after a read shows whether the reader got as
        // far as allocating.
        ++mThumbnails;
        return KVynSdkManager::AllocateKVynThumbnail();
    }
    int mThumbnails = 0;
};

// Drives the reader's single steps without FileOpen: the test supplies the object layer and the
// options that the reader would otherwise set up for itself. Both stay the property of the test.
class Harness : public KVynReaderVyn {
public:
    explicit Harness(KVynSdkManager& pManager) : KVynReaderVyn(pManager, *pManager.CreateKVynImporter()) {}
    // Clears the borrowed pointers before the base destructor runs, so that it finds null instead
    // of objects belonging to the test.
    ~Harness() override { Detach(); }
    // The reader works on pLayer and pOptions until Detach.
    void Attach(IVynObject* pLayer, KStreamOptionsVyn* pOptions) {
        mObject = pLayer;
        mOptions = pOptions;
    }
    void Detach() {
        mObject = nullptr;
        mOptions = nullptr;
    }
};

// Bundles what a test needs to call the reader on one file. The member order matters: mReader is
// built from mManager, so the manager must be declared first, and reverse destruction then takes
// the reader away before the options, the layer and the manager.
struct Opened {
    CountingManagerReadervynsummary mManager;
    IVynObject mLayer;
    KStreamOptionsVyn mOptions;
    Harness mReader{mManager};
    explicit Opened(std::string const& pPath) {
        // EXPECT rather than ASSERT, since a fatal assertion contains a return that a constructor
        // does not allow. The reader is attached even if the opening failed.
        EXPECT_TRUE(mLayer.ProjectOpen(pPath.c_str(), false, false, nullptr)) << mLayer.GetLastErrorString();
        mReader.Attach(&mLayer, &mOptions);
    }
    ~Opened() {
        // The reader lets go of the layer before the layer is closed. This body runs ahead of the
        // member destructors, so the file is closed by the time an enclosing scope ends, which the
        // tests need before they compare bytes on disk.
        mReader.Detach();
        mLayer.ProjectClose();
    }
    // The pointer is borrowed from the options and valid for as long as they keep that entry.
    KVynTakeInfo* Take(int pIndex) { return mOptions.mTakeInfo.GetAt(pIndex); }
};

// Names in stored order, so comparing the result with a list checks the count and the order of the
// takes as well as their names.
std::vector<std::string> TakeNames(KStreamOptionsVyn const& pOptions) {
    std::vector<std::string> lNames;
    for (int i = 0; i < pOptions.mTakeInfo.GetCount(); ++i) lNames.push_back(pOptions.mTakeInfo.GetAt(i)->mName.ToChars());
    return lNames;
}

// ---- The summary of the extension sections

TEST(KVynReaderVynSummary, ExtensionSummaryTable) {
    // One row is a set of extension sections and what the options must hold afterwards. Rows with
    // mFound false are checked for index, takes and current name, and the remaining fields are
    // then ignored.
    struct Case {
        char const* mName;
        std::vector<Section> mExtensions;
        bool mFound;
        // Number of the extension section that supplied the summary, counted from 0, or -1 when
        // there is none.
        int mIndex;
        std::vector<std::string> mTakes;
        char const* mCurrent;
        bool mTemplate;
        // Null: the options' scene info is left as it was; empty: replaced by
        // none.
        char const* mTitle;
    };
    // Returns a function that writes two takes under a chosen "Current". The pointer is copied,
    // not the text, which is enough for the string literals passed in.
    auto lTwoTakes = [](char const* pCurrent) {
        return [=](Writer& w) {
            w.C("Current", pCurrent);
            w.Take("Walk", "slow", 100);
            w.Take("Run", nullptr, 200);
        };
    };
    Section lNoSummary = [](Writer& w) { w.I("Other", 1); };
    // The rows fix three rules. The last section that has a summary wins, even when sections
    // without one follow. The current take must match a name exactly, otherwise the first take is
    // used, or an empty name if there are no takes. Scene info is read from version 101 on: such a
    // summary without one replaces the old value by null, while version 100 leaves the old value
    // alone.
    std::vector<Case> lCases = {
        {"no extension section", {}, false, -1, {}, "", false, nullptr},
        {"sections without a summary", {lNoSummary, lNoSummary}, false, -1, {}, "", false, nullptr},
        {"the later summary wins",
         {Summary(101, 0, [](Writer& w) { w.Take("Early", nullptr, 1); }),
          Summary(101, 1, [](Writer& w) { w.Take("Late", nullptr, 1); })},
         true, 1, {"Late"}, "Late", true, ""},
        {"a later section without one is passed over",
         {Summary(101, 1, lTwoTakes("Run")), lNoSummary}, true, 0, {"Walk", "Run"}, "Run", true, ""},
        {"current names no take: the first",
         {Summary(101, 0, lTwoTakes("Jump"))}, true, 0, {"Walk", "Run"}, "Walk", false, ""},
        {"current is case-sensitive",
         {Summary(100, 0, lTwoTakes("run"))}, true, 0, {"Walk", "Run"}, "Walk", false, nullptr},
        {"no takes: current empty",
         {Summary(101, 0, [](Writer& w) { w.C("Current", "Walk"); })}, true, 0, {}, "", false, ""},
        {"version 101 reads the scene info",
         {Summary(101, 0, nullptr, [](Writer& w) { w.SceneInfo("userdata", "Title 101"); })}, true, 0, {}, "", false,
         "Title 101"},
        {"version 100 ignores it",
         {Summary(100, 0, nullptr, [](Writer& w) { w.SceneInfo("UserData", "Title 100"); })}, true, 0, {}, "", false,
         nullptr},
        {"another type gives none",
         {Summary(101, 0, nullptr, [](Writer& w) { w.SceneInfo("Other", "x"); })}, true, 0, {}, "", false, ""},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        vyntest::TempDir lDir;
        std::string lPath = lDir.File("s.vyn");
        WriteFile(lPath, true, [](Writer& w) { w.I("Main", 1); }, lCase.mExtensions);
        Opened lOpened(lPath);
        KVynSceneInfo* lBefore = lOpened.mManager.CreateKVynSceneInfo();
        // A marker that is compared by address later: the same pointer means the reader did not
        // touch the scene info, null means it was replaced by none.
        lOpened.mOptions.mSceneInfo = lBefore;
        int lIndex = -1;
        EXPECT_EQ(lCase.mFound, lOpened.mReader.ReadOptionsInExtensionSection(lIndex));
        EXPECT_EQ(lCase.mIndex, lIndex);
        EXPECT_EQ(lCase.mTakes, TakeNames(lOpened.mOptions));
        EXPECT_STREQ(lCase.mCurrent, lOpened.mOptions.mCurrentTakeName.ToChars());
        // The reader has closed the section it looked into, whether or not it found a summary; -1
        // stands for no current section.
        EXPECT_EQ(-1, lOpened.mLayer.ProjectGetCurrentSection());
        if (!lCase.mFound) continue;
        EXPECT_EQ(lCase.mTemplate, lOpened.mOptions.mTemplate);
        EXPECT_TRUE(lOpened.mOptions.mPasswordEnable);
        // Summary wrote 11 to 16, so counter 0 must be 11 and counter 5 must be 16.
        for (int c = 0; c < KStreamOptionsVyn::kContentCountCount; ++c)
            EXPECT_EQ(11 + c, lOpened.mOptions.GetContentCount(static_cast<KStreamOptionsVyn::EContentCount>(c)));
        // Three outcomes are told apart: null expects the untouched pointer, an empty title
        // expects null, and other text expects a scene info with that title.
        if (!lCase.mTitle) {
            EXPECT_EQ(lBefore, lOpened.mOptions.mSceneInfo);
        } else if (!*lCase.mTitle) {
            EXPECT_EQ(nullptr, lOpened.mOptions.mSceneInfo);
        } else {
            ASSERT_NE(nullptr, lOpened.mOptions.mSceneInfo);
            EXPECT_STREQ(lCase.mTitle, lOpened.mOptions.mSceneInfo->mTitle.ToChars());
            EXPECT_STREQ("comment", lOpened.mOptions.mSceneInfo->mComment.ToChars());
        }
    }
}

TEST(KVynReaderVynSummary, TakeFieldsAndDefaults) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("t.vyn");
    WriteFile(lPath, true, nullptr, {Summary(101, 0, [](Writer& w) {
                  // "Current" names the take that has no block, which shows that such a take still
                  // counts as a valid current take.
                  w.C("Current", "B");
                  w.Take("A", "first take", 300);
                  // No block at all, and an empty one.
                  w.C("Take", "B");
                  w.Block("Take", "C", [] {});
              })});
    Opened lOpened(lPath);
    // Take infos left from before are replaced.
    lOpened.mOptions.mTakeInfo.Add(new KVynTakeInfo);
    // Given a start value so that the call has a defined variable to fill; this test does not look
    // at it afterwards.
    int lIndex = -1;
    ASSERT_TRUE(lOpened.mReader.ReadOptionsInExtensionSection(lIndex));
    // Three takes from the file. The one added beforehand would make four if the reader appended
    // instead of starting over.
    ASSERT_EQ(3, lOpened.mOptions.mTakeInfo.GetCount());
    KVynTakeInfo* lA = lOpened.Take(0);
    // The file holds no import name, so the reader fills it from the take's own name.
    EXPECT_STREQ("A", lA->mImportName.ToChars());
    EXPECT_STREQ("first take", lA->mDescription.ToChars());
    EXPECT_EQ(0, lA->mLocalTimeSpanStart.Get());
    EXPECT_EQ(300, lA->mLocalTimeSpanStop.Get());
    EXPECT_EQ(10, lA->mReferenceTimeSpanStart.Get());
    // The stop of 300 plus the shift of 10 from Writer::Take.
    EXPECT_EQ(310, lA->mReferenceTimeSpanStop.Get());
    // This and the next two values are not in the file: a take comes in selected, with an offset
    // of 0 and offset type 1.
    EXPECT_TRUE(lA->mSelect);
    EXPECT_EQ(0, lA->mImportOffset.Get());
    EXPECT_EQ(1, lA->mImportOffsetType);
    // Takes B and C differ in how they were written, without a block and with an empty one, but
    // must end up with the same defaults.
    for (int i = 1; i < 3; ++i) {
        KVynTakeInfo* lTake = lOpened.Take(i);
        EXPECT_STREQ(lTake->mName.ToChars(), lTake->mImportName.ToChars());
        EXPECT_TRUE(lTake->mDescription.IsEmpty());
        EXPECT_EQ(0, lTake->mLocalTimeSpanStop.Get());
        EXPECT_EQ(nullptr, lTake->GetTakeThumbnail());
    }
    EXPECT_STREQ("B", lOpened.mOptions.mCurrentTakeName.ToChars());
}

// ---- Writing the summary

std::vector<std::string> DirectoryEntriesReadervynsummary(std::string const& pDir);

TEST(KVynReaderVynSummary, WrittenSummaryReadsBackAndReplacesTheFileWhole) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("w.vyn");
    WriteFile(lPath, true, [](Writer& w) { w.I("Main", 7); });
    // Read before the summary is added, to serve as the lower bound for the size afterwards.
    std::vector<uint8_t> lMain = vyntest::ReadBytes(lPath);
    // Keeps the inode number. Editing in place would leave it as it is, while putting another file
    // under the same name changes it.
    struct stat lBefore;
    ASSERT_EQ(0, stat(lPath.c_str(), &lBefore));
    {
        // The scope closes the layer before the file is examined, so the checks below see the
        // finished file on disk.
        Opened lOpened(lPath);
        KStreamOptionsVyn& lOptions = lOpened.mOptions;
        lOptions.mTemplate = true;
        lOptions.mPasswordEnable = false;
        // The values 100 to 105 differ from one another, so each counter can be recognised after
        // the round trip.
        for (int c = 0; c < KStreamOptionsVyn::kContentCountCount; ++c)
            lOptions.SetContentCount(static_cast<KStreamOptionsVyn::EContentCount>(c), 100 + c);
        KVynSceneInfo* lInfo = lOpened.mManager.CreateKVynSceneInfo();
        lInfo->mTitle = "A title";
        lInfo->mKeywords = "k1 k2";
        KVynThumbnail* lPicture = lOpened.mManager.CreateKVynThumbnail();
        lPicture->SetDataFormat(KVynThumbnail::kRGBA);
        lPicture->SetSize(KVynThumbnail::k64x64);
        // RGBA at 64 by 64 takes 64 * 64 * 4 = 16384 bytes. The factor 31 makes neighbouring bytes
        // differ, so a shifted or shortened picture is noticed at the positions checked later.
        for (int i = 0; i < lPicture->GetSizeInBytes(); ++i) lPicture->GetThumbnailImage()[i] = static_cast<unsigned char>(i * 31);
        lInfo->SetSceneThumbnail(lPicture);
        lOptions.mSceneInfo = lInfo;
        for (char const* lName : {"One", "Two"}) {
            KVynTakeInfo* lTake = new KVynTakeInfo;
            lTake->mName = lName;
            lTake->mDescription = lName[0] == 'O' ? "the first" : "";
            // The negative start and a stop beyond the 32-bit range go wrong if times pass through
            // an unsigned or a 32-bit type on the way.
            lTake->mLocalTimeSpanStart = KTime(-5);
            lTake->mLocalTimeSpanStop = KTime(46186158000LL);
            lTake->mReferenceTimeSpanStop = KTime(7);
            // Just "Two" gets a picture, the same object the scene info uses. Reading back must
            // give "One" none, so a picture cannot slip from one take to another.
            lTake->SetTakeThumbnail(lName[0] == 'T' ? lPicture : nullptr);
            lOptions.mTakeInfo.Add(lTake);
        }
        lOptions.mCurrentTakeName = "Two";
        // With false a new section is added. The file had no extension section, hence the count of
        // 1 below and index 0 when it is read back.
        lOpened.mReader.WriteOptionsInExtensionSection(false);
        EXPECT_EQ(-1, lOpened.mLayer.GetLastErrorID()) << lOpened.mLayer.GetLastErrorString();
        EXPECT_EQ(1, lOpened.mLayer.ProjectGetExtensionSectionCount());
    }
    // Built in a copy that took the file's place: a new file, the main
    // section's bytes first, and no copy left behind.
    struct stat lAfter;
    ASSERT_EQ(0, stat(lPath.c_str(), &lAfter));
    EXPECT_NE(lBefore.st_ino, lAfter.st_ino);
    std::vector<uint8_t> lWhole = vyntest::ReadBytes(lPath);
    ASSERT_GT(lWhole.size(), lMain.size());
    // A leftover working copy would appear as a second entry.
    EXPECT_EQ(std::vector<std::string>{"w.vyn"}, DirectoryEntriesReadervynsummary(lDir.Path()));

    Opened lRead(lPath);
    int lIndex = -1;
    ASSERT_TRUE(lRead.mReader.ReadOptionsInExtensionSection(lIndex));
    EXPECT_EQ(0, lIndex);
    KStreamOptionsVyn& lOptions = lRead.mOptions;
    EXPECT_TRUE(lOptions.mTemplate);
    EXPECT_FALSE(lOptions.mPasswordEnable);
    for (int c = 0; c < KStreamOptionsVyn::kContentCountCount; ++c)
        EXPECT_EQ(100 + c, lOptions.GetContentCount(static_cast<KStreamOptionsVyn::EContentCount>(c)));
    ASSERT_NE(nullptr, lOptions.mSceneInfo);
    EXPECT_STREQ("A title", lOptions.mSceneInfo->mTitle.ToChars());
    EXPECT_STREQ("k1 k2", lOptions.mSceneInfo->mKeywords.ToChars());
    // Author was left unset when writing, and an unset text comes back empty.
    EXPECT_TRUE(lOptions.mSceneInfo->mAuthor.IsEmpty());
    KVynThumbnail* lScenePicture = lOptions.mSceneInfo->GetSceneThumbnail();
    ASSERT_NE(nullptr, lScenePicture);
    EXPECT_EQ(KVynThumbnail::kRGBA, lScenePicture->GetDataFormat());
    EXPECT_EQ(KVynThumbnail::k64x64, lScenePicture->GetSize());
    // The last byte of the picture: 16383 * 31 = 507873, which leaves 225 in a byte. Reaching it
    // shows that the picture came back in full length.
    EXPECT_EQ(static_cast<unsigned char>(16383 * 31), lScenePicture->GetThumbnailImage()[16383]);
    EXPECT_EQ((std::vector<std::string>{"One", "Two"}), TakeNames(lOptions));
    EXPECT_STREQ("Two", lOptions.mCurrentTakeName.ToChars());
    EXPECT_STREQ("the first", lRead.Take(0)->mDescription.ToChars());
    EXPECT_EQ(-5, lRead.Take(0)->mLocalTimeSpanStart.Get());
    EXPECT_EQ(46186158000LL, lRead.Take(0)->mLocalTimeSpanStop.Get());
    EXPECT_EQ(7, lRead.Take(1)->mReferenceTimeSpanStop.Get());
    EXPECT_EQ(nullptr, lRead.Take(0)->GetTakeThumbnail());
    ASSERT_NE(nullptr, lRead.Take(1)->GetTakeThumbnail());
    // Byte 1 was written as 1 * 31.
    EXPECT_EQ(31, lRead.Take(1)->GetTakeThumbnail()->GetThumbnailImage()[1]);
}

TEST(KVynReaderVynSummary, ReplaceWritesOverTheLastSummary) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("r.vyn");
    WriteFile(lPath, true, nullptr, {Summary(101, 0, [](Writer& w) { w.Take("Old", nullptr, 1); })});
    // The order matters. Replacing first turns the section with "Old" into "Replaced" and leaves
    // one section; adding then creates a second one. Each round opens the file afresh, and the
    // destructor closes it again before the next.
    for (bool lReplace : {true, false}) {
        Opened lOpened(lPath);
        KVynTakeInfo* lTake = new KVynTakeInfo;
        lTake->mName = lReplace ? "Replaced" : "Added";
        lOpened.mOptions.mTakeInfo.Add(lTake);
        lOpened.mReader.WriteOptionsInExtensionSection(lReplace);
    }
    Opened lRead(lPath);
    EXPECT_EQ(2, lRead.mLayer.ProjectGetExtensionSectionCount());
    int lIndex = -1;
    ASSERT_TRUE(lRead.mReader.ReadOptionsInExtensionSection(lIndex));
    // Index 1 is the added section, as the last summary wins.
    EXPECT_EQ(1, lIndex);
    EXPECT_EQ(std::vector<std::string>{"Added"}, TakeNames(lRead.mOptions));
    // The reader returns the last summary alone, so section 0 is opened by hand to show that
    // "Replaced" took the place of "Old" there and was left alone by the later addition.
    ASSERT_TRUE(lRead.mLayer.ProjectOpenExtensionSection(0));
    ASSERT_TRUE(lRead.mLayer.FieldReadBegin("Summary"));
    ASSERT_TRUE(lRead.mLayer.FieldReadBlockBegin());
    ASSERT_TRUE(lRead.mLayer.FieldReadBegin("Takes"));
    ASSERT_TRUE(lRead.mLayer.FieldReadBlockBegin());
    // The second argument is what comes back if the field is missing, so a section without a take
    // fails here.
    EXPECT_STREQ("Replaced", lRead.mLayer.FieldReadC("Take", ""));
}

// Text, enciphered and read-only files take no summary, and the refusal
// leaves no error behind.
TEST(KVynReaderVynSummary, FilesThatTakeNoSummaryStayAsTheyWere) {
    struct Case {
        char const* mName;
        bool mBinary;
        bool mEncrypted;
        bool mReadOnly;
    };
    for (Case const& lCase : {Case{"text", false, false, false}, Case{"enciphered", true, true, false},
                              Case{"read-only", true, false, true}}) {
        SCOPED_TRACE(lCase.mName);
        vyntest::TempDir lDir;
        std::string lPath = lDir.File("n.vyn");
        WriteFile(lPath, lCase.mBinary, [](Writer& w) { w.I("Main", 1); }, {}, lCase.mEncrypted);
        if (lCase.mReadOnly) {
            ASSERT_EQ(0, chmod(lPath.c_str(), 0444));
        }
        // Taken before the opening and compared after the inner scope has closed the layer, so a
        // change made while closing would count too.
        std::vector<uint8_t> lBytes = vyntest::ReadBytes(lPath);
        {
            Opened lOpened(lPath);
            // Gives the options something to write, so that an unchanged file cannot be explained
            // by an empty take list.
            lOpened.mOptions.mTakeInfo.Add(new KVynTakeInfo);
            lOpened.mReader.WriteOptionsInExtensionSection(false);
            EXPECT_EQ(-1, lOpened.mLayer.GetLastErrorID());
            EXPECT_EQ(0, lOpened.mLayer.ProjectGetExtensionSectionCount());
            EXPECT_EQ(-1, lOpened.mLayer.ProjectGetCurrentSection());
        }
        EXPECT_EQ(lBytes, vyntest::ReadBytes(lPath));
        EXPECT_EQ(std::vector<std::string>{"n.vyn"}, DirectoryEntriesReadervynsummary(lDir.Path()));
    }
}

// ---- Gathering from the main section

void WriteMainContent(Writer& w, char const* pMarker) {
    // Content with known totals: 3 models including the marker, 2 devices, 1 character, 3 actors,
    // 5 constraints and 2 media. MainSectionCountsAndTemplateMarker lists these numbers, so a
    // change here has to be carried over there.
    w.C("Model", "Model::Cube");
    w.C("Model", "Model::Light");
    w.C("Model", pMarker);
    w.C("Device", "a");
    w.C("Device", "b");
    // Characters and actors are found under field names in capitals, unlike "Model" and "Device".
    w.C("CHARACTER", "c");
    w.C("ACTOR", "a1");
    w.C("ACTOR", "a2");
    w.C("ACTOR", "a3");
    // Constraints are summed over the groups: g1 has 2, g2 has 3, and g3, having no block, adds
    // nothing. That makes 5, which differs from the 3 groups.
    w.Block("Constraints", nullptr, [&] {
        w.Block("Group", "g1", [&] {
            w.C("Constraint", "x");
            w.C("Constraint", "y");
        });
        w.Block("Group", "g2", [&] {
            for (int i = 0; i < 3; ++i) w.C("Constraint", "z");
        });
        w.C("Group", "g3");
    });
    w.Block("Media", nullptr, [&] {
        // Clips lie two "Video" levels deep, and just those whose "Type" is exactly "Clip" count.
        // "one" and "four" do; "clip" and "Still" do not, which gives 2.
        w.Block("Video", nullptr, [&] {
            w.Block("Video", "Video::one", [&] { w.C("Type", "Clip"); });
            w.Block("Video", "Video::two", [&] { w.C("Type", "clip"); });
            w.Block("Video", "Video::three", [&] { w.C("Type", "Still"); });
            w.Block("Video", "Video::four", [&] { w.C("Type", "Clip"); });
        });
    });
    w.Block("Takes", nullptr, [&] {
        // Names no take in the list, so the reader must fall back to the first one, "Main take".
        w.C("Current", "Missing");
        w.Take("Main take", "from main", 50);
    });
    w.Block("SceneGenericPersistence", nullptr, [&] { w.SceneInfo("UserData", "Generic title"); });
}

TEST(KVynReaderVynSummary, MainSectionCountsAndTemplateMarker) {
    struct Case {
        char const* mName;
        bool mBinary;
        // Written as the third model's name, which the reader compares with the template marker.
        char const* mMarker;
        bool mTemplate;
    };
    // The marker has to be the part after the colons, or the whole name when there are none, and
    // its case matters. Standing in front of the colons it does not count.
    for (Case const& lCase : {Case{"binary marker", true, "Model::~vynexport~", true},
                              Case{"text marker", false, "Model::~vynexport~", true},
                              Case{"marker without colon", true, "~vynexport~", true},
                              Case{"capitals are no marker", true, "Model::~VYNEXPORT~", false},
                              Case{"marker before a colon", true, "~vynexport~::Model", false}}) {
        SCOPED_TRACE(lCase.mName);
        vyntest::TempDir lDir;
        std::string lPath = lDir.File("m.vyn");
        WriteFile(lPath, lCase.mBinary, [&](Writer& w) {
            WriteMainContent(w, lCase.mMarker);
        });
        Opened lOpened(lPath);
        // ReadOptionsInMainSection works on the section that is open, so the caller opens it
        // first.
        ASSERT_TRUE(lOpened.mLayer.ProjectOpenMainSection());
        lOpened.mReader.ReadOptionsInMainSection();
        KStreamOptionsVyn& lOptions = lOpened.mOptions;
        // In the order of EContentCount: models, devices, characters, actors, constraints, media.
        int const lExpected[] = {3, 2, 1, 3, 5, 2};
        for (int c = 0; c < KStreamOptionsVyn::kContentCountCount; ++c)
            EXPECT_EQ(lExpected[c], lOptions.GetContentCount(static_cast<KStreamOptionsVyn::EContentCount>(c))) << c;
        EXPECT_EQ(lCase.mTemplate, lOptions.mTemplate);
        EXPECT_FALSE(lOptions.mPasswordEnable);
        EXPECT_EQ(std::vector<std::string>{"Main take"}, TakeNames(lOptions));
        EXPECT_STREQ("Main take", lOptions.mCurrentTakeName.ToChars());
        EXPECT_STREQ("from main", lOpened.Take(0)->mDescription.ToChars());
        ASSERT_NE(nullptr, lOptions.mSceneInfo);
        EXPECT_STREQ("Generic title", lOptions.mSceneInfo->mTitle.ToChars());
        // The section is left rewound.
        EXPECT_STREQ("Model::Cube", lOpened.mLayer.FieldReadC("Model", ""));
    }
}

// Absent blocks count nothing, and earlier values are replaced.
TEST(KVynReaderVynSummary, MainSectionWithoutBlocks) {
    for (bool lPassword : {false, true}) {
        SCOPED_TRACE(lPassword ? "with password" : "without password");
        vyntest::TempDir lDir;
        std::string lPath = lDir.File("m.vyn");
        WriteFile(lPath, true, [&](Writer& w) {
            if (lPassword) {
                EXPECT_TRUE(w.mFile.WritePassword("secret"));
            }
            w.C("Model", "Model::A");
        });
        Opened lOpened(lPath);
        // Leftovers that the reader must overwrite even though the file has nothing to put in
        // their place: the count has to drop to 0 and the name to become empty.
        lOpened.mOptions.SetContentCount(KStreamOptionsVyn::kConstraintCount, 9);
        lOpened.mOptions.mCurrentTakeName = "Old";
        ASSERT_TRUE(lOpened.mLayer.ProjectOpenMainSection());
        lOpened.mReader.ReadOptionsInMainSection();
        EXPECT_FALSE(lOpened.mOptions.mTemplate);
        EXPECT_EQ(1, lOpened.mOptions.GetContentCount(KStreamOptionsVyn::kModelCount));
        EXPECT_EQ(0, lOpened.mOptions.GetContentCount(KStreamOptionsVyn::kConstraintCount));
        EXPECT_EQ(0, lOpened.mOptions.GetContentCount(KStreamOptionsVyn::kMediaCount));
        EXPECT_TRUE(lOpened.mOptions.mTakeInfo.GetCount() == 0);
        EXPECT_STREQ("", lOpened.mOptions.mCurrentTakeName.ToChars());
        EXPECT_EQ(lPassword, lOpened.mOptions.mPasswordEnable);
        // Asking leaves the protection in place.
        EXPECT_EQ(!lPassword, lOpened.mLayer.CheckPassword(nullptr));
    }
}

// ---- Thumbnails

TEST(KVynReaderVynSummary, ThumbnailTable) {
    // One row is a "Thumbnail" block as written, and whether the reader keeps it. mBytes is the
    // expected picture size and is not looked at for refused rows.
    struct Case {
        char const* mName;
        int mFormat;
        int mSize;
        int mEncoding;
        int mValues;  // -1: no "ImageData"
        bool mKept;
        int mBytes;
    };
    // A kept picture needs size * size * 3 bytes for format 0, or * 4 for format 1: 64 gives 12288
    // or 16384, 128 gives 49152 or 65536. Some refused rows isolate one cause: "size 100" has its
    // full 100 * 100 * 3 = 30000 values, and "encoding 1" has complete data. With the huge size
    // the product would not fit in 32 bits.
    std::vector<Case> lCases = {
        {"64 RGBA", 1, 64, 0, 16384, true, 16384},
        {"64 RGB", 0, 64, 0, 12288, true, 12288},
        {"128 RGB", 0, 128, 0, 49152, true, 49152},
        {"128 RGBA", 1, 128, 0, 65536, true, 65536},
        {"more values than bytes", 0, 64, 0, 12300, true, 12288},
        {"size 0", 0, 0, 0, 0, false, 0},
        {"size 100", 0, 100, 0, 30000, false, 0},
        {"size negative", 0, -64, 0, 100, false, 0},
        {"huge size", 1, 0x7FFFFFFF, 0, 10, false, 0},
        {"encoding 1", 1, 64, 1, 16384, false, 0},
        {"no image data", 1, 64, 0, -1, false, 0},
        {"short image data", 1, 64, 0, 100, false, 0},
    };
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("p.vyn");
    // The holders are read back in the order in which they are written here. The bare "Thumbnail"
    // comes after them at the top level, for the two calls at the end.
    WriteFile(lPath, true, [&](Writer& w) {
        for (Case const& lCase : lCases)
            w.Block("Holder", lCase.mName, [&] { w.Thumbnail(lCase.mFormat, lCase.mSize, lCase.mEncoding, lCase.mValues); });
        w.C("Thumbnail", "no block");
    });
    Opened lOpened(lPath);
    ASSERT_TRUE(lOpened.mLayer.ProjectOpenMainSection());
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        // The allocation count before the read. A kept row may raise it by one, a refused row not
        // at all, so a size from the file is judged before memory is requested for it.
        int lAllocated = lOpened.mManager.mThumbnails;
        ASSERT_TRUE(lOpened.mLayer.FieldReadBegin("Holder"));
        ASSERT_TRUE(lOpened.mLayer.FieldReadBlockBegin());
        KVynThumbnail* lThumbnail = lOpened.mReader.ReadThumbnail();
        // The holder is closed for refused rows as well; otherwise the next FieldReadBegin would
        // search inside this block.
        lOpened.mLayer.FieldReadBlockEnd();
        lOpened.mLayer.FieldReadEnd();
        EXPECT_EQ(lCase.mKept, lThumbnail != nullptr);
        // Refused before anything was allocated.
        EXPECT_EQ(lAllocated + (lCase.mKept ? 1 : 0), lOpened.mManager.mThumbnails);
        if (!lThumbnail) continue;
        EXPECT_EQ(lCase.mSize, lThumbnail->GetSize());
        EXPECT_EQ(lCase.mFormat, lThumbnail->GetDataFormat());
        ASSERT_EQ(lCase.mBytes, lThumbnail->GetSizeInBytes());
        unsigned char const* lImage = lThumbnail->GetThumbnailImage();
        // Byte 255 wraps around to 249. The last byte shows that the picture is full, and in the
        // row with 12300 values that the 12 surplus ones were dropped.
        for (int i : {0, 1, 255, lCase.mBytes - 1}) EXPECT_EQ((i * 7) & 0xFF, lImage[i]) << i;
    }
    // A "Thumbnail" without a block, and none at all.
    EXPECT_EQ(nullptr, lOpened.mReader.ReadThumbnail());
    // The call before this one has used up the field without a block, so here no "Thumbnail" is
    // left to find.
    EXPECT_EQ(nullptr, lOpened.mReader.ReadThumbnail());
}

TEST(KVynReaderVynSummary, ThumbnailWithoutPictureWritesNothing) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("e.vyn");
    WriteFile(lPath, true, nullptr);
    {
        Opened lOpened(lPath);
        // WriteThumbnail writes into the open section, so one is created first and closed before
        // the file is read again.
        ASSERT_TRUE(lOpened.mLayer.ProjectCreateExtensionSection(false));
        KVynThumbnail* lEmpty = lOpened.mManager.CreateKVynThumbnail();
        // A thumbnail with no format, size or picture set, and a null one, both count as success:
        // having nothing to write is not an error.
        EXPECT_TRUE(lOpened.mReader.WriteThumbnail(lEmpty));
        EXPECT_TRUE(lOpened.mReader.WriteThumbnail(nullptr));
        // A field written afterwards shows that the two calls left no begun field or block behind.
        Writer{lOpened.mLayer}.I("After", 1);
        lOpened.mLayer.ProjectCloseSection();
    }
    Opened lRead(lPath);
    ASSERT_TRUE(lRead.mLayer.ProjectOpenExtensionSection(0));
    EXPECT_EQ(1, lRead.mLayer.FieldReadI("After", 0));
    EXPECT_EQ(0, lRead.mLayer.FieldGetInstanceCount("Thumbnail"));
}

// ---- Takes kept in separate files

TEST(KVynReaderVynSummary, TakeFileNameStaysInsideTheFileTree) {
    vyntest::TempDir lDir;
    std::string lRoot = lDir.File("project");
    std::string lOutside = lDir.File("outside.vyn");
    // The scene file goes into "project", so this directory is the limit for take file names, and
    // outside.vyn lies just beyond it.
    ASSERT_EQ(0, mkdir(lRoot.c_str(), 0755));
    ASSERT_EQ(0, mkdir((lRoot + "/takes").c_str(), 0755));
    // A take's own file holds the fields directly in its main section, with no "Take" block around
    // them. Its times, 1 to 2 and 3 to 4, differ from those in the scene file and so reveal the
    // source.
    auto lTakeFile = [](std::string const& pPath, char const* pComments) {
        WriteFile(pPath, true, [=](Writer& w) {
            w.C("Comments", pComments);
            w.TS("LocalTime", 1, 2);
            w.TS("ReferenceTime", 3, 4);
        });
    };
    lTakeFile(lRoot + "/takes/inside.vyn", "separate");
    lTakeFile(lOutside, "outside");
    lTakeFile(lRoot + "/sibling.vyn", "sibling");
    // The results are kept because a file system may not offer symbolic links; the rows that need
    // them are added only if the links were made.
    bool lLinked = symlink(lOutside.c_str(), (lRoot + "/takes/escape.vyn").c_str()) == 0;
    bool lLinkedIn = symlink((lRoot + "/takes/inside.vyn").c_str(), (lRoot + "/alias.vyn").c_str()) == 0;
    std::vector<uint8_t> lInsideBytes = vyntest::ReadBytes(lRoot + "/takes/inside.vyn");

    struct Case {
        std::string mFileName;
        char const* mComments;  // from the separate file, or "own" from the take's block
    };
    // Accepted names lead to a file below the scene file's directory, with either kind of slash
    // and with "." steps. Absolute names, a drive letter, a way out through "..", directories,
    // missing files and an empty name leave the take with its own block.
    std::vector<Case> lCases = {
        {"takes/inside.vyn", "separate"},
        {"takes\\inside.vyn", "separate"},
        {"./takes/./inside.vyn", "separate"},
        {"sibling.vyn", "sibling"},
        {"takes/inside.vyn", "separate"},  // the same file again
        {lOutside, "own"},
        {"../outside.vyn", "own"},
        {"takes/../../outside.vyn", "own"},
        {"takes/..", "own"},
        {"..\\outside.vyn", "own"},
        {"C:/outside.vyn", "own"},
        {"missing.vyn", "own"},
        {"takes", "own"},
        {"", "own"},
    };
    // Where a link leads decides, not where it lies: escape.vyn is inside the tree but points out
    // of it and is refused, while alias.vyn points to a file inside and is read.
    if (lLinked) lCases.push_back({"takes/escape.vyn", "own"});
    if (lLinkedIn) lCases.push_back({"alias.vyn", "separate"});

    std::string lPath = lRoot + "/scene.vyn";
    WriteFile(lPath, true, nullptr, {Summary(101, 0, [&](Writer& w) {
                  for (size_t i = 0; i < lCases.size(); ++i) {
                      // Takes are called T0, T1 and so on, in the order of the rows, so entry i of
                      // the options belongs to row i.
                      std::string lName = "T" + std::to_string(i);
                      w.Block("Take", lName.c_str(), [&] {
                          w.C("FileName", lCases[i].mFileName.c_str());
                          // These are the values that must appear when the separate file is not
                          // used. No "ReferenceTime" is written, so its stop stays 0 in that case.
                          w.C("Comments", "own");
                          w.TS("LocalTime", 5, 6);
                      });
                  }
              })});
    Opened lOpened(lPath);
    int lIndex = -1;
    ASSERT_TRUE(lOpened.mReader.ReadOptionsInExtensionSection(lIndex));
    ASSERT_EQ(static_cast<int>(lCases.size()), lOpened.mOptions.mTakeInfo.GetCount());
    for (size_t i = 0; i < lCases.size(); ++i) {
        SCOPED_TRACE(lCases[i].mFileName);
        KVynTakeInfo* lTake = lOpened.Take(static_cast<int>(i));
        EXPECT_STREQ(lCases[i].mComments, lTake->mDescription.ToChars());
        bool lSeparate = std::string(lCases[i].mComments) != "own";
        // A local start of 1 comes from the separate file and 5 from the block; a reference stop
        // of 4 or 0 tells the same. The whole take must come from one source, not a mixture of
        // both.
        EXPECT_EQ(lSeparate ? 1 : 5, lTake->mLocalTimeSpanStart.Get());
        EXPECT_EQ(lSeparate ? 4 : 0, lTake->mReferenceTimeSpanStop.Get());
    }
    // Read, never written.
    EXPECT_EQ(lInsideBytes, vyntest::ReadBytes(lRoot + "/takes/inside.vyn"));
}

// An older binary file, which the token layer would bring up to date when
// it closes a section of it opened for writing: a take's file is read only.
TEST(KVynReaderVynSummary, TakeFileIsNeverWritten) {
    vyntest::TempDir lDir;
    vyntest::VynBytes lB;
    // Built byte by byte because WriteFile offers no choice of header version.
    lB.Header(6000);
    lB.Extension(6000);
    vyntest::VynBytes::Rec lComments = lB.Begin("Comments");
    lB.S(lComments, "old file");
    lB.End(lComments);
    // Ends the list of fields at the top level. Nested lists are ended in the same way before
    // their enclosing record, as in the next test.
    lB.Null();
    ASSERT_TRUE(vyntest::WriteBytes(lDir.File("old.vyn"), lB.mBytes));
    std::string lPath = lDir.File("scene.vyn");
    WriteFile(lPath, true, nullptr, {Summary(101, 0, [](Writer& w) {
                  // The block has no "Comments" of its own, so the text "old file" can come from
                  // the separate file alone.
                  w.Block("Take", "T", [&] { w.C("FileName", "old.vyn"); });
              })});
    {
        Opened lOpened(lPath);
        int lIndex = -1;
        ASSERT_TRUE(lOpened.mReader.ReadOptionsInExtensionSection(lIndex));
        ASSERT_EQ(1, lOpened.mOptions.mTakeInfo.GetCount());
        EXPECT_STREQ("old file", lOpened.Take(0)->mDescription.ToChars());
    }
    // Compared after the scope has closed the scene file and the reader is gone, so a late write
    // to old.vyn would be seen as well.
    EXPECT_EQ(lB.mBytes, vyntest::ReadBytes(lDir.File("old.vyn")));
}

// A take file that does not open: files of header version 2000 and up read
// the take's own block instead, older ones keep the defaults.
TEST(KVynReaderVynSummary, MissingTakeFileByHeaderVersion) {
    // The pair 1999 and 2000 stands directly on both sides of the limit; 1000 and 6000 lie well
    // away from it.
    for (uint32_t lVersion : {1000u, 1999u, 2000u, 6000u}) {
        SCOPED_TRACE(lVersion);
        vyntest::VynBytes lB;
        lB.Header(lVersion);
        lB.Extension(static_cast<int32_t>(lVersion));
        // Nested as "Takes", then "Take" with the value "T", then its two fields. Each inner list
        // gets its Null before the End of the record around it.
        vyntest::VynBytes::Rec lTakes = lB.Begin("Takes");
        vyntest::VynBytes::Rec lTake = lB.Begin("Take");
        lB.S(lTake, "T");
        for (char const* lName : {"FileName", "Comments"}) {
            vyntest::VynBytes::Rec lField = lB.Begin(lName);
            lB.S(lField, lName[0] == 'F' ? "missing.vyn" : "own");
            lB.End(lField);
        }
        lB.Null();
        lB.End(lTake);
        lB.Null();
        lB.End(lTakes);
        lB.Null();
        vyntest::TempDir lDir;
        std::string lPath = lDir.File("v.vyn");
        ASSERT_TRUE(vyntest::WriteBytes(lPath, lB.mBytes));
        Opened lOpened(lPath);
        ASSERT_TRUE(lOpened.mLayer.ProjectOpenMainSection());
        lOpened.mReader.ReadOptionsInMainSection();
        ASSERT_EQ(1, lOpened.mOptions.mTakeInfo.GetCount());
        EXPECT_STREQ(lVersion >= 2000 ? "own" : "", lOpened.Take(0)->mDescription.ToChars());
    }
}

// ---- The read options of a file without a summary

TEST(KVynReaderVynSummary, ReadOptionsAddTheSummaryOnlyToWritableBinaryFiles) {
    struct Case {
        char const* mName;
        bool mBinary;
        bool mReadOnly;
        bool mAdded;
    };
    for (Case const& lCase : {Case{"binary", true, false, true}, Case{"text", false, false, false},
                              Case{"read-only binary", true, true, false}}) {
        SCOPED_TRACE(lCase.mName);
        vyntest::TempDir lDir;
        std::string lPath = lDir.File("g.vyn");
        WriteFile(lPath, lCase.mBinary, [](Writer& w) { WriteMainContent(w, "Model::x"); });
        if (lCase.mReadOnly) {
            ASSERT_EQ(0, chmod(lPath.c_str(), 0444));
        }
        std::vector<uint8_t> lBytes = vyntest::ReadBytes(lPath);
        // Declared outside the inner scope because both the first and the later reader are built
        // on it and must be gone before it is.
        KVynSdkManager lManager;
        {
            KVynReaderVyn lReader(lManager, *lManager.CreateKVynImporter());
            ASSERT_TRUE(lReader.FileOpen(lPath.c_str())) << lReader.GetLastErrorString();
            // Without leave to parse, the reader looks for a stored summary and nothing else.
            // Finding none gives null but is not an error.
            EXPECT_EQ(nullptr, lReader.GetReadOptions(false));
            EXPECT_EQ(-1, lReader.GetLastErrorID());
            // With leave to parse, the options are gathered from the main section, and where the
            // file can take it they are also stored as a summary. The caller gets the options in
            // either case.
            KStreamOptions* lParsed = lReader.GetReadOptions(true);
            ASSERT_NE(nullptr, lParsed);
            KStreamOptionsVyn* lOptions = static_cast<KStreamOptionsVyn*>(lParsed);
            EXPECT_EQ(3, lOptions->GetContentCount(KStreamOptionsVyn::kModelCount));
            EXPECT_EQ(std::vector<std::string>{"Main take"}, TakeNames(*lOptions));
            // Options handed out by GetReadOptions are given back by the caller with Destroy, here
            // and for the later results.
            lParsed->Destroy(0);
            EXPECT_EQ(-1, lReader.GetLastErrorID());
            // The reader and its object layer keep separate error states, and a file that could
            // not take the summary must leave neither of them set.
            EXPECT_EQ(-1, lReader.GetObjectLayer()->GetLastErrorID());
            // The same question as at first, on the same reader: it now succeeds exactly when the
            // parse before has stored a summary.
            KStreamOptions* lAgain = lReader.GetReadOptions(false);
            EXPECT_EQ(lCase.mAdded, lAgain != nullptr);
            if (lAgain) {
                EXPECT_EQ(std::vector<std::string>{"Main take"}, TakeNames(*static_cast<KStreamOptionsVyn*>(lAgain)));
                lAgain->Destroy(0);
            }
            lReader.FileClose();
        }
        if (!lCase.mAdded) {
            EXPECT_EQ(lBytes, vyntest::ReadBytes(lPath));
        }
        // A later opening finds the summary without parsing.
        KVynReaderVyn lLater(lManager, *lManager.CreateKVynImporter());
        ASSERT_TRUE(lLater.FileOpen(lPath.c_str()));
        KStreamOptions* lFound = lLater.GetReadOptions(false);
        EXPECT_EQ(lCase.mAdded, lFound != nullptr);
        if (lFound) {
            KStreamOptionsVyn* lOptions = static_cast<KStreamOptionsVyn*>(lFound);
            // The 5 constraints and the generic title come from the main section, so this shows
            // that they were carried into the stored summary.
            EXPECT_EQ(5, lOptions->GetContentCount(KStreamOptionsVyn::kConstraintCount));
            ASSERT_NE(nullptr, lOptions->mSceneInfo);
            EXPECT_STREQ("Generic title", lOptions->mSceneInfo->mTitle.ToChars());
            lFound->Destroy(0);
        }
        lLater.FileClose();
    }
}

// ---- Damaged files

std::vector<uint8_t> MutateReadervynsummary(std::vector<uint8_t> pBytes, bool pKeepLength, std::mt19937& pRandom) {
    // One to six edits. The vector came by value, so the caller's base stays intact and damage
    // does not add up from round to round.
    int lEdits = 1 + static_cast<int>(pRandom() % 6);
    for (int e = 0; e < lEdits && !pBytes.empty(); ++e) {
        size_t lAt = pRandom() % pBytes.size();
        // Keeping the length restricts the choice to cases 0 to 2, which change bytes in place.
        // The other two remove or insert a byte and shift everything behind it. The loop condition
        // protects the modulo above from a vector emptied by removals.
        switch (pRandom() % (pKeepLength ? 3 : 5)) {
            case 0: pBytes[lAt] = static_cast<uint8_t>(pRandom()); break;
            case 1: pBytes[lAt] ^= static_cast<uint8_t>(1u << (pRandom() % 8)); break;
            case 2:
                // Writes FF FF FF 7F, which read as a little-endian 32-bit integer is 2147483647,
                // the largest positive value. Landing on a length or count, it asks for far more
                // than the file holds. Near the end of the data fewer bytes are written.
                for (size_t i = 0; i < 4 && lAt + i < pBytes.size(); ++i) pBytes[lAt + i] = i == 3 ? 0x7F : 0xFF;
                break;
            case 3: pBytes.erase(pBytes.begin() + static_cast<long>(lAt)); break;
            default: pBytes.insert(pBytes.begin() + static_cast<long>(lAt), static_cast<uint8_t>(pRandom())); break;
        }
    }
    return pBytes;
}

TEST(KVynReaderVynSummary, SeededDamageNeverCrashes) {
    vyntest::TempDir lDir;
    std::string lTakeFile = lDir.File("take.vyn");
    // Lies beside the damaged file, so that the name "take.vyn" in the binary base can be
    // followed.
    WriteFile(lTakeFile, true, [](Writer& w) { w.C("Comments", "c"); });
    std::vector<std::vector<uint8_t>> lBases;
    for (bool lBinary : {true, false}) {
        std::string lPath = lDir.File(lBinary ? "base_b.vyn" : "base_t.vyn");
        std::vector<Section> lExtensions;
        // Extension sections exist in binary files only, so the text base offers its takes through
        // the main section alone.
        if (lBinary)
            lExtensions.push_back(Summary(101, 1, [](Writer& w) {
                w.C("Current", "A");
                w.Take("A", "a", 5);
                w.Block("Take", "B", [&] {
                    w.C("FileName", "take.vyn");
                    w.Thumbnail(0, 64, 0, 12288);
                });
            }, [](Writer& w) { w.SceneInfo("UserData", "t"); }));
        WriteFile(lPath, lBinary, [](Writer& w) { WriteMainContent(w, "Model::~vynexport~"); }, lExtensions);
        lBases.push_back(vyntest::ReadBytes(lPath));
    }
    // A fixed seed repeats the same damage in each run. The raw generator values are used with a
    // modulo because the standard defines them exactly, unlike the results of its distributions.
    std::mt19937 lRandom(20261215);
    std::string lPath = lDir.File("damaged.vyn");
    // How often a take list was reached, index 0 for binary and 1 for text. Without this the test
    // would also pass if every damaged file were turned away at once.
    int lFound[2] = {0, 0};
    for (int lRound = 0; lRound < 64; ++lRound) {
        // Even rounds are binary and odd ones text, 32 of each. Binary files keep their length, so
        // undamaged fields stay at their positions; text may also lose or gain bytes.
        bool lBinary = lRound % 2 == 0;
        std::vector<uint8_t> lBytes = MutateReadervynsummary(lBases[lBinary ? 0 : 1], lBinary, lRandom);
        ASSERT_TRUE(vyntest::WriteBytes(lPath, lBytes));
        KVynSdkManager lManager;
        KVynReaderVyn lReader(lManager, *lManager.CreateKVynImporter());
        // Refusing a damaged file is a proper outcome, as is getting no options from it below.
        if (!lReader.FileOpen(lPath.c_str())) continue;
        // First a look for the stored summary, then a parse, which may itself write a summary into
        // the damaged file, then a look at what is stored by then.
        for (bool lParse : {false, true, false}) {
            KStreamOptions* lOptions = lReader.GetReadOptions(lParse);
            if (!lOptions) continue;
            // The comparison adds 0 or 1, so a round can contribute up to three.
            lFound[lBinary ? 0 : 1] += static_cast<KStreamOptionsVyn*>(lOptions)->mTakeInfo.GetCount() > 0;
            lOptions->Destroy(0);
        }
        lReader.FileClose();
    }
    // The damage left enough intact for the take lists to be reached.
    EXPECT_GT(lFound[0], 0);
    EXPECT_GT(lFound[1], 0);
}

std::vector<std::string> DirectoryEntriesReadervynsummary(std::string const& pDir) {
    std::vector<std::string> lNames;
    if (DIR* lDir = opendir(pDir.c_str())) {
        while (dirent* lEntry = readdir(lDir)) {
            std::string lName = lEntry->d_name;
            // The two entries that stand for the directory itself and its parent are left out. A
            // directory that cannot be opened gives an empty list.
            if (lName != "." && lName != "..") lNames.push_back(lName);
        }
        closedir(lDir);
    }
    // readdir promises no order, so the names are sorted to make comparison with a fixed list
    // dependable.
    std::sort(lNames.begin(), lNames.end());
    return lNames;
}

}  // namespace
