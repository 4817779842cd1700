// Plotting a two-layer transform (translation, Euler rotation, scaling
// nodes, each a base and one layer with keys) over N and 2N samples, in
// evaluate and in solve mode: the time per sample should stay flat.
#include <benchmark/benchmark.h>

#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "curves/kfcurveplot.h"

namespace {

KTime const kFrame = KTime(KTime::kOneSecond / 30);

void FillKeys(KFCurve* pCurve, int pCount, int pEvery, float pBase, float pAmplitude) {
    pCurve->KeyModifyBegin(pCount);
    for (int i = 0; i < pCount; ++i) {
        KFCurveKey* lKey = pCurve->KeyGetPtr(i);
        lKey->Init();
        // The multiplier scatters values without a random source, so every run gets the same keys.
        // With base 0 and amplitude 10, keys 0 to 3 take 10 times 0, 41/101, 82/101 and 22/101;
        // the amplitude itself is never reached.
        lKey->Set(kFrame * (i * pEvery), pBase + pAmplitude * (float)((i * 7919) % 101) / 101.0f);
    }
    pCurve->KeyModifyEnd(pCount);
}

KFCurveNode* MakeChannel(char const* pName, int pLayerType, int pKeys, int pEvery, float pBase, float pAmplitude) {
    KFCurveNode* lNode = KFCurveNodeCreate(pName, nullptr, pLayerType, 0);
    for (char const* lName : {"X", "Y", "Z"}) {
        KFCurveNode* c = KFCurveNodeCreate(lName, nullptr, 0, 0);
        c->FCurveReplace(KFCurveCreate());
        lNode->Add(c);
    }
    lNode->SetMultiLayer(true);
    lNode->CreateLayerAt(1);
    KFCurveNode* lLayer = lNode->LayerGet(1);
    for (int k = 0; k < 3; ++k) {
        FillKeys(lNode->Get(k)->FCurveGet(), pKeys, pEvery, pBase, pAmplitude);
        // Layer keys start from 1 for type 3, the scaling node, and from 0 for the others, with a
        // tenth of the base's amplitude. Scaling layers thus stay between 1 and 1.05 and
        // translation layers between 0 and 1.
        FillKeys(lLayer->Get(k)->FCurveGet(), pKeys, pEvery, pLayerType == 3 ? 1.0f : 0.0f, pAmplitude * 0.1f);
    }
    return lNode;
}

// Holds the trees through raw pointers and destroys them at the end, so it must not be copied:
// both copies would destroy the same nodes.
struct Transform {
    std::vector<KFCurveNode*> mNodes, mTotals, mResults;
    explicit Transform(int pSamples) {
        // One key every ten frames, plus two so the keys reach past the plotted span. 100000
        // samples give 10002 keys, the last at frame 100010, while Plot stops at frame 99998.
        int lKeys = pSamples / 10 + 2;
        int lTypes[3] = {1, 2, 3};
        char const* lNames[3] = {"T", "R", "S"};
        float lBases[3] = {0.0f, 0.0f, 1.0f}, lAmplitudes[3] = {10.0f, 170.0f, 0.5f};
        for (int i = 0; i < 3; ++i) {
            mNodes.push_back(MakeChannel(lNames[i], lTypes[i], lKeys, 10, lBases[i], lAmplitudes[i]));
            // Same bases as the source nodes but twice the amplitude, so in solve mode the totals
            // differ from what the nodes hold.
            mTotals.push_back(MakeChannel(lNames[i], lTypes[i], lKeys, 10, lBases[i], lAmplitudes[i] * 2.0f));
            // The results start with a single key per curve and are filled by the plot.
            mResults.push_back(MakeChannel(lNames[i], lTypes[i], 1, 1, 0.0f, 0.0f));
        }
    }
    ~Transform() {
        for (auto* v : {&mNodes, &mTotals, &mResults})
            for (KFCurveNode* n : *v) n->Destroy();
    }
};

void Plot(benchmark::State& pState, bool pSolve, bool pSmart = false) {
    int n = (int)pState.range(0);
    Transform lTransform(n);
    KTime lStop = kFrame * (n - 2);
    KSmartPlotOptions lOptions;
    lOptions.mSmartPlot = pSmart;
    for (auto _ : pState) {
        for (size_t i = 0; i < lTransform.mNodes.size(); ++i) {
            // Passing totals is what selects solve mode; a null pointer means evaluate. The result
            // nodes are not reset between iterations, so later passes plot over the keys of the
            // one before.
            KFCurve_PlotInLayers(lTransform.mNodes[i], nullptr, 1, 0, KTime(0), lStop, kFrame,
                                 lTransform.mResults[i], pSolve ? lTransform.mTotals[i] : nullptr, true, &lOptions);
        }
        benchmark::DoNotOptimize(lTransform.mResults[0]->Get(0)->FCurveGet()->KeyGetCount());
    }
    // An item is one sample time for the whole transform, although three nodes are plotted at
    // each.
    pState.SetItemsProcessed(pState.iterations() * n);
}

void BM_PlotEvaluate(benchmark::State& pState) { Plot(pState, false); }
void BM_PlotSolve(benchmark::State& pState) { Plot(pState, true); }
// Smart keys at the source keys, tangents broken and keys added where the
// dense samples stray: the refinement must stay linear too.
void BM_PlotSmart(benchmark::State& pState) { Plot(pState, false, true); }

BENCHMARK(BM_PlotEvaluate)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotSolve)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotSmart)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
