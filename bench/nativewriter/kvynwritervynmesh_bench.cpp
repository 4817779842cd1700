// The native writers over one large mesh: a grid of 125k to 1M quads by
// doublings, with normals by polygon vertex, UVs through an index, ten
// materials by polygon, vertex colours and five shapes each moving a tenth
// of the points. Written in every version-6 form and the version-5 binary
// form: the time of one write and of each element writer in it, the file
// size, the peak resident size, and the write rate beside a plain fwrite of
// the same number of bytes. The scene is built once per size; only the
// write is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynshape.h"
#include "bench/support/nativewritebench.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

using E = KVynLayerElement;

// Holds one built scene. mScene is a plain pointer obtained from mManager, so it is usable only
// while that manager lives; mQuads records the size asked for and serves as the cache key.
struct BuiltScene {
    std::unique_ptr<KVynSdkManager> mManager;
    KVynScene* mScene = nullptr;
    int mQuads = 0;
};

// A square grid of about pQuads quads with every element of the benchmark.
BuiltScene& SceneOf(int pQuads) {
    // A cache of one entry: a call with another size tears down what earlier callers were given,
    // so a returned reference must not be used across such a call.
    static BuiltScene sBuilt;
    if (sBuilt.mScene && sBuilt.mQuads == pQuads) return sBuilt;
    sBuilt.mScene = nullptr;
    // The old manager goes before the new one is made; reset(new ...) alone would construct the
    // second while the first still held its whole mesh.
    sBuilt.mManager.reset();
    sBuilt.mManager.reset(new KVynSdkManager);
    sBuilt.mQuads = pQuads;
    KVynSdkManager& lManager = *sBuilt.mManager;
    sBuilt.mScene = lManager.CreateKVynScene();

    // The side is rounded up and the last row may be short. For 125000 quads: side 354, rows
    // (125000 + 353) / 354 = 354, stride 355, points 355 * 355 = 126025, and the last row holds
    // only 38 quads.
    int const lSide = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(pQuads))));
    int const lRows = (pQuads + lSide - 1) / lSide;
    int const lStride = lSide + 1;
    int const lPoints = lStride * (lRows + 1);
    KVynMesh* lMesh = lManager.CreateKVynMesh();
    lMesh->InitControlPoints(lPoints);
    KVynVector4* lPoint = lMesh->GetControlPoints();
    // Column and row come from the remainder and the whole-number quotient by the stride; the
    // small third coordinate repeats every 97 points.
    for (int i = 0; i < lPoints; ++i) lPoint[i] = KVynVector4(i % lStride, i / lStride, 0.001 * (i % 97), 1);
    for (int q = 0; q < pQuads; ++q) {
        // Each row has one more point than quads, so the row is scaled by the stride, not the
        // side. With side 354, quad 354 starts the second row at point 355, and its corners run
        // round the quad as 355, 356, 711, 710.
        int const lCorner = (q / lSide) * lStride + q % lSide;
        lMesh->BeginPolygon(-1, -1, -1);
        lMesh->AddPolygon(lCorner);
        lMesh->AddPolygon(lCorner + 1);
        lMesh->AddPolygon(lCorner + lStride + 1);
        lMesh->AddPolygon(lCorner + lStride);
    }
    // Read once all polygons are closed: four corners per quad, so 500000 for 125000 quads. It
    // sizes the normals and the UV index.
    int const lCorners = lMesh->GetPolygonVertexCount();
    KVynLayer* lLayer = lMesh->GetLayer(0);

    auto* lNormals = new KVynLayerElementNormal;
    lNormals->mappingMode = E::kByPolygonVertex;
    lNormals->referenceMode = E::kDirect;
    lNormals->directArray.SetCount(lCorners);
    for (int i = 0; i < lCorners; ++i) lNormals->directArray[i] = KVynVector4(0, 0.1 * (i % 3), 1, 0);
    lLayer->SetNormals(lNormals);

    auto* lUVs = new KVynLayerElementUV;
    lUVs->mappingMode = E::kByPolygonVertex;
    lUVs->referenceMode = E::kIndexToDirect;
    // One UV per control point rather than per corner; both coordinates run from 0 to 1 across the
    // full grid.
    lUVs->directArray.SetCount(lPoints);
    for (int i = 0; i < lPoints; ++i)
        lUVs->directArray[i] =
            KVynVector2(static_cast<double>(i % lStride) / lSide, static_cast<double>(i / lStride) / lRows);
    lUVs->indexArray.SetCount(lCorners);
    int const* lVertex = lMesh->GetPolygonVertices();
    // The UV index repeats the mesh's own vertex list, so quads meeting at a point share its UV.
    for (int i = 0; i < lCorners; ++i) lUVs->indexArray[i] = lVertex[i];
    lLayer->SetUVs(lUVs);

    auto* lColors = new KVynLayerElementVertexColor;
    lColors->mappingMode = E::kByVertice;
    lColors->referenceMode = E::kDirect;
    lColors->directArray.SetCount(lPoints);
    for (int i = 0; i < lPoints; ++i) lColors->directArray[i] = KVynColor((i % 256) / 255.0, 0.5, 0.25, 1);
    lLayer->SetVertexColors(lColors);

    for (int m = 0; m < 10; ++m)
        lMesh->AddMaterial(lManager.CreateKVynMaterial(("Mat" + std::to_string(m)).c_str()), 0);
    KVynLayerElementMaterial* lMaterials = lLayer->GetMaterials();
    lMaterials->mappingMode = E::kByPolygon;
    lMaterials->referenceMode = E::kIndexToDirect;
    // One index per quad; q % 10 keeps each within the ten materials added above.
    lMaterials->indexArray.SetCount(pQuads);
    for (int q = 0; q < pQuads; ++q) lMaterials->indexArray[q] = q % 10;

    for (int s = 0; s < 5; ++s) {
        KVynShape* lShape = lManager.CreateKVynShape();
        lShape->InitControlPoints(lPoints);
        KVynVector4* lTarget = lShape->GetControlPoints();
        // A shape holds every point, not just the moved ones: the base is copied, then each tenth
        // point is shifted. Shape 0 moves points 0, 10, 20 by 1; shape 1 moves 9, 19, 29 by 2, so
        // no two shapes move the same point.
        for (int i = 0; i < lPoints; ++i) {
            lTarget[i] = lPoint[i];
            if ((i + s) % 10 == 0) lTarget[i][2] += 1.0 + s;
        }
        lMesh->AddShape(lShape, ("Shape" + std::to_string(s)).c_str());
    }

    KVynNode* lNode = lManager.CreateKVynNode("Grid");
    lNode->SetNodeAttribute(lMesh);
    sBuilt.mScene->GetRootNode()->AddChild(lNode);
    return sBuilt;
}

using Clock = std::chrono::steady_clock;

// Seconds per element writer over the writes of one benchmark.
using StepTimes = std::map<std::string, double>;

// Derives from whichever writer the form needs and times its steps by overriding them. Every
// override must exist as a virtual in each such writer, or the template will not compile. Mesh and
// layer steps share labels, so counters compare across versions.
template <class Writer>
class TimedWriter : public Writer {
public:
    // pTimes is kept by reference, so the map must outlive the writer.
    TimedWriter(KVynSdkManager& pManager, KVynExporter& pExporter, StepTimes& pTimes)
        : Writer(pManager, pExporter), mTimes(pTimes) {}

// The qualified Writer::Name call skips virtual dispatch; an unqualified one would call this
// override again without end.
#define TIMED_MESH(Name, Label)                                                      \
    bool Name(KVynMesh& pMesh) override {                                            \
        return Timed(Label, [&] { return Writer::Name(pMesh); });                    \
    }
#define TIMED_LAYERS(Name, Label)                                                    \
    bool Name(KVynLayerContainer& pLayers, KSet& pSet) override {                    \
        return Timed(Label, [&] { return Writer::Name(pLayers, pSet); });            \
    }
    TIMED_MESH(WriteKVynMeshVertices, "vertices")
    TIMED_MESH(WriteKVynMeshPolyVertexIndex, "polygons")
    TIMED_MESH(WriteKVynMeshNormals, "normals")
    TIMED_MESH(WriteKVynMeshMaterial, "materials")
    TIMED_MESH(WriteKVynMeshGeometryUVInfo, "uvs")
    TIMED_MESH(WriteKVynMeshVertexColors, "colors")
    TIMED_MESH(WriteKVynMeshPolyGroupIndex, "groups")
    TIMED_LAYERS(WriteKVynLayerElementNormals, "normals")
    TIMED_LAYERS(WriteKVynLayerElementMaterials, "materials")
    TIMED_LAYERS(WriteKVynLayerElementUVs, "uvs")
    TIMED_LAYERS(WriteKVynLayerElementVertexColors, "colors")
    TIMED_LAYERS(WriteKVynLayerElementPolygonGroups, "groups")
    TIMED_LAYERS(WriteKVynLayers, "layers")
#undef TIMED_MESH
#undef TIMED_LAYERS
    bool WriteKVynShape(KVynShape& pShape, KString pName, KVynGeometry& pGeometry) override {
        return Timed("shapes", [&] { return Writer::WriteKVynShape(pShape, pName, pGeometry); });
    }

private:
    template <class Step>
    bool Timed(char const* pLabel, Step pStep) {
        // Times add up over calls, and a label appears in the map only once its step has run. The
        // step's result is passed on unchanged, so a failure still reaches the caller. A timed
        // step that runs inside another is counted under both labels.
        auto const lStart = Clock::now();
        bool const lResult = pStep();
        mTimes[pLabel] += std::chrono::duration<double>(Clock::now() - lStart).count();
        return lResult;
    }
    StepTimes& mTimes;
};

void WriteMesh(benchmark::State& pState, vynbench::WriteForm const& pForm) {
    // Fetched before TimeWrites, which keeps building the scene out of the measured writes.
    BuiltScene& lBuilt = SceneOf(static_cast<int>(pState.range(0)));
    std::string const lPath = vynbench::BenchPath("kvynwritervynmesh_bench");
    StepTimes lSteps;
    vynbench::WriteTimes const lTimes =
        vynbench::TimeWrites<TimedWriter>(pState, pForm, *lBuilt.mManager, *lBuilt.mScene, lPath, lSteps);
    vynbench::ReportWriteRates(pState, lPath, lTimes);
    // Totals become milliseconds per write: 0.6 s over 3 writes gives 200. With no writes the
    // counter is 0 instead of a division by zero.
    for (auto const& lStep : lSteps)
        pState.counters[lStep.first + "_ms"] = lTimes.mWrites ? lStep.second * 1000.0 / lTimes.mWrites : 0.0;
    vynbench::ReportPeakRss(pState);
    remove(lPath.c_str());
}

// Registered size by size, form by form (see SceneOf).
bool RegisterAll() {
    // Size must stay the outer loop: with forms outside, the one-entry cache would miss on every
    // benchmark and rebuild the grid each time. The lambda copies lForm because it runs after this
    // loop has ended.
    for (int lQuads : {125000, 250000, 500000, 1000000}) {
        for (vynbench::WriteForm const& lForm : vynbench::kWriteForms) {
            vynbench::RegisterWrite(std::string("BM_Mesh") + lForm.mName, lQuads,
                                    [lForm](benchmark::State& pState) { WriteMesh(pState, lForm); });
        }
    }
    return true;
}

// Initialising this constant is what runs the registration, during static initialisation; its
// value carries no information.
bool const kRegistered = RegisterAll();

}  // namespace
