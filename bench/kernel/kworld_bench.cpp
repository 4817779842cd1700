// Index allocation of a world under churn: with many registered entries the
// lowest free index must be found without walking the bits from 0, and a
// state with many children must drop one without a search.
#include <benchmark/benchmark.h>

#include <vector>

#include "object/kevaluateinfo.h"
#include "object/kworld.h"

namespace {

void BM_IndexChurn(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    KWorldIndexAllocator lAllocator;
    for (int i = 0; i < lCount; ++i) lAllocator.Allocate();
    int lNext = 0;
    for (auto _ : pState) {
        // Free one index near the top half and take the lowest free again.
        int lIndex = lCount / 2 + (lNext++ % (lCount / 2));
        lAllocator.Free(lIndex);
        benchmark::DoNotOptimize(lAllocator.Allocate());
    }
    pState.SetItemsProcessed(pState.iterations());
}
BENCHMARK(BM_IndexChurn)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

void BM_CloneAndReleaseMany(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    KWorld* lWorld = KWorld::Create();
    for (auto _ : pState) {
        std::vector<KWorldState*> lChildren;
        lChildren.reserve(static_cast<size_t>(lCount));
        for (int i = 0; i < lCount; ++i) lChildren.push_back(lWorld->GetFirstState()->Clone());
        // Oldest first: each is the first child of the list in turn.
        for (KWorldState* lChild : lChildren) lChild->Release();
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
    lWorld->Destroy();
}
BENCHMARK(BM_CloneAndReleaseMany)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 18);

}  // namespace

namespace {

void BM_IndexFillAndEmpty(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    for (auto _ : pState) {
        KWorldIndexAllocator lAllocator;
        for (int i = 0; i < lCount; ++i) lAllocator.Allocate();
        for (int i = 0; i < lCount; ++i) lAllocator.Free(i);
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_IndexFillAndEmpty)->Arg(1 << 10)->Arg(10 << 10)->Arg(1 << 16);

}  // namespace
