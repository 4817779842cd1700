/*
 * Checks the path and file helpers, from pure text work (cleaning, splitting, relative paths) to
 * calls that create, copy, rename and remove real files. Text functions run through tables of
 * input and expected result, with the input printed on a mismatch. Tests that touch the disk work
 * inside their own temporary directory, and those that depend on TMPDIR set it through a scoped
 * object. Return conventions differ between the helpers: the directory removal and rename calls
 * answer true on failure, while most others answer true on success.
 */
#include "kernel/io/kpath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/testsupport.h"

namespace {

// One table row: an input and the text expected for it.
struct Case2 {
    char const* mIn;
    char const* mOut;
};

// One table row for functions of two arguments, with the expected text last.
struct Case3 {
    char const* mA;
    char const* mB;
    char const* mOut;
};

// Sets or clears TMPDIR for one test and puts the old value back.
class TmpDirEnv {
public:
    explicit TmpDirEnv(char const* pValue) {
        // The old value is copied into a string before the change, because the pointer from getenv
        // may no longer be valid after setenv. mHadOld keeps "unset" apart from "set to an empty
        // text", which mOld alone could not tell.
        char const* lOld = getenv("TMPDIR");
        mHadOld = lOld != nullptr;
        if (mHadOld) mOld = lOld;
        if (pValue) {
            // The last argument 1 makes setenv replace an existing value; with 0 the old one would
            // stay.
            setenv("TMPDIR", pValue, 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    // Runs at the end of the scope, also when an ASSERT leaves the test early, so later tests see
    // the environment as it was.
    ~TmpDirEnv() {
        if (mHadOld) {
            setenv("TMPDIR", mOld.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

private:
    bool mHadOld;
    std::string mOld;
};

// Asks the system directly, so the expected values do not depend on the functions under test.
// Gives an empty text if getcwd fails.
std::string Cwd() {
    char lBuffer[4096];
    return getcwd(lBuffer, sizeof(lBuffer)) ? lBuffer : "";
}

}  // namespace

TEST(KPathTest, CleanPath) {
    // Backslashes become slashes, doubled and trailing slashes go, and ".." removes the component
    // before it. A relative path keeps climbs it cannot resolve: in "x/../../y" the first ".."
    // cancels x and the second stays, giving "../y". An absolute path that climbs above its root
    // gives an empty text.
    Case2 const lCases[] = {
        {"/a/b/../c", "/a/c"}, {"a\\b\\..\\c", "a/c"}, {"../a/b", "../a/b"}, {"x/../../y", "../y"},
        {"/a/../../b", ""},    {".", ""},               {"/", "/"},           {"//srv/a/../b", "/srv/b"},
        {"C:/a/../b", "C:/b"}, {"/a/b/", "/a/b"},       {"", ""},             {"a/..", ""},
        {"/..", ""},           {"x/../..", ".."},       {"a//b/./c", "a/b/c"}, {"\\a\\b", "a/b"},
    };
    for (Case2 const& lCase : lCases) {
        EXPECT_STREQ(KCleanPath(lCase.mIn).ToChars(), lCase.mOut) << lCase.mIn;
    }
    // A null path gives a string that is not OK, which callers can tell from the valid empty
    // result of "." or "a/..".
    EXPECT_FALSE(KCleanPath(nullptr).IsOK());
}

TEST(KPathTest, CleanPathStoppingAtRoot) {
    // Where KCleanPath gives up, the system's own reading: the root's ".." is
    // the root. Relative climbs stay as they are.
    Case2 const lCases[] = {
        {"/a/../../b", "/b"}, {"/..", "/"}, {"/../../etc/passwd", "/etc/passwd"},
        {"x/../../y", "../y"}, {"/a/b/../c", "/a/c"}, {".", ""},
    };
    for (Case2 const& lCase : lCases) {
        EXPECT_STREQ(KCleanPathStoppingAtRoot(lCase.mIn).ToChars(), lCase.mOut) << lCase.mIn;
    }
    EXPECT_FALSE(KCleanPathStoppingAtRoot(nullptr).IsOK());
}

TEST(KPathTest, CleanPathHasNoLengthLimit) {
    std::string lLong;
    // Each round adds 13 characters, 10400 in all, of which 5 per round remain after cleaning. A
    // fixed path buffer of the usual 4096 bytes would cut this input.
    for (int i = 0; i < 800; ++i) lLong += "/abcd/../efgh";
    std::string lExpected;
    for (int i = 0; i < 800; ++i) lExpected += "/efgh";
    EXPECT_EQ(std::string(KCleanPath(lLong.c_str()).ToChars()), lExpected);
}

TEST(KPathTest, MakeFullPath) {
    // The second path is joined to the first and the result cleaned, unless it is absolute and
    // stands alone. "/b/c" with "../d" becomes "/b/c/../d" and then "/b/d". An empty base still
    // gets its separator, so "x" turns into "/x".
    Case3 const lCases[] = {
        {"/base", "/abs/x", "/abs/x"}, {"/b/c", "../d", "/b/d"}, {"base\\", "x", "base/x"},
        {"/a/", "b", "/a/b"},          {"", "x", "/x"},          {"/a", "./b/../c", "/a/c"},
    };
    for (Case3 const& lCase : lCases) {
        EXPECT_STREQ(MakeFullPath(lCase.mA, lCase.mB).ToChars(), lCase.mOut) << lCase.mA << " + " << lCase.mB;
    }
}

TEST(KPathTest, FullPathUsesCurrentDirectory) {
    EXPECT_EQ(std::string(KFullPath("sub/../f.txt").ToChars()), std::string(KCleanPath((Cwd() + "/f.txt").c_str())));
    EXPECT_STREQ(KFullPath("/x/./y").ToChars(), "/x/y");
    EXPECT_EQ(std::string(KGetCurrentDirectory().ToChars()), Cwd());
    KString lDir;
    KGetCurrentDirectory(lDir);
    EXPECT_EQ(std::string(lDir.ToChars()), Cwd());
    std::string lWithHost(KGetCurrentDirectoryWithHostName().ToChars());
    // Guards the subtraction in the next line: sizes are unsigned, so a text that is not longer
    // than the directory would wrap around to a huge offset.
    ASSERT_GT(lWithHost.size(), Cwd().size());
    // The host name differs between machines, so just the tail is compared: a colon followed by
    // the current directory.
    EXPECT_EQ(lWithHost.substr(lWithHost.size() - Cwd().size() - 1), ":" + Cwd());
    EXPECT_TRUE(GetIsRelativePath("a/b"));
    // A leading backslash does not make a path absolute here, although the extract functions
    // accept it as a separator. Null counts as not relative.
    EXPECT_TRUE(GetIsRelativePath("\\a"));
    EXPECT_FALSE(GetIsRelativePath("/a"));
    EXPECT_FALSE(GetIsRelativePath(nullptr));
}

TEST(KPathTest, ExtractFamily) {
    struct Row {
        char const* mPath;
        char const* mName;
        char const* mBase;
        char const* mExt;
        char const* mDir;
        char const* mDirFromFile;
    };
    // The last dot after the last separator starts the extension: "c.d.e" splits into "c.d" and
    // "e", and the dot in "/a.b/c" is ignored. For a bare "c.txt", ExtractDirectory returns the
    // whole input while ExtractDirectoryFromFilePath returns an empty text. Separators inside the
    // directory part stay as given.
    Row const lRows[] = {
        {"a\\b\\c.d.e", "c.d.e", "c.d", "e", "a\\b", "a\\b"},
        {"c.txt", "c.txt", "c", "txt", "c.txt", ""},
        {"/a/b/c.txt", "c.txt", "c", "txt", "/a/b", "/a/b"},
        {"/a.b/c", "c", "c", "", "/a.b", "/a.b"},
        {"/x/.hidden", ".hidden", "", "hidden", "/x", "/x"},
        {"a/b\\c", "c", "c", "", "a", "a"},
        {"", "", "", "", "", ""},
    };
    for (Row const& lRow : lRows) {
        EXPECT_STREQ(ExtractFileName(lRow.mPath, true).ToChars(), lRow.mName) << lRow.mPath;
        EXPECT_STREQ(ExtractFileName(lRow.mPath, false).ToChars(), lRow.mBase) << lRow.mPath;
        EXPECT_STREQ(ExtractFileExtension(lRow.mPath).ToChars(), lRow.mExt) << lRow.mPath;
        EXPECT_STREQ(ExtractDirectory(lRow.mPath).ToChars(), lRow.mDir) << lRow.mPath;
        EXPECT_STREQ(ExtractDirectoryFromFilePath(lRow.mPath).ToChars(), lRow.mDirFromFile) << lRow.mPath;
    }
    // The new extension is passed with its dot, whereas TestFileExtension takes it without one and
    // ignores case.
    EXPECT_STREQ(ChangeFileExtension("/a/b/c.txt", ".vyn").ToChars(), "/a/b/c.vyn");
    EXPECT_STREQ(ChangeFileExtension("/a.b/c", ".vyn").ToChars(), "/a.b/c.vyn");
    EXPECT_TRUE(TestFileExtension("/a/scene.VYN", "vyn"));
    EXPECT_FALSE(TestFileExtension("/a.vyn/scene", "vyn"));
    // Hidden means that the last component starts with a dot, so "..x.y" counts too.
    EXPECT_TRUE(IsPathHidden("/a/.hidden"));
    EXPECT_TRUE(IsPathHidden("/a/..x.y"));
    EXPECT_FALSE(IsPathHidden("/a/b.c"));
    // The four functions share one signature, which lets a single loop check their answer to null.
    for (auto lFunction : {&ExtractFileExtension, &ExtractDirectory, &ExtractDrive, &ExtractDirectoryFromFilePath}) {
        EXPECT_FALSE(lFunction(nullptr).IsOK());
    }
}

TEST(KPathTest, ParentDirectoryAndDrive) {
    // The index counts the components after the first separator, from 0, so in "x\y\z" index 0 is
    // y and not x. A network path starts counting after server and share. The value -1 asks for
    // the whole directory part, and an index beyond the last component gives a string that is not
    // OK.
    EXPECT_STREQ(ExtractParentDirectory("/a/b/c/d", 0).ToChars(), "a");
    EXPECT_STREQ(ExtractParentDirectory("/a/b/c/d", 2).ToChars(), "c");
    EXPECT_STREQ(ExtractParentDirectory("/a/b/c/d", 3).ToChars(), "d");
    EXPECT_STREQ(ExtractParentDirectory("/a/b/c/d", -1).ToChars(), "/a/b/c");
    EXPECT_STREQ(ExtractParentDirectory("x\\y\\z", 0).ToChars(), "y");
    EXPECT_STREQ(ExtractParentDirectory("\\\\srv\\share\\a\\b", 0).ToChars(), "a");
    EXPECT_STREQ(ExtractParentDirectory("\\\\srv\\share\\a\\b", 1).ToChars(), "b");
    EXPECT_FALSE(ExtractParentDirectory("/a/b/c/d", 4).IsOK());
    EXPECT_FALSE(ExtractParentDirectory("\\\\srv", 0).IsOK());
    EXPECT_FALSE(ExtractParentDirectory("abc", 0).IsOK());

    // A drive is either the text up to the last colon or a server with its share. "//srv" alone
    // has no share and gives an empty text. The separators are returned as they came in.
    Case2 const lDrives[] = {
        {"C:\\a\\b", "C:"}, {"//srv/share/a/b", "//srv/share"}, {"\\\\srv\\share\\a", "\\\\srv\\share"},
        {"//srv/share", "//srv/share"}, {"/a/b", ""}, {"a:b:c/d", "a:b:"}, {"//srv", ""}, {"\\\\", ""},
        {"//srv/share/", "//srv/share"},
    };
    for (Case2 const& lCase : lDrives) EXPECT_STREQ(ExtractDrive(lCase.mIn).ToChars(), lCase.mOut) << lCase.mIn;

    // The directory keeps its closing slash, so a file name can be appended directly. A bare file
    // name has no directory of its own and gives the current one, without that slash.
    EXPECT_STREQ(ExtractFilePathNoDrive("C:/a/b/f.txt").ToChars(), "/a/b/");
    EXPECT_STREQ(ExtractFilePathNoDrive("//srv/share/a/f").ToChars(), "/a/");
    EXPECT_STREQ(ExtractFilePathNoDrive("/f.txt").ToChars(), "/");
    EXPECT_EQ(std::string(ExtractFilePathNoDrive("f.txt").ToChars()), Cwd());
}

TEST(KPathTest, SplitDirs) {
    KString lPath("/a/b\\c/");
    char* lParts[8] = {};
    // The result is the index of the last piece, one less than the number of separators: four
    // separators give 3, with an empty piece after the trailing one. Without a separator it is
    // therefore -1.
    ASSERT_EQ(SplitDirs(lPath, lParts, 8), 3);
    EXPECT_STREQ(lParts[0], "a");
    EXPECT_STREQ(lParts[1], "b");
    EXPECT_STREQ(lParts[2], "c");
    EXPECT_STREQ(lParts[3], "");
    KString lNone("abc");
    EXPECT_EQ(SplitDirs(lNone, lParts, 8), -1);

    // More separators than slots: the count tells, nothing is written past.
    KString lMany("/1/2/3/4/5");
    // One slot more than the call is told about; it must still be null afterwards, which would
    // expose a write past the limit.
    char* lSmall[3] = {};
    EXPECT_EQ(SplitDirs(lMany, lSmall, 2), 4);
    EXPECT_STREQ(lSmall[0], "1");
    EXPECT_STREQ(lSmall[1], "2");
    EXPECT_EQ(lSmall[2], nullptr);
}

TEST(KPathTest, RelativePath) {
    // The file name of the first path does not count: from "/a/b/c/f.txt" to "/a/b/d/g.txt" the
    // shared part is "/a/b", one ".." leaves c, and "d/g.txt" follows. Directories are compared
    // without regard to case. Between different drives no relative path exists, so the target
    // comes back whole.
    Case3 const lCases[] = {
        {"/a/b/c/f.txt", "/a/b/d/g.txt", "../d/g.txt"},
        {"/a/b/f.txt", "/a/b/c/d/g.txt", "c/d/g.txt"},
        {"/A/B/f", "/a/b/c/g", "c/g"},
        {"C:/a/f", "D:/a/g", "D:/a/g"},
        {"a/b/f", "c/b/g", "g"},
        {"/a/b/f", "/a/b/g", "g"},
        {"/x/y/z/f", "/q/g", "../../../q/g"},
    };
    for (Case3 const& lCase : lCases) {
        EXPECT_STREQ(GetRelativePath(lCase.mA, lCase.mB).ToChars(), lCase.mOut) << lCase.mA << " -> " << lCase.mB;
    }
    // Deeper than any fixed table of components.
    std::string lDeepFrom, lDeepTo;
    // 300 equal levels must all be recognised as shared, so that just "e/g" is left.
    for (int i = 0; i < 300; ++i) lDeepFrom += "/d";
    lDeepTo = lDeepFrom + "/e/g";
    EXPECT_STREQ(GetRelativePath((lDeepFrom + "/f").c_str(), lDeepTo.c_str()).ToChars(), "e/g");
    // A file named without directory is seen from the current directory.
    EXPECT_STREQ(GetRelativePath("f.txt", (Cwd() + "/g.txt").c_str()).ToChars(), "g.txt");
}

TEST(KPathTest, RelativeFilePath) {
    // Same idea for a file that refers to another one: from "/a/b" to "/a/x" takes one step up.
    // Another drive again returns the full target.
    Case3 const lCases[] = {
        {"/a/b/base.vyn", "/a/b/c/tex.png", "c/tex.png"},
        {"/a/b/base.vyn", "/a/b/tex.png", "tex.png"},
        {"/a/b/base.vyn", "/a/x/tex.png", "../x/tex.png"},
        {"C:/a/base.vyn", "D:/t/tex.png", "D:/t/tex.png"},
    };
    for (Case3 const& lCase : lCases) {
        EXPECT_STREQ(GetRelativeFilePath(lCase.mA, lCase.mB).ToChars(), lCase.mOut) << lCase.mA << " -> " << lCase.mB;
    }
}

TEST(KPathTest, TranslateSubPathAndNameIndex) {
    KString lOut("untouched");
    // The part after the old root, "x/y", is put behind the directory of the new path. That
    // directory ends at the last slash, so "/new/place/root" and "/new/place/" give the same
    // result.
    EXPECT_TRUE(KTranslateSubPath(lOut, "/old/root/x/y", "/old/root/", "/new/place/root"));
    EXPECT_STREQ(lOut.ToChars(), "/new/place/x/y");
    EXPECT_TRUE(KTranslateSubPath(lOut, "/old/root/x/y", "/old/root/", "/new/place/"));
    EXPECT_STREQ(lOut.ToChars(), "/new/place/x/y");
    // When the new path cannot be used, the result is false but the output receives the original
    // path, so a caller ignoring the result still has a usable one.
    EXPECT_FALSE(KTranslateSubPath(lOut, "/old/x", "/old/", "root/"));
    EXPECT_STREQ(lOut.ToChars(), "/old/x");
    EXPECT_FALSE(KTranslateSubPath(lOut, "/old/x", "/old", "noslash"));
    EXPECT_STREQ(lOut.ToChars(), "/old/x");
    // The marker is restored because the calls above changed it; empty or null input must leave
    // the output alone.
    lOut = "untouched";
    EXPECT_FALSE(KTranslateSubPath(lOut, "", "/a", "/b/c"));
    EXPECT_FALSE(KTranslateSubPath(lOut, "/a", nullptr, "/b/c"));
    EXPECT_STREQ(lOut.ToChars(), "untouched");

    struct Row {
        char const* mName;
        char const* mBase;
        int mIndex;
    };
    // A final group in parentheses is cut off the name even when it holds no number, as "a(b)(x)"
    // shows, and the index is then 0. Without an opening parenthesis the name stays whole.
    Row const lRows[] = {{"abc(12)", "abc", 12}, {"abc", "abc", 0}, {"a(b)(x)", "a(b)", 0}, {"abc)", "abc)", 0}};
    for (Row const& lRow : lRows) {
        KString lBase;
        // Starting at -1 proves that the function writes the 0 itself.
        int lIndex = -1;
        GetNameAndIndex(KString(lRow.mName), lBase, lIndex);
        EXPECT_STREQ(lBase.ToChars(), lRow.mBase) << lRow.mName;
        EXPECT_EQ(lIndex, lRow.mIndex) << lRow.mName;
    }
}

TEST(KPathTest, TempPathFromEnvironment) {
    struct Row {
        char const* mTmpDir;  // null: unset
        unsigned int mSize;
        unsigned int mResult;
        char const* mText;  // null: buffer untouched
    };
    // The size must include the terminator, while the result does not count it. "/var/tmp" plus
    // its added slash has 9 characters, so size 10 succeeds and size 9 returns 0 without touching
    // the buffer. A slash already there is not doubled. Unset falls back to "/tmp/", but an empty
    // value gives "/".
    Row const lRows[] = {
        {"/var/tmp", 10, 9, "/var/tmp/"}, {"/var/tmp", 9, 0, nullptr}, {"/var/tmp/", 10, 9, "/var/tmp/"},
        {"", 2, 1, "/"},                  {nullptr, 6, 5, "/tmp/"},    {nullptr, 5, 0, nullptr},
    };
    for (Row const& lRow : lRows) {
        // Built anew for each row, so the old setting is back before the next row starts.
        TmpDirEnv lEnv(lRow.mTmpDir);
        char lBuffer[32];
        strcpy(lBuffer, "sentinel");
        EXPECT_EQ(GetTempPath(lRow.mSize, lBuffer), lRow.mResult) << (lRow.mTmpDir ? lRow.mTmpDir : "(unset)");
        EXPECT_STREQ(lBuffer, lRow.mText ? lRow.mText : "sentinel");
    }
    {
        // Without TMPDIR, GetDevPath falls back to "/" rather than "/tmp/"; with it, the test
        // below expects the same text as from GetTempPath.
        TmpDirEnv lEnv(nullptr);
        char lBuffer[8];
        EXPECT_EQ(GetDevPath(2, lBuffer), 1u);
        EXPECT_STREQ(lBuffer, "/");
        EXPECT_EQ(GetDevPath(1, lBuffer), 0u);
        EXPECT_EQ(GetTempPath(10, nullptr), 0u);
    }
    {
        TmpDirEnv lEnv("/var/tmp");
        char lBuffer[16];
        EXPECT_EQ(GetDevPath(16, lBuffer), 9u);
        EXPECT_STREQ(lBuffer, "/var/tmp/");
    }
}

TEST(KPathTest, TempNamesAreCreatedUniquelyAndPrivately) {
    vyntest::TempDir lDir;
    KString lFirst = GetTempName(lDir.Path().c_str(), "texfile");
    KString lSecond = GetTempName(lDir.Path().c_str(), "texfile");
    ASSERT_TRUE(lFirst.IsOK());
    ASSERT_TRUE(lSecond.IsOK());
    // Compared as strings, since comparing the character pointers would merely show two different
    // addresses.
    EXPECT_NE(std::string(lFirst.ToChars()), std::string(lSecond.ToChars()));
    std::string lPrefix = lDir.Path() + "/texfile";
    EXPECT_EQ(std::string(lFirst.ToChars()).compare(0, lPrefix.size(), lPrefix), 0);
    // The name is claimed at once, readable by the owner only.
    struct stat lStat;
    ASSERT_EQ(stat(lFirst.ToChars(), &lStat), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(lStat.st_mode & 0777, 0600u);

    // The suffix comes last in the name, so code that judges a file by its extension still
    // recognises it. The file is created here too.
    KString lTif = GetTempNameWithSuffix(lDir.Path().c_str(), "texfile", ".tif");
    ASSERT_TRUE(lTif.IsOK());
    EXPECT_TRUE(TestFileExtension(lTif.ToChars(), "tif"));
    EXPECT_TRUE(FileExist(lTif.ToChars()));

    // No directory: the temporary directory from the environment.
    {
        TmpDirEnv lEnv(lDir.Path().c_str());
        KString lDefault = GetTempName(nullptr, "p");
        ASSERT_TRUE(lDefault.IsOK());
        EXPECT_STREQ(ExtractDirectory(lDefault.ToChars()).ToChars(), lDir.Path().c_str());
    }
    // A prefix cannot lead the name out of the directory.
    EXPECT_FALSE(GetTempName(lDir.Path().c_str(), "../escape").IsOK());
    EXPECT_FALSE(GetTempName((lDir.Path() + "/missing").c_str(), "p").IsOK());
}

TEST(KPathTest, FgetsLineEnds) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("lines.txt");
    ASSERT_TRUE(vyntest::WriteText(lPath, "ab\r\ncd\ref\n"));
    // Binary mode keeps the carriage returns as they are in the file.
    FILE* lFile = fopen(lPath.c_str(), "rb");
    ASSERT_NE(lFile, nullptr);
    char lBuffer[10];
    // A line ends at "\n", at "\r\n" or at a lone "\r", and the ending stays in the buffer. A
    // plain fgets would return "cd\ref\n" as one line.
    EXPECT_STREQ(KFgets(lBuffer, 10, lFile), "ab\r\n");
    EXPECT_STREQ(KFgets(lBuffer, 10, lFile), "cd\r");
    EXPECT_STREQ(KFgets(lBuffer, 10, lFile), "ef\n");
    EXPECT_EQ(KFgets(lBuffer, 10, lFile), nullptr);
    EXPECT_EQ(KFgets(lBuffer, 0, lFile), nullptr);
    fclose(lFile);

    // No room for the "\n" of "\r\n": it starts the next line; long lines split.
    ASSERT_TRUE(vyntest::WriteText(lPath, "abc\r\nlonger line"));
    lFile = fopen(lPath.c_str(), "rb");
    ASSERT_NE(lFile, nullptr);
    char lSmall[5];
    // Five bytes hold four characters and the terminator: "abc\r" fills them, and the "\n" is left
    // for the next call.
    EXPECT_STREQ(KFgets(lSmall, 5, lFile), "abc\r");
    EXPECT_STREQ(KFgets(lSmall, 5, lFile), "\n");
    EXPECT_STREQ(KFgets(lSmall, 5, lFile), "long");
    EXPECT_STREQ(KFgets(lSmall, 5, lFile), "er l");
    EXPECT_STREQ(KFgets(lSmall, 5, lFile), "ine");
    EXPECT_EQ(KFgets(lSmall, 5, lFile), nullptr);
    fclose(lFile);
}

TEST(KPathTest, CopyFile) {
    vyntest::TempDir lDir;
    std::vector<uint8_t> lBytes(3 * 1048576 + 17);
    // The shift by 12 changes the pattern every 4096 bytes, so neighbouring blocks differ and a
    // repeated or skipped one shows up. The 17 extra bytes leave a last piece that fills no round
    // block size.
    for (size_t i = 0; i < lBytes.size(); ++i) lBytes[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    ASSERT_TRUE(vyntest::WriteBytes(lDir.File("big"), lBytes));
    // The destination comes first and the source second.
    EXPECT_TRUE(KCopyFile(lDir.File("big.copy").c_str(), lDir.File("big").c_str()));
    EXPECT_EQ(vyntest::DescribeDifference(lBytes, vyntest::ReadBytes(lDir.File("big.copy"))), "");

    // An empty file copies successfully.
    ASSERT_TRUE(vyntest::WriteBytes(lDir.File("empty"), {}));
    EXPECT_TRUE(KCopyFile(lDir.File("empty.copy").c_str(), lDir.File("empty").c_str()));
    EXPECT_TRUE(FileExist(lDir.File("empty.copy").c_str()));

    EXPECT_FALSE(KCopyFile(lDir.File("x").c_str(), lDir.File("missing").c_str()));
    EXPECT_FALSE(KCopyFile(lDir.File("no/such/dir").c_str(), lDir.File("big").c_str()));
    // Onto itself: refused, the file keeps its bytes.
    EXPECT_FALSE(KCopyFile(lDir.File("big").c_str(), lDir.File("big").c_str()));
    EXPECT_EQ(vyntest::ReadBytes(lDir.File("big")).size(), lBytes.size());
}

TEST(KPathTest, FileQueries) {
    vyntest::TempDir lDir;
    std::string lFile = lDir.File("f.txt");
    // A file that is not there, an empty name, null and a directory all count as not existing.
    EXPECT_FALSE(FileExist(lFile.c_str()));
    EXPECT_FALSE(FileExist(""));
    EXPECT_FALSE(FileExist(nullptr));
    EXPECT_FALSE(FileExist(lDir.Path().c_str()));
    ASSERT_TRUE(vyntest::WriteText(lFile, "x"));
    EXPECT_TRUE(FileExist(lFile.c_str()));
    EXPECT_FALSE(FileIsReadOnly(lFile.c_str()));
    chmod(lFile.c_str(), 0444);
    EXPECT_TRUE(FileIsReadOnly(lFile.c_str()));
    // A missing file is not reported as read-only, so this answer alone does not tell that a file
    // can be written.
    EXPECT_FALSE(FileIsReadOnly(lDir.File("missing").c_str()));
    EXPECT_EQ(GetFileSize(lFile.c_str()), 0);
    EXPECT_EQ(GetFileLastDate(lFile.c_str()), 0);
    EXPECT_STREQ(GetFileSizeString(lFile.c_str(), true).ToChars(), "0");
    EXPECT_STREQ(GetFileSizeString(lFile.c_str(), false).ToChars(), "0 bytes");
    EXPECT_STREQ(GetFileLastDateString(lFile.c_str()).ToChars(), "");
}

TEST(KPathTest, EnsureDirectoryExistance) {
    vyntest::TempDir lDir;
    std::string lFile = lDir.Path() + "/a/b/c/file.txt";
    // Creates the directories up to the last slash; what follows is taken as a file name and not
    // created. A path without a slash therefore needs nothing and succeeds.
    EXPECT_TRUE(KEnsureDirectoryExistance(lFile.c_str()));
    EXPECT_TRUE(KDirectoryExist((lDir.Path() + "/a/b/c").c_str()));
    EXPECT_FALSE(KDirectoryExist((lDir.Path() + "/a/b/c/file.txt").c_str()));
    EXPECT_TRUE(KEnsureDirectoryExistance(lFile.c_str()));  // already there
    EXPECT_TRUE(KEnsureDirectoryExistance("noslash"));
    EXPECT_TRUE(KDirectoryExist(""));

    // A plain file in the way: the failure is reported.
    ASSERT_TRUE(vyntest::WriteText(lDir.File("plain"), "x"));
    EXPECT_FALSE(KEnsureDirectoryExistance((lDir.Path() + "/plain/sub/f.txt").c_str()));
    EXPECT_FALSE(KEnsureDirectoryExistance(nullptr));
}

TEST(KPathTest, DirectoryRemoveKeepsLinkTargets) {
    vyntest::TempDir lDir;
    std::string lOutside = lDir.Path() + "/outside";
    std::string lTree = lDir.Path() + "/tree";
    // The closing "/x" is there because the last component is not created; it makes "keep" the
    // deepest directory.
    ASSERT_TRUE(KEnsureDirectoryExistance((lOutside + "/keep/x").c_str()));
    ASSERT_TRUE(vyntest::WriteText(lOutside + "/keep/precious.txt", "keep me"));
    ASSERT_TRUE(vyntest::WriteText(lOutside + "/lone.txt", "keep me too"));
    ASSERT_TRUE(KEnsureDirectoryExistance((lTree + "/sub/deeper/x").c_str()));
    ASSERT_TRUE(vyntest::WriteText(lTree + "/top.txt", "t"));
    ASSERT_TRUE(vyntest::WriteText(lTree + "/sub/deeper/f.txt", "f"));
    // Three kinds of link inside the tree: to a directory, to a file and to nothing. Removal must
    // delete the links themselves; following the first would empty "keep" outside the tree.
    ASSERT_EQ(symlink((lOutside + "/keep").c_str(), (lTree + "/sub/linkdir").c_str()), 0);
    ASSERT_EQ(symlink((lOutside + "/lone.txt").c_str(), (lTree + "/linkfile").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent/target", (lTree + "/dangling").c_str()), 0);

    // Not recursive: the sub-directory stays, so the removal fails (true).
    EXPECT_TRUE(KDirectoryRemove(lTree.c_str(), false));
    EXPECT_TRUE(KDirectoryExist((lTree + "/sub").c_str()));
    // The plain file is gone although the call failed, so a failed removal may already have
    // deleted part of the contents.
    EXPECT_FALSE(FileExist((lTree + "/top.txt").c_str()));

    // False means success: the tree is gone, including the links, and the checks below confirm
    // that their targets still exist.
    EXPECT_FALSE(KDirectoryRemove(lTree.c_str(), true));
    EXPECT_FALSE(KDirectoryExist(lTree.c_str()));
    EXPECT_EQ(vyntest::ReadText(lOutside + "/keep/precious.txt"), "keep me");
    EXPECT_EQ(vyntest::ReadText(lOutside + "/lone.txt"), "keep me too");
    EXPECT_TRUE(KDirectoryExist((lOutside + "/keep").c_str()));

    // A link given as the directory itself is not followed either.
    ASSERT_EQ(symlink((lOutside + "/keep").c_str(), (lDir.Path() + "/toplink").c_str()), 0);
    EXPECT_TRUE(KDirectoryRemove((lDir.Path() + "/toplink").c_str(), true));
    EXPECT_EQ(vyntest::ReadText(lOutside + "/keep/precious.txt"), "keep me");

    // A missing directory and a null path count as failures as well, so true does not prove that
    // something is still there.
    EXPECT_TRUE(KDirectoryRemove((lDir.Path() + "/missing").c_str(), true));
    EXPECT_TRUE(KDirectoryRemove(nullptr, true));
}

TEST(KPathTest, DirectoryRename) {
    vyntest::TempDir lDir;
    ASSERT_TRUE(KEnsureDirectoryExistance((lDir.Path() + "/from/x").c_str()));
    // False means success, as with KDirectoryRemove. The second rename fails with true because
    // "from" has already been moved.
    EXPECT_FALSE(KDirectoryRename((lDir.Path() + "/from").c_str(), (lDir.Path() + "/to").c_str()));
    EXPECT_TRUE(KDirectoryExist((lDir.Path() + "/to").c_str()));
    EXPECT_TRUE(KDirectoryRename((lDir.Path() + "/from").c_str(), (lDir.Path() + "/again").c_str()));
}
