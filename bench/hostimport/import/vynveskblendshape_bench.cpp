// Blend shapes on both roads over a growing mesh: a grid of 1000 x n quads
// with 4 targets, from 125k to 1M quads by doublings. The export reads the
// host's blend shape into 4 shapes of the grid (the targets are exported
// and then left out); the import makes the blend shape again from a file's
// shapes, one mesh copy per target. Counters: the host's API calls per
// vertex (flat when the roads are linear) and peak memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "attributes/kvyngeometry.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynshape.h"
#include "bench/support/nativewritebench.h"
#include "bench/support/veskimportbench.h"
#include "host/export/vynveskexport.h"
#include "host/vynvesknode.h"
#include "host/vynveskuserparams.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/base/kbaselib.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "vesk/mfnblendshapedeformer.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnmesh.h"
#include "vesk/veskhost.h"

namespace {

using namespace vynsdk_400;

// Times a blend shape going from a host scene to a native file and from a native file to a host
// scene. For the export, a new host scene is built untimed in each iteration and then written out;
// for the import, the file is written once before the loop and read in each iteration. Both
// fixtures use the same column and row counts and raise their targets by the same steps, so the
// per-vertex figures can be compared. Either run is marked as an error when the number of shapes
// or targets is not kBlendTargets, so a road that drops them cannot pass as a fast one.
int const kBlendTargets = 4;
// Sizes must be multiples of this, because the row count comes from an integer division that drops
// any remainder.
int const kBlendColumns = 1000;

void BlendSettings() {
    KLib_SetMasterDirectory("/tmp/");
    // The parameters are one shared instance, so Reset comes before the choices below and keeps
    // settings of an earlier benchmark from carrying over.
    VynVeskUserParams::Instance().Reset();
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kImportShowUI, false);
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kExportShowUI, false);
    VynVeskUserParams::Instance().SetImportType(KVynUserParams::kMerge);
}

// The host scene: the grid, its targets (mesh copies raised by k + 1) and
// the blend shape with one weight each.
bool BlendHostScene(int pQuads) {
    // 125000 quads give 125 rows and 1001 * 126 = 126126 vertices. lCounts gets pQuads entries
    // while the loops below connect kBlendColumns * ny quads, so the two agree only for a multiple
    // of 1000.
    int const ny = pQuads / kBlendColumns;
    int const lVertices = (kBlendColumns + 1) * (ny + 1);
    MPointArray lPoints;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= kBlendColumns; ++i) lPoints.append(MPoint(i * 0.01, 0, j * 0.01));
    MIntArray lCounts(static_cast<unsigned>(pQuads), 4), lConnects;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < kBlendColumns; ++i) {
            // Vertices run row by row, 1001 to a row, so the same column in the next row is a +
            // 1001. The first quad is 0, 1001, 1002, 1, a ring facing +Y, the direction in which
            // the targets are raised.
            int const a = j * (kBlendColumns + 1) + i;
            for (int p : {a, a + kBlendColumns + 1, a + kBlendColumns + 2, a + 1}) lConnects.append(p);
        }
    MFnDagNode lDag;
    MObject lGrid = lDag.create("transform", "grid");
    MFnMesh lMesh;
    lMesh.create(lVertices, pQuads, lPoints, lCounts, lConnects, lGrid);
    MObject lBase = lMesh.object();
    MFnBlendShapeDeformer lBlend;
    MStatus s;
    lBlend.create(lBase, MFnBlendShapeDeformer::kLocalOrigin, &s);
    if (!s) return false;
    for (int k = 0; k < kBlendTargets; ++k) {
        MObject lTransform = lDag.create("transform", MString(("target" + std::to_string(k)).c_str()));
        MFnMesh lTarget;
        lTarget.copy(lBase, lTransform, &s);
        if (!s) return false;
        // Each target starts again from the rest points, so the offsets do not add up: target 3
        // lies at y = 4, not at 1 + 2 + 3 + 4.
        MPointArray lMoved(lPoints);
        for (unsigned i = 0; i < lMoved.length(); ++i) lMoved[i].y += k + 1;
        // The weights become 0, 0.25, 0.5 and 0.75, so the first target is present but has no
        // pull. The first call that fails ends the chain and the whole setup.
        if (!lTarget.setPoints(lMoved) || !lBlend.addTarget(lBase, k, lTarget.object(), 1.0) ||
            !lBlend.setWeight(static_cast<unsigned>(k), 0.25f * static_cast<float>(k)))
            return false;
    }
    return true;
}

void BM_ExportBlendShape(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    int const lVertices = (kBlendColumns + 1) * (n / kBlendColumns + 1);
    std::string const lPath = vynbench::BenchPath("vynveskblendexport");
    BlendSettings();
    uint64_t lCalls = 0;
    for (auto _ : pState) {
        pState.PauseTiming();
        vesk::ResetSession();
        vesk::SetRecording(false);
        if (!BlendHostScene(n)) pState.SkipWithError("the host scene could not be made");
        // Cleared after the scene is built, so that the calls which made the grid and its targets
        // do not count as export calls.
        vesk::ClearCounters();
        pState.ResumeTiming();
        VynVeskExport lExport;
        if (!lExport.Export(lPath.c_str())) pState.SkipWithError("the export failed");
        // The path names the transform made in BlendHostScene; renaming the grid there makes this
        // lookup fail and the run report an error.
        VynVeskNode* lNode = lExport.FindByPath("|grid");
        if (!lNode || !lNode->GetGeometry() || lNode->GetGeometry()->GetShapeCount() != kBlendTargets)
            pState.SkipWithError("the shapes were not exported");
        lCalls = vesk::TotalApiCalls();
    }
    pState.counters["calls_per_vertex"] = static_cast<double>(lCalls) / lVertices;
    vynbench::ReportPeakRss(pState);
    std::remove(lPath.c_str());
}

// The file: the grid with 4 shapes, every point of shape k raised by k + 1.
bool WriteBlendFile(int pQuads, std::string const& pPath) {
    int const ny = pQuads / kBlendColumns;
    KVynSdkManager m;
    KVynScene* lScene = m.CreateKVynScene();
    KVynMesh* lMesh = vynbench::QuadGridMesh(m, kBlendColumns, ny, 0.01);
    KVynNode* lGrid = m.CreateKVynNode("grid");
    lGrid->SetNodeAttribute(lMesh);
    lScene->GetRootNode()->AddChild(lGrid);
    // A shape holds one point per control point of the mesh, in the same order, which lets the
    // loop below copy by index.
    int const lCount = lMesh->GetControlPointsCount();
    for (int k = 0; k < kBlendTargets; ++k) {
        KVynShape* lShape = m.CreateKVynShape();
        lShape->InitControlPoints(lCount);
        KVynVector4* lTo = lShape->GetControlPoints();
        KVynVector4 const* lFrom = lMesh->GetControlPoints();
        for (int i = 0; i < lCount; ++i) lTo[i] = KVynVector4(lFrom[i][0], lFrom[i][1] + k + 1, lFrom[i][2], 1);
        if (lMesh->AddShape(lShape, ("target" + std::to_string(k)).c_str()) < 0) return false;
        // Gives 0, 25, 50 and 75, the same quarter steps as the host scene's weights on a scale a
        // hundred times larger.
        lMesh->SetDefaultShape(k, 25.0 * k);
    }
    KVynExporter lExporter(m);
    KStreamOptionsVyn lOptions;
    bool const lOk = lExporter.Initialize(pPath.c_str()) && lExporter.Export(*lScene, &lOptions);
    // The result is kept in lOk first, since the scene may go only after the exporter has read it.
    m.DestroyKVynScene(lScene, true);
    return lOk;
}

void BM_ImportBlendShape(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    int const lVertices = (kBlendColumns + 1) * (n / kBlendColumns + 1);
    std::string const lPath = vynbench::BenchPath("vynveskblendimport");
    BlendSettings();
    if (!WriteBlendFile(n, lPath)) {
        pState.SkipWithError("the fixture could not be written");
        return;
    }
    uint64_t lCalls = 0;
    for (auto _ : pState) {
        vynbench::ImportIntoFreshHost(pState, lPath);
        lCalls = vesk::TotalApiCalls();
        // Both counts must be exact, so the check relies on the counters starting from zero for
        // each import; calls left from an earlier one would look like extra targets.
        if (vesk::ApiCount("MFnMesh::copy") != kBlendTargets || vesk::ApiCount("MFnBlendShapeDeformer::addTarget") != kBlendTargets)
            pState.SkipWithError("the targets were not made");
    }
    pState.counters["calls_per_vertex"] = static_cast<double>(lCalls) / lVertices;
    vynbench::ReportPeakRss(pState);
    std::remove(lPath.c_str());
}

// With one iteration, lCalls is the count of the single run, and the per-vertex figure needs no
// averaging.
BENCHMARK(BM_ExportBlendShape)->Arg(125000)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportBlendShape)->Arg(125000)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
