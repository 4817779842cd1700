// MotionTake_*: how the motion readers hang what they read into the scene:
// the root node their nodes go under, and the take named after the file.
#pragma once

#include "kernel/containers/karraytemplate.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"

namespace vynsdk_400 {

class KStreamOptionsMotion;
class KVynNode;
class KVynScene;
class KVynSdkManager;

// A new node "<pFormat>:optical" (option 4 on) or "<pFormat>:reference"
// with an optical reference attribute, outside any scene; null when the
// node cannot be made.
KVynNode* MotionTake_CreateRoot(KVynSdkManager& pManager, KStreamOptionsMotion& pOptions, char const* pFormat);
// pNodes under such a root, the root under the scene's root; nothing when
// the root cannot be made.
void MotionTake_InsertNodes(KVynSdkManager& pManager, KStreamOptionsMotion& pOptions, KVynScene& pScene,
                            KArrayTemplate<KVynNode*>& pNodes, char const* pFormat);
// The take pName from pStart to pStop, local and reference spans alike,
// made the scene's current take.
void MotionTake_Add(KVynScene& pScene, KString const& pName, KTime pStart, KTime pStop);
// The options' time mode on the scene's global settings, unless it is 0
// (a rate that is none of the toolkit's modes, which the scene cannot
// hold): false then.
bool MotionTake_SetTimeMode(KVynScene& pScene, KStreamOptionsMotion& pOptions);
// The same, and a rate the scene cannot hold is said in a warning through
// the options, naming the rate the scene keeps: an export with default
// options writes at that rate.
bool MotionTake_SetTimeModeOrWarn(KVynScene& pScene, KStreamOptionsMotion& pOptions);
// The frames a second of a file's frame time in seconds: the rate of the
// toolkit's time mode or the whole rate nearest to it, when one lies within
// half a percent (files print the time with a few digits), else 1 /
// pSeconds itself; 0 when pSeconds gives no rate.
double MotionTake_RateOfFrameTime(double pSeconds);

// The frames an export writes: those of the options when they were given a
// frame count, else the scene's current take span (or, without one, the
// span of its keys) at the scene's rate.
struct KMotionExportSpan {
    KTime mStart;
    int mFrameCount = 0;
    double mRate = 0.0;
    KTime mPeriod;
};
// False when the options give no frame count and the scene has no span to
// take, with pMissing saying so.
bool MotionTake_ExportSpan(KVynScene& pScene, KStreamOptionsMotion const& pOptions, KMotionExportSpan& pSpan,
                           KString& pMissing);

// For one write: options without a frame count take the export span (their
// start, count and rate), given back as they were when the scope ends.
class KMotionExportSpanScope {
public:
    KMotionExportSpanScope(KVynScene& pScene, KStreamOptionsMotion& pOptions);
    ~KMotionExportSpanScope();
    // False when the scene gave no span; GetMissing says why.
    bool IsValid() const { return mValid; }
    KString const& GetMissing() const { return mMissing; }

private:
    KMotionExportSpanScope(KMotionExportSpanScope const&) = delete;
    KMotionExportSpanScope& operator=(KMotionExportSpanScope const&) = delete;

    KStreamOptionsMotion& mOptions;
    bool mValid;
    bool mApplied;
    KString mMissing;
    KTime mStart;
    int mFrameCount;
    KTime::ETimeMode mTimeMode;
    double mFrameRate;
};

}  // namespace vynsdk_400
