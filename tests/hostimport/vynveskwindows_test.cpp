// The import, export and batch windows in the stand-in host: the texts they
// send (golden recordings), their buttons passing names unchanged, and the
// read-back of their controls into the settings.
#include "hostimport/vynveskwindows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/vynveskhostinterface.h"
#include "hostimport/commandexport.h"
#include "hostimport/commandimport.h"
#include "hostimport/import/vynveskimport.h"
#include "tests/hostimport/hostimporttest.h"

namespace vynsdk_400 {
namespace {

// The tests work a window as a user at the host would: a command or a display call builds it, host
// statements change its controls, and a button press runs the command stored in that button. They
// then check the settings, the importer, the error text and whether the window still stands. The
// settings object and the importer pointer are shared statics, so what one step leaves behind is
// the start of the next, and the order of steps inside a test matters.
unsigned int const kApplyConstantKeyReducer = 16;

// Fixture with a three-take file ready on disk and helpers to quote a path, open a file without
// the import command, compare recordings and take a button's command apart. A fatal failure in
// SetUp keeps the test body from running, so the tests can count on the file being there.
class Windows : public HostImportTest {
protected:
    void SetUp() override {
        HostImportTest::SetUp();
        mThreeTakes = mFiles.File("three.vyn");
        ASSERT_TRUE(WriteTakeFile(mThreeTakes, 3));
    }
    // Builds the quoted form of a path for pasting into a command line; the result is a
    // std::string of its own, so it outlives the temporary that ToChars points into.
    static std::string Lit(std::string const& pText) { return QuoteForCommand(pText.c_str()).ToChars(); }
    static VynVeskUserParams& Params() { return VynVeskUserParams::Instance(); }
    // Opens the file into the shared driver, as "VYNImport" does.
    void Open(std::string const& pPath) {
        // The pointer is overwritten on the next line, so an importer left by an earlier step has
        // to be let go first.
        CommandImportBase::ReleaseImporter();
        CommandImportBase::smImporter = new VynVeskImport;
        CommandImportBase::smFileName = pPath.c_str();
        // A failed assertion here leaves this helper, not the test that called it.
        ASSERT_TRUE(CommandImportBase::smImporter->OpenProject(MString(pPath)));
    }
    // The statements recorded while the call ran, checked against the
    // golden file (rewritten when VYN_UPDATE_GOLDENS is set).
    void ExpectGolden(char const* pGolden, std::vector<std::string> const& pTexts) {
        std::string lText;
        // The newline after each text keeps neighbouring statements apart: "a" and "b" give
        // "a\nb\n", and an empty record gives an empty text.
        for (std::string const& t : pTexts) lText += t + "\n";
        std::string const lPath = vyntest::DataPath(std::string("host/") + pGolden);
        // It is enough that the variable exists, even with an empty value. The comparison below
        // then reads back what was just written, so a rewriting run says nothing about whether the
        // new texts are right.
        if (getenv("VYN_UPDATE_GOLDENS")) {
            ASSERT_TRUE(vyntest::WriteText(lPath, lText));
        }
        EXPECT_EQ(lText, vyntest::ReadText(lPath)) << pGolden;
    }
    // Reads the command stored in the button and splits it into arguments, undoing the quoting, so
    // that tests can compare with the raw names. The checks are EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    static std::vector<std::string> ButtonArguments(char const* pButton) {
        std::string lCommand;
        EXPECT_TRUE(vesk::ControlProperty(pButton, "command", lCommand)) << pButton;
        std::vector<std::string> lArgs;
        EXPECT_TRUE(vesktest::ArgumentsOf(lCommand, lArgs)) << lCommand;
        return lArgs;
    }

    std::string mThreeTakes;
};

// Clears the record before each window is built, so that a golden file holds the statements of one
// window. The import window is built directly, which is why a file must be opened first.
TEST_F(Windows, GoldenRecordings) {
    Open(mThreeTakes);
    vesk::ClearRecord();
    CommandImport lImport;
    // A fixed name rather than the opened file's path, so the recording does not depend on where
    // the test files lie. Its quotes make the golden text cover escaping too.
    ASSERT_TRUE(lImport.DisplayImportDialog("/scenes/shot \"one\".vyn"));
    ExpectGolden("importwindow.txt", vesk::Commands());
    // The last take is selected; the merge mode ticks and disables the pivot box.
    EXPECT_EQ(vesktest::CmdArray("textScrollList -q -sii VYNTAKELIST"), (std::vector<std::string>{"4"}));
    // Four rows: "No Animation." followed by the three takes, so the last take stands at position
    // 4.
    EXPECT_EQ(vesktest::Cmd("textScrollList -q -ni VYNTAKELIST"), "4");
    EXPECT_EQ(vesktest::Cmd("radioButton -q -sl $rb3_Merge"), "1");
    EXPECT_EQ(vesktest::Cmd("checkBox -q -v VYNREPLACENULLBYPIVOTS"), "0");  // a version-6 file
    vesk::ClearRecord();
    CommandExport lExport;
    ASSERT_TRUE(lExport.DisplayExportDialog("/scenes/out.vyn"));
    ExpectGolden("exportwindow.txt", vesk::Commands());
    vesk::ClearRecord();
    ASSERT_EQ(Run("VYNBatchDialog"), 0);
    std::vector<std::string> lBatch = vesk::Commands();
    // Erasing the first element of an empty vector is undefined, so an empty record must stop the
    // test here.
    ASSERT_FALSE(lBatch.empty());
    lBatch.erase(lBatch.begin());  // the command itself
    ExpectGolden("batchwindow.txt", lBatch);
    // The batch window replaced the other two: the plug-in's windows share
    // the host's control names, so one stands at a time.
    EXPECT_TRUE(vesk::Errors().empty()) << LastError();
    EXPECT_TRUE(vesk::WindowShown("VYNBATCHUIWINDOW"));
    EXPECT_FALSE(vesk::ControlExists("VYNIMPORTWINDOW"));
    EXPECT_FALSE(vesk::ControlExists("VYNEXPORTWINDOW"));
    // Built again, the batch window replaces the old one.
    ASSERT_EQ(Run("VYNBatchDialog"), 0);
    EXPECT_TRUE(vesk::Errors().empty()) << LastError();
}

// The control names that scripts written for the host's windows use, in
// each window; the mode buttons through the host variables that hold them.
TEST_F(Windows, ControlNamesScriptsRelyOn) {
    struct Case {
        char const* mWindow;
        std::vector<char const*> mControls;
    };
    Case const kCases[] = {
        {"VYNIMPORTWINDOW",
         {"VYNCOLUMNLAYOUT", "VYNTAKELIST", "VYNIMPORTFORCEWEIGHTNORMALIZE", "VYNCONVERTDEFORMINGNULLTOJOINT", "VYNREPLACENULLBYPIVOTS",
          "VYNEXPORTHARDEDGES", "VYNIMPORTPROTECTDRIVENKEYS", "VYNFRAMERATEFIELD", "VYNVESKBUTTON", "VYNCANCELBUTTON", "VYNVESKSTATUS",
          "VYNVESKPROGRESSMETER"}},
        {"VYNEXPORTWINDOW",
         {"VYNCOLUMNLAYOUT", "VYNAPPLYCONSTANTKEYREDUCER", "VYNFRAMERATEFIELD", "VYNEXPORTHARDEDGES", "VYNEXPORTEMBEDTEXTURES",
          "VYNEXPORTCONVERT2TIF", "VYNVESKBUTTON", "VYNCANCELBUTTON", "VYNVESKSTATUS", "VYNVESKPROGRESSMETER"}},
        {"VYNBATCHUIWINDOW",
         {"VYNCOLUMNLAYOUT", "VYNIMPORTUI", "VYNEXPORTUI", "VYNAPPLYCONSTANTKEYREDUCER", "VYNFRAMERATEFIELD", "VYNVESKBUTTON"}},
    };
    // Both windows whose mode buttons are checked below must come up with merge selected, so the
    // setting is fixed before the loop.
    Params().SetImportType(KVynUserParams::kMerge);
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mWindow);
        // A std::string, because comparing two char pointers with == would compare addresses and
        // not the names.
        std::string const lWindow = c.mWindow;
        if (lWindow == "VYNIMPORTWINDOW") {
            Open(mThreeTakes);
            CommandImport lImport;
            ASSERT_TRUE(lImport.DisplayImportDialog(MString(mThreeTakes)));
        } else if (lWindow == "VYNEXPORTWINDOW") {
            CommandExport lExport;
            ASSERT_TRUE(lExport.DisplayExportDialog("/scenes/out.vyn"));
        } else {
            ASSERT_EQ(Run("VYNBatchDialog"), 0);
        }
        EXPECT_TRUE(vesk::Errors().empty()) << LastError();
        EXPECT_TRUE(vesk::WindowShown(c.mWindow));
        for (char const* lName : c.mControls) EXPECT_TRUE(vesk::ControlExists(lName)) << lName;
        if (lWindow == "VYNEXPORTWINDOW") continue;
        // The mode buttons, named by the host, found through the variables.
        EXPECT_EQ(vesktest::Cmd("radioButton -q -sl $rb3_Merge"), "1");
        EXPECT_EQ(vesktest::Cmd("radioButton -q -sl $rb1_ExclusiveMerge"), "0");
        EXPECT_EQ(vesktest::Cmd("radioButton -q -sl $rb2_AddToNewScene"), "0");
        // Changes the buttons but not the stored setting, as no window button is pressed. The
        // batch window, built later in the loop, therefore still starts with merge selected.
        vesktest::Cmd("radioCollection -e -select $rb2_AddToNewScene $collection1");
        EXPECT_EQ(vesktest::Cmd("radioButton -q -sl $rb3_Merge"), "0");
    }
}

TEST_F(Windows, ShownNameAndTakeList) {
    // One name at the longest length shown whole and one just past it. The second has 3 + 4 + 42 =
    // 49 characters and is cut to its first 3, three dots and its last 42, which makes 48 again.
    std::string const l48(48, 'a'), l49 = "abc" + std::string(4, 'x') + std::string(42, 'z');
    EXPECT_EQ(std::string(VynVeskWindows::ShownName(l48.c_str()).ToChars()), l48);
    EXPECT_EQ(std::string(VynVeskWindows::ShownName(l49.c_str()).ToChars()), "abc..." + std::string(42, 'z'));
    // The result comes back already escaped for a quoted command string: the quote and the
    // backslash each gain a backslash.
    EXPECT_EQ(std::string(VynVeskWindows::ShownName("a\"b\\c").ToChars()), "a\\\"b\\\\c");
    EXPECT_EQ(std::string(VynVeskWindows::RateText(30.0).ToChars()), "30.000000");
    // Six decimals, rounded and not cut off: 1.23456789 ends in 8, not 7.
    EXPECT_EQ(std::string(VynVeskWindows::RateText(1.23456789).ToChars()), "1.234568");

    // No take: only "No Animation.", selected.
    std::string const lNone = mFiles.File("none.vyn");
    ASSERT_TRUE(WriteTakeFile(lNone, 0));
    // With this setting on, VYNImport builds the window and leaves the import to its button.
    Params().SetBoolParam(VynVeskUserParams::kImportShowUI, true);
    ASSERT_EQ(Run("VYNImport -f " + Lit(lNone)), 0) << LastError();
    EXPECT_EQ(vesktest::Cmd("textScrollList -q -ni VYNTAKELIST"), "1");
    EXPECT_EQ(vesktest::CmdArray("textScrollList -q -sii VYNTAKELIST"), (std::vector<std::string>{"1"}));
    std::vector<std::string> const lLists = vesk::Commands("textScrollList");
    ASSERT_FALSE(lLists.empty());
    std::vector<std::string> lArgs;
    ASSERT_TRUE(vesktest::ArgumentsOf(lLists[0], lArgs));
    // One append means one row was put in when the list was built, so no empty row stands in for
    // the missing takes.
    EXPECT_EQ(std::count(lArgs.begin(), lArgs.end(), "-append"), 1);

    // Take names with quotes, backslashes and separators are shown unchanged.
    vesktest::Cmd("deleteUI VYNIMPORTWINDOW");
    CommandImportBase::ReleaseImporter();
    std::string const lOdd = mFiles.File("odd.vyn");
    ASSERT_TRUE(WriteTakeFile(lOdd, 2, "box", "a;\"b\\c `VYNCANARY` $d "));
    ASSERT_EQ(Run("VYNImport -f " + Lit(lOdd)), 0) << LastError();
    std::string lItems;
    ASSERT_TRUE(vesk::ControlProperty("VYNTAKELIST", "append", lItems));
    // The rows are joined by the character 0x1f. The literals are split after it because a hex
    // escape takes in as many hex digits as follow, and the "a" that begins the take name would be
    // read as one.
    EXPECT_EQ(lItems, "No Animation.\x1f" "a;\"b\\c `VYNCANARY` $d 1\x1f" "a;\"b\\c `VYNCANARY` $d 2");
    EXPECT_EQ(vesktest::CmdArray("textScrollList -q -sii VYNTAKELIST"), (std::vector<std::string>{"3"}));
}

// The buttons pass hostile names unchanged, and the import window's button
// reads its controls back into the settings before importing.
TEST_F(Windows, ButtonsPassNamesAndReadBack) {
    std::string const lPath = mFiles.File("sh\"o;t `VYNCANARY` $x.vyn");
    ASSERT_TRUE(WriteTakeFile(lPath, 2));
    Params().SetBoolParam(VynVeskUserParams::kImportShowUI, true);
    // Starts from the opposite of what the box will be set to, so a true value afterwards must
    // have come from the window.
    Params().SetBoolParam(VynVeskUserParams::kImportHardEdges, false);
    ASSERT_EQ(Run("VYNImport -f " + Lit(lPath)), 0) << LastError();
    ASSERT_TRUE(vesk::WindowShown("VYNIMPORTWINDOW"));
    // The path has a quote, a semicolon, backquotes and a dollar sign, yet must come back as one
    // argument, character for character. The caller argument marks the call as coming from the
    // window, which then expects the file to be open already.
    EXPECT_EQ(ButtonArguments("VYNVESKBUTTON"), (std::vector<std::string>{"-f", lPath, "-caller", "VYNImportDialog"}));

    vesktest::Cmd("radioCollection -e -select $rb2_AddToNewScene $collection1");
    vesktest::Cmd("checkBox -e -v true VYNEXPORTHARDEDGES");
    vesktest::Cmd("checkBox -e -v true VYNIMPORTPROTECTDRIVENKEYS");
    vesktest::Cmd("checkBox -e -v false VYNREPLACENULLBYPIVOTS");
    vesktest::Cmd("floatField -e -v 48 VYNFRAMERATEFIELD");
    // Position 3 is the second take, since "No Animation." holds position 1.
    vesktest::Cmd("textScrollList -e -sii 3 VYNTAKELIST");
    // Drops the statements that built and edited the window, so the first "text" statement found
    // below belongs to the button press.
    vesk::ClearRecord();
    ASSERT_TRUE(vesk::PressButton("VYNVESKBUTTON")) << LastError();
    EXPECT_EQ(Params().GetImportType(), KVynUserParams::kCreate);
    EXPECT_TRUE(Params().GetBoolParam(VynVeskUserParams::kImportHardEdges));
    EXPECT_TRUE(Params().GetBoolParam(VynVeskUserParams::kProtectDrivenKeys));
    EXPECT_FALSE(Params().GetBoolParam(KVynUserParams::kImportNullsToPivot));
    EXPECT_DOUBLE_EQ(Params().GetResamplingRate(true), 48.0);
    EXPECT_DOUBLE_EQ(Params().GetResamplingRate(false), 48.0);
    EXPECT_FALSE(vesk::ControlExists("VYNIMPORTWINDOW"));
    // A finished import closes the window and lets the importer go; a refused one keeps both, as
    // ReadBackRefusals checks.
    EXPECT_EQ(CommandImportBase::smImporter, nullptr);
    EXPECT_FALSE(vyntest::ReadText(Master() + "vynplugins6.0registry.txt").empty());
    // The window's status line.
    EXPECT_EQ(vesk::Commands("text").front(), "text -e -label \"Importing...\" VYNVESKSTATUS");

    // Merge modes set the pivot setting whatever the box shows.
    ASSERT_EQ(Run("VYNImport -f " + Lit(lPath)), 0) << LastError();
    vesktest::Cmd("radioCollection -e -select $rb1_ExclusiveMerge $collection1");
    // The box is cleared against the mode on purpose: the true value below can then only come from
    // exclusive merge. In the create mode above, the same cleared box was stored as false.
    vesktest::Cmd("checkBox -e -v false VYNREPLACENULLBYPIVOTS");
    ASSERT_TRUE(vesk::PressButton("VYNVESKBUTTON")) << LastError();
    EXPECT_EQ(Params().GetImportType(), KVynUserParams::kExclusiveMerge);
    EXPECT_TRUE(Params().GetBoolParam(KVynUserParams::kImportNullsToPivot));

    // The export window's button likewise; its rate goes to both settings.
    Params().SetBoolParam(VynVeskUserParams::kExportShowUI, true);
    std::string const lOut = mFiles.File("o\"u;t `VYNCANARY` $z\\w.vyn");
    ASSERT_EQ(Run("VYNExport -f " + Lit(lOut)), 0) << LastError();
    EXPECT_EQ(ButtonArguments("VYNVESKBUTTON"), (std::vector<std::string>{"-f", lOut, "-caller", "VYNExportDialog"}));
    vesktest::Cmd("floatField -e -v 12.5 VYNFRAMERATEFIELD");
    vesktest::Cmd("checkBox -e -v true VYNAPPLYCONSTANTKEYREDUCER");
    ASSERT_TRUE(vesk::PressButton("VYNVESKBUTTON")) << LastError();
    EXPECT_GT(vyntest::ReadBytes(lOut).size(), 0u);
    EXPECT_DOUBLE_EQ(Params().GetResamplingRate(true), 12.5);
    EXPECT_TRUE(Params().GetBoolParam(kApplyConstantKeyReducer));
    EXPECT_FALSE(vesk::ControlExists("VYNEXPORTWINDOW"));
}

// What the import window's button refuses: nothing stored, the window and
// the open file kept.
TEST_F(Windows, ReadBackRefusals) {
    // One row spoils a single control of a good window and gives the status and a piece of the
    // error text that the button press must return.
    struct Case {
        char const* what;
        char const* edit;
        int status;
        char const* error;
    };
    // The rates lie past either end of the accepted range. In the take row, "No Animation." and
    // three takes fill positions 1 to 4, so the added "extra" is position 5 and matches no take.
    Case const lCases[] = {
        {"rate 0", "floatField -e -v 0 VYNFRAMERATEFIELD", 1, "resampling frame rate"},
        {"rate 2000", "floatField -e -v 2000 VYNFRAMERATEFIELD", 1, "resampling frame rate"},
        {"a position past the takes", "textScrollList -e -a \"extra\" -sii 5 VYNTAKELIST", 7, "take not found"},
        {"a control gone", "deleteUI VYNEXPORTHARDEDGES", 1, "cannot be read"},
    };
    Params().SetBoolParam(VynVeskUserParams::kImportShowUI, true);
    for (Case const& c : lCases) {
        SCOPED_TRACE(c.what);
        // A refusal leaves the window standing, so the one from the round before is removed here.
        if (vesk::ControlExists("VYNIMPORTWINDOW")) vesktest::Cmd("deleteUI VYNIMPORTWINDOW");
        ASSERT_EQ(Run("VYNImport -f " + Lit(mThreeTakes)), 0) << LastError();
        // Kept to show that the same importer is still open after the refusal, not a new one for
        // the same file.
        VynVeskImport* lDriver = CommandImportBase::smImporter;
        vesktest::Cmd(c.edit);
        EXPECT_EQ(vesk::PressButton("VYNVESKBUTTON").statusCode(), c.status);
        EXPECT_NE(LastError().find(c.error), std::string::npos) << LastError();
        EXPECT_DOUBLE_EQ(Params().GetResamplingRate(true), 30.0);
        EXPECT_EQ(CommandImportBase::smImporter, lDriver);
        EXPECT_TRUE(vesk::ControlExists("VYNIMPORTWINDOW"));
    }
    // An empty selection imports without a take.
    vesktest::Cmd("deleteUI VYNIMPORTWINDOW");
    ASSERT_EQ(Run("VYNImport -f " + Lit(mThreeTakes)), 0);
    vesktest::Cmd("textScrollList -e -da VYNTAKELIST");
    // This import succeeds and so releases the importer, which is what leaves the next call with
    // no open file.
    EXPECT_TRUE(vesk::PressButton("VYNVESKBUTTON")) << LastError();
    // A dialog call with no open file, or naming another file.
    EXPECT_EQ(Run("VYNImport -f " + Lit(mThreeTakes) + " -caller \"VYNImportDialog\""), 1);
    EXPECT_NE(LastError().find("no file is open"), std::string::npos);
    // Opens a file so that the next call fails over the differing name and not for want of an
    // importer; that importer must survive the failure.
    Open(mThreeTakes);
    EXPECT_EQ(Run("VYNImport -f \"/elsewhere.vyn\" -caller \"VYNImportDialog\""), 1);
    EXPECT_NE(CommandImportBase::smImporter, nullptr);
}

TEST_F(Windows, BatchWindowStoresItsSettings) {
    ASSERT_EQ(Run("VYNBatchDialog"), 0);
    EXPECT_EQ(vesktest::Cmd("checkBox -q -v VYNIMPORTUI"), "1");  // the window setting is off
    // The two window boxes read the opposite way to their settings: a cleared box turns the window
    // on and a ticked one turns it off. So the import window ends up on and the export window off.
    vesktest::Cmd("checkBox -e -v false VYNIMPORTUI");
    vesktest::Cmd("checkBox -e -v true VYNEXPORTUI");
    vesktest::Cmd("checkBox -e -v true VYNAPPLYCONSTANTKEYREDUCER");
    vesktest::Cmd("radioCollection -e -select $rb2_AddToNewScene $collection1");
    vesktest::Cmd("floatField -e -v 25 VYNFRAMERATEFIELD");
    // Calls that store nothing.
    for (char const* lCall : {"VYNSetUserParams", "VYNSetUserParams -caller", "VYNSetUserParams -caller \"VYNImportDialog\""}) {
        // The controls are already edited at this point, so a call that wrongly read them would
        // turn the import window setting on.
        ASSERT_EQ(Run(lCall), 0) << lCall;
        EXPECT_FALSE(Params().GetBoolParam(VynVeskUserParams::kImportShowUI)) << lCall;
    }
    ASSERT_TRUE(vesk::PressButton("VYNVESKBUTTON")) << LastError();
    EXPECT_TRUE(Params().GetBoolParam(VynVeskUserParams::kImportShowUI));
    EXPECT_FALSE(Params().GetBoolParam(VynVeskUserParams::kExportShowUI));
    EXPECT_TRUE(Params().GetBoolParam(kApplyConstantKeyReducer));
    EXPECT_EQ(Params().GetImportType(), KVynUserParams::kCreate);
    EXPECT_DOUBLE_EQ(Params().GetResamplingRate(false), 25.0);
    EXPECT_DOUBLE_EQ(Params().GetResamplingRate(true), 25.0);
    EXPECT_FALSE(vesk::WindowShown("VYNBATCHUIWINDOW"));
    // A refused rate stores nothing.
    ASSERT_EQ(Run("VYNBatchDialog"), 0);
    vesktest::Cmd("floatField -e -v -1 VYNFRAMERATEFIELD");
    // Ticking this box would turn the import window setting off if it were stored, so the setting
    // staying on shows that the refused rate held back the other values as well.
    vesktest::Cmd("checkBox -e -v true VYNIMPORTUI");
    EXPECT_FALSE(vesk::PressButton("VYNVESKBUTTON"));
    EXPECT_TRUE(Params().GetBoolParam(VynVeskUserParams::kImportShowUI));
}

}  // namespace
}  // namespace vynsdk_400
