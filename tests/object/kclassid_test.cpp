/*
 * Checks the class registry: how classes get ids and names, how Is follows the chain of parents,
 * how filters match, and what a counted start and stop does to the tables. The registry is shared
 * by the whole process, so automatic ids are compared with a lower bound or with each other, not
 * with fixed numbers. Tests that shut it down do so in a child process, where the loss of the
 * tables cannot reach the other tests.
 */
#include "object/kclassid.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "kernel/base/kbaselib.h"
#include "object/kclassidfilter.h"
#include "object/kdataplug.h"
#include "object/khdlmanager.h"
#include "object/kplug.h"

// A class registered with the same macros other files use.
class KTestPlug : public KDataPlug {
    KCLASSID_DECLARE(KTestPlug)
};
// The -1 asks for an automatic id. The tests expect such ids to be 3 or more, above KPlug's fixed
// 2.
KCLASSID_IMPLEMENT(KTestPlug, KDataPlug, "KTestPlug", -1)

namespace {

// Name look-ups ignore case, and an unknown or null name gives 0. Look-ups by id give null outside
// the table, except that -1 has an entry of its own named None.
TEST(ClassRegistry, FixedAndAutomaticIdsAndNames) {
    EXPECT_EQ(KPlug::ClassId, 2);
    EXPECT_EQ(KPlug_GetClassId("KPlug"), 2);
    EXPECT_EQ(KPlug_GetClassId("kplug"), 2);
    EXPECT_EQ(KPlug_GetClassId("KComponent"), 0);
    EXPECT_EQ(KPlug_GetClassId(nullptr), 0);
    int const lIds[] = {KDataPlug::StaticClassId(), KPlugFilter::StaticClassId(), KClassIdFilter::StaticClassId(),
                        KTestPlug::StaticClassId()};
    for (int lId : lIds) EXPECT_GE(lId, 3);
    EXPECT_EQ(KPlug_GetClassId("KTESTPLUG"), KTestPlug::ClassId);
    EXPECT_EQ(KPlug_GetClassId("kclassidfilter"), KClassIdFilter::ClassId);
    KClassDefinition* lDefinition = KPlug_GetClassDefinition(KTestPlug::ClassId);
    ASSERT_EQ(lDefinition, &KTestPlug::ClassDefinition);
    EXPECT_STREQ(lDefinition->mName, "KTestPlug");
    EXPECT_EQ(lDefinition->mParent, &KDataPlug::ClassDefinition);
    EXPECT_EQ(KPlug_GetClassDefinition(100000), nullptr);
    EXPECT_EQ(KPlug_GetClassDefinition(-7), nullptr);
    ASSERT_NE(KPlug_GetClassDefinition(-1), nullptr);
    EXPECT_STREQ(KPlug_GetClassDefinition(-1)->mName, "None");
    // An id registered this way can be found by name but has no class definition behind it.
    int const lSdk = KPlug_RegisterSDKClassId("KSdkThing");
    EXPECT_EQ(KPlug_GetClassId("ksdkthing"), lSdk);
    EXPECT_EQ(KPlug_GetClassDefinition(lSdk), nullptr);
    EXPECT_EQ(KPlug_RegisterClassGroupId("g", 7), 7);
    // An explicit group id comes back unchanged, while -1 hands out the next number, so the
    // following request gets lGroup + 1.
    int const lGroup = KPlug_RegisterClassGroupId("g", -1);
    EXPECT_GE(lGroup, 3);
    EXPECT_EQ(KPlug_RegisterClassGroupId("h", -1), lGroup + 1);
}

// The chain is KTestPlug, KDataPlug, KPlug, and Is accepts the id of each link. KPlugFilter lies
// on another branch, and 1, 0 and -1 match no link.
TEST(ClassRegistry, IsWalksTheClassChain) {
    KTestPlug lPlug;
    struct Case {
        int mId;
        bool mIs;
    };
    Case const lCases[] = {{KTestPlug::ClassId, true},      {KDataPlug::ClassId, true}, {KPlug::ClassId, true},
                           {KPlugFilter::StaticClassId(), false}, {1, false},             {0, false},
                           {-1, false}};
    for (Case const& lCase : lCases) EXPECT_EQ(lPlug.Is(lCase.mId), lCase.mIs) << lCase.mId;
    EXPECT_EQ(lPlug.GetClassId(), KTestPlug::ClassId);
    EXPECT_STREQ(lPlug.GetClassIdName(), "KTestPlug");
    EXPECT_EQ(lPlug.GetClassGroupId(), 2);
    EXPECT_STREQ(lPlug.GetClassGroupName(), "");
    KClassIdFilter lFilter(7);
    EXPECT_TRUE(lFilter.Is(KClassIdFilter::ClassId));
    EXPECT_TRUE(lFilter.Is(KPlugFilter::ClassId));
    EXPECT_FALSE(lFilter.Is(KDataPlug::ClassId));
    EXPECT_EQ(lPlug.IQuery(0xDE1947F3ul, 0), static_cast<KPlug*>(&lPlug));
    EXPECT_EQ(lPlug.IQuery(5, 0), nullptr);
}

// The filter for -1 accepts any plug tried here and even null. The filter for a class accepts that
// class and what derives from it, but refuses null.
TEST(ClassRegistry, Filters) {
    KPlugFilter* lNone = KPlug_GetFilter(-1);
    KPlugFilter* lData = KPlug_GetFilter(KDataPlug::StaticClassId());
    ASSERT_NE(lNone, nullptr);
    ASSERT_NE(lData, nullptr);
    EXPECT_TRUE(lNone->Is(static_cast<KPlug*>(nullptr)));
    EXPECT_FALSE(lData->Is(static_cast<KPlug*>(nullptr)));
    KPlug lPlain;
    KTestPlug lTest;
    EXPECT_TRUE(lNone->Is(&lPlain));
    EXPECT_FALSE(lData->Is(&lPlain));
    EXPECT_TRUE(lData->Is(&lTest));
    EXPECT_EQ(lPlain.GetFilter(), lNone);

    KClassIdFilter lSame(KDataPlug::ClassId);
    KClassIdFilter lOther(KTestPlug::ClassId);
    KPlugFilter lBase;
    // Equality goes by class id, not by address: lSame is a separate object holding the same id.
    EXPECT_TRUE(lData->IsEqual(&lSame));
    EXPECT_FALSE(lData->IsEqual(&lOther));
    EXPECT_FALSE(lData->IsEqual(&lBase));
    EXPECT_FALSE(lData->IsEqual(nullptr));
    // A plain KPlugFilter equals no class filter from either side and accepts no plug here.
    EXPECT_FALSE(lBase.IsEqual(&lSame));
    EXPECT_FALSE(lBase.Is(&lPlain));
}

TEST(ClassRegistry, ExplicitIdGrowsTableWithNullGap) {
    // Static, because the registry keeps the pointer after this test has returned.
    static KClassDefinition sDefinition = {nullptr, &KPlug::ClassDefinition, "KFarAway", nullptr};
    static int sId = 0;
    sDefinition.mClassIdLocation = &sId;
    int const lCount = KPlug_GetClassDefinitionCount();
    int const lId = lCount + 30;
    sId = KPlug_RegisterClassId(&sDefinition, lId);
    EXPECT_EQ(sId, lId);
    // The table also has a place for id -1, so reaching lId takes lId + 2 entries. From a count of
    // 10, the id is 40 and the new count 42. The places skipped on the way stay null.
    EXPECT_EQ(KPlug_GetClassDefinitionCount(), lId + 2);
    EXPECT_EQ(KPlug_GetClassDefinition(lId - 1), nullptr);
    EXPECT_EQ(KPlug_GetClassDefinition(lId), &sDefinition);
    EXPECT_NE(sDefinition.mFilter, nullptr);
    // A second registration under the same id replaces the entry; the old
    // filter stays owned by the registry.
    static KClassDefinition sSecond = {&sId, &KPlug::ClassDefinition, "KFarAwayToo", nullptr};
    KPlug_RegisterClassId(&sSecond, lId);
    EXPECT_EQ(KPlug_GetClassDefinition(lId), &sSecond);
    EXPECT_NE(sDefinition.mFilter, sSecond.mFilter);
    // Ids the table cannot hold are refused, not allocated.
    EXPECT_EQ(KPlug_RegisterClassId(&sSecond, 0x7FFFFFF0), 0x7FFFFFF0);
    EXPECT_EQ(KPlug_GetClassDefinitionCount(), lId + 2);
}

// The last stop deletes the tables for good, so these run in a child process.
TEST(ClassRegistryDeathTest, InitTerminateCounting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Two starts need two stops: the first leaves the filters and ids in place, the second removes
    // them, and a later start does not bring them back. Results are gathered in lOk because a
    // failed EXPECT in the child would not reach the parent; the exit code does.
    EXPECT_EXIT(
        {
            bool lOk = KPlug_GetInitCount() == 0;
            KPlug_Init();
            KPlug_Init();
            KPlug_Terminate();
            lOk = lOk && KPlug_GetFilter(-1) != nullptr && KPlug_GetClassId("KPlug") == 2;
            KPlug_Terminate();
            lOk = lOk && KPlug_GetFilter(-1) == nullptr && KPlug_GetClassDefinition(2) == nullptr &&
                  KPlug_GetClassDefinitionCount() == 0 && KPlug::ClassDefinition.mFilter == nullptr;
            KPlug_Terminate();  // unmatched: no effect
            KPlug_Init();
            lOk = lOk && KPlug_GetFilter(-1) == nullptr;
            // Plugs made now have no filter and still connect.
            KPlug lA;
            KPlug lB;
            lOk = lOk && lA.GetFilter() == nullptr && lB.ConnectSrc(&lA) && lB.DisconnectSrc(&lA);
            std::exit(lOk ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ClassRegistryDeathTest, KernelStartRunsPlugHooks) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Two kernel starts give a plug init count of 1, so the hooks run on the first start and on
    // the last stop. Automatic group ids begin at 3 in this fresh process.
    EXPECT_EXIT(
        {
            KBaseLib_Init();
            bool lOk = KPlug_GetInitCount() == 1 && HdlManager_GetOpenCount() >= 1;
            KBaseLib_Init();
            KBaseLib_Terminate();
            lOk = lOk && KPlug_GetInitCount() == 1;
            KBaseLib_Terminate();
            lOk = lOk && KPlug_GetInitCount() == 0 && KPlug_GetFilter(-1) == nullptr;
            lOk = lOk && KPlug_RegisterClassGroupId("x", -1) == 3 && KPlug_RegisterClassGroupId("y", -1) == 4;
            std::exit(lOk ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
