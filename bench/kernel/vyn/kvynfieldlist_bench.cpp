// Parsing speed of field lists: a list of many distinct names (the name index
// must not re-sort per record), many instances of one name, and a text block.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/io/kchainedfile.h"
#include "kernel/vyn/kvynfieldlist.h"

namespace {

void AppendU32(std::vector<uint8_t>& pBytes, uint32_t pValue) {
    uint8_t lBytes[4];
    std::memcpy(lBytes, &pValue, 4);
    pBytes.insert(pBytes.end(), lBytes, lBytes + 4);
}

// pCount records of one I value each; names distinct or all the same.
std::vector<uint8_t> MakeList(int pCount, bool pDistinct) {
    std::vector<uint8_t> lBytes;
    for (int i = 0; i < pCount; ++i) {
        std::string lName = pDistinct ? "Field" + std::to_string((i * 7919) % pCount) : "Key";
        uint32_t lEnd = static_cast<uint32_t>(lBytes.size() + 13 + lName.size() + 5);
        AppendU32(lBytes, lEnd);
        AppendU32(lBytes, 1);
        AppendU32(lBytes, 5);
        lBytes.push_back(static_cast<uint8_t>(lName.size()));
        lBytes.insert(lBytes.end(), lName.begin(), lName.end());
        lBytes.push_back('I');
        AppendU32(lBytes, static_cast<uint32_t>(i));
    }
    lBytes.insert(lBytes.end(), 13, 0);
    return lBytes;
}

void ParseBinary(benchmark::State& pState, bool pDistinct) {
    std::vector<uint8_t> lBytes = MakeList(static_cast<int>(pState.range(0)), pDistinct);
    KChainedFile lFile(0, nullptr, KChainedFile::kRead, false);
    lFile.Open(lBytes.data(), static_cast<unsigned int>(lBytes.size()));
    for (auto _ : pState) {
        KVynFieldList lList(&lFile, 0, true, false);
        benchmark::DoNotOptimize(lList.Parse());
        benchmark::DoNotOptimize(lList.FindField("field1"));
    }
    pState.SetItemsProcessed(pState.iterations() * pState.range(0));
    lFile.Close();
}

void BM_ParseDistinctNames(benchmark::State& pState) { ParseBinary(pState, true); }
void BM_ParseOneNameManyInstances(benchmark::State& pState) { ParseBinary(pState, false); }

void BM_ParseText(benchmark::State& pState) {
    std::string lText;
    for (int i = 0; i < pState.range(0); ++i) {
        lText += "Field" + std::to_string(i) + ": 1,2.5,\"text\" {\n    Inner: 3\n}\n";
    }
    KChainedFile lFile(0, nullptr, KChainedFile::kRead, false);
    lFile.Open(&lText[0], static_cast<unsigned int>(lText.size()));
    for (auto _ : pState) {
        KVynFieldList lList(&lFile, 0, false, false);
        benchmark::DoNotOptimize(lList.Parse());
    }
    pState.SetItemsProcessed(pState.iterations() * pState.range(0));
    lFile.Close();
}

}  // namespace

BENCHMARK(BM_ParseDistinctNames)->Arg(1000)->Arg(100000);
BENCHMARK(BM_ParseOneNameManyInstances)->Arg(1000)->Arg(100000);
BENCHMARK(BM_ParseText)->Arg(1000)->Arg(100000);
