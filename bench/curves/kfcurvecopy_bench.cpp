// Copying a curve and replacing a tenth of it in its middle, at two sizes:
// both should grow linearly with the keys (per-key time stays flat).
#include <benchmark/benchmark.h>

#include <memory>

#include "curves/kfcurve.h"

namespace {

KTime const kStep = KTime(KTime::kOneSecond / 30);

void FillCubic(KFCurve& pCurve, int pCount, float pOffset, KTime pShift = KTime(0)) {
    pCurve.KeyModifyBegin(pCount);
    for (int i = 0; i < pCount; ++i) {
        KFCurveKey* lKey = pCurve.KeyGetPtr(i);
        lKey->Init();
        lKey->Set(kStep * i + pShift, pOffset + (float)((i * 7919) % 1000) * 0.01f);
    }
    pCurve.KeyModifyEnd(pCount);
}

void BM_Copy(benchmark::State& pState) {
    int n = (int)pState.range(0);
    KFCurve lCurve;
    FillCubic(lCurve, n, 0.0f);
    for (auto _ : pState) {
        std::unique_ptr<KFCurve> lCopy(lCurve.Copy());
        benchmark::DoNotOptimize(lCopy->KeyGetCount());
    }
    pState.SetItemsProcessed(pState.iterations() * n);
}
BENCHMARK(BM_Copy)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A tenth of the keys, from the middle on, replaced by keys at times between
// the old ones: every old key in the range goes, the tail moves down once and
// back up once. The refill between runs is not timed.
void BM_Replace(benchmark::State& pState) {
    int n = (int)pState.range(0);
    KFCurve lSource;
    FillCubic(lSource, n, 5.0f, KTime(kStep.Get() / 2));
    KFCurve lCurve;
    KTime lStart = kStep * (n / 2);
    KTime lStop = kStep * (n / 2 + n / 10);
    for (auto _ : pState) {
        pState.PauseTiming();
        FillCubic(lCurve, n, 0.0f);
        pState.ResumeTiming();
        lCurve.Replace(&lSource, lStart, lStop, true, false);
        benchmark::DoNotOptimize(lCurve.KeyGetCount());
    }
    pState.SetItemsProcessed(pState.iterations() * n);
}
BENCHMARK(BM_Replace)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
