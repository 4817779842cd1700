// Toolkit curves into host animation curves: driven and locked plugs
// protected, keys copied with their tangent types, tangents and weights,
// TCB curves sampled at the import rate.
//
// Units: a key value v goes to the host as v / a, a slope d (value per
// second) as d / (a b) per user-interface time unit, so that the export's
// y / x * a * b * TimeUnitRatio() gives d back under any unit settings.
#include <cmath>
#include <cstdint>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "curves/kfcurveutils.h"
#include "host/vynvesk3buttondialog.h"
#include "host/vynveskhostinterface.h"
#include "host/vynvesktaketag.h"
#include "host/vynveskuserparams.h"
#include "host/vynveskutility.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/io/vynlogfile.h"
#include "kernel/time/ktime.h"
#include "vesk/marrays.h"
#include "vesk/mdgmodifier.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mglobal.h"
#include "vesk/mplug.h"
#include "vesk/mrotation.h"
#include "vesk/munits.h"

namespace vynsdk_400 {

namespace {

// Turns toolkit curves into keys on host plugs. The attribute-name form finds the plug and hands
// it to the plug form, which decides whether the plug may be touched at all: driven, already
// curved, empty in this take, or locked. What passes goes to the curve form, which clears the host
// curve and then either samples it or copies it key by key. Rotations take a path of their own,
// sampling three curves together, because changing the rotation order mixes the axes. The answer
// about locked attributes is kept in mLockedAttributeAnswer between calls, so one reply can settle
// the rest of an import.
int64_t const kCurveTicksPerSecond = 46186158000LL;
// Samples per curve at most; past it a TCB curve is copied key by key.
int64_t const kCurveMaxSamples = int64_t(1) << 20;
// The toolkit's rotation values are in degrees, while MEulerRotation and the host's angle curves
// take radians.
double const kCurveDegToRad = 0.017453292519943295;
// The host's reply for a plug without drivers is this text rather than an empty list, so IsDriven
// compares against it.
char const kCurveNoDrivers[] = "No drivers.";

// The values equal the button numbers of the locked-attribute dialog, so a pressed button is
// stored as the answer unchanged. Button 1, "Unlock", lands on kAnswerAsk: this plug is unlocked
// and the next locked one asks again.
enum ELockedAnswer : int32_t { kAnswerUnlockAll = 0, kAnswerAsk = 1, kAnswerKeepAllLocked = 2 };

// The import rate as a period in ticks (at least one); 0 when the rate is
// not a positive finite number.
int64_t ImportPeriodTicks() {
    double const lRate = VynVeskUserParams::Instance().GetResamplingRate(true);
    // Written as a negated comparison so that a NaN rate is refused too.
    if (!(lRate > 0.0) || !std::isfinite(lRate)) return 0;
    // At 24 samples per second this gives 46186158000 / 24 = 1924423250 ticks.
    double const p = std::floor(static_cast<double>(kCurveTicksPerSecond) / lRate);
    // A tiny rate gives a period beyond what int64_t holds, and casting that would be undefined;
    // it is reported as 0, like an unusable rate.
    if (!(p < 9.0e18)) return 0;
    // A rate above one sample per tick would floor to 0, and callers divide by the period.
    return p < 1.0 ? 1 : static_cast<int64_t>(p);
}

// Rounded down to a whole number of periods, negative times too.
int64_t ImportFloorToPeriod(int64_t pTicks, int64_t pPeriod) {
    // C++ division truncates towards zero, so negative times need one step more. With a period of
    // 4, -5 gives q = -1 and remainder -1, q becomes -2 and the result is -8; an exact -8 stays as
    // it is.
    int64_t q = pTicks / pPeriod;
    if (pTicks % pPeriod != 0 && pTicks < 0) --q;
    return q * pPeriod;
}

// Passing the time in seconds keeps the key's place independent of the time unit set in the host's
// interface.
MTime CurveSeconds(KTime const& pTime) { return MTime(pTime.GetSecondDouble(), MTime::kSeconds); }

// Removes every key, last first (the host shifts the keys after one it
// removes).
MStatus ClearHostKeys(MFnAnimCurve& pCurve) {
    MStatus s;
    unsigned n = pCurve.numKeys(&s);
    if (!s) return s;
    // n is both the number of keys left and one past the index to remove. A refusal stops here
    // with the earlier keys still on the curve, so callers must check the status before adding
    // keys.
    while (n > 0) {
        s = pCurve.remove(n - 1);
        if (!s) return s;
        --n;
    }
    return MStatus::kSuccess;
}

// Every bit of the constant has to be present; a mode holding just some of them is not a break.
bool IsBreakKey(unsigned pMode) { return (pMode & KFCURVE_TANGEANT_BREAK) == KFCURVE_TANGEANT_BREAK; }

}  // namespace

// The host sets weighting per curve, not per tangent, so one weighted side on one key makes the
// whole curve weighted.
bool VynVeskImport::HasWeightedTangent(KFCurve& pCurve) {
    int const n = pCurve.KeyGetCount();
    for (int i = 0; i < n; ++i)
        if (pCurve.KeyIsLeftTangeantWeighted(i) || pCurve.KeyIsRightTangeantWeighted(i)) return true;
    return false;
}

// The two sides number their extrapolations differently: 2, 3 and 4 become 3, 4 and 1. Any other
// code falls back to 0.
int VynVeskImport::GetInfinityType(int pExtrapolation) const {
    switch (pExtrapolation) {
    case 2: return 3;
    case 3: return 4;
    case 4: return 1;
    default: return 0;
    }
}

// With the protection option off the host is not asked, and the plug counts as not driven.
bool VynVeskImport::IsDriven(MPlug& pPlug) {
    if (!VynVeskUserParams::Instance().GetBoolParam(VynVeskUserParams::kProtectDrivenKeys)) return false;
    MString lName;
    // The command finds the plug by text, so a name shared by several nodes would be ambiguous;
    // the plain plug name is the fallback.
    if (!VynVeskUtility::GetPlugUniqueName(pPlug, lName)) lName = pPlug.name();
    KString const lCommand = KString("setDrivenKeyframe -q -cd ") + QuoteForCommand(lName.asChar());
    MStringArray lResult;
    // A query that fails counts as not driven, and the transfer goes on.
    if (!MGlobal::executeCommand(MString(static_cast<char const*>(lCommand)), lResult)) return false;
    return lResult.length() > 0 && lResult[0].str() != kCurveNoDrivers;
}

// Returns the same status it writes to pStatus, which may be null. An attribute the transform
// lacks is reported as a failure before any curve is touched.
MStatus VynVeskImport::SetVeskCurve(MFnTransform& pTransform, char const* pAttribute, KFCurve& pCurve, MFnAnimCurve::AnimCurveType pType,
                                    double pValueDivisor, double pSlopeDivisor, MStatus* pStatus) {
    MStatus s;
    MPlug lPlug = pTransform.findPlug(pAttribute, &s);
    if (!s) {
        if (pStatus) *pStatus = MStatus::kFailure;
        return MStatus::kFailure;
    }
    MStatus const lResult = SetVeskCurve(lPlug, pCurve, pType, pValueDivisor, pSlopeDivisor);
    if (pStatus) *pStatus = lResult;
    return lResult;
}

// Returns the outcome of the transfer, or the status of the curve lookup when the plug is left
// alone. pType matters just when a curve has to be created; a curve already on the plug keeps its
// own type.
MStatus VynVeskImport::SetVeskCurve(MPlug& pPlug, KFCurve& pCurve, MFnAnimCurve::AnimCurveType pType, double pValueDivisor,
                                    double pSlopeDivisor) {
    MStatus lAttach;
    MFnAnimCurve lHost(pPlug, &lAttach);
    int lCode = static_cast<int>(lAttach.statusCode());
    bool const lEmpty = pCurve.KeyGetCount() == 0;
    // An empty toolkit curve has nothing to copy, so it is treated as if the plug had no curve and
    // skips the transfer and the creation below.
    if (lEmpty) lCode = MStatus::kNotFound;
    // Tested before anything is changed, so set-driven keys survive both a transfer and the
    // removal of a curve.
    if (IsDriven(pPlug)) return lAttach;
    // The take holds this channel without keys: a host curve from another
    // take would go on playing on it, a mix of both takes.
    if (lEmpty && lAttach) return RemoveHostCurve(pPlug, lHost, pCurve, pValueDivisor);
    if (lCode == MStatus::kSuccess) return SetVeskCurve(lHost, pCurve, pValueDivisor, pSlopeDivisor, &lAttach);
    // Not found is the one lookup result that allows creating a curve; other errors end here.
    if (lCode != MStatus::kNotFound) return MStatus::kFailure;
    if (!lEmpty) {
        MStatus lCreated;
        lHost.create(pPlug, pType, &lCreated);
        // A failed creation is not final: it falls through, because a lock on the plug may be the
        // cause.
        if (lCreated) return SetVeskCurve(lHost, pCurve, pValueDivisor, pSlopeDivisor, &lCreated);
    }
    // An empty curve that gets here had no host curve to remove, so the lookup status is handed
    // back. For a curve with keys, a plug that refuses creation without being locked has failed
    // for some other reason.
    if (!pPlug.isLocked()) return lEmpty ? lAttach : MStatus(MStatus::kFailure);

    // Locked: said in the log, and asked when the user may be asked.
    MString lName;
    if (!VynVeskUtility::GetPlugUniqueName(pPlug, lName)) lName = pPlug.name();
    KString const lText = KString(lName.asChar()) + ": this attribute is locked. Cannot transfer " + (lEmpty ? "data." : "animation data.");
    if (mLog) *mLog += lText.ToChars();
    VynVeskUserParams& lParams = VynVeskUserParams::Instance();
    bool const lShowUI = lParams.GetBoolParam(VynVeskUserParams::kImportShowUI);
    // Without an interface the answer is set again from the parameter at each locked plug, so it
    // cannot be kAnswerAsk and the dialog is skipped.
    if (!lShowUI) mLockedAttributeAnswer = lParams.GetBoolParam(VynVeskUserParams::kSetLockedAttrib) ? kAnswerKeepAllLocked : kAnswerUnlockAll;
    if (mLockedAttributeAnswer == kAnswerAsk && lShowUI) {
        VynVesk3ButtonDialog lDialog;
        lDialog.Title("VYN import Warning");
        lDialog.Message(lText + "\\n\\nNOTE: Clicking 'Unlock All' or 'Keep All Locked' will silence this dialog\\n" +
                        "      until the end of the import (the affected attributes will still be printed in the log file).\\n");
        lDialog.Button(0, " Unlock All ");
        lDialog.Button(1, " Unlock ");
        lDialog.Button(2, " Keep All Locked ");
        int const lPressed = lDialog.Pop();
        // The dialog can return something other than its three buttons, for instance when it could
        // not be shown; the range test keeps such a value out of the stored answer.
        if (lPressed >= kAnswerUnlockAll && lPressed <= kAnswerKeepAllLocked) {
            mLockedAttributeAnswer = lPressed;
        } else {
            // No answer is no leave to unlock.
            mLockedAttributeAnswer = kAnswerKeepAllLocked;
            if (mLog)
                *mLog += (KString("The locked-attribute question could not be shown (") + lDialog.GetFailure() +
                          "): locked attributes are kept locked for the rest of the import.")
                             .ToChars();
        }
    }
    // Both "Unlock All" and a single "Unlock" go on from here; the remaining answer leaves the
    // plug as it was.
    if (mLockedAttributeAnswer != kAnswerUnlockAll && mLockedAttributeAnswer != kAnswerAsk) return lEmpty ? lAttach : MStatus(MStatus::kFailure);

    MStatus lCreated = MStatus::kFailure;
    if (pPlug.setLocked(false) && !lEmpty) lHost.create(pPlug, pType, &lCreated);
    // A child plug such as translateX stays locked while its compound is locked, so after a failed
    // creation the parent is unlocked and creation is tried once more. With an empty curve nothing
    // is created, and the parent is unlocked straight away.
    if (!lCreated || lEmpty) {
        MStatus s;
        MPlug lParent = pPlug.parent(&s);
        // A plug without a parent, or a parent that refuses to unlock, ends the attempt.
        if (!s || !lParent.setLocked(false)) return MStatus::kFailure;
        if (!lEmpty) {
            lHost.create(pPlug, pType, &lCreated);
            if (!lCreated) return MStatus::kFailure;
        }
    }
    if (lEmpty) return lAttach;
    return SetVeskCurve(lHost, pCurve, pValueDivisor, pSlopeDivisor, &lCreated);
}

// Expects pHostCurve to be attached to pPlug. After the curve is gone the plug is given the take's
// constant value, which it would otherwise not receive from anywhere.
MStatus VynVeskImport::RemoveHostCurve(MPlug& pPlug, MFnAnimCurve& pHostCurve, KFCurve& pCurve, double pValueDivisor) {
    MStatus s;
    MObject const lCurve = pHostCurve.object(&s);
    if (!s) return s;
    MFnDependencyNode lNode(lCurve, &s);
    MPlug const lOutput = s ? lNode.findPlug("output", &s) : MPlug();
    if (!s) return s;
    MPlugArray lDriven;
    // The flags ask for the plugs this output feeds, not for what feeds it; their number decides
    // between deleting and disconnecting.
    lOutput.connectedTo(lDriven, false, true);
    MDGModifier lModifier;
    // A curve that drives this plug alone goes; one shared with others
    // only lets this plug go.
    s = lDriven.length() <= 1 ? lModifier.deleteNode(lCurve) : lModifier.disconnect(lOutput, pPlug);
    // The modifier only queues its operation; the graph changes in doIt.
    if (s) s = lModifier.doIt();
    if (!s) {
        if (mLog) *mLog += (KString("Curve of another take left on ") + pPlug.name().asChar() + ": the host refused to remove it.").ToChars();
        return s;
    }
    double const v = pCurve.GetValue() / pValueDivisor;
    // Division by a zero divisor gives infinity or NaN, so v is tested before it reaches the plug.
    if (std::isfinite(v) && pValueDivisor != 0.0) pPlug.setValue(v);
    return MStatus::kSuccess;
}

// Here pStatus is an input and is not written: it tells an empty curve whether the host curve is
// really attached. Existing keys are dropped first, then the curve is sampled if it has a TCB key,
// or copied otherwise.
MStatus VynVeskImport::SetVeskCurve(MFnAnimCurve& pHostCurve, KFCurve& pCurve, double pValueDivisor, double pSlopeDivisor, MStatus* pStatus) {
    double const a = pValueDivisor, b = pSlopeDivisor;
    // Both divisors are used as denominators below; zero, infinity or NaN would spoil each key and
    // tangent.
    if (!(std::isfinite(a) && a != 0.0 && std::isfinite(b) && b != 0.0)) {
        if (mLog) *mLog += "Curve not transferred: its unit divisors are not usable.";
        return MStatus::kFailure;
    }
    int const n = pCurve.KeyGetCount();
    if (n == 0) {
        if (pStatus && !*pStatus) return MStatus::kSuccess;
        // One host key at time 0 holding the default value.
        MStatus s;
        unsigned lHave = pHostCurve.numKeys(&s);
        // A host curve that has no keys is left so, rather than being given one.
        if (!s || lHave == 0) return MStatus::kSuccess;
        ClearHostKeys(pHostCurve);
        double const v = pCurve.GetValue() / a;
        if (std::isfinite(v)) pHostCurve.addKey(MTime(0.0, MTime::kSeconds), v);
        return MStatus::kSuccess;
    }
    if (!ClearHostKeys(pHostCurve)) return MStatus::kFailure;
    // The curve now holds this take's keys: the export names its take so.
    VynVeskTakeTag::Mark(pHostCurve.object(), mTakeName.ToChars());

    int lCounts[KFCurveUtils::eCountSize] = {0, 0, 0, 0, 0, 0, 0};
    KFCurveUtils::GetInterpolationAndTangeantCount(pCurve, lCounts);
    // One TCB key is enough to have the whole curve sampled, its other keys included.
    if (lCounts[KFCurveUtils::eCountCubicTCB] > 0) {
        int64_t const lPeriod = ImportPeriodTicks();
        if (lPeriod <= 0) {
            if (mLog) *mLog += "Curve with TCB keys not transferred: the import sampling rate is not a positive number.";
            return MStatus::kFailure;
        }
        // Starting on a whole multiple of the period puts the samples of different curves on the
        // same time grid.
        int64_t const lStart = ImportFloorToPeriod(pCurve.KeyGetPtr(0)->GetTime().Get(), lPeriod);
        int64_t const lEnd = pCurve.KeyGetPtr(n - 1)->GetTime().Get();
        // Samples while t < end + period.
        int64_t const lSamples = (lEnd - lStart) / lPeriod + 1;
        if (lSamples <= kCurveMaxSamples) {
            int lLast = 0;
            for (int64_t j = 0; j < lSamples; ++j) {
                KTime const t(lStart + j * lPeriod);
                double const v = pCurve.Evaluate(t, &lLast) / a;
                // A sample that is not a number is left out, and the host interpolates across the
                // gap.
                if (!std::isfinite(v)) continue;
                MStatus s;
                pHostCurve.addKey(CurveSeconds(t), v, MFnAnimCurve::kTangentGlobal, MFnAnimCurve::kTangentGlobal, &s);
                if (!s) return MStatus::kFailure;
            }
            return MStatus::kSuccess;
        }
        // Past the limit the code falls through to the key copy, where TCB keys get explicit
        // tangents from their derivatives.
        if (mLog)
            *mLog += (KString("Curve not sampled, it would take ") + KString(static_cast<double>(lSamples)) + " keys: its keys are copied.")
                         .ToChars();
    }

    bool const lWeighted = HasWeightedTangent(pCurve);
    pHostCurve.setIsWeighted(lWeighted);
    double const lUiPerSecond = VynVeskUtility::TimeUnitRatio();
    double const r = 1.0 / lUiPerSecond;
    // One second expressed in the interface's time unit, for instance 24 when that unit is a 24th
    // of a second; weighted tangents need their x in it.
    double const lOneSecond = MTime(1.0, MTime::kSeconds).as(MTime::uiUnit());
    // Declared outside the loop: a key that matches none of the branches below keeps the out type
    // of the key before it.
    int lIn = MFnAnimCurve::kTangentGlobal, lOut = MFnAnimCurve::kTangentGlobal;
    int lSkipped = 0;
    for (int i = 0; i < n; ++i) {
        KFCurveKey* k = pCurve.KeyGetPtr(i);
        unsigned const lInterpolation = k->GetInterpolation();
        unsigned const lMode = k->GetTangeantMode();
        bool lExplicit = false, lMayStayLocked = true;
        if (lInterpolation == KFCURVE_INTERPOLATION_CONSTANT) {
            lOut = MFnAnimCurve::kTangentStep;
        } else if (lInterpolation == KFCURVE_INTERPOLATION_LINEAR) {
            lOut = MFnAnimCurve::kTangentLinear;
        } else if (lInterpolation == KFCURVE_INTERPOLATION_CUBIC) {
            // The order of these tests decides when a mode has several bits set: break wins over
            // user, user over TCB, TCB over auto.
            if (IsBreakKey(lMode)) {
                lOut = MFnAnimCurve::kTangentSmooth;
                lExplicit = true;
                lMayStayLocked = false;
            } else if (lMode & KFCURVE_TANGEANT_USER) {
                lOut = MFnAnimCurve::kTangentFixed;
                lExplicit = true;
            } else if (lMode & KFCURVE_TANGEANT_TCB) {
                lOut = MFnAnimCurve::kTangentSmooth;
                lExplicit = true;
            } else if (lMode & KFCURVE_TANGEANT_AUTO) {
                // Auto keys stay non-explicit: the host works out their slopes itself.
                lOut = lIn = MFnAnimCurve::kTangentSmooth;
            }
        }
        bool const lFirst = i == 0, lLast = i + 1 == n;
        // The first key has no incoming segment, so its in side copies the out side.
        if (lFirst) lIn = lOut;
        if (lLast) {
            // At the last key the out side copies the in side, and smooth turns into clamped. A
            // lone auto key passes through both end rules: in and out are smooth, then both become
            // clamped.
            if (lOut == MFnAnimCurve::kTangentSmooth) lIn = MFnAnimCurve::kTangentClamped;
            lOut = lIn;
        }
        double const lSeconds = k->GetTime().GetSecondDouble();
        double const lValue = k->GetValue() / a;
        // Skipped before addKey, so no host index exists for it and the loop moves on with nothing
        // to undo.
        if (!std::isfinite(lSeconds) || !std::isfinite(lValue)) {
            ++lSkipped;
            continue;
        }
        MStatus s;
        unsigned const h = pHostCurve.addKey(MTime(lSeconds, MTime::kSeconds), lValue, static_cast<MFnAnimCurve::TangentType>(lIn),
                                             static_cast<MFnAnimCurve::TangentType>(lOut), &s);
        if (!s) return MStatus::kFailure;
        // A broken key keeps its two sides apart wherever it stands; the
        // others lock at the ends, or where both sides agree. New keys
        // come locked: only keys that end unlocked or take explicit
        // tangents are unlocked first.
        bool const lLock = lExplicit ? lMayStayLocked : (lFirst || lLast || lIn == lOut);
        // While the tangents are locked, setting one side would turn the other with it.
        if (lExplicit || !lLock) pHostCurve.setTangentsLocked(h, false);
        if (lExplicit) {
            if (lWeighted) pHostCurve.setWeightsLocked(h, false);
            double const c = lSeconds;
            // At either end the missing neighbour is replaced by the key itself, which makes that
            // interval zero.
            double const p = lFirst ? c : pCurve.KeyGetPtr(i - 1)->GetTime().GetSecondDouble();
            double const q = lLast ? c : pCurve.KeyGetPtr(i + 1)->GetTime().GetSecondDouble();
            // A lone key has no segment to take a slope from and gets flat tangents.
            double const lLeft = n > 1 ? pCurve.KeyGetLeftDerivative(i) : 0.0;
            double const lRight = n > 1 ? pCurve.KeyGetRightDerivative(i) : 0.0;
            for (int lSide = 0; lSide < 2; ++lSide) {
                bool const lInSide = lSide == 0;
                double const d = lInSide ? lLeft : lRight;
                double x, y;
                if (!lWeighted) {
                    double const g = d * r / b;
                    // Unweighted tangents carry direction alone, so a vector of length 1 is built
                    // before the value divisor. With g = 0.75 and a = 1, x = 1 / 1.25 = 0.8 and y
                    // = 0.6.
                    x = 1.0 / std::sqrt(1.0 + g * g);
                    y = g * x / a;
                } else {
                    // The weight is a fraction of the interval to the neighbour, and the host's
                    // tangent is three times the Bezier handle. An interval of 2 s and a weight of
                    // 0.25 give w = 1.5 s; a slope of 4 with a = b = 1 gives y = 6, and x = 36 in
                    // 24ths of a second.
                    double w = lInSide ? 3.0 * (c - p) * pCurve.KeyGetLeftTangeantWeight(i) : 3.0 * (q - c) * pCurve.KeyGetRightTangeantWeight(i);
                    // The outer side of an end key has a zero interval; without a length its
                    // tangent would have no direction.
                    if (w == 0.0) w = 0.33;
                    y = (d / b) * w / a;
                    x = w * lOneSecond;
                }
                float const fx = static_cast<float>(x), fy = static_cast<float>(y);
                // Tested after narrowing, since a finite double may not fit a float. A negative x
                // would point back in time.
                if (std::isfinite(fx) && std::isfinite(fy) && fx >= 0.0f) pHostCurve.setTangent(h, fx, fy, lInSide);
                else ++lSkipped;
            }
        }
        // Locked again once both sides are in place, so that later edits in the host move them
        // together.
        if (lExplicit && lLock) pHostCurve.setTangentsLocked(h, true);
    }
    if (lSkipped && mLog)
        *mLog += (KString("Animation curve: ") + KString(lSkipped) + " keys or tangents that are not numbers were left out.").ToChars();
    return MStatus::kSuccess;
}

// The curves hold XYZ angles in degrees; a null entry counts as 0 degrees. Because the result for
// one axis depends on all three, keys and tangents cannot be copied axis by axis, and the three
// curves are sampled at common times.
MStatus VynVeskImport::SetRotationVeskCurve(MFnTransform& pTransform, KFCurve* pCurves[3], MTransformationMatrix::RotationOrder pOrder) {
    if (pOrder <= MTransformationMatrix::kInvalid || pOrder >= MTransformationMatrix::kLast) return MStatus::kInvalidParameter;
    char const* const kAttributes[3] = {"rotateX", "rotateY", "rotateZ"};
    MPlug lPlugs[3];
    MFnAnimCurve lHost[3];
    bool lAny = false;
    int64_t lFirst = 0, lLastTime = 0;
    for (int c = 0; c < 3; ++c) {
        MStatus s;
        lPlugs[c] = pTransform.findPlug(kAttributes[c], &s);
        if (!s) return MStatus::kFailure;
        KFCurve* k = pCurves[c];
        if (!k || k->KeyGetCount() == 0) continue;
        int64_t const t0 = k->KeyGetPtr(0)->GetTime().Get(), t1 = k->KeyGetPtr(k->KeyGetCount() - 1)->GetTime().Get();
        // Widens the range to cover the keys of all the curves; the first curve with keys sets
        // both ends.
        if (!lAny || t0 < lFirst) lFirst = t0;
        if (!lAny || t1 > lLastTime) lLastTime = t1;
        lAny = true;
    }
    // Without any keys the host's rotation curves are left untouched.
    if (!lAny) return MStatus::kSuccess;
    int64_t const lPeriod = ImportPeriodTicks();
    if (lPeriod <= 0) {
        if (mLog) *mLog += "Rotation not sampled: the import sampling rate is not a positive number.";
        return MStatus::kFailure;
    }
    int64_t const lStart = ImportFloorToPeriod(lFirst, lPeriod);
    // With a period of 10, a first key at 12 and a last key at 35, the start is 10 and (35 - 10) /
    // 10 + 1 = 3 samples are taken, at 10, 20 and 30.
    int64_t const lSamples = (lLastTime - lStart) / lPeriod + 1;
    // There is no key-by-key fallback here, so a range that is too long is refused before the host
    // curves are cleared.
    if (lSamples > kCurveMaxSamples) {
        if (mLog) *mLog += (KString("Rotation not sampled, it would take ") + KString(static_cast<double>(lSamples)) + " keys per curve.").ToChars();
        return MStatus::kFailure;
    }
    // The host curves of all three axes are made ready before the first key is written, including
    // those whose toolkit curve is null, since reordering can give any axis a value.
    for (int c = 0; c < 3; ++c) {
        MStatus s;
        lHost[c] = MFnAnimCurve(lPlugs[c], &s);
        if (s) s = ClearHostKeys(lHost[c]);
        else lHost[c].create(lPlugs[c], MFnAnimCurve::kAnimCurveTA, &s);
        if (!s) return MStatus::kFailure;
    }
    // The transformation enum keeps 0 for kInvalid and starts with kXYZ at 1, while the Euler enum
    // starts with kXYZ at 0. The range test at the top keeps the cast within the enum.
    MEulerRotation::RotationOrder const lOrder = static_cast<MEulerRotation::RotationOrder>(static_cast<int>(pOrder) - 1);
    // One index per curve, kept from sample to sample, because the three curves have their keys at
    // different places.
    int lLast[3] = {0, 0, 0};
    for (int64_t j = 0; j < lSamples; ++j) {
        KTime const t(lStart + j * lPeriod);
        double v[3];
        for (int c = 0; c < 3; ++c) v[c] = pCurves[c] ? pCurves[c]->Evaluate(t, &lLast[c]) * kCurveDegToRad : 0.0;
        // Reordering keeps the rotation the same and changes the angles that express it.
        MEulerRotation const e = MEulerRotation(v[0], v[1], v[2], MEulerRotation::kXYZ).reorder(lOrder);
        double const lOut[3] = {e.x, e.y, e.z};
        for (int c = 0; c < 3; ++c) {
            if (!std::isfinite(lOut[c])) continue;
            MStatus s;
            lHost[c].addKey(CurveSeconds(t), lOut[c], MFnAnimCurve::kTangentGlobal, MFnAnimCurve::kTangentGlobal, &s);
            if (!s) return MStatus::kFailure;
        }
    }
    return MStatus::kSuccess;
}

}  // namespace vynsdk_400
