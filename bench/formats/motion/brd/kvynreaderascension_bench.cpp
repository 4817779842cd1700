// BRD reads of generated files, lines in frame order and shuffled, at 10k
// and 100k frames with 50 and 200 trackers and at 400k frames with 50,
// beside a plain fscanf of the same numbers. Per-frame time should stay flat
// as the take grows, shuffled lines included.
#include <algorithm>
#include <random>
#include <vector>

#include "bench/support/motiontextbench.h"
#include "formats/motion/brd/kvynreaderascension.h"

namespace {

std::string BrdFile(int64_t pFrames, int64_t pTrackers, bool pShuffled) {
    return motionbench::FileFor(pShuffled ? "brd_shuffled" : "brd_sorted", pFrames, pTrackers, ".brd",
                                [&](FILE* pFile) {
        // The line order: frame-major, or a fixed shuffle of it.
        std::vector<int64_t> lOrder(static_cast<size_t>(pFrames * pTrackers));
        for (size_t i = 0; i < lOrder.size(); ++i) lOrder[i] = static_cast<int64_t>(i);
        if (pShuffled) {
            std::mt19937_64 lRandom(133);
            std::shuffle(lOrder.begin(), lOrder.end(), lRandom);
        }
        for (int64_t lAt : lOrder) {
            int64_t const f = lAt / pTrackers, t = lAt % pTrackers;
            double const lTime = 0.01 * static_cast<double>(f);
            long long const lSeconds = static_cast<long long>(lTime);
            fprintf(pFile, "%lld\t%lld\tP\t%g\t%g\t%g\tQ\t0\t0\t0.258819\t0.965926\t%lld\t%lld\n",
                    static_cast<long long>(f), static_cast<long long>(t), 0.01 * f, 1.5 * t, -0.25 * f, lSeconds,
                    static_cast<long long>((lTime - lSeconds) * 1e6 + 0.5));
        }
    });
}

void BM_ReadBrd(benchmark::State& pState) {
    std::string const lPath = BrdFile(pState.range(0), pState.range(1), pState.range(2) != 0);
    double const lSeconds = motionbench::Timed(
        pState, [&] { return motionbench::ReadOnce<vynsdk_400::KVynReaderAscension>(lPath); });
    motionbench::Report(pState, pState.range(0), lSeconds);
}

void BM_ScanBrd(benchmark::State& pState) {
    std::string const lPath = BrdFile(pState.range(0), pState.range(1), pState.range(2) != 0);
    double const lSeconds = motionbench::Timed(pState, [&] { return motionbench::ScanNumbers(lPath); });
    motionbench::Report(pState, pState.range(0), lSeconds);
}

// frames, trackers, shuffled
void Sizes(benchmark::internal::Benchmark* pBench) {
    for (int lShuffled = 0; lShuffled < 2; ++lShuffled) {
        pBench->Args({10000, 50, lShuffled})->Args({100000, 50, lShuffled})->Args({400000, 50, lShuffled});
        pBench->Args({10000, 200, lShuffled})->Args({100000, 200, lShuffled});
    }
    pBench->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(BM_ScanBrd)->Apply(Sizes);
BENCHMARK(BM_ReadBrd)->Apply(Sizes);

}  // namespace
