#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

KString KVynSdkManager::PrefixName(char const* pPrefix, char const* pName) {
    KString lName(pName ? pName : "");
    int const lCut = lName.Find("::");
    if (lCut >= 0) lName = lName.Mid(static_cast<unsigned int>(lCut) + 2);
    if (lName.IsEmpty()) lName = "Name";
    if (!pPrefix || !*pPrefix) return lName;
    KString lResult(pPrefix);
    lResult += lName;
    return lResult;
}

}  // namespace vynsdk_400

// ---- Node branch group (superseded by the manager's own branch) ---------

#include <algorithm>

#include "scene/kvynnode.h"
#include "scene/kvynuserproperty.h"

namespace vynsdk_400 {

KVynSdkManager::~KVynSdkManager() {
    while (!mNodes.empty()) DestroyKVynNode(mNodes.back(), false);
    for (KVynUserProperty* lProperty : mUserProperties) delete lProperty;
}

KVynNode* KVynSdkManager::CreateKVynNode(char const* pName) {
    KString const lName = PrefixName("Model::", pName);
    KVynNode* lNode = new KVynNode(*this, lName.ToChars());
    mNodes.push_back(lNode);
    return lNode;
}

KVynUserProperty* KVynSdkManager::CreateKVynUserProperty(KProperty* pProperty) {
    if (!pProperty) return nullptr;
    KVynUserProperty* lProperty = new KVynUserProperty(*this, pProperty);
    mUserProperties.push_back(lProperty);
    return lProperty;
}

bool KVynSdkManager::DestroyKVynNode(KVynNode* pNode, bool pRecursive) {
    auto lIt = std::find(mNodes.rbegin(), mNodes.rend(), pNode);
    if (!pNode || lIt == mNodes.rend()) return false;
    mNodes.erase(std::next(lIt).base());
    bool lResult = true;
    if (pRecursive) {
        for (int i = pNode->GetChildCount() - 1; i >= 0; --i)
            if (!DestroyKVynNode(pNode->GetChild(i), true)) lResult = false;
    }
    pNode->Destruct();
    delete pNode;
    return lResult;
}

}  // namespace vynsdk_400
