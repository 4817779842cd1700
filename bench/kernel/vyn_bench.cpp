// Token file throughput: one field of doubles and many small records (each at
// two sizes) in the binary form, written, read back and both, each beside a
// plain fwrite / fread of as many bytes as the binary file; the text form
// written and read back.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/vyn/kvyn.h"

namespace {

// Each case pairs a write function with a read function, and RunCase takes both as pointers, so a
// single runner serves doubles and records in either form. It writes the file once before the
// timed loop, which gives the read step its input and the rate its byte count, then repeats the
// step picked by the template argument. RunPlain follows the same path with stdio calls. Paths
// carry the process id and a case name, and each runner unlinks its file on the way out, so later
// sizes and steps can reuse the name.
std::string BenchPath(char const* pName) {
    char const* lTmp = getenv("TMPDIR");
    return std::string(lTmp && *lTmp ? lTmp : "/tmp") + "/vynbench-" + std::to_string(getpid()) + "-" + pName;
}

// Gives 0 when the file can't be examined, which makes the reported rate 0 as well.
long FileBytes(std::string const& pPath) {
    struct stat lStat;
    return stat(pPath.c_str(), &lStat) == 0 ? static_cast<long>(lStat.st_size) : 0;
}

void WriteDoubles(std::string const& pPath, bool pBinary, int pCount) {
    KVyn lVyn;
    lVyn.ProjectCreateDirect(pPath.c_str(), pBinary, false, nullptr);
    lVyn.FieldWriteBegin("Values");
    for (int i = 0; i < pCount; ++i) lVyn.FieldWriteD(i * 0.25);
    lVyn.FieldWriteEnd();
    lVyn.ProjectClose();
}

double ReadDoubles(std::string const& pPath) {
    KVyn lVyn;
    lVyn.ProjectOpenDirect(pPath.c_str(), false, true, nullptr);
    double lSum = 0;
    // The count comes from the file, not the caller; without a "Values" field the sum stays 0.
    if (lVyn.FieldReadBegin("Values")) {
        int lCount = lVyn.FieldReadGetCount();
        for (int i = 0; i < lCount; ++i) lSum += lVyn.FieldReadD();
    }
    return lSum;
}

void WriteRecords(std::string const& pPath, bool pBinary, int pCount) {
    KVyn lVyn;
    lVyn.ProjectCreateDirect(pPath.c_str(), pBinary, false, nullptr);
    for (int i = 0; i < pCount; ++i) {
        lVyn.FieldWriteBegin("Key");
        lVyn.FieldWriteI(i);
        lVyn.FieldWriteD(i * 0.5);
        lVyn.FieldWriteI(-i);
        lVyn.FieldWriteEnd();
    }
    lVyn.ProjectClose();
}

double ReadRecords(std::string const& pPath) {
    KVyn lVyn;
    lVyn.ProjectOpenDirect(pPath.c_str(), false, true, nullptr);
    double lSum = 0;
    // Every successful begin takes another "Key" instance and is paired with an end; the loop
    // stops when no instance is left.
    while (lVyn.FieldReadBegin("Key")) {
        lSum += lVyn.FieldReadI() + lVyn.FieldReadD() + lVyn.FieldReadI();
        lVyn.FieldReadEnd();
    }
    return lSum;
}

// Plain fwrite / fread of pBytes bytes in 64 KiB pieces.
void PlainWrite(std::string const& pPath, long pBytes) {
    std::vector<char> lChunk(1 << 16, 'x');
    FILE* lOut = fopen(pPath.c_str(), "wb");
    // The last piece is cut to what remains: 9001024 bytes go out as 137 full chunks and one of
    // 22592. If the open failed, the loop never starts.
    for (long lDone = 0; lOut && lDone < pBytes; lDone += static_cast<long>(lChunk.size()))
        fwrite(lChunk.data(), 1, static_cast<size_t>(std::min<long>(pBytes - lDone, static_cast<long>(lChunk.size()))), lOut);
    if (lOut) fclose(lOut);
}

void PlainRead(std::string const& pPath) {
    std::vector<char> lChunk(1 << 16);
    FILE* lIn = fopen(pPath.c_str(), "rb");
    size_t lGot = 0;
    while (lIn && (lGot = fread(lChunk.data(), 1, lChunk.size(), lIn)) > 0) benchmark::DoNotOptimize(lChunk.data());
    if (lIn) fclose(lIn);
}

// The runners test for "not the other step", so kBoth passes both tests and runs the write before
// the read.
enum EStep { kWrite, kRead, kBoth };

// One case: the token layer's write, read or both of pCount values or
// records, and the plain copy of as many bytes beside it.
template <EStep kStep>
void RunCase(benchmark::State& pState, char const* pName, bool pBinary, void (*pWrite)(std::string const&, bool, int),
             double (*pRead)(std::string const&)) {
    std::string lPath = BenchPath(pName);
    int lCount = static_cast<int>(pState.range(0));
    // Untimed, and needed even for kWrite, because the size is taken from this file before the
    // loop.
    pWrite(lPath, pBinary, lCount);
    long lBytes = FileBytes(lPath);
    for (auto _ : pState) {
        if (kStep != kRead) pWrite(lPath, pBinary, lCount);
        if (kStep != kWrite) benchmark::DoNotOptimize(pRead(lPath));
    }
    // kBoth moves the bytes twice per iteration, out and back in, so they count double; file_MB
    // below stays the size of one file.
    pState.SetBytesProcessed(pState.iterations() * lBytes * (kStep == kBoth ? 2 : 1));
    pState.counters["file_MB"] = static_cast<double>(lBytes) / 1e6;
    unlink(lPath.c_str());
}

template <EStep kStep>
void RunPlain(benchmark::State& pState, char const* pName, long pBytes) {
    std::string lPath = BenchPath(pName);
    PlainWrite(lPath, pBytes);
    for (auto _ : pState) {
        if (kStep != kRead) PlainWrite(lPath, pBytes);
        if (kStep != kWrite) PlainRead(lPath);
    }
    pState.SetBytesProcessed(pState.iterations() * pBytes * (kStep == kBoth ? 2 : 1));
    unlink(lPath.c_str());
}

template <EStep kStep>
void BM_BinaryDoubles(benchmark::State& pState) {
    RunCase<kStep>(pState, "d.bin", true, WriteDoubles, ReadDoubles);
}
template <EStep kStep>
void BM_BinaryRecords(benchmark::State& pState) {
    RunCase<kStep>(pState, "r.bin", true, WriteRecords, ReadRecords);
}
void BM_TextDoubles(benchmark::State& pState) { RunCase<kBoth>(pState, "d.txt", false, WriteDoubles, ReadDoubles); }
void BM_TextRecords(benchmark::State& pState) { RunCase<kBoth>(pState, "r.txt", false, WriteRecords, ReadRecords); }

// As many bytes as the binary file of each case.
template <EStep kStep>
void BM_PlainDoubles(benchmark::State& pState) {
    // A double takes 9 bytes, a type code and 8 of value, plus a fixed 1024: a million values make
    // 9001024 bytes.
    RunPlain<kStep>(pState, "plain-d", 9L * pState.range(0) + 1024);
}
template <EStep kStep>
void BM_PlainRecords(benchmark::State& pState) {
    // A record takes 35 bytes: 13 of record header, 3 for "Key", then 5, 9 and 5 for the int,
    // double and int with their type codes. Changing WriteRecords means changing this figure too.
    RunPlain<kStep>(pState, "plain-r", 35L * pState.range(0) + 1024);
}

}  // namespace

// The step is pasted onto the name, as in "BM_PlainDoublesWrite". The last registration has no
// semicolon, so the line using the macro supplies it.
#define VYN_BENCH_STEPS(pName, pSmall, pLarge)                                                            \
    BENCHMARK(pName<kWrite>)->Name(#pName "Write")->Arg(pSmall)->Arg(pLarge)->Unit(benchmark::kMillisecond); \
    BENCHMARK(pName<kRead>)->Name(#pName "Read")->Arg(pSmall)->Arg(pLarge)->Unit(benchmark::kMillisecond);   \
    BENCHMARK(pName<kBoth>)->Name(#pName "Both")->Arg(pSmall)->Arg(pLarge)->Unit(benchmark::kMillisecond)

VYN_BENCH_STEPS(BM_PlainDoubles, 1000000, 10000000);
VYN_BENCH_STEPS(BM_BinaryDoubles, 1000000, 10000000);
// One iteration per size keeps the slow case bounded; RunCase still adds its untimed write.
BENCHMARK(BM_TextDoubles)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(1);
VYN_BENCH_STEPS(BM_PlainRecords, 100000, 1000000);
VYN_BENCH_STEPS(BM_BinaryRecords, 100000, 1000000);
BENCHMARK(BM_TextRecords)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
