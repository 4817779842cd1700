// The host side's passes over whole scenes: the name-clash pass both ways,
// and pivot nulls inserted and folded on a flat scene and on one chain as
// deep as the scene is large. Each doubling of the size should about double
// the time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "host/kvynpivotreplacement.h"
#include "host/vynvesknode.h"
#include "host/vynvesksdkmanager.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvynscene.h"

using namespace vynsdk_400;

namespace {

void Sizes(benchmark::internal::Benchmark* pBench) {
    for (int lSize = 12500; lSize <= 100000; lSize *= 2) pBench->Arg(lSize);
    pBench->Unit(benchmark::kMillisecond);
}

// Names with repeats and letter-case clashes: every fourth a repeat, every
// fourth a different case, within a namespace now and then.
std::string ExportName(int i) {
    int const lBase = i / 2;
    std::string lName = (i % 7 == 0 ? "rig:Joint" : "Joint") + std::to_string(lBase);
    if (i % 4 == 1) lName[lName.find('J')] = 'j';
    return lName;
}

// File names as export writes them: markers of both kinds.
std::string ImportName(int i) {
    std::string lName = (i % 7 == 0 ? "rig:Joint" : "Joint") + std::to_string(i / 3);
    switch (i % 3) {
        case 1: return lName + "_ncl1_1";
        case 2: return lName + "_ncl2_ul1";
        default: return lName;
    }
}

void BM_ResolveNameClashing(benchmark::State& pState, VynVeskSdkManager::EMode pMode) {
    int const lCount = static_cast<int>(pState.range(0));
    for (auto _ : pState) {
        pState.PauseTiming();
        std::unique_ptr<VynVeskSdkManager> lManager(new VynVeskSdkManager(pMode));
        for (int i = 0; i < lCount; ++i)
            lManager->CreateVynVeskNode((pMode == VynVeskSdkManager::eExport ? ExportName(i) : ImportName(i)).c_str(), nullptr);
        pState.ResumeTiming();
        lManager->ResolveNameClashing();
        pState.PauseTiming();
        lManager.reset();
        pState.ResumeTiming();
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}

void BM_ResolveNameClashingExport(benchmark::State& pState) { BM_ResolveNameClashing(pState, VynVeskSdkManager::eExport); }
void BM_ResolveNameClashingImport(benchmark::State& pState) { BM_ResolveNameClashing(pState, VynVeskSdkManager::eImport); }
BENCHMARK(BM_ResolveNameClashingExport)->Apply(Sizes);
BENCHMARK(BM_ResolveNameClashingImport)->Apply(Sizes);

// Nodes side by side under the root, or each the child of the one before;
// every eighth carries both rotations. (A toolkit node weighs some 40 KB:
// the largest chain, with its nulls, takes 5 GB.)
struct PivotScene {
    explicit PivotScene(int pCount, bool pChain) : mManager(VynVeskSdkManager::eExport) {
        mRoot = mManager.CreateKVynScene()->GetRootNode();
        KVynNode* lAt = mRoot;
        for (int i = 0; i < pCount; ++i) {
            KVynNode* lNode = mManager.CreateKVynNode(("n" + std::to_string(i)).c_str());
            if (i % 8 == 0) {
                lNode->SetPreRotation(KVynNode::kSourcePivotSet, KVynVector4(10, 0, 0, 0));
                lNode->SetPostRotation(KVynNode::kSourcePivotSet, KVynVector4(0, 5, 0, 0));
            }
            (pChain ? lAt : mRoot)->AddChild(lNode);
            lAt = lNode;
        }
    }
    VynVeskSdkManager mManager;
    KVynNode* mRoot;
};

void BM_PivotNulls(benchmark::State& pState, bool pChain, bool pImport) {
    int const lCount = static_cast<int>(pState.range(0));
    for (auto _ : pState) {
        pState.PauseTiming();
        std::unique_ptr<PivotScene> lScene(new PivotScene(lCount, pChain));
        if (pImport) ReplacePivotExport(lScene->mRoot, KVynNode::kSourcePivotSet, lScene->mManager);
        pState.ResumeTiming();
        if (pImport) {
            ReplacePivotImport(lScene->mRoot, KVynNode::kSourcePivotSet, lScene->mManager);
        } else {
            ReplacePivotExport(lScene->mRoot, KVynNode::kSourcePivotSet, lScene->mManager);
        }
        pState.PauseTiming();
        lScene.reset();
        pState.ResumeTiming();
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}

void BM_PivotExportFlat(benchmark::State& pState) { BM_PivotNulls(pState, false, false); }
void BM_PivotImportFlat(benchmark::State& pState) { BM_PivotNulls(pState, false, true); }
void BM_PivotExportChain(benchmark::State& pState) { BM_PivotNulls(pState, true, false); }
void BM_PivotImportChain(benchmark::State& pState) { BM_PivotNulls(pState, true, true); }
BENCHMARK(BM_PivotExportFlat)->Apply(Sizes);
BENCHMARK(BM_PivotImportFlat)->Apply(Sizes);
BENCHMARK(BM_PivotExportChain)->Apply(Sizes);
BENCHMARK(BM_PivotImportChain)->Apply(Sizes);

}  // namespace
