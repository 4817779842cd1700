// KVynNodeNameIndex: the nodes below a root by name, built in one walk, so
// that a section naming many nodes finds each in constant time. A look-up
// answers what a recursive child search of the root would: the first node
// of that name in pre-order (the root itself aside), the name compared in
// the "Model::" name space. The names are copied when the index is built,
// all into one block, and found through one open-addressed table: a few
// heap blocks for the whole scene rather than one or two per node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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
    struct Slot {
        uint32_t mHash;
        uint32_t mName;  // where the name starts in mText
        KVynNode* mNode;  // null: the slot is free
    };
    // The slot holding that name, or the free slot where it would go.
    size_t Probe(char const* pName, uint32_t pHash) const;

    // The names one after another, each ended by a 0.
    std::vector<char> mText;
    // A power of two in size, never more than three quarters full.
    std::vector<Slot> mSlots;
    // Names too many for 32-bit places are searched for in the tree instead.
    KVynNode* mSearchedRoot = nullptr;
    bool mBuilt = false;
};

}  // namespace vynsdk_400
