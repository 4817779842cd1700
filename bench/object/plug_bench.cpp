// Growth of the plug graph and the handle manager: each case runs at N and
// 10N so a quadratic path shows as a 100x step instead of 10x.
#include <benchmark/benchmark.h>

#include <vector>

#include "object/khdlmanager.h"
#include "object/kplug.h"

namespace {

// Connect N children as sources of one plug, then disconnect them all.
void BM_ConnectDisconnectAll(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    std::vector<KPlug*> lChildren;
    for (int i = 0; i < lCount; ++i) lChildren.push_back(new KPlug);
    KPlug* lParent = new KPlug;
    for (auto _ : pState) {
        for (KPlug* lChild : lChildren) lParent->ConnectSrc(lChild);
        lParent->DisconnectAllSrc();
    }
    lParent->Destroy(0);
    for (KPlug* lChild : lChildren) lChild->Destroy(0);
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_ConnectDisconnectAll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Connect N children as destinations, then let each child go, newest first
// (each child's destruction disconnects it).
void BM_ConnectThenDestroyChildren(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    KPlug* lParent = new KPlug;
    for (auto _ : pState) {
        std::vector<KPlug*> lChildren;
        lChildren.reserve(lCount);
        for (int i = 0; i < lCount; ++i) {
            KPlug* lChild = new KPlug;
            lParent->ConnectDst(lChild);
            lChildren.push_back(lChild);
        }
        for (int i = lCount; i-- > 0;) lChildren[i]->Destroy(0);
    }
    lParent->Destroy(0);
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_ConnectThenDestroyChildren)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// N handle allocations then N releases: every plug takes a slot from the
// process-wide manager and gives it back.
void BM_HandleAllocateRelease(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    std::vector<KPlug*> lPlugs;
    lPlugs.reserve(lCount);
    for (auto _ : pState) {
        for (int i = 0; i < lCount; ++i) lPlugs.push_back(new KPlug);
        for (KPlug* lPlug : lPlugs) lPlug->Destroy(0);
        lPlugs.clear();
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_HandleAllocateRelease)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
