// KVynWriterMotionAnalysisHtr: the writer of Motion Analysis HTR skeleton
// files (export format 6). Every node below the export root that is no end
// site becomes a segment: its base position from the default take (or the
// rest pose an HTR read stored), and per frame of the options' range its
// translation and rotation relative to that base, in millimetres, degrees
// and the ZYX order.
#pragma once

#include <vector>

#include "formats/motion/common/kvynmotiontextwriter.h"
#include "formats/motion/htr/kvynfilemotionanalysishtr.h"
#include "kernel/math/kgemath.h"

namespace vynsdk_400 {

class KStreamOptionsMotion;
class KVynNode;
class KVynPose;

class KVynWriterMotionAnalysisHtr : public KVynMotionTextWriter<KVynFileMotionAnalysisHtr> {
public:
    explicit KVynWriterMotionAnalysisHtr(KVynSdkManager& pManager);
    ~KVynWriterMotionAnalysisHtr() override;

    // Option 13 off, 14 on; the caller owns them.
    KStreamOptions* GetWriteOptions() override;
    // False with error 1 (no file), 2 (no root node), 4 (no motion options),
    // 5 (a blank in a node name, or a frame period that gives no rate) or 3
    // (the file could not be written whole). Nothing is written on failure.
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;

    // No child, rotation limits not automatic and an axis length of 0.
    static bool IsEndSite(KVynNode* pNode);
    // The segments of the subtree: end sites and what is below them left out.
    static int GetSegmentCount(KVynNode* pNode);

private:
    // One segment in depth-first order, a parent before its children.
    struct Segment {
        KVynNode* mNode;
        int mParent;          // index in the list, -1 for the root
        KgeAMatrix mBase;     // the HTR base matrix handed to the children
        KgeAMatrix mJoined;   // the base rotations from the root down
        KgeTVector mT;        // base translation written
        KgeRVector mR;        // base rotation written
        double mLength;
        std::vector<float> mKeys;  // six values per frame: translation, rotation
    };
    void CollectSegments(KVynNode* pRoot);
    void ConvertBasePosition(KVynPose* pPose, bool pRootHasParentBase);
    void ConvertAnimation(int pKey, bool pRootHasParentBase);

    KStreamOptionsMotion* mOptions;  // during Write only
    KVynNode* mRoot;
    double mUnit;
    std::vector<Segment> mSegments;
};

}  // namespace vynsdk_400
