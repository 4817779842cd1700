/*
 * Encrypts and decrypts single 16-byte blocks by table lookup. The fixed byte permutations and
 * matrix products are computed on first use and shared by all objects; SetKey combines them with
 * the key into forty subkeys and four 256-entry tables. G0 and G1 reduce the keyed part of a round
 * to lookups in those tables. The block methods only read this state, so one prepared object
 * serves any number of blocks until SetKey rewrites all of it.
 */
#include "kernel/io/ktwofish.h"

#include <cstring>

namespace {

// The count must lie in 1 to 31: with 0 the opposite shift would be by 32, which is undefined for
// a 32-bit value. The calls here use 1, 8 and 9.
inline uint32_t Rol(uint32_t pX, int pN) { return (pX << pN) | (pX >> (32 - pN)); }
inline uint32_t Ror(uint32_t pX, int pN) { return (pX >> pN) | (pX << (32 - pN)); }
inline uint8_t Byte(uint32_t pX, int pN) { return static_cast<uint8_t>(pX >> (8 * pN)); }

// The casts precede the shifts because a byte promotes to signed int, which cannot hold a top byte
// of 0x80 or more shifted by 24. Bytes 01 02 03 04 load as 0x04030201 whatever the host's byte
// order.
inline uint32_t LoadLE(uint8_t const* pP) {
    return uint32_t(pP[0]) | (uint32_t(pP[1]) << 8) | (uint32_t(pP[2]) << 16) | (uint32_t(pP[3]) << 24);
}
inline void StoreLE(uint32_t pX, uint8_t* pP) {
    pP[0] = Byte(pX, 0);
    pP[1] = Byte(pX, 1);
    pP[2] = Byte(pX, 2);
    pP[3] = Byte(pX, 3);
}

// Multiplication in GF(2^8) modulo the given primitive polynomial.
uint8_t GfMul(uint8_t pA, uint8_t pB, unsigned pPoly) {
    unsigned lA = pA, lR = 0;
    // lA holds pA times the next power of x and is reduced as soon as bit 8 appears. For 0x80
    // times 2 modulo 0x169, lA becomes 0x100, then 0x69, and that is the result.
    while (pB) {
        if (pB & 1) lR ^= lA;
        pB >>= 1;
        lA <<= 1;
        if (lA & 0x100) lA ^= pPoly;
    }
    return static_cast<uint8_t>(lR);
}

const unsigned kMdsPoly = 0x169;  // x^8 + x^6 + x^5 + x^3 + 1
const unsigned kRsPoly = 0x14D;   // x^8 + x^6 + x^3 + x^2 + 1

const uint8_t kMds[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B},
    {0x5B, 0xEF, 0xEF, 0x01},
    {0xEF, 0x5B, 0x01, 0xEF},
    {0xEF, 0x01, 0xEF, 0x5B},
};

const uint8_t kRs[4][8] = {
    {0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
    {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
    {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
    {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03},
};

// The 4-bit tables that define the permutations q0 and q1.
const uint8_t kQt[2][4][16] = {
    {{0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
     {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
     {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
     {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}},
    {{0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
     {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
     {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
     {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}},
};

inline uint8_t Ror4(uint8_t pX) { return static_cast<uint8_t>(((pX >> 1) | (pX << 3)) & 0xF); }

uint8_t ComputeQ(int pWhich, uint8_t pX) {
    uint8_t lA = pX >> 4, lB = pX & 0xF;
    uint8_t lA1 = lA ^ lB;
    // The mask keeps the value a nibble, so only the lowest bit of lA survives the shift by 3.
    // With table set 0 and input 0, the nibble pairs run 0,0 then 8,E then 6,F then 9,A, giving
    // 0xA9.
    uint8_t lB1 = (lA ^ Ror4(lB) ^ (lA << 3)) & 0xF;
    uint8_t lA2 = kQt[pWhich][0][lA1], lB2 = kQt[pWhich][1][lB1];
    uint8_t lA3 = lA2 ^ lB2;
    uint8_t lB3 = (lA2 ^ Ror4(lB2) ^ (lA2 << 3)) & 0xF;
    uint8_t lA4 = kQt[pWhich][2][lA3], lB4 = kQt[pWhich][3][lB3];
    return static_cast<uint8_t>((lB4 << 4) | lA4);
}

// Key-independent tables, built once on first use.
struct FixedTables {
    uint8_t q[2][256];
    uint32_t mds[4][256];  // column j of the MDS matrix times a byte, as a word
    FixedTables() {
        for (int i = 0; i < 256; ++i) {
            q[0][i] = ComputeQ(0, static_cast<uint8_t>(i));
            q[1][i] = ComputeQ(1, static_cast<uint8_t>(i));
        }
        for (int j = 0; j < 4; ++j) {
            for (int x = 0; x < 256; ++x) {
                // Row r lands in byte r, so XORing one word per column yields the whole matrix
                // product. Column 0 with x = 1 gives 0xEFEF5B01.
                uint32_t lWord = 0;
                for (int r = 0; r < 4; ++r)
                    lWord |= uint32_t(GfMul(kMds[r][j], static_cast<uint8_t>(x), kMdsPoly)) << (8 * r);
                mds[j][x] = lWord;
            }
        }
    }
};

FixedTables const& Tables() {
    // A local static is constructed on the first call, once even if threads race, so objects built
    // during static initialisation find the tables ready.
    static const FixedTables sTables;
    return sTables;
}

// h() for a two-word key list (L0 applied last), without the table shortcut;
// used by the key schedule.
uint32_t H(uint32_t pX, uint32_t pL0, uint32_t pL1) {
    FixedTables const& t = Tables();
    uint8_t const* q0 = t.q[0];
    uint8_t const* q1 = t.q[1];
    // Each byte position has its own sequence of q0 and q1. SetKey uses the same four sequences
    // for the S-boxes, so the two places must change together.
    uint8_t y0 = q1[q0[q0[Byte(pX, 0)] ^ Byte(pL1, 0)] ^ Byte(pL0, 0)];
    uint8_t y1 = q0[q0[q1[Byte(pX, 1)] ^ Byte(pL1, 1)] ^ Byte(pL0, 1)];
    uint8_t y2 = q1[q1[q0[Byte(pX, 2)] ^ Byte(pL1, 2)] ^ Byte(pL0, 2)];
    uint8_t y3 = q0[q1[q1[Byte(pX, 3)] ^ Byte(pL1, 3)] ^ Byte(pL0, 3)];
    return t.mds[0][y0] ^ t.mds[1][y1] ^ t.mds[2][y2] ^ t.mds[3][y3];
}

// Reed-Solomon step: eight key bytes to one S-box key word.
uint32_t RsEncode(uint8_t const* pBytes) {
    uint32_t lWord = 0;
    for (int r = 0; r < 4; ++r) {
        uint8_t lSum = 0;
        for (int c = 0; c < 8; ++c) lSum ^= GfMul(kRs[r][c], pBytes[c], kRsPoly);
        lWord |= uint32_t(lSum) << (8 * r);
    }
    return lWord;
}

}  // namespace

KTwofish::KTwofish() {
    uint8_t lZero[kKeySize] = {};
    SetKey(lZero);
}

KTwofish::KTwofish(uint8_t const pKey[kKeySize]) { SetKey(pKey); }

uint8_t KTwofish::Q(int pWhich, uint8_t pX) { return Tables().q[pWhich ? 1 : 0][pX]; }

void KTwofish::SetKey(uint8_t const pKey[kKeySize]) {
    uint32_t lM[4];
    for (int i = 0; i < 4; ++i) lM[i] = LoadLE(pKey + 4 * i);

    const uint32_t kRho = 0x01010101u;
    // Subkeys 0 to 3 whiten the plaintext side, 4 to 7 the ciphertext side, and 8 to 39 give two
    // words to each of the sixteen rounds.
    for (int i = 0; i < 20; ++i) {
        // Multiplying by kRho copies the counter into all four bytes: i = 3 gives 0x06060606 here
        // and 0x07070707 below. The counter stops at 39, so no byte carries into the next.
        uint32_t lA = H(2u * i * kRho, lM[0], lM[2]);
        uint32_t lB = Rol(H((2u * i + 1u) * kRho, lM[1], lM[3]), 8);
        mSubKeys[2 * i] = lA + lB;
        mSubKeys[2 * i + 1] = Rol(lA + 2u * lB, 9);
    }

    // S-box key words; the word of the first eight key bytes is applied first.
    uint32_t lS0 = RsEncode(pKey);
    uint32_t lS1 = RsEncode(pKey + 8);
    FixedTables const& t = Tables();
    uint8_t const* q0 = t.q[0];
    uint8_t const* q1 = t.q[1];
    for (int x = 0; x < 256; ++x) {
        mSBox[0][x] = t.mds[0][q1[q0[q0[x] ^ Byte(lS0, 0)] ^ Byte(lS1, 0)]];
        mSBox[1][x] = t.mds[1][q0[q0[q1[x] ^ Byte(lS0, 1)] ^ Byte(lS1, 1)]];
        mSBox[2][x] = t.mds[2][q1[q1[q0[x] ^ Byte(lS0, 2)] ^ Byte(lS1, 2)]];
        mSBox[3][x] = t.mds[3][q0[q1[q1[x] ^ Byte(lS0, 3)] ^ Byte(lS1, 3)]];
    }
}

inline uint32_t KTwofish::G0(uint32_t pX) const {
    return mSBox[0][Byte(pX, 0)] ^ mSBox[1][Byte(pX, 1)] ^ mSBox[2][Byte(pX, 2)] ^ mSBox[3][Byte(pX, 3)];
}

// g(ROL(x, 8)) without the rotation.
inline uint32_t KTwofish::G1(uint32_t pX) const {
    // Rotating left by 8 would move byte 3 into byte 0, so table 0 takes byte 3 directly and the
    // others follow.
    return mSBox[0][Byte(pX, 3)] ^ mSBox[1][Byte(pX, 0)] ^ mSBox[2][Byte(pX, 1)] ^ mSBox[3][Byte(pX, 2)];
}

void KTwofish::EncryptBlock(uint8_t const pPlain[kBlockSize], uint8_t pCipher[kBlockSize]) const {
    // The whole input is held in r0 to r3 before anything is stored, which is what lets both
    // buffers be the same.
    uint32_t r0 = LoadLE(pPlain) ^ mSubKeys[0];
    uint32_t r1 = LoadLE(pPlain + 4) ^ mSubKeys[1];
    uint32_t r2 = LoadLE(pPlain + 8) ^ mSubKeys[2];
    uint32_t r3 = LoadLE(pPlain + 12) ^ mSubKeys[3];
    uint32_t const* k = mSubKeys + 8;
    // Two rounds per pass, so the halves swap back without moves.
    for (int lRound = 0; lRound < 16; lRound += 2, k += 4) {
        uint32_t t0 = G0(r0), t1 = G1(r1);
        // One word is rotated after the XOR and the other before it. DecryptBlock undoes each with
        // the opposite rotation on the opposite side of the XOR.
        r2 = Ror(r2 ^ (t0 + t1 + k[0]), 1);
        r3 = Rol(r3, 1) ^ (t0 + 2u * t1 + k[1]);
        t0 = G0(r2);
        t1 = G1(r3);
        r0 = Ror(r0 ^ (t0 + t1 + k[2]), 1);
        r1 = Rol(r1, 1) ^ (t0 + 2u * t1 + k[3]);
    }
    // The output starts with r2 because the swap after the last round is left out; DecryptBlock
    // loads its words in this same order.
    StoreLE(r2 ^ mSubKeys[4], pCipher);
    StoreLE(r3 ^ mSubKeys[5], pCipher + 4);
    StoreLE(r0 ^ mSubKeys[6], pCipher + 8);
    StoreLE(r1 ^ mSubKeys[7], pCipher + 12);
}

void KTwofish::DecryptBlock(uint8_t const pCipher[kBlockSize], uint8_t pPlain[kBlockSize]) const {
    uint32_t r2 = LoadLE(pCipher) ^ mSubKeys[4];
    uint32_t r3 = LoadLE(pCipher + 4) ^ mSubKeys[5];
    uint32_t r0 = LoadLE(pCipher + 8) ^ mSubKeys[6];
    uint32_t r1 = LoadLE(pCipher + 12) ^ mSubKeys[7];
    // Decryption starts at the last four subkeys, 36 to 39, and steps back to 8 to 11 in the
    // eighth pass.
    uint32_t const* k = mSubKeys + 8 + 28;
    for (int lRound = 0; lRound < 16; lRound += 2, k -= 4) {
        // The second round of an encryption pass left r2 and r3 unchanged, so the same t0 and t1
        // can be recomputed here to recover r0 and r1.
        uint32_t t0 = G0(r2), t1 = G1(r3);
        r0 = Rol(r0, 1) ^ (t0 + t1 + k[2]);
        r1 = Ror(r1 ^ (t0 + 2u * t1 + k[3]), 1);
        t0 = G0(r0);
        t1 = G1(r1);
        r2 = Rol(r2, 1) ^ (t0 + t1 + k[0]);
        r3 = Ror(r3 ^ (t0 + 2u * t1 + k[1]), 1);
    }
    StoreLE(r0 ^ mSubKeys[0], pPlain);
    StoreLE(r1 ^ mSubKeys[1], pPlain + 4);
    StoreLE(r2 ^ mSubKeys[2], pPlain + 8);
    StoreLE(r3 ^ mSubKeys[3], pPlain + 12);
}
