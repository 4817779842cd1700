// The passes after the objects of a file are read, at growing sizes so that
// the growth per doubling shows: whole reads of version-5 files whose models
// all hang from the root or form one chain through their "Children" names,
// and the merging of a scene's textures of which half are copies.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "bench/support/nativereadbench.h"
#include "kernel/vyn/kvyn.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Measures two passes that follow the reading of objects, linking models and merging equal
// textures. For the first, a version-5 file of null models is generated, either unlinked or with
// each model naming the next as its child, and handed to the shared whole-read helper. For the
// second, a scene is built in memory with timing paused and only the merge and a count of the
// remaining textures are measured.
std::string Name(int pIndex) { return "Model::N" + std::to_string(pIndex); }

// The flat and chain variants differ only in the Children fields. The path carries the process id,
// the count and the variant, so runs of different sizes or shapes do not overwrite each other's
// files.
std::string WriteFile(int pCount, bool pChain) {
    char lPath[80];
    snprintf(lPath, sizeof(lPath), "/tmp/vyn_hierarchy_bench_%d_%d_%d.vyn", static_cast<int>(getpid()), pCount,
             pChain ? 1 : 0);
    KVynFileHeaderInfo lInfo;
    lInfo.mVersion = 5800;
    KVyn lFile;
    lFile.ProjectCreate(lPath, true, false, &lInfo);
    for (int i = 0; i < pCount; ++i) {
        lFile.FieldWriteBegin("Model");
        lFile.FieldWriteC(Name(i).c_str());
        lFile.FieldWriteBlockBegin();
        lFile.FieldWriteBegin("Type");
        lFile.FieldWriteC("Null");
        lFile.FieldWriteEnd();
        // The last model names no child, since no model follows it. With three models, N0 names
        // N1, N1 names N2 and N2 names nothing, so every child name refers to a model that comes
        // later in the file.
        if (pChain && i + 1 < pCount) {
            lFile.FieldWriteBegin("Children");
            lFile.FieldWriteC(Name(i + 1).c_str());
            lFile.FieldWriteEnd();
        }
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
    }
    lFile.ProjectClose();
    return lPath;
}

void ReadWhole(benchmark::State& pState, bool pChain) {
    int const lCount = static_cast<int>(pState.range(0));
    // The file is written while the arguments are evaluated, before the helper starts.
    vynbench::ReadNativeFileWhole(pState, WriteFile(lCount, pChain), lCount);
}

void BM_ReadVersion5FlatModels(benchmark::State& pState) { ReadWhole(pState, false); }
void BM_ReadVersion5ChainByChildNames(benchmark::State& pState) { ReadWhole(pState, true); }

// One mesh holding every texture; textures i and i + N/2 are equal.
void BM_RemoveDuplicateTextures(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    for (auto _ : pState) {
        // The merge changes the scene, so every iteration needs a newly built one; building it is
        // kept out of the timing.
        pState.PauseTiming();
        KVynSdkManager lManager;
        KVynImporter lImporter(lManager);
        KVynReaderVyn lReader(lManager, lImporter);
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynNode* lNode = lManager.CreateKVynNode("Mesh");
        KVynMesh* lMesh = lManager.CreateKVynMesh();
        lNode->SetNodeAttribute(lMesh);
        for (int i = 0; i < lCount; ++i) {
            KVynTexture* lTexture = lManager.CreateKVynTexture("Texture");
            // With 12500 textures the half is 6250, so textures 0 and 6250 both get map0.tif. The
            // count must be at least 2, or the modulo divides by zero, and even for exact pairs.
            lTexture->SetFileName(("map" + std::to_string(i % (lCount / 2)) + ".tif").c_str());
            lMesh->AddTexture(lTexture, 0);
        }
        // The mesh has to hang from the root before the merge, which is given only the scene.
        lScene->GetRootNode()->AddChild(lNode);
        pState.ResumeTiming();
        lReader.RemoveDuplicateTextures(*lScene);
        benchmark::DoNotOptimize(lScene->GetEntity()->GetTextureCount());
        pState.PauseTiming();
        // Cleared while paused, so releasing thousands of textures does not count towards the
        // merge.
        lManager.Clear();
        pState.ResumeTiming();
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}

}  // namespace

BENCHMARK(BM_ReadVersion5FlatModels)->Arg(12500)->Arg(25000)->Arg(50000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadVersion5ChainByChildNames)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveDuplicateTextures)->Arg(12500)->Arg(25000)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);
