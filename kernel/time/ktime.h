// Point in time or duration as a signed 64-bit tick count, 46,186,158,000
// ticks per second, with the process-wide time mode and protocol, the table of
// frame-rate modes and the time-code and frame-count text forms.
#pragma once

#include <cstddef>
#include <cstdint>

class KTime {
public:
    // Modes and protocols are plain ints: callers pass literals and stored
    // codes, and values outside the table are legal (they have no frame rate).
    typedef int ETimeMode;
    enum {
        kDefaultMode = 0,  // the global time mode
        kFrames120 = 1,
        kFrames100 = 2,
        kFrames60 = 3,
        kFrames50 = 4,
        kFrames48 = 5,
        kFrames30 = 6,
        kFrames30Drop = 7,
        kNtscDropFrame = 8,
        kNtscFullFrame = 9,
        kPal = 10,
        kFrames24 = 11,
        kFrames1000 = 12,
        kFilmFullFrame = 13,  // 23.976, drop numbering over 24
        kTimeModeCount = 14
    };

    typedef int ETimeProtocol;
    enum {
        kTimeCode = 0,
        kFrameCount = 1,
        kDefaultProtocol = 2  // the global time protocol
    };

    static constexpr int64_t kOneSecond = 46186158000LL;
    static constexpr int64_t kOneMinute = 60 * kOneSecond;
    static constexpr int64_t kOneHour = 3600 * kOneSecond;
    static constexpr int64_t kInfinite = INT64_MAX;
    static constexpr int64_t kMinusInfinite = INT64_MIN + 1;  // INT64_MIN reads as minus infinity too

    // The longest text GetTimeString produces (21 characters) plus its terminator.
    static constexpr size_t kTimeStringSize = 22;

    constexpr KTime() : mTime(0) {}
    constexpr KTime(int64_t pTime) : mTime(pTime) {}

    void Set(int64_t pTime) { mTime = pTime; }
    constexpr int64_t Get() const { return mTime; }

    // Global mode and protocol; the setters store without a check and return the value.
    static int gsGlobalTimeMode;
    static int gsGlobalTimeProtocol;
    static ETimeMode GetGlobalTimeMode();
    static ETimeProtocol GetGlobalTimeProtocol();
    static ETimeMode SetGlobalTimeMode(ETimeMode pMode);
    static ETimeProtocol SetGlobalTimeProtocol(ETimeProtocol pProtocol);

    // Table lookups.
    static double GetFrameRate(ETimeMode pMode);
    static ETimeMode ConvertFrameRateToTimeMode(double pRate, double pTolerance);

    // Tick arithmetic, wrapping like unsigned 64-bit arithmetic.
    KTime operator+(KTime const& pOther) const;
    KTime operator-(KTime const& pOther) const;
    KTime operator*(int pFactor) const;
    KTime operator*(KTime const& pOther) const;
    KTime operator/(KTime const& pOther) const;  // truncates toward zero; 0 for a zero divisor
    KTime operator-() const;
    KTime& operator+=(KTime const& pOther);
    KTime& operator-=(KTime const& pOther);

    bool operator==(KTime const& pOther) const { return mTime == pOther.mTime; }
    bool operator!=(KTime const& pOther) const { return mTime != pOther.mTime; }
    bool operator<(KTime const& pOther) const { return mTime < pOther.mTime; }
    bool operator<=(KTime const& pOther) const { return mTime <= pOther.mTime; }
    bool operator>(KTime const& pOther) const { return mTime > pOther.mTime; }
    bool operator>=(KTime const& pOther) const { return mTime >= pOther.mTime; }

    double GetSecondDouble() const;
    void SetSecondDouble(double pSeconds);

    // Decomposition (mode 0 = global mode). False, outputs untouched, for a mode
    // without a frame duration.
    bool GetTime(long long& pHour, long long& pMinute, long long& pSecond, long long& pFrame,
                 long long& pField, long long& pResidual, int pMode = kDefaultMode) const;

    // Composition from a time code; a mode without a frame duration leaves the time unchanged.
    void SetTime(int pHour, int pMinute, int pSecond, int pFrame, int pField, ETimeMode pMode);
    // The same plus hundredths of a frame (rounded up to the next tick).
    void SetTime(int pHour, int pMinute, int pSecond, int pFrame, int pField, int pResidual,
                 ETimeMode pMode);

    long long GetHour(bool pTotal, int pMode = kDefaultMode) const;
    long long GetMinute(bool pTotal, int pMode = kDefaultMode) const;
    long long GetSecond(bool pTotal, int pMode = kDefaultMode) const;
    long long GetFrame(bool pTotal, int pMode = kDefaultMode) const;
    long long GetField(bool pTotal, int pMode = kDefaultMode) const;
    long long GetResidual(int pMode = kDefaultMode) const;

    // Whole frames of the global mode, truncated or rounded to the nearer frame.
    KTime GetFramedTime(bool pRound = true) const;

    // Text forms. The buffer is always terminated; this form writes at most
    // kTimeStringSize bytes, the sized one at most pBufferSize.
    char* GetTimeString(char* pBuffer, int pElements = 5, int pMode = kDefaultMode,
                        int pProtocol = kDefaultProtocol) const;
    char* GetTimeString(char* pBuffer, size_t pBufferSize, int pElements, int pMode,
                        int pProtocol) const;
    void SetTimeString(char const* pText, int pMode = kDefaultMode, int pProtocol = kDefaultProtocol);

    // Frame duration of a mode in ticks (mode 0 = global mode), 0 when it has none.
    static int64_t GetOneFrameTicks(int pMode);

private:
    int64_t mTime;
};

// One row of the frame-rate table.
struct KTimeModeRow {
    double mFrameRate;
    char const* mFrameRateString;
    int mMode;
    int mOldValue;  // the mode's code in older native files
    char const* mTimeModeName;
    int mProtocolMask;  // bit 0: listed for protocol 0, bit 1: for protocol 1
    uint8_t mOldPreferred;  // answers a legacy code that two rows share
};

// The fixed table of frame-rate modes.
class KTimeMode {
public:
    static constexpr int kRowCount = 12;
    // Length of the control-string list (85 characters) plus its terminator.
    static constexpr size_t kControlStringListSize = 86;

    int GetRowCount() const { return kRowCount; }
    KTimeModeRow const& GetRow(int pIndex) const;
    // First row of the mode (no mode-0 substitution); null when it has none.
    KTimeModeRow const* Find(int pMode) const;

    // Listed mode names joined by "~". The unsized form needs kControlStringListSize bytes.
    char* GetControlStringList(char* pBuffer, KTime::ETimeProtocol pProtocol) const;
    char* GetControlStringList(char* pBuffer, size_t pBufferSize, KTime::ETimeProtocol pProtocol) const;
    int GetFrameRateStringListIndex(KTime::ETimeMode pMode) const;
};

extern KTimeMode const gTimeMode;

KTime::ETimeMode KTime_GetGlobalTimeMode();
KTime::ETimeProtocol KTime_GetGlobalTimeFormat();
KTime::ETimeMode KTime_SetGlobalTimeMode(KTime::ETimeMode pMode);
KTime::ETimeProtocol KTime_SetGlobalTimeFormat(KTime::ETimeProtocol pProtocol);

int KTime_GetOldTimeModeCorrespondance(KTime::ETimeMode pMode);
KTime::ETimeMode KTime_GetTimeModeFromOldValue(int pOldValue);
KTime::ETimeMode KTime_GetTimeModeFromFrameRate(char const* pText);
char const* KTime_GetGlobalFrameRateString(KTime::ETimeMode pMode);
char const* KTime_GetGlobalTimeModeString(KTime::ETimeMode pMode);
char const* KTime_GetTimeModeName(int pMode);
char* KTime_GetControlStringList(char* pBuffer, KTime::ETimeProtocol pProtocol);
int KTime_GetFrameRateStringListIndex(KTime::ETimeMode pMode);
