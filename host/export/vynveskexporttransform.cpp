// The export's transform pass: pivots, limits, rotation order, default
// transform, visibility and user-property animation, and the post-rotation
// that turns the host's aiming axis of lights and cameras into the toolkit's.
#include <cmath>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "host/export/vynveskexport.h"
#include "host/vynvesknode.h"
#include "host/vynveskprogressmeter.h"
#include "host/vynveskutility.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/krqrotationorder.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynrotationordercode.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynuserproperty.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mrotation.h"

namespace vynsdk_400 {

namespace {

// Host rotations and rotation limits arrive in radians and are written in degrees: pi/2 times this
// factor gives 90.
double const kRadToDeg = 57.29577951308232;
// The one take that ExportNodeTransform makes current on a node before it writes animation to it.
char const kTakeName[] = "Take 001";

bool AnswersCamera(MDagPath& pPath) { return pPath.hasFn(MFn::kCamera); }

// A node's static translation, rotation (degrees) and scale as the host
// holds them, in double precision.
struct HostTransformValues {
    double mT[3], mR[3], mS[3];
};

// Only the rotation changes unit. Scale starts at one, so a getScale that writes nothing leaves a
// node of normal size rather than a flat one. The angles are per axis; the order they apply in is
// written apart, by ExportRotationOrder.
void ReadHostTransformValues(MFnTransform& pTransform, HostTransformValues& pValues) {
    MVector t = pTransform.getTranslation(MSpace::kTransform);
    MEulerRotation r;
    pTransform.getRotation(r);
    double s[3] = {1.0, 1.0, 1.0};
    pTransform.getScale(s);
    double const tv[3] = {t.x, t.y, t.z}, rv[3] = {r.x, r.y, r.z};
    for (int a = 0; a < 3; ++a) {
        pValues.mT[a] = tv[a];
        pValues.mR[a] = rv[a] * kRadToDeg;
        pValues.mS[a] = s[a];
    }
}

// The node's default values are doubles: they take the host's values whole,
// where the default take's curves (floats) keep them rounded.
void ExportDefaultProperties(MFnTransform& pTransform, KVynNode& pNode) {
    HostTransformValues v;
    ReadHostTransformValues(pTransform, v);
    pNode.SetDefaultT(KVynVector4(v.mT[0], v.mT[1], v.mT[2], 0.0));
    pNode.SetDefaultR(KVynVector4(v.mR[0], v.mR[1], v.mR[2], 0.0));
    pNode.SetDefaultS(KVynVector4(v.mS[0], v.mS[1], v.mS[2], 0.0));
}

}  // namespace

// Drives the pass over the finished node tree. ExportNodeTransform writes a node's static values
// and adds a take only where something is animated.
MStatus VynVeskExport::ExportTransform(VynVeskNode& pNode) {
    // Pre-order over the tree, iteratively: deep chains must not exhaust
    // the stack. No step fails, so neither does the walk.
    std::vector<VynVeskNode*> lWork{&pNode};
    while (!lWork.empty()) {
        VynVeskNode* n = lWork.back();
        lWork.pop_back();
        // Pushed last to first so that the first child is popped first: children A, B, C go on as
        // C, B, A and are exported as A, B, C.
        for (int i = n->GetChildCount() - 1; i >= 0; --i) lWork.push_back(static_cast<VynVeskNode*>(n->GetChild(i)));
        // A node without a host path has nothing to read; its children were pushed above and are
        // still visited.
        if (n->GetDagPath()) ExportNodeTransform(*n);
        VynVeskProgressMeter::Activate(n->GetName());
    }
    return MStatus::kSuccess;
}

// Order matters: ExportPivots writes the rotate axis as the post-rotation, and AdjustTransform
// later replaces it for spot and directional lights and for cameras without a target. Run the
// other way round, the adjusted value would be lost. A node whose transform cannot be attached
// returns early, with neither default values nor transform curves.
void VynVeskExport::ExportNodeTransform(VynVeskNode& pNode) {
    MDagPath lPath(*pNode.GetDagPath());
    bool lLightAnimated = false, lCameraAnimated = false;
    // Each call reports whether the light or camera itself is animated. That alone is enough to
    // give the node a take below, even when its transform stands still.
    if (lPath.hasFn(MFn::kLight)) lLightAnimated = ExportLights(lPath, pNode);
    else if (AnswersCamera(lPath)) lCameraAnimated = ExportCamera(pNode);
    ExportPivots(pNode, KVynNode::kSourcePivotSet);
    ExportLimits(pNode);
    ExportRotationOrder(pNode);
    MStatus s;
    MFnTransform lTransform(lPath.transform(), &s);
    if (!s) return;
    pNode.SetDagPath(&lPath);
    KVynTakeNode* lDefault = pNode.GetDefaultTakeNode();
    if (lDefault) {
        ExportDefaultTransform(lTransform, *lDefault);
        ExportDefaultProperties(lTransform, pNode);
    }
    // A scratch curve owned by this method: filled here, copied into the take further down and
    // destroyed before the end. The early return above comes before it is made, so it cannot leak
    // there. A failed create counts as visibility that is not animated.
    KFCurve* lVisibility = KFCurveCreate();
    bool lVisibilityAnimated = lVisibility && ExportAnimatedVisibility(pNode, *lVisibility);
    bool lTransformAnimated = VynVeskUtility::IsAnimated(lTransform);
    bool lUserAnimated = VynVeskUtility::IsUserPropertiesAnimated(lTransform);
    bool lCamera = AnswersCamera(lPath);
    // A camera with a target is pointed by that target, so its own rotation is flattened in the
    // take and no turn of the post-rotation is worked out for it.
    bool lAimed = lCamera && pNode.GetTarget();
    // With nothing animated no take is set up here, and the default take alone carries the curve
    // values.
    if (lTransformAnimated || lVisibilityAnimated || lLightAnimated || lCameraAnimated || lUserAnimated) {
        // Must come before GetCurrentTakeNode, and before ExportUserProperties, which fetches the
        // current take for itself.
        SetCurrentTakeOnNode(pNode, kTakeName);
        KVynTakeNode* lTake = pNode.GetCurrentTakeNode();
        KFCurveNode* lCurves = lTake ? lTake->GetKFCurveNode() : nullptr;
        if (lTake && lCurves) {
            if (lTransformAnimated || lLightAnimated || lCameraAnimated) {
                // Static values first, then the host's curves: a channel that ConvertVeskCurve
                // leaves alone still holds the node's static value.
                ExportDefaultTransform(lTransform, *lTake);
                ConvertVeskCurve(lTransform, *lCurves, false);
                if (!lAimed) AdjustTransform(pNode, lTransform, *lCurves);
                if (lCamera) {
                    // The host's camera scale is not kept in the take. The keys go before the
                    // constant is set, so none is left to speak against it.
                    for (KFCurve* c : {lTake->GetScaleX(), lTake->GetScaleY(), lTake->GetScaleZ()})
                        if (c) {
                            c->KeyClear();
                            c->SetValue(1.0f);
                        }
                    if (lAimed)
                        for (KFCurve* c : {lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ()})
                            if (c) {
                                c->KeyClear();
                                c->SetValue(0.0f);
                            }
                }
            }
            if (lVisibilityAnimated && lTake->GetVisibility()) lTake->GetVisibility()->CopyFrom(*lVisibility, true);
            if (lUserAnimated) ExportUserProperties(pNode, lTransform);
        }
    }
    if (lVisibility) lVisibility->Destroy();
    // The default take gets the same unit scale, over the host's scale that ExportDefaultTransform
    // put there, and it does so for cameras without animation too.
    if (lCamera && lDefault)
        for (KFCurve* c : {lDefault->GetScaleX(), lDefault->GetScaleY(), lDefault->GetScaleZ()})
            if (c) c->SetValue(1.0f);
    // Reaches nodes without animation as well. Where the animated branch has already called
    // AdjustTransform, the same post-rotation is set again; it is assigned, not multiplied on, so
    // the second run changes nothing.
    if (!lAimed && lDefault && lDefault->GetKFCurveNode()) AdjustTransform(pNode, lTransform, *lDefault->GetKFCurveNode());
}

// Reads static host values only. Without a path, or when the transform cannot be attached, the
// pivot set is left untouched.
void VynVeskExport::ExportPivots(VynVeskNode& pNode, KVynNode::EPivotSet pSet) {
    MDagPath* lPath = pNode.GetDagPath();
    if (!lPath) return;
    MStatus s;
    MFnTransform lTransform(lPath->transform(), &s);
    if (!s) return;
    MPoint lOrient, lAxis;
    VynVeskUtility::GetJointOrient(lTransform, lOrient);
    pNode.SetPreRotation(pSet, KVynVector4(lOrient.x, lOrient.y, lOrient.z, 0.0));
    // The rotate axis acts before the rotation, as the post-rotation does in
    // the file's world matrix: it is written as it is.
    VynVeskUtility::GetRotateAxis(lTransform, lAxis);
    pNode.SetPostRotation(pSet, KVynVector4(lAxis.x, lAxis.y, lAxis.z, 1.0));
    // The host turns about its pivot p after the rotate axis; the file turns
    // its children about the pivot carried through the post-rotation, p·A,
    // and moves the node by pivot and offset: offset := t + p - p·A.
    KgeRMatrix r;
    KmXYZtoR(r, lAxis.x, lAxis.y, lAxis.z);
    MPoint p = lTransform.rotatePivot(MSpace::kTransform);
    MVector t = lTransform.rotatePivotTranslation(MSpace::kTransform);
    double const lP[3] = {p.x, p.y, p.z};
    double lPA[3];
    // A row vector times the matrix. With p = (1, 0, 0) and a first matrix row of (0, 1, 0), p·A
    // is (0, 1, 0); with t zero the offset becomes (1, -1, 0). Pivot plus offset is still p + t,
    // here (1, 0, 0). With no rotate axis the pivot is p and the offset t.
    for (int j = 0; j < 3; ++j) lPA[j] = lP[0] * r.m[0][j] + lP[1] * r.m[1][j] + lP[2] * r.m[2][j];
    pNode.SetRotationPivot(pSet, KVynVector4(lPA[0], lPA[1], lPA[2], 1.0));
    pNode.SetRotationOffset(pSet, KVynVector4(t.x + lP[0] - lPA[0], t.y + lP[1] - lPA[1], t.z + lP[2] - lPA[2], 1.0));
    // From here p and t hold the scaling values. These go out as the host gives them and are not
    // carried through the rotate axis.
    p = lTransform.scalePivot(MSpace::kTransform);
    pNode.SetScalingPivot(pSet, KVynVector4(p.x, p.y, p.z, 1.0));
    t = lTransform.scalePivotTranslation(MSpace::kTransform);
    pNode.SetScalingOffset(pSet, KVynVector4(t.x, t.y, t.z, 1.0));
    pNode.SetPivotState(pSet, KVynNode::kPivotActive);
    // Switched on for every node that gets this far, limited or not. ExportLimits never turns the
    // flag off, so it stays on for a node without rotation limits.
    pNode.GetLimits().SetRotationLimitActive(true);
}

// One loop serves translation, rotation and scaling: a table row names the host's limit numbers,
// the member to fill, the unit factor and the setter of the active flag. Each row runs twice,
// minima first, then maxima.
void VynVeskExport::ExportLimits(VynVeskNode& pNode) {
    MDagPath* lPath = pNode.GetDagPath();
    if (!lPath) return;
    MStatus s;
    MFnTransform lTransform(lPath->transform(), &s);
    if (!s) return;
    struct Kind {
        int mMin[3], mMax[3];
        KVynLimits KVynNodeLimits::*mLimits;
        double mFactor;
        void (KVynNodeLimits::*mActive)(bool);
    };
    // The minimum and maximum of an axis are neighbours: 12 and 13 belong to rotation X, 14 and 15
    // to rotation Y. They are cast to the host's LimitType, so they must match its enumerators.
    // Only rotation limits need a factor.
    Kind const kKinds[] = {
        {{18, 20, 22}, {19, 21, 23}, &KVynNodeLimits::mTranslationLimits, 1.0, &KVynNodeLimits::SetTranslationLimitActive},
        {{12, 14, 16}, {13, 15, 17}, &KVynNodeLimits::mRotationLimits, kRadToDeg, &KVynNodeLimits::SetRotationLimitActive},
        {{0, 2, 4}, {1, 3, 5}, &KVynNodeLimits::mScalingLimits, 1.0, &KVynNodeLimits::SetScalingLimitActive},
    };
    KVynNodeLimits& lLimits = pNode.GetLimits();
    for (Kind const& k : kKinds) {
        for (int lMax = 0; lMax < 2; ++lMax) {
            // An axis without a limit is still written, as inactive with value 0. With just a
            // maximum of pi/4 on rotation Y, the second round gives flags (false, true, false) and
            // values (0, 45, 0).
            bool f[3] = {false, false, false};
            KVynVector4 v(0.0, 0.0, 0.0, 0.0);
            for (int a = 0; a < 3; ++a) {
                MFnTransform::LimitType lType = static_cast<MFnTransform::LimitType>(lMax ? k.mMax[a] : k.mMin[a]);
                if (!lTransform.isLimited(lType)) continue;
                f[a] = true;
                v[a] = lTransform.limitValue(lType) * k.mFactor;
            }
            // One limited axis on either side is enough. A round that finds none must not clear
            // what the round before it switched on.
            if (f[0] || f[1] || f[2]) (lLimits.*k.mActive)(true);
            KVynLimits& lKind = lLimits.*k.mLimits;
            if (lMax) {
                lKind.SetLimitMaxActive(f[0], f[1], f[2]);
                lKind.SetLimitMax(v);
            } else {
                lKind.SetLimitMinActive(f[0], f[1], f[2]);
                lKind.SetLimitMin(v);
            }
        }
    }
}

void VynVeskExport::ExportRotationOrder(VynVeskNode& pNode) {
    MDagPath* lPath = pNode.GetDagPath();
    if (!lPath) return;
    MStatus s;
    MFnTransform lTransform(lPath->transform(), &s);
    if (!s) return;
    ERotationOrder lOrder;
    // An order the helper cannot map leaves the node's rotation order as it was.
    if (VynVeskUtility::RotationOrderFromHost(static_cast<int>(lTransform.rotationOrder()), lOrder))
        pNode.SetRotationOrder(KVynNode::kSourcePivotSet, lOrder);
}

// Serves the default take and the animated take alike. Each curve is tested by itself, so a
// missing channel does not keep the others from being set.
void VynVeskExport::ExportDefaultTransform(MFnTransform pTransform, KVynTakeNode& pTake) {
    HostTransformValues v;
    ReadHostTransformValues(pTransform, v);
    KFCurve* const lT[3] = {pTake.GetTranslationX(), pTake.GetTranslationY(), pTake.GetTranslationZ()};
    KFCurve* const lR[3] = {pTake.GetEulerRotationX(), pTake.GetEulerRotationY(), pTake.GetEulerRotationZ()};
    KFCurve* const lS[3] = {pTake.GetScaleX(), pTake.GetScaleY(), pTake.GetScaleZ()};
    for (int a = 0; a < 3; ++a) {
        if (lT[a]) lT[a]->SetValue(static_cast<float>(v.mT[a]));
        if (lR[a]) lR[a]->SetValue(static_cast<float>(v.mR[a]));
        if (lS[a]) lS[a]->SetValue(static_cast<float>(v.mS[a]));
    }
}

bool VynVeskExport::ExportAnimatedVisibility(VynVeskNode& pNode, KFCurve& pCurve) {
    MDagPath* lPath = pNode.GetDagPath();
    if (!lPath) return false;
    MPlug lPlug;
    if (!VynVeskUtility::FindPlug(pNode, lPlug, "visibility")) return false;
    MStatus s;
    // Attaches only when an animation curve drives the plug, so failure here is the ordinary case
    // of a visibility that is not animated.
    MFnAnimCurve lCurve(lPlug, &s);
    if (!s) return false;
    SetFCurve(lCurve, pCurve, false, 1.0);
    if (pCurve.KeyGetCount() < 1) return false;
    // The static flag is set to visible even if the host hides the node at this moment; hiding is
    // then left to the curve.
    pNode.SetVisibility(true);
    return true;
}

// Works on properties as AddUserProperties makes them: flagged kUser, with the attribute's short
// name as both name and label. The name finds the channel in the current take, the label finds the
// host plug. A property that lacks either is passed over, and the status is success in each case.
MStatus VynVeskExport::ExportUserProperties(VynVeskNode& pNode, MFnTransform& pTransform) {
    KVynTakeNode* lTake = pNode.GetCurrentTakeNode();
    if (!pNode.GetNodeAttribute() || !lTake || !lTake->GetKFCurveNode()) return MStatus::kSuccess;
    KFCurveNode* lTarget = lTake->GetKFCurveNode();
    int const lCount = pNode.GetPropertyCountToScanFor(KVynUserProperty::kUser);
    for (int i = 0; i < lCount; ++i) {
        KVynUserProperty* lProperty = pNode.GetProperty(i);
        if (!lProperty || !lProperty->GetFlag(KVynUserProperty::kUser)) continue;
        KFCurveNode* lChannel = lTarget->FindRecursive(lProperty->GetName().ToChars());
        MStatus s;
        MPlug lPlug = pTransform.findPlug(lProperty->GetLabel(true).ToChars(), &s);
        if (!lChannel || !s) continue;
        // Makes a curve only once there are keys to copy, so a channel whose plug is not animated
        // keeps what it has.
        auto lFill = [&](MPlug const& pPlug, KFCurveNode& pInto) {
            MStatus c;
            MFnAnimCurve lCurve(pPlug, &c);
            if (!c || lCurve.numKeys() == 0) return;
            KFCurve* lNew = KFCurveCreate();
            if (!lNew) return;
            SetFCurve(lCurve, *lNew, false, 1.0);
            pInto.FCurveSet(lNew, true);
        };
        switch (lProperty->GetPropertyType()) {
        case KVynUserProperty::kBool:
        case KVynUserProperty::kReal:
        case KVynUserProperty::kInteger: lFill(lPlug, *lChannel); break;
        case KVynUserProperty::kColor:
        case KVynUserProperty::kVector:
            // Channel parts and plug children pair up by index, bounded by the shorter side. Each
            // part is filled on its own, so a vector may have keys on Y alone.
            for (int j = 0; j < lChannel->GetCount() && static_cast<unsigned>(j) < lPlug.numChildren(); ++j)
                if (lChannel->Get(j)) lFill(lPlug.child(static_cast<unsigned>(j)), *lChannel->Get(j));
            break;
        default: break;
        }
    }
    return MStatus::kSuccess;
}

// Works from the host's static rotate axis and the kind of node; the curve node is not read. The
// result replaces the post-rotation set by ExportPivots. Kinds without a turn, such as point
// lights, return early and keep that one.
void VynVeskExport::AdjustTransform(VynVeskNode& pNode, MFnTransform& pTransform, KFCurveNode&) {
    MDagPath* lPath = pNode.GetDagPath();
    if (!lPath) return;
    // The turn the import gives the rotate axis of lights that aim and of
    // cameras (a quarter about X, about Y), as rows for points.
    static double const kLight[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}};
    static double const kCamera[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
    double const (*lAxes)[4] = nullptr;
    if (lPath->hasFn(MFn::kSpotLight) || lPath->hasFn(MFn::kDirectionalLight)) lAxes = kLight;
    else if (lPath->hasFn(MFn::kCamera) && !lPath->hasFn(static_cast<MFn::Type>(272))) lAxes = kCamera;
    if (!lAxes) return;
    // The import's rotate axis is the file's post-rotation followed by the
    // turn, A = P.F; the post-rotation is A undone by the turn, P = A.F^-1,
    // in the XYZ angles the node's matrix reads it with. The rotate axis of
    // a light or camera made in the host is the identity: P = F^-1.
    MMatrix const q = pTransform.rotateOrientation(MSpace::kTransform).asMatrix();
    KgeRMatrix lPost;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double v = i == j ? 1.0 : 0.0;
            // Only the 3 by 3 rotation block comes from the product; the last row and column stay
            // those of the identity.
            if (i < 3 && j < 3) {
                v = 0.0;
                // The inverse of a pure turn is its transpose, so indexing lAxes[j][k] instead of
                // lAxes[k][j] multiplies by F^-1. With q the identity and kLight, entry [1][2]
                // becomes lAxes[2][1] = -1, where F itself has 1: the quarter turn runs the other
                // way.
                for (int k = 0; k < 3; ++k) v += q(static_cast<unsigned>(i), static_cast<unsigned>(k)) * lAxes[j][k];
            }
            lPost.m[i][j] = v;
        }
    double v[3] = {0.0, 0.0, 0.0};
    KmRtoVXYZ(v, lPost);
    // What is left of a turn undone is rounding of its sines and cosines: no
    // post-rotation (and no pivot null for one).
    for (double& a : v)
        if (std::fabs(a) < 1e-9) a = 0.0;
    pNode.SetPostRotation(KVynNode::kSourcePivotSet, KVynVector4(v[0], v[1], v[2], 0.0));
}

}  // namespace vynsdk_400
