// KStreamOptionsMotion: the option object every motion-capture reader and
// writer shares: the take name, the time range and rate of the animation, an
// optional Acclaim skeleton scene for the AMC reader, and 18 three-state
// switches addressed by index (-1 not set, 0 off, 1 on).
//
// The skeleton scene is held through a weak handle, so options that do not
// own it (a copy, or options given a borrowed scene) read null once the
// scene is destroyed instead of pointing at freed memory.
#pragma once

#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"
#include "object/kstreamoptions.h"

namespace vynsdk_400 {

class KStreamOptionsMotion : public KStreamOptions {
    KCLASSID_DECLARE(KStreamOptionsMotion)

public:
    // Indexes of the switches; the values are fixed, every format cites them.
    enum EOption : int {
        eTranslation = 0,
        eRotation = 1,
        eScaling = 2,
        eUnusedSegments = 3,
        eImportAsOpticalSegments = 4,
        eImportExactZeroAsOccluded = 5,
        eImportSetOccludedToLastValidPosition = 6,
        eImportActorPrefix = 7,
        eImportCreateReferenceNode = 8,
        eImportDummyNodes = 9,
        eImportLimits = 10,
        eExportGapsAsValidData = 11,
        eExportC3DRealFormat = 12,
        eExportFromGlobalPosition = 13,
        eExportRequireSingleRootNode = 14,
        eExportFrameRate = 15,
        eExportFrameRange = 16,
        eRenameDuplicateNames = 17,
        eOptionCount = 18
    };
    enum EThreeStateOption : int32_t { eNotSet = -1, eOff = 0, eOn = 1 };

    KStreamOptionsMotion();
    ~KStreamOptionsMotion() override;

    // True for this class, KStreamOptions, KObject and KPlug.
    bool Is(int pClassId) const override;

    // Callbacks back to the defaults, no take name, start and frame count 0,
    // the global time mode and its rate, every switch -1. An owned skeleton
    // scene is destroyed.
    void Reset() override;
    // Copies callbacks, take, times, rate, switches and the skeleton scene,
    // which the copy never owns. A scene this object owned before is
    // destroyed first (unless it is the very scene being copied in).
    KStreamOptionsMotion& operator=(KStreamOptionsMotion const& pOther);

    void SetTakeName(KString const& pName) { mTakeName = pName; }
    KString GetTakeName() const { return mTakeName; }
    void SetStart(KTime pStart) { mStart = pStart; }
    KTime GetStart() const { return mStart; }
    // A negative count is stored as 0.
    void SetFrameCount(int pCount) {
        mFrameCount = pCount < 0 ? 0 : pCount;
        mFrameCountSet = true;
    }
    int GetFrameCount() const { return mFrameCount; }
    // Whether a frame count was given since the last reset: an export left
    // without one takes the scene's take span.
    bool IsFrameCountSet() const { return mFrameCountSet; }
    // Puts back a count and whether it was given, as read before.
    void RestoreFrameCount(int pCount, bool pSet) {
        mFrameCount = pCount < 0 ? 0 : pCount;
        mFrameCountSet = pSet;
    }

    // A mode other than 0 brings its own rate (pFrameRate is not used). Mode
    // 0 with a positive finite rate keeps that rate and takes the standard
    // mode within 0.001 of it, or 0 when none is; mode 0 with any other
    // rate selects the global mode and its rate.
    void SetTimeMode(KTime::ETimeMode pMode, double pFrameRate);
    KTime::ETimeMode GetTimeMode() const { return mTimeMode; }
    double GetFrameRate() const { return mFrameRate; }
    // One frame of the mode, or 1 / rate seconds under mode 0.
    KTime GetFramePeriod() const;

    // Stores the scene and whether these options destroy it. A scene owned
    // before is destroyed first (unless it is the scene set again).
    void SetASFScene(KObject* pScene, bool pOwned);
    // Null when none was set or the scene has been destroyed since.
    KObject* GetASFScene() const;
    bool GetASFSceneOwned() const { return mOwnsASFScene; }

    // Indexes outside 0..17 are ignored; they read -1 and an empty name.
    void SetOption(EOption pIndex, EThreeStateOption pValue);
    EThreeStateOption GetOption(EOption pIndex) const;
    KString GetOptionName(EOption pIndex) const;

private:
    KStreamOptionsMotion(KStreamOptionsMotion const&) = delete;
    void ReleaseASFScene();

    KString mTakeName;
    KTime mStart;
    int32_t mFrameCount;
    bool mFrameCountSet;
    KTime::ETimeMode mTimeMode;
    double mFrameRate;
    HdlKObject mASFScene;
    bool mOwnsASFScene;
    EThreeStateOption mOptions[eOptionCount];
};

// The names of the switches, in index order.
extern char const* const gOptionNames[KStreamOptionsMotion::eOptionCount];

// A new object; the caller owns it.
KStreamOptionsMotion* KStreamOptionsMotionCreate();

}  // namespace vynsdk_400
