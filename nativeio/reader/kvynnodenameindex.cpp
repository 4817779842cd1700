/*
 * Build copies the names below a root into one block and hashes them into a table; Find hashes a
 * prefixed name and looks it up there. Both go through Probe, so they agree on where a name lives.
 * The slots point at the nodes themselves: after a node is renamed, moved or destroyed, Build must
 * run again.
 */
#include "nativeio/reader/kvynnodenameindex.h"

#include <cstdint>
#include <cstring>

#include "scene/kvynnode.h"
#include "scene/kvynnodewalk.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

uint32_t HashName(char const* pName) {
    uint64_t lHash = 1469598103934665603ull;
    for (; *pName; ++pName) lHash = (lHash ^ static_cast<unsigned char>(*pName)) * 1099511628211ull;
    return static_cast<uint32_t>(lHash ^ (lHash >> 32));
}

}  // namespace

size_t KVynNodeNameIndex::Probe(char const* pName, uint32_t pHash) const {
    size_t const lMask = mSlots.size() - 1;
    // Ends because the table is never full, so a free slot is always reached; the mask wraps the
    // index only because the size is a power of two.
    for (size_t i = pHash & lMask;; i = (i + 1) & lMask) {
        Slot const& lSlot = mSlots[i];
        if (!lSlot.mNode) return i;
        if (lSlot.mHash == pHash && std::strcmp(mText.data() + lSlot.mName, pName) == 0) return i;
    }
}

void KVynNodeNameIndex::Build(KVynNode& pRoot) {
    mText.clear();
    mSlots.clear();
    mSearchedRoot = nullptr;
    mBuilt = true;
    // One walk to size the storage, one to fill it.
    size_t lCount = 0;
    uint64_t lBytes = 0;
    KVynNodeWalk(&pRoot, [&](KVynNode* pNode) {
        char const* lName = pNode->GetName();
        if (pNode != &pRoot && lName) {
            ++lCount;
            lBytes += std::strlen(lName) + 1;
        }
        return true;
    });
    if (lCount == 0) return;
    // A slot holds its name's offset in 32 bits; beyond that Find searches the tree, so the root
    // must stay alive.
    if (lBytes > UINT32_MAX) {
        mSearchedRoot = &pRoot;
        return;
    }
    // Thirteen names exceed the 12 that 16 slots may hold, so they get 32.
    size_t lSlots = 16;
    while (lSlots / 4 * 3 < lCount) lSlots *= 2;
    mText.reserve(static_cast<size_t>(lBytes));
    mSlots.assign(lSlots, Slot{0, 0, nullptr});
    // The first node of a name in pre-order stays.
    KVynNodeWalk(&pRoot, [&](KVynNode* pNode) {
        char const* lName = pNode->GetName();
        if (pNode == &pRoot || !lName) return true;
        uint32_t const lHash = HashName(lName);
        size_t const lAt = Probe(lName, lHash);
        if (mSlots[lAt].mNode) return true;
        mSlots[lAt] = Slot{lHash, static_cast<uint32_t>(mText.size()), pNode};
        mText.insert(mText.end(), lName, lName + std::strlen(lName) + 1);
        return true;
    });
}

KVynNode* KVynNodeNameIndex::Find(char const* pName) const {
    if (mSearchedRoot) return mSearchedRoot->FindChild(pName, true);
    if (mSlots.empty()) return nullptr;
    KString const lName = KVynSdkManager::PrefixName("Model::", pName);
    char const* const lText = lName.ToChars();
    return mSlots[Probe(lText, HashName(lText))].mNode;
}

}  // namespace vynsdk_400
