// The weight of a scene of nulls: the import of a file of N nulls with
// their translation, rotation and scaling, flat under the root and written
// by the project's own writer, in binary and in text, with and without one
// take animating every node (two keys on each translation channel), at 10k
// and 100k nodes. Every import runs in a child process of its own, so that
// its figures are its own: the time of the import, the growth of the
// resident size it caused at its peak ("peak_kb_per_node"), and the heap
// allocations it made ("allocs_per_node"). The take benchmarks also report
// how much the take adds to the import without it ("take_overhead_pct").
// Each also reports the scene's teardown beside its import
// ("destroy_pct": the destruction's time over the import's).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/support/nativereadbench.h"
#include "bench/support/nativewritebench.h"
#include "bench/support/sceneweightbench.h"

namespace {

using vynbench::ChildResult;

// Plain import seconds of the binary file per size, for the take overhead.
std::map<int, double>& PlainSeconds() {
    static std::map<int, double> sSeconds;
    return sSeconds;
}

void Import(benchmark::State& pState, bool pBinary, bool pTake) {
    vynbench::NullsShape const lShape{static_cast<int>(pState.range(0)), pBinary, pTake};
    std::string const lPath = vynbench::NullsFilePath(lShape, "sceneweight");
    if (lPath.empty()) {
        pState.SkipWithError("the file could not be written");
        return;
    }
    double lSeconds = 0, lPeakKb = 0, lAllocations = 0, lDestroySeconds = 0;
    int lRuns = 0;
    for (auto _ : pState) {
        ChildResult const lResult = vynbench::ToolkitImportInChild(lPath, pTake);
        if (!lResult.mOk) {
            pState.SkipWithError("the import failed");
            return;
        }
        pState.SetIterationTime(lResult.mSeconds);
        lSeconds += lResult.mSeconds;
        lDestroySeconds += lResult.mDestroySeconds;
        lPeakKb += static_cast<double>(lResult.mPeakGrowthKb);
        lAllocations += static_cast<double>(lResult.mAllocations);
        ++lRuns;
    }
    if (!lRuns) return;
    double const lNodes = static_cast<double>(lShape.mCount);
    pState.SetItemsProcessed(static_cast<int64_t>(lRuns) * lShape.mCount);
    pState.counters["file_mb"] = static_cast<double>(vynbench::FileSize(lPath)) / (1024.0 * 1024.0);
    pState.counters["peak_kb_per_node"] = lPeakKb / lRuns / lNodes;
    pState.counters["peak_mb"] = lPeakKb / lRuns / 1024.0;
#if defined(SCENEWEIGHT_COUNTS_MALLOC)
    pState.counters["allocs_per_node"] = lAllocations / lRuns / lNodes;
#else
    pState.counters["new_per_node"] = lAllocations / lRuns / lNodes;
#endif
    double const lMean = lSeconds / lRuns;
    if (lSeconds > 0) pState.counters["destroy_pct"] = 100.0 * lDestroySeconds / lSeconds;
    if (pBinary && !pTake) PlainSeconds()[lShape.mCount] = lMean;
    if (pTake) {
        auto const lPlain = PlainSeconds().find(lShape.mCount);
        if (lPlain != PlainSeconds().end() && lPlain->second > 0)
            pState.counters["take_overhead_pct"] = 100.0 * (lMean / lPlain->second - 1.0);
    }
}

void BM_ImportNullsBinary(benchmark::State& pState) { Import(pState, true, false); }
void BM_ImportNullsText(benchmark::State& pState) { Import(pState, false, false); }
void BM_ImportNullsBinaryTake(benchmark::State& pState) { Import(pState, true, true); }

// The empty-mesh models of the read benchmarks' generator (no "Type"),
// beside its nulls: what the kind of a model adds.
void ImportGenerated(benchmark::State& pState, vynbench::ModelKind pKind) {
    int const lCount = static_cast<int>(pState.range(0));
    std::string const lPath = vynbench::WriteConnectedNulls(lCount, false, "sceneweight", true, true, pKind);
    double lSeconds = 0, lPeakKb = 0, lAllocations = 0, lDestroySeconds = 0;
    int lRuns = 0;
    for (auto _ : pState) {
        ChildResult const lResult = vynbench::ToolkitImportInChild(lPath);
        if (!lResult.mOk) {
            pState.SkipWithError("the import failed");
            break;
        }
        pState.SetIterationTime(lResult.mSeconds);
        lSeconds += lResult.mSeconds;
        lDestroySeconds += lResult.mDestroySeconds;
        lPeakKb += static_cast<double>(lResult.mPeakGrowthKb);
        lAllocations += static_cast<double>(lResult.mAllocations);
        ++lRuns;
    }
    remove(lPath.c_str());
    if (!lRuns) return;
    pState.SetItemsProcessed(static_cast<int64_t>(lRuns) * lCount);
    pState.counters["peak_kb_per_node"] = lPeakKb / lRuns / lCount;
    pState.counters["allocs_per_node"] = lAllocations / lRuns / lCount;
    if (lSeconds > 0) pState.counters["destroy_pct"] = 100.0 * lDestroySeconds / lSeconds;
}

void BM_ImportGeneratedNulls(benchmark::State& pState) { ImportGenerated(pState, vynbench::ModelKind::Null); }
void BM_ImportGeneratedMeshes(benchmark::State& pState) { ImportGenerated(pState, vynbench::ModelKind::Mesh); }

}  // namespace

// One iteration at 100k (each import runs for seconds), three at 10k.
#define SCENEWEIGHT_SIZES(pName)                                                                             \
    BENCHMARK(pName)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);            \
    BENCHMARK(pName)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)

SCENEWEIGHT_SIZES(BM_ImportNullsBinary);
SCENEWEIGHT_SIZES(BM_ImportNullsText);
SCENEWEIGHT_SIZES(BM_ImportNullsBinaryTake);
SCENEWEIGHT_SIZES(BM_ImportGeneratedNulls);
SCENEWEIGHT_SIZES(BM_ImportGeneratedMeshes);
