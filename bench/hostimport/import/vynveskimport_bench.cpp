// The import road over growing native files: flat nulls, one deep chain,
// joints, and one large mesh, each at sizes doubling so that growth shows.
// Each file is written once per size outside the timing; each timed import
// starts from a new host session. Counters: the host's API calls and
// commands per node or polygon, and peak memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynskeleton.h"
#include "bench/support/nativewritebench.h"
#include "bench/support/veskimportbench.h"
#include "hostimport/import/vynveskimport.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "vesk/veskhost.h"

namespace {

using namespace vynsdk_400;

enum Shape { kFlat, kChain, kJoints, kMesh };

// A scene of pCount nodes (or one mesh of pCount quads) written to pPath.
bool WriteFixture(Shape pShape, int pCount, std::string const& pPath) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynNode* lParent = lScene->GetRootNode();
    if (pShape == kMesh) {
        int const nx = 1000, ny = pCount / 1000;
        KVynMesh* lMesh = vynbench::QuadGridMesh(lManager, nx, ny, 1.0);
        KVynNode* lNode = lManager.CreateKVynNode("skin");
        lNode->SetNodeAttribute(lMesh);
        lParent->AddChild(lNode);
    } else {
        for (int i = 0; i < pCount; ++i) {
            KVynNode* lNode = lManager.CreateKVynNode(("n" + std::to_string(i)).c_str());
            if (pShape == kJoints) {
                KVynSkeleton* lSkeleton = lManager.CreateKVynSkeleton();
                lSkeleton->SetSkeletonType(i == 0 ? KVynSkeleton::eRoot : KVynSkeleton::eLimbNode);
                lNode->SetNodeAttribute(lSkeleton);
            } else {
                lNode->SetNodeAttribute(lManager.CreateKVynNull());
            }
            // Joints: one root with chains of 100 below it.
            KVynNode* lUnder = pShape == kChain || (pShape == kJoints && i % 100 != 0) ? lParent : lScene->GetRootNode();
            lUnder->AddChild(lNode);
            if (pShape != kFlat) lParent = lNode;
        }
    }
    KVynExporter lExporter(lManager);
    KStreamOptionsVyn lOptions;
    bool const lOk = lExporter.Initialize(pPath.c_str()) && lExporter.Export(*lScene, &lOptions);
    lManager.DestroyKVynScene(lScene, true);
    return lOk;
}

void BM_Import(benchmark::State& pState, Shape pShape, char const* pName) {
    int const n = static_cast<int>(pState.range(0));
    std::string const lPath = vynbench::BenchPath(pName);
    vynbench::UseBatchMergeImport();
    if (!WriteFixture(pShape, n, lPath)) {
        pState.SkipWithError("the fixture could not be written");
        return;
    }
    uint64_t lCalls = 0, lCommands = 0;
    for (auto _ : pState) {
        vynbench::ImportIntoFreshHost(pState, lPath);
        lCalls = vesk::TotalApiCalls();
        lCommands = vesk::TotalCommands();
    }
    char const* lPer = pShape == kMesh ? "_per_polygon" : "_per_node";
    pState.counters[std::string("calls") + lPer] = static_cast<double>(lCalls) / n;
    pState.counters[std::string("commands") + lPer] = static_cast<double>(lCommands) / n;
    vynbench::ReportPeakRss(pState);
    std::remove(lPath.c_str());
}

void BM_ImportFlat(benchmark::State& pState) { BM_Import(pState, kFlat, "vynveskimportflat"); }
void BM_ImportChain(benchmark::State& pState) { BM_Import(pState, kChain, "vynveskimportchain"); }
void BM_ImportJoints(benchmark::State& pState) { BM_Import(pState, kJoints, "vynveskimportjoints"); }
void BM_ImportMesh(benchmark::State& pState) { BM_Import(pState, kMesh, "vynveskimportmesh"); }

BENCHMARK(BM_ImportFlat)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportChain)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportJoints)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportMesh)->Arg(125000)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
