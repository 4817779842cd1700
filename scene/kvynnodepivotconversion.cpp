// Moving a node's animation from one pivot set to the other so that it
// looks and moves the same when evaluated with the target set. Translation
// differences go straight into the translation curves; rotation, pivot and
// scaling differences are re-baked by the matrix converter.
//
// Both forms walk the subtree with an explicit stack (node first, then each
// child in index order), so a 100k-deep chain costs no call stack.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "attributes/kvyngeometry.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvefiltermatrixconverter.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/krqrotationorder.h"
#include "kernel/time/ktime.h"
#include "scene/kvynnode.h"
#include "scene/kvynrotationordercode.h"
#include "scene/kvynrotationterms.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

typedef KVynNodeProperties::KVynPivot Pivot;
typedef KVynVector4 Pivot::*PivotVector;
typedef KFCurveFilterMatrixConverter Converter;

bool IsActive(Pivot const& pPivot) { return pPivot.mPivotState == KVynNode::kPivotActive; }

// The set's vector when the set is active, else zero (x, y, z only).
KVynVector4 Term(Pivot const& pPivot, PivotVector pVector) {
    if (!IsActive(pPivot)) return KVynVector4();
    KVynVector4 const& v = pPivot.*pVector;
    return KVynVector4(v[0], v[1], v[2], 0.0);
}

void SetIdentity(KgeAMatrix& pMatrix) { std::memcpy(pMatrix.m, KmIdentity, sizeof(pMatrix.m)); }

void Translation(KgeAMatrix& pMatrix, KVynVector4 const& v) {
    SetIdentity(pMatrix);
    for (int j = 0; j < 3; ++j) pMatrix.m[3][j] = v[j];
}

// The XYZ matrix of the set's angles when the set is active, else identity.
void RotationTerm(KgeAMatrix& pMatrix, Pivot const& pPivot, PivotVector pAngles) {
    SetIdentity(pMatrix);
    if (!IsActive(pPivot)) return;
    KVynVector4 const& a = pPivot.*pAngles;
    KmXYZtoR(pMatrix, a[0], a[1], a[2]);
}

// An active set with a non-zero angle.
bool HasRotation(Pivot const& pPivot, PivotVector pAngles) {
    KVynVector4 const& a = pPivot.*pAngles;
    return IsActive(pPivot) && (a[0] != 0.0 || a[1] != 0.0 || a[2] != 0.0);
}

bool IsExactIdentity(KgeAMatrix const& pMatrix) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (pMatrix.m[i][j] != KmIdentity[i][j]) return false;
    return true;
}

// Any component beyond the tolerance; a NaN counts as beyond it.
bool Beyond(KVynVector4 const& v, double pTolerance) {
    for (int j = 0; j < 3; ++j)
        if (!(std::fabs(v[j]) <= pTolerance)) return true;
    return false;
}

// Whether a product of rotations, rebuilt from its XYZ Euler angles, stays
// within 1e-6 of the identity. A zero row is rebuilt from the others rather
// than divided (see KVynXMatrix::GetR).
bool CleanIsIdentity(KgeAMatrix const& pMatrix) {
    KVynXMatrix lMatrix;
    lMatrix = pMatrix;
    KVynVector4 const a = lMatrix.GetR();
    double f[4][4];
    KmXYZtoR(f, a[0], a[1], a[2]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(f[i][j] - KmIdentity[i][j]) <= 1e-6)) return false;
    return true;
}

// Adds the difference to the three translation curves of every take: the
// default value as the single-precision sum, every key by the difference
// rounded to single precision. A missing curve is skipped.
void AddTranslation(KVynTakeNode& pTake, KVynVector4 const& d) {
    for (int j = 0; j < 3; ++j) {
        if (d[j] == 0.0) continue;
        KFCurve* lCurve = j == 0 ? pTake.GetTranslationX() : (j == 1 ? pTake.GetTranslationY() : pTake.GetTranslationZ());
        if (!lCurve) continue;
        lCurve->SetValue(static_cast<float>(static_cast<double>(lCurve->GetValue()) + d[j]));
        int const lCount = lCurve->KeyGetCount();
        if (lCount == 0) continue;
        float const lStep = static_cast<float>(d[j]);
        lCurve->KeyModifyBegin();
        for (int k = 0; k < lCount; ++k) lCurve->KeyGetPtr(k)->IncValue(lStep);
        lCurve->KeyModifyEnd();
    }
}

// What one node's conversion needs: the translation to add, and the
// converter's source matrices and rotation orders when something is to be
// re-baked. The converter itself is only built for such a node.
struct NodeConversion {
    KVynVector4 mTranslation;
    bool mNeeded = false;
    bool mSet[Converter::eMatrixCount] = {};
    KgeAMatrix mMatrices[Converter::eMatrixCount];
    int mSourceOrder = 0;
    int mDestOrder = 0;

    void SetMatrix(Converter::EMatrixID pId, KgeAMatrix const& pMatrix) {
        mMatrices[pId] = pMatrix;
        mSet[pId] = true;
    }
};

void ApplyToTakes(KVynNode& pNode, NodeConversion& pConversion, KTime pPeriod, bool pKeyReduce) {
    // Nothing to add nor re-bake: no take need be reached (nor a pending
    // default take made for it).
    KVynVector4 const& lAdd = pConversion.mTranslation;
    if (!pConversion.mNeeded && lAdd[0] == 0.0 && lAdd[1] == 0.0 && lAdd[2] == 0.0) return;
    Converter* lConverter = nullptr;
    int const lCount = pNode.GetTakeNodeCount();
    for (int i = 0; i < lCount; ++i) {
        KVynTakeNode* lTake = pNode.GetTakeNode(i);
        if (!lTake) continue;
        AddTranslation(*lTake, pConversion.mTranslation);
        // The converter itself refuses a tree without T, R and S curves.
        if (!pConversion.mNeeded || !lTake->GetKFCurveNode()) continue;
        if (!lConverter) {
            lConverter = new Converter;
            for (int m = 0; m < Converter::eMatrixCount; ++m)
                if (pConversion.mSet[m])
                    lConverter->SetSourceMatrix(static_cast<Converter::EMatrixID>(m), pConversion.mMatrices[m]);
            lConverter->SetResamplingPeriod(pPeriod);
            lConverter->SetGenerateLastKeyExactlyAtEndTime(true);
            lConverter->SetApplyUnroll(true);
            lConverter->SetApplyConstantKeyReducer(pKeyReduce);
            lConverter->SetResampleTranslation(false);
            lConverter->SetSourceRotationOrder(KRQRotationOrder(pConversion.mSourceOrder));
            lConverter->SetDestRotationOrder(KRQRotationOrder(pConversion.mDestOrder));
        }
        lConverter->Apply(*lTake->GetKFCurveNode(), true);
    }
    delete lConverter;
}

KVynNode::EPivotSet OtherSet(KVynNode::EPivotSet pSet) {
    return pSet == KVynNode::kSourcePivotSet ? KVynNode::kDestinationPivotSet : KVynNode::kSourcePivotSet;
}

// The resampling period of a frame rate; false for a rate that gives none
// (zero, negative, NaN or so high that a frame is shorter than a tick).
bool PeriodOf(double pFrameRate, KTime& pPeriod) {
    if (!(pFrameRate > 0.0) || !std::isfinite(pFrameRate)) return false;
    pPeriod.SetSecondDouble(1.0 / pFrameRate);
    return pPeriod.Get() > 0;
}

// The node, then its subtree in pre-order, children in index order. Only a
// node's own children are followed, and the start is never entered twice.
template <class F>
void ForSubtree(KVynNode& pStart, F pVisit) {
    std::vector<KVynNode*> lStack(1, &pStart);
    bool lFirst = true;
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        if (!lFirst && lNode == &pStart) continue;
        lFirst = false;
        // Children are taken before the visit, as a recursive walk would
        // reach them after it.
        int const lCount = lNode->GetChildCount();
        size_t const lBase = lStack.size();
        for (int i = 0; i < lCount; ++i) {
            KVynNode* lChild = lNode->GetChild(i);
            if (lChild && lChild->GetParent() == lNode) lStack.push_back(lChild);
        }
        std::reverse(lStack.begin() + static_cast<std::ptrdiff_t>(lBase), lStack.end());
        pVisit(*lNode);
    }
}

void ConvertOne(KVynNode& pNode, KVynNode::EPivotSet pTarget, KTime pPeriod, bool pKeyReduce) {
    Pivot const& q = pNode.ReadPivotSet(OtherSet(pTarget));
    Pivot const& r = pNode.ReadPivotSet(pTarget);
    NodeConversion lConversion;

    KVynVector4 d = Term(q, &Pivot::mRotationPivot) - Term(r, &Pivot::mRotationPivot);
    if (KVynGeometry* lGeometry = pNode.GetGeometry()) {
        KVynVector4 s;
        pNode.GetDefaultS(s);
        KVynVector4 v;
        for (int j = 0; j < 3; ++j) v[j] = -d[j] / (s[j] == 0.0 ? 1.0 : s[j]);
        if (IsActive(q)) v = ThroughInverseRotation(v, q.mPostRotation);
        KVynXMatrix lPivot;
        lGeometry->GetPivot(lPivot);
        KgeAMatrix& lRows = lPivot;
        for (int j = 0; j < 3; ++j) lRows.m[3][j] += v[j];
        lGeometry->SetPivot(lPivot);
    }
    d += Term(q, &Pivot::mRotationOffset) - Term(r, &Pivot::mRotationOffset);
    if (KVynNode* lParent = pNode.GetParent()) {
        Pivot const& pq = lParent->ReadPivotSet(OtherSet(pTarget));
        Pivot const& pr = lParent->ReadPivotSet(pTarget);
        if (IsActive(pq)) d -= ThroughInverseRotation(pq.mRotationPivot, pq.mPostRotation);
        if (IsActive(pr)) d += ThroughInverseRotation(pr.mRotationPivot, pr.mPostRotation);
    }
    lConversion.mTranslation = d;

    KgeAMatrix a, b, c;
    if (HasRotation(q, &Pivot::mPreRotation) || HasRotation(r, &Pivot::mPreRotation)) {
        // Rpre(Q), then the inverse of Rpre(R).
        RotationTerm(a, q, &Pivot::mPreRotation);
        RotationTerm(b, r, &Pivot::mPreRotation);
        KmAi(b, b);
        SetIdentity(c);
        KmAA(c, b, a);
        lConversion.SetMatrix(Converter::eAfterRotation, c);
        lConversion.mNeeded = true;
    }
    if (HasRotation(q, &Pivot::mPostRotation) || HasRotation(r, &Pivot::mPostRotation)) {
        // The inverse of Rpost(R), then Rpost(Q).
        RotationTerm(a, r, &Pivot::mPostRotation);
        KmAi(a, a);
        RotationTerm(b, q, &Pivot::mPostRotation);
        SetIdentity(c);
        KmAA(c, b, a);
        lConversion.SetMatrix(Converter::eBeforeRotation, c);
        lConversion.mNeeded = true;
    }
    ApplyToTakes(pNode, lConversion, pPeriod, pKeyReduce);
}

void ConvertOneRecursiveForm(KVynNode& pNode, KVynNode::EPivotSet pTarget, KTime pPeriod, bool pKeyReduce) {
    Pivot const& q = pNode.ReadPivotSet(OtherSet(pTarget));
    Pivot const& r = pNode.ReadPivotSet(pTarget);
    NodeConversion lConversion;
    KgeAMatrix m;

    KVynVector4 const d = Term(q, &Pivot::mRotationPivot) - Term(r, &Pivot::mRotationPivot);
    if (Beyond(d, 0.0)) {
        Translation(m, d);
        lConversion.SetMatrix(Converter::eRotationPivot, m);
        lConversion.mNeeded = true;
    }

    if (KVynGeometry* lGeometry = pNode.GetGeometry()) {
        // G(set): geometric scaling, then rotation, then translation.
        auto lGeometric = [](KgeAMatrix& pOut, Pivot const& pPivot) {
            SetIdentity(pOut);
            if (!IsActive(pPivot)) return;
            KVynVector4 const& s = pPivot.mGeometricScaling;
            KVynVector4 const& a = pPivot.mGeometricRotation;
            KVynVector4 const& t = pPivot.mGeometricTranslation;
            KmXYZtoR(pOut, a[0], a[1], a[2]);
            double const lScale[3] = {s[0], s[1], s[2]};
            KmRS(pOut, pOut, lScale);
            for (int j = 0; j < 3; ++j) pOut.m[3][j] = t[j];
        };
        KgeAMatrix gq, gr, lProduct;
        lGeometric(gq, q);
        lGeometric(gr, r);
        // A zero geometric scaling inverts to a zero column, never a
        // division by zero.
        KmAi(gr, gr);
        SetIdentity(lProduct);
        KmAA(lProduct, gq, gr);
        KVynXMatrix lPivot;
        lGeometry->GetPivot(lPivot);
        KgeAMatrix lBaked;
        SetIdentity(lBaked);
        KmAA(lBaked, static_cast<KgeAMatrix&>(lPivot), lProduct);
        KVynXMatrix lNew;
        lNew = lBaked;
        lGeometry->SetPivot(lNew);
        if (!IsExactIdentity(lBaked)) lGeometry->ApplyPivot();
        // The points now carry the pivot: it is cleared so that no later
        // conversion, reader or writer applies it a second time.
        lGeometry->PivotInit();
    }

    KVynVector4 const d2 = Term(q, &Pivot::mScalingPivot) - Term(r, &Pivot::mScalingPivot);
    if (Beyond(d2, 1e-6)) {
        Translation(m, d2);
        lConversion.SetMatrix(Converter::eScalingPivot, m);
        lConversion.mNeeded = true;
    }

    lConversion.mTranslation = Term(q, &Pivot::mRotationOffset) - Term(r, &Pivot::mRotationOffset);
    KVynVector4 const v = Term(q, &Pivot::mScalingOffset) - Term(r, &Pivot::mScalingOffset);
    if (Beyond(v, 1e-6)) {
        Translation(m, v);
        lConversion.SetMatrix(Converter::eRotationOffset, m);
        lConversion.mNeeded = true;
    }

    KVynNodeProperties& lSet = *pNode.GetPropertySet();
    if (lSet.RotationActiveGet() && !lSet.RotationSpaceForLimitOnlyGet()) {
        KgeAMatrix a, b, c;
        if (HasRotation(q, &Pivot::mPreRotation) || HasRotation(r, &Pivot::mPreRotation)) {
            // C = Rpre(Q), then the inverse of Rpre(R).
            RotationTerm(a, q, &Pivot::mPreRotation);
            RotationTerm(b, r, &Pivot::mPreRotation);
            KmAi(b, b);
            SetIdentity(c);
            KmAA(c, b, a);
            if (!CleanIsIdentity(c)) {
                lConversion.SetMatrix(Converter::eAfterRotation, c);
                lConversion.mNeeded = true;
            } else {
                lConversion.SetMatrix(Converter::eAfterRotationStandIn, a);
            }
        }
        if (HasRotation(q, &Pivot::mPostRotation) || HasRotation(r, &Pivot::mPostRotation)) {
            // C = Rpost(R), then the inverse of Rpost(Q).
            RotationTerm(b, r, &Pivot::mPostRotation);
            RotationTerm(a, q, &Pivot::mPostRotation);
            KmAi(a, a);
            SetIdentity(c);
            KmAA(c, a, b);
            if (!CleanIsIdentity(c)) {
                lConversion.SetMatrix(Converter::eBeforeRotation, c);
                lConversion.mNeeded = true;
            } else {
                KmAi(b, b);
                lConversion.SetMatrix(Converter::eBeforeRotationStandIn, b);
            }
        }
    }

    lConversion.mSourceOrder = KVynRotationOrderCode(q.mRotationOrder);
    lConversion.mDestOrder = KVynRotationOrderCode(r.mRotationOrder);
    if (lConversion.mSourceOrder != lConversion.mDestOrder) lConversion.mNeeded = true;
    ApplyToTakes(pNode, lConversion, pPeriod, pKeyReduce);
}

bool ValidSet(KVynNode::EPivotSet pSet) {
    return pSet == KVynNode::kSourcePivotSet || pSet == KVynNode::kDestinationPivotSet;
}

}  // namespace

void KVynNode::ConvertPivotAnimation(EPivotSet pTargetSet, double pFrameRate, bool pKeyReduce) {
    KTime lPeriod;
    if (!ValidSet(pTargetSet) || !PeriodOf(pFrameRate, lPeriod)) return;
    ForSubtree(*this, [&](KVynNode& pNode) { ConvertOne(pNode, pTargetSet, lPeriod, pKeyReduce); });
}

void KVynNode::ConvertPivotAnimationRecursive(EPivotSet pTargetSet, double pFrameRate, bool pKeyReduce) {
    KTime lPeriod;
    if (!ValidSet(pTargetSet) || !PeriodOf(pFrameRate, lPeriod)) return;
    ForSubtree(*this, [&](KVynNode& pNode) { ConvertOneRecursiveForm(pNode, pTargetSet, lPeriod, pKeyReduce); });
}

}  // namespace vynsdk_400
