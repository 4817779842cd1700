// The native writers' takes section over animated scenes: nulls flat under
// the root and as one deep chain, every node keyed on T, R and S (two keys
// per curve) in one take, from 12.5k to 100k nodes by doublings; and the
// flat scene of 25k nodes with 1, 2, 4 and 8 takes. Each in the version-6
// binary, text and enciphered forms and the version-5 binary form: the time
// of one whole write and of its takes section, the file size, the peak
// resident size, and the write rate beside a plain fwrite of the same
// number of bytes. Scenes are built once per shape, size and take count
// (building dominates otherwise) and only the write is timed.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "attributes/kvynnull.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynexporter.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

using namespace vynsdk_400;

namespace {

struct BuiltScene {
    std::unique_ptr<KVynSdkManager> mManager;
    KVynScene* mScene = nullptr;
    bool mChain = false;
    int mCount = 0;
    int mTakes = 0;
};

void AddKey(KFCurve* pCurve, double pSeconds, float pValue) {
    if (!pCurve) return;
    KTime lTime;
    lTime.SetSecondDouble(pSeconds);
    KFCurveKey lKey;
    lKey.Set(lTime, pValue);
    pCurve->KeyModifyBegin();
    pCurve->KeyAdd(lTime, lKey);
    pCurve->KeyModifyEnd();
}

// The scene of the running benchmarks; registered shape by shape, size by
// size, so each is built once and the previous one freed first.
BuiltScene& SceneOf(bool pChain, int pCount, int pTakes) {
    static BuiltScene sBuilt;
    if (sBuilt.mScene && sBuilt.mChain == pChain && sBuilt.mCount == pCount && sBuilt.mTakes == pTakes) return sBuilt;
    sBuilt.mScene = nullptr;
    sBuilt.mManager.reset();
    sBuilt.mManager.reset(new KVynSdkManager);
    sBuilt.mScene = sBuilt.mManager->CreateKVynScene();
    sBuilt.mChain = pChain;
    sBuilt.mCount = pCount;
    sBuilt.mTakes = pTakes;
    std::vector<KVynNode*> lNodes;
    lNodes.reserve(static_cast<size_t>(pCount));
    KVynNode* lParent = sBuilt.mScene->GetRootNode();
    for (int i = 0; i < pCount; ++i) {
        KVynNode* lNode = sBuilt.mManager->CreateKVynNode(("N" + std::to_string(i)).c_str());
        lNode->SetNodeAttribute(sBuilt.mManager->CreateKVynNull());
        (pChain ? lParent : sBuilt.mScene->GetRootNode())->AddChild(lNode);
        if (pChain) lParent = lNode;
        lNodes.push_back(lNode);
    }
    for (int t = 0; t < pTakes; ++t) {
        std::string const lName = "Take " + std::to_string(t + 1);
        sBuilt.mScene->CreateTake(lName.c_str());
        for (size_t i = 0; i < lNodes.size(); ++i) {
            KVynTakeNode* lTake = lNodes[i]->GetTakeNode(t + 1);
            if (!lTake) continue;
            KFCurve* const lCurves[9] = {
                lTake->GetTranslationX(),   lTake->GetTranslationY(),   lTake->GetTranslationZ(),
                lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
                lTake->GetScaleX(),         lTake->GetScaleY(),         lTake->GetScaleZ()};
            for (KFCurve* lCurve : lCurves) {
                AddKey(lCurve, 0.0, static_cast<float>(i % 7));
                AddKey(lCurve, 1.0 + t, static_cast<float>(i % 5) + 1.0f);
            }
        }
    }
    return sBuilt;
}

std::string BenchPath() {
    char const* lDir = getenv("TMPDIR");
    return std::string(lDir && *lDir ? lDir : "/tmp") + "/kvynwritervyntakes_bench_" + std::to_string(getpid()) +
           ".vyn";
}

long long FileSize(std::string const& pPath) {
    struct stat lInfo;
    return stat(pPath.c_str(), &lInfo) == 0 ? static_cast<long long>(lInfo.st_size) : 0;
}

// Seconds for a plain fwrite of pBytes bytes, in 1 MiB pieces.
double PlainWriteSeconds(std::string const& pPath, long long pBytes) {
    std::vector<char> lPiece(1 << 20, 'x');
    auto const lStart = std::chrono::steady_clock::now();
    FILE* lFile = fopen(pPath.c_str(), "wb");
    if (!lFile) return 0.0;
    for (long long lLeft = pBytes; lLeft > 0; lLeft -= static_cast<long long>(lPiece.size()))
        fwrite(lPiece.data(), 1, static_cast<size_t>(lLeft < (long long)lPiece.size() ? lLeft : lPiece.size()), lFile);
    fclose(lFile);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
}

// The writer of a layout with its takes section timed.
template <class Writer>
class TimedWriter : public Writer {
public:
    TimedWriter(KVynSdkManager& pManager, KVynExporter& pExporter) : Writer(pManager, pExporter) {}
    bool WriteAnimation(KVynScene& pScene) override {
        auto const lStart = std::chrono::steady_clock::now();
        bool const lResult = Writer::WriteAnimation(pScene);
        mSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
        return lResult;
    }
    using Writer::WriteAnimation;
    double mSeconds = 0.0;
};

void WriteScene(benchmark::State& pState, int pLayout, int pMode, bool pChain, int pTakes) {
    int const lCount = static_cast<int>(pState.range(0));
    BuiltScene& lBuilt = SceneOf(pChain, lCount, pTakes);
    std::string const lPath = BenchPath();
    double lSeconds = 0.0;
    double lTakeSeconds = 0.0;
    int lWrites = 0;
    for (auto _ : pState) {
        KVynExporter lExporter(*lBuilt.mManager);
        std::unique_ptr<KVynWriterVynCommon> lWriter;
        double* lTimed = nullptr;
        if (pLayout == 5) {
            auto* lTimedWriter = new TimedWriter<KVynWriterVyn>(*lBuilt.mManager, lExporter);
            lTimed = &lTimedWriter->mSeconds;
            lWriter.reset(lTimedWriter);
        } else {
            auto* lTimedWriter = new TimedWriter<KVynWriterVyn6>(*lBuilt.mManager, lExporter);
            lTimed = &lTimedWriter->mSeconds;
            lWriter.reset(lTimedWriter);
        }
        lWriter->SetExportMode(static_cast<KVynWriterVynCommon::EExportMode>(pMode));
        KStreamOptionsVyn lOptions;
        auto const lStart = std::chrono::steady_clock::now();
        bool lOk = lWriter->FileCreate(lPath.c_str()) && lWriter->Write(*lBuilt.mScene, &lOptions);
        lOk = lWriter->FileClose() && lOk;
        lSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
        lTakeSeconds += *lTimed;
        ++lWrites;
        if (!lOk) pState.SkipWithError(lWriter->GetLastErrorString());
    }
    long long const lBytes = FileSize(lPath);
    double const lMegabytes = static_cast<double>(lBytes) / (1024.0 * 1024.0);
    double const lPerWrite = lWrites ? lSeconds / lWrites : 0.0;
    pState.counters["file_mb"] = lMegabytes;
    pState.counters["takes_ms"] = lWrites ? 1000.0 * lTakeSeconds / lWrites : 0.0;
    pState.counters["write_mb_s"] = lPerWrite > 0 ? lMegabytes / lPerWrite : 0.0;
    double const lPlain = PlainWriteSeconds(lPath, lBytes);
    pState.counters["fwrite_mb_s"] = lPlain > 0 ? lMegabytes / lPlain : 0.0;
    struct rusage lUsage;
    if (getrusage(RUSAGE_SELF, &lUsage) == 0)
        pState.counters["peak_rss_mb"] = static_cast<double>(lUsage.ru_maxrss) / 1024.0;
    remove(lPath.c_str());
}

struct Form {
    char const* mName;
    int mLayout;
    int mMode;
};

Form const kForms[] = {{"Vyn6Binary", 6, 1}, {"Vyn6Ascii", 6, 0}, {"Vyn6Encrypted", 6, 2}, {"Vyn5Binary", 5, 1}};

void Register(char const* pShape, bool pChain, int pCount, int pTakes) {
    for (Form const& lForm : kForms) {
        std::string lName = std::string("BM_Takes") + lForm.mName + pShape + "/takes:" + std::to_string(pTakes);
        benchmark::RegisterBenchmark(lName.c_str(),
                                     [lForm, pChain, pTakes](benchmark::State& pState) {
                                         WriteScene(pState, lForm.mLayout, lForm.mMode, pChain, pTakes);
                                     })
            ->Arg(pCount)
            ->Iterations(2)
            ->Unit(benchmark::kMillisecond);
    }
}

// Registered shape by shape, size by size, form by form (see SceneOf).
bool RegisterAll() {
    for (bool lChain : {false, true})
        for (int lCount : {12500, 25000, 50000, 100000}) Register(lChain ? "Chain" : "Flat", lChain, lCount, 1);
    for (int lTakes : {1, 2, 4, 8}) Register("FlatTakes", false, 25000, lTakes);
    return true;
}

bool const kRegistered = RegisterAll();

}  // namespace
