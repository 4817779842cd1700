// 3DS imports of generated files: meshes of 65,535 vertices whose faces
// change smoothing group every few faces (1 and 8 meshes), and key-frame
// tracks of 1k and 10k keys (position, rotation and scale of 8 nodes).
// Each file is imported through the 3DS reader and, in the same run, loaded
// by the packaged 3DS library where it is found. Reported: time per import
// and the peak resident size of one import.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bench/support/ftk3dsbench.h"
#include "bench/support/geometrybench.h"
#include "formats/geometry/3ds/kstreamoptions3ds.h"
#include "formats/geometry/3ds/kvynreader3ds.h"
#include "ftk3ds/ftk3ds.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

#ifdef VYN_HAVE_LIB3DS
#include <lib3ds/file.h>
#endif

using namespace vynsdk_400;
using namespace vynbench;

namespace {

enum EKind { kMeshes = 0, kKeys = 1 };

// pCount meshes, each a strip of two rows of 32,767 vertices and 65,532
// faces, the smoothing mask moving one bit every 16 faces.
void PutMeshes(database3ds* pDb, int pCount) {
    ulong3ds const lColumns = 32767, lVertices = 2 * lColumns, lFaces = 2 * (lColumns - 1);
    for (int k = 0; k < pCount; ++k) {
        mesh3ds* m = nullptr;
        InitMeshObj3ds(&m, lVertices, lFaces, InitVertexArray3ds | InitFaceArray3ds | InitSmoothArray3ds | InitTextArray3ds);
        if (!m) return;
        snprintf(m->name, sizeof m->name, "Strip%d", k % 1000);
        vynbench::FillQuadStrip(m, lColumns, true);
        PutMesh3ds(pDb, m);
        RelMeshObj3ds(&m);
    }
}

// 8 nodes with position, rotation and scale tracks of pKeys keys each.
void PutTracks(database3ds* pDb, ulong3ds pKeys) {
    for (int k = 0; k < 8; ++k) {
        kfmesh3ds* n = nullptr;
        InitObjectMotion3ds(&n, pKeys, pKeys, pKeys, 0, 0);
        if (!n) return;
        snprintf(n->name, sizeof n->name, "Node%d", k % 10);
        if (k) snprintf(n->parent, sizeof n->parent, "Node%d", (k - 1) % 10);
        for (ulong3ds i = 0; i < pKeys; ++i) {
            float const t = static_cast<float>(i);
            n->pkeys[i].time = n->rkeys[i].time = n->skeys[i].time = static_cast<long3ds>(i);
            n->pkeys[i].rflags = 7;
            n->pkeys[i].tension = 0.25f;
            n->pos[i] = {t, 0.5f * t, -t};
            n->rot[i] = {0.01f, 0, 0, 1};
            n->scale[i] = {1, 1 + 0.001f * t, 1};
        }
        PutObjectMotion3ds(pDb, n);
        ReleaseObjectMotion3ds(&n);
    }
}

std::string WriteFile(EKind pKind, int pSize) {
    static std::map<std::pair<int, int>, std::string> sFiles;
    std::string& lPath = sFiles[std::make_pair(static_cast<int>(pKind), pSize)];
    if (!lPath.empty()) return lPath;
    char lName[96];
    snprintf(lName, sizeof lName, "/tmp/vyn_3dsbench_%d_%d_%d.3ds", static_cast<int>(getpid()), static_cast<int>(pKind),
             pSize);
    database3ds* db = nullptr;
    InitDatabase3ds(&db);
    CreateNewDatabase3ds(db, 1);
    if (pKind == kMeshes)
        PutMeshes(db, pSize);
    else
        PutTracks(db, static_cast<ulong3ds>(pSize));
    if (FtkSave(db, lName)) lPath = lName;
    ReleaseDatabase3ds(&db);
    return lPath;
}

void Sizes(benchmark::internal::Benchmark* pBench) {
    pBench->ArgNames({"kind", "size"});
    pBench->Args({kMeshes, 1})->Args({kMeshes, 8});
    pBench->Args({kKeys, 1000})->Args({kKeys, 10000});
    pBench->Unit(benchmark::kMillisecond);
}

bool ImportOnce(std::string const& pPath) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynReader3DS lReader(lManager);
    if (!lReader.FileOpen(pPath.c_str())) return false;
    KStreamOptions* lOptions = lReader.GetReadOptions(false);
    bool const lRead = lReader.Read(*lScene, lOptions);
    lOptions->Destroy(0);
    return lRead;
}

void BM_3dsImport(benchmark::State& pState) {
    std::string const lPath = WriteFile(static_cast<EKind>(pState.range(0)), static_cast<int>(pState.range(1)));
    if (lPath.empty()) {
        pState.SkipWithError("the file could not be written");
        return;
    }
    double const lPeak = PeakOfOne([&] { ImportOnce(lPath); });
    for (auto _ : pState)
        if (!ImportOnce(lPath)) pState.SkipWithError("import failed");
    pState.counters["peak_rss_mb"] = lPeak;
    pState.counters["file_mb"] = static_cast<double>(FileBytes(lPath)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_3dsImport)->Apply(Sizes);

#ifdef VYN_HAVE_LIB3DS
void BM_Lib3dsLoad(benchmark::State& pState) {
    std::string const lPath = WriteFile(static_cast<EKind>(pState.range(0)), static_cast<int>(pState.range(1)));
    auto lLoad = [&] {
        Lib3dsFile* f = lib3ds_file_load(lPath.c_str());
        if (f) lib3ds_file_free(f);
        return f != nullptr;
    };
    double const lPeak = PeakOfOne(lLoad);
    for (auto _ : pState)
        if (!lLoad()) pState.SkipWithError("load failed");
    pState.counters["peak_rss_mb"] = lPeak;
}
BENCHMARK(BM_Lib3dsLoad)->Apply(Sizes);
#endif

// Each run writes its files under /tmp; they go when the run ends.
struct RemoveFiles {
    ~RemoveFiles() {
        for (int k = 0; k < 2; ++k)
            for (int s : {1, 8, 1000, 10000}) {
                char lName[96];
                snprintf(lName, sizeof lName, "/tmp/vyn_3dsbench_%d_%d_%d.3ds", static_cast<int>(getpid()), k, s);
                remove(lName);
            }
    }
} sRemoveFiles;

}  // namespace
