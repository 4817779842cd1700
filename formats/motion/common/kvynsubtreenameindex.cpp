/*
 * Walks a subtree once and numbers its nodes depth-first, so that the nodes below any node form
 * one unbroken run of positions ending at its entry in mLast. A name maps to its positions in
 * rising order. The first of them answers a search of the whole subtree, and a binary search for
 * the first one after a node answers a search below it.
 */
#include "formats/motion/common/kvynsubtreenameindex.h"

#include <algorithm>

#include "scene/kvynnode.h"
#include "scene/kvynnodewalk.h"

namespace vynsdk_400 {

KVynSubtreeNameIndex::KVynSubtreeNameIndex(KVynNode* pRoot) {
    std::vector<int> lParent;
    KVynNodeWalk(pRoot, [&](KVynNode* pNode) {
        int const lAt = static_cast<int>(mNodes.size());
        mNodes.push_back(pNode);
        mPosition.emplace(pNode, lAt);
        auto lUp = pNode == pRoot ? mPosition.end() : mPosition.find(pNode->GetParent());
        lParent.push_back(lUp == mPosition.end() ? -1 : lUp->second);
        mByName[pNode->GetNameWithoutNameSpacePrefix().ToChars()].push_back(lAt);
        return true;
    });
    // A subtree ends where its last descendant stands: children come after
    // their parents, so one backward pass carries the ends up.
    mLast.resize(mNodes.size());
    for (size_t i = 0; i < mNodes.size(); ++i) mLast[i] = static_cast<int>(i);
    for (size_t i = mNodes.size(); i-- > 0;) {
        int const lUp = lParent[i];
        if (lUp >= 0 && mLast[static_cast<size_t>(lUp)] < mLast[i]) mLast[static_cast<size_t>(lUp)] = mLast[i];
    }
}

KVynNode* KVynSubtreeNameIndex::Find(char const* pName) const {
    if (!pName) return nullptr;
    auto lFound = mByName.find(pName);
    return lFound == mByName.end() ? nullptr : mNodes[static_cast<size_t>(lFound->second.front())];
}

KVynNode* KVynSubtreeNameIndex::FindBelow(KVynNode* pNode, char const* pName) const {
    if (!pName) return nullptr;
    auto lAt = mPosition.find(pNode);
    auto lFound = mByName.find(pName);
    if (lAt == mPosition.end() || lFound == mByName.end()) return nullptr;
    std::vector<int> const& lPositions = lFound->second;
    // upper_bound steps over pNode itself. For a node at position 2 whose subtree ends at 5, the
    // positions {1, 2, 7} give 7, which lies past 5, so the answer is null.
    auto lFirst = std::upper_bound(lPositions.begin(), lPositions.end(), lAt->second);
    if (lFirst == lPositions.end() || *lFirst > mLast[static_cast<size_t>(lAt->second)]) return nullptr;
    return mNodes[static_cast<size_t>(*lFirst)];
}

}  // namespace vynsdk_400
