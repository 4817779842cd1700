/*
 * Parses HTR motion text into segments, builds a skeleton of nodes from them, keys it, and prints
 * the same format. ReadMain goes through header, hierarchy and base positions and stops at the
 * first frame block; CreateNodes then links the segments and gives them nodes and curves;
 * ReadFrames goes on from where ReadMain stopped and fills those curves. No other read may move
 * the text position between ReadMain and ReadFrames. The segments, their name and node maps and
 * the header's unit factors are the state these steps share.
 */
#include "formats/motion/htr/kvynfilemotionanalysishtr.h"

#include <strings.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "attributes/kvynskeleton.h"
#include "curves/kfcurve.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/common/kvynmotionkeys.h"
#include "formats/motion/common/kvynsignedrows.h"
#include "kernel/io/kconfigfile.h"
#include "kernel/math/kgeometry.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

// The position of an entry is the number Handle returns. ReadOptions and ReadMain test for 0 to 3,
// so reordering this table means changing both.
KToken KVynFileMotionAnalysisHtr::mMainT[] = {
    {"[Header]", 0}, {"[SegmentNames&Hierarchy]", 0}, {"[BasePosition]", 0}, {"[EndOfFile]", 0}, {"", 0}};
KToken KVynFileMotionAnalysisHtr::mHeaderT[] = {
    {"FileType", 0},           {"DataType", 0},         {"FileVersion", 0},      {"NumSegments", 0},
    {"NumFrames", 0},          {"DataFrameRate", 0},    {"EulerRotationOrder", 0}, {"CalibrationUnits", 0},
    {"RotationUnits", 0},      {"GlobalAxisofGravity", 0}, {"BoneLengthAxis", 0}, {"ScaleFactor", 0},
    {"", 0}};
KToken KVynFileMotionAnalysisHtr::mFileTypeT[] = {{"htr", 0}, {"", 0}};
KToken KVynFileMotionAnalysisHtr::mDataTypeT[] = {{"HTRS", 0}, {"", 0}};
// Same order as mEulerOrderCodes, which ReadHeader indexes with the position found here: "XZY"
// stands at 2 and gets code 4.
KToken KVynFileMotionAnalysisHtr::mEulerRotationOrderT[] = {{"ZYX", 0}, {"YXZ", 0}, {"XZY", 0}, {"ZXY", 0},
                                                           {"YZX", 0}, {"XYZ", 0}, {"", 0}};
KToken KVynFileMotionAnalysisHtr::mCalibrationUnitsT[] = {{"mm", 0}, {"cm", 0}, {"in", 0}, {"", 0}};
KToken KVynFileMotionAnalysisHtr::mRotationUnitsT[] = {{"Degrees", 0}, {"Radians", 0}, {"", 0}};
KToken KVynFileMotionAnalysisHtr::mAxisT[] = {{"X", 0}, {"Y", 0}, {"Z", 0}, {"", 0}};
int const KVynFileMotionAnalysisHtr::mEulerOrderCodes[6] = {0, 8, 4, 6, 2, 10};

namespace {

char const* const kType = "HTR";
char const* const kDelimiters = " \t\r\n";
char const* const kComments = "#";
// Factors to centimetres, in the order of mCalibrationUnitsT: 10 mm become 1, and 1 in becomes
// 2.54.
double const kLengthFactors[3] = {0.1, 1.0, 2.54};

// These values are positions in mHeaderT, so the two lists have to change together; otherwise a
// header line would be read by the case of another keyword.
enum { kFileType, kDataType, kFileVersion, kNumSegments, kNumFrames, kDataFrameRate, kEulerRotationOrder,
       kCalibrationUnits, kRotationUnits, kGlobalAxisofGravity, kBoneLengthAxis, kScaleFactor };

template <class M>
void SetIdentity(M& pMatrix) {
    // Matrices are filled with this before a Km call writes its result, so that their fourth row
    // and column are defined whichever elements the call sets.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) pMatrix.m[r][c] = KmIdentity[r][c];
}

// Keys are stored as float, so a finite double can still be too large: 1e39 is refused because
// FLT_MAX is about 3.4e38.
bool Keyable(double pValue) { return std::isfinite(pValue) && std::fabs(pValue) <= FLT_MAX; }

// The rotation that turns the X axis onto the axis of index pAxis.
void BoneAxisMatrix(KgeRMatrix& pMatrix, int pAxis) {
    KgeTVector lAxis = {pAxis == 0 ? 1.0 : 0.0, pAxis == 1 ? 1.0 : 0.0, pAxis == 2 ? 1.0 : 0.0, 1.0};
    KgeQuaternion lQ;
    KgeSetQuaternion(lQ, lAxis);
    SetIdentity(pMatrix);
    KmQtoR(pMatrix, lQ);
}

}  // namespace

// The defaults stand for header lines that a file leaves out. A unit index and its factor have to
// agree: index 0 is millimetres with 0.1, and index 0 of the rotation units is degrees with 1.0.
KVynFileMotionAnalysisHtr::KVynFileMotionAnalysisHtr(bool)
    : KVynMotionTextFile(kType, kDelimiters, kComments),
      mFileTypeIndex(0),
      mDataTypeIndex(0),
      mFileVersion(1),
      mSegmentCount(0),
      mFrameCount(0),
      mFrameRate(60),
      mEulerOrderIndex(0),
      mCalibrationUnitIndex(0),
      mRotationUnitIndex(0),
      mGravityAxisIndex(1),
      mBoneLengthAxisIndex(1),
      mScaleFactor(1.0),
      mEulerOrderCode(0),
      mLengthFactor(0.1),
      mAngleFactor(1.0),
      mSectionState(-1),
      mCurrentSegment(0),
      mMinimizeRotationOffset(true),
      mRootNode(nullptr) {
    SetIdentity(mBoneAxis);
    KConfigFile lSettings("@Application.txt", false);
    char const* lValue = lSettings.Get("MotionImportHTR", "MinimizeRotationOffset", "Yes");
    // Any value other than "Yes" in upper or lower case, null included, turns off the rotation
    // correction at the end of ReadFrames.
    mMinimizeRotationOffset = lValue && strcasecmp(lValue, "Yes") == 0;
}

KVynFileMotionAnalysisHtr::~KVynFileMotionAnalysisHtr() {
    DeleteSegments();
    Close();
}

// clear() may keep a container's memory, so the three that DeleteSegments merely clears are
// swapped with empty ones to give it back. ReadMain calls DeleteSegments instead, as it refills
// them straight away.
void KVynFileMotionAnalysisHtr::ReleaseSegments() {
    DeleteSegments();
    decltype(mByName)().swap(mByName);
    decltype(mSegments)().swap(mSegments);
    decltype(mByNode)().swap(mByNode);
}

void KVynFileMotionAnalysisHtr::DeleteSegments() {
    // The keys of mByName are views of the names held in mSegmentStore, so the map is emptied
    // before the store goes.
    mByName.clear();
    mSegments.clear();
    std::deque<KVynHtrSegment>().swap(mSegmentStore);
    std::vector<std::string>().swap(mParentNames);
    mByNode.clear();
    mRootNode = nullptr;
}

KVynHtrSegment* KVynFileMotionAnalysisHtr::GetSegmentByName(char const* pName) {
    if (!pName) return nullptr;
    auto lIt = mByName.find(std::string_view(pName));
    return lIt == mByName.end() ? nullptr : mSegments[static_cast<size_t>(lIt->second)];
}

// The "_End" nodes made by CreateNodes are not entered in mByNode, so they give null just like a
// node from elsewhere.
KVynHtrSegment* KVynFileMotionAnalysisHtr::GetSegmentByNode(KVynNode* pNode) {
    if (!pNode) return nullptr;
    auto lIt = mByNode.find(pNode);
    return lIt == mByNode.end() ? nullptr : mSegments[static_cast<size_t>(lIt->second)];
}

// ---- Reading

bool KVynFileMotionAnalysisHtr::ReadHeader(KStreamOptionsMotion* pOptions) {
    // End of file is noted before Handle looks for a keyword. A negative result alone would not
    // tell an unknown header line, which is skipped, from text that has run out, which fails the
    // read.
    bool lOk = !IsEof();
    int const lKeyword = Handle(mHeaderT);
    if (lKeyword < 0) {
        if (lOk) return NextLine();
        Error("Unexpected end of file");
        return false;
    }
    int lInt = 0;
    switch (lKeyword) {
        case kFileType:
            mFileTypeIndex = Handle(mFileTypeT);
            // The result of Error decides whether reading goes on: lOk stays true only for 0. An
            // unknown calibration unit or gravity axis gets a warning instead, and the earlier
            // value stays.
            if (mFileTypeIndex < 0) lOk = Error("Unknown file type") == 0;
            break;
        case kDataType:
            mDataTypeIndex = Handle(mDataTypeT);
            if (mDataTypeIndex < 0) lOk = Error("Unknown data type") == 0;
            break;
        case kFileVersion:
            if (GetInteger(lInt))
                mFileVersion = lInt;
            else
                Warning("Can't read version");
            break;
        case kNumSegments:
            // A negative count is as unreadable as none.
            if (GetInteger(lInt) && lInt >= 0)
                mSegmentCount = lInt;
            else
                lOk = Error("Can't read segment count") == 0;
            break;
        case kNumFrames:
            if (GetInteger(lInt) && lInt >= 0) {
                // Never more frames than the rest of the file could hold.
                int64_t const lBacked = (GetBytesLeft() + 1) / kShortestFrameLine;
                // One byte is added because the last line may lack its line end. If the shortest
                // line took 20 bytes, 9,999 bytes left would back 500 frames, and a NumFrames of
                // 1,000,000 would be cut to 500. The options get the reduced count as well, so the
                // sampling in ReadFrames is sized by it.
                mFrameCount = lInt > lBacked ? static_cast<int>(lBacked) : lInt;
                if (pOptions) pOptions->SetFrameCount(mFrameCount);
            } else {
                lOk = Error("Can't read frame count") == 0;
            }
            break;
        case kDataFrameRate:
            if (GetInteger(lInt) && lInt > 0) {
                mFrameRate = lInt;
                if (pOptions) pOptions->SetTimeMode(0, lInt);
            } else {
                lOk = Error("Can't read data frame rate") == 0;
            }
            break;
        case kEulerRotationOrder:
            mEulerOrderIndex = Handle(mEulerRotationOrderT);
            if (mEulerOrderIndex < 0)
                lOk = Error("Unknown euler rotation order") == 0;
            else
                mEulerOrderCode = mEulerOrderCodes[mEulerOrderIndex];
            break;
        case kCalibrationUnits: {
            // The result goes to a local first because the member is used as an array index just
            // below; storing a negative result would read in front of kLengthFactors.
            int const lIndex = Handle(mCalibrationUnitsT);
            if (lIndex >= 0)
                mCalibrationUnitIndex = lIndex;
            else
                Warning("Unknown calibration units");
            mLengthFactor = kLengthFactors[mCalibrationUnitIndex];
            break;
        }
        case kRotationUnits:
            mRotationUnitIndex = Handle(mRotationUnitsT);
            // Angles are multiplied by this factor to become degrees. It is 180 / pi for radians,
            // so 1.5707963 in the file becomes 90.
            if (mRotationUnitIndex == 0)
                mAngleFactor = 1.0;
            else if (mRotationUnitIndex == 1)
                mAngleFactor = 57.29577951308232;
            else
                lOk = Error("Unknown rotation units") == 0;
            break;
        case kGlobalAxisofGravity: {
            int const lIndex = Handle(mAxisT);
            if (lIndex >= 0)
                mGravityAxisIndex = lIndex;
            else
                Warning("Unknown axis of gravity");
            break;
        }
        case kBoneLengthAxis:
            mBoneLengthAxisIndex = Handle(mAxisT);
            if (mBoneLengthAxisIndex < 0)
                lOk = Error("Unknown bone length axis") == 0;
            else
                BoneAxisMatrix(mBoneAxis, mBoneLengthAxisIndex);
            break;
        case kScaleFactor: {
            double lScale = 0.0;
            // Every length is divided by it: 0 or a value that is no number
            // would make them all infinite.
            if (GetDouble(lScale, 1.0) && lScale != 0.0 && std::isfinite(lScale))
                mScaleFactor = lScale;
            else
                lOk = Error("Can't read scale factor") == 0;
            break;
        }
        default: break;
    }
    return lOk;
}

// Evaluates the header alone: lines in front of [Header] are skipped, and the next section keyword
// after it ends the scan with success. Another section keyword before any header, or the end of
// the file before the next section, gives false.
bool KVynFileMotionAnalysisHtr::ReadOptions(KStreamOptionsMotion* pOptions) {
    bool lOk = FirstLine();
    mSectionState = -1;
    bool lHeaderSeen = false;
    bool lDone = false;
    while (lOk && !lDone) {
        if (IsEof()) {
            lOk = false;
            break;
        }
        int const lSection = Handle(mMainT);
        if (lSection == 0) {
            lHeaderSeen = true;
            mSectionState = 0;
            continue;
        }
        if (lSection > 0) {
            if (lHeaderSeen)
                lDone = true;
            else
                lOk = false;
        }
        if (lDone || !lOk) break;
        if (mSectionState != 0)
            lOk = NextLine();
        else
            lOk = ReadHeader(pOptions);
    }
    // The reference node is requested whether or not the header could be read.
    if (pOptions) pOptions->SetOption(KStreamOptionsMotion::eImportCreateReferenceNode, KStreamOptionsMotion::eOn);
    return lOk;
}

// A section keyword sets mSectionState, and other lines go to the reader of that state: 0 is the
// header, 1 the hierarchy, 2 the base positions, and -1 skips lines. ReadBasePosition sets 100
// after the last segment. The next line that is no section keyword then ends the loop unread,
// which leaves the text at the title of the first frame block.
bool KVynFileMotionAnalysisHtr::ReadMain(KStreamOptionsMotion*) {
    bool lOk = FirstLine();
    mSectionState = -1;
    bool lHeaderSeen = false;
    bool lHierarchySeen = false;
    bool lDone = false;
    while (lOk && !lDone) {
        if (IsEof()) {
            lOk = false;
            break;
        }
        switch (Handle(mMainT)) {
            case 0:
                lHeaderSeen = true;
                mSectionState = 0;
                break;
            case 1:
                if (!lHeaderSeen) {
                    lOk = Error("Header not found") == 0;
                    break;
                }
                // A second hierarchy section replaces the first instead of adding to it.
                DeleteSegments();
                lHierarchySeen = true;
                mCurrentSegment = 0;
                mSectionState = 1;
                lOk = NextLine();
                break;
            case 2:
                if (!lHierarchySeen) {
                    lOk = Error("Hierarchy not found") == 0;
                    break;
                }
                // ReadBasePosition indexes mSegments line by line up to the header's count, so the
                // two counts have to match. With NumSegments 20, a hierarchy of 18 lines is
                // refused here, while a 21st line would have been skipped because ReadSegments
                // leaves state 1 after the 20th.
                if (GetSegmentCount() != mSegmentCount) {
                    lOk = Error("Bad segment count") == 0;
                    break;
                }
                mSectionState = 2;
                mCurrentSegment = 0;
                lOk = NextLine();
                break;
            case 3: lOk = Error("Animation data not found") == 0; break;
            default:
                switch (mSectionState) {
                    case 0: lOk = ReadHeader(nullptr); break;
                    case 1: lOk = ReadSegments(); break;
                    case 2: lOk = ReadBasePosition(); break;
                    case 100: lDone = true; break;
                    default: lOk = NextLine(); break;
                }
                break;
        }
    }
    return lOk && lDone;
}

bool KVynFileMotionAnalysisHtr::ReadSegments() {
    char lName[KVynHtrSegment::kNameSize];
    char lParent[KVynHtrSegment::kNameSize];
    bool lOk = !IsEof();
    if (lOk)
        lOk = GetString(lName, KVynHtrSegment::kNameSize - 1);
    else
        Error("Can't read segment name");
    if (lOk)
        lOk = GetString(lParent, KVynHtrSegment::kNameSize - 1);
    else
        Error("Can't read parent name");
    if (lOk)
        lOk = NextLine();
    else
        Error("Unexpected end of file");
    if (!lOk) return false;
    // The store is a deque, so adding a segment at its end does not move the earlier ones. The
    // pointers in mSegments and the name views in mByName depend on that.
    mSegmentStore.emplace_back();
    KVynHtrSegment* lSegment = &mSegmentStore.back();
    lSegment->Init(lName, mDataTypeIndex);
    // The parent's name is kept as text until LinkSegments, since a parent may be listed after its
    // child.
    mParentNames.emplace_back(lParent, strnlen(lParent, KVynHtrSegment::kNameSize - 1));
    // The key views the segment's name, which never moves or changes.
    mByName.emplace(lSegment->mName, GetSegmentCount());
    // The index entered in mByName is the segment count before this push, so the push has to come
    // second. When a name occurs twice the map keeps the first index, because emplace does not
    // replace an entry.
    mSegments.push_back(lSegment);
    if (++mCurrentSegment == mSegmentCount) mSectionState = -1;
    return true;
}

bool KVynFileMotionAnalysisHtr::ReadBasePosition() {
    char lName[KVynHtrSegment::kNameSize] = "";
    double lT[3] = {0.0, 0.0, 0.0};
    double lR[3] = {0.0, 0.0, 0.0};
    double lLength = 1.0;
    bool lOk = !IsEof();
    if (!lOk) Error("Unexpected end of file");
    if (lOk) lOk = GetString(lName, KVynHtrSegment::kNameSize - 1); else Error("Can't read segment name");
    if (lOk) lOk = GetVector(lT, 1.0); else Error("Can't read segment base translation");
    if (lOk) lOk = GetVector(lR, 1.0); else Error("Can't read segment base rotation");
    if (lOk) lOk = GetDouble(lLength, 1.0); else Error("Can't read segment length");
    if (lOk) lOk = NextLine(); else Error("Unexpected end of file");
    // Converts file lengths to centimetres and takes out the file's scale: with millimetres and a
    // ScaleFactor of 10, f is 0.01 and a value of 500 becomes 5. The bone length is scaled by it
    // too.
    double const f = mLengthFactor / mScaleFactor;
    KgeTVector lTranslation = {lT[0] * f, lT[1] * f, lT[2] * f, 1.0};
    KgeRVector lRotation = {lR[0] * mAngleFactor, lR[1] * mAngleFactor, lR[2] * mAngleFactor};
    lLength *= f;
    if (!lOk) return false;
    // Values that no curve or matrix can hold make the line unreadable.
    for (int i = 0; i < 3; ++i)
        if (!Keyable(lTranslation[i]) || !Keyable(lRotation[i])) return false;
    if (!Keyable(lLength)) return false;
    if (mCurrentSegment >= GetSegmentCount()) return false;
    KVynHtrSegment* lSegment = mSegments[static_cast<size_t>(mCurrentSegment)];
    // The lines have to follow the order of the hierarchy: line n must name segment n. A different
    // order fails the read instead of being matched by name.
    if (lSegment->mName != lName) return false;
    lSegment->SetBasePosition(lTranslation, lRotation, mEulerOrderCode, lLength);
    if (++mCurrentSegment == mSegmentCount) {
        mSectionState = 100;
        mCurrentSegment = 0;
    }
    return true;
}

KVynHtrSegment* KVynFileMotionAnalysisHtr::ReadSegmentName() {
    char lWord[KVynHtrSegment::kNameSize];
    if (!GetString(lWord, KVynHtrSegment::kNameSize - 1)) {
        Error("Can't read frame name");
        return nullptr;
    }
    // A block title such as "[Hips]" loses its closing bracket, and the look-up starts after the
    // opening one, so "Hips" is searched. A word without both brackets gives null, as does a name
    // that is not in the hierarchy.
    size_t const lLength = strlen(lWord);
    if (lLength < 2 || lWord[0] != '[' || lWord[lLength - 1] != ']') return nullptr;
    lWord[lLength - 1] = '\0';
    return GetSegmentByName(lWord + 1);
}

bool KVynFileMotionAnalysisHtr::ReadFrame(KVynHtrSegment* pSegment, int pKey, KTime pTime) {
    int lFrame = 0;
    double lT[3];
    double lR[3];
    double lScale = 0.0;
    // The line's own frame number and its last value, the scale, have to be readable but do not
    // reach the curves: the key is placed by pKey and pTime, and its scale is 1.
    bool lOk = GetInteger(lFrame);
    if (lOk) lOk = GetVector(lT, 1.0); else Error("Can't read frame translation");
    if (lOk) lOk = GetVector(lR, 1.0); else Error("Can't read frame rotation");
    if (lOk) lOk = GetDouble(lScale, 1.0); else Error("Can't read frame scaling");
    if (!lOk) return false;
    double const f = mLengthFactor / mScaleFactor;
    // Frame translations are offsets from the base position. In millimetres with a ScaleFactor of
    // 1, a 50 in the file on a base of 10 gives 50 * 0.1 + 10 = 15.
    KgeTVector lTranslation = {lT[0] * f + pSegment->mBaseTranslation.x, lT[1] * f + pSegment->mBaseTranslation.y,
                               lT[2] * f + pSegment->mBaseTranslation.z, 1.0};
    KgeRMatrix lM;
    SetIdentity(lM);
    // The frame's angles follow the Euler order of the file, while the curves take XYZ angles. The
    // rotation therefore goes through a matrix, is combined there with the segment's base
    // rotation, and is taken apart again in XYZ order.
    KmIJKtoR(lM, lR[0] * mAngleFactor, lR[1] * mAngleFactor, lR[2] * mAngleFactor, mEulerOrderCode);
    KgeRMatrix lCombined;
    SetIdentity(lCombined);
    KmRR(lCombined, pSegment->mBaseRotation, lM);
    double lAngles[3];
    KmRtoVXYZ(lAngles, lCombined);
    KgeRVector lRotation = {lAngles[0], lAngles[1], lAngles[2]};
    for (int i = 0; i < 3; ++i)
        if (!Keyable(lTranslation[i]) || !Keyable(lRotation[i])) return false;
    KgeSVector lOne = {1.0, 1.0, 1.0};
    return pSegment->AddFrame(pKey, pTime, lTranslation, lRotation, lOne);
}

bool KVynFileMotionAnalysisHtr::ReadFrames(KStreamOptionsMotion* pOptions, KVynNode*) {
    if (mDataTypeIndex != 0) return false;
    // The caller may ask for fewer frames than the file has, but not for more.
    if (pOptions->GetFrameCount() > mFrameCount) pOptions->SetFrameCount(mFrameCount);
    int const n = pOptions->GetFrameCount();
    KTime const lStart = pOptions->GetStart();
    KTime const lPeriod = pOptions->GetFramePeriod();
    int const lCount = GetSegmentCount();
    // The curves come from CreateNodes, which has to run first. A missing one is found here,
    // before any line of the frame blocks is used.
    for (KVynHtrSegment* lSegment : mSegments)
        for (KFCurve* lCurve : lSegment->mCurves)
            if (!lCurve) return false;
    // Every segment has its block once: a block read twice would leave
    // another segment without keys.
    std::vector<bool> lRead(static_cast<size_t>(lCount), false);
    bool lOk = true;
    for (int i = 0; i < lCount && lOk; ++i) {
        pOptions->ProgressUpdate(nullptr, nullptr, static_cast<float>(static_cast<int64_t>(i) * 100 / lCount));
        // The first block needs no step forward, as ReadMain has left the text on its title line.
        if (i > 0) lOk = NextLine();
        if (!lOk) break;
        KVynHtrSegment* lSegment = ReadSegmentName();
        if (!lSegment) return false;
        // This look-up cannot miss, because ReadSegmentName found the segment through the same
        // map.
        size_t const lIndex = static_cast<size_t>(mByName.find(lSegment->mName)->second);
        if (lRead[lIndex]) return false;
        lRead[lIndex] = true;
        lSegment->StartSampling(n);
        int j = 0;
        KTime lTime = lStart;
        for (; j < n && lOk; ++j, lTime += lPeriod) {
            lOk = NextLine();
            if (lOk) lOk = ReadFrame(lSegment, j, lTime);
        }
        // Frames beyond the requested number are passed over line by line, so that the next title
        // is reached. With 100 frames in the file and 30 wanted, 70 lines are skipped.
        while (lOk && j < mFrameCount) {
            ++j;
            lOk = NextLine();
        }
        // Sampling is also stopped after a line that failed, so that every StartSampling has its
        // counterpart before false is returned.
        lSegment->StopSampling(n);
    }
    if (!lOk) return false;
    // The correction reaches a key by the same index in six curves, so it has to run before
    // constant curves are reduced. It also writes new angles, which is why the rotation filter
    // comes after it.
    if (mMinimizeRotationOffset && !MinimizeRotationOffsets(n)) return false;
    for (KVynHtrSegment* lSegment : mSegments) {
        MotionKey_FilterRotation(lSegment->mCurves + KVynHtrSegment::eRX);
        MotionKey_ReduceConstant(lSegment->mCurves + KVynHtrSegment::eTX, 3);
        MotionKey_ReduceConstant(lSegment->mCurves + KVynHtrSegment::eRX, 3);
        // Curves left without keys are kept as their values: the segment's
        // pointers to them go.
        KVynTakeNode* const lTake = lSegment->mNode ? lSegment->mNode->GetCurrentTakeNode() : nullptr;
        uint32_t const lTurned = lTake ? lTake->FoldBareKeptCurves() : 0u;
        // Bit c stands for a group of three curves: for c = 1, the entries 3 to 5 of mCurves are
        // set to null.
        for (int c = 0; c < 3; ++c)
            if (lTurned & (KVynTakeNode::kFoldTranslation << c))
                for (int i = 0; i < 3; ++i) lSegment->mCurves[3 * c + i] = nullptr;
    }
    return true;
}

// ---- Skeleton and rest pose

bool KVynFileMotionAnalysisHtr::LinkSegments(std::vector<int>& pParents, int& pRoot) {
    int const lCount = GetSegmentCount();
    pParents.assign(static_cast<size_t>(lCount), -1);
    pRoot = -1;
    // The parent names go once the segments are linked.
    if (mParentNames.size() != static_cast<size_t>(lCount)) return false;
    for (int i = 0; i < lCount; ++i) {
        // A parent name that matches no segment marks the root, for instance the GLOBAL that
        // PrintHierarchy writes for a null parent. A second such segment is refused, and so is a
        // hierarchy that has none.
        auto lIt = mByName.find(mParentNames[static_cast<size_t>(i)]);
        if (lIt != mByName.end()) {
            pParents[static_cast<size_t>(i)] = lIt->second;
        } else {
            if (pRoot >= 0) return false;
            pRoot = i;
        }
    }
    if (pRoot < 0) return false;
    // Each chain walked once: 0 not yet, 1 on the chain being walked, 2
    // known to reach the root. Meeting a 1 again is a cycle.
    std::vector<uint8_t> lState(static_cast<size_t>(lCount), 0);
    lState[static_cast<size_t>(pRoot)] = 2;
    std::vector<int> lChain;
    // With Hand below Arm below the root Hips, the walk from Hand marks Hand and Arm 1, meets the
    // 2 of Hips and turns both to 2, so the later walk from Arm ends at once. If A and B name each
    // other as parent, the walk comes back to its own 1 and fails.
    for (int i = 0; i < lCount; ++i) {
        lChain.clear();
        int lAt = i;
        while (lState[static_cast<size_t>(lAt)] == 0) {
            lState[static_cast<size_t>(lAt)] = 1;
            lChain.push_back(lAt);
            lAt = pParents[static_cast<size_t>(lAt)];
            if (lAt < 0) return false;
        }
        if (lState[static_cast<size_t>(lAt)] == 1) return false;
        for (int c : lChain) lState[static_cast<size_t>(c)] = 2;
    }
    return true;
}

namespace {

// The local matrix of a segment's node in its default take, without making
// the take: its channels would hold the rotation set from the base rotation
// in single precision, and a scale of 1.
KgeAMatrix DefaultTakeLocal(KVynHtrSegment const& pSegment) {
    double lAngles[3];
    KmRtoVXYZ(lAngles, pSegment.mBaseRotation);
    double const lR[3] = {static_cast<float>(lAngles[0]), static_cast<float>(lAngles[1]),
                          static_cast<float>(lAngles[2])};
    double const lS[3] = {1.0, 1.0, 1.0};
    // The translation is left at zero, as CreateNodes takes just the rotation out of this matrix.
    KgeAMatrix lLocal;
    SetIdentity(lLocal);
    KmXYZtoR(lLocal.m, lR[0], lR[1], lR[2]);
    KmRS(lLocal.m, lLocal.m, lS);
    for (int i = 0; i < 3; ++i) lLocal.m[i][3] = 0.0;
    return lLocal;
}

}  // namespace

// Works in passes: make a node with curves per segment, join the nodes into a tree, compute the
// global rest rotations, and derive the limits from them. It runs after ReadMain and once per
// hierarchy, because the parent names are given up after linking and LinkSegments refuses a second
// call without them.
bool KVynFileMotionAnalysisHtr::CreateNodes(KVynSdkManager* pManager, KVynNode* pParent, char const* pTakeName,
                                            KStreamOptionsMotion*) {
    std::vector<int> lParents;
    int lRoot = -1;
    // Checked before any node is made: one root, every chain reaching it.
    if (!LinkSegments(lParents, lRoot)) return false;
    std::vector<std::string>().swap(mParentNames);
    int const lCount = GetSegmentCount();
    mByNode.clear();
    for (int i = 0; i < lCount; ++i) {
        KVynHtrSegment* lSegment = mSegments[static_cast<size_t>(i)];
        KVynNode* lNode = pManager->CreateKVynNode(lSegment->mName.c_str());
        if (!lNode) return false;
        lSegment->mNode = lNode;
        mByNode.emplace(lNode, i);
        if (KVynSkeleton* lSkeleton = pManager->CreateKVynSkeleton()) {
            lSkeleton->SetSkeletonType(KVynSkeleton::eLimbNode);
            lNode->SetNodeAttribute(lSkeleton);
        }
        double lAngles[3];
        KmRtoVXYZ(lAngles, lSegment->mBaseRotation);
        lNode->SetDefaultT(KVynVector4(lSegment->mBaseTranslation.x, lSegment->mBaseTranslation.y,
                                       lSegment->mBaseTranslation.z, 1.0));
        lNode->SetDefaultR(KVynVector4(lAngles[0], lAngles[1], lAngles[2], 1.0));
        lNode->SetDefaultS(KVynVector4(1.0, 1.0, 1.0, 1.0));
        // The frames key the transform only: its curves are made alone, the
        // visibility kept as its value.
        lNode->CreateFoldedTakeNode(pTakeName, KVynTakeNode::kFoldTranslation | KVynTakeNode::kFoldRotation |
                                                   KVynTakeNode::kFoldScaling);
        lNode->SetCurrentTakeNode(pTakeName);
        // The curve indices and the take's channels are walked in the same order from
        // eTranslationX on, so one offset serves both. The pointers stored here are the ones
        // ReadFrames writes keys through.
        if (KVynTakeNode* lTake = lNode->GetCurrentTakeNode())
            for (int c = 0; c < KVynHtrSegment::eCurveCount; ++c)
                lSegment->mCurves[c] = lTake->GetChannelKeepingFolded(
                    static_cast<KVynTakeNode::EChannel>(KVynTakeNode::eTranslationX + c));
    }
    mRootNode = mSegments[static_cast<size_t>(lRoot)]->mNode;
    // Joining waits until all nodes exist, since a segment's parent can stand later in the file.
    // Only the root has no parent index, and it goes under pParent.
    for (int i = 0; i < lCount; ++i) {
        int const lParent = lParents[static_cast<size_t>(i)];
        KVynNode* lTo = lParent < 0 ? pParent : mSegments[static_cast<size_t>(lParent)]->mNode;
        lTo->AddChild(mSegments[static_cast<size_t>(i)]->mNode);
    }

    // Global rest rotations top-down, each from its parent's: one pass
    // whatever the depth.
    std::vector<std::vector<int>> lChildren(static_cast<size_t>(lCount));
    for (int i = 0; i < lCount; ++i)
        if (lParents[static_cast<size_t>(i)] >= 0) lChildren[static_cast<size_t>(lParents[static_cast<size_t>(i)])].push_back(i);
    std::vector<KgeRMatrix> lGlobal(static_cast<size_t>(lCount));
    // The root's rest rotation builds on that of pParent, which need not be the identity.
    KgeAMatrix lParentGlobal = pParent->GetGlobalFromDefaultTake();
    KgeRMatrix lParentRotation;
    SetIdentity(lParentRotation);
    KgeSetRM(lParentRotation, lParentGlobal);
    std::vector<int> lStack{lRoot};
    while (!lStack.empty()) {
        int const lAt = lStack.back();
        lStack.pop_back();
        int const lParent = lParents[static_cast<size_t>(lAt)];
        KgeRMatrix const& lAbove = lParent < 0 ? lParentRotation : lGlobal[static_cast<size_t>(lParent)];
        KgeAMatrix const lLocal = DefaultTakeLocal(*mSegments[static_cast<size_t>(lAt)]);
        KgeRMatrix lLocalRotation;
        SetIdentity(lLocalRotation);
        KgeSetRM(lLocalRotation, lLocal);
        // lGlobal got its full size beforehand, so this reference and the one to the parent's
        // entry stay valid. The parent's entry is already computed, because a segment is pushed
        // only when its parent has been handled.
        KgeRMatrix& lOut = lGlobal[static_cast<size_t>(lAt)];
        SetIdentity(lOut);
        KmRR(lOut, lAbove, lLocalRotation);
        for (int c : lChildren[static_cast<size_t>(lAt)]) lStack.push_back(c);
    }
    for (int i = 0; i < lCount; ++i) {
        KVynHtrSegment* lSegment = mSegments[static_cast<size_t>(i)];
        SetLimits(lSegment, lGlobal[static_cast<size_t>(i)]);
        // A segment without children gets an extra node at the tip of its bone, so "Hand" gets
        // "Hand_End". SetLimits has to come first, because SetLimitsEnd reads back the bone length
        // it stores.
        if (lSegment->mNode->GetChildCount() == 0) {
            KString lName(lSegment->mName.c_str());
            lName += "_End";
            KVynNode* lEnd = pManager->CreateKVynNode(lName.ToChars());
            if (!lEnd) return false;
            if (KVynSkeleton* lSkeleton = pManager->CreateKVynSkeleton()) {
                lSkeleton->SetSkeletonType(KVynSkeleton::eLimbNode);
                lEnd->SetNodeAttribute(lSkeleton);
            }
            lSegment->mNode->AddChild(lEnd);
            SetLimitsEnd(lSegment);
        }
    }
    return true;
}

// Does the same as the overload below, but asks the node's default take for the global rotation,
// which CreateNodes hands in from its own top-down pass.
void KVynFileMotionAnalysisHtr::SetLimits(KVynHtrSegment* pSegment) {
    KgeAMatrix lGlobal = pSegment->mNode->GetGlobalFromDefaultTake();
    KgeRMatrix lRotation;
    SetIdentity(lRotation);
    KgeSetRM(lRotation, lGlobal);
    SetLimits(pSegment, lRotation);
}

void KVynFileMotionAnalysisHtr::SetLimits(KVynHtrSegment* pSegment, KgeRMatrix const& pGlobal) {
    // The offset undoes the global rest rotation. Under an unrotated parent, a segment at rest
    // multiplied by it has no rotation left, and this is how MinimizeKey arrives at zero angles
    // for the rest pose.
    KmRi(pSegment->mRotationOffset, pGlobal);
    KgeRMatrix lBone;
    SetIdentity(lBone);
    KmRR(lBone, pGlobal, mBoneAxis);
    double lAngles[3];
    KmRtoVXYZ(lAngles, lBone);
    KVynVector4 const lE(lAngles[0], lAngles[1], lAngles[2], 1.0);
    KVynNode* lNode = pSegment->mNode;
    KVynNodeLimits& lLimits = lNode->GetLimits();
    lLimits.SetAuto(KVynNodeLimits::kTranslation, false);
    lLimits.SetAuto(KVynNodeLimits::kRotation, false);
    KVynVector4 lT;
    lNode->GetDefaultT(lT);
    lLimits.SetDefault(KVynNodeLimits::kTranslation, lT);
    lLimits.SetDefault(KVynNodeLimits::kRotation, lE);
    lLimits.SetRotationAxis(lE);
    lLimits.SetAxisLength(pSegment->mLength);
    lLimits.SetRotationType(KVynNodeLimits::kRotationSpheric);
    lLimits.SetRotationClampType(KVynNodeLimits::kRotationClampElipsoid);
    // mBoneAxis turns X onto the bone, so in the frame of these limits the first angle is the
    // twist about the bone and may go the full 180 degrees either way, while the two swings end at
    // 150.
    lLimits.SetMin(KVynNodeLimits::kRotation, KVynVector4(-180.0, -150.0, -150.0, 1.0));
    lLimits.SetMax(KVynNodeLimits::kRotation, KVynVector4(180.0, 150.0, 150.0, 1.0));
}

void KVynFileMotionAnalysisHtr::SetLimitsEnd(KVynHtrSegment* pSegment) {
    KVynNode* lEnd = pSegment->mNode->GetChild(0);
    if (!lEnd) return;
    KVynNodeLimits& lLimits = lEnd->GetLimits();
    lLimits.SetAuto(KVynNodeLimits::kTranslation, false);
    lLimits.SetAuto(KVynNodeLimits::kRotation, false);
    lLimits.SetEnable(KVynNodeLimits::kTranslation, true);
    double const lLength = pSegment->mNode->GetLimits().GetAxisLength();
    int const lAxis = mBoneLengthAxisIndex;
    // The tip lies one bone length along the file's bone axis: for axis Y and a length of 12 this
    // is (0, 12, 0).
    KVynVector4 const lV(lAxis == 0 ? lLength : 0.0, lAxis == 1 ? lLength : 0.0, lAxis == 2 ? lLength : 0.0, 1.0);
    lEnd->SetDefaultT(lV);
    lLimits.SetDefault(KVynNodeLimits::kTranslation, lV);
    // The end node closes the chain and has no bone of its own, hence the length of 0.
    lLimits.SetAxisLength(0.0);
}

namespace {

// An end node's limits and rest translation along its parent's bone: the
// same for every key.
void SetEndNodeAlongParent(KVynNode* pNode) {
    KVynNode* lParent = pNode->GetParent();
    if (!lParent) return;
    KVynNodeLimits& lLimits = pNode->GetLimits();
    lLimits.SetAuto(KVynNodeLimits::kTranslation, false);
    lLimits.SetAuto(KVynNodeLimits::kRotation, false);
    lLimits.SetEnable(KVynNodeLimits::kTranslation, true);
    KVynNodeLimits& lParentLimits = lParent->GetLimits();
    KVynVector4 const lE = lParentLimits.GetRotationAxis();
    double const lLength = lParentLimits.GetAxisLength();
    KgeRMatrix lR;
    SetIdentity(lR);
    KmXYZtoR(lR, lE[0], lE[1], lE[2]);
    // Row 0 of lR is where the X axis points, which SetLimits made the direction of the bone.
    // Angles of (0, 0, 90) and a length of 12 give about (0, 12, 0). The direction is a global
    // one, which suits a parent whose rest rotation has been taken out of its keys.
    KVynVector4 const lV(lR.m[0][0] * lLength, lR.m[0][1] * lLength, lR.m[0][2] * lLength, 1.0);
    pNode->SetDefaultT(lV);
    lLimits.SetDefault(KVynNodeLimits::kTranslation, lV);
    lLimits.SetAxisLength(0.0);
}

// One segment at one key: its global pG from the parent's uncorrected global,
// its corrected global pC, and the key rewritten relative to the parent's
// corrected global.
void MinimizeKey(KVynHtrSegment* pSegment, int pKey, KgeAMatrix const& pParentGlobal,
                 KgeAMatrix const& pParentCorrected, KgeAMatrix& pG, KgeAMatrix& pC) {
    KFCurve** const lCurves = pSegment->mCurves;
    KFCurveKey* const lKeys[6] = {
        lCurves[KVynHtrSegment::eTX]->KeyGetPtr(pKey), lCurves[KVynHtrSegment::eTY]->KeyGetPtr(pKey),
        lCurves[KVynHtrSegment::eTZ]->KeyGetPtr(pKey), lCurves[KVynHtrSegment::eRX]->KeyGetPtr(pKey),
        lCurves[KVynHtrSegment::eRY]->KeyGetPtr(pKey), lCurves[KVynHtrSegment::eRZ]->KeyGetPtr(pKey)};
    KgeAMatrix lL;
    SetIdentity(lL);
    KmXYZtoR(lL, lKeys[3]->GetValue(), lKeys[4]->GetValue(), lKeys[5]->GetValue());
    // Row 3 holds the translation, so the translation keys go there and complete the segment's
    // local matrix.
    for (int c = 0; c < 3; ++c) lL.m[3][c] = lKeys[c]->GetValue();
    SetIdentity(pG);
    KmAA(pG, pParentGlobal, lL);
    KgeAMatrix lOffset;
    SetIdentity(lOffset);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) lOffset.m[r][c] = pSegment->mRotationOffset.m[r][c];
    SetIdentity(pC);
    // The offset has no translation and is applied on the segment's own side of the product, so
    // the joint keeps its global position and just its axes turn.
    KmAA(pC, pG, lOffset);
    KgeAMatrix lN;
    SetIdentity(lN);
    // Relating the result to the parent's corrected global takes up the turn given to the parent's
    // axes. With the uncorrected one, the children would swing away from their places.
    KmAiA(lN, pParentCorrected, pC);
    // Scale is divided out first, so that the angles are taken from a pure rotation.
    DivideBySignedRows(lN);
    double lAngles[3];
    KmRtoVXYZ(lAngles, lN);
    // The key is overwritten in place, and the next call would take the corrected values for file
    // values. A key may therefore be corrected once only.
    for (int c = 0; c < 3; ++c) {
        lKeys[c]->SetValue(static_cast<float>(lN.m[3][c]));
        lKeys[3 + c]->SetValue(static_cast<float>(lAngles[c]));
    }
}

// The scaling curves are not asked, as MinimizeKey does not touch them. When key pKey exists, the
// earlier ones do as well, so testing the last index covers a whole range.
bool HasKey(KVynHtrSegment const* pSegment, int pKey) {
    for (int c = KVynHtrSegment::eTX; c <= KVynHtrSegment::eRZ; ++c)
        if (pKey >= pSegment->mCurves[c]->KeyGetCount()) return false;
    return true;
}

}  // namespace

bool KVynFileMotionAnalysisHtr::MinimizeRotationOffset(KVynNode* pNode, KgeAMatrix pParentGlobal,
                                                       KgeAMatrix pParentCorrected, int pKey) {
    if (!pNode) return false;
    struct Frame {
        KVynNode* mNode;
        KgeAMatrix mParentGlobal;
        KgeAMatrix mParentCorrected;
    };
    // An explicit stack replaces recursion, so a deep skeleton does not use up the call stack. The
    // frames hold their matrices by value, which gives all children of a node the same pair from
    // their parent.
    std::vector<Frame> lStack{Frame{pNode, pParentGlobal, pParentCorrected}};
    while (!lStack.empty()) {
        Frame const lFrame = lStack.back();
        lStack.pop_back();
        KVynNode* const lNode = lFrame.mNode;
        if (lNode->GetChildCount() == 0) {
            if (pKey == 0) SetEndNodeAlongParent(lNode);
            continue;
        }
        KVynHtrSegment* lSegment = GetSegmentByNode(lNode);
        if (!lSegment || !HasKey(lSegment, pKey)) return false;
        Frame lChild{nullptr, {}, {}};
        MinimizeKey(lSegment, pKey, lFrame.mParentGlobal, lFrame.mParentCorrected, lChild.mParentGlobal,
                    lChild.mParentCorrected);
        // The children are pushed last to first, so they are taken off the stack in their own
        // order.
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i)
            if ((lChild.mNode = lNode->GetChild(i))) lStack.push_back(lChild);
    }
    return true;
}

// Gives the keys the same correction as MinimizeRotationOffset, but for the whole range in one
// call: the tree is flattened once, and the keys are then worked through in runs, segment by
// segment. With no keys there is nothing to do, and the result is true.
bool KVynFileMotionAnalysisHtr::MinimizeRotationOffsets(int pKeyCount) {
    if (pKeyCount <= 0) return true;
    if (!mRootNode) return false;
    // The subtree top-down, each node after its parent; end nodes are set
    // once, segments checked for their keys before anything changes.
    std::vector<KVynNode*> lOrder{mRootNode};
    std::vector<int> lParentAt{-1};
    std::vector<KVynHtrSegment*> lSegments;
    // The list grows while it is walked, so it is read by index and its size is asked anew each
    // time. Every node stands after its parent, which the runs below rely on.
    for (size_t i = 0; i < lOrder.size(); ++i) {
        KVynNode* const lNode = lOrder[i];
        if (lNode->GetChildCount() == 0) {
            lSegments.push_back(nullptr);
            continue;
        }
        KVynHtrSegment* lSegment = GetSegmentByNode(lNode);
        if (!lSegment || !HasKey(lSegment, pKeyCount - 1)) return false;
        lSegments.push_back(lSegment);
        for (int c = 0; c < lNode->GetChildCount(); ++c)
            if (KVynNode* lChild = lNode->GetChild(c)) {
                lOrder.push_back(lChild);
                lParentAt.push_back(static_cast<int>(i));
            }
    }
    size_t const lCount = lOrder.size();
    // Only segments with children are parents: the others' globals are
    // never read again and get no room. Slots in the order of lOrder.
    std::vector<size_t> lSlot(lCount, 0);
    size_t lParents = 0;
    for (size_t i = 0; i < lCount; ++i) {
        if (lSegments[i])
            lSlot[i] = lParents++;
        else
            SetEndNodeAlongParent(lOrder[i]);
    }

    // Keys per run: as many as keep the globals of a run within a few
    // megabytes, whatever the number of segments, and no more than there are.
    size_t const kBudget = size_t(8) << 20;
    // Each key needs two matrices per parent. At 128 bytes a matrix, 20 parents take 5,120 bytes a
    // key and the limit of 256 keys applies; 1,000 parents take 256,000 bytes, and 8 MiB then hold
    // 32 keys. The lower bound of 1 keeps the loop moving however large the skeleton is.
    size_t const lPerKey = lParents * 2 * sizeof(KgeAMatrix);
    int const lRun = static_cast<int>(std::max<size_t>(
        1, std::min<size_t>({256, kBudget / (lPerKey > 0 ? lPerKey : 1), static_cast<size_t>(pKeyCount)})));
    std::vector<KgeAMatrix> lGlobal(lParents * static_cast<size_t>(lRun));
    std::vector<KgeAMatrix> lCorrected(lParents * static_cast<size_t>(lRun));
    KgeAMatrix lIdentity;
    SetIdentity(lIdentity);
    for (int k0 = 0; k0 < pKeyCount; k0 += lRun) {
        // The last run may be shorter: 600 keys in runs of 256 go as 256, 256 and 88. The slots
        // keep their full spacing of lRun all the same.
        int const lKeys = std::min(lRun, pKeyCount - k0);
        for (size_t i = 0; i < lCount; ++i) {
            KVynHtrSegment* const lSegment = lSegments[i];
            if (!lSegment) continue;
            int const lParent = lParentAt[i];
            size_t const lOut = lSlot[i] * static_cast<size_t>(lRun);
            size_t const lIn =
                lParent < 0 ? 0 : lSlot[static_cast<size_t>(lParent)] * static_cast<size_t>(lRun);
            // The parent's matrices for this run are ready, because it stands earlier in lOrder.
            // The root has no parent and starts from the identity.
            for (int k = 0; k < lKeys; ++k)
                MinimizeKey(lSegment, k0 + k, lParent < 0 ? lIdentity : lGlobal[lIn + static_cast<size_t>(k)],
                            lParent < 0 ? lIdentity : lCorrected[lIn + static_cast<size_t>(k)],
                            lGlobal[lOut + static_cast<size_t>(k)], lCorrected[lOut + static_cast<size_t>(k)]);
        }
    }
    return true;
}

// Builds the pose from the segments' base positions, not from the nodes, so the keys do not affect
// it. The name "Walk" gives "Walk_RESTPOSE", and RetrieveRestPose appends the same suffix, so the
// two have to change together.
bool KVynFileMotionAnalysisHtr::StoreRestPose(KVynSdkManager* pManager, KVynScene& pScene, char const* pName) {
    KString lName(pName ? pName : "");
    lName += "_RESTPOSE";
    KVynPose* lPose = pManager->CreateKVynPose(lName.ToChars(), false);
    if (!lPose) return false;
    for (KVynHtrSegment* lSegment : mSegments) {
        double lAngles[3];
        KmRtoVXYZ(lAngles, lSegment->mBaseRotation);
        KVynMatrix lMatrix(KVynVector4(lSegment->mBaseTranslation.x, lSegment->mBaseTranslation.y,
                                       lSegment->mBaseTranslation.z, 1.0),
                           KVynVector4(lAngles[0], lAngles[1], lAngles[2], 1.0), KVynVector4(1.0, 1.0, 1.0, 1.0));
        if (lPose->Add(lSegment->mName.c_str(), lMatrix, true) == -1) return false;
    }
    return pScene.AddPose(lPose);
}

KVynPose* KVynFileMotionAnalysisHtr::RetrieveRestPose(KVynScene& pScene, char const* pName) {
    // The pose's own name carries its kind's prefix, the node's name its
    // own: both are compared without.
    KString lWanted(pName ? pName : "");
    lWanted += "_RESTPOSE";
    // The first pose with the wanted name is returned, and null when there is none.
    for (int i = 0; i < pScene.GetPoseCount(); ++i) {
        KVynPose* lPose = pScene.GetPose(i);
        if (lPose && strcmp(lPose->GetNameWithoutNameSpacePrefix().ToChars(), lWanted.ToChars()) == 0) return lPose;
    }
    return nullptr;
}

// ---- Printing

void KVynFileMotionAnalysisHtr::PrintHeader(int pSegmentCount, int pFrameCount, int pFrameRate) {
    // The units and the rotation order are fixed text, and nothing is converted while printing, so
    // callers pass millimetres and degrees in ZYX order. For ReadMain to accept the result, the
    // hierarchy, the base positions and the frame blocks have to follow in that order, with
    // pSegmentCount lines in the first two.
    Print(0, "[Header]\n");
    Print(0, "FileType HTR\n");
    Print(0, "DataType HTRS\n");
    Print(0, "FileVersion 1\n");
    Print(0, "NumSegments %d\n", pSegmentCount);
    Print(0, "NumFrames %d\n", pFrameCount);
    Print(0, "DataFrameRate %d\n", pFrameRate);
    Print(0, "EulerRotationOrder ZYX\n");
    Print(0, "CalibrationUnits mm\n");
    Print(0, "RotationUnits Degrees\n");
    Print(0, "GlobalAxisofGravity Y\n");
    Print(0, "BoneLengthAxis Y\n");
    Print(0, "ScaleFactor 1.0\n");
}

void KVynFileMotionAnalysisHtr::PrintHierarchyHeader() { Print(0, "[SegmentNames&Hierarchy]\n"); }

void KVynFileMotionAnalysisHtr::PrintHierarchy(char const* pName, char const* pParentName) {
    // A null parent marks the root. As long as no segment is called GLOBAL, LinkSegments finds no
    // match for that word and takes the segment as the root again.
    Print(0, "%s\t%s\n", pName, pParentName ? pParentName : "GLOBAL");
}

void KVynFileMotionAnalysisHtr::PrintBasePositionHeader() { Print(0, "[BasePosition]\n"); }

void KVynFileMotionAnalysisHtr::PrintBasePosition(char const* pName, KgeTVector pT, KgeRVector pR, double pLength) {
    // %g keeps six significant digits, so 1234.5678 is written as 1234.57. The lines have to come
    // in the order of the hierarchy, because ReadBasePosition compares the names one by one.
    Print(0, "%s\t%g\t%g\t%g\t%g\t%g\t%g\t%g\n", pName, pT.x, pT.y, pT.z, pR.x, pR.y, pR.z, pLength);
}

void KVynFileMotionAnalysisHtr::PrintAnimationHeader(char const* pName) { Print(0, "[%s]\n", pName); }

void KVynFileMotionAnalysisHtr::PrintAnimation(int pFrame, KgeTVector pT, KgeRVector pR) {
    // The scale column is a constant, but it cannot be left out: ReadFrame fails on a line without
    // it.
    Print(0, "%d\t%g\t%g\t%g\t%g\t%g\t%g\t1.0\n", pFrame, pT.x, pT.y, pT.z, pR.x, pR.y, pR.z);
}

void KVynFileMotionAnalysisHtr::PrintFooter() { Print(0, "[EndOfFile]\n"); }

}  // namespace vynsdk_400
