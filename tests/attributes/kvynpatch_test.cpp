// The patch surface: defaults, the grid, the stored-only flags, refusal of
// hostile counts, and copies.
#include <gtest/gtest.h>

#include <climits>

#include "attributes/kvynpatch.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Exercises a patch through its public calls, with each test building its own manager first
// because a patch is constructed against one. InitControlPoints sets the two counts and curve
// types and sizes the point array to their product. The step, closed, capped and surface mode
// values are plain stored settings that come back as given. Reset, a refused InitControlPoints and
// assignment each treat the counts and the array differently, and the tests pin those differences.
typedef KVynPatch PPatch;

TEST(Patch, NewPatchDefaults) {
    KVynSdkManager lManager;
    KVynPatch lPatch(lManager);
    EXPECT_EQ(lPatch.GetAttributeType(), 6);
    EXPECT_STREQ(lPatch.GetTypeName().ToChars(), "Patch");
    EXPECT_EQ(lPatch.GetTypeFlags().GetCount(), 0);
    EXPECT_EQ(lPatch.GetPatchUType(), PPatch::eLinear);
    EXPECT_EQ(lPatch.GetPatchVType(), PPatch::eLinear);
    EXPECT_EQ(lPatch.GetUCount(), 0);
    EXPECT_EQ(lPatch.GetVStep(), 0);
    EXPECT_FALSE(lPatch.GetUClosed());
    EXPECT_FALSE(lPatch.GetVCappedAtEnd());
    EXPECT_EQ(lPatch.GetSurfaceMode(), KVynGeometry::eHigh);
    EXPECT_EQ(lPatch.GetControlPointsCount(), 0);
}

TEST(Patch, GridAndResetKeepsPoints) {
    KVynSdkManager lManager;
    KVynPatch lPatch(lManager);
    // The array gets one point per grid position, so 4 by 7 gives 28.
    ASSERT_TRUE(lPatch.InitControlPoints(4, PPatch::eBezier, 7, PPatch::eBSpline));
    EXPECT_EQ(lPatch.GetControlPointsCount(), 28);
    EXPECT_EQ(lPatch.GetUCount(), 4);
    EXPECT_EQ(lPatch.GetVCount(), 7);
    EXPECT_EQ(lPatch.GetPatchUType(), PPatch::eBezier);
    EXPECT_EQ(lPatch.GetPatchVType(), PPatch::eBSpline);
    // U and V, and start and end, get different values throughout, so a getter reading the wrong
    // member fails.
    lPatch.SetStep(3, 5);
    lPatch.SetClosed(true, false);
    lPatch.SetUCapped(true, false);
    lPatch.SetVCapped(false, true);
    lPatch.SetSurfaceMode(KVynGeometry::eRaw);
    EXPECT_TRUE(lPatch.GetUClosed());
    EXPECT_FALSE(lPatch.GetVClosed());
    EXPECT_TRUE(lPatch.GetUCappedAtStart());
    EXPECT_FALSE(lPatch.GetUCappedAtEnd());
    EXPECT_FALSE(lPatch.GetVCappedAtStart());
    EXPECT_TRUE(lPatch.GetVCappedAtEnd());

    lPatch.Reset();
    EXPECT_EQ(lPatch.GetUCount(), 0);
    EXPECT_EQ(lPatch.GetPatchUType(), PPatch::eLinear);
    EXPECT_EQ(lPatch.GetUStep(), 0);
    EXPECT_FALSE(lPatch.GetUClosed());
    EXPECT_FALSE(lPatch.GetVCappedAtEnd());
    EXPECT_EQ(lPatch.GetSurfaceMode(), KVynGeometry::eHigh);
    // Reset zeroes the counts but leaves the 28 points allocated, so count times count no longer
    // matches the array until the next InitControlPoints.
    EXPECT_EQ(lPatch.GetControlPointsCount(), 28);
    ASSERT_TRUE(lPatch.InitControlPoints(2, PPatch::eCardinal, 3, PPatch::eBezierQuadric));
    EXPECT_EQ(lPatch.GetControlPointsCount(), 6);
}

TEST(Patch, HostileCountsAreRefused) {
    KVynSdkManager lManager;
    // Either count may be at fault, or only the product: 65536 times 65536 is 2 to the 32nd, which
    // wraps to 0 in 32 bits. The last pair multiplies to 0, so checking the product alone would
    // let it through.
    int const kCases[][2] = {{-1, 4}, {4, -4}, {INT_MAX, 2}, {65536, 65536}, {1 << 25, 0}};
    for (auto const& lCase : kCases) {
        SCOPED_TRACE(testing::Message() << lCase[0] << " x " << lCase[1]);
        KVynPatch lPatch(lManager);
        // A valid 3 by 3 grid comes first, so the zeros below prove that a refusal clears the old
        // grid instead of keeping it.
        ASSERT_TRUE(lPatch.InitControlPoints(3, PPatch::eBezier, 3, PPatch::eBezier));
        EXPECT_FALSE(lPatch.InitControlPoints(lCase[0], PPatch::eBSpline, lCase[1], PPatch::eBSpline));
        EXPECT_EQ(lPatch.GetLastErrorID(), KVynGeometry::eParameterOutOfRange);
        EXPECT_EQ(lPatch.GetUCount(), 0);
        EXPECT_EQ(lPatch.GetVCount(), 0);
        EXPECT_EQ(lPatch.GetControlPointsCount(), 0);
    }
}

TEST(Patch, CopyBetweenSizes) {
    KVynSdkManager lManager;
    KVynPatch lSource(lManager);
    ASSERT_TRUE(lSource.InitControlPoints(4, PPatch::eCardinal, 5, PPatch::eBezier));
    // Index 19 is the last of the 4 by 5 points, so finding it in the target shows the copy
    // reached the end.
    lSource.GetControlPoints()[19] = KVynVector4(1.0, 2.0, 3.0, 1.0);
    lSource.SetStep(2, 3);
    lSource.SetClosed(false, true);
    lSource.SetUCapped(false, true);
    lSource.SetVCapped(true, false);
    lSource.SetSurfaceMode(KVynGeometry::eLow);

    KVynPatch lTarget(lManager);
    // The target starts larger, with 81 points and opposite flags, so assignment has to shrink the
    // array and overwrite true with false as well as the reverse.
    ASSERT_TRUE(lTarget.InitControlPoints(9, PPatch::eBSpline, 9, PPatch::eLinear));
    lTarget.SetClosed(true, false);
    lTarget.SetUCapped(true, false);
    lTarget = lSource;
    EXPECT_EQ(lTarget.GetUCount(), 4);
    EXPECT_EQ(lTarget.GetVCount(), 5);
    EXPECT_EQ(lTarget.GetPatchUType(), PPatch::eCardinal);
    EXPECT_EQ(lTarget.GetPatchVType(), PPatch::eBezier);
    EXPECT_EQ(lTarget.GetUStep(), 2);
    EXPECT_EQ(lTarget.GetVStep(), 3);
    EXPECT_FALSE(lTarget.GetUClosed());
    EXPECT_TRUE(lTarget.GetVClosed());
    EXPECT_FALSE(lTarget.GetUCappedAtStart());
    EXPECT_TRUE(lTarget.GetUCappedAtEnd());
    EXPECT_TRUE(lTarget.GetVCappedAtStart());
    EXPECT_FALSE(lTarget.GetVCappedAtEnd());
    EXPECT_EQ(lTarget.GetSurfaceMode(), KVynGeometry::eLow);
    ASSERT_EQ(lTarget.GetControlPointsCount(), 20);
    EXPECT_EQ(lTarget.GetControlPoints()[19][2], 3.0);
}

}  // namespace
