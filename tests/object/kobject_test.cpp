/*
 * Exercises KObject through its public calls: names and prefixes, selection and flags, the graph
 * of parents and children, destruction, and the calls to an owning entity. Connecting an object as
 * a source makes it a child, and the plug it is connected to becomes its destination, or parent.
 * Small recorder classes write down what they are told, and the tests compare that with exact
 * lists, so the order of notifications matters as much as their content. Handles taken before a
 * destroy show afterwards whether the object is gone, since a raw pointer could no longer be used.
 */
#include "object/kobject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object/kpropertytemplate.h"
#include "object/kpwobject.h"

namespace {

// Records the state notifications an object passes to its handlers.
class StateTrace : public KPlug {
public:
    // Builds one entry per call in the form code:new<old, for example "25:Ball<Cube". A null or
    // empty old text is left out, so the first naming of an object reads just "25:Cube".
    bool PlugStateNotify(KPlugCallstack*, kPlugAction pAction, KPlug*, void* pData, void* pOldData, int) override {
        std::string lEntry = std::to_string(pAction);
        // The data of the three selection actions is not read as text. Any other action with data
        // must carry a C string, because the cast below has no way to check it.
        if (pData && pAction != kPlugSelected && pAction != kPlugUnselected && pAction != kPlugReselected)
            lEntry += std::string(":") + static_cast<char const*>(pData);
        if (pOldData && *static_cast<char const*>(pOldData)) lEntry += std::string("<") + static_cast<char const*>(pOldData);
        mTrace.push_back(lEntry);
        return true;
    }
    std::vector<std::string> mTrace;
};

// An object whose prefix parent is its first destination.
class PrefixObject : public KObject {
public:
    // Every object here is a KPlug, so asking for that class accepts whatever destination comes
    // first. Returning a narrower class would make the prefix tests depend on what the parent is.
    int GetPrefixClassId() const override { return KPlug::ClassId; }
};

TEST(KObjectNames, NamingTable) {
    struct Step {
        char const* mOperation;  // "name", "prefix", "full", "unique", "uniqueprefix"
        char const* mText;
        char const* mFullName;
        char const* mPrefix;
        char const* mName;
    };
    // All steps run on the same object, so a row starts from what the rows above left: "prefix A"
    // gives "A:Cube" only because the name is already Cube. Group and entity never show in the
    // full name, as "E:::G::Q:M" reads back as "Q:M". A blank or empty name is replaced by "1",
    // and that stays the original name while the unique rows go on to change the current one to U.
    Step const kSteps[] = {
        {"name", "Cube", "Cube", "", "Cube"},
        {"prefix", "A", "A:Cube", "A", "Cube"},
        {"full", "A:B:Cube", "A:B:Cube", "A:B", "Cube"},
        {"full", "G::P:N", "P:N", "P", "N"},
        {"full", "E:::G::Q:M", "Q:M", "Q", "M"},
        {"full", "Plain", "Plain", "", "Plain"},
        {"name", "   ", "1", "", "1"},
        {"name", "", "1", "", "1"},
        {"unique", "U", "U", "", "U"},
        {"uniqueprefix", "X:Y", "X:Y:U", "X:Y", "U"},
        {"prefix", "", "U", "", "U"},
    };
    KObject* lObject = new KObject;
    EXPECT_STREQ(lObject->GetObjectFullName(), "");
    for (Step const& lStep : kSteps) {
        std::string const lOp = lStep.mOperation;
        if (lOp == "name") lObject->SetObjectName(lStep.mText);
        if (lOp == "prefix") lObject->SetObjectPrefixName(lStep.mText);
        if (lOp == "full") lObject->SetObjectFullName(lStep.mText);
        if (lOp == "unique") lObject->SetObjectUniqueName(lStep.mText);
        if (lOp == "uniqueprefix") lObject->SetObjectUniquePrefixName(lStep.mText);
        // Setting a name only marks it dirty; reading the full name rebuilds it and clears the
        // mark. The two dirty checks therefore have to stand on either side of that read.
        EXPECT_TRUE(lObject->IsNameDirty()) << lOp << " " << lStep.mText;
        EXPECT_STREQ(lObject->GetObjectFullName(), lStep.mFullName) << lOp << " " << lStep.mText;
        EXPECT_FALSE(lObject->IsNameDirty());
        EXPECT_STREQ(lObject->GetObjectPrefixName(), lStep.mPrefix) << lOp << " " << lStep.mText;
        EXPECT_STREQ(lObject->GetObjectName(), lStep.mName) << lOp << " " << lStep.mText;
    }
    // The unique forms leave the original texts alone.
    EXPECT_STREQ(lObject->GetObjectOriginalName(), "1");
    lObject->Destroy(0);
}

TEST(KObjectNames, PrefixHelpers) {
    struct Concat {
        char const* mA;
        char const* mB;
        char const* mResult;
    };
    // The join leaves one colon between two non-empty parts and drops one left at an outer edge,
    // so "A:" with an empty text gives "A". Just one leading colon is removed, which is why null
    // with "::B" gives ":B". Null counts as an empty prefix.
    Concat const kConcat[] = {{"A", ":B", "A:B"}, {"A", "B", "A:B"}, {"", ":B", "B"},  {"A:", "", "A"},
                              {"", "", ""},       {"A", "B:", "A:B"}, {"", "B", "B"},  {nullptr, "::B", ":B"}};
    for (Concat const& lCase : kConcat)
        EXPECT_STREQ(KObject::ConcatPrefixes(lCase.mA, lCase.mB), lCase.mResult)
            << (lCase.mA ? lCase.mA : "null") << " + " << lCase.mB;

    // The entity text is accepted but does not reach the result. A group is followed by two colons
    // and a prefix by one, and an empty part brings no separator with it.
    EXPECT_STREQ(KObject::MakeFullName("ignored", "G", "P", "N"), "G::P:N");
    EXPECT_STREQ(KObject::MakeFullName("", "", "", "N"), "N");

    struct Parts {
        char const* mFull;
        char const* mEntity;
        char const* mGroup;
        char const* mPrefix;
        char const* mName;
    };
    // Three colons end the entity, two end the group, and the last single colon parts prefix from
    // name. The group reaches to the last double colon, so "G::A:B::C" has the group "G::A:B" and
    // the name C, and the single colon inside the group starts no prefix.
    Parts const kParts[] = {{"E:::G::P:N", "E", "G", "P", "N"}, {"A:B:C", "", "", "A:B", "C"},
                            {"G::N", "", "G", "", "N"},        {"N", "", "", "", "N"},
                            {"", "", "", "", ""},              {"G::A:B::C", "", "G::A:B", "", "C"}};
    for (Parts const& lCase : kParts) {
        KString lEntity, lGroup, lPrefix, lName;
        EXPECT_TRUE(KObject::ExtractNameParts(lCase.mFull, lEntity, lGroup, lPrefix, lName));
        EXPECT_STREQ(lEntity, lCase.mEntity) << lCase.mFull;
        EXPECT_STREQ(lGroup, lCase.mGroup) << lCase.mFull;
        EXPECT_STREQ(lPrefix, lCase.mPrefix) << lCase.mFull;
        EXPECT_STREQ(lName, lCase.mName) << lCase.mFull;
    }

    struct Unique {
        char const* mParent;
        char const* mChild;
        char const* mResult;
    };
    // The part cut from the child is where the end of the parent's prefix meets the start of the
    // child's. "A:B" and "B:C" share B, which leaves C. Only whole parts between colons count: the
    // B that ends "AB" is no match, so "B:C" stays complete.
    Unique const kUnique[] = {{"A:B", "B:C", "C"}, {"A:B", "A:B", ""},   {"A:B", "X:Y", "X:Y"},
                              {"A:B", "B", ""},    {"AB", "B:C", "B:C"}, {"", "C", "C"}};
    for (Unique const& lCase : kUnique) {
        KString lResult;
        KObject::ExtractUniqueChildPrefix(KString(lCase.mParent), KString(lCase.mChild), lResult);
        EXPECT_STREQ(lResult, lCase.mResult) << lCase.mParent << " / " << lCase.mChild;
    }
}

TEST(KObjectNames, PrefixHierarchySpreadsAndSurvivesCycles) {
    PrefixObject* lParent = new PrefixObject;
    PrefixObject* lChild = new PrefixObject;
    lParent->SetObjectFullName("A:Root");
    lChild->SetObjectFullName("C:Leaf");
    ASSERT_TRUE(lParent->ConnectSrc(lChild));  // the parent is the child's first destination
    EXPECT_EQ(lChild->GetPrefixParent(), lParent);
    // The child's own prefix is still C. The A in front comes from the parent each time the full
    // name is built, which is why changing the parent's prefix has to mark the child dirty as
    // well.
    EXPECT_STREQ(lChild->GetObjectFullName(), "A:C:Leaf");
    lParent->SetObjectPrefixName("B");
    EXPECT_TRUE(lChild->IsNameDirty());
    EXPECT_STREQ(lChild->GetObjectFullName(), "B:C:Leaf");
    // A prefix starting with the parent's full prefix keeps only the rest.
    lChild->SetObjectPrefixName("B::D");
    EXPECT_STREQ(lChild->GetObjectPrefixName(), "D");
    // With true the label starts with the prefixes of the parent chain, here B; with false it has
    // only the object's own prefix and name.
    EXPECT_STREQ(lChild->GetObjectLabelName(true), "B:D:Leaf");
    EXPECT_STREQ(lChild->GetObjectLabelName(false), "D:Leaf");

    // A cycle of prefix parents: both walks end.
    ASSERT_TRUE(lChild->ConnectSrc(lParent));
    // Each object is now the prefix parent of the other. Marking names dirty has to stop on coming
    // back to an object it has already marked, and collecting prefixes stops likewise: from the
    // parent it takes B, puts the child's D in front and ends, giving "D:B".
    lParent->SetDirtyName(true);
    EXPECT_TRUE(lChild->IsNameDirty());
    EXPECT_STREQ(lParent->GetObjectFullPrefixName(), "D:B");
    lChild->Destroy(0);
    lParent->Destroy(0);
}

TEST(KObjectNames, RenameNotifications) {
    KObject* lObject = new KObject;
    StateTrace* lTrace = new StateTrace;
    lObject->RegisterNotify(lTrace);
    lObject->SetObjectName("Cube");
    lObject->SetObjectName("Cube");  // unchanged: nothing
    lObject->SetObjectName("Ball");
    lObject->SetObjectPrefixName("P");
    // A new name gives 25 and then 26, a new prefix 27 and then 26, each with the changed part as
    // its text and not the full name. Three of the four calls change something, hence six entries.
    // Only Ball has an old text, as the first name and the first prefix replace empty ones.
    std::vector<std::string> const lExpected = {"25:Cube", "26:Cube", "25:Ball<Cube", "26:Ball<Cube", "27:P", "26:P"};
    EXPECT_EQ(lTrace->mTrace, lExpected);
    lObject->RemoveNotify(lTrace);
    lObject->Destroy(0);
    lTrace->Destroy(0);
}

TEST(KObjectState, SelectionAndFlags) {
    KObject* lObject = new KObject;
    StateTrace* lTrace = new StateTrace;
    lObject->RegisterNotify(lTrace);
    EXPECT_EQ(lObject->GetObjectFlags(), 0x391Fu);
    EXPECT_TRUE(lObject->SetSelectFlag(1));
    // The order is kept to compare with the one after the flags change to 3: a selected object
    // that gets other non-zero flags moves to a later place in the selection order.
    int const lOrder = lObject->GetSelectOrder();
    EXPECT_FALSE(lObject->SetSelectFlag(1));  // the same flags: re-selection only
    EXPECT_TRUE(lObject->SetSelectFlag(3));   // stays selected: new order
    EXPECT_GT(lObject->GetSelectOrder(), lOrder);
    EXPECT_TRUE(lObject->SetSelectFlag(0));
    EXPECT_FALSE(lObject->SetSelectFlag(0));  // not selected: no notification
    // Five calls leave four entries. Setting 1 again returns false yet still sends 24, so the
    // return value tells whether the flags changed and not whether handlers were called. Going
    // from 1 to 3 sends 24 too, since the object was selected already.
    std::vector<std::string> const lExpected = {"22", "24", "24", "23"};
    EXPECT_EQ(lTrace->mTrace, lExpected);

    lObject->EnableObjectFlags(0x40000);
    // Bit 0x1 is part of the starting value 0x391F, so adding 0x40000 completes the mask 0x40001.
    // Once 0x1 is cleared, the test for all bits fails, while the test for some bit still passes
    // on 0x40000.
    EXPECT_TRUE(lObject->HasAllObjectFlags(0x40001));
    lObject->DisableObjectFlags(0x1);
    EXPECT_FALSE(lObject->HasAllObjectFlags(0x40001));
    EXPECT_TRUE(lObject->HasObjectFlags(0x40001));
    EXPECT_FALSE(lObject->GetObjectStatusFlag(kObjectStatusDestructing));
    EXPECT_FALSE(lObject->IsFocused());  // no entity
    lObject->Focus();
    lObject->SetSoftClassId(7, "Soft");
    EXPECT_STREQ(lObject->GetSoftClassName(), "Soft");
    EXPECT_EQ(KObject::GetComponentClassId(), 0);
    lObject->RemoveNotify(lTrace);
    lObject->Destroy(0);
    lTrace->Destroy(0);
}

TEST(KObjectIdentity, QueryAndClass) {
    KObject* lObject = new KObject;
    EXPECT_EQ(lObject->IQuery(0x98ABD146ul, 0), static_cast<void*>(lObject));
    // An id that KObject does not answer itself gets the same answer KPlug gives, and one unknown
    // to both gives null.
    EXPECT_EQ(lObject->IQuery(2, 0), lObject->KPlug::IQuery(2, 0));
    EXPECT_EQ(lObject->IQuery(12345, 0), nullptr);
    EXPECT_EQ(lObject->GetClassId(), 1);
    EXPECT_STREQ(lObject->GetClassIdName(), "KObject");
    EXPECT_TRUE(lObject->Is(KPlug::ClassId));
    EXPECT_EQ(lObject->GetClassGroupId(), 1);
    EXPECT_STREQ(lObject->GetClassGroupName(), "");
    EXPECT_EQ(lObject->GetWorldIndex(), -2);
    lObject->Destroy(0);
}

TEST(KObjectTree, ChildrenParentsAndFind) {
    KObject* lRoot = new KObject;
    KObject* lA = new KObject;
    KObject* lB = new KObject;
    lRoot->SetObjectName("Root");
    lA->SetObjectFullName("P:A");
    lB->SetObjectName("B");
    lRoot->ConnectSrc(lA);
    lA->ConnectSrc(lB);
    // Only direct children have an index. lB hangs below lA, so from the root it reads as -1,
    // although the recursive parent test further down does find it.
    EXPECT_EQ(lRoot->ObjectFindIndex(HdlKObject(lA)), 0);
    EXPECT_EQ(lRoot->ObjectFindIndex(HdlKObject(lB)), -1);
    EXPECT_EQ(lRoot->Find("A", kObjectSetFindName).Get(), lA);
    EXPECT_EQ(lRoot->Find("P:A", kObjectSetFindFullName).Get(), lA);
    // A search by name compares the bare name, which is "A" here. The text "P:A" matches only when
    // the full name is compared.
    EXPECT_TRUE(lRoot->Find("P:A", kObjectSetFindName).IsNull());
    EXPECT_TRUE(lRoot->IsParentOf(HdlKObject(lA), KObject::kParentDirect, -1));
    EXPECT_FALSE(lRoot->IsParentOf(HdlKObject(lB), KObject::kParentDirect, -1));
    EXPECT_TRUE(lRoot->IsParentOf(HdlKObject(lB), KObject::kParentAll, -1));
    // A cycle does not loop.
    lB->ConnectSrc(lA);
    KObject* lStranger = new KObject;
    // The stranger is nobody's parent, so the search may answer false only after it has followed
    // every parent of lB. That leads through lA and back to lB, and it must notice the return to
    // come to an end.
    EXPECT_FALSE(lStranger->IsParentOf(HdlKObject(lB), KObject::kParentAll, -1));
    EXPECT_TRUE(lRoot->IsOrphan());
    EXPECT_FALSE(lA->IsOrphan());
    EXPECT_TRUE(lA->HasConnection(KPlug::kDirectionSrc));
    EXPECT_FALSE(lStranger->HasConnection(static_cast<KPlug::kDirection>(3)));
    EXPECT_TRUE(lStranger->IsInState(kPlugStateDefault));
    EXPECT_FALSE(lA->IsInState(kPlugStateDefault));

    HdlKObject lHdlA(lA), lHdlB(lB);
    // Only direct children are destroyed. lA goes, while lB lives on although it was a child of
    // lA, and it has to be destroyed by hand below.
    lRoot->ObjectDestroyChildren();
    EXPECT_FALSE(lHdlA.IsAlive());
    EXPECT_TRUE(lHdlB.IsAlive());
    EXPECT_EQ(lRoot->GetSrcCount(), 0);
    lB->ObjectDetachParents();
    EXPECT_EQ(lB->GetDstCount(), 0);
    lB->Destroy(0);
    lStranger->Destroy(0);
    lRoot->Destroy(0);
}

// Keeps the code and the other object of each tree event in two vectors, where equal indexes
// belong to the same event. The test holds it on the stack, so its Destroy must not free anything.
class TreeListener : public ICallback {
public:
    void* IQuery(unsigned long, int) override { return nullptr; }
    void Destroy(int) override {}
    void OnEvent(IRegister*, KEventBase* pEvent) {
        // The cast below is unchecked, so the type id has to be tested first. A failed ASSERT
        // returns from this function before the event is read as the wrong type.
        ASSERT_EQ(pEvent->GetTypeId(), static_cast<uint32_t>(KObjectTreeEvent::kTypeId));
        KObjectTreeEvent* lEvent = static_cast<KObjectTreeEvent*>(pEvent);
        mEvents.push_back(lEvent->mEvent);
        mOthers.push_back(lEvent->mOther.HdlKPlug::Get());
    }
    std::vector<int> mEvents;
    std::vector<KPlug*> mOthers;
};

TEST(KObjectTree, CallbacksSeeChildEvents) {
    KObject* lRoot = new KObject;
    KObject* lChild = new KObject;
    TreeListener lListener;
    // OnEvent is not virtual and is reached through this pointer to member, so it must go together
    // with a TreeListener. Unregister needs the same listener and function that Register was
    // given.
    KCallbackFunction const lFunction = static_cast<KCallbackFunction>(&TreeListener::OnEvent);
    EXPECT_TRUE(lRoot->Register(&lListener, lFunction));
    lRoot->ConnectSrc(lChild);
    lRoot->DisconnectSrc(lChild);
    std::vector<int> const lExpected = {kObjectListAddBegin, kObjectListAdded, kObjectListRemoveBegin,
                                        kObjectListRemoved};
    EXPECT_EQ(lListener.mEvents, lExpected);
    EXPECT_EQ(lListener.mOthers[0], lChild);
    EXPECT_TRUE(lRoot->Unregister(&lListener, lFunction));
    // With its last listener gone the object has no callback list at all, and the connection made
    // next leaves the count of events at four.
    EXPECT_EQ(lRoot->GetCallbackList(), nullptr);
    lRoot->ConnectSrc(lChild);
    EXPECT_EQ(lListener.mEvents.size(), 4u);
    lChild->Destroy(0);
    lRoot->Destroy(0);
}

TEST(KObjectLifetime, DestroyDestructsPropertiesAndConnections) {
    KObject* lObject = new KObject;
    KObject* lParent = new KObject;
    lParent->ConnectSrc(lObject);
    KProperty* lDynamic = lObject->CreatePropertyFromType("Size", kPropertyTypeDouble, nullptr, false, false, nullptr);
    HdlKPlug lHdl(lObject), lPropertyHdl(lDynamic);
    // One call has to reach three things: the object, the dynamic property it owns, and the link
    // its parent holds. The parent survives, so a link left behind would show in its source count.
    lObject->Destroy(0);
    EXPECT_FALSE(lHdl.IsAlive());
    EXPECT_FALSE(lPropertyHdl.IsAlive());
    EXPECT_EQ(lParent->GetSrcCount(), 0);
    lParent->Destroy(0);

    // Deleted without Destruct: dynamic properties go with it.
    KObject* lPlain = new KObject;
    KProperty* lLeft = lPlain->CreatePropertyFromType("X", kPropertyTypeInt, nullptr, false, false, nullptr);
    HdlKPlug lLeftHdl(lLeft);
    delete lPlain;
    EXPECT_FALSE(lLeftHdl.IsAlive());
}

// An object that notes its own Destruct being called.
class OwnDestructObject : public KObject {
public:
    void Destruct() override {
        ++*mCalls;
        KObject::Destruct();
    }
    // Must point to a counter before the object ends, because Destruct writes through it. The
    // count lies outside the object so that it can be read once the object is gone.
    int* mCalls = nullptr;
};

// An end nobody hears goes without its announcements; whatever anyone could
// hear (a listener on the object or on its property, a connection, a
// selection, a class's own Destruct) is heard exactly as Destroy(0) tells
// it, and every handle reads null after.
TEST(KObjectLifetime, DestroyUnheardTellsSurvivorsWhatDestroyTells) {
    enum Watch { eNobody, eOnObject, eOnProperty, eDestination, eSource, eSelected, eOwnDestruct };
    struct Case {
        char const* mName;
        Watch mWatch;
    } const lCases[] = {{"nobody", eNobody},         {"listener on the object", eOnObject},
                        {"listener on its property", eOnProperty}, {"a destination", eDestination},
                        {"a source", eSource},       {"selected and listened to", eSelected},
                        {"its own destruct", eOwnDestruct}};
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        struct Heard {
            std::vector<std::string> mTrace;
            // Starts at -1, so a run that never counted the links cannot pass for one that found
            // none.
            int mOutsideLinks = -1;
            int mDestructs = 0;
        };
        // Builds the same scene for either way of ending and changes only the call that ends the
        // object, so any difference between the two results comes from that call. Each scene has a
        // dynamic property, a trace and an outside object, even where the case leaves them
        // unattached.
        auto const lRun = [&](bool pUnheard) {
            Heard lHeard;
            OwnDestructObject* const lOwn = lCase.mWatch == eOwnDestruct ? new OwnDestructObject : nullptr;
            // The counter is a local of this run. That works because the object ends before the
            // run returns its copy of the results.
            if (lOwn) lOwn->mCalls = &lHeard.mDestructs;
            KObject* const lObject = lOwn ? lOwn : new KObject;
            KProperty* const lProperty =
                lObject->CreatePropertyFromType("Size", kPropertyTypeDouble, nullptr, false, false, nullptr);
            StateTrace* const lTrace = new StateTrace;
            KObject* const lOutside = new KObject;
            if (lCase.mWatch == eOnObject || lCase.mWatch == eSelected) lObject->RegisterNotify(lTrace);
            if (lCase.mWatch == eSelected) lObject->SetSelectFlag(1);
            if (lCase.mWatch == eOnProperty) lProperty->RegisterNotify(lTrace);
            if (lCase.mWatch == eDestination) {
                EXPECT_TRUE(lObject->ConnectDst(lOutside));
            }
            if (lCase.mWatch == eSource) {
                EXPECT_TRUE(lObject->ConnectSrc(lOutside));
            }
            // Selecting the object has already been recorded in the "selected" case. Clearing the
            // trace leaves only what is told during the end itself.
            lTrace->mTrace.clear();
            HdlKPlug const lHdl(lObject), lPropertyHdl(lProperty);
            if (pUnheard)
                lObject->DestroyUnheard();
            else
                lObject->Destroy(0);
            EXPECT_FALSE(lHdl.IsAlive());
            EXPECT_FALSE(lPropertyHdl.IsAlive());
            // The trace is copied out before its recorder is destroyed, and the recorder outlives
            // the object because the object may still call it while ending.
            lHeard.mTrace = lTrace->mTrace;
            lHeard.mOutsideLinks = lOutside->GetSrcCount() + lOutside->GetDstCount();
            lTrace->Destroy(0);
            lOutside->Destroy(0);
            return lHeard;
        };
        Heard const lFull = lRun(false);
        Heard const lQuiet = lRun(true);
        EXPECT_EQ(lFull.mTrace, lQuiet.mTrace);
        EXPECT_EQ(0, lQuiet.mOutsideLinks);
        EXPECT_EQ(lFull.mDestructs, lQuiet.mDestructs);
        // Two empty traces would also compare equal. Where a listener sits on the object, the
        // quiet run must therefore show that something was really heard.
        if (lCase.mWatch == eOnObject || lCase.mWatch == eSelected) {
            EXPECT_FALSE(lQuiet.mTrace.empty());
        }
        if (lCase.mWatch == eOwnDestruct) {
            EXPECT_EQ(1, lQuiet.mDestructs);
        }
    }
}

// A class of its own that changes none of the steps of an end.
class PlainDerivedObject : public KObject {};

// Objects of classes that keep every step and of one that has its own
// Destruct, ended unheard by turns: each of the latter is still heard.
TEST(KObjectLifetime, DestroyUnheardTellsClassesApartByTurns) {
    int lDestructs = 0;
    for (int lRound = 0; lRound < 3; ++lRound) {
        for (int lKind = 0; lKind < 3; ++lKind) {
            SCOPED_TRACE(lRound * 3 + lKind);
            OwnDestructObject* const lOwn = lKind == 2 ? new OwnDestructObject : nullptr;
            if (lOwn) lOwn->mCalls = &lDestructs;
            KObject* const lObject = lOwn ? lOwn : lKind == 1 ? new PlainDerivedObject : new KObject;
            KProperty* const lProperty =
                lObject->CreatePropertyFromType("Size", kPropertyTypeDouble, nullptr, false, false, nullptr);
            HdlKPlug const lHdl(lObject), lPropertyHdl(lProperty);
            lObject->DestroyUnheard();
            EXPECT_FALSE(lHdl.IsAlive());
            EXPECT_FALSE(lPropertyHdl.IsAlive());
            // The counter runs on through all rounds and grows by one with the last kind of each.
            // In round 1 the first two kinds expect 1 and the third expects 2. Were the finding
            // for one class applied to the next object of another class, the count would fall
            // behind.
            EXPECT_EQ(lRound + (lKind == 2 ? 1 : 0), lDestructs);
        }
    }
}

// An object that destroys a target object when it hears one plug code
// about that target.
class DestroyingObject : public KObject {
public:
    bool PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex, KPlug* pOther,
                    kConnectionType pType, KPlug* pThird) override {
        // The base class handles the notification first, so its work on the connection is complete
        // before the target is destroyed.
        bool const lResult = KObject::PlugNotify(pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird);
        if (pAction == mCode && mTarget && pOther == mTarget) {
            KObject* lTarget = mTarget;
            // Cleared before the destroy, since ending the target can send further notifications
            // to this same object. With the member still set, one of them could destroy the target
            // a second time.
            mTarget = nullptr;
            lTarget->Destroy(0);
        }
        return lResult;
    }
    // With these defaults a partner just takes part in the connection: without a target the
    // condition cannot hold, and nothing is destroyed.
    int mCode = -1;
    KObject* mTarget = nullptr;
};

// An object destroyed by a partner in the middle of one of its own
// disconnect walks goes once the walk is over, and the walk reaches every
// partner.
TEST(KObjectLifetime, DestroyedDuringItsOwnDisconnectWalk) {
    // The last: an object whose Destroy skips Destruct.
    enum Walk { kSourcesWalk, kObjectWalk, kDestroyWalk, kPWObjectWalk };
    for (Walk lWalk : {kSourcesWalk, kObjectWalk, kDestroyWalk, kPWObjectWalk}) {
        KObject* lObject = lWalk == kPWObjectWalk ? new KPWObject : new KObject;
        std::vector<DestroyingObject*> lPartners;
        // Three partners leave one before and one after the middle one. Whichever end the walk
        // starts from, there is still a partner to reach once the object has been told to go.
        for (int i = 0; i < 3; ++i) {
            DestroyingObject* lPartner = new DestroyingObject;
            if (lWalk == kObjectWalk)
                lPartner->ConnectSrc(lObject);  // the walk over the parents
            else
                lObject->ConnectSrc(lPartner);
            lPartners.push_back(lPartner);
        }
        // The middle partner destroys the object on its "disconnected".
        lPartners[1]->mCode = lWalk == kObjectWalk ? kPlugSrcDisconnected : kPlugDstDisconnected;
        // Partners that are parents lose a source and hear kPlugSrcDisconnected; partners that are
        // children lose a destination and hear kPlugDstDisconnected. Only the middle one gets a
        // target, so the others stay passive.
        lPartners[1]->mTarget = lObject;
        HdlKPlug const lHdl(lObject);
        if (lWalk == kSourcesWalk || lWalk == kPWObjectWalk) lObject->DisconnectAllSrc();
        if (lWalk == kObjectWalk) lObject->DisconnectAll();
        // Here the partner's Destroy arrives while the first Destroy is still under way, so the
        // object has to take the second request without ending twice.
        if (lWalk == kDestroyWalk) lObject->Destroy(0);
        // From here on lObject may point to freed memory, so only the handle is asked.
        EXPECT_FALSE(lHdl.IsAlive()) << lWalk;
        for (DestroyingObject* lPartner : lPartners) {
            EXPECT_EQ(lPartner->GetSrcCount(), 0) << lWalk;
            EXPECT_EQ(lPartner->GetDstCount(), 0) << lWalk;
            lPartner->Destroy(0);
        }
    }
}

// An outside plug a property is connected to: notes the property whose
// connection it loses, and may destroy other properties when it first does.
class PropertyPartner : public KPlug {
public:
    bool PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex, KPlug* pOther,
                    kConnectionType pType, KPlug* pThird) override {
        // The class test makes the cast to KProperty valid and keeps other plugs out of the
        // record.
        if (pAction == kPlugSrcDisconnected && pOther && pOther->Is(KProperty::StaticClassId())) {
            // The name is noted before any victim is destroyed, because the property itself could
            // be among them.
            mHeard->push_back(static_cast<KProperty*>(pOther)->GetPropertyName());
            std::vector<HdlKPlug> lVictims;
            // Moving the list into a local leaves the member empty, so later disconnections
            // destroy nothing more and no nested call can change the list while it is walked. A
            // victim that is already gone reads as null from its handle and is passed over.
            lVictims.swap(mVictims);
            for (HdlKPlug const& lVictim : lVictims)
                if (KPlug* lPlug = lVictim.Get()) lPlug->Destroy(0);
        }
        return KPlug::PlugNotify(pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird);
    }
    // All partners of a case share one list, which gives a single order across all of them.
    std::vector<std::string>* mHeard = nullptr;
    std::vector<HdlKPlug> mVictims;
};

// The walk over the properties passes the unconnected ones and reaches every
// connected one, from the last, whatever a partner destroys on the way.
TEST(KObjectLifetime, DisconnectAllReachesEveryConnectedProperty) {
    struct Case {
        char const* mName;
        char const* mConnected;  // properties "0" to "9", the connected ones
        char mTrigger;           // whose partner destroys the victims, or 0
        char const* mVictims;
        std::vector<std::string> mHeard;
    };
    // Undisturbed, the walk runs from the last property to the first, so "09" is heard as 9 and
    // then 0. In the case of every other one, partner 9 destroys 8, 6, 4 and 2, each heard at once
    // by its own partner; the walk then goes on with 7, 5, 3, 1 and 0. A property destroyed on the
    // way is heard once, through its destruction, and not again by the walk.
    Case const kCases[] = {
        {"none", "", 0, "", {}},
        {"first and last", "09", 0, "", {"9", "0"}},
        {"scattered", "148", 0, "", {"8", "4", "1"}},
        {"unconnected ones destroyed on the way", "148", '8', "67", {"8", "4", "1"}},
        {"a connected one destroyed on the way", "148", '8', "4", {"8", "4", "1"}},
        {"every other destroyed on the way", "0123456789", '9', "8642", {"9", "8", "6", "4", "2", "7", "5", "3", "1", "0"}},
        {"the list emptied on the way", "59", '9', "012345678", {"9", "5"}},
    };
    for (Case const& lCase : kCases) {
        KObject* lObject = new KObject;
        KProperty* lProperties[10];
        // Each property is named after its index, so the names heard can be read as positions in
        // the list.
        for (int i = 0; i < 10; ++i)
            lProperties[i] = lObject->CreatePropertyFromType(std::to_string(i).c_str(), kPropertyTypeInt, nullptr, false,
                                                             false, nullptr);
        std::vector<std::string> lHeard;
        std::vector<PropertyPartner*> lPartners;
        for (char const* lAt = lCase.mConnected; *lAt; ++lAt) {
            PropertyPartner* lPartner = new PropertyPartner;
            lPartner->mHeard = &lHeard;
            ASSERT_TRUE(lPartner->ConnectSrc(lProperties[*lAt - '0'])) << lCase.mName;
            // A trigger of 0 equals none of the digits, since the loop ends at the terminator, so
            // those cases have no victims.
            if (*lAt == lCase.mTrigger)
                for (char const* lVictim = lCase.mVictims; *lVictim; ++lVictim)
                    lPartner->mVictims.push_back(HdlKPlug(lProperties[*lVictim - '0']));
            lPartners.push_back(lPartner);
        }
        lObject->DisconnectAll();
        EXPECT_EQ(lHeard, lCase.mHeard) << lCase.mName;
        for (PropertyPartner* lPartner : lPartners) {
            EXPECT_EQ(lPartner->GetSrcCount(), 0) << lCase.mName;
            lPartner->Destroy(0);
        }
        lObject->Destroy(0);
    }
}

}  // namespace

namespace {

// Records, at each step of a replace of one of its sources, whether the
// replaced pair counts as in progress.
class ReplaceWatcher : public KObject {
public:
    // Asks during the notification itself, as the state in question exists only while the replace
    // runs. Without mOld nothing is recorded, which keeps set-up and clean-up out of the list.
    bool ChildrenListNotify(kObjectListEvent pEvent, HdlKObject const& pChild, int pIndex) override {
        if (mOld) mSeen.push_back(std::to_string(pEvent) + (IsInReplace(this, mOld) ? " in" : " out"));
        return KObject::ChildrenListNotify(pEvent, pChild, pIndex);
    }
    KObject* mOld = nullptr;
    std::vector<std::string> mSeen;
};

TEST(KObjectTree, ReplaceIsInProgressBetweenItsCodesOnly) {
    ReplaceWatcher* lParent = new ReplaceWatcher;
    KObject* lOld = new KObject;
    KObject* lNew = new KObject;
    lParent->ConnectSrc(lOld);
    // Set only after the first connection, so that the arrival of the old source is not recorded.
    lParent->mOld = lOld;
    EXPECT_FALSE(lParent->IsInReplace(lParent, lOld));
    ASSERT_TRUE(lParent->ReplaceInSrc(lOld, lNew, -1));
    // The old source leaves and the new one arrives inside the replace.
    std::vector<std::string> const lExpected = {"2 in", "5 in", "1 in", "4 in"};
    // Codes 2 and 5 belong to the old source leaving, 1 and 4 to the new one arriving. The pair
    // has to count as in progress at all four, and no longer once ReplaceInSrc has returned.
    EXPECT_EQ(lParent->mSeen, lExpected);
    EXPECT_FALSE(lParent->IsInReplace(lParent, lOld));
    EXPECT_FALSE(lParent->IsInReplace(lOld, lParent));
    EXPECT_EQ(lParent->GetReplaceCount(), 0);
    EXPECT_EQ(lParent->GetSrc(0), lNew);
    // Destroying lNew makes the parent lose a child again; with mOld cleared that step is not
    // recorded.
    lParent->mOld = nullptr;
    lNew->Destroy(0);
    lOld->Destroy(0);
    lParent->Destroy(0);
}

TEST(KObjectNames, NewObjectAndChildPrefixes) {
    KObject* lFresh = new KObject;
    // A fresh object counts as dirty, so its first read builds the name, which is empty as long as
    // neither name nor prefix is set.
    EXPECT_TRUE(lFresh->IsNameDirty());
    EXPECT_STREQ(lFresh->GetObjectFullName(), "");
    lFresh->Destroy(0);

    // A child joining a prefix parent keeps only the part of its original
    // prefix that the parent chain does not already give.
    struct Case {
        char const* mParent;
        char const* mChild;
        char const* mStoredPrefix;
        char const* mFullName;
    };
    // With parent "A:B:Root" and child "B:C:Leaf", the shared B is cut, C is stored, and the full
    // name puts the parent's A:B back in front. X shares nothing with A and is kept whole. A
    // parent without a prefix cuts nothing and adds nothing.
    Case const kCases[] = {{"A:Root", "A:C:Leaf", "C", "A:C:Leaf"},
                           {"A:B:Root", "B:C:Leaf", "C", "A:B:C:Leaf"},
                           {"A:Root", "A:Leaf", "", "A:Leaf"},
                           {"A:Root", "X:Leaf", "X", "A:X:Leaf"},
                           {"Root", "C:Leaf", "C", "C:Leaf"}};
    for (Case const& lCase : kCases) {
        PrefixObject* lParent = new PrefixObject;
        PrefixObject* lChild = new PrefixObject;
        lParent->SetObjectFullName(lCase.mParent);
        lChild->SetObjectFullName(lCase.mChild);
        lParent->ConnectSrc(lChild);
        EXPECT_STREQ(lChild->GetObjectPrefixName(), lCase.mStoredPrefix) << lCase.mParent << " / " << lCase.mChild;
        EXPECT_STREQ(lChild->GetObjectFullName(), lCase.mFullName) << lCase.mParent << " / " << lCase.mChild;
        lChild->Destroy(0);
        lParent->Destroy(0);
    }
}

TEST(KObjectTree, ParentSearchOverSharedAncestors) {
    // Forty layers of two objects, each the child of both objects of the
    // layer above: 2^40 paths lead to the top, which must not matter.
    std::vector<KObject*> lAll;
    // Holds the layer just built, whose objects become the parents of the next one. The graph has
    // 81 objects in all, the top and 40 pairs, so a search that visits each object once is short,
    // while one that follows every path would not end in useful time.
    std::vector<KObject*> lAbove;
    KObject* lTop = new KObject;
    lAll.push_back(lTop);
    lAbove.push_back(lTop);
    for (int lLayer = 0; lLayer < 40; ++lLayer) {
        std::vector<KObject*> lLayerObjects;
        for (int i = 0; i < 2; ++i) {
            KObject* lObject = new KObject;
            for (KObject* lParent : lAbove) lParent->ConnectSrc(lObject);
            lLayerObjects.push_back(lObject);
            lAll.push_back(lObject);
        }
        lAbove = lLayerObjects;
    }
    KObject* lBottom = lAbove[0];
    KObject* lStranger = new KObject;
    lAll.push_back(lStranger);
    EXPECT_TRUE(lTop->IsParentOf(HdlKObject(lBottom), KObject::kParentAll, -1));
    EXPECT_FALSE(lTop->IsParentOf(HdlKObject(lBottom), KObject::kParentDirect, -1));
    // A negative answer is the costly one, as it cannot stop early: every ancestor of the bottom
    // has to be looked at before the stranger is ruled out.
    EXPECT_FALSE(lStranger->IsParentOf(HdlKObject(lBottom), KObject::kParentAll, -1));
    EXPECT_FALSE(lBottom->IsParentOf(HdlKObject(lTop), KObject::kParentAll, -1));
    // Only recursion, no direct test, on the first level still finds the top.
    EXPECT_TRUE(lTop->IsParentOf(HdlKObject(lBottom), KObject::kParentRecursive, -1));
    // A class the top is not of finds nothing; KObject's class finds it.
    EXPECT_TRUE(lTop->IsParentOf(HdlKObject(lBottom), KObject::kParentAll, KObject::ClassId));
    EXPECT_FALSE(lTop->IsParentOf(HdlKObject(lBottom), KObject::kParentAll, KProperty::StaticClassId()));
    // A child already on the caller's stack is not searched.
    KObject::KStackItem lItem = {lBottom, nullptr};
    // The item names lBottom and links to no further one, so the search takes this child as
    // already being handled and returns false, although lTop is an ancestor.
    EXPECT_FALSE(lTop->IsParentOf(HdlKObject(lBottom), KObject::kParentAll, -1, &lItem));
    // Goes from the last object to the first, so children end before their parents. The index is
    // unsigned, so it is compared with zero before it is lowered; a test for i >= 0 would always
    // hold.
    for (size_t i = lAll.size(); i-- > 0;) lAll[i]->Destroy(0);
}

}  // namespace

namespace {

// The hooks are plain functions without a context argument, so they find the test's list through
// this pointer. It has to be set before an object with an entity sends its first notification.
std::vector<std::string>* gEntityCalls = nullptr;
HdlKObject gFocus;

// Agrees without writing an entry, so connection changes do not show up in the expected lists.
bool FakePlugNotify(KObject*, KPlugCallstack*, kPlugAction, KPlug*, int, KPlug*, kConnectionType, KPlug*) {
    return true;
}
bool FakeDataNotify(KObject*, KPlugCallstack*, kPlugAction pAction, KPlug*, void*, void*, int) {
    gEntityCalls->push_back("data " + std::to_string(pAction));
    return true;
}
bool FakeStateNotify(KObject*, KPlugCallstack*, kPlugAction pAction, KPlug*, void*, void*, int) {
    gEntityCalls->push_back("state " + std::to_string(pAction));
    return true;
}
bool FakeEntityNotify(KObject*, HdlKObject, kEntityEventType pEvent, HdlKObject const&, char const* pText, int) {
    gEntityCalls->push_back("entity " + std::to_string(pEvent) + (pText ? std::string(" ") + pText : ""));
    return true;
}
void FakeSetFocus(KObject*, HdlKObject const& pObject) { gFocus = pObject; }
HdlKObject FakeGetFocus(KObject*) { return gFocus; }

TEST(KObjectEntity, CallsReachTheOwningEntity) {
    // The order of these functions has to follow the fields of the structure. The table is passed
    // by address, so it must stay alive until the earlier hooks are put back at the end of the
    // test.
    KObjectEntityHooks const lHooks = {&FakePlugNotify, &FakeDataNotify, &FakeStateNotify, &FakeEntityNotify,
                                       &FakeSetFocus,   &FakeGetFocus,   nullptr};
    KObjectEntityHooks const* lPrevious = KObject_GetEntityHooks();
    KObject_SetEntityHooks(&lHooks);
    std::vector<std::string> lCalls;
    gEntityCalls = &lCalls;

    KObject* lEntity = new KObject;
    KObject* lObject = new KObject;
    // A plain KObject can stand as the entity because the fake hooks never look at their first
    // argument; they only note that they were called.
    lObject->EntitySet(HdlKEntity(HdlKPlug(lEntity)));
    EXPECT_EQ(lObject->GetEntityObject(), lEntity);
    EXPECT_TRUE(lObject->IsPartOfEntity(HdlKEntity(HdlKPlug(lEntity))));
    KPropertyTemplate<double>* lProperty = new KPropertyTemplate<double>(lObject, "P");
    // Whatever the set-up recorded is dropped, so that the list below starts with the property
    // change.
    lCalls.clear();
    lProperty->Set(1.0);
    lObject->SetObjectName("N");
    EXPECT_FALSE(lObject->IsFocused());
    lObject->Focus();
    EXPECT_TRUE(lObject->IsFocused());
    // Setting the property gives the two data entries. Naming then goes to the entity and to the
    // state hook by turns, with entity events 8 and 12 each followed by a state code. Focus leaves
    // no entry, since its hook only stores the object that the next IsFocused compares with.
    std::vector<std::string> const lExpected = {"data 18", "data 19", "entity 8 N", "state 25", "entity 12 N",
                                                "state 26"};
    EXPECT_EQ(lCalls, lExpected);

    // The other entity events, each with its state notifications.
    struct Step {
        char const* mOperation;
        std::vector<std::string> mCalls;
    };
    // The steps run in order on one object and build on each other: the second "active" changes
    // nothing and is silent, and "unselect" has something to undo only because of the step before
    // it. In the three naming rows the later entity event is the first plus 4, as in 10 and 14 for
    // "unique".
    Step const kSteps[] = {
        {"active", {"entity 19"}},
        {"active", {}},
        {"inactive", {"entity 20"}},
        {"hardselect", {"entity 6", "state 22", "entity 16", "entity 18"}},
        {"unselect", {"entity 7", "state 23", "entity 17"}},
        {"begin", {"entity 23"}},
        {"end", {"entity 24"}},
        {"unique", {"entity 10 U", "state 25", "entity 14 U", "state 26"}},
        {"prefix", {"entity 9 P", "state 27", "entity 13 P", "state 26"}},
        {"uniqueprefix", {"entity 11 Q", "state 27", "entity 15 Q", "state 26"}},
    };
    for (Step const& lStep : kSteps) {
        lCalls.clear();
        std::string const lOp = lStep.mOperation;
        if (lOp == "active") lObject->SetObjectActive(true);
        if (lOp == "inactive") lObject->SetObjectActive(false);
        if (lOp == "hardselect") lObject->HardSelect();
        if (lOp == "unselect") lObject->SetSelectFlag(0);
        if (lOp == "begin") lObject->ObjectTransactionBegin();
        if (lOp == "end") lObject->ObjectTransactionEnd();
        if (lOp == "unique") lObject->SetObjectUniqueName("U");
        if (lOp == "prefix") lObject->SetObjectPrefixName("P");
        if (lOp == "uniqueprefix") lObject->SetObjectUniquePrefixName("Q");
        EXPECT_EQ(lCalls, lStep.mCalls) << lOp;
    }
    lCalls.clear();
    lObject->Destroy(0);
    // Guards the two index reads below. Only the first two calls are fixed, state 21 before entity
    // 1; what follows during the end is left open.
    ASSERT_GE(lCalls.size(), 2u);
    EXPECT_EQ(lCalls[0], "state 21");
    EXPECT_EQ(lCalls[1], "entity 1");
    lEntity->Destroy(0);
    // Cleared only after both objects have ended, because the end of lObject still calls hooks
    // that write through this pointer.
    gEntityCalls = nullptr;
    KObject_SetEntityHooks(lPrevious);
}

}  // namespace

namespace {

// A set that records what its members report.
class RecordingSet : public KObject {
public:
    // Notes the event with its text, if there is one, and the member it came from. Sources are
    // kept as raw pointers, which serve for comparison only.
    bool ObjectSetNotify(kEntityEventType pEvent, HdlKObject const& pSource, HdlKObject const&,
                         char const* pText) override {
        mEvents.push_back(std::to_string(pEvent) + (pText ? std::string(" ") + pText : ""));
        mSources.push_back(pSource.HdlKPlug::Get());
        return true;
    }
    std::vector<std::string> mEvents;
    std::vector<KPlug*> mSources;
};

TEST(KObjectEntity, DestinationSetsHearEntityEvents) {
    KObject* lObject = new KObject;
    RecordingSet* lFirst = new RecordingSet;
    RecordingSet* lSecond = new RecordingSet;
    lFirst->ConnectSrc(lObject);
    lSecond->ConnectSrc(lObject);
    lObject->SetObjectName("Cube");
    lObject->SetObjectActive(true);
    // Naming gives the pair 8 and 12 and activation gives 19, the same codes the entity hook
    // receives. The state codes 25 and 26 are missing because this path carries entity events
    // only. Both sets must hold the full list, so the first one does not use the event up.
    std::vector<std::string> const lExpected = {"8 Cube", "12 Cube", "19"};
    EXPECT_EQ(lFirst->mEvents, lExpected);
    EXPECT_EQ(lSecond->mEvents, lExpected);
    ASSERT_FALSE(lFirst->mSources.empty());
    EXPECT_EQ(lFirst->mSources[0], lObject);
    // A set that is not a destination hears nothing.
    RecordingSet* lOutside = new RecordingSet;
    lObject->SetObjectName("Ball");
    EXPECT_TRUE(lOutside->mEvents.empty());
    lOutside->Destroy(0);
    // The object ends while the sets it belongs to still exist, so whatever it reports on its way
    // out reaches live recorders.
    lObject->Destroy(0);
    lSecond->Destroy(0);
    lFirst->Destroy(0);
}

}  // namespace
