// The marker motion reader over an in-memory scripted file: a take of 10k
// and 100k frames with 50 and 200 markers, generated frame by frame (the
// file holds nothing), keyed into a fresh scene. Reported per frame, with
// the process's peak resident size; per-frame time should stay flat as the
// take grows tenfold.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <memory>

#include "formats/motion/common/kstreamoptionsmotion.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/fakemotionfile.h"

using namespace vynsdk_400;

namespace {

double PeakRssMegabytes() {
    struct rusage lUsage;
    if (getrusage(RUSAGE_SELF, &lUsage) != 0) return 0.0;
    return static_cast<double>(lUsage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_ReadMarkerTake(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0));
    int const lMarkers = static_cast<int>(pState.range(1));
    vyntest::FakeMotionScript lScript;
    lScript.mMarkerCount = lMarkers;
    lScript.mFrameCount = lFrames;
    lScript.mFrameRate = 120.0;
    lScript.mScale = 0.1;
    for (int i = 0; i < lMarkers; ++i) lScript.mNames.push_back("M" + std::to_string(i));
    // Smooth paths with a short gap now and then, so keys do not collapse.
    lScript.mGenerator = [lMarkers](int pFrame, KArrayTemplate<KVynVector4>& pPoints) {
        for (int i = 0; i < lMarkers; ++i) {
            double const t = pFrame * 0.01 + i;
            bool const lGap = (pFrame + 7 * i) % 97 < 3;
            pPoints.Add(KVynVector4(std::sin(t) * 100.0, i * 3.0 + pFrame * 0.001, std::cos(t) * 50.0, lGap ? 1.0 : 0.0));
        }
    };
    for (auto _ : pState) {
        pState.PauseTiming();
        std::unique_ptr<KVynSdkManager> lManager(new KVynSdkManager);
        KVynScene* lScene = lManager->CreateKVynScene();
        vyntest::FakeMotionReader lReader(*lManager, lScript);
        lReader.FileOpen("/bench/take.trc");
        KStreamOptionsMotion* lOptions = static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true));
        pState.ResumeTiming();
        bool const lOk = lReader.Read(*lScene, lOptions);
        pState.PauseTiming();
        if (!lOk) pState.SkipWithError("read failed");
        lOptions->Destroy(0);
        lReader.FileClose();
        lManager.reset();
        pState.ResumeTiming();
    }
    pState.counters["frames"] = lFrames;
    pState.counters["markers"] = lMarkers;
    pState.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(lFrames), benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
    pState.counters["peak_rss_MB"] = PeakRssMegabytes();
}
BENCHMARK(BM_ReadMarkerTake)
    ->Args({10000, 50})
    ->Args({100000, 50})
    ->Args({10000, 200})
    ->Args({100000, 200})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
