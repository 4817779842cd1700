// KVynUserPropertyPool: the storage of a manager's user properties. Every
// node wraps some fifty kernel properties, each in a user property of its
// own; one heap block apiece would make those the largest share of a
// scene's allocations. The pool hands out slots from chunks that grow with
// the scene and gives every chunk back once no slot is in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace vynsdk_400 {

class KVynUserPropertyPool {
public:
    KVynUserPropertyPool() = default;
    // Frees the chunks; slots still in use are not destroyed.
    ~KVynUserPropertyPool();

    // Raw storage for one user property; null when memory is out.
    void* Allocate();
    // Whether pSlot lies in storage of this pool.
    bool Owns(void const* pSlot) const {
        // A scene's properties go in runs from one chunk: the chunk found
        // last answers most asks without the search.
        uintptr_t const lAddress = reinterpret_cast<uintptr_t>(pSlot);
        return (lAddress >= mLastStart && lAddress < mLastEnd) || FindChunk(lAddress);
    }
    // Gives a slot back (its object already destroyed).
    void Release(void* pSlot);

    size_t GetUsedCount() const { return mUsed; }
    size_t GetChunkCount() const { return mChunks.size(); }

private:
    KVynUserPropertyPool(KVynUserPropertyPool const&) = delete;
    KVynUserPropertyPool& operator=(KVynUserPropertyPool const&) = delete;

    struct FreeSlot {
        FreeSlot* mNext;
    };
    void FreeChunks();
    // Whether the address lies in a chunk, which is then the one found last.
    bool FindChunk(uintptr_t pAddress) const;

    // Chunk storage by start address, with its slot count: a slot's chunk is
    // found in logarithmic time whatever the number of chunks.
    std::map<uintptr_t, size_t> mChunks;
    FreeSlot* mFree = nullptr;
    // The unused tail of the newest chunk.
    char* mNext = nullptr;
    char* mEnd = nullptr;
    size_t mUsed = 0;
    size_t mNextChunkSlots = 0;
    // The chunk Owns found last, [start, end); empty when none.
    mutable uintptr_t mLastStart = 0;
    mutable uintptr_t mLastEnd = 0;
};

}  // namespace vynsdk_400
