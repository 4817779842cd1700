// Making many clashing names unique must stay linear in the number of names.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kernel/strings/krenamingstrategy.h"
#include "kernel/strings/kuniquenameobjectlist.h"

namespace {

// A few base names, each repeated many times, plus some already numbered.
std::vector<std::string> ClashingNames(int pCount) {
    // Three plain bases and two that already end in digits, one after a blank and one with leading
    // zeros, so names that carry a number are exercised too.
    static const char* const kBases[] = {"Cube", "Sphere", "joint", "Cube 12", "Part007"};
    std::vector<std::string> lNames;
    lNames.reserve(static_cast<size_t>(pCount));
    // The bases take turns, so 100000 names hold 20000 copies of each and nearly every name
    // clashes with an earlier one.
    for (int i = 0; i < pCount; ++i) lNames.push_back(kBases[i % 5]);
    return lNames;
}

void BM_NumberRenamingStrategy_Rename(benchmark::State& pState) {
    std::vector<std::string> lNames = ClashingNames(static_cast<int>(pState.range(0)));
    for (auto _ : pState) {
        // A new strategy each pass starts with no names seen; one kept across passes would find
        // even the first of each base already taken.
        KNumberRenamingStrategy lStrategy;
        int lRenamed = 0;
        for (std::string const& lText : lNames) {
            KName lName(lText.c_str());
            lRenamed += lStrategy.Rename(lName) ? 1 : 0;
        }
        benchmark::DoNotOptimize(lRenamed);
    }
    pState.SetItemsProcessed(pState.iterations() * pState.range(0));
}
BENCHMARK(BM_NumberRenamingStrategy_Rename)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_UniqueNameObjectList_AddObject(benchmark::State& pState) {
    std::vector<std::string> lNames = ClashingNames(static_cast<int>(pState.range(0)));
    for (auto _ : pState) {
        KUniqueNameObjectList lList(10, 64);
        size_t lIndex = 0;
        for (std::string const& lName : lNames) {
            // The objects are just distinct non-null numbers cast to pointers, 1 for the first
            // name; nothing here reads through them.
            benchmark::DoNotOptimize(lList.AddObject(lName.c_str(), reinterpret_cast<void const*>(++lIndex)));
        }
    }
    pState.SetItemsProcessed(pState.iterations() * pState.range(0));
}
BENCHMARK(BM_UniqueNameObjectList_AddObject)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Freed names and slots are taken again: remove every other entry, then add back.
void BM_UniqueNameObjectList_RemoveAndReAdd(benchmark::State& pState) {
    std::vector<std::string> lNames = ClashingNames(static_cast<int>(pState.range(0)));
    for (auto _ : pState) {
        pState.PauseTiming();
        KUniqueNameObjectList lList(10, 64);
        std::vector<std::string> lStored;
        lStored.reserve(lNames.size());
        size_t lIndex = 0;
        for (std::string const& lName : lNames) {
            // The list may store a name other than the one asked for, so the returned one is kept
            // for the removal below.
            lStored.push_back(lList.AddObject(lName.c_str(), reinterpret_cast<void const*>(++lIndex)));
        }
        pState.ResumeTiming();
        for (size_t i = 0; i < lStored.size(); i += 2) {
            // Entry i was added with the pointer value i + 1, so the same pair is named again:
            // entry 2 goes with 3.
            lList.RemoveObject(lStored[i].c_str(), reinterpret_cast<void const*>(i + 1));
        }
        for (size_t i = 0; i < lStored.size(); i += 2) {
            // The base name is offered here, not the stored one, so the list has to work out a
            // unique name once more.
            benchmark::DoNotOptimize(lList.AddObject(lNames[i].c_str(), reinterpret_cast<void const*>(i + 1)));
        }
    }
    // Half the entries are removed and as many added back, so 100000 names make 50000 + 50000
    // timed operations.
    pState.SetItemsProcessed(pState.iterations() * pState.range(0));
}
BENCHMARK(BM_UniqueNameObjectList_RemoveAndReAdd)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
