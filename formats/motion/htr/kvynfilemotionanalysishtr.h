// KVynFileMotionAnalysisHtr: a Motion Analysis HTR file. Reading parses the
// header, the hierarchy and the base positions into segments, builds the
// skeleton nodes with their limits and end nodes, keys the frame blocks
// (lengths in centimetres, angles in degrees, each line combined with its
// base position), and can minimise the rotation offsets and store the rest
// pose. The print operations write the format for the HTR writer.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/motion/common/kvynmotiontextfile.h"
#include "formats/motion/htr/kvynhtrsegment.h"
#include "kernel/math/kgemath.h"
#include "kernel/time/ktime.h"

namespace vynsdk_400 {

class KStreamOptionsMotion;
class KVynNode;
class KVynPose;
class KVynScene;
class KVynSdkManager;

class KVynFileMotionAnalysisHtr : public KVynMotionTextFile {
public:
    // A frame line holds eight numbers, each at least one character and a
    // separator: a header's frame count is never believed beyond that.
    static constexpr int kShortestFrameLine = 16;

    explicit KVynFileMotionAnalysisHtr(bool pReport = false);
    ~KVynFileMotionAnalysisHtr() override;

    // Header into the file object and the options; option 8 is set whatever
    // the outcome.
    bool ReadOptions(KStreamOptionsMotion* pOptions);
    // Header, hierarchy and base positions, from the first line.
    bool ReadMain(KStreamOptionsMotion* pOptions);
    // Every segment's block exactly once, then the minimisation and filters.
    bool ReadFrames(KStreamOptionsMotion* pOptions, KVynNode* pParent);

    // Skeleton and rest pose.
    bool CreateNodes(KVynSdkManager* pManager, KVynNode* pParent, char const* pTakeName, KStreamOptionsMotion* pOptions);
    void SetLimits(KVynHtrSegment* pSegment);
    void SetLimitsEnd(KVynHtrSegment* pSegment);
    // The subtree of pNode at key pKey, on an explicit stack.
    bool MinimizeRotationOffset(KVynNode* pNode, KgeAMatrix pParentGlobal, KgeAMatrix pParentCorrected, int pKey);
    bool StoreRestPose(KVynSdkManager* pManager, KVynScene& pScene, char const* pName);
    // Once the frames are read and the rest pose stored, the nodes, curves
    // and pose hold all the segment records gave: they go, their room with
    // them, before the skeleton joins the scene, whose indexes then grow.
    void ReleaseSegments();
    // The pose named pName + "_RESTPOSE", namespace prefixes left out.
    KVynPose* RetrieveRestPose(KVynScene& pScene, char const* pName);

    // Hashed: the first segment of the name, or of the node.
    KVynHtrSegment* GetSegmentByName(char const* pName);
    KVynHtrSegment* GetSegmentByNode(KVynNode* pNode);

    bool ReadHeader(KStreamOptionsMotion* pOptions);
    bool ReadSegments();
    bool ReadBasePosition();
    KVynHtrSegment* ReadSegmentName();
    bool ReadFrame(KVynHtrSegment* pSegment, int pKey, KTime pTime);

    void PrintHeader(int pSegmentCount, int pFrameCount, int pFrameRate);
    void PrintHierarchyHeader();
    void PrintHierarchy(char const* pName, char const* pParentName);
    void PrintBasePositionHeader();
    void PrintBasePosition(char const* pName, KgeTVector pT, KgeRVector pR, double pLength);
    void PrintAnimationHeader(char const* pName);
    void PrintAnimation(int pFrame, KgeTVector pT, KgeRVector pR);
    void PrintFooter();

    int GetSegmentCount() const { return static_cast<int>(mSegments.size()); }
    KVynHtrSegment* GetSegment(int pIndex) const { return mSegments[static_cast<size_t>(pIndex)]; }
    int GetNumSegments() const { return mSegmentCount; }
    int GetNumFrames() const { return mFrameCount; }
    int GetFrameRate() const { return mFrameRate; }
    int GetEulerOrderCode() const { return mEulerOrderCode; }
    double GetLengthFactor() const { return mLengthFactor; }
    double GetAngleFactor() const { return mAngleFactor; }
    double GetScaleFactor() const { return mScaleFactor; }
    int GetBoneLengthAxis() const { return mBoneLengthAxisIndex; }
    bool GetMinimizeRotationOffset() const { return mMinimizeRotationOffset; }
    void SetMinimizeRotationOffset(bool pMinimize) { mMinimizeRotationOffset = pMinimize; }

    static KToken mMainT[];
    static KToken mHeaderT[];
    static KToken mFileTypeT[];
    static KToken mDataTypeT[];
    static KToken mEulerRotationOrderT[];
    static KToken mCalibrationUnitsT[];
    static KToken mRotationUnitsT[];
    static KToken mAxisT[];
    static int const mEulerOrderCodes[6];

private:
    void DeleteSegments();
    // MinimizeRotationOffset from the root for keys [0, pKeyCount): each
    // segment takes a run of keys at a time, so its curves are walked in
    // order rather than every curve once per key.
    bool MinimizeRotationOffsets(int pKeyCount);
    // SetLimits with the segment's global rest rotation already known.
    void SetLimits(KVynHtrSegment* pSegment, KgeRMatrix const& pGlobal);
    // The segment of each segment's parent (-1 for the root), or false when
    // there is not exactly one root or a parent chain does not reach it.
    bool LinkSegments(std::vector<int>& pParents, int& pRoot);

    int32_t mFileTypeIndex;
    int32_t mDataTypeIndex;
    int32_t mFileVersion;
    int32_t mSegmentCount;
    int32_t mFrameCount;
    int32_t mFrameRate;
    int32_t mEulerOrderIndex;
    int32_t mCalibrationUnitIndex;
    int32_t mRotationUnitIndex;
    int32_t mGravityAxisIndex;
    int32_t mBoneLengthAxisIndex;
    double mScaleFactor;
    int32_t mEulerOrderCode;
    double mLengthFactor;
    double mAngleFactor;
    KgeRMatrix mBoneAxis;
    int32_t mSectionState;
    std::vector<KVynHtrSegment*> mSegments;  // in mSegmentStore
    std::deque<KVynHtrSegment> mSegmentStore;
    // Each segment's parent name, kept only until the segments are linked.
    std::vector<std::string> mParentNames;
    int32_t mCurrentSegment;
    bool mMinimizeRotationOffset;
    // First segment of a name, keyed by the segment's own name.
    std::unordered_map<std::string_view, int> mByName;
    std::unordered_map<KVynNode*, int> mByNode;          // first segment of a node
    KVynNode* mRootNode;                                 // the root segment's node
};

}  // namespace vynsdk_400
