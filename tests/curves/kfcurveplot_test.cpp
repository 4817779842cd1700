/*
 * Checks how KFCurve_PlotInLayers samples a chain of layers into keys of one target layer, and how
 * the smart plotting helpers pick sample times, add keys and break tangents. A plot test builds a
 * small node, fills its layers with constants or simple curves, runs the plot over a span with a
 * period, then reads the keys and the composed values back. In the regular plots the samples begin
 * at the start, step by the period and include one past the stop, so 0 to 1 s at 0.25 s gives six
 * keys. The fidelity and tangent helpers are called directly on a sparse curve and the dense curve
 * it has to follow.
 */
#include "curves/kfcurveplot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "curves/kfcurvenode.h"
#include "tests/curves/curvetestsupport.h"
#include "tests/curves/layertestsupport.h"

using curvetest::Fill;
using curvetest::Seconds;
using layertest::AddLayer;
using layertest::CurveOf;
using layertest::Ids;
using layertest::MakeScalar;
using layertest::MakeLayeredXYZ;
using layertest::SetConstants;
using layertest::Tree;

namespace {

constexpr unsigned kLinearPlot = KFCURVE_INTERPOLATION_LINEAR;

// Key times in index order, so one vector comparison checks the number of keys as well as their
// places.
std::vector<KTime> Times(KFCurve* pCurve) {
    std::vector<KTime> lTimes;
    for (int i = 0; i < pCurve->KeyGetCount(); ++i) lTimes.push_back(pCurve->KeyGetPtr(i)->GetTime());
    return lTimes;
}

// The match is exact, with no tolerance: a key one time unit away does not count. The tests of
// keys just outside a span depend on this.
bool HasKeyAt(KFCurve* pCurve, KTime pTime) {
    for (int i = 0; i < pCurve->KeyGetCount(); ++i)
        if (pCurve->KeyGetPtr(i)->GetTime() == pTime) return true;
    return false;
}

// Times are integers, so multiplying one quarter second by n gives exactly what n steps of the
// plot period add up to, and the results can be compared for equality.
KTime Quarter(int n) { return Seconds(0.25) * n; }

// Value of the whole layered node at a time.
double Composed(KFCurveNode* pNode, KTime pTime) {
    // GeneralEvaluate writes into the caller's array. The nodes passed here are scalar, so the
    // first element holds the result and the rest is spare room.
    double lValues[8] = {};
    pNode->GeneralEvaluate(lValues, pTime);
    return lValues[0];
}

}  // namespace

// ---------------------------------------------------------------- evaluate and solve

TEST(KFCurvePlot, EvaluateModeBakesTwoConstantLayers) {
    // Without a total node the plot evaluates the chain. The null id list takes in both layers, so
    // each sample is 1 + 2 = 3 and goes to layer 0.
    Tree lNode(MakeScalar("S", KFCL_ADD));
    SetConstants(lNode.Get(), {1});
    KFCurveNode* lUpper = AddLayer(lNode.Get(), 1);
    SetConstants(lUpper, {2});
    KFCurve_PlotInLayers(lNode.Get(), nullptr, 0, KFCURVE_PLOT_REPLACE, KTime(0), Seconds(1), Seconds(0.25));
    KFCurve* lBase = lNode->FCurveGet();
    std::vector<KTime> lExpected;
    // Six times, 0 to 1.25 s: the last one lies a period beyond the stop.
    for (int i = 0; i <= 5; ++i) lExpected.push_back(Quarter(i));
    ASSERT_EQ(lExpected, Times(lBase));
    for (int i = 0; i < lBase->KeyGetCount(); ++i) EXPECT_FLOAT_EQ(3.0f, lBase->KeyGetPtr(i)->GetValue());
    // The upper layer stays in the chain at its identity: the node gives the
    // baked value, not the upper layer a second time.
    ASSERT_EQ(lUpper, lNode->LayerGet(1));
    // A curve without keys gives its default value, so the keys and the default must both be
    // cleared. Had the 2 stayed, the node would give 3 + 2 = 5 at 0.5 s.
    EXPECT_EQ(0, lUpper->FCurveGet()->KeyGetCount());
    EXPECT_FLOAT_EQ(0.0f, lUpper->FCurveGet()->GetValue());
    EXPECT_DOUBLE_EQ(3.0, Composed(lNode.Get(), Seconds(0.5)));
}

// A total node as the last argument makes the plot solve for the target layer instead of summing
// into it. The target sits between two others, so layers below and above it must both be taken
// out: 10 - 1 - 2 = 7.
TEST(KFCurvePlot, SolveModeFindsTheTargetLayer) {
    Tree lNode(MakeScalar("S", KFCL_ADD));
    SetConstants(lNode.Get(), {1});
    KFCurveNode* lTarget = AddLayer(lNode.Get(), 1);
    KFCurveNode* lTop = AddLayer(lNode.Get(), 2);
    SetConstants(lTop, {2});
    Tree lTotal(MakeScalar("Total", KFCL_ADD));
    SetConstants(lTotal.Get(), {10});
    KFCurve_PlotInLayers(lNode.Get(), nullptr, 1, KFCURVE_PLOT_REPLACE, KTime(0), Seconds(1), Seconds(0.25), nullptr,
                         lTotal.Get());
    ASSERT_EQ(6, lTarget->FCurveGet()->KeyGetCount());
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(7.0f, lTarget->FCurveGet()->KeyGetPtr(i)->GetValue());
    // The other layers are what the solution was made for: untouched.
    EXPECT_FLOAT_EQ(1.0f, lNode->FCurveGet()->GetValue());
    EXPECT_FLOAT_EQ(2.0f, lTop->FCurveGet()->GetValue());
    // Putting the solution back through the normal evaluation, 1 + 7 + 2, must give the total
    // again.
    EXPECT_DOUBLE_EQ(10.0, Composed(lNode.Get(), Seconds(0.5)));
}

// The samples must be taken through the time warp, and the warp must then leave the node. If it
// stayed, reading 0.5 s would fetch the baked key at 1 s, which is 2 + 10 = 12, instead of 11.
TEST(KFCurvePlot, TimeWarpIsBakedOnce) {
    Tree lNode(MakeScalar("S", KFCL_ADD));
    Fill(*lNode->FCurveGet(), {{0, 0.0f, kLinearPlot}, {4, 4.0f, kLinearPlot}});
    SetConstants(AddLayer(lNode.Get(), 1), {10});
    Tree lWarp(MakeScalar("Warp", KFCL_ADD));
    Fill(*lWarp->FCurveGet(), {{0, 0.0f, kLinearPlot}, {10, 20.0f, kLinearPlot}});  // t -> 2t
    lNode->TimeWarpSet(lWarp.Get());
    KFCurve_PlotInLayers(lNode.Get(), nullptr, 0, KFCURVE_PLOT_REPLACE, KTime(0), Seconds(1), Seconds(0.25));
    KFCurve* lBase = lNode->FCurveGet();
    ASSERT_EQ(6, lBase->KeyGetCount());
    EXPECT_EQ(Seconds(0.5), lBase->KeyGetPtr(2)->GetTime());
    // The warp sends 0.5 s to 1 s, where the base curve is 1; the upper layer adds 10.
    EXPECT_NEAR(11.0f, lBase->KeyGetPtr(2)->GetValue(), 1e-5);
    EXPECT_EQ(nullptr, lNode->TimeWarpGet());
    EXPECT_NEAR(11.0, Composed(lNode.Get(), Seconds(0.5)), 1e-5);
    lWarp.mNode = nullptr;  // released with the node's last hold
}

// A refused plot must change nothing at all: no keys in the base, and the upper layer keeps its
// value instead of being reset as after a successful plot.
TEST(KFCurvePlot, RefusesPeriodsAndSpansThatCannotBePlotted) {
    Tree lNode(MakeScalar("S", KFCL_ADD));
    SetConstants(lNode.Get(), {1});
    SetConstants(AddLayer(lNode.Get(), 1), {2});
    for (KTime lPeriod : {KTime(0), KTime(-10)}) {
        KFCurve_PlotInLayers(lNode.Get(), nullptr, 0, KFCURVE_PLOT_REPLACE, KTime(0), Seconds(1), lPeriod);
        EXPECT_EQ(0, lNode->FCurveGet()->KeyGetCount());
    }
    // The stop lies before the start here, while the period is a valid one.
    KFCurve_PlotInLayers(lNode.Get(), nullptr, 0, KFCURVE_PLOT_REPLACE, Seconds(1), KTime(0), Seconds(0.25));
    EXPECT_EQ(0, lNode->FCurveGet()->KeyGetCount());
    EXPECT_FLOAT_EQ(2.0f, lNode->LayerGet(1)->FCurveGet()->GetValue());
    // Up to the infinite time: the plot ends instead of wrapping around.
    KTime lPeriod = Seconds(0.25);
    // Three whole periods and 5 units fit before the infinite time. The samples are the start and
    // three steps, the last at kInfinite - 5; a further step would pass the largest time.
    KTime lStart(KTime::kInfinite - lPeriod.Get() * 3 - 5);
    KFCurve_PlotInLayers(lNode.Get(), nullptr, 0, KFCURVE_PLOT_REPLACE, lStart, KTime(KTime::kInfinite), lPeriod);
    KFCurve* lBase = lNode->FCurveGet();
    ASSERT_EQ(4, lBase->KeyGetCount());
    // Rising times show that no sample wrapped round to a negative time.
    for (int i = 1; i < 4; ++i) EXPECT_LT(lBase->KeyGetPtr(i - 1)->GetTime(), lBase->KeyGetPtr(i)->GetTime());
}

// ---------------------------------------------------------------- result node

TEST(KFCurvePlot, ResultNodeNeverSharesCurvesWithTheTarget) {
    // Flags 0 write to the result node alone, while replace and merge also write to the target.
    // The result must hold the same samples in each case.
    for (unsigned lFlags : {0u, (unsigned)KFCURVE_PLOT_REPLACE, (unsigned)KFCURVE_PLOT_MERGE}) {
        SCOPED_TRACE(lFlags);
        Tree lNode(MakeLayeredXYZ("T", KFCL_ADD));
        SetConstants(lNode.Get(), {1, 2, 3});
        SetConstants(AddLayer(lNode.Get(), 1), {10, 20, 30});
        Tree lResult(MakeLayeredXYZ("T", KFCL_ADD));
        KFCurve_PlotInLayers(lNode.Get(), nullptr, 0, lFlags, KTime(0), Seconds(1), Seconds(0.5), lResult.Get());
        for (int k = 0; k < 3; ++k) {
            // Samples at 0, 0.5 and 1 s, and one past the stop.
            KFCurve* lGot = CurveOf(lResult.Get(), k);
            ASSERT_EQ(4, lGot->KeyGetCount());
            // The channels hold 1 + 10, 2 + 20 and 3 + 30, which is 11 times the channel number
            // counted from one, so swapped channels would show.
            EXPECT_FLOAT_EQ(11.0f * (k + 1), lGot->KeyGetPtr(1)->GetValue());
            // Different pointers mean that destroying or editing one tree cannot touch the keys of
            // the other.
            EXPECT_NE(lGot, CurveOf(lNode.Get(), k));
            if (lFlags != 0) {
                EXPECT_GT(CurveOf(lNode.Get(), k)->KeyGetCount(), 0);
            }
        }
    }
}

// ---------------------------------------------------------------- continuity

TEST(KFCurvePlot, EulerSamplesStayContinuousAcrossTheHalfTurn) {
    Tree lNode(MakeLayeredXYZ("R", KFCL_EULER_XYZ));
    // The X angle crosses 180 degrees halfway. At 0.6 s it is 186, which a conversion limited to
    // -180..180 would return as -174, a jump of nearly a full turn between neighbouring keys.
    Fill(*CurveOf(lNode.Get(), 0), {{0, 150.0f, kLinearPlot}, {1, 210.0f, kLinearPlot}});
    AddLayer(lNode.Get(), 1);
    KFCurve_PlotInLayers(lNode.Get(), nullptr, 0, KFCURVE_PLOT_REPLACE, KTime(0), Seconds(1), Seconds(0.1));
    KFCurve* x = CurveOf(lNode.Get(), 0);
    ASSERT_EQ(12, x->KeyGetCount());
    // The loop covers the eleven samples from 0 to 1 s and leaves out the twelfth, which lies past
    // the end of the source curve.
    for (int i = 0; i < 11; ++i) EXPECT_NEAR(150.0 + 6.0 * i, x->KeyGetPtr(i)->GetValue(), 1e-3) << i;
}

// ---------------------------------------------------------------- zero, remove, replace

TEST(KFCurvePlot, ZeroModeFlattensTheListedLayer) {
    Tree lNode(MakeLayeredXYZ("T", KFCL_ADD));
    KFCurveNode* l1 = AddLayer(lNode.Get(), 1);
    for (int k = 0; k < 3; ++k) {
        Fill(*CurveOf(lNode.Get(), k), {{0, 1.0f}, {6, 2.0f}});
        // The key at 3 s lies inside the span to be zeroed, so its 7 has to go as well as the
        // values interpolated around it.
        Fill(*CurveOf(l1, k), {{0, 5.0f}, {3, 7.0f}, {6, 9.0f}});
    }
    KArrayTemplate<int> lIds = Ids({1});
    KFCurve_PlotInLayers(lNode.Get(), &lIds, 0, KFCURVE_PLOT_ZERO, Seconds(2), Seconds(4), Seconds(0.5));
    for (int k = 0; k < 3; ++k) {
        KFCurve* c = CurveOf(l1, k);
        EXPECT_FLOAT_EQ(0.0f, c->Evaluate(Seconds(2)));
        EXPECT_FLOAT_EQ(0.0f, c->Evaluate(Seconds(3)));
        EXPECT_FLOAT_EQ(0.0f, c->Evaluate(Seconds(4)));
        // A key one time unit outside each end confines the step to zero to that unit. Without it
        // the zero would bend the curve all the way to the neighbouring key at 0 or 6 s.
        EXPECT_TRUE(HasKeyAt(c, Seconds(2) - KTime(1)));
        EXPECT_TRUE(HasKeyAt(c, Seconds(4) + KTime(1)));
        // The base is not in the id list and must keep its two keys.
        EXPECT_EQ(2, CurveOf(lNode.Get(), k)->KeyGetCount());
    }
}

TEST(KFCurvePlot, RemoveModeDropsLayersAndEmptiesTheBase) {
    Tree lNode(MakeScalar("S", KFCL_ADD));
    Fill(*lNode->FCurveGet(), {{0, 1.0f}, {1, 2.0f}});
    KFCurveNode* l1 = AddLayer(lNode.Get(), 1);
    AddLayer(lNode.Get(), 2);
    // Layer 0 is the node itself and cannot be taken out of its own chain, so removing it means
    // emptying its curve, while layer 2 is unlinked and disposed of.
    KArrayTemplate<int> lIds = Ids({0, 2});
    KFCurve_PlotInLayers(lNode.Get(), &lIds, 0, KFCURVE_PLOT_REMOVE, KTime(0), Seconds(1), Seconds(0.5));
    EXPECT_EQ(nullptr, lNode->LayerGet(2));
    EXPECT_EQ(l1, lNode->LayerGet(1));
    // LayerGet without an id gives the next layer, so null shows that layer 1 is now the end of
    // the chain and holds no link to the removed one.
    EXPECT_EQ(nullptr, l1->LayerGet());
    EXPECT_EQ(0, lNode->FCurveGet()->KeyGetCount());
}

TEST(KFCurvePlot, ReplaceModeCreatesTheMissingTargetLayer) {
    Tree lNode(MakeScalar("S", KFCL_ADD));
    SetConstants(lNode.Get(), {1});
    AddLayer(lNode.Get(), 2);
    // Ids 0, 2 and 5 leave gaps, so target 3 does not exist yet and belongs in the middle of the
    // chain, not at its end.
    AddLayer(lNode.Get(), 5);
    KArrayTemplate<int> lIds = Ids({0});
    KFCurve_PlotInLayers(lNode.Get(), &lIds, 3, KFCURVE_PLOT_REPLACE, KTime(0), Seconds(1), Seconds(0.5));
    KFCurveNode* l3 = lNode->LayerGet(3);
    ASSERT_NE(nullptr, l3);
    // The chain must stay sorted by id: 2, then the new 3, then 5.
    EXPECT_EQ(l3, lNode->LayerGet(2)->LayerGet());
    EXPECT_EQ(5, l3->LayerGet()->GetLayerID());
    ASSERT_EQ(4, l3->FCurveGet()->KeyGetCount());
    // The base is the one listed source, so the new layer receives its value 1.
    EXPECT_FLOAT_EQ(1.0f, l3->FCurveGet()->KeyGetPtr(0)->GetValue());
}

TEST(KFCurvePlot, MergeModeReplacesTheSpanOnly) {
    Tree lNode(MakeScalar("S", KFCL_ADD));
    Fill(*lNode->FCurveGet(), {{0, 0.0f, kLinearPlot}, {10, 10.0f, kLinearPlot}});
    SetConstants(AddLayer(lNode.Get(), 1), {100});
    // Layer 1 alone is the source, so the span gets 100. With the base added in, the value at 3 s
    // would be 103.
    KArrayTemplate<int> lIds = Ids({1});
    KFCurve_PlotInLayers(lNode.Get(), &lIds, 0, KFCURVE_PLOT_MERGE, Seconds(2), Seconds(4), Seconds(1));
    KFCurve* lBase = lNode->FCurveGet();
    // Outside 2 to 4 s the old curve has to survive, which is checked at its two original keys.
    EXPECT_FLOAT_EQ(0.0f, lBase->Evaluate(KTime(0)));
    EXPECT_FLOAT_EQ(100.0f, lBase->Evaluate(Seconds(3)));
    EXPECT_FLOAT_EQ(10.0f, lBase->Evaluate(Seconds(10)));
}

// ---------------------------------------------------------------- smart plotting

TEST(KFCurvePlotSmart, NextSmartTimeAndItsChannels) {
    KFCurve a, b;
    Fill(a, {{1, 0.0f}, {3, 0.0f}});
    Fill(b, {{2, 0.0f}});
    KFCurveSmartMergeInfos lRecords[4];
    lRecords[0].mCurve = &a;
    lRecords[1].mCurve = &b;
    KFCurveSmartMergeInfos* lInfos[1] = {lRecords};
    KArrayTemplate<int> lChannels;
    // The leftover entry shows that the list is cleared before it is filled: afterwards it holds
    // one index, not two.
    lChannels.Add(3);
    KTime t = Seconds(1);
    // The search looks strictly after the given time. From 1 s, where the first curve has a key,
    // the next is 2 s in the second curve, hence channel 1.
    EXPECT_EQ(Seconds(2), GetNextSmartPlotTime(&t, lInfos, 1, &lChannels));
    ASSERT_EQ(1, lChannels.GetCount());
    EXPECT_EQ(1, lChannels.GetAt(0));
    t = Seconds(2);
    // The channel list is optional, and null is accepted for it.
    EXPECT_EQ(Seconds(3), GetNextSmartPlotTime(&t, lInfos, 1, nullptr));
    t = Seconds(3);
    // No key follows 3 s, and the infinite time reports that.
    EXPECT_EQ(KTime(KTime::kInfinite), GetNextSmartPlotTime(&t, lInfos, 1, &lChannels));
}

TEST(KFCurvePlotSmart, SamplesAroundTheSourceKeys) {
    KSmartPlotOptions lDefaults;
    EXPECT_FALSE(lDefaults.mSmartPlot);
    // The default offset is a quarter of the default plot period checked below: 4 * 384884650 =
    // 1539538600.
    EXPECT_EQ(KTime(384884650), lDefaults.mSmartOffset);
    EXPECT_EQ(2, lDefaults.mFidelitySubdivisions);
    EXPECT_EQ(KTime(1539538600), KMergeLayerOptions().mPlotPeriod);

    for (bool lDense : {true, false}) {
        SCOPED_TRACE(lDense);
        Tree lNode(MakeScalar("S", KFCL_ADD));
        Fill(*lNode->FCurveGet(), {{0.1, 1.0f}, {0.37, 2.0f}});
        KSmartPlotOptions lOptions;
        lOptions.mSmartPlot = true;
        // Breaking tangents and raising fidelity are switched off because either could alter the
        // keys, and this test is about the sample times alone.
        lOptions.mBreakTangents = false;
        lOptions.mIncreaseFidelity = false;
        lOptions.mKeepDenseCurves = lDense;
        Tree lResult(MakeScalar("S", KFCL_ADD));
        KFCurve_PlotInLayers(lNode.Get(), nullptr, 0, 0, KTime(0), Seconds(0.5), KTime(1539538600), lResult.Get(),
                             nullptr, true, &lOptions);
        KFCurve* c = lResult->FCurveGet();
        KTime lKey = Seconds(0.37), lOffset = lOptions.mSmartOffset;
        if (lDense) {
            // In the dense result a source key is surrounded by two samples, one offset before and
            // one after, and the regular plot samples are kept too.
            EXPECT_TRUE(HasKeyAt(c, lKey - lOffset));
            EXPECT_TRUE(HasKeyAt(c, lKey));
            EXPECT_TRUE(HasKeyAt(c, lKey + lOffset));
            EXPECT_TRUE(HasKeyAt(c, KTime(1539538600) * 4));
            for (int i = 1; i < c->KeyGetCount(); ++i)
                EXPECT_LT(c->KeyGetPtr(i - 1)->GetTime(), c->KeyGetPtr(i)->GetTime());
        } else {
            // Without dense curves just the start and the source keys remain. The samples at the
            // offsets and the regular ones are gone.
            EXPECT_EQ(std::vector<KTime>({KTime(0), Seconds(0.1), lKey}), Times(c));
        }
    }
}

TEST(KFCurvePlotSmart, FidelityRespectsTheMinimumStep) {
    KFCurve lSmart, lDense;
    Fill(lSmart, {{0, 0.0f, kLinearPlot}, {1, 0.0f, kLinearPlot}});
    // The dense curve peaks at 10 where the flat one stays 0, so the gap between them grows
    // steadily from both ends.
    Fill(lDense, {{0, 0.0f, kLinearPlot}, {0.5, 10.0f, kLinearPlot}, {1, 0.0f, kLinearPlot}});
    KTime lSixtieth(769769300);
    KFCURVE_IncreaseFidelityRecursive(KTime(0), lSixtieth, &lSmart, &lDense, 0.25, 2, false, KTime(384884650), 1.0);
    EXPECT_EQ(2, lSmart.KeyGetCount());
    // Twice the span puts the midpoint at lSixtieth, where one key is added. The two halves are
    // then as long as the span the first call left alone, so refinement stops there.
    KFCURVE_IncreaseFidelityRecursive(KTime(0), lSixtieth * 2, &lSmart, &lDense, 0.25, 2, false, KTime(384884650),
                                      1.0);
    EXPECT_EQ(3, lSmart.KeyGetCount());
    EXPECT_TRUE(HasKeyAt(&lSmart, lSixtieth));
    // Over the whole curve: inserted keys bring the smart curve within the
    // tolerance at every subdivision point.
    Fill(lSmart, {{0, 0.0f, kLinearPlot}, {1, 0.0f, kLinearPlot}});
    // With two subdivisions the first point tested is the middle, 0.5 s. The curves differ by 10
    // there, far more than the tolerance 0.25, so a key with the dense value goes in.
    KFCURVE_IncreaseFidelityRecursive(KTime(0), Seconds(1), &lSmart, &lDense, 0.25, 2, true, KTime(384884650), 1.0);
    EXPECT_TRUE(HasKeyAt(&lSmart, Seconds(0.5)));
    EXPECT_FLOAT_EQ(10.0f, lSmart.Evaluate(Seconds(0.5)));
}

TEST(KFCurvePlotSmart, BreakTangentsFollowsTheDenseSlopes) {
    Tree lSmart(MakeScalar("S", KFCL_ADD)), lDense(MakeScalar("S", KFCL_ADD));
    Fill(*lSmart->FCurveGet(), {{0, 0.0f}, {1, 1.0f}, {2, 0.0f}});
    Fill(*lDense->FCurveGet(), {{0, 0.0f, kLinearPlot}, {1, 1.0f, kLinearPlot}, {2, 0.0f, kLinearPlot}});
    // The slopes are measured on the dense curve 0.1 s to each side of the key: (1 - 0.9) / 0.1 =
    // 1 before it and (0.9 - 1) / 0.1 = -1 after. One shared tangent cannot hold both, so the key
    // turns into a break key.
    KFCURVE_BreakTangents(lSmart.Get(), lDense.Get(), Seconds(0.1), 0.5);
    KFCurve* s = lSmart->FCurveGet();
    EXPECT_EQ((unsigned)KFCURVE_TANGEANT_BREAK, s->KeyGetPtr(1)->GetTangeantMode());
    EXPECT_NEAR(1.0, s->KeyGetLeftDerivative(1), 1e-4);
    EXPECT_NEAR(-1.0, s->KeyGetRightDerivative(1), 1e-4);
    // A non-positive offset changes nothing.
    Fill(*s, {{0, 0.0f}, {1, 1.0f}, {2, 0.0f}});
    KFCURVE_BreakTangents(lSmart.Get(), lDense.Get(), KTime(0), 0.5);
    EXPECT_EQ((unsigned)KFCURVE_TANGEANT_AUTO, s->KeyGetPtr(1)->GetTangeantMode());
}

// A layer read from a file may have more channels than its base node: the
// plot stays within its buffers (checked under the address sanitizer).
TEST(KFCurvePlot, LayersWiderThanTheNodeStayInBounds) {
    for (bool lSolve : {false, true}) {
        Tree lNode(MakeLayeredXYZ("T", KFCL_ADD));
        KFCurveNode* lWide = AddLayer(lNode.Get(), 1);
        // Nine more channels on top of the three of a normal layer give twelve, against three in
        // the base node.
        for (int i = 0; i < 9; ++i) {
            KFCurveNode* c = KFCurveNodeCreate("E", nullptr, 0, 0);
            c->FCurveReplace(KFCurveCreate());
            c->FCurveGet()->SetValue(1.0f);
            lWide->Add(c);
        }
        SetConstants(lWide, {1, 2, 3});
        Tree lTotal(MakeScalar("Total", KFCL_ADD));
        // In solve mode the total is narrower still, with a single channel, so the three sizes all
        // differ.
        KFCurve_PlotInLayers(lNode.Get(), nullptr, lSolve ? 1 : 0, 0, KTime(0), Seconds(1), Seconds(0.5), nullptr,
                             lSolve ? lTotal.Get() : nullptr);
        // Flags 0 without a result node leave the plot nowhere to write, so the base keeps no
        // keys.
        EXPECT_EQ(0, CurveOf(lNode.Get(), 0)->KeyGetCount());
    }
}

// The node form refines a long curve through a window that slides along it;
// it must give exactly what refining every pair of the whole curve in turn
// gives, inserted pairs included.
TEST(KFCurvePlotSmart, NodeFidelityEqualsPairByPairRefinement) {
    // The fixed seed gives the same curves on each run, so a failing key index can be found again.
    std::mt19937_64 lRandom(42);
    KTime lFrame(KTime::kOneSecond / 30);
    Tree lDense(MakeScalar("D", KFCL_ADD));
    KFCurve* D = lDense->FCurveGet();
    int nd = 1500;
    D->KeyModifyBegin(nd);
    // Values run from -10 to 9.99 with no relation between neighbours, so the sparse curve misses
    // the dense one almost everywhere and refinement has much to do.
    for (int i = 0; i < nd; ++i) D->KeyGetPtr(i)->Set(lFrame * i, (float)((int)(lRandom() % 2000) - 1000) / 100.0f);
    D->KeyModifyEnd(nd);
    for (bool lBreak : {false, true}) {
        Tree lSmart(MakeScalar("S", KFCL_ADD));
        KFCurve* S = lSmart->FCurveGet();
        int ns = nd / 8;
        S->KeyModifyBegin(ns);
        for (int i = 0; i < ns; ++i) {
            // Key i falls on frame 8i to 8i + 3, before frame 8i + 8 where the next can begin, so
            // the times rise strictly. The last is at most 8 * 186 + 3 = 1491, inside the 1500
            // dense frames.
            KTime t = lFrame * (8 * i + (int)(lRandom() % 4));
            unsigned lMode = i % 3 == 0 ? KFCURVE_TANGEANT_BREAK : (i % 3 == 1 ? KFCURVE_TANGEANT_AUTO : KFCURVE_TANGEANT_USER);
            S->KeyGetPtr(i)->Set(t, D->Evaluate(t), i % 7 == 0 ? kLinearPlot : (unsigned)KFCURVE_INTERPOLATION_CUBIC, lMode, 1.5f, -2.0f);
        }
        S->KeyModifyEnd(ns);
        KFCurve lReference;
        // The copy must be taken before S is refined, so that both start from the same keys.
        lReference.CopyFrom(*S, true);
        // The count is read again on each pass because the call inserts keys. The next pair then
        // starts at the first inserted key, so new pairs are refined as well.
        for (int i = 0; i + 1 < lReference.KeyGetCount(); ++i)
            KFCURVE_IncreaseFidelityRecursive(lReference.KeyGetPtr(i)->GetTime(), lReference.KeyGetPtr(i + 1)->GetTime(),
                                              &lReference, D, 0.25, 3, lBreak, KTime(384884650), 1.0);
        KFCURVE_IncreaseFidelity(lSmart.Get(), lDense.Get(), 0.25, 3, lBreak, KTime(384884650), 1.0);
        // Guards against an empty comparison: refinement has to more than double the keys.
        ASSERT_GT(lReference.KeyGetCount(), 2 * ns);
        ASSERT_EQ(lReference.KeyGetCount(), S->KeyGetCount());
        for (int i = 0; i < S->KeyGetCount(); ++i) {
            KFCurveKey const* a = lReference.KeyGetPtr(i);
            KFCurveKey const* b = S->KeyGetPtr(i);
            ASSERT_EQ(a->GetTime(), b->GetTime()) << i;
            ASSERT_EQ(a->GetValue(), b->GetValue()) << i;
            ASSERT_EQ(a->GetFlags(), b->GetFlags()) << i;
            // The raw data words are compared, so tangents and weights must agree bit for bit and
            // not just within a tolerance.
            for (int w = 0; w < 4; ++w) ASSERT_EQ(a->GetDataPtr()[w], b->GetDataPtr()[w]) << i;
        }
    }
}
