// File layer that protects a whole file with a CRC-32 (polynomial 0x04C11DB7,
// most significant bit first, initial all ones: the BZIP2 form). Closing a
// file written through it appends the complemented CRC of every byte, most
// significant byte first; a file read through it checks out when the CRC over
// all its bytes, the appended four included, gives the residue 0xC704DD7B.
// Data passes through unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/io/kchainedfile.h"

class KCrcFile : public KChainedFile {
public:
    static constexpr uint32_t kResidue = 0xC704DD7Bu;

    KCrcFile(int pStartOffset, KChainedFile* pInner, KChainedFile::EMode pMode, bool pOwnsInner);
    ~KCrcFile() override;

    // In write mode: appends the four CRC bytes at the end of the file, then
    // closes as a plain layer does.
    void Close() override;

    // Makes sure the tables, shared by every layer, are built.
    static void MakeCrcTable();
    // CRC of every byte of the underlying file, from position 0, without the
    // final complement. The inner position is restored.
    uint32_t ReadCrc();
    // True in read mode when the file with its appended CRC gives the residue.
    bool CheckCrc();

    // Running CRC over a memory block (no complement); start from 0xFFFFFFFF.
    static uint32_t Update(uint32_t pCrc, void const* pData, size_t pSize);
    // The complemented CRC of a block, as appended to a file.
    static uint32_t Compute(void const* pData, size_t pSize) { return ~Update(0xFFFFFFFFu, pData, pSize); }

    // Entry of the byte-wise table.
    static uint32_t GetTableEntry(int pIndex);
};
