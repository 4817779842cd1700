// Pre- and post-rotations traded for inserted null nodes and back. Export
// gives a node with a pre-rotation a parent null that carries the rotation
// and the node's translation, and a node with a post-rotation a child null
// that carries it (the node's children move under it); import folds such
// nulls back into their node.
//
// Import folds only what export inserts: a null named by PivotNullName after
// the node, without attribute (or with a plain null one) or with a
// limb-node skeleton, a pre-rotation null with the node as its only child,
// a post-rotation null as the node's only child. Anything else,
// "arm__Pre_x" above "arm" included, is left as it is. Folded nulls are
// destroyed.
//
// Both passes walk the subtree on explicit stacks and keep the children's
// order; a pass costs the same at any depth and breadth of the tree.
#pragma once

#include <cstdint>

#include "kernel/strings/kstring.h"
#include "scene/kvynnode.h"

namespace vynsdk_400 {

class KVynSdkManager;

enum EPivotNullKind : int32_t { kPreRotationNull = 0, kPostRotationNull = 1 };

// The name of the null that carries a node's pre-rotation ("__Pre_") or
// post-rotation ("__Post_"), from the node's name as it stands:
// "Model::arm" gives "Model::arm__Pre_". A name that carries a clash marker
// ("_ncl1_" or "_ncl2_" after its first character) gets the tag before the
// marker, so the marker still ends the name ("Model::arm_ncl1_2" gives
// "Model::arm__Pre__ncl1_2"): the file's name rules undo it as the node's,
// and nodes of different names never get nulls of one name.
KString PivotNullName(char const* pNodeName, EPivotNullKind pKind);

// Inserts the nulls for the pre- and post-rotations (pivot set 0) of the
// node and every node below it; true when it inserted one at the node
// itself. A pre-rotation null needs a parent to stand in; a null whose name
// is taken (in any letter case) by a node of the manager is not inserted,
// the rotation stays on the node. Nothing changes when a subtree that must
// leave and rejoin an entity holds repeated names (it could not rejoin).
bool ReplacePivotExport(KVynNode* pNode, KVynNode::EPivotSet pSet, KVynSdkManager& pManager);

// Folds the inserted nulls below the node back into their nodes: a
// pre-rotation null gives the node its translation, its translation curves
// in every take and its rotation as pre-rotation; a post-rotation null gives
// its rotation as post-rotation and its children to the node. A node below
// the given one that got neither has both pivot states set active.
void ReplacePivotImport(KVynNode* pNode, KVynNode::EPivotSet pSet, KVynSdkManager& pManager);

// True when the given null is to stay a node of its own.
using PivotNullStays = bool (*)(KVynNode& pNull, void* pData);

// Folds the inserted nulls below the node back as ReplacePivotImport does,
// leaving every pivot state as it is (a file that keeps its pivots active
// needs nothing more). All or nothing: when pStays (if given) holds any
// null back, or a moved subtree could not rejoin its entity, nothing
// changes and the result is -1; else the count of nulls folded.
int FoldPivotNulls(KVynNode* pNode, KVynSdkManager& pManager, PivotNullStays pStays, void* pData);

}  // namespace vynsdk_400
