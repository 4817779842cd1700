// Marker: property values, channels by type in every take, channel
// defaults by type, and what a copy leaves alone.
#include <gtest/gtest.h>

#include "attributes/kvynmarker.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

using namespace vynsdk_400;

namespace {

// Looks at a fresh marker through its own getters, then through the property list and the handler,
// and ends with writes that lose one component.
TEST(Marker, NewMarkerValuesAndProperties) {
    KVynSdkManager lManager;
    KVynMarker lMarker(lManager);
    EXPECT_EQ(lMarker.GetType(), KVynMarker::eStandard);
    EXPECT_EQ(lMarker.GetLook(), KVynMarker::eCube);
    EXPECT_DOUBLE_EQ(lMarker.GetSize(), 100.0);
    EXPECT_EQ(lMarker.GetColor(), KVynColor(1.0, 0.0, 0.0, 1.0));
    EXPECT_FALSE(lMarker.GetShowLabel());
    EXPECT_EQ(lMarker.GetIKPivot(), KVynVector4(0.0, 0.0, 0.0, 1.0));
    EXPECT_DOUBLE_EQ(lMarker.GetIKPivot()[3], 1.0);

    KArrayTemplate<KProperty*> lList;
    lMarker.FillPropertyList(&lList);
    char const* const kNames[] = {"Look", "Size", "Color", "ShowLabel", "IKPivot"};
    // Stops the test on a wrong count, because the loop below indexes entries 0 to 4 and must not
    // read past a shorter list.
    ASSERT_EQ(lList.GetCount(), 5);
    kPropertyType const kTypes[] = {kPropertyTypeEnum, kPropertyTypeDouble, kPropertyTypeColorRGB,
                                    kPropertyTypeBool, kPropertyTypeVector3D};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(lList[i]->GetPropertyName(), kNames[i]);
        EXPECT_EQ(lList[i]->GetPropertyType(), kTypes[i]) << kNames[i];
    }
    // The argument picks an enum entry, not the current value: the marker still looks like a cube,
    // yet entry 1 answers "Hard Cross".
    EXPECT_STREQ(lList[0]->GetValueAsString(1), "Hard Cross");

    KVynMarkerProperties* lSet = lMarker.GetPropertyHandler();
    char const* const kLooks[] = {"Cube", "Hard Cross", "Light Cross", "Sphere"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(lSet->LookAsString(i), kLooks[i]);
    // The nearest values on both sides of the range 0 to 3 answer null, so a caller has to check
    // before using the result as a string.
    EXPECT_EQ(lSet->LookAsString(4), nullptr);
    EXPECT_EQ(lSet->LookAsString(-1), nullptr);
    EXPECT_GT(KVynMarkerProperties::ClassId, 0);
    EXPECT_EQ(lSet->GetClassId(), KVynMarkerProperties::ClassId);
    EXPECT_TRUE(lSet->Is(KObject::ClassId));

    // The alpha and the fourth pivot component are not kept.
    lMarker.SetColor(KVynColor(0.1, 0.2, 0.3, 0.5));
    EXPECT_EQ(lMarker.GetColor(), KVynColor(0.1, 0.2, 0.3, 1.0));
    KVynColor lRead;
    lMarker.GetDefaultColor(lRead);
    EXPECT_EQ(lRead, KVynColor(0.1, 0.2, 0.3, 1.0));
    lMarker.SetIKPivot(KVynVector4(1.0, 2.0, 3.0, 7.0));
    KVynVector4 const lPivot = lMarker.GetIKPivot();
    EXPECT_DOUBLE_EQ(lPivot[2], 3.0);
    EXPECT_DOUBLE_EQ(lPivot[3], 1.0);
    // Size was never written, so the colour and pivot writes must leave the handler's 100 in
    // place.
    EXPECT_DOUBLE_EQ(lSet->Size.Get(), 100.0);
}

// Every take of the node swaps its channels with the type.
TEST(Marker, TypeChangeSwapsChannelsInEveryTake) {
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Dot");
    ASSERT_NE(lNode, nullptr);
    ASSERT_NE(lNode->CreateTakeNode("Walk"), nullptr);
    ASSERT_NE(lNode->CreateTakeNode("Run"), nullptr);
    KVynMarker* lMarker = new KVynMarker(lManager);
    // The type is set before the marker is attached, so attaching must itself give the existing
    // takes their occlusion channel.
    lMarker->SetType(KVynMarker::eOptical);
    lNode->SetNodeAttribute(lMarker);
    // The loop has to cover the default take as well as Walk and Run: nothing else writes the 0.5
    // that GetDefaultOcclusion reads afterwards.
    for (int i = 0; i < lNode->GetTakeNodeCount(); ++i) {
        KVynTakeNode* lTake = lNode->GetTakeNode(i);
        ASSERT_NE(lTake->GetOcclusion(), nullptr);
        lTake->GetOcclusion()->SetValue(0.5f);
    }
    EXPECT_DOUBLE_EQ(lMarker->GetDefaultOcclusion(), 0.5);

    // Changing the type while attached drops the occlusion curve from the takes and adds two reach
    // curves starting at 0, without detaching the marker.
    lMarker->SetType(KVynMarker::eIK_Effector);
    EXPECT_EQ(lMarker->GetNode(), lNode);
    for (int i = 0; i < lNode->GetTakeNodeCount(); ++i) {
        SCOPED_TRACE(i);
        KVynTakeNode* lTake = lNode->GetTakeNode(i);
        EXPECT_EQ(lTake->GetOcclusion(), nullptr);
        ASSERT_NE(lTake->GetIKReachTranslation(), nullptr);
        ASSERT_NE(lTake->GetIKReachRotation(), nullptr);
        EXPECT_FLOAT_EQ(lTake->GetIKReachTranslation()->GetValue(), 0.0f);
        EXPECT_FLOAT_EQ(lTake->GetIKReachRotation()->GetValue(), 0.0f);
    }
    // Same type again: the channels stay as they are.
    lNode->GetDefaultTakeNode()->GetIKReachRotation()->SetValue(2.0f);
    // Rebuilt channels would start at 0 again, so the 2.0 surviving shows that setting an
    // unchanged type does not rebuild them.
    lMarker->SetType(KVynMarker::eIK_Effector);
    EXPECT_DOUBLE_EQ(lMarker->GetDefaultIKReachRotation(), 2.0);

    // A plain marker has none of them.
    lMarker->SetType(KVynMarker::eFK_Effector);
    for (int i = 0; i < lNode->GetTakeNodeCount(); ++i) {
        KVynTakeNode* lTake = lNode->GetTakeNode(i);
        EXPECT_EQ(lTake->GetIKReachTranslation(), nullptr);
        EXPECT_EQ(lTake->GetOcclusion(), nullptr);
    }
    // The marker came from new and is deleted by hand here. It is detached first so that the node
    // no longer refers to it, and the node goes last.
    lNode->SetNodeAttribute(nullptr);
    delete lMarker;
    lManager.DestroyKVynNode(lNode);
}

// Follows one marker from detached to IK effector to optical. A default is kept just while the
// marker sits on a node and its type has that channel; otherwise the write is dropped and the read
// gives 0.
TEST(Marker, ChannelDefaultsOnlyForTheirType) {
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Effector");
    ASSERT_NE(lNode, nullptr);
    KVynMarker* lMarker = new KVynMarker(lManager);

    // Detached: reads 0, stores nothing, does not fail.
    lMarker->SetType(KVynMarker::eIK_Effector);
    lMarker->SetDefaultIKReachTranslation(3.0);
    EXPECT_DOUBLE_EQ(lMarker->GetDefaultIKReachTranslation(), 0.0);

    lNode->SetNodeAttribute(lMarker);
    lMarker->SetDefaultIKReachTranslation(30.0);
    lMarker->SetDefaultIKReachRotation(40.0);
    EXPECT_DOUBLE_EQ(lMarker->GetDefaultIKReachTranslation(), 30.0);
    EXPECT_DOUBLE_EQ(lMarker->GetDefaultIKReachRotation(), 40.0);
    // Reads the curve itself, to show that the setter wrote into the default take and not into a
    // value held by the marker alone.
    EXPECT_FLOAT_EQ(lNode->GetDefaultTakeNode()->GetIKReachRotation()->GetValue(), 40.0f);
    // An IK effector has no occlusion.
    lMarker->SetDefaultOcclusion(1.0);
    EXPECT_DOUBLE_EQ(lMarker->GetDefaultOcclusion(), 0.0);

    // The swap takes the reach channels away, so neither the earlier 40 nor the 5 written next can
    // be read back.
    lMarker->SetType(KVynMarker::eOptical);
    lMarker->SetDefaultIKReachRotation(5.0);
    EXPECT_DOUBLE_EQ(lMarker->GetDefaultIKReachRotation(), 0.0);
    lMarker->SetDefaultOcclusion(0.25);
    EXPECT_DOUBLE_EQ(lMarker->GetDefaultOcclusion(), 0.25);
    lNode->SetNodeAttribute(nullptr);
    delete lMarker;
    lManager.DestroyKVynNode(lNode);
}

// Every source value differs from the target's starting value, size 3 against 100 for example, so
// a field that was copied can be told from one that was left alone. Type and pivot must keep the
// target's own values.
TEST(Marker, CopyLeavesTypeAndPivot) {
    KVynSdkManager lManager;
    KVynMarker lSource(lManager), lTarget(lManager);
    lSource.SetType(KVynMarker::eOptical);
    lSource.SetLook(KVynMarker::eSphere);
    lSource.SetSize(3.0);
    lSource.SetColor(KVynColor(0.0, 1.0, 0.0, 1.0));
    lSource.SetShowLabel(true);
    lSource.SetIKPivot(KVynVector4(4.0, 5.0, 6.0, 1.0));
    lTarget = lSource;
    EXPECT_EQ(lTarget.GetType(), KVynMarker::eStandard);
    EXPECT_EQ(lTarget.GetIKPivot(), KVynVector4(0.0, 0.0, 0.0, 1.0));
    EXPECT_EQ(lTarget.GetLook(), KVynMarker::eSphere);
    EXPECT_DOUBLE_EQ(lTarget.GetSize(), 3.0);
    EXPECT_EQ(lTarget.GetColor(), KVynColor(0.0, 1.0, 0.0, 1.0));
    EXPECT_TRUE(lTarget.GetShowLabel());
}

}  // namespace
