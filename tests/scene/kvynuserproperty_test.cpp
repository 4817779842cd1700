/*
 * Checks user properties in their two states: detached, where a property answers from its own
 * description, and linked, where reads and writes go to a kernel property owned by a handler. The
 * counting handler records value changes, so the tests can tell a write that took effect from one
 * that was ignored. Several tests then take the kernel property or its handler away and check what
 * the user property still answers. The last part covers how the manager creates and frees its
 * properties when a derived manager allocates some of them itself.
 */
#include "scene/kvynuserproperty.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

#include "attributes/kvyncolor.h"
#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "scene/kvynobject.h"
#include "scene/kvynsdkmanager.h"
#include "tests/scene/countinghandler.h"

using scenetest::CountingHandler;
using vynsdk_400::GetPropertyTypeFromName;
using vynsdk_400::KVynColor;
using vynsdk_400::KVynObject;
using vynsdk_400::KVynSdkManager;
using vynsdk_400::KVynUserProperty;

namespace {

// Limits nobody has set read as -kInf and kInf.
double const kInf = std::numeric_limits<double>::infinity();

// Lets a test combine flags, or ask for a bit such as 8 that none of the tested properties has.
KVynUserProperty::EFlags Flags(int pBits) { return static_cast<KVynUserProperty::EFlags>(pBits); }

// The handler is released with Destroy(0), not delete. A test that destroys it early must set
// mHandler to null, or TearDown would destroy it a second time. Properties local to a test are
// gone before TearDown runs.
class KVynUserPropertyFixture : public ::testing::Test {
protected:
    void SetUp() override { mHandler = new CountingHandler; }
    void TearDown() override {
        if (mHandler) mHandler->Destroy(0);
    }
    // A user property linked to a new kernel property of the given type.
    KProperty* Link(KVynUserProperty& pProperty) {
        EXPECT_TRUE(mHandler->CreateKProperty(&pProperty));
        return pProperty.GetKProperty();
    }
    // A kernel property of any type on the handler.
    KProperty* Kernel(char const* pName, kPropertyType pType, KDataType* pDataType) {
        // The result is not tied to a user property yet. A test wraps it by passing it to the
        // KVynUserProperty constructor, which allows kernel types that have no user type name,
        // such as an enum.
        return mHandler->CreatePropertyFromType(pName, pType, pDataType, false, false, nullptr);
    }

    KVynSdkManager mManager;
    CountingHandler* mHandler = nullptr;
};

TEST(KVynUserPropertyTypes, NamesAndKernelCodes) {
    char const* const lNames[] = {"Unidentified", "Bool", "Real", "Color", "Integer", "Vector"};
    // Each name must map to its type and back, so the order of lNames has to match the enumerator
    // values 0 to 5.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        auto const lType = static_cast<KVynUserProperty::EUserPropertyType>(i);
        EXPECT_STREQ(KVynUserProperty::GetPropertyTypeName(lType), lNames[i]);
        EXPECT_EQ(GetPropertyTypeFromName(lNames[i]), lType);
    }
    // 6 and -1 lie just outside the two ends of the name table.
    EXPECT_EQ(KVynUserProperty::GetPropertyTypeName(static_cast<KVynUserProperty::EUserPropertyType>(6)), nullptr);
    EXPECT_EQ(KVynUserProperty::GetPropertyTypeName(static_cast<KVynUserProperty::EUserPropertyType>(-1)), nullptr);
    EXPECT_EQ(GetPropertyTypeFromName(nullptr), KVynUserProperty::kUnidentified);
    // Lookup is exact: case and a trailing space both count, and a miss gives kUnidentified.
    EXPECT_EQ(GetPropertyTypeFromName("color"), KVynUserProperty::kUnidentified);
    EXPECT_EQ(GetPropertyTypeFromName("Real "), KVynUserProperty::kUnidentified);

    // Several kernel types share one user type: float and double are both real, RGB and RGBA both
    // colour. A four-part vector is not taken for a vector.
    struct Code {
        kPropertyType mKernel;
        KVynUserProperty::EUserPropertyType mUser;
    } const lCodes[] = {
        {kPropertyTypeUnknown, KVynUserProperty::kUnidentified}, {kPropertyTypeInt, KVynUserProperty::kInteger},
        {kPropertyTypeBool, KVynUserProperty::kBool},            {kPropertyTypeFloat, KVynUserProperty::kReal},
        {kPropertyTypeDouble, KVynUserProperty::kReal},          {kPropertyTypeEnum, KVynUserProperty::kUnidentified},
        {kPropertyTypeVector4D, KVynUserProperty::kUnidentified}, {kPropertyTypeVector3D, KVynUserProperty::kVector},
        {kPropertyTypeColorRGB, KVynUserProperty::kColor},       {kPropertyTypeColorRGBA, KVynUserProperty::kColor},
        {kPropertyTypeReference, KVynUserProperty::kUnidentified},
    };
    for (Code const& lCode : lCodes) {
        SCOPED_TRACE(lCode.mKernel);
        EXPECT_EQ(KVynUserProperty::GetPropertyTypeFromKernelType(lCode.mKernel), lCode.mUser);
    }
}

TEST_F(KVynUserPropertyFixture, DetachedDescription) {
    KVynUserProperty lProperty(mManager, "Weight", "Real", "");
    EXPECT_FALSE(lProperty.IsLinked());
    EXPECT_STREQ(lProperty.GetName().ToChars(), "Weight");
    EXPECT_EQ(lProperty.GetPropertyType(), KVynUserProperty::kReal);
    EXPECT_STREQ(lProperty.GetLabel(false).ToChars(), "");
    // Passing true falls back to the name when the label is empty; passing false returns the label
    // as it is.
    EXPECT_STREQ(lProperty.GetLabel(true).ToChars(), "Weight");
    lProperty.SetLabel("Mass");
    EXPECT_STREQ(lProperty.GetLabel(false).ToChars(), "Mass");
    EXPECT_EQ(lProperty.GetMinLimit(), -kInf);
    EXPECT_EQ(lProperty.GetMaxLimit(), kInf);
    lProperty.SetLimits(-1.0, 2.0);
    EXPECT_EQ(lProperty.GetMinLimit(), -1.0);
    EXPECT_EQ(lProperty.GetMaxLimit(), 2.0);

    // Setters do nothing, getters leave their outputs, while detached.
    lProperty.SetDefaultValue(3.0);
    // 7.0 is a marker: finding it again after the call shows that the getter wrote nothing.
    double lValue = 7.0;
    lProperty.GetDefaultValue(lValue);
    EXPECT_EQ(lValue, 7.0);
    EXPECT_EQ(mHandler->mChanges, 0);

    KVynUserProperty lCopy(mManager, "Other", "Bool", "");
    lCopy = lProperty;
    // Assignment does not carry the name over; the target stays "Other".
    EXPECT_STREQ(lCopy.GetName().ToChars(), "Other");
}

// The two results are what GetFlag answers for the same question before and after the property is
// linked.
struct FlagCase {
    int mDescriptionFlags;
    int mAsked;
    bool mDetached;
    bool mLinked;
};

TEST_F(KVynUserPropertyFixture, FlagTableDetachedAndLinked) {
    // Detached, one shared bit is enough: flags 1 asked for 3 give 1 & 3 = 1, so true, while 7 & 8
    // = 0 gives false. Linked, a combined question such as 6 or 7 is answered false even when each
    // of its bits is set, so callers must ask for one flag at a time.
    FlagCase const lCases[] = {
        {6, 6, true, false}, {6, 2, true, true},  {6, 4, true, true},  {6, 1, false, false},
        {1, 1, true, true},  {1, 3, true, false}, {7, 7, true, false}, {0, 1, false, false},
        {7, 8, false, false},
    };
    for (FlagCase const& lCase : lCases) {
        SCOPED_TRACE(testing::Message() << lCase.mDescriptionFlags << " asked " << lCase.mAsked);
        KVynUserProperty lProperty(mManager, "f", KVynUserProperty::kReal, "", Flags(lCase.mDescriptionFlags));
        EXPECT_EQ(lProperty.GetFlag(Flags(lCase.mAsked)), lCase.mDetached);
        Link(lProperty);
        EXPECT_EQ(lProperty.GetFlag(Flags(lCase.mAsked)), lCase.mLinked);
    }
}

TEST_F(KVynUserPropertyFixture, ModifyFlagReachesDescriptionAndKernelInfo) {
    KVynUserProperty lProperty(mManager, "f", KVynUserProperty::kReal, "", KVynUserProperty::kNoFlag);
    // Set while detached, so linking has to carry the flag into the new kernel property.
    lProperty.ModifyFlag(KVynUserProperty::kUser, true);
    KProperty* lKernel = Link(lProperty);
    EXPECT_TRUE(lKernel->IsUserProperty());
    // Unlike GetFlag on a linked property, ModifyFlag accepts combined bits: 5 sets animatable and
    // temporary together.
    lProperty.ModifyFlag(Flags(5), true);
    EXPECT_TRUE(lKernel->IsAnimatable());
    EXPECT_TRUE(lKernel->IsTemporary());
    // 3 clears animatable and user; temporary is not among its bits and must survive.
    lProperty.ModifyFlag(Flags(3), false);
    EXPECT_FALSE(lKernel->IsAnimatable());
    EXPECT_FALSE(lKernel->IsUserProperty());
    EXPECT_TRUE(lProperty.GetFlag(KVynUserProperty::kTemporary));
    // The description followed: once unlinked it answers the same.
    mHandler->DestroyKProperty(&lProperty);
    EXPECT_TRUE(lProperty.GetFlag(KVynUserProperty::kTemporary));
    EXPECT_FALSE(lProperty.GetFlag(KVynUserProperty::kUser));
}

TEST_F(KVynUserPropertyFixture, LinkedReadsComeFromTheKernelProperty) {
    KVynUserProperty lProperty(mManager, "Weight", "Real", "");
    KProperty* lKernel = Link(lProperty);
    lKernel->SetPropertyLabel("Kernel label");
    EXPECT_STREQ(lProperty.GetLabel(false).ToChars(), "Kernel label");
    // An empty label is stored as such, replacing the kernel label, and only then does the name
    // stand in for it.
    lProperty.SetLabel("");
    EXPECT_STREQ(lProperty.GetLabel(false).ToChars(), "");
    EXPECT_STREQ(lProperty.GetLabel(true).ToChars(), "Weight");
    lProperty.SetMinLimit(-5.0);
    lProperty.SetMaxLimit(5.0);
    EXPECT_EQ(lKernel->GetPropertyMin(), -5.0);
    EXPECT_EQ(lKernel->GetPropertyMax(), 5.0);
    // Changed behind the user property's back: the next read must return 9.0, not the 5.0 set
    // through it.
    lKernel->SetPropertyMax(9.0);
    EXPECT_EQ(lProperty.GetMaxLimit(), 9.0);
}

TEST_F(KVynUserPropertyFixture, ColourRoundTripOnRgba) {
    KVynUserProperty lProperty(mManager, Kernel("c", kPropertyTypeColorRGBA, KDataTypeColorAndAlpha::DataType));
    // A property built around an existing kernel property is given its handler separately; the
    // change count below is read from that handler.
    lProperty.SetPropertyHandler(mHandler);
    EXPECT_EQ(lProperty.GetPropertyType(), KVynUserProperty::kColor);
    KVynColor lColor(0.2, 0.4, 0.6, 0.5);
    lProperty.SetDefaultValue(lColor);
    EXPECT_EQ(mHandler->mChanges, 1);
    EXPECT_EQ(mHandler->mLast, &lProperty);

    double lStored[4] = {0, 0, 0, 0};
    lProperty.GetKProperty()->GetData(lStored, 0, nullptr, nullptr);
    // The colour's own alpha of 0.5 is not stored; the fourth component becomes 1.0.
    EXPECT_EQ(lStored[3], 1.0);

    // The starting alpha of 0.3 must still be there after the read, which fills in red, green and
    // blue only.
    KVynColor lBack(0.0, 0.0, 0.0, 0.3);
    lProperty.GetDefaultValue(lBack);
    EXPECT_EQ(lBack.mRed, 0.2);
    EXPECT_EQ(lBack.mGreen, 0.4);
    EXPECT_EQ(lBack.mBlue, 0.6);
    EXPECT_EQ(lBack.mAlpha, 0.3);
}

TEST_F(KVynUserPropertyFixture, TripleGoesToColoursAndVectorsOnly) {
    KVynUserProperty lReal(mManager, "r", "Real", "");
    Link(lReal);
    lReal.SetDefaultValue(0.5);
    // Taken as a baseline so the later counts do not depend on how many changes the setup caused.
    int const lAfterReal = mHandler->mChanges;
    lReal.SetDefaultValue(1.0, 2.0, 3.0);
    EXPECT_EQ(mHandler->mChanges, lAfterReal);
    double lValue = 0.0;
    lReal.GetDefaultValue(lValue);
    EXPECT_EQ(lValue, 0.5);
    double lX = -1, lY = -1, lZ = -1;
    lReal.GetDefaultValue(lX, lY, lZ);
    // The triple getter refuses a real property as the setter does, leaving the -1 in place.
    EXPECT_EQ(lX, -1);

    KVynUserProperty lVector(mManager, "v", "Vector", "");
    Link(lVector);
    lVector.SetDefaultValue(1.0, 2.0, 3.0);
    EXPECT_EQ(mHandler->mChanges, lAfterReal + 1);
    lVector.GetDefaultValue(lX, lY, lZ);
    EXPECT_EQ(lX, 1.0);
    EXPECT_EQ(lY, 2.0);
    EXPECT_EQ(lZ, 3.0);

    // On a colour, one notification, and the colour keeps to [0, 1].
    KVynUserProperty lColor(mManager, "c", "Color", "");
    Link(lColor);
    // 2.0 is cut to 1.0 and -1.0 raised to 0.0, while 0.25 passes unchanged. All three parts
    // travel in one change.
    lColor.SetDefaultValue(0.25, 2.0, -1.0);
    EXPECT_EQ(mHandler->mChanges, lAfterReal + 2);
    lColor.GetDefaultValue(lX, lY, lZ);
    EXPECT_EQ(lX, 0.25);
    EXPECT_EQ(lY, 1.0);
    EXPECT_EQ(lZ, 0.0);
    // A colour into a vector property does nothing.
    KVynColor lWhite;
    lVector.SetDefaultValue(lWhite);
    EXPECT_EQ(mHandler->mChanges, lAfterReal + 2);
}

// Each number setter writes only into a kernel property of its own type;
// anything else is left alone and nobody is told of a change.
TEST_F(KVynUserPropertyFixture, NumberSettersMatchTheKernelType) {
    KVynUserProperty lInteger(mManager, "i", "Integer", "");
    KVynUserProperty lReal(mManager, "r", "Real", "");
    KVynUserProperty lBool(mManager, "b", "Bool", "");
    KVynUserProperty lVector(mManager, "v", "Vector", "");
    Link(lInteger);
    Link(lReal);
    Link(lBool);
    Link(lVector);
    lInteger.SetDefaultValue(5);
    lReal.SetDefaultValue(1.5);
    EXPECT_EQ(mHandler->mChanges, 2);

    // The argument's C++ type picks the setter, and none of these seven matches its kernel
    // property. Nothing is converted: 7.9 does not become 7 in the integer, and neither 2.0 nor 1
    // counts as true for the bool.
    lInteger.SetDefaultValue(7.9);
    lReal.SetDefaultValue(3);
    lBool.SetDefaultValue(2.0);
    lBool.SetDefaultValue(1);
    lVector.SetDefaultValue(4.0);
    lVector.SetDefaultValue(4);
    lVector.SetDefaultValue(true);
    EXPECT_EQ(mHandler->mChanges, 2);
    int lInt = 0;
    lInteger.GetDefaultValue(lInt);
    EXPECT_EQ(lInt, 5);
    double lDouble = 0.0;
    lReal.GetDefaultValue(lDouble);
    EXPECT_EQ(lDouble, 1.5);

    lBool.SetDefaultValue(true);
    bool lFlag = false;
    lBool.GetDefaultValue(lFlag);
    EXPECT_TRUE(lFlag);
    EXPECT_EQ(mHandler->mChanges, 3);

    // An enum holds an int.
    KVynUserProperty lEnum(mManager, Kernel("e", kPropertyTypeEnum, KDataTypeEnum::DataType));
    lEnum.SetPropertyHandler(mHandler);
    // The user type of an enum is kUnidentified, yet the int is accepted, so the setter must go by
    // the kernel type and not by the user type.
    lEnum.SetDefaultValue(2);
    lEnum.GetDefaultValue(lInt);
    EXPECT_EQ(lInt, 2);
    EXPECT_EQ(mHandler->mChanges, 4);
}

// A wrapper whose kernel property is gone reads as empty, whichever way the
// kernel property went: destroyed on its owner, or with its owner.
TEST_F(KVynUserPropertyFixture, WrapperAfterItsKernelPropertyGoes) {
    // On the first road the owner outlives its property; on the second both go at once. The
    // wrapper and the object holding it must end up in the same state either way.
    for (int lRoad = 0; lRoad < 2; ++lRoad) {
        SCOPED_TRACE(lRoad == 0 ? "property destroyed" : "owner destroyed");
        CountingHandler* lOwner = new CountingHandler;
        KProperty* lKernel = lOwner->CreatePropertyFromType("Intensity", kPropertyTypeDouble,
                                                            KDataTypeReal::DataType, true, true, nullptr);
        KVynUserProperty lWrapper(mManager, lKernel);
        lWrapper.SetPropertyHandler(lOwner);
        lWrapper.SetMinLimit(-2.0);
        // These show that the wrapper reads live values first, so the empty answers further down
        // come from the loss of the kernel property.
        ASSERT_STREQ(lWrapper.GetName().ToChars(), "Intensity");
        ASSERT_TRUE(lWrapper.GetFlag(KVynUserProperty::kAnimatable));
        ASSERT_EQ(lWrapper.GetMinLimit(), -2.0);

        struct : public KVynObject {
            using KVynObject::KVynObject;
            ENameSpace GetNameSpace() const override { return kNameSpaceModel; }
        } lObject(mManager, "Model::A");
        // The object keeps the address of lWrapper. Being declared after it, the object is
        // destroyed first and is not left with a dangling pointer.
        lObject.AddProperty(&lWrapper);
        ASSERT_EQ(lObject.GetProperty(lKernel), &lWrapper);

        if (lRoad == 0) {
            lOwner->PropertyDestroy(lKernel);
        } else {
            lOwner->Destroy(0);
            // The null tells the checks below that there is no owner left to query or destroy.
            lOwner = nullptr;
        }
        EXPECT_FALSE(lWrapper.IsLinked());
        EXPECT_EQ(lWrapper.GetKProperty(), nullptr);
        // A wrapper made from a kernel property has no description of its own to fall back on, so
        // even the name is lost.
        EXPECT_STREQ(lWrapper.GetName().ToChars(), "");
        EXPECT_STREQ(lWrapper.GetLabel(true).ToChars(), "");
        EXPECT_EQ(lWrapper.GetPropertyType(), KVynUserProperty::kUnidentified);
        EXPECT_EQ(lWrapper.GetMinLimit(), -kInf);
        EXPECT_EQ(lWrapper.GetMaxLimit(), kInf);
        EXPECT_FALSE(lWrapper.GetFlag(KVynUserProperty::kAnimatable));
        // From here lKernel is only a stale address. It may be compared but not dereferenced.
        EXPECT_FALSE(lWrapper == lKernel);
        // With the kernel property gone, the three setters have no target and must return quietly.
        lWrapper.SetDefaultValue(1.0);
        lWrapper.ModifyFlag(KVynUserProperty::kUser, true);
        lWrapper.SetLimits(0.0, 1.0);
        double lValue = 4.0;
        lWrapper.GetDefaultValue(lValue);
        EXPECT_EQ(lValue, 4.0);
        if (lOwner) {
            // Zero also covers the earlier SetMinLimit(-2.0), made while the wrapper was still
            // live: setting a limit is not reported as a value change.
            EXPECT_EQ(lOwner->mChanges, 0);
        }
        // The finders step over it without touching the freed property.
        EXPECT_EQ(lObject.GetProperty(lKernel), nullptr);
        EXPECT_EQ(lObject.FindPropertyByName("Intensity"), nullptr);
        EXPECT_EQ(lObject.GetPropertyCount(KVynUserProperty::kAnimatable), 0);
        // On the first road the owner goes only now, so this also checks that the wrapper forgets
        // its handler when the property was lost earlier.
        if (lOwner) lOwner->Destroy(0);
        EXPECT_EQ(lWrapper.GetPropertyHandler(), nullptr);
    }
}

// A linked property whose handler goes falls back to its description.
TEST_F(KVynUserPropertyFixture, LinkedPropertyOutlivesItsHandler) {
    KVynUserProperty lProperty(mManager, "p", KVynUserProperty::kReal, "L", KVynUserProperty::kAnimatable);
    Link(lProperty);
    mHandler->Destroy(0);
    // Keeps TearDown from destroying the handler again.
    mHandler = nullptr;
    EXPECT_FALSE(lProperty.IsLinked());
    EXPECT_EQ(lProperty.GetPropertyHandler(), nullptr);
    // This property was created with its own description, so name and flags survive, unlike those
    // of a wrapper built from a kernel property.
    EXPECT_STREQ(lProperty.GetName().ToChars(), "p");
    EXPECT_TRUE(lProperty.GetFlag(KVynUserProperty::kAnimatable));
    // No result to compare: the call must simply return with both handler and kernel property
    // gone.
    lProperty.SetDefaultValue(1.0);
}

}  // namespace

// ---- Storage of the manager's user properties

namespace {

// Makes the properties named "N..." itself; the manager must free each the
// way it was made (a sanitised build reports a mismatch).
class NewingManager : public KVynSdkManager {
public:
    // Counts the properties made by the override below, to prove that the manager really went
    // through it.
    int mNewed = 0;

protected:
    using KVynSdkManager::AllocateKVynUserProperty;
    KVynUserProperty* AllocateKVynUserProperty(char const* pName, char const* pTypeName,
                                               char const* pLabel) override {
        // The null test must come first, since the name's first character is read next. Other
        // names go to the base allocation.
        if (!pName || pName[0] != 'N') return KVynSdkManager::AllocateKVynUserProperty(pName, pTypeName, pLabel);
        ++mNewed;
        return new KVynUserProperty(*this, pName, pTypeName, pLabel);
    }
};

TEST(KVynUserPropertyStorage, ManagerFreesPooledAndDerivedOnesAlike) {
    NewingManager lManager;
    std::vector<KVynUserProperty*> lMade;
    // Alternating the names mixes both kinds of storage in one manager: three from the base class,
    // three from new.
    for (char const* lName : {"P1", "N1", "P2", "N2", "P3", "N3"})
        lMade.push_back(lManager.CreateKVynUserProperty(lName, "Real", lName));
    EXPECT_EQ(3, lManager.mNewed);
    // A set drops duplicates, so a size of 6 means no two properties share an address.
    EXPECT_EQ(6u, std::set<KVynUserProperty*>(lMade.begin(), lMade.end()).size());
    // Index 1 is N1 and index 2 is P2, so one property of each kind is destroyed while others of
    // its kind remain.
    EXPECT_TRUE(lManager.DestroyKVynUserProperty(lMade[1]));
    EXPECT_TRUE(lManager.DestroyKVynUserProperty(lMade[2]));
    EXPECT_EQ(nullptr, lManager.FindKVynUserProperty("N1"));
    EXPECT_EQ(nullptr, lManager.FindKVynUserProperty("P2"));
    // A new one may take a freed slot; the others keep theirs.
    KVynUserProperty* lAgain = lManager.CreateKVynUserProperty("P4", "Real", "");
    // The indices skip 1 and 2, whose pointers are dangling by now. P1, N2, P3 and N3 must still
    // be found at their old addresses, so creating P4 may not move them.
    for (size_t i : {0u, 3u, 4u, 5u})
        EXPECT_EQ(lMade[i], lManager.FindKVynUserProperty(lMade[i]->GetName().ToChars()));
    EXPECT_EQ(lAgain, lManager.FindKVynUserProperty("P4"));
    EXPECT_STREQ("P4", lAgain->GetName().ToChars());
}

}  // namespace
