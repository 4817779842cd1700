// KVynPath: where a node sits in its tree, as the child indexes that lead
// from its topmost ancestor down to it. Paths compare by their steps only,
// so nodes at the same place in two different trees have equal paths.
#pragma once

#include <cstdint>

#include "kernel/containers/karraytemplate.h"

namespace vynsdk_400 {

class KVynNode;

class KVynPath {
public:
    // The empty path: no node, no root, no steps.
    KVynPath();
    KVynPath(KVynPath const& pOther);
    // The path of the node (Set).
    explicit KVynPath(KVynNode* pNode);
    ~KVynPath() {}

    // Makes the path describe the node. False, leaving the empty path, for
    // null, for a node missing from its parent's children and for
    // ancestors that form a cycle.
    bool Set(KVynNode* pNode);
    void Set(KVynPath const& pOther);
    KVynPath& operator=(KVynPath const& pOther);

    KVynNode* GetNode() const { return mNode; }
    KVynNode* GetRootNode() const { return mRootNode; }
    int GetParentCount() const { return mSteps.GetCount(); }
    // The ancestor reached from the root by the first n steps: 0 gives the
    // root, GetParentCount() the node. Null for n outside that range or
    // when the tree has changed so that a step leads nowhere.
    KVynNode* GetParentNode(int pIndex) const;
    KVynNode* operator[](int pIndex) const { return GetParentNode(pIndex); }
    // The name of GetParentNode(n); null when that is null.
    char const* GetParentNodeName(int pIndex) const;
    // Step k: the index, among its parent's children, of the ancestor at
    // depth k + 1. No check.
    int GetStep(int pIndex) const { return mSteps[pIndex]; }

    // Same number of steps, equal in order; nodes and roots are not compared.
    bool operator==(KVynPath const& pOther) const;
    bool operator!=(KVynPath const& pOther) const { return !(*this == pOther); }

private:
    void Clear();

    KVynNode* mNode;
    KVynNode* mRootNode;
    KArrayTemplate<int32_t> mSteps;
};

}  // namespace vynsdk_400
