// The media section: clips resolved to files, textures and camera
// backgrounds given them, embedded images extracted into the media
// directory and converted back from TIFF; files outside the media directory
// are never written, overwritten or deleted.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynentity.h"
#include "attributes/kvynimageconverter.h"
#include "attributes/kvyntexture.h"
#include "kernel/io/kpath.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/ktemporaryfilemanager.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/nativereader.h"
#include "tests/support/nativewholeread.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteString;

namespace {

// One "Video" clip as a file writes it; null texts and negative numbers
// leave their field out.
struct Clip {
    std::string mName;
    char const* mType = "Clip";
    int mVersion = 101;
    int mOriginalFormat = -1;
    char const* mOriginalFilename = nullptr;
    char const* mFilename = nullptr;
    char const* mRelativeFilename = nullptr;
    std::string mContent;  // a file embedded as "Content"; empty: none
};

void WriteClip(KVyn& pFile, Clip const& pClip) {
    WriteField(
        pFile, "Video", [&](KVyn& f) { f.FieldWriteC(pClip.mName.c_str()); },
        [&](KVyn& f) {
            if (pClip.mType) WriteString(f, "Type", pClip.mType);
            if (pClip.mVersion >= 0) WriteInts(f, "Version", {pClip.mVersion});
            if (pClip.mOriginalFormat >= 0) WriteInts(f, "OriginalFormat", {pClip.mOriginalFormat});
            if (pClip.mOriginalFilename) WriteString(f, "OriginalFilename", pClip.mOriginalFilename);
            if (pClip.mFilename) WriteString(f, "Filename", pClip.mFilename);
            if (pClip.mRelativeFilename) WriteString(f, "RelativeFilename", pClip.mRelativeFilename);
            if (!pClip.mContent.empty()) {
                f.FieldWriteBegin("Content");
                EXPECT_TRUE(f.FieldWriteEmbeddedFile(pClip.mContent.c_str(), "")) << pClip.mContent;
                f.FieldWriteEnd();
            }
        });
}

void WriteMediaSection(KVyn& pFile, std::vector<Clip> const& pClips) {
    WriteField(pFile, "Media", NativeBody(), [&](KVyn& f) {
        WriteField(f, "Video", NativeBody(), [&](KVyn& g) {
            for (Clip const& lClip : pClips) WriteClip(g, lClip);
        });
    });
}

// A small valid RGB TIFF.
void WriteTiff(std::string const& pPath, uint8_t pSeed) {
    ImageConverterBuffer lBuffer;
    lBuffer.Init(3, 2, true, ImageConverterBuffer::eRGB, 3);
    ASSERT_NE(nullptr, lBuffer.GetPixels());
    for (uint64_t i = 0; i < lBuffer.GetPixelByteCount(); ++i) lBuffer.GetPixels()[i] = static_cast<uint8_t>(pSeed + i);
    ASSERT_TRUE(WriteToTif(KString(pPath.c_str()), false, lBuffer));
}

// Every regular file below a directory (links too), by path.
std::set<std::string> FilesBelow(std::string const& pRoot) {
    std::set<std::string> lFiles;
    std::vector<std::string> lPending(1, pRoot);
    while (!lPending.empty()) {
        std::string const lDirectory = lPending.back();
        lPending.pop_back();
        DIR* lDir = opendir(lDirectory.c_str());
        if (!lDir) continue;
        while (dirent* lEntry = readdir(lDir)) {
            std::string const lName = lEntry->d_name;
            if (lName == "." || lName == "..") continue;
            std::string const lPath = lDirectory + "/" + lName;
            struct stat lInfo;
            if (lstat(lPath.c_str(), &lInfo) != 0) continue;
            if (S_ISDIR(lInfo.st_mode))
                lPending.push_back(lPath);
            else
                lFiles.insert(lPath);
        }
        closedir(lDir);
    }
    return lFiles;
}

// The test converters: "tif" images become a ".png" beside them holding
// "converted"; the failing one renames and reports failure.
int gConversions = 0;
std::string gLastOriginalName;
bool gLastOriginalFormat = true;

int ConvertToPng(int pCode, KString& pFileName, ImageConverterBuffer& pBuffer) {
    if (pCode != 1 || !pBuffer.GetPixels() || pBuffer.GetWidth() != 3 || pBuffer.GetHeight() != 2) return 1;
    ++gConversions;
    gLastOriginalName = pBuffer.GetOriginalFileName().ToChars();
    gLastOriginalFormat = pBuffer.GetOriginalFormat();
    KString lPng = ChangeFileExtension(pFileName, ".png");
    if (!vyntest::WriteText(lPng.ToChars(), "converted")) return 1;
    pFileName = lPng;
    return 0;
}

int RefuseAndRename(int, KString& pFileName, ImageConverterBuffer&) {
    pFileName = "/nowhere/renamed.png";
    return 1;
}

// Sets TMPDIR for the life of the scope.
class TmpDirOverride {
public:
    explicit TmpDirOverride(std::string const& pValue) {
        char const* lOld = getenv("TMPDIR");
        mHad = lOld != nullptr;
        if (lOld) mOld = lOld;
        setenv("TMPDIR", pValue.c_str(), 1);
    }
    ~TmpDirOverride() {
        if (mHad)
            setenv("TMPDIR", mOld.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    bool mHad = false;
    std::string mOld;
};

struct MediaReading : vyntest::NativeReaderTest {
    MediaReading() { mScene = mManager.CreateKVynScene(); }

    KVynTexture* AddTexture(char const* pName, char const* pMedia, char const* pFile, char const* pRelative = "") {
        KVynTexture* lTexture = mManager.CreateKVynTexture(pName);
        lTexture->SetMediaName(pMedia);
        lTexture->SetFileName(pFile);
        lTexture->SetRelativeFileName(pRelative);
        EXPECT_TRUE(mScene->GetEntity()->AddTexture(lTexture));
        return lTexture;
    }
    KVynCamera* AddCamera(char const* pName, char const* pMedia, char const* pFile) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        KVynCamera* lCamera = mManager.CreateKVynCamera();
        lNode->SetNodeAttribute(lCamera);
        EXPECT_TRUE(mScene->GetRootNode()->AddChild(lNode));
        lCamera->SetBackgroundMediaName(pMedia);
        lCamera->SetBackgroundFileName(pFile);
        return lCamera;
    }
    // The next file's name, as OpenWith will write it.
    std::string NextFile() const { return mDir.File("f" + std::to_string(mFiles) + ".vyn"); }
    std::string NextMediaDirectory() const { return mDir.File("f" + std::to_string(mFiles) + ".pwm"); }

    // Writes a file whose main section holds the clips and reads the section.
    bool ReadSection(std::vector<Clip> const& pClips) {
        OpenWith([&](KVyn& f) { WriteMediaSection(f, pClips); }, false);
        return mReader.ReadMedia(*mScene, "");
    }
    // The flag the temporary file manager keeps for a path; -1 when unlisted.
    static int DeleteFlag(std::string const& pPath) {
        KTemporaryFileManager* lManager = GetTempFileManager();
        for (int i = 0; i < lManager->GetFileCount(); ++i)
            if (pPath == lManager->GetFilePath(i).ToChars()) return lManager->GetFileDelete(i) ? 1 : 0;
        return -1;
    }

    KVynScene* mScene = nullptr;
};

// The search order: the file's name first, then the relative one, then
// whichever name was given; full paths against the native file's directory.
TEST_F(MediaReading, FindFileSearchOrder) {
    OpenWith([](KVyn& f) { WriteInts(f, "Other", {1}); }, false);
    std::string const lHere = mDir.File("here.tif");
    std::string const lNear = mDir.File("near.tif");
    ASSERT_TRUE(vyntest::WriteText(lHere, "h"));
    ASSERT_TRUE(vyntest::WriteText(lNear, "n"));
    vyntest::TempDir lElsewhere;
    std::string const lOutside = lElsewhere.File("abs.tif");
    ASSERT_TRUE(vyntest::WriteText(lOutside, "a"));
    struct Row {
        char const* mCase;
        std::string mFile;
        std::string mRelative;
        std::string mExpected;
    };
    std::vector<Row> const lRows = {
        {"file name exists", "here.tif", "near.tif", lHere},
        {"file name exists, relative missing", "here.tif", "gone.tif", lHere},
        {"file name missing, relative exists", "missing.tif", "near.tif", lNear},
        {"both missing: the file name's path", "missing.tif", "gone.tif", mDir.File("missing.tif")},
        {"file name empty, relative missing", "", "gone.tif", mDir.File("gone.tif")},
        {"file name empty, relative exists", "", "near.tif", lNear},
        {"file name missing, relative empty", "missing.tif", "", mDir.File("missing.tif")},
        {"both empty", "", "", ""},
        {"absolute file name", lOutside, "near.tif", lOutside},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        KString lFound = mReader.FindFile(KString(lRow.mFile.c_str()), KString(lRow.mRelative.c_str()));
        EXPECT_EQ(lRow.mExpected, std::string(lFound.ToChars()));
    }
}

TEST_F(MediaReading, FindStringGivesTheFirstExactEntry) {
    KString lA("Video::A"), lB("Video::B"), lA2("Video::A"), lLower("video::a");
    KArrayTemplate<KString*> lList;
    lList.Add(&lB);
    lList.Add(nullptr);
    lList.Add(&lA);
    lList.Add(&lA2);
    lList.Add(&lLower);
    EXPECT_EQ(2, KVynReaderVyn::FindString(KString("Video::A"), lList));
    EXPECT_EQ(0, KVynReaderVyn::FindString(KString("Video::B"), lList));
    EXPECT_EQ(4, KVynReaderVyn::FindString(KString("video::a"), lList));
    EXPECT_EQ(-1, KVynReaderVyn::FindString(KString("Video::C"), lList));
    KArrayTemplate<KString*> lEmpty;
    EXPECT_EQ(-1, KVynReaderVyn::FindString(KString(""), lEmpty));
}

// The clip table: which clips give an entry, and what each texture and
// camera background ends with.
TEST_F(MediaReading, ClipTable) {
    ASSERT_TRUE(vyntest::WriteText(mDir.File("a.tif"), "a"));
    ASSERT_TRUE(vyntest::WriteText(mDir.File("b.tif"), "b"));
    ASSERT_TRUE(vyntest::WriteText(mDir.File("rel.tif"), "r"));
    struct Row {
        char const* mCase;
        Clip mClip;
        char const* mExpected;  // the texture's file name after the read, relative to the directory; null: kept
    };
    auto lClip = [](char const* pName, char const* pFile, char const* pRelative) {
        Clip lClip;
        lClip.mName = pName;
        lClip.mFilename = pFile;
        lClip.mRelativeFilename = pRelative;
        return lClip;
    };
    Clip lOther = lClip("Video::M", "a.tif", "");
    lOther.mType = "Other";
    Clip lNoType = lClip("Video::M", "a.tif", "");
    lNoType.mType = nullptr;
    Clip lCase = lClip("Video::M", "a.tif", "");
    lCase.mType = "clip";
    Clip lVersion100 = lClip("Video::M", "a.tif", "");
    lVersion100.mVersion = 100;
    lVersion100.mOriginalFormat = 0;
    lVersion100.mOriginalFilename = "source.png";
    Clip lNoVersion = lClip("Video::M", "b.tif", "");
    lNoVersion.mVersion = -1;
    std::vector<Row> const lRows = {
        {"file next to the native file", lClip("Video::M", "a.tif", ""), "a.tif"},
        {"missing file, existing relative", lClip("Video::M", "missing.tif", "rel.tif"), "rel.tif"},
        {"both missing: the file name", lClip("Video::M", "missing.tif", "gone.tif"), "missing.tif"},
        {"no file name, missing relative", lClip("Video::M", "", "gone.tif"), "gone.tif"},
        {"no names at all: no entry", lClip("Video::M", "", ""), nullptr},
        {"path cleaned", lClip("Video::M", "./sub/../a.tif", ""), "a.tif"},
        {"empty media name", lClip("", "a.tif", ""), nullptr},
        {"other type", lOther, nullptr},
        {"no type", lNoType, nullptr},
        {"type compared exactly", lCase, nullptr},
        {"version 100 without source fields", lVersion100, "a.tif"},
        {"no version", lNoVersion, "b.tif"},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        KVynTexture* lTexture = AddTexture("T", "Video::M", "kept.tif");
        KVynTexture* lUnnamed = AddTexture("U", "", "unnamed.tif");
        KVynTexture* lStranger = AddTexture("S", "Video::Unknown", "stranger.tif");
        KVynCamera* lCamera = AddCamera("Cam", "Video::M", "background.tif");
        EXPECT_TRUE(ReadSection({lRow.mClip}));
        std::string const lExpected = lRow.mExpected ? mDir.File(lRow.mExpected) : "kept.tif";
        EXPECT_EQ(lExpected, std::string(lTexture->GetFileName()));
        EXPECT_EQ(lRow.mExpected ? lExpected : "background.tif", std::string(lCamera->GetBackgroundFileName()));
        EXPECT_STREQ("unnamed.tif", lUnnamed->GetFileName());
        EXPECT_STREQ("stranger.tif", lStranger->GetFileName());
        EXPECT_STREQ("", lStranger->GetRelativeFileName());
        for (KVynTexture* lGone : {lTexture, lUnnamed, lStranger}) {
            mScene->GetEntity()->RemoveTexture(lGone);
            mManager.DestroyKVynTexture(lGone);
        }
        mManager.DestroyKVynNode(lCamera->GetNode(), true);
    }
}

// Two clips of one name: the first wins, whatever the second says. A
// skipped first clip (no entry) leaves the name free for the next.
TEST_F(MediaReading, DuplicateNamesKeepTheFirstClip) {
    ASSERT_TRUE(vyntest::WriteText(mDir.File("a.tif"), "a"));
    ASSERT_TRUE(vyntest::WriteText(mDir.File("b.tif"), "b"));
    KVynTexture* lFirst = AddTexture("T1", "Video::Dup", "");
    KVynTexture* lSecond = AddTexture("T2", "Video::Late", "");
    Clip lA, lB, lEmpty, lLate;
    lA.mName = lB.mName = "Video::Dup";
    lA.mFilename = "a.tif";
    lB.mFilename = "b.tif";
    lEmpty.mName = lLate.mName = "Video::Late";
    lLate.mFilename = "b.tif";
    EXPECT_TRUE(ReadSection({lA, lB, lEmpty, lLate, lB}));
    EXPECT_EQ(mDir.File("a.tif"), lFirst->GetFileName());
    EXPECT_EQ(mDir.File("b.tif"), lSecond->GetFileName());
}

// A texture that has a relative name keeps it; one without gets the path
// relative to the native file.
TEST_F(MediaReading, RelativeNameKeptOrSet) {
    std::string const lSub = mDir.File("maps");
    ASSERT_EQ(0, mkdir(lSub.c_str(), 0700));
    ASSERT_TRUE(vyntest::WriteText(lSub + "/wood.tif", "w"));
    KVynTexture* lKeeps = AddTexture("Keeps", "Video::Wood", "old.tif", "elsewhere/old.tif");
    KVynTexture* lGets = AddTexture("Gets", "Video::Wood", "old.tif", "");
    Clip lWood;
    lWood.mName = "Video::Wood";
    lWood.mFilename = "maps/wood.tif";
    EXPECT_TRUE(ReadSection({lWood}));
    EXPECT_EQ(lSub + "/wood.tif", lKeeps->GetFileName());
    EXPECT_STREQ("elsewhere/old.tif", lKeeps->GetRelativeFileName());
    EXPECT_EQ(lSub + "/wood.tif", lGets->GetFileName());
    EXPECT_STREQ("maps/wood.tif", lGets->GetRelativeFileName());
}

// An embedded image is extracted next to the file; a second read of the
// same file finds the extracted one and leaves it as it is.
TEST_F(MediaReading, EmbeddedContentExtractedThenFound) {
    vyntest::TempDir lSource;
    std::string const lImage = lSource.File("pic.png");
    ASSERT_TRUE(vyntest::WriteText(lImage, "PNG-BYTES"));
    Clip lClip;
    lClip.mName = "Video::Pic";
    lClip.mFilename = lImage.c_str();
    lClip.mRelativeFilename = "pic.png";
    lClip.mContent = lImage;
    std::string const lFile = NextFile();
    std::string const lMediaDirectory = NextMediaDirectory();
    std::string const lMedia = lMediaDirectory + "/pic.png";
    KVynTexture* lTexture = AddTexture("T", "Video::Pic", "");
    KVynCamera* lCamera = AddCamera("Cam", "Video::Pic", "");
    ASSERT_TRUE(ReadSection({lClip}));
    EXPECT_EQ(lMedia, lTexture->GetFileName());
    EXPECT_STREQ("f0.pwm/pic.png", lTexture->GetRelativeFileName());
    EXPECT_EQ(lMedia, lCamera->GetBackgroundFileName());
    EXPECT_EQ("PNG-BYTES", vyntest::ReadText(lMedia));
    EXPECT_EQ(1, DeleteFlag(lMedia));  // written by this read
    mReader.FileClose();

    // The source is gone and the extracted file changed: the second read
    // takes the file it finds, never writing over it.
    ASSERT_EQ(0, remove(lImage.c_str()));
    ASSERT_TRUE(vyntest::WriteText(lMedia, "EDITED"));
    lTexture->SetFileName("");
    lTexture->SetRelativeFileName("");
    KVynReaderVyn lSecond(mManager, mImporter);
    ASSERT_TRUE(lSecond.FileOpen(lFile.c_str()));
    ASSERT_TRUE(lSecond.GetObjectLayer()->ProjectOpenMainSection());
    lSecond.GetObjectLayer()->SetIsBeforeVersion6(false);
    EXPECT_TRUE(lSecond.ReadMedia(*mScene, ""));
    EXPECT_EQ(lMedia, lTexture->GetFileName());
    EXPECT_EQ("EDITED", vyntest::ReadText(lMedia));
    EXPECT_EQ(std::set<std::string>{lMedia}, FilesBelow(lMediaDirectory));
    lSecond.FileClose();
}

struct MediaConversion : MediaReading {
    MediaConversion() {
        gConversions = 0;
        gLastOriginalName.clear();
        gLastOriginalFormat = true;
        mTiff = mSource.File("img.tif");
        WriteTiff(mTiff, 7);
    }
    void AddConverters(bool pWithWorkingOne) {
        mManager.CreateKVynImageConverter()->RegisterConverterFunction("tif", RefuseAndRename);
        if (pWithWorkingOne) mManager.CreateKVynImageConverter()->RegisterConverterFunction("TIF", ConvertToPng);
    }
    Clip TiffClip(int pVersion, int pOriginalFormat, char const* pFileName = nullptr) {
        Clip lClip;
        lClip.mName = "Video::Img";
        lClip.mVersion = pVersion;
        lClip.mOriginalFormat = pOriginalFormat;
        lClip.mOriginalFilename = "C:\\art\\img.psd";
        lClip.mFilename = pFileName ? pFileName : mTiff.c_str();
        lClip.mContent = mTiff;
        return lClip;
    }

    vyntest::TempDir mSource;
    std::string mTiff;
};

// OriginalFormat 0: the extracted TIFF goes through the converters in their
// order; the first that succeeds gives the name and the TIFF this read wrote
// is removed. Version 100 clips carry no source fields, so nothing converts.
TEST_F(MediaConversion, TiffContentConvertedByTheRegisteredConverter) {
    AddConverters(true);
    struct Row {
        char const* mCase;
        int mVersion;
        int mOriginalFormat;
        bool mConverted;
    };
    Row const lRows[] = {
        {"version 101, made from another format", 101, 0, true},
        {"version 101, source format", 101, 1, false},
        {"version 101, flag absent", 101, -1, false},
        {"version 100 reads no flag", 100, 0, false},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        gConversions = 0;
        std::string const lMedia = NextMediaDirectory();
        KVynTexture* lTexture = AddTexture("T", "Video::Img", "");
        ASSERT_TRUE(ReadSection({TiffClip(lRow.mVersion, lRow.mOriginalFormat)}));
        if (lRow.mConverted) {
            EXPECT_EQ(1, gConversions);
            EXPECT_EQ("C:\\art\\img.psd", gLastOriginalName);
            EXPECT_FALSE(gLastOriginalFormat);
            EXPECT_EQ(lMedia + "/img.png", lTexture->GetFileName());
            EXPECT_EQ("converted", vyntest::ReadText(lMedia + "/img.png"));
            EXPECT_FALSE(FileExist((lMedia + "/img.tif").c_str()));
        } else {
            EXPECT_EQ(0, gConversions);
            EXPECT_EQ(lMedia + "/img.tif", lTexture->GetFileName());
            EXPECT_EQ(vyntest::ReadBytes(mTiff), vyntest::ReadBytes(lMedia + "/img.tif"));
        }
        EXPECT_TRUE(FileExist(mTiff.c_str()));
        mScene->GetEntity()->RemoveTexture(lTexture);
        mManager.DestroyKVynTexture(lTexture);
    }
}

// No converter takes the image: the extracted TIFF stays and is named, and
// the refusing converter's rename is not kept.
TEST_F(MediaConversion, FailedConversionKeepsTheExtractedTiff) {
    AddConverters(false);
    std::string const lMedia = NextMediaDirectory();
    KVynTexture* lTexture = AddTexture("T", "Video::Img", "");
    ASSERT_TRUE(ReadSection({TiffClip(101, 0)}));
    EXPECT_EQ(lMedia + "/img.tif", lTexture->GetFileName());
    EXPECT_EQ(vyntest::ReadBytes(mTiff), vyntest::ReadBytes(lMedia + "/img.tif"));

    // Content that is no TIFF: read fails, the file stays as extracted.
    std::string const lFake = mSource.File("fake.tif");
    ASSERT_TRUE(vyntest::WriteText(lFake, "not a tiff"));
    Clip lClip = TiffClip(101, 0, lFake.c_str());
    lClip.mContent = lFake;
    std::string const lMedia2 = NextMediaDirectory();
    ASSERT_TRUE(ReadSection({lClip}));
    EXPECT_EQ(lMedia2 + "/fake.tif", lTexture->GetFileName());
    EXPECT_EQ("not a tiff", vyntest::ReadText(lMedia2 + "/fake.tif"));
}

// Two clips embedding one file, and a second read on the same open file:
// the later ones find the extraction already converted and take its result.
TEST_F(MediaConversion, LaterClipsOfAConvertedFileTakeItsResult) {
    AddConverters(true);
    std::string const lMedia = NextMediaDirectory();
    KVynTexture* lFirst = AddTexture("T1", "Video::Img", "");
    KVynTexture* lSecond = AddTexture("T2", "Video::Img2", "");
    Clip lOne = TiffClip(101, 0);
    Clip lTwo = TiffClip(101, 0);
    lTwo.mName = "Video::Img2";
    ASSERT_TRUE(ReadSection({lOne, lTwo}));
    EXPECT_EQ(1, gConversions);
    EXPECT_EQ(lMedia + "/img.png", lFirst->GetFileName());
    EXPECT_EQ(lMedia + "/img.png", lSecond->GetFileName());
    lFirst->SetFileName("");
    mReader.GetObjectLayer()->FieldReadResetPosition();
    EXPECT_TRUE(mReader.ReadMedia(*mScene, ""));
    EXPECT_EQ(lMedia + "/img.png", lFirst->GetFileName());
}

// A crafted clip naming a file outside the media directory: that file is
// never overwritten nor deleted, whether the content lands in the media
// directory, an earlier file is found there, or the layer falls back on the
// named file itself.
TEST_F(MediaConversion, FilesThisReadDidNotWriteAreNeverDeleted) {
    AddConverters(true);
    vyntest::TempDir lOutside;
    std::string const lVictim = lOutside.File("img.tif");
    WriteTiff(lVictim, 99);
    std::vector<uint8_t> const lVictimBytes = vyntest::ReadBytes(lVictim);

    {
        SCOPED_TRACE("content extracted into the media directory");
        std::string const lMedia = NextMediaDirectory();
        KVynTexture* lTexture = AddTexture("T", "Video::Img", "");
        ASSERT_TRUE(ReadSection({TiffClip(101, 0, lVictim.c_str())}));
        EXPECT_EQ(lMedia + "/img.png", lTexture->GetFileName());
        EXPECT_EQ(lVictimBytes, vyntest::ReadBytes(lVictim));
    }
    {
        SCOPED_TRACE("an earlier file in the media directory");
        std::string const lMedia = NextMediaDirectory();
        ASSERT_EQ(0, mkdir(lMedia.c_str(), 0700));
        WriteTiff(lMedia + "/img.tif", 55);
        std::vector<uint8_t> const lEarlier = vyntest::ReadBytes(lMedia + "/img.tif");
        KVynTexture* lTexture = AddTexture("T", "Video::Img", "");
        ASSERT_TRUE(ReadSection({TiffClip(101, 0, lVictim.c_str())}));
        EXPECT_EQ(lMedia + "/img.png", lTexture->GetFileName());
        EXPECT_EQ(lEarlier, vyntest::ReadBytes(lMedia + "/img.tif"));
        EXPECT_EQ(0, DeleteFlag(lMedia + "/img.tif"));
        EXPECT_EQ(lVictimBytes, vyntest::ReadBytes(lVictim));
    }
    {
        SCOPED_TRACE("no room in the media directory: the named file itself");
        std::string const lMedia = NextMediaDirectory();
        ASSERT_EQ(0, mkdir(lMedia.c_str(), 0700));
        ASSERT_EQ(0, mkdir((lMedia + "/img.tif").c_str(), 0700));
        TmpDirOverride lNoTemp(mDir.File("no-such-directory"));
        KVynTexture* lTexture = AddTexture("T", "Video::Img", "");
        ASSERT_TRUE(ReadSection({TiffClip(101, 0, lVictim.c_str())}));
        // Nothing extracted: the clip's name is a reference, not converted.
        EXPECT_EQ(lVictim, lTexture->GetFileName());
        EXPECT_NE(0, access(lOutside.File("img.png").c_str(), F_OK));
        EXPECT_EQ(lVictimBytes, vyntest::ReadBytes(lVictim));
        EXPECT_NE(1, DeleteFlag(lVictim));
    }
}

// With nowhere to extract an embedded image to, the clip's relative name is
// the file's folder's, never the working directory's, even where the
// working directory holds a file of that name.
TEST_F(MediaReading, NoRoomToExtractNamesTheFilesFolder) {
    vyntest::TempDir lWorking;
    ASSERT_TRUE(vyntest::WriteText(lWorking.File("img.tif"), "the working directory's"));
    vyntest::TempDir lSource;
    Clip lClip;
    lClip.mName = "Video::Img";
    lClip.mFilename = "img.tif";
    lClip.mRelativeFilename = "img.tif";
    lClip.mContent = lSource.File("data.bin");
    ASSERT_TRUE(vyntest::WriteText(lClip.mContent, "DATA"));
    std::string const lMedia = NextMediaDirectory();
    ASSERT_EQ(0, mkdir(lMedia.c_str(), 0700));
    ASSERT_EQ(0, mkdir((lMedia + "/img.tif").c_str(), 0700));
    KVynTexture* lTexture = AddTexture("T", "Video::Img", "");
    KString const lBefore = KGetCurrentDirectory();
    ASSERT_EQ(0, chdir(lWorking.Path().c_str()));
    bool lRead = false;
    {
        TmpDirOverride lNoTemp(mDir.File("no-such-directory"));
        lRead = ReadSection({lClip});
    }
    ASSERT_EQ(0, chdir(lBefore.ToChars()));
    ASSERT_TRUE(lRead);
    EXPECT_EQ(mDir.File("img.tif"), lTexture->GetFileName());
    EXPECT_EQ("the working directory's", vyntest::ReadText(lWorking.File("img.tif")));
}

// Crafted clip names with embedded content: only their last part is used
// below the media directory, a bare ".." is refused, and nothing is written
// anywhere else.
TEST_F(MediaReading, CraftedNamesWriteNothingOutsideTheMediaDirectory) {
    vyntest::TempDir lSource;
    char const* const lNames[] = {"../x.tif", "a/../../b", "..", "\\evil.tif", "..\\..\\w.tif", "/", "./.",
                                  "sub/", "../../../../../../tmp/y.tif", "."};
    std::vector<Clip> lClips;
    std::vector<KVynTexture*> lTextures;
    for (size_t i = 0; i < sizeof(lNames) / sizeof(lNames[0]); ++i) {
        Clip lClip;
        lClip.mName = "Video::C" + std::to_string(i);
        lClip.mFilename = lNames[i];
        lClip.mRelativeFilename = lNames[i];
        // One source each: a file embedded twice is stored once.
        lClip.mContent = lSource.File("data" + std::to_string(i) + ".bin");
        ASSERT_TRUE(vyntest::WriteText(lClip.mContent, "DATA"));
        lClips.push_back(lClip);
        lTextures.push_back(AddTexture(("T" + std::to_string(i)).c_str(), lClip.mName.c_str(), ""));
    }
    // The directories a climbing name would reach.
    std::string const lParent = ExtractDirectory(mDir.Path().c_str()).ToChars();
    std::vector<std::string> lClimbed;
    for (char const* lPart : {"x.tif", "b", "evil.tif", "w.tif"}) lClimbed.push_back(lParent + "/" + lPart);
    lClimbed.push_back("/tmp/y.tif");
    std::vector<bool> lExisted;
    for (std::string const& lPath : lClimbed) lExisted.push_back(FileExist(lPath.c_str()));
    std::string const lMedia = NextMediaDirectory();
    std::string const lFile = NextFile();
    ASSERT_TRUE(ReadSection(lClips));

    std::set<std::string> lExpected = FilesBelow(lSource.Path());
    lExpected.insert(lFile);
    for (char const* lPart : {"x.tif", "b", "evil.tif", "w.tif", "y.tif"}) lExpected.insert(lMedia + "/" + lPart);
    std::set<std::string> lFound = FilesBelow(mDir.Path());
    std::set<std::string> const lSourceFiles = FilesBelow(lSource.Path());
    lFound.insert(lSourceFiles.begin(), lSourceFiles.end());
    EXPECT_EQ(lExpected, lFound);
    for (char const* lPart : {"x.tif", "b", "evil.tif", "w.tif"})
        EXPECT_EQ("DATA", vyntest::ReadText(lMedia + "/" + lPart)) << lPart;
    for (size_t i = 0; i < lClimbed.size(); ++i)
        EXPECT_EQ(lExisted[i], FileExist(lClimbed[i].c_str())) << lClimbed[i];
    EXPECT_EQ(lMedia + "/x.tif", lTextures[0]->GetFileName());
    EXPECT_EQ(lMedia + "/b", lTextures[1]->GetFileName());
    EXPECT_EQ(lMedia + "/evil.tif", lTextures[3]->GetFileName());
    for (KVynTexture* lTexture : lTextures) {
        std::string const lName = lTexture->GetFileName();
        // Refused names fall back on the search, which never writes.
        EXPECT_EQ(std::string::npos, lName.find("/../")) << lName;
    }
}

// Hostile sections: fields without blocks or values, clips with other
// value types, huge and negative versions, thousands of clips of one name,
// long names. The read ends, true, and only well-formed clips count.
TEST_F(MediaReading, HostileSectionsChangeNothing) {
    ASSERT_TRUE(vyntest::WriteText(mDir.File("a.tif"), "a"));
    KVynTexture* lTexture = AddTexture("T", "Video::A", "kept.tif");
    std::string const lLong(5000, 'n');
    KVynTexture* lLongTexture = AddTexture("L", ("Video::" + lLong).c_str(), "kept.tif");
    KVynTexture* lSameTexture = AddTexture("S", "Video::Same", "kept.tif");
    OpenWith(
        [&](KVyn& f) {
            WriteField(f, "Media", NativeBody(), [&](KVyn& g) {
                WriteField(g, "Video", NativeBody(), [&](KVyn& h) {
                    WriteString(h, "Video", "Video::A");  // no block
                    WriteField(h, "Video", NativeBody(), [](KVyn& c) { WriteString(c, "Type", "Clip"); });  // no name
                    WriteInts(h, "Video", {7});
                    WriteField(h, "Video", [](KVyn& v) { v.FieldWriteI(12); },
                               [](KVyn& c) { WriteString(c, "Type", "Clip"); });
                    WriteField(h, "Video", [](KVyn& v) { v.FieldWriteC("Video::A"); },
                               [](KVyn& c) {
                                   WriteInts(c, "Type", {1});
                                   WriteString(c, "Filename", "a.tif");
                               });
                    WriteField(h, "Video", [](KVyn& v) { v.FieldWriteC("Video::Z"); },
                               [](KVyn& c) {
                                   WriteString(c, "Type", "Clip");
                                   WriteInts(c, "Version", {2147483647});
                                   WriteString(c, "OriginalFormat", "zero");
                                   WriteInts(c, "Filename", {3});
                                   WriteField(c, "Content", NativeBody());
                               });
                    for (int i = 0; i < 3000; ++i) {
                        WriteField(h, "Video", [](KVyn& v) { v.FieldWriteC("Video::Same"); },
                                   [](KVyn& c) {
                                       WriteString(c, "Type", "Clip");
                                       WriteInts(c, "Version", {-5});
                                       WriteString(c, "Filename", "a.tif");
                                   });
                    }
                    Clip lLongClip;
                    lLongClip.mName = "Video::" + lLong;
                    lLongClip.mFilename = "a.tif";
                    WriteClip(h, lLongClip);
                });
            });
        },
        false);
    EXPECT_TRUE(mReader.ReadMedia(*mScene, ""));
    EXPECT_STREQ("kept.tif", lTexture->GetFileName());
    EXPECT_EQ(mDir.File("a.tif"), lLongTexture->GetFileName());
    EXPECT_EQ(mDir.File("a.tif"), lSameTexture->GetFileName());

    // No section, a section without a block, an empty one.
    for (NativeBody const& lBody : std::vector<NativeBody>{
             [](KVyn& f) { WriteInts(f, "Other", {1}); },
             [](KVyn& f) { WriteString(f, "Media", "x"); },
             [](KVyn& f) { WriteField(f, "Media", NativeBody(), [](KVyn&) {}); },
             [](KVyn& f) { WriteField(f, "Media", NativeBody(), [](KVyn& g) { WriteString(g, "Video", "x"); }); },
             // Only the first clip list counts.
             [](KVyn& f) {
                 WriteField(f, "Media", NativeBody(), [](KVyn& g) {
                     WriteField(g, "Video", NativeBody(), [](KVyn&) {});
                     WriteField(g, "Video", NativeBody(), [](KVyn& h) {
                         Clip lClip;
                         lClip.mName = "Video::A";
                         lClip.mFilename = "a.tif";
                         WriteClip(h, lClip);
                     });
                 });
             },
         }) {
        OpenWith(lBody, false);
        EXPECT_TRUE(mReader.ReadMedia(*mScene, ""));
        EXPECT_STREQ("kept.tif", lTexture->GetFileName());
    }
}

// Damaged files, seeded: the section ends without a crash or a read outside
// the file, and whatever it writes stays in the media directory.
TEST_F(MediaReading, SeededDamageNeverBreaksTheSection) {
    vyntest::TempDir lSource;
    std::string const lImage = lSource.File("pic.png");
    ASSERT_TRUE(vyntest::WriteText(lImage, "PICTURE"));
    AddTexture("T", "Video::P", "");
    AddCamera("Cam", "Video::Q", "");
    NativeBody const lBody = [&](KVyn& f) {
        Clip lP, lQ;
        lP.mName = "Video::P";
        lP.mFilename = "pic.png";
        lP.mContent = lImage;
        lQ.mName = "Video::Q";
        lQ.mFilename = "q.tif";
        lQ.mRelativeFilename = "r/q.tif";
        WriteMediaSection(f, {lP, lQ});
    };
    vyntest::TempDir lWork;
    std::string const lPath = vyntest::WriteNativeFile(lWork, "base.vyn", 6000, true, lBody);
    std::vector<uint8_t> const lBase = vyntest::ReadBytes(lPath);
    // Edits between the header and the trailer, which a damaged binary file
    // would fail at once.
    size_t const lFrom = 200;
    ASSERT_GT(lBase.size(), lFrom + 256 + 8);
    size_t const lTo = lBase.size() - 256;
    int lRead = 0;
    vyntest::ForEachDamagedCopy(lWork, lBase, lFrom, lTo, 4711u, 60, [&](std::string const& lDamaged) {
        if (mReader.IsFileOpen()) mReader.FileClose();
        if (!mReader.FileOpen(lDamaged.c_str())) return;
        if (!mReader.GetObjectLayer()->ProjectOpenMainSection()) return;
        mReader.GetObjectLayer()->SetIsBeforeVersion6(false);
        EXPECT_TRUE(mReader.ReadMedia(*mScene, ""));
        ++lRead;
    });
    EXPECT_GT(lRead, 0);
    for (std::string const& lFile : FilesBelow(lWork.Path())) {
        bool const lInMedia = lFile.find(".pwm/") != std::string::npos;
        bool const lNative = lFile.size() > 4 && lFile.compare(lFile.size() - 4, 4, ".vyn") == 0;
        EXPECT_TRUE(lInMedia || lNative) << lFile;
    }
}

// Whole reads: the section runs under the textures option.
struct MediaWholeRead : vyntest::NativeWholeRead {};

TEST_F(MediaWholeRead, SectionGatedByTexturesOption) {
    vyntest::TempDir lSource;
    std::string const lImage = lSource.File("pic.png");
    ASSERT_TRUE(vyntest::WriteText(lImage, "PICTURE"));
    for (bool lOn : {true, false}) {
        SCOPED_TRACE(lOn ? "on" : "off");
        mOptions->SetOption(KStreamOptionsVyn::kTextures, lOn);
        std::string const lMedia = mDir.File("w" + std::to_string(mFiles) + ".pwm/pic.png");
        EXPECT_TRUE(Read(
            [&](KVyn& f) {
                vyntest::WriteDefinitions(f, {});
                Clip lClip;
                lClip.mName = "Video::P";
                lClip.mFilename = "pic.png";
                lClip.mContent = lImage;
                WriteMediaSection(f, {lClip});
            },
            true));
        EXPECT_EQ(lOn, FileExist(lMedia.c_str()));
    }
}

}  // namespace
