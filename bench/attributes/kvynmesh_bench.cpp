// Growth of mesh building and the mesh operations that walk every polygon:
// a quad grid of 250k, 500k and 1M polygons. Linear paths take about four
// times as long at 1M as at 250k. Every case is registered size by size, so
// the peak resident size reported after each case shows what that size
// needed at most.
//
// The allocator is asked to keep freed memory: otherwise the small sizes
// reuse warm heap pages while the large ones map and fault fresh pages on
// every iteration, and the ratio measures the page faults of the machine
// rather than the mesh. For the same reason each case runs once untimed.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Polygons per row, so a row holds 1001 points. Polygon counts should be multiples of 1000,
// because GridHeight drops the remainder while the callers keep using the full count.
int const kGridWidth = 1000;

// ru_maxrss is the high-water mark of the whole process and never falls, so a case reports at
// least the peak of the cases run before it.
double PeakRssMegabytes() {
    rusage lUsage;
    getrusage(RUSAGE_SELF, &lUsage);
    return static_cast<double>(lUsage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// One material and one texture per thousand polygons, shared by every mesh
// of a case.
struct Palette {
    // One entry per thousand polygons, so 250000 polygons give 250 materials and 250 textures. The
    // minimum of one keeps the builders' modulo by the palette size from dividing by zero.
    Palette(KVynSdkManager& pManager, int pPolygons) {
        int const lCount = pPolygons / 1000 > 0 ? pPolygons / 1000 : 1;
        for (int i = 0; i < lCount; ++i) {
            std::string const lName = "M" + std::to_string(i);
            mMaterials.push_back(pManager.CreateKVynMaterial(lName.c_str()));
            mTextures.push_back(pManager.CreateKVynTexture(("T" + std::to_string(i)).c_str()));
        }
    }
    // Plain pointers to objects made through the manager; the palette deletes nothing, so the
    // manager has to outlive its use.
    std::vector<KVynMaterial*> mMaterials;
    std::vector<KVynTexture*> mTextures;
};

int GridHeight(int pPolygons) { return pPolygons / kGridWidth; }

// Points are laid out row by row: point (x, y) has index y * 1001 + x. A grid of 250000 polygons
// has 250 rows and therefore 1001 * 251 = 251251 points. Both builders derive their corner indices
// from this layout.
void FillGridPoints(KVynMesh& pMesh, int pPolygons) {
    int const lHeight = GridHeight(pPolygons);
    pMesh.InitControlPoints((kGridWidth + 1) * (lHeight + 1));
    KVynVector4* lPoints = pMesh.GetControlPoints();
    for (int y = 0; y <= lHeight; ++y)
        for (int x = 0; x <= kGridWidth; ++x) lPoints[y * (kGridWidth + 1) + x] = KVynVector4(x, y, 0.0, 1.0);
}

// Polygon by polygon with per-polygon material and texture indices and one
// UV index per polygon vertex.
void BuildThroughPolygons(KVynMesh& pMesh, Palette const& pPalette, int pPolygons) {
    // The same mesh is built again in every iteration, so each build has to start by emptying it.
    pMesh.Reset();
    FillGridPoints(pMesh, pPolygons);
    int const lPalette = static_cast<int>(pPalette.mMaterials.size());
    // Added in palette order, so that the index given to BeginPolygon below matches the position
    // in the palette.
    for (int i = 0; i < lPalette; ++i) {
        pMesh.AddMaterial(pPalette.mMaterials[i], 0);
        pMesh.AddTexture(pPalette.mTextures[i], 0);
    }
    pMesh.InitMaterialIndices(KVynMesh::kMeshByPolygon);
    pMesh.InitTextureIndices(KVynMesh::kMeshByPolygon);
    pMesh.InitTextureUVIndices(KVynMesh::kMeshByPolygonVertex);
    int const lHeight = GridHeight(pPolygons);
    // One UV per grid point in the same order as the control points, so a corner's point index
    // serves as its UV index too.
    for (int y = 0; y <= lHeight; ++y)
        for (int x = 0; x <= kGridWidth; ++x)
            pMesh.AddTextureUV(KVynVector2(x / double(kGridWidth), y / double(lHeight)));
    int lPolygon = 0;
    for (int y = 0; y < lHeight; ++y) {
        for (int x = 0; x < kGridWidth; ++x, ++lPolygon) {
            // The corner with the smallest x and y. For x = 2, y = 1 it is 1003, and the quad runs
            // 1003, 1004, 2005, 2004, which is counter-clockwise seen from positive z.
            int const lCorner = y * (kGridWidth + 1) + x;
            // Indices cycle through the palette: with 250 entries polygon 249 uses entry 249 and
            // polygon 250 starts again at 0, so neighbours in a row differ.
            pMesh.BeginPolygon(lPolygon % lPalette, lPolygon % lPalette, 0);
            pMesh.AddPolygon(lCorner, lCorner);
            pMesh.AddPolygon(lCorner + 1, lCorner + 1);
            pMesh.AddPolygon(lCorner + kGridWidth + 2, lCorner + kGridWidth + 2);
            pMesh.AddPolygon(lCorner + kGridWidth + 1, lCorner + kGridWidth + 1);
            pMesh.EndPolygon();
        }
    }
}

// Bare polygons, then the elements' arrays filled by their users.
void BuildThroughElements(KVynMesh& pMesh, Palette const& pPalette, int pPolygons) {
    pMesh.Reset();
    FillGridPoints(pMesh, pPolygons);
    int const lHeight = GridHeight(pPolygons);
    for (int y = 0; y < lHeight; ++y) {
        for (int x = 0; x < kGridWidth; ++x) {
            int const lCorner = y * (kGridWidth + 1) + x;
            // The -1 values leave material, texture and UV indices out here; the layer elements
            // below supply them in bulk.
            pMesh.BeginPolygon(-1, -1, 0);
            pMesh.AddPolygon(lCorner, -1);
            pMesh.AddPolygon(lCorner + 1, -1);
            pMesh.AddPolygon(lCorner + kGridWidth + 2, -1);
            pMesh.AddPolygon(lCorner + kGridWidth + 1, -1);
        }
    }
    KVynLayer* lLayer = pMesh.GetLayer(0);
    int const lPalette = static_cast<int>(pPalette.mMaterials.size());

    // Each build allocates new elements and hands them to the layer; this function keeps no
    // pointer to them and does not delete them.
    KVynLayerElementMaterial* lMaterials = new KVynLayerElementMaterial;
    lMaterials->mappingMode = KVynLayerElement::kByPolygon;
    lMaterials->referenceMode = KVynLayerElement::kIndexToDirect;
    for (KVynMaterial* lMaterial : pPalette.mMaterials) lMaterials->directArray.Add(lMaterial);
    // One index per polygon, sized from the requested count. It equals the number of polygons
    // built above only for multiples of 1000: 250500 would build 250000 polygons but size 250500
    // indices.
    lMaterials->indexArray.Resize(pPolygons);
    for (int i = 0; i < pPolygons; ++i) lMaterials->indexArray[i] = i % lPalette;
    lLayer->SetMaterials(lMaterials);

    KVynLayerElementTexture* lTextures = new KVynLayerElementTexture;
    lTextures->mappingMode = KVynLayerElement::kByPolygon;
    for (KVynTexture* lTexture : pPalette.mTextures) lTextures->directArray.Add(lTexture);
    lTextures->indexArray.Resize(pPolygons);
    for (int i = 0; i < pPolygons; ++i) lTextures->indexArray[i] = i % lPalette;
    lLayer->SetTextures(lTextures);

    KVynLayerElementUV* lUVs = new KVynLayerElementUV;
    lUVs->mappingMode = KVynLayerElement::kByPolygonVertex;
    lUVs->referenceMode = KVynLayerElement::kIndexToDirect;
    // UVs come from the point positions: in a grid of 250 rows, point (500, 125) gets (0.5, 0.5),
    // the same value the other builder computes.
    int const lPoints = pMesh.GetControlPointsCount();
    lUVs->directArray.Resize(lPoints);
    for (int i = 0; i < lPoints; ++i) {
        KVynVector4 const& lPoint = pMesh.GetControlPoints()[i];
        lUVs->directArray[i] = KVynVector2(lPoint[0] / kGridWidth, lPoint[1] / lHeight);
    }
    // Four vertices per quad, so 250000 polygons need 1000000 indices. The count is only right
    // once all polygons are in.
    int const lVertexCount = pMesh.GetPolygonVertexCount();
    lUVs->indexArray.Resize(lVertexCount);
    // The UV array follows the point order, so the polygon vertex list can be copied as it is.
    for (int i = 0; i < lVertexCount; ++i) lUVs->indexArray[i] = pMesh.GetPolygonVertices()[i];
    lLayer->SetUVs(lUVs);
}

// Call it after the timing loop, when the iteration count is final and the peak covers the whole
// case. The item rate then reads as polygons per second.
void Finish(benchmark::State& pState, int pPolygons) {
    pState.SetItemsProcessed(pState.iterations() * pPolygons);
    pState.counters["peak_rss_MB"] = PeakRssMegabytes();
}

void BM_MeshBuildThroughPolygons(benchmark::State& pState, int pPolygons) {
    KVynSdkManager lManager;
    Palette const lPalette(lManager, pPolygons);
    KVynMesh* lMesh = lManager.CreateKVynMesh();
    BuildThroughPolygons(*lMesh, lPalette, pPolygons);  // warm-up
    for (auto _ : pState) {
        // The measured time includes the Reset of the previous build; thanks to the warm-up, the
        // first timed iteration has a full mesh to clear as well.
        BuildThroughPolygons(*lMesh, lPalette, pPolygons);
        benchmark::DoNotOptimize(lMesh->GetPolygonVertices());
    }
    Finish(pState, pPolygons);
}

void BM_MeshBuildThroughElements(benchmark::State& pState, int pPolygons) {
    KVynSdkManager lManager;
    Palette const lPalette(lManager, pPolygons);
    KVynMesh* lMesh = lManager.CreateKVynMesh();
    BuildThroughElements(*lMesh, lPalette, pPolygons);  // warm-up
    for (auto _ : pState) {
        BuildThroughElements(*lMesh, lPalette, pPolygons);
        benchmark::DoNotOptimize(lMesh->GetPolygonVertices());
    }
    Finish(pState, pPolygons);
}

void BM_MeshComputeVertexNormals(benchmark::State& pState, int pPolygons) {
    KVynSdkManager lManager;
    Palette const lPalette(lManager, pPolygons);
    KVynMesh* lMesh = lManager.CreateKVynMesh();
    BuildThroughPolygons(*lMesh, lPalette, pPolygons);
    lMesh->ComputeVertexNormals(false);  // warm-up
    for (auto _ : pState) {
        lMesh->ComputeVertexNormals(false);
        benchmark::DoNotOptimize(lMesh->GetNormals());
    }
    // Checked once outside the timing, so that wrong normals show up as an error instead of a
    // plausible time.
    if (!lMesh->CheckIfVertexNormalsCCW()) pState.SkipWithError("normals disagree with the winding");
    Finish(pState, pPolygons);
}

void BM_MeshCopy(benchmark::State& pState, int pPolygons) {
    KVynSdkManager lManager;
    Palette const lPalette(lManager, pPolygons);
    KVynMesh* lSource = lManager.CreateKVynMesh();
    BuildThroughPolygons(*lSource, lPalette, pPolygons);
    // Normals are added so that the copy has to carry them as well.
    lSource->ComputeVertexNormals(false);
    KVynMesh* lCopy = lManager.CreateKVynMesh();
    *lCopy = *lSource;  // warm-up
    // Empties the target, so the first timed copy starts from the same state as the later ones.
    lCopy->Reset();
    for (auto _ : pState) {
        *lCopy = *lSource;
        benchmark::DoNotOptimize(lCopy->GetPolygonVertices());
        // Clearing the copy is kept out of the measured time, unlike in the build cases.
        pState.PauseTiming();
        lCopy->Reset();
        pState.ResumeTiming();
    }
    Finish(pState, pPolygons);
}

// The mesh joins a node under the scene root: channels in every take and
// one entity use per referenced material and texture.
void BM_MeshAttachToNode(benchmark::State& pState, int pPolygons) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    Palette const lPalette(lManager, pPolygons);
    KVynNode* lNode = lManager.CreateKVynNode("Grid");
    // The node joins the scene before the mesh is attached, so the timed call includes the work on
    // the scene's entity.
    lScene->GetRootNode()->AddChild(lNode);
    KVynMesh* lMesh = lManager.CreateKVynMesh();
    BuildThroughElements(*lMesh, lPalette, pPolygons);
    for (auto _ : pState) {
        lNode->SetNodeAttribute(lMesh);
        benchmark::DoNotOptimize(lScene->GetEntity()->GetMaterialCount());
        pState.PauseTiming();
        // Detached off the clock, so every iteration attaches to a node without an attribute.
        lNode->SetNodeAttribute(nullptr);
        pState.ResumeTiming();
    }
    Finish(pState, pPolygons);
}

int RegisterAll() {
    // With mmap off, large blocks come from the heap instead of mappings that go back to the
    // system on free. The trim threshold then keeps up to 1 GiB free at the heap's top. Both must
    // be set before the cases allocate.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    typedef void (*Case)(benchmark::State&, int);
    struct Named {
        char const* mName;
        Case mCase;
    };
    Named const lCases[] = {
        {"BM_MeshBuildThroughPolygons", BM_MeshBuildThroughPolygons},
        {"BM_MeshBuildThroughElements", BM_MeshBuildThroughElements},
        {"BM_MeshComputeVertexNormals", BM_MeshComputeVertexNormals},
        {"BM_MeshCopy", BM_MeshCopy},
        {"BM_MeshAttachToNode", BM_MeshAttachToNode},
    };
    // Size is the outer loop because the peak never falls: a large case run first would hide what
    // the smaller ones need.
    for (int lPolygons : {250000, 500000, 1000000}) {
        for (Named const& lCase : lCases) {
            std::string const lName = std::string(lCase.mName) + "/" + std::to_string(lPolygons);
            // The size is bound as an extra argument and written into the name, as in
            // BM_MeshCopy/250000. Using Arg would run all sizes of one case together and break the
            // order by size.
            benchmark::RegisterBenchmark(lName.c_str(), lCase.mCase, lPolygons)->Unit(benchmark::kMillisecond);
        }
    }
    return 0;
}

// Its initializer runs RegisterAll during static initialization, before main can run the
// benchmarks; the value itself is not read.
[[maybe_unused]] int const kRegistered = RegisterAll();

}  // namespace
