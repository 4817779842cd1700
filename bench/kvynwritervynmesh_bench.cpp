// The native writers over one large mesh: a grid of 125k to 1M quads by
// doublings, with normals by polygon vertex, UVs through an index, ten
// materials by polygon, vertex colours and five shapes each moving a tenth
// of the points. Written in every version-6 form and the version-5 binary
// form: the time of one write and of each element writer in it, the file
// size, the peak resident size, and the write rate beside a plain fwrite of
// the same number of bytes. The scene is built once per size; only the
// write is timed.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynshape.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynexporter.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

using E = KVynLayerElement;

// Measures writing one large mesh and splits the time among the writer's element methods. SceneOf
// builds the grid with its layer elements and shapes, and caches it so that all forms of one size
// reuse it. WriteMesh wraps the version-5 or version-6 writer in TimedWriter, whose overrides call
// the base method and add the elapsed time to a map owned by WriteMesh. After the loop the map's
// sums become one counter per label, beside the total rate and the plain write.
struct BuiltScene {
    std::unique_ptr<KVynSdkManager> mManager;
    KVynScene* mScene = nullptr;
    int mQuads = 0;
};

// A square grid of about pQuads quads with every element of the benchmark.
BuiltScene& SceneOf(int pQuads) {
    static BuiltScene sBuilt;
    if (sBuilt.mScene && sBuilt.mQuads == pQuads) return sBuilt;
    // The scene pointer is cleared and the old manager released before the new one is made, so the
    // memory of two large grids is never needed at once.
    sBuilt.mScene = nullptr;
    sBuilt.mManager.reset();
    sBuilt.mManager.reset(new KVynSdkManager);
    sBuilt.mQuads = pQuads;
    KVynSdkManager& lManager = *sBuilt.mManager;
    sBuilt.mScene = lManager.CreateKVynScene();

    // Picks the smallest side whose square holds pQuads, then rounds the rows up. For 125000 quads
    // the side is 354 and there are 354 rows, the last holding only 38 quads; for 1000000 both are
    // exactly 1000. pQuads must be at least 1, since lSide is a divisor.
    int const lSide = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(pQuads))));
    int const lRows = (pQuads + lSide - 1) / lSide;
    // A row of lSide quads has one more point than quads, and the grid one more row of points than
    // of quads: 355 * 355 = 126025 points for 125000 quads.
    int const lStride = lSide + 1;
    int const lPoints = lStride * (lRows + 1);
    KVynMesh* lMesh = lManager.CreateKVynMesh();
    lMesh->InitControlPoints(lPoints);
    // This pointer is read again when the shapes are built, so the control points must not be
    // reallocated in between.
    KVynVector4* lPoint = lMesh->GetControlPoints();
    for (int i = 0; i < lPoints; ++i) lPoint[i] = KVynVector4(i % lStride, i / lStride, 0.001 * (i % 97), 1);
    for (int q = 0; q < pQuads; ++q) {
        // Quads are counted along lSide but points along lStride. With a side of 354, quad 355
        // lies in row 1, column 1, and starts at point 355 + 1 = 356; its corners are 356, 357,
        // 712 and 711, in order around the quad.
        int const lCorner = (q / lSide) * lStride + q % lSide;
        lMesh->BeginPolygon(-1, -1, -1);
        lMesh->AddPolygon(lCorner);
        lMesh->AddPolygon(lCorner + 1);
        lMesh->AddPolygon(lCorner + lStride + 1);
        lMesh->AddPolygon(lCorner + lStride);
    }
    // Read after all polygons are added, as it sizes the arrays that hold one entry per corner,
    // four for each quad.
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
    // Coordinates are stored once per control point and reach 1 at the far edges, since column and
    // row are divided by lSide and lRows.
    lUVs->directArray.SetCount(lPoints);
    for (int i = 0; i < lPoints; ++i)
        lUVs->directArray[i] =
            KVynVector2(static_cast<double>(i % lStride) / lSide, static_cast<double>(i / lStride) / lRows);
    // Each corner takes the coordinate of its own control point, so the index array is a copy of
    // the polygon vertices. Quad 355 thus uses UVs 356, 357, 712 and 711.
    lUVs->indexArray.SetCount(lCorners);
    int const* lVertex = lMesh->GetPolygonVertices();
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
    // The element is taken from the layer after the ten AddMaterial calls, not created here as the
    // others are. Its mapping is then set to one index per quad, so quad 23 uses material 3.
    KVynLayerElementMaterial* lMaterials = lLayer->GetMaterials();
    lMaterials->mappingMode = E::kByPolygon;
    lMaterials->referenceMode = E::kIndexToDirect;
    lMaterials->indexArray.SetCount(pQuads);
    for (int q = 0; q < pQuads; ++q) lMaterials->indexArray[q] = q % 10;

    // A shape holds a full set of target positions, so each point is copied before some are
    // raised. Shape s moves the points where i + s is a multiple of 10: shape 3 lifts points 7,
    // 17, 27 and so on by 4. With s below 10, no point is moved by two shapes.
    for (int s = 0; s < 5; ++s) {
        KVynShape* lShape = lManager.CreateKVynShape();
        lShape->InitControlPoints(lPoints);
        KVynVector4* lTarget = lShape->GetControlPoints();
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

// Works over either writer class, provided it declares all the methods below as virtual with these
// signatures; override makes a mismatch fail to compile. Times are inclusive: if one timed method
// runs inside another, its time counts for both.
template <class Writer>
class TimedWriter : public Writer {
public:
    // Holds the map by reference, so the map must outlive the writer. Sums can then build up over
    // several writers, one per iteration.
    TimedWriter(KVynSdkManager& pManager, KVynExporter& pExporter, StepTimes& pTimes)
        : Writer(pManager, pExporter), mTimes(pTimes) {}

// Calling through Writer:: reaches the base version directly; an unqualified call would come back
// to this override without end.
#define TIMED_MESH(Name, Label)                                                      \
    bool Name(KVynMesh& pMesh) override {                                            \
        return Timed(Label, [&] { return Writer::Name(pMesh); });                    \
    }
// Same pattern for the methods that take layers. Both macros use common labels such as "normals"
// and "uvs", so whichever method a writer calls, the time lands under one name.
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
        // All shapes of a write add to one entry, so "shapes" is the total for the five, not the
        // time of one.
        return Timed("shapes", [&] { return Writer::WriteKVynShape(pShape, pName, pGeometry); });
    }

private:
    template <class Step>
    bool Timed(char const* pLabel, Step pStep) {
        // The base method's result is kept and passed on unchanged, so the timing does not alter
        // whether the write succeeds. A label seen for the first time starts at 0, because
        // operator[] creates the entry.
        auto const lStart = Clock::now();
        bool const lResult = pStep();
        mTimes[pLabel] += std::chrono::duration<double>(Clock::now() - lStart).count();
        return lResult;
    }
    StepTimes& mTimes;
};

std::string BenchPath() {
    char const* lDir = getenv("TMPDIR");
    return std::string(lDir && *lDir ? lDir : "/tmp") + "/kvynwritervynmesh_bench_" + std::to_string(getpid()) +
           ".vyn";
}

long long FileSize(std::string const& pPath) {
    struct stat lInfo;
    return stat(pPath.c_str(), &lInfo) == 0 ? static_cast<long long>(lInfo.st_size) : 0;
}

// Seconds for a plain fwrite of pBytes bytes, in 1 MiB pieces.
double PlainWriteSeconds(std::string const& pPath, long long pBytes) {
    std::vector<char> lPiece(1 << 20, 'x');
    auto const lStart = Clock::now();
    FILE* lFile = fopen(pPath.c_str(), "wb");
    if (!lFile) return 0.0;
    // min(lLeft, piece size) is written per step, so a size that is not a whole number of MiB is
    // matched exactly; 0 bytes just creates an empty file.
    for (long long lLeft = pBytes; lLeft > 0; lLeft -= static_cast<long long>(lPiece.size()))
        fwrite(lPiece.data(), 1, static_cast<size_t>(lLeft < (long long)lPiece.size() ? lLeft : lPiece.size()), lFile);
    fclose(lFile);
    return std::chrono::duration<double>(Clock::now() - lStart).count();
}

void WriteMesh(benchmark::State& pState, int pLayout, int pMode) {
    BuiltScene& lBuilt = SceneOf(static_cast<int>(pState.range(0)));
    std::string const lPath = BenchPath();
    // Declared outside the loop because each iteration makes a new writer that must add to the
    // same sums.
    StepTimes lSteps;
    double lSeconds = 0.0;
    int lWrites = 0;
    for (auto _ : pState) {
        KVynExporter lExporter(*lBuilt.mManager);
        std::unique_ptr<KVynWriterVynCommon> lWriter;
        if (pLayout == 5)
            lWriter.reset(new TimedWriter<KVynWriterVyn>(*lBuilt.mManager, lExporter, lSteps));
        else
            lWriter.reset(new TimedWriter<KVynWriterVyn6>(*lBuilt.mManager, lExporter, lSteps));
        lWriter->SetExportMode(static_cast<KVynWriterVynCommon::EExportMode>(pMode));
        KStreamOptionsVyn lOptions;
        // The total also contains the small cost of the timers inside TimedWriter, as they run
        // within this span.
        auto const lStart = Clock::now();
        bool lOk = lWriter->FileCreate(lPath.c_str()) && lWriter->Write(*lBuilt.mScene, &lOptions);
        lOk = lWriter->FileClose() && lOk;
        lSeconds += std::chrono::duration<double>(Clock::now() - lStart).count();
        ++lWrites;
        if (!lOk) pState.SkipWithError(lWriter->GetLastErrorString());
    }
    // Must come before the plain write, which replaces the file at this path.
    long long const lBytes = FileSize(lPath);
    double const lMegabytes = static_cast<double>(lBytes) / (1024.0 * 1024.0);
    double const lPerWrite = lWrites ? lSeconds / lWrites : 0.0;
    pState.counters["file_mb"] = lMegabytes;
    pState.counters["write_mb_s"] = lPerWrite > 0 ? lMegabytes / lPerWrite : 0.0;
    double const lPlain = PlainWriteSeconds(lPath, lBytes);
    pState.counters["fwrite_mb_s"] = lPlain > 0 ? lMegabytes / lPlain : 0.0;
    // Turns summed seconds into milliseconds per write: 0.5 s over 2 writes becomes 250. Only
    // labels whose methods ran appear, so the set of counters can differ between forms.
    for (auto const& lStep : lSteps)
        pState.counters[lStep.first + "_ms"] = lWrites ? lStep.second * 1000.0 / lWrites : 0.0;
    struct rusage lUsage;
    if (getrusage(RUSAGE_SELF, &lUsage) == 0)
        pState.counters["peak_rss_mb"] = static_cast<double>(lUsage.ru_maxrss) / 1024.0;
    remove(lPath.c_str());
}

struct Form {
    char const* mName;
    int mLayout;
    int mMode;
};

// Registered size by size, form by form (see SceneOf).
bool RegisterAll() {
    static Form const kForms[] = {
        {"Vyn6Binary", 6, 1}, {"Vyn6Ascii", 6, 0}, {"Vyn6Encrypted", 6, 2}, {"Vyn5Binary", 5, 1}};
    // Size is the outer loop, so the four forms of a size run in a row on one cached grid, and
    // sizes rise so that the process-wide peak grows along with them.
    for (int lQuads : {125000, 250000, 500000, 1000000}) {
        for (Form const& lForm : kForms) {
            std::string const lName = std::string("BM_Mesh") + lForm.mName;
            benchmark::RegisterBenchmark(lName.c_str(),
                                         [lForm](benchmark::State& pState) {
                                             WriteMesh(pState, lForm.mLayout, lForm.mMode);
                                         })
                ->Arg(lQuads)
                ->Iterations(2)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}

// Initialising this constant is what registers the benchmarks, before any of them can run.
bool const kRegistered = RegisterAll();

}  // namespace
