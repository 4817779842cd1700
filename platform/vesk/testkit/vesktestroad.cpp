/*
 * Builds the road scene partly by host commands and partly through function sets. MakeRoadRig
 * makes its nodes by command, then looks them up by name to add the attribute and the curves.
 * MakeRoadFloor makes each node before the connectAttr that names it.
 */
#include "vesktestroad.h"

#include "vesk/mfnanimcurve.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesktest.h"
#include "vesktestscene.h"

namespace vesktest {

bool MakeRoadRig() {
    Cmd("namespace -add rig");
    Cmd("namespace -set rig");
    Cmd("createNode transform -n arm");
    Cmd("createNode transform -n hand -p rig:arm");
    // Back to the root namespace, so that nodes made later do not land in rig; from here on the
    // names carry the prefix.
    Cmd("namespace -set \":\"");
    MSelectionList lNodes, lMoves, lTurns;
    MObject lArmNode;
    MPlug lMovePlug, lTurnPlug;
    // Each list gets a single entry, which is why index 0 is read from all three below.
    if (!lNodes.add("rig:arm") || !lMoves.add("rig:arm.translateX") || !lTurns.add("rig:hand.rotateZ")) return false;
    lNodes.getDependNode(0, lArmNode);
    lMoves.getPlug(0, lMovePlug);
    lTurns.getPlug(0, lTurnPlug);
    MFnDependencyNode lArm(lArmNode);
    MFnNumericAttribute n;
    MObject lPower = n.create("power", "pw", MFnNumericData::kDouble, 2.5);
    n.setSoftMin(0.0);
    n.setSoftMax(10.0);
    if (!lArm.addAttribute(lPower)) return false;
    // A range binds only with its enable flags: -etx 1 1 turns on both ends of -1 .. 2, -ery 1 1
    // those of -45 .. 45.
    Cmd("transformLimits -tx -1 2 -etx 1 1 -ry -45 45 -ery 1 1 rig:arm");
    Cmd("setAttr rig:arm.rotatePivot 1 2 3");
    Cmd("setAttr rig:arm.scalePivot 0.5 0 0");
    Cmd("setAttr rig:hand.translate 0 4 0");
    MFnAnimCurve lMove;
    lMove.create(lMovePlug);
    lMove.addKey(MTime(0.0, MTime::kSeconds), 0.0);
    lMove.addKey(MTime(1.0, MTime::kSeconds), 10.0);
    lMove.addKey(MTime(2.0, MTime::kSeconds), 4.0);
    // User tangents on every key, locked: both sides of each.
    if (!lMove.setTangent(0, 1.0, 5.0, false) || !lMove.setTangent(1, 1.0, 2.0, false) || !lMove.setTangent(2, 1.0, -3.0, true))
        return false;
    MFnAnimCurve lTurn;
    lTurn.create(lTurnPlug);
    lTurn.addKey(MTime(0.0, MTime::kSeconds), 0.0);
    lTurn.addKey(MTime(1.5, MTime::kSeconds), 1.0);
    // The && runs left to right: the curve is weighted before its tangents are set, and the first
    // refusal ends the chain.
    return lTurn.setIsWeighted(true) && lTurn.setTangent(0, 12.0, 20.0, false) && lTurn.setTangent(1, 6.0, 5.0, true);
}

// The literal goes into the setAttr command unchanged, so quotes and escapes are up to the caller.
void MakeRoadFloor(const std::string& pTextureLiteral) {
    MakeQuadGrid("floor", 2, 2, true, true, true);
    Cmd("shadingNode -as phong -n floorPhong");
    Cmd("sets -renderable true -noSurfaceShader true -empty -name floorSG");
    Cmd("connectAttr -f floorPhong.outColor floorSG.surfaceShader");
    Cmd("sets -e -forceElement floorSG floor");
    Cmd("shadingNode -at file -n tiles");
    Cmd("setAttr -type \"string\" tiles.fileTextureName " + pTextureLiteral);
    Cmd("shadingNode -au place2dTexture -n tilesPlace");
    Cmd("connectAttr tilesPlace.outUV tiles.uvCoord");
    Cmd("connectAttr tiles.outColor floorPhong.color");
}

}  // namespace vesktest
