// KFrameEntry and KNodeEntry: the samples of one BRD tracker while its file
// is read, ordered by frame number with one entry per frame (a later line
// for the same frame replaces the earlier one).
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/math/kvynquaternion.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/time/ktime.h"

namespace vynsdk_400 {

struct KFrameEntry {
    int32_t mFrame;
    KVynVector4 mPosition;     // w 0
    KVynQuaternion mRotation;  // x, y, z, w as read
    KTime mTime;               // the line's time stamp
};

class KNodeEntry {
public:
    KNodeEntry(int pIndex, KFrameEntry const& pFirst);
    ~KNodeEntry();

    int GetIndex() const { return mIndex; }
    // The last entry is checked first: a later frame is appended, the same
    // frame replaced. Anything else is appended too and put in place by
    // Finish, so a file in any order costs n log n, not n squared.
    void AddFrameEntry(KFrameEntry const& pEntry);
    // Sorts the entries by frame, the later of two entries for one frame
    // winning; nothing to do for entries that came in order.
    void Finish();
    // From pHint on (0 when negative), after Finish: the entry of pFrame
    // (hint set past it, true), or false at the first greater frame (hint
    // set to it) or at the end (hint unchanged). Ascending frames with one
    // hint walk the entries once.
    bool FindFrameEntry(int pFrame, KVynVector4& pPosition, KVynQuaternion& pRotation, int& pHint) const;

    int GetFrameEntryCount() const { return static_cast<int>(mFrames.size()); }
    KFrameEntry const& GetFrameEntry(int pIndex) const { return mFrames[static_cast<size_t>(pIndex)]; }

private:
    int32_t mIndex;
    std::vector<KFrameEntry> mFrames;
    bool mInOrder;
};

}  // namespace vynsdk_400
