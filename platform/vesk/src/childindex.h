// The DAG children by parent and name, for the name rule and path look-ups.
// One flat table probed in line: an entry is the parent, the child and the
// hash of the child's name, the name itself read from the child when the
// hashes agree. A scene of many nodes then costs no allocation per entry,
// and a miss (the usual answer of the name rule) reads one run of slots.
//
// An entry stays valid while its child holds the name it was put under:
// callers take it out before the name changes and put it back after.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vesk {
namespace detail {

class ChildIndex {
public:
    // pNameOf(id): the name of node id, or null when there is no such node.
    template <class NameOf>
    uint32_t Find(uint32_t pParent, const std::string& pName, NameOf pNameOf) const {
        if (mSlots.empty()) return 0;
        const uint32_t lHash = HashOf(pParent, pName);
        for (size_t i = lHash & Mask();; i = (i + 1) & Mask()) {
            const Slot& s = mSlots[i];
            if (!s.child) return 0;
            if (Matches(s, lHash, pParent, pName, pNameOf)) return s.child;
        }
    }

    // pChild under pName, in place of any child of pParent already there.
    template <class NameOf>
    void Put(uint32_t pParent, const std::string& pName, uint32_t pChild, NameOf pNameOf) {
        if ((mCount + 1) * 2 > mSlots.size()) Grow();
        const uint32_t lHash = HashOf(pParent, pName);
        size_t i = lHash & Mask();
        for (;; i = (i + 1) & Mask()) {
            Slot& s = mSlots[i];
            if (!s.child) break;
            if (Matches(s, lHash, pParent, pName, pNameOf)) {
                s.child = pChild;
                return;
            }
        }
        mSlots[i] = Slot{lHash, pParent, pChild};
        ++mCount;
    }

    // Takes out the entry of pParent and pName when it is pChild's.
    template <class NameOf>
    void Remove(uint32_t pParent, const std::string& pName, uint32_t pChild, NameOf pNameOf) {
        if (mSlots.empty()) return;
        const uint32_t lHash = HashOf(pParent, pName);
        size_t i = lHash & Mask();
        for (;; i = (i + 1) & Mask()) {
            const Slot& s = mSlots[i];
            if (!s.child) return;
            if (Matches(s, lHash, pParent, pName, pNameOf)) break;
        }
        if (mSlots[i].child != pChild) return;
        // Backward shift: each later entry of the run moves into the hole
        // when its home slot does not lie between the hole and itself.
        size_t lHole = i;
        for (size_t j = (i + 1) & Mask(); mSlots[j].child; j = (j + 1) & Mask()) {
            const size_t lHome = mSlots[j].hash & Mask();
            const bool lStays = lHole <= j ? (lHole < lHome && lHome <= j) : (lHole < lHome || lHome <= j);
            if (lStays) continue;
            mSlots[lHole] = mSlots[j];
            lHole = j;
        }
        mSlots[lHole] = Slot();
        --mCount;
    }

    size_t Count() const { return mCount; }

private:
    // Twelve bytes: 32 bits of hash pick the home slot of any table this
    // index grows to and keep name comparisons rare.
    struct Slot {
        uint32_t hash = 0;
        uint32_t parent = 0;
        uint32_t child = 0;  // 0: empty (node ids start at 1)
    };

    static uint32_t HashOf(uint32_t pParent, const std::string& pName) {
        uint64_t h = static_cast<uint64_t>(std::hash<std::string>()(pName)) ^ (static_cast<uint64_t>(pParent) * 0x9E3779B97F4A7C15ull);
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
        return static_cast<uint32_t>(h ^ (h >> 32));
    }

    template <class NameOf>
    static bool Matches(const Slot& s, uint32_t pHash, uint32_t pParent, const std::string& pName, NameOf& pNameOf) {
        if (s.hash != pHash || s.parent != pParent) return false;
        const std::string* lName = pNameOf(s.child);
        return lName && *lName == pName;
    }

    size_t Mask() const { return mSlots.size() - 1; }

    void Grow() {
        std::vector<Slot> lOld;
        lOld.swap(mSlots);
        mSlots.assign(lOld.empty() ? 64 : lOld.size() * 2, Slot());
        for (const Slot& s : lOld) {
            if (!s.child) continue;
            size_t i = s.hash & Mask();
            while (mSlots[i].child) i = (i + 1) & Mask();
            mSlots[i] = s;
        }
    }

    std::vector<Slot> mSlots;  // a power of two long, at most half full
    size_t mCount = 0;
};

}  // namespace detail
}  // namespace vesk
