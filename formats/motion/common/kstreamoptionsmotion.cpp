/*
 * Holds the settings of a motion import or export: the take and its timing, a table of three-state
 * options and a scene that may be owned. Time mode and frame rate are set together, and
 * GetFramePeriod uses the rate only when the mode is 0. The scene is held through a handle plus an
 * ownership flag, and ReleaseASFScene is the one place that destroys it.
 */
#include "formats/motion/common/kstreamoptionsmotion.h"

#include <cmath>

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KStreamOptionsMotion, KStreamOptions, "KStreamOptionsMotion", -1)

char const* const gOptionNames[KStreamOptionsMotion::eOptionCount] = {
    "Translation",
    "Rotation",
    "Scaling",
    "UnusedSegments",
    "ImportAsOpticalSegments",
    "ImportExactZeroAsOccluded",
    "ImportSetOccludedToLastValidPosition",
    "ImportActorPrefix",
    "ImportCreateReferenceNode",
    "ImportDummyNodes",
    "ImportLimits",
    "ExportGapsAsValidData",
    "ExportC3DRealFormat",
    "ExportFromGlobalPosition",
    "ExportRequireSingleRootNode",
    "ExportFrameRate",
    "ExportFrameRange",
    "RenameDuplicateNames",
};

namespace {
// Compared unsigned, so negative indexes fall outside too.
bool ValidIndex(int pIndex) { return static_cast<unsigned>(pIndex) < KStreamOptionsMotion::eOptionCount; }
}  // namespace

KStreamOptionsMotion::KStreamOptionsMotion()
    : mFrameCount(0), mFrameCountSet(false), mTimeMode(0), mFrameRate(0.0), mOwnsASFScene(false), mOptions{} {
    // The ownership flag has to be false by now, because Reset calls ReleaseASFScene, which reads
    // it.
    KStreamOptionsMotion::Reset();
}

KStreamOptionsMotion::~KStreamOptionsMotion() { ReleaseASFScene(); }

KStreamOptionsMotion* KStreamOptionsMotionCreate() { return new KStreamOptionsMotion; }

bool KStreamOptionsMotion::Is(int pClassId) const {
    return pClassId == StaticClassId() || pClassId == KStreamOptions::StaticClassId() ||
           pClassId == KObject::StaticClassId() || pClassId == KPlug::StaticClassId();
}

void KStreamOptionsMotion::ReleaseASFScene() {
    // Through the handle: a scene someone else destroyed already reads null.
    KObject* lScene = mOwnsASFScene ? mASFScene.Get() : nullptr;
    // Handle and flag are cleared before Destroy, so a call that comes back here during the
    // destruction finds nothing left to destroy.
    mASFScene = HdlKObject();
    mOwnsASFScene = false;
    if (lScene) lScene->Destroy(false);
}

void KStreamOptionsMotion::Reset() {
    KStreamOptions::Reset();
    mTakeName.Empty();
    mStart = KTime(0);
    mFrameCount = 0;
    mFrameCountSet = false;
    mTimeMode = KTime::GetGlobalTimeMode();
    // Derived from the mode, so it has to follow the line above.
    mFrameRate = KTime::GetFrameRate(mTimeMode);
    ReleaseASFScene();
    for (EThreeStateOption& lOption : mOptions) lOption = eNotSet;
}

KStreamOptionsMotion& KStreamOptionsMotion::operator=(KStreamOptionsMotion const& pOther) {
    if (this == &pOther) return *this;
    KStreamOptions::operator=(pOther);
    mTakeName = pOther.mTakeName;
    mStart = pOther.mStart;
    mFrameCount = pOther.mFrameCount;
    mFrameCountSet = pOther.mFrameCountSet;
    mTimeMode = pOther.mTimeMode;
    mFrameRate = pOther.mFrameRate;
    // Copying in the scene this object owns must not destroy it: keep it
    // owned here.
    if (!(mOwnsASFScene && mASFScene == pOther.mASFScene)) {
        ReleaseASFScene();
        // The copied scene is only borrowed: the release has cleared mOwnsASFScene and nothing
        // here sets it again, so two objects never both destroy one scene.
        mASFScene = pOther.mASFScene;
    }
    for (int i = 0; i < eOptionCount; ++i) mOptions[i] = pOther.mOptions[i];
    return *this;
}

void KStreamOptionsMotion::SetTimeMode(KTime::ETimeMode pMode, double pFrameRate) {
    // A mode other than 0 wins, and pFrameRate is then ignored.
    if (pMode != 0) {
        mTimeMode = pMode;
        mFrameRate = KTime::GetFrameRate(pMode);
    } else if (std::isfinite(pFrameRate) && pFrameRate > 0.0) {
        mTimeMode = KTime::ConvertFrameRateToTimeMode(pFrameRate, 0.001);
        // The rate is kept exactly as given, because GetFramePeriod needs it when the conversion
        // yields mode 0.
        mFrameRate = pFrameRate;
    } else {
        // A rate that cannot time a frame counts as none given.
        mTimeMode = KTime::GetGlobalTimeMode();
        mFrameRate = KTime::GetFrameRate(mTimeMode);
    }
}

KTime KStreamOptionsMotion::GetFramePeriod() const {
    KTime lPeriod;
    if (mTimeMode != 0) {
        lPeriod.SetTime(0, 0, 0, 1, 0, mTimeMode);
    } else {
        // The period comes straight from the rate: 125 frames per second give 1 / 125 = 0.008
        // seconds.
        lPeriod.SetSecondDouble(1.0 / mFrameRate);
    }
    return lPeriod;
}

void KStreamOptionsMotion::SetASFScene(KObject* pScene, bool pOwned) {
    HdlKObject lNew(pScene);
    // Setting the owned scene again skips the release, which would destroy the very object being
    // set. If pOwned is false in that case, ownership is given up and the scene lives on.
    if (!(mOwnsASFScene && mASFScene == lNew && pScene)) ReleaseASFScene();
    mASFScene = lNew;
    // A null scene is never marked as owned, whatever pOwned says.
    mOwnsASFScene = pScene != nullptr && pOwned;
}

KObject* KStreamOptionsMotion::GetASFScene() const { return mASFScene.Get(); }

void KStreamOptionsMotion::SetOption(EOption pIndex, EThreeStateOption pValue) {
    // An index outside the table is ignored, and GetOption answers eNotSet for it, just as for an
    // option nobody has set.
    if (ValidIndex(pIndex)) mOptions[pIndex] = pValue;
}

KStreamOptionsMotion::EThreeStateOption KStreamOptionsMotion::GetOption(EOption pIndex) const {
    return ValidIndex(pIndex) ? mOptions[pIndex] : eNotSet;
}

KString KStreamOptionsMotion::GetOptionName(EOption pIndex) const {
    // The enum value indexes the name table directly, so the order of the names has to follow the
    // enum.
    return ValidIndex(pIndex) ? KString(gOptionNames[pIndex]) : KString();
}

}  // namespace vynsdk_400
