// KVynTakeInfo: what a file or a scene says of one take (its names, spans and
// how its keys are placed in time on import). Copies are memberwise and share
// the thumbnail, which a take info never frees.
#pragma once

#include <cstdint>

#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"

namespace vynsdk_400 {

class KVynThumbnail;

class KVynTakeInfo {
public:
    KVynTakeInfo();
    KVynTakeInfo(KVynTakeInfo const& pOther) = default;
    KVynTakeInfo& operator=(KVynTakeInfo const& pOther) = default;
    ~KVynTakeInfo() = default;

    KVynThumbnail* GetTakeThumbnail() const { return mTakeThumbnail; }
    void SetTakeThumbnail(KVynThumbnail* pThumbnail) { mTakeThumbnail = pThumbnail; }

    KString mName;
    // Name the take gets in the scene on import.
    KString mImportName;
    KString mDescription;
    // Whether the take is to be imported.
    bool mSelect;
    KTime mLocalTimeSpanStart;
    KTime mLocalTimeSpanStop;
    KTime mReferenceTimeSpanStart;
    KTime mReferenceTimeSpanStop;
    KTime mImportOffset;
    // 1: the offset is added to every key time; otherwise it is the time the
    // earliest key lands on.
    int32_t mImportOffsetType;

private:
    KVynThumbnail* mTakeThumbnail;
};

}  // namespace vynsdk_400
