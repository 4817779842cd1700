// KObjCornerTable: the distinct (vertex, normal, texture vertex) triples of
// one OBJ group, numbered in the order they were first added: the control
// point numbers of the mesh built from the group.
//
// Triples are hashed by their vertex: each vertex keeps a short chain of its
// triples, so a lookup touches the vertex's entry and a few recent keys
// (faces mostly name nearby vertices). A vertex with more than a few
// distinct triples sends the rest to an open-addressing hash of whole
// triples, so no lookup walks more than a fixed chain whatever the input.
//
// One table serves every group of a read: Begin starts a group, and the
// per-vertex entries of the groups before are told apart by a stamp, so a
// group costs in proportion to its own corners, not to the vertex count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vynsdk_400 {

class KObjCornerTable {
public:
    KObjCornerTable();

    // A new, empty group whose vertex indexes lie in [0, pVertexCount)
    // (others still work, through the hash); room for about pExpected
    // triples.
    void Begin(int pVertexCount, int pExpected);

    // The triple's number; a triple not seen before in the group gets the
    // next number (the count before the call) and pAdded is set.
    int32_t FindOrAdd(int32_t pVertex, int32_t pNormal, int32_t pTextureVertex, bool& pAdded);
    // The triple's number, -1 when it was not added in this group.
    int32_t Find(int32_t pVertex, int32_t pNormal, int32_t pTextureVertex) const;

    int32_t GetCount() const { return static_cast<int32_t>(mKeys.size()); }
    // The triple numbered pNumber (0 <= pNumber < GetCount()).
    void GetKey(int32_t pNumber, int32_t& pVertex, int32_t& pNormal, int32_t& pTextureVertex) const {
        Key const& lKey = mKeys[static_cast<size_t>(pNumber)];
        pVertex = lKey.mVertex;
        pNormal = lKey.mNormal;
        pTextureVertex = lKey.mTextureVertex;
    }

    // Triples kept in a vertex's chain before the hash takes over.
    static constexpr int kChainLimit = 8;

private:
    KObjCornerTable(KObjCornerTable const&) = delete;
    KObjCornerTable& operator=(KObjCornerTable const&) = delete;

    struct Key {
        int32_t mVertex;
        int32_t mNormal;
        int32_t mTextureVertex;
        // The next triple of the same vertex's chain, -1 at its end.
        int32_t mNext;
    };
    struct VertexEntry {
        uint32_t mStamp;
        int32_t mHead;
        int32_t mLength;
    };

    static uint32_t Hash(int32_t pVertex, int32_t pNormal, int32_t pTextureVertex);
    int32_t FindInHash(int32_t pVertex, int32_t pNormal, int32_t pTextureVertex, uint32_t& pSlot) const;
    void GrowHash();
    bool Matches(Key const& pKey, int32_t pVertex, int32_t pNormal, int32_t pTextureVertex) const {
        return pKey.mVertex == pVertex && pKey.mNormal == pNormal && pKey.mTextureVertex == pTextureVertex;
    }

    std::vector<VertexEntry> mVertices;
    uint32_t mStamp;
    std::vector<Key> mKeys;
    // Triple numbers of the hash, -1 for an empty slot; a power of two in
    // size, or empty while no vertex has overflowed in the group.
    std::vector<int32_t> mSlots;
    uint32_t mMask;
    size_t mHashed;
};

}  // namespace vynsdk_400
