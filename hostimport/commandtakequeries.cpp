/*
 * Opens a scene file for the script commands and answers questions about its takes. A successful
 * read leaves a driver in smImporter and its path in smFileName, and the queries then work on that
 * shared state, so a file must be open before they can answer. Each query enters through
 * CommandTakeQuery::doIt, which checks the call and passes it to the class's own Query. Answers
 * leave through setResult, while failures show a message and return a failing status.
 */
#include "hostimport/commandtakequeries.h"

#include "host/vynveskutility.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/time/ktime.h"
#include "fronts/kvynimporter.h"
#include "scene/kvyntakeinfo.h"
#include "vesk/marrays.h"
#include "vesk/mstring.h"

namespace vynsdk_400 {

namespace {

char const kReadUsage[] = "Use syntax: VYNRead -f filename";
char const kReadNotFound[] = "VYNRead error: file not found.";
char const kNoFile[] = "No VYN file to query. Use command VYNRead first.";
char const kNoSuchTake[] = "No such take.";

// The span's ends in host time units.
MDoubleArray SpanInHostUnits(KTime const& pStart, KTime const& pStop) {
    // The ratio is host time units per second. Were it 24, a span from 0.5 to 2 seconds would give
    // 12 and 48.
    double const lRatio = VynVeskUtility::TimeUnitRatio();
    MDoubleArray lSpan;
    lSpan.append(pStart.GetSecondDouble() * lRatio);
    lSpan.append(pStop.GetSecondDouble() * lRatio);
    return lSpan;
}

}  // namespace

// ---- VYNRead

CommandRead::CommandRead() {}
CommandRead::~CommandRead() {}
void* CommandRead::creator() { return new CommandRead; }

MStatus CommandRead::doIt(MArgList const& pArgs) {
    MStatus lStatus = MStatus::kFailure;
    MString lFileName;
    bool lUsable = false;
    // Any other argument count leaves lUsable false and lStatus at kFailure, which leads to the
    // usage text below.
    if (pArgs.length() == 2) {
        MString const lFlag = pArgs.asString(0);
        lFileName = pArgs.asString(1);
        lUsable = (lFlag == "-f" || lFlag == "-file") && lFileName.length() > 0;
    }
    if (lUsable) {
        // The same file reopens in the driver that holds it; another one
        // gets a new driver.
        if (!smImporter || smFileName != lFileName.asChar()) {
            // The driver in place has to be released before smImporter is overwritten, or nothing
            // would point to it any more.
            ReleaseImporter();
            smImporter = new VynVeskImport;
        }
        // OpenProject closes what the driver holds before it opens, so naming the same file again
        // reads it afresh.
        lStatus = smImporter->OpenProject(lFileName);
        if (lStatus) {
            // The path is recorded only after a successful open, because the comparison above uses
            // it to decide whether the driver can be kept.
            smFileName = lFileName.asChar();
            setResult("Success");
            return MStatus::kSuccess;
        }
    }
    // The driver's own account of the failure is preferred to the fixed texts. It is stored in the
    // driver, so it must be shown before the release below.
    if (lUsable && smImporter && !smImporter->GetOpenFailureText().IsEmpty())
        displayError(MString("VYNRead error: ") + smImporter->GetOpenFailureText().ToChars() + ".");
    else
        displayError(lStatus.statusCode() == MStatus::kNotFound ? kReadNotFound : kReadUsage);
    // Every failure passes here, a mistyped call included, so a driver left by an earlier
    // successful read is released too.
    ReleaseImporter();
    return lStatus;
}

// ---- The queries' shared steps

CommandTakeQuery::CommandTakeQuery(int pArgumentCount, char const* pUsage) : mArgumentCount(pArgumentCount), mUsage(pUsage) {}
CommandTakeQuery::~CommandTakeQuery() {}

MStatus CommandTakeQuery::doIt(MArgList const& pArgs) {
    if (static_cast<int>(pArgs.length()) != mArgumentCount) {
        displayError(mUsage);
        return MStatus::kFailure;
    }
    // A driver can exist without an importer, since closing its project sets the importer to null,
    // so both are tested.
    if (!smImporter || !smImporter->GetImporter()) {
        displayError(kNoFile);
        return MStatus::kFailure;
    }
    return Query(pArgs);
}

// Gives 0 when nothing is open, so loops and range checks built on it never reach a missing
// importer.
int CommandTakeQuery::TakeCount() {
    KVynImporter* lImporter = smImporter ? smImporter->GetImporter() : nullptr;
    return lImporter ? lImporter->GetTakeCount() : 0;
}

KVynTakeInfo* CommandTakeQuery::TakeOfIndexArgument(MArgList const& pArgs) {
    MStatus lRead;
    // The status tells an argument that is no number from a real 0. Without it, such text could
    // pass for the first take.
    int const lIndex = pArgs.asInt(0, &lRead);
    if (!lRead) {
        displayError(mUsage);
        return nullptr;
    }
    // The range test comes first and guards the pointers after it. With three takes, 0 to 2 are
    // looked up, while -1 and 3 give "No such take."
    KVynTakeInfo* lInfo = lIndex >= 0 && lIndex < TakeCount() ? smImporter->GetImporter()->GetTakeInfo(lIndex) : nullptr;
    if (!lInfo) displayError(kNoSuchTake);
    return lInfo;
}

// ---- The queries

CommandGetTakeCount::CommandGetTakeCount() : CommandTakeQuery(0, "Use syntax: VYNGetTakeCount") {}
void* CommandGetTakeCount::creator() { return new CommandGetTakeCount; }
MStatus CommandGetTakeCount::Query(MArgList const&) {
    setResult(TakeCount());
    return MStatus::kSuccess;
}

CommandGetTakeIndex::CommandGetTakeIndex() : CommandTakeQuery(1, "Use syntax: VYNGetTakeIndex takename") {}
void* CommandGetTakeIndex::creator() { return new CommandGetTakeIndex; }
MStatus CommandGetTakeIndex::Query(MArgList const& pArgs) {
    MString const lName = pArgs.asString(0);
    int const lCount = TakeCount();
    for (int i = 0; i < lCount; ++i) {
        KVynTakeInfo* lInfo = smImporter->GetImporter()->GetTakeInfo(i);
        // The comparison is exact and the first take of that name wins. Its zero-based index is
        // the one the other queries accept.
        if (lInfo && lName == lInfo->mName.ToChars()) {
            setResult(i);
            return MStatus::kSuccess;
        }
    }
    displayError(kNoSuchTake);
    return MStatus::kFailure;
}

CommandGetTakeName::CommandGetTakeName() : CommandTakeQuery(1, "Use syntax: VYNGetTakeName takeindex") {}
void* CommandGetTakeName::creator() { return new CommandGetTakeName; }
MStatus CommandGetTakeName::Query(MArgList const& pArgs) {
    KVynTakeInfo* lInfo = TakeOfIndexArgument(pArgs);
    // The helper has already shown the reason, so nothing more is displayed here.
    if (!lInfo) return MStatus::kFailure;
    setResult(MString(lInfo->mName.ToChars()));
    return MStatus::kSuccess;
}

CommandGetTakeComment::CommandGetTakeComment() : CommandTakeQuery(1, "Use syntax: VYNGetTakeComment takeindex") {}
void* CommandGetTakeComment::creator() { return new CommandGetTakeComment; }
MStatus CommandGetTakeComment::Query(MArgList const& pArgs) {
    KVynTakeInfo* lInfo = TakeOfIndexArgument(pArgs);
    if (!lInfo) return MStatus::kFailure;
    setResult(MString(lInfo->mDescription.ToChars()));
    return MStatus::kSuccess;
}

CommandGetTakeLocalTimeSpan::CommandGetTakeLocalTimeSpan()
    : CommandTakeQuery(1, "Use syntax: VYNGetTakeLocalTimeSpan takeindex") {}
void* CommandGetTakeLocalTimeSpan::creator() { return new CommandGetTakeLocalTimeSpan; }
MStatus CommandGetTakeLocalTimeSpan::Query(MArgList const& pArgs) {
    KVynTakeInfo* lInfo = TakeOfIndexArgument(pArgs);
    if (!lInfo) return MStatus::kFailure;
    // The result is an array of two numbers, the start first and the stop second.
    setResult(SpanInHostUnits(lInfo->mLocalTimeSpanStart, lInfo->mLocalTimeSpanStop));
    return MStatus::kSuccess;
}

CommandGetTakeReferenceTimeSpan::CommandGetTakeReferenceTimeSpan()
    : CommandTakeQuery(1, "Use syntax: VYNGetTakeReferenceTimeSpan takeindex") {}
void* CommandGetTakeReferenceTimeSpan::creator() { return new CommandGetTakeReferenceTimeSpan; }
MStatus CommandGetTakeReferenceTimeSpan::Query(MArgList const& pArgs) {
    KVynTakeInfo* lInfo = TakeOfIndexArgument(pArgs);
    if (!lInfo) return MStatus::kFailure;
    setResult(SpanInHostUnits(lInfo->mReferenceTimeSpanStart, lInfo->mReferenceTimeSpanStop));
    return MStatus::kSuccess;
}

}  // namespace vynsdk_400
