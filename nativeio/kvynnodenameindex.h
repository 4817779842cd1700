// KVynNodeNameIndex: the nodes below a root by name, built in one walk, so
// that a section naming many nodes finds each in constant time. A look-up
// answers what a recursive child search of the root would: the first node
// of that name in pre-order (the root itself aside), the name compared in
// the "Model::" name space.
#pragma once

#include <string>
#include <unordered_map>

namespace vynsdk_400 {

class KVynNode;

class KVynNodeNameIndex {
public:
    KVynNodeNameIndex() = default;

    // Forgets what it held and indexes every node below pRoot.
    void Build(KVynNode& pRoot);
    bool IsBuilt() const { return mBuilt; }
    // The node a recursive FindChild(pName) on the root would return, or null.
    KVynNode* Find(char const* pName) const;

private:
    std::unordered_map<std::string, KVynNode*> mNodes;
    bool mBuilt = false;
};

}  // namespace vynsdk_400
