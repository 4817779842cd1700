// Objects registered under names made unique: adding under a taken name
// stores the object under the next free numbered variant ("Cube", "Cube 1",
// "Cube 2"; "Cube5", "Cube6"). Names compare case-insensitively (ASCII).
//
// The names live in one string pool, each followed by a zero byte, and are
// grouped in hash rows: a name's row is the sum of its bytes, folded to
// lower case and taken as signed 8-bit values, AND the hash mask. Rows may
// hold many names (the sum clusters), so lookups go through a second,
// strong hash and only check the row.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class KUniqueNameObjectList {
public:
    // The hash mask is 2^hashBits - 1 (1 for 0 bits); the growth step is the
    // number of slots the slot table grows by (at least 1).
    KUniqueNameObjectList(unsigned int pHashBits, unsigned int pGrowthStep);
    ~KUniqueNameObjectList();

    void ClearObject();

    // Trims the name of spaces and stores the object under it, or under the
    // first free numbered variant. Returns the stored name (valid until the
    // entry is removed or the list cleared), or null for an empty name.
    char const* AddObject(char const* pName, void const* pObject);
    // Removes the object's entry: the one stored under pName (exact stored
    // name, any case) when it holds pObject, otherwise the object's own entry
    // in the highest slot. Entries of other objects are left alone.
    void RemoveObject(char const* pName, void const* pObject);

    // The hash row of the first pLength bytes of pName.
    unsigned int GetRow(char const* pName, unsigned int pLength) const;
    // The slot holding the stored name equal (any case) to the first pLength
    // bytes of pName, when that name belongs to the row; its place in the
    // row (in the order the row's names were added, removed places counted
    // until the row is compacted) through pPosition when not null. -1 when
    // not found, for a row beyond the mask, or when pName is shorter than
    // pLength.
    int FindStringInPool(unsigned int pRow, char const* pName, unsigned int pLength,
                         unsigned int* pPosition) const;
    // Stores the object under the first pLength bytes of pName, as given, in
    // the lowest free slot, and returns the pooled name. The name is taken
    // as it is (no trimming or numbering, AddObject does that): null when it
    // is empty, shorter than pLength, already stored (any case) or not of
    // the row.
    char const* AddObjectAndStringInPool(void const* pObject, unsigned int pRow, char const* pName,
                                         unsigned int pLength);

    void const* GetObjectByName(char const* pName) const;
    // The stored name of the highest slot holding the object, or null.
    char const* GetNameByObject(void const* pObject) const;

    unsigned int GetHashMask() const { return mHashMask; }
    unsigned int GetGrowthStep() const { return mGrowthStep; }
    // One more than the highest slot in use.
    int GetSlotCount() const { return static_cast<int>(mSlots.size()); }
    int GetEntryCount() const { return mNameCount; }
    // Bytes of the string pool: allocated, and holding names or bytes of
    // removed names not yet given back (they are when the names behind them
    // go, or with ClearObject).
    uint64_t GetPoolSize() const { return mPoolSize; }
    uint64_t GetPoolUsed() const { return mPoolUsed; }

private:
    struct Slot {
        void const* mObject = nullptr;
        char* mName = nullptr;  // in the pool; null for a free slot
        uint32_t mLength = 0;
        uint32_t mHash = 0;  // strong hash of the folded name
        uint32_t mRow = 0;
        uint32_t mRowPosition = 0;
        uint32_t mChunk = 0;  // pool chunk holding the name
    };
    // The pool grows by chunks that never move, so a stored name stays where
    // it is until it is removed. A chunk no name uses any more is freed.
    struct Chunk {
        std::unique_ptr<char[]> mBytes;
        uint32_t mSize = 0;
        uint32_t mUsed = 0;
        uint32_t mLive = 0;  // names stored in it
    };
    struct Row {
        std::vector<int32_t> mSlots;  // -1 for a removed place
        uint32_t mLive = 0;
    };
    // Counters k already taken under one base text, as disjoint runs first -> last.
    typedef std::map<uint64_t, uint64_t> KRuns;

    static std::string Fold(char const* pText, size_t pLength);
    static uint32_t HashFolded(char const* pText, size_t pLength);
    int FindSlot(char const* pText, size_t pLength) const;
    void IndexName(int32_t pSlot);
    void UnindexName(int32_t pSlot);
    void RebuildNameIndex(size_t pCapacity);
    void AddObjectSlot(void const* pObject, int32_t pSlot);
    void RemoveObjectSlot(void const* pObject, int32_t pSlot);
    uint64_t FirstFreeCounter(std::string const& pFoldedBase, uint64_t pFrom) const;
    void MarkNumbered(std::string const& pFolded, bool pTaken);
    char const* Store(std::string const& pText, void const* pObject);
    void RemoveSlot(int pSlot);
    char* PoolStore(std::string const& pText, uint32_t& pChunk);
    void PoolRemove(uint32_t pChunk, char* pName, uint32_t pLength);
    void RowAdd(int32_t pSlot);
    void RowRemove(int32_t pSlot);

    uint32_t mHashMask;
    uint32_t mGrowthStep;
    std::vector<Slot> mSlots;
    std::vector<int32_t> mFreeSlots;  // min-heap of freed slots (some may be stale)
    // Folded name -> slot: open addressing over slot numbers, compared with
    // the names the slots hold, so a name is stored once.
    struct NamePlace {
        int32_t mSlot;
        uint32_t mHash;  // the slot's, so a probe reads the slot only on a likely match
    };
    std::vector<NamePlace> mNameIndex;
    int32_t mNameCount;
    int32_t mNameRemoved;  // removed marks in mNameIndex
    // Object -> its slot; an object with several slots maps to -1 and has
    // them in mObjectSlots.
    std::unordered_map<void const*, int32_t> mObjectSlot;
    std::unordered_map<void const*, std::set<int32_t>> mObjectSlots;
    // Stored names read as a base text followed by a counter: the base
    // (folded) -> the counters taken, so the next free one is found at once.
    std::unordered_map<std::string, KRuns> mNumbered;
    std::vector<Chunk> mPool;
    std::vector<uint32_t> mFreeChunks;  // entries of mPool without bytes
    uint32_t mCurrentChunk;             // where names are appended; mPool.size() when none
    uint64_t mPoolSize;
    uint64_t mPoolUsed;
    // Only rows holding names exist: a mask of 2^31 rows costs nothing.
    std::unordered_map<uint32_t, Row> mRows;
};
