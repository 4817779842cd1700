// Growth and footprint of the weighted mapping as a surface conversion uses
// it: every sample of a bicubic surface takes 16 control-point
// contributions (destination by destination), the destinations are
// normalised, and every control point's relations are walked, as the link
// conversion does. 250k, 500k and 1M samples; linear paths take about four
// times as long at 1M as at 250k, and the peak resident size reported after
// each case shows the memory a size needed (registered smallest first).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <string>

#include "attributes/kvynweightedmapping.h"

using namespace vynsdk_400;

namespace {

int const kControlWidth = 100;  // a 100 x 100 control grid

double PeakRssMegabytes() {
    rusage lUsage;
    getrusage(RUSAGE_SELF, &lUsage);
    return static_cast<double>(lUsage.ru_maxrss) / 1024.0;
}

// Sample d of a square grid of samples, the 4 x 4 window of control points
// around it; pScattered adds the windows in a shuffled sample order.
void Fill(KVynWeightedMapping& pMapping, int pSamples, bool pScattered) {
    int lWidth = 1;
    while (lWidth * lWidth < pSamples) ++lWidth;
    int const lSpan = kControlWidth - 3;
    for (int i = 0; i < pSamples; ++i) {
        int const d = pScattered ? static_cast<int>((static_cast<int64_t>(i) * 7919) % pSamples) : i;
        int const u = (d % lWidth) * lSpan / lWidth;
        int const v = (d / lWidth) * lSpan / lWidth;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) pMapping.Add((v + r) * kControlWidth + u + c, d, 1.0 / 16.0 + r * 0.01 - c * 0.01);
        }
    }
}

double WalkSources(KVynWeightedMapping& pMapping) {
    double lTotal = 0.0;
    int const lSources = pMapping.GetElementCount(KVynWeightedMapping::kSourceSet);
    for (int p = 0; p < lSources; ++p) {
        int const lCount = pMapping.GetRelationCount(KVynWeightedMapping::kSourceSet, p);
        for (int n = 0; n < lCount; ++n) lTotal += pMapping.GetRelation(KVynWeightedMapping::kSourceSet, p, n).weight;
    }
    return lTotal;
}

void BM_WeightedMappingConversion(benchmark::State& pState, int pSamples, bool pScattered) {
    int const lSources = kControlWidth * kControlWidth;
    {
        // Untimed warm-up, so that every size starts from warm heap pages.
        KVynWeightedMapping lWarm(lSources, pSamples);
        Fill(lWarm, pSamples, pScattered);
    }
    for (auto _ : pState) {
        KVynWeightedMapping lMapping(lSources, pSamples);
        Fill(lMapping, pSamples, pScattered);
        lMapping.Normalize(KVynWeightedMapping::kDestinationSet, true);
        benchmark::DoNotOptimize(WalkSources(lMapping));
    }
    pState.SetItemsProcessed(pState.iterations() * pSamples);
    pState.counters["peak_rss_MB"] = PeakRssMegabytes();
}

int RegisterAll() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    for (bool lScattered : {false, true}) {
        for (int lSamples : {250000, 500000, 1000000}) {
            std::string lName = std::string(lScattered ? "BM_WeightedMappingScattered/" : "BM_WeightedMappingByDestination/") +
                                std::to_string(lSamples);
            benchmark::RegisterBenchmark(lName.c_str(), BM_WeightedMappingConversion, lSamples, lScattered)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
        }
    }
    return 0;
}

int const kRegistered = RegisterAll();

}  // namespace
