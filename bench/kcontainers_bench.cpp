// Growth and lookup costs of the kernel containers and strings.
#include <benchmark/benchmark.h>

#include <string>

#include "kernel/karraytemplate.h"
#include "kernel/kcharptrset.h"
#include "kernel/kset.h"
#include "kernel/kstring.h"

// Times the growth of an array, a string and two keyed sets, each container made anew inside the
// timed loop so that it grows from its starting size every pass. The element count is handed to
// the library as N, from which it fits a growth rate over the sizes run.
static void BM_ArrayAdd(benchmark::State& pState) {
    for (auto lUnused : pState) {
        KArrayTemplate<int> lArray(16);
        for (int i = 0; i < pState.range(0); ++i) lArray.Add(i);
        benchmark::DoNotOptimize(lArray.GetArray());
    }
    pState.SetComplexityN(pState.range(0));
}
BENCHMARK(BM_ArrayAdd)->Range(1 << 10, 1 << 20)->Complexity();

static void BM_StringAppend(benchmark::State& pState) {
    for (auto lUnused : pState) {
        KString lText;
        for (int i = 0; i < pState.range(0); ++i) lText += 'x';
        benchmark::DoNotOptimize(lText.ToChars());
    }
    pState.SetComplexityN(pState.range(0));
}
BENCHMARK(BM_StringAppend)->Range(1 << 10, 1 << 20)->Complexity();

static void BM_SetAddThenGet(benchmark::State& pState) {
    for (auto lUnused : pState) {
        KSet lSet(20);
        int lCount = static_cast<int>(pState.range(0));
        // 7919 is an odd prime and the sizes are powers of two, so the keys are a permutation of 0
        // to lCount - 1: for 1024 they begin 0, 751, 478. The largest product, near 262143 * 7919,
        // still fits a 32-bit int.
        for (int i = 0; i < lCount; ++i) lSet.Add(static_cast<uintptr_t>((i * 7919) % lCount), 1);
        for (int i = 0; i < lCount; ++i) benchmark::DoNotOptimize(lSet.Get(static_cast<uintptr_t>(i)));
    }
    pState.SetComplexityN(pState.range(0));
}
BENCHMARK(BM_SetAddThenGet)->Range(1 << 10, 1 << 18)->Complexity();

static void BM_NameSetInterleaved(benchmark::State& pState) {
    int lCount = static_cast<int>(pState.range(0));
    for (auto lUnused : pState) {
        KCharPtrSet lSet(16);
        for (int i = 0; i < lCount; ++i) {
            std::string lName = "n" + std::to_string((i * 7919) % lCount);
            lSet.Add(lName.c_str(), 1);
            benchmark::DoNotOptimize(lSet.Get(lName.c_str()));
        }
    }
    pState.SetComplexityN(pState.range(0));
}
BENCHMARK(BM_NameSetInterleaved)->Range(1 << 8, 1 << 14)->Complexity();
