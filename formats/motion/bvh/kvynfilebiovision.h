// KVynFileBiovision: a Biovision hierarchy file (BVH). Reading parses the
// HIERARCHY into a list of joints, makes one LimbNode per joint under a
// given parent and samples the MOTION lines into the nodes' curves; the
// print operations write the format for the BVH writer.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "formats/motion/bvh/kbvhjoint.h"
#include "formats/motion/common/kvynmotiontextfile.h"
#include "kernel/math/kvynvector4.h"

class KFCurve;

namespace vynsdk_400 {

class KStreamOptionsMotion;
class KVynNode;
class KVynSdkManager;

class KVynFileBiovision : public KVynMotionTextFile {
public:
    // A frame line holds at least two bytes per value (a digit and a
    // separator): a header's frame count is never believed beyond that.
    static constexpr int kShortestValue = 2;
    // A rate outside (0, kMaxRate) does not come from the frame time.
    static constexpr double kMaxRate = 1e6;

    explicit KVynFileBiovision(bool pMessages = false);
    ~KVynFileBiovision() override;

    // Frame count, rate and option 8 from the MOTION header; option 8 is set
    // whatever the outcome.
    bool ReadOptions(KStreamOptionsMotion* pOptions);
    // The hierarchy and the MOTION header, from the first line.
    bool ReadMain(KStreamOptionsMotion* pOptions);
    bool ReadHierarchy();
    // The root and every joint below it, on an explicit stack: any depth.
    bool ReadRoot();
    bool ReadJoint(KBVHJoint* pParent);
    bool ReadEndSite(KBVHJoint* pParent);
    bool ReadOffset(KBVHJoint* pJoint);
    // At most six channels; a count outside 0..6 fails.
    bool ReadChannels(KBVHJoint* pJoint);
    bool ReadMotionHeader(KStreamOptionsMotion* pOptions);
    // Keys of the options' frames; true when every frame was read. The
    // curves hold the frames read either way.
    bool ReadFrames(KStreamOptionsMotion* pOptions);
    bool ReadOneFrame(double* pValues, int pCount);

    bool CreateNodes(KVynSdkManager* pManager, KVynNode* pParent, char const* pTakeName, KStreamOptionsMotion* pOptions);
    // Once the frames are read the nodes and curves hold all the records
    // gave: they go before the skeleton joins the scene, whose indexes then
    // grow.
    void ReleaseJoints() { DeleteJoints(); }

    void PrintJointBegin(char const* pName, bool pIsRoot, KVynVector4 pOffset, int pIndent, bool pRotationOnly,
                         bool pZXY);
    void PrintJointEnd(int pIndent);
    void PrintJointEndSite(KVynVector4 pOffset, int pIndent);
    void PrintMotionHeader(int pFrameCount, double pFrameTime);
    void PrintMotionFrameBegin() {}
    void PrintMotionFrameEnd();
    void PrintMotion(bool pIsRoot, KVynVector4 pT, KVynVector4 pR, bool pRotationOnly, bool pZXY);

    int GetJointCount() const { return static_cast<int>(mJoints.size()); }
    KBVHJoint* GetJoint(int pIndex) const { return const_cast<KBVHJoint*>(&mJoints[static_cast<size_t>(pIndex)]); }
    // A joint's name as the file gives it; "End" for an end site.
    char const* GetJointName(KBVHJoint const& pJoint) const;
    int GetTotalChannels() const { return mTotalChannels; }
    int GetFrameCount() const { return mFrameCount; }
    double GetFrameTime() const { return mFrameTime; }

    static KToken mMain[];
    static KToken mHierarchy[];
    static KToken mJoint[];
    static KToken mChannels[];
    static KToken mMotion[];

private:
    void DeleteJoints();
    // The body after a ROOT or JOINT line: "{", OFFSET and CHANNELS.
    bool ReadJointHead(KBVHJoint* pJoint);
    // The name after ROOT or JOINT, up to 127 characters.
    bool ReadName(KBVHJoint* pJoint);
    void PrintOffset(KVynVector4 const& pOffset, int pIndent);

    // The curves the joint's channels key, made from the values its take
    // keeps (kept as curves from then on; null where not keyed); false when
    // one that should be is missing.
    bool CurvesOf(KBVHJoint const& pJoint, KFCurve* pT[3], KFCurve* pR[3]) const;
    // A new record; null when the file holds more joints than names can
    // be counted for.
    KBVHJoint* NewJoint(KBVHJoint* pParent);

    // File order; records never move while the file is read.
    std::deque<KBVHJoint> mJoints;
    std::deque<KBVHJoint::Motion> mMotions;
    // Every joint's name, each ended by a zero.
    std::string mNames;
    int32_t mTotalChannels;
    int32_t mFrameCount;
    double mFrameTime;
};

}  // namespace vynsdk_400
