// Host-wide services: command execution, messages, the active selection,
// the up axis and the batch state.
#pragma once

#include "vesk/marrays.h"
#include "vesk/mobject.h"
#include "vesk/mselectionlist.h"
#include "vesk/mstring.h"

class MGlobal {
public:
    enum ListAdjustment { kReplaceList = 0, kXORWithList = 1, kAddToList = 2, kRemoveFromList = 3 };

    // Runs a text of the command language. A result of another form is
    // converted when it converts without loss (a number from its text, a
    // one-element array to its element, a scalar to a one-element array);
    // otherwise the call fails. "display" echoes the text to the output;
    // the host keeps no undo queue.
    static MStatus executeCommand(const MString& pCommand, bool pDisplay = false, bool pUndoable = false);
    static MStatus executeCommand(const MString& pCommand, int& pResult, bool pDisplay = false, bool pUndoable = false);
    static MStatus executeCommand(const MString& pCommand, double& pResult, bool pDisplay = false, bool pUndoable = false);
    static MStatus executeCommand(const MString& pCommand, MString& pResult, bool pDisplay = false, bool pUndoable = false);
    static MStatus executeCommand(const MString& pCommand, MStringArray& pResult, bool pDisplay = false, bool pUndoable = false);
    static MStatus executeCommand(const MString& pCommand, MIntArray& pResult, bool pDisplay = false, bool pUndoable = false);
    static MStatus executeCommand(const MString& pCommand, MDoubleArray& pResult, bool pDisplay = false, bool pUndoable = false);

    static void displayError(const MString& pText);
    static void displayWarning(const MString& pText);
    static void displayInfo(const MString& pText);

    static MStatus getActiveSelectionList(MSelectionList& pList);
    static MStatus setActiveSelectionList(const MSelectionList& pList, ListAdjustment pMode = kReplaceList);
    static MStatus selectByName(const MString& pName, ListAdjustment pMode = kAddToList);
    static MStatus getSelectionListByName(const MString& pName, MSelectionList& pList);
    static MStatus clearSelectionList();
    static MStatus deleteNode(MObject& pNode);

    static bool isYAxisUp();
    static bool isZAxisUp();
    static MStatus setYAxisUp();
    static MStatus setZAxisUp();
    // True when the host runs without a user interface.
    static bool isBatchMode();

    // Option variables, kept across new scenes.
    static bool optionVarExists(const MString& pName);
    static int optionVarIntValue(const MString& pName, bool* pExists = nullptr);
    static double optionVarDoubleValue(const MString& pName, bool* pExists = nullptr);
    static MString optionVarStringValue(const MString& pName, bool* pExists = nullptr);
    static bool setOptionVarValue(const MString& pName, int pValue);
    static bool setOptionVarValue(const MString& pName, double pValue);
    static bool setOptionVarValue(const MString& pName, const MString& pValue);
    static void removeOptionVar(const MString& pName);
};
