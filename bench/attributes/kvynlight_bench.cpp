// Lights at two sizes (1k and 10k): each made through the manager, given
// one shared gobo and attached to its own node of a scene (channels in two
// takes, one gobo use in the scene's entity), then detached again. Time per
// light should stay flat from 1k to 10k: the entity's gobo count must not
// cost a walk over the lights using it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "attributes/kvyngobo.h"
#include "attributes/kvynlight.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace {

using vynsdk_400::KVynGobo;
using vynsdk_400::KVynLight;
using vynsdk_400::KVynNode;
using vynsdk_400::KVynScene;
using vynsdk_400::KVynSdkManager;

void BM_AttachAndDetachLightsWithAGobo(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    for (auto _ : pState) {
        pState.PauseTiming();
        KVynSdkManager* lManager = new KVynSdkManager;
        KVynScene* lScene = lManager->CreateKVynScene();
        KVynGobo* lGobo = lManager->CreateKVynGobo("Pattern");
        std::vector<KVynNode*> lNodes;
        lNodes.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            KVynNode* lNode = lManager->CreateKVynNode(("Lamp" + std::to_string(i)).c_str());
            lNode->CreateTakeNode("Take 001");
            lScene->GetRootNode()->AddChild(lNode);
            lNodes.push_back(lNode);
        }
        pState.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            KVynLight* lLight = lManager->CreateKVynLight();
            lLight->SetGobo(lGobo);
            lNodes[static_cast<size_t>(i)]->SetNodeAttribute(lLight);
        }
        for (int i = 0; i < n; ++i) lNodes[static_cast<size_t>(i)]->SetNodeAttribute(nullptr);
        pState.PauseTiming();
        delete lManager;
        pState.ResumeTiming();
    }
    pState.counters["per_light"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AttachAndDetachLightsWithAGobo)->Arg(1000)->Arg(10000)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace
