// The object's own properties, evaluation states, transfers and merging.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "object/kdatatype.h"
#include "object/kentity.h"
#include "object/kevaluateinfo.h"
#include "object/kmergeinfo.h"
#include "object/kobject.h"
#include "object/kpropertytemplate.h"

namespace {

// Counts state-block initialisations and records the property list events.
class StateObject : public KObject {
public:
    bool EvaluationStateInit(KEvaluationState* pState, KEvaluationState* pSource) override {
        // True stands for a block started from another state, false for one started from nothing,
        // so the tests can tell the two kinds apart as well as count them.
        mInits.push_back(pSource != nullptr);
        if (pSource) memcpy(pState->mData, pSource->mData, static_cast<size_t>(GetStateSize()) + 8);
        return true;
    }
    bool PropertyNotify(kObjectListEvent pEvent, KProperty*, bool, char const*) override {
        mListEvents.push_back(pEvent);
        return true;
    }
    std::vector<bool> mInits;
    std::vector<int> mListEvents;
};

// Asks for one property of every type code on a single object. Unsupported codes must give null
// and add nothing; supported ones must come out with the right type, size and flags. As every
// request uses the name "Size", the test also covers how names are made unique.
TEST(KObjectProperties, CreatePropertyFromTypeOverEveryCode) {
    struct Case {
        kPropertyType mType;
        bool mSupported;
        int mDataSize;
    };
    Case const kCases[] = {
        {kPropertyTypeUnknown, false, 0},      {kPropertyTypeInt, true, 4},
        {kPropertyTypeBool, true, 1},          {kPropertyTypeFloat, false, 0},
        {kPropertyTypeDouble, true, 8},        {kPropertyTypeCharPtr, false, 0},
        {kPropertyTypeEnum, true, 4},          {kPropertyTypeTime, true, 8},
        {kPropertyTypeString, true, static_cast<int>(sizeof(KString))},
        {kPropertyTypeObject, true, static_cast<int>(sizeof(void*))},
        {kPropertyTypeEvent, false, 0},        {kPropertyTypeStringList, false, 0},
        {kPropertyTypeVector4D, false, 0},     {kPropertyTypeVector3D, true, 24},
        {kPropertyTypeColorRGB, true, 24},     {kPropertyTypeColorRGBA, true, 32},
        {kPropertyTypeAction, true, 1},        {kPropertyTypeReference, true, static_cast<int>(sizeof(void*))},
        {kPropertyTypeVectorElement, false, 0},
    };
    StateObject* lObject = new StateObject;
    std::vector<std::string> lNames;
    int lSupported = 0;
    for (Case const& lCase : kCases) {
        // Animatable is requested for type code 4 alone, so the check of IsAnimatable below sees
        // both outcomes.
        KProperty* lProperty =
            lObject->CreatePropertyFromType("Size", lCase.mType, KDataTypeReal::DataType, lCase.mType == 4, true, nullptr);
        ASSERT_EQ(lProperty != nullptr, lCase.mSupported) << lCase.mType;
        if (!lProperty) continue;
        lNames.push_back(lProperty->GetPropertyName());
        EXPECT_EQ(lProperty->GetPropertyType(), lCase.mType);
        EXPECT_STREQ(lProperty->GetPropertyTypeName(), kPropertyTypeNames[lCase.mType]);
        EXPECT_EQ(lProperty->GetDataSize(), lCase.mDataSize) << lCase.mType;
        EXPECT_TRUE(lProperty->IsDynamic());
        EXPECT_TRUE(lProperty->IsUserProperty());
        EXPECT_EQ(lProperty->IsAnimatable(), lCase.mType == 4);
        EXPECT_EQ(lProperty->GetPropertyMin(), 0.0);
        EXPECT_EQ(lProperty->GetPropertyMax(), 100.0);
        EXPECT_EQ(lProperty->GetPropertyDataType(), KDataTypeReal::DataType);
        EXPECT_EQ(lProperty->GetOwnerObject(), lObject);
        ++lSupported;
    }
    EXPECT_EQ(lSupported, 12);
    EXPECT_EQ(lObject->GetPropertyCount(), 12);
    ASSERT_GE(lNames.size(), 3u);
    EXPECT_EQ(lNames[0], "Size");
    EXPECT_EQ(lNames[1], "Size 0");
    EXPECT_EQ(lNames[2], "Size 1");
    // The first of twelve keeps the plain name and the others count from 0, so the twelfth is
    // "Size 10". For the same reason the property at index 5 is "Size 4".
    EXPECT_EQ(lNames.back(), "Size 10");
    EXPECT_EQ(lObject->FindPropertyByName("Size 4"), lObject->GetProperty(5));
    EXPECT_EQ(lObject->FindPropertyByName("size"), nullptr);
    EXPECT_EQ(lObject->FindPropertyByName(nullptr), nullptr);
    // 8 before and 11 after every addition.
    ASSERT_EQ(lObject->mListEvents.size(), 24u);
    EXPECT_EQ(lObject->mListEvents[0], kObjectListPropertyAddBegin);
    EXPECT_EQ(lObject->mListEvents[1], kObjectListPropertyAdded);
    lObject->Destroy(0);
}

// Records each removal announcement of a teardown with the list as it then
// stands; on the announcement that pTrigger's removal begins it destroys
// pVictim, which may be the property being removed itself.
class TeardownObject : public KObject {
public:
    // Logs the two removal events with the list as it stands at that moment, for example "begin C
    // [A B C]" and then "end C [A B]". Other events pass unrecorded.
    bool PropertyNotify(kObjectListEvent pEvent, KProperty* pProperty, bool, char const*) override {
        if (pEvent != kObjectListPropertyRemoveBegin && pEvent != kObjectListPropertyRemoved) return true;
        std::string lLine = pEvent == kObjectListPropertyRemoveBegin ? "begin " : "end ";
        // The after-event comes without a property when the property was destroyed during its own
        // begin event; it is then logged as "-".
        lLine += pProperty ? pProperty->GetPropertyName() : "-";
        lLine += " [";
        for (int i = 0; i < GetPropertyCount(); ++i) lLine += (i ? " " : "") + std::string(GetProperty(i)->GetPropertyName());
        mLines.push_back(lLine + "]");
        if (pEvent == kObjectListPropertyRemoveBegin && pProperty == mTrigger && mVictim) {
            KProperty* lVictim = mVictim;
            // Cleared before the destruction, so that the victim is destroyed once even if the
            // handler is entered again for the same trigger.
            mVictim = nullptr;
            lVictim->Destroy(0);
        }
        return true;
    }
    KProperty* mTrigger = nullptr;
    KProperty* mVictim = nullptr;
    std::vector<std::string> mLines;
};

TEST(KObjectProperties, TeardownAnnouncesWhatTheHandlersLeave) {
    struct Case {
        char const* mName;
        int mTrigger;  // index into A, B, C; -1 for none
        int mVictim;
        bool mListATwice;
        std::vector<std::string> mLines;
    };
    // The teardown works from the back of the list. When C destroys itself, the walk still reports
    // the end of that step and goes on with B. When C's announcement destroys A, only B is left to
    // visit. With A listed at both ends, the last entry starts the step, the first entry leaves
    // the list, and the destruction of A then takes the remaining one, so C follows with [B C].
    Case const kCases[] = {
        {"plain", -1, -1, false,
         {"begin C [A B C]", "end C [A B]", "begin B [A B]", "end B [A]", "begin A [A]", "end A []"}},
        {"removed property destroyed by its own announcement", 2, 2, false,
         {"begin C [A B C]", "end - [A B]", "begin B [A B]", "end B [A]", "begin A [A]", "end A []"}},
        {"earlier property destroyed on the way", 2, 0, false,
         {"begin C [A B C]", "end C [B]", "begin B [B]", "end B []"}},
        {"property listed twice: its first entry goes first", -1, -1, true,
         {"begin A [A B C A]", "end A [B C A]", "begin C [B C]", "end C [B]", "begin B [B]", "end B []"}},
    };
    for (Case const& lCase : kCases) {
        TeardownObject* lObject = new TeardownObject;
        KProperty* lProperties[3];
        char const* const kNames[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i)
            lProperties[i] = lObject->CreatePropertyFromType(kNames[i], kPropertyTypeInt, nullptr, false, true, nullptr);
        // Appends a second entry for the same property, giving [A B C A]; no new property is made.
        if (lCase.mListATwice) lObject->PropertyAddToList(lProperties[0]);
        // B is not the victim in any case, so a dead handle afterwards shows that the teardown
        // itself destroys dynamic properties.
        HdlKPlug const lWatched(lProperties[1]);
        if (lCase.mTrigger >= 0) {
            lObject->mTrigger = lProperties[lCase.mTrigger];
            lObject->mVictim = lProperties[lCase.mVictim];
        }
        lObject->DestructProperties();
        EXPECT_EQ(lObject->mLines, lCase.mLines) << lCase.mName;
        EXPECT_EQ(lObject->GetPropertyCount(), 0) << lCase.mName;
        EXPECT_EQ(lWatched.Get(), nullptr) << lCase.mName;
        lObject->Destroy(0);
    }
}

// Member properties A, B, C as scene classes declare them; a case adds
// dynamic ones and lists them in its own order.
class MemberObject : public KObject {
public:
    // Names the three members and ties them to this object but does not list them; the tests do
    // that with PropertyAddToList. The members are part of the object's own memory, so a teardown
    // may take them off the list but must not delete them.
    MemberObject() {
        KPropertyTemplate<int>* const lMembers[] = {&A, &B, &C};
        char const* const kNames[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i)
            lMembers[i]->SetPropertyInfo(kNames[i], this, KPropertyInfo::OwnerFunction(), KPropertyInfo::OwnerFunction());
    }
    // Gives the names in list order, such as "[A D B]", or "[]" for an empty list.
    std::string List() const {
        std::string lList = "[";
        for (int i = 0; i < GetPropertyCount(); ++i) lList += (i ? " " : "") + std::string(GetProperty(i)->GetPropertyName());
        return lList + "]";
    }
    KPropertyTemplate<int> A, B, C;
};

// Keeps KObject's steps but hears every announcement: its teardown must go
// the full way, one property at a time.
class ListeningMemberObject : public MemberObject {
public:
    // Counts and passes the event on, so the removal behaves as in MemberObject. The two counters
    // let a test check that every listed entry was announced before and after.
    bool PropertyNotify(kObjectListEvent pEvent, KProperty* pProperty, bool pDynamic, char const* pText) override {
        if (pEvent == kObjectListPropertyRemoveBegin) ++mRemoveBegins;
        if (pEvent == kObjectListPropertyRemoved) ++mRemoved;
        return MemberObject::PropertyNotify(pEvent, pProperty, pDynamic, pText);
    }
    int mRemoveBegins = 0;
    int mRemoved = 0;
};

// An outside plug, registered on the object and connected to a property:
// records what reaches it, with the object's list as it then stands.
class ListWatcher : public KPlug {
public:
    // Reached through RegisterNotify on an object or a property. The line begins with "state",
    // which keeps it apart from what arrives over a connection.
    bool PlugStateNotify(KPlugCallstack*, kPlugAction pAction, KPlug* pPlug, void*, void*, int) override {
        Note("state", pAction, pPlug);
        return true;
    }
    bool PlugNotify(KPlugCallstack*, kPlugAction pAction, KPlug* pPlug, int, KPlug* pOther, kConnectionType,
                    KPlug*) override {
        // The watcher can be either end of the reported link, so the other end is the one named in
        // the log.
        Note("plug", pAction, pOther == this ? pPlug : pOther);
        return true;
    }
    void Note(char const* pKind, int pAction, KPlug* pPlug) {
        // Without an object there is no list to print. Tests set mObject to null before they
        // destroy the object, so that late notifications do not read a list that is being taken
        // down.
        if (!mObject) return;
        std::string lName = "?";
        // The class is checked before the cast because plugs of other kinds can arrive here too;
        // they are logged as "?".
        if (pPlug && pPlug->Is(KProperty::StaticClassId())) lName = static_cast<KProperty*>(pPlug)->GetPropertyName();
        mLines.push_back(std::string(pKind) + " " + std::to_string(pAction) + " " + lName + " " + mObject->List());
    }
    MemberObject* mObject = nullptr;
    std::vector<std::string> mLines;
};

// Tears down the same list twice, once on a plain MemberObject and once on a class that hears
// every announcement. The watcher outside must record the same lines both times, so a quicker way
// through the teardown may not change what others see or the list they see it with.
TEST(KObjectProperties, MemberTeardownShowsOutsideWhatOneAtATimeShows) {
    struct Case {
        char const* mName;
        char const* mOrder;    // A B C members, D E dynamic, listed in this order
        char const* mConnect;  // member connected to the watcher, or none
        std::vector<std::string> mLines;
    };
    // In "ADBEC" the walk starts at the back. C leaves silently, as members do when nothing is
    // connected, then E goes and is reported with [A D B]; B leaves silently and D is reported
    // with [A]. In "ABC" with B connected, B is already off the list when its link is cut, so the
    // four plug lines show [A]. In "ADA" the two steps for A remove both of its entries before D
    // is reached.
    Case const kCases[] = {
        {"members only", "ABC", "", {}},
        {"dynamic among members", "ADBEC", "", {"state 21 E [A D B]", "state 21 D [A]"}},
        {"connected member", "ABC", "B",
         {"plug 6 B [A]", "plug 7 B [A]", "plug 8 B [A]", "plug 9 B [A]"}},
        // The first entry of a member listed twice goes first, so D finds
        // the list empty.
        {"member listed twice", "ADA", "", {"state 21 D []"}},
    };
    for (Case const& lCase : kCases) {
        std::vector<std::string> lSeen[2];
        for (int lListening = 0; lListening < 2; ++lListening) {
            MemberObject* lObject = lListening ? new ListeningMemberObject : new MemberObject;
            ListWatcher* lWatcher = new ListWatcher;
            lWatcher->mObject = lObject;
            KProperty* lDynamic[2] = {nullptr, nullptr};
            for (char const* lName = lCase.mOrder; *lName; ++lName) {
                if (*lName == 'D' || *lName == 'E') {
                    // Slot 0 holds D and slot 1 holds E. Creating the property also lists it,
                    // which is why the loop goes straight on to the next letter.
                    lDynamic[*lName - 'D'] =
                        lObject->CreatePropertyFromType(std::string(1, *lName).c_str(), kPropertyTypeInt, nullptr, false,
                                                        true, nullptr);
                    continue;
                }
                lObject->PropertyAddToList(*lName == 'A' ? &lObject->A : *lName == 'B' ? &lObject->B : &lObject->C);
            }
            if (*lCase.mConnect) {
                ASSERT_TRUE(lWatcher->ConnectSrc(&lObject->B));
            }
            lObject->RegisterNotify(lWatcher);
            // A case without D gives an empty handle, for which the null check below holds as
            // well.
            HdlKPlug const lDynamicHdl(lDynamic[0]), lMemberHdl(&lObject->A);
            lWatcher->mLines.clear();  // the connection's own announcements
            lObject->DestructProperties();
            EXPECT_EQ(lObject->GetPropertyCount(), 0) << lCase.mName;
            EXPECT_EQ(lDynamicHdl.Get(), nullptr) << lCase.mName;
            // The member must outlive the teardown: its handle still leads to the same address
            // inside the object.
            EXPECT_EQ(lMemberHdl.Get(), &lObject->A) << lCase.mName;
            EXPECT_EQ(lObject->B.GetDstCount(), 0) << lCase.mName;
            if (lListening) {
                // One letter is one list entry, so "ADA" expects three begin and three after
                // events although it names two properties.
                int const lListed = static_cast<int>(strlen(lCase.mOrder));
                EXPECT_EQ(static_cast<ListeningMemberObject*>(lObject)->mRemoveBegins, lListed) << lCase.mName;
                EXPECT_EQ(static_cast<ListeningMemberObject*>(lObject)->mRemoved, lListed) << lCase.mName;
            }
            // Copied before the clean-up below, whose own notifications are not part of the
            // comparison.
            lSeen[lListening] = lWatcher->mLines;
            lObject->RemoveNotify(lWatcher);
            lWatcher->mObject = nullptr;
            lObject->Destroy(0);
            lWatcher->Destroy(0);
        }
        EXPECT_EQ(lSeen[0], lCase.mLines) << lCase.mName;
        EXPECT_EQ(lSeen[1], lCase.mLines) << lCase.mName;
    }
}

// Lists of every shape the teardown tells apart: members, many dynamic
// properties, something listed twice. What the outside sees is what the
// one-at-a-time way shows, the first entry of a twice-listed property going
// first. Upper case: the members A, B, C; lower case: a dynamic property of
// that name, listed again where it repeats.
TEST(KObjectProperties, TeardownOfListsListedTwiceOrLong) {
    struct Case {
        char const* mName;
        char const* mOrder;
        std::vector<std::string> mLines;
    };
    // A dynamic property listed twice is destroyed once and reported once. In "AbBbC", C leaves
    // first, then the last b starts a step that removes the first b, which gives [A B b]; the
    // destruction takes the other entry. In "ABCabcdefghiA" the two steps for A remove both of its
    // entries, so i is reported with B as the first name. In "abcdefghijAa" the a goes before all
    // others and j then ends the list.
    Case const kCases[] = {
        {"dynamic listed twice among members", "AbBbC", {"state 21 b [A B b]"}},
        {"dynamic and member listed twice", "AbAb", {"state 21 b [A A b]"}},
        {"many dynamic, none twice", "AabcdefghiB",
         {"state 21 i [A a b c d e f g h]", "state 21 h [A a b c d e f g]", "state 21 g [A a b c d e f]",
          "state 21 f [A a b c d e]", "state 21 e [A a b c d]", "state 21 d [A a b c]", "state 21 c [A a b]",
          "state 21 b [A a]", "state 21 a [A]"}},
        {"many dynamic, a member twice", "ABCabcdefghiA",
         {"state 21 i [B C a b c d e f g h]", "state 21 h [B C a b c d e f g]", "state 21 g [B C a b c d e f]",
          "state 21 f [B C a b c d e]", "state 21 e [B C a b c d]", "state 21 d [B C a b c]", "state 21 c [B C a b]",
          "state 21 b [B C a]", "state 21 a [B C]"}},
        {"many dynamic, one twice", "abcdefghijAa",
         {"state 21 a [b c d e f g h i j A a]", "state 21 j [b c d e f g h i]", "state 21 i [b c d e f g h]",
          "state 21 h [b c d e f g]", "state 21 g [b c d e f]", "state 21 f [b c d e]", "state 21 e [b c d]",
          "state 21 d [b c]", "state 21 c [b]", "state 21 b []"}},
    };
    for (Case const& lCase : kCases) {
        MemberObject* lObject = new MemberObject;
        ListWatcher* lWatcher = new ListWatcher;
        lWatcher->mObject = lObject;
        std::vector<HdlKPlug> lDynamic;
        // One slot for each lower-case letter, null until the letter first appears. The first
        // appearance creates the property, which lists it; a repeat adds the existing property to
        // the list again.
        KProperty* lMade[26] = {};
        for (char const* lName = lCase.mOrder; *lName; ++lName) {
            if (*lName >= 'A' && *lName <= 'C') {
                KProperty* const lMembers[] = {&lObject->A, &lObject->B, &lObject->C};
                lObject->PropertyAddToList(lMembers[*lName - 'A']);
            } else if (KProperty* lAgain = lMade[*lName - 'a']) {
                lObject->PropertyAddToList(lAgain);
            } else {
                lMade[*lName - 'a'] = lObject->CreatePropertyFromType(std::string(1, *lName).c_str(), kPropertyTypeInt,
                                                                      nullptr, false, true, nullptr);
                // Taken once for each property, not for each entry, so the loop after the teardown
                // checks every dynamic property for destruction.
                lDynamic.push_back(HdlKPlug(lMade[*lName - 'a']));
            }
        }
        lObject->RegisterNotify(lWatcher);
        lObject->DestructProperties();
        EXPECT_EQ(lWatcher->mLines, lCase.mLines) << lCase.mName;
        EXPECT_EQ(lObject->GetPropertyCount(), 0) << lCase.mName;
        for (HdlKPlug const& lHdl : lDynamic) EXPECT_EQ(lHdl.Get(), nullptr) << lCase.mName;
        lObject->RemoveNotify(lWatcher);
        lWatcher->mObject = nullptr;
        lObject->Destroy(0);
        lWatcher->Destroy(0);
    }
}

// Properties far from the object (members of a block of their own), more
// of them than are compared one by one, and a dynamic one listed twice: the
// first entry still goes first.
TEST(KObjectProperties, TeardownOfFarPropertiesAndOneListedTwice) {
    int const kFar = 10;
    // Large enough to be a block of its own, away from the object.
    std::vector<unsigned char> lBlock(size_t(1) << 20);
    // Rounds the size up to a multiple of 16, so 40 would become 48. As the start offset is a
    // multiple of 16 too, all properties have the alignment of the block's first byte.
    size_t const lStep = (sizeof(KPropertyTemplate<int>) + 15) / 16 * 16;
    // Starts in the middle of the block, which leaves half of it on either side: 1048576 / 2 =
    // 524288, already a multiple of 16.
    unsigned char* lAt = lBlock.data() + (lBlock.size() / 2 + 15) / 16 * 16;
    MemberObject* lObject = new MemberObject;
    ListWatcher* lWatcher = new ListWatcher;
    lWatcher->mObject = lObject;
    KProperty* lTwice =
        lObject->CreatePropertyFromType("x", kPropertyTypeInt, nullptr, false, true, nullptr);
    HdlKPlug const lTwiceHdl(lTwice);
    std::vector<std::string> lNames;  // borrowed by the properties: never moved
    // Growing the vector would move its strings, and a short name such as "F0" can be stored
    // inside the string object itself, so the pointer handed to SetPropertyInfo would go stale.
    lNames.reserve(kFar);
    std::vector<KPropertyTemplate<int>*> lFar;
    std::string lList = "[";
    for (int i = 0; i < kFar; ++i) {
        lNames.push_back("F" + std::to_string(i));
        // Built in place inside lBlock, so the object must not delete it. The teardown can only
        // take it off the list, and the test ends its life itself.
        lFar.push_back(new (lAt + i * lStep) KPropertyTemplate<int>);
        lFar.back()->SetPropertyInfo(lNames.back().c_str(), lObject, KPropertyInfo::OwnerFunction(),
                                     KPropertyInfo::OwnerFunction());
        lObject->PropertyAddToList(lFar.back());
        lList += (i ? " " : "") + lNames.back();
    }
    // The list is now x, F0 to F9, x, with the twice-listed property at both ends and the far ones
    // between them.
    lObject->PropertyAddToList(lTwice);
    lObject->RegisterNotify(lWatcher);
    lObject->DestructProperties();
    // One line is expected: the last x starts the walk, the first x leaves the list, and the
    // second is still there when the destruction is reported. The far properties leave without a
    // line, having neither a connection nor a destruction to report.
    std::vector<std::string> const lExpected = {"state 21 x " + lList + " x]"};
    EXPECT_EQ(lWatcher->mLines, lExpected);
    EXPECT_EQ(lObject->GetPropertyCount(), 0);
    EXPECT_EQ(lTwiceHdl.Get(), nullptr);
    lObject->RemoveNotify(lWatcher);
    lWatcher->mObject = nullptr;
    lObject->Destroy(0);
    lWatcher->Destroy(0);
    // Placement new calls for an explicit destructor call. It comes after the object is gone and
    // before lBlock is freed at the end of the test.
    for (KPropertyTemplate<int>* lProperty : lFar) lProperty->~KPropertyTemplate<int>();
}

// Each of the steps a removal goes through, overridden on its own: the
// teardown calls it for every member, as it calls KObject's.
template <int kStep>
class StepObject : public MemberObject {
public:
    // The class overrides four steps whatever kStep is; the number picks the one that counts.
    // Every override calls its base, so the removal still takes place and the count is that of a
    // complete teardown.
    bool PropertyIndexDestroy(int pIndex) override {
        if (kStep == 0) ++mCalls;
        return MemberObject::PropertyIndexDestroy(pIndex);
    }
    bool PropertyIndexRemoveFromList(int pIndex) override {
        if (kStep == 1) ++mCalls;
        return MemberObject::PropertyIndexRemoveFromList(pIndex);
    }
    void CleanUpPropertyBeforeRemove(KProperty* pProperty) override {
        if (kStep == 2) ++mCalls;
        MemberObject::CleanUpPropertyBeforeRemove(pProperty);
    }
    bool PropertyNotify(kObjectListEvent pEvent, KProperty* pProperty, bool pDynamic, char const* pText) override {
        // Counts the after-event alone. Counting the begin event as well would give two for every
        // member.
        if (kStep == 3 && pEvent == kObjectListPropertyRemoved) ++mCalls;
        return MemberObject::PropertyNotify(pEvent, pProperty, pDynamic, pText);
    }
    int mCalls = 0;
};

// Lists three members, tears them down and returns how often step kStep was called. If anything is
// left on the list the result is -1, so an incomplete teardown cannot pass for a correct count.
template <int kStep>
int MemberTeardownCalls() {
    StepObject<kStep>* lObject = new StepObject<kStep>;
    lObject->PropertyAddToList(&lObject->A);
    lObject->PropertyAddToList(&lObject->B);
    lObject->PropertyAddToList(&lObject->C);
    lObject->DestructProperties();
    int const lCalls = lObject->GetPropertyCount() == 0 ? lObject->mCalls : -1;
    lObject->Destroy(0);
    return lCalls;
}

TEST(KObjectProperties, MemberTeardownCallsEveryOverriddenStep) {
    EXPECT_EQ(MemberTeardownCalls<0>(), 3);
    EXPECT_EQ(MemberTeardownCalls<1>(), 3);
    EXPECT_EQ(MemberTeardownCalls<2>(), 3);
    EXPECT_EQ(MemberTeardownCalls<3>(), 3);
}

// Hears the state notifications of its own properties itself.
class StateHearingObject : public MemberObject {
public:
    // Logs through the watcher with the kind "own" and then lets the base class do its work.
    // Without a watcher it just forwards, which is the state before the test attaches one and
    // after it detaches it.
    bool PlugStateNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, void* pData, void* pOldData,
                         int pParam) override {
        if (mWatcher) mWatcher->Note("own", pAction, pPlug);
        return MemberObject::PlugStateNotify(pCallstack, pAction, pPlug, pData, pOldData, pParam);
    }
    ListWatcher* mWatcher = nullptr;
};

// An object marked as going with the whole of what holds it deletes the
// dynamic properties nobody hears at once; whoever listens (on the object,
// on a property, connected to one, the object's own class) sees what the
// full way shows.
TEST(KObjectProperties, DyingUnheardShowsWhatTheFullWayShows) {
    enum Listener { kNobody, kOnObject, kOnProperty, kConnected, kOwnClass };
    struct Case {
        char const* mName;
        Listener mListener;
        std::vector<std::string> mLines;
    };
    // The list is A D B E and is taken from the back, so E is reported with [A D B] and D with
    // [A]. A handler registered on D itself records nothing in either run. A plug connected to D
    // hears actions 6 and 8, at a time when D has already left the list.
    Case const kCases[] = {
        {"nobody", kNobody, {}},
        {"handler on the object", kOnObject, {"state 21 E [A D B]", "state 21 D [A]"}},
        {"handler on a property", kOnProperty, {}},
        {"outside plug connected", kConnected, {"plug 6 D [A]", "plug 8 D [A]"}},
        {"own class hears", kOwnClass, {"own 21 E [A D B]", "own 21 D [A]"}},
    };
    for (Case const& lCase : kCases) {
        std::vector<std::string> lSeen[2];
        for (int lMarked = 0; lMarked < 2; ++lMarked) {
            SCOPED_TRACE(std::string(lCase.mName) + (lMarked ? ", marked" : ""));
            // Made only for the listener that is the object's own class. In the other cases it
            // stays null and lObject is a plain MemberObject, so nothing in the object itself
            // listens.
            StateHearingObject* const lHearing = lCase.mListener == kOwnClass ? new StateHearingObject : nullptr;
            MemberObject* const lObject = lHearing ? lHearing : new MemberObject;
            ListWatcher* const lWatcher = new ListWatcher;
            lWatcher->mObject = lObject;
            lObject->PropertyAddToList(&lObject->A);
            KProperty* const lD = lObject->CreatePropertyFromType("D", kPropertyTypeInt, nullptr, false, true, nullptr);
            lObject->PropertyAddToList(&lObject->B);
            KProperty* const lE = lObject->CreatePropertyFromType("E", kPropertyTypeInt, nullptr, false, true, nullptr);
            ASSERT_TRUE(lD && lE);
            if (lCase.mListener == kOnObject) lObject->RegisterNotify(lWatcher);
            if (lCase.mListener == kOnProperty) lD->RegisterNotify(lWatcher);
            if (lCase.mListener == kConnected) {
                ASSERT_TRUE(lWatcher->ConnectSrc(lD));
            }
            if (lHearing) lHearing->mWatcher = lWatcher;
            // Drops what the connection above has logged, so that the comparison covers the
            // teardown alone.
            lWatcher->mLines.clear();
            HdlKPlug const lDHdl(lD), lEHdl(lE);
            // Set after the properties and listeners are in place and right before the teardown,
            // so the two runs differ in nothing else.
            if (lMarked) lObject->SetObjectStatusFlag(kObjectStatusDiesUnheard, true);
            lObject->DestructProperties();
            EXPECT_EQ(lObject->GetPropertyCount(), 0);
            EXPECT_EQ(lDHdl.Get(), nullptr);
            EXPECT_EQ(lEHdl.Get(), nullptr);
            // The link to D must be gone on the watcher's side too; otherwise it would still hold
            // a destroyed property as its source.
            EXPECT_EQ(lWatcher->GetSrcCount(), 0);
            lSeen[lMarked] = lWatcher->mLines;
            if (lCase.mListener == kOnObject) lObject->RemoveNotify(lWatcher);
            if (lHearing) lHearing->mWatcher = nullptr;
            lWatcher->mObject = nullptr;
            lObject->Destroy(0);
            lWatcher->Destroy(0);
        }
        EXPECT_EQ(lSeen[0], lCase.mLines) << lCase.mName;
        EXPECT_EQ(lSeen[1], lCase.mLines) << lCase.mName;
    }
}

TEST(KObjectProperties, UserAndReferenceProperties) {
    KObject* lCube = new KObject;
    lCube->SetObjectName("Cube");
    KProperty* lSize = lCube->CreatePropertyFromType("Size", kPropertyTypeDouble, nullptr, true, false, nullptr);
    lSize->SetPropertyMinMax(1, 5);
    KObject* lOther = new KObject;
    // Without a name the reference takes the owner's and the target's, "Cube.Size". The range 1 to
    // 5 and the animatable flag come from the target as well.
    KProperty* lRef = lOther->AddUserReferenceProperty(lSize, nullptr);
    ASSERT_NE(lRef, nullptr);
    EXPECT_STREQ(lRef->GetPropertyName(), "Cube.Size");
    EXPECT_EQ(lRef->GetRefProperty(), lSize);
    EXPECT_TRUE(lRef->IsUserProperty());
    EXPECT_TRUE(lRef->IsAnimatable());
    EXPECT_FALSE(lRef->IsNoAutomaticRename());
    EXPECT_EQ(lRef->GetPropertyMin(), 1.0);
    EXPECT_EQ(lRef->GetPropertyMax(), 5.0);
    KProperty* lNamed = lOther->AddUserReferenceProperty(lSize, "Link");
    // A name given by the caller is protected from automatic renaming, unlike the derived one
    // above.
    EXPECT_TRUE(lNamed->IsNoAutomaticRename());
    EXPECT_EQ(lOther->AddUserReferenceProperty(nullptr, "X"), nullptr);
    KProperty* lObjectValued = lCube->CreatePropertyFromType("Obj", kPropertyTypeObject, nullptr, false, false, nullptr);
    // A property that holds an object cannot be referenced this way; the result is null and
    // nothing is added, as the count of 2 below confirms.
    EXPECT_EQ(lOther->AddUserReferenceProperty(lObjectValued, nullptr), nullptr);

    EXPECT_EQ(lOther->GetUserPropertyCount(), 2);
    EXPECT_EQ(lOther->GetUserProperty(1), lNamed);
    EXPECT_EQ(lOther->GetUserProperty(2), nullptr);
    // Both references point to Size, at index 0 and index 1. The later one is returned.
    EXPECT_EQ(lOther->GetUserReferencePropertyIndexBasedOnOriginal(lSize), 1);
    EXPECT_EQ(lOther->GetUserReferencePropertyBasedOnOriginal(lSize), lNamed);

    // Removing the target takes its references with it.
    HdlKPlug lRefHdl(lRef), lNamedHdl(lNamed);
    // False is the result when the property was found and destroyed; true, further down, means it
    // was not in the list. The value must not be read as success.
    EXPECT_FALSE(lCube->PropertyDestroy(lSize));
    EXPECT_FALSE(lRefHdl.IsAlive());
    EXPECT_FALSE(lNamedHdl.IsAlive());
    EXPECT_EQ(lOther->GetUserPropertyCount(), 0);
    // Not in the list: true, nothing changes.
    KPropertyTemplate<int> lStranger;
    EXPECT_TRUE(lCube->PropertyDestroy(&lStranger));
    EXPECT_TRUE(lCube->PropertyRemoveFromList(&lStranger));
    // Size is gone and the stranger changed nothing, so "Obj" is what remains.
    EXPECT_EQ(lCube->GetPropertyCount(), 1);
    lOther->Destroy(0);
    lCube->Destroy(0);
}

TEST(KObjectProperties, CloneUserProperties) {
    KObject* lSource = new KObject;
    KProperty* lAnim = lSource->CreatePropertyFromType("Hue", kPropertyTypeDouble, KDataTypeColor::DataType, true,
                                                       true, nullptr);
    lAnim->SetPropertyMinMax(-1, 1);
    lSource->CreatePropertyFromType("Label", kPropertyTypeString, nullptr, false, true, nullptr);
    // Created without the user flag, so the clone passes over it and the target ends up with two
    // properties, not three.
    lSource->CreatePropertyFromType("Hidden", kPropertyTypeInt, nullptr, false, false, nullptr);
    KObject* lTarget = new KObject;
    lTarget->CloneUserProperties(lSource);
    ASSERT_EQ(lTarget->GetPropertyCount(), 2);
    // Animatable: the type follows the data type.
    EXPECT_EQ(lTarget->GetProperty(0)->GetPropertyType(), kPropertyTypeColorRGB);
    EXPECT_EQ(lTarget->GetProperty(0)->GetPropertyMin(), -1.0);
    EXPECT_EQ(lTarget->GetProperty(1)->GetPropertyType(), kPropertyTypeString);
    EXPECT_EQ(lTarget->CloneUserProperty(nullptr), nullptr);
    // Takes Hue away and leaves Label; index 5 lies outside the two properties and is refused.
    EXPECT_TRUE(lTarget->RemoveUserProperty(0));
    EXPECT_FALSE(lTarget->RemoveUserProperty(5));
    EXPECT_EQ(lTarget->GetPropertyCount(), 1);
    lTarget->Destroy(0);
    lSource->Destroy(0);
}

TEST(KObjectProperties, TransferRequiresEqualTypes) {
    KObject* lFrom = new KObject;
    KObject* lTo = new KObject;
    // Same names; "A" differs in type (double vs bool), "B" is text, "C" int.
    static_cast<KPropertyTemplate<double>*>(
        lFrom->CreatePropertyFromType("A", kPropertyTypeDouble, nullptr, false, false, nullptr))
        ->Set(123456.789);
    static_cast<KPropertyTemplate<KString>*>(
        lFrom->CreatePropertyFromType("B", kPropertyTypeString, nullptr, false, false, nullptr))
        ->Set(KString("a text long enough to live on the heap, well past the inline buffer of a string"));
    static_cast<KPropertyTemplate<int>*>(lFrom->CreatePropertyFromType("C", kPropertyTypeInt, nullptr, false, false,
                                                                       nullptr))
        ->Set(9);
    // The target has no property of this name, so the transfer has nowhere to put it.
    lFrom->CreatePropertyFromType("Anim", kPropertyTypeInt, nullptr, true, false, nullptr);

    auto* lA = static_cast<KPropertyTemplate<bool>*>(
        lTo->CreatePropertyFromType("A", kPropertyTypeBool, nullptr, false, false, nullptr));
    auto* lB = static_cast<KPropertyTemplate<KString>*>(
        lTo->CreatePropertyFromType("B", kPropertyTypeString, nullptr, false, false, nullptr));
    auto* lC = static_cast<KPropertyTemplate<int>*>(
        lTo->CreatePropertyFromType("C", kPropertyTypeInt, nullptr, false, false, nullptr));
    // Properties are matched by name, and a value is copied only if both sides have the same type.
    // A is skipped, as double meets bool; B and C are taken over.
    lTo->TransferPropertiesFrom(*lFrom, KObject::kTransferStatic);
    EXPECT_FALSE(lA->Get());  // a double's bytes never land in a bool
    // A string must be copied as a string. Copying its bytes would leave both properties with one
    // heap buffer, which would be freed twice when the two objects are destroyed. The text is long
    // so that such a buffer exists.
    EXPECT_STREQ(lB->Get(), "a text long enough to live on the heap, well past the inline buffer of a string");
    EXPECT_EQ(lC->Get(), 9);

    // Other transfer types do nothing; an object onto itself does nothing.
    lC->Set(1);
    // C was set back to 1 beforehand, so a transfer that took place after all would show as 9.
    lTo->TransferPropertiesFrom(*lFrom, static_cast<KObject::kPropertiesTransferType>(2));
    EXPECT_EQ(lC->Get(), 1);
    lTo->TransferStaticPropertiesFrom(*lTo);
    lTo->Destroy(0);
    lFrom->Destroy(0);
}

// Checks where members are placed. The offset is the current state size, rounded up to a multiple
// of 8 for members of 8 bytes or more; the new state size is the offset plus the member size
// rounded up to a multiple of 4, plus 12. Size 1 at state size 36 gives offset 36 and 36 + 4 + 12
// = 52. Size 8 at 68 moves to offset 72 and gives 72 + 8 + 12 = 92.
TEST(KObjectStates, LayoutArithmetic) {
    struct Step {
        int mSize;
        int mOffset;
        int mStateSize;
    };
    // Each row continues the layout of the row before it.
    Step const kSteps[] = {{8, 0, 20},  {4, 20, 36},  {1, 36, 52},    {2, 52, 68},
                           {8, 72, 92}, {3, 92, 108}, {16, 112, 140}};
    KObject* lObject = new KObject;
    for (Step const& lStep : kSteps) {
        // The offset starts at -1, a value no row expects, so the check below proves that the call
        // wrote it.
        KStateMember lMember = {1, lStep.mSize, -1};
        int lEnd = 0;
        EXPECT_EQ(lObject->StateMemberAdd(&lMember, lStep.mSize, lEnd), lStep.mOffset) << lStep.mSize;
        EXPECT_EQ(lMember.mOffset, lStep.mOffset);
        EXPECT_EQ(lObject->GetStateSize(), lStep.mStateSize) << lStep.mSize;
        // The end that is handed back is that of the member itself, without the 12 added to the
        // state size.
        EXPECT_EQ(lEnd, lStep.mStateSize - 12);
    }
    EXPECT_TRUE(lObject->StateMemberRemove(nullptr));
    int lEnd = 0;
    // A negative size is refused with -1.
    EXPECT_EQ(lObject->StateMemberAdd(nullptr, -4, lEnd), -1);
    lObject->Destroy(0);
}

TEST(KObjectStates, BlocksAreCreatedKeptAndStamped) {
    StateObject* lObject = new StateObject;
    KStateMember lMember = {1, 8, 0};
    int lEnd = 0;
    lObject->StateMemberAdd(&lMember, 8, lEnd);
    // Asking for index 3 creates the blocks before it too, four in all, and every one is
    // initialised without a source. That is why four false entries are expected.
    KEvaluationState* lBlock3 = lObject->GetEvaluationState(3);
    ASSERT_NE(lBlock3, nullptr);
    EXPECT_EQ(lObject->GetEvaluationStateCount(), 4);
    EXPECT_EQ(lObject->mInits, std::vector<bool>(4, false));
    // A stamp of -1 marks a block that has not yet been filled for an evaluation.
    EXPECT_EQ(lBlock3->mStamp, -1);
    EXPECT_EQ(lObject->GetEvaluationState(-1), nullptr);
    EXPECT_EQ(lObject->GetEvaluationState(1 << 30), nullptr);

    // Data survives a layout change; the new bytes are zero.
    double const lValue = 2.5;
    // The data is a run of raw bytes, so values go in and out with memcpy at the member's offset
    // instead of through a typed pointer.
    memcpy(lBlock3->mData + lMember.mOffset, &lValue, sizeof lValue);
    KStateMember lSecond = {1, 8, 0};
    lObject->StateMemberAdd(&lSecond, 8, lEnd);
    // Fetched again because a layout change can move the block; lBlock3 must not be used from here
    // on.
    KEvaluationState* lMoved = lObject->GetEvaluationState(3);
    double lRead = 0;
    memcpy(&lRead, lMoved->mData + lMember.mOffset, sizeof lRead);
    EXPECT_EQ(lRead, 2.5);
    double lZero = -1;
    memcpy(&lZero, lMoved->mData + lSecond.mOffset, sizeof lZero);
    EXPECT_EQ(lZero, 0.0);
    EXPECT_EQ(lMoved->mStamp, -1);

    // An info reading state 3 from state 1: initialised once per stamp.
    KEvaluateInfo lInfo;
    lInfo.SetStateIndex(3);
    lInfo.SetSourceIndex(1);
    lInfo.SetStamp(7);
    lObject->mInits.clear();
    EXPECT_EQ(lObject->GetEvaluationState(&lInfo, &lSecond), lMoved);
    EXPECT_EQ(lObject->GetEvaluationState(&lInfo, &lSecond), lMoved);
    // The first call finds stamp -1 where the info has 7, initialises the block from state 1 and
    // stamps it. The second finds 7 and leaves the data alone, so one entry is recorded, and it is
    // true because there was a source.
    EXPECT_EQ(lObject->mInits, std::vector<bool>{true});
    EXPECT_EQ(lMoved->mStamp, 7);
    // A member without state use always reads block 0.
    KStateMember lStatic = {0, 4, 0};
    EXPECT_EQ(lObject->GetEvaluationState(&lInfo, &lStatic), lObject->GetEvaluationState(0));
    lObject->ClearStates();
    EXPECT_EQ(lObject->GetEvaluationStateCount(), 0);
    lObject->Destroy(0);
}

}  // namespace

namespace {

class RecordingApply : public IApplyManager {
public:
    // Keeps the size of the list, its first object and the parameter, and reports success. The
    // initial -1 values let a test see that Apply was not called at all.
    bool Apply(KObjectList& pList, int pParam) override {
        mCount = pList.GetCount();
        // Calls the Get of the base handle, which yields a KPlug pointer. The count is checked
        // first, so an empty list gives null.
        mFirst = pList.GetCount() ? pList.InternalGet(0).HdlKPlug::Get() : nullptr;
        mParam = pParam;
        return true;
    }
    int mCount = -1;
    KPlug* mFirst = nullptr;
    int mParam = -1;
};

// Runs three merge passes one after another on the same pair of objects. Data flows from the new
// object into the old one, while in the clean-up the new object takes over the old one's full
// name.
TEST(KObjectMerge, MergeOverPasses) {
    KObject* lNew = new KObject;
    KObject* lOld = new KObject;
    lOld->SetObjectFullName("P:Old");
    auto* lNewValue = static_cast<KPropertyTemplate<int>*>(
        lNew->CreatePropertyFromType("V", kPropertyTypeInt, nullptr, false, false, nullptr));
    auto* lOldValue = static_cast<KPropertyTemplate<int>*>(
        lOld->CreatePropertyFromType("V", kPropertyTypeInt, nullptr, false, false, nullptr));
    lNewValue->Set(5);
    KObject* lChild = new KObject;
    lChild->SetObjectName("Child");
    lNew->ConnectSrc(lChild);

    KMergeInfo lInfo;
    RecordingApply lApply;
    // The result is false although the child moves; among the passes tested, those for static
    // properties and for clean-up are the ones that return true.
    EXPECT_FALSE(lNew->MergeOver(*lOld, KObject::kMergeSources, lApply, lInfo));
    EXPECT_EQ(lNew->GetSrcCount(), 0);  // the child moved to the old object
    EXPECT_EQ(lOld->GetSrc(0), lChild);
    EXPECT_TRUE(lNew->MergeOver(*lOld, KObject::kMergeStatic, lApply, lInfo));
    EXPECT_EQ(lOldValue->Get(), 5);
    EXPECT_TRUE(lNew->MergeOver(*lOld, KObject::kMergeCleanup, lApply, lInfo));
    // The clean-up calls the apply manager with a list of one, the old object, and parameter 0.
    EXPECT_EQ(lApply.mCount, 1);
    EXPECT_EQ(lApply.mFirst, lOld);
    EXPECT_EQ(lApply.mParam, 0);
    EXPECT_STREQ(lNew->GetObjectFullName(), "P:Old");
    EXPECT_TRUE(lNew->IsMergeable());
    EXPECT_FALSE(lNew->CustomConflict());

    lInfo.mNewObjects.Add(HdlKObject(lNew));
    lInfo.mOldObjects.Add(HdlKObject(lOld));
    lNew->FillOldToNewSet(lInfo);
    // The set is keyed by the address of the old object and gives the address of the new one, both
    // stored as integers.
    EXPECT_EQ(lInfo.mOldToNew.Get(reinterpret_cast<uintptr_t>(lOld)), reinterpret_cast<uintptr_t>(lNew));
    lChild->Destroy(0);
    lOld->Destroy(0);
    lNew->Destroy(0);
}

}  // namespace

namespace {

// An object that can refuse sources in a merge and counts its clean-ups.
class MergeObject : public KObject {
public:
    // Refuses one chosen plug as a source and accepts the others.
    bool IsMergeableSrc(KPlug* pPlug) override { return pPlug != mRefused; }
    void MergeCleanup(IApplyManager& pApply) override {
        ++mCleanups;
        KObject::MergeCleanup(pApply);
    }
    KPlug* mRefused = nullptr;
    int mCleanups = 0;
};

// Creates a property that is neither animatable nor a user property. The cast holds because the
// type asked for is int; the pass table below relies on the value starting at 0.
KPropertyTemplate<int>* AddInt(KObject* pObject, char const* pName) {
    return static_cast<KPropertyTemplate<int>*>(
        pObject->CreatePropertyFromType(pName, kPropertyTypeInt, nullptr, false, false, nullptr));
}

TEST(KObjectMerge, PassTable) {
    struct Case {
        int mPasses;
        bool mResult;
        bool mStatic;
        bool mDestinations;
        bool mSources;
        bool mCleanup;
    };
    // The masks show which bit drives which step: 0x02 copies static values, 0x04 moves
    // destinations, 0x08 moves sources and 0x40 cleans up. 0x4E is the sum of these four, and 0xB1
    // holds the other four bits of the byte, which must do nothing. True is returned when 0x02 or
    // 0x40 is among the bits.
    Case const kCases[] = {
        {0x00, false, false, false, false, false}, {0x02, true, true, false, false, false},
        {0x04, false, false, true, false, false},  {0x08, false, false, false, true, false},
        {0x40, true, false, false, false, true},   {0x4E, true, true, true, true, true},
        {0xB1, false, false, false, false, false},  // bits without a pass
    };
    for (Case const& lCase : kCases) {
        MergeObject* lNew = new MergeObject;
        MergeObject* lOld = new MergeObject;
        lNew->SetObjectFullName("N:New");
        lOld->SetObjectFullName("O:Old");
        AddInt(lNew, "V")->Set(5);
        KPropertyTemplate<int>* lOldValue = AddInt(lOld, "V");
        KObject* lChild = new KObject;
        KObject* lParent = new KObject;
        lNew->ConnectSrc(lChild);
        lParent->ConnectSrc(lNew);

        KMergeInfo lInfo;
        RecordingApply lApply;
        std::string const lRow = std::to_string(lCase.mPasses);
        EXPECT_EQ(lNew->MergeOver(*lOld, static_cast<KObject::kMergePasses>(lCase.mPasses), lApply, lInfo),
                  lCase.mResult)
            << lRow;
        EXPECT_EQ(lOldValue->Get(), lCase.mStatic ? 5 : 0) << lRow;
        EXPECT_EQ(lParent->GetSrc(0), lCase.mDestinations ? static_cast<KPlug*>(lOld) : lNew) << lRow;
        // Still one source after the move: the old object takes the place of the new one and is
        // not added beside it.
        EXPECT_EQ(lParent->GetSrcCount(), 1) << lRow;
        EXPECT_EQ(lChild->GetDst(0), lCase.mSources ? static_cast<KPlug*>(lOld) : lNew) << lRow;
        EXPECT_EQ(lChild->GetDstCount(), 1) << lRow;
        // The clean-up runs on the old object, which is why the new object's counter stays at 0 in
        // every row.
        EXPECT_EQ(lOld->mCleanups, lCase.mCleanup ? 1 : 0) << lRow;
        EXPECT_EQ(lNew->mCleanups, 0) << lRow;
        EXPECT_EQ(lApply.mCount, lCase.mCleanup ? 1 : -1) << lRow;
        EXPECT_STREQ(lNew->GetObjectFullName(), lCase.mCleanup ? "O:Old" : "N:New") << lRow;
        lParent->Destroy(0);
        lChild->Destroy(0);
        lOld->Destroy(0);
        lNew->Destroy(0);
    }
}

TEST(KObjectMerge, MovingSourcesOfObjectsAndProperties) {
    MergeObject* lNew = new MergeObject;
    MergeObject* lOld = new MergeObject;
    struct Source {
        char const* mName;
        bool mListed;      // its full name is in one of the merge lists
        bool mShared;      // the old object already has it
        bool mRefused;     // the new object refuses to hand it over
        bool mOnOld;       // expected: a source of the old object afterwards
        bool mOnNew;       // expected: still a source of the new object
    };
    Source const kSources[] = {
        {"Moved", false, false, false, true, false},   {"ListedNew", true, false, false, false, false},
        {"ListedOld", true, false, false, false, false}, {"Shared", false, true, false, true, false},
        {"Refused", false, false, true, false, true},  {"AlsoMoved", false, false, false, true, false},
    };
    KMergeInfo lInfo;
    std::vector<KObject*> lObjects;
    for (Source const& lSource : kSources) {
        KObject* lObject = new KObject;
        lObject->SetObjectName(lSource.mName);
        lObjects.push_back(lObject);
        lNew->ConnectSrc(lObject);
        if (lSource.mShared) lOld->ConnectSrc(lObject);
        if (lSource.mRefused) lNew->mRefused = lObject;
    }
    // Listed by full name: a different object of the same name counts.
    KObject* lNamesake = new KObject;
    lNamesake->SetObjectName("ListedNew");
    // The merge list holds another object with the same name, not the source itself. The source
    // must be dropped all the same, which shows that the lookup goes by full name and not by
    // address.
    lInfo.mNewObjects.Add(HdlKObject(lNamesake));
    lInfo.mOldObjects.Add(HdlKObject(lObjects[2]));

    // Moves what feeds the new object over to the old one. A source named in a merge list is cut
    // from the new object and not given to the old, and a refused one stays where it is.
    EXPECT_TRUE(lNew->SubstituteRelation(KObject::kRelationSources, *lNew, *lOld, lInfo));
    for (size_t i = 0; i < lObjects.size(); ++i) {
        EXPECT_EQ(lOld->IsConnectedSrc(lObjects[i]), kSources[i].mOnOld) << kSources[i].mName;
        EXPECT_EQ(lNew->IsConnectedSrc(lObjects[i]), kSources[i].mOnNew) << kSources[i].mName;
        // A moved or shared source ends with one destination, a refused one too, and a listed one
        // with none. A count of two would mean that the old link was left standing after the move.
        EXPECT_EQ(lObjects[i]->GetDstCount(), (kSources[i].mOnOld ? 1 : 0) + (kSources[i].mOnNew ? 1 : 0))
            << kSources[i].mName;
    }
    EXPECT_EQ(lOld->GetSrcCount(), 3);  // Shared once, and the two moved

    // Properties: the connections of a property move to the other object's
    // property of the same name; one without a counterpart keeps them.
    KObject* lFeeder = new KObject;
    lFeeder->SetObjectName("Feeder");
    KPropertyTemplate<int>* lFeed = AddInt(lFeeder, "Out");
    KPropertyTemplate<int>* lFeed2 = AddInt(lFeeder, "Out2");
    KObject* lListedFeeder = new KObject;
    lListedFeeder->SetObjectName("ListedFeeder");
    KPropertyTemplate<int>* lListedFeed = AddInt(lListedFeeder, "Out");
    lInfo.mOldObjects.Add(HdlKObject(lListedFeeder));
    // "In" exists on both objects and "Lone" on the new one alone, so the second call meets a
    // property with a counterpart and one without.
    KPropertyTemplate<int>* lNewIn = AddInt(lNew, "In");
    KPropertyTemplate<int>* lNewLone = AddInt(lNew, "Lone");
    KPropertyTemplate<int>* lOldIn = AddInt(lOld, "In");
    lNewIn->ConnectSrc(lFeed);
    lNewIn->ConnectSrc(lListedFeed);
    lNewLone->ConnectSrc(lFeed2);
    EXPECT_TRUE(lNew->SubstituteRelation(KObject::kRelationSources, *lNew, *lOld, lInfo));
    EXPECT_EQ(lNewIn->GetSrcCount(), 0);
    ASSERT_EQ(lOldIn->GetSrcCount(), 1);
    EXPECT_EQ(lOldIn->GetSrc(0), lFeed);        // moved
    EXPECT_EQ(lListedFeed->GetDstCount(), 0);  // its owner is listed: dropped
    EXPECT_EQ(lNewLone->GetSrc(0), lFeed2);    // no counterpart: kept
    EXPECT_TRUE(lNew->IsConnectedSrc(lObjects[4]));  // still refused

    lFeeder->Destroy(0);
    lListedFeeder->Destroy(0);
    lNamesake->Destroy(0);
    for (KObject* lObject : lObjects) lObject->Destroy(0);
    lOld->Destroy(0);
    lNew->Destroy(0);
}

}  // namespace

namespace {

TEST(KObjectMerge, MovingDestinations) {
    KObject* lNew = new KObject;
    KObject* lOld = new KObject;
    KObject* lFirst = new KObject;
    KObject* lListed = new KObject;
    KObject* lLast = new KObject;
    KEntity* lEntity = new KEntity;
    lListed->SetObjectName("Listed");
    KObject* lSibling = new KObject;
    // Connected first, so the new object sits at index 1 in its parent and the replacement can be
    // checked for its position.
    lFirst->ConnectSrc(lSibling);
    lFirst->ConnectSrc(lNew);  // the new object is the second source of its parent
    lListed->ConnectSrc(lNew);
    lLast->ConnectSrc(lNew);
    lEntity->ConnectSrc(lNew);
    // Being a source of the entity makes the new object its member; the merge has to treat this
    // destination differently from the other three.
    ASSERT_TRUE(lNew->GetEntity().IsAlive());
    KMergeInfo lInfo;
    lInfo.mNewObjects.Add(HdlKObject(lListed));

    EXPECT_TRUE(lNew->SubstituteRelation(KObject::kRelationDestinations, *lNew, *lOld, lInfo));
    // Moved in place: the parent keeps its order of sources.
    ASSERT_EQ(lFirst->GetSrcCount(), 2);
    EXPECT_EQ(lFirst->GetSrc(0), lSibling);
    EXPECT_EQ(lFirst->GetSrc(1), lOld);
    EXPECT_EQ(lLast->GetSrc(0), lOld);
    EXPECT_EQ(lListed->GetSrcCount(), 0);  // listed: dropped, not moved
    EXPECT_FALSE(lOld->IsConnectedDst(lListed));
    // The entity keeps its member.
    EXPECT_TRUE(lNew->IsConnectedDst(lEntity));
    EXPECT_FALSE(lOld->IsConnectedDst(lEntity));
    // Of four destinations two moved, one was listed and dropped, and the entity stayed: one is
    // left here and two are on the old object.
    EXPECT_EQ(lNew->GetDstCount(), 1);
    EXPECT_EQ(lOld->GetDstCount(), 2);

    lNew->Destroy(0);
    lOld->Destroy(0);
    lSibling->Destroy(0);
    lFirst->Destroy(0);
    lListed->Destroy(0);
    lLast->Destroy(0);
    lEntity->Destroy(0);
}

TEST(KObjectMerge, ReferencesSurviveTheirOwnReplace) {
    // A reference property that is the source of another property: losing
    // that destination destroys it, unless the link is being replaced.
    KObject* lHolder = new KObject;
    KProperty* lTarget = lHolder->CreatePropertyFromType("T", kPropertyTypeDouble, nullptr, false, false, nullptr);
    KProperty* lRef = lHolder->CreatePropertyFromType("Ref", kPropertyTypeReference, nullptr, false, true, lTarget);
    KObject* lReader = new KObject;
    KProperty* lIn = lReader->CreatePropertyFromType("In", kPropertyTypeDouble, nullptr, false, false, nullptr);
    ASSERT_TRUE(lIn->ConnectSrc(lRef));
    HdlKPlug const lRefHdl(lRef);
    // Cutting the link is enough: the reference loses its last destination, is destroyed and
    // leaves its holder's list, where T remains.
    lIn->DisconnectSrc(lRef);
    EXPECT_FALSE(lRefHdl.IsAlive());
    EXPECT_EQ(lHolder->FindPropertyByName("Ref"), nullptr);
    EXPECT_EQ(lHolder->GetPropertyCount(), 1);

    // The same link moved by a merge of destinations.
    KObject* lNew = new KObject;
    KObject* lOld = new KObject;
    KProperty* lNewRef = lNew->CreatePropertyFromType("Ref", kPropertyTypeReference, nullptr, false, true, lTarget);
    KProperty* lOldRef = lOld->CreatePropertyFromType("Ref", kPropertyTypeReference, nullptr, false, true, lTarget);
    ASSERT_TRUE(lIn->ConnectSrc(lNewRef));
    HdlKPlug const lNewRefHdl(lNewRef);
    KMergeInfo lInfo;
    EXPECT_TRUE(lNew->SubstituteRelation(KObject::kRelationDestinations, *lNew, *lOld, lInfo));
    // The new reference has lost its destination just as in the first half, but through a
    // replacement, so it must still exist.
    EXPECT_TRUE(lNewRefHdl.IsAlive());
    EXPECT_EQ(lNewRef->GetDstCount(), 0);
    ASSERT_EQ(lIn->GetSrcCount(), 1);
    EXPECT_EQ(lIn->GetSrc(0), lOldRef);
    // The replacement state must end with the call on both objects; a count left above zero would
    // still mark them as being in the middle of a replacement.
    EXPECT_EQ(lNew->GetReplaceCount(), 0);
    EXPECT_EQ(lOld->GetReplaceCount(), 0);

    lNew->Destroy(0);
    lOld->Destroy(0);
    lReader->Destroy(0);
    lHolder->Destroy(0);
}

TEST(KObjectMerge, OldToNewSetAndMergeability) {
    KObject* lNew[2] = {new KObject, new KObject};
    KObject* lOld[3] = {new KObject, new KObject, new KObject};
    KMergeInfo lInfo;
    for (KObject* lObject : lNew) lInfo.mNewObjects.Add(HdlKObject(lObject));
    for (KObject* lObject : lOld) lInfo.mOldObjects.Add(HdlKObject(lObject));
    lNew[0]->FillOldToNewSet(lInfo);
    // Objects are paired by position, and with two new and three old ones the third old object
    // gets no entry.
    EXPECT_EQ(lInfo.mOldToNew.GetCount(), 2);  // the shorter list decides
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(lInfo.mOldToNew.Get(reinterpret_cast<uintptr_t>(lOld[i])), reinterpret_cast<uintptr_t>(lNew[i]));
    // A set that is already filled is left alone.
    KMergeInfo lFilled;
    // Any entry will do here: the pair 1 and 2 stands for no object and makes the set non-empty,
    // which is what stops the filling.
    lFilled.mOldToNew.Add(1, 2);
    lFilled.mNewObjects.Add(HdlKObject(lNew[0]));
    lFilled.mOldObjects.Add(HdlKObject(lOld[0]));
    lNew[0]->FillOldToNewSet(lFilled);
    EXPECT_EQ(lFilled.mOldToNew.GetCount(), 1);

    // Mergeability: asked of every destination object, and of the owner of
    // a destination that is a property.
    struct Case {
        bool mParentRefuses;
        bool mPropertyOwnerRefuses;
        bool mMergeable;
    };
    Case const kCases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (Case const& lCase : kCases) {
        KObject* lObject = new KObject;
        MergeObject* lParent = new MergeObject;
        MergeObject* lOwner = new MergeObject;
        // Gives lObject a destination that is a property, so the question has to travel on to
        // lOwner, whose IsMergeableSrc decides.
        KProperty* lInput = lOwner->CreatePropertyFromType("In", kPropertyTypeObject, nullptr, false, false, nullptr);
        lParent->ConnectSrc(lObject);
        lInput->ConnectSrc(lObject);
        if (lCase.mParentRefuses) lParent->mRefused = lObject;
        if (lCase.mPropertyOwnerRefuses) lOwner->mRefused = lObject;
        // One refusal is enough, whether it comes from the parent directly or from the owner
        // behind the property.
        EXPECT_EQ(lObject->IsMergeable(), lCase.mMergeable) << lCase.mParentRefuses << lCase.mPropertyOwnerRefuses;
        lObject->Destroy(0);
        lParent->Destroy(0);
        lOwner->Destroy(0);
    }
    for (KObject* lObject : lNew) lObject->Destroy(0);
    for (KObject* lObject : lOld) lObject->Destroy(0);
}

}  // namespace
