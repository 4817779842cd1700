// VPM reads of generated files: one block per marker, nine numbers a frame,
// at 10k and 100k frames with 50 and 200 markers, beside a plain fscanf of
// the same numbers. Per-frame time should stay flat as the take grows.
#include "bench/support/motiontextbench.h"
#include "formats/motion/vpm/kvynreaderpuppeteer.h"

namespace {

std::string VpmFile(int64_t pFrames, int64_t pMarkers) {
    return motionbench::FileFor("vpm", pFrames, pMarkers, ".vpm", [&](FILE* pFile) {
        for (int64_t m = 0; m < pMarkers; ++m) {
            fprintf(pFile, "Segment:\tM%lld\nFrames:\t%lld\nFrame Time:\t0.01\n", static_cast<long long>(m),
                    static_cast<long long>(pFrames));
            fprintf(pFile, "XTRAN\tYTRAN\tZTRAN\tXROT\tYROT\tZROT\tXSCALE\tYSCALE\tZSCALE\n");
            fprintf(pFile, "INCHES\tINCHES\tINCHES\tDEGREES\tDEGREES\tDEGREES\tPERCENT\tPERCENT\tPERCENT\n");
            for (int64_t f = 0; f < pFrames; ++f)
                fprintf(pFile, "%g\t%g\t%g\t%g\t%g\t%g\t100\t100\t100\n", 0.01 * f, 1.5 * m, -0.25 * f, 0.1 * f,
                        20.0, -30.0);
        }
    });
}

void BM_ReadVpm(benchmark::State& pState) {
    std::string const lPath = VpmFile(pState.range(0), pState.range(1));
    double const lSeconds = motionbench::Timed(
        pState, [&] { return motionbench::ReadOnce<vynsdk_400::KVynReaderPuppeteer>(lPath); });
    motionbench::Report(pState, pState.range(0), lSeconds);
}

void BM_ScanVpm(benchmark::State& pState) {
    std::string const lPath = VpmFile(pState.range(0), pState.range(1));
    double const lSeconds = motionbench::Timed(pState, [&] { return motionbench::ScanNumbers(lPath); });
    motionbench::Report(pState, pState.range(0), lSeconds);
}

void Sizes(benchmark::internal::Benchmark* pBench) {
    pBench->Args({10000, 50})->Args({100000, 50})->Args({10000, 200})->Args({100000, 200});
    pBench->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(BM_ScanVpm)->Apply(Sizes);
BENCHMARK(BM_ReadVpm)->Apply(Sizes);

}  // namespace
