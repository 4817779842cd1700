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

// The "Size" property object is made only when asked for: the value set
// before shows in it, and a write through it reaches the null.
TEST(Null, SizePropertyMadeLateSharesTheValue) {
    KVynSdkManager lManager;
    KVynNull lNull(lManager);
    KVynNullProperties* lSet = lNull.GetPropertyHandler();
    lNull.SetSize(7.25);
    EXPECT_EQ(lSet->Size.Find(), nullptr);
    EXPECT_DOUBLE_EQ(lSet->Size.Get(), 7.25);
    KPropertyTemplate<double>& lSize = lSet->Size.Plug();
    EXPECT_EQ(lSet->GetProperty(0), &lSize);
    EXPECT_STREQ(lSize.GetPropertyName(), "Size");
    EXPECT_DOUBLE_EQ(lSize.Get(), 7.25);
    lSize.Set(-2.0);
    EXPECT_DOUBLE_EQ(lNull.GetSize(), -2.0);
    lSet->Size.Set(3.0);
    EXPECT_DOUBLE_EQ(lSize.Get(), 3.0);
    EXPECT_EQ(lSet->FindPropertyByName("Size"), &lSize);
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
