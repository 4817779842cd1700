/*
 * Tests a directory object that both walks the entries of a directory and creates, empties and
 * deletes directories. Open already stands on the first entry, so a walk reads the name first and
 * calls Next afterwards, until Next returns false. The tests build small trees in a temporary
 * directory and compare the results with the real file system.
 */
#include "kernel/io/kdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "kernel/io/kpath.h"
#include "tests/support/testsupport.h"

namespace {

// A failed Open ends the loop at once and gives an empty set. The set also makes the result
// independent of the order in which entries arrive.
std::set<std::string> List(KDir& pDir, char const* pPath) {
    std::set<std::string> lNames;
    for (bool lMore = pDir.Open(pPath); lMore; lMore = pDir.Next()) lNames.insert(pDir.Name());
    return lNames;
}

}  // namespace

TEST(KDirTest, ListsEntriesWithTypeAndExtension) {
    vyntest::TempDir lTemp;
    ASSERT_TRUE(vyntest::WriteText(lTemp.File("a.txt"), "a"));
    ASSERT_TRUE(vyntest::WriteText(lTemp.File("b.tar.gz"), "b"));
    ASSERT_TRUE(vyntest::WriteText(lTemp.File("noext"), "c"));
    ASSERT_EQ(mkdir(lTemp.File("sub").c_str(), 0700), 0);

    KDir lDir;
    // Without a current entry the name is an empty string and not null, so callers can use it
    // directly.
    EXPECT_STREQ(lDir.Name(), "");
    std::set<std::string> lExpected = {".", "..", "a.txt", "b.tar.gz", "noext", "sub"};
    std::set<std::string> lSeen;
    for (bool lMore = lDir.Open(lTemp.Path().c_str()); lMore; lMore = lDir.Next()) {
        std::string lName = lDir.Name();
        lSeen.insert(lName);
        // The type is true for directories, and that includes the two dot entries.
        EXPECT_EQ(lDir.GetType(), lName == "sub" || lName == "." || lName == "..") << lName;
        if (lName == "a.txt") {
            EXPECT_STREQ(lDir.GetExt(), "txt");
        } else if (lName == "b.tar.gz") {
            // Only the part after the last dot counts, and it comes without the dot.
            EXPECT_STREQ(lDir.GetExt(), "gz");
        } else if (lName == "noext") {
            EXPECT_STREQ(lDir.GetExt(), "");
        }
    }
    EXPECT_EQ(lSeen, lExpected);
    EXPECT_FALSE(lDir.Next());
    EXPECT_STREQ(lDir.Name(), "");
    lDir.Close();
    EXPECT_FALSE(lDir.Next());
    EXPECT_FALSE(lDir.Open((lTemp.Path() + "/missing").c_str()));
    EXPECT_FALSE(lDir.Open(nullptr));
}

TEST(KDirTest, OpenDropsHostPrefix) {
    vyntest::TempDir lTemp;
    ASSERT_TRUE(vyntest::WriteText(lTemp.File("marker"), "m"));
    KDir lDir;
    EXPECT_EQ(List(lDir, ("host:" + lTemp.Path()).c_str()).count("marker"), 1u);
    // Nothing after the colon: the root.
    std::set<std::string> lRoot = List(lDir, "c:");
    std::set<std::string> lExpected = List(lDir, "/");
    EXPECT_FALSE(lRoot.empty());
    EXPECT_EQ(lRoot, lExpected);
}

TEST(KDirTest, CreateDeleteAndIsEmpty) {
    vyntest::TempDir lTemp;
    std::string lPath = lTemp.File("made");
    KDir lDir;
    EXPECT_TRUE(lDir.Create(lPath.c_str()));
    struct stat lStat;
    ASSERT_EQ(stat(lPath.c_str(), &lStat), 0);
    EXPECT_TRUE(S_ISDIR(lStat.st_mode));
    // The mask leaves out the group bits, which are not tested here.
    EXPECT_EQ(lStat.st_mode & 0707, 0700u);  // no access for others
    EXPECT_TRUE(lDir.IsEmpty(lPath.c_str()));

    // Whatever order the entries come in, one file makes it non-empty.
    ASSERT_TRUE(vyntest::WriteText(lPath + "/only", "x"));
    EXPECT_FALSE(lDir.IsEmpty(lPath.c_str()));
    // A missing directory also counts as empty, so true is no proof that the directory exists.
    EXPECT_TRUE(lDir.IsEmpty((lTemp.Path() + "/missing").c_str()));

    // Delete removes files and links (not their targets), then the directory.
    ASSERT_TRUE(vyntest::WriteText(lTemp.File("target.txt"), "keep"));
    ASSERT_EQ(symlink(lTemp.File("target.txt").c_str(), (lPath + "/link").c_str()), 0);
    lDir.Delete(lPath.c_str());
    EXPECT_FALSE(KDirectoryExist(lPath.c_str()));
    EXPECT_EQ(vyntest::ReadText(lTemp.File("target.txt")), "keep");
    // Delete leaves no walk open on the object.
    EXPECT_FALSE(lDir.Next());

    // A sub-directory is not removed, so the directory stays.
    ASSERT_TRUE(lDir.Create(lPath.c_str()));
    ASSERT_TRUE(lDir.Create((lPath + "/sub").c_str()));
    ASSERT_TRUE(vyntest::WriteText(lPath + "/f", "x"));
    lDir.Delete(lPath.c_str());
    // Delete is not all or nothing: the plain file is gone although the directory had to stay.
    EXPECT_TRUE(KDirectoryExist((lPath + "/sub").c_str()));
    EXPECT_FALSE(FileExist((lPath + "/f").c_str()));
}
