// Growth of the DXF writer: one grid mesh of about 250k and of about 1M
// triangles, two materials by polygon, written as a polyface mesh to a
// file. The drawing grows linearly with the mesh, so the larger size should
// take about four times as long. Peak resident size is reported after each
// size; the mesh itself is built before timing starts.
//
// Option 2 is off (the mesh is triangles already) and option 3 on, as the
// mesh has no shapes or links: the timing is the writer's own walk and text.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/support/geometrybench.h"
#include "formats/geometry/dxf/kstreamoptionsdxf.h"
#include "formats/geometry/dxf/kvynwriterdxf.h"

using namespace vynsdk_400;
using namespace vynbench;

namespace {

void BM_WriteGrid(benchmark::State& pState) {
    int const lWidth = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    lScene->GetRootNode()->AddChild(GridNode(lManager, lWidth, false));
    KStreamOptionsDxf* lOptions = KStreamOptionsDxfCreate();
    lOptions->SetOption(KStreamOptionsBase::kOptionForceTriangulation, 0);
    std::string const lPath = "/tmp/kvynwriterdxf_bench_" + std::to_string(getpid()) + ".dxf";
    long const lBytes = TimeWrites<KVynWriterDxf>(pState, lManager, *lScene, lOptions, lPath);
    remove(lPath.c_str());
    lOptions->Destroy(0);
    ReportGrid(pState, lWidth, lBytes);
}

// 354 x 354 x 2 is about 250k triangles, 707 x 707 x 2 about 1M.
BENCHMARK(BM_WriteGrid)->Arg(354)->Arg(707)->Unit(benchmark::kMillisecond);

}  // namespace
