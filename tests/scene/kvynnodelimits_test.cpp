/*
 * Checks the limits a node carries: single records with six active flags and two bounds, the
 * object that holds three such records with their automatic flags, and the slot through which a
 * node's limits can be written. The first tests build limits objects directly, with a null or
 * made-up node. The slot tests make nodes through a manager, apply the same writes to a whole
 * object and to a slot, and compare the two field by field. Types travel as plain integers, so
 * loops can cover 0 to 2 and also reach values outside the enumeration.
 */
#include "scene/kvynnodelimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene/kvynlimits.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"

using vynsdk_400::KVynLimits;
using vynsdk_400::KVynNode;
using vynsdk_400::KVynNodeLimits;
using vynsdk_400::KVynNodeLimitsSlot;
using vynsdk_400::KVynSdkManager;
using vynsdk_400::KVynVector4;

namespace {

// No range check is made, so 3 or -1 can be passed on purpose to see how the limits object treats
// an unknown type.
KVynNodeLimits::ELimitType Type(int pType) { return static_cast<KVynNodeLimits::ELimitType>(pType); }

// Reaches the public record behind a type: 0 is translation, 1 rotation and any other number
// scaling, so callers must keep to 0 to 2. The result is a reference into pLimits, which lets a
// test switch single flags.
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
        // A fresh record for each pass keeps the flag set here the only one on. For i = 4 the
        // minimum flags stay as they were and the maximum call receives (false, true, false).
        KVynLimits lOne;
        if (i < 3)
            lOne.SetLimitMinActive(i == 0, i == 1, i == 2);
        else
            lOne.SetLimitMaxActive(i == 3, i == 4, i == 5);
        EXPECT_TRUE(lOne.GetLimitSomethingActive());
    }
    // The two patterns are opposites, X and Z against Y alone, so a getter that read the wrong set
    // would fail both checks below.
    lLimits.SetLimitMinActive(true, false, true);
    lLimits.SetLimitMaxActive(false, true, false);
    lLimits.SetLimitMin(KVynVector4(-1, -2, -3, 0));
    lLimits.SetLimitMax(KVynVector4(1, 2, 3, 0));
    // Reading from the copy covers the setters and the copy constructor at once.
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
    // A made-up address that is compared but never followed here, so the constructor may store the
    // pointer and must not read through it.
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
    // Setting a limit by hand ends the automatic state of that type alone; scaling still reads
    // automatic until its own call below.
    lLimits.SetRotationLimitActive(true);
    EXPECT_FALSE(lLimits.GetAuto(KVynNodeLimits::kRotation));
    EXPECT_TRUE(lLimits.GetAuto(KVynNodeLimits::kScaling));
    lLimits.SetTranslationLimitActive(true);
    lLimits.SetScalingLimitActive(true);
    EXPECT_FALSE(lLimits.GetAuto(KVynNodeLimits::kTranslation));
    EXPECT_FALSE(lLimits.GetAuto(KVynNodeLimits::kScaling));
    // A type outside the three reads as automatic even though all three real ones have been
    // switched off by now.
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
        // The single maximum Y flag already makes the type count as enabled. Filling in all six
        // flags here would turn a limit on one axis into a limit on every axis.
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
        // Each type gets a value of its own, so a bound stored in the wrong record shows: type 2
        // gets -3 as its minimum and 3 as its maximum X.
        lLimits.SetMin(Type(lType), KVynVector4(-lType - 1, 0, 0, 0));
        lLimits.SetMax(Type(lType), KVynVector4(lType + 1, 0, 0, 0));
    }
    for (int lType = 0; lType < 3; ++lType) {
        SCOPED_TRACE(lType);
        EXPECT_EQ(lLimits.GetMin(Type(lType)), KVynVector4(-lType - 1, 0, 0, 0));
        EXPECT_EQ(lLimits.GetMax(Type(lType)), KVynVector4(lType + 1, 0, 0, 0));
        // Reads the record itself, past the limits object's getter, to show that the bound landed
        // in the member for this type.
        EXPECT_EQ(Record(lLimits, lType).GetLimitMax(), KVynVector4(lType + 1, 0, 0, 0));
    }
    // Writes to an unknown type are dropped. The nines must not turn up in any of the three real
    // records, as the loop below confirms.
    lLimits.SetMax(Type(3), KVynVector4(9, 9, 9, 9));
    lLimits.SetMin(Type(-1), KVynVector4(9, 9, 9, 9));
    lLimits.SetEnable(Type(3), true);
    // Reads of an unknown type answer a zero vector and false, so a caller gets a defined value
    // without a range check of its own.
    EXPECT_EQ(lLimits.GetMin(Type(3)), KVynVector4(0, 0, 0, 0));
    EXPECT_EQ(lLimits.GetMax(Type(3)), KVynVector4(0, 0, 0, 0));
    EXPECT_FALSE(lLimits.GetEnable(Type(3)));
    for (int lType = 0; lType < 3; ++lType) {
        EXPECT_NE(lLimits.GetMax(Type(lType)), KVynVector4(9, 9, 9, 9));
        EXPECT_NE(lLimits.GetMin(Type(lType)), KVynVector4(9, 9, 9, 9));
        EXPECT_FALSE(lLimits.GetEnable(Type(lType)));
    }

    KVynNodeLimits lCopy(lLimits);
    // Scaling is type 2, so the loop above gave it a maximum X of 2 + 1 = 3.
    EXPECT_EQ(lCopy.GetMax(KVynNodeLimits::kScaling), KVynVector4(3, 0, 0, 0));
}

// What a node's limits read as, every field a caller sees.
void ExpectSameLimits(KVynNode& pExpected, KVynNode& pActual) {
    KVynNodeLimits& lE = pExpected.GetLimits();
    KVynNodeLimits& lA = pActual.GetLimits();
    // The one field that has to differ between the two objects: each must name its own node.
    EXPECT_EQ(lA.GetNode(), &pActual);
    for (int lType = 0; lType < 3; ++lType) {
        SCOPED_TRACE(lType);
        EXPECT_EQ(lE.GetAuto(Type(lType)), lA.GetAuto(Type(lType)));
        bool lEMin[3], lEMax[3], lAMin[3], lAMax[3];
        Record(lE, lType).GetLimitMinActive(lEMin[0], lEMin[1], lEMin[2]);
        Record(lE, lType).GetLimitMaxActive(lEMax[0], lEMax[1], lEMax[2]);
        Record(lA, lType).GetLimitMinActive(lAMin[0], lAMin[1], lAMin[2]);
        Record(lA, lType).GetLimitMaxActive(lAMax[0], lAMax[1], lAMax[2]);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(lEMin[a], lAMin[a]);
            EXPECT_EQ(lEMax[a], lAMax[a]);
        }
        EXPECT_EQ(lE.GetMin(Type(lType)), lA.GetMin(Type(lType)));
        EXPECT_EQ(lE.GetMax(Type(lType)), lA.GetMax(Type(lType)));
    }
    EXPECT_EQ(lE.GetAxisLength(), lA.GetAxisLength());
    // 0.0 and -0.0 compare equal, so the sign is compared apart. Without this line the negative
    // zero case would pass even if the sign were lost.
    EXPECT_EQ(std::signbit(lE.GetAxisLength()), std::signbit(lA.GetAxisLength()));
    EXPECT_EQ(lE.GetDefault(KVynNodeLimits::kRotation), lA.GetDefault(KVynNodeLimits::kRotation));
    EXPECT_EQ(lE.GetRotationAxis(), lA.GetRotationAxis());
    EXPECT_EQ(lE.GetRotationType(), lA.GetRotationType());
    // This setting is read from the node rather than from its limits, so a write that reaches the
    // node on one path but not on the other is noticed.
    EXPECT_EQ(pExpected.GetUseRotationSpaceForLimitOnly(KVynNode::kSourcePivotSet),
              pActual.GetUseRotationSpaceForLimitOnly(KVynNode::kSourcePivotSet));
}

// Writes through a node's slot (kept as bits while they can be) read back
// as the same writes made to the whole object.
TEST(KVynNodeLimitsSlot, WritesReadAsTheObjectsOwn) {
    // One write to replay on both nodes. mAxis decides which fields count: mLength when it is
    // true, mType and mAutomatic when it is false.
    struct Step {
        bool mAxis;  // SetAxisLength, else SetAuto
        int mType;
        bool mAutomatic;
        double mLength;
    };
    auto const Auto = [](int pType, bool pAutomatic) { return Step{false, pType, pAutomatic, 0.0}; };
    auto const Axis = [](double pLength) { return Step{true, 0, false, pLength}; };
    struct Case {
        char const* mName;
        std::vector<Step> mSteps;
    };
    // Order matters within a case, because the later write to a field must win: the fifth case
    // passes through 0.25 and has to end at 0.0. The third returns to 1.0, the length a new object
    // starts with.
    Case const lCases[] = {
        {"end site", {Auto(1, false), Axis(0.0)}},
        {"flags on and off", {Auto(0, false), Auto(2, false), Auto(0, true), Auto(1, true)}},
        {"axis back to one", {Axis(0.0), Axis(1.0)}},
        {"negative zero", {Axis(-0.0)}},
        {"other length, then a flag", {Auto(0, false), Axis(0.25), Auto(1, false), Axis(0.0)}},
        {"types out of range", {Auto(3, false), Auto(-1, false), Auto(2, false)}},
    };
    KVynSdkManager lManager;
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        KVynNode* lWhole = lManager.CreateKVynNode("Whole");
        KVynNode* lSlotted = lManager.CreateKVynNode("Slotted");
        KVynNodeLimits& lLimits = lWhole->GetLimits();
        // This node is written through its slot alone. GetLimits is first called on it in
        // ExpectSameLimits, after the last write.
        KVynNodeLimitsSlot& lSlot = lSlotted->GetLimitsSlot();
        for (Step const& lStep : lCase.mSteps) {
            if (lStep.mAxis) {
                lLimits.SetAxisLength(lStep.mLength);
                lSlot.SetAxisLength(lSlotted, lStep.mLength);
            } else {
                lLimits.SetAuto(Type(lStep.mType), lStep.mAutomatic);
                lSlot.SetAuto(lSlotted, Type(lStep.mType), lStep.mAutomatic);
            }
        }
        ExpectSameLimits(*lWhole, *lSlotted);
        lManager.DestroyKVynNode(lWhole, false);
        lManager.DestroyKVynNode(lSlotted, false);
    }
}

// A node whose limits are held as bits has limits: FindLimits makes them
// from the bits rather than answering none; a node never given any has none.
TEST(KVynNodeLimitsSlot, HeldBitsCountAsLimits) {
    KVynSdkManager lManager;
    KVynNode* lNone = lManager.CreateKVynNode("None");
    KVynNode* lHeld = lManager.CreateKVynNode("Held");
    EXPECT_EQ(nullptr, lNone->FindLimits());
    // Asked after FindLimits, so it also shows that looking for limits does not create them.
    EXPECT_TRUE(lNone->GetLimitsSlot().IsEmpty());
    lHeld->GetLimitsSlot().SetAuto(lHeld, KVynNodeLimits::kRotation, false);
    EXPECT_FALSE(lHeld->GetLimitsSlot().IsEmpty());
    KVynNodeLimits const* lFound = lHeld->FindLimits();
    ASSERT_NE(nullptr, lFound);
    EXPECT_FALSE(lFound->GetAuto(KVynNodeLimits::kRotation));
    // Later calls must hand back the object the first FindLimits returned, not build another, or
    // changes made through one pointer would be missed through the other.
    EXPECT_EQ(lFound, &lHeld->GetLimits());
    EXPECT_EQ(lFound, lHeld->FindLimits());
    lManager.DestroyKVynNode(lNone, false);
    lManager.DestroyKVynNode(lHeld, false);
}

}  // namespace
