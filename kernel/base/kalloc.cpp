#include "kernel/base/kalloc.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {

// The raw address is stored in a full machine word before the aligned block,
// so the header is pointer-sized (8 bytes on 64-bit platforms).
constexpr uintptr_t kHeader = sizeof(void*);

bool NormaliseAlignment(unsigned int& pAlignment) {
    if (pAlignment == 0) pAlignment = 1;
    return (pAlignment & (pAlignment - 1)) == 0;
}

// Raw allocation size, or 0 when it does not fit.
size_t RawSize(unsigned int pSize, unsigned int pAlignment) {
    size_t lExtra = (size_t)pAlignment + kHeader;
    if ((size_t)pSize > SIZE_MAX - lExtra) return 0;
    return (size_t)pSize + lExtra;
}

// Where the user block of a raw block starts, room for the header kept.
char* UserOf(void* pRaw, unsigned int pAlignment) {
    uintptr_t lRaw = (uintptr_t)pRaw;
    return (char*)((lRaw + kHeader + (pAlignment - 1)) & ~(uintptr_t)(pAlignment - 1));
}

// Records the raw block just before the user block.
void WriteHeader(char* pUser, void* pRaw) {
    uintptr_t lRaw = (uintptr_t)pRaw;
    memcpy(pUser - kHeader, &lRaw, sizeof(lRaw));
}

void* Place(void* pRaw, unsigned int pAlignment) {
    char* lUser = UserOf(pRaw, pAlignment);
    WriteHeader(lUser, pRaw);
    return lUser;
}

void* RawOf(void* pBlock) {
    uintptr_t lRaw;
    memcpy(&lRaw, (char*)pBlock - kHeader, sizeof(lRaw));
    return (void*)lRaw;
}

}  // namespace

void* kMallocAligned(unsigned int pSize, unsigned int pAlignment) {
    if (!NormaliseAlignment(pAlignment)) return nullptr;
    size_t lRawSize = RawSize(pSize, pAlignment);
    if (lRawSize == 0) return nullptr;
    void* lRaw = malloc(lRawSize);
    return lRaw ? Place(lRaw, pAlignment) : nullptr;
}

void* kReallocAligned(void* pBlock, unsigned int pSize, unsigned int pAlignment) {
    if (pSize == 0) {
        kFreeAligned(pBlock);
        return nullptr;
    }
    if (!pBlock) return kMallocAligned(pSize, pAlignment);
    if (!NormaliseAlignment(pAlignment)) return nullptr;
    size_t lRawSize = RawSize(pSize, pAlignment);
    if (lRawSize == 0) return nullptr;

    void* lOldRaw = RawOf(pBlock);
    size_t lOldOffset = (size_t)((char*)pBlock - (char*)lOldRaw);
    // When the alignment shrank between calls the data may sit further in than
    // the new bookkeeping allows; keep the raw block long enough to move it.
    if ((size_t)pSize > SIZE_MAX - lOldOffset) return nullptr;
    if (lOldOffset + pSize > lRawSize) lRawSize = lOldOffset + pSize;
    void* lRaw = realloc(lOldRaw, lRawSize);
    if (!lRaw) return nullptr;

    // The header goes in only after the data moved: at a larger alignment
    // it can fall inside the data's old place.
    char* lUser = UserOf(lRaw, pAlignment);
    char* lOldData = (char*)lRaw + lOldOffset;
    if (lUser != lOldData) memmove(lUser, lOldData, pSize);
    WriteHeader(lUser, lRaw);
    return lUser;
}

void kFreeAligned(void* pBlock) {
    if (pBlock) free(RawOf(pBlock));
}

void* kMallocAlignedDbg(unsigned int pSize, unsigned int pAlignment, int, char const*, int) {
    return kMallocAligned(pSize, pAlignment);
}

void* kReallocAlignedDbg(void* pBlock, unsigned int pSize, unsigned int pAlignment, int, char const*, int) {
    return kReallocAligned(pBlock, pSize, pAlignment);
}

void kFreeAlignedDbg(void* pBlock, int, char const*, int) { kFreeAligned(pBlock); }

int KLib_GetPageSize() {
    long lSize = sysconf(_SC_PAGESIZE);
    return lSize > 0 && lSize <= INT_MAX ? (int)lSize : 4096;
}

int KLib_GetMaxFreeSize() {
    struct sysinfo lInfo;
    if (sysinfo(&lInfo) != 0) return 0;
    unsigned long long lFree = (unsigned long long)lInfo.freeram + (unsigned long long)lInfo.freeswap;
    return lFree > (unsigned long long)INT_MAX ? INT_MAX : (int)lFree;
}
