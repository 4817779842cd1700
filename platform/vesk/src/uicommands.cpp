// User-interface commands: windows, layouts, controls and confirmDialog.
// Control names are unique across all windows; the registry lives outside
// the scene, so a new scene keeps it.
#include <algorithm>
#include <cstring>

#include "host.h"

namespace vesk {
namespace detail {

namespace {

// A window counts as a layout here because it can hold children and can be the current parent. A
// new kind that holds controls has to be added to this test, or -parent and setParent will refuse
// it.
bool IsLayout(const std::string& pKind) { return pKind == "window" || pKind == "columnLayout" || pKind == "rowLayout"; }


// Erases a control and what lies below it with a work list in place of recursion. The parent's
// list of children is left as it is, so the caller detaches the control first, as DeleteUiCommand
// does. pName is read again after the erasing, so it must not refer to a string owned by an erased
// control.
void RemoveControl(Host& pHost, const std::string& pName) {
    std::vector<std::string> lWork{pName};
    while (!lWork.empty()) {
        std::string lName = lWork.back();
        lWork.pop_back();
        auto lIt = pHost.controls.find(lName);
        if (lIt == pHost.controls.end()) continue;
        // The children are queued before the erase below, which destroys the list they are read
        // from.
        for (const std::string& lChild : lIt->second.children) lWork.push_back(lChild);
        // Without this the current parent could name a layout that is gone. Once it is cleared, a
        // control made without -parent is refused until a new parent is set.
        if (pHost.currentParent == lName) pHost.currentParent.clear();
        pHost.controls.erase(lIt);
    }
    // Only the starting name can be a window: windows are created without a parent, so they never
    // appear among the children walked above.
    pHost.windowOrder.erase(std::remove(pHost.windowOrder.begin(), pHost.windowOrder.end(), pName), pHost.windowOrder.end());
}

// Strings are taken as they are from their field; other types are turned into text by Text().
std::string ValueText(const Value& v) { return v.type == Value::kString ? v.s : v.Text(); }

// Items and selected positions of a text scroll list. Multi flags keep
// their values joined by ";"; items, which may hold ";", by a control byte
// no literal of the plug-in carries.
const char kItemSeparator = '\x1f';

// Chooses the joint between repeated multi flags when a control is created. Only the items of a
// list need the control byte, because their text may itself hold ";".
std::string MultiSeparator(const std::string& pKind, const char* pFlag) {
    return pKind == "textScrollList" && std::strcmp(pFlag, "append") == 0 ? std::string(1, kItemSeparator) : std::string(";");
}

// The count is worked out from the joined text: "a", "b" and "c" are stored with two separators
// between them, which gives 2 + 1 = 3. An absent property means no items, while a present but
// empty one is a single item with empty text.
size_t ListItemCount(const Control& pList) {
    auto lIt = pList.props.find("append");
    if (lIt == pList.props.end()) return 0;
    return static_cast<size_t>(std::count(lIt->second.begin(), lIt->second.end(), kItemSeparator)) + 1;
}

// Splits the stored positions at ";" into integers, in the order they were given. An absent or
// empty property gives an empty vector.
std::vector<int> ListSelection(const Control& pList) {
    std::vector<int> lOut;
    auto lIt = pList.props.find("selectIndexedItem");
    if (lIt == pList.props.end() || lIt->second.empty()) return lOut;
    const std::string& lText = lIt->second;
    size_t lStart = 0;
    // For "2;5" the first pass reads 2 and moves the start to 2; the second finds no ";", takes
    // the end as 3, reads 5 and moves the start to 4, which is past the size of 3 and ends the
    // loop.
    while (lStart <= lText.size()) {
        size_t lEnd = lText.find(';', lStart);
        if (lEnd == std::string::npos) lEnd = lText.size();
        lOut.push_back(std::atoi(lText.substr(lStart, lEnd - lStart).c_str()));
        lStart = lEnd + 1;
    }
    return lOut;
}

// Positions count from 1, so a list of three items accepts 1 to 3 and refuses 0 and 4. Callers run
// this after the flags have been applied, so the result does not depend on whether the items or
// the selection came first in the call.
bool ListSelectionValid(const Control& pList) {
    size_t lItems = ListItemCount(pList);
    std::vector<int> lSelected = ListSelection(pList);
    auto lMulti = pList.props.find("allowMultiSelection");
    // Several positions need allowMultiSelection to be set and not 0. The same position given
    // twice counts as two here.
    if (lSelected.size() > 1 && (lMulti == pList.props.end() || std::atoi(lMulti->second.c_str()) == 0)) return false;
    for (int p : lSelected)
        if (p < 1 || static_cast<size_t>(p) > lItems) return false;
    return true;
}

// A radio button selected: the other buttons of its collection are not.
void SelectRadioButton(Host& pHost, const std::string& pName) {
    // pName must already be registered, since the map's [] would otherwise create an empty control
    // under that name.
    const std::string lCollection = pHost.controls[pName].props["collection"];
    // The chosen button is cleared along with the others of its collection and set again after the
    // loop. A button with an empty collection name leaves the others untouched, so buttons outside
    // a collection do not switch each other off.
    for (auto& lEntry : pHost.controls)
        if (lEntry.second.kind == "radioButton" && !lCollection.empty() && lEntry.second.props["collection"] == lCollection)
            lEntry.second.props["select"] = "0";
    pHost.controls[pName].props["select"] = "1";
}


// Serves the controls of the table with one function; the command word is the kind of control. The
// work splits into window -exists, query, edit and, when none of these applies, creation. Values
// are kept as text in props under the long flag name and turned back into a type only when
// queried.
MStatus ControlCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = H();

    const std::string& lKind = pCall.word;
    std::string lName = pCall.positional.empty() ? std::string() : pCall.positional[0].Text();
    // Answered ahead of the lookups and the batch check below, so a missing window gives 0 instead
    // of an error, in batch mode too. A control of another kind under that name also gives 0.
    if (lKind == "window" && pCall.Has("exists")) {
        if (lName.empty()) return pCall.Fail(MStatus::kInvalidParameter, "window -exists needs a name");
        auto lIt = lHost.controls.find(lName);
        pResult = Value::Int(lIt != lHost.controls.end() && lIt->second.kind == "window" ? 1 : 0);
        return MStatus::kSuccess;
    }
    if (pCall.query || pCall.edit) {
        if (lName.empty()) return pCall.Fail(MStatus::kInvalidParameter, "a control name is expected");
        auto lIt = lHost.controls.find(lName);
        // The kind has to match as well as the name: querying a button through the text command
        // reports it as not found.
        if (lIt == lHost.controls.end() || lIt->second.kind != lKind) return pCall.Fail(MStatus::kNotFound, "Object not found: " + lName);
        Control& lControl = lIt->second;
        if (pCall.query) {
            // A query has a single result, so it takes exactly one flag.
            if (pCall.flags.size() != 1) return pCall.Fail(MStatus::kInvalidParameter, "query one flag at a time");
            const FlagSpec* f = pCall.flags[0].spec;
            // Visibility is answered from the shown field, which showWindow and an edit of the
            // visible flag both update.
            if (lKind == "window" && std::strcmp(f->longName, "visible") == 0) {
                pResult = Value::Int(lControl.shown ? 1 : 0);
                return MStatus::kSuccess;
            }
            if (lKind == "textScrollList" && std::strcmp(f->longName, "selectIndexedItem") == 0) {
                pResult.type = Value::kIntArray;
                pResult.ia = ListSelection(lControl);
                return MStatus::kSuccess;
            }
            // The number of items is not stored but counted from the appended text, so it cannot
            // drift from the items themselves.
            if (lKind == "textScrollList" && std::strcmp(f->longName, "numberOfItems") == 0) {
                pResult = Value::Int(static_cast<int64_t>(ListItemCount(lControl)));
                return MStatus::kSuccess;
            }
            // A flag that was never set reads as empty text, which becomes 0, 0.0 or an empty
            // string according to its type.
            auto lProp = lControl.props.find(f->longName);
            std::string lText = lProp == lControl.props.end() ? std::string() : lProp->second;
            // The first letter of the flag's argument types picks the type of the result: i and b
            // give an integer, d a double, and anything else the stored text.
            char lType = f->args[0];
            if (lType == 'i' || lType == 'b')
                pResult = Value::Int(std::atoi(lText.c_str()));
            else if (lType == 'd')
                pResult = Value::Double(std::atof(lText.c_str()));
            else
                pResult = Value::String(lText);
            return MStatus::kSuccess;
        }
        // A full copy taken before the first change. The flags are applied directly to the
        // registered control, and a failure further down puts this copy back, so an edit takes
        // effect as a whole or not at all.
        const Control lBefore = lControl;
        // The button to select is only remembered while the flags are read. Selecting it changes
        // other controls, which the copy above could not restore, so that waits until the checks
        // have passed.
        std::string lSelectButton;
        // Holds the multi flags already met in this edit, told apart by the address of their spec.
        // The first use of such a flag replaces the stored value and later uses add to it.
        std::vector<const FlagSpec*> lSeenMulti;
        for (const ParsedFlag& f : pCall.flags) {
            std::string lText;
            // Several arguments of one flag are joined by a space, so widthHeight with 300 and 200
            // is stored as "300 200".
            for (size_t k = 0; k < f.args.size(); ++k) lText += (k ? " " : "") + ValueText(f.args[k]);
            // Flags take effect in the order given, so a selection set after deselectAll in the
            // same edit stands, and one set before it is dropped.
            if (lKind == "textScrollList" && std::strcmp(f.spec->longName, "deselectAll") == 0) {
                lControl.props.erase("selectIndexedItem");
                continue;
            }
            if (lKind == "radioCollection" && std::strcmp(f.spec->longName, "select") == 0) {
                auto lButton = lHost.controls.find(lText);
                // The named control must exist, be a radio button and belong to this very
                // collection; a button of another collection is refused.
                if (lButton == lHost.controls.end() || lButton->second.kind != "radioButton" ||
                    lButton->second.props["collection"] != lName) {
                    lControl = lBefore;
                    return pCall.Fail(MStatus::kNotFound, "no radio button " + lText + " in " + lName);
                }
                lSelectButton = lText;
                continue;
            }
            // Appending in an edit adds to the items already there, unlike other multi flags,
            // whose first use replaces the old value. A list of three items becomes four. With no
            // items yet the code falls through and stores the text without a separator.
            if (lKind == "textScrollList" && std::strcmp(f.spec->longName, "append") == 0 && lControl.props.count("append")) {
                lControl.props["append"] += kItemSeparator + lText;
                continue;
            }
            // A multi flag given twice in one edit keeps both values.
            if (f.spec->multi && std::find(lSeenMulti.begin(), lSeenMulti.end(), f.spec) != lSeenMulti.end()) {
                // Selecting positions 1 and 3 in one edit stores "1" first and then "1;3", which
                // ListSelection splits again.
                lControl.props[f.spec->longName] += ";" + lText;
                continue;
            }
            if (f.spec->multi) lSeenMulti.push_back(f.spec);
            lControl.props[f.spec->longName] = lText;
            if (lKind == "window" && std::strcmp(f.spec->longName, "visible") == 0) lControl.shown = f.args[0].i != 0;
            // Switching a button on also has to switch off the rest of its collection, so it is
            // handed to SelectRadioButton at the end. Switching one off needs only the stored
            // value.
            if (lKind == "radioButton" && std::strcmp(f.spec->longName, "select") == 0 && f.args[0].i != 0) lSelectButton = lName;
        }
        // Checked once the flags are in place, so an edit may append a fourth item and select
        // position 4 together.
        if (lKind == "textScrollList" && !ListSelectionValid(lControl)) {
            lControl = lBefore;
            return pCall.Fail(MStatus::kInvalidParameter, "no such item position in " + lName);
        }
        if (!lSelectButton.empty()) SelectRadioButton(lHost, lSelectButton);
        pResult = Value::String(lName);
        return MStatus::kSuccess;
    }
    // Only creation is refused in batch mode; exists, query and edit have returned by now.
    if (lHost.batch) return pCall.Fail(MStatus::kFailure, "no user interface in batch mode");
    if (pCall.positional.size() > 1) return pCall.Fail(MStatus::kInvalidParameter, "one control name at most");
    std::string lParent;
    if (lKind != "window" && pCall.Has("parent")) {
        // A window given as parent means its layout, once it has one.
        lParent = ValueText(pCall.Get("parent")->args[0]);
        auto lIt = lHost.controls.find(lParent);
        if (lIt == lHost.controls.end() || !IsLayout(lIt->second.kind)) return pCall.Fail(MStatus::kNotFound, "no window or layout " + lParent);
        // The first layout among the window's children takes its place as parent. A window with no
        // layout yet stays the parent itself, which is how its first layout gets in.
        if (lIt->second.kind == "window")
            for (const std::string& lChild : lIt->second.children)
                if (IsLayout(lHost.controls[lChild].kind)) {
                    lParent = lChild;
                    break;
                }
    } else if (lKind != "window") {
        // Without -parent the control goes into the current parent, which must still be
        // registered.
        lParent = lHost.currentParent;
        if (lParent.empty() || !lHost.controls.count(lParent))
            return pCall.Fail(MStatus::kFailure, "no window or layout to put the " + lKind + " in");
    }
    // An unnamed control gets its kind and a number, such as button1. The counter is kept per kind
    // and only goes up; if a script has already taken button2, the loop moves on to button3.
    if (lName.empty()) {
        uint32_t& lCounter = lHost.controlCounters[lKind];
        do {
            lName = lKind + std::to_string(++lCounter);
        } while (lHost.controls.count(lName));
    } else {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // may hold for bytes above 127.
        for (char c : lName)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
                return pCall.Fail(MStatus::kInvalidParameter, "not a valid control name: " + lName);
        // One registry holds windows, layouts and controls alike, so a button cannot share a name
        // with a window.
        if (lHost.controls.count(lName)) return pCall.Fail(MStatus::kInvalidParameter, "Object's name '" + lName + "' is not unique.");
    }
    // The control is built on the side and registered only after the last check, so a refused
    // creation leaves no control behind.
    Control lControl;
    lControl.name = lName;
    lControl.kind = lKind;
    lControl.parent = lParent;
    for (const ParsedFlag& f : pCall.flags) {
        std::string lText;
        for (size_t k = 0; k < f.args.size(); ++k) lText += (k ? " " : "") + ValueText(f.args[k]);
        // At creation a repeated multi flag is joined to the earlier text with the separator of
        // its kind; a repeated plain flag keeps the last value.
        if (f.spec->multi && lControl.props.count(f.spec->longName))
            lControl.props[f.spec->longName] += MultiSeparator(lKind, f.spec->longName) + lText;
        else
            lControl.props[f.spec->longName] = lText;
    }

    if (lKind == "textScrollList" && !ListSelectionValid(lControl))
        return pCall.Fail(MStatus::kInvalidParameter, "no such item position in " + lName);
    // Radio buttons join the last collection made in their layout.
    if (lKind == "radioButton") lControl.props["collection"] = lHost.controls[lParent].props["currentCollection"];
    lHost.controls[lName] = lControl;
    // The newest collection takes over for buttons made from now on, while earlier buttons keep
    // the name they stored.
    if (lKind == "radioCollection") lHost.controls[lParent].props["currentCollection"] = lName;
    // SelectRadioButton works on the registry, so the button has to be registered first.
    if (lKind == "radioButton" && std::atoi(lControl.props["select"].c_str()) != 0) SelectRadioButton(lHost, lName);
    // Windows are tracked in windowOrder and have no parent; other controls are added to their
    // parent's children in the order of creation.
    if (lKind == "window")
        lHost.windowOrder.push_back(lName);
    else
        lHost.controls[lParent].children.push_back(lName);
    // A new window or layout becomes the current parent, so a script that makes a window, a
    // columnLayout and a button without -parent gets the button inside the column.
    if (IsLayout(lKind)) lHost.currentParent = lName;
    pResult = Value::String(lName);
    return MStatus::kSuccess;
}

MStatus ShowWindowCommand(Invocation& pCall, Value&) {
    Host& lHost = H();
    if (lHost.batch) return pCall.Fail(MStatus::kFailure, "no user interface in batch mode");
    std::string lName;
    if (!pCall.positional.empty()) {
        lName = pCall.positional[0].Text();
    } else {
        // With no name given, the walk climbs from the current parent until a parent is empty and
        // keeps the last name seen, which is the outermost one. With no current parent the name
        // stays empty and the lookup below fails.
        for (std::string lAt = lHost.currentParent; !lAt.empty(); lAt = lHost.controls[lAt].parent) lName = lAt;
    }
    auto lIt = lHost.controls.find(lName);
    if (lIt == lHost.controls.end() || lIt->second.kind != "window") return pCall.Fail(MStatus::kNotFound, "no window " + lName);
    lIt->second.shown = true;
    // The property is kept in step with the shown field.
    lIt->second.props["visible"] = "1";
    return MStatus::kSuccess;
}

// Names are handled one after the other, and a failure does not bring back those already deleted.
// Naming a window and then a layout inside it fails on the layout, which went with the window.
MStatus DeleteUiCommand(Invocation& pCall, Value&) {
    Host& lHost = H();
    if (pCall.positional.empty()) return pCall.Fail(MStatus::kInvalidParameter, "a control name is expected");
    for (const Value& v : pCall.positional) {
        auto lIt = lHost.controls.find(v.Text());
        if (lIt == lHost.controls.end()) return pCall.Fail(MStatus::kNotFound, "Object not found: " + v.Text());
        if (pCall.Has("window") && lIt->second.kind != "window") return pCall.Fail(MStatus::kInvalidParameter, "not a window: " + v.Text());
        // Copied because the parent's name is needed to detach the control from its siblings,
        // which RemoveControl does not do.
        std::string lParent = lIt->second.parent;
        if (!lParent.empty()) {
            std::vector<std::string>& lSiblings = lHost.controls[lParent].children;
            lSiblings.erase(std::remove(lSiblings.begin(), lSiblings.end(), v.Text()), lSiblings.end());
        }
        RemoveControl(lHost, v.Text());
    }
    return MStatus::kSuccess;
}

// Reads the first argument unchecked, so the command's entry in the table has to require one.
MStatus SetParentCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = H();
    std::string lName = pCall.positional[0].Text();
    if (lName == "..") {
        auto lIt = lHost.controls.find(lHost.currentParent);
        // Going up from a window leaves the current parent empty, since a window has no parent.
        // The same happens when the current parent is not registered.
        lHost.currentParent = lIt == lHost.controls.end() ? std::string() : lIt->second.parent;
    } else {
        auto lIt = lHost.controls.find(lName);
        if (lIt == lHost.controls.end() || !IsLayout(lIt->second.kind)) return pCall.Fail(MStatus::kNotFound, "no layout " + lName);
        lHost.currentParent = lName;
    }
    pResult = Value::String(lHost.currentParent);
    return MStatus::kSuccess;
}

// Stands in for a real dialog by taking the next answer from a queue. Each way out adds one record
// to dialogs, with failed set when no answer was given, so the dialogs shown can be examined
// afterwards.
MStatus ConfirmDialogCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = H();
    DialogShown lShown;
    if (pCall.Has("title")) lShown.title = pCall.Get("title")->args[0].s;
    if (pCall.Has("message")) lShown.message = pCall.Get("message")->args[0].s;
    for (const ParsedFlag* f : pCall.All("button")) lShown.buttons.push_back(f->args[0].s);
    // Tested before the queue is looked at, so a dialog in batch mode uses up no answer.
    if (lHost.batch) {
        lShown.failed = true;
        lHost.dialogs.push_back(lShown);
        return pCall.Fail(MStatus::kFailure, "no user interface in batch mode");
    }
    if (lHost.answers.empty()) {
        lShown.failed = true;
        lHost.dialogs.push_back(lShown);
        // A missing answer also fails the test through FailTest, unlike batch mode or a queued
        // failure, which only make the command fail.
        lHost.FailTest("confirmDialog \"" + lShown.title + "\" shown with no answer queued");
        return pCall.Fail(MStatus::kFailure, "no answer queued for the dialog");
    }
    // Copied out, because pop_front destroys the element.
    Host::Answer lAnswer = lHost.answers.front();
    lHost.answers.pop_front();
    if (lAnswer.kind == Host::Answer::kFailure) {
        lShown.failed = true;
        lHost.dialogs.push_back(lShown);
        return pCall.Fail(MStatus::kFailure, "the dialog could not be shown");
    }
    if (lAnswer.kind == Host::Answer::kDismiss) {
        // A dismissed dialog answers with its dismissString, or with "dismiss" when none was
        // given.
        lShown.answer = pCall.Has("dismissString") ? pCall.Get("dismissString")->args[0].s : "dismiss";
    } else {
        // The queued label must equal one of the dialog's buttons exactly. A dialog without a
        // button flag therefore accepts no button answer.
        if (std::find(lShown.buttons.begin(), lShown.buttons.end(), lAnswer.button) == lShown.buttons.end()) {
            lShown.failed = true;
            lHost.dialogs.push_back(lShown);
            lHost.FailTest("the queued answer \"" + lAnswer.button + "\" is no button of confirmDialog \"" + lShown.title + "\"");
            return pCall.Fail(MStatus::kFailure, "the queued answer is no button of the dialog");
        }
        lShown.answer = lAnswer.button;
    }
    lHost.dialogs.push_back(lShown);
    pResult = Value::String(lShown.answer);
    return MStatus::kSuccess;
}

// Echo of commands is not kept; the state is accepted.
MStatus CommandEchoCommand(Invocation&, Value&) { return MStatus::kSuccess; }

MStatus ChannelBoxCommand(Invocation& pCall, Value&) {
    int64_t lValue;
    if (!ToInt(pCall.positional[0], lValue)) return pCall.Fail(MStatus::kInvalidParameter, "an integer is expected");
    // Any integer other than 0 turns it on.
    H().channelBoxVisible = lValue != 0;
    return MStatus::kSuccess;
}

// Built on the first call and kept for the rest of the run. A flag lists its long name, short
// name, argument types and whether it may repeat; the types hold one letter per argument, so "isi"
// takes three. Long names must match the strings ControlCommand compares with, or its special
// handling is skipped.
const std::vector<CommandSpec>& Specs() {
    static const std::vector<CommandSpec> sSpecs = {
        {"window",
         {{"title", "t", "s", false}, {"resizeToFitChildren", "rtf", "b", false}, {"sizeable", "s", "b", false}, {"exists", "ex", "", false},
          {"visible", "vis", "b", false}, {"width", "w", "i", false}, {"height", "h", "i", false}, {"widthHeight", "wh", "ii", false},
          {"minimizeButton", "mnb", "b", false}, {"maximizeButton", "mxb", "b", false}, {"menuBar", "mb", "b", false}},
         true, 0, 1, ControlCommand},
        {"columnLayout",
         {{"adjustableColumn", "adj", "b", false}, {"columnAttach", "cat", "si", false}, {"columnOffset", "co", "si", false},
          {"columnWidth", "cw", "i", false}, {"rowSpacing", "rs", "i", false}, {"width", "w", "i", false}, {"height", "h", "i", false},
          {"columnAlign", "cal", "s", false}, {"parent", "p", "s", false}},
         true, 0, 1, ControlCommand},
        {"rowLayout",
         {{"numberOfColumns", "nc", "i", false}, {"columnWidth2", "cw2", "ii", false}, {"columnWidth3", "cw3", "iii", false},
          {"columnWidth4", "cw4", "iiii", false}, {"parent", "p", "s", false},
          {"columnAlign", "cal", "is", true}, {"columnAttach", "cat", "isi", true}, {"adjustableColumn", "adj", "i", false},
          {"width", "w", "i", false}, {"height", "h", "i", false}},
         true, 0, 1, ControlCommand},
        {"separator", {{"horizontal", "hr", "b", false}, {"style", "st", "s", false}, {"width", "w", "i", false}, {"height", "h", "i", false},
                       {"parent", "p", "s", false}}, true, 0, 1, ControlCommand},
        {"textField",
         {{"editable", "ed", "b", false}, {"width", "w", "i", false}, {"height", "h", "i", false}, {"text", "tx", "s", false}, {"enable", "en", "b", false},
          {"parent", "p", "s", false}},
         true, 0, 1, ControlCommand},
        {"button",
         {{"label", "l", "s", false}, {"command", "c", "s", false}, {"width", "w", "i", false}, {"height", "h", "i", false},
          {"enable", "en", "b", false}, {"align", "al", "s", false}, {"recomputeSize", "rs", "b", false}, {"parent", "p", "s", false}},
         true, 0, 1, ControlCommand},
        {"checkBox",
         {{"label", "l", "s", false}, {"value", "v", "b", false}, {"enable", "en", "b", false}, {"changeCommand", "cc", "s", false},
          {"width", "w", "i", false}, {"height", "h", "i", false}, {"align", "al", "s", false}, {"parent", "p", "s", false}},
         true, 0, 1, ControlCommand},
        {"text", {{"label", "l", "s", false}, {"align", "al", "s", false}, {"width", "w", "i", false}, {"height", "h", "i", false}, {"font", "fn", "s", false},
                  {"parent", "p", "s", false}},
         true, 0, 1, ControlCommand},
        {"textScrollList",
         {{"width", "w", "i", false}, {"height", "h", "i", false}, {"allowMultiSelection", "ams", "b", false}, {"append", "a", "s", true},
          {"selectIndexedItem", "sii", "i", true}, {"deselectAll", "da", "", false}, {"numberOfItems", "ni", "", false},
          {"enable", "en", "b", false}, {"parent", "p", "s", false}},
         true, 0, 1, ControlCommand},
        {"radioCollection", {{"select", "sl", "s", false}, {"parent", "p", "s", false}}, true, 0, 1, ControlCommand},
        {"radioButton",
         {{"label", "l", "s", false}, {"select", "sl", "b", false}, {"changeCommand", "cc", "s", false}, {"onCommand", "onc", "s", false},
          {"enable", "en", "b", false}, {"parent", "p", "s", false}},
         true, 0, 1, ControlCommand},
        {"floatField",
         {{"value", "v", "d", false}, {"precision", "pre", "i", false}, {"step", "s", "d", false}, {"minValue", "min", "d", false},
          {"maxValue", "max", "d", false}, {"width", "w", "i", false}, {"enable", "en", "b", false}, {"parent", "p", "s", false}},
         true, 0, 1, ControlCommand},
        {"commandEcho", {{"state", "st", "b", false}}, false, 0, 0, CommandEchoCommand},
        {"showWindow", {}, false, 0, 1, ShowWindowCommand},
        {"deleteUI", {{"window", "wnd", "", false}, {"control", "ctl", "", false}}, false, 0, -1, DeleteUiCommand},
        {"setParent", {}, false, 1, 1, SetParentCommand},
        {"confirmDialog",
         {{"title", "t", "s", false}, {"message", "m", "s", false}, {"button", "b", "s", true}, {"defaultButton", "db", "s", false},
          {"cancelButton", "cb", "s", false}, {"dismissString", "ds", "s", false}, {"messageAlign", "ma", "s", false}, {"parent", "p", "s", false}},
         false, 0, 0, ConfirmDialogCommand},
        {"setChannelBoxVisible", {}, false, 1, 1, ChannelBoxCommand},
    };
    return sSpecs;
}


}  // namespace

// The only function here that is visible outside; the commands are reached through the table it
// registers.
void AddUiCommands(Host& pHost) { AddBuiltinCommands(pHost, Specs()); }

}  // namespace detail
}  // namespace vesk
