// Textures at two sizes (1k and 10k): each made through the manager with
// its property set and a second take, and connected to its own node of a
// scene, so it joins the scene's entity (a name look-up per connection).
// Time per texture should stay flat from 1k to 10k; the bytes counter
// reports what one connected texture holds (its set, takes and channels).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "attributes/kvyntexture.h"
#include "scene/kvynnode.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

static int64_t LiveBytes() { return static_cast<int64_t>(mallinfo2().uordblks); }

// Freed memory stays with the allocator, so a warm run reuses it.
[[maybe_unused]] static int const sKeepFreedMemory = mallopt(M_TRIM_THRESHOLD, 1 << 30);

namespace {

using vynsdk_400::KVynNode;
using vynsdk_400::KVynScene;
using vynsdk_400::KVynSdkManager;
using vynsdk_400::KVynTexture;

void BM_CreateAndConnectTextures(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    double lBytes = 0.0;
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
        std::vector<std::string> lNames;
        lNames.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) lNames.push_back("Wood" + std::to_string(i));
        int64_t const lBefore = LiveBytes();
        pState.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            KVynTexture* lTexture = lManager->CreateKVynTexture(lNames[static_cast<size_t>(i)].c_str());
            lTexture->CreateTakeNode("Take 001");
            lNodes[static_cast<size_t>(i)]->GetPropertyHandler()->ConnectSrc(lTexture->GetPropertyHandler());
        }
        pState.PauseTiming();
        lBytes = static_cast<double>(LiveBytes() - lBefore) / n;
        delete lManager;
        pState.ResumeTiming();
    }
    pState.counters["bytes_per_texture"] = lBytes;
    pState.counters["per_texture"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateAndConnectTextures)->Arg(1000)->Arg(10000)->Iterations(4)->Unit(benchmark::kMillisecond);

// What the reader's duplicate removal does per pair of textures.
void BM_CompareTextures(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    std::vector<KVynTexture*> lTextures;
    for (int i = 0; i < n; ++i) lTextures.push_back(lManager.CreateKVynTexture(("Wood" + std::to_string(i)).c_str()));
    int64_t lEqual = 0;
    for (auto _ : pState) {
        for (int i = 1; i < n; ++i) lEqual += *lTextures[static_cast<size_t>(i - 1)] == *lTextures[static_cast<size_t>(i)];
    }
    benchmark::DoNotOptimize(lEqual);
    pState.counters["per_compare"] = benchmark::Counter(n - 1, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompareTextures)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
