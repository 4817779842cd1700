// The duplicate-name finder over what nodes carry: materials and textures
// of geometry layers, gobos of lights, generic nodes of an entity; and the
// use counts an entity keeps for them as subtrees join and leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynshape.h"
#include "attributes/kvyntexture.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodefinderduplicatename.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

using namespace vynsdk_400;

namespace {

class FinderFixture : public ::testing::Test {
protected:
    KVynNode* MeshNode(char const* pName, KVynMesh** pMesh = nullptr) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        KVynMesh* lMesh = mManager.CreateKVynMesh();
        lNode->SetNodeAttribute(lMesh);
        if (pMesh) *pMesh = lMesh;
        return lNode;
    }
    KVynNode* LightNode(char const* pName, KVynGobo* pGobo) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        KVynLight* lLight = mManager.CreateKVynLight();
        lNode->SetNodeAttribute(lLight);
        if (pGobo) {
            EXPECT_TRUE(lLight->SetGobo(pGobo));
        }
        return lNode;
    }

    KVynSdkManager mManager;
};

}  // namespace

TEST_F(FinderFixture, MaterialAndTextureNames) {
    // Two meshes under a top node. Each case gives the two items the meshes
    // carry (the same object, two objects of one name, or of two names) and
    // whether the second is reported, for materials and for textures.
    enum EShare { eSameObject, eSameName, eOtherName };
    struct Case {
        char const* mWhat;
        EShare mShare;
        bool mDuplicate;
    } const kCases[] = {
        {"one object on both meshes", eSameObject, false},
        {"two objects, one name", eSameName, true},
        {"two names", eOtherName, false},
    };
    for (Case const& lCase : kCases) {
        for (int lKind = 0; lKind < 2; ++lKind) {
            SCOPED_TRACE(std::string(lCase.mWhat) + (lKind ? " (textures)" : " (materials)"));
            KVynNode* lTop = mManager.CreateKVynNode("Top");
            KVynMesh* lMeshes[2];
            lTop->AddChild(MeshNode("A", &lMeshes[0]));
            lTop->AddChild(MeshNode("B", &lMeshes[1]));
            KVynObject* lItems[2];
            for (int i = 0; i < 2; ++i) {
                bool const lReuse = i == 1 && lCase.mShare == eSameObject;
                char const* lName = i == 1 && lCase.mShare == eOtherName ? "Other" : "Shared";
                if (lKind == 0) {
                    KVynMaterial* lMaterial = lReuse ? static_cast<KVynMaterial*>(lItems[0]) : mManager.CreateKVynMaterial(lName);
                    ASSERT_GE(lMeshes[i]->AddMaterial(lMaterial, 0), 0);
                    lItems[i] = lMaterial;
                } else {
                    KVynTexture* lTexture = lReuse ? static_cast<KVynTexture*>(lItems[0]) : mManager.CreateKVynTexture(lName);
                    ASSERT_GE(lMeshes[i]->AddTexture(lTexture, 0), 0);
                    lItems[i] = lTexture;
                }
            }
            KVynNodeFinderDuplicateName lFinder(nullptr);
            lFinder.SetState(lKind == 0 ? KVynNodeFinderDuplicateName::eCheckMaterial
                                        : KVynNodeFinderDuplicateName::eCheckTexture,
                             true);
            lFinder.Apply(*lTop);
            KArrayTemplate<KVynObject*>& lAll = lKind == 0 ? lFinder.GetMaterialArray() : lFinder.GetTextureArray();
            KArrayTemplate<KVynObject*>& lDuplicates =
                lKind == 0 ? lFinder.GetDuplicateMaterialArray() : lFinder.GetDuplicateTextureArray();
            // A shared object is collected once.
            EXPECT_EQ(lCase.mShare == eSameObject ? 1 : 2, lAll.GetCount());
            ASSERT_EQ(lCase.mDuplicate ? 1 : 0, lDuplicates.GetCount());
            if (lCase.mDuplicate) {
                EXPECT_EQ(lItems[1], lDuplicates[0]);
                EXPECT_EQ(lKind == 0 ? KVynNode::eMaterialNameClash : KVynNode::eTextureNameClash,
                          lFinder.GetDuplicateErrorId());
            } else {
                EXPECT_EQ(0, lFinder.GetDuplicateErrorId());
            }
            // With the check off every use is collected, none reported.
            KVynNodeFinderDuplicateName lOff(nullptr);
            lOff.Apply(*lTop);
            EXPECT_EQ(0, (lKind == 0 ? lOff.GetDuplicateMaterialArray() : lOff.GetDuplicateTextureArray()).GetCount());
            EXPECT_EQ(2, (lKind == 0 ? lOff.GetMaterialArray() : lOff.GetTextureArray()).GetCount());
        }
    }
}

TEST_F(FinderFixture, NamesAgainstTheEntity) {
    // What the entity already holds counts: another object of a held name
    // clashes, the held object itself does not.
    KVynScene* lScene = mManager.CreateKVynScene();
    KVynEntity* lEntity = lScene->GetEntity();
    KVynMesh* lHeldMesh = nullptr;
    KVynNode* lHeld = MeshNode("Held", &lHeldMesh);
    KVynMaterial* lMaterial = mManager.CreateKVynMaterial("Paint");
    ASSERT_GE(lHeldMesh->AddMaterial(lMaterial, 0), 0);
    ASSERT_TRUE(lScene->GetRootNode()->AddChild(lHeld));
    EXPECT_EQ(1, lEntity->GetMaterialUseCount(lMaterial));

    KVynMesh* lSameMesh = nullptr;
    KVynNode* lSame = MeshNode("UsesTheHeld", &lSameMesh);
    ASSERT_GE(lSameMesh->AddMaterial(lMaterial, 0), 0);
    KVynMesh* lOtherMesh = nullptr;
    KVynNode* lOther = MeshNode("UsesAnother", &lOtherMesh);
    KVynMaterial* lNamesake = mManager.CreateKVynMaterial("Paint");
    ASSERT_GE(lOtherMesh->AddMaterial(lNamesake, 0), 0);

    KVynNodeFinderDuplicateName lFinder(lEntity);
    lFinder.SetState(KVynNodeFinderDuplicateName::eCheckMaterial, true);
    lFinder.Apply(*lSame);
    EXPECT_EQ(0, lFinder.GetDuplicateMaterialArray().GetCount());
    lFinder.Apply(*lOther);
    ASSERT_EQ(1, lFinder.GetDuplicateMaterialArray().GetCount());
    EXPECT_EQ(lNamesake, lFinder.GetDuplicateMaterialArray()[0]);

    // Joining shares the held material: its use count rises and falls with
    // the subtrees that carry it.
    ASSERT_TRUE(lScene->GetRootNode()->AddChild(lSame));
    EXPECT_EQ(2, lEntity->GetMaterialUseCount(lMaterial));
    EXPECT_EQ(1, lEntity->GetMaterialCount());
    EXPECT_EQ(lSame, lScene->GetRootNode()->RemoveChild(lSame));
    EXPECT_EQ(1, lEntity->GetMaterialUseCount(lMaterial));
    EXPECT_EQ(lHeld, lScene->GetRootNode()->RemoveChild(lHeld));
    EXPECT_EQ(0, lEntity->GetMaterialUseCount(lMaterial));
    EXPECT_EQ(0, lEntity->GetMaterialCount());
}

TEST_F(FinderFixture, TextureUseCounts) {
    KVynScene* lScene = mManager.CreateKVynScene();
    KVynEntity* lEntity = lScene->GetEntity();
    KVynTexture* lTexture = mManager.CreateKVynTexture("Wood");
    std::vector<KVynNode*> lNodes;
    for (char const* lName : {"T1", "T2", "T3"}) {
        KVynMesh* lMesh = nullptr;
        lNodes.push_back(MeshNode(lName, &lMesh));
        ASSERT_GE(lMesh->AddTexture(lTexture, 0), 0);
        ASSERT_TRUE(lScene->GetRootNode()->AddChild(lNodes.back()));
    }
    EXPECT_EQ(3, lEntity->GetTextureUseCount(lTexture));
    EXPECT_EQ(1, lEntity->GetTextureCount());
    EXPECT_EQ(lTexture, lEntity->GetTexture(0));
    // Still in use: the entity refuses to drop it.
    EXPECT_FALSE(lEntity->RemoveTexture(lTexture));
    EXPECT_EQ(KVynEntity::eTextureStillInUse, lEntity->GetLastErrorID());
    EXPECT_EQ(2, lEntity->GetTextureUseCount(lTexture));
    for (KVynNode* lNode : lNodes) lScene->GetRootNode()->RemoveChild(lNode);
    EXPECT_EQ(0, lEntity->GetTextureUseCount(lTexture));
}

TEST_F(FinderFixture, GoboNames) {
    KVynScene* lScene = mManager.CreateKVynScene();
    KVynEntity* lEntity = lScene->GetEntity();
    KVynGobo* lGobo = mManager.CreateKVynGobo("Pattern");
    KVynNode* lFirst = LightNode("Spot1", lGobo);
    ASSERT_TRUE(lScene->GetRootNode()->AddChild(lFirst));
    EXPECT_EQ(1, lEntity->GetGoboUseCount(lGobo));

    // The same gobo on a second light is shared.
    KVynNode* lSecond = LightNode("Spot2", lGobo);
    ASSERT_TRUE(lScene->GetRootNode()->AddChild(lSecond));
    EXPECT_EQ(2, lEntity->GetGoboUseCount(lGobo));
    EXPECT_EQ(1, lEntity->GetGoboCount());

    // Another gobo of the held name: the finder reports it against the
    // entity (gobos are checked by default). A child joining is checked
    // within its subtree only, so it joins, but the entity never registers
    // two gobos of one name.
    KVynGobo* lNamesake = mManager.CreateKVynGobo("Pattern");
    KVynNode* lThird = LightNode("Spot3", lNamesake);
    KVynNodeFinderDuplicateName lFinder(lEntity);
    lFinder.Apply(*lThird);
    ASSERT_EQ(1, lFinder.GetDuplicateGoboArray().GetCount());
    EXPECT_EQ(lNamesake, lFinder.GetDuplicateGoboArray()[0]);
    EXPECT_EQ(KVynNode::eGoboNameClash, lFinder.GetDuplicateErrorId());
    EXPECT_TRUE(lScene->GetRootNode()->AddChild(lThird));
    EXPECT_EQ(1, lEntity->GetGoboCount());
    EXPECT_EQ(lGobo, lEntity->GetGobo(0));
    EXPECT_EQ(0, lEntity->GetGoboUseCount(lNamesake));
    // Made the root of the entity, the same subtree is checked against it.
    KVynEntity lOther(mManager);
    KVynNode* lFourth = LightNode("Spot4", lGobo);
    ASSERT_TRUE(lOther.GetRootNode()->AddChild(lFourth));
    KVynNode* lRival = LightNode("Rival", mManager.CreateKVynGobo("Pattern"));
    EXPECT_FALSE(lRival->SetEntity(&lOther, true));
    EXPECT_EQ(KVynNode::eGoboNameClash, lRival->GetLastErrorID());
    EXPECT_EQ(nullptr, lRival->GetEntity());
    EXPECT_EQ(&lOther, lFourth->GetEntity());

    // Two lights of one free subtree with namesake gobos.
    KVynNode* lPair = mManager.CreateKVynNode("Pair");
    lPair->AddChild(LightNode("P1", mManager.CreateKVynGobo("Twin")));
    KVynGobo* lTwin = mManager.CreateKVynGobo("Twin");
    lPair->AddChild(LightNode("P2", lTwin));
    KVynNodeFinderDuplicateName lWithin(nullptr);
    lWithin.Apply(*lPair);
    ASSERT_EQ(1, lWithin.GetDuplicateGoboArray().GetCount());
    EXPECT_EQ(lTwin, lWithin.GetDuplicateGoboArray()[0]);

    EXPECT_EQ(lSecond, lScene->GetRootNode()->RemoveChild(lSecond));
    EXPECT_EQ(1, lEntity->GetGoboUseCount(lGobo));
}

TEST_F(FinderFixture, GenericNodeNames) {
    KVynScene* lScene = mManager.CreateKVynScene();
    KVynGenericNode* lGeneric = mManager.CreateKVynGenericNode("Helper");
    ASSERT_TRUE(lScene->AddGenericNode(lGeneric));
    char const* lHeldName = lGeneric->GetName();

    KVynNodeFinderDuplicateName lFinder(lScene->GetEntity());
    EXPECT_FALSE(lFinder.CheckGenericNodeName(nullptr));
    EXPECT_FALSE(lFinder.CheckGenericNodeName("Nobody"));
    EXPECT_EQ(0, lFinder.GetDuplicateGenericNodeArray().GetCount());
    EXPECT_TRUE(lFinder.CheckGenericNodeName(lHeldName));
    ASSERT_EQ(1, lFinder.GetDuplicateGenericNodeArray().GetCount());
    EXPECT_EQ(lGeneric, lFinder.GetDuplicateGenericNodeArray()[0]);
    // Letter case counts.
    std::string lUpper(lHeldName);
    for (char& c : lUpper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    EXPECT_FALSE(lFinder.CheckGenericNodeName(lUpper.c_str()));
    // The check off, or no entity: never a clash.
    lFinder.SetState(KVynNodeFinderDuplicateName::eCheckGenericNode, false);
    EXPECT_FALSE(lFinder.CheckGenericNodeName(lHeldName));
    KVynNodeFinderDuplicateName lFree(nullptr);
    EXPECT_FALSE(lFree.CheckGenericNodeName(lHeldName));
    EXPECT_EQ(1, lFinder.GetDuplicateGenericNodeArray().GetCount());
}

TEST_F(FinderFixture, ShapeChannelThroughTheTake) {
    KVynMesh* lMesh = nullptr;
    KVynNode* lNode = MeshNode("Face", &lMesh);
    ASSERT_NE(nullptr, lNode->CreateTakeNode("Walk"));
    KVynShape* lShape = mManager.CreateKVynShape();
    ASSERT_EQ(0, lMesh->AddShape(lShape, "Smile"));
    ASSERT_NE(nullptr, lNode->CreateTakeNode("Run"));
    ASSERT_EQ(3, lNode->GetTakeNodeCount());
    // Every take has its own curve: the default take, a take that existed
    // before the shape came and one copied after.
    for (int t = 0; t < lNode->GetTakeNodeCount(); ++t) {
        KVynTakeNode* lTake = lNode->GetTakeNode(t);
        KFCurve* lCurve = lTake->GetShapeChannel(lMesh, 0);
        ASSERT_NE(nullptr, lCurve) << t;
        EXPECT_EQ(lCurve, lTake->GetKFCurveNode()->FindRecursive("Smile")->FCurveGet()) << t;
    }
    EXPECT_NE(lNode->GetTakeNode(0)->GetShapeChannel(lMesh, 0), lNode->GetTakeNode(1)->GetShapeChannel(lMesh, 0));
    EXPECT_NE(lNode->GetTakeNode(0)->GetShapeChannel(lMesh, 0), lNode->GetTakeNode(2)->GetShapeChannel(lMesh, 0));
    KVynTakeNode* lDefault = lNode->GetDefaultTakeNode();
    lDefault->GetError().ClearLastError();
    EXPECT_EQ(nullptr, lDefault->GetShapeChannel(lMesh, 1));
    EXPECT_EQ(KVynTakeNode::eCurveNotFound, lDefault->GetLastErrorID());
    EXPECT_EQ(nullptr, lDefault->GetShapeChannel(lMesh, -1));
    // Another geometry's shapes are not this take's channels.
    KVynMesh* lOtherMesh = nullptr;
    MeshNode("Other", &lOtherMesh);
    KVynShape* lOtherShape = mManager.CreateKVynShape();
    ASSERT_EQ(0, lOtherMesh->AddShape(lOtherShape, "Frown"));
    EXPECT_EQ(nullptr, lDefault->GetShapeChannel(lOtherMesh, 0));
}
