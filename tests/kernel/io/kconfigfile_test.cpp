/*
 * Checks KConfigFile, which reads and changes INI settings in one of two modes, mostly by
 * comparing the whole text of the file afterwards. In file mode a Set rewrites the file at once,
 * unless HoldChanges makes it wait for Save. In virtual mode the settings are loaded into memory
 * and written back, sorted and without comments, by Save or by the destructor. This is why many
 * tests put the object in a block of its own: leaving the block is the step that writes. Listings
 * of the directory show whether a temporary file was left behind.
 */
#include "kernel/io/kconfigfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/base/kbaselib.h"
#include "tests/kernel/io/settingswrites.h"
#include "tests/support/testsupport.h"

namespace {

using vyntest::ReadText;
using vyntest::WriteText;

using settingstest::ListDir;

// GoogleTest builds a new fixture object for each test, so each one starts with its own mDir and
// no settings file.
class KConfigFileTest : public ::testing::Test {
protected:
    std::string Path() const { return mDir.File("settings.ini"); }
    // A file-mode object on settings.ini in the temporary directory.
    KConfigFile Open() const { return KConfigFile("settings.ini", mDir.Path().c_str()); }

    vyntest::TempDir mDir;
};

}  // namespace

TEST_F(KConfigFileTest, SetCreatesThenExtendsASection) {
    KConfigFile lFile("settings.ini", mDir.Path().c_str());
    ASSERT_TRUE(lFile.Set("Sec", "Alpha", "one", nullptr));
    // A section made in a file that did not exist ends with a blank line. The next Set rewrites
    // the text and drops it again, as the following check shows.
    EXPECT_EQ("[Sec]\nAlpha = one\n\n", ReadText(Path()));
    ASSERT_TRUE(lFile.Set("Sec", "Beta", "two", "note"));
    EXPECT_EQ("[Sec]\nAlpha = one\nBeta = two ; note\n", ReadText(Path()));
    ASSERT_TRUE(lFile.Set("Other", "K", "v", nullptr));
    EXPECT_EQ("[Sec]\nAlpha = one\nBeta = two ; note\n\n[Other]\nK = v\n", ReadText(Path()));
    // Section and key names are found whatever their case, though the file keeps the spelling it
    // has.
    EXPECT_STREQ("two", lFile.Get("sec", "BETA", nullptr));
    EXPECT_STREQ("v", lFile.Get("Other", "K", nullptr));
}

// A rewrite drops blank lines and puts one before each section header that has lines above it. The
// line being set becomes "key = value" with the key as the caller spelled it, and loses its old
// comment. Other lines stay as written, so "Plain=1" does not gain spaces.
TEST_F(KConfigFileTest, RewriteGoldenTexts) {
    struct Case {
        char const* mName;
        char const* mBefore;
        char const* mSection;
        char const* mKey;
        char const* mValue;
        char const* mAfter;
    };
    // In the duplicate section case z is added to the first [A] although the second already holds
    // one. Get takes the first match, so the new value 9 is the one found from then on.
    const Case kCases[] = {
        {"hand-written keys replaced in place", "; header\n[Sec]\nPlain=1\n   Spaced  \t =   some value   \nZ = 0\n",
         "Sec", "spaced", "x", "; header\n\n[Sec]\nPlain=1\nspaced = x\nZ = 0\n"},
        {"comments of other lines survive", "[Sec] ; section note\nKey = v ; old note\nOther = w ; keep\n; free\n",
         "Sec", "Key", "new", "[Sec] ; section note\nKey = new\nOther = w ; keep\n; free\n"},
        {"blank lines collapse", "[A]\n\n\nx = 1\n\n\n[B]\ny=2\n", "B", "y", "3", "[A]\nx = 1\n\n[B]\ny = 3\n"},
        {"new key goes before the next section", "[A]\nx = 1\n\n[B]\ny = 2\n", "A", "w", "5",
         "[A]\nx = 1\nw = 5\n\n[B]\ny = 2\n"},
        {"duplicate section: key of the second goes to the first", "[A]\nx = 1\n\n[B]\ny = 2\n\n[A]\nz = 3\n", "A",
         "z", "9", "[A]\nx = 1\nz = 9\n\n[B]\ny = 2\n\n[A]\nz = 3\n"},
        {"only the first of two equal keys is replaced", "[A]\nk = 1\nk = 2\n", "A", "K", "7", "[A]\nK = 7\nk = 2\n"},
        {"lines before any section stay", "top = 1\n[A]\n", "A", "k", "v", "top = 1\n\n[A]\nk = v\n"},
        {"last line without line end", "[A]\nk = 1", "A", "j", "2", "[A]\nk = 1\nj = 2\n"},
        {"key only in the comment is not a key", "[A]\n; k = 1\n", "A", "k", "2", "[A]\n; k = 1\nk = 2\n"},
        {"missing section goes to the end", "[A]\nk = 1\n", "C", "k", "2", "[A]\nk = 1\n\n[C]\nk = 2\n"},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        ASSERT_TRUE(WriteText(Path(), lCase.mBefore));
        KConfigFile lFile = Open();
        EXPECT_TRUE(lFile.Set(lCase.mSection, lCase.mKey, lCase.mValue, nullptr));
        EXPECT_EQ(lCase.mAfter, ReadText(Path()));
    }
}

TEST_F(KConfigFileTest, GetMatchesWholeNamesWithoutCase) {
    ASSERT_TRUE(WriteText(Path(),
                          "[Sec]\nPlain=1\n   Spaced  \t =   some value   \nAlpha = a ; c\nBare\n"
                          "[Section2]\nOnly2 = x\n[Dup]\nk = first\n[Other]\n[Dup]\nk = second\nm = 2\n"));
    struct Case {
        char const* mSection;
        char const* mKey;
        char const* mExpected;  // null: not found
    };
    // Names must match whole: neither Al for Alpha nor Section for Section2 is a match. A line
    // without "=" is a key with an empty value, not a missing one. With two [Dup] sections the
    // first k wins, yet m is still found in the second.
    const Case kCases[] = {
        {"Sec", "Plain", "1"},      {"sec", "SPACED", "some value"}, {"Sec", "alpha", "a"},
        {"Sec", "Bare", ""},        {"Sec", "Al", nullptr},          {"Se", "Plain", nullptr},
        {"Section", "Only2", nullptr}, {"Section2", "Only2", "x"},   {"Sec", "Only2", nullptr},
        {"Dup", "k", "first"},      {"Dup", "m", "2"},               {"Missing", "k", nullptr},
    };
    KConfigFile lFile = Open();
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(std::string(lCase.mSection) + "/" + lCase.mKey);
        char const* lValue = lFile.Get(lCase.mSection, lCase.mKey, nullptr);
        if (lCase.mExpected) {
            ASSERT_NE(nullptr, lValue);
            EXPECT_STREQ(lCase.mExpected, lValue);
        } else {
            EXPECT_EQ(nullptr, lValue);
        }
    }
    EXPECT_STREQ("dflt", lFile.Get("Sec", "nothing", "dflt"));
    // A file that does not exist acts like one without the key: the caller's default comes back,
    // null included.
    KConfigFile lMissing("absent.ini", mDir.Path().c_str());
    EXPECT_STREQ("dflt", lMissing.Get("Sec", "Plain", "dflt"));
    EXPECT_EQ(nullptr, lMissing.Get("Sec", "Plain", nullptr));
}

TEST_F(KConfigFileTest, GetOrSetAndClearFile) {
    KConfigFile lFile = Open();
    EXPECT_TRUE(lFile.GetOrSet("S", "k", "1", nullptr));
    // The key exists by now, so the call succeeds without changing it and the value stays 1.
    EXPECT_TRUE(lFile.GetOrSet("S", "k", "2", nullptr));
    EXPECT_STREQ("1", lFile.Get("S", "k", nullptr));
    EXPECT_TRUE(lFile.ClearFile());
    EXPECT_EQ("", ReadText(Path()));
    EXPECT_EQ(nullptr, lFile.Get("S", "k", nullptr));
}

// Values the reader would cut or split are refused, and the file is kept.
TEST_F(KConfigFileTest, RefusesTextsThatWouldNotReadBack) {
    const char kBefore[] = "[S]\nk = old\n";
    struct Case {
        char const* mSection;
        char const* mKey;
        char const* mValue;
        char const* mComment;
    };
    // The value alone is as long as the line limit, so the line with "k = " before it goes over.
    const std::string kLong(KConfigFile::kMaxLineLength, 'x');
    // A ";" would start a comment, a line break would split the line, and "=" in a key would move
    // the split between key and value. Brackets are refused as a pair within the line: "[k" with
    // "x]" would be written as "[k = x]", a section header. One opening bracket alone is accepted
    // further down.
    const Case kCases[] = {
        {"S", "k", "a;b", nullptr},   {"S", "k", "a\nb", nullptr},  {"S", "k", "a\rb", nullptr},
        {"S", "k=j", "v", nullptr},   {"S", "k;", "v", nullptr},    {"S\n", "k", "v", nullptr},
        {"S]x", "k", "v", nullptr},   {"S;", "k", "v", nullptr},    {"S", "k", "[x]", nullptr},
        {"S", "[k", "x]", nullptr},   {"S", "k", "v", "two\nlines"}, {"S", "k", kLong.c_str(), nullptr},
        {"S", "k", nullptr, nullptr}, {"S", nullptr, "v", nullptr}, {nullptr, "k", "v", nullptr},
    };
    for (Case const& lCase : kCases) {
        ASSERT_TRUE(WriteText(Path(), kBefore));
        KConfigFile lFile = Open();
        EXPECT_FALSE(lFile.Set(lCase.mSection, lCase.mKey, lCase.mValue, lCase.mComment))
            << (lCase.mKey ? lCase.mKey : "(null)") << " / " << (lCase.mValue ? lCase.mValue : "(null)");
        EXPECT_EQ(kBefore, ReadText(Path()));
    }
    // What is accepted reads back as given, bytes above 127 included.
    KConfigFile lFile = Open();
    const char* const kValues[] = {"caf\xc3\xa9", "a=b", "[only open", "path/to/x y", ""};
    for (char const* lValue : kValues) {
        // The value ends at the first ";", so more of them in the comment do no harm.
        ASSERT_TRUE(lFile.Set("S", "k", lValue, "a ; comment may hold ;"));
        EXPECT_STREQ(lValue, lFile.Get("S", "k", nullptr));
    }
}

TEST_F(KConfigFileTest, RewriteKeepsLongLinesAndPermissions) {
    // A comment line of over 9000 characters must be copied whole, not cut or split at a buffer's
    // end.
    std::string lLong = "; " + std::string(9000, 'c') + "\n";
    ASSERT_TRUE(WriteText(Path(), "[S]\n" + lLong + "k = 1\n"));
    // Set with chmod because, unlike a mode given at creation, it is not reduced by the umask. The
    // rewrite has to carry these bits over to the file it leaves.
    ASSERT_EQ(0, chmod(Path().c_str(), 0640));
    KConfigFile lFile = Open();
    ASSERT_TRUE(lFile.Set("S", "k", "2", nullptr));
    EXPECT_EQ("[S]\n" + lLong + "k = 2\n", ReadText(Path()));
    struct stat lStat;
    ASSERT_EQ(0, stat(Path().c_str(), &lStat));
    // 07777 keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(0640u, lStat.st_mode & 07777u);
    EXPECT_EQ(std::vector<std::string>{"settings.ini"}, ListDir(mDir.Path()));
}

TEST_F(KConfigFileTest, NameInASubdirectoryIsRewrittenThere) {
    ASSERT_EQ(0, mkdir(mDir.File("sub").c_str(), 0755));
    KConfigFile lFile("sub/x.ini", mDir.Path().c_str());
    ASSERT_TRUE(lFile.Set("S", "k", "1", nullptr));
    ASSERT_TRUE(lFile.Set("S", "k", "2", nullptr));
    EXPECT_EQ("[S]\nk = 2\n", ReadText(mDir.File("sub/x.ini")));
    // Both directories are listed, so a temporary file left in either one would show.
    EXPECT_EQ(std::vector<std::string>{"sub"}, ListDir(mDir.Path()));
    EXPECT_EQ(std::vector<std::string>{"x.ini"}, ListDir(mDir.File("sub")));
}

TEST_F(KConfigFileTest, FailedWritesAreReportedAndLoseNothing) {
    // No such directory: nothing can be written.
    KConfigFile lNowhere("settings.ini", mDir.File("missing").c_str());
    EXPECT_FALSE(lNowhere.Set("S", "k", "v", nullptr));

    // A settings "file" that cannot be read as one is left alone.
    ASSERT_EQ(0, mkdir(Path().c_str(), 0755));
    KConfigFile lFile = Open();
    EXPECT_FALSE(lFile.Set("S", "k", "v", nullptr));
    struct stat lStat;
    ASSERT_EQ(0, stat(Path().c_str(), &lStat));
    EXPECT_TRUE(S_ISDIR(lStat.st_mode));
    EXPECT_EQ(std::vector<std::string>{"settings.ini"}, ListDir(mDir.Path()));
}

// Held Sets written by one Save leave what the same Sets one by one leave.
TEST_F(KConfigFileTest, HeldSetsSaveAsOneByOne) {
    struct SetCall {
        char const* mSection;
        char const* mKey;
        char const* mValue;
        char const* mComment;
    };
    struct Case {
        char const* mName;
        char const* mBefore;  // null: no file
        std::vector<SetCall> mSets;
    };
    // Writing one by one tidies the text at each Set, and a single Save has to end up with the
    // same text. The first two cases differ in this: after one Set on no file a blank line ends
    // the text, while after several it does not.
    const Case kCases[] = {
        {"one Set on no file", nullptr, {{"Sec", "Alpha", "one", nullptr}}},
        {"keys and sections on no file",
         nullptr,
         {{"Sec", "Alpha", "one", nullptr}, {"Sec", "Beta", "two", "note"}, {"Other", "K", "v", nullptr},
          {"SEC", "gamma", "3", nullptr}, {"other", "k", "w", nullptr}}},
        {"empty file", "", {{"A", "x", "1", nullptr}, {"B", "y", "2", nullptr}}},
        {"same key again, other case", "[A]\nk = 1\n", {{"A", "K", "2", nullptr}, {"a", "k", "3", "c"}}},
        {"duplicate sections and keys",
         "; top\n[A]\nx = 1\n\n[B]\ny = 2\n\n[A]\nz = 3\nx = 4\n",
         {{"A", "z", "9", nullptr}, {"A", "x", "8", nullptr}, {"B", "new", "n", nullptr}, {"C", "c", "c", nullptr},
          {"A", "w", "w", nullptr}}},
        {"blank lines, comments, no last line end",
         "\n\n[A] ; note\n\nk = 1 ; old\n\n\n[B]\nj=2",
         {{"B", "j", "5", nullptr}, {"A", "k", "6", nullptr}, {"B", "i", "7", nullptr}}},
        {"lines before any section", "top = 1\n", {{"A", "top", "2", nullptr}, {"A", "b", "3", nullptr}}},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        // The same calls run in two directories, one object writing at once and the other holding
        // back, so the first serves as the reference for the second.
        vyntest::TempDir lOneByOne;
        vyntest::TempDir lHeld;
        if (lCase.mBefore) {
            ASSERT_TRUE(WriteText(lOneByOne.File("s.ini"), lCase.mBefore));
            ASSERT_TRUE(WriteText(lHeld.File("s.ini"), lCase.mBefore));
        }
        KConfigFile lDirect("s.ini", lOneByOne.Path().c_str());
        KConfigFile lBatch("s.ini", lHeld.Path().c_str());
        lBatch.HoldChanges();
        EXPECT_FALSE(lBatch.HasUnsavedChanges());
        for (SetCall const& lSet : lCase.mSets) {
            ASSERT_TRUE(lDirect.Set(lSet.mSection, lSet.mKey, lSet.mValue, lSet.mComment));
            ASSERT_TRUE(lBatch.Set(lSet.mSection, lSet.mKey, lSet.mValue, lSet.mComment));
            // Held changes must be visible to Get before they reach the file.
            EXPECT_STREQ(lDirect.Get(lSet.mSection, lSet.mKey, nullptr), lBatch.Get(lSet.mSection, lSet.mKey, nullptr));
        }
        // Also covers the cases without a file, where ReadText gives an empty text.
        EXPECT_EQ(lCase.mBefore ? lCase.mBefore : "", ReadText(lHeld.File("s.ini"))) << "held until Save";
        EXPECT_TRUE(lBatch.HasUnsavedChanges());
        EXPECT_TRUE(lBatch.Save());
        EXPECT_FALSE(lBatch.HasUnsavedChanges());
        EXPECT_EQ(ReadText(lOneByOne.File("s.ini")), ReadText(lHeld.File("s.ini")));
        EXPECT_EQ(std::vector<std::string>{"s.ini"}, ListDir(lHeld.Path()));
    }
}

TEST_F(KConfigFileTest, SaveWritesOnceAndReportsFailure) {
    const std::string kOld = "[S]\nk = old\n";
    ASSERT_TRUE(WriteText(Path(), kOld));
    struct stat lBefore;
    ASSERT_EQ(0, stat(Path().c_str(), &lBefore));
    // Starts before the object exists, so that renames by the failed Save would be counted as
    // well.
    settingstest::ChangeWatch lWatch(mDir.Path(), "settings.ini");
    {
        KConfigFile lFile = Open();
        lFile.HoldChanges();
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(lFile.Set("S", ("k" + std::to_string(i)).c_str(), "vvvvvvvvvv", nullptr));
        bool lSaved = true;
        {
            // The 20 new lines take over 300 bytes, so a limit of 32 makes the write fail partway.
            // The inner block ends the limit before the checks and the second Save, with lSaved
            // carrying the result out.
            settingstest::FileSizeLimit lLimit(32);
            ASSERT_TRUE(lLimit.IsActive());
            lSaved = lFile.Save();
        }
        EXPECT_FALSE(lSaved);
        // A failed Save keeps the changes pending, which is what lets the second Save succeed
        // without setting them again.
        EXPECT_TRUE(lFile.HasUnsavedChanges());
        EXPECT_EQ(kOld, ReadText(Path()));
        EXPECT_EQ(std::vector<std::string>{"settings.ini"}, ListDir(mDir.Path()));
        EXPECT_TRUE(lFile.Save());
    }
    // Watching may not be available, and then the count is skipped.
    if (lWatch.IsWatching()) {
        int lRenames = 0, lWrites = 0;
        lWatch.Take(lRenames, lWrites);
        // Covers both Saves: the failed one must not have renamed anything over the settings file.
        EXPECT_EQ(1, lRenames) << "20 keys, one rewrite";
    }
    struct stat lAfter;
    ASSERT_EQ(0, stat(Path().c_str(), &lAfter));
    EXPECT_NE(lBefore.st_ino, lAfter.st_ino) << "a new file renamed over the old one";
    std::string const lText = ReadText(Path());
    // One "=" for the old key k and one for each of the 20 new keys.
    EXPECT_EQ(21, std::count(lText.begin(), lText.end(), '=')) << lText;

    // Dropped changes are not written at destruction either.
    {
        KConfigFile lFile = Open();
        lFile.HoldChanges();
        ASSERT_TRUE(lFile.Set("S", "k", "dropped", nullptr));
        // Without this call the held change would still be pending when the block ends and the
        // object is destroyed.
        lFile.DiscardChanges();
    }
    EXPECT_EQ(nullptr, strstr(ReadText(Path()).c_str(), "dropped"));
}

// A settings file reached through a link is written through it: the link
// and the other names stay and see the new settings.
TEST_F(KConfigFileTest, LinkedFilesAreWrittenInPlace) {
    ASSERT_EQ(0, mkdir(mDir.File("real").c_str(), 0755));
    std::string const lTarget = mDir.File("real/target.ini");
    ASSERT_TRUE(WriteText(lTarget, "[S]\nk = 1\n"));
    ASSERT_EQ(0, symlink(lTarget.c_str(), Path().c_str()));
    // The file now has two names of its own besides the symbolic link. Renaming a new file over
    // the link would replace the link, and over one of the two names would leave the other with
    // the old text. Only writing into the existing file serves all three.
    ASSERT_EQ(0, link(lTarget.c_str(), mDir.File("real/other.ini").c_str()));
    struct stat lBefore;
    ASSERT_EQ(0, stat(lTarget.c_str(), &lBefore));

    KConfigFile lFile = Open();
    ASSERT_TRUE(lFile.Set("S", "k", "2", nullptr));
    struct stat lLink;
    ASSERT_EQ(0, lstat(Path().c_str(), &lLink));
    EXPECT_TRUE(S_ISLNK(lLink.st_mode));
    EXPECT_EQ("[S]\nk = 2\n", ReadText(lTarget));
    EXPECT_EQ("[S]\nk = 2\n", ReadText(mDir.File("real/other.ini")));

    KConfigFile lHard("other.ini", mDir.File("real").c_str());
    ASSERT_TRUE(lHard.Set("S", "k", "a longer value than before", nullptr));
    EXPECT_EQ("[S]\nk = a longer value than before\n", ReadText(lTarget));
    // Writing in place does not shorten a file by itself. Without a cut at the new length, the end
    // of the longer text would remain after "k = 3".
    ASSERT_TRUE(lHard.Set("S", "k", "3", nullptr));
    EXPECT_EQ("[S]\nk = 3\n", ReadText(lTarget)) << "a shorter text cuts the file";
    struct stat lAfter;
    ASSERT_EQ(0, stat(lTarget.c_str(), &lAfter));
    // Same inode and still two names: the file was neither replaced nor separated from its other
    // name.
    EXPECT_EQ(lBefore.st_ino, lAfter.st_ino);
    EXPECT_EQ(2u, static_cast<unsigned>(lAfter.st_nlink));
    std::vector<std::string> lNames = ListDir(mDir.File("real"));
    std::sort(lNames.begin(), lNames.end());
    EXPECT_EQ((std::vector<std::string>{"other.ini", "target.ini"}), lNames) << "no temporary file left";

    // A link to nothing is not followed to create a file.
    ASSERT_EQ(0, symlink(mDir.File("real/absent.ini").c_str(), mDir.File("dangling.ini").c_str()));
    KConfigFile lDangling("dangling.ini", mDir.Path().c_str());
    // Set and ClearFile both have to report failure here, and the link's target must still not
    // exist afterwards.
    EXPECT_FALSE(lDangling.Set("S", "k", "v", nullptr));
    EXPECT_NE(0, access(mDir.File("real/absent.ini").c_str(), F_OK));
    EXPECT_FALSE(lDangling.ClearFile());
}

TEST(KConfigFilePaths, ConfigurationDirectoryAndHostName) {
    char lHost[256];
    KLib_GetComputerName(lHost, sizeof lHost);
    // The directory is shared by the whole process, so it is copied here and put back at the end
    // for the tests that follow.
    std::string const lSaved = KLib_GetConfigDirectory();

    KLib_SetConfigDirectory("/cfg");
    // A leading "@" stands for the host name and a dot: on a host named box the path is
    // /cfg/box.Application.txt. The backup path gets the same prefix, but only for names that
    // begin with "@".
    KConfigFile lHosted("@Application.txt", false);
    EXPECT_EQ("/cfg/" + std::string(lHost) + ".Application.txt", lHosted.GetFilePath());
    EXPECT_EQ("/cfg/" + std::string(lHost) + ".backupfile.ini", lHosted.GetBackupPath());
    KConfigFile lPlain("vynplugins6.0registry.txt", false);
    EXPECT_STREQ("/cfg/vynplugins6.0registry.txt", lPlain.GetFilePath());
    EXPECT_STREQ("/cfg/backupfile.ini", lPlain.GetBackupPath());

    KLib_SetConfigDirectory("");
    KConfigFile lRoot("x.ini", false);
    EXPECT_STREQ("/x.ini", lRoot.GetFilePath());
    // A directory passed to the constructor takes the place of the configured one, and the object
    // works in file mode.
    KConfigFile lGiven("@a.ini", "/d");
    EXPECT_EQ("/d/" + std::string(lHost) + ".a.ini", lGiven.GetFilePath());
    EXPECT_FALSE(lGiven.IsVirtual());

    KLib_SetConfigDirectory(lSaved.c_str());
}

// The constructor that selects virtual mode takes no directory, so the process-wide configuration
// directory is pointed at mDir for the length of each test.
class KConfigFileVirtualTest : public KConfigFileTest {
protected:
    void SetUp() override {
        mSaved = KLib_GetConfigDirectory();
        KLib_SetConfigDirectory(mDir.Path().c_str());
    }
    // GoogleTest runs this even when an ASSERT has ended the test early, so the directory is
    // restored in that case too.
    void TearDown() override { KLib_SetConfigDirectory(mSaved.c_str()); }

    std::string mSaved;
};

TEST_F(KConfigFileVirtualTest, LoadsGetsAndWritesBackSorted) {
    // Holds what loading has to cope with: a key before any section, spaces and comments to strip,
    // a line without "=", and a line with nothing before "=". The last is loaded under an empty
    // key and written back as " = rest". The loose key, the line without "=" and the comments are
    // gone after a write.
    const char kText[] = "; top\nloose = 1\n[Zeta] ; z\nb = 2\n  a =  1 ; note\nno equals\n\n[alpha]\n=rest\n";
    ASSERT_TRUE(WriteText(Path(), kText));
    {
        KConfigFile lFile("settings.ini", true);
        ASSERT_TRUE(lFile.IsVirtual());
        EXPECT_STREQ("1", lFile.Get("zeta", "A", nullptr));
        EXPECT_STREQ("rest", lFile.Get("ALPHA", "", nullptr));
        char const* const kFallback = "fb";
        // Compares pointers, not texts: on a miss Get returns the very pointer it was given.
        EXPECT_EQ(kFallback, lFile.Get("Zeta", "loose", kFallback));
        EXPECT_EQ(kFallback, lFile.Get("None", "b", kFallback));
        EXPECT_FALSE(lFile.IsChanged());
    }
    EXPECT_EQ(kText, ReadText(Path())) << "no Set, no rewrite";
    {
        KConfigFile lFile("settings.ini", true);
        EXPECT_TRUE(lFile.Set("Zeta", "c", "3", "dropped"));
        // Changes the value of the loaded key b, which keeps its own spelling: the file gets "b =
        // 22".
        EXPECT_TRUE(lFile.Set("Zeta", "B", "22", nullptr));
        EXPECT_TRUE(lFile.Set("Mid", "k", "v", nullptr));
        EXPECT_FALSE(lFile.Set("Mid", "bad", "a;b", nullptr));
        EXPECT_STREQ("22", lFile.Get("zeta", "b", nullptr));
        EXPECT_TRUE(lFile.IsChanged());
        EXPECT_EQ(kText, ReadText(Path())) << "written only at destruction";
    }
    // Sorted without regard to case. By character code Mid and Zeta would come before alpha.
    EXPECT_EQ("[alpha]\n = rest\n\n[Mid]\nk = v\n\n[Zeta]\na = 1\nb = 22\nc = 3\n", ReadText(Path()));
    EXPECT_EQ(std::vector<std::string>{"settings.ini"}, ListDir(mDir.Path()));
}

TEST_F(KConfigFileVirtualTest, DuplicatesAreKeptAndClearForgets) {
    ASSERT_TRUE(WriteText(Path(), "[S]\nk = 1\n[S]\nk = 2\n"));
    {
        KConfigFile lFile("settings.ini", true);
        char const* lValue = lFile.Get("S", "k", nullptr);
        ASSERT_NE(nullptr, lValue);
        // Which of two equal entries is found is left open in virtual mode, unlike file mode,
        // where the first wins.
        EXPECT_TRUE(!strcmp(lValue, "1") || !strcmp(lValue, "2"));
        // Makes the destructor write. Without a change the file would be left as it was, and the
        // checks below would say nothing about duplicates.
        EXPECT_TRUE(lFile.Set("T", "x", "y", nullptr));
    }
    std::string lText = ReadText(Path());
    // One S for each of the two section headers, so neither was merged nor dropped.
    EXPECT_EQ(2u, std::count(lText.begin(), lText.end(), 'S'));
    EXPECT_NE(std::string::npos, lText.find("k = 1\n"));
    EXPECT_NE(std::string::npos, lText.find("k = 2\n"));

    KConfigFile lFile("settings.ini", true);
    EXPECT_TRUE(lFile.ClearFile());
    // T was written by the object before and loaded again by this one, so the miss shows that
    // ClearFile empties the memory as well.
    EXPECT_EQ(nullptr, lFile.Get("T", "x", nullptr));
    EXPECT_TRUE(lFile.Set("New", "a", "b", nullptr));
}

TEST_F(KConfigFileVirtualTest, MissingFileLoadsNothingAndIsCreatedOnSet) {
    {
        KConfigFile lFile("settings.ini", true);
        EXPECT_EQ(nullptr, lFile.Get("S", "k", nullptr));
    }
    // Loading and looking up must not create the file; it takes a Set for that.
    EXPECT_TRUE(ListDir(mDir.Path()).empty());
    {
        KConfigFile lFile("settings.ini", true);
        EXPECT_TRUE(lFile.Set("S", "k", "v", nullptr));
        // A dump without a target reports failure and must not disturb the pending change, which
        // is still written when the block ends.
        EXPECT_TRUE(lFile.VirtualFileDump(nullptr) == false);
    }
    EXPECT_EQ("[S]\nk = v\n", ReadText(Path()));
}

TEST_F(KConfigFileVirtualTest, SaveWritesAndReportsFailure) {
    const std::string kOld = "[S]\nk = old\n";
    ASSERT_TRUE(WriteText(Path(), kOld));
    KConfigFile lFile("settings.ini", true);
    EXPECT_TRUE(lFile.Save()) << "nothing changed, nothing written";
    ASSERT_TRUE(lFile.Set("S", "k", std::string(100, 'x').c_str(), nullptr));
    bool lSaved = true;
    {
        // The value alone is 100 characters, so 16 bytes cannot hold the text. The block ends the
        // limit before the later Save that has to succeed.
        settingstest::FileSizeLimit lLimit(16);
        ASSERT_TRUE(lLimit.IsActive());
        lSaved = lFile.Save();
    }
    EXPECT_FALSE(lSaved);
    // The change stays marked after a failure, so the next Save writes it without another Set. The
    // old text is kept until then.
    EXPECT_TRUE(lFile.IsChanged()) << "still to be written";
    EXPECT_EQ(kOld, ReadText(Path()));
    EXPECT_EQ(std::vector<std::string>{"settings.ini"}, ListDir(mDir.Path()));
    ASSERT_TRUE(lFile.Save());
    EXPECT_FALSE(lFile.IsChanged());
    EXPECT_EQ("[S]\nk = " + std::string(100, 'x') + "\n", ReadText(Path()));
}
