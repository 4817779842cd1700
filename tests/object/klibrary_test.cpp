/*
 * Checks how shared libraries are recognised by file name, scanned from a directory, initialised,
 * looked up and released through a process-wide cache. The first tests need no real library; the
 * fixture tests copy prebuilt ones into a temporary directory under telling names, then watch the
 * cache count, the loader's own view and the call counters in KLibraryFixtureLog. Integer results
 * follow one pattern: 0 is success and 1 is failure. Libraries a test loads are noted through
 * Loaded so that TearDown can free them, because the cache outlives the test.
 */
#include "object/klibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/object/fixtures/klibraryfixture.h"
#include "tests/support/testsupport.h"

namespace {

// A name qualifies if something precedes ".so" and nothing follows it but groups of a dot and
// digits. So "libx.so.1.22" passes, while "x.so..1" has an empty group, "x.so.1a" a letter and
// ".so.1" no stem. Case matters, and null is simply no library.
TEST(LibraryFileName, OnlyLibraryNamesQualify) {
    struct Case {
        char const* mName;
        bool mIsLibrary;
    } const kCases[] = {
        {"libx.so", true},      {"libx.so.1", true},     {"libx.so.1.22", true}, {"a.so.so", true},
        {"x.so.txt", false},    {"x.sox", false},        {"x.so.", false},       {"x.so.1a", false},
        {"x.so..1", false},     {"libso", false},        {".so", false},         {".so.1", false},
        {"x.SO", false},        {"notes.so.bak", false}, {"", false},            {nullptr, false},
    };
    // The message replaces a null name with text, since a null char pointer must not be streamed.
    for (Case const& lCase : kCases)
        EXPECT_EQ(lCase.mIsLibrary, Object_IsLibraryFileName(lCase.mName)) << (lCase.mName ? lCase.mName : "null");
}

TEST(LibraryScan, ProgressTextNamesTheFile) {
    EXPECT_STREQ("Initialization... (libx.so.1)", Object_LibraryInitMessage("libx.so.1").ToChars());
    EXPECT_STREQ("Initialization... ()", Object_LibraryInitMessage(nullptr).ToChars());
}

TEST(LibraryScan, DirectoryThatCannotBeOpenedFails) {
    vyntest::TempDir lDir;
    EXPECT_EQ(1, Object_LibrariesInit(lDir.File("missing").c_str(), nullptr));
    EXPECT_EQ(1, Object_LibrariesInit(nullptr, nullptr));
    // The listing has no error code: a missing directory and an empty one both give null.
    EXPECT_EQ(nullptr, Object_LibraryGet(lDir.File("missing").c_str(), 0, nullptr));
    // An empty directory is no failure.
    EXPECT_EQ(0, Object_LibrariesInit(lDir.Path().c_str(), nullptr));
    EXPECT_EQ(nullptr, Object_LibraryGet(lDir.Path().c_str(), 0, nullptr));
}

TEST(LibraryCache, MissingLibraries) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("absent.so");
    EXPECT_EQ(nullptr, KDlOpen(lPath.c_str()));
    EXPECT_EQ(1, Object_LibraryLoad(lPath.c_str()));
    EXPECT_EQ(1, Object_LibraryInit(lPath.c_str(), nullptr));
    EXPECT_EQ(nullptr, Object_LibraryGetProcAddress(lPath.c_str(), "LIBRARY_INIT"));
    // Freeing a path that was never opened reports failure, as there is no cache entry to close.
    EXPECT_EQ(1, Object_LibraryFree(lPath.c_str()));
    EXPECT_EQ(nullptr, KDlOpen(nullptr));
    EXPECT_EQ(1, Object_LibraryFree(nullptr));
}

#ifdef VYN_LIBRARY_FIXTURE_DIR

std::string Fixture(char const* pName) { return std::string(VYN_LIBRARY_FIXTURE_DIR) + "/" + pName; }

// Copies the bytes under a new name, so the same library content can be tried under names that
// should and should not qualify.
bool CopyFixture(char const* pFixture, std::string const& pTo) {
    return vyntest::WriteBytes(pTo, vyntest::ReadBytes(Fixture(pFixture)));
}

// Asks the loader itself, not the cache. RTLD_NOLOAD gives a handle only if the library is already
// loaded, but that handle counts as a reference, so it must be closed or the check would keep the
// library in memory.
bool IsLoaded(std::string const& pPath) {
    void* lHandle = dlopen(pPath.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (lHandle) dlclose(lHandle);
    return lHandle != nullptr;
}

typedef int (*AnswerFunction)();

// A directory of library files and of files that only look like them.
struct LibraryDirTest : ::testing::Test {
    void SetUp() override {
        for (char const* lName : {"libok.so", "libok.so.2"}) ASSERT_TRUE(CopyFixture("libinitok.so", File(lName)));
        for (char const* lName : {"x.so.txt", "libtrap.so.bak", "trap.sox", "trap.so.1a"})
            ASSERT_TRUE(CopyFixture("x.so.txt", File(lName)));
        // The name lacks ".so", so scans pass over it, yet it can still be loaded by its full
        // path.
        ASSERT_TRUE(CopyFixture("libnoinit.so", File("noinit.lib")));
        // A directory named like a library is no library.
        ASSERT_EQ(0, mkdir(File("dir.so").c_str(), 0700));
    }
    // Runs before mDir is destroyed. Paths that the test already freed just return 1 here, which
    // is ignored.
    void TearDown() override {
        for (std::string const& lPath : mLoaded) Object_LibraryFree(lPath.c_str());
    }
    std::string File(char const* pName) { return mDir.File(pName); }
    // Notes the path for TearDown and returns it, so it can wrap the argument of the call that
    // loads the file. Noting a path twice is harmless in a set.
    std::string Loaded(char const* pName) {
        mLoaded.insert(File(pName));
        return File(pName);
    }

    vyntest::TempDir mDir;
    std::set<std::string> mLoaded;
};

TEST_F(LibraryDirTest, ScanInitialisesOnlyLibraryFiles) {
    Loaded("libok.so");
    Loaded("libok.so.2");
    KLibraryFixtureLog lLog;
    // Counts are compared with this starting value because other libraries may already be in the
    // cache.
    int lBefore = Object_GetLoadedLibraryCount();
    EXPECT_EQ(0, Object_LibrariesInit(mDir.Path().c_str(), reinterpret_cast<IError*>(&lLog)));
    EXPECT_EQ(2, lLog.mOkCalls);
    EXPECT_EQ(0, lLog.mTrapCalls);
    EXPECT_EQ(lBefore + 2, Object_GetLoadedLibraryCount());
    for (char const* lName : {"x.so.txt", "libtrap.so.bak", "trap.sox", "trap.so.1a"})
        EXPECT_FALSE(IsLoaded(File(lName))) << lName;

    // A failing initialisation makes the scan fail; the others still run.
    ASSERT_TRUE(CopyFixture("libinitfail.so", Loaded("libfail.so")));
    // Starts the counters afresh. The two good libraries are still cached from the first scan, yet
    // mOkCalls reaches 2 again: a scan calls the initialisation of cached libraries as well.
    lLog = KLibraryFixtureLog();
    EXPECT_EQ(1, Object_LibrariesInit(mDir.Path().c_str(), reinterpret_cast<IError*>(&lLog)));
    EXPECT_EQ(2, lLog.mOkCalls);
    EXPECT_EQ(1, lLog.mFailCalls);
    EXPECT_EQ(0, lLog.mTrapCalls);

    // So does a library without an initialisation entry.
    std::remove(File("libfail.so").c_str());
    ASSERT_TRUE(CopyFixture("libnoinit.so", Loaded("libnoinit.so")));
    EXPECT_EQ(1, Object_LibrariesInit(mDir.Path().c_str(), nullptr));
}

TEST_F(LibraryDirTest, LibraryGetListsTheScannedFiles) {
    // A set, because the order in which a directory yields its files is not fixed.
    std::set<std::string> lNames;
    int lIndex = 0;
    while (char const* lName = Object_LibraryGet(mDir.Path().c_str(), lIndex, nullptr)) {
        lNames.insert(lName);
        ++lIndex;
    }
    EXPECT_EQ((std::set<std::string>{"libok.so", "libok.so.2"}), lNames);
    EXPECT_EQ(nullptr, Object_LibraryGet(mDir.Path().c_str(), -1, nullptr));
    // Two files qualify, at indexes 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(nullptr, Object_LibraryGet(mDir.Path().c_str(), 2, nullptr));
    // Listing loads nothing.
    EXPECT_FALSE(IsLoaded(File("libok.so")));
}

TEST_F(LibraryDirTest, FreeClosesOnlyWhatTheCacheOpened) {
    std::string lPath = File("libok.so");
    // Not loaded: freeing neither loads nor closes anything.
    EXPECT_EQ(1, Object_LibraryFree(lPath.c_str()));
    EXPECT_FALSE(IsLoaded(lPath));

    int lBefore = Object_GetLoadedLibraryCount();
    EXPECT_EQ(0, Object_LibraryLoad(Loaded("libok.so").c_str()));
    EXPECT_TRUE(IsLoaded(lPath));
    // This open hits the cache and takes no further reference that needs its own release: the
    // single free below unloads the library.
    void* lHandle = KDlOpen(lPath.c_str());
    EXPECT_NE(nullptr, lHandle);
    EXPECT_EQ(lBefore + 1, Object_GetLoadedLibraryCount()) << "a second open uses the cache";

    EXPECT_EQ(0, Object_LibraryFree(lPath.c_str()));
    EXPECT_EQ(lBefore, Object_GetLoadedLibraryCount());
    EXPECT_FALSE(IsLoaded(lPath));
    // The entry is gone, so a second free fails, and it must not load the file again just to close
    // it.
    EXPECT_EQ(1, Object_LibraryFree(lPath.c_str()));
    EXPECT_FALSE(IsLoaded(lPath));
}

TEST_F(LibraryDirTest, InitAndSymbols) {
    KLibraryFixtureLog lLog;
    EXPECT_EQ(0, Object_LibraryInit(Loaded("libok.so").c_str(), reinterpret_cast<IError*>(&lLog)));
    EXPECT_EQ(1, lLog.mOkCalls);
    EXPECT_EQ(1, Object_LibraryInit(Loaded("noinit.lib").c_str(), nullptr)) << "no LIBRARY_INIT";

    auto lAnswer = reinterpret_cast<AnswerFunction>(Object_LibraryGetProcAddress(File("noinit.lib").c_str(),
                                                                                   "FixtureAnswer"));
    ASSERT_NE(nullptr, lAnswer);
    EXPECT_EQ(7, lAnswer());
    // A missing symbol and a null symbol name both give null, even though the library itself can
    // be opened.
    EXPECT_EQ(nullptr, Object_LibraryGetProcAddress(File("noinit.lib").c_str(), "NoSuchSymbol"));
    EXPECT_EQ(nullptr, Object_LibraryGetProcAddress(File("noinit.lib").c_str(), nullptr));
}

TEST_F(LibraryDirTest, GetProcNamesALibraryInTheDirectory) {
    ASSERT_TRUE(CopyFixture("libnoinit.so", File("libplain.so")));
    char const* lDir = mDir.Path().c_str();
    // The answer tells which file was opened: "libplain.so" is a copy of the fixture that returns
    // 7, "libok.so.2" of one that returns 42. Neither returns 0, which leaves 0 free to mean that
    // no symbol is expected.
    struct Case {
        char const* mLibrary;
        int mAnswer;  // 0: no symbol expected
    } const kCases[] = {
        {"libplain", 7},             // ".so" is added
        {"libplain.so", 7},          // taken as it is
        {"libok.so.2", 42},          // holds ".so": taken as it is
        {"libok.so.2.so", 0},        // no such file
        {"noinit.lib", 0},           // "noinit.lib.so" does not exist
        {"../x/libplain.so", 0},     // a name, not a path
        {"sub/libplain", 0},
    };
    for (Case const& lCase : kCases) {
        auto lAnswer = reinterpret_cast<AnswerFunction>(Object_LibraryGetProc(lDir, lCase.mLibrary, "FixtureAnswer"));
        if (lCase.mAnswer == 0) {
            EXPECT_EQ(nullptr, lAnswer) << lCase.mLibrary;
        } else {
            // ASSERT rather than EXPECT, because the next line calls through the pointer.
            ASSERT_NE(nullptr, lAnswer) << lCase.mLibrary;
            EXPECT_EQ(lCase.mAnswer, lAnswer()) << lCase.mLibrary;
        }
    }
    EXPECT_EQ(nullptr, Object_LibraryGetProc(lDir, "libplain", "NoSuchSymbol"));
    EXPECT_EQ(nullptr, Object_LibraryGetProc(nullptr, "libplain", "FixtureAnswer"));
}

#else

// Reports a visible skip when the fixture directory is not defined, so the absent tests do not go
// unnoticed.
TEST(LibraryScan, FixturesNotBuilt) { GTEST_SKIP() << "tests/object/fixtures.cmake is not included"; }

#endif

}  // namespace
