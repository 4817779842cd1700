/*
 * Reads and writes a text motion format: a header line, then one line of three coordinates for
 * each marker of each frame. ReadHeader comes first, since ReadAnimationFrame steps on line by
 * line from where it stops. The Take methods share mCursor, each consuming one word of the current
 * line. The Print methods record failures in mWriteFailed, which stays set until the next Open, so
 * the result of PrintFooter covers the whole file.
 */
#include "formats/motion/kvynfileadaptiveoptics.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace vynsdk_400 {

// Before C++17 a static constexpr array also needs a definition outside the class once its address
// is used, as the constructor does.
constexpr char KVynFileAdaptiveOptics::mType[];
constexpr char KVynFileAdaptiveOptics::mDel[];
constexpr char KVynFileAdaptiveOptics::mCom[];

KVynFileAdaptiveOptics::KVynFileAdaptiveOptics() : KTextFile(mType, mDel, mCom, true, false), mWriteFailed(false) {}

KVynFileAdaptiveOptics::~KVynFileAdaptiveOptics() { KTextFile::Close(); }

void* KVynFileAdaptiveOptics::IQuery(unsigned long pInterfaceId, int) {
    // The pointer is that of the IVynFileMotionBase part, so a caller must cast the void pointer
    // back to exactly that type.
    if (pInterfaceId == 0 || pInterfaceId == static_cast<unsigned long>(kInterfaceId))
        return static_cast<IVynFileMotionBase*>(this);
    return nullptr;
}

void KVynFileAdaptiveOptics::Destroy(int) { delete this; }

int KVynFileAdaptiveOptics::Open(char const* pPath, char const* pMode) {
    mWriteFailed = false;
    int const lResult = KTextFile::Open(pPath, pMode);
    // Opening reads a first line, which fails on a stream opened for
    // writing: that is no write error.
    if (lResult == 0 && mFile) clearerr(mFile);
    return lResult;
}

void KVynFileAdaptiveOptics::Close() { KTextFile::Close(); }

bool KVynFileAdaptiveOptics::TakeWord(KString& pWord) {
    if (mCursor == nullptr || *mCursor == '\0') return false;
    char* lEnd = mCursor;
    while (*lEnd && !Find(mDelimiters, *lEnd)) ++lEnd;
    pWord.Copy(static_cast<int>(lEnd - mCursor), mCursor);
    mCursor = Strip(lEnd);
    return true;
}

bool KVynFileAdaptiveOptics::TakeKeyword(char const* pKeyword) {
    KString lWord;
    return TakeWord(lWord) && strcasecmp(lWord.ToChars(), pKeyword) == 0;
}

bool KVynFileAdaptiveOptics::TakeCount(int& pValue) {
    KString lWord;
    if (!TakeWord(lWord)) return false;
    char* lEnd = nullptr;
    // errno is cleared because strtoll sets it on overflow but does not reset it. The whole word
    // must be a number in range: "12x", "-1" and "2147483648" fail and leave pValue as it was.
    errno = 0;
    long long lValue = strtoll(lWord.ToChars(), &lEnd, 10);
    if (lEnd == lWord.ToChars() || *lEnd != '\0' || errno != 0 || lValue < 0 || lValue > INT_MAX) return false;
    pValue = static_cast<int>(lValue);
    return true;
}

bool KVynFileAdaptiveOptics::TakeRate(double& pValue) {
    KString lWord;
    if (!TakeWord(lWord)) return false;
    char* lEnd = nullptr;
    double lValue = strtod(lWord.ToChars(), &lEnd);
    // The negated comparisons make a NaN fail as well.
    if (lEnd == lWord.ToChars() || *lEnd != '\0' || !(lValue > 0.0) || !(lValue <= kMaxFrameRate)) return false;
    pValue = lValue;
    return true;
}

int64_t KVynFileAdaptiveOptics::BytesLeft() {
    if (mFile == nullptr) return 0;
    struct stat lStat;
    off_t lAt = ftello(mFile);
    // On failure the 0 makes ReadHeader's sample limit (0 + 1) / 6 = 0.
    if (fstat(fileno(mFile), &lStat) != 0 || lAt < 0 || lStat.st_size < lAt) return 0;
    return static_cast<int64_t>(lStat.st_size - lAt);
}

bool KVynFileAdaptiveOptics::ReadHeader(int& pMarkerCount, KTime& pStart, int& pFrameCount, double& pFrameRate,
                                        double& pScale) {
    if (!FirstLine()) return false;
    KString lWord;
    for (;;) {
        char* lLine = mCursor;
        if (TakeWord(lWord) && strcasecmp(lWord.ToChars(), "frames") == 0) break;
        mCursor = lLine;
        if (!NextLine()) return false;
    }
    int lFrames = 0, lMarkers = 0;
    double lRate = 0.0;
    if (!TakeKeyword("=") || !TakeCount(lFrames) || !TakeKeyword("markers") || !TakeKeyword("=") ||
        !TakeCount(lMarkers) || !TakeKeyword("Hz") || !TakeKeyword("=") || !TakeRate(lRate))
        return false;

    // Every sample has a line of its own, of six bytes at least ("0 0 0"
    // and its line end).
    int64_t const lSamples = (BytesLeft() + 1) / 6;
    // The 1 added above allows for a last line without its end: 11 bytes can hold two samples, and
    // 12 / 6 = 2. A header of 100 frames and 4 markers thus needs at least 2399 bytes after it.
    // The outputs are set only once all the checks have passed.
    if (lMarkers > kMaxMarkers || lFrames > kMaxFrames) return false;
    if (static_cast<double>(lFrames) / lRate > kMaxTakeSeconds) return false;
    if (static_cast<int64_t>(lFrames) * lMarkers > lSamples || lMarkers > lSamples + kMarkerSlack) return false;

    pMarkerCount = lMarkers;
    pStart = KTime(0);
    pFrameCount = lFrames;
    pFrameRate = lRate;
    pScale = 1.0;
    return true;
}

// No names are read from the file; they are made up here, numbered from 1.
bool KVynFileAdaptiveOptics::ReadAnimationHeader(KArrayTemplate<KString*>& pNames, bool) {
    for (int i = 0; i < pNames.GetCount(); ++i) {
        if (pNames[i] == nullptr) return false;
        *pNames[i] = "Marker";
        *pNames[i] += i + 1;
    }
    return true;
}

bool KVynFileAdaptiveOptics::ReadAnimationFrame(KArrayTemplate<KVynVector4>& pPoints, int pMarkerCount, KTime& pTime,
                                                int& pFrameCounter, KTime pPeriod, bool pZeroIsOccluded) {
    if (pMarkerCount < 0) return false;
    int const lFirst = pPoints.GetCount();
    if (pMarkerCount > 0 && pPoints.AddMultiple(static_cast<unsigned int>(pMarkerCount)) < 0) return false;
    for (int i = 0; i < pMarkerCount; ++i) {
        // Each point starts on a new line. A failure midway leaves the points already added in
        // pPoints, with the counter and time not advanced.
        if (!NextLine()) return false;
        KVynVector4& lPoint = pPoints[lFirst + i];
        double lValues[3] = {0.0, 0.0, 0.0};
        for (int c = 0; c < 3; ++c) {
            if (!GetDouble(lValues[c], 1.0) || !std::isfinite(lValues[c]) || std::fabs(lValues[c]) > kMaxCoordinate)
                return false;
            lPoint[c] = lValues[c];
        }
        bool const lZero = lValues[0] == 0.0 && lValues[1] == 0.0 && lValues[2] == 0.0;
        // Three zeros with pZeroIsOccluded set give 1 here; anything else gives 0.
        lPoint[3] = pZeroIsOccluded && lZero ? 1.0 : 0.0;
    }
    ++pFrameCounter;
    pTime += pPeriod;
    return true;
}

bool KVynFileAdaptiveOptics::ReadFooter() { return true; }

bool KVynFileAdaptiveOptics::Printed(int pResult) {
    // A failure sticks, so passing 0 asks whether all the output so far went well.
    if (pResult < 0 || mFile == nullptr || ferror(mFile)) mWriteFailed = true;
    return !mWriteFailed;
}

bool KVynFileAdaptiveOptics::PrintHeader(int pMarkerCount, KTime, int pFrameCount, double pFrameRate, double) {
    // The words and blanks must match what ReadHeader takes one by one, as in "frames = 100
    // markers = 4 Hz = 60".
    return Printed(Print(0, "frames = %d markers = %d Hz = %g\n", pFrameCount, pMarkerCount, pFrameRate));
}

bool KVynFileAdaptiveOptics::PrintAnimationHeader(KArrayTemplate<KString*>&) { return Printed(0); }

bool KVynFileAdaptiveOptics::PrintAnimationFrame(KVynVector4* pPoints, int pCount, KTime, int) {
    for (int i = 0; pPoints && i < pCount; ++i) {
        // %g keeps six significant digits, so 1234.567 is written as 1234.57. The loop goes on
        // after a failure because Printed remembers it.
        Printed(Print(0, "%g %g %g\n", pPoints[i][0], pPoints[i][1], pPoints[i][2]));
    }
    return Printed(0);
}

bool KVynFileAdaptiveOptics::PrintFooter() {
    // Buffered output can fail as late as the flush, for example on a full disk, so this call
    // belongs after the last frame.
    if (mFile == nullptr || fflush(mFile) != 0) mWriteFailed = true;
    return Printed(0);
}

}  // namespace vynsdk_400
