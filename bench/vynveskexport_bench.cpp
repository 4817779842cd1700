// The export road over growing host scenes: flat transforms, one deep
// chain, and animated joints, each at sizes doubling so that growth shows.
// Counters: the host's API calls and commands per node, and peak memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/nativewritebench.h"
#include "host/vynveskexport.h"
#include "host/vynveskuserparams.h"
#include "kernel/base/kbaselib.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfndependencynode.h"
#include "vesk/veskhost.h"

namespace {

using namespace vynsdk_400;

enum Shape { kFlat, kChain, kAnimatedJoints };

void Build(Shape pShape, int pCount) {
    vesk::ResetSession();
    vesk::SetRecording(false);
    MFnDagNode lDag;
    MObject lParent;
    for (int i = 0; i < pCount; ++i) {
        MObject lNode = lDag.create(pShape == kAnimatedJoints ? "joint" : "transform", MString(("n" + std::to_string(i)).c_str()),
                                    pShape == kChain ? lParent : MObject::kNullObj);
        if (pShape == kChain) lParent = lNode;
        if (pShape != kAnimatedJoints) continue;
        MFnDependencyNode lFn(lNode);
        for (char const* lChannel : {"translateX", "translateY", "translateZ", "rotateX", "rotateY", "rotateZ", "scaleX", "scaleY", "scaleZ"}) {
            MFnAnimCurve c;
            c.create(lFn.findPlug(lChannel));
            c.addKey(MTime(0.0, MTime::kSeconds), 1.0);
            c.addKey(MTime(1.0, MTime::kSeconds), 2.0);
        }
    }
}

void BM_Export(benchmark::State& pState, Shape pShape) {
    int const n = static_cast<int>(pState.range(0));
    std::string const lPath = vynbench::BenchPath("vynveskexport");
    KLib_SetMasterDirectory("/tmp/");
    VynVeskUserParams::Instance().Reset();
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kExportShowUI, false);
    uint64_t lCalls = 0, lCommands = 0;
    for (auto _ : pState) {
        pState.PauseTiming();
        Build(pShape, n);
        vesk::ClearCounters();
        pState.ResumeTiming();
        VynVeskExport lExport;
        benchmark::DoNotOptimize(lExport.Export(lPath.c_str()));
        lCalls = vesk::TotalApiCalls();
        lCommands = vesk::TotalCommands();
    }
    pState.counters["calls_per_node"] = static_cast<double>(lCalls) / n;
    pState.counters["commands_per_node"] = static_cast<double>(lCommands) / n;
    vynbench::ReportPeakRss(pState);
    std::remove(lPath.c_str());
}

void BM_ExportFlat(benchmark::State& pState) { BM_Export(pState, kFlat); }
void BM_ExportChain(benchmark::State& pState) { BM_Export(pState, kChain); }
void BM_ExportAnimatedJoints(benchmark::State& pState) { BM_Export(pState, kAnimatedJoints); }

BENCHMARK(BM_ExportFlat)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
// Host full path names grow with the depth, and the path map is keyed by
// them: the chain is measured at small depths until it is keyed by node.
BENCHMARK(BM_ExportChain)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportAnimatedJoints)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
