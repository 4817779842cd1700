// DXF colour numbers both ways: the worked values, numbers outside the
// table, and every table colour back to its number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "formats/geometry/dxf/kvyndxfcolor.h"

using namespace vynsdk_400;

namespace {

// Checks the mapping between DXF colour numbers 1 to 255 and red, green and blue in both
// directions. TranslateColor fills in a caller's colour, keeping its alpha, and leaves it
// untouched for a number outside the table. GetACIFromVYNColor goes back from a colour to a
// number. The two are first held to worked values, then chained over the whole table, and odd
// input is tried on each side.
TEST(DxfColor, TranslateWorkedValues) {
    struct Case {
        int mNumber;
        double mRed, mGreen, mBlue;
    };
    Case const kCases[] = {
        {1, 1, 0, 0},       {2, 1, 1, 0},         {3, 0, 1, 0},
        {4, 0, 1, 1},       {5, 0, 0, 1},         {6, 1, 0, 1},
        {7, 1, 1, 1},       {8, 0.502, 0.502, 0.502}, {9, 0.753, 0.753, 0.753},
        {10, 1, 0, 0},      {11, 1, 0.5, 0.5},    {12, 0.65, 0, 0},
        {20, 1, 0.25, 0},   {60, 0.75, 1, 0},     {130, 0, 1, 1},
        {200, 0.75, 0, 1},  {249, 0.15, 0.075, 0.09375}, {250, 0.33, 0.33, 0.33},
        {251, 0.464, 0.464, 0.464}, {255, 1, 1, 1},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mNumber);
        KVynColor lColor(0.2, 0.2, 0.2, 0.5);
        KVynDxfColor::TranslateColor(lCase.mNumber, lColor);
        EXPECT_NEAR(lCase.mRed, lColor.mRed, 1e-12);
        EXPECT_NEAR(lCase.mGreen, lColor.mGreen, 1e-12);
        EXPECT_NEAR(lCase.mBlue, lColor.mBlue, 1e-12);
        EXPECT_EQ(0.5, lColor.mAlpha);
    }
}

TEST(DxfColor, NumbersOutsideTheTableLeaveTheColour) {
    // Tries 0 and 256, the neighbours of the valid range, and both ends of int, where negating or
    // adding 1 would overflow.
    for (int lNumber : {0, 256, 257, 1000, -1, -3, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(lNumber);
        KVynColor lColor(0.1, 0.2, 0.3, 0.4);
        KVynDxfColor::TranslateColor(lNumber, lColor);
        EXPECT_TRUE(lColor == KVynColor(0.1, 0.2, 0.3, 0.4));
    }
}

TEST(DxfColor, NearestNumberWorkedValues) {
    struct Case {
        double mRed, mGreen, mBlue;
        int mNumber;
    };
    // Numbers below 10 are not given for a merely close colour. Grey 0.5 is nearer to number 8
    // (0.502) than to 251 (0.464), yet 251 is expected, and red with a trace of blue gives 10, not
    // 1. Black gives 250, a grey of 0.33.
    Case const kCases[] = {
        {1, 0.5, 0, 30},     {0.5, 0.5, 0.5, 251}, {0.2, 0.4, 0.9, 161}, {1, 0, 0.0001, 10},
        {0.9, 0.9, 0.85, 254}, {0, 0, 0, 250},     {0.502, 0.502, 0.502, 8}, {0.753, 0.753, 0.753, 9},
        {1, 0, 1, 6},        {0.05, 0.05, 0.05, 250},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mNumber);
        EXPECT_EQ(lCase.mNumber, KVynDxfColor::GetACIFromVYNColor(KVynColor(lCase.mRed, lCase.mGreen, lCase.mBlue, 0.3)));
    }
}

// Every table colour maps back to its own number, except the seven whose
// colours repeat the first seven.
TEST(DxfColor, EveryTableColourMapsBack) {
    for (int lNumber = 1; lNumber <= 255; ++lNumber) {
        SCOPED_TRACE(lNumber);
        KVynColor lColor;
        KVynDxfColor::TranslateColor(lNumber, lColor);
        int lExpected = lNumber;
        // The position in this list gives the expected number: 10 comes back as 1, 50 as 2, and so
        // on to 255 as 7.
        int const kRepeats[7] = {10, 50, 90, 130, 170, 210, 255};
        for (int i = 0; i < 7; ++i) {
            if (lNumber == kRepeats[i]) lExpected = i + 1;
        }
        EXPECT_EQ(lExpected, KVynDxfColor::GetACIFromVYNColor(lColor));
    }
}

// Values a caller can store directly (below 0, NaN) still give a number of
// the table.
TEST(DxfColor, ColoursOutsideTheUnitCube) {
    KVynColor lColor;
    lColor.mRed = -1.0;
    lColor.mGreen = -2.0;
    lColor.mBlue = -0.5;
    // With the three channels below 0 the answer is the same 250 that black gives.
    EXPECT_EQ(250, KVynDxfColor::GetACIFromVYNColor(lColor));
    lColor.mRed = std::nan("");
    int lNumber = KVynDxfColor::GetACIFromVYNColor(lColor);
    // Comparisons with NaN are false, so a search for the smallest distance may find no winner.
    // Only the range of the answer is required here, not a particular number.
    EXPECT_TRUE(lNumber >= 1 && lNumber <= 255) << lNumber;
}

}  // namespace
