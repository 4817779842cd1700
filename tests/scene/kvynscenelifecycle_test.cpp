// A whole scene built as a reader would and taken apart every way the
// toolkit does; run under the address sanitizer it shows that teardown
// never touches freed memory.
#include <gtest/gtest.h>

#include "attributes/kvyndeformer.h"
#include "attributes/kvynentity.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynskeleton.h"
#include "attributes/kvyntexture.h"
#include "scene/kvynnode.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Meshes with material and texture layers and a skin, lights with a gobo,
// a skeleton, two poses, three takes, a character and a scene info.
void BuildScene(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynNode* lRoot = pScene.GetRootNode();
    KVynNode* lBone = pManager.CreateKVynNode("Bone");
    lBone->SetNodeAttribute(pManager.CreateKVynSkeleton());
    // A failed ASSERT returns from this helper only; the calling test goes on to its own counts.
    ASSERT_TRUE(lRoot->AddChild(lBone));
    KVynPose* lBind = pManager.CreateKVynPose("Bind", true);
    KVynPose* lRest = pManager.CreateKVynPose("Rest", false);
    pScene.AddPose(lBind);
    pScene.AddPose(lRest);
    KVynMatrix lMatrix;
    // Entries go in after the scene lists the poses, and both poses name the same bone.
    lBind->Add(lBone->GetName(), lMatrix, false);
    lRest->Add(lBone->GetName(), lMatrix, true);

    for (int i = 0; i < 3; ++i) {
        KVynNode* lNode = pManager.CreateKVynNode(("Mesh" + std::to_string(i)).c_str());
        KVynMesh* lMesh = pManager.CreateKVynMesh();
        lNode->SetNodeAttribute(lMesh);
        // Mesh0 and Mesh1 hang under the root, Mesh2 under the very bone that its link points at.
        ASSERT_TRUE((i == 2 ? lBone : lRoot)->AddChild(lNode));
        lMesh->InitControlPoints(4);
        KVynLayer* lLayer = lMesh->GetLayer(lMesh->CreateLayer());
        ASSERT_NE(nullptr, lLayer);
        // Layer elements come from plain new, not from the manager, and nothing here deletes them
        // once the layer has them.
        KVynLayerElementMaterial* lMaterials = new KVynLayerElementMaterial;
        lMaterials->referenceMode = KVynLayerElement::kIndexToDirect;
        lMaterials->directArray.Add(pManager.CreateKVynMaterial(("Mat" + std::to_string(i)).c_str()));
        lMaterials->directArray.Add(nullptr);
        lMaterials->indexArray.Add(0);
        // The direct array holds a material at 0 and null at 1, so index 0 finds the material
        // while 5 lies past the end: connecting and teardown must cope with both.
        lMaterials->indexArray.Add(5);
        lLayer->SetMaterials(lMaterials);
        KVynLayerElementTexture* lTextures = new KVynLayerElementTexture;
        lTextures->directArray.Add(pManager.CreateKVynTexture("Wood"));
        lTextures->indexArray.Add(0);
        lLayer->SetTextures(lTextures);
        KVynLink* lLink = pManager.CreateKVynLink();
        // All three links share one bone, so it is still referred to by others when the first mesh
        // goes.
        lLink->SetLink(lBone);
        lLink->SetAssociateModel(lRoot);
        lMesh->AddLink(lLink);
    }
    for (int i = 0; i < 2; ++i) {
        KVynNode* lNode = pManager.CreateKVynNode(("Light" + std::to_string(i)).c_str());
        KVynLight* lLight = pManager.CreateKVynLight();
        lLight->SetGobo(pManager.CreateKVynGobo("Spot"));
        lNode->SetNodeAttribute(lLight);
        ASSERT_TRUE(lRoot->AddChild(lNode));
    }
    // These passes work on the layers and links attached above, so they come after both loops.
    // Three meshes with one link each give the six deformers the test expects.
    pScene.ConnectMaterials();
    pScene.ConnectTextures();
    pScene.BuildKVynDeformerFromKVynLink();
    ASSERT_TRUE(pScene.CreateTake("Walk"));
    ASSERT_TRUE(pScene.CreateTake("Run"));
    ASSERT_TRUE(pScene.CreateTake("Jump"));
    // The current take is neither the first nor the last made.
    ASSERT_TRUE(pScene.SetCurrentTake("Run"));
    pScene.CreateCharacter("Hero");
    pScene.CreateMarkerSet("Markers");
    pScene.SetSceneInfo(pManager.CreateKVynSceneInfo());
}

// Each value picks what happens before the manager is deleted.
enum ETeardown { eDestroySceneRecursively, eDeleteManagerOnly, eClearSceneFirst, eDestroySceneOnly };

class LifecycleTest : public ::testing::TestWithParam<ETeardown> {};

TEST_P(LifecycleTest, TeardownNeverReadsFreedMemory) {
    KVynSdkManager* lManager = KVynSdkManager::CreateKVynSdkManager();
    KVynScene* lScene = lManager->CreateKVynScene();
    BuildScene(*lManager, *lScene);
    int const lNodes = lManager->GetKVynNodeCount();
    EXPECT_EQ(8, lNodes);  // root, switcher, bone, three meshes, two lights
    EXPECT_EQ(6, lScene->GetDeformerCount());  // a skin and a cluster per mesh
    switch (GetParam()) {
        case eDestroySceneRecursively:
            EXPECT_TRUE(lManager->DestroyKVynScene(lScene, true));
            EXPECT_EQ(0, lManager->GetKVynNodeCount());
            break;
        case eDeleteManagerOnly:
            // The scene is left whole, so deleting the manager has to take down everything.
            break;
        case eClearSceneFirst:
            lScene->Clear();
            // Six of the eight nodes go; two remain, as many as a new scene starts with.
            EXPECT_EQ(2, lManager->GetKVynNodeCount());
            // Runs when the nodes that carried the skinned meshes are already gone.
            lScene->RemoveKVynDeformers();
            EXPECT_EQ(0, lScene->GetDeformerCount());
            EXPECT_TRUE(lManager->DestroyKVynScene(lScene, true));
            break;
        case eDestroySceneOnly:
            EXPECT_TRUE(lManager->DestroyKVynScene(lScene, false));
            // Only one node goes with the scene; the other seven stay listed until the manager is
            // deleted.
            EXPECT_EQ(lNodes - 1, lManager->GetKVynNodeCount());
            break;
    }
    // Every case ends here. lScene may already be gone, so only the manager is used from this
    // point.
    delete lManager;
}

// A new enum value is not run until it is listed here.
INSTANTIATE_TEST_SUITE_P(EveryWay, LifecycleTest,
                         ::testing::Values(eDestroySceneRecursively, eDeleteManagerOnly, eClearSceneFirst,
                                           eDestroySceneOnly));

}  // namespace
