// DXF drawings whose blocks each place two copies of the one before, the
// shape hostile drawings take, at two depths: 2^depth copies if followed
// through, stopped at the block copy budget. Reported per read: the nodes
// made, the peak resident size of one import per byte of file, and the time
// per node made.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/geometrybench.h"
#include "formats/geometry/dxf/kstreamoptionsdxf.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;
using namespace vynbench;

namespace {

std::string WriteDoubling(int pLevels) {
    char lName[96];
    snprintf(lName, sizeof(lName), "/tmp/vyn_dxfblocks_%d_%d.dxf", static_cast<int>(getpid()), pLevels);
    FILE* lFile = fopen(lName, "w");
    if (!lFile) return std::string();
    fputs("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB0\n10\n0\n20\n0\n30\n0\n"
          "0\n3DFACE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n13\n0\n23\n1\n33\n0\n"
          "0\nENDBLK\n",
          lFile);
    for (int i = 1; i < pLevels; ++i)
        fprintf(lFile,
                "0\nBLOCK\n2\nB%d\n10\n0\n20\n0\n30\n0\n0\nINSERT\n2\nB%d\n10\n1\n0\nINSERT\n2\nB%d\n10\n2\n0\nENDBLK\n", i,
                i - 1, i - 1);
    fprintf(lFile, "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB%d\n0\nENDSEC\n0\nEOF\n", pLevels - 1);
    fclose(lFile);
    return lName;
}

int CountNodes(KVynNode* pNode) {
    int lCount = 0;
    std::vector<KVynNode*> lTodo{pNode};
    while (!lTodo.empty()) {
        KVynNode* lNode = lTodo.back();
        lTodo.pop_back();
        ++lCount;
        for (int i = 0; i < lNode->GetChildCount(); ++i) lTodo.push_back(lNode->GetChild(i));
    }
    return lCount;
}

// One import by block into a fresh manager; the nodes made, or -1.
int ImportOnce(std::string const& pPath) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynImporter* lImporter = lManager.CreateKVynImporter();
    lImporter->SetFileFormat(KVynImporter::kAutocadDxf);
    KStreamOptionsDxf* lOptions = KStreamOptionsDxfCreate();
    lOptions->SetObjectDerivation(KStreamOptionsDxf::kByBlock);
    bool const lRead = lImporter->Initialize(pPath.c_str()) && lImporter->Import(*lScene, lOptions);
    lOptions->Destroy(0);
    int const lNodes = lRead ? CountNodes(lScene->GetRootNode()) - 1 : -1;
    lManager.DestroyKVynImporter(lImporter);
    return lNodes;
}

void BM_DxfDoublingBlocks(benchmark::State& pState) {
    std::string const lPath = WriteDoubling(static_cast<int>(pState.range(0)));
    double const lBytes = static_cast<double>(FileBytes(lPath));
    double const lPeak = PeakOfOne([&] { ImportOnce(lPath); });
    int lNodes = 0;
    double lSeconds = 0;
    for (auto _ : pState) {
        auto const lStart = std::chrono::steady_clock::now();
        lNodes = ImportOnce(lPath);
        lSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
        if (lNodes < 0) pState.SkipWithError("import failed");
    }
    remove(lPath.c_str());
    double const lReads = static_cast<double>(pState.iterations());
    pState.counters["nodes"] = lNodes;
    pState.counters["file_kb"] = lBytes / 1024.0;
    pState.counters["peak_rss_mb"] = lPeak;
    pState.counters["peak_per_file_byte"] = lBytes > 0 ? lPeak * 1024.0 * 1024.0 / lBytes : 0.0;
    pState.counters["us_per_node"] = lReads > 0 && lNodes > 0 ? lSeconds * 1e6 / (lReads * lNodes) : 0.0;
}

BENCHMARK(BM_DxfDoublingBlocks)->ArgNames({"levels"})->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
