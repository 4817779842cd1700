// Cameras at two sizes (1k and 10k): each made through the manager, with
// its property set, and attached to its own node of a scene whose nodes
// carry two takes, so every camera adds its channels twice and ties the
// default take's. Time per camera should stay flat from 1k to 10k; the
// bytes counter reports what one attached camera holds (its set, channels
// and ties, not the node).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

static int64_t LiveBytes() { return static_cast<int64_t>(mallinfo2().uordblks); }

// Freed memory stays with the allocator, so a warm run reuses it instead of
// paying the machine's page faults again.
[[maybe_unused]] static int const sKeepFreedMemory = mallopt(M_TRIM_THRESHOLD, 1 << 30);

namespace {

using vynsdk_400::KVynCamera;
using vynsdk_400::KVynNode;
using vynsdk_400::KVynScene;
using vynsdk_400::KVynSdkManager;

std::vector<KVynNode*> NodesWithTwoTakes(KVynSdkManager& pManager, KVynScene& pScene, int pCount) {
    std::vector<KVynNode*> lNodes;
    lNodes.reserve(static_cast<size_t>(pCount));
    for (int i = 0; i < pCount; ++i) {
        KVynNode* lNode = pManager.CreateKVynNode(("Camera" + std::to_string(i)).c_str());
        lNode->CreateTakeNode("Take 001");
        pScene.GetRootNode()->AddChild(lNode);
        lNodes.push_back(lNode);
    }
    return lNodes;
}

void BM_CreateAndAttachCameras(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    double lBytes = 0.0;
    for (auto _ : pState) {
        pState.PauseTiming();
        KVynSdkManager* lManager = new KVynSdkManager;
        KVynScene* lScene = lManager->CreateKVynScene();
        std::vector<KVynNode*> const lNodes = NodesWithTwoTakes(*lManager, *lScene, n);
        int64_t const lBefore = LiveBytes();
        pState.ResumeTiming();
        for (KVynNode* lNode : lNodes) {
            KVynCamera* lCamera = lManager->CreateKVynCamera();
            lNode->SetNodeAttribute(lCamera);
        }
        pState.PauseTiming();
        lBytes = static_cast<double>(LiveBytes() - lBefore) / n;
        delete lManager;
        pState.ResumeTiming();
    }
    pState.counters["bytes_per_camera"] = lBytes;
    pState.counters["per_camera"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}
// The same number of runs at both sizes, so the first, cold run (fresh
// pages) weighs alike and does not pass for growth.
BENCHMARK(BM_CreateAndAttachCameras)->Arg(1000)->Arg(10000)->Iterations(4)->Unit(benchmark::kMillisecond);

// What a reader does per camera field: find the property by its stored name.
void BM_FindCameraPropertiesByName(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    std::vector<KVynCamera*> lCameras;
    for (int i = 0; i < n; ++i) lCameras.push_back(lManager.CreateKVynCamera());
    char const* const lNames[] = {"Roll", "FocalLength", "FilmFormatIndex", "BackgroundAlphaTreshold",
                                  "FrameSamplingCount"};
    for (auto _ : pState) {
        for (KVynCamera* lCamera : lCameras)
            for (char const* lName : lNames)
                benchmark::DoNotOptimize(lCamera->GetProperties()->FindPropertyByName(lName));
    }
    pState.counters["per_camera"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindCameraPropertiesByName)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
