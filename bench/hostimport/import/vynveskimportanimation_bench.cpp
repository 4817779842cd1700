// The animation half of the import road over growing files: joints (one
// root with chains of 100) whose take holds two keys on each of the nine
// transform channels, limits on every tenth joint, at sizes doubling so
// that growth shows. Each file is written once per size outside the
// timing; each timed import starts from a new host session. Counters: the
// host's API calls and commands per node, "transformLimits" per limited
// node, attribute-editor toggles and "setDrivenKeyframe" queries per
// import (the queries only with the driven-key protection on).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "attributes/kvynskeleton.h"
#include "bench/support/nativewritebench.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "host/vynveskuserparams.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/base/kbaselib.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "scene/kvynlimits.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "vesk/mglobal.h"
#include "vesk/veskhost.h"

namespace {

using namespace vynsdk_400;

// Writes a native file of animated joints and times its import into a new host session, with the
// protection of driven keys off or on. WriteJoints builds the hierarchy and limits first, then
// makes one take and has TwoKeys put a key at 0 s and one at 1 s on each channel curve, skipping a
// curve that is null. BM_ImportAnimation sets the parameters, writes the file, and for each
// iteration resets the session, imports that take and reads the counters. The take name ties the
// two halves together: it must be the same where the take is created, selected on the nodes and
// requested from the import.
void TwoKeys(KFCurve* pCurve, float pFrom, float pTo) {
    if (!pCurve) return;
    KTime a, b;
    a.SetSecondDouble(0.0);
    b.SetSecondDouble(1.0);
    pCurve->KeyModifyBegin();
    for (int i = 0; i < 2; ++i) {
        KFCurveKey k;
        k.Init();
        k.Set(i ? b : a, i ? pTo : pFrom, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO);
        pCurve->KeyAdd(i ? b : a, k);
    }
    pCurve->KeyModifyEnd();
}

bool WriteJoints(int pCount, std::string const& pPath) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    std::vector<KVynNode*> lNodes;
    lNodes.reserve(static_cast<size_t>(pCount));
    KVynNode* lParent = lScene->GetRootNode();
    for (int i = 0; i < pCount; ++i) {
        KVynNode* lNode = lManager.CreateKVynNode(("j" + std::to_string(i)).c_str());
        KVynSkeleton* lSkeleton = lManager.CreateKVynSkeleton();
        // Only j0 is typed as a root; the later chain heads, such as j100 and j200, are limb nodes
        // although they hang directly from the scene's root.
        lSkeleton->SetSkeletonType(i == 0 ? KVynSkeleton::eRoot : KVynSkeleton::eLimbNode);
        lNode->SetNodeAttribute(lSkeleton);
        (i % 100 != 0 ? lParent : lScene->GetRootNode())->AddChild(lNode);
        // Becomes the parent of the next joint unless that one starts a new chain: j99 hangs from
        // j98, j100 from the scene's root, and j101 from j100.
        lParent = lNode;
        if (i % 10 == 0) {
            // Taken by reference, so the settings below land on the node's own limits.
            KVynNodeLimits& l = lNode->GetLimits();
            l.SetRotationLimitActive(true);
            l.mRotationLimits.SetLimitMin(KVynVector4(-45, 0, 0, 0));
            l.mRotationLimits.SetLimitMax(KVynVector4(45, 0, 0, 0));
            // Only X is limited; the zeros given for Y and Z stay inactive and do not pin those
            // axes. The X keys run from 0 to 10 degrees, well inside the range of -45 to 45.
            l.mRotationLimits.SetLimitMinActive(true, false, false);
            l.mRotationLimits.SetLimitMaxActive(true, false, false);
        }
        lNodes.push_back(lNode);
    }
    lScene->CreateTake("Take 001");
    for (KVynNode* n : lNodes) {
        n->SetCurrentTakeNode("Take 001");
        KVynTakeNode* t = n->GetCurrentTakeNode();
        if (!t) continue;
        // Each translation and rotation axis ends on a value of its own, so the curves differ.
        // With nine channels a joint carries 18 keys, which makes 225000 keys at 12500 joints.
        TwoKeys(t->GetTranslationX(), 0.0f, 1.0f);
        TwoKeys(t->GetTranslationY(), 0.0f, 2.0f);
        TwoKeys(t->GetTranslationZ(), 0.0f, 3.0f);
        TwoKeys(t->GetEulerRotationX(), 0.0f, 10.0f);
        TwoKeys(t->GetEulerRotationY(), 0.0f, 20.0f);
        TwoKeys(t->GetEulerRotationZ(), 0.0f, 30.0f);
        // Scale starts from 1, its neutral value, where the other channels start from 0.
        TwoKeys(t->GetScaleX(), 1.0f, 2.0f);
        TwoKeys(t->GetScaleY(), 1.0f, 2.0f);
        TwoKeys(t->GetScaleZ(), 1.0f, 2.0f);
    }
    KVynExporter lExporter(lManager);
    KStreamOptionsVyn lOptions;
    bool const lOk = lExporter.Initialize(pPath.c_str()) && lExporter.Export(*lScene, &lOptions);
    lManager.DestroyKVynScene(lScene, true);
    return lOk;
}

void BM_ImportAnimation(benchmark::State& pState, bool pProtectDriven) {
    int const n = static_cast<int>(pState.range(0));
    // The two variants use different paths, so neither overwrites or removes the other's file.
    std::string const lPath = vynbench::BenchPath(pProtectDriven ? "vynveskimportanimprotected" : "vynveskimportanim");
    KLib_SetMasterDirectory("/tmp/");
    VynVeskUserParams::Instance().Reset();
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kImportShowUI, false);
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kProtectDrivenKeys, pProtectDriven);
    VynVeskUserParams::Instance().SetImportType(KVynUserParams::kMerge);
    if (!WriteJoints(n, lPath)) {
        pState.SkipWithError("the fixture could not be written");
        return;
    }
    uint64_t lCalls = 0, lCommands = 0, lLimits = 0, lEditor = 0, lDriven = 0;
    for (auto _ : pState) {
        pState.PauseTiming();
        vesk::ResetSession();
        // Set after the reset, so that each new session has it, and before ClearCounters, so that
        // this command is not counted as part of the import.
        MGlobal::executeCommand("optionVar -iv aeInMainWindow 1");
        vesk::SetRecording(false);
        vesk::ClearCounters();
        pState.ResumeTiming();
        VynVeskImport lImport;
        if (!lImport.OpenProject(MString(lPath.c_str()))) pState.SkipWithError("the file could not be opened");
        // The take is chosen between opening the file and importing it, and must match the name
        // used in WriteJoints.
        lImport.SetTakeName("Take 001");
        if (!lImport.Import()) pState.SkipWithError("the import failed");
        // Read while lImport is still alive, so calls made by its destruction are not counted,
        // though that time is still measured.
        lCalls = vesk::TotalApiCalls();
        lCommands = vesk::TotalCommands();
        lLimits = vesk::CommandCount("transformLimits");
        lEditor = vesk::CommandCount("setAttributeEditorVisible");
        lDriven = vesk::CommandCount("setDrivenKeyframe");
    }
    pState.counters["calls_per_node"] = static_cast<double>(lCalls) / n;
    pState.counters["commands_per_node"] = static_cast<double>(lCommands) / n;
    // Limits sit on joints 0, 10, 20 and so on, so their number is n / 10 rounded up: 1250 for
    // 12500, and 3 for 25.
    pState.counters["limits_per_limited_node"] = static_cast<double>(lLimits) / ((n + 9) / 10);
    // Reported as a plain total, not per node, so toggling once per joint would show as a figure
    // that grows with the size.
    pState.counters["editor_toggles"] = static_cast<double>(lEditor);
    pState.counters["driven_queries_per_node"] = static_cast<double>(lDriven) / n;
    vynbench::ReportPeakRss(pState);
    std::remove(lPath.c_str());
}

void BM_ImportAnimatedJoints(benchmark::State& pState) { BM_ImportAnimation(pState, false); }
void BM_ImportAnimatedJointsProtected(benchmark::State& pState) { BM_ImportAnimation(pState, true); }

BENCHMARK(BM_ImportAnimatedJoints)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
// The protected variant is registered at two sizes only, so its growth shows over a single
// doubling.
BENCHMARK(BM_ImportAnimatedJointsProtected)->Arg(12500)->Arg(25000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
