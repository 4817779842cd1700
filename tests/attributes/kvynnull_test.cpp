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
