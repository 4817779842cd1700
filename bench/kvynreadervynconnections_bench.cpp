// Whole reads of version-6 files whose "Connections" make a flat scene (every
// null a child of the scene root) or one deep chain, at growing sizes so that
// the growth per doubling shows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/nativereadbench.h"
#include "kernel/vyn/kvyn.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynimporter.h"
#include "nativeio/kvynreadervyn.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Builds a binary file with the token writer in three sections, definitions, objects and
// connections, then passes its path to the shared whole-file read. Objects and connections are
// tied together only by the text made here, so both loops must use the same names. The flat and
// chained files differ only in the parent each connection names.
std::string Name(int pIndex) { return "Model::Null" + std::to_string(pIndex); }

std::string WriteFile(int pCount, bool pChain) {
    char lPath[80];
    snprintf(lPath, sizeof(lPath), "/tmp/vyn_connections_bench_%d_%d_%d.vyn", static_cast<int>(getpid()), pCount,
             pChain ? 1 : 0);
    KVynFileHeaderInfo lInfo;
    // Has to be set before ProjectCreate, which is handed this header info.
    lInfo.mVersion = 6000;
    KVyn lFile;
    lFile.ProjectCreate(lPath, true, false, &lInfo);
    lFile.FieldWriteBegin("Definitions");
    lFile.FieldWriteBlockBegin();
    lFile.FieldWriteBegin("ObjectType");
    lFile.FieldWriteC("Model");
    lFile.FieldWriteEnd();
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    lFile.FieldWriteBegin("Objects");
    lFile.FieldWriteBlockBegin();
    for (int i = 0; i < pCount; ++i) {
        lFile.FieldWriteBegin("Model");
        lFile.FieldWriteC(Name(i).c_str());
        lFile.FieldWriteC("Null");
        // Each model gets a block with nothing in it, so the connections are what varies between
        // the shapes.
        lFile.FieldWriteBlockBegin();
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
    }
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    lFile.FieldWriteBegin("Connections");
    lFile.FieldWriteBlockBegin();
    for (int i = 0; i < pCount; ++i) {
        lFile.FieldWriteBegin("Connect");
        lFile.FieldWriteC("OO");
        lFile.FieldWriteC(Name(i).c_str());
        // The child is written first, then its parent. In a chain Null0 goes under the scene,
        // Null1 under Null0 and Null2 under Null1, so 4000 nulls nest 4000 deep. The temporary
        // string lasts until the call returns.
        lFile.FieldWriteC(pChain && i > 0 ? Name(i - 1).c_str() : "Model::Scene");
        lFile.FieldWriteEnd();
    }
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    lFile.ProjectClose();
    return lPath;
}

void ReadWhole(benchmark::State& pState, bool pChain) {
    int const lCount = static_cast<int>(pState.range(0));
    // The file is written and closed while the arguments are evaluated, before the helper starts.
    vynbench::ReadNativeFileWhole(pState, WriteFile(lCount, pChain), lCount);
}

void BM_ReadFlatConnections(benchmark::State& pState) { ReadWhole(pState, false); }
void BM_ReadChainConnections(benchmark::State& pState) { ReadWhole(pState, true); }

}  // namespace

// Sizes double, so linear reading takes about twice as long at each step and quadratic about four
// times.
BENCHMARK(BM_ReadFlatConnections)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadChainConnections)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);
