// Growth of the geometry's per-layer lists: each case runs at N and 10N, so
// a path that is quadratic in the list length shows as a 100x step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "attributes/kvyngeometry.h"
#include "attributes/kvynshape.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

class BenchGeometry : public KVynGeometry {
public:
    explicit BenchGeometry(KVynSdkManager& pManager) : KVynGeometry(pManager) {}
    EAttributeType GetAttributeType() const override { return eMesh; }
};

// Without an entity the container never looks behind a material pointer.
KVynMaterial* FakeMaterial(int pId) { return reinterpret_cast<KVynMaterial*>(static_cast<uintptr_t>(16 + 16 * pId)); }

// N distinct materials into layer 0, then each offered once more.
void BM_AddMaterialDistinctThenAgain(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    for (auto _ : pState) {
        BenchGeometry lGeometry(lManager);
        for (int i = 0; i < lCount; ++i) benchmark::DoNotOptimize(lGeometry.AddMaterial(FakeMaterial(i), 0));
        for (int i = 0; i < lCount; ++i) benchmark::DoNotOptimize(lGeometry.AddMaterial(FakeMaterial(i), 0));
        lGeometry.ClearMaterial();
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_AddMaterialDistinctThenAgain)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Index-mode count over N indexes.
void BM_MaterialCountIndexMode(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Body");
    BenchGeometry* lGeometry = new BenchGeometry(lManager);
    lNode->SetNodeAttribute(lGeometry);
    lGeometry->CreateLayer();
    KVynLayerElementMaterial* lElement = new KVynLayerElementMaterial;
    lElement->referenceMode = KVynLayerElement::kIndex;
    for (int i = 0; i < lCount; ++i) lElement->indexArray.Add(i % 1000);
    lGeometry->GetLayer(0)->SetMaterials(lElement);
    for (auto _ : pState) benchmark::DoNotOptimize(lGeometry->GetMaterialCount(0));
    pState.SetItemsProcessed(pState.iterations() * lCount);
    lNode->SetNodeAttribute(nullptr);
    delete lGeometry;
}
BENCHMARK(BM_MaterialCountIndexMode)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// N named shapes added, then the geometry is attached (a channel per shape
// in each take) and detached again.
void BM_AddShapesAttachDetach(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    std::vector<std::string> lNames;
    for (int i = 0; i < lCount; ++i) lNames.push_back("Shape" + std::to_string(i));
    KVynNode* lNode = lManager.CreateKVynNode("Face");
    for (auto _ : pState) {
        pState.PauseTiming();
        std::vector<KVynShape*> lShapes;
        for (int i = 0; i < lCount; ++i) lShapes.push_back(new KVynShape(lManager));
        BenchGeometry* lGeometry = new BenchGeometry(lManager);
        pState.ResumeTiming();
        for (int i = 0; i < lCount; ++i) benchmark::DoNotOptimize(lGeometry->AddShape(lShapes[i], lNames[i].c_str()));
        lGeometry->AddChannels(lNode->GetDefaultTakeNode());
        lGeometry->RemoveChannels(lNode->GetDefaultTakeNode());
        lGeometry->ClearShape();
        pState.PauseTiming();
        delete lGeometry;
        for (KVynShape* lShape : lShapes) delete lShape;
        pState.ResumeTiming();
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_AddShapesAttachDetach)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
