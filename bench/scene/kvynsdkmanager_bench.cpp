// The manager at two sizes (10k and 100k nodes): creating nodes (each
// with its published properties and default take), building a flat, a
// balanced and a deep tree, finding every node by name, the duplicate-name
// finder, take operations over a scene, and teardown. Time per node should
// stay flat from 10k to 100k; the bytes counter reports what one node holds.
//
// A node weighs some 45 KB, so 100k nodes fill several GB: at that size the
// times are bound by memory (first-touch page faults, cache and TLB misses),
// not by instruction counts, which stay flat per node. The faults counter
// shows the first part; the take operations run once untimed first so both
// sizes measure memory the allocator already holds.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "attributes/kvynentity.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/strings/kstring.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodefinderduplicatename.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

static int64_t LiveBytes() { return static_cast<int64_t>(mallinfo2().uordblks); }

// Page faults of the process, minor and major (a major one means the
// machine was short of memory and the run measured paging).
static int64_t Faults() {
    rusage lUsage;
    getrusage(RUSAGE_SELF, &lUsage);
    return static_cast<int64_t>(lUsage.ru_minflt) + static_cast<int64_t>(lUsage.ru_majflt);
}

namespace {

using vynsdk_400::KVynNode;
using vynsdk_400::KVynNodeFinderDuplicateName;
using vynsdk_400::KVynScene;
using vynsdk_400::KVynSdkManager;

std::vector<std::string> Names(int pCount) {
    std::vector<std::string> lNames;
    lNames.reserve(static_cast<size_t>(pCount));
    for (int i = 0; i < pCount; ++i) lNames.push_back("Node" + std::to_string(i));
    return lNames;
}

std::vector<KVynNode*> CreateNodes(KVynSdkManager& pManager, std::vector<std::string> const& pNames) {
    std::vector<KVynNode*> lNodes;
    lNodes.reserve(pNames.size());
    for (std::string const& lName : pNames) lNodes.push_back(pManager.CreateKVynNode(lName.c_str()));
    return lNodes;
}

enum ETree { eFlat, eBalanced, eDeep };

// Links the nodes under the scene's root: all as children of the root, a
// tree of fan-out 4, or one chain. The chain is built bottom-up so each
// link moves a one-node subtree, then joins the entity at once.
void BuildTree(KVynScene& pScene, std::vector<KVynNode*> const& pNodes, ETree pShape) {
    KVynNode* lRoot = pScene.GetRootNode();
    size_t const n = pNodes.size();
    switch (pShape) {
        case eFlat:
            for (KVynNode* lNode : pNodes) lRoot->AddChild(lNode);
            break;
        case eBalanced:
            lRoot->AddChild(pNodes[0]);
            for (size_t i = 1; i < n; ++i) pNodes[(i - 1) / 4]->AddChild(pNodes[i]);
            break;
        case eDeep:
            for (size_t i = n - 1; i > 0; --i) pNodes[i - 1]->AddChild(pNodes[i]);
            lRoot->AddChild(pNodes[0]);
            break;
    }
}

void BM_CreateNodes(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    std::vector<std::string> const lNames = Names(n);
    double lBytes = 0.0;
    double lFaults = 0.0;
    for (auto _ : pState) {
        KVynSdkManager* lManager = new KVynSdkManager;
        int64_t const lBefore = LiveBytes();
        int64_t const lFaultsBefore = Faults();
        benchmark::DoNotOptimize(CreateNodes(*lManager, lNames).data());
        lBytes = static_cast<double>(LiveBytes() - lBefore) / n;
        lFaults = static_cast<double>(Faults() - lFaultsBefore) / n;
        pState.PauseTiming();
        delete lManager;
        pState.ResumeTiming();
    }
    pState.counters["bytes_per_node"] = lBytes;
    pState.counters["faults_per_node"] = lFaults;
    pState.counters["per_node"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

void BM_BuildTree(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    ETree const lShape = static_cast<ETree>(pState.range(1));
    std::vector<std::string> const lNames = Names(n);
    for (auto _ : pState) {
        pState.PauseTiming();
        KVynSdkManager* lManager = new KVynSdkManager;
        KVynScene* lScene = lManager->CreateKVynScene();
        std::vector<KVynNode*> const lNodes = CreateNodes(*lManager, lNames);
        pState.ResumeTiming();
        BuildTree(*lScene, lNodes, lShape);
        pState.PauseTiming();
        if (lScene->GetEntity()->GetNodeCount() != n + 1) pState.SkipWithError("tree incomplete");
        delete lManager;
        pState.ResumeTiming();
    }
    pState.counters["per_node"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

// One manager and scene per size, reused by the read-only benchmarks.
struct Fixture {
    KVynSdkManager* mManager = nullptr;
    KVynScene* mScene = nullptr;
    std::vector<std::string> mNames;
    int mSize = 0;

    void Prepare(int pSize) {
        if (mSize == pSize) return;
        delete mManager;
        mManager = new KVynSdkManager;
        mScene = mManager->CreateKVynScene();
        mNames = Names(pSize);
        BuildTree(*mScene, CreateNodes(*mManager, mNames), eBalanced);
        mSize = pSize;
    }
};

Fixture& Shared() {
    static Fixture sFixture;
    return sFixture;
}

void BM_FindEveryNode(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    Fixture& lFixture = Shared();
    lFixture.Prepare(n);
    for (auto _ : pState)
        for (std::string const& lName : lFixture.mNames) benchmark::DoNotOptimize(lFixture.mManager->FindKVynNode(lName.c_str(), 0));
    pState.counters["per_node"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

void BM_DuplicateNameFinder(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    Fixture& lFixture = Shared();
    lFixture.Prepare(n);
    for (auto _ : pState) {
        KVynNodeFinderDuplicateName lFinder(lFixture.mScene->GetEntity());
        lFinder.ApplyRecursive(*lFixture.mScene->GetRootNode());
        benchmark::DoNotOptimize(lFinder.GetDuplicateNodeArray().GetCount());
    }
    pState.counters["per_node"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

void BM_Takes(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    Fixture& lFixture = Shared();
    lFixture.Prepare(n);
    KVynScene& lScene = *lFixture.mScene;
    KArrayTemplate<KString*> lNames;
    // Untimed first round: the new take's memory is then reused at both
    // sizes instead of faulted in fresh at one of them.
    lScene.CreateTake("Walk");
    lScene.RemoveTake("Walk");
    int64_t const lFaultsBefore = Faults();
    for (auto _ : pState) {
        lScene.CreateTake("Walk");
        lScene.SetCurrentTake("Walk");
        lScene.FillTakeNameArray(lNames);
        lScene.SetCurrentTake("Default");
        pState.PauseTiming();
        lScene.RemoveTake("Walk");
        pState.ResumeTiming();
    }
    for (int i = 0; i < lNames.GetCount(); ++i) delete lNames[i];
    pState.counters["faults_per_node"] =
        static_cast<double>(Faults() - lFaultsBefore) / n / static_cast<double>(pState.iterations());
    pState.counters["per_node"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

enum ETeardown { eClear, eRecursiveDestroy, eManagerDelete };

void BM_Teardown(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    ETeardown const lWay = static_cast<ETeardown>(pState.range(1));
    std::vector<std::string> const lNames = Names(n);
    for (auto _ : pState) {
        pState.PauseTiming();
        KVynSdkManager* lManager = new KVynSdkManager;
        KVynScene* lScene = lManager->CreateKVynScene();
        BuildTree(*lScene, CreateNodes(*lManager, lNames), eBalanced);
        pState.ResumeTiming();
        switch (lWay) {
            case eClear: lScene->Clear(); break;
            case eRecursiveDestroy: lManager->DestroyKVynScene(lScene, true); break;
            case eManagerDelete: delete lManager; lManager = nullptr; break;
        }
        pState.PauseTiming();
        delete lManager;
        pState.ResumeTiming();
    }
    pState.counters["per_node"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_CreateNodes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BuildTree)
    ->ArgsProduct({{10000, 100000}, {eFlat, eBalanced, eDeep}})
    ->ArgNames({"nodes", "shape"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_FindEveryNode)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicateNameFinder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Takes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Teardown)
    ->ArgsProduct({{10000, 100000}, {eClear, eRecursiveDestroy, eManagerDelete}})
    ->ArgNames({"nodes", "way"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
