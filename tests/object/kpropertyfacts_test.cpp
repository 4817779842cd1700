// Properties described alike share one description; a change made through
// one property stays that property's own.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "object/kpropertytemplate.h"

namespace {

// Declares its member properties the way scene classes do: a borrowed name,
// typed owner accessors, a type, one enumeration with a text function.
class Declaring : public KObject {
public:
    explicit Declaring(double pValue) : mValue(pValue) {
        PropertyAddToList(&Value);
        Value.SetPropertyType(kPropertyTypeDouble);
        Value.SetPropertyInfo("Value", this, &Declaring::GetValue, &Declaring::SetValue);
        PropertyAddToList(&Order);
        Order.SetPropertyType(kPropertyTypeUnknown);
        Order.SetPropertyInfo("Order", this, &Declaring::GetOrder, &Declaring::SetOrder);
        Order.SetPropertyType(kPropertyTypeEnum);
        Order.SetAsStringFunc(static_cast<KPropertyInfo::AsStringFunction>(&Declaring::OrderText));
    }
    bool PlugStateNotify(KPlugCallstack* pStack, kPlugAction pAction, KPlug* pPlug, void* pData, void* pOld,
                         int pParam) override {
        mActions.push_back(pAction);
        return KObject::PlugStateNotify(pStack, pAction, pPlug, pData, pOld, pParam);
    }

    KPropertyTemplate<double> Value;
    KPropertyTemplate<int> Order;
    double mValue;
    int mOrder = 0;
    std::vector<int> mActions;

private:
    double GetValue() { return mValue; }
    void SetValue(double pValue) { mValue = pValue; }
    int GetOrder() { return mOrder; }
    void SetOrder(int pValue) { mOrder = pValue; }
    char const* OrderText(int pValue) { return pValue == 0 ? "XYZ" : "Other"; }
};

class PropertyFacts : public ::testing::Test {
protected:
    void SetUp() override {
        mRecordsBefore = KPropertyInfo::GetSharedFactsCount();
        mA = new Declaring(1.5);
        mB = new Declaring(-2.0);
    }
    void TearDown() override {
        if (mA) mA->Destroy(0);
        if (mB) mB->Destroy(0);
    }
    int mRecordsBefore = 0;
    Declaring* mA = nullptr;
    Declaring* mB = nullptr;
};

TEST_F(PropertyFacts, AlikeShareAndEachReachesItsOwnOwner) {
    EXPECT_EQ(mA->Value.GetPropertyInfo()->GetFacts(), mB->Value.GetPropertyInfo()->GetFacts());
    EXPECT_EQ(mA->Order.GetPropertyInfo()->GetFacts(), mB->Order.GetPropertyInfo()->GetFacts());
    EXPECT_NE(mA->Value.GetPropertyInfo()->GetFacts(), mA->Order.GetPropertyInfo()->GetFacts());
    // One accessor pair for both, each call on the property's own owner.
    EXPECT_EQ(mA->Value.Get(), 1.5);
    EXPECT_EQ(mB->Value.Get(), -2.0);
    mB->Value.Set(7.0);
    EXPECT_EQ(mB->mValue, 7.0);
    EXPECT_EQ(mA->mValue, 1.5);
    EXPECT_TRUE(mA->Value.HasOwnerGetter());
    EXPECT_TRUE(mA->Order.HasOwnerSetter());
    EXPECT_STREQ(mA->Order.GetValueAsString(0), "XYZ");
    EXPECT_EQ(mA->Order.GetPropertyType(), kPropertyTypeEnum);
    EXPECT_STREQ(mB->Value.GetPropertyName(), "Value");
}

TEST_F(PropertyFacts, ChangesStayWithTheirProperty) {
    mA->mActions.clear();
    EXPECT_TRUE(mA->Value.SetPropertyMinMax(0.0, 10.0));
    mA->Value.SetPropertyLabel("Amount");
    mA->Value.SetPropertyDataType(KDataTypeNumber::DataType);
    ASSERT_TRUE(mA->Value.SetPropertyName("Renamed", false));
    mA->Value.GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagAnimatable, true);
    mA->Value.GetPropertyInfo()->SetWorldIndex(3);

    EXPECT_EQ(mA->Value.GetPropertyMin(), 0.0);
    EXPECT_EQ(mA->Value.GetPropertyMax(), 10.0);
    EXPECT_STREQ(mA->Value.GetPropertyLabel(), "Amount");
    EXPECT_STREQ(mA->Value.GetPropertyName(), "Renamed");
    EXPECT_TRUE(mA->Value.IsAnimatable());
    EXPECT_TRUE(mA->Value.GetPropertyInfo()->GetFlags() & KPropertyInfo::kFlagNameOwned);
    EXPECT_EQ(mA->Value.GetPropertyInfo()->GetWorldIndex(), 3);
    // The range change and the rename are announced as ever.
    std::vector<int> const lExpected = {kPlugRangeChanged, kPlugNameAboutToChange, kPlugNameChanged};
    EXPECT_EQ(mA->mActions, lExpected);

    EXPECT_TRUE(std::isinf(mB->Value.GetPropertyMin()));
    EXPECT_EQ(mB->Value.GetPropertyLabel(), nullptr);
    EXPECT_EQ(mB->Value.GetPropertyInfo()->GetDataType(), nullptr);
    EXPECT_STREQ(mB->Value.GetPropertyName(), "Value");
    EXPECT_FALSE(mB->Value.IsAnimatable());
    EXPECT_FALSE(mB->Value.GetPropertyInfo()->GetFlags() & KPropertyInfo::kFlagNameOwned);
    EXPECT_EQ(mB->Value.GetPropertyInfo()->GetWorldIndex(), -1);
    EXPECT_EQ(mB->FindPropertyByName("Renamed"), nullptr);
    EXPECT_EQ(mA->FindPropertyByName("Renamed"), &mA->Value);

    // Back to the same description, back to the shared record.
    mB->Value.SetPropertyMinMax(0.0, 10.0);
    mB->Value.SetPropertyLabel("Amount");
    mB->Value.SetPropertyDataType(KDataTypeNumber::DataType);
    mB->Value.SetPropertyName("Renamed", false);
    EXPECT_EQ(mA->Value.GetPropertyInfo()->GetFacts(), mB->Value.GetPropertyInfo()->GetFacts());
    mA->Value.SetPropertyName("Renamed again", false);
    EXPECT_STREQ(mB->Value.GetPropertyName(), "Renamed");
}

TEST_F(PropertyFacts, OwnedNamesAreSharedByTextAndFreedWithTheirLastUser) {
    KProperty* lFirst = mA->CreatePropertyFromType("Dynamic \"name\"", kPropertyTypeDouble, nullptr, true, true,
                                                   nullptr);
    KProperty* lSecond = mB->CreatePropertyFromType("Dynamic name", kPropertyTypeDouble, nullptr, true, true,
                                                    nullptr);
    ASSERT_NE(lFirst, nullptr);
    ASSERT_NE(lSecond, nullptr);
    EXPECT_STREQ(lFirst->GetPropertyName(), "Dynamic name");
    EXPECT_EQ(lFirst->GetPropertyInfo()->GetFacts(), lSecond->GetPropertyInfo()->GetFacts());
    EXPECT_TRUE(lFirst->IsUserProperty());
    // The enum texts are each property's own.
    lFirst->SetPropertyType(kPropertyTypeEnum);
    lFirst->GetEnumStringList(true)->Add("Zero");
    lSecond->SetPropertyType(kPropertyTypeEnum);
    EXPECT_EQ(lSecond->GetEnumStringList(false), nullptr);
    EXPECT_STREQ(lFirst->GetValueAsString(0), "Zero");
    mA->Destroy(0);
    mA = nullptr;
    EXPECT_STREQ(lSecond->GetPropertyName(), "Dynamic name");
    mB->Destroy(0);
    mB = nullptr;
    EXPECT_EQ(KPropertyInfo::GetSharedFactsCount(), mRecordsBefore);
}

// A site's memo serves a fresh property only: it takes the remembered
// record and flags, owned by its own object; a property already described
// in any way keeps what it has.
TEST_F(PropertyFacts, AMemoServesFreshPropertiesOnly) {
    KPropertyFactsMemo lMemo;
    KPropertyTemplate<int> lEarly;
    EXPECT_EQ(lMemo.Get(), nullptr);
    EXPECT_FALSE(lEarly.SetUpFrom(HdlKPlug(mB), lMemo));
    EXPECT_EQ(lEarly.GetOwnerObject(), nullptr);
    KPropertyInfo const& lModel = *mA->Order.GetPropertyInfo();
    lMemo.Remember(lModel);
    ASSERT_EQ(lMemo.Get(), lModel.GetFacts());

    enum Start { kFresh, kNamed, kFlagged };
    struct Case {
        char const* mWhat;
        Start mStart;
        bool mTaken;
    };
    Case const lCases[] = {{"fresh", kFresh, true}, {"named", kNamed, false}, {"flagged", kFlagged, false}};
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mWhat);
        KPropertyTemplate<int> lProperty;
        if (lCase.mStart == kNamed) lProperty.SetPropertyInfo("Other", kPropertyTypeInt);
        if (lCase.mStart == kFlagged) lProperty.GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagUser, true);
        KPropertyFacts const* const lBefore = lProperty.GetPropertyInfo()->GetFacts();
        int const lFlagsBefore = lProperty.GetPropertyInfo()->GetFlags();
        EXPECT_EQ(lProperty.SetUpFrom(HdlKPlug(mB), lMemo), lCase.mTaken);
        if (lCase.mTaken) {
            EXPECT_EQ(lProperty.GetPropertyInfo()->GetFacts(), lModel.GetFacts());
            EXPECT_EQ(lProperty.GetPropertyInfo()->GetFlags(), lModel.GetFlags());
            EXPECT_EQ(lProperty.GetOwnerObject(), mB);
            // The text function runs on this property's own owner.
            EXPECT_STREQ(lProperty.GetValueAsString(1), "Other");
            EXPECT_EQ(lProperty.GetPropertyType(), kPropertyTypeEnum);
        } else {
            EXPECT_EQ(lProperty.GetPropertyInfo()->GetFacts(), lBefore);
            EXPECT_EQ(lProperty.GetPropertyInfo()->GetFlags(), lFlagsBefore);
            EXPECT_EQ(lProperty.GetOwnerObject(), nullptr);
        }
    }
}

// A borrowed name is kept as the pointer it is: the same text elsewhere is
// another name.
TEST(PropertyFactsBorrowed, SameTextElsewhereIsAnotherName) {
    char lFirst[] = "Shared";
    char lSecond[] = "Shared";
    KProperty lA;
    KProperty lB;
    lA.SetPropertyInfo(lFirst, kPropertyTypeInt);
    lB.SetPropertyInfo(lSecond, kPropertyTypeInt);
    EXPECT_NE(lA.GetPropertyInfo()->GetFacts(), lB.GetPropertyInfo()->GetFacts());
    lFirst[0] = 's';
    EXPECT_STREQ(lA.GetPropertyName(), "shared");
    EXPECT_STREQ(lB.GetPropertyName(), "Shared");
}

}  // namespace

// A property set up the way many were before walks to the records they
// reached; once unused records were freed, the same steps must reach live
// ones again (the sanitised build sees a freed one).
TEST(PropertyFactsSteps, RepeatedStepsAfterUnusedRecordsWentReachLiveOnes) {
    int const lBefore = KPropertyInfo::GetSharedFactsCount();
    int const kCount = 3000;
    for (int lRound = 0; lRound < 3; ++lRound) {
        std::vector<std::unique_ptr<KProperty>> lProperties;
        for (int i = 0; i < kCount; ++i) {
            lProperties.emplace_back(new KProperty);
            lProperties.back()->SetPropertyInfo("Stepped", kPropertyTypeDouble);
            lProperties.back()->SetPropertyMinMax(i, i + 0.5);
        }
        for (int i = 0; i < kCount; i += 97) {
            KPropertyFacts const* lFacts = lProperties[static_cast<size_t>(i)]->GetPropertyInfo()->GetFacts();
            EXPECT_EQ(lFacts->mMin, i);
            EXPECT_EQ(lFacts->mMax, i + 0.5);
            EXPECT_EQ(lFacts->mType, kPropertyTypeDouble);
        }
        EXPECT_EQ(KPropertyInfo::GetSharedFactsCount(), lBefore + kCount);
    }
    EXPECT_EQ(KPropertyInfo::GetSharedFactsCount(), lBefore);
}

namespace {

// Makes and drops enough unused records that they are swept.
void SweepUnusedRecords() {
    std::vector<std::unique_ptr<KProperty>> lProperties;
    for (int i = 0; i < 3000; ++i) {
        lProperties.emplace_back(new KProperty);
        lProperties.back()->SetPropertyInfo("Swept", kPropertyTypeDouble);
        lProperties.back()->SetPropertyMinMax(-i, i + 0.25);
    }
}

}  // namespace

// A memo whose record went in a sweep holds nothing: a fresh property then
// stays fresh (the sanitised build would see the freed record otherwise),
// and the memo serves again once it remembers anew.
TEST(PropertyFactsMemo, ForgetsRecordsOnceSwept) {
    KPropertyFactsMemo lMemo;
    {
        KProperty lModel;
        lModel.SetPropertyInfo("Remembered once", kPropertyTypeDouble);
        lModel.SetPropertyMinMax(-7.0, 7.5);
        lMemo.Remember(*lModel.GetPropertyInfo());
        ASSERT_NE(lMemo.Get(), nullptr);
    }
    SweepUnusedRecords();
    EXPECT_EQ(lMemo.Get(), nullptr);
    KProperty lFresh;
    EXPECT_FALSE(lFresh.SetUpFrom(HdlKPlug(), lMemo));
    EXPECT_STREQ(lFresh.GetPropertyName(), "");
    EXPECT_TRUE(std::isinf(lFresh.GetPropertyMax()));

    KProperty lModel;
    lModel.SetPropertyInfo("Remembered again", kPropertyTypeDouble);
    lMemo.Remember(*lModel.GetPropertyInfo());
    ASSERT_TRUE(lFresh.SetUpFrom(HdlKPlug(), lMemo));
    EXPECT_STREQ(lFresh.GetPropertyName(), "Remembered again");
    EXPECT_EQ(lFresh.GetPropertyType(), kPropertyTypeDouble);
}
