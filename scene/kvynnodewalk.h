// Subtree walks over nodes with an explicit stack, so a chain of any depth
// is walked without exhausting the call stack.
#pragma once

#include <vector>

#include "scene/kvynnode.h"

namespace vynsdk_400 {

// Visits pRoot, then each child's subtree in child index order (pre-order).
// pVisit(node) returns whether the node's children are to be walked.
template <class Visit>
void KVynNodeWalk(KVynNode* pRoot, Visit pVisit) {
    if (!pRoot) return;
    std::vector<KVynNode*> lStack(1, pRoot);
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        if (!pVisit(lNode)) continue;
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i)
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
    }
}

}  // namespace vynsdk_400
