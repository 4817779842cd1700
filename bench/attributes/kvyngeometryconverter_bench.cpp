// Growth of the geometry converter: triangulating quad-grid meshes of 250k,
// 500k and 1M polygons (UVs per polygon vertex, materials per polygon), and
// triangulating a BSpline patch and a bicubic NURBS surface, each sampled at
// about 250k, 500k and 1M points, with one skin link over every control
// point and one blend shape. Linear
// paths take about four times as long at the largest size as at the
// smallest. Each case is registered size by size, so the peak resident size
// reported after it shows what that size needed at most.
//
// The allocator keeps freed memory, and every case runs once untimed, so
// the ratios measure the converter rather than fresh page faults.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <string>

#include "attributes/kvyngeometryconverter.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynshape.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

int const kGridWidth = 1000;

double PeakRssMegabytes() {
    rusage lUsage;
    getrusage(RUSAGE_SELF, &lUsage);
    return static_cast<double>(lUsage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BuildGrid(KVynSdkManager& pManager, KVynMesh& pMesh, int pPolygons) {
    int const lHeight = pPolygons / kGridWidth;
    pMesh.InitControlPoints((kGridWidth + 1) * (lHeight + 1));
    KVynVector4* lPoints = pMesh.GetControlPoints();
    for (int y = 0; y <= lHeight; ++y)
        for (int x = 0; x <= kGridWidth; ++x) lPoints[y * (kGridWidth + 1) + x] = KVynVector4(x, y, 0.0, 1.0);
    pMesh.AddMaterial(pManager.CreateKVynMaterial("A"), 0);
    pMesh.AddMaterial(pManager.CreateKVynMaterial("B"), 0);
    pMesh.InitMaterialIndices(KVynMesh::kMeshByPolygon);
    pMesh.InitTextureUVIndices(KVynMesh::kMeshByPolygonVertex);
    for (int i = 0; i < pMesh.GetControlPointsCount(); ++i)
        pMesh.AddTextureUV(KVynVector2(lPoints[i][0] / kGridWidth, lPoints[i][1] / lHeight));
    int lPolygon = 0;
    for (int y = 0; y < lHeight; ++y) {
        for (int x = 0; x < kGridWidth; ++x, ++lPolygon) {
            int const lCorner = y * (kGridWidth + 1) + x;
            pMesh.BeginPolygon(lPolygon & 1, -1, 0);
            pMesh.AddPolygon(lCorner, lCorner);
            pMesh.AddPolygon(lCorner + 1, lCorner + 1);
            pMesh.AddPolygon(lCorner + kGridWidth + 2, lCorner + kGridWidth + 2);
            pMesh.AddPolygon(lCorner + kGridWidth + 1, lCorner + kGridWidth + 1);
            pMesh.EndPolygon();
        }
    }
}

void BM_TriangulateMesh(benchmark::State& pState, int pPolygons) {
    KVynSdkManager lManager;
    KVynGeometryConverter* lConverter = lManager.CreateKVynGeometryConverter();
    KVynMesh* lMesh = lManager.CreateKVynMesh();
    BuildGrid(lManager, *lMesh, pPolygons);
    lManager.DestroyKVynNodeAttribute(lConverter->TriangulateMesh(lMesh));  // warm-up
    for (auto _ : pState) {
        KVynMesh* lResult = lConverter->TriangulateMesh(lMesh);
        benchmark::DoNotOptimize(lResult->GetPolygonVertices());
        pState.PauseTiming();
        if (lResult->GetPolygonCount() != 2 * pPolygons) pState.SkipWithError("wrong triangle count");
        lManager.DestroyKVynNodeAttribute(lResult);
        pState.ResumeTiming();
    }
    pState.SetItemsProcessed(pState.iterations() * pPolygons);
    pState.counters["peak_rss_MB"] = PeakRssMegabytes();
}

// An open BSpline patch of 35 x 35 points: (35 - 3) * step + 1 samples per
// direction.
void BM_TriangulatePatch(benchmark::State& pState, int pStep) {
    KVynSdkManager lManager;
    KVynGeometryConverter* lConverter = lManager.CreateKVynGeometryConverter();
    int const n = 35;
    KVynPatch* lPatch = lManager.CreateKVynPatch();
    lPatch->InitControlPoints(n, KVynPatch::eBSpline, n, KVynPatch::eBSpline);
    lPatch->SetStep(pStep, pStep);
    KVynShape* lShape = lManager.CreateKVynShape();
    lShape->InitControlPoints(n * n);
    KVynLink* lLink = lManager.CreateKVynLink();
    for (int v = 0; v < n; ++v)
        for (int u = 0; u < n; ++u) {
            lPatch->GetControlPoints()[v * n + u] = KVynVector4(u, v, (u * v) % 7, 1.0);
            lShape->GetControlPoints()[v * n + u] = KVynVector4(u, v, 1.0 + (u + v) % 3, 1.0);
            lLink->AddControlPointIndex(v * n + u, 0.5 + 0.5 * ((u + v) & 1));
        }
    lPatch->AddShape(lShape, "Bulge");
    lPatch->AddLink(lLink);
    int const lSide = (n - 3) * pStep + 1;
    int64_t const lSamples = static_cast<int64_t>(lSide) * lSide;
    lManager.DestroyKVynNodeAttribute(lConverter->TriangulatePatch(lPatch));  // warm-up
    for (auto _ : pState) {
        KVynMesh* lResult = lConverter->TriangulatePatch(lPatch);
        benchmark::DoNotOptimize(lResult->GetControlPoints());
        pState.PauseTiming();
        if (lResult->GetControlPointsCount() != lSamples || lResult->GetLinkCount() != 1 ||
            lResult->GetShapeCount() != 1)
            pState.SkipWithError("wrong conversion");
        lManager.DestroyKVynNodeAttribute(lResult);
        pState.ResumeTiming();
    }
    pState.SetItemsProcessed(pState.iterations() * lSamples);
    pState.counters["samples"] = static_cast<double>(lSamples);
    pState.counters["peak_rss_MB"] = PeakRssMegabytes();
}

// The same grid as a clamped NURBS surface of the given order: 32 spans per
// direction (bicubic at order 4).
void BM_TriangulateNurb(benchmark::State& pState, int pStep, int pOrder) {
    KVynSdkManager lManager;
    KVynGeometryConverter* lConverter = lManager.CreateKVynGeometryConverter();
    int const k = pOrder;
    int const n = 31 + k;
    KVynNurb* lNurb = lManager.CreateKVynNurb();
    lNurb->SetOrder(static_cast<unsigned int>(k), static_cast<unsigned int>(k));
    lNurb->InitControlPoints(n, KVynNurb::eOpen, n, KVynNurb::eOpen);
    lNurb->SetStep(pStep, pStep);
    for (double* lKnots : {lNurb->GetUKnotVector(), lNurb->GetVKnotVector()})
        for (int j = 0; j < n + k; ++j) lKnots[j] = j < k ? 0.0 : (j > n ? n - k + 1.0 : j - k + 1.0);
    KVynShape* lShape = lManager.CreateKVynShape();
    lShape->InitControlPoints(n * n);
    KVynLink* lLink = lManager.CreateKVynLink();
    for (int v = 0; v < n; ++v)
        for (int u = 0; u < n; ++u) {
            lNurb->GetControlPoints()[v * n + u] = KVynVector4(u, v, (u * v) % 7, 1.0 + 0.1 * ((u + v) % 3));
            lShape->GetControlPoints()[v * n + u] = KVynVector4(u, v, 1.0 + (u + v) % 3, 1.0);
            lLink->AddControlPointIndex(v * n + u, 0.5 + 0.5 * ((u + v) & 1));
        }
    lNurb->AddShape(lShape, "Bulge");
    lNurb->AddLink(lLink);
    int const lSide = (n - k + 1) * pStep + 1;
    int64_t const lSamples = static_cast<int64_t>(lSide) * lSide;
    lManager.DestroyKVynNodeAttribute(lConverter->TriangulateNurb(lNurb));  // warm-up
    for (auto _ : pState) {
        KVynMesh* lResult = lConverter->TriangulateNurb(lNurb);
        benchmark::DoNotOptimize(lResult->GetControlPoints());
        pState.PauseTiming();
        bool const lWrong = lResult->GetControlPointsCount() != lSamples || lResult->GetLinkCount() != 1 ||
                            lResult->GetShapeCount() != 1;
        lManager.DestroyKVynNodeAttribute(lResult);
        if (lWrong) {
            pState.SkipWithError("wrong conversion");
            break;
        }
        pState.ResumeTiming();
    }
    pState.SetItemsProcessed(pState.iterations() * lSamples);
    pState.counters["samples"] = static_cast<double>(lSamples);
    pState.counters["peak_rss_MB"] = PeakRssMegabytes();
}

int RegisterAll() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    for (int lPolygons : {250000, 500000, 1000000}) {
        std::string const lName = "BM_TriangulateMesh/" + std::to_string(lPolygons);
        benchmark::RegisterBenchmark(lName.c_str(), BM_TriangulateMesh, lPolygons)->Unit(benchmark::kMillisecond);
    }
    // About 231k, 497k and 986k samples.
    for (int lStep : {15, 22, 31}) {
        std::string const lName = "BM_TriangulatePatch/step" + std::to_string(lStep);
        benchmark::RegisterBenchmark(lName.c_str(), BM_TriangulatePatch, lStep)->Unit(benchmark::kMillisecond);
    }
    for (int lStep : {15, 22, 31}) {
        std::string const lName = "BM_TriangulateNurb/step" + std::to_string(lStep);
        benchmark::RegisterBenchmark(lName.c_str(), BM_TriangulateNurb, lStep, 4)->Unit(benchmark::kMillisecond);
    }
    // Higher orders: each sample blends order x order points, its mapping
    // as many relations.
    for (int lOrder : {6, 8}) {
        for (int lStep : {8, 15}) {
            std::string const lName = "BM_TriangulateNurb/order" + std::to_string(lOrder) + "/step" + std::to_string(lStep);
            benchmark::RegisterBenchmark(lName.c_str(), BM_TriangulateNurb, lStep, lOrder)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return 0;
}

[[maybe_unused]] int const kRegistered = RegisterAll();

}  // namespace
