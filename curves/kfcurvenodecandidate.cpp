// Candidates of curve nodes: a total value the fully layered node must show,
// or the pending values of one layer's curves; the split of a total among
// the layers, the keys made from candidates and snapshots of the state.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "curves/kfcurvenode.h"
#include "curves/kfcurvenodecandidatestate.h"
#include "curves/kfcurvenodewalk.h"
#include "curves/kfcurverotationhelpers.h"
#include "curves/kvnvector.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/krqrotationorder.h"

namespace {

KTime const kInfinite = KTime(KTime::kInfinite);

// Infinite time serves here as the mark for "no time given"; kMinusInfinite is not matched.
bool IsInfinite(KTime pTime) { return pTime.Get() == KTime::kInfinite; }

// Values of a node in the evaluation layout: own value, then one per child;
// never fewer than four (quaternions).
int ValueRoom(KFCurveNode const& pNode) { return std::max(4, (pNode.FCurveGet() ? 1 : 0) + pNode.GetCount()); }

// Reads three angles and writes four components, going through a rotation matrix. No rotation
// order is passed in, so a node's mRotationOrder has no effect here. The matrix starts as identity
// so that none of its elements is read uninitialised.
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
    // The infinite mark passes through unwarped, so callers can still test for it afterwards.
    if (!pWarp || IsInfinite(pTime)) return pTime;
    // CandidateEvaluate may write a value for the warp's own curve and for its children, hence the
    // full room, although only the first value is used. It is read as seconds: a warp value of 2.5
    // gives 2.5 s.
    std::vector<double> lValue((size_t)ValueRoom(*pWarp), 0.0);
    pWarp->CandidateEvaluate(lValue.data(), pTime);
    KTime lTime;
    lTime.SetSecondDouble(lValue[0]);
    return lTime;
}

// The own curve and every descendant's, in evaluation order.
double* CurveCandidates(KFCurveNode& pNode, double* pValue, KTime* pTime) {
    // Nodes without a curve take no slot, so the buffer must hold as many values as the subtree
    // has curves. The returned pointer is one past the last value written.
    KFCurveNodeWalk(&pNode, nullptr, false, [&](KFCurveNode* n, bool*, bool) {
        if (KFCurve* lCurve = n->FCurveGet()) {
            *pValue++ = lCurve->CandidateGet();
            // Overwritten at every curve, so the caller ends up with the time of the last curve
            // visited, or with its own value unchanged if there is none.
            if (pTime) *pTime = lCurve->CandidateGetTime();
        }
        return true;
    });
    return pValue;
}

// A child whose entry is clear is skipped with its subtree; the root's
// entry 0 concerns only its own curve.
void KeyCurves(KFCurveNode& pNode, int* pLast, bool* pChannels, int pInterpolation, int pTangeantMode, bool pBreak,
               bool pOverride, KTime pTime, double pTolerance) {
    KFCurveNodeWalk(&pNode, pChannels, false, [&](KFCurveNode* n, bool* pList, bool pIsRoot) {
        // A null list selects everything.
        bool lSelected = !pList || pList[0];
        if (!lSelected && !pIsRoot) return false;
        if (KFCurve* lCurve = n->FCurveGet())
            if (lSelected)
                lCurve->CandidateKey(pLast, pInterpolation, pTangeantMode, pBreak, pOverride, pTime, pTolerance);
        return true;
    });
}

// The node of the chain with exactly that id, walking while the next id is
// not above it.
KFCurveNode* WalkToLayer(KFCurveNode* pNode, int pLayerID) {
    // Relies on layer ids rising along the chain. With ids 0, 2, 5 and a request for 3, the walk
    // stops at 2 because 5 is above 3, and returns null. No layer is created here, unlike in
    // CandidateSetSpecificLayerLocal.
    while (pNode && pNode->GetLayerID() != pLayerID) {
        KFCurveNode* lNext = pNode->LayerGet();
        if (!lNext || lNext->GetLayerID() > pLayerID) return nullptr;
        pNode = lNext;
    }
    return pNode;
}

}  // namespace

// ---------------------------------------------------------------- setting

namespace {

// Whether subtrees hold keys (layers of the subtree's nodes not included),
// each node measured once per candidate however deep the tree.
class KeyPresence {
public:
    bool Has(KFCurveNode* pNode) {
        if (!pNode) return false;
        auto lFound = mKnown.find(pNode);
        // Answers are kept for the life of the object, so one KeyPresence may serve only while no
        // keys are added or removed. CandidateSet makes a new one per call.
        if (lFound != mKnown.end()) return lFound->second;
        // Post-order on an explicit stack.
        std::vector<std::pair<KFCurveNode*, int>> lStack{{pNode, 0}};
        while (!lStack.empty()) {
            KFCurveNode* n = lStack.back().first;
            int& i = lStack.back().second;
            if (i < n->GetCount()) {
                // The index is advanced through the reference before the push below, which may
                // move the stack's storage and leave n's entry elsewhere.
                KFCurveNode* c = n->Get(i++);
                if (c && !mKnown.count(c)) lStack.push_back({c, 0});
                continue;
            }
            bool lHas = n->FCurveGet() && n->FCurveGet()->KeyGetCount() > 0;
            // By now every non-null child has been measured, so the lookup finds a real answer and
            // does not insert a default one.
            for (int k = 0; k < n->GetCount() && !lHas; ++k)
                if (KFCurveNode* c = n->Get(k)) lHas = mKnown[c];
            mKnown[n] = lHas;
            lStack.pop_back();
        }
        return mKnown[pNode];
    }
    // Keys under child i of the node or of any node of its layer chain.
    bool OnChild(KFCurveNode& pNode, int i) {
        // A layer node that lacks this child yields null, which Has counts as no keys.
        for (KFCurveNode* l = &pNode; l; l = l->LayerGet())
            if (Has(l->Get(i))) return true;
        return false;
    }
    // Keys anywhere in the tree and its layers.
    bool Anywhere(KFCurveNode& pNode) {
        for (KFCurveNode* l = &pNode; l; l = l->LayerGet())
            if (Has(l)) return true;
        return false;
    }

private:
    std::unordered_map<KFCurveNode*, bool> mKnown;
};

// One node of a total candidate: the time warp, the unanimated channels set
// on the target layer, the bookkeeping and the own value. True when the
// children take their values from the same stream (false for a quaternion
// node, whose children take the quaternion of its angles).
bool EnterCandidateSet(KFCurveNode& pNode, KTime& pTime, double*& pValue, int pLayerID, KeyPresence& pKeys) {
    // pTime and pValue are both input and output: the time comes back warped for use by the
    // children, and the pointer comes back past the values this node consumed.
    pTime = WarpTime(pNode.TimeWarpGet(), pTime);
    bool lOwn = pNode.FCurveGet() != nullptr;
    int n = pNode.GetCount();
    int lOffset = lOwn ? 1 : 0;

    // Channels without animation take the value directly on the layer.
    bool lOwnUnanimated = !pNode.GetParent() && lOwn && !pKeys.Anywhere(pNode);
    std::vector<char> lChildUnanimated((size_t)n, 0);
    bool lAny = lOwnUnanimated;
    for (int i = 0; i < n; ++i) {
        lChildUnanimated[i] = !pKeys.OnChild(pNode, i);
        lAny = lAny || lChildUnanimated[i];
    }
    // Keyless channels have nothing to key against, so their share of the total is written as the
    // target layer's curve value at once. Keyed channels keep only the stored total until it is
    // split or keyed.
    if (lAny) {
        int k = pNode.GetCorrectLayerID(pLayerID);
        // The four spare entries cover a quaternion behind an own value. With an own curve and
        // three children ValueRoom gives 4, yet the quaternion ends at index 4 and needs five
        // entries.
        int lRoom = ValueRoom(pNode) + 4;
        std::vector<double> lTotal((size_t)lRoom, 0.0), lResult((size_t)lRoom, 0.0);
        if (pNode.GetLayerType() == KFCL_QUAT) {
            // The incoming angles as the quaternion the layers compose.
            if (lOwn) lTotal[0] = pValue[0];
            AnglesToQuaternion(pValue + lOffset, lTotal.data() + lOffset);
        } else {
            std::copy(pValue, pValue + lOffset + n, lTotal.begin());
        }
        int lIndex = 0;
        // lResult becomes what layer k must hold for all layers together to show lTotal at this
        // time.
        pNode.ComputeCandidateForLayer(lResult.data(), lTotal.data(), pTime, k, &lIndex);
        KFCurveNode* lLayer = pNode.LayerGet(k);
        // The layer is looked up again after creation and may still be absent, in which case no
        // curve value is written and only the total is stored.
        if (!lLayer) {
            pNode.CreateLayerAt(k);
            lLayer = pNode.LayerGet(k);
        }
        if (lLayer) {
            if (lOwnUnanimated && lLayer->FCurveGet()) {
                lLayer->FCurveGet()->SetValue((float)lResult[0]);
                // Clearing follows the write so that an older pending candidate does not stand in
                // front of the new value.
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

    // Method 2 marks a total not yet split among the layers; 1 marks values set on a layer's
    // curves, 3 a total already split. Both 2 and 3 have bit 2 set, which CandidateKey tests.
    pNode.mSpecificCandidateMethod = 2;
    pNode.mTotalCandidateMethod = 2;
    // Stored after warping, so it is curve-local; code that reads it back must not warp it again.
    pNode.mCandidateTotalTime = pTime;
    double* lStored = pNode.CandidateTotalValueReserve(lOffset + n);
    if (lOwn) lStored[0] = *pValue++;
    if (pNode.GetLayerType() != KFCL_QUAT) return true;
    // A quaternion node consumes three angles from the stream but feeds up to four children, one
    // component each. The angles themselves are what is stored, so CandidateGet returns what was
    // set.
    double q[4];
    AnglesToQuaternion(pValue, q);
    for (int i = 0; i < 3; ++i) lStored[lOffset + i] = pValue[i];
    pValue += 3;
    for (int i = 0; i < n && i < 4; ++i)
        if (KFCurveNode* lChild = pNode.Get(i)) lChild->CandidateSet(pTime, &q[i], 0, i);
    return false;
}

}  // namespace

double* KFCurveNode::CandidateSet(KTime pTime, double* pValue, int pLayerID, int) {
    // Totals belong to the base node with layer id 0. On a layer node, or without values, nothing
    // is consumed and the pointer comes back unchanged.
    if (mLayerID != 0 || !pValue) return pValue;
    // Depth first on an explicit stack: each node's values follow its own.
    struct Frame {
        KFCurveNode* mNode;
        KTime mTime;  // the node's warped time, handed to its children
        int mNext;
    };
    KTime lTime = pTime;
    KeyPresence lKeys;
    // False here means a quaternion root, whose children were already set inside the call.
    if (!EnterCandidateSet(*this, lTime, pValue, pLayerID, lKeys)) return pValue;
    std::vector<Frame> lStack;
    lStack.push_back(Frame{this, lTime, 0});
    while (!lStack.empty()) {
        Frame& lTop = lStack.back();
        if (lTop.mNext >= lTop.mNode->GetCount()) {
            lStack.pop_back();
            continue;
        }
        int i = lTop.mNext++;
        KFCurveNode* lNode = lTop.mNode;
        KFCurveNode* lChild = lNode->Get(i);
        if (!lChild) continue;
        // The parent's slot is filled by peeking at the stream; the child's own entry does the
        // advancing. For three leaf curves and values 1, 2, 3 the slots receive 1, 2, 3 while the
        // pointer moves one step per child. A child without its own curve leaves the first value
        // of its subtree in the slot.
        lNode->CandidateTotalValueReserve((lNode->FCurveGet() ? 1 : 0) + lNode->GetCount())
            [(lNode->FCurveGet() ? 1 : 0) + i] = *pValue;
        if (lChild->GetLayerID() != 0) continue;  // a layer node takes no total
        // Children inherit the parent's warped time and may warp it further. They are entered with
        // layer id 0, so the caller's pLayerID steers the root alone.
        KTime lChildTime = lTop.mTime;
        // lTop is not used past this point: the push may move the frames.
        if (EnterCandidateSet(*lChild, lChildTime, pValue, 0, lKeys)) lStack.push_back(Frame{lChild, lChildTime, 0});
    }
    return pValue;
}

double* KFCurveNode::CandidateSetOnCurves(KTime pTime, double* pValue) {
    KFCurveNodeWalk(this, nullptr, false, [&](KFCurveNode* n, bool*, bool) {
        if (KFCurve* lCurve = n->FCurveGet()) {
            lCurve->CandidateSet(pTime, *pValue);
            // A curve without keys also takes the value as its default, so the value remains after
            // the candidate is cleared.
            if (lCurve->KeyGetCount() == 0) lCurve->SetValue((float)*pValue);
            ++pValue;
        }
        // Set on nodes without a curve too, so that a total stored earlier in this subtree is no
        // longer taken as waiting to be split.
        n->mSpecificCandidateMethod = 1;
        n->mTotalCandidateMethod = 1;
        return true;
    });
    return pValue;
}

// Warps the caller's time once, then hands over. Callers that already hold curve-local time must
// use the Local variant, or the warp would apply twice.
double* KFCurveNode::CandidateSetSpecificLayer(KTime pTime, double* pValue, int pLayerID) {
    if (!pValue) return pValue;
    return CandidateSetSpecificLayerLocal(WarpTime(TimeWarpGet(), pTime), pValue, pLayerID);
}

// Climbs the layer chain to layer k, marking every node passed with method 1, and creates the
// layer if the chain lacks it. If creation fails, pValue comes back unadvanced, but the nodes
// passed stay marked.
double* KFCurveNode::CandidateSetSpecificLayerLocal(KTime pTime, double* pValue, int pLayerID) {
    int k = GetCorrectLayerID(pLayerID);
    KFCurveNode* lNode = this;
    for (;;) {
        lNode->mSpecificCandidateMethod = 1;
        lNode->mTotalCandidateMethod = 1;
        if (lNode->mLayerID == k) return lNode->CandidateSetOnCurves(pTime, pValue);
        KFCurveNode* lNext = lNode->mLayer;
        // The wanted id falls in a gap. With ids 0, 2, 5 and k = 3, a layer 3 is made after 2 and
        // 5 is linked behind it, keeping the ids rising. The next turn of the loop then finds id 3
        // and sets its curves.
        if (lNext && lNext->mLayerID > k) {
            KFCurveNode* lCreated = lNode->LayerCreate(k, false);
            if (!lCreated) return pValue;
            lCreated->LayerSet(lNext, false);
            if (mObjectLayer) mObjectLayer->NodeEvent(KFCURVENODEEVENT_CTRLCURVE);
            lNode = lCreated;
        } else if (!lNext) {
            // The chain ended below k, so the layer is appended. Here the values are set before
            // the event is sent; in the gap case the event comes first.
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
    // Without a candidate nothing is written; the caller can tell because the pointer is
    // unchanged.
    if (!IsCandidate() || !pValue) return pValue;
    int lOffset = mFCurve ? 1 : 0;
    if (mFCurve) *pValue++ = mCandidateTotalValue[0];
    // A quaternion node stores its total as three angles, so three values are returned even when
    // it has four children.
    int n = mLayerType == KFCL_QUAT ? 3 : GetCount();
    for (int i = 0; i < n && lOffset + i < (int)mCandidateTotalValue.size(); ++i)
        *pValue++ = mCandidateTotalValue[lOffset + i];
    return pValue;
}

// Copies the raw store without checking IsCandidate, so the buffer must fit its full size. The
// time is delivered even when pValue is null.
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

// Reading can change the node: a total that is still unsplit is first split for layer k, which may
// create that layer. When the layer is not found, pValue receives the zero values, pTime stays
// untouched and null is returned.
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
    // The split leaves method 3, so a given total is split once; a later call, even for another
    // layer, returns here until a new total is set.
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
    // Must follow the call above, which marks this node with method 1 while walking the chain.
    // Restoring 3 and 2 keeps the total recognisable as the source of these values.
    mSpecificCandidateMethod = 3;
    mTotalCandidateMethod = 2;
}

// Finds the value layer pLayerID must hold so that all layers combined give pTotal, by removing
// what the other layers contribute. Rotations are read from pTotal as three angles for Euler nodes
// and as four components for quaternion nodes. Returns the end of the values written.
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
        // With a total of 10 and the other layers adding up to 4, this layer gets 6.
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
            // With a total of 10 and the others multiplying to 4, this layer gets 2.5. The finite
            // test also rejects a quotient that overflows because the divisor is tiny.
            if (p[i] != 0.0 && std::isfinite(pTotal[i] / p[i])) {
                pResult[i] = pTotal[i] / p[i];
                continue;
            }
            // The layer is evaluated at the first channel that needs it and at most once. If it
            // does not exist, the neutral factor 1 stays.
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
        // The total is A x L x B, with A from the layers after this one and B from those before.
        // Matrix products do not commute, so each inverse has to be applied on its own side to
        // leave L.
        lOrder.V2M(T, KgeRVector{pTotal[lOffset], pTotal[lOffset + 1], pTotal[lOffset + 2]});
        EvaluateCurvesAfterLayerRecursiveEulerXYZ(A, pTime, pLayerID, pLast);
        EvaluateCurvesBeforeLayerRecursiveEulerXYZ(B, pTime, pLayerID, pLast);
        KmRi(Ai, A);
        KmRi(Bi, B);
        KmRR(lTmp, T, Ai);  // Ai x T
        KmRR(L, Bi, lTmp);  // (Ai x T) x Bi
        KgeRVector lAngles{0.0, 0.0, 0.0};
        lOrder.M2V(lAngles, L);
        // An own value beside the angles is not composed across layers; it goes to this layer
        // whole.
        if (lOwn) pResult[0] = pTotal[0];
        for (int i = 0; i < 3; ++i) pResult[lOffset + i] = lAngles[i];
        return pResult + lOffset + 3;
    }
    case KFCL_QUAT: {
        // q and -q are the same rotation. The sign closer to the current curves is chosen so that
        // they do not swing through the opposite values: with current (0, 0, 0, 1) and a total of
        // (0, 0, 0, -1), the dot product is -1 and q is negated.
        double q[4] = {pTotal[lOffset], pTotal[lOffset + 1], pTotal[lOffset + 2], pTotal[lOffset + 3]};
        KFCurveNode* lBase = mObjectLayer ? mObjectLayer : this;
        // Components without a curve count as those of the identity rotation.
        double c[4] = {0.0, 0.0, 0.0, 1.0};
        for (int i = 0; i < 4 && i < lBase->GetCount(); ++i)
            if (KFCurveNode* lChild = lBase->Get(i))
                if (KFCurve* lCurve = lChild->FCurveGet()) c[i] = lCurve->Evaluate(pTime);
        if (c[0] * q[0] + c[1] * q[1] + c[2] * q[2] + c[3] * q[3] < 0.0)
            for (double& v : q) v = -v;
        KgeQuaternion B{0.0, 0.0, 0.0, 1.0}, A{0.0, 0.0, 0.0, 1.0};
        EvaluateCurvesBeforeLayerRecursiveQuat(B, pTime, pLayerID, pLast);
        EvaluateCurvesAfterLayerRecursiveQuat(A, pTime, pLayerID, pLast);
        // Negating x, y and z gives the inverse only for unit quaternions, so B and A are expected
        // to have length 1. The layers before are removed first, then those after.
        double lB[4] = {-B.x, -B.y, -B.z, B.w}, lA[4] = {-A.x, -A.y, -A.z, A.w}, lTmp[4];
        KmQQ(lTmp, lB, q);
        if (lOwn) pResult[0] = pTotal[0];
        KmQQ(pResult + lOffset, lTmp, lA);
        return pResult + lOffset + 4;
    }
    default:
        // With no rule for combining layers, the whole total goes to this layer.
        for (int i = 0; i < lOffset + n; ++i) pResult[i] = pTotal[i];
        return pResult + lOffset + n;
    }
}

// ---------------------------------------------------------------- keying

bool KFCurveNode::CandidateKey(int* pLast, int pLayerID, bool* pChannels, bool pKeyZero, int pInterpolation,
                               int pTangeantMode, bool pBreak, bool pOverrideKeyType, KTime pTime, double pTolerance) {
    // Keying runs in a fixed order: collect the total and its time, work out the value for layer
    // k, set it as the candidate of that layer's curves, key those curves, then clear the
    // candidates. Without a usable time it clears them and returns false, leaving no key.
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
        // With method 1 the pending values sit on the curves, not in the total store. Quaternion
        // components are turned into angles here, so v has the same form whichever source it came
        // from.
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
        // A time but no candidate: the node's present value at that time is keyed. Afterwards tc
        // is only tested for being infinite.
        if (IsInfinite(tc)) {
            lEvaluate = true;
            tc = pTime;
        }
    }
    if (lEvaluate) CandidateEvaluate(v.data(), pTime, pLast);

    // May be null even for an Euler node; the continuity steps below are then skipped.
    int const* lAxes = mLayerType == KFCL_EULER_XYZ ? kfcurverotation::EulerAxes(mRotationOrder) : nullptr;
    // Keying zero needs a key time but no total, so v is not used in this branch.
    if (pKeyZero) {
        if (IsInfinite(lKeyTime)) {
            lObjectLayer->CandidateClear(0, true);
            return false;
        }
        lValue = z;
        // For a total candidate the neutral angles are expressed near the layer's current ones, so
        // the new key does not add a needless turn.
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
        // v keeps the angles; the quaternion goes into the copy, where ComputeCandidateForLayer
        // expects four components.
        if (mLayerType == KFCL_QUAT) AnglesToQuaternion(v.data() + lOffset, lTotal.data() + lOffset);
        ComputeCandidateForLayer(lValue.data(), lTotal.data(), lKeyTime, k, nullptr);
        KFCurveNode* lLayer = LayerGet(k);
        if (mLayerType == KFCL_EULER_XYZ && lLayer) {
            std::vector<double> lCurrent((size_t)lRoom, 0.0);
            // The computed angles come out of a matrix, which cannot tell 370 degrees from 10.
            // They are therefore adjusted towards the layer's current angles at the key time.
            if (mSpecificCandidateMethod & 2) {
                EvaluateSpecificLayer(lCurrent.data(), lKeyTime, k);
                if (lAxes)
                    KVNGetContinuousRotation(lValue.data() + lOffset, lValue.data() + lOffset,
                                             lCurrent.data() + lOffset, lAxes);
            } else {
                // Angles not derived from a total are taken from the layer itself. Passing them
                // through matrices could lose whole turns or give another triple for the same
                // rotation.
                CandidateEvaluateSpecificLayer(lCurrent.data(), lKeyTime, k);
                lValue = lCurrent;
            }
        } else if (mLayerType != KFCL_EULER_XYZ && mSpecificCandidateMethod == 1 && lLayer) {
            std::vector<double> lCurrent((size_t)lRoom, 0.0);
            double* lEnd = CandidateEvaluateSpecificLayer(lCurrent.data(), lKeyTime, k);
            std::copy(lCurrent.data(), lEnd, lValue.begin());
        }
    }
    // The key time is already curve-local, hence the variant without warping. This must come
    // before keying, because the curves key their pending candidates.
    CandidateSetSpecificLayerLocal(lKeyTime, lValue.data(), k);
    CandidateKeySpecificLayer(pLast, k, pChannels, pInterpolation, pTangeantMode, pBreak, pOverrideKeyType,
                              lKeyTime, pTolerance);
    lObjectLayer->CandidateClear(0, true);
    return true;
}

bool KFCurveNode::CandidateKeySpecificLayer(int* pLast, int pLayerID, bool* pChannels, int pInterpolation,
                                            int pTangeantMode, bool pBreak, bool pOverrideKeyType, KTime pTime,
                                            double pTolerance) {
    // A missing layer gives false; none is created. CandidateKey sets the layer's candidates
    // beforehand, which creates it where possible.
    KFCurveNode* lNode = WalkToLayer(this, GetCorrectLayerID(pLayerID));
    if (!lNode) return false;
    KeyCurves(*lNode, pLast, pChannels, pInterpolation, pTangeantMode, pBreak, pOverrideKeyType, pTime, pTolerance);
    return true;
}

// ---------------------------------------------------------------- state

namespace {

// Records one node without its children or layers; GetCandidateState attaches those. Any nested
// states left in pState are deleted first, so a state can be reused.
void RecordOne(KFCurveNode const& pNode, KFCurveNodeCandidateState& pState) {
    pState.Clear();
    pState.mSpecificCandidateMethod = pNode.mSpecificCandidateMethod;
    pState.mTotalCandidateMethod = pNode.mTotalCandidateMethod;
    pState.mCandidateTotalValue.assign(pNode.mCandidateTotalValue.begin(), pNode.mCandidateTotalValue.end());
    // Keeps the promise of at least four values even when the node stores fewer.
    if (pState.mCandidateTotalValue.size() < 4) pState.mCandidateTotalValue.resize(4, 0.0);
    pState.mCandidateTotalTime = pNode.mCandidateTotalTime;
    if (KFCurve* lCurve = pNode.FCurveGet()) {
        pState.mCandidateSpecificValue = lCurve->CandidateGet();
        pState.mCandidateSpecificTime = lCurve->CandidateGetTime();
        pState.mFCurveValue = lCurve->GetValue();
    }
}

void RestoreOne(KFCurveNode& pNode, KFCurveNodeCandidateState const& pState) {
    pNode.mSpecificCandidateMethod = pState.mSpecificCandidateMethod;
    pNode.mTotalCandidateMethod = pState.mTotalCandidateMethod;
    double* lTotal = pNode.CandidateTotalValueReserve((int)pState.mCandidateTotalValue.size());
    std::copy(pState.mCandidateTotalValue.begin(), pState.mCandidateTotalValue.end(), lTotal);
    pNode.mCandidateTotalTime = pState.mCandidateTotalTime;
    // The specific fields mean something only when the recorded node had a curve; a node without
    // one leaves them unread.
    if (KFCurve* lCurve = pNode.FCurveGet()) {
        lCurve->CandidateSet(pState.mCandidateSpecificTime, pState.mCandidateSpecificValue);
        lCurve->SetValue((float)pState.mFCurveValue);
    }
}

}  // namespace

void KFCurveNode::GetCandidateState(KFCurveNodeCandidateState& pState) const {
    // Children and layers on an explicit list of (node, state) pairs.
    std::vector<std::pair<KFCurveNode const*, KFCurveNodeCandidateState*>> lPending{{this, &pState}};
    while (!lPending.empty()) {
        KFCurveNode const* lNode = lPending.back().first;
        KFCurveNodeCandidateState* lState = lPending.back().second;
        lPending.pop_back();
        // Must run before the nested states are attached, since it clears whatever the state
        // holds.
        RecordOne(*lNode, *lState);
        int n = lNode->GetCount();
        // Null entries are kept for missing children, so that sub-state i matches child i on
        // restore.
        lState->mSubStates.assign((size_t)n, nullptr);
        for (int i = 0; i < n; ++i) {
            KFCurveNode* lChild = lNode->Get(i);
            if (!lChild) continue;
            lState->mSubStates[i] = new KFCurveNodeCandidateState;
            lPending.push_back({lChild, lState->mSubStates[i]});
        }
        if (lNode->LayerGet()) {
            // The layer is recorded like any other node, with its own children and its own next
            // layer, so the whole chain is covered.
            lState->mLayerState = new KFCurveNodeCandidateState;
            lPending.push_back({lNode->LayerGet(), lState->mLayerState});
        }
    }
}

// Nodes and states are paired by position: children by index, layers by their place in the chain,
// not by id. Nothing is created or removed; a child or layer without a recorded state keeps its
// present candidate.
void KFCurveNode::SetCandidateState(KFCurveNodeCandidateState const& pState) {
    std::vector<std::pair<KFCurveNode*, KFCurveNodeCandidateState const*>> lPending{{this, &pState}};
    while (!lPending.empty()) {
        KFCurveNode* lNode = lPending.back().first;
        KFCurveNodeCandidateState const* lState = lPending.back().second;
        lPending.pop_back();
        RestoreOne(*lNode, *lState);
        // If a node had three children when recorded and has four now, the first three are
        // restored and the fourth is left alone.
        int n = std::min(lNode->GetCount(), (int)lState->mSubStates.size());
        for (int i = 0; i < n; ++i) {
            KFCurveNode* lChild = lNode->Get(i);
            if (lChild && lState->mSubStates[i]) lPending.push_back({lChild, lState->mSubStates[i]});
        }
        if (lNode->LayerGet() && lState->mLayerState) lPending.push_back({lNode->LayerGet(), lState->mLayerState});
    }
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

// Drops the nested states only; the node's own recorded values stay.
void KFCurveNodeCandidateState::Clear() {
    // Nested states are taken apart without recursion.
    std::vector<KFCurveNodeCandidateState*> lPending;
    // Moves ownership of the direct sub-states and the layer state to the pending list and
    // detaches them from their holder.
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
        // Detaching before the delete leaves the destructor's own Clear with nothing to do, so
        // deep trees do not use up the call stack.
        lTake(*lState);
        delete lState;
    }
}

void KFCurveNodeCandidateState::Dump(int pIndent) const {
    // Depth first on an explicit stack: the layer state, then the sub-states.
    struct Frame {
        KFCurveNodeCandidateState const* mState;
        int mIndent;
        int mNext;  // -2 the record itself, -1 the layer state, then the sub-states
    };
    std::vector<Frame> lStack{{this, std::max(0, pIndent), -2}};
    while (!lStack.empty()) {
        Frame& lTop = lStack.back();
        // Refers to the state object, not to the frame, so it remains valid when the stack grows.
        KFCurveNodeCandidateState const& s = *lTop.mState;
        int lIndent = lTop.mIndent;
        auto lLine = [&](char const* pFormat, auto... pArgs) {
            // The width comes from the argument: an indent of 3 pads the empty string to three
            // blanks.
            KNoTraceFnc(const_cast<char*>("%*s"), lIndent, "");
            KNoTraceFnc(const_cast<char*>(pFormat), pArgs...);
        };
        if (lTop.mNext == -2) {
            // Shows the first four total values; missing ones appear as 0 and further ones are
            // left out.
            double v[4] = {0.0, 0.0, 0.0, 0.0};
            for (size_t i = 0; i < 4 && i < s.mCandidateTotalValue.size(); ++i) v[i] = s.mCandidateTotalValue[i];
            lLine("mSpecificCandidateMethod = %d\n", (int)s.mSpecificCandidateMethod);
            lLine("mTotalCandidateMethod = %d\n", (int)s.mTotalCandidateMethod);
            lLine("mCandidateTotalValue = %f, %f, %f, %f\n", v[0], v[1], v[2], v[3]);
            lLine("mCandidateTotalTime = %f\n", s.mCandidateTotalTime.GetSecondDouble());
            lLine("mCandidateSpecificValue = %f\n", s.mCandidateSpecificValue);
            lLine("mFCurveValue = %f\n", s.mFCurveValue);
            lLine("mCandidateSpecificTime = %f\n", s.mCandidateSpecificTime.GetSecondDouble());
            lLine("mLayerState:\n");
            // Advanced before the push, so that this frame resumes with its sub-states once the
            // layer state has been written.
            lTop.mNext = -1;
            if (s.mLayerState) lStack.push_back(Frame{s.mLayerState, lIndent + 1, -2});
            continue;
        }
        if (lTop.mNext == -1) lTop.mNext = 0;
        if (lTop.mNext >= (int)s.mSubStates.size()) {
            lStack.pop_back();
            continue;
        }
        int i = lTop.mNext++;
        // The heading is written even for a null sub-state, so the indices shown match the
        // children.
        lLine("mSubStates[%d]:\n", i);
        // lTop is not used past this point: the push may move the frames.
        if (s.mSubStates[i]) lStack.push_back(Frame{s.mSubStates[i], lIndent + 1, -2});
    }
}
