// Growth and lookup costs of the kernel containers and strings.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/containers/karraytemplate.h"
#include "kernel/containers/kcharptrset.h"
#include "kernel/containers/kset.h"
#include "kernel/strings/kstring.h"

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

// "name" + (i * 7919 mod n) for i below n: distinct names in a scrambled order
// (7919 is a prime that divides none of the sizes run).
static std::vector<std::string> ScrambledNames(int pCount) {
    std::vector<std::string> lNames;
    lNames.reserve(static_cast<size_t>(pCount));
    for (int i = 0; i < pCount; ++i) lNames.push_back("name" + std::to_string((static_cast<int64_t>(i) * 7919) % pCount));
    return lNames;
}

// n adds, each followed by a lookup of the name just added (with its index),
// so every lookup finds fresh entries to fold into the sorted order. The
// per-size times show the growth rate: n·log n would be ~10x per 10x size.
static void BM_NameSetInterleavedAddGet(benchmark::State& pState) {
    int lCount = static_cast<int>(pState.range(0));
    std::vector<std::string> lNames = ScrambledNames(lCount);
    for (auto lUnused : pState) {
        KCharPtrSet lSet(16);
        for (int i = 0; i < lCount; ++i) {
            lSet.Add(lNames[static_cast<size_t>(i)].c_str(), 1);
            int lIndex = -1;
            benchmark::DoNotOptimize(lSet.Get(lNames[static_cast<size_t>(i)].c_str(), &lIndex));
        }
    }
    pState.SetComplexityN(pState.range(0));
}
BENCHMARK(BM_NameSetInterleavedAddGet)->Arg(16000)->Arg(160000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();

static void BM_SetInterleavedAddGet(benchmark::State& pState) {
    int lCount = static_cast<int>(pState.range(0));
    for (auto lUnused : pState) {
        KSet lSet(16);
        for (int i = 0; i < lCount; ++i) {
            uintptr_t lKey = static_cast<uintptr_t>((static_cast<int64_t>(i) * 7919) % lCount);
            lSet.Add(lKey, 1);
            int lIndex = -1;
            benchmark::DoNotOptimize(lSet.Get(lKey, &lIndex));
        }
    }
    pState.SetComplexityN(pState.range(0));
}
BENCHMARK(BM_SetInterleavedAddGet)->Arg(16000)->Arg(160000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();

// The same adds with all lookups after them: one sort.
static void BM_NameSetAddThenGet(benchmark::State& pState) {
    int lCount = static_cast<int>(pState.range(0));
    std::vector<std::string> lNames = ScrambledNames(lCount);
    for (auto lUnused : pState) {
        KCharPtrSet lSet(16);
        for (int i = 0; i < lCount; ++i) lSet.Add(lNames[static_cast<size_t>(i)].c_str(), 1);
        for (int i = 0; i < lCount; ++i) benchmark::DoNotOptimize(lSet.Get(lNames[static_cast<size_t>(i)].c_str()));
    }
    pState.SetComplexityN(pState.range(0));
}
BENCHMARK(BM_NameSetAddThenGet)->Arg(16000)->Arg(160000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
