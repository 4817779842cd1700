/*
 * Indexes nodes by name as bare pointers. Nothing updates the map, so Build must run again after
 * nodes are added, renamed or deleted.
 */
#include "nativeio/kvynnodenameindex.h"

#include "scene/kvynnode.h"
#include "scene/kvynnodewalk.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

void KVynNodeNameIndex::Build(KVynNode& pRoot) {
    mNodes.clear();
    mBuilt = true;
    // The first node of a name in pre-order stays.
    KVynNodeWalk(&pRoot, [&](KVynNode* pNode) {
        char const* lName = pNode->GetName();
        // emplace keeps an existing entry, so a later node of the same name changes nothing.
        if (pNode != &pRoot && lName) mNodes.emplace(lName, pNode);
        return true;
    });
}

KVynNode* KVynNodeNameIndex::Find(char const* pName) const {
    auto lFound = mNodes.find(KVynSdkManager::PrefixName("Model::", pName).ToChars());
    return lFound == mNodes.end() ? nullptr : lFound->second;
}

}  // namespace vynsdk_400
