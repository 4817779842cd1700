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

#include <cstdio>
#include <memory>
#include <string>

#include "attributes/kvynentity.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "bench/support/nativewritebench.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

enum EKind { kSurfaces = 0, kGobos = 1 };
int const kPerMesh = 50;

struct BuiltScene {
    std::unique_ptr<KVynSdkManager> mManager;
    KVynScene* mScene = nullptr;
    int mKind = -1;
    int mCount = 0;
};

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
        KVynVector4* lPoints = lMesh->GetControlPoints();
        lPoints[1] = KVynVector4(1, 0, 0, 1);
        lPoints[2] = KVynVector4(0, 1, 0, 1);
        lMesh->BeginPolygon();
        for (int c = 0; c < 3; ++c) lMesh->AddPolygon(c);
        lMesh->EndPolygon();
        while (lMesh->GetLayerCount() < 2) lMesh->CreateLayer();
        auto* lMaterials = new KVynLayerElementMaterial;
        lMaterials->mappingMode = KVynLayerElement::kAllSame;
        lMaterials->referenceMode = KVynLayerElement::kIndexToDirect;
        lMaterials->indexArray.Add(0);
        KVynLayerElementTexture* lTextures[2] = {new KVynLayerElementTexture, new KVynLayerElementTexture};
        lTextures[0]->mappingMode = KVynLayerElement::kAllSame;
        lTextures[0]->indexArray.Add(0);
        lTextures[1]->mappingMode = KVynLayerElement::kByPolygon;
        lTextures[1]->indexArray.Add(kPerMesh / 2 - 1);
        for (int i = 0; i < kPerMesh; ++i) {
            std::string const lName = lTag + "_" + std::to_string(i);
            KVynMaterial* lMaterial = pManager.CreateKVynMaterial(("M" + lName).c_str());
            lEntity.AddMaterial(lMaterial);
            lMaterials->directArray.Add(lMaterial);
            KVynTexture* lTexture = pManager.CreateKVynTexture(("T" + lName).c_str());
            lTexture->SetFileName(("maps/t" + lName + ".tif").c_str());
            lEntity.AddTexture(lTexture);
            lTextures[i < kPerMesh / 2 ? 0 : 1]->directArray.Add(lTexture);
        }
        lMesh->GetLayer(0)->SetMaterials(lMaterials);
        lMesh->GetLayer(0)->SetTextures(lTextures[0]);
        lMesh->GetLayer(1)->SetTextures(lTextures[1]);
    }
}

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
    if (sBuilt.mScene && sBuilt.mKind == pKind && sBuilt.mCount == pCount) return sBuilt;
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

void WriteScene(benchmark::State& pState, int pKind, vynbench::WriteForm const& pForm) {
    BuiltScene& lBuilt = SceneOf(pKind, static_cast<int>(pState.range(0)));
    std::string const lPath = vynbench::BenchPath("kvynwritervynmaterials_bench");
    vynbench::WriteTimes const lTimes = vynbench::TimeWrites(pState, pForm, *lBuilt.mManager, *lBuilt.mScene, lPath);
    vynbench::ReportWriteRates(pState, lPath, lTimes);
    vynbench::ReportPeakRss(pState);
    remove(lPath.c_str());
}

bool RegisterAll() {
    struct Kind {
        int mKind;
        char const* mName;
        int mSizes[2];
    } const kKinds[] = {{kSurfaces, "TexturesAndMaterials", {5000, 10000}}, {kGobos, "LightsWithGobos", {1000, 2000}}};
    for (Kind const& lKind : kKinds) {
        for (int lCount : lKind.mSizes) {
            for (vynbench::WriteForm const& lForm : vynbench::kWriteForms) {
                int const lKindId = lKind.mKind;
                vynbench::RegisterWrite(std::string("BM_") + lForm.mName + lKind.mName, lCount,
                                        [lForm, lKindId](benchmark::State& pState) { WriteScene(pState, lKindId, lForm); });
            }
        }
    }
    return true;
}

bool const kRegistered = RegisterAll();

}  // namespace
