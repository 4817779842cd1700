// Growth of the object registry: each case runs at N and 10N so a quadratic
// path shows as a 100x step instead of 10x.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "object/kobjectregistry.h"

namespace {

class Nothing : public IKObject {
public:
    void* IQuery(unsigned long, int) override { return nullptr; }
    void Destroy(int) override { delete this; }
};

IKObject* CreateNothing(IKObject*, char const*, void*) { return new Nothing; }

std::vector<std::string> Names(int pCount) {
    std::vector<std::string> lNames;
    for (int i = 0; i < pCount; ++i) lNames.push_back("entry" + std::to_string((i * 7919) % pCount));
    return lNames;
}

// Register N names in one group, each followed by a lookup (the sets sort
// on demand, so this is the worst case), then unregister them all.
void BM_RegisterLookupUnregister(benchmark::State& pState) {
    std::vector<std::string> lNames = Names(static_cast<int>(pState.range(0)));
    for (auto _ : pState) {
        for (std::string const& lName : lNames) {
            Object_Register("Bench/Group", lName.c_str(), "", CreateNothing, true, "", HdlKObject());
            benchmark::DoNotOptimize(Object_GetEntryIndex(Object_GetGroupIndex("Bench/Group"), lName.c_str()));
        }
        for (std::string const& lName : lNames) Object_Unregister("Bench/Group", lName.c_str(), 0);
    }
    Object_UnregisterAll();
    pState.SetItemsProcessed(pState.iterations() * static_cast<int64_t>(lNames.size()));
}
BENCHMARK(BM_RegisterLookupUnregister)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Create through N registered entries by name.
void BM_CreateByName(benchmark::State& pState) {
    std::vector<std::string> lNames = Names(static_cast<int>(pState.range(0)));
    for (std::string const& lName : lNames)
        Object_Register("Bench", lName.c_str(), "", CreateNothing, true, "", HdlKObject());
    for (auto _ : pState)
        for (std::string const& lName : lNames) Object_Create("Bench", lName.c_str(), nullptr, "", nullptr, 0)->Destroy(0);
    Object_UnregisterAll();
    pState.SetItemsProcessed(pState.iterations() * static_cast<int64_t>(lNames.size()));
}
BENCHMARK(BM_CreateByName)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A long chain of one name: appending goes straight to the chain's end.
void BM_LongChain(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    for (auto _ : pState) {
        for (int i = 0; i < lCount; ++i) Object_Register("Chain", "n", "", CreateNothing, true, "", HdlKObject());
        Object_UnregisterAll();
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_LongChain)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
