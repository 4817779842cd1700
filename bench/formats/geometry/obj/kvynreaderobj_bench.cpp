// OBJ reads of generated grids (125k to 1M triangles): plain positions and
// faces, with "vn" and "vt" on every corner, and without normals under
// "s 1" (the normals are then averaged per vertex). Each is read through the
// importer (format 16) and, in the same run, by tinyobjloader when it is
// found, and by the other peer's importer (no post-processing) when it is.
// Reported per read: the parse and scene-building phases, the
// manager's destruction and the peak resident size of the read.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "attributes/kvynmesh.h"
#include "bench/support/geometrybench.h"
#include "formats/geometry/obj/kstreamoptionsobj.h"
#include "formats/geometry/obj/kvynreaderobj.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

#ifdef VYN_HAVE_TINYOBJ
#include <tiny_obj_loader.h>
#endif
#ifdef VYN_HAVE_ASSIMP
#include <assimp/cimport.h>
#include <assimp/scene.h>
#endif

using namespace vynsdk_400;
using namespace vynbench;

namespace {

enum EVariant { kPlain = 0, kNormalsAndUVs = 1, kSmooth = 2 };

struct Times {
    double mRead = 0;
    double mBuild = 0;
    double mDestroy = 0;
};

template <class F>
void Timed(double& pTotal, F const& pWork) {
    auto const lStart = std::chrono::steady_clock::now();
    pWork();
    pTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
}

class TimedReader : public KVynReaderObj {
public:
    TimedReader(KVynSdkManager& pManager, Times& pTimes) : KVynReaderObj(pManager), mTimes(pTimes) {}

protected:
    bool LoadScene(KVynScene& pScene) override {
        bool lResult = false;
        Timed(mTimes.mBuild, [&] { lResult = KVynReaderObj::LoadScene(pScene); });
        return lResult;
    }

private:
    Times& mTimes;
};

class TimedImporter : public KVynImporter {
public:
    TimedImporter(KVynSdkManager& pManager, Times& pTimes) : KVynImporter(pManager), mManager(pManager), mTimes(pTimes) {}

protected:
    KVynReader* CreateReader(int pFormat) override {
        if (pFormat == kQuarnObj) return new TimedReader(mManager, mTimes);
        return KVynImporter::CreateReader(pFormat);
    }

private:
    KVynSdkManager& mManager;
    Times& mTimes;
};

// A grid of n x n quads, each two triangles: about pTriangles triangles.
std::string WriteGrid(int pTriangles, EVariant pVariant) {
    static std::map<std::pair<int, int>, std::string> sFiles;
    std::string& lPath = sFiles[std::make_pair(pTriangles, static_cast<int>(pVariant))];
    if (!lPath.empty()) return lPath;
    char lName[96];
    snprintf(lName, sizeof(lName), "/tmp/vyn_objbench_%d_%d_%d.obj", static_cast<int>(getpid()), pTriangles,
             static_cast<int>(pVariant));
    lPath = lName;
    FILE* lFile = fopen(lName, "w");
    int lQuads = 1;
    while (2 * (lQuads + 1) * (lQuads + 1) <= pTriangles) ++lQuads;
    int const lSide = lQuads + 1;
    fprintf(lFile, "# grid %d x %d\ng grid\n", lQuads, lQuads);
    if (pVariant == kSmooth) fprintf(lFile, "s 1\n");
    for (int j = 0; j < lSide; ++j) {
        for (int i = 0; i < lSide; ++i)
            fprintf(lFile, "v %.6f %.6f %.6f\n", i * 0.01, 0.001 * ((i * 7 + j * 13) % 17), j * 0.01);
    }
    if (pVariant == kNormalsAndUVs) {
        for (int j = 0; j < lSide; ++j) {
            for (int i = 0; i < lSide; ++i) fprintf(lFile, "vt %.6f %.6f\n", i / double(lQuads), j / double(lQuads));
        }
        for (int j = 0; j < lSide; ++j) {
            for (int i = 0; i < lSide; ++i) fprintf(lFile, "vn 0 1 %.6f\n", 0.001 * i);
        }
    }
    for (int j = 0; j < lQuads; ++j) {
        for (int i = 0; i < lQuads; ++i) {
            int const a = j * lSide + i + 1, b = a + 1, c = a + lSide + 1, d = a + lSide;
            if (pVariant == kNormalsAndUVs) {
                fprintf(lFile, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c);
                fprintf(lFile, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, c, c, c, d, d, d);
            } else {
                fprintf(lFile, "f %d %d %d\nf %d %d %d\n", a, b, c, a, c, d);
            }
        }
    }
    fclose(lFile);
    return lPath;
}

// Freed memory stays with the allocator, and every read is preceded by an
// untimed one: the timed reads then measure the code on memory the process
// holds already, not the first touch of fresh pages (which this reader and
// the peer pay alike, in proportion to their peak size below).
[[maybe_unused]] int const sKeepFreedMemory = mallopt(M_MMAP_MAX, 0) + mallopt(M_TRIM_THRESHOLD, 1 << 30);

void Report(benchmark::State& pState, char const* pName, double pSeconds) {
    pState.counters[pName] = benchmark::Counter(pSeconds * 1000.0, benchmark::Counter::kAvgIterations);
}

// One import of the file into a fresh manager; the mesh's polygon count.
int64_t ImportOnce(std::string const& pPath, Times& pTimes) {
    int64_t lPolygons = -1;
    auto* lManager = new KVynSdkManager;
    {
        KVynScene* lScene = lManager->CreateKVynScene();
        TimedImporter lImporter(*lManager, pTimes);
        lImporter.SetFileFormat(KVynImporter::kQuarnObj);
        KStreamOptionsObj* lOptions = KStreamOptionsObjCreate();
        bool lRead = false;
        Timed(pTimes.mRead, [&] { lRead = lImporter.Initialize(pPath.c_str()) && lImporter.Import(*lScene, lOptions); });
        lOptions->Destroy(0);
        KVynNode* lReference = lScene->GetRootNode()->GetChild(0);
        KVynNode* lGrid = lReference ? lReference->GetChild(0) : nullptr;
        if (lRead && lGrid && lGrid->GetMesh()) lPolygons = lGrid->GetMesh()->GetPolygonCount();
    }
    Timed(pTimes.mDestroy, [&] { delete lManager; });
    return lPolygons;
}

void BM_ObjImport(benchmark::State& pState) {
    std::string const lPath = WriteGrid(static_cast<int>(pState.range(0)), static_cast<EVariant>(pState.range(1)));
    Times lUnused;
    double const lPeak = PeakOfOne([&] { ImportOnce(lPath, lUnused); });
    ImportOnce(lPath, lUnused);
    Times lTimes;
    int64_t lPolygons = 0;
    for (auto _ : pState) {
        lPolygons = ImportOnce(lPath, lTimes);
        if (lPolygons < 0) pState.SkipWithError("import failed");
    }
    pState.SetItemsProcessed(pState.iterations() * lPolygons);
    Report(pState, "parse_ms", lTimes.mRead - lTimes.mBuild);
    Report(pState, "build_ms", lTimes.mBuild);
    Report(pState, "destroy_ms", lTimes.mDestroy);
    pState.counters["peak_rss_mb"] = lPeak;
}

#ifdef VYN_HAVE_TINYOBJ
size_t TinyObjOnce(std::string const& pPath) {
    tinyobj::ObjReaderConfig lConfig;
    lConfig.vertex_color = false;
    tinyobj::ObjReader lReader;
    if (!lReader.ParseFromFile(pPath, lConfig)) return 0;
    return lReader.GetShapes().empty() ? 0 : lReader.GetShapes()[0].mesh.num_face_vertices.size();
}

void BM_TinyObjLoader(benchmark::State& pState) {
    std::string const lPath = WriteGrid(static_cast<int>(pState.range(0)), static_cast<EVariant>(pState.range(1)));
    double const lPeak = PeakOfOne([&] { TinyObjOnce(lPath); });
    TinyObjOnce(lPath);
    size_t lFaces = 0;
    for (auto _ : pState) {
        lFaces = TinyObjOnce(lPath);
        if (lFaces == 0) pState.SkipWithError("tinyobjloader failed");
        benchmark::DoNotOptimize(lFaces);
    }
    pState.SetItemsProcessed(pState.iterations() * static_cast<int64_t>(lFaces));
    pState.counters["peak_rss_mb"] = lPeak;
}
#endif

#ifdef VYN_HAVE_ASSIMP
// The other peer's import without post-processing; its face count.
int64_t AssimpOnce(std::string const& pPath) {
    aiScene const* lScene = aiImportFile(pPath.c_str(), 0);
    if (!lScene) return 0;
    int64_t lFaces = 0;
    for (unsigned i = 0; i < lScene->mNumMeshes; ++i) lFaces += lScene->mMeshes[i]->mNumFaces;
    aiReleaseImport(lScene);
    return lFaces;
}

void BM_AssimpObj(benchmark::State& pState) {
    std::string const lPath = WriteGrid(static_cast<int>(pState.range(0)), static_cast<EVariant>(pState.range(1)));
    double const lPeak = PeakOfOne([&] { AssimpOnce(lPath); });
    AssimpOnce(lPath);
    int64_t lFaces = 0;
    for (auto _ : pState) {
        lFaces = AssimpOnce(lPath);
        if (lFaces == 0) pState.SkipWithError("the peer's import failed");
    }
    pState.SetItemsProcessed(pState.iterations() * lFaces);
    pState.counters["peak_rss_mb"] = lPeak;
}
#endif

void Sizes(benchmark::internal::Benchmark* pBenchmark) {
    for (int lVariant : {kPlain, kNormalsAndUVs, kSmooth}) {
        for (int lTriangles : {125000, 250000, 500000, 1000000}) pBenchmark->Args({lTriangles, lVariant});
    }
    pBenchmark->ArgNames({"triangles", "variant"})->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_ObjImport)->Apply(Sizes);
#ifdef VYN_HAVE_TINYOBJ
BENCHMARK(BM_TinyObjLoader)->Apply(Sizes);
#endif
#ifdef VYN_HAVE_ASSIMP
BENCHMARK(BM_AssimpObj)->Apply(Sizes);
#endif

// The generated files go with the process.
struct Cleanup {
    ~Cleanup() {
        for (int lVariant : {kPlain, kNormalsAndUVs, kSmooth}) {
            for (int lTriangles : {125000, 250000, 500000, 1000000}) {
                char lName[96];
                snprintf(lName, sizeof(lName), "/tmp/vyn_objbench_%d_%d_%d.obj", static_cast<int>(getpid()), lTriangles,
                         lVariant);
                remove(lName);
            }
        }
    }
} sCleanup;

}  // namespace
