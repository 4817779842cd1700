// Command execution with its result forms, messages, selection, axis,
// batch state and option variables.
#include <algorithm>
#include <cmath>

#include "host.h"
#include "vesk/mglobal.h"

using namespace vesk::detail;

namespace {

// Shared by the executeCommand forms. The call site comes in as a parameter because each form
// keeps its own static one; VESK_CALL used here would give them a single name and counter. No
// status pointer is handed to ApiCall, so the outcome travels by return value alone. A fault set
// for the call returns before Execute, so the command does not run and pResult keeps its kNone
// type.
MStatus Run(const CallSite& pSite, const MString& pCommand, bool pDisplay, Value& pResult) {
    ApiCall lCall(pSite, nullptr);
    if (lCall.Failed()) return lCall.Status();
    MStatus lStatus = H().Execute(pCommand.str(), pResult, pDisplay);
    return lCall.Done(lStatus);
}

// Used once the command itself has succeeded but its result has the wrong form. Run has closed the
// call's record entry with the command's status by then, so the conversion failure shows up as a
// separate error entry and as the kFailure returned. Effects of the command on the scene stay.
MStatus Mismatch(const char* pForm, const Value& pResult) {
    std::string lText = std::string("the result does not convert to ") + pForm + ": " + pResult.Text();
    H().Error(lText);
    return MStatus(MStatus::kFailure, lText);
}

// A whole number an int holds.
bool IsInt32(double v) { return v == std::trunc(v) && std::fabs(v) <= 2147483647.0; }

// One number from a result: a number, a number's text (an integer's text
// for the integer forms) or a one-element array of either.
bool OneNumber(const Value& v, double& pOut, bool pIntegral = false) {
    switch (v.type) {
    case Value::kInt:
    // pIntegral is not looked at here: a double of 2.5 still returns true, and the integer forms
    // turn it down afterwards with IsInt32.
    case Value::kDouble: pOut = v.Number(); return true;
    case Value::kString: {
        MString s(v.s);
        // The text is tested before asDouble, so text that is no number is reported as a mismatch
        // and pOut stays unset.
        if (pIntegral ? !s.isInt() : !s.isDouble()) return false;
        pOut = s.asDouble();
        return true;
    }
    case Value::kIntArray:
        // An empty array fails here as well as a longer one: {7} gives 7, while {} and {7, 8} give
        // false.
        if (v.ia.size() != 1) return false;
        pOut = v.ia[0];
        return true;
    case Value::kDoubleArray:
        if (v.da.size() != 1) return false;
        pOut = v.da[0];
        return true;
    case Value::kStringArray: {
        if (v.sa.size() != 1) return false;
        MString s(v.sa[0]);
        if (pIntegral ? !s.isInt() : !s.isDouble()) return false;
        pOut = s.asDouble();
        return true;
    }
    default: return false;
    }
}

}  // namespace

MStatus MGlobal::executeCommand(const MString& pCommand, bool pDisplay, bool) {
    static const CallSite sSite("MGlobal::executeCommand");
    Value lResult;
    return Run(sSite, pCommand, pDisplay, lResult);
}

// pResult is written only on the last step, so after a failed command or a mismatch the caller
// still has the old value.
MStatus MGlobal::executeCommand(const MString& pCommand, int& pResult, bool pDisplay, bool) {
    static const CallSite sSite("MGlobal::executeCommand(int)");
    Value lResult;
    MStatus lStatus = Run(sSite, pCommand, pDisplay, lResult);
    if (!lStatus) return lStatus;
    double v;
    // The order of the two tests matters: v has no value unless OneNumber returned true. A double
    // result of 3.0 passes and gives 3; 3.5 fails the whole-number test and 3e9 the range test.
    if (!OneNumber(lResult, v, true) || !IsInt32(v)) return Mismatch("an integer", lResult);
    pResult = static_cast<int>(v);
    return lStatus;
}

MStatus MGlobal::executeCommand(const MString& pCommand, double& pResult, bool pDisplay, bool) {
    static const CallSite sSite("MGlobal::executeCommand(double)");
    Value lResult;
    MStatus lStatus = Run(sSite, pCommand, pDisplay, lResult);
    if (!lStatus) return lStatus;
    double v;
    if (!OneNumber(lResult, v)) return Mismatch("a number", lResult);
    pResult = v;
    return lStatus;
}

MStatus MGlobal::executeCommand(const MString& pCommand, MString& pResult, bool pDisplay, bool) {
    static const CallSite sSite("MGlobal::executeCommand(MString)");
    Value lResult;
    MStatus lStatus = Run(sSite, pCommand, pDisplay, lResult);
    if (!lStatus) return lStatus;
    switch (lResult.type) {
    // A command without a result counts as success here and gives an empty string, whereas the int
    // and double forms report a mismatch for it.
    case Value::kNone: pResult = MString(); return lStatus;
    case Value::kInt:
    case Value::kDouble:
    case Value::kString: pResult = MString(lResult.Text()); return lStatus;
    case Value::kStringArray:
        // Arrays convert only while they hold at most one element: {"a"} gives "a", {"a", "b"} is
        // a mismatch, and nothing is joined.
        if (lResult.sa.size() > 1) return Mismatch("a string", lResult);
        pResult = MString(lResult.sa.empty() ? std::string() : lResult.sa[0]);
        return lStatus;
    case Value::kIntArray:
        if (lResult.ia.size() > 1) return Mismatch("a string", lResult);
        pResult = MString(lResult.Text());
        return lStatus;
    case Value::kDoubleArray:
        if (lResult.da.size() > 1) return Mismatch("a string", lResult);
        pResult = MString(lResult.Text());
        return lStatus;
    }
    // Each Value type has a case above that returns; this line gives the function a return value
    // on the path after the switch.
    return lStatus;
}

MStatus MGlobal::executeCommand(const MString& pCommand, MStringArray& pResult, bool pDisplay, bool) {
    static const CallSite sSite("MGlobal::executeCommand(MStringArray)");
    Value lResult;
    MStatus lStatus = Run(sSite, pCommand, pDisplay, lResult);
    if (!lStatus) return lStatus;
    // Cleared only after the command succeeded, so a failing command leaves the caller's array as
    // it was. This form has no mismatch: whatever the result type, it has a text form.
    pResult.clear();
    switch (lResult.type) {
    case Value::kNone: break;
    case Value::kStringArray:
        for (const std::string& s : lResult.sa) pResult.append(MString(s));
        break;
    case Value::kIntArray:
        for (int i : lResult.ia) pResult.append(MString(std::to_string(i)));
        break;
    case Value::kDoubleArray:
        for (double d : lResult.da) pResult.append(MString(MString::FormatDouble(d)));
        break;
    // Reached by kInt, kDouble and kString. The text becomes one element and is not split, so "a
    // b" stays a single entry.
    default: pResult.append(MString(lResult.Text()));
    }
    return lStatus;
}

MStatus MGlobal::executeCommand(const MString& pCommand, MIntArray& pResult, bool pDisplay, bool) {
    static const CallSite sSite("MGlobal::executeCommand(MIntArray)");
    Value lResult;
    MStatus lStatus = Run(sSite, pCommand, pDisplay, lResult);
    if (!lStatus) return lStatus;
    pResult.clear();
    if (lResult.type == Value::kIntArray) {
        for (int i : lResult.ia) pResult.append(i);
        return lStatus;
    }
    if (lResult.type == Value::kDoubleArray) {
        // A first pass checks all the elements before the second appends any, so {1.0, 2.5} gives
        // a mismatch and an empty array, not one holding just the 1. The caller's earlier contents
        // are gone by then, unlike in the single-value forms.
        for (double d : lResult.da)
            if (!IsInt32(d)) return Mismatch("integers", lResult);
        for (double d : lResult.da) pResult.append(static_cast<int>(d));
        return lStatus;
    }
    // Has to come before OneNumber, which returns false for kNone and would turn a command without
    // a result into a mismatch.
    if (lResult.type == Value::kNone) return lStatus;
    double v;
    // What is left is a single number, a text or a string array. The text "7" and the array {"7"}
    // both give {7}; an empty string array is a mismatch.
    if (!OneNumber(lResult, v, true) || !IsInt32(v)) return Mismatch("integers", lResult);
    pResult.append(static_cast<int>(v));
    return lStatus;
}

MStatus MGlobal::executeCommand(const MString& pCommand, MDoubleArray& pResult, bool pDisplay, bool) {
    static const CallSite sSite("MGlobal::executeCommand(MDoubleArray)");
    Value lResult;
    MStatus lStatus = Run(sSite, pCommand, pDisplay, lResult);
    if (!lStatus) return lStatus;
    pResult.clear();
    if (lResult.type == Value::kDoubleArray) {
        for (double d : lResult.da) pResult.append(d);
        return lStatus;
    }
    if (lResult.type == Value::kIntArray) {
        // Each int widens to a double without loss, so no range check is needed in this direction.
        for (int i : lResult.ia) pResult.append(i);
        return lStatus;
    }
    if (lResult.type == Value::kNone) return lStatus;
    double v;
    if (!OneNumber(lResult, v)) return Mismatch("numbers", lResult);
    pResult.append(v);
    return lStatus;
}

// A void function has no way to report a fault, so Failed() is not asked and the text is recorded
// in any case. VESK_CALL comes first, which puts the call's entry ahead of its text in the record.
void MGlobal::displayError(const MString& pText) {
    VESK_CALL("MGlobal::displayError", nullptr);
    H().Error(pText.str());
}

void MGlobal::displayWarning(const MString& pText) {
    VESK_CALL("MGlobal::displayWarning", nullptr);
    H().RecordText(vesk::RecordEntry::kWarning, pText.str());
}

void MGlobal::displayInfo(const MString& pText) {
    VESK_CALL("MGlobal::displayInfo", nullptr);
    H().RecordText(vesk::RecordEntry::kInfo, pText.str());
}

MStatus MGlobal::getActiveSelectionList(MSelectionList& pList) {
    VESK_CALL("MGlobal::getActiveSelectionList", nullptr);
    if (lCall.Failed()) return lCall.Status();
    Host& lHost = H();
    pList.clear();
    for (const SelectionItem& lItem : lHost.scene.selection) {
        // The selection holds node ids, not pointers, and an id may no longer lead to a node, for
        // instance one below the scene's base. Such items are left out of the list, and the stored
        // selection is not changed.
        if (!lHost.GetNode(lItem.node)) continue;
        // An item with a path is added by that path, which keeps the instance that was selected
        // and its component. One without a link is added as a plain node.
        if (Access::Link(lItem.path))
            pList.add(lItem.path, lItem.component);
        else
            pList.add(Access::FromNode(lItem.node));
    }
    return lCall.Done(MStatus::kSuccess);
}

MStatus MGlobal::setActiveSelectionList(const MSelectionList& pList, ListAdjustment pMode) {
    VESK_CALL("MGlobal::setActiveSelectionList", nullptr);
    if (lCall.Failed()) return lCall.Status();
    Host& lHost = H();
    // Replacing is emptying first and then adding: the loop below has no branch of its own for
    // this mode.
    if (pMode == kReplaceList) lHost.scene.selection.clear();
    for (const MSelectionList::Item& lItem : pList.items()) {
        if (lItem.kind == MSelectionList::Item::kPlug) continue;
        SelectionItem lNew{Access::Node(lItem.node), lItem.path, lItem.component};
        // Node, path and component must all agree, so two instances of one node, or two different
        // components of it, are separate entries.
        auto lSame = [&](const SelectionItem& p) { return p.node == lNew.node && p.path == lNew.path && SameComponent(p.component, lNew.component); };
        auto lIt = std::find_if(lHost.scene.selection.begin(), lHost.scene.selection.end(), lSame);
        // With A selected and a list of A and B, XOR removes A and adds B. Removing an item that
        // is not selected enters this branch and does nothing; without the inner test, end() would
        // be passed to erase.
        if (pMode == kRemoveFromList || (pMode == kXORWithList && lIt != lHost.scene.selection.end())) {
            if (lIt != lHost.scene.selection.end()) lHost.scene.selection.erase(lIt);
        } else if (lIt == lHost.scene.selection.end()) {
            lHost.scene.selection.push_back(lNew);
        }
    }
    return lCall.Done(MStatus::kSuccess);
}

MStatus MGlobal::selectByName(const MString& pName, ListAdjustment pMode) {
    MSelectionList lList;
    MStatus lStatus = lList.add(pName);
    // Returning here keeps the current selection when the name does not resolve, even under
    // kReplaceList, since clearing happens only in setActiveSelectionList.
    if (!lStatus) return lStatus;
    return setActiveSelectionList(lList, pMode);
}

MStatus MGlobal::getSelectionListByName(const MString& pName, MSelectionList& pList) {
    // Unlike selectByName on the active selection, this empties the caller's list before the name
    // is looked up, so a failed look-up does not leave the old items in it.
    pList.clear();
    return pList.add(pName);
}

MStatus MGlobal::clearSelectionList() {
    VESK_CALL("MGlobal::clearSelectionList", nullptr);
    if (lCall.Failed()) return lCall.Status();
    H().scene.selection.clear();
    return lCall.Done(MStatus::kSuccess);
}

MStatus MGlobal::deleteNode(MObject& pNode) {
    VESK_CALL("MGlobal::deleteNode", nullptr);
    if (lCall.Failed()) return lCall.Status();
    Host& lHost = H();
    Node* lNode = lHost.GetNode(Access::Node(pNode));
    // Must precede the kind test below, which reads through the pointer.
    if (!lNode) return lCall.Done(MStatus::kNotFound, "Object does not exist");
    if (lNode->kind->world) return lCall.Done(MStatus::kInvalidParameter, "the world cannot be deleted");
    // The id is copied into the argument before the deletion starts. lNode may point to a freed
    // node afterwards, so nothing below reads it.
    lHost.DeleteNodes({lNode->id});
    return lCall.Done(MStatus::kSuccess);
}

bool MGlobal::isYAxisUp() {
    VESK_CALL("MGlobal::isYAxisUp", nullptr);
    // Both axis queries read the one zUp flag, so exactly one of them is true at a time.
    return !H().zUp;
}

bool MGlobal::isZAxisUp() {
    VESK_CALL("MGlobal::isZAxisUp", nullptr);
    return H().zUp;
}

MStatus MGlobal::setYAxisUp() {
    VESK_CALL("MGlobal::setYAxisUp", nullptr);
    if (lCall.Failed()) return lCall.Status();
    H().zUp = false;
    return lCall.Done(MStatus::kSuccess);
}

MStatus MGlobal::setZAxisUp() {
    VESK_CALL("MGlobal::setZAxisUp", nullptr);
    if (lCall.Failed()) return lCall.Status();
    H().zUp = true;
    return lCall.Done(MStatus::kSuccess);
}

bool MGlobal::isBatchMode() {
    VESK_CALL("MGlobal::isBatchMode", nullptr);
    return H().batch;
}

bool MGlobal::optionVarExists(const MString& pName) {
    VESK_CALL("MGlobal::optionVarExists", nullptr);
    return H().optionVars.count(pName.str()) != 0;
}

int MGlobal::optionVarIntValue(const MString& pName, bool* pExists) {
    VESK_CALL("MGlobal::optionVarIntValue", nullptr);
    auto lIt = H().optionVars.find(pName.str());
    // A variable holding text counts as absent here, even "5", although optionVarExists returns
    // true for it. pExists is what tells a stored 0 from a missing variable.
    bool lExists = lIt != H().optionVars.end() && lIt->second.IsNumber();
    if (pExists) *pExists = lExists;
    // A stored double loses its fraction towards zero: 2.7 reads as 2 and -2.7 as -2.
    return lExists ? static_cast<int>(lIt->second.Number()) : 0;
}

double MGlobal::optionVarDoubleValue(const MString& pName, bool* pExists) {
    VESK_CALL("MGlobal::optionVarDoubleValue", nullptr);
    auto lIt = H().optionVars.find(pName.str());
    bool lExists = lIt != H().optionVars.end() && lIt->second.IsNumber();
    if (pExists) *pExists = lExists;
    return lExists ? lIt->second.Number() : 0.0;
}

MString MGlobal::optionVarStringValue(const MString& pName, bool* pExists) {
    VESK_CALL("MGlobal::optionVarStringValue", nullptr);
    auto lIt = H().optionVars.find(pName.str());
    // Numbers are not turned into text: a variable set to 3 gives an empty string and false in
    // pExists.
    bool lExists = lIt != H().optionVars.end() && lIt->second.type == Value::kString;
    if (pExists) *pExists = lExists;
    return lExists ? MString(lIt->second.s) : MString();
}

bool MGlobal::setOptionVarValue(const MString& pName, int pValue) {
    VESK_CALL("MGlobal::setOptionVarValue", nullptr);
    // The whole Value is replaced, type included, so setting an int over a text makes the string
    // query stop finding the variable.
    H().optionVars[pName.str()] = Value::Int(pValue);
    return true;
}

bool MGlobal::setOptionVarValue(const MString& pName, double pValue) {
    VESK_CALL("MGlobal::setOptionVarValue", nullptr);
    H().optionVars[pName.str()] = Value::Double(pValue);
    return true;
}

bool MGlobal::setOptionVarValue(const MString& pName, const MString& pValue) {
    VESK_CALL("MGlobal::setOptionVarValue", nullptr);
    H().optionVars[pName.str()] = Value::String(pValue.str());
    return true;
}

void MGlobal::removeOptionVar(const MString& pName) {
    VESK_CALL("MGlobal::removeOptionVar", nullptr);
    // Erasing a name that is not there does nothing.
    H().optionVars.erase(pName.str());
}
