/*
 * Starts a take info as selected for import, with zero spans, an added offset and no thumbnail.
 */
#include "scene/kvyntakeinfo.h"

namespace vynsdk_400 {

KVynTakeInfo::KVynTakeInfo()
    : mSelect(true),
      mLocalTimeSpanStart(0),
      mLocalTimeSpanStop(0),
      mReferenceTimeSpanStart(0),
      mReferenceTimeSpanStop(0),
      mImportOffset(0),
      mImportOffsetType(1),
      mTakeThumbnail(nullptr) {}

}  // namespace vynsdk_400
