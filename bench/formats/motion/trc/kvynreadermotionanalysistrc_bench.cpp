// Reads of generated TRC and AOA takes through their readers into a scene,
// beside a plain fscanf of the same numbers from the same file in the same
// run. Reported per frame in processor time, with the peak resident size of the read (the
// high-water mark is reset before each one) and the file's size. Sizes grow
// by 10 and 4 in frames and by 4 in markers, so the growth per doubling
// shows. TRC at 400k frames is run with 50 markers only: 200 markers would
// be 80 million samples, some 13 GB of keys.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "bench/support/motiontextbench.h"
#include "formats/motion/aoa/kvynreaderadaptiveoptics.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/trc/kvynreadermotionanalysistrc.h"
#include "nativeio/kvynreader.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;
using namespace motionbench;

namespace {

// Writes synthetic marker takes as TRC or AOA text and times two ways through each file: the
// toolkit's reader and a bare fscanf loop as the baseline. Both writers draw their numbers from
// one formula of frame, marker and axis, so takes of equal size hold the same motion up to the
// digits printed: frame 1234, marker 2, axis 1 gives 212.35234, which AOA's %g cuts to 212.352. A
// file is written on first request and shared by later benchmarks of that size, so reader and
// baseline parse the same bytes.
double Coordinate(int pFrame, int pMarker, int pAxis) {
    return 100.0 * pMarker + 10.0 * pAxis + 0.01 * (pFrame % 1000) + 0.00001 * pFrame;
}

// The TRC writer's layout, in millimetres, every marker seen.
std::string const& TrcFile(int pFrames, int pMarkers) {
    static std::map<std::pair<int, int>, std::string> sFiles;
    // A std::map does not move its entries, so the reference handed out stays valid as more sizes
    // are added. The path is stored before the file is opened, so an empty string means that this
    // size has not been asked for yet.
    std::string& lPath = sFiles[{pFrames, pMarkers}];
    if (!lPath.empty()) return lPath;
    lPath = TempPath("take_" + std::to_string(pFrames) + "_" + std::to_string(pMarkers) + ".trc");
    FILE* lFile = fopen(lPath.c_str(), "w");
    if (!lFile) return lPath;
    fprintf(lFile, "PathFileType\t4\t(X/Y/Z)\tbench.trc\t\n");
    fprintf(lFile, "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\t\n");
    fprintf(lFile, "120.00\t120.00\t%d\t%d\tmm\t120.00\t1\t%d\t\n", pFrames, pMarkers, pFrames);
    fprintf(lFile, "Frame#\tTime\t");
    for (int m = 0; m < pMarkers; ++m) fprintf(lFile, "Marker %d\t\t\t", m + 1);
    fprintf(lFile, "\n\t\t");
    for (int m = 1; m <= pMarkers; ++m) fprintf(lFile, "X%d\tY%d\tZ%d\t", m, m, m);
    fprintf(lFile, "\n\n");
    for (int f = 0; f < pFrames; ++f) {
        // Frames are numbered from 1 but time starts at 0: f = 120 is written as frame 121 at
        // 1.000.
        fprintf(lFile, "%d\t%.3f", f + 1, f / 120.0);
        for (int m = 0; m < pMarkers; ++m)
            fprintf(lFile, "\t%.5f\t%.5f\t%.5f", Coordinate(f, m, 0), Coordinate(f, m, 1), Coordinate(f, m, 2));
        fprintf(lFile, " \n");
    }
    fclose(lFile);
    return lPath;
}

std::string const& AoaFile(int pFrames, int pMarkers) {
    static std::map<std::pair<int, int>, std::string> sFiles;
    std::string& lPath = sFiles[{pFrames, pMarkers}];
    if (!lPath.empty()) return lPath;
    lPath = TempPath("take_" + std::to_string(pFrames) + "_" + std::to_string(pMarkers) + ".aoa");
    FILE* lFile = fopen(lPath.c_str(), "w");
    if (!lFile) return lPath;
    // BM_AoaFscanf matches this line word for word, so the two formats must change together.
    fprintf(lFile, "frames = %d markers = %d Hz = %g\n", pFrames, pMarkers, 120.0);
    for (int f = 0; f < pFrames; ++f) {
        for (int m = 0; m < pMarkers; ++m)
            fprintf(lFile, "%g %g %g\n", Coordinate(f, m, 0), Coordinate(f, m, 1), Coordinate(f, m, 2));
    }
    fclose(lFile);
    return lPath;
}

void SkipLine(FILE* pFile) {
    // Held as int so that EOF stays distinct from a byte of value 255.
    int lChar;
    while ((lChar = fgetc(pFile)) != EOF && lChar != '\n') {
    }
}

void BM_TrcRead(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0)), lMarkers = static_cast<int>(pState.range(1));
    // A static flag outlives the benchmark that sets it, so both reader benchmarks set it
    // themselves and neither depends on the order of runs.
    KVynReaderMotionAnalysisTrc::smLoadTCFile = false;
    ReadInto(pState, TrcFile(lFrames, lMarkers), lFrames,
             [](KVynSdkManager& pManager) -> KVynReader* { return new KVynReaderMotionAnalysisTrc(pManager); });
}

void BM_TrcFscanf(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0)), lMarkers = static_cast<int>(pState.range(1));
    ScanPlain(pState, TrcFile(lFrames, lMarkers), lFrames, "r", [&](FILE* pFile) {
        // Five lines are skipped though a sixth, empty one follows the header: %d passes over
        // leading white space, so the first fscanf runs through it to frame 1.
        for (int i = 0; i < 5; ++i) SkipLine(pFile);
        double lSum = 0.0;
        for (int f = 0; f < lFrames; ++f) {
            int lNumber = 0;
            double lTime = 0.0, lValues[3];
            if (fscanf(pFile, "%d %lf", &lNumber, &lTime) != 2) break;
            for (int m = 0; m < lMarkers; ++m) {
                // This break leaves just the marker loop; at the end of the file the next frame's
                // fscanf fails too and ends the outer one.
                if (fscanf(pFile, "%lf %lf %lf", &lValues[0], &lValues[1], &lValues[2]) != 3) break;
                lSum += lValues[0] + lValues[1] + lValues[2];
            }
        }
        return lSum;
    });
}

void BM_AoaRead(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0)), lMarkers = static_cast<int>(pState.range(1));
    KVynReaderMotionAnalysisTrc::smLoadTCFile = false;
    ReadInto(pState, AoaFile(lFrames, lMarkers), lFrames,
             [](KVynSdkManager& pManager) -> KVynReader* { return new KVynReaderAdaptiveOptics(pManager, false); });
}

void BM_AoaFscanf(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0)), lMarkers = static_cast<int>(pState.range(1));
    ScanPlain(pState, AoaFile(lFrames, lMarkers), lFrames, "r", [&](FILE* pFile) {
        int lF = 0, lM = 0;
        double lRate = 0.0, lSum = 0.0, lValues[3];
        // Returns 0.0 and not 0, since both returns of the lambda must deduce to double.
        if (fscanf(pFile, "frames = %d markers = %d Hz = %lf", &lF, &lM, &lRate) != 3) return 0.0;
        // Widened before multiplying, so the product cannot overflow int; 100000 frames of 200
        // markers give 20 million triples.
        for (long long i = 0; i < static_cast<long long>(lF) * lM; ++i) {
            if (fscanf(pFile, "%lf %lf %lf", &lValues[0], &lValues[1], &lValues[2]) != 3) break;
            lSum += lValues[0] + lValues[1] + lValues[2];
        }
        return lSum;
    });
}

void TrcSizes(benchmark::internal::Benchmark* pBench) {
    pBench->Args({10000, 50})->Args({100000, 50})->Args({400000, 50})->Args({10000, 200})->Args({100000, 200});
    // One fixed iteration keeps the library from repeating a long read until its minimum time is
    // met.
    pBench->Iterations(1)->Unit(benchmark::kMillisecond);
}

void AoaSizes(benchmark::internal::Benchmark* pBench) {
    pBench->Args({10000, 50})->Args({100000, 50})->Args({10000, 200})->Args({100000, 200});
    pBench->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_TrcRead)->Apply(TrcSizes);
BENCHMARK(BM_TrcFscanf)->Apply(TrcSizes);
BENCHMARK(BM_AoaRead)->Apply(AoaSizes);
BENCHMARK(BM_AoaFscanf)->Apply(AoaSizes);

}  // namespace
