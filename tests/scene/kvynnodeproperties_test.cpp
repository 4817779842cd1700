/*
 * Checks a node's built-in property set: what it lists, how the accessors and the property objects
 * share values, and when those objects come into being. A property is listed, named and readable
 * through accessors before it is made; getting it by index or finding it by name makes it, so
 * checks for the unmade state come before such calls. Many tests run the same steps with
 * properties left unmade and made up front, then compare text views, scene dumps or the field
 * trees of written files. Sets created directly have a null owner and are ended with Destroy(0),
 * while nodes and scenes come from a manager local to the test. The data type catalogue is shared
 * by the whole process, so the test that empties it also refills it.
 */
#include "scene/kvynnodeproperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "object/kdatatype.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "tests/support/fieldtree.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;

namespace {

// A property set without an owner node, destroyed the way the node does it.
struct NodePropertiesFixture : ::testing::Test {
    NodePropertiesFixture() : mProperties(new KVynNodeProperties(nullptr)) {}
    ~NodePropertiesFixture() override { mProperties->Destroy(0); }
    // Linear search for the first exact name. It goes through GetProperty, so the match and every
    // property listed before it are made on the way. A name that isn't listed gives null, which
    // the callers here don't check, so they must pass listed names.
    KProperty* Find(char const* pName) {
        for (int i = 0; i < mProperties->GetPropertyCount(); ++i) {
            KProperty* lProperty = mProperties->GetProperty(i);
            if (std::string(lProperty->GetPropertyName()) == pName) return lProperty;
        }
        return nullptr;
    }
    // Owned by the fixture, whose destructor destroys it; a test body must not destroy it as well.
    KVynNodeProperties* mProperties;
};

// One expected entry; its position in the table is the index the set must list it at.
struct ListedProperty {
    char const* mName;
    kPropertyType mType;
};

}  // namespace

// The table's order is part of what is checked: moving, adding or dropping a built-in changes
// indices, and with them the boundary of 50 used below and in the catalogue test.
TEST_F(NodePropertiesFixture, ListsTheFiftyFourPropertiesInOrderWithTheirTypes) {
    std::vector<ListedProperty> const lExpected = {
        {"QuaternionInterpolate", kPropertyTypeBool},
        {"RotationOffset", kPropertyTypeVector3D},
        {"RotationPivot", kPropertyTypeVector3D},
        {"RotationPivotUpdateOffset", kPropertyTypeVector3D},
        {"ScalingOffset", kPropertyTypeVector3D},
        {"ScalingPivot", kPropertyTypeVector3D},
        {"ScalingPivotUpdateOffset", kPropertyTypeVector3D},
        {"TranslationActive", kPropertyTypeBool},
        {"TranslationMin", kPropertyTypeVector3D},
        {"TranslationMax", kPropertyTypeVector3D},
        {"TranslationMinX", kPropertyTypeBool},
        {"TranslationMinY", kPropertyTypeBool},
        {"TranslationMinZ", kPropertyTypeBool},
        {"TranslationMaxX", kPropertyTypeBool},
        {"TranslationMaxY", kPropertyTypeBool},
        {"TranslationMaxZ", kPropertyTypeBool},
        {"RotationOrder", kPropertyTypeEnum},
        {"RotationSpaceForLimitOnly", kPropertyTypeBool},
        {"RotationStiffnessX", kPropertyTypeDouble},
        {"RotationStiffnessY", kPropertyTypeDouble},
        {"RotationStiffnessZ", kPropertyTypeDouble},
        {"AxisLen", kPropertyTypeDouble},
        {"PreRotation", kPropertyTypeVector3D},
        {"PostRotation", kPropertyTypeVector3D},
        {"RotationActive", kPropertyTypeBool},
        {"RotationMin", kPropertyTypeVector3D},
        {"RotationMax", kPropertyTypeVector3D},
        {"RotationMinX", kPropertyTypeBool},
        {"RotationMinY", kPropertyTypeBool},
        {"RotationMinZ", kPropertyTypeBool},
        {"RotationMaxX", kPropertyTypeBool},
        {"RotationMaxY", kPropertyTypeBool},
        {"RotationMaxZ", kPropertyTypeBool},
        {"InheritType", kPropertyTypeEnum},
        {"ScalingActive", kPropertyTypeBool},
        {"ScalingMin", kPropertyTypeVector3D},
        {"ScalingMax", kPropertyTypeVector3D},
        {"ScalingMinX", kPropertyTypeBool},
        {"ScalingMinY", kPropertyTypeBool},
        {"ScalingMinZ", kPropertyTypeBool},
        {"ScalingMaxX", kPropertyTypeBool},
        {"ScalingMaxY", kPropertyTypeBool},
        {"ScalingMaxZ", kPropertyTypeBool},
        {"GeometricTranslation", kPropertyTypeVector3D},
        {"GeometricRotation", kPropertyTypeVector3D},
        {"GeometricScaling", kPropertyTypeVector3D},
        {"LookAtProperty", kPropertyTypeObject},
        {"UpVectorProperty", kPropertyTypeObject},
        {"Show", kPropertyTypeBool},
        {"NegativePercentShapeSupport", kPropertyTypeBool},
        {"Lcl Translation", kPropertyTypeVector3D},
        {"Lcl Rotation", kPropertyTypeVector3D},
        {"Lcl Scaling", kPropertyTypeVector3D},
        {"Visibility", kPropertyTypeDouble},
    };
    // Fatal on purpose: the loop runs over the expected size, so a shorter list would be asked for
    // indices it doesn't have.
    ASSERT_EQ(static_cast<int>(lExpected.size()), mProperties->GetPropertyCount());
    for (size_t i = 0; i < lExpected.size(); ++i) {
        KProperty* lProperty = mProperties->GetProperty(static_cast<int>(i));
        SCOPED_TRACE(lExpected[i].mName);
        EXPECT_STREQ(lExpected[i].mName, lProperty->GetPropertyName());
        EXPECT_EQ(lExpected[i].mType, lProperty->GetPropertyType());
        // Indices 0 to 49 are the fixed properties; 50 to 53 are Lcl Translation, Lcl Rotation,
        // Lcl Scaling and Visibility, and these alone are dynamic, animatable and animated.
        bool const lDynamic = i >= 50;
        EXPECT_EQ(lDynamic, lProperty->IsDynamic());
        EXPECT_EQ(lDynamic, lProperty->IsAnimatable());
        EXPECT_EQ(lDynamic, lProperty->IsAnimated());
        std::string const lName = lExpected[i].mName;
        // Just these two carry the not-savable flag. The round trip further down relies on it: a
        // value given to RotationPivotUpdateOffset doesn't come back from the file.
        bool const lNotSaved = lName == "RotationPivotUpdateOffset" || lName == "ScalingPivotUpdateOffset";
        EXPECT_EQ(lNotSaved, lProperty->GetPropertyFlag(kPropertyFlagNotSavable));
        EXPECT_EQ(mProperties, lProperty->GetOwnerObject());
    }
    EXPECT_TRUE(Find("LookAtProperty")->IsPropertyObjectList());
    // The property type is the same vector type for all three Lcl properties, so it can't tell
    // them apart; the data type can, and it is the very object the catalogue holds under that
    // name.
    EXPECT_EQ(KDataTypeGet("Lcl Rotation"), Find("Lcl Rotation")->GetPropertyDataType());
}

TEST_F(NodePropertiesFixture, FreshValues) {
    EXPECT_TRUE(mProperties->ShowGet());
    EXPECT_TRUE(mProperties->NegativePercentShapeSupportGet());
    EXPECT_FALSE(mProperties->QuaternionInterpolateGet());
    EXPECT_EQ(kEulerXYZ, mProperties->RotationOrderGet());
    // The bare set starts at zero scaling; the node's reset makes it one.
    KgeTVector const lScaling = mProperties->GeometricScalingGet();
    EXPECT_EQ(0.0, lScaling.x);
    // The fourth component reads 1 even though the first three start at zero.
    EXPECT_EQ(1.0, lScaling.w);
    KPropertyVector3Buffer lValue = {{0.0, 0.0, 0.0}};
    // GetData fills the caller's buffer, here three doubles. Lcl Scaling starts at one, unlike
    // GeometricScaling above.
    Find("Lcl Scaling")->GetData(&lValue, 0, nullptr, nullptr);
    EXPECT_EQ(1.0, lValue.m[0]);
    EXPECT_EQ(1.0, lValue.m[2]);
    Find("Lcl Translation")->GetData(&lValue, 0, nullptr, nullptr);
    EXPECT_EQ(0.0, lValue.m[1]);
    EXPECT_EQ(1.0, Find("Visibility")->AsDouble());
    EXPECT_EQ(0, mProperties->LookAtProperty().GetCount());
    // With nothing in the list, index 0 is already out of range and is answered with null.
    EXPECT_EQ(nullptr, mProperties->LookAtPropertyGet(0));
    // Pivot records.
    for (KVynNodeProperties::KVynPivot const& lPivot : mProperties->mPivots) {
        // The pivot records hold their own values: their geometric scaling starts at one while the
        // set's own GeometricScaling reads zero, so neither can stand in for the other before they
        // are synchronised.
        EXPECT_EQ(1, lPivot.mPivotState);
        EXPECT_EQ(1.0, lPivot.mGeometricScaling[0]);
        EXPECT_EQ(0.0, lPivot.mRotationPivot[1]);
        EXPECT_EQ(1.0, lPivot.mRotationPivot[3]);
        EXPECT_FALSE(lPivot.mGlobalMatrixValid);
    }
}

TEST_F(NodePropertiesFixture, AccessorsKeepTheFourthComponentAndPropertiesReadThem) {
    // The 5 passed as fourth component is not stored; the getter below answers 1 for it.
    mProperties->RotationOffsetSet(KgeTVector{1.0, 2.0, 3.0, 5.0});
    KgeTVector const lOffset = mProperties->RotationOffsetGet();
    EXPECT_EQ(3.0, lOffset.z);
    EXPECT_EQ(1.0, lOffset.w);
    // The property answers what the accessor stored, and writes through it.
    KgeTVector const lThroughProperty = mProperties->RotationOffset().Get();
    EXPECT_EQ(2.0, lThroughProperty.y);
    // Goes the other way round: written through the property, read through the accessor.
    mProperties->AxisLen().Set(7.5);
    EXPECT_EQ(7.5, mProperties->AxisLenGet());
    mProperties->RotationOrder().Set(kEulerZYX);
    EXPECT_EQ(kEulerZYX, mProperties->RotationOrderGet());
    // The index is the enum's number, so 5 must give the text of the same order that was just set
    // as kEulerZYX.
    EXPECT_STREQ("Euler ZYX", Find("RotationOrder")->GetValueAsString(5));
    EXPECT_STREQ("RrSs", Find("InheritType")->GetValueAsString(1));
    // Inherit types have texts at 0, 1 and 2; the first index past them answers null.
    EXPECT_EQ(nullptr, Find("InheritType")->GetValueAsString(3));
}

namespace {

// Records the old value each "about to change" notification of one double
// property carries.
class OldValueTrace : public KPlug {
public:
    bool PlugDataNotify(KPlugCallstack*, kPlugAction pAction, KPlug* pPlug, void*, void* pOldData, int) override {
        // The old value arrives as an untyped pointer and is read as a double, so the watched
        // property must be a double one. Comparing the plug first keeps notifications of other
        // properties, whose old values may be of another size, away from the cast.
        if (pAction == kPlugDataAboutToChange && pPlug == mWatched && pOldData)
            mOld.push_back(*static_cast<double*>(pOldData));
        return true;
    }
    // Must be set before the trace is registered; while it is null no property matches and nothing
    // is recorded.
    KProperty* mWatched = nullptr;
    std::vector<double> mOld;
};

}  // namespace

// The accessors and the property share one stored value: what one writes,
// the other's stored copy already holds, with no read in between.
TEST_F(NodePropertiesFixture, AccessorsAndPropertyShareOneStoredValue) {
    mProperties->AxisLenSet(4.0);
    // Reads the plug's stored value directly instead of calling Get, so a value that is only
    // brought over on reading would fail here.
    EXPECT_EQ(4.0, mProperties->AxisLen().Plug().GetStoredValue());
    mProperties->TranslationActiveSet(true);
    EXPECT_TRUE(mProperties->TranslationActive().Plug().GetStoredValue());
    mProperties->InheritTypeSet(kInheritRrs);
    EXPECT_EQ(kInheritRrs, mProperties->InheritType().Plug().GetStoredValue());
    // A vector keeps its stored fourth component (1), whatever was passed.
    mProperties->PreRotationSet(KgeTVector{1.0, 2.0, 3.0, 9.0});
    // A reference into the property's storage: it shows the stored components themselves, with the
    // passed 9 replaced by 1.
    KgeTVector const& lStored = mProperties->PreRotation().Plug().GetStoredValue();
    EXPECT_EQ(3.0, lStored.z);
    EXPECT_EQ(1.0, lStored.w);
    // A write through the property reaches the accessor, and its
    // notification carries the value it replaces.
    OldValueTrace* lTrace = new OldValueTrace;
    lTrace->mWatched = &mProperties->AxisLen().Plug();
    mProperties->RegisterNotify(lTrace);
    // AxisLen holds 4 from the start of the test. Set(5) reports the old 4, AxisLenSet(6) reports
    // nothing, and Set(7) reports the old 6. So the trace is 4, 6: the 5 is missing because the
    // accessor writes without notifying, while the 6 shows that the property saw the accessor's
    // write.
    mProperties->AxisLen().Set(5.0);
    mProperties->AxisLenSet(6.0);
    mProperties->AxisLen().Set(7.0);
    // Taken off before it is destroyed, so the set is not left with a pointer to a dead plug.
    mProperties->RemoveNotify(lTrace);
    EXPECT_EQ((std::vector<double>{4.0, 6.0}), lTrace->mOld);
    lTrace->Destroy(0);
    EXPECT_EQ(7.0, mProperties->AxisLenGet());
}

TEST(KVynNodeProperties, EnumTexts) {
    // A null text in a row means that the function must answer null for that number.
    struct Row {
        int mValue;
        char const* mOrder;
        char const* mInherit;
    };
    // Covers both ends: orders run from 0 to 6, so 7 is the first number past them, inherit types
    // stop after 2, and -1 lies below both.
    Row const lRows[] = {{0, "Euler XYZ", "RrSs"}, {1, "Euler XZY", "RrSs"}, {2, "Euler YZX", "Rrs"},
                         {3, "Euler YXZ", nullptr}, {6, "Spheric XYZ", nullptr}, {7, nullptr, nullptr},
                         {-1, nullptr, nullptr}};
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mValue);
        // The cast lets numbers outside the enumeration reach the function, which has to answer
        // null for them and not index past its texts.
        char const* lOrder = KVynNodeProperties::RotationOrderAsString(static_cast<ERotationOrder>(lRow.mValue));
        char const* lInherit =
            KVynNodeProperties::InheritTypeAsString(static_cast<ETransformInheritType>(lRow.mValue));
        if (lRow.mOrder) EXPECT_STREQ(lRow.mOrder, lOrder); else EXPECT_EQ(nullptr, lOrder);
        if (lRow.mInherit) EXPECT_STREQ(lRow.mInherit, lInherit); else EXPECT_EQ(nullptr, lInherit);
    }
}

TEST(KVynNodeProperties, VectorInequalityCountsNaNAsDifferent) {
    double const lNaN = std::numeric_limits<double>::quiet_NaN();
    // The inner parentheses are needed: without them the preprocessor would take the commas
    // between the braces as separators of macro arguments.
    EXPECT_FALSE((KgeTVector{1.0, 2.0, 3.0, 1.0} != KVynVector4(1.0, 2.0, 3.0, 1.0)));
    // The first three components agree here, so the fourth one alone makes the vectors different.
    EXPECT_TRUE((KgeTVector{1.0, 2.0, 3.0, 0.0} != KVynVector4(1.0, 2.0, 3.0, 1.0)));
    // NaN compares unequal to itself, so two vectors with the same contents still count as
    // different when one component is NaN.
    EXPECT_TRUE((KgeTVector{lNaN, 2.0, 3.0, 1.0} != KVynVector4(lNaN, 2.0, 3.0, 1.0)));
}

TEST(KVynNodeProperties, ClassRegistration) {
    KVynNodeProperties* lProperties = new KVynNodeProperties(nullptr);
    EXPECT_STREQ("KVynNodeProperties", lProperties->GetClassIdName());
    EXPECT_TRUE(lProperties->Is(KVynNodeProperties::StaticClassId()));
    // Is answers for every class up the chain, not just for the exact one, so code that holds a
    // base pointer can test for any of these.
    EXPECT_TRUE(lProperties->Is(KVynPropertyHandler::StaticClassId()));
    EXPECT_TRUE(lProperties->Is(KObject::StaticClassId()));
    EXPECT_TRUE(lProperties->Is(KPlug::StaticClassId()));
    // The qualified call bypasses any override: the class must answer the same group id as KObject
    // does.
    EXPECT_EQ(lProperties->KObject::GetClassGroupId(), lProperties->GetClassGroupId());
    EXPECT_EQ(nullptr, lProperties->GetKVynObject());
    lProperties->Destroy(0);
}

namespace {

// Every property of two sets described alike: one shared record each, the
// same flags, values and order, each owned by its own set.
void ExpectSetUpAlike(KVynNodeProperties& pFirst, KVynNodeProperties& pSecond) {
    // A fatal failure leaves only this helper; the calling test goes on with its next statement.
    ASSERT_EQ(pFirst.GetPropertyCount(), pSecond.GetPropertyCount());
    for (int i = 0; i < pFirst.GetPropertyCount(); ++i) {
        // Getting each property by index makes it, so after this call nothing in either set is
        // unmade.
        KProperty* lA = pFirst.GetProperty(i);
        KProperty* lB = pSecond.GetProperty(i);
        SCOPED_TRACE(lA->GetPropertyName());
        // The description's facts and flags, the property's own flags and the plug's flags are
        // compared one by one, since they are answered by separate calls and a wrong set-up could
        // upset just one of them.
        EXPECT_EQ(lA->GetPropertyInfo()->GetFacts(), lB->GetPropertyInfo()->GetFacts());
        EXPECT_EQ(lA->GetPropertyInfo()->GetFlags(), lB->GetPropertyInfo()->GetFlags());
        EXPECT_EQ(lA->GetPropertyFlag(), lB->GetPropertyFlag());
        EXPECT_EQ(lA->GetPlugFlags(), lB->GetPlugFlags());
        EXPECT_STREQ(lA->AsString().Buffer(), lB->AsString().Buffer());
        // Checked against each set in turn: a shared description must not lead to a shared owner.
        EXPECT_EQ(&pFirst, lA->GetOwnerObject());
        EXPECT_EQ(&pSecond, lB->GetOwnerObject());
    }
}

// Makes and drops enough unused descriptions that they are swept, which
// makes every set-up site forget its record.
void SweepUnusedRecords() {
    std::vector<KProperty*> lProperties;
    for (int i = 0; i < 3000; ++i) {
        lProperties.push_back(new KProperty);
        lProperties.back()->SetPropertyInfo("Swept", kPropertyTypeDouble);
        // Each range is different, for example -2 to 2.75 for i = 2, so no two of the 3000
        // descriptions are alike and none can stand for another.
        lProperties.back()->SetPropertyMinMax(-i, i + 0.75);
    }
    // Deleted only after all are made, so 3000 distinct descriptions are in use together and then
    // fall out of use in one go.
    for (KProperty* lProperty : lProperties) delete lProperty;
}

// A heap data type answering to one of the dynamic properties' names.
class TwinType : public KDataTypeVector {
public:
    // The base type is the plain vector type, so a property made with the twin still reports
    // kPropertyTypeVector3D and differs only in its data type.
    explicit TwinType(char const* pName) : KDataTypeVector(pName) { mBaseDataType = KDataTypeVector::DataType; }
};

}  // namespace

// A set made the full way (just after a sweep) and the sets made from what
// the sites remembered, before and after, are alike property by property.
TEST(KVynNodePropertiesSetUp, SetsMadeAcrossASweepAreAlike) {
    // The order of these four statements is the test: one set before the sweep, one just after it,
    // which has to be set up the long way, and one after that, which can use what the second left
    // behind.
    KVynNodeProperties* lBefore = new KVynNodeProperties(nullptr);
    SweepUnusedRecords();
    KVynNodeProperties* lFull = new KVynNodeProperties(nullptr);
    KVynNodeProperties* lRemembered = new KVynNodeProperties(nullptr);
    ExpectSetUpAlike(*lBefore, *lFull);
    ExpectSetUpAlike(*lFull, *lRemembered);
    // Each keeps its own values.
    lRemembered->AxisLen().Set(3.0);
    // The write went to the last set; the middle one still reads its starting zero although both
    // were set up from the same descriptions.
    EXPECT_EQ(0.0, lFull->AxisLenGet());
    EXPECT_STREQ("Euler XYZ", lRemembered->RotationOrder().Plug().GetValueAsString(0));
    // Nothing owns these sets, so each is destroyed by hand.
    for (KVynNodeProperties* lSet : {lBefore, lFull, lRemembered}) lSet->Destroy(0);
}

// Refilled after being emptied, the catalogue may answer another type to a
// dynamic property's name: a new set's property then has that type, and
// once the old one answers again, so does the next set's.
TEST(KVynNodePropertiesSetUp, DynamicPropertiesFollowTheCatalogue) {
    // Made while the catalogue is untouched; it is the pattern that the set made after the last
    // refill is compared with.
    KVynNodeProperties* lModel = new KVynNodeProperties(nullptr);
    // Kept as a pointer so that the end of the test can tell that the same object answers again,
    // not merely one of the same name.
    KDataType* const lBuiltIn = KDataTypeGet("Lcl Rotation");
    // The twin enters first, so it answers before the built-in one.
    auto lRefill = [](bool pWithTwin) {
        // Emptying, creating the twin and adding the built-ins must stay in this order, because of
        // two types with one name the earlier one answers. Without a twin the function returns
        // null and restores the ordinary catalogue.
        KDataTypeRemoveAll();
        TwinType* lTwin = pWithTwin ? new TwinType("Lcl Rotation") : nullptr;
        for (int i = 0; i < KDataTypeGetBuiltInCount(); ++i) KDataTypeAdd(KDataTypeGetBuiltIn(i));
        return lTwin;
    };
    TwinType* const lTwin = lRefill(true);
    ASSERT_EQ(lTwin, KDataTypeGet("Lcl Rotation"));
    KVynNodeProperties* lDuring = new KVynNodeProperties(nullptr);
    KProperty* lRotation = lDuring->FindPropertyByName("Lcl Rotation");
    ASSERT_NE(nullptr, lRotation);
    EXPECT_EQ(lTwin, lRotation->GetPropertyDataType());
    EXPECT_EQ(kPropertyTypeVector3D, lRotation->GetPropertyType());
    // The dynamic properties begin at index 50 and Lcl Rotation is the second of them, so another
    // data type must not move it from index 51.
    EXPECT_EQ(50 + 1, lDuring->GetPropertyIndex(lRotation));
    // Destroyed while the twin is still in the catalogue, because this set's rotation property
    // refers to that type.
    lDuring->Destroy(0);
    // Also puts the catalogue right for tests that run later in the same process.
    lRefill(false);
    ASSERT_EQ(lBuiltIn, KDataTypeGet("Lcl Rotation"));
    KVynNodeProperties* lAfter = new KVynNodeProperties(nullptr);
    EXPECT_EQ(lBuiltIn, lAfter->FindPropertyByName("Lcl Rotation")->GetPropertyDataType());
    ExpectSetUpAlike(*lModel, *lAfter);
    lModel->Destroy(0);
    lAfter->Destroy(0);
}

// ---- The built-ins on the native road -------------------------------------------

namespace {

// Nodes whose built-ins hold values of every kind, and one left fresh.
void BuildBuiltInScene(KVynSdkManager& pManager, KVynScene& pScene) {
    // Nulls, as the reader gives a node without an attribute.
    KVynNode* lFresh = pManager.CreateKVynNode("fresh");
    lFresh->SetNodeAttribute(pManager.CreateKVynNull());
    pScene.GetRootNode()->AddChild(lFresh);
    KVynNode* lSet = pManager.CreateKVynNode("set");
    lSet->SetNodeAttribute(pManager.CreateKVynNull());
    // The tree is root, fresh, set, so the changed node is always reached as child 0 of child 0.
    lFresh->AddChild(lSet);
    // Values go in through accessors only. That matters: getting a property object here would make
    // it and spoil the callers' starting point of no made built-ins.
    KVynNodeProperties& lProperties = *lSet->GetPropertySet();
    lProperties.RotationOffsetSet(KgeTVector{1.5, -2.0, 3.25, 1.0});
    lProperties.PreRotationSet(KgeTVector{10.0, 20.0, 30.0, 1.0});
    lProperties.GeometricScalingSet(KgeTVector{2.0, 2.0, 0.5, 1.0});
    lProperties.RotationOrderSet(kEulerZXY);
    lProperties.InheritTypeSet(kInheritRrs);
    lProperties.AxisLenSet(7.5);
    lProperties.TranslationActiveSet(true);
    lProperties.TranslationMaxYSet(true);
    // Show starts as true, so false is the value that proves it was carried over.
    lProperties.ShowSet(false);
    lProperties.RotationPivotUpdateOffsetSet(KgeTVector{4.0, 4.0, 4.0, 1.0});  // never written
    lSet->UpdatePivotsAndLimitsFromProperties();
    lSet->SetDefaultT(KVynVector4(1, 2, 3, 0));
}

// How many of the nodes' built-ins are made.
int MadeBuiltIns(KVynScene& pScene) {
    int lMade = 0;
    // An explicit stack walks the whole tree, the root included; the order of the visit doesn't
    // matter since only a total is kept.
    std::vector<KVynNode*> lNodes{pScene.GetRootNode()};
    while (!lNodes.empty()) {
        KVynNode* lNode = lNodes.back();
        lNodes.pop_back();
        for (int i = 0; i < lNode->GetChildCount(); ++i) lNodes.push_back(lNode->GetChild(i));
        // FindBuiltInProperty looks a slot up without making it and answers null for an unmade
        // one. GetProperty would not do here, as it would make what is being counted.
        for (int s = 0; s < KVynNodeProperties::kSlotCount; ++s)
            if (lNode->GetPropertySet()->FindBuiltInProperty(s)) ++lMade;
    }
    return lMade;
}

}  // namespace

// Written in every form, a node's built-ins that were never made give the
// fields their made properties give, make nothing on the way, and come back
// from the file with their values without being made either.
TEST(KVynNodePropertiesRoad, BuiltInsTravelWithoutBeingMade) {
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1}) {
            SCOPED_TRACE("layout " + std::to_string(lLayout) + " mode " + std::to_string(lMode));
            vyntest::TempDir lDir;
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            BuildBuiltInScene(lManager, *lScene);
            // If building the scene had already made a built-in, the file written next would not
            // be the unmade case, so the test stops here.
            ASSERT_EQ(0, MadeBuiltIns(*lScene));
            std::string const lUnmadePath = lDir.File("unmade.vyn");
            ASSERT_TRUE(vyntest::WriteWithWriter(lManager, *lScene, lLayout, lMode, lUnmadePath).Ok());
            // Writing must read the held values in place: the count is still zero afterwards.
            EXPECT_EQ(0, MadeBuiltIns(*lScene));

            KVynScene* lRead = lManager.CreateKVynScene();
            ASSERT_TRUE(vyntest::ReadWithReader(lManager, *lRead, lUnmadePath));
            // The version-5 layout reads its records by the list's names.
            if (lLayout == 6) {
                EXPECT_EQ(0, MadeBuiltIns(*lRead));
            }
            // Same path as in the built scene: child 0 is the fresh node, and its child 0 is the
            // one with values.
            KVynNode* lBack = lRead->GetRootNode()->GetChild(0)->GetChild(0);
            ASSERT_NE(nullptr, lBack);
            KVynNodeProperties& lProperties = *lBack->GetPropertySet();
            if (lLayout == 6) {
                EXPECT_EQ(3.25, lProperties.RotationOffsetGet().z);
                EXPECT_EQ(kEulerZXY, lProperties.RotationOrderGet());
                EXPECT_EQ(kInheritRrs, lProperties.InheritTypeGet());
                EXPECT_EQ(7.5, lProperties.AxisLenGet());
                EXPECT_TRUE(lProperties.TranslationMaxYGet());
                EXPECT_FALSE(lProperties.ShowGet());
                // The scene held 4 here, but the property is not savable, so the node that was
                // read has its starting zero.
                EXPECT_EQ(0.0, lProperties.RotationPivotUpdateOffsetGet().x);
            }
            EXPECT_EQ(vyntest::DumpScene(*lScene, 9), vyntest::DumpScene(*lRead, 9));

            // Every built-in made: the same bytes.
            for (int i = 0; i < lScene->GetRootNode()->GetChildCount(); ++i) {
                KVynNodeProperties* lSet = lScene->GetRootNode()->GetChild(i)->GetPropertySet();
                // The result is ignored; the call is there because getting a property by index
                // makes it.
                for (int p = 0; p < lSet->GetPropertyCount(); ++p) lSet->GetProperty(p);
            }
            // The loop above reaches only the root's own children, so the inner node has its
            // properties made separately.
            KVynNodeProperties* lInner = lScene->GetRootNode()->GetChild(0)->GetChild(0)->GetPropertySet();
            for (int p = 0; p < lInner->GetPropertyCount(); ++p) lInner->GetProperty(p);
            std::string const lMadePath = lDir.File("made.vyn");
            ASSERT_TRUE(vyntest::WriteWithWriter(lManager, *lScene, lLayout, lMode, lMadePath).Ok());
            // Field by field, not byte by byte: the two writes may fall in
            // different seconds, and the creation time (and in binary files
            // the file id made from it) differs then.
            std::string const lUnmadeFields = vyntest::DumpFieldTree(lUnmadePath);
            // Two unreadable files would give equal dumps and pass the next check. The word and
            // its line break are 11 characters, hence the length of the cut.
            EXPECT_NE("unreadable\n", lUnmadeFields.substr(0, 11));
            EXPECT_EQ(lUnmadeFields, vyntest::DumpFieldTree(lMadePath));
        }
    }
}

// ---- The transform properties, made when first reached -----------------------------

namespace {

// The order counts: the position here, 0 to 3, is the number that HeldTransform,
// WriteHeldTransform and FindTransform take for the same transform.
char const* const kTransformNamesSeen[4] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling", "Visibility"};

// 17 significant digits are enough to tell any two doubles apart, so views differ whenever values
// do: 0.1 prints as 0.10000000000000001. A NaN becomes text too, and can then be compared as
// equal.
std::string Number(double pValue) {
    char lText[64];
    snprintf(lText, sizeof lText, "%.17g", pValue);
    return lText;
}

// Everything a caller can learn of a node's property set and transform:
// first what answers without making anything, then every property made.
std::string TransformView(KVynNode& pNode) {
    std::string lView;
    KVynNodeProperties& lSet = *pNode.GetPropertySet();
    // Filled with -7 first, so a component that a getter leaves untouched shows up in the view as
    // -7 and not as a leftover from the stack.
    KVynVector4 lT(-7, -7, -7, -7), lR(-7, -7, -7, -7), lS(-7, -7, -7, -7);
    pNode.GetDefaultT(lT);
    pNode.GetDefaultR(lR);
    pNode.GetDefaultS(lS);
    for (KVynVector4 const* lVector : {&lT, &lR, &lS})
        for (int i = 0; i < 4; ++i) lView += Number((*lVector)[i]) + " ";
    lView += "\nvisibility " + Number(pNode.GetDefaultVisibility()) + " " + std::to_string(pNode.GetVisibility()) +
             " " + Number(pNode.GetDefaultTakeVisibility()) + "\n";
    int const lCount = lSet.GetPropertyCount();
    lView += "count " + std::to_string(lCount) + " user " + std::to_string(lSet.GetUserPropertyCount()) + "\n";
    // Names, info flags and indices by name are answered without making anything. The index after
    // "first" differs from i when an earlier property has the same name.
    for (int i = 0; i < lCount; ++i)
        lView += std::string(lSet.GetPropertyName(i)) + " info " + std::to_string(lSet.GetPropertyInfoFlags(i)) +
                 " first " + std::to_string(lSet.FindPropertyIndexByName(lSet.GetPropertyName(i))) + "\n";
    // From here on properties get made, since finding by name makes the one it finds. Moving this
    // above the previous part would hide how an unmade set answers. A removed property shows as
    // -1.
    for (char const* lName : kTransformNamesSeen) {
        KProperty* lFound = lSet.FindPropertyByName(lName);
        lView += std::string(lName) + " at " + std::to_string(lFound ? lSet.GetPropertyIndex(lFound) : -1) + "\n";
    }
    for (int i = 0; i < lCount; ++i) {
        KProperty* lProperty = lSet.GetProperty(i);
        // An empty answer is written into the view instead of being skipped, so it must appear at
        // the same place in both runs.
        if (!lProperty) {
            lView += "null\n";
            continue;
        }
        KDataType* lDataType = lProperty->GetPropertyDataType();
        // The owner is written as a yes or no and not as an address, because addresses differ
        // between two runs that are otherwise alike.
        lView += std::string(lProperty->GetPropertyName()) + " type " +
                 std::to_string(lProperty->GetPropertyType()) + " data " +
                 (lDataType ? lDataType->GetName() : "-") + " info " +
                 std::to_string(lProperty->GetPropertyInfo()->GetFlags()) + " flags " +
                 std::to_string(lProperty->GetPropertyFlag()) + " plug " + std::to_string(lProperty->GetPlugFlags()) +
                 " dyn " + std::to_string(lProperty->IsDynamic()) + " anim " +
                 std::to_string(lProperty->IsAnimatable()) + std::to_string(lProperty->IsAnimated()) + " user " +
                 std::to_string(lProperty->IsUserProperty()) + " range " + Number(lProperty->GetPropertyMin()) + " " +
                 Number(lProperty->GetPropertyMax()) + " src " + std::to_string(lProperty->GetSrcCount()) + " dst " +
                 std::to_string(lProperty->GetDstCount()) + " own " +
                 std::to_string(lProperty->GetOwnerObject() == &lSet) + " value " + lProperty->AsString().Buffer() +
                 "\n";
    }
    // The node's wrappers and its takes.
    lView += "wrappers " + std::to_string(pNode.GetPropertyCount()) + "\n";
    // These are the node's wrappers around the set's properties; each is tied back to its place in
    // the set, or to -1 when it has no property behind it.
    for (int i = 0; i < pNode.GetPropertyCount(); ++i) {
        KVynUserProperty* lUser = pNode.GetProperty(i);
        KProperty* lKernel = lUser->GetKProperty();
        lView += std::string(lUser->GetName().ToChars()) + " at " +
                 std::to_string(lKernel ? lSet.GetPropertyIndex(lKernel) : -1) + "\n";
    }
    return lView;
}

// The four as the set lists them: which are made.
std::string MadeTransforms(KVynNode& pNode) {
    // Gives one digit for each listed property with one of the four names, in list order: "0000"
    // when none is made, "0100" when only the rotation is. A removed one leaves the text shorter,
    // and nothing is made by asking.
    KVynNodeProperties& lSet = *pNode.GetPropertySet();
    std::string lMade;
    for (int i = 0; i < lSet.GetPropertyCount(); ++i)
        for (char const* lName : kTransformNamesSeen)
            if (std::string(lSet.GetPropertyName(i)) == lName) lMade += lSet.IsPropertyMade(i) ? "1" : "0";
    return lMade;
}

// One way of touching a node. The actions capture nothing, which is what lets them convert to the
// plain function pointer.
struct TransformReach {
    char const* mName;
    // Done to a node of the scene first; returns the node to look at after.
    KVynNode* (*mAct)(KVynSdkManager& pManager, KVynScene& pScene, KVynNode& pNode);
    // The four stay unmade through it.
    bool mStaysUnmade;
};

// In a row, true demands that the four are still unmade after the action; false demands nothing
// about it. Either way the result must match that of the run with the four made first.
TransformReach const kTransformReaches[] = {
    {"nothing", [](KVynSdkManager&, KVynScene&, KVynNode& pNode) { return &pNode; }, true},
    {"values through the node",
     [](KVynSdkManager&, KVynScene&, KVynNode& pNode) {
         // A transform holds three numbers, but the view prints four, so if the 9 were treated
         // differently by held values and made properties, the two runs would not match.
         pNode.SetDefaultT(KVynVector4(1.5, -2, 3, 9));
         pNode.SetDefaultR(KVynVector4(10, 20, 30, 0));
         pNode.SetDefaultS(KVynVector4(2, 0.5, 4, 0));
         pNode.SetVisibility(false);
         KVynVector4 lRead;
         pNode.GetDefaultS(lRead);
         return &pNode;
     },
     true},
    {"a NaN and the starting values again",
     [](KVynSdkManager&, KVynScene&, KVynNode& pNode) {
         // NaN equals nothing, itself included, while the other two writes repeat the starting
         // values; neither kind of write may make a property.
         pNode.SetDefaultT(KVynVector4(std::numeric_limits<double>::quiet_NaN(), 0, 0, 0));
         pNode.SetDefaultS(KVynVector4(1, 1, 1, 1));
         pNode.SetVisibility(true);
         return &pNode;
     },
     true},
    {"visibility through its wrapper",
     [](KVynSdkManager&, KVynScene&, KVynNode& pNode) {
         pNode.SetDefaultVisibility(0.25);
         return &pNode;
     },
     false},
    {"a value through the property",
     [](KVynSdkManager&, KVynScene&, KVynNode& pNode) {
         KPropertyVector3Buffer lValue = {{3.0, 2.0, 1.0}};
         pNode.GetPropertySet()->FindPropertyByName("Lcl Scaling")->SetData(&lValue, 0, nullptr, nullptr);
         return &pNode;
     },
     false},
    {"a connection",
     [](KVynSdkManager& pManager, KVynScene& pScene, KVynNode& pNode) {
         KVynNode* lOther = pManager.CreateKVynNode("other");
         pScene.GetRootNode()->AddChild(lOther);
         // The source is another node's property, which this find makes, so both ends of the
         // connection exist before they are joined.
         KProperty* lSource = lOther->GetPropertySet()->FindPropertyByName("Visibility");
         pNode.GetPropertySet()->FindPropertyByName("Visibility")->ConnectSrc(lSource);
         return &pNode;
     },
     false},
    {"a copy",
     [](KVynSdkManager& pManager, KVynScene& pScene, KVynNode& pNode) {
         // The values are set before the copy, so in one run they lie in the set when it is copied
         // and in the other in made properties. The caller looks at the copy and then at the
         // original too.
         pNode.SetDefaultT(KVynVector4(4, 5, 6, 0));
         pNode.SetVisibility(false);
         KVynNode* lCopy = pManager.CreateKVynNode("copy");
         pScene.GetRootNode()->AddChild(lCopy);
         *lCopy = pNode;
         return lCopy;
     },
     false},
    {"a write",
     [](KVynSdkManager& pManager, KVynScene& pScene, KVynNode& pNode) {
         // The file goes with its directory at the end of the action; what counts is how the node
         // looks after being written.
         pNode.SetDefaultR(KVynVector4(0, 90, 0, 0));
         vyntest::TempDir lDir;
         EXPECT_TRUE(vyntest::WriteWithWriter(pManager, pScene, 6, 0, lDir.File("reach.vyn")).Ok());
         return &pNode;
     },
     false},
    {"the default take",
     [](KVynSdkManager&, KVynScene&, KVynNode& pNode) {
         // Set before the take is asked for, so that the take meets changed values, held in one
         // run and in properties in the other.
         pNode.SetDefaultT(KVynVector4(1, 1, 1, 0));
         pNode.SetVisibility(false);
         EXPECT_NE(nullptr, pNode.GetDefaultTakeNode());
         return &pNode;
     },
     false},
    {"another take",
     [](KVynSdkManager&, KVynScene&, KVynNode& pNode) {
         pNode.SetDefaultS(KVynVector4(3, 3, 3, 0));
         pNode.SetVisibility(false);
         EXPECT_NE(nullptr, pNode.CreateTakeNode("Take 001"));
         return &pNode;
     },
     false},
    {"a removal",
     [](KVynSdkManager&, KVynScene&, KVynNode& pNode) {
         KVynNodeProperties* lSet = pNode.GetPropertySet();
         lSet->PropertyDestroy(lSet->FindPropertyByName("Lcl Rotation"));
         // There is no rotation property left to take this value; both runs have to deal with it
         // in the same way.
         pNode.SetDefaultR(KVynVector4(5, 5, 5, 0));
         return &pNode;
     },
     false},
    {"a user property of the same name",
     [](KVynSdkManager&, KVynScene&, KVynNode& pNode) {
         KVynNodeProperties* lSet = pNode.GetPropertySet();
         // The list now names Visibility twice, so the write below and the finds in the view must
         // settle on the same one whether or not the built-in was made.
         lSet->CreatePropertyFromType("Visibility", kPropertyTypeDouble, &gKDataTypeVisibility, true, true, nullptr);
         pNode.SetVisibility(false);
         return &pNode;
     },
     false},
};

}  // namespace

// Whatever reaches the four first, the node, its set and its scene look the
// same as when the four were made right after the node.
TEST(KVynNodeTransformProperties, TheSameWhicheverWayTheyAreFirstReached) {
    for (TransformReach const& lReach : kTransformReaches) {
        SCOPED_TRACE(lReach.mName);
        std::string lViews[2];
        std::string lScenes[2];
        // Run 0 leaves the four unmade and run 1 makes them before the action. The number doubles
        // as the index into the results.
        for (int lMadeFirst = 0; lMadeFirst < 2; ++lMadeFirst) {
            // A manager of its own for each run, so that neither run sees nodes of the other.
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            KVynNode* lNode = lManager.CreateKVynNode("node");
            lNode->SetNodeAttribute(lManager.CreateKVynNull());
            lScene->GetRootNode()->AddChild(lNode);
            EXPECT_EQ("0000", MadeTransforms(*lNode));
            if (lMadeFirst)
                for (char const* lName : kTransformNamesSeen) lNode->GetPropertySet()->FindPropertyByName(lName);
            KVynNode* lSeen = lReach.mAct(lManager, *lScene, *lNode);
            ASSERT_NE(nullptr, lSeen);
            // Must come before the view is taken, because TransformView makes every property.
            if (!lMadeFirst && lReach.mStaysUnmade) {
                EXPECT_EQ("0000", MadeTransforms(*lNode));
            }
            lViews[lMadeFirst] = TransformView(*lSeen);
            // When the action returned another node, the original is added, so a side effect on it
            // is compared as well.
            if (lSeen != lNode) lViews[lMadeFirst] += TransformView(*lNode);
            // Taken after the view, so the properties of the viewed nodes are made in both runs by
            // now and the dumps compare what they contain.
            lScenes[lMadeFirst] = vyntest::DumpScene(*lScene, 9);
        }
        // The run with the four made first is the expected side.
        EXPECT_EQ(lViews[1], lViews[0]);
        EXPECT_EQ(lScenes[1], lScenes[0]);
    }
}

// A set whose four are never made writes the fields it writes with all
// four made, in every layout and form, and reads them back whole.
TEST(KVynNodeTransformProperties, WrittenAlikeMadeOrNot) {
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1}) {
            SCOPED_TRACE("layout " + std::to_string(lLayout) + " mode " + std::to_string(lMode));
            vyntest::TempDir lDir;
            std::string lPaths[2];
            for (int lMadeFirst = 0; lMadeFirst < 2; ++lMadeFirst) {
                KVynSdkManager lManager;
                KVynScene* lScene = lManager.CreateKVynScene();
                // Nulls, as the reader gives a node without an attribute.
                KVynNode* lFresh = lManager.CreateKVynNode("fresh");
                lFresh->SetNodeAttribute(lManager.CreateKVynNull());
                lScene->GetRootNode()->AddChild(lFresh);
                KVynNode* lSet = lManager.CreateKVynNode("set");
                lSet->SetNodeAttribute(lManager.CreateKVynNull());
                lFresh->AddChild(lSet);
                // The four are made before any value is set, so in this run the setters below find
                // properties to write to, and in the other run they find none.
                for (KVynNode* lNode : {lFresh, lSet})
                    if (lMadeFirst)
                        for (char const* lName : kTransformNamesSeen) lNode->GetPropertySet()->FindPropertyByName(lName);
                lSet->SetDefaultT(KVynVector4(1, 2, 3, 0));
                lSet->SetDefaultR(KVynVector4(0, 45, 0, 0));
                lSet->SetDefaultS(KVynVector4(0.5, 0.5, 2, 0));
                lSet->SetVisibility(false);
                lPaths[lMadeFirst] = lDir.File(lMadeFirst ? "made.vyn" : "unmade.vyn");
                ASSERT_TRUE(vyntest::WriteWithWriter(lManager, *lScene, lLayout, lMode, lPaths[lMadeFirst]).Ok());
                // Read back, the values arrive; the version-6 layout's
                // records leave the four unmade on the way.
                KVynScene* lRead = lManager.CreateKVynScene();
                ASSERT_TRUE(vyntest::ReadWithReader(lManager, *lRead, lPaths[lMadeFirst]));
                KVynNode* lBack = lRead->GetRootNode()->GetChild(0);
                ASSERT_NE(nullptr, lBack);
                ASSERT_NE(nullptr, lBack->GetChild(0));
                // Holds for both files, since what the reader makes depends on the records and not
                // on how the writing scene looked.
                if (lLayout == 6) {
                    EXPECT_EQ("0000", MadeTransforms(*lBack));
                    EXPECT_EQ("0000", MadeTransforms(*lBack->GetChild(0)));
                }
                KVynVector4 lT;
                lBack->GetChild(0)->GetDefaultT(lT);
                // The third component, so a read that stops short or mixes up the order is
                // noticed.
                EXPECT_EQ(3.0, lT[2]);
                EXPECT_FALSE(lBack->GetChild(0)->GetVisibility());
                EXPECT_EQ(vyntest::DumpScene(*lScene, 9), vyntest::DumpScene(*lRead, 9));
            }
            // Field by field: the two writes may fall in different seconds.
            std::string const lUnmade = vyntest::DumpFieldTree(lPaths[0]);
            EXPECT_NE("unreadable\n", lUnmade.substr(0, 11));
            // The file from the made run is the expected side, compared once both runs are over.
            EXPECT_EQ(vyntest::DumpFieldTree(lPaths[1]), lUnmade);
        }
    }
}

// Listed but not made, each of the four answers its name and flags as the
// property the set's full way makes (a dynamic one, animatable, animated)
// and, made, is that property with the value the set held; made, it is the
// list's own: destroyed through the set, it leaves no trace.
TEST_F(NodePropertiesFixture, TransformPropertiesAnswerAsMadeOnes) {
    // A plain object that owns the reference properties: they are created the general way and show
    // what the set's own four must look like.
    KObject* lOwner = new KObject;
    KVynNodeProperties* lWritten = new KVynNodeProperties(nullptr);
    KDataType* const lTypes[4] = {&gKDataTypeLclTranslation, &gKDataTypeLclRotation, &gKDataTypeLclScaling,
                                  &gKDataTypeVisibility};
    // The slot number is used as a list index too, which works because every earlier slot is
    // listed; the count checked next confirms that four follow it.
    int const lFirst = KVynNodeProperties::kLclTranslationSlot;
    ASSERT_EQ(lFirst + 4, mProperties->GetPropertyCount());
    for (int w = 0; w < 4; ++w) {
        SCOPED_TRACE(kTransformNamesSeen[w]);
        int const lAt = lFirst + w;
        KProperty* lFull = lOwner->CreatePropertyFromType(kTransformNamesSeen[w], DataTypeToPropertyType(lTypes[w]),
                                                          lTypes[w], true, false, nullptr);
        ASSERT_NE(nullptr, lFull);
        // Creation alone doesn't mark the reference as animated, while the set's four are, so the
        // flag is added before the flags are compared.
        lFull->ModifyPropertyFlag(kPropertyFlagAnimated, true);
        double lStart[3] = {0.0, 0.0, 0.0};
        // Scaling and visibility start at one, translation and rotation at zero. For visibility, a
        // single double, only the first of the three ones is used.
        if (w >= 2) {
            double lOne[3] = {1.0, 1.0, 1.0};
            lFull->SetData(lOne, 0, nullptr, nullptr);
        }
        lFull->GetData(lStart, 0, nullptr, nullptr);

        EXPECT_FALSE(mProperties->IsPropertyMade(lAt));
        EXPECT_STREQ(kTransformNamesSeen[w], mProperties->GetPropertyName(lAt));
        EXPECT_EQ(lFull->GetPropertyInfo()->GetFlags(), mProperties->GetPropertyInfoFlags(lAt));
        double lHeld[3];
        // Reads the value without making the property. Visibility has a single number, so just the
        // first element is compared for it; the rest of the array is not to be relied on.
        mProperties->HeldTransform(w, lHeld);
        for (int i = 0; i < (w < 3 ? 3 : 1); ++i) EXPECT_EQ(lStart[i], lHeld[i]);

        // The turning point of the loop: everything above has to be asked while the property is
        // unmade, everything below is about the made one.
        KProperty* lMade = mProperties->GetProperty(lAt);
        ASSERT_NE(nullptr, lMade);
        EXPECT_TRUE(mProperties->IsPropertyMade(lAt));
        EXPECT_EQ(lFull->GetPropertyInfo()->GetFacts(), lMade->GetPropertyInfo()->GetFacts());
        EXPECT_EQ(lFull->GetPropertyInfo()->GetFlags(), lMade->GetPropertyInfo()->GetFlags());
        EXPECT_EQ(lFull->GetPropertyFlag(), lMade->GetPropertyFlag());
        EXPECT_EQ(lFull->GetPlugFlags(), lMade->GetPlugFlags());
        EXPECT_EQ(lFull->GetDataSize(), lMade->GetDataSize());
        EXPECT_STREQ(lFull->AsString().Buffer(), lMade->AsString().Buffer());
        EXPECT_EQ(mProperties, lMade->GetOwnerObject());
        // The first number is 0.5, 1.5, 2.5 or 3.5 depending on the transform, so a value that
        // lands in the wrong one is noticed.
        double const lValue[3] = {w + 0.5, 2.0, 3.0};
        // Once the property is made, the held value is no longer the place to write: false tells
        // the caller to go through the property instead.
        EXPECT_FALSE(mProperties->WriteHeldTransform(w, lValue));
        KProperty* lFound = nullptr;
        EXPECT_EQ(lAt, mProperties->FindTransform(w, lFound));
        EXPECT_EQ(lMade, lFound);

        // A value held before it is made is the made property's.
        EXPECT_TRUE(lWritten->WriteHeldTransform(w, lValue));
        EXPECT_FALSE(lWritten->IsPropertyMade(lAt));
        double lBack[3] = {0.0, 0.0, 0.0};
        // Getting the property makes it, and it must start with the value that was held, not with
        // its default.
        lWritten->GetProperty(lAt)->GetData(lBack, 0, nullptr, nullptr);
        for (int i = 0; i < (w < 3 ? 3 : 1); ++i) EXPECT_EQ(lValue[i], lBack[i]);
    }
    // Destroyed, the name finds nothing and nothing holds it.
    ASSERT_FALSE(mProperties->PropertyDestroy(mProperties->FindPropertyByName("Lcl Rotation")));
    KProperty* lFound = nullptr;
    // A removed transform differs from an unmade one: the index is -1 and no property is handed
    // out, whereas an unmade one is still listed.
    EXPECT_EQ(-1, mProperties->FindTransform(1, lFound));
    // Finding by name must not make the removed property anew, and the count of one less confirms
    // it.
    EXPECT_EQ(nullptr, mProperties->FindPropertyByName("Lcl Rotation"));
    EXPECT_EQ(lFirst + 3, mProperties->GetPropertyCount());
    lWritten->Destroy(0);
    lOwner->Destroy(0);
}

// A take reads a transform only from a property of three numbers: a wider
// one that took the name is not read into the channel's three (nor past
// them), and the channel keeps its fixed default.
TEST(KVynNodeTransformProperties, TakeReadsOnlyAThreeNumberTransform) {
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("node");
    KVynNodeProperties* lSet = lNode->GetPropertySet();
    // The call answers false here, and the name is then free for a property of another shape.
    ASSERT_FALSE(lSet->PropertyDestroy(lSet->FindPropertyByName("Lcl Translation")));
    // Made as the object model makes it: the pending default take waits.
    KProperty* lWide =
        lSet->KObject::CreatePropertyFromType("Lcl Translation", kPropertyTypeColorRGBA, nullptr, false, true, nullptr);
    ASSERT_NE(nullptr, lWide);
    // Four doubles against the three that a translation has; this is the size that must keep the
    // take from reading it.
    ASSERT_EQ(static_cast<int>(4 * sizeof(double)), lWide->GetDataSize());
    // None of these is zero, so any number copied into a channel would break the zero checks
    // below.
    double lFour[4] = {7.0, 8.0, 9.0, 10.0};
    lWide->SetData(lFour, 0, nullptr, nullptr);
    KVynTakeNode* lTake = lNode->CreateTakeNode("Take 001");
    ASSERT_NE(nullptr, lTake);
    ASSERT_NE(nullptr, lTake->GetTranslationX());
    EXPECT_EQ(0.0f, lTake->GetTranslationX()->GetValue());
    EXPECT_EQ(0.0f, lTake->GetTranslationZ()->GetValue());
    // The others are read as ever.
    lNode->SetDefaultS(KVynVector4(2, 3, 4, 0));
    // The wide translation is still in place, so this shows that refusing it doesn't stop the
    // scaling from being read: 3 is the second number of 2, 3, 4.
    KVynTakeNode* lSecond = lNode->CreateTakeNode("Take 002");
    ASSERT_NE(nullptr, lSecond);
    EXPECT_EQ(3.0f, lSecond->GetScaleY()->GetValue());
}
