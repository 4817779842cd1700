// Base of plug-in commands. The host makes one instance per run through the
// creator registered with MFnPlugin, calls doIt once and deletes it.
#pragma once

#include "vesk/marglist.h"
#include "vesk/marrays.h"
#include "vesk/mstring.h"

class MPxCommand {
public:
    MPxCommand() = default;
    virtual ~MPxCommand() = default;
    virtual MStatus doIt(const MArgList& pArgs);
    virtual MStatus undoIt();
    virtual MStatus redoIt();
    virtual bool isUndoable() const { return false; }

    // Result of the command now running; outside a command they fail
    // silently (recorded).
    static void setResult(int pValue);
    static void setResult(bool pValue);
    static void setResult(double pValue);
    static void setResult(const MString& pValue);
    static void setResult(const char* pValue);
    static void setResult(const MStringArray& pValue);
    static void setResult(const MIntArray& pValue);
    static void setResult(const MDoubleArray& pValue);
    static void appendToResult(const MString& pValue);
    static void clearResult();
    static void displayError(const MString& pText);
    static void displayWarning(const MString& pText);
    static void displayInfo(const MString& pText);
};
