// Control sets and control-set plugs at two sizes (64 and 512 rigs, each
// with its own 191 nodes): binding every link, effector and first
// auxiliary slot and resetting them, and a rig carried into a plug and back.
// Time per rig should stay flat from 64 to 512; the bytes counter reports
// what one plug holds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "character/kvyncontrolset.h"
#include "character/kvyncontrolsetplug.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

static int64_t LiveBytes() { return static_cast<int64_t>(mallinfo2().uordblks); }

namespace {

using vynsdk_400::KVynControlSet;
using vynsdk_400::KVynControlSetLink;
using vynsdk_400::KVynControlSetPlug;
using vynsdk_400::KVynEffector;
using vynsdk_400::KVynNode;
using vynsdk_400::KVynScene;
using vynsdk_400::KVynSdkManager;

// Member order matters: mManager comes first because the initialiser of mScene calls it, and mSets
// comes last, so the control sets are destroyed before the manager whose nodes they refer to.
struct Rigs {
    explicit Rigs(int pCount) : mScene(mManager.CreateKVynScene()) {
        mNodes.resize(static_cast<size_t>(pCount));
        // Each rig gets nodes of its own, named by rig and index, such as R2N17, so no node is
        // bound in two rigs.
        for (int r = 0; r < pCount; ++r)
            for (int i = 0; i < KVynControlSet::kCharacterNodeCount; ++i)
                mNodes[static_cast<size_t>(r)].push_back(
                    mManager.CreateKVynNode(("R" + std::to_string(r) + "N" + std::to_string(i)).c_str()));
        for (int r = 0; r < pCount; ++r) mSets.emplace_back(new KVynControlSet);
    }

    // Puts node i in link slot i, then uses the low-numbered nodes again for the effectors and
    // nodes from 50 up for their auxiliary slots: effector 3 gets node 3 and auxiliary node 53. A
    // rig needs at least kEffectorCount + 50 nodes, as the indexes are not checked.
    void Bind(int pRig) {
        KVynControlSet& lSet = *mSets[static_cast<size_t>(pRig)];
        std::vector<KVynNode*> const& lNodes = mNodes[static_cast<size_t>(pRig)];
        for (int i = 0; i < KVynControlSet::kCharacterNodeCount; ++i) {
            KVynControlSetLink lLink;
            lLink.mNode = lNodes[static_cast<size_t>(i)];
            lSet.SetControlSetLink(i, lLink);
        }
        for (int i = 0; i < KVynControlSet::kEffectorCount; ++i) {
            KVynEffector lEffector;
            lEffector.mNode = lNodes[static_cast<size_t>(i)];
            lSet.SetEffector(i, lEffector);
            lSet.SetEffectorAux(i, lNodes[static_cast<size_t>(i + 50)], 1);
        }
    }

    KVynSdkManager mManager;
    KVynScene* mScene;
    std::vector<std::vector<KVynNode*>> mNodes;
    std::vector<std::unique_ptr<KVynControlSet>> mSets;
};

void BM_ControlSetBindAndReset(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    Rigs lRigs(n);
    for (auto _ : pState) {
        // Binding and resetting are both timed. The reset of all rigs ends the pass, so the next
        // one starts from reset sets instead of overwriting bound ones.
        for (int r = 0; r < n; ++r) lRigs.Bind(r);
        for (int r = 0; r < n; ++r) lRigs.mSets[static_cast<size_t>(r)]->Reset();
    }
    pState.counters["per_rig"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ControlSetPlugRoundTrip(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    Rigs lRigs(n);
    for (int r = 0; r < n; ++r) lRigs.Bind(r);
    int64_t const lBefore = LiveBytes();
    for (int r = 0; r < n; ++r) lRigs.mScene->CreateControlSetPlug(("Rig" + std::to_string(r)).c_str());
    // Taken before the first ToPlug, so this is the size of plugs as created, with whatever the
    // scene keeps for them, and nothing a later transfer may allocate.
    double const lBytes = static_cast<double>(LiveBytes() - lBefore) / n;
    for (auto _ : pState) {
        for (int r = 0; r < n; ++r) {
            KVynControlSetPlug* lPlug = lRigs.mScene->GetControlSetPlug(r);
            // The set is first source and then target, so each pass starts from what the pass
            // before read back; the sets are bound only once, ahead of the loop.
            lRigs.mSets[static_cast<size_t>(r)]->ToPlug(lPlug);
            lRigs.mSets[static_cast<size_t>(r)]->FromPlug(lPlug);
        }
    }
    pState.counters["bytes_per_plug"] = lBytes;
    pState.counters["per_rig"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ControlSetBindAndReset)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlSetPlugRoundTrip)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);
