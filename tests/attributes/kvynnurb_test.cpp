// The NURBS surface: knot lengths by type and order, the order-then-grid
// protocol, knot vectors that always hold their reported length, refusal
// of counts and orders that would size memory without bound, and copies.
#include <gtest/gtest.h>

#include <climits>

#include "attributes/kvyngridcount.h"
#include "attributes/kvynnurb.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

typedef KVynNurb N;

// Writes every knot the surface reports, so that a vector shorter than its
// count shows under the address sanitizer, and reads them back.
void FillKnots(KVynNurb& pNurb, double pBase) {
    // U rises from the base and V falls from its negative: base 1 gives 1, 2, 3 and -1, -2, -3. A
    // mix-up of the two directions therefore shows as a wrong sign.
    for (int i = 0; i < pNurb.GetUKnotCount(); ++i) pNurb.GetUKnotVector()[i] = pBase + i;
    for (int i = 0; i < pNurb.GetVKnotCount(); ++i) pNurb.GetVKnotVector()[i] = -pBase - i;
}

void ExpectKnots(KVynNurb const& pNurb, double pBase) {
    // Exact comparison is fine because the bases used are small whole numbers, which a double
    // holds without rounding. The index is streamed so a failure names its knot.
    for (int i = 0; i < pNurb.GetUKnotCount(); ++i) EXPECT_EQ(pNurb.GetUKnotVector()[i], pBase + i) << i;
    for (int i = 0; i < pNurb.GetVKnotCount(); ++i) EXPECT_EQ(pNurb.GetVKnotVector()[i], -pBase - i) << i;
}

void ExpectMultiplicitiesOne(KVynNurb const& pNurb) {
    // There is one multiplicity per control point in a direction, not per knot, so the loops run
    // to GetUCount and GetVCount.
    for (int i = 0; i < pNurb.GetUCount(); ++i) EXPECT_EQ(pNurb.GetUMultiplicityVector()[i], 1);
    for (int i = 0; i < pNurb.GetVCount(); ++i) EXPECT_EQ(pNurb.GetVMultiplicityVector()[i], 1);
}

TEST(Nurb, NewSurfaceIsEmpty) {
    KVynSdkManager lManager;
    KVynNurb lNurb(lManager);
    EXPECT_EQ(lNurb.GetAttributeType(), 5);
    EXPECT_STREQ(lNurb.GetTypeName().ToChars(), "Nurb");
    EXPECT_EQ(lNurb.GetTypeFlags().GetCount(), 0);
    EXPECT_EQ(lNurb.GetNurbUType(), N::eOpen);
    EXPECT_EQ(lNurb.GetNurbVType(), N::eOpen);
    EXPECT_EQ(lNurb.GetSurfaceMode(), KVynGeometry::eHigh);
    EXPECT_EQ(lNurb.GetUOrder(), 0u);
    EXPECT_EQ(lNurb.GetVCount(), 0);
    EXPECT_EQ(lNurb.GetUKnotCount(), 0);
    // Empty vectors read as null and not as a pointer to zero elements, so callers must check the
    // count or the pointer before indexing.
    EXPECT_EQ(lNurb.GetUKnotVector(), nullptr);
    EXPECT_EQ(lNurb.GetVKnotVector(), nullptr);
    EXPECT_EQ(lNurb.GetUMultiplicityVector(), nullptr);
    EXPECT_FALSE(lNurb.GetApplyFlipUV());
    EXPECT_FALSE(lNurb.GetApplyFlipLinks());
}

// Types 0 and 1 give count + 2 * order - 1 knots, the others count + order. For order 4 and 6
// points that is 6 + 8 - 1 = 13 against 6 + 4 = 10. With order 0 and no points the first formula
// would give -1, which is raised to 0.
TEST(Nurb, KnotCountByTypeAndOrder) {
    KVynSdkManager lManager;
    struct Case {
        // Held as int because the table includes 3 and -1, which are not named enumerators; the
        // cast happens just before use.
        int mType;
        unsigned int mOrder;
        int mCount;
        int mKnots;
    };
    Case const kCases[] = {
        {0, 4, 6, 13}, {1, 4, 6, 13}, {2, 4, 6, 10}, {3, 4, 6, 10},  // 3 counts as open
        {0, 3, 6, 11}, {1, 3, 6, 11}, {2, 3, 6, 9},  {3, 3, 6, 9},
        {2, 4, 4, 8},  {-1, 4, 4, 8},                                  // any value above 1 unsigned
        {2, 0, 5, 5},  {0, 0, 5, 4},  {0, 0, 0, 0},                    // order 0: never negative
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(testing::Message() << "type " << lCase.mType << " order " << lCase.mOrder);
        KVynNurb lNurb(lManager);
        ASSERT_TRUE(lNurb.SetOrder(lCase.mOrder, lCase.mOrder));
        N::ENurbType lType = static_cast<N::ENurbType>(lCase.mType);
        ASSERT_TRUE(lNurb.InitControlPoints(lCase.mCount, lType, 2, lType));
        EXPECT_EQ(lNurb.GetUKnotCount(), lCase.mKnots);
        // The static function and the surface must agree, since one predicts the length that the
        // other allocates.
        EXPECT_EQ(KVynNurb::KnotCount(lCase.mOrder, lCase.mCount, lType), lCase.mKnots);
        // The type is kept as passed, even when it is only counted as open.
        EXPECT_EQ(lNurb.GetNurbUType(), lCase.mType);
        FillKnots(lNurb, 1.0);
        ExpectKnots(lNurb, 1.0);
    }
}

TEST(Nurb, OrderThenGridSizesEveryVector) {
    KVynSdkManager lManager;
    KVynNurb lNurb(lManager);
    lNurb.SetOrder(4, 3);
    // U is open: 5 + 4 = 9 knots. V is periodic: 7 + 2 * 3 - 1 = 12. The control points are the
    // product, 5 * 7 = 35.
    ASSERT_TRUE(lNurb.InitControlPoints(5, N::eOpen, 7, N::ePeriodic));
    EXPECT_EQ(lNurb.GetUKnotCount(), 9);
    EXPECT_EQ(lNurb.GetVKnotCount(), 12);
    EXPECT_EQ(lNurb.GetControlPointsCount(), 35);
    EXPECT_EQ(lNurb.GetUCount(), 5);
    EXPECT_EQ(lNurb.GetVCount(), 7);
    ExpectMultiplicitiesOne(lNurb);

    // A second grid discards knots and multiplicities.
    FillKnots(lNurb, 3.0);
    // Values other than 1 are planted so that the check after the second grid can tell a fresh
    // vector from one that was kept.
    lNurb.GetUMultiplicityVector()[2] = 3;
    lNurb.GetVMultiplicityVector()[6] = 2;
    ASSERT_TRUE(lNurb.InitControlPoints(6, N::eClosed, 4, N::eOpen));
    EXPECT_EQ(lNurb.GetUKnotCount(), 6 + 8 - 1);
    EXPECT_EQ(lNurb.GetVKnotCount(), 4 + 3);
    EXPECT_EQ(lNurb.GetControlPointsCount(), 24);
    ExpectMultiplicitiesOne(lNurb);
    // The earlier fill started at 3, so any knot carried over from the first grid would be
    // non-zero.
    for (int i = 0; i < lNurb.GetUKnotCount(); ++i) EXPECT_EQ(lNurb.GetUKnotVector()[i], 0.0);

    lNurb.SetStep(8, 2);
    lNurb.SetSurfaceMode(KVynGeometry::eLow);
    lNurb.SetApplyFlipUV(true);
    lNurb.SetApplyFlipLinks(true);
    EXPECT_EQ(lNurb.GetUStep(), 8);
    EXPECT_EQ(lNurb.GetVStep(), 2);

    // Reset forgets the grid but keeps the control points.
    lNurb.Reset();
    EXPECT_EQ(lNurb.GetUKnotVector(), nullptr);
    EXPECT_EQ(lNurb.GetVMultiplicityVector(), nullptr);
    EXPECT_EQ(lNurb.GetUCount(), 0);
    EXPECT_EQ(lNurb.GetUStep(), 0);
    EXPECT_EQ(lNurb.GetSurfaceMode(), KVynGeometry::eHigh);
    EXPECT_FALSE(lNurb.GetApplyFlipUV());
    EXPECT_FALSE(lNurb.GetApplyFlipLinks());
    // After Reset the counts in U and V are 0 while 24 control points remain, so the point count
    // can't be taken as U times V in this state.
    EXPECT_EQ(lNurb.GetControlPointsCount(), 24);
}

TEST(Nurb, OrderChangedAfterGridResizesKnots) {
    KVynSdkManager lManager;
    KVynNurb lNurb(lManager);
    lNurb.SetOrder(4, 4);
    // Starts with 6 + 4 = 10 knots in U and 6 + 2 * 4 - 1 = 13 in V.
    ASSERT_TRUE(lNurb.InitControlPoints(6, N::eOpen, 6, N::ePeriodic));
    FillKnots(lNurb, 10.0);

    // Longer: the old values stay, the new ones are 0, and every reported
    // knot can be written.
    ASSERT_TRUE(lNurb.SetOrder(6, 5));
    // The new orders give 6 + 6 = 12 in U and 6 + 2 * 5 - 1 = 15 in V, so two knots are added at
    // the end of each vector.
    EXPECT_EQ(lNurb.GetUKnotCount(), 12);
    EXPECT_EQ(lNurb.GetVKnotCount(), 15);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(lNurb.GetUKnotVector()[i], 10.0 + i);
    EXPECT_EQ(lNurb.GetUKnotVector()[11], 0.0);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(lNurb.GetVKnotVector()[i], -10.0 - i);
    FillKnots(lNurb, 20.0);
    ExpectKnots(lNurb, 20.0);

    // Shorter keeps the prefix; multiplicities are untouched.
    ASSERT_TRUE(lNurb.SetOrder(2, 1));
    // Now 6 + 2 = 8 in U and 6 + 2 * 1 - 1 = 7 in V. The multiplicities depend on the point counts
    // alone, which an order change leaves as they are.
    EXPECT_EQ(lNurb.GetUKnotCount(), 8);
    EXPECT_EQ(lNurb.GetVKnotCount(), 7);
    ExpectKnots(lNurb, 20.0);
    ExpectMultiplicitiesOne(lNurb);

    // An order set before any grid already has its knots.
    KVynNurb lFresh(lManager);
    ASSERT_TRUE(lFresh.SetOrder(4, 3));
    // A new surface is open in both directions with no points, so the count is the order itself: 0
    // + 4 and 0 + 3.
    EXPECT_EQ(lFresh.GetUKnotCount(), 4);
    EXPECT_EQ(lFresh.GetVKnotCount(), 3);
    FillKnots(lFresh, 1.0);
    ExpectKnots(lFresh, 1.0);
}

TEST(Nurb, HostileOrdersAndCountsAreRefused) {
    KVynSdkManager lManager;
    KVynNurb lNurb(lManager);
    ASSERT_TRUE(lNurb.SetOrder(4, 4));
    ASSERT_TRUE(lNurb.InitControlPoints(4, N::eOpen, 4, N::eOpen));

    // An order beyond the cap changes nothing.
    EXPECT_FALSE(lNurb.SetOrder(UINT_MAX, 4));
    // The U order is acceptable here and only V is beyond the cap. Both are checked before either
    // is stored, so V still has 4 + 4 = 8 knots.
    EXPECT_FALSE(lNurb.SetOrder(4, KVynNurb::kMaxOrder + 1));
    EXPECT_EQ(lNurb.GetLastErrorID(), KVynGeometry::eParameterOutOfRange);
    EXPECT_EQ(lNurb.GetUOrder(), 4u);
    EXPECT_EQ(lNurb.GetVKnotCount(), 8);
    // The cap itself is still allowed; only values above it are refused.
    EXPECT_TRUE(lNurb.SetOrder(KVynNurb::kMaxOrder, 4));
    EXPECT_TRUE(lNurb.SetOrder(4, 4));

    struct Case {
        int mU;
        int mV;
    };
    // The rows fail for different reasons. 65536 * 65536 is 2^32, which cut to 32 bits would be 0
    // and pass for an empty grid, while 4097 * 4097 = 16785409 fits an int and must be stopped by
    // the cap.
    Case const kCases[] = {
        {-1, 4},
        {4, INT_MIN},
        {INT_MAX, 1},
        {kVynMaxGridPointCount + 1, 0},  // no points, but knots of that length
        {65536, 65536},                  // U × V overflows 32 bits
        {4097, 4097},                    // beyond the grid cap
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(testing::Message() << lCase.mU << " x " << lCase.mV);
        KVynNurb lSurface(lManager);
        ASSERT_TRUE(lSurface.SetOrder(4, 3));
        // A valid 3 by 3 grid comes first, so the checks below show that a refused call empties
        // the surface and doesn't keep the old grid.
        ASSERT_TRUE(lSurface.InitControlPoints(3, N::eOpen, 3, N::eOpen));
        EXPECT_FALSE(lSurface.InitControlPoints(lCase.mU, N::ePeriodic, lCase.mV, N::eOpen));
        EXPECT_EQ(lSurface.GetLastErrorID(), KVynGeometry::eParameterOutOfRange);
        EXPECT_EQ(lSurface.GetUCount(), 0);
        EXPECT_EQ(lSurface.GetVCount(), 0);
        EXPECT_EQ(lSurface.GetControlPointsCount(), 0);
        EXPECT_EQ(lSurface.GetUMultiplicityVector(), nullptr);
        // The empty grid's knots: 2 · 4 - 1 periodic, 3 open.
        EXPECT_EQ(lSurface.GetUKnotCount(), 7);
        EXPECT_EQ(lSurface.GetVKnotCount(), 3);
        FillKnots(lSurface, 1.0);
        ExpectKnots(lSurface, 1.0);
    }
    EXPECT_EQ(KVynGridPointCount(3, 5), 15);
    EXPECT_EQ(KVynGridPointCount(kVynMaxGridPointCount, 1), kVynMaxGridPointCount);
    // The product is reported as -1 when it can't be used, so callers must test for a negative
    // result before sizing anything with it.
    EXPECT_EQ(KVynGridPointCount(1 << 16, 1 << 16), -1);
}

TEST(Nurb, CopyBetweenSizesGivesIndependentVectors) {
    KVynSdkManager lManager;
    KVynNurb lSource(lManager);
    lSource.SetOrder(4, 3);
    ASSERT_TRUE(lSource.InitControlPoints(5, N::eOpen, 7, N::ePeriodic));
    FillKnots(lSource, 2.0);
    lSource.GetUMultiplicityVector()[1] = 2;
    lSource.GetVMultiplicityVector()[6] = 3;
    // Index 34 is the last of the 5 * 7 = 35 points, so a copy that stops short would miss it.
    lSource.GetControlPoints()[34] = KVynVector4(1.0, 2.0, 3.0, 0.5);
    lSource.SetStep(4, 6);
    lSource.SetSurfaceMode(KVynGeometry::eLowNoNormals);
    lSource.SetApplyFlipUV(true);

    // The targets have 4 and 81 control points against the source's 35, so the copy has to grow
    // the storage in one round and shrink it in the other.
    for (int lTargetSize : {2, 9}) {
        SCOPED_TRACE(lTargetSize);
        KVynNurb lTarget(lManager);
        lTarget.SetOrder(2, 2);
        ASSERT_TRUE(lTarget.InitControlPoints(lTargetSize, N::eClosed, lTargetSize, N::eOpen));
        // Set on the target but not on the source, so the copy must overwrite it with false and
        // not merge the two.
        lTarget.SetApplyFlipLinks(true);
        lTarget = lSource;
        EXPECT_EQ(lTarget.GetUOrder(), 4u);
        EXPECT_EQ(lTarget.GetVOrder(), 3u);
        EXPECT_EQ(lTarget.GetUCount(), 5);
        EXPECT_EQ(lTarget.GetVCount(), 7);
        EXPECT_EQ(lTarget.GetNurbUType(), N::eOpen);
        EXPECT_EQ(lTarget.GetNurbVType(), N::ePeriodic);
        EXPECT_EQ(lTarget.GetUStep(), 4);
        EXPECT_EQ(lTarget.GetVStep(), 6);
        EXPECT_EQ(lTarget.GetSurfaceMode(), KVynGeometry::eLowNoNormals);
        EXPECT_TRUE(lTarget.GetApplyFlipUV());
        EXPECT_FALSE(lTarget.GetApplyFlipLinks());
        ASSERT_EQ(lTarget.GetControlPointsCount(), 35);
        EXPECT_EQ(lTarget.GetControlPoints()[34][3], 0.5);
        ExpectKnots(lTarget, 2.0);
        EXPECT_EQ(lTarget.GetUMultiplicityVector()[1], 2);
        EXPECT_EQ(lTarget.GetVMultiplicityVector()[6], 3);
        // Equal contents could also come from shared storage. Distinct addresses, and the writes
        // below, show that each surface owns its vectors.
        EXPECT_NE(lTarget.GetUKnotVector(), lSource.GetUKnotVector());
        EXPECT_NE(lTarget.GetVMultiplicityVector(), lSource.GetVMultiplicityVector());
        // Writing the copy leaves the source alone.
        lTarget.GetUKnotVector()[0] = 99.0;
        lTarget.GetVMultiplicityVector()[6] = 9;
        EXPECT_EQ(lSource.GetUKnotVector()[0], 2.0);
        EXPECT_EQ(lSource.GetVMultiplicityVector()[6], 3);
    }

    // A copy of an empty surface empties the target.
    KVynNurb lEmpty(lManager);
    KVynNurb lTarget(lManager);
    // Fills the target first, so that the empty copy has a grid, knots and points to remove.
    lTarget = lSource;
    lTarget = lEmpty;
    EXPECT_EQ(lTarget.GetUCount(), 0);
    EXPECT_EQ(lTarget.GetUKnotVector(), nullptr);
    EXPECT_EQ(lTarget.GetControlPointsCount(), 0);
    KVynNurb& lSelf = lTarget;
    // Assigns the surface to itself through a second name; an assignment that released its own
    // storage before reading it would fail here.
    lTarget = lSelf;
    EXPECT_EQ(lTarget.GetUKnotCount(), 0);
}

}  // namespace
