// The weight of a scene of nulls: the import of a file of N nulls with
// their translation, rotation and scaling, flat under the root and written
// by the project's own writer, in binary and in text, with and without one
// take animating every node (two keys on each translation channel), at 10k
// and 100k nodes. Every import runs in a child process of its own, so that
// its figures are its own: the time of the import, the growth of the
// resident size it caused at its peak ("peak_kb_per_node"), and the heap
// allocations it made ("allocs_per_node"). The take benchmarks also report
// how much the take adds to the import without it ("take_overhead_pct").
// Each also reports the scene's teardown beside its import
// ("destroy_pct": the destruction's time over the import's). Where the
// peer importer is found, it reads the equivalent glTF file (the same
// nulls, names and transforms, without post-processing) beside ours, with
// the same figures.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#if defined(VYN_HAVE_ASSIMP)
#include <assimp/cimport.h>
#include <assimp/scene.h>
#endif

#include "bench/support/nativereadbench.h"
#include "bench/support/nativewritebench.h"
#include "bench/support/sceneweightbench.h"

namespace {

using vynbench::ChildResult;

// The sums over a benchmark's rounds, each import a child process of its own.
struct Rounds {
    double mSeconds = 0, mPeakKb = 0, mAllocations = 0, mDestroySeconds = 0;
    int mCount = 0;
    // Adds a round and times the iteration by it; false when the round failed.
    bool Add(benchmark::State& pState, ChildResult const& pResult) {
        if (!pResult.mOk) return false;
        pState.SetIterationTime(pResult.mSeconds);
        mSeconds += pResult.mSeconds;
        mDestroySeconds += pResult.mDestroySeconds;
        mPeakKb += static_cast<double>(pResult.mPeakGrowthKb);
        mAllocations += static_cast<double>(pResult.mAllocations);
        ++mCount;
        return true;
    }
};

// Plain import seconds of the binary file per size, for the take overhead.
std::map<int, double>& PlainSeconds() {
    static std::map<int, double> sSeconds;
    return sSeconds;
}

void Import(benchmark::State& pState, bool pBinary, bool pTake) {
    vynbench::NullsShape const lShape{static_cast<int>(pState.range(0)), pBinary, pTake};
    std::string const lPath = vynbench::NullsFilePath(lShape, "sceneweight");
    if (lPath.empty()) {
        pState.SkipWithError("the file could not be written");
        return;
    }
    Rounds lRounds;
    for (auto _ : pState) {
        ChildResult const lResult = vynbench::ToolkitImportInChild(lPath, pTake);
        if (!lResult.mOk) {
            pState.SkipWithError("the import failed");
            return;
        }
        lRounds.Add(pState, lResult);
    }
    if (!lRounds.mCount) return;
    double const lNodes = static_cast<double>(lShape.mCount);
    pState.SetItemsProcessed(static_cast<int64_t>(lRounds.mCount) * lShape.mCount);
    pState.counters["file_mb"] = static_cast<double>(vynbench::FileSize(lPath)) / (1024.0 * 1024.0);
    pState.counters["peak_kb_per_node"] = lRounds.mPeakKb / lRounds.mCount / lNodes;
    pState.counters["peak_mb"] = lRounds.mPeakKb / lRounds.mCount / 1024.0;
#if defined(SCENEWEIGHT_COUNTS_MALLOC)
    pState.counters["allocs_per_node"] = lRounds.mAllocations / lRounds.mCount / lNodes;
#else
    pState.counters["new_per_node"] = lRounds.mAllocations / lRounds.mCount / lNodes;
#endif
    double const lMean = lRounds.mSeconds / lRounds.mCount;
    if (lRounds.mSeconds > 0) pState.counters["destroy_pct"] = 100.0 * lRounds.mDestroySeconds / lRounds.mSeconds;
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
    Rounds lRounds;
    for (auto _ : pState) {
        ChildResult const lResult = vynbench::ToolkitImportInChild(lPath);
        if (!lResult.mOk) {
            pState.SkipWithError("the import failed");
            break;
        }
        lRounds.Add(pState, lResult);
    }
    remove(lPath.c_str());
    if (!lRounds.mCount) return;
    pState.SetItemsProcessed(static_cast<int64_t>(lRounds.mCount) * lCount);
    pState.counters["peak_kb_per_node"] = lRounds.mPeakKb / lRounds.mCount / lCount;
    pState.counters["allocs_per_node"] = lRounds.mAllocations / lRounds.mCount / lCount;
    if (lRounds.mSeconds > 0) pState.counters["destroy_pct"] = 100.0 * lRounds.mDestroySeconds / lRounds.mSeconds;
}

void BM_ImportGeneratedNulls(benchmark::State& pState) { ImportGenerated(pState, vynbench::ModelKind::Null); }
void BM_ImportGeneratedMeshes(benchmark::State& pState) { ImportGenerated(pState, vynbench::ModelKind::Mesh); }


#if defined(VYN_HAVE_ASSIMP)
// The nulls of WriteNullsScene as a glTF 2.0 file: rotations in XYZ order
// as quaternions; with a take, one animation of two translation keys a node.
std::string PeerNullsPath(int pCount, bool pTake) {
    // The files written, removed at exit.
    struct Paths {
        std::map<int, std::string> mPaths;
        ~Paths() {
            for (auto const& lEntry : mPaths) {
                remove(lEntry.second.c_str());
                remove((lEntry.second + ".bin").c_str());
            }
        }
    };
    static Paths sFiles;
    std::map<int, std::string>& sPaths = sFiles.mPaths;
    int const lKey = pCount * 2 + (pTake ? 1 : 0);
    auto lFound = sPaths.find(lKey);
    if (lFound != sPaths.end()) return lFound->second;
    std::string const lPath = vynbench::BenchPath(("sceneweight_peer_" + std::to_string(lKey)).c_str(), ".gltf");
    FILE* lFile = fopen(lPath.c_str(), "w");
    if (!lFile) return std::string();
    std::string lBuffer;  // the take's times and values, little-endian floats
    auto lFloat = [&](float pValue) { lBuffer.append(reinterpret_cast<char const*>(&pValue), sizeof pValue); };
    fprintf(lFile, "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[");
    for (int i = 0; i < pCount; ++i) fprintf(lFile, "%s%d", i ? "," : "", i);
    fprintf(lFile, "]}],\"nodes\":[");
    double const kHalfDegree = 3.14159265358979323846 / 360.0;
    for (int i = 0; i < pCount; ++i) {
        double const lX = (i % 360) * kHalfDegree, lZ = 45 * kHalfDegree;
        // Rz * Rx: X applied first.
        double const lQx = std::sin(lX) * std::cos(lZ), lQy = std::sin(lX) * std::sin(lZ),
                     lQz = std::cos(lX) * std::sin(lZ), lQw = std::cos(lX) * std::cos(lZ);
        fprintf(lFile, "%s{\"name\":\"Null%d\",\"translation\":[%d,%d,%d],\"rotation\":[%.9g,%.9g,%.9g,%.9g],\"scale\":[1,2,1]}",
                i ? "," : "", i, i, i + 1, i + 2, lQx, lQy, lQz, lQw);
    }
    fprintf(lFile, "]");
    if (pTake) {
        for (int i = 0; i < pCount; ++i) {
            lFloat(0.0f);
            lFloat(1.0f);
        }
        for (int i = 0; i < pCount; ++i) {
            float const lFirst = static_cast<float>(i % 7), lSecond = static_cast<float>(i % 5) + 1.0f;
            for (float v : {lFirst, lFirst, lFirst, lSecond, lSecond, lSecond}) lFloat(v);
        }
        size_t const lTimes = size_t(pCount) * 8;
        fprintf(lFile, ",\"buffers\":[{\"byteLength\":%zu,\"uri\":\"%s.bin\"}]", lBuffer.size(),
                lPath.substr(lPath.find_last_of('/') + 1).c_str());
        fprintf(lFile, ",\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":%zu},"
                       "{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%zu}]",
                lTimes, lTimes, lBuffer.size() - lTimes);
        fprintf(lFile, ",\"accessors\":[");
        for (int i = 0; i < pCount; ++i)
            fprintf(lFile, "%s{\"bufferView\":0,\"byteOffset\":%d,\"componentType\":5126,\"count\":2,\"type\":\"SCALAR\","
                           "\"min\":[0],\"max\":[1]},{\"bufferView\":1,\"byteOffset\":%d,\"componentType\":5126,\"count\":2,"
                           "\"type\":\"VEC3\"}",
                    i ? "," : "", i * 8, i * 24);
        fprintf(lFile, "],\"animations\":[{\"name\":\"%s\",\"samplers\":[", vynbench::kNullsTake);
        for (int i = 0; i < pCount; ++i)
            fprintf(lFile, "%s{\"input\":%d,\"output\":%d}", i ? "," : "", 2 * i, 2 * i + 1);
        fprintf(lFile, "],\"channels\":[");
        for (int i = 0; i < pCount; ++i)
            fprintf(lFile, "%s{\"sampler\":%d,\"target\":{\"node\":%d,\"path\":\"translation\"}}", i ? "," : "", i, i);
        fprintf(lFile, "]}]");
        FILE* lBin = fopen((lPath + ".bin").c_str(), "wb");
        bool const lBinOk = lBin && fwrite(lBuffer.data(), 1, lBuffer.size(), lBin) == lBuffer.size();
        if (lBin) fclose(lBin);
        if (!lBinOk) {
            fclose(lFile);
            return std::string();
        }
    }
    fprintf(lFile, "}\n");
    if (fclose(lFile) != 0) return std::string();
    sPaths[lKey] = lPath;
    return lPath;
}

// The peer's import of the equivalent glTF file, figures as ours.
void PeerImport(benchmark::State& pState, bool pTake) {
    int const lCount = static_cast<int>(pState.range(0));
    std::string const lPath = PeerNullsPath(lCount, pTake);
    if (lPath.empty()) {
        pState.SkipWithError("the file could not be written");
        return;
    }
    Rounds lRounds;
    for (auto _ : pState) {
        ChildResult const lResult = vynbench::InChild([&] {
            ChildResult lOwn;
            long long const lBefore = vynbench::PeakBaseKb();
            long long const lAllocBefore = vynbench::gAllocations.load();
            auto const lStart = std::chrono::steady_clock::now();
            aiScene const* lScene = aiImportFile(lPath.c_str(), 0);
            lOwn.mSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
            lOwn.mAllocations = vynbench::gAllocations.load() - lAllocBefore;
            lOwn.mPeakGrowthKb = vynbench::StatusKb("VmHWM") - lBefore;
            lOwn.mOk = lScene && lScene->mRootNode && static_cast<int>(lScene->mRootNode->mNumChildren) == lCount &&
                               (!pTake || lScene->mNumAnimations == 1)
                           ? 1
                           : 0;
            auto const lDestroyStart = std::chrono::steady_clock::now();
            aiReleaseImport(lScene);
            lOwn.mDestroySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lDestroyStart).count();
            return lOwn;
        });
        if (!lResult.mOk) {
            pState.SkipWithError("the peer's import failed");
            return;
        }
        lRounds.Add(pState, lResult);
    }
    if (!lRounds.mCount) return;
    pState.SetItemsProcessed(static_cast<int64_t>(lRounds.mCount) * lCount);
    pState.counters["peak_kb_per_node"] = lRounds.mPeakKb / lRounds.mCount / lCount;
    pState.counters["peak_mb"] = lRounds.mPeakKb / lRounds.mCount / 1024.0;
    pState.counters["allocs_per_node"] = lRounds.mAllocations / lRounds.mCount / lCount;
    if (lRounds.mSeconds > 0) pState.counters["destroy_pct"] = 100.0 * lRounds.mDestroySeconds / lRounds.mSeconds;
}

void BM_PeerImportNullsGltf(benchmark::State& pState) { PeerImport(pState, false); }
void BM_PeerImportNullsGltfTake(benchmark::State& pState) { PeerImport(pState, true); }
#endif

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
#if defined(VYN_HAVE_ASSIMP)
SCENEWEIGHT_SIZES(BM_PeerImportNullsGltf);
SCENEWEIGHT_SIZES(BM_PeerImportNullsGltfTake);
#endif
