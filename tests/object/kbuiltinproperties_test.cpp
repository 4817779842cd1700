/*
 * Checks properties that an object lists from the start but builds only when the property itself
 * is needed. BuiltInHolder declares a static table of three entries in its constructor. Names,
 * flags and plain value access are served from that table and the holder's fields, while asking
 * for a property, or writing a value somebody could hear, goes through Make and raises mMade. The
 * tests read that counter to see what brought a property into being. They also follow
 * notifications, edits to the list and both ways of ending an object.
 */
#include "object/kbuiltinproperties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "object/kentity.h"
#include "object/keventbase.h"

namespace {

// An object with three built-in properties kept in its own fields, made
// only when asked for; counts what it makes.
class BuiltInHolder : public KObject {
public:
    // The slot numbers serve as index into sEntries, as the argument of Make and as the slot of a
    // handle, so all three have to keep the same order. kSlots is the count and must stay last.
    enum { kSize, kCount, kOffset, kSlots };

    // Declaring lists the three slots without making any, so mMade is still 0 after construction.
    BuiltInHolder() { BuiltInPropertiesDeclare(Table()); }
    // Pairs with the declaration in the constructor and has to cope with none, some or all of the
    // slots made.
    ~BuiltInHolder() override { BuiltInPropertiesRelease(); }

    double GetSize() { return mSize; }
    void SetSize(double pValue) { mSize = pValue; }
    int GetCount() { return mCount; }
    void SetCount(int pValue) { mCount = pValue; }
    KgeTVector GetOffset() { return mOffset; }
    void SetOffset(KgeTVector pValue) { mOffset = pValue; }

    // A handle is just the owner and a slot number, so creating one does not make the property.
    KBuiltInPropertyRef<double> Size() { return KBuiltInPropertyRef<double>(*this, kSize); }
    KBuiltInPropertyRef<KgeTVector> Offset() { return KBuiltInPropertyRef<KgeTVector>(*this, kOffset); }

    // Raised in MakeOne alone, so it counts properties really built, not reads or writes.
    int mMade = 0;
    double mSize = 1.5;
    int mCount = 3;
    KgeTVector mOffset{1.0, 2.0, 3.0, 1.0};

private:
    // Builds a property bound to the holder's getter and setter, so the field stays the one place
    // where the value lives. Table access and property access therefore agree without any copying
    // between them.
    template <class T>
    static KProperty* MakeOne(BuiltInHolder& pOwner, char const* pName, T (BuiltInHolder::*pGet)(),
                              void (BuiltInHolder::*pSet)(T)) {
        KPropertyTemplate<T>* lProperty = new KPropertyTemplate<T>;
        lProperty->SetPropertyType(KPropertyTypeCodeOf<T>());
        lProperty->SetPropertyInfo(pName, &pOwner, pGet, pSet);
        ++pOwner.mMade;
        return lProperty;
    }
    // The factory given to the table, which passes the slot it needs. A slot without a case of its
    // own falls to the default and would be made as Offset, so a new slot needs a new case.
    static KProperty* Make(KObject& pOwner, int pSlot) {
        // The cast down holds because this table is declared by BuiltInHolder's constructor alone.
        BuiltInHolder& lOwner = static_cast<BuiltInHolder&>(pOwner);
        switch (pSlot) {
            case kSize: return MakeOne<double>(lOwner, "Size", &BuiltInHolder::GetSize, &BuiltInHolder::SetSize);
            case kCount: return MakeOne<int>(lOwner, "Count", &BuiltInHolder::GetCount, &BuiltInHolder::SetCount);
            default: return MakeOne<KgeTVector>(lOwner, "Offset", &BuiltInHolder::GetOffset, &BuiltInHolder::SetOffset);
        }
    }
    // Reads a value without a property: it calls the getter and converts the result into the
    // buffer form of T. The getter is a template argument, so each instance is a plain function
    // whose address fits in the table.
    template <class T, T (BuiltInHolder::*Get)()>
    static void GetValue(KObject& pOwner, void* pBuffer) {
        // The caller's buffer must have the buffer type of T, the same type whose size the table
        // row gives. For KgeTVector that is KPropertyVector3Buffer.
        KPropertyValueTraits<T>::ToBuffer((static_cast<BuiltInHolder&>(pOwner).*Get)(),
                                          *static_cast<typename KPropertyValueTraits<T>::Buffer*>(pBuffer));
    }
    // The way back: turns the buffer into a T and hands it to the setter, again without a
    // property.
    template <class T, void (BuiltInHolder::*Set)(T)>
    static void SetValue(KObject& pOwner, void const* pBuffer) {
        (static_cast<BuiltInHolder&>(pOwner).*Set)(KPropertyValueTraits<T>::FromBufferNew(
            *static_cast<typename KPropertyValueTraits<T>::Buffer const*>(pBuffer)));
    }
    // Both statics are built on first use and shared by all holders. They last until the program
    // ends, so the table's reference to its entries stays valid.
    static KBuiltInProperties const& Table() {
        static KBuiltInProperty const sEntries[kSlots] = {
            {"Size", kPropertyTypeDouble, sizeof(double), &GetValue<double, &BuiltInHolder::GetSize>,
             &SetValue<double, &BuiltInHolder::SetSize>, 0, kPropertyFlagNone},
            {"Count", kPropertyTypeInt, sizeof(int), &GetValue<int, &BuiltInHolder::GetCount>,
             &SetValue<int, &BuiltInHolder::SetCount>, 0, kPropertyFlagNone},
            {"Offset", kPropertyTypeVector3D, sizeof(KPropertyVector3Buffer),
             &GetValue<KgeTVector, &BuiltInHolder::GetOffset>, &SetValue<KgeTVector, &BuiltInHolder::SetOffset>, 0,
             kPropertyFlagNone},
        };
        static KBuiltInProperties const sTable(sEntries, kSlots, &BuiltInHolder::Make);
        return sTable;
    }
};

// Records the plug and new value of each data notification it hears.
class BuiltInDataTrace : public KPlug {
public:
    bool PlugDataNotify(KPlugCallstack*, kPlugAction pAction, KPlug* pPlug, void* pData, void*, int) override {
        if (pAction == kPlugDataChanged) {
            mPlugs.push_back(pPlug);
            // Takes the payload to be a double, so this trace suits double properties such as
            // Size.
            mValues.push_back(*static_cast<double*>(pData));
        }
        return true;
    }
    std::vector<KPlug*> mPlugs;
    std::vector<double> mValues;
};

// Goes by index and name alone, so taking the list makes no property.
std::vector<std::string> NamesOf(KObject const& pObject) {
    std::vector<std::string> lNames;
    for (int i = 0; i < pObject.GetPropertyCount(); ++i) lNames.push_back(pObject.GetPropertyName(i));
    return lNames;
}

}  // namespace

// The list shows every built-in from the start, in order, before what is
// added; reading names, flags and values makes nothing, asking for the
// property makes it in place with the value the object holds.
TEST(KBuiltInProperties, ListedFromTheStartMadeWhenAskedFor) {
    BuiltInHolder* lHolder = new BuiltInHolder;
    // Constructing with an owner appends the property to that owner's list, so the test keeps no
    // ownership. It gets index 3, behind three slots that are not made yet.
    KProperty* lAdded = new KPropertyTemplate<double>(lHolder, "Added");
    EXPECT_EQ((std::vector<std::string>{"Size", "Count", "Offset", "Added"}), NamesOf(*lHolder));
    EXPECT_EQ(1, lHolder->FindPropertyIndexByName("Count"));
    EXPECT_EQ(0, lHolder->GetPropertyInfoFlags(0) & KPropertyInfo::kFlagDynamic);
    EXPECT_EQ(1.5, lHolder->Size().Get());
    // With no listener the write goes straight to the field.
    lHolder->Size().Set(2.5);
    EXPECT_EQ(2.5, lHolder->mSize);
    EXPECT_EQ(0, lHolder->mMade);
    // Find reports a property that exists and returns null otherwise; it does not make one.
    EXPECT_EQ(nullptr, lHolder->Size().Find());
    EXPECT_FALSE(lHolder->IsPropertyMade(2));
    EXPECT_EQ(3, lHolder->GetPropertyIndex(lAdded));

    // The first request makes slot 2 alone, and mMade goes from 0 to 1. The name look-up, index
    // look-up and owned plug list must then all give this same object.
    KProperty* lOffset = lHolder->GetProperty(2);
    ASSERT_NE(nullptr, lOffset);
    EXPECT_EQ(1, lHolder->mMade);
    EXPECT_TRUE(lHolder->IsPropertyMade(2));
    EXPECT_EQ(lOffset, lHolder->FindPropertyByName("Offset"));
    EXPECT_EQ(2, lHolder->GetPropertyIndex(lOffset));
    EXPECT_EQ(lOffset, lHolder->GetOwnedPlug(2));
    KPropertyVector3Buffer lValue = {{0.0, 0.0, 0.0}};
    // Reads through the made property and gets the holder's third component, 3.0, which shows that
    // it was not started from a default value.
    lOffset->GetData(&lValue, 0, nullptr, nullptr);
    EXPECT_EQ(3.0, lValue.m[2]);
    // Made once, whatever asks next.
    EXPECT_EQ(lOffset, &lHolder->Offset().Plug());
    EXPECT_EQ(1, lHolder->mMade);
    lHolder->Destroy(0);
}

// A value written while anybody could hear it is written through the
// property, made for that, so the listener sees the plug it knows; with
// nobody listening nothing is made.
TEST(KBuiltInProperties, AHeardWriteMakesThePropertyFirst) {
    BuiltInHolder* lHolder = new BuiltInHolder;
    // Nobody is registered yet, so 4.0 reaches the field without a property and is missing from
    // the trace.
    lHolder->Size().Set(4.0);
    EXPECT_EQ(0, lHolder->mMade);
    BuiltInDataTrace* lTrace = new BuiltInDataTrace;
    lHolder->RegisterNotify(lTrace);
    EXPECT_TRUE(lHolder->HearsPropertyData());
    lHolder->Size().Set(5.0);
    lHolder->Size().Set(6.0);
    lHolder->RemoveNotify(lTrace);
    ASSERT_EQ(1, lHolder->mMade);
    KProperty* lSize = lHolder->Size().Find();
    // Both writes carry the same plug: the one for 5.0 made the property and the one for 6.0 found
    // it.
    EXPECT_EQ((std::vector<KPlug*>{lSize, lSize}), lTrace->mPlugs);
    EXPECT_EQ((std::vector<double>{5.0, 6.0}), lTrace->mValues);
    EXPECT_EQ(6.0, lHolder->mSize);
    lTrace->Destroy(0);
    lHolder->Destroy(0);
}

// The listener sits on an entity the holder is connected to, not on the holder. The connection
// alone does not count as being heard; HearsPropertyData turns true once the entity has a data
// listener.
TEST(KBuiltInProperties, AnEntityListenerHearsTheMadeProperty) {
    struct Capture : public ICallback {
        void* IQuery(unsigned long, int) override { return nullptr; }
        void Destroy(int) override {}
        void On(IRegister*, KEventBase* pEvent) {
            mPlugs.push_back(static_cast<KEntityPlugValueEvent*>(pEvent)->mPlug);
        }
        std::vector<KPlug*> mPlugs;
    };
    HdlKEntity const lEntity = KEntityCreate("E");
    BuiltInHolder* lHolder = new BuiltInHolder;
    ASSERT_TRUE(lEntity.Get()->ConnectSrc(lHolder));
    EXPECT_FALSE(lHolder->HearsPropertyData());
    Capture lCapture;
    ASSERT_TRUE(lEntity.Get()->EntityPlugDataNotifyRegister(&lCapture, static_cast<KCallbackFunction>(&Capture::On)));
    EXPECT_TRUE(lHolder->HearsPropertyData());
    lHolder->Size().Set(7.0);
    ASSERT_EQ(1, lHolder->mMade);
    ASSERT_FALSE(lCapture.mPlugs.empty());
    EXPECT_EQ(lHolder->Size().Find(), lCapture.mPlugs.back());
    // Done while lCapture and the entity still exist, so no registration is left pointing at a
    // local object.
    lEntity.Get()->EntityPlugDataNotifyUnregister(&lCapture, static_cast<KCallbackFunction>(&Capture::On));
    lHolder->Destroy(0);
    lEntity.Get()->Destroy(0);
}

// Taking a built-in off the list, or listing one again, turns the list's
// first part into entries of its own: the order and the look-ups stay those
// of a list that always held them.
TEST(KBuiltInProperties, ChangingTheFirstPartKeepsTheOrder) {
    struct Case {
        char const* mName;
        // Makes slot 1 before the change. The row that lists Size again makes slot 0 itself,
        // inside its change function.
        bool mMakeFirst;
        void (*mChange)(BuiltInHolder& pHolder);
        std::vector<std::string> mNames;
    };
    Case const kCases[] = {
        {"an unmade one leaves", false, [](BuiltInHolder& pHolder) { pHolder.PropertyIndexRemoveFromList(1); },
         {"Size", "Offset", "Added"}},
        {"a made one leaves", true,
         [](BuiltInHolder& pHolder) { pHolder.PropertyRemoveFromList(pHolder.GetProperty(1)); },
         {"Size", "Offset", "Added"}},
        {"a made one is listed again", true,
         [](BuiltInHolder& pHolder) { pHolder.PropertyAddToList(pHolder.GetProperty(0)); },
         {"Size", "Count", "Offset", "Added", "Size"}},
        {"the first one leaves", false, [](BuiltInHolder& pHolder) { pHolder.PropertyIndexRemoveFromList(0); },
         {"Count", "Offset", "Added"}},
    };
    for (Case const& lCase : kCases) {
        BuiltInHolder* lHolder = new BuiltInHolder;
        new KPropertyTemplate<double>(lHolder, "Added");
        if (lCase.mMakeFirst) lHolder->GetProperty(1);
        lCase.mChange(*lHolder);
        EXPECT_EQ(lCase.mNames, NamesOf(*lHolder)) << lCase.mName;
        // The expected index comes from the row's own names, so it follows the change: with Count
        // gone, Added moves from 3 to 2.
        int const lAdded = static_cast<int>(std::find(lCase.mNames.begin(), lCase.mNames.end(), "Added") -
                                            lCase.mNames.begin());
        EXPECT_EQ(lAdded, lHolder->FindPropertyIndexByName("Added")) << lCase.mName;
        // What left stays reachable by its handle and keeps its value.
        EXPECT_EQ(1.5, lHolder->Size().Get()) << lCase.mName;
        // Each entry is found at the first place it is listed.
        for (int i = 0; i < lHolder->GetPropertyCount(); ++i) {
            // Matters for the row that lists Size twice. Its names hold Size at 0 and 4, so the
            // property found at index 4 must still report 0.
            int const lFirst = static_cast<int>(
                std::find(lCase.mNames.begin(), lCase.mNames.end(), lCase.mNames[static_cast<size_t>(i)]) -
                lCase.mNames.begin());
            EXPECT_EQ(lFirst, lHolder->GetPropertyIndex(lHolder->GetProperty(i))) << lCase.mName << " " << i;
        }
        lHolder->Destroy(0);
    }
}

// However it goes (destroyed, or deleted without being destructed), an
// object frees what it made and only that.
TEST(KBuiltInProperties, TeardownFreesWhatWasMade) {
    // Covers 0 to 3 made slots with both ways of ending. Slots are made from the front, so 2 means
    // Size and Count exist and Offset does not.
    for (int lMade = 0; lMade <= BuiltInHolder::kSlots; ++lMade) {
        for (bool lDestroy : {true, false}) {
            BuiltInHolder* lHolder = new BuiltInHolder;
            new KPropertyTemplate<double>(lHolder, "Added");
            for (int i = 0; i < lMade; ++i) lHolder->GetProperty(i);
            EXPECT_EQ(lMade, lHolder->mMade);
            if (lDestroy)
                lHolder->Destroy(0);
            else
                delete lHolder;
        }
    }
}
