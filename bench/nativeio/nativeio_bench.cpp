// The native object layer: registering objects by name with look-ups in
// between (the reader's pattern), and writing and reading back property
// lists of the version-6 layout in both file forms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kernel/io/kpath.h"
#include "nativeio/ivynobject.h"
#include "object/kdatatype.h"
#include "object/kproperty.h"

using namespace vynsdk_400;

namespace {

class Dummy : public IKObject {
public:
    void* IQuery(unsigned long, int) override { return nullptr; }
    void Destroy(int) override {}
};

// Names and objects are prepared before the loop, so string building stays out of the timing. Each
// iteration starts from an empty layer; without that, a second pass would register names already
// present.
void BM_RegisterWithLookups(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    std::vector<std::string> lNames;
    lNames.reserve(static_cast<size_t>(lCount));
    for (int i = 0; i < lCount; ++i) lNames.push_back("Model::Object" + std::to_string(i));
    // Sized once and never grown, because growth would move the objects while the layer is being
    // given their addresses.
    std::vector<Dummy> lObjects(static_cast<size_t>(lCount));
    for (auto _ : pState) {
        IVynObject lLayer;
        size_t lFound = 0;
        for (int i = 0; i < lCount; ++i) {
            lLayer.ObjectRegister(lNames[static_cast<size_t>(i)].c_str(), &lObjects[static_cast<size_t>(i)]);
            // Index i / 2 is never above i, so each fetch asks for a name already registered: at i
            // = 5 it asks for Model::Object2. The look-ups thus run against a table that is still
            // growing.
            lFound += lLayer.ObjectFetch(lNames[static_cast<size_t>(i / 2)].c_str()) != nullptr;
        }
        benchmark::DoNotOptimize(lFound);
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_RegisterWithLookups)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// An object with 20 properties of the common kinds.
KObject* MakeObject() {
    // The kind follows i % 5, which gives four properties of each of the five kinds; Property07,
    // for example, is a vector because 7 % 5 = 2.
    KObject* lObject = new KObject();
    char lName[32];
    for (int i = 0; i < 20; ++i) {
        snprintf(lName, sizeof lName, "Property%02d", i);
        KProperty* lProperty = nullptr;
        switch (i % 5) {
            case 0: lProperty = lObject->CreatePropertyFromType(lName, kPropertyTypeDouble, KDataTypeNumber::DataType, true, false, nullptr); break;
            case 1: lProperty = lObject->CreatePropertyFromType(lName, kPropertyTypeInt, nullptr, false, false, nullptr); break;
            case 2: lProperty = lObject->CreatePropertyFromType(lName, kPropertyTypeVector3D, KDataTypeVector::DataType, true, true, nullptr); break;
            case 3: lProperty = lObject->CreatePropertyFromType(lName, kPropertyTypeString, nullptr, false, false, nullptr); break;
            default: lProperty = lObject->CreatePropertyFromType(lName, kPropertyTypeBool, nullptr, false, true, nullptr); break;
        }
        // Strings take text; the other four kinds are all set through SetDouble, so the integer
        // Property06 is handed 9.0.
        if (i % 5 == 3)
            lProperty->SetString("a short text");
        else
            lProperty->SetDouble(i * 1.5);
    }
    return lObject;
}

std::string BenchPath(bool pBinary) {
    char lTemp[4096];
    // The fallback ends in a slash because the file name is appended directly.
    if (GetTempPath(sizeof lTemp, lTemp) == 0) snprintf(lTemp, sizeof lTemp, "/tmp/");
    return std::string(lTemp) + "nativeio_bench_" + std::to_string(getpid()) + (pBinary ? "_b.vyn" : "_t.vyn");
}

void WriteBlocks(std::string const& pPath, bool pBinary, KObject* pObject, int pBlocks) {
    IVynObject lLayer;
    lLayer.ProjectCreate(pPath.c_str(), pBinary, false, nullptr);
    for (int i = 0; i < pBlocks; ++i) lLayer.FieldWritePropertiesObject(pObject);
    lLayer.ProjectClose();
}

void BM_Properties60Write(benchmark::State& pState) {
    bool const lBinary = pState.range(0) != 0;
    int const lBlocks = static_cast<int>(pState.range(1));
    KObject* lObject = MakeObject();
    std::string const lPath = BenchPath(lBinary);
    for (auto _ : pState) WriteBlocks(lPath, lBinary, lObject, lBlocks);
    remove(lPath.c_str());
    lObject->Destroy(0);
    // The factor 20 must match the property count in MakeObject: 10000 blocks count as 200000
    // items per iteration.
    pState.SetItemsProcessed(pState.iterations() * lBlocks * 20);
}

void BM_Properties60Read(benchmark::State& pState) {
    bool const lBinary = pState.range(0) != 0;
    int const lBlocks = static_cast<int>(pState.range(1));
    KObject* lObject = MakeObject();
    std::string const lPath = BenchPath(lBinary);
    WriteBlocks(lPath, lBinary, lObject, lBlocks);
    // Built by the same helper as the written object, so it has the same property names and types
    // as the records in the file.
    KObject* lTarget = MakeObject();
    for (auto _ : pState) {
        IVynObject lLayer;
        lLayer.ProjectOpen(lPath.c_str());
        for (int i = 0; i < lBlocks; ++i) lLayer.FieldReadPropertiesObject(lTarget);
        lLayer.ProjectClose();
    }
    benchmark::DoNotOptimize(lTarget->GetPropertyCount());
    remove(lPath.c_str());
    lTarget->Destroy(0);
    lObject->Destroy(0);
    pState.SetItemsProcessed(pState.iterations() * lBlocks * 20);
}

// {binary, blocks}: 10k and 100k blocks of 20 records.
BENCHMARK(BM_Properties60Write)->ArgsProduct({{1, 0}, {10000, 100000}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Properties60Read)->ArgsProduct({{1, 0}, {10000, 100000}})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
