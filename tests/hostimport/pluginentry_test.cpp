// The entry points linked into the test program: the plug-in directory
// search on scratch directories, the private fallback, the registrations
// and their order, a refused translator, and what unloading releases.
#include "hostimport/pluginentry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host/vynveskuserparams.h"
#include "hostimport/commandimportbase.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/base/kbaselib.h"
#include "kernel/io/vynlogfile.h"
#include "tests/hostimport/plugincommands.h"
#include "vesk/mfnplugin.h"
#include "vesk/mglobal.h"
#include "vesk/mpxfiletranslator.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

namespace vynsdk_400 {
namespace {

// Restores an environment variable on destruction.
class ScopedEnv {
public:
    // The old value is copied before anything changes, because the text getenv returned may be
    // overwritten by setenv. A null pValue removes the variable, while an empty string sets it to
    // empty; the directory search is tested with both.
    ScopedEnv(char const* pName, char const* pValue) : mName(pName) {
        char const* lOld = getenv(pName);
        mHad = lOld != nullptr;
        if (mHad) mOld = lOld;
        if (pValue)
            setenv(pName, pValue, 1);
        else
            unsetenv(pName);
    }
    // A variable that was absent is removed again rather than set to empty. Nested instances
    // unwind in reverse order, so each one puts back what it found.
    ~ScopedEnv() {
        if (mHad)
            setenv(mName.c_str(), mOld.c_str(), 1);
        else
            unsetenv(mName.c_str());
    }

private:
    std::string mName, mOld;
    // Tells a variable that was unset from one that was set to an empty text; mOld is empty in
    // both cases.
    bool mHad = false;
};

// Creator callback with which a second plug-in claims the translator name before the tested one
// can.
void* OtherTranslator() { return new MPxFileTranslator; }

// The library directories, the user parameters and the shared importer are process-wide, so the
// fixture saves or resets them around each test. Scratch directories hold the search candidates,
// and the session's home directory holds the fallback.
class PluginEntry : public vesktest::VeskTest {
protected:
    void SetUp() override {
        mOldMaster = KLib_GetMasterDirectory();
        mOldConfig = KLib_GetConfigDirectory();
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion, so everything is released here whatever the
        // test reached, including plug-ins it never made.
        CommandImportBase::ReleaseImporter();
        vesk::ReleaseInProcessPlugin("vynvesk");
        vesk::ReleaseInProcessPlugin("other");
        KLib_SetMasterDirectory(mOldMaster.c_str());
        KLib_SetConfigDirectory(mOldConfig.c_str());
        VynVeskUserParams::Instance().Reset();
    }
    // A directory below the scratch one, with the given files in it.
    std::string Dir(std::string const& pName, std::vector<std::string> const& pFiles, mode_t pMode = 0755) {
        std::string const lPath = mScratch.Path() + "/" + pName;
        mkdir(lPath.c_str(), 0755);
        for (std::string const& lFile : pFiles) EXPECT_TRUE(vyntest::WriteText(lPath + "/" + lFile, "x"));
        // The mode is set last: without the owner's write bit the files above could not be created
        // by an ordinary user. It also makes the bits exact, since mkdir's are cut by the umask.
        chmod(lPath.c_str(), pMode);
        return lPath;
    }
    std::string Fallback() const { return mSession.HomeDir() + "/.vynvesk/"; }

    vyntest::TempDir mScratch;
    std::string mOldMaster, mOldConfig;
};

TEST_F(PluginEntry, DirectorySearchTable) {
    std::string const lPlain = Dir("plain", {"vynvesk.so"});
    std::string const lUpper = Dir("upper", {"VYNVESK.SO"});
    std::string const lVersioned = Dir("versioned", {"vynvesk.so.6"});
    std::string const lShort = Dir("short", {"vyn.so"});
    std::string const lBare = Dir("bare", {"vynvesk"});
    std::string const lOther = Dir("other", {"vynveskextra.so"});
    std::string const lEmpty = Dir("empty", {});
    // Owned by the user with no write bit: skipped even with group and
    // others write bits set.
    std::string const lLocked = Dir("locked", {"vynvesk.so"}, 0577);
    struct Case {
        std::string path;
        std::string expected;
    };
    std::string const lFallback = Fallback();
    // A match needs the plug-in's name at the start, in either case, and ".so" at the very end:
    // "vynveskextra.so" counts, "vynvesk.so.6" and "vyn.so" do not. Entries are tried from left to
    // right, and empty, missing or unwritable ones are passed over. A slash is appended without
    // looking for one, hence the "//" row.
    Case const lCases[] = {
        {"", lFallback},
        {";;;", lFallback},
        {lPlain, lPlain + "/"},
        {lPlain + "/", lPlain + "//"},
        {lUpper, lUpper + "/"},
        {lVersioned, lFallback},
        {lShort + ";" + lBare, lFallback},
        {lOther, lOther + "/"},
        {lEmpty + ";;" + lUpper, lUpper + "/"},
        {lUpper + ";" + lPlain, lUpper + "/"},
        {lLocked + ";" + lPlain, lPlain + "/"},
        {mScratch.Path() + "/missing;" + lPlain, lPlain + "/"},
    };
    for (Case const& c : lCases) {
        ScopedEnv lEnv("VESK_PLUG_IN_PATH", c.path.c_str());
        EXPECT_EQ(std::string(DetermineMasterDirectory().ToChars()), c.expected) << c.path;
    }
    // Unset is a separate case from the empty path in the table, and must also end at the
    // fallback.
    ScopedEnv lUnset("VESK_PLUG_IN_PATH", nullptr);
    EXPECT_EQ(std::string(DetermineMasterDirectory().ToChars()), lFallback);
}

TEST_F(PluginEntry, RelativeEntriesBecomeAbsolute) {
    Dir("rel", {"vynvesk.so"});
    char lCwd[4096];
    ASSERT_NE(getcwd(lCwd, sizeof(lCwd)), nullptr);
    // The working directory is process-wide. The search has to run while it points at the scratch
    // directory, and it is put back before the result is compared.
    ASSERT_EQ(chdir(mScratch.Path().c_str()), 0);
    std::string lFound;
    {
        ScopedEnv lEnv("VESK_PLUG_IN_PATH", "rel");
        lFound = DetermineMasterDirectory().ToChars();
    }
    ASSERT_EQ(chdir(lCwd), 0);
    char lReal[4096];
    // getcwd reports a path with links resolved, so the expected text is resolved too; otherwise a
    // scratch directory reached through a link would not compare equal.
    ASSERT_NE(realpath(mScratch.Path().c_str(), lReal), nullptr);
    EXPECT_EQ(lFound, std::string(lReal) + "/rel/");
}

TEST_F(PluginEntry, WritableMeansWriteAndSearchBits) {
    struct Case {
        mode_t mode;
        bool writable;
    };
    // Both the owner's write and search bits are needed: 0300 passes without read, 0600 fails for
    // want of search, and 0077 fails although group and others may do everything.
    Case const lCases[] = {{0700, true}, {0300, true}, {0500, false}, {0600, false}, {0077, false}, {0755, true}};
    for (Case const& c : lCases) {
        std::string const lPath = Dir("w" + std::to_string(c.mode), {}, c.mode);
        KString lText(lPath.c_str());
        EXPECT_EQ(IsDirWritable(lText), c.writable) << std::oct << c.mode;
        // Modes such as 0300 and 0600 keep an ordinary owner from listing or entering the
        // directory, so access is given back for the cleanup.
        chmod(lPath.c_str(), 0755);
    }
    KString lMissing((mScratch.Path() + "/none").c_str());
    EXPECT_FALSE(IsDirWritable(lMissing));
}

// The fallback is made private; one that others could have prepared or may
// write is refused for a fresh unique directory, and the host is warned.
TEST_F(PluginEntry, PrivateFallbackDirectory) {
    // Steers the replacement directories into the scratch directory, where their names can be
    // checked. It stays in force for the case without a home at the end.
    ScopedEnv lTmp("TMPDIR", mScratch.Path().c_str());
    KString lWarning;
    std::string const lMade = PrivateFallbackDirectory(lWarning).ToChars();
    EXPECT_EQ(lMade, Fallback());
    EXPECT_TRUE(lWarning.IsEmpty());
    struct stat lInfo;
    ASSERT_EQ(stat(lMade.c_str(), &lInfo), 0);
    EXPECT_EQ(lInfo.st_mode & 0777, 0700u);

    struct Case {
        char const* what;
        // Receives an empty directory of mode 0700, which would be accepted, and breaks one
        // property, so the warning can have only that cause.
        std::function<void(std::string const&)> spoil;
        char const* why;
    };
    Case const lCases[] = {
        {"writable by others", [](std::string const& p) { chmod(p.c_str(), 0777); }, "writable by others"},
        {"a link", [this](std::string const& p) {
             rmdir(p.c_str());
             // The link's target is itself a private directory of the same user, so a check that
             // followed the link would find nothing to refuse.
             mkdir((mScratch.Path() + "/target").c_str(), 0700);
             symlink((mScratch.Path() + "/target").c_str(), p.c_str());
         }, "not a directory"},
        {"another owner", [](std::string const& p) { chown(p.c_str(), 12345, 12345); }, "owned by another user"},
    };
    for (Case const& c : lCases) {
        SCOPED_TRACE(c.what);
        std::string const lDir = mSession.HomeDir() + "/.vynvesk";
        // The previous case left either a link or an empty directory. One of these two calls
        // removes it and the other fails without effect.
        unlink(lDir.c_str());
        rmdir(lDir.c_str());
        mkdir(lDir.c_str(), 0700);
        c.spoil(lDir);
        if (std::string(c.what) == "another owner" && geteuid() != 0) continue;  // only root gives files away
        std::string const lFresh = PrivateFallbackDirectory(lWarning).ToChars();
        EXPECT_NE(std::string(lWarning.ToChars()).find(c.why), std::string::npos) << lWarning.ToChars();
        // The 9 is the length of "/vynvesk-". Only this prefix is compared, because the rest of
        // the name is chosen afresh for each directory.
        EXPECT_EQ(lFresh.compare(0, mScratch.Path().size() + 9, mScratch.Path() + "/vynvesk-"), 0) << lFresh;
        ASSERT_EQ(lstat(lFresh.c_str(), &lInfo), 0);
        EXPECT_TRUE(S_ISDIR(lInfo.st_mode));
        EXPECT_EQ(lInfo.st_mode & 0777, 0700u);
    }

    // Without a home, a per-user directory of the temporary directory.
    ScopedEnv lNoHome("HOME", nullptr);
    // The name ends in the effective user id, so user 1000 gets "vynvesk-1000/" in the temporary
    // directory.
    std::string const lTmpOwn = PrivateFallbackDirectory(lWarning).ToChars();
    EXPECT_EQ(lTmpOwn, mScratch.Path() + "/vynvesk-" + std::to_string(geteuid()) + "/");
}

// The log in the master directory: created for the user alone, never
// written through a link planted at its name.
TEST_F(PluginEntry, LogFileIsPrivateAndNotFollowed) {
    std::string const lDir = Dir("master", {}, 0700) + "/";
    KLib_SetMasterDirectory(lDir.c_str());
    {
        VynLogFile lLog("vynvesklog.txt", "title", true, true);
        lLog += "one line";
    }
    struct stat lInfo;
    ASSERT_EQ(stat((lDir + "vynvesklog.txt").c_str(), &lInfo), 0);
    EXPECT_EQ(lInfo.st_mode & 0777, 0600u);
    std::string const lVictim = mScratch.File("victim.txt");
    ASSERT_TRUE(vyntest::WriteText(lVictim, "keep"));
    // The link has to be in place before the log is constructed. Afterwards the log must report
    // that it is not writing, and the target must keep its text.
    ASSERT_EQ(symlink(lVictim.c_str(), (lDir + "linked.txt").c_str()), 0);
    VynLogFile lLinked("linked.txt", "title", true, false);
    lLinked += "never";
    EXPECT_FALSE(lLinked.OutputLog());
    EXPECT_EQ(vyntest::ReadText(lVictim), "keep");
}

TEST_F(PluginEntry, RegistersTranslatorThenCommandsInTableOrder) {
    auto const& kExpected = vyntest::kPluginCommands;
    ASSERT_EQ(GetVynVeskCommandCount(), 26);
    for (int i = 0; i < 26; ++i) EXPECT_STREQ(GetVynVeskCommand(i).mName, kExpected[i]);

    Dir("plugins", {"vynvesk.so"});
    ScopedEnv lEnv("VESK_PLUG_IN_PATH", (mScratch.Path() + "/plugins").c_str());
    MObject lPlugin = vesk::InProcessPlugin("vynvesk");
    // Drops earlier calls, so the count below covers initializePlugin alone.
    vesk::ClearRecord();
    ASSERT_TRUE(initializePlugin(lPlugin));
    // Translator first, then the commands, in table order.
    std::vector<std::string> lCalls;
    for (vesk::RecordEntry const& e : vesk::Record())
        if (e.kind == vesk::RecordEntry::kApi && e.text.rfind("MFnPlugin::register", 0) == 0) lCalls.push_back(e.text);
    // One translator and 26 commands. The prefix test above takes in both kinds of registration,
    // and "deregister" calls do not match it.
    ASSERT_EQ(lCalls.size(), 27u);
    EXPECT_EQ(lCalls[0], "MFnPlugin::registerFileTranslator");
    for (char const* lName : kExpected) EXPECT_TRUE(vesk::CommandExists(lName)) << lName;
    EXPECT_FALSE(vesk::CommandExists("VYNExportInAscii"));
    EXPECT_TRUE(vesk::TranslatorExists("Vyn"));
    MFnPlugin lFn;
    ASSERT_TRUE(lFn.setObject(lPlugin));
    EXPECT_EQ(lFn.vendor(), "Quarn");
    EXPECT_EQ(lFn.version(), "6.0");
    EXPECT_EQ(lFn.apiVersion(), "5.0");
    EXPECT_STREQ(KLib_GetMasterDirectory(), (mScratch.Path() + "/plugins/").c_str());
    EXPECT_STREQ(KLib_GetConfigDirectory(), KLib_GetMasterDirectory());
    // A take query without an open file fails plainly.
    EXPECT_TRUE(vesktest::CmdFails("VYNGetTakeCount"));
    EXPECT_EQ(vesk::Errors().back(), "No VYN file to query. Use command VYNRead first.");

    ASSERT_TRUE(uninitializePlugin(lPlugin));
    EXPECT_EQ(lFn.vendor(), "Unknown");
    for (char const* lName : kExpected) EXPECT_FALSE(vesk::CommandExists(lName)) << lName;
    EXPECT_FALSE(vesk::TranslatorExists("Vyn"));
}

// With "Vyn" taken no command is registered; an exit that cannot remove the
// translator leaves the commands in place.
TEST_F(PluginEntry, RefusedTranslatorRegistersNothing) {
    MObject lOther = vesk::InProcessPlugin("other");
    MFnPlugin lOtherFn(lOther);
    // The name must be taken before initializePlugin runs, so that its first registration is the
    // one refused.
    ASSERT_TRUE(lOtherFn.registerFileTranslator("Vyn", "", OtherTranslator, nullptr, nullptr, false));
    MObject lPlugin = vesk::InProcessPlugin("vynvesk");
    MStatus const lStatus = initializePlugin(lPlugin);
    EXPECT_FALSE(lStatus);
    for (int i = 0; i < GetVynVeskCommandCount(); ++i) EXPECT_FALSE(vesk::CommandExists(GetVynVeskCommand(i).mName));
    EXPECT_EQ(vesk::Errors().back().rfind("registerFileTranslator", 0), 0u) << vesk::Errors().back();
    // "Vyn" still belongs to the other plug-in, so removing it on behalf of this one fails, and
    // the failure is returned to the caller.
    EXPECT_FALSE(uninitializePlugin(lPlugin));
    EXPECT_EQ(vesk::Errors().back().rfind("deregisterFileTranslator", 0), 0u) << vesk::Errors().back();
    lOtherFn.deregisterFileTranslator("Vyn");
}

// Unloading deletes the driver a window kept open.
TEST_F(PluginEntry, ExitReleasesTheSharedDriver) {
    MObject lPlugin = vesk::InProcessPlugin("vynvesk");
    ASSERT_TRUE(initializePlugin(lPlugin));
    CommandImportBase::smImporter = new VynVeskImport;
    ASSERT_TRUE(uninitializePlugin(lPlugin));
    // TearDown calls ReleaseImporter once more, so the pointer must not be left on the deleted
    // driver.
    EXPECT_EQ(CommandImportBase::smImporter, nullptr);
}

}  // namespace
}  // namespace vynsdk_400
