// Property writes (the hot path of every import and export) and look-ups of
// properties by name.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "object/kobject.h"
#include "object/kpropertytemplate.h"

namespace {

// Times KObject property writes with and without a registered listener, then name look-ups among
// 60 properties. Both write benchmarks share RunWrites, so the gap between them is what the
// listener adds. Setup and teardown stay outside the timed loops.
class CountingListener : public KPlug {
public:
    bool PlugDataNotify(KPlugCallstack*, kPlugAction, KPlug*, void*, void*, int) override {
        ++mCount;
        return true;
    }
    long long mCount = 0;
};

void RunWrites(benchmark::State& pState, bool pListen) {
    KObject* lObject = new KObject;
    auto* lProperty = new KPropertyTemplate<double>(lObject, "Value");
    CountingListener* lListener = pListen ? new CountingListener : nullptr;
    if (lListener) lObject->RegisterNotify(lListener);
    double lValue = 0.0;
    for (auto _ : pState) {
        lProperty->Set(lValue);
        // Changes the value every pass, so no write repeats the one before it.
        lValue += 1.0;
    }
    benchmark::DoNotOptimize(lProperty->Get());
    if (lListener) {
        // Unregister first, while both plugs are still alive; the listener is destroyed next, then
        // the object.
        lObject->RemoveNotify(lListener);
        lListener->Destroy(0);
    }
    lObject->Destroy(0);
    pState.SetItemsProcessed(pState.iterations());
}

void BM_PropertyWrite(benchmark::State& pState) { RunWrites(pState, false); }
BENCHMARK(BM_PropertyWrite)->Iterations(10000000);

void BM_PropertyWriteWithListener(benchmark::State& pState) { RunWrites(pState, true); }
BENCHMARK(BM_PropertyWriteWithListener)->Iterations(10000000);

// Names shaped like those of scene properties, several sharing a first letter.
void BM_FindPropertyByName(benchmark::State& pState) {
    KObject* lObject = new KObject;
    std::vector<std::string> lNames;
    for (int i = 0; i < 60; ++i) {
        // The number keeps names unique within a shared prefix: 0, 1, 2 give "Lcl Translation 0",
        // "Scaling 1", "Color 2".
        lNames.push_back((i % 3 == 0 ? "Lcl Translation " : i % 3 == 1 ? "Scaling " : "Color ") + std::to_string(i));
        lObject->CreatePropertyFromType(lNames.back().c_str(), kPropertyTypeDouble, nullptr, false, false, nullptr);
    }
    size_t lIndex = 0;
    for (auto _ : pState) {
        benchmark::DoNotOptimize(lObject->FindPropertyByName(lNames[lIndex].c_str()));
        // 7 and 60 share no factor, so all 60 names are visited before any repeats: 0, 7, ... 56,
        // then 63 % 60 = 3.
        lIndex = (lIndex + 7) % lNames.size();
    }
    lObject->Destroy(0);
    pState.SetItemsProcessed(pState.iterations());
}
BENCHMARK(BM_FindPropertyByName)->Iterations(1000000);

}  // namespace
