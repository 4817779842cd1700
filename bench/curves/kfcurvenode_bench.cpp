// Curve-node trees: general evaluation of a T/R/S tree with 1, 2 and 4
// layers, the Euler node through spheric angles, and storing and reading
// back many channel trees in both forms of the native file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "curves/kfcurvenode.h"
#include "kernel/vyn/kvyn.h"
#include "object/kdatatype.h"

namespace {

// Kept as a raw tick count, so expressions such as kFrame * i / 4 multiply before they divide and
// lose at most a fraction of a tick.
constexpr int64_t kFrame = KTime::kOneSecond / 30;

// Keys lie ten frames, a third of a second, apart and are written in rising time order. With 1000
// keys the last one is at frame 9990, with 200 at frame 1990.
void Keys(KFCurve* c, int pCount, float pScale) {
    c->KeyModifyBegin(pCount);
    for (int i = 0; i < pCount; ++i) {
        KFCurveKey* k = c->KeyGetPtr(i);
        k->Init();
        k->Set(KTime(kFrame * 10 * i), pScale * (float)std::sin(i * 0.37), KFCURVE_INTERPOLATION_CUBIC,
               KFCURVE_TANGEANT_AUTO);
    }
    c->KeyModifyEnd(pCount);
}

// CreateFCurve has to come before the loop, which writes keys through each child's FCurveGet. The
// scale grows with the child index so the curves differ: a scale of 40 gives amplitudes of 40, 80
// and 120.
KFCurveNode* Channel(KDataType* pType, char const* pName, int pKeys, float pScale) {
    KFCurveNode* n = FCurveNodeCreateFromDataType(pType, pName);
    n->CreateFCurve();
    for (int i = 0; i < n->GetCount(); ++i) Keys(n->Get(i)->FCurveGet(), pKeys, pScale * (i + 1));
    return n;
}

KFCurveNode* Trs(int pKeys) {
    KFCurveNode* root = KFCurveNodeCreate("Transform");
    root->Add(Channel(KDataTypeLclTranslation::DataType, "Lcl Translation", pKeys, 1.0f));
    root->Add(Channel(KDataTypeLclRotation::DataType, "Lcl Rotation", pKeys, 40.0f));
    root->Add(Channel(KDataTypeLclScaling::DataType, "Lcl Scaling", pKeys, 0.2f));
    return root;
}

// range(0): layers in all (base included); range(1): sequential times.
void BM_GeneralEvaluate(benchmark::State& pState) {
    int lLayers = (int)pState.range(0);
    int lTimes = (int)pState.range(1);
    KFCurveNode* root = Trs(1000);
    for (int c = 0; c < root->GetCount(); ++c) {
        KFCurveNode* n = root->Get(c);
        // Index 0 is the base that Trs has already keyed, so layers start at 1 and an argument of
        // 1 adds none.
        for (int l = 1; l < lLayers; ++l) {
            n->CreateLayerAt(l);
            KFCurveNode* layer = n->LayerGet(l);
            for (int i = 0; i < layer->GetCount(); ++i) Keys(layer->Get(i)->FCurveGet(), 200, 0.1f);
        }
    }
    double lValues[16];
    for (auto _ : pState) {
        // Reset for every pass, so each one starts from the same hint and then carries it through
        // rising times.
        int lHint = 0;
        for (int i = 0; i < lTimes; ++i) {
            // Steps of a quarter frame: 10000 times reach about frame 2500, inside the base keys,
            // while 100000 reach about frame 25000 and pass the last base key from i = 39961 on.
            root->GeneralEvaluate(lValues, KTime(kFrame * i / 4), &lHint);
            benchmark::DoNotOptimize(lValues[0]);
        }
    }
    // One evaluation here is a call on the whole root, not on one channel. The rate divides by the
    // total time, so the count has to include the iterations.
    pState.counters["evals/s"] =
        benchmark::Counter((double)lTimes * (double)pState.iterations(), benchmark::Counter::kIsRate);
    root->Destroy();
}

void BM_RotationNodeEvaluate(benchmark::State& pState) {
    int lTimes = (int)pState.range(0);
    KFCurveNode* r = Channel(KDataTypeLclRotation::DataType, "Lcl Rotation", 1000, 60.0f);
    r->SetUseQuaternion(true);
    double lValues[3];
    for (auto _ : pState) {
        for (int i = 0; i < lTimes; ++i) {
            // The extra 7 ticks keep samples off the keys: i = 40 would otherwise land exactly on
            // key 1, at frame 10.
            r->RotationNodeEvaluate(lValues, KTime(kFrame * i / 4 + 7));
            benchmark::DoNotOptimize(lValues[0]);
        }
    }
    pState.counters["evals/s"] =
        benchmark::Counter((double)lTimes * (double)pState.iterations(), benchmark::Counter::kIsRate);
    r->Destroy();
}

// The process id keeps runs side by side from sharing a file. The path carries no extension; the
// callers add ".vyn" when they remove the file.
std::string Path(bool pBinary) {
    return "/tmp/kfcurvenode_bench_" + std::to_string(getpid()) + (pBinary ? "_bin" : "_txt");
}

// A take's worth of channel trees: pTrees children of 3 curves x 100 keys.
KFCurveNode* Take(int pTrees) {
    KFCurveNode* root = KFCurveNodeCreate("Take");
    for (int i = 0; i < pTrees; ++i) {
        KFCurveNode* t = KFCurveNodeCreate(("T" + std::to_string(i)).c_str());
        for (char const* a : {"X", "Y", "Z"}) {
            KFCurveNode* c = KFCurveNodeCreate(a);
            c->FCurveSet(KFCurveCreate());
            Keys(c->FCurveGet(), 100, 1.0f);
            t->Add(c);
        }
        root->Add(t);
    }
    return root;
}

// The project is closed before returning, so BM_TreeRetrieve can open the finished file straight
// away.
void Store(KFCurveNode* pRoot, std::string const& pPath, bool pBinary) {
    KVyn lVyn;
    lVyn.ProjectCreate(pPath.c_str(), pBinary, false, nullptr);
    pRoot->VynStore(&lVyn);
    lVyn.ProjectClose();
}

void Channels(benchmark::State& pState, int pTrees) {
    // Four nodes count per tree: the "T" node and its X, Y and Z children. 1000 trees make 4000
    // channels an iteration.
    pState.counters["channels/s"] =
        benchmark::Counter((double)pTrees * 4.0 * (double)pState.iterations(), benchmark::Counter::kIsRate);
}

void BM_TreeStore(benchmark::State& pState) {
    int lTrees = (int)pState.range(0);
    bool lBinary = pState.range(1) != 0;
    KFCurveNode* root = Take(lTrees);
    std::string lPath = Path(lBinary);
    for (auto _ : pState) Store(root, lPath, lBinary);
    Channels(pState, lTrees);
    std::remove((lPath + ".vyn").c_str());
    root->Destroy();
}

// Read back into an existing tree of the same channels, as a take is.
void BM_TreeRetrieve(benchmark::State& pState) {
    int lTrees = (int)pState.range(0);
    bool lBinary = pState.range(1) != 0;
    KFCurveNode* root = Take(lTrees);
    std::string lPath = Path(lBinary);
    Store(root, lPath, lBinary);
    int lKeys = lTrees * 300;
    for (auto _ : pState) {
        KVyn lVyn;
        lVyn.ProjectOpen(lPath.c_str());
        root->VynRetrieve(&lVyn);
        // Names match the existing tree, so the counts must not change: a read that appended
        // trees, or left the last Z curve with other than 100 keys, stops the benchmark with an
        // error.
        if (root->GetCount() != lTrees || root->Get(lTrees - 1)->Get(2)->FCurveGet()->KeyGetCount() != 100)
            pState.SkipWithError("channels lost");
    }
    pState.counters["keys"] = lKeys;
    Channels(pState, lTrees);
    std::remove((lPath + ".vyn").c_str());
    root->Destroy();
}

}  // namespace

BENCHMARK(BM_GeneralEvaluate)->ArgsProduct({{1, 2, 4}, {10000, 100000}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotationNodeEvaluate)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// The second argument picks the form, 0 for text and 1 for binary, and each is run at both tree
// counts.
BENCHMARK(BM_TreeStore)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeRetrieve)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);
