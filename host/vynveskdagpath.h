// Between scene nodes and host DAG paths.
#pragma once

#include "vesk/mdagpath.h"
#include "vesk/mstring.h"

namespace vynsdk_400 {

class VynVeskNode;

// The first node, depth-first from the given one (the node itself, then
// each child's subtree from the last child to the first), whose stored path
// equals the path; nodes without a path are passed over, not their
// children. Null when none.
VynVeskNode* GetVynNodeFromDagPath(VynVeskNode* pNode, MDagPath* pPath);

// The DAG path a name names, through the host's own name look-up: a name
// beginning with "|" as a full path, any other as a partial path (the
// shortest tail of the full path that names it alone). A partial name that
// several paths answer to gives the first of a breadth-first DAG walk (by
// node name, or by the tail of the full path). False when nothing answers.
bool ExtractPath(MString const& pName, MDagPath& pPath);
bool ExtractFullPath(MString const& pName, MDagPath& pPath);
bool ExtractPartialPath(MString const& pName, MDagPath& pPath);

}  // namespace vynsdk_400
