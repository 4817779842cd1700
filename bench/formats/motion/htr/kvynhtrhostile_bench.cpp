// HTR imports of a deep segment chain, each segment under the one before
// with one frame: the peak resident size of one import per byte of file
// (the scene's nodes included) at two depths, the time per segment, and
// the heap the finished scene holds once the reader is gone.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/support/geometrybench.h"
#include "bench/support/motiontextbench.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/htr/kvynreadermotionanalysishtr.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

std::string const& DeepHtr(int pDepth) {
    static std::map<int, std::string> sFiles;
    std::string& lPath = sFiles[pDepth];
    if (!lPath.empty()) return lPath;
    lPath = motionbench::TempPath("deep_" + std::to_string(pDepth) + ".htr");
    FILE* lFile = fopen(lPath.c_str(), "w");
    if (!lFile) return lPath;
    fprintf(lFile, "[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments %d\nNumFrames 1\n", pDepth);
    fprintf(lFile, "DataFrameRate 30\nEulerRotationOrder ZYX\nCalibrationUnits mm\nRotationUnits Degrees\n");
    fprintf(lFile, "GlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1.0\n[SegmentNames&Hierarchy]\n");
    fprintf(lFile, "S0\tGLOBAL\n");
    for (int j = 1; j < pDepth; ++j) fprintf(lFile, "S%d\tS%d\n", j, j - 1);
    fprintf(lFile, "[BasePosition]\n");
    for (int j = 0; j < pDepth; ++j) fprintf(lFile, "S%d\t0\t1\t0\t0\t0\t0\t1\n", j);
    for (int j = 0; j < pDepth; ++j) fprintf(lFile, "[S%d]\n1\t0\t0\t0\t0\t0\t0\t1\n", j);
    fprintf(lFile, "[EndOfFile]\n");
    fclose(lFile);
    return lPath;
}

double HeapInUseHtrHostile() { return static_cast<double>(mallinfo2().uordblks); }

// With pSceneBytes, the heap the scene holds after the read, the reader
// and its options gone.
bool ImportHtr(std::string const& pPath, double* pSceneBytes = nullptr) {
    double const lBefore = HeapInUseHtrHostile();
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    bool lRead = false;
    {
        KVynReaderMotionAnalysisHtr lReader(lManager);
        if (!lReader.FileOpen(pPath.c_str())) return false;
        KStreamOptions* lOptions = lReader.GetReadOptions(true);
        if (!lOptions) return false;
        lRead = lReader.Read(*lScene, lOptions);
        lOptions->Destroy(0);
    }
    if (pSceneBytes) *pSceneBytes = HeapInUseHtrHostile() - lBefore;
    return lRead;
}

void BM_HtrDeepChainImport(benchmark::State& pState) {
    int const lDepth = static_cast<int>(pState.range(0));
    std::string const& lPath = DeepHtr(lDepth);
    double const lPeak = vynbench::PeakOfOne([&] { ImportHtr(lPath); });
    for (auto _ : pState)
        if (!ImportHtr(lPath)) pState.SkipWithError("import failed");
    double lScene = 0.0;
    ImportHtr(lPath, &lScene);
    pState.counters["scene_mb"] = lScene / (1024.0 * 1024.0);
    double const lBytes = static_cast<double>(vynbench::FileBytes(lPath));
    pState.counters["file_kb"] = lBytes / 1024.0;
    pState.counters["peak_rss_mb"] = lPeak;
    pState.counters["peak_per_byte"] = lBytes > 0 ? lPeak * 1024.0 * 1024.0 / lBytes : 0.0;
    pState.counters["per_segment"] = benchmark::Counter(
        static_cast<double>(lDepth), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HtrDeepChainImport)->ArgName("depth")->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
