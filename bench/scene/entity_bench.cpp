// Growth of entity membership and of object-list properties: each case runs
// at N and 10N, so a quadratic path shows as a 100x step instead of 10x.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "object/kentity.h"
#include "object/kpropertyobjectlist.h"

namespace {

std::vector<KObject*> MakeObjects(int pCount, bool pSameName) {
    std::vector<KObject*> lObjects;
    lObjects.reserve(static_cast<size_t>(pCount));
    for (int i = 0; i < pCount; ++i) {
        KObject* lObject = new KObject;
        lObject->SetObjectName(pSameName ? "Cube" : ("Cube" + std::to_string(i)).c_str());
        lObjects.push_back(lObject);
    }
    return lObjects;
}

void DestroyAll(std::vector<KObject*>& pObjects) {
    for (KObject* lObject : pObjects) lObject->Destroy(0);
    pObjects.clear();
}

// N members into one entity (each gets its event and a unique name key),
// then the entity lets them all go.
void RunEntityMembers(benchmark::State& pState, bool pSameName) {
    int const lCount = static_cast<int>(pState.range(0));
    for (auto _ : pState) {
        pState.PauseTiming();
        std::vector<KObject*> lObjects = MakeObjects(lCount, pSameName);
        KEntity* lEntity = KEntityCreate("Bench").Get();
        pState.ResumeTiming();
        for (KObject* lObject : lObjects) lEntity->ConnectSrc(lObject);
        benchmark::DoNotOptimize(lEntity->GetSrcCount());
        lEntity->Clear();
        pState.PauseTiming();
        lEntity->Destroy(0);
        DestroyAll(lObjects);
        pState.ResumeTiming();
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}

void BM_EntityAddMembersDistinctNames(benchmark::State& pState) { RunEntityMembers(pState, false); }
BENCHMARK(BM_EntityAddMembersDistinctNames)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every member has the same name, so each needs the next free numbered key.
void BM_EntityAddMembersSameName(benchmark::State& pState) { RunEntityMembers(pState, true); }
BENCHMARK(BM_EntityAddMembersSameName)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// N objects into one object-list property, then the list is cleared.
void BM_ObjectListPropertyAdd(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    KObject* lOwner = new KObject;
    KPropertyObjectList* lList = KPropertyObjectList::Create(lOwner, "Links", KPlug::kTypeNone, -1, 1,
                                                             static_cast<KPlug::kDirection>(3), kPropertyFlagNone);
    std::vector<KObject*> lObjects = MakeObjects(lCount, false);
    for (auto _ : pState) {
        for (KObject* lObject : lObjects) lList->Add(lObject);
        benchmark::DoNotOptimize(lList->GetCount());
        lList->Clear();
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
    DestroyAll(lObjects);
    lOwner->Destroy(0);
}
BENCHMARK(BM_ObjectListPropertyAdd)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
