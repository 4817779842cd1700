// Twofish block cipher with a 128-bit key (16 rounds, 16-byte blocks),
// written from the published algorithm. One object holds one prepared key;
// the same key serves both directions. Blocks are processed one at a time
// (ECB); chaining, if any, is the caller's business.
#pragma once

#include <cstdint>

class KTwofish {
public:
    static constexpr int kBlockSize = 16;
    static constexpr int kKeySize = 16;

    // Prepared with the all-zero key until SetKey is called.
    KTwofish();
    explicit KTwofish(uint8_t const pKey[kKeySize]);

    // Loads 16 raw key bytes (first byte lowest in each 32-bit key word) and
    // builds the key schedule and the key-dependent S-boxes.
    void SetKey(uint8_t const pKey[kKeySize]);

    // In and out may be the same buffer.
    void EncryptBlock(uint8_t const pPlain[kBlockSize], uint8_t pCipher[kBlockSize]) const;
    void DecryptBlock(uint8_t const pCipher[kBlockSize], uint8_t pPlain[kBlockSize]) const;

    // The fixed byte permutations q0 and q1 (exposed for tests).
    static uint8_t Q(int pWhich, uint8_t pX);

private:
    uint32_t G0(uint32_t pX) const;
    uint32_t G1(uint32_t pX) const;

    uint32_t mSubKeys[40];
    // g() with the key-dependent S-boxes folded into the MDS multiply: one
    // table per input byte.
    uint32_t mSBox[4][256];
};
