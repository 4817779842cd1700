// Costs of listener lists as they grow: registering, calling, unregistering.
#include <benchmark/benchmark.h>

#include <vector>

#include "object/iregister.h"

namespace {

// The listener that all three cases register. The counters sit by value in a vector that outlives
// the list, so Destroy must not free anything.
struct Counter : ICallback {
    void* IQuery(unsigned long, int) override { return nullptr; }
    void Destroy(int) override {}
    void OnEvent(IRegister*, KEventBase*) { ++mCalls; }
    long mCalls = 0;
};
KCallbackFunction const kOnEvent = static_cast<KCallbackFunction>(&Counter::OnEvent);

void BM_ListAddThenCall(benchmark::State& pState) {
    std::vector<Counter> lCounters(static_cast<size_t>(pState.range(0)));
    KEventBase lEvent(1);
    for (auto lUnused : pState) {
        // A new list per iteration, so the time covers registering N listeners, one call to them
        // and the end of the list.
        RegisterEntryList lList;
        for (Counter& lCounter : lCounters) lList.Add(&lCounter, kOnEvent, RegisterEntry::kMaskAll);
        lList.Call(nullptr, &lEvent);
    }
    pState.SetComplexityN(pState.range(0));
}
BENCHMARK(BM_ListAddThenCall)->Range(1 << 8, 1 << 16)->Complexity();

// Listeners leaving newest first, the usual order of scoped registrations.
void BM_ListRemoveNewestFirst(benchmark::State& pState) {
    std::vector<Counter> lCounters(static_cast<size_t>(pState.range(0)));
    for (auto lUnused : pState) {
        RegisterEntryList lList;
        for (Counter& lCounter : lCounters) lList.Add(&lCounter, kOnEvent, RegisterEntry::kMaskAll);
        // The test comes before the decrement, so the unsigned index stops cleanly: for 3 counters
        // it visits 2, 1, 0, and for none it does nothing.
        for (size_t i = lCounters.size(); i-- > 0;) lList.Remove(&lCounters[i], kOnEvent);
    }
    pState.SetComplexityN(pState.range(0));
}
BENCHMARK(BM_ListRemoveNewestFirst)->Range(1 << 8, 1 << 16)->Complexity();

void BM_CallEventOnceThenRemove(benchmark::State& pState) {
    std::vector<Counter> lCounters(static_cast<size_t>(pState.range(0)));
    for (auto lUnused : pState) {
        RegisterEntryList lList;
        // Each entry gets an event of its own, and no pointer to it is kept here.
        for (Counter& lCounter : lCounters) lList.Add(&lCounter, kOnEvent, new KEventBase(2));
        lList.CallEventOnceThenRemove();
    }
    pState.SetComplexityN(pState.range(0));
}
// Complexity fits the times against the N given to SetComplexityN, so growth is reported as a
// curve and not just as separate times.
BENCHMARK(BM_CallEventOnceThenRemove)->Range(1 << 8, 1 << 16)->Complexity();

}  // namespace
