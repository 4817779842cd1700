/*
 * Connects motion files with the scene's takes and timing. On import it groups the new nodes under
 * an optical reference node, records the take, and sets the scene's time mode or warns that the
 * file's rate has none. On export it works out start, frame count, rate and period, taking them
 * from the options when a frame count was given and otherwise from the scene. The scope object
 * writes such a derived span into the shared options for as long as it lives, then puts the
 * earlier values back.
 */
#include "formats/motion/common/kvynmotiontake.h"

#include <cmath>
#include <cstdio>

#include "attributes/kvynglobaltimesettings.h"
#include "attributes/kvynopticalreference.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"

namespace vynsdk_400 {

KVynNode* MotionTake_CreateRoot(KVynSdkManager& pManager, KStreamOptionsMotion& pOptions, char const* pFormat) {
    bool const lOptical =
        pOptions.GetOption(KStreamOptionsMotion::eImportAsOpticalSegments) == KStreamOptionsMotion::eOn;
    KString lName(pFormat);
    lName += lOptical ? ":optical" : ":reference";
    KVynNode* lRoot = pManager.CreateKVynNode(lName.ToChars());
    if (!lRoot) return nullptr;
    // The attribute is what makes the node selection for export skip this root. If it cannot be
    // created, the root is still returned without it.
    if (KVynOpticalReference* lReference = pManager.CreateKVynOpticalReference()) lRoot->SetNodeAttribute(lReference);
    return lRoot;
}

void MotionTake_InsertNodes(KVynSdkManager& pManager, KStreamOptionsMotion& pOptions, KVynScene& pScene,
                            KArrayTemplate<KVynNode*>& pNodes, char const* pFormat) {
    KVynNode* lRoot = MotionTake_CreateRoot(pManager, pOptions, pFormat);
    if (!lRoot) return;
    // The nodes are gathered under the new root first, and the finished group is then attached to
    // the scene with one call.
    for (int i = 0; i < pNodes.GetCount(); ++i) lRoot->AddChild(pNodes[i]);
    pScene.GetRootNode()->AddChild(lRoot);
}

void MotionTake_Add(KVynScene& pScene, KString const& pName, KTime pStart, KTime pStop) {
    KVynTakeInfo lInfo;
    lInfo.mName = pName;
    lInfo.mLocalTimeSpanStart = pStart;
    lInfo.mLocalTimeSpanStop = pStop;
    lInfo.mReferenceTimeSpanStart = pStart;
    lInfo.mReferenceTimeSpanStop = pStop;
    // The record is stored before its name is made current, so the selection refers to a take the
    // scene already has.
    pScene.SetTakeInfo(lInfo);
    pScene.SetCurrentTake(pName.ToChars());
}

bool MotionTake_SetTimeMode(KVynScene& pScene, KStreamOptionsMotion& pOptions) {
    KVynGlobalTimeSettings* const lSettings = pScene.GetGlobalTimeSettings();
    // Mode 0 stands for a rate without a standard mode, which the scene's setting cannot express,
    // so the scene is left as it was.
    if (!lSettings || pOptions.GetTimeMode() == 0) return false;
    lSettings->SetTimeMode(pOptions.GetTimeMode());
    return true;
}

bool MotionTake_SetTimeModeOrWarn(KVynScene& pScene, KStreamOptionsMotion& pOptions) {
    if (MotionTake_SetTimeMode(pScene, pOptions)) return true;
    KVynGlobalTimeSettings* const lSettings = pScene.GetGlobalTimeSettings();
    double const lRate = pOptions.GetFrameRate();
    // False alone does not mean the user was warned: without time settings or a usable rate there
    // is nothing to report, and this returns silently.
    if (!lSettings || !(lRate > 0.0) || !std::isfinite(lRate)) return false;
    char lText[320];
    snprintf(lText, sizeof lText,
             "The file's rate of %g frames a second is none of the toolkit's time modes: its keys keep their times, "
             "but the scene stays at %g frames a second, the rate an export with default options writes (set the "
             "rate in the export options to keep the file's).",
             lRate, KTime::GetFrameRate(lSettings->GetTimeMode()));
    pOptions.Message(1, "Warning", lText, "Ok", nullptr, nullptr, 0);
    return false;
}

double MotionTake_RateOfFrameTime(double pSeconds) {
    if (!(pSeconds > 0.0) || !std::isfinite(pSeconds)) return 0.0;
    double const lExact = 1.0 / pSeconds;
    // A tiny positive frame time can still overflow to an infinite rate, hence the second check.
    if (!std::isfinite(lExact)) return 0.0;
    // How far a rate's period lies from the file's, relatively.
    auto lGap = [pSeconds](double pRate) { return std::fabs(pRate * pSeconds - 1.0); };
    double lBest = lExact;
    // A candidate must lie within 0.5 percent of the file's period, and each closer one narrows
    // the limit for the next. For 0.0333333 s the exact rate is 30.0003 and the result is 30.
    double lBestGap = 0.005;
    for (KTime::ETimeMode lMode = 1; lMode < KTime::kTimeModeCount; ++lMode) {
        double const lRate = KTime::GetFrameRate(lMode);
        if (lRate > 0.0 && lGap(lRate) < lBestGap) {
            lBest = lRate;
            lBestGap = lGap(lRate);
        }
    }
    double const lWhole = std::floor(lExact + 0.5);
    // The strict comparison lets a standard mode win a tie with the whole number. A period near
    // neither keeps its exact rate.
    if (lWhole >= 1.0 && lGap(lWhole) < lBestGap) lBest = lWhole;
    return lBest;
}

bool MotionTake_ExportSpan(KVynScene& pScene, KStreamOptionsMotion const& pOptions, KMotionExportSpan& pSpan,
                           KString& pMissing) {
    // The span is filled from the options before anything can fail, so after a false return it
    // holds these values and not a derived span.
    pSpan.mStart = pOptions.GetStart();
    pSpan.mFrameCount = pOptions.GetFrameCount();
    pSpan.mRate = pOptions.GetFrameRate();
    pSpan.mPeriod = pOptions.GetFramePeriod();
    if (pOptions.IsFrameCountSet()) return true;

    // Start and stop begin inverted, at plus and minus infinity, so a span that nothing fills in
    // is recognised as empty below.
    KTime lStart(KTime::kInfinite);
    KTime lStop(-KTime::kInfinite);
    if (KVynTakeInfo* lTake = pScene.GetTakeInfo(KString(pScene.GetCurrentTakeName()))) {
        lStart = lTake->mLocalTimeSpanStart;
        lStop = lTake->mLocalTimeSpanStop;
    }
    // A take whose start equals its stop also falls through to the interval of the keys.
    if (!(lStart < lStop)) {
        lStart = KTime(KTime::kInfinite);
        lStop = KTime(-KTime::kInfinite);
        if (KVynNode* lRoot = pScene.GetRootNode()) lRoot->GetAnimationInterval(lStart, lStop);
    }
    // Equal start and stop pass here, unlike above: a scene with keys at a single time exports one
    // frame.
    if (lStart == KTime(KTime::kInfinite) || lStop == KTime(-KTime::kInfinite) || lStop < lStart) {
        pMissing = "No frames to export: the scene's current take has no time span and the scene no keys; set a frame "
                   "count in the options.";
        return false;
    }
    // The scene's rate, else the options' own.
    double lRate = pOptions.GetFrameRate();
    KTime lPeriod = pOptions.GetFramePeriod();
    if (KVynGlobalTimeSettings* lSettings = pScene.GetGlobalTimeSettings()) {
        KTime::ETimeMode const lMode = lSettings->GetTimeMode();
        double const lSceneRate = lMode != 0 ? KTime::GetFrameRate(lMode) : 0.0;
        if (lSceneRate > 0.0 && std::isfinite(lSceneRate)) {
            lRate = lSceneRate;
            // The period is set as one frame of the mode, so it changes together with the rate and
            // the two stay consistent.
            lPeriod.SetTime(0, 0, 0, 1, 0, lMode);
        }
    }
    if (!(lRate > 0.0) || !std::isfinite(lRate)) {
        pMissing = "No frame rate to export: the scene's time mode has none; set one in the options.";
        return false;
    }
    // Both ends are exported, hence the added 1: 0 to 2 s at 30 frames a second gives floor(60.5)
    // + 1 = 61.
    double const lFrames = std::floor((lStop.GetSecondDouble() - lStart.GetSecondDouble()) * lRate + 0.5) + 1.0;
    // Written as a negated test so that NaN is refused too. The upper bound keeps the cast to int
    // in range.
    if (!(lFrames >= 1.0) || lFrames > 2147483647.0) {
        pMissing = "The take's time span holds more frames than an export can write.";
        return false;
    }
    pSpan.mStart = lStart;
    pSpan.mFrameCount = static_cast<int>(lFrames);
    pSpan.mRate = lRate;
    pSpan.mPeriod = lPeriod;
    return true;
}

// The options are held by reference and must outlive this object. Their values are saved before
// anything is changed.
KMotionExportSpanScope::KMotionExportSpanScope(KVynScene& pScene, KStreamOptionsMotion& pOptions)
    : mOptions(pOptions),
      mValid(true),
      mApplied(false),
      mStart(pOptions.GetStart()),
      mFrameCount(pOptions.GetFrameCount()),
      mTimeMode(pOptions.GetTimeMode()),
      mFrameRate(pOptions.GetFrameRate()) {
    if (pOptions.IsFrameCountSet()) return;
    KMotionExportSpan lSpan;
    mValid = MotionTake_ExportSpan(pScene, pOptions, lSpan, mMissing);
    if (!mValid) return;
    mApplied = true;
    pOptions.SetStart(lSpan.mStart);
    // This also marks the count as given, so a later MotionTake_ExportSpan on these options
    // returns the same span instead of deriving it again.
    pOptions.SetFrameCount(lSpan.mFrameCount);
    // A rate with no mode within 0.001 is passed as mode 0, where SetTimeMode keeps the rate
    // itself.
    pOptions.SetTimeMode(KTime::ConvertFrameRateToTimeMode(lSpan.mRate, 0.001), lSpan.mRate);
}

KMotionExportSpanScope::~KMotionExportSpanScope() {
    if (!mApplied) return;
    mOptions.SetStart(mStart);
    // The count goes back as not given, which is certain because the span is applied only in that
    // case.
    mOptions.RestoreFrameCount(mFrameCount, false);
    mOptions.SetTimeMode(mTimeMode, mFrameRate);
}

}  // namespace vynsdk_400
