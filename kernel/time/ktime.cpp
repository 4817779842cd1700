/*
 * Converts a signed 64-bit tick count to and from hours, minutes, seconds, frames, fields and
 * text, at a choice of frame rates. kModeTicks holds the tick lengths behind the arithmetic and
 * kRows the names and rates behind the lookups; both are keyed by the same mode numbers and have
 * to agree. GetTime splits a time and SetTime builds one, and the accessors and the two text
 * conversions go through them. In these conversions mode 0 stands for gsGlobalTimeMode, read at
 * the time of the call, so changing that global changes how the same ticks are split or parsed
 * afterwards.
 */
#include "kernel/time/ktime.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int KTime::gsGlobalTimeMode = KTime::kFrames30;
int KTime::gsGlobalTimeProtocol = KTime::kFrameCount;

namespace {

// Wrapping arithmetic: overflow is unsupported but must not be undefined.
inline int64_t WAdd(int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); }
// Negation goes through here as 0 - x: for INT64_MIN it wraps back to INT64_MIN, where a plain
// minus would be undefined.
inline int64_t WSub(int64_t a, int64_t b) { return (int64_t)((uint64_t)a - (uint64_t)b); }
inline int64_t WMul(int64_t a, int64_t b) { return (int64_t)((uint64_t)a * (uint64_t)b); }

// Per-mode constants, indexed by mode 0 to 13 (0 unused).
struct ModeTicks {
    // Ticks in one frame. For the whole-number rates mFrame * mNumbers is the same second, as in
    // 384884650 * 120 = 1539538600 * 30 = 46186158000. The 1541078334 entries give 46232350020
    // instead, so 30 of their frame numbers last longer than a real second.
    int64_t mFrame;
    // Half of mFrame, rounded down where the frame is odd: 962211625 gives 481105812.
    int64_t mField;
    int mNumbers;     // frame numbers per time-code second
    bool mDrop;       // drop-frame numbering
    // When false, GetTime reports field 0 and SetTime ignores its field argument; mField is then
    // still used for the total count in GetField.
    bool mFields;     // fields appear in the decomposition
};

// The position in the array is the mode number, so entries cannot be reordered or inserted without
// renumbering the modes.
constexpr ModeTicks kModeTicks[KTime::kTimeModeCount] = {
    {0, 0, 0, false, false},
    {384884650LL, 192442325LL, 120, false, false},
    {461861580LL, 230930790LL, 100, false, false},
    {769769300LL, 384884650LL, 60, false, false},
    {923723160LL, 461861580LL, 50, false, false},
    {962211625LL, 481105812LL, 48, false, false},
    {1539538600LL, 769769300LL, 30, false, true},
    {1539538600LL, 769769300LL, 30, true, true},
    {1541078334LL, 770539167LL, 30, true, true},
    {1541078334LL, 770539167LL, 30, false, true},
    {1847446320LL, 923723160LL, 25, false, true},
    {1924423250LL, 962211625LL, 24, false, false},
    {46186158LL, 23093079LL, 1000, false, false},
    {1926349600LL, 963174800LL, 24, true, true},
};

// Mode 0 becomes the global mode; null for a mode without a frame duration.
ModeTicks const* ResolveMode(int pMode) {
    // The global mode is range-checked too: its setter stores whatever it is given, so a
    // default-mode request can also end in null.
    if (pMode == KTime::kDefaultMode) pMode = KTime::gsGlobalTimeMode;
    if (pMode <= 0 || pMode >= KTime::kTimeModeCount) return nullptr;
    return &kModeTicks[pMode];
}

// Gives the mode number itself, without a range check, for callers that compare it with one
// special mode or look it up in kRows.
int ResolveModeIndex(int pMode) {
    return pMode == KTime::kDefaultMode ? KTime::gsGlobalTimeMode : pMode;
}

// Floor division for a positive divisor.
inline void FloorDivMod(int64_t pValue, int64_t pDivisor, int64_t& pQuot, int64_t& pRem) {
    // C++ division truncates toward zero, so a negative remainder is moved up by one divisor: -1
    // by 10 first gives 0 and -1, then -1 and 9. The remainder always ends in [0, pDivisor).
    pQuot = pValue / pDivisor;
    pRem = pValue % pDivisor;
    if (pRem < 0) {
        pRem += pDivisor;
        --pQuot;
    }
}

// Row order matters: it is the order of the control string list and of the indexes into it, and
// text lookups take the first match. The last two columns are the protocol bits (1 time code, 2
// frame count, 0 unlisted) and the mark that picks one row where two share an old value, as 48 and
// 30 fps share 3.
constexpr KTimeModeRow kRows[KTimeMode::kRowCount] = {
    {120.0, "120", 1, 8, "120 fps", 3, 1},
    {100.0, "100", 2, 7, "100 fps", 3, 1},
    {60.0, "60", 3, 6, "60 fps", 3, 1},
    {50.0, "50", 4, 5, "50 fps", 3, 1},
    {48.0, "48", 5, 3, "48 fps", 3, 0},
    {30.0, "30", 6, 3, "30 fps", 3, 1},
    {29.97002617, "29.97 drop", 8, 4, "NTSC Drop", 3, 1},
    {29.97002617, "29.97 full", 9, 9, "NTSC Full", 3, 1},
    {25.0, "25", 10, 2, "PAL", 3, 1},
    {24.0, "24", 11, 1, "24 fps", 3, 1},
    {30.0, "30 Drop", 7, 10, "30 Drop", 0, 1},
    {23.976, "23.976", 13, 10, "23.976 fps", 3, 0},
};

// atoi with the value clamped to the int range, so long digit runs stay defined.
int ClampedAtoi(char const* pText) {
    errno = 0;
    // Text without leading digits gives 0. strtoll saturates at the 64-bit limits by itself, so
    // the two clamps below also cover runs too long for a long long.
    long long lValue = strtoll(pText, nullptr, 10);
    if (lValue > INT_MAX) return INT_MAX;
    if (lValue < INT_MIN) return INT_MIN;
    return (int)lValue;
}

// atoi of pText[pBegin, pEnd).
int AtoiRange(char const* pText, size_t pBegin, size_t pEnd) {
    char lBuf[32];
    size_t lLen = pEnd > pBegin ? pEnd - pBegin : 0;
    // Longer ranges are cut to 31 characters, which leaves room for the terminator.
    if (lLen >= sizeof(lBuf)) lLen = sizeof(lBuf) - 1;
    memcpy(lBuf, pText + pBegin, lLen);
    lBuf[lLen] = 0;
    return ClampedAtoi(lBuf);
}

// A fraction written after "." is hundredths of a frame: keep two digits, and
// a single digit means tenths.
int ScaleDotFraction(int pValue, size_t pLength) {
    while (pValue < -99 || pValue > 99) pValue /= 10;
    // The length tells ".5" from ".05": the first becomes 50, the second has two characters and
    // stays 5. Longer fractions were cut by the loop above, so ".125" gives 12.
    if (pLength == 1) pValue *= 10;
    return pValue;
}

}  // namespace

// ---------------------------------------------------------------- global state

KTime::ETimeMode KTime::GetGlobalTimeMode() { return gsGlobalTimeMode; }
KTime::ETimeProtocol KTime::GetGlobalTimeProtocol() { return gsGlobalTimeProtocol; }
// Stored unchecked and returned as the new value, not the previous one. With 0 or an out-of-range
// mode here, default-mode calls find no frame duration: GetTime returns false and SetTime leaves
// the time as it was.
KTime::ETimeMode KTime::SetGlobalTimeMode(ETimeMode pMode) { return gsGlobalTimeMode = pMode; }
KTime::ETimeProtocol KTime::SetGlobalTimeProtocol(ETimeProtocol pProtocol) {
    return gsGlobalTimeProtocol = pProtocol;
}

KTime::ETimeMode KTime_GetGlobalTimeMode() { return KTime::GetGlobalTimeMode(); }
KTime::ETimeProtocol KTime_GetGlobalTimeFormat() { return KTime::GetGlobalTimeProtocol(); }
KTime::ETimeMode KTime_SetGlobalTimeMode(KTime::ETimeMode pMode) { return KTime::SetGlobalTimeMode(pMode); }
KTime::ETimeProtocol KTime_SetGlobalTimeFormat(KTime::ETimeProtocol pProtocol) {
    return KTime::SetGlobalTimeProtocol(pProtocol);
}

// ---------------------------------------------------------------- mode table

KTimeMode const gTimeMode{};

KTimeModeRow const& KTimeMode::GetRow(int pIndex) const {
    if (pIndex < 0 || pIndex >= kRowCount) pIndex = 0;
    return kRows[pIndex];
}

// Takes the mode literally, so callers that want mode 0 to mean the global mode resolve it first.
// Not every mode in kModeTicks has a row: 12 has none, and callers need a fallback for null.
KTimeModeRow const* KTimeMode::Find(int pMode) const {
    for (KTimeModeRow const& lRow : kRows) {
        if (lRow.mMode == pMode) return &lRow;
    }
    return nullptr;
}

// The buffer must have room for kControlStringListSize bytes, since no size is passed in.
char* KTimeMode::GetControlStringList(char* pBuffer, KTime::ETimeProtocol pProtocol) const {
    return GetControlStringList(pBuffer, kControlStringListSize, pProtocol);
}

char* KTimeMode::GetControlStringList(char* pBuffer, size_t pBufferSize,
                                      KTime::ETimeProtocol pProtocol) const {
    if (!pBuffer || pBufferSize == 0) return pBuffer;
    pBuffer[0] = 0;
    int lBit;
    if (pProtocol == KTime::kTimeCode) lBit = 1;
    else if (pProtocol == KTime::kFrameCount) lBit = 2;
    else return pBuffer;

    size_t lUsed = 0;
    bool lFirst = true;
    for (KTimeModeRow const& lRow : kRows) {
        if (!(lRow.mProtocolMask & lBit)) continue;
        int lWritten = snprintf(pBuffer + lUsed, pBufferSize - lUsed, "%s%s", lFirst ? "" : "~",
                                lRow.mTimeModeName);
        lFirst = false;
        // snprintf returns the length it wanted to write, so a value that reaches the remaining
        // space means the text was cut. With 10 bytes, "120 fps" leaves 3, "~100 fps" needs 8 and
        // the result is "120 fps~1".
        if (lWritten < 0 || (size_t)lWritten >= pBufferSize - lUsed) break;  // truncated, terminated
        lUsed += (size_t)lWritten;
    }
    return pBuffer;
}

int KTimeMode::GetFrameRateStringListIndex(KTime::ETimeMode pMode) const {
    // Position among the listed rows; a mode that is not listed gives 0.
    int lPosition = 0;
    for (KTimeModeRow const& lRow : kRows) {
        // Rows with an empty protocol mask are not in the list and must not be counted. Mode 13
        // sits in row 11 but gives 10, because the "30 Drop" row before it is skipped.
        if (lRow.mMode == pMode) return lRow.mProtocolMask ? lPosition : 0;
        if (lRow.mProtocolMask) ++lPosition;
    }
    return 0;
}

double KTime::GetFrameRate(ETimeMode pMode) {
    KTimeModeRow const* lRow = gTimeMode.Find(ResolveModeIndex(pMode));
    return lRow ? lRow->mFrameRate : 30.0;
}

KTime::ETimeMode KTime::ConvertFrameRateToTimeMode(double pRate, double pTolerance) {
    // Starts at 1 because 0 would resolve to the global mode. The lowest matching mode wins: with
    // a tolerance of 0.05 a rate of 29.97 already matches mode 6 at 30.0, while with 0.001 it
    // reaches mode 8. 0 means no match.
    for (int lMode = 1; lMode < kTimeModeCount; ++lMode) {
        double lRate = GetFrameRate(lMode);
        if (lRate - pTolerance <= pRate && pRate <= lRate + pTolerance) return lMode;
    }
    return 0;
}

int KTime_GetOldTimeModeCorrespondance(KTime::ETimeMode pMode) {
    KTimeModeRow const* lRow = gTimeMode.Find(ResolveModeIndex(pMode));
    // The fallback 3 is the old value that maps back to 30 fps, in line with the fallback of the
    // reverse lookup.
    return lRow ? lRow->mOldValue : 3;
}

KTime::ETimeMode KTime_GetTimeModeFromOldValue(int pOldValue) {
    for (KTimeModeRow const& lRow : kRows) {
        // Two old values occur twice: 3 for 48 and 30 fps, 10 for "30 Drop" and "23.976". The
        // preferred mark settles them as modes 6 and 7, so 48 fps and 23.976 do not survive a
        // round trip through the old value.
        if (lRow.mOldValue == pOldValue && lRow.mOldPreferred) return lRow.mMode;
    }
    return KTime::kFrames30;
}

KTime::ETimeMode KTime_GetTimeModeFromFrameRate(char const* pText) {
    if (!pText) return KTime::kFrames30;
    for (KTimeModeRow const& lRow : kRows) {
        // Either spelling is accepted, "25" or "PAL", but it must match exactly, including case.
        if (strcmp(lRow.mFrameRateString, pText) == 0 || strcmp(lRow.mTimeModeName, pText) == 0) {
            return lRow.mMode;
        }
    }
    return KTime::kFrames30;
}

char const* KTime_GetGlobalFrameRateString(KTime::ETimeMode pMode) {
    // Mode 0 is not resolved to the global mode here, unlike in GetFrameRate, and gives the empty
    // string. The returned text is a literal and is not to be freed.
    KTimeModeRow const* lRow = gTimeMode.Find(pMode);
    return lRow ? lRow->mFrameRateString : "";
}

char const* KTime_GetGlobalTimeModeString(KTime::ETimeMode pMode) {
    KTimeModeRow const* lRow = gTimeMode.Find(pMode);
    return lRow ? lRow->mTimeModeName : "";
}

char const* KTime_GetTimeModeName(int pMode) { return KTime_GetGlobalTimeModeString(pMode); }

char* KTime_GetControlStringList(char* pBuffer, KTime::ETimeProtocol pProtocol) {
    return gTimeMode.GetControlStringList(pBuffer, pProtocol);
}

int KTime_GetFrameRateStringListIndex(KTime::ETimeMode pMode) {
    return gTimeMode.GetFrameRateStringListIndex(pMode);
}

// ---------------------------------------------------------------- arithmetic

KTime KTime::operator+(KTime const& pOther) const { return KTime(WAdd(mTime, pOther.mTime)); }
KTime KTime::operator-(KTime const& pOther) const { return KTime(WSub(mTime, pOther.mTime)); }
KTime KTime::operator*(int pFactor) const { return KTime(WMul(mTime, pFactor)); }
KTime KTime::operator*(KTime const& pOther) const { return KTime(WMul(mTime, pOther.mTime)); }
KTime KTime::operator/(KTime const& pOther) const {
    // A zero divisor gives 0 rather than a crash; the one quotient that does
    // not fit wraps like the rest of the arithmetic.
    if (pOther.mTime == 0) return KTime(0);
    if (pOther.mTime == -1) return KTime(WSub(0, mTime));
    return KTime(mTime / pOther.mTime);
}
KTime KTime::operator-() const { return KTime(WSub(0, mTime)); }
KTime& KTime::operator+=(KTime const& pOther) {
    mTime = WAdd(mTime, pOther.mTime);
    return *this;
}
KTime& KTime::operator-=(KTime const& pOther) {
    mTime = WSub(mTime, pOther.mTime);
    return *this;
}

double KTime::GetSecondDouble() const { return (double)mTime / (double)kOneSecond; }

void KTime::SetSecondDouble(double pSeconds) {
    // In-range values are truncated toward zero. The upper limit below rounds to 2^63 as a double,
    // so >= catches each value the cast could not hold. Saturated results are the ones
    // GetTimeString shows as infinite.
    double lTicks = pSeconds * (double)kOneSecond;
    // Out-of-range doubles saturate instead of being undefined.
    if (!(lTicks == lTicks)) mTime = 0;
    else if (lTicks >= 9223372036854775807.0) mTime = INT64_MAX;
    else if (lTicks <= -9223372036854775808.0) mTime = INT64_MIN;
    else mTime = (int64_t)lTicks;
}

int64_t KTime::GetOneFrameTicks(int pMode) {
    ModeTicks const* lTicks = ResolveMode(pMode);
    // 0 signals a mode without a frame duration, so a caller must check before dividing by the
    // result.
    return lTicks ? lTicks->mFrame : 0;
}

// ---------------------------------------------------------------- decomposition

bool KTime::GetTime(long long& pHour, long long& pMinute, long long& pSecond, long long& pFrame,
                    long long& pField, long long& pResidual, int pMode) const {
    // The outputs are written only at the end, after the mode was accepted. GetHour and its
    // siblings rely on this: they preset the one part they return to 0 and get that back on
    // failure.
    int lModeIndex = ResolveModeIndex(pMode);
    ModeTicks const* lMode = ResolveMode(pMode);
    if (!lMode) return false;

    int64_t const F = lMode->mFrame;
    int64_t lHours, lMinutes, lSeconds, lFrames, r;

    if (!lMode->mDrop) {
        int64_t lHour = kOneHour, lMinute = kOneMinute, lSecond = kOneSecond;
        // This mode counts 30 frame numbers as a second although they last longer than kOneSecond,
        // so its hour is 108000 frames and its clock falls behind real time.
        if (lModeIndex == kNtscFullFrame) {
            lHour = 108000 * F;
            lMinute = 1800 * F;
            lSecond = 30 * F;
        }
        // Only the hours can be negative: the floor leaves r in [0, lHour), so the plain divisions
        // below give non-negative parts. One frame before zero at 30 fps splits into hour -1, 59
        // minutes, 59 seconds, frame 29.
        FloorDivMod(mTime, lHour, lHours, r);
        lMinutes = r / lMinute;
        r -= lMinutes * lMinute;
        lSeconds = r / lSecond;
        r -= lSeconds * lSecond;
    } else {
        int64_t const N = lMode->mNumbers;
        // Drop-frame numbering skips two numbers at the start of each minute except every tenth:
        // 18 in ten minutes and 108 in an hour. At N = 30 that leaves 107892, 17982 and 1798
        // frames, and six blocks make exactly one hour.
        int64_t const lDropHour = (N * 3600 - 108) * F;
        int64_t const lDropBlock = (N * 600 - 18) * F;
        int64_t const lDropMinute = (N * 60 - 2) * F;
        FloorDivMod(mTime, lDropHour, lHours, r);
        int64_t lBlocks = r / lDropBlock;
        r -= lBlocks * lDropBlock;
        // d is the number of minute starts passed within the block; adding two frames for each
        // puts the skipped numbers back, so the rest can be split as if none were missing. Frame
        // 1799 gives d = 0 and 0:59.29; frame 1800 gives d = 1, becomes 1802 and reads 1:00.02.
        // For the first two frames the numerator is negative but truncates to 0.
        int64_t d = (r - 2 * F) / lDropMinute;
        r += d * 2 * F;
        int64_t const M = N * 60 * F;
        int64_t const S = N * F;
        int64_t q = r / M;
        lMinutes = q + 10 * lBlocks;
        r -= q * M;
        lSeconds = r / S;
        r -= lSeconds * S;
    }
    lFrames = r / F;
    r -= lFrames * F;

    int64_t lFields = 0, lResidual;
    if (lMode->mFields) {
        // lFields is 0 or 1, and the residual still covers the whole frame: three quarters of a
        // frame is field 1 with a quarter left, so 25 + 50 = 75.
        lFields = r / lMode->mField;
        r -= lFields * lMode->mField;
        lResidual = r * 100 / F + 50 * lFields;
    } else {
        lResidual = r * 100 / F;
    }

    pHour = lHours;
    pMinute = lMinutes;
    pSecond = lSeconds;
    pFrame = lFrames;
    pField = lFields;
    pResidual = lResidual;
    return true;
}

void KTime::SetTime(int pHour, int pMinute, int pSecond, int pFrame, int pField, ETimeMode pMode) {
    int lModeIndex = ResolveModeIndex(pMode);
    ModeTicks const* lMode = ResolveMode(pMode);
    if (!lMode) return;

    // Every product is 64-bit: a few hours of ticks already exceed 32 bits.
    int64_t const F = lMode->mFrame;
    int64_t const h = pHour, m = pMinute, s = pSecond, f = pFrame;
    // The field term is added on top of the frames in whichever branch runs, so the frame
    // arithmetic below need not know about fields.
    int64_t const lFieldTerm = lMode->mFields ? WMul(pField, lMode->mField) : 0;

    if (lModeIndex == kNtscFullFrame) {
        int64_t lFrames = WAdd(WAdd(WMul(h, 108000), WMul(m, 1800)), WAdd(WMul(s, 30), f));
        mTime = WAdd(WMul(lFrames, F), lFieldTerm);
    } else if (!lMode->mDrop) {
        int64_t lSeconds = WAdd(WAdd(WMul(h, 3600), WMul(m, 60)), s);
        mTime = WAdd(WAdd(WMul(lSeconds, kOneSecond), WMul(f, F)), lFieldTerm);
    } else {
        int64_t const N = lMode->mNumbers;
        int64_t const lDropHour = N * 3600 - 108;
        int64_t const lDropBlock = N * 600 - 18;
        int64_t const lDropMinute = N * 60 - 2;
        int64_t const lTens = m / 10;
        // The first minute of each ten keeps all its numbers, so the units digit decides between
        // the plain count and the one with skipped numbers.
        int64_t const lUnits = m % 10;
        int64_t lFrames = WAdd(WMul(h, lDropHour), WMul(lTens, lDropBlock));
        if (lUnits == 0) {
            lFrames = WAdd(lFrames, WAdd(WMul(s, N), f));
        } else {
            // Undoes the renumbering of GetTime: one full minute, then shorter ones, then the
            // offset less the two skipped numbers. 1:00.02 gives 1800 + 0 + 0 = 1800. The skipped
            // numbers 1:00.00 and 1:00.01 are held at 0 and land on that same frame.
            int64_t b = (s == 0) ? (f - 2 > 0 ? f - 2 : 0) : WAdd(WMul(N, s), f - 2);
            lFrames = WAdd(lFrames, WAdd(WAdd(N * 60, WMul(lUnits - 1, lDropMinute)), b));
        }
        mTime = WAdd(WMul(lFrames, F), lFieldTerm);
    }
}

void KTime::SetTime(int pHour, int pMinute, int pSecond, int pFrame, int pField, int pResidual,
                    ETimeMode pMode) {
    // Checked before anything is changed, so an unusable mode leaves the time as it was.
    if (!ResolveMode(pMode)) return;
    SetTime(pHour, pMinute, pSecond, pFrame, pField, pMode);
    if (pResidual == 0) return;
    KTime lOneFrame;
    lOneFrame.SetTime(0, 0, 0, 1, 0, pMode);
    // Rounds up so that GetTime, which rounds down, returns the same residual. With a frame of
    // 962211625 ticks, 1 hundredth becomes 9622117 ticks and reads back as 1, while 9622116 would
    // read back as 0.
    int64_t lExtra = WAdd(WMul(pResidual, lOneFrame.mTime), 99) / 100;
    mTime = WAdd(mTime, lExtra);
}

long long KTime::GetHour(bool pTotal, int pMode) const {
    // The total ignores the mode and truncates toward zero, while the split below uses the mode's
    // own hour and floors: one tick before zero is hour 0 as a total but -1 as a part.
    if (pTotal) return mTime / kOneHour;
    long long h = 0, m, s, f, fi, r;
    return GetTime(h, m, s, f, fi, r, pMode) ? h : 0;
}

long long KTime::GetMinute(bool pTotal, int pMode) const {
    if (pTotal) return mTime / kOneMinute;
    long long h, m = 0, s, f, fi, r;
    return GetTime(h, m, s, f, fi, r, pMode) ? m : 0;
}

long long KTime::GetSecond(bool pTotal, int pMode) const {
    if (pTotal) return mTime / kOneSecond;
    long long h, m, s = 0, f, fi, r;
    return GetTime(h, m, s, f, fi, r, pMode) ? s : 0;
}

long long KTime::GetFrame(bool pTotal, int pMode) const {
    if (pTotal) {
        ModeTicks const* lMode = ResolveMode(pMode);
        return lMode ? mTime / lMode->mFrame : 0;
    }
    long long h, m, s, f = 0, fi, r;
    return GetTime(h, m, s, f, fi, r, pMode) ? f : 0;
}

long long KTime::GetField(bool pTotal, int pMode) const {
    if (pTotal) {
        ModeTicks const* lMode = ResolveMode(pMode);
        if (!lMode) return 0;
        if (ResolveModeIndex(pMode) == kFrames1000) return (mTime / lMode->mFrame) / 2;
        return mTime / lMode->mField;
    }
    long long h, m, s, f, fi = 0, r;
    return GetTime(h, m, s, f, fi, r, pMode) ? fi : 0;
}

long long KTime::GetResidual(int pMode) const {
    long long h, m, s, f, fi, r = 0;
    return GetTime(h, m, s, f, fi, r, pMode) ? r : 0;
}

KTime KTime::GetFramedTime(bool pRound) const {
    // F is 0 when the global mode has no frame duration, and the result is then 0 with or without
    // rounding.
    int64_t const F = GetOneFrameTicks(kDefaultMode);
    int64_t const lLower = WMul(GetFrame(true, kDefaultMode), F);
    if (!pRound) return KTime(lLower);
    int64_t const lUpper = WAdd(lLower, F);
    // For times from zero up, exactly half a frame goes to the upper frame.
    return WSub(mTime, lLower) >= WSub(lUpper, mTime) ? KTime(lUpper) : KTime(lLower);
}

// ---------------------------------------------------------------- text forms

char* KTime::GetTimeString(char* pBuffer, int pElements, int pMode, int pProtocol) const {
    // The caller's buffer must hold kTimeStringSize bytes.
    return GetTimeString(pBuffer, kTimeStringSize, pElements, pMode, pProtocol);
}

char* KTime::GetTimeString(char* pBuffer, size_t pBufferSize, int pElements, int pMode,
                           int pProtocol) const {
    if (!pBuffer || pBufferSize == 0) return pBuffer;
    pBuffer[0] = 0;
    if (pProtocol == kDefaultProtocol) pProtocol = gsGlobalTimeProtocol;

    bool const lPlusInf = mTime == INT64_MAX;
    // INT64_MIN + 1 is what negating INT64_MAX gives, so the opposite of plus infinity is shown as
    // minus infinity.
    bool const lMinusInf = mTime == INT64_MIN || mTime == INT64_MIN + 1;
    bool const lNegative = mTime < 0;
    // Composed in a local buffer that holds every form, then copied truncated.
    char lText[64];
    lText[0] = 0;

    if (pProtocol != kTimeCode) {
        long long n = GetFrame(true, pMode);
        unsigned long long lMagnitude =
            n < 0 ? (unsigned long long)0 - (unsigned long long)n : (unsigned long long)n;
        // The sign comes from the ticks, not from the frame count: half a frame before zero has a
        // count of 0 and would otherwise lose its sign; it prints as "- 0".
        char const* lSign = lNegative ? "- " : "";
        // 1 to 4 give the bare count, 5 appends "*" when the time is off a frame boundary, and 6
        // appends the hundredths in parentheses. Other values leave the text empty.
        switch (pElements) {
        case 1:
        case 2:
        case 3:
        case 4:
            if (lPlusInf || lMinusInf) snprintf(lText, sizeof(lText), "---");
            else snprintf(lText, sizeof(lText), "%s%llu", lSign, lMagnitude);
            break;
        case 5:
            if (lPlusInf) snprintf(lText, sizeof(lText), "  ---");
            else if (lMinusInf) snprintf(lText, sizeof(lText), "- ---");
            else snprintf(lText, sizeof(lText), "%s%llu%s", lSign, lMagnitude,
                          GetResidual(pMode) != 0 ? "*" : "");
            break;
        case 6:
            if (lPlusInf) snprintf(lText, sizeof(lText), "  --- (--)");
            else if (lMinusInf) snprintf(lText, sizeof(lText), "- --- (--)");
            else snprintf(lText, sizeof(lText), "%s%llu (%02lld)", lSign, lMagnitude, GetResidual(pMode));
            break;
        default:
            break;
        }
    } else {
        long long h, m, s, f, fi, r;
        if (GetTime(h, m, s, f, fi, r, pMode)) {
            switch (pElements) {
            case 1: snprintf(lText, sizeof(lText), "%03lld", h); break;
            case 2: snprintf(lText, sizeof(lText), "%03lld:%02lld", h, m); break;
            case 3: snprintf(lText, sizeof(lText), "%03lld:%02lld:%02lld", h, m, s); break;
            case 4: snprintf(lText, sizeof(lText), "%03lld:%02lld:%02lld.%02lld", h, m, s, f); break;
            // The infinite markers appear only in forms 5 and 6; the shorter forms print the parts
            // of the extreme value itself.
            case 5:
                if (lPlusInf) snprintf(lText, sizeof(lText), "---:--:--.--");
                else if (lMinusInf) snprintf(lText, sizeof(lText), "- ---:--:--.--");
                else snprintf(lText, sizeof(lText), "%03lld:%02lld:%02lld.%02lld%s", h, m, s, f,
                              r != 0 ? "*" : "");
                break;
            case 6:
                if (lPlusInf) snprintf(lText, sizeof(lText), "---:--:--.-- (--)");
                else if (lMinusInf) snprintf(lText, sizeof(lText), "- ---:--:--.-- (--)");
                else snprintf(lText, sizeof(lText), "%03lld:%02lld:%02lld.%02lld (%02lld)", h, m, s, f, r);
                break;
            default:
                break;
            }
            if (lNegative && lText[0]) lText[0] = '-';
        }
    }

    snprintf(pBuffer, pBufferSize, "%s", lText);
    return pBuffer;
}

void KTime::SetTimeString(char const* pText, int pMode, int pProtocol) {
    if (!pText) return;
    if (pMode == kDefaultMode) pMode = gsGlobalTimeMode;
    if (pProtocol == kDefaultProtocol) pProtocol = gsGlobalTimeProtocol;
    size_t const lLength = strlen(pText);
    // The limit protects the fixed buffers below: 18 characters, the terminator and the "."
    // appended later need 20 bytes. Text outside the limit leaves the time unchanged.
    if (lLength == 0 || lLength > 18) return;

    if (pProtocol != kTimeCode) {
        KTime lOneFrame;
        lOneFrame.SetTime(0, 0, 0, 1, 0, pMode);

        char lCopy[20];
        memcpy(lCopy, pText, lLength + 1);
        int lFraction = 0;
        // The parenthesis is looked for first, so in "12.5(30)" the fraction is 30 and the ".5" is
        // ignored. The copy is then cut at the mark, leaving only the count.
        char const* lMark = strchr(lCopy, '(');
        if (!lMark) lMark = strchr(lCopy, '.');
        if (lMark) {
            size_t lBegin = (size_t)(lMark - lCopy) + 1;
            size_t lEnd = lBegin + strcspn(lCopy + lBegin, "().");
            lFraction = AtoiRange(lCopy, lBegin, lEnd);
            if (*lMark == '.') lFraction = ScaleDotFraction(lFraction, lEnd - lBegin);
            lCopy[lMark - lCopy] = 0;
        }

        int64_t lNew = 0;
        // Text that starts with the mark has no count: ".5" is half a frame.
        if (lCopy[0]) {
            char* lEndPtr = nullptr;
            errno = 0;
            long long lCount = strtoll(lCopy, &lEndPtr, 10);
            if (lEndPtr == lCopy) return;  // not a number: unchanged
            lNew = WMul(lCount, lOneFrame.mTime);
            // The sign of "-0" is lost in the integer, so the hundredths are counted up from the
            // frame below zero: "-0.25" gives 25 - 100 = -75.
            if (pText[0] == '-' && lCount == 0 && lFraction > 0) lFraction -= 100;
        }
        KTime lFractionTime;
        lFractionTime.SetTime(0, 0, 0, 0, 0, lFraction, pMode);
        mTime = WAdd(lNew, lFractionTime.mTime);
        return;
    }

    // Time code: "[[hours:]minutes:]seconds[.frames[.hundredths]] [(hundredths)]".
    char lCopy[24];
    memcpy(lCopy, pText, lLength + 1);
    long long lResidual = 0;
    if (char* lParen = strchr(lCopy, '(')) {
        size_t lBegin = (size_t)(lParen - lCopy) + 1;
        size_t lEnd = lBegin + strcspn(lCopy + lBegin, ")");
        lResidual = AtoiRange(lCopy, lBegin, lEnd);
        *lParen = 0;
    }
    // The added dot ends the seconds or the last part, so lDots is at least 1 and exceeds 1 only
    // when the text had a dot of its own. "1:02:03.04" ends up with two colons and two dots.
    strcat(lCopy, ".");

    int lColons = 0, lDots = 0;
    for (char* c = lCopy; *c; ++c) {
        if (*c == ':' || *c == ';') {
            ++lColons;
        } else if (*c == '.') {
            ++lDots;
            *c = ':';
        }
    }

    // Fields are the non-empty runs between separators, taken in order.
    char const* lCursor = lCopy;
    char lField[24];
    // Each call moves the shared cursor and overwrites lField, so the parts must be read in order
    // and converted before the next call. Past the end it returns an empty string, which converts
    // to 0.
    auto NextField = [&](size_t& pLength) -> char const* {
        while (*lCursor == ':' || *lCursor == ';') ++lCursor;
        size_t lLen = strcspn(lCursor, ":;");
        memcpy(lField, lCursor, lLen);
        lField[lLen] = 0;
        lCursor += lLen;
        pLength = lLen;
        return lField;
    };

    int lHours = 0, lMinutes = 0, lSeconds = 0, lFrames = 0;
    size_t lLen = 0;
    if (lColons > 1) lHours = ClampedAtoi(NextField(lLen));
    if (lColons > 0) lMinutes = ClampedAtoi(NextField(lLen));
    // Text that begins with a dot and has no colon has no seconds part; skipping it lets ".12" be
    // read as 12 frames.
    if (lDots > 0 && (lCopy[0] != ':' || lColons > 0)) lSeconds = ClampedAtoi(NextField(lLen));
    if (lDots > 1) lFrames = ClampedAtoi(NextField(lLen));
    if (lDots > 2) {
        int lValue = ClampedAtoi(NextField(lLen));
        lResidual += ScaleDotFraction(lValue, lLen);
    }
    // Hundredths after a third dot and those in parentheses add up, and the sum can pass the int
    // range that each was clamped to.
    if (lResidual > INT_MAX) lResidual = INT_MAX;
    if (lResidual < INT_MIN) lResidual = INT_MIN;
    // A negative hour goes with positive parts, as GetTime splits them: "-01:59:59.29" at 30 fps
    // is one frame before zero.
    SetTime(lHours, lMinutes, lSeconds, lFrames, 0, (int)lResidual, pMode);
}
