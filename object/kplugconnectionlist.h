// KPlugConnectionList: a plug's sources or destinations, in order. A short
// list is a plain array. A long one (a scene root with every node under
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
    KPlugConnectionList(KPlugConnectionList const&) = delete;
    KPlugConnectionList& operator=(KPlugConnectionList const&) = delete;

    size_t size() const { return mItems.size() - Head(); }
    bool empty() const { return size() == 0; }
    KPlugConnection const& operator[](size_t pIndex) const { return mItems[Head() + pIndex]; }
    // Entries may be reordered in place, not changed.
    iterator begin() { return mItems.data() + Head(); }
    iterator end() { return mItems.data() + mItems.size(); }
    const_iterator begin() const { return mItems.data() + Head(); }
    const_iterator end() const { return mItems.data() + mItems.size(); }

    void push_back(KPlugConnection const& pEntry);
    void insert(const_iterator pAt, KPlugConnection const& pEntry);
    void erase(const_iterator pAt);
    // Position of the last entry holding the handle, -1 when none.
    int FindLast(HdlKPlug const& pHdl) const;
    // Drops every entry pDrop picks, in one pass; the others keep their
    // order. pDrop must leave this list alone. The count of entries gone.
    template <class F>
    size_t EraseIf(F pDrop) {
        std::vector<KPlugConnection> lKept;
        lKept.reserve(size());
        for (KPlugConnection const& lEntry : *this)
            if (!pDrop(lEntry)) lKept.push_back(lEntry);
        size_t const lGone = size() - lKept.size();
        if (lGone == 0) return 0;
        mItems.swap(lKept);
        mLong.reset();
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
    size_t Head() const { return mLong ? mLong->mHead : 0; }
    void Counted(HdlKPlug const& pHdl, int pStep);
    void Grown();

    std::vector<KPlugConnection> mItems;
    std::unique_ptr<Long> mLong;  // made once the list is long
};
