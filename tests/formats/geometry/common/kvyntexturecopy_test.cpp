// The texture copy's rule: only regular files inside the folder tree of the
// written file (or of the scene's source file) are opened, never through a
// link that leads out; the others are counted for one warning line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/geometry/common/kvyntexturecopy.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

std::string RealName(std::string const& pPath) {
    char* lReal = realpath(pPath.c_str(), nullptr);
    std::string lResult = lReal ? lReal : "";
    free(lReal);
    return lResult;
}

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
        ASSERT_EQ(0, symlink("wood.png", mTree.File("maps/alias.png").c_str()));
        ASSERT_EQ(0, symlink(mOutside.File("secret.png").c_str(), mTree.File("maps/link.png").c_str()));
        ASSERT_EQ(0, symlink(mOutside.Path().c_str(), mTree.File("shared").c_str()));
        ASSERT_EQ(0, symlink(mTree.File("gone.png").c_str(), mTree.File("maps/dangling.png").c_str()));
        ASSERT_EQ(0, mkfifo(mTree.File("pipe.png").c_str(), 0600));
    }
    std::string Written() const { return mTree.File("scene.obj"); }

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
    KVynTextureCopy const lCopy(Written().c_str(), nullptr);
    ASSERT_EQ(std::vector<std::string>{RealName(mTree.Path())}, lCopy.GetTrees());
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        int lDescriptor = -2;
        EXPECT_EQ(lRow.mAdmission, lCopy.Open(lRow.mPath.c_str(), lDescriptor));
        EXPECT_EQ(lRow.mAdmission, lCopy.Check(lRow.mPath.c_str()));
        if (lRow.mAdmission != KVynTextureCopy::eAdmitted) {
            EXPECT_EQ(-1, lDescriptor);
            continue;
        }
        ASSERT_GE(lDescriptor, 0);
        EXPECT_EQ(lRow.mText, ReadAll(lDescriptor));
        close(lDescriptor);
    }
}

// The scene's source file adds its own tree; a written file whose folder
// does not exist gives none, so nothing is admitted.
TEST_F(TextureCopyTrees, SourceTreeAndMissingFolder) {
    vyntest::TempDir lOut;
    ASSERT_TRUE(vyntest::WriteText(mTree.File("other.png"), "other"));
    KVynTextureCopy const lBoth(lOut.File("scene.obj").c_str(), mTree.File("maps/scene.vyn").c_str());
    EXPECT_EQ((std::vector<std::string>{RealName(lOut.Path()), RealName(mTree.File("maps"))}), lBoth.GetTrees());
    EXPECT_EQ(KVynTextureCopy::eAdmitted, lBoth.Check(mTree.File("maps/wood.png").c_str()));
    EXPECT_EQ(KVynTextureCopy::eOutside, lBoth.Check(mTree.File("maps/link.png").c_str()));
    EXPECT_EQ(KVynTextureCopy::eOutside, lBoth.Check(mTree.File("other.png").c_str()));

    KVynTextureCopy const lNowhere(mTree.File("no/such/folder/scene.obj").c_str(), nullptr);
    EXPECT_TRUE(lNowhere.GetTrees().empty());
    EXPECT_EQ(KVynTextureCopy::eOutside, lNowhere.Check(mTree.File("maps/wood.png").c_str()));
}

// Copies of files of the tree are made; refused ones make one line with
// their count and the first name, once.
TEST_F(TextureCopyTrees, CopiesAndOneWarning) {
    KVynTextureCopy lCopy(Written().c_str(), nullptr);
    KString lMessage;
    EXPECT_TRUE(lCopy.Copy(mTree.File("maps/wood.png").c_str(), lMessage));
    EXPECT_EQ("wood", vyntest::ReadText(mTree.File("wood.png")));
    EXPECT_FALSE(lCopy.Copy("/etc/passwd", lMessage));
    EXPECT_FALSE(lCopy.Copy(mTree.File("maps/link.png").c_str(), lMessage));
    EXPECT_FALSE(lCopy.Copy(mTree.File("maps/missing.png").c_str(), lMessage));
    EXPECT_EQ(2, lCopy.GetRefusedCount());
    struct stat lStat;
    EXPECT_NE(0, lstat(mTree.File("passwd").c_str(), &lStat));
    EXPECT_NE(0, lstat(mTree.File("link.png").c_str(), &lStat));
    lCopy.AppendRefusedWarning(lMessage, "Texture files", "not copied, kept as references", ".\n");
    lCopy.AppendRefusedWarning(lMessage, "Texture files", "not copied, kept as references", ".\n");
    EXPECT_EQ("Unable to locate texture file \"" + mTree.File("maps/missing.png") + "\".\n" +
                  "Texture files outside the folder tree of \"" + RealName(mTree.Path()) +
                  "\" not copied, kept as references: 2 (the first \"/etc/passwd\").\n",
              std::string(lMessage.ToChars()));

    // One copy at a time: a refusal has its own line.
    KString lOne;
    vyntest::TempDir lOut;
    EXPECT_FALSE(KVynCopyTextureBeside("/etc/hostname", lOut.File("scene.3ds").c_str(), lOne));
    EXPECT_EQ("Texture files outside the folder tree of \"" + RealName(lOut.Path()) +
                  "\" not copied, kept as references: 1 (the first \"/etc/hostname\").\n",
              std::string(lOne.ToChars()));
    EXPECT_NE(0, lstat(lOut.File("hostname").c_str(), &lStat));
}

// A source that stops with a read error leaves no partial copy (its tree
// given as the scene's source, so that it is admitted).
TEST_F(TextureCopyTrees, ReadErrorLeavesNoCopy) {
    char const* const kFailingFile = "/proc/self/mem";
    struct stat lStat;
    if (stat(kFailingFile, &lStat) != 0 || !S_ISREG(lStat.st_mode)) GTEST_SKIP() << "no " << kFailingFile;
    KVynTextureCopy lCopy(Written().c_str(), "/proc/self/status");
    ASSERT_EQ(KVynTextureCopy::eAdmitted, lCopy.Check(kFailingFile));
    KString lMessage;
    if (lCopy.Copy(kFailingFile, lMessage)) GTEST_SKIP() << kFailingFile << " reads here";
    EXPECT_EQ("Error writing texture file \"" + mTree.File("mem") + "\".\n", std::string(lMessage.ToChars()));
    EXPECT_NE(0, lstat(mTree.File("mem").c_str(), &lStat));
    EXPECT_EQ(0, lCopy.GetRefusedCount());
}

}  // namespace
