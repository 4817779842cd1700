// The character's property set: list order, defaults, one row of setter
// effects per family, the reload from the filter set, the name functions,
// and the link properties through which slots are bound.
#include "character/kvyncharacterproperties.h"

#include <gtest/gtest.h>

#include <string>

#include "attributes/kvynmaterial.h"
#include "character/kvyncharacter.h"
#include "character/kvyncontrolset.h"
#include "character/kvyncontrolsetplug.h"
#include "character/kvynfilterset.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// The manager is declared before the character, so it is built first and destroyed last. The two
// references come after the character because the constructor takes them out of it, and members
// are initialised in declaration order. Moving a reference above mCharacter would read an object
// that does not exist yet.
class CharacterPropertiesFixture : public ::testing::Test {
protected:
    CharacterPropertiesFixture()
        : mCharacter(mManager, "Constraint::Hero"),
          mSet(*mCharacter.GetCharacterProperties()),
          mFilters(mCharacter.GetFilterSet()) {}

    KVynSdkManager mManager;
    KVynCharacter mCharacter;
    KVynCharacterProperties& mSet;
    KVynFilterSet& mFilters;
};

TEST_F(CharacterPropertiesFixture, ListOrderAndKinds) {
    // The sum is 383, so the last valid position is 382, the final row of the table below. This is
    // an assertion and not an expectation because the lookups that follow use positions up to that
    // end.
    ASSERT_EQ(191 + 187 + 5, mSet.GetPropertyCount());
    struct Case {
        int mPosition;
        char const* mName;
    };
    // Positions follow the registration numbers, then the link properties
    // by slot id, then the five object lists.
    Case const lCases[] = {{0, "Active"},
                           {3, "PullIterationCount"},
                           {20, "ReachActorLeftAnkle"},
                           {38, "ReachActorLeftAnkleRotation"},
                           {45, "HipsTOffset"},
                           {63, "RollExtractionMode"},
                           {132, "SyncMode"},
                           {159, "LeftHandThumbTip"},
                           {190, "ContactBehaviour"},
                           {191, "HipsLink"},
                           {191 + 67, "ReferenceLink"},
                           {191 + 68, "HipsTranslationLink"},
                           {191 + 186, "RightFootExtraFinger4Link"},
                           {378, "SourceObject"},
                           {382, "ControlSet"}};
    // Link positions fall behind slot ids where ids have no link property. Ids 68 and 69 are
    // skipped, so position 191 + 68 holds slot 70; with 88 and 89 skipped as well, position 191 +
    // 186 holds slot 190. The position is streamed into the message because the rows share the
    // same source line.
    for (Case const& lCase : lCases) {
        ASSERT_NE(nullptr, mSet.GetProperty(lCase.mPosition));
        EXPECT_STREQ(lCase.mName, mSet.GetProperty(lCase.mPosition)->GetPropertyName()) << lCase.mPosition;
    }
    // Exactly the moded values, the mirrors, the offsets and "Weight" are
    // animatable.
    int lAnimatable = 0;
    // The loop stops at 191, so the link properties and the object lists stay out of the count.
    // The expected total of 100 is kept as a sum, so that a change in one family can be matched to
    // its own term.
    for (int i = 0; i < 191; ++i) lAnimatable += mSet.GetProperty(i)->IsAnimatable() ? 1 : 0;
    EXPECT_EQ(24 + 73 + 2 + 1, lAnimatable);
    EXPECT_TRUE(mSet.Weight.IsAnimatable());
    EXPECT_FALSE(mSet.Active.IsAnimatable());
    EXPECT_TRUE(mSet.ChestReduction.IsReadOnly());
    EXPECT_FALSE(mSet.FootBottomToAnkle.IsReadOnly());
    EXPECT_TRUE(mSet.SyncMode.GetPropertyFlag(kPropertyFlagScene));
    EXPECT_FALSE(mSet.FingerSolving.GetPropertyFlag(kPropertyFlagScene));
    EXPECT_EQ(kPropertyTypeEnum, mSet.Posture.GetPropertyType());
    EXPECT_EQ(kPropertyTypeEnum, mSet.ScaleCompensationMode.GetPropertyType());
    EXPECT_EQ(kPropertyTypeVector3D, mSet.HipsTOffset.GetPropertyType());
    EXPECT_EQ(kPropertyTypeBool, mSet.ApplyLimits.GetPropertyType());
    EXPECT_EQ(kPropertyTypeDouble, mSet.Weight.GetPropertyType());
    EXPECT_TRUE(mSet.Is(KVynPropertyHandler::StaticClassId()));
    EXPECT_STREQ("KVynCharacterProperties", mSet.GetClassIdName());
    EXPECT_EQ(&mCharacter, mSet.GetKVynObject());
}

// Nothing is set here before reading, so the numbers are what construction leaves in the
// properties. Changing a default in the filter set therefore shows up in this test, with the scale
// compensation value as the exception noted below.
TEST_F(CharacterPropertiesFixture, NewSetStartsFromTheFilterSet) {
    EXPECT_DOUBLE_EQ(10.0, mSet.PullIterationCountGet());
    EXPECT_EQ(1, mSet.ScaleCompensationModeGet());
    EXPECT_STREQ("Auto", mSet.ScaleCompensationMode.AsString().ToChars());
    // Never reloaded: the filter set holds 100.
    EXPECT_DOUBLE_EQ(0.0, mSet.ScaleCompensationGet());
    EXPECT_DOUBLE_EQ(7.5, mSet.FootBottomToAnkleGet());
    EXPECT_DOUBLE_EQ(0.5, mSet.LeftHandThumbTipGet());
    EXPECT_TRUE(mSet.FingerSolvingGet());
    EXPECT_TRUE(mSet.SyncModeGet());
    KgeTVector const lOffset = mSet.HipsTOffsetGet();
    EXPECT_DOUBLE_EQ(0.0, lOffset.x);
    // The fourth component is 1 although the other three are 0. The reload test sees the same 1
    // after it has changed x, y and z, so it does not come from the three offset parameters.
    EXPECT_DOUBLE_EQ(1.0, lOffset.w);
    EXPECT_DOUBLE_EQ(100.0, mSet.ReachActorLeftAnkleRotationGet());
    EXPECT_DOUBLE_EQ(60.0, mSet.CtrlEnforceGravityGet());
    EXPECT_DOUBLE_EQ(60.0, mSet.LeftUpLegRollGet());
    EXPECT_EQ(1, mSet.HandFingerContactModeGet());
    EXPECT_FALSE(mSet.ActiveGet());
    EXPECT_DOUBLE_EQ(0.0, mSet.WeightGet());
    EXPECT_DOUBLE_EQ(80.0, mSet.MassCenterCompensation.Get());
}

// Each family is judged by comparing two places after a setter call: the property and the matching
// filter parameter. They may agree, differ on purpose, or receive the data as a mode instead of a
// value, so a change to one setter family should be checked against both sides.
TEST_F(CharacterPropertiesFixture, SettersByFamily) {
    // Iteration count: clamped and written through.
    mSet.PullIterationCountSet(45.0);
    // The upper bound is 30, so 45 becomes 30 in the property and in parameter 0 alike. The clamp
    // comes before the store, otherwise the property would still read 45.
    EXPECT_DOUBLE_EQ(30.0, mSet.PullIterationCountGet());
    EXPECT_DOUBLE_EQ(30.0, mFilters.GetParameterValue(0));
    mSet.PullIterationCountSet(-1.0);
    EXPECT_DOUBLE_EQ(0.0, mFilters.GetParameterValue(0));
    // Measurements: clamped to [0.01, 1000].
    mSet.FootBottomToAnkleSet(0.0);
    // A zero measurement is raised to 0.01 in both places, and 10000 is cut to 1000. The 2.5 used
    // further down lies inside the range and passes unchanged.
    EXPECT_DOUBLE_EQ(0.01, mSet.FootBottomToAnkleGet());
    EXPECT_DOUBLE_EQ(0.01, mFilters.GetParameterValue(45));
    mSet.FootBottomToAnkleSet(10000.0);
    EXPECT_DOUBLE_EQ(1000.0, mFilters.GetParameterValue(45));
    mSet.RightFootExtraFingerTipSet(2.5);
    EXPECT_DOUBLE_EQ(2.5, mFilters.GetParameterValue(164));
    // Flags: the mode is written.
    mSet.ApplyLimitsSet(true);
    EXPECT_EQ(1, mFilters.GetParameterMode(8));
    // The roll mode and the roll value share parameter 67, but their setters treat it differently.
    // The flag goes straight into the parameter's mode, while the value setter further down leaves
    // the parameter's value alone.
    mSet.LeftUpLegRollModeSet(true);
    EXPECT_EQ(1, mFilters.GetParameterMode(67));
    mSet.LeftUpLegRollModeSet(false);
    EXPECT_EQ(0, mFilters.GetParameterMode(67));
    // Moded values: stored only.
    mSet.LeftUpLegRollSet(80.0);
    // Property and filter set now disagree: 80 here, still 60 in parameter 67. Code that needs the
    // new number in the filter set cannot rely on this setter to put it there.
    EXPECT_DOUBLE_EQ(80.0, mSet.LeftUpLegRollGet());
    EXPECT_DOUBLE_EQ(60.0, mFilters.GetParameterValue(67));
    // Modes: the filter set keeps only modes of its range.
    mSet.ScaleCompensationModeSet(static_cast<kCharacterOffAutoUser>(5));
    // The property accepts 5 without a check, while the filter set refuses it and stays at its
    // earlier mode 1. After a bad mode the two sides differ until a valid one is set.
    EXPECT_EQ(5, mSet.ScaleCompensationModeGet());
    EXPECT_EQ(1, mFilters.GetParameterMode(3));
    mSet.ScaleCompensationModeSet(static_cast<kCharacterOffAutoUser>(2));
    EXPECT_EQ(2, mFilters.GetParameterMode(3));
    // The same number 2 that parameter 3 has just accepted is refused here, because this mode has
    // two choices, 0 and 1, and not three. The range belongs to the parameter and not to the
    // setter call.
    mSet.DisplacementMemoryModeSet(static_cast<kCharacterAutoUser>(2));
    EXPECT_EQ(0, mFilters.GetParameterMode(78));
    mSet.DisplacementMemoryModeSet(static_cast<kCharacterAutoUser>(1));
    EXPECT_EQ(1, mFilters.GetParameterMode(78));
    // Enumeration values: written as the value, unchecked.
    mSet.PostureSet(static_cast<kCharacterPosture>(1));
    EXPECT_DOUBLE_EQ(1.0, mFilters.GetParameterValue(1));
    EXPECT_STREQ("Quadruped", mSet.PostureAsString(1));
    // An index without a text gives a null pointer, not an empty string, so callers have to test
    // the result before they print it.
    EXPECT_EQ(nullptr, mSet.PostureAsString(7));
    EXPECT_STREQ("Quadruped", mSet.Posture.AsString().ToChars());
    mSet.ContactBehaviourSet(static_cast<kCharacterContactBehaviour>(9));
    // The contact behaviours have three texts, for 0 to 2, yet 9 reaches the parameter as 9.0.
    // Unlike modes, these numbers are not filtered on either side.
    EXPECT_DOUBLE_EQ(9.0, mFilters.GetParameterValue(174));
    // Plain settings touch nothing else.
    mSet.ActiveSet(true);
    mSet.WeightSet(42.0);
    EXPECT_TRUE(mSet.ActiveGet());
    EXPECT_DOUBLE_EQ(42.0, mSet.Weight.Get());
    // Through the property model the setter of the family runs.
    mSet.HandContactSize.Set(0.0);
    // Set on the property object ends in the same clamp as the named setter: 0 arrives as 0.01 in
    // the parameter and in the property. A generic editor that knows just the property therefore
    // cannot bypass the range.
    EXPECT_DOUBLE_EQ(0.01, mFilters.GetParameterValue(62));
    EXPECT_DOUBLE_EQ(0.01, mSet.HandContactSize.Get());
}

// Parameters are changed behind the property set's back, then pulled in with one
// FilterSetToProperties call. The new numbers differ from the defaults, so a property that was not
// reloaded would be noticed.
TEST_F(CharacterPropertiesFixture, MirrorsFollowOnlyOnReload) {
    mFilters.SetParameterValue(9, 33.0);
    mFilters.SetParameterValue(38, 1.0);
    mFilters.SetParameterValue(39, 2.0);
    mFilters.SetParameterValue(40, 3.0);
    mFilters.SetParameterMode(76, 2);
    mFilters.SetParameterMode(3, 0);
    // This 250 is the bait for the value that the reload leaves out: the property must still read
    // 0 afterwards, and the parameter must keep its 250 and not be overwritten with that 0.
    mFilters.SetParameterValue(3, 250.0);
    // The fractions tell truncation from other conversions. Rounding would turn 1.9 into 2, and
    // both rounding and flooring would turn -1.7 into -2, whereas the expected results are 1 and
    // -1.
    mFilters.SetParameterValue(132, 1.9);
    mFilters.SetParameterValue(66, -1.7);
    mFilters.SetParameterMode(176, 0);
    // Parameter 9 already holds 33 at this point. The property still reads 0, which shows that a
    // write to the filter set does not notify the property set.
    EXPECT_DOUBLE_EQ(0.0, mSet.ChestReductionGet());
    mSet.FilterSetToProperties();
    EXPECT_DOUBLE_EQ(33.0, mSet.ChestReductionGet());
    KgeTVector const lOffset = mSet.HipsTOffset.Get();
    EXPECT_DOUBLE_EQ(1.0, lOffset.x);
    EXPECT_DOUBLE_EQ(2.0, lOffset.y);
    EXPECT_DOUBLE_EQ(3.0, lOffset.z);
    EXPECT_DOUBLE_EQ(1.0, lOffset.w);
    EXPECT_EQ(2, mSet.OrientationDampingModeGet());
    EXPECT_EQ(0, mSet.ScaleCompensationModeGet());
    EXPECT_DOUBLE_EQ(0.0, mSet.ScaleCompensationGet());
    // Truncated toward zero.
    EXPECT_EQ(1, mSet.HipsTranslationModeGet());
    // No range check happens on the way in: -1 is stored as the mode although the name function
    // for this enumeration returns null for it.
    EXPECT_EQ(-1, mSet.RollExtractionModeGet());
    EXPECT_FALSE(mSet.SyncModeGet());
    // The reload hands modes back unchanged.
    EXPECT_EQ(2, mFilters.GetParameterMode(76));
    EXPECT_DOUBLE_EQ(250.0, mFilters.GetParameterValue(3));
}

TEST(CharacterNameFunctions, TextsAndNulls) {
    struct Case {
        // The name functions take different enumeration types, so their addresses would not fit
        // one pointer type. Every row goes through a wrapper that takes an int instead.
        char const* (*mFunction)(int);
        char const* mFirst;
        char const* mLast;
        int mCount;
    };
// The lambda has no capture and therefore converts to a plain function pointer. A macro is needed
// because the function and its enumeration type change together from row to row.
#define KVYN_TEXT(Function, Type) [](int v) { return Function(static_cast<Type>(v)); }
    Case const lCases[] = {
        {KVYN_TEXT(KCharacter_GetPostureString, kCharacterPosture), "Biped", "Quadruped", 2},
        {KVYN_TEXT(KCharacter_GetOffAutoUserModeString, kCharacterOffAutoUser), "Off", "User", 3},
        {KVYN_TEXT(KCharacter_GetAutoUserModeString, kCharacterAutoUser), "Auto", "User", 2},
        {KVYN_TEXT(KCharacter_GetRollExtractionModeString, kCharacterRollExtractionMode), "Relative", "Absolute", 2},
        {KVYN_TEXT(KCharacter_GetFootFloorPivotString, kCharacterFloorPivot), "Auto", "Toes", 3},
        {KVYN_TEXT(KCharacter_GetHandFloorPivotString, kCharacterFloorPivot), "Auto", "Fingers", 3},
        {KVYN_TEXT(KCharacter_GetHandContactTypeString, kCharacterFloorContactType), "Normal", "Hoof", 4},
        {KVYN_TEXT(KCharacter_GetFootContactTypeString, kCharacterFloorContactType), "Normal", "Hoof", 4},
        {KVYN_TEXT(KCharacter_GetFingerContactModeString, kCharacterFingerContactMode), "Sticky", "Sticky & Spread",
         3},
        {KVYN_TEXT(KCharacter_GetHipsTranslationModeString, kCharacterHipsTranslationMode), "World Rigid",
         "Body Rigid", 2},
        {KVYN_TEXT(KCharacter_GetContactBehaviourString, kCharacterContactBehaviour), "Never Sync", "Always Sync", 3},
    };
#undef KVYN_TEXT
    for (Case const& lCase : lCases) {
        // The trace narrows a failure down to a row, but several rows start with "Auto", so the
        // failing text has to be read along with it.
        SCOPED_TRACE(lCase.mFirst);
        EXPECT_STREQ(lCase.mFirst, lCase.mFunction(0));
        EXPECT_STREQ(lCase.mLast, lCase.mFunction(lCase.mCount - 1));
        // The count itself is the first index past the end. With -1 this probes both sides of the
        // table, so a text added without raising mCount makes this line fail.
        EXPECT_EQ(nullptr, lCase.mFunction(lCase.mCount));
        EXPECT_EQ(nullptr, lCase.mFunction(-1));
    }
    // Both contact type functions take the same enumeration and agree on the first and last text,
    // so the table cannot tell them apart. Value 1 can: it is the ankle for a foot and the wrist
    // for a hand.
    EXPECT_STREQ("Ankle", KCharacter_GetFootContactTypeString(static_cast<kCharacterFloorContactType>(1)));
    EXPECT_STREQ("Wrist", KCharacter_GetHandContactTypeString(static_cast<kCharacterFloorContactType>(1)));
}

TEST_F(CharacterPropertiesFixture, LinkPropertiesBindSlots) {
    int lLinks = 0;
    // The loop walks slot ids, not list positions. A link property must exist exactly where the
    // character has a name for the slot, and after that assertion a non-null property also means
    // that lName can be used.
    for (int lId = 0; lId < 191; ++lId) {
        KPropertyObjectList* lProperty = mSet.GetLinkProperty(lId);
        char const* lName = nullptr;
        bool const lNamed = KVynCharacter::GetCharacterGroupNameByElement(lId, lName);
        ASSERT_EQ(lNamed, lProperty != nullptr) << lId;
        if (!lProperty) continue;
        ++lLinks;
        EXPECT_EQ(std::string(lName) + "Link", lProperty->GetPropertyName());
        EXPECT_EQ(lId, mSet.GetLinkPropertyNodeId(lProperty));
    }
    // Of 191 ids, the four without a name are 68, 69, 88 and 89, which leaves 187. The loop
    // further down checks those four along with the first id outside either end.
    EXPECT_EQ(187, lLinks);
    EXPECT_NE(nullptr, mSet.GetLinkProperty(67));
    for (int lId : {68, 69, 88, 89, -1, 191}) EXPECT_EQ(nullptr, mSet.GetLinkProperty(lId));
    EXPECT_EQ(-1, mSet.GetLinkPropertyNodeId(&mSet.Weight));

    KVynNode* lNode = mManager.CreateKVynNode("LeftFoot");
    KVynCharacterLink lTemplate;
    lTemplate.mTemplateName = "LeftFootTemplate";
    // The slot gets a template name before any node, so that the connection below has something to
    // preserve. If binding replaced the whole link, the name would be lost.
    mCharacter.SetCharacterLink(3, lTemplate, false);
    KPropertyObjectList* lSlot = mSet.GetLinkProperty(3);
    // The source is the node's property handler and not the node itself. Connecting it fills the
    // node of slot 3 and puts a record of kind 0 for that slot on the node; disconnecting undoes
    // both but keeps the template name.
    ASSERT_TRUE(lSlot->ConnectSrc(lNode->GetPropertyHandler()));
    KVynCharacterLink lRead;
    ASSERT_TRUE(mCharacter.GetCharacterLink(3, &lRead));
    EXPECT_EQ(lNode, lRead.mNode);
    EXPECT_STREQ("LeftFootTemplate", lRead.mTemplateName.ToChars());
    EXPECT_GE(lNode->FindCharacterLink(&mCharacter, 0, 3, 0), 0);
    ASSERT_TRUE(lSlot->DisconnectSrc(lNode->GetPropertyHandler()));
    ASSERT_TRUE(mCharacter.GetCharacterLink(3, &lRead));
    EXPECT_EQ(nullptr, lRead.mNode);
    EXPECT_STREQ("LeftFootTemplate", lRead.mTemplateName.ToChars());
    EXPECT_EQ(0, lNode->GetCharacterLinkCount());

    // Something that is not a node's property set binds nothing, on a link
    // property or on "ControlSet".
    KVynMaterial* lMaterial = mManager.CreateKVynMaterial("Skin");
    // Three kinds of wrong source follow: another object's handler, a single property of a node,
    // and, for "ControlSet", a node's handler where a plug's is needed. The results of the calls
    // are not checked; what counts is that slot 3 stays without a node.
    lSlot->ConnectSrc(lMaterial->GetPropertyHandler());
    lSlot->ConnectSrc(&lNode->GetPropertyHandler()->GetProperty(0)[0]);
    mSet.ControlSet.ConnectSrc(lMaterial->GetPropertyHandler());
    mSet.ControlSet.ConnectSrc(lNode->GetPropertyHandler());
    ASSERT_TRUE(mCharacter.GetCharacterLink(3, &lRead));
    EXPECT_EQ(nullptr, lRead.mNode);
    mManager.DestroyKVynNode(lNode);
}

TEST_F(CharacterPropertiesFixture, ControlSetPlugRebuildsTheControlSet) {
    KVynNode* lNode = mManager.CreateKVynNode("Hand");
    // The plug is declared outside the inner block on purpose. The character that fills it is gone
    // before the plug is connected, so the rebuilt control set can draw on nothing but what the
    // plug itself carries.
    KVynControlSetPlug lPlug(mManager, "ControlSetPlug::Rig");
    {
        KVynCharacter lRig(mManager, "Constraint::Rig");
        lRig.GetControlSet().SetType(static_cast<KVynControlSet::EType>(1));
        KVynEffector lEffector;
        lEffector.mNode = lNode;
        lRig.GetControlSet().SetEffector(4, lEffector);
        lRig.GetControlSet().ToPlug(&lPlug);
    }
    // The connection alone triggers the rebuild; no FromPlug call is made here. The type and
    // effector 4 must arrive, and the node's record must name this character, not the one that
    // filled the plug.
    ASSERT_TRUE(mSet.ControlSet.ConnectSrc(lPlug.GetPropertyHandler()));
    KVynControlSet& lControls = mCharacter.GetControlSet();
    EXPECT_EQ(static_cast<KVynControlSet::EType>(1), lControls.GetType());
    KVynEffector lRead;
    ASSERT_TRUE(lControls.GetEffector(4, &lRead));
    EXPECT_EQ(lNode, lRead.mNode);
    EXPECT_GE(lNode->FindCharacterLink(&mCharacter, 2, 4, 0), 0);
    mManager.DestroyKVynNode(lNode);
    // Destroying the node has emptied the effector slot. The null output is allowed and turns the
    // getter into a plain test for a bound node.
    EXPECT_FALSE(lControls.GetEffector(4, nullptr));
}

}  // namespace
