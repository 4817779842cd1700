// Tangents of a curve's keys: derivatives from the flags and data words,
// automatic-tangent parameters, weights, velocities, Bezier handles and the
// removal of a key that keeps its successor's incoming tangent.
#include <cmath>

#include "curves/kfcurve.h"
#include "curves/kfcurveglobal.h"
#include "curves/kfcurvetangeantconversion.h"

namespace {

// The interpolation held by a key describes the segment that leaves it towards the next key, so
// callers below often test the predecessor rather than the key itself.
bool IsCubic(KFCurveKey const* pKey) { return pKey->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC; }
// These two tests compare the whole mode, so a TCB key is neither auto nor user and has to be
// handled on its own wherever modes are told apart.
bool IsAutoMode(unsigned int pMode) { return pMode == KFCURVE_TANGEANT_AUTO || pMode == KFCURVE_TANGEANT_AUTO_BREAK; }
bool IsUserMode(unsigned int pMode) { return pMode == KFCURVE_TANGEANT_USER || pMode == KFCURVE_TANGEANT_BREAK; }

// The times are subtracted as KTime and only the gap is narrowed to float, so keys that lie far
// from time zero keep a precise spacing.
float Seconds(KTime pFrom, KTime pTo) { return (float)(pTo - pFrom).GetSecondDouble(); }

}  // namespace

// ---------------------------------------------------------------- chords and TCB

float KFCurve::SlopeToPrevious(int pIndex) const {
    // The first key has no chord behind it and gets 0. Otherwise the result is value per second:
    // values 2 and 8 placed 2 seconds apart give 3.
    if (pIndex <= 0 || pIndex >= mKeyCount) return 0.0f;
    KFCurveKey const* lPrev = KeyGetPtr(pIndex - 1);
    KFCurveKey const* lKey = KeyGetPtr(pIndex);
    return (lKey->GetValue() - lPrev->GetValue()) / Seconds(lPrev->GetTime(), lKey->GetTime());
}

float KFCurve::SlopeToNext(int pIndex) const {
    if (pIndex < 0 || pIndex >= mKeyCount - 1) return 0.0f;
    KFCurveKey const* lKey = KeyGetPtr(pIndex);
    KFCurveKey const* lNext = KeyGetPtr(pIndex + 1);
    return (lNext->GetValue() - lKey->GetValue()) / Seconds(lKey->GetTime(), lNext->GetTime());
}

// The chords come from the key at pIndex but tension, continuity and bias come from pTcb, which
// need not be the same key: KeyGetLeftDerivative passes the predecessor for a break key. With all
// three at 0 the result is the mean of both chords, so slopes 2 and 4 give 3.
float KFCurve::TCBIncoming(int pIndex, KFCurveKey const& pTcb) const {
    float lT = pTcb.GetDataFloat(KFCURVEKEY_TCB_TENSION);
    float lC = pTcb.GetDataFloat(KFCURVEKEY_TCB_CONTINUITY);
    float lB = pTcb.GetDataFloat(KFCURVEKEY_TCB_BIAS);
    float lPrev = (1.0f + lB) * (1.0f - lC) * SlopeToPrevious(pIndex);
    // The last key has only one chord, so the 0.5 is dropped and that chord counts in full; a
    // slope of 2 with zero parameters stays 2 instead of becoming 1.
    if (pIndex >= mKeyCount - 1) return (1.0f - lT) * lPrev;
    float lNext = (1.0f + lC) * (1.0f - lB) * SlopeToNext(pIndex);
    return (1.0f - lT) * 0.5f * (lPrev + lNext);
}

// Mirrors TCBIncoming with the continuity signs swapped, so both sides agree when continuity is 0
// and split otherwise. With chords 2 and 4, continuity 1 and the rest 0, the incoming side is 4
// and the outgoing side is 2.
float KFCurve::TCBOutgoing(int pIndex, KFCurveKey const& pTcb) const {
    float lT = pTcb.GetDataFloat(KFCURVEKEY_TCB_TENSION);
    float lC = pTcb.GetDataFloat(KFCURVEKEY_TCB_CONTINUITY);
    float lB = pTcb.GetDataFloat(KFCURVEKEY_TCB_BIAS);
    float lNext = (1.0f - lC) * (1.0f - lB) * SlopeToNext(pIndex);
    if (pIndex <= 0) return (1.0f - lT) * lNext;
    float lPrev = (1.0f + lB) * (1.0f + lC) * SlopeToPrevious(pIndex);
    return (1.0f - lT) * 0.5f * (lPrev + lNext);
}

// The four wrappers share one pattern: the helper works in double, writes its result through the
// first argument and gets the curve and index, and the result is narrowed to float.
float KFCurve::LeftAutoToDerivative(int pIndex, float pAuto) {
    double lOut, lIn = pAuto;
    KFCURVE_ComputeLeftBezierFromAutoForKey(lOut, lIn, this, pIndex);
    return (float)lOut;
}

float KFCurve::RightAutoToDerivative(int pIndex, float pAuto) {
    double lOut, lIn = pAuto;
    KFCURVE_ComputeRightBezierFromAutoForKey(lOut, lIn, this, pIndex);
    return (float)lOut;
}

float KFCurve::LeftDerivativeToAuto(int pIndex, float pDerivative) {
    double lOut, lIn = pDerivative;
    KFCURVE_ComputeLeftAutoFromBezierForKey(lOut, lIn, this, pIndex);
    return (float)lOut;
}

float KFCurve::RightDerivativeToAuto(int pIndex, float pDerivative) {
    double lOut, lIn = pDerivative;
    KFCURVE_ComputeRightAutoFromBezierForKey(lOut, lIn, this, pIndex);
    return (float)lOut;
}

// ---------------------------------------------------------------- derivatives

float KFCurve::KeyGetLeftDerivative(int pIndex) {
    // The segment arriving at a key belongs to its predecessor, so the predecessor's interpolation
    // is checked first. Linear gives the chord and anything else but cubic gives 0. Under a cubic
    // predecessor, the modes of both keys decide how the stored word is read.
    if (pIndex < 0 || pIndex >= mKeyCount) return 0.0f;
    // The first key borrows its right side, just as the last key borrows its left side in
    // KeyGetRightDerivative. The count check keeps a lone key from bouncing between the two
    // methods forever.
    if (pIndex == 0) return mKeyCount > 1 ? KeyGetRightDerivative(0) : 0.0f;
    KFCurveKey const* lPrev = KeyGetPtr(pIndex - 1);
    KFCurveKey const* lKey = KeyGetPtr(pIndex);
    // On the last key KeyGetRightDerivative calls back into this method, so the branches that
    // would ask it for a value return 0 there instead of recursing without end.
    bool lLast = pIndex == mKeyCount - 1;
    unsigned int lPrevInterpolation = lPrev->GetInterpolation();
    if (lPrevInterpolation == KFCURVE_INTERPOLATION_LINEAR) return SlopeToPrevious(pIndex);
    if (lPrevInterpolation != KFCURVE_INTERPOLATION_CUBIC) return 0.0f;

    // One word serves two meanings: it is an automatic parameter in the auto cases below and a
    // plain slope in the user and break cases. KeySetLeftDerivative and KeySetLeftAuto must choose
    // the same meaning when they write it.
    float lStored = lPrev->GetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE);
    unsigned int lPrevMode = lPrev->GetTangeantMode();
    switch (lKey->GetInterpolation()) {
    case KFCURVE_INTERPOLATION_CUBIC: {
        unsigned int lMode = lKey->GetTangeantMode();
        if (IsAutoMode(lMode)) return LeftAutoToDerivative(pIndex, lStored);
        if (lMode == KFCURVE_TANGEANT_TCB) {
            // In this mode the incoming side simply copies the outgoing one, so continuity can't
            // split the tangent.
            if (gsTCB4051EvalMode) return lLast ? 0.0f : KeyGetRightDerivative(pIndex);
            return TCBIncoming(pIndex, *lKey);
        }
        if (lMode == KFCURVE_TANGEANT_USER) {
            // After a TCB predecessor the stored word is not used. The key's own right slope
            // stands in for it, which suits a user key because its two sides are kept equal.
            if (lPrevMode == KFCURVE_TANGEANT_TCB) return lLast ? 0.0f : lKey->GetDataFloat(KFCURVEKEY_RIGHT_SLOPE);
            return lStored;
        }
        if (lMode == KFCURVE_TANGEANT_BREAK) {
            // The parameters are the predecessor's, while the chords are still the ones around
            // this key.
            if (lPrevMode == KFCURVE_TANGEANT_TCB) return TCBIncoming(pIndex, *lPrev);
            return lStored;
        }
        return 0.0f;
    }
    // A linear key's own tangent mode is not consulted; the predecessor's mode alone tells what
    // the stored word holds.
    case KFCURVE_INTERPOLATION_LINEAR:
        if (IsAutoMode(lPrevMode)) return LeftAutoToDerivative(pIndex, lStored);
        // The right derivative of a linear key is its chord to the next key, so the curve arrives
        // in line with the straight segment that follows.
        if (lPrevMode == KFCURVE_TANGEANT_TCB) return lLast ? 0.0f : KeyGetRightDerivative(pIndex);
        if (IsUserMode(lPrevMode)) return lStored;
        return 0.0f;
    // Handled like a linear key, except that a TCB predecessor falls through to 0.
    case KFCURVE_INTERPOLATION_CONSTANT:
        if (IsAutoMode(lPrevMode)) return LeftAutoToDerivative(pIndex, lStored);
        if (IsUserMode(lPrevMode)) return lStored;
        return 0.0f;
    default: return 0.0f;
    }
}

float KFCurve::KeyGetRightDerivative(int pIndex) {
    // The outgoing segment belongs to the key itself, so no neighbour's mode matters here.
    // Constant interpolation ends in the default branch and gives 0.
    if (pIndex < 0 || pIndex >= mKeyCount) return 0.0f;
    if (pIndex == mKeyCount - 1) return mKeyCount > 1 ? KeyGetLeftDerivative(pIndex) : 0.0f;
    KFCurveKey const* lKey = KeyGetPtr(pIndex);
    switch (lKey->GetInterpolation()) {
    case KFCURVE_INTERPOLATION_LINEAR: return SlopeToNext(pIndex);
    case KFCURVE_INTERPOLATION_CUBIC: {
        unsigned int lMode = lKey->GetTangeantMode();
        if (IsAutoMode(lMode)) return RightAutoToDerivative(pIndex, lKey->GetDataFloat(KFCURVEKEY_RIGHT_AUTO));
        if (lMode == KFCURVE_TANGEANT_TCB) return TCBOutgoing(pIndex, *lKey);
        if (IsUserMode(lMode)) return lKey->GetDataFloat(KFCURVEKEY_RIGHT_SLOPE);
        return 0.0f;
    }
    default: return 0.0f;
    }
}

void KFCurve::KeySetLeftDerivative(int pIndex, float pValue) {
    // An index equal to mKeyCount is accepted: it addresses the incoming side of a key that does
    // not exist yet, stored in the last key. With a cubic TCB predecessor none of the branches
    // stores anything, and an unbroken user key takes the value through its right slope instead.
    if (pIndex < 1 || pIndex > mKeyCount) return;
    InvalidateCandidate();
    KFCurveKey* lPrev = KeyGetPtr(pIndex - 1);
    // Null when pIndex is one past the last key; each later use tests for that first.
    KFCurveKey const* lKey = pIndex < mKeyCount ? KeyGetPtr(pIndex) : nullptr;
    bool lKeyCubic = lKey && IsCubic(lKey);
    bool lKeyUser = lKeyCubic && (lKey->GetTangeantMode() & KFCURVE_TANGEANT_USER);
    unsigned int lPrevInterpolation = lPrev->GetInterpolation();
    unsigned int lPrevMode = lPrev->GetTangeantMode();
    // KeyGetLeftDerivative does not read this word under a constant or linear predecessor, so the
    // stored slope leaves its result unchanged.
    if (lPrevInterpolation == KFCURVE_INTERPOLATION_CONSTANT || lPrevInterpolation == KFCURVE_INTERPOLATION_LINEAR) {
        lPrev->SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE, pValue);
    } else if (lPrevInterpolation == KFCURVE_INTERPOLATION_CUBIC && IsAutoMode(lPrevMode)) {
        // The word must match what the getter expects. After an auto predecessor, a user or break
        // key reads it as a slope, while a linear or constant key reads it as an automatic
        // parameter, hence the conversion.
        bool lDirect = !lKey || lKeyUser;
        lPrev->SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE, lDirect ? pValue : LeftDerivativeToAuto(pIndex, pValue));
    } else if (lPrevInterpolation == KFCURVE_INTERPOLATION_CUBIC && IsUserMode(lPrevMode)) {
        // After a user or break predecessor, a linear or constant key reads the word as a plain
        // slope, so here non-cubic keys are stored directly too and only cubic keys outside the
        // user modes need the conversion.
        bool lDirect = !lKey || !lKeyCubic || lKeyUser;
        lPrev->SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE, lDirect ? pValue : LeftDerivativeToAuto(pIndex, pValue));
    }
    // An unbroken user key keeps its two sides equal.
    if (lKeyCubic && lKey->GetTangeantMode() == KFCURVE_TANGEANT_USER) KeySetRightDerivative(pIndex, pValue);
    // The event names the key whose tangent was set, although the word that changed lives in the
    // key before it.
    CallbackAddEvent(KFCURVEEVENT_KEY, pIndex);
}

void KFCurve::KeySetRightDerivative(int pIndex, float pValue) {
    // The last key is refused because no segment leaves it. A key that is not cubic, or is in TCB
    // mode, stores nothing, yet the event is still sent.
    if (pIndex < 0 || pIndex >= mKeyCount - 1) return;
    InvalidateCandidate();
    KFCurveKey* lKey = KeyGetPtr(pIndex);
    if (IsCubic(lKey)) {
        unsigned int lMode = lKey->GetTangeantMode();
        // Stores the inverse of what KeyGetRightDerivative will compute, so reading the slope back
        // goes through the opposite conversion.
        if (IsAutoMode(lMode)) lKey->SetDataFloat(KFCURVEKEY_RIGHT_AUTO, RightDerivativeToAuto(pIndex, pValue));
        else if (IsUserMode(lMode)) lKey->SetDataFloat(KFCURVEKEY_RIGHT_SLOPE, pValue);
    }
    CallbackAddEvent(KFCURVEEVENT_KEY, pIndex);
}

// ---------------------------------------------------------------- auto parameters

float KFCurve::KeyGetLeftAuto(int pIndex) {
    if (pIndex < 0 || pIndex >= mKeyCount) return 0.0f;
    // With no predecessor to hold a left parameter, the first key reports its own right one if it
    // is cubic and auto.
    if (pIndex == 0) {
        KFCurveKey const* lFirst = KeyGetPtr(0);
        return IsCubic(lFirst) && IsAutoMode(lFirst->GetTangeantMode()) ? lFirst->GetDataFloat(KFCURVEKEY_RIGHT_AUTO)
                                                                         : 0.0f;
    }
    KFCurveKey const* lPrev = KeyGetPtr(pIndex - 1);
    KFCurveKey const* lKey = KeyGetPtr(pIndex);
    if (lPrev->GetInterpolation() == KFCURVE_INTERPOLATION_CONSTANT) return 0.0f;
    if (lPrev->GetInterpolation() == KFCURVE_INTERPOLATION_LINEAR) return 100.0f;
    // An auto key's parameter is returned as stored. For other keys it is derived from the current
    // derivative, so it follows changes to the neighbouring keys wherever that derivative does.
    if (IsCubic(lKey) && IsAutoMode(lKey->GetTangeantMode())) return lPrev->GetDataFloat(KFCURVEKEY_NEXT_LEFT_AUTO);
    return LeftDerivativeToAuto(pIndex, KeyGetLeftDerivative(pIndex));
}

float KFCurve::KeyGetRightAuto(int pIndex) {
    if (pIndex < 0 || pIndex >= mKeyCount) return 0.0f;
    KFCurveKey const* lKey = KeyGetPtr(pIndex);
    // Tested before the last-key check, so a last key in an auto mode still reports its stored
    // parameter even though no segment leaves it.
    if (IsCubic(lKey) && IsAutoMode(lKey->GetTangeantMode())) return lKey->GetDataFloat(KFCURVEKEY_RIGHT_AUTO);
    if (pIndex == mKeyCount - 1) return 0.0f;
    return RightDerivativeToAuto(pIndex, KeyGetRightDerivative(pIndex));
}

void KFCurve::KeySetLeftAuto(int pIndex, float pValue) {
    // Counterpart of KeySetLeftDerivative with the same index range and the same shared word; the
    // cases that store directly and those that convert are largely swapped, because the input is
    // now a parameter.
    if (pIndex < 1 || pIndex > mKeyCount) return;
    InvalidateCandidate();
    KFCurveKey* lPrev = KeyGetPtr(pIndex - 1);
    KFCurveKey const* lKey = pIndex < mKeyCount ? KeyGetPtr(pIndex) : nullptr;
    bool lKeyCubic = lKey && IsCubic(lKey);
    bool lKeyAuto = lKeyCubic && (lKey->GetTangeantMode() & KFCURVE_TANGEANT_AUTO);
    unsigned int lPrevInterpolation = lPrev->GetInterpolation();
    unsigned int lPrevMode = lPrev->GetTangeantMode();
    if (lPrevInterpolation == KFCURVE_INTERPOLATION_CONSTANT || lPrevInterpolation == KFCURVE_INTERPOLATION_LINEAR) {
        lPrev->SetDataFloat(KFCURVEKEY_NEXT_LEFT_AUTO, pValue);
    } else if (lPrevInterpolation == KFCURVE_INTERPOLATION_CUBIC && IsAutoMode(lPrevMode)) {
        // A user or break key would read the word as a slope, so only for such cubic keys is the
        // parameter converted.
        bool lDirect = !lKey || !lKeyCubic || lKeyAuto;
        lPrev->SetDataFloat(KFCURVEKEY_NEXT_LEFT_AUTO, lDirect ? pValue : LeftAutoToDerivative(pIndex, pValue));
    } else if (lPrevInterpolation == KFCURVE_INTERPOLATION_CUBIC && IsUserMode(lPrevMode)) {
        // Here a linear or constant key also reads a slope, so only an auto key, or a missing one,
        // takes the parameter unchanged.
        bool lDirect = !lKey || lKeyAuto;
        lPrev->SetDataFloat(KFCURVEKEY_NEXT_LEFT_AUTO, lDirect ? pValue : LeftAutoToDerivative(pIndex, pValue));
    }
    // Keeps both sides of an unbroken user key in step; KeySetRightAuto does its own conversion to
    // a slope for the right side.
    if (lKeyCubic && lKey->GetTangeantMode() == KFCURVE_TANGEANT_USER) KeySetRightAuto(pIndex, pValue);
    CallbackAddEvent(KFCURVEEVENT_KEY, pIndex);
}

void KFCurve::KeySetRightAuto(int pIndex, float pValue) {
    InvalidateCandidate();
    if (pIndex >= 0 && pIndex < mKeyCount) {
        KFCurveKey* lKey = KeyGetPtr(pIndex);
        unsigned int lMode = lKey->GetTangeantMode();
        if (IsCubic(lKey) && pIndex < mKeyCount - 1) {
            // User and break keys hold slopes, so the parameter is converted before it is stored.
            if (IsUserMode(lMode)) lKey->SetDataFloat(KFCURVEKEY_RIGHT_SLOPE, RightAutoToDerivative(pIndex, pValue));
            else if (IsAutoMode(lMode)) lKey->SetDataFloat(KFCURVEKEY_RIGHT_AUTO, pValue);
        } else if (IsCubic(lKey) && IsAutoMode(lMode)) {
            // Reached only for the last key. The parameter is kept there because KeyGetRightAuto
            // and KeyGetLeftAuto's first-key case can read it back.
            lKey->SetDataFloat(KFCURVEKEY_RIGHT_AUTO, pValue);
        }
    }
    CallbackAddEvent(KFCURVEEVENT_KEY, pIndex);
}

void KFCurve::KeyIncLeftDerivative(int pIndex, float pInc) {
    // Adds to the stored word without any conversion, and only under a cubic user or break
    // predecessor; otherwise just the event is sent. The right side is not touched, even on an
    // unbroken user key.
    if (pIndex < 1 || pIndex > mKeyCount) return;
    InvalidateCandidate();
    KFCurveKey* lPrev = KeyGetPtr(pIndex - 1);
    if (IsCubic(lPrev) && IsUserMode(lPrev->GetTangeantMode()))
        lPrev->SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE, lPrev->GetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE) + pInc);
    CallbackAddEvent(KFCURVEEVENT_KEY, pIndex);
}

void KFCurve::KeyIncRightDerivative(int pIndex, float pInc) {
    // Works like KeyIncLeftDerivative on the key's own right slope, and leaves the left side
    // alone.
    if (pIndex < 0 || pIndex >= mKeyCount - 1) return;
    InvalidateCandidate();
    KFCurveKey* lKey = KeyGetPtr(pIndex);
    if (IsCubic(lKey) && IsUserMode(lKey->GetTangeantMode()))
        lKey->SetDataFloat(KFCURVEKEY_RIGHT_SLOPE, lKey->GetDataFloat(KFCURVEKEY_RIGHT_SLOPE) + pInc);
    CallbackAddEvent(KFCURVEEVENT_KEY, pIndex);
}

void KFCurve::KeyMultDerivative(int pIndex, float pMultValue) {
    if (pIndex < 0 || pIndex >= mKeyCount) return;
    // Keys without the user or break bit are left as they are, and no event is sent for them.
    if (!(KeyGetPtr(pIndex)->GetTangeantMode() & (KFCURVE_TANGEANT_USER | KFCURVE_GENERIC_BREAK))) return;
    // Both sides are read before either changes: on an unbroken key one
    // side's store also moves the other.
    float lRight = KeyGetRightDerivative(pIndex);
    // On an unbroken key with slope 2 on both sides and a factor of 3, the right side becomes 6,
    // then storing 6 on the left writes 6 to the right once more. Reading the left after the first
    // store could pick up a slope that was already scaled.
    float lLeft = KeyGetLeftDerivative(pIndex);
    KeySetRightDerivative(pIndex, pMultValue * lRight);
    KeySetLeftDerivative(pIndex, pMultValue * lLeft);
}

// ---------------------------------------------------------------- tangent records

KFCurveTangeantInfo KFCurve::KeyGetLeftDerivativeInfo(int pIndex) {
    // Records the tangent both as a slope and as an automatic parameter, so that
    // KeySetLeftDerivativeInfo can pick the form that fits the key's mode when it is written back.
    // Weight and velocity hold the defaults when their flags are off.
    KFCurveTangeantInfo lInfo;
    lInfo.mDerivative = KeyGetLeftDerivative(pIndex);
    lInfo.mWeight = KeyGetLeftTangeantWeight(pIndex);
    lInfo.mWeighted = KeyIsLeftTangeantWeighted(pIndex);
    lInfo.mVelocity = KeyGetLeftTangeantVelocity(pIndex);
    lInfo.mHasVelocity = KeyIsLeftTangeantVelocity(pIndex);
    lInfo.mAuto = KeyGetLeftAuto(pIndex);
    return lInfo;
}

KFCurveTangeantInfo KFCurve::KeyGetRightDerivativeInfo(int pIndex) {
    KFCurveTangeantInfo lInfo;
    lInfo.mDerivative = KeyGetRightDerivative(pIndex);
    lInfo.mWeight = KeyGetRightTangeantWeight(pIndex);
    lInfo.mWeighted = KeyIsRightTangeantWeighted(pIndex);
    lInfo.mVelocity = KeyGetRightTangeantVelocity(pIndex);
    lInfo.mHasVelocity = KeyIsRightTangeantVelocity(pIndex);
    lInfo.mAuto = KeyGetRightAuto(pIndex);
    return lInfo;
}

void KFCurve::KeySetLeftDerivativeInfo(int pIndex, KFCurveTangeantInfo pValue) {
    // Stricter than KeySetLeftDerivative: one past the last key is refused, because the key itself
    // is needed to find the mode.
    if (pIndex < 1 || pIndex > mKeyCount - 1) return;
    // The order matters: storing a weight also switches the weighted flag on, so the mode call
    // must follow to switch it off again for an unweighted record. The velocity pair works the
    // same way.
    KeySetLeftTangeantWeight(pIndex, pValue.mWeight);
    KeySetLeftTangeantWeightedMode(pIndex, pValue.mWeighted);
    KeySetLeftTangeantVelocity(pIndex, pValue.mVelocity);
    KeySetLeftTangeantVelocityMode(pIndex, pValue.mHasVelocity);
    // The side's governing mode: the key's own when it is cubic, else its predecessor's.
    KFCurveKey const* lKey = KeyGetPtr(pIndex);
    unsigned int lMode = IsCubic(lKey) ? lKey->GetTangeantMode() : KeyGetPtr(pIndex - 1)->GetTangeantMode();
    // Only one of the two recorded forms is written, because both setters end up in the same word.
    if (lMode & KFCURVE_TANGEANT_AUTO) KeySetLeftAuto(pIndex, pValue.mAuto);
    else KeySetLeftDerivative(pIndex, pValue.mDerivative);
}

void KFCurve::KeySetRightDerivativeInfo(int pIndex, KFCurveTangeantInfo pValue) {
    if (pIndex < 0 || pIndex > mKeyCount - 1) return;
    KFCurveKey* lKey = KeyGetPtr(pIndex);
    bool lAuto = IsCubic(lKey) && (lKey->GetTangeantMode() & KFCURVE_TANGEANT_AUTO);
    // The last key has no outgoing weight, velocity or slope to set, so only an automatic
    // parameter is kept, and it is written without an event.
    if (pIndex == mKeyCount - 1) {
        if (lAuto) lKey->SetDataFloat(KFCURVEKEY_RIGHT_AUTO, pValue.mAuto);
        return;
    }
    // As on the left side, each value is stored before its flag is set, because storing turns the
    // flag on.
    KeySetRightTangeantWeight(pIndex, pValue.mWeight);
    KeySetRightTangeantWeightedMode(pIndex, pValue.mWeighted);
    KeySetRightTangeantVelocity(pIndex, pValue.mVelocity);
    KeySetRightTangeantVelocityMode(pIndex, pValue.mHasVelocity);
    if (lAuto) KeySetRightAuto(pIndex, pValue.mAuto);
    else KeySetRightDerivative(pIndex, pValue.mDerivative);
}

// ---------------------------------------------------------------- weights and velocities

namespace {

// Right side flags count only on a cubic auto, user or break key.
bool RightSideHas(KFCurveKey const* pKey, unsigned int pBit) {
    return IsCubic(pKey) &&
           (pKey->GetTangeantMode() & (KFCURVE_TANGEANT_AUTO | KFCURVE_TANGEANT_USER | KFCURVE_GENERIC_BREAK)) &&
           (pKey->GetFlags() & pBit);
}

// Weights and velocities are stored alike: the left side of key i in key
// i - 1 (next-left), the right side in key i; one description per side.
struct ExtraSide {
    // Selects the storing key and the index range in SideKey, and how strictly SideIs tests the
    // flag.
    bool mLeft;
    unsigned int mFlag;
    EKFCurveDataIndex mWord;
    // Takes the new bits first and the mask of bits to change second: SideSet passes the flag
    // twice to set it, and SideSetMode passes 0 with the flag to clear it.
    void (KFCurveKey::*mSetMode)(unsigned int, unsigned int);
};

ExtraSide const kLeftWeight = {true, KFCURVE_WEIGHTED_NEXT_LEFT, KFCURVEKEY_NEXT_LEFT_WEIGHT,
                               &KFCurveKey::SetTangeantWeightMode};
ExtraSide const kRightWeight = {false, KFCURVE_WEIGHTED_RIGHT, KFCURVEKEY_RIGHT_WEIGHT,
                                &KFCurveKey::SetTangeantWeightMode};
ExtraSide const kLeftVelocity = {true, KFCURVE_VELOCITY_NEXT_LEFT, KFCURVEKEY_NEXT_LEFT_VELOCITY,
                                 &KFCurveKey::SetTangeantVelocityMode};
ExtraSide const kRightVelocity = {false, KFCURVE_VELOCITY_RIGHT, KFCURVEKEY_RIGHT_VELOCITY,
                                  &KFCurveKey::SetTangeantVelocityMode};

// The key that stores side pSide of key pIndex, or null when that side does
// not exist.
KFCurveKey* SideKey(KFCurve const& pCurve, int pIndex, ExtraSide const& pSide) {
    int lCount = pCurve.KeyGetCount();
    // The left side reaches one index further than the right, since the last key can hold the left
    // data of a key still to come. With 3 keys, the left accepts 1 to 3 and the right accepts 0 to
    // 1.
    if (pSide.mLeft) return pIndex >= 1 && pIndex <= lCount ? pCurve.KeyGetPtr(pIndex - 1) : nullptr;
    return pIndex >= 0 && pIndex < lCount - 1 ? pCurve.KeyGetPtr(pIndex) : nullptr;
}

bool SideIs(KFCurve const& pCurve, int pIndex, ExtraSide const& pSide) {
    KFCurveKey const* lKey = SideKey(pCurve, pIndex, pSide);
    if (!lKey) return false;
    // The left side needs only the flag, whereas the right side also needs a cubic key in a
    // fitting mode.
    return pSide.mLeft ? (lKey->GetFlags() & pSide.mFlag) != 0 : RightSideHas(lKey, pSide.mFlag);
}

float SideGet(KFCurve const& pCurve, int pIndex, ExtraSide const& pSide, float pDefault) {
    // The word is read only when its flag is on. This check also proves that the side exists, so
    // the pointer fetched next is not null.
    if (!SideIs(pCurve, pIndex, pSide)) return pDefault;
    return (float)SideKey(pCurve, pIndex, pSide)->GetDataDouble(pSide.mWord);
}

// Setting a value implies turning the side's flag on. A storing key that is not cubic is left
// unchanged, but the event is sent all the same.
void SideSet(KFCurve& pCurve, int pIndex, ExtraSide const& pSide, float pValue) {
    KFCurveKey* lKey = SideKey(pCurve, pIndex, pSide);
    if (!lKey) return;
    if (IsCubic(lKey)) {
        (lKey->*pSide.mSetMode)(pSide.mFlag, pSide.mFlag);
        lKey->SetDataDouble(pSide.mWord, pValue);
    }
    pCurve.CallbackAddEvent(KFCURVEEVENT_KEY, pIndex);
}

// Changes the flag without writing the value word. Unlike SideSet, it sends no event when the
// storing key is not cubic.
void SideSetMode(KFCurve& pCurve, int pIndex, ExtraSide const& pSide, bool pOn) {
    KFCurveKey* lKey = SideKey(pCurve, pIndex, pSide);
    if (!lKey || !IsCubic(lKey)) return;
    (lKey->*pSide.mSetMode)(pOn ? pSide.mFlag : 0, pSide.mFlag);
    pCurve.CallbackAddEvent(KFCURVEEVENT_KEY, pIndex);
}

}  // namespace

// The weight and velocity methods from here on only choose a description; the range checks, flags
// and events are handled by the Side functions.
bool KFCurve::KeyIsLeftTangeantWeighted(int pIndex) const { return SideIs(*this, pIndex, kLeftWeight); }
bool KFCurve::KeyIsRightTangeantWeighted(int pIndex) const { return SideIs(*this, pIndex, kRightWeight); }
float KFCurve::KeyGetLeftTangeantWeight(int pIndex) const {
    return SideGet(*this, pIndex, kLeftWeight, KFCURVE_DEFAULT_WEIGHT);
}
float KFCurve::KeyGetRightTangeantWeight(int pIndex) const {
    return SideGet(*this, pIndex, kRightWeight, KFCURVE_DEFAULT_WEIGHT);
}
void KFCurve::KeySetLeftTangeantWeight(int pIndex, float pWeight) { SideSet(*this, pIndex, kLeftWeight, pWeight); }
void KFCurve::KeySetRightTangeantWeight(int pIndex, float pWeight) { SideSet(*this, pIndex, kRightWeight, pWeight); }
void KFCurve::KeySetLeftTangeantWeightedMode(int pIndex, bool pWeighted) {
    SideSetMode(*this, pIndex, kLeftWeight, pWeighted);
}
void KFCurve::KeySetRightTangeantWeightedMode(int pIndex, bool pWeighted) {
    SideSetMode(*this, pIndex, kRightWeight, pWeighted);
}

bool KFCurve::KeyIsLeftTangeantVelocity(int pIndex) const { return SideIs(*this, pIndex, kLeftVelocity); }
bool KFCurve::KeyIsRightTangeantVelocity(int pIndex) const { return SideIs(*this, pIndex, kRightVelocity); }
float KFCurve::KeyGetLeftTangeantVelocity(int pIndex) const {
    return SideGet(*this, pIndex, kLeftVelocity, KFCURVE_DEFAULT_VELOCITY);
}
float KFCurve::KeyGetRightTangeantVelocity(int pIndex) const {
    return SideGet(*this, pIndex, kRightVelocity, KFCURVE_DEFAULT_VELOCITY);
}
void KFCurve::KeySetLeftTangeantVelocity(int pIndex, float pVelocity) {
    SideSet(*this, pIndex, kLeftVelocity, pVelocity);
}
void KFCurve::KeySetRightTangeantVelocity(int pIndex, float pVelocity) {
    SideSet(*this, pIndex, kRightVelocity, pVelocity);
}
void KFCurve::KeySetLeftTangeantVelocityMode(int pIndex, bool pVelocity) {
    SideSetMode(*this, pIndex, kLeftVelocity, pVelocity);
}
void KFCurve::KeySetRightTangeantVelocityMode(int pIndex, bool pVelocity) {
    SideSetMode(*this, pIndex, kRightVelocity, pVelocity);
}

// ---------------------------------------------------------------- Bezier handles

float KFCurve::KeyGetRightBezierTangeant(int pIndex) {
    // An index outside the curve is clamped to the nearest end, whose plain value is returned; the
    // last key is treated the same way because nothing leaves it.
    if (mKeyCount == 0) return 0.0f;
    if (mKeyCount == 1) return KeyGetPtr(0)->GetValue();
    if (pIndex >= mKeyCount - 1) return KeyGetPtr(mKeyCount - 1)->GetValue();
    if (pIndex < 0) return KeyGetPtr(0)->GetValue();
    KFCurveKey const* lKey = KeyGetPtr(pIndex);
    switch (lKey->GetInterpolation()) {
    case KFCURVE_INTERPOLATION_CONSTANT: return lKey->GetValue();
    case KFCURVE_INTERPOLATION_LINEAR:
    case KFCURVE_INTERPOLATION_CUBIC: {
        // A cubic Bezier handle lies a third of the way along the segment. A key of value 10 with
        // slope 6 and a gap of 0.5 seconds gives 10 + 3 / 3 = 11. A linear segment uses the same
        // formula with the chord as its slope.
        float lProduct = KeyGetRightDerivative(pIndex) * Seconds(lKey->GetTime(), KeyGetPtr(pIndex + 1)->GetTime());
        return lKey->GetValue() + lProduct / 3.0f;
    }
    default: return 0.0f;
    }
}

float KFCurve::KeyGetLeftBezierTangeant(int pIndex) {
    if (mKeyCount == 0) return 0.0f;
    if (mKeyCount == 1 || pIndex <= 0) return KeyGetPtr(0)->GetValue();
    if (pIndex > mKeyCount - 1) return KeyGetPtr(mKeyCount - 1)->GetValue();
    KFCurveKey const* lPrev = KeyGetPtr(pIndex - 1);
    KFCurveKey const* lKey = KeyGetPtr(pIndex);
    // The predecessor decides here, since it owns the arriving segment.
    switch (lPrev->GetInterpolation()) {
    case KFCURVE_INTERPOLATION_CONSTANT: return lKey->GetValue();
    case KFCURVE_INTERPOLATION_LINEAR:
    case KFCURVE_INTERPOLATION_CUBIC: {
        // The handle lies before the key, so the third is subtracted: value 10, slope 6 and 0.5
        // seconds give 9.
        float lProduct = KeyGetLeftDerivative(pIndex) * Seconds(lPrev->GetTime(), lKey->GetTime());
        return lKey->GetValue() - lProduct / 3.0f;
    }
    default: return 0.0f;
    }
}

void KFCurve::KeySetRightBezierTangeant(int pIndex, float pValue) {
    // Solves the getter's formula for the slope: a handle at 11 on a key of value 10 with a 0.5
    // second gap gives 3 * 1 / 0.5 = 6. KeySetRightDerivative then stores it as the key's mode
    // requires and sends the event.
    if (pIndex < 0 || pIndex >= mKeyCount - 1) return;
    KFCurveKey const* lKey = KeyGetPtr(pIndex);
    float lSeconds = Seconds(lKey->GetTime(), KeyGetPtr(pIndex + 1)->GetTime());
    KeySetRightDerivative(pIndex, 3.0f * (pValue - lKey->GetValue()) / lSeconds);
}

void KFCurve::KeySetLeftBezierTangeant(int pIndex, float pValue) {
    if (pIndex < 1 || pIndex > mKeyCount - 1) return;
    KFCurveKey const* lKey = KeyGetPtr(pIndex);
    float lSeconds = Seconds(KeyGetPtr(pIndex - 1)->GetTime(), lKey->GetTime());
    // The difference is reversed compared with the right side, because this handle precedes the
    // key: a handle at 9 below a value of 10 over 0.5 seconds gives back 6.
    KeySetLeftDerivative(pIndex, 3.0f * (lKey->GetValue() - pValue) / lSeconds);
}

// ---------------------------------------------------------------- removal

int KFCurve::KeyRemove(int pIndex) {
    // Returns 1 for an index outside the curve and 0 after a removal.
    if (pIndex < 0 || pIndex >= mKeyCount) return 1;
    // The value of the last remaining key is copied to mValue before the curve becomes empty.
    if (mKeyCount == 1) mValue = KeyGetPtr(0)->GetValue();
    if (pIndex < mKeyCount - 1) {
        // The successor's left side is stored in the key about to go, so it must be read before
        // the shift. When B is removed from A, B, C, the tangent arriving at C is saved from B and
        // later written into A.
        KFCurveTangeantInfo lInfo = KeyGetLeftDerivativeInfo(pIndex + 1);
        ShiftKeysDown(pIndex);
        // The count drops before the restore: the stale copy left in the old
        // last slot must not serve as a neighbour of the key at pIndex.
        --mKeyCount;
        // The successor now sits at pIndex. If the first key was removed this call does nothing,
        // since the new first key has no predecessor to hold a left side.
        KeySetLeftDerivativeInfo(pIndex, lInfo);
    } else {
        // Nothing follows the last key, so there is no incoming tangent to save.
        --mKeyCount;
    }
    // The event names the key before the gap, which is -1 when the first key was removed.
    CallbackAddEvent(KFCURVEEVENT_KEY, pIndex - 1);
    return 0;
}
