// The media section: unique media names from cleaned paths, set on the
// scene; one clip per file; embedding into binary files, through image
// converters or as the file is; files that cannot be embedded written as
// references and named in the writer's message. No file of the user's is
// ever written, replaced or deleted, and no temporary file is left.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynentity.h"
#include "attributes/kvynimageconverter.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "formats/geometry/common/kvyntexturecopy.h"
#include "kernel/vyn/kvyn.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/nativewriter/writerblocks.h"
#include "tests/nativewriter/writermesh.h"
#include "tests/support/fieldtree.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;

namespace {

// Sets TMPDIR for the life of the scope, so every temporary file a write
// makes lands where the test can see it.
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

// Every entry below a directory (files, links and directories), by path.
std::set<std::string> EntriesBelow(std::string const& pRoot) {
    std::set<std::string> lEntries;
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
            lEntries.insert(lPath);
            struct stat lInfo;
            if (lstat(lPath.c_str(), &lInfo) == 0 && S_ISDIR(lInfo.st_mode)) lPending.push_back(lPath);
        }
        closedir(lDir);
    }
    return lEntries;
}

// What a clip of a written file holds.
struct ReadClip {
    std::string mName;
    std::vector<std::string> mFields;  // in order
    std::map<std::string, std::string> mText;
    std::vector<uint8_t> mContent;
    bool mHasContent = false;
};

std::string ValueText(KVyn& pFile) {
    if (pFile.FieldReadGetType() == 'I') return std::to_string(pFile.FieldReadI());
    char const* lText = pFile.FieldReadC();
    return lText ? lText : "";
}

// The clips of the file's "Media" section; false when it has none.
bool ReadClips(std::string const& pPath, std::vector<ReadClip>& pClips) {
    pClips.clear();
    KVyn lFile;
    if (!lFile.ProjectOpen(pPath.c_str())) return false;
    bool lFound = false;
    if (lFile.FieldReadBegin("Media")) {
        {
            KVynReadBlock lMedia(lFile);
            if (lMedia.IsOpen() && lFile.FieldReadBegin("Video")) {
                lFound = true;
                {
                    KVynReadBlock lVideos(lFile);
                    int const lCount = lVideos.IsOpen() ? lFile.FieldGetInstanceCount("Video") : 0;
                    for (int i = 0; i < lCount; ++i) {
                        if (!lFile.FieldReadBegin("Video", i)) continue;
                        ReadClip lClip;
                        lClip.mName = ValueText(lFile);
                        {
                            KVynReadBlock lBlock(lFile);
                            for (int f = 0; lBlock.IsOpen() && f < lFile.FieldGetCount(); ++f)
                                lClip.mFields.push_back(lFile.FieldGetName(f));
                            for (std::string const& lName : lClip.mFields) {
                                if (!lFile.FieldReadBegin(lName.c_str())) continue;
                                if (lName == "Content") {
                                    lClip.mHasContent = true;
                                    int lSize = 0;
                                    void const* lBytes =
                                        lFile.FieldReadGetCount() > 0 ? lFile.FieldReadR(&lSize) : nullptr;
                                    if (lBytes && lSize > 0)
                                        lClip.mContent.assign(static_cast<uint8_t const*>(lBytes),
                                                              static_cast<uint8_t const*>(lBytes) + lSize);
                                } else {
                                    lClip.mText[lName] = ValueText(lFile);
                                }
                                lFile.FieldReadEnd();
                            }
                        }
                        lFile.FieldReadEnd();
                        pClips.push_back(lClip);
                    }
                }
                lFile.FieldReadEnd();
            }
        }
        lFile.FieldReadEnd();
    }
    lFile.ProjectClose();
    return lFound;
}

std::set<std::string> FieldSet(std::vector<std::string> const& pNames) {
    return std::set<std::string>(pNames.begin(), pNames.end());
}

// Empty when the records of the names stand in this order in a plain binary
// file (each name follows its length byte); else what is out of place.
std::string RecordOrder(std::string const& pPath, std::vector<std::string> const& pNames) {
    std::vector<uint8_t> const lBytes = vyntest::ReadBytes(pPath);
    std::string const lText(lBytes.begin(), lBytes.end());
    size_t lAt = 0;
    for (std::string const& lName : pNames) {
        std::string const lRecord = std::string(1, static_cast<char>(lName.size())) + lName;
        size_t const lFound = lText.find(lRecord, lAt);
        if (lFound == std::string::npos) return lName + " missing or out of order";
        lAt = lFound + lRecord.size();
    }
    return "";
}

// The names of a text file's clip fields, in the order written.
std::vector<std::string> ClipFieldOrder(std::string const& pPath, std::string const& pClip) {
    std::vector<std::string> lNames;
    std::string const lText = vyntest::ReadText(pPath);
    std::string const lHead = "Video: \"" + pClip + "\" {";
    size_t lAt = lText.find(lHead);
    if (lAt == std::string::npos) return lNames;
    lAt = lText.find('\n', lAt);
    while (lAt != std::string::npos && lAt + 1 < lText.size()) {
        size_t const lEnd = lText.find('\n', lAt + 1);
        std::string lLine = lText.substr(lAt + 1, lEnd == std::string::npos ? std::string::npos : lEnd - lAt - 1);
        lAt = lEnd;
        size_t const lFirst = lLine.find_first_not_of(" \t");
        if (lFirst == std::string::npos) continue;
        lLine = lLine.substr(lFirst);
        if (lLine[0] == '}') break;
        lNames.push_back(lLine.substr(0, lLine.find(':')));
    }
    return lNames;
}

std::vector<uint8_t> Bytes(std::string const& pText) { return std::vector<uint8_t>(pText.begin(), pText.end()); }

// ---- Test converters. A converter is one function per extension; the
// state they act on lives here.
struct ConverterState {
    std::string mHandBack;    // the name a converter hands back; empty: keep
    int mCalls = 0;
    std::vector<std::string> mSeen;  // names given to converters, in order
};
ConverterState gState;

// Pixels 4 x 3 RGB, bytes 0, 1, 2, ...
void FillPixels(ImageConverterBuffer& pBuffer, int pBytesPerPixel = 3) {
    pBuffer.Init(4, 3, true, ImageConverterBuffer::eRGB, static_cast<char>(pBytesPerPixel));
    for (uint64_t i = 0; i < pBuffer.GetPixelByteCount(); ++i) pBuffer.GetPixels()[i] = static_cast<uint8_t>(i);
}

int PixelsKeepName(int pCode, KString& pFileName, ImageConverterBuffer& pBuffer) {
    if (pCode != 0) return 1;
    ++gState.mCalls;
    gState.mSeen.push_back(pFileName.ToChars());
    pBuffer.SetOriginalFileName(pFileName);
    pBuffer.SetOriginalFormat(false);
    FillPixels(pBuffer);
    return 0;
}

int PixelsHandBack(int pCode, KString& pFileName, ImageConverterBuffer& pBuffer) {
    if (PixelsKeepName(pCode, pFileName, pBuffer) != 0) return 1;
    pFileName = gState.mHandBack.c_str();
    return 0;
}

// Renames and fills the buffer, then reports failure: none of it counts.
int FailAfterChanges(int pCode, KString& pFileName, ImageConverterBuffer& pBuffer) {
    ++gState.mCalls;
    gState.mSeen.push_back(pFileName.ToChars());
    if (pCode != 0) return 1;
    FillPixels(pBuffer);
    pBuffer.SetOriginalFormat(false);
    pFileName = "/nowhere/renamed.tif";
    return 1;
}

// Succeeds without pixels: the file goes in as it is.
int AcceptAsItIs(int pCode, KString& pFileName, ImageConverterBuffer& pBuffer) {
    if (pCode != 0) return 1;
    ++gState.mCalls;
    gState.mSeen.push_back(pFileName.ToChars());
    pBuffer.Init(0, 0, false, ImageConverterBuffer::eRGB, 4);
    pBuffer.SetOriginalFormat(true);
    return 0;
}

// Pixels the TIFF writer refuses (two bytes per pixel).
int UnwritablePixels(int pCode, KString& pFileName, ImageConverterBuffer& pBuffer) {
    if (PixelsKeepName(pCode, pFileName, pBuffer) != 0) return 1;
    FillPixels(pBuffer, 2);
    return 0;
}

// A large noisy image, to make the TIFF writer stop half way.
int LargePixels(int pCode, KString& pFileName, ImageConverterBuffer& pBuffer) {
    if (pCode != 0) return 1;
    ++gState.mCalls;
    pBuffer.SetOriginalFormat(false);
    pBuffer.Init(512, 512, true, ImageConverterBuffer::eRGB, 3);
    uint32_t lSeed = 12345;
    for (uint64_t i = 0; i < pBuffer.GetPixelByteCount(); ++i) {
        lSeed = lSeed * 1103515245u + 12345u;
        pBuffer.GetPixels()[i] = static_cast<uint8_t>(lSeed >> 24);
    }
    (void)pFileName;
    return 0;
}

struct WriteOutcome {
    bool mOk = false;
    int mError = -1;
    std::string mErrorText;
    std::string mMessage;
};

struct MediaWriting : ::testing::Test {
    MediaWriting() : mTmpOverride(mTmp.Path()), mScene(mManager.CreateKVynScene()) { gState = ConverterState(); }
    ~MediaWriting() override { gState = ConverterState(); }

    KVynTexture* AddTexture(char const* pName, std::string const& pFile) {
        KVynTexture* lTexture = mManager.CreateKVynTexture(pName);
        lTexture->SetFileName(pFile.c_str());
        EXPECT_TRUE(mScene->GetEntity()->AddTexture(lTexture));
        return lTexture;
    }
    KVynCamera* AddCamera(char const* pName, std::string const& pBackground) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        KVynCamera* lCamera = mManager.CreateKVynCamera();
        lNode->SetNodeAttribute(lCamera);
        EXPECT_TRUE(mScene->GetRootNode()->AddChild(lNode));
        if (!pBackground.empty()) lCamera->SetBackgroundFileName(pBackground.c_str());
        return lCamera;
    }
    void AddConverter(char const* pExtension, KVynImageConverterFunction pFunction) {
        KVynImageConverter* lConverter = mManager.CreateKVynImageConverter();
        ASSERT_NE(nullptr, lConverter);
        lConverter->RegisterConverterFunction(pExtension, pFunction);
    }
    std::string UserFile(std::string const& pName, std::string const& pText) {
        std::string const lPath = mDir.File(pName);
        EXPECT_TRUE(vyntest::WriteText(lPath, pText));
        return lPath;
    }

    // Writes the scene with the writer of the layout; options default but
    // embedding as asked.
    WriteOutcome Write(int pLayout, int pMode, bool pEmbed, std::string* pPath = nullptr) {
        std::string const lPath = mDir.File("out" + std::to_string(mFiles++) + ".vyn");
        if (pPath) *pPath = lPath;
        mLastPath = lPath;
        KVynExporter lExporter(mManager);
        std::unique_ptr<KVynWriterVynCommon> lWriter;
        if (pLayout == 5)
            lWriter.reset(new KVynWriterVyn(mManager, lExporter));
        else
            lWriter.reset(new KVynWriterVyn6(mManager, lExporter));
        lWriter->SetExportMode(static_cast<KVynWriterVynCommon::EExportMode>(pMode));
        KStreamOptionsVyn lOptions;
        lOptions.SetOption(KStreamOptionsVyn::kEmbedMedia, pEmbed);
        WriteOutcome lOutcome;
        EXPECT_TRUE(lWriter->FileCreate(lPath.c_str())) << lWriter->GetLastErrorString();
        lOutcome.mOk = lWriter->Write(*mScene, &lOptions);
        if (!lOutcome.mOk) {
            lOutcome.mError = lWriter->GetLastErrorID();
            lOutcome.mErrorText = lWriter->GetLastErrorString();
        }
        if (!lWriter->FileClose()) lOutcome.mOk = false;
        KString lMessage;
        lWriter->GetMessage(lMessage);
        lOutcome.mMessage = lMessage.ToChars();
        return lOutcome;
    }
    std::vector<ReadClip> Clips(std::string const& pPath) {
        std::vector<ReadClip> lClips;
        EXPECT_TRUE(ReadClips(pPath, lClips)) << pPath;
        return lClips;
    }
    // The summary's media count.
    std::vector<std::string> SummaryMedia(std::string const& pPath) {
        std::string const lDump = vyntest::DumpFieldTree(pPath);
        size_t const lAt = lDump.find("--- section 1\n");
        return vyntest::FieldLines(lAt == std::string::npos ? "" : lDump.substr(lAt), "Media");
    }
    void ExpectNoTemporaryFile() { EXPECT_EQ(std::set<std::string>(), EntriesBelow(mTmp.Path())); }

    vyntest::TempDir mDir;  // the user's files and the written files
    vyntest::TempDir mTmp;  // the temporary directory of the writes
    TmpDirOverride mTmpOverride;
    KVynSdkManager mManager;
    KVynScene* mScene;
    std::string mLastPath;
    int mFiles = 0;
};

// ---- Media names

TEST_F(MediaWriting, NamesFromCleanedPathsOneClipPerFile) {
    struct Row {
        char const* mCase;
        bool mCamera;
        std::string mFile;
        char const* mExpected;  // the media name set on the scene
    };
    std::vector<Row> const lRows = {
        {"first wood", false, "/d1/wood.tif", "wood"},
        {"another wood", false, "/d2/wood.tif", "wood1"},
        {"the first again", false, "/d1/wood.tif", "wood"},
        {"the first through ./", false, "/d1/./wood.tif", "wood"},
        {"the first through ..", false, "/d1/x/../wood.tif", "wood"},
        {"the first with a backslash", false, "/d1\\wood.tif", "wood"},
        {"a file named like a suffixed name", false, "/d3/wood1.tif", "wood11"},
        {"a third wood", false, "/d4/wood.tif", "wood2"},
        {"both separators, relative", false, "\\d6\\sub/stone.tif", "stone"},
        {"no file part", false, "/d7/", "d7"},
        {"only a dot", false, ".", ""},
        {"above the root", false, "/../wood.tif", ""},
        {"an empty path", false, "", ""},
        {"an extension only", false, "/d8/.tif", ""},
        {"camera keeps the extension", true, "/d5/back.jpg", "back.jpg"},
        {"camera sharing a texture's file", true, "/d1/wood.tif", "wood"},
        {"camera without background", true, "", nullptr},
    };
    std::vector<KVynTexture*> lTextures;
    std::vector<KVynCamera*> lCameras;
    for (size_t i = 0; i < lRows.size(); ++i) {
        std::string const lName = "obj" + std::to_string(i);
        if (lRows[i].mCamera)
            lCameras.push_back(AddCamera(lName.c_str(), lRows[i].mFile));
        else
            lTextures.push_back(AddTexture(lName.c_str(), lRows[i].mFile));
    }
    // Names from an earlier write never stay.
    for (KVynTexture* lTexture : lTextures) lTexture->SetMediaName("stale");

    for (int lMode : {0, 1}) {
        SCOPED_TRACE(lMode);
        std::string lPath;
        WriteOutcome const lOutcome = Write(5, lMode, false, &lPath);
        ASSERT_TRUE(lOutcome.mOk) << lOutcome.mErrorText;
        size_t lTexture = 0, lCamera = 0;
        for (Row const& lRow : lRows) {
            SCOPED_TRACE(lRow.mCase);
            char const* lName = lRow.mCamera ? lCameras[lCamera++]->GetBackgroundMediaName()
                                             : lTextures[lTexture++]->GetMediaName();
            if (!lRow.mExpected) {
                EXPECT_EQ(nullptr, lName);
            } else {
                EXPECT_STREQ(lRow.mExpected, lName ? lName : "");
            }
        }
        // The clips in the order their files first came, each once.
        std::vector<std::pair<std::string, std::string>> const kClips = {
            {"wood", "/d1/wood.tif"},   {"wood1", "/d2/wood.tif"}, {"wood11", "/d3/wood1.tif"},
            {"wood2", "/d4/wood.tif"},  {"stone", "d6/sub/stone.tif"}, {"d7", "/d7"},
            {"back.jpg", "/d5/back.jpg"}};
        std::vector<ReadClip> const lClips = Clips(lPath);
        ASSERT_EQ(kClips.size(), lClips.size());
        for (size_t i = 0; i < kClips.size(); ++i) {
            EXPECT_EQ(kClips[i].first, lClips[i].mName);
            EXPECT_EQ(FieldSet({"Type", "Filename", "RelativeFilename"}), FieldSet(lClips[i].mFields));
            EXPECT_EQ("Clip", lClips[i].mText.at("Type"));
            EXPECT_EQ(kClips[i].second, lClips[i].mText.at("Filename"));
        }
        if (lMode != 0) {
            EXPECT_EQ(std::vector<std::string>{"Media: 7"}, SummaryMedia(lPath));
        }
        // Nothing was asked to be embedded: no warning.
        EXPECT_EQ("", lOutcome.mMessage);
    }
}

TEST_F(MediaWriting, EmptySceneWritesAnEmptyVideoBlock) {
    for (int lMode : {0, 1, 2}) {
        SCOPED_TRACE(lMode);
        std::string lPath;
        ASSERT_TRUE(Write(5, lMode, true, &lPath).mOk);
        std::string const lDump = vyntest::DumpFieldTree(lPath);
        EXPECT_NE(std::string::npos, lDump.find("Media: {\n  Video: {\n  }\n}\n")) << lDump;
        if (lMode != 0) {
            EXPECT_EQ(std::vector<std::string>{"Media: 0"}, SummaryMedia(lPath));
        }
    }
}

// The names of many clips sharing few base names: the first free suffix,
// as probing from 1 gives it, also around names already holding digits.
TEST_F(MediaWriting, ClashesTakeTheFirstFreeSuffix) {
    std::vector<std::string> lExpected;
    // tex, tex1 .. tex11 from twelve files; a file named tex1 (taken, and
    // tex11 too: tex12); one more tex (tex12 now taken: tex13); a file named
    // tex12 (tex121).
    for (int i = 0; i < 12; ++i) {
        AddTexture(("a" + std::to_string(i)).c_str(), "/p" + std::to_string(i) + "/tex.tif");
        lExpected.push_back(i == 0 ? "tex" : "tex" + std::to_string(i));
    }
    AddTexture("b", "/q/tex1.tif");
    lExpected.push_back("tex12");
    AddTexture("c", "/r/tex.tif");
    lExpected.push_back("tex13");
    AddTexture("d", "/s/tex12.tif");
    lExpected.push_back("tex121");
    std::string lPath;
    ASSERT_TRUE(Write(5, 1, false, &lPath).mOk);
    std::vector<std::string> lNames;
    for (ReadClip const& lClip : Clips(lPath)) lNames.push_back(lClip.mName);
    EXPECT_EQ(lExpected, lNames);
}

// ---- Embedding

TEST_F(MediaWriting, BinaryFilesEmbedTextFilesNever) {
    std::string const lWood = UserFile("wood.tif", "wood bytes");
    std::string const lBack = UserFile("back.jpg", std::string("back\0bytes", 10));
    AddTexture("t", lWood);
    AddCamera("cam", lBack);
    for (int lMode : {0, 1, 2}) {
        SCOPED_TRACE(lMode);
        std::string lPath;
        WriteOutcome const lOutcome = Write(5, lMode, true, &lPath);
        ASSERT_TRUE(lOutcome.mOk) << lOutcome.mErrorText;
        std::vector<ReadClip> const lClips = Clips(lPath);
        ASSERT_EQ(2u, lClips.size());
        for (size_t i = 0; i < 2; ++i) {
            ReadClip const& lClip = lClips[i];
            std::string const lSource = i == 0 ? lWood : lBack;
            EXPECT_EQ(lSource, lClip.mText.at("Filename"));
            EXPECT_EQ(i == 0 ? "wood.tif" : "back.jpg", lClip.mText.at("RelativeFilename"));
            if (lMode == 0) {
                EXPECT_EQ(FieldSet({"Type", "Filename", "RelativeFilename"}), FieldSet(lClip.mFields));
                continue;
            }
            EXPECT_EQ(FieldSet({"Type", "Version", "OriginalFormat", "OriginalFilename", "Filename",
                                "RelativeFilename", "Content"}),
                      FieldSet(lClip.mFields));
            EXPECT_EQ("101", lClip.mText.at("Version"));
            EXPECT_EQ("1", lClip.mText.at("OriginalFormat"));
            EXPECT_EQ(lSource, lClip.mText.at("OriginalFilename"));
            EXPECT_EQ(vyntest::ReadBytes(lSource), lClip.mContent);
        }
        EXPECT_EQ("", lOutcome.mMessage);
        // The clip's fields in the order written.
        if (lMode == 0) {
            EXPECT_EQ((std::vector<std::string>{"Type", "Filename", "RelativeFilename"}),
                      ClipFieldOrder(lPath, "wood"));
        } else if (lMode == 1) {
            EXPECT_EQ("", RecordOrder(lPath, {"Type", "Version", "OriginalFormat", "OriginalFilename", "Filename",
                                               "RelativeFilename", "Content"}));
        }
    }
    ExpectNoTemporaryFile();
}

// Files that cannot be embedded are written as references, without
// "Content", and named in the message; the others still embed and the
// write succeeds.
TEST_F(MediaWriting, FilesThatCannotBeEmbeddedBecomeReferences) {
    std::string const lGood = UserFile("good.tif", "good");
    std::string const lDirectory = mDir.File("folder.tif");
    ASSERT_EQ(0, mkdir(lDirectory.c_str(), 0700));
    std::string const lFifo = mDir.File("pipe.tif");
    ASSERT_EQ(0, mkfifo(lFifo.c_str(), 0600));
    std::string const lLocked = UserFile("locked.tif", "locked");
    ASSERT_EQ(0, chmod(lLocked.c_str(), 0));
    // Whoever may read anything reads it all the same.
    bool const lLockedReadable = access(lLocked.c_str(), R_OK) == 0;
    std::string const lDangling = mDir.File("dangling.tif");
    ASSERT_EQ(0, symlink(mDir.File("gone.tif").c_str(), lDangling.c_str()));
    struct Row {
        char const* mCase;
        std::string mPath;
        bool mEmbeds;
    };
    std::vector<Row> const lRows = {
        {"missing", mDir.File("missing.tif"), false}, {"a directory", lDirectory, false},
        {"a pipe", lFifo, false},                     {"unreadable", lLocked, lLockedReadable},
        {"a dangling link", lDangling, false},        {"readable", lGood, true},
    };
    for (size_t i = 0; i < lRows.size(); ++i) AddTexture(("t" + std::to_string(i)).c_str(), lRows[i].mPath);
    std::string lPath;
    WriteOutcome const lOutcome = Write(5, 1, true, &lPath);
    ASSERT_TRUE(lOutcome.mOk) << lOutcome.mErrorText;
    std::vector<ReadClip> const lClips = Clips(lPath);
    ASSERT_EQ(lRows.size(), lClips.size());
    for (size_t i = 0; i < lRows.size(); ++i) {
        SCOPED_TRACE(lRows[i].mCase);
        ReadClip const& lClip = lClips[i];
        EXPECT_EQ(lRows[i].mPath, lClip.mText.at("Filename"));
        EXPECT_EQ(lRows[i].mEmbeds, lClip.mHasContent);
        std::string const lLine = "Media not embedded, written as a reference: " + lRows[i].mPath + "\n";
        EXPECT_EQ(!lRows[i].mEmbeds, lOutcome.mMessage.find(lLine) != std::string::npos) << lOutcome.mMessage;
        if (lRows[i].mEmbeds) {
            EXPECT_EQ(vyntest::ReadBytes(lRows[i].mPath), lClip.mContent);
        }
    }
    chmod(lLocked.c_str(), 0600);
    EXPECT_EQ(std::vector<uint8_t>(Bytes("good")), vyntest::ReadBytes(lGood));
    ExpectNoTemporaryFile();
}

// Files whose names differ only in letter case are two files, but the token
// layer knows embedded files by name in any case: the second would go in as
// an empty value that reads back as the first's image. It is written as a
// reference instead.
TEST_F(MediaWriting, NamesDifferingInCaseAreNeverEmbeddedEmpty) {
    std::string const lLower = UserFile("wood.tif", "lower");
    std::string const lUpper = UserFile("WOOD.tif", "upper");
    AddTexture("a", lLower);
    AddTexture("b", lUpper);
    std::string lPath;
    WriteOutcome const lOutcome = Write(5, 1, true, &lPath);
    ASSERT_TRUE(lOutcome.mOk);
    std::vector<ReadClip> const lClips = Clips(lPath);
    ASSERT_EQ(2u, lClips.size());
    EXPECT_EQ(Bytes("lower"), lClips[0].mContent);
    EXPECT_FALSE(lClips[1].mHasContent);
    EXPECT_EQ(lUpper, lClips[1].mText.at("Filename"));
    EXPECT_EQ("Media not embedded, written as a reference: " + lUpper + "\n", lOutcome.mMessage);
}

// '"' cannot stand in a text file's text: the writer's error naming the
// file; the exporter keeps the previous file. A binary file holds it.
TEST_F(MediaWriting, QuoteInATextFileFailsTheWriteAndKeepsThePreviousFile) {
    AddTexture("t", "/d/wo\"od.tif");
    WriteOutcome const lText = Write(5, 0, false);
    EXPECT_FALSE(lText.mOk);
    EXPECT_EQ(KVynWriter::eUnidentifiedError, lText.mError);
    EXPECT_NE(std::string::npos, lText.mErrorText.find("wo\"od.tif")) << lText.mErrorText;

    std::string const lTarget = UserFile("scene.vyn", "previous scene");
    KVynExporter lExporter(mManager);
    ASSERT_TRUE(lExporter.Initialize(lTarget.c_str()));
    lExporter.SetFileFormat(KVynExporter::kVyn5Ascii);
    EXPECT_FALSE(lExporter.Export(*mScene, nullptr));
    EXPECT_EQ("previous scene", vyntest::ReadText(lTarget));

    std::string lPath;
    ASSERT_TRUE(Write(5, 1, false, &lPath).mOk);
    std::vector<ReadClip> const lClips = Clips(lPath);
    ASSERT_EQ(1u, lClips.size());
    EXPECT_EQ("wo\"od", lClips[0].mName);
    ExpectNoTemporaryFile();
}

// The version-6 layout has no media section: embedding asked for is
// reported, as a file that cannot be embedded is.
TEST_F(MediaWriting, Version6WarnsWhenEmbeddingIsAsked) {
    AddTexture("t", UserFile("wood.tif", "wood"));
    for (int lMode : {0, 1, 2}) {
        SCOPED_TRACE(lMode);
        std::string lPath;
        WriteOutcome const lAsked = Write(6, lMode, true, &lPath);
        ASSERT_TRUE(lAsked.mOk) << lAsked.mErrorText;
        EXPECT_EQ("Media not embedded, 1 texture file written as a reference: this layout has no media section\n", lAsked.mMessage);
        std::vector<ReadClip> lClips;
        EXPECT_FALSE(ReadClips(lPath, lClips));
        if (lMode != 0) {
            EXPECT_EQ(std::vector<std::string>{"Media: 0"}, SummaryMedia(lPath));
        }
        EXPECT_EQ("", Write(6, lMode, false).mMessage);
    }
}

// With nothing to embed there is nothing to say.
TEST_F(MediaWriting, Version6WithoutTexturesSaysNothingOfMedia) {
    for (int lMode : {0, 1, 2}) {
        SCOPED_TRACE(lMode);
        WriteOutcome const lAsked = Write(6, lMode, true);
        ASSERT_TRUE(lAsked.mOk) << lAsked.mErrorText;
        EXPECT_EQ("", lAsked.mMessage);
    }
}

// ---- Converters

// A converter that fills pixels and keeps the source's name: the pixels go
// into a temporary TIFF of the write's own, embedded and removed; the source
// is never touched.
TEST_F(MediaWriting, ConverterFillingPixelsNeverTouchesTheSource) {
    std::string const lSource = UserFile("photo.png", "not a tiff");
    AddConverter("png", PixelsKeepName);
    AddTexture("t", lSource);
    std::set<std::string> const lBefore = EntriesBelow(mDir.Path());
    std::string lPath;
    WriteOutcome const lOutcome = Write(5, 1, true, &lPath);
    ASSERT_TRUE(lOutcome.mOk) << lOutcome.mErrorText;
    EXPECT_EQ(1, gState.mCalls);
    EXPECT_EQ("not a tiff", vyntest::ReadText(lSource));

    std::vector<ReadClip> const lClips = Clips(lPath);
    ASSERT_EQ(1u, lClips.size());
    ReadClip const& lClip = lClips[0];
    EXPECT_EQ("0", lClip.mText.at("OriginalFormat"));
    EXPECT_EQ(lSource, lClip.mText.at("OriginalFilename"));
    std::string const lFile = lClip.mText.at("Filename");
    EXPECT_EQ(0u, lFile.find(mTmp.Path() + "/")) << lFile;
    EXPECT_NE(std::string::npos, lFile.find("/texfile")) << lFile;
    EXPECT_EQ(".tif", lFile.substr(lFile.size() - 4));
    // The content is the compressed TIFF of the pixels.
    std::string const lCopy = mDir.File("content.tif");
    ASSERT_TRUE(vyntest::WriteBytes(lCopy, lClip.mContent));
    EXPECT_TRUE(IsCompressedTif(KString(lCopy.c_str())));
    ImageConverterBuffer lRead;
    ASSERT_TRUE(ReadFromTif(KString(lCopy.c_str()), lRead, true));
    ASSERT_EQ(36u, lRead.GetPixelByteCount());
    for (int i = 0; i < 36; ++i) EXPECT_EQ(i, lRead.GetPixels()[i]);

    EXPECT_EQ("", lOutcome.mMessage);
    std::set<std::string> lAfter = EntriesBelow(mDir.Path());
    lAfter.erase(lPath);
    EXPECT_EQ(lBefore, lAfter);
    ExpectNoTemporaryFile();
}

// Whatever name the converter hands back, nothing is written there: not a
// fresh temporary name, not a user's file, not through a link planted at it.
TEST_F(MediaWriting, ConvertedImagesNeverGoUnderTheHandedBackName) {
    std::string const lSource = UserFile("photo.png", "source");
    std::string const lVictim = UserFile("victim.txt", "victim");
    std::string const lLink = mDir.File("planted.tif");
    ASSERT_EQ(0, symlink(lVictim.c_str(), lLink.c_str()));
    AddConverter("png", PixelsHandBack);
    AddTexture("t", lSource);
    struct Row {
        char const* mCase;
        std::string mHandBack;
    };
    std::vector<Row> const lRows = {
        {"a temporary name", mTmp.File("texfile123456.tif")},
        {"a user's file", lVictim},
        {"a link planted at the name", lLink},
        {"the source", lSource},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        gState.mHandBack = lRow.mHandBack;
        std::set<std::string> const lBefore = EntriesBelow(mDir.Path());
        std::string lPath;
        WriteOutcome const lOutcome = Write(5, 2, true, &lPath);
        ASSERT_TRUE(lOutcome.mOk) << lOutcome.mErrorText;
        std::vector<ReadClip> const lClips = Clips(lPath);
        ASSERT_EQ(1u, lClips.size());
        EXPECT_EQ("0", lClips[0].mText.at("OriginalFormat"));
        EXPECT_NE(lRow.mHandBack, lClips[0].mText.at("Filename"));
        EXPECT_EQ(0u, lClips[0].mText.at("Filename").find(mTmp.Path() + "/"));
        ASSERT_GT(lClips[0].mContent.size(), 8u);
        EXPECT_EQ("II*", std::string(lClips[0].mContent.begin(), lClips[0].mContent.begin() + 3));
        EXPECT_EQ("victim", vyntest::ReadText(lVictim));
        EXPECT_EQ("source", vyntest::ReadText(lSource));
        struct stat lInfo;
        ASSERT_EQ(0, lstat(lLink.c_str(), &lInfo));
        EXPECT_TRUE(S_ISLNK(lInfo.st_mode));
        std::set<std::string> lAfter = EntriesBelow(mDir.Path());
        lAfter.erase(lPath);
        EXPECT_EQ(lBefore, lAfter);
        ExpectNoTemporaryFile();
    }
}

// A converter that fails leaves nothing behind of what it changed; the next
// one is tried, and with none left the file goes in as it is.
TEST_F(MediaWriting, FailingConvertersFallThrough) {
    std::string const lSource = UserFile("photo.png", "as it is");
    AddTexture("t", lSource);
    struct Row {
        char const* mCase;
        std::vector<KVynImageConverterFunction> mConverters;
        int mCalls;
    };
    std::vector<Row> const lRows = {
        {"one that fails", {FailAfterChanges}, 1},
        {"one that fails, then one that accepts", {FailAfterChanges, AcceptAsItIs}, 2},
        {"two that fail", {FailAfterChanges, FailAfterChanges}, 2},
        {"pixels the TIFF writer refuses", {UnwritablePixels}, 1},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        while (mManager.GetKVynImageConverterCount() > 0)
            mManager.DestroyKVynImageConverter(mManager.GetKVynImageConverter(0));
        for (KVynImageConverterFunction lFunction : lRow.mConverters) AddConverter("png", lFunction);
        gState = ConverterState();
        std::string lPath;
        WriteOutcome const lOutcome = Write(5, 1, true, &lPath);
        ASSERT_TRUE(lOutcome.mOk) << lOutcome.mErrorText;
        EXPECT_EQ(lRow.mCalls, gState.mCalls);
        // Every converter was given the clip's own name.
        for (std::string const& lSeen : gState.mSeen) EXPECT_EQ(lSource, lSeen);
        std::vector<ReadClip> const lClips = Clips(lPath);
        ASSERT_EQ(1u, lClips.size());
        EXPECT_EQ("1", lClips[0].mText.at("OriginalFormat"));
        EXPECT_EQ(lSource, lClips[0].mText.at("OriginalFilename"));
        EXPECT_EQ(lSource, lClips[0].mText.at("Filename"));
        EXPECT_EQ(Bytes("as it is"), lClips[0].mContent);
        EXPECT_EQ("", lOutcome.mMessage);
        ExpectNoTemporaryFile();
    }
}

// A TIFF write that stops half way (the file size limit reached): the
// partial file is removed and the source embedded as it is.
TEST_F(MediaWriting, HalfWrittenConversionIsRemoved) {
    std::string const lSource = UserFile("photo.png", "small source");
    AddConverter("png", LargePixels);
    AddTexture("t", lSource);
    struct rlimit lOld;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &lOld));
    struct rlimit lLimit = lOld;
    lLimit.rlim_cur = 64 * 1024;
    if (lOld.rlim_max != RLIM_INFINITY && lOld.rlim_max < lLimit.rlim_cur) GTEST_SKIP() << "file size limit too low";
    void (*lOldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &lLimit));
    std::string lPath;
    WriteOutcome const lOutcome = Write(5, 1, true, &lPath);
    setrlimit(RLIMIT_FSIZE, &lOld);
    signal(SIGXFSZ, lOldHandler);
    ASSERT_TRUE(lOutcome.mOk) << lOutcome.mErrorText;
    EXPECT_EQ(1, gState.mCalls);
    std::vector<ReadClip> const lClips = Clips(lPath);
    ASSERT_EQ(1u, lClips.size());
    EXPECT_EQ("1", lClips[0].mText.at("OriginalFormat"));
    EXPECT_EQ(lSource, lClips[0].mText.at("Filename"));
    EXPECT_EQ(Bytes("small source"), lClips[0].mContent);
    ExpectNoTemporaryFile();
}

// ---- Round trip

// The section written and read back by the project's reader: textures and
// camera backgrounds get their files again, embedded ones extracted with
// the same bytes (a converted one as its TIFF), references as they were.
TEST_F(MediaWriting, RoundTripThroughTheReader) {
    std::string const lWood = UserFile("wood.tif", "wood bytes");
    std::string const lOther = mDir.File("other/wood.tif");
    ASSERT_EQ(0, mkdir(mDir.File("other").c_str(), 0700));
    ASSERT_TRUE(vyntest::WriteText(lOther, "other wood"));
    std::string const lPhoto = UserFile("photo.png", "png bytes");
    std::string const lBack = UserFile("back.jpg", "back bytes");
    AddConverter("png", PixelsKeepName);
    AddTexture("a", lWood);
    AddTexture("b", lOther);
    AddTexture("c", lPhoto);
    AddTexture("d", mDir.File("./wood.tif"));
    KVynCamera* lCamera = AddCamera("cam", lBack);

    for (int lMode : {0, 1, 2}) {
        for (bool lEmbed : {false, true}) {
            SCOPED_TRACE(std::to_string(lMode) + (lEmbed ? " embedded" : " referenced"));
            std::string lPath;
            WriteOutcome const lOutcome = Write(5, lMode, lEmbed, &lPath);
            ASSERT_TRUE(lOutcome.mOk) << lOutcome.mErrorText;
            bool const lEmbedded = lEmbed && lMode != 0;

            // A scene holding textures and a camera of the written names, as
            // the model blocks give them.
            KVynSdkManager lReadManager;
            KVynScene* lScene = lReadManager.CreateKVynScene();
            std::vector<KVynTexture*> lRead;
            for (int i = 0; i < mScene->GetEntity()->GetTextureCount(); ++i) {
                KVynTexture* lTexture = lReadManager.CreateKVynTexture(("r" + std::to_string(i)).c_str());
                lTexture->SetMediaName(mScene->GetEntity()->GetTexture(i)->GetMediaName());
                lScene->GetEntity()->AddTexture(lTexture);
                lRead.push_back(lTexture);
            }
            KVynNode* lNode = lReadManager.CreateKVynNode("cam");
            KVynCamera* lReadCamera = lReadManager.CreateKVynCamera();
            lNode->SetNodeAttribute(lReadCamera);
            lScene->GetRootNode()->AddChild(lNode);
            lReadCamera->SetBackgroundMediaName(lCamera->GetBackgroundMediaName());

            KVynImporter lImporter(lReadManager);
            KVynReaderVyn lReader(lReadManager, lImporter);
            ASSERT_TRUE(lReader.FileOpen(lPath.c_str())) << lReader.GetLastErrorString();
            ASSERT_TRUE(lReader.GetObjectLayer()->ProjectOpenMainSection());
            lReader.GetObjectLayer()->SetIsBeforeVersion6(true);
            ASSERT_TRUE(lReader.ReadMedia(*lScene, ""));

            std::vector<std::string> const lSources = {lWood, lOther, lPhoto, lWood};
            for (size_t i = 0; i < lRead.size(); ++i) {
                SCOPED_TRACE(i);
                std::string const lFile = lRead[i]->GetFileName();
                if (!lEmbedded) {
                    EXPECT_EQ(lSources[i], lFile);
                    continue;
                }
                EXPECT_NE(lSources[i], lFile);
                if (i == 2) {
                    // No converter takes it back: the TIFF stays.
                    ImageConverterBuffer lBuffer;
                    ASSERT_TRUE(ReadFromTif(KString(lFile.c_str()), lBuffer, false)) << lFile;
                    EXPECT_EQ(36u, lBuffer.GetPixelByteCount());
                } else {
                    EXPECT_EQ(vyntest::ReadBytes(lSources[i]), vyntest::ReadBytes(lFile)) << lFile;
                }
            }
            // The same clip for the same file.
            EXPECT_EQ(std::string(lRead[0]->GetFileName()), lRead[3]->GetFileName());
            char const* lBackground = lReadCamera->GetBackgroundFileName();
            ASSERT_NE(nullptr, lBackground);
            if (lEmbedded) {
                EXPECT_EQ(Bytes("back bytes"), vyntest::ReadBytes(lBackground));
            } else {
                EXPECT_EQ(lBack, lBackground);
            }
            lReader.FileClose();
            lReadManager.DestroyKVynScene(lScene, true);

            // The whole file through the importer: the camera block names
            // the media chosen before it was written.
            KVynScene* lImported = lReadManager.CreateKVynScene();
            std::string lError;
            ASSERT_TRUE(vyntest::ReadWithReader(lReadManager, *lImported, lPath, &lError)) << lError;
            KArrayTemplate<KVynNode*> lCameras;
            lImported->GetEntity()->FillNodeArray(lCameras, KVynNodeAttribute::eCamera, true);
            KVynCamera* lImportedCamera = nullptr;
            for (int i = 0; i < lCameras.GetCount(); ++i) {
                KVynCamera* lCandidate = lCameras[i]->GetCamera();
                char const* lMedia = lCandidate ? lCandidate->GetBackgroundMediaName() : nullptr;
                if (lMedia && std::string(lMedia) == "back.jpg") lImportedCamera = lCandidate;
            }
            ASSERT_NE(nullptr, lImportedCamera);
            ASSERT_NE(nullptr, lImportedCamera->GetBackgroundFileName());
            if (lEmbedded) {
                EXPECT_EQ(Bytes("back bytes"), vyntest::ReadBytes(lImportedCamera->GetBackgroundFileName()));
            } else {
                EXPECT_EQ(lBack, lImportedCamera->GetBackgroundFileName());
            }
            lReadManager.DestroyKVynScene(lImported, true);
            EXPECT_EQ("", lOutcome.mMessage);
        }
    }
    EXPECT_EQ("wood bytes", vyntest::ReadText(lWood));
    EXPECT_EQ("png bytes", vyntest::ReadText(lPhoto));
    ExpectNoTemporaryFile();
}

// The whole file through the importer: textures of a mesh's layer come back
// with their media and files, embedded ones as extracted copies.
TEST_F(MediaWriting, TexturedMeshRoundTripsThroughTheImporter) {
    std::string const lWood = UserFile("wood.tif", "wood bytes");
    std::string const lPhoto = UserFile("photo.png", "png bytes");
    AddConverter("png", PixelsKeepName);
    KVynMesh* lMesh = vyntest::MakeMesh(mManager, 4, {{0, 1, 2}, {0, 2, 3}}, 0);
    vyntest::AttachNode(mManager, *mScene, "Box", lMesh);
    KVynTexture* lTextures[2] = {AddTexture("Wood", lWood), AddTexture("Photo", lPhoto)};
    KVynLayerElementTexture* lElement = new KVynLayerElementTexture;
    lElement->mappingMode = KVynLayerElement::kByPolygon;
    lElement->referenceMode = KVynLayerElement::kIndexToDirect;
    for (KVynTexture* lTexture : lTextures) lElement->directArray.Add(lTexture);
    for (int lIndex : {0, 1}) lElement->indexArray.Add(lIndex);
    vyntest::LayerAt(*lMesh, 0)->SetTextures(lElement);
    KVynLayerElementUV* lUVs = new KVynLayerElementUV;
    lUVs->mappingMode = KVynLayerElement::kByVertice;
    lUVs->referenceMode = KVynLayerElement::kDirect;
    for (int i = 0; i < 4; ++i) lUVs->directArray.Add(KVynVector2(0.25 * i, 0.5));
    lMesh->GetLayer(0)->SetUVs(lUVs);

    for (int lMode : {0, 1, 2}) {
        for (bool lEmbed : {false, true}) {
            SCOPED_TRACE(std::to_string(lMode) + (lEmbed ? " embedded" : " referenced"));
            std::string lPath;
            WriteOutcome const lOutcome = Write(5, lMode, lEmbed, &lPath);
            ASSERT_TRUE(lOutcome.mOk) << lOutcome.mErrorText;
            bool const lEmbedded = lEmbed && lMode != 0;
            KVynSdkManager lReadManager;
            KVynScene* lRead = lReadManager.CreateKVynScene();
            std::string lError;
            ASSERT_TRUE(vyntest::ReadWithReader(lReadManager, *lRead, lPath, &lError)) << lError;
            KArrayTemplate<KVynTexture*> lBack;
            lRead->FillTextureArray(lBack);
            ASSERT_EQ(2, lBack.GetCount());
            for (int i = 0; i < 2; ++i) {
                SCOPED_TRACE(i);
                KVynTexture* lTexture = lBack[i];
                std::string const lMedia = lTexture->GetMediaName();
                ASSERT_TRUE(lMedia == "wood" || lMedia == "photo") << lMedia;
                std::string const lFile = lTexture->GetFileName();
                std::string const lSource = lMedia == "wood" ? lWood : lPhoto;
                if (!lEmbedded) {
                    EXPECT_EQ(lSource, lFile);
                } else if (lMedia == "wood") {
                    EXPECT_NE(lSource, lFile);
                    EXPECT_EQ(Bytes("wood bytes"), vyntest::ReadBytes(lFile));
                } else {
                    ImageConverterBuffer lBuffer;
                    EXPECT_TRUE(ReadFromTif(KString(lFile.c_str()), lBuffer, false)) << lFile;
                }
            }
            lReadManager.DestroyKVynScene(lRead, true);
        }
    }
    EXPECT_EQ("png bytes", vyntest::ReadText(lPhoto));
    ExpectNoTemporaryFile();
}

// ---- Files outside the written file's tree

// Names from a file reach the next export. A version-6 file names a map by a
// relative name climbing out of its folder, one by an absolute name
// elsewhere, one through a link in its folder that leads out, and one of
// its own folder. Read back, the names are the file's folder's (never the
// working directory's); converted to version 5 with embedded media, only
// the map of the folder is embedded, the others are references, with one
// warning and their count. Written to OBJ in a folder below, none of them
// (the map of the source's folder now outside too) is copied.
TEST_F(MediaWriting, FilesOutsideTheTreeAreNeverEmbedded) {
    // Made in the writes' temporary directory, and removed before it is
    // checked.
    std::unique_ptr<vyntest::TempDir> lOutsideDir(new vyntest::TempDir);
    vyntest::TempDir const& lOutside = *lOutsideDir;
    std::string const lSecret = lOutside.File("secret.tif");
    ASSERT_TRUE(vyntest::WriteText(lSecret, "secret"));
    ASSERT_EQ(0, symlink(lSecret.c_str(), mDir.File("link.tif").c_str()));
    UserFile("wood.tif", "wood bytes");
    KVynTexture* const lTextures[] = {AddTexture("Climb", "../../../../../../../../etc/passwd"),
                                      AddTexture("Host", "/etc/hostname"), AddTexture("Link", "link.tif"),
                                      AddTexture("Wood", "wood.tif")};
    // One polygon each, so that every texture is written and read.
    KVynMesh* lMesh = vyntest::MakeMesh(mManager, 4, {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}, {0, 1, 3}}, 0);
    vyntest::AttachNode(mManager, *mScene, "Box", lMesh);
    KVynLayerElementTexture* lElement = new KVynLayerElementTexture;
    lElement->mappingMode = KVynLayerElement::kByPolygon;
    lElement->referenceMode = KVynLayerElement::kIndexToDirect;
    for (int i = 0; i < 4; ++i) {
        lElement->directArray.Add(lTextures[i]);
        lElement->indexArray.Add(i);
    }
    vyntest::LayerAt(*lMesh, 0)->SetTextures(lElement);
    std::string lSource;
    ASSERT_TRUE(Write(6, 0, false, &lSource).mOk);

    KVynSdkManager lReadManager;
    KVynScene* lRead = lReadManager.CreateKVynScene();
    std::string lError;
    ASSERT_TRUE(vyntest::ReadWithReader(lReadManager, *lRead, lSource, &lError)) << lError;
    KArrayTemplate<KVynTexture*> lBack;
    lRead->FillTextureArray(lBack);
    std::vector<std::string> lNames;
    for (int i = 0; i < lBack.GetCount(); ++i) lNames.push_back(lBack[i]->GetFileName());
    EXPECT_EQ((std::vector<std::string>{"/etc/passwd", "/etc/hostname", mDir.File("link.tif"), mDir.File("wood.tif")}),
              lNames);

    std::string const lConverted = mDir.File("converted.vyn");
    KVynExporter lExporter(lReadManager);
    ASSERT_TRUE(lExporter.Initialize(lConverted.c_str()));
    lExporter.SetFileFormat(KVynExporter::kVyn5Binary);
    lExporter.SetState(KVynExporter::kExportEmbedMedia, true);
    ASSERT_TRUE(lExporter.Export(*lRead, nullptr)) << lExporter.GetLastErrorString();
    KString lMessage;
    lExporter.GetMessage(lMessage);
    char* lTree = realpath(mDir.Path().c_str(), nullptr);
    ASSERT_NE(nullptr, lTree);
    std::string const lTreeName = lTree;
    free(lTree);
    EXPECT_EQ("Media outside the folder tree of \"" + lTreeName +
                  "\" not embedded, written as references: 3 (the first \"/etc/passwd\")\n",
              std::string(lMessage.ToChars()));
    std::vector<ReadClip> const lClips = Clips(lConverted);
    ASSERT_EQ(4u, lClips.size());
    for (size_t i = 0; i < lClips.size(); ++i) {
        SCOPED_TRACE(lNames[i]);
        EXPECT_EQ(lNames[i], lClips[i].mText.at("Filename"));
        EXPECT_EQ(i == 3, lClips[i].mHasContent);
    }
    EXPECT_EQ(Bytes("wood bytes"), lClips[3].mContent);

    // The same scene to OBJ in a folder of its own: the map of the source
    // file's tree travels with it, none of the three others is copied, and
    // one warning counts them.
    ASSERT_EQ(0, mkdir(mDir.File("obj").c_str(), 0700));
    KVynExporter lObjExporter(lReadManager);
    ASSERT_TRUE(lObjExporter.Initialize(mDir.File("obj/converted.obj").c_str()));
    lObjExporter.SetFileFormat(KVynExporter::kQuarnObj);
    KStreamOptions* lObjOptions = lObjExporter.GetExportOptions();
    ASSERT_NE(nullptr, lObjOptions);
    ASSERT_TRUE(lObjExporter.Export(*lRead, lObjOptions)) << lObjExporter.GetLastErrorString();
    lObjExporter.ReleaseExportOptions(lObjOptions);
    lObjExporter.GetMessage(lMessage);
    EXPECT_EQ("Texture files outside the folder trees of \"" + lTreeName + "/obj\" and \"" + lTreeName +
                  "\" not copied, kept as references: 3 (the first \"/etc/passwd\").\n",
              std::string(lMessage.ToChars()));
    std::set<std::string> const lObjFolder = EntriesBelow(mDir.File("obj"));
    EXPECT_EQ((std::set<std::string>{mDir.File("obj/converted.mtl"), mDir.File("obj/converted.obj"),
                                     mDir.File("obj/wood.tif")}),
              lObjFolder);
    EXPECT_EQ("wood bytes", vyntest::ReadText(mDir.File("obj/wood.tif")));
    EXPECT_EQ("secret", vyntest::ReadText(lSecret));
    lReadManager.DestroyKVynScene(lRead, true);
    lOutsideDir.reset();
    ExpectNoTemporaryFile();
}

// Between the check and the read, the map is swapped for a link to a file
// outside every tree: what goes in is the map as it was checked.
std::string gSwapMap;
std::string gSwapTarget;
int gSwaps = 0;
void SwapInALink(char const* pPath) {
    if (gSwapMap.empty() || !pPath || gSwapMap != pPath) return;
    ++gSwaps;
    unlink(gSwapMap.c_str());
    EXPECT_EQ(0, symlink(gSwapTarget.c_str(), gSwapMap.c_str()));
}

TEST_F(MediaWriting, ALinkSwappedInAfterTheCheckIsNeverEmbedded) {
    vyntest::TempDir lOutside;
    gSwapTarget = lOutside.File("private.key");
    ASSERT_TRUE(vyntest::WriteText(gSwapTarget, "outside secret"));
    gSwapMap = UserFile("wood.tif", "wood bytes");
    gSwaps = 0;
    AddTexture("Wood", gSwapMap);
    KVynTextureCopy::SetReadHook(SwapInALink);
    WriteOutcome const lOutcome = Write(5, 1, true);
    KVynTextureCopy::SetReadHook(nullptr);
    gSwapMap.clear();
    ASSERT_TRUE(lOutcome.mOk) << lOutcome.mErrorText;
    EXPECT_EQ(1, gSwaps);
    EXPECT_EQ("", lOutcome.mMessage);
    std::vector<ReadClip> const lClips = Clips(mLastPath);
    ASSERT_EQ(1u, lClips.size());
    EXPECT_TRUE(lClips[0].mHasContent);
    EXPECT_EQ(Bytes("wood bytes"), lClips[0].mContent);
    std::string const lWritten = vyntest::ReadText(mLastPath);
    EXPECT_EQ(std::string::npos, lWritten.find("outside secret"));
}

// ---- The fixed live-video entry and the shared string search

struct DefaultMedia : vyntest::WriterBlockTest {};

TEST_F(DefaultMedia, LiveVideoEntry) {
    for (bool lBinary : {false, true}) {
        std::string const lPath = WriteFile(true, lBinary, [](KVynWriterVynCommon& w) { w.WriteDefaultMedia(); });
        std::string const lDump = vyntest::DumpFieldTree(lPath);
        EXPECT_NE(std::string::npos, lDump.find("Video: Video input 1 {\n  Delay: 0\n  Format: 0\n  Input: 0\n"
                                                "  Interleave: 0\n  Online: 0\n  Type: Live\n}\n"))
            << lDump;
        if (!lBinary) {
            EXPECT_EQ((std::vector<std::string>{"Type", "Input", "Format", "Interleave", "Delay", "Online"}),
                      vyntest::TextFieldOrder(lPath, "Video"));
        }
    }
}

TEST(MediaFindString, IsTheReadersSearch) {
    KString lA("Video::A"), lB("Video::B"), lA2("Video::A"), lLower("video::a");
    KArrayTemplate<KString*> lList;
    lList.Add(&lB);
    lList.Add(nullptr);
    lList.Add(&lA);
    lList.Add(&lA2);
    lList.Add(&lLower);
    for (char const* lText : {"Video::A", "Video::B", "video::a", "Video::C", ""}) {
        SCOPED_TRACE(lText);
        EXPECT_EQ(KVynReaderVyn::FindString(KString(lText), lList),
                  KVynWriterVynCommon::FindString(KString(lText), lList));
    }
    EXPECT_EQ(2, KVynWriterVynCommon::FindString(KString("Video::A"), lList));
    EXPECT_EQ(-1, KVynWriterVynCommon::FindString(KString("Video::C"), lList));
}

}  // namespace
