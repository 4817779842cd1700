// Property writes (the hot path of every import and export) and look-ups of
// properties by name.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "object/kobject.h"
#include "object/kpropertytemplate.h"

// Counts the allocations of operator new, for the weight figures.
namespace {
// BM_PropertyWeight reads this before and after building a batch and uses the difference, because
// the count covers allocations from the whole program and is never reset. Relaxed order is enough,
// as just the total matters and no other data is published through it.
std::atomic<long long> gNewCount{0};
}  // namespace

// Replaces the global operator new for the whole benchmark program. The count goes up before
// malloc is tried, so a failed request is counted too. A size of zero is raised to 1 because
// malloc(0) may return null, which would be taken here for lack of memory and thrown as bad_alloc.
void* operator new(size_t pSize) {
    gNewCount.fetch_add(1, std::memory_order_relaxed);
    if (void* lBlock = std::malloc(pSize ? pSize : 1)) return lBlock;
    throw std::bad_alloc();
}
// Forwards to the scalar form, so an array allocation is counted once, there.
void* operator new[](size_t pSize) { return operator new(pSize); }
// The pair above hands out malloc blocks, so free is the matching release.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// The releases leave gNewCount alone, so it tells how many allocations were made, not how many
// blocks are live. The sized forms drop the size, which free does not need.
void operator delete(void* pBlock) noexcept { std::free(pBlock); }
void operator delete[](void* pBlock) noexcept { std::free(pBlock); }
void operator delete(void* pBlock, size_t) noexcept { std::free(pBlock); }
void operator delete[](void* pBlock, size_t) noexcept { std::free(pBlock); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

// Derives from KPlug so that it can be handed to RegisterNotify. Its handler does next to nothing,
// which leaves the cost of delivering the notification as what is measured.
class CountingListener : public KPlug {
public:
    bool PlugDataNotify(KPlugCallstack*, kPlugAction, KPlug*, void*, void*, int) override {
        ++mCount;
        return true;
    }
    long long mCount = 0;
};

// Shared body of the two write cases, which differ just in whether a listener is registered; the
// gap between their times is the price of notifying one listener.
void RunWrites(benchmark::State& pState, bool pListen) {
    KObject* lObject = new KObject;
    auto* lProperty = new KPropertyTemplate<double>(lObject, "Value");
    CountingListener* lListener = pListen ? new CountingListener : nullptr;
    if (lListener) lObject->RegisterNotify(lListener);
    double lValue = 0.0;
    for (auto _ : pState) {
        // The value goes up by 1.0 each time, so no write repeats the one before it and a shortcut
        // for unchanged values could not hide the cost.
        lProperty->Set(lValue);
        lValue += 1.0;
    }
    benchmark::DoNotOptimize(lProperty->Get());
    // The listener is taken off the object before it is destroyed, and both steps come before the
    // object itself goes.
    if (lListener) {
        lObject->RemoveNotify(lListener);
        lListener->Destroy(0);
    }
    lObject->Destroy(0);
    pState.SetItemsProcessed(pState.iterations());
}

void BM_PropertyWrite(benchmark::State& pState) { RunWrites(pState, false); }
// The iteration count is fixed so that this case and the one with a listener write the same ten
// million values.
BENCHMARK(BM_PropertyWrite)->Iterations(10000000);

void BM_PropertyWriteWithListener(benchmark::State& pState) { RunWrites(pState, true); }
BENCHMARK(BM_PropertyWriteWithListener)->Iterations(10000000);

// Names shaped like those of scene properties, several sharing a first letter.
void BM_FindPropertyByName(benchmark::State& pState) {
    KObject* lObject = new KObject;
    std::vector<std::string> lNames;
    for (int i = 0; i < 60; ++i) {
        // The number at the end makes all 60 names distinct while i % 3 picks the prefix: 0 gives
        // "Lcl Translation 0", 1 gives "Scaling 1", 2 gives "Color 2".
        lNames.push_back((i % 3 == 0 ? "Lcl Translation " : i % 3 == 1 ? "Scaling " : "Color ") + std::to_string(i));
        lObject->CreatePropertyFromType(lNames.back().c_str(), kPropertyTypeDouble, nullptr, false, false, nullptr);
    }
    size_t lIndex = 0;
    for (auto _ : pState) {
        benchmark::DoNotOptimize(lObject->FindPropertyByName(lNames[lIndex].c_str()));
        // 7 and 60 share no factor, so the walk reaches all 60 names before repeating, without
        // asking for neighbours in creation order: 0, 7, ... 56, then 63 % 60 = 3.
        lIndex = (lIndex + 7) % lNames.size();
    }
    lObject->Destroy(0);
    pState.SetItemsProcessed(pState.iterations());
}
BENCHMARK(BM_FindPropertyByName)->Iterations(1000000);

// The weight of built-in properties: objects of a class declaring member
// properties the way scene classes do (typed accessors, a type, a
// label-free borrowed name, one enumeration, one dynamic property), created
// and destroyed N at a time. Reports the sizes of the property classes and
// the allocations per property.
class WeightObject : public KObject {
public:
    WeightObject() {
        Declare(mDoubles[0], "Visibility", &WeightObject::GetD, &WeightObject::SetD);
        Declare(mDoubles[1], "Weight", &WeightObject::GetD, &WeightObject::SetD);
        Declare(mDoubles[2], "Size", &WeightObject::GetD, &WeightObject::SetD);
        Declare(mVectors[0], "Lcl Translation", &WeightObject::GetV, &WeightObject::SetV);
        Declare(mVectors[1], "Lcl Rotation", &WeightObject::GetV, &WeightObject::SetV);
        Declare(mVectors[2], "Lcl Scaling", &WeightObject::GetV, &WeightObject::SetV);
        Declare(mBools[0], "Show", &WeightObject::GetB, &WeightObject::SetB);
        Declare(mBools[1], "Pickable", &WeightObject::GetB, &WeightObject::SetB);
        // Set up by hand rather than through Declare, which would derive the type from int; this
        // property holds an int but must end up typed as an enumeration.
        PropertyAddToList(&mOrder);
        mOrder.SetPropertyType(kPropertyTypeUnknown);
        mOrder.SetPropertyInfo("RotationOrder", this, &WeightObject::GetI, &WeightObject::SetI);
        mOrder.SetPropertyType(kPropertyTypeEnum);
        mOrder.SetAsStringFunc(static_cast<KPropertyInfo::AsStringFunction>(&WeightObject::Text));
        KProperty* lDynamic = CreatePropertyFromType("Lcl Extra", kPropertyTypeDouble, nullptr, true, false, nullptr);
        if (lDynamic) lDynamic->ModifyPropertyFlag(kPropertyFlagAnimated, true);
    }
    // Must match what the constructor adds, since new_per_property divides by it: 3 doubles, 3
    // vectors, 2 bools, the enumeration and the dynamic property.
    static int const kPropertyCount = 10;

private:
    template <class T>
    void Declare(KPropertyTemplate<T>& pProperty, char const* pName, T (WeightObject::*pGetter)(),
                 void (WeightObject::*pSetter)(T)) {
        // T ties the type code to the accessors, so a getter of another type does not compile.
        // Several properties share one accessor pair and thus one field.
        PropertyAddToList(&pProperty);
        pProperty.SetPropertyType(KPropertyTypeCodeOf<T>());
        pProperty.SetPropertyInfo(pName, this, pGetter, pSetter);
    }
    double GetD() { return mD; }
    void SetD(double pValue) { mD = pValue; }
    KgeTVector GetV() { return mV; }
    void SetV(KgeTVector pValue) { mV = pValue; }
    bool GetB() { return mB; }
    void SetB(bool pValue) { mB = pValue; }
    int GetI() { return mI; }
    void SetI(int pValue) { mI = pValue; }
    char const* Text(int) { return "XYZ"; }

    KPropertyTemplate<double> mDoubles[3];
    KPropertyTemplate<KgeTVector> mVectors[3];
    KPropertyTemplate<bool> mBools[2];
    KPropertyTemplate<int> mOrder;
    double mD = 0.0;
    KgeTVector mV = {0.0, 0.0, 0.0, 1.0};
    bool mB = false;
    int mI = 0;
};

void BM_PropertyWeight(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    long long lNews = 0;
    int lShared = 0;
    for (auto _ : pState) {
        std::vector<WeightObject*> lObjects;
        lObjects.reserve(static_cast<size_t>(lCount));
        // Taken after the reserve, so the vector's own buffer stays out of the count.
        long long const lBefore = gNewCount.load();
        for (int i = 0; i < lCount; ++i) lObjects.push_back(new WeightObject);
        lNews = gNewCount.load() - lBefore;
        // Read while the whole batch is still alive, before the loop below destroys it.
        lShared = KPropertyInfo::GetSharedFactsCount();
        for (WeightObject* lObject : lObjects) lObject->Destroy(0);
    }
    pState.counters["sizeof_plug"] = sizeof(KPlug);
    pState.counters["sizeof_property"] = sizeof(KProperty);
    pState.counters["sizeof_double"] = sizeof(KPropertyTemplate<double>);
    pState.counters["sizeof_vector3"] = sizeof(KPropertyTemplate<KgeTVector>);
    // Everything allocated while the objects are built is spread over their properties: 10,000
    // objects and 250,000 allocations would give 2.5. The figure comes from the last iteration.
    pState.counters["new_per_property"] =
        static_cast<double>(lNews) / lCount / WeightObject::kPropertyCount;
    pState.counters["shared_records"] = lShared;
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_PropertyWeight)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
