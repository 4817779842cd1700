// Renames and destructions reach the entities that hold an object, and only
// while they hold it: several entities at once, objects of another manager,
// entities that go first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

TEST(EntityNotices, EveryHolderFollowsARenameAndDropsADestroyedObject) {
    KVynSdkManager lManager;
    KVynEntity lFirst(lManager);
    KVynEntity lSecond(lManager);
    KVynEntity lBystander(lManager);
    KVynMaterial* lMaterial = lManager.CreateKVynMaterial("Ball");
    ASSERT_TRUE(lFirst.AddMaterial(lMaterial));
    ASSERT_TRUE(lFirst.AddMaterial(lMaterial));  // two uses, one holder
    ASSERT_TRUE(lSecond.AddMaterial(lMaterial));

    lMaterial->SetName("Cube");
    for (KVynEntity* lEntity : {&lFirst, &lSecond}) {
        EXPECT_EQ(lMaterial, lEntity->GetMaterial(KString("Material::Cube")));
        EXPECT_EQ(nullptr, lEntity->GetMaterial(KString("Material::Ball")));
    }
    EXPECT_EQ(0, lBystander.GetMaterialCount());

    // Let go in one entity: the other still hears.
    EXPECT_FALSE(lFirst.RemoveMaterial(lMaterial));
    EXPECT_TRUE(lFirst.RemoveMaterial(lMaterial));
    lMaterial->SetName("Cone");
    EXPECT_EQ(nullptr, lFirst.GetMaterial(KString("Material::Cone")));
    EXPECT_EQ(lMaterial, lSecond.GetMaterial(KString("Material::Cone")));

    ASSERT_TRUE(lManager.DestroyKVynMaterial(lMaterial));
    EXPECT_EQ(0, lFirst.GetMaterialCount());
    EXPECT_EQ(0, lSecond.GetMaterialCount());
}

TEST(EntityNotices, AnObjectOfAnotherManagerIsDroppedWhenItGoes) {
    auto lOther = std::make_unique<KVynSdkManager>();
    KVynSdkManager lManager;
    KVynEntity lEntity(lManager);
    KVynTexture* lTexture = lOther->CreateKVynTexture("Wood");
    ASSERT_TRUE(lEntity.AddTexture(lTexture));
    lTexture->SetName("Oak");
    EXPECT_EQ(lTexture, lEntity.GetTexture(KString("Texture::Oak")));
    // Its manager goes and takes the texture along: nothing dangles.
    lOther.reset();
    EXPECT_EQ(0, lEntity.GetTextureCount());
    EXPECT_EQ(nullptr, lEntity.GetTexture(KString("Texture::Oak")));
}

TEST(EntityNotices, AnEntityThatWentHearsNothing) {
    KVynSdkManager lManager;
    KVynMaterial* lMaterial = lManager.CreateKVynMaterial("Ball");
    KVynNode* lNode = lManager.CreateKVynNode("Kept");
    {
        KVynEntity lEntity(lManager);
        lEntity.AddMaterial(lMaterial);
        lEntity.GetRootNode()->AddChild(lNode);
        ASSERT_EQ(2, lEntity.GetNodeCount());
    }
    // Under ASan a notice to the entity that went would be a use after free.
    lMaterial->SetName("Cube");
    lNode->SetName("Renamed");
    EXPECT_TRUE(lManager.DestroyKVynMaterial(lMaterial));
    EXPECT_TRUE(lManager.DestroyKVynNode(lNode));
}

TEST(EntityNotices, ManyScenesEachKeepTheirOwnNodes) {
    KVynSdkManager lManager;
    std::vector<KVynScene*> lScenes;
    std::vector<KVynNode*> lNodes;
    for (int i = 0; i < 50; ++i) {
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynNode* lNode = lManager.CreateKVynNode(("N" + std::to_string(i)).c_str());
        lScene->GetRootNode()->AddChild(lNode);
        lScenes.push_back(lScene);
        lNodes.push_back(lNode);
    }
    for (int i = 0; i < 50; i += 2) ASSERT_TRUE(lManager.DestroyKVynNode(lNodes[static_cast<size_t>(i)]));
    for (int i = 0; i < 50; ++i) {
        KVynEntity* lEntity = lScenes[static_cast<size_t>(i)]->GetEntity();
        EXPECT_EQ(i % 2 ? 2 : 1, lEntity->GetNodeCount()) << i;
        EXPECT_EQ(i % 2 == 1, lEntity->HasNode(lNodes[static_cast<size_t>(i)])) << i;
    }
}

// A big entity lets go of its objects in one sweep of the manager's index
// when it goes: every other holder, of this manager or of another, still
// hears the renames and destructions it heard before, and the one that went
// hears nothing (under ASan a notice to it would be a use after free).
void BigEntityGoes(bool pClearedFirst) {
    auto lOther = std::make_unique<KVynSdkManager>();
    KVynSdkManager lManager;
    KVynEntity lStays(lManager);
    std::vector<KVynMaterial*> lMaterials;
    std::vector<KVynNode*> lNodes;
    KVynTexture* lForeign = lOther->CreateKVynTexture("Far");
    KVynTexture* lOwn = lManager.CreateKVynTexture("Near");
    ASSERT_TRUE(lStays.AddTexture(lForeign));
    {
        KVynEntity lGoes(lManager);
        for (int i = 0; i < 300; ++i) {
            KVynMaterial* lMaterial = lManager.CreateKVynMaterial(("M" + std::to_string(i)).c_str());
            lMaterials.push_back(lMaterial);
            ASSERT_TRUE(lGoes.AddMaterial(lMaterial));
            if (i % 3 == 0) {
                ASSERT_TRUE(lStays.AddMaterial(lMaterial));
            }
            KVynNode* lNode = lManager.CreateKVynNode(("N" + std::to_string(i)).c_str());
            lNodes.push_back(lNode);
            lGoes.GetRootNode()->AddChild(lNode);
        }
        ASSERT_TRUE(lGoes.AddTexture(lForeign));
        ASSERT_TRUE(lGoes.AddTexture(lOwn));
        ASSERT_TRUE(lStays.AddTexture(lOwn));
        // Some already let go of before the end.
        for (int i = 0; i < 300; i += 7) ASSERT_TRUE(lGoes.RemoveMaterial(lMaterials[static_cast<size_t>(i)]));
        if (pClearedFirst) {
            lGoes.Clear();
            EXPECT_EQ(0, lGoes.GetMaterialCount());
            EXPECT_EQ(0, lGoes.GetNodeCount());
        }
    }
    for (size_t i = 0; i < lMaterials.size(); ++i) {
        lMaterials[i]->SetName(("R" + std::to_string(i)).c_str());
        lNodes[i]->SetName(("S" + std::to_string(i)).c_str());
    }
    lOwn->SetName("Nearer");
    lForeign->SetName("Farther");
    EXPECT_EQ(lOwn, lStays.GetTexture(KString("Texture::Nearer")));
    EXPECT_EQ(lForeign, lStays.GetTexture(KString("Texture::Farther")));
    ASSERT_EQ(100, lStays.GetMaterialCount());
    for (size_t i = 0; i < lMaterials.size(); i += 3) {
        std::string const lName = "Material::R" + std::to_string(i);
        EXPECT_EQ(lMaterials[i], lStays.GetMaterial(KString(lName.c_str()))) << i;
    }
    // Destruction: the holder left drops its references, nothing else is told.
    for (size_t i = 0; i < lMaterials.size(); ++i) ASSERT_TRUE(lManager.DestroyKVynMaterial(lMaterials[i]));
    for (KVynNode* lNode : lNodes) ASSERT_TRUE(lManager.DestroyKVynNode(lNode));
    EXPECT_EQ(0, lStays.GetMaterialCount());
    ASSERT_TRUE(lManager.DestroyKVynTexture(lOwn));
    lOther.reset();
    EXPECT_EQ(0, lStays.GetTextureCount());
}

TEST(EntityNotices, ABigEntityGoingLeavesTheOtherHoldersHearing) {
    // It goes, or is cleared first and then goes.
    for (bool lClearedFirst : {false, true}) {
        SCOPED_TRACE(lClearedFirst ? "cleared first" : "goes");
        BigEntityGoes(lClearedFirst);
    }
}

}  // namespace
