// Key-frame tracks of a 3DS read: a track of more than one key becomes TCB
// keys on its curves of the take "default take" (frames of 30 per second,
// strictly increasing), rotations composed key after key; otherwise its
// first value is the static value of the node, light or camera.
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncolor.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmarker.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvefilterkeyreducer.h"
#include "curves/kfcurvefilterunroll.h"
#include "curves/kfcurvekey.h"
#include "formats/geometry/3ds/kvynreader3ds.h"
#include "formats/geometry/3ds/kvynreader3dsimport.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/kvynquaternion.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/math/kvynxmatrix.h"
#include "kernel/time/ktime.h"
#include "scene/kvynnode.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

// Take that receives the curves of a read; TakeNodeOf looks it up by this name on each node it is
// given.
char const kTakeName[] = "default take";

// The frame number goes into the frame field as it is, with hours, minutes and seconds at zero, so
// frame 45 lies at 1.5 seconds.
KTime FrameTime(int32_t pFrame) {
    KTime lTime;
    lTime.SetTime(0, 0, 0, pFrame, 0, KTime::kFrames30);
    return lTime;
}

// Curve values are floats: larger magnitudes are held at the largest float.
float ToFloat(double pValue) {
    // The range checks come before the cast because converting a double beyond the float range has
    // no defined result in C++. A NaN fails both comparisons and passes through as NaN.
    if (pValue > FLT_MAX) return FLT_MAX;
    if (pValue < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(pValue);
}

// One track as the builders see it: keys and values, or none.
struct Track {
    // MakeTrack pairs a count of 0 with null pointers, so keys and values may be read only at
    // indexes below this count.
    uint32_t mCount;
    keyheader3ds const* mKeys;
    void const* mValues;
};

// A track whose count promises keys it lacks reads as empty.
Track MakeTrack(KVynReader3DSImport& d, ulong3ds pCount, keyheader3ds const* pKeys, void const* pValues) {
    // A track without keys is normal and is not counted as bad; the builders then fall back to
    // their own defaults.
    if (pCount == 0) return Track{0, nullptr, nullptr};
    // The upper limit keeps the count convertible to int, the type in which SetKeys hands key
    // counts to the curves.
    if (!pKeys || !pValues || pCount > static_cast<ulong3ds>(INT_MAX)) {
        ++d.mBadTracks;
        return Track{0, nullptr, nullptr};
    }
    return Track{pCount, pKeys, pValues};
}

// The keys taken: each one's frame after the last one taken.
std::vector<uint32_t> AcceptedKeys(Track const& pTrack) {
    // The result holds indexes into the track, not frames. Keys at frames 0, 10, 10, 5, 20 give
    // the indexes 0, 1 and 4: the second 10 and the 5 do not come after the last frame taken.
    std::vector<uint32_t> lKeys;
    lKeys.reserve(pTrack.mCount);
    int64_t lLast = INT32_MIN;
    for (uint32_t i = 0; i < pTrack.mCount; ++i) {
        int64_t const lFrame = pTrack.mKeys[i].time;
        if (lFrame <= lLast) continue;
        lLast = lFrame;
        lKeys.push_back(i);
    }
    return lKeys;
}

// Keys on up to three curves (null ones skipped), values by key index.
template <class Value>
void SetKeys(KVynReader3DSImport& d, KFCurve* const* pCurves, int pCurveCount, Track const& pTrack,
             std::vector<uint32_t> const& pAccepted, Value pValue) {
    // Curve key j takes the j-th accepted key, so the curve's keys are contiguous even where track
    // keys were left out. pValue is asked by track index, once per accepted key and in rising
    // order; the look-up in Rotation depends on that order.
    int const lCount = static_cast<int>(pAccepted.size());
    // The curves are opened with the final key count before KeyGetPtr(j) is used on them, and
    // closed with the same count after the last key is set.
    for (int c = 0; c < pCurveCount; ++c)
        if (pCurves[c]) pCurves[c]->KeyModifyBegin(lCount);
    for (int j = 0; j < lCount; ++j) {
        keyheader3ds const& lKey = pTrack.mKeys[pAccepted[static_cast<size_t>(j)]];
        // Zeros stand in for components that pValue does not fill; the converter of Scalar writes
        // just the first one.
        double lValues[3] = {0.0, 0.0, 0.0};
        pValue(pAccepted[static_cast<size_t>(j)], lValues);
        // Tension, continuity and bias count only when the key's flag announces them; without the
        // flag the field is ignored and 0 is used.
        float const lTension = (lKey.rflags & KeyUsesTension3ds) ? ToFloat(d.F(lKey.tension)) : 0.0f;
        float const lContinuity = (lKey.rflags & KeyUsesCont3ds) ? ToFloat(d.F(lKey.continuity)) : 0.0f;
        float const lBias = (lKey.rflags & KeyUsesBias3ds) ? ToFloat(d.F(lKey.bias)) : 0.0f;
        KTime const lTime = FrameTime(lKey.time);
        for (int c = 0; c < pCurveCount; ++c)
            if (pCurves[c]) pCurves[c]->KeyGetPtr(j)->SetTCB(lTime, ToFloat(lValues[c]), lTension, lContinuity, lBias);
    }
    for (int c = 0; c < pCurveCount; ++c)
        if (pCurves[c]) pCurves[c]->KeyModifyEnd(lCount);
}

// The curves go to the reducer in one call rather than one by one, with null curves filtered out
// first.
void Reduce(KFCurve** pCurves, int pCount) {
    std::vector<KFCurve*> lCurves;
    for (int c = 0; c < pCount; ++c)
        if (pCurves[c]) lCurves.push_back(pCurves[c]);
    if (lCurves.empty()) return;
    KFCurveFilterKeyReducer lReducer;
    lReducer.SetPrecision(1.0);
    lReducer.Apply(lCurves.data(), static_cast<int>(lCurves.size()));
}

// Static values also become the default take's float curves: held within
// the float range, like the keys.
void SetDefaults(KFCurve* const* pCurves, double* pValues) {
    // Expects three curves and three values. The held values are written back to pValues, so the
    // node default that the caller sets afterwards agrees with what the curve got.
    for (int c = 0; c < 3; ++c) {
        pValues[c] = ToFloat(pValues[c]);
        if (pCurves[c]) pCurves[c]->SetValue(static_cast<float>(pValues[c]));
    }
}

// One key at time 0, no tension, continuity or bias.
void SetSingleKey(KFCurve* pCurve, double pValue) {
    // Static colors and scalars end here and leave a curve with one key, while static position,
    // rotation and scale go through SetDefaults, which sets a curve value and makes no key.
    if (!pCurve) return;
    pCurve->KeyModifyBegin(1);
    pCurve->KeyGetPtr(0)->SetTCB(KTime(0), ToFloat(pValue), 0.0f, 0.0f, 0.0f);
    pCurve->KeyModifyEnd(1);
}

// The node's take node of this read, made current; null when none.
KVynTakeNode* TakeNodeOf(KVynNode* pNode) {
    if (!pNode) return nullptr;
    // The result of creating the take is not looked at: SetCurrentTakeNode decides whether the
    // take can be used, and on null the callers leave out the tracks of this node.
    pNode->CreateTakeNode(kTakeName);
    if (!pNode->SetCurrentTakeNode(kTakeName)) return nullptr;
    return pNode->GetCurrentTakeNode();
}

// The rotation of one key about the axis, in scene axes, angle negated.
void KeyRotation(KVynReader3DSImport& d, kfrotkey3ds const& pKey, double* pQ) {
    // The axis is mapped from file (x, y, z) to scene (x, z, -y), as in Position. A turn of pi/2
    // about file Z becomes the axis (0, 1, 0) with angle -pi/2, hence the quaternion (0, -0.707,
    // 0, 0.707), with w last.
    KVynVector4 lAxis(d.F(pKey.x), d.F(pKey.z), -d.F(pKey.y), 0.0);
    lAxis.Normalize();
    double const lTheta = -d.F(pKey.angle);
    double const lSin = std::sin(lTheta / 2.0);
    pQ[0] = lSin * lAxis[0];
    pQ[1] = lSin * lAxis[1];
    pQ[2] = lSin * lAxis[2];
    pQ[3] = std::cos(lTheta / 2.0);
}

// Scales pQ to unit length in place. A zero, infinite or NaN length returns false and leaves pQ as
// it was; the negated comparison is what catches NaN.
bool NormalizeQuaternion(double* pQ) {
    double const lLength = std::sqrt(pQ[0] * pQ[0] + pQ[1] * pQ[1] + pQ[2] * pQ[2] + pQ[3] * pQ[3]);
    if (!(lLength > 0.0) || !std::isfinite(lLength)) return false;
    for (int i = 0; i < 4; ++i) pQ[i] /= lLength;
    return true;
}

// Goes through a matrix to get the angles. Each call stands alone and knows nothing of the key
// before, so neighbouring keys may come out a full turn apart; Rotation unrolls its curves for
// that reason.
void EulerOf(double const* pQ, double* pEuler) {
    KVynXMatrix lMatrix;
    lMatrix.SetQ(KVynQuaternion(pQ[0], pQ[1], pQ[2], pQ[3]));
    KVynVector4 const lR = lMatrix.GetR();
    pEuler[0] = lR[0];
    pEuler[1] = lR[1];
    pEuler[2] = lR[2];
}

}  // namespace

namespace {

// The builders of one read: its flags and scale.
class TrackBuilder {
public:
    // Keeps a reference to the import data, so a builder must not outlive it; the Import methods
    // make one on the stack for each motion record. The scale applies to positions alone.
    TrackBuilder(KVynReader3DSImport& pImport, bool pAnimation, bool pReduce, double pScale)
        : d(pImport), mAnimation(pAnimation), mReduce(pReduce), mScale(pScale) {}

    // One key is a static value, and with animation off a longer track counts as static too and
    // gives its first key. The test looks at the stored count, so two keys on one frame are still
    // keyed and leave a single curve key.
    bool Keyed(Track const& pTrack) const { return pTrack.mCount > 1 && mAnimation; }

    // A keyed track's accepted keys onto the curves, reduced when asked;
    // false (nothing set) for a static track.
    template <class Convert>
    bool KeyedCurves(KFCurve** pCurves, int pCount, Track const& pTrack, Convert const& pConvert) {
        // On false the caller has to set the static value itself. On true the callers return at
        // once, so the node's default stays untouched for a keyed track.
        if (!Keyed(pTrack)) return false;
        SetKeys(d, pCurves, pCount, pTrack, AcceptedKeys(pTrack), pConvert);
        if (mReduce) Reduce(pCurves, pCount);
        return true;
    }

    void Position(KVynNode* pNode, KVynTakeNode* pTake, Track const& pTrack) {
        KFCurve* lCurves[3] = {pTake->GetTranslationX(), pTake->GetTranslationY(), pTake->GetTranslationZ()};
        point3ds const* lValues = static_cast<point3ds const*>(pTrack.mValues);
        // File (x, y, z) becomes scene (x, z, -y), scaled: the point (1, 2, 3) at scale 2 lands at
        // (2, 6, -4).
        auto lConvert = [this, lValues](uint32_t i, double* v) {
            v[0] = mScale * d.F(lValues[i].x);
            v[1] = mScale * d.F(lValues[i].z);
            v[2] = -mScale * d.F(lValues[i].y);
        };
        if (KeyedCurves(lCurves, 3, pTrack, lConvert)) return;
        double v[3] = {0.0, 0.0, 0.0};
        // A track without keys puts the node at the origin, and that is set as its default as
        // well.
        if (pTrack.mCount >= 1) lConvert(0, v);
        SetDefaults(lCurves, v);
        pNode->SetDefaultT(KVynVector4(v[0], v[1], v[2], 0.0));
    }

    void Rotation(KVynNode* pNode, KVynTakeNode* pTake, Track const& pTrack) {
        KFCurve* lCurves[3] = {pTake->GetEulerRotationX(), pTake->GetEulerRotationY(), pTake->GetEulerRotationZ()};
        kfrotkey3ds const* lValues = static_cast<kfrotkey3ds const*>(pTrack.mValues);
        // A rotation key holds the turn since the key before it, so an absolute angle needs all
        // earlier keys. The Euler angles are therefore worked out for the whole track first, and
        // SetKeys then just picks them up.
        if (Keyed(pTrack)) {
            std::vector<uint32_t> const lAccepted = AcceptedKeys(pTrack);
            // The running rotation, composed over the accepted keys in order.
            std::vector<double> lEuler(3 * lAccepted.size());
            // Starting from no rotation makes the first key's turn the absolute one.
            double lRunning[4] = {0.0, 0.0, 0.0, 1.0};
            for (size_t j = 0; j < lAccepted.size(); ++j) {
                double lKey[4], q[4];
                KeyRotation(d, lValues[lAccepted[j]], lKey);
                KmQQ(q, lKey, lRunning);
                // The product is formed apart in q, so one that cannot be normalized leaves the
                // running rotation alone and this key repeats the one before. Normalizing at each
                // step also keeps rounding errors from building up over a long track.
                if (NormalizeQuaternion(q))
                    for (int i = 0; i < 4; ++i) lRunning[i] = q[i];
                EulerOf(lRunning, &lEuler[3 * j]);
            }
            // Key indexes to their place in the accepted list.
            size_t lNext = 0;
            // The place only moves forward, which works because SetKeys asks in the order of
            // lAccepted and keeps the whole pass linear. With accepted indexes 0, 1, 4, asking for
            // 4 moves to place 2 and reads the angles at 6 to 8.
            auto lValue = [&](uint32_t i, double* v) {
                while (lNext < lAccepted.size() && lAccepted[lNext] != i) ++lNext;
                size_t const j = lNext < lAccepted.size() ? lNext : 0;
                v[0] = lEuler[3 * j];
                v[1] = lEuler[3 * j + 1];
                v[2] = lEuler[3 * j + 2];
            };
            SetKeys(d, lCurves, 3, pTrack, lAccepted, lValue);
            // The three angles are unrolled together, as one rotation, so this needs all three
            // curves. It runs before the reduction, which would otherwise take full-turn jumps for
            // part of the motion.
            if (lCurves[0] && lCurves[1] && lCurves[2]) {
                KFCurveFilterUnroll lUnroll;
                lUnroll.SetTestForPath(true);
                lUnroll.SetQualityTolerance(0.25);
                lUnroll.Apply(lCurves, 3);
            }
            if (mReduce) Reduce(lCurves, 3);
            return;
        }
        double q[4] = {0.0, 0.0, 0.0, 1.0};
        if (pTrack.mCount >= 1) {
            KeyRotation(d, lValues[0], q);
            // A first key that gives no usable quaternion counts as no rotation.
            if (!NormalizeQuaternion(q)) q[0] = q[1] = q[2] = 0.0, q[3] = 1.0;
        }
        double e[3];
        EulerOf(q, e);
        SetDefaults(lCurves, e);
        pNode->SetDefaultR(KVynVector4(e[0], e[1], e[2], 0.0));
    }

    void Scale(KVynNode* pNode, KVynTakeNode* pTake, Track const& pTrack) {
        KFCurve* lCurves[3] = {pTake->GetScaleX(), pTake->GetScaleY(), pTake->GetScaleZ()};
        point3ds const* lValues = static_cast<point3ds const*>(pTrack.mValues);
        // Y and Z trade places as for positions, but a scale has no direction, so there is no sign
        // change, and the unit scale does not apply.
        auto lConvert = [this, lValues](uint32_t i, double* v) {
            v[0] = d.F(lValues[i].x);
            v[1] = d.F(lValues[i].z);
            v[2] = d.F(lValues[i].y);
        };
        if (KeyedCurves(lCurves, 3, pTrack, lConvert)) return;
        // Without keys the factors are 1, so the node keeps its size.
        double v[3] = {1.0, 1.0, 1.0};
        if (pTrack.mCount >= 1) lConvert(0, v);
        SetDefaults(lCurves, v);
        pNode->SetDefaultS(KVynVector4(v[0], v[1], v[2], 0.0));
    }

    void Color(KVynNode* pNode, KVynTakeNode* pTake, Track const& pTrack) {
        KFCurve* lCurves[3] = {pTake->GetColorR(), pTake->GetColorG(), pTake->GetColorB()};
        fcolor3ds const* lValues = static_cast<fcolor3ds const*>(pTrack.mValues);
        auto lConvert = [this, lValues](uint32_t i, double* v) {
            v[0] = d.F(lValues[i].r);
            v[1] = d.F(lValues[i].g);
            v[2] = d.F(lValues[i].b);
        };
        if (KeyedCurves(lCurves, 3, pTrack, lConvert)) return;
        // White stands in for a track without keys.
        double v[3] = {1.0, 1.0, 1.0};
        if (pTrack.mCount >= 1) lConvert(0, v);
        KVynColor lColor(v[0], v[1], v[2], 1.0);
        // The default goes to the light when the node has one, otherwise to its marker. The color
        // curves get their key in either case.
        if (KVynLight* lLight = pNode->GetLight())
            lLight->SetDefaultColor(lColor);
        else if (KVynMarker* lMarker = pNode->GetMarker())
            lMarker->SetDefaultColor(lColor);
        for (int c = 0; c < 3; ++c) SetSingleKey(lCurves[c], v[c]);
    }

    // A float track: the hotspot (as cone angle), the field of view or the
    // roll; pDefault when it has no value.
    template <class Static>
    void Scalar(KFCurve* pCurve, Track const& pTrack, double pDefault, Static pStatic) {
        // pStatic is called only for a static track. It receives the value as a double, while the
        // curve's single key holds it within the float range.
        float const* lValues = static_cast<float const*>(pTrack.mValues);
        auto lConvert = [this, lValues](uint32_t i, double* v) { v[0] = d.F(lValues[i]); };
        KFCurve* lCurves[1] = {pCurve};
        if (KeyedCurves(lCurves, 1, pTrack, lConvert)) return;
        double v[1] = {pDefault};
        if (pTrack.mCount >= 1) lConvert(0, v);
        SetSingleKey(pCurve, v[0]);
        pStatic(v[0]);
    }

private:
    KVynReader3DSImport& d;
    bool mAnimation;
    bool mReduce;
    double mScale;
};

}  // namespace

// pIndex counts key-frame records; the node list runs parallel to them. A node without a usable
// take gets none of its tracks.
void KVynReader3DS::ImportObjectTracks(int pIndex) {
    KVynReader3DSImport& d = *mImport;
    KVynNode* lNode = d.mObjectNodes[static_cast<size_t>(pIndex)];
    KVynTakeNode* lTake = TakeNodeOf(lNode);
    if (!lTake) return;
    kfmesh3ds const& r = *d.mObjectMotions[static_cast<size_t>(pIndex)];
    // With mReferenceNodeFlag set the positions stay in the file's units; otherwise they are
    // multiplied by mScale.
    TrackBuilder lBuild(d, mAnimation, mReduceKeys, mReferenceNodeFlag ? 1.0 : mScale);
    lBuild.Position(lNode, lTake, MakeTrack(d, r.npkeys, r.pkeys, r.pos));
    lBuild.Rotation(lNode, lTake, MakeTrack(d, r.nrkeys, r.rkeys, r.rot));
    lBuild.Scale(lNode, lTake, MakeTrack(d, r.nskeys, r.skeys, r.scale));
}

void KVynReader3DS::ImportOmniTracks(int pIndex) {
    KVynReader3DSImport& d = *mImport;
    KVynNode* lNode = d.mOmniNodes[static_cast<size_t>(pIndex)];
    KVynTakeNode* lTake = TakeNodeOf(lNode);
    if (!lTake) return;
    kfomni3ds const& r = *d.mOmniMotions[static_cast<size_t>(pIndex)];
    TrackBuilder lBuild(d, mAnimation, mReduceKeys, mReferenceNodeFlag ? 1.0 : mScale);
    lBuild.Position(lNode, lTake, MakeTrack(d, r.npkeys, r.pkeys, r.pos));
    lBuild.Color(lNode, lTake, MakeTrack(d, r.nckeys, r.ckeys, r.color));
    // The multiplier of the light the node carries.
    int const l = KVynReader3DSImport::Find(d.mOmniByName, d.mOmniMotionNames[static_cast<size_t>(pIndex)].mName);
    // The multiplier is in the light record, not in the key-frame record, so it is found by name;
    // without a match the light's intensity is left alone. Multiplier 1 becomes intensity 100, and
    // 1.5 becomes 150.
    if (KVynLight* lLight = lNode->GetLight())
        if (l >= 0) lLight->SetDefaultIntensity(ToFloat(100.0 * d.F(d.mOmniRecords[static_cast<size_t>(l)]->multiplier)));
}

void KVynReader3DS::ImportSpotTracks(int pIndex) {
    KVynReader3DSImport& d = *mImport;
    kfspot3ds const& r = *d.mSpotMotions[static_cast<size_t>(pIndex)];
    TrackBuilder lBuild(d, mAnimation, mReduceKeys, mReferenceNodeFlag ? 1.0 : mScale);
    KVynNode* lNode = d.mSpotNodes[static_cast<size_t>(pIndex)];
    if (KVynTakeNode* lTake = TakeNodeOf(lNode)) {
        lBuild.Position(lNode, lTake, MakeTrack(d, r.npkeys, r.pkeys, r.pos));
        lBuild.Color(lNode, lTake, MakeTrack(d, r.nckeys, r.ckeys, r.color));
        KVynLight* lLight = lNode->GetLight();
        // The hotspot track drives the cone angle, with 45 when it has no keys. The curve gets its
        // value even on a node without a light, since the lambda tests for one.
        lBuild.Scalar(lTake->GetLightConeAngle(), MakeTrack(d, r.nhkeys, r.hkeys, r.hot), 45.0, [lLight](double v) {
            if (lLight) lLight->SetDefaultConeAngle(v);
        });
        int const l = KVynReader3DSImport::Find(d.mSpotByName, d.mSpotMotionNames[static_cast<size_t>(pIndex)].mName);
        if (lLight && l >= 0)
            lLight->SetDefaultIntensity(ToFloat(100.0 * d.F(d.mSpotRecords[static_cast<size_t>(l)]->multiplier)));
    }
    // The target is a node of its own with its own take, so it is handled outside the block above
    // and gets its positions even when the light's node had no take. A null target is skipped by
    // TakeNodeOf.
    KVynNode* lTarget = d.mSpotTargets[static_cast<size_t>(pIndex)];
    if (KVynTakeNode* lTake = TakeNodeOf(lTarget)) lBuild.Position(lTarget, lTake, MakeTrack(d, r.ntkeys, r.tkeys, r.tpos));
}

// Works like ImportSpotTracks, with two scalar tracks on the camera's node: field of view, 45
// without keys, and roll, 0 without keys.
void KVynReader3DS::ImportCameraTracks(int pIndex) {
    KVynReader3DSImport& d = *mImport;
    kfcamera3ds const& r = *d.mCameraMotions[static_cast<size_t>(pIndex)];
    TrackBuilder lBuild(d, mAnimation, mReduceKeys, mReferenceNodeFlag ? 1.0 : mScale);
    KVynNode* lNode = d.mCameraNodes[static_cast<size_t>(pIndex)];
    if (KVynTakeNode* lTake = TakeNodeOf(lNode)) {
        lBuild.Position(lNode, lTake, MakeTrack(d, r.npkeys, r.pkeys, r.pos));
        KVynCamera* lCamera = lNode->GetCamera();
        lBuild.Scalar(lTake->GetCameraFieldOfView(), MakeTrack(d, r.nfkeys, r.fkeys, r.fov), 45.0, [lCamera](double v) {
            if (lCamera) lCamera->SetDefaultFieldOfView(v);
        });
        lBuild.Scalar(lTake->GetCameraRoll(), MakeTrack(d, r.nrkeys, r.rkeys, r.roll), 0.0, [lCamera](double v) {
            if (lCamera) lCamera->SetDefaultRoll(v);
        });
    }
    // As with a spotlight's target, this does not depend on the camera node having had a take.
    KVynNode* lTarget = d.mCameraTargets[static_cast<size_t>(pIndex)];
    if (KVynTakeNode* lTake = TakeNodeOf(lTarget)) lBuild.Position(lTarget, lTake, MakeTrack(d, r.ntkeys, r.tkeys, r.tpos));
}

}  // namespace vynsdk_400
