// Rotation filters, the key reducer and the matrix converter at two sizes
// each: the time per key (or per sample) should stay about flat.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "curves/kfcurve.h"
#include "curves/kfcurvefiltergimbalkiller.h"
#include "curves/kfcurvefilterkeyreducer.h"
#include "curves/kfcurvefiltermatrixconverter.h"
#include "curves/kfcurvefilterunroll.h"
#include "curves/kfcurvenode.h"
#include "object/kdatatype.h"
#include "tests/curves/rotationnodesupport.h"

namespace {

using rotationtest::Group;

KTime const kFrame = KTime(KTime::kOneSecond / 30);

// A rotation that wraps every few frames and tumbles through the gimbal.
void FillRotation(KFCurveNode* pNode, int n) {
    for (int a = 0; a < 3; ++a) {
        KFCurve* c = pNode->Get(a)->FCurveGet();
        c->KeyModifyBegin(n);
        for (int i = 0; i < n; ++i) {
            // The axes advance 3, 5 and 7 degrees a key, and Y runs from -90 up to just under 270.
            // Y falls from 265 at key 71 to -90 at key 72, the kind of jump the filters have to
            // deal with.
            double v = std::fmod(i * (3.0 + a * 2.0), 360.0) - (a == 1 ? 90.0 : 0.0);
            KFCurveKey* k = c->KeyGetPtr(i);
            k->Init();
            k->Set(kFrame * i, (float)v);
        }
        c->KeyModifyEnd(n);
    }
}

// Refills a rotation of n keys per axis before every run of pApply on it.
template <class F>
void RunOnRotation(benchmark::State& pState, F const& pApply) {
    // The node is made once, but the filters edit its keys in place. Without the untimed refill,
    // every iteration after the first would measure a rotation that is already filtered.
    int n = (int)pState.range(0);
    KFCurveNode* r = Group("R", KFCL_EULER_XYZ, &gKDataTypeLclRotation);
    for (auto _ : pState) {
        pState.PauseTiming();
        FillRotation(r, n);
        pState.ResumeTiming();
        benchmark::DoNotOptimize(pApply(*r));
    }
    pState.SetItemsProcessed(pState.iterations() * n);
    // Read from the X curve alone, as the last iteration left it.
    pState.counters["keys_out"] = r->Get(0)->FCurveGet()->KeyGetCount();
    r->Destroy();
}

void BM_Unroll(benchmark::State& pState) {
    // The filter is built inside the timed part, and the lambda returns Apply's result because
    // RunOnRotation hands it to DoNotOptimize.
    RunOnRotation(pState, [](KFCurveNode& r) {
        KFCurveFilterUnroll f;
        f.SetTestForPath(true);
        return f.Apply(r, true);
    });
}
BENCHMARK(BM_Unroll)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_GimbalKiller(benchmark::State& pState) {
    RunOnRotation(pState, [](KFCurveNode& r) {
        KFCurveFilterGimbleKiller f;
        return f.Apply(r, true);
    });
}
BENCHMARK(BM_GimbalKiller)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// A dense noisy motion: many keys survive, the subdivision goes deep.
void BM_KeyReducer(benchmark::State& pState) {
    int n = (int)pState.range(0);
    KFCurve c;
    for (auto _ : pState) {
        pState.PauseTiming();
        // Reduction works on the curve itself, so the full key set is written again, off the
        // clock, before each run.
        c.KeyModifyBegin(n);
        for (int i = 0; i < n; ++i) {
            KFCurveKey* k = c.KeyGetPtr(i);
            k->Init();
            double t = i / 30.0;
            // A slow wave of amplitude 10 with a period of about nine seconds carries a fast one
            // of amplitude 1 with a period of about half a second, roughly 14 keys long.
            k->Set(kFrame * i, (float)(10.0 * std::sin(t * 0.7) + std::sin(t * 13.0) + ((i * 7919) % 100) * 0.01));
        }
        c.KeyModifyEnd(n);
        pState.ResumeTiming();
        KFCurveFilterKeyReducer f;
        f.SetPrecision(0.5);
        benchmark::DoNotOptimize(f.Apply(c));
    }
    pState.SetItemsProcessed(pState.iterations() * n);
    pState.counters["keys_out"] = c.KeyGetCount();
}
BENCHMARK(BM_KeyReducer)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);

// All 13 source matrices set; T, R and S keyed over the span, sampled at
// 1/30 s: one hour is 108000 samples.
void BM_MatrixConverter(benchmark::State& pState) {
    int lSeconds = (int)pState.range(0);
    // One key per second with both ends included: 3600 seconds need 3601 keys, the last at exactly
    // 3600 s.
    int lKeys = lSeconds + 1;
    for (auto _ : pState) {
        pState.PauseTiming();
        // The whole tree is rebuilt for each iteration, since Apply works on the node it is given;
        // building and destroying it both stay off the clock.
        KFCurveNode* lNode = KFCurveNodeCreate("Transform");
        KFCurveNode* lGroups[3] = {Group("T", KFCL_ADD, &gKDataTypeLclTranslation),
                                   Group("R", KFCL_EULER_XYZ, &gKDataTypeLclRotation),
                                   Group("S", KFCL_MULT, &gKDataTypeLclScaling)};
        for (int g = 0; g < 3; ++g) {
            lNode->Add(lGroups[g]);
            for (int a = 0; a < 3; ++a) {
                KFCurve* c = lGroups[g]->Get(a)->FCurveGet();
                c->KeyModifyBegin(lKeys);
                for (int i = 0; i < lKeys; ++i) {
                    KFCurveKey* k = c->KeyGetPtr(i);
                    k->Init();
                    // Scales stay between 0.9 and 1.1, never near zero. Translations and rotations
                    // climb by 3, 4 or 5 a key, depending on the axis, and wrap below 90.
                    float v = g == 2 ? 1.0f + 0.1f * (float)std::sin(i * 0.3 + a) : (float)((i * (a + 3)) % 90);
                    k->Set(KTime(KTime::kOneSecond) * i, v);
                }
                c->KeyModifyEnd(lKeys);
            }
        }
        KFCurveFilterMatrixConverter f;
        KTime lPeriod = kFrame;
        f.SetResamplingPeriod(lPeriod);
        // Both follow-up passes are switched off so that the time is the conversion's own.
        f.SetApplyUnroll(false);
        f.SetApplyConstantKeyReducer(false);
        for (int id = 0; id < KFCurveFilterMatrixConverter::eMatrixCount; ++id) {
            KgeAMatrix m;
            // Starts from identity so that every element is set before the rotation and offsets go
            // in. Each id gets its own matrix: id 2 has angles 10, 3 and 3, with 1 and -0.5 in the
            // last row.
            std::memcpy(m.m, KmIdentity, sizeof(m.m));
            KmXYZtoR(m, 5.0 * id, 3.0, 1.0 + id);
            m.m[3][0] = 0.5 * id;
            m.m[3][2] = -0.25 * id;
            f.SetSourceMatrix((KFCurveFilterMatrixConverter::EMatrixID)id, m);
        }
        pState.ResumeTiming();
        benchmark::DoNotOptimize(f.Apply(*lNode, true));
        pState.PauseTiming();
        lNode->Destroy();
        // The timer must be running again when the iteration ends, as the next one begins by
        // pausing it.
        pState.ResumeTiming();
    }
    // Counts samples rather than keys, at 30 a second: 3600 seconds make 108000 items an
    // iteration.
    pState.SetItemsProcessed(pState.iterations() * (int64_t)lSeconds * 30);
}
BENCHMARK(BM_MatrixConverter)->Arg(3600)->Arg(7200)->Unit(benchmark::kMillisecond);

}  // namespace
