// What the scene-weight benchmarks share: a heap allocation counter, the
// resident size from /proc, a runner that does one piece of work in a child
// process of its own and hands its figures back, the file of N nulls with
// translation, rotation and scaling flat under the root (with or without a
// take animating them), and the toolkit's own import of a file in a child.
//
// The counter replaces the program's malloc: include this header in one
// file of a program only.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "attributes/kvynnull.h"
#include "bench/support/nativereadbench.h"
#include "bench/support/nativewritebench.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "fronts/kvynexporter.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"

// ---- Heap allocation counter --------------------------------------------------
// Every allocation of the process goes through malloc, calloc, realloc or an
// aligned form; counting them here counts operator new too.
namespace vynbench {
inline std::atomic<long long> gAllocations{0};
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t pSize) {
    vynbench::gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(pSize);
}
void* calloc(size_t pCount, size_t pSize) {
    vynbench::gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(pCount, pSize);
}
void* realloc(void* pBlock, size_t pSize) {
    vynbench::gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pBlock, pSize);
}
}
#define SCENEWEIGHT_COUNTS_MALLOC 1
#else
void* operator new(size_t pSize) {
    vynbench::gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* lBlock = std::malloc(pSize ? pSize : 1)) return lBlock;
    throw std::bad_alloc();
}
void operator delete(void* pBlock) noexcept { std::free(pBlock); }
void operator delete(void* pBlock, size_t) noexcept { std::free(pBlock); }
void* operator new[](size_t pSize) { return operator new(pSize); }
void operator delete[](void* pBlock) noexcept { std::free(pBlock); }
void operator delete[](void* pBlock, size_t) noexcept { std::free(pBlock); }
#endif

namespace vynbench {

// ---- Resident size of this process, from /proc ---------------------------------

inline long long StatusKb(char const* pField) {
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
inline bool ResetPeakToCurrent() {
    FILE* lFile = fopen("/proc/self/clear_refs", "w");
    if (!lFile) return false;
    bool const lOk = fputs("5", lFile) >= 0;
    return fclose(lFile) == 0 && lOk;
}

// The resident size to measure a peak from: the current one after a reset,
// else the peak so far.
inline long long PeakBaseKb() { return StatusKb(ResetPeakToCurrent() ? "VmRSS" : "VmHWM"); }

// ---- One piece of work in a child process --------------------------------------

// What a child reports of its work.
struct ChildResult {
    int mOk = 0;
    double mSeconds = 0;
    long long mPeakGrowthKb = 0;
    long long mAllocations = 0;
    int mNodes = 0;
    double mDestroySeconds = 0;  // the scene's and manager's teardown, when timed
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

// ---- The files of nulls --------------------------------------------------------

char const* const kNullsTake = "Take 001";

struct NullsShape {
    int mCount;
    bool mBinary;
    bool mTake;
};

// Builds the scene of nulls "Null<i>", T (i, i+1, i+2), R (i % 360, 0, 45),
// S (1, 2, 1), and writes it with the native writer; true on success. With
// a take, two keys on each translation channel of every node.
inline bool WriteNullsScene(NullsShape const& pShape, std::string const& pPath) {
    using namespace vynsdk_400;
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
        if (!lScene->CreateTake(kNullsTake)) return false;
        for (size_t i = 0; i < lNodes.size(); ++i) {
            KVynTakeNode* lTake = lNodes[i]->GetTakeNode(1);
            if (!lTake) return false;
            for (KFCurve* lCurve : {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ()}) {
                if (!lCurve) return false;
                AddCurveKey(lCurve, 0.0, static_cast<float>(i % 7));
                AddCurveKey(lCurve, 1.0, static_cast<float>(i % 5) + 1.0f);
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

// The files written, removed at exit.
struct NullsFileCache {
    std::map<std::string, std::string> mPaths;
    ~NullsFileCache() {
        for (auto const& lEntry : mPaths) remove(lEntry.second.c_str());
    }
};

// The file of a shape, named after pPrefix, written once (in a child, so
// this process stays small); empty when it could not be written.
inline std::string NullsFilePath(NullsShape const& pShape, char const* pPrefix) {
    static NullsFileCache sCache;
    std::string const lKey = std::to_string(pShape.mCount) + (pShape.mBinary ? "b" : "t") + (pShape.mTake ? "a" : "");
    auto lFound = sCache.mPaths.find(lKey);
    if (lFound != sCache.mPaths.end()) return lFound->second;
    std::string const lPath = BenchPath((std::string(pPrefix) + "_" + lKey).c_str());
    ChildResult const lWritten = InChild([&] {
        ChildResult lOwn;
        lOwn.mOk = WriteNullsScene(pShape, lPath) ? 1 : 0;
        return lOwn;
    });
    if (!lWritten.mOk) return std::string();
    sCache.mPaths[lKey] = lPath;
    return lPath;
}

// ---- The toolkit's own import --------------------------------------------------

// The import of pPath into a fresh manager's scene, in a child; with pTake,
// the take is asked for and must be read. mNodes is the manager's node
// count, the root included.
inline ChildResult ToolkitImportInChild(std::string const& pPath, bool pTake = false) {
    using namespace vynsdk_400;
    return InChild([&] {
        ChildResult lOwn;
        KVynSdkManager* lManager = new KVynSdkManager;
        long long const lBefore = PeakBaseKb();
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
                lTake->mName = kNullsTake;
                lTake->mImportName = kNullsTake;
                lOptions->mTakeInfo.Add(lTake);
                lOptions->mCurrentTakeName = kNullsTake;
            }
            lOk = lReader.FileOpen(pPath.c_str()) && lReader.Read(*lScene, lOptions);
            if (pTake) lOk = lOk && lScene->GetTakeInfo(KString(kNullsTake));
            lOptions->Destroy(0);
            lReader.FileClose();
        }
        lOwn.mSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
        lOwn.mAllocations = gAllocations.load() - lAllocBefore;
        lOwn.mPeakGrowthKb = StatusKb("VmHWM") - lBefore;
        lOwn.mNodes = lManager->GetKVynNodeCount();
        lOwn.mOk = lOk ? 1 : 0;
        // The teardown is timed after every figure of the import is taken.
        auto const lDestroyStart = std::chrono::steady_clock::now();
        delete lManager;
        lOwn.mDestroySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lDestroyStart).count();
        return lOwn;
    });
}

}  // namespace vynbench
