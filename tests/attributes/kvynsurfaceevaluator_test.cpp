// Uniform surface evaluator: grid sizes, corner interpolation, normal side,
// closed wrapping, caps, blending factors, table reuse and refused setups.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <vector>

#include "attributes/kvynsurfaceevaluator.h"
#include "attributes/kvynweightedmapping.h"

using namespace vynsdk_400;

namespace {

using PointFn = std::function<void(int, int, double*)>;

// Control points of 4 doubles, U fastest.
std::vector<double> MakeGrid(int pU, int pV, PointFn const& pFn) {
    // Filling with 1.0 gives each point a fourth double of 1.0, since the point functions here
    // write only p[0] to p[2]. The cast makes the size product run in size_t rather than int.
    std::vector<double> lGrid(4 * static_cast<size_t>(pU) * pV, 1.0);
    // Row v starts at point v * pU, so in a grid 4 wide, point (u 2, v 1) is point 6 and its x is
    // lGrid[24]. The tests index their source arrays by this same layout.
    for (int v = 0; v < pV; ++v)
        for (int u = 0; u < pU; ++u) pFn(u, v, &lGrid[4 * (static_cast<size_t>(v) * pU + u)]);
    return lGrid;
}

// Control point (u, v) sits at x = u, y = v, z = 0, so expected positions and tangents can be
// worked out by hand.
void PlaneSurfaceevaluator(int u, int v, double* p) {
    p[0] = u;
    p[1] = v;
    p[2] = 0.0;
}

// A bumpy surface so no coordinate is trivially linear.
void BumpsSurfaceevaluator(int u, int v, double* p) {
    // The sine of v in x and the cosine of u in y tie each coordinate to both directions. Swapped
    // U and V indices or a wrong row stride therefore change the numbers and cannot cancel out.
    p[0] = u + 0.3 * std::sin(1.7 * v);
    p[1] = v + 0.2 * std::cos(2.3 * u);
    p[2] = std::sin(0.9 * u + 0.4 * v * v);
}

// Output of one evaluation together with its grid size. Points and normals share one layout of 4
// doubles per sample, X fastest, so mX is the row stride that At and NormalAt need. Both return a
// pointer to the sample's first double and do no bounds check.
struct ResultSurfaceevaluator {
    int mX = 0, mY = 0;
    std::vector<double> mPoints, mNormals;
    bool mOk = false;
    double const* At(int x, int y) const { return &mPoints[4 * (static_cast<size_t>(y) * mX + x)]; }
    double const* NormalAt(int x, int y) const { return &mNormals[4 * (static_cast<size_t>(y) * mX + x)]; }
};

// Runs one complete evaluation. The source array goes in first because the sample counts depend on
// it, and the counts must be known before the output arrays can be sized. The evaluator then
// writes straight into the vectors of the result. The caller has to check mOk before reading
// samples, since a refused setup also comes back through here.
ResultSurfaceevaluator Sample(KVYNSurfaceEvaluator& pEvaluator, std::vector<double>& pSource, int pU, int pV,
           KVynWeightedMapping* pMapping = nullptr) {
    ResultSurfaceevaluator lResult;
    pEvaluator.SetSourceArray(pSource.data(), pU, pV);
    lResult.mX = pEvaluator.GetCurvePointCountX();
    lResult.mY = pEvaluator.GetCurvePointCountY();
    // Counts below zero are clamped to 0, because converting a negative int to size_t would ask
    // for an enormous array.
    size_t const lCount = 4 * static_cast<size_t>(std::max(lResult.mX, 0)) * std::max(lResult.mY, 0);
    // The filler -7.0 marks doubles that the evaluator did not write. The Bezier patch test relies
    // on it to see that the fourth double of a point stays as it was.
    lResult.mPoints.assign(lCount, -7.0);
    lResult.mNormals.assign(lCount, -7.0);
    pEvaluator.SetDestinationArray(lResult.mPoints.data());
    pEvaluator.SetDestinationNormalArray(lResult.mNormals.data());
    lResult.mOk = pEvaluator.EvaluateSurface(pMapping);
    return lResult;
}

// Ties an evaluator to a scope, so it is also released when an ASSERT leaves the test early.
// Release goes through Destroy, not delete. Keep it as a local and do not copy it, because each
// copy would call Destroy on the same pointer.
struct Evaluator {
    KVYNSurfaceEvaluator* mE;
    Evaluator(int pU, int pV) : mE(VYNCreateGeneralUniformSurface(pU, pV)) {}
    ~Evaluator() { mE->Destroy(0); }
    KVYNSurfaceEvaluator* operator->() { return mE; }
    KVYNSurfaceEvaluator& operator*() { return *mE; }
};

// Curve types as the plain ints that VYNCreateGeneralUniformSurface takes. The values run from 0
// to 4 without gaps, and the blending factor test loops over them and indexes its point counts by
// them, so the order matters.
enum { kBezier = 0, kBezierQuadric, kCardinal, kBSpline, kLinear };

// Uses x, y and z only; the fourth double does not count.
double Length(double const* p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }

// With the default step of 4, four control points form one cubic segment of 3 * 4 = 12 intervals,
// hence 13 samples per direction. The interior sample is compared with a formula written out
// independently of the evaluator's tables.
TEST(SurfaceEvaluator, BicubicBezierPatch) {
    Evaluator lE(kBezier, kBezier);
    std::vector<double> lSource = MakeGrid(4, 4, BumpsSurfaceevaluator);
    ResultSurfaceevaluator lR = Sample(*lE, lSource, 4, 4);
    ASSERT_TRUE(lR.mOk);
    ASSERT_EQ(lR.mX, 13);
    ASSERT_EQ(lR.mY, 13);
    // Each row holds sample x, sample y, control u, control v. A Bezier patch passes through its
    // four corner control points, so sample (12, 0) must equal control point (3, 0).
    int const kCorners[4][4] = {{0, 0, 0, 0}, {12, 0, 3, 0}, {0, 12, 0, 3}, {12, 12, 3, 3}};
    for (auto const& c : kCorners)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(lR.At(c[0], c[1])[i], lSource[4 * (c[3] * 4 + c[2]) + i], 1e-12) << c[0] << "," << c[1];
    // Interior sample against the Bernstein form at t = 5/12, s = 7/12.
    auto lBern = [](double t, int i) {
        // Binomial coefficients of a cubic. With 12 intervals per direction, sample (5, 7) lies at
        // 5/12 along U and 7/12 along V.
        double const c[4] = {1, 3, 3, 1};
        return c[i] * std::pow(t, i) * std::pow(1 - t, 3 - i);
    };
    // Tensor product sum: each of the 16 control points is weighted by its U factor times its V
    // factor.
    double lExpected[3] = {0, 0, 0};
    for (int v = 0; v < 4; ++v)
        for (int u = 0; u < 4; ++u)
            for (int i = 0; i < 3; ++i)
                lExpected[i] += lBern(5.0 / 12, u) * lBern(7.0 / 12, v) * lSource[4 * (v * 4 + u) + i];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(lR.At(5, 7)[i], lExpected[i], 1e-12);
    // The fourth double of each point is the caller's.
    EXPECT_EQ(lR.At(5, 7)[3], -7.0);
}

// The U tangent points along +x and the V tangent along +y, so a normal towards -z means the
// product is taken as V cross U. The normals are not scaled to unit length: here each is 0.125 *
// 0.125 = 0.015625 long.
TEST(SurfaceEvaluator, FlatPatchNormalsPointDownWithTangentLength) {
    Evaluator lE(kBezier, kBezier);
    std::vector<double> lSource = MakeGrid(4, 4, PlaneSurfaceevaluator);
    ResultSurfaceevaluator lR = Sample(*lE, lSource, 4, 4);
    ASSERT_TRUE(lR.mOk);
    for (int y = 0; y < lR.mY; ++y)
        for (int x = 0; x < lR.mX; ++x) {
            double const* n = lR.NormalAt(x, y);
            EXPECT_NEAR(n[0], 0.0, 1e-12);
            EXPECT_NEAR(n[1], 0.0, 1e-12);
            // Tangents are d/dt scaled by 1 / (2 a s) = 1/24; dP/dt = 3 per
            // direction, so the normal's length is (3/24)^2.
            EXPECT_NEAR(n[2], -(3.0 / 24) * (3.0 / 24), 1e-12);
            // Evenly spaced control points make a Bezier curve linear in its parameter, so 12
            // intervals across a width of 3 advance by 0.25 each.
            EXPECT_NEAR(lR.At(x, y)[0], x / 4.0, 1e-12);
            EXPECT_NEAR(lR.At(x, y)[1], y / 4.0, 1e-12);
        }
}

TEST(SurfaceEvaluator, LinearPatchIsBilinear) {
    Evaluator lE(kLinear, kLinear);
    // The u * v term lifts only corner (1, 1), which bends the patch. At the middle sample (2, 2)
    // the height must be 0.5 * 0.5 * 4 = 1, a value that a flat plane through the other three
    // corners would not give.
    std::vector<double> lSource = MakeGrid(2, 2, [](int u, int v, double* p) {
        p[0] = u * 2.0 + v * 0.5;
        p[1] = v * 3.0;
        p[2] = u * v * 4.0;
    });
    ResultSurfaceevaluator lR = Sample(*lE, lSource, 2, 2);
    ASSERT_TRUE(lR.mOk);
    ASSERT_EQ(lR.mX, 5);
    ASSERT_EQ(lR.mY, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            double const s = x / 4.0, t = y / 4.0;
            EXPECT_NEAR(lR.At(x, y)[0], s * 2.0 + t * 0.5, 1e-12);
            EXPECT_NEAR(lR.At(x, y)[1], t * 3.0, 1e-12);
            EXPECT_NEAR(lR.At(x, y)[2], s * t * 4.0, 1e-12);
        }
}

// An open direction has one sample more than its intervals, while a closed one has none extra
// because its end is its start. Bezier segments take (order - 1) * step intervals, the other types
// take step. Five cubic Bezier points at step 2 hold one full segment, so 3 * 2 + 1 = 7; six
// closed B-spline points at step 3 give 6 * 3 = 18.
TEST(SurfaceEvaluator, PointCountsByTypeAndMode) {
    struct Case {
        // mMode is 0 for open and 1 for closed, mCount is the number of control points along U,
        // and mPoints is the expected number of samples along U.
        int mType, mMode, mCount, mStep, mPoints;
    } const kCases[] = {
        {kBezier, 0, 4, 4, 13},       {kBezier, 0, 7, 4, 25},     {kBezier, 0, 5, 2, 7},
        {kBezierQuadric, 0, 5, 4, 17}, {kCardinal, 0, 6, 3, 10},   {kBSpline, 0, 4, 4, 5},
        {kLinear, 0, 3, 4, 9},         {kBSpline, 1, 6, 3, 18},    {kCardinal, 1, 5, 4, 20},
        {kLinear, 1, 3, 2, 6},         {kBezier, 1, 6, 4, 24},     {kBezierQuadric, 1, 6, 2, 12},
    };
    for (Case const& c : kCases) {
        // V stays linear with two points and the default step, so it yields 4 + 1 = 5 rows in each
        // case and only U varies.
        Evaluator lE(c.mType, kLinear);
        lE->SetEvaluationModeU(c.mMode);
        lE->SetEvaluationStepU(c.mStep);
        std::vector<double> lSource = MakeGrid(c.mCount, 2, BumpsSurfaceevaluator);
        ResultSurfaceevaluator lR = Sample(*lE, lSource, c.mCount, 2);
        EXPECT_TRUE(lR.mOk) << c.mType << " " << c.mMode;
        EXPECT_EQ(lR.mX, c.mPoints) << "type " << c.mType << " mode " << c.mMode << " n " << c.mCount;
        EXPECT_EQ(lR.mY, 5);
    }
}

// A closed B-spline has one segment per control point, so the last segments must take their
// control points from the start of the row again. Both the positions and the recorded mapping are
// checked for this.
TEST(SurfaceEvaluator, ClosedBSplineWrapsOverFirstPoints) {
    int const n = 6, s = 3;
    Evaluator lE(kBSpline, kLinear);
    lE->SetEvaluationModeU(1);
    lE->SetEvaluationStepU(s);
    std::vector<double> lSource = MakeGrid(n, 2, BumpsSurfaceevaluator);
    // One source element per control point and one destination element per sample: 12 and 6 * 3 *
    // 5 = 90, the 5 being the rows of the linear V direction.
    KVynWeightedMapping lMapping(n * 2, n * s * 5);
    ResultSurfaceevaluator lR = Sample(*lE, lSource, n, 2, &lMapping);
    ASSERT_TRUE(lR.mOk);
    ASSERT_EQ(lR.mX, n * s);
    // The start of segment j is (P[j] + 4 P[j+1] + P[j+2]) / 6, indices mod n.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < 3; ++i) {
            // At the start of a segment the cubic B-spline weights are 1/6, 4/6, 1/6 and 0, so the
            // fourth control point drops out. For j = 5 this gives (P5 + 4 P0 + P1) / 6, which is
            // where the wrap shows.
            double const e = (lSource[4 * j + i] + 4 * lSource[4 * ((j + 1) % n) + i] +
                              lSource[4 * ((j + 2) % n) + i]) / 6;
            EXPECT_NEAR(lR.At(j * s, 0)[i], e, 1e-12) << j;
        }
    // The last sample is one step short of where the first one lies again.
    int const lLast = n * s - 1;
    // Sample 17 lies two thirds into segment 5, whose control points are 5, 0, 1 and 2. Finding 0
    // and 2 shows the wrap, and the absence of 3 shows that it goes no further.
    std::vector<int> lSources;
    for (int r = 0; r < lMapping.GetRelationCount(KVynWeightedMapping::kDestinationSet, lLast); ++r)
        lSources.push_back(lMapping.GetRelation(KVynWeightedMapping::kDestinationSet, lLast, r).index);
    EXPECT_NE(std::find(lSources.begin(), lSources.end(), 0), lSources.end());
    EXPECT_NE(std::find(lSources.begin(), lSources.end(), 2), lSources.end());
    EXPECT_EQ(std::find(lSources.begin(), lSources.end(), 3), lSources.end());
}

TEST(SurfaceEvaluator, ClosedBezierCoversItsChainOnce) {
    // Six points, after-step 3: two segments, the second closing on P0.
    Evaluator lE(kBezier, kLinear);
    lE->SetEvaluationModeU(1);
    std::vector<double> lSource = MakeGrid(6, 2, BumpsSurfaceevaluator);
    // Sized as 6 * 2 control points and 24 * 5 samples; two closed segments of 12 intervals give
    // the 24.
    KVynWeightedMapping lMapping(12, 24 * 5);
    ResultSurfaceevaluator lR = Sample(*lE, lSource, 6, 2, &lMapping);
    ASSERT_TRUE(lR.mOk);
    ASSERT_EQ(lR.mX, 24);
    for (int i = 0; i < 3; ++i) {
        // Samples 0 and 12 are the starts of the two segments, where a Bezier curve meets its
        // control points P0 and P3.
        EXPECT_NEAR(lR.At(0, 0)[i], lSource[i], 1e-12);
        EXPECT_NEAR(lR.At(12, 0)[i], lSource[4 * 3 + i], 1e-12);
    }
    std::vector<int> lSources;
    for (int r = 0; r < lMapping.GetRelationCount(KVynWeightedMapping::kDestinationSet, 23); ++r)
        lSources.push_back(lMapping.GetRelation(KVynWeightedMapping::kDestinationSet, 23, r).index);
    // Sorted because the order in which relations were added is not part of the check. Sample 23
    // is 11/12 into the segment P3, P4, P5, P0, where all four weights are above zero. It lies in
    // row 0, so the second row of control points has weight zero and contributes no relation.
    std::sort(lSources.begin(), lSources.end());
    EXPECT_EQ(lSources, (std::vector<int>{0, 3, 4, 5}));
}

TEST(SurfaceEvaluator, BlendingFactorsSumToOneForEveryType) {
    // Control points per direction, indexed by curve type. Each count reaches at least the order
    // of its type, so none of the ten setups is refused.
    int const kCounts[5] = {7, 5, 6, 6, 3};
    for (int lType = 0; lType < 5; ++lType) {
        for (int lMode = 0; lMode < 2; ++lMode) {
            Evaluator lE(lType, lType);
            lE->SetEvaluationModeU(lMode);
            lE->SetEvaluationStepU(3);
            lE->SetEvaluationStepV(2);
            int const n = kCounts[lType];
            std::vector<double> lSource = MakeGrid(n, n, BumpsSurfaceevaluator);
            // The sample counts are needed to size the mapping before Sample can be called, so the
            // source is set here first. Sample then sets the same array and size again.
            lE->SetSourceArray(lSource.data(), n, n);
            int const lPoints = lE->GetCurvePointCountX() * lE->GetCurvePointCountY();
            KVynWeightedMapping lMapping(n * n, lPoints);
            ResultSurfaceevaluator lR = Sample(*lE, lSource, n, n, &lMapping);
            ASSERT_TRUE(lR.mOk);
            for (int d = 0; d < lPoints; ++d) {
                EXPECT_NEAR(lMapping.GetRelationSum(KVynWeightedMapping::kDestinationSet, d, false), 1.0, 1e-12)
                    << "type " << lType << " mode " << lMode << " point " << d;
                // The recorded factors rebuild the point.
                double lRebuilt[3] = {0, 0, 0};
                for (int r = 0; r < lMapping.GetRelationCount(KVynWeightedMapping::kDestinationSet, d); ++r) {
                    auto lRel = lMapping.GetRelation(KVynWeightedMapping::kDestinationSet, d, r);
                    // Zero factors must not be recorded. The closed curve tests also depend on
                    // this when they compare which control points touch a sample.
                    EXPECT_NE(lRel.weight, 0.0);
                    for (int i = 0; i < 3; ++i) lRebuilt[i] += lRel.weight * lSource[4 * lRel.index + i];
                }
                // The mapping alone must be enough to reproduce the surface: the sum of factor
                // times control point has to land on the evaluated sample, within rounding.
                for (int i = 0; i < 3; ++i) EXPECT_NEAR(lRebuilt[i], lR.mPoints[4 * d + i], 1e-9);
            }
        }
    }
}

TEST(SurfaceEvaluator, NullMappingAddsNothing) {
    Evaluator lE(kBezier, kBezier);
    std::vector<double> lSource = MakeGrid(4, 4, BumpsSurfaceevaluator);
    // The patch has 4 * 4 = 16 control points and 13 * 13 = 169 samples, so 169 is the smallest
    // destination size that fits. The mapping with 100 below falls short of it.
    KVynWeightedMapping lMapping(16, 169);
    ASSERT_TRUE(Sample(*lE, lSource, 4, 4, nullptr).mOk);
    for (int d = 0; d < 169; ++d) EXPECT_EQ(lMapping.GetRelationCount(KVynWeightedMapping::kDestinationSet, d), 0);
    // A mapping with too few elements is refused, not overrun.
    KVynWeightedMapping lSmall(16, 100);
    EXPECT_FALSE(Sample(*lE, lSource, 4, 4, &lSmall).mOk);
    EXPECT_EQ(lE->GetError().GetLastErrorID(), KVYNSurfaceEvaluator::eMappingTooSmall);
}

TEST(SurfaceEvaluator, CollapsedRowSetsCapAndEqualNormals) {
    // A cone: row v = 0 is the apex repeated.
    auto lCone = [](int u, int v, double* p) {
        // At v = 0 the radius is 0, so all six columns give the same point (0, 0, 3). The other
        // rows have radius v and stay spread out.
        double const a = u * 0.7;
        p[0] = v * std::cos(a);
        p[1] = v * std::sin(a);
        p[2] = 3.0 - v;
    };
    Evaluator lE(kBSpline, kBSpline);
    std::vector<double> lSource = MakeGrid(6, 5, lCone);
    // Caps are found from the control points, so they can be queried once the source is set and
    // before any evaluation.
    lE->SetSourceArray(lSource.data(), 6, 5);
    EXPECT_TRUE(lE->GetBottomCapV());
    EXPECT_FALSE(lE->GetTopCapV());
    EXPECT_FALSE(lE->GetBottomCapU());
    EXPECT_FALSE(lE->GetTopCapU());
    ResultSurfaceevaluator lR = Sample(*lE, lSource, 6, 5);
    ASSERT_TRUE(lR.mOk);
    // A B-spline's first sample row lies at (row 0 + 4 row 1 + row 2) / 6, not on the apex, so
    // normals computed there would turn with x. Exact equality along the row therefore means one
    // normal was given to the whole row.
    double const* n0 = lR.NormalAt(0, 0);
    EXPECT_GT(Length(n0), 0.0);
    for (int x = 1; x < lR.mX; ++x)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(lR.NormalAt(x, 0)[i], n0[i]) << x;
    // Row 1 is left as computed.
    EXPECT_NE(lR.NormalAt(0, 1)[0], lR.NormalAt(3, 1)[0]);

    // Collapsed columns: the transposed cone, both ends.
    std::vector<double> lSpindle = MakeGrid(5, 6, [](int u, int v, double* p) {
        // Columns 0 and 4 have radius 0, so each collapses to a single point (0, 0, u) for all v.
        // The columns between keep radius 1, and z grows with u, so no row collapses.
        double const r = (u == 0 || u == 4) ? 0.0 : 1.0;
        p[0] = r * std::cos(v * 0.7);
        p[1] = r * std::sin(v * 0.7);
        p[2] = u;
    });
    lE->SetSourceArray(lSpindle.data(), 5, 6);
    EXPECT_TRUE(lE->GetBottomCapU());
    EXPECT_TRUE(lE->GetTopCapU());
    EXPECT_FALSE(lE->GetBottomCapV());
    lR = Sample(*lE, lSpindle, 5, 6);
    ASSERT_TRUE(lR.mOk);
    // Each collapsed end gets its own shared normal: the first and the last sample column are
    // compared with their own entry in row 0, not with each other.
    for (int y = 1; y < lR.mY; ++y)
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(lR.NormalAt(0, y)[i], lR.NormalAt(0, 0)[i]);
            EXPECT_EQ(lR.NormalAt(lR.mX - 1, y)[i], lR.NormalAt(lR.mX - 1, 0)[i]);
        }
}

TEST(SurfaceEvaluator, TensionOneIsCardinal) {
    Evaluator lCardinal(kCardinal, kCardinal);
    Evaluator lTension(kBezier, kBezier);
    // Tension has to change how far the window moves as well as the matrix. Five points along V
    // give two cardinal segments, 2 * 4 + 1 = 9 samples, whereas a Bezier moving 3 points at a
    // time would give one segment and 13.
    lTension->SetSurfaceTensionU(1.0);
    lTension->SetSurfaceTensionV(1.0);
    std::vector<double> lSource = MakeGrid(6, 5, BumpsSurfaceevaluator);
    ResultSurfaceevaluator lA = Sample(*lCardinal, lSource, 6, 5);
    ResultSurfaceevaluator lB = Sample(*lTension, lSource, 6, 5);
    ASSERT_TRUE(lA.mOk && lB.mOk);
    ASSERT_EQ(lA.mX, lB.mX);
    ASSERT_EQ(lA.mY, lB.mY);
    for (size_t i = 0; i < lA.mPoints.size(); ++i) {
        EXPECT_NEAR(lA.mPoints[i], lB.mPoints[i], 1e-12);
        EXPECT_NEAR(lA.mNormals[i], lB.mNormals[i], 1e-12);
    }
}

TEST(SurfaceEvaluator, SetupChangesAfterEvaluationRebuildTables) {
    std::vector<double> lSource = MakeGrid(6, 4, BumpsSurfaceevaluator);
    // The same grid raised by 1 in z. As the blending factors of a sample sum to 1, each sample
    // must rise by exactly that amount.
    std::vector<double> lShape = MakeGrid(6, 4, [](int u, int v, double* p) {
        BumpsSurfaceevaluator(u, v, p);
        p[2] += 1.0;
    });
    Evaluator lE(kBSpline, kBSpline);
    ASSERT_TRUE(Sample(*lE, lSource, 6, 4).mOk);
    // A blend shape of the same size, with the tables already built.
    ResultSurfaceevaluator lShifted = Sample(*lE, lShape, 6, 4);
    ASSERT_TRUE(lShifted.mOk);
    // Evaluating the first shape again shows that nothing of the shifted one stays behind in the
    // evaluator.
    ResultSurfaceevaluator lBase = Sample(*lE, lSource, 6, 4);
    for (size_t i = 2; i < lBase.mPoints.size(); i += 4) EXPECT_NEAR(lShifted.mPoints[i], lBase.mPoints[i] + 1, 1e-12);

    // Mode and size changes give what a fresh evaluator gives (and never
    // write past the new arrays).
    lE->SetEvaluationModeU(1);
    // The tables so far cover an open 6 by 4 grid with 13 samples along U. Closing U and passing 9
    // points needs 9 * 4 = 36, so tables kept from before would have the wrong length.
    std::vector<double> lBigger = MakeGrid(9, 5, BumpsSurfaceevaluator);
    ResultSurfaceevaluator lChanged = Sample(*lE, lBigger, 9, 5);
    Evaluator lFresh(kBSpline, kBSpline);
    lFresh->SetEvaluationModeU(1);
    ResultSurfaceevaluator lExpected = Sample(*lFresh, lBigger, 9, 5);
    ASSERT_TRUE(lChanged.mOk && lExpected.mOk);
    EXPECT_EQ(lChanged.mX, 36);
    // Compared exactly, with no tolerance: reused and fresh evaluators must run the same
    // arithmetic. The comparison also covers the fourth doubles, which hold the filler in both.
    EXPECT_EQ(lChanged.mPoints, lExpected.mPoints);
    EXPECT_EQ(lChanged.mNormals, lExpected.mNormals);
}

TEST(SurfaceEvaluator, RefusedSetupsLeaveArraysAlone) {
    // One setup that must be refused, applied to a bicubic Bezier evaluator with mU by mV control
    // points. Each row should break a single rule so that the error is unambiguous; the order 5
    // row has 8 points along U, for instance, so it cannot be taken for too few points.
    struct Case {
        char const* mName;
        std::function<void(KVYNSurfaceEvaluator&)> mSetup;
        int mU, mV;
        int mError;
    } const kCases[] = {
        {"fewer points than the order", [](KVYNSurfaceEvaluator&) {}, 3, 4, KVYNSurfaceEvaluator::eTooFewPoints},
        {"single row", [](KVYNSurfaceEvaluator& e) { SetSurfaceCurveTypeV(&e, kLinear); }, 4, 1,
         KVYNSurfaceEvaluator::eTooFewPoints},
        {"single closed column",
         [](KVYNSurfaceEvaluator& e) {
             SetSurfaceCurveTypeU(&e, kLinear);
             e.SetEvaluationModeU(1);
         },
         1, 4, KVYNSurfaceEvaluator::eTooFewPoints},
        {"step 0", [](KVYNSurfaceEvaluator& e) { e.SetEvaluationStepU(0); }, 4, 4, KVYNSurfaceEvaluator::eZeroStep},
        {"after-step 0", [](KVYNSurfaceEvaluator& e) { e.SetAfterStepV(0); }, 4, 4, KVYNSurfaceEvaluator::eZeroStep},
        {"order 5", [](KVYNSurfaceEvaluator& e) { e.SetOrderU(5); }, 8, 4, KVYNSurfaceEvaluator::eBadOrder},
        {"order 0", [](KVYNSurfaceEvaluator& e) { e.SetOrderV(0); }, 4, 4, KVYNSurfaceEvaluator::eBadOrder},
        {"huge step", [](KVYNSurfaceEvaluator& e) { e.SetEvaluationStepU(0x80000000u); }, 4, 4,
         KVYNSurfaceEvaluator::eTooManyPoints},
        {"huge grid",
         [](KVYNSurfaceEvaluator& e) {
             // Each direction comes to 3 * 6000 + 1 = 18001 samples, about 324 million for the
             // grid.
             e.SetEvaluationStepU(6000);
             e.SetEvaluationStepV(6000);
         },
         4, 4, KVYNSurfaceEvaluator::eTooManyPoints},
    };
    for (Case const& c : kCases) {
        Evaluator lE(kBezier, kBezier);
        c.mSetup(*lE);
        std::vector<double> lSource = MakeGrid(c.mU, c.mV, BumpsSurfaceevaluator);
        // Room for 16 samples only, far fewer than these patches would produce, so the refusal has
        // to come before the first write. The filler then proves that neither array was touched.
        std::vector<double> lPoints(64, -7.0), lNormals(64, -7.0);
        lE->SetSourceArray(lSource.data(), c.mU, c.mV);
        lE->SetDestinationArray(lPoints.data());
        lE->SetDestinationNormalArray(lNormals.data());
        KVynWeightedMapping lMapping(16, 16);
        EXPECT_FALSE(lE->EvaluateSurface(&lMapping)) << c.mName;
        EXPECT_EQ(lE->GetError().GetLastErrorID(), c.mError) << c.mName;
        EXPECT_EQ(lPoints, std::vector<double>(64, -7.0)) << c.mName;
        EXPECT_EQ(lNormals, std::vector<double>(64, -7.0)) << c.mName;
        // A refusal must leave the mapping empty as well, so relations may be added only after all
        // checks have passed.
        EXPECT_EQ(lMapping.GetRelationCount(KVynWeightedMapping::kSourceSet, 0), 0) << c.mName;
        // Cap queries stay in bounds whatever the counts.
        lE->GetBottomCapU();
        lE->GetTopCapV();
    }
}

TEST(SurfaceEvaluator, MissingMatrixOrArraysRefused) {
    std::vector<double> lSource = MakeGrid(4, 4, BumpsSurfaceevaluator);
    std::vector<double> lOut(4 * 169);
    {
        // A type outside 0..4 leaves its direction without a matrix.
        Evaluator lE(kBezier, 9);
        lE->SetSourceArray(lSource.data(), 4, 4);
        lE->SetDestinationArray(lOut.data());
        lE->SetDestinationNormalArray(lOut.data());
        EXPECT_FALSE(lE->EvaluateSurface(nullptr));
        EXPECT_EQ(lE->GetError().GetLastErrorID(), KVYNSurfaceEvaluator::eNoBlendingMatrix);
    }
    {
        Evaluator lE(kBezier, kBezier);
        lE->SetSourceArray(lSource.data(), 4, 4);
        // The normal array is left unset on purpose: points alone are not enough, both
        // destinations are required.
        lE->SetDestinationArray(lOut.data());
        EXPECT_FALSE(lE->EvaluateSurface(nullptr));
        EXPECT_EQ(lE->GetError().GetLastErrorID(), KVYNSurfaceEvaluator::eNoDestination);
        // The settings persist between calls, so this step only removes the source and supplies
        // the normals. The reported error must then move from the destination to the source.
        lE->SetSourceArray(nullptr, 4, 4);
        lE->SetDestinationNormalArray(lOut.data());
        EXPECT_FALSE(lE->EvaluateSurface(nullptr));
        EXPECT_EQ(lE->GetError().GetLastErrorID(), KVYNSurfaceEvaluator::eNoSource);
        // The table steps on their own before any build do nothing.
        EXPECT_FALSE(lE->EvaluateSurfaceExactNormal());
        EXPECT_FALSE(lE->ComputeBlendingFactor(nullptr));
    }
}

TEST(SurfaceEvaluator, BlendingCVHelpers) {
    Evaluator lE(kBezier, kBezier);
    std::vector<double> lSource(4 * 20);
    double* lWindow[16];
    double lCoefficients[16], lScales[16], lOut[16];
    unsigned int lIndices[16];
    for (int i = 0; i < 16; ++i) {
        // Points into the source at scattered positions. Since 3 and 20 share no factor, the 16
        // indices are all different; i = 7 gives 21 % 20 = 1, which is 4 doubles past the start.
        lWindow[i] = lSource.data() + 4 * ((i * 3) % 20);
        // Every fourth coefficient is zero, which leaves 12 of the 16 for the relation count
        // below.
        lCoefficients[i] = (i % 4 == 0) ? 0.0 : i * 0.5;
        lScales[i] = 2.0;
    }
    lE->ComputeBlendingCV(lSource.data(), lWindow, 4, lCoefficients, lScales, lOut, lIndices);
    for (int i = 0; i < 16; ++i) {
        // The index is recovered from the pointer's distance to the start of the source, counted
        // in points of 4 doubles.
        EXPECT_EQ(lIndices[i], static_cast<unsigned int>((i * 3) % 20));
        EXPECT_EQ(lOut[i], lCoefficients[i] * 2.0);
    }
    KVynWeightedMapping lMapping(20, 3);
    lE->AddBlendingCV(&lMapping, lOut, lIndices, 2);
    // Only the 12 nonzero factors become relations. Source point 0 occurs just once in the window,
    // at i = 0 where the coefficient is zero, so it must have none.
    EXPECT_EQ(lMapping.GetRelationCount(KVynWeightedMapping::kDestinationSet, 2), 12);
    EXPECT_EQ(lMapping.GetRelationCount(KVynWeightedMapping::kSourceSet, 0), 0);
}

}  // namespace
