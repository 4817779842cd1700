// Host animation curves into toolkit curves: keys copied one by one with
// their tangents and weights when the toolkit's key types can hold them,
// else the curve sampled at the export rate.
#include <cmath>
#include <cstdint>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvefilterconstantkeyreducer.h"
#include "curves/kfcurvekey.h"
#include "curves/kfcurvenode.h"
#include "host/export/vynveskexport.h"
#include "host/vynveskuserparams.h"
#include "host/vynveskutility.h"
#include "kernel/io/vynlogfile.h"
#include "kernel/time/ktime.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/munits.h"

namespace vynsdk_400 {

namespace {

// Two neighbouring values closer than this count as equal for clamped
// tangents; one entry per host curve type.
double const sgClampThreshold[9] = {0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001};
// Host tangents whose x is no larger than this are treated as vertical, because dividing y by such
// an x would give no usable slope.
double const kEpsilon = 2.220446049250313e-16;
// Neutral tangent weight handed to every key together with KFCURVE_WEIGHTED_NONE; weighted host
// curves replace it through the weight calls that follow Set.
float const kThird = 0.33333334f;
unsigned int const kExportApplyCstKeyRed = 16;
// Samples per curve at most; past it the keys are copied as they stand.
int64_t const kMaxSamples = int64_t(1) << 20;
// Resolution of KTime. Dividing it by the export rate gives the sampling period: at 30 samples a
// second, 46186158000 / 30 = 1539538600 ticks.
int64_t const kTicksPerSecond = 46186158000LL;

// The range check keeps a curve type outside the table from indexing past its nine entries; such a
// type gets the same 0.001.
double Threshold(MFnAnimCurve& pCurve) {
    int lType = static_cast<int>(pCurve.animCurveType());
    return lType >= 0 && lType < 9 ? sgClampThreshold[lType] : 0.001;
}

// Internal value units per user-interface unit of the curve's value: the
// tangent calls speak user-interface units.
double ValuePerUiUnit(MFnAnimCurve& pCurve) {
    // Angles come out in radians, distances in centimetres and times in seconds, matching the
    // units in which the keys' values are read. With degrees in the interface the factor is about
    // 0.01745. Unitless curves need no conversion.
    switch (pCurve.animCurveType()) {
    case MFnAnimCurve::kAnimCurveTA:
    case MFnAnimCurve::kAnimCurveUA: return MAngle(1.0, MAngle::uiUnit()).as(MAngle::kRadians);
    case MFnAnimCurve::kAnimCurveTL:
    case MFnAnimCurve::kAnimCurveUL: return MDistance(1.0, MDistance::uiUnit()).as(MDistance::kCentimeters);
    case MFnAnimCurve::kAnimCurveTT:
    case MFnAnimCurve::kAnimCurveUT: return MTime(1.0, MTime::uiUnit()).as(MTime::kSeconds);
    default: return 1.0;
    }
}

// Judges one segment by the out tangent of its first key and the in tangent of the next. Fixed,
// flat and smooth mix freely because all three become cubic keys, but linear must meet linear: a
// linear out followed by a flat in has no single interpolation here, so the caller samples the
// curve.
bool Representable(int pOut, int pIn) {
    switch (pOut) {
    case MFnAnimCurve::kTangentFixed:
    case MFnAnimCurve::kTangentFlat:
    case MFnAnimCurve::kTangentSmooth:
        return pIn == MFnAnimCurve::kTangentFixed || pIn == MFnAnimCurve::kTangentFlat || pIn == MFnAnimCurve::kTangentSmooth;
    case MFnAnimCurve::kTangentLinear: return pIn == MFnAnimCurve::kTangentLinear;
    default: return true;
    }
}

}  // namespace

// Works in three stages: read the usable keys, decide whether their tangents can be carried over,
// then either sample on a regular time grid or copy key by key. The transform overload below ends
// here too, so a change to scaling or tangents reaches every channel it converts.
void VynVeskExport::SetFCurve(MFnAnimCurve& pHostCurve, KFCurve& pCurve, bool pResample, double pScale) {
    MStatus s;
    unsigned n = pHostCurve.numKeys(&s);
    if (!s || n == 0) return;
    double const lThreshold = Threshold(pHostCurve);
    // Times and values read once; a key the host cannot answer is skipped.
    std::vector<double> lTimes, lValues;
    std::vector<unsigned> lKeys;
    lTimes.reserve(n);
    lValues.reserve(n);
    lKeys.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        MStatus a, b;
        double t = pHostCurve.time(i, &a).as(MTime::kSeconds);
        double v = pHostCurve.value(i, &b);
        if (!a || !b || !std::isfinite(t) || !std::isfinite(v)) {
            if (mLog) *mLog += (KString("Animation key skipped, the host could not read it: key ") + KString(static_cast<int>(i))).ToChars();
            continue;
        }
        // The three vectors grow together. After a skipped key, position j no longer equals the
        // host's index, so host calls must go through lKeys[j] while the toolkit curve is indexed
        // by j.
        lKeys.push_back(i);
        lTimes.push_back(t);
        lValues.push_back(v);
    }
    if (lKeys.empty()) return;
    size_t const lCount = lKeys.size();
    bool lSample = pResample;
    for (size_t j = 0; j < lCount && !lSample; ++j) {
        int lIn = pHostCurve.inTangentType(lKeys[j]);
        // Slow and fast in tangents have no counterpart among the toolkit modes used below, so one
        // of them is enough to sample the whole curve.
        if (lIn == MFnAnimCurve::kTangentSlow || lIn == MFnAnimCurve::kTangentFast) lSample = true;
        // The last key has no segment after it; only its in tangent, tested just above, matters
        // here.
        if (j + 1 >= lCount) break;
        int lOut = pHostCurve.outTangentType(lKeys[j]);
        int lNextIn = pHostCurve.inTangentType(lKeys[j + 1]);
        // A clamped tangent is settled by the values around it. Between 5.0 and 5.0005 the
        // difference is below 0.001, so it counts as linear; between 5.0 and 6.0 it counts as
        // smooth. When both ends are clamped they get the same kind, so the segment can always be
        // copied.
        if (lNextIn == MFnAnimCurve::kTangentClamped) {
            bool lEqual = std::fabs(lValues[j] - lValues[j + 1]) < lThreshold;
            lNextIn = lEqual ? MFnAnimCurve::kTangentLinear : MFnAnimCurve::kTangentSmooth;
            if (lOut == MFnAnimCurve::kTangentClamped) lOut = lNextIn;
        }
        if (!Representable(lOut, lNextIn)) lSample = true;
    }

    if (lSample) {
        double lRate = VynVeskUserParams::Instance().GetResamplingRate(false);
        int64_t lPeriod = static_cast<int64_t>(std::llround(static_cast<double>(kTicksPerSecond) / lRate));
        KTime lFirst, lLast;
        lFirst.SetSecondDouble(lTimes.front());
        lLast.SetSecondDouble(lTimes.back());
        if (lPeriod > 0) {
            // The count is worked out once, in ticks.
            int64_t const sT = lFirst.Get() / lPeriod * lPeriod;
            int64_t const eT = lLast.Get();
            // Whole periods from the grid start to the last key. With a period of 10 ticks and
            // keys from 23 to 58, the start is 20 and m is 3; the loop then writes 20, 30, 40, 50
            // and 60, so the last key's time is covered.
            int64_t const m = (eT - sT) / lPeriod;
            if (m <= 0) return;
            // At 30 samples a second the cap corresponds to about 9.7 hours of animation. Beyond
            // it control falls through to the key copy, even when the caller asked for resampling.
            if (m + 2 <= kMaxSamples) {
                // m + 2 is the upper bound of the loop. The count really written is given to
                // KeyModifyEnd, since the loop may stop one key earlier.
                pCurve.KeyModifyBegin(static_cast<int>(m + 2));
                int lWritten = 0;
                for (int64_t j = 0; j <= m + 1; ++j) {
                    int64_t t = sT + j * lPeriod;
                    // Drops the extra sample when the last key lies exactly on the grid: from 20
                    // to 60 with a period of 10, m is 4 and the sixth time, 70, is not below 70,
                    // so five keys are written.
                    if (!(t < eT + lPeriod)) break;
                    KTime lTime(t);
                    // The host is asked at the time rebuilt from the ticks, the same time the key
                    // stores, so value and key time belong together.
                    double v = pHostCurve.evaluate(MTime(lTime.GetSecondDouble(), MTime::kSeconds));
                    pCurve.KeyGetPtr(lWritten)->Set(lTime, static_cast<float>(v * pScale), KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO,
                                                     0.0f, 0.0f, KFCURVE_WEIGHTED_NONE, kThird, kThird, 0.0f, 0.0f);
                    ++lWritten;
                }
                pCurve.KeyModifyEnd(lWritten);
                if (VynVeskUserParams::Instance().GetBoolParam(kExportApplyCstKeyRed)) {
                    KFCurveFilterConstantKeyReducer lReducer;
                    // Keeping both end keys preserves the curve's time range even when its value
                    // never changes.
                    lReducer.SetKeepFirstAndLastKeys(true);
                    lReducer.Apply(pCurve);
                }
                // The sampled curve is complete; going on would overwrite it with the copied keys.
                return;
            }
            if (mLog) *mLog += (KString("Curve not sampled, it would take ") + KString(static_cast<double>(m + 2)) + " keys: its keys are copied.").ToChars();
        }
    }

    // Key by key.
    bool const lWeighted = pHostCurve.isWeighted();
    double const lTimeRatio = VynVeskUtility::TimeUnitRatio();  // user-interface units per second
    // Turns a tangent's y / x into internal units per second. With 24 interface time units per
    // second and degrees, a slope of 2 becomes 2 * 24 * 0.01745, about 0.838 radians per second; a
    // pScale of 57.2958 then makes it 48 degrees per second.
    double const lSlopeFactor = lTimeRatio * ValuePerUiUnit(pHostCurve);
    // The first begin and end pair gives the curve its full key count, so that KeyGetPtr(j) and
    // the weight call on key j + 1 refer to existing keys. The second begin brackets the actual
    // writing.
    pCurve.KeyModifyBegin(static_cast<int>(lCount));
    pCurve.KeyModifyEnd(static_cast<int>(lCount));
    pCurve.KeyModifyBegin();
    // These live outside the loop on purpose: a case that does not assign one of them carries over
    // the value of the previous key.
    unsigned lInterpolation = 0, lMode = 0;
    double lRight = 0.0, lRightWeight = 0.0, lNextLeftWeight = 0.0;
    for (size_t j = 0; j < lCount; ++j) {
        unsigned const i = lKeys[j];
        bool const lLast = j + 1 == lCount;
        double const dt = lLast ? 0.0 : lTimes[j + 1] - lTimes[j];
        int lOut = pHostCurve.outTangentType(i);
        // A tangent the host cannot give, or one that is not finite, becomes (1, 0), which is a
        // flat tangent, so no NaN reaches the slopes.
        auto Tangent = [&](bool pIn, unsigned pKey, double& pX, double& pY) {
            pX = 0.0;
            pY = 0.0;
            if (!pHostCurve.getTangent(pKey, pX, pY, pIn) || !std::isfinite(pX) || !std::isfinite(pY)) {
                pX = 1.0;
                pY = 0.0;
            }
        };
        switch (lOut) {
        // Nothing is assigned, so the key takes over the interpolation, mode and slope of the key
        // before it; a first key has the zeros set above the loop.
        case MFnAnimCurve::kTangentGlobal: break;
        case MFnAnimCurve::kTangentFixed: {
            double x, y;
            Tangent(false, i, x, y);
            // For a curve with a single host key the slope is then y itself instead of the 0 given
            // to vertical tangents below.
            if (n == 1 && std::fabs(x) <= kEpsilon) x = 1.0;
            lInterpolation = KFCURVE_INTERPOLATION_CUBIC;
            // Locked tangents share one direction on both sides of the key; unlocked ones need the
            // break mode so that the left and right slopes can differ.
            lMode = pHostCurve.tangentsLocked(i) ? KFCURVE_TANGEANT_USER : KFCURVE_TANGEANT_BREAK;
            lRight = std::fabs(x) > kEpsilon ? y / x * lSlopeFactor : 0.0;
            if (lWeighted) {
                // The weight: the tangent's length in seconds over a third of the segment.
                if (lLast) lRightWeight = 0.33;
                else if (dt > 0.0) lRightWeight = (x / lTimeRatio) / (3.0 * dt);
            }
            break;
        }
        case MFnAnimCurve::kTangentLinear:
            lInterpolation = KFCURVE_INTERPOLATION_LINEAR;
            lMode = KFCURVE_TANGEANT_AUTO;
            lRight = 0.0;
            break;
        case MFnAnimCurve::kTangentFlat:
            lInterpolation = KFCURVE_INTERPOLATION_CUBIC;
            lMode = KFCURVE_TANGEANT_USER;
            lRight = 0.0;
            break;
        // No slope is computed here: the automatic tangents are set in the pass after the loop,
        // once the neighbouring keys exist.
        case MFnAnimCurve::kTangentSmooth:
            lInterpolation = KFCURVE_INTERPOLATION_CUBIC;
            lMode = KFCURVE_TANGEANT_AUTO;
            break;
        case MFnAnimCurve::kTangentStep:
            lInterpolation = KFCURVE_INTERPOLATION_CONSTANT;
            lMode = KFCURVE_TANGEANT_AUTO;
            lRight = 0.0;
            break;
        case MFnAnimCurve::kTangentClamped: {
            // The last key has no next value, so its own negation stands in. It then counts as
            // equal only near zero: 0.0 gives linear, while 5.0 is compared with -5.0 and gives
            // cubic.
            double lNext = lLast ? -lValues[j] : lValues[j + 1];
            lInterpolation = std::fabs(lValues[j] - lNext) < lThreshold ? KFCURVE_INTERPOLATION_LINEAR : KFCURVE_INTERPOLATION_CUBIC;
            lMode = KFCURVE_TANGEANT_USER;
            double x, y;
            Tangent(false, i, x, y);
            if (n == 1 && std::fabs(x) <= kEpsilon) x = 1.0;
            lRight = std::fabs(x) > kEpsilon ? y / x * lSlopeFactor : 0.0;
            break;
        }
        default:
            lInterpolation = KFCURVE_INTERPOLATION_CUBIC;
            lMode = 0;
            lRight = 0.0;
            break;
        }
        double lNextLeft = 0.0;
        // Each toolkit key stores its own right slope and the left slope of the following key, so
        // the in tangent is read from the next host key here.
        if (!lLast) {
            double x, y;
            Tangent(true, lKeys[j + 1], x, y);
            // Guards the division; a vertical in tangent yields y as its slope.
            if (std::fabs(x) <= kEpsilon) x = 1.0;
            lNextLeft = y / x * lSlopeFactor;
            // With 24 interface units per second, an x of 24 is one second; over a segment of one
            // second that gives 1 / 3, the neutral weight. An x of 12 would give about 0.167.
            if (lWeighted && dt > 0.0) lNextLeftWeight = (x / lTimeRatio) / (3.0 * dt);
        } else {
            lNextLeftWeight = 0.33;
        }
        KTime lTime;
        lTime.SetSecondDouble(lTimes[j]);
        // Value and both slopes take the same pScale; scaling only the value would change the
        // curve's shape between keys.
        pCurve.KeyGetPtr(static_cast<int>(j))
            ->Set(lTime, static_cast<float>(lValues[j] * pScale), lInterpolation, lMode, static_cast<float>(lRight * pScale),
                  static_cast<float>(lNextLeft * pScale), KFCURVE_WEIGHTED_NONE, kThird, kThird, 0.0f, 0.0f);
        // Must follow Set, which writes the key as unweighted with the neutral weights.
        if (lWeighted) {
            // A segment without duration has no weight to give.
            if (lLast || dt > 0.0) pCurve.KeySetRightTangeantWeight(static_cast<int>(j), static_cast<float>(lRightWeight));
            if (!lLast && dt > 0.0) pCurve.KeySetLeftTangeantWeight(static_cast<int>(j + 1), static_cast<float>(lNextLeftWeight));
        }
    }
    pCurve.KeyModifyEnd();
    // Runs after the loop because an automatic tangent depends on the keys on both sides.
    for (int j = 0; j < pCurve.KeyGetCount(); ++j) {
        KFCurveKey* k = pCurve.KeyGetPtr(j);
        // Linear and constant keys also carry the automatic mode, so the interpolation has to be
        // tested as well to leave them alone.
        if (k->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC && (k->GetTangeantMode() & KFCURVE_TANGEANT_AUTO)) {
            pCurve.KeySetLeftAuto(j, 0.0f);
            pCurve.KeySetRightAuto(j, 0.0f);
        }
    }
    // Comes last because it may remove keys, while everything above relies on key j of the curve
    // matching entry j of lKeys.
    if (VynVeskUserParams::Instance().GetBoolParam(kExportApplyCstKeyRed)) {
        KFCurveFilterConstantKeyReducer lReducer;
        lReducer.SetKeepFirstAndLastKeys(true);
        lReducer.Apply(pCurve);
    }
}

void VynVeskExport::SetFCurve(MFnTransform const& pTransform, char const* pAttribute, KFCurveNode& pCurveNode, char const* pChannel,
                              char const* pComponent, bool pResample, double pScale) {
    MStatus s;
    MPlug lPlug = pTransform.findPlug(pAttribute, &s);
    if (!s) return;
    // Attaching to the plug fails when no animation curve drives it. This is how unanimated
    // attributes are passed over, leaving the target curve as it was.
    MFnAnimCurve lCurve(lPlug, &s);
    if (!s) return;
    // The search goes channel first, then component, because names such as "X" occur under T, R
    // and S alike.
    KFCurveNode* lChannel = pCurveNode.FindRecursive(pChannel);
    KFCurveNode* lComponent = lChannel ? lChannel->FindRecursive(pComponent) : nullptr;
    KFCurve* lTarget = lComponent ? lComponent->FCurveGet() : nullptr;
    if (lTarget) SetFCurve(lCurve, *lTarget, pResample, pScale);
}

// Copies each axis on its own. Rotations are only turned from radians into degrees, so pi / 2
// becomes 90, and the host's rotation order is not taken into account; SetRotationFCurve does
// that.
void VynVeskExport::ConvertVeskCurve(MFnTransform& pTransform, KFCurveNode& pCurveNode, bool pResample) {
    struct Row {
        char const* mAttribute;
        char const* mChannel;
        char const* mComponent;
        double mScale;
    } const kRows[] = {
        {"translateX", "T", "X", 1.0}, {"translateY", "T", "Y", 1.0}, {"translateZ", "T", "Z", 1.0},
        {"scaleX", "S", "X", 1.0},     {"scaleY", "S", "Y", 1.0},     {"scaleZ", "S", "Z", 1.0},
        {"rotateX", "R", "X", 57.29577951308232}, {"rotateY", "R", "Y", 57.29577951308232}, {"rotateZ", "R", "Z", 57.29577951308232},
    };
    for (Row const& r : kRows) SetFCurve(pTransform, r.mAttribute, pCurveNode, r.mChannel, r.mComponent, pResample, r.mScale);
}

}  // namespace vynsdk_400

namespace vynsdk_400 {

// Changing the rotation order mixes the three angles: a key on one axis can alter all three
// results. The axes are therefore evaluated at common times and converted as one rotation, and
// their keys are not copied separately.
void VynVeskExport::SetRotationFCurve(MFnTransform const& pTransform, KFCurveNode& pCurveNode, MEulerRotation::RotationOrder pOrder) {
    char const* const kAttributes[3] = {"rotateX", "rotateY", "rotateZ"};
    char const* const kComponents[3] = {"X", "Y", "Z"};
    MPlug lPlugs[3];
    MFnAnimCurve lHost[3];
    bool lAnimated[3] = {false, false, false};
    KFCurve* lCurves[3] = {nullptr, nullptr, nullptr};
    double lStart = 0.0, lEnd = 0.0;
    bool lAny = false;
    for (int c = 0; c < 3; ++c) {
        MStatus s;
        lPlugs[c] = pTransform.findPlug(kAttributes[c], &s);
        if (s) lHost[c] = MFnAnimCurve(lPlugs[c], &s);
        KFCurveNode* lComponent = pCurveNode.FindRecursive(kComponents[c]);
        lCurves[c] = lComponent ? lComponent->FCurveGet() : nullptr;
        // All three target curves are looked up before any is modified, so leaving here never
        // produces a half-written rotation.
        if (!lCurves[c]) {
            if (mLog) *mLog += (KString("Rotation not sampled: the curve node has no ") + kComponents[c] + " curve").ToChars();
            return;
        }
        // Holds a failure from either the plug lookup or the curve attachment; the axis then
        // counts as not animated and contributes a constant.
        if (!s) continue;
        unsigned n = lHost[c].numKeys(&s);
        if (!s || n == 0) continue;
        MStatus a, b;
        double t0 = lHost[c].time(0, &a).as(MTime::kSeconds);
        double t1 = lHost[c].time(n - 1, &b).as(MTime::kSeconds);
        if (!a || !b || !std::isfinite(t0) || !std::isfinite(t1)) {
            if (mLog) *mLog += (KString("Rotation curve skipped, the host could not read its keys: ") + kAttributes[c]).ToChars();
            continue;
        }
        lAnimated[c] = true;
        // Widens the range to the union of the animated axes: X keyed from 0 to 2 seconds and Y
        // from 1 to 5 gives 0 to 5.
        if (!lAny || t0 < lStart) lStart = t0;
        if (!lAny || t1 > lEnd) lEnd = t1;
        lAny = true;
    }
    if (!lAny) return;

    double lRate = VynVeskUserParams::Instance().GetResamplingRate(false);
    // Written as a negation so that NaN is refused too, before the rate is used as a divisor.
    if (!(lRate > 0.0) || !std::isfinite(lRate)) return;
    int64_t const lPeriod = static_cast<int64_t>(std::llround(static_cast<double>(kTicksPerSecond) / lRate));
    if (lPeriod <= 0) return;
    KTime lFirst, lLast;
    lFirst.SetSecondDouble(lStart);
    lLast.SetSecondDouble(lEnd);
    // The count is worked out once, in ticks.
    int64_t const sT = lFirst.Get() / lPeriod * lPeriod;
    int64_t const eT = lLast.Get();
    // Same grid arithmetic as the sampling in SetFCurve, with up to m + 2 keys per curve.
    int64_t const m = (eT - sT) / lPeriod;
    if (m <= 0) return;
    // There is no fallback to copied keys here, since keys of single axes cannot express the
    // change of order; the target curves stay untouched.
    if (m + 2 > kMaxSamples) {
        if (mLog) *mLog += (KString("Rotation not sampled, it would take ") + KString(static_cast<double>(m + 2)) + " keys per curve.").ToChars();
        return;
    }

    // A channel without curve keeps its plug's value (radians).
    double lStatic[3] = {0.0, 0.0, 0.0};
    // An axis whose plug was not found keeps 0.
    for (int c = 0; c < 3; ++c)
        if (!lAnimated[c] && !lPlugs[c].isNull()) lPlugs[c].getValue(lStatic[c]);
    for (KFCurve* k : lCurves) k->KeyModifyBegin(static_cast<int>(m + 2));
    int lWritten = 0;
    for (int64_t j = 0; j <= m + 1; ++j) {
        int64_t t = sT + j * lPeriod;
        // Leaves out the sample one full period past the end when the last key falls on the grid.
        if (!(t < eT + lPeriod)) break;
        KTime lTime(t);
        MTime lAt(lTime.GetSecondDouble(), MTime::kSeconds);
        double v[3];
        for (int c = 0; c < 3; ++c) {
            v[c] = lStatic[c];
            if (lAnimated[c]) {
                MStatus s;
                double e = lHost[c].evaluate(lAt, &s);
                if (s && std::isfinite(e)) v[c] = e;
            }
        }
        // The angles must still be radians at this point; degrees are produced only when the keys
        // are written.
        MEulerRotation lXyz = MEulerRotation(v[0], v[1], v[2], pOrder).reorder(MEulerRotation::kXYZ);
        double const lOut[3] = {lXyz.x, lXyz.y, lXyz.z};
        // The three curves receive the same time at the same index, so each set of X, Y and Z keys
        // describes one orientation.
        for (int c = 0; c < 3; ++c)
            lCurves[c]->KeyGetPtr(lWritten)->Set(lTime, static_cast<float>(lOut[c] * 57.29577951308232), KFCURVE_INTERPOLATION_CUBIC,
                                                 KFCURVE_TANGEANT_AUTO, 0.0f, 0.0f, KFCURVE_WEIGHTED_NONE, kThird, kThird, 0.0f, 0.0f);
        ++lWritten;
    }
    // All three end with the same count. No key reduction follows, unlike in SetFCurve, so their
    // keys stay aligned.
    for (KFCurve* k : lCurves) k->KeyModifyEnd(lWritten);
}

}  // namespace vynsdk_400
