// The weld grid answers exactly what a linear FindAfter(-1, point) over the
// same list answers: clusters within and just beyond the tolerance, cell
// edges, far coordinates, repeats, and a list that shrinks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "formats/geometry/dxf/kvyndxfweldgrid.h"

using namespace vynsdk_400;

namespace {

// Offsets that straddle the 1e-6 tolerance and the grid's cells.
double Jitter(std::mt19937& pRandom) {
    static double const kSteps[] = {0.0, 5e-7, -5e-7, 9.9e-7, -9.9e-7, 1e-6, 1.01e-6, -1.01e-6, 2e-6, 4e-6, 8e-6, -8e-6, 1.6e-5, -1.6e-5};
    return kSteps[pRandom() % (sizeof kSteps / sizeof kSteps[0])];
}

TEST(DxfWeldGrid, SameAnswerAsTheLinearSearch) {
    std::mt19937 lRandom(20240611);
    double const kBases[] = {0.0, 1.0, -3.5, 1.6e-5 * 1000, 1e6, -4e9, 1.7e10, 3e12, 1e15, -1e300};
    KArrayTemplate<KVynVector4> lPoints;
    KVynDxfWeldGrid lGrid;
    int lMatched = 0;
    for (int i = 0; i < 4000; ++i) {
        KVynVector4 lPoint;
        for (int a = 0; a < 3; ++a) {
            double lBase = kBases[lRandom() % (sizeof kBases / sizeof kBases[0])];
            // Near the cell edge of the base now and then.
            if (lRandom() % 4 == 0) lBase = std::floor(lBase * 62500.0) / 62500.0;
            lPoint[a] = lBase + Jitter(lRandom);
        }
        lPoint[3] = lRandom() % 2;
        int const lExpected = lPoints.FindAfter(-1, lPoint);
        ASSERT_EQ(lExpected, lGrid.Find(lPoints, lPoint)) << i;
        if (lExpected >= 0) ++lMatched;
        // Welded lists append what is not found; repeats come from polylines.
        if (lExpected < 0 || lRandom() % 3 == 0) lPoints.Add(lPoint);
    }
    EXPECT_GT(lMatched, 100);
}

TEST(DxfWeldGrid, ListsThatShrinkAreIndexedAnew) {
    KArrayTemplate<KVynVector4> lPoints;
    KVynDxfWeldGrid lGrid;
    lPoints.Add(KVynVector4(1, 2, 3, 1));
    lPoints.Add(KVynVector4(4, 5, 6, 1));
    EXPECT_EQ(1, lGrid.Find(lPoints, KVynVector4(4, 5, 6 + 5e-7, 0)));
    lPoints.SetCount(1);
    EXPECT_EQ(-1, lGrid.Find(lPoints, KVynVector4(4, 5, 6, 0)));
    lPoints.Add(KVynVector4(7, 8, 9, 1));
    EXPECT_EQ(1, lGrid.Find(lPoints, KVynVector4(7, 8, 9, 1)));
    EXPECT_EQ(0, lGrid.Find(lPoints, KVynVector4(1, 2, 3, 1)));
    lGrid.Clear();
    EXPECT_EQ(0, lGrid.Find(lPoints, KVynVector4(1, 2, 3 - 5e-7, 1)));
    KArrayTemplate<KVynVector4> lEmpty;
    KVynDxfWeldGrid lFresh;
    EXPECT_EQ(-1, lFresh.Find(lEmpty, KVynVector4(0, 0, 0, 0)));
}

}  // namespace
