// Whole reads of a generated native file for the reader benchmarks: each
// iteration opens the file and reads it into a fresh scene of its own
// manager; the file is removed afterwards.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "kernel/vyn/kvyn.h"

#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynimporter.h"
#include "nativeio/kvynreadervyn.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynbench {

// One whole read into a fresh manager, destroyed again at the end.
inline bool ReadNativeFileOnce(std::string const& pPath) {
    using namespace vynsdk_400;
    KVynSdkManager lManager;
    KVynImporter lImporter(lManager);
    KVynReaderVyn lReader(lManager, lImporter);
    KVynScene* lScene = lManager.CreateKVynScene();
    KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
    bool const lRead = lReader.FileOpen(pPath.c_str()) && lReader.Read(*lScene, lOptions);
    lOptions->Destroy(0);
    lReader.FileClose();
    return lRead;
}

// With pWarm, one untimed read first: the timed ones then run on memory the
// allocator holds already (the caller keeps freed memory from going back),
// so every size measures the same thing rather than the first paying the
// page faults of the process's heap.
inline void ReadNativeFileWhole(benchmark::State& pState, std::string const& pPath, int pItems, bool pWarm = false) {
    if (pWarm) benchmark::DoNotOptimize(ReadNativeFileOnce(pPath));
    for (auto _ : pState) benchmark::DoNotOptimize(ReadNativeFileOnce(pPath));
    pState.SetItemsProcessed(pState.iterations() * pItems);
    remove(pPath.c_str());
}

// A version-6 file of empty nulls "Model::Null<i>" linked by "Connections":
// every null a child of "Model::Scene" (flat), or null i a child of null
// i - 1 (one chain as deep as the count, written from the top down so each
// link lands under the deepest node so far). Returns the path.
inline std::string WriteConnectedNulls(int pCount, bool pChain, char const* pTag) {
    using namespace vynsdk_400;
    char lPath[96];
    snprintf(lPath, sizeof(lPath), "/tmp/vyn_%s_%d_%d_%d.vyn", pTag, static_cast<int>(getpid()), pCount,
             pChain ? 1 : 0);
    auto lName = [](int pIndex) { return "Model::Null" + std::to_string(pIndex); };
    KVynFileHeaderInfo lInfo;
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
        lFile.FieldWriteC(lName(i).c_str());
        lFile.FieldWriteC("Null");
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
        lFile.FieldWriteC(lName(i).c_str());
        lFile.FieldWriteC(pChain && i > 0 ? lName(i - 1).c_str() : "Model::Scene");
        lFile.FieldWriteEnd();
    }
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    lFile.ProjectClose();
    return lPath;
}

}  // namespace vynbench
