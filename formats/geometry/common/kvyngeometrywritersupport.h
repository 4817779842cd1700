// The scene preparation the geometry writers share: the node walk, in-place
// triangulation of what a polygon format cannot hold, and names made safe to
// print on one line.
#pragma once

#include <vector>

#include "kernel/strings/kstring.h"
#include "scene/kvynnode.h"

class KError;
class KStreamOptions;

namespace vynsdk_400 {

class KVynGeometryConverter;
class KVynSdkManager;

// The start of a geometry writer's Write: pOptions must be of class
// pClassId (else error 4 on pError), its triangulation and deformation
// options are read into the flags, and a file must be open (else error 1).
bool KVynStartGeometryWrite(KStreamOptions* pOptions, int pClassId, bool pFileOpen, KError& pError,
                            bool& pTriangulate, bool& pDeform);

// Visits pNode, and with pRecursive its subtree, depth first, children in
// order, without recursion.
template <class Visit>
void KVynWalkNodes(KVynNode* pNode, bool pRecursive, Visit pVisit) {
    if (!pNode) return;
    if (!pRecursive) {
        pVisit(pNode);
        return;
    }
    std::vector<KVynNode*> lStack(1, pNode);
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        pVisit(lNode);
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i) {
            KVynNode* lChild = lNode->GetChild(i);
            // Only the node's own children: a child list that disagrees
            // with the parent links can never send the walk round a cycle.
            if (lChild && lChild->GetParent() == lNode) lStack.push_back(lChild);
        }
    }
}

// Triangulates NURBS and patches always, meshes when pMeshesToo; the
// converter is made on first need and left for the caller to destroy. True
// when the node was triangulated.
bool KVynTriangulateForWriting(KVynSdkManager& pManager, KVynNode* pNode, bool pMeshesToo,
                               KVynGeometryConverter*& pConverter);

// After a writer's triangulation pass: one warning line counting the NURBS
// surfaces and patches left in pRoot's tree (they could not be
// triangulated, so they are not written), naming the first; nothing when
// there are none.
void KVynWarnUnwrittenSurfaces(KString& pMessage, KVynNode* pRoot);

// pName as one line of text: line breaks become '_'. With pMessage, a
// warning naming pWhat ("node", "material", ...) when any were replaced.
KString KVynOneLineName(KString const& pName, char const* pWhat, KString* pMessage);

// The warning for a mesh some of whose polygons were left out (fewer than
// 3 corners or a missing point); nothing when pSkipped is 0.
void KVynWarnSkippedPolygons(KString& pMessage, KString const& pMeshName, int pSkipped);

}  // namespace vynsdk_400
