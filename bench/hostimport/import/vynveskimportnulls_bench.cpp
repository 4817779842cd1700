// The import of N nulls through the host against the toolkit's own: the
// binary file of the scene-weight benchmarks (nulls flat under the root
// with their translation, rotation and scaling), at 10k and 100k nodes,
// read by the toolkit into a scene of its own and by the host import driver
// into a fresh stand-in host session. Every import runs in a child process
// of its own, so that its figures are its own: time, the growth of the
// resident size at its peak ("peak_kb_per_node") and the heap allocations
// ("allocs_per_node"). The host benchmark also reports its time over the
// toolkit's at the same size in the same run ("host_over_toolkit"); the
// goal is at most 1.2.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/support/sceneweightbench.h"
#include "bench/support/veskimportbench.h"
#include "vesk/mfn.h"
#include "vesk/mitdag.h"

namespace {

// The cameras of a new host scene, which are transforms too.
int const kStartupTransforms = 4;

std::string NullsFile(int pCount) { return vynbench::NullsFilePath({pCount, true, false}, "vynveskimportnulls"); }

// Mean toolkit import seconds per size, measured in this run.
std::map<int, double>& ToolkitSeconds() {
    static std::map<int, double> sSeconds;
    return sSeconds;
}

int HostTransformCount() {
    int lCount = 0;
    for (MItDag lIt(MItDag::kDepthFirst, MFn::kTransform); !lIt.isDone(); lIt.next()) ++lCount;
    return lCount;
}

// One host import of pPath into a fresh session, in a child; mNodes is the
// number of transforms it added.
vynbench::ChildResult HostImportInChild(std::string const& pPath) {
    return vynbench::InChild([&] {
        vynbench::ChildResult lOwn;
        vynbench::FreshHostSession();
        long long const lBefore = vynbench::PeakBaseKb();
        long long const lAllocBefore = vynbench::gAllocations.load();
        auto const lStart = std::chrono::steady_clock::now();
        bool const lOk = vynbench::ImportIntoHost(pPath);
        lOwn.mSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
        lOwn.mAllocations = vynbench::gAllocations.load() - lAllocBefore;
        lOwn.mPeakGrowthKb = vynbench::StatusKb("VmHWM") - lBefore;
        lOwn.mNodes = HostTransformCount() - kStartupTransforms;
        lOwn.mOk = lOk ? 1 : 0;
        return lOwn;
    });
}

// The runs of one benchmark: each must succeed and bring every null in.
// Returns the mean seconds, 0 on failure (the state then skipped).
template <class Run>
double Runs(benchmark::State& pState, int pCount, Run pRun) {
    double lSeconds = 0, lPeakKb = 0, lAllocations = 0;
    int lRuns = 0;
    for (auto _ : pState) {
        vynbench::ChildResult const lResult = pRun();
        if (!lResult.mOk || lResult.mNodes < pCount) {
            pState.SkipWithError(lResult.mOk ? "the import lost nodes" : "the import failed");
            return 0;
        }
        pState.SetIterationTime(lResult.mSeconds);
        lSeconds += lResult.mSeconds;
        lPeakKb += static_cast<double>(lResult.mPeakGrowthKb);
        lAllocations += static_cast<double>(lResult.mAllocations);
        ++lRuns;
    }
    if (!lRuns) return 0;
    pState.SetItemsProcessed(static_cast<int64_t>(lRuns) * pCount);
    pState.counters["peak_kb_per_node"] = lPeakKb / lRuns / pCount;
    pState.counters["peak_mb"] = lPeakKb / lRuns / 1024.0;
#if defined(SCENEWEIGHT_COUNTS_MALLOC)
    pState.counters["allocs_per_node"] = lAllocations / lRuns / pCount;
#endif
    return lSeconds / lRuns;
}

void BM_ToolkitImportNulls(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    std::string const lPath = NullsFile(lCount);
    if (lPath.empty()) {
        pState.SkipWithError("the file could not be written");
        return;
    }
    // The manager's nodes include the root.
    double const lMean = Runs(pState, lCount + 1, [&] { return vynbench::ToolkitImportInChild(lPath); });
    if (lMean > 0) ToolkitSeconds()[lCount] = lMean;
    pState.counters["file_mb"] = static_cast<double>(vynbench::FileSize(lPath)) / (1024.0 * 1024.0);
}

void BM_HostImportNulls(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    std::string const lPath = NullsFile(lCount);
    if (lPath.empty()) {
        pState.SkipWithError("the file could not be written");
        return;
    }
    vynbench::UseBatchMergeImport();
    double const lMean = Runs(pState, lCount, [&] { return HostImportInChild(lPath); });
    if (lMean <= 0) return;
    // Run on its own (a filter), the toolkit's figure is taken here, once.
    if (!ToolkitSeconds().count(lCount)) {
        vynbench::ChildResult const lToolkit = vynbench::ToolkitImportInChild(lPath);
        if (lToolkit.mOk && lToolkit.mNodes > lCount) ToolkitSeconds()[lCount] = lToolkit.mSeconds;
    }
    auto const lToolkit = ToolkitSeconds().find(lCount);
    if (lToolkit != ToolkitSeconds().end() && lToolkit->second > 0)
        pState.counters["host_over_toolkit"] = lMean / lToolkit->second;
}

}  // namespace

// One iteration at 100k (each import runs for seconds), three at 10k; the
// toolkit's import first at each size, for the ratio.
BENCHMARK(BM_ToolkitImportNulls)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostImportNulls)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolkitImportNulls)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostImportNulls)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
