// The export road over growing host scenes: flat transforms, one deep
// chain, animated joints and one large mesh, each at sizes doubling so that
// growth shows. Counters: the host's API calls and commands per node or
// polygon, and peak memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "attributes/kvynlayer.h"
#include "attributes/kvynmesh.h"
#include "bench/support/nativewritebench.h"
#include "host/export/vynveskexport.h"
#include "host/vynvesknode.h"
#include "host/vynveskuserparams.h"
#include "kernel/base/kbaselib.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mfnmesh.h"
#include "vesk/mglobal.h"
#include "vesk/veskhost.h"

namespace {

using namespace vynsdk_400;

// Builds a host scene in memory, exports it to a scratch file and reports the time with the host
// traffic per node or polygon. Each iteration resets the session and builds the scene with the
// timer paused, clears the host's counters, then times the export and reads the counters back.
// That order matters: the counters belong to the session as a whole, so calls made while building
// would otherwise be charged to the export. The mesh run also looks into the exporter's result, to
// be sure that the costly by-polygon path was the one measured.
enum Shape { kFlat, kChain, kAnimatedJoints };

void Build(Shape pShape, int pCount) {
    vesk::ResetSession();
    vesk::SetRecording(false);
    MFnDagNode lDag;
    MObject lParent;
    // For a chain lParent starts null and then follows the last node made, so n0 has no parent, n1
    // goes under n0 and n2 under n1. The other shapes pass a null parent for every node, which
    // keeps them side by side.
    for (int i = 0; i < pCount; ++i) {
        MObject lNode = lDag.create(pShape == kAnimatedJoints ? "joint" : "transform", MString(("n" + std::to_string(i)).c_str()),
                                    pShape == kChain ? lParent : MObject::kNullObj);
        if (pShape == kChain) lParent = lNode;
        if (pShape != kAnimatedJoints) continue;
        MFnDependencyNode lFn(lNode);
        for (char const* lChannel : {"translateX", "translateY", "translateZ", "rotateX", "rotateY", "rotateZ", "scaleX", "scaleY", "scaleZ"}) {
            // One curve per channel with two keys of different value, so no curve is constant. A
            // joint brings 9 curves and 18 keys; 100000 joints bring 900000 curves.
            MFnAnimCurve c;
            c.create(lFn.findPlug(lChannel));
            c.addKey(MTime(0.0, MTime::kSeconds), 1.0);
            c.addKey(MTime(1.0, MTime::kSeconds), 2.0);
        }
    }
}

void BM_Export(benchmark::State& pState, Shape pShape) {
    int const n = static_cast<int>(pState.range(0));
    std::string const lPath = vynbench::BenchPath("vynveskexport");
    KLib_SetMasterDirectory("/tmp/");
    VynVeskUserParams::Instance().Reset();
    // Set after Reset, which would otherwise have the last word on the flag.
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kExportShowUI, false);
    uint64_t lCalls = 0, lCommands = 0;
    for (auto _ : pState) {
        pState.PauseTiming();
        Build(pShape, n);
        vesk::ClearCounters();
        pState.ResumeTiming();
        // Made and destroyed inside the timed part, so the exporter's own setup and teardown count
        // towards the time.
        VynVeskExport lExport;
        benchmark::DoNotOptimize(lExport.Export(lPath.c_str()));
        // Read while lExport is still alive, so host calls from its destructor stay out. The
        // values are assigned and not summed, which makes them those of the last iteration.
        lCalls = vesk::TotalApiCalls();
        lCommands = vesk::TotalCommands();
    }
    pState.counters["calls_per_node"] = static_cast<double>(lCalls) / n;
    pState.counters["commands_per_node"] = static_cast<double>(lCommands) / n;
    vynbench::ReportPeakRss(pState);
    std::remove(lPath.c_str());
}

// One mesh of n quads (1000 a row) with two UV sets, colours, and eight
// shaders each on one eighth of the rows: by-polygon materials.
void BuildMesh(int pQuads) {
    vesk::ResetSession();
    vesk::SetRecording(false);
    // pQuads must be a multiple of 1000, or the division drops the rest and the mesh has fewer
    // faces than the caller divides by. 125000 quads give 125 rows and 1001 * 126 = 126126 points.
    int const nx = 1000, ny = pQuads / 1000;
    MFnDagNode lDag;
    MObject lTransform = lDag.create("transform", "skin");
    MPointArray lPoints(static_cast<unsigned>((nx + 1) * (ny + 1)));
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) lPoints[static_cast<unsigned>(j * (nx + 1) + i)] = MPoint(i, 0, j);
    unsigned const lQuads = static_cast<unsigned>(nx * ny);
    MIntArray lCounts(lQuads, 4), lConnects(4 * lQuads), lCorners(4 * lQuads);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            unsigned q = static_cast<unsigned>(j * nx + i);
            int a = j * (nx + 1) + i;
            // Corners run along +z first and then +x, so the faces wind counter-clockwise seen
            // from +y. For i = 1, j = 1, a is 1002 and the quad is 1002, 2003, 2004, 1003.
            int const c[4] = {a, a + nx + 1, a + nx + 2, a + 1};
            for (unsigned k = 0; k < 4; ++k) {
                lConnects[4 * q + k] = c[k];
                // Each corner gets an index of its own, so the second UV set and the colours share
                // no values between quads, unlike the first UV set, which is indexed by point
                // through lConnects.
                lCorners[4 * q + k] = static_cast<int>(4 * q + k);
            }
        }
    MFnMesh lMesh;
    lMesh.create(static_cast<int>(lPoints.length()), static_cast<int>(lQuads), lPoints, lCounts, lConnects, lTransform);
    MFloatArray u(lPoints.length()), v(lPoints.length());
    for (unsigned k = 0; k < lPoints.length(); ++k) {
        u[k] = static_cast<float>(lPoints[k].x / nx);
        v[k] = static_cast<float>(lPoints[k].z / ny);
    }
    lMesh.setUVs(u, v);
    lMesh.assignUVs(lCounts, lConnects);
    MString lSecond = lMesh.createUVSet("uvSet");
    MFloatArray u2(4 * lQuads), v2(4 * lQuads);
    for (unsigned k = 0; k < 4 * lQuads; ++k) {
        // Every quad covers the whole UV square: its corners 0 to 3 get (0,0), (1,0), (1,1) and
        // (0,1).
        u2[k] = static_cast<float>(k % 4 == 1 || k % 4 == 2);
        v2[k] = static_cast<float>(k % 4 >= 2);
    }
    lMesh.setUVs(u2, v2, &lSecond);
    lMesh.assignUVs(lCounts, lCorners, &lSecond);
    MColorArray lColours(4 * lQuads);
    for (unsigned k = 0; k < 4 * lQuads; ++k) lColours[k] = MColor(static_cast<float>(k % 4) / 4.0f, 0.5f, 1.0f, 1.0f);
    lMesh.setColors(lColours);
    lMesh.assignColors(lCorners);
    for (int k = 0; k < 8; ++k) {
        std::string const s = std::to_string(k);
        MGlobal::executeCommand(("shadingNode -asShader lambert -n paint" + s).c_str());
        MGlobal::executeCommand(("sets -renderable true -noSurfaceShader true -empty -name paint" + s + "SG").c_str());
        MGlobal::executeCommand(("connectAttr paint" + s + ".outColor paint" + s + "SG.surfaceShader").c_str());
        // Ranges are inclusive and meet without a gap when pQuads divides by 8: with 125000 quads,
        // shader 1 takes faces 15625 to 31249. They are counted in faces, so a border may fall
        // inside a row.
        int const lFirst = k * (pQuads / 8), lLast = (k + 1) * (pQuads / 8) - 1;
        MGlobal::executeCommand(("sets -e -forceElement paint" + s + "SG skinShape.f[" + std::to_string(lFirst) + ":" + std::to_string(lLast) + "]").c_str());
    }
}

void BM_ExportMesh(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    std::string const lPath = vynbench::BenchPath("vynveskexportmesh");
    KLib_SetMasterDirectory("/tmp/");
    VynVeskUserParams::Instance().Reset();
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kExportShowUI, false);
    uint64_t lCalls = 0, lCommands = 0;
    for (auto _ : pState) {
        pState.PauseTiming();
        BuildMesh(n);
        vesk::ClearCounters();
        pState.ResumeTiming();
        VynVeskExport lExport;
        benchmark::DoNotOptimize(lExport.Export(lPath.c_str()));
        lCalls = vesk::TotalApiCalls();
        lCommands = vesk::TotalCommands();
        pState.PauseTiming();
        // The lookup needs the exporter's nodes, so it must come before lExport goes out of scope;
        // the timer is paused to keep it out of the result.
        VynVeskNode* lNode = lExport.FindByPath("|skin");
        KVynMesh* lMesh = lNode ? lNode->GetMesh() : nullptr;
        KVynLayerElementMaterial* lMaterials = lMesh && lMesh->GetLayer(0) ? lMesh->GetLayer(0)->GetMaterials() : nullptr;
        // By-polygon mapping needs one material index per face, hence the count of n. A missing
        // node, mesh, layer or material element ends up here as null and fails the run as well.
        if (!lMaterials || lMaterials->mappingMode != KVynLayerElement::kByPolygon || lMaterials->indexArray.GetCount() != n)
            pState.SkipWithError("the mesh was not exported with by-polygon materials");
        pState.ResumeTiming();
    }
    pState.counters["calls_per_polygon"] = static_cast<double>(lCalls) / n;
    pState.counters["commands_per_polygon"] = static_cast<double>(lCommands) / n;
    vynbench::ReportPeakRss(pState);
    std::remove(lPath.c_str());
}

// BENCHMARK registers functions that take the state alone, so each shape has its own wrapper.
void BM_ExportFlat(benchmark::State& pState) { BM_Export(pState, kFlat); }
void BM_ExportChain(benchmark::State& pState) { BM_Export(pState, kChain); }
void BM_ExportAnimatedJoints(benchmark::State& pState) { BM_Export(pState, kAnimatedJoints); }

BENCHMARK(BM_ExportFlat)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportChain)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportAnimatedJoints)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
// Sizes must divide by 1000 for whole rows and by 8 for equal shader ranges.
BENCHMARK(BM_ExportMesh)->Arg(125000)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
