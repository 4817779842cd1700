// Acclaim ASF + AMC takes generated at 10k and 100k frames with 50 and 200
// joints, and ASF chains 10k and 100k joints deep with a short motion: read
// through the ASF and AMC readers into a scene, written back through the
// two writers, beside a plain fscanf of the same numbers in the same run.
// Reported in processor time per frame (per joint for the chains), with the
// peak resident size of the step (the high-water mark is reset before it)
// and the file's size, so the growth per size step shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "bench/support/motiontextbench.h"
#include "formats/motion/asf/kvynreaderacclaimamc.h"
#include "formats/motion/asf/kvynreaderacclaimasf.h"
#include "formats/motion/asf/kvynwriteracclaimamc.h"
#include "formats/motion/asf/kvynwriteracclaimasf.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;
using namespace motionbench;

namespace {

// Joints hang in chains of four under the root; a chain of one joint per
// level when pChain is set.
void WriteSkeleton(FILE* pFile, int pJoints, bool pChain) {
    fprintf(pFile, ":version 1.10\n:name bench\n:units\n  mass 1.0\n  length 0.45\n  angle deg\n");
    fprintf(pFile, ":root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n:bonedata\n");
    for (int j = 0; j < pJoints; ++j) {
        fprintf(pFile, "  begin\n    id %d\n    name j%d\n    direction 0 %d 0\n    length %g\n", j + 1, j,
                j % 2 ? 1 : -1, 1.0 + j % 7);
        fprintf(pFile, "    axis 0 0 %d XYZ\n    dof rx ry rz\n    limits (-180 180)\n (-180 180)\n (-180 180)\n  end\n",
                (j * 7) % 40);
    }
    fprintf(pFile, ":hierarchy\n  begin\n");
    for (int j = 0; j < pJoints; ++j) {
        bool const lTop = pChain ? j == 0 : j % 4 == 0;
        if (lTop)
            fprintf(pFile, "    root j%d\n", j);
        else
            fprintf(pFile, "    j%d j%d\n", j - 1, j);
    }
    fprintf(pFile, "  end\n");
}

void WriteMotion(FILE* pFile, int pFrames, int pJoints) {
    fprintf(pFile, ":FULLY-SPECIFIED\n:DEGREES\n:SAMPLES-PER-SECOND 120\n");
    for (int f = 0; f < pFrames; ++f) {
        double const t = 0.01 * (f % 1000);
        fprintf(pFile, "%d\nroot %g %g %g %g %g %g\n", f + 1, t, 30.0 + t, -t, 5 * t, -3 * t, t);
        for (int j = 0; j < pJoints; ++j) fprintf(pFile, "j%d %g %g %g\n", j, t + j % 10, -2 * t, 0.5 * t);
    }
}

struct Take {
    std::string mAsf;
    std::string mAmc;
};

Take const& TakeFiles(int pFrames, int pJoints, bool pChain) {
    static std::map<std::pair<int, int>, Take> sTakes[2];
    Take& lTake = sTakes[pChain ? 1 : 0][{pFrames, pJoints}];
    if (!lTake.mAsf.empty()) return lTake;
    std::string const lName = (pChain ? "chain_" : "take_") + std::to_string(pFrames) + "_" + std::to_string(pJoints);
    lTake.mAsf = TempPath(lName + ".asf");
    lTake.mAmc = TempPath(lName + ".amc");
    if (FILE* lFile = fopen(lTake.mAsf.c_str(), "w")) {
        WriteSkeleton(lFile, pJoints, pChain);
        fclose(lFile);
    }
    if (FILE* lFile = fopen(lTake.mAmc.c_str(), "w")) {
        WriteMotion(lFile, pFrames, pJoints);
        fclose(lFile);
    }
    return lTake;
}

// The skeleton then its motion with the skeleton's options and the
// motion's range and rate. The options hold the skeleton model afterwards.
bool ReadTake(KVynSdkManager& pManager, KVynScene& pScene, Take const& pTake, KStreamOptionsMotion*& pOptions) {
    {
        KVynReaderAcclaimAsf lReader(pManager);
        if (!lReader.FileOpen(pTake.mAsf.c_str())) return false;
        pOptions = static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true));
        if (!lReader.Read(pScene, pOptions)) return false;
    }
    KVynReaderAcclaimAmc lReader(pManager);
    if (!lReader.FileOpen(pTake.mAmc.c_str())) return false;
    KStreamOptionsMotion* lOwn = static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true));
    if (!lOwn) return false;
    pOptions->SetStart(lOwn->GetStart());
    pOptions->SetFrameCount(lOwn->GetFrameCount());
    pOptions->SetTimeMode(lOwn->GetTimeMode(), lOwn->GetFrameRate());
    lOwn->Destroy(0);
    return lReader.Read(pScene, pOptions);
}

void Read(benchmark::State& pState, Take const& pTake, int pPer) {
    Figures lFigures;
    for (auto _ : pState) {
        pState.PauseTiming();
        KVynSdkManager* lManager = new KVynSdkManager;
        KVynScene* lScene = lManager->CreateKVynScene();
        KStreamOptionsMotion* lOptions = nullptr;
        ResetPeak();
        pState.ResumeTiming();
        double const lStart = CpuSeconds();
        bool const lOk = ReadTake(*lManager, *lScene, pTake, lOptions);
        lFigures.mSeconds += CpuSeconds() - lStart;
        pState.PauseTiming();
        lFigures.mPeak = PeakMb();
        ++lFigures.mReads;
        if (!lOk) pState.SkipWithError("the read failed");
        if (lOptions) lOptions->Destroy(0);
        delete lManager;
        pState.ResumeTiming();
    }
    Report(pState, lFigures, pPer, pTake.mAmc);
}

// The scene read once, then both files written from it (the skeleton's
// root selected as the export root).
void Write(benchmark::State& pState, Take const& pTake, int pPer, char const* pName) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KStreamOptionsMotion* lRead = nullptr;
    if (!ReadTake(lManager, *lScene, pTake, lRead)) {
        pState.SkipWithError("the read failed");
        if (lRead) lRead->Destroy(0);
        return;
    }
    KVynNode* lRoot = lScene->GetRootNode()->FindChild("root", true);
    if (lRoot) lRoot->SetSelected(true);
    std::string const lAsf = TempPath(std::string(pName) + ".asf");
    std::string const lAmc = TempPath(std::string(pName) + ".amc");
    Figures lFigures;
    for (auto _ : pState) {
        ResetPeak();
        double const lStart = CpuSeconds();
        bool lOk = false;
        {
            KVynWriterAcclaimAsf lAsfWriter(lManager);
            KVynWriterAcclaimAmc lAmcWriter(lManager);
            KStreamOptionsMotion* lOptions = static_cast<KStreamOptionsMotion*>(lAsfWriter.GetWriteOptions());
            lOptions->SetStart(lRead->GetStart());
            lOptions->SetFrameCount(lRead->GetFrameCount());
            lOptions->SetTimeMode(lRead->GetTimeMode(), lRead->GetFrameRate());
            lOk = lAsfWriter.FileCreate(lAsf.c_str()) && lAsfWriter.Write(*lScene, lOptions) &&
                  lAmcWriter.FileCreate(lAmc.c_str()) && lAmcWriter.Write(*lScene, lOptions);
            lAsfWriter.FileClose();
            lAmcWriter.FileClose();
            lOptions->Destroy(0);
        }
        lFigures.mSeconds += CpuSeconds() - lStart;
        lFigures.mPeak = PeakMb();
        ++lFigures.mReads;
        if (!lOk) pState.SkipWithError("the write failed");
    }
    Report(pState, lFigures, pPer, lAmc);
    lRead->Destroy(0);
}

// Every number of both files by fscanf, words passed over.
void Scan(benchmark::State& pState, Take const& pTake, int pPer) {
    TimePlain(pState, pTake.mAmc, pPer, "no file", [&](double& pSum) {
        pSum = ScanNumbers(pTake.mAsf) + ScanNumbers(pTake.mAmc);
        return true;
    });
}

void BM_AcclaimRead(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0));
    Read(pState, TakeFiles(lFrames, static_cast<int>(pState.range(1)), false), lFrames);
}
void BM_AcclaimWrite(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0));
    Write(pState, TakeFiles(lFrames, static_cast<int>(pState.range(1)), false), lFrames, "written_take");
}
void BM_AcclaimFscanf(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0));
    Scan(pState, TakeFiles(lFrames, static_cast<int>(pState.range(1)), false), lFrames);
}

// Chains: two frames of motion; the figures are per joint.
constexpr int kChainFrames = 2;
void BM_AcclaimChainRead(benchmark::State& pState) {
    int const lDepth = static_cast<int>(pState.range(0));
    Read(pState, TakeFiles(kChainFrames, lDepth, true), lDepth);
}
void BM_AcclaimChainWrite(benchmark::State& pState) {
    int const lDepth = static_cast<int>(pState.range(0));
    Write(pState, TakeFiles(kChainFrames, lDepth, true), lDepth, "written_chain");
}
void BM_AcclaimChainFscanf(benchmark::State& pState) {
    int const lDepth = static_cast<int>(pState.range(0));
    Scan(pState, TakeFiles(kChainFrames, lDepth, true), lDepth);
}

void TakeSizes(benchmark::internal::Benchmark* pBench) {
    pBench->Args({10000, 50})->Args({100000, 50})->Args({10000, 200})->Args({100000, 200});
    pBench->Iterations(1)->Unit(benchmark::kMillisecond);
}

void ChainSizes(benchmark::internal::Benchmark* pBench) {
    pBench->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_AcclaimFscanf)->Apply(TakeSizes);
BENCHMARK(BM_AcclaimRead)->Apply(TakeSizes);
BENCHMARK(BM_AcclaimWrite)->Apply(TakeSizes);
BENCHMARK(BM_AcclaimChainFscanf)->Apply(ChainSizes);
BENCHMARK(BM_AcclaimChainRead)->Apply(ChainSizes);
BENCHMARK(BM_AcclaimChainWrite)->Apply(ChainSizes);

}  // namespace
