// Curve filters at two sizes each: every figure should grow linearly with the
// keys (per-key time stays flat).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "curves/kfcurvefilterconstantkeyreducer.h"
#include "curves/kfcurvefilterkeysync.h"
#include "curves/kfcurvefilterresample.h"

namespace {

KTime const kStep = KTime(KTime::kOneSecond / 30);

// Runs of 50 flat keys separated by 50 rising keys, user tangents.
void FillRuns(KFCurve& pCurve, int pCount) {
    pCurve.KeyModifyBegin(pCount);
    for (int i = 0; i < pCount; ++i) {
        int lBlock = i / 100, lPlace = i % 100;
        bool lFlat = lPlace < 50;
        float lValue = lFlat ? (float)lBlock : (float)lBlock + 0.01f * (float)(lPlace - 49);
        float lSlope = lFlat && lPlace < 49 ? 0.0f : 0.3f;
        KFCurveKey* lKey = pCurve.KeyGetPtr(i);
        lKey->Init();
        lKey->Set(kStep * i, lValue, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK, lSlope, lSlope);
    }
    pCurve.KeyModifyEnd(pCount);
}

void FillCubic(KFCurve& pCurve, int pCount, KTime pOffset) {
    pCurve.KeyModifyBegin(pCount);
    for (int i = 0; i < pCount; ++i) {
        KFCurveKey* lKey = pCurve.KeyGetPtr(i);
        lKey->Init();
        lKey->Set(pOffset + kStep * i, (float)((i * 7919) % 1000) * 0.01f);
    }
    pCurve.KeyModifyEnd(pCount);
}

// N keys with N / 100 flat runs.
void BM_ConstantKeyReducer(benchmark::State& pState) {
    int n = (int)pState.range(0);
    KFCurve lCurve;
    for (auto _ : pState) {
        pState.PauseTiming();
        FillRuns(lCurve, n);
        pState.ResumeTiming();
        KFCurveFilterConstantKeyReducer lFilter;
        benchmark::DoNotOptimize(lFilter.Apply(lCurve));
    }
    pState.counters["keys_left"] = lCurve.KeyGetCount();
    pState.SetItemsProcessed(pState.iterations() * n);
}
BENCHMARK(BM_ConstantKeyReducer)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// 20 curves of N keys; every other curve is half a step later, so each curve
// receives N new keys.
void BM_KeySync(benchmark::State& pState) {
    int n = (int)pState.range(0);
    std::vector<std::unique_ptr<KFCurve>> lCurves;
    std::vector<KFCurve*> lPointers;
    for (int c = 0; c < KFCurveFilterKeySync::kMaxCurves; ++c) {
        lCurves.emplace_back(new KFCurve);
        lPointers.push_back(lCurves.back().get());
    }
    for (auto _ : pState) {
        pState.PauseTiming();
        for (int c = 0; c < KFCurveFilterKeySync::kMaxCurves; ++c)
            FillCubic(*lCurves[(size_t)c], n, KTime(c % 2 ? kStep.Get() / 2 : 0));
        pState.ResumeTiming();
        KFCurveFilterKeySync lFilter;
        benchmark::DoNotOptimize(lFilter.Apply(lPointers.data(), (int)lPointers.size()));
    }
    pState.counters["keys_per_curve"] = lCurves[0]->KeyGetCount();
    pState.SetItemsProcessed(pState.iterations() * n * KFCurveFilterKeySync::kMaxCurves);
}
BENCHMARK(BM_KeySync)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// N keys resampled at their own rate over the middle half.
void BM_Resample(benchmark::State& pState) {
    int n = (int)pState.range(0);
    KFCurve lCurve;
    for (auto _ : pState) {
        pState.PauseTiming();
        FillCubic(lCurve, n, KTime(0));
        pState.ResumeTiming();
        KFCurveFilterResample lFilter;
        lFilter.SetPeriodTime(kStep);
        lFilter.SetStartTime(kStep * (n / 4));
        lFilter.SetStopTime(kStep * (3 * (n / 4)));
        benchmark::DoNotOptimize(lFilter.Apply(lCurve));
    }
    pState.SetItemsProcessed(pState.iterations() * n);
}
BENCHMARK(BM_Resample)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
