// Marker type changes on a node with many takes (100 and 2k): each change
// rebuilds the type's channels in every take, so time per take should stay
// flat between the two sizes.
#include <benchmark/benchmark.h>

#include <string>

#include "attributes/kvynmarker.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"

namespace {

using vynsdk_400::KVynMarker;
using vynsdk_400::KVynNode;
using vynsdk_400::KVynSdkManager;

void BM_MarkerTypeChange(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Bench");
    for (int i = 1; i < n; ++i) lNode->CreateTakeNode(("Take " + std::to_string(i)).c_str());
    KVynMarker* lMarker = new KVynMarker(lManager);
    lNode->SetNodeAttribute(lMarker);
    for (auto _ : pState) {
        lMarker->SetType(KVynMarker::eOptical);
        lMarker->SetType(KVynMarker::eIK_Effector);
        benchmark::DoNotOptimize(lMarker->GetDefaultIKReachRotation());
    }
    pState.counters["per_take"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    lNode->SetNodeAttribute(nullptr);
    delete lMarker;
    lManager.DestroyKVynNode(lNode);
}

}  // namespace

BENCHMARK(BM_MarkerTypeChange)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);
