// The token layer alone: open a native file and walk every field, instance
// and value of its main section, blocks included, as a reader would. The
// rate is the file's bytes over the walk's time, at two sizes so growth
// shows; binary and text.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/nativereadbench.h"
#include "kernel/vyn/kvyn.h"

namespace {

// Walks the current list and every block below it without recursion; the
// sum of what was read keeps the reads from being optimised away.
double WalkAll(KVyn& pFile) {
    struct Level {
        int mField;
        int mInstance;
    };
    double lSum = 0;
    std::vector<Level> lStack(1, Level{0, 0});
    while (!lStack.empty()) {
        Level& lTop = lStack.back();
        if (lTop.mField >= pFile.FieldGetCount()) {
            lStack.pop_back();
            if (!lStack.empty()) pFile.FieldReadBlockEnd();
            continue;
        }
        if (!pFile.FieldReadBegin(lTop.mField, lTop.mInstance)) {
            ++lTop.mField;
            lTop.mInstance = 0;
            continue;
        }
        ++lTop.mInstance;
        for (int v = pFile.FieldReadGetCount(); v > 0; --v) {
            switch (pFile.FieldReadGetType()) {
                case 'D':
                case 'F': lSum += pFile.FieldReadD(); break;
                case 'I':
                case 'L':
                case 'C': lSum += static_cast<double>(pFile.FieldReadLL()); break;
                default: lSum += static_cast<double>(pFile.FieldReadC()[0]); break;
            }
        }
        if (pFile.FieldReadBlockBegin()) lStack.push_back(Level{0, 0});
    }
    return lSum;
}

// One open, walk and close of the file; on its own so an instruction count
// can be taken of it alone (callgrind --toggle-collect=*ReadFileOnce*).
__attribute__((noinline)) bool ReadFileOnce(std::string const& pPath) {
    KVyn lFile;
    if (!lFile.ProjectOpen(pPath.c_str(), false, true, nullptr)) return false;
    benchmark::DoNotOptimize(WalkAll(lFile));
    lFile.ProjectClose();
    return true;
}

void TokenWalk(benchmark::State& pState, bool pBinary) {
    int const lCount = static_cast<int>(pState.range(0));
    std::string const lPath =
        vynbench::WriteConnectedNulls(lCount, false, pBinary ? "tokwalkb" : "tokwalkt", pBinary, true);
    struct stat lStat;
    int64_t const lBytes = stat(lPath.c_str(), &lStat) == 0 ? static_cast<int64_t>(lStat.st_size) : 0;
    for (auto _ : pState) {
        if (!ReadFileOnce(lPath)) {
            pState.SkipWithError("cannot open the file");
            break;
        }
    }
    remove(lPath.c_str());
    pState.SetBytesProcessed(pState.iterations() * lBytes);
    pState.counters["MB/s"] = benchmark::Counter(static_cast<double>(pState.iterations()) * static_cast<double>(lBytes) / 1e6,
                                                 benchmark::Counter::kIsRate);
    pState.counters["nulls"] = lCount;
}

void BM_TokenWalkBinary(benchmark::State& pState) { TokenWalk(pState, true); }
void BM_TokenWalkText(benchmark::State& pState) { TokenWalk(pState, false); }

}  // namespace

BENCHMARK(BM_TokenWalkBinary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenWalkText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
