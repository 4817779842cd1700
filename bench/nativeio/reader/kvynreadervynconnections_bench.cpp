// Whole reads of version-6 files whose "Connections" make a flat scene (every
// null a child of the scene root) or one deep chain, at growing sizes so that
// the growth per doubling shows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/support/nativereadbench.h"
#include "kernel/vyn/kvyn.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

void ReadWhole(benchmark::State& pState, bool pChain) {
    int const lCount = static_cast<int>(pState.range(0));
    vynbench::ReadNativeFileWhole(pState, vynbench::WriteConnectedNulls(lCount, pChain, "connections_bench"), lCount);
}

void BM_ReadFlatConnections(benchmark::State& pState) { ReadWhole(pState, false); }
void BM_ReadChainConnections(benchmark::State& pState) { ReadWhole(pState, true); }

}  // namespace

BENCHMARK(BM_ReadFlatConnections)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadChainConnections)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);
