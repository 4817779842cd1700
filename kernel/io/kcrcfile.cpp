#include "kernel/io/kcrcfile.h"

#include <vector>

namespace {

const uint32_t kPolynomial = 0x04C11DB7u;

uint32_t TableEntry(uint32_t pIndex) {
    uint32_t lCrc = pIndex << 24;
    for (int i = 0; i < 8; ++i) lCrc = (lCrc & 0x80000000u) ? (lCrc << 1) ^ kPolynomial : lCrc << 1;
    return lCrc;
}

// Eight tables for slicing by eight bytes; table 0 is the classic one.
struct SliceTables {
    uint32_t t[8][256];
    SliceTables() {
        for (uint32_t i = 0; i < 256; ++i) t[0][i] = TableEntry(i);
        for (int k = 1; k < 8; ++k)
            for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
    }
};

SliceTables const& Slices() {
    static const SliceTables sTables;
    return sTables;
}

// Large enough that a file is read in few calls through the layers.
const unsigned int kChunkSize = 1u << 16;

}  // namespace

KCrcFile::KCrcFile(int pStartOffset, KChainedFile* pInner, KChainedFile::EMode pMode, bool pOwnsInner)
    : KChainedFile(pStartOffset, pInner, pMode, pOwnsInner) {
    MakeCrcTable();
}

KCrcFile::~KCrcFile() {}

void KCrcFile::MakeCrcTable() { (void)Slices(); }

uint32_t KCrcFile::GetTableEntry(int pIndex) { return Slices().t[0][pIndex & 0xFF]; }

uint32_t KCrcFile::Update(uint32_t pCrc, void const* pData, size_t pSize) {
    if (!pData) return pCrc;
    uint32_t const (*t)[256] = Slices().t;
    uint8_t const* p = static_cast<uint8_t const*>(pData);
    while (pSize >= 8) {
        pCrc ^= (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
        pCrc = t[7][pCrc >> 24] ^ t[6][(pCrc >> 16) & 0xFF] ^ t[5][(pCrc >> 8) & 0xFF] ^ t[4][pCrc & 0xFF] ^
               t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        pSize -= 8;
    }
    while (pSize--) pCrc = (pCrc << 8) ^ t[0][(pCrc >> 24) ^ *p++];
    return pCrc;
}

uint32_t KCrcFile::ReadCrc() {
    uint32_t lCrc = 0xFFFFFFFFu;
    // Through this layer's own forwarding, so a bottom CRC layer reads its file.
    KChainedFile* lFile = this;
    if (!lFile->IsOpened()) return lCrc;
    long lRemembered = lFile->GetPosition();
    lFile->Seek(kSeekEnd, 0);
    long lSize = lFile->GetPosition();
    lFile->SetPosition(0);
    std::vector<uint8_t> lChunk(kChunkSize);
    long lDone = 0;
    while (lDone < lSize) {
        long lWant = lSize - lDone;
        unsigned int lCount = lWant < static_cast<long>(kChunkSize) ? static_cast<unsigned int>(lWant) : kChunkSize;
        unsigned int lGot = lFile->Read(lChunk.data(), lCount);
        if (lGot == 0) break;  // a read error must not hang the loop
        lCrc = Update(lCrc, lChunk.data(), lGot);
        lDone += lGot;
    }
    lFile->SetPosition(lRemembered);
    return lCrc;
}

void KCrcFile::Close() {
    if (mMode == kWrite && IsOpened()) {
        uint32_t lCrc = ~ReadCrc();
        uint8_t lBytes[4] = {uint8_t(lCrc >> 24), uint8_t(lCrc >> 16), uint8_t(lCrc >> 8), uint8_t(lCrc)};
        // The CRC covers the whole file, so it belongs at its end whatever the
        // caller's position.
        Seek(kSeekEnd, 0);
        Write(lBytes, 4);
    }
    KChainedFile::Close();
}

bool KCrcFile::CheckCrc() { return mMode == kRead && ReadCrc() == kResidue; }
