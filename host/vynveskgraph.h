// Walks and edits of the host's dependency graph.
#pragma once

#include "vesk/mfn.h"
#include "vesk/mobject.h"
#include "vesk/mplug.h"

namespace vynsdk_400 {

// The logical index of the element of the "members" plug that the node
// feeds, in the first pose downstream of the node (in walk order) that
// holds it and, when pBindPoseOnly, is a bind pose ("bindPose" on); the
// pose through pPose. -1 when there is no such pose.
int GetIndexOfPlugInDagPose(MObject pNode, MObject& pPose, bool pBindPoseOnly);
// A plug connected to this one (as its source, its destinations or both)
// belongs to a node of the type.
bool IsIDPlugged(MPlug& pPlug, MTypeId pType, bool pAsDestination, bool pAsSource);
// True when the plug has no source left; false when a disconnection failed.
bool DisconnectAllSource(MPlug const& pPlug);
bool DisconnectAllDestination(MPlug const& pPlug);

}  // namespace vynsdk_400
