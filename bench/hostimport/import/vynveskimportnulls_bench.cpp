// The import of N nulls through the host against the toolkit's own: the
// binary file of the scene-weight benchmarks (nulls flat under the root
// with their translation, rotation and scaling), at 10k and 100k nodes,
// read by the toolkit into a scene of its own and by the host import driver
// into a fresh stand-in host session. Every import runs in a child process
// of its own, so that its figures are its own: time, the growth of the
// resident size at its peak ("peak_kb_per_node") and the heap allocations
// ("allocs_per_node"). The host benchmark also reports its time over the
// toolkit's at the same size in the same run ("host_over_toolkit"); the
// goal is at most 1.2. On a shared machine the wall times swing with the
// load: both imports also report the processor time of their child
// ("cpu_ms"), and the host benchmark that ratio ("cpu_host_over_toolkit").
#include <benchmark/benchmark.h>

#include <time.h>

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

// Mean toolkit import seconds per size, measured in this run: wall time,
// and processor time.
std::map<int, double>& ToolkitSeconds() {
    static std::map<int, double> sSeconds;
    return sSeconds;
}

std::map<int, double>& ToolkitCpuSeconds() {
    static std::map<int, double> sSeconds;
    return sSeconds;
}

// The calling process's processor time, user and system.
double CpuSeconds() {
    timespec lNow{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &lNow);
    return static_cast<double>(lNow.tv_sec) + static_cast<double>(lNow.tv_nsec) * 1e-9;
}

// The child's result carries its processor seconds in the teardown field,
// which neither import here times.
double ChildCpuSeconds(vynbench::ChildResult const& pResult) { return pResult.mDestroySeconds; }

// The toolkit's import of pPath alone, as the scene-weight benchmarks run
// it, with the child's processor time.
vynbench::ChildResult ToolkitImportInChild(std::string const& pPath) {
    using namespace vynsdk_400;
    return vynbench::InChild([&] {
        vynbench::ChildResult lOwn;
        KVynSdkManager* lManager = new KVynSdkManager;
        long long const lBefore = vynbench::PeakBaseKb();
        long long const lAllocBefore = vynbench::gAllocations.load();
        auto const lStart = std::chrono::steady_clock::now();
        double const lCpuStart = CpuSeconds();
        bool lOk = false;
        KVynScene* lScene = lManager->CreateKVynScene();
        {
            KVynImporter lImporter(*lManager);
            KVynReaderVyn lReader(*lManager, lImporter);
            KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
            lOk = lReader.FileOpen(pPath.c_str()) && lReader.Read(*lScene, lOptions);
            lOptions->Destroy(0);
            lReader.FileClose();
        }
        lOwn.mDestroySeconds = CpuSeconds() - lCpuStart;
        lOwn.mSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
        lOwn.mAllocations = vynbench::gAllocations.load() - lAllocBefore;
        lOwn.mPeakGrowthKb = vynbench::StatusKb("VmHWM") - lBefore;
        lOwn.mNodes = lManager->GetKVynNodeCount();
        lOwn.mOk = lOk ? 1 : 0;
        delete lManager;
        return lOwn;
    });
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
        double const lCpuStart = CpuSeconds();
        bool const lOk = vynbench::ImportIntoHost(pPath);
        lOwn.mDestroySeconds = CpuSeconds() - lCpuStart;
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
double Runs(benchmark::State& pState, int pCount, Run pRun, double& pCpuSeconds) {
    double lSeconds = 0, lCpuSeconds = 0, lPeakKb = 0, lAllocations = 0;
    pCpuSeconds = 0;
    int lRuns = 0;
    for (auto _ : pState) {
        vynbench::ChildResult const lResult = pRun();
        if (!lResult.mOk || lResult.mNodes < pCount) {
            pState.SkipWithError(lResult.mOk ? "the import lost nodes" : "the import failed");
            return 0;
        }
        pState.SetIterationTime(lResult.mSeconds);
        lSeconds += lResult.mSeconds;
        lCpuSeconds += ChildCpuSeconds(lResult);
        lPeakKb += static_cast<double>(lResult.mPeakGrowthKb);
        lAllocations += static_cast<double>(lResult.mAllocations);
        ++lRuns;
    }
    if (!lRuns) return 0;
    pState.SetItemsProcessed(static_cast<int64_t>(lRuns) * pCount);
    pState.counters["peak_kb_per_node"] = lPeakKb / lRuns / pCount;
    pState.counters["peak_mb"] = lPeakKb / lRuns / 1024.0;
    pCpuSeconds = lCpuSeconds / lRuns;
    pState.counters["cpu_ms"] = pCpuSeconds * 1000.0;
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
    double lCpu = 0;
    double const lMean = Runs(pState, lCount + 1, [&] { return ToolkitImportInChild(lPath); }, lCpu);
    if (lMean > 0) {
        ToolkitSeconds()[lCount] = lMean;
        ToolkitCpuSeconds()[lCount] = lCpu;
    }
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
    double lCpu = 0;
    double const lMean = Runs(pState, lCount, [&] { return HostImportInChild(lPath); }, lCpu);
    if (lMean <= 0) return;
    // Run on its own (a filter), the toolkit's figure is taken here, once.
    if (!ToolkitSeconds().count(lCount)) {
        vynbench::ChildResult const lToolkit = ToolkitImportInChild(lPath);
        if (lToolkit.mOk && lToolkit.mNodes > lCount) {
            ToolkitSeconds()[lCount] = lToolkit.mSeconds;
            ToolkitCpuSeconds()[lCount] = ChildCpuSeconds(lToolkit);
        }
    }
    auto const lToolkit = ToolkitSeconds().find(lCount);
    if (lToolkit != ToolkitSeconds().end() && lToolkit->second > 0)
        pState.counters["host_over_toolkit"] = lMean / lToolkit->second;
    auto const lToolkitCpu = ToolkitCpuSeconds().find(lCount);
    if (lToolkitCpu != ToolkitCpuSeconds().end() && lToolkitCpu->second > 0)
        pState.counters["cpu_host_over_toolkit"] = lCpu / lToolkitCpu->second;
}

}  // namespace

// One iteration at 100k (each import runs for seconds), three at 10k; the
// toolkit's import first at each size, for the ratio.
BENCHMARK(BM_ToolkitImportNulls)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostImportNulls)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolkitImportNulls)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostImportNulls)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
