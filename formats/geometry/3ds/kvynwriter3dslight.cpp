// The lights and cameras of the 3DS writer: omni lights, spot lights and
// cameras with their key-frame nodes; a spot light or camera without a
// target node gets a target track 10 units along its own axis.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynlight.h"
#include "curves/kfcurve.h"
#include "formats/geometry/3ds/kvynwriter3ds.h"
#include "formats/geometry/3ds/kvynwriter3dsexport.h"
#include "kernel/math/kgemath.h"
#include "scene/kvynnode.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

// Turns a frame index into a time at 30 frames per second, so frame 45 stands for 1.5 seconds. The
// loops that compute a missing target use it to read their channels frame by frame.
KTime FrameTime(uint32_t pFrame) {
    KTime lTime;
    lTime.SetTime(0, 0, 0, static_cast<int>(pFrame), 0, KTime::kFrames30);
    return lTime;
}

using KChannel = KVynWriter3DSExport::KChannel;

// The position, rotation or colour curves of a take (null without take).
void TakeCurves(KVynTakeNode* pTake, KFCurve* pOut[3], int pKind) {
    // The pointers are cleared before the take is tested, so a caller without a take gets three
    // nulls rather than uninitialised ones and can hand them to Channel together with the default
    // values.
    for (int i = 0; i < 3; ++i) pOut[i] = nullptr;
    if (!pTake) return;
    if (pKind == 0) {
        pOut[0] = pTake->GetTranslationX();
        pOut[1] = pTake->GetTranslationY();
        pOut[2] = pTake->GetTranslationZ();
    } else if (pKind == 1) {
        pOut[0] = pTake->GetEulerRotationX();
        pOut[1] = pTake->GetEulerRotationY();
        pOut[2] = pTake->GetEulerRotationZ();
    } else {
        // Kind 0 is position and kind 1 is rotation; any other value ends up here and yields the
        // colour curves. The callers pass 2.
        pOut[0] = pTake->GetColorR();
        pOut[1] = pTake->GetColorG();
        pOut[2] = pTake->GetColorB();
    }
}

// The XYZ Euler rotation of the three channels at pTime.
void RotationAt(KChannel const pRotation[3], KTime pTime, KgeRMatrix& pMatrix) {
    // Starting from the identity gives each element a defined value, whichever of them KmXYZtoR
    // writes. The callers read the rows of the result as the node's own axes: row 0 is X, row 1 is
    // Y, row 2 is Z.
    std::memcpy(pMatrix.m, KmIdentity, sizeof(pMatrix.m));
    KmXYZtoR(pMatrix, pRotation[0].At(pTime), pRotation[1].At(pTime), pRotation[2].At(pTime));
}

// The name, position, colour and multiplier both light kinds share.
void FillLight(light3ds* pRecord, KVynLight* pLight, KVynVector4 pT, char const* pName) {
    KVynWriter3DSExport::CopyName(pRecord->name, sizeof(pRecord->name), pName);
    double p[3];
    KVynWriter3DSExport::ConvTPWto3DS(p, pT);
    pRecord->pos = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    KVynColor lColor;
    pLight->GetDefaultColor(lColor);
    pRecord->color = {static_cast<float>(lColor.mRed), static_cast<float>(lColor.mGreen),
                      static_cast<float>(lColor.mBlue)};
    // The scene holds intensity as a percentage and the record holds a factor: 100 becomes 1.0 and
    // 50 becomes 0.5.
    pRecord->multiplier = static_cast<float>(pLight->GetDefaultIntensity() / 100.0);
}

}  // namespace

// ---- Static records -----------------------------------------------------------------------

light3ds* KVynWriter3DSExport::ConvOmnilightPWto3DS(KVynLight* pLight, KVynVector4 pT, char const* pName) {
    // Null comes back both for a missing light and for a record that could not be allocated, so
    // the caller must test the result before using it. A record that is returned is not kept here;
    // it passes to the caller.
    if (!pLight) return nullptr;
    light3ds* lRecord = nullptr;
    InitLight3ds(&lRecord);
    if (!lRecord) return nullptr;
    FillLight(lRecord, pLight, pT, pName);
    return lRecord;
}

// The second vector has no name because it is not used: the static record takes only the position
// pT, and the direction in the key-frame node is worked out separately in
// ConvSpotlightNodePWto3DS.
light3ds* KVynWriter3DSExport::ConvSpotlightPWto3DS(KVynLight* pLight, KVynVector4 pT, KVynVector4,
                                                    char const* pName) {
    if (!pLight) return nullptr;
    light3ds* lRecord = nullptr;
    InitSpotlight3ds(&lRecord);
    if (!lRecord) return nullptr;
    FillLight(lRecord, pLight, pT, pName);
    // The spot part is a separate block behind a pointer. If it is null, the record is still
    // returned with its name, position, colour and multiplier.
    if (lRecord->spot) lRecord->spot->hotspot = static_cast<float>(pLight->GetDefaultConeAngle());
    return lRecord;
}

// Fills the name and position of a static camera record and, as a side effect, stores the camera's
// background colour in mDatabase. The side effect happens only once the camera record itself has
// been allocated.
camera3ds* KVynWriter3DSExport::ConvCameraPWto3DS(KVynCamera* pCamera, KVynVector4 pT, char const* pName) {
    if (!pCamera) return nullptr;
    camera3ds* lRecord = nullptr;
    InitCamera3ds(&lRecord);
    if (!lRecord) return nullptr;
    CopyName(lRecord->name, sizeof(lRecord->name), pName);
    double p[3];
    ConvTPWto3DS(p, pT);
    lRecord->position = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    // Every camera writes the background: the last one walked sets it.
    background3ds* lBackground = nullptr;
    InitBackground3ds(&lBackground);
    // A background that cannot be allocated is skipped without failing the camera, which is
    // returned either way.
    if (lBackground) {
        KVynColor const lColor = pCamera->GetDefaultBackgroundColor();
        lBackground->solid = {static_cast<float>(lColor.mRed), static_cast<float>(lColor.mGreen),
                              static_cast<float>(lColor.mBlue)};
        PutBackground3ds(mDatabase, lBackground);
        ReleaseBackground3ds(&lBackground);
    }
    return lRecord;
}

// ---- Key-frame nodes ----------------------------------------------------------------------

kfomni3ds* KVynWriter3DSExport::ConvOmnilightNodePWto3DS(KVynNode* pNode) {
    // A null node and a node without a light take the same way out, so pNode may be used freely
    // below this test.
    KVynLight* lLight = pNode ? pNode->GetLight() : nullptr;
    if (!lLight) return nullptr;
    // One count serves the position and the colour track, so both have a key at the same frames.
    uint32_t const n = KeyCount(pNode);
    KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
    KVynVector4 t;
    // The default position and colour are the values that go into the channels beside the curves,
    // so a component without a curve still has something to be sampled from.
    pNode->GetDefaultT(t);
    KVynColor lColor;
    lLight->GetDefaultColor(lColor);
    double const lColorDefaults[3] = {lColor.mRed, lColor.mGreen, lColor.mBlue};
    KFCurve *lPositionCurves[3], *lColorCurves[3];
    TakeCurves(lTake, lPositionCurves, 0);
    TakeCurves(lTake, lColorCurves, 2);
    KChannel lPosition[3], lColors[3];
    for (int i = 0; i < 3; ++i) {
        lPosition[i] = Channel(lPositionCurves[i], t[i], mAnimationOn);
        lColors[i] = Channel(lColorCurves[i], lColorDefaults[i], mAnimationOn);
    }
    kfomni3ds* lRecord = nullptr;
    InitOmnilightMotion3ds(&lRecord, n, n);
    if (!lRecord) return nullptr;
    CopyName(lRecord->name, sizeof(lRecord->name), ShortName(pNode).ToChars());
    CopyName(lRecord->parent, sizeof(lRecord->parent), ParentName(pNode).ToChars());
    // The loop length is the count stored in the record, not n, so the sampling follows the arrays
    // that belong to it. A track with a missing array is left out and the others are still
    // written.
    if (lRecord->pkeys && lRecord->pos) SampleTrans(lRecord->pkeys, lRecord->pos, lPosition, lRecord->npkeys);
    if (lRecord->ckeys && lRecord->color) SampleColor(lRecord->ckeys, lRecord->color, lColors, lRecord->nckeys);
    return lRecord;
}

namespace {

// The key count of a target node's track: the stop of its current take in
// frames (30 per second) plus one, whatever the animation flag; at least 1.
uint32_t TargetKeyCount(KVynNode* pTarget, uint32_t pLimit) {
    KVynTakeNode* lTake = pTarget->GetCurrentTakeNode();
    if (!lTake) return 1;
    KTime lStart(0), lStop(0);
    // Only the stop matters, since the keys are counted from frame 0: an interval from second 1 to
    // second 2 stops at frame 60 and gives 61 keys.
    lTake->GetAnimationInterval(lStart, lStop);
    long long const lFrames = lStop.GetFrame(true, KTime::kFrames30);
    if (lFrames < 0) return 1;
    // The comparison is made in the wide type before narrowing, so a very long take cannot wrap
    // round to a small count. With a limit of 100, stop frame 99 gives 100 keys and stop frame 100
    // gives 100 as well.
    if (lFrames >= static_cast<long long>(pLimit)) return pLimit;
    return static_cast<uint32_t>(lFrames) + 1;
}

}  // namespace

kfspot3ds* KVynWriter3DSExport::ConvSpotlightNodePWto3DS(KVynNode* pNode) {
    KVynLight* lLight = pNode ? pNode->GetLight() : nullptr;
    if (!lLight) return nullptr;
    uint32_t const n = KeyCount(pNode);
    KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
    KVynVector4 t, r;
    pNode->GetDefaultT(t);
    pNode->GetDefaultR(r);
    KVynColor lColor;
    lLight->GetDefaultColor(lColor);
    double const lColorDefaults[3] = {lColor.mRed, lColor.mGreen, lColor.mBlue};
    KFCurve *lPositionCurves[3], *lRotationCurves[3], *lColorCurves[3];
    TakeCurves(lTake, lPositionCurves, 0);
    TakeCurves(lTake, lRotationCurves, 1);
    TakeCurves(lTake, lColorCurves, 2);
    KChannel lPosition[3], lRotation[3], lColors[3];
    for (int i = 0; i < 3; ++i) {
        lPosition[i] = Channel(lPositionCurves[i], t[i], mAnimationOn);
        lRotation[i] = Channel(lRotationCurves[i], r[i], mAnimationOn);
        lColors[i] = Channel(lColorCurves[i], lColorDefaults[i], mAnimationOn);
    }
    // This one channel feeds both the hotspot and the falloff track below, so the two angles are
    // equal at each key.
    KChannel const lCone =
        Channel(lTake ? lTake->GetLightConeAngle() : nullptr, lLight->GetDefaultConeAngle(), mAnimationOn);
    // A spot light gets no roll from the scene. The channel is a constant 0, which is why the
    // record below is created with a single roll key.
    KChannel const lRoll = {nullptr, 0.0f};

    KVynNode* lTarget = pNode->GetTarget();
    // Without a target node the target track has as many keys as the light, since it is computed
    // from the light's own motion. With one, the count comes from the target's take and can differ
    // from n.
    uint32_t m = n;
    KChannel lTargetChannels[3] = {};
    std::vector<point3ds> lComputed;
    if (lTarget) {
        m = TargetKeyCount(lTarget, kMaxTrackKeys);
        KVynVector4 lTargetT;
        lTarget->GetDefaultT(lTargetT);
        KFCurve* lOwn[3];
        // With animation off the curves stay null, which also makes lFewZ true, so the target is
        // written at its default position.
        TakeCurves(mAnimationOn ? lTarget->GetCurrentTakeNode() : nullptr, lOwn, 0);
        // A target whose Z curve has fewer than two keys stays at its
        // default position.
        bool const lFewZ = !lOwn[2] || lOwn[2]->KeyGetCount() < 2;
        for (int i = 0; i < 3; ++i) lTargetChannels[i] = Channel(lOwn[i], lTargetT[i], !lFewZ);
    } else {
        // 10 units along the light's own negative Y axis, frame by frame.
        lComputed.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            KTime const lTime = FrameTime(i);
            KgeRMatrix M;
            RotationAt(lRotation, lTime, M);
            double g[3];
            // Row 1 of the matrix is the light's Y axis in the parent's space. An unrotated light
            // at (0, 5, 0) has the axis (0, 1, 0), so its target lands at (0, -5, 0).
            for (int c = 0; c < 3; ++c) g[c] = lPosition[c].At(lTime) - 10.0 * M[1][c];
            // The axes are swapped here because these points go into the record directly: (x, y,
            // z) is stored as (x, -z, y), so (0, -5, 0) becomes (0, 0, -5).
            lComputed[i] = {static_cast<float>(g[0]), -static_cast<float>(g[2]),
                            static_cast<float>(g[1])};
        }
    }

    kfspot3ds* lRecord = nullptr;
    // The counts go in the order position, colour, hotspot, falloff, roll, target. Only the last
    // may differ from the light's own count, through m.
    InitSpotlightMotion3ds(&lRecord, n, n, n, n, 1, m);
    if (!lRecord) return nullptr;
    KString const lParent = ParentName(pNode);
    CopyName(lRecord->name, sizeof(lRecord->name), ShortName(pNode).ToChars());
    CopyName(lRecord->parent, sizeof(lRecord->parent), lParent.ToChars());
    // The target hangs under its own node's parent; without a target node
    // under the light's parent.
    CopyName(lRecord->tparent, sizeof(lRecord->tparent),
             lTarget ? ParentName(lTarget).ToChars() : lParent.ToChars());
    if (lRecord->pkeys && lRecord->pos) SampleTrans(lRecord->pkeys, lRecord->pos, lPosition, lRecord->npkeys);
    if (lRecord->ckeys && lRecord->color) SampleColor(lRecord->ckeys, lRecord->color, lColors, lRecord->nckeys);
    if (lRecord->hkeys && lRecord->hot) SampleScalar(lRecord->hkeys, lRecord->hot, lCone, lRecord->nhkeys);
    if (lRecord->fkeys && lRecord->fall) SampleScalar(lRecord->fkeys, lRecord->fall, lCone, lRecord->nfkeys);
    if (lRecord->rkeys && lRecord->roll) SampleScalar(lRecord->rkeys, lRecord->roll, lRoll, lRecord->nrkeys);
    if (lRecord->tkeys && lRecord->tpos) {
        // SampleTrans has to run even without a target node, because it also gets the key headers
        // in tkeys. Its positions then come from empty channels and are replaced by the computed
        // ones, so the loop must come second. With a target node the loop does not run.
        SampleTrans(lRecord->tkeys, lRecord->tpos, lTargetChannels, lRecord->ntkeys);
        for (uint32_t i = 0; !lTarget && i < lRecord->ntkeys && i < lComputed.size(); ++i)
            lRecord->tpos[i] = lComputed[i];
    }
    return lRecord;
}

namespace {

// A vertical angle of view as the horizontal one, by the film's shape; a
// film without height keeps the angle.
double HorizontalAngle(KVynCamera* pCamera, double pVertical) {
    double const W = pCamera->GetApertureWidth(), H = pCamera->GetApertureHeight(), q = pCamera->GetSqueezeRatio();
    // The test also catches a width or height that is not a number, since the quotient is then not
    // finite. Without it such a value would pass through the arctangent into the field-of-view
    // track.
    if (!(H != 0.0) || !std::isfinite(W / H)) return pVertical;
    // The aspect ratio scales the tangent of the half angle, not the angle itself. With W / H = 2
    // and q = 1, a vertical 90 degrees becomes 2 * atan(2), about 126.9 degrees, and not 180.
    return 2.0 * std::atan(std::tan(pVertical * 0.5 * KmDegToRad) * q * W / H) * KmRadToDeg;
}

}  // namespace

kfcamera3ds* KVynWriter3DSExport::ConvCameraNodePWto3DS(KVynNode* pNode) {
    KVynCamera* lCamera = pNode ? pNode->GetCamera() : nullptr;
    if (!lCamera) return nullptr;
    uint32_t const n = KeyCount(pNode);
    KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
    KVynVector4 t, r;
    pNode->GetDefaultT(t);
    pNode->GetDefaultR(r);
    KFCurve *lPositionCurves[3], *lRotationCurves[3];
    TakeCurves(lTake, lPositionCurves, 0);
    TakeCurves(lTake, lRotationCurves, 1);
    KChannel lPosition[3], lRotation[3];
    for (int i = 0; i < 3; ++i) {
        lPosition[i] = Channel(lPositionCurves[i], t[i], mAnimationOn);
        lRotation[i] = Channel(lRotationCurves[i], r[i], mAnimationOn);
    }

    double lDefaultFov;
    // Modes 1 and 0 supply an angle that is used as it stands. In the remaining modes the angle is
    // taken as vertical and goes through HorizontalAngle first.
    switch (lCamera->GetApertureMode()) {
        case 1: lDefaultFov = lCamera->GetAngleOfView(); break;
        case 0: lDefaultFov = lCamera->GetDefaultFieldOfViewX(); break;
        default:
            lDefaultFov = HorizontalAngle(
                lCamera, mAnimationOn ? lCamera->GetDefaultFieldOfView() : lCamera->GetAngleOfView());
            break;
    }
    KFCurve* lSceneFov = mAnimationOn && lTake ? lTake->GetCameraFieldOfView() : nullptr;
    // Owns the converted curve until the function returns. lFov holds only a plain pointer to it,
    // so it must be declared out here and live until SampleScalar has read the channel.
    std::unique_ptr<KFCurve> lFovCopy;
    KChannel lFov = {nullptr, static_cast<float>(lDefaultFov)};
    // A curve without keys is passed over, and the field of view stays the constant lDefaultFov.
    if (lSceneFov && lSceneFov->KeyGetCount() > 0) {
        // The keys of a copy turned horizontal; the scene's curve stays.
        lFovCopy.reset(new KFCurve);
        lFovCopy->CopyFrom(*lSceneFov, true);
        // The key edits are bracketed by begin and end, and the end must come before the channel
        // is sampled.
        lFovCopy->KeyModifyBegin();
        for (int k = 0; k < lFovCopy->KeyGetCount(); ++k) {
            KFCurveKey* lKey = lFovCopy->KeyGetPtr(k);
            lKey->SetValue(static_cast<float>(HorizontalAngle(lCamera, lKey->GetValue())));
        }
        lFovCopy->KeyModifyEnd();
        lFov.mCurve = lFovCopy.get();
    }
    KChannel const lRoll = Channel(lTake ? lTake->GetCameraRoll() : nullptr, lCamera->GetRoll(), mAnimationOn);

    KVynNode* lTarget = pNode->GetTarget();
    uint32_t m = n;
    KChannel lTargetChannels[3] = {};
    std::vector<point3ds> lComputed;
    std::vector<float> lComputedRoll;
    if (lTarget) {
        m = TargetKeyCount(lTarget, kMaxTrackKeys);
        KVynVector4 lTargetT;
        lTarget->GetDefaultT(lTargetT);
        KFCurve* lOwn[3];
        TakeCurves(mAnimationOn ? lTarget->GetCurrentTakeNode() : nullptr, lOwn, 0);
        // Each component follows its own curve here; the spot light's test for too few Z keys is
        // not applied to a camera's target.
        for (int i = 0; i < 3; ++i) lTargetChannels[i] = Channel(lOwn[i], lTargetT[i], mAnimationOn);
    } else {
        // 10 units along the camera's own X axis; the roll follows from how
        // its Z axis leans.
        lComputed.resize(n);
        // Both arrays have n entries, the same count as the roll track and, as m stays n in this
        // branch, as the target track.
        lComputedRoll.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            KTime const lTime = FrameTime(i);
            KgeRMatrix M;
            RotationAt(lRotation, lTime, M);
            KVynVector4 const p(lPosition[0].At(lTime), lPosition[1].At(lTime), lPosition[2].At(lTime), 0.0);
            // Row 0 is the camera's X axis. An unrotated camera at (1, 2, 3) looks at (11, 2, 3),
            // which the swap below stores as (11, -3, 2).
            KVynVector4 const g(p[0] + 10.0 * M[0][0], p[1] + 10.0 * M[0][1], p[2] + 10.0 * M[0][2], 0.0);
            KVynVector4 const z(M[2][0], M[2][1], M[2][2], 0.0);
            // Rounding can carry the component slightly past 1 or -1, where acos returns no
            // number; the clamp keeps the roll finite.
            double const lCos = z[1] > 1.0 ? 1.0 : z[1] < -1.0 ? -1.0 : z[1];
            // The lean is the angle of the Z axis above the horizontal plane: a Y component of 0.5
            // has an arccosine of 60 degrees and gives about 30, and a level axis gives about 0.
            double const a = 90.0 - std::acos(lCos) * 180.0 / 3.1416;
            KVynVector4 const u = z + p;
            KVynVector4 const c = g.CrossProduct(KVynVector4(0.0, 1.0, 0.0, 0.0));
            KVynVector4 const lMinus(-c[0], -c[1], -c[2], 0.0);
            double const L1 = (c - u).Length(), L2 = (lMinus - u).Length();
            lComputed[i] = {static_cast<float>(g[0]), -static_cast<float>(g[2]), static_cast<float>(g[1])};
            // Only the size of the roll comes from a. Its sign is plus when c lies nearer to u
            // than -c does, and minus otherwise, a tie included. The camera's own roll at this
            // frame is added on top.
            lComputedRoll[i] = static_cast<float>((L1 < L2 ? a : -a) + lRoll.At(lTime));
        }
    }

    kfcamera3ds* lRecord = nullptr;
    // The counts go in the order position, field of view, roll, target.
    InitCameraMotion3ds(&lRecord, n, n, n, m);
    if (!lRecord) return nullptr;
    KString const lParent = ParentName(pNode);
    CopyName(lRecord->name, sizeof(lRecord->name), ShortName(pNode).ToChars());
    CopyName(lRecord->parent, sizeof(lRecord->parent), lParent.ToChars());
    CopyName(lRecord->tparent, sizeof(lRecord->tparent),
             lTarget ? ParentName(lTarget).ToChars() : lParent.ToChars());
    if (lRecord->pkeys && lRecord->pos) SampleTrans(lRecord->pkeys, lRecord->pos, lPosition, lRecord->npkeys);
    if (lRecord->fkeys && lRecord->fov) SampleScalar(lRecord->fkeys, lRecord->fov, lFov, lRecord->nfkeys);
    if (lRecord->rkeys && lRecord->roll) {
        // This writes the key headers and the plain roll. Without a target node the values are
        // then replaced by the computed ones, which already contain the plain roll, so nothing is
        // lost by overwriting.
        SampleScalar(lRecord->rkeys, lRecord->roll, lRoll, lRecord->nrkeys);
        for (uint32_t i = 0; !lTarget && i < lRecord->nrkeys && i < lComputedRoll.size(); ++i)
            lRecord->roll[i] = lComputedRoll[i];
    }
    if (lRecord->tkeys && lRecord->tpos) {
        // As for the roll, sampling comes first for the sake of the key headers, and the computed
        // points then replace the positions when there is no target node.
        SampleTrans(lRecord->tkeys, lRecord->tpos, lTargetChannels, lRecord->ntkeys);
        for (uint32_t i = 0; !lTarget && i < lRecord->ntkeys && i < lComputed.size(); ++i)
            lRecord->tpos[i] = lComputed[i];
    }
    return lRecord;
}

}  // namespace vynsdk_400
