#include "curves/kfcurveplot.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "curves/kfcurvelayers.h"
#include "curves/kfcurvenode.h"
#include "curves/kfcurveutils.h"
#include "curves/kvnvector.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/krqrotationorder.h"

namespace {

constexpr int64_t kOneTwentieth = 384884650;  // 1/120 s, the shortest fidelity step

KTime SaturatedAdd(KTime pTime, KTime pDelta) {
    int64_t a = pTime.Get(), d = pDelta.Get();
    if (d > 0 && a > KTime::kInfinite - d) return KTime(KTime::kInfinite);
    if (d < 0 && a < KTime::kMinusInfinite - d) return KTime(KTime::kMinusInfinite);
    return KTime(a + d);
}

double Seconds(KTime pTime) { return pTime.GetSecondDouble(); }

// Buffers hold a node's value array and are never narrower than four
// (quaternions).
int BufferWidth(KFCurveNode* pNode) {
    int n = pNode->GetCount() + 1;
    return n < 4 ? 4 : n;
}

// Channel k of a node: the node itself when it is a lone curve, else child k.
KFCurveNode* Channel(KFCurveNode* pNode, bool pOwnCurve, int k) { return pOwnCurve ? pNode : pNode->Get(k); }

// Pairs (smart, dense) of a tree walk: children of a node without own curve,
// else the node's own curves. No recursion: trees can be deep.
template <class F>
void ForCurvePairs(KFCurveNode* pSmart, KFCurveNode* pDense, F const& pDo) {
    std::vector<std::pair<KFCurveNode*, KFCurveNode*>> lPending{{pSmart, pDense}};
    while (!lPending.empty()) {
        auto lPair = lPending.back();
        lPending.pop_back();
        KFCurveNode* s = lPair.first;
        KFCurveNode* d = lPair.second;
        if (!s || !d || s->GetCount() != d->GetCount()) continue;
        if (!s->FCurveGet()) {
            for (int i = s->GetCount() - 1; i >= 0; --i) lPending.push_back({s->Get(i), d->Get(i)});
            continue;
        }
        if (d->FCurveGet()) pDo(*s->FCurveGet(), *d->FCurveGet());
    }
}

// Breaks key i of S to the two slopes when they differ from its own by more
// than the threshold.
void BreakWhenSlopesDiffer(KFCurve& S, int i, float pLeft, float pRight, bool pHasLeft, bool pHasRight,
                           double pThreshold) {
    bool lBreak = (pHasLeft && std::fabs(pLeft - S.KeyGetLeftDerivative(i)) > pThreshold) ||
                  (pHasRight && std::fabs(pRight - S.KeyGetRightDerivative(i)) > pThreshold);
    if (!lBreak) return;
    S.KeyGetPtr(i)->SetTangeantMode(KFCURVE_TANGEANT_BREAK);
    S.KeySetLeftDerivative(i, pLeft);
    S.KeySetRightDerivative(i, pRight);
}

}  // namespace

// ---------------------------------------------------------------- option records

KSmartPlotOptions::KSmartPlotOptions()
    : mSmartPlot(false),
      mBreakTangents(true),
      mSlopeThreshold(1.0),
      mSmartOffset(kOneTwentieth),
      mIncreaseFidelity(true),
      mFidelityTolerance(0.25),
      mFidelityBreakTangents(true),
      mFidelitySubdivisions(2),
      mKeepDenseCurves(false) {}

KMergeLayerOptions::KMergeLayerOptions()
    : mStart(KTime::kMinusInfinite), mStop(KTime::kInfinite), mPlotPeriod(1539538600), mSmartOptions() {}

KFCurveSmartMergeInfos::KFCurveSmartMergeInfos() : mCurve(nullptr), mNextKeyIndex(0) {}
KFCurveSmartMergeInfos::~KFCurveSmartMergeInfos() {}

// ---------------------------------------------------------------- next smart time

KTime GetNextSmartPlotTime(KTime* pTime, KFCurveSmartMergeInfos** pInfos, int pLayerCount,
                           KArrayTemplate<int>* pChannels) {
    KTime lNext(KTime::kInfinite);
    bool lMarked[4] = {false, false, false, false};
    if (!pTime || !pInfos) return lNext;
    for (int i = 0; i < pLayerCount; ++i) {
        if (!pInfos[i]) continue;
        for (int j = 0; j < 4; ++j) {
            KFCurveSmartMergeInfos& lRecord = pInfos[i][j];
            if (!lRecord.mCurve || lRecord.mNextKeyIndex < 0 || lRecord.mNextKeyIndex >= lRecord.mCurve->KeyGetCount())
                continue;
            KTime k = lRecord.mCurve->KeyGetPtr(lRecord.mNextKeyIndex)->GetTime();
            if (k <= *pTime) {
                // One key per call.
                ++lRecord.mNextKeyIndex;
                if (lRecord.mNextKeyIndex >= lRecord.mCurve->KeyGetCount()) continue;
                k = lRecord.mCurve->KeyGetPtr(lRecord.mNextKeyIndex)->GetTime();
            }
            if (k < lNext) {
                lNext = k;
                if (pChannels) pChannels->Clear();
                for (bool& m : lMarked) m = false;
            }
            if (k == lNext && pChannels && !lMarked[j]) {
                pChannels->Add(j);
                lMarked[j] = true;
            }
        }
    }
    return lNext;
}

// ---------------------------------------------------------------- tangents and fidelity

void KFCURVE_BreakTangents(KFCurveNode* pSmart, KFCurveNode* pDense, KTime pOffset, double pThreshold) {
    if (!pSmart || !pDense || pOffset.Get() <= 0) return;
    double lOffset = Seconds(pOffset);
    ForCurvePairs(pSmart, pDense, [&](KFCurve& S, KFCurve& D) {
        int n = S.KeyGetCount();
        int lHint = 0;
        for (int i = 0; i < n; ++i) {
            KFCurveKey const* lKey = S.KeyGetPtr(i);
            KTime t = lKey->GetTime();
            double v = lKey->GetValue();
            float lLeft = 0.0f, lRight = 0.0f;
            if (i > 0) lLeft = (float)((v - D.Evaluate(SaturatedAdd(t, -pOffset), &lHint)) / lOffset);
            if (i < n - 1) lRight = (float)((D.Evaluate(SaturatedAdd(t, pOffset), &lHint) - v) / lOffset);
            BreakWhenSlopesDiffer(S, i, lLeft, lRight, i > 0, i < n - 1, pThreshold);
        }
    });
}

void KFCURVE_IncreaseFidelityRecursive(KTime pA, KTime pB, KFCurve* pSmart, KFCurve* pDense, double pTolerance,
                                       int pSubdivisions, bool pBreakTangents, KTime pOffset, double pThreshold) {
    if (!(pA < pB) || !pSmart || !pDense || pSubdivisions <= 1) return;
    // Unsigned span: the interval may cover the whole time line.
    uint64_t lSpan = (uint64_t)pB.Get() - (uint64_t)pA.Get();
    uint64_t lStepTicks = lSpan / (uint64_t)pSubdivisions;
    if (lStepTicks <= (uint64_t)kOneTwentieth) return;
    KTime lStep((int64_t)lStepTicks);
    double lOffset = Seconds(pOffset);
    for (int k = 0; k <= pSubdivisions - 2; ++k) {
        KTime p((int64_t)((uint64_t)pA.Get() + lStepTicks * (uint64_t)k));
        KTime s((int64_t)((uint64_t)pA.Get() + lStepTicks * (uint64_t)(k + 1)));
        double lDense = pDense->Evaluate(s);
        if (!(std::fabs(pSmart->Evaluate(s) - lDense) > pTolerance)) continue;
        int m = pSmart->KeyInsert(s);
        if (m < 0 || m >= pSmart->KeyGetCount()) continue;
        pSmart->KeyGetPtr(m)->SetValue((float)lDense);
        if (pBreakTangents && pOffset.Get() > 0) {
            float lLeft = (float)((lDense - pDense->Evaluate(SaturatedAdd(s, -pOffset))) / lOffset);
            float lRight = (float)((pDense->Evaluate(SaturatedAdd(s, pOffset)) - lDense) / lOffset);
            BreakWhenSlopesDiffer(*pSmart, m, lLeft, lRight, true, true, pThreshold);
        }
        // Each level halves the step at least, so the depth stays below 64.
        KFCURVE_IncreaseFidelityRecursive(p, s, pSmart, pDense, pTolerance, pSubdivisions, pBreakTangents, pOffset,
                                          pThreshold);
        if (k == pSubdivisions - 2)
            KFCURVE_IncreaseFidelityRecursive(s, SaturatedAdd(s, lStep), pSmart, pDense, pTolerance, pSubdivisions,
                                              pBreakTangents, pOffset, pThreshold);
    }
}

namespace {

// Keys kept on each side of the pair being refined: a key's tangents depend
// on its neighbours only, so the pair sees the same curve as in the whole.
constexpr int kWindowMargin = 2;
// Finished keys leave the window in batches of this many.
constexpr int kWindowFlush = 64;

void CopyKeys(KFCurve& pTo, std::vector<KFCurveKey> const& pKeys, size_t pFrom) {
    int n = (int)(pKeys.size() - pFrom);
    pTo.KeyModifyBegin();
    pTo.KeyClear();
    pTo.InitBuffers(n);
    int lWritten = 0;
    for (int i = 0; i < n; ++i) {
        KFCurveKey const& lKey = pKeys[pFrom + (size_t)i];
        if (pTo.KeyAppendFast(lKey.GetTime(), lKey.GetValue()) < 0) break;
        *pTo.KeyGetPtr(i) = lKey;
        ++lWritten;
    }
    pTo.KeyModifyEnd(lWritten);
}

// Refines every pair of S, left to right, the pairs of inserted keys
// included. The pairs are refined in a small window curve that slides along
// S, so that an inserted key shifts the keys of the window only, not the
// whole rest of the curve.
void IncreaseCurveFidelity(KFCurve& S, KFCurve& D, double pTolerance, int pSubdivisions, bool pBreakTangents,
                           KTime pOffset, double pThreshold) {
    int n = S.KeyGetCount();
    if (n < 2) return;
    std::vector<KFCurveKey> lSource((size_t)n);
    for (int i = 0; i < n; ++i) lSource[(size_t)i] = *S.KeyGetPtr(i);
    std::vector<KFCurveKey> lDone;
    lDone.reserve((size_t)n);
    KFCurve W;
    int lNext = 0;  // next source key not yet in the window
    auto Append = [&]() {
        KFCurveKey const& lKey = lSource[(size_t)lNext++];
        int i = W.KeyAppendFast(lKey.GetTime(), lKey.GetValue());
        if (i >= 0) *W.KeyGetPtr(i) = lKey;
    };
    int li = 0;  // left key of the pair, in the window
    while (true) {
        while (lNext < n && W.KeyGetCount() < li + 2 + kWindowMargin) Append();
        if (li + 1 >= W.KeyGetCount()) break;
        KFCURVE_IncreaseFidelityRecursive(W.KeyGetPtr(li)->GetTime(), W.KeyGetPtr(li + 1)->GetTime(), &W, &D,
                                          pTolerance, pSubdivisions, pBreakTangents, pOffset, pThreshold);
        ++li;
        if (li >= kWindowMargin + kWindowFlush) {
            // Keys well before the pair are final.
            int lKeep = li - kWindowMargin;
            std::vector<KFCurveKey> lWindow((size_t)W.KeyGetCount());
            for (int i = 0; i < W.KeyGetCount(); ++i) lWindow[(size_t)i] = *W.KeyGetPtr(i);
            lDone.insert(lDone.end(), lWindow.begin(), lWindow.begin() + lKeep);
            CopyKeys(W, lWindow, (size_t)lKeep);
            li -= lKeep;
        }
    }
    for (int i = 0; i < W.KeyGetCount(); ++i) lDone.push_back(*W.KeyGetPtr(i));
    CopyKeys(S, lDone, 0);
}

}  // namespace

void KFCURVE_IncreaseFidelity(KFCurveNode* pSmart, KFCurveNode* pDense, double pTolerance, int pSubdivisions,
                              bool pBreakTangents, KTime pOffset, double pThreshold) {
    if (!pSmart || !pDense) return;
    ForCurvePairs(pSmart, pDense, [&](KFCurve& S, KFCurve& D) {
        IncreaseCurveFidelity(S, D, pTolerance, pSubdivisions, pBreakTangents, pOffset, pThreshold);
    });
}

// ---------------------------------------------------------------- plotting

namespace {

// Temporary node owned for one call.
struct NodeHolder {
    KFCurveNode* mNode = nullptr;
    ~NodeHolder() {
        if (mNode) mNode->Destroy();
    }
};

// Sets every curve of a layer's channels to its identity over the span.
void ZeroLayer(KFCurveNode* pLayer, double const* pZero, KTime pStart, KTime pStop) {
    int n = pLayer->GetCount();
    if (n == 0) return;
    KFCurve lIdentity;
    for (int k = 0; k < n; ++k) {
        KFCurveNode* lChild = pLayer->Get(k);
        if (!lChild || !lChild->FCurveGet()) continue;
        lIdentity.SetValue((float)pZero[k]);
        lChild->FCurveGet()->Replace(&lIdentity, pStart, pStop, false, true);
    }
}

// The base layer emptied: every curve of the node loses its keys.
void EmptyCurves(KFCurveNode* pNode) {
    if (pNode->FCurveGet()) pNode->FCurveGet()->KeyClear();
    for (int k = 0; k < pNode->GetCount(); ++k)
        if (KFCurveNode* lChild = pNode->Get(k))
            if (lChild->FCurveGet()) lChild->FCurveGet()->KeyClear();
}

// Every curve of a layer without keys, holding the layer's identity.
void ResetToIdentity(KFCurveNode* pLayer) {
    EmptyCurves(pLayer);
    std::vector<double> lZero((size_t)BufferWidth(pLayer), 0.0);
    pLayer->GetZeroValues(lZero.data());
    if (pLayer->GetCount() == 0) {
        if (pLayer->FCurveGet()) pLayer->FCurveGet()->SetValue((float)lZero[0]);
        return;
    }
    for (int k = 0; k < pLayer->GetCount(); ++k)
        if (KFCurveNode* lChild = pLayer->Get(k))
            if (lChild->FCurveGet()) lChild->FCurveGet()->SetValue((float)lZero[(size_t)k]);
}

bool Listed(KArrayTemplate<int>* pLayerIDs, int pId) {
    if (!pLayerIDs) return true;
    for (int i = 0; i < pLayerIDs->GetCount(); ++i)
        if (pLayerIDs->GetAt(i) == pId) return true;
    return false;
}

KFCurve* CopyOf(KFCurve* pCurve) {
    KFCurve* lCopy = KFCurveCreate();
    lCopy->CopyFrom(*pCurve, true);
    return lCopy;
}

}  // namespace

void KFCurve_PlotInLayers(KFCurveNode* pNode, KArrayTemplate<int>* pLayerIDs, int pTargetLayerID,
                          unsigned int pFlags, KTime pStart, KTime pStop, KTime pPeriod, KFCurveNode* pResultNode,
                          KFCurveNode* pTotalNode, bool pUseTimeWarp, KSmartPlotOptions* pOptions) {
    if (!pNode) return;
    // A period of 0 or less never advances; a reversed span has no sample.
    if (pPeriod.Get() <= 0 || pStop < pStart) return;
    {
        uint64_t lSpan = (uint64_t)pStop.Get() - (uint64_t)pStart.Get();
        if (lSpan / (uint64_t)pPeriod.Get() + 2 > (uint64_t)KFCurveUtils::kMaxBuiltKeys) return;
    }

    bool lSmart = pOptions && pOptions->mSmartPlot;
    int lChildCount = pNode->GetCount();
    bool lOwnCurve = lChildCount == 0 && pNode->FCurveGet() != nullptr;
    int G = lChildCount > 0 ? lChildCount : (lOwnCurve ? 1 : 0);
    int lWidth = BufferWidth(pNode);

    std::vector<KFCurveNode*> lChain;
    for (KFCurveNode* lLayer = pNode; lLayer; lLayer = lLayer->LayerGet()) {
        lChain.push_back(lLayer);
        // Layers compose by their own width: room for the widest.
        if (BufferWidth(lLayer) > lWidth) lWidth = BufferWidth(lLayer);
    }
    int L = (int)lChain.size();

    // Smart records: four channels per layer.
    std::vector<KFCurveSmartMergeInfos> lInfoStore;
    std::vector<KFCurveSmartMergeInfos*> lInfos;
    NodeHolder H, K;
    if (lSmart) {
        lInfoStore.resize((size_t)L * 4);
        for (int j = 0; j < L; ++j) {
            KFCurveNode* lLayer = lChain[(size_t)j];
            KFCurveSmartMergeInfos* lRecords = &lInfoStore[(size_t)j * 4];
            int n = lLayer->GetCount();
            if (n == 0) {
                lRecords[0].mCurve = lLayer->FCurveGet();
            } else if (n <= 4) {
                for (int k = 0; k < n; ++k)
                    if (KFCurveNode* lChild = lLayer->Get(k)) lRecords[k].mCurve = lChild->FCurveGet();
            }
        }
        for (int j = 0; j < L; ++j) lInfos.push_back(&lInfoStore[(size_t)j * 4]);
        H.mNode = pNode->CloneTemplate(false, false, false, -1);
        H.mNode->CreateFCurve();
    }
    K.mNode = pNode->CloneTemplate(false, false, false, -1);
    K.mNode->CreateFCurve();
    {
        // The dense curves get every regular sample: room for them at once.
        // (Long spans grow as they go instead of reserving beyond 4M keys.)
        uint64_t lSamples = ((uint64_t)pStop.Get() - (uint64_t)pStart.Get()) / (uint64_t)pPeriod.Get() + 2;
        if (lSamples > (1u << 22)) lSamples = 1u << 22;
        ForCurvePairs(K.mNode, K.mNode, [&](KFCurve& pCurve, KFCurve&) { pCurve.InitBuffers((int)lSamples); });
    }

    KFCurveNode* W = pUseTimeWarp ? pNode->TimeWarpGet() : nullptr;
    std::vector<double> lWarpValues(W ? (size_t)(PlainValueCount(W) + 4) : 0, 0.0);
    double lPrevious[4] = {0.0, 0.0, 0.0, 1.0};
    KArrayTemplate<int> lChannels;
    for (int c = 0; c < (lChildCount > 0 ? lChildCount : 1); ++c) lChannels.Add(c);

    bool lSolve = pTotalNode != nullptr;
    KArrayTemplate<KFCurveNode*> lBelow, lAbove;
    if (lSolve) KFCurve_PrepareForSolving(pNode, pLayerIDs, pTargetLayerID, lBelow, lAbove);
    std::vector<double> lValues((size_t)lWidth, 0.0);
    // The total's own values, and never fewer than the node's array reads.
    std::vector<double> lTotal(
        (size_t)(pTotalNode ? PlainValueCount(pTotalNode) + BufferWidth(pTotalNode) + lWidth : 0), 0.0);

    // Euler continuity of evaluated samples is kept against the previous
    // sample, not against every key appended so far.
    int lOrder = K.mNode->GetRotationOrder();
    bool lContinuous = !lSolve && lChildCount == 3 && !K.mNode->FCurveGet() &&
                       K.mNode->GetLayerType() == KFCL_EULER_XYZ && lOrder >= 0 && lOrder < 12;
    bool lHaveSample = false;
    double lLastSample[3] = {0.0, 0.0, 0.0};

    KTime lOffset = lSmart ? pOptions->mSmartOffset : KTime(0);
    KTime t = pStart, lPlotTime = pStart;
    KTime lPrev = SaturatedAdd(pStart, -lOffset);
    KTime lNextSmart = pStart;
    KTime lBefore = SaturatedAdd(pStart, -lOffset);
    KTime lAfter = SaturatedAdd(pStart, lOffset);
    // No shared hint: every curve keeps its own, so that a sample costs a
    // step or two per curve.
    int* lHint = nullptr;

    while (t <= pStop) {
        t = lPlotTime;
        if (lSmart) {
            for (KTime c : {lBefore, lNextSmart, lAfter}) {
                if (c > lPrev && c < lPlotTime) {
                    t = c;
                    break;
                }
            }
        }
        KTime e = t;
        if (W) {
            W->Evaluate(lWarpValues.data(), t);
            e.SetSecondDouble(lWarpValues[0]);
        }
        if (!lSolve) {
            pNode->GetZeroValues(lValues.data());
            KFCurve_CandidateEvaluateInLayersRecursive(pNode, lValues.data(), e, pLayerIDs, 0, lHint);
        } else {
            pTotalNode->Evaluate(lTotal.data(), e);
            KFCurve_CandidateSolveInLayers(pNode, lValues.data(), lTotal.data(), e, lBelow, lAbove, pTargetLayerID,
                                           lHint, lPrevious);
            for (int i = 0; i < 4; ++i) lPrevious[i] = lValues[(size_t)i];
        }

        bool lSmartSample = lSmart && t == lNextSmart;
        if (lChildCount > 0) {
            if (lContinuous) {
                if (lHaveSample && lOrder != KRQRotationOrder::kSphericXYZ)
                    KVNGetContinuousRotation(lValues.data(), lValues.data(), lLastSample, KmEulerAxis[lOrder]);
                for (int i = 0; i < 3; ++i) lLastSample[i] = lValues[(size_t)i];
                lHaveSample = true;
            }
            if (lSmartSample) {
                for (int i = 0; i < lChannels.GetCount(); ++i) {
                    int c = lChannels.GetAt(i);
                    KFCurveNode* lChild = c >= 0 && c < lChildCount ? H.mNode->Get(c) : nullptr;
                    if (lChild && lChild->FCurveGet()) lChild->FCurveGet()->KeyAppendFast(t, (float)lValues[(size_t)c]);
                }
            }
            for (int c = 0; c < lChildCount; ++c) {
                KFCurveNode* lChild = K.mNode->Get(c);
                if (lChild && lChild->FCurveGet()) lChild->FCurveGet()->KeyAppendFast(t, (float)lValues[(size_t)c]);
            }
        } else {
            if (lSmartSample && H.mNode->FCurveGet()) H.mNode->FCurveGet()->KeyAppendFast(t, (float)lValues[0]);
            if (K.mNode->FCurveGet()) K.mNode->FCurveGet()->KeyAppendFast(t, (float)lValues[0]);
        }

        if (lSmart) {
            if (t >= lNextSmart) {
                lNextSmart = GetNextSmartPlotTime(&t, lInfos.data(), L, &lChannels);
                lBefore = lNextSmart.Get() == KTime::kInfinite ? lNextSmart : SaturatedAdd(lNextSmart, -lOffset);
            }
            if (t >= lAfter)
                lAfter = lNextSmart.Get() == KTime::kInfinite ? lNextSmart : SaturatedAdd(lNextSmart, lOffset);
        }
        if (t >= lPlotTime) {
            // Near the infinite time the next plot time does not exist: this
            // sample is the last.
            if (lPlotTime.Get() > KTime::kInfinite - pPeriod.Get()) break;
            lPlotTime += pPeriod;
        }
        lPrev = t;
    }

    if (lSmart) {
        if (pOptions->mBreakTangents)
            KFCURVE_BreakTangents(H.mNode, K.mNode, lOffset, pOptions->mSlopeThreshold);
        if (pOptions->mIncreaseFidelity)
            KFCURVE_IncreaseFidelity(H.mNode, K.mNode, pOptions->mFidelityTolerance, pOptions->mFidelitySubdivisions,
                                     pOptions->mFidelityBreakTangents, lOffset, pOptions->mSlopeThreshold);
    }

    // Result curves, detached from the temporary node.
    KFCurveNode* lSource = lSmart && !pOptions->mKeepDenseCurves ? H.mNode : K.mNode;
    std::vector<KFCurve*> lResults((size_t)G, nullptr);
    for (int k = 0; k < G; ++k) {
        KFCurveNode* lChannel = Channel(lSource, lOwnCurve, k);
        if (!lChannel) continue;
        lResults[(size_t)k] = lChannel->FCurveGet();
        lChannel->FCurveSet(nullptr, false);
    }

    bool lMerge = (pFlags & KFCURVE_PLOT_MERGE) != 0;
    bool lReplace = !lMerge && (pFlags & KFCURVE_PLOT_REPLACE) != 0;

    // Zero or remove.
    if (pFlags & KFCURVE_PLOT_ZERO) {
        std::vector<double> lZero((size_t)lWidth, 0.0);
        pNode->GetZeroValues(lZero.data());
        if (pLayerIDs) {
            for (int i = 0; i < pLayerIDs->GetCount(); ++i)
                if (KFCurveNode* lLayer = pNode->LayerGet(pLayerIDs->GetAt(i)))
                    ZeroLayer(lLayer, lZero.data(), pStart, pStop);
        } else {
            bool lSkipTarget = lMerge || lReplace;
            for (KFCurveNode* lLayer = pNode; lLayer; lLayer = lLayer->LayerGet())
                if (!lSkipTarget || lLayer->GetLayerID() != pTargetLayerID) ZeroLayer(lLayer, lZero.data(), pStart, pStop);
        }
    } else if ((pFlags & KFCURVE_PLOT_REMOVE) && pLayerIDs) {
        for (int i = 0; i < pLayerIDs->GetCount(); ++i) {
            int lId = pLayerIDs->GetAt(i);
            if (lMerge && lId == pTargetLayerID) continue;
            KFCurveNode* lLayer = pNode->LayerGet(lId);
            if (!lLayer) continue;
            if (lLayer->GetLayerID() == 0) EmptyCurves(lLayer);
            else pNode->RemoveLayer(lId, true);
        }
    }

    // The same curves never go to two owners: with a target as well, the
    // result node receives copies.
    bool lTargetTakes = lMerge || lReplace;
    if (pResultNode) {
        bool lResultOwn = lOwnCurve;
        for (int k = 0; k < G; ++k) {
            KFCurveNode* lChannel = Channel(pResultNode, lResultOwn, k);
            KFCurve* lCurve = lResults[(size_t)k];
            if (!lChannel || !lCurve) continue;
            if (lTargetTakes) {
                lChannel->FCurveReplace(CopyOf(lCurve));
            } else {
                lChannel->FCurveReplace(lCurve);
                lResults[(size_t)k] = nullptr;
            }
        }
    }

    if (lTargetTakes) {
        KFCurveNode* lTarget = nullptr;
        for (KFCurveNode* lLayer = pNode; lLayer; lLayer = lLayer->LayerGet()) {
            if (lLayer->GetLayerID() >= pTargetLayerID) {
                lTarget = lLayer;
                break;
            }
        }
        if (lTarget && lTarget->GetLayerID() > pTargetLayerID) {
            pNode->CreateLayerAt(pTargetLayerID);
            lTarget = pNode->LayerGet(pTargetLayerID);
        }
        if (lTarget && lMerge) {
            KFCurveNode* U = lTarget->CloneTemplate(false, false, false, -1);
            for (int k = 0; k < G; ++k) {
                KFCurveNode* lChannel = Channel(U, lOwnCurve, k);
                if (!lChannel || !lResults[(size_t)k]) continue;
                lChannel->FCurveSet(lResults[(size_t)k], false);
                lResults[(size_t)k] = nullptr;
            }
            lTarget->Replace(U, pStart, pStop, false, true);
            U->Destroy();
        } else if (lTarget) {
            for (int k = 0; k < G; ++k) {
                KFCurveNode* lChannel = Channel(lTarget, lOwnCurve, k);
                KFCurve* lCurve = lResults[(size_t)k];
                if (!lChannel || !lCurve) continue;
                if (KFCurve* lOld = lChannel->FCurveGet()) {
                    lCurve->SetColor(lOld->GetColor());
                    lCurve->SetWasData(lOld->GetWasData());
                    lCurve->SetSelected(lOld->GetSelected());
                }
                lChannel->FCurveReplace(lCurve);
                lResults[(size_t)k] = nullptr;
            }
            // The target now holds what the baked layers and the warp gave:
            // they are set to their identity (the layer nodes stay, callers
            // may hold them) and the warp is detached, so that nothing
            // applies a second time.
            if (!lSolve && lTarget->GetLayerID() == pTargetLayerID) {
                for (KFCurveNode* lLayer = pNode; lLayer; lLayer = lLayer->LayerGet()) {
                    int lId = lLayer->GetLayerID();
                    if (lId != pTargetLayerID && Listed(pLayerIDs, lId)) ResetToIdentity(lLayer);
                }
                if (W) pNode->TimeWarpSet(nullptr);
            }
        }
    }

    // Curves nobody took.
    for (KFCurve* lCurve : lResults)
        if (lCurve) lCurve->Destroy();
}
