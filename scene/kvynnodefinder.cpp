/*
 * Walks a node tree depth first: Apply stores the root and calls the virtual ApplyRecursive, which
 * puts each node to the derived class's CheckNode and adds the accepted ones to one result array.
 */
#include "scene/kvynnodefinder.h"

#include <vector>

#include "scene/kvynnode.h"

namespace vynsdk_400 {

KVynNodeFinder::KVynNodeFinder() : mRoot(nullptr) { mResult.Clear(); }

KVynNodeFinder::~KVynNodeFinder() {}

KArrayTemplate<KVynNode*>& KVynNodeFinder::Apply(KVynNode& pRoot) {
    mRoot = &pRoot;
    ApplyRecursive(pRoot);
    return mResult;
}

void KVynNodeFinder::ApplyRecursive(KVynNode& pNode) {
    // Node first, then its children in index order, on an explicit stack
    // (none needed for a leaf).
    if (CheckNode(pNode)) mResult.Add(&pNode);
    if (pNode.GetChildCount() <= 0) return;
    std::vector<KVynNode*> lStack;
    // Pushed last to first, since the stack pops from the back: with children A, B and C, A and
    // its whole subtree come before B.
    for (int i = pNode.GetChildCount() - 1; i >= 0; --i)
        if (KVynNode* lChild = pNode.GetChild(i)) lStack.push_back(lChild);
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        if (CheckNode(*lNode)) mResult.Add(lNode);
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i)
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
    }
}

}  // namespace vynsdk_400
