// Parsing speed of field lists: a list of many distinct names (the name index
// must not re-sort per record), many instances of one name, and a text block.
// Also the blocks of a list too large for one buffer, each read from a file
// on disk when entered (each block must cost its own bytes, not a window).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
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

// pCount "Model" records, each owning a block of about 460 bytes (a few
// texts and numbers, as an object's block is).
std::vector<uint8_t> MakeBlocks(int pCount) {
    std::vector<uint8_t> lBytes;
    auto lRecord = [&](std::string const& pName, char pCode, std::string const& pPayload, size_t pBlock) {
        size_t lStart = lBytes.size();
        uint32_t lLength = static_cast<uint32_t>(1 + pPayload.size());
        AppendU32(lBytes, static_cast<uint32_t>(lStart + 13 + pName.size() + lLength + pBlock));
        AppendU32(lBytes, 1);
        AppendU32(lBytes, lLength);
        lBytes.push_back(static_cast<uint8_t>(pName.size()));
        lBytes.insert(lBytes.end(), pName.begin(), pName.end());
        lBytes.push_back(static_cast<uint8_t>(pCode));
        lBytes.insert(lBytes.end(), pPayload.begin(), pPayload.end());
    };
    std::string const lText(40, 't');
    std::string lSized(4, '\0');
    uint32_t lTextLength = static_cast<uint32_t>(lText.size());
    std::memcpy(&lSized[0], &lTextLength, 4);
    lSized += lText;
    const int kInner = 9;
    size_t const lInnerSize = 13 + 8 + 1 + lSized.size();
    size_t const lBlock = kInner * lInnerSize + 13;
    for (int i = 0; i < pCount; ++i) {
        lRecord("Model", 'I', std::string(4, static_cast<char>(i)), lBlock);
        for (int j = 0; j < kInner; ++j) lRecord("Property", 'S', lSized, 0);
        lBytes.insert(lBytes.end(), 13, 0);
    }
    lBytes.insert(lBytes.end(), 13, 0);
    return lBytes;
}

void BM_BlocksReadFromFile(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    std::vector<uint8_t> const lBytes = MakeBlocks(lCount);
    char lPath[] = "/tmp/kvynblocksXXXXXX";
    int lFd = mkstemp(lPath);
    if (lFd < 0 || write(lFd, lBytes.data(), lBytes.size()) != static_cast<ssize_t>(lBytes.size())) {
        if (lFd >= 0) close(lFd);
        pState.SkipWithError("cannot write the file");
        return;
    }
    close(lFd);
    KChainedFile lFile(0, nullptr, KChainedFile::kRead, false);
    lFile.Open(KString(lPath), kFileRead, false);
    for (auto _ : pState) {
        KVynFieldList lList(&lFile, 0, true, false);
        // Too large for one buffer: the list and its blocks come from the file.
        lList.SetSharedBufferLimit(0);
        benchmark::DoNotOptimize(lList.Parse());
        int lIndex = -1;
        KVynField* lModels = lList.FindField("Model", &lIndex);
        int lFound = 0;
        lList.SetCurrentField(lIndex);
        for (int i = 0; lModels && i < lModels->GetInstanceCount(); ++i) {
            lModels->SetReadCurrent(i);
            KVynFieldList* lChild = lList.CreateChildFieldList(lModels->GetInstance(i)->GetExtensionPosition());
            // The block itself fits one buffer, as an object's does.
            lChild->SetSharedBufferLimit(KVynFieldList::kMaxSharedBufferSize);
            if (lChild->Parse()) lFound += lChild->GetFieldCount();
            lList.DeleteChildFieldList();
        }
        if (lFound != lCount) {
            pState.SkipWithError("a block did not parse");
            break;
        }
    }
    lFile.Close();
    std::remove(lPath);
    pState.SetItemsProcessed(pState.iterations() * lCount);
    pState.SetBytesProcessed(pState.iterations() * static_cast<int64_t>(lBytes.size()));
}

// Text whose blocks end, for each list, two lines before they end for the
// list of the block's first field, 60 levels deep, with lines that move no
// depth between the levels (comments with runs of braces and high bytes,
// values cut by a zero byte), walked entering every block as a generic
// consumer of the lists does: the time grows with the bytes.
std::vector<uint8_t> UnbalancedText(size_t pSize) {
    int const kLevels = 60;
    size_t const lFill = pSize / kLevels;
    std::string const kQuiet[] = {"; {{{{{{{{ \xE9{\xFF{\n", std::string("p: 1\0{{{{{{{{\n", 15), "q: \"\xE9\xFF\", 2\n"};
    std::string lText = "x: 1\n";
    for (int d = 0; d < kLevels; ++d) {
        std::string lFiller;
        // Whole runs of the three, so that every size has the same shape.
        while (lFiller.size() + 64 < lFill) lFiller += kQuiet[0] + kQuiet[1] + kQuiet[2];
        lText = "a: {{{\n}\n}\nb: {\n" + lFiller + lText + "}\n}\n";
    }
    return std::vector<uint8_t>(lText.begin(), lText.end());
}

long WalkEveryBlock(KVynFieldList* pList, int pDepth) {
    long lLists = 1;
    if (!pList->Parse() || pDepth >= 64) return lLists;
    for (int i = 0; i < pList->GetFieldCount(); ++i) {
        KVynField* lField = pList->GetField(i);
        pList->SetCurrentField(i);
        for (int j = 0; j < lField->GetInstanceCount(); ++j) {
            KVynFieldInstance* lInstance = lField->GetInstance(j);
            if (lInstance->GetExtensionPosition() == 0) continue;
            lField->SetReadCurrent(j);
            lLists += WalkEveryBlock(pList->CreateChildFieldList(lInstance->GetExtensionPosition()), pDepth + 1);
            pList->DeleteChildFieldList();
        }
    }
    return lLists;
}

void BM_WalkUnbalancedText(benchmark::State& pState) {
    std::vector<uint8_t> lBytes = UnbalancedText(static_cast<size_t>(pState.range(0)));
    KChainedFile lFile(0, nullptr, KChainedFile::kRead, false);
    lFile.Open(lBytes.data(), static_cast<unsigned int>(lBytes.size()));
    long lLists = 0;
    for (auto _ : pState) {
        KVynFieldList lList(&lFile, 0, false, false);
        lLists = WalkEveryBlock(&lList, 0);
        benchmark::DoNotOptimize(lLists);
    }
    pState.counters["lists"] = static_cast<double>(lLists);
    pState.SetBytesProcessed(static_cast<int64_t>(pState.iterations()) * static_cast<int64_t>(lBytes.size()));
    lFile.Close();
}

}  // namespace

BENCHMARK(BM_BlocksReadFromFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDistinctNames)->Arg(1000)->Arg(100000);
BENCHMARK(BM_ParseOneNameManyInstances)->Arg(1000)->Arg(100000);
BENCHMARK(BM_ParseText)->Arg(1000)->Arg(100000);
BENCHMARK(BM_WalkUnbalancedText)->Arg(25600)->Arg(256000)->Unit(benchmark::kMillisecond);
