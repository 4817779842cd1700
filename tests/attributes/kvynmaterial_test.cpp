/*
 * Tests a material whose channel values live in two places: doubles in its property handler and
 * float curves in its take nodes. The default take is made when first reached, starts from the
 * property values and is tied to them from then on, so a write to its curves shows in the
 * properties. Other takes start from the same values but are not tied. On top of this the tests
 * cover clamping and scaling, lazily made properties, equality, assignment, file output and how a
 * connected material joins a scene's entity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "attributes/kvynentity.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmaterialproperties.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "tests/support/fieldtree.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;

namespace {

// Curves keep floats: compare against the float of the double.
double AsFloat(double pValue) { return static_cast<double>(static_cast<float>(pValue)); }

class MaterialTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, which is why the helpers below can
    // use mMaterial without a null check.
    void SetUp() override {
        mMaterial = mManager.CreateKVynMaterial("Red");
        ASSERT_NE(mMaterial, nullptr);
    }
    // Going through the handler does not reach the default take, so tests about a waiting take can
    // set values this way and still find it pending.
    KVynMaterialProperties& Set() { return *mMaterial->GetMaterialProperties(); }
    // Calling this is what makes a waiting default take and ties its curves. A test that needs the
    // take still pending must not call it earlier.
    KVynTakeNode* Default() { return mMaterial->GetDefaultTakeNode(); }

    KVynSdkManager mManager;
    KVynMaterial* mMaterial = nullptr;
};

// Checks the starting value of each listed channel three times over: in the default take's curve,
// in the property, and through the material's own getters.
TEST_F(MaterialTest, NewMaterialDefaultsInCurvesAndProperties) {
    EXPECT_STREQ(mMaterial->GetName(), "Material::Red");
    EXPECT_STREQ(mMaterial->GetShadingModel(), "phong");
    EXPECT_FALSE(mMaterial->GetMultiLayer());
    ASSERT_EQ(mMaterial->GetTakeNodeCount(), 1);

    // mValue is the raw channel value as the property holds it, so shininess stands at 6.4 on the
    // scale that ends at 128, not at the 0.05 the material's getter gives.
    struct Case {
        KVynMaterial::EChannel mChannel;
        double mValue;
    } const lCases[] = {{KVynMaterial::eEmissive, 0.0}, {KVynMaterial::eAmbient, 0.2},
                        {KVynMaterial::eDiffuse, 0.8},  {KVynMaterial::eSpecular, 0.2},
                        {KVynMaterial::eOpacity, 1.0},  {KVynMaterial::eReflectivity, 0.3},
                        {KVynMaterial::eShininess, 6.4}};
    KFCurveNode* lRoot = Default()->GetKFCurveNode();
    // Must hold before the loop, which uses the channel number as the index of the child node.
    ASSERT_EQ(lRoot->GetCount(), KVynMaterial::eChannelCount);
    for (Case const& lCase : lCases) {
        char const* lName = KVynMaterial::GetChannelName(lCase.mChannel);
        SCOPED_TRACE(lName);
        KFCurveNode* lNode = lRoot->Get(lCase.mChannel);
        ASSERT_NE(lNode, nullptr);
        EXPECT_STREQ(lNode->GetName(), lName);
        KProperty* lProperty = Set().GetChannelProperty(lCase.mChannel);
        ASSERT_NE(lProperty, nullptr);
        EXPECT_STREQ(lProperty->GetPropertyName(), lName);
        EXPECT_TRUE(lProperty->IsAnimated());
        EXPECT_TRUE(lProperty->GetPropertyInfo()->GetFlags() & KPropertyInfo::kFlagAnimatable);
        // Relies on the enum order: the colour channels come first and eSpecular is the last of
        // them. A channel added in the wrong place would be checked as the wrong kind.
        if (lCase.mChannel <= KVynMaterial::eSpecular) {
            EXPECT_EQ(lNode->GetDataType(), KDataTypeGet("Color"));
            EXPECT_EQ(lNode->GetLayerType(), 1);
            ASSERT_EQ(lNode->GetCount(), 3);
            char const* const lComponents[] = {"X", "Y", "Z"};
            for (int i = 0; i < 3; ++i) {
                KFCurve* lCurve = lNode->Get(i)->FCurveGet();
                EXPECT_STREQ(lNode->Get(i)->GetName(), lComponents[i]);
                ASSERT_NE(lCurve, nullptr);
                // Values such as 0.8 have no exact float, so the expected value is rounded the
                // same way the curve rounds it.
                EXPECT_EQ(lCurve->GetValue(), static_cast<float>(lCase.mValue));
                // Curve i is drawn in its own primary: X gives 1 0 0, Y gives 0 1 0 and Z gives 0
                // 0 1.
                for (int c = 0; c < 3; ++c) EXPECT_EQ(lCurve->GetColor()[c], c == i ? 1.0f : 0.0f);
            }
            KgeRGBVector const lColor = Set().GetChannelColor(lCase.mChannel);
            // The property keeps the double.
            EXPECT_EQ(lColor.mRed, lCase.mValue);
            EXPECT_EQ(lColor.mBlue, lCase.mValue);
        } else {
            EXPECT_EQ(lNode->GetDataType(), KDataTypeGet("Number"));
            // A number channel has no component nodes; its curve hangs on the channel node itself,
            // unlike a colour, whose three curves sit one level down.
            EXPECT_EQ(lNode->GetCount(), 0);
            KFCurve* lCurve = lNode->FCurveGet();
            ASSERT_NE(lCurve, nullptr);
            EXPECT_EQ(lCurve->GetValue(), static_cast<float>(lCase.mValue));
            EXPECT_EQ(lCurve->GetColor()[0], 0.75f);
            EXPECT_EQ(lCurve->GetColor()[1], 0.0f);
            EXPECT_EQ(Set().GetChannelNumber(lCase.mChannel), lCase.mValue);
        }
    }
    // Through the material's own scale.
    EXPECT_DOUBLE_EQ(mMaterial->GetDefaultShininess(), AsFloat(6.4) / 128.0);
    EXPECT_FLOAT_EQ(static_cast<float>(mMaterial->GetDefaultShininess()), 0.05f);
    EXPECT_FLOAT_EQ(static_cast<float>(mMaterial->GetDefaultOpacity()), 1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(mMaterial->GetDefaultReflectivity()), 0.3f);
    KVynColor lDiffuse = mMaterial->GetDiffuse();
    EXPECT_EQ(lDiffuse.mRed, AsFloat(0.8));
    // The channel has three curves and none for alpha, so the getter fills in 1.
    EXPECT_EQ(lDiffuse.mAlpha, 1.0);
}

// Runs each row through a setter, then checks the raw curve and the getter separately, so that a
// clamp on reading cannot hide a wrong stored value.
TEST_F(MaterialTest, ClampedDefaults) {
    struct Case {
        char const* mName;
        std::function<void(KVynMaterial&, double)> mSet;
        std::function<double(KVynMaterial&)> mGet;
        // Names the take's accessor for the curve under test, so one loop can serve all three
        // channels.
        KFCurve* (KVynTakeNode::*mCurve)();
        double mIn;
        // On the curve's scale, whereas mIn and mOut are on the material's. They differ for
        // shininess: 0.5 goes in, 64 is stored, 0.5 comes out.
        double mCurveValue;
        double mOut;
    };
    auto lSetOpacity = [](KVynMaterial& m, double v) { m.SetDefaultOpacity(v); };
    auto lGetOpacity = [](KVynMaterial& m) { return m.GetDefaultOpacity(); };
    auto lSetReflect = [](KVynMaterial& m, double v) { m.SetDefaultReflectivity(v); };
    auto lGetReflect = [](KVynMaterial& m) { return m.GetDefaultReflectivity(); };
    auto lSetShine = [](KVynMaterial& m, double v) { m.SetDefaultShininess(v); };
    auto lGetShine = [](KVynMaterial& m) { return m.GetDefaultShininess(); };
    // NaN compares false with everything, so a clamp built from plain comparisons can let it
    // through. The opacity row requires 0 to be stored.
    double const lNaN = std::numeric_limits<double>::quiet_NaN();
    // The rows go past both ends of each range. Shininess 2 would scale to 256 but must be stored
    // as 128 and read as 1; shininess -1 must be stored as 0.
    Case const lCases[] = {
        {"opacity 1.5", lSetOpacity, lGetOpacity, &KVynTakeNode::GetMaterialOpacity, 1.5, 1.0, 1.0},
        {"opacity -0.2", lSetOpacity, lGetOpacity, &KVynTakeNode::GetMaterialOpacity, -0.2, 0.0, 0.0},
        {"opacity 0.25", lSetOpacity, lGetOpacity, &KVynTakeNode::GetMaterialOpacity, 0.25, 0.25, 0.25},
        {"opacity NaN", lSetOpacity, lGetOpacity, &KVynTakeNode::GetMaterialOpacity, lNaN, 0.0, 0.0},
        {"reflectivity 1.5", lSetReflect, lGetReflect, &KVynTakeNode::GetMaterialReflectivity, 1.5, 1.0, 1.0},
        {"reflectivity -0.2", lSetReflect, lGetReflect, &KVynTakeNode::GetMaterialReflectivity, -0.2, 0.0, 0.0},
        {"shininess 0.5", lSetShine, lGetShine, &KVynTakeNode::GetMaterialShininess, 0.5, 64.0, 0.5},
        {"shininess 2", lSetShine, lGetShine, &KVynTakeNode::GetMaterialShininess, 2.0, 128.0, 1.0},
        {"shininess -1", lSetShine, lGetShine, &KVynTakeNode::GetMaterialShininess, -1.0, 0.0, 0.0},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        lCase.mSet(*mMaterial, lCase.mIn);
        KFCurve* lCurve = (Default()->*lCase.mCurve)();
        ASSERT_NE(lCurve, nullptr);
        EXPECT_EQ(lCurve->GetValue(), static_cast<float>(lCase.mCurveValue));
        EXPECT_EQ(lCase.mGet(*mMaterial), AsFloat(lCase.mOut));
    }
    // A curve beyond the scale (as a file may hold) reads back clamped.
    Default()->GetMaterialShininess()->SetValue(200.0f);
    // 200 / 128 is 1.5625, which the getter limits to 1. The next check shows that neither the
    // curve nor the tied property is corrected: the raw 200 stays.
    EXPECT_EQ(mMaterial->GetDefaultShininess(), 1.0);
    EXPECT_EQ(mMaterial->GetMaterialProperties()->Shininess.Get(), 200.0);
    Default()->GetMaterialShininess()->SetValue(-5.0f);
    EXPECT_EQ(mMaterial->GetShininess(), 0.0);
}

// Alpha is lost on the way in and is left to the caller on the way out, because a colour channel
// has just red, green and blue.
TEST_F(MaterialTest, ColourDefaultsIgnoreAlpha) {
    KVynColor const lColor(0.1, 0.4, 0.7, 0.3);
    mMaterial->SetDefaultAmbientColor(lColor);
    // The odd alpha of 0.6 is there to be found again: GetDefaultAmbientColor writes three
    // components and must leave the fourth as the caller had it.
    KVynColor lRead(0.0, 0.0, 0.0, 0.6);
    mMaterial->GetDefaultAmbientColor(lRead);
    EXPECT_EQ(lRead.mRed, AsFloat(0.1));
    EXPECT_EQ(lRead.mGreen, AsFloat(0.4));
    EXPECT_EQ(lRead.mBlue, AsFloat(0.7));
    EXPECT_EQ(lRead.mAlpha, 0.6);
    // GetAmbient returns a new colour instead of filling the caller's, so its alpha is 1 and not
    // the 0.3 that was passed to the setter.
    EXPECT_EQ(mMaterial->GetAmbient().mAlpha, 1.0);
    // Each colour goes to its own channel.
    mMaterial->SetSpecular(KVynColor(1.0, 0.0, 0.5, 1.0));
    mMaterial->SetEmissive(KVynColor(0.0, 1.0, 0.0, 1.0));
    // These components are exact as floats, so whole colours can be compared without AsFloat.
    EXPECT_EQ(mMaterial->GetSpecular(), KVynColor(1.0, 0.0, 0.5, 1.0));
    EXPECT_EQ(mMaterial->GetEmissive(), KVynColor(0.0, 1.0, 0.0, 1.0));
    EXPECT_EQ(Default()->GetMaterialSpecularColorB()->GetValue(), 0.5f);
    // Diffuse was never set here; its default shows that the other three colour setters did not
    // spill into it.
    EXPECT_EQ(mMaterial->GetDiffuse().mRed, AsFloat(0.8));
}

// Follows values from the default take's curves into the properties, from there into a second
// take, and through a Reset that rebuilds the takes.
TEST_F(MaterialTest, DefaultTakeCarriesIntoPropertyAndLaterTakes) {
    mMaterial->SetDefaultDiffuseColor(KVynColor(0.5, 0.25, 0.125, 1.0));
    mMaterial->SetDefaultShininess(0.25);
    KgeRGBVector const lDiffuse = Set().Diffuse.Get();
    EXPECT_EQ(lDiffuse.mRed, 0.5);
    EXPECT_EQ(lDiffuse.mGreen, 0.25);
    EXPECT_EQ(lDiffuse.mBlue, 0.125);
    // The property holds the curve's scale: 0.25 * 128 = 32.
    EXPECT_EQ(Set().Shininess.Get(), 32.0);

    // A copied take and takes built from scratch both start from them.
    KVynTakeNode* lCopied = mMaterial->CreateTakeNode("Take 001");
    ASSERT_NE(lCopied, nullptr);
    EXPECT_EQ(lCopied->GetMaterialDiffuseColorG()->GetValue(), 0.25f);
    // Not tied: only the default take writes the property.
    lCopied->GetMaterialDiffuseColorG()->SetValue(0.75f);
    EXPECT_EQ(Set().Diffuse.Get().mGreen, 0.25);

    // Drops Take 001 and builds a new default take from the properties, which Reset leaves alone.
    // That is why red comes back as 0.5 and not as the initial 0.8. lCopied no longer belongs to
    // the material after this.
    mMaterial->Reset();
    ASSERT_EQ(mMaterial->GetTakeNodeCount(), 1);
    EXPECT_EQ(Default()->GetMaterialDiffuseColorR()->GetValue(), 0.5f);
    EXPECT_EQ(Default()->GetMaterialShininess()->GetValue(), 32.0f);
    // Still tied after the rebuild.
    mMaterial->SetDefaultOpacity(0.5);
    EXPECT_EQ(Set().Opacity.Get(), 0.5);
    EXPECT_STREQ(mMaterial->GetShadingModel(), "phong");
}

// A scene holds many materials that are never animated: their channels are
// made when first reached, from the values of that moment, and tied then.
TEST_F(MaterialTest, ChannelsAreMadeWhenFirstReached) {
    EXPECT_TRUE(mMaterial->IsDefaultTakePending());
    // These writes go to the handler alone. The take must still be pending afterwards, or filling
    // in a material would already cost it its curves.
    Set().SetChannelColor(KVynMaterial::eDiffuse, KgeRGBVector{0.5, 0.25, 0.125, 0.0});
    Set().SetChannelNumber(KVynMaterial::eShininess, 32.0);
    EXPECT_TRUE(mMaterial->IsDefaultTakePending());
    // The waiting default take is counted already, so the count does not tell whether its channels
    // exist.
    ASSERT_EQ(mMaterial->GetTakeNodeCount(), 1);

    // This call ends the wait. The curves are filled from the two values set above, not from the
    // values the material was created with.
    KVynTakeNode* lDefault = Default();
    EXPECT_FALSE(mMaterial->IsDefaultTakePending());
    ASSERT_NE(lDefault->GetMaterialDiffuseColorG(), nullptr);
    EXPECT_EQ(lDefault->GetMaterialDiffuseColorG()->GetValue(), 0.25f);
    EXPECT_EQ(lDefault->GetMaterialShininess()->GetValue(), 32.0f);
    EXPECT_EQ(lDefault->GetKFCurveNode()->GetCount(), static_cast<int>(KVynMaterial::eChannelCount));
    // Tied as those of a material made with them.
    lDefault->GetMaterialOpacity()->SetValue(0.5f);
    EXPECT_EQ(Set().GetChannelNumber(KVynMaterial::eOpacity), 0.5);

    // A take made before the default one was reached starts from the same values.
    KVynMaterial* lOther = mManager.CreateKVynMaterial("Other");
    lOther->GetMaterialProperties()->SetChannelNumber(KVynMaterial::eReflectivity, 0.75);
    KVynTakeNode* lTake = lOther->CreateTakeNode("Take 001");
    ASSERT_NE(lTake, nullptr);
    EXPECT_EQ(lTake->GetMaterialReflectivity()->GetValue(), 0.75f);
    // Asking for the default take after Take 001 exists must still give 0.75 in both.
    EXPECT_EQ(lOther->GetDefaultTakeNode()->GetMaterialReflectivity()->GetValue(), 0.75f);
}

// Setting and reading defaults, as readers do for every material, leaves the
// default take waiting; every answer is the one a material whose take was
// made first gives, and so are the curves once made.
TEST_F(MaterialTest, DefaultsNeedNoChannelsUntilReached) {
    // The inputs are mostly values that a float cannot hold exactly, such as 0.1 and 1.0 / 3.0, so
    // a waiting material that skipped the rounding to float would give a different answer.
    struct Case {
        char const* mName;
        std::function<void(KVynMaterial&)> mSet;
    } const lCases[] = {
        {"ambient", [](KVynMaterial& m) { m.SetAmbient(KVynColor(0.1, 0.7, 0.3, 0.5)); }},
        {"diffuse", [](KVynMaterial& m) { m.SetDefaultDiffuseColor(KVynColor(0.9, 0.2, 1.0 / 3.0, 1.0)); }},
        {"specular", [](KVynMaterial& m) { m.SetSpecular(KVynColor(0.05, 0.15, 0.25, 1.0)); }},
        {"emissive", [](KVynMaterial& m) { m.SetEmissive(KVynColor(0.6, 0.0, 0.1, 1.0)); }},
        {"opacity", [](KVynMaterial& m) { m.SetOpacity(0.1); }},
        {"opacity clamped", [](KVynMaterial& m) { m.SetOpacity(7.0); }},
        {"reflectivity", [](KVynMaterial& m) { m.SetReflectivity(0.7); }},
        {"shininess", [](KVynMaterial& m) { m.SetShininess(0.3); }},
        {"untouched", [](KVynMaterial&) {}},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        KVynMaterial* lMade = mManager.CreateKVynMaterial("Made");
        KVynMaterial* lWaiting = mManager.CreateKVynMaterial("Waiting");
        // The one difference between the pair: this take is made before the setter runs, so lMade
        // writes through its curves while lWaiting has none.
        ASSERT_NE(lMade->GetDefaultTakeNode(), nullptr);
        lCase.mSet(*lMade);
        lCase.mSet(*lWaiting);
        EXPECT_TRUE(lWaiting->IsDefaultTakePending());
        KVynColor const lColors[2][4] = {
            {lMade->GetAmbient(), lMade->GetDiffuse(), lMade->GetSpecular(), lMade->GetEmissive()},
            {lWaiting->GetAmbient(), lWaiting->GetDiffuse(), lWaiting->GetSpecular(), lWaiting->GetEmissive()}};
        // Exact comparison on purpose. After SetOpacity(0.1), for example, both materials must
        // answer with the same rounded number, though one has no curve to round it.
        for (int c = 0; c < 4; ++c) EXPECT_EQ(lColors[0][c], lColors[1][c]) << c;
        EXPECT_EQ(lMade->GetOpacity(), lWaiting->GetOpacity());
        EXPECT_EQ(lMade->GetReflectivity(), lWaiting->GetReflectivity());
        EXPECT_EQ(lMade->GetShininess(), lWaiting->GetShininess());
        // Compares the stored property values too, since getters that clamp or scale could agree
        // over different contents.
        for (int i = 0; i < KVynMaterial::eChannelCount; ++i) {
            KVynMaterial::EChannel const lChannel = static_cast<KVynMaterial::EChannel>(i);
            KVynMaterialProperties& lA = *lMade->GetMaterialProperties();
            KVynMaterialProperties& lB = *lWaiting->GetMaterialProperties();
            if (i <= KVynMaterial::eSpecular) {
                EXPECT_EQ(lA.GetChannelColor(lChannel).mRed, lB.GetChannelColor(lChannel).mRed) << i;
                EXPECT_EQ(lA.GetChannelColor(lChannel).mBlue, lB.GetChannelColor(lChannel).mBlue) << i;
            } else {
                EXPECT_EQ(lA.GetChannelNumber(lChannel), lB.GetChannelNumber(lChannel)) << i;
            }
        }
        // Checked again after the getters and handler reads, because reading must not make the
        // take either. The lines after this one do reach it.
        EXPECT_TRUE(lWaiting->IsDefaultTakePending());
        // Once made, the curves hold what the made material's hold.
        KFCurveNode* lRoots[2] = {lMade->GetDefaultTakeNode()->GetKFCurveNode(),
                                  lWaiting->GetDefaultTakeNode()->GetKFCurveNode()};
        // The loop below uses one index for both trees, so they must be of equal size.
        ASSERT_EQ(lRoots[0]->GetCount(), lRoots[1]->GetCount());
        for (int n = 0; n < lRoots[0]->GetCount(); ++n) {
            KFCurveNode* lNodes[2] = {lRoots[0]->Get(n), lRoots[1]->Get(n)};
            ASSERT_EQ(lNodes[0]->GetCount(), lNodes[1]->GetCount());
            // Number channels carry the curve on the node itself; for colours this is skipped and
            // the inner loop compares the three component curves.
            if (lNodes[0]->GetCount() == 0) {
                EXPECT_EQ(lNodes[0]->FCurveGet()->GetValue(), lNodes[1]->FCurveGet()->GetValue()) << n;
            }
            for (int k = 0; k < lNodes[0]->GetCount(); ++k)
                EXPECT_EQ(lNodes[0]->Get(k)->FCurveGet()->GetValue(), lNodes[1]->Get(k)->FCurveGet()->GetValue())
                    << n << " " << k;
        }
        // And stay tied.
        lWaiting->GetDefaultTakeNode()->GetMaterialOpacity()->SetValue(0.5f);
        EXPECT_EQ(lWaiting->GetMaterialProperties()->GetChannelNumber(KVynMaterial::eOpacity), 0.5);
        // Both go before the next row, which creates a new pair under the same names.
        mManager.DestroyKVynMaterial(lMade);
        mManager.DestroyKVynMaterial(lWaiting);
    }
}

// The channel properties are listed from the start but made only when first
// asked for; whichever way that is, the property made answers as one made
// with the material would, value set beforehand included.
TEST_F(MaterialTest, ChannelPropertiesAreMadeWhenFirstAskedFor) {
    // One row for each way of asking for a property. The same checks must hold whichever way
    // causes it to be made.
    struct Way {
        char const* mName;
        // Takes an index that also serves as the channel number, so these tests depend on the
        // properties being listed in EChannel order.
        std::function<KProperty*(KVynMaterialProperties&, int)> mAsk;
    } const lWays[] = {
        {"by index", [](KVynMaterialProperties& s, int i) { return s.GetProperty(i); }},
        {"by name",
         [](KVynMaterialProperties& s, int i) {
             return s.FindPropertyByName(KVynMaterial::GetChannelName(static_cast<KVynMaterial::EChannel>(i)));
         }},
        {"by channel",
         [](KVynMaterialProperties& s, int i) { return s.GetChannelProperty(static_cast<KVynMaterial::EChannel>(i)); }},
    };
    for (Way const& lWay : lWays) {
        SCOPED_TRACE(lWay.mName);
        KVynMaterial* lMaterial = mManager.CreateKVynMaterial(lWay.mName);
        KVynMaterialProperties& lSet = *lMaterial->GetMaterialProperties();
        // Set while no property object exists yet. The properties made later have to pick up these
        // two values instead of the defaults.
        lSet.SetChannelColor(KVynMaterial::eSpecular, KgeRGBVector{0.5, 0.25, 0.125, 1.0});
        lSet.SetChannelNumber(KVynMaterial::eReflectivity, 0.75);
        ASSERT_EQ(lSet.GetPropertyCount(), KVynMaterial::eChannelCount);
        for (int i = 0; i < KVynMaterial::eChannelCount; ++i) {
            // Name and flags can be had from the handler without a property object, so a caller
            // can list the channels and leave them unmade.
            EXPECT_FALSE(lSet.IsPropertyMade(i)) << i;
            EXPECT_STREQ(lSet.GetPropertyName(i), KVynMaterial::GetChannelName(static_cast<KVynMaterial::EChannel>(i)));
            EXPECT_TRUE(lSet.GetPropertyInfoFlags(i) & KPropertyInfo::kFlagAnimatable) << i;
        }
        for (int i = 0; i < KVynMaterial::eChannelCount; ++i) {
            KVynMaterial::EChannel const lChannel = static_cast<KVynMaterial::EChannel>(i);
            SCOPED_TRACE(KVynMaterial::GetChannelName(lChannel));
            KProperty* lProperty = lWay.mAsk(lSet, i);
            ASSERT_NE(lProperty, nullptr);
            // Has to come before the next line, since GetProperty would itself make the property
            // and hide a way of asking that did not.
            EXPECT_TRUE(lSet.IsPropertyMade(i));
            // Asking again must return the same object, so that pointers handed out earlier stay
            // the handler's current ones.
            EXPECT_EQ(lSet.GetProperty(i), lProperty);
            EXPECT_EQ(lSet.GetPropertyIndex(lProperty), i);
            EXPECT_STREQ(lProperty->GetPropertyName(), KVynMaterial::GetChannelName(lChannel));
            EXPECT_EQ(lProperty->GetOwnerObject(), &lSet);
            EXPECT_TRUE(lProperty->IsAnimated());
            EXPECT_TRUE(lProperty->IsAnimatable());
            EXPECT_FALSE(lProperty->IsDynamic());
            bool const lColor = i <= KVynMaterial::eSpecular;
            EXPECT_EQ(lProperty->GetPropertyType(), lColor ? kPropertyTypeColorRGB : kPropertyTypeDouble);
            // The value set before, then a write through the made property.
            if (lColor) {
                // Taken before the write below. For specular it must show the red of 0.5 set
                // beforehand; for the other colours it is compared with what the handler itself
                // reports.
                KgeRGBVector const lWas = lSet.GetChannelColor(lChannel);
                // The cast is valid because colour channels have the RGB type checked just above.
                auto* lTyped = static_cast<KPropertyTemplate<KgeRGBVector>*>(lProperty);
                EXPECT_EQ(lTyped->Get().mGreen, lWas.mGreen);
                EXPECT_EQ(lTyped->Get().mRed, lChannel == KVynMaterial::eSpecular ? 0.5 : lWas.mRed);
                lTyped->Set(KgeRGBVector{0.0, 1.0, 0.0, 1.0});
                // The property and the handler's channel value are one and the same to a caller: a
                // write through the first is read through the second.
                EXPECT_EQ(lSet.GetChannelColor(lChannel).mGreen, 1.0);
            } else {
                EXPECT_EQ(lProperty->AsDouble(), lSet.GetChannelNumber(lChannel));
                if (lChannel == KVynMaterial::eReflectivity) {
                    EXPECT_EQ(lProperty->AsDouble(), 0.75);
                }
                lProperty->SetDouble(0.125);
                // As with the colours, the write must show through the handler. 0.125 replaces the
                // starting value in all three number channels.
                EXPECT_EQ(lSet.GetChannelNumber(lChannel), 0.125);
            }
        }
        // The default take made later starts from the values of now.
        EXPECT_EQ(lMaterial->GetDefaultTakeNode()->GetMaterialSpecularColorG()->GetValue(), 1.0f);
        EXPECT_EQ(lMaterial->GetDefaultTakeNode()->GetMaterialReflectivity()->GetValue(), 0.125f);
    }
}

// The text is kept as given, case included and known or not. Null is accepted and stored as an
// empty text.
TEST_F(MaterialTest, ShadingModelTexts) {
    struct Case {
        char const* mIn;
        char const* mOut;
    } const lCases[] = {{"lambert", "lambert"}, {"phong", "phong"}, {"Phong", "Phong"}, {"", ""}, {nullptr, ""}};
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mIn ? lCase.mIn : "null");
        mMaterial->SetShadingModel(lCase.mIn);
        EXPECT_STREQ(mMaterial->GetShadingModel(), lCase.mOut);
        // Its own text set again stays.
        mMaterial->SetShadingModel(mMaterial->GetShadingModel());
        EXPECT_STREQ(mMaterial->GetShadingModel(), lCase.mOut);
    }
}

// Whether a material's channels were reached or not, a file holds the same:
// its channel properties are written animatable either way.
TEST(MaterialFile, WrittenAlikeWhetherChannelsReachedOrNot) {
    vyntest::TempDir lDir;
    // Four runs, each layout with each mode, and each with its own manager and scene so that no
    // take reached in one run carries over to the next.
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1}) {
            SCOPED_TRACE("layout " + std::to_string(lLayout) + " mode " + std::to_string(lMode));
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            KVynMesh* lMesh = lManager.CreateKVynMesh();
            lMesh->InitControlPoints(3);
            lMesh->BeginPolygon();
            for (int p : {0, 1, 2}) lMesh->AddPolygon(p);
            lMesh->EndPolygon();
            KVynMaterial* lRed = lManager.CreateKVynMaterial("Red");
            lRed->GetMaterialProperties()->SetChannelColor(KVynMaterial::eDiffuse, KgeRGBVector{1.0, 0.0, 0.0, 1.0});
            KVynMaterial* lPlain = lManager.CreateKVynMaterial("Plain");
            lMesh->AddMaterial(lRed, 0);
            lMesh->AddMaterial(lPlain, 0);
            lMesh->InitMaterialIndices(KVynMesh::kMeshByPolygon);
            // The mesh has a single polygon, and it uses index 1, the second material added.
            lMesh->GetLayer(0)->GetMaterials()->indexArray.Add(1);
            KVynTexture* lTexture = lManager.CreateKVynTexture("Bark");
            lTexture->SetFileName("bark.png");
            lMesh->AddTexture(lTexture, 0);
            KVynNode* lNode = lManager.CreateKVynNode("Ball");
            lNode->SetNodeAttribute(lMesh);
            lScene->GetRootNode()->AddChild(lNode);

            std::string const lUntouched = lDir.File("untouched.vyn");
            // Must be written before anything asks for a default take. Reaching a take cannot be
            // undone, so the two files could not be made in the other order.
            ASSERT_TRUE(vyntest::WriteWithWriter(lManager, *lScene, lLayout, lMode, lUntouched).Ok());
            // Reaches the takes of the texture as well as of both materials, so the comparison
            // covers it too.
            for (KVynTakeNodeContainer* lObject : std::initializer_list<KVynTakeNodeContainer*>{lRed, lPlain, lTexture})
                ASSERT_NE(lObject->GetDefaultTakeNode(), nullptr);
            std::string const lReached = lDir.File("reached.vyn");
            ASSERT_TRUE(vyntest::WriteWithWriter(lManager, *lScene, lLayout, lMode, lReached).Ok());
            // Compares the files as field trees, so what counts is their content as fields.
            std::string const lDump = vyntest::DumpFieldTree(lUntouched);
            EXPECT_EQ(lDump, vyntest::DumpFieldTree(lReached));
            if (lLayout == 6) {
                // Two dumps could agree because both lack the channel. Finding Red's diffuse of 1
                // 0 0 in one of them rules that out.
                EXPECT_NE(std::string::npos, lDump.find("Property: Diffuse Color A+ 1 0 0")) << lDump;
            }
            lManager.DestroyKVynScene(lScene, true);
        }
    }
}

// Reset puts the shading model and the multi-layer flag back to their defaults, whereas channel
// values survive it, as the test on later takes shows.
TEST_F(MaterialTest, ResetRestoresSettings) {
    mMaterial->SetShadingModel("lambert");
    mMaterial->SetMultiLayer(true);
    mMaterial->Reset();
    EXPECT_STREQ(mMaterial->GetShadingModel(), "phong");
    EXPECT_FALSE(mMaterial->GetMultiLayer());
}

// Changes one thing in one of two like materials and asks for equality in both directions. Names
// are compared with case, shading models without; the multi-layer flag and alpha do not count.
TEST_F(MaterialTest, Equality) {
    struct Case {
        char const* mName;
        std::function<void(KVynMaterial&)> mChange;
        bool mEqual;
    };
    double const lNaN = std::numeric_limits<double>::quiet_NaN();
    // Each row starts from equal defaults. Its value must therefore differ from the default to
    // give false: the ambient row changes just blue, from 0.2 to 0.3.
    Case const lCases[] = {
        {"same", [](KVynMaterial&) {}, true},
        {"shading model case", [](KVynMaterial& m) { m.SetShadingModel("Phong"); }, true},
        {"shading model", [](KVynMaterial& m) { m.SetShadingModel("lambert"); }, false},
        {"name case", [](KVynMaterial& m) { m.SetName("Material::red"); }, false},
        {"multi-layer", [](KVynMaterial& m) { m.SetMultiLayer(true); }, true},
        {"ambient", [](KVynMaterial& m) { m.SetAmbient(KVynColor(0.2, 0.2, 0.3, 1.0)); }, false},
        {"diffuse", [](KVynMaterial& m) { m.SetDiffuse(KVynColor(0.9, 0.8, 0.8, 1.0)); }, false},
        {"specular", [](KVynMaterial& m) { m.SetSpecular(KVynColor(0.2, 0.3, 0.2, 1.0)); }, false},
        {"emissive", [](KVynMaterial& m) { m.SetEmissive(KVynColor(0.0, 0.0, 0.1, 1.0)); }, false},
        {"alpha only", [](KVynMaterial& m) { m.SetDiffuse(KVynColor(0.8, 0.8, 0.8, 0.1)); }, true},
        {"opacity", [](KVynMaterial& m) { m.SetOpacity(0.5); }, false},
        {"shininess", [](KVynMaterial& m) { m.SetShininess(0.5); }, false},
        {"reflectivity", [](KVynMaterial& m) { m.SetReflectivity(0.5); }, false},
        // Both beyond the scale read back as 1.
        {"shininess clamped",
         [](KVynMaterial& m) { m.GetDefaultTakeNode()->GetMaterialShininess()->SetValue(300.0f); }, false},
        {"NaN opacity",
         [lNaN](KVynMaterial& m) {
             // Written straight into the curve, because SetOpacity would turn NaN into 0 and the
             // row would then merely compare 0 with 1.
             m.GetDefaultTakeNode()->GetMaterialOpacity()->SetValue(static_cast<float>(lNaN));
         },
         false},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        // These live on the stack and are not made by the manager's create call, so each one is
        // ended with Destruct before it goes out of scope.
        KVynMaterial lA(mManager, "Material::a");
        KVynMaterial lB(mManager, "Material::a");
        lCase.mChange(lB);
        EXPECT_EQ(lA == lB, lCase.mEqual);
        // Asked the other way round as well, so that the answer cannot depend on which side holds
        // the change.
        EXPECT_EQ(lB == lA, lCase.mEqual);
        lA.Destruct();
        lB.Destruct();
    }
    KVynMaterial lA(mManager, "Material::a");
    KVynMaterial lB(mManager, "Material::a");
    // 300 and 129 both lie beyond 128 and read back as 1. The materials count as equal, so the
    // comparison works on the clamped values and not on the raw curves.
    lA.GetDefaultTakeNode()->GetMaterialShininess()->SetValue(300.0f);
    lB.GetDefaultTakeNode()->GetMaterialShininess()->SetValue(129.0f);
    EXPECT_TRUE(lA == lB);
    // A NaN is unequal even to itself.
    lA.GetDefaultTakeNode()->GetMaterialOpacity()->SetValue(static_cast<float>(lNaN));
    // Rules out a shortcut that returns true when both sides are the same object.
    EXPECT_FALSE(lA == lA);
    lA.Destruct();
    lB.Destruct();
}

// Assignment brings over name, shading model and takes, then ties the target's properties to its
// own new curves.
TEST_F(MaterialTest, AssignmentCopiesTakesAndTiesThem) {
    KVynMaterial* lOther = mManager.CreateKVynMaterial("Blue");
    lOther->SetDiffuse(KVynColor(0.0, 0.0, 1.0, 1.0));
    lOther->SetShadingModel("Lambert");
    lOther->SetMultiLayer(true);
    ASSERT_NE(lOther->CreateTakeNode("Take 001"), nullptr);
    *mMaterial = *lOther;
    EXPECT_STREQ(mMaterial->GetName(), "Material::Blue");
    EXPECT_STREQ(mMaterial->GetShadingModel(), "Lambert");
    // The flag is not copied: the source has it on, the target stays off. The equality check below
    // still passes because equality ignores the flag.
    EXPECT_FALSE(mMaterial->GetMultiLayer());
    EXPECT_EQ(mMaterial->GetTakeNodeCount(), 2);
    EXPECT_TRUE(*mMaterial == *lOther);
    // The properties follow the copied curves and stay tied to them.
    EXPECT_EQ(Set().Diffuse.Get().mBlue, 1.0);
    EXPECT_EQ(Set().Diffuse.Get().mRed, 0.0);
    mMaterial->SetDefaultReflectivity(0.75);
    EXPECT_EQ(Set().Reflectivity.Get(), 0.75);
    // The source keeps 0.3 after the target was set to 0.75, so the takes were copied and are not
    // shared.
    EXPECT_EQ(lOther->GetMaterialProperties()->Reflectivity.Get(), 0.3);

    // Self-assignment keeps everything.
    KVynMaterial& lSelf = *mMaterial;
    *mMaterial = lSelf;
    // An assignment that cleared its own takes before copying would lose them here, since source
    // and target are the same object.
    EXPECT_EQ(mMaterial->GetTakeNodeCount(), 2);
    EXPECT_EQ(mMaterial->GetDefaultReflectivity(), 0.75);
    // The tie between curve and property must survive self-assignment too, not just the values.
    mMaterial->SetDefaultOpacity(0.25);
    EXPECT_EQ(Set().Opacity.Get(), 0.25);
}

// The material's own property count starts at 0, because the channel properties belong to its
// handler until PublishProperties adds them.
TEST_F(MaterialTest, UserPropertiesAndPropertyList) {
    // Null is accepted by both calls and must leave no trace, neither in the property count nor as
    // an extra node beside the channels.
    mMaterial->PropertyAdded(nullptr);
    mMaterial->PropertyRemoved(nullptr);
    EXPECT_EQ(mMaterial->GetPropertyCount(), 0);
    EXPECT_EQ(Default()->GetKFCurveNode()->GetCount(), KVynMaterial::eChannelCount);

    KArrayTemplate<KProperty*> lList;
    mMaterial->FillPropertyList(&lList);
    ASSERT_EQ(lList.GetCount(), KVynMaterial::eChannelCount);
    for (int i = 0; i < lList.GetCount(); ++i)
        EXPECT_STREQ(lList[i]->GetPropertyName(), KVynMaterial::GetChannelName(static_cast<KVynMaterial::EChannel>(i)));
    mMaterial->PublishProperties();
    EXPECT_EQ(mMaterial->GetPropertyCount(), KVynMaterial::eChannelCount);
    // Publishing twice must not list the channels twice.
    mMaterial->PublishProperties();
    EXPECT_EQ(mMaterial->GetPropertyCount(), KVynMaterial::eChannelCount);
    EXPECT_EQ(Set().GetKVynMaterial(), mMaterial);
    EXPECT_EQ(Set().GetKVynObject(), mMaterial);
    // eChannelCount is the number of channels and not a channel, so it has no name and the answer
    // is null.
    EXPECT_EQ(KVynMaterial::GetChannelName(KVynMaterial::eChannelCount), nullptr);
    // The handler must answer to several class ids: the material's, and those of the general
    // handler, the object and the plug.
    int const lIds[] = {KVynMaterial::GetClassID(), KVynPropertyHandler::StaticClassId(), KObject::StaticClassId(),
                        KPlug::StaticClassId()};
    for (int lId : lIds) EXPECT_TRUE(Set().Is(lId)) << lId;
    EXPECT_STREQ(Set().GetClassIdName(), "KVynMaterialProperties");
}

// Connecting a material to a node that sits in a scene adds it to the scene's entity, unless a
// material of that name is there already. The connection itself succeeds in every case tried.
TEST_F(MaterialTest, ConnectingToANodeJoinsItsEntity) {
    KVynScene* lScene = mManager.CreateKVynScene();
    ASSERT_NE(lScene, nullptr);
    KVynNode* lNode = mManager.CreateKVynNode("Box");
    // The node gets its entity by being placed under the scene's root, so this has to happen
    // before the connection.
    lScene->GetRootNode()->AddChild(lNode);
    KVynEntity* lEntity = lScene->GetEntity();
    ASSERT_EQ(lNode->GetEntity(), lEntity);
    // Later counts are compared with this one, so the test does not depend on what a new scene's
    // entity already holds.
    int const lBefore = lEntity->GetMaterialCount();
    lEntity->GetError().ClearLastError();

    ASSERT_TRUE(lNode->GetPropertyHandler()->ConnectSrc(mMaterial->GetPropertyHandler()));
    EXPECT_EQ(lEntity->GetMaterialCount(), lBefore + 1);
    // The lookup takes the full name with its "Material::" prefix, though the material was created
    // as plain "Red".
    EXPECT_EQ(lEntity->GetMaterial(KString("Material::Red")), mMaterial);
    // Clears the error again so that the check for -1 further down speaks of the second connection
    // alone.
    lEntity->GetError().ClearLastError();

    // A second node: already held, not added again, no error left behind.
    KVynNode* lOther = mManager.CreateKVynNode("Ball");
    lScene->GetRootNode()->AddChild(lOther);
    // Taken after the first connection. The second must leave it unchanged, so connecting to
    // another node does not count as another use.
    int const lUses = lEntity->GetMaterialUseCount(mMaterial);
    ASSERT_TRUE(lOther->GetPropertyHandler()->ConnectSrc(mMaterial->GetPropertyHandler()));
    EXPECT_EQ(lEntity->GetMaterialCount(), lBefore + 1);
    EXPECT_EQ(lEntity->GetMaterialUseCount(mMaterial), lUses);
    // -1 stands for no error. Finding the material already held is an ordinary outcome and must
    // not be reported as a failure.
    EXPECT_EQ(lEntity->GetError().GetLastErrorID(), -1);

    // Another material of the same name is not added either.
    KVynMaterial lTwin(mManager, "Material::Red");
    ASSERT_TRUE(lOther->GetPropertyHandler()->ConnectSrc(lTwin.GetPropertyHandler()));
    EXPECT_EQ(lEntity->GetMaterialCount(), lBefore + 1);
    // lTwin lives on the stack and is gone before the node is, so the link is cut first and the
    // node is not left connected to a dead object.
    KPlug::DisconnectPlug(lTwin.GetPropertyHandler(), lOther->GetPropertyHandler());
    lTwin.Destruct();

    // A node outside any entity is left alone.
    KVynNode* lLoose = mManager.CreateKVynNode("Loose");
    KVynMaterial* lBlue = mManager.CreateKVynMaterial("Blue");
    ASSERT_TRUE(lLoose->GetPropertyHandler()->ConnectSrc(lBlue->GetPropertyHandler()));
    EXPECT_EQ(lEntity->GetMaterial(KString("Material::Blue")), nullptr);
}

}  // namespace
