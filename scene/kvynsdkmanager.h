// The factory and owner of every toolkit object of the scene model. For now
// it holds the name rule every scene object's name passes through.
#pragma once

#include <vector>

#include "kernel/strings/kstring.h"

class KProperty;

namespace vynsdk_400 {

class KVynNode;
class KVynUserProperty;

class KVynSdkManager {
public:
    KVynSdkManager() {}
    virtual ~KVynSdkManager();

    // ---- Node branch: the least of the factory the node and the entity
    // create through (a node under "Model::", a wrapping user property);
    // the manager's own branch supersedes this group.
    KVynNode* CreateKVynNode(char const* pName);
    KVynUserProperty* CreateKVynUserProperty(KProperty* pProperty);
    bool DestroyKVynNode(KVynNode* pNode, bool pRecursive = false);

    // The name with everything up to and including its first "::" dropped,
    // "Name" when nothing is left, and a non-empty prefix put in front: a
    // name keeps at most the prefix it is given. Null texts count as empty.
    static KString PrefixName(char const* pPrefix, char const* pName);

private:
    std::vector<KVynNode*> mNodes;
    std::vector<KVynUserProperty*> mUserProperties;
    // ---- End of the node branch group

    KVynSdkManager(KVynSdkManager const&) = delete;
    KVynSdkManager& operator=(KVynSdkManager const&) = delete;
};

}  // namespace vynsdk_400
