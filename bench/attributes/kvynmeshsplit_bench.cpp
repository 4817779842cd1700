// Growth of the hard-edge split and the point merge on quad grids of 250k,
// 500k and 1M polygons with per-polygon-vertex normals, one skin link and
// one shape: the merge list in both forms on the grid (no twins) and on its
// split (every copy has twins), the split itself and the merge back. Linear
// paths take about four times as long at 1M as at 250k. Cases run size by
// size, so the peak resident size reported after each case shows what that
// size needed at most.
//
// As in the mesh benchmark, the allocator keeps freed memory and every case
// warms up twice, so that large sizes do not fault fresh pages (costly on
// virtual machines) on every iteration.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <string>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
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

// The grid, its normals by polygon vertex, a link over every third point
// and a shape lifted by one unit.
void BuildGrid(KVynSdkManager& pManager, KVynMesh& pMesh, int pPolygons) {
    int const lHeight = pPolygons / kGridWidth;
    int const lPoints = (kGridWidth + 1) * (lHeight + 1);
    pMesh.InitControlPoints(lPoints);
    for (int y = 0; y <= lHeight; ++y)
        for (int x = 0; x <= kGridWidth; ++x)
            pMesh.GetControlPoints()[y * (kGridWidth + 1) + x] = KVynVector4(x, y, 0.0, 1.0);
    for (int y = 0; y < lHeight; ++y) {
        for (int x = 0; x < kGridWidth; ++x) {
            int const lCorner = y * (kGridWidth + 1) + x;
            pMesh.BeginPolygon(-1, -1, 0);
            pMesh.AddPolygon(lCorner, -1);
            pMesh.AddPolygon(lCorner + 1, -1);
            pMesh.AddPolygon(lCorner + kGridWidth + 2, -1);
            pMesh.AddPolygon(lCorner + kGridWidth + 1, -1);
        }
    }
    pMesh.InitNormals(pMesh.GetPolygonVertexCount());
    KVynVector4* lNormals = pMesh.GetNormals();
    for (int k = 0; k < pMesh.GetPolygonVertexCount(); ++k) lNormals[k] = KVynVector4(0.0, (k & 1) * 0.1, 1.0, 1.0);

    KVynLink* lLink = pManager.CreateKVynLink();
    for (int i = 0; i < lPoints; i += 3) lLink->AddControlPointIndex(i, 0.5);
    pMesh.AddLink(lLink);
    KVynShape* lShape = pManager.CreateKVynShape();
    lShape->InitControlPoints(lPoints);
    lShape->InitNormals(0);
    for (int i = 0; i < lPoints; ++i) {
        lShape->GetControlPoints()[i] = pMesh.GetControlPoints()[i] + KVynVector4(0.0, 0.0, 1.0, 0.0);
        lShape->GetNormals()[i] = KVynVector4(0.0, 0.0, 1.0, 1.0);
    }
    pMesh.AddShape(lShape, "Lift");
}

bool Split(KVynMesh& pMesh) {
    KVynMesh::KSplitList lList(1 << 16);
    bool const lDone = pMesh.BuildSplitList(lList, KVynMesh::kSplitNormals) && pMesh.SplitPointsForHardEdge(lList);
    KVynMesh::ClearSplitList(lList);
    return lDone;
}

void Finish(benchmark::State& pState, int pPolygons) {
    pState.SetItemsProcessed(pState.iterations() * pPolygons);
    pState.counters["peak_rss_MB"] = PeakRssMegabytes();
}

void MergeList(benchmark::State& pState, int pPolygons, bool pSplit, bool pExhaustive) {
    KVynSdkManager lManager;
    KVynMesh* lMesh = lManager.CreateKVynMesh();
    BuildGrid(lManager, *lMesh, pPolygons);
    if (pSplit && !Split(*lMesh)) pState.SkipWithError("split refused");
    KArrayTemplate<int> lList(1 << 16);
    bool const lExpected = pSplit;
    for (int i = 0; i < 2; ++i)  // warm-ups
        if (lMesh->BuildMergeList(lList, KVynMesh::kSplitNormals, pExhaustive) != lExpected)
            pState.SkipWithError("unexpected twins");
    for (auto _ : pState) {
        benchmark::DoNotOptimize(lMesh->BuildMergeList(lList, KVynMesh::kSplitNormals, pExhaustive));
    }
    Finish(pState, pPolygons);
}

void BM_MergeListExhaustiveGrid(benchmark::State& pState, int pPolygons) { MergeList(pState, pPolygons, false, true); }
void BM_MergeListStoppingGrid(benchmark::State& pState, int pPolygons) { MergeList(pState, pPolygons, false, false); }
void BM_MergeListExhaustiveSplit(benchmark::State& pState, int pPolygons) { MergeList(pState, pPolygons, true, true); }
void BM_MergeListStoppingSplit(benchmark::State& pState, int pPolygons) { MergeList(pState, pPolygons, true, false); }

// BuildSplitList and SplitPointsForHardEdge on a fresh copy each time.
void BM_SplitForHardEdge(benchmark::State& pState, int pPolygons) {
    KVynSdkManager lManager;
    KVynMesh* lSource = lManager.CreateKVynMesh();
    BuildGrid(lManager, *lSource, pPolygons);
    KVynMesh* lWork = lManager.CreateKVynMesh();
    // Two warm-ups: the first faults in the pages a split needs.
    for (int i = 0; i < 2; ++i) {
        *lWork = *lSource;
        if (!Split(*lWork)) pState.SkipWithError("split refused");
    }
    for (auto _ : pState) {
        pState.PauseTiming();
        *lWork = *lSource;
        pState.ResumeTiming();
        benchmark::DoNotOptimize(Split(*lWork));
    }
    if (lWork->GetControlPointsCount() != lSource->GetPolygonVertexCount()) pState.SkipWithError("wrong point count");
    Finish(pState, pPolygons);
}

// BuildMergeList without exhaustive search and the merge, on a fresh copy
// of the split grid each time.
void BM_MergeBack(benchmark::State& pState, int pPolygons) {
    KVynSdkManager lManager;
    KVynMesh* lSource = lManager.CreateKVynMesh();
    BuildGrid(lManager, *lSource, pPolygons);
    int const lPoints = lSource->GetControlPointsCount();
    if (!Split(*lSource)) pState.SkipWithError("split refused");
    KVynMesh* lWork = lManager.CreateKVynMesh();
    KArrayTemplate<int> lList(1 << 16);
    for (int i = 0; i < 2; ++i) {  // warm-ups
        *lWork = *lSource;
        lWork->BuildMergeList(lList, KVynMesh::kSplitNormals, false);
        if (!lWork->MergePointsForPolygonVerteNormals(lList)) pState.SkipWithError("merge refused");
    }
    for (auto _ : pState) {
        pState.PauseTiming();
        *lWork = *lSource;
        pState.ResumeTiming();
        lWork->BuildMergeList(lList, KVynMesh::kSplitNormals, false);
        benchmark::DoNotOptimize(lWork->MergePointsForPolygonVerteNormals(lList));
    }
    if (lWork->GetControlPointsCount() != lPoints) pState.SkipWithError("wrong point count");
    Finish(pState, pPolygons);
}

int RegisterAll() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    typedef void (*Case)(benchmark::State&, int);
    struct Named {
        char const* mName;
        Case mCase;
    };
    Named const lCases[] = {
        {"BM_MergeListExhaustiveGrid", BM_MergeListExhaustiveGrid},
        {"BM_MergeListStoppingGrid", BM_MergeListStoppingGrid},
        {"BM_MergeListExhaustiveSplit", BM_MergeListExhaustiveSplit},
        {"BM_MergeListStoppingSplit", BM_MergeListStoppingSplit},
        {"BM_SplitForHardEdge", BM_SplitForHardEdge},
        {"BM_MergeBack", BM_MergeBack},
    };
    for (int lPolygons : {250000, 500000, 1000000}) {
        for (Named const& lCase : lCases) {
            std::string const lName = std::string(lCase.mName) + "/" + std::to_string(lPolygons);
            benchmark::RegisterBenchmark(lName.c_str(), lCase.mCase, lPolygons)->Unit(benchmark::kMillisecond);
        }
    }
    return 0;
}

[[maybe_unused]] int const kRegistered = RegisterAll();

}  // namespace
