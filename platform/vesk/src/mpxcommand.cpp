// Plug-in command base, arguments, file translator base and file objects.
#include <sys/stat.h>

#include <cmath>

#include "host.h"
#include "vesk/marglist.h"
#include "vesk/mpxcommand.h"
#include "vesk/mpxfiletranslator.h"

using namespace vesk::detail;

namespace {

// Gives plug-in commands and file translators their default bodies, and holds the code that stores
// command results, reads arguments and takes file names apart. A result is written into the Value
// at the top of the host's resultStack, which CurrentResult fetches for the result methods. With
// an empty stack it reports an error and returns null, and those methods then leave without
// storing anything. MArgList keeps its arguments as text and converts them afresh on each read,
// using the number rules of MString.
Value* CurrentResult(const char* pCall) {
    Host& lHost = H();
    if (lHost.resultStack.empty()) {
        lHost.Error(std::string(pCall) + " called outside a running command");
        return nullptr;
    }
    return lHost.resultStack.back();
}

}  // namespace

// A command without its own doIt fails through the returned status alone; this body records no
// error in the host.
MStatus MPxCommand::doIt(const MArgList&) { return MStatus(MStatus::kFailure, "doIt is not implemented"); }
MStatus MPxCommand::undoIt() { return MStatus(MStatus::kFailure, "this host keeps no undo"); }
MStatus MPxCommand::redoIt() { return MStatus(MStatus::kFailure, "this host keeps no undo"); }

void MPxCommand::setResult(int pValue) {
    VESK_CALL("MPxCommand::setResult", nullptr);
    if (Value* v = CurrentResult("MPxCommand::setResult")) *v = Value::Int(pValue);
}

// Stored as the integer 1 or 0, so a reader of the result sees an int and not a separate boolean
// type.
void MPxCommand::setResult(bool pValue) { setResult(pValue ? 1 : 0); }

void MPxCommand::setResult(double pValue) {
    VESK_CALL("MPxCommand::setResult", nullptr);
    if (Value* v = CurrentResult("MPxCommand::setResult")) *v = Value::Double(pValue);
}

void MPxCommand::setResult(const MString& pValue) {
    VESK_CALL("MPxCommand::setResult", nullptr);
    if (Value* v = CurrentResult("MPxCommand::setResult")) *v = Value::String(pValue.str());
}

// Needed as its own overload: a char pointer converts to bool by a built-in conversion, which C++
// prefers to building an MString, so a literal would otherwise be stored as 1.
void MPxCommand::setResult(const char* pValue) { setResult(MString(pValue)); }

void MPxCommand::setResult(const MStringArray& pValue) {
    VESK_CALL("MPxCommand::setResult", nullptr);
    if (Value* v = CurrentResult("MPxCommand::setResult")) {
        *v = Value();
        // The fresh Value above drops whatever the result held before, so the array never mixes
        // with an earlier scalar or longer list. An empty pValue leaves an empty string array, not
        // an unset result.
        v->type = Value::kStringArray;
        for (unsigned i = 0; i < pValue.length(); ++i) v->sa.push_back(pValue[i].str());
    }
}

void MPxCommand::setResult(const MIntArray& pValue) {
    VESK_CALL("MPxCommand::setResult", nullptr);
    if (Value* v = CurrentResult("MPxCommand::setResult")) {
        *v = Value();
        v->type = Value::kIntArray;
        v->ia = pValue.items();
    }
}

void MPxCommand::setResult(const MDoubleArray& pValue) {
    VESK_CALL("MPxCommand::setResult", nullptr);
    if (Value* v = CurrentResult("MPxCommand::setResult")) {
        *v = Value();
        v->type = Value::kDoubleArray;
        v->da = pValue.items();
    }
}

void MPxCommand::appendToResult(const MString& pValue) {
    VESK_CALL("MPxCommand::appendToResult", nullptr);
    Value* v = CurrentResult("MPxCommand::appendToResult");
    if (!v) return;
    // A single string becomes the first element of an array: "a" followed by an append of "b"
    // gives {"a", "b"}. The text must be copied into sa before the new one is pushed, or "a" would
    // be lost.
    if (v->type == Value::kString) {
        v->sa = {v->s};
        v->type = Value::kStringArray;
    } else if (v->type != Value::kStringArray) {
        *v = Value();
        // A result of another type is dropped, not converted: after setResult(5), appending "b"
        // gives {"b"}.
        v->type = Value::kStringArray;
    }
    v->sa.push_back(pValue.str());
}

void MPxCommand::clearResult() {
    VESK_CALL("MPxCommand::clearResult", nullptr);
    if (Value* v = CurrentResult("MPxCommand::clearResult")) *v = Value();
}

void MPxCommand::displayError(const MString& pText) {
    VESK_CALL("MPxCommand::displayError", nullptr);
    // Errors take the host's Error path, the same one CurrentResult uses, while warnings and infos
    // are recorded as text entries of their kind.
    H().Error(pText.str());
}

void MPxCommand::displayWarning(const MString& pText) {
    VESK_CALL("MPxCommand::displayWarning", nullptr);
    H().RecordText(vesk::RecordEntry::kWarning, pText.str());
}

void MPxCommand::displayInfo(const MString& pText) {
    VESK_CALL("MPxCommand::displayInfo", nullptr);
    H().RecordText(vesk::RecordEntry::kInfo, pText.str());
}

// ---- MArgList -------------------------------------------------------------------------

MStatus MArgList::addArg(const MString& pText, ArgKind pKind) {
    // The kind is kept beside the text, but the conversions below read only the text.
    mArgs.push_back(Arg{pText.str(), pKind});
    return MStatus::kSuccess;
}

MString MArgList::asString(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MArgList::asString", pStatus);
    if (pIndex >= mArgs.size()) {
        lCall.Done(MStatus::kInvalidParameter, "argument index out of range");
        return MString();
    }
    lCall.Done(MStatus::kSuccess);
    return MString(mArgs[pIndex].text);
}

int MArgList::asInt(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MArgList::asInt", pStatus);
    if (pIndex >= mArgs.size()) {
        lCall.Done(MStatus::kInvalidParameter, "argument index out of range");
        return 0;
    }
    MString lText(mArgs[pIndex].text);
    // Tested first so that bad text gives an error with the text in it, not a silent 0. "1.5" and
    // "1e3" are refused too, as is a number outside the 32-bit int range.
    if (!lText.isInt()) {
        lCall.Done(MStatus::kInvalidParameter, "not an integer: " + mArgs[pIndex].text);
        return 0;
    }
    lCall.Done(MStatus::kSuccess);
    return lText.asInt();
}

unsigned MArgList::asUnsigned(unsigned pIndex, MStatus* pStatus) const {
    // A local status lets the sign be checked even when the caller passes no pStatus. Because the
    // value comes through asInt, the largest one accepted is 2147483647; "-1" gives a failure and
    // 0.
    MStatus lStatus;
    int v = asInt(pIndex, &lStatus);
    if (lStatus && v < 0) lStatus = MStatus(MStatus::kInvalidParameter, "negative");
    if (pStatus) *pStatus = lStatus;
    return lStatus ? static_cast<unsigned>(v) : 0u;
}

double MArgList::asDouble(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MArgList::asDouble", pStatus);
    if (pIndex >= mArgs.size()) {
        lCall.Done(MStatus::kInvalidParameter, "argument index out of range");
        return 0.0;
    }
    MString lText(mArgs[pIndex].text);
    if (!lText.isDouble()) {
        lCall.Done(MStatus::kInvalidParameter, "not a number: " + mArgs[pIndex].text);
        return 0.0;
    }
    lCall.Done(MStatus::kSuccess);
    return lText.asDouble();
}

bool MArgList::asBool(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MArgList::asBool", pStatus);
    if (pIndex >= mArgs.size()) {
        lCall.Done(MStatus::kInvalidParameter, "argument index out of range");
        return false;
    }
    const std::string& t = mArgs[pIndex].text;
    // The words are compared exactly, with case: "True" matches none of them, fails the number
    // test below as well and ends as an error.
    if (t == "true" || t == "on" || t == "yes") {
        lCall.Done(MStatus::kSuccess);
        return true;
    }
    if (t == "false" || t == "off" || t == "no") {
        lCall.Done(MStatus::kSuccess);
        return false;
    }
    MString lText(t);
    // Any number serves as a boolean: "0" and "0.0" are false, "2" and "-0.5" are true.
    if (lText.isDouble()) {
        lCall.Done(MStatus::kSuccess);
        return lText.asDouble() != 0.0;
    }
    lCall.Done(MStatus::kInvalidParameter, "not a boolean: " + t);
    return false;
}

// ---- Files and translators ---------------------------------------------------------------

MString MFileObject::name() const {
    // Only '/' separates directories. "a/b.txt" gives "b.txt", a name without a slash is returned
    // whole, and one that ends in a slash gives an empty string.
    const std::string& s = mFullName.str();
    size_t lSlash = s.rfind('/');
    return MString(lSlash == std::string::npos ? s : s.substr(lSlash + 1));
}

MString MFileObject::path() const {
    const std::string& s = mFullName.str();
    size_t lSlash = s.rfind('/');
    // The slash is kept, so path() followed by name() spells the full name again: "a/" and
    // "b.txt". Without a slash the path is empty.
    return MString(lSlash == std::string::npos ? std::string() : s.substr(0, lSlash + 1));
}

bool MFileObject::exists() const {
    struct stat lInfo;
    // True for a directory as well as a file. Links are followed, so one whose target is gone
    // counts as absent.
    return ::stat(mFullName.asChar(), &lInfo) == 0;
}

MStatus MPxFileTranslator::reader(const MFileObject&, const MString&, FileAccessMode) {
    return MStatus(MStatus::kFailure, "reader is not implemented");
}

MStatus MPxFileTranslator::writer(const MFileObject&, const MString&, FileAccessMode) {
    return MStatus(MStatus::kFailure, "writer is not implemented");
}

MString MPxFileTranslator::filter() const { return MString("*.*"); }

// Claims no file until a translator supplies its own test.
MPxFileTranslator::MFileKind MPxFileTranslator::identifyFile(const MFileObject&, const char*, short) const { return kNotMyFileType; }
