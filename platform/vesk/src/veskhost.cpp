// The host's own controls for tests and benchmarks.
#include "host.h"
#include "vesk/veskhost.h"

using namespace vesk::detail;

namespace vesk {

// Gives tests and benchmarks direct control over the one host state that H() returns, and lets
// them read back what the host did. Setters prepare a run by changing the scene, queueing dialog
// answers or planting faults. Readers then look at the record, the counters and the controls. The
// record is read through a cached public copy that Record() brings up to date, and Commands() and
// Errors() filter that copy. ResetSession() returns the shared state to fixed defaults between
// runs, but leaves the test failure hook as it is.
void NewScene() { H().BuildNewScene(); }

void ResetSession() {
    Host& h = H();
    h.BuildNewScene();
    h.distanceUnit = 6;
    h.angleUnit = 2;
    h.timeUnit = 6;
    h.currentTime = 0.0;
    h.minTime = 0.0;
    h.maxTime = 5.0;
    h.zUp = false;
    h.jointScale = 1.0;
    h.batch = false;
    h.optionVars.clear();
    h.variables.clear();
    h.controls.clear();
    h.windowOrder.clear();
    h.currentParent.clear();
    h.controlCounters.clear();
    h.channelBoxVisible = true;
    h.attributeEditorVisible = true;
    h.answers.clear();
    h.dialogs.clear();
    h.faults.clear();
    h.nextResultLength.clear();
    h.failures.clear();
    h.canaryRuns = 0;
    // Recording comes back on here even if the previous user switched it off with
    // SetRecording(false).
    h.recording = true;
    // A new session has no script procedures loaded.
    for (auto lIt = h.commands.begin(); lIt != h.commands.end();)
        lIt = lIt->second.kind == CommandEntry::kProcedure ? h.commands.erase(lIt) : std::next(lIt);
    // These two come last, so anything the steps above may have recorded or counted is dropped as
    // well.
    ClearRecord();
    ClearCounters();
}

void SetBatchMode(bool pBatch) { H().batch = pBatch; }
bool SceneModified() { return H().scene.modified; }
void MarkSceneSaved() { H().scene.modified = false; }

// Extends the cached view by the entries added since the last call: with 3 copied and 5 recorded,
// only indexes 3 and 4 are converted. The returned reference is to host state, so a later call may
// grow the vector and invalidate iterators or element references into it, and ClearRecord()
// empties it.
const std::vector<RecordEntry>& Record() {
    Host& h = H();
    // A record shorter than the view means the view describes entries that are gone, so it is
    // rebuilt from index 0.
    if (h.recordViewSize > h.record.size()) {
        h.recordView.clear();
        h.recordViewSize = 0;
    }
    for (size_t i = h.recordViewSize; i < h.record.size(); ++i) {
        const InternalEntry& e = h.record[i];
        RecordEntry lEntry;
        lEntry.kind = e.kind;
        lEntry.status = e.status;
        if (e.kind == RecordEntry::kApi) {
            lEntry.text = e.call;
        } else {
            // Entries hold a key, not the text itself; the same key finds the text and the parsed
            // command info. Without such info, word and flags keep their defaults.
            lEntry.text = h.texts[e.text];
            auto lInfo = h.commandInfo.find(e.text);
            if (lInfo != h.commandInfo.end()) {
                lEntry.word = lInfo->second.word;
                lEntry.flags = lInfo->second.flags;
            }
        }
        h.recordView.push_back(lEntry);
    }
    h.recordViewSize = h.record.size();
    // Entries recorded later may still get their status; refresh those.
    for (size_t i = 0; i < h.record.size(); ++i) h.recordView[i].status = h.record[i].status;
    return h.recordView;
}

// Entries refer into texts and commandInfo by key, so these must be emptied together with the
// record, and the view with them.
void ClearRecord() {
    Host& h = H();
    h.record.clear();
    h.texts.clear();
    h.commandInfo.clear();
    h.recordView.clear();
    h.recordViewSize = 0;
}

void SetRecording(bool pOn) { H().recording = pOn; }

// An empty word selects every recorded command; otherwise the word must match exactly. The texts
// are copies, in recorded order.
std::vector<std::string> Commands(const std::string& pWord) {
    std::vector<std::string> lOut;
    for (const RecordEntry& e : Record())
        if (e.kind == RecordEntry::kCommand && (pWord.empty() || e.word == pWord)) lOut.push_back(e.text);
    return lOut;
}

std::vector<std::string> Errors() {
    std::vector<std::string> lOut;
    for (const RecordEntry& e : Record())
        if (e.kind == RecordEntry::kError) lOut.push_back(e.text);
    return lOut;
}

// Goes from name to id to count slot; a call name without an id counts as 0.
uint64_t ApiCount(const std::string& pCall) {
    Host& h = H();
    auto lIt = h.callIds.find(pCall);
    return lIt == h.callIds.end() ? 0 : h.callCounts[lIt->second];
}

uint64_t CommandCount(const std::string& pWord) {
    auto lIt = H().commandCounts.find(pWord);
    return lIt == H().commandCounts.end() ? 0 : lIt->second;
}

uint64_t TotalApiCalls() { return H().totalApi; }
uint64_t TotalCommands() { return H().totalCommands; }

void ClearCounters() {
    Host& h = H();
    // The slots are zeroed rather than removed, because the ids in callIds still index this
    // vector.
    for (uint64_t& c : h.callCounts) c = 0;
    h.commandCounts.clear();
    h.totalApi = 0;
    h.totalCommands = 0;
}

// Positions count from 1, so 0 plants nothing. Repeated calls for one kind add faults instead of
// replacing the earlier one.
void FailNth(const std::string& pKind, uint32_t pNth, MStatus::MStatusCode pCode) {
    if (pNth == 0) return;
    H().faults[pKind].push_back(Fault{pNth, pCode});
}

// Keeps one length per word; a second call for the same word overwrites the first.
void SetNextResultLength(const std::string& pWord, uint32_t pLength) { H().nextResultLength[pWord] = pLength; }

// Queued dialog answers are not touched; ResetSession() drops those.
void ClearFaults() {
    H().faults.clear();
    H().nextResultLength.clear();
}

void QueueDialogAnswer(const std::string& pButton) { H().answers.push_back(Host::Answer{Host::Answer::kButton, pButton}); }
void QueueDialogDismiss() { H().answers.push_back(Host::Answer{Host::Answer::kDismiss, std::string()}); }
void QueueDialogFailure() { H().answers.push_back(Host::Answer{Host::Answer::kFailure, std::string()}); }
size_t PendingDialogAnswers() { return H().answers.size(); }
const std::vector<DialogShown>& DialogsShown() { return H().dialogs; }

void SetTestFailureHook(TestFailureHook pHook) { H().hook = pHook; }
const std::vector<std::string>& TestFailures() { return H().failures; }
uint32_t CanaryRuns() { return H().canaryRuns; }

// On false, pText keeps its old value.
bool VariableValue(const std::string& pName, std::string& pText) {
    auto lIt = H().variables.find(pName);
    if (lIt == H().variables.end()) return false;
    pText = lIt->second.Text();
    return true;
}

bool ControlExists(const std::string& pName) { return H().controls.count(pName) != 0; }

std::string ControlKind(const std::string& pName) {
    auto lIt = H().controls.find(pName);
    return lIt == H().controls.end() ? std::string() : lIt->second.kind;
}

// False means either an unknown control or a flag that was not set on it; pValue is unchanged in
// both cases.
bool ControlProperty(const std::string& pName, const std::string& pFlag, std::string& pValue) {
    auto lIt = H().controls.find(pName);
    if (lIt == H().controls.end()) return false;
    auto lProp = lIt->second.props.find(pFlag);
    if (lProp == lIt->second.props.end()) return false;
    pValue = lProp->second;
    return true;
}

// An unknown control and one without children both give an empty list; ControlExists() tells them
// apart.
std::vector<std::string> ControlChildren(const std::string& pName) {
    auto lIt = H().controls.find(pName);
    return lIt == H().controls.end() ? std::vector<std::string>() : lIt->second.children;
}

bool WindowShown(const std::string& pName) {
    auto lIt = H().controls.find(pName);
    return lIt != H().controls.end() && lIt->second.kind == "window" && lIt->second.shown;
}

// A button without a command property succeeds and runs nothing.
MStatus PressButton(const std::string& pName) {
    Host& h = H();
    auto lIt = h.controls.find(pName);
    if (lIt == h.controls.end() || lIt->second.kind != "button") return MStatus(MStatus::kNotFound, "no button " + pName);
    auto lCommand = lIt->second.props.find("command");
    if (lCommand == lIt->second.props.end()) return MStatus::kSuccess;
    // The text is copied before it runs, since the command may delete or change controls and leave
    // both iterators dangling.
    std::string lText = lCommand->second;
    Value lResult;
    return h.Execute(lText, lResult, false);
}

bool ChannelBoxVisible() { return H().channelBoxVisible; }

}  // namespace vesk
