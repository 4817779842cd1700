// The weight of a scene of nulls: the import of a file of N nulls with
// their translation, rotation and scaling, flat under the root and written
// by the project's own writer, in binary and in text, with and without one
// take animating every node (two keys on each translation channel), at 10k
// and 100k nodes. Every import runs in a child process of its own, so that
// its figures are its own: the time of the import, the growth of the
// resident size it caused at its peak ("peak_kb_per_node"), and the heap
// allocations it made ("allocs_per_node"). The take benchmarks also report
// how much the take adds to the import without it ("take_overhead_pct").
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "attributes/kvynnull.h"
#include "bench/support/nativereadbench.h"
#include "bench/support/nativewritebench.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "nativeio/kvynexporter.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"

// ---- Heap allocation counter --------------------------------------------------
// Every allocation of the process goes through malloc, calloc, realloc or an
// aligned form; counting them here counts operator new too.
namespace {
std::atomic<long long> gAllocations{0};
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t pSize) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(pSize);
}
void* calloc(size_t pCount, size_t pSize) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(pCount, pSize);
}
void* realloc(void* pBlock, size_t pSize) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pBlock, pSize);
}
}
#define SCENEWEIGHT_COUNTS_MALLOC 1
#else
void* operator new(size_t pSize) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* lBlock = std::malloc(pSize ? pSize : 1)) return lBlock;
    throw std::bad_alloc();
}
void operator delete(void* pBlock) noexcept { std::free(pBlock); }
void operator delete(void* pBlock, size_t) noexcept { std::free(pBlock); }
void* operator new[](size_t pSize) { return operator new(pSize); }
void operator delete[](void* pBlock) noexcept { std::free(pBlock); }
void operator delete[](void* pBlock, size_t) noexcept { std::free(pBlock); }
#endif

using namespace vynsdk_400;

namespace {

// ---- Resident size of this process, from /proc ---------------------------------

long long StatusKb(char const* pField) {
    FILE* lFile = fopen("/proc/self/status", "r");
    if (!lFile) return 0;
    char lLine[256];
    long long lValue = 0;
    size_t const lLen = strlen(pField);
    while (fgets(lLine, sizeof lLine, lFile))
        if (strncmp(lLine, pField, lLen) == 0 && lLine[lLen] == ':') {
            lValue = atoll(lLine + lLen + 1);
            break;
        }
    fclose(lFile);
    return lValue;
}

// Sets the peak resident size back to the current one; false where the
// system cannot, and the peak then includes what the process had before.
bool ResetPeak() {
    FILE* lFile = fopen("/proc/self/clear_refs", "w");
    if (!lFile) return false;
    bool const lOk = fputs("5", lFile) >= 0;
    return fclose(lFile) == 0 && lOk;
}

// ---- The files -----------------------------------------------------------------

char const* const kTake = "Take 001";

struct Shape {
    int mCount;
    bool mBinary;
    bool mTake;
};

void AddKey(KFCurve* pCurve, double pSeconds, float pValue) {
    KTime lTime;
    lTime.SetSecondDouble(pSeconds);
    KFCurveKey lKey;
    lKey.Set(lTime, pValue);
    pCurve->KeyModifyBegin();
    pCurve->KeyAdd(lTime, lKey);
    pCurve->KeyModifyEnd();
}

// Builds the scene and writes it with the native writer; true on success.
bool WriteScene(Shape const& pShape, std::string const& pPath) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    std::vector<KVynNode*> lNodes;
    lNodes.reserve(static_cast<size_t>(pShape.mCount));
    for (int i = 0; i < pShape.mCount; ++i) {
        KVynNode* lNode = lManager.CreateKVynNode(("Null" + std::to_string(i)).c_str());
        lNode->SetNodeAttribute(lManager.CreateKVynNull());
        lNode->SetDefaultT(KVynVector4(i, i + 1, i + 2, 0));
        lNode->SetDefaultR(KVynVector4(i % 360, 0, 45, 0));
        lNode->SetDefaultS(KVynVector4(1, 2, 1, 0));
        lScene->GetRootNode()->AddChild(lNode);
        lNodes.push_back(lNode);
    }
    if (pShape.mTake) {
        if (!lScene->CreateTake(kTake)) return false;
        for (size_t i = 0; i < lNodes.size(); ++i) {
            KVynTakeNode* lTake = lNodes[i]->GetTakeNode(1);
            if (!lTake) return false;
            for (KFCurve* lCurve : {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ()}) {
                if (!lCurve) return false;
                AddKey(lCurve, 0.0, static_cast<float>(i % 7));
                AddKey(lCurve, 1.0, static_cast<float>(i % 5) + 1.0f);
            }
        }
    }
    KVynExporter lExporter(lManager);
    KVynWriterVyn6 lWriter(lManager, lExporter);
    lWriter.SetExportMode(pShape.mBinary ? KVynWriterVynCommon::EExportMode(1) : KVynWriterVynCommon::EExportMode(0));
    KStreamOptionsVyn lOptions;
    bool lOk = lWriter.FileCreate(pPath.c_str()) && lWriter.Write(*lScene, &lOptions);
    return lWriter.FileClose() && lOk;
}

// What a child reports of its import.
struct ChildResult {
    int mOk = 0;
    double mSeconds = 0;
    long long mPeakGrowthKb = 0;
    long long mAllocations = 0;
    int mNodes = 0;
};

// Runs pWork in a child process and returns what it wrote; mOk 0 when the
// child failed.
template <class Work>
ChildResult InChild(Work pWork) {
    ChildResult lResult;
    int lPipe[2];
    if (pipe(lPipe) != 0) return lResult;
    fflush(nullptr);
    pid_t const lChild = fork();
    if (lChild < 0) {
        close(lPipe[0]);
        close(lPipe[1]);
        return lResult;
    }
    if (lChild == 0) {
        close(lPipe[0]);
        ChildResult const lOwn = pWork();
        ssize_t const lWritten = write(lPipe[1], &lOwn, sizeof lOwn);
        _exit(lWritten == static_cast<ssize_t>(sizeof lOwn) ? 0 : 1);
    }
    close(lPipe[1]);
    ChildResult lRead;
    if (read(lPipe[0], &lRead, sizeof lRead) == static_cast<ssize_t>(sizeof lRead)) lResult = lRead;
    close(lPipe[0]);
    int lStatus = 0;
    waitpid(lChild, &lStatus, 0);
    if (!WIFEXITED(lStatus) || WEXITSTATUS(lStatus) != 0) lResult.mOk = 0;
    return lResult;
}

// The file of a shape, written once (in a child, so this process stays
// small) and removed at exit.
struct FileCache {
    std::map<std::string, std::string> mPaths;
    ~FileCache() {
        for (auto const& lEntry : mPaths) remove(lEntry.second.c_str());
    }
};

std::string PathOf(Shape const& pShape) {
    static FileCache sCache;
    std::string const lKey = std::to_string(pShape.mCount) + (pShape.mBinary ? "b" : "t") + (pShape.mTake ? "a" : "");
    auto lFound = sCache.mPaths.find(lKey);
    if (lFound != sCache.mPaths.end()) return lFound->second;
    std::string const lPath = vynbench::BenchPath(("sceneweight_" + lKey).c_str());
    ChildResult const lWritten = InChild([&] {
        ChildResult lOwn;
        lOwn.mOk = WriteScene(pShape, lPath) ? 1 : 0;
        return lOwn;
    });
    if (!lWritten.mOk) return std::string();
    sCache.mPaths[lKey] = lPath;
    return lPath;
}

// The import of pPath into a fresh manager's scene, in a child; with pTake,
// the take is asked for and must be read.
ChildResult ImportInChild(std::string const& pPath, bool pTake = false) {
    return InChild([&] {
        ChildResult lOwn;
        KVynSdkManager* lManager = new KVynSdkManager;
        bool const lReset = ResetPeak();
        long long const lBefore = StatusKb(lReset ? "VmRSS" : "VmHWM");
        long long const lAllocBefore = gAllocations.load();
        auto const lStart = std::chrono::steady_clock::now();
        bool lOk = false;
        KVynScene* lScene = lManager->CreateKVynScene();
        {
            KVynImporter lImporter(*lManager);
            KVynReaderVyn lReader(*lManager, lImporter);
            KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
            if (pTake) {
                KVynTakeInfo* lTake = new KVynTakeInfo;
                lTake->mName = kTake;
                lTake->mImportName = kTake;
                lOptions->mTakeInfo.Add(lTake);
                lOptions->mCurrentTakeName = kTake;
            }
            lOk = lReader.FileOpen(pPath.c_str()) && lReader.Read(*lScene, lOptions);
            if (pTake) lOk = lOk && lScene->GetTakeInfo(KString(kTake));
            lOptions->Destroy(0);
            lReader.FileClose();
        }
        lOwn.mSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
        lOwn.mAllocations = gAllocations.load() - lAllocBefore;
        lOwn.mPeakGrowthKb = StatusKb("VmHWM") - lBefore;
        lOwn.mNodes = lManager->GetKVynNodeCount();
        lOwn.mOk = lOk ? 1 : 0;
        // No teardown: the child's memory goes with it.
        return lOwn;
    });
}

// Plain import seconds of the binary file per size, for the take overhead.
std::map<int, double>& PlainSeconds() {
    static std::map<int, double> sSeconds;
    return sSeconds;
}

void Import(benchmark::State& pState, bool pBinary, bool pTake) {
    Shape const lShape{static_cast<int>(pState.range(0)), pBinary, pTake};
    std::string const lPath = PathOf(lShape);
    if (lPath.empty()) {
        pState.SkipWithError("the file could not be written");
        return;
    }
    double lSeconds = 0, lPeakKb = 0, lAllocations = 0;
    int lRuns = 0;
    for (auto _ : pState) {
        ChildResult const lResult = ImportInChild(lPath, pTake);
        if (!lResult.mOk) {
            pState.SkipWithError("the import failed");
            return;
        }
        pState.SetIterationTime(lResult.mSeconds);
        lSeconds += lResult.mSeconds;
        lPeakKb += static_cast<double>(lResult.mPeakGrowthKb);
        lAllocations += static_cast<double>(lResult.mAllocations);
        ++lRuns;
    }
    if (!lRuns) return;
    double const lNodes = static_cast<double>(lShape.mCount);
    pState.SetItemsProcessed(static_cast<int64_t>(lRuns) * lShape.mCount);
    pState.counters["file_mb"] = static_cast<double>(vynbench::FileSize(lPath)) / (1024.0 * 1024.0);
    pState.counters["peak_kb_per_node"] = lPeakKb / lRuns / lNodes;
    pState.counters["peak_mb"] = lPeakKb / lRuns / 1024.0;
#if defined(SCENEWEIGHT_COUNTS_MALLOC)
    pState.counters["allocs_per_node"] = lAllocations / lRuns / lNodes;
#else
    pState.counters["new_per_node"] = lAllocations / lRuns / lNodes;
#endif
    double const lMean = lSeconds / lRuns;
    if (pBinary && !pTake) PlainSeconds()[lShape.mCount] = lMean;
    if (pTake) {
        auto const lPlain = PlainSeconds().find(lShape.mCount);
        if (lPlain != PlainSeconds().end() && lPlain->second > 0)
            pState.counters["take_overhead_pct"] = 100.0 * (lMean / lPlain->second - 1.0);
    }
}

void BM_ImportNullsBinary(benchmark::State& pState) { Import(pState, true, false); }
void BM_ImportNullsText(benchmark::State& pState) { Import(pState, false, false); }
void BM_ImportNullsBinaryTake(benchmark::State& pState) { Import(pState, true, true); }

// The empty-mesh models of the read benchmarks' generator (no "Type"),
// beside its nulls: what the kind of a model adds.
void ImportGenerated(benchmark::State& pState, vynbench::ModelKind pKind) {
    int const lCount = static_cast<int>(pState.range(0));
    std::string const lPath = vynbench::WriteConnectedNulls(lCount, false, "sceneweight", true, true, pKind);
    double lPeakKb = 0, lAllocations = 0;
    int lRuns = 0;
    for (auto _ : pState) {
        ChildResult const lResult = ImportInChild(lPath);
        if (!lResult.mOk) {
            pState.SkipWithError("the import failed");
            break;
        }
        pState.SetIterationTime(lResult.mSeconds);
        lPeakKb += static_cast<double>(lResult.mPeakGrowthKb);
        lAllocations += static_cast<double>(lResult.mAllocations);
        ++lRuns;
    }
    remove(lPath.c_str());
    if (!lRuns) return;
    pState.SetItemsProcessed(static_cast<int64_t>(lRuns) * lCount);
    pState.counters["peak_kb_per_node"] = lPeakKb / lRuns / lCount;
    pState.counters["allocs_per_node"] = lAllocations / lRuns / lCount;
}

void BM_ImportGeneratedNulls(benchmark::State& pState) { ImportGenerated(pState, vynbench::ModelKind::Null); }
void BM_ImportGeneratedMeshes(benchmark::State& pState) { ImportGenerated(pState, vynbench::ModelKind::Mesh); }

}  // namespace

// One iteration at 100k (each import runs for seconds), three at 10k.
#define SCENEWEIGHT_SIZES(pName)                                                                             \
    BENCHMARK(pName)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);            \
    BENCHMARK(pName)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)

SCENEWEIGHT_SIZES(BM_ImportNullsBinary);
SCENEWEIGHT_SIZES(BM_ImportNullsText);
SCENEWEIGHT_SIZES(BM_ImportNullsBinaryTake);
SCENEWEIGHT_SIZES(BM_ImportGeneratedNulls);
SCENEWEIGHT_SIZES(BM_ImportGeneratedMeshes);
