#include "scene/kvynnodeproperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "object/kdatatype.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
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
    KProperty* Find(char const* pName) {
        for (int i = 0; i < mProperties->GetPropertyCount(); ++i) {
            KProperty* lProperty = mProperties->GetProperty(i);
            if (std::string(lProperty->GetPropertyName()) == pName) return lProperty;
        }
        return nullptr;
    }
    KVynNodeProperties* mProperties;
};

struct ListedProperty {
    char const* mName;
    kPropertyType mType;
};

}  // namespace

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
    ASSERT_EQ(static_cast<int>(lExpected.size()), mProperties->GetPropertyCount());
    for (size_t i = 0; i < lExpected.size(); ++i) {
        KProperty* lProperty = mProperties->GetProperty(static_cast<int>(i));
        SCOPED_TRACE(lExpected[i].mName);
        EXPECT_STREQ(lExpected[i].mName, lProperty->GetPropertyName());
        EXPECT_EQ(lExpected[i].mType, lProperty->GetPropertyType());
        bool const lDynamic = i >= 50;
        EXPECT_EQ(lDynamic, lProperty->IsDynamic());
        EXPECT_EQ(lDynamic, lProperty->IsAnimatable());
        EXPECT_EQ(lDynamic, lProperty->IsAnimated());
        std::string const lName = lExpected[i].mName;
        bool const lNotSaved = lName == "RotationPivotUpdateOffset" || lName == "ScalingPivotUpdateOffset";
        EXPECT_EQ(lNotSaved, lProperty->GetPropertyFlag(kPropertyFlagNotSavable));
        EXPECT_EQ(mProperties, lProperty->GetOwnerObject());
    }
    EXPECT_TRUE(Find("LookAtProperty")->IsPropertyObjectList());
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
    EXPECT_EQ(1.0, lScaling.w);
    KPropertyVector3Buffer lValue = {{0.0, 0.0, 0.0}};
    Find("Lcl Scaling")->GetData(&lValue, 0, nullptr, nullptr);
    EXPECT_EQ(1.0, lValue.m[0]);
    EXPECT_EQ(1.0, lValue.m[2]);
    Find("Lcl Translation")->GetData(&lValue, 0, nullptr, nullptr);
    EXPECT_EQ(0.0, lValue.m[1]);
    EXPECT_EQ(1.0, Find("Visibility")->AsDouble());
    EXPECT_EQ(0, mProperties->LookAtProperty().GetCount());
    EXPECT_EQ(nullptr, mProperties->LookAtPropertyGet(0));
    // Pivot records.
    for (KVynNodeProperties::KVynPivot const& lPivot : mProperties->mPivots) {
        EXPECT_EQ(1, lPivot.mPivotState);
        EXPECT_EQ(1.0, lPivot.mGeometricScaling[0]);
        EXPECT_EQ(0.0, lPivot.mRotationPivot[1]);
        EXPECT_EQ(1.0, lPivot.mRotationPivot[3]);
        EXPECT_FALSE(lPivot.mGlobalMatrixValid);
    }
}

TEST_F(NodePropertiesFixture, AccessorsKeepTheFourthComponentAndPropertiesReadThem) {
    mProperties->RotationOffsetSet(KgeTVector{1.0, 2.0, 3.0, 5.0});
    KgeTVector const lOffset = mProperties->RotationOffsetGet();
    EXPECT_EQ(3.0, lOffset.z);
    EXPECT_EQ(1.0, lOffset.w);
    // The property answers what the accessor stored, and writes through it.
    KgeTVector const lThroughProperty = mProperties->RotationOffset().Get();
    EXPECT_EQ(2.0, lThroughProperty.y);
    mProperties->AxisLen().Set(7.5);
    EXPECT_EQ(7.5, mProperties->AxisLenGet());
    mProperties->RotationOrder().Set(kEulerZYX);
    EXPECT_EQ(kEulerZYX, mProperties->RotationOrderGet());
    EXPECT_STREQ("Euler ZYX", Find("RotationOrder")->GetValueAsString(5));
    EXPECT_STREQ("RrSs", Find("InheritType")->GetValueAsString(1));
    EXPECT_EQ(nullptr, Find("InheritType")->GetValueAsString(3));
}

namespace {

// Records the old value each "about to change" notification of one double
// property carries.
class OldValueTrace : public KPlug {
public:
    bool PlugDataNotify(KPlugCallstack*, kPlugAction pAction, KPlug* pPlug, void*, void* pOldData, int) override {
        if (pAction == kPlugDataAboutToChange && pPlug == mWatched && pOldData)
            mOld.push_back(*static_cast<double*>(pOldData));
        return true;
    }
    KProperty* mWatched = nullptr;
    std::vector<double> mOld;
};

}  // namespace

// The accessors and the property share one stored value: what one writes,
// the other's stored copy already holds, with no read in between.
TEST_F(NodePropertiesFixture, AccessorsAndPropertyShareOneStoredValue) {
    mProperties->AxisLenSet(4.0);
    EXPECT_EQ(4.0, mProperties->AxisLen().Plug().GetStoredValue());
    mProperties->TranslationActiveSet(true);
    EXPECT_TRUE(mProperties->TranslationActive().Plug().GetStoredValue());
    mProperties->InheritTypeSet(kInheritRrs);
    EXPECT_EQ(kInheritRrs, mProperties->InheritType().Plug().GetStoredValue());
    // A vector keeps its stored fourth component (1), whatever was passed.
    mProperties->PreRotationSet(KgeTVector{1.0, 2.0, 3.0, 9.0});
    KgeTVector const& lStored = mProperties->PreRotation().Plug().GetStoredValue();
    EXPECT_EQ(3.0, lStored.z);
    EXPECT_EQ(1.0, lStored.w);
    // A write through the property reaches the accessor, and its
    // notification carries the value it replaces.
    OldValueTrace* lTrace = new OldValueTrace;
    lTrace->mWatched = &mProperties->AxisLen().Plug();
    mProperties->RegisterNotify(lTrace);
    mProperties->AxisLen().Set(5.0);
    mProperties->AxisLenSet(6.0);
    mProperties->AxisLen().Set(7.0);
    mProperties->RemoveNotify(lTrace);
    EXPECT_EQ((std::vector<double>{4.0, 6.0}), lTrace->mOld);
    lTrace->Destroy(0);
    EXPECT_EQ(7.0, mProperties->AxisLenGet());
}

TEST(KVynNodeProperties, EnumTexts) {
    struct Row {
        int mValue;
        char const* mOrder;
        char const* mInherit;
    };
    Row const lRows[] = {{0, "Euler XYZ", "RrSs"}, {1, "Euler XZY", "RrSs"}, {2, "Euler YZX", "Rrs"},
                         {3, "Euler YXZ", nullptr}, {6, "Spheric XYZ", nullptr}, {7, nullptr, nullptr},
                         {-1, nullptr, nullptr}};
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mValue);
        char const* lOrder = KVynNodeProperties::RotationOrderAsString(static_cast<ERotationOrder>(lRow.mValue));
        char const* lInherit =
            KVynNodeProperties::InheritTypeAsString(static_cast<ETransformInheritType>(lRow.mValue));
        if (lRow.mOrder) EXPECT_STREQ(lRow.mOrder, lOrder); else EXPECT_EQ(nullptr, lOrder);
        if (lRow.mInherit) EXPECT_STREQ(lRow.mInherit, lInherit); else EXPECT_EQ(nullptr, lInherit);
    }
}

TEST(KVynNodeProperties, VectorInequalityCountsNaNAsDifferent) {
    double const lNaN = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE((KgeTVector{1.0, 2.0, 3.0, 1.0} != KVynVector4(1.0, 2.0, 3.0, 1.0)));
    EXPECT_TRUE((KgeTVector{1.0, 2.0, 3.0, 0.0} != KVynVector4(1.0, 2.0, 3.0, 1.0)));
    EXPECT_TRUE((KgeTVector{lNaN, 2.0, 3.0, 1.0} != KVynVector4(lNaN, 2.0, 3.0, 1.0)));
}

TEST(KVynNodeProperties, ClassRegistration) {
    KVynNodeProperties* lProperties = new KVynNodeProperties(nullptr);
    EXPECT_STREQ("KVynNodeProperties", lProperties->GetClassIdName());
    EXPECT_TRUE(lProperties->Is(KVynNodeProperties::StaticClassId()));
    EXPECT_TRUE(lProperties->Is(KVynPropertyHandler::StaticClassId()));
    EXPECT_TRUE(lProperties->Is(KObject::StaticClassId()));
    EXPECT_TRUE(lProperties->Is(KPlug::StaticClassId()));
    EXPECT_EQ(lProperties->KObject::GetClassGroupId(), lProperties->GetClassGroupId());
    EXPECT_EQ(nullptr, lProperties->GetKVynObject());
    lProperties->Destroy(0);
}

namespace {

// Every property of two sets described alike: one shared record each, the
// same flags, values and order, each owned by its own set.
void ExpectSetUpAlike(KVynNodeProperties& pFirst, KVynNodeProperties& pSecond) {
    ASSERT_EQ(pFirst.GetPropertyCount(), pSecond.GetPropertyCount());
    for (int i = 0; i < pFirst.GetPropertyCount(); ++i) {
        KProperty* lA = pFirst.GetProperty(i);
        KProperty* lB = pSecond.GetProperty(i);
        SCOPED_TRACE(lA->GetPropertyName());
        EXPECT_EQ(lA->GetPropertyInfo()->GetFacts(), lB->GetPropertyInfo()->GetFacts());
        EXPECT_EQ(lA->GetPropertyInfo()->GetFlags(), lB->GetPropertyInfo()->GetFlags());
        EXPECT_EQ(lA->GetPropertyFlag(), lB->GetPropertyFlag());
        EXPECT_EQ(lA->GetPlugFlags(), lB->GetPlugFlags());
        EXPECT_STREQ(lA->AsString().Buffer(), lB->AsString().Buffer());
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
        lProperties.back()->SetPropertyMinMax(-i, i + 0.75);
    }
    for (KProperty* lProperty : lProperties) delete lProperty;
}

// A heap data type answering to one of the dynamic properties' names.
class TwinType : public KDataTypeVector {
public:
    explicit TwinType(char const* pName) : KDataTypeVector(pName) { mBaseDataType = KDataTypeVector::DataType; }
};

}  // namespace

// A set made the full way (just after a sweep) and the sets made from what
// the sites remembered, before and after, are alike property by property.
TEST(KVynNodePropertiesSetUp, SetsMadeAcrossASweepAreAlike) {
    KVynNodeProperties* lBefore = new KVynNodeProperties(nullptr);
    SweepUnusedRecords();
    KVynNodeProperties* lFull = new KVynNodeProperties(nullptr);
    KVynNodeProperties* lRemembered = new KVynNodeProperties(nullptr);
    ExpectSetUpAlike(*lBefore, *lFull);
    ExpectSetUpAlike(*lFull, *lRemembered);
    // Each keeps its own values.
    lRemembered->AxisLen().Set(3.0);
    EXPECT_EQ(0.0, lFull->AxisLenGet());
    EXPECT_STREQ("Euler XYZ", lRemembered->RotationOrder().Plug().GetValueAsString(0));
    for (KVynNodeProperties* lSet : {lBefore, lFull, lRemembered}) lSet->Destroy(0);
}

// Refilled after being emptied, the catalogue may answer another type to a
// dynamic property's name: a new set's property then has that type, and
// once the old one answers again, so does the next set's.
TEST(KVynNodePropertiesSetUp, DynamicPropertiesFollowTheCatalogue) {
    KVynNodeProperties* lModel = new KVynNodeProperties(nullptr);
    KDataType* const lBuiltIn = KDataTypeGet("Lcl Rotation");
    // The twin enters first, so it answers before the built-in one.
    auto lRefill = [](bool pWithTwin) {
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
    EXPECT_EQ(50 + 1, lDuring->GetPropertyIndex(lRotation));
    lDuring->Destroy(0);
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
    lFresh->AddChild(lSet);
    KVynNodeProperties& lProperties = *lSet->GetPropertySet();
    lProperties.RotationOffsetSet(KgeTVector{1.5, -2.0, 3.25, 1.0});
    lProperties.PreRotationSet(KgeTVector{10.0, 20.0, 30.0, 1.0});
    lProperties.GeometricScalingSet(KgeTVector{2.0, 2.0, 0.5, 1.0});
    lProperties.RotationOrderSet(kEulerZXY);
    lProperties.InheritTypeSet(kInheritRrs);
    lProperties.AxisLenSet(7.5);
    lProperties.TranslationActiveSet(true);
    lProperties.TranslationMaxYSet(true);
    lProperties.ShowSet(false);
    lProperties.RotationPivotUpdateOffsetSet(KgeTVector{4.0, 4.0, 4.0, 1.0});  // never written
    lSet->UpdatePivotsAndLimitsFromProperties();
    lSet->SetDefaultT(KVynVector4(1, 2, 3, 0));
}

// How many of the nodes' built-ins are made.
int MadeBuiltIns(KVynScene& pScene) {
    int lMade = 0;
    std::vector<KVynNode*> lNodes{pScene.GetRootNode()};
    while (!lNodes.empty()) {
        KVynNode* lNode = lNodes.back();
        lNodes.pop_back();
        for (int i = 0; i < lNode->GetChildCount(); ++i) lNodes.push_back(lNode->GetChild(i));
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
            ASSERT_EQ(0, MadeBuiltIns(*lScene));
            std::string const lUnmadePath = lDir.File("unmade.vyn");
            ASSERT_TRUE(vyntest::WriteWithWriter(lManager, *lScene, lLayout, lMode, lUnmadePath).Ok());
            EXPECT_EQ(0, MadeBuiltIns(*lScene));

            KVynScene* lRead = lManager.CreateKVynScene();
            ASSERT_TRUE(vyntest::ReadWithReader(lManager, *lRead, lUnmadePath));
            // The version-5 layout reads its records by the list's names.
            if (lLayout == 6) {
                EXPECT_EQ(0, MadeBuiltIns(*lRead));
            }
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
                EXPECT_EQ(0.0, lProperties.RotationPivotUpdateOffsetGet().x);
            }
            EXPECT_EQ(vyntest::DumpScene(*lScene, 9), vyntest::DumpScene(*lRead, 9));

            // Every built-in made: the same bytes.
            for (int i = 0; i < lScene->GetRootNode()->GetChildCount(); ++i) {
                KVynNodeProperties* lSet = lScene->GetRootNode()->GetChild(i)->GetPropertySet();
                for (int p = 0; p < lSet->GetPropertyCount(); ++p) lSet->GetProperty(p);
            }
            KVynNodeProperties* lInner = lScene->GetRootNode()->GetChild(0)->GetChild(0)->GetPropertySet();
            for (int p = 0; p < lInner->GetPropertyCount(); ++p) lInner->GetProperty(p);
            std::string const lMadePath = lDir.File("made.vyn");
            ASSERT_TRUE(vyntest::WriteWithWriter(lManager, *lScene, lLayout, lMode, lMadePath).Ok());
            // Field by field, not byte by byte: the two writes may fall in
            // different seconds, and the creation time (and in binary files
            // the file id made from it) differs then.
            std::string const lUnmadeFields = vyntest::DumpFieldTree(lUnmadePath);
            EXPECT_NE("unreadable\n", lUnmadeFields.substr(0, 11));
            EXPECT_EQ(lUnmadeFields, vyntest::DumpFieldTree(lMadePath));
        }
    }
}
