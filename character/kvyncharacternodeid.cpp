/*
 * Maps character node ids, names and versions to a place, given as a group and an index inside it,
 * and back again. Twelve constant tables hold the data, and three parallel arrays give each
 * group's size, table and block name. Going from a place to an element reads those arrays
 * directly. Going from an id or a name to a place uses an index built from the same tables on the
 * first such search. Failed look-ups return 0, null or false and leave the output arguments as
 * they were.
 */
#include "character/kvyncharacternodeid.h"

#include <string>
#include <unordered_map>

namespace vynsdk_400 {

namespace {

// In this and the following tables an element's index is its position in the array, so inserting
// or reordering rows changes the index callers see, while the id in the first field stays. Ids
// need not be contiguous: index 4 here is id 5, because id 4 sits in the auxiliary table.
KVynCharacterGroupElement const kBaseGroup[] = {
    {0, "Hips", 4000},
    {1, "LeftUpLeg", 4000},
    {2, "LeftLeg", 4000},
    {3, "LeftFoot", 4000},
    {5, "RightUpLeg", 4000},
    {6, "RightLeg", 4000},
    {7, "RightFoot", 4000},
    {9, "Spine", 4000},
    {12, "LeftArm", 4000},
    {13, "LeftForeArm", 4000},
    {14, "LeftHand", 4000},
    {16, "RightArm", 4000},
    {17, "RightForeArm", 4000},
    {18, "RightHand", 4000},
    {20, "Head", 4000},
};
// Ids 90 and above carry 4500 in the third field and lower ids 4000, which is why both values
// appear in this table.
KVynCharacterGroupElement const kAuxiliaryGroup[] = {
    {4, "LeftToeBase", 4000},
    {8, "RightToeBase", 4000},
    {11, "LeftShoulder", 4000},
    {15, "RightShoulder", 4000},
    {19, "Neck", 4000},
    {90, "LeftFingerBase", 4500},
    {91, "RightFingerBase", 4500},
};
// "Spine" itself is in the base table, so index i here is the name numbered i + 1. The ids jump
// after the first row: index 0 is id 10, index 1 is id 29.
KVynCharacterGroupElement const kSpineGroup[] = {
    {10, "Spine1", 4000},
    {29, "Spine2", 4000},
    {30, "Spine3", 4000},
    {31, "Spine4", 4000},
    {32, "Spine5", 4000},
    {33, "Spine6", 4000},
    {34, "Spine7", 4000},
    {35, "Spine8", 4000},
    {36, "Spine9", 4000},
};
KVynCharacterGroupElement const kRollGroup[] = {
    {21, "LeftUpLegRoll", 4000},
    {22, "LeftLegRoll", 4000},
    {23, "RightUpLegRoll", 4000},
    {24, "RightLegRoll", 4000},
    {25, "LeftArmRoll", 4000},
    {26, "LeftForeArmRoll", 4000},
    {27, "RightArmRoll", 4000},
    {28, "RightForeArmRoll", 4000},
};
KVynCharacterGroupElement const kSpecialGroup[] = {
    {70, "HipsTranslation", 4000},
};
// Two runs of ids, 37 to 51 and then 101 to 115, so no single offset turns an index into an id:
// index 14 is id 51, index 15 is id 101.
KVynCharacterGroupElement const kLeftHandGroup[] = {
    {37, "LeftHandThumb1", 4000},
    {38, "LeftHandThumb2", 4000},
    {39, "LeftHandThumb3", 4000},
    {40, "LeftHandIndex1", 4000},
    {41, "LeftHandIndex2", 4000},
    {42, "LeftHandIndex3", 4000},
    {43, "LeftHandMiddle1", 4000},
    {44, "LeftHandMiddle2", 4000},
    {45, "LeftHandMiddle3", 4000},
    {46, "LeftHandRing1", 4000},
    {47, "LeftHandRing2", 4000},
    {48, "LeftHandRing3", 4000},
    {49, "LeftHandPinky1", 4000},
    {50, "LeftHandPinky2", 4000},
    {51, "LeftHandPinky3", 4000},
    {101, "LeftInHandThumb", 4500},
    {102, "LeftHandThumb4", 4500},
    {103, "LeftInHandIndex", 4500},
    {104, "LeftHandIndex4", 4500},
    {105, "LeftInHandMiddle", 4500},
    {106, "LeftHandMiddle4", 4500},
    {107, "LeftInHandRing", 4500},
    {108, "LeftHandRing4", 4500},
    {109, "LeftInHandPinky", 4500},
    {110, "LeftHandPinky4", 4500},
    {111, "LeftInHandExtraFinger", 4500},
    {112, "LeftHandExtraFinger1", 4500},
    {113, "LeftHandExtraFinger2", 4500},
    {114, "LeftHandExtraFinger3", 4500},
    {115, "LeftHandExtraFinger4", 4500},
};
// Row for row the mirror of the left hand, each id 15 higher: index 0 is 52 against 37, index 15
// is 116 against 101.
KVynCharacterGroupElement const kRightHandGroup[] = {
    {52, "RightHandThumb1", 4000},
    {53, "RightHandThumb2", 4000},
    {54, "RightHandThumb3", 4000},
    {55, "RightHandIndex1", 4000},
    {56, "RightHandIndex2", 4000},
    {57, "RightHandIndex3", 4000},
    {58, "RightHandMiddle1", 4000},
    {59, "RightHandMiddle2", 4000},
    {60, "RightHandMiddle3", 4000},
    {61, "RightHandRing1", 4000},
    {62, "RightHandRing2", 4000},
    {63, "RightHandRing3", 4000},
    {64, "RightHandPinky1", 4000},
    {65, "RightHandPinky2", 4000},
    {66, "RightHandPinky3", 4000},
    {116, "RightInHandThumb", 4500},
    {117, "RightHandThumb4", 4500},
    {118, "RightInHandIndex", 4500},
    {119, "RightHandIndex4", 4500},
    {120, "RightInHandMiddle", 4500},
    {121, "RightHandMiddle4", 4500},
    {122, "RightInHandRing", 4500},
    {123, "RightHandRing4", 4500},
    {124, "RightInHandPinky", 4500},
    {125, "RightHandPinky4", 4500},
    {126, "RightInHandExtraFinger", 4500},
    {127, "RightHandExtraFinger1", 4500},
    {128, "RightHandExtraFinger2", 4500},
    {129, "RightHandExtraFinger3", 4500},
    {130, "RightHandExtraFinger4", 4500},
};
KVynCharacterGroupElement const kPropsGroup[] = {
    {71, "Props0", 4000},
    {72, "Props1", 4000},
    {73, "Props2", 4000},
    {74, "Props3", 4000},
    {75, "Props4", 4000},
};
// Runs of three rows: left leg, right leg, left arm, right arm. The id is 76 plus the index.
KVynCharacterGroupElement const kGameModeParentGroup[] = {
    {76, "GameModeParentLeftHipRoll", 4000},
    {77, "GameModeParentLeftKnee", 4000},
    {78, "GameModeParentLeftKneeRoll", 4000},
    {79, "GameModeParentRightHipRoll", 4000},
    {80, "GameModeParentRightKnee", 4000},
    {81, "GameModeParentRightKneeRoll", 4000},
    {82, "GameModeParentLeftShoulderRoll", 4000},
    {83, "GameModeParentLeftElbow", 4000},
    {84, "GameModeParentLeftElbowRoll", 4000},
    {85, "GameModeParentRightShoulderRoll", 4000},
    {86, "GameModeParentRightElbow", 4000},
    {87, "GameModeParentRightElbowRoll", 4000},
};
// "Neck" without a number is in the auxiliary table; index 0 here is "Neck1".
KVynCharacterGroupElement const kNeckGroup[] = {
    {92, "Neck1", 4500},
    {93, "Neck2", 4500},
    {94, "Neck3", 4500},
    {95, "Neck4", 4500},
    {96, "Neck5", 4500},
    {97, "Neck6", 4500},
    {98, "Neck7", 4500},
    {99, "Neck8", 4500},
    {100, "Neck9", 4500},
};
// Five rows per digit, the "In" row first, so digit d starts at index 5 * d: the third digit (d =
// 2) starts at index 10, id 141.
KVynCharacterGroupElement const kLeftFootGroup[] = {
    {131, "LeftInFootThumb", 4500},
    {132, "LeftFootThumb1", 4500},
    {133, "LeftFootThumb2", 4500},
    {134, "LeftFootThumb3", 4500},
    {135, "LeftFootThumb4", 4500},
    {136, "LeftInFootIndex", 4500},
    {137, "LeftFootIndex1", 4500},
    {138, "LeftFootIndex2", 4500},
    {139, "LeftFootIndex3", 4500},
    {140, "LeftFootIndex4", 4500},
    {141, "LeftInFootMiddle", 4500},
    {142, "LeftFootMiddle1", 4500},
    {143, "LeftFootMiddle2", 4500},
    {144, "LeftFootMiddle3", 4500},
    {145, "LeftFootMiddle4", 4500},
    {146, "LeftInFootRing", 4500},
    {147, "LeftFootRing1", 4500},
    {148, "LeftFootRing2", 4500},
    {149, "LeftFootRing3", 4500},
    {150, "LeftFootRing4", 4500},
    {151, "LeftInFootPinky", 4500},
    {152, "LeftFootPinky1", 4500},
    {153, "LeftFootPinky2", 4500},
    {154, "LeftFootPinky3", 4500},
    {155, "LeftFootPinky4", 4500},
    {156, "LeftInFootExtraFinger", 4500},
    {157, "LeftFootExtraFinger1", 4500},
    {158, "LeftFootExtraFinger2", 4500},
    {159, "LeftFootExtraFinger3", 4500},
    {160, "LeftFootExtraFinger4", 4500},
};
// Same row order as the left foot, each id 30 higher.
KVynCharacterGroupElement const kRightFootGroup[] = {
    {161, "RightInFootThumb", 4500},
    {162, "RightFootThumb1", 4500},
    {163, "RightFootThumb2", 4500},
    {164, "RightFootThumb3", 4500},
    {165, "RightFootThumb4", 4500},
    {166, "RightInFootIndex", 4500},
    {167, "RightFootIndex1", 4500},
    {168, "RightFootIndex2", 4500},
    {169, "RightFootIndex3", 4500},
    {170, "RightFootIndex4", 4500},
    {171, "RightInFootMiddle", 4500},
    {172, "RightFootMiddle1", 4500},
    {173, "RightFootMiddle2", 4500},
    {174, "RightFootMiddle3", 4500},
    {175, "RightFootMiddle4", 4500},
    {176, "RightInFootRing", 4500},
    {177, "RightFootRing1", 4500},
    {178, "RightFootRing2", 4500},
    {179, "RightFootRing3", 4500},
    {180, "RightFootRing4", 4500},
    {181, "RightInFootPinky", 4500},
    {182, "RightFootPinky1", 4500},
    {183, "RightFootPinky2", 4500},
    {184, "RightFootPinky3", 4500},
    {185, "RightFootPinky4", 4500},
    {186, "RightInFootExtraFinger", 4500},
    {187, "RightFootExtraFinger1", 4500},
    {188, "RightFootExtraFinger2", 4500},
    {189, "RightFootExtraFinger3", 4500},
    {190, "RightFootExtraFinger4", 4500},
};

}  // namespace

// Must equal the number of rows in each table, in the order of the two arrays below. The loops and
// bounds checks rely on these numbers alone: one too large reads past its table, one too small
// hides the last rows. They add up to 186; ids 67, 68, 69, 88 and 89 are in no table.
int32_t const sCharacterGroupCount[kCharacterGroupCount] = {15, 7, 9, 8, 1, 30, 30, 5, 12, 9, 30, 30};
KVynCharacterGroupElement const* const sCharacterGroupElementByIndex[kCharacterGroupCount] = {
    kBaseGroup, kAuxiliaryGroup, kSpineGroup, kRollGroup, kSpecialGroup, kLeftHandGroup,
    kRightHandGroup, kPropsGroup, kGameModeParentGroup, kNeckGroup, kLeftFootGroup, kRightFootGroup};
// Indexed by group like the two arrays above, so a new group needs an entry at the same position
// in all three.
char const* const sCharacterGroupBlockName[kCharacterGroupCount] = {
    "BASE", "AUXILIARY", "SPINE", "ROLL", "SPECIAL", "LEFTHAND",
    "RIGHTHAND", "PROPS", "GAMEMODEPARENT", "NECK", "LEFTFOOT", "RIGHTFOOT"};

namespace characternodeid {

namespace {

// A group of -1 marks an id that no table contains.
struct Position {
    int32_t mGroup;
    int32_t mIndex;
};

// Guards the direct reads of the parallel arrays, so it has to run before any of them is indexed.
bool ValidGroup(ECharacterGroupId pGroup) { return pGroup >= 0 && pGroup < kCharacterGroupCount; }

// Built once from the tables: id to position, name to position. Each id and
// each name occurs once, so the first match of a search in table order is
// the only one.
struct Index {
    Index() {
        // Needed before the tables are read: a zeroed entry would mean group 0, index 0, and an id
        // without a row would pass for "Hips".
        for (Position& lPosition : mById) lPosition = Position{-1, -1};
        for (int32_t g = 0; g < kCharacterGroupCount; ++g) {
            for (int32_t i = 0; i < sCharacterGroupCount[g]; ++i) {
                KVynCharacterGroupElement const& lElement = sCharacterGroupElementByIndex[g][i];
                // The id is used as a subscript unchecked, so each id in the tables must stay
                // below kCharacterNodeIdCount. The test keeps the first position found, and
                // emplace below does the same for names, so both maps follow one rule.
                if (mById[lElement.mNodeId].mGroup < 0) mById[lElement.mNodeId] = Position{g, i};
                mByName.emplace(lElement.mName, Position{g, i});
            }
        }
    }
    Position mById[kCharacterNodeIdCount];
    std::unordered_map<std::string, Position> mByName;
};

Index const& GetIndex() {
    // A function-local static: built on the first call, with the language guaranteeing one
    // construction even when threads arrive together, and only read afterwards.
    static Index const sIndex;
    return sIndex;
}

}  // namespace

int GetGroupCount(ECharacterGroupId pGroup) { return ValidGroup(pGroup) ? sCharacterGroupCount[pGroup] : 0; }

// The pointer leads into a constant table and is never owned by the caller. Group 2 with index 1
// gives the row {29, "Spine2", 4000}; index 9 is one past that group's last row and gives null.
KVynCharacterGroupElement const* GetElement(ECharacterGroupId pGroup, int pIndex) {
    if (!ValidGroup(pGroup) || pIndex < 0 || pIndex >= sCharacterGroupCount[pGroup]) return nullptr;
    return &sCharacterGroupElementByIndex[pGroup][pIndex];
}

char const* GetGroupBlockName(ECharacterGroupId pGroup) {
    return ValidGroup(pGroup) ? sCharacterGroupBlockName[pGroup] : nullptr;
}

// The reverse of GetElement: id 90 gives group 1, index 5.
bool FindElement(ECharacterNodeId pId, ECharacterGroupId& pGroup, int& pIndex) {
    if (pId < 0 || pId >= kCharacterNodeIdCount) return false;
    Position const& lPosition = GetIndex().mById[pId];
    // An id can be in range and still have no row. Id 67 ends here, so a caller that wants an
    // answer for it has to handle it before or after this call.
    if (lPosition.mGroup < 0) return false;
    pGroup = lPosition.mGroup;
    pIndex = lPosition.mIndex;
    return true;
}

// pLastGroup is the highest group accepted, inclusive. It is passed by value, so a caller may hand
// the same variable in as the limit and as the output pGroup.
bool FindName(char const* pName, ECharacterGroupId pLastGroup, ECharacterGroupId& pGroup, int& pIndex) {
    // Must come before the look-up, since building a std::string from a null pointer is undefined.
    if (!pName) return false;
    Index const& lIndex = GetIndex();
    auto const lIt = lIndex.mByName.find(std::string(pName));
    // The limit is applied to the match after the search, which is enough because a name has a
    // single position. "Neck1" is in group 9: a limit of 8 rejects it, 9 or more accepts it, and a
    // negative limit rejects every name.
    if (lIt == lIndex.mByName.end() || lIt->second.mGroup > pLastGroup) return false;
    pGroup = lIt->second.mGroup;
    pIndex = lIt->second.mIndex;
    return true;
}

}  // namespace characternodeid

}  // namespace vynsdk_400
