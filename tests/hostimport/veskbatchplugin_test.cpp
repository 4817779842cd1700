// veskbatch, the stand-in host as a command-line program, run as a user
// runs it: the README's main-job command exactly as the README gives it,
// its output checked against what the README shows, and the program's
// answers to bad input. Every run gets a private plug-in directory (a link
// to the plug-in) and home, so runs never share settings or logs. With
// VYN_UPDATE_GOLDENS=1 the README's output block is rewritten from the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

#ifndef VYN_TEST_EMULATOR
#define VYN_TEST_EMULATOR ""
#endif

namespace {

using Lines = std::vector<std::string>;

Lines SplitLines(std::string const& pText) {
    Lines lLines;
    std::istringstream lIn(pText);
    std::string lLine;
    while (std::getline(lIn, lLine)) lLines.push_back(lLine);
    return lLines;
}

std::string Quote(std::string const& pText) {
    std::string lOut = "'";
    for (char c : pText) lOut += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return lOut + "'";
}

struct Outcome {
    int mStatus = -1;
    std::string mOutput;  // stdout and stderr as they came
};

class VeskBatch : public ::testing::Test {
protected:
    void SetUp() override {
        mPlugins = mDir.File("plug-ins");
        ASSERT_EQ(mkdir(mPlugins.c_str(), 0700), 0);
        ASSERT_EQ(symlink(VYN_PLUGIN_FILE, (mPlugins + "/vynvesk.so").c_str()), 0);
        mHome = mDir.File("home");
        ASSERT_EQ(mkdir(mHome.c_str(), 0700), 0);
        mWork = mDir.File("work");
        ASSERT_EQ(mkdir(mWork.c_str(), 0700), 0);
        // The program as the README names it, in a tree that looks like a
        // checkout: build/release/bin/veskbatch and the sources' tests/.
        ASSERT_EQ(symlink(VYN_SOURCE_DIR "/tests", (mWork + "/tests").c_str()), 0);
        std::string const lBin = mWork + "/build/release/bin";
        ASSERT_EQ(system(("mkdir -p " + Quote(lBin)).c_str()), 0);
        std::string const lEmulator = VYN_TEST_EMULATOR;
        if (lEmulator.empty()) {
            ASSERT_EQ(symlink(VYN_VESKBATCH_FILE, (lBin + "/veskbatch").c_str()), 0);
        } else {
            ASSERT_TRUE(vyntest::WriteText(lBin + "/veskbatch",
                                           "#!/bin/sh\nexec " + lEmulator + " " + Quote(VYN_VESKBATCH_FILE) + " \"$@\"\n"));
            ASSERT_EQ(chmod((lBin + "/veskbatch").c_str(), 0700), 0);
        }
    }

    // Runs a shell command line in the work tree.
    Outcome Shell(std::string const& pCommand) const {
        std::string const lScript = mDir.File("command.sh");
        std::string const lText = "cd " + Quote(mWork) + " || exit 99\nexport VESK_PLUG_IN_PATH=" + Quote(mPlugins) +
                                  " HOME=" + Quote(mHome) + "\n" + pCommand + "\n";
        Outcome lRun;
        if (!vyntest::WriteText(lScript, lText)) return lRun;
        std::FILE* lPipe = popen(("bash " + Quote(lScript) + " 2>&1").c_str(), "r");
        if (!lPipe) return lRun;
        char lBuffer[4096];
        size_t lRead;
        while ((lRead = std::fread(lBuffer, 1, sizeof lBuffer, lPipe)) > 0) lRun.mOutput.append(lBuffer, lRead);
        int const lWait = pclose(lPipe);
        lRun.mStatus = WIFEXITED(lWait) ? WEXITSTATUS(lWait) : -1;
        return lRun;
    }
    // The program with these arguments (already quoted for the shell).
    Outcome Batch(std::string const& pArguments) const { return Shell("build/release/bin/veskbatch " + pArguments); }

    vyntest::TempDir mDir;
    std::string mPlugins, mHome, mWork;
};

struct Block {
    std::string mText;  // without the indentation
    size_t mFirst = 0, mEnd = 0;  // README lines [first, end)
};

// The indented blocks of the README's section "## The main job", in order.
std::vector<Block> MainJobBlocks(Lines const& pReadme) {
    std::vector<Block> lBlocks;
    bool lInside = false, lInBlock = false;
    std::string lPending;  // blank lines inside a block
    for (size_t i = 0; i < pReadme.size(); ++i) {
        std::string const& lLine = pReadme[i];
        if (lLine.compare(0, 3, "## ") == 0) {
            if (lInside) break;
            lInside = lLine == "## The main job";
            continue;
        }
        if (!lInside) continue;
        if (lLine.compare(0, 4, "    ") == 0) {
            if (!lInBlock) {
                lBlocks.emplace_back();
                lBlocks.back().mFirst = i;
            }
            lBlocks.back().mText += lPending + lLine.substr(4) + "\n";
            lBlocks.back().mEnd = i + 1;
            lPending.clear();
            lInBlock = true;
        } else if (lLine.empty() && lInBlock) {
            lPending += "\n";
        } else {
            lInBlock = false;
            lPending.clear();
        }
    }
    return lBlocks;
}

// The README with the output block replaced by what the command printed.
bool WriteShownOutput(Lines pReadme, Block const& pBlock, Lines const& pPrinted) {
    Lines lIndented;
    for (std::string const& lLine : pPrinted) lIndented.push_back(lLine.empty() ? lLine : "    " + lLine);
    pReadme.erase(pReadme.begin() + static_cast<std::ptrdiff_t>(pBlock.mFirst), pReadme.begin() + static_cast<std::ptrdiff_t>(pBlock.mEnd));
    pReadme.insert(pReadme.begin() + static_cast<std::ptrdiff_t>(pBlock.mFirst), lIndented.begin(), lIndented.end());
    std::string lText;
    for (std::string const& lLine : pReadme) lText += lLine + "\n";
    return vyntest::WriteText(VYN_SOURCE_DIR "/README.md", lText);
}

// The README's command, run exactly as it stands; every line the README
// shows of its output comes, in that order (the import may add messages
// between them). The script the command runs is quoted whole.
TEST_F(VeskBatch, ReadmeMainJobRunsAsShown) {
    Lines const lReadme = SplitLines(vyntest::ReadText(VYN_SOURCE_DIR "/README.md"));
    std::vector<Block> const lBlocks = MainJobBlocks(lReadme);
    ASSERT_EQ(lBlocks.size(), 3u) << "README.md: the main job shows its command, its script and its output";
    std::string const lScript = vyntest::ReadText(VYN_SOURCE_DIR "/tests/data/sample/mainjob.txt");
    EXPECT_EQ(lBlocks[1].mText, lScript) << "README.md does not quote tests/data/sample/mainjob.txt as it stands";
    ASSERT_EQ(system(("mkdir -p " + Quote(mWork + "/build")).c_str()), 0);
    Outcome const lRun = Shell(lBlocks[0].mText);
    EXPECT_EQ(lRun.mStatus, 0) << lRun.mOutput;
    Lines const lShown = SplitLines(lBlocks[2].mText);
    Lines const lPrinted = SplitLines(lRun.mOutput);
    char const* lUpdate = std::getenv("VYN_UPDATE_GOLDENS");
    if (lUpdate && *lUpdate && lRun.mStatus == 0) {
        EXPECT_TRUE(WriteShownOutput(lReadme, lBlocks[2], lPrinted));
        return;
    }
    size_t lAt = 0;
    for (std::string const& lLine : lShown) {
        while (lAt < lPrinted.size() && lPrinted[lAt] != lLine) ++lAt;
        if (lAt == lPrinted.size()) {
            ADD_FAILURE() << "README.md shows a line the command does not print (in that place): " << lLine
                          << "\nThe command printed:\n" << lRun.mOutput;
            break;
        }
        ++lAt;
    }
    // The export wrote the other layout: binary, where the sample is text.
    std::vector<uint8_t> const lWritten = vyntest::ReadBytes(mWork + "/build/sample-v6.vyn");
    ASSERT_GT(lWritten.size(), 16u);
    EXPECT_NE(lWritten[0], ';');
}

// Each bad input ends with the command's error text, the command that
// stopped the run and a non-zero status; nothing after it runs.
TEST_F(VeskBatch, BadInputStopsWithTheErrorText) {
    std::string const lSample = VYN_SOURCE_DIR "/tests/data/sample/sample.vyn";
    std::string lDamaged = vyntest::ReadText(lSample);
    ASSERT_GT(lDamaged.size(), 1000u);
    lDamaged.resize(lDamaged.size() / 2);
    ASSERT_TRUE(vyntest::WriteText(mWork + "/damaged.vyn", lDamaged));
    ASSERT_TRUE(vyntest::WriteText(mWork + "/stops.txt", "VYNImportShowUI -v false\n\n// a comment\nnoSuchCommand\nlistNodes\n"));
    std::string const kOff = "-c 'VYNImportShowUI -v false' -c 'VYNExportShowUI -v false' ";
    struct Case {
        char const* mName;
        std::string mArguments;
        int mStatus;
        Lines mShown;
    } const kCases[] = {
        {"missing file", kOff + "-c 'VYNImport -f \"missing.vyn\"' -c listNodes", 1,
         {"error: VYNImport error: file not found: missing.vyn.", "veskbatch: stopped: -c: VYNImport -f \"missing.vyn\""}},
        {"damaged file", kOff + "-c 'VYNImport -f \"damaged.vyn\"' -c listNodes", 1,
         {"error: VYNImport error: the import of damaged.vyn failed", "veskbatch: stopped: -c: VYNImport -f \"damaged.vyn\""}},
        {"unknown command", "-c noSuchCommand -c listNodes", 1,
         {"error: Cannot find procedure \"noSuchCommand\".", "veskbatch: stopped: -c: noSuchCommand"}},
        {"unknown command in a script", "-s stops.txt", 1,
         {"> VYNImportShowUI -v false", "Success", "> noSuchCommand", "veskbatch: stopped: stops.txt:4: noSuchCommand"}},
        {"bad flag of a host command", "-c 'listNodes -bogus' -c listMeshes", 1,
         {"> listNodes -bogus", "veskbatch: stopped: -c: listNodes -bogus"}},
        {"bad flag of a plug-in command", kOff + "-c 'VYNImport -t one -f \"damaged.vyn\"' -c listNodes", 1,
         {"error: Use syntax: VYNImport -f \"filename\" [-t take_index_zero_based]"}},
        {"syntax error", "-c 'listNodes \"open' -c listMeshes", 1, {"veskbatch: stopped: -c: listNodes \"open"}},
        {"unknown option", "-x listNodes", 2, {"veskbatch: unknown option -x", "usage: veskbatch [-p plug-in] [-c command | -s script]..."}},
        {"option without value", "-c", 2, {"veskbatch: -c needs a value"}},
        {"nothing to run", "", 2, {"veskbatch: no command given"}},
        {"missing script", "-c listNodes -s missing.txt", 2, {"veskbatch: cannot read script missing.txt: No such file or directory"}},
        {"missing plug-in", "-p nosuchplugin -c listNodes", 2, {"veskbatch: cannot load the plug-in nosuchplugin: plug-in not found: nosuchplugin"}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        Outcome const lRun = Batch(c.mArguments);
        EXPECT_EQ(lRun.mStatus, c.mStatus) << lRun.mOutput;
        for (std::string const& lLine : c.mShown) EXPECT_NE(lRun.mOutput.find(lLine), std::string::npos) << lLine << "\n" << lRun.mOutput;
        // The run stopped: nothing after the failing command ran.
        EXPECT_EQ(lRun.mOutput.find("> listNodes\n"), std::string::npos) << lRun.mOutput;
        EXPECT_EQ(lRun.mOutput.find("> listMeshes"), std::string::npos) << lRun.mOutput;
    }
}

// An export asked for after a failed command never runs, and one that
// fails leaves no file, partial or temporary, where it was to write.
TEST_F(VeskBatch, NoPartialOutputFile) {
    ASSERT_TRUE(vyntest::WriteText(mWork + "/damaged.vyn", "; VYN 6.0 project file\nObjects: {\n  Model: \"x\" {\n"));
    std::string const kOff = "-c 'VYNImportShowUI -v false' -c 'VYNExportShowUI -v false' ";
    Outcome lRun = Batch(kOff + "-c 'VYNImport -f \"damaged.vyn\"' -c 'VYNExport -f \"out.vyn\"'");
    EXPECT_EQ(lRun.mStatus, 1) << lRun.mOutput;
    EXPECT_NE(access((mWork + "/damaged.vyn").c_str(), F_OK), -1);
    EXPECT_EQ(access((mWork + "/out.vyn").c_str(), F_OK), -1) << lRun.mOutput;

    lRun = Batch(kOff + "-c 'VYNExport -f \"no such directory/out.vyn\"' -c listNodes");
    EXPECT_EQ(lRun.mStatus, 1) << lRun.mOutput;
    EXPECT_NE(lRun.mOutput.find("error: VYNExport error: the export failed: cannot write no such directory/out.vyn: the folder no such "
                                "directory does not exist;"),
              std::string::npos)
        << lRun.mOutput;
    Outcome const lLeft = Shell("ls -A");
    EXPECT_EQ(lLeft.mOutput, "build\ndamaged.vyn\ntests\n");

    // A complete file stays as it was when the run stops before its export.
    lRun = Batch(kOff + "-c 'VYNExport -f \"kept.vyn\"'");
    ASSERT_EQ(lRun.mStatus, 0) << lRun.mOutput;
    std::vector<uint8_t> const lKept = vyntest::ReadBytes(mWork + "/kept.vyn");
    ASSERT_FALSE(lKept.empty());
    lRun = Batch(kOff + "-c 'VYNImport -f \"damaged.vyn\"' -c 'VYNExport -f \"kept.vyn\"'");
    EXPECT_EQ(lRun.mStatus, 1) << lRun.mOutput;
    EXPECT_EQ(vyntest::ReadBytes(mWork + "/kept.vyn"), lKept);
}

TEST_F(VeskBatch, HelpListsTheOptions) {
    for (char const* lFlag : {"-h", "--help"}) {
        Outcome const lRun = Batch(lFlag);
        EXPECT_EQ(lRun.mStatus, 0);
        for (char const* lOption : {"-c command", "-s script", "-p plug-in", "-h, --help", "Exit status"})
            EXPECT_NE(lRun.mOutput.find(lOption), std::string::npos) << lOption;
    }
}

}  // namespace
