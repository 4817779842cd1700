/*
 * Collects a tracker's samples as they arrive and finds them again by frame number. AddFrameEntry
 * compares with the last entry only and notes when the order breaks. Finish then sorts and merges,
 * and has to run before FindFrameEntry, whose search stops at the first greater frame.
 */
#include "formats/motion/common/knodeentry.h"

#include <algorithm>

namespace vynsdk_400 {

KNodeEntry::KNodeEntry(int pIndex, KFrameEntry const& pFirst) : mIndex(pIndex), mFrames{pFirst}, mInOrder(true) {}

KNodeEntry::~KNodeEntry() {}

void KNodeEntry::AddFrameEntry(KFrameEntry const& pEntry) {
    if (!mFrames.empty()) {
        KFrameEntry& lLast = mFrames.back();
        if (lLast.mFrame == pEntry.mFrame) {
            lLast = pEntry;
            return;
        }
        // Frames 1, 3, 2, 3 clear the flag at the 2; the second 3 no longer follows the first, so
        // both stay until Finish.
        if (lLast.mFrame > pEntry.mFrame) mInOrder = false;
    }
    mFrames.push_back(pEntry);
}

void KNodeEntry::Finish() {
    if (mInOrder) return;
    // Stable: of two entries for one frame the later line stays last and wins.
    std::stable_sort(mFrames.begin(), mFrames.end(),
                     [](KFrameEntry const& a, KFrameEntry const& b) { return a.mFrame < b.mFrame; });
    // Compacts in place: lKept never passes i, so no unread entry is overwritten. Sorted frames 1,
    // 2, 3, 3 end with lKept 3, the last 3 having replaced the one before it.
    size_t lKept = 0;
    for (size_t i = 0; i < mFrames.size(); ++i) {
        if (lKept > 0 && mFrames[lKept - 1].mFrame == mFrames[i].mFrame)
            mFrames[lKept - 1] = mFrames[i];
        else
            mFrames[lKept++] = mFrames[i];
    }
    mFrames.resize(lKept);
    mInOrder = true;
}

bool KNodeEntry::FindFrameEntry(int pFrame, KVynVector4& pPosition, KVynQuaternion& pRotation, int& pHint) const {
    int const lCount = static_cast<int>(mFrames.size());
    for (int i = pHint < 0 ? 0 : pHint; i < lCount; ++i) {
        KFrameEntry const& lEntry = mFrames[static_cast<size_t>(i)];
        if (lEntry.mFrame == pFrame) {
            pPosition = lEntry.mPosition;
            pRotation = lEntry.mRotation;
            pHint = i + 1;
            return true;
        }
        // With entries 10 and 20, asking for 15 leaves the hint at the 20, where a later search
        // for 20 begins.
        if (lEntry.mFrame > pFrame) {
            pHint = i;
            return false;
        }
    }
    return false;
}

}  // namespace vynsdk_400
