#include "host/vynveskgraph.h"

#include <vector>

#include "host/vynveskutility.h"
#include "vesk/mdgmodifier.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mitdependencygraph.h"

namespace vynsdk_400 {

namespace {

// The logical index of the member element of pPose fed by pNode; -1 when
// the pose holds no such element or, asked for bind poses only, is none.
int GraphMemberIndexInPose(MObject const& pPose, MObject const& pNode, bool pBindPoseOnly) {
    MStatus lStatus;
    MFnDependencyNode lPose(pPose, &lStatus);
    if (!lStatus) return -1;
    if (pBindPoseOnly) {
        MPlug lBindPose = lPose.findPlug("bindPose", &lStatus);
        bool lIsBindPose = false;
        if (!lStatus || !lBindPose.getValue(lIsBindPose) || !lIsBindPose) return -1;
    }
    MPlug lMembers = lPose.findPlug("members", &lStatus);
    if (!lStatus) return -1;
    std::vector<int> lIndices;
    lMembers.getExistingArrayAttributeIndices(lIndices, &lStatus);
    if (!lStatus) return -1;
    for (int lIndex : lIndices) {
        if (lIndex < 0) continue;
        MPlug lElement = lMembers.elementByLogicalIndex(static_cast<unsigned>(lIndex), &lStatus);
        if (!lStatus) continue;
        MPlugArray lSources;
        lElement.connectedTo(lSources, true, false);
        for (unsigned i = 0; i < lSources.length(); ++i)
            if (lSources[i].node() == pNode) return lIndex;
    }
    return -1;
}

}  // namespace

int GetIndexOfPlugInDagPose(MObject pNode, MObject& pPose, bool pBindPoseOnly) {
    // Every pose downstream in walk order, not only the first: a node held
    // by a rest pose too, or lying downstream of another node's pose, still
    // has its bind pose found.
    MStatus lStatus;
    MItDependencyGraph lWalk(pNode, MFn::kInvalid, MItDependencyGraph::kDownstream, MItDependencyGraph::kDepthFirst,
                             MItDependencyGraph::kNodeLevel, &lStatus);
    if (!lStatus) return -1;
    while (!lWalk.isDone()) {
        MObject const lItem = lWalk.currentItem(&lStatus);
        if (lStatus && lItem.hasFn(MFn::kDagPose)) {
            int const lIndex = GraphMemberIndexInPose(lItem, pNode, pBindPoseOnly);
            if (lIndex >= 0) {
                pPose = lItem;
                return lIndex;
            }
        }
        if (!lWalk.next()) break;
    }
    return -1;
}

bool IsIDPlugged(MPlug& pPlug, MTypeId pType, bool pAsDestination, bool pAsSource) {
    MPlugArray lPlugs;
    pPlug.connectedTo(lPlugs, pAsDestination, pAsSource);
    for (unsigned i = 0; i < lPlugs.length(); ++i) {
        MStatus lStatus;
        MFnDependencyNode lNode(lPlugs[i].node(), &lStatus);
        if (lStatus && lNode.typeId() == pType) return true;
    }
    return false;
}

bool DisconnectAllSource(MPlug const& pPlug) {
    MPlugArray lSources;
    pPlug.connectedTo(lSources, true, false);
    if (lSources.length() == 0) return true;
    MDGModifier lModifier;
    if (!lModifier.disconnect(lSources[0], pPlug)) return false;
    return static_cast<bool>(lModifier.doIt());
}

bool DisconnectAllDestination(MPlug const& pPlug) {
    MPlugArray lDestinations;
    pPlug.connectedTo(lDestinations, false, true);
    for (unsigned i = 0; i < lDestinations.length(); ++i) {
        MDGModifier lModifier;
        if (!lModifier.disconnect(pPlug, lDestinations[i]) || !lModifier.doIt()) return false;
    }
    return true;
}

}  // namespace vynsdk_400
