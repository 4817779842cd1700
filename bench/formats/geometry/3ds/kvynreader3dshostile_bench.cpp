// 3DS imports of files shaped to make a reader hold much for few bytes: a
// chain of key-frame nodes each under the one before, and many one-triangle
// objects each with its node. Each case prints the peak resident size of one
// import per byte of file (the scene's own nodes included) at two sizes, so
// a growth out of proportion to the file shows beside the smaller size,
// and the heap the finished scene holds once the reader is gone: what the
// created nodes and meshes need, the rest of the peak being the read's own.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/support/ftk3dsbench.h"
#include "bench/support/geometrybench.h"
#include "formats/geometry/3ds/kstreamoptions3ds.h"
#include "formats/geometry/3ds/kvynreader3ds.h"
#include "ftk3ds/ftk3ds.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;
using namespace vynbench;

namespace {

enum EHostileKind { kChain = 0, kObjects = 1 };

// pCount nodes, each the child of the one before, one key in each track.
void PutChain(database3ds* pDb, int pCount) {
    for (int k = 0; k < pCount; ++k) {
        kfmesh3ds* n = nullptr;
        InitObjectMotion3ds(&n, 1, 1, 1, 0, 0);
        if (!n) return;
        snprintf(n->name, sizeof n->name, "N%d", k % 100000);
        if (k) snprintf(n->parent, sizeof n->parent, "N%d", (k - 1) % 100000);
        n->scale[0] = {1, 1, 1};
        n->pos[0] = {1, 0, 0};
        n->rot[0] = {0, 0, 0, 1};
        PutObjectMotion3ds(pDb, n);
        ReleaseObjectMotion3ds(&n);
    }
}

// pCount one-triangle meshes, the file making their nodes.
void PutObjects(database3ds* pDb, int pCount) {
    for (int k = 0; k < pCount; ++k) {
        mesh3ds* m = nullptr;
        InitMeshObj3ds(&m, 3, 1, InitVertexArray3ds | InitFaceArray3ds);
        if (!m) return;
        snprintf(m->name, sizeof m->name, "M%d", k % 100000);
        float const x = static_cast<float>(k);
        m->vertexarray[0] = {x, 0, 0};
        m->vertexarray[1] = {x + 1, 0, 0};
        m->vertexarray[2] = {x, 1, 0};
        m->facearray[0] = {0, 1, 2, 7};
        PutMesh3ds(pDb, m);
        RelMeshObj3ds(&m);
    }
}

std::string const& HostileFile(EHostileKind pKind, int pCount) {
    static std::map<std::pair<int, int>, std::string> sFiles;
    std::string& lPath = sFiles[{static_cast<int>(pKind), pCount}];
    if (!lPath.empty()) return lPath;
    char lName[96];
    snprintf(lName, sizeof lName, "/tmp/vyn_3dshostile_%d_%d_%d.3ds", static_cast<int>(getpid()),
             static_cast<int>(pKind), pCount);
    database3ds* db = nullptr;
    InitDatabase3ds(&db);
    CreateNewDatabase3ds(db, 1);
    if (pKind == kChain)
        PutChain(db, pCount);
    else
        PutObjects(db, pCount);
    if (FtkSave(db, lName)) lPath = lName;
    ReleaseDatabase3ds(&db);
    return lPath;
}

// Heap bytes in use.
double HeapInUse3dsHostile() { return static_cast<double>(mallinfo2().uordblks); }

// With pSceneBytes, the heap the scene holds after the read, the reader
// and its options gone.
bool ImportHostile(std::string const& pPath, double* pSceneBytes = nullptr) {
    double const lBefore = HeapInUse3dsHostile();
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    bool lRead = false;
    {
        KVynReader3DS lReader(lManager);
        if (!lReader.FileOpen(pPath.c_str())) return false;
        KStreamOptions* lOptions = lReader.GetReadOptions(false);
        lRead = lReader.Read(*lScene, lOptions);
        lOptions->Destroy(0);
    }
    if (pSceneBytes) *pSceneBytes = HeapInUse3dsHostile() - lBefore;
    return lRead;
}

void BM_3dsHostileImport(benchmark::State& pState) {
    std::string const& lPath =
        HostileFile(static_cast<EHostileKind>(pState.range(0)), static_cast<int>(pState.range(1)));
    if (lPath.empty()) {
        pState.SkipWithError("the file could not be written");
        return;
    }
    double const lPeak = PeakOfOne([&] { ImportHostile(lPath); });
    for (auto _ : pState)
        if (!ImportHostile(lPath)) pState.SkipWithError("import failed");
    double lScene = 0.0;
    ImportHostile(lPath, &lScene);
    double const lBytes = static_cast<double>(FileBytes(lPath));
    pState.counters["file_kb"] = lBytes / 1024.0;
    pState.counters["peak_rss_mb"] = lPeak;
    pState.counters["peak_per_byte"] = lBytes > 0 ? lPeak * 1024.0 * 1024.0 / lBytes : 0.0;
    pState.counters["scene_mb"] = lScene / (1024.0 * 1024.0);
    pState.counters["per_node"] =
        benchmark::Counter(static_cast<double>(pState.range(1)), benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_3dsHostileImport)
    ->ArgNames({"kind", "count"})
    ->Args({kChain, 3000})
    ->Args({kChain, 30000})
    ->Args({kObjects, 2000})
    ->Args({kObjects, 20000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

struct RemoveHostileFiles {
    ~RemoveHostileFiles() {
        for (int k : {kChain, kObjects})
            for (int s : {2000, 3000, 20000, 30000}) {
                char lName[96];
                snprintf(lName, sizeof lName, "/tmp/vyn_3dshostile_%d_%d_%d.3ds", static_cast<int>(getpid()), k, s);
                remove(lName);
            }
    }
} sRemoveHostileFiles;

}  // namespace
