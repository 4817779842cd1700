// Characters at two sizes (100 and 1k): creating them with every one of the
// 191 slots bound to a node (each character builds its property set once),
// assigning each onto a fresh character, and destroying them. Time per
// character should stay flat from 100 to 1k; the bytes counter reports what
// one character holds with its property set and link records.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "character/kvyncharacter.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"

// uordblks counts heap bytes in use across the whole process, so a single reading means little;
// callers subtract two of them to get what the code in between left allocated.
static int64_t LiveBytes() { return static_cast<int64_t>(mallinfo2().uordblks); }

namespace {

using vynsdk_400::KVynCharacter;
using vynsdk_400::KVynCharacterLink;
using vynsdk_400::KVynNode;
using vynsdk_400::KVynSdkManager;

// Entry i is the node meant for slot i. The nodes are created through the manager and nothing here
// deletes them, so the manager has to outlive the use of the returned pointers.
std::vector<KVynNode*> MakeSkeleton(KVynSdkManager& pManager) {
    std::vector<KVynNode*> lNodes;
    for (int i = 0; i < KVynCharacter::kCharacterNodeCount; ++i)
        lNodes.push_back(pManager.CreateKVynNode(("Bone" + std::to_string(i)).c_str()));
    return lNodes;
}

// One link record serves for all slots, and only its mNode is set before each call. pNodes needs
// at least kCharacterNodeCount entries, because the index is not checked.
void Bind(KVynCharacter& pCharacter, std::vector<KVynNode*> const& pNodes) {
    KVynCharacterLink lLink;
    for (int i = 0; i < KVynCharacter::kCharacterNodeCount; ++i) {
        lLink.mNode = pNodes[static_cast<size_t>(i)];
        pCharacter.SetCharacterLink(i, lLink, true);
    }
}

void BM_CreateBoundCharacters(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    std::vector<KVynNode*> const lNodes = MakeSkeleton(lManager);
    double lBytes = 0.0;
    for (auto _ : pState) {
        std::vector<std::unique_ptr<KVynCharacter>> lCharacters;
        // lCharacters is still empty here, so the growth of its pointer buffer is counted along
        // with the characters: at n = 1000 that adds at least 8 bytes per character with 64-bit
        // pointers.
        int64_t const lBefore = LiveBytes();
        for (int i = 0; i < n; ++i) {
            lCharacters.emplace_back(new KVynCharacter(lManager, ("Constraint::C" + std::to_string(i)).c_str()));
            Bind(*lCharacters.back(), lNodes);
        }
        lBytes = static_cast<double>(LiveBytes() - lBefore) / n;
        pState.PauseTiming();
        lCharacters.clear();
        pState.ResumeTiming();
    }
    pState.counters["bytes_per_character"] = lBytes;
    // With these flags the library reports the time divided by n times the iterations, in seconds
    // per character: 100 characters built in 0.05 s give 0.0005.
    pState.counters["per_character"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

void BM_CopyBoundCharacters(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    std::vector<KVynNode*> const lNodes = MakeSkeleton(lManager);
    std::vector<std::unique_ptr<KVynCharacter>> lSources;
    for (int i = 0; i < n; ++i) {
        lSources.emplace_back(new KVynCharacter(lManager, ("Constraint::S" + std::to_string(i)).c_str()));
        Bind(*lSources.back(), lNodes);
    }
    for (auto _ : pState) {
        pState.PauseTiming();
        // New targets are built untimed in each iteration, so the timed assignment meets fresh
        // characters rather than copies left bound by the pass before.
        std::vector<std::unique_ptr<KVynCharacter>> lCopies;
        for (int i = 0; i < n; ++i)
            lCopies.emplace_back(new KVynCharacter(lManager, ("Constraint::D" + std::to_string(i)).c_str()));
        pState.ResumeTiming();
        for (int i = 0; i < n; ++i) *lCopies[static_cast<size_t>(i)] = *lSources[static_cast<size_t>(i)];
        pState.PauseTiming();
        lCopies.clear();
        pState.ResumeTiming();
    }
    pState.counters["per_character"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

void BM_DestroyBoundCharacters(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    std::vector<KVynNode*> const lNodes = MakeSkeleton(lManager);
    for (auto _ : pState) {
        pState.PauseTiming();
        std::vector<std::unique_ptr<KVynCharacter>> lCharacters;
        for (int i = 0; i < n; ++i) {
            lCharacters.emplace_back(new KVynCharacter(lManager, ("Constraint::C" + std::to_string(i)).c_str()));
            Bind(*lCharacters.back(), lNodes);
        }
        pState.ResumeTiming();
        // Only this clear is timed. The manager is declared earlier and outlives the vector, so
        // the characters are destroyed while the nodes they are bound to still exist.
        lCharacters.clear();
    }
    pState.counters["per_character"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

}  // namespace

// Iterations(1) fixes a single pass, so each figure rests on one run over n characters.
BENCHMARK(BM_CreateBoundCharacters)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CopyBoundCharacters)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DestroyBoundCharacters)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
