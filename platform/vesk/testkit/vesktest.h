// Test kit of the stand-in host: a fresh host session per test with scratch
// directories for VESK_PLUG_IN_PATH and HOME, host failures turned into
// test failures, and helpers to run commands and read texts back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/testsupport.h"
#include "vesk/mdagpath.h"
#include "vesk/mobject.h"
#include "vesk/mplug.h"
#include "vesk/veskhost.h"

namespace vesktest {

// While it lives: a reset host session, VESK_PLUG_IN_PATH and HOME pointing
// at fresh scratch directories, and every host test failure (a dialog with
// no answer, the canary) reported to the running test. On destruction the
// canary is checked, the environment restored and the session reset.
class HostSession {
public:
    HostSession();
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    const std::string& PluginDir() const { return mPlugins.Path(); }
    const std::string& HomeDir() const { return mHome.Path(); }

private:
    vyntest::TempDir mPlugins;
    vyntest::TempDir mHome;
    bool mHadPluginPath = false, mHadHome = false;
    std::string mPluginPath, mHomePath;
};

// A test fixture holding one session.
class VeskTest : public ::testing::Test {
protected:
    HostSession mSession;
};

// Runs a text; the test fails when it fails. Answers the result as text.
std::string Cmd(const std::string& pText);
// Runs a text that must fail; answers whether it did.
bool CmdFails(const std::string& pText);
std::vector<std::string> CmdArray(const std::string& pText);

// The host's node, plug or path of a name; null or empty without one.
MObject NodeNamed(const std::string& pName);
MPlug PlugNamed(const std::string& pName);
MDagPath PathNamed(const std::string& pName);

// The values of a command text's arguments as the interpreter reads them:
// strings unescaped, in order (the command word itself excluded). False
// when the text does not tokenize or holds more than one statement.
bool ArgumentsOf(const std::string& pCommand, std::vector<std::string>& pArgs);
// The one string literal a text is, unescaped; false for anything else.
bool ParseLiteral(const std::string& pText, std::string& pValue);

}  // namespace vesktest
