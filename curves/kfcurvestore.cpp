// A curve as a run of fields of the native token file, and the readers of
// every older key version.
#include <cmath>
#include <cstdint>
#include <vector>

#include "curves/kfcurve.h"
#include "kernel/vyn/kvyn.h"

namespace {

// Written with each curve that has keys; the reader picks its rules for older keys by comparing
// against this number's predecessors.
const int kKeyVersion = 4004;

bool IsCubic(KFCurveKey const* pKey) { return pKey->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC; }
// Compares the whole mode, so AUTO_BREAK does not pass as AUTO. Where a single bit is meant, the
// code below tests it with & instead.
bool IsCubicMode(KFCurveKey const* pKey, unsigned int pMode) {
    return IsCubic(pKey) && pKey->GetTangeantMode() == pMode;
}
// In these two modes data[0] is the key's own outgoing slope and data[1] the incoming slope of the
// next key.
bool IsUserLike(KFCurveKey const* pKey) {
    return IsCubicMode(pKey, KFCURVE_TANGEANT_USER) || IsCubicMode(pKey, KFCURVE_TANGEANT_BREAK);
}

char ExtrapolationLetter(unsigned int pMode) {
    switch (pMode) {
    case KFCURVE_EXTRAPOLATION_CONST: return 'C';
    case KFCURVE_EXTRAPOLATION_REPETITION: return 'R';
    case KFCURVE_EXTRAPOLATION_MIRROR_REPETITION: return 'M';
    case KFCURVE_EXTRAPOLATION_KEEP_SLOPE: return 'K';
    default: return '0';
    }
}

// A missing, '0' or unknown letter reads as constant: mode 0 is no
// extrapolation the evaluator knows.
unsigned int ExtrapolationMode(char pLetter) {
    switch (pLetter) {
    case 'K': return KFCURVE_EXTRAPOLATION_KEEP_SLOPE;
    case 'R': return KFCURVE_EXTRAPOLATION_REPETITION;
    case 'M': return KFCURVE_EXTRAPOLATION_MIRROR_REPETITION;
    default: return KFCURVE_EXTRAPOLATION_CONST;
    }
}

void WriteExtrapolation(KVyn* pVyn, char const* pName, unsigned int pMode, unsigned int pCount) {
    // Constant extrapolation without a count is not written, and the reader passes over a field
    // that is not there.
    if (pMode == 0 || (pMode == KFCURVE_EXTRAPOLATION_CONST && pCount == 0)) return;
    pVyn->FieldWriteBegin(pName);
    pVyn->FieldWriteBlockBegin();
    pVyn->FieldWriteBegin("Type");
    pVyn->FieldWriteCH(ExtrapolationLetter(pMode));
    pVyn->FieldWriteEnd();
    pVyn->FieldWriteBegin("Repetition");
    pVyn->FieldWriteI((int)pCount);
    pVyn->FieldWriteEnd();
    pVyn->FieldWriteBlockEnd();
    pVyn->FieldWriteEnd();
}

// Writes a letter, then one number for 'r' or 'l', two for 'a' with the right weight first, and
// none for 'n'. ReadWeights must consume the same values in the same order, or the rest of the key
// field is misread.
void WriteWeights(KVyn* pVyn, KFCurveKey const* pKey) {
    unsigned int lMode = pKey->GetTangeantWeightMode();
    char lLetter = lMode == KFCURVE_WEIGHTED_RIGHT       ? 'r'
                   : lMode == KFCURVE_WEIGHTED_NEXT_LEFT ? 'l'
                   : lMode == KFCURVE_WEIGHTED_ALL       ? 'a'
                                                         : 'n';
    pVyn->FieldWriteCH(lLetter);
    if (lMode & KFCURVE_WEIGHTED_RIGHT) pVyn->FieldWriteD(pKey->GetDataDouble(KFCURVEKEY_RIGHT_WEIGHT));
    if (lMode & KFCURVE_WEIGHTED_NEXT_LEFT) pVyn->FieldWriteD(pKey->GetDataDouble(KFCURVEKEY_NEXT_LEFT_WEIGHT));
}

// A stored weight is a 16-bit fixed-point count written as count / 9999: take
// the nearest count back, so a save and load changes no weight.
void SetStoredWeight(KFCurveKey* pKey, EKFCurveDataIndex pIndex, double pStored) {
    // Rounding undoes the division: a count of 3333 is written as 0.33333..., and multiplying by
    // 9999 and adding 0.5 before the floor gives 3333 again even if the product falls slightly
    // short.
    double lCount = std::floor(pStored * KFCURVE_FIXED_POINT_SCALE + 0.5);
    // Only NaN differs from itself. It would pass both range checks below, so it is turned into
    // zero here.
    if (!(lCount == lCount)) lCount = 0.0;
    if (lCount < 0.0) lCount = 0.0;
    // The largest signed 16-bit count, a weight of about 3.277.
    if (lCount > 32767.0) lCount = 32767.0;
    // The middle of the count's interval truncates back to the count.
    pKey->SetDataDouble(pIndex, (float)((lCount + 0.5) / KFCURVE_FIXED_POINT_SCALE));
}

// An unknown letter counts as unweighted, and then no number is read.
void ReadWeights(KVyn* pVyn, KFCurveKey* pKey) {
    char lLetter = pVyn->FieldReadCH();
    unsigned int lMode = lLetter == 'l'   ? KFCURVE_WEIGHTED_NEXT_LEFT
                         : lLetter == 'a' ? KFCURVE_WEIGHTED_ALL
                         : lLetter == 'r' ? KFCURVE_WEIGHTED_RIGHT
                                          : KFCURVE_WEIGHTED_NONE;
    // The ALL mask replaces both weight bits, so a bit left from before cannot survive.
    pKey->SetTangeantWeightMode(lMode, KFCURVE_WEIGHTED_ALL);
    if (lMode & KFCURVE_WEIGHTED_RIGHT) SetStoredWeight(pKey, KFCURVEKEY_RIGHT_WEIGHT, pVyn->FieldReadD());
    if (lMode & KFCURVE_WEIGHTED_NEXT_LEFT) SetStoredWeight(pKey, KFCURVEKEY_NEXT_LEFT_WEIGHT, pVyn->FieldReadD());
}

// A TCB key keeps its bias where the weights would be.
void DropNextLeftWeight(KFCurveKey* pPrev) {
    if (IsCubicMode(pPrev, KFCURVE_TANGEANT_TCB)) return;
    // The weight of the next key's incoming tangent is stored in pPrev, so this resets the tangent
    // between pPrev and the key being read.
    pPrev->SetTangeantWeightMode(0, KFCURVE_WEIGHTED_NEXT_LEFT);
    pPrev->SetDataDouble(KFCURVEKEY_NEXT_LEFT_WEIGHT, KFCURVE_DEFAULT_WEIGHT);
}

}  // namespace

// ---------------------------------------------------------------- writing

int KFCurve::VynStore(KVyn* pVyn, bool pOnlyDefault, bool pColor, bool pDerivative) {
    // The default value goes first and is written even for a curve without keys, because the
    // readers refuse a curve that has no such field.
    pVyn->FieldWriteBegin("Default");
    pVyn->FieldWriteD(mValue);
    pVyn->FieldWriteEnd();
    if (pOnlyDefault) return 0;
    int n = mKeyCount;
    // Extrapolation is written inside this block as well, so a curve without keys stores neither.
    if (n > 0) {
        pVyn->FieldWriteBegin("KeyVer");
        pVyn->FieldWriteI(kKeyVersion);
        pVyn->FieldWriteEnd();
        pVyn->FieldWriteBegin("KeyCount");
        pVyn->FieldWriteI(n);
        pVyn->FieldWriteEnd();
        pVyn->FieldWriteBegin("Key");
        // All keys share one field: time, value, a letter for the interpolation, then as many
        // values as that letter calls for. Any change here needs the matching change in
        // VynInternalRetrieve, since nothing else marks where a key ends.
        for (int i = 0; i < n; ++i) {
            KFCurveKey const* lKey = KeyGetPtr(i);
            pVyn->FieldWriteT(lKey->GetTime());
            pVyn->FieldWriteD(lKey->GetValue());
            unsigned int lInterpolation = lKey->GetInterpolation();
            if (lInterpolation == KFCURVE_INTERPOLATION_CONSTANT) {
                pVyn->FieldWriteCH('C');
                // The reader expects this second letter only from version 4004 on.
                pVyn->FieldWriteCH(lKey->GetConstantMode() == KFCURVE_CONSTANT_NEXT ? 'n' : 's');
                continue;
            }
            if (lInterpolation == KFCURVE_INTERPOLATION_LINEAR) {
                pVyn->FieldWriteCH('L');
                continue;
            }
            if (lInterpolation != KFCURVE_INTERPOLATION_CUBIC) continue;
            pVyn->FieldWriteCH('U');
            float const* lData = lKey->GetDataPtr();
            unsigned int lMode = lKey->GetTangeantMode();
            // TCB uses the third data slot as well, the place where other modes keep their
            // weights, so no weights follow.
            if (lMode == KFCURVE_TANGEANT_TCB) {
                pVyn->FieldWriteCH('t');
                pVyn->FieldWriteD(lData[0]);
                pVyn->FieldWriteD(lData[1]);
                pVyn->FieldWriteD(lData[2]);
            } else if (lMode == KFCURVE_TANGEANT_USER || lMode == KFCURVE_TANGEANT_BREAK) {
                pVyn->FieldWriteCH(lMode == KFCURVE_TANGEANT_USER ? 's' : 'b');
                pVyn->FieldWriteD(lData[0]);
                pVyn->FieldWriteD(lData[1]);
                WriteWeights(pVyn, lKey);
            } else if (lMode == KFCURVE_TANGEANT_AUTO || lMode == KFCURVE_TANGEANT_AUTO_BREAK) {
                if (!pDerivative) {
                    // With no bias on either side the letter alone is enough. Otherwise 'p' or 'q'
                    // keeps the raw automatic values, so the key stays automatic after loading.
                    if (lData[0] == 0.0f && lData[1] == 0.0f) {
                        pVyn->FieldWriteCH('a');
                    } else {
                        pVyn->FieldWriteCH(lMode == KFCURVE_TANGEANT_AUTO ? 'p' : 'q');
                        pVyn->FieldWriteD(lData[0]);
                        pVyn->FieldWriteD(lData[1]);
                        WriteWeights(pVyn, lKey);
                    }
                } else if (lData[0] == 0.0f && (i == 0 || KeyGetPtr(i - 1)->GetDataPtr()[1] == 0.0f)) {
                    // An automatic key without bias on its incoming or outgoing side. If the next
                    // key has a set tangent, its incoming slope is stored in this key and would be
                    // lost with a bare 'a', so 'd' carries it along.
                    KFCurveKey const* lNext = i + 1 < n ? KeyGetPtr(i + 1) : nullptr;
                    if (lNext && IsCubic(lNext) && (lNext->GetTangeantMode() & KFCURVE_TANGEANT_USER)) {
                        pVyn->FieldWriteCH('d');
                        pVyn->FieldWriteD(KeyGetLeftDerivative(i + 1));
                        WriteWeights(pVyn, lKey);
                    } else {
                        pVyn->FieldWriteCH('a');
                    }
                } else {
                    // A biased automatic key is written as the slopes it currently evaluates to.
                    // It therefore loads as a USER or BREAK key and no longer follows its
                    // neighbours. The last key has no successor and writes 0 for the second slope.
                    pVyn->FieldWriteCH(lMode == KFCURVE_TANGEANT_AUTO ? 's' : 'b');
                    pVyn->FieldWriteD(KeyGetRightDerivative(i));
                    pVyn->FieldWriteD(i + 1 < n ? KeyGetLeftDerivative(i + 1) : 0.0f);
                    WriteWeights(pVyn, lKey);
                }
            }
        }
        pVyn->FieldWriteEnd();
        WriteExtrapolation(pVyn, "Pre-Extrapolation", mPreExtrapolation, mPreExtrapolationCount);
        WriteExtrapolation(pVyn, "Post-Extrapolation", mPostExtrapolation, mPostExtrapolationCount);
    }
    if (pColor) {
        pVyn->FieldWriteBegin("Color");
        pVyn->FieldWriteD(mColor[0]);
        pVyn->FieldWriteD(mColor[1]);
        pVyn->FieldWriteD(mColor[2]);
        pVyn->FieldWriteEnd();
    }
    return 0;
}

// ---------------------------------------------------------------- reading

int KFCurve::VynRetrieve(KVyn* pVyn, bool pOnlyDefault, bool pColor) {
    // Result 1 means there was no curve at this place, and the curve has not been touched; 2 comes
    // from VynInternalRetrieve when the keys could not be allocated, 0 is success.
    if (!pVyn->FieldReadBegin("Default")) return 1;
    return VynInternalRetrieve(pVyn, pOnlyDefault, pColor);
}

// Expects the "Default" field to be open already, as VynRetrieve and KFCurveCreate leave it, and
// closes it after the value. Keys are read in place with the damaged ones only noted down;
// extrapolation and color follow, and then the damaged keys are removed and old tangents
// converted.
int KFCurve::VynInternalRetrieve(KVyn* pVyn, bool pOnlyDefault, bool pColor) {
    KeyClear();
    SetValue((float)pVyn->FieldReadD());
    pVyn->FieldReadEnd();
    if (pOnlyDefault) return 0;

    // A missing version reads as 0, so such keys get the rules for the oldest ones.
    int lVersion = pVyn->FieldReadI("KeyVer", 0);
    int n = pVyn->FieldReadI("KeyCount", 0);
    bool lBinary = pVyn->IsBinary();
    // Indices in rising order. Removal waits until all keys are read, because each key also writes
    // into the one before it.
    std::vector<int> lDamaged;
    if (n > 0) {
        // Every key takes at least one value: a count beyond what the field
        // holds is capped before anything is allocated.
        bool lHasKeys = pVyn->FieldReadBegin("Key");
        int lRemain = lHasKeys ? pVyn->FieldReadGetRemain() : 0;
        if (n > lRemain) n = lRemain;
        if (n > 0) {
            KeyClear();
            // This first pair only brings the key array to n entries; the count is checked before
            // any key is touched, and a second pair encloses the filling.
            KeyModifyBegin(n);
            KeyModifyEnd(n);
            if (mKeyCount != n) {
                // Out of memory: no curve with keys missing from its middle.
                KeyClear();
                pVyn->FieldReadEnd();
                return 2;
            }
            KeyModifyBegin(n);
            // A binary field tags its values with types, and the first value is a key time. Its
            // tag is used below to find where each key starts.
            char lTimeType = pVyn->FieldReadGetType();
            char lPrevLetter = 0;
            // Index of the last key not marked as damaged, -1 while there is none.
            int lKept = -1;
            for (int i = 0; i < n; ++i) {
                KFCurveKey* k = KeyGetPtr(i);
                KFCurveKey* p = i > 0 ? KeyGetPtr(i - 1) : nullptr;
                bool lBad = false;
                // Visibility and selection are not stored, so loaded keys start with neither.
                k->SetTangeantVisibility(0);
                k->SetSelected(false);

                KTime lTime(KTime::kInfinite);
                // Values left over from the previous key are skipped until one has the time's
                // type, so a damaged or longer key does not shift those after it. Text has no type
                // tags and is read strictly in sequence.
                if (lBinary) {
                    while (pVyn->FieldReadGetType() != lTimeType && pVyn->FieldReadGetRemain() > 0) pVyn->FieldReadCH();
                    if (pVyn->FieldReadGetType() != lTimeType) lBad = true;
                    else lTime = pVyn->FieldReadT();
                } else {
                    lTime = pVyn->FieldReadT();
                }
                if (lTime.Get() == INT64_MIN) {
                    lBad = true;
                    lTime = KTime(KTime::kInfinite);
                }
                if (lBad) lTime = KTime(KTime::kInfinite);
                k->SetTime(lTime);
                // Defaults go in before the tangent is read: many letters carry no weights, and a
                // TCB key later puts its bias in the same storage, which resetting afterwards
                // would wipe out.
                k->SetTangeantWeightMode(0, KFCURVE_WEIGHTED_ALL);
                k->SetDataDouble(KFCURVEKEY_RIGHT_WEIGHT, KFCURVE_DEFAULT_WEIGHT);
                k->SetDataDouble(KFCURVEKEY_NEXT_LEFT_WEIGHT, KFCURVE_DEFAULT_WEIGHT);
                k->SetDataDouble(KFCURVEKEY_RIGHT_VELOCITY, 0.0f);
                k->SetDataDouble(KFCURVEKEY_NEXT_LEFT_VELOCITY, 0.0f);

                float lValue = 0.0f;
                // Text is taken to hold a number here. In a binary field a value of another type
                // is not consumed; the key is marked as damaged and the search for the next time
                // moves past it.
                char lType = lBinary ? pVyn->FieldReadGetType() : 'D';
                if (lType == 'D' || lType == 'F') lValue = (float)pVyn->FieldReadD();
                else lBad = true;
                k->SetValue(lValue);

                char lLetter = 0;
                if (!lBinary || pVyn->FieldReadGetType() == 'C') lLetter = pVyn->FieldReadCH();
                else lBad = true;

                if (lLetter == 'A' || lLetter == 'C' || lLetter == 'Z' || lLetter == 'L') {
                    if (lLetter == 'L') {
                        k->SetInterpolation(KFCURVE_INTERPOLATION_LINEAR);
                    } else {
                        k->SetInterpolation(KFCURVE_INTERPOLATION_CONSTANT);
                        char lMode = 's';
                        // Older versions have no mode letter, so reading one there would swallow
                        // part of the next key. They get the standard mode.
                        if (lVersion >= 4004 && (!lBinary || pVyn->FieldReadGetType() == 'C'))
                            lMode = pVyn->FieldReadCH();
                        k->SetConstantMode(lMode == 'n' ? KFCURVE_CONSTANT_NEXT : KFCURVE_CONSTANT_STANDARD);
                    }
                    if (lVersion <= 4003 && p && IsCubic(p) && (p->GetTangeantMode() & KFCURVE_TANGEANT_AUTO))
                        KeySetLeftAuto(i, 100.0f);
                } else if (lLetter == 'U') {
                    char lTangent = 'a';
                    if (!lBinary || pVyn->FieldReadGetType() == 'C') lTangent = pVyn->FieldReadCH();
                    // Upper-case tangent letters are accepted as their lower-case forms.
                    if (lTangent >= 'A' && lTangent <= 'Z') lTangent = (char)(lTangent - 'A' + 'a');
                    float* d = k->GetDataPtr();
                    switch (lTangent) {
                    case 'a':
                        k->SetInterpolation(KFCURVE_INTERPOLATION_CUBIC);
                        k->SetTangeantMode(KFCURVE_TANGEANT_AUTO);
                        d[1] = 0.0f;
                        d[0] = (lVersion <= 4003 && p && p->GetInterpolation() == KFCURVE_INTERPOLATION_LINEAR)
                                   ? -100.0f
                                   : 0.0f;
                        // An 'a' key carries no weights, so the weight of its incoming tangent,
                        // held by the previous key, goes back to the default.
                        if (lVersion >= 4002 && p) DropNextLeftWeight(p);
                        if (lVersion <= 4003 && p && IsCubic(p) && (p->GetTangeantMode() & KFCURVE_TANGEANT_USER))
                            p->GetDataPtr()[1] = 0.0f;
                        // Version 4000 has one more value after the letter. It must be read after
                        // d[1] was cleared above, or it would be lost.
                        if (lVersion == 4000) d[1] = (float)pVyn->FieldReadD();
                        break;
                    case 'd':
                        k->SetInterpolation(KFCURVE_INTERPOLATION_CUBIC);
                        k->SetTangeantMode(KFCURVE_TANGEANT_AUTO);
                        // The incoming slope of the next key, as VynStore writes it for 'd'; this
                        // key itself stays automatic without bias.
                        d[1] = (float)pVyn->FieldReadD();
                        d[0] = 0.0f;
                        if (lVersion >= 4002) {
                            if (p) DropNextLeftWeight(p);
                            ReadWeights(pVyn, k);
                        }
                        break;
                    case 'p':
                        k->SetInterpolation(KFCURVE_INTERPOLATION_CUBIC);
                        k->SetTangeantMode(KFCURVE_TANGEANT_AUTO);
                        d[0] = (float)pVyn->FieldReadD();
                        d[1] = (float)pVyn->FieldReadD();
                        // Opposite values on the two sides count as one unbroken tangent: -20 and
                        // 20 add up to 0 and stay AUTO, -20 and 35 add up to 15 and become
                        // AUTO_BREAK. The left value needs a previous key, so the first key is not
                        // tested.
                        if (p && std::fabs(KeyGetLeftAuto(i) + KeyGetRightAuto(i)) > 0.001f)
                            k->SetTangeantMode(KFCURVE_TANGEANT_AUTO_BREAK);
                        ReadWeights(pVyn, k);
                        break;
                    case 'q':
                        k->SetInterpolation(KFCURVE_INTERPOLATION_CUBIC);
                        k->SetTangeantMode(KFCURVE_TANGEANT_AUTO_BREAK);
                        d[0] = (float)pVyn->FieldReadD();
                        d[1] = (float)pVyn->FieldReadD();
                        ReadWeights(pVyn, k);
                        break;
                    case 's':
                    case 'b':
                        k->SetInterpolation(KFCURVE_INTERPOLATION_CUBIC);
                        k->SetTangeantMode(lTangent == 's' ? KFCURVE_TANGEANT_USER : KFCURVE_TANGEANT_BREAK);
                        d[0] = (float)pVyn->FieldReadD();
                        d[1] = (float)pVyn->FieldReadD();
                        // In these versions a plain automatic key takes the slope of the set key
                        // after it as that key's incoming slope.
                        if (lVersion <= 3999 && p && IsCubicMode(p, KFCURVE_TANGEANT_AUTO)) p->GetDataPtr()[1] = d[0];
                        if (lVersion >= 4002) ReadWeights(pVyn, k);
                        break;
                    case 't':
                        k->SetInterpolation(KFCURVE_INTERPOLATION_CUBIC);
                        k->SetTangeantMode(KFCURVE_TANGEANT_TCB);
                        d[0] = (float)pVyn->FieldReadD();
                        d[1] = (float)pVyn->FieldReadD();
                        d[2] = (float)pVyn->FieldReadD();
                        break;
                    default: lBad = true; break;
                    }
                } else if (lLetter == 'B' || lLetter == 'H' || lLetter == 'I' || lLetter == 'O' || lLetter == 'R' ||
                           lLetter == 'T') {
                    k->SetInterpolation(KFCURVE_INTERPOLATION_CUBIC);
                    float* d = k->GetDataPtr();
                    // In a TCB key data[1] is one of its three parameters, so an incoming slope
                    // must not be stored there.
                    bool lPrevTakes = p && !IsCubicMode(p, KFCURVE_TANGEANT_TCB);
                    if (lLetter == 'T') {
                        k->SetTangeantMode(KFCURVE_TANGEANT_TCB);
                        d[0] = (float)pVyn->FieldReadD();
                        d[1] = (float)pVyn->FieldReadD();
                        d[2] = (float)pVyn->FieldReadD();
                    } else {
                        char lKind = pVyn->FieldReadCH();
                        // Kind A has no numbers, B has the incoming slope and then the outgoing
                        // one, and any other kind has a single slope for both sides.
                        if (lKind == 'A' || lKind == 'a') {
                            k->SetTangeantMode(KFCURVE_TANGEANT_AUTO);
                        } else if (lKind == 'B' || lKind == 'b') {
                            k->SetTangeantMode(KFCURVE_TANGEANT_BREAK);
                            float lIn = (float)pVyn->FieldReadD();
                            if (lPrevTakes) p->GetDataPtr()[1] = lIn;
                            d[0] = (float)pVyn->FieldReadD();
                        } else {
                            k->SetTangeantMode(KFCURVE_TANGEANT_USER);
                            float lBoth = (float)pVyn->FieldReadD();
                            if (lPrevTakes) p->GetDataPtr()[1] = lBoth;
                            d[0] = lBoth;
                        }
                    }
                    // Handles of a 'B' key become slopes once the next key's
                    // time is known; no slope over an empty or reversed span.
                    if (p && lPrevLetter == 'B') {
                        // The handles are values, and a slope is three times their distance from
                        // the key over the span in seconds. Over 2 seconds, a key of value 10 with
                        // an outgoing handle at 12 gets 3 * (12 - 10) / 2 = 3; an incoming handle
                        // at 7 on a next key of value 10 gives -3 * (7 - 10) / 2 = 4.5.
                        double lDt = (k->GetTime() - p->GetTime()).GetSecondDouble();
                        if (lDt > 0.0 && std::isfinite(lDt)) {
                            float* pd = p->GetDataPtr();
                            pd[0] = (float)(3.0 * (pd[0] - p->GetValue()) / lDt);
                            pd[1] = lLetter == 'B' ? (float)(-3.0 * (pd[1] - k->GetValue()) / lDt) : 0.0f;
                        }
                    }
                } else {
                    lBad = true;
                }
                // Times must rise strictly, so a key at the same time as the one before it is
                // dropped.
                if (p && !(k->GetTime() > p->GetTime())) lBad = true;
                // Also after the last key kept, or removing the damaged keys
                // could leave the rest out of order.
                if (lKept >= 0 && !(k->GetTime() > KeyGetPtr(lKept)->GetTime())) lBad = true;
                if (lBad) lDamaged.push_back(i);
                else lKept = i;
                lPrevLetter = lLetter;
            }
            pVyn->FieldReadEnd();
            KeyModifyEnd(n);
        } else if (lHasKeys) {
            pVyn->FieldReadEnd();
        }
    }

    for (int lSide = 0; lSide < 2; ++lSide) {
        char const* lName = lSide == 0 ? "Pre-Extrapolation" : "Post-Extrapolation";
        // A missing field leaves that side as it was.
        if (!pVyn->FieldReadBegin(lName)) continue;
        if (pVyn->FieldReadBlockBegin()) {
            unsigned int lMode = ExtrapolationMode(pVyn->FieldReadCH("Type", '0'));
            unsigned int lCount = (unsigned int)pVyn->FieldReadI("Repetition", 0);
            pVyn->FieldReadBlockEnd();
            if (lSide == 0) {
                SetPreExtrapolation(lMode);
                SetPreExtrapolationCount(lCount);
            } else {
                SetPostExtrapolation(lMode);
                SetPostExtrapolationCount(lCount);
            }
        }
        pVyn->FieldReadEnd();
    }

    if (pColor && pVyn->FieldReadBegin("Color")) {
        float lColor[3];
        for (float& lChannel : lColor) lChannel = (float)pVyn->FieldReadD();
        pVyn->FieldReadEnd();
        SetColor(lColor);
    }

    // Damaged keys go first, because the conversion derives tangents from neighbouring keys and
    // must see only those that stay.
    RemoveDamagedKeys(lDamaged);
    if (lVersion <= 3999 && mKeyCount > 0) ConvertOldKeys();
    return 0;
}

// Removal from the highest index down, in one pass: each key that followed a
// removed one keeps the incoming tangent it had before.
void KFCurve::RemoveDamagedKeys(std::vector<int> const& pDamaged) {
    if (pDamaged.empty()) return;
    int n = mKeyCount;
    // With no key left the curve becomes a constant at the first key's value, which has to be read
    // before KeyClear.
    if ((int)pDamaged.size() >= n) {
        mValue = KeyGetPtr(0)->GetValue();
        KeyClear();
        return;
    }
    std::vector<char> lGone((size_t)n, 0);
    for (int i : pDamaged) lGone[(size_t)i] = 1;
    struct Restore {
        int mIndex;
        KFCurveTangeantInfo mInfo;
    };
    std::vector<Restore> lRestores;
    // A key's incoming tangent is stored in the key before it. It is therefore read here, while
    // the removed key still exists, for each survivor that directly follows one.
    for (int i = 1; i < n; ++i)
        if (!lGone[(size_t)i] && lGone[(size_t)i - 1]) lRestores.push_back({i, KeyGetLeftDerivativeInfo(i)});
    KeyModifyBegin();
    // Survivors move down in place. w never passes i, so a key is not overwritten before it has
    // been copied. The restore entries are in index order, which lets a single cursor r turn old
    // indices into new ones: with keys 1 and 2 of five removed, the entry for key 3 becomes 1.
    int w = 0;
    size_t r = 0;
    for (int i = 0; i < n; ++i) {
        if (lGone[(size_t)i]) continue;
        if (r < lRestores.size() && lRestores[r].mIndex == i) lRestores[r++].mIndex = w;
        if (w != i) *KeyGetPtr(w) = *KeyGetPtr(i);
        ++w;
    }
    mKeyCount = w;
    // Done after the move and with the new count, because this writes into the key that now comes
    // before.
    for (Restore const& lRestore : lRestores) KeySetLeftDerivativeInfo(lRestore.mIndex, lRestore.mInfo);
    KeyShrink();
    CallbackAddEvent(KFCURVEEVENT_KEY, -1);
    KeyModifyEnd();
}

// Rewrites tangents of version 3999 and older as modes that give the same kind of join between
// unlike neighbours. Three passes run in fixed order and direction, since each looks at the mode
// of a neighbour and changes modes itself. Needs at least one key.
void KFCurve::ConvertOldKeys() {
    int n = mKeyCount;
    KFCurveKey* lLast = KeyGetPtr(n - 1);
    lLast->SetInterpolation(KFCURVE_INTERPOLATION_CUBIC);
    lLast->SetTangeantMode(KFCURVE_TANGEANT_AUTO);

    // Runs backwards so that p still has its stored mode. In a sequence USER, AUTO, AUTO, only the
    // first AUTO follows a USER key; going forwards, it would turn USER and carry the change on to
    // the next.
    for (int i = n - 1; i >= 1; --i) {
        KFCurveKey* k = KeyGetPtr(i);
        KFCurveKey* p = KeyGetPtr(i - 1);
        float* d = k->GetDataPtr();
        bool lAfterTCB = IsCubicMode(p, KFCURVE_TANGEANT_TCB);
        if (IsCubicMode(k, KFCURVE_TANGEANT_USER) && lAfterTCB) {
            k->SetTangeantMode(KFCURVE_TANGEANT_BREAK);
        } else if (k->GetInterpolation() == KFCURVE_INTERPOLATION_LINEAR && lAfterTCB) {
            // Measured while the key is still linear. Using it for both slopes keeps the segment
            // straight once the key is cubic.
            float lRight = KeyGetRightDerivative(i);
            k->SetInterpolation(KFCURVE_INTERPOLATION_CUBIC);
            k->SetTangeantMode(KFCURVE_TANGEANT_BREAK);
            d[0] = d[1] = lRight;
        } else if (IsCubicMode(k, KFCURVE_TANGEANT_AUTO)) {
            // The slope at the next key, to be stored here as its incoming slope; the straight
            // slope to the last key is used when that one comes next, and 0 when there is none.
            float h = i + 1 < n ? KeyGetRightDerivative(i + 1) : 0.0f;
            if (i == n - 2) h = SlopeToNext(i);
            if (IsUserLike(p)) {
                k->SetTangeantMode(KFCURVE_TANGEANT_USER);
                // The outgoing slope repeats the incoming one held by p, so the tangent runs
                // through the key without a corner.
                d[0] = p->GetDataPtr()[1];
                d[1] = h;
            } else if (lAfterTCB) {
                float const* pd = p->GetDataPtr();
                // The key takes on the previous key's three parameters so that TCBIncoming can
                // work out a slope from them. Unless it is the last key, it then becomes USER with
                // that slope, and the weights are reset because the bias was written over them.
                k->SetTangeantMode(KFCURVE_TANGEANT_TCB);
                d[0] = pd[0];
                d[1] = pd[1];
                d[2] = pd[2];
                if (i + 1 < n) {
                    float lLeft = TCBIncoming(i, *k);
                    k->SetTangeantMode(KFCURVE_TANGEANT_USER);
                    d[0] = lLeft;
                    d[1] = h;
                    k->SetDataDouble(KFCURVEKEY_RIGHT_WEIGHT, KFCURVE_DEFAULT_WEIGHT);
                    k->SetDataDouble(KFCURVEKEY_NEXT_LEFT_WEIGHT, KFCURVE_DEFAULT_WEIGHT);
                }
            } else if (p->GetInterpolation() == KFCURVE_INTERPOLATION_CONSTANT) {
                k->SetTangeantMode(KFCURVE_TANGEANT_USER);
                // After a constant stretch the curve leaves flat.
                d[0] = 0.0f;
                d[1] = h;
            }
        }
    }

    // An automatic key before a key of another kind is fixed at its present slopes. Going forwards
    // stops this from spreading: in AUTO, AUTO, USER only the second key changes, since the first
    // was checked while its neighbour was still automatic.
    for (int i = 0; i + 1 < n; ++i) {
        KFCurveKey* k = KeyGetPtr(i);
        if (!IsCubicMode(k, KFCURVE_TANGEANT_AUTO) || IsCubicMode(KeyGetPtr(i + 1), KFCURVE_TANGEANT_AUTO)) continue;
        // Both slopes are read before the mode changes, as the change would alter what they
        // evaluate to.
        float lRight = KeyGetRightDerivative(i);
        float lNextRight = KeyGetRightDerivative(i + 1);
        k->SetTangeantMode(KFCURVE_TANGEANT_USER);
        k->GetDataPtr()[0] = lRight;
        k->GetDataPtr()[1] = lNextRight;
    }

    // A TCB key after a USER or BREAK key becomes BREAK with its evaluated slopes. Backwards
    // again, so that in USER, TCB, TCB only the first TCB key changes.
    for (int i = n - 1; i >= 1; --i) {
        KFCurveKey* k = KeyGetPtr(i);
        if (!IsCubicMode(k, KFCURVE_TANGEANT_TCB) || !IsUserLike(KeyGetPtr(i - 1))) continue;
        float lRight = KeyGetRightDerivative(i);
        float lNextLeft = 0.0f;
        if (i + 1 < n) {
            // A copy, so the incoming slope of a next key that is not TCB can be worked out from
            // this key's parameters.
            KFCurveKey lTcb = *k;
            lNextLeft = IsCubicMode(KeyGetPtr(i + 1), KFCURVE_TANGEANT_TCB) ? KeyGetLeftDerivative(i + 1)
                                                                           : TCBIncoming(i + 1, lTcb);
        }
        k->SetTangeantMode(KFCURVE_TANGEANT_BREAK);
        k->GetDataPtr()[0] = lRight;
        k->GetDataPtr()[1] = lNextLeft;
        // The bias occupied this storage and would otherwise be read as weights.
        k->SetDataDouble(KFCURVEKEY_RIGHT_WEIGHT, KFCURVE_DEFAULT_WEIGHT);
        k->SetDataDouble(KFCURVEKEY_NEXT_LEFT_WEIGHT, KFCURVE_DEFAULT_WEIGHT);
    }
}

// ---------------------------------------------------------------- creation

KFCurve* KFCurveCreate(KVyn* pVyn, KFCurve* pCurve, bool pOnlyDefault, bool pColor) {
    // Nothing has been allocated or cleared yet when the field is missing, so a curve passed in
    // keeps its content.
    if (!pVyn->FieldReadBegin("Default")) return nullptr;
    KFCurve* lCurve = pCurve ? pCurve : new KFCurve;
    lCurve->KeyClear();
    if (lCurve->VynInternalRetrieve(pVyn, pOnlyDefault, pColor) != 0) {
        // Only a curve made here is deleted. One passed in stays with the caller, but it has
        // already been emptied.
        if (!pCurve) delete lCurve;
        return nullptr;
    }
    return lCurve;
}

// Without a curve to fill, a new one is made, and the caller owns the result.
KFCurve* KFCurveCreate(KVyn* pVyn, bool pOnlyDefault, bool pColor) {
    return KFCurveCreate(pVyn, nullptr, pOnlyDefault, pColor);
}
