// "VYNImport" and "VYNExport" in the stand-in host: the argument walk, the
// take rule, the shared driver kept and released, failures never reported
// as success, and the unsaved-changes rule of an import into a new scene.
#include "hostimport/commandimport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/vynveskhostinterface.h"
#include "hostimport/import/vynveskimport.h"
#include "hostimport/vynvesktranslator.h"
#include "tests/hostimport/hostimporttest.h"

namespace vynsdk_400 {
namespace {

class ImportCommand : public HostImportTest {
protected:
    void SetUp() override {
        HostImportTest::SetUp();
        for (int i = 0; i <= 3; ++i) {
            mTakes[i] = mFiles.File("takes" + std::to_string(i) + ".vyn");
            ASSERT_TRUE(WriteTakeFile(mTakes[i], i));
            ASSERT_EQ(TakeCountOf(mTakes[i]), i);
        }
    }
    // The file name as a literal of the command language.
    static std::string Lit(std::string const& pText) { return QuoteForCommand(pText.c_str()).ToChars(); }

    std::string mTakes[4];
};

// Each row: arguments after "VYNImport", status code, the error it shows
// (empty: none), whether the result is "Success".
TEST_F(ImportCommand, ArgumentTable) {
    std::string const lOne = Lit(mTakes[1]), lThree = Lit(mTakes[3]);
    std::string const lMissing = Lit(mFiles.File("missing.vyn"));
    char const kUsage[] = "Use syntax: VYNImport -f \"filename\" [-t take_index_zero_based]";
    struct Case {
        std::string args;
        int status;
        std::string error;
        bool success;
    };
    Case const lCases[] = {
        {"-f " + lOne, 0, "", true},
        {"-file " + lOne + " -caller \"Someone\"", 0, "", true},
        {"-f " + lOne + " -caller \"VYNVeskTranslator\"", 0, "", true},
        {"-caller \"VYNVeskTranslator\" -f " + lOne, 1, kUsage, false},
        {"-f", 1, kUsage, false},
        {"", 1, kUsage, false},
        {"-f " + lOne + " -t", 0, "", true},
        {"-t 1 -f " + lThree, 0, "", true},
        {"-take 2 -file " + lThree, 0, "", true},
        {"-f " + lThree + " -t -3", 0, "", true},
        {"-f " + lThree + " -t 3", 7, "VYNImport error: take not found.", false},
        {"-f " + lThree + " -t many", 1, kUsage, false},
        {"-f " + lMissing, 7, "VYNImport error: file not found: " + mFiles.File("missing.vyn") + ".", false},
        {"-t -f " + lOne, 1, kUsage, false},
    };
    for (Case const& c : lCases) {
        SCOPED_TRACE(c.args);
        size_t const lErrors = vesk::Errors().size();
        std::string lResult;
        EXPECT_EQ(Run("VYNImport " + c.args, &lResult), c.status);
        EXPECT_EQ(lResult == "Success", c.success);
        if (c.error.empty())
            EXPECT_EQ(vesk::Errors().size(), lErrors) << LastError();
        else
            EXPECT_NE(LastError().find(c.error), std::string::npos) << LastError();
        CommandImportBase::ReleaseImporter();
    }
}

// The take each count and index give, and what the importer is told.
TEST_F(ImportCommand, TakeTable) {
    int const kNone = -1, kRefused = CommandImport::kNoSuchTake;
    int const lGiven[] = {-1, 0, 1, 2, -3};
    int const lExpected[4][5] = {
        {kNone, kRefused, kRefused, kRefused, kNone},
        {kNone, 0, kRefused, kRefused, kNone},
        {0, 0, 1, kRefused, 0},
        {0, 0, 1, 2, 0},
    };
    for (int lCount = 0; lCount <= 3; ++lCount) {
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE("takes " + std::to_string(lCount) + ", -t " + std::to_string(lGiven[k]));
            int const lTake = CommandImport::ResolveTake(lGiven[k], lCount);
            EXPECT_EQ(lTake, lExpected[lCount][k]);
            std::string const lCommand = "VYNImport -f " + Lit(mTakes[lCount]) + (lGiven[k] == -1 ? "" : " -t " + std::to_string(lGiven[k]));
            EXPECT_EQ(Run(lCommand), lTake == kRefused ? 7 : 0) << LastError();
            CommandImportBase::ReleaseImporter();
            if (lTake == kRefused) continue;
            VynVeskImport lDriver;
            ASSERT_TRUE(lDriver.OpenProject(MString(mTakes[lCount])));
            KString const lLabel = CommandImport::SelectTake(lDriver, lTake);
            KVynImporter* lImporter = lDriver.GetImporter();
            EXPECT_EQ(lImporter->GetState(KVynImporter::kImportAnimation), lTake >= 0);
            if (lTake >= 0) {
                for (int i = 0; i < lCount; ++i) EXPECT_EQ(lImporter->GetTakeInfo(i)->mSelect, i == lTake) << i;
            }
            std::string const lName = lTake >= 0 ? "Take " + std::to_string(lTake + 1) : "";
            EXPECT_EQ(std::string(lDriver.GetTakeName()), lName);
            EXPECT_EQ(std::string(lLabel.ToChars()), lTake >= 0 ? "Importing take " + lName : "");
        }
    }
}

// A refused take keeps the file open for the next try; another file or an
// import releases it.
TEST_F(ImportCommand, SharedDriverLifetime) {
    EXPECT_EQ(Run("VYNImport -f " + Lit(mTakes[2]) + " -t 2"), 7);
    VynVeskImport* lKept = CommandImportBase::smImporter;
    ASSERT_NE(lKept, nullptr);
    EXPECT_EQ(std::string(CommandImportBase::smFileName.ToChars()), mTakes[2]);
    EXPECT_EQ(Run("VYNImport -f " + Lit(mTakes[2]) + " -t 5"), 7);
    EXPECT_EQ(CommandImportBase::smImporter, lKept);
    EXPECT_EQ(Run("VYNImport -f " + Lit(mTakes[3]) + " -t 7"), 7);
    EXPECT_NE(CommandImportBase::smImporter, nullptr);
    EXPECT_EQ(std::string(CommandImportBase::smFileName.ToChars()), mTakes[3]);
    EXPECT_EQ(Run("VYNImport -f " + Lit(mTakes[3])), 0);
    EXPECT_EQ(CommandImportBase::smImporter, nullptr);
    // A call without a file releases an open one.
    EXPECT_EQ(Run("VYNImport -f " + Lit(mTakes[2]) + " -t 9"), 7);
    EXPECT_EQ(Run("VYNImport -t 0"), 1);
    EXPECT_EQ(CommandImportBase::smImporter, nullptr);
    // With the window setting on, a missing file shows its error and no window.
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kImportShowUI, true);
    EXPECT_EQ(Run("VYNImport -f " + Lit(mFiles.File("gone.vyn"))), 7);
    EXPECT_FALSE(vesk::ControlExists("VYNIMPORTWINDOW"));
    EXPECT_EQ(CommandImportBase::smImporter, nullptr);
}

// A host in batch mode has no windows: with the window settings on, both
// commands run as without them; elsewhere a window that cannot be opened
// fails the command rather than reporting success.
TEST_F(ImportCommand, BatchModeRunsWithoutWindows) {
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kImportShowUI, true);
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kExportShowUI, true);
    vesk::SetBatchMode(true);
    vesktest::Cmd("createNode transform -n batchArm");
    std::string lResult;
    std::string const lOut = mFiles.File("batch.vyn");
    EXPECT_EQ(Run("VYNExport -f " + Lit(lOut), &lResult), 0) << LastError();
    EXPECT_EQ(lResult, "Success");
    EXPECT_FALSE(vyntest::ReadBytes(lOut).empty());
    EXPECT_EQ(Run("VYNImport -f " + Lit(mTakes[1]), &lResult), 0) << LastError();
    EXPECT_EQ(lResult, "Success");
    EXPECT_FALSE(vesk::ControlExists("VYNIMPORTWINDOW"));
    EXPECT_FALSE(vesk::ControlExists("VYNEXPORTWINDOW"));
    vesk::SetBatchMode(false);

    for (char const* lCommand : {"VYNImport", "VYNExport"}) {
        SCOPED_TRACE(lCommand);
        // The fourth "window": after the three queries for earlier windows.
        vesk::FailNth("window", 4);
        std::string const lFile = std::string(lCommand) == "VYNImport" ? mTakes[1] : mFiles.File("windowless.vyn");
        EXPECT_NE(Run(std::string(lCommand) + " -f " + Lit(lFile), &lResult), 0);
        EXPECT_NE(lResult, "Success");
        EXPECT_NE(LastError().find("window could not be opened"), std::string::npos) << LastError();
        vesk::ClearFaults();
        CommandImportBase::ReleaseImporter();
        for (char const* lWindow : {"VYNIMPORTWINDOW", "VYNEXPORTWINDOW"})
            if (vesk::ControlExists(lWindow)) Run(std::string("deleteUI ") + lWindow);
    }
}

// A file the reader refuses is a failure whose error names the log.
TEST_F(ImportCommand, FailedReadIsNoSuccess) {
    std::string const lBroken = mFiles.File("broken.vyn");
    std::vector<uint8_t> lBytes = vyntest::ReadBytes(mTakes[1]);
    lBytes.resize(lBytes.size() / 3);
    ASSERT_TRUE(vyntest::WriteBytes(lBroken, lBytes));
    std::string lResult;
    int const lStatus = Run("VYNImport -f " + Lit(lBroken), &lResult);
    if (lStatus == 7) GTEST_SKIP() << "the cut file does not open at all";
    EXPECT_NE(lStatus, 0);
    EXPECT_NE(lResult, "Success");
    EXPECT_NE(LastError().find("vynvesklog.txt"), std::string::npos) << LastError();
    EXPECT_EQ(CommandImportBase::smImporter, nullptr);
}

// Mode 2 replaces the host scene: unsaved changes are kept unless the
// caller passed -discardChanges or the user said yes.
TEST_F(ImportCommand, UnsavedChangesInANewSceneImport) {
    VynVeskUserParams::Instance().SetImportType(KVynUserParams::kCreate);
    struct Case {
        char const* what;
        bool batch;
        bool flag;
        char const* answer;  // null: no dialog expected
        bool replaced;
    };
    Case const lCases[] = {
        {"batch", true, false, nullptr, false},
        {"batch with the flag", true, true, nullptr, true},
        {"dialog yes", false, false, "Yes", true},
        {"dialog no", false, false, "No", false},
        {"dialog failing", false, false, "", false},
    };
    for (Case const& c : lCases) {
        SCOPED_TRACE(c.what);
        vesk::SetBatchMode(false);
        Run("file -f -new");
        ASSERT_EQ(Run("createNode transform -n unsaved"), 0);
        VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kImportShowUI, !c.batch);
        vesk::SetBatchMode(c.batch);
        if (c.answer && *c.answer)
            vesk::QueueDialogAnswer(c.answer);
        else if (c.answer)
            vesk::QueueDialogFailure();
        std::string const lCommand = "VYNImport -f " + Lit(mTakes[0]) + (c.flag ? " -discardChanges" : "");
        int lStatus = Run(lCommand);
        if (!c.batch) {
            // The window is shown first; its button imports.
            ASSERT_EQ(lStatus, 0) << LastError();
            lStatus = vesk::PressButton("VYNVESKBUTTON").statusCode();
        }
        EXPECT_EQ(lStatus == 0, c.replaced) << LastError();
        MStringArray lLeft;
        ASSERT_TRUE(MGlobal::executeCommand("ls unsaved", lLeft));
        EXPECT_EQ(lLeft.length() == 1, !c.replaced);
        EXPECT_EQ(vesk::PendingDialogAnswers(), 0u);
        CommandImportBase::ReleaseImporter();
        if (vesk::ControlExists("VYNIMPORTWINDOW")) Run("deleteUI VYNIMPORTWINDOW");
    }
    vesk::SetBatchMode(false);
}

// Through the translator: hostile full names reach the commands unchanged
// and run nothing; the host learns the commands' status.
TEST_F(ImportCommand, HostileNamesThroughTheTranslator) {
    char const* const kNames[] = {"quote\"d.vyn", "back\\slash.vyn", "semi;VYNCANARY;.vyn", "back`VYNCANARY`quote.vyn",
                                  "dollar$HOME.vyn", "all \"; VYNCANARY; \\\" `x` $y.vyn"};
    for (char const* lName : kNames) {
        SCOPED_TRACE(lName);
        std::string const lPath = mFiles.File(lName);
        vesk::ClearRecord();
        EXPECT_EQ(vesk::RunTranslatorReader("Vyn", lPath).statusCode(), MStatus::kNotFound);
        std::vector<std::string> const lImports = vesk::Commands("VYNImport");
        ASSERT_EQ(lImports.size(), 1u);
        std::vector<std::string> lArgs;
        ASSERT_TRUE(vesktest::ArgumentsOf(lImports[0], lArgs)) << lImports[0];
        EXPECT_EQ(lArgs, (std::vector<std::string>{"-f", lPath, "-caller", "VYNVeskTranslator"}));
        EXPECT_NE(LastError().find("file not found"), std::string::npos);

        // Written through the translator, the file gets exactly that name.
        ASSERT_TRUE(vesk::RunTranslatorWriter("Vyn", lPath)) << LastError();
        EXPECT_GT(vyntest::ReadBytes(lPath).size(), 0u);
        // (The toolkit's reader takes a backslash for a directory separator.)
        if (std::string(lName).find('\\') == std::string::npos) {
            EXPECT_TRUE(vesk::RunTranslatorReader("Vyn", lPath)) << LastError();
        }
    }
    // A name no literal can carry unchanged is refused, not altered.
    vesk::ClearRecord();
    EXPECT_FALSE(vesk::RunTranslatorWriter("Vyn", mFiles.File("bell\a.vyn")));
    EXPECT_TRUE(vesk::Commands("VYNExport").empty());
}

TEST_F(ImportCommand, IdentifyFileTable) {
    std::string const lBinary = vyntest::ReadText(mTakes[0]).substr(0, 64);
    std::string const lText = "; VYN 6.0.0 project file\n;  more\n";
    struct Case {
        char const* name;
        std::string buffer;
        int kind;
    };
    Case const lCases[] = {
        {"/d/Scene.VYN", "", MPxFileTranslator::kIsMyFileType},
        {"/d/scene.vyn", "garbage", MPxFileTranslator::kIsMyFileType},
        {"/d/vynfile.txt", "", MPxFileTranslator::kNotMyFileType},
        {"/d/shot.vyn.bak", "", MPxFileTranslator::kNotMyFileType},
        {"/d/shot.vyn.bak", lBinary, MPxFileTranslator::kIsMyFileType},
        {"/d/shot.vyn.bak", lText, MPxFileTranslator::kIsMyFileType},
        {"/d/my_vyn_notes.txt", "", MPxFileTranslator::kNotMyFileType},
        {"/d/my_vyn_notes.txt", "; notes about vyn files\n", MPxFileTranslator::kNotMyFileType},
        {"/vyn.d/file", lBinary.substr(0, 10), MPxFileTranslator::kNotMyFileType},
        {"/d/vyn", "", MPxFileTranslator::kNotMyFileType},
    };
    for (Case const& c : lCases) EXPECT_EQ(vesk::IdentifyFile("Vyn", c.name, c.buffer), c.kind) << c.name;
    VynVeskTranslator lTranslator;
    EXPECT_EQ(lTranslator.defaultExtension(), "vyn");
    EXPECT_TRUE(lTranslator.haveReadMethod() && lTranslator.haveWriteMethod() && lTranslator.canBeOpened());
    MFileObject lFile;
    lFile.setRawFullName("/d/a.txt");
    EXPECT_EQ(lTranslator.identifyFile(lFile, nullptr, 100), MPxFileTranslator::kNotMyFileType);
    EXPECT_EQ(lTranslator.identifyFile(lFile, lBinary.c_str(), -5), MPxFileTranslator::kNotMyFileType);
}

// The export road through the translator and the command: the file read
// back, "Success" only when written, the error naming the log otherwise.
TEST_F(ImportCommand, ExportThroughTheTranslator) {
    vesktest::Cmd("createNode transform -n arm");
    vesktest::Cmd("createNode joint -n hip -p arm");
    std::string const lPath = mFiles.File("out.vyn");
    ASSERT_EQ(Run("file -exportAll -type \"Vyn\" " + Lit(lPath)), 0) << LastError();
    {
        KVynSdkManager lManager;
        KVynImporter lImporter(lManager);
        ASSERT_TRUE(lImporter.Initialize(lPath.c_str()));
        KVynScene* lScene = lManager.CreateKVynScene();
        ASSERT_TRUE(lImporter.Import(*lScene, nullptr));
        KVynNode* lArm = lScene->GetRootNode()->GetChildCount() > 0 ? lScene->GetRootNode()->GetChild(0) : nullptr;
        ASSERT_NE(lArm, nullptr);
        EXPECT_NE(std::string(lArm->GetName()).find("arm"), std::string::npos);
        ASSERT_EQ(lArm->GetChildCount(), 1);
    }
    std::string lResult;
    EXPECT_EQ(Run("VYNExport -f " + Lit(lPath), &lResult), 0);
    EXPECT_EQ(lResult, "Success");
    std::string const lNowhere = mFiles.File("no/such/dir/out.vyn");
    EXPECT_NE(Run("VYNExport -f " + Lit(lNowhere), &lResult), 0);
    EXPECT_NE(lResult, "Success");
    EXPECT_NE(LastError().find("vynvesklog.txt"), std::string::npos) << LastError();
    EXPECT_NE(Run("file -exportAll -type \"Vyn\" " + Lit(lNowhere)), 0);

    struct Case {
        std::string args;
        int status;
    };
    Case const lCases[] = {
        {"", 1},
        {"-f", 1},
        {"-caller \"VYNVeskTranslator\" -f " + Lit(lPath), 0},
        {"-caller \"Elsewhere\" -file " + Lit(lPath), 0},
    };
    for (Case const& c : lCases) EXPECT_EQ(Run("VYNExport " + c.args), c.status) << c.args;
    EXPECT_NE(LastError().find("Use syntax: VYNExport -f \"filename\""), std::string::npos);
}

}  // namespace
}  // namespace vynsdk_400
