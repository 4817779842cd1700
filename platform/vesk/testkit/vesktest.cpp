// Test kit of the stand-in host.
#include "vesktest.h"

#include <cstdlib>

#include "vesk/mglobal.h"
#include "vesk/mselectionlist.h"

namespace vesktest {

namespace {

// Isolates a test from the process environment and from earlier host state, and offers helpers
// that run command texts and take them apart. HostSession saves two environment variables, points
// them at scratch directories, resets the host and installs this function as its failure hook, so
// a host failure is reported through gtest. Its destructor undoes this in an order that matters.
// The command helpers go through MGlobal, the name lookups through a selection list, and the text
// parsers through the host's own tokenizer.
void FailRunningTest(const std::string& pMessage) { ADD_FAILURE() << "stand-in host: " << pMessage; }

// The flag keeps an unset variable apart from an empty one. The value is copied because a later
// setenv may invalidate the pointer from getenv.
void SaveEnv(const char* pName, bool& pHad, std::string& pValue) {
    const char* lValue = std::getenv(pName);
    pHad = lValue != nullptr;
    pValue = lValue ? lValue : "";
}

void RestoreEnv(const char* pName, bool pHad, const std::string& pValue) {
    if (pHad)
        setenv(pName, pValue.c_str(), 1);
    else
        unsetenv(pName);
}

}  // namespace

HostSession::HostSession() {
    SaveEnv("VESK_PLUG_IN_PATH", mHadPluginPath, mPluginPath);
    SaveEnv("HOME", mHadHome, mHomePath);
    setenv("VESK_PLUG_IN_PATH", mPlugins.Path().c_str(), 1);
    setenv("HOME", mHome.Path().c_str(), 1);
    vesk::ResetSession();
    vesk::SetTestFailureHook(FailRunningTest);
}

HostSession::~HostSession() {
    // Must be read before ResetSession(), which sets the count back to 0.
    EXPECT_EQ(vesk::CanaryRuns(), 0u) << "the canary procedure ran";
    // ResetSession() does not remove the hook, so it is cleared here.
    vesk::SetTestFailureHook(nullptr);
    vesk::ResetSession();
    RestoreEnv("VESK_PLUG_IN_PATH", mHadPluginPath, mPluginPath);
    RestoreEnv("HOME", mHadHome, mHomePath);
}

// EXPECT lets the test continue after a failed command, so callers still get whatever text the
// result holds.
std::string Cmd(const std::string& pText) {
    MString lResult;
    MStatus lStatus = MGlobal::executeCommand(MString(pText), lResult);
    EXPECT_TRUE(lStatus) << pText << ": " << lStatus.errorString().asChar();
    return lResult.str();
}

bool CmdFails(const std::string& pText) {
    MStringArray lResult;
    return !MGlobal::executeCommand(MString(pText), lResult);
}

std::vector<std::string> CmdArray(const std::string& pText) {
    MStringArray lResult;
    MStatus lStatus = MGlobal::executeCommand(MString(pText), lResult);
    EXPECT_TRUE(lStatus) << pText << ": " << lStatus.errorString().asChar();
    std::vector<std::string> lOut;
    for (unsigned i = 0; i < lResult.length(); ++i) lOut.push_back(lResult[i].str());
    return lOut;
}

// When the name cannot be added to the list, the default-constructed object is returned.
MObject NodeNamed(const std::string& pName) {
    MSelectionList l;
    MObject o;
    if (l.add(pName.c_str())) l.getDependNode(0, o);
    return o;
}

MPlug PlugNamed(const std::string& pName) {
    MSelectionList l;
    MPlug p;
    if (l.add(pName.c_str())) l.getPlug(0, p);
    return p;
}

MDagPath PathNamed(const std::string& pName) {
    MSelectionList l;
    MDagPath p;
    if (l.add(pName.c_str())) l.getDagPath(0, p);
    return p;
}

// Token 0 is the command word, so a text like cmd "x" "y"; gives x and y. On false, pArgs may
// already hold the arguments read before the stop.
bool ArgumentsOf(const std::string& pCommand, std::vector<std::string>& pArgs) {
    std::vector<vesk::Token> lTokens;
    pArgs.clear();
    if (!vesk::Tokenize(pCommand, lTokens) || lTokens.empty()) return false;
    for (size_t i = 1; i < lTokens.size(); ++i) {
        if (lTokens[i].type == vesk::Token::kSemicolon) {
            // A semicolon is accepted only as the last token; in cmd "x"; other it sits at index 2
            // of 4 tokens, so the text is refused.
            if (i + 1 != lTokens.size()) return false;
            continue;
        }
        pArgs.push_back(lTokens[i].text);
    }
    return true;
}

// Exactly one string token is required, so two literals side by side fail, and pValue is then left
// unchanged.
bool ParseLiteral(const std::string& pText, std::string& pValue) {
    std::vector<vesk::Token> lTokens;
    if (!vesk::Tokenize(pText, lTokens) || lTokens.size() != 1 || lTokens[0].type != vesk::Token::kString) return false;
    pValue = lTokens[0].text;
    return true;
}

}  // namespace vesktest
