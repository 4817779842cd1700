// Host DAG paths to the scene nodes the export made from them.
//
// A path is known by a number: its parent path's number and its last node's
// name (names are unique among siblings) give it, so no key grows with the
// depth and a 100k-deep chain costs no more per node than a flat scene.
// The last path met at each depth is kept, so a walk over the DAG finds the
// parent's number at once.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vesk/mdagpath.h"

namespace vynsdk_400 {

class VynVeskNode;

class VynVeskPathMap {
public:
    static constexpr uint32_t kNone = ~uint32_t(0);

    void Clear();
    // Records pNode for the path; a path recorded twice keeps its first node.
    void Record(MDagPath const& pPath, VynVeskNode* pNode);
    // The same by full path name ("|a|b"); false for a malformed name.
    bool Record(char const* pFullPathName, VynVeskNode* pNode);
    // Drops every record of the nodes (destroyed ones), in one pass.
    void Forget(std::unordered_set<VynVeskNode const*> const& pNodes);

    // The number of a path (numbered on first sight); kNone when the host
    // does not answer for it.
    uint32_t IdOf(MDagPath const& pPath);
    // The number of a full path name already seen; kNone otherwise.
    uint32_t IdOf(char const* pFullPathName) const;
    VynVeskNode* NodeOf(uint32_t pId) const { return pId < mEntries.size() ? mEntries[pId].mNode : nullptr; }
    // The path the node of pId was recorded with (null when recorded by
    // name or not at all).
    MDagPath const* RecordedPath(uint32_t pId) const;
    // True when every node of the path sits under its first parent: then
    // the path is its last node's first path.
    bool IsFirstPath(uint32_t pId) const { return pId < mEntries.size() && mEntries[pId].mFirst; }

    // Recorded nodes in the order they were recorded.
    int GetCount() const { return static_cast<int>(mOrder.size()); }
    VynVeskNode* GetFromIndex(int pIndex) const;

private:
    struct Key {
        uint32_t mParent;
        std::string mName;
        bool operator==(Key const& p) const { return mParent == p.mParent && mName == p.mName; }
    };
    struct KeyHash {
        size_t operator()(Key const& k) const { return std::hash<std::string>()(k.mName) * 31u + k.mParent; }
    };
    struct Entry {
        VynVeskNode* mNode = nullptr;
        bool mFirst = false;
        bool mHasPath = false;
        MDagPath mPath;
    };
    void EnsureWorld();
    uint32_t Intern(uint32_t pParent, std::string const& pName, bool pFirst);
    // One step below a known parent: the child's number.
    uint32_t Child(uint32_t pParent, MDagPath const& pParentPath, MDagPath const& pPath);

    std::unordered_map<Key, uint32_t, KeyHash> mIds;
    std::vector<Entry> mEntries;  // by number; 0 is the world
    std::vector<VynVeskNode*> mOrder;
    // The last path met at each depth and its number.
    std::vector<std::pair<MDagPath, uint32_t>> mStack;
};

}  // namespace vynsdk_400
