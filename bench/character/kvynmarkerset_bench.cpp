// Marker sets at two sizes (1k and 16k links spread over the 21 body
// parts): adding the links, looking each one up both ways, and copying the
// set. Time per link should stay flat from 1k to 16k.
#include <benchmark/benchmark.h>

#include "character/kvynmarkerset.h"
#include "scene/kvynsdkmanager.h"

namespace {

using vynsdk_400::EActorBodyPart;
using vynsdk_400::KVynMarkerSet;
using vynsdk_400::KVynMarkerSetLink;
using vynsdk_400::KVynSdkManager;

void Fill(KVynMarkerSet& pSet, int pCount) {
    KVynMarkerSetLink lLink;
    lLink.mName = "Marker";
    for (int i = 0; i < pCount; ++i) pSet.AddMarkerSetLink(i % vynsdk_400::kActorBodyPartCount, lLink);
}

void BM_MarkerSetAddAndLookUp(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    for (auto _ : pState) {
        KVynMarkerSet lSet(lManager, "MarkerSet::Bench");
        Fill(lSet, n);
        int lSum = 0;
        for (int g = 0; g < n; ++g) {
            EActorBodyPart lPart = 0;
            int lLocal = 0, lGlobal = 0;
            lSet.GetLocalFromGlobal(g, lPart, lLocal);
            lSet.GetGlobalFromLocal(lPart, lLocal, lGlobal);
            lSum += lGlobal;
        }
        benchmark::DoNotOptimize(lSum);
    }
    pState.counters["per_link"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MarkerSetCopy(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    KVynMarkerSet lSource(lManager, "MarkerSet::Source");
    Fill(lSource, n);
    KVynMarkerSet lCopy(lManager, "MarkerSet::Copy");
    for (auto _ : pState) {
        lCopy = lSource;
        benchmark::DoNotOptimize(lCopy.GetMarkerSetLinkCount());
    }
    pState.counters["per_link"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_MarkerSetAddAndLookUp)->Arg(1000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkerSetCopy)->Arg(1000)->Arg(16000)->Unit(benchmark::kMicrosecond);
