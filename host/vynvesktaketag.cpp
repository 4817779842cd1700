/*
 * Stores a take name on animation curves as a dynamic string attribute and reads the common name
 * back. Mark adds the attribute to a curve that lacks it, then sets the value; HeldName walks the
 * host's animation curves and gives up at the first disagreement. Both look the attribute up by
 * its long name, and the scene is all they share.
 */
#include "host/vynvesktaketag.h"

#include "vesk/mfnattribute.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mitdependencynodes.h"
#include "vesk/mplug.h"

namespace vynsdk_400 {

namespace VynVeskTakeTag {

namespace {

char const kTakeTagLongName[] = "vynTakeName";
char const kTakeTagShortName[] = "vynTk";

}  // namespace

bool Mark(MObject const& pCurve, char const* pTake) {
    if (!pTake || !*pTake || pCurve.isNull()) return false;
    MStatus lStatus;
    MFnDependencyNode lNode(pCurve, &lStatus);
    if (!lStatus) return false;
    if (!lNode.hasAttribute(kTakeTagLongName)) {
        MFnTypedAttribute lAttribute;
        MObject lObject = lAttribute.create(kTakeTagLongName, kTakeTagShortName, MFnData::kString, &lStatus);
        if (!lStatus) return false;
        lAttribute.setHidden(true);
        lAttribute.setConnectable(false);
        if (!lNode.addAttribute(lObject, MFnDependencyNode::kLocalDynamicAttr)) return false;
    }
    MPlug lPlug = lNode.findPlug(kTakeTagLongName, &lStatus);
    return lStatus && lPlug.setValue(MString(pTake));
}

KString HeldName() {
    KString lName;
    bool lFound = false;
    for (MItDependencyNodes it(MFn::kAnimCurve); !it.isDone(); it.next()) {
        MStatus lStatus;
        MFnDependencyNode lNode(it.item(), &lStatus);
        if (!lStatus || !lNode.hasAttribute(kTakeTagLongName)) continue;
        MPlug lPlug = lNode.findPlug(kTakeTagLongName, &lStatus);
        MString lValue;
        // An unreadable or empty mark counts as no mark, so it neither supplies the name nor
        // causes a mismatch.
        if (!lStatus || !lPlug.getValue(lValue) || lValue.length() == 0) continue;
        if (!lFound) {
            lName = lValue.asChar();
            lFound = true;
        } else if (lName != lValue.asChar()) {
            // Marks "Walk", "Walk", "Run" end the search here at the third curve.
            return KString();
        }
    }
    return lName;
}

}  // namespace VynVeskTakeTag

}  // namespace vynsdk_400
