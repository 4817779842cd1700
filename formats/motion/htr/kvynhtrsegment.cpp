/*
 * Holds what is read for one segment and passes its frames on to nine curves. Init and
 * SetBasePosition fill the rest data; StartSampling, AddFrame once per frame and StopSampling then
 * work on mCurves in that order. The constructor starts the curves at null and nothing here
 * creates them.
 */
#include "formats/motion/htr/kvynhtrsegment.h"

#include <cstdio>
#include <cstring>

#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "formats/motion/common/kvynmotionkeys.h"

namespace vynsdk_400 {

namespace {

void SetIdentity(KgeRMatrix& pMatrix) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) pMatrix.m[r][c] = KmIdentity[r][c];
}

}  // namespace

KVynHtrSegment::KVynHtrSegment()
    : mTag(-1), mBaseTranslation{0.0, 0.0, 0.0, 1.0}, mLength(0.0), mNode(nullptr), mCurves{} {
    SetIdentity(mBaseRotation);
    SetIdentity(mRotationOffset);
}

void KVynHtrSegment::Init(char const* pName, int pTag) {
    // A null name becomes an empty one, and a name of 300 characters is cut to 255.
    mName.assign(pName ? pName : "", pName ? strnlen(pName, kNameSize - 1) : 0);
    mTag = pTag;
}

void KVynHtrSegment::SetBasePosition(KgeTVector& pT, KgeRVector& pR, int pOrderCode, double pLength) {
    mBaseTranslation = pT;
    mBaseTranslation.w = 1.0;
    SetIdentity(mBaseRotation);
    KmIJKtoR(mBaseRotation, pR.x, pR.y, pR.z, pOrderCode);
    mLength = pLength;
}

void KVynHtrSegment::StartSampling(int pCount) { MotionKey_Begin(mCurves, eCurveCount, pCount); }

bool KVynHtrSegment::AddFrame(int, KTime& pTime, KgeTVector& pT, KgeRVector& pR, KgeSVector& pS) {
    // The values follow the order of ECurve, as i picks both value and curve. A failed append
    // returns at once, so the curves before i already hold this frame's key.
    double const lValues[eCurveCount] = {pT.x, pT.y, pT.z, pR.x, pR.y, pR.z, pS.x, pS.y, pS.z};
    for (int i = 0; i < eCurveCount; ++i)
        if (!MotionKey_Append(mCurves[i], pTime, lValues[i], KFCURVE_INTERPOLATION_CUBIC)) return false;
    return true;
}

void KVynHtrSegment::StopSampling(int) { MotionKey_End(mCurves, eCurveCount); }

}  // namespace vynsdk_400
