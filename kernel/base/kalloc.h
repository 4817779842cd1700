// Aligned heap blocks and the two memory queries of the kernel.
#pragma once

// A block whose address is a multiple of pAlignment (a power of two; 0 and 1
// mean none). Null when the heap refuses, the size is too large to add the
// bookkeeping, or the alignment is not a power of two.
void* kMallocAligned(unsigned int pSize, unsigned int pAlignment);
// Size 0 frees pBlock and gives null; a null pBlock allocates. On failure null
// is returned and pBlock stays valid.
void* kReallocAligned(void* pBlock, unsigned int pSize, unsigned int pAlignment);
// Null is ignored.
void kFreeAligned(void* pBlock);

// Debug twins: the block kind and source position are accepted and ignored.
void* kMallocAlignedDbg(unsigned int pSize, unsigned int pAlignment, int pBlockType, char const* pFile, int pLine);
void* kReallocAlignedDbg(void* pBlock, unsigned int pSize, unsigned int pAlignment, int pBlockType,
                         char const* pFile, int pLine);
void kFreeAlignedDbg(void* pBlock, int pBlockType, char const* pFile, int pLine);

// The platform's page size in bytes.
int KLib_GetPageSize();
// Free main memory plus free swap in the system-information call's memory
// units (not multiplied by the unit size), at most INT_MAX.
int KLib_GetMaxFreeSize();
