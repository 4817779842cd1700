// The scene's layer and skin operations, the character-model creators and
// the creation names of the kinds they use.
#include <gtest/gtest.h>

#include <string>

#include "attributes/kvyndeformer.h"
#include "attributes/kvynentity.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "character/kvynactor.h"
#include "character/kvyncharacter.h"
#include "character/kvyncharacterpose.h"
#include "character/kvyncontrolsetplug.h"
#include "character/kvynmarkerset.h"
#include "scene/kvynnode.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Materials and textures get a prefix for their kind that replaces one already there:
// "Model::Ball" turns into "Material::Ball" and "Texture::Ball". An empty name becomes "Name"
// behind the prefix.
TEST(KVynSdkManagerKinds, CreationNamesAndRefusals) {
    KVynSdkManager lManager;
    struct Case {
        char const* mGiven;
        char const* mMaterial;
        char const* mTexture;
    } const lCases[] = {{"", "Material::Name", "Texture::Name"},
                        {"Model::Ball", "Material::Ball", "Texture::Ball"},
                        {"Ball", "Material::Ball", "Texture::Ball"}};
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mGiven);
        EXPECT_STREQ(lCase.mMaterial, lManager.CreateKVynMaterial(lCase.mGiven)->GetName());
        EXPECT_STREQ(lCase.mTexture, lManager.CreateKVynTexture(lCase.mGiven)->GetName());
    }
    // The loop left materials "Name", "Ball" and "Ball" at indexes 0, 1 and 2. The second argument
    // of the lookup counts matches from zero, so match 1 of "Ball" is index 2, and asking for
    // match 2 below finds nothing.
    EXPECT_EQ(lManager.GetKVynMaterial(2), lManager.FindKVynMaterial("Ball", 1));
    // A full name with its prefix works as well as a bare one. Match 0 is the first "Ball", at
    // index 1.
    EXPECT_EQ(lManager.GetKVynTexture(1), lManager.FindKVynTexture("Texture::Ball", 0));
    EXPECT_EQ(nullptr, lManager.FindKVynMaterial("Ball", 2));

    // One creation attempt. The type name is matched without regard to case and decides the
    // prefix: clusters get "SubDeformer::" even when "Deformer::" was given, skins get
    // "Deformer::". A null name or type is refused, and mKind is then not read.
    struct DeformerCase {
        char const* mName;
        char const* mType;
        char const* mExpected;  // null: refused
        int mKind;
    } const lDeformers[] = {
        {"Arm", "Cluster", "SubDeformer::Arm", KVynDeformer::eCluster},
        {"Arm", "cluster", "SubDeformer::Arm", KVynDeformer::eCluster},
        {"Deformer::Arm", "CLUSTER", "SubDeformer::Arm", KVynDeformer::eCluster},
        {"Body", "Skin", "Deformer::Body", KVynDeformer::eSkin},
        {"", "Skin", "Deformer::Name", KVynDeformer::eSkin},
        {"Body", nullptr, nullptr, 0},
        {nullptr, "Skin", nullptr, 0},
    };
    int lRegistered = 0;
    for (DeformerCase const& lCase : lDeformers) {
        SCOPED_TRACE(lCase.mExpected ? lCase.mExpected : "(refused)");
        KVynDeformer* lDeformer = lManager.CreateKVynDeformer(lCase.mName, lCase.mType);
        if (!lCase.mExpected) {
            EXPECT_EQ(nullptr, lDeformer);
            continue;
        }
        ASSERT_NE(nullptr, lDeformer);
        ++lRegistered;
        EXPECT_STREQ(lCase.mExpected, lDeformer->GetName());
        EXPECT_EQ(lCase.mKind, static_cast<int>(lDeformer->GetDeformerType()));
    }
    EXPECT_EQ(nullptr, lManager.CreateKVynGenericNode(nullptr));
    // Generic nodes keep the given name as it is, prefix included, so the lookup needs the full
    // text and "Kept" alone fails. That failure also sets the manager's last error.
    KVynGenericNode* lGeneric = lManager.CreateKVynGenericNode("Model::Kept");
    EXPECT_STREQ("Model::Kept", lGeneric->GetName());  // unchanged
    EXPECT_EQ(lGeneric, lManager.FindKVynGenericNode("Model::Kept"));
    EXPECT_EQ(nullptr, lManager.FindKVynGenericNode("Kept"));
    EXPECT_STREQ("Object not found", lManager.GetLastErrorString());
    KVynGobo* lGobo = lManager.CreateKVynGobo("Spot");
    EXPECT_EQ(lGobo, lManager.FindKVynGobo("Spot", 0));

    KVynMaterial* lMaterial = lManager.GetKVynMaterial(0);
    EXPECT_TRUE(lManager.DestroyKVynMaterial(lMaterial));
    // The pointer is stale by now, and the manager refuses it because the object is no longer
    // registered. It must not be dereferenced here.
    EXPECT_FALSE(lManager.DestroyKVynMaterial(lMaterial));
    EXPECT_EQ(KVynSdkManager::eObjectNotFound, lManager.GetLastErrorID());
    EXPECT_FALSE(lManager.DestroyKVynDeformer(nullptr));
    EXPECT_FALSE(lManager.DestroyKVynLink(nullptr));
    // The rest, converters and file fronts included, goes with the manager.
    lManager.CreateKVynImageConverter();
    lManager.CreateKVynGeometryConverter();
    lManager.CreateKVynImporter();
    lManager.CreateKVynExporter();
    // Seven rows less the two refused ones.
    EXPECT_EQ(5, lRegistered);
}

// Covers both orders of destruction between a node and its attribute. Whichever goes first, the
// survivor's pointer to the other must become null, or it would dangle.
TEST(KVynSdkManagerKinds, DestroyingAnAttributeDetachesItFirst) {
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("N");
    KVynMesh* lMesh = lManager.CreateKVynMesh();
    lNode->SetNodeAttribute(lMesh);
    EXPECT_TRUE(lManager.DestroyKVynNodeAttribute(lMesh));
    EXPECT_EQ(nullptr, lNode->GetNodeAttribute());
    EXPECT_FALSE(lManager.DestroyKVynNodeAttribute(lMesh));
    // A node going first leaves its registered attribute detached.
    KVynMesh* lOther = lManager.CreateKVynMesh();
    lNode->SetNodeAttribute(lOther);
    // The mesh outlives its node and stays registered, so it still has to be destroyed on its own,
    // as the last line does.
    EXPECT_TRUE(lManager.DestroyKVynNode(lNode, false));
    EXPECT_EQ(nullptr, lOther->GetNode());
    EXPECT_TRUE(lManager.DestroyKVynNodeAttribute(lOther));
}

// One node, "Body", carries a mesh with one layer and one material element. The three materials
// are registered with the manager but neither connected to the node nor listed in the element, so
// each test sets up just the relation it is about.
class GeometryFixture : public ::testing::Test {
protected:
    GeometryFixture() : mScene(mManager.CreateKVynScene()) {
        mNode = mManager.CreateKVynNode("Body");
        mMesh = mManager.CreateKVynMesh();
        mNode->SetNodeAttribute(mMesh);
        mScene->GetRootNode()->AddChild(mNode);
        // CreateLayer returns an index and GetLayer turns it into the pointer.
        mLayer = mMesh->GetLayer(mMesh->CreateLayer());
        mElement = new KVynLayerElementMaterial;
        mLayer->SetMaterials(mElement);
        for (int i = 0; i < 3; ++i) mMaterials[i] = mManager.CreateKVynMaterial(("M" + std::to_string(i)).c_str());
    }

    // A material counts as connected when its property handler is a source of the node's handler;
    // the link runs between the two handlers and not between the objects themselves.
    bool Connected(KVynMaterial* pMaterial) {
        return mNode->GetPropertyHandler()->IsConnectedSrc(pMaterial->GetPropertyHandler());
    }

    KVynSdkManager mManager;
    KVynScene* mScene;
    KVynNode* mNode;
    KVynMesh* mMesh;
    KVynLayer* mLayer;
    KVynLayerElementMaterial* mElement;
    KVynMaterial* mMaterials[3];
};

TEST_F(GeometryFixture, ConnectMaterialsFromIndexToDirect) {
    mElement->referenceMode = KVynLayerElement::kIndexToDirect;
    mElement->directArray.Add(mMaterials[0]);
    mElement->directArray.Add(nullptr);  // skipped, not read
    mElement->directArray.Add(mMaterials[1]);
    // The direct array holds three entries, so 0, 1 and 2 are in range, and 1 stays although its
    // entry is null. The others, 3, 7, -1 and -5, become -1. The array keeps its seven entries,
    // since positions in it carry meaning and are rewritten in place.
    int const lIndexes[] = {0, 1, 2, 3, 7, -1, -5};
    for (int lIndex : lIndexes) mElement->indexArray.Add(lIndex);
    mScene->ConnectMaterials();
    mScene->ConnectMaterials();  // connects nothing twice
    EXPECT_TRUE(Connected(mMaterials[0]));
    EXPECT_TRUE(Connected(mMaterials[1]));
    // Registered with the manager but absent from the direct array, so it stays unconnected.
    EXPECT_FALSE(Connected(mMaterials[2]));
    int const lExpected[] = {0, 1, 2, -1, -1, -1, -1};
    ASSERT_EQ(7, mElement->indexArray.GetCount());
    for (int i = 0; i < 7; ++i) EXPECT_EQ(lExpected[i], mElement->indexArray[i]) << i;
}

TEST_F(GeometryFixture, DirectArraysFromConnectionsRemapEachIndexOnce) {
    for (KVynMaterial* lMaterial : mMaterials) mNode->GetPropertyHandler()->ConnectSrc(lMaterial->GetPropertyHandler());
    // Two entries already there: source 0 lands at 2, source 2 at 3; the
    // entry remapped to 2 must not be taken for source 2.
    KVynMaterial* lKept = mManager.CreateKVynMaterial("Kept");
    mElement->referenceMode = KVynLayerElement::kIndexToDirect;
    mElement->directArray.Add(lKept);
    mElement->directArray.Add(lKept);
    mElement->indexArray.Add(0);
    mElement->indexArray.Add(2);
    // The index array holds source numbers before this call and positions in the direct array
    // after it. Only sources in use are appended: no index names source 1, so the array grows from
    // two entries to four and not five. Replacing values one after another in place would turn 0
    // into 2 and then that 2 into 3.
    mScene->BuildMaterialLayersDirectArray();
    ASSERT_EQ(4, mElement->directArray.GetCount());
    EXPECT_EQ(mMaterials[0], mElement->directArray[2]);
    EXPECT_EQ(mMaterials[2], mElement->directArray[3]);
    EXPECT_EQ(2, mElement->indexArray[0]);
    EXPECT_EQ(3, mElement->indexArray[1]);

    // Direct mode tops the array up to the source count.
    KVynLayerElementMaterial* lDirect = new KVynLayerElementMaterial;
    lDirect->referenceMode = KVynLayerElement::kDirect;
    lDirect->directArray.Add(mMaterials[0]);
    mMesh->GetLayer(mMesh->CreateLayer())->SetMaterials(lDirect);
    // The checks on mElement come before this second call, because it works on the whole scene and
    // not on one layer.
    mScene->BuildMaterialLayersDirectArray();
    // The array started with the first of three sources, so two are added and the first is not
    // repeated. Source order is kept, which puts the third material at index 2.
    ASSERT_EQ(3, lDirect->directArray.GetCount());
    EXPECT_EQ(mMaterials[2], lDirect->directArray[2]);
}

TEST_F(GeometryFixture, ClusterNamesAreMadeUniqueAndLinksComeBack) {
    KVynNode* lArm = mManager.CreateKVynNode("Arm");
    // The same name as lArm on purpose: cluster names are derived from the link's node, so the two
    // would clash.
    KVynNode* lOtherArm = mManager.CreateKVynNode("Arm");
    mScene->GetRootNode()->AddChild(lArm);
    KVynLink* lFirst = mManager.CreateKVynLink();
    lFirst->SetLink(lArm);
    lFirst->SetAssociateModel(mNode);
    KVynLink* lSecond = mManager.CreateKVynLink();
    lSecond->SetLink(lOtherArm);
    KVynLink* lNoNode = mManager.CreateKVynLink();
    mMesh->AddLink(lFirst);
    mMesh->AddLink(lNoNode);
    mMesh->AddLink(lSecond);
    // The mesh gets one skin, named after its node, and one cluster for each link that has a node.
    // lNoNode is passed over, so three links give two clusters. The second "Arm" gets the suffix "
    // 1" to keep its name unique.
    mScene->BuildKVynDeformerFromKVynLink();
    ASSERT_EQ(1, mScene->GetDeformerCount(KVynDeformer::eSkin));
    EXPECT_STREQ("Deformer::Skin Body", mScene->GetDeformer(0, KVynDeformer::eSkin)->GetName());
    ASSERT_EQ(2, mScene->GetDeformerCount(KVynDeformer::eCluster));
    EXPECT_STREQ("SubDeformer::Cluster Arm", mScene->GetDeformer(0, KVynDeformer::eCluster)->GetName());
    EXPECT_STREQ("SubDeformer::Cluster Arm 1", mScene->GetDeformer(1, KVynDeformer::eCluster)->GetName());
    EXPECT_NE(nullptr, mScene->GetDeformer("SubDeformer::Cluster Arm 1"));

    // Back to links: one per cluster, with its link node and model.
    int const lBefore = mMesh->GetLinkCount();
    mScene->BuildKVynLinkFromKVynDeformer();
    ASSERT_EQ(lBefore + 2, mMesh->GetLinkCount());
    EXPECT_EQ(lArm, mMesh->GetLink(lBefore)->GetLink());
    EXPECT_EQ(mNode, mMesh->GetLink(lBefore)->GetAssociateModel());
    EXPECT_EQ(lOtherArm, mMesh->GetLink(lBefore + 1)->GetLink());
    // lSecond had no associate model, and null survives the round trip.
    EXPECT_EQ(nullptr, mMesh->GetLink(lBefore + 1)->GetAssociateModel());

    // A second pass names past what is there.
    mScene->BuildKVynDeformerFromKVynLink();
    // "Cluster Arm" and "Cluster Arm 1" are taken by the first pass, so the numbering goes on at
    // 2.
    EXPECT_NE(nullptr, mScene->GetDeformer("SubDeformer::Cluster Arm 2"));

    mScene->RemoveKVynDeformers();
    EXPECT_EQ(0, mScene->GetDeformerCount());
}

TEST(KVynSceneCharacters, CreatorsPrefixAndIgnoreBadIndexes) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    // The creators return the new object's index and not a pointer, so each object is fetched by
    // that index for the check.
    EXPECT_EQ(0, lScene->CreateMarkerSet(""));
    EXPECT_STREQ("MarkerSet::Name", lScene->GetMarkerSet(0)->GetName());
    // Indexes past the end or below zero are ignored, so the single marker set stays.
    lScene->DestroyMarkerSet(5);
    lScene->DestroyMarkerSet(-1);
    EXPECT_EQ(1, lScene->GetMarkerSetCount());
    EXPECT_EQ(nullptr, lScene->GetMarkerSet(1));
    EXPECT_EQ(0, lScene->CreateActor("Model::Walker"));
    // Actors and characters share the "Constraint::" prefix, which replaces the given "Model::".
    EXPECT_STREQ("Constraint::Walker", lScene->GetActor(0)->GetName());
    EXPECT_EQ(0, lScene->CreateCharacter("Hero"));
    // Duplicate names are accepted and, unlike cluster names, get no suffix. The index is what
    // tells the two apart.
    EXPECT_EQ(1, lScene->CreateCharacter("Hero"));
    EXPECT_STREQ("Constraint::Hero", lScene->GetCharacter(1)->GetName());
    EXPECT_EQ(0, lScene->CreateControlSetPlug("Rig"));
    EXPECT_STREQ("ControlSetPlug::Rig", lScene->GetControlSetPlug(0)->GetName());
    EXPECT_EQ(0, lScene->CreateCharacterPose("Stand"));
    EXPECT_STREQ("Pose::Stand", lScene->GetCharacterPose(0)->GetName());
    lScene->DestroyCharacter(0);
    EXPECT_EQ(1, lScene->GetCharacterCount());
    lScene->DestroyMarkerSet(0);
    EXPECT_EQ(0, lScene->GetMarkerSetCount());
    lScene->Clear();
    // Counts cannot be negative, so a zero sum means that each of the four is zero. Marker sets
    // are left out because the only one was destroyed before Clear.
    EXPECT_EQ(0, lScene->GetCharacterCount() + lScene->GetActorCount() + lScene->GetControlSetPlugCount() +
                     lScene->GetCharacterPoseCount());
}

}  // namespace
