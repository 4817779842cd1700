/*
 * Turns a joint's channel values of one frame into the keys of its curves. SampleFrame combines
 * the rotation channels, in file order, into one matrix and reads X, Y and Z angles back from it,
 * so the curves do not depend on the channel order of the file. The other methods derive from the
 * channel codes which curves take keys, and what SampleFrame writes must agree with them.
 */
#include "formats/motion/bvh/kbvhjoint.h"

#include <cmath>

#include "curves/kvnvector.h"
#include "kernel/math/kgemath.h"

namespace vynsdk_400 {

KBVHJoint::Motion::Motion() : mPrevR{0.0, 0.0, 0.0} {}

KBVHJoint::KBVHJoint()
    : mParent(nullptr),
      mFirstChild(nullptr),
      mNode(nullptr),
      mMotion(nullptr),
      mOffset(0.0, 0.0, 0.0, 1.0),
      mChildCount(0),
      mNameAt(0),
      mChannelCount(0),
      mChannelCodes{},
      mEndSite(false) {}

namespace {

// KmXYZtoR of a turn about one axis (the other angles 0), with the sine and
// cosine of 0 written out: the same matrix, one sine and cosine instead of
// three.
void AxisRotation(KgeRMatrix& pR, int pAxis, double pDegrees) {
    double const lAngle = pDegrees * KmDegToRad;
    double const lC = std::cos(lAngle), lS = std::sin(lAngle);
    double const cx = pAxis == 0 ? lC : 1.0, sx = pAxis == 0 ? lS : 0.0;
    double const cy = pAxis == 1 ? lC : 1.0, sy = pAxis == 1 ? lS : 0.0;
    double const cz = pAxis == 2 ? lC : 1.0, sz = pAxis == 2 ? lS : 0.0;
    pR.m[0][0] = cy * cz;
    pR.m[0][1] = cy * sz;
    pR.m[0][2] = -sy;
    pR.m[1][0] = sx * sy * cz - cx * sz;
    pR.m[1][1] = sx * sy * sz + cx * cz;
    pR.m[1][2] = sx * cy;
    pR.m[2][0] = cx * sy * cz + sx * sz;
    pR.m[2][1] = cx * sy * sz - sx * cz;
    pR.m[2][2] = cx * cy;
}

}  // namespace

int KBVHJoint::SampleFrame(double const* pValues, int pIndex, float* pKeys) {
    // The record must exist, so a joint without channels may not be sampled. Frames must come in
    // order from 0, since each rotation is compared with the one stored before it.
    Motion& m = *mMotion;
    // Starting from the offset fills the axes without a position channel: offset (0, 10, 5) with
    // only Yposition 12 keys 0, 12, 5.
    KVynVector4 lFrameT = mOffset;
    KgeRMatrix lM;
    KgeRMatrix lAxis;
    KgeRMatrix lProduct;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) lM.m[r][c] = lAxis.m[r][c] = lProduct.m[r][c] = KmIdentity[r][c];
    for (int i = 0; i < mChannelCount; ++i) {
        double const lValue = pValues[i];
        switch (mChannelCodes[i]) {
            case eXposition: lFrameT[0] = lValue; break;
            case eYposition: lFrameT[1] = lValue; break;
            case eZposition: lFrameT[2] = lValue; break;
            default: {
                // The later channel acts first: M = R(value) * M.
                AxisRotation(lAxis, mChannelCodes[i] - eXrotation, lValue);
                KmRR(lProduct, lM, lAxis);
                lM = lProduct;
                break;
            }
        }
    }
    double lFrameR[3];
    KmRtoVXYZ(lFrameR, lM);
    float* lKey = pKeys;
    if (KeysTranslation())
        for (int i = 0; i < 3; ++i) *lKey++ = static_cast<float>(lFrameT[i]);
    int const lCount = RotationKeyedCount();
    if (lCount == 0) return static_cast<int>(lKey - pKeys);
    // Frame 0 has no predecessor, so its angles stay as the matrix gives them, and whatever an
    // earlier pass left in mPrevR is not used.
    if (pIndex > 0) {
        static int const kAxes[3] = {0, 1, 2};
        KVNGetContinuousRotation(lFrameR, lFrameR, m.mPrevR, kAxes);
    }
    for (int i = 0; i < 3; ++i) m.mPrevR[i] = lFrameR[i];
    int const lFirst = FirstRotationKeyed();
    for (int i = lFirst; i < lFirst + lCount; ++i) *lKey++ = static_cast<float>(lFrameR[i]);
    return static_cast<int>(lKey - pKeys);
}

bool KBVHJoint::KeysTranslation() const {
    for (int i = 0; i < mChannelCount; ++i)
        if (mChannelCodes[i] < eXrotation) return true;
    return false;
}

int KBVHJoint::RotationKeyedCount() const {
    int lCount = 0;
    for (int i = 0; i < mChannelCount; ++i)
        if (mChannelCodes[i] >= eXrotation) ++lCount;
    // Two rotation channels also give 3, because two turns about different axes can yield an angle
    // on each of X, Y and Z.
    return lCount == 0 ? 0 : lCount == 1 ? 1 : 3;
}

int KBVHJoint::FirstRotationKeyed() const {
    if (RotationKeyedCount() != 1) return 0;
    // A lone Zrotation has code 5, and 5 - 3 gives 2, the third rotation curve.
    for (int i = 0; i < mChannelCount; ++i)
        if (mChannelCodes[i] >= eXrotation) return mChannelCodes[i] - eXrotation;
    return 0;
}

}  // namespace vynsdk_400
