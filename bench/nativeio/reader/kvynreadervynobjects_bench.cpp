// Whole reads of generated native files by the native reader: version-6
// nulls with property lists and version-5 models with user properties and
// default channels, at growing sizes so that the growth per doubling shows;
// and, up to 100k nodes, a flat scene (every null a child of the scene
// root) and one chain as deep as the node count, whose times must grow
// linearly with the file (the read and the scene's destruction, both
// without recursion along the depth); each of those sizes is read once
// untimed first, so all of them run on memory the allocator already holds.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "attributes/kvynnull.h"
#include "bench/support/nativereadbench.h"
#include "kernel/vyn/kvyn.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

// Freed memory stays with the allocator, so the warmed-up reads below reuse
// it instead of faulting in fresh pages (a node holds some 40 KB).
[[maybe_unused]] static int const sKeepFreedMemory = mallopt(M_TRIM_THRESHOLD, 1 << 30);

namespace {

void Text(KVyn& pFile, char const* pName, char const* pValue) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteC(pValue);
    pFile.FieldWriteEnd();
}

void Doubles(KVyn& pFile, char const* pName, double pX, double pY, double pZ) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteD(pX);
    pFile.FieldWriteD(pY);
    pFile.FieldWriteD(pZ);
    pFile.FieldWriteEnd();
}

void Property(KVyn& pFile, char const* pName, double pX, double pY, double pZ) {
    pFile.FieldWriteBegin("Property");
    pFile.FieldWriteC(pName);
    pFile.FieldWriteC(pName);
    pFile.FieldWriteC("A+");
    pFile.FieldWriteD(pX);
    pFile.FieldWriteD(pY);
    pFile.FieldWriteD(pZ);
    pFile.FieldWriteEnd();
}

void Channel(KVyn& pFile, char const* pName, double pDefault) {
    pFile.FieldWriteBegin("Channel");
    pFile.FieldWriteC(pName);
    pFile.FieldWriteBlockBegin();
    pFile.FieldWriteBegin("Default");
    pFile.FieldWriteD(pDefault);
    pFile.FieldWriteEnd();
    pFile.FieldWriteBlockEnd();
    pFile.FieldWriteEnd();
}

std::string WriteFile(int pCount, bool pVersion6) {
    char lPath[64];
    snprintf(lPath, sizeof(lPath), "/tmp/vyn_objects_bench_%d_%d_%d.vyn", static_cast<int>(getpid()), pCount,
             pVersion6 ? 6 : 5);
    KVynFileHeaderInfo lInfo;
    lInfo.mVersion = pVersion6 ? 6000 : 5800;
    KVyn lFile;
    lFile.ProjectCreate(lPath, true, false, &lInfo);
    if (pVersion6) {
        lFile.FieldWriteBegin("Definitions");
        lFile.FieldWriteBlockBegin();
        Text(lFile, "ObjectType", "Model");
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
        lFile.FieldWriteBegin("Objects");
        lFile.FieldWriteBlockBegin();
    }
    for (int i = 0; i < pCount; ++i) {
        std::string const lName = "Model::Null" + std::to_string(i);
        lFile.FieldWriteBegin("Model");
        lFile.FieldWriteC(lName.c_str());
        if (pVersion6) lFile.FieldWriteC("Null");
        lFile.FieldWriteBlockBegin();
        Text(lFile, "Type", "Null");
        if (pVersion6) {
            lFile.FieldWriteBegin("Properties60");
            lFile.FieldWriteBlockBegin();
            Property(lFile, "Lcl Translation", i, 0, 0);
            Property(lFile, "Lcl Rotation", 0, i, 0);
            lFile.FieldWriteBlockEnd();
            lFile.FieldWriteEnd();
        } else {
            for (char const* lUser : {"Weight", "Gain", "Blend"}) {
                lFile.FieldWriteBegin("UserProperty");
                lFile.FieldWriteBlockBegin();
                Text(lFile, "Name", lUser);
                Text(lFile, "Type", "Real");
                lFile.FieldWriteBlockEnd();
                lFile.FieldWriteEnd();
            }
            Doubles(lFile, "PostTargetRotation", 1, 2, 3);
            Channel(lFile, "Visibility", 1);
            Channel(lFile, "Weight (Real)", 0.5);
        }
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
    }
    if (pVersion6) {
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
    }
    lFile.ProjectClose();
    return lPath;
}

void ReadWhole(benchmark::State& pState, bool pVersion6) {
    int const lCount = static_cast<int>(pState.range(0));
    vynbench::ReadNativeFileWhole(pState, WriteFile(lCount, pVersion6), lCount);
}

// The same nodes made directly, without a file: what the reader adds to
// the cost of the scene objects themselves.
void BM_MakeNullsOnly(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    for (auto _ : pState) {
        KVynSdkManager lManager;
        for (int i = 0; i < lCount; ++i) {
            KVynNode* lNode = lManager.CreateKVynNode(("Null" + std::to_string(i)).c_str());
            lNode->SetNodeAttribute(lManager.CreateKVynNull());
        }
        benchmark::DoNotOptimize(lManager.GetKVynNodeCount());
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}

void BM_ReadVersion6Nulls(benchmark::State& pState) { ReadWhole(pState, true); }

// Nulls with their transforms in "Properties60", in binary or text.
void ReadHierarchy(benchmark::State& pState, bool pChain, bool pBinary) {
    int const lCount = static_cast<int>(pState.range(0));
    vynbench::ReadNativeFileWhole(pState, vynbench::WriteConnectedNulls(lCount, pChain, "objects_tree", pBinary, true),
                                  lCount, true);
}

void BM_ReadFlatScene(benchmark::State& pState) { ReadHierarchy(pState, false, true); }
void BM_ReadDeepChain(benchmark::State& pState) { ReadHierarchy(pState, true, true); }
void BM_ReadFlatSceneText(benchmark::State& pState) { ReadHierarchy(pState, false, false); }
void BM_ReadDeepChainText(benchmark::State& pState) { ReadHierarchy(pState, true, false); }
void BM_ReadVersion5Models(benchmark::State& pState) { ReadWhole(pState, false); }

}  // namespace

BENCHMARK(BM_MakeNullsOnly)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadVersion6Nulls)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadVersion5Models)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFlatScene)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDeepChain)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFlatSceneText)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDeepChainText)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
