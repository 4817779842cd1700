/*
 * Numbers host DAG paths and ties exported nodes to those numbers. A number is an index into
 * mEntries, and mIds finds it from the parent's number and the node's name, so a path is resolved
 * step by step from the world, number 0. Lookups by path object ask the host and use mStack as a
 * shortcut; lookups by name need only mIds. Numbers stay valid until Clear, because entries are
 * appended and not removed before then.
 */
#include "host/vynveskpathmap.h"

#include <algorithm>
#include <cstring>

#include "vesk/mfndagnode.h"

namespace vynsdk_400 {

// The containers are emptied together: mIds and mStack hold numbers that index mEntries and would
// refer to wrong entries if kept.
void VynVeskPathMap::Clear() {
    mIds.clear();
    mEntries.clear();
    mOrder.clear();
    mStack.clear();
}

// The world must take index 0 before another entry is made, since name lookups start from 0. It
// counts as a first path so that its children can be first paths too.
void VynVeskPathMap::EnsureWorld() {
    if (!mEntries.empty()) return;
    mEntries.emplace_back();
    mEntries[0].mFirst = true;
}

uint32_t VynVeskPathMap::Intern(uint32_t pParent, std::string const& pName, bool pFirst) {
    EnsureWorld();
    auto lIt = mIds.find(Key{pParent, pName});
    if (lIt != mIds.end()) return lIt->second;
    // The number is the index of the entry appended below, so both steps belong together.
    uint32_t const lId = static_cast<uint32_t>(mEntries.size());
    mIds.emplace(Key{pParent, pName}, lId);
    mEntries.emplace_back();
    mEntries.back().mFirst = pFirst;
    return lId;
}

uint32_t VynVeskPathMap::Child(uint32_t pParent, MDagPath const& pParentPath, MDagPath const& pPath) {
    MStatus s;
    MFnDagNode lFn(pPath, &s);
    if (!s) return kNone;
    MString const lName = lFn.name(&s);
    if (!s) return kNone;
    // A path is first only if its parent path is and, for a node with several parents, if parent 0
    // is the one this path runs through.
    bool lFirst = pParent < mEntries.size() && mEntries[pParent].mFirst;
    if (lFirst && lFn.parentCount() != 1) lFirst = lFn.parent(0) == pParentPath.node();
    auto lIt = mIds.find(Key{pParent, lName.asChar()});
    if (lIt != mIds.end()) {
        // Seen by name first: the host's answer now says how it runs.
        mEntries[lIt->second].mFirst = lFirst;
        return lIt->second;
    }
    return Intern(pParent, lName.asChar(), lFirst);
}

uint32_t VynVeskPathMap::IdOf(MDagPath const& pPath) {
    MStatus s;
    unsigned const lDepth = pPath.length(&s);
    if (!s) return kNone;
    EnsureWorld();
    if (lDepth == 0) return 0;
    MDagPath lParent(pPath);
    if (!lParent.pop(1)) return kNone;
    // Slots are indexed by depth, so a path of depth 3 needs four of them.
    if (mStack.size() <= lDepth) mStack.resize(lDepth + 1, {MDagPath(), kNone});
    // Depth 1 hangs directly below the world. A deeper path takes its parent's number from the
    // slot one level up if that holds the same path: after "|a|b", the path "|a|c" finds "|a" in
    // slot 1 and only c is left to number.
    uint32_t lParentId = kNone;
    if (lDepth == 1) {
        lParentId = 0;
    } else if (mStack[lDepth - 1].second != kNone && mStack[lDepth - 1].first == lParent) {
        lParentId = mStack[lDepth - 1].second;
        // The parent as this walk holds it: its siblings then compare at once.
        mStack[lDepth - 1].first = lParent;
    }
    if (lParentId != kNone) {
        uint32_t const lId = Child(lParentId, lParent, pPath);
        // A failed lookup is stored as kNone as well, which the test above rejects, so no child
        // builds on it.
        mStack[lDepth] = {pPath, lId};
        return lId;
    }
    // A path from elsewhere: numbered from the world down, iteratively.
    std::vector<MDagPath> lChain{pPath, lParent};  // deepest first, down to the world
    while (lChain.back().length() > 0) {
        MDagPath lUp(lChain.back());
        if (!lUp.pop(1)) return kNone;
        lChain.push_back(lUp);
    }
    uint32_t lId = 0;
    // The chain runs deepest first, so i counts down from the world's child. For "|a|b" it holds
    // three paths: i = 1 numbers a into slot 1, then i = 0 numbers b into slot 2.
    for (size_t i = lChain.size() - 1; i-- > 0;) {
        lId = Child(lId, lChain[i + 1], lChain[i]);
        if (lId == kNone) return kNone;
        mStack[lChain.size() - 1 - i] = {lChain[i], lId};
    }
    return lId;
}

uint32_t VynVeskPathMap::IdOf(char const* pFullPathName) const {
    if (!pFullPathName || pFullPathName[0] != '|' || mEntries.empty()) return kNone;
    uint32_t lId = 0;
    char const* lAt = pFullPathName + 1;
    for (;;) {
        char const* lBar = std::strchr(lAt, '|');
        size_t const lLen = lBar ? static_cast<size_t>(lBar - lAt) : std::strlen(lAt);
        // An empty segment, as in "|a||b" or after a trailing bar, matches nothing.
        if (lLen == 0) return kNone;
        auto lIt = mIds.find(Key{lId, std::string(lAt, lLen)});
        if (lIt == mIds.end()) return kNone;
        lId = lIt->second;
        if (!lBar) return lId;
        lAt = lBar + 1;
    }
}

void VynVeskPathMap::Record(MDagPath const& pPath, VynVeskNode* pNode) {
    if (!pNode) return;
    uint32_t const lId = IdOf(pPath);
    if (lId == kNone || lId == 0) return;
    // Appended even when the path already has a node, so the count is of records, not of distinct
    // paths.
    mOrder.push_back(pNode);
    Entry& lEntry = mEntries[lId];
    if (lEntry.mNode) return;
    lEntry.mNode = pNode;
    lEntry.mPath = pPath;
    lEntry.mHasPath = true;
}

bool VynVeskPathMap::Record(char const* pFullPathName, VynVeskNode* pNode) {
    if (!pNode || !pFullPathName || pFullPathName[0] != '|') return false;
    EnsureWorld();
    uint32_t lId = 0;
    char const* lAt = pFullPathName + 1;
    for (;;) {
        char const* lBar = std::strchr(lAt, '|');
        size_t const lLen = lBar ? static_cast<size_t>(lBar - lAt) : std::strlen(lAt);
        // Segments before the empty one keep the numbers they were just given, but no node is
        // recorded.
        if (lLen == 0) return false;
        // How the path runs through its parents is not known from a name.
        lId = Intern(lId, std::string(lAt, lLen), false);
        if (!lBar) break;
        lAt = lBar + 1;
    }
    mOrder.push_back(pNode);
    if (!mEntries[lId].mNode) mEntries[lId].mNode = pNode;
    return true;
}

void VynVeskPathMap::Forget(std::unordered_set<VynVeskNode const*> const& pNodes) {
    // Only the node is taken off. The entry stays, because mIds and the keys of its children refer
    // to its number, and a later Record can fill it again.
    for (Entry& e : mEntries)
        if (e.mNode && pNodes.count(e.mNode)) e.mNode = nullptr;
    mOrder.erase(std::remove_if(mOrder.begin(), mOrder.end(), [&](VynVeskNode* n) { return pNodes.count(n) > 0; }), mOrder.end());
}

MDagPath const* VynVeskPathMap::RecordedPath(uint32_t pId) const {
    return pId < mEntries.size() && mEntries[pId].mHasPath ? &mEntries[pId].mPath : nullptr;
}

VynVeskNode* VynVeskPathMap::GetFromIndex(int pIndex) const {
    return pIndex >= 0 && pIndex < GetCount() ? mOrder[static_cast<size_t>(pIndex)] : nullptr;
}

}  // namespace vynsdk_400
