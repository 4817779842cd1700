// The take path of a node's transform: local matrices from the "T", "R"
// and "S" channels of a take (scaling, then XYZ rotation, then
// translation), global matrices as the local one followed by the parent's,
// both memoised per take; and the two stamped free-standing states that
// writers propagate through a hierarchy one frame at a time.
//
// Every walk here is iterative: parent chains are gathered into a list and
// evaluated top-down, subtrees go through KVynNodeWalk, so a chain of any
// depth works.
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "curves/kfcurvenode.h"
#include "curves/kfcurvenodewalk.h"
#include "kernel/math/kgemath.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodewalk.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

KgeRow4* Rows(KVynXMatrix& pMatrix) { return static_cast<KgeAMatrix&>(pMatrix).m; }

// Value buffer for one channel: the channels of a node hold three curves,
// anything larger goes to the heap.
class ChannelValues {
public:
    explicit ChannelValues(int pCount) : mData(mSmall) {
        if (pCount > kSmall) {
            mLarge.assign(static_cast<size_t>(pCount), 0.0);
            mData = mLarge.data();
        }
    }
    double* Get() { return mData; }

private:
    static constexpr int kSmall = 8;
    double mSmall[kSmall] = {};
    std::vector<double> mLarge;
    double* mData;
};

// Up to three values written between pBegin and pEnd go into pOut; the
// components not written keep their starting values.
void TakeValues(double* pOut, double const* pBegin, double const* pEnd) {
    for (int i = 0; i < 3 && pBegin + i < pEnd; ++i) pOut[i] = pBegin[i];
}

int CountCurves(KFCurveNode* pNode) {
    int lCount = 0;
    KFCurveNodeWalk(pNode, nullptr, false, [&lCount](KFCurveNode* pAt, bool*, bool) {
        if (pAt->FCurveGet()) ++lCount;
        return true;
    });
    return lCount;
}

// The default values of a channel of the tree; a missing tree or channel
// leaves pOut as it is.
void ReadChannelDefaults(KFCurveNode* pRoot, char const* pName, double* pOut) {
    KFCurveNode* lChannel = pRoot ? pRoot->FindRecursive(pName) : nullptr;
    if (!lChannel) return;
    ChannelValues lValues(CountCurves(lChannel));
    double* lEnd = lChannel->GetValue(lValues.Get());
    TakeValues(pOut, lValues.Get(), lEnd);
}

// A channel evaluated at a time with the channel's index hint.
void EvaluateChannel(KFCurveNode* pRoot, char const* pName, KTime pTime, int32_t* pHint, double* pOut) {
    KFCurveNode* lChannel = pRoot ? pRoot->FindRecursive(pName) : nullptr;
    if (!lChannel) return;
    int lHint = *pHint;
    ChannelValues lValues(lChannel->GetValueCount());
    double* lEnd = lChannel->CandidateEvaluate(lValues.Get(), pTime, &lHint);
    *pHint = lHint;
    TakeValues(pOut, lValues.Get(), lEnd);
}

// Scaling, then the XYZ rotation, then the translation.
void BuildLocalMatrix(KVynXMatrix& pMatrix, double const* pT, double const* pR, double const* pS) {
    KgeRow4* m = Rows(pMatrix);
    KmXYZtoR(m, pR[0], pR[1], pR[2]);
    KmRS(m, m, pS);
    for (int i = 0; i < 3; ++i) {
        m[3][i] = pT[i];
        m[i][3] = 0.0;
    }
    m[3][3] = 1.0;
}

// The node's current take, or null when it has none; unlike
// GetCurrentTakeNode this records no error.
KVynTakeNode* CurrentTake(KVynNode& pNode) {
    int const lIndex = pNode.GetCurrentTakeNodeIndex();
    if (lIndex < 0 || lIndex >= pNode.GetTakeNodeCount()) return nullptr;
    return pNode.GetTakeNode(lIndex);
}

KFCurveNode* TreeOf(KVynTakeNode* pTake) { return pTake ? pTake->GetKFCurveNode() : nullptr; }

// A state not made yet holds no stamp.
bool Stamped(KVynNode::KVynState const* pState, unsigned int pId) {
    return pState && pState->mIdSet && pState->mId == pId;
}

void Stamp(KVynNode::KVynState& pState, unsigned int pId) {
    pState.mId = pId;
    pState.mIdSet = true;
}

// The global state of one node from its local state and its parent's
// global state as it stands.
void ComputeOwnGlobalState(KVynNode& pNode, unsigned int pId) {
    Stamp(pNode.GetGlobalStateRecord(), pId);
    KVynXMatrix& lGlobal = pNode.GetGlobalState();
    if (KVynNode* lParent = pNode.GetParent())
        KmAA(Rows(lGlobal), Rows(lParent->GetGlobalState()), Rows(pNode.GetLocalState()));
    else
        lGlobal = pNode.GetLocalState();
}

void ComputeOwnLocalState(KVynNode& pNode, unsigned int pId) {
    Stamp(pNode.GetLocalStateRecord(), pId);
    KVynXMatrix& lLocal = pNode.GetLocalState();
    if (KVynNode* lParent = pNode.GetParent())
        KmAiA(Rows(lLocal), Rows(lParent->GetGlobalState()), Rows(pNode.GetGlobalState()));
    else
        lLocal = pNode.GetGlobalState();
}

// The node alone, or with pRecursive its whole subtree.
template <class Apply>
void ForSubtree(KVynNode* pNode, bool pRecursive, Apply pApply) {
    if (!pRecursive) {
        pApply(*pNode);
        return;
    }
    KVynNodeWalk(pNode, [&pApply](KVynNode* pAt) {
        pApply(*pAt);
        return true;
    });
}

// Global take matrices of a node whose cache misses: the ancestors that
// miss too are gathered up to the first that hits (or the root) and
// computed top-down, each from its parent's freshly cached matrix.
template <class CacheOf, class Hit, class Local, class Mark>
KVynXMatrix& ComputeGlobalChain(KVynNode& pNode, CacheOf pCacheOf, Hit pHit, Local pLocal, Mark pMark) {
    struct Link {
        KVynNode* mNode;
        KVynNode* mParent;
    };
    auto lCompute = [&](KVynNode& pAt, KVynNode* pParent) {
        KVynXMatrix& lLocal = pLocal(pAt);
        KVynNode::KVynTRSCache& lCache = pCacheOf(pAt);
        if (pParent)
            KmAA(Rows(lCache.mGlobalMatrix), Rows(pCacheOf(*pParent).mGlobalMatrix), Rows(lLocal));
        else
            lCache.mGlobalMatrix = lLocal;
        pMark(lCache);
    };
    KVynNode* lParent = pNode.GetParent();
    if (lParent && !pHit(*lParent)) {
        std::vector<Link> lChain;
        for (KVynNode* lAt = lParent; lAt && !pHit(*lAt);) {
            KVynNode* lUp = lAt->GetParent();
            lChain.push_back(Link{lAt, lUp});
            lAt = lUp;
        }
        for (size_t i = lChain.size(); i-- > 0;) lCompute(*lChain[i].mNode, lChain[i].mParent);
    }
    lCompute(pNode, lParent);
    return pCacheOf(pNode).mGlobalMatrix;
}

}  // namespace

// ---- Take matrices -------------------------------------------------------------

KVynXMatrix& KVynNode::GetLocalFromDefaultTake() {
    KVynTRSCache& lCache = GetDefaultTakeCache();
    if (lCache.mLocalValid) return lCache.mLocalMatrix;
    // Without a take or a channel the missing part stays neutral.
    double lT[3] = {0.0, 0.0, 0.0}, lR[3] = {0.0, 0.0, 0.0}, lS[3] = {1.0, 1.0, 1.0};
    KFCurveNode* lRoot = TreeOf(GetDefaultTakeNode());
    ReadChannelDefaults(lRoot, "T", lT);
    ReadChannelDefaults(lRoot, "R", lR);
    ReadChannelDefaults(lRoot, "S", lS);
    BuildLocalMatrix(lCache.mLocalMatrix, lT, lR, lS);
    lCache.mLocalValid = true;
    return lCache.mLocalMatrix;
}

KVynXMatrix& KVynNode::GetLocalFromCurrentTake(KTime pTime) {
    KVynTRSCache& lCache = GetCurrentTakeCache();
    if (lCache.mLocalValid && lCache.mLocalTime == pTime) return lCache.mLocalMatrix;
    double lT[3] = {0.0, 0.0, 0.0}, lR[3] = {0.0, 0.0, 0.0}, lS[3] = {1.0, 1.0, 1.0};
    KFCurveNode* lRoot = TreeOf(CurrentTake(*this));
    EvaluateChannel(lRoot, "T", pTime, &lCache.mTHint, lT);
    EvaluateChannel(lRoot, "R", pTime, &lCache.mRHint, lR);
    EvaluateChannel(lRoot, "S", pTime, &lCache.mSHint, lS);
    BuildLocalMatrix(lCache.mLocalMatrix, lT, lR, lS);
    lCache.mLocalTime = pTime;
    lCache.mLocalValid = true;
    return lCache.mLocalMatrix;
}

KVynXMatrix& KVynNode::GetGlobalFromCurrentTake(KTime pTime) {
    KVynTRSCache& lCache = GetCurrentTakeCache();
    if (lCache.mGlobalValid && lCache.mGlobalTime == pTime) return lCache.mGlobalMatrix;
    return ComputeGlobalChain(
        *this, [](KVynNode& pAt) -> KVynTRSCache& { return pAt.GetCurrentTakeCache(); },
        [pTime](KVynNode& pAt) {
            KVynTRSCache const& lCache = pAt.GetCurrentTakeCache();
            return lCache.mGlobalValid && lCache.mGlobalTime == pTime;
        },
        [pTime](KVynNode& pAt) -> KVynXMatrix& { return pAt.GetLocalFromCurrentTake(pTime); },
        [pTime](KVynTRSCache& pCache) {
            pCache.mGlobalTime = pTime;
            pCache.mGlobalValid = true;
        });
}

KVynXMatrix& KVynNode::GetGlobalFromDefaultTake() {
    KVynTRSCache& lCache = GetDefaultTakeCache();
    if (lCache.mGlobalValid) return lCache.mGlobalMatrix;
    return ComputeGlobalChain(
        *this, [](KVynNode& pAt) -> KVynTRSCache& { return pAt.GetDefaultTakeCache(); },
        [](KVynNode& pAt) { return pAt.GetDefaultTakeCache().mGlobalValid; },
        [](KVynNode& pAt) -> KVynXMatrix& { return pAt.GetLocalFromDefaultTake(); },
        [](KVynTRSCache& pCache) { pCache.mGlobalValid = true; });
}

// ---- States ---------------------------------------------------------------------

void KVynNode::SetLocalState(KVynXMatrix const& pMatrix) { GetLocalStateRecord().mMatrix = pMatrix; }

KVynXMatrix& KVynNode::GetLocalState() { return GetLocalStateRecord().mMatrix; }

void KVynNode::SetGlobalState(KVynXMatrix const& pMatrix) { GetGlobalStateRecord().mMatrix = pMatrix; }

KVynXMatrix& KVynNode::GetGlobalState() { return GetGlobalStateRecord().mMatrix; }

void KVynNode::SetLocalStateId(unsigned int pId, bool pRecursive) {
    ForSubtree(this, pRecursive, [pId](KVynNode& pAt) { Stamp(pAt.GetLocalStateRecord(), pId); });
}

// A state not made yet reads as a fresh one.
unsigned int KVynNode::GetLocalStateId() const {
    KVynState const* lState = FoundLocalState();
    return lState ? lState->mId : KVynState().mId;
}

void KVynNode::SetGlobalStateId(unsigned int pId, bool pRecursive) {
    ForSubtree(this, pRecursive, [pId](KVynNode& pAt) { Stamp(pAt.GetGlobalStateRecord(), pId); });
}

unsigned int KVynNode::GetGlobalStateId() const {
    KVynState const* lState = FoundGlobalState();
    return lState ? lState->mId : KVynState().mId;
}

// A state counts as computed for an id only when that id was stored in it;
// a freshly reset state holds no id at all, so even a pass with the reset
// value 0xFFFFFFFF computes it.
void KVynNode::ComputeGlobalState(unsigned int pId, bool pRecursive) {
    if (Stamped(FoundGlobalState(), pId)) return;
    // The ancestors the pass has not reached yet, computed top-down.
    KVynNode* lParent = GetParent();
    if (lParent && !Stamped(lParent->FoundGlobalState(), pId)) {
        std::vector<KVynNode*> lChain;
        for (KVynNode* lAt = lParent; lAt && !Stamped(lAt->FoundGlobalState(), pId); lAt = lAt->GetParent())
            lChain.push_back(lAt);
        for (size_t i = lChain.size(); i-- > 0;) ComputeOwnGlobalState(*lChain[i], pId);
    }
    ComputeOwnGlobalState(*this, pId);
    if (!pRecursive) return;
    // Parents come before their children, so each child reads a parent that
    // this pass has already stamped; a stamped child keeps its subtree.
    KVynNodeWalk(this, [this, pId](KVynNode* pAt) {
        if (pAt == this) return true;
        if (Stamped(pAt->FoundGlobalState(), pId)) return false;
        ComputeOwnGlobalState(*pAt, pId);
        return true;
    });
}

void KVynNode::ComputeLocalState(unsigned int pId, bool pRecursive) {
    if (Stamped(FoundLocalState(), pId)) return;
    ComputeOwnLocalState(*this, pId);
    if (!pRecursive) return;
    KVynNodeWalk(this, [this, pId](KVynNode* pAt) {
        if (pAt == this) return true;
        if (Stamped(pAt->FoundLocalState(), pId)) return false;
        ComputeOwnLocalState(*pAt, pId);
        return true;
    });
}

void KVynNode::SetLocalStateFromDefaultTake(bool pRecursive) {
    ForSubtree(this, pRecursive, [](KVynNode& pAt) { pAt.SetLocalState(pAt.GetLocalFromDefaultTake()); });
}

void KVynNode::SetLocalStateFromCurrentTake(KTime pTime, bool pRecursive) {
    ForSubtree(this, pRecursive, [pTime](KVynNode& pAt) {
        // The default take is read for its values, not at a time.
        KVynTakeNode* lTake = CurrentTake(pAt);
        if (lTake && lTake == pAt.GetDefaultTakeNode())
            pAt.SetLocalState(pAt.GetLocalFromDefaultTake());
        else
            pAt.SetLocalState(pAt.GetLocalFromCurrentTake(pTime));
    });
}

void KVynNode::SetDefaultTakeFromLocalState(bool pRecursive) {
    ForSubtree(this, pRecursive, [](KVynNode& pAt) {
        KVynXMatrix const& lLocal = pAt.GetLocalState();
        pAt.SetDefaultT(lLocal.GetT());
        pAt.SetDefaultR(lLocal.GetR());
        pAt.SetDefaultS(lLocal.GetS());
    });
}

void KVynNode::SetCurrentTakeFromLocalState(KTime pTime, bool pRecursive) {
    ForSubtree(this, pRecursive, [pTime](KVynNode& pAt) {
        KVynTakeNode* lTake = CurrentTake(pAt);
        if (!lTake) return;
        bool const lDefault = lTake == pAt.GetDefaultTakeNode();
        KVynXMatrix const& lLocal = pAt.GetLocalState();
        KVynVector4 const lParts[3] = {lLocal.GetT(), lLocal.GetR(), lLocal.GetS()};
        KFCurve* const lCurves[9] = {lTake->GetTranslationX(),   lTake->GetTranslationY(),   lTake->GetTranslationZ(),
                                     lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
                                     lTake->GetScaleX(),         lTake->GetScaleY(),         lTake->GetScaleZ()};
        for (int i = 0; i < 9; ++i) {
            KFCurve* lCurve = lCurves[i];
            if (!lCurve) continue;
            float const lValue = static_cast<float>(lParts[i / 3][i % 3]);
            if (lDefault) {
                lCurve->SetValue(lValue);
                continue;
            }
            // Only the key that sits at the time takes the value; should the
            // insertion answer another index, no other key is overwritten.
            int const lIndex = lCurve->KeyInsert(pTime, nullptr);
            if (lIndex < 0 || lIndex >= lCurve->KeyGetCount()) continue;
            KFCurveKey* lKey = lCurve->KeyGetPtr(lIndex);
            if (lKey->GetTime() == pTime) lKey->SetValue(lValue);
        }
    });
}

}  // namespace vynsdk_400
