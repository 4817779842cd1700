#include "host/vynveskgraph.h"

#include <vector>

#include "host/vynveskutility.h"
#include "vesk/mdgmodifier.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mitdependencygraph.h"

namespace vynsdk_400 {

int GetIndexOfPlugInDagPose(MObject pNode, MObject& pPose, bool pBindPoseOnly) {
    if (!VynVeskUtility::GetDependencyOfThisType(&pNode, MFn::kDagPose, &pPose, MItDependencyGraph::kDownstream,
                                                 MFn::kInvalid))
        return -1;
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
