// Shared pieces of the small text motion benchmarks (VPM, MOV, BRD): a
// generated file per size, kept for the run and removed at exit; one whole
// read into a fresh manager; and the counters each size reports beside a
// plain fscanf of the same numbers: microseconds per frame and the
// process's peak resident size so far (sizes run in growing order).
//
// The marker benchmarks (TRC, AOA, C3D) measure in processor time instead,
// with the resident high-water mark reset before each read and the file's
// size beside: their pieces follow the text ones.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "formats/motion/common/kstreamoptionsmotion.h"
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

// ---- The marker benchmarks

inline std::vector<std::string>& Generated() {
    static std::vector<std::string> sFiles;
    return sFiles;
}

inline void RemoveGenerated() {
    for (std::string const& lPath : Generated()) remove(lPath.c_str());
}

// A path in the temporary folder, removed at exit.
inline std::string TempPath(std::string const& pName) {
    char const* lBase = getenv("TMPDIR");
    std::string lPath = std::string(lBase && *lBase ? lBase : "/tmp") + "/vynbench-" + std::to_string(getpid()) + "-" + pName;
    if (Generated().empty()) atexit(RemoveGenerated);
    Generated().push_back(lPath);
    return lPath;
}

// The resident high-water mark, reset and read back (Linux; 0 elsewhere).
inline void ResetPeak() {
    if (FILE* lFile = fopen("/proc/self/clear_refs", "w")) {
        fputs("5", lFile);
        fclose(lFile);
    }
}

inline double PeakMb() {
    double lPeak = 0.0;
    if (FILE* lFile = fopen("/proc/self/status", "r")) {
        char lLine[256];
        while (fgets(lLine, sizeof lLine, lFile)) {
            if (strncmp(lLine, "VmHWM:", 6) == 0) lPeak = atof(lLine + 6) / 1024.0;
        }
        fclose(lFile);
    }
    return lPeak;
}

inline double FileMb(std::string const& pPath) {
    FILE* lFile = fopen(pPath.c_str(), "rb");
    if (!lFile) return 0.0;
    fseeko(lFile, 0, SEEK_END);
    double const lSize = static_cast<double>(ftello(lFile));
    fclose(lFile);
    return lSize / (1024.0 * 1024.0);
}

// Processor time of the process: the figures stay comparable on a machine
// busy with other work (the benchmark's own Time column is wall time).
inline double CpuSeconds() {
    timespec lNow;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &lNow);
    return static_cast<double>(lNow.tv_sec) + 1e-9 * static_cast<double>(lNow.tv_nsec);
}

struct Figures {
    double mSeconds = 0.0;
    double mPeak = 0.0;
    int mReads = 0;
};

inline void Report(benchmark::State& pState, Figures const& pFigures, int pFrames, std::string const& pPath) {
    if (pFigures.mReads == 0) return;
    pState.counters["cpu_us_per_frame"] = pFigures.mSeconds * 1e6 / pFigures.mReads / pFrames;
    pState.counters["peak_rss_mb"] = pFigures.mPeak;
    pState.counters["file_mb"] = FileMb(pPath);
}

// One whole read into a fresh scene; the scene's destruction is not timed.
// pFrames is what the figures are per.
template <class MakeReader>
void ReadInto(benchmark::State& pState, std::string const& pPath, int pFrames, MakeReader pMake) {
    using namespace vynsdk_400;
    Figures lFigures;
    for (auto _ : pState) {
        pState.PauseTiming();
        KVynSdkManager* lManager = new KVynSdkManager;
        KVynScene* lScene = lManager->CreateKVynScene();
        KVynReader* lReader = pMake(*lManager);
        ResetPeak();
        pState.ResumeTiming();
        double const lStart = CpuSeconds();
        bool lOk = lReader->FileOpen(pPath.c_str());
        KStreamOptions* lOptions = lOk ? lReader->GetReadOptions(true) : nullptr;
        lOk = lOptions && lReader->Read(*lScene, lOptions);
        lFigures.mSeconds += CpuSeconds() - lStart;
        pState.PauseTiming();
        lFigures.mPeak = PeakMb();
        ++lFigures.mReads;
        if (!lOk) pState.SkipWithError("the read failed");
        if (lOptions) lOptions->Destroy(0);
        delete lReader;
        delete lManager;
        pState.ResumeTiming();
    }
    Report(pState, lFigures, pFrames, pPath);
}

// pWork, keeping nothing, timed over the iterations: pWork(pSum) is true
// when it did its work, else the run fails with pFailure.
template <class Work>
void TimePlain(benchmark::State& pState, std::string const& pPath, int pFrames, char const* pFailure, Work pWork) {
    Figures lFigures;
    for (auto _ : pState) {
        pState.PauseTiming();
        ResetPeak();
        pState.ResumeTiming();
        double const lStart = CpuSeconds();
        double lSum = 0.0;
        bool const lOk = pWork(lSum);
        benchmark::DoNotOptimize(lSum);
        lFigures.mSeconds += CpuSeconds() - lStart;
        lFigures.mPeak = PeakMb();
        ++lFigures.mReads;
        if (!lOk) pState.SkipWithError(pFailure);
    }
    Report(pState, lFigures, pFrames, pPath);
}

// The file opened in pMode and handed to pScan, which gives the sum of what
// it read: the floor of parsing the same bytes.
template <class ScanFrames>
void ScanPlain(benchmark::State& pState, std::string const& pPath, int pFrames, char const* pMode, ScanFrames pScan) {
    TimePlain(pState, pPath, pFrames, "no file", [&](double& pSum) {
        FILE* lFile = fopen(pPath.c_str(), pMode);
        if (!lFile) return false;
        pSum = pScan(lFile);
        fclose(lFile);
        return true;
    });
}

}  // namespace motionbench
