// Whole reads of a generated native file for the reader benchmarks: each
// iteration opens the file and reads it into a fresh scene of its own
// manager; the file is removed afterwards.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynimporter.h"
#include "nativeio/kvynreadervyn.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynbench {

inline void ReadNativeFileWhole(benchmark::State& pState, std::string const& pPath, int pItems) {
    using namespace vynsdk_400;
    for (auto _ : pState) {
        KVynSdkManager lManager;
        KVynImporter lImporter(lManager);
        KVynReaderVyn lReader(lManager, lImporter);
        KVynScene* lScene = lManager.CreateKVynScene();
        KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
        bool lRead = lReader.FileOpen(pPath.c_str()) && lReader.Read(*lScene, lOptions);
        benchmark::DoNotOptimize(lRead);
        lOptions->Destroy(0);
        lReader.FileClose();
    }
    pState.SetItemsProcessed(pState.iterations() * pItems);
    remove(pPath.c_str());
}

}  // namespace vynbench
