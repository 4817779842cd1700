// The character writers over scenes of characters with every one of their
// 191 slots bound to a node of the scene (a chain of 191 nodes shared by
// all), each character driven by the one before it, in the version-6
// binary, text and enciphered forms and the version-5 binary form: the time
// of one write, the file size and the peak resident size, at 250 and 1000
// characters so the growth shows. Only the write is timed; each benchmark
// builds its scene first and frees it before it returns (a scene left to
// the end of the process would outlive objects it needs).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/nativewritebench.h"
#include "character/kvyncharacter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

struct BuiltScene {
    std::unique_ptr<KVynSdkManager> mManager;
    KVynScene* mScene = nullptr;
};

void Build(BuiltScene& pBuilt, int pCount) {
    pBuilt.mManager.reset(new KVynSdkManager);
    pBuilt.mScene = pBuilt.mManager->CreateKVynScene();
    KVynNode* lNodes[KVynCharacter::kCharacterNodeCount];
    KVynNode* lParent = pBuilt.mScene->GetRootNode();
    for (int i = 0; i < KVynCharacter::kCharacterNodeCount; ++i) {
        lNodes[i] = pBuilt.mManager->CreateKVynNode(("Slot" + std::to_string(i)).c_str());
        lParent->AddChild(lNodes[i]);
        lParent = lNodes[i];
    }
    for (int c = 0; c < pCount; ++c) {
        int const lIndex = pBuilt.mScene->CreateCharacter(("Character" + std::to_string(c)).c_str());
        KVynCharacter* lCharacter = pBuilt.mScene->GetCharacter(lIndex);
        if (!lCharacter) continue;
        KVynCharacterLink lLink;
        for (int i = 0; i < KVynCharacter::kCharacterNodeCount; ++i) {
            lLink.mNode = lNodes[i];
            lLink.mOffsetT = KVynVector4(i, c, 0.5, 1.0);
            lCharacter->SetCharacterLink(i, lLink, true);
        }
        // Each input is looked up among all characters.
        if (c > 0) lCharacter->SetInput(KVynCharacter::eCharacterInput, pBuilt.mScene->GetCharacter(c - 1));
    }
}

void WriteCharacters(benchmark::State& pState, int pLayout, int pMode) {
    int const lCount = static_cast<int>(pState.range(0));
    BuiltScene lBuilt;
    Build(lBuilt, lCount);
    std::string const lPath = vynbench::BenchPath("kvynwritervyncharacters_bench");
    vynbench::WriteTimes const lTimes =
        vynbench::TimeWrites(pState, {"", pLayout, pMode, false}, *lBuilt.mManager, *lBuilt.mScene, lPath);
    pState.counters["ms_per_write"] = lTimes.PerWrite() * 1000.0;
    pState.counters["us_per_character"] = lCount ? lTimes.PerWrite() * 1e6 / lCount : 0.0;
    pState.counters["file_mb"] = static_cast<double>(vynbench::FileSize(lPath)) / (1024.0 * 1024.0);
    vynbench::ReportPeakRss(pState);
    remove(lPath.c_str());
}

void BM_Characters6Binary(benchmark::State& pState) { WriteCharacters(pState, 6, 1); }
void BM_Characters6Text(benchmark::State& pState) { WriteCharacters(pState, 6, 0); }
void BM_Characters6Enciphered(benchmark::State& pState) { WriteCharacters(pState, 6, 2); }
void BM_Characters5Binary(benchmark::State& pState) { WriteCharacters(pState, 5, 1); }

}  // namespace

BENCHMARK(BM_Characters6Binary)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Characters6Text)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Characters6Enciphered)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Characters5Binary)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);
