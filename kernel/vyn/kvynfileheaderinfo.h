// Header information of a native file: read from its header extension on
// opening, given to the header extension on creating.
#pragma once

#include <cstdint>

#include "kernel/base/kbaselib.h"
#include "kernel/strings/kstring.h"

class KVynFileHeaderInfo {
public:
    KVynFileHeaderInfo()
        : mResolutionFlag(false),
          mCameraResolutionW(0.0),
          mCameraResolutionH(0.0),
          mTimeStampFlag(false),
          mVersion(6000) {}

    bool mResolutionFlag;  // the camera resolution below is valid
    KString mCameraName;
    KString mCameraResolutionMode;
    double mCameraResolutionW;
    double mCameraResolutionH;
    bool mTimeStampFlag;  // the creation time stamp below is valid
    kLocalTime mCreationTimeStamp;
    KString mCreator;
    int32_t mVersion;  // the file version to write: 6000 or 5800
};

// A version other than 6000 and 5800 becomes 6000; nothing for null.
void ValidateHeaderInfo(KVynFileHeaderInfo* pInfo);
