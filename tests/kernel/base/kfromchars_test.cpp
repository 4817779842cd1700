// Number texts must read to the same bits in every build: the correctly
// rounded value, which the 32-bit C++ library alone misses on some texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kernel/base/kfromchars.h"

namespace {

// Copies the bytes instead of casting the pointer, which would break the aliasing rules. B must be
// as large as T, since its size decides how many bytes are read.
template <typename T, typename B>
B BitsOf(T pValue) {
    B lBits;
    std::memcpy(&lBits, &pValue, sizeof lBits);
    return lBits;
}

// Results are compared as bits: this catches an error in the last place and tells -0 from 0, which
// == treats as equal.
TEST(KFromChars, DoublesReadCorrectlyRounded) {
    struct Case {
        char const* mText;
        uint64_t mBits;
    };
    // The tie is 2^53 + 1, halfway between the doubles 2^53 and 2^53 + 2; the even mantissa
    // belongs to 2^53, whose bits are 0x4340000000000000. The text 1.7976931348623157e308 gives
    // the largest finite double, and "-0" sets the sign bit alone.
    Case const kCases[] = {
        {"5.15441238212918e+26", 0x457aa5ced8350e6bull},  // rounded the other way by x87 arithmetic
        {"0.1", 0x3fb999999999999aull},
        {"1e23", 0x44b52d02c7e14af6ull},
        {"9007199254740993", 0x4340000000000000ull},  // a tie: to even
        {"0.30000000000000004", 0x3fd3333333333334ull},
        {"123456789012345678901234567890", 0x45f8ee90ff6c373eull},
        {"1.7976931348623157e308", 0x7fefffffffffffffull},
        {"8.98846567431158e307", 0x7fe0000000000000ull},
        {"0.333333333333333314829616256247390992939472198486328125", 0x3fd5555555555555ull},
        {"-0", 0x8000000000000000ull},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mText);
        // The added " 7" is more text inside the range, so the read has to stop at the end of the
        // number by itself.
        std::string const lText = std::string(lCase.mText) + " 7";
        // No case expects -1, so a value left unwritten fails the comparison.
        double lValue = -1.0;
        std::from_chars_result const lRead = KFromChars(lText.data(), lText.data() + lText.size(), lValue);
        ASSERT_EQ(lRead.ec, std::errc());
        EXPECT_EQ(lRead.ptr, lText.data() + std::strlen(lCase.mText));
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's arguments.
        EXPECT_EQ((BitsOf<double, uint64_t>(lValue)), lCase.mBits);
    }
}

TEST(KFromChars, FloatsReadCorrectlyRounded) {
    struct Case {
        char const* mText;
        uint32_t mBits;
    };
    // 16777217 is 2^24 + 1, a tie between two floats that goes to the even one, 2^24, with bits
    // 0x4b800000. 3.4028235e38 must give the largest finite float and not overflow.
    Case const kCases[] = {
        {"0.1", 0x3dcccccdu}, {"16777217", 0x4b800000u}, {"3.4028235e38", 0x7f7fffffu}, {"1.5", 0x3fc00000u}};
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mText);
        float lValue = -1.0f;
        std::from_chars_result const lRead =
            KFromChars(lCase.mText, lCase.mText + std::strlen(lCase.mText), lValue);
        ASSERT_EQ(lRead.ec, std::errc());
        EXPECT_EQ((BitsOf<float, uint32_t>(lValue)), lCase.mBits);
    }
}

// Each outcome is checked twice, against the table and against std::from_chars on the same text,
// so the two must agree on both the error and the end position.
TEST(KFromChars, RefusalsAndEndsAsTheStandardConversion) {
    struct Case {
        char const* mText;
        std::errc mError;
        size_t mEnd;
    };
    // A refused text ends where it began, at 0. "1e" reads as 1 and ends before the 'e', because
    // an exponent needs digits. A leading plus is not accepted. "1e400" is too large, yet its five
    // characters count as consumed.
    Case const kCases[] = {
        {"abc", std::errc::invalid_argument, 0},
        {"", std::errc::invalid_argument, 0},
        {"12abc", std::errc(), 2},
        {"1e", std::errc(), 1},
        {"+1", std::errc::invalid_argument, 0},
        {"1e400", std::errc::result_out_of_range, 5},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mText);
        size_t const lLength = std::strlen(lCase.mText);
        double lValue = 0.0, lStandard = 0.0;
        std::from_chars_result const lRead = KFromChars(lCase.mText, lCase.mText + lLength, lValue);
        std::from_chars_result const lExpected = std::from_chars(lCase.mText, lCase.mText + lLength, lStandard);
        EXPECT_EQ(lRead.ec, lCase.mError);
        EXPECT_EQ(lRead.ec, lExpected.ec);
        EXPECT_EQ(static_cast<size_t>(lRead.ptr - lCase.mText), lCase.mEnd);
        EXPECT_EQ(lRead.ptr, lExpected.ptr);
    }
}

}  // namespace
