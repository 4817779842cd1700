// KVynVisitDescendants: the node walk the writers share.
#pragma once

#include <unordered_set>
#include <vector>

#include "scene/kvynnode.h"

namespace vynsdk_400 {

// Visits the descendants of pRoot in pre-order, each child before its own
// children, with an explicit stack: a chain of any depth is walked without
// recursion. A node met twice is visited once. pVisit returns false to stop.
template <class TVisit>
void KVynVisitDescendants(KVynNode& pRoot, TVisit&& pVisit) {
    std::vector<KVynNode*> lStack;
    std::unordered_set<KVynNode*> lSeen;
    lSeen.insert(&pRoot);
    for (int i = pRoot.GetChildCount(false) - 1; i >= 0; --i)
        if (KVynNode* lChild = pRoot.GetChild(i)) lStack.push_back(lChild);
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        if (!lSeen.insert(lNode).second) continue;
        if (!pVisit(*lNode)) break;
        for (int i = lNode->GetChildCount(false) - 1; i >= 0; --i)
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
    }
}

}  // namespace vynsdk_400
