// Light: its property set, defaults before and after attaching, channels,
// and the gobo's use count in the node's entity.
#include <gtest/gtest.h>

#include <cstring>

#include "attributes/kvynentity.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynlight.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

using namespace vynsdk_400;

namespace {

// Puts a node under the entity's root and creates a light and a gobo that are not attached yet.
// Each test decides when the light joins the node, which is the step that creates the channels and
// starts the gobo counting.
struct LightFixture : ::testing::Test {
    LightFixture() : mEntity(mManager) {
        mNode = mManager.CreateKVynNode("Lamp");
        mEntity.GetRootNode()->AddChild(mNode);
        mLight = mManager.CreateKVynLight();
        mGobo = mManager.CreateKVynGobo("Pattern");
    }
    // A gobo without any use in the entity counts as 0, so this can be asked before a gobo was
    // ever set.
    int Uses(KVynGobo* pGobo) const { return mEntity.GetGoboUseCount(pGobo); }
    // Must stay declared before mEntity: members are initialised in declaration order, and the
    // entity's constructor takes the manager.
    KVynSdkManager mManager;
    KVynEntity mEntity;
    KVynNode* mNode;
    KVynLight* mLight;
    KVynGobo* mGobo;
};

TEST(KVynLight, PropertySetListAndValuesOfANewLight) {
    KVynSdkManager lManager;
    KVynLight lLight(lManager);
    KArrayTemplate<KProperty*> lList;
    lLight.FillPropertyList(&lList);
    // The list order is part of the check. The first two are plain settings; the four from index 2
    // on are animatable and become the curve channels once the light is attached.
    char const* const lNames[] = {"LightType", "CastLightOnObject", "Color", "Intensity", "Cone angle", "Fog"};
    ASSERT_EQ(lList.GetCount(), 6);
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(lList[i], nullptr);
        EXPECT_STREQ(lList[i]->GetPropertyName(), lNames[i]);
        bool const lAnimatable = (lList[i]->GetPropertyInfo()->GetFlags() & KPropertyInfo::kFlagAnimatable) != 0;
        EXPECT_EQ(lAnimatable, i >= 2) << lNames[i];
    }
    EXPECT_EQ(lLight.GetLightType(), KVynLight::ePoint);
    EXPECT_TRUE(lLight.GetCastLight());
    EXPECT_EQ(lList[0]->AsInteger(), 0);
    EXPECT_EQ(lList[1]->AsInteger(), 1);
    EXPECT_EQ(lList[0]->GetPropertyType(), kPropertyTypeEnum);
    // The member properties reach the light's own accessors.
    EXPECT_TRUE(lList[0]->SetInteger(2));
    EXPECT_EQ(lLight.GetLightType(), KVynLight::eSpot);
    lLight.SetCastLight(false);
    EXPECT_EQ(lList[1]->AsInteger(), 0);
    lLight.SetLightType(KVynLight::ePoint);
    lLight.SetCastLight(true);
    // The colours start at 0 so that the expected 1.0 can only come from the getter, and the odd
    // alpha of 0.25 shows whether the getter writes to it.
    KVynColor lColor(0.0, 0.0, 0.0, 0.25);
    lLight.GetDefaultColor(lColor);
    EXPECT_DOUBLE_EQ(lColor.mRed, 1.0);
    EXPECT_DOUBLE_EQ(lColor.mGreen, 1.0);
    EXPECT_DOUBLE_EQ(lColor.mBlue, 1.0);
    EXPECT_DOUBLE_EQ(lColor.mAlpha, 0.25);  // untouched
    EXPECT_DOUBLE_EQ(lLight.GetDefaultIntensity(), 100.0);
    EXPECT_DOUBLE_EQ(lLight.GetDefaultConeAngle(), 45.0);
    EXPECT_DOUBLE_EQ(lLight.GetDefaultFog(), 50.0);
    EXPECT_DOUBLE_EQ(lLight.GetProperties()->Intensity->AsDouble(), 100.0);

    KVynLightProperties* lSet = lLight.GetProperties();
    EXPECT_STREQ(lSet->LightTypeAsString(0), "Point Light");
    EXPECT_STREQ(lSet->LightTypeAsString(1), "Infinite Light");
    EXPECT_STREQ(lSet->LightTypeAsString(2), "Spot Light");
    // Indexes outside 0 to 2 give null instead of a fallback word, so a caller can walk the names
    // until null.
    EXPECT_EQ(lSet->LightTypeAsString(3), nullptr);
    EXPECT_EQ(lSet->LightTypeAsString(-1), nullptr);
    EXPECT_STREQ(lSet->GetClassIdName(), "KVynLightProperties");
    // A null list is accepted; returning from the call is the whole check.
    lLight.FillPropertyList(nullptr);
}

TEST_F(LightFixture, AttachSeedsTheCurvesWithTheLightsSettings) {
    // Intensity, fog and colour are changed before the light has a node, while the cone angle is
    // left alone. After attaching, the first three must keep their new values and the cone angle
    // its 45.
    mLight->SetDefaultIntensity(20.0);
    mLight->SetDefaultFog(7.0);
    KVynColor lRed(0.5, 0.0, 0.0, 1.0);
    mLight->SetDefaultColor(lRed);
    mNode->SetNodeAttribute(mLight);
    // The values set before attaching are kept, curves and properties alike.
    EXPECT_DOUBLE_EQ(mLight->GetDefaultIntensity(), 20.0);
    EXPECT_DOUBLE_EQ(mLight->GetDefaultFog(), 7.0);
    EXPECT_DOUBLE_EQ(mLight->GetDefaultConeAngle(), 45.0);
    KVynColor lColor;
    mLight->GetDefaultColor(lColor);
    EXPECT_DOUBLE_EQ(lColor.mRed, 0.5);
    EXPECT_DOUBLE_EQ(lColor.mGreen, 0.0);
    // Reads the curve straight from the take node, because the light's getter alone would not show
    // whether the value came from the curve or from the property.
    EXPECT_DOUBLE_EQ(mNode->GetDefaultTakeNode()->GetLightIntensity()->GetValue(), 20.0);
    EXPECT_DOUBLE_EQ(mLight->GetProperties()->Intensity->AsDouble(), 20.0);
    EXPECT_DOUBLE_EQ(mLight->GetProperties()->Fog->AsDouble(), 7.0);

    // Attached: the curve and the property both take the new value.
    mLight->SetDefaultConeAngle(30.0);
    EXPECT_DOUBLE_EQ(mLight->GetDefaultConeAngle(), 30.0);
    EXPECT_DOUBLE_EQ(mLight->GetProperties()->ConeAngle->AsDouble(), 30.0);
    EXPECT_DOUBLE_EQ(mNode->GetDefaultTakeNode()->GetLightConeAngle()->GetValue(), 30.0);

    // A later take starts as a copy of the default take.
    KVynTakeNode* lTake = mNode->CreateTakeNode("Take 001");
    ASSERT_NE(lTake, nullptr);
    ASSERT_NE(lTake->GetLightConeAngle(), nullptr);
    EXPECT_DOUBLE_EQ(lTake->GetLightConeAngle()->GetValue(), 30.0);
}

TEST_F(LightFixture, DetachRemovesTheFourChannels) {
    KVynTakeNode* lSecond = mNode->CreateTakeNode("Take 001");
    ASSERT_NE(lSecond, nullptr);
    // Taken from the default take before attaching and used as the base for both takes, so the two
    // must start with the same number of children.
    int const lBefore = mNode->GetDefaultTakeNode()->GetKFCurveNode()->GetCount();
    // The second take already exists here, so attaching has to add the channels to both takes and
    // not just to the default one.
    mNode->SetNodeAttribute(mLight);
    for (KVynTakeNode* lTake : {mNode->GetDefaultTakeNode(), lSecond}) {
        KFCurveNode* lRoot = lTake->GetKFCurveNode();
        // Four children, not six: the colour is a single child of the root, with its components,
        // such as the blue curve read below, inside it.
        EXPECT_EQ(lRoot->GetCount(), lBefore + 4);
        ASSERT_NE(lTake->GetColorB(), nullptr);
        ASSERT_NE(lTake->GetLightFog(), nullptr);
        EXPECT_DOUBLE_EQ(lTake->GetColorB()->GetValue(), 1.0);
    }
    // A null attribute detaches the light without destroying it; mLight is still read afterwards.
    mNode->SetNodeAttribute(nullptr);
    EXPECT_EQ(mLight->GetNode(), nullptr);
    for (KVynTakeNode* lTake : {mNode->GetDefaultTakeNode(), lSecond}) {
        KFCurveNode* lRoot = lTake->GetKFCurveNode();
        EXPECT_EQ(lRoot->GetCount(), lBefore);
        // Find gives a negative index when no child has the name.
        for (char const* lName : {"Color", "Intensity", "Cone angle", "Fog"}) EXPECT_LT(lRoot->Find(lName), 0) << lName;
    }
    // Detached again: the getters read the properties.
    EXPECT_DOUBLE_EQ(mLight->GetDefaultIntensity(), 100.0);
}

TEST_F(LightFixture, GoboUseCountsFollowTheLight) {
    mNode->SetNodeAttribute(mLight);
    // One SetGobo call with the result and the use count expected right after it. mGobo is also
    // what GetGobo must return, so a null there means the light holds none.
    struct Step {
        char const* mWhat;
        KVynGobo* mGobo;
        bool mResult;
        int mUses;
    };
    // The steps run on one light and each starts from the state the previous one left, so their
    // order matters. The count goes 1, 1, 0, 0, 1: setting the same gobo again adds no use, and a
    // second null releases nothing.
    Step const lSteps[] = {
        {"first set", mGobo, true, 1},
        {"same gobo again", mGobo, true, 1},
        {"null releases", nullptr, true, 0},
        {"null twice", nullptr, true, 0},
        {"set back", mGobo, true, 1},
    };
    for (Step const& lStep : lSteps) {
        SCOPED_TRACE(lStep.mWhat);
        EXPECT_EQ(mLight->SetGobo(lStep.mGobo), lStep.mResult);
        EXPECT_EQ(mLight->GetGobo(), lStep.mGobo);
        EXPECT_EQ(Uses(mGobo), lStep.mUses);
    }
    // A different gobo of the same name is refused: no gobo is kept.
    KVynGobo* lClash = mManager.CreateKVynGobo("Pattern");
    KVynLight* lOther = mManager.CreateKVynLight();
    KVynNode* lOtherNode = mManager.CreateKVynNode("Lamp2");
    mEntity.GetRootNode()->AddChild(lOtherNode);
    lOtherNode->SetNodeAttribute(lOther);
    // The last step left mGobo registered under the name "Pattern", so the entity refuses another
    // object with that name. The refused gobo gets no use, and the light ends up with null.
    EXPECT_FALSE(lOther->SetGobo(lClash));
    EXPECT_EQ(lOther->GetGobo(), nullptr);
    EXPECT_EQ(Uses(lClash), 0);

    // Copying onto an attached light registers the gobo for that light.
    *lOther = *mLight;
    EXPECT_EQ(lOther->GetGobo(), mGobo);
    // One use for each of the two attached lights that hold the gobo.
    EXPECT_EQ(Uses(mGobo), 2);
    *lOther = *lOther;
    // Self-assignment must neither add a use nor drop the one the light already has.
    EXPECT_EQ(Uses(mGobo), 2);

    // Detaching releases one use each; attaching takes it again.
    mNode->SetNodeAttribute(nullptr);
    // Detaching gives back the light's use but not its gobo pointer, which is why attaching again
    // can restore the count. From here it goes 1, 2, and then 0 once both lights are detached.
    EXPECT_EQ(Uses(mGobo), 1);
    EXPECT_EQ(mLight->GetGobo(), mGobo);
    mNode->SetNodeAttribute(mLight);
    EXPECT_EQ(Uses(mGobo), 2);
    lOtherNode->SetNodeAttribute(nullptr);
    mNode->SetNodeAttribute(nullptr);
    EXPECT_EQ(Uses(mGobo), 0);
    // With the last use gone the gobo leaves the entity's list altogether; it does not stay there
    // with a count of 0.
    EXPECT_EQ(mEntity.GetGoboCount(), 0);
}

TEST(KVynLight, UnattachedLightKeepsItsGoboWithoutAnEntity) {
    KVynSdkManager lManager;
    KVynLight lLight(lManager);
    KVynGobo* lGobo = lManager.CreateKVynGobo("G");
    // With no node there is no entity to register with, so setting, copying and clearing work on
    // the light's own pointer alone.
    EXPECT_TRUE(lLight.SetGobo(lGobo));
    EXPECT_EQ(lLight.GetGobo(), lGobo);
    KVynLight lCopy(lManager);
    lCopy = lLight;
    EXPECT_EQ(lCopy.GetGobo(), lGobo);
    EXPECT_TRUE(lLight.SetGobo(nullptr));
    EXPECT_EQ(lLight.GetGobo(), nullptr);
}

}  // namespace
