// KVynReaderAscension: the reader of Ascension BRD tracker files (import
// format 13). The lines are gathered per tracker and sorted by frame; every
// tracker becomes an optical marker node "Marker<tracker>" with
// translation, rotation and occlusion keys over the file's frame range,
// under "BRD:reference" (or "BRD:optical"), in a take named after the file.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/motion/brd/kvynfileascension.h"
#include "formats/motion/common/kvynmotiontextreader.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"

namespace vynsdk_400 {

class KNodeEntry;
class KStreamOptionsMotion;
struct KFrameEntry;

class KVynReaderAscension : public KVynMotionTextReader<KVynFileAscension> {
public:
    // Keys a file may ask for (trackers times the frame range) beyond eight
    // per line read; a range past that, or past 32 bits, is taken as corrupt
    // rather than keyed.
    static constexpr int64_t kKeysPerLine = 8;
    static constexpr int64_t kKeysFloor = 1 << 16;
    // Trackers of one file at most (a node each, tens of kilobytes for a
    // line of a few dozen bytes); the lines of the trackers past the first
    // ones seen are dropped, and the read warns with their count.
    static constexpr int kMaxTrackerCount = 1024;

    explicit KVynReaderAscension(KVynSdkManager& pManager);
    // Closes an open file first.
    ~KVynReaderAscension() override;

    // Error 3 without a file; drops the file information.
    bool FileClose() override;
    // Start, frame count and rate of the file, option 4 off and 6 on; the
    // caller owns them. Null with error 3 (no file) or 0 (a line that is not
    // a sample, or a frame range out of proportion to the file).
    KStreamOptions* GetReadOptions(bool pParseFile) override;
    // False with error 3, 0 or 6; the scene is then left as it was.
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;

    // Reads the whole file once per open file; false (information reset)
    // when a line is not a valid sample or the range is out of proportion.
    bool LoadFileInfo();
    void ResetFileInfo();
    void AddNodeEntry(int pTracker, KFrameEntry const& pEntry);
    void CreateNodeArray(KArrayTemplate<KVynNode*>& pNodes);
    bool CreateAnimation(KStreamOptionsMotion* pOptions, KArrayTemplate<KVynNode*>& pNodes, KString& pTakeName);
    void InsertNodeArrayInScene(KStreamOptionsMotion* pOptions, KVynScene& pScene, KArrayTemplate<KVynNode*>& pNodes);

    // The file information, once loaded.
    KTime GetStart() const { return mStart; }
    int GetFrameCount() const { return mFrameCount; }
    double GetFrameRate() const { return mFrameRate; }
    int GetFirstFrame() const { return mFirstFrame; }
    int GetNodeEntryCount() const { return static_cast<int>(mNodeEntries.size()); }
    // Trackers dropped past kMaxTrackerCount, and their lines.
    int64_t GetDroppedTrackerCount() const { return mDroppedTrackers; }
    int64_t GetDroppedLineCount() const { return mDroppedLines; }
    KNodeEntry const* GetNodeEntry(int pIndex) const { return mNodeEntries[static_cast<size_t>(pIndex)]; }

private:
    // Sorted by tracker index, one per tracker.
    std::vector<KNodeEntry*> mNodeEntries;
    bool mLoaded;
    KTime mStart;
    int32_t mFrameCount;
    double mFrameRate;
    int32_t mFirstFrame;
    KTime mFirstTime;
    int32_t mLastFrame;
    KTime mLastTime;
    int64_t mDroppedTrackers;
    int64_t mDroppedLines;
};

}  // namespace vynsdk_400
