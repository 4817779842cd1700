// Queued graph edits, carried out in order by doIt. The host keeps no undo:
// undoIt fails.
#pragma once

#include <vector>

#include "vesk/mobject.h"
#include "vesk/mplug.h"
#include "vesk/mstring.h"

class MDGModifier {
public:
    MDGModifier() = default;
    virtual ~MDGModifier() = default;

    MStatus connect(const MPlug& pSource, const MPlug& pDestination);
    MStatus connect(const MObject& pSourceNode, const MObject& pSourceAttr, const MObject& pDestNode, const MObject& pDestAttr);
    MStatus disconnect(const MPlug& pSource, const MPlug& pDestination);
    MStatus disconnect(const MObject& pSourceNode, const MObject& pSourceAttr, const MObject& pDestNode, const MObject& pDestAttr);
    MStatus deleteNode(const MObject& pNode);
    MStatus renameNode(const MObject& pNode, const MString& pName);
    MStatus commandToExecute(const MString& pCommand);
    // Runs the queued edits; stops at the first that fails and answers its
    // status. The queue is emptied either way.
    MStatus doIt();
    MStatus undoIt();

private:
    struct Edit {
        enum Kind : uint8_t { kConnect, kDisconnect, kDelete, kRename, kCommand } kind;
        MPlug source, destination;
        MObject node;
        MString text;
    };
    std::vector<Edit> mEdits;
};
