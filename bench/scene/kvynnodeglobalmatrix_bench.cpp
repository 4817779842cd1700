// Node world matrices and pivot conversion at two sizes (10k and 100k
// nodes), on a balanced tree (fan-out 4) and on one chain as deep as the
// tree is large: one forced world matrix for the whole tree, cached
// translation, rotation and scaling reads of every node, and both pivot
// conversions over a tree whose nodes all have an active pivot. Time per
// node should stay flat from 10k to 100k and from balanced to deep.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"

namespace {

using vynsdk_400::KVynNode;
using vynsdk_400::KVynSdkManager;

enum EShape { eBalanced = 0, eDeep = 1 };

// One tree at a time: building 100k nodes costs far more than what is
// measured, so the benchmarks of one tree run one after the other on it.
struct Tree {
    int64_t mCount = 0;
    int mShape = -1;
    std::unique_ptr<KVynSdkManager> mManager;
    std::vector<KVynNode*> mNodes;
};

Tree& GetTree(int64_t pCount, int pShape) {
    static Tree sTree;
    if (sTree.mCount == pCount && sTree.mShape == pShape) return sTree;
    sTree.mNodes.clear();
    sTree.mManager.reset();
    sTree.mManager.reset(new KVynSdkManager);
    sTree.mCount = pCount;
    sTree.mShape = pShape;
    for (int64_t i = 0; i < pCount; ++i) {
        KVynNode* lNode = sTree.mManager->CreateKVynNode(("N" + std::to_string(i)).c_str());
        lNode->SetDefaultT(KVynVector4(1, 0, 0, 0));
        lNode->SetDefaultR(KVynVector4(0, 0, 5, 0));
        lNode->SetPivotState(KVynNode::kSourcePivotSet, KVynNode::kPivotActive);
        lNode->SetRotationPivot(KVynNode::kSourcePivotSet, KVynVector4(0, 1, 0, 0));
        lNode->SetPreRotation(KVynNode::kSourcePivotSet, KVynVector4(10, 0, 0, 0));
        sTree.mNodes.push_back(lNode);
    }
    // Bottom-up, so each link moves a single node.
    std::vector<KVynNode*>& n = sTree.mNodes;
    if (pShape == eBalanced) {
        for (size_t i = n.size() - 1; i > 0; --i) n[(i - 1) / 4]->AddChild(n[i]);
    } else {
        for (size_t i = n.size() - 1; i > 0; --i) n[i - 1]->AddChild(n[i]);
    }
    return sTree;
}

void Label(benchmark::State& pState) { pState.SetLabel(pState.range(1) == eBalanced ? "balanced" : "deep"); }

// The deepest node asks: the root search and the whole tree.
void BM_ForcedGlobalMatrix(benchmark::State& pState) {
    Tree& lTree = GetTree(pState.range(0), static_cast<int>(pState.range(1)));
    KVynNode* lLast = lTree.mNodes.back();
    for (auto _ : pState) benchmark::DoNotOptimize(&lLast->GetGlobalMatrix(KVynNode::kSourcePivotSet, true));
    pState.SetItemsProcessed(pState.iterations() * pState.range(0));
    Label(pState);
}

void BM_CachedGlobalTRS(benchmark::State& pState) {
    Tree& lTree = GetTree(pState.range(0), static_cast<int>(pState.range(1)));
    lTree.mNodes.front()->GetGlobalMatrix(KVynNode::kSourcePivotSet, true);
    for (auto _ : pState) {
        double lSum = 0.0;
        for (KVynNode* lNode : lTree.mNodes) {
            lSum += lNode->GetGlobalT(KVynNode::kSourcePivotSet)[0];
            lSum += lNode->GetGlobalR(KVynNode::kSourcePivotSet)[0];
            lSum += lNode->GetGlobalS(KVynNode::kSourcePivotSet)[0];
        }
        benchmark::DoNotOptimize(lSum);
    }
    pState.SetItemsProcessed(pState.iterations() * pState.range(0));
    Label(pState);
}

// Every node has a pivot and a pre-rotation to move: the converter runs
// once per node (on default values only, the curves have no keys).
void BM_ConvertPivotAnimationRecursive(benchmark::State& pState) {
    Tree& lTree = GetTree(pState.range(0), static_cast<int>(pState.range(1)));
    for (KVynNode* lNode : lTree.mNodes) lNode->GetPropertySet()->RotationActiveSet(true);
    for (auto _ : pState) lTree.mNodes.front()->ConvertPivotAnimationRecursive(KVynNode::kDestinationPivotSet, 30.0);
    pState.SetItemsProcessed(pState.iterations() * pState.range(0));
    Label(pState);
}

void BM_ConvertPivotAnimation(benchmark::State& pState) {
    Tree& lTree = GetTree(pState.range(0), static_cast<int>(pState.range(1)));
    for (auto _ : pState) lTree.mNodes.front()->ConvertPivotAnimation(KVynNode::kDestinationPivotSet, 30.0);
    pState.SetItemsProcessed(pState.iterations() * pState.range(0));
    Label(pState);
}

// Registered tree by tree, so that each tree is built once.
int Register() {
    for (int64_t lCount : {10000, 100000}) {
        for (int lShape : {eBalanced, eDeep}) {
            benchmark::RegisterBenchmark("BM_ForcedGlobalMatrix", BM_ForcedGlobalMatrix)
                ->Args({lCount, lShape})
                ->Unit(benchmark::kMillisecond)
                ->Iterations(10);
            benchmark::RegisterBenchmark("BM_CachedGlobalTRS", BM_CachedGlobalTRS)
                ->Args({lCount, lShape})
                ->Unit(benchmark::kMillisecond)
                ->Iterations(10);
            benchmark::RegisterBenchmark("BM_ConvertPivotAnimationRecursive",
                                         BM_ConvertPivotAnimationRecursive)
                ->Args({lCount, lShape})
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
            benchmark::RegisterBenchmark("BM_ConvertPivotAnimation", BM_ConvertPivotAnimation)
                ->Args({lCount, lShape})
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
        }
    }
    return 0;
}

int const gRegistered = Register();

}  // namespace
