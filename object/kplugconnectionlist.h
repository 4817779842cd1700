// KPlugConnectionList: a plug's sources or destinations, in order. Most
// lists hold one entry (a child's link to its parent): that one is kept
// inside the list; more go to a plain array. A long one (a scene root with every node under
// it) also counts the entries of each handle and lets entries go from its
// front without moving the rest, so that finding and removing the entries
// at either end, the way a scene is built and torn down, costs no walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "object/hdlkplug.h"

enum kConnectionType { kConnectionNormal = 0, kConnectionOneWay = 2 };

// One entry of a connection list.
struct KPlugConnection {
    HdlKPlug mHdl;
    kConnectionType mType;
};

class KPlugConnectionList {
public:
    typedef KPlugConnection* iterator;
    typedef KPlugConnection const* const_iterator;

    KPlugConnectionList() = default;
    ~KPlugConnectionList();
    KPlugConnectionList(KPlugConnectionList const&) = delete;
    KPlugConnectionList& operator=(KPlugConnectionList const&) = delete;

    size_t size() const { return HoldsOne() ? 1 : mMany ? mMany->mItems.size() - Head() : 0; }
    bool empty() const { return size() == 0; }
    KPlugConnection const& operator[](size_t pIndex) const { return begin()[pIndex]; }
    // Entries may be reordered in place, not changed.
    iterator begin() { return HoldsOne() ? &mOne : mMany ? mMany->mItems.data() + Head() : nullptr; }
    iterator end() { return begin() + size(); }
    const_iterator begin() const { return HoldsOne() ? &mOne : mMany ? mMany->mItems.data() + Head() : nullptr; }
    const_iterator end() const { return begin() + size(); }

    void push_back(KPlugConnection const& pEntry);
    void insert(const_iterator pAt, KPlugConnection const& pEntry);
    void erase(const_iterator pAt);
    // Position of the last entry holding the handle, -1 when none.
    int FindLast(HdlKPlug const& pHdl) const;
    // Drops every entry pDrop picks, in one pass; the others keep their
    // order. pDrop must leave this list alone. The count of entries gone.
    template <class F>
    size_t EraseIf(F pDrop) {
        if (HoldsOne()) {
            if (!pDrop(mOne)) return 0;
            mMany = nullptr;
            return 1;
        }
        if (!mMany) return 0;
        std::vector<KPlugConnection> lKept;
        lKept.reserve(size());
        for (KPlugConnection const& lEntry : *this)
            if (!pDrop(lEntry)) lKept.push_back(lEntry);
        size_t const lGone = size() - lKept.size();
        if (lGone == 0) return 0;
        mMany->mItems.swap(lKept);
        mMany->mLong.reset();
        Grown();
        return lGone;
    }

private:
    // The entries of each handle, in one flat table (open addressing, no
    // allocation per handle); a handle without a slot is counted aside.
    class Counts {
    public:
        int32_t Get(HdlKPlug const& pHdl) const;
        void Add(HdlKPlug const& pHdl, int pStep);

    private:
        struct Slot {
            HdlKPlug mHdl;
            int32_t mCount = 0;
        };
        static size_t Home(HdlKPlug const& pHdl);
        size_t Locate(HdlKPlug const& pHdl) const;
        void Grow();
        std::vector<Slot> mSlots;
        size_t mUsed = 0;
        int32_t mSlotless = 0;
    };
    struct Long {
        // Entries before it are gone.
        size_t mHead = 0;
        Counts mCounts;
    };
    // The array of a list that held more than one entry: kept when the list
    // empties, so that a list filled and emptied again keeps its room.
    struct Many {
        std::vector<KPlugConnection> mItems;
        std::unique_ptr<Long> mLong;  // made once the list is long
    };
    // mMany is null while the list is empty and this mark while mOne is its
    // one entry.
    static Many* OneMark() { return reinterpret_cast<Many*>(uintptr_t(1)); }
    bool HoldsOne() const { return mMany == OneMark(); }
    size_t Head() const { return mMany->mLong ? mMany->mLong->mHead : 0; }
    // From one entry inside to the array (made when the list is not one).
    Many& ToMany();
    void DropMany();
    void Counted(HdlKPlug const& pHdl, int pStep);
    void Grown();

    KPlugConnection mOne{};
    Many* mMany = nullptr;
};
