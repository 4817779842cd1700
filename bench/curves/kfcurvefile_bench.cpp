// Storing and reading back a curve of cubic weighted keys in both forms of
// the native file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "curves/kfcurve.h"
#include "kernel/vyn/kvyn.h"

namespace {

void Fill(KFCurve& pCurve, int pCount) {
    pCurve.KeyModifyBegin(pCount);
    for (int i = 0; i < pCount; ++i) {
        KFCurveKey* k = pCurve.KeyGetPtr(i);
        // The LL suffix keeps the time in 64 bits: already at i = 2 the product is 3079077200, too
        // large for a 32-bit int. Values run from 0 to 96 and repeat, so key 97 has value 0 again.
        k->Set(KTime(1539538600LL * i), (float)(i % 97), KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER,
               0.5f, -0.25f, KFCURVE_WEIGHTED_ALL, 0.25f, 0.4f);
    }
    pCurve.KeyModifyEnd(pCount);
}

// The process id keeps concurrent runs apart, and the suffix the two forms. The key count is not
// part of the name, so both sizes use the same path one after the other.
std::string Path(bool pBinary) {
    return "/tmp/kfcurvefile_bench_" + std::to_string(getpid()) + (pBinary ? "_bin.vyn" : "_txt.vyn");
}

void Store(KFCurve& pCurve, std::string const& pPath, bool pBinary) {
    KVyn lVyn;
    lVyn.ProjectCreate(pPath.c_str(), pBinary, false, nullptr);
    pCurve.VynStore(&lVyn, false, true, false);
    lVyn.ProjectClose();
}

// Has to come last in a benchmark, since it removes the file after measuring it. If stat fails,
// the size counts as 0 and no error is raised.
void Report(benchmark::State& pState, std::string const& pPath, int pKeys) {
    struct stat lStat;
    double lBytes = stat(pPath.c_str(), &lStat) == 0 ? (double)lStat.st_size : 0.0;
    pState.SetBytesProcessed((int64_t)(lBytes * (double)pState.iterations()));
    pState.counters["keys/s"] =
        benchmark::Counter((double)pKeys * (double)pState.iterations(), benchmark::Counter::kIsRate);
    std::remove(pPath.c_str());
}

void BM_CurveStore(benchmark::State& pState) {
    bool lBinary = pState.range(1) != 0;
    int n = (int)pState.range(0);
    KFCurve lCurve;
    Fill(lCurve, n);
    std::string lPath = Path(lBinary);
    for (auto _ : pState) Store(lCurve, lPath, lBinary);
    Report(pState, lPath, n);
}

void BM_CurveRetrieve(benchmark::State& pState) {
    bool lBinary = pState.range(1) != 0;
    int n = (int)pState.range(0);
    std::string lPath = Path(lBinary);
    {
        // This curve is gone before the timed loop, so the reading gets its keys from the file
        // alone.
        KFCurve lCurve;
        Fill(lCurve, n);
        Store(lCurve, lPath, lBinary);
    }
    for (auto _ : pState) {
        KVyn lVyn;
        lVyn.ProjectOpen(lPath.c_str());
        KFCurve lCurve;
        lCurve.VynRetrieve(&lVyn);
        if (lCurve.KeyGetCount() != n) pState.SkipWithError("keys lost");
        benchmark::DoNotOptimize(lCurve.KeyGetPtr(0));
    }
    Report(pState, lPath, n);
}

}  // namespace

// The second argument picks the form, 0 for text and 1 for binary, which with two key counts gives
// four cases.
BENCHMARK(BM_CurveStore)->ArgsProduct({{100000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurveRetrieve)->ArgsProduct({{100000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);
