/*
 * Exercises KObjectList through its edits, searches, clean-up and the collection of objects from a
 * tree. The fixture makes three named objects for a test, and Names() turns a list into their
 * names, so that expectations read as plain strings. WatchedList logs the events of the edits made
 * on it and can refuse some, which shows the order of the announcements and what a refusal leaves
 * behind; Guard does the refusing from outside, as notify target. A list holds handles and does
 * not own its objects, so a test that destroys a fixture object must also null its pointer before
 * TearDown looks at it.
 */
#include "object/kobjectlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

KObject* NewObject(char const* pName) {
    KObject* lObject = new KObject();
    lObject->SetObjectName(pName);
    return lObject;
}

// Records every list event and refuses what it is told to refuse.
class WatchedList : public KObjectList {
public:
    // Writes an event as number:name:index, with "-" for an empty handle. Adding A to an empty
    // list leaves "1:A:0" and then "4:A:0".
    bool ListNotify(KObject* pList, kObjectListEvent pEvent, HdlKObject const& pObject, int pIndex) override {
        EXPECT_EQ(pList, this);
        KObject* lObject = pObject.Get();
        mEvents.push_back(std::to_string(pEvent) + ":" + (lObject ? lObject->GetObjectName() : "-") + ":" +
                          std::to_string(pIndex));
        if (pEvent == kObjectListAddBegin && lObject && std::string(lObject->GetObjectName()) == "Refused") {
            return false;
        }
        // Refuses by event number, whatever the object, while the check above refuses one object
        // by name and only before an addition. With mRefusedEvent at -1 nothing is refused here.
        if (pEvent == mRefusedEvent) return false;
        return true;
    }
    std::vector<std::string> mEvents;
    int mRefusedEvent = -1;
};

class ObjectListTest : public ::testing::Test {
protected:
    void SetUp() override {
        mA = NewObject("A");
        mB = NewObject("B");
        mC = NewObject("C");
    }
    void TearDown() override {
        for (KObject* lObject : {mA, mB, mC}) {
            // The null check has to come first: a pointer the test has nulled belongs to an object
            // already destroyed.
            if (lObject && HdlKObject(lObject).IsAlive()) lObject->Destroy(0);
        }
    }
    std::vector<std::string> Names(KGenericObjectList& pList) {
        std::vector<std::string> lNames;
        for (int i = 0; i < pList.GetCount(); ++i) {
            KObject* lObject = pList.InternalGet(i).Get();
            // An entry whose object is gone still occupies its place and shows up as "dead", so
            // positions stay comparable.
            lNames.push_back(lObject ? lObject->GetObjectName() : "dead");
        }
        return lNames;
    }
    KObject* mA = nullptr;
    KObject* mB = nullptr;
    KObject* mC = nullptr;
};

using NameList = std::vector<std::string>;

TEST_F(ObjectListTest, ClassIdentity) {
    KObjectList lList;
    EXPECT_STREQ(lList.GetClassIdName(), "KObjectList");
    EXPECT_TRUE(lList.Is(KObjectList::ClassId));
    EXPECT_TRUE(lList.Is(KGenericObjectList::ClassId));
    EXPECT_TRUE(lList.Is(KObject::ClassId));
    EXPECT_EQ(lList.GetClassGroupId(), KObject().GetClassGroupId());
    EXPECT_EQ(KPlug_GetClassId("KGenericObjectList"), KGenericObjectList::ClassId);
    EXPECT_EQ(lList.GetNotifyTarget(), &lList);
}

TEST_F(ObjectListTest, EditsAndTheirEvents) {
    WatchedList lList;
    EXPECT_EQ(lList.Add(mA), 0);
    EXPECT_EQ(lList.Add(mB), 1);
    EXPECT_EQ(lList.InsertAt(1, mC), 1);
    EXPECT_EQ(Names(lList), (NameList{"A", "C", "B"}));
    EXPECT_EQ(lList.InsertAt(99, mA), 3);  // past the end appends
    EXPECT_EQ(lList.InsertAt(-5, mB), 0);
    EXPECT_EQ(Names(lList), (NameList{"B", "A", "C", "B", "A"}));
    // Replaces C at index 2 and returns that index. In the log below this is a begin and after
    // pair for adding B; the C that gives way is not announced.
    EXPECT_EQ(lList.SetAt(2, mB), 2);
    EXPECT_EQ(lList.Remove(0), true);
    EXPECT_EQ(Names(lList), (NameList{"A", "B", "B", "A"}));
    // Seven edits give seven pairs of events: six additions (1 then 4) and one removal (2 then 5).
    // The index is 0 throughout, also for the insertions at 1 and at the end, so it does not tell
    // where an entry went.
    EXPECT_EQ(lList.mEvents, (NameList{"1:A:0", "4:A:0", "1:B:0", "4:B:0", "1:C:0", "4:C:0", "1:A:0", "4:A:0",
                                    "1:B:0", "4:B:0", "1:B:0", "4:B:0", "2:B:0", "5:B:0"}));
    lList.mEvents.clear();
    lList.Clear(false);
    // Clearing four entries sends a single event without an object, not one for each entry.
    EXPECT_EQ(lList.mEvents, (NameList{"0:-:0"}));
    EXPECT_EQ(lList.GetCount(), 0);
    lList.mEvents.clear();
    lList.Clear(false);  // nothing for an empty list
    EXPECT_TRUE(lList.mEvents.empty());
}

TEST_F(ObjectListTest, RefusalsLeaveTheListUnchanged) {
    WatchedList lList;
    KObject* lRefused = NewObject("Refused");
    ASSERT_EQ(lList.Add(mA), 0);
    EXPECT_EQ(lList.Add(lRefused), -1);
    EXPECT_EQ(lList.InsertAt(0, lRefused), -1);
    EXPECT_EQ(lList.SetAt(0, lRefused), -1);
    EXPECT_EQ(Names(lList), (NameList{"A"}));

    KObjectList lSource;
    lSource.Add(mB);
    lSource.Add(lRefused);
    lSource.Add(mC);
    // Three objects are offered and "Refused" is turned down; the walk goes on to C, and the
    // result counts the two that got in.
    EXPECT_EQ(lList.AddList(lSource), 2);
    EXPECT_EQ(Names(lList), (NameList{"A", "B", "C"}));

    lList.mRefusedEvent = kObjectListRemoveBegin;
    EXPECT_FALSE(lList.Remove(0));
    EXPECT_FALSE(lList.Remove(HdlKObject(mA)));
    lList.mRefusedEvent = kObjectListClear;
    lList.Clear(true);
    // A refused clear neither empties the list nor destroys the objects, although destruction was
    // asked for.
    EXPECT_EQ(lList.GetCount(), 3);
    EXPECT_TRUE(HdlKObject(mA).IsAlive());
    // The result of the after-removal event is the removal's result.
    lList.mRefusedEvent = kObjectListRemoved;
    // False does not mean the entry stayed: C is already out when the after-removal event is
    // refused.
    EXPECT_FALSE(lList.Remove(2));
    EXPECT_EQ(Names(lList), (NameList{"A", "B"}));
    lList.mRefusedEvent = -1;
    lRefused->Destroy(0);
}

TEST_F(ObjectListTest, AddingAListToItselfDoublesIt) {
    KObjectList lList;
    lList.Add(mA);
    lList.Add(mB);
    // Source and target are the same list, so a walk up to the live count would keep meeting the
    // entries it has just appended. The result 2 is the count before the call.
    EXPECT_EQ(lList.AddList(lList), 2);
    EXPECT_EQ(Names(lList), (NameList{"A", "B", "A", "B"}));
}

TEST_F(ObjectListTest, DuplicatesAndRemovalByHandle) {
    KObjectList lList;
    lList.Add(mA);
    lList.Add(mB);
    lList.Add(mA);
    EXPECT_EQ(lList.FindIndex(HdlKObject(mA)), 0);
    EXPECT_TRUE(lList.Remove(HdlKObject(mA)));  // the later entry
    EXPECT_EQ(Names(lList), (NameList{"A", "B"}));
    EXPECT_FALSE(lList.Remove(HdlKObject(mC)));
    EXPECT_EQ(lList.Find(HdlKObject(mB)), HdlKObject(mB));
    EXPECT_EQ(lList.Find(HdlKObject(mC)), HdlNull);
}

TEST_F(ObjectListTest, OutOfRangeIndexesTouchNothing) {
    WatchedList lList;
    lList.Add(mA);
    lList.mEvents.clear();
    EXPECT_EQ(lList.InternalGet(-1), HdlNull);
    EXPECT_EQ(lList.InternalGet(1), HdlNull);
    EXPECT_EQ(lList.InternalGet(1 << 30), HdlNull);
    EXPECT_TRUE(lList[5].IsNull());
    EXPECT_EQ(lList.SetAt(1, mB), -1);
    EXPECT_EQ(lList.SetAt(-1, mB), -1);
    EXPECT_FALSE(lList.Remove(1));
    EXPECT_FALSE(lList.Remove(-1));
    EXPECT_TRUE(lList.mEvents.empty());
    EXPECT_EQ(Names(lList), (NameList{"A"}));
}

TEST_F(ObjectListTest, DeadHandlesStayUntilCleanup) {
    KObjectList lList;
    lList.Add(mA);
    lList.Add(mB);
    lList.Add(mC);
    lList.Add(mB);
    // Taken while B is alive; it is the means to ask for B once the raw pointer is no longer
    // usable.
    HdlKObject lB(mB);
    ASSERT_EQ(lList.FindIndex("B"), 1);
    mB->Destroy(0);
    mB = nullptr;
    EXPECT_EQ(lList.GetCount(), 4);
    EXPECT_EQ(lList.FindIndex("B"), -1);
    EXPECT_EQ(lList.Find("B"), HdlNull);
    EXPECT_EQ(lList.FindIndex(lB), -1);  // dead entries never match a search
    EXPECT_EQ(lList.FindIndex("C"), 2);
    // Goes from [A, dead, C, dead] to [A, C] and returns true because something was dropped; the
    // second call finds nothing to drop.
    EXPECT_TRUE(lList.Cleanup());
    EXPECT_EQ(Names(lList), (NameList{"A", "C"}));
    EXPECT_FALSE(lList.Cleanup());
    // Removal by handle also matches a dead entry.
    lList.Add(mC);
    HdlKObject lC(mC);
    mC->Destroy(0);
    mC = nullptr;
    EXPECT_TRUE(lList.Remove(lC));
    // C was listed twice, and one removal takes one entry, so a dead one remains.
    EXPECT_EQ(Names(lList), (NameList{"A", "dead"}));
}

TEST_F(ObjectListTest, ClearDestroysOnlyWhenAsked) {
    KObjectList lList;
    lList.Add(mA);
    lList.Add(mB);
    lList.Clear(false);
    EXPECT_EQ(lList.GetCount(), 0);
    EXPECT_TRUE(HdlKObject(mA).IsAlive());
    HdlKObject lA(mA), lB(mB);
    lList.Add(mA);
    lList.Add(mB);
    mB->Destroy(0);  // a dead entry is skipped
    // Nulled before Clear(true) destroys A, so that TearDown does not touch either object.
    mA = mB = nullptr;
    lList.Clear(true);
    EXPECT_FALSE(lA.IsAlive());
    EXPECT_EQ(lList.GetCount(), 0);
    {
        KObjectList lScoped;
        lScoped.Add(mC);
    }
    EXPECT_TRUE(HdlKObject(mC).IsAlive());  // a list's end never destroys what it lists
}

// Watches another list and refuses every addition.
class Guard : public KObject {
public:
    bool ListNotify(KObject* pList, kObjectListEvent pEvent, HdlKObject const&, int) override {
        mLists.push_back(pList);
        // Refuses before an addition and agrees to the rest.
        return pEvent != kObjectListAddBegin;
    }
    std::vector<KObject*> mLists;
};

TEST_F(ObjectListTest, NotifyTargetDecides) {
    Guard lGuard;
    KObjectList lList;
    lList.SetNotifyTarget(&lGuard);
    EXPECT_EQ(lList.Add(mA), -1);
    EXPECT_EQ(lList.GetCount(), 0);
    // One entry: the begin event arrives, and after its refusal no after-event follows.
    EXPECT_EQ(lGuard.mLists, (std::vector<KObject*>{&lList}));
    lList.SetNotifyTarget(nullptr);
    // A null target puts the list itself back as target, which then lets the addition through.
    EXPECT_EQ(lList.GetNotifyTarget(), &lList);
    EXPECT_EQ(lList.Add(mA), 0);
}

TEST_F(ObjectListTest, TreeWalks) {
    // Root -> (A -> C, B), sources in order; a cycle back to the root ends.
    KObject* lRoot = NewObject("Root");
    ASSERT_TRUE(lRoot->ConnectSrc(mA));
    ASSERT_TRUE(lRoot->ConnectSrc(mB));
    ASSERT_TRUE(mA->ConnectSrc(mC));
    ASSERT_TRUE(mC->ConnectSrc(lRoot));
    KObjectList lAll;
    ObjectListGet(lRoot, lAll, KObject::ClassId);
    // Parents come before their sources and a branch is finished before the next: Root, A, then C
    // below A, then B. C leads back to Root, which is not listed again.
    EXPECT_EQ(Names(lAll), (NameList{"Root", "A", "C", "B"}));

    KObjectList lLists;
    ObjectListGet(lRoot, lLists, KObjectList::ClassId);
    EXPECT_EQ(lLists.GetCount(), 0);
    ObjectListGet(nullptr, lLists, KObject::ClassId);
    EXPECT_EQ(lLists.GetCount(), 0);

    mC->SetSelectFlag(1);
    lRoot->SetSelectFlag(1);
    KObjectList lSelected;
    SelectedObjectListGet(lRoot, lSelected, KObject::ClassId);
    // C is found although its parent A is not selected, so the walk passes through objects it does
    // not list.
    EXPECT_EQ(Names(lSelected), (NameList{"Root", "C"}));
    mC->DisconnectSrc(lRoot);
    lRoot->Destroy(0);
}

TEST_F(ObjectListTest, DeepChainsDoNotExhaustTheStack) {
    std::vector<KObject*> lChain;
    lChain.push_back(NewObject("0"));
    // A chain 20000 levels deep: a walk that called itself for every level would need as many
    // stack frames.
    for (int i = 1; i < 20000; ++i) {
        lChain.push_back(new KObject());
        lChain[i - 1]->ConnectSrc(lChain[i]);
    }
    KObjectList lList;
    ObjectListGet(lChain[0], lList, KObject::ClassId);
    EXPECT_EQ(lList.GetCount(), 20000);
    // The chain belongs to nobody else, so the list destroys its objects here.
    lList.Clear(true);
}

}  // namespace
