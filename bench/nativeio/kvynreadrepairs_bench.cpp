// The merge of time warps under the import's budget of resampled keys: a
// warped translation resampled over two spans (the cost grows with the
// samples), and a hostile span far past the budget (stopped at once,
// whatever its length).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "curves/kfcurve.h"
#include "curves/kfcurveglobal.h"
#include "curves/kfcurvenode.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

KFCurveNode* Leaf(char const* pName, int64_t pEnd, float pEndValue) {
    KFCurveNode* lNode = KFCurveNodeCreate(pName);
    lNode->FCurveSet(KFCurveCreate(), false);
    KFCurve* lCurve = lNode->FCurveGet();
    lCurve->KeyModifyBegin();
    for (int64_t lTime : {int64_t(0), pEnd}) {
        KFCurveKey lKey;
        lKey.Init();
        lKey.Set(KTime(lTime), lTime == 0 ? 0.0f : pEndValue, KFCURVE_INTERPOLATION_LINEAR);
        lCurve->KeyAdd(KTime(lTime), lKey);
    }
    lCurve->KeyModifyEnd();
    return lNode;
}

// A translation under an identity warp of pPeriods plot periods.
void BM_MergeWarpedTranslation(benchmark::State& pState) {
    int64_t const lSpan = pState.range(0) * KFCURVE_GetPlotPeriod().Get();
    KVynSdkManager lManager;
    KVynImporter* lImporter = lManager.CreateKVynImporter();
    int64_t lStopped = 0;
    for (auto _ : pState) {
        pState.PauseTiming();
        KVynReaderVyn lReader(lManager, *lImporter);
        KFCurveNode* lWarp = Leaf("warp", lSpan, static_cast<float>(KTime(lSpan).GetSecondDouble()));
        lWarp->IncReferenceCount();
        KFCurveNode* lT = KFCurveNodeCreate("T");
        for (char const* lName : {"X", "Y", "Z"}) lT->Add(Leaf(lName, KTime::kOneSecond, 1.0f));
        lT->TimeWarpSet(lWarp);
        int64_t const lBefore = lReader.GetReadRepairs().GetCount(KVynReadRepairs::kStoppedMerges);
        pState.ResumeTiming();
        lReader.MergeLayerAndTimeWarp(lT, nullptr);
        pState.PauseTiming();
        lStopped = lReader.GetReadRepairs().GetCount(KVynReadRepairs::kStoppedMerges) - lBefore;
        lT->Destroy();
        lWarp->DecReferenceCount();
        KFCurveNodeReleaseTimeWarp(lWarp);
        // Each merge starts from a fresh budget.
        lReader.GetReadRepairs().Reset();
        pState.ResumeTiming();
    }
    pState.counters["stopped"] = static_cast<double>(lStopped);
    lManager.DestroyKVynImporter(lImporter);
}
BENCHMARK(BM_MergeWarpedTranslation)->Arg(10000)->Arg(100000)->Arg(4000000)->Unit(benchmark::kMillisecond);

}  // namespace
