// What the native writer benchmarks share: a scratch file path, file sizes,
// a plain fwrite to compare rates with, the peak resident size, the forms a
// scene is written in and the timed write loop with its counters.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynbench {

// One key at pSeconds on pCurve (none without a curve).
inline void AddCurveKey(KFCurve* pCurve, double pSeconds, float pValue) {
    if (!pCurve) return;
    KTime lTime;
    lTime.SetSecondDouble(pSeconds);
    KFCurveKey lKey;
    lKey.Set(lTime, pValue);
    pCurve->KeyModifyBegin();
    pCurve->KeyAdd(lTime, lKey);
    pCurve->KeyModifyEnd();
}

// A scratch path in TMPDIR (or /tmp) of pName and the process id, so that
// benchmarks run side by side do not write over each other.
inline std::string BenchPath(char const* pName, char const* pSuffix = ".vyn") {
    char const* lDir = getenv("TMPDIR");
    return std::string(lDir && *lDir ? lDir : "/tmp") + "/" + pName + "_" + std::to_string(getpid()) + pSuffix;
}

inline long long FileSize(std::string const& pPath) {
    struct stat lInfo;
    return stat(pPath.c_str(), &lInfo) == 0 ? static_cast<long long>(lInfo.st_size) : 0;
}

// Seconds for a plain fwrite of pBytes bytes to pPath, in 1 MiB pieces.
inline double PlainWriteSeconds(std::string const& pPath, long long pBytes) {
    std::vector<char> lPiece(1 << 20, 'x');
    auto const lStart = std::chrono::steady_clock::now();
    FILE* lFile = fopen(pPath.c_str(), "wb");
    if (!lFile) return 0.0;
    for (long long lLeft = pBytes; lLeft > 0; lLeft -= static_cast<long long>(lPiece.size()))
        fwrite(lPiece.data(), 1, static_cast<size_t>(lLeft < (long long)lPiece.size() ? lLeft : lPiece.size()), lFile);
    fclose(lFile);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
}

// The process's peak resident size so far as "peak_rss_mb".
inline void ReportPeakRss(benchmark::State& pState) {
    struct rusage lUsage;
    if (getrusage(RUSAGE_SELF, &lUsage) == 0)
        pState.counters["peak_rss_mb"] = static_cast<double>(lUsage.ru_maxrss) / 1024.0;
}

// A layout (5 or 6) and export mode a scene is written in.
struct WriteForm {
    char const* mName;
    int mLayout;
    int mMode;
    bool mEmbedMedia = false;
};

// Every version-6 form and the version-5 binary one.
inline WriteForm const kWriteForms[] = {
    {"Vyn6Binary", 6, 1, false}, {"Vyn6Ascii", 6, 0, false}, {"Vyn6Encrypted", 6, 2, false}, {"Vyn5Binary", 5, 1, false}};

// The writers as they are; a benchmark timing parts of a write passes a
// template deriving from its argument instead.
template <class Writer>
using Untimed = Writer;

struct WriteTimes {
    double mSeconds = 0.0;  // over all the writes
    int mWrites = 0;
    double PerWrite() const { return mWrites ? mSeconds / mWrites : 0.0; }
};

// Every iteration writes pScene to pPath in pForm with a fresh writer
// (Wrap<KVynWriterVyn> or Wrap<KVynWriterVyn6>, made from the manager, its
// exporter and pExtra); only file creation, the write and the close are
// timed. A failed write skips the benchmark with the writer's error.
template <template <class> class Wrap = Untimed, class... Extra>
WriteTimes TimeWrites(benchmark::State& pState, WriteForm const& pForm, vynsdk_400::KVynSdkManager& pManager,
                      vynsdk_400::KVynScene& pScene, std::string const& pPath, Extra&... pExtra) {
    using namespace vynsdk_400;
    WriteTimes lTimes;
    for (auto _ : pState) {
        KVynExporter lExporter(pManager);
        std::unique_ptr<KVynWriterVynCommon> lWriter;
        if (pForm.mLayout == 5)
            lWriter.reset(new Wrap<KVynWriterVyn>(pManager, lExporter, pExtra...));
        else
            lWriter.reset(new Wrap<KVynWriterVyn6>(pManager, lExporter, pExtra...));
        lWriter->SetExportMode(static_cast<KVynWriterVynCommon::EExportMode>(pForm.mMode));
        KStreamOptionsVyn lOptions;
        if (pForm.mEmbedMedia) lOptions.SetOption(KStreamOptionsVyn::kEmbedMedia, true);
        auto const lStart = std::chrono::steady_clock::now();
        bool lOk = lWriter->FileCreate(pPath.c_str()) && lWriter->Write(pScene, &lOptions);
        lOk = lWriter->FileClose() && lOk;
        lTimes.mSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
        ++lTimes.mWrites;
        if (!lOk) pState.SkipWithError(lWriter->GetLastErrorString());
    }
    return lTimes;
}

// "file_mb" of the file at pPath, and the rate of the writes ("write_mb_s")
// beside a plain fwrite of as many bytes to the same path ("fwrite_mb_s").
inline void ReportWriteRates(benchmark::State& pState, std::string const& pPath, WriteTimes const& pTimes) {
    long long const lBytes = FileSize(pPath);
    double const lMegabytes = static_cast<double>(lBytes) / (1024.0 * 1024.0);
    double const lPerWrite = pTimes.PerWrite();
    pState.counters["file_mb"] = lMegabytes;
    pState.counters["write_mb_s"] = lPerWrite > 0 ? lMegabytes / lPerWrite : 0.0;
    double const lPlain = PlainWriteSeconds(pPath, lBytes);
    pState.counters["fwrite_mb_s"] = lPlain > 0 ? lMegabytes / lPlain : 0.0;
}

// A benchmark of one size, two iterations, in milliseconds.
template <class Run>
void RegisterWrite(std::string const& pName, int pSize, Run pRun) {
    benchmark::RegisterBenchmark(pName.c_str(), pRun)->Arg(pSize)->Iterations(2)->Unit(benchmark::kMillisecond);
}

}  // namespace vynbench
