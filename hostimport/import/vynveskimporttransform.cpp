// The transform side of a scene node into its host transform: curves of
// the current take, static values at the host's current time with the
// cached global transform, pivots, limits, rotation order and visibility.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "host/vynveskhostinterface.h"
#include "host/vynvesknode.h"
#include "host/vynveskutility.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/io/vynlogfile.h"
#include "kernel/math/kgemath.h"
#include "object/kproperty.h"
#include "scene/kvynlimits.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynnodeproperties.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynuserproperty.h"
#include "vesk/mglobal.h"
#include "vesk/mrotation.h"
#include "vesk/munits.h"

namespace vynsdk_400 {

namespace {

double const kTransformRadToDeg = 57.29577951308232;
double const kTransformVisibleAbove = 1e-5;
// "Visibility" among the set's four transform properties.
int const kVisibilityTransform = 3;

// The host's rotation order code of a scene order; kInvalid for spheric
// and unknown orders (the host's order is then left alone).
MTransformationMatrix::RotationOrder HostRotationOrder(ERotationOrder pOrder) {
    switch (pOrder) {
    case kEulerXYZ: return MTransformationMatrix::kXYZ;
    case kEulerXZY: return MTransformationMatrix::kXZY;
    case kEulerYZX: return MTransformationMatrix::kYZX;
    case kEulerYXZ: return MTransformationMatrix::kYXZ;
    case kEulerZXY: return MTransformationMatrix::kZXY;
    case kEulerZYX: return MTransformationMatrix::kZYX;
    default: return MTransformationMatrix::kInvalid;
    }
}

// A number as the command language reads it back exactly.
KString LimitNumber(double pValue) {
    char lText[40];
    for (int lDigits = 15; lDigits <= 17; ++lDigits) {
        std::snprintf(lText, sizeof lText, "%.*g", lDigits, pValue);
        if (std::strtod(lText, nullptr) == pValue) break;
    }
    return KString(lText);
}

void TransformRotationOf(KgeRMatrix& pR, double pX, double pY, double pZ) {
    pR = KgeRMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    KmXYZtoR(pR, pX, pY, pZ);
}

bool SameTransformRotation(KVynVector4 const& pA, MPoint const& pB) {
    KgeRMatrix a, b;
    TransformRotationOf(a, pA[0], pA[1], pA[2]);
    TransformRotationOf(b, pB.x, pB.y, pB.z);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(a.m[i][j] - b.m[i][j]) > 1e-6) return false;
    return true;
}

void SetTransformAxes(MFnTransform& pTransform, char const* pStem, double const pValues[3]) {
    char const* const kAxes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        MStatus s;
        MPlug p = pTransform.findPlug((KString(pStem) + kAxes[a]).ToChars(), &s);
        if (s) p.setValue(pValues[a]);
    }
}

// A channel without keys holds its value as a float; the node's default
// value holds the same value as a double. Where they agree to a float's
// precision the double is the value that was written.
void TakeDefaultsWhole(double pValues[3], KFCurve* const pCurves[3], KVynVector4 const& pDefaults) {
    for (int a = 0; a < 3; ++a) {
        KFCurve const* c = pCurves[a];
        if (!c || c->KeyGetCount() != 0 || pValues[a] != static_cast<double>(c->GetValue())) continue;
        if (static_cast<float>(pDefaults[a]) == c->GetValue()) pValues[a] = pDefaults[a];
    }
}

// The host's default of a pivot, offset, rotate axis or joint orient: a
// positive zero on each axis (a negative one is another value to write).
bool HostZero(double pX, double pY, double pZ) {
    for (double v : {pX, pY, pZ})
        if (v != 0.0 || std::signbit(v)) return false;
    return true;
}

// Take 0 is the default take; any other current take animates. The default
// take is not asked for: that would build its channels.
KVynTakeNode* TransformAnimatedTake(VynVeskNode& pNode) {
    return pNode.GetCurrentTakeNodeIndex() == 0 ? nullptr : pNode.GetCurrentTakeNode();
}

// Visible in the default take and by its own value. With the default take
// still pending, its channel would hold the same property's value as a
// float: the property is found once for both, where the set lists it and
// without making it (the set may hold the value).
bool TransformVisible(VynVeskNode& pNode) {
    if (!pNode.IsDefaultTakePending()) return pNode.GetDefaultTakeVisibility() > kTransformVisibleAbove && pNode.GetVisibility();
    KVynNodeProperties const* const lSet = pNode.GetPropertySet();
    KProperty* lMade = nullptr;
    if (!lSet || lSet->FindTransform(kVisibilityTransform, lMade) < 0) return false;
    double lHeld[3] = {1.0, 0.0, 0.0};
    if (!lMade) lSet->HeldTransform(kVisibilityTransform, lHeld);
    double const lValue = lMade ? lMade->AsDouble() : lHeld[0];
    // A NaN counts as visible by its own value, not in the take.
    return static_cast<float>(lValue) > kTransformVisibleAbove && !(lValue == 0.0);
}

}  // namespace

void VynVeskImport::ImportTransformAnimation(VynVeskNode& pNode) {
    MDagPath* lPath = pNode.GetDagPath();
    if (!lPath) return;
    MStatus s;
    MFnTransform lTransform(*lPath, &s);
    if (!s) return;
    ImportTransformAnimation(lTransform, pNode);
    if (mOldVersion) return;
    ImportPivots(lTransform, pNode);
    ImportLimits(lTransform, pNode);
    ImportRotationOrder(lTransform, pNode);
}

void VynVeskImport::ImportTransformAnimation(MFnTransform& pTransform, VynVeskNode& pNode) {
    if (mOldVersion) {
        MPoint lHost;
        VynVeskUtility::GetJointOrient(pTransform, lHost);
        KVynVector4 const lPre = pNode.ReadPivotSet(KVynNode::kSourcePivotSet).mPreRotation;
        if (!SameTransformRotation(lPre, lHost)) VynVeskUtility::SetJointOrient(pTransform, MPoint(lPre[0], lPre[1], lPre[2]));
        VynVeskUtility::GetRotateAxis(pTransform, lHost);
        KVynVector4 const lPost = pNode.ReadPivotSet(KVynNode::kSourcePivotSet).mPostRotation;
        if (!SameTransformRotation(lPost, lHost)) VynVeskUtility::SetRotateAxis(pTransform, MPoint(lPost[0], lPost[1], lPost[2]));
        pTransform.setRotatePivotTranslation(MVector(0.0, 0.0, 0.0), MSpace::kTransform);
        pTransform.setScalePivotTranslation(MVector(0.0, 0.0, 0.0), MSpace::kTransform);
        pTransform.setRotatePivot(MPoint(0.0, 0.0, 0.0), MSpace::kTransform, false);
        pTransform.setScalePivot(MPoint(0.0, 0.0, 0.0), MSpace::kTransform, false);
    }
    // Only another take than the default one animates; static values follow.
    KVynTakeNode* lTake = TransformAnimatedTake(pNode);
    if (lTake) {
        double const lDistance = VynVeskUtility::DistanceUnitRatio();
        KFCurve* const lT[3] = {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ()};
        KFCurve* const lS[3] = {lTake->GetScaleX(), lTake->GetScaleY(), lTake->GetScaleZ()};
        char const* const kT[3] = {"translateX", "translateY", "translateZ"};
        char const* const kS[3] = {"scaleX", "scaleY", "scaleZ"};
        for (int a = 0; a < 3; ++a)
            if (lT[a]) SetVeskCurve(pTransform, kT[a], *lT[a], MFnAnimCurve::kAnimCurveTL, 1.0, lDistance);
        for (int a = 0; a < 3; ++a)
            if (lS[a]) SetVeskCurve(pTransform, kS[a], *lS[a], MFnAnimCurve::kAnimCurveTU, 1.0, 1.0);
    }
    SetDefaultGeometry(pNode, pTransform);
    if (lTake) {
        double const lAngle = MAngle(1.0, MAngle::uiUnit()).as(MAngle::kRadians);
        KFCurve* const lR[3] = {lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ()};
        char const* const kR[3] = {"rotateX", "rotateY", "rotateZ"};
        for (int a = 0; a < 3; ++a)
            if (lR[a]) SetVeskCurve(pTransform, kR[a], *lR[a], MFnAnimCurve::kAnimCurveTA, kTransformRadToDeg, lAngle);
    }
}

void VynVeskImport::SetTransformVector(double pValues[3], KFCurve* pCurves[3]) const {
    for (int a = 0; a < 3; ++a) pValues[a] = pCurves[a] ? pCurves[a]->CandidateEvaluate(mCurrentTime) : 0.0;
}

void VynVeskImport::SetDefaultGeometry(VynVeskNode& pNode, MFnTransform& pTransform) {
    double t[3], r[3], s[3];
    if (pNode.GetCurrentTakeNodeIndex() == 0 && pNode.IsDefaultTakePending()) {
        // The pending default take would be built from these very values,
        // on channels without keys, and read back whole: they are taken
        // here without building it.
        KVynVector4 lDefaultT, lDefaultR, lDefaultS(1.0, 1.0, 1.0, 0.0);
        pNode.GetDefaultT(lDefaultT);
        pNode.GetDefaultR(lDefaultR);
        pNode.GetDefaultS(lDefaultS);
        for (int a = 0; a < 3; ++a) {
            t[a] = lDefaultT[a];
            r[a] = lDefaultR[a];
            s[a] = lDefaultS[a];
        }
    } else {
        KVynTakeNode* lTake = pNode.GetCurrentTakeNode();
        if (!lTake) lTake = pNode.GetDefaultTakeNode();
        if (!lTake) return;
        KFCurve* lT[3] = {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ()};
        KFCurve* lR[3] = {lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ()};
        KFCurve* lS[3] = {lTake->GetScaleX(), lTake->GetScaleY(), lTake->GetScaleZ()};
        SetTransformVector(t, lT);
        SetTransformVector(r, lR);
        SetTransformVector(s, lS);
        KVynVector4 lDefaultT, lDefaultR, lDefaultS;
        TakeDefaultsWhole(t, lT, pNode.GetDefaultT(lDefaultT));
        TakeDefaultsWhole(r, lR, pNode.GetDefaultR(lDefaultR));
        TakeDefaultsWhole(s, lS, pNode.GetDefaultS(lDefaultS));
        for (int a = 0; a < 3; ++a)
            if (!lS[a]) s[a] = 1.0;
    }
    bool const lFinite = std::isfinite(t[0] + t[1] + t[2] + r[0] + r[1] + r[2] + s[0] + s[1] + s[2]);
    if (!lFinite) {
        if (mLog) *mLog += (KString("Transform values that are not numbers left out: ") + pNode.GetNameWithoutNameSpacePrefix()).ToChars();
        return;
    }
    // A channel that a curve already drives refuses the whole vector: the
    // others are then set one by one.
    if (!pTransform.setTranslation(MVector(t[0], t[1], t[2]), MSpace::kTransform)) SetTransformAxes(pTransform, "translate", t);
    ERotationOrder lOrder = kEulerXYZ;
    pNode.GetRotationOrder(KVynNode::kDestinationPivotSet, lOrder);
    MTransformationMatrix::RotationOrder const lHost = HostRotationOrder(lOrder);
    if (lHost != MTransformationMatrix::kInvalid) {
        MEulerRotation const e(r[0] / kTransformRadToDeg, r[1] / kTransformRadToDeg, r[2] / kTransformRadToDeg,
                               static_cast<MEulerRotation::RotationOrder>(static_cast<int>(lHost) - 1));
        if (!pTransform.setRotation(e)) {
            double const lRadians[3] = {e.x, e.y, e.z};
            SetTransformAxes(pTransform, "rotate", lRadians);
        }
    }
    if (!pTransform.setScale(s)) SetTransformAxes(pTransform, "scale", s);

    // Cached global transform: local S.R.T times the parent's global.
    KgeRMatrix lLocal;
    TransformRotationOf(lLocal, r[0], r[1], r[2]);
    KmRS(lLocal, lLocal, s);
    double lLocalT[3] = {t[0], t[1], t[2]};
    double g[3][3], gt[3];
    VynVeskNode* lParent = static_cast<VynVeskNode*>(pNode.GetParent());
    if (lParent) {
        KgeRMatrix p;
        KgeRVector const& pr = lParent->GetGlobalRotation();
        KgeSVector const& ps = lParent->GetGlobalScaling();
        KgeTVector const& pt = lParent->GetGlobalTranslation();
        TransformRotationOf(p, pr.x, pr.y, pr.z);
        double const lScale[3] = {ps.x, ps.y, ps.z};
        KmRS(p, p, lScale);
        double const lParentT[3] = {pt.x, pt.y, pt.z};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                g[i][j] = 0.0;
                for (int k = 0; k < 3; ++k) g[i][j] += lLocal.m[i][k] * p.m[k][j];
            }
        }
        for (int j = 0; j < 3; ++j) {
            gt[j] = lParentT[j];
            for (int k = 0; k < 3; ++k) gt[j] += lLocalT[k] * p.m[k][j];
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) g[i][j] = lLocal.m[i][j];
            gt[i] = lLocalT[i];
        }
    }
    double lScale[3];
    for (int i = 0; i < 3; ++i) lScale[i] = std::sqrt(g[i][0] * g[i][0] + g[i][1] * g[i][1] + g[i][2] * g[i][2]);
    double const lDet = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                        g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
    if (lDet < 0.0)
        for (double& v : lScale) v = -v;
    KgeRMatrix lRows{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) lRows.m[i][j] = g[i][j];
    KgeRMatrix lRotation;
    KmRSi(lRotation, lRows, lScale);
    double v[3] = {0.0, 0.0, 0.0};
    KmRtoVXYZ(v, lRotation);
    pNode.SetGlobalTranslation(KgeTVector{gt[0], gt[1], gt[2], 1.0});
    pNode.SetGlobalRotation(KgeRVector{v[0], v[1], v[2]});
    pNode.SetGlobalScaling(KgeSVector{lScale[0], lScale[1], lScale[2]});
}

void VynVeskImport::ImportPivots(MFnTransform& pTransform, VynVeskNode& pNode) {
    KVynNode::EPivotState lState = KVynNode::kPivotReference;
    pNode.GetPivotState(KVynNode::kSourcePivotSet, lState);
    if (lState != KVynNode::kPivotActive) return;
    KVynNode::EPivotSet const k = KVynNode::kSourcePivotSet;
    // A host node this import made holds the host's defaults, all zero: a
    // zero need not be sent again. A paired node may hold other values,
    // which the file's replace. A joint orient on a plain transform can
    // only be a user attribute of that name, which a zero would overwrite.
    bool const lMade = !pNode.mMatched;
    KVynVector4 const lPre = pNode.ReadPivotSet(k).mPreRotation;
    if (!lMade || !HostZero(lPre[0], lPre[1], lPre[2]) || pNode.HasUserProperties())
        VynVeskUtility::SetJointOrient(pTransform, MPoint(lPre[0], lPre[1], lPre[2]));
    // The post-rotation is the rotate axis; the file's pivot is the host's
    // carried through it (p·A) and its offset holds t + p - p·A.
    KVynVector4 const lPost = pNode.ReadPivotSet(k).mPostRotation;
    if (!lMade || !HostZero(lPost[0], lPost[1], lPost[2]))
        VynVeskUtility::SetRotateAxis(pTransform, MPoint(lPost[0], lPost[1], lPost[2]));
    KgeRMatrix r;
    TransformRotationOf(r, lPost[0], lPost[1], lPost[2]);
    KVynVector4 const lRp = pNode.ReadPivotSet(k).mRotationPivot, lRo = pNode.ReadPivotSet(k).mRotationOffset;
    // p = (p·A)·transpose(A): a rotation's inverse.
    double lP[3];
    for (int i = 0; i < 3; ++i) lP[i] = lRp[0] * r.m[i][0] + lRp[1] * r.m[i][1] + lRp[2] * r.m[i][2];
    double const lPt[3] = {lRo[0] - lP[0] + lRp[0], lRo[1] - lP[1] + lRp[1], lRo[2] - lP[2] + lRp[2]};
    if (!lMade || !HostZero(lP[0], lP[1], lP[2])) pTransform.setRotatePivot(MPoint(lP[0], lP[1], lP[2]), MSpace::kTransform, false);
    if (!lMade || !HostZero(lPt[0], lPt[1], lPt[2])) pTransform.setRotatePivotTranslation(MVector(lPt[0], lPt[1], lPt[2]), MSpace::kTransform);
    KVynVector4 const lSp = pNode.ReadPivotSet(k).mScalingPivot, lSo = pNode.ReadPivotSet(k).mScalingOffset;
    if (!lMade || !HostZero(lSp[0], lSp[1], lSp[2])) pTransform.setScalePivot(MPoint(lSp[0], lSp[1], lSp[2]), MSpace::kTransform, false);
    if (!lMade || !HostZero(lSo[0], lSo[1], lSo[2])) pTransform.setScalePivotTranslation(MVector(lSo[0], lSo[1], lSo[2]), MSpace::kTransform);
}

void VynVeskImport::ImportLimits(MFnTransform& pTransform, VynVeskNode& pNode) {
    // Limits never made are fresh ones: none active.
    if (!pNode.FindLimits()) return;
    KVynNodeLimits& lLimits = pNode.GetLimits();
    bool const lActive[3] = {lLimits.GetTranslationLimitActive(), lLimits.GetRotationLimitActive(), lLimits.GetScalingLimitActive()};
    if (!lActive[0] && !lActive[1] && !lActive[2]) return;
    KVynLimits* const lKinds[3] = {&lLimits.mTranslationLimits, &lLimits.mRotationLimits, &lLimits.mScalingLimits};
    // An axis without an active bound is sent only to a host node that
    // was there before (it may hold limits to clear); new nodes have none.
    bool lAny = false;
    for (int k = 0; k < 3 && !lAny; ++k) lAny = lActive[k] && (pNode.mMatched || lKinds[k]->GetLimitSomethingActive());
    if (!lAny) return;

    int lAeInMainWindow = 0, lAeVisible = 0;
    if (!mLimitsRefreshed) {
        // Asked once per import; in batch the editor is never touched.
        mLimitsRefreshed = true;
        int lBatch = 0;
        MGlobal::executeCommand("about -b", lBatch);
        if (!lBatch) {
            MGlobal::executeCommand("optionVar -q aeInMainWindow", lAeInMainWindow);
            if (lAeInMainWindow) {
                MGlobal::executeCommand("isAttributeEditorVisible", lAeVisible);
                MGlobal::executeCommand("optionVar -iv aeInMainWindow 0;setAttributeEditorVisible 0");
            }
        }
    }

    MString const lPath = pTransform.fullPathName();
    KString const lTarget = QuoteForCommand(lPath.asChar());
    char const* const kFlags[3][3][2] = {{{"-tx", "-etx"}, {"-ty", "-ety"}, {"-tz", "-etz"}},
                                         {{"-rx", "-erx"}, {"-ry", "-ery"}, {"-rz", "-erz"}},
                                         {{"-sx", "-esx"}, {"-sy", "-esy"}, {"-sz", "-esz"}}};
    // The command takes user-interface units: rotations are degrees in the
    // file, translations the host's internal unit.
    double const lFactor[3] = {MDistance(1.0, MDistance::kCentimeters).as(MDistance::uiUnit()),
                               MAngle(1.0, MAngle::kDegrees).as(MAngle::uiUnit()), 1.0};
    for (int k = 0; k < 3; ++k) {
        if (!lActive[k]) continue;
        KVynLimits& l = *lKinds[k];
        bool lMinOn[3], lMaxOn[3];
        l.GetLimitMinActive(lMinOn[0], lMinOn[1], lMinOn[2]);
        l.GetLimitMaxActive(lMaxOn[0], lMaxOn[1], lMaxOn[2]);
        KVynVector4 const lMin = l.GetLimitMin(), lMax = l.GetLimitMax();
        for (int a = 0; a < 3; ++a) {
            if (!lMinOn[a] && !lMaxOn[a]) {
                // Neither bound in force: a paired host node only has its
                // own limits switched off; the bounds it keeps for them
                // stay, since the file's unused ones mean nothing.
                if (pNode.mMatched)
                    MGlobal::executeCommand(MString(static_cast<char const*>(KString("transformLimits ") + kFlags[k][a][1] + " 0 0 " + lTarget)),
                                            false, false);
                continue;
            }
            double lLow = lMin[a], lHigh = lMax[a];
            if (!std::isfinite(lLow) || !std::isfinite(lHigh)) {
                if (mLog)
                    *mLog += (KString("Limit that is not a number left out: ") + pNode.GetNameWithoutNameSpacePrefix() + " " + (kFlags[k][a][0] + 1)).ToChars();
                continue;
            }
            if (lLow > lHigh) {
                if (!lMaxOn[a]) lHigh = lLow;
                else if (!lMinOn[a]) lLow = lHigh;
            }
            KString lCommand = KString("transformLimits ") + kFlags[k][a][0] + " " + LimitNumber(lLow * lFactor[k]) + " " + LimitNumber(lHigh * lFactor[k]) +
                               " " + kFlags[k][a][1] + " " + (lMinOn[a] ? "1" : "0") + " " + (lMaxOn[a] ? "1" : "0") + " " + lTarget;
            MGlobal::executeCommand(MString(static_cast<char const*>(lCommand)), false, false);
        }
    }

    if (lAeInMainWindow) {
        // Two statements: the channel box is reopened on its own.
        KString lRestore("openAEWindow;refreshAE;optionVar -iv aeInMainWindow 1;setAttributeEditorVisible 1");
        if (!lAeVisible) lRestore += ";setChannelBoxVisible(1)";
        MGlobal::executeCommand(MString(static_cast<char const*>(lRestore)));
    }
}

void VynVeskImport::ImportRotationOrder(MFnTransform& pTransform, VynVeskNode& pNode) {
    ERotationOrder lOrder = kEulerXYZ;
    pNode.GetRotationOrder(KVynNode::kDestinationPivotSet, lOrder);
    MTransformationMatrix::RotationOrder const lHost = HostRotationOrder(lOrder);
    // An order already in force needs nothing (and the host refuses to
    // reorder angles that curves drive).
    if (lHost == MTransformationMatrix::kInvalid || pTransform.rotationOrder() == lHost) return;
    if (pTransform.setRotationOrder(lHost, true)) return;
    // A curve on a rotate channel refuses the reordered angles: the curves
    // already hold angles of the node's own order, so the order is set
    // alone and the static channels get their angles in that order again.
    if (!pTransform.setRotationOrder(lHost, false)) return;
    KVynTakeNode* lTake = pNode.GetCurrentTakeNode();
    if (!lTake) lTake = pNode.GetDefaultTakeNode();
    if (!lTake) return;
    KFCurve* lR[3] = {lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ()};
    double r[3];
    SetTransformVector(r, lR);
    if (!std::isfinite(r[0] + r[1] + r[2])) return;
    double const lRadians[3] = {r[0] / kTransformRadToDeg, r[1] / kTransformRadToDeg, r[2] / kTransformRadToDeg};
    SetTransformAxes(pTransform, "rotate", lRadians);
}

MStatus VynVeskImport::ImportAnimationVisibility(VynVeskNode& pNode) {
    KVynTakeNode* lTake = TransformAnimatedTake(pNode);
    bool const lAnimated = lTake && lTake->GetVisibility();
    bool const lOn = TransformVisible(pNode);
    // A host node this import made is visible already: its plug is not
    // even looked up.
    if (lOn && !lAnimated && !pNode.mMatched) return MStatus::kSuccess;
    MPlug lPlug;
    MStatus const lFound = VynVeskUtility::FindPlug(pNode, lPlug, "visibility");
    if (!lFound) return lFound;
    if (lAnimated) {
        // On or off at each key, held until the next.
        KFCurve* lCurve = KFCurveCreate();
        if (lCurve) {
            lCurve->CopyFrom(*lTake->GetVisibility(), true);
            int const n = lCurve->KeyGetCount();
            lCurve->KeyModifyBegin();
            for (int i = 0; i < n; ++i) {
                KFCurveKey* k = lCurve->KeyGetPtr(i);
                k->SetValue(k->GetValue() > kTransformVisibleAbove ? 1.0f : 0.0f);
                k->SetInterpolation(KFCURVE_INTERPOLATION_CONSTANT);
            }
            lCurve->KeyModifyEnd();
            SetVeskCurve(lPlug, *lCurve, MFnAnimCurve::kAnimCurveTU, 1.0, 1.0);
            lCurve->Destroy();
        }
    }
    lPlug.setValue(lOn);
    return lFound;
}

}  // namespace vynsdk_400
