// KVynCharacterProperties: the property set of a character. It declares the
// character's named, typed settings, most of them views of one parameter of
// the character's filter set: writable ones write their changes through,
// read-only ones mirror it until FilterSetToProperties reloads them. It also
// carries one object-list property per named slot ("%sLink"); connecting a
// node's property set to one binds the slot to that node.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "character/kvyncharacternodeid.h"
#include "kernel/math/kgemath.h"
#include "object/kpropertyobjectlist.h"
#include "object/kpropertytemplate.h"
#include "scene/kvynpropertyhandler.h"

namespace vynsdk_400 {

// Forward declarations are enough because the header handles both types through pointers alone.
// GetKVynObject turns the character pointer into a KVynObject pointer, which needs the full type,
// so its body is in the .cpp.
class KVynCharacter;
class KVynFilterSet;

// The enumerations are plain integers; their texts come from the name
// functions below, which give null for a value without one.
enum kCharacterPosture : int32_t {};
// 0 is Off, 1 Auto and 2 User. Settings of this type are kept as a parameter's mode, not as its
// value.
enum kCharacterOffAutoUser : int32_t {};
// 0 is Auto and 1 User, one lower than in kCharacterOffAutoUser. A cast between the two types
// changes the meaning: 1 is Auto there and User here.
enum kCharacterAutoUser : int32_t {};
enum kCharacterRollExtractionMode : int32_t {};
// Shared by FootFloorPivot and HandFloorPivot, so the type alone does not tell which texts apply:
// 1 is "Ankle" for the foot and "Wrist" for the hand.
enum kCharacterFloorPivot : int32_t {};
// Also shared by foot and hand. 0 (Normal) and 3 (Hoof) read the same for both, while 2 is
// "ToeBase" on a foot and "FingerBase" on a hand.
enum kCharacterFloorContactType : int32_t {};
// Used by FootFingerContactMode and HandFingerContactMode, which share one text function as well.
// 2 stands for both behaviours together, "Sticky & Spread".
enum kCharacterFingerContactMode : int32_t {};
enum kCharacterHipsTranslationMode : int32_t {};
enum kCharacterContactBehaviour : int32_t {};

// The middle part of these names is pasted together from the last column of the E rows below.
// Renaming a function means changing the rows that use it, and a new enumeration row needs a
// function that fits the pattern.
char const* KCharacter_GetPostureString(kCharacterPosture pValue);
char const* KCharacter_GetOffAutoUserModeString(kCharacterOffAutoUser pValue);
char const* KCharacter_GetAutoUserModeString(kCharacterAutoUser pValue);
char const* KCharacter_GetRollExtractionModeString(kCharacterRollExtractionMode pValue);
char const* KCharacter_GetFootFloorPivotString(kCharacterFloorPivot pValue);
char const* KCharacter_GetHandFloorPivotString(kCharacterFloorPivot pValue);
char const* KCharacter_GetHandContactTypeString(kCharacterFloorContactType pValue);
char const* KCharacter_GetFootContactTypeString(kCharacterFloorContactType pValue);
char const* KCharacter_GetFingerContactModeString(kCharacterFingerContactMode pValue);
char const* KCharacter_GetHipsTranslationModeString(kCharacterHipsTranslationMode pValue);
char const* KCharacter_GetContactBehaviourString(kCharacterContactBehaviour pValue);

// The declared properties in declaration order (the order of the accessor
// pairs). W: writable, E: writable enumeration (its text function's name
// without "KCharacter_Get" and "String" last), R: read-only mirror.
// Columns: type, name, position in the property list (1 to 191), family,
// filter-set parameter (the first of three for an offset), and a flag: for
// a mode, reloaded through its setter; for a moded value, never reloaded.
#define KVYN_CHARACTER_PROPERTIES(W, E, R) \
    W(bool, Active, 1, ePlain, -1, 0) \
    W(bool, Lock, 2, ePlain, -1, 0) \
    W(double, Weight, 3, ePlain, -1, 0) \
    W(double, PullIterationCount, 4, eIteration, 0, 0) \
    E(kCharacterPosture, Posture, 5, eEnumValue, 1, 0, Posture) \
    W(bool, ForceActorSpace, 6, eFlag, 2, 0) \
    W(double, ScaleCompensation, 7, eModedValue, 3, 1) \
    E(kCharacterOffAutoUser, ScaleCompensationMode, 8, eModeOffAutoUser, 3, 0, OffAutoUserMode) \
    W(double, HipsHeightCompensation, 9, eModedValue, 4, 1) \
    E(kCharacterOffAutoUser, HipsHeightCompensationMode, 10, eModeOffAutoUser, 4, 0, OffAutoUserMode) \
    W(double, AnkleHeightCompensation, 11, eModedValue, 5, 1) \
    E(kCharacterOffAutoUser, AnkleHeightCompensationMode, 12, eModeOffAutoUser, 5, 0, OffAutoUserMode) \
    W(double, AnkleProximityCompensation, 13, eModedValue, 6, 1) \
    E(kCharacterOffAutoUser, AnkleProximityCompensationMode, 14, eModeOffAutoUser, 6, 0, OffAutoUserMode) \
    R(double, MassCenterCompensation, 15, eMirror, 7) \
    W(bool, ApplyLimits, 16, eFlag, 8, 0) \
    R(double, ChestReduction, 17, eMirror, 9) \
    R(double, CollarReduction, 18, eMirror, 10) \
    R(double, NeckReduction, 19, eMirror, 11) \
    R(double, HeadReduction, 20, eMirror, 12) \
    R(double, ReachActorLeftAnkle, 21, eMirror, 13) \
    R(double, ReachActorRightAnkle, 22, eMirror, 14) \
    R(double, ReachActorLeftKnee, 23, eMirror, 15) \
    R(double, ReachActorRightKnee, 24, eMirror, 16) \
    R(double, ReachActorChest, 25, eMirror, 17) \
    R(double, ReachActorHead, 26, eMirror, 18) \
    R(double, ReachActorLeftWrist, 27, eMirror, 19) \
    R(double, ReachActorRightWrist, 28, eMirror, 20) \
    R(double, ReachActorLeftElbow, 29, eMirror, 21) \
    R(double, ReachActorRightElbow, 30, eMirror, 22) \
    R(double, ReachActorLeftFingerBase, 31, eMirror, 23) \
    R(double, ReachActorRightFingerBase, 32, eMirror, 24) \
    R(double, ReachActorLeftToesBase, 33, eMirror, 25) \
    R(double, ReachActorRightToesBase, 34, eMirror, 26) \
    R(double, ReachActorLeftFingerBaseRotation, 35, eMirror, 27) \
    R(double, ReachActorRightFingerBaseRotation, 36, eMirror, 28) \
    R(double, ReachActorLeftToesBaseRotation, 37, eMirror, 29) \
    R(double, ReachActorRightToesBaseRotation, 38, eMirror, 30) \
    R(double, ReachActorLeftAnkleRotation, 39, eMirror, 31) \
    R(double, ReachActorRightAnkleRotation, 40, eMirror, 32) \
    R(double, ReachActorHeadRotation, 41, eMirror, 33) \
    R(double, ReachActorLeftWristRotation, 42, eMirror, 34) \
    R(double, ReachActorRightWristRotation, 43, eMirror, 35) \
    R(double, ReachActorChestRotation, 44, eMirror, 36) \
    R(double, ReachActorLowerChestRotation, 45, eMirror, 37) \
    R(KgeTVector, HipsTOffset, 46, eOffset, 38) \
    R(KgeTVector, ChestTOffset, 47, eOffset, 41) \
    E(kCharacterRollExtractionMode, RollExtractionMode, 64, eEnumValue, 66, 0, RollExtractionMode) \
    W(double, LeftUpLegRoll, 48, eModedValue, 67, 0) \
    W(bool, LeftUpLegRollMode, 49, eFlag, 67, 0) \
    W(double, LeftLegRoll, 50, eModedValue, 68, 0) \
    W(bool, LeftLegRollMode, 51, eFlag, 68, 0) \
    W(double, RightUpLegRoll, 52, eModedValue, 69, 0) \
    W(bool, RightUpLegRollMode, 53, eFlag, 69, 0) \
    W(double, RightLegRoll, 54, eModedValue, 70, 0) \
    W(bool, RightLegRollMode, 55, eFlag, 70, 0) \
    W(double, LeftArmRoll, 56, eModedValue, 71, 0) \
    W(bool, LeftArmRollMode, 57, eFlag, 71, 0) \
    W(double, LeftForeArmRoll, 58, eModedValue, 72, 0) \
    W(bool, LeftForeArmRollMode, 59, eFlag, 72, 0) \
    W(double, RightArmRoll, 60, eModedValue, 73, 0) \
    W(bool, RightArmRollMode, 61, eFlag, 73, 0) \
    W(double, RightForeArmRoll, 62, eModedValue, 74, 0) \
    W(bool, RightForeArmRollMode, 63, eFlag, 74, 0) \
    E(kCharacterContactBehaviour, ContactBehaviour, 191, eEnumValue, 174, 0, ContactBehaviour) \
    W(bool, FootFloorContact, 65, eFlag, 44, 0) \
    W(bool, FootAutomaticToes, 66, eFlag, 52, 0) \
    E(kCharacterFloorPivot, FootFloorPivot, 67, eEnumValue, 53, 0, FootFloorPivot) \
    W(double, FootBottomToAnkle, 68, eMeasurement, 45, 0) \
    W(double, FootBackToAnkle, 69, eMeasurement, 46, 0) \
    W(double, FootMiddleToAnkle, 70, eMeasurement, 47, 0) \
    W(double, FootFrontToMiddle, 71, eMeasurement, 48, 0) \
    W(double, FootInToAnkle, 72, eMeasurement, 49, 0) \
    W(double, FootOutToAnkle, 73, eMeasurement, 50, 0) \
    W(double, FootContactSize, 74, eMeasurement, 51, 0) \
    W(bool, FootFingerContact, 185, eFlag, 171, 0) \
    E(kCharacterFloorContactType, FootContactType, 186, eEnumValue, 170, 0, FootContactType) \
    E(kCharacterFingerContactMode, FootFingerContactMode, 187, eEnumValue, 172, 0, FingerContactMode) \
    R(double, FootContactStiffness, 75, eMirror, 54) \
    R(double, FootFingerContactRollStiffness, 76, eMirror, 173) \
    W(bool, HandFloorContact, 77, eFlag, 55, 0) \
    W(bool, HandAutomaticFingers, 78, eFlag, 63, 0) \
    E(kCharacterFloorPivot, HandFloorPivot, 79, eEnumValue, 64, 0, HandFloorPivot) \
    W(double, HandBottomToWrist, 80, eMeasurement, 56, 0) \
    W(double, HandBackToWrist, 81, eMeasurement, 57, 0) \
    W(double, HandMiddleToWrist, 82, eMeasurement, 58, 0) \
    W(double, HandFrontToMiddle, 83, eMeasurement, 59, 0) \
    W(double, HandInToWrist, 84, eMeasurement, 60, 0) \
    W(double, HandOutToWrist, 85, eMeasurement, 61, 0) \
    W(double, HandContactSize, 86, eMeasurement, 62, 0) \
    W(bool, HandFingerContact, 188, eFlag, 167, 0) \
    E(kCharacterFloorContactType, HandContactType, 189, eEnumValue, 166, 0, HandContactType) \
    E(kCharacterFingerContactMode, HandFingerContactMode, 190, eEnumValue, 168, 0, FingerContactMode) \
    R(double, HandContactStiffness, 87, eMirror, 65) \
    R(double, HandFingerContactRollStiffness, 88, eMirror, 169) \
    W(double, LeftHandThumbTip, 160, eMeasurement, 141, 0) \
    W(double, LeftHandIndexTip, 161, eMeasurement, 142, 0) \
    W(double, LeftHandMiddleTip, 162, eMeasurement, 143, 0) \
    W(double, LeftHandRingTip, 163, eMeasurement, 144, 0) \
    W(double, LeftHandPinkyTip, 164, eMeasurement, 145, 0) \
    W(double, LeftHandExtraFingerTip, 165, eMeasurement, 146, 0) \
    W(double, RightHandThumbTip, 166, eMeasurement, 147, 0) \
    W(double, RightHandIndexTip, 167, eMeasurement, 148, 0) \
    W(double, RightHandMiddleTip, 168, eMeasurement, 149, 0) \
    W(double, RightHandRingTip, 169, eMeasurement, 150, 0) \
    W(double, RightHandPinkyTip, 170, eMeasurement, 151, 0) \
    W(double, RightHandExtraFingerTip, 171, eMeasurement, 152, 0) \
    W(double, LeftFootThumbTip, 172, eMeasurement, 153, 0) \
    W(double, LeftFootIndexTip, 173, eMeasurement, 154, 0) \
    W(double, LeftFootMiddleTip, 174, eMeasurement, 155, 0) \
    W(double, LeftFootRingTip, 175, eMeasurement, 156, 0) \
    W(double, LeftFootPinkyTip, 176, eMeasurement, 157, 0) \
    W(double, LeftFootExtraFingerTip, 177, eMeasurement, 158, 0) \
    W(double, RightFootThumbTip, 178, eMeasurement, 159, 0) \
    W(double, RightFootIndexTip, 179, eMeasurement, 160, 0) \
    W(double, RightFootMiddleTip, 180, eMeasurement, 161, 0) \
    W(double, RightFootRingTip, 181, eMeasurement, 162, 0) \
    W(double, RightFootPinkyTip, 182, eMeasurement, 163, 0) \
    W(double, RightFootExtraFingerTip, 183, eMeasurement, 164, 0) \
    W(bool, FingerSolving, 184, eFlag, 165, 0) \
    R(double, CtrlPullLeftToeBase, 89, eMirror, 89) \
    R(double, CtrlPullLeftFoot, 90, eMirror, 90) \
    R(double, CtrlPullLeftKnee, 91, eMirror, 91) \
    R(double, CtrlPullRightToeBase, 92, eMirror, 92) \
    R(double, CtrlPullRightFoot, 93, eMirror, 93) \
    R(double, CtrlPullRightKnee, 94, eMirror, 94) \
    R(double, CtrlPullLeftFingerBase, 95, eMirror, 95) \
    R(double, CtrlPullLeftHand, 96, eMirror, 96) \
    R(double, CtrlPullLeftElbow, 97, eMirror, 97) \
    R(double, CtrlPullRightFingerBase, 98, eMirror, 98) \
    R(double, CtrlPullRightHand, 99, eMirror, 99) \
    R(double, CtrlPullRightElbow, 100, eMirror, 100) \
    R(double, CtrlChestPullLeftHand, 101, eMirror, 101) \
    R(double, CtrlChestPullRightHand, 102, eMirror, 102) \
    R(double, CtrlPullHead, 103, eMirror, 103) \
    R(double, CtrlResistHipsPosition, 104, eMirror, 104) \
    R(double, CtrlEnforceGravity, 105, eMirror, 105) \
    R(double, CtrlResistHipsOrientation, 106, eMirror, 106) \
    R(double, CtrlResistChestPosition, 107, eMirror, 107) \
    R(double, CtrlResistChestOrientation, 108, eMirror, 108) \
    R(double, CtrlResistLeftCollar, 109, eMirror, 109) \
    R(double, CtrlResistRightCollar, 110, eMirror, 110) \
    R(double, CtrlResistLeftKnee, 111, eMirror, 111) \
    R(double, CtrlResistMaximumExtensionLeftKnee, 112, eMirror, 112) \
    R(double, CtrlResistCompressionFactorLeftKnee, 113, eMirror, 113) \
    R(double, CtrlResistRightKnee, 114, eMirror, 114) \
    R(double, CtrlResistMaximumExtensionRightKnee, 115, eMirror, 115) \
    R(double, CtrlResistCompressionFactorRightKnee, 116, eMirror, 116) \
    R(double, CtrlResistLeftElbow, 117, eMirror, 117) \
    R(double, CtrlResistMaximumExtensionLeftElbow, 118, eMirror, 118) \
    R(double, CtrlResistCompressionFactorLeftElbow, 119, eMirror, 119) \
    R(double, CtrlResistRightElbow, 120, eMirror, 120) \
    R(double, CtrlResistMaximumExtensionRightElbow, 121, eMirror, 121) \
    R(double, CtrlResistCompressionFactorRightElbow, 122, eMirror, 122) \
    R(double, CtrlSpineStiffness, 123, eMirror, 123) \
    R(double, CtrlNeckStiffness, 124, eMirror, 124) \
    W(bool, MirrorMode, 125, eFlag, 125, 0) \
    R(double, ShoulderCorrection, 126, eMirror, 127) \
    W(bool, LeftKneeKillPitch, 127, eFlag, 128, 0) \
    W(bool, RightKneeKillPitch, 128, eFlag, 129, 0) \
    W(bool, LeftElbowKillPitch, 129, eFlag, 130, 0) \
    W(bool, RightElbowKillPitch, 130, eFlag, 131, 0) \
    E(kCharacterHipsTranslationMode, HipsTranslationMode, 131, eEnumValue, 132, 0, HipsTranslationMode) \
    W(bool, WriteReference, 132, eFlag, 175, 0) \
    W(bool, SyncMode, 133, eFlag, 176, 0) \
    R(double, Damping, 134, eMirror, 75) \
    W(double, OrientationDamping, 135, eModedValue, 76, 0) \
    E(kCharacterOffAutoUser, OrientationDampingMode, 136, eModeOffAutoUser, 76, 1, OffAutoUserMode) \
    W(double, DisplacementDamping, 137, eModedValue, 77, 0) \
    E(kCharacterOffAutoUser, DisplacementDampingMode, 138, eModeOffAutoUser, 77, 1, OffAutoUserMode) \
    W(double, DisplacementMemory, 139, eModedValue, 78, 0) \
    E(kCharacterAutoUser, DisplacementMemoryMode, 140, eModeAutoUser, 78, 1, AutoUserMode) \
    W(double, HipsDisplacementDamping, 141, eModedValue, 79, 0) \
    E(kCharacterAutoUser, HipsDisplacementDampingMode, 142, eModeAutoUser, 79, 1, AutoUserMode) \
    W(double, AnkleDisplacementDamping, 143, eModedValue, 80, 0) \
    E(kCharacterAutoUser, AnkleDisplacementDampingMode, 144, eModeAutoUser, 80, 1, AutoUserMode) \
    W(double, WristDisplacementDamping, 145, eModedValue, 81, 0) \
    E(kCharacterAutoUser, WristDisplacementDampingMode, 146, eModeAutoUser, 81, 1, AutoUserMode) \
    R(double, Stabilization, 147, eMirror, 82) \
    W(double, AnkleStabilizationTime, 148, eModedValue, 83, 0) \
    E(kCharacterAutoUser, AnkleStabilizationTimeMode, 149, eModeAutoUser, 83, 1, AutoUserMode) \
    W(double, AnkleStabilizationPerimeter, 150, eModedValue, 84, 0) \
    E(kCharacterAutoUser, AnkleStabilizationPerimeterMode, 151, eModeAutoUser, 84, 1, AutoUserMode) \
    W(double, AnkleStabilizationAngularPerimeter, 152, eModedValue, 85, 0) \
    E(kCharacterOffAutoUser, AnkleStabilizationAngularPerimeterMode, 153, eModeOffAutoUser, 85, 1, OffAutoUserMode) \
    W(double, AnkleStabilizationFloorProximity, 154, eModedValue, 86, 0) \
    E(kCharacterOffAutoUser, AnkleStabilizationFloorProximityMode, 155, eModeOffAutoUser, 86, 1, OffAutoUserMode) \
    W(double, AnkleStabilizationDamping, 156, eModedValue, 87, 0) \
    E(kCharacterOffAutoUser, AnkleStabilizationDampingMode, 157, eModeOffAutoUser, 87, 1, OffAutoUserMode) \
    W(double, AnkleStabilizationRecoveryTime, 158, eModedValue, 88, 0) \
    E(kCharacterOffAutoUser, AnkleStabilizationRecoveryTimeMode, 159, eModeOffAutoUser, 88, 1, OffAutoUserMode)

// State is held in two places: writable settings in mValues, behind their accessors, and mirrors
// in their own property members. A setter stores first and then writes to the filter set if the
// family asks for it. Nothing here watches the filter set, so code that changes it directly must
// call FilterSetToProperties, or the properties go on showing older values.
class KVynCharacterProperties : public KVynPropertyHandler {
    KCLASSID_DECLARE(KVynCharacterProperties)

public:
    // The fourth column of the table. SetValue, LoadValue and Register test it, so a new family
    // needs a choice in each: what the setter writes, what a reload reads and whether the property
    // can be animated. A family those functions do not know is merely stored.
    enum EFamily {
        ePlain,            // stored only
        // Fractions are kept, so 2.5 stays 2.5; -3 and NaN become 0.
        eIteration,        // clamped to [0, 30], value written through
        // Posture shows the round trip: setting 1 sends 1.0 to parameter 1, and a reload turns
        // that double back into the enumeration through TruncateToInt.
        eEnumValue,        // value written through as a double
        // The eight roll flags share a parameter with the roll value declared just before them;
        // the flag uses the mode and the roll uses the value, so neither overwrites the other.
        eFlag,             // mode 1 or 0 written through
        // Reloads in one of two ways. With flag 0, as in the four compensation modes, the mode is
        // copied into the field; with flag 1, as in OrientationDampingMode, it goes through the
        // property's setter.
        eModeOffAutoUser,  // mode written through (0 to 2 kept)
        // Each row of this family has flag 1, so its reload runs the setter, which writes the mode
        // just read back to the same parameter.
        eModeAutoUser,     // mode written through (0 to 1 kept)
        // Has a partner row on the same parameter that holds the mode, such as OrientationDamping
        // and OrientationDampingMode on 76. Flag 1 here means something else than in a mode row:
        // it shields the value from reloads.
        eModedValue,       // stored only
        // A setter turns 0 into 0.01 and 5000 into 1000, so a measurement set here stays above
        // zero. The range is applied by the setter; a reload takes the parameter as it is.
        eMeasurement,      // clamped to [0.01, 1000], value written through
        // Has no setter and no field in Values. A change has to be made in the filter set and then
        // fetched with a reload.
        eMirror,           // read-only value
        // The row names the first parameter and the next two belong to it as well: ChestTOffset at
        // 41 takes 41 to 43, and FootFloorContact follows at 44. Another row must not reuse the
        // two unnamed ones.
        eOffset            // read-only (X, Y, Z, 1) of three parameters
    };
    // kDeclaredPropertyCount must equal the highest number in the table. The constructor sizes its
    // lookup array with it, 192 entries for numbers 1 to 191, so a row numbered 192 without a
    // change here would write past the end.
    enum { kDeclaredPropertyCount = 191, kLinkPropertyCount = 187, kObjectListCount = 5 };

    // Reads the character's filter set at once, so that must be usable before this object is
    // built. A null character is accepted: the writable settings then start at zero or false and
    // the setters only store.
    explicit KVynCharacterProperties(KVynCharacter* pCharacter);
    ~KVynCharacterProperties() override;

    using KObject::Is;

    // A node's property set connected to a link property binds the slot (a
    // removal unbinds it); a control-set plug's property set connected to
    // "ControlSet" rebuilds the control set. Anything else goes to the base.
    bool PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex, KPlug* pOther,
                    kConnectionType pType, KPlug* pThird) override;

    // Handed on to the character; without one the call has no effect.
    void DefaultValueChanged(KVynUserProperty* pProperty) override;
    // Leads from a property set to its scene object. PlugNotify asks the handler on the other side
    // of a connection for this and judges the connection by the type of the result.
    KVynObject* GetKVynObject() override;
    // Null for a set that was built without a character.
    KVynCharacter* GetKVynCharacter() const { return mCharacter; }

    // ---- The declared properties' accessors
#define KVYN_CHARACTER_WRITABLE(Type, Name, Number, Family, Parameter, Flag) \
    virtual void Name##Set(Type pValue);                                      \
    virtual Type Name##Get();
// Reuses the writable pair; the text function is declared separately below and, unlike the
// accessors, is not virtual.
#define KVYN_CHARACTER_ENUM(Type, Name, Number, Family, Parameter, Flag, Text) \
    KVYN_CHARACTER_WRITABLE(Type, Name, Number, Family, Parameter, Flag)
// A getter alone: there is no field in Values that a setter could fill.
#define KVYN_CHARACTER_MIRROR(Type, Name, Number, Family, Parameter) virtual Type Name##Get();
    // The accessors are virtual and are registered through member pointers, so once construction
    // is over a derived class's override is the one reached.
    KVYN_CHARACTER_PROPERTIES(KVYN_CHARACTER_WRITABLE, KVYN_CHARACTER_ENUM, KVYN_CHARACTER_MIRROR)
#undef KVYN_CHARACTER_MIRROR
#undef KVYN_CHARACTER_ENUM
#undef KVYN_CHARACTER_WRITABLE

    // The texts of the enumeration properties (null without one).
#define KVYN_CHARACTER_NONE(...)
#define KVYN_CHARACTER_TEXT(Type, Name, Number, Family, Parameter, Flag, Text) \
    char const* Name##AsString(int pValue);
    KVYN_CHARACTER_PROPERTIES(KVYN_CHARACTER_NONE, KVYN_CHARACTER_TEXT, KVYN_CHARACTER_NONE)
#undef KVYN_CHARACTER_TEXT

    // Every tied property from the character's filter set, which does not
    // change. "Active", "Lock", "Weight" and the four compensation values
    // are left alone.
    void FilterSetToProperties();

    // ---- Object lists
    KObject* SourceObjectGet(int pIndex) { return SourceObject.GetAt(pIndex); }
    // This and the accessors that follow pass straight through to the lists. They touch neither
    // mValues nor the filter set, and the index is handed on unchecked.
    void SourceObjectSet(int pIndex, KObject* pObject) { SourceObject.SetAt(pIndex, pObject); }
    KObject* DestinationObjectGet(int pIndex) { return DestinationObject.GetAt(pIndex); }
    void DestinationObjectSet(int pIndex, KObject* pObject) { DestinationObject.SetAt(pIndex, pObject); }
    KObject* ActorGet(int pIndex) { return Actor.GetAt(pIndex); }
    void ActorSet(int pIndex, KObject* pObject) { Actor.SetAt(pIndex, pObject); }
    KObject* CharacterGet(int pIndex) { return Character.GetAt(pIndex); }
    void CharacterSet(int pIndex, KObject* pObject) { Character.SetAt(pIndex, pObject); }
    // Gives the object connected to the list. The character's own control set is a separate
    // object, reached through the character and rebuilt by PlugNotify.
    KObject* ControlSetGet(int pIndex) { return ControlSet.GetAt(pIndex); }
    void ControlSetSet(int pIndex, KObject* pObject) { ControlSet.SetAt(pIndex, pObject); }

    // The link property of a slot; null for an id without a name or out of
    // range.
    KPropertyObjectList* GetLinkProperty(int pCharacterNodeId) const;
    // The slot id of a link property of this set, -1 for any other plug.
    int GetLinkPropertyNodeId(KPlug const* pPlug) const;

    // ---- The declared properties
#define KVYN_CHARACTER_MEMBER(Type, Name, ...) KPropertyTemplate<Type> Name;
    // The variadic macro takes the type and name and ignores the remaining columns, so it fits all
    // three kinds of row. The members are public and constructed in table order, which is not
    // their order in the property list.
    KVYN_CHARACTER_PROPERTIES(KVYN_CHARACTER_MEMBER, KVYN_CHARACTER_MEMBER, KVYN_CHARACTER_MEMBER)
#undef KVYN_CHARACTER_MEMBER
    KPropertyObjectList SourceObject;
    // The one list of the five registered with the destination direction; the other four are
    // registered as sources.
    KPropertyObjectList DestinationObject;
    // Registered as kTypeNone, like Character and ControlSet, whereas the source and destination
    // lists are kTypeOwned.
    KPropertyObjectList Actor;
    KPropertyObjectList Character;
    // PlugNotify recognises this list by its address and acts on a connection alone; a
    // disconnection goes to the base class and leaves the character's control set as it was.
    KPropertyObjectList ControlSet;

private:
    // A copy would be wrong in several places: the property list holds addresses of this object's
    // members, and the link array and map point at lists created for this object.
    KVynCharacterProperties(KVynCharacterProperties const&) = delete;
    KVynCharacterProperties& operator=(KVynCharacterProperties const&) = delete;

    // Null without a character; the functions below check for that and return without reading or
    // writing.
    KVynFilterSet* GetFilterSet() const;
    // The mode half of a parameter, used for flags and mode enumerations. Numbers go through
    // WriteValue, as do the enumerations of family eEnumValue.
    void WriteMode(int pParameter, int pMode);
    void WriteValue(int pParameter, double pValue);
    // The setters' and the reload's work, by family.
    void SetValue(EFamily pFamily, int pParameter, bool& pStored, bool pValue);
    // The stored field is passed by reference, so one function serves all the number settings and
    // the accessor only names its field, family and parameter.
    void SetValue(EFamily pFamily, int pParameter, double& pStored, double pValue);
    // Picked for enumerations: bool and double have exact non-template overloads, which win over a
    // template. The body is in the .cpp, so it can be used from there only, and a static_assert
    // rejects other types.
    template <class T>
    void SetValue(EFamily pFamily, int pParameter, T& pStored, T pValue);
    // The loads share one parameter list so that a single macro line can call them for any
    // writable row. For bool the property and the flag go unused, as the field is set directly.
    void LoadValue(KPropertyTemplate<bool>& pProperty, bool& pStored, EFamily pFamily, int pParameter, int pFlag);
    // Takes both the property and the field because the family decides between them: iterations
    // and measurements go into the field, moded values through the property's Set.
    void LoadValue(KPropertyTemplate<double>& pProperty, double& pStored, EFamily pFamily, int pParameter,
                   int pFlag);
    // Handles the enumerations. pFlag matters for the mode families and is ignored for eEnumValue.
    template <class T>
    void LoadValue(KPropertyTemplate<T>& pProperty, T& pStored, EFamily pFamily, int pParameter, int pFlag);
    // The mirrors' counterpart of LoadValue. It needs no family, since the property's type already
    // tells a number from an offset.
    void LoadMirror(KPropertyTemplate<double>& pProperty, int pParameter);
    void LoadMirror(KPropertyTemplate<KgeTVector>& pProperty, int pParameter);
    // Getter and Setter are deduced separately so that a mirror can pass nullptr in place of a
    // setter. pText is null for properties that are not enumerations.
    template <class T, class Getter, class Setter>
    void Register(KPropertyTemplate<T>& pProperty, char const* pName, Getter pGetter, Setter pSetter, EFamily pFamily,
                  KPropertyInfo::AsStringFunction pText);
    // Prepares one of the five fixed lists. pDirection replaces the list's earlier direction bits
    // and is not added to them.
    void RegisterObjectList(KPropertyObjectList& pList, char const* pName, KPlug::kType pType, uint32_t pDirection);
    // Called once, by the constructor. A second call would create the lists again and overwrite
    // the pointers to the first ones.
    void CreateLinkProperties();

    // The values of the writable properties, read and written by their
    // accessors; the mirrors keep theirs in the property.
    struct Values {
// Puts the prefix m before the property's name, the form that the accessors and the reload use to
// find the field.
#define KVYN_CHARACTER_VALUE(Type, Name, ...) Type m##Name;
        // The mirrors' rows are passed to a macro that expands to nothing, so they take up no
        // field here. That macro is needed up to this point and is undefined only after the
        // struct.
        KVYN_CHARACTER_PROPERTIES(KVYN_CHARACTER_VALUE, KVYN_CHARACTER_VALUE, KVYN_CHARACTER_NONE)
#undef KVYN_CHARACTER_VALUE
    };
#undef KVYN_CHARACTER_NONE

    // Used without a lifetime check, so the character has to outlive this set or at least its last
    // use. It is assigned in the constructor and not changed afterwards.
    KVynCharacter* mCharacter;  // the owner, not owned
    // Value-initialised by the constructor, so numbers start at 0, flags at false and enumerations
    // at their first text until the reload.
    Values mValues;
    // Null where an id has no slot name, so a caller going through the ids has to test each entry.
    KPropertyObjectList* mLinkProperties[kCharacterNodeIdCount];  // by node id; owned by the property list
    // The reverse of mLinkProperties, from list to node id. It is keyed by address, so a plug that
    // belongs to another character's set is not found.
    std::unordered_map<KPlug const*, int32_t> mLinkPropertyIds;
};

}  // namespace vynsdk_400
