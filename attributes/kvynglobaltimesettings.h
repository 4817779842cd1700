// KVynGlobalTimeSettings: the scene's frame rate, time display protocol,
// snapping and time markers.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/base/kerror.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"

namespace vynsdk_400 {

class KVynGlobalTimeSettings {
public:
    enum EError { eIndexOutOfRange = 0, eErrorCount };
    enum ESnapOnFrameMode : int32_t { eNoSnap = 0, eSnapOnFrame = 1, ePlayOnFrame = 2, eSnapAndPlayOnFrame = 3 };

    struct KVynTimeMarker {
        KVynTimeMarker() : mTime(0), mLoop(false) {}
        KVynTimeMarker(KVynTimeMarker const&) = default;
        KVynTimeMarker& operator=(KVynTimeMarker const&) = default;

        KString mName;
        KTime mTime;
        bool mLoop;
    };

    KVynGlobalTimeSettings();
    ~KVynGlobalTimeSettings();

    // Mode 6, protocol 1, no snapping, no marker.
    void RestoreDefaultSettings();

    void SetTimeMode(KTime::ETimeMode pMode) { mTimeMode = pMode; }
    // A stored 0 reads as the kernel's global mode, or 6 when that is 0.
    KTime::ETimeMode GetTimeMode() const;
    void SetTimeProtocol(KTime::ETimeProtocol pProtocol) { mTimeProtocol = pProtocol; }
    // A stored 2 reads as the kernel's global protocol, or 1 when that is 2.
    KTime::ETimeProtocol GetTimeProtocol() const;
    void SetSnapOnFrameMode(ESnapOnFrameMode pMode) { mSnapOnFrameMode = pMode; }
    ESnapOnFrameMode GetSnapOnFrameMode() const { return mSnapOnFrameMode; }
    void SetSnapOnFrame(bool pOn) { mSnapOnFrameMode = pOn ? eSnapOnFrame : eNoSnap; }
    bool GetSnapOnFrame() const { return mSnapOnFrameMode != eNoSnap; }

    int GetTimeMarkerCount() const { return static_cast<int>(mTimeMarkers.size()); }
    void AddTimeMarker(KVynTimeMarker pMarker);
    // Null with "Index out of range." outside the list.
    KVynTimeMarker* GetTimeMarker(int pIndex);
    bool SetCurrentTimeMarker(int pIndex);
    int GetCurrentTimeMarker() const { return mCurrentTimeMarker; }
    void RemoveAllTimeMarkers();

    KVynGlobalTimeSettings& operator=(KVynGlobalTimeSettings const& pOther);

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }

private:
    KVynGlobalTimeSettings(KVynGlobalTimeSettings const&) = delete;

    KTime::ETimeMode mTimeMode;
    KTime::ETimeProtocol mTimeProtocol;
    ESnapOnFrameMode mSnapOnFrameMode;
    std::vector<KVynTimeMarker*> mTimeMarkers;
    int32_t mCurrentTimeMarker;
    KError mError;
};

}  // namespace vynsdk_400
