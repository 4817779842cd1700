#include "scene/kvynnodelimits.h"

#include <gtest/gtest.h>

#include "scene/kvynlimits.h"

using vynsdk_400::KVynLimits;
using vynsdk_400::KVynNode;
using vynsdk_400::KVynNodeLimits;
using vynsdk_400::KVynVector4;

namespace {

KVynNodeLimits::ELimitType Type(int pType) { return static_cast<KVynNodeLimits::ELimitType>(pType); }

KVynLimits& Record(KVynNodeLimits& pLimits, int pType) {
    return pType == 0 ? pLimits.mTranslationLimits : (pType == 1 ? pLimits.mRotationLimits : pLimits.mScalingLimits);
}

TEST(KVynLimits, ActiveFlagsAndBounds) {
    KVynLimits lLimits;
    EXPECT_FALSE(lLimits.GetLimitSomethingActive());
    EXPECT_EQ(lLimits.GetLimitMin(), KVynVector4(0, 0, 0, 0));
    // Each of the six flags alone makes something active.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        KVynLimits lOne;
        if (i < 3)
            lOne.SetLimitMinActive(i == 0, i == 1, i == 2);
        else
            lOne.SetLimitMaxActive(i == 3, i == 4, i == 5);
        EXPECT_TRUE(lOne.GetLimitSomethingActive());
    }
    lLimits.SetLimitMinActive(true, false, true);
    lLimits.SetLimitMaxActive(false, true, false);
    lLimits.SetLimitMin(KVynVector4(-1, -2, -3, 0));
    lLimits.SetLimitMax(KVynVector4(1, 2, 3, 0));
    KVynLimits lCopy(lLimits);
    bool lX, lY, lZ;
    lCopy.GetLimitMinActive(lX, lY, lZ);
    EXPECT_TRUE(lX && !lY && lZ);
    lCopy.GetLimitMaxActive(lX, lY, lZ);
    EXPECT_TRUE(!lX && lY && !lZ);
    EXPECT_EQ(lCopy.GetLimitMin(), KVynVector4(-1, -2, -3, 0));
    EXPECT_EQ(lCopy.GetLimitMax(), KVynVector4(1, 2, 3, 0));
}

TEST(KVynNodeLimits, NewLimitsAreAutomaticAndDisabled) {
    KVynNode* lNode = reinterpret_cast<KVynNode*>(0x10);
    KVynNodeLimits lLimits(lNode);
    EXPECT_EQ(lLimits.GetNode(), lNode);
    for (int lType = 0; lType < 3; ++lType) {
        SCOPED_TRACE(lType);
        EXPECT_TRUE(lLimits.GetAuto(Type(lType)));
        EXPECT_FALSE(lLimits.GetEnable(Type(lType)));
        EXPECT_EQ(lLimits.GetMin(Type(lType)), KVynVector4());
    }
    EXPECT_EQ(lLimits.GetAxisLength(), 1.0);
    lLimits.SetRotationLimitActive(true);
    EXPECT_FALSE(lLimits.GetAuto(KVynNodeLimits::kRotation));
    EXPECT_TRUE(lLimits.GetAuto(KVynNodeLimits::kScaling));
    lLimits.SetTranslationLimitActive(true);
    lLimits.SetScalingLimitActive(true);
    EXPECT_FALSE(lLimits.GetAuto(KVynNodeLimits::kTranslation));
    EXPECT_FALSE(lLimits.GetAuto(KVynNodeLimits::kScaling));
    EXPECT_TRUE(lLimits.GetAuto(Type(3)));
    lLimits.SetAxisLength(2.5);
    EXPECT_EQ(lLimits.GetAxisLength(), 2.5);
}

TEST(KVynNodeLimits, SetEnableTurnsAllSixFlagsOnlyOnAChange) {
    for (int lType = 0; lType < 3; ++lType) {
        SCOPED_TRACE(lType);
        KVynNodeLimits lLimits(nullptr);
        KVynLimits& lRecord = Record(lLimits, lType);
        bool lX, lY, lZ;

        lLimits.SetEnable(Type(lType), true);
        lRecord.GetLimitMinActive(lX, lY, lZ);
        EXPECT_TRUE(lX && lY && lZ);
        lRecord.GetLimitMaxActive(lX, lY, lZ);
        EXPECT_TRUE(lX && lY && lZ);
        EXPECT_TRUE(lLimits.GetEnable(Type(lType)));

        lLimits.SetEnable(Type(lType), false);
        EXPECT_FALSE(lRecord.GetLimitSomethingActive());

        // Already enabled through one flag: nothing changes.
        lRecord.SetLimitMaxActive(false, true, false);
        lLimits.SetEnable(Type(lType), true);
        lRecord.GetLimitMinActive(lX, lY, lZ);
        EXPECT_FALSE(lX || lY || lZ);
        lRecord.GetLimitMaxActive(lX, lY, lZ);
        EXPECT_TRUE(!lX && lY && !lZ);

        // The other kinds are untouched.
        for (int lOther = 0; lOther < 3; ++lOther) {
            if (lOther != lType) {
                EXPECT_FALSE(Record(lLimits, lOther).GetLimitSomethingActive());
            }
        }
    }
}

TEST(KVynNodeLimits, BoundsPerTypeAndOtherTypesIgnored) {
    KVynNodeLimits lLimits(nullptr);
    for (int lType = 0; lType < 3; ++lType) {
        lLimits.SetMin(Type(lType), KVynVector4(-lType - 1, 0, 0, 0));
        lLimits.SetMax(Type(lType), KVynVector4(lType + 1, 0, 0, 0));
    }
    for (int lType = 0; lType < 3; ++lType) {
        SCOPED_TRACE(lType);
        EXPECT_EQ(lLimits.GetMin(Type(lType)), KVynVector4(-lType - 1, 0, 0, 0));
        EXPECT_EQ(lLimits.GetMax(Type(lType)), KVynVector4(lType + 1, 0, 0, 0));
        EXPECT_EQ(Record(lLimits, lType).GetLimitMax(), KVynVector4(lType + 1, 0, 0, 0));
    }
    lLimits.SetMax(Type(3), KVynVector4(9, 9, 9, 9));
    lLimits.SetMin(Type(-1), KVynVector4(9, 9, 9, 9));
    lLimits.SetEnable(Type(3), true);
    EXPECT_EQ(lLimits.GetMin(Type(3)), KVynVector4(0, 0, 0, 0));
    EXPECT_EQ(lLimits.GetMax(Type(3)), KVynVector4(0, 0, 0, 0));
    EXPECT_FALSE(lLimits.GetEnable(Type(3)));
    for (int lType = 0; lType < 3; ++lType) {
        EXPECT_NE(lLimits.GetMax(Type(lType)), KVynVector4(9, 9, 9, 9));
        EXPECT_NE(lLimits.GetMin(Type(lType)), KVynVector4(9, 9, 9, 9));
        EXPECT_FALSE(lLimits.GetEnable(Type(lType)));
    }

    KVynNodeLimits lCopy(lLimits);
    EXPECT_EQ(lCopy.GetMax(KVynNodeLimits::kScaling), KVynVector4(3, 0, 0, 0));
}

}  // namespace
