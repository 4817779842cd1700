// Token file throughput: one field of doubles and many small records (each at
// two sizes), written and read back in the binary and the text form, beside a
// plain fwrite/fread of as many bytes as the binary file.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/vyn/kvyn.h"

namespace {

// Each iteration writes a whole file, reads it back and adds twice its size to the bytes
// processed, so a reported rate covers both directions. The token benchmarks measure the file they
// have just written, while the plain copies work from a byte count computed from the argument. A
// write helper and its read helper share only the path and the field name. The process id in the
// path keeps runs side by side apart, and each benchmark unlinks its file after the loop.
std::string BenchPath(char const* pName) {
    char const* lTmp = getenv("TMPDIR");
    return std::string(lTmp && *lTmp ? lTmp : "/tmp") + "/vynbench-" + std::to_string(getpid()) + "-" + pName;
}

// A file that cannot be examined counts as 0 bytes and so adds nothing to the rate.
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

// The number of values comes from the file, not from the caller. The sum gives the caller a result
// that depends on every read; without a "Values" field it is 0.
double ReadDoubles(std::string const& pPath) {
    KVyn lVyn;
    lVyn.ProjectOpenDirect(pPath.c_str(), false, true, nullptr);
    double lSum = 0;
    if (lVyn.FieldReadBegin("Values")) {
        int lCount = lVyn.FieldReadGetCount();
        for (int i = 0; i < lCount; ++i) lSum += lVyn.FieldReadD();
    }
    return lSum;
}

// Each record is a "Key" field of its own holding an integer, a double and an integer: record 4
// holds 4, 2.0 and -4.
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
    // No record count is stored, so the loop runs until no further "Key" field is found.
    while (lVyn.FieldReadBegin("Key")) {
        lSum += lVyn.FieldReadI() + lVyn.FieldReadD() + lVyn.FieldReadI();
        lVyn.FieldReadEnd();
    }
    return lSum;
}

void PlainCopy(std::string const& pPath, long pBytes, benchmark::State& pState) {
    std::vector<char> lChunk(1 << 16, 'x');
    FILE* lOut = fopen(pPath.c_str(), "wb");
    // The last piece is cut to what is left: 150000 bytes go out as 65536, 65536 and 18928. A
    // failed open ends the loop before its first write.
    for (long lDone = 0; lOut && lDone < pBytes; lDone += static_cast<long>(lChunk.size()))
        fwrite(lChunk.data(), 1, static_cast<size_t>(std::min<long>(pBytes - lDone, static_cast<long>(lChunk.size()))), lOut);
    if (lOut) fclose(lOut);
    FILE* lIn = fopen(pPath.c_str(), "rb");
    size_t lGot = 0;
    while (lIn && (lGot = fread(lChunk.data(), 1, lChunk.size(), lIn)) > 0) benchmark::DoNotOptimize(lChunk.data());
    if (lIn) fclose(lIn);
    // SetBytesProcessed replaces the total, so each pass has to add to the value already there.
    pState.SetBytesProcessed(pState.bytes_processed() + 2 * pBytes);
}

template <bool kBinary>
void BM_Doubles(benchmark::State& pState) {
    std::string lPath = BenchPath(kBinary ? "d.bin" : "d.txt");
    long lBytes = 0;
    for (auto _ : pState) {
        WriteDoubles(lPath, kBinary, static_cast<int>(pState.range(0)));
        // Consuming the sum keeps the compiler from dropping the reads as unused work.
        benchmark::DoNotOptimize(ReadDoubles(lPath));
        lBytes = FileBytes(lPath);
        pState.SetBytesProcessed(pState.bytes_processed() + 2 * lBytes);
    }
    // The size is the one from the last pass, in millions of bytes rather than MiB.
    pState.counters["file_MB"] = static_cast<double>(lBytes) / 1e6;
    unlink(lPath.c_str());
}

template <bool kBinary>
void BM_Records(benchmark::State& pState) {
    std::string lPath = BenchPath(kBinary ? "r.bin" : "r.txt");
    long lBytes = 0;
    for (auto _ : pState) {
        WriteRecords(lPath, kBinary, static_cast<int>(pState.range(0)));
        benchmark::DoNotOptimize(ReadRecords(lPath));
        lBytes = FileBytes(lPath);
        pState.SetBytesProcessed(pState.bytes_processed() + 2 * lBytes);
    }
    pState.counters["file_MB"] = static_cast<double>(lBytes) / 1e6;
    unlink(lPath.c_str());
}

// The plain copy of as many bytes as the binary file of each case.
void BM_PlainCopyDoubles(benchmark::State& pState) {
    std::string lPath = BenchPath("plain-d");
    // The size is computed, not measured: 1000000 doubles give 9001024 bytes.
    long lBytes = 9L * pState.range(0) + 1024;
    for (auto _ : pState) PlainCopy(lPath, lBytes, pState);
    unlink(lPath.c_str());
}

void BM_PlainCopyRecords(benchmark::State& pState) {
    std::string lPath = BenchPath("plain-r");
    // Here 100000 records give 3501024 bytes.
    long lBytes = 35L * pState.range(0) + 1024;
    for (auto _ : pState) PlainCopy(lPath, lBytes, pState);
    unlink(lPath.c_str());
}

}  // namespace

BENCHMARK(BM_PlainCopyDoubles)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Doubles<true>)->Name("BM_BinaryDoubles")->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
// The text form is held to one iteration, so its figures rest on a single write and read.
BENCHMARK(BM_Doubles<false>)->Name("BM_TextDoubles")->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainCopyRecords)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Records<true>)->Name("BM_BinaryRecords")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Records<false>)->Name("BM_TextRecords")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
