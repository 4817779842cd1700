/*
 * Tests two containers: a holder with numbered slots for objects that it may own, and a plug list
 * that reads its connections by index and class. The holder destroys owned objects when it ends
 * itself, so the tests put it in an inner scope and read the destruction counters afterwards.
 */
#include "object/kpwobjectholder.h"

#include <gtest/gtest.h>

#include "object/kpluglist.h"

namespace {

// Counts its destructions; IQuery answers nothing.
class CountedObject : public IKObject {
public:
    explicit CountedObject(int* pDestroyed) : mDestroyed(pDestroyed) {}
    void* IQuery(unsigned long, int) override { return nullptr; }
    // Counts without deleting, so the objects can sit on the stack and a second call would show up
    // as 2.
    void Destroy(int) override { ++*mDestroyed; }

private:
    int* mDestroyed;
};

TEST(KPWObjectHolderTest, EmptyHolderHoldsNothing) {
    KPWObjectHolder lHolder;
    // The valid slots are 0 to 6; -1 and 7 lie just outside and read as null too.
    for (int i = -1; i <= 7; ++i) EXPECT_EQ(lHolder.GetPWObject(i), nullptr) << i;
}

TEST(KPWObjectHolderTest, DestroysOnlyOwnedSlots) {
    int lOwned = 0;
    int lBorrowed = 0;
    CountedObject lA(&lOwned);
    CountedObject lB(&lBorrowed);
    {
        KPWObjectHolder lHolder;
        EXPECT_TRUE(lHolder.SetPWObject(&lA, 2, true));
        EXPECT_TRUE(lHolder.SetPWObject(&lB, 3, false));
        EXPECT_EQ(lHolder.GetPWObject(2), &lA);
        EXPECT_EQ(lHolder.GetPWObject(3), &lB);
        EXPECT_EQ(lHolder.GetPWObject(0), nullptr);
        EXPECT_TRUE(lHolder.IsPWObjectOwned(2));
        EXPECT_FALSE(lHolder.IsPWObjectOwned(3));
    }
    EXPECT_EQ(lOwned, 1);
    EXPECT_EQ(lBorrowed, 0);
}

TEST(KPWObjectHolderTest, OverwriteDoesNotDestroyThePrevious) {
    int lFirst = 0;
    int lSecond = 0;
    CountedObject lA(&lFirst);
    CountedObject lB(&lSecond);
    {
        KPWObjectHolder lHolder;
        lHolder.SetPWObject(&lA, 0, true);
        // Refilling a slot drops the old pointer without destroying it, even when it was owned, so
        // from here on lA is the caller's to destroy.
        lHolder.SetPWObject(&lB, 0, true);
        EXPECT_EQ(lFirst, 0);
    }
    EXPECT_EQ(lFirst, 0);
    EXPECT_EQ(lSecond, 1);
}

TEST(KPWObjectHolderTest, SlotsOutsideTheRangeAreRefused) {
    int lDestroyed = 0;
    CountedObject lA(&lDestroyed);
    {
        KPWObjectHolder lHolder;
        for (int lSlot : {-1, 7, 100, -100000}) {
            EXPECT_FALSE(lHolder.SetPWObject(&lA, lSlot, true)) << lSlot;
            EXPECT_EQ(lHolder.GetPWObject(lSlot), nullptr) << lSlot;
        }
        EXPECT_TRUE(lHolder.SetPWObject(&lA, 6, false));
        EXPECT_EQ(lHolder.GetPWObject(6), &lA);
    }
    EXPECT_EQ(lDestroyed, 0);
}

TEST(KPlugListTest, ClassIdentityAndTypedGet) {
    KPlugListTemplate<KPlug>* lList = new KPlugListTemplate<KPlug>;
    EXPECT_TRUE(lList->Is(KPlugList::StaticClassId()));
    EXPECT_TRUE(lList->Is(KPlug::ClassId));
    EXPECT_STREQ(lList->GetClassIdName(), "KPlugList");
    EXPECT_EQ(lList->GetClassGroupId(), KPlug::ClassGroupId);

    KPlug* lSrc = new KPlug;
    KPlug* lDst = new KPlug;
    ASSERT_TRUE(lList->ConnectSrc(lSrc));
    ASSERT_TRUE(lList->ConnectDst(lDst));
    // Sources come first in the index and destinations follow: with one of each, lSrc is 0 and
    // lDst is 1.
    EXPECT_EQ(lList->Get(0), lSrc);
    EXPECT_EQ(lList->Get(1), lDst);
    EXPECT_EQ(lList->Get(2), nullptr);
    EXPECT_EQ(lList->Get(-1), nullptr);
    // Class id -1 sets no filter.
    EXPECT_EQ(lList->Get(0, -1), lSrc);
    // The sub-plug of the KPlugList class holds nothing of that class.
    EXPECT_EQ(lList->Get(0, KPlugList::StaticClassId()), nullptr);
    // An id no class was given selects nothing, not every entry.
    EXPECT_EQ(lList->Get(0, 123456), nullptr);

    lSrc->Destroy(0);
    EXPECT_EQ(lList->Get(1), nullptr);  // the destination moved to index 0
    EXPECT_EQ(lList->Get(0), lDst);
    lDst->Destroy(0);
    lList->Destroy(0);
}

}  // namespace
