// Reading one long text line (a value run of blank-separated words, a comma
// run of numbers, a long quoted text): the time per byte must not grow with
// the line's length.
#include <benchmark/benchmark.h>

#include <string>

#include "kernel/io/kchainedfile.h"
#include "kernel/vyn/kvynfieldlist.h"

namespace {

std::string LongLine(int pBytes, int pKind) {
    std::string lLine = "L: ";
    if (pKind == 2) lLine += "\"";
    for (int i = 0; static_cast<int>(lLine.size()) < pBytes; ++i) {
        if (pKind == 0) lLine += "w" + std::to_string(i % 1000) + " ";
        else if (pKind == 1) lLine += std::to_string(100000 + i) + ",";
        else lLine += "text ";
    }
    if (pKind == 2) lLine += "\"";
    return lLine + "\nNext: 1\n";
}

void BM_ParseLongLine(benchmark::State& pState) {
    std::string lText = LongLine(static_cast<int>(pState.range(0)), static_cast<int>(pState.range(1)));
    KChainedFile lFile(0, nullptr, KChainedFile::kRead, false);
    lFile.Open(&lText[0], static_cast<unsigned int>(lText.size()));
    for (auto _ : pState) {
        KVynFieldList lList(&lFile, 0, false, false);
        benchmark::DoNotOptimize(lList.Parse());
    }
    pState.SetBytesProcessed(pState.iterations() * static_cast<int64_t>(lText.size()));
    lFile.Close();
}

}  // namespace

// Second argument: 0 words, 1 numbers, 2 one quoted text.
BENCHMARK(BM_ParseLongLine)->ArgsProduct({{10000, 1000000}, {0, 1, 2}});
