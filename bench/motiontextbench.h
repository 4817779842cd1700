// Shared pieces of the small text motion benchmarks (VPM, MOV, BRD): a
// generated file per size, kept for the run and removed at exit; one whole
// read into a fresh manager; and the counters each size reports beside a
// plain fscanf of the same numbers: microseconds per frame and the
// process's peak resident size so far (sizes run in growing order).
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "formats/motion/kstreamoptionsmotion.h"
#include "nativeio/kvynreader.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace motionbench {

inline double PeakResidentMegabytes() {
    struct rusage lUsage;
    getrusage(RUSAGE_SELF, &lUsage);
    return static_cast<double>(lUsage.ru_maxrss) / 1024.0;
}

// Files made once per (frames, markers, variant) and removed at exit.
struct Files {
    std::map<std::string, std::string> mPaths;
    ~Files() {
        for (auto const& lEntry : mPaths) unlink(lEntry.second.c_str());
    }
    static Files& Get() {
        static Files sFiles;
        return sFiles;
    }
};

// The path of the generated file; pWrite fills it on first use.
inline std::string FileFor(char const* pKind, int64_t pFrames, int64_t pMarkers, char const* pExtension,
                           std::function<void(FILE*)> const& pWrite) {
    std::string const lKey = std::string(pKind) + "_" + std::to_string(pFrames) + "_" + std::to_string(pMarkers);
    auto lFound = Files::Get().mPaths.find(lKey);
    if (lFound != Files::Get().mPaths.end()) return lFound->second;
    char const* lTemp = getenv("TMPDIR");
    std::string const lPath = std::string(lTemp && *lTemp ? lTemp : "/tmp") + "/motionbench_" +
                              std::to_string(getpid()) + "_" + lKey + pExtension;
    FILE* lFile = fopen(lPath.c_str(), "w");
    if (lFile) {
        pWrite(lFile);
        fclose(lFile);
    }
    Files::Get().mPaths[lKey] = lPath;
    return lPath;
}

// One whole read: open, options from the file, read into a fresh scene of a
// fresh manager, destroyed again. True when the read succeeded.
template <class Reader, class... Args>
bool ReadOnce(std::string const& pPath, Args... pArgs) {
    using namespace vynsdk_400;
    auto* lManager = new KVynSdkManager;
    bool lRead = false;
    {
        Reader lReader(*lManager, pArgs...);
        KVynScene* lScene = lManager->CreateKVynScene();
        if (lReader.FileOpen(pPath.c_str())) {
            KStreamOptions* lOptions = lReader.GetReadOptions(true);
            lRead = lOptions && lReader.Read(*lScene, lOptions);
            if (lOptions) lOptions->Destroy(0);
            lReader.FileClose();
        }
    }
    delete lManager;
    return lRead;
}

// The counters of one size: microseconds per frame over the iterations and
// the peak resident size.
inline void Report(benchmark::State& pState, int64_t pFrames, double pSeconds) {
    double const lPerFrame = pSeconds * 1e6 / static_cast<double>(pState.iterations()) / static_cast<double>(pFrames);
    pState.counters["us_per_frame"] = benchmark::Counter(lPerFrame);
    pState.counters["peak_rss_mb"] = benchmark::Counter(PeakResidentMegabytes());
}

// Times pWork over the benchmark's iterations.
template <class F>
double Timed(benchmark::State& pState, F const& pWork) {
    double lSeconds = 0.0;
    for (auto _ : pState) {
        auto const lStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(pWork());
        lSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
    }
    return lSeconds;
}

// Reads every number of the file with fscanf, skipping words that are not
// numbers: the floor any reader of the same text pays.
inline double ScanNumbers(std::string const& pPath) {
    FILE* lFile = fopen(pPath.c_str(), "r");
    if (!lFile) return 0.0;
    double lSum = 0.0, lValue = 0.0;
    for (;;) {
        int const lGot = fscanf(lFile, "%lf", &lValue);
        if (lGot == 1) {
            lSum += lValue;
        } else if (lGot == 0) {
            if (fscanf(lFile, "%*s") == EOF) break;
        } else {
            break;
        }
    }
    fclose(lFile);
    return lSum;
}

}  // namespace motionbench
