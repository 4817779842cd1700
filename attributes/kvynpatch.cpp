/*
 * Keeps a patch's grid and its per-direction settings. The two counts must agree with the control
 * points held by the layer container, so both change together in InitControlPoints, which
 * assignment also goes through.
 */
#include "attributes/kvynpatch.h"

#include "attributes/kvyngridcount.h"

namespace vynsdk_400 {

KVynPatch::KVynPatch(KVynSdkManager& pManager) : KVynGeometry(pManager) { Reset(); }

KVynPatch::~KVynPatch() { Reset(); }

void KVynPatch::Reset() {
    mUType = mVType = eLinear;
    mUCount = mVCount = 0;
    mUStep = mVStep = 0;
    mUClosed = mVClosed = false;
    mUCappedAtStart = mUCappedAtEnd = false;
    mVCappedAtStart = mVCappedAtEnd = false;
    mSurfaceMode = eHigh;
}

bool KVynPatch::InitControlPoints(int pUCount, EPatchType pUType, int pVCount, EPatchType pVType) {
    int lPointCount = KVynGridPointCount(pUCount, pVCount);
    bool lOk = lPointCount >= 0;
    if (lOk) {
        KVynLayerContainer::InitControlPoints(lPointCount);
        // The container reports nothing here, so success is judged by the number of points it then
        // holds.
        lOk = GetControlPointsCount() == lPointCount;
    }
    // The types are stored even when the grid is refused.
    mUType = pUType;
    mVType = pVType;
    if (lOk) {
        mUCount = pUCount;
        mVCount = pVCount;
    } else {
        // Never counts beyond the points held.
        mUCount = mVCount = 0;
        KVynLayerContainer::InitControlPoints(0);
        mError.SetLastErrorID(eParameterOutOfRange);
    }
    return lOk;
}

KVynPatch& KVynPatch::operator=(KVynPatch& pSource) {
    if (&pSource == this) return *this;
    Reset();
    mSurfaceMode = pSource.mSurfaceMode;
    mUStep = pSource.mUStep;
    mVStep = pSource.mVStep;
    mUClosed = pSource.mUClosed;
    mVClosed = pSource.mVClosed;
    mUCappedAtStart = pSource.mUCappedAtStart;
    mUCappedAtEnd = pSource.mUCappedAtEnd;
    mVCappedAtStart = pSource.mVCappedAtStart;
    mVCappedAtEnd = pSource.mVCappedAtEnd;
    // Reset has set the counts to 0, so the grid is sized again before the geometry's content is
    // copied over it.
    InitControlPoints(pSource.mUCount, pSource.mUType, pSource.mVCount, pSource.mVType);
    KVynGeometry::operator=(pSource);
    return *this;
}

}  // namespace vynsdk_400
