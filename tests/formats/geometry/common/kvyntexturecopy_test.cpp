// The texture copy's rule: only regular files inside the folder tree of the
// written file, or of the file the name was read from (else of the scene's
// source file), are opened, never through a link that leads out; the others
// are counted for one warning line.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "attributes/kvyntexture.h"
#include "formats/geometry/common/kvyntexturecopy.h"
#include "formats/geometry/obj/kstreamoptionsobj.h"
#include "kernel/containers/karraytemplate.h"
#include "fronts/kvynexporter.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

std::string RealName(std::string const& pPath) {
    // Given a null buffer, realpath allocates the result, which is why it is freed here. A path
    // that does not resolve gives an empty string. Expected tree names go through this function
    // because GetTrees returns resolved paths, and a temporary folder may itself be reached
    // through a link.
    char* lReal = realpath(pPath.c_str(), nullptr);
    std::string lResult = lReal ? lReal : "";
    free(lReal);
    return lResult;
}

// Stops at end of file or at a read error, and leaves the descriptor open for the caller to close.
std::string ReadAll(int pDescriptor) {
    std::string lText;
    char lBlock[256];
    ssize_t lRead;
    while ((lRead = read(pDescriptor, lBlock, sizeof(lBlock))) > 0) lText.append(lBlock, static_cast<size_t>(lRead));
    return lText;
}

struct TextureCopyTrees : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(vyntest::WriteText(mOutside.File("secret.png"), "secret"));
        ASSERT_EQ(0, mkdir(mTree.File("maps").c_str(), 0755));
        ASSERT_TRUE(vyntest::WriteText(mTree.File("maps/wood.png"), "wood"));
        // The relative target is resolved from maps, where the link lies, so this link stays
        // inside the tree. The next two lead to the other temporary folder: one straight to a
        // file, one by way of a folder.
        ASSERT_EQ(0, symlink("wood.png", mTree.File("maps/alias.png").c_str()));
        ASSERT_EQ(0, symlink(mOutside.File("secret.png").c_str(), mTree.File("maps/link.png").c_str()));
        ASSERT_EQ(0, symlink(mOutside.Path().c_str(), mTree.File("shared").c_str()));
        // gone.png is never created, so the link has nothing to lead to.
        ASSERT_EQ(0, symlink(mTree.File("gone.png").c_str(), mTree.File("maps/dangling.png").c_str()));
        // Opening a FIFO for reading normally waits for a writer. There is none here, so code that
        // opened it that way would hang the test instead of failing it.
        ASSERT_EQ(0, mkfifo(mTree.File("pipe.png").c_str(), 0600));
    }
    // Only the folder part matters: it sets the tree and where copies land. The fixture does not
    // create the file itself.
    std::string Written() const { return mTree.File("scene.obj"); }

    // The framework builds a new fixture for each test, so files copied or swapped in one test do
    // not reach the next.
    vyntest::TempDir mTree;
    vyntest::TempDir mOutside;
};

TEST_F(TextureCopyTrees, AdmissionTable) {
    struct Row {
        char const* mCase;
        std::string mPath;
        KVynTextureCopy::EAdmission mAdmission;
        char const* mText;  // what the descriptor reads when admitted
    };
    // eOutside is for a path that resolves to something beyond the tree, eMissing for one with no
    // regular file to read. That is why the pipe, the folder and the tree itself count as missing
    // although they exist, and why the dangling link is missing and not outside.
    std::vector<Row> const lRows = {
        {"a file of the tree", mTree.File("maps/wood.png"), KVynTextureCopy::eAdmitted, "wood"},
        {"a link to a file of the tree", mTree.File("maps/alias.png"), KVynTextureCopy::eAdmitted, "wood"},
        {"dots that stay inside", mTree.File("maps/../maps/./wood.png"), KVynTextureCopy::eAdmitted, "wood"},
        {"a name climbing out", mTree.File("maps/../../../../../../../../etc/passwd"), KVynTextureCopy::eOutside, ""},
        {"an absolute name elsewhere", "/etc/hostname", KVynTextureCopy::eOutside, ""},
        {"a link leading out", mTree.File("maps/link.png"), KVynTextureCopy::eOutside, ""},
        {"a folder link leading out", mTree.File("shared/secret.png"), KVynTextureCopy::eOutside, ""},
        {"a file elsewhere", mOutside.File("secret.png"), KVynTextureCopy::eOutside, ""},
        {"a dangling link", mTree.File("maps/dangling.png"), KVynTextureCopy::eMissing, ""},
        {"a missing file", mTree.File("maps/missing.png"), KVynTextureCopy::eMissing, ""},
        {"a pipe", mTree.File("pipe.png"), KVynTextureCopy::eMissing, ""},
        {"a folder", mTree.File("maps"), KVynTextureCopy::eMissing, ""},
        {"the tree itself", mTree.Path(), KVynTextureCopy::eMissing, ""},
        {"no name", "", KVynTextureCopy::eMissing, ""},
    };
    // Without a source file the written file's folder is the single tree.
    KVynTextureCopy const lCopy(Written().c_str(), nullptr);
    ASSERT_EQ(std::vector<std::string>{RealName(mTree.Path())}, lCopy.GetTrees());
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        // Starting from -2 tells a descriptor that Open set to -1 on refusal from one it never
        // touched.
        int lDescriptor = -2;
        EXPECT_EQ(lRow.mAdmission, lCopy.Open(lRow.mPath.c_str(), lDescriptor));
        // Check must give the same verdict as Open, but hands out no descriptor.
        EXPECT_EQ(lRow.mAdmission, lCopy.Check(lRow.mPath.c_str()));
        if (lRow.mAdmission != KVynTextureCopy::eAdmitted) {
            EXPECT_EQ(-1, lDescriptor);
            continue;
        }
        ASSERT_GE(lDescriptor, 0);
        // The text proves which file was opened: alias.png has to read as wood.png's "wood".
        EXPECT_EQ(lRow.mText, ReadAll(lDescriptor));
        // An admitted descriptor belongs to the caller, so it is closed here.
        close(lDescriptor);
    }
}

// The scene's source file adds its own tree; a written file whose folder
// does not exist gives none, so nothing is admitted.
TEST_F(TextureCopyTrees, SourceTreeAndMissingFolder) {
    vyntest::TempDir lOut;
    ASSERT_TRUE(vyntest::WriteText(mTree.File("other.png"), "other"));
    // The source file need not exist; its folder, maps, becomes the second tree.
    KVynTextureCopy const lBoth(lOut.File("scene.obj").c_str(), mTree.File("maps/scene.vyn").c_str());
    // The order counts: the written file's tree comes first, then the source's.
    EXPECT_EQ((std::vector<std::string>{RealName(lOut.Path()), RealName(mTree.File("maps"))}), lBoth.GetTrees());
    EXPECT_EQ(KVynTextureCopy::eAdmitted, lBoth.Check(mTree.File("maps/wood.png").c_str()));
    EXPECT_EQ(KVynTextureCopy::eOutside, lBoth.Check(mTree.File("maps/link.png").c_str()));
    // other.png lies one level above maps. A tree reaches downwards only, so its parent folder is
    // outside.
    EXPECT_EQ(KVynTextureCopy::eOutside, lBoth.Check(mTree.File("other.png").c_str()));

    KVynTextureCopy const lNowhere(mTree.File("no/such/folder/scene.obj").c_str(), nullptr);
    EXPECT_TRUE(lNowhere.GetTrees().empty());
    // wood.png exists, but with no tree to hold it the answer is eOutside, not eMissing.
    EXPECT_EQ(KVynTextureCopy::eOutside, lNowhere.Check(mTree.File("maps/wood.png").c_str()));
}

// Copies of files of the tree are made; refused ones make one line with
// their count and the first name, once.
TEST_F(TextureCopyTrees, CopiesAndOneWarning) {
    KVynTextureCopy lCopy(Written().c_str(), nullptr);
    KString lMessage;
    EXPECT_TRUE(lCopy.Copy(mTree.File("maps/wood.png").c_str(), lMessage));
    // The copy lands beside scene.obj under its bare name, so maps/wood.png becomes wood.png at
    // the top of the tree.
    EXPECT_EQ("wood", vyntest::ReadText(mTree.File("wood.png")));
    EXPECT_FALSE(lCopy.Copy("/etc/passwd", lMessage));
    EXPECT_FALSE(lCopy.Copy(mTree.File("maps/link.png").c_str(), lMessage));
    EXPECT_FALSE(lCopy.Copy(mTree.File("maps/missing.png").c_str(), lMessage));
    // passwd and link.png are counted as refused. The missing file is not: its own line went into
    // the message as soon as Copy failed.
    EXPECT_EQ(2, lCopy.GetRefusedCount());
    struct stat lStat;
    // lstat does not follow links, so a copied link would be noticed as well as a copied file.
    EXPECT_NE(0, lstat(mTree.File("passwd").c_str(), &lStat));
    EXPECT_NE(0, lstat(mTree.File("link.png").c_str(), &lStat));
    lCopy.AppendRefusedWarning(lMessage, "Texture files", "not copied, kept as references", ".\n");
    // The second call must add nothing, and the expected text below holds the warning once.
    lCopy.AppendRefusedWarning(lMessage, "Texture files", "not copied, kept as references", ".\n");
    EXPECT_EQ("Unable to locate texture file \"" + mTree.File("maps/missing.png") + "\".\n" +
                  "Texture files outside the folder tree of \"" + RealName(mTree.Path()) +
                  "\" not copied, kept as references: 2 (the first \"/etc/passwd\").\n",
              std::string(lMessage.ToChars()));

    // One copy at a time: a refusal has its own line.
    KString lOne;
    vyntest::TempDir lOut;
    // This function makes a single copy and appends the refusal itself, with no separate call to
    // AppendRefusedWarning.
    EXPECT_FALSE(KVynCopyTextureBeside("/etc/hostname", lOut.File("scene.3ds").c_str(), lOne));
    EXPECT_EQ("Texture files outside the folder tree of \"" + RealName(lOut.Path()) +
                  "\" not copied, kept as references: 1 (the first \"/etc/hostname\").\n",
              std::string(lOne.ToChars()));
    EXPECT_NE(0, lstat(lOut.File("hostname").c_str(), &lStat));
}

// A source that stops with a read error leaves no partial copy (its tree
// given as the scene's source, so that it is admitted).
TEST_F(TextureCopyTrees, ReadErrorLeavesNoCopy) {
    // A regular file by its mode that can be opened but normally fails on the first read, since
    // reading starts at address 0, which is not mapped.
    char const* const kFailingFile = "/proc/self/mem";
    struct stat lStat;
    // Systems without this file, or where it is not a regular one, cannot stage the error, so the
    // test is skipped there.
    if (stat(kFailingFile, &lStat) != 0 || !S_ISREG(lStat.st_mode)) GTEST_SKIP() << "no " << kFailingFile;
    // The source's folder is /proc/self, which brings the failing file inside an admitted tree;
    // otherwise it would be refused before a byte was read.
    KVynTextureCopy lCopy(Written().c_str(), "/proc/self/status");
    ASSERT_EQ(KVynTextureCopy::eAdmitted, lCopy.Check(kFailingFile));
    KString lMessage;
    // If the read happens to work there is no error to look at, so this is a skip and not a
    // failure.
    if (lCopy.Copy(kFailingFile, lMessage)) GTEST_SKIP() << kFailingFile << " reads here";
    EXPECT_EQ("Error writing texture file \"" + mTree.File("mem") + "\".\n", std::string(lMessage.ToChars()));
    // The destination must be gone after the error, not left behind empty or cut short.
    EXPECT_NE(0, lstat(mTree.File("mem").c_str(), &lStat));
    // A failed read is an error, not a refusal, so it stays out of the count.
    EXPECT_EQ(0, lCopy.GetRefusedCount());
}

// A name read from a file is admitted by that file's tree, not by the
// scene's source file's; one without a tree falls back on the source's.
TEST_F(TextureCopyTrees, EachNameByItsOwnTree) {
    vyntest::TempDir lOut;
    vyntest::TempDir lSecond;
    ASSERT_TRUE(vyntest::WriteText(lSecond.File("private.key"), "key"));
    ASSERT_TRUE(vyntest::WriteText(lSecond.File("stone.png"), "stone"));
    // Named strings outlive the table below, whose rows keep bare pointers into them.
    std::string const lFirstTree = mTree.Path();
    std::string const lSecondTree = lSecond.Path();
    struct Row {
        char const* mCase;
        std::string mPath;
        // Null and the empty string both mean that the name has no tree of its own.
        char const* mTree;
        KVynTextureCopy::EAdmission mAdmission;
    };
    // A tree that is given replaces the source's instead of adding to it: wood.png is refused
    // under the second tree although the source's folder, maps, holds it. A tree that no longer
    // exists does not fall back on the source's either, so the last row is refused for the same
    // file.
    std::vector<Row> const lRows = {
        {"a map beside its own file", mTree.File("maps/wood.png"), lFirstTree.c_str(), KVynTextureCopy::eAdmitted},
        {"a map of the other file's tree", lSecond.File("private.key"), lFirstTree.c_str(),
         KVynTextureCopy::eOutside},
        {"the other file's map by its tree", lSecond.File("stone.png"), lSecondTree.c_str(),
         KVynTextureCopy::eAdmitted},
        {"the source's tree is not the file's", mTree.File("maps/wood.png"), lSecondTree.c_str(),
         KVynTextureCopy::eOutside},
        {"a link out of its own tree", mTree.File("maps/link.png"), lFirstTree.c_str(), KVynTextureCopy::eOutside},
        {"no tree: the source's", mTree.File("maps/wood.png"), nullptr, KVynTextureCopy::eAdmitted},
        {"no tree, elsewhere", lSecond.File("stone.png"), "", KVynTextureCopy::eOutside},
        {"a tree that is gone", mTree.File("maps/wood.png"), "/no/such/folder", KVynTextureCopy::eOutside},
    };
    KVynTextureCopy lCopy(lOut.File("scene.obj").c_str(), mTree.File("maps/scene.vyn").c_str());
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        EXPECT_EQ(lRow.mAdmission, lCopy.Check(lRow.mPath.c_str(), lRow.mTree));
    }

    // Refusals name the written file's tree and the trees the names came
    // from.
    KString lMessage;
    // The rows above went through Check, which does not count. The refusals reported below are
    // therefore the two failed copies alone.
    EXPECT_TRUE(lCopy.Copy(lSecond.File("stone.png").c_str(), lSecondTree.c_str(), lMessage));
    EXPECT_FALSE(lCopy.Copy(lSecond.File("private.key").c_str(), lFirstTree.c_str(), lMessage));
    EXPECT_FALSE(lCopy.Copy("/etc/hostname", lFirstTree.c_str(), lMessage));
    lCopy.AppendRefusedWarning(lMessage, "Texture files", "not copied, kept as references", ".\n");
    // Two trees make the plural "trees" and an "and" between them. The second folder is not named,
    // because the one copy made under it succeeded.
    EXPECT_EQ("Texture files outside the folder trees of \"" + RealName(lOut.Path()) + "\" and \"" +
                  RealName(mTree.Path()) + "\" not copied, kept as references: 2 (the first \"" +
                  lSecond.File("private.key") + "\").\n",
              std::string(lMessage.ToChars()));
    EXPECT_EQ("stone", vyntest::ReadText(lOut.File("stone.png")));
    struct stat lStat;
    EXPECT_NE(0, lstat(lOut.File("private.key").c_str(), &lStat));
}

// A link put in place of an admitted map before its bytes are read changes
// nothing: the copy reads the file that was admitted.
std::string gSwapped;
// Both names are globals because the hook is a plain function that receives nothing but the path.
std::string gSwapTarget;
void SwapForALink(char const* pPath) {
    // An empty gSwapped turns the hook off, and a null path compares as an empty one. The swap is
    // made only for the exact name the test chose.
    if (gSwapped.empty() || gSwapped != (pPath ? pPath : "")) return;
    // symlink fails when the name is taken, so the old file has to go first.
    unlink(gSwapped.c_str());
    EXPECT_EQ(0, symlink(gSwapTarget.c_str(), gSwapped.c_str()));
}

TEST_F(TextureCopyTrees, ALinkSwappedInAfterTheCheckIsNeverCopied) {
    vyntest::TempDir lOut;
    gSwapped = mTree.File("maps/wood.png");
    gSwapTarget = mOutside.File("secret.png");
    KVynTextureCopy lCopy(lOut.File("scene.obj").c_str(), nullptr);
    // The hook is static and applies to each KVynTextureCopy, so it is removed right after the
    // copy, before the expectations run.
    KVynTextureCopy::SetReadHook(SwapForALink);
    KString lMessage;
    bool const lCopied = lCopy.Copy(gSwapped.c_str(), mTree.Path().c_str(), lMessage);
    KVynTextureCopy::SetReadHook(nullptr);
    gSwapped.clear();
    EXPECT_TRUE(lCopied) << lMessage.ToChars();
    // Reading "wood" shows that the bytes came from the file opened at the check. Opening the path
    // again would have followed the new link and copied "secret".
    EXPECT_EQ("wood", vyntest::ReadText(lOut.File("wood.png")));
}

// ---- Through the import and export roads

// An OBJ file with its material library: one triangle per map named.
void WriteObj(std::string const& pObj, std::string const& pLibrary, std::vector<std::string> const& pMaps) {
    // The faces share three vertices, and each selects a material of its own, m0, m1 and so on, so
    // that every map is in use.
    std::string lObj = "mtllib " + pLibrary + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";
    std::string lMtl;
    for (size_t i = 0; i < pMaps.size(); ++i) {
        std::string const lName = "m" + std::to_string(i);
        lObj += "usemtl " + lName + "\nf 1/1 2/2 3/3\n";
        lMtl += "newmtl " + lName + "\nKd 1 1 1\nmap_Kd " + pMaps[i] + "\n";
    }
    // ASSERT leaves just this helper, which is also why it returns void; the caller goes on and
    // notices at its import.
    ASSERT_TRUE(vyntest::WriteText(pObj, lObj));
    // The library goes beside the OBJ, since mtllib gives its bare name. For a path without a
    // slash, npos + 1 wraps to 0 and the folder part is empty.
    std::string const lFolder = pObj.substr(0, pObj.rfind('/') + 1);
    ASSERT_TRUE(vyntest::WriteText(lFolder + pLibrary, lMtl));
}

bool ImportObj(KVynSdkManager& pManager, KVynScene& pScene, std::string const& pFile) {
    KVynImporter lImporter(pManager);
    lImporter.SetFileFormat(KVynImporter::kQuarnObj);
    // A failure here returns without an expectation of its own; the callers' ASSERT_TRUE reports
    // it.
    if (!lImporter.Initialize(pFile.c_str())) return false;
    KStreamOptionsObj* lOptions = KStreamOptionsObjCreate();
    bool const lDone = lImporter.Import(pScene, lOptions);
    // These options were created here, so they are destroyed here, before the result is looked at.
    lOptions->Destroy(0);
    EXPECT_TRUE(lDone) << lImporter.GetLastErrorString();
    return lDone;
}

std::string ExportAs(KVynSdkManager& pManager, KVynScene& pScene, std::string const& pFile,
                     KVynExporter::EFileFormat pFormat) {
    KVynExporter lExporter(pManager);
    EXPECT_TRUE(lExporter.Initialize(pFile.c_str()));
    lExporter.SetFileFormat(pFormat);
    lExporter.SetState(KVynExporter::kExportEmbedMedia, true);
    // The native writers take their embedding from the state.
    KStreamOptions* lOptions = pFormat == KVynExporter::kQuarnObj ? lExporter.GetExportOptions() : nullptr;
    EXPECT_TRUE(lExporter.Export(pScene, lOptions)) << lExporter.GetLastErrorString();
    // Options obtained from the exporter go back to it, unlike those in ImportObj. For the native
    // format there are none to release.
    if (lOptions) lExporter.ReleaseExportOptions(lOptions);
    KString lMessage;
    lExporter.GetMessage(lMessage);
    return lMessage.ToChars();
}

// A set makes the comparison independent of the order readdir gives. A folder that cannot be
// opened gives an empty set, which no expected listing matches.
std::set<std::string> Names(std::string const& pFolder) {
    std::set<std::string> lNames;
    if (DIR* lDir = opendir(pFolder.c_str())) {
        while (dirent* lEntry = readdir(lDir)) {
            std::string const lName = lEntry->d_name;
            if (lName != "." && lName != "..") lNames.insert(lName);
        }
        closedir(lDir);
    }
    return lNames;
}

// Two files read into one scene: each map comes from its own file's tree,
// and neither file reaches into the other's.
TEST(TextureCopyRoads, TwoFilesInOneSceneEachByItsOwnTree) {
    vyntest::TempDir lFirst, lSecond, lOut;
    ASSERT_TRUE(vyntest::WriteText(lFirst.File("wood.png"), "wood"));
    ASSERT_TRUE(vyntest::WriteText(lFirst.File("first.secret"), "first secret"));
    ASSERT_TRUE(vyntest::WriteText(lSecond.File("stone.png"), "stone"));
    ASSERT_TRUE(vyntest::WriteText(lSecond.File("private.key"), "second secret"));
    // Each library names one map beside it and, by absolute path, one file in the other's folder.
    WriteObj(lFirst.File("first.obj"), "first.mtl", {"wood.png", lSecond.File("private.key")});
    WriteObj(lSecond.File("second.obj"), "second.mtl", {"stone.png", lFirst.File("first.secret")});

    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    ASSERT_TRUE(ImportObj(lManager, *lScene, lFirst.File("first.obj")));
    ASSERT_TRUE(ImportObj(lManager, *lScene, lSecond.File("second.obj")));
    KArrayTemplate<KVynTexture*> lTextures;
    lScene->FillTextureArray(lTextures);
    // Two files with two maps each. The names that will be refused later are still imported as
    // textures.
    ASSERT_EQ(4, lTextures.GetCount());
    // One tree string per file read, shared by its textures.
    std::set<std::string const*> lTrees;
    // The set holds pointers, not text: two entries for four textures mean that those of one file
    // share a single string.
    for (int i = 0; i < lTextures.GetCount(); ++i) lTrees.insert(lTextures[i]->GetAdmittedTree().get());
    EXPECT_EQ(2u, lTrees.size());

    std::string const lObjMessage = ExportAs(lManager, *lScene, lOut.File("both.obj"), KVynExporter::kQuarnObj);
    // Neither private.key nor first.secret appears, though each lies in the tree of a file that
    // was imported.
    EXPECT_EQ((std::set<std::string>{"both.mtl", "both.obj", "stone.png", "wood.png"}), Names(lOut.Path()));
    EXPECT_EQ("wood", vyntest::ReadText(lOut.File("wood.png")));
    EXPECT_EQ("stone", vyntest::ReadText(lOut.File("stone.png")));
    // first.obj was read first, so the file it reaches for is the first one refused.
    EXPECT_NE(std::string::npos, lObjMessage.find("not copied, kept as references: 2 (the first \"" +
                                                  lSecond.File("private.key") + "\")"))
        << lObjMessage;

    // Embedded into a native file in a folder of its own: the same two.
    vyntest::TempDir lNative;
    std::string const lEmbedMessage =
        ExportAs(lManager, *lScene, lNative.File("both.vyn"), KVynExporter::kVyn5Binary);
    EXPECT_NE(std::string::npos, lEmbedMessage.find("not embedded, written as references: 2")) << lEmbedMessage;
    std::string const lWritten = vyntest::ReadText(lNative.File("both.vyn"));
    EXPECT_NE(std::string::npos, lWritten.find("wood"));
    EXPECT_NE(std::string::npos, lWritten.find("stone"));
    // The contents are searched for, not the names: "first secret" with a space cannot match the
    // reference to first.secret, which has a dot.
    EXPECT_EQ(std::string::npos, lWritten.find("second secret"));
    EXPECT_EQ(std::string::npos, lWritten.find("first secret"));
    lManager.DestroyKVynScene(lScene, true);
}

// A map name climbing past the root of an OBJ opened by an absolute path
// stays a name (where the system would take it), is kept as a reference and
// counted, as it is when the file is opened by a relative name.
TEST(TextureCopyRoads, NamesClimbingPastTheRootAreKeptAndCounted) {
    vyntest::TempDir lDir, lOut;
    // The OBJ is put five folders down, so the climbing name has real folders to leave before it
    // reaches the root.
    std::string lDeep = lDir.Path();
    for (char const* lPart : {"a", "b", "c", "d", "e"}) {
        lDeep += std::string("/") + lPart;
        ASSERT_EQ(0, mkdir(lDeep.c_str(), 0755));
    }
    std::string lClimb;
    // 64 steps are far more than the folders above the file. The parent of the root is the root,
    // so the surplus steps change nothing.
    for (int i = 0; i < 64; ++i) lClimb += "../";
    WriteObj(lDeep + "/scene.obj", "scene.mtl", {lClimb + "etc/hostname", "/etc/passwd"});
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    ASSERT_TRUE(ImportObj(lManager, *lScene, lDeep + "/scene.obj"));
    KArrayTemplate<KVynTexture*> lTextures;
    lScene->FillTextureArray(lTextures);
    std::set<std::string> lFiles;
    for (int i = 0; i < lTextures.GetCount(); ++i) lFiles.insert(lTextures[i]->GetFileName());
    // The climb has been reduced to the plain path it ends at, and the absolute name came through
    // unchanged.
    EXPECT_EQ((std::set<std::string>{"/etc/hostname", "/etc/passwd"}), lFiles);
    std::string const lMessage = ExportAs(lManager, *lScene, lOut.File("out.obj"), KVynExporter::kQuarnObj);
    // Both names are refused and counted alike, whichever way they were written in the library.
    EXPECT_NE(std::string::npos, lMessage.find("kept as references: 2 (the first")) << lMessage;
    std::string const lLibrary = vyntest::ReadText(lOut.File("out.mtl"));
    // Left where they lie, named where they lie.
    EXPECT_NE(std::string::npos, lLibrary.find("map_Kd /etc/hostname\n")) << lLibrary;
    EXPECT_NE(std::string::npos, lLibrary.find("map_Kd /etc/passwd\n")) << lLibrary;
    // Just the OBJ and its library: neither of the two files was copied beside them.
    EXPECT_EQ((std::set<std::string>{"out.mtl", "out.obj"}), Names(lOut.Path()));
    lManager.DestroyKVynScene(lScene, true);
}

}  // namespace
