/*
 * Tests the typed property template: how a value is stored, read through an owner's getter,
 * written through its setter and announced to listeners. Properties made with an owner in the
 * constructor attach themselves and are left to that owner to destroy; member properties get their
 * owner and accessors from SetPropertyInfo and must leave scope before the owner goes. DataTrace
 * logs the notifications of a write, and Handler is an owner with accessors and call counters. The
 * global operator new is replaced here so that one test can check that writes allocate nothing.
 */
#include "object/kpropertytemplate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Counts allocations while a test asks for it.
namespace {
// operator new reads this on every allocation; the one test that measures turns it on around its
// loop alone, so that allocations of the test framework stay out of the count.
bool gCountAllocations = false;
long gAllocations = 0;
}  // namespace

// Kept out of line so the compiler does not pair them with the library's own.
__attribute__((noinline)) void* operator new(std::size_t pSize) {
    if (gCountAllocations) ++gAllocations;
    // malloc may answer a request for 0 bytes with null, which the next line would take for a
    // failure, so at least one byte is asked for.
    void* lMemory = std::malloc(pSize ? pSize : 1);
    if (!lMemory) std::abort();
    return lMemory;
}
// Memory from the malloc above has to go back through free, so both forms of delete are replaced
// along with new.
__attribute__((noinline)) void operator delete(void* pMemory) noexcept { std::free(pMemory); }
__attribute__((noinline)) void operator delete(void* pMemory, std::size_t) noexcept { std::free(pMemory); }

namespace {

// Records data notifications with the value in the buffer and the value
// still stored in the property at that moment.
class DataTrace : public KPlug {
public:
    bool PlugDataNotify(KPlugCallstack*, kPlugAction pAction, KPlug* pPlug, void* pData, void* pOldData,
                        int) override {
        std::string lEntry = std::to_string(pAction);
        // The buffers are read as double, which holds for this one property alone; notifications
        // of others are logged by action number without touching their data.
        if (mDouble && pPlug == mDouble) {
            lEntry += " new=" + std::to_string(*static_cast<double*>(pData));
            lEntry += pOldData ? " old=" + std::to_string(*static_cast<double*>(pOldData)) : " old=null";
        }
        mTrace.push_back(lEntry);
        return true;
    }
    KProperty* mDouble = nullptr;
    std::vector<std::string> mTrace;
};

// A handler presenting its own fields through owner accessors.
class Handler : public KObject {
public:
    double GetSize() {
        ++mGets;
        return mSize;
    }
    void SetSize(double pValue) {
        ++mSets;
        mSize = pValue;
    }
    KgeTVector GetPosition() { return mPosition; }
    void SetPosition(KgeTVector pValue) { mPosition = pValue; }
    KString GetLabel() { return mLabel; }
    void SetLabel(KString pValue) { mLabel = pValue; }

    // 7 is neither the property's initial 0 nor the 2.5 written by the truth table, so a result
    // shows which place it was read from.
    double mSize = 7.0;
    int mGets = 0;
    int mSets = 0;
    // A w of 5 differs from the 1 that the property reports, so the test can see that w is not
    // taken from the getter.
    KgeTVector mPosition{1, 2, 3, 5};
    KString mLabel;
};

enum kTestEnum { kTestZero, kTestOne, kTestTwo };

volatile double benchmark_sink = 0;

TEST(KPropertyTemplateTest, RunTimeDoubleAndWriteTrace) {
    KObject* lOwner = new KObject;
    DataTrace* lTrace = new DataTrace;
    lOwner->RegisterNotify(lTrace);
    KPropertyTemplate<double>* lProperty = new KPropertyTemplate<double>(lOwner, "D");
    lTrace->mDouble = lProperty;
    EXPECT_EQ(lProperty->Get(), 0.0);
    EXPECT_EQ(lProperty->GetPropertyType(), kPropertyTypeDouble);
    EXPECT_TRUE(lProperty->IsDynamic());
    EXPECT_FALSE(lProperty->IsUserProperty());
    EXPECT_EQ(lOwner->GetProperty(0), lProperty);
    EXPECT_EQ(lProperty->GetOwnerObject(), lOwner);
    lProperty->Set(2.5);
    *lProperty = 3.0;
    // A write gives two entries: 18 while the property still holds the old value, then 19 without
    // one. The second write therefore shows 2.5 as old. The comparison covers the entire trace, so
    // creating the property must add no entry.
    std::vector<std::string> const lExpected = {"18 new=2.500000 old=0.000000", "19 new=2.500000 old=null",
                                                "18 new=3.000000 old=2.500000", "19 new=3.000000 old=null"};
    EXPECT_EQ(lTrace->mTrace, lExpected);
    EXPECT_EQ(static_cast<double>(*lProperty), 3.0);
    lOwner->RemoveNotify(lTrace);
    lOwner->Destroy(0);
    lTrace->Destroy(0);
}

TEST(KPropertyTemplateTest, WritesAllocateNothingWithoutListeners) {
    KObject* lOwner = new KObject;
    KPropertyTemplate<double>* lDouble = new KPropertyTemplate<double>(lOwner, "D");
    KPropertyTemplate<KgeTVector>* lVector = new KPropertyTemplate<KgeTVector>(lOwner, "V");
    KPropertyTemplate<int>* lInt = new KPropertyTemplate<int>(lOwner, "I");
    lDouble->Set(0.5);  // anything created on first use is made here
    gAllocations = 0;
    gCountAllocations = true;
    for (int i = 0; i < 100; ++i) {
        lDouble->Set(static_cast<double>(i));
        // 1.0 * i makes the value a double; a plain int variable in braces would be a narrowing
        // conversion, which does not compile.
        lVector->Set(KgeTVector{1.0 * i, 2, 3, 1});
        lInt->SetDouble(i);
        benchmark_sink = lDouble->Get() + lOwner->FindPropertyByName("I")->AsDouble();
    }
    // Counting stops before the check, which may allocate for itself.
    gCountAllocations = false;
    EXPECT_EQ(gAllocations, 0);
    lOwner->Destroy(0);
}

TEST(KPropertyTemplateTest, OwnerAccessorTruthTable) {
    struct Case {
        bool mGetter;
        bool mSetter;
        double mGetResult;    // Get() after Set(2.5), owner field at 7
        double mOwnerField;   // the owner's field afterwards
        double mStoredValue;  // the property's own copy afterwards
        int mSets;
    };
    Case const kCases[] = {
        {false, false, 2.5, 7.0, 2.5, 0},
        {true, false, 7.0, 7.0, 7.0, 0},  // the write went to the copy, the read follows the owner
        {false, true, 0.0, 2.5, 0.0, 1},  // the setter took the write; the old copy stays
        {true, true, 2.5, 2.5, 2.5, 1},
    };
    for (Case const& lCase : kCases) {
        Handler* lHandler = new Handler;
        {
            KPropertyTemplate<double> lProperty;
            lProperty.SetPropertyInfo("Size", lHandler, lCase.mGetter ? &Handler::GetSize : nullptr,
                                      lCase.mSetter ? &Handler::SetSize : nullptr);
            lProperty.Init(nullptr);
            lHandler->PropertyAddToList(&lProperty);
            lProperty.Set(2.5);
            // Get comes before the stored value is checked, as it refreshes the copy: with a
            // getter alone, Set stores 2.5, Get fetches 7 from the owner and leaves 7 in the copy.
            EXPECT_EQ(lProperty.Get(), lCase.mGetResult) << lCase.mGetter << lCase.mSetter;
            EXPECT_EQ(lHandler->mSize, lCase.mOwnerField) << lCase.mGetter << lCase.mSetter;
            EXPECT_EQ(lProperty.GetStoredValue(), lCase.mStoredValue) << lCase.mGetter << lCase.mSetter;
            EXPECT_EQ(lHandler->mSets, lCase.mSets);
            EXPECT_EQ(lHandler->mGets, lCase.mGetter ? 1 : 0);
            EXPECT_FALSE(lProperty.IsDynamic());
            EXPECT_EQ(lHandler->GetPropertyCount(), 1);
        }
        // A member property leaving takes itself out of its owner's list.
        EXPECT_EQ(lHandler->GetPropertyCount(), 0);
        lHandler->Destroy(0);
    }
}

TEST(KPropertyTemplateTest, CopyAssignmentAlsoStoresThroughSetter) {
    Handler* lHandler = new Handler;
    {
        KPropertyTemplate<double> lTarget;
        lTarget.SetPropertyInfo("Size", lHandler, nullptr, &Handler::SetSize);
        lTarget.Init(nullptr);
        KPropertyTemplate<double> lSource;
        lSource.Set(4.0);
        // Unlike Set, which leaves the copy alone when there is a setter, assigning one property
        // to another both calls the setter and stores the value: 4 ends up in mSize and in the
        // copy.
        lTarget = lSource;
        EXPECT_EQ(lHandler->mSize, 4.0);
        EXPECT_EQ(lHandler->mSets, 1);
        EXPECT_EQ(lTarget.GetStoredValue(), 4.0);
    }
    lHandler->Destroy(0);
}

TEST(KPropertyTemplateTest, VectorBuffersAndAccessors) {
    KObject* lOwner = new KObject;
    KPropertyTemplate<KgeTVector>* lVector = new KPropertyTemplate<KgeTVector>(lOwner, "V");
    EXPECT_EQ(lVector->Get().w, 1.0);
    lVector->Set(KgeTVector{1, 2, 3, 9});
    // The -1 in the fourth place would be overwritten if GetData wrote w as well; the data size of
    // 24 bytes is three doubles of 8.
    double lBuffer[4] = {-1, -1, -1, -1};
    lVector->GetData(lBuffer, 0, nullptr, nullptr);
    EXPECT_EQ(lBuffer[0], 1.0);
    EXPECT_EQ(lBuffer[2], 3.0);
    EXPECT_EQ(lBuffer[3], -1.0);  // exactly three doubles
    EXPECT_EQ(lVector->Get().w, 1.0);
    EXPECT_EQ(lVector->GetDataSize(), 24);

    KPropertyTemplate<KgeRGBVector>* lRGB = new KPropertyTemplate<KgeRGBVector>(lOwner, "RGB");
    EXPECT_EQ(lRGB->GetPropertyType(), kPropertyTypeColorRGB);
    EXPECT_EQ(lRGB->GetDataSize(), 24);
    KPropertyTemplate<KgeRGBAVector>* lRGBA = new KPropertyTemplate<KgeRGBAVector>(lOwner, "RGBA");
    EXPECT_EQ(lRGBA->Get().mAlpha, 0.0);
    EXPECT_EQ(lRGBA->GetDataSize(), 32);

    // Through the owner: the setter receives w = 1; the getter's x, y, z are stored.
    Handler* lHandler = new Handler;
    {
        KPropertyTemplate<KgeTVector> lPosition;
        lPosition.SetPropertyInfo("Position", lHandler, &Handler::GetPosition, &Handler::SetPosition);
        KgeTVector lRead = lPosition.Get();
        EXPECT_EQ(lRead.x, 1.0);
        EXPECT_EQ(lRead.w, 1.0);
        lPosition.Set(KgeTVector{4, 5, 6, 0});
        EXPECT_EQ(lHandler->mPosition.z, 6.0);
        EXPECT_EQ(lHandler->mPosition.w, 1.0);
    }
    lHandler->Destroy(0);
    lOwner->Destroy(0);
}

// A KString property keeps its own text, so changing the source afterwards has no effect. A char*
// property keeps the pointer alone: the buffer must outlive it, and edits to the buffer show
// through Get.
TEST(KPropertyTemplateTest, TextValues) {
    KObject* lOwner = new KObject;
    KPropertyTemplate<KString>* lString = new KPropertyTemplate<KString>(lOwner, "S");
    KString lText("first");
    lString->Set(lText);
    lText = "changed";
    EXPECT_STREQ(lString->Get(), "first");
    EXPECT_EQ(lString->GetPropertyType(), kPropertyTypeString);

    KPropertyTemplate<char*>* lChars = new KPropertyTemplate<char*>(lOwner, "C");
    char lBuffer[] = "abc";
    lChars->Set(lBuffer);
    lBuffer[0] = 'x';
    EXPECT_EQ(lChars->Get(), lBuffer);
    EXPECT_STREQ(lChars->Get(), "xbc");

    Handler* lHandler = new Handler;
    {
        KPropertyTemplate<KString> lLabel;
        lLabel.SetPropertyInfo("Label", lHandler, &Handler::GetLabel, &Handler::SetLabel);
        lLabel.Set(KString("owner text"));
        EXPECT_STREQ(lHandler->mLabel, "owner text");
        EXPECT_STREQ(lLabel.Get(), "owner text");
    }
    lHandler->Destroy(0);
    lOwner->Destroy(0);
}

// Without an owner the property still works as a plain value, but no owner will destroy it, so the
// test does.
TEST(KPropertyTemplateTest, NullOwnerIsRefused) {
    KPropertyTemplate<double>* lProperty = new KPropertyTemplate<double>(nullptr, "Loose");
    EXPECT_EQ(lProperty->GetOwnerObject(), nullptr);
    EXPECT_EQ(lProperty->GetOwnerPlug(), nullptr);
    EXPECT_STREQ(lProperty->GetPropertyName(), "Loose");
    lProperty->Set(1.0);
    EXPECT_EQ(lProperty->Get(), 1.0);
    lProperty->Destroy(0);
}

TEST(KPropertyTemplateTest, EnumerationsBehaveAsInt) {
    KObject* lOwner = new KObject;
    KPropertyTemplate<kTestEnum>* lEnum = new KPropertyTemplate<kTestEnum>(lOwner, "E");
    // An enumeration gets no type of its own from the template, so the type has to be set by hand.
    // Integers convert both ways: 2 reads back as kTestTwo, and kTestOne as 1.
    EXPECT_EQ(lEnum->GetPropertyType(), kPropertyTypeUnknown);
    lEnum->SetPropertyType(kPropertyTypeEnum);
    EXPECT_EQ(lEnum->Get(), kTestZero);
    EXPECT_TRUE(lEnum->SetInteger(2));
    EXPECT_EQ(lEnum->Get(), kTestTwo);
    lEnum->Set(kTestOne);
    EXPECT_EQ(lEnum->AsInteger(), 1);
    EXPECT_EQ(lEnum->AsDouble(), 1.0);
    lOwner->Destroy(0);
}

TEST(KPropertyTemplateTest, SourcePropertyBecomesReference) {
    KObject* lOwner = new KObject;
    KPropertyTemplate<double>* lTarget = new KPropertyTemplate<double>(lOwner, "T");
    // The last argument connects a source property, which makes the type a reference. The value
    // stays null, so the target is read with GetRefProperty, not Get.
    KPropertyTemplate<KProperty*>* lRef = new KPropertyTemplate<KProperty*>(lOwner, "R", nullptr, false, lTarget);
    EXPECT_EQ(lRef->GetPropertyType(), kPropertyTypeReference);
    EXPECT_EQ(lRef->GetRefProperty(), lTarget);
    EXPECT_EQ(lRef->Get(), nullptr);  // the value is not the connection
    lOwner->Destroy(0);
}

}  // namespace
