// The native writers' takes section over animated scenes: nulls flat under
// the root and as one deep chain, every node keyed on T, R and S (two keys
// per curve) in one take, from 12.5k to 100k nodes by doublings; and the
// flat scene of 25k nodes with 1, 2, 4 and 8 takes. Each in the version-6
// binary, text and enciphered forms and the version-5 binary form: the time
// of one whole write and of its takes section, the file size, the peak
// resident size, and the write rate beside a plain fwrite of the same
// number of bytes. Scenes are built once per shape, size and take count
// (building dominates otherwise) and only the write is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "attributes/kvynnull.h"
#include "bench/support/nativewritebench.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

using namespace vynsdk_400;

namespace {

struct BuiltScene {
    std::unique_ptr<KVynSdkManager> mManager;
    KVynScene* mScene = nullptr;
    bool mChain = false;
    int mCount = 0;
    int mTakes = 0;
};

// The scene of the running benchmarks; registered shape by shape, size by
// size, so each is built once and the previous one freed first.
BuiltScene& SceneOf(bool pChain, int pCount, int pTakes) {
    static BuiltScene sBuilt;
    if (sBuilt.mScene && sBuilt.mChain == pChain && sBuilt.mCount == pCount && sBuilt.mTakes == pTakes) return sBuilt;
    sBuilt.mScene = nullptr;
    sBuilt.mManager.reset();
    sBuilt.mManager.reset(new KVynSdkManager);
    sBuilt.mScene = sBuilt.mManager->CreateKVynScene();
    sBuilt.mChain = pChain;
    sBuilt.mCount = pCount;
    sBuilt.mTakes = pTakes;
    std::vector<KVynNode*> lNodes;
    lNodes.reserve(static_cast<size_t>(pCount));
    KVynNode* lParent = sBuilt.mScene->GetRootNode();
    for (int i = 0; i < pCount; ++i) {
        KVynNode* lNode = sBuilt.mManager->CreateKVynNode(("N" + std::to_string(i)).c_str());
        lNode->SetNodeAttribute(sBuilt.mManager->CreateKVynNull());
        (pChain ? lParent : sBuilt.mScene->GetRootNode())->AddChild(lNode);
        if (pChain) lParent = lNode;
        lNodes.push_back(lNode);
    }
    for (int t = 0; t < pTakes; ++t) {
        std::string const lName = "Take " + std::to_string(t + 1);
        sBuilt.mScene->CreateTake(lName.c_str());
        for (size_t i = 0; i < lNodes.size(); ++i) {
            KVynTakeNode* lTake = lNodes[i]->GetTakeNode(t + 1);
            if (!lTake) continue;
            KFCurve* const lCurves[9] = {
                lTake->GetTranslationX(),   lTake->GetTranslationY(),   lTake->GetTranslationZ(),
                lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
                lTake->GetScaleX(),         lTake->GetScaleY(),         lTake->GetScaleZ()};
            for (KFCurve* lCurve : lCurves) {
                vynbench::AddCurveKey(lCurve, 0.0, static_cast<float>(i % 7));
                vynbench::AddCurveKey(lCurve, 1.0 + t, static_cast<float>(i % 5) + 1.0f);
            }
        }
    }
    return sBuilt;
}

// The writer of a layout with its takes section timed into pSeconds.
template <class Writer>
class TimedWriter : public Writer {
public:
    TimedWriter(KVynSdkManager& pManager, KVynExporter& pExporter, double& pSeconds)
        : Writer(pManager, pExporter), mSeconds(pSeconds) {}
    bool WriteAnimation(KVynScene& pScene) override {
        auto const lStart = std::chrono::steady_clock::now();
        bool const lResult = Writer::WriteAnimation(pScene);
        mSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
        return lResult;
    }
    using Writer::WriteAnimation;

private:
    double& mSeconds;
};

void WriteScene(benchmark::State& pState, vynbench::WriteForm const& pForm, bool pChain, int pTakes) {
    BuiltScene& lBuilt = SceneOf(pChain, static_cast<int>(pState.range(0)), pTakes);
    std::string const lPath = vynbench::BenchPath("kvynwritervyntakes_bench");
    double lTakeSeconds = 0.0;
    vynbench::WriteTimes const lTimes =
        vynbench::TimeWrites<TimedWriter>(pState, pForm, *lBuilt.mManager, *lBuilt.mScene, lPath, lTakeSeconds);
    pState.counters["takes_ms"] = lTimes.mWrites ? 1000.0 * lTakeSeconds / lTimes.mWrites : 0.0;
    vynbench::ReportWriteRates(pState, lPath, lTimes);
    vynbench::ReportPeakRss(pState);
    remove(lPath.c_str());
}

void Register(char const* pShape, bool pChain, int pCount, int pTakes) {
    for (vynbench::WriteForm const& lForm : vynbench::kWriteForms) {
        vynbench::RegisterWrite(std::string("BM_Takes") + lForm.mName + pShape + "/takes:" + std::to_string(pTakes),
                                pCount, [lForm, pChain, pTakes](benchmark::State& pState) {
                                    WriteScene(pState, lForm, pChain, pTakes);
                                });
    }
}

// Registered shape by shape, size by size, form by form (see SceneOf).
bool RegisterAll() {
    for (bool lChain : {false, true})
        for (int lCount : {12500, 25000, 50000, 100000}) Register(lChain ? "Chain" : "Flat", lChain, lCount, 1);
    for (int lTakes : {1, 2, 4, 8}) Register("FlatTakes", false, 25000, lTakes);
    return true;
}

bool const kRegistered = RegisterAll();

}  // namespace
