// Growth of the scene entity's registry: each case runs at N and 10N, so a
// quadratic path shows as a 100x step instead of 10x. Objects are made once
// per size, outside the timed loops.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "attributes/kvyndeformer.h"
#include "attributes/kvynentity.h"
#include "attributes/kvynmaterial.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// A flat subtree of N nodes joins a scene's root and leaves it again.
void BM_EntitySubtreeJoinAndLeave(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    KVynEntity lEntity(lManager);
    KVynNode* lTop = lManager.CreateKVynNode("Top");
    for (int i = 0; i < lCount; ++i) lTop->AddChild(lManager.CreateKVynNode(("N" + std::to_string(i)).c_str()));
    for (auto _ : pState) {
        lEntity.GetRootNode()->AddChild(lTop);
        benchmark::DoNotOptimize(lEntity.GetNodeCount());
        lEntity.GetRootNode()->RemoveChild(lTop);
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_EntitySubtreeJoinAndLeave)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

std::vector<KVynMaterial*> MakeMaterials(KVynSdkManager& pManager, int pCount) {
    std::vector<KVynMaterial*> lMaterials;
    for (int i = 0; i < pCount; ++i) lMaterials.push_back(pManager.CreateKVynMaterial(("M" + std::to_string(i)).c_str()));
    return lMaterials;
}

// N materials in, each read by index, then taken out first-added first
// while the front is read (the pattern of a list emptied from its head).
void BM_EntityMaterialsInAndOutFromTheFront(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    std::vector<KVynMaterial*> const lMaterials = MakeMaterials(lManager, lCount);
    KVynEntity lEntity(lManager);
    for (auto _ : pState) {
        for (KVynMaterial* lMaterial : lMaterials) lEntity.AddMaterial(lMaterial);
        for (int i = 0; i < lCount; ++i) benchmark::DoNotOptimize(lEntity.GetMaterial(i));
        while (lEntity.GetMaterialCount() > 0) lEntity.RemoveMaterial(lEntity.GetMaterial(0));
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_EntityMaterialsInAndOutFromTheFront)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// N name checks against N listed materials, each followed by a rename (the
// clash resolver's loop).
void BM_EntityNameCheckAndRename(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    std::vector<KVynMaterial*> const lMaterials = MakeMaterials(lManager, lCount);
    KVynEntity lEntity(lManager);
    for (KVynMaterial* lMaterial : lMaterials) lEntity.AddMaterial(lMaterial);
    std::vector<std::string> lNames[2];
    for (int i = 0; i < lCount; ++i) {
        lNames[0].push_back("M" + std::to_string(i));
        lNames[1].push_back("R" + std::to_string(i));
    }
    int lRound = 0;
    for (auto _ : pState) {
        std::vector<std::string> const& lNext = lNames[++lRound % 2];
        for (int i = 0; i < lCount; ++i) {
            std::string const lFull = "Material::" + lNext[static_cast<size_t>(i)];
            if (lEntity.ValidateNewName(*lMaterials[static_cast<size_t>(i)], lFull.c_str()))
                lMaterials[static_cast<size_t>(i)]->SetName(lNext[static_cast<size_t>(i)].c_str());
        }
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_EntityNameCheckAndRename)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every skin and every cluster read by its index within its type.
void BM_EntityDeformersByType(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    KVynEntity lEntity(lManager);
    for (int i = 0; i < lCount; ++i)
        lEntity.AddDeformer(lManager.CreateKVynDeformer(("D" + std::to_string(i)).c_str(), i % 4 ? "Cluster" : "Skin"));
    for (auto _ : pState) {
        for (int lType = 1; lType <= 2; ++lType)
            for (int i = 0; i < lEntity.GetDeformerCount(lType); ++i)
                benchmark::DoNotOptimize(lEntity.GetDeformer(i, lType));
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_EntityDeformersByType)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
