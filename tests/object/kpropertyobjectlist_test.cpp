/*
 * Tests a property whose value is an ordered list of objects, held as plug connections between the
 * list and its entries. The fixture makes an owner, a list named Links on it and three objects A,
 * B and C; the tests edit the list and read it back, often by way of Content. Because entries are
 * connections, destroying an object can change the list too, and the update id counts finished
 * connections besides the operations. The last test leaves the fixture aside and checks the base
 * list class, which carries no data.
 */
#include "object/kpropertyobjectlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object/kpropertylist.h"

// A class the list's class filter can tell apart from plain objects.
class ListedThing : public KObject {
    KCLASSID_DECLARE(ListedThing)
};
KCLASSID_IMPLEMENT(ListedThing, KObject, "ListedThing", -1)

namespace {

class PropertyObjectListTest : public ::testing::Test {
protected:
    void SetUp() override {
        mOwner = new KObject;
        mOwner->SetObjectName("Owner");
        // Direction 3 makes two-way links: the list records the object as a source and the object
        // records the list as a destination. That second record is what lets a destroyed object
        // leave the list.
        mList = KPropertyObjectList::Create(mOwner, "Links", KPlug::kTypeNone, -1, 1,
                                            static_cast<KPlug::kDirection>(3), kPropertyFlagNone);
        ASSERT_NE(mList, nullptr);
        for (char const* lName : {"A", "B", "C"}) {
            KObject* lObject = new KObject;
            lObject->SetObjectName(lName);
            mObjects.push_back(lObject);
        }
    }
    void TearDown() override {
        // A test that destroys an object itself must set its slot to null, or it would be
        // destroyed twice here. The objects go before the owner, so the list still stands when
        // they disconnect.
        for (KObject* lObject : mObjects)
            if (lObject) lObject->Destroy(0);
        mOwner->Destroy(0);
    }

    // The names of the entries, "-" for a null one.
    std::string Content() {
        // The names are one letter long and joined without a separator, so the string also gives
        // the order and the number of entries: BB is the same object listed twice.
        std::string lText;
        for (int i = 0; i < mList->GetCount(); ++i) {
            KObject* lObject = mList->GetAt(i);
            lText += lObject ? lObject->GetObjectName() : "-";
        }
        return lText;
    }

    KObject* mOwner = nullptr;
    KPropertyObjectList* mList = nullptr;
    std::vector<KObject*> mObjects;
};

TEST_F(PropertyObjectListTest, NewListDescribesItself) {
    EXPECT_EQ(mList->GetCount(), 0);
    EXPECT_EQ(mList->GetUpdateID(), 0);
    EXPECT_TRUE(mList->IsPropertyList());
    EXPECT_TRUE(mList->IsPropertyObjectList());
    EXPECT_TRUE(mList->IsDynamic());
    EXPECT_STREQ(mList->GetPropertyTypeName(), "object");
    EXPECT_STREQ(mList->AsString().ToChars(), "ObjectList!");
    EXPECT_STREQ(mList->GetPropertyName(), "Links");
    EXPECT_EQ(mList->GetOwnerObject(), mOwner);
    EXPECT_EQ(mOwner->FindPropertyByName("Links"), mList);
    int lKind = 0, lClassId = 0;
    mList->GetContentSpec(lKind, lClassId);
    EXPECT_EQ(lKind, 1);
    EXPECT_EQ(lClassId, -1);
    EXPECT_TRUE(mList->Is(KPropertyObjectList::StaticClassId()));
    EXPECT_TRUE(mList->Is(KProperty::StaticClassId()));
    EXPECT_TRUE(mList->Is(KPlug::ClassId));
    EXPECT_FALSE(mList->Is(KObject::StaticClassId()));
    EXPECT_STREQ(mList->GetClassIdName(), "KPropertyObjectList");
    EXPECT_EQ(mList->GetClassGroupId(), KPlug::ClassGroupId);
}

// Each operation with the content and the update id after it: one for the
// operation, one more when the list itself saw a finished (dis)connection.
TEST_F(PropertyObjectListTest, OperationTable) {
    KObject* lA = mObjects[0];
    KObject* lB = mObjects[1];
    KObject* lC = mObjects[2];
    // The rows run in order on one list, so content and update id build on the rows above; a row
    // put in between shifts the ids of those after it.
    struct Step {
        char const* mWhat;
        bool (*mRun)(KPropertyObjectList*, KObject*, KObject*, KObject*);
        bool mResult;
        char const* mContent;
        int mUpdateId;
    };
    // The ids are running totals. Add A takes 0 to 2: one for the call and one for the connection.
    // SetAt 1 B turns CAB into CBB and goes from 6 to 9: the call, A leaving and B joining.
    // RemoveAt 5 finds nothing and still goes from 11 to 12, and Clear goes from 18 to 21 for the
    // call and the two entries it drops.
    Step const lSteps[] = {
        {"Add A", [](KPropertyObjectList* l, KObject* a, KObject*, KObject*) { return l->Add(a); }, true, "A", 2},
        {"Add B", [](KPropertyObjectList* l, KObject*, KObject* b, KObject*) { return l->Add(b); }, true, "AB", 4},
        {"InsertAt 0 C", [](KPropertyObjectList* l, KObject*, KObject*, KObject* c) { return l->InsertAt(0, c); },
         true, "CAB", 6},
        // A replace is a disconnection and a connection of the list itself.
        {"SetAt 1 B", [](KPropertyObjectList* l, KObject*, KObject* b, KObject*) { return l->SetAt(1, b); }, true,
         "CBB", 9},
        {"RemoveAt 0", [](KPropertyObjectList* l, KObject*, KObject*, KObject*) { return l->RemoveAt(0); }, true,
         "BB", 11},
        {"RemoveAt 5", [](KPropertyObjectList* l, KObject*, KObject*, KObject*) { return l->RemoveAt(5); }, false,
         "BB", 12},
        {"Remove A", [](KPropertyObjectList* l, KObject* a, KObject*, KObject*) { return l->Remove(a); }, false,
         "BB", 13},
        {"Remove B", [](KPropertyObjectList* l, KObject*, KObject* b, KObject*) { return l->Remove(b); }, true, "B",
         15},
        {"Add null", [](KPropertyObjectList* l, KObject*, KObject*, KObject*) { return l->Add(nullptr); }, false,
         "B", 16},
        {"SetAt 7 A (appends)",
         [](KPropertyObjectList* l, KObject* a, KObject*, KObject*) { return l->SetAt(7, a); }, true, "BA", 18},
        {"Clear", [](KPropertyObjectList* l, KObject*, KObject*, KObject*) { return l->Clear(); }, true, "", 21},
    };
    for (Step const& lStep : lSteps) {
        EXPECT_EQ(lStep.mRun(mList, lA, lB, lC), lStep.mResult) << lStep.mWhat;
        EXPECT_EQ(Content(), lStep.mContent) << lStep.mWhat;
        EXPECT_EQ(mList->GetUpdateID(), lStep.mUpdateId) << lStep.mWhat;
    }
}

TEST_F(PropertyObjectListTest, ObjectsAreSourcesAndFollowTheirLifetime) {
    KObject* lA = mObjects[0];
    KObject* lB = mObjects[1];
    ASSERT_TRUE(mList->Add(lA));
    ASSERT_TRUE(mList->Add(lB));
    EXPECT_EQ(mList->GetCount(), 2);
    EXPECT_EQ(mList->GetAt(1), lB);
    EXPECT_EQ((*mList)[0], lA);
    EXPECT_EQ(mList->FindIndex(lA), 0);
    EXPECT_EQ(mList->GetAt(2), nullptr);
    EXPECT_EQ(mList->GetAt(-1), nullptr);
    EXPECT_TRUE(mList->IsConnectedSrc(lA));
    EXPECT_TRUE(lA->IsConnectedDst(mList));

    int const lBefore = mList->GetUpdateID();
    lA->Destroy(0);
    mObjects[0] = nullptr;
    // The destruction disconnected it from the list.
    EXPECT_EQ(Content(), "B");
    EXPECT_EQ(mList->FindIndex(lB), 0);
    EXPECT_GT(mList->GetUpdateID(), lBefore);
}

// The mask clears the three low direction bits and puts 5 in their place, so 3 (binary 011)
// becomes 5 (101) while the higher flags stay. This must come before Add, because the links are to
// be made in the new direction.
TEST_F(PropertyObjectListTest, DeadEntriesReadAsNull) {
    // A one-way source records nothing on the object side, so its entry
    // outlives it and must read as null.
    mList->SetPlugFlags((mList->GetPlugFlags() & ~7u) | 5u);
    KObject* lA = mObjects[0];
    ASSERT_TRUE(mList->Add(lA));
    ASSERT_TRUE(mList->Add(mObjects[1]));
    lA->Destroy(0);
    mObjects[0] = nullptr;
    EXPECT_EQ(mList->GetCount(), 2);
    EXPECT_EQ(mList->GetAt(0), nullptr);
    // The old address matches nothing now, yet its entry keeps index 0, so the object added second
    // is still found at 1.
    EXPECT_EQ(mList->FindIndex(lA), -1);
    EXPECT_EQ(mList->FindIndex(mObjects[1]), 1);
    // Searching for null does not find the dead entry, although GetAt reads it as null.
    EXPECT_EQ(mList->FindIndex(nullptr), -1);
    // Nothing alive is left after the live entry goes; the dead one stays.
    EXPECT_FALSE(mList->Clear());
    EXPECT_EQ(mList->GetCount(), 1);
}

TEST_F(PropertyObjectListTest, NonObjectEntriesReadAsNull) {
    KPlug* lPlug = new KPlug;
    ASSERT_TRUE(mList->ConnectSrc(lPlug));
    EXPECT_EQ(mList->GetCount(), 1);
    EXPECT_EQ(mList->GetAt(0), nullptr);
    lPlug->Destroy(0);
}

// The refused Add takes the update id from 0 to 1 for the call alone, as no connection was
// finished. Class id -1 lifts the filter again, after which the same plain object is accepted.
TEST_F(PropertyObjectListTest, ClassFilterRefusesOtherObjectsButCountsTheAttempt) {
    mList->SetContentSpec(15, ListedThing::StaticClassId());
    int lKind = 0, lClassId = 0;
    mList->GetContentSpec(lKind, lClassId);
    EXPECT_EQ(lKind, 15);
    EXPECT_EQ(lClassId, ListedThing::StaticClassId());
    EXPECT_FALSE(mList->Add(mObjects[0]));
    EXPECT_EQ(mList->GetUpdateID(), 1);
    ListedThing* lThing = new ListedThing;
    EXPECT_TRUE(mList->Add(lThing));
    EXPECT_EQ(mList->GetAt(0), lThing);
    mList->SetContentSpec(15, -1);
    mList->GetContentSpec(lKind, lClassId);
    EXPECT_EQ(lKind, 15);
    EXPECT_EQ(lClassId, -1);
    EXPECT_TRUE(mList->Add(mObjects[0]));
    lThing->Destroy(0);
}

// With this direction Add, GetAt and RemoveAt work on the destination connections, so the entry
// counts as a destination of the list and sees the list as its source.
TEST_F(PropertyObjectListTest, DestinationDirectionUsesDestinations) {
    KPropertyObjectList* lList = KPropertyObjectList::Create(mOwner, "Parents", KPlug::kTypeNone, -1, 1,
                                                             KPlug::kDirectionDst, kPropertyFlagNone);
    ASSERT_NE(lList, nullptr);
    EXPECT_FALSE(lList->IsSrcList());
    ASSERT_TRUE(lList->Add(mObjects[0]));
    EXPECT_EQ(lList->GetDstCount(), 1);
    EXPECT_EQ(lList->GetSrcCount(), 0);
    EXPECT_EQ(lList->GetAt(0), mObjects[0]);
    EXPECT_TRUE(mObjects[0]->IsConnectedSrc(lList));
    // Only the operation counts: the list's own finished codes are those of sources.
    EXPECT_EQ(lList->GetUpdateID(), 1);
    EXPECT_TRUE(lList->RemoveAt(0));
    EXPECT_EQ(lList->GetCount(), 0);
}

TEST_F(PropertyObjectListTest, CreateSetsOnlyTheDirectionBits) {
    // The owned sub-plug bit set by the filter type survives the direction.
    KPropertyObjectList* lList = KPropertyObjectList::Create(mOwner, "Owned", KPlug::kTypeOwned, -1, 1,
                                                             KPlug::kDirectionSrc, kPropertyFlagScene);
    ASSERT_NE(lList, nullptr);
    // The mask 0xF covers the three direction bits and the bit 0x8 that kTypeOwned brings; the
    // source direction adds 1, so the low bits read 9.
    EXPECT_EQ(lList->GetPlugFlags() & 0xFu, 0x8u | 0x1u);
    EXPECT_EQ(lList->GetPropertyFlag(), kPropertyFlagScene);
    int lKind = 0, lClassId = 0;
    lList->GetContentSpec(lKind, lClassId);
    EXPECT_EQ(lKind, 1);
    // A new content kind and class keep the filter type.
    lList->SetContentSpec(15, ListedThing::StaticClassId());
    EXPECT_EQ(lList->GetPlugFlags() & 0xFu, 0x8u | 0x1u);
    EXPECT_EQ(lList->GetFilter(), KPlug_GetFilter(ListedThing::StaticClassId()));

    KPropertyObjectList* lOneWay = KPropertyObjectList::Create(mOwner, "OneWay", KPlug::kTypeNone, -1, 1,
                                                               static_cast<KPlug::kDirection>(5), kPropertyFlagNone);
    EXPECT_EQ(lOneWay->GetPlugFlags() & 0xFu, 0x5u);
}

TEST_F(PropertyObjectListTest, CreateRefusesANullOwnerAndKeepsNamesWithoutQuotes) {
    EXPECT_EQ(KPropertyObjectList::Create(nullptr, "X", KPlug::kTypeNone, -1, 1, KPlug::kDirectionSrc,
                                          kPropertyFlagNone),
              nullptr);
    // A writable array, so that the name can be changed after Create; the inner quote is dropped
    // on the way.
    char lName[] = "Qu\"ote";
    KPropertyObjectList* lList =
        KPropertyObjectList::Create(mOwner, lName, KPlug::kTypeNone, -1, 1, KPlug::kDirectionSrc, kPropertyFlagNone);
    lName[0] = 'X';  // the list keeps its own copy
    EXPECT_STREQ(lList->GetPropertyName(), "Quote");
    EXPECT_EQ(lList->GetPropertyInfo()->GetFlags() & KPropertyInfo::kFlagNameOwned, KPropertyInfo::kFlagNameOwned);
}

TEST_F(PropertyObjectListTest, EqualityAndCopy) {
    KPropertyObjectList* lOther = KPropertyObjectList::Create(mOwner, "Other", KPlug::kTypeNone, -1, 15,
                                                              static_cast<KPlug::kDirection>(3), kPropertyFlagNone);
    EXPECT_TRUE(KPropertyObjectList_Abstract::AreEqual(*mList, *mList));
    // The lists have kinds 1 and 15 and are equal while empty, so the kind plays no part in the
    // comparison.
    EXPECT_TRUE(KPropertyObjectList_Abstract::AreEqual(*mList, *lOther));

    mList->Add(mObjects[0]);
    mList->Add(mObjects[1]);
    lOther->Add(mObjects[1]);
    lOther->Add(mObjects[0]);
    EXPECT_TRUE(KPropertyObjectList_Abstract::AreEqual(*mList, *mList));
    // AB against BA: the same objects in another order make unequal lists.
    EXPECT_FALSE(KPropertyObjectList_Abstract::AreEqual(*mList, *lOther));
    lOther->RemoveAt(1);
    EXPECT_FALSE(KPropertyObjectList_Abstract::AreEqual(*mList, *lOther));

    // The destination takes the source's content kind, class id and order.
    lOther->Add(mObjects[2]);
    // lOther holds B and C at this point, so being equal to AB afterwards means its old entries
    // were dropped, not added to.
    EXPECT_TRUE(KPropertyObjectList_Abstract::CopyPropertyList(*lOther, *mList));
    EXPECT_TRUE(KPropertyObjectList_Abstract::AreEqual(*mList, *lOther));
    int lKind = 0, lClassId = 0;
    lOther->GetContentSpec(lKind, lClassId);
    EXPECT_EQ(lKind, 1);
    EXPECT_EQ(lClassId, -1);

    // Copying a list onto itself keeps it.
    EXPECT_TRUE(KPropertyObjectList_Abstract::CopyPropertyList(*mList, *mList));
    EXPECT_EQ(Content(), "AB");
}

TEST(PropertyListTest, BaseMarksAListAndHasNoListData) {
    KPropertyList lList;
    EXPECT_FALSE(lList.IsPropertyList());
    // Init sets the mark, so a list that was merely constructed does not count as a property list
    // yet.
    lList.Init(nullptr);
    EXPECT_TRUE(lList.IsPropertyList());
    EXPECT_FALSE(lList.IsPropertyObjectList());
    // The base accepts the whole sequence of calls yet moves no data: lValue goes in as 7 and is
    // still 7 at the end.
    EXPECT_TRUE(lList.BeginChangeListData());
    int lValue = 7;
    lList.GetListData(0, &lValue);
    lList.SetListData(0, &lValue);
    lList.ClearListData();
    lList.EndChangeListData();
    EXPECT_EQ(lValue, 7);
}

}  // namespace
