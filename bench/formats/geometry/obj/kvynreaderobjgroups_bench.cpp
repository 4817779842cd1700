// OBJ files of many tiny groups, the shape hostile files take: "g N" or
// "s N" before each one-triangle face, at two sizes. Reported per read: the
// peak resident size of one import per byte of file (the scene's nodes
// included), and the time per group, which stays flat from one size to the
// next when the read is linear in what it creates.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/support/geometrybench.h"
#include "formats/geometry/obj/kstreamoptionsobj.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;
using namespace vynbench;

namespace {

std::string WriteGroups(int pGroups, char pKeyword) {
    char lName[96];
    snprintf(lName, sizeof(lName), "/tmp/vyn_objgroups_%d_%c_%d.obj", static_cast<int>(getpid()), pKeyword, pGroups);
    FILE* lFile = fopen(lName, "w");
    if (!lFile) return std::string();
    fputs("v 0 0 0\nv 1 0 0\nv 0 1 0\n", lFile);
    for (int i = 1; i <= pGroups; ++i) fprintf(lFile, "%c %d\nf 1 2 3\n", pKeyword, i);
    fclose(lFile);
    return lName;
}

// One import into a fresh manager; the root's children (the reference node
// is off).
int ImportOnce(std::string const& pPath) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynImporter* lImporter = lManager.CreateKVynImporter();
    lImporter->SetFileFormat(KVynImporter::kQuarnObj);
    KStreamOptionsObj* lOptions = KStreamOptionsObjCreate();
    lOptions->SetOption(KStreamOptionsBase::kOptionCreateReferenceNode, 0);
    bool const lRead = lImporter->Initialize(pPath.c_str()) && lImporter->Import(*lScene, lOptions);
    lOptions->Destroy(0);
    int const lChildren = lRead ? lScene->GetRootNode()->GetChildCount() : -1;
    lManager.DestroyKVynImporter(lImporter);
    return lChildren;
}

void BM_ObjManyGroups(benchmark::State& pState) {
    int const lGroups = static_cast<int>(pState.range(0));
    char const lKeyword = pState.range(1) == 0 ? 'g' : 's';
    std::string const lPath = WriteGroups(lGroups, lKeyword);
    double const lBytes = static_cast<double>(FileBytes(lPath));
    double const lPeak = PeakOfOne([&] { ImportOnce(lPath); });
    int lChildren = 0;
    double lSeconds = 0;
    for (auto _ : pState) {
        auto const lStart = std::chrono::steady_clock::now();
        lChildren = ImportOnce(lPath);
        lSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
        if (lChildren < 0) pState.SkipWithError("import failed");
    }
    remove(lPath.c_str());
    pState.counters["meshes"] = lChildren;
    pState.counters["file_kb"] = lBytes / 1024.0;
    pState.counters["peak_rss_mb"] = lPeak;
    pState.counters["peak_per_file_byte"] = lBytes > 0 ? lPeak * 1024.0 * 1024.0 / lBytes : 0.0;
    double const lReads = static_cast<double>(pState.iterations());
    pState.counters["us_per_group"] = lReads > 0 ? lSeconds * 1e6 / (lReads * lGroups) : 0.0;
}

BENCHMARK(BM_ObjManyGroups)
    ->ArgNames({"groups", "smoothing"})
    ->Args({4000, 0})
    ->Args({16000, 0})
    ->Args({4000, 1})
    ->Args({16000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
