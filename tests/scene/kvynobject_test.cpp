/*
 * Checks how a scene object keeps its two names and its ordered property list, through a subclass
 * that logs the added and removed hooks. The name tests pass text through construction, SetName,
 * SetInitialName, assignment and the prefix functions and compare the exact result. The list tests
 * add and remove wrappers, then compare count, order and log. A second subclass owes its wrappers:
 * they are made when the list is first asked for, and the last test checks when that happens and
 * what is left behind.
 */
#include "scene/kvynobject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvynuserproperty.h"

using vynsdk_400::KVynObject;
using vynsdk_400::KVynSdkManager;
using vynsdk_400::KVynUserProperty;

namespace {

// A scene object of any namespace that records the list hooks.
class TestObject : public KVynObject {
public:
    // While the base constructor runs, GetNameSpace does not reach this class's override and
    // mNameSpace is not yet set. A name passed here therefore cannot be given the prefix of its
    // kind, and the tests expect it back unchanged.
    TestObject(KVynSdkManager& pManager, char const* pName, ENameSpace pNameSpace)
        : KVynObject(pManager, pName), mNameSpace(pNameSpace) {}
    ENameSpace GetNameSpace() const override { return mNameSpace; }
    void PropertyAdded(KVynUserProperty* pProperty) override { mEvents.push_back("+" + Name(pProperty)); }
    void PropertyRemoved(KVynUserProperty* pProperty) override { mEvents.push_back("-" + Name(pProperty)); }

    // One entry per hook call, in call order: a sign and the property's name, so "+A" then "-A"
    // for a wrapper that joined and left.
    std::vector<std::string> mEvents;

private:
    // Copies the text into the log at the time of the hook, so an entry stays readable after its
    // wrapper is deleted.
    static std::string Name(KVynUserProperty* pProperty) { return pProperty->GetName().ToChars(); }
    ENameSpace mNameSpace;
};

// An object that owes wrappers of its own: paying makes pCount named
// "Owed<serial>", as a class's pay function would.
class TestDebtor : public TestObject {
public:
    TestDebtor(KVynSdkManager& pManager, char const* pName) : TestObject(pManager, pName, kNameSpaceModel) {}
    // The debt has to go first: PayNow casts to TestDebtor and appends to mMade, which must not
    // happen once this part of the object is being torn down. With nothing owed any more, the
    // wrappers made here can be deleted.
    ~TestDebtor() override {
        ForgiveProperties();
        for (KVynUserProperty* lProperty : mMade) delete lProperty;
    }
    // False means the debt was not taken on, either because one is outstanding or because the list
    // has already held something.
    bool Owe(int32_t pCount) { return OweProperties(&TestDebtor::PayNow, pCount); }

    // Owns the wrappers made by PayNow, in the order they joined the list; the destructor deletes
    // them.
    std::vector<KVynUserProperty*> mMade;
    // Stays 0 until the debt is paid.
    uint64_t mFirstSerial = 0;

private:
    // Static because it is handed over as a plain function pointer. The downcast holds because
    // Owe, the one place that passes this function, registers it for its own object. With pSerial
    // 7 and pCount 3 it makes Owed7, Owed8 and Owed9.
    static void PayNow(KVynObject& pObject, int32_t pCount, uint64_t pSerial) {
        TestDebtor& lThis = static_cast<TestDebtor&>(pObject);
        lThis.mFirstSerial = pSerial;
        for (int32_t i = 0; i < pCount; ++i) {
            std::string const lName = "Owed" + std::to_string(pSerial + static_cast<uint64_t>(i));
            lThis.mMade.push_back(new KVynUserProperty(lThis.GetSdkManager(), lName.c_str(), "Real", ""));
            // Joins without the added hook, unlike AddProperty, which is why mEvents stays empty
            // after payment.
            lThis.AppendOwedProperty(lThis.mMade.back());
        }
    }
};

// Each test gets a new fixture and so a new manager, which outlives the objects local to the test
// body.
class KVynObjectFixture : public ::testing::Test {
protected:
    KVynSdkManager mManager;
};

TEST_F(KVynObjectFixture, ConstructionKeepsTheNameAsGiven) {
    TestObject lNode(mManager, "Cube", KVynObject::kNameSpaceModel);
    EXPECT_STREQ(lNode.GetName(), "Cube");
    EXPECT_STREQ(lNode.GetInitialName(), "Cube");
    EXPECT_EQ(&lNode.GetSdkManager(), &mManager);
    EXPECT_EQ(lNode.GetPropertyCount(), 0);
    EXPECT_EQ(lNode.GetPropertyHandler(), nullptr);
    EXPECT_TRUE(lNode.GetTypeName().IsEmpty());
    EXPECT_EQ(lNode.GetTypeFlags().GetCount(), 0);
}

struct SetNameCase {
    KVynObject::ENameSpace mNameSpace;
    char const* mName;
    char const* mExpected;
};

// SetName drops the text up to and including the first "::", then puts the kind's prefix in front:
// "a::b::c" becomes "b::c" and then "Model::b::c". An empty name is replaced by "Name", and an
// unprefixed kind ends up with the bare remainder.
TEST_F(KVynObjectFixture, SetNameAppliesTheKindsPrefixToTheCurrentNameOnly) {
    SetNameCase const lCases[] = {
        {KVynObject::kNameSpaceModel, "", "Model::Name"},
        {KVynObject::kNameSpaceModel, "Material::Red", "Model::Red"},
        {KVynObject::kNameSpaceModel, "a::b::c", "Model::b::c"},
        {KVynObject::kNameSpaceModel, "Cube", "Model::Cube"},
        {KVynObject::kNameSpaceUnprefixed, "SubDeformer::Cluster 1", "Cluster 1"},
        {KVynObject::kNameSpaceMaterial, "Red", "Material::Red"},
        {KVynObject::kNameSpaceVideo, "Clip", "Video::Clip"},
        {KVynObject::kNameSpaceCharacter, "Hero", "Constraint::Hero"},
    };
    for (SetNameCase const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        TestObject lObject(mManager, "Initial", lCase.mNameSpace);
        lObject.SetName(lCase.mName);
        EXPECT_STREQ(lObject.GetName(), lCase.mExpected);
        EXPECT_STREQ(lObject.GetInitialName(), "Initial");
    }
}

TEST_F(KVynObjectFixture, SetInitialNameSetsBothNamesUnprefixed) {
    TestObject lNode(mManager, "Model::A", KVynObject::kNameSpaceModel);
    // Makes the current name differ from the initial one, so the checks below show that
    // SetInitialName overwrites both. "X" gets no prefix although the object is a model.
    lNode.SetName("Y");
    lNode.SetInitialName("X");
    EXPECT_STREQ(lNode.GetName(), "X");
    EXPECT_STREQ(lNode.GetInitialName(), "X");
}

struct StripCase {
    KVynObject::ENameSpace mNameSpace;
    char const* mName;
    char const* mExpected;
};

// The cut comes after the first "::", whether or not the text before it matches the kind:
// "Texture::Wood" on a model gives "Wood". A single colon does not separate. An unprefixed kind
// returns its name whole, although SetName on the same kind would strip it.
TEST_F(KVynObjectFixture, GetNameWithoutNameSpacePrefix) {
    StripCase const lCases[] = {
        {KVynObject::kNameSpaceModel, "Model::Cube", "Cube"},
        {KVynObject::kNameSpaceModel, "Texture::Wood", "Wood"},
        {KVynObject::kNameSpaceModel, "Cube", "Cube"},
        {KVynObject::kNameSpaceModel, "::x", "x"},
        {KVynObject::kNameSpaceModel, "Model:Cube", "Model:Cube"},
        {KVynObject::kNameSpaceModel, "a::b::c", "b::c"},
        {KVynObject::kNameSpaceModel, "Model::", ""},
        {KVynObject::kNameSpaceUnprefixed, "SubDeformer::Cluster", "SubDeformer::Cluster"},
        {KVynObject::kNameSpacePose, "Pose::Bind", "Bind"},
        {KVynObject::kNameSpaceCharacterPose, "Constraint::Hero", "Hero"},
    };
    for (StripCase const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        TestObject lObject(mManager, lCase.mName, lCase.mNameSpace);
        EXPECT_STREQ(lObject.GetNameWithoutNameSpacePrefix().ToChars(), lCase.mExpected);
    }
}

TEST_F(KVynObjectFixture, NameSpacePrefixTable) {
    // Indexed by the numeric value of ENameSpace, 0 to 13, so inserting or reordering enumerators
    // shifts the expected rows. Several kinds share a prefix, which means a prefix does not
    // identify its kind.
    char const* const lExpected[] = {"",           "Model::",     "Texture::", "Material::", "Video::",
                                     "Video::",    "Constraint::", "MarkerSet::", "Constraint::", "Pose::",
                                     "",           "Pose::",      "ControlSetPlug::", ""};
    for (int i = 0; i < static_cast<int>(sizeof lExpected / sizeof lExpected[0]); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(KVynObject::GetDefaultNameSpacePrefix(static_cast<KVynObject::ENameSpace>(i)).ToChars(),
                     lExpected[i]);
    }
    // A value below the range yields an empty prefix rather than a read before the table.
    EXPECT_STREQ(KVynObject::GetDefaultNameSpacePrefix(static_cast<KVynObject::ENameSpace>(-1)).ToChars(), "");
    TestObject lMaterial(mManager, "m", KVynObject::kNameSpaceMaterial);
    EXPECT_STREQ(lMaterial.GetNameSpacePrefix().ToChars(), "Material::");
}

// The cut here follows the last single colon, where GetNameWithoutNameSpacePrefix cuts after the
// first double one. By this rule "a:b:c" keeps just "c", a trailing colon leaves nothing, and null
// reads as empty text.
TEST(KVynObjectRemovePrefix, KeepsTheTextAfterTheLastColon) {
    EXPECT_STREQ(KVynObject::RemovePrefix("a:b:c").ToChars(), "c");
    EXPECT_STREQ(KVynObject::RemovePrefix("Model::Cube").ToChars(), "Cube");
    EXPECT_STREQ(KVynObject::RemovePrefix("abc").ToChars(), "abc");
    EXPECT_STREQ(KVynObject::RemovePrefix("abc:").ToChars(), "");
    EXPECT_STREQ(KVynObject::RemovePrefix(nullptr).ToChars(), "");
}

TEST_F(KVynObjectFixture, AssignmentCopiesNamesOnlyWithinOneNameSpace) {
    TestObject lNode(mManager, "Model::A", KVynObject::kNameSpaceModel);
    TestObject lOther(mManager, "Model::B", KVynObject::kNameSpaceModel);
    lOther.SetName("C");
    TestObject lMaterial(mManager, "Material::Red", KVynObject::kNameSpaceMaterial);
    KVynUserProperty lProperty(mManager, "p", "Real", "");
    lOther.AddProperty(&lProperty);

    // Assigning through the base reference runs KVynObject's operator alone. The implicit one of
    // TestObject would also copy mNameSpace and mEvents.
    KVynObject& lBase = lNode;
    lBase = lMaterial;
    EXPECT_STREQ(lNode.GetName(), "Model::A");
    // Both names come across, the current "Model::C" and the initial "Model::B", while the listed
    // property stays with lOther.
    lBase = lOther;
    EXPECT_STREQ(lNode.GetName(), "Model::C");
    EXPECT_STREQ(lNode.GetInitialName(), "Model::B");
    EXPECT_EQ(lNode.GetPropertyCount(), 0);
}

TEST_F(KVynObjectFixture, PropertyListIgnoresNullDuplicatesAndAbsentEntries) {
    TestObject lNode(mManager, "Model::A", KVynObject::kNameSpaceModel);
    KVynUserProperty lA(mManager, "A", "Real", "");
    KVynUserProperty lB(mManager, "B", KVynUserProperty::kBool, "", KVynUserProperty::kAnimatable);
    KVynUserProperty lAbsent(mManager, "Z", "Real", "");

    lNode.AddProperty(nullptr);
    lNode.AddProperty(&lA);
    lNode.AddProperty(&lA);
    lNode.AddProperty(&lB);
    lNode.RemoveProperty(&lAbsent);
    lNode.RemoveProperty(nullptr);
    // Six calls leave two events, so ignored calls must not fire a hook either.
    EXPECT_EQ(lNode.mEvents, (std::vector<std::string>{"+A", "+B"}));
    ASSERT_EQ(lNode.GetPropertyCount(), 2);
    EXPECT_EQ(lNode.GetProperty(0), &lA);
    EXPECT_EQ(lNode.GetProperty(1), &lB);
    EXPECT_EQ(lNode.GetProperty(2), nullptr);
    EXPECT_EQ(lNode.GetProperty(-1), nullptr);
    // With a flag given, only matching entries count; lA was made without kAnimatable.
    EXPECT_EQ(lNode.GetPropertyCount(KVynUserProperty::kAnimatable), 1);

    EXPECT_EQ(lNode.FindPropertyByName("B"), &lB);
    EXPECT_EQ(lNode.FindPropertyByName("b"), nullptr);
    EXPECT_EQ(lNode.FindPropertyByName(nullptr), nullptr);

    // Taking out entry 0 moves lB down from 1 to 0, so indexes held across a removal go stale.
    lNode.RemoveProperty(&lA);
    EXPECT_EQ(lNode.mEvents.back(), "-A");
    ASSERT_EQ(lNode.GetPropertyCount(), 1);
    EXPECT_EQ(lNode.GetProperty(0), &lB);
    // Once removed it may join again.
    lNode.AddProperty(&lA);
    EXPECT_EQ(lNode.GetProperty(1), &lA);
}

TEST_F(KVynObjectFixture, GetPropertyByKernelPropertyFindsTheWrapper) {
    TestObject lNode(mManager, "Model::A", KVynObject::kNameSpaceModel);
    KObject* lHolder = new KObject;
    KProperty* lKernel = lHolder->CreatePropertyFromType("k", kPropertyTypeDouble, KDataTypeReal::DataType, false,
                                                         false, nullptr);
    KProperty* lOtherKernel = lHolder->CreatePropertyFromType("o", kPropertyTypeDouble, KDataTypeReal::DataType,
                                                              false, false, nullptr);
    KVynUserProperty lDetached(mManager, "k", "Real", "");
    KVynUserProperty lWrapper(mManager, lKernel);
    // Shares the name "k" and is listed first, so a search by name instead of by kernel property
    // would return the wrong wrapper.
    lNode.AddProperty(&lDetached);
    lNode.AddProperty(&lWrapper);
    EXPECT_EQ(lNode.GetProperty(lKernel), &lWrapper);
    EXPECT_EQ(lNode.GetProperty(lOtherKernel), nullptr);
    EXPECT_EQ(lNode.GetProperty(static_cast<KProperty*>(nullptr)), nullptr);
    lHolder->Destroy(0);
}

// Past a short list the membership check is hashed: duplicates are still
// ignored, removals from anywhere keep the order, and a removed entry may
// join again, on both sides of that length.
TEST_F(KVynObjectFixture, LongPropertyListsKeepOrderAndRefuseDuplicates) {
    TestObject lNode(mManager, "Model::A", KVynObject::kNameSpaceModel);
    std::vector<KVynUserProperty*> lOwned;
    for (int i = 0; i < 300; ++i)
        lOwned.push_back(new KVynUserProperty(mManager, ("P" + std::to_string(i)).c_str(), "Real", ""));
    std::vector<KVynUserProperty*> lExpected;
    for (int i = 0; i < 300; ++i) {
        lNode.AddProperty(lOwned[static_cast<size_t>(i)]);
        lExpected.push_back(lOwned[static_cast<size_t>(i)]);
        // Since i / 2 never exceeds i, this entry is always listed by now. Duplicates are thus
        // tried at every length from 1 to 300, on both sides of the switch to hashing.
        lNode.AddProperty(lOwned[static_cast<size_t>(i / 2)]);  // listed already
    }
    // Takes out 0, 3, up to 297: 100 entries go and 200 remain.
    for (int i = 0; i < 300; i += 3) {
        lNode.RemoveProperty(lOwned[static_cast<size_t>(i)]);
        lExpected.erase(std::find(lExpected.begin(), lExpected.end(), lOwned[static_cast<size_t>(i)]));
        lNode.RemoveProperty(lOwned[static_cast<size_t>(i)]);  // gone already
    }
    lNode.AddProperty(lOwned[0]);
    // Entry 1 was never removed, so this call is ignored, while entry 0 rejoins at the end; the
    // list now holds 201.
    lNode.AddProperty(lOwned[1]);
    lExpected.push_back(lOwned[0]);
    ASSERT_EQ(static_cast<int>(lExpected.size()), lNode.GetPropertyCount());
    for (size_t i = 0; i < lExpected.size(); ++i) EXPECT_EQ(lExpected[i], lNode.GetProperty(static_cast<int>(i)));
    // 300 first joins and the one return of entry 0.
    EXPECT_EQ(300 + 1, std::count_if(lNode.mEvents.begin(), lNode.mEvents.end(),
                                     [](std::string const& pEvent) { return pEvent[0] == '+'; }));
    EXPECT_EQ(lOwned[0], lNode.FindPropertyByName("P0"));
    EXPECT_EQ(nullptr, lNode.FindPropertyByName("P3"));
    while (lNode.GetPropertyCount() > 0) lNode.RemoveProperty(lNode.GetProperty(0));
    for (KVynUserProperty* lProperty : lOwned) delete lProperty;
}

// While owed the list is empty and holds the debt in its room: paying,
// forgiving and the manager's book of debtors (entries move when another
// leaves) must each hand back a sound list.
TEST_F(KVynObjectFixture, OwedWrappersBecomeAWholeListWhenFirstLookedAt) {
    TestDebtor lFirst(mManager, "Model::First");
    TestDebtor lSecond(mManager, "Model::Second");
    TestDebtor lThird(mManager, "Model::Third");
    ASSERT_TRUE(lFirst.Owe(3));
    ASSERT_TRUE(lSecond.Owe(2));
    ASSERT_TRUE(lThird.Owe(40));
    // The refused call must leave the earlier debt alone: lThird still pays 40 wrappers below.
    EXPECT_FALSE(lThird.Owe(1));  // one debt at a time
    // Reading the owed count does not pay the debt, unlike GetPropertyCount; mMade is still empty
    // further down.
    EXPECT_EQ(lSecond.GetOwedCount(), 2);

    // The first leaves the book: the last debtor takes its place there.
    EXPECT_EQ(lFirst.GetPropertyCount(), 3);
    EXPECT_EQ(lFirst.GetOwedCount(), 0);
    // The wrapper at index i is named by the first serial plus i, so serial + 2 has to be found at
    // index 2.
    EXPECT_EQ(lFirst.FindPropertyByName(("Owed" + std::to_string(lFirst.mFirstSerial + 2)).c_str()),
              lFirst.GetProperty(2));
    // The owed wrappers join without the added hook; later ones with it.
    EXPECT_TRUE(lFirst.mEvents.empty());
    KVynUserProperty lLate(mManager, "Late", "Real", "");
    lFirst.AddProperty(&lLate);
    ASSERT_EQ(lFirst.GetPropertyCount(), 4);
    EXPECT_EQ(lFirst.GetProperty(3), &lLate);
    // Removing from the middle of a paid list closes the gap: lLate moves from index 3 to 2.
    lFirst.RemoveProperty(lFirst.GetProperty(1));
    ASSERT_EQ(lFirst.GetPropertyCount(), 3);
    EXPECT_EQ(lFirst.GetProperty(2), &lLate);
    lFirst.RemoveProperty(&lLate);
    // An object whose list has held anything owes no more.
    EXPECT_FALSE(lFirst.Owe(1));

    // Forgiven, nothing is made; the list starts empty and grows.
    lSecond.ForgiveProperties();
    EXPECT_EQ(lSecond.GetOwedCount(), 0);
    EXPECT_EQ(lSecond.GetPropertyCount(), 0);
    // An empty mMade shows that PayNow did not run, even after the count was read.
    EXPECT_TRUE(lSecond.mMade.empty());
    KVynUserProperty lAfter(mManager, "After", "Real", "");
    lSecond.AddProperty(&lAfter);
    EXPECT_EQ(lSecond.GetProperty(0), &lAfter);
    // lAfter is destroyed before lSecond, so it leaves the list first.
    lSecond.RemoveProperty(&lAfter);

    // The third moved twice in the book and still pays whole, in order.
    ASSERT_EQ(lThird.GetPropertyCount(), 40);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(lThird.GetProperty(i), lThird.mMade[static_cast<size_t>(i)]);
    // Equal first serials would give the wrappers of two debtors the same names.
    EXPECT_NE(lThird.mFirstSerial, lFirst.mFirstSerial);
    while (lFirst.GetPropertyCount() > 0) lFirst.RemoveProperty(lFirst.GetProperty(0));
    while (lThird.GetPropertyCount() > 0) lThird.RemoveProperty(lThird.GetProperty(0));
}

}  // namespace
