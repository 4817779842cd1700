// Materials at two sizes (1k and 10k): each made through the manager with
// its property set and default-take ties, given a second take and
// connected to its own node of a scene, which puts it in the scene's
// entity. Time per material should stay flat from 1k to 10k; the bytes
// counter reports what one material holds (set, two takes, ties and its
// entity entry, not the node).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "attributes/kvynmaterial.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

static int64_t LiveBytes() { return static_cast<int64_t>(mallinfo2().uordblks); }

// Freed memory stays with the allocator, so a warm run reuses it.
[[maybe_unused]] static int const sKeepFreedMemory = mallopt(M_TRIM_THRESHOLD, 1 << 30);

namespace {

using vynsdk_400::KVynMaterial;
using vynsdk_400::KVynNode;
using vynsdk_400::KVynScene;
using vynsdk_400::KVynSdkManager;

void BM_CreateAndConnectMaterials(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    double lBytes = 0.0;
    std::vector<std::string> lNames;
    lNames.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) lNames.push_back("Material" + std::to_string(i));
    for (auto _ : pState) {
        pState.PauseTiming();
        KVynSdkManager* lManager = new KVynSdkManager;
        KVynScene* lScene = lManager->CreateKVynScene();
        std::vector<KVynNode*> lNodes;
        lNodes.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            KVynNode* lNode = lManager->CreateKVynNode(("Node" + std::to_string(i)).c_str());
            lNode->CreateTakeNode("Take 001");
            lScene->GetRootNode()->AddChild(lNode);
            lNodes.push_back(lNode);
        }
        int64_t const lBefore = LiveBytes();
        pState.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            KVynMaterial* lMaterial = lManager->CreateKVynMaterial(lNames[static_cast<size_t>(i)].c_str());
            lMaterial->CreateTakeNode("Take 001");
            lNodes[static_cast<size_t>(i)]->GetPropertyHandler()->ConnectSrc(lMaterial->GetPropertyHandler());
        }
        pState.PauseTiming();
        lBytes = static_cast<double>(LiveBytes() - lBefore) / n;
        delete lManager;
        pState.ResumeTiming();
    }
    pState.counters["bytes_per_material"] = lBytes;
    pState.counters["per_material"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}
// The same number of runs at both sizes, so the cold first run weighs alike.
BENCHMARK(BM_CreateAndConnectMaterials)->Arg(1000)->Arg(10000)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace
