// The stand-in host alone: creating and finding nodes (flat, one shared
// name, a deep chain) and tokenizing command text, each by doublings so a
// growth worse than linear shows. Counters: host calls per node, which
// must stay flat.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vesk/mfndagnode.h"
#include "vesk/mitdag.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"

namespace {

void Fresh() {
    vesk::ResetSession();
    vesk::SetRecording(false);
}

// N transforms with distinct names, then each found by its name.
void BM_CreateAndFindNodes(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    for (auto _ : pState) {
        pState.PauseTiming();
        Fresh();
        pState.ResumeTiming();
        MFnDagNode lFn;
        for (int i = 0; i < lCount; ++i) lFn.create("transform", "node" + std::to_string(i));
        for (int i = 0; i < lCount; ++i) {
            MSelectionList lList;
            lList.add("node" + std::to_string(i));
            benchmark::DoNotOptimize(lList.length());
        }
    }
    pState.counters["calls_per_node"] = static_cast<double>(vesk::TotalApiCalls()) / lCount;
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_CreateAndFindNodes)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// N transforms asking for one name: each takes the next free number.
void BM_CreateSameName(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    for (auto _ : pState) {
        pState.PauseTiming();
        Fresh();
        pState.ResumeTiming();
        MFnDagNode lFn;
        for (int i = 0; i < lCount; ++i) lFn.create("transform", "null");
        benchmark::DoNotOptimize(lFn.name());
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_CreateSameName)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A chain N deep: built, walked with the DAG iterator, its leaf found by
// its partial name.
void BM_DeepChain(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    for (auto _ : pState) {
        pState.PauseTiming();
        Fresh();
        pState.ResumeTiming();
        MFnDagNode lFn;
        MObject lParent;
        for (int i = 0; i < lCount; ++i) lParent = lFn.create("transform", "c" + std::to_string(i), lParent);
        size_t lSeen = 0;
        for (MItDag lIt; !lIt.isDone(); lIt.next()) ++lSeen;
        MSelectionList lList;
        lList.add("c" + std::to_string(lCount - 1));
        benchmark::DoNotOptimize(lSeen);
    }
    pState.counters["calls_per_node"] = static_cast<double>(vesk::TotalApiCalls()) / lCount;
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_DeepChain)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same number of plain hash-map inserts and node allocations, without
// the host: the machine's own growth, to read the host's figures against.
void BM_ReferenceHashInserts(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    struct Plain {
        std::string name;
        std::vector<uint32_t> parents, children;
    };
    for (auto _ : pState) {
        std::unordered_map<std::string, std::vector<uint32_t>> lByName;
        std::vector<std::unique_ptr<Plain>> lNodes;
        for (int i = 0; i < lCount; ++i) {
            std::string lName = "node" + std::to_string(i);
            lByName[lName].push_back(static_cast<uint32_t>(i));
            lNodes.emplace_back(new Plain{lName, {0u}, {}});
        }
        for (int i = 0; i < lCount; ++i) benchmark::DoNotOptimize(lByName.find("node" + std::to_string(i)));
        pState.PauseTiming();
        lNodes.clear();
        lByName.clear();
        pState.ResumeTiming();
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_ReferenceHashInserts)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Tokenizing command text of 128 KiB to 1 MiB.
void BM_Tokenize(benchmark::State& pState) {
    size_t const lBytes = static_cast<size_t>(pState.range(0));
    std::string lText;
    const std::string lPiece =
        "confirmDialog -t \"VYN Export Warning\" -m \"a \\\"quoted\\\" line\\nnext;line\" -b \"Ok\"; setAttr |a|b.translateX -3.5e2; "
        "$v = `ls -sl`; setChannelBoxVisible(1);\n";
    while (lText.size() < lBytes) lText += lPiece;
    std::vector<vesk::Token> lTokens;
    for (auto _ : pState) {
        bool lOk = vesk::Tokenize(lText, lTokens);
        benchmark::DoNotOptimize(lOk);
    }
    pState.counters["tokens"] = static_cast<double>(lTokens.size());
    pState.SetBytesProcessed(static_cast<int64_t>(pState.iterations() * lText.size()));
}
BENCHMARK(BM_Tokenize)->RangeMultiplier(2)->Range(128 << 10, 1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
