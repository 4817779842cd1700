/*
 * Reads a text file of joints and their motion into skeleton nodes with keyed curves, and prints
 * the same layout. ReadMain gathers the joints and the motion header, CreateNodes makes a node for
 * each joint, and ReadFrames goes on with the lines after the header; they need this order. They
 * share mJoints, where a parent stands before its children and whose order is also that of the
 * values on a frame line. The Print methods do not use the joints: their caller supplies names,
 * offsets and indents and must pair each joint's opening with its end.
 */
#include "formats/motion/bvh/kvynfilebiovision.h"

#include <cmath>
#include <cstring>

#include "attributes/kvynskeleton.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "formats/motion/common/kmotionkeyruns.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/common/kvynmotionkeys.h"
#include "formats/motion/common/kvynmotiontake.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/kgeometry.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

// The place of a word in its table is the number that Handle and Check are compared with, here 0
// for HIERARCHY and 1 for MOTION. Reordering a table changes what the readers take a line for.
KToken KVynFileBiovision::mMain[] = {{"HIERARCHY", 0}, {"MOTION", 0}, {"", 0}};
KToken KVynFileBiovision::mHierarchy[] = {{"ROOT", 0}, {"", 0}};
KToken KVynFileBiovision::mJoint[] = {{"{", 0},     {"OFFSET", 0},   {"CHANNELS", 0}, {"JOINT", 0},
                                      {"End Site", 0}, {"}", 0},      {"", 0}};
// The order must stay that of KBVHJoint::EChannel, because ReadChannels stores the index as the
// channel code: Xrotation is 3 in both.
KToken KVynFileBiovision::mChannels[] = {{"Xposition", 0}, {"Yposition", 0}, {"Zposition", 0}, {"Xrotation", 0},
                                         {"Yrotation", 0}, {"Zrotation", 0}, {"", 0}};
KToken KVynFileBiovision::mMotion[] = {{"Frames:", 0}, {"Frame Time:", 0}, {"", 0}};

namespace {

// These values repeat the positions in mJoint and must change together with it.
enum { kJointOpen = 0, kJointOffset = 1, kJointChannels = 2, kJointJoint = 3, kJointEndSite = 4, kJointClose = 5 };

}  // namespace

KVynFileBiovision::KVynFileBiovision(bool)
    : KVynMotionTextFile("BioVision"), mTotalChannels(0), mFrameCount(0), mFrameTime(0.0) {}

KVynFileBiovision::~KVynFileBiovision() {
    DeleteJoints();
    Close();
}

// Swapping with empty containers gives the memory back, which clear need not do. The joints point
// into each other and into mMotions, so everything goes at once, and pointers to joints or names
// held elsewhere end here.
void KVynFileBiovision::DeleteJoints() {
    std::deque<KBVHJoint>().swap(mJoints);
    std::deque<KBVHJoint::Motion>().swap(mMotions);
    std::string().swap(mNames);
    mTotalChannels = 0;
}

char const* KVynFileBiovision::GetJointName(KBVHJoint const& pJoint) const {
    // Names are found by offset because mNames may move as it grows. For the same reason the
    // returned pointer holds only until another name is read or the joints are deleted.
    return pJoint.mEndSite ? "End" : mNames.c_str() + pJoint.mNameAt;
}

KBVHJoint* KVynFileBiovision::NewJoint(KBVHJoint* pParent) {
    // A deque keeps its elements in place when it grows at the end, so the parent and first child
    // links, and the joint pointers held during the read, stay valid. A vector would break them.
    mJoints.emplace_back();
    KBVHJoint* const lJoint = &mJoints.back();
    if (pParent) {
        lJoint->mParent = pParent;
        // The count is tested before it is raised, so only the first child is linked. End sites
        // count as children too.
        if (pParent->mChildCount++ == 0) pParent->mFirstChild = lJoint;
    }
    return lJoint;
}

bool KVynFileBiovision::ReadOptions(KStreamOptionsMotion* pOptions) {
    // Skips ahead to the MOTION line and leaves mJoints alone, so the options can be had without
    // building a hierarchy.
    bool lOk = FirstLine();
    while (lOk && Check(mMain) != 1) lOk = NextLine();
    // The hierarchy is not parsed here: a frame line is backed by at least
    // one value.
    if (lOk) lOk = NextLine() && ReadMotionHeader(pOptions);
    if (pOptions) pOptions->SetOption(KStreamOptionsMotion::eImportCreateReferenceNode, KStreamOptionsMotion::eOn);
    return lOk;
}

// Goes from section to section until MOTION, which ends the loop; any other line where a section
// should start fails the read. On success the reader stands on the frame time line, and ReadFrames
// moves to the next one before it takes values.
bool KVynFileBiovision::ReadMain(KStreamOptionsMotion*) {
    if (!FirstLine()) return false;
    for (;;) {
        switch (Handle(mMain)) {
            case 0:
                if (!NextLine() || !ReadHierarchy() || !NextLine()) return false;
                break;
            case 1: return NextLine() && ReadMotionHeader(nullptr);
            default: return false;
        }
    }
}

bool KVynFileBiovision::ReadHierarchy() {
    if (Handle(mHierarchy) != 0) return false;
    return ReadRoot();
}

bool KVynFileBiovision::ReadName(KBVHJoint* pJoint) {
    char lName[KBVHJoint::kMaxName + 1];
    if (!GetString(lName, KBVHJoint::kMaxName)) return false;
    // Offsets are 32 bits: a file of names past that is refused.
    if (mNames.size() > UINT32_MAX - sizeof(lName)) return false;
    pJoint->mNameAt = static_cast<uint32_t>(mNames.size());
    // Each name carries its own terminator, so GetJointName can return a pointer into the middle
    // of the buffer: after Hips at 0 the next name starts at 5.
    mNames.append(lName);
    mNames.push_back('\0');
    return true;
}

// The opening brace, the offset and the channels must come in this order, each on its own line. A
// joint without a CHANNELS line is refused, while one with a count of 0 passes.
bool KVynFileBiovision::ReadJointHead(KBVHJoint* pJoint) {
    if (!NextLine() || Handle(mJoint) != kJointOpen) return false;
    if (!NextLine() || !ReadOffset(pJoint)) return false;
    return NextLine() && ReadChannels(pJoint);
}

bool KVynFileBiovision::ReadRoot() {
    DeleteJoints();
    KBVHJoint* lRoot = NewJoint(nullptr);
    if (!ReadName(lRoot) || !ReadJointHead(lRoot)) return false;
    // The joint whose children are being read: one level per open brace,
    // walked with the parent links instead of the call stack.
    KBVHJoint* lCurrent = lRoot;
    for (;;) {
        if (!NextLine()) return false;
        switch (Handle(mJoint)) {
            case kJointJoint:
                if (!ReadJoint(lCurrent)) return false;
                // ReadJoint adds exactly one joint, so the last one is the joint just opened, and
                // the lines that follow belong to it until its brace closes.
                lCurrent = &mJoints.back();
                break;
            case kJointEndSite:
                // lCurrent stays where it is, because ReadEndSite takes the closing brace of the
                // end site itself. Otherwise that brace would close the joint above.
                if (!ReadEndSite(lCurrent)) return false;
                break;
            case kJointClose:
                // The brace of the root ends the hierarchy. Testing for it first also keeps
                // lCurrent from becoming the root's null parent.
                if (lCurrent == lRoot) return true;
                lCurrent = lCurrent->mParent;
                break;
            default: return false;
        }
    }
}

// Reads the joint's name and head; its children follow in ReadRoot's loop.
bool KVynFileBiovision::ReadJoint(KBVHJoint* pParent) {
    KBVHJoint* lJoint = NewJoint(pParent);
    return ReadName(lJoint) && ReadJointHead(lJoint);
}

bool KVynFileBiovision::ReadEndSite(KBVHJoint* pParent) {
    KBVHJoint* lJoint = NewJoint(pParent);
    lJoint->mEndSite = true;
    // Without its brace the end site has no offset to read: the file is broken.
    if (!NextLine() || Handle(mJoint) != kJointOpen) return false;
    if (!NextLine() || !ReadOffset(lJoint)) return false;
    return NextLine() && Handle(mJoint) == kJointClose;
}

bool KVynFileBiovision::ReadOffset(KBVHJoint* pJoint) {
    if (Handle(mJoint) != kJointOffset) return false;
    double lValues[3];
    if (!GetKeyVector(lValues)) return false;
    pJoint->mOffset = KVynVector4(lValues[0], lValues[1], lValues[2], 1.0);
    return true;
}

bool KVynFileBiovision::ReadChannels(KBVHJoint* pJoint) {
    if (Handle(mJoint) != kJointChannels) return false;
    int lCount = 0;
    // The channel list has six slots, and a negative count means nothing.
    if (!GetInteger(lCount) || lCount < 0 || lCount > KBVHJoint::kMaxChannels) return false;
    for (int i = 0; i < lCount; ++i) {
        int const lCode = Handle(mChannels);
        if (lCode < 0) return false;
        pJoint->mChannelCodes[i] = static_cast<int8_t>(lCode);
    }
    pJoint->mChannelCount = static_cast<int8_t>(lCount);
    // A count of 0 leaves mMotion null, and by that ReadFrames knows to pass the joint over.
    // mMotions is a deque, so these pointers survive later joints.
    if (lCount > 0 && !pJoint->mMotion) {
        mMotions.emplace_back();
        pJoint->mMotion = &mMotions.back();
    }
    // The sum over all joints is the number of values that ReadFrames expects for each frame.
    mTotalChannels += lCount;
    return true;
}

// Serves both the options pass and the full read; with a null pOptions only mFrameCount and
// mFrameTime are set. The rest of the file must still be unread here, since its size limits the
// frame count.
bool KVynFileBiovision::ReadMotionHeader(KStreamOptionsMotion* pOptions) {
    int lCount = 0;
    if (Handle(mMotion) != 0 || !GetInteger(lCount)) return false;
    double lTime = 0.0;
    if (!NextLine() || Handle(mMotion) != 1 || !GetDouble(lTime, 1.0)) return false;
    if (lCount < 0) lCount = 0;
    // The frames that the rest of the file could hold at most: a line has
    // one value at least (ReadFrames reserves by the values it needs).
    int64_t const lBacked = (GetBytesLeft() + 1) / kShortestValue;
    if (lCount > lBacked) lCount = static_cast<int>(lBacked);
    mFrameCount = lCount;
    mFrameTime = lTime;
    // The time is printed with a few digits: 0.00833333 is 120 a second, and
    // 0.0417083 the film rate, not 24.
    double const lRate = MotionTake_RateOfFrameTime(lTime);
    if (lRate > 0.0 && lRate < kMaxRate && std::isfinite(lRate)) {
        if (pOptions) pOptions->SetTimeMode(0, lRate);
    } else if (pOptions && pOptions->GetFrameRate() > 0.0) {
        // A frame time that gives no usable rate, such as one of 0, is replaced by the period of
        // the rate already in the options, if that is positive.
        mFrameTime = 1.0 / pOptions->GetFrameRate();
    }
    if (pOptions) pOptions->SetFrameCount(mFrameCount);
    return true;
}

// Moves to the next line before reading, so it takes a line even when pCount is 0. On failure
// pValues may be partly overwritten and must not be used as a frame.
bool KVynFileBiovision::ReadOneFrame(double* pValues, int pCount) {
    if (!NextLine()) return false;
    for (int i = 0; i < pCount; ++i)
        if (!GetKeyValue(pValues[i])) return false;
    return true;
}

namespace {

// Describes the direction to the child as the rotation that takes the X axis there, and uses its
// angles as both the default rotation and the axis of the limits. The distance to the child
// becomes the axis length.
void SetRotationLimits(KVynNodeLimits& pLimits, KVynVector4 const& pChildOffset) {
    double const lLength = pChildOffset.Length();
    // A child at the joint's own place gives no direction, and dividing by its length would fail.
    // The negated test also catches a length that is not a number.
    if (!(lLength > 0.0)) return;
    KgeTVector lDirection = {pChildOffset[0] / lLength, pChildOffset[1] / lLength, pChildOffset[2] / lLength, 1.0};
    KgeQuaternion lQ;
    KgeSetQuaternion(lQ, lDirection);
    // Opposite to X: a half turn about Z.
    if (std::fabs(lQ.w) < 1e-9) lQ = {0.0, 0.0, 1.0, 0.0};
    KgeRMatrix lR;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) lR.m[r][c] = KmIdentity[r][c];
    KmQtoR(lR, lQ);
    double lAngles[3];
    KmRtoVXYZ(lAngles, lR);
    KVynVector4 const lA(lAngles[0], lAngles[1], lAngles[2], 1.0);
    pLimits.SetAuto(KVynNodeLimits::kRotation, false);
    pLimits.SetDefault(KVynNodeLimits::kRotation, lA);
    pLimits.SetRotationAxis(lA);
    pLimits.SetAxisLength(lLength);
    pLimits.SetRotationType(KVynNodeLimits::kRotationSpheric);
    pLimits.SetRotationClampType(KVynNodeLimits::kRotationClampElipsoid);
    pLimits.SetMin(KVynNodeLimits::kRotation, KVynVector4(-180.0, -150.0, -150.0, 1.0));
    pLimits.SetMax(KVynNodeLimits::kRotation, KVynVector4(180.0, 150.0, 150.0, 1.0));
}

}  // namespace

// Needs the joints of a finished ReadMain. On failure it stops at once, and the nodes made so far
// stay under pParent.
bool KVynFileBiovision::CreateNodes(KVynSdkManager* pManager, KVynNode* pParent, char const* pTakeName,
                                    KStreamOptionsMotion*) {
    for (KBVHJoint& lRecord : mJoints) {
        KBVHJoint* const lJoint = &lRecord;
        KVynNode* lNode = nullptr;
        // End sites have no name of their own and take the parent's: under Foot the node is
        // Foot_End.
        if (lJoint->mEndSite && lJoint->mParent) {
            KString lName(GetJointName(*lJoint->mParent));
            lName += "_End";
            lNode = pManager->CreateKVynNode(lName.ToChars());
        } else {
            lNode = pManager->CreateKVynNode(GetJointName(*lJoint));
        }
        if (!lNode) return false;
        if (KVynSkeleton* lSkeleton = pManager->CreateKVynSkeleton()) {
            lSkeleton->SetSkeletonType(KVynSkeleton::eLimbNode);
            lNode->SetNodeAttribute(lSkeleton);
        }
        lJoint->mNode = lNode;
        // The root's node starts at 0 and does not take its offset. SampleFrame still uses that
        // offset for position axes the file does not give.
        KVynVector4 const lT = lJoint->mParent ? lJoint->mOffset : KVynVector4(0.0, 0.0, 0.0, 1.0);
        // Joints are stored parent first, so the parent's mNode was set in an earlier turn of this
        // loop.
        if (lJoint->mParent)
            lJoint->mParent->mNode->AddChild(lNode);
        else
            pParent->AddChild(lNode);
        // No frame is sampled yet: the rotation stays at a fresh node's 0.
        lNode->SetDefaultT(KVynVector4(lT[0], lT[1], lT[2], 1.0));
        // Every channel is kept as its value here: the frames, once read,
        // make the curves they key, a joint at a time.
        lNode->CreateFoldedTakeNode(pTakeName, 0u);
        lNode->SetCurrentTakeNode(pTakeName);
        if (!lNode->GetCurrentTakeNode()) return false;
        if (!lJoint->mParent) continue;
        if (lJoint->mEndSite) {
            // Two flags: kept in the node's slot, not a whole limits object.
            KVynNodeLimitsSlot& lSlot = lNode->GetLimitsSlot();
            lSlot.SetAuto(lNode, KVynNodeLimits::kRotation, false);
            lSlot.SetAxisLength(lNode, 0.0);
            continue;
        }
        KVynNodeLimits& lLimits = lNode->GetLimits();
        lLimits.SetAuto(KVynNodeLimits::kTranslation, false);
        lLimits.SetDefault(KVynNodeLimits::kTranslation, lJoint->mOffset);
        // An end site counts as the single child, so the last joint of a limb gets its limits from
        // the end site's offset. With several children there is no one direction to follow.
        if (lJoint->mChildCount == 1) SetRotationLimits(lLimits, lJoint->mFirstChild->mOffset);
    }
    return true;
}

// Fills pT and pR with the curves the joint keys and null for a group it does not key. One
// rotation channel still brings all three rotation curves, and the caller picks its own by
// FirstRotationKeyed.
bool KVynFileBiovision::CurvesOf(KBVHJoint const& pJoint, KFCurve* pT[3], KFCurve* pR[3]) const {
    KVynTakeNode* const lTake = pJoint.mNode ? pJoint.mNode->GetCurrentTakeNode() : nullptr;
    bool const lKeysT = pJoint.KeysTranslation();
    bool const lKeysR = pJoint.RotationKeyedCount() > 0;
    if (!lTake) return false;
    // The channels are asked for as curves before they are fetched, because CreateNodes made the
    // take with its channels folded to plain values.
    lTake->KeepChannelsAsCurves((lKeysT ? KVynTakeNode::kFoldTranslation : 0u) |
                                (lKeysR ? KVynTakeNode::kFoldRotation : 0u));
    for (int i = 0; i < 3; ++i) {
        pT[i] = lKeysT ? lTake->GetChannelKeepingFolded(
                             static_cast<KVynTakeNode::EChannel>(KVynTakeNode::eTranslationX + i))
                       : nullptr;
        pR[i] = lKeysR ? lTake->GetChannelKeepingFolded(
                             static_cast<KVynTakeNode::EChannel>(KVynTakeNode::eEulerRotationX + i))
                       : nullptr;
        if ((lKeysT && !pT[i]) || (lKeysR && !pR[i])) return false;
    }
    return true;
}

// Works in two passes: the frame lines are read into one table of keys, then each joint's curves
// are made and filled from it. If a line fails, the frames before it are still keyed, but the
// result is false.
bool KVynFileBiovision::ReadFrames(KStreamOptionsMotion* pOptions) {
    // The count in the options can only be lowered here, so a caller may ask for fewer frames than
    // the file has.
    if (mFrameCount < pOptions->GetFrameCount()) pOptions->SetFrameCount(mFrameCount);
    KTime const lStart = pOptions->GetStart();
    KTime const lPeriod = pOptions->GetFramePeriod();
    int const lCount = pOptions->GetFrameCount();

    // The joints that take keys, with where their values start on a line: a
    // joint without channels has no values and takes no keys.
    std::vector<std::pair<KBVHJoint*, int>> lKeyed;
    // Values and keys are counted apart, because two rotation channels give three keys. Joints
    // with 6 channels, then one rotation, then two start at values 0, 6 and 7 and take 6, 1 and 3
    // keys: 9 values a line, but 10 keys a frame.
    int lAt = 0;
    int lPerFrame = 0;
    for (KBVHJoint& lRecord : mJoints) {
        if (lRecord.mEndSite || !lRecord.mMotion) continue;
        lKeyed.emplace_back(&lRecord, lAt);
        lAt += lRecord.mChannelCount;
        lPerFrame += lRecord.KeyCount();
    }
    // The frames' keys, frame after frame, four bytes each: room is made at
    // once for the frames the rest of the file could hold, at two bytes a
    // value; more grows as they are read.
    int64_t const lValueBytes = static_cast<int64_t>(kShortestValue) * (mTotalChannels > 0 ? mTotalChannels : 1);
    int64_t const lBacked = (GetBytesLeft() + 1) / lValueBytes;
    int64_t const lReserve = lCount < lBacked ? lCount : lBacked;
    std::vector<float> lKeys;
    if (lReserve > 0) lKeys.reserve(static_cast<size_t>(lReserve) * static_cast<size_t>(lPerFrame));
    std::vector<double> lValues(static_cast<size_t>(mTotalChannels > 0 ? mTotalChannels : 1));
    int lRead = 0;
    for (; lRead < lCount; ++lRead) {
        if (lRead % 64 == 0)
            pOptions->ProgressUpdate(nullptr, nullptr, static_cast<float>(static_cast<int64_t>(lRead) * 100 / lCount));
        if (!ReadOneFrame(lValues.data(), mTotalChannels)) break;
        size_t const lFrame = lKeys.size();
        lKeys.resize(lFrame + static_cast<size_t>(lPerFrame));
        float* lOut = lKeys.data() + lFrame;
        // SampleFrame returns how many keys it wrote, so lOut moves on to the next joint's place.
        // That number must equal the KeyCount summed into lPerFrame, or the joints would overwrite
        // each other's keys.
        for (auto const& lEntry : lKeyed) lOut += lEntry.first->SampleFrame(lValues.data() + lEntry.second, lRead, lOut);
    }
    // Then a joint at a time: its curves made, keyed with every frame read,
    // ended, filtered and reduced; curves left without keys go back to
    // values before the next joint's are made.
    KMotionKeyRuns lRuns(6, lRead > 0 ? lRead : 1);
    bool lOk = true;
    int lFirstKey = 0;
    for (auto const& lEntry : lKeyed) {
        KBVHJoint* const lJoint = lEntry.first;
        KFCurve* lT[3];
        KFCurve* lR[3];
        if (!CurvesOf(*lJoint, lT, lR)) return false;
        int const lRotations = lJoint->RotationKeyedCount();
        int const lFirstRotation = lJoint->FirstRotationKeyed();
        KFCurve** const lRotation = lR + lFirstRotation;
        bool const lKeysT = lJoint->KeysTranslation();
        if (lRotations > 0) MotionKey_BeginBacked(lRotation, lRotations, lRead);
        if (lKeysT) MotionKey_BeginBacked(lT, 3, lRead);
        // The curves are added in the order in which SampleFrame wrote the keys, translation
        // first, so that run c and lFrame[c] belong together.
        lRuns.Clear();
        if (lKeysT)
            for (int c = 0; c < 3; ++c) lRuns.Add(lT[c]);
        for (int c = 0; c < lRotations; ++c) lRuns.Add(lRotation[c]);
        int const lCurves = lJoint->KeyCount();
        KTime lTime = lStart;
        // Once an append fails, lOk stays false and this loop adds no more keys for this joint or
        // the later ones. Their curves are still ended and folded below.
        for (int f = 0; f < lRead && lOk; ++f, lTime += lPeriod) {
            float const* const lFrame = lKeys.data() + static_cast<size_t>(f) * static_cast<size_t>(lPerFrame) + lFirstKey;
            for (int c = 0; c < lCurves; ++c)
                if (!lRuns.Append(c, lTime, lFrame[c])) lOk = false;
        }
        if (!lRuns.Flush()) lOk = false;
        // The next joint's keys start after this joint's in every frame row, so this must advance
        // by the key count and not by the channel count.
        lFirstKey += lCurves;
        // Each curve ends at the keys it was given: never a key not read.
        if (lKeysT) {
            MotionKey_End(lT, 3);
            MotionKey_ReduceConstant(lT, 3);
        }
        if (lRotations > 0) MotionKey_End(lRotation, lRotations);
        // The filter needs all three angles, so a single keyed axis goes without it. It runs
        // before the constant keys are reduced, while the curves still have all the keys they were
        // given.
        if (lRotations == 3) MotionKey_FilterRotation(lR);
        if (lRotations > 0) MotionKey_ReduceConstant(lRotation, lRotations);
        lJoint->mNode->GetCurrentTakeNode()->FoldBareKeptCurves();
    }
    return lOk && lRead == lCount;
}

void KVynFileBiovision::PrintOffset(KVynVector4 const& pOffset, int pIndent) {
    double lV[3];
    // Rounding noise up to 0.00001 is printed as 0, so -3e-17 does not appear as an exponent or a
    // negative zero.
    for (int i = 0; i < 3; ++i) lV[i] = std::fabs(pOffset[i]) > 0.00001 ? pOffset[i] : 0.0;
    Print(pIndent, "%s %g %g %g\n", "OFFSET", lV[0], lV[1], lV[2]);
}

// Leaves the joint's brace open: the caller prints the children or the end site and then calls
// PrintJointEnd with the same pIndent.
void KVynFileBiovision::PrintJointBegin(char const* pName, bool pIsRoot, KVynVector4 pOffset, int pIndent,
                                        bool pRotationOnly, bool pZXY) {
    if (pIsRoot) {
        Print(pIndent, "HIERARCHY\n");
        Print(pIndent, "%s %s\n", "ROOT", pName);
    } else {
        Print(pIndent, "%s %s\n", "JOINT", pName);
    }
    Print(pIndent, "{\n");
    PrintOffset(pOffset, pIndent + 1);
    char const* const lSecond = pZXY ? "Xrotation" : "Yrotation";
    char const* const lThird = pZXY ? "Yrotation" : "Xrotation";
    // The root always gets six channels, since its position moves the whole figure. PrintMotion
    // makes the same choice from the same two flags, and they must agree or the values shift
    // against the channels.
    if (!pIsRoot && pRotationOnly)
        Print(pIndent + 1, "%s 3 %s %s %s\n", "CHANNELS", "Zrotation", lSecond, lThird);
    else
        Print(pIndent + 1, "%s 6 %s %s %s %s %s %s\n", "CHANNELS", "Xposition", "Yposition", "Zposition", "Zrotation",
              lSecond, lThird);
}

void KVynFileBiovision::PrintJointEnd(int pIndent) { Print(pIndent, "}\n"); }

void KVynFileBiovision::PrintJointEndSite(KVynVector4 pOffset, int pIndent) {
    Print(pIndent, "End Site\n");
    Print(pIndent, "{\n");
    PrintOffset(pOffset, pIndent + 1);
    Print(pIndent, "}\n");
}

void KVynFileBiovision::PrintMotionHeader(int pFrameCount, double pFrameTime) {
    Print(0, "MOTION\n");
    Print(0, "%s\t%d\n", "Frames:", pFrameCount);
    // %g keeps six significant digits, so 1/120 is printed as 0.00833333; ReadMotionHeader works
    // the rate out of such a rounded time again.
    Print(0, "%s\t%g\n", "Frame Time:", pFrameTime);
}

void KVynFileBiovision::PrintMotionFrameEnd() { Print(0, "\n"); }

// Prints one joint's part of a frame line. The trailing space separates it from the next joint,
// and PrintMotionFrameEnd ends the line, so calls must follow the order in which the joints were
// printed. Angles go out last component first: pR (10, 20, 30) prints as 30 20 10, to suit the Z,
// Y, X channel order.
void KVynFileBiovision::PrintMotion(bool pIsRoot, KVynVector4 pT, KVynVector4 pR, bool pRotationOnly, bool) {
    if (!pRotationOnly || pIsRoot)
        Print(0, "%g %g %g %g %g %g ", pT[0], pT[1], pT[2], pR[2], pR[1], pR[0]);
    else
        Print(0, "%g %g %g ", pR[2], pR[1], pR[0]);
}

}  // namespace vynsdk_400
