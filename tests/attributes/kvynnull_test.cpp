// Null: the size and whether it was set, kept in the "Size" property.
#include <gtest/gtest.h>

#include "attributes/kvynnull.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kproperty.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

TEST(Null, SizeFlagFollowsTheSetterNotTheValue) {
    KVynSdkManager lManager;
    KVynNull lNull(lManager);
    EXPECT_DOUBLE_EQ(lNull.GetSize(), 100.0);
    EXPECT_FALSE(lNull.GetSizeIsSet());
    // Setting the default value still counts as set.
    lNull.SetSize(100.0);
    EXPECT_TRUE(lNull.GetSizeIsSet());
    lNull.SetSize(-3.5);
    EXPECT_DOUBLE_EQ(lNull.GetSize(), -3.5);
    EXPECT_DOUBLE_EQ(lNull.GetPropertyHandler()->Size.Get(), -3.5);
    lNull.Reset();
    EXPECT_DOUBLE_EQ(lNull.GetSize(), 100.0);
    EXPECT_FALSE(lNull.GetSizeIsSet());

    KArrayTemplate<KProperty*> lList;
    lNull.FillPropertyList(&lList);
    ASSERT_EQ(lList.GetCount(), 1);
    EXPECT_STREQ(lList[0]->GetPropertyName(), "Size");
    lNull.FillPropertyList(nullptr);
}

// The size and the "Size" property read alike whichever is reached first
// and whichever is written.
TEST(Null, SizeAndPropertyAgreeInEitherOrder) {
    struct Case {
        char const* mWhat;
        bool mSetBeforeHandler;
        bool mResetAfter;
    };
    Case const kCases[] = {
        {"size set, then the set asked for", true, false},
        {"set asked for, then size set", false, false},
        {"size set, set asked for, reset", true, true},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mWhat);
        KVynSdkManager lManager;
        KVynNull lNull(lManager);
        if (lCase.mSetBeforeHandler) lNull.SetSize(7.25);
        KVynNullProperties* lSet = lNull.GetPropertyHandler();
        ASSERT_NE(lSet, nullptr);
        EXPECT_EQ(lNull.GetPropertyHandler(), lSet);
        if (!lCase.mSetBeforeHandler) lNull.SetSize(7.25);
        EXPECT_DOUBLE_EQ(lSet->Size.Get(), 7.25);
        EXPECT_DOUBLE_EQ(lNull.GetSize(), 7.25);
        EXPECT_TRUE(lNull.GetSizeIsSet());
        if (lCase.mResetAfter) {
            lNull.Reset();
            EXPECT_DOUBLE_EQ(lSet->Size.Get(), 100.0);
        }
        // A value written through the property is the null's size.
        lSet->Size.Set(-2.0);
        EXPECT_DOUBLE_EQ(lNull.GetSize(), -2.0);
    }
}

TEST(Null, CopyTakesValueAndFlag) {
    KVynSdkManager lManager;
    KVynNull lSet(lManager), lUnset(lManager), lTarget(lManager);
    lSet.SetSize(5.0);
    lTarget = lSet;
    EXPECT_DOUBLE_EQ(lTarget.GetSize(), 5.0);
    EXPECT_TRUE(lTarget.GetSizeIsSet());
    lTarget = lUnset;
    EXPECT_DOUBLE_EQ(lTarget.GetSize(), 100.0);
    EXPECT_FALSE(lTarget.GetSizeIsSet());
}

}  // namespace
