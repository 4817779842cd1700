// The motion text file's key values: every number a frame line may hold
// reads as strtod reads it, to the last bit, and what curves cannot key
// (infinities, NaN, beyond single precision, words) is refused in place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "formats/motion/common/kvynmotiontextfile.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// Compares doubles by their bits, since == takes 0.0 and -0.0 as equal and would miss a lost sign
// on words such as "-0".
uint64_t BitsOfMotionTextFile(double pValue) {
    uint64_t lBits = 0;
    std::memcpy(&lBits, &pValue, sizeof lBits);
    return lBits;
}

TEST(MotionTextFile, KeyValuesReadAsStrtodReadsThem) {
    // A fixed seed gives the same words on every run, so a failure can be repeated.
    std::mt19937 lRandom(68);
    std::vector<std::string> lWords = {"0",        "-0",         "-0.0000", "5.",          ".5",         "-.25",
                                       "123456789012345", "1234567890123456", "0.1",  "0.30000000000000004",
                                       "1e3",      "-2.5E-3",    "+7",      "0x1p3",       "00012.500",  "9.999999999999999"};
    char lText[64];
    for (int i = 0; i < 3000; ++i) {
        int const lDigits = static_cast<int>(lRandom() % 8);
        // The draw is scaled to -0.5 up to 0.5 and multiplied by a power of ten from 0 to 6, so
        // values stay within 500000 and fit single precision.
        double const lValue = (static_cast<double>(lRandom()) / 4294967296.0 - 0.5) * std::pow(10.0, lRandom() % 7);
        // Turns through fixed, general and exponent notation, with a precision of 1 to 8.
        snprintf(lText, sizeof lText, i % 3 == 0 ? "%.*f" : i % 3 == 1 ? "%.*g" : "%.*e", lDigits + 1, lValue);
        lWords.push_back(lText);
    }
    std::string lLine;
    // The separator follows the length so far, which mixes both kinds: "0" at length 0 gets a
    // space, "-0" at length 2 a space, "-0.0000" at length 5 a tab.
    for (std::string const& lWord : lWords) lLine += lWord + (lLine.size() % 2 ? "\t" : " ");
    vyntest::TempDir lDir;
    std::string const lPath = lDir.File("values.txt");
    ASSERT_TRUE(vyntest::WriteText(lPath, lLine + "\n"));
    KVynMotionTextFile lFile("Values");
    ASSERT_EQ(0, lFile.Open(lPath.c_str(), "r"));
    ASSERT_TRUE(lFile.FirstLine());
    for (std::string const& lWord : lWords) {
        double lRead = 0.0;
        ASSERT_TRUE(lFile.GetKeyValue(lRead)) << lWord;
        EXPECT_EQ(BitsOfMotionTextFile(std::strtod(lWord.c_str(), nullptr)), BitsOfMotionTextFile(lRead)) << lWord;
    }
    // With the words used up, the end of the line is a failure and not a zero.
    double lRead = 0.0;
    EXPECT_FALSE(lFile.GetKeyValue(lRead));
}

TEST(MotionTextFile, WhatCurvesCannotKeyIsRefusedInPlace) {
    // Single precision ends near 3.4e38, so 1e39 and -3.5e38 are finite doubles that a curve still
    // cannot hold.
    char const* const kWords[] = {"inf", "-inf", "nan", "1e39", "-3.5e38", "x12", "-", ".", "12abc"};
    vyntest::TempDir lDir;
    for (char const* lWord : kWords) {
        SCOPED_TRACE(lWord);
        std::string const lPath = lDir.File("word.txt");
        // The 4 behind the word would be read by a GetKeyValue that skipped what it refuses.
        ASSERT_TRUE(vyntest::WriteText(lPath, std::string(lWord) + " 4\n"));
        KVynMotionTextFile lFile("Values");
        ASSERT_EQ(0, lFile.Open(lPath.c_str(), "r"));
        ASSERT_TRUE(lFile.FirstLine());
        char const* const lBefore = lFile.GetCursor();
        double lRead = -1.0;
        if (std::strcmp(lWord, "12abc") == 0) {
            // A number running into a word reads as far as strtod does.
            ASSERT_TRUE(lFile.GetKeyValue(lRead));
            EXPECT_EQ(12.0, lRead);
            EXPECT_STREQ("abc 4", lFile.GetCursor());
            continue;
        }
        EXPECT_FALSE(lFile.GetKeyValue(lRead));
        EXPECT_EQ(-1.0, lRead);
        // Both are char pointers, so this compares addresses: the cursor must not have moved even
        // past a blank.
        EXPECT_EQ(lBefore, lFile.GetCursor());
    }
}

}  // namespace
