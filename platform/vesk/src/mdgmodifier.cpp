// Queued graph edits.
#include "host.h"
#include "vesk/mdgmodifier.h"

using namespace vesk::detail;

// Graph edits are collected in mEdits and change nothing until doIt runs them in the order they
// were queued. Each queuing call makes only the checks that are possible at that moment, such as
// null plugs or missing nodes, and then appends one Edit. doIt takes the whole queue, looks every
// node up again through the host and stops at the first edit that fails. Edits applied before that
// stay applied, because undoIt has nothing to restore from.
MStatus MDGModifier::connect(const MPlug& pSource, const MPlug& pDestination) {
    VESK_CALL("MDGModifier::connect", nullptr);
    if (lCall.Failed()) return lCall.Status();
    if (pSource.isNull() || pDestination.isNull()) return lCall.Done(MStatus::kInvalidParameter, "null plug");
    mEdits.push_back(Edit{Edit::kConnect, pSource, pDestination, MObject(), MString()});
    return lCall.Done(MStatus::kSuccess);
}

// The plugs built here are checked for null by the plug overload, so this form needs no checks of
// its own.
MStatus MDGModifier::connect(const MObject& pSourceNode, const MObject& pSourceAttr, const MObject& pDestNode, const MObject& pDestAttr) {
    return connect(MPlug(pSourceNode, pSourceAttr), MPlug(pDestNode, pDestAttr));
}

MStatus MDGModifier::disconnect(const MPlug& pSource, const MPlug& pDestination) {
    VESK_CALL("MDGModifier::disconnect", nullptr);
    if (lCall.Failed()) return lCall.Status();
    if (pSource.isNull() || pDestination.isNull()) return lCall.Done(MStatus::kInvalidParameter, "null plug");
    mEdits.push_back(Edit{Edit::kDisconnect, pSource, pDestination, MObject(), MString()});
    return lCall.Done(MStatus::kSuccess);
}

MStatus MDGModifier::disconnect(const MObject& pSourceNode, const MObject& pSourceAttr, const MObject& pDestNode, const MObject& pDestAttr) {
    return disconnect(MPlug(pSourceNode, pSourceAttr), MPlug(pDestNode, pDestAttr));
}

MStatus MDGModifier::deleteNode(const MObject& pNode) {
    VESK_CALL("MDGModifier::deleteNode", nullptr);
    if (lCall.Failed()) return lCall.Status();
    // Looking the node up now reports a bad handle to the caller at once; doIt repeats the lookup
    // because an earlier edit in the queue may delete the node.
    if (!H().GetNode(Access::Node(pNode))) return lCall.Done(MStatus::kNotFound, "Object does not exist");
    mEdits.push_back(Edit{Edit::kDelete, MPlug(), MPlug(), pNode, MString()});
    return lCall.Done(MStatus::kSuccess);
}

MStatus MDGModifier::renameNode(const MObject& pNode, const MString& pName) {
    VESK_CALL("MDGModifier::renameNode", nullptr);
    if (lCall.Failed()) return lCall.Status();
    if (!H().GetNode(Access::Node(pNode))) return lCall.Done(MStatus::kNotFound, "Object does not exist");
    mEdits.push_back(Edit{Edit::kRename, MPlug(), MPlug(), pNode, pName});
    return lCall.Done(MStatus::kSuccess);
}

MStatus MDGModifier::commandToExecute(const MString& pCommand) {
    VESK_CALL("MDGModifier::commandToExecute", nullptr);
    if (lCall.Failed()) return lCall.Status();
    // The command text is not examined here, so a bad command shows up as a failure of doIt.
    mEdits.push_back(Edit{Edit::kCommand, MPlug(), MPlug(), MObject(), pCommand});
    return lCall.Done(MStatus::kSuccess);
}

MStatus MDGModifier::doIt() {
    VESK_CALL("MDGModifier::doIt", nullptr);
    std::vector<Edit> lEdits;
    // The swap empties the queue before anything can fail, so a second doIt never repeats edits.
    // An edit queued while the loop runs lands in mEdits, not in the list being iterated.
    lEdits.swap(mEdits);
    if (lCall.Failed()) return lCall.Status();
    Host& lHost = H();
    for (const Edit& e : lEdits) {
        std::string lError;
        MStatus lStatus;
        switch (e.kind) {
        case Edit::kConnect:
        case Edit::kDisconnect: {
            Plug s = Access::ToPlug(e.source), d = Access::ToPlug(e.destination);
            // If deleteNode(a) is queued before a connection from a, both are accepted, but the
            // connection ends here with kNotFound.
            if (!lHost.GetNode(s.node) || !lHost.GetNode(d.node)) {
                lStatus = MStatus(MStatus::kNotFound, "a plug's node no longer exists");
                break;
            }
            lStatus = e.kind == Edit::kConnect ? lHost.Connect(s, d, &lError) : lHost.Disconnect(s, d, &lError);
            if (!lStatus) lStatus = MStatus(lStatus.statusCode(), lError);
            break;
        }
        case Edit::kDelete: {
            Node* lNode = lHost.GetNode(Access::Node(e.node));
            // The world is refused only here, so deleteNode on it still returns success when
            // queued.
            if (!lNode)
                lStatus = MStatus(MStatus::kNotFound, "Object does not exist");
            else if (lNode->kind->world)
                lStatus = MStatus(MStatus::kInvalidParameter, "the world cannot be deleted");
            else
                lHost.DeleteNodes({lNode->id});
            break;
        }
        case Edit::kRename: {
            Node* lNode = lHost.GetNode(Access::Node(e.node));
            if (!lNode)
                lStatus = MStatus(MStatus::kNotFound, "Object does not exist");
            else
                lHost.Rename(lNode, e.text.str());
            break;
        }
        case Edit::kCommand: {
            Value lResult;
            lStatus = lHost.Execute(e.text.str(), lResult, false);
            break;
        }
        }
        // With three edits and the second failing, the first stays applied and the third is
        // discarded.
        if (!lStatus) {
            lHost.Error("MDGModifier::doIt: " + std::string(lStatus.errorString().asChar()));
            return lCall.Done(lStatus);
        }
    }
    return lCall.Done(MStatus::kSuccess);
}

MStatus MDGModifier::undoIt() {
    VESK_CALL("MDGModifier::undoIt", nullptr);
    return lCall.Done(MStatus::kFailure, "this host keeps no undo");
}
