// A NURBS surface with 1k and 10k shapes on a node of two takes: every take
// converted to the version-5 channel names and reverted, as a version-5
// write does. Time per shape should stay flat from 1k to 10k.
#include <benchmark/benchmark.h>

#include <string>

#include "attributes/kvynnurb.h"
#include "attributes/kvynshape.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

namespace {

using vynsdk_400::KVynNode;
using vynsdk_400::KVynNurb;
using vynsdk_400::KVynSdkManager;

void BM_ConvertAndRevertShapeNames(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Surface");
    lNode->CreateTakeNode("Take 001");
    KVynNurb* lNurb = lManager.CreateKVynNurb();
    lNode->SetNodeAttribute(lNurb);
    for (int i = 0; i < n; ++i) lNurb->AddShape(lManager.CreateKVynShape(), ("Target" + std::to_string(i)).c_str());
    for (auto _ : pState) {
        for (int t = 0; t < lNode->GetTakeNodeCount(); ++t) lNurb->ConvertShapeNamesToV5Format(lNode->GetTakeNode(t));
        for (int t = 0; t < lNode->GetTakeNodeCount(); ++t) lNurb->RevertShapeNamesToV6Format(lNode->GetTakeNode(t));
        lNurb->ClearTemporaryShapeNames();
    }
    pState.SetItemsProcessed(pState.iterations() * n);
}
BENCHMARK(BM_ConvertAndRevertShapeNames)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CleanShapeChannels(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Surface");
    KVynNurb* lNurb = lManager.CreateKVynNurb();
    lNode->SetNodeAttribute(lNurb);
    for (int i = 0; i < n; ++i) lNurb->AddShape(lManager.CreateKVynShape(), ("Target" + std::to_string(i)).c_str());
    for (auto _ : pState) {
        pState.PauseTiming();
        // Every shape gets a legacy channel beside its own.
        KFCurveNode* lRoot = lNode->GetDefaultTakeNode()->GetKFCurveNode();
        for (int i = 0; i < n; ++i) {
            KFCurveNode* lLegacy = KFCurveNodeCreate(KVynNurb::CreateShapeChannelName(i).ToChars());
            lLegacy->FCurveSet(KFCurveCreate(), false);
            lLegacy->FCurveGet()->KeyAppendFast(KTime(1), 1.0f);
            lRoot->Add(lLegacy);
        }
        pState.ResumeTiming();
        lNurb->CleanShapeChannels(lNode->GetDefaultTakeNode());
    }
    pState.SetItemsProcessed(pState.iterations() * n);
}
BENCHMARK(BM_CleanShapeChannels)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
