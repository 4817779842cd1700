// Multi-key edits at two sizes: inserting a curve into the middle of another
// and moving a quarter of the keys past their neighbours. Both should grow
// linearly with the keys (per-key time stays flat).
#include <benchmark/benchmark.h>

#include "curves/kfcurve.h"

namespace {

KTime const kStep = KTime(KTime::kOneSecond / 30);

void FillBreak(KFCurve& pCurve, int pCount, KTime pShift, bool pSelectEveryFourth) {
    pCurve.KeyModifyBegin(pCount);
    for (int i = 0; i < pCount; ++i) {
        KFCurveKey* lKey = pCurve.KeyGetPtr(i);
        lKey->Init();
        lKey->Set(kStep * i + pShift, (float)((i * 7919) % 1000) * 0.01f, KFCURVE_INTERPOLATION_CUBIC,
                  KFCURVE_TANGEANT_BREAK, 0.5f, -0.5f);
        if (pSelectEveryFourth && i % 4 == 0) lKey->SetSelected(true);
    }
    pCurve.KeyModifyEnd(pCount);
}

// A tenth as many keys as the curve, between its keys from the middle on:
// every inserted key gets a new neighbour on both sides.
void BM_InsertOverlapping(benchmark::State& pState) {
    int n = (int)pState.range(0);
    KFCurve lSource;
    FillBreak(lSource, n / 10, KTime(0), false);
    KFCurve lCurve;
    for (auto _ : pState) {
        pState.PauseTiming();
        FillBreak(lCurve, n, KTime(0), false);
        pState.ResumeTiming();
        lCurve.Insert(&lSource, kStep * (n / 2) + KTime(kStep.Get() / 2), 0.0f);
        benchmark::DoNotOptimize(lCurve.KeyGetCount());
    }
    pState.SetItemsProcessed(pState.iterations() * n);
}
BENCHMARK(BM_InsertOverlapping)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Every fourth key selected and moved two and a half steps later: each one
// passes two unselected keys and is relocated.
void BM_KeyMoveOfSelected(benchmark::State& pState) {
    int n = (int)pState.range(0);
    KFCurve lCurve;
    for (auto _ : pState) {
        pState.PauseTiming();
        FillBreak(lCurve, n, KTime(0), true);
        pState.ResumeTiming();
        lCurve.KeyMoveOf(true, kStep * 2 + KTime(kStep.Get() / 2), 1.0f);
        benchmark::DoNotOptimize(lCurve.KeyGetCount());
    }
    pState.SetItemsProcessed(pState.iterations() * n);
}
BENCHMARK(BM_KeyMoveOfSelected)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
