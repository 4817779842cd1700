// Take containers at two sizes: creating objects with their default take,
// adding a take to each (a copy of take 0), and finding channels by path.
// Time per object should stay flat from 10k to 100k objects. The memory
// counters report the bytes one object holds with its 15 channel nodes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "object/kdatatype.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenodecontainer.h"

// Bytes in use in the C heap (operator new and the arrays' realloc alike).
static int64_t LiveBytes() { return static_cast<int64_t>(mallinfo2().uordblks); }

namespace {

using vynsdk_400::KVynSdkManager;
using vynsdk_400::KVynTakeNode;
using vynsdk_400::KVynTakeNodeContainer;

// A node-like object: root, "Transform" with "T", "R", "S" and their "X",
// "Y", "Z", and "Visibility": 15 curve nodes, 10 curves.
class BenchObject : public KVynTakeNodeContainer {
public:
    explicit BenchObject(KVynSdkManager& pManager) : KVynTakeNodeContainer(pManager, "Model::Bench", nullptr) {
        Init();
    }
    ENameSpace GetNameSpace() const override { return kNameSpaceModel; }
    void AddChannels(KVynTakeNode* pTake) override {
        KFCurveNode* lRoot = pTake->GetKFCurveNode();
        KFCurveNode* lTransform = KFCurveNodeCreate("Transform", nullptr, 0, 0);
        lRoot->Add(lTransform);
        char const* const lParts[3] = {"T", "R", "S"};
        char const* const lAxes[3] = {"X", "Y", "Z"};
        for (char const* lPart : lParts) {
            KFCurveNode* lNode = KFCurveNodeCreate(lPart, nullptr, 0, 0);
            lTransform->Add(lNode);
            for (char const* lAxis : lAxes) lNode->FindOrCreate(lAxis, true);
        }
        KFCurveNode* lVisibility = KFCurveNodeCreate("Visibility", &gKDataTypeVisibility, 0, 0);
        lVisibility->FCurveReplace(KFCurveCreate());
        lRoot->Add(lVisibility);
    }
};

void BM_CreateContainers(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    double lBytes = 0.0;
    int64_t lKeyMemory = 0;
    for (auto _ : pState) {
        std::vector<std::unique_ptr<BenchObject>> lObjects;
        lObjects.reserve(static_cast<size_t>(n));
        int64_t const lBefore = LiveBytes();
        int64_t const lKeysBefore = KFCurve::GetRecordingMemory();
        for (int i = 0; i < n; ++i) lObjects.emplace_back(new BenchObject(lManager));
        lBytes = static_cast<double>(LiveBytes() - lBefore) / n;
        lKeyMemory = KFCurve::GetRecordingMemory() - lKeysBefore;
        benchmark::DoNotOptimize(lObjects.data());
        pState.PauseTiming();
        lObjects.clear();
        pState.ResumeTiming();
    }
    pState.counters["bytes_per_container"] = lBytes;
    pState.counters["key_block_bytes"] = static_cast<double>(lKeyMemory);
    pState.SetItemsProcessed(pState.iterations() * n);
}
BENCHMARK(BM_CreateContainers)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CreateTakeNode(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    std::vector<std::unique_ptr<BenchObject>> lObjects;
    for (int i = 0; i < n; ++i) lObjects.emplace_back(new BenchObject(lManager));
    // One round first, so that every size is timed on memory already touched.
    for (auto& lObject : lObjects) lObject->CreateTakeNode("Take 001");
    for (auto& lObject : lObjects) lObject->RemoveTakeNode(1);
    double lBytes = 0.0;
    int64_t lKeyMemory = 0;
    for (auto _ : pState) {
        int64_t const lBefore = LiveBytes();
        int64_t const lKeysBefore = KFCurve::GetRecordingMemory();
        for (auto& lObject : lObjects) benchmark::DoNotOptimize(lObject->CreateTakeNode("Take 001"));
        lBytes = static_cast<double>(LiveBytes() - lBefore) / n;
        lKeyMemory = KFCurve::GetRecordingMemory() - lKeysBefore;
        pState.PauseTiming();
        for (auto& lObject : lObjects) lObject->RemoveTakeNode(1);
        pState.ResumeTiming();
    }
    pState.counters["bytes_per_take"] = lBytes;
    pState.counters["key_block_bytes"] = static_cast<double>(lKeyMemory);
    pState.SetItemsProcessed(pState.iterations() * n);
}
BENCHMARK(BM_CreateTakeNode)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Ten look-ups per object: 100k and 1M in all.
void BM_FindChannelByPath(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    std::vector<std::unique_ptr<BenchObject>> lObjects;
    for (int i = 0; i < n; ++i) {
        lObjects.emplace_back(new BenchObject(lManager));
        lObjects.back()->CreateTakeNode("Take 001");
    }
    char const* const lPaths[10] = {"Transform/T/X", "Transform/T/Y", "Transform/T/Z", "Transform/R/X",
                                    "Transform/R/Y", "Transform/R/Z", "Transform/S/X", "Transform/S/Y",
                                    "Transform/S/Z", "Visibility"};
    for (auto _ : pState) {
        for (auto& lObject : lObjects) {
            KVynTakeNode* lTake = lObject->GetTakeNode(1);
            for (char const* lPath : lPaths) benchmark::DoNotOptimize(lTake->FindChannel(lPath));
        }
    }
    pState.SetItemsProcessed(pState.iterations() * n * 10);
}
BENCHMARK(BM_FindChannelByPath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The named getters: the same channels through the fixed look-ups.
void BM_NamedChannelGetters(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    std::vector<std::unique_ptr<BenchObject>> lObjects;
    for (int i = 0; i < n; ++i) lObjects.emplace_back(new BenchObject(lManager));
    for (auto _ : pState) {
        for (auto& lObject : lObjects) {
            KVynTakeNode* lTake = lObject->GetDefaultTakeNode();
            benchmark::DoNotOptimize(lTake->GetTranslationX());
            benchmark::DoNotOptimize(lTake->GetEulerRotationY());
            benchmark::DoNotOptimize(lTake->GetScaleZ());
            benchmark::DoNotOptimize(lTake->GetVisibility());
        }
    }
    pState.SetItemsProcessed(pState.iterations() * n * 4);
}
BENCHMARK(BM_NamedChannelGetters)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
