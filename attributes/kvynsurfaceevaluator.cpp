/*
 * Samples a surface, given as a grid of control points with four doubles each, into points and
 * unnormalised normals, and can pass each control point's share in each sample to a mapping.
 * EvaluateSurface drives the work: it counts and checks, builds the basis tables if the setup has
 * changed, refreshes the cap flags, samples, then fills the mapping. The setters only store values
 * and mark what has become stale. The table steps are virtual and depend on their order, since the
 * tangent factors are scaled from the derivatives made before them. Sampling and mapping read just
 * the tables and their window width, so a subclass can supply other bases.
 */
#include "attributes/kvynsurfaceevaluator.h"

#include <cmath>
#include <cstring>
#include <new>

#include "attributes/kvynweightedmapping.h"

namespace vynsdk_400 {

namespace {

char const* const kEvaluatorErrorTexts[KVYNSurfaceEvaluator::eErrorCount] = {
    "Order outside the evaluator's range (1 to 4; 1 to 1024 for NURBS).",
    "Evaluation step or after-step of 0.",
    "Fewer than two control points, or fewer than the order, in a direction.",
    "The grid is too large.",
    "No source array.",
    "No destination or normal array.",
    "No blending matrix.",
    "Knot vector missing, too short, not finite, decreasing or without a span.",
    "Weights not positive and finite.",
    "The mapping has fewer elements than the surface.",
    "Out of memory.",
    "The tables are not built for the current setup.",
    "The surface's order and sample grid need too much work.",
};

// Unnormalised normal Sv x Su.
inline void Cross(double const* pSv, double const* pSu, double* pOut) {
    pOut[0] = pSv[1] * pSu[2] - pSv[2] * pSu[1];
    pOut[1] = pSv[2] * pSu[0] - pSv[0] * pSu[2];
    pOut[2] = pSv[0] * pSu[1] - pSv[1] * pSu[0];
}

// Limit for the summed steps of a control line on each axis, in the units of the control points
// and not relative to the surface's size.
double const kCollapsed = 1e-8;

}  // namespace

// Drops tables and counts but leaves mWidth, which the table builders set again.
void KVYNSurfaceEvaluator::Axis::Reset() {
    mBasis.reset();
    mDerivative.reset();
    mTangentFactor.reset();
    mEntry.reset();
    mWindow.reset();
    mTableCount = 0;
    mSampleCount = 0;
}

// Starts as open cubic directions with four samples per segment. The matrices are zeroed and
// flagged as not set, so CheckSource refuses to evaluate until both have been given.
KVYNSurfaceEvaluator::KVYNSurfaceEvaluator()
    : mEvaluationModeU(0), mEvaluationModeV(0), mOrderU(4), mOrderV(4), mEvaluationStepU(4), mEvaluationStepV(4),
      mAfterStepU(1), mAfterStepV(1), mPointCountX(0), mPointCountY(0), mDestinationArray(nullptr),
      mDestinationNormalArray(nullptr), mTensionU(0.0), mTensionV(0.0), mSourceCountU(0), mSourceCountV(0),
      mSourceArray(nullptr), mTablesDirty(true), mCapsDirty(true), mBottomCapU(false), mTopCapU(false),
      mBottomCapV(false), mTopCapV(false), mUMatrixSet(false), mVMatrixSet(false), mMappingFailed(false),
      mError(kEvaluatorErrorTexts, eErrorCount) {
    std::memset(mUBlending, 0, sizeof(mUBlending));
    std::memset(mVBlending, 0, sizeof(mVBlending));
    std::memset(mUDerivativeMatrix, 0, sizeof(mUDerivativeMatrix));
    std::memset(mVDerivativeMatrix, 0, sizeof(mVDerivativeMatrix));
}

KVYNSurfaceEvaluator::~KVYNSurfaceEvaluator() {}

// The object must come from new and must not be touched after this call.
void KVYNSurfaceEvaluator::Destroy(int) { delete this; }

// Frees the old array before asking for the new one, so the old content is lost even on failure. A
// count of 0 succeeds with a null array; a count whose byte size would not fit size_t fails. New
// elements are uninitialised, so the caller has to fill them.
bool KVYNSurfaceEvaluator::Allocate(std::unique_ptr<double[]>& pArray, uint64_t pCount) {
    pArray.reset();
    if (pCount == 0 || pCount > SIZE_MAX / sizeof(double)) return pCount == 0;
    pArray.reset(new (std::nothrow) double[static_cast<size_t>(pCount)]);
    return pArray != nullptr;
}

bool KVYNSurfaceEvaluator::Allocate(std::unique_ptr<uint32_t[]>& pArray, uint64_t pCount) {
    pArray.reset();
    if (pCount == 0 || pCount > SIZE_MAX / sizeof(uint32_t)) return pCount == 0;
    pArray.reset(new (std::nothrow) uint32_t[static_cast<size_t>(pCount)]);
    return pArray != nullptr;
}

// ---- Settings

void KVYNSurfaceEvaluator::SetEvaluationModeU(int pMode) {
    mEvaluationModeU = pMode;
    // A count of 0 means "not counted yet". Mode and order need no mTablesDirty, because
    // TablesMatch compares them with the values the tables were built for.
    mPointCountX = 0;
}

void KVYNSurfaceEvaluator::SetEvaluationModeV(int pMode) {
    mEvaluationModeV = pMode;
    mPointCountY = 0;
}

void KVYNSurfaceEvaluator::SetOrderU(unsigned int pOrder) {
    mOrderU = pOrder;
    mPointCountX = 0;
}

void KVYNSurfaceEvaluator::SetOrderV(unsigned int pOrder) {
    mOrderV = pOrder;
    mPointCountY = 0;
}

void KVYNSurfaceEvaluator::SetEvaluationStepU(unsigned int pStep) {
    mEvaluationStepU = pStep;
    // Steps are not recorded with the built tables, so they must mark them stale. The sample count
    // alone would not show the change: an open chain of 7 points of order 4 gives 13 samples both
    // with after-step 1 and step 3 and with after-step 3 and step 2.
    mTablesDirty = true;
    mPointCountX = 0;
}

void KVYNSurfaceEvaluator::SetEvaluationStepV(unsigned int pStep) {
    mEvaluationStepV = pStep;
    mTablesDirty = true;
    mPointCountY = 0;
}

void KVYNSurfaceEvaluator::SetAfterStepU(unsigned int pAfterStep) {
    mAfterStepU = pAfterStep;
    mTablesDirty = true;
    mPointCountX = 0;
}

void KVYNSurfaceEvaluator::SetAfterStepV(unsigned int pAfterStep) {
    mAfterStepV = pAfterStep;
    mTablesDirty = true;
    mPointCountY = 0;
}

namespace {
// Each matrix row holds the cubic of one control point's basis value, highest power first, and its
// derivative becomes a row of three. The row -1, 3, -3, 1, which is (1 - t)^3, gives -3, 6, -3.
void SetBlending(double const* pMatrix, double* pBlending, double* pDerivative) {
    std::memcpy(pBlending, pMatrix, 16 * sizeof(double));
    for (int i = 0; i < 4; ++i) {
        pDerivative[3 * i + 0] = 3.0 * pMatrix[4 * i + 0];
        pDerivative[3 * i + 1] = 2.0 * pMatrix[4 * i + 1];
        pDerivative[3 * i + 2] = pMatrix[4 * i + 2];
    }
}

// The constant column sums to 1 and the other columns to 0, so the four weights add up to 1 at
// every t. At t = 0 only the second point counts and at t = 1 only the third, so the curve passes
// through its inner points for any tension. A tension of 1 gives the Catmull-Rom matrix, and 0
// gives zero slopes at both ends.
void TensionMatrix(double pS, double* pOut) {
    double const lRows[16] = {-pS / 2, pS,          -pS / 2, 0, 2 - pS / 2, pS / 2 - 3, 0, 1,
                              pS / 2 - 2, 3 - pS, pS / 2,  0, pS / 2,     -pS / 2,    0, 0};
    std::memcpy(pOut, lRows, sizeof(lRows));
}
}  // namespace

void KVYNSurfaceEvaluator::Set_U_Blending_Parameters(const double* pMatrix) {
    // Null keeps the matrix set before.
    if (!pMatrix) return;
    SetBlending(pMatrix, mUBlending, mUDerivativeMatrix);
    mUMatrixSet = true;
    // TablesMatch does not compare matrix values, so the change has to be marked.
    mTablesDirty = true;
}

void KVYNSurfaceEvaluator::Set_V_Blending_Parameters(const double* pMatrix) {
    if (!pMatrix) return;
    SetBlending(pMatrix, mVBlending, mVDerivativeMatrix);
    mVMatrixSet = true;
    mTablesDirty = true;
}

void KVYNSurfaceEvaluator::SetSurfaceTensionU(double pTension) {
    mTensionU = pTension;
    double lMatrix[16];
    TensionMatrix(pTension, lMatrix);
    Set_U_Blending_Parameters(lMatrix);
    // The tension matrix blends four points and moves on by one per segment, so order and
    // after-step are forced to suit it. The evaluation step stays as set.
    SetOrderU(4);
    SetAfterStepU(1);
    mTablesDirty = true;
}

void KVYNSurfaceEvaluator::SetSurfaceTensionV(double pTension) {
    mTensionV = pTension;
    double lMatrix[16];
    TensionMatrix(pTension, lMatrix);
    Set_V_Blending_Parameters(lMatrix);
    SetOrderV(4);
    SetAfterStepV(1);
    mTablesDirty = true;
}

void KVYNSurfaceEvaluator::SetSourceArray(double* pPoints, unsigned int pUCount, unsigned int pVCount) {
    mSourceArray = pPoints;
    mSourceCountU = pUCount;
    mSourceCountV = pVCount;
    // The points are not copied, so the array has to outlive the evaluations. The caps depend on
    // positions and become stale, whereas the basis tables depend only on the counts, which
    // TablesMatch compares.
    mCapsDirty = true;
    mPointCountX = 0;
    mPointCountY = 0;
}

// The matrix-based surface uses no auxiliary arrays; this is there to be overridden.
void KVYNSurfaceEvaluator::SetAuxSourceArray(int, double*) {}

void KVYNSurfaceEvaluator::SetDestinationArray(double* pArray) { mDestinationArray = pArray; }

void KVYNSurfaceEvaluator::SetDestinationNormalArray(double* pArray) { mDestinationNormalArray = pArray; }

// ---- Counts

uint32_t KVYNSurfaceEvaluator::CountPoints(bool pU) {
    // Works in 64 bits, so that products of two 32-bit settings cannot overflow before they are
    // checked. Each refusal sets an error and returns 0.
    uint64_t const lN = pU ? mSourceCountU : mSourceCountV;
    uint64_t const lK = pU ? mOrderU : mOrderV;
    uint64_t const lA = pU ? mAfterStepU : mAfterStepV;
    uint64_t const lS = pU ? mEvaluationStepU : mEvaluationStepV;
    bool const lClosed = (pU ? mEvaluationModeU : mEvaluationModeV) == 1;
    if (lK < 1 || lK > kMaxOrder) {
        mError.SetLastErrorID(eBadOrder);
        return 0;
    }
    if (lA == 0 || lS == 0) {
        mError.SetLastErrorID(eZeroStep);
        return 0;
    }
    // Also keeps lN - lK below from wrapping round, as both are unsigned.
    if (lN < 2 || lN < lK) {
        mError.SetLastErrorID(eTooFewPoints);
        return 0;
    }
    // Each direction has at least two samples, so one with more than half the total could never
    // pass the limit on the whole grid.
    uint64_t const lLimit = kMaxPointCount / 2;
    uint64_t const lPerSegment = lA * lS;
    if (lPerSegment > lLimit) {
        mError.SetLastErrorID(eTooManyPoints);
        return 0;
    }
    // A closed chain takes the segments that cover it once; an open one those
    // whose window fits, plus the end sample.
    uint64_t const lSegments = lClosed ? (lN + lA - 1) / lA : (lN - lK) / lA + 1;
    // With after-step 3 and step 4, an open chain of 7 points of order 4 has (7 - 4) / 3 + 1 = 2
    // segments and 2 * 12 + 1 = 25 samples. A closed chain of 6 points has (6 + 2) / 3 = 2
    // segments and 24 samples, its end being its first sample again.
    uint64_t const lPoints = lPerSegment * lSegments + (lClosed ? 0 : 1);
    if (lPoints > lLimit) {
        mError.SetLastErrorID(eTooManyPoints);
        return 0;
    }
    return static_cast<uint32_t>(lPoints);
}

int KVYNSurfaceEvaluator::GetCurvePointCountX() {
    // A refused setup also leaves 0, so the next call counts again and sets the error again.
    if (mPointCountX == 0) mPointCountX = static_cast<int>(CountPoints(true));
    return mPointCountX;
}

int KVYNSurfaceEvaluator::GetCurvePointCountY() {
    if (mPointCountY == 0) mPointCountY = static_cast<int>(CountPoints(false));
    return mPointCountY;
}

bool KVYNSurfaceEvaluator::CheckCounts(uint32_t& pX, uint32_t& pY) {
    int const lX = GetCurvePointCountX();
    int const lY = GetCurvePointCountY();
    // CountPoints has already set the error. The two outputs are written only on success.
    if (lX <= 0 || lY <= 0) return false;
    if (static_cast<uint64_t>(lX) * static_cast<uint64_t>(lY) > kMaxPointCount ||
        static_cast<uint64_t>(mSourceCountU) * mSourceCountV > kMaxSourceCount) {
        mError.SetLastErrorID(eTooManyPoints);
        return false;
    }
    pX = static_cast<uint32_t>(lX);
    pY = static_cast<uint32_t>(lY);
    return true;
}

bool KVYNSurfaceEvaluator::CheckSource() {
    // Both directions need a matrix; a subclass with another basis replaces this test.
    if (!mUMatrixSet || !mVMatrixSet) {
        mError.SetLastErrorID(eNoBlendingMatrix);
        return false;
    }
    return true;
}

// Four for every order, since the matrices have four rows. With a lower order the surplus window
// entries still refer to valid points, and only matrix rows of 0 keep them out of the sums.
uint32_t KVYNSurfaceEvaluator::WindowWidth(bool) const { return 4; }

// Estimates the work before anything is allocated: tables cost the width squared per sample, and
// sampling costs one blend of all control columns per output row plus one window per sample. For
// 100 x 100 samples, width 4 and 20 control columns that is 3200 + 8000 + 40000 = 51200, and a
// mapping adds 160000.
bool KVYNSurfaceEvaluator::CheckWork(uint32_t pX, uint32_t pY, bool pMapping) {
    uint64_t const lWU = WindowWidth(true);
    uint64_t const lWV = WindowWidth(false);
    uint64_t const lPoints = static_cast<uint64_t>(pX) * pY;
    // Every factor is below 2^26, every product of two below 2^52: the sums
    // stay far from overflowing 64 bits before the comparison.
    uint64_t lWork = pX * lWU * lWU + pY * lWV * lWV;
    lWork += pY * lWV * static_cast<uint64_t>(mSourceCountU) + lPoints * lWU;
    if (pMapping) lWork += lPoints * lWU * lWV;
    if (lWork > kMaxWork || pX * lWU > kMaxTableValues || pY * lWV > kMaxTableValues) {
        mError.SetLastErrorID(eTooMuchWork);
        return false;
    }
    return true;
}

bool KVYNSurfaceEvaluator::TablesMatch() {
    // Steps and matrices are not among the compared values, so mTablesDirty has to speak for them.
    if (!mBuilt.mValid || mTablesDirty) return false;
    return mBuilt.mX == static_cast<uint32_t>(GetCurvePointCountX()) &&
           mBuilt.mY == static_cast<uint32_t>(GetCurvePointCountY()) && mBuilt.mSourceU == mSourceCountU &&
           mBuilt.mSourceV == mSourceCountV && mBuilt.mModeU == mEvaluationModeU &&
           mBuilt.mModeV == mEvaluationModeV && mBuilt.mOrderU == mOrderU && mBuilt.mOrderV == mOrderV;
}

void KVYNSurfaceEvaluator::MarkTablesBuilt() {
    mBuilt.mX = static_cast<uint32_t>(GetCurvePointCountX());
    mBuilt.mY = static_cast<uint32_t>(GetCurvePointCountY());
    mBuilt.mSourceU = mSourceCountU;
    mBuilt.mSourceV = mSourceCountV;
    mBuilt.mModeU = mEvaluationModeU;
    mBuilt.mModeV = mEvaluationModeV;
    mBuilt.mOrderU = mOrderU;
    mBuilt.mOrderV = mOrderV;
    mBuilt.mValid = true;
}

// ---- Driver

bool KVYNSurfaceEvaluator::EvaluateSurface(KVynWeightedMapping* pMapping) {
    // Cleared first, so that an error found afterwards belongs to this call.
    mError.ClearLastError();
    uint32_t lX = 0, lY = 0;
    if (!CheckCounts(lX, lY)) return false;
    if (!mSourceArray) {
        mError.SetLastErrorID(eNoSource);
        return false;
    }
    if (!mDestinationArray || !mDestinationNormalArray) {
        mError.SetLastErrorID(eNoDestination);
        return false;
    }
    // The work limit is tested before the tables are allocated, so an oversized request costs no
    // memory.
    if (!CheckSource() || !CheckWork(lX, lY, pMapping != nullptr)) return false;
    if (!TablesMatch()) {
        // Invalid until all steps have succeeded: a failure halfway leaves tables that do not
        // match, and the next call rebuilds them all.
        mBuilt.mValid = false;
        // Freed before the tables are built, so that old and new arrays are not held together.
        mUDerivativeArray.reset();
        mVDerivativeArray.reset();
        // The order matters: the fourth and fifth steps scale the derivatives that the first two
        // produce.
        if (!SetBiTable() || !SetBjTable() || !SetBijTable() || !SetBdijTable() || !SetBidjTable() ||
            !SetOtherTable())
            return false;
        uint64_t const lDoubles = 4 * static_cast<uint64_t>(lX) * lY;
        if (!Allocate(mUDerivativeArray, lDoubles) || !Allocate(mVDerivativeArray, lDoubles)) {
            mUDerivativeArray.reset();
            mError.SetLastErrorID(eOutOfMemory);
            return false;
        }
        MarkTablesBuilt();
        mTablesDirty = false;
    }
    // Kept outside the table branch, because a new source array with the same counts leaves the
    // tables valid but can change the caps.
    if (mCapsDirty) Set_Cap_Flag();
    if (!EvaluateSurfaceExactNormal()) return false;
    if (pMapping) return ComputeBlendingFactor(pMapping);
    return true;
}

// ---- Tables

namespace {
// Basis values and derivatives of one segment, sampled at m / (a s) for
// m = 0 .. a s.
void BuildSegmentTable(double const* pMatrix, double const* pDerivative, uint32_t pSamples, double* pBasis,
                       double* pDerivativeOut) {
    // Fills pSamples + 1 entries, both ends included: 4 samples give t = 0, 0.25, 0.5, 0.75 and 1.
    double const lIncrement = 1.0 / static_cast<double>(pSamples);
    double lT = 0.0;
    for (uint32_t m = 0; m <= pSamples; ++m) {
        double const lT2 = lT * lT;
        double const lT3 = lT2 * lT;
        for (int i = 0; i < 4; ++i) {
            double const* lRow = pMatrix + 4 * i;
            double const* lDRow = pDerivative + 3 * i;
            pBasis[4 * m + i] = lRow[0] * lT3 + lRow[1] * lT2 + lRow[2] * lT + lRow[3];
            pDerivativeOut[4 * m + i] = lDRow[0] * lT2 + lDRow[1] * lT + lDRow[2];
        }
        lT += lIncrement;
    }
}
}  // namespace

bool KVYNSurfaceEvaluator::SetBiTable() {
    mBuilt.mValid = false;
    uint32_t const lX = static_cast<uint32_t>(GetCurvePointCountX());
    // CountPoints has already set the error.
    if (lX == 0) return false;
    Axis& lAxis = mU;
    lAxis.Reset();
    // Fits 32 bits, since CountPoints refuses a larger product.
    uint32_t const lPerSegment = mAfterStepU * mEvaluationStepU;
    uint32_t const lTable = lPerSegment + 1;
    // One table serves every segment, as they share the same matrix. Each sample then needs only
    // its table entry and the indices of its four control points.
    if (!Allocate(lAxis.mBasis, 4ull * lTable) || !Allocate(lAxis.mDerivative, 4ull * lTable) ||
        !Allocate(lAxis.mEntry, lX) || !Allocate(lAxis.mWindow, 4ull * lX)) {
        lAxis.Reset();
        mError.SetLastErrorID(eOutOfMemory);
        return false;
    }
    BuildSegmentTable(mUBlending, mUDerivativeMatrix, lPerSegment, lAxis.mBasis.get(), lAxis.mDerivative.get());
    lAxis.mTableCount = lTable;
    lAxis.mSampleCount = lX;
    lAxis.mWidth = 4;
    uint64_t const lN = mSourceCountU;
    bool const lClosed = mEvaluationModeU == 1;
    uint32_t const lSegments = lClosed ? lX / lPerSegment : (lX - 1) / lPerSegment;
    for (uint32_t x = 0; x < lX; ++x) {
        uint32_t lSegment = x / lPerSegment;
        if (lSegment >= lSegments) lSegment = lSegments - 1;  // the end sample of an open chain
        // With 25 samples and 12 per segment, sample 24 would open a third segment; moved back to
        // segment 1 it gets entry 12, the table's last, at t = 1.
        lAxis.mEntry[x] = x - lSegment * lPerSegment;
        // The modulo closes the chain: with 6 points and after-step 3, segment 1 starts at 3 and
        // its window is 3, 4, 5, 0.
        uint64_t const lStart = (static_cast<uint64_t>(lSegment) * mAfterStepU) % lN;
        for (uint32_t c = 0; c < 4; ++c) lAxis.mWindow[4 * x + c] = static_cast<uint32_t>((lStart + c) % lN);
    }
    return true;
}

// The V counterpart of SetBiTable, with the same steps on the V settings; a change to one usually
// has to be made in both.
bool KVYNSurfaceEvaluator::SetBjTable() {
    mBuilt.mValid = false;
    uint32_t const lY = static_cast<uint32_t>(GetCurvePointCountY());
    if (lY == 0) return false;
    Axis& lAxis = mV;
    lAxis.Reset();
    uint32_t const lPerSegment = mAfterStepV * mEvaluationStepV;
    uint32_t const lTable = lPerSegment + 1;
    if (!Allocate(lAxis.mBasis, 4ull * lTable) || !Allocate(lAxis.mDerivative, 4ull * lTable) ||
        !Allocate(lAxis.mEntry, lY) || !Allocate(lAxis.mWindow, 4ull * lY)) {
        lAxis.Reset();
        mError.SetLastErrorID(eOutOfMemory);
        return false;
    }
    BuildSegmentTable(mVBlending, mVDerivativeMatrix, lPerSegment, lAxis.mBasis.get(), lAxis.mDerivative.get());
    lAxis.mTableCount = lTable;
    lAxis.mSampleCount = lY;
    lAxis.mWidth = 4;
    uint64_t const lN = mSourceCountV;
    bool const lClosed = mEvaluationModeV == 1;
    uint32_t const lSegments = lClosed ? lY / lPerSegment : (lY - 1) / lPerSegment;
    for (uint32_t y = 0; y < lY; ++y) {
        uint32_t lSegment = y / lPerSegment;
        // The end sample of an open chain belongs to the last segment, as in U.
        if (lSegment >= lSegments) lSegment = lSegments - 1;
        lAxis.mEntry[y] = y - lSegment * lPerSegment;
        uint64_t const lStart = (static_cast<uint64_t>(lSegment) * mAfterStepV) % lN;
        for (uint32_t c = 0; c < 4; ++c) lAxis.mWindow[4 * y + c] = static_cast<uint32_t>((lStart + c) % lN);
    }
    return true;
}

// The product of the two directions' basis values is formed per sample from
// the two tables; nothing more to build.
bool KVYNSurfaceEvaluator::SetBijTable() { return mU.mBasis && mV.mBasis; }

namespace {
// Tangent factors d / (2 a s): they set the length of the normals.
bool ScaleTangents(std::unique_ptr<double[]>& pOut, double const* pDerivative, uint32_t pTableCount,
                   double pDivisor) {
    pOut.reset(new (std::nothrow) double[4 * static_cast<size_t>(pTableCount)]);
    if (!pOut) return false;
    // One positive divisor serves the whole direction, so it alters the length of the tangents and
    // normals but not their direction.
    for (uint32_t i = 0; i < 4 * pTableCount; ++i) pOut[i] = pDerivative[i] / pDivisor;
    return true;
}
}  // namespace

// Makes the U tangent factors, and SetBidjTable those of V. It needs the derivatives of SetBiTable
// and returns false without setting an error if they are absent. After-step 3 and step 4 give a
// divisor of 24.
bool KVYNSurfaceEvaluator::SetBdijTable() {
    mBuilt.mValid = false;
    if (!mU.mDerivative) return false;
    if (ScaleTangents(mU.mTangentFactor, mU.mDerivative.get(), mU.mTableCount, 2.0 * mAfterStepU * mEvaluationStepU))
        return true;
    mError.SetLastErrorID(eOutOfMemory);
    return false;
}

bool KVYNSurfaceEvaluator::SetBidjTable() {
    mBuilt.mValid = false;
    if (!mV.mDerivative) return false;
    if (ScaleTangents(mV.mTangentFactor, mV.mDerivative.get(), mV.mTableCount, 2.0 * mAfterStepV * mEvaluationStepV))
        return true;
    mError.SetLastErrorID(eOutOfMemory);
    return false;
}

// A step for subclasses that need further tables; the base has none.
bool KVYNSurfaceEvaluator::SetOtherTable() { return true; }

// ---- Evaluation

bool KVYNSurfaceEvaluator::EvaluateSurfaceExactNormal() {
    // This step can be called on its own, so it checks again: tables built for other counts could
    // hold window indices beyond the current source.
    if (!TablesMatch() || !mSourceArray || !mDestinationArray || !mDestinationNormalArray) {
        mError.SetLastErrorID(eTablesNotBuilt);
        return false;
    }
    // Not rational: the fourth double of each control point is not read and the weight sums go
    // unused.
    return Evaluate(mSourceArray, 4, nullptr, false);
}

// Reads three of the pStride doubles of each control point in pQ. For a rational surface these
// must already be multiplied by their weights, since the sums are divided by the weight sum.
// Blending whole columns once per row means each sample combines only its U window instead of the
// full U x V window.
bool KVYNSurfaceEvaluator::Evaluate(double const* pQ, unsigned int pStride, double const* pWeights,
                                    bool pRational) {
    uint32_t const lX = mU.mSampleCount;
    uint32_t const lY = mV.mSampleCount;
    uint32_t const lWU = mU.mWidth;
    uint32_t const lWV = mV.mWidth;
    size_t const lNU = mSourceCountU;
    // Per output row, each control column is blended along V once; the row's
    // samples then blend those columns along U. The fourth sum of each is
    // the weight.
    uint64_t const lSums = 8 * static_cast<uint64_t>(lNU);
    if (mRowSumsCount < lSums) {
        // Set to 0 first, because Allocate frees the old buffer even when it fails, and the old
        // size must not outlive it. The buffer is kept between calls and only grows.
        mRowSumsCount = 0;
        if (!Allocate(mRowSums, lSums)) {
            mError.SetLastErrorID(eOutOfMemory);
            return false;
        }
        mRowSumsCount = lSums;
    }
    double* const lColumnPoint = mRowSums.get();
    // The first half holds each column's blended point and the second half its V slope, four
    // doubles each.
    double* const lColumnSlope = lColumnPoint + 4 * lNU;
    bool lFailed = false;
    double* lDestination = mDestinationArray;
    double* lNormals = mDestinationNormalArray;
    double* lUTangents = mUDerivativeArray.get();
    double* lVTangents = mVDerivativeArray.get();
    for (uint32_t y = 0; y < lY; ++y) {
        // The entry picks the row of basis values, while the window, indexed by the sample itself,
        // tells which control rows they apply to.
        double const* lBV = mV.mBasis.get() + lWV * static_cast<size_t>(mV.mEntry[y]);
        double const* lTV = mV.mTangentFactor.get() + lWV * static_cast<size_t>(mV.mEntry[y]);
        uint32_t const* lRows = mV.mWindow.get() + lWV * static_cast<size_t>(y);
        std::memset(lColumnPoint, 0, 8 * lNU * sizeof(double));
        for (uint32_t r = 0; r < lWV; ++r) {
            double const lB = lBV[r];
            double const lT = lTV[r];
            // Both must be 0 to skip a row: with tension 1 the first basis value at t = 0 is 0 but
            // its slope is -0.5.
            if (lB == 0.0 && lT == 0.0) continue;
            size_t const lRow = lRows[r] * lNU;
            for (size_t u = 0; u < lNU; ++u) {
                double const* lQ = pQ + (lRow + u) * pStride;
                double const lW = pWeights ? pWeights[lRow + u] : 1.0;
                double* lP = lColumnPoint + 4 * u;
                double* lD = lColumnSlope + 4 * u;
                lP[0] += lB * lQ[0];
                lP[1] += lB * lQ[1];
                lP[2] += lB * lQ[2];
                lP[3] += lB * lW;
                lD[0] += lT * lQ[0];
                lD[1] += lT * lQ[1];
                lD[2] += lT * lQ[2];
                lD[3] += lT * lW;
            }
        }
        for (uint32_t x = 0; x < lX; ++x) {
            double const* lBU = mU.mBasis.get() + lWU * static_cast<size_t>(mU.mEntry[x]);
            double const* lTU = mU.mTangentFactor.get() + lWU * static_cast<size_t>(mU.mEntry[x]);
            uint32_t const* lCols = mU.mWindow.get() + lWU * static_cast<size_t>(x);
            // Homogeneous sums: point, U tangent, V tangent; the fourth
            // component is the weight.
            double lP[4] = {0, 0, 0, 0}, lPu[4] = {0, 0, 0, 0}, lPv[4] = {0, 0, 0, 0};
            for (uint32_t c = 0; c < lWU; ++c) {
                double const* lC = lColumnPoint + 4 * static_cast<size_t>(lCols[c]);
                double const* lD = lColumnSlope + 4 * static_cast<size_t>(lCols[c]);
                for (int i = 0; i < 4; ++i) {
                    // The U tangent takes the slope from the U table and the V tangent from the
                    // column slopes, each with the plain basis in the other direction.
                    lP[i] += lBU[c] * lC[i];
                    lPu[i] += lTU[c] * lC[i];
                    lPv[i] += lBU[c] * lD[i];
                }
            }
            double lS[3], lSu[3], lSv[3];
            if (pRational) {
                double const lW = lP[3];
                // Written as a negation so that NaN is caught too. The sample and its tangents
                // become 0, the rest of the grid is still computed, and the call fails at the end.
                if (!(lW > 0.0) || !std::isfinite(lW)) {
                    // No point: the weights cancel here.
                    lFailed = true;
                    for (int i = 0; i < 3; ++i) lS[i] = lSu[i] = lSv[i] = 0.0;
                } else {
                    for (int i = 0; i < 3; ++i) {
                        lS[i] = lP[i] / lW;
                        // The quotient rule for S = P / W: S' = (P' - S * W') / W. With P = 6, W =
                        // 2, P' = 5 and W' = 1, S is 3 and S' is (5 - 3) / 2 = 1.
                        lSu[i] = (lPu[i] - lS[i] * lPu[3]) / lW;
                        lSv[i] = (lPv[i] - lS[i] * lPv[3]) / lW;
                    }
                }
            } else {
                for (int i = 0; i < 3; ++i) {
                    lS[i] = lP[i];
                    lSu[i] = lPu[i];
                    lSv[i] = lPv[i];
                }
            }
            // Four doubles per sample, U fastest: with 5 samples per row, x = 2 and y = 3 give 4 *
            // 17 = 68. The fourth double of points and normals is left untouched.
            size_t const lOut = 4 * (static_cast<size_t>(y) * lX + x);
            for (int i = 0; i < 3; ++i) {
                lDestination[lOut + i] = lS[i];
                lUTangents[lOut + i] = lSu[i];
                lVTangents[lOut + i] = lSv[i];
            }
            lUTangents[lOut + 3] = 0.0;
            lVTangents[lOut + 3] = 0.0;
            Cross(lSv, lSu, lNormals + lOut);
        }
    }
    // Has to follow the whole grid, since it reads the stored tangents of neighbouring samples.
    Correct_Cap_Normal();
    if (lFailed) {
        mError.SetLastErrorID(eBadWeights);
        return false;
    }
    return true;
}

// ---- Caps

void KVYNSurfaceEvaluator::Set_Cap_Flag() {
    mBottomCapU = mTopCapU = mBottomCapV = mTopCapV = false;
    // Marked done even if the test below gives up, in which case all four flags stay false until a
    // new source array is set.
    mCapsDirty = false;
    uint64_t const lNU = mSourceCountU;
    uint64_t const lNV = mSourceCountV;
    if (!mSourceArray || lNU < 2 || lNV < 2 || lNU * lNV > kMaxSourceCount) return;
    double const* lP = mSourceArray;
    // A line of control points collapses when its steps add up to nearly
    // nothing on every axis.
    auto lCollapses = [lP](size_t pFirst, size_t pStride, uint64_t pCount) {
        double lSum[3] = {0, 0, 0};
        for (uint64_t i = 0; i + 1 < pCount; ++i) {
            double const* lA = lP + 4 * (pFirst + i * pStride);
            double const* lB = lP + 4 * (pFirst + (i + 1) * pStride);
            // Absolute steps keep a line that returns to its start from counting as collapsed:
            // moving from 0 to 1 and back adds up to 2.
            for (int c = 0; c < 3; ++c) lSum[c] += std::fabs(lB[c] - lA[c]);
        }
        return lSum[0] < kCollapsed && lSum[1] < kCollapsed && lSum[2] < kCollapsed;
    };
    // Points lie U fastest, so the points of a row are neighbours and those of a column are lNU
    // apart.
    auto lRow = [&](uint64_t v) { return lCollapses(static_cast<size_t>(v * lNU), 1, lNU); };
    auto lColumn = [&](uint64_t u) { return lCollapses(static_cast<size_t>(u), static_cast<size_t>(lNU), lNV); };
    // A collapse in either of the two outermost rows marks that end, and likewise for the columns
    // below.
    mBottomCapV = lRow(0) || lRow(1);
    mTopCapV = lRow(lNV - 2) || lRow(lNV - 1);
    mBottomCapU = lColumn(0) || lColumn(1);
    mTopCapU = lColumn(lNU - 2) || lColumn(lNU - 1);
}

bool KVYNSurfaceEvaluator::GetBottomCapU() {
    // Works the flags out on demand, so they can be asked for before any evaluation.
    if (mCapsDirty) Set_Cap_Flag();
    return mBottomCapU;
}

bool KVYNSurfaceEvaluator::GetTopCapU() {
    if (mCapsDirty) Set_Cap_Flag();
    return mTopCapU;
}

bool KVYNSurfaceEvaluator::GetBottomCapV() {
    if (mCapsDirty) Set_Cap_Flag();
    return mBottomCapV;
}

bool KVYNSurfaceEvaluator::GetTopCapV() {
    if (mCapsDirty) Set_Cap_Flag();
    return mTopCapV;
}

// Where an end shrinks to a point, the tangent along the shrunken line vanishes and the cross
// product with it. That tangent is therefore taken from the next sample inwards, the other from
// the end itself, and the one normal is written along the whole end.
void KVYNSurfaceEvaluator::Correct_Cap_Normal() {
    size_t const lX = mU.mSampleCount;
    size_t const lY = mV.mSampleCount;
    double const* lSu = mUDerivativeArray.get();
    double const* lSv = mVDerivativeArray.get();
    double* lNormals = mDestinationNormalArray;
    if (lX < 2 || lY < 2 || !lSu || !lSv || !lNormals) return;
    auto lAt = [lX](size_t x, size_t y) { return 4 * (y * lX + x); };
    double lNormal[3];
    if (mBottomCapU) {
        // At a U end it is the V tangent that vanishes, so it comes from x = 1.
        Cross(lSv + lAt(1, 0), lSu + lAt(0, 0), lNormal);
        for (size_t y = 0; y < lY; ++y) std::memcpy(lNormals + lAt(0, y), lNormal, sizeof(lNormal));
    }
    if (mTopCapU) {
        Cross(lSv + lAt(lX - 2, 0), lSu + lAt(lX - 1, 0), lNormal);
        for (size_t y = 0; y < lY; ++y) std::memcpy(lNormals + lAt(lX - 1, y), lNormal, sizeof(lNormal));
    }
    if (mBottomCapV) {
        // At a V end the U tangent vanishes and comes from y = 1. The V ends are written after the
        // U ends, so a corner shared by two caps keeps the V normal.
        Cross(lSv + lAt(0, 0), lSu + lAt(0, 1), lNormal);
        for (size_t x = 0; x < lX; ++x) std::memcpy(lNormals + lAt(x, 0), lNormal, sizeof(lNormal));
    }
    if (mTopCapV) {
        Cross(lSv + lAt(0, lY - 1), lSu + lAt(0, lY - 2), lNormal);
        for (size_t x = 0; x < lX; ++x) std::memcpy(lNormals + lAt(x, lY - 1), lNormal, sizeof(lNormal));
    }
}

// ---- Blending factors

bool KVYNSurfaceEvaluator::ComputeBlendingFactor(KVynWeightedMapping* pMapping) {
    // Needs current tables and the source, but no destination arrays.
    if (!TablesMatch() || !mSourceArray) {
        mError.SetLastErrorID(eTablesNotBuilt);
        return false;
    }
    return AddFactors(pMapping, nullptr);
}

bool KVYNSurfaceEvaluator::AddFactors(KVynWeightedMapping* pMapping, double* pWeights) {
    if (!pMapping) return true;
    uint32_t const lX = mU.mSampleCount;
    uint32_t const lY = mV.mSampleCount;
    size_t const lNU = mSourceCountU;
    uint64_t const lSources = static_cast<uint64_t>(lNU) * mSourceCountV;
    uint64_t const lDestinations = static_cast<uint64_t>(lX) * lY;
    // Tested before the first entry is added, so a mapping that is too small is left unchanged.
    if (static_cast<uint64_t>(pMapping->GetElementCount(KVynWeightedMapping::kSourceSet)) < lSources ||
        static_cast<uint64_t>(pMapping->GetElementCount(KVynWeightedMapping::kDestinationSet)) < lDestinations) {
        mError.SetLastErrorID(eMappingTooSmall);
        return false;
    }
    // AddBlendingCV returns nothing and reports a failed Add through this member. The loops run on
    // after a failure, and entries already added stay in the mapping.
    mMappingFailed = false;
    uint32_t const lWU = mU.mWidth;
    uint32_t const lWV = mV.mWidth;
    // The window's entries go to the mapping sixteen at a time, row by row;
    // a short last batch is padded with contributions of 0, which add
    // nothing.
    double* lWindow[16];
    double lCoefficients[16], lScales[16], lContributions[16];
    unsigned int lIndices[16];
    for (uint32_t y = 0; y < lY; ++y) {
        double const* lBV = mV.mBasis.get() + lWV * static_cast<size_t>(mV.mEntry[y]);
        uint32_t const* lRows = mV.mWindow.get() + lWV * static_cast<size_t>(y);
        for (uint32_t x = 0; x < lX; ++x) {
            double const* lBU = mU.mBasis.get() + lWU * static_cast<size_t>(mU.mEntry[x]);
            uint32_t const* lCols = mU.mWindow.get() + lWU * static_cast<size_t>(x);
            // The same U-fastest numbering as the output samples.
            unsigned int const lDestination = y * lX + x;
            int lFilled = 0;
            auto lFlush = [&]() {
                for (int i = lFilled; i < 16; ++i) {
                    // Padding still needs a pointer into the source, because ComputeBlendingCV
                    // works out an index for all sixteen entries.
                    lWindow[i] = mSourceArray;
                    lCoefficients[i] = 0.0;
                    lScales[i] = 0.0;
                }
                ComputeBlendingCV(mSourceArray, lWindow, 4, lCoefficients, pWeights ? lScales : nullptr,
                                  lContributions, lIndices);
                AddBlendingCV(pMapping, lContributions, lIndices, lDestination);
                lFilled = 0;
            };
            for (uint32_t r = 0; r < lWV; ++r) {
                for (uint32_t c = 0; c < lWU; ++c) {
                    size_t const lIndex = lRows[r] * lNU + lCols[c];
                    lWindow[lFilled] = mSourceArray + 4 * lIndex;
                    lCoefficients[lFilled] = lBV[r] * lBU[c];
                    if (pWeights) lScales[lFilled] = pWeights[lIndex];
                    // A 4 x 4 window fills exactly one batch; a 5 x 5 window sends 16 entries
                    // here, and the remaining 9 go out after the loops with 7 of padding.
                    if (++lFilled == 16) lFlush();
                }
            }
            if (lFilled > 0) lFlush();
        }
    }
    if (mMappingFailed) {
        mError.SetLastErrorID(eOutOfMemory);
        return false;
    }
    return true;
}

void KVYNSurfaceEvaluator::ComputeBlendingCV(double* pBase, double** pWindow, unsigned int pStride,
                                             double* pCoefficients, double* pScales, double* pOut,
                                             unsigned int* pIndices) {
    if (!pBase || !pWindow || !pCoefficients || !pOut || !pIndices || pStride == 0) return;
    for (int i = 0; i < 16; ++i) {
        // The index is recovered from the pointer's distance to the base, so each pointer must lie
        // in the same array: 40 doubles at stride 4 mean control point 10.
        pIndices[i] = static_cast<unsigned int>((pWindow[i] - pBase) / static_cast<ptrdiff_t>(pStride));
        pOut[i] = pScales ? pCoefficients[i] * pScales[i] : pCoefficients[i];
    }
}

void KVYNSurfaceEvaluator::AddBlendingCV(KVynWeightedMapping* pMapping, double* pContributions,
                                         unsigned int* pIndices, unsigned int pDestination) {
    if (!pMapping || !pContributions || !pIndices) return;
    for (int i = 0; i < 16; ++i) {
        // Drops the padding, and also control points whose factor is 0 at this sample, so they
        // make no entry in the mapping.
        if (pContributions[i] != 0.0)
            if (!pMapping->Add(static_cast<int>(pIndices[i]), static_cast<int>(pDestination), pContributions[i]))
                mMappingFailed = true;
    }
}

// ---- Creation

KVYNSurfaceEvaluator* KVYNSurfaceEvaluatorCreate() { return new (std::nothrow) KVYNSurfaceEvaluator(); }

namespace {
// A basis matrix with the order and after-step that belong to it.
struct CurveType {
    double const* mMatrix;
    unsigned int mOrder;
    unsigned int mAfterStep;
};
CurveType const* FindCurveType(int pType) {
    // Indexed by the type number, so the order of the rows is fixed. Bezier segments advance by
    // order - 1 and share one control point, as 0 to 3 and 3 to 6 do; the others advance by one.
    static CurveType const kTypes[] = {
        {Bezier, 4, 3}, {BezierQuadric, 3, 2}, {Cardinal, 4, 1}, {BSpline, 4, 1}, {Linear, 2, 1}};
    return pType >= 0 && pType < 5 ? &kTypes[pType] : nullptr;
}
}  // namespace

void SetSurfaceCurveTypeU(KVYNSurfaceEvaluator* pEvaluator, int pType) {
    CurveType const* lType = FindCurveType(pType);
    // A null evaluator or an unknown type changes nothing.
    if (!pEvaluator || !lType) return;
    pEvaluator->Set_U_Blending_Parameters(lType->mMatrix);
    pEvaluator->SetOrderU(lType->mOrder);
    pEvaluator->SetAfterStepU(lType->mAfterStep);
    // Replaces any step set earlier, so a finer one has to be set after the curve type.
    pEvaluator->SetEvaluationStepU(4);
}

void SetSurfaceCurveTypeV(KVYNSurfaceEvaluator* pEvaluator, int pType) {
    CurveType const* lType = FindCurveType(pType);
    if (!pEvaluator || !lType) return;
    pEvaluator->Set_V_Blending_Parameters(lType->mMatrix);
    pEvaluator->SetOrderV(lType->mOrder);
    pEvaluator->SetAfterStepV(lType->mAfterStep);
    pEvaluator->SetEvaluationStepV(4);
}

KVYNSurfaceEvaluator* VYNCreateGeneralUniformSurface(int pUType, int pVType) {
    KVYNSurfaceEvaluator* lEvaluator = KVYNSurfaceEvaluatorCreate();
    // The two setters accept the null of a failed creation, which is then returned. An unknown
    // type leaves its direction without a matrix, and EvaluateSurface then refuses with
    // eNoBlendingMatrix if nothing supplies one.
    SetSurfaceCurveTypeU(lEvaluator, pUType);
    SetSurfaceCurveTypeV(lEvaluator, pVType);
    return lEvaluator;
}

}  // namespace vynsdk_400
