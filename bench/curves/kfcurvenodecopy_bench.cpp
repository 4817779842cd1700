// Curve-node tree copies and range replacement at two sizes, so that growth
// shows: every one should grow linearly with the keys (time per key flat).
#include <benchmark/benchmark.h>

#include "curves/kfcurvenode.h"

namespace {

KTime const kStep = KTime(KTime::kOneSecond / 30);

void Fill(KFCurve* pCurve, int pCount, int pFrom, float pBias) {
    pCurve->KeyModifyBegin(pCount);
    for (int i = 0; i < pCount; ++i) {
        KFCurveKey* lKey = pCurve->KeyGetPtr(i);
        lKey->Init();
        lKey->Set(kStep * (pFrom + i), pBias + (float)((i * 7919) % 100));
    }
    pCurve->KeyModifyEnd(pCount);
}

// "Transform" with "T", "R" (Euler), "S", each with X, Y, Z of n keys.
KFCurveNode* MakeTransform(int pCount, int pFrom, float pBias) {
    KFCurveNode* lRoot = KFCurveNodeCreate("Transform");
    char const* lNames[3] = {"T", "R", "S"};
    int lTypes[3] = {KFCL_ADD, KFCL_EULER_XYZ, KFCL_MULT};
    for (int c = 0; c < 3; ++c) {
        KFCurveNode* lChannel = KFCurveNodeCreate(lNames[c], nullptr, lTypes[c], 0);
        for (char const* lAxis : {"X", "Y", "Z"}) {
            KFCurveNode* lLeaf = KFCurveNodeCreate(lAxis);
            lLeaf->FCurveReplace(KFCurveCreate());
            Fill(lLeaf->FCurveGet(), pCount, pFrom, pBias);
            lChannel->Add(lLeaf);
        }
        lRoot->Add(lChannel);
    }
    return lRoot;
}

void BM_NodeCopy(benchmark::State& pState) {
    int n = (int)pState.range(0);
    KFCurveNode* lTree = MakeTransform(n, 0, 0.0f);
    for (auto _ : pState) {
        KFCurveNode* lCopy = lTree->Copy();
        benchmark::DoNotOptimize(lCopy);
        lCopy->Destroy();
    }
    lTree->Destroy();
    pState.counters["keys"] = 9.0 * n;
}
BENCHMARK(BM_NodeCopy)->Arg(10000)->Arg(100000);

void BM_NodeCopyFrom(benchmark::State& pState) {
    int n = (int)pState.range(0);
    KFCurveNode* lTree = MakeTransform(n, 0, 0.0f);
    KFCurveNode* lTarget = MakeTransform(1, 0, 0.0f);
    // Once before timing: the first copy also makes the key storage.
    lTarget->CopyFrom(lTree, false);
    for (auto _ : pState) lTarget->CopyFrom(lTree, false);
    lTree->Destroy();
    lTarget->Destroy();
    pState.counters["keys"] = 9.0 * n;
}
BENCHMARK(BM_NodeCopyFrom)->Arg(10000)->Arg(100000);

// The middle half of every curve replaced by a source's keys; repeating it
// gives the same result each time.
void BM_NodeReplace(benchmark::State& pState) {
    int n = (int)pState.range(0);
    KFCurveNode* lTree = MakeTransform(n, 0, 0.0f);
    KFCurveNode* lSource = MakeTransform(n / 2, n / 4, 360.0f);
    KTime lStart = kStep * (n / 4), lStop = kStep * (n / 4 + n / 2 - 1);
    for (auto _ : pState) lTree->Replace(lSource, lStart, lStop, false, false);
    lTree->Destroy();
    lSource->Destroy();
    pState.counters["keys"] = 9.0 * n;
}
BENCHMARK(BM_NodeReplace)->Arg(10000)->Arg(100000);

}  // namespace
