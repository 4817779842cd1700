/*
 * Tabulates B-spline basis functions and their derivatives for each direction of a NURBS surface,
 * then hands weighted control points to the evaluation. Knots and weights come in through
 * SetAuxSourceArray; CountNurbPoints checks one direction and derives its span and sample counts,
 * and BuildAxis fills that direction's tables from them. Both axes must be built before
 * EvaluateSurfaceExactNormal or ComputeBlendingFactor will run. The cached point counts and span
 * counts are shared state: replacing a source array drops the cached point counts, so the next
 * query validates again.
 */
#include "attributes/kvynnurbsurfaceevaluator.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>


namespace vynsdk_400 {

namespace {

// Knot differences up to this length count as zero, both when spans are counted and when a
// difference would be a divisor. The span count and the walk in BuildAxis must use the same limit,
// or they would disagree on the samples.
double const kShortest = 1e-8;

inline bool Inside(double pX, double const* pKnots, unsigned int pI) {
    // Half-open, so a value on an inner knot belongs to one interval only and a repeated knot
    // forms an interval that holds nothing. A value equal to the last knot lies in no interval.
    return pKnots[pI] <= pX && pX < pKnots[pI + 1];
}

// Raises the order-1 indicators of functions i .. i + pCount - 1 level by
// level up to order k, leaving functions i .. i + pCount - k of order k at
// the front; with pD the derivatives go along (product rule). Each value is
// formed by the same terms, guards and operation order as the textbook
// recursion, without recursing: pCount = k gives one function, 2k - 1 the k
// functions that are non-zero on a span, at O(k^2) for all of them.
void RaiseOrder(double pX, unsigned int pI, unsigned int pK, unsigned int pCount, double const* pKnots, double* pN,
                double* pD) {
    // The caller must supply knots pI to pI + pCount. With knots 0 0 1 1, order 2, pCount 3 and pX
    // 0.25, the indicators are 0 1 0; the next level leaves 0.75 and 0.25 at the front, with
    // slopes -1 and 1.
    for (unsigned int j = 0; j < pCount; ++j) {
        pN[j] = Inside(pX, pKnots, pI + j) ? 1.0 : 0.0;
        if (pD) pD[j] = 0.0;
    }
    for (unsigned int p = 2; p <= pK; ++p) {
        // Working in place is possible because entry j needs only the lower-order entries j and j
        // + 1, and j + 1 has not been overwritten yet when j runs upwards.
        for (unsigned int j = 0; j + p <= pCount; ++j) {
            unsigned int const i = pI + j;
            double lValue = 0.0, lSlope = 0.0;
            double const lLeft = pKnots[i + p - 1] - pKnots[i];
            double const lRight = pKnots[i + p] - pKnots[i + 1];
            // A term over a zero-length knot difference is dropped, which is the usual reading of
            // 0/0 as 0 for repeated knots.
            if (lLeft > kShortest) {
                lValue = (pX - pKnots[i]) / lLeft * pN[j];
                if (pD) lSlope = (pN[j] + (pX - pKnots[i]) * pD[j]) / lLeft;
            }
            if (lRight > kShortest) {
                lValue += (pKnots[i + p] - pX) / lRight * pN[j + 1];
                if (pD) lSlope += ((pKnots[i + p] - pX) * pD[j + 1] - pN[j + 1]) / lRight;
            }
            // Stored only now, because both slope terms above still need the lower-order values.
            pN[j] = lValue;
            if (pD) pD[j] = lSlope;
        }
    }
}

// One function of order pK; a small order on the stack, a high one on the
// heap (a thread's stack need not hold 16 KB of scratch).
double OneBasis(double pX, unsigned int pI, unsigned int pK, double const* pKnots, bool pDerivative) {
    unsigned int const kOnStack = 32;
    double lN[kOnStack], lD[kOnStack];
    std::unique_ptr<double[]> lHeap;
    double* lValues = lN;
    double* lSlopes = lD;
    if (pK > kOnStack) {
        lHeap.reset(new (std::nothrow) double[2 * static_cast<size_t>(pK)]);
        if (!lHeap) return 0.0;
        lValues = lHeap.get();
        lSlopes = lValues + pK;
    }
    // With as many indicators as the order, the triangle narrows to a single function, left in
    // entry 0.
    RaiseOrder(pX, pI, pK, pK, pKnots, lValues, pDerivative ? lSlopes : nullptr);
    return pDerivative ? lSlopes[0] : lValues[0];
}

}  // namespace

double Compute_Bik(double pX, unsigned int pI, unsigned int pK, double* pKnots) {
    // No knot count is passed, so the caller must guarantee that knots pI to pI + pK can be read,
    // and pI + 1 in any case.
    if (!pKnots || pK > KVYNNURBSurfaceEvaluator::kMaxNurbOrder) return 0.0;
    if (pK < 2) return Inside(pX, pKnots, pI) ? 1.0 : 0.0;
    return OneBasis(pX, pI, pK, pKnots, false);
}

double Compute_dBik(double pX, unsigned int pI, unsigned int pK, double* pKnots) {
    // A function of order 1 is constant on its interval, so its derivative is taken as 0 there and
    // at the jumps.
    if (!pKnots || pK < 2 || pK > KVYNNURBSurfaceEvaluator::kMaxNurbOrder) return 0.0;
    return OneBasis(pX, pI, pK, pKnots, true);
}

KVYNNURBSurfaceEvaluator::KVYNNURBSurfaceEvaluator()
    : mWeights(nullptr), mHomogeneousPoints(nullptr), mAux3(nullptr), mAux4(nullptr), mUKnots(nullptr),
      mVKnots(nullptr), mWeightCount(0), mUKnotCount(0), mVKnotCount(0), mHomogeneousCount(0), mSpanCountU(0),
      mSpanCountV(0), mSampleCount(0), mOwnHomogeneousCount(0) {}

// The arrays given to SetAuxSourceArray are borrowed: nothing is deleted here, and they must
// outlive their use by the evaluator.
KVYNNURBSurfaceEvaluator::~KVYNNURBSurfaceEvaluator() {}

KVYNNURBSurfaceEvaluator* KVYNNURBSurfaceEvaluatorCreate(unsigned int pUOrder, unsigned int pVOrder) {
    KVYNNURBSurfaceEvaluator* lEvaluator = new (std::nothrow) KVYNNURBSurfaceEvaluator();
    // Null means memory was short. The range of the orders is checked later, when CountNurbPoints
    // runs.
    if (!lEvaluator) return nullptr;
    lEvaluator->SetOrderU(pUOrder);
    lEvaluator->SetOrderV(pVOrder);
    return lEvaluator;
}

// A count of 0 means the length is unknown; the length checks are then skipped and the caller
// answers for the size.
void KVYNNURBSurfaceEvaluator::SetAuxSourceArray(int pKind, double* pArray) { SetAuxSourceArray(pKind, pArray, 0); }

void KVYNNURBSurfaceEvaluator::SetAuxSourceArray(int pKind, double* pArray, unsigned int pCount) {
    switch (pKind) {
        case eWeights:
            mWeights = pArray;
            mWeightCount = pCount;
            break;
        case eUKnots:
            mUKnots = pArray;
            mUKnotCount = pCount;
            // The basis tables are computed from the knots and go stale with them. Weights are in
            // no table, so they leave this flag alone.
            mTablesDirty = true;
            break;
        case eVKnots:
            mVKnots = pArray;
            mVKnotCount = pCount;
            mTablesDirty = true;
            break;
        case eAux3:
            mAux3 = pArray;
            break;
        case eAux4:
            mAux4 = pArray;
            break;
        case eHomogeneousPoints:
            mHomogeneousPoints = pArray;
            mHomogeneousCount = pCount;
            break;
        default:
            break;
    }
    // Zero means not counted yet, so the next count query checks the current arrays afresh.
    mPointCountX = 0;
    mPointCountY = 0;
}

unsigned int KVYNNURBSurfaceEvaluator::Find_Number_Of_Span(double* pKnots, unsigned int pKnotCount,
                                                           unsigned int pOrder) {
    if (!pKnots || pOrder == 0) return 0;
    unsigned int lSpans = 0;
    // Only the intervals from knot pOrder - 1 to knot pKnotCount - pOrder belong to the surface.
    // Order 4 with knots 0 0 0 0 1 2 2 3 3 3 3 tests j = 4 to 7 and finds 3 spans, the one between
    // the two 2s being empty. The 64-bit index keeps the sum from wrapping.
    for (uint64_t j = pOrder; j + pOrder <= pKnotCount; ++j) {
        if (pKnots[j] - pKnots[j - 1] > kShortest) ++lSpans;
    }
    return lSpans;
}

uint64_t KVYNNURBSurfaceEvaluator::KnotCount(bool pU) const {
    uint64_t const lN = pU ? mSourceCountU : mSourceCountV;
    uint64_t const lK = pU ? mOrderU : mOrderV;
    bool const lClosed = (pU ? mEvaluationModeU : mEvaluationModeV) == 1;
    // Four points of order 3 take 7 knots when open and 9 when closed.
    return lClosed ? lN + 2 * lK - 1 : lN + lK;
}

uint32_t KVYNNURBSurfaceEvaluator::CountNurbPoints(bool pU) {
    uint64_t const lN = pU ? mSourceCountU : mSourceCountV;
    uint64_t const lK = pU ? mOrderU : mOrderV;
    uint64_t const lS = pU ? mEvaluationStepU : mEvaluationStepV;
    bool const lClosed = (pU ? mEvaluationModeU : mEvaluationModeV) == 1;
    double* const lKnots = pU ? mUKnots : mVKnots;
    unsigned int const lGiven = pU ? mUKnotCount : mVKnotCount;
    int& lSpanCount = pU ? mSpanCountU : mSpanCountV;
    // Cleared first, so every failing return leaves 0 spans. BuildAxis reads this count, which is
    // set only on success.
    lSpanCount = 0;
    if (lK < 1 || lK > kMaxNurbOrder) {
        mError.SetLastErrorID(eBadOrder);
        return 0;
    }
    if (lS == 0) {
        mError.SetLastErrorID(eZeroStep);
        return 0;
    }
    if (lN < 2 || lN < lK) {
        mError.SetLastErrorID(eTooFewPoints);
        return 0;
    }
    // Order and point count are both bounded by now, which limits the knot length used by the scan
    // below.
    if (lN > kMaxSourceCount) {
        mError.SetLastErrorID(eTooManyPoints);
        return 0;
    }
    uint64_t const lL = KnotCount(pU);
    if (!lKnots || (lGiven != 0 && lGiven < lL)) {
        mError.SetLastErrorID(eBadKnots);
        return 0;
    }
    // The knots must be finite and must not decrease. Finiteness is tested by itself because a NaN
    // would pass the ordering comparison.
    for (uint64_t j = 0; j < lL; ++j) {
        if (!std::isfinite(lKnots[j]) || (j > 0 && lKnots[j] < lKnots[j - 1])) {
            mError.SetLastErrorID(eBadKnots);
            return 0;
        }
    }
    uint64_t const lSpans = Find_Number_Of_Span(lKnots, static_cast<unsigned int>(lL), static_cast<unsigned int>(lK));
    if (lSpans == 0) {
        mError.SetLastErrorID(eBadKnots);
        return 0;
    }
    // Three spans at step 5 give 15 samples when closed and 16 when open: an open chain needs its
    // end point, while a closed one returns to its first sample.
    uint64_t const lPoints = lSpans * lS + (lClosed ? 0 : 1);
    if (lPoints < 2) {
        mError.SetLastErrorID(eTooFewPoints);
        return 0;
    }
    if (lPoints > kMaxPointCount / 2) {
        mError.SetLastErrorID(eTooManyPoints);
        return 0;
    }
    lSpanCount = static_cast<int>(lSpans);
    return static_cast<uint32_t>(lPoints);
}

int KVYNNURBSurfaceEvaluator::GetCurvePointCountX() {
    // A failed count is 0 too, so it is not cached: each later call checks again and sets the
    // error again.
    if (mPointCountX == 0) mPointCountX = static_cast<int>(CountNurbPoints(true));
    return mPointCountX;
}

int KVYNNURBSurfaceEvaluator::GetCurvePointCountY() {
    if (mPointCountY == 0) mPointCountY = static_cast<int>(CountNurbPoints(false));
    return mPointCountY;
}

bool KVYNNURBSurfaceEvaluator::CheckSource() {
    uint64_t const lCount = static_cast<uint64_t>(mSourceCountU) * mSourceCountV;
    if (mWeights) {
        if (mWeightCount != 0 && mWeightCount < lCount) {
            mError.SetLastErrorID(eBadWeights);
            return false;
        }
        for (uint64_t i = 0; i < lCount; ++i) {
            // Written as a negated comparison so that NaN is refused along with zero and negative
            // weights; infinity is caught by the second test.
            if (!(mWeights[i] > 0.0) || !std::isfinite(mWeights[i])) {
                mError.SetLastErrorID(eBadWeights);
                return false;
            }
        }
    }
    mSampleCount = GetCurvePointCountX() * GetCurvePointCountY();
    return true;
}

uint32_t KVYNNURBSurfaceEvaluator::WindowWidth(bool pU) const { return pU ? mOrderU : mOrderV; }

bool KVYNNURBSurfaceEvaluator::BuildAxis(bool pU) {
    // Dropped before anything can fail, so a failed rebuild cannot leave older tables marked as
    // valid.
    mBuilt.mValid = false;
    // Unless the count is cached, this call also runs CountNurbPoints, which sets the span count
    // and checks the knots read below.
    uint32_t const lCount = static_cast<uint32_t>(pU ? GetCurvePointCountX() : GetCurvePointCountY());
    if (lCount == 0) return false;
    Axis& lAxis = pU ? mU : mV;
    lAxis.Reset();
    unsigned int const lK = pU ? mOrderU : mOrderV;
    uint64_t const lValues = static_cast<uint64_t>(lK) * lCount;
    // The k functions of a span come out of one triangle of 2k - 1
    // indicators, with their derivatives.
    std::unique_ptr<double[]> lTriangle;
    if (lK < 1 || !Allocate(lAxis.mBasis, lValues) || !Allocate(lAxis.mTangentFactor, lValues) ||
        !Allocate(lAxis.mEntry, lCount) || !Allocate(lAxis.mWindow, lValues) ||
        !Allocate(lTriangle, 2 * (2 * static_cast<uint64_t>(lK) - 1))) {
        lAxis.Reset();
        mError.SetLastErrorID(eOutOfMemory);
        return false;
    }
    double* const lN = lTriangle.get();
    // The scratch holds 2k - 1 values followed by as many derivatives: 7 and 7 for order 4.
    double* const lDN = lN + (2 * lK - 1);
    uint64_t const lN0 = pU ? mSourceCountU : mSourceCountV;
    unsigned int const lStep = pU ? mEvaluationStepU : mEvaluationStepV;
    bool const lClosed = (pU ? mEvaluationModeU : mEvaluationModeV) == 1;
    double* const lKnots = pU ? mUKnots : mVKnots;
    uint64_t const lL = KnotCount(pU);
    int const lSpans = pU ? mSpanCountU : mSpanCountV;
    uint64_t lOffset = 0;
    uint32_t lOut = 0;
    // With order 4 and knots 0 0 0 0 1 2 2 3 3 3 3, the offsets used are 0, 1 and 3, for the
    // intervals 0 to 1, 1 to 2 and 2 to 3. Offset 2 is the empty interval between the equal knots.
    for (int lSpan = 0; lSpan < lSpans; ++lSpan) {
        // Zero-length intervals are skipped; the window moves past them.
        while (lK + lOffset + lK <= lL && !(lKnots[lK + lOffset] - lKnots[lK + lOffset - 1] > kShortest)) ++lOffset;
        if (lK + lOffset + lK > lL) break;
        unsigned int const lFirst = static_cast<unsigned int>(lOffset);
        double const lStart = lKnots[lK + lFirst - 1];
        double const lEnd = lKnots[lK + lFirst];
        bool const lLast = lSpan + 1 == lSpans;
        // The extra sample of an open chain belongs to its last span alone; elsewhere a span's end
        // is the start of the next one.
        unsigned int const lSamples = lStep + (lLast && !lClosed ? 1 : 0);
        // Steps of a hair less than a step's share, so the end sample of an
        // open chain stays inside its half-open last span.
        double const lIncrement = (lEnd - lStart) / (static_cast<double>(lStep) + 1e-8);
        double lX = lStart;
        for (unsigned int q = 0; q < lSamples && lOut < lCount; ++q) {
            size_t const lAt = lK * static_cast<size_t>(lOut);
            // Functions first .. first + k - 1 are the ones not vanishing on
            // the span; the triangle reads knots up to first + 2k - 1, inside
            // the vector for every span found.
            RaiseOrder(lX, lFirst, lK, 2 * lK - 1, lKnots, lN, lDN);
            // RaiseOrder leaves the k finished functions at the front; the rest of the triangle is
            // lower-order leftovers and is not copied.
            std::memcpy(lAxis.mBasis.get() + lAt, lN, lK * sizeof(double));
            std::memcpy(lAxis.mTangentFactor.get() + lAt, lDN, lK * sizeof(double));
            // Each sample has its own table row, so entry and sample number coincide.
            lAxis.mEntry[lOut] = lOut;
            uint32_t* const lWindow = lAxis.mWindow.get() + lAt;
            // The remainder wraps a closed direction back to its first points: with 4 points of
            // order 3, the span at offset 3 uses points 3, 0 and 1. An open direction ends at
            // point n - 1 and does not wrap.
            for (unsigned int c = 0; c < lK; ++c) lWindow[c] = static_cast<uint32_t>((lFirst + c) % lN0);
            ++lOut;
            lX += lIncrement;
        }
        lOffset = lFirst + 1;
    }
    // A shortfall means the walk and the counted spans disagree; the partly filled tables are
    // discarded.
    if (lOut != lCount) {
        lAxis.Reset();
        mError.SetLastErrorID(eBadKnots);
        return false;
    }
    lAxis.mTableCount = lCount;
    lAxis.mSampleCount = lCount;
    lAxis.mWidth = lK;
    return true;
}

bool KVYNNURBSurfaceEvaluator::SetBiTable() { return BuildAxis(true); }

bool KVYNNURBSurfaceEvaluator::SetBjTable() { return BuildAxis(false); }

// The products of the two directions' values are formed per output point.
bool KVYNNURBSurfaceEvaluator::SetBijTable() { return mU.mBasis && mV.mBasis; }

// The tangent factors of a NURBS direction are its derivatives, unscaled.
bool KVYNNURBSurfaceEvaluator::SetBdijTable() { return mU.mTangentFactor != nullptr; }

// Only reports whether the V derivatives are there; BuildAxis computed them together with the
// basis values.
bool KVYNNURBSurfaceEvaluator::SetBidjTable() { return mV.mTangentFactor != nullptr; }

// The weight sums are formed at each evaluation from the current weights, so
// a change of weights alone is never mixed with sums of the old ones.
bool KVYNNURBSurfaceEvaluator::SetOtherTable() { return true; }

bool KVYNNURBSurfaceEvaluator::EvaluateSurfaceExactNormal() {
    if (!TablesMatch() || !mSourceArray || !mDestinationArray || !mDestinationNormalArray) {
        mError.SetLastErrorID(eTablesNotBuilt);
        return false;
    }
    uint64_t const lCount = static_cast<uint64_t>(mSourceCountU) * mSourceCountV;
    double* lQ = mHomogeneousPoints;
    // The caller's buffer serves when it holds 3 doubles per control point or its length was not
    // given. Otherwise an own buffer is used, kept between calls while the point count stays the
    // same.
    if (!lQ || (mHomogeneousCount != 0 && mHomogeneousCount < 3 * lCount)) {
        if (mOwnHomogeneousCount != lCount) {
            // Cleared before allocating, so that a failure is not mistaken for a usable buffer on
            // the next call.
            mOwnHomogeneousCount = 0;
            if (!Allocate(mOwnHomogeneous, 3 * lCount)) {
                mError.SetLastErrorID(eOutOfMemory);
                return false;
            }
            mOwnHomogeneousCount = lCount;
        }
        lQ = mOwnHomogeneous.get();
    }
    // Refilled at each evaluation, so changed points or weights take effect without new tables.
    // Source points are 4 doubles apart and the fourth is not read; a point 1, 2, 3 with weight 2
    // is stored as 2, 4, 6.
    for (uint64_t i = 0; i < lCount; ++i) {
        double const lW = mWeights ? mWeights[i] : 1.0;
        for (int c = 0; c < 3; ++c) lQ[3 * i + c] = lW * mSourceArray[4 * i + c];
    }
    return Evaluate(lQ, 3, mWeights, true);
}

bool KVYNNURBSurfaceEvaluator::ComputeBlendingFactor(KVynWeightedMapping* pMapping) {
    // Needs the tables and source points but no destination arrays, as the result goes to the
    // mapping.
    if (!TablesMatch() || !mSourceArray) {
        mError.SetLastErrorID(eTablesNotBuilt);
        return false;
    }
    return AddFactors(pMapping, mWeights);
}

}  // namespace vynsdk_400
