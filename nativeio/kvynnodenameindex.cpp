#include "nativeio/kvynnodenameindex.h"

#include <vector>

#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

void KVynNodeNameIndex::Build(KVynNode& pRoot) {
    mNodes.clear();
    mBuilt = true;
    // Pre-order with an explicit stack, children pushed last first; the
    // first node of a name stays.
    std::vector<KVynNode*> lStack;
    for (int i = pRoot.GetChildCount() - 1; i >= 0; --i) lStack.push_back(pRoot.GetChild(i));
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        if (!lNode) continue;
        if (char const* lName = lNode->GetName()) mNodes.emplace(lName, lNode);
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i) lStack.push_back(lNode->GetChild(i));
    }
}

KVynNode* KVynNodeNameIndex::Find(char const* pName) const {
    auto lFound = mNodes.find(KVynSdkManager::PrefixName("Model::", pName).ToChars());
    return lFound == mNodes.end() ? nullptr : lFound->second;
}

}  // namespace vynsdk_400
