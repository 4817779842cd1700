// MotionNodes_*: how the VPM, MOV and BRD writers pick and sample the nodes
// they export: the export root, the selected nodes below it, and the
// transforms relative to that root at one time.
#pragma once

#include "kernel/containers/karraytemplate.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"

namespace vynsdk_400 {

class KStreamOptionsMotion;
class KVynNode;
class KVynScene;
class KVynWriter;

// The scene's root node when option 13 (ExportFromGlobalPosition) is 1,
// else the writer's FindRootNode, else the scene's root node.
KVynNode* MotionNodes_ExportRoot(KVynWriter& pWriter, KVynScene& pScene, KStreamOptionsMotion& pOptions);
// Depth first, a node before its children, children in order: each node
// selected itself and without an optical reference attribute.
void MotionNodes_FillSelected(KArrayTemplate<KVynNode*>& pNodes, KVynNode* pRoot);
// In the same order: each node that carries a marker attribute.
void MotionNodes_FillMarkers(KArrayTemplate<KVynNode*>& pNodes, KVynNode* pRoot);
// The root joint a skeleton writer takes when no node is selected: the one
// skeleton node of the scene whose parent is no skeleton node; null when
// there is none or more than one, with pMissing saying so.
KVynNode* MotionNodes_SkeletonRoot(KVynScene& pScene, KString& pMissing);
// Local states of the root's subtree from the current take at pTime, the
// root's global state the identity, id 0 on the subtree and 1 on the root:
// a node's global state for id 1 is then relative to the root.
void MotionNodes_SampleAt(KVynNode* pRoot, KTime pTime);
// The node's name after its last ':' (the whole name when it holds none).
KString MotionNodes_ShortName(KVynNode* pNode);
// The reader's duplicate-name check for a skeleton file's subtree, whose
// nodes carry skeletons only: node names alone, with the same outcome and
// message as KVynReader::CheckDuplicateNodeNames (each repeated name once,
// in the order of its first repeat in a depth-first walk, a node before its
// children), in a few bytes a node instead of a set of names.
bool MotionNodes_CheckDuplicateNames(KVynNode* pRoot, KString& pNames);

}  // namespace vynsdk_400
