// The stand-in host's own controls, for tests and benchmarks: scene and
// session resets, the record of every command and API call, counters,
// injected faults, scripted dialog answers, the user-interface registry,
// the tokenizer and the plug-in loader. Nothing here is part of the API a
// plug-in calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vesk/mobject.h"
#include "vesk/mstatus.h"

namespace vesk {

// ---- Scene and session -------------------------------------------------

// What "file -f -new" does: a new scene holding the world and the default
// cameras persp, top, front, side (transforms with the camera shapes
// perspShape, topShape, frontShape, sideShape); the root namespace,
// current; an empty selection. Units, up axis, option variables, variables,
// the user-interface registry and loaded plug-ins are kept.
void NewScene();
// A new scene and a fresh session: default units (cm, degrees, 24 fps),
// up axis y, interactive, no option variables, variables, windows, queued
// answers, faults or record; counters at 0. Loaded plug-ins stay loaded.
void ResetSession();
void SetBatchMode(bool pBatch);
// Whether the scene changed since the last new scene or MarkSceneSaved.
bool SceneModified();
void MarkSceneSaved();

// ---- Record ------------------------------------------------------------

struct RecordEntry {
    enum Kind : uint8_t {
        kCommand,   // one statement run: text, word and flags
        kApi,       // one API call: its name ("MFnDagNode::create")
        kOutput,    // print and echoed commands
        kError,     // host error output (perror, displayError, failed commands)
        kWarning,
        kInfo,
        kFault,     // an injected fault fired
        kCanary     // the canary procedure ran
    };
    Kind kind;
    int32_t status;              // MStatus code of a command or API call
    std::string text;            // statement text, call name or message
    std::string word;            // command word
    std::vector<std::string> flags;  // "-longName" of each flag given, in order
};

const std::vector<RecordEntry>& Record();
void ClearRecord();
// Off: calls are counted but not recorded (benchmarks).
void SetRecording(bool pOn);
// Statement texts recorded, in order; with a word, only that command's.
std::vector<std::string> Commands(const std::string& pWord = std::string());
// Error output texts, in order.
std::vector<std::string> Errors();

uint64_t ApiCount(const std::string& pCall);
uint64_t CommandCount(const std::string& pWord);
uint64_t TotalApiCalls();
uint64_t TotalCommands();
void ClearCounters();

// ---- Script procedures -------------------------------------------------

// A procedure of the host's command language the running host has loaded,
// defined by a test: it gets its words as the interpreter evaluated them
// (flags with their dash, numbers in host formatting) and answers a string
// array. A new session has none. False for an empty name, a null handler or
// a name a built-in or plug-in command holds.
typedef std::vector<std::string> (*ProcedureHandler)(const std::vector<std::string>& pWords, void* pData);
bool DefineProcedure(const std::string& pName, ProcedureHandler pHandler, void* pData = nullptr);
void RemoveProcedure(const std::string& pName);

// ---- Faults --------------------------------------------------------------

// The n-th call (1 = the next) of a kind fails with the code: a kind is an
// API call name ("MFnDependencyNode::addAttribute") or a command word
// ("getAttr"). Counting starts when the fault is set.
void FailNth(const std::string& pKind, uint32_t pNth, MStatus::MStatusCode pCode = MStatus::kFailure);
// The next result of the command that is a list of numbers gets this many
// values (cut, or padded with 0): "getAttr" giving 15 or 17 values.
void SetNextResultLength(const std::string& pWord, uint32_t pLength);
void ClearFaults();

// ---- Dialogs -----------------------------------------------------------

// Answers for confirmDialog, used in order. An answer must be one of the
// dialog's buttons; a dialog with no answer queued fails, and so does the
// test (ReportTestFailure).
void QueueDialogAnswer(const std::string& pButton);
// The next dialog is closed without a button: it answers its -dismissString
// (or "dismiss").
void QueueDialogDismiss();
// The next dialog cannot be shown: the command fails; the test goes on.
void QueueDialogFailure();
size_t PendingDialogAnswers();

struct DialogShown {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    std::string answer;
    bool failed = false;
};
const std::vector<DialogShown>& DialogsShown();

// ---- Test failures -------------------------------------------------------

// How the host fails the running test (a dialog without an answer, the
// canary, a mis-scripted answer). The test kit installs one; without it
// the failure is only recorded.
typedef void (*TestFailureHook)(const std::string& pMessage);
void SetTestFailureHook(TestFailureHook pHook);
// Failures reported so far in this session.
const std::vector<std::string>& TestFailures();
// Runs of the procedure VYNCANARY, which must never run.
uint32_t CanaryRuns();

// ---- Variables and options -----------------------------------------------

// Text of a command-language variable ("$x"), and whether it exists.
bool VariableValue(const std::string& pName, std::string& pText);

// ---- User interface ------------------------------------------------------

bool ControlExists(const std::string& pName);
// The control's kind ("window", "button", ...); empty when absent.
std::string ControlKind(const std::string& pName);
// A property by the long flag name ("label", "command", "title"); false
// when the control or the property is absent.
bool ControlProperty(const std::string& pName, const std::string& pFlag, std::string& pValue);
// Child controls in creation order.
std::vector<std::string> ControlChildren(const std::string& pName);
bool WindowShown(const std::string& pName);
// Runs the command text of a button, as a click does.
MStatus PressButton(const std::string& pName);
bool ChannelBoxVisible();

// ---- Tokenizer -----------------------------------------------------------

struct Token {
    enum Type : uint8_t { kWord, kFlag, kNumber, kString, kVariable, kBackquote, kSemicolon, kOpen, kClose, kComma, kAssign };
    Type type;
    std::string text;  // string literals unescaped, without quotes
};
// Splits a text of the command language; false with the reason on a syntax
// error (unbalanced quote, raw line break inside a literal, unknown escape).
bool Tokenize(const std::string& pText, std::vector<Token>& pTokens, std::string* pError = nullptr);

// ---- Plug-ins --------------------------------------------------------------

// Loads a plug-in: a name with "/" is a path, any other is looked for in
// the directories of VESK_PLUG_IN_PATH (";"-separated), with ".so" added
// when missing. Calls its initializePlugin; on failure it is unloaded.
MStatus LoadPlugin(const std::string& pName);
// Calls uninitializePlugin, then unloads; a failed uninitialize keeps it.
MStatus UnloadPlugin(const std::string& pName);
std::vector<std::string> LoadedPlugins();
// An object standing for a plug-in linked into the test program itself, to
// register commands and translators through MFnPlugin without loading a
// library. ReleaseInProcessPlugin deregisters what it left.
MObject InProcessPlugin(const std::string& pName);
void ReleaseInProcessPlugin(const std::string& pName);
bool CommandExists(const std::string& pWord);
bool TranslatorExists(const std::string& pName);
// Runs a translator's reader or writer as the host's file commands do.
MStatus RunTranslatorReader(const std::string& pTranslator, const std::string& pFile);
MStatus RunTranslatorWriter(const std::string& pTranslator, const std::string& pFile);
int IdentifyFile(const std::string& pTranslator, const std::string& pFile, const std::string& pBuffer);

// ---- Batch runs ------------------------------------------------------------

// Runs a text as the host's batch mode runs a command given to it, and gives
// the result as lines: each item of a list of strings on a line of its own,
// a list of numbers on one line, a single value on one line, no result none.
MStatus RunText(const std::string& pText, std::vector<std::string>& pLines);

}  // namespace vesk
