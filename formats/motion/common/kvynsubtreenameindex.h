// KVynSubtreeNameIndex: the nodes of a subtree by name without namespace
// prefix ("Model::rig:Hips" is found as "rig:Hips"), built in one walk, so
// that matching file joints to scene nodes costs a hash look-up each instead
// of a walk of the tree. Look-ups answer what a depth-first search in child
// order would: the first node of the name in that order, within the whole
// subtree or below any given node of it (the native reader's
// KVynNodeNameIndex answers for its root only).
//
// The index is a snapshot: nodes added, removed or renamed afterwards are
// not seen, and a destroyed node must not be looked up.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace vynsdk_400 {

class KVynNode;

class KVynSubtreeNameIndex {
public:
    // pRoot and every node below it; an empty index for null.
    explicit KVynSubtreeNameIndex(KVynNode* pRoot);

    int GetCount() const { return static_cast<int>(mNodes.size()); }
    // The first node of the subtree (its root included) named pName.
    KVynNode* Find(char const* pName) const;
    // The first node strictly below pNode named pName; null when none or
    // when pNode is not in the index.
    KVynNode* FindBelow(KVynNode* pNode, char const* pName) const;

private:
    std::vector<KVynNode*> mNodes;               // depth-first, parent before children
    std::vector<int> mLast;                      // last position of each node's subtree
    std::unordered_map<KVynNode*, int> mPosition;
    std::unordered_map<std::string, std::vector<int>> mByName;  // ascending positions
};

}  // namespace vynsdk_400
