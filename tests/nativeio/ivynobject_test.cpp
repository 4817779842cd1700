// The native object layer: name registry, references, property lists of
// both layouts, generic storable objects and extracted media.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "kernel/io/kpath.h"
#include "nativeio/ivynobject.h"
#include "nativeio/ktemporaryfilemanager.h"
#include "object/kdatatype.h"
#include "object/kobjectregistry.h"
#include "object/kobjectset.h"
#include "object/kpropertytemplate.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// Writes a file through an object layer, then opens it for reading.
struct Layer : ::testing::Test {
    // Each call takes the next number, file0.vyn, then file1.vyn, and leaves mPath on the newest
    // file, which is the one Open reads. The layout flag is set before ProjectCreate, and the body
    // runs while the project is still open. The ASSERT returns from Write alone, so the calling
    // test goes on after a failed create.
    void Write(bool pBinary, bool pBeforeVersion6, std::function<void(IVynObject&)> const& pBody) {
        mPath = mDir.File("file" + std::to_string(mCount++) + ".vyn");
        IVynObject lWriter;
        lWriter.SetIsBeforeVersion6(pBeforeVersion6);
        ASSERT_TRUE(lWriter.ProjectCreate(mPath.c_str(), pBinary, false, nullptr));
        pBody(lWriter);
        // Checked before ProjectClose, so an error raised by any write in the body shows here with
        // its text. -1 is the value for no error.
        EXPECT_EQ(-1, lWriter.GetLastErrorID()) << lWriter.GetLastErrorString();
        lWriter.ProjectClose();
    }
    // Opens the file of the latest Write. The caller passes the layout flag again, and it has to
    // match the one used for writing when the same layout is to be read back.
    void Open(IVynObject& pReader, bool pBeforeVersion6) {
        pReader.SetIsBeforeVersion6(pBeforeVersion6);
        ASSERT_TRUE(pReader.ProjectOpen(mPath.c_str())) << pReader.GetLastErrorString();
    }
    // The value types of one record, after its first pSkip values.
    static std::string Types(IVynObject& pReader, int pSkip) {
        // Peeking at the type does not consume the value, so each pass must also read it, or the
        // remaining count would never reach zero. Doubles and times have readers of their own; all
        // other types, integers included, go through FieldReadC. A record of three doubles gives
        // "DDD".
        std::string lTypes;
        // A version-6 record opens with name, type name and flags, so a skip of 3 leaves just its
        // values.
        for (int i = 0; i < pSkip; ++i) pReader.FieldReadC();
        while (pReader.FieldReadGetRemain() > 0) {
            char lType = pReader.FieldReadGetType();
            lTypes += lType;
            if (lType == 'D') pReader.FieldReadD();
            else if (lType == 'L') pReader.FieldReadT();
            else pReader.FieldReadC();
        }
        return lTypes;
    }
    vyntest::TempDir mDir;
    std::string mPath;
    int mCount = 0;
};

// The caller owns the object and ends it with Destroy(0).
KObject* NewObject() { return new KObject(); }

// ---------------------------------------------------------------------------
// Name registry

TEST(IVynObjectRegistry, AmpersandRuleLabelsAndDuplicates) {
    // A stack layer with no project open: the registry works without a file.
    IVynObject lLayer;
    KObject* lModel = new KObject("Model::Cube", HdlKEntity());
    ASSERT_STREQ("Cube", lModel->GetObjectLabelName(true));
    lLayer.ObjectRegister("Model::Cube&ab1&", lModel);
    // Kept without the five characters only, and under the shorter label.
    EXPECT_EQ(lModel, lLayer.ObjectFetch("Model::Cube"));
    // The trailing "x" means the name no longer ends in the five-character form, so nothing is cut
    // and the full text matches no entry.
    EXPECT_EQ(nullptr, lLayer.ObjectFetch("Model::Cube&ab1&x"));
    // The cut applies to look-ups too and does not depend on the three characters between the
    // ampersands: "&zz9&" goes just as "&ab1&" did.
    EXPECT_EQ(lModel, lLayer.ObjectFetch("Model::Cube&zz9&"));
    EXPECT_EQ(lModel, lLayer.ObjectFetch("Cube"));
    // One registration made two entries, "Model::Cube" and the label "Cube".
    EXPECT_EQ(2, lLayer.GetRegisteredCount());
    // Without "::" the name is taken as it is, ampersands and all.
    lLayer.ObjectRegister("Plain&ab1&", lModel);
    EXPECT_EQ(lModel, lLayer.ObjectFetch("Plain&ab1&"));
    EXPECT_EQ(nullptr, lLayer.ObjectFetch("Plain"));
    // Names compare with their letter case.
    EXPECT_EQ(nullptr, lLayer.ObjectFetch("cube"));

    // Duplicates: the first registered answers, whatever comes after.
    KObject* lOther = new KObject("Model::Other", HdlKEntity());
    // The object gains a second full name here. Its label "Cube" is already in place from the
    // first registration.
    lLayer.ObjectRegister("Model::Same", lModel);
    // Fifty more entries of one name make the order among equals matter: a look-up that returned
    // just any match would be likely to hit lOther.
    for (int i = 0; i < 50; ++i) lLayer.ObjectRegister("Model::Same", lOther);
    EXPECT_EQ(lModel, lLayer.ObjectFetch("Model::Same"));
    // Removes a single entry of the name, the one that answered, so the next in order of
    // registration takes over.
    lLayer.ObjectNameUnregister("Model::Same");
    EXPECT_EQ(lOther, lLayer.ObjectFetch("Model::Same"));
    // The label of an object already registered under it is not added again.
    EXPECT_EQ(lModel, lLayer.ObjectFetch("Cube"));

    // Unregistering by object drops all its entries at once: the fifty under "Model::Same" and the
    // label "Other". Entries of lModel stay.
    lLayer.ObjectUnregister(lOther);
    EXPECT_EQ(nullptr, lLayer.ObjectFetch("Model::Same"));
    EXPECT_EQ(nullptr, lLayer.ObjectFetch("Other"));
    EXPECT_EQ(lModel, lLayer.ObjectFetch("Cube"));
    lLayer.ObjectUnregister(lModel);
    // lModel still had "Model::Cube", "Cube" and "Plain&ab1&"; the count of zero shows that all
    // went in one call.
    EXPECT_EQ(0, lLayer.GetRegisteredCount());
    // A null name has to be tolerated when registering and when fetching, where the answer is
    // null.
    lLayer.ObjectRegister(nullptr, lModel);
    EXPECT_EQ(nullptr, lLayer.ObjectFetch(nullptr));
    lModel->Destroy(0);
    lOther->Destroy(0);
}

TEST(IVynObjectRegistry, InterfacesAndFlags) {
    // This layer comes from the factory, so it lives on the heap and is ended through Destroy at
    // the bottom, not by scope.
    IVynObject* lLayer = KVynObjectCreate();
    // IQuery returns a void pointer, so the result may be cast only to the interface that belongs
    // to the id asked for; with several base classes the addresses can differ.
    IKObject* lRoot = static_cast<IKObject*>(lLayer->IQuery(0, 0));
    EXPECT_EQ(static_cast<void*>(lLayer), lLayer->IQuery(1002, 0));
    EXPECT_EQ(static_cast<ICallback*>(lLayer), lRoot);
    IPWObjectHolder* lHolder = static_cast<IPWObjectHolder*>(lLayer->IQuery(51, 0));
    ASSERT_NE(nullptr, lHolder);
    EXPECT_NE(nullptr, lHolder->GetPWHolder());
    // An id the layer does not serve gives null.
    EXPECT_EQ(nullptr, lLayer->IQuery(2, 0));
    EXPECT_FALSE(lLayer->IsBeforeVersion6());
    lLayer->SetSkipEmbedWarningMessage(kVynEmbedOther, true);
    // 4 and -1 lie outside the flags kept. Setting 4 must have no effect, and asking for either
    // value must answer false.
    lLayer->SetSkipEmbedWarningMessage(static_cast<kVynEmbedType>(4), true);
    EXPECT_TRUE(lLayer->GetSkipEmbedWarningMessage(kVynEmbedOther));
    EXPECT_FALSE(lLayer->GetSkipEmbedWarningMessage(static_cast<kVynEmbedType>(4)));
    EXPECT_FALSE(lLayer->GetSkipEmbedWarningMessage(static_cast<kVynEmbedType>(-1)));
    lRoot->Destroy(0);
}

TEST(IVynObjectRegistry, PersistSelection) {
    IVynObject lLayer;
    KObjectSet* lSet = new KObjectSet();
    KObject* lIn = NewObject();
    KObject* lOut = NewObject();
    // Being connected as a source of the set is what selects lIn; lOut stays unconnected.
    lSet->ConnectSrc(lIn, kConnectionNormal);
    // Without a selection every object is to be persisted.
    EXPECT_TRUE(lLayer.MustPersist(lOut));
    lLayer.SpecifyObjectsToPersist(lSet, true);
    EXPECT_TRUE(lLayer.MustPersist(lIn));
    EXPECT_FALSE(lLayer.MustPersist(lOut));
    EXPECT_FALSE(lLayer.MustPersist(nullptr));
    // Selection on with no set selects nothing, so even lIn is refused now.
    lLayer.SpecifyObjectsToPersist(nullptr, true);
    EXPECT_FALSE(lLayer.MustPersist(lIn));
    // With the second argument false the selection is off, and the answer is true even for null.
    lLayer.SpecifyObjectsToPersist(nullptr, false);
    EXPECT_TRUE(lLayer.MustPersist(nullptr));

    lLayer.MarkObjectAsPersisted("A", lIn);
    // A name keeps its first object: marking "A" again with lOut changes nothing.
    lLayer.MarkObjectAsPersisted("A", lOut);
    ASSERT_NE(nullptr, lLayer.GetPersisted("A"));
    EXPECT_EQ(lIn, lLayer.GetPersisted("A")->Get());
    lIn->Destroy(0);
    // The entry for "A" outlives its object. The holder stays non-null while its Get() turns null,
    // so no dangling pointer is handed out after the Destroy.
    EXPECT_EQ(nullptr, lLayer.GetPersisted("A")->Get());
    lOut->Destroy(0);
    lSet->Destroy(0);
}

// ---------------------------------------------------------------------------
// Property lists

// One property of each type code. Codes the object model cannot create are
// bare properties of that code, with no value storage.
struct AllCodes {
    // Names the properties borrow: declared first, so they outlive them.
    std::deque<std::string> mNames;
    // Each pass adds exactly one property, so the index in mList equals the type code. At() relies
    // on this, and so does the version-6 reading below, which looks records up by that index.
    AllCodes() : mObject(NewObject()) {
        for (int lCode = 0; lCode < kPropertyTypeCount; ++lCode) {
            // A deque does not move its elements when it grows at the end, so the c_str() pointers
            // given to earlier properties stay valid. In a vector, short strings would move along
            // with their characters.
            char const* lName = mNames.emplace_back("P" + std::to_string(lCode)).c_str();
            KProperty* lProperty = nullptr;
            // Two codes are built through their own classes. The rest are asked of the object, and
            // whichever it answers with null falls to the bare branch below.
            if (lCode == kPropertyTypeCharPtr) {
                lProperty = new KPropertyCharPtr(mObject, lName);
            } else if (lCode == kPropertyTypeFloat) {
                lProperty = new KPropertyFloat(mObject, lName);
            } else {
                lProperty = mObject->CreatePropertyFromType(lName, static_cast<kPropertyType>(lCode), nullptr,
                                                            false, false, nullptr);
            }
            if (!lProperty) {
                mBare.emplace_back(new KProperty);
                mBare.back()->SetPropertyInfo(lName, static_cast<kPropertyType>(lCode));
                lProperty = mBare.back().get();
            }
            mList.Add(lProperty);
        }
    }
    // The body runs before the members are destroyed, so mNames still holds the borrowed names
    // while the properties go. The bare ones belong to mBare and not to the object.
    ~AllCodes() {
        mBare.clear();
        mObject->Destroy(0);
    }
    KProperty* At(int pCode) { return mList[pCode]; }
    // Gives every valued property a value derived from the seed.
    void Fill(int pSeed) {
        // The tests use seed 1 for the source and 4 for the target, so every value set here
        // differs between them. Code 1, for example, holds 8 in the source and 11 in the target.
        At(1)->SetInteger(7 + pSeed);
        // Yes-or-no values follow the seed's parity: 1 - 1 % 2 is 0 and 1 - 4 % 2 is 1. Two seeds
        // of the same parity would give equal values and hide a failed read.
        At(2)->SetInteger(1 - pSeed % 2);
        At(4)->SetDouble(2.25 + pSeed);
        At(6)->SetInteger(2 + pSeed);
        KTime lTime(46186158000LL * (3 + pSeed));
        At(7)->SetData(&lTime, 0, nullptr, nullptr);
        At(8)->SetString(("text " + std::to_string(pSeed)).c_str());
        double lVector[4] = {1.5 + pSeed, -2.0, 3.0, 0.5};
        // One buffer serves all three codes. By the table of records, 13 and 14 carry three
        // doubles and 15 carries four, so 0.5 matters only to code 15.
        for (int lCode : {13, 14, 15}) At(lCode)->SetData(lVector, 0, nullptr, nullptr);
        At(16)->SetInteger(1 - pSeed % 2);
    }
    KObject* mObject;
    KArrayTemplate<KProperty*> mList;
    std::vector<std::unique_ptr<KProperty>> mBare;
};

TEST_F(Layer, EveryTypeCodeInBothLayouts) {
    struct Case {
        int mCode;
        char const* mVersion6;  // value types of the record
        // The rows use an empty string where the record holds no values.
        char const* mVersion5;  // value types, or null when not written
        bool mVersion5Written;  // FieldWriteProperty's report
    };
    // Each row gives a code, its value types in both layouts and the older layout's report. Code
    // 16 has one integer in version 6 but no value and a false report in version 5. Codes 9 and 17
    // report true although they carry no value, so the report cannot be worked out from the types.
    Case const kCases[] = {
        {0, "", "", false},      {1, "I", "I", true},      {2, "I", "I", true},        {3, "", "", false},
        {4, "D", "D", true},     {5, "S", "", false},      {6, "I", "I", true},        {7, "L", "L", true},
        {8, "S", "S", true},     {9, "", "", true},        {10, "", "", false},        {11, "", "", false},
        {12, "DDDD", "DDDD", true}, {13, "DDD", "DDD", true}, {14, "DDD", "DDD", true}, {15, "DDDD", "DDDD", true},
        {16, "I", "", false},    {17, "", "", true},       {18, "", "", false},
    };
    for (bool lBinary : {true, false}) {
        for (bool lOld : {false, true}) {
            // Names the combination in every failure message below, as the same checks run four
            // times.
            SCOPED_TRACE(std::string(lBinary ? "binary" : "text") + (lOld ? " v5" : " v6"));
            AllCodes lSource;
            lSource.Fill(1);
            std::vector<bool> lReports;
            Write(lBinary, lOld, [&](IVynObject& pWriter) {
                pWriter.FieldWritePropertiesList(lSource.mList);
                // A second pass, outside the list's block, made just to collect the reports. The
                // reader below enters the "Properties" block, so it does not meet these extra
                // fields.
                if (lOld) {
                    for (int i = 0; i < lSource.mList.GetCount(); ++i)
                        lReports.push_back(pWriter.FieldWriteProperty(lSource.At(i)));
                }
            });
            IVynObject lReader;
            Open(lReader, lOld);
            ASSERT_TRUE(lReader.FieldReadBegin(lOld ? "Properties" : "Properties60"));
            ASSERT_TRUE(lReader.FieldReadBlockBegin());
            if (lOld) {
                // The older layout puts a version number at the head of the block. 100 is
                // accepted; ReadEdgeCases shows 99 being passed over.
                EXPECT_EQ(100, lReader.FieldReadI("Version", 0));
            }
            for (Case const& lCase : kCases) {
                SCOPED_TRACE(lCase.mCode);
                if (lOld) {
                    // Indexing a std::vector<bool> gives a proxy object, so it is cast to a real
                    // bool before the comparison.
                    EXPECT_EQ(lCase.mVersion5Written, static_cast<bool>(lReports[lCase.mCode]));
                    // The field must exist for every code, even one reported as not written: such
                    // a field is there but holds no values.
                    ASSERT_TRUE(lReader.FieldReadBegin(("P" + std::to_string(lCase.mCode)).c_str()));
                    if (lBinary) {
                        EXPECT_EQ(lCase.mVersion5, Types(lReader, 0));
                    }
                } else {
                    // In version 6 all records share the field name "Property" and are told apart
                    // by index. In version 5 the field itself bears the property's name.
                    ASSERT_TRUE(lReader.FieldReadBegin("Property", lCase.mCode));
                    EXPECT_STREQ(("P" + std::to_string(lCase.mCode)).c_str(), lReader.FieldReadC());
                    EXPECT_STREQ(kPropertyTypeNames[lCase.mCode], lReader.FieldReadC());
                    // The flags are empty, as none of these properties is animatable or a user
                    // property. With name, type and flags read, Types needs no skip.
                    EXPECT_STREQ("", lReader.FieldReadC());
                    if (lBinary) {
                        // Value types are compared in the binary form alone; the text form is
                        // covered by the read-back below.
                        EXPECT_EQ(lCase.mVersion6, Types(lReader, 0));
                    }
                }
                lReader.FieldReadEnd();
            }
            lReader.FieldReadBlockEnd();
            lReader.FieldReadEnd();

            // Read back over other values: every valued code comes back.
            IVynObject lBack;
            // A fresh reader starts at the top of the file again; lReader has already gone past
            // the block.
            Open(lBack, lOld);
            AllCodes lTarget;
            lTarget.Fill(4);
            // With no owner nothing can be created, so each record has to find its property in the
            // list by name.
            EXPECT_TRUE(lBack.FieldReadPropertiesList(lTarget.mList, nullptr));
            // The codes that Fill gives a value. Code 12 is written but never filled, so it is not
            // compared.
            for (int lCode : {1, 2, 4, 6, 7, 8, 13, 14, 15, 16}) {
                if (lOld && lCode == 16) continue;
                EXPECT_STREQ(lSource.At(lCode)->AsString(), lTarget.At(lCode)->AsString()) << lCode;
            }
            if (lOld) {
                // Not in the older layout: the value read over stays.
                EXPECT_STREQ("True", lTarget.At(16)->AsString());
            }
        }
    }
}

TEST_F(Layer, AnimatableUserAndEnumRecords) {
    KObject* lObject = NewObject();
    // Animatable, its data type an integer one, holding 2.9.
    KProperty* lCount = lObject->CreatePropertyFromType("Count", kPropertyTypeDouble, KDataTypeInteger::DataType, true,
                                                        false, nullptr);
    // The value has a fraction on purpose: stored through the integer data type it comes out as 2,
    // in the record and after reading back.
    lCount->SetDouble(2.9);
    KProperty* lWeight = lObject->CreatePropertyFromType("Weight", kPropertyTypeDouble, KDataTypeNumber::DataType,
                                                         true, true, nullptr);
    lWeight->SetDouble(42.5);
    // A property can be animatable without being animated; the separate flag puts the "+" into the
    // record's flags.
    lWeight->ModifyPropertyFlag(kPropertyFlagAnimated, true);
    KProperty* lChoice = lObject->CreatePropertyFromType("Choice", kPropertyTypeEnum, KDataTypeEnum::DataType, false,
                                                         true, nullptr);
    lChoice->GetEnumStringList(true)->SetText("a~b~c");
    lChoice->SetInteger(1);
    KProperty* lOn = lObject->CreatePropertyFromType("On", kPropertyTypeBool, nullptr, false, false, nullptr);
    lOn->SetInteger(1);
    KProperty* lHidden = lObject->CreatePropertyFromType("Hidden", kPropertyTypeInt, nullptr, false, false, nullptr);
    // Five properties exist, but this one must appear in neither layout, which is why four records
    // are expected below.
    lHidden->ModifyPropertyFlag(kPropertyFlagNotSavable, true);

    for (bool lOld : {false, true}) {
        SCOPED_TRACE(lOld ? "v5" : "v6");
        // Binary, because the value types of some records are checked as well.
        Write(true, lOld, [&](IVynObject& pWriter) { pWriter.FieldWritePropertiesObject(lObject); });
        IVynObject lReader;
        Open(lReader, lOld);
        ASSERT_TRUE(lReader.FieldReadBegin(lOld ? "Properties" : "Properties60"));
        ASSERT_TRUE(lReader.FieldReadBlockBegin());
        if (lOld) {
            // Only plain stored properties; animatable ones travel elsewhere.
            EXPECT_EQ(0, lReader.FieldGetInstanceCount("Count"));
            EXPECT_EQ(0, lReader.FieldGetInstanceCount("Weight"));
            EXPECT_EQ(0, lReader.FieldGetInstanceCount("Hidden"));
            // In the older layout a field holds the bare value under the property's name, with no
            // type or flags before it.
            EXPECT_EQ(1, lReader.FieldReadI("On", 0));
            EXPECT_EQ(1, lReader.FieldReadI("Choice", 0));
        } else {
            ASSERT_EQ(4, lReader.FieldGetInstanceCount("Property"));
            ASSERT_TRUE(lReader.FieldReadBegin("Property", 0));
            EXPECT_STREQ("Count", lReader.FieldReadC());
            EXPECT_STREQ("Integer", lReader.FieldReadC());
            EXPECT_STREQ("A", lReader.FieldReadC());
            // The property stores a double, yet its record follows the data type: an integer, and
            // nothing after it.
            EXPECT_EQ('I', lReader.FieldReadGetType());
            EXPECT_EQ(2, lReader.FieldReadI());
            EXPECT_EQ(0, lReader.FieldReadGetRemain());
            lReader.FieldReadEnd();
            ASSERT_TRUE(lReader.FieldReadBegin("Property", 1));
            EXPECT_STREQ("Weight", lReader.FieldReadC());
            EXPECT_STREQ("Number", lReader.FieldReadC());
            // "A" stands for animatable, "+" for animated and "U" for a user property, joined in
            // this order.
            EXPECT_STREQ("A+U", lReader.FieldReadC());
            EXPECT_EQ(42.5, lReader.FieldReadD());
            // This record goes on past its own value with two more numbers, 0 and 100, where the
            // one for "Count" had ended.
            EXPECT_EQ(0.0, lReader.FieldReadD());
            EXPECT_EQ(100.0, lReader.FieldReadD());
            lReader.FieldReadEnd();
            ASSERT_TRUE(lReader.FieldReadBegin("Property", 2));
            EXPECT_STREQ("Choice", lReader.FieldReadC());
            EXPECT_STREQ("enum", lReader.FieldReadC());
            EXPECT_STREQ("U", lReader.FieldReadC());
            EXPECT_EQ(1, lReader.FieldReadI());
            // The enum's strings travel with the index, as one text joined by "~". Without them a
            // property made from the file could not turn the index into a string.
            EXPECT_STREQ("a~b~c", lReader.FieldReadC());
            EXPECT_EQ(0, lReader.FieldReadGetRemain());
            lReader.FieldReadEnd();
            ASSERT_TRUE(lReader.FieldReadBegin("Property", 3));
            // The skip of 3 passes over name, type and flags and leaves the single integer.
            EXPECT_EQ("I", Types(lReader, 3));
            lReader.FieldReadEnd();
        }
        lReader.FieldReadBlockEnd();
        lReader.FieldReadEnd();
    }

    // Read back into an empty owner: every record creates its property.
    Write(false, false, [&](IVynObject& pWriter) { pWriter.FieldWritePropertiesObject(lObject); });
    IVynObject lReader;
    Open(lReader, false);
    KObject* lCopy = NewObject();
    EXPECT_TRUE(lReader.FieldReadPropertiesObject(lCopy));
    // Hidden was not written, so it cannot come back.
    ASSERT_EQ(4, lCopy->GetPropertyCount());
    KProperty* lNewWeight = lCopy->FindPropertyByName("Weight");
    ASSERT_NE(nullptr, lNewWeight);
    EXPECT_TRUE(lNewWeight->IsAnimatable());
    EXPECT_TRUE(lNewWeight->IsAnimated());
    EXPECT_TRUE(lNewWeight->IsUserProperty());
    // Created from the file as a user property, it counts as permanent; "Count" below, without the
    // user flag, is marked temporary.
    EXPECT_FALSE(lNewWeight->IsTemporary());
    EXPECT_EQ(42.5, lNewWeight->AsDouble());
    KProperty* lNewCount = lCopy->FindPropertyByName("Count");
    EXPECT_TRUE(lNewCount->IsTemporary());
    EXPECT_EQ(2, lNewCount->AsInteger());
    KProperty* lNewChoice = lCopy->FindPropertyByName("Choice");
    ASSERT_NE(nullptr, lNewChoice->GetEnumStringList(false));
    // Index 1 in "a~b~c", counted from 0, is "b": both the index and the string list were
    // restored.
    EXPECT_STREQ("b", lNewChoice->AsString());
    EXPECT_EQ(1, lCopy->FindPropertyByName("On")->AsInteger());
    lCopy->Destroy(0);
    lObject->Destroy(0);
}

// An owner that cannot make animatable properties.
class NoAnimatable : public KObject {
public:
    // Notes each request and refuses the animatable ones, so a test can see both that the reader
    // asked and what it asked for next.
    KProperty* CreatePropertyFromType(char const* pName, kPropertyType pType, KDataType* pDataType, bool pAnimatable,
                                      bool pUser, KProperty* pReference) override {
        // Noted before the refusal, so refused requests are in the list too.
        mAsked.push_back(pAnimatable);
        if (pAnimatable) return nullptr;
        return KObject::CreatePropertyFromType(pName, pType, pDataType, pAnimatable, pUser, pReference);
    }
    std::vector<bool> mAsked;
};

TEST_F(Layer, ReadEdgeCases) {
    // Three blocks written by hand. Each FieldReadPropertiesList call below takes the next block
    // of its layout, so the order here decides which value a call finds.
    Write(false, false, [&](IVynObject& pWriter) {
        // Records: one unknown to the list, one animatable.
        pWriter.FieldWriteBegin("Properties60");
        pWriter.FieldWriteBlockBegin();
        pWriter.FieldWriteBegin("Property");
        pWriter.FieldWriteC("Stranger");
        pWriter.FieldWriteC("double");
        pWriter.FieldWriteC("");
        pWriter.FieldWriteD(9.0);
        pWriter.FieldWriteEnd();
        pWriter.FieldWriteBegin("Property");
        pWriter.FieldWriteC("Size");
        pWriter.FieldWriteC("Number");
        pWriter.FieldWriteC("A");
        pWriter.FieldWriteD(3.5);
        pWriter.FieldWriteEnd();
        pWriter.FieldWriteBlockEnd();
        pWriter.FieldWriteEnd();
        // The older block form: field names are property names.
        pWriter.FieldWriteBegin("Properties60");
        pWriter.FieldWriteBlockBegin();
        // In this form the record starts with the type, as the name is already in the field
        // itself.
        pWriter.FieldWriteBegin("Size");
        pWriter.FieldWriteC("double");
        pWriter.FieldWriteC("");
        pWriter.FieldWriteD(6.25);
        pWriter.FieldWriteEnd();
        pWriter.FieldWriteBlockEnd();
        pWriter.FieldWriteEnd();
        // A version-5 block of a version too old to read.
        pWriter.FieldWriteBegin("Properties");
        pWriter.FieldWriteBlockBegin();
        pWriter.FieldWriteBegin("Version");
        pWriter.FieldWriteI(99);
        pWriter.FieldWriteEnd();
        pWriter.FieldWriteBegin("Size");
        // Distinct from 3.5 and 6.25, so it would show at once if the block were read after all.
        pWriter.FieldWriteD(8.0);
        pWriter.FieldWriteEnd();
        pWriter.FieldWriteBlockEnd();
        pWriter.FieldWriteEnd();
    });
    IVynObject lReader;
    Open(lReader, false);
    KObject* lObject = NewObject();
    KProperty* lSize = lObject->CreatePropertyFromType("Size", kPropertyTypeDouble, nullptr, false, false, nullptr);
    KArrayTemplate<KProperty*> lList;
    lList.Add(lSize);
    // No owner: the unknown record is skipped, the next one read.
    EXPECT_TRUE(lReader.FieldReadPropertiesList(lList, nullptr));
    // 3.5 comes from the second record, so skipping "Stranger" left the reader in step with the
    // block.
    EXPECT_EQ(3.5, lSize->AsDouble());
    // Just the "Size" made above: without an owner nothing is created.
    EXPECT_EQ(1, lObject->GetPropertyCount());
    // The second "Properties60" block, in the form named by its fields.
    EXPECT_TRUE(lReader.FieldReadPropertiesList(lList, nullptr));
    EXPECT_EQ(6.25, lSize->AsDouble());
    // The flag also takes effect on an open reader: the next call looks for "Properties" instead
    // of "Properties60".
    lReader.SetIsBeforeVersion6(true);
    EXPECT_TRUE(lReader.FieldReadPropertiesList(lList, nullptr));
    // Still the value of the block before; the block of version 99 left the property alone, and
    // the call returned true all the same.
    EXPECT_EQ(6.25, lSize->AsDouble());
    // Nothing left to read: still true.
    EXPECT_TRUE(lReader.FieldReadPropertiesList(lList, nullptr));
    lObject->Destroy(0);

    // 'A' for a property the owner cannot create as animatable.
    IVynObject lAgain;
    Open(lAgain, false);
    NoAnimatable* lOwner = new NoAnimatable;
    // With an empty list every record has to go through the owner.
    KArrayTemplate<KProperty*> lEmpty;
    lAgain.FieldReadPropertiesList(lEmpty, lOwner);
    // "Stranger" asks once, not animatable. "Size" asks for an animatable property, is refused and
    // asks again without, which gives false, true, false.
    EXPECT_EQ((std::vector<bool>{false, true, false}), lOwner->mAsked);
    KProperty* lCreated = lOwner->FindPropertyByName("Size");
    ASSERT_NE(nullptr, lCreated);
    EXPECT_FALSE(lCreated->IsAnimatable());
    // Falling back to a plain property does not lose the record's value.
    EXPECT_EQ(3.5, lCreated->AsDouble());
    EXPECT_TRUE(lCreated->IsTemporary());
    EXPECT_EQ(9.0, lOwner->FindPropertyByName("Stranger")->AsDouble());
    lOwner->Destroy(0);
}

// Records find their property whatever the list's order; of two properties
// of one name the first is read; a record of an unknown name creates the
// property once, and a later record of that name reads into it.
TEST_F(Layer, RecordsFindTheFirstPropertyOfTheirName) {
    // Writes one version-6 record in the order the reader expects: name, type, flags, value.
    auto lRecord = [](IVynObject& pWriter, char const* pName, double pValue) {
        pWriter.FieldWriteBegin("Property");
        pWriter.FieldWriteC(pName);
        pWriter.FieldWriteC("double");
        pWriter.FieldWriteC("");
        pWriter.FieldWriteD(pValue);
        pWriter.FieldWriteEnd();
    };
    Write(false, false, [&](IVynObject& pWriter) {
        pWriter.FieldWriteBegin("Properties60");
        pWriter.FieldWriteBlockBegin();
        lRecord(pWriter, "Alpha", 1.0);
        lRecord(pWriter, "Zulu", 3.0);
        lRecord(pWriter, "Fresh", 4.0);
        // The second "Fresh" must find the property that the first one had created, although the
        // caller's list did not hold it.
        lRecord(pWriter, "Fresh", 5.0);
        lRecord(pWriter, "Mike", 6.0);
        // Right after "Mike" the list holds the second "Twin".
        lRecord(pWriter, "Twin", 2.0);
        pWriter.FieldWriteBlockEnd();
        pWriter.FieldWriteEnd();
    });
    IVynObject lReader;
    Open(lReader, false);
    KObject* lObject = NewObject();
    // The second "Twin" belongs to another object, so both keep the name.
    KObject* lOther = NewObject();
    KArrayTemplate<KProperty*> lList;
    KProperty* lTwins[2] = {};
    for (char const* lName : {"Zulu", "Twin", "Mike", "Twin", "Alpha"}) {
        // The first "Twin" goes to lObject. Once lTwins[0] is set, the next one goes to lOther, so
        // one list can hold two properties of equal name.
        KObject* lOwner = lTwins[0] && strcmp(lName, "Twin") == 0 ? lOther : lObject;
        KProperty* lProperty = lOwner->CreatePropertyFromType(lName, kPropertyTypeDouble, nullptr, false, false, nullptr);
        ASSERT_NE(nullptr, lProperty);
        if (strcmp(lName, "Twin") == 0) lTwins[lTwins[0] ? 1 : 0] = lProperty;
        lList.Add(lProperty);
    }
    ASSERT_NE(lTwins[0], lTwins[1]);
    ASSERT_STREQ("Twin", lTwins[1]->GetPropertyName());
    ASSERT_TRUE(lReader.FieldReadPropertiesList(lList, lObject));
    // The list runs Zulu, Twin, Mike, Twin, Alpha, so index 4 is Alpha, written first but listed
    // last.
    EXPECT_EQ(1.0, lList[4]->AsDouble());
    // A search that simply went on from where "Mike" was found would reach index 3, the second
    // "Twin". The value has to land in index 1.
    EXPECT_EQ(2.0, lTwins[0]->AsDouble());
    // Never written to, so it keeps its starting value.
    EXPECT_EQ(0.0, lTwins[1]->AsDouble());
    EXPECT_EQ(3.0, lList[0]->AsDouble());
    EXPECT_EQ(6.0, lList[2]->AsDouble());
    // One property made for both "Fresh" records, holding the last value.
    EXPECT_EQ(5, lObject->GetPropertyCount());
    KProperty* lFresh = lObject->FindPropertyByName("Fresh");
    ASSERT_NE(nullptr, lFresh);
    EXPECT_EQ(5.0, lFresh->AsDouble());
    EXPECT_TRUE(lFresh->IsTemporary());
    lObject->Destroy(0);
    lOther->Destroy(0);
}

// ---------------------------------------------------------------------------
// References and generic objects

class Storable : public KObject, public IVynStorable {
public:
    explicit Storable(char const* pName) : KObject(pName, HdlKEntity()), mName(pName) {}
    // The cast comes before the conversion to void*, since the IVynStorable part may lie at
    // another address within the object. The caller casts the pointer straight back to that
    // interface.
    void* IQuery(unsigned long pId, int pParam) override {
        if (pId == IVynStorable::kInterfaceId) return static_cast<IVynStorable*>(this);
        return KObject::IQuery(pId, pParam);
    }
    void Destroy(int pLocal) override {
        // Counted so that a test can tell when the layer itself destroys an object.
        ++sDestroyed;
        KObject::Destroy(pLocal);
    }
    IKObject* Root() { return static_cast<KObject*>(this); }
    char const* GetStorableObjectName() override { return mName; }
    // Field and type name together pick the creator on reading: "Thing" and "Box" match the entry
    // "VynStorable/Thing" with "Box" registered in Generic::SetUp.
    char const* GetStorableFieldName() override { return "Thing"; }
    char const* GetStorableTypeName() override { return "Box"; }
    bool Store(IVynObject* pLayer, int pStage) override {
        // Writing the stage lets a reader see which stage the layer passed to Store.
        pLayer->FieldWriteBegin("Stage");
        pLayer->FieldWriteI(pStage);
        pLayer->FieldWriteEnd();
        return true;
    }
    bool Retrieve(IVynObject* pLayer, int pStage) override {
        mRetrieved.push_back(pStage);
        // The object's block is open at this point, so the field is found inside it; -1 would mean
        // it was missing.
        mStage = pLayer->FieldReadI("Stage", -1);
        return sRetrieveSucceeds;
    }
    KString mName;
    std::vector<int> mRetrieved;
    int mStage = 0;
    static int sDestroyed;
    // Static, because the layer creates the objects on reading and a test has no instance to set
    // beforehand.
    static bool sRetrieveSucceeds;
    static int sCreated;
};
int Storable::sDestroyed = 0;
bool Storable::sRetrieveSucceeds = true;
int Storable::sCreated = 0;

// The result leaves by way of KObject, so a test going back to Storable has to take the same way:
// first to KObject, then to Storable.
IKObject* CreateStorable(IKObject*, char const* pName, void*) {
    ++Storable::sCreated;
    return static_cast<KObject*>(new Storable(pName));
}

struct Generic : Layer {
    void SetUp() override {
        // The object registry is shared, so the entries are made for each test and cleared in
        // TearDown.
        Object_Register("VynStorable/Thing", "Box", "", CreateStorable, true, "", HdlKObject());
        // The fallback for the "Model" field when the type in the file has no creator.
        Object_Register("VynStorable/Model", "Null", "", CreateStorable, true, "", HdlKObject());
        // An entry outside the storable group. It works as a bait: were a type name such as
        // "../Plugins/Box" followed, an object would be made and counted.
        Object_Register("Plugins", "Box", "", CreateStorable, true, "", HdlKObject());
        // The counters are static and would otherwise carry over from the test before.
        Storable::sCreated = Storable::sDestroyed = 0;
        Storable::sRetrieveSucceeds = true;
    }
    void TearDown() override { Object_UnregisterAll(); }
};

TEST_F(Generic, WriteThenReadStorableObjectsAndReferences) {
    Storable* lBox = new Storable("Crate");
    KObject* lPlain = NewObject();
    Write(true, false, [&](IVynObject& pWriter) {
        // A plain KObject does not offer the storable interface, so the layer declines it.
        EXPECT_FALSE(pWriter.FieldWriteObject(lPlain));
        EXPECT_TRUE(pWriter.FieldWriteObject(lBox->Root()));
        pWriter.FieldWriteObjectReference("Ref", lBox->Root());
        pWriter.FieldWriteObjectReference("None", nullptr);
    });
    IVynObject lReader;
    Open(lReader, false);
    // Starts as the opposite of the expected answer, so a flag left untouched would fail the
    // check.
    bool lFound = true;
    char lName[64];
    IKObject* lRead = lReader.FieldReadBeginObject("Thing", lName, sizeof lName, 5, &lFound);
    ASSERT_NE(nullptr, lRead);
    EXPECT_FALSE(lFound);
    EXPECT_STREQ("Crate", lName);
    // Goes through KObject, the way CreateStorable handed the object out.
    Storable* lCopy = static_cast<Storable*>(static_cast<KObject*>(lRead));
    EXPECT_EQ(std::vector<int>{5}, lCopy->mRetrieved);
    // Two different stages meet here: 5 was passed in by this test and reached Retrieve, while 3
    // is what the layer gave to Store when writing.
    EXPECT_EQ(3, lCopy->mStage);
    // FieldReadBeginObject leaves the object's block open on success, so each one needs this call
    // before reading goes on.
    lReader.FieldReadEndObject();
    EXPECT_EQ(lRead, lReader.ObjectFetch("Crate"));
    ASSERT_NE(nullptr, lReader.GetPersisted("Crate"));
    // The reference finds its object through the registry, so the object has to be read before the
    // reference to it.
    EXPECT_EQ(lRead, lReader.FieldReadObjectReference("Ref"));
    EXPECT_EQ(nullptr, lReader.FieldReadObjectReference("None"));

    // Read again with a look-up: the registered object, block left open.
    lReader.FieldReadResetPosition();
    IKObject* lAgain = lReader.FieldReadBeginObject("Thing", 6, &lFound);
    EXPECT_TRUE(lFound);
    EXPECT_EQ(lRead, lAgain);
    // Nothing new was created, so the caller reads the fields itself from the open block.
    EXPECT_EQ(3, lReader.FieldReadI("Stage", -1));
    lReader.FieldReadEndObject();
    // Both reads together ran the creator once.
    EXPECT_EQ(1, Storable::sCreated);
    lRead->Destroy(0);
    lPlain->Destroy(0);
    lBox->Destroy(0);
}

TEST_F(Generic, NameCopiesAreBoundedForEverySize) {
    std::string const lLong(300, 'n');
    Storable* lBox = new Storable(lLong.c_str());
    Write(false, false, [&](IVynObject& pWriter) { pWriter.FieldWriteObject(lBox->Root()); });
    // With 0 nothing may be written, with 1 just the terminator, with 16 fifteen characters and
    // the terminator; 400 holds all 300.
    for (int lSize : {0, 1, 2, 16, 400}) {
        SCOPED_TRACE(lSize);
        IVynObject lReader;
        Open(lReader, false);
        // The eight extra bytes act as a fence: they start as '#' and must still be '#'
        // afterwards.
        std::vector<char> lOut(static_cast<size_t>(lSize) + 8, '#');
        IKObject* lRead = lReader.FieldReadBeginObject("Thing", lOut.data(), lSize, 1, nullptr);
        ASSERT_NE(nullptr, lRead);
        lReader.FieldReadEndObject();
        std::string const lFull = lLong;
        // A size of 0 leaves no terminator, so the buffer cannot be read as a string then.
        if (lSize > 0) {
            size_t lKept = std::min(lFull.size(), static_cast<size_t>(lSize - 1));
            EXPECT_EQ(lFull.substr(0, lKept), std::string(lOut.data()));
        }
        for (size_t i = static_cast<size_t>(lSize); i < lOut.size(); ++i) ASSERT_EQ('#', lOut[i]) << i;
        lRead->Destroy(0);
    }
    // A null buffer with a size is ignored too.
    IVynObject lReader;
    Open(lReader, false);
    IKObject* lRead = lReader.FieldReadBeginObject("Thing", nullptr, 10, 1, nullptr);
    ASSERT_NE(nullptr, lRead);
    lRead->Destroy(0);
    lBox->Destroy(0);
}

TEST_F(Generic, FileTypesReachOnlyTheStorableGroup) {
    // Type names from the file, each written as an object of field "Thing".
    char const* const kTypes[] = {"Box", "../Plugins/Box", "Plugins/Box", "Missing", "", "Box\x01"};
    Write(false, false, [&](IVynObject& pWriter) {
        for (char const* lType : kTypes) {
            pWriter.FieldWriteObjectBegin("Thing", "Thing::X", lType);
            pWriter.FieldWriteObjectEnd();
        }
    });
    IVynObject lReader;
    Open(lReader, false);
    std::vector<bool> lMade;
    for (size_t i = 0; i < sizeof kTypes / sizeof kTypes[0]; ++i) {
        // Each call goes on to the next "Thing" field, whether or not the one before gave an
        // object.
        IKObject* lRead = lReader.FieldReadBeginObject("Thing", 1);
        lMade.push_back(lRead != nullptr);
        // After a null there is no open block, so the closing call belongs to the successful case
        // alone.
        if (lRead) {
            lReader.FieldReadEndObject();
            lRead->Destroy(0);
        }
    }
    EXPECT_EQ((std::vector<bool>{true, false, false, false, false, false}), lMade);
    // The refused types were stopped before the creator ran, not created and then thrown away.
    EXPECT_EQ(1, Storable::sCreated);
    // A field name of the caller's that leaves the group is refused as well.
    lReader.FieldReadResetPosition();
    EXPECT_EQ(nullptr, lReader.FieldReadBeginObject("../Plugins", 1));
    EXPECT_EQ(1, Storable::sCreated);
}

TEST_F(Generic, FailedRetrieveDestroysTheObject) {
    Storable* lBox = new Storable("Crate");
    Write(true, false, [&](IVynObject& pWriter) {
        pWriter.FieldWriteObject(lBox->Root());
        // "Mesh" has no entry for this field, so reading has to fall back on the "Null" type.
        pWriter.FieldWriteObjectBegin("Model", "Model::Cube", "Mesh");
        pWriter.FieldWriteObjectEnd();
    });
    // Set after writing, as it concerns just the objects that the reader will create.
    Storable::sRetrieveSucceeds = false;
    IVynObject lReader;
    Open(lReader, false);
    EXPECT_EQ(nullptr, lReader.FieldReadBeginObject("Thing", 1));
    // The layer made the object, so it is also the layer that must destroy it when Retrieve fails;
    // the caller gets no pointer to do so.
    EXPECT_EQ(1, Storable::sDestroyed);
    EXPECT_EQ(nullptr, lReader.ObjectFetch("Crate"));
    // Models fall back on a null object, registered without retrieval.
    IKObject* lNull = lReader.FieldReadBeginObjectWithDuplicate("Model", 1, nullptr);
    ASSERT_NE(nullptr, lNull);
    EXPECT_EQ(lNull, lReader.ObjectFetch("Model::Cube"));
    lReader.FieldReadEndObject();

    // With a duplicate asked for: the registered object is handed out and
    // unregistered.
    Storable::sRetrieveSucceeds = true;
    lReader.FieldReadResetPosition();
    IKObject* lDuplicate = nullptr;
    IKObject* lThing = lReader.FieldReadBeginObjectWithDuplicate("Thing", 2, &lDuplicate);
    ASSERT_NE(nullptr, lThing);
    // The failed object from before was never registered, so this first successful read meets no
    // duplicate.
    EXPECT_EQ(nullptr, lDuplicate);
    lReader.FieldReadEndObject();
    lReader.FieldReadResetPosition();
    // Now "Crate" is taken by lThing. The layer gives that object back as the duplicate, frees the
    // name and registers the newly made one under it.
    IKObject* lSecond = lReader.FieldReadBeginObjectWithDuplicate("Thing", 2, &lDuplicate);
    EXPECT_EQ(lThing, lDuplicate);
    EXPECT_EQ(lSecond, lReader.ObjectFetch("Crate"));
    lReader.FieldReadEndObject();
    // Both objects are the caller's from here on, the one replaced and its successor.
    lSecond->Destroy(0);
    lThing->Destroy(0);
    lNull->Destroy(0);
    lBox->Destroy(0);
}

TEST_F(Generic, CleanupRunsOnlyInTheOlderLayout) {
    Storable* lBox = new Storable("Crate");
    IVynObject lLayer;
    // With the version-6 flag in force the request is dropped, so the count stays 0.
    lLayer.AddToCleanupCallback(lBox);
    EXPECT_EQ(0, lLayer.GetCleanupCount());
    lLayer.SetIsBeforeVersion6(true);
    lLayer.AddToCleanupCallback(lBox);
    lLayer.DoCleanupCallback();
    // One call to Retrieve, with the stage number that marks the cleanup.
    EXPECT_EQ(std::vector<int>{8}, lBox->mRetrieved);
    lBox->Destroy(0);
}

// ---------------------------------------------------------------------------
// Extracted media

TEST_F(Layer, ExtractedMediaGoToTheTemporaryFileManager) {
    std::string lMedia = mDir.File("tex.png");
    ASSERT_TRUE(vyntest::WriteText(lMedia, "PNGDATA"));
    Write(true, false, [&](IVynObject& pWriter) {
        pWriter.FieldWriteBegin("Media");
        pWriter.FieldWriteC(lMedia.c_str());
        // The file's bytes go into the same field, right after its name, and have to be read in
        // that order.
        EXPECT_TRUE(pWriter.FieldWriteEmbeddedFile(lMedia.c_str(), ""));
        pWriter.FieldWriteEnd();
    });
    std::string lOut = mDir.File("out");
    KTemporaryFileManager* lManager = GetTempFileManager();
    // The manager is shared by the whole process; clearing it first makes the counts below those
    // of this test.
    lManager->CleanAllFile();
    for (int lRound = 0; lRound < 2; ++lRound) {
        IVynObject lReader;
        Open(lReader, false);
        ASSERT_TRUE(lReader.FieldReadBegin("Media"));
        KString lName = lReader.FieldReadC();
        KString lRelative = lName;
        // Preset to the opposite of what each round expects: false in round 0, where a file is
        // written, and true in round 1, where none is.
        bool lWritten = lRound == 0 ? false : true;
        ASSERT_TRUE(lReader.FieldReadEmbeddedFile(lName, lRelative, lOut.c_str(), &lWritten));
        // Created by the first read only; the second finds it there.
        EXPECT_EQ(lRound == 0, lWritten);
        // Still one after the second round: the same path is not listed twice.
        ASSERT_EQ(1, lManager->GetFileCount());
        // The read replaced the name from the record with the path of the extracted file.
        EXPECT_STREQ(lName, lManager->GetFilePath(0));
        EXPECT_TRUE(lManager->GetFileDelete(0));
    }
    // With the override off, CleanAllFile really deletes. It is turned on again afterwards, as the
    // manager outlives this test.
    lManager->SetKeepAllFileOverride(false);
    // Copied before the clean-up, which empties the list the path comes from.
    std::string lExtracted = lManager->GetFilePath(0).ToChars();
    lManager->CleanAllFile();
    lManager->SetKeepAllFileOverride(true);
    EXPECT_FALSE(FileExist(lExtracted.c_str()));
    // The file that was embedded is not the manager's and has to survive.
    EXPECT_TRUE(FileExist(lMedia.c_str()));
}

TEST_F(Layer, MediaWithoutADirectoryGoToAPrivateOneAndLeaveWithIt) {
    std::string lMedia = mDir.File("img.tif");
    ASSERT_TRUE(vyntest::WriteText(lMedia, "TIFFDATA"));
    Write(true, false, [&](IVynObject& pWriter) {
        pWriter.FieldWriteBegin("Media");
        pWriter.FieldWriteC("img.tif");
        EXPECT_TRUE(pWriter.FieldWriteEmbeddedFile(lMedia.c_str(), ""));
        pWriter.FieldWriteEnd();
    });
    std::vector<uint8_t> lBytes = vyntest::ReadBytes(mPath);
    // Taken before the zero byte is added, so the size passed on covers the project's bytes alone
    // while the buffer ends in a zero.
    size_t const lSize = lBytes.size();
    lBytes.push_back(0);
    std::string const lTemp = mDir.File("tmp");
    mkdir(lTemp.c_str(), 0700);
    char const* lOldTemp = getenv("TMPDIR");
    // A copy, since setenv may invalidate the pointer from getenv. Afterwards lOldTemp serves only
    // to tell whether the variable was set at all.
    std::string const lSaved = lOldTemp ? lOldTemp : "";
    setenv("TMPDIR", lTemp.c_str(), 1);
    KTemporaryFileManager* lManager = GetTempFileManager();
    lManager->CleanAllFile();
    {
        // Read from memory: no file of its own, so no media directory beside it.
        IVynObject lReader;
        ASSERT_TRUE(lReader.ProjectOpen(lBytes.data(), static_cast<unsigned int>(lSize), false, true, nullptr));
        ASSERT_TRUE(lReader.FieldReadBegin("Media"));
        KString lName = lReader.FieldReadC();
        KString lRelative = lName;
        bool lWritten = false;
        // With no directory given and no project file to sit beside, the layer has to choose a
        // place below TMPDIR.
        ASSERT_TRUE(lReader.FieldReadEmbeddedFile(lName, lRelative, nullptr, &lWritten));
        EXPECT_TRUE(lWritten);
        std::string lPath(lName.ToChars());
        // Position 0 means that the path starts with the temporary directory, slash included, so a
        // sibling such as "tmpx" would not pass.
        EXPECT_EQ(0u, lPath.find(lTemp + "/"));
        struct stat lInfo;
        // The part before the last slash is the directory made for the media, not TMPDIR itself.
        ASSERT_EQ(0, stat(lPath.substr(0, lPath.rfind('/')).c_str(), &lInfo));
        // The mask keeps the permission bits: the owner has full access, group and others none.
        EXPECT_EQ(0700u, lInfo.st_mode & 0777u);
        EXPECT_EQ("TIFFDATA", vyntest::ReadText(lPath));
        ASSERT_EQ(1, lManager->GetFileCount());
        EXPECT_TRUE(lManager->GetFileDelete(0));
        lManager->SetKeepAllFileOverride(false);
        lManager->CleanAllFile();
        lManager->SetKeepAllFileOverride(true);
        EXPECT_FALSE(FileExist(lPath.c_str()));
        // The directory was made for this one extraction, so it has to go along with its file.
        EXPECT_FALSE(KDirectoryExist(lPath.substr(0, lPath.rfind('/')).c_str()));
    }
    // A variable that was not set before is removed again, not left as an empty string, which
    // other code could take for a value.
    if (lOldTemp)
        setenv("TMPDIR", lSaved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_TRUE(FileExist(lMedia.c_str()));
}

}  // namespace
