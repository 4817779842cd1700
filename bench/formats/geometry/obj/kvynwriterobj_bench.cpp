// Growth of the OBJ writer: one grid mesh of about 125k and of about 1M
// triangles with a normal and a UV per point and two materials by polygon,
// written with its library. Beside it, the same numbers printed with plain
// fprintf calls ("v", "vt", "vn" and "f v/t/n" lines, the materials'
// "usemtl" switches): the floor a text writer on the C library reaches.
// The file grows linearly with the mesh, so 8 times the triangles should
// take about 8 times as long. Peak resident size is reported after each
// size; the mesh is built before timing starts.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/support/geometrybench.h"
#include "formats/geometry/obj/kstreamoptionsobj.h"
#include "formats/geometry/obj/kvynwriterobj.h"

using namespace vynsdk_400;
using namespace vynbench;

namespace {

std::string BenchPath(char const* pKind) {
    return "/tmp/kvynwriterobj_bench_" + std::to_string(getpid()) + "_" + pKind + ".obj";
}

void BM_WriteGrid(benchmark::State& pState) {
    int const lWidth = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    lScene->GetRootNode()->AddChild(GridNode(lManager, lWidth, true));
    KStreamOptionsObj* lOptions = KStreamOptionsObjCreate();
    lOptions->SetOption(KStreamOptionsBase::kOptionForceTriangulation, 0);
    lOptions->SetOption(KStreamOptionsBase::kOptionEvaluateDeformations, 0);
    std::string const lPath = BenchPath("writer");
    long const lBytes = TimeWrites<KVynWriterObj>(pState, lManager, *lScene, lOptions, lPath);
    remove(lPath.c_str());
    remove(KVynWriterObj::MaterialLibraryPath(lPath.c_str()).ToChars());
    lOptions->Destroy(0);
    ReportGrid(pState, lWidth, lBytes);
}

// The same lines straight from the mesh's arrays through fprintf.
void BM_PlainFprintf(benchmark::State& pState) {
    int const lWidth = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    KVynNode* lNode = GridNode(lManager, lWidth, true);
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
    ReportGrid(pState, lWidth, lBytes);
}

// 250 x 250 x 2 is 125k triangles, 707 x 707 x 2 about 1M.
BENCHMARK(BM_WriteGrid)->Arg(250)->Arg(707)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFprintf)->Arg(250)->Arg(707)->Unit(benchmark::kMillisecond);

}  // namespace
