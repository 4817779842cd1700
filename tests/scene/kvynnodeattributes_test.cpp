/*
 * Checks how a node behaves with the library's real attribute kinds, and how a character's slot
 * follows the life of its node. The first test puts one attribute after another on a single node
 * and reads the typed getters and take modes after each change. The second links a node to a
 * character, destroys the node and looks at the slot.
 */
#include <gtest/gtest.h>

#include "attributes/kvyncamera.h"
#include "attributes/kvyngeometry.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynmesh.h"
#include "character/kvyncharacter.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

using namespace vynsdk_400;

TEST(KVynNodeAttributes, TypedGettersAndTakeModesOverKinds) {
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("A");
    // Made directly: the kinds' own behaviour is not under test here.
    KVynCamera* lCamera = new KVynCamera(lManager);
    // The test owns these objects and deletes them itself, since attaching one to a node does not
    // hand it over.
    KVynMesh* lMesh = new KVynMesh(lManager);
    KVynMarker* lMarker = new KVynMarker(lManager);
    KVynLight* lLight = new KVynLight(lManager);

    lNode->SetNodeAttribute(lCamera);
    EXPECT_EQ(lCamera, lNode->GetCamera());
    EXPECT_EQ(nullptr, lNode->GetGeometry());
    EXPECT_EQ(nullptr, lNode->GetMesh());
    EXPECT_EQ(KVynNode::eOneTake, lNode->GetMultiTakeMode());
    EXPECT_STREQ("Camera", lNode->GetTypeName().ToChars());

    EXPECT_EQ(lCamera, lNode->SetNodeAttribute(lMesh));
    EXPECT_EQ(lMesh, lNode->GetMesh());
    // A mesh answers to both getters, with the same object.
    EXPECT_EQ(lMesh, lNode->GetGeometry());
    EXPECT_EQ(nullptr, lNode->GetCamera());
    EXPECT_EQ(KVynNode::eMultiTake, lNode->GetMultiTakeMode());
    EXPECT_FALSE(lNode->GetMultiLayer());
    EXPECT_EQ(nullptr, lNode->GetDefaultTakeNode()->GetShapeChannel(lMesh, 0));
    // The mesh has no shape, so the lookup fails with an error code, not just a null result.
    EXPECT_EQ(KVynTakeNode::eCurveNotFound, lNode->GetDefaultTakeNode()->GetLastErrorID());
    EXPECT_EQ(nullptr, lNode->GetDefaultTakeNode()->GetShapeChannel(nullptr, 0));

    lMarker->SetType(KVynMarker::eIK_Effector);
    lNode->SetNodeAttribute(lMarker);
    EXPECT_EQ(lMarker, lNode->GetMarker());
    EXPECT_TRUE(lNode->GetMultiLayer());
    EXPECT_EQ(KVynNode::eMultiTake, lNode->GetMultiTakeMode());
    // The marker comes off before its type changes, so the modes below are read after a fresh
    // attachment.
    lNode->SetNodeAttribute(nullptr);
    lMarker->SetType(KVynMarker::eOptical);
    lNode->SetNodeAttribute(lMarker);
    EXPECT_FALSE(lNode->GetMultiLayer());
    EXPECT_EQ(KVynNode::eOneTake, lNode->GetMultiTakeMode());

    lNode->SetNodeAttribute(lLight);
    EXPECT_EQ(lLight, lNode->GetLight());
    EXPECT_EQ(KVynNode::eOneTake, lNode->GetMultiTakeMode());
    // An attribute deleted while attached leaves the node without.
    delete lLight;
    EXPECT_EQ(nullptr, lNode->GetNodeAttribute());
    // Without an attribute the node is back at the mode of a new one.
    EXPECT_EQ(KVynNode::eMultiTake, lNode->GetMultiTakeMode());
    delete lCamera;
    delete lMesh;
    delete lMarker;
}

TEST(KVynNodeAttributes, DestroyedNodeEmptiesTheCharacterSlot) {
    KVynSdkManager lManager;
    KVynCharacter lCharacter(lManager, "Constraint::C");
    KVynNode* lNode = lManager.CreateKVynNode("Hips");
    KVynCharacterLink lLink;
    lLink.mNode = lNode;
    ASSERT_TRUE(lCharacter.SetCharacterLink(1, lLink, false));
    // Setting the slot on the character also added the matching record to the node, at index 0.
    EXPECT_EQ(0, lNode->FindCharacterLink(&lCharacter, 0, 1, 0));
    // A record naming an id out of range is skipped, not written.
    lNode->AddCharacterLink(&lCharacter, 0, 500, 0);
    // Here the id is valid but the type is 7; this record must not disturb the clean-up either.
    lNode->AddCharacterLink(&lCharacter, 7, 1, 0);
    // Destroying the node goes through its records to empty the slots, so the character must still
    // be alive here.
    EXPECT_TRUE(lManager.DestroyKVynNode(lNode));
    KVynCharacterLink lAfter;
    lCharacter.GetCharacterLink(1, &lAfter);
    EXPECT_EQ(nullptr, lAfter.mNode);
}
