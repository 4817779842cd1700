/*
 * Checks the block cipher against known values and against itself. Hex and FromHex convert between
 * 16-byte blocks and text, so results compare as readable strings. The tests work outwards: first
 * the two byte permutations, then a 49-step chain of encryptions with changing keys, then use in
 * place, and last the effect of single key bits.
 */
#include "kernel/io/ktwofish.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The high half of a byte comes first, so 0xA9 gives "A9". Digits are upper case because expected
// strings are compared as text.
std::string Hex(uint8_t const* pBytes, int pCount) {
    static char const sDigits[] = "0123456789ABCDEF";
    std::string lText;
    for (int i = 0; i < pCount; ++i) {
        lText += sDigits[pBytes[i] >> 4];
        lText += sDigits[pBytes[i] & 0xF];
    }
    return lText;
}

// pText must hold at least 32 hex digits: 16 pairs are read, two characters apart.
void FromHex(char const* pText, uint8_t* pOut) {
    for (int i = 0; i < 16; ++i) {
        unsigned lValue = 0;
        std::sscanf(pText + 2 * i, "%2x", &lValue);
        pOut[i] = static_cast<uint8_t>(lValue);
    }
}

TEST(KTwofish, FixedPermutationsStartAsPublished) {
    EXPECT_EQ(0xA9, KTwofish::Q(0, 0));
    EXPECT_EQ(0x67, KTwofish::Q(0, 1));
    EXPECT_EQ(0x75, KTwofish::Q(1, 0));
    EXPECT_EQ(0xF3, KTwofish::Q(1, 1));
    // Both are permutations.
    for (int lWhich = 0; lWhich < 2; ++lWhich) {
        // 256 inputs can fill 256 slots only if no output repeats, so a full table proves a
        // permutation.
        bool lSeen[256] = {};
        for (int x = 0; x < 256; ++x) lSeen[KTwofish::Q(lWhich, static_cast<uint8_t>(x))] = true;
        for (int x = 0; x < 256; ++x) EXPECT_TRUE(lSeen[x]) << lWhich << " misses " << x;
    }
}

// The published chained known-answer test for 128-bit keys: each step's key is
// the previous plaintext and its plaintext the previous ciphertext.
TEST(KTwofish, ChainedKnownAnswers) {
    struct Step {
        int index;
        char const* cipher;
    };
    const Step kSteps[] = {
        {1, "9F589F5CF6122C32B6BFEC2F2AE8C35A"},
        {2, "D491DB16E7B1C39E86CB086B789F5419"},
        {3, "019F9809DE1711858FAAC3A3BA20FBC3"},
        {49, "5D9D4EEFFA9151575524F115815A12E0"},
    };
    uint8_t lKey[16] = {}, lPlain[16] = {}, lCipher[16];
    size_t lNext = 0;
    for (int i = 1; i <= 49; ++i) {
        KTwofish lCipherState(lKey);
        lCipherState.EncryptBlock(lPlain, lCipher);
        uint8_t lBack[16];
        lCipherState.DecryptBlock(lCipher, lBack);
        ASSERT_EQ(0, std::memcmp(lBack, lPlain, 16)) << "round trip at step " << i;
        if (lNext < sizeof(kSteps) / sizeof(kSteps[0]) && kSteps[lNext].index == i) {
            EXPECT_EQ(kSteps[lNext].cipher, Hex(lCipher, 16)) << "step " << i;
            ++lNext;
        }
        // The order matters: the key takes the old plaintext before the next line overwrites it
        // with the ciphertext.
        std::memcpy(lKey, lPlain, 16);
        std::memcpy(lPlain, lCipher, 16);
    }
    // Shows that each row of the table was reached and compared.
    EXPECT_EQ(4u, lNext);
}

TEST(KTwofish, DefaultIsZeroKeyAndInPlaceWorks) {
    KTwofish lCipherState;
    uint8_t lBlock[16] = {};
    // Input and output are one buffer, so storing output before the whole input is read would fail
    // here.
    lCipherState.EncryptBlock(lBlock, lBlock);
    EXPECT_EQ("9F589F5CF6122C32B6BFEC2F2AE8C35A", Hex(lBlock, 16));
    lCipherState.DecryptBlock(lBlock, lBlock);
    EXPECT_EQ(std::string(32, '0'), Hex(lBlock, 16));
}

TEST(KTwofish, KeyBytesMatterInEveryPosition) {
    uint8_t lBase[16];
    FromHex("0123456789ABCDEFFEDCBA9876543210", lBase);
    uint8_t lPlain[16] = {}, lReference[16];
    KTwofish(lBase).EncryptBlock(lPlain, lReference);
    for (int i = 0; i < 16; ++i) {
        uint8_t lKey[16];
        std::memcpy(lKey, lBase, 16);
        lKey[i] ^= 0x01;
        uint8_t lOther[16];
        KTwofish(lKey).EncryptBlock(lPlain, lOther);
        EXPECT_NE(0, std::memcmp(lOther, lReference, 16)) << "key byte " << i;
    }
}

}  // namespace
