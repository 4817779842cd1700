// MOV reads of generated files: one row a frame, nine columns a marker, at
// 10k and 100k frames with 50 and 200 markers, beside a plain fscanf of the
// same numbers. Per-frame time should stay flat as the take grows.
#include "bench/support/motiontextbench.h"
#include "formats/motion/mov/kvynreaderdravelonmov.h"

namespace {

std::string MovFile(int64_t pFrames, int64_t pMarkers) {
    return motionbench::FileFor("mov", pFrames, pMarkers, ".mov", [&](FILE* pFile) {
        for (int64_t f = 0; f < pFrames; ++f) {
            fprintf(pFile, "%g\t", 0.01 * static_cast<double>(f));
            for (int64_t m = 0; m < pMarkers; ++m)
                fprintf(pFile, "%g\t%g\t%g\t%g\t%g\t%g\t1\t1\t1\t", 0.01 * f, 1.5 * m, -0.25 * f, 0.1 * f, 20.0,
                        -30.0);
            fprintf(pFile, "\n");
        }
    });
}

void BM_ReadMov(benchmark::State& pState) {
    std::string const lPath = MovFile(pState.range(0), pState.range(1));
    double const lSeconds = motionbench::Timed(
        pState, [&] { return motionbench::ReadOnce<vynsdk_400::KVynReaderDravelonMov>(lPath); });
    motionbench::Report(pState, pState.range(0), lSeconds);
}

void BM_ScanMov(benchmark::State& pState) {
    std::string const lPath = MovFile(pState.range(0), pState.range(1));
    double const lSeconds = motionbench::Timed(pState, [&] { return motionbench::ScanNumbers(lPath); });
    motionbench::Report(pState, pState.range(0), lSeconds);
}

void Sizes(benchmark::internal::Benchmark* pBench) {
    pBench->Args({10000, 50})->Args({100000, 50})->Args({10000, 200})->Args({100000, 200});
    pBench->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(BM_ScanMov)->Apply(Sizes);
BENCHMARK(BM_ReadMov)->Apply(Sizes);

}  // namespace
