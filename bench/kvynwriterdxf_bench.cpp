// Growth of the DXF writer: one grid mesh of about 250k and of about 1M
// triangles, two materials by polygon, written as a polyface mesh to a
// file. The drawing grows linearly with the mesh, so the larger size should
// take about four times as long. Peak resident size is reported after each
// size; the mesh itself is built before timing starts.
//
// Option 2 is off (the mesh is triangles already) and option 3 on, as the
// mesh has no shapes or links: the timing is the writer's own walk and text.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "formats/geometry/kstreamoptionsdxf.h"
#include "formats/geometry/kvynwriterdxf.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

double PeakRssMegabytes() {
    rusage lUsage;
    getrusage(RUSAGE_SELF, &lUsage);
    return static_cast<double>(lUsage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// A square grid of pWidth x pWidth cells, two triangles per cell.
KVynNode* GridNode(KVynSdkManager& pManager, int pWidth) {
    KVynMesh* lMesh = pManager.CreateKVynMesh();
    int const lSide = pWidth + 1;
    lMesh->InitControlPoints(lSide * lSide);
    KVynVector4* lPoints = lMesh->GetControlPoints();
    for (int y = 0; y < lSide; ++y)
        for (int x = 0; x < lSide; ++x) lPoints[y * lSide + x] = KVynVector4(x * 0.5, 0.25 * (x % 3), y * 0.5, 1.0);
    KVynMaterial* lRed = pManager.CreateKVynMaterial("Red");
    lRed->SetDiffuse(KVynColor(1, 0, 0, 1));
    KVynMaterial* lBlue = pManager.CreateKVynMaterial("Blue");
    lBlue->SetDiffuse(KVynColor(0, 0, 1, 1));
    lMesh->AddMaterial(lRed, 0);
    lMesh->AddMaterial(lBlue, 0);
    lMesh->InitMaterialIndices(KVynMesh::kMeshByPolygon);
    for (int y = 0; y < pWidth; ++y) {
        for (int x = 0; x < pWidth; ++x) {
            int const a = y * lSide + x;
            lMesh->BeginPolygon(0);
            lMesh->AddPolygon(a);
            lMesh->AddPolygon(a + 1);
            lMesh->AddPolygon(a + lSide);
            lMesh->BeginPolygon(1);
            lMesh->AddPolygon(a + 1);
            lMesh->AddPolygon(a + lSide + 1);
            lMesh->AddPolygon(a + lSide);
        }
    }
    KVynNode* lNode = pManager.CreateKVynNode("Grid");
    lNode->SetNodeAttribute(lMesh);
    return lNode;
}

void BM_WriteGrid(benchmark::State& pState) {
    int const lWidth = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    lScene->GetRootNode()->AddChild(GridNode(lManager, lWidth));
    KStreamOptionsDxf* lOptions = KStreamOptionsDxfCreate();
    lOptions->SetOption(KStreamOptionsBase::kOptionForceTriangulation, 0);
    std::string const lPath = "/tmp/kvynwriterdxf_bench_" + std::to_string(getpid()) + ".dxf";
    long lBytes = 0;
    for (auto _ : pState) {
        KVynWriterDxf lWriter(lManager);
        if (!lWriter.FileCreate(lPath.c_str()) || !lWriter.Write(*lScene, lOptions) || !lWriter.FileClose()) {
            pState.SkipWithError("write failed");
            break;
        }
        if (FILE* lFile = fopen(lPath.c_str(), "rb")) {
            fseek(lFile, 0, SEEK_END);
            lBytes = ftell(lFile);
            fclose(lFile);
        }
    }
    remove(lPath.c_str());
    lOptions->Destroy(0);
    pState.counters["triangles"] = 2.0 * lWidth * lWidth;
    pState.counters["file_mb"] = static_cast<double>(lBytes) / (1024.0 * 1024.0);
    pState.counters["peak_rss_mb"] = PeakRssMegabytes();
}

// 354 x 354 x 2 is about 250k triangles, 707 x 707 x 2 about 1M.
BENCHMARK(BM_WriteGrid)->Arg(354)->Arg(707)->Unit(benchmark::kMillisecond);

}  // namespace
