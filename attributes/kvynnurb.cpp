/*
 * Holds the grid data of a NURBS surface and keeps the lengths of its knot and multiplicity
 * vectors in step with orders, counts and types. InitControlPoints sizes the points through the
 * base class and the vectors through AllocateGrid, while SetOrder resizes the knot vectors alone.
 * KnotCount is the shared length rule. Failures set the error and leave counts and vectors that
 * agree with each other.
 */
#include "attributes/kvynnurb.h"

#include <algorithm>
#include <new>

#include "attributes/kvyngridcount.h"

namespace vynsdk_400 {

namespace {

// A zeroed array, or null when empty or memory is short.
template <class T>
T* NewZeroed(int pCount) {
    // Null stands for both an empty and a failed array, so callers test the length along with the
    // pointer.
    if (pCount <= 0) return nullptr;
    return new (std::nothrow) T[static_cast<size_t>(pCount)]();
}

}  // namespace

KVynNurb::KVynNurb(KVynSdkManager& pManager)
    : KVynGeometry(pManager),
      mUKnotVector(nullptr),
      mVKnotVector(nullptr),
      mUMultiplicityVector(nullptr),
      mVMultiplicityVector(nullptr),
      mUKnotLength(0),
      mVKnotLength(0) {
    // Reset deletes the vectors, so the initialisers must have set the four pointers to null
    // before this call.
    Reset();
}

KVynNurb::~KVynNurb() { Reset(); }

void KVynNurb::FreeVectors() {
    delete[] mUKnotVector;
    delete[] mVKnotVector;
    delete[] mUMultiplicityVector;
    delete[] mVMultiplicityVector;
    mUKnotVector = mVKnotVector = nullptr;
    mUMultiplicityVector = mVMultiplicityVector = nullptr;
    mUKnotLength = mVKnotLength = 0;
}

void KVynNurb::Reset() {
    FreeVectors();
    mUOrder = mVOrder = 0;
    mUCount = mVCount = 0;
    mUStep = mVStep = 0;
    mUType = mVType = eOpen;
    mSurfaceMode = eHigh;
    mApplyFlipUV = mApplyFlipLinks = false;
}

int KVynNurb::KnotCount(unsigned int pOrder, int pCount, ENurbType pType) {
    // Orders and counts are bounded by SetOrder and InitControlPoints; the
    // sum is taken wide all the same.
    int64_t lOrder = pOrder;
    // Order 4 with 7 points gives 11 knots when open and 14 when closed. Order 0 with no points
    // would give -1 when closed, which becomes 0.
    int64_t lCount = pCount;
    int64_t lLength = static_cast<uint32_t>(pType) > 1 ? lCount + lOrder : lCount + 2 * lOrder - 1;
    if (lLength < 0) return 0;
    return lLength > INT32_MAX ? INT32_MAX : static_cast<int>(lLength);
}

// Takes over pNewVector and frees the old one. Entries past the copied part stay 0, because the
// new vector comes from NewZeroed.
void KVynNurb::ReplaceKnots(double*& pVector, int32_t& pLength, double* pNewVector, int pNewLength) {
    if (pVector && pNewVector) std::copy(pVector, pVector + std::min<int>(pLength, pNewLength), pNewVector);
    delete[] pVector;
    pVector = pNewVector;
    pLength = pNewLength;
}

bool KVynNurb::SetOrder(unsigned int pUOrder, unsigned int pVOrder) {
    if (pUOrder > kMaxOrder || pVOrder > kMaxOrder) {
        mError.SetLastErrorID(eParameterOutOfRange);
        return false;
    }
    // The knot vectors follow the new lengths at once, so that they are
    // never shorter than GetUKnotCount() and GetVKnotCount() report.
    int lU = KnotCount(pUOrder, mUCount, mUType);
    int lV = KnotCount(pVOrder, mVCount, mVType);
    // A direction whose length stays the same keeps its vector. Both new vectors are obtained
    // before either old one is touched, so a failure can still leave everything as it was.
    bool lResizeU = lU != mUKnotLength;
    bool lResizeV = lV != mVKnotLength;
    double* lUVector = lResizeU ? NewZeroed<double>(lU) : nullptr;
    double* lVVector = lResizeV ? NewZeroed<double>(lV) : nullptr;
    if ((lResizeU && lU > 0 && !lUVector) || (lResizeV && lV > 0 && !lVVector)) {
        // One of the two may have been allocated, and deleting a null pointer does nothing.
        delete[] lUVector;
        delete[] lVVector;
        mError.SetLastErrorID(eParameterOutOfRange);
        return false;
    }
    if (lResizeU) ReplaceKnots(mUKnotVector, mUKnotLength, lUVector, lU);
    if (lResizeV) ReplaceKnots(mVKnotVector, mVKnotLength, lVVector, lV);
    mUOrder = pUOrder;
    mVOrder = pVOrder;
    return true;
}

bool KVynNurb::AllocateGrid(int pUCount, int pVCount) {
    FreeVectors();
    // The counts must be stored first, since GetUKnotCount and GetVKnotCount compute the lengths
    // from them.
    mUCount = pUCount;
    mVCount = pVCount;
    int lULength = GetUKnotCount();
    int lVLength = GetVKnotCount();
    mUKnotVector = NewZeroed<double>(lULength);
    mVKnotVector = NewZeroed<double>(lVLength);
    mUMultiplicityVector = NewZeroed<int>(mUCount);
    mVMultiplicityVector = NewZeroed<int>(mVCount);
    if ((lULength > 0 && !mUKnotVector) || (lVLength > 0 && !mVKnotVector) || (mUCount > 0 && !mUMultiplicityVector) ||
        (mVCount > 0 && !mVMultiplicityVector)) {
        FreeVectors();
        return false;
    }
    // Lengths are recorded only when all four vectors exist; on failure FreeVectors leaves them at
    // 0.
    mUKnotLength = lULength;
    mVKnotLength = lVLength;
    std::fill(mUMultiplicityVector, mUMultiplicityVector + mUCount, 1);
    std::fill(mVMultiplicityVector, mVMultiplicityVector + mVCount, 1);
    return true;
}

bool KVynNurb::InitControlPoints(int pUCount, ENurbType pUType, int pVCount, ENurbType pVType) {
    int lPointCount = KVynGridPointCount(pUCount, pVCount);
    bool lOk = lPointCount >= 0;
    if (lOk) {
        KVynLayerContainer::InitControlPoints(lPointCount);
        // Memory short otherwise.
        lOk = GetControlPointsCount() == lPointCount;
    }
    // Set ahead of AllocateGrid, whose knot lengths depend on the types. They are stored even when
    // the grid is refused.
    mUType = pUType;
    mVType = pVType;
    if (lOk) lOk = AllocateGrid(pUCount, pVCount);
    if (!lOk) {
        // An empty grid rather than one whose arrays are shorter than its
        // counts; its knot vectors are at most a few orders long.
        KVynLayerContainer::InitControlPoints(0);
        // The orders still call for knots without any points: order 4 needs 4 when open and 7 when
        // closed. Should even that fail, orders of 0 bring every length to 0, so the last call
        // allocates nothing and cannot fail.
        if (!AllocateGrid(0, 0)) {
            mUOrder = mVOrder = 0;
            AllocateGrid(0, 0);
        }
        mError.SetLastErrorID(eParameterOutOfRange);
    }
    return lOk;
}

KVynNurb& KVynNurb::operator=(KVynNurb& pSource) {
    if (&pSource == this) return *this;
    Reset();
    mApplyFlipUV = pSource.mApplyFlipUV;
    mApplyFlipLinks = pSource.mApplyFlipLinks;
    mSurfaceMode = pSource.mSurfaceMode;
    // Assigned directly rather than through SetOrder: Reset has just freed the vectors, and
    // InitControlPoints below sizes them from these orders.
    mUOrder = pSource.mUOrder;
    mVOrder = pSource.mVOrder;
    mUStep = pSource.mUStep;
    mVStep = pSource.mVStep;
    InitControlPoints(pSource.mUCount, pSource.mUType, pSource.mVCount, pSource.mVType);
    // Only what both sides hold is copied; lengths agree unless memory ran
    // short on this side.
    if (mUKnotVector && pSource.mUKnotVector)
        std::copy(pSource.mUKnotVector, pSource.mUKnotVector + std::min(mUKnotLength, pSource.mUKnotLength), mUKnotVector);
    if (mVKnotVector && pSource.mVKnotVector)
        std::copy(pSource.mVKnotVector, pSource.mVKnotVector + std::min(mVKnotLength, pSource.mVKnotLength), mVKnotVector);
    if (mUMultiplicityVector && pSource.mUMultiplicityVector && mUCount == pSource.mUCount)
        std::copy(pSource.mUMultiplicityVector, pSource.mUMultiplicityVector + mUCount, mUMultiplicityVector);
    if (mVMultiplicityVector && pSource.mVMultiplicityVector && mVCount == pSource.mVCount)
        std::copy(pSource.mVMultiplicityVector, pSource.mVMultiplicityVector + mVCount, mVMultiplicityVector);
    // Comes after InitControlPoints, which resizes the control points and would otherwise disturb
    // the ones copied here.
    KVynGeometry::operator=(pSource);
    return *this;
}

}  // namespace vynsdk_400
