// Plug-in glue without loading a library: commands and translators
// registered through MFnPlugin, their arguments and results; the loader's
// refusals.
#include <gtest/gtest.h>

#include "vesk/mfnplugin.h"
#include "vesk/mglobal.h"
#include "vesk/mpxcommand.h"
#include "vesk/mpxfiletranslator.h"
#include "vesktest.h"

namespace {

using vesktest::Cmd;

// Registers a command and a file translator in process and drives them through the host's command
// interpreter. The echo command stores its arguments in this list, which the tests compare with
// what they typed. The translator's reader runs that same command, so echo has to be registered
// before a file is read. Releasing the plug-in afterwards removes what it left registered, and the
// last test covers plug-ins that cannot be loaded.
std::vector<std::string> gSeen;

// Echoes its arguments by kind and answers the last one in the form its
// first argument names.
class EchoCommand : public MPxCommand {
public:
    static void* creator() { return new EchoCommand; }
    MStatus doIt(const MArgList& pArgs) override {
        // Cleared first, so the list holds the arguments of the latest call alone.
        gSeen.clear();
        for (unsigned i = 0; i < pArgs.length(); ++i) gSeen.push_back(pArgs.asString(i).str());
        if (pArgs.length() == 0) return MStatus::kSuccess;
        MString lForm = pArgs.asString(0);
        MStatus lStatus;
        // The conversion status becomes the command's own status at the end, so an argument that
        // is missing or will not convert makes the whole command fail.
        if (lForm == "int") setResult(pArgs.asInt(1, &lStatus));
        else if (lForm == "double") setResult(pArgs.asDouble(1, &lStatus));
        else if (lForm == "bool") setResult(pArgs.asBool(1, &lStatus));
        else if (lForm == "fail") {
            // The message goes to the error log, where the test looks for it after the failing
            // call.
            displayError("Use syntax: echo");
            return MStatus::kFailure;
        } else {
            MStringArray lAll;
            // Starts at 1 to leave out the form word itself.
            for (unsigned i = 1; i < pArgs.length(); ++i) lAll.append(pArgs.asString(i));
            setResult(lAll);
        }
        // In the list branch nothing touches the status, so it is still the default success.
        return lStatus;
    }
};

class NullTranslator : public MPxFileTranslator {
public:
    static void* creator() { return new NullTranslator; }
    MStatus reader(const MFileObject& pFile, const MString&, FileAccessMode) override {
        // Reports the file name by running echo, which makes the read visible in gSeen.
        return MGlobal::executeCommand("echo \"read\" \"" + pFile.name() + "\"");
    }
    bool haveReadMethod() const override { return true; }
    MString defaultExtension() const override { return "nul"; }
    // Goes by the name alone and ignores the buffer. Lower-casing lets .NUL match, and the text
    // may stand anywhere in the name.
    MFileKind identifyFile(const MFileObject& pFile, const char*, short) const override {
        return pFile.name().toLowerCase().str().find("nul") != std::string::npos ? kIsMyFileType : kNotMyFileType;
    }
};

class MFnPluginTest : public vesktest::VeskTest {
protected:
    // Runs after each test, including one that has already released the plug-in, so no
    // registration reaches the next test.
    void TearDown() override { vesk::ReleaseInProcessPlugin("echo"); }
};

TEST_F(MFnPluginTest, CommandsAndArguments) {
    MObject lPlugin = vesk::InProcessPlugin("echo");
    MFnPlugin lFn(lPlugin, "Vendor", "1.0", "Any");
    EXPECT_TRUE(lFn.registerCommand("echo", EchoCommand::creator));
    EXPECT_EQ(lFn.registerCommand("echo", EchoCommand::creator).statusCode(), MStatus::kFailure);  // taken
    EXPECT_EQ(lFn.registerCommand("setAttr", EchoCommand::creator).statusCode(), MStatus::kFailure);  // built in
    // A malformed name is a bad parameter, while a name already in use is a plain failure.
    EXPECT_EQ(lFn.registerCommand("bad name", EchoCommand::creator).statusCode(), MStatus::kInvalidParameter);

    // Flags arrive as text, literals unquoted, numbers as written.
    vesktest::CmdArray("echo text -v \"a \\\"b\\\"\" 1.50 -3 `about -os`");
    // The backquoted command runs first and its result becomes the argument. 1.50 keeps its
    // trailing zero because numbers travel as text, and the command's own name is not among the
    // arguments.
    EXPECT_EQ(gSeen, (std::vector<std::string>{"text", "-v", "a \"b\"", "1.50", "-3", "linux"}));
    struct Case {
        const char* text;
        bool ok;
        const char* result;
    };
    // Conversions are strict for numbers: 4.5 is not cut down to an int, yet a quoted 3 counts as
    // a double. For a bool, a nonzero number such as 2 gives 1. "echo int" has no argument 1 to
    // convert.
    const Case lCases[] = {
        {"echo int 42", true, "42"},          {"echo int 4.5", false, ""},     {"echo int word", false, ""},
        {"echo double 2.25", true, "2.25"},   {"echo double \"3\"", true, "3"}, {"echo double x", false, ""},
        {"echo bool true", true, "1"},        {"echo bool off", true, "0"},     {"echo bool 0", true, "0"},
        {"echo bool 2", true, "1"},           {"echo bool maybe", false, ""},   {"echo int", false, ""},
        {"echo fail", false, ""},
    };
    for (const Case& c : lCases) {
        MString lResult;
        MStatus lStatus = MGlobal::executeCommand(c.text, lResult);
        EXPECT_EQ(static_cast<bool>(lStatus), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(lResult, c.result) << c.text;
        }
    }
    // Relies on "echo fail" being the last case in the table; a failing case added after it could
    // put another message at the end of the log.
    EXPECT_EQ(vesk::Errors().back(), "Use syntax: echo");
    MStringArray lList;
    EXPECT_TRUE(MGlobal::executeCommand("echo list a b", lList));
    // Three arguments were given, but the form word is dropped from the result.
    EXPECT_EQ(lList.length(), 2u);
    // Outside a command, setting a result is refused (recorded).
    MPxCommand::setResult(1);
    EXPECT_NE(vesk::Errors().back().find("outside"), std::string::npos);

    EXPECT_TRUE(lFn.deregisterCommand("echo"));
    EXPECT_EQ(lFn.deregisterCommand("echo").statusCode(), MStatus::kNotFound);
    EXPECT_FALSE(MGlobal::executeCommand("echo int 1"));
}

TEST_F(MFnPluginTest, Translators) {
    MObject lPlugin = vesk::InProcessPlugin("echo");
    MFnPlugin lFn(lPlugin);
    // The translator's reader calls echo, so the import below depends on this registration.
    lFn.registerCommand("echo", EchoCommand::creator);
    EXPECT_TRUE(lFn.registerFileTranslator("Null", "", NullTranslator::creator));
    EXPECT_EQ(lFn.registerFileTranslator("Null", "", NullTranslator::creator).statusCode(), MStatus::kFailure);
    EXPECT_TRUE(MGlobal::executeCommand("file -i -type \"Null\" \"/tmp/dir/Scene.NUL\""));
    // The reader sees the name without its directory and with its case kept.
    EXPECT_EQ(gSeen, (std::vector<std::string>{"read", "Scene.NUL"}));
    EXPECT_EQ(vesk::IdentifyFile("Null", "/a/scene.nul", ""), MPxFileTranslator::kIsMyFileType);
    EXPECT_EQ(vesk::IdentifyFile("Null", "/a/scene.txt", ""), MPxFileTranslator::kNotMyFileType);
    EXPECT_FALSE(vesk::RunTranslatorWriter("Null", "/tmp/x.nul"));  // no write method
    // What a plug-in leaves registered goes with it, noted.
    vesk::ReleaseInProcessPlugin("echo");
    EXPECT_FALSE(vesk::TranslatorExists("Null"));
    EXPECT_FALSE(vesk::CommandExists("echo"));
    // This counts the whole log, so a step added above that records an error changes the number.
    EXPECT_EQ(vesk::Errors().size(), 2u);
}

TEST_F(MFnPluginTest, LoaderRefusals) {
    EXPECT_EQ(vesk::LoadPlugin("missing").statusCode(), MStatus::kNotFound);
    // A file that is no library, found through VESK_PLUG_IN_PATH.
    ASSERT_TRUE(vyntest::WriteText(mSession.PluginDir() + "/fake.so", "not a library"));
    // A file that is found but cannot be loaded gives kFailure; one that is not found at all gives
    // kNotFound, as above.
    EXPECT_EQ(vesk::LoadPlugin("fake").statusCode(), MStatus::kFailure);
    EXPECT_NE(vesk::Errors().back().find("cannot load"), std::string::npos);
    EXPECT_TRUE(vesktest::CmdFails("loadPlugin fake"));
    EXPECT_TRUE(vesk::LoadedPlugins().empty());
    // The failed load left nothing registered under this name, so there is nothing to unload.
    EXPECT_EQ(vesk::UnloadPlugin("fake").statusCode(), MStatus::kNotFound);
    MObject lNotAPlugin;
    MStatus lStatus;
    MFnPlugin lFn(lNotAPlugin, "v", "1", "Any", &lStatus);
    EXPECT_EQ(lStatus.statusCode(), MStatus::kInvalidParameter);
    // A set built on a null object stays unattached, and registering through it fails too.
    EXPECT_FALSE(lFn.registerCommand("x", EchoCommand::creator));
}

}  // namespace
