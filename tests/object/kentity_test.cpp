/*
 * Tests entities through what their listeners hear and what lookups, counts and selection queries
 * return. The fixture EntityTest creates entities and objects, keeps a handle to each for
 * teardown, and can attach a Recorder that turns a callback into a line of text in one shared
 * trace. A typical test acts on an entity or a member, calls Take() and compares the lines, so
 * that both the events and their order are checked. Take() also empties the trace, which means
 * that setup events have to be taken before the step under test or kept out by registering the
 * listener later.
 */
#include "object/kentity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "object/kobjectlist.h"
#include "object/kpluglist.h"

// A member class for class-filtered selection.
class EntityThing : public KObject {
    KCLASSID_DECLARE(EntityThing)
};
KCLASSID_IMPLEMENT(EntityThing, KObject, "EntityThing", -1)

namespace {

// A null or dead handle prints as "-", so an event without an object ends in ":-" and a query that
// finds nobody still gives comparable text.
std::string NameOf(HdlKObject const& pHdl) {
    KObject* lObject = pHdl.Get();
    return lObject ? lObject->GetObjectName() : "-";
}

// Records what the entity passes to its listeners, as "label:event:source:object"
// and "label:p<action>" / "label:s<action>" for plug and state records.
class Recorder : public ICallback {
public:
    Recorder(std::vector<std::string>* pTrace, std::string const& pLabel) : mTrace(pTrace), mLabel(pLabel) {}
    void* IQuery(unsigned long, int) override { return nullptr; }
    void Destroy(int) override {}

    // The type id is checked before the cast because the callback only gets the base type.
    // ASSERT_EQ returns from this callback alone: a record of the wrong type adds no line, is
    // reported as a failure, and the calling test runs on.
    void OnEntity(IRegister* pRegister, KEventBase* pEvent) {
        EXPECT_EQ(pRegister, nullptr);
        ASSERT_EQ(pEvent->GetTypeId(), static_cast<uint32_t>(KEntityEvent::kTypeId));
        KEntityEvent* lEvent = static_cast<KEntityEvent*>(pEvent);
        mTrace->push_back(mLabel + ":" + std::to_string(lEvent->mEvent) + ":" + NameOf(lEvent->mSource) + ":" +
                          NameOf(lEvent->mObject));
    }
    void OnPlug(IRegister*, KEventBase* pEvent) {
        ASSERT_EQ(pEvent->GetTypeId(), static_cast<uint32_t>(KEntityPlugEvent::kTypeId));
        mTrace->push_back(mLabel + ":p" + std::to_string(static_cast<KEntityPlugEvent*>(pEvent)->mAction));
    }
    void OnState(IRegister*, KEventBase* pEvent) {
        ASSERT_EQ(pEvent->GetTypeId(), static_cast<uint32_t>(KEntityPlugStateEvent::kTypeId));
        KEntityPlugStateEvent* lEvent = static_cast<KEntityPlugStateEvent*>(pEvent);
        mTrace->push_back(mLabel + ":s" + std::to_string(lEvent->mAction));
    }

    // The handlers are converted to the callback type of the base, so they may only be registered
    // together with a pointer to a Recorder. Unregistering needs the same pair of object and
    // function.
    static KCallbackFunction Entity() { return static_cast<KCallbackFunction>(&Recorder::OnEntity); }
    static KCallbackFunction Plug() { return static_cast<KCallbackFunction>(&Recorder::OnPlug); }
    static KCallbackFunction State() { return static_cast<KCallbackFunction>(&Recorder::OnState); }

private:
    // Not owned. Recorders made by the fixture all write to its one vector, which is what makes
    // the order between listeners of different entities visible.
    std::vector<std::string>* mTrace;
    std::string mLabel;
};

class EntityTest : public ::testing::Test {
protected:
    // Goes through handles, since a test or another object's destruction may already have deleted
    // some entries; those yield null and are skipped. Objects go in the order they were created,
    // so an entity usually goes before its members.
    void TearDown() override {
        for (HdlKPlug const& lHdl : mOwned)
            if (KPlug* lPlug = lHdl.Get()) lPlug->Destroy(0);
    }

    KEntity* NewEntity(char const* pName) {
        KEntity* lEntity = KEntityCreate(pName).Get();
        mOwned.push_back(HdlKPlug(lEntity));
        return lEntity;
    }
    // The name is set before the object joins, because joining registers it under that name and
    // may change it to a unique one. Without an entity the object stays loose. A refused join is
    // reported as a failure, but the object is still returned and still cleaned up.
    template <class T = KObject>
    T* NewObject(char const* pName, KEntity* pEntity = nullptr) {
        T* lObject = new T;
        lObject->SetObjectName(pName);
        mOwned.push_back(HdlKPlug(lObject));
        if (pEntity) {
            EXPECT_TRUE(pEntity->ConnectSrc(lObject));
        }
        return lObject;
    }
    // Recorders outlive the entities, which still call them while TearDown destroys them.
    Recorder& NewRecorder(char const* pLabel) {
        // Entities keep the address of the recorder, so the container must not move its elements.
        // A std::list keeps them in place when it grows; a std::vector would not.
        mRecorders.emplace_back(&mTrace, pLabel);
        return mRecorders.back();
    }
    void Listen(KEntity* pEntity, Recorder& pRecorder) { pEntity->EntityRegister(&pRecorder, Recorder::Entity()); }
    // Swapping hands out the lines and leaves the trace empty, so the next call returns only what
    // was heard in between.
    std::vector<std::string> Take() {
        std::vector<std::string> lTrace;
        lTrace.swap(mTrace);
        return lTrace;
    }

    std::vector<std::string> mTrace;
    std::list<Recorder> mRecorders;
    // Anything created with plain new has to be added here by hand, unless something else destroys
    // it.
    std::vector<HdlKPlug> mOwned;
};

typedef std::vector<std::string> Lines;

// In the trace, 2 is a member joining and 3 a member leaving. "A:2:A:Cube" reads: the listener
// labelled A heard event 2 from source A about the object Cube.
TEST_F(EntityTest, MembershipMovesBetweenEntitiesWithTheirEvents) {
    KEntity* lA = NewEntity("A");
    KEntity* lB = NewEntity("B");
    Recorder& lRecA = NewRecorder("A");
    Recorder& lRecB = NewRecorder("B");
    Listen(lA, lRecA);
    Listen(lB, lRecB);

    KObject* lCube = NewObject("Cube", lA);
    EXPECT_EQ(lCube->GetEntityObject(), lA);
    EXPECT_TRUE(lA->IsMember(lCube));
    EXPECT_EQ(lA->FindObjectByName("Cube"), lCube);
    EXPECT_EQ(Take(), (Lines{"A:2:A:Cube"}));

    // Joining B first takes it out of A.
    ASSERT_TRUE(lB->ConnectSrc(lCube));
    // The order matters here: A reports the removal before B reports the addition, so no listener
    // is told of a cube that sits in two entities.
    EXPECT_EQ(Take(), (Lines{"A:3:A:Cube", "B:2:B:Cube"}));
    EXPECT_EQ(lCube->GetEntityObject(), lB);
    EXPECT_EQ(lA->GetSrcCount(), 0);
    // The one destination left is B; the connection to A has gone along with the membership.
    EXPECT_EQ(lCube->GetDstCount(), 1);
    EXPECT_EQ(lA->FindObjectByName("Cube"), nullptr);
    EXPECT_EQ(lB->FindObjectByName("Cube"), lCube);

    // A second membership is vetoed.
    EXPECT_FALSE(lB->ConnectSrc(lCube));
    // The refusal leaves no mark: the count stays at 1 and no listener hears of the attempt.
    EXPECT_EQ(lB->GetSrcCount(), 1);
    EXPECT_TRUE(Take().empty());

    ASSERT_TRUE(lB->DisconnectSrc(lCube));
    EXPECT_EQ(Take(), (Lines{"B:3:B:Cube"}));
    EXPECT_TRUE(lCube->GetEntity().IsNull());
    EXPECT_EQ(lB->FindObjectByName("Cube"), nullptr);

    // Created inside an entity.
    KObject* lSphere = new KObject("Sphere", HdlKEntity(lA->GetHdl()));
    mOwned.push_back(HdlKPlug(lSphere));
    EXPECT_TRUE(lA->IsMember(lSphere));
    EXPECT_EQ(Take(), (Lines{"A:2:A:Sphere"}));

    EXPECT_TRUE(lA->EntityUnregister(&lRecA, Recorder::Entity()));
    // The first call removed the pair of recorder and function, so the second finds nothing and
    // reports false.
    EXPECT_FALSE(lA->EntityUnregister(&lRecA, Recorder::Entity()));
}

// A clash is solved by appending the first free number. "cube" becomes "cube 2" because "Cube" and
// "Cube 1" already block "cube" and "cube 1" when case is ignored; the letters of the name itself
// keep their case.
TEST_F(EntityTest, SameNamedMembersGetUniqueNames) {
    KEntity* lEntity = NewEntity("E");
    KObject* lFirst = NewObject("Cube", lEntity);
    KObject* lSecond = NewObject("Cube", lEntity);
    KObject* lThird = NewObject("cube", lEntity);  // keys compare without case
    EXPECT_STREQ(lFirst->GetObjectName(), "Cube");
    EXPECT_STREQ(lSecond->GetObjectName(), "Cube 1");
    EXPECT_STREQ(lSecond->GetObjectOriginalName(), "Cube");
    EXPECT_STREQ(lThird->GetObjectName(), "cube 2");
    EXPECT_EQ(lEntity->FindObjectByName("Cube"), lFirst);
    EXPECT_EQ(lEntity->FindObjectByName("Cube 1"), lSecond);

    // A rename moves the key.
    lSecond->SetObjectName("Sphere");
    EXPECT_EQ(lEntity->FindObjectByName("Cube 1"), nullptr);
    EXPECT_EQ(lEntity->FindObjectByName("Sphere"), lSecond);

    // In another entity the third takes back its original name; its old key is free.
    KEntity* lOther = NewEntity("F");
    ASSERT_TRUE(lOther->ConnectSrc(lThird));
    // The suffix belongs to the membership, not to the object: F has no "cube" yet, so the name is
    // built again from the original without the 2.
    EXPECT_STREQ(lThird->GetObjectName(), "cube");
    EXPECT_EQ(lEntity->FindObjectByName("cube 2"), nullptr);
    EXPECT_EQ(lOther->FindObjectByName("cube"), lThird);
    KObject* lFourth = NewObject("Cube", lEntity);
    // "Cube" is still held by the first object, while "Cube 1" was freed by the rename to Sphere,
    // so the lowest free number is handed out again.
    EXPECT_STREQ(lFourth->GetObjectName(), "Cube 1");

    // A prefixed member is registered under its prefix and its full name.
    KObject* lPrefixed = NewObject("Cone");
    lPrefixed->SetObjectPrefixName("Set");
    ASSERT_TRUE(lEntity->ConnectSrc(lPrefixed));
    // The two keys differ in where the colon stands: "Set:Cone" is prefix and name, ":Set" is the
    // prefix alone.
    EXPECT_EQ(lEntity->FindObjectByName("Set:Cone"), lPrefixed);
    EXPECT_EQ(lEntity->FindObjectByName(":Set"), lPrefixed);
    // A second object with that prefix and name gets a unique prefix; its
    // name key is made of it.
    KObject* lPrefixed2 = NewObject("Cone");
    lPrefixed2->SetObjectPrefixName("Set");
    ASSERT_TRUE(lEntity->ConnectSrc(lPrefixed2));
    EXPECT_STREQ(lPrefixed2->GetObjectFullPrefixName().ToChars(), "Set 1");
    // Only the prefix had to change. With "Set 1" in front, the key "Set 1:Cone" no longer clashes
    // with "Set:Cone", so the name can stay as it is.
    EXPECT_STREQ(lPrefixed2->GetObjectName(), "Cone");
    EXPECT_EQ(lEntity->FindObjectByName(":Set 1"), lPrefixed2);
    EXPECT_EQ(lEntity->FindObjectByName("Set 1:Cone"), lPrefixed2);
    // Leaving takes both keys out.
    ASSERT_TRUE(lEntity->DisconnectSrc(lPrefixed2));
    EXPECT_EQ(lEntity->FindObjectByName(":Set 1"), nullptr);
    EXPECT_EQ(lEntity->FindObjectByName("Set 1:Cone"), nullptr);
    // Removing the second object's keys must not touch the similar ones of the first.
    EXPECT_EQ(lEntity->FindObjectByName(":Set"), lPrefixed);

    // A destroyed member is never handed out.
    lFirst->Destroy(0);
    // The lookup does not fall back to "Cube 1", which is still a member. A null name finds
    // nothing either.
    EXPECT_EQ(lEntity->FindObjectByName("Cube"), nullptr);
    EXPECT_EQ(lEntity->FindObjectByName(nullptr), nullptr);
}

// Both recorders are attached after Inner has joined Outer, so that join is not in the trace. The
// listener of the outer entity is served first, even though the event comes from the inner one.
TEST_F(EntityTest, NestedEntitiesHearEventsFirst) {
    KEntity* lOuter = NewEntity("Outer");
    KEntity* lInner = NewEntity("Inner");
    ASSERT_TRUE(lOuter->ConnectSrc(lInner));
    Recorder& lRecOuter = NewRecorder("outer");
    Recorder& lRecInner = NewRecorder("inner");
    Listen(lOuter, lRecOuter);
    Listen(lInner, lRecInner);

    KObject* lCube = NewObject("Cube", lInner);
    EXPECT_EQ(Take(), (Lines{"outer:2:Inner:Cube", "inner:2:Inner:Cube"}));

    lCube->ObjectTransactionBegin();
    EXPECT_EQ(Take(), (Lines{"outer:23:Cube:-", "inner:23:Cube:-"}));

    // Events that only concern members reach only the member's entity.
    lCube->SetObjectActive(true);
    EXPECT_EQ(Take(), (Lines{"inner:19:Cube:-"}));

    // The destruction event is not passed on by the entity that drops the
    // member; the removal it causes is.
    lCube->Destroy(0);
    // For Outer the cube is an object of another entity, so it hears event 1 as such. Inner turns
    // that event into the removal 3, which then travels the usual way, outer listener first.
    EXPECT_EQ(Take(), (Lines{"outer:1:Cube:-", "outer:3:Inner:Cube", "inner:3:Inner:Cube"}));
    EXPECT_EQ(lInner->GetSrcCount(), 0);

    // Entities cannot hold each other.
    EXPECT_FALSE(lInner->ConnectSrc(lOuter));
    EXPECT_TRUE(lOuter->IsMember(lInner));
}

// Which entity events reach the listeners, by the source: a member, an
// object of no entity, an object of another entity. Each row starts with a
// fresh member; the trace lists the event numbers heard, in order.
TEST_F(EntityTest, EventTableDecidesWhatListenersHear) {
    KEntity* lEntity = NewEntity("E");
    KEntity* lOther = NewEntity("F");
    Recorder& lRec = NewRecorder("E");
    Listen(lEntity, lRec);
    KObject* lLoose = NewObject("loose");
    KObject* lForeign = NewObject("foreign", lOther);
    struct Row {
        int mEvent;
        char const* mMember;   // heard with a member as source
        char const* mLoose;    // with an object of no entity
        char const* mForeign;  // with an object of another entity
    };
    // Three patterns show up. 0 and 25 reach nobody; 11, 15 to 22, 28, 32 and 100 are heard only
    // when the source is a member; the remaining numbers, apart from 1, are heard from any of the
    // three sources. For 8, 9, 12 and 13 a member causes an extra event ahead of the one sent.
    Row const lRows[] = {
        {0, "", "", ""},
        // A member's destruction event is replaced by its removal.
        {1, "3", "", "1"},
        {2, "2", "2", "2"},
        {3, "3", "3", "3"},
        {4, "4", "4", "4"},
        {5, "5", "5", "5"},
        {6, "6", "6", "6"},
        {7, "7", "7", "7"},
        // Name changes of members take their keys out and put them back first.
        {8, "26,8", "8", "8"},
        {9, "26,9", "9", "9"},
        {10, "10", "10", "10"},
        {11, "11", "", ""},
        {12, "27,12", "12", "12"},
        {13, "27,13", "13", "13"},
        {14, "14", "14", "14"},
        {15, "15", "", ""},
        {16, "16", "", ""},
        {17, "17", "", ""},
        {18, "18", "", ""},
        {19, "19", "", ""},
        {20, "20", "", ""},
        {21, "21", "", ""},
        {22, "22", "", ""},
        {23, "23", "23", "23"},
        {24, "24", "24", "24"},
        {25, "", "", ""},
        {26, "26", "26", "26"},
        {27, "27", "27", "27"},
        {28, "28", "", ""},
        {29, "29", "29", "29"},
        {30, "30", "30", "30"},
        {31, "31", "31", "31"},
        {32, "32", "", ""},
        {100, "100", "", ""},
    };
    auto Heard = [&](KObject* pSource, int pEvent) {
        lEntity->EntityNotify(HdlKObject(pSource), pEvent, HdlNull, nullptr, -1);
        std::string lText;
        for (std::string const& lLine : Take()) {
            // Cuts out the number between the first two colons, counting on a label of one letter.
            // In "E:26:m:-" the search from position 2 finds the colon at 4, so two characters are
            // taken: "26".
            std::string const lEvent = lLine.substr(2, lLine.find(':', 2) - 2);
            lText += (lText.empty() ? "" : ",") + lEvent;
        }
        return lText;
    };
    for (Row const& lRow : lRows) {
        KObject* lMember = NewObject("m", lEntity);
        // Drops the join event of the new member, which would otherwise stand in front of the
        // first result.
        Take();
        EXPECT_EQ(Heard(lMember, lRow.mEvent), lRow.mMember) << lRow.mEvent;
        EXPECT_EQ(Heard(lLoose, lRow.mEvent), lRow.mLoose) << lRow.mEvent;
        EXPECT_EQ(Heard(lForeign, lRow.mEvent), lRow.mForeign) << lRow.mEvent;
        // Sending event 1 really ends the membership, although the object itself is still alive.
        // No other number may do so.
        EXPECT_EQ(lEntity->IsMember(lMember), lRow.mEvent != 1) << lRow.mEvent;
        EXPECT_TRUE(lOther->IsMember(lForeign)) << lRow.mEvent;
        // Frees the name "m" for the next row. After event 1 the object is already out, so the
        // result is not checked; the Take() that follows discards the removal event.
        lEntity->DisconnectSrc(lMember);
        Take();
    }
}

// The plug records carry the notification's arguments; the value records
// keep their value and both data pointers.
TEST_F(EntityTest, PlugRecordsCarryTheirArguments) {
    // Stores the records by value, so they can be read after the notification has returned. A
    // newer record replaces the older one of its kind, while mTypes keeps the type of every call.
    struct Capture : public ICallback {
        void* IQuery(unsigned long, int) override { return nullptr; }
        void Destroy(int) override {}
        void On(IRegister*, KEventBase* pEvent) {
            mTypes.push_back(pEvent->GetTypeId());
            if (pEvent->GetTypeId() == KEntityPlugEvent::kTypeId) {
                mPlug = *static_cast<KEntityPlugEvent*>(pEvent);
            } else {
                // Data and state records both end up here and share one slot through their common
                // value type, so mValue holds whichever came last.
                mValue = *static_cast<KEntityPlugValueEvent*>(pEvent);
            }
        }
        std::vector<uint32_t> mTypes;
        KEntityPlugEvent mPlug;
        KEntityPlugValueEvent mValue{0};
    };
    KEntity* lEntity = NewEntity("E");
    Capture lCapture;
    KCallbackFunction const lOn = static_cast<KCallbackFunction>(&Capture::On);
    ASSERT_TRUE(lEntity->EntityPlugNotifyRegister(&lCapture, lOn));
    ASSERT_TRUE(lEntity->EntityPlugDataNotifyRegister(&lCapture, lOn));
    ASSERT_TRUE(lEntity->EntityPlugStateNotifyRegister(&lCapture, lOn));
    // The three objects stay outside the entity; they only serve as distinct pointers to be found
    // again in the records.
    KObject* lA = NewObject("a");
    KObject* lB = NewObject("b");
    KObject* lC = NewObject("c");
    int lNew = 1, lOld = 2;

    EXPECT_TRUE(lEntity->EntityPlugNotify(nullptr, kPlugSrcConnected, lA, 7, lB, kConnectionOneWay, lC));
    EXPECT_EQ(lCapture.mPlug.mAction, kPlugSrcConnected);
    EXPECT_EQ(lCapture.mPlug.mPlug, lA);
    EXPECT_EQ(lCapture.mPlug.mIndex, 7);
    EXPECT_EQ(lCapture.mPlug.mOther, lB);
    EXPECT_EQ(lCapture.mPlug.mType, kConnectionOneWay);
    EXPECT_EQ(lCapture.mPlug.mThird, lC);
    EXPECT_FALSE(lCapture.mPlug.IsHandled());

    EXPECT_TRUE(lEntity->EntityPlugDataNotify(nullptr, kPlugDataChanged, lA, &lNew, &lOld, 5));
    // The two data pointers are passed in the opposite order to the data call, and the value is 6
    // instead of 5. Anything left over from the earlier record would therefore fail the checks
    // below.
    EXPECT_TRUE(lEntity->EntityPlugStateNotify(nullptr, kPlugNameChanged, lB, &lOld, &lNew, 6));
    EXPECT_EQ(lCapture.mValue.GetTypeId(), static_cast<uint32_t>(KEntityPlugStateEvent::kTypeId));
    EXPECT_EQ(lCapture.mValue.mAction, kPlugNameChanged);
    EXPECT_EQ(lCapture.mValue.mPlug, lB);
    EXPECT_EQ(lCapture.mValue.mValue, 6);
    EXPECT_EQ(lCapture.mValue.mData, &lOld);
    EXPECT_EQ(lCapture.mValue.mOldData, &lNew);

    // Filtered actions reach no list, whatever its kind.
    for (kPlugAction lAction : {kPlugRequestDst, kPlugDstConnected, kPlugDstDisconnected}) {
        // A filtered action still returns true, so the return value does not tell whether a
        // listener was reached. The list of types below does: it may hold just the three records
        // sent before this loop.
        EXPECT_TRUE(lEntity->EntityPlugNotify(nullptr, lAction, lA, 0, lB, kConnectionNormal, nullptr));
        EXPECT_TRUE(lEntity->EntityPlugDataNotify(nullptr, lAction, lA, nullptr, nullptr, 0));
        EXPECT_TRUE(lEntity->EntityPlugStateNotify(nullptr, lAction, lA, nullptr, nullptr, 0));
    }
    EXPECT_EQ(lCapture.mTypes, (std::vector<uint32_t>{KEntityPlugEvent::kTypeId, KEntityPlugDataEvent::kTypeId,
                                                       KEntityPlugStateEvent::kTypeId}));
    // The listener is a local variable and is gone before TearDown destroys the entity, so it has
    // to be unregistered here. Recorders of the fixture do not need this.
    lEntity->EntityPlugNotifyUnregister(&lCapture, lOn);
    lEntity->EntityPlugDataNotifyUnregister(&lCapture, lOn);
    lEntity->EntityPlugStateNotifyUnregister(&lCapture, lOn);
}

TEST_F(EntityTest, SelectionKeepsOrderUntilAnUnselection) {
    KEntity* lEntity = NewEntity("E");
    KObject* lA = NewObject("a", lEntity);
    KObject* lB = NewObject("b", lEntity);
    EntityThing* lC = NewObject<EntityThing>("c", lEntity);
    // Joins the names in list order. Asking for the count also builds the list again if an
    // unselection has dropped it.
    auto Selected = [&](int pClassId) {
        std::string lText;
        int const lCount = lEntity->ObjectGetSelectedCount(pClassId);
        for (int i = 0; i < lCount; ++i) {
            lText += NameOf(lEntity->ObjectGetSelected(i, pClassId));
        }
        return lText;
    };

    EXPECT_TRUE(lEntity->HasSelectionList());
    lC->SetSelectFlag(1);
    lA->SetSelectFlag(1);
    // The order is that of selecting, c before a, not that of joining the entity.
    EXPECT_EQ(Selected(-1), "ca");
    EXPECT_EQ(Selected(EntityThing::StaticClassId()), "c");
    EXPECT_EQ(Selected(123456), "");  // an id without a class selects nobody
    // An index past the end or below zero gives an empty handle.
    EXPECT_EQ(NameOf(lEntity->ObjectGetSelected(5, -1)), "-");
    EXPECT_EQ(NameOf(lEntity->ObjectGetSelected(-1, -1)), "-");

    lB->SetSelectFlag(1);
    EXPECT_EQ(Selected(-1), "cab");
    // Any unselection drops the list; the next query rebuilds it in member order.
    lC->SetSelectFlag(0);
    EXPECT_FALSE(lEntity->HasSelectionList());
    // Selecting does not bring the list back; only a query does. By then the order of selection is
    // lost, so c, though selected last, stands in its place as third member and the text happens
    // to be "abc" either way.
    lC->SetSelectFlag(1);
    EXPECT_FALSE(lEntity->HasSelectionList());
    EXPECT_EQ(Selected(-1), "abc");
    EXPECT_EQ(Selected(KPlug::ClassId), "abc");

    // Clears the selection except for the object passed, so b stays selected.
    lEntity->ObjectSelectAll(false, lB, 0);
    EXPECT_EQ(Selected(-1), "b");
    lB->EnableObjectFlags(0x20);
    // b carries the flag 0x20 and is passed over: it keeps the 1 it had, while a and c get 3 from
    // this call.
    lEntity->ObjectSelectAll(true, nullptr, 0x20);
    EXPECT_EQ(lA->GetSelectFlag(), 3);
    EXPECT_EQ(lC->GetSelectFlag(), 3);
    EXPECT_EQ(lB->GetSelectFlag(), 1);
}

TEST_F(EntityTest, FocusAndTransactions) {
    KEntity* lEntity = NewEntity("E");
    Recorder& lRec = NewRecorder("E");
    KObject* lA = NewObject("a", lEntity);
    KObject* lB = NewObject("b", lEntity);
    // Registered after both members have joined, so that the trace starts with the focus events.
    Listen(lEntity, lRec);
    lA->Focus();
    EXPECT_TRUE(lA->IsFocused());
    EXPECT_FALSE(lB->IsFocused());
    EXPECT_EQ(lEntity->GetFocus().Get(), lA);
    // Focus can also be set from the entity's side; the event is the same 30, with the newly
    // focused object as its source.
    lEntity->SetFocus(HdlKObject(lB));
    EXPECT_TRUE(lB->IsFocused());
    lEntity->ObjectSelectAll(true, nullptr, 0);
    Lines const lTrace = Take();
    // Has to be an ASSERT, since the lines below index into the trace and would read past its end
    // if it were too short.
    ASSERT_GE(lTrace.size(), 4u);
    EXPECT_EQ(lTrace[0], "E:30:a:-");
    EXPECT_EQ(lTrace[1], "E:30:b:-");
    // Selecting all is framed by a transaction of the entity itself: 23 opens it and 24 closes it.
    // What lies between is left unchecked.
    EXPECT_EQ(lTrace[2], "E:23:E:-");
    EXPECT_EQ(lTrace.back(), "E:24:E:-");
}

TEST_F(EntityTest, PlugListenersNeverHearDestinationActions) {
    KEntity* lEntity = NewEntity("E");
    Recorder& lRec = NewRecorder("E");
    ASSERT_TRUE(lEntity->EntityPlugNotifyRegister(&lRec, Recorder::Plug()));
    ASSERT_TRUE(lEntity->EntityPlugStateNotifyRegister(&lRec, Recorder::State()));
    // Only the parent is put into the entity at first; connecting the child to it is what produces
    // the records.
    KObject* lCube = NewObject("Cube", lEntity);
    KObject* lChild = NewObject("Child");
    lCube->ConnectSrc(lChild);
    lCube->DisconnectSrc(lChild);
    Lines const lTrace = Take();
    EXPECT_FALSE(lTrace.empty());
    for (std::string const& lLine : lTrace) {
        for (char const* lFiltered : {"E:p1", "E:p3", "E:p5", "E:p7", "E:p9"}) EXPECT_NE(lLine, lFiltered);
    }
    // Shows that the connection changes did get through, so the loop above does not pass merely
    // because little was heard.
    EXPECT_NE(std::find(lTrace.begin(), lTrace.end(), "E:p4"), lTrace.end());
    // Filtered are the odd actions up to 9: 1, 3, 5, 7 and 9. Action 11 is odd but passes, and so
    // do the even ones.
    for (int lAction = 0; lAction < 16; ++lAction)
        EXPECT_EQ(KEntity::IsPlugEventFiltered(static_cast<kPlugAction>(lAction)), lAction % 2 == 1 && lAction <= 9)
            << lAction;

    lCube->SetObjectName("Box");
    Lines const lRename = Take();
    EXPECT_NE(std::find(lRename.begin(), lRename.end(), "E:s25"), lRename.end());
    EXPECT_NE(std::find(lRename.begin(), lRename.end(), "E:s26"), lRename.end());
    EXPECT_TRUE(lEntity->EntityPlugNotifyUnregister(&lRec, Recorder::Plug()));
    EXPECT_TRUE(lEntity->EntityPlugStateNotifyUnregister(&lRec, Recorder::State()));
}

TEST_F(EntityTest, ChildrenJoinTheEntityOfTheirParent) {
    KEntity* lEntity = NewEntity("E");
    KObject* lParent = NewObject("Parent", lEntity);
    KObject* lChild = NewObject("Child");
    ASSERT_TRUE(lParent->ConnectSrc(lChild));
    // The child was never added to the entity directly; connecting it to a member was enough.
    EXPECT_TRUE(lEntity->IsMember(lChild));

    // RecursiveAdd walks object sets; RecursiveRemove takes the same tree out.
    KObjectSet* lSet = NewObject<KObjectSet>("Set");
    KObject* lX = NewObject("X");
    KObject* lY = NewObject("Y");
    lSet->ConnectSrc(lX);
    lSet->ConnectSrc(lY);
    lY->ConnectSrc(lSet);  // a cycle must not hang the walks
    EXPECT_TRUE(lEntity->RecursiveAdd(HdlKObject(lSet)));
    EXPECT_TRUE(lEntity->IsMember(lSet));
    EXPECT_TRUE(lEntity->IsMember(lX));
    EXPECT_TRUE(lEntity->IsMember(lY));
    // An empty handle counts as success when adding but as failure when removing.
    EXPECT_TRUE(lEntity->RecursiveAdd(HdlKObject()));
    EXPECT_TRUE(lEntity->RecursiveRemove(HdlKObject(lSet)));
    EXPECT_FALSE(lEntity->IsMember(lSet));
    EXPECT_FALSE(lEntity->IsMember(lX));
    EXPECT_FALSE(lEntity->IsMember(lY));
    EXPECT_FALSE(lEntity->RecursiveRemove(HdlKObject()));

    // An object inside a nested entity already belongs.
    KEntity* lInner = NewEntity("Inner");
    ASSERT_TRUE(lEntity->ConnectSrc(lInner));
    KObject* lDeep = NewObject("Deep", lInner);
    EXPECT_TRUE(lEntity->RecursiveAdd(HdlKObject(lDeep)));
    // Success here means that nothing had to be done: the object stays in the inner entity and is
    // not pulled up into the outer one.
    EXPECT_TRUE(lInner->IsMember(lDeep));
}

// Counts how often the cleanup looks at it; its destruction may take others along.
class CleanupThing : public KObject {
public:
    bool IsInState(kPlugState pState) override {
        ++mVisits;
        return KObject::IsInState(pState);
    }
    // Handles are needed, as an object listed here may have been destroyed by someone else before.
    ~CleanupThing() override {
        for (HdlKPlug const& lHdl : mAlso)
            if (KPlug* lPlug = lHdl.Get()) lPlug->Destroy(0);
    }
    int mVisits = 0;
    std::vector<HdlKPlug> mAlso;
};

// Destroying s also deletes q and r, so several members vanish during a single step of the walk.
// The walk must neither touch the deleted ones nor look at p a second time.
TEST_F(EntityTest, CleanupVisitsEveryRemainingMemberOnce) {
    KEntity* lEntity = NewEntity("E");
    CleanupThing* lP = NewObject<CleanupThing>("p", lEntity);
    CleanupThing* lQ = NewObject<CleanupThing>("q", lEntity);
    CleanupThing* lR = NewObject<CleanupThing>("r", lEntity);
    CleanupThing* lS = NewObject<CleanupThing>("s", lEntity);
    KObject* lChild = NewObject("child");
    lP->ConnectSrc(lChild);  // p is not in the default state
    lS->mAlso = {HdlKPlug(lQ), HdlKPlug(lR)};
    // Taken beforehand because lQ dangles after the cleanup; only a handle can still tell that the
    // object is gone.
    HdlKPlug const lQHdl(lQ);

    EXPECT_TRUE(lEntity->CleanupIfInState(kPlugStateDefault, KObject::StaticClassId()));
    EXPECT_EQ(lP->mVisits, 1);
    EXPECT_FALSE(lQHdl.IsAlive());
    EXPECT_TRUE(lEntity->IsMember(lP));
    EXPECT_TRUE(lEntity->IsMember(lChild));
    // Five members went in, the child having joined through p. With q, r and s gone, p and the
    // child are left.
    EXPECT_EQ(lEntity->GetSrcCount(), 2);
    // The null pointer is cast to pick the overload that takes an object; without one the cleanup
    // refuses.
    EXPECT_FALSE(lEntity->CleanupIfInState(kPlugStateDefault, static_cast<KObject*>(nullptr)));
}

// The fault: an entity deleted through Destroy (which skips Destruct) must
// release its members while it is still an entity, and free its selection list.
TEST_F(EntityTest, DestroyedEntityLeavesNothingDangling) {
    KEntity* lEntity = NewEntity("E");
    Recorder& lRec = NewRecorder("E");
    Listen(lEntity, lRec);
    KObject* lA = NewObject("Cube", lEntity);
    KObject* lB = NewObject("Cube", lEntity);
    lA->SetSelectFlag(1);
    // The query makes sure that the entity holds a selection list with an entry at the moment it
    // is destroyed.
    ASSERT_EQ(lEntity->ObjectGetSelectedCount(-1), 1);
    Take();

    lEntity->Destroy(0);
    // Members leave in reverse order of joining. The source can still be named "E", which shows
    // that the entity is intact while it lets them go.
    EXPECT_EQ(Take(), (Lines{"E:3:E:Cube 1", "E:3:E:Cube"}));
    EXPECT_TRUE(lA->GetEntity().IsNull());
    EXPECT_TRUE(lB->GetEntity().IsNull());
    EXPECT_EQ(lA->GetDstCount(), 0);
    EXPECT_EQ(lB->GetDstCount(), 0);
    // Members carry on: selecting or renaming reaches no entity.
    lA->SetSelectFlag(0);
    lB->SetObjectName("Other");
    KEntity* lNext = NewEntity("Next");
    ASSERT_TRUE(lNext->ConnectSrc(lB));
    EXPECT_EQ(lNext->FindObjectByName("Other"), lB);
}

TEST_F(EntityTest, ClassIdentityHolderAndGlobals) {
    KEntity* lEntity = NewEntity("World");
    EXPECT_STREQ(lEntity->GetObjectName(), "World");
    for (int lId : {KEntity::StaticClassId(), KObjectSet::StaticClassId(), KPWObject::StaticClassId(),
                    KObject::StaticClassId(), KPlug::ClassId})
        EXPECT_TRUE(lEntity->Is(lId)) << lId;
    EXPECT_FALSE(lEntity->Is(KGenericObjectList::StaticClassId()));
    EXPECT_STREQ(lEntity->GetClassIdName(), "KEntity");
    EXPECT_EQ(lEntity->GetClassGroupId(), 1);
    EXPECT_EQ(KPlug_GetClassId("KObjectSet"), KObjectSet::StaticClassId());
    EXPECT_EQ(KPlug_GetClassId("KPWObject"), KPWObject::StaticClassId());

    // The interface comes back as a void pointer, so the cast is only right if it already points
    // at the IPWObjectHolder part of the entity. Getting the same holder through it confirms that.
    void* lFace = lEntity->IQuery(IPWObjectHolder::kInterfaceId, 0);
    ASSERT_NE(lFace, nullptr);
    IPWObjectHolder* lHolderFace = static_cast<IPWObjectHolder*>(lFace);
    EXPECT_EQ(lHolderFace->GetPWHolder(), lEntity->GetPWHolder());
    // Goes through KObject before void, because a base class may lie at another address than the
    // whole object.
    EXPECT_EQ(lEntity->IQuery(KObject::kInterfaceId, 0), static_cast<void*>(static_cast<KObject*>(lEntity)));

    // An owned object in the holder goes with the entity.
    KObject* lHeld = new KObject;
    HdlKPlug const lHeldHdl(lHeld);
    lEntity->GetPWHolder()->SetPWObject(lHeld, 2, true);
    lEntity->Destroy(0);
    EXPECT_FALSE(lHeldHdl.IsAlive());

    EXPECT_TRUE(KEntity_IsEnabled());
    EXPECT_TRUE(KEntity_IsEnabled());
    EXPECT_TRUE(KEntity_Init());
    EXPECT_TRUE(KEntity_Release());
    EXPECT_TRUE(KEntity_GetUser().IsNull());
    KEntity* lUser = NewEntity("User");
    KEntity_SetUser(HdlKEntity(lUser->GetHdl()));
    EXPECT_EQ(KEntity_GetUser().Get(), lUser);
    // The user entity is global state, so it is reset here rather than left pointing at an object
    // that TearDown will destroy.
    KEntity_SetUser(HdlKEntity());
    EXPECT_TRUE(Global_GeneralEntity().IsNull());
    EXPECT_TRUE(Global_SystemEntity().IsNull());

    KEntityList* lList = new KEntityList;
    EXPECT_STREQ(lList->GetClassIdName(), "KEntityList");
    EXPECT_TRUE(lList->Is(KGenericObjectList::StaticClassId()));
    // Add returns the index of the new entry, 0 for an empty list.
    EXPECT_EQ(lList->Add(HdlKEntity(lUser->GetHdl())), 0);
    EXPECT_EQ((*lList)[0].Get(), lUser);
    // The list was not created through the fixture, so nothing else would delete it.
    lList->Destroy(0);
}

}  // namespace
