/*
 * Loads a tracker file into one entry per tracker, then keys one marker node per tracker on a
 * regular frame grid in a take named after the file. LoadFileInfo parses once and keeps the
 * entries with the frame range, rate and start; GetReadOptions publishes these values and Read
 * relies on them again. CreateNodeArray and CreateAnimation match nodes to entries by position, so
 * neither may change the order of mNodeEntries. The kept data lasts until FileClose or the
 * destructor resets it.
 */
#include "formats/motion/brd/kvynreaderascension.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "attributes/kvynglobaltimesettings.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynopticalreference.h"
#include "curves/kfcurve.h"
#include "formats/motion/brd/kvynfileascension.h"
#include "formats/motion/common/knodeentry.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/common/kvynmotionkeys.h"
#include "formats/motion/common/kvynmotiontake.h"
#include "kernel/io/kpath.h"
#include "kernel/math/kgemath.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

// XYZ Euler degrees of a quaternion of any length. The zero quaternion, and
// one that is not finite, stand for the identity rather than giving NaN
// keys; the components are scaled first so tiny or huge lengths keep their
// direction.
KVynVector4 EulerOf(KVynQuaternion const& pRotation) {
    double lLargest = 0.0;
    for (int i = 0; i < 4; ++i) lLargest = std::max(lLargest, std::fabs(pRotation[i]));
    if (!(lLargest > 0.0) || !std::isfinite(lLargest)) return KVynVector4(0.0, 0.0, 0.0, 0.0);
    // Dividing by the largest component needs no squares, which could overflow or vanish for
    // extreme lengths. (0, 0, 0, 2) becomes (0, 0, 0, 1), which is no rotation.
    double const lScaled[4] = {pRotation[0] / lLargest, pRotation[1] / lLargest, pRotation[2] / lLargest,
                               pRotation[3] / lLargest};
    KgeRow4 lMatrix[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    KmQtoR(lMatrix, lScaled);
    double lAngles[3] = {0.0, 0.0, 0.0};
    KmRtoVXYZ(lAngles, lMatrix);
    return KVynVector4(lAngles[0], lAngles[1], lAngles[2], 0.0);
}

// The product is formed before the 64-bit integer division, so 1 of 3 in a range of 100 gives 33;
// dividing first would give 0. An empty total gives 0 rather than a division by zero.
float Percent(int64_t pDone, int64_t pTotal, int pRange) {
    if (pTotal <= 0) return 0.0f;
    return static_cast<float>(pDone * pRange / pTotal);
}

}  // namespace

KVynReaderAscension::KVynReaderAscension(KVynSdkManager& pManager)
    : KVynMotionTextReader(pManager),
      mLoaded(false),
      mStart(0),
      mFrameCount(0),
      mFrameRate(0.0),
      mFirstFrame(0),
      mFirstTime(0),
      mLastFrame(0),
      mLastTime(0),
      mDroppedTrackers(0),
      mDroppedLines(0) {}

KVynReaderAscension::~KVynReaderAscension() {
    // The qualified name makes this a direct call, as virtual dispatch would not reach a derived
    // class from a destructor anyway. The reset that follows frees the entries when there was no
    // open file or closing it failed.
    if (mFile) KVynReaderAscension::FileClose();
    ResetFileInfo();
}

bool KVynReaderAscension::FileClose() {
    // When the base class cannot close the file, the loaded data is kept.
    if (!KVynMotionTextReader::FileClose()) return false;
    ResetFileInfo();
    return true;
}

// Brings the object back to its unloaded state. The entries are owned here through raw pointers,
// so they are deleted before the vector is cleared, and the cleared mLoaded makes the next
// LoadFileInfo parse again.
void KVynReaderAscension::ResetFileInfo() {
    mLoaded = false;
    for (size_t i = mNodeEntries.size(); i-- > 0;) delete mNodeEntries[i];
    mNodeEntries.clear();
    mStart = KTime(0);
    mFrameCount = 0;
    mFrameRate = 0.0;
    mFirstFrame = 0;
    mFirstTime = KTime(0);
    mLastFrame = 0;
    mLastTime = KTime(0);
    mDroppedTrackers = 0;
    mDroppedLines = 0;
}

// The binary search needs mNodeEntries sorted by tracker index, and inserting at the position
// found keeps it so: with trackers 1 and 4 present, 3 goes in before 4.
void KVynReaderAscension::AddNodeEntry(int pTracker, KFrameEntry const& pEntry) {
    // Sorted insertion of a new tracker; its samples then go to the entry.
    auto lAt = std::lower_bound(mNodeEntries.begin(), mNodeEntries.end(), pTracker,
                                [](KNodeEntry const* a, int b) { return a->GetIndex() < b; });
    if (lAt != mNodeEntries.end() && (*lAt)->GetIndex() == pTracker)
        (*lAt)->AddFrameEntry(pEntry);
    else
        mNodeEntries.insert(lAt, new KNodeEntry(pTracker, pEntry));
}

// Parses the whole file on the first call and returns at once on later ones. A failure resets what
// was gathered, so callers see either a complete load or an empty object.
bool KVynReaderAscension::LoadFileInfo() {
    if (mLoaded) return true;
    ResetFileInfo();
    if (!mFile) return false;

    // Trackers by index while reading: a line finds its tracker without a
    // walk, whatever the number of trackers.
    std::unordered_map<int32_t, KNodeEntry*> lTrackers;
    std::unordered_set<int32_t> lDropped;
    // Successive lines of one tracker reuse this pointer and skip the map lookup.
    KNodeEntry* lLastTracker = nullptr;
    int64_t lLines = 0;
    // One entry is reused for all lines. A successful ReadLine sets its position, rotation and
    // time, and the frame is copied in afterwards.
    KFrameEntry lEntry;
    int lTracker = 0;
    int lFrame = 0;
    while (mFile->ReadLine(lFrame, lTracker, lEntry.mPosition, lEntry.mRotation, lEntry.mTime, lLines == 0)) {
        lEntry.mFrame = lFrame;
        if (lLastTracker == nullptr || lLastTracker->GetIndex() != lTracker) {
            auto lFound = lTrackers.find(lTracker);
            if (lFound == lTrackers.end()) {
                if (mNodeEntries.size() >= static_cast<size_t>(kMaxTrackerCount)) {
                    // The set counts each dropped tracker once however many lines it has, while
                    // mDroppedLines counts the lines. The continue also skips the range update and
                    // the line count, so dropped samples neither widen the frame range nor raise
                    // the key allowance below.
                    lDropped.insert(lTracker);
                    ++mDroppedLines;
                    continue;
                }
                lLastTracker = new KNodeEntry(lTracker, lEntry);
                lTrackers.emplace(lTracker, lLastTracker);
                mNodeEntries.push_back(lLastTracker);
            } else {
                lLastTracker = lFound->second;
                lLastTracker->AddFrameEntry(lEntry);
            }
        } else {
            lLastTracker->AddFrameEntry(lEntry);
        }
        // Lines may come in any order, so both ends of the range are tracked. The comparisons are
        // strict, so the first line met with an extreme frame supplies its time: for frames 5, 3,
        // 3, 9 the first time comes from the second line and the last from the fourth.
        if (lLines == 0 || lFrame < mFirstFrame) {
            mFirstFrame = lFrame;
            mFirstTime = lEntry.mTime;
        }
        if (lLines == 0 || lFrame > mLastFrame) {
            mLastFrame = lFrame;
            mLastTime = lEntry.mTime;
        }
        ++lLines;
    }
    // A line that is not a sample refuses the whole file.
    if (!mFile->IsEof()) {
        ResetFileInfo();
        return false;
    }
    mDroppedTrackers = static_cast<int64_t>(lDropped.size());
    // During reading the entries stand in order of first appearance. Sorting by index makes the
    // order of the marker nodes independent of the order of the lines.
    std::sort(mNodeEntries.begin(), mNodeEntries.end(),
              [](KNodeEntry const* a, KNodeEntry const* b) { return a->GetIndex() < b->GetIndex(); });
    // Runs once per tracker, after its last sample has been added and before CreateAnimation looks
    // samples up.
    for (KNodeEntry* lNode : mNodeEntries) lNode->Finish();

    // A file without samples is accepted with zero frames. Handling it apart also protects the
    // division below: once a line has been counted, there is at least one tracker.
    if (lLines == 0) {
        mFirstFrame = mLastFrame = 0;
        mFrameCount = 0;
    } else {
        // Every tracker is keyed over the whole range: a range the lines
        // read cannot account for is a corrupt frame number, not keys to make.
        int64_t const lRange = static_cast<int64_t>(mLastFrame) - mFirstFrame + 1;
        int64_t const lTrackerCount = static_cast<int64_t>(mNodeEntries.size());
        int64_t const lAllowed = std::max(kKeysFloor, lLines * kKeysPerLine);
        // Dividing the allowance avoids multiplying range by trackers, which could overflow. If
        // 1000 keys were allowed for 4 trackers, a range of 250 frames would pass and 251 would be
        // refused.
        if (lRange > INT32_MAX || lRange > lAllowed / lTrackerCount) {
            ResetFileInfo();
            return false;
        }
        mFrameCount = static_cast<int32_t>(lRange);
    }
    mLoaded = true;

    double const lDuration = (mLastTime - mFirstTime).GetSecondDouble();
    double lRate = 0.0;
    // N frames have N - 1 intervals: frames 10 to 70 stamped one second apart are 61 frames and
    // give 60 frames a second. A single frame or equal stamps leave the rate at 0 for the fallback
    // below.
    if (lDuration != 0.0 && mFrameCount > 1) lRate = (mFrameCount - 1) / lDuration;
    // Stamps that fall, or do not move, give no rate: the global mode's.
    if (!(lRate > 0.0) || !std::isfinite(lRate)) lRate = KTime::GetFrameRate(KTime::kDefaultMode);
    mFrameRate = lRate;
    // The start follows from the frame number and not from the first stamp: frame 30 at 60 frames
    // a second starts at 0.5 s.
    mStart.SetSecondDouble(mFirstFrame / mFrameRate);
    return true;
}

// The flag is ignored, because the start, frame count and rate put in the options come from the
// parsed samples.
KStreamOptions* KVynReaderAscension::GetReadOptions(bool) {
    if (!CheckFileOpen()) return nullptr;
    if (!LoadFileInfo()) {
        mError.SetLastErrorID(eFileCorrupted);
        return nullptr;
    }
    KStreamOptionsMotion* lOptions = KStreamOptionsMotionCreate();
    lOptions->SetStart(mStart);
    lOptions->SetFrameCount(mFrameCount);
    lOptions->SetTimeMode(0, mFrameRate);
    lOptions->SetOption(KStreamOptionsMotion::eImportAsOpticalSegments, KStreamOptionsMotion::eOff);
    lOptions->SetOption(KStreamOptionsMotion::eImportSetOccludedToLastValidPosition, KStreamOptionsMotion::eOn);
    return lOptions;
}

void KVynReaderAscension::CreateNodeArray(KArrayTemplate<KVynNode*>& pNodes) {
    for (KNodeEntry const* lEntry : mNodeEntries) {
        KString lName("Marker");
        lName += lEntry->GetIndex();
        KVynNode* lNode = mManager.CreateKVynNode(lName.ToChars());
        // A node that cannot be made is left out, which makes the array shorter than mNodeEntries;
        // Read compares the two counts and fails. A missing marker attribute is tolerated.
        if (!lNode) continue;
        if (KVynMarker* lMarker = mManager.CreateKVynMarker()) {
            lMarker->SetType(KVynMarker::eOptical);
            lNode->SetNodeAttribute(lMarker);
        }
        pNodes.Add(lNode);
    }
}

// Gives each node a take with seven curves: translation, rotation and occlusion. Each frame of the
// range gets a key on all seven, whether the tracker has a sample there or not. On false some
// nodes may already be keyed, and destroying them is left to Read.
bool KVynReaderAscension::CreateAnimation(KStreamOptionsMotion* pOptions, KArrayTemplate<KVynNode*>& pNodes,
                                          KString& pTakeName) {
    KTime const lStart = pOptions->GetStart();
    KTime const lPeriod = pOptions->GetFramePeriod();
    int const lFrameCount = pOptions->GetFrameCount();
    bool const lHold =
        pOptions->GetOption(KStreamOptionsMotion::eImportSetOccludedToLastValidPosition) == KStreamOptionsMotion::eOn;
    int const lNodeCount = pNodes.GetCount();
    for (int i = 0; i < lNodeCount && i < static_cast<int>(mNodeEntries.size()); ++i) {
        pOptions->ProgressUpdate(nullptr, "Loading BRD animation frames in nodes", Percent(i, lNodeCount, 100));
        KVynNode* lNode = pNodes[i];
        KNodeEntry const& lEntry = *mNodeEntries[static_cast<size_t>(i)];
        lNode->CreateTakeNode(pTakeName.ToChars());
        lNode->SetCurrentTakeNode(pTakeName.ToChars());
        KVynTakeNode* lTake = lNode->GetCurrentTakeNode();
        if (!lTake) return false;
        KFCurve* lCurves[7] = {lTake->GetTranslationX(),   lTake->GetTranslationY(),   lTake->GetTranslationZ(),
                               lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
                               lTake->GetOcclusion()};
        for (KFCurve* lCurve : lCurves) {
            if (!lCurve) return false;
        }
        MotionKey_Begin(lCurves, 7, lFrameCount);
        // With hold on, frames before a tracker's first sample get these values: the origin,
        // unrotated.
        KVynVector4 lLastPosition(0.0, 0.0, 0.0, 1.0);
        KVynVector4 lLastRotation(0.0, 0.0, 0.0, 1.0);
        // Carried from one lookup to the next within a tracker, and started afresh for each, as
        // the entries differ.
        int lHint = 0;
        bool lOk = true;
        KTime lTime = lStart;
        for (int k = 0; k < lFrameCount && lOk; ++k, lTime += lPeriod) {
            KVynVector4 lPosition;
            KVynQuaternion lQuaternion;
            // Occlusion is 1 unless a sample is found. With samples at frames 10 and 12 and hold
            // on, frame 11 repeats the position and rotation of 10 with occlusion 1.
            double lOcclusion = 1.0;
            KVynVector4 lRotation;
            // Key k stands for file frame mFirstFrame + k even when the options move the start
            // time, which shifts the keys only.
            if (lEntry.FindFrameEntry(static_cast<int>(static_cast<int64_t>(mFirstFrame) + k), lPosition, lQuaternion,
                                      lHint)) {
                lRotation = EulerOf(lQuaternion);
                lOcclusion = 0.0;
            } else if (lHold) {
                lPosition = lLastPosition;
                lRotation = lLastRotation;
            } else {
                lPosition.Set(0.0, 0.0, 0.0, 0.0);
                lRotation.Set(0.0, 0.0, 0.0, 0.0);
            }
            // Held values are stored again too, so a gap of several frames keeps repeating the
            // last sample.
            lLastPosition = lPosition;
            lLastRotation = lRotation;
            for (int c = 0; c < 3 && lOk; ++c) {
                lOk = MotionKey_Append(lCurves[c], lTime, lPosition[c], KFCURVE_INTERPOLATION_CUBIC) &&
                      MotionKey_Append(lCurves[3 + c], lTime, lRotation[c], KFCURVE_INTERPOLATION_CUBIC);
            }
            // Occlusion is a switch, so it steps from key to key where cubic interpolation would
            // give values between 0 and 1.
            lOk = lOk && MotionKey_Append(lCurves[6], lTime, lOcclusion, KFCURVE_INTERPOLATION_CONSTANT);
        }
        // Closes the curves opened by MotionKey_Begin even after a failed append, hence the check
        // of lOk comes after it.
        MotionKey_End(lCurves, 7);
        if (!lOk) return false;
        // The rotation filter runs on curves 3 to 5 while they still have a key per frame; only
        // then are constant curves reduced.
        MotionKey_FilterRotation(lCurves + 3);
        MotionKey_ReduceConstant(lCurves, 7);
    }
    return true;
}

void KVynReaderAscension::InsertNodeArrayInScene(KStreamOptionsMotion* pOptions, KVynScene& pScene,
                                                 KArrayTemplate<KVynNode*>& pNodes) {
    MotionTake_InsertNodes(mManager, *pOptions, pScene, pNodes, "BRD");
}

// Keys the nodes while they are still outside the scene and inserts them last, so the failure
// returns leave the scene alone. The frame count in the options may be lowered on the way.
bool KVynReaderAscension::Read(KVynScene& pScene, KStreamOptions* pStreamOptions) {
    if (!CheckFileOpen()) return false;
    if (!LoadFileInfo()) {
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    KStreamOptionsMotion* const lOptions = GetMotionOptions(pStreamOptions);
    if (!lOptions) return false;
    // Frames past the file's range would only repeat its last state: the
    // options ask for the file's range at most.
    if (lOptions->GetFrameCount() > mFrameCount) lOptions->SetFrameCount(mFrameCount);

    KString lTakeName = ExtractFileName(mFileName.ToChars(), false);
    KArrayTemplate<KVynNode*> lNodes;
    CreateNodeArray(lNodes);
    if (lNodes.GetCount() != static_cast<int>(mNodeEntries.size()) || !CreateAnimation(lOptions, lNodes, lTakeName)) {
        // The nodes belong to no scene yet, so both a short array and a failed animation are
        // undone by destroying them here.
        for (int i = lNodes.GetCount() - 1; i >= 0; --i) mManager.DestroyKVynNode(lNodes[i], true);
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }
    InsertNodeArrayInScene(lOptions, pScene, lNodes);

    KTime const lStart = lOptions->GetStart();
    int const lFrameCount = lOptions->GetFrameCount();
    // The take ends on its last key, N - 1 periods after the start, or at the start when there are
    // no frames.
    MotionTake_Add(pScene, lTakeName, lStart,
                   lFrameCount > 0 ? lStart + lOptions->GetFramePeriod() * (lFrameCount - 1) : lStart);
    MotionTake_SetTimeMode(pScene, *lOptions);
    if (mDroppedTrackers > 0) {
        KString lText;
        lText += static_cast<int>(mDroppedTrackers);
        lText += " tracker(s) past the first ";
        lText += kMaxTrackerCount;
        lText += " of ";
        lText += ExtractFileName(mFileName.ToChars(), true);
        lText += " dropped with their ";
        // The 64-bit line count is capped before the cast, so a huge count shows as INT32_MAX
        // instead of a wrapped number.
        lText += static_cast<int>(mDroppedLines > INT32_MAX ? INT32_MAX : mDroppedLines);
        lText += " line(s).\n";
        lOptions->Message(1, "Warning", lText, "Ok", nullptr, nullptr, 0);
    }
    return true;
}

}  // namespace vynsdk_400
