// KVynNodeFinder: walks a node tree, node before children, children in
// index order, and collects the nodes for which the test holds. The walk
// keeps its own stack, so any depth works.
#pragma once

#include "kernel/containers/karraytemplate.h"

namespace vynsdk_400 {

class KVynNode;

class KVynNodeFinder {
public:
    KVynNodeFinder();
    virtual ~KVynNodeFinder();

    // ---- Virtual operations, after the destructors
    // Empties the result; every finder's Reset calls this one.
    virtual void Reset() = 0;
    // Checks the node and its subtree in walk order.
    virtual void ApplyRecursive(KVynNode& pNode);
    virtual bool CheckNode(KVynNode& pNode) = 0;

    // Walks from the root and returns the result; earlier results stay
    // (Reset between runs).
    KArrayTemplate<KVynNode*>& Apply(KVynNode& pRoot);
    KVynNode* GetRoot() const { return mRoot; }
    KArrayTemplate<KVynNode*>& GetResult() { return mResult; }

protected:
    KVynNode* mRoot;
    KArrayTemplate<KVynNode*> mResult;

private:
    KVynNodeFinder(KVynNodeFinder const&) = delete;
    KVynNodeFinder& operator=(KVynNodeFinder const&) = delete;
};

// The base Reset, for the pure slot's body.
inline void KVynNodeFinder::Reset() { mResult.Clear(); }

}  // namespace vynsdk_400
