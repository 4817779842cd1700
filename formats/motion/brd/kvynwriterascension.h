// KVynWriterAscension: the writer of Ascension BRD tracker files (export
// format 15). One line per selected node (without an optical reference) and
// frame: its position and rotation quaternion relative to the export root
// and the frame's time. Frames are numbered from the take's start times its
// rate, rounded half up, so a take at 0 counts from 0 and a later start
// reads back where it was. Nodes named "Marker<N>" as the reader names its
// trackers, all numbers different, are written as tracker N; otherwise the
// trackers are numbered in node order from 0.
#pragma once

#include <vector>

#include "formats/motion/brd/kvynfileascension.h"
#include "formats/motion/common/kvynmotiontextwriter.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/time/ktime.h"

namespace vynsdk_400 {

class KVynWriterAscension : public KVynMotionTextWriter<KVynFileAscension> {
public:
    explicit KVynWriterAscension(KVynSdkManager& pManager);

    // Option 11 (ExportGapsAsValidData) on and 13 off; the caller owns them.
    KStreamOptions* GetWriteOptions() override;
    // False with error 1 (no file), 4 (options), 5 (frame numbers past 32
    // bits) or 3 (the file could not take what was written).
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;

    void WriteFrame(KArrayTemplate<KVynNode*>& pNodes, KTime pTime, int pFrame, bool pSkipOccluded);
    void WriteNode(KVynNode* pNode, KTime pTime, int pFrame, int pTracker, bool pSkipOccluded);
    void FillNodeArray(KArrayTemplate<KVynNode*>& pNodes, KVynNode* pNode);

    // The number of the first frame: start times rate, rounded half up.
    static int64_t GetFirstFrameNumber(KTime pStart, double pFrameRate);
    // The tracker number of each node, as the header says.
    static std::vector<int> TrackerNumbers(KArrayTemplate<KVynNode*>& pNodes);

private:
    std::vector<int> mTrackers;
};

}  // namespace vynsdk_400
