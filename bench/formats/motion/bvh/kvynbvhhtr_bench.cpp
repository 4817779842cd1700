// BVH and HTR reads and writes of generated takes, beside a plain fscanf
// (reads) or fprintf (writes) of the same numbers in the same run. Takes have
// 50 or 200 joints in limbs of ten under the root, at 10k and 100k frames
// (BVH also 400k); chains are one joint under the other, 10k and 100k deep
// (and 2.5k, so a default run shows their growth), two frames, read only.
// Each size reports processor time per frame (per joint for chains), the
// peak resident size of the operation (the high-water mark is reset first),
// the file's size and, beside the size before it in the same family, the
// time's growth per doubling of the size: 2 is linear.
//
// Cases whose name holds "large:1" (the 100k-deep chains, takes of 200
// joints at 100k frames and more, BVH at 400k frames) take minutes or
// gigabytes: they are registered but skipped unless VYN_BENCH_LARGE=1 is
// set, e.g.   VYN_BENCH_LARGE=1 ./kvynbvhhtr_bench --benchmark_filter=large:1
// (the growth counter of a large size then needs its smaller size in the
// same run: drop the filter, or filter on the benchmark's name).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/motiontextbench.h"
#include "formats/motion/bvh/kvynreaderbiovision.h"
#include "formats/motion/bvh/kvynwriterbiovision.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/htr/kvynreadermotionanalysishtr.h"
#include "formats/motion/htr/kvynwritermotionanalysishtr.h"
#include "nativeio/kvynreader.h"
#include "nativeio/kvynwriter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;
using namespace motionbench;

namespace {

int const kLimb = 10;  // joints per limb under the root

bool LargeAllowed() {
    char const* lValue = getenv("VYN_BENCH_LARGE");
    return lValue && strcmp(lValue, "1") == 0;
}

// Skips the case unless large cases are allowed; true when it may run.
// Memory freed by earlier cases is handed back first, so that the peak
// measured from the current resident size is this case's own.
bool MayRun(benchmark::State& pState, bool pLarge) {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    if (!pLarge || LargeAllowed()) return true;
    pState.SkipWithError("large case: set VYN_BENCH_LARGE=1");
    for (auto _ : pState) {
    }
    return false;
}

// The parent of joint j (> 0): the root starts every limb, each joint of a
// limb hangs under the one before it.
int Parent(int pJoint) { return (pJoint - 1) % kLimb == 0 ? 0 : pJoint - 1; }

double Value(int pFrame, int pJoint, int pChannel) {
    return 0.5 * pChannel + 0.01 * pJoint + 0.03 * (pFrame % 997) - 0.0001 * (pFrame % 89);
}

// ---- Files

std::string const& BvhFile(int pFrames, int pJoints, bool pChain) {
    static std::map<std::pair<int, int>, std::string> sFiles[2];
    std::string& lPath = sFiles[pChain][{pFrames, pJoints}];
    if (!lPath.empty()) return lPath;
    lPath = TempPath(std::string(pChain ? "chain_" : "take_") + std::to_string(pFrames) + "_" +
                     std::to_string(pJoints) + ".bvh");
    FILE* lFile = fopen(lPath.c_str(), "w");
    if (!lFile) return lPath;
    fprintf(lFile, "HIERARCHY\nROOT J0\n{\n  OFFSET 0 90 0\n");
    fprintf(lFile, "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n");
    // Joints in file order on a stack of the open ones: before a joint, the
    // open joints down to its parent are closed, a leaf with its end site.
    std::vector<std::pair<int, bool>> lOpen{{0, false}};  // joint, has a child
    auto lClose = [&] {
        if (!lOpen.back().second) fprintf(lFile, "End Site\n{\n  OFFSET 0 5 0\n}\n");
        fprintf(lFile, "}\n");
        lOpen.pop_back();
    };
    for (int j = 1; j < pJoints; ++j) {
        int const lParent = pChain ? j - 1 : Parent(j);
        while (lOpen.back().first != lParent) lClose();
        lOpen.back().second = true;
        lOpen.push_back({j, false});
        fprintf(lFile, "JOINT J%d\n{\n  OFFSET 0 10 0\n  CHANNELS 3 Zrotation Xrotation Yrotation\n", j);
    }
    while (!lOpen.empty()) lClose();
    fprintf(lFile, "MOTION\nFrames: %d\nFrame Time: 0.00833333\n", pFrames);
    for (int f = 0; f < pFrames; ++f) {
        for (int c = 0; c < 6; ++c) fprintf(lFile, "%.4f ", Value(f, 0, c));
        for (int j = 1; j < pJoints; ++j)
            fprintf(lFile, "%.4f %.4f %.4f ", Value(f, j, 3), Value(f, j, 4), Value(f, j, 5));
        fprintf(lFile, "\n");
    }
    fclose(lFile);
    return lPath;
}

std::string const& HtrFile(int pFrames, int pJoints, bool pChain) {
    static std::map<std::pair<int, int>, std::string> sFiles[2];
    std::string& lPath = sFiles[pChain][{pFrames, pJoints}];
    if (!lPath.empty()) return lPath;
    lPath = TempPath(std::string(pChain ? "chain_" : "take_") + std::to_string(pFrames) + "_" +
                     std::to_string(pJoints) + ".htr");
    FILE* lFile = fopen(lPath.c_str(), "w");
    if (!lFile) return lPath;
    fprintf(lFile, "[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments %d\nNumFrames %d\n", pJoints,
            pFrames);
    fprintf(lFile, "DataFrameRate 120\nEulerRotationOrder ZYX\nCalibrationUnits mm\nRotationUnits Degrees\n");
    fprintf(lFile, "GlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1.0\n[SegmentNames&Hierarchy]\n");
    fprintf(lFile, "J0\tGLOBAL\n");
    for (int j = 1; j < pJoints; ++j) fprintf(lFile, "J%d\tJ%d\n", j, pChain ? j - 1 : Parent(j));
    fprintf(lFile, "[BasePosition]\n");
    fprintf(lFile, "J0\t0\t900\t0\t0\t0\t0\t100\n");
    for (int j = 1; j < pJoints; ++j) fprintf(lFile, "J%d\t0\t100\t0\t0\t0\t%d\t100\n", j, j % 7);
    for (int j = 0; j < pJoints; ++j) {
        fprintf(lFile, "[J%d]\n", j);
        for (int f = 0; f < pFrames; ++f) {
            fprintf(lFile, "%d\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t1.0\n", f + 1, Value(f, j, 0), Value(f, j, 1),
                    Value(f, j, 2), Value(f, j, 3), Value(f, j, 4), Value(f, j, 5));
        }
    }
    fprintf(lFile, "[EndOfFile]\n");
    fclose(lFile);
    return lPath;
}

// ---- Growth

// The time of one operation of a family at a size, against the last size of
// the same family seen: its growth per doubling of the size.
void Growth(benchmark::State& pState, std::string const& pFamily, int pSize, double pSecondsEach) {
    static std::map<std::string, std::pair<int, double>> sLast;
    auto lFound = sLast.find(pFamily);
    if (lFound != sLast.end() && lFound->second.first < pSize && lFound->second.second > 0.0 && pSecondsEach > 0.0) {
        double const lDoublings = std::log2(static_cast<double>(pSize) / lFound->second.first);
        pState.counters["x_per_doubling"] = std::pow(pSecondsEach / lFound->second.second, 1.0 / lDoublings);
    }
    sLast[pFamily] = {pSize, pSecondsEach};
}

// Processor seconds of one operation, from what Report put in the counters.
double SecondsEach(benchmark::State& pState, int pFrames) {
    auto lFound = pState.counters.find("cpu_us_per_frame");
    return lFound == pState.counters.end() ? 0.0 : lFound->second.value * pFrames * 1e-6;
}

// Chains report per joint.
void PerJoint(benchmark::State& pState) {
    auto lFound = pState.counters.find("cpu_us_per_frame");
    if (lFound == pState.counters.end()) return;
    pState.counters["cpu_us_per_joint"] = lFound->second;
    pState.counters.erase(lFound);
}

// ---- Reads

template <class Reader>
void Read(benchmark::State& pState, std::string const& pFamily, std::string const& pPath, int pFrames, int pJoints,
          int pSize, bool pChain) {
    ReadInto(pState, pPath, pChain ? pJoints : pFrames,
             [](KVynSdkManager& pManager) -> KVynReader* { return new Reader(pManager); });
    Growth(pState, pFamily + "/" + std::to_string(pChain ? 0 : pJoints), pSize,
           SecondsEach(pState, pChain ? pJoints : pFrames));
    if (pChain) PerJoint(pState);
}

bool SkipTo(FILE* pFile, char const* pLine) {
    char lLine[256];
    size_t const lLength = strlen(pLine);
    while (fgets(lLine, sizeof lLine, pFile)) {
        if (strncmp(lLine, pLine, lLength) == 0) return true;
    }
    return false;
}

double ScanBvh(FILE* pFile) {
    if (!SkipTo(pFile, "MOTION")) return 0.0;
    int lFrames = 0;
    double lTime = 0.0, lSum = 0.0, lValue = 0.0;
    if (fscanf(pFile, " Frames: %d Frame Time: %lf", &lFrames, &lTime) != 2) return 0.0;
    while (fscanf(pFile, "%lf", &lValue) == 1) lSum += lValue;
    return lSum;
}

double ScanHtr(FILE* pFile, int pFrames, int pJoints) {
    if (!SkipTo(pFile, "[BasePosition]")) return 0.0;
    double lSum = 0.0, lV[7];
    char lName[64];
    for (int j = 0; j < pJoints; ++j) {
        if (fscanf(pFile, "%63s %lf %lf %lf %lf %lf %lf %lf", lName, &lV[0], &lV[1], &lV[2], &lV[3], &lV[4], &lV[5],
                   &lV[6]) != 8)
            return lSum;
        lSum += lV[6];
    }
    for (int j = 0; j < pJoints; ++j) {
        if (fscanf(pFile, "%63s", lName) != 1) return lSum;
        for (int f = 0; f < pFrames; ++f) {
            int lNumber = 0;
            if (fscanf(pFile, "%d %lf %lf %lf %lf %lf %lf %lf", &lNumber, &lV[0], &lV[1], &lV[2], &lV[3], &lV[4],
                       &lV[5], &lV[6]) != 8)
                return lSum;
            lSum += lV[0] + lV[1] + lV[2] + lV[3] + lV[4] + lV[5];
        }
    }
    return lSum;
}

// range(0) frames, range(1) joints, range(2) 1 when large.
void BM_BvhRead(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0)), lJoints = static_cast<int>(pState.range(1));
    if (!MayRun(pState, pState.range(2) != 0)) return;
    Read<KVynReaderBiovision>(pState, "bvh_read", BvhFile(lFrames, lJoints, false), lFrames, lJoints, lFrames, false);
}

void BM_BvhFscanf(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0)), lJoints = static_cast<int>(pState.range(1));
    if (!MayRun(pState, pState.range(2) != 0)) return;
    ScanPlain(pState, BvhFile(lFrames, lJoints, false), lFrames, "r", ScanBvh);
    Growth(pState, "bvh_fscanf/" + std::to_string(lJoints), lFrames, SecondsEach(pState, lFrames));
}

void BM_HtrRead(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0)), lJoints = static_cast<int>(pState.range(1));
    if (!MayRun(pState, pState.range(2) != 0)) return;
    Read<KVynReaderMotionAnalysisHtr>(pState, "htr_read", HtrFile(lFrames, lJoints, false), lFrames, lJoints, lFrames,
                                      false);
}

void BM_HtrFscanf(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0)), lJoints = static_cast<int>(pState.range(1));
    if (!MayRun(pState, pState.range(2) != 0)) return;
    ScanPlain(pState, HtrFile(lFrames, lJoints, false), lFrames, "r",
              [&](FILE* pFile) { return ScanHtr(pFile, lFrames, lJoints); });
    Growth(pState, "htr_fscanf/" + std::to_string(lJoints), lFrames, SecondsEach(pState, lFrames));
}

// range(0) depth, range(1) 1 when large.
int const kChainFrames = 2;

void BM_BvhChainRead(benchmark::State& pState) {
    int const lDepth = static_cast<int>(pState.range(0));
    if (!MayRun(pState, pState.range(1) != 0)) return;
    Read<KVynReaderBiovision>(pState, "bvh_chain", BvhFile(kChainFrames, lDepth, true), kChainFrames, lDepth, lDepth,
                              true);
}

void BM_BvhChainFscanf(benchmark::State& pState) {
    int const lDepth = static_cast<int>(pState.range(0));
    if (!MayRun(pState, pState.range(1) != 0)) return;
    std::string const& lPath = BvhFile(kChainFrames, lDepth, true);
    TimePlain(pState, lPath, lDepth, "no file", [&](double& pSum) {
        pSum = ScanNumbers(lPath);
        return true;
    });
    Growth(pState, "bvh_chain_fscanf", lDepth, SecondsEach(pState, lDepth));
    PerJoint(pState);
}

void BM_HtrChainRead(benchmark::State& pState) {
    int const lDepth = static_cast<int>(pState.range(0));
    if (!MayRun(pState, pState.range(1) != 0)) return;
    Read<KVynReaderMotionAnalysisHtr>(pState, "htr_chain", HtrFile(kChainFrames, lDepth, true), kChainFrames, lDepth,
                                      lDepth, true);
}

void BM_HtrChainFscanf(benchmark::State& pState) {
    int const lDepth = static_cast<int>(pState.range(0));
    if (!MayRun(pState, pState.range(1) != 0)) return;
    std::string const& lPath = HtrFile(kChainFrames, lDepth, true);
    TimePlain(pState, lPath, lDepth, "no file", [&](double& pSum) {
        pSum = ScanNumbers(lPath);
        return true;
    });
    Growth(pState, "htr_chain_fscanf", lDepth, SecondsEach(pState, lDepth));
    PerJoint(pState);
}

// ---- Writes

// The generated take read into pScene (reference node off), its root
// selected as the export root. False when the read failed.
template <class Reader>
bool Load(KVynSdkManager& pManager, KVynScene& pScene, std::string const& pPath) {
    Reader lReader(pManager);
    if (!lReader.FileOpen(pPath.c_str())) return false;
    KStreamOptions* lOptions = lReader.GetReadOptions(true);
    if (!lOptions) return false;
    static_cast<KStreamOptionsMotion*>(lOptions)->SetOption(KStreamOptionsMotion::eImportCreateReferenceNode,
                                                            KStreamOptionsMotion::eOff);
    bool const lRead = lReader.Read(pScene, lOptions);
    lOptions->Destroy(0);
    if (!lRead || pScene.GetRootNode()->GetChildCount() == 0) return false;
    pScene.GetRootNode()->GetChild(0)->SetSelected(true);
    return true;
}

// Every iteration writes the take, read once beforehand, with a fresh
// writer over its frames at 120 per second.
template <class Reader, class Writer>
void Write(benchmark::State& pState, std::string const& pFamily, std::string const& pSource, int pFrames,
           int pJoints) {
    KVynSdkManager* lManager = new KVynSdkManager;
    KVynScene* lScene = lManager->CreateKVynScene();
    if (!Load<Reader>(*lManager, *lScene, pSource)) {
        pState.SkipWithError("the source read failed");
        for (auto _ : pState) {
        }
        delete lManager;
        return;
    }
    std::string const lPath = TempPath(pFamily + "_" + std::to_string(pFrames) + "_" + std::to_string(pJoints));
    Figures lFigures;
    for (auto _ : pState) {
        pState.PauseTiming();
        ResetPeak();
        pState.ResumeTiming();
        double const lStart = CpuSeconds();
        bool lOk = false;
        {
            Writer lWriter(*lManager);
            if (lWriter.FileCreate(lPath.c_str())) {
                KStreamOptions* lOptions = lWriter.GetWriteOptions();
                if (lOptions) {
                    static_cast<KStreamOptionsMotion*>(lOptions)->SetTimeMode(0, 120.0);
                    static_cast<KStreamOptionsMotion*>(lOptions)->SetFrameCount(pFrames);
                    lOk = lWriter.Write(*lScene, lOptions);
                    lOptions->Destroy(0);
                }
                lWriter.FileClose();
            }
        }
        lFigures.mSeconds += CpuSeconds() - lStart;
        lFigures.mPeak = PeakMb();
        ++lFigures.mReads;
        if (!lOk) pState.SkipWithError("the write failed");
    }
    Report(pState, lFigures, pFrames, lPath);
    Growth(pState, pFamily + "/" + std::to_string(pJoints), pFrames, SecondsEach(pState, pFrames));
    delete lManager;
}

// The same count of values printed plainly, pPerFrame a frame.
void PrintPlain(benchmark::State& pState, std::string const& pFamily, int pFrames, int pJoints, int pPerFrame) {
    std::string const lPath = TempPath(pFamily + "_" + std::to_string(pFrames) + "_" + std::to_string(pJoints));
    TimePlain(pState, lPath, pFrames, "no file", [&](double& pSum) {
        FILE* lFile = fopen(lPath.c_str(), "w");
        if (!lFile) return false;
        for (int f = 0; f < pFrames; ++f) {
            for (int v = 0; v < pPerFrame; ++v) fprintf(lFile, "%g ", Value(f, v / 6, v % 6));
            fputc('\n', lFile);
        }
        pSum = static_cast<double>(ftell(lFile));
        return fclose(lFile) == 0;
    });
    Growth(pState, pFamily + "/" + std::to_string(pJoints), pFrames, SecondsEach(pState, pFrames));
}

void BM_BvhWrite(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0)), lJoints = static_cast<int>(pState.range(1));
    if (!MayRun(pState, pState.range(2) != 0)) return;
    Write<KVynReaderBiovision, KVynWriterBiovision>(pState, "bvh_write", BvhFile(lFrames, lJoints, false), lFrames,
                                                    lJoints);
}

void BM_BvhFprintf(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0)), lJoints = static_cast<int>(pState.range(1));
    if (!MayRun(pState, pState.range(2) != 0)) return;
    PrintPlain(pState, "bvh_fprintf", lFrames, lJoints, 3 + 3 * lJoints);
}

void BM_HtrWrite(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0)), lJoints = static_cast<int>(pState.range(1));
    if (!MayRun(pState, pState.range(2) != 0)) return;
    Write<KVynReaderMotionAnalysisHtr, KVynWriterMotionAnalysisHtr>(pState, "htr_write",
                                                                    HtrFile(lFrames, lJoints, false), lFrames, lJoints);
}

void BM_HtrFprintf(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0)), lJoints = static_cast<int>(pState.range(1));
    if (!MayRun(pState, pState.range(2) != 0)) return;
    PrintPlain(pState, "htr_fprintf", lFrames, lJoints, 6 * lJoints);
}

// ---- Sizes: growing order within each joint count, so the growth counter
// compares with the size before.

void Takes(benchmark::internal::Benchmark* pBench, bool pWith400k) {
    pBench->ArgNames({"frames", "joints", "large"});
    pBench->Args({10000, 50, 0})->Args({100000, 50, 0});
    if (pWith400k) pBench->Args({400000, 50, 1});
    pBench->Args({10000, 200, 0})->Args({100000, 200, 1});
    if (pWith400k) pBench->Args({400000, 200, 1});
    pBench->Iterations(1)->Unit(benchmark::kMillisecond);
}

void BvhTakes(benchmark::internal::Benchmark* pBench) { Takes(pBench, true); }
void HtrTakes(benchmark::internal::Benchmark* pBench) { Takes(pBench, false); }

void Chains(benchmark::internal::Benchmark* pBench) {
    pBench->ArgNames({"depth", "large"});
    pBench->Args({2500, 0})->Args({10000, 0})->Args({100000, 1});
    pBench->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_BvhFscanf)->Apply(BvhTakes);
BENCHMARK(BM_BvhRead)->Apply(BvhTakes);
BENCHMARK(BM_BvhFprintf)->Apply(HtrTakes);
BENCHMARK(BM_BvhWrite)->Apply(HtrTakes);
BENCHMARK(BM_HtrFscanf)->Apply(HtrTakes);
BENCHMARK(BM_HtrRead)->Apply(HtrTakes);
BENCHMARK(BM_HtrFprintf)->Apply(HtrTakes);
BENCHMARK(BM_HtrWrite)->Apply(HtrTakes);
BENCHMARK(BM_BvhChainFscanf)->Apply(Chains);
BENCHMARK(BM_BvhChainRead)->Apply(Chains);
BENCHMARK(BM_HtrChainFscanf)->Apply(Chains);
BENCHMARK(BM_HtrChainRead)->Apply(Chains);

}  // namespace
