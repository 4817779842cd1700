// The native writers over scenes of nulls, flat under the root and as one
// deep chain, in every version-6 form and the version-5 binary form, from
// 12.5k to 100k nodes by doublings: the time of one write per step, the
// file size, the peak resident size, and the write rate beside a plain
// fwrite of the same number of bytes. Scenes are built once per shape and
// size (node creation dominates otherwise) and only the write is timed.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "attributes/kvynnull.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynexporter.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

struct BuiltScene {
    std::unique_ptr<KVynSdkManager> mManager;
    KVynScene* mScene = nullptr;
    bool mChain = false;
    int mCount = 0;
};

// The scene of the running benchmarks; the benchmarks are registered shape
// by shape and size by size, so each scene is built once and the previous
// one freed first (nodes are large: all sizes at once would not fit).
BuiltScene& SceneOf(bool pChain, int pCount) {
    static BuiltScene sBuilt;
    if (sBuilt.mScene && sBuilt.mChain == pChain && sBuilt.mCount == pCount) return sBuilt;
    sBuilt.mScene = nullptr;
    sBuilt.mManager.reset();
    sBuilt.mManager.reset(new KVynSdkManager);
    sBuilt.mScene = sBuilt.mManager->CreateKVynScene();
    sBuilt.mChain = pChain;
    sBuilt.mCount = pCount;
    KVynNode* lParent = sBuilt.mScene->GetRootNode();
    for (int i = 0; i < pCount; ++i) {
        KVynNode* lNode = sBuilt.mManager->CreateKVynNode(("N" + std::to_string(i)).c_str());
        lNode->SetNodeAttribute(sBuilt.mManager->CreateKVynNull());
        (pChain ? lParent : sBuilt.mScene->GetRootNode())->AddChild(lNode);
        if (pChain) lParent = lNode;
    }
    return sBuilt;
}

std::string BenchPath() {
    char const* lDir = getenv("TMPDIR");
    return std::string(lDir && *lDir ? lDir : "/tmp") + "/kvynwritervyn_bench_" + std::to_string(getpid()) + ".vyn";
}

long long FileSize(std::string const& pPath) {
    struct stat lInfo;
    return stat(pPath.c_str(), &lInfo) == 0 ? static_cast<long long>(lInfo.st_size) : 0;
}

// Seconds for a plain fwrite of pBytes bytes, in 1 MiB pieces.
double PlainWriteSeconds(std::string const& pPath, long long pBytes) {
    std::vector<char> lPiece(1 << 20, 'x');
    auto const lStart = std::chrono::steady_clock::now();
    FILE* lFile = fopen(pPath.c_str(), "wb");
    if (!lFile) return 0.0;
    for (long long lLeft = pBytes; lLeft > 0; lLeft -= static_cast<long long>(lPiece.size()))
        fwrite(lPiece.data(), 1, static_cast<size_t>(lLeft < (long long)lPiece.size() ? lLeft : lPiece.size()), lFile);
    fclose(lFile);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
}

void WriteScene(benchmark::State& pState, int pLayout, int pMode, bool pChain) {
    int const lCount = static_cast<int>(pState.range(0));
    BuiltScene& lBuilt = SceneOf(pChain, lCount);
    std::string const lPath = BenchPath();
    double lSeconds = 0.0;
    int lWrites = 0;
    for (auto _ : pState) {
        KVynExporter lExporter(*lBuilt.mManager);
        std::unique_ptr<KVynWriterVynCommon> lWriter;
        if (pLayout == 5)
            lWriter.reset(new KVynWriterVyn(*lBuilt.mManager, lExporter));
        else
            lWriter.reset(new KVynWriterVyn6(*lBuilt.mManager, lExporter));
        lWriter->SetExportMode(static_cast<KVynWriterVynCommon::EExportMode>(pMode));
        KStreamOptionsVyn lOptions;
        auto const lStart = std::chrono::steady_clock::now();
        bool lOk = lWriter->FileCreate(lPath.c_str()) && lWriter->Write(*lBuilt.mScene, &lOptions);
        lOk = lWriter->FileClose() && lOk;
        lSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
        ++lWrites;
        if (!lOk) pState.SkipWithError(lWriter->GetLastErrorString());
    }
    long long const lBytes = FileSize(lPath);
    double const lMegabytes = static_cast<double>(lBytes) / (1024.0 * 1024.0);
    double const lPerWrite = lWrites ? lSeconds / lWrites : 0.0;
    pState.counters["file_mb"] = lMegabytes;
    pState.counters["write_mb_s"] = lPerWrite > 0 ? lMegabytes / lPerWrite : 0.0;
    double const lPlain = PlainWriteSeconds(lPath, lBytes);
    pState.counters["fwrite_mb_s"] = lPlain > 0 ? lMegabytes / lPlain : 0.0;
    struct rusage lUsage;
    if (getrusage(RUSAGE_SELF, &lUsage) == 0)
        pState.counters["peak_rss_mb"] = static_cast<double>(lUsage.ru_maxrss) / 1024.0;
    remove(lPath.c_str());
}

struct Form {
    char const* mName;
    int mLayout;
    int mMode;
};

// Registered shape by shape, size by size, form by form (see SceneOf).
bool RegisterAll() {
    static Form const kForms[] = {
        {"Vyn6Binary", 6, 1}, {"Vyn6Ascii", 6, 0}, {"Vyn6Encrypted", 6, 2}, {"Vyn5Binary", 5, 1}};
    for (bool lChain : {false, true}) {
        for (int lCount : {12500, 25000, 50000, 100000}) {
            for (Form const& lForm : kForms) {
                std::string lName = std::string("BM_") + lForm.mName + (lChain ? "Chain" : "Flat");
                benchmark::RegisterBenchmark(lName.c_str(),
                                             [lForm, lChain](benchmark::State& pState) {
                                                 WriteScene(pState, lForm.mLayout, lForm.mMode, lChain);
                                             })
                    ->Arg(lCount)
                    ->Iterations(2)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    return true;
}

bool const kRegistered = RegisterAll();

}  // namespace
