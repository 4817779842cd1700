/*
 * Checks a settings registry that keeps "key = value" entries under [section] headings in a text
 * file. The fixture points the configuration directory at a temporary one, and the tests drive the
 * shared instance through Connect, writes and reads, then compare the file's exact text. By
 * default a write replaces the file before it returns, while after HoldWrites the writes wait for
 * Flush, Close or the next Connect. Saves are also made to fail, through a missing directory, a
 * file size limit and a read-only directory, to show what is reported and what survives.
 */
#include "kernel/io/kregistry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "kernel/base/kbaselib.h"
#include "tests/kernel/io/settingswrites.h"
#include "tests/support/testsupport.h"

namespace {

// The tests share one KRegistry instance, so a connection or hold left behind would reach the next
// test; TearDown closes it before putting the directory back. mSaved is a std::string and so keeps
// its own copy of the old path while another is set.
class KRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSaved = KLib_GetConfigDirectory();
        KLib_SetConfigDirectory(mDir.Path().c_str());
    }
    void TearDown() override {
        KRegistry::Instance().Close();
        KLib_SetConfigDirectory(mSaved.c_str());
    }

    vyntest::TempDir mDir;
    std::string mSaved;
};

}  // namespace

TEST_F(KRegistryTest, SingletonIsBoundAtLoad) { EXPECT_EQ(&KRegistry::Instance(), &KRegistry::smInstance); }

TEST_F(KRegistryTest, WritesAndReadsTheConnectedSection) {
    KRegistry& lRegistry = KRegistry::Instance();
    KString lOut;
    ASSERT_TRUE(lRegistry.Connect("vynplugins6.0registry.txt", "Vesk50"));
    EXPECT_TRUE(lRegistry.WriteInt("UserParams", "kCount", -12));
    EXPECT_TRUE(lRegistry.WriteFloat("UserParams", "kScale", 30.0f));
    EXPECT_TRUE(lRegistry.WriteFloat("UserParams", "kSmall", 0.1f));
    EXPECT_TRUE(lRegistry.WriteString("UserParams", "kPath", "/home/me/scenes"));
    EXPECT_STREQ("/home/me/scenes", lRegistry.ReadString("UserParams", "kPath", "none", lOut));
    EXPECT_FALSE(lRegistry.IsHolding());
    // "UserParams" appears nowhere in the file: entries go under the connected section, in the
    // order written. Floats are stored with six decimals, so 30.0f becomes 30.000000.
    EXPECT_EQ("[Vesk50]\nkCount = -12\nkScale = 30.000000\nkSmall = 0.100000\nkPath = /home/me/scenes\n",
              vyntest::ReadText(mDir.File("vynplugins6.0registry.txt")));

    // Key lookup ignores case: "kcount" finds kCount and gives -12, not the default 7.
    EXPECT_EQ(-12, lRegistry.ReadInt("UserParams", "kcount", 7));
    EXPECT_EQ(30, lRegistry.ReadInt("UserParams", "kScale", 7)) << "%d reads the leading number";
    // The stored path does not start with a number, so the default comes back just as it does for
    // a missing key.
    EXPECT_EQ(7, lRegistry.ReadInt("UserParams", "kPath", 7));
    EXPECT_EQ(7, lRegistry.ReadInt("UserParams", "kMissing", 7));
    EXPECT_FLOAT_EQ(0.1f, lRegistry.ReadFloat("UserParams", "kSmall", 2.0f));
    EXPECT_FLOAT_EQ(2.0f, lRegistry.ReadFloat("UserParams", "kPath", 2.0f));
    EXPECT_STREQ("/home/me/scenes", lRegistry.ReadString("UserParams", "kPath", "none", lOut));
    EXPECT_STREQ("none", lRegistry.ReadString("UserParams", "kMissing", "none", lOut));

    // Another section of the same file.
    ASSERT_TRUE(lRegistry.Connect("vynplugins6.0registry.txt", "Other"));
    // kCount exists only under [Vesk50], so the lookup in "Other" gives the default 1 and not -12.
    EXPECT_EQ(1, lRegistry.ReadInt("", "kCount", 1));
    EXPECT_STREQ("Other", lRegistry.GetSectionName());
}

TEST_F(KRegistryTest, FailuresAreReported) {
    KRegistry& lRegistry = KRegistry::Instance();
    // The result is ignored because nothing need be connected here. Without a connection, reads
    // give their defaults and writes return false.
    lRegistry.Close();
    EXPECT_EQ(3, lRegistry.ReadInt("", "k", 3));
    EXPECT_FALSE(lRegistry.WriteInt("", "k", 1));
    KString lOut;
    EXPECT_STREQ("d", lRegistry.ReadString("", "k", "d", lOut));
    EXPECT_TRUE(lRegistry.Flush()) << "nothing to write";

    ASSERT_TRUE(lRegistry.Connect("reg.txt", "S"));
    // A value must fit on one line without a ';', the mark that starts a comment line in these
    // files. A refused write leaves nothing pending, so the Close below still returns true.
    EXPECT_FALSE(lRegistry.WriteString("", "k", "a;b"));
    EXPECT_FALSE(lRegistry.WriteString("", "k", "two\nlines"));
    EXPECT_TRUE(lRegistry.Close());

    // No such directory: a write through says it was not saved.
    KLib_SetConfigDirectory(mDir.File("missing").c_str());
    ASSERT_TRUE(lRegistry.Connect("reg.txt", "S"));
    EXPECT_FALSE(lRegistry.WriteInt("", "k", 1));
    // A write through that fails is not kept in memory either: the read gives the default 0, not
    // 1. A held write differs, and stays readable after a failed Flush.
    EXPECT_EQ(0, lRegistry.ReadInt("", "k", 0));

    // Held, the writes are kept, and Flush and Close say they were lost.
    lRegistry.HoldWrites();
    EXPECT_TRUE(lRegistry.IsHolding());
    EXPECT_TRUE(lRegistry.WriteInt("", "k", 1));
    EXPECT_FALSE(lRegistry.Flush());
    EXPECT_TRUE(lRegistry.IsHolding()) << "a failed Flush goes on holding";
    EXPECT_EQ(1, lRegistry.ReadInt("", "k", 0)) << "still held after a failed Flush";
    // False here speaks of the old file only: the new connection is made all the same, as the next
    // line shows. A caller cannot take this result alone to mean that nothing is connected.
    EXPECT_FALSE(lRegistry.Connect("reg.txt", "S")) << "the previous file's writes were lost";
    EXPECT_TRUE(lRegistry.IsConnected());
    EXPECT_FALSE(lRegistry.IsHolding()) << "holding ends with the file";
    EXPECT_EQ(0, lRegistry.ReadInt("", "k", 0));
    lRegistry.HoldWrites();
    EXPECT_TRUE(lRegistry.WriteInt("", "k", 2));
    EXPECT_FALSE(lRegistry.Close());
}

// Each write is in the file as soon as it returns, by a rename of a whole
// new file: a program that stops without Close loses nothing written.
TEST_F(KRegistryTest, EachWriteReachesTheFile) {
    std::string const kName = "vynplugins6.0registry.txt";
    ASSERT_TRUE(vyntest::WriteText(mDir.File(kName), "; kept\n[Other]\nx = 1\n"));
    ASSERT_EQ(0, chmod(mDir.File(kName).c_str(), 0640));
    // The watch starts after the test's own WriteText, which would otherwise count as a write to
    // the file.
    settingstest::ChangeWatch lWatch(mDir.Path(), kName);
    KRegistry& lRegistry = KRegistry::Instance();
    ASSERT_TRUE(lRegistry.Connect(kName.c_str(), "Vesk50"));
    // A save lays the file out anew: the comment and the other section stay, but a blank line now
    // stands before each section heading.
    std::string lExpected = "; kept\n\n[Other]\nx = 1\n\n[Vesk50]\n";
    for (int i = 0; i < 3; ++i) {
        std::string const lKey = "k" + std::to_string(i);
        ASSERT_TRUE(lRegistry.WriteInt("UserParams", lKey.c_str(), i));
        lExpected += lKey + " = " + std::to_string(i) + "\n";
        EXPECT_EQ(lExpected, vyntest::ReadText(mDir.File(kName))) << "after writing " << lKey;
    }
    // Writing k1 again replaces its value in place, even with a float over an int, so the line
    // stays between k0 and k2.
    ASSERT_TRUE(lRegistry.WriteFloat("UserParams", "k1", 0.5f));
    lExpected.replace(lExpected.find("k1 = 1"), 6, "k1 = 0.500000");
    EXPECT_EQ(lExpected, vyntest::ReadText(mDir.File(kName)));
    struct stat lStat;
    ASSERT_EQ(0, stat(mDir.File(kName).c_str(), &lStat));
    // The rename puts a new file in place of the old one, so the 0640 set above lasts only if the
    // save carries the mode over. The mask drops the file type bits from st_mode.
    EXPECT_EQ(0640u, lStat.st_mode & 07777u);
    if (lWatch.IsWatching()) {
        int lRenames = 0, lWrites = 0;
        lWatch.Take(lRenames, lWrites);
        // Three integers and one float make four writes, hence four renames.
        EXPECT_EQ(4, lRenames);
        EXPECT_EQ(0, lWrites) << "the file itself is never written over";
    }
    EXPECT_TRUE(lRegistry.Close());
    EXPECT_EQ(lExpected, vyntest::ReadText(mDir.File(kName)));
    EXPECT_EQ(std::vector<std::string>{kName}, settingstest::ListDir(mDir.Path()));
}

// Held by the caller's choice, a program's settings, key by key, reach the
// file in one rewrite.
TEST_F(KRegistryTest, ManyWritesOneRewrite) {
    std::string const kName = "vynplugins6.0registry.txt";
    ASSERT_TRUE(vyntest::WriteText(mDir.File(kName), "; kept\n[Other]\nx = 1\n"));
    ASSERT_EQ(0, chmod(mDir.File(kName).c_str(), 0600));
    settingstest::ChangeWatch lWatch(mDir.Path(), kName);
    KRegistry& lRegistry = KRegistry::Instance();
    ASSERT_TRUE(lRegistry.Connect(kName.c_str(), "Vesk50"));
    lRegistry.HoldWrites();
    std::string lExpected = "; kept\n\n[Other]\nx = 1\n\n[Vesk50]\n";
    for (int i = 0; i < 52; ++i) {
        std::string const lKey = "k" + std::to_string(i);
        ASSERT_TRUE(lRegistry.WriteInt("UserParams", lKey.c_str(), i));
        lExpected += lKey + " = " + std::to_string(i) + "\n";
    }
    ASSERT_TRUE(lRegistry.WriteInt("UserParams", "k0", 100)) << "a second write of a key keeps its place";
    lExpected.replace(lExpected.find("k0 = 0"), 6, "k0 = 100");
    // After 53 held writes the file still has its old text, without even the added blank lines.
    EXPECT_EQ("; kept\n[Other]\nx = 1\n", vyntest::ReadText(mDir.File(kName)));
    EXPECT_TRUE(lRegistry.Close());
    EXPECT_EQ(lExpected, vyntest::ReadText(mDir.File(kName)));
    struct stat lStat;
    ASSERT_EQ(0, stat(mDir.File(kName).c_str(), &lStat));
    EXPECT_EQ(0600u, lStat.st_mode & 07777u);
    if (lWatch.IsWatching()) {
        int lRenames = 0, lWrites = 0;
        lWatch.Take(lRenames, lWrites);
        // The 53 writes end in the single rename made by Close.
        EXPECT_EQ(1, lRenames);
        EXPECT_EQ(0, lWrites) << "the file itself is never written over";
    }
}

// A write that fails leaves the old file as it was and no temporary file.
TEST_F(KRegistryTest, FailedSaveKeepsTheOldFile) {
    std::string const kName = "reg.txt";
    std::string const kOld = "[S]\nk = old\n";
    bool lSaved = true;
    ASSERT_TRUE(vyntest::WriteText(mDir.File(kName), kOld));
    KRegistry& lRegistry = KRegistry::Instance();
    ASSERT_TRUE(lRegistry.Connect(kName.c_str(), "S"));
    {
        // The new text would take 209 bytes: 4 for "[S]" and its line end, 4 for "k = ", 200 for
        // the value and 1 for the last line end. That passes the limit of 64, so the save fails
        // partway. The block ends the limit before the checks and the later Flush.
        settingstest::FileSizeLimit lLimit(64);
        ASSERT_TRUE(lLimit.IsActive());
        lSaved = lRegistry.WriteString("", "k", std::string(200, 'w').c_str());
    }
    EXPECT_FALSE(lSaved) << "a write through that fails says so";
    EXPECT_EQ(kOld, vyntest::ReadText(mDir.File(kName)));
    EXPECT_EQ(std::vector<std::string>{kName}, settingstest::ListDir(mDir.Path()));

    lRegistry.HoldWrites();
    ASSERT_TRUE(lRegistry.WriteString("", "k", std::string(200, 'n').c_str()));
    {
        settingstest::FileSizeLimit lLimit(64);
        ASSERT_TRUE(lLimit.IsActive());
        lSaved = lRegistry.Flush();
    }
    EXPECT_FALSE(lSaved);
    EXPECT_EQ(kOld, vyntest::ReadText(mDir.File(kName)));
    EXPECT_TRUE(lRegistry.Flush()) << "the writes stayed held: a second try succeeds";
    EXPECT_EQ("[S]\nk = " + std::string(200, 'n') + "\n", vyntest::ReadText(mDir.File(kName)));

    // A directory that cannot be written (root may write anywhere).
    if (geteuid() != 0) {
        lRegistry.HoldWrites();
        ASSERT_TRUE(lRegistry.WriteString("", "k", "new"));
        // Creating or renaming a file needs write permission on its directory, so taking that away
        // makes the save fail whatever the mode of reg.txt. The mode is put back right after
        // Close.
        ASSERT_EQ(0, chmod(mDir.Path().c_str(), 0555));
        EXPECT_FALSE(lRegistry.Close());
        ASSERT_EQ(0, chmod(mDir.Path().c_str(), 0755));
        EXPECT_EQ("[S]\nk = " + std::string(200, 'n') + "\n", vyntest::ReadText(mDir.File(kName)));
    }
    // Unchecked, since the registry is already closed here unless the test runs as root.
    lRegistry.Close();
    EXPECT_EQ(std::vector<std::string>{kName}, settingstest::ListDir(mDir.Path()));
}
