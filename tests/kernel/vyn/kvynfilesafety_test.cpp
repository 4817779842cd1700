// The token layer and the file system: media are extracted only into real
// directories, a created file is made afresh without following what stood
// at its name, and additions to a file read wait for their commit.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/vyn/kvyn.h"
#include "tests/support/testsupport.h"

namespace {

std::vector<std::string> Entries(std::string const& pPath) {
    std::vector<std::string> lNames;
    if (DIR* lDir = opendir(pPath.c_str())) {
        while (dirent* lEntry = readdir(lDir))
            if (lEntry->d_name[0] != '.') lNames.push_back(lEntry->d_name);
        closedir(lDir);
    }
    std::sort(lNames.begin(), lNames.end());
    return lNames;
}

// A binary file with one "Clip" field per source, each embedding it.
void WriteClips(std::string const& pPath, std::vector<std::string> const& pSources) {
    KVyn lFile;
    ASSERT_TRUE(lFile.ProjectCreate(pPath.c_str(), true, false, nullptr));
    for (std::string const& lSource : pSources) {
        lFile.FieldWriteBegin("Clip");
        ASSERT_TRUE(lFile.FieldWriteEmbeddedFile(lSource.c_str(), ""));
        lFile.FieldWriteEnd();
    }
    ASSERT_TRUE(lFile.ProjectClose());
}

// Reads instance pInstance of "Clip" into the media directory, as stored
// under pStoredName.
bool Extract(KVyn& pFile, int pInstance, char const* pStoredName, char const* pMediaDirectory) {
    if (!pFile.FieldReadBegin("Clip", pInstance)) return false;
    KString lName(pStoredName), lRelative("");
    bool lCreated = false;
    bool lFound = pFile.FieldReadEmbeddedFile(lName, lRelative, pMediaDirectory, &lCreated);
    pFile.FieldReadEnd();
    return lFound;
}

TEST(KVynFileSafety, MediaGoOnlyIntoRealDirectories) {
    vyntest::TempDir lDir, lOutside, lSources;
    std::string const lSource = lDir.File("tex.png");
    ASSERT_TRUE(vyntest::WriteText(lSource, "PIXELS"));
    std::string const lOtherSource = lSources.File("tex.png");
    ASSERT_TRUE(vyntest::WriteText(lOtherSource, "OTHER"));
    std::string const lScene = lDir.File("scene.vyn");
    WriteClips(lScene, {lSource, lOtherSource});
    std::string const lMedia = lDir.File("scene.pwm");

    // The media directory itself is a link out of the file's tree.
    ASSERT_EQ(0, symlink(lOutside.Path().c_str(), lMedia.c_str()));
    {
        KVyn lRead;
        ASSERT_TRUE(lRead.ProjectOpen(lScene.c_str())) << lRead.GetLastErrorString();
        EXPECT_FALSE(Extract(lRead, 0, "a/tex.png", ""));
        EXPECT_EQ(KVyn::eDirectoryNotCreated, lRead.GetLastErrorID());
        EXPECT_NE(nullptr, strstr(lRead.GetLastErrorString(), "not a real directory"));
        // A caller's directory given through the link, trailing slash and all.
        lRead.GetError().ClearLastError();
        EXPECT_FALSE(Extract(lRead, 1, "b/tex.png", (lMedia + "/").c_str()));
        EXPECT_EQ(KVyn::eDirectoryNotCreated, lRead.GetLastErrorID());
    }
    EXPECT_TRUE(Entries(lOutside.Path()).empty());

    // A real media directory whose numbered folder is a link.
    ASSERT_EQ(0, unlink(lMedia.c_str()));
    ASSERT_EQ(0, mkdir(lMedia.c_str(), 0700));
    ASSERT_EQ(0, symlink(lOutside.Path().c_str(), (lMedia + "/1").c_str()));
    {
        KVyn lRead;
        ASSERT_TRUE(lRead.ProjectOpen(lScene.c_str()));
        EXPECT_TRUE(Extract(lRead, 0, "a/tex.png", ""));
        EXPECT_EQ("PIXELS", vyntest::ReadText(lMedia + "/tex.png"));
        // Another stored file of the same name goes to a numbered folder.
        EXPECT_FALSE(Extract(lRead, 1, "b/tex.png", ""));
        EXPECT_EQ(KVyn::eDirectoryNotCreated, lRead.GetLastErrorID());
    }
    EXPECT_TRUE(Entries(lOutside.Path()).empty());

    // Without the link the numbered folder is made and used.
    ASSERT_EQ(0, unlink((lMedia + "/1").c_str()));
    ASSERT_EQ(0, unlink((lMedia + "/tex.png").c_str()));
    {
        KVyn lRead;
        ASSERT_TRUE(lRead.ProjectOpen(lScene.c_str()));
        EXPECT_TRUE(Extract(lRead, 0, "a/tex.png", ""));
        EXPECT_TRUE(Extract(lRead, 1, "b/tex.png", "")) << lRead.GetLastErrorString();
        EXPECT_EQ(-1, lRead.GetLastErrorID()) << lRead.GetLastErrorString();
    }
    EXPECT_EQ("OTHER", vyntest::ReadText(lMedia + "/1/tex.png"));
}

// A link at the name is refused, never written through; a caller's own file
// there is written in place.
TEST(KVynFileSafety, CreateWritesThroughNoLink) {
    vyntest::TempDir lDir;
    std::string const lVictim = lDir.File("victim.txt");
    ASSERT_TRUE(vyntest::WriteText(lVictim, "KEEP ME"));
    struct Case {
        char const* mName;
        bool mLink;  // a symbolic link at the name, else a second hard link
    };
    for (Case const& lCase : {Case{"symbolic link", true}, Case{"hard link", false}}) {
        SCOPED_TRACE(lCase.mName);
        std::string const lName = lDir.File(lCase.mLink ? "out.vyn" : "hard.vyn");
        ASSERT_EQ(0, lCase.mLink ? symlink(lVictim.c_str(), lName.c_str()) : link(lVictim.c_str(), lName.c_str()));
        KVyn lFile;
        EXPECT_FALSE(lFile.ProjectCreate(lName.c_str(), true, false, nullptr));
        EXPECT_EQ(KVyn::eFileNotCreated, lFile.GetLastErrorID());
        lFile.ProjectClose();
        EXPECT_EQ("KEEP ME", vyntest::ReadText(lVictim));
    }

    // A caller's owner-only file at the name stays owner-only.
    std::string const lPrivate = lDir.File("private.tmp");
    ASSERT_TRUE(vyntest::WriteText(lPrivate, ""));
    ASSERT_EQ(0, chmod(lPrivate.c_str(), 0600));
    struct stat lBefore;
    ASSERT_EQ(0, stat(lPrivate.c_str(), &lBefore));
    KVyn lFile;
    ASSERT_TRUE(lFile.ProjectCreate(lPrivate.c_str(), true, false, nullptr));
    lFile.FieldWriteBegin("Main");
    lFile.FieldWriteI(1);
    lFile.FieldWriteEnd();
    ASSERT_TRUE(lFile.ProjectClose());
    struct stat lStat;
    ASSERT_EQ(0, stat(lPrivate.c_str(), &lStat));
    EXPECT_EQ(0600u, static_cast<unsigned>(lStat.st_mode & 0777));
    EXPECT_EQ(lBefore.st_ino, lStat.st_ino);
    EXPECT_GT(lStat.st_size, 0);
}

// An addition to a file being read is built in a copy; with the hold on it
// reaches the file only when committed, and closing without a commit
// leaves the file as it was.
TEST(KVynFileSafety, HeldAdditionsWaitForTheirCommit) {
    vyntest::TempDir lDir;
    std::string const lPath = lDir.File("read.vyn");
    {
        KVyn lFile;
        ASSERT_TRUE(lFile.ProjectCreate(lPath.c_str(), true, false, nullptr));
        lFile.FieldWriteBegin("Main");
        lFile.FieldWriteI(7);
        lFile.FieldWriteEnd();
        ASSERT_TRUE(lFile.ProjectClose());
    }
    std::vector<uint8_t> const lBytes = vyntest::ReadBytes(lPath);
    for (bool lCommit : {false, true}) {
        SCOPED_TRACE(lCommit ? "committed" : "closed without a commit");
        KVyn lFile;
        ASSERT_TRUE(lFile.ProjectOpen(lPath.c_str(), false, false, nullptr));
        lFile.ProjectHoldReplacement(true);
        ASSERT_TRUE(lFile.ProjectCreateExtensionSection(false));
        lFile.FieldWriteBegin("Added");
        lFile.FieldWriteI(8);
        lFile.FieldWriteEnd();
        ASSERT_TRUE(lFile.ProjectCloseSection());
        // Read on from the copy: the new section is there for this object.
        ASSERT_TRUE(lFile.ProjectOpenExtensionSection(0));
        EXPECT_EQ(8, lFile.FieldReadI("Added", 0));
        lFile.ProjectCloseSection();
        EXPECT_EQ(lBytes, vyntest::ReadBytes(lPath));
        if (lCommit) {
            EXPECT_TRUE(lFile.ProjectCommitReplacement());
        }
        lFile.ProjectClose();
        EXPECT_EQ(std::vector<std::string>{"read.vyn"}, Entries(lDir.Path()));
        if (!lCommit) {
            EXPECT_EQ(lBytes, vyntest::ReadBytes(lPath));
        }
    }
    KVyn lRead;
    ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str(), false, false, nullptr));
    EXPECT_EQ(1, lRead.ProjectGetExtensionSectionCount());
}

}  // namespace
