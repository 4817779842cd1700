// Skinning on both roads over a growing mesh: a grid of 1000 x n quads
// bound to 64 joints with 4 influences per vertex, from 125k to 1M quads by
// doublings. The export reads the host's skin cluster into links and a
// bind pose; the import binds a file's links again. Counters: the host's
// API calls and commands per vertex (flat when the roads are linear) and
// peak memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynskeleton.h"
#include "bench/support/nativewritebench.h"
#include "bench/support/veskimportbench.h"
#include "host/export/vynveskexport.h"
#include "host/vynveskuserparams.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/base/kbaselib.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/math/kvynxmatrix.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "vesk/mfncomponent.h"
#include "vesk/mfngeometryfilter.h"
#include "vesk/mfnmesh.h"
#include "vesk/mglobal.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"

namespace {

using namespace vynsdk_400;

// Times a skin going out of the host and coming back in, on grids of the same size and weighting.
// HostScene builds the bound grid inside the host for BM_ExportSkin, while WriteFile puts an equal
// grid with joints, links and a pose into a file for BM_ImportSkin. Both spread the weights by the
// rule in InfluenceOf, so the per-vertex counters of the two can be compared. Settings runs before
// either scene is made. The call and command totals are global to the vesk session, so each pass
// reads them before the next one starts afresh.
int const kJoints = 64;
int const kColumns = 1000;

// Influence k of 4 at vertex v.
int InfluenceOf(int pVertex, int k) { return (pVertex + 16 * k) % kJoints; }

// The parameters are one shared instance, so Reset comes first: it drops what an earlier benchmark
// left, and would wipe the values set below if it came after them.
void Settings() {
    KLib_SetMasterDirectory("/tmp/");
    VynVeskUserParams::Instance().Reset();
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kImportShowUI, false);
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kExportShowUI, false);
    VynVeskUserParams::Instance().SetBoolParam(14, true);
    VynVeskUserParams::Instance().SetImportType(KVynUserParams::kMerge);
}

// The host scene: the grid, the joints in a row, the skin and its weights.
bool HostScene(int pQuads) {
    // The quad count must be a multiple of kColumns, or the counts array would name more quads
    // than the loops connect. For 125000 quads there are 125 rows, hence 1001 * 126 = 126126
    // vertices.
    int const ny = pQuads / kColumns;
    int const lVertices = (kColumns + 1) * (ny + 1);
    MPointArray lPoints;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= kColumns; ++i) lPoints.append(MPoint(i * 0.01, 0, j * 0.01));
    MIntArray lCounts(static_cast<unsigned>(pQuads), 4), lConnects;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < kColumns; ++i) {
            // Vertices run row by row, 1001 to a row, so a is the corner at column i of row j.
            // Quad (0, 1) has a = 1001 and the corners 1001, 2002, 2003, 1002, which go once round
            // the quad.
            int const a = j * (kColumns + 1) + i;
            for (int p : {a, a + kColumns + 1, a + kColumns + 2, a + 1}) lConnects.append(p);
        }
    MFnDagNode lTransform;
    MObject lGrid = lTransform.create("transform", "grid");
    MFnMesh lMesh;
    lMesh.create(lVertices, pQuads, lPoints, lCounts, lConnects, lGrid);
    // The bind command works on the selection, so the grid and then every joint are gathered into
    // one select command. The clear at its start drops whatever making the nodes left selected.
    std::string lSelect = "select -cl; select -tgl grid";
    for (int j = 0; j < kJoints; ++j) {
        std::string const lName = "j" + std::to_string(j);
        if (!MGlobal::executeCommand(MString(("createNode joint -n " + lName).c_str()))) return false;
        // The joints lie 10 / 64 = 0.15625 apart, from 0 to 9.84375, which spreads them along the
        // grid's width of 1000 * 0.01 = 10.
        MGlobal::executeCommand(MString(("setAttr " + lName + ".translateX " + std::to_string(j * 10.0 / kJoints)).c_str()));
        lSelect += " " + lName;
    }
    if (!MGlobal::executeCommand(MString(lSelect.c_str())) || !MGlobal::executeCommand("newSkinCluster \"-toSelectedBones -mi 5 -dr 4\""))
        return false;
    MSelectionList l;
    MObject lSkinObject;
    MDagPath lShape;
    l.add("skinCluster1");
    l.add("gridShape");
    l.getDependNode(0, lSkinObject);
    l.getDagPath(1, lShape);
    MFnSkinCluster lSkin(lSkinObject);
    // Every vertex gets its 4 influences at 0.25 (one call per influence,
    // over the vertices it weighs); the nearest-joint weights go first.
    if (!MGlobal::executeCommand("skinPercent -prw 10000 skinCluster1 gridShape")) return false;
    for (int j = 0; j < kJoints; ++j) {
        MFnSingleIndexedComponent c;
        MObject lSome = c.create(MFn::kSingleIndexedComponent);
        MIntArray lPoints;
        // This is InfluenceOf turned round: the four influences of a vertex differ by multiples of
        // 16, so joint j weighs just the vertices with v % 16 == j % 16. Joint 37 starts at vertex
        // 5 and goes on to 21, 37 and 53; vertex 5 reaches joint 37 with k = 2.
        for (int v = j % 16; v < lVertices; v += 16) lPoints.append(v);
        c.addElements(lPoints);
        // Each vertex is met by four joints, one from each block of 16, so its weights add up to 4
        // * 0.25 = 1 once the loop is done.
        if (!lSkin.setWeights(lShape, lSome, MIntArray(1, j), MDoubleArray(lPoints.length(), 0.25), false)) return false;
    }
    return true;
}

void BM_ExportSkin(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    int const lVertices = (kColumns + 1) * (n / kColumns + 1);
    std::string const lPath = vynbench::BenchPath("vynveskskinexport");
    Settings();
    uint64_t lCalls = 0, lCommands = 0;
    for (auto _ : pState) {
        pState.PauseTiming();
        vesk::ResetSession();
        vesk::SetRecording(false);
        if (!HostScene(n)) pState.SkipWithError("the host scene could not be made");
        // Building the scene makes many API calls of its own. Clearing here, after the build and
        // before the clock resumes, leaves the export's calls alone in the totals.
        vesk::ClearCounters();
        pState.ResumeTiming();
        VynVeskExport lExport;
        if (!lExport.Export(lPath.c_str())) pState.SkipWithError("the export failed");
        lCalls = vesk::TotalApiCalls();
        lCommands = vesk::TotalCommands();
    }
    pState.counters["calls_per_vertex"] = static_cast<double>(lCalls) / lVertices;
    pState.counters["commands_per_vertex"] = static_cast<double>(lCommands) / lVertices;
    vynbench::ReportPeakRss(pState);
    std::remove(lPath.c_str());
}

// The file: the grid, 64 joints, one link per joint over its vertices.
bool WriteFile(int pQuads, std::string const& pPath) {
    int const ny = pQuads / kColumns;
    int const lVertices = (kColumns + 1) * (ny + 1);
    KVynSdkManager m;
    KVynScene* lScene = m.CreateKVynScene();
    KVynMesh* lMesh = vynbench::QuadGridMesh(m, kColumns, ny, 0.01);
    KVynNode* lGrid = m.CreateKVynNode("grid");
    lGrid->SetNodeAttribute(lMesh);
    lScene->GetRootNode()->AddChild(lGrid);
    KVynPose* lPose = m.CreateKVynPose("bind", true);
    KVynMatrix lIdentity;
    lPose->Add("Model::grid", lIdentity);
    std::vector<KVynLink*> lLinks;
    for (int j = 0; j < kJoints; ++j) {
        KVynNode* lJoint = m.CreateKVynNode(("j" + std::to_string(j)).c_str());
        KVynSkeleton* s = m.CreateKVynSkeleton();
        s->SetSkeletonType(KVynSkeleton::eRoot);
        lJoint->SetNodeAttribute(s);
        KVynVector4 const lT(j * 10.0 / kJoints, 0, 0, 1);
        lJoint->SetDefaultT(lT);
        lScene->GetRootNode()->AddChild(lJoint);
        // The pose and the link get the same translation, no rotation and unit scale, so the file
        // holds one consistent bind position per joint.
        KVynMatrix lBind(lT, KVynVector4(0, 0, 0, 1), KVynVector4(1, 1, 1, 1));
        lPose->Add(lJoint->GetName(), lBind);
        KVynLink* lLink = m.CreateKVynLink();
        lLink->SetLinkMode(KVynLink::kLinkNormalize);
        lLink->SetLink(lJoint);
        KVynXMatrix lTL;
        lTL.SetTRS(lT, KVynVector4(0, 0, 0, 1), KVynVector4(1, 1, 1, 1));
        lLink->SetTransformLinkMatrix(lTL);
        lLinks.push_back(lLink);
    }
    // Walking the vertices in order gives each link its points in ascending order. Vertex 5 goes
    // to links 5, 21, 37 and 53.
    for (int v = 0; v < lVertices; ++v)
        for (int k = 0; k < 4; ++k) lLinks[static_cast<size_t>(InfluenceOf(v, k))]->AddControlPointIndex(v, 0.25);
    for (KVynLink* l : lLinks) lMesh->AddLink(l);
    lScene->AddPose(lPose);
    KVynExporter lExporter(m);
    KStreamOptionsVyn lOptions;
    bool const lOk = lExporter.Initialize(pPath.c_str()) && lExporter.Export(*lScene, &lOptions);
    // The outcome is already held in lOk, so the scene is destroyed whether or not the write
    // succeeded.
    m.DestroyKVynScene(lScene, true);
    return lOk;
}

void BM_ImportSkin(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    int const lVertices = (kColumns + 1) * (n / kColumns + 1);
    std::string const lPath = vynbench::BenchPath("vynveskskinimport");
    Settings();
    // The file is written once, ahead of the loop, so making it is not part of the measured time.
    if (!WriteFile(n, lPath)) {
        pState.SkipWithError("the fixture could not be written");
        return;
    }
    uint64_t lCalls = 0, lCommands = 0;
    for (auto _ : pState) {
        vynbench::ImportIntoFreshHost(pState, lPath);
        lCalls = vesk::TotalApiCalls();
        lCommands = vesk::TotalCommands();
        // A file whose links were not bound would still import, only faster, and its figures would
        // look good. Asking for exactly one bind command rules that out.
        if (vesk::CommandCount("newSkinCluster") != 1) pState.SkipWithError("no skin cluster was made");
    }
    pState.counters["calls_per_vertex"] = static_cast<double>(lCalls) / lVertices;
    pState.counters["commands_per_vertex"] = static_cast<double>(lCommands) / lVertices;
    vynbench::ReportPeakRss(pState);
    std::remove(lPath.c_str());
}

// One iteration per size means the totals kept from the last pass are those of the single pass
// timed.
BENCHMARK(BM_ExportSkin)->Arg(125000)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportSkin)->Arg(125000)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
