// Growth of the OBJ writer: one grid mesh of about 125k and of about 1M
// triangles with a normal and a UV per point and two materials by polygon,
// written with its library. Beside it, the same numbers printed with plain
// fprintf calls ("v", "vt", "vn" and "f v/t/n" lines, the materials'
// "usemtl" switches): the floor a text writer on the C library reaches.
// The file grows linearly with the mesh, so 8 times the triangles should
// take about 8 times as long. Peak resident size is reported after each
// size; the mesh is built before timing starts.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "formats/geometry/kstreamoptionsobj.h"
#include "formats/geometry/kvynwriterobj.h"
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

long FileBytes(std::string const& pPath) {
    long lBytes = 0;
    if (FILE* lFile = fopen(pPath.c_str(), "rb")) {
        fseek(lFile, 0, SEEK_END);
        lBytes = ftell(lFile);
        fclose(lFile);
    }
    return lBytes;
}

// A square grid of pWidth x pWidth cells, two triangles per cell, the
// first of each cell red and the second blue.
KVynNode* GridNode(KVynSdkManager& pManager, int pWidth) {
    KVynMesh* lMesh = pManager.CreateKVynMesh();
    int const lSide = pWidth + 1;
    lMesh->InitControlPoints(lSide * lSide);
    lMesh->InitNormals();
    lMesh->InitTextureUV(0);
    lMesh->InitTextureUVIndices(KVynMesh::kMeshByControlPoint);
    KVynVector4* lPoints = lMesh->GetControlPoints();
    KVynVector4* lNormals = lMesh->GetNormals();
    for (int y = 0; y < lSide; ++y)
        for (int x = 0; x < lSide; ++x) {
            lPoints[y * lSide + x] = KVynVector4(x * 0.5, 0.25 * (x % 3), y * 0.5, 1.0);
            lNormals[y * lSide + x] = KVynVector4(0.0, 1.0, 0.0, 1.0);
            lMesh->AddTextureUV(KVynVector2(double(x) / pWidth, double(y) / pWidth));
        }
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

std::string BenchPath(char const* pKind) {
    return "/tmp/kvynwriterobj_bench_" + std::to_string(getpid()) + "_" + pKind + ".obj";
}

void BM_WriteGrid(benchmark::State& pState) {
    int const lWidth = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    lScene->GetRootNode()->AddChild(GridNode(lManager, lWidth));
    KStreamOptionsObj* lOptions = KStreamOptionsObjCreate();
    lOptions->SetOption(KStreamOptionsBase::kOptionForceTriangulation, 0);
    lOptions->SetOption(KStreamOptionsBase::kOptionEvaluateDeformations, 0);
    std::string const lPath = BenchPath("writer");
    long lBytes = 0;
    for (auto _ : pState) {
        KVynWriterObj lWriter(lManager);
        if (!lWriter.FileCreate(lPath.c_str()) || !lWriter.Write(*lScene, lOptions) || !lWriter.FileClose()) {
            pState.SkipWithError("write failed");
            break;
        }
        lBytes = FileBytes(lPath);
    }
    remove(lPath.c_str());
    remove(KVynWriterObj::MaterialLibraryPath(lPath.c_str()).ToChars());
    lOptions->Destroy(0);
    pState.counters["triangles"] = 2.0 * lWidth * lWidth;
    pState.counters["file_mb"] = static_cast<double>(lBytes) / (1024.0 * 1024.0);
    pState.counters["peak_rss_mb"] = PeakRssMegabytes();
}

// The same lines straight from the mesh's arrays through fprintf.
void BM_PlainFprintf(benchmark::State& pState) {
    int const lWidth = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    KVynNode* lNode = GridNode(lManager, lWidth);
    KVynMesh* lMesh = lNode->GetMesh();
    std::string const lPath = BenchPath("fprintf");
    long lBytes = 0;
    for (auto _ : pState) {
        FILE* lFile = fopen(lPath.c_str(), "w");
        if (!lFile) {
            pState.SkipWithError("open failed");
            break;
        }
        int const n = lMesh->GetControlPointsCount();
        KVynVector4 const* lPoints = lMesh->GetControlPoints();
        KVynVector4 const* lNormals = lMesh->GetNormals();
        KVynVector2 const* lUVs = lMesh->GetTextureUV();
        int const* lMaterials = lMesh->GetMaterialIndices();
        fprintf(lFile, "mtllib plain.mtl\n\ng Grid\n");
        for (int i = 0; i < n; ++i) fprintf(lFile, "v %lf %lf %lf\n", lPoints[i][0], lPoints[i][1], lPoints[i][2]);
        for (int i = 0; i < n; ++i) fprintf(lFile, "vt %lf %lf\n", lUVs[i][0], lUVs[i][1]);
        for (int i = 0; i < n; ++i) fprintf(lFile, "vn %lf %lf %lf\n", lNormals[i][0], lNormals[i][1], lNormals[i][2]);
        int lCurrent = -1;
        for (int p = 0; p < lMesh->GetPolygonCount(); ++p) {
            if (lMaterials[p] != lCurrent) {
                lCurrent = lMaterials[p];
                fprintf(lFile, "usemtl %s\n", lCurrent == 0 ? "Red" : "Blue");
            }
            fprintf(lFile, "f");
            for (int v = 0; v < lMesh->GetPolygonSize(p); ++v) {
                int const k = lMesh->GetPolygonVertex(p, v) + 1;
                fprintf(lFile, " %d/%d/%d", k, k, k);
            }
            fprintf(lFile, "\n");
        }
        fclose(lFile);
        lBytes = FileBytes(lPath);
    }
    remove(lPath.c_str());
    pState.counters["triangles"] = 2.0 * lWidth * lWidth;
    pState.counters["file_mb"] = static_cast<double>(lBytes) / (1024.0 * 1024.0);
    pState.counters["peak_rss_mb"] = PeakRssMegabytes();
}

// 250 x 250 x 2 is 125k triangles, 707 x 707 x 2 about 1M.
BENCHMARK(BM_WriteGrid)->Arg(250)->Arg(707)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFprintf)->Arg(250)->Arg(707)->Unit(benchmark::kMillisecond);

}  // namespace
