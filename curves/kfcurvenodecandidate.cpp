// Candidates of curve nodes: a total value the fully layered node must show,
// or the pending values of one layer's curves; the split of a total among
// the layers, the keys made from candidates and snapshots of the state.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "curves/kfcurvenode.h"
#include "curves/kfcurvenodecandidatestate.h"
#include "curves/kvnvector.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/krqrotationorder.h"

namespace {

KTime const kInfinite = KTime(KTime::kInfinite);

bool IsInfinite(KTime pTime) { return pTime.Get() == KTime::kInfinite; }

// Values of a node in the evaluation layout: own value, then one per child;
// never fewer than four (quaternions).
int ValueRoom(KFCurveNode const& pNode) { return std::max(4, (pNode.FCurveGet() ? 1 : 0) + pNode.GetCount()); }

int const* EulerAxes(int pOrder) { return pOrder >= 0 && pOrder < 12 ? KmEulerAxis[pOrder] : nullptr; }

void AnglesToQuaternion(double const* pAngles, double* pQuaternion) {
    KgeRMatrix lMatrix;
    std::memcpy(lMatrix.m, KmIdentity, sizeof(lMatrix.m));
    KmXYZtoR(lMatrix, pAngles[0], pAngles[1], pAngles[2]);
    KmRtoQ(pQuaternion, lMatrix);
}

void QuaternionToAngles(double const* pQuaternion, double* pAngles) {
    KgeRMatrix lMatrix;
    std::memcpy(lMatrix.m, KmIdentity, sizeof(lMatrix.m));
    KmQtoR(lMatrix, pQuaternion);
    KmRtoVXYZ(pAngles, lMatrix);
}

// Maps a caller's time through the node's time warp: curve-local time.
KTime WarpTime(KFCurveNode* pWarp, KTime pTime) {
    if (!pWarp || IsInfinite(pTime)) return pTime;
    std::vector<double> lValue((size_t)ValueRoom(*pWarp), 0.0);
    pWarp->CandidateEvaluate(lValue.data(), pTime);
    KTime lTime;
    lTime.SetSecondDouble(lValue[0]);
    return lTime;
}

// The own curve and every descendant's, in evaluation order.
double* CurveCandidates(KFCurveNode& pNode, double* pValue, KTime* pTime) {
    if (KFCurve* lCurve = pNode.FCurveGet()) {
        *pValue++ = lCurve->CandidateGet();
        if (pTime) *pTime = lCurve->CandidateGetTime();
    }
    for (int i = 0; i < pNode.GetCount(); ++i)
        if (KFCurveNode* lChild = pNode.Get(i)) pValue = CurveCandidates(*lChild, pValue, pTime);
    return pValue;
}

void KeyCurves(KFCurveNode& pNode, int* pLast, bool* pChannels, int pInterpolation, int pTangeantMode, bool pBreak,
               bool pOverride, KTime pTime, double pTolerance) {
    if (KFCurve* lCurve = pNode.FCurveGet())
        if (!pChannels || pChannels[0])
            lCurve->CandidateKey(pLast, pInterpolation, pTangeantMode, pBreak, pOverride, pTime, pTolerance);
    for (int i = 0; i < pNode.GetCount(); ++i) {
        KFCurveNode* lChild = pNode.Get(i);
        if (!lChild) continue;
        if (pChannels && !pChannels[i]) continue;
        KeyCurves(*lChild, pLast, pChannels ? pChannels + i : nullptr, pInterpolation, pTangeantMode, pBreak,
                  pOverride, pTime, pTolerance);
    }
}

// The node of the chain with exactly that id, walking while the next id is
// not above it.
KFCurveNode* WalkToLayer(KFCurveNode* pNode, int pLayerID) {
    while (pNode && pNode->GetLayerID() != pLayerID) {
        KFCurveNode* lNext = pNode->LayerGet();
        if (!lNext || lNext->GetLayerID() > pLayerID) return nullptr;
        pNode = lNext;
    }
    return pNode;
}

}  // namespace

// ---------------------------------------------------------------- setting

double* KFCurveNode::CandidateSet(KTime pTime, double* pValue, int pLayerID, int) {
    if (mLayerID != 0 || !pValue) return pValue;
    pTime = WarpTime(mTimeWarp, pTime);
    bool lOwn = mFCurve != nullptr;
    int n = GetCount();
    int lOffset = lOwn ? 1 : 0;

    // Channels without animation take the value directly on the layer.
    bool lOwnUnanimated = !mParent && lOwn && KeyGetCount(true) == 0;
    std::vector<char> lChildUnanimated((size_t)n, 0);
    bool lAny = lOwnUnanimated;
    for (int i = 0; i < n; ++i) {
        lChildUnanimated[i] = KeyGetCountOnChild(i) == 0;
        lAny = lAny || lChildUnanimated[i];
    }
    if (lAny) {
        int k = GetCorrectLayerID(pLayerID);
        int lRoom = ValueRoom(*this);
        std::vector<double> lTotal((size_t)lRoom, 0.0), lResult((size_t)lRoom, 0.0);
        if (mLayerType == KFCL_QUAT) {
            // The incoming angles as the quaternion the layers compose.
            double lAngles[3] = {pValue[lOffset], pValue[lOffset + 1], pValue[lOffset + 2]};
            if (lOwn) lTotal[0] = pValue[0];
            AnglesToQuaternion(lAngles, lTotal.data() + lOffset);
        } else {
            std::copy(pValue, pValue + lOffset + n, lTotal.begin());
        }
        int lIndex = 0;
        ComputeCandidateForLayer(lResult.data(), lTotal.data(), pTime, k, &lIndex);
        KFCurveNode* lLayer = LayerGet(k);
        if (!lLayer) {
            CreateLayerAt(k);
            lLayer = LayerGet(k);
        }
        if (lLayer) {
            if (lOwnUnanimated && lLayer->FCurveGet()) {
                lLayer->FCurveGet()->SetValue((float)lResult[0]);
                lLayer->FCurveGet()->CandidateClear();
            }
            for (int i = 0; i < n && i < lLayer->GetCount(); ++i) {
                KFCurveNode* lChild = lLayer->Get(i);
                if (!lChildUnanimated[i] || !lChild || !lChild->FCurveGet()) continue;
                lChild->FCurveGet()->SetValue((float)lResult[lOffset + i]);
                lChild->FCurveGet()->CandidateClear();
            }
        }
    }

    mSpecificCandidateMethod = 2;
    mTotalCandidateMethod = 2;
    mCandidateTotalTime = pTime;
    double* lTotal = CandidateTotalValueReserve(lOffset + n);
    if (lOwn) lTotal[0] = *pValue++;
    if (mLayerType == KFCL_QUAT) {
        double q[4];
        AnglesToQuaternion(pValue, q);
        for (int i = 0; i < 3; ++i) lTotal[lOffset + i] = pValue[i];
        for (int i = 0; i < n && i < 4; ++i)
            if (KFCurveNode* lChild = Get(i)) lChild->CandidateSet(pTime, &q[i], 0, i);
        return pValue + 3;
    }
    for (int i = 0; i < n; ++i) {
        KFCurveNode* lChild = Get(i);
        if (!lChild) continue;
        lTotal[lOffset + i] = *pValue;
        pValue = lChild->CandidateSet(pTime, pValue, 0, i);
    }
    return pValue;
}

double* KFCurveNode::CandidateSetOnCurves(KTime pTime, double* pValue) {
    if (mFCurve) {
        mFCurve->CandidateSet(pTime, *pValue);
        if (mFCurve->KeyGetCount() == 0) mFCurve->SetValue((float)*pValue);
        ++pValue;
    }
    mSpecificCandidateMethod = 1;
    mTotalCandidateMethod = 1;
    for (int i = 0; i < GetCount(); ++i)
        if (KFCurveNode* lChild = Get(i)) pValue = lChild->CandidateSetOnCurves(pTime, pValue);
    return pValue;
}

double* KFCurveNode::CandidateSetSpecificLayer(KTime pTime, double* pValue, int pLayerID) {
    if (!pValue) return pValue;
    return CandidateSetSpecificLayerLocal(WarpTime(mTimeWarp, pTime), pValue, pLayerID);
}

double* KFCurveNode::CandidateSetSpecificLayerLocal(KTime pTime, double* pValue, int pLayerID) {
    int k = GetCorrectLayerID(pLayerID);
    KFCurveNode* lNode = this;
    for (;;) {
        lNode->mSpecificCandidateMethod = 1;
        lNode->mTotalCandidateMethod = 1;
        if (lNode->mLayerID == k) return lNode->CandidateSetOnCurves(pTime, pValue);
        KFCurveNode* lNext = lNode->mLayer;
        if (lNext && lNext->mLayerID > k) {
            KFCurveNode* lCreated = lNode->LayerCreate(k, false);
            if (!lCreated) return pValue;
            lCreated->LayerSet(lNext, false);
            if (mObjectLayer) mObjectLayer->NodeEvent(KFCURVENODEEVENT_CTRLCURVE);
            lNode = lCreated;
        } else if (!lNext) {
            KFCurveNode* lCreated = lNode->LayerCreate(k, true);
            if (!lCreated) return pValue;
            double* lEnd = lCreated->CandidateSetSpecificLayerLocal(pTime, pValue, k);
            if (mObjectLayer) mObjectLayer->NodeEvent(KFCURVENODEEVENT_CTRLCURVE);
            return lEnd;
        } else {
            lNode = lNext;
        }
    }
}

// ---------------------------------------------------------------- reading

double* KFCurveNode::CandidateGet(double* pValue, int) const {
    if (!IsCandidate() || !pValue) return pValue;
    int lOffset = mFCurve ? 1 : 0;
    if (mFCurve) *pValue++ = mCandidateTotalValue[0];
    int n = mLayerType == KFCL_QUAT ? 3 : GetCount();
    for (int i = 0; i < n && lOffset + i < (int)mCandidateTotalValue.size(); ++i)
        *pValue++ = mCandidateTotalValue[lOffset + i];
    return pValue;
}

double* KFCurveNode::CandidateGetTotalCandidate(double* pValue, KTime& pTime) const {
    pTime = mCandidateTotalTime;
    if (!pValue) return pValue;
    for (double lValue : mCandidateTotalValue) *pValue++ = lValue;
    return pValue;
}

double* KFCurveNode::CandidateGetWithTime(double* pValue, KTime& pTime) {
    if (!pValue) return pValue;
    return CurveCandidates(*this, pValue, &pTime);
}

double* KFCurveNode::CandidateGetSpecificLayer(double* pValue, KTime& pTime, int pLayerID) {
    int k = GetCorrectLayerID(pLayerID);
    KFCurveNode* lNode = this;
    while (lNode) {
        if (lNode->mSpecificCandidateMethod == 2) lNode->FromTotalCandidateToSpecificCandidate(k);
        if (lNode->mLayerID == k) return lNode->CandidateGetWithTime(pValue, pTime);
        KFCurveNode* lNext = lNode->mLayer;
        if (!lNext || lNext->mLayerID > k) break;
        lNode = lNext;
    }
    if (pValue) GetZeroValues(pValue);
    return nullptr;
}

// ---------------------------------------------------------------- splitting

void KFCurveNode::FromTotalCandidateToSpecificCandidate(int pLayerID) {
    if (mLayerID != 0 || !IsCandidate() || mSpecificCandidateMethod != 2) return;
    int lOffset = mFCurve ? 1 : 0;
    int lRoom = ValueRoom(*this);
    std::vector<double> lTotal(mCandidateTotalValue.begin(), mCandidateTotalValue.end());
    lTotal.resize((size_t)std::max<int>(lRoom, (int)lTotal.size()), 0.0);
    if (mLayerType == KFCL_QUAT) {
        // Stored as angles; the layers compose quaternions.
        double lAngles[3] = {lTotal[lOffset], lTotal[lOffset + 1], lTotal[lOffset + 2]};
        lTotal.resize((size_t)(lOffset + 4));
        AnglesToQuaternion(lAngles, lTotal.data() + lOffset);
    }
    std::vector<double> lResult(lTotal.size() + 4, 0.0);
    int lIndex = 0;
    ComputeCandidateForLayer(lResult.data(), lTotal.data(), mCandidateTotalTime, pLayerID, &lIndex);
    // The stored time is already curve-local: set without warping again.
    CandidateSetSpecificLayerLocal(mCandidateTotalTime, lResult.data(), pLayerID);
    mSpecificCandidateMethod = 3;
    mTotalCandidateMethod = 2;
}

double* KFCurveNode::ComputeCandidateForLayer(double* pResult, double* pTotal, KTime pTime, int pLayerID,
                                              int* pLast) {
    int n = GetCount();
    bool lOwn = mFCurve != nullptr;
    int lOffset = lOwn ? 1 : 0;
    int lRoom = ValueRoom(*this);
    switch (mLayerType) {
    case KFCL_NOLAYER:
    case KFCL_ADD: {
        std::vector<double> s((size_t)lRoom, 0.0);
        GetZeroValues(s.data());
        EvaluateCurvesExceptLayerRecursiveAdd(s.data(), pTime, pLayerID, pLast);
        for (int i = 0; i < lOffset + n; ++i) pResult[i] = pTotal[i] - s[i];
        return pResult + lOffset + n;
    }
    case KFCL_MULT: {
        std::vector<double> p((size_t)lRoom, 1.0);
        GetZeroValues(p.data());
        EvaluateCurvesExceptLayerRecursiveMult(p.data(), pTime, pLayerID, pLast);
        // Where the other layers multiply to zero no value of this layer
        // changes the total: the layer keeps what it has.
        std::vector<double> lCurrent((size_t)lRoom, 1.0);
        bool lHaveCurrent = false;
        for (int i = 0; i < lOffset + n; ++i) {
            if (p[i] != 0.0 && std::isfinite(pTotal[i] / p[i])) {
                pResult[i] = pTotal[i] / p[i];
                continue;
            }
            if (!lHaveCurrent) {
                if (KFCurveNode* lLayer = LayerGet(GetCorrectLayerID(pLayerID)))
                    lLayer->EvaluateSpecificLayer(lCurrent.data(), pTime, pLayerID);
                lHaveCurrent = true;
            }
            pResult[i] = lCurrent[i];
        }
        return pResult + lOffset + n;
    }
    case KFCL_EULER_XYZ: {
        KRQRotationOrder lOrder(0);
        lOrder.SetOrder(mRotationOrder);
        KgeRMatrix T, A, B, Ai, Bi, lTmp, L;
        for (KgeRMatrix* m : {&T, &A, &B, &Ai, &Bi, &lTmp, &L}) std::memcpy(m->m, KmIdentity, sizeof(m->m));
        lOrder.V2M(T, KgeRVector{pTotal[lOffset], pTotal[lOffset + 1], pTotal[lOffset + 2]});
        EvaluateCurvesAfterLayerRecursiveEulerXYZ(A, pTime, pLayerID, pLast);
        EvaluateCurvesBeforeLayerRecursiveEulerXYZ(B, pTime, pLayerID, pLast);
        KmRi(Ai, A);
        KmRi(Bi, B);
        KmRR(lTmp, T, Ai);  // Ai x T
        KmRR(L, Bi, lTmp);  // (Ai x T) x Bi
        KgeRVector lAngles{0.0, 0.0, 0.0};
        lOrder.M2V(lAngles, L);
        if (lOwn) pResult[0] = pTotal[0];
        for (int i = 0; i < 3; ++i) pResult[lOffset + i] = lAngles[i];
        return pResult + lOffset + 3;
    }
    case KFCL_QUAT: {
        double q[4] = {pTotal[lOffset], pTotal[lOffset + 1], pTotal[lOffset + 2], pTotal[lOffset + 3]};
        KFCurveNode* lBase = mObjectLayer ? mObjectLayer : this;
        double c[4] = {0.0, 0.0, 0.0, 1.0};
        for (int i = 0; i < 4 && i < lBase->GetCount(); ++i)
            if (KFCurveNode* lChild = lBase->Get(i))
                if (KFCurve* lCurve = lChild->FCurveGet()) c[i] = lCurve->Evaluate(pTime);
        if (c[0] * q[0] + c[1] * q[1] + c[2] * q[2] + c[3] * q[3] < 0.0)
            for (double& v : q) v = -v;
        KgeQuaternion B{0.0, 0.0, 0.0, 1.0}, A{0.0, 0.0, 0.0, 1.0};
        EvaluateCurvesBeforeLayerRecursiveQuat(B, pTime, pLayerID, pLast);
        EvaluateCurvesAfterLayerRecursiveQuat(A, pTime, pLayerID, pLast);
        double lB[4] = {-B.x, -B.y, -B.z, B.w}, lA[4] = {-A.x, -A.y, -A.z, A.w}, lTmp[4];
        KmQQ(lTmp, lB, q);
        if (lOwn) pResult[0] = pTotal[0];
        KmQQ(pResult + lOffset, lTmp, lA);
        return pResult + lOffset + 4;
    }
    default:
        for (int i = 0; i < lOffset + n; ++i) pResult[i] = pTotal[i];
        return pResult + lOffset + n;
    }
}

// ---------------------------------------------------------------- keying

bool KFCurveNode::CandidateKey(int* pLast, int pLayerID, bool* pChannels, bool pKeyZero, int pInterpolation,
                               int pTangeantMode, bool pBreak, bool pOverrideKeyType, KTime pTime, double pTolerance) {
    KFCurveNode* lObjectLayer = mObjectLayer ? mObjectLayer : this;
    int lOffset = mFCurve ? 1 : 0;
    int n = GetCount();
    int lRoom = ValueRoom(*this) + 4;
    std::vector<double> z((size_t)lRoom, 0.0), v((size_t)lRoom, 0.0), lValue((size_t)lRoom, 0.0);
    GetZeroValues(z.data());
    int k = GetCorrectLayerID(pLayerID);
    int lCount = lOffset + (mLayerType == KFCL_QUAT ? 3 : n);  // values of v

    // The total value and the (curve-local) time it was set for.
    KTime tc = kInfinite;
    if (IsCandidate()) {
        tc = mCandidateTotalTime;
        if (mSpecificCandidateMethod == 1) {
            std::vector<double> lCurves((size_t)std::max(lRoom, 8), 0.0);
            CurveCandidates(*this, lCurves.data(), nullptr);
            if (mLayerType == KFCL_QUAT) {
                if (mFCurve) v[0] = lCurves[0];
                QuaternionToAngles(lCurves.data() + lOffset, v.data() + lOffset);
            } else {
                std::copy(lCurves.begin(), lCurves.begin() + lCount, v.begin());
            }
        } else {
            for (int i = 0; i < lCount && i < (int)mCandidateTotalValue.size(); ++i) v[i] = mCandidateTotalValue[i];
        }
    }
    // The key time: the caller's, warped once into curve-local time; else the
    // stored time, which is curve-local already.
    KTime lKeyTime = tc;
    bool lEvaluate = false;
    if (!IsInfinite(pTime)) {
        lKeyTime = WarpTime(lObjectLayer->TimeWarpGet(), pTime);
        if (IsInfinite(tc)) {
            lEvaluate = true;
            tc = pTime;
        }
    }
    if (lEvaluate) CandidateEvaluate(v.data(), pTime, pLast);

    int const* lAxes = mLayerType == KFCL_EULER_XYZ ? EulerAxes(mRotationOrder) : nullptr;
    if (pKeyZero) {
        if (IsInfinite(lKeyTime)) {
            lObjectLayer->CandidateClear(0, true);
            return false;
        }
        lValue = z;
        if (mLayerType == KFCL_EULER_XYZ && LayerGet(k) && (mSpecificCandidateMethod & 2) && lAxes) {
            std::vector<double> lCurrent((size_t)lRoom, 0.0);
            EvaluateSpecificLayer(lCurrent.data(), lKeyTime, k);
            KVNGetContinuousRotation(lValue.data() + lOffset, lValue.data() + lOffset, lCurrent.data() + lOffset,
                                     lAxes);
        }
    } else {
        if (IsInfinite(tc) || IsInfinite(lKeyTime)) {
            lObjectLayer->CandidateClear(0, true);
            return false;
        }
        std::vector<double> lTotal = v;
        if (mLayerType == KFCL_QUAT) AnglesToQuaternion(v.data() + lOffset, lTotal.data() + lOffset);
        ComputeCandidateForLayer(lValue.data(), lTotal.data(), lKeyTime, k, nullptr);
        KFCurveNode* lLayer = LayerGet(k);
        if (mLayerType == KFCL_EULER_XYZ && lLayer) {
            std::vector<double> lCurrent((size_t)lRoom, 0.0);
            if (mSpecificCandidateMethod & 2) {
                EvaluateSpecificLayer(lCurrent.data(), lKeyTime, k);
                if (lAxes)
                    KVNGetContinuousRotation(lValue.data() + lOffset, lValue.data() + lOffset,
                                             lCurrent.data() + lOffset, lAxes);
            } else {
                CandidateEvaluateSpecificLayer(lCurrent.data(), lKeyTime, k);
                lValue = lCurrent;
            }
        } else if (mLayerType != KFCL_EULER_XYZ && mSpecificCandidateMethod == 1 && lLayer) {
            std::vector<double> lCurrent((size_t)lRoom, 0.0);
            double* lEnd = CandidateEvaluateSpecificLayer(lCurrent.data(), lKeyTime, k);
            std::copy(lCurrent.data(), lEnd, lValue.begin());
        }
    }
    CandidateSetSpecificLayerLocal(lKeyTime, lValue.data(), k);
    CandidateKeySpecificLayer(pLast, k, pChannels, pInterpolation, pTangeantMode, pBreak, pOverrideKeyType,
                              lKeyTime, pTolerance);
    lObjectLayer->CandidateClear(0, true);
    return true;
}

bool KFCurveNode::CandidateKeySpecificLayer(int* pLast, int pLayerID, bool* pChannels, int pInterpolation,
                                            int pTangeantMode, bool pBreak, bool pOverrideKeyType, KTime pTime,
                                            double pTolerance) {
    KFCurveNode* lNode = WalkToLayer(this, GetCorrectLayerID(pLayerID));
    if (!lNode) return false;
    KeyCurves(*lNode, pLast, pChannels, pInterpolation, pTangeantMode, pBreak, pOverrideKeyType, pTime, pTolerance);
    return true;
}

// ---------------------------------------------------------------- state

void KFCurveNode::GetCandidateState(KFCurveNodeCandidateState& pState) const {
    pState.Clear();
    pState.mSpecificCandidateMethod = mSpecificCandidateMethod;
    pState.mTotalCandidateMethod = mTotalCandidateMethod;
    pState.mCandidateTotalValue.assign(mCandidateTotalValue.begin(), mCandidateTotalValue.end());
    if (pState.mCandidateTotalValue.size() < 4) pState.mCandidateTotalValue.resize(4, 0.0);
    pState.mCandidateTotalTime = mCandidateTotalTime;
    if (mFCurve) {
        pState.mCandidateSpecificValue = mFCurve->CandidateGet();
        pState.mCandidateSpecificTime = mFCurve->CandidateGetTime();
        pState.mFCurveValue = mFCurve->GetValue();
    }
    int n = GetCount();
    pState.mSubStates.assign((size_t)n, nullptr);
    for (int i = 0; i < n; ++i) {
        KFCurveNode* lChild = Get(i);
        if (!lChild) continue;
        pState.mSubStates[i] = new KFCurveNodeCandidateState;
        lChild->GetCandidateState(*pState.mSubStates[i]);
    }
    if (mLayer) {
        pState.mLayerState = new KFCurveNodeCandidateState;
        mLayer->GetCandidateState(*pState.mLayerState);
    }
}

void KFCurveNode::SetCandidateState(KFCurveNodeCandidateState const& pState) {
    mSpecificCandidateMethod = pState.mSpecificCandidateMethod;
    mTotalCandidateMethod = pState.mTotalCandidateMethod;
    double* lTotal = CandidateTotalValueReserve((int)pState.mCandidateTotalValue.size());
    std::copy(pState.mCandidateTotalValue.begin(), pState.mCandidateTotalValue.end(), lTotal);
    mCandidateTotalTime = pState.mCandidateTotalTime;
    if (mFCurve) {
        mFCurve->CandidateSet(pState.mCandidateSpecificTime, pState.mCandidateSpecificValue);
        mFCurve->SetValue((float)pState.mFCurveValue);
    }
    int n = std::min(GetCount(), (int)pState.mSubStates.size());
    for (int i = 0; i < n; ++i)
        if (KFCurveNode* lChild = Get(i))
            if (pState.mSubStates[i]) lChild->SetCandidateState(*pState.mSubStates[i]);
    if (mLayer && pState.mLayerState) mLayer->SetCandidateState(*pState.mLayerState);
}

// ---------------------------------------------------------------- snapshot record

KFCurveNodeCandidateState::KFCurveNodeCandidateState()
    : mSpecificCandidateMethod(0),
      mTotalCandidateMethod(0),
      mCandidateTotalValue(4, 0.0),
      mCandidateTotalTime(0),
      mCandidateSpecificValue(0.0),
      mFCurveValue(0.0),
      mCandidateSpecificTime(0),
      mLayerState(nullptr) {}

KFCurveNodeCandidateState::~KFCurveNodeCandidateState() { Clear(); }

void KFCurveNodeCandidateState::Clear() {
    // Nested states are taken apart without recursion.
    std::vector<KFCurveNodeCandidateState*> lPending;
    auto lTake = [&](KFCurveNodeCandidateState& pState) {
        for (KFCurveNodeCandidateState* lSub : pState.mSubStates)
            if (lSub) lPending.push_back(lSub);
        pState.mSubStates.clear();
        if (pState.mLayerState) lPending.push_back(pState.mLayerState);
        pState.mLayerState = nullptr;
    };
    lTake(*this);
    while (!lPending.empty()) {
        KFCurveNodeCandidateState* lState = lPending.back();
        lPending.pop_back();
        lTake(*lState);
        delete lState;
    }
}

void KFCurveNodeCandidateState::Dump(int pIndent) const {
    std::vector<char> lPad((size_t)std::max(0, pIndent) + 1, ' ');
    lPad.back() = '\0';
    auto lLine = [&](char const* pFormat, auto... pArgs) {
        KNoTraceFnc(const_cast<char*>("%s"), lPad.data());
        KNoTraceFnc(const_cast<char*>(pFormat), pArgs...);
    };
    double v[4] = {0.0, 0.0, 0.0, 0.0};
    for (size_t i = 0; i < 4 && i < mCandidateTotalValue.size(); ++i) v[i] = mCandidateTotalValue[i];
    lLine("mSpecificCandidateMethod = %d\n", (int)mSpecificCandidateMethod);
    lLine("mTotalCandidateMethod = %d\n", (int)mTotalCandidateMethod);
    lLine("mCandidateTotalValue = %f, %f, %f, %f\n", v[0], v[1], v[2], v[3]);
    lLine("mCandidateTotalTime = %f\n", mCandidateTotalTime.GetSecondDouble());
    lLine("mCandidateSpecificValue = %f\n", mCandidateSpecificValue);
    lLine("mFCurveValue = %f\n", mFCurveValue);
    lLine("mCandidateSpecificTime = %f\n", mCandidateSpecificTime.GetSecondDouble());
    lLine("mLayerState:\n");
    if (mLayerState) mLayerState->Dump(pIndent + 1);
    for (size_t i = 0; i < mSubStates.size(); ++i) {
        lLine("mSubStates[%d]:\n", (int)i);
        if (mSubStates[i]) mSubStates[i]->Dump(pIndent + 1);
    }
}
