/*
 * Converts between DXF colour numbers and red, green and blue in both directions. Towards colours,
 * the 240 wheel numbers are computed from small tables: the tens pick a hue in quarter steps, the
 * last digit picks a brightness and, when odd, a paler tint. Towards numbers, the same scheme runs
 * backwards: exact matches first, then greys, then hue, brightness and tint by thresholds lying
 * between the table's steps. Those thresholds are written out separately, so a change to the ramps
 * or brightness steps has to be carried into them by hand.
 */
#include "formats/geometry/dxf/kvyndxfcolor.h"

namespace vynsdk_400 {

namespace {

// Quarter steps of the hue wheel: the falling and the rising ramp.
int const kRampA[8] = {4, 4, 4, 4, 4, 3, 2, 1};
int const kRampB[8] = {0, 1, 2, 3, 4, 4, 4, 4};
double const kBrightness[5] = {1.0, 0.65, 0.5, 0.3, 0.15};

// Odd numbers move a component halfway to 1: 0 quarters become 0.5, 2 become 0.75 and 4 stay at 1.
double WheelComponent(int pQuarters, bool pOdd) {
    double lValue = pQuarters / 4.0;
    // Odd numbers are the paler half of each step.
    if (pOdd) lValue += (4 - pQuarters) / 8.0;
    return lValue;
}

struct Fixed {
    double mRed, mGreen, mBlue;
    int mNumber;
};

// Tested in this order; exact comparisons.
Fixed const kFixed[] = {{1, 0, 0, 1},         {1, 1, 0, 2},         {0, 1, 0, 3}, {0, 1, 1, 4},
                        {0, 0, 1, 5},         {1, 0, 1, 6},         {1, 1, 1, 7}, {0.502, 0.502, 0.502, 8},
                        {0.753, 0.753, 0.753, 9}, {0, 0, 0, 250}};

enum { kRed = 0, kGreen = 1, kBlue = 2 };

}  // namespace

void KVynDxfColor::TranslateColor(int pColorNumber, KVynColor& pColor) {
    int const n = pColorNumber;
    double lRed, lGreen, lBlue;
    if (n >= 1 && n <= 7) {
        static double const kBasic[7][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1},
                                            {0, 0, 1}, {1, 0, 1}, {1, 1, 1}};
        lRed = kBasic[n - 1][0];
        lGreen = kBasic[n - 1][1];
        lBlue = kBasic[n - 1][2];
    } else if (n == 8) {
        lRed = lGreen = lBlue = 0.502;
    } else if (n == 9) {
        lRed = lGreen = lBlue = 0.753;
    } else if (n >= 10 && n <= 249) {
        bool const lOdd = (n % 2) != 0;
        int lQuarters[3];
        // A third of the wheel spans eight tens and keeps one component at zero. Number 34 has h =
        // 2, quarters 4, 2, 0 and scale 0.5, which gives (0.5, 0.25, 0).
        if (n < 90) {
            int h = (n - 10) / 10;
            lQuarters[0] = kRampA[h];
            lQuarters[1] = kRampB[h];
            lQuarters[2] = 0;
        } else if (n < 170) {
            int h = (n - 90) / 10;
            lQuarters[0] = 0;
            lQuarters[1] = kRampA[h];
            lQuarters[2] = kRampB[h];
        } else {
            int h = (n - 170) / 10;
            lQuarters[0] = kRampB[h];
            lQuarters[1] = 0;
            lQuarters[2] = kRampA[h];
        }
        double const lScale = kBrightness[(n % 10) / 2];
        lRed = WheelComponent(lQuarters[0], lOdd) * lScale;
        lGreen = WheelComponent(lQuarters[1], lOdd) * lScale;
        lBlue = WheelComponent(lQuarters[2], lOdd) * lScale;
    } else if (n >= 250 && n <= 255) {
        // Six even grey steps, from 0.33 at 250 to 0.33 + 0.67 = 1.0 at 255.
        lRed = lGreen = lBlue = 0.33 + 0.134 * (n - 250);
    } else {
        return;
    }
    pColor.Set(lRed, lGreen, lBlue, pColor.mAlpha);
}

int KVynDxfColor::GetACIFromVYNColor(KVynColor pColor) {
    double const c[3] = {pColor.mRed, pColor.mGreen, pColor.mBlue};
    // Exact hits come first, so pure red gives 1 and not 10, although both numbers translate to
    // that red.
    for (Fixed const& lFixed : kFixed) {
        if (c[kRed] == lFixed.mRed && c[kGreen] == lFixed.mGreen && c[kBlue] == lFixed.mBlue) return lFixed.mNumber;
    }

    // max >= mid >= min; on ties the earlier of red, green, blue ranks higher.
    int lMax, lMid, lMin;
    if (c[kRed] >= c[kGreen] && c[kRed] >= c[kBlue]) {
        lMax = kRed;
    } else if (c[kGreen] >= c[kBlue]) {
        lMax = kGreen;
    } else {
        lMax = kBlue;
    }
    // The two components other than the largest, kept in red, green, blue order so that >= below
    // settles their ties as stated.
    int const lFirst = lMax == kRed ? kGreen : kRed;
    int const lSecond = lMax == kBlue ? kGreen : kBlue;
    if (c[lFirst] >= c[lSecond]) {
        lMid = lFirst;
        lMin = lSecond;
    } else {
        lMid = lSecond;
        lMin = lFirst;
    }

    double const lMaxValue = c[lMax];
    // Nothing brighter than black (only reachable through values below 0).
    if (!(lMaxValue > 0.0)) return 250;
    // Paleness: 0 when the smallest component is zero, 1 for a pure grey. The test above keeps the
    // divisor positive.
    double const m = c[lMin] / lMaxValue;

    int lNumber;
    if (m > 0.8) {
        double const a = (c[kRed] + c[kGreen] + c[kBlue]) / 3.0;
        if (a < 0.4) return 250;
        if (a < 0.53) return 251;
        if (a < 0.66) return 252;
        if (a < 0.8) return 253;
        if (a < 0.93) return 254;
        return 255;
    }

    // Places the middle component between the smallest and the largest, with cuts halfway between
    // quarter steps. For (1, 0.5, 0), m is 0 and o is 0.5, which fails 7/8 and 5/8 but passes 3/8:
    // band 2, number 30.
    double const o = c[lMid] / lMaxValue;
    int lBand = -1;  // 0 for k = 7, 1 for 5, 2 for 3, 3 for 1
    static int const kK[4] = {7, 5, 3, 1};
    for (int i = 0; i < 4; ++i) {
        if (o > m + (1.0 - m) * kK[i] / 8.0) {
            lBand = i;
            break;
        }
    }

    if (lMax == kRed) {
        static int const kGreenMid[4] = {50, 40, 30, 20};
        static int const kBlueMid[4] = {210, 220, 230, 240};
        // At the first band the colour is named by the missing component.
        if (lBand < 0) lNumber = 10;
        else if (lBand == 0) lNumber = lMin == kBlue ? 50 : 210;
        else lNumber = lMid == kGreen ? kGreenMid[lBand] : kBlueMid[lBand];
    } else if (lMax == kGreen) {
        static int const kRedMid[4] = {50, 60, 70, 80};
        static int const kBlueMid[4] = {130, 120, 110, 100};
        if (lBand < 0) lNumber = 90;
        else if (lBand == 0) lNumber = lMin == kBlue ? 50 : 130;
        else lNumber = lMid == kRed ? kRedMid[lBand] : kBlueMid[lBand];
    } else {
        static int const kRedMid[4] = {210, 200, 190, 180};
        static int const kGreenMid[4] = {130, 140, 150, 160};
        if (lBand < 0) lNumber = 170;
        else if (lBand == 0) lNumber = lMin == kRed ? 130 : 210;
        else lNumber = lMid == kRed ? kRedMid[lBand] : kGreenMid[lBand];
    }

    // The limits lie between neighbouring kBrightness entries, and a step is worth 2 because the
    // last digit also carries the tint. A largest value of 0.5 adds 4.
    if (lMaxValue > 0.85) lNumber += 0;
    else if (lMaxValue > 0.6) lNumber += 2;
    else if (lMaxValue > 0.4) lNumber += 4;
    else if (lMaxValue > 0.2) lNumber += 6;
    else lNumber += 8;
    // Even wheel numbers translate to m = 0 and odd ones to m = 0.5, so 0.2 tells them apart. The
    // highest result here is 240 + 8 + 1 = 249.
    if (m > 0.2) lNumber += 1;
    return lNumber;
}

}  // namespace vynsdk_400
