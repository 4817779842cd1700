/*
 * Checks the conversion between an auto parameter and a slope in both directions, first on plain
 * chord slopes L and R, then on the keys of a curve. The forward rule is linear up to 500 either
 * way and adds a fast-growing sweep beyond that, so the inverse has to find the right region
 * first. Expected values come from a hand-made table, and a grid then confirms that the two
 * directions undo each other wherever the parameter can be recovered.
 */
#include "curves/kfcurvetangeantconversion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "curves/kfcurve.h"
#include "tests/curves/curvetestsupport.h"

namespace {

using curvetest::Fill;

double Left(double a, double L, double R) {
    double d;
    KFCURVE_ComputeLeftBezierFromAuto(d, a, L, R);
    return d;
}

double Right(double a, double L, double R) {
    double d;
    KFCURVE_ComputeRightBezierFromAuto(d, a, L, R);
    return d;
}

// The slope is taken by value because the conversion may overwrite its argument with 0; the
// caller's copy stays intact for later comparisons.
double LeftInverse(double d, double L, double R) {
    double a;
    KFCURVE_ComputeLeftAutoFromBezier(a, d, L, R);
    return a;
}

double RightInverse(double d, double L, double R) {
    double a;
    KFCURVE_ComputeRightAutoFromBezier(a, d, L, R);
    return a;
}

TEST(KFCurveTangeantConversionTest, AutoToBezier) {
    struct Case {
        double mL, mR, mAuto, mLeft, mRight;
    };
    // In the linear part the left slope is (L + R) / 2 - a / 100 * (R - L) / 2 and the right one
    // has a plus instead. For chords 1 and 3, 500 gives 2 - 5 = -3 and 2 + 5 = 7. The sweep is 40
    // at 600 and 1000 at 1000, and its direction depends on which chord is larger.
    Case const kCases[] = {
        {1, 3, 0, 2, 2},
        {1, 3, 100, 1, 3},
        {1, 3, -100, 3, 1},
        {1, 3, 500, -3, 7},
        {1, 3, 1000, -1008, 1012},   // DMid -8 / 12 plus the sweep
        {1, 3, -500, 7, -3},
        {1, 3, -1000, 1012, -1008},
        {2, 2, 250, 2, 2},
        {2, 2, -500, 2, 2},
        {2, 2, 600, -38, 42},        // equal chords: left sweeps down, right up
        {2, 2, -600, 42, -38},
        {3, 1, 1000, 1012, -1008},   // left chord larger
    };
    for (Case const& lCase : kCases) {
        EXPECT_DOUBLE_EQ(lCase.mLeft, Left(lCase.mAuto, lCase.mL, lCase.mR)) << lCase.mL << " " << lCase.mR << " "
                                                                             << lCase.mAuto;
        EXPECT_DOUBLE_EQ(lCase.mRight, Right(lCase.mAuto, lCase.mL, lCase.mR)) << lCase.mL << " " << lCase.mR
                                                                               << " " << lCase.mAuto;
    }
    double lLeft, lRight;
    // The combined form takes a parameter per side; 100 on both returns the two chords themselves.
    KFCURVE_ComputeBezierFromAuto(lLeft, lRight, 100.0, 100.0, 1.0, 3.0);
    EXPECT_EQ(1.0, lLeft);
    EXPECT_EQ(3.0, lRight);
}

TEST(KFCurveTangeantConversionTest, BezierToAutoExamples) {
    EXPECT_NEAR(1000.0, LeftInverse(-1008, 1, 3), 1e-9);
    EXPECT_NEAR(500.0, LeftInverse(-3, 1, 3), 1e-9);
    EXPECT_NEAR(0.0, LeftInverse(2, 1, 3), 1e-12);
    // With equal chords and a slope equal to them, a whole range of parameters would fit; the
    // inverse settles on 0.
    EXPECT_EQ(0.0, LeftInverse(2, 2, 2));
    EXPECT_NEAR(600.0, LeftInverse(-38, 2, 2), 1e-9);
    EXPECT_NEAR(600.0, RightInverse(42, 2, 2), 1e-9);
    // A derivative this small is read as 0, in the caller's variable too.
    double d = 0.000004, a = -1;
    KFCURVE_ComputeLeftAutoFromBezier(a, d, 1.0, 3.0);
    EXPECT_EQ(0.0, d);
    // Slope 0 lies at 2 - a / 100 = 0, hence 200.
    EXPECT_NEAR(200.0, a, 1e-9);
}

TEST(KFCurveTangeantConversionTest, InverseRoundTripOverAGrid) {
    double const kChords[] = {-7.5, -1, 0, 0.5, 1, 3, 40};
    for (double L : kChords) {
        for (double R : kChords) {
            // The step of 37.5 is exact in binary, so no rounding error builds up over the loop.
            // The grid steps over 500 itself, which the table covers.
            for (double a = -3000; a <= 3000; a += 37.5) {
                double lScale = std::fabs(L) + std::fabs(R) + 1.0;
                double lLeft = Left(a, L, R), lRight = Right(a, L, R);
                // Slopes close to 0 are left out because the inverse may read them as 0, which
                // would move the parameter.
                if (std::fabs(lLeft) >= 1e-4 && L != R) {
                    EXPECT_NEAR(a, LeftInverse(lLeft, L, R), 1e-6 * lScale * (1 + std::fabs(a))) << L << " " << R;
                }
                if (std::fabs(lRight) >= 1e-4 && L != R) {
                    EXPECT_NEAR(a, RightInverse(lRight, L, R), 1e-6 * lScale * (1 + std::fabs(a))) << L << " " << R;
                }
                // Equal chords: every parameter in [-500, 500] means the same
                // derivative, so only the sweep part inverts exactly.
                if (L == R && std::fabs(a) > 500 && std::fabs(lLeft - L) > 1e-6) {
                    EXPECT_NEAR(a, LeftInverse(lLeft, L, R), 1e-6 * (1 + std::fabs(a))) << L;
                    EXPECT_NEAR(a, RightInverse(lRight, L, R), 1e-6 * (1 + std::fabs(a))) << L;
                }
                // The inverse gives back the derivative whatever the region.
                double lBack = Left(LeftInverse(lLeft, L, R), L, R);
                if (std::fabs(lLeft) >= 1e-4) {
                    EXPECT_NEAR(lLeft, lBack, 1e-6 * (1 + std::fabs(lLeft))) << L << " " << R << " " << a;
                }
            }
        }
    }
}

TEST(KFCurveTangeantConversionTest, ChordsOfKeys) {
    KFCurve lCurve;
    // Starting from -1 shows that the functions write their outputs even when the curve has no
    // keys.
    double L = -1, R = -1;
    KFCURVE_ComputeToLeftAndToRight(L, R, &lCurve, 0);
    EXPECT_EQ(0.0, L);
    EXPECT_EQ(0.0, R);
    double d = -1, a = -1;
    KFCURVE_ComputeLeftBezierFromAutoForKey(d, 50.0, &lCurve, 0);
    KFCURVE_ComputeRightAutoFromBezierForKey(a, d, &lCurve, 0);
    EXPECT_EQ(0.0, d);
    EXPECT_EQ(0.0, a);

    Fill(lCurve, {{1, 5}});
    // Reset because the empty curve already left both at 0, which would hide a missing write.
    L = R = -1;
    KFCURVE_ComputeToLeftAndToRight(L, R, &lCurve, 0);
    EXPECT_EQ(0.0, L) << "one key: no chord";
    EXPECT_EQ(0.0, R);

    // Uneven spacing makes the division by time count: the second chord is (7 - 1) / (3 - 1) = 3.
    // The first and last key have one neighbour and report its chord on both sides.
    Fill(lCurve, {{0, 0}, {1, 1}, {3, 7}});
    KFCURVE_ComputeToLeftAndToRight(L, R, &lCurve, 0);
    EXPECT_EQ(1.0, L);
    EXPECT_EQ(1.0, R);
    KFCURVE_ComputeToLeftAndToRight(L, R, &lCurve, 1);
    EXPECT_EQ(1.0, L);
    EXPECT_EQ(3.0, R);
    KFCURVE_ComputeToLeftAndToRight(L, R, &lCurve, 2);
    EXPECT_EQ(3.0, L);
    EXPECT_EQ(3.0, R);
    KFCURVE_ComputeToLeftAndToRight(L, R, &lCurve, 3);
    EXPECT_EQ(0.0, L) << "outside the keys";

    double lLeft, lRight;
    KFCURVE_ComputeBezierFromAutoForKey(lLeft, lRight, 100.0, 100.0, &lCurve, 1);
    EXPECT_EQ(1.0, lLeft);
    EXPECT_EQ(3.0, lRight);
    double lLeftAuto, lRightAuto;
    // Feeds the slopes just computed back in, so each side must return to the parameter 100 it
    // came from.
    KFCURVE_ComputeAutoFromBezierForKey(lLeftAuto, lRightAuto, lLeft, lRight, &lCurve, 1);
    EXPECT_NEAR(100.0, lLeftAuto, 1e-9);
    EXPECT_NEAR(100.0, lRightAuto, 1e-9);
}

}  // namespace
