/*
 * Stores an integer on a host node as a dynamic attribute and reads it back. Setting adds the
 * attribute when the node lacks it, then writes through a plug found by the long name; reading
 * uses the same name and does not create anything. Failed steps are reported while setting,
 * whereas reading falls back to 0 silently.
 */
#include "host/vynveskpelloryid.h"

#include "host/vynveskdebug.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mplug.h"

namespace vynsdk_400 {

namespace {

char const kLongName[] = "pelloryTypeID";
char const kShortName[] = "vynID";

MObject CreatePelloryAttribute() {
    MStatus lStatus;
    MFnNumericAttribute lAttribute;
    MObject lObject = lAttribute.create(kLongName, kShortName, MFnNumericData::kShort, 0.0, &lStatus);
    if (!lStatus) {
        DebugCheckStatus(lStatus, "VVGetPelloryAttribute : Create attribute fail.");
        // The null object tells VVSetPelloryID to stop before it adds anything.
        return MObject();
    }
    // A flag that cannot be set is only reported; the attribute is still returned and used.
    DebugCheckStatus(lAttribute.setConnectable(false), "VVGetPelloryAttribute");
    DebugCheckStatus(lAttribute.setStorable(true), "VVGetPelloryAttribute");
    DebugCheckStatus(lAttribute.setHidden(true), "VVGetPelloryAttribute");
    return lObject;
}

}  // namespace

bool VVSetPelloryID(MObject& pNode, int pId) {
    MStatus lStatus;
    MFnDependencyNode lNode(pNode, &lStatus);
    if (!lStatus) {
        DebugCheckStatus(lStatus, "VVSetPelloryID : find Dependency node of object");
        return false;
    }
    // Skipped on a repeated call, which then only changes the value.
    if (!lNode.hasAttribute(kLongName)) {
        MObject lAttribute = CreatePelloryAttribute();
        if (lAttribute.isNull()) return false;
        lStatus = lNode.addAttribute(lAttribute, MFnDependencyNode::kLocalDynamicAttr);
        if (!lStatus) {
            DebugCheckStatus(lStatus, "VVSetPelloryID : Add Pellory attribute fail.");
            return false;
        }
    }
    MPlug lPlug = lNode.findPlug(kLongName, &lStatus);
    if (!lStatus) {
        DebugCheckStatus(lStatus, "VVSetPelloryID : Cannot find Plug.");
        return false;
    }
    lStatus = lPlug.setValue(pId);
    DebugCheckStatus(lStatus, "VVSetPelloryID : Set value fail.");
    return static_cast<bool>(lStatus);
}

int VVGetPelloryID(MObject& pNode) {
    MStatus lStatus;
    MFnDependencyNode lNode(pNode, &lStatus);
    // A caller cannot tell this 0 from a stored 0.
    if (!lStatus) return 0;
    MPlug lPlug = lNode.findPlug(kLongName, &lStatus);
    if (!lStatus) return 0;
    int lValue = 0;
    if (!lPlug.getValue(lValue)) return 0;
    return lValue;
}

}  // namespace vynsdk_400
