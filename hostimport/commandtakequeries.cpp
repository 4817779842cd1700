#include "hostimport/commandtakequeries.h"

#include "vesk/mstring.h"

namespace vynsdk_400 {

CommandTakeQueryPending::CommandTakeQueryPending(char const* pName) : mName(pName) {}

CommandTakeQueryPending::~CommandTakeQueryPending() {}

MStatus CommandTakeQueryPending::doIt(MArgList const&) {
    displayError(MString(mName) + ": not available yet.");
    return MStatus::kFailure;
}

CommandRead::CommandRead() : CommandTakeQueryPending("VYNRead") {}
void* CommandRead::creator() { return new CommandRead; }

CommandGetTakeCount::CommandGetTakeCount() : CommandTakeQueryPending("VYNGetTakeCount") {}
void* CommandGetTakeCount::creator() { return new CommandGetTakeCount; }

CommandGetTakeIndex::CommandGetTakeIndex() : CommandTakeQueryPending("VYNGetTakeIndex") {}
void* CommandGetTakeIndex::creator() { return new CommandGetTakeIndex; }

CommandGetTakeName::CommandGetTakeName() : CommandTakeQueryPending("VYNGetTakeName") {}
void* CommandGetTakeName::creator() { return new CommandGetTakeName; }

CommandGetTakeComment::CommandGetTakeComment() : CommandTakeQueryPending("VYNGetTakeComment") {}
void* CommandGetTakeComment::creator() { return new CommandGetTakeComment; }

CommandGetTakeLocalTimeSpan::CommandGetTakeLocalTimeSpan() : CommandTakeQueryPending("VYNGetTakeLocalTimeSpan") {}
void* CommandGetTakeLocalTimeSpan::creator() { return new CommandGetTakeLocalTimeSpan; }

CommandGetTakeReferenceTimeSpan::CommandGetTakeReferenceTimeSpan()
    : CommandTakeQueryPending("VYNGetTakeReferenceTimeSpan") {}
void* CommandGetTakeReferenceTimeSpan::creator() { return new CommandGetTakeReferenceTimeSpan; }

}  // namespace vynsdk_400
