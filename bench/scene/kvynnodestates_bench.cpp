// The take path of node transforms at two sizes (10k and 100k nodes), on a
// balanced tree (fan-out 4) and on one chain as deep as the tree is large.
// Every node has T, R and S animated in a second take. Measured: frames of
// local states from the take with the writers' stamp protocol and a
// global state for every node; the global take matrix of every node at a
// fresh time; the bad-scale finder over the tree. Time per node should
// stay flat from 10k to 100k and between the two shapes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodefinderbadscale.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

namespace {

using vynsdk_400::KVynNode;
using vynsdk_400::KVynNodeFinderBadScale;
using vynsdk_400::KVynSdkManager;
using vynsdk_400::KVynTakeNode;

enum EShape { eBalanced = 0, eDeep = 1 };

KTime Frame(int pFrame) {
    KTime lTime;
    lTime.SetSecondDouble(pFrame / 24.0);
    return lTime;
}

void AddKey(KFCurve* pCurve, KTime pTime, float pValue) {
    KFCurveKey lKey;
    lKey.Init();
    lKey.Set(pTime, pValue);
    pCurve->KeyModifyBegin();
    pCurve->KeyAdd(pTime, lKey);
    pCurve->KeyModifyEnd();
}

// One tree at a time: building 100k nodes takes long and much memory, so
// consecutive benchmarks of the same size and shape share it.
struct Tree {
    std::unique_ptr<KVynSdkManager> mManager;
    std::vector<KVynNode*> mNodes;  // parents before children
    int mSize = 0;
    EShape mShape = eBalanced;

    void Prepare(int pSize, EShape pShape) {
        if (mManager && mSize == pSize && mShape == pShape) return;
        mNodes.clear();
        mManager.reset(new KVynSdkManager);
        mNodes.reserve(static_cast<size_t>(pSize));
        for (int i = 0; i < pSize; ++i) {
            KVynNode* lNode = mManager->CreateKVynNode(("N" + std::to_string(i)).c_str());
            if (i > 0) mNodes[pShape == eDeep ? static_cast<size_t>(i - 1) : static_cast<size_t>((i - 1) / 4)]->AddChild(lNode);
            mNodes.push_back(lNode);
            // Translation, rotation and scaling animated over 100 frames.
            KVynTakeNode* lTake = lNode->CreateTakeNode("Take 1");
            lNode->SetCurrentTakeNode("Take 1");
            KFCurve* const lCurves[9] = {lTake->GetTranslationX(),   lTake->GetTranslationY(),
                                         lTake->GetTranslationZ(),   lTake->GetEulerRotationX(),
                                         lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
                                         lTake->GetScaleX(),         lTake->GetScaleY(),
                                         lTake->GetScaleZ()};
            for (int c = 0; c < 9; ++c) {
                float const lBase = c >= 6 ? 1.0f : 0.0f;
                AddKey(lCurves[c], Frame(0), lBase);
                AddKey(lCurves[c], Frame(50), lBase + 0.01f * static_cast<float>(c + 1));
                AddKey(lCurves[c], Frame(100), lBase);
            }
        }
        mSize = pSize;
        mShape = pShape;
    }
};

// Never destroyed: the scene model must not be torn down during static
// destruction, after the kernel it relies on; the process exit frees it.
Tree& gTree = *new Tree;

void SetPerNode(benchmark::State& pState, int64_t pCount) {
    pState.counters["per_node"] = benchmark::Counter(static_cast<double>(pCount),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// 100 frames: local states from the take, the root's world matrix, the
// stamps, then the global state of every node.
void BM_StampedFrames(benchmark::State& pState) {
    gTree.Prepare(static_cast<int>(pState.range(0)), static_cast<EShape>(pState.range(1)));
    KVynNode* lRoot = gTree.mNodes.front();
    KVynXMatrix const lWorld;
    int lFrame = 0;
    for (auto _ : pState) {
        for (int f = 0; f < 100; ++f, ++lFrame) {
            lRoot->SetLocalStateFromCurrentTake(Frame(lFrame % 100), true);
            lRoot->SetGlobalState(lWorld);
            lRoot->SetGlobalStateId(0, true);
            lRoot->SetGlobalStateId(1, false);
            for (KVynNode* lNode : gTree.mNodes) lNode->ComputeGlobalState(1, false);
        }
        benchmark::DoNotOptimize(gTree.mNodes.back()->GetGlobalState().Get(3, 0));
    }
    SetPerNode(pState, static_cast<int64_t>(gTree.mNodes.size()) * 100);
}

// Every node's global take matrix at a time no cache holds yet.
void BM_GlobalFromCurrentTake(benchmark::State& pState) {
    gTree.Prepare(static_cast<int>(pState.range(0)), static_cast<EShape>(pState.range(1)));
    int lFrame = 0;
    for (auto _ : pState) {
        KTime const lTime = Frame(lFrame++ % 100) + KTime(1);
        for (KVynNode* lNode : gTree.mNodes) benchmark::DoNotOptimize(lNode->GetGlobalFromCurrentTake(lTime).Get(3, 0));
    }
    SetPerNode(pState, static_cast<int64_t>(gTree.mNodes.size()));
}

// The static and the sampled scan (100 frames of keys) of every node.
void BM_BadScaleFinder(benchmark::State& pState) {
    gTree.Prepare(static_cast<int>(pState.range(0)), static_cast<EShape>(pState.range(1)));
    KVynNodeFinderBadScale lFinder;
    for (auto _ : pState) {
        lFinder.Reset();
        benchmark::DoNotOptimize(lFinder.Apply(*gTree.mNodes.front()).GetCount());
    }
    SetPerNode(pState, static_cast<int64_t>(gTree.mNodes.size()));
}

// Grouped by tree so that each tree is built once.
void Register() {
    for (int lSize : {10000, 100000})
        for (int lShape : {eBalanced, eDeep}) {
            benchmark::RegisterBenchmark("BM_StampedFrames", BM_StampedFrames)
                ->Args({lSize, lShape})
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_GlobalFromCurrentTake", BM_GlobalFromCurrentTake)
                ->Args({lSize, lShape})
                ->Iterations(5)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_BadScaleFinder", BM_BadScaleFinder)
                ->Args({lSize, lShape})
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
}

int const gRegistered = (Register(), 0);

}  // namespace
