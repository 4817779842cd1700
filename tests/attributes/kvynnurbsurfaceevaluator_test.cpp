// NURBS surface evaluator: basis functions, spans, agreement with the
// uniform evaluator, rational points, weights, periodic wrapping and refused
// setups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "attributes/kvynnurbsurfaceevaluator.h"
#include "attributes/kvynweightedmapping.h"

using namespace vynsdk_400;

namespace {

// The guarded recursion as written, for comparison with the library's form.
double RefB(double x, unsigned i, unsigned k, double const* t) {
    // Half-open test: a sample on a shared knot belongs to the span on its right, and x equal to
    // the last knot of the array makes every order-1 function 0.
    if (k < 2) return (t[i] <= x && x < t[i + 1]) ? 1.0 : 0.0;
    double lSum = 0.0;
    // With repeated knots the divisor is 0, or tiny for nearly equal ones, so the whole term is
    // dropped instead of dividing. On {0,0,0,0,1,1,1,1} the first function of order 4 loses its
    // left term this way and lives on its right term alone.
    if (t[i + k - 1] - t[i] > 1e-8) lSum = (x - t[i]) / (t[i + k - 1] - t[i]) * RefB(x, i, k - 1, t);
    if (t[i + k] - t[i + 1] > 1e-8) lSum += (t[i + k] - x) / (t[i + k] - t[i + 1]) * RefB(x, i + 1, k - 1, t);
    return lSum;
}

// Derivative of RefB by the product rule on each term: the left numerator (x - a) * B gives B + (x
// - a) * B', the right one (b - x) * B gives (b - x) * B' - B. Order 1 is piecewise constant,
// hence 0. The guards must match those in RefB, or value and derivative would describe different
// functions.
double RefDB(double x, unsigned i, unsigned k, double const* t) {
    if (k < 2) return 0.0;
    double lSum = 0.0;
    if (t[i + k - 1] - t[i] > 1e-8)
        lSum = (RefB(x, i, k - 1, t) + (x - t[i]) * RefDB(x, i, k - 1, t)) / (t[i + k - 1] - t[i]);
    if (t[i + k] - t[i + 1] > 1e-8)
        lSum += ((t[i + k] - x) * RefDB(x, i + 1, k - 1, t) - RefB(x, i + 1, k - 1, t)) / (t[i + k] - t[i + 1]);
    return lSum;
}

// Uneven in u and v on purpose of the comparisons: swapping the two directions or shifting an
// index changes the point. Writes three components only; the fourth keeps what the caller put
// there.
void Bumps(int u, int v, double* p) {
    p[0] = u + 0.3 * std::sin(1.7 * v);
    p[1] = v + 0.2 * std::cos(2.3 * u);
    p[2] = std::sin(0.9 * u + 0.4 * v * v);
}

// One surface's inputs, owned by the test.
struct Surface {
    // Point counts along U and V. The evaluator is handed raw pointers into the vectors below, so
    // they must outlive its evaluations and must not be resized between attaching and evaluating.
    int mU = 0, mV = 0;
    std::vector<double> mPoints, mWeights, mUKnots, mVKnots, mHomogeneous;
    Surface(int pU, int pV, std::function<void(int, int, double*)> const& pFn) : mU(pU), mV(pV) {
        // Four doubles per point, U running fastest. Filling with 1.0 sets the fourth component,
        // which pFn does not write.
        mPoints.assign(4 * static_cast<size_t>(pU) * pV, 1.0);
        for (int v = 0; v < pV; ++v)
            for (int u = 0; u < pU; ++u) pFn(u, v, &mPoints[4 * (static_cast<size_t>(v) * pU + u)]);
        mWeights.assign(static_cast<size_t>(pU) * pV, 1.0);
        // Three doubles per point, so point 1 has its y at index 4. The evaluator writes here; the
        // rational test reads that entry back as y times weight, 1 * sqrt(0.5).
        mHomogeneous.assign(3 * static_cast<size_t>(pU) * pV, 0.0);
    }
};

std::vector<double> Clamped(int pCount, int pOrder) {
    // Open uniform knots: order-fold ends, unit interior steps.
    std::vector<double> lKnots;
    for (int i = 0; i < pOrder; ++i) lKnots.push_back(0.0);
    // Gives pCount + pOrder knots and pCount - pOrder + 1 unit spans, provided pCount is at least
    // pOrder. Clamped(5, 3) is {0,0,0,1,2,3,3,3} with three spans; Clamped(4, 4) has no interior
    // knot and one span.
    for (int i = 1; i <= pCount - pOrder; ++i) lKnots.push_back(i);
    for (int i = 0; i < pOrder; ++i) lKnots.push_back(pCount - pOrder + 1);
    return lKnots;
}

std::vector<double> Uniform(int pLength) {
    std::vector<double> lKnots;
    for (int i = 0; i < pLength; ++i) lKnots.push_back(i);
    return lKnots;
}

// Sampled output, four doubles per sample with x (the U direction) running fastest. At does no
// range check, so the counts must be asserted before samples are read by fixed position.
struct Result {
    int mX = 0, mY = 0;
    std::vector<double> mPoints, mNormals;
    bool mOk = false;
    double const* At(int x, int y) const { return &mPoints[4 * (static_cast<size_t>(y) * mX + x)]; }
};

// Owns the evaluator and releases it through Destroy, also when an ASSERT leaves the test early.
// Hand it on by reference or through mE: a copy would call Destroy a second time on the same
// pointer.
struct Nurbs {
    KVYNNURBSurfaceEvaluator* mE;
    Nurbs(unsigned pU, unsigned pV) : mE(KVYNNURBSurfaceEvaluatorCreate(pU, pV)) {}
    ~Nurbs() { mE->Destroy(0); }
    KVYNNURBSurfaceEvaluator* operator->() { return mE; }
};

// The converter's calling order.
Result Sample(KVYNNURBSurfaceEvaluator& pE, Surface& pS, KVynWeightedMapping* pMapping = nullptr) {
    Result lR;
    pE.SetSourceArray(pS.mPoints.data(), pS.mU, pS.mV);
    // Array kinds as used here: 1 is the U knots, 2 the V knots, 0 the weights and 5 the
    // homogeneous points. Points and knots have to be attached before the counts are asked for,
    // since the counts follow from the spans, and the counts size the destinations.
    pE.SetAuxSourceArray(1, pS.mUKnots.data(), static_cast<unsigned>(pS.mUKnots.size()));
    pE.SetAuxSourceArray(2, pS.mVKnots.data(), static_cast<unsigned>(pS.mVKnots.size()));
    pE.SetAuxSourceArray(0, pS.mWeights.data(), static_cast<unsigned>(pS.mWeights.size()));
    pE.SetAuxSourceArray(5, pS.mHomogeneous.data(), static_cast<unsigned>(pS.mHomogeneous.size()));
    lR.mX = pE.GetCurvePointCountX();
    lR.mY = pE.GetCurvePointCountY();
    size_t const lCount = 4 * static_cast<size_t>(lR.mX) * lR.mY;
    // Filler value, so that a sample the evaluator leaves out stands out against computed ones.
    lR.mPoints.assign(lCount, -7.0);
    lR.mNormals.assign(lCount, -7.0);
    pE.SetDestinationArray(lR.mPoints.data());
    pE.SetDestinationNormalArray(lR.mNormals.data());
    lR.mOk = pE.EvaluateSurface(pMapping);
    return lR;
}

// Scales to unit length so that normals of two evaluators can be compared by direction. The input
// must not be the zero vector, which would give NaN.
void Normalised(double const* p, double* out) {
    double const l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    for (int i = 0; i < 3; ++i) out[i] = p[i] / l;
}

TEST(NurbSurfaceEvaluator, BasisMatchesGuardedRecursion) {
    std::mt19937 lRandom(1234);
    // Steps of 0, 1 or 2 from a fixed seed, so each run sees the same knots and a failure can be
    // repeated.
    std::uniform_int_distribution<int> lStep(0, 2);
    for (int lRound = 0; lRound < 10; ++lRound) {
        // Knots with repeats (steps of 0) and a span of 1e-9.
        std::vector<double> t(16);
        t[0] = 0;
        // Rounds 0, 4 and 8 set t[5] to t[4] + 1e-9. That gap is positive but below the 1e-8
        // guard, so it tells a threshold apart from a plain test for equal knots.
        for (size_t j = 1; j < t.size(); ++j) t[j] = t[j - 1] + (lRound % 4 == 0 && j == 5 ? 1e-9 : lStep(lRandom));
        for (unsigned k = 1; k <= 6; ++k)
            for (unsigned i = 0; i + k < t.size(); ++i)
                for (double x = -0.5; x < t.back() + 0.5; x += 0.43) {
                    // Compared without tolerance: the library has to reach the same double as the
                    // recursion, so reordering the arithmetic on either side can break this. The
                    // loop bound i + k < size keeps t[i + k], the highest knot read, inside the
                    // array, and x starts before the first knot and runs past the last.
                    EXPECT_EQ(Compute_Bik(x, i, k, t.data()), RefB(x, i, k, t.data())) << k << " " << i << " " << x;
                    EXPECT_EQ(Compute_dBik(x, i, k, t.data()), RefDB(x, i, k, t.data())) << k << " " << i;
                }
    }
    // One cubic Bezier span. At 0.5 the Bernstein values are 1/8, 3/8, 3/8, 1/8, and the slope of
    // the first, -3 * (1 - x)^2, is -0.75. A null knot array yields 0 instead of being read.
    double t[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    double const kBernstein[4] = {0.125, 0.375, 0.375, 0.125};
    for (unsigned i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(Compute_Bik(0.5, i, 4, t), kBernstein[i]);
    EXPECT_DOUBLE_EQ(Compute_dBik(0.5, 0, 4, t), -0.75);
    EXPECT_EQ(Compute_Bik(0.5, 0, 4, nullptr), 0.0);
}

TEST(NurbSurfaceEvaluator, SpanCount) {
    Nurbs lE(4, 4);
    // Only spans between t[order - 1] and t[length - order] count, and only if wider than the
    // guard. The twelve uniform knots at order 4 leave 3 to 8, five spans; {0,0,0,0,1,1,2,2,2,2}
    // leaves 0-1, 1-1 and 1-2, of which two are non-empty. The 1e-9 step is not counted either.
    struct Case {
        std::vector<double> mKnots;
        unsigned mOrder, mSpans;
    } const kCases[] = {
        {{0, 0, 0, 0, 1, 1, 1, 1}, 4, 1},
        {{0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, 4, 3},
        {{0, 0, 0, 0, 1, 1, 2, 2, 2, 2}, 4, 2},
        {{0, 0, 1, 1, 2, 2}, 2, 2},
        {{0, 0, 0, 1e-9, 1, 1, 1}, 3, 1},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 4, 5},
        {{0, 0, 0, 0}, 4, 0},
    };
    for (Case const& c : kCases) {
        std::vector<double> lKnots = c.mKnots;
        EXPECT_EQ(lE->Find_Number_Of_Span(lKnots.data(), static_cast<unsigned>(lKnots.size()), c.mOrder), c.mSpans);
    }
    EXPECT_EQ(lE->Find_Number_Of_Span(nullptr, 8, 4), 0u);
    double lShort[2] = {0, 1};
    // Fewer knots than the order cannot bound a span, so the answer is 0.
    EXPECT_EQ(lE->Find_Number_Of_Span(lShort, 2, 4), 0u);
}

TEST(NurbSurfaceEvaluator, OpenBicubicLiesOnBezierPatch) {
    Surface lS(4, 4, Bumps);
    lS.mUKnots = lS.mVKnots = {0, 0, 0, 0, 1, 1, 1, 1};
    Nurbs lE(4, 4);
    Result lR = Sample(*lE.mE, lS);
    ASSERT_TRUE(lR.mOk);
    // One span at the default step of 4 gives 4 samples plus the closing one of an open direction.
    ASSERT_EQ(lR.mX, 5);
    ASSERT_EQ(lR.mY, 5);
    EXPECT_EQ(lE->GetSpanCountU(), 1);
    // Parameter step of the evaluator. The 1e-8 puts the last sample at 4 / (4 + 1e-8), about 1 -
    // 2.5e-9, because at exactly 1 the half-open basis would be 0 throughout.
    double const lDelta = 1.0 / (4 + 1e-8);
    // Cubic Bernstein polynomial i. At t = 0 it relies on std::pow(0, 0) being 1, which makes
    // polynomial 0 equal 1 there.
    auto lBern = [](double t, int i) {
        double const c[4] = {1, 3, 3, 1};
        return c[i] * std::pow(t, i) * std::pow(1 - t, 3 - i);
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            double e[3] = {0, 0, 0};
            for (int v = 0; v < 4; ++v)
                for (int u = 0; u < 4; ++u)
                    for (int i = 0; i < 3; ++i)
                        e[i] += lBern(x * lDelta, u) * lBern(y * lDelta, v) * lS.mPoints[4 * (v * 4 + u) + i];
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(lR.At(x, y)[i], e[i], 1e-12) << x << "," << y;
        }
    // The last sample stays a hair inside the last span, not on its edge.
    EXPECT_NE(lR.At(4, 4)[0], lS.mPoints[4 * 15]);
    // The shortfall of about 2.5e-9 in the parameter, times the slope of the patch at its corner,
    // stays well below this tolerance.
    EXPECT_NEAR(lR.At(4, 4)[0], lS.mPoints[4 * 15], 1e-7);

    // Against the Bezier evaluator: 12 NURBS steps against 3 x 4 Bezier ones.
    lE->SetEvaluationStepU(12);
    lE->SetEvaluationStepV(12);
    Result lFine = Sample(*lE.mE, lS);
    KVYNSurfaceEvaluator* lBezier = VYNCreateGeneralUniformSurface(0, 0);
    // 13 x 13 samples of four doubles: both evaluators divide the patch into 12 steps each way, so
    // sample d means the same place in both apart from the hair in the step.
    std::vector<double> lBP(4 * 169), lBN(4 * 169);
    lBezier->SetSourceArray(lS.mPoints.data(), 4, 4);
    lBezier->SetDestinationArray(lBP.data());
    lBezier->SetDestinationNormalArray(lBN.data());
    ASSERT_TRUE(lFine.mOk);
    ASSERT_TRUE(lBezier->EvaluateSurface(nullptr));
    ASSERT_EQ(lFine.mX * lFine.mY, 169);
    for (int d = 0; d < 169; ++d) {
        double a[3], b[3];
        Normalised(&lFine.mNormals[4 * d], a);
        Normalised(&lBN[4 * d], b);
        // Points are compared as they are, normals only after scaling, so a differing normal
        // length does not count as a difference.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(lFine.mPoints[4 * d + i], lBP[4 * d + i], 1e-7) << d;
            EXPECT_NEAR(a[i], b[i], 1e-6) << d;
        }
    }
    lBezier->Destroy(0);
}

TEST(NurbSurfaceEvaluator, RationalQuarterCircleAndUniformWeightScale) {
    // A quarter-circle arc in U (order 3, middle weight sqrt(2)/2) swept
    // linearly along z.
    Surface lS(3, 2, [](int u, int v, double* p) {
        // The corner (1, 1) is where the end tangents meet. With weight sqrt(0.5) the middle of
        // the arc is x = (0.25 + 0.5 * 0.7071) / (0.5 + 0.5 * 0.7071) = 0.7071, and y is the same,
        // so the radius is 1. With weight 1 it would be 0.75 and off the circle.
        double const kArc[3][2] = {{1, 0}, {1, 1}, {0, 1}};
        p[0] = kArc[u][0];
        p[1] = kArc[u][1];
        p[2] = 2.0 * v;
    });
    // One weight per control point in the order of the points: the row at z = 0, then the row at z
    // = 2.
    lS.mWeights = {1, std::sqrt(0.5), 1, 1, std::sqrt(0.5), 1};
    lS.mUKnots = {0, 0, 0, 1, 1, 1};
    lS.mVKnots = {0, 0, 1, 1};
    Nurbs lE(3, 2);
    lE->SetEvaluationStepU(8);
    Result lR = Sample(*lE.mE, lS);
    ASSERT_TRUE(lR.mOk);
    ASSERT_EQ(lR.mX, 9);
    for (int y = 0; y < lR.mY; ++y)
        for (int x = 0; x < lR.mX; ++x) {
            double const* p = lR.At(x, y);
            EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 1e-12) << x;
            // Normals lie in the xy plane, along the radius.
            double const* n = &lR.mNormals[4 * (static_cast<size_t>(y) * lR.mX + x)];
            EXPECT_NEAR(n[2], 0.0, 1e-12);
            // The z part of the cross product of normal and position: zero when the two are
            // parallel, whichever way the normal points.
            EXPECT_NEAR(n[0] * p[1] - n[1] * p[0], 0.0, 1e-9);
        }
    // The homogeneous points went to the caller's kind-5 array.
    EXPECT_DOUBLE_EQ(lS.mHomogeneous[4], std::sqrt(0.5));

    // All weights times one factor: the same surface.
    Surface lScaled = lS;
    // The factor appears in both numerator and denominator of the rational quotient and cancels,
    // for the points as well as for the normals.
    for (double& w : lScaled.mWeights) w *= 3.7;
    Nurbs lE2(3, 2);
    lE2->SetEvaluationStepU(8);
    Result lR2 = Sample(*lE2.mE, lScaled);
    ASSERT_TRUE(lR2.mOk);
    for (size_t i = 0; i < lR.mPoints.size(); ++i) {
        EXPECT_NEAR(lR2.mPoints[i], lR.mPoints[i], 1e-12);
        EXPECT_NEAR(lR2.mNormals[i], lR.mNormals[i], 1e-12);
    }
}

TEST(NurbSurfaceEvaluator, NewWeightsReachTheNextEvaluation) {
    Surface lS(4, 4, Bumps);
    lS.mUKnots = lS.mVKnots = {0, 0, 0, 0, 1, 1, 1, 1};
    Nurbs lE(4, 4);
    // The evaluator keeps pointing at the buffers inside lAfter, since returning the Result leaves
    // the vector storage where it is. The second evaluation below therefore overwrites these same
    // arrays.
    Result lAfter = Sample(*lE.mE, lS);
    ASSERT_TRUE(lAfter.mOk);
    // New weight values in place after the tables were built; nothing else
    // changes.
    for (double& w : lS.mWeights) w *= 5.0;
    // A common factor alone would leave the surface unchanged and prove nothing. Doubling one
    // weight to 10 against 5 elsewhere changes the shape, so stale weights would show.
    lS.mWeights[5] *= 2.0;
    ASSERT_TRUE(lE->EvaluateSurface(nullptr));
    Nurbs lFresh(4, 4);
    Result lExpected = Sample(*lFresh.mE, lS);
    ASSERT_TRUE(lExpected.mOk);
    // Exact equality: evaluating again with changed weights has to give the same doubles as a new
    // evaluator that never saw the old ones.
    EXPECT_EQ(lAfter.mPoints, lExpected.mPoints);
    EXPECT_EQ(lAfter.mNormals, lExpected.mNormals);
}

TEST(NurbSurfaceEvaluator, RepeatedInteriorKnotSkipsWindow) {
    // Order 2 in U with knot 1 doubled: two spans, the second starting at
    // control point 2.
    Surface lS(4, 2, [](int u, int v, double* p) {
        // Squares give the control points x = 0, 1, 4, 9, so the value alone tells which point a
        // sample sits on.
        p[0] = u * u;
        p[1] = v;
        p[2] = u;
    });
    lS.mUKnots = {0, 0, 1, 1, 2, 2};
    lS.mVKnots = {0, 0, 1, 1};
    Nurbs lE(2, 2);
    Result lR = Sample(*lE.mE, lS);
    ASSERT_TRUE(lR.mOk);
    // Two spans of 4 samples plus the closing one. Samples 0 to 3 run from P0 towards P1; sample 4
    // opens the second span, which blends P2 and P3, so the surface jumps from near 1 to 4.
    ASSERT_EQ(lR.mX, 9);
    EXPECT_EQ(lE->GetSpanCountU(), 2);
    EXPECT_DOUBLE_EQ(lR.At(0, 0)[0], 0.0);  // P0
    EXPECT_DOUBLE_EQ(lR.At(4, 0)[0], 4.0);  // P2, not P1
    EXPECT_NEAR(lR.At(8, 0)[0], 9.0, 1e-7);  // towards P3
    for (int x = 0; x < 4; ++x) EXPECT_LE(lR.At(x, 0)[0], 1.0);
}

TEST(NurbSurfaceEvaluator, PeriodicDirectionWrapsAndMatchesUniformBSpline) {
    int const n = 5, s = 4;
    Surface lS(n, 4, Bumps);
    // A closed direction takes count + 2 * order - 1 knots, here 5 + 8 - 1 = 12. At order 4 these
    // bound the spans from 3 to 8, one for each control point.
    lS.mUKnots = Uniform(n + 2 * 4 - 1);
    lS.mVKnots = Clamped(4, 4);
    Nurbs lE(4, 4);
    lE->SetEvaluationModeU(1);
    lE->SetEvaluationStepU(s);
    // Sized for 20 control points and 5 * 4 * 5 = 100 samples. The closed direction has no closing
    // sample, as that would repeat the first one.
    KVynWeightedMapping lMapping(n * 4, n * s * 5);
    Result lR = Sample(*lE.mE, lS, &lMapping);
    ASSERT_TRUE(lR.mOk);
    ASSERT_EQ(lR.mX, n * s);
    ASSERT_EQ(lR.mY, 5);
    EXPECT_EQ(lE->GetSpanCountU(), n);
    // Span j starts at (P[j] + 4 P[j+1] + P[j+2]) / 6 on row 0, indices mod n.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < 3; ++i) {
            double const e = (lS.mPoints[4 * j + i] + 4 * lS.mPoints[4 * ((j + 1) % n) + i] +
                              lS.mPoints[4 * ((j + 2) % n) + i]) / 6;
            EXPECT_NEAR(lR.At(j * s, 0)[i], e, 1e-12) << j;
        }
    // Contributions of each point add up to W (1 with unit weights); the
    // last span draws on the first three control points.
    for (int d = 0; d < lR.mX * lR.mY; ++d)
        EXPECT_NEAR(lMapping.GetRelationSum(KVynWeightedMapping::kDestinationSet, d, false), 1.0, 1e-12);
    std::vector<int> lSources;
    // Last sample of row 0, in span 4. Its window is points 4, 5, 6, 7, which wraps modulo 5 to 4,
    // 0, 1, 2. On row 0 the clamped V basis is 1, 0, 0, 0, so no point from another row is
    // expected in the list.
    int const lLast = n * s - 1;
    for (int r = 0; r < lMapping.GetRelationCount(KVynWeightedMapping::kDestinationSet, lLast); ++r)
        lSources.push_back(lMapping.GetRelation(KVynWeightedMapping::kDestinationSet, lLast, r).index);
    // Sorted because the order in which relations are stored is no part of what is checked.
    std::sort(lSources.begin(), lSources.end());
    EXPECT_EQ(lSources, (std::vector<int>{0, 1, 2, 4}));

    // The same closed chain through the uniform evaluator: equal up to the
    // hair by which the NURBS steps fall short.
    // V: one Bezier segment sampled 4 times, as the clamped knots give.
    KVYNSurfaceEvaluator* lUniform = VYNCreateGeneralUniformSurface(3, 0);
    lUniform->SetAfterStepV(1);
    lUniform->SetEvaluationModeU(1);
    lUniform->SetEvaluationStepU(s);
    lUniform->SetSourceArray(lS.mPoints.data(), n, 4);
    ASSERT_EQ(lUniform->GetCurvePointCountX(), n * s);
    ASSERT_EQ(lUniform->GetCurvePointCountY(), 5);
    std::vector<double> lP(lR.mPoints.size()), lN(lR.mPoints.size());
    lUniform->SetDestinationArray(lP.data());
    lUniform->SetDestinationNormalArray(lN.data());
    ASSERT_TRUE(lUniform->EvaluateSurface(nullptr));
    for (size_t i = 0; i < lP.size(); i += 4)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(lR.mPoints[i + c], lP[i + c], 1e-7) << i / 4;
    lUniform->Destroy(0);
}

TEST(NurbSurfaceEvaluator, ContributionsSumToWeightSum) {
    Surface lS(5, 4, Bumps);
    lS.mUKnots = Clamped(5, 3);
    lS.mVKnots = Clamped(4, 4);
    // The index modulo 5 is the U column, so the weights run 0.5, 0.75, 1, 1.25, 1.5 along U and
    // are the same in each row.
    for (size_t i = 0; i < lS.mWeights.size(); ++i) lS.mWeights[i] = 0.5 + 0.25 * (i % 5);
    Nurbs lE(3, 4);
    lE->SetEvaluationStepU(3);
    lE->SetEvaluationStepV(2);
    // Points and knots go in first only to learn the sample count, which the mapping needs at
    // construction: 3 spans * 3 + 1 = 10 by 1 * 2 + 1 = 3, so 30. Sample attaches everything
    // again, this time with lengths.
    lE->SetSourceArray(lS.mPoints.data(), 5, 4);
    lE->SetAuxSourceArray(1, lS.mUKnots.data());
    lE->SetAuxSourceArray(2, lS.mVKnots.data());
    int const lCount = lE->GetCurvePointCountX() * lE->GetCurvePointCountY();
    KVynWeightedMapping lMapping(20, lCount);
    Result lR = Sample(*lE.mE, lS, &lMapping);
    ASSERT_TRUE(lR.mOk);
    for (int d = 0; d < lCount; ++d) {
        double lW = 0.0, lRebuilt[3] = {0, 0, 0};
        for (int r = 0; r < lMapping.GetRelationCount(KVynWeightedMapping::kDestinationSet, d); ++r) {
            auto lRel = lMapping.GetRelation(KVynWeightedMapping::kDestinationSet, d, r);
            // Each relation carries basis U * basis V * weight, not yet divided by the sum W. That
            // is why the rebuilt point needs the division by lW.
            lW += lRel.weight;
            for (int i = 0; i < 3; ++i) lRebuilt[i] += lRel.weight * lS.mPoints[4 * lRel.index + i];
        }
        // Normalised, the contributions rebuild the point.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(lRebuilt[i] / lW, lR.mPoints[4 * d + i], 1e-12);
        // The basis values are non-negative and add up to 1, so W is an average of the weights and
        // cannot drop below the smallest, 0.5. The first sample sits right on that bound, hence
        // the slack.
        EXPECT_GT(lW, 0.5 - 1e-12);
    }
}

TEST(NurbSurfaceEvaluator, RefusedSetups) {
    struct Case {
        char const* mName;
        // Spoils one thing in a setup that is otherwise valid. It runs before the arrays are
        // attached, so it may resize vectors or change the point counts.
        std::function<void(Surface&, KVYNNURBSurfaceEvaluator&)> mSetup;
        int mError;
    } const kCases[] = {
        {"order above the highest",
         [](Surface&, KVYNNURBSurfaceEvaluator& e) { e.SetOrderU(KVYNNURBSurfaceEvaluator::kMaxNurbOrder + 1); },
         KVYNSurfaceEvaluator::eBadOrder},
        {"order 0", [](Surface&, KVYNNURBSurfaceEvaluator& e) { e.SetOrderV(0); }, KVYNSurfaceEvaluator::eBadOrder},
        {"step 0", [](Surface&, KVYNNURBSurfaceEvaluator& e) { e.SetEvaluationStepV(0); },
         KVYNSurfaceEvaluator::eZeroStep},
        {"fewer points than the order", [](Surface& s, KVYNNURBSurfaceEvaluator&) { s.mU = 3; },
         KVYNSurfaceEvaluator::eTooFewPoints},
        {"single row", [](Surface& s, KVYNNURBSurfaceEvaluator& e) {
             // Order 1 in V keeps the single row from being fewer points than the order, so the
             // refusal has to come from the row count itself.
             s.mV = 1;
             e.SetOrderV(1);
         },
         KVYNSurfaceEvaluator::eTooFewPoints},
        {"short knot array", [](Surface& s, KVYNNURBSurfaceEvaluator&) { s.mUKnots.resize(7); },
         KVYNSurfaceEvaluator::eBadKnots},
        {"decreasing knots", [](Surface& s, KVYNNURBSurfaceEvaluator&) { s.mVKnots[4] = -1; },
         KVYNSurfaceEvaluator::eBadKnots},
        {"NaN knot", [](Surface& s, KVYNNURBSurfaceEvaluator&) { s.mUKnots[7] = std::numeric_limits<double>::quiet_NaN(); },
         KVYNSurfaceEvaluator::eBadKnots},
        {"no span", [](Surface& s, KVYNNURBSurfaceEvaluator&) { s.mUKnots.assign(8, 2.0); },
         KVYNSurfaceEvaluator::eBadKnots},
        {"weight 0", [](Surface& s, KVYNNURBSurfaceEvaluator&) { s.mWeights[6] = 0.0; },
         KVYNSurfaceEvaluator::eBadWeights},
        {"negative weight", [](Surface& s, KVYNNURBSurfaceEvaluator&) { s.mWeights[0] = -1.0; },
         KVYNSurfaceEvaluator::eBadWeights},
        {"infinite weight",
         [](Surface& s, KVYNNURBSurfaceEvaluator&) { s.mWeights[3] = std::numeric_limits<double>::infinity(); },
         KVYNSurfaceEvaluator::eBadWeights},
        {"short weight array", [](Surface& s, KVYNNURBSurfaceEvaluator&) { s.mWeights.resize(15); },
         KVYNSurfaceEvaluator::eBadWeights},
        {"huge step", [](Surface&, KVYNNURBSurfaceEvaluator& e) { e.SetEvaluationStepU(0xFFFFFFFFu); },
         KVYNSurfaceEvaluator::eTooManyPoints},
        {"closed single sample",
         [](Surface& s, KVYNNURBSurfaceEvaluator& e) {
             // Two points at order 2, closed, need 2 + 4 - 1 = 5 knots. Of the spans 1-2 and 2-2
             // only the first is non-empty, and with step 1 and no closing sample U is left with a
             // single sample.
             e.SetOrderU(2);
             e.SetEvaluationModeU(1);
             e.SetEvaluationStepU(1);
             s.mU = 2;
             s.mUKnots = {0, 1, 2, 2, 2};
         },
         KVYNSurfaceEvaluator::eTooFewPoints},
    };
    for (Case const& c : kCases) {
        Surface lS(4, 4, Bumps);
        lS.mUKnots = lS.mVKnots = {0, 0, 0, 0, 1, 1, 1, 1};
        Nurbs lE(4, 4);
        c.mSetup(lS, *lE.mE);
        std::vector<double> lPoints(64, -7.0), lNormals(64, -7.0);
        lE->SetSourceArray(lS.mPoints.data(), lS.mU, lS.mV);
        lE->SetAuxSourceArray(1, lS.mUKnots.data(), static_cast<unsigned>(lS.mUKnots.size()));
        lE->SetAuxSourceArray(2, lS.mVKnots.data(), static_cast<unsigned>(lS.mVKnots.size()));
        lE->SetAuxSourceArray(0, lS.mWeights.data(), static_cast<unsigned>(lS.mWeights.size()));
        lE->SetDestinationArray(lPoints.data());
        lE->SetDestinationNormalArray(lNormals.data());
        KVynWeightedMapping lMapping(16, 16);
        // A refusal has to come before any output: besides the error code, both destination arrays
        // keep their filler and the mapping stays without relations.
        EXPECT_FALSE(lE->EvaluateSurface(&lMapping)) << c.mName;
        EXPECT_EQ(lE->GetError().GetLastErrorID(), c.mError) << c.mName;
        EXPECT_EQ(lPoints, std::vector<double>(64, -7.0)) << c.mName;
        EXPECT_EQ(lNormals, std::vector<double>(64, -7.0)) << c.mName;
        EXPECT_EQ(lMapping.GetTotalRelationCount(), 0) << c.mName;
    }
    // No knots at all.
    Nurbs lE(4, 4);
    Surface lS(4, 4, Bumps);
    lE->SetSourceArray(lS.mPoints.data(), 4, 4);
    // Asking for a count already checks the knots: it returns 0 and records the error without any
    // call to EvaluateSurface.
    EXPECT_EQ(lE->GetCurvePointCountX(), 0);
    EXPECT_EQ(lE->GetError().GetLastErrorID(), KVYNSurfaceEvaluator::eBadKnots);
}

TEST(NurbSurfaceEvaluator, FineStepsOnOnePatch) {
    // 201 x 201 samples of one bicubic span: the tables hold one row of
    // values per sample and direction, not per sample pair.
    Surface lS(4, 4, Bumps);
    lS.mUKnots = lS.mVKnots = {0, 0, 0, 0, 1, 1, 1, 1};
    Nurbs lE(4, 4);
    lE->SetEvaluationStepU(200);
    lE->SetEvaluationStepV(200);
    Result lR = Sample(*lE.mE, lS);
    ASSERT_TRUE(lR.mOk);
    ASSERT_EQ(lR.mX, 201);
    ASSERT_EQ(lR.mY, 201);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(lR.At(0, 0)[i], lS.mPoints[i], 1e-12);
        // Offset 60 is control point 15, the far corner. The first sample hits its corner at
        // parameter 0, while the last stops just short of 1 and so gets the wider tolerance.
        EXPECT_NEAR(lR.At(200, 200)[i], lS.mPoints[60 + i], 1e-7);
    }
}

// Sample parameters of one direction as the evaluator walks it: step
// samples per non-empty span, the last span of an open chain one more.
std::vector<double> SpanSamples(std::vector<double> const& t, unsigned k, unsigned pStep) {
    std::vector<double> lOut;
    std::vector<size_t> lSpans;
    // Walks the spans from t[j - 1] to t[j] inside the valid range. For {0,0,0,1,2,3,3,3} and
    // order 3, j runs from 3 to 5, giving 0-1, 1-2 and 2-3; step 2 then yields 2 + 2 + 3 = 7
    // samples.
    for (size_t j = k; j + k <= t.size(); ++j)
        if (t[j] - t[j - 1] > 1e-8) lSpans.push_back(j);
    for (size_t s = 0; s < lSpans.size(); ++s) {
        double const a = t[lSpans[s] - 1], b = t[lSpans[s]];
        unsigned const m = pStep + (s + 1 == lSpans.size() ? 1 : 0);
        double x = a;
        // The 1e-8 keeps the closing sample below b. On b itself each RefB would be 0 and the
        // rational sum that uses these samples would become 0 / 0.
        for (unsigned q = 0; q < m; ++q, x += (b - a) / (pStep + 1e-8)) lOut.push_back(x);
    }
    return lOut;
}

TEST(NurbSurfaceEvaluator, OrdersAboveFourMatchTheRationalSum) {
    // Orders 5 to 7 with several spans and uneven weights: every sample is
    // the full rational sum over all control points of the guarded basis.
    struct Case {
        int mU, mV;
        unsigned mOrderU, mOrderV, mStep;
    } const kCases[] = {{7, 8, 5, 6, 3}, {5, 5, 5, 5, 4}, {9, 4, 7, 2, 2}};
    for (Case const& c : kCases) {
        Surface lS(c.mU, c.mV, Bumps);
        std::mt19937 lRandom(77);
        std::uniform_real_distribution<double> lWeight(0.5, 2.0);
        for (double& w : lS.mWeights) w = lWeight(lRandom);
        lS.mUKnots = Clamped(c.mU, static_cast<int>(c.mOrderU));
        lS.mVKnots = Clamped(c.mV, static_cast<int>(c.mOrderV));
        Nurbs lE(c.mOrderU, c.mOrderV);
        lE->SetEvaluationStepU(c.mStep);
        lE->SetEvaluationStepV(c.mStep);
        // The second size is only an upper bound; the largest case here has 10 x 10 samples.
        KVynWeightedMapping lMapping(c.mU * c.mV, 4096);
        Result lR = Sample(*lE.mE, lS, &lMapping);
        ASSERT_TRUE(lR.mOk) << c.mOrderU << " " << lE->GetError().GetLastErrorString();
        std::vector<double> const lUs = SpanSamples(lS.mUKnots, c.mOrderU, c.mStep);
        std::vector<double> const lVs = SpanSamples(lS.mVKnots, c.mOrderV, c.mStep);
        ASSERT_EQ(lR.mX, static_cast<int>(lUs.size()));
        ASSERT_EQ(lR.mY, static_cast<int>(lVs.size()));
        for (int y = 0; y < lR.mY; ++y)
            for (int x = 0; x < lR.mX; ++x) {
                // Weighted x, y, z and, last, the weight sum W that divides them.
                double lSum[4] = {0, 0, 0, 0};
                // Runs over all control points, not just the window of the span. Points outside
                // the window add 0, so a window placed wrongly by the evaluator shows as a
                // difference.
                for (int v = 0; v < c.mV; ++v)
                    for (int u = 0; u < c.mU; ++u) {
                        size_t const i = static_cast<size_t>(v) * c.mU + u;
                        double const b = RefB(lUs[static_cast<size_t>(x)], u, c.mOrderU, lS.mUKnots.data()) *
                                         RefB(lVs[static_cast<size_t>(y)], v, c.mOrderV, lS.mVKnots.data()) *
                                         lS.mWeights[i];
                        for (int k = 0; k < 3; ++k) lSum[k] += b * lS.mPoints[4 * i + k];
                        lSum[3] += b;
                    }
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(lR.At(x, y)[k], lSum[k] / lSum[3], 1e-12) << x << " " << y;
                // The mapping's contributions add up to the weight sum.
                double lW = 0.0;
                int const d = y * lR.mX + x;
                for (int r = 0; r < lMapping.GetRelationCount(KVynWeightedMapping::kDestinationSet, d); ++r)
                    lW += lMapping.GetRelation(KVynWeightedMapping::kDestinationSet, d, r).weight;
                EXPECT_NEAR(lW, lSum[3], 1e-12);
            }
    }
}

TEST(NurbSurfaceEvaluator, HighestOrderEvaluates) {
    // One span of order 1024 along U over evenly spaced points: a curve of
    // degree 1023 that reproduces its parameter exactly (x = t), sampled
    // without recursion or stack scratch.
    unsigned const k = KVYNNURBSurfaceEvaluator::kMaxNurbOrder;
    Surface lS(static_cast<int>(k), 2, [](int u, int v, double* p) {
        // Control values spaced evenly from 0 to 1 make a Bernstein sum return its own parameter,
        // so the expected x is known without evaluating the basis.
        p[0] = u / double(k - 1);
        p[1] = v;
        p[2] = 5.0;
    });
    lS.mUKnots = Clamped(static_cast<int>(k), static_cast<int>(k));
    lS.mVKnots = {0, 0, 1, 1};
    Nurbs lE(k, 2);
    lE->SetEvaluationStepU(2);
    lE->SetEvaluationStepV(1);
    Result lR = Sample(*lE.mE, lS);
    ASSERT_TRUE(lR.mOk) << lE->GetError().GetLastErrorString();
    ASSERT_EQ(lR.mX, 3);
    ASSERT_EQ(lR.mY, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Samples at 0, about 0.5 and just under 1. V has one step, so its second sample lies
            // at 1 / (1 + 1e-8), about 1 - 1e-8.
            EXPECT_NEAR(lR.At(x, y)[0], x / (2 + 1e-8), 1e-9);
            EXPECT_NEAR(lR.At(x, y)[1], y == 0 ? 0.0 : 1.0 - 1e-8, 1e-7);
            EXPECT_NEAR(lR.At(x, y)[2], 5.0, 1e-9);
        }
    double t[2 * KVYNNURBSurfaceEvaluator::kMaxNurbOrder];
    for (unsigned i = 0; i < 2 * k; ++i) t[i] = i < k ? 0.0 : 1.0;
    // Bernstein end values of the free functions at the highest order.
    EXPECT_DOUBLE_EQ(Compute_Bik(0.0, 0, k, t), 1.0);
    EXPECT_DOUBLE_EQ(Compute_Bik(0.0, 1, k, t), 0.0);
    // One order above the highest gives 0. The call stays within the 2 * k knots of t.
    EXPECT_EQ(Compute_Bik(0.0, 0, k + 1, t), 0.0);
}

TEST(NurbSurfaceEvaluator, WorkOutOfProportionRefused) {
    // Order 1024 over 3000 points and step 4: some 8000 samples of 1024
    // functions each, billions of terms from a file of a few thousand
    // points. Refused before anything is built or written.
    int const n = 3000;
    unsigned const k = KVYNNURBSurfaceEvaluator::kMaxNurbOrder;
    Surface lS(n, 2, Bumps);
    lS.mUKnots = Clamped(n, static_cast<int>(k));
    lS.mVKnots = {0, 0, 1, 1};
    Nurbs lE(k, 2);
    lE->SetSourceArray(lS.mPoints.data(), n, 2);
    lE->SetAuxSourceArray(1, lS.mUKnots.data(), static_cast<unsigned>(lS.mUKnots.size()));
    lE->SetAuxSourceArray(2, lS.mVKnots.data(), static_cast<unsigned>(lS.mVKnots.size()));
    lE->SetAuxSourceArray(0, lS.mWeights.data(), static_cast<unsigned>(lS.mWeights.size()));
    int const X = lE->GetCurvePointCountX();
    int const Y = lE->GetCurvePointCountY();
    // 3000 - 1024 + 1 = 1977 spans of 4 samples plus one make 7909. The count is still reported;
    // only EvaluateSurface turns the work down.
    ASSERT_GT(X, 7000);
    // Full-size destinations, with the normals starting as a copy of the filled points.
    std::vector<double> lPoints(4 * static_cast<size_t>(X) * Y, -7.0), lNormals(lPoints);
    lE->SetDestinationArray(lPoints.data());
    lE->SetDestinationNormalArray(lNormals.data());
    EXPECT_FALSE(lE->EvaluateSurface(nullptr));
    EXPECT_EQ(lE->GetError().GetLastErrorID(), KVYNSurfaceEvaluator::eTooMuchWork);
    EXPECT_EQ(lPoints[0], -7.0);
}

}  // namespace
