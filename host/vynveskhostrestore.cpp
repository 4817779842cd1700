/*
 * Makes changes in the host scene through one object and takes them back in a fixed order: plug
 * values, then added nodes, then the selection. The constructor keeps the selection, SetNumber and
 * DeleteLater add to the lists, and the destructor calls Restore. What has been handled is
 * forgotten, so a second Restore does nothing.
 */
#include "host/vynveskhostrestore.h"

#include "host/vynveskdebug.h"
#include "vesk/mdgmodifier.h"
#include "vesk/mglobal.h"

namespace vynsdk_400 {

VynVeskHostRestore::VynVeskHostRestore() : mHasSelection(false) {
    mHasSelection = static_cast<bool>(MGlobal::getActiveSelectionList(mSelection));
}

VynVeskHostRestore::~VynVeskHostRestore() { Restore(); }

bool VynVeskHostRestore::SetNumber(MPlug const& pPlug, double pValue) {
    double lOld = 0.0;
    if (pPlug.isNull() || !pPlug.getValue(lOld)) return false;
    MPlug lPlug(pPlug);
    MStatus lStatus = lPlug.setValue(pValue);
    DebugCheckStatus(lStatus, "VynVeskHostRestore::SetNumber");
    if (!lStatus) return false;
    mPlugs.push_back({lPlug, lOld});
    return true;
}

void VynVeskHostRestore::DeleteLater(MObject const& pNode) {
    if (!pNode.isNull()) mNodes.push_back(pNode);
}

void VynVeskHostRestore::Restore() {
    // Newest first: a plug set from 1 to 0 and then to 5 goes back to 0, then to 1.
    for (size_t i = mPlugs.size(); i-- > 0;) DebugCheckStatus(mPlugs[i].mPlug.setValue(mPlugs[i].mValue), "VynVeskHostRestore: plug value");
    mPlugs.clear();
    if (!mNodes.empty()) {
        MDGModifier lModifier;
        // The modifier only queues each deletion; the nodes go when doIt runs.
        for (size_t i = mNodes.size(); i-- > 0;) DebugCheckStatus(lModifier.deleteNode(mNodes[i]), "VynVeskHostRestore: deleteNode");
        DebugCheckStatus(lModifier.doIt(), "VynVeskHostRestore: delete");
        mNodes.clear();
    }
    if (mHasSelection) DebugCheckStatus(MGlobal::setActiveSelectionList(mSelection), "VynVeskHostRestore: selection");
    mHasSelection = false;
}

}  // namespace vynsdk_400
