// Curve evaluation and key storage at two sizes each, so that growth shows:
// evaluation at increasing times (the plotting and writing pattern) should
// stay flat per call, random times grow with log n, appending and the bulk
// protocol stay flat per key. Random insertion shifts the keys after the
// insertion point (key i lives in block i / 32), so it grows with n per key.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "curves/kfcurve.h"

namespace {

KTime const kStep = KTime(KTime::kOneSecond / 30);

// n cubic auto keys one frame apart with varying values, through the bulk protocol.
void FillCubic(KFCurve& pCurve, int pCount) {
    pCurve.KeyModifyBegin(pCount);
    for (int i = 0; i < pCount; ++i) {
        KFCurveKey* lKey = pCurve.KeyGetPtr(i);
        lKey->Init();
        lKey->Set(kStep * i, (float)((i * 7919) % 1000) * 0.01f);
    }
    pCurve.KeyModifyEnd(pCount);
}

void BM_EvaluateSequential(benchmark::State& pState) {
    int n = (int)pState.range(0);
    KFCurve lCurve;
    FillCubic(lCurve, n);
    // Four evaluations per key interval, wrapping at the end.
    int64_t lQuarter = kStep.Get() / 4;
    int64_t lEnd = kStep.Get() * (n - 1);
    int64_t t = 0;
    int lHint = 0;
    for (auto _ : pState) {
        benchmark::DoNotOptimize(lCurve.Evaluate(KTime(t), &lHint));
        t += lQuarter;
        if (t > lEnd) t = 0;
    }
    pState.counters["keys"] = n;
}
BENCHMARK(BM_EvaluateSequential)->Arg(100000)->Arg(1000000);

void BM_EvaluateRandom(benchmark::State& pState) {
    int n = (int)pState.range(0);
    KFCurve lCurve;
    FillCubic(lCurve, n);
    std::mt19937_64 lRandom(5);
    std::vector<KTime> lTimes(1 << 16);
    for (KTime& lTime : lTimes) lTime = KTime((int64_t)(lRandom() % (uint64_t)(kStep.Get() * (n - 1))));
    size_t i = 0;
    int lHint = 0;
    for (auto _ : pState) {
        benchmark::DoNotOptimize(lCurve.Evaluate(lTimes[i], &lHint));
        i = (i + 1) & (lTimes.size() - 1);
    }
    pState.counters["keys"] = n;
}
BENCHMARK(BM_EvaluateRandom)->Arg(100000)->Arg(1000000);

void ReportPerKey(benchmark::State& pState, int pCount, int64_t pBytes) {
    pState.SetItemsProcessed(pState.iterations() * pCount);
    pState.counters["keys"] = pCount;
    pState.counters["ns_per_key"] =
        benchmark::Counter((double)pCount * (double)pState.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    pState.counters["bytes_per_key"] = (double)pBytes / pCount;
}

void BM_KeyAddAppend(benchmark::State& pState) {
    int n = (int)pState.range(0);
    int64_t lBytes = 0;
    for (auto _ : pState) {
        KFCurve lCurve;
        KFCurveKey lKey;
        int lLast = 0;
        int64_t lBefore = KFCurve::GetRecordingMemory();
        for (int i = 0; i < n; ++i) {
            lKey.Set(KTime(0), (float)i);
            lCurve.KeyAdd(kStep * i, lKey, &lLast);
        }
        lBytes = KFCurve::GetRecordingMemory() - lBefore;
        benchmark::DoNotOptimize(lCurve.KeyGetCount());
    }
    ReportPerKey(pState, n, lBytes);
}
BENCHMARK(BM_KeyAddAppend)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_KeyAddRandom(benchmark::State& pState) {
    int n = (int)pState.range(0);
    std::mt19937_64 lRandom(9);
    std::vector<KTime> lTimes(n);
    for (KTime& lTime : lTimes) lTime = KTime((int64_t)(lRandom() >> 4));
    int64_t lBytes = 0;
    for (auto _ : pState) {
        KFCurve lCurve;
        KFCurveKey lKey;
        int64_t lBefore = KFCurve::GetRecordingMemory();
        for (int i = 0; i < n; ++i) {
            lKey.Set(KTime(0), (float)i);
            lCurve.KeyAdd(lTimes[i], lKey);
        }
        lBytes = KFCurve::GetRecordingMemory() - lBefore;
        benchmark::DoNotOptimize(lCurve.KeyGetCount());
    }
    ReportPerKey(pState, n, lBytes);
}
BENCHMARK(BM_KeyAddRandom)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BulkFill(benchmark::State& pState) {
    int n = (int)pState.range(0);
    int64_t lBytes = 0;
    for (auto _ : pState) {
        KFCurve lCurve;
        int64_t lBefore = KFCurve::GetRecordingMemory();
        FillCubic(lCurve, n);
        lBytes = KFCurve::GetRecordingMemory() - lBefore;
        benchmark::DoNotOptimize(lCurve.KeyGetCount());
    }
    ReportPerKey(pState, n, lBytes);
}
BENCHMARK(BM_BulkFill)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
