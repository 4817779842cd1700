/*
 * Tests how KObjectSet lists, removes and adds its members by class. The fixture fills one set
 * with a plain KObject, a SetShape, a SetBox derived from SetShape, and a bare KPlug. Tests turn
 * the set's contents into a comma-separated string of names, so one comparison covers both
 * membership and order.
 */
#include "object/kobjectset.h"

#include <gtest/gtest.h>

#include <string>

#include "object/kobjectlist.h"

class SetShape : public KObject {
    KCLASSID_DECLARE(SetShape)
};
KCLASSID_IMPLEMENT(SetShape, KObject, "SetShape", -1)

class SetBox : public SetShape {
    KCLASSID_DECLARE(SetBox)
};
KCLASSID_IMPLEMENT(SetBox, SetShape, "SetBox", -1)

namespace {

class ObjectSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSet = new KObjectSet;
        mPlain = Add(new KObject, "plain");
        mShape = Add(new SetShape, "shape");
        mBox = Add(new SetBox, "box");
        mSet->ConnectSrc(new KPlug);  // a member that is not an object
        // The three objects took sources 0 to 2, so the plug is at 3; connecting another member
        // earlier in SetUp would shift this index.
        mLoosePlug = mSet->GetSrc(3);
    }
    void TearDown() override {
        // The set goes first; its members outlive it and are destroyed one by one.
        mSet->Destroy(0);
        for (KObject* lObject : {mPlain, mShape, mBox}) lObject->Destroy(0);
        mLoosePlug->Destroy(0);
    }
    KObject* Add(KObject* pObject, char const* pName) {
        pObject->SetObjectName(pName);
        EXPECT_TRUE(mSet->ConnectSrc(pObject));
        return pObject;
    }
    static std::string Names(KObjectList& pList) {
        std::string lText;
        for (int i = 0; i < pList.GetCount(); ++i) {
            KObject* lObject = pList.InternalGet(i).Get();
            lText += lText.empty() ? "" : ",";
            // A handle whose object is gone shows as "-" instead of being skipped, so a dead entry
            // would fail the comparison.
            lText += lObject ? lObject->GetObjectName() : "-";
        }
        return lText;
    }
    std::string Members() {
        KObjectList lList;
        // Class id -1 lists every KObject member; the loose plug is left out.
        mSet->ListObjects(lList, -1);
        return Names(lList);
    }

    KObjectSet* mSet = nullptr;
    KObject* mPlain = nullptr;
    KObject* mShape = nullptr;
    KObject* mBox = nullptr;
    KPlug* mLoosePlug = nullptr;
};

TEST_F(ObjectSetTest, ListsMembersByClass) {
    struct Case {
        int mClassId;
        bool mExact;
        char const* mNames;
    };
    Case const lCases[] = {
        {-1, false, "plain,shape,box"},
        {KPlug::ClassId, false, "plain,shape,box"},
        {SetShape::StaticClassId(), false, "shape,box"},
        {SetShape::StaticClassId(), true, "shape"},
        {SetBox::StaticClassId(), false, "box"},
        {KObject::StaticClassId(), true, "plain"},
        // An id no class was given selects nobody.
        {123456, false, ""},
        {123456, true, ""},
    };
    for (Case const& lCase : lCases) {
        KObjectList lList;
        if (lCase.mExact)
            mSet->ListObjectsOfExactClassId(lList, lCase.mClassId);
        else
            mSet->ListObjects(lList, lCase.mClassId);
        EXPECT_EQ(Names(lList), lCase.mNames) << lCase.mClassId << " " << lCase.mExact;
    }
}

TEST_F(ObjectSetTest, RemovesMembersByClass) {
    mSet->Remove(123456);
    mSet->RemoveExactClassId(123456);
    EXPECT_EQ(Members(), "plain,shape,box");
    mSet->RemoveExactClassId(SetShape::StaticClassId());
    EXPECT_EQ(Members(), "plain,box");
    // The exact removal above left box, whose class only derives from SetShape; this one takes
    // derived classes too.
    mSet->Remove(SetShape::StaticClassId());
    EXPECT_EQ(Members(), "plain");
    // plain and the loose plug, which Members() does not show.
    EXPECT_EQ(mSet->GetSrcCount(), 2);
    mSet->Clear();
    EXPECT_EQ(mSet->GetSrcCount(), 0);
    EXPECT_EQ(mBox->GetDstCount(), 0);
}

TEST_F(ObjectSetTest, AddsLiveObjectsOfAList) {
    mSet->Clear();
    KObject* lGone = new KObject;
    KObjectList lList;
    lList.Add(HdlKObject(mBox));
    lList.Add(HdlKObject(lGone));
    lList.Add(HdlKObject(mPlain));
    // Destroyed while the list still holds its handle, so AddObjectList meets a dead entry and
    // must skip it.
    lGone->Destroy(0);
    mSet->AddObjectList(lList);
    EXPECT_EQ(Members(), "box,plain");
    EXPECT_EQ(mSet->IQuery(IPWObjectHolder::kInterfaceId, 0), static_cast<IPWObjectHolder*>(mSet));
}

}  // namespace
