// The BVH reader beside a peer reader of the same file, timed in turn in one
// run. The file is a generated capture of 31 joints (the root with six
// channels, the others with three) at 120 frames a second: 4,511 frames
// (about 3.4 MB) and ten times that. Each size reports processor
// milliseconds per read for ours and for the peer, and their ratio (below
// 1: ours is faster); without the peer only ours is timed. A read is the
// whole import into a fresh scene; neither side's teardown is timed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/support/motiontextbench.h"
#include "formats/motion/bvh/kvynreaderbiovision.h"
#include "nativeio/kvynreader.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

#ifdef VYN_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

using namespace vynsdk_400;
using namespace motionbench;

namespace {

int const kJoints = 31;
int const kLimb = 6;  // joints per limb under the root

double Value(int pFrame, int pJoint, int pChannel) {
    return 0.5 * pChannel + 0.01 * pJoint + 0.03 * (pFrame % 997) - 0.0001 * (pFrame % 89) - 7.5;
}

std::string const& CaptureFile(int pFrames) {
    static std::string sPaths[2];
    std::string& lPath = sPaths[pFrames > 10000];
    if (!lPath.empty()) return lPath;
    lPath = TempPath("capture_" + std::to_string(pFrames) + ".bvh");
    FILE* lFile = fopen(lPath.c_str(), "w");
    if (!lFile) return lPath;
    fprintf(lFile, "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0.000000 90.000000 0.000000\n");
    fprintf(lFile, "\tCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n");
    // Five limbs of six joints under the root, each ending in an end site.
    for (int j = 1; j < kJoints; ++j) {
        int const lDepth = (j - 1) % kLimb + 1;
        std::string const lIndent(static_cast<size_t>(lDepth), '\t');
        fprintf(lFile, "%sJOINT Joint%d\n%s{\n%s\tOFFSET %f %f %f\n", lIndent.c_str(), j, lIndent.c_str(),
                lIndent.c_str(), 1.5 * (j % 3), 10.0 + j % 4, -0.25 * (j % 5));
        fprintf(lFile, "%s\tCHANNELS 3 Zrotation Xrotation Yrotation\n", lIndent.c_str());
        if (lDepth == kLimb || j == kJoints - 1) {
            fprintf(lFile, "%s\tEnd Site\n%s\t{\n%s\t\tOFFSET 0.000000 5.000000 0.000000\n%s\t}\n", lIndent.c_str(),
                    lIndent.c_str(), lIndent.c_str(), lIndent.c_str());
            for (int d = lDepth; d >= 1; --d) fprintf(lFile, "%s}\n", std::string(static_cast<size_t>(d), '\t').c_str());
        }
    }
    fprintf(lFile, "}\nMOTION\nFrames: %d\nFrame Time: 0.00833333\n", pFrames);
    for (int f = 0; f < pFrames; ++f) {
        for (int c = 0; c < 6; ++c) fprintf(lFile, "%.4f ", c < 3 ? 10.0 * Value(f, 0, c) : Value(f, 0, c));
        for (int j = 1; j < kJoints; ++j)
            fprintf(lFile, "%.4f %.4f %.4f ", Value(f, j, 3), Value(f, j, 4), Value(f, j, 5));
        fprintf(lFile, "\n");
    }
    fclose(lFile);
    return lPath;
}

// One whole read of ours: open, options from the file, read into a fresh
// scene. Seconds of processor time; pOk false when the read failed.
double ReadOurs(std::string const& pPath, bool& pOk) {
    KVynSdkManager* lManager = new KVynSdkManager;
    KVynScene* lScene = lManager->CreateKVynScene();
    KVynReaderBiovision* lReader = new KVynReaderBiovision(*lManager);
    double const lStart = CpuSeconds();
    bool lOk = lReader->FileOpen(pPath.c_str());
    KStreamOptions* lOptions = lOk ? lReader->GetReadOptions(true) : nullptr;
    lOk = lOptions && lReader->Read(*lScene, lOptions);
    double const lSeconds = CpuSeconds() - lStart;
    if (lOptions) lOptions->Destroy(0);
    delete lReader;
    delete lManager;
    pOk = lOk;
    return lSeconds;
}

#ifdef VYN_HAVE_ASSIMP
double ReadPeer(std::string const& pPath, bool& pOk) {
    Assimp::Importer lImporter;
    double const lStart = CpuSeconds();
    aiScene const* lScene = lImporter.ReadFile(pPath, 0);
    double const lSeconds = CpuSeconds() - lStart;
    pOk = lScene && lScene->mNumAnimations == 1;
    return lSeconds;
}
#endif

// range(0) frames.
void BM_BvhReadBesidePeer(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0));
    std::string const& lPath = CaptureFile(lFrames);
    double lOurs = 0.0, lPeer = 0.0;
    int lReads = 0;
    for (auto _ : pState) {
        bool lOk = false;
        lOurs += ReadOurs(lPath, lOk);
        if (!lOk) pState.SkipWithError("our read failed");
#ifdef VYN_HAVE_ASSIMP
        bool lPeerOk = false;
        lPeer += ReadPeer(lPath, lPeerOk);
        if (!lPeerOk) pState.SkipWithError("the peer's read failed");
#endif
        ++lReads;
    }
    if (lReads == 0) return;
    pState.counters["ours_cpu_ms"] = lOurs * 1e3 / lReads;
    pState.counters["file_mb"] = FileMb(lPath);
#ifdef VYN_HAVE_ASSIMP
    pState.counters["peer_cpu_ms"] = lPeer * 1e3 / lReads;
    if (lPeer > 0.0) pState.counters["ours_over_peer"] = lOurs / lPeer;
#endif
}

BENCHMARK(BM_BvhReadBesidePeer)->ArgName("frames")->Arg(4511)->Arg(45110)->Unit(benchmark::kMillisecond);

}  // namespace
