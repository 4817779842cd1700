/*
 * Numbers triples through two lookup paths over one key array: a linked chain per vertex first,
 * then a linear-probing hash for what a full chain cannot take. A triple's number is its index in
 * mKeys, so both paths draw on the same sequence. Begin empties the keys and the hash but leaves
 * the vertex entries in place; advancing the stamp is what makes their old chain heads invalid.
 */
#include "formats/geometry/obj/kobjcornertable.h"

namespace vynsdk_400 {

KObjCornerTable::KObjCornerTable() : mStamp(0), mMask(0), mHashed(0) {}

void KObjCornerTable::Begin(int pVertexCount, int pExpected) {
    size_t const lVertices = pVertexCount > 0 ? static_cast<size_t>(pVertexCount) : 0;
    if (mVertices.size() < lVertices) mVertices.resize(lVertices, VertexEntry{0, -1, 0});
    // Stamp 0 is kept for entries not used yet, as resize creates them, so the current stamp must
    // not be 0 once a group has begun.
    if (++mStamp == 0) {
        // The stamp wrapped: old entries could pass for current ones.
        for (VertexEntry& lEntry : mVertices) lEntry.mStamp = 0;
        mStamp = 1;
    }
    mKeys.clear();
    if (pExpected > 0) mKeys.reserve(static_cast<size_t>(pExpected));
    // The hash of a group before goes: each group pays for its own.
    std::vector<int32_t>().swap(mSlots);
    mMask = 0;
    mHashed = 0;
}

// The unsigned casts keep a -1 from being sign-extended over the upper half. The shifts fold high
// bits down, because callers mask off all but the low ones.
uint32_t KObjCornerTable::Hash(int32_t pVertex, int32_t pNormal, int32_t pTextureVertex) {
    uint64_t lHash = static_cast<uint32_t>(pVertex);
    lHash = lHash * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(pNormal);
    lHash = lHash * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(pTextureVertex);
    lHash ^= lHash >> 29;
    lHash *= 0xBF58476D1CE4E5B9ull;
    lHash ^= lHash >> 32;
    return static_cast<uint32_t>(lHash);
}

int32_t KObjCornerTable::FindInHash(int32_t pVertex, int32_t pNormal, int32_t pTextureVertex, uint32_t& pSlot) const {
    if (mSlots.empty()) return -1;
    // The probe ends only at a match or an empty slot, so the hash must never be full; FindOrAdd's
    // load limit ensures that. pSlot is written only when an empty slot is reached.
    for (uint32_t i = Hash(pVertex, pNormal, pTextureVertex) & mMask;; i = (i + 1) & mMask) {
        int32_t const lNumber = mSlots[i];
        if (lNumber < 0) {
            pSlot = i;
            return -1;
        }
        if (Matches(mKeys[static_cast<size_t>(lNumber)], pVertex, pNormal, pTextureVertex)) return lNumber;
    }
}

void KObjCornerTable::GrowHash() {
    size_t const lSlots = mSlots.empty() ? 64 : mSlots.size() * 2;
    std::vector<int32_t> lOld;
    lOld.swap(mSlots);
    mSlots.assign(lSlots, -1);
    mMask = static_cast<uint32_t>(lSlots - 1);
    for (int32_t lNumber : lOld) {
        if (lNumber < 0) continue;
        Key const& lKey = mKeys[static_cast<size_t>(lNumber)];
        // Keys in the hash are distinct, so reinsertion looks for a free slot without comparing
        // triples.
        uint32_t i = Hash(lKey.mVertex, lKey.mNormal, lKey.mTextureVertex) & mMask;
        while (mSlots[i] >= 0) i = (i + 1) & mMask;
        mSlots[i] = lNumber;
    }
}

int32_t KObjCornerTable::Find(int32_t pVertex, int32_t pNormal, int32_t pTextureVertex) const {
    if (pVertex >= 0 && static_cast<size_t>(pVertex) < mVertices.size()) {
        VertexEntry const& lEntry = mVertices[static_cast<size_t>(pVertex)];
        if (lEntry.mStamp == mStamp) {
            for (int32_t n = lEntry.mHead; n >= 0; n = mKeys[static_cast<size_t>(n)].mNext) {
                if (Matches(mKeys[static_cast<size_t>(n)], pVertex, pNormal, pTextureVertex)) return n;
            }
            // A chain below the limit has sent nothing to the hash, so the triple is absent. At 8
            // entries it may be there, and the search goes on.
            if (lEntry.mLength < kChainLimit) return -1;
        } else {
            return -1;
        }
    }
    uint32_t lSlot;
    return FindInHash(pVertex, pNormal, pTextureVertex, lSlot);
}

int32_t KObjCornerTable::FindOrAdd(int32_t pVertex, int32_t pNormal, int32_t pTextureVertex, bool& pAdded) {
    pAdded = false;
    int32_t const lNumber = static_cast<int32_t>(mKeys.size());
    VertexEntry* lEntry = nullptr;
    if (pVertex >= 0 && static_cast<size_t>(pVertex) < mVertices.size()) {
        lEntry = &mVertices[static_cast<size_t>(pVertex)];
        if (lEntry->mStamp != mStamp) {
            lEntry->mStamp = mStamp;
            lEntry->mHead = -1;
            lEntry->mLength = 0;
        }
        for (int32_t n = lEntry->mHead; n >= 0; n = mKeys[static_cast<size_t>(n)].mNext) {
            if (Matches(mKeys[static_cast<size_t>(n)], pVertex, pNormal, pTextureVertex)) return n;
        }
        if (lEntry->mLength < kChainLimit) {
            // The new key becomes the chain's head and links to the old one, so recent triples are
            // found first.
            mKeys.push_back(Key{pVertex, pNormal, pTextureVertex, lEntry->mHead});
            lEntry->mHead = lNumber;
            ++lEntry->mLength;
            pAdded = true;
            return lNumber;
        }
    }
    uint32_t lSlot = 0;
    int32_t const lFound = FindInHash(pVertex, pNormal, pTextureVertex, lSlot);
    if (lFound >= 0) return lFound;
    // Load at most one half.
    if ((mHashed + 1) * 2 > mSlots.size()) {
        GrowHash();
        // Growth moved the slots, so the one found before is stale. With 64 slots the 33rd hashed
        // triple gets here: (32 + 1) * 2 = 66 > 64.
        FindInHash(pVertex, pNormal, pTextureVertex, lSlot);
    }
    mKeys.push_back(Key{pVertex, pNormal, pTextureVertex, -1});
    mSlots[lSlot] = lNumber;
    ++mHashed;
    pAdded = true;
    return lNumber;
}

}  // namespace vynsdk_400
