// The native writers over textures and materials and over lights with
// gobos, in every version-6 form and the version-5 binary form, at two
// sizes a doubling apart: the time of one write, the file size, the peak
// resident size and the write rate beside a plain fwrite of as many bytes.
//
// Textures and materials: meshes of one triangle, each with 50 materials and
// 50 textures on its first layer and 50 more textures by polygon on its
// second (version 5 writes them inline, version 6 as objects), 5k and 10k
// of each in all. Gobos: 1k and 2k lights under the root, each gobo shared
// by two lights. Scenes are built once per kind and size; only the write is
// timed.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "kernel/math/kvynvector4.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynexporter.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Times whole scene writes for two kinds of content, meshes dense with materials and textures, and
// lights that share gobos. Static initialisation registers the benchmarks kind by kind, size by
// size and form by form, and each run asks SceneOf for its scene. SceneOf keeps a single scene in
// a static, so the four forms of one kind and size share it and only a change of kind or size
// rebuilds it. WriteScene then writes that scene on each pass with a new writer, and afterwards
// measures the file before overwriting it with plain bytes for comparison.
enum EKind { kSurfaces = 0, kGobos = 1 };
int const kPerMesh = 50;

// The manager has to outlive every use of mScene, which is a raw pointer to a scene the manager
// created. A kind of -1 matches no EKind value, and the null scene marks the cache as empty.
struct BuiltScene {
    std::unique_ptr<KVynSdkManager> mManager;
    KVynScene* mScene = nullptr;
    int mKind = -1;
    int mCount = 0;
};

// Turns the requested total into whole meshes of kPerMesh materials and textures: 5000 gives 100
// meshes, 10000 gives 200. The division drops a remainder, so pCount should be a multiple of 50
// for the totals to be exact.
void BuildSurfaces(KVynSdkManager& pManager, KVynScene& pScene, int pCount) {
    KVynEntity& lEntity = *pScene.GetEntity();
    int const lMeshes = pCount / kPerMesh;
    for (int m = 0; m < lMeshes; ++m) {
        std::string const lTag = std::to_string(m);
        KVynMesh* lMesh = pManager.CreateKVynMesh();
        KVynNode* lNode = pManager.CreateKVynNode(("Mesh" + lTag).c_str());
        lNode->SetNodeAttribute(lMesh);
        pScene.GetRootNode()->AddChild(lNode);
        lMesh->InitControlPoints(3);
        // Point 0 is left as InitControlPoints set it; only the other two corners are placed.
        KVynVector4* lPoints = lMesh->GetControlPoints();
        lPoints[1] = KVynVector4(1, 0, 0, 1);
        lPoints[2] = KVynVector4(0, 1, 0, 1);
        lMesh->BeginPolygon();
        for (int c = 0; c < 3; ++c) lMesh->AddPolygon(c);
        lMesh->EndPolygon();
        while (lMesh->GetLayerCount() < 2) lMesh->CreateLayer();
        // One index entry, 0, covers the whole mesh under kAllSame, although the direct array
        // below receives all 50 materials. The amount of material data therefore grows without the
        // geometry growing.
        auto* lMaterials = new KVynLayerElementMaterial;
        lMaterials->mappingMode = KVynLayerElement::kAllSame;
        lMaterials->referenceMode = KVynLayerElement::kIndexToDirect;
        lMaterials->indexArray.Add(0);
        KVynLayerElementTexture* lTextures[2] = {new KVynLayerElementTexture, new KVynLayerElementTexture};
        lTextures[0]->mappingMode = KVynLayerElement::kAllSame;
        lTextures[0]->indexArray.Add(0);
        // The mesh has one polygon, so mapping by polygon needs one index. Its value, 50 / 2 - 1 =
        // 24, is the last slot of the 25 textures this element receives below; changing the split
        // in the loop means changing this index too.
        lTextures[1]->mappingMode = KVynLayerElement::kByPolygon;
        lTextures[1]->indexArray.Add(kPerMesh / 2 - 1);
        for (int i = 0; i < kPerMesh; ++i) {
            // Mesh number and position make each name unique across the scene: mesh 3, item 7
            // gives M3_7, T3_7 and maps/t3_7.tif.
            std::string const lName = lTag + "_" + std::to_string(i);
            KVynMaterial* lMaterial = pManager.CreateKVynMaterial(("M" + lName).c_str());
            lEntity.AddMaterial(lMaterial);
            lMaterials->directArray.Add(lMaterial);
            KVynTexture* lTexture = pManager.CreateKVynTexture(("T" + lName).c_str());
            lTexture->SetFileName(("maps/t" + lName + ".tif").c_str());
            lEntity.AddTexture(lTexture);
            // Items 0 to 24 go to the first layer's texture element and 25 to 49 to the second's.
            lTextures[i < kPerMesh / 2 ? 0 : 1]->directArray.Add(lTexture);
        }
        // The elements reach the layers only once filled. They were made with a plain new and are
        // not deleted here, so from this point they are left to the layers.
        lMesh->GetLayer(0)->SetMaterials(lMaterials);
        lMesh->GetLayer(0)->SetTextures(lTextures[0]);
        lMesh->GetLayer(1)->SetTextures(lTextures[1]);
    }
}

// Makes a gobo on each even light and reuses it for the odd one that follows, so lights 6 and 7
// both get G3 and 1000 lights need 500 gobos. lGobo lives outside the loop for that reason, and
// light 0 being even means it is set before its first use.
void BuildGobos(KVynSdkManager& pManager, KVynScene& pScene, int pLights) {
    KVynGobo* lGobo = nullptr;
    for (int i = 0; i < pLights; ++i) {
        if (i % 2 == 0) {
            lGobo = pManager.CreateKVynGobo(("G" + std::to_string(i / 2)).c_str());
            lGobo->SetFileName(("gobos/g" + std::to_string(i / 2) + ".tif").c_str());
        }
        KVynLight* lLight = pManager.CreateKVynLight();
        KVynNode* lNode = pManager.CreateKVynNode(("L" + std::to_string(i)).c_str());
        lNode->SetNodeAttribute(lLight);
        pScene.GetRootNode()->AddChild(lNode);
        lLight->SetGobo(lGobo);
    }
}

// The scene of the running benchmarks, built once per kind and size (they
// are registered in that order), the previous one freed first.
BuiltScene& SceneOf(int pKind, int pCount) {
    static BuiltScene sBuilt;
    // All three must match: the scene must exist, and both its kind and its count must be those
    // asked for.
    if (sBuilt.mScene && sBuilt.mKind == pKind && sBuilt.mCount == pCount) return sBuilt;
    // Cleared before the manager goes, since the pointer would otherwise outlast the scene it
    // names. The reset below drops the old manager before the new scene is filled, so two full
    // scenes are not held together.
    sBuilt.mScene = nullptr;
    sBuilt.mManager.reset(new KVynSdkManager);
    sBuilt.mScene = sBuilt.mManager->CreateKVynScene();
    sBuilt.mKind = pKind;
    sBuilt.mCount = pCount;
    if (pKind == kSurfaces)
        BuildSurfaces(*sBuilt.mManager, *sBuilt.mScene, pCount);
    else
        BuildGobos(*sBuilt.mManager, *sBuilt.mScene, pCount);
    return sBuilt;
}

// An empty TMPDIR counts as unset and falls back to /tmp. The process id keeps two runs at the
// same time from writing to one file.
std::string BenchPath() {
    char const* lDir = getenv("TMPDIR");
    return std::string(lDir && *lDir ? lDir : "/tmp") + "/kvynwritervynmaterials_bench_" + std::to_string(getpid()) +
           ".vyn";
}

// A file that cannot be examined counts as 0 bytes, which makes the rates derived from it 0 rather
// than stopping the run.
long long FileSize(std::string const& pPath) {
    struct stat lInfo;
    return stat(pPath.c_str(), &lInfo) == 0 ? static_cast<long long>(lInfo.st_size) : 0;
}

// Seconds for a plain fwrite of pBytes bytes, in 1 MiB pieces.
double PlainWriteSeconds(std::string const& pPath, long long pBytes) {
    // Filled before the clock starts, so that allocating the buffer is not charged to the write.
    std::vector<char> lPiece(1 << 20, 'x');
    auto const lStart = std::chrono::steady_clock::now();
    FILE* lFile = fopen(pPath.c_str(), "wb");
    if (!lFile) return 0.0;
    // The last piece is cut to what remains: 2.5 MiB goes out as 1, 1 and 0.5 MiB. lLeft then
    // drops below zero, which ends the loop.
    for (long long lLeft = pBytes; lLeft > 0; lLeft -= static_cast<long long>(lPiece.size()))
        fwrite(lPiece.data(), 1, static_cast<size_t>(lLeft < (long long)lPiece.size() ? lLeft : lPiece.size()), lFile);
    // Closing inside the timed span counts the flush of the stdio buffer, as the scene writes
    // count their FileClose.
    fclose(lFile);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
}

void WriteScene(benchmark::State& pState, int pKind, int pLayout, int pMode) {
    // Fetched before the loop over pState, so building a scene stays out of the benchmark's own
    // time as well as out of lSeconds.
    BuiltScene& lBuilt = SceneOf(pKind, static_cast<int>(pState.range(0)));
    std::string const lPath = BenchPath();
    double lSeconds = 0.0;
    int lWrites = 0;
    for (auto _ : pState) {
        KVynExporter lExporter(*lBuilt.mManager);
        std::unique_ptr<KVynWriterVynCommon> lWriter;
        if (pLayout == 5)
            lWriter.reset(new KVynWriterVyn(*lBuilt.mManager, lExporter));
        else
            lWriter.reset(new KVynWriterVyn6(*lBuilt.mManager, lExporter));
        // The mode is a bare number cast to the enum, so the values in kForms must agree with
        // EExportMode.
        lWriter->SetExportMode(static_cast<KVynWriterVynCommon::EExportMode>(pMode));
        KStreamOptionsVyn lOptions;
        // This clock starts after the exporter and writer exist. The library's own time for an
        // iteration includes making them, while write_mb_s does not.
        auto const lStart = std::chrono::steady_clock::now();
        bool lOk = lWriter->FileCreate(lPath.c_str()) && lWriter->Write(*lBuilt.mScene, &lOptions);
        // FileClose stands first so that it runs even when creating or writing failed; the other
        // order would skip it.
        lOk = lWriter->FileClose() && lOk;
        lSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
        ++lWrites;
        if (!lOk) pState.SkipWithError(lWriter->GetLastErrorString());
    }
    // The size must be read before PlainWriteSeconds, which reuses the path and replaces the scene
    // file.
    long long const lBytes = FileSize(lPath);
    double const lMegabytes = static_cast<double>(lBytes) / (1024.0 * 1024.0);
    double const lPerWrite = lWrites ? lSeconds / lWrites : 0.0;
    pState.counters["file_mb"] = lMegabytes;
    pState.counters["write_mb_s"] = lPerWrite > 0 ? lMegabytes / lPerWrite : 0.0;
    double const lPlain = PlainWriteSeconds(lPath, lBytes);
    pState.counters["fwrite_mb_s"] = lPlain > 0 ? lMegabytes / lPlain : 0.0;
    struct rusage lUsage;
    // The peak belongs to the whole process and never falls, so a later benchmark also shows the
    // peak of those before it. Linux gives ru_maxrss in KiB, hence the division by 1024.
    if (getrusage(RUSAGE_SELF, &lUsage) == 0)
        pState.counters["peak_rss_mb"] = static_cast<double>(lUsage.ru_maxrss) / 1024.0;
    remove(lPath.c_str());
}

struct Form {
    char const* mName;
    int mLayout;
    int mMode;
};

// The nesting matters: with the form innermost, 16 benchmarks need only four scene builds. Moving
// the form outward would rebuild a scene for almost every benchmark.
bool RegisterAll() {
    static Form const kForms[] = {
        {"Vyn6Binary", 6, 1}, {"Vyn6Ascii", 6, 0}, {"Vyn6Encrypted", 6, 2}, {"Vyn5Binary", 5, 1}};
    struct Kind {
        int mKind;
        char const* mName;
        int mSizes[2];
    } const kKinds[] = {{kSurfaces, "TexturesAndMaterials", {5000, 10000}}, {kGobos, "LightsWithGobos", {1000, 2000}}};
    for (Kind const& lKind : kKinds) {
        for (int lCount : lKind.mSizes) {
            for (Form const& lForm : kForms) {
                std::string const lName = std::string("BM_") + lForm.mName + lKind.mName;
                // kKinds is a local array that is gone when the benchmarks run, so the lambda
                // keeps copies of the kind and of the form instead of references.
                int const lKindId = lKind.mKind;
                benchmark::RegisterBenchmark(lName.c_str(),
                                             [lForm, lKindId](benchmark::State& pState) {
                                                 WriteScene(pState, lKindId, lForm.mLayout, lForm.mMode);
                                             })
                    ->Arg(lCount)
                    ->Iterations(2)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    return true;
}

// Its initialiser exists for the side effect: it registers the benchmarks during static
// initialisation.
bool const kRegistered = RegisterAll();

}  // namespace
