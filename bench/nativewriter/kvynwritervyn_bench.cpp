// The native writers over scenes of nulls, flat under the root and as one
// deep chain, in every version-6 form and the version-5 binary form, from
// 12.5k to 100k nodes by doublings: the time of one write per step, the
// file size, the peak resident size, and the write rate beside a plain
// fwrite of the same number of bytes. Scenes are built once per shape and
// size (node creation dominates otherwise) and only the write is timed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "attributes/kvynnull.h"
#include "bench/support/nativewritebench.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

struct BuiltScene {
    std::unique_ptr<KVynSdkManager> mManager;
    KVynScene* mScene = nullptr;
    bool mChain = false;
    int mCount = 0;
};

// The scene of the running benchmarks; the benchmarks are registered shape
// by shape and size by size, so each scene is built once and the previous
// one freed first (nodes are large: all sizes at once would not fit).
BuiltScene& SceneOf(bool pChain, int pCount) {
    static BuiltScene sBuilt;
    if (sBuilt.mScene && sBuilt.mChain == pChain && sBuilt.mCount == pCount) return sBuilt;
    sBuilt.mScene = nullptr;
    sBuilt.mManager.reset();
    sBuilt.mManager.reset(new KVynSdkManager);
    sBuilt.mScene = sBuilt.mManager->CreateKVynScene();
    sBuilt.mChain = pChain;
    sBuilt.mCount = pCount;
    KVynNode* lParent = sBuilt.mScene->GetRootNode();
    for (int i = 0; i < pCount; ++i) {
        KVynNode* lNode = sBuilt.mManager->CreateKVynNode(("N" + std::to_string(i)).c_str());
        lNode->SetNodeAttribute(sBuilt.mManager->CreateKVynNull());
        (pChain ? lParent : sBuilt.mScene->GetRootNode())->AddChild(lNode);
        if (pChain) lParent = lNode;
    }
    return sBuilt;
}

void WriteScene(benchmark::State& pState, vynbench::WriteForm const& pForm, bool pChain) {
    BuiltScene& lBuilt = SceneOf(pChain, static_cast<int>(pState.range(0)));
    std::string const lPath = vynbench::BenchPath("kvynwritervyn_bench");
    vynbench::WriteTimes const lTimes = vynbench::TimeWrites(pState, pForm, *lBuilt.mManager, *lBuilt.mScene, lPath);
    vynbench::ReportWriteRates(pState, lPath, lTimes);
    vynbench::ReportPeakRss(pState);
    remove(lPath.c_str());
}

// Registered shape by shape, size by size, form by form (see SceneOf).
bool RegisterAll() {
    for (bool lChain : {false, true}) {
        for (int lCount : {12500, 25000, 50000, 100000}) {
            for (vynbench::WriteForm const& lForm : vynbench::kWriteForms) {
                vynbench::RegisterWrite(std::string("BM_") + lForm.mName + (lChain ? "Chain" : "Flat"), lCount,
                                        [lForm, lChain](benchmark::State& pState) { WriteScene(pState, lForm, lChain); });
            }
        }
    }
    return true;
}

bool const kRegistered = RegisterAll();

}  // namespace
