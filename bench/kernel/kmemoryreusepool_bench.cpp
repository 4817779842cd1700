// Reuse from a free list should cost one array access and one unlink.
#include <benchmark/benchmark.h>

#include "kernel/containers/kmemoryreusepool.h"
#include "kernel/time/ktime.h"

// Times two unrelated round trips: taking a pool block and giving it back, and turning a time into
// text and parsing it again. The pool outlives the loop, so a block freed in one pass is there for
// the next request of the same size.
static void BM_ReusePoolAllocFree(benchmark::State& pState) {
    KMemoryReusePool lPool(131072, 2, 0, 0);
    KMemoryReusePool::KXAllocStd lStd;
    unsigned int const lSize = (unsigned int)pState.range(0);
    for (auto _ : pState) {
        void* p = lPool.Alloc(lStd, lSize);
        benchmark::DoNotOptimize(p);
        lPool.Free(lStd, p);
    }
}
BENCHMARK(BM_ReusePoolAllocFree)->Arg(16)->Arg(1000)->Arg(100000);

static void BM_TimeStringRoundTrip(benchmark::State& pState) {
    char lBuf[KTime::kTimeStringSize];
    KTime t(123456789012345LL);
    for (auto _ : pState) {
        t.GetTimeString(lBuf, 5, KTime::kNtscDropFrame, KTime::kTimeCode);
        KTime u;
        u.SetTimeString(lBuf, KTime::kNtscDropFrame, KTime::kTimeCode);
        benchmark::DoNotOptimize(u);
    }
}
BENCHMARK(BM_TimeStringRoundTrip);
