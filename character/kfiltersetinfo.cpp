/*
 * Builds the one table that describes the filter parameters and answers look-ups in it by index or
 * by name. The data sits in two constant arrays: one holds a name and default value per parameter,
 * the other holds runs of parameters that share the remaining columns. GetFilterSetInfo merges
 * them into the shared KFilterSetInfo on its first call and afterwards just returns it. Look-ups
 * by name search a sorted list of indexes, which is built when needed and marked out of date
 * whenever a description is handed out for change.
 */
#include "character/kfiltersetinfo.h"

#include <algorithm>
#include <cstring>

namespace vynsdk_400 {

// ---- KFilterParamInfo -------------------------------------------------------------------

KFilterParamInfo::KFilterParamInfo()
    : mParent(-1),
      mName{},
      mModeType(0),
      mUnit(0),
      mValueType(0),
      mMin(0.0),
      mMax(0.0),
      mInvertedFactor(false),
      mFlag(false),
      mDefaultMode(0),
      mDefaultValue(0.0) {}

// Sets the parent and the name and leaves types and defaults as they were. The first byte is
// cleared before pName is read, so pName must not point into this object's own mName. The owning
// table learns nothing of the new name here; it relies on the pointer having come from its mutable
// GetParamInfo.
void KFilterParamInfo::Init(int pParent, char const* pName) {
    mParent = pParent;
    mName[0] = '\0';
    if (!pName) return;
    // At most 255 bytes are copied, which leaves room for the terminator: a name of 300 bytes
    // keeps its first 255, with the zero at mName[255]. A look-up with all 300 bytes would then
    // find no match.
    size_t const lLength = std::min(std::strlen(pName), static_cast<size_t>(kNameSize - 1));
    std::memcpy(mName, pName, lLength);
    mName[lLength] = '\0';
}

// The two bools arrive as flag, then inverted factor, the reverse of the order of the fields, and
// the compiler cannot catch a swap. The range does not clamp stored values; AutomaticParamSetup
// uses it to turn a factor into a value, from pMin at factor 0 to pMax at factor 1.
void KFilterParamInfo::TypeInit(int pModeType, int pUnit, int pValueType, double pMin, double pMax, bool pFlag,
                                bool pInvertedFactor) {
    mModeType = pModeType;
    mUnit = pUnit;
    mValueType = pValueType;
    mMin = pMin;
    mMax = pMax;
    mFlag = pFlag;
    mInvertedFactor = pInvertedFactor;
}

// The mode has a meaning only together with the mode type: 1 is on for type 1 and automatic for
// type 2, while type 3 is automatic in mode 0. A KFilterSetBase copies both defaults when
// constructed, so a later change reaches only new sets, apart from the default value that
// AutomaticParamSetup falls back on.
void KFilterParamInfo::DefaultInit(int pDefaultMode, double pDefaultValue) {
    mDefaultMode = pDefaultMode;
    mDefaultValue = pDefaultValue;
}

// ---- KFilterSetInfo ---------------------------------------------------------------------

KFilterSetInfo::KFilterSetInfo(int pCount)
    : mCount(pCount > 0 ? pCount : 0),
      mParamInfo(mCount > 0 ? new KFilterParamInfo[static_cast<size_t>(mCount)] : nullptr),
      mNameIndexValid(false) {}

KFilterSetInfo::~KFilterSetInfo() { delete[] mParamInfo; }

KFilterParamInfo const* KFilterSetInfo::GetParamInfo(int pIndex) const {
    return pIndex >= 0 && pIndex < mCount ? &mParamInfo[pIndex] : nullptr;
}

KFilterParamInfo* KFilterSetInfo::GetParamInfo(int pIndex) {
    if (pIndex < 0 || pIndex >= mCount) return nullptr;
    // Cleared when the pointer is handed out, not when a name changes. Once a look-up has rebuilt
    // the index, fetch the pointer again before renaming, or the search runs over an order that no
    // longer holds.
    mNameIndexValid = false;
    return &mParamInfo[pIndex];
}

// Sorts indexes instead of the descriptions themselves, so each parameter keeps its position,
// which parent numbers and the entries of filter sets refer to.
void KFilterSetInfo::BuildNameIndex() const {
    mNameIndex.resize(static_cast<size_t>(mCount));
    for (int32_t i = 0; i < mCount; ++i) mNameIndex[static_cast<size_t>(i)] = i;
    // Ties keep index order, so the first of equal names is found.
    std::stable_sort(mNameIndex.begin(), mNameIndex.end(), [this](int32_t pA, int32_t pB) {
        // The search in ParamIndexByName must compare in this same byte order, or it can miss
        // names that are present.
        return std::strcmp(mParamInfo[pA].mName, mParamInfo[pB].mName) < 0;
    });
    mNameIndexValid = true;
}

int KFilterSetInfo::ParamIndexByName(char const* pName) const {
    if (!pName || mCount == 0) return -1;
    if (!mNameIndexValid) BuildNameIndex();
    // Finds the first name not less than pName, in about 8 comparisons for 177 names.
    auto lIt = std::lower_bound(mNameIndex.begin(), mNameIndex.end(), pName, [this](int32_t pIndex, char const* pKey) {
        return std::strcmp(mParamInfo[pIndex].mName, pKey) < 0;
    });
    // The position found is only where pName would belong, so equality still has to be checked.
    // Looking up "Ankle" in the shared table lands on AnkleDisplacementDamping (80), which differs
    // and gives -1. A name that sorts after all others, such as "Zoom", gives end(), which must be
    // ruled out before it is dereferenced.
    if (lIt == mNameIndex.end() || std::strcmp(mParamInfo[*lIt].mName, pName) != 0) return -1;
    return *lIt;
}

// ---- The shared table -------------------------------------------------------------------

namespace {

// The columns that differ from one parameter to the next. The position in kParamNames is the
// parameter's index, so inserting or removing a row shifts every later one away from its run and
// from the parent numbers that refer to it.
struct KParamName {
    char const* mName;
    double mDefaultValue;
};

// Describes the indexes mFirst to mLast, both included. The rows of kParamRuns cover 0 to 176
// without gap or overlap; a gap would leave a parameter as constructed, without a name. The row
// for 4 to 6, for example, makes three lengths from -1000 to 1000 with mode type 2 that start in
// mode 1, which is automatic.
struct KParamRun {
    int32_t mFirst;
    int32_t mLast;
    // A parent can have a parent of its own: 79 to 81 depend on Displacement (77), which depends
    // on Damping (75).
    int32_t mParent;
    int32_t mModeType;
    int32_t mUnit;
    double mMin;
    double mMax;
    // Decides whether a parameter starts out automatic: 85 and 87 share mode type 2 and parent 82,
    // but 85 starts in mode 1, automatic, and 87 in mode 0, off.
    int32_t mDefaultMode;
    bool mFlag;
    // Turns the parent's factor f into 1 - f. It is set only for AnkleStabilizationTime (83),
    // whose automatic value falls from 1.0 to 0.0 as Stabilization (82) rises from 0 to 100.
    bool mInvertedFactor;
};

// Name and default value of every parameter, by index.
KParamName const kParamNames[kFilterSetParameterCount] = {
    {"PullIterationCount", 10.0},  // 0
    {"Posture", 0.0},  // 1
    {"ForceActorSpace", 0.0},  // 2
    {"ScaleCompensation", 100.0},  // 3
    {"HipsHeightCompensation", 0.0},  // 4
    {"AnkleHeightCompensation", 0.0},  // 5
    {"AnkleProximityCompensation", 0.0},  // 6
    {"MassCenterCompensation", 80.0},  // 7
    {"ApplyLimits", 0.0},  // 8
    {"ChestReduction", 0.0},  // 9
    {"CollarReduction", 0.0},  // 10
    {"NeckReduction", 0.0},  // 11
    {"HeadReduction", 0.0},  // 12
    {"ReachActorLeftAnkle", 100.0},  // 13
    {"ReachActorRightAnkle", 100.0},  // 14
    {"ReachActorLeftKnee", 0.0},  // 15
    {"ReachActorRightKnee", 0.0},  // 16
    {"ReachActorChest", 0.0},  // 17
    {"ReachActorHead", 0.0},  // 18
    {"ReachActorLeftWrist", 0.0},  // 19
    {"ReachActorRightWrist", 0.0},  // 20
    {"ReachActorLeftElbow", 0.0},  // 21
    {"ReachActorRightElbow", 0.0},  // 22
    {"ReachActorLeftFingerBase", 0.0},  // 23
    {"ReachActorRightFingerBase", 0.0},  // 24
    {"ReachActorLeftToesBase", 0.0},  // 25
    {"ReachActorRightToesBase", 0.0},  // 26
    {"ReachActorLeftFingerBaseRotation", 0.0},  // 27
    {"ReachActorRightFingerBaseRotation", 0.0},  // 28
    {"ReachActorLeftToesBaseRotation", 0.0},  // 29
    {"ReachActorRightToesBaseRotation", 0.0},  // 30
    {"ReachActorLeftAnkleRotationRotation", 100.0},  // 31
    {"ReachActorRightAnkleRotation", 100.0},  // 32
    {"ReachActorHeadRotation", 0.0},  // 33
    {"ReachActorLeftWristRotation", 0.0},  // 34
    {"ReachActorRightWristRotation", 0.0},  // 35
    {"ReachActorChestRotation", 0.0},  // 36
    {"ReachActorLowerChestRotation", 0.0},  // 37
    {"HipsTOffsetX", 0.0},  // 38
    {"HipsTOffsetY", 0.0},  // 39
    {"HipsTOffsetZ", 0.0},  // 40
    {"ChestTOffsetX", 0.0},  // 41
    {"ChestTOffsetY", 0.0},  // 42
    {"ChestTOffsetZ", 0.0},  // 43
    {"FloorContact", 0.0},  // 44
    {"FootBottomToAnkle", 7.5},  // 45
    {"FootBackToAnkle", 4.5},  // 46
    {"FootMiddleToAnkle", 13.0},  // 47
    {"FootFrontToMiddle", 7.0},  // 48
    {"FootInToAnkle", 5.0},  // 49
    {"FootOutToAnkle", 5.0},  // 50
    {"ContactSize", 100.0},  // 51
    {"AutomaticToes", 0.0},  // 52
    {"FloorPivot", 0.0},  // 53
    {"ParamFootContactStiffness", 0.0},  // 54
    {"HandFloorContact", 0.0},  // 55
    {"HandBottomToWrist", 7.5},  // 56
    {"HandBackToWrist", 4.5},  // 57
    {"HandMiddleToWrist", 13.0},  // 58
    {"HandFrontToMiddle", 7.0},  // 59
    {"HandInToWrist", 5.0},  // 60
    {"HandOutToWrist", 5.0},  // 61
    {"HandContactSize", 100.0},  // 62
    {"AutomaticFingers", 0.0},  // 63
    {"HandFloorPivot", 0.0},  // 64
    {"ParamHandContactStiffness", 0.0},  // 65
    {"RollExtractionMode", 0.0},  // 66
    {"LeftUpLegRoll", 60.0},  // 67
    {"LeftLegRoll", 60.0},  // 68
    {"RightUpLegRoll", 60.0},  // 69
    {"RightLegRoll", 60.0},  // 70
    {"LeftArmRoll", 60.0},  // 71
    {"LeftForeArmRoll", 60.0},  // 72
    {"RightArmRoll", 60.0},  // 73
    {"RightForeArmRoll", 60.0},  // 74
    {"Damping", 0.0},  // 75
    {"Orientation", 0.0},  // 76
    {"Displacement", 0.0},  // 77
    {"DisplacementMemory", 0.0},  // 78
    {"HipsDisplacementDamping", 0.0},  // 79
    {"AnkleDisplacementDamping", 0.0},  // 80
    {"WristDisplacementDamping", 0.0},  // 81
    {"Stabilization", 0.0},  // 82
    {"AnkleStabilizationTime", 0.0},  // 83
    {"AnkleStabilizationPerimeter", 0.0},  // 84
    {"AnkleStabilizationAngularPerimeter", 0.0},  // 85
    {"AnkleStabilizationFloorProximity", 0.0},  // 86
    {"AnkleStabilizationDamping", 0.0},  // 87
    {"AnkleStabilizationRecoveryTime", 0.0},  // 88
    {"CtrlPullLeftToeBase", 0.0},  // 89
    {"CtrlPullLeftFoot", 100.0},  // 90
    {"CtrlPullLeftKnee", 0.0},  // 91
    {"CtrlPullRightToeBase", 0.0},  // 92
    {"CtrlPullRightFoot", 100.0},  // 93
    {"CtrlPullRightKnee", 0.0},  // 94
    {"CtrlPullLeftFingerBase", 0.0},  // 95
    {"CtrlPullLeftHand", 100.0},  // 96
    {"CtrlPullLeftElbow", 0.0},  // 97
    {"CtrlPullRightFingerBase", 0.0},  // 98
    {"CtrlPullRightHand", 100.0},  // 99
    {"CtrlPullRightElbow", 0.0},  // 100
    {"CtrlChestPullLeftHand", 100.0},  // 101
    {"CtrlChestPullRightHand", 100.0},  // 102
    {"CtrlPullHead", 0.0},  // 103
    {"CtrlResistHipsPosition", 0.0},  // 104
    {"CtrlEnforceGravity", 60.0},  // 105
    {"CtrlResistHipsOrientation", 0.0},  // 106
    {"CtrlResistChestPosition", 0.0},  // 107
    {"CtrlResistChestOrientation", 0.0},  // 108
    {"CtrlResistLeftCollar", 50.0},  // 109
    {"CtrlResistRightCollar", 50.0},  // 110
    {"CtrlResistLeftKnee", 50.0},  // 111
    {"CtrlResistMaximumExtensionLeftKnee", 50.0},  // 112
    {"CtrlResistCompressionFactorLeftKnee", 50.0},  // 113
    {"CtrlResistRightKnee", 50.0},  // 114
    {"CtrlResistMaximumExtensionRightKnee", 50.0},  // 115
    {"CtrlResistCompressionFactorRightKnee", 50.0},  // 116
    {"CtrlResistLeftElbow", 50.0},  // 117
    {"CtrlResistMaximumExtensionLeftElbow", 50.0},  // 118
    {"CtrlResistCompressionFactorLeftElbow", 50.0},  // 119
    {"CtrlResistRightElbow", 50.0},  // 120
    {"CtrlResistMaximumExtensionRightElbow", 50.0},  // 121
    {"CtrlResistCompressionFactorRightElbow", 50.0},  // 122
    {"ParamCtrlSpineStiffness", 0.0},  // 123
    {"ParamCtrlNeckStiffness", 0.0},  // 124
    {"Mirror", 0.0},  // 125
    {"GameMode", 0.0},  // 126
    {"ShoulderCorrection", 0.0},  // 127
    {"LeftKneeKillPitch", 0.0},  // 128
    {"RightKneeKillPitch", 0.0},  // 129
    {"LeftElbowKillPitch", 0.0},  // 130
    {"RightElbowKillPitch", 0.0},  // 131
    {"HipsTranslationMode", 0.0},  // 132
    {"LeftShoulderFrontAngle", 150.0},  // 133
    {"LeftShoulderBackAngle", 150.0},  // 134
    {"LeftShoulderUpAngle", 150.0},  // 135
    {"LeftShoulderDownAngle", 150.0},  // 136
    {"RightShoulderFrontAngle", 150.0},  // 137
    {"RightShoulderBackAngle", 150.0},  // 138
    {"RightShoulderUpAngle", 150.0},  // 139
    {"RightShoulderDownAngle", 150.0},  // 140
    {"LeftHandThumbTip", 0.5},  // 141
    {"LeftHandIndexTip", 0.5},  // 142
    {"LeftHandMiddleTip", 0.5},  // 143
    {"LeftHandRingTip", 0.5},  // 144
    {"LeftHandPinkyTip", 0.5},  // 145
    {"LeftHandExtraFingerTip", 0.5},  // 146
    {"RightHandThumbTip", 0.5},  // 147
    {"RightHandIndexTip", 0.5},  // 148
    {"RightHandMiddleTip", 0.5},  // 149
    {"RightHandRingTip", 0.5},  // 150
    {"RightHandPinkyTip", 0.5},  // 151
    {"RightHandExtraFingerTip", 0.5},  // 152
    {"LeftFootThumbTip", 0.5},  // 153
    {"LeftFootIndexTip", 0.5},  // 154
    {"LeftFootMiddleTip", 0.5},  // 155
    {"LeftFootRingTip", 0.5},  // 156
    {"LeftFootPinkyTip", 0.5},  // 157
    {"LeftFootExtraFingerTip", 0.5},  // 158
    {"RightFootThumbTip", 0.5},  // 159
    {"RightFootIndexTip", 0.5},  // 160
    {"RightFootMiddleTip", 0.5},  // 161
    {"RightFootRingTip", 0.5},  // 162
    {"RightFootPinkyTip", 0.5},  // 163
    {"RightFootExtraFingerTip", 0.5},  // 164
    {"FingerSolving", 0.0},  // 165
    {"HandContactType", 0.0},  // 166
    {"HandFingerContact", 0.0},  // 167
    {"HandFingerContactMode", 1.0},  // 168
    {"ParamHandFingerContactRollStiffness", 0.0},  // 169
    {"FootContactType", 0.0},  // 170
    {"FootFingerContact", 0.0},  // 171
    {"FootFingerContactMode", 1.0},  // 172
    {"ParamFootFingerContactRollStiffness", 0.0},  // 173
    {"ContactBehaviour", 0.0},  // 174
    {"WriteReference", 0.0},  // 175
    {"SyncMode", 0.0},  // 176
};

// Runs of consecutive parameters that share every other column.
KParamRun const kParamRuns[] = {
    // first, last, parent, mode type, unit, min, max, default mode, flag, inverted factor
    {0, 0, -1, 0, 1, 0.0, 30.0, 0, false, false},
    {1, 1, -1, 0, 5, 0.0, 2.0, 0, true, false},
    {2, 2, -1, 1, 0, 0.0, 0.0, 0, false, false},
    {3, 3, -1, 2, 1, 1.0, 1000.0, 1, false, false},
    {4, 6, -1, 2, 3, -1000.0, 1000.0, 1, false, false},
    {7, 7, -1, 1, 1, 0.0, 120.0, 1, false, false},
    {8, 8, -1, 1, 0, 0.0, 100.0, 0, false, false},
    {9, 37, -1, 0, 1, 0.0, 100.0, 0, false, false},
    {38, 43, -1, 0, 3, -1000.0, 1000.0, 1, false, false},
    {44, 44, -1, 1, 0, 0.0, 0.0, 0, false, false},
    {45, 50, 44, 0, 3, 0.0, 10000.0, 1, true, false},
    {51, 51, 44, 0, 1, 10.0, 1000.0, 1, true, false},
    {52, 52, -1, 1, 0, 0.0, 0.0, 0, false, false},
    {53, 53, -1, 0, 5, 0.0, 3.0, 0, false, false},
    {54, 54, -1, 0, 1, 0.0, 100.0, 0, false, false},
    {55, 55, -1, 1, 0, 0.0, 0.0, 0, false, false},
    {56, 61, 55, 0, 3, 0.0, 10000.0, 1, true, false},
    {62, 62, 55, 0, 1, 10.0, 1000.0, 1, true, false},
    {63, 63, -1, 1, 0, 0.0, 0.0, 0, false, false},
    {64, 64, -1, 0, 5, 0.0, 3.0, 0, false, false},
    {65, 65, -1, 0, 1, 0.0, 100.0, 0, false, false},
    {66, 66, -1, 0, 5, 0.0, 2.0, 0, false, false},
    {67, 74, -1, 1, 1, 0.0, 100.0, 0, false, false},
    {75, 75, -1, 0, 1, 0.0, 100.0, 0, false, false},
    {76, 76, 75, 2, 2, 0.0, 0.25, 1, false, false},
    {77, 77, 75, 2, 1, 0.0, 100.0, 1, false, false},
    {78, 78, 77, 3, 2, 0.0, 0.25, 0, false, false},
    {79, 81, 77, 3, 1, 0.0, 100.0, 0, false, false},
    {82, 82, -1, 0, 1, 0.0, 100.0, 0, false, false},
    {83, 83, 82, 3, 2, 0.0, 1.0, 0, false, true},
    {84, 84, 82, 3, 3, 0.0, 15.0, 0, false, false},
    {85, 85, 82, 2, 4, 0.0, 60.0, 1, false, false},
    {86, 86, 82, 2, 3, 0.0, 10.0, 1, false, false},
    {87, 87, 82, 2, 2, 0.0, 10.0, 0, false, false},
    {88, 88, 82, 2, 2, 0.0, 1.0, 1, false, false},
    {89, 124, -1, 0, 1, 0.0, 100.0, 0, false, false},
    {125, 126, -1, 1, 0, 0.0, 100.0, 0, false, false},
    {127, 127, -1, 0, 1, 0.0, 100.0, 0, false, false},
    {128, 131, -1, 1, 0, 0.0, 100.0, 0, false, false},
    {132, 132, -1, 0, 5, 0.0, 2.0, 0, true, false},
    {133, 140, -1, 0, 4, 0.0, 180.0, 0, true, false},
    {141, 164, -1, 0, 3, 0.0, 1000.0, 0, true, false},
    {165, 165, -1, 1, 0, 0.0, 0.0, 1, false, false},
    {166, 166, -1, 0, 5, 0.0, 4.0, 0, true, false},
    {167, 167, -1, 1, 0, 0.0, 0.0, 0, false, false},
    {168, 168, -1, 0, 5, 0.0, 3.0, 0, false, false},
    {169, 169, -1, 0, 1, 0.0, 100.0, 0, false, false},
    {170, 170, -1, 0, 5, 0.0, 4.0, 0, true, false},
    {171, 171, -1, 1, 0, 0.0, 0.0, 0, false, false},
    {172, 172, -1, 0, 5, 0.0, 3.0, 0, false, false},
    {173, 173, -1, 0, 1, 0.0, 100.0, 0, false, false},
    {174, 174, -1, 0, 5, 0.0, 3.0, 0, true, false},
    {175, 175, -1, 1, 0, 0.0, 0.0, 0, false, false},
    {176, 176, -1, 1, 0, 0.0, 0.0, 1, false, false},
};

// Built on first use, so a filter set made by another library-load
// initialiser finds it constructed; it lives until unload.
KFilterSetInfo& SharedFilterSetInfo() {
    static KFilterSetInfo sInfo(kFilterSetParameterCount);
    return sInfo;
}

// Initialised with a constant, so it is already false when the first library-load initialiser runs
// and is not reset after an early fill.
bool gFilterSetInfoInit = false;

}  // namespace

// The pointer is mutable and every filter set shares the table, so a change made through it
// persists: later calls do not fill the table again.
KFilterSetInfo* GetFilterSetInfo() {
    KFilterSetInfo& lInfo = SharedFilterSetInfo();
    if (gFilterSetInfoInit) return &lInfo;
    for (KParamRun const& lRun : kParamRuns) {
        for (int32_t i = lRun.mFirst; i <= lRun.mLast; ++i) {
            KFilterParamInfo* lParam = lInfo.GetParamInfo(i);
            // Null would mean a run that reaches beyond the table. Skipping it also keeps the
            // reads of kParamNames[i] below inside that array, which has the same length.
            if (!lParam) continue;
            lParam->Init(lRun.mParent, kParamNames[i].mName);
            // The 0 is the value type, the same for all parameters, so the runs have no column for
            // it.
            lParam->TypeInit(lRun.mModeType, lRun.mUnit, 0, lRun.mMin, lRun.mMax, lRun.mFlag, lRun.mInvertedFactor);
            // For index 7 this joins mode 1 from the run with 80.0 from the name row:
            // MassCenterCompensation starts switched on at 80 percent, in a range of 0 to 120.
            lParam->DefaultInit(lRun.mDefaultMode, kParamNames[i].mDefaultValue);
        }
    }
    gFilterSetInfoInit = true;
    return &lInfo;
}

}  // namespace vynsdk_400
