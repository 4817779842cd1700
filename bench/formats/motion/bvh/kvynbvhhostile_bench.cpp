// BVH imports of files shaped to make a reader hold much for few bytes:
// many joints without channels over many one-character frame lines, and one
// joint of one channel over many short frame lines. Each case prints the
// peak resident size of one import per byte of file (the scene's nodes and
// keys included) at two sizes, the keys the import made, and the heap the
// finished scene holds once the reader is gone.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/support/geometrybench.h"
#include "bench/support/motiontextbench.h"
#include "curves/kfcurve.h"
#include "formats/motion/bvh/kvynreaderbiovision.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

using namespace vynsdk_400;

namespace {

enum EBvhHostile { kSilentJoints = 0, kLongTake = 1 };

// kSilentJoints: pJoints joints of "CHANNELS 0" in a chain under a root of
// one channel, pFrames lines of one value. kLongTake: one joint of one
// channel, pFrames lines of one value.
std::string const& HostileBvh(EBvhHostile pKind, int pJoints, int pFrames) {
    static std::map<std::pair<int, int>, std::string> sFiles;
    std::string& lPath = sFiles[{static_cast<int>(pKind), pFrames}];
    if (!lPath.empty()) return lPath;
    lPath = motionbench::TempPath("hostile_" + std::to_string(pKind) + "_" + std::to_string(pFrames) + ".bvh");
    FILE* lFile = fopen(lPath.c_str(), "w");
    if (!lFile) return lPath;
    fprintf(lFile, "HIERARCHY\nROOT R\n{\nOFFSET 0 0 0\nCHANNELS 1 Zrotation\n");
    int const lJoints = pKind == kSilentJoints ? pJoints : 0;
    for (int j = 0; j < lJoints; ++j) fprintf(lFile, "JOINT J%d\n{\nOFFSET 0 1 0\nCHANNELS 0\n", j);
    for (int j = 0; j < lJoints; ++j) fprintf(lFile, "}\n");
    fprintf(lFile, "}\nMOTION\nFrames: %d\nFrame Time: 0.0333333\n", pFrames);
    for (int f = 0; f < pFrames; ++f) fprintf(lFile, "%d\n", f % 10);
    fclose(lFile);
    return lPath;
}

int64_t CountKeys(KVynNode* pRoot) {
    int64_t lKeys = 0;
    std::vector<KVynNode*> lTodo{pRoot};
    while (!lTodo.empty()) {
        KVynNode* lNode = lTodo.back();
        lTodo.pop_back();
        for (int i = 0; i < lNode->GetChildCount(); ++i) lTodo.push_back(lNode->GetChild(i));
        KVynTakeNode* lTake = lNode->GetCurrentTakeNode();
        if (!lTake) continue;
        KFCurve* lCurves[6] = {lTake->GetTranslationX(),   lTake->GetTranslationY(),   lTake->GetTranslationZ(),
                               lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ()};
        for (KFCurve* lCurve : lCurves)
            if (lCurve) lKeys += lCurve->KeyGetCount();
    }
    return lKeys;
}

double HeapInUseBvhHostile() { return static_cast<double>(mallinfo2().uordblks); }

// Keys made, or -1 when the import failed; with pSceneBytes, the heap the
// scene holds after the read, the reader and its options gone.
int64_t ImportBvh(std::string const& pPath, double* pSceneBytes = nullptr) {
    double const lBefore = HeapInUseBvhHostile();
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    bool lRead = false;
    {
        KVynReaderBiovision lReader(lManager);
        if (!lReader.FileOpen(pPath.c_str())) return -1;
        KStreamOptions* lOptions = lReader.GetReadOptions(true);
        if (!lOptions) return -1;
        lRead = lReader.Read(*lScene, lOptions);
        lOptions->Destroy(0);
    }
    if (pSceneBytes) *pSceneBytes = HeapInUseBvhHostile() - lBefore;
    return lRead ? CountKeys(lScene->GetRootNode()) : -1;
}

void BM_BvhHostileImport(benchmark::State& pState) {
    std::string const& lPath =
        HostileBvh(static_cast<EBvhHostile>(pState.range(0)), static_cast<int>(pState.range(1)),
                   static_cast<int>(pState.range(2)));
    double const lPeak = vynbench::PeakOfOne([&] { ImportBvh(lPath); });
    int64_t lKeys = 0;
    for (auto _ : pState) {
        lKeys = ImportBvh(lPath);
        if (lKeys < 0) pState.SkipWithError("import failed");
    }
    double lScene = 0.0;
    ImportBvh(lPath, &lScene);
    pState.counters["scene_mb"] = lScene / (1024.0 * 1024.0);
    double const lBytes = static_cast<double>(vynbench::FileBytes(lPath));
    pState.counters["file_kb"] = lBytes / 1024.0;
    pState.counters["keys"] = static_cast<double>(lKeys);
    pState.counters["peak_rss_mb"] = lPeak;
    pState.counters["peak_per_byte"] = lBytes > 0 ? lPeak * 1024.0 * 1024.0 / lBytes : 0.0;
}
BENCHMARK(BM_BvhHostileImport)
    ->ArgNames({"kind", "joints", "frames"})
    ->Args({kSilentJoints, 100, 1400})
    ->Args({kSilentJoints, 1000, 14000})
    ->Args({kLongTake, 1, 30000})
    ->Args({kLongTake, 1, 300000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
