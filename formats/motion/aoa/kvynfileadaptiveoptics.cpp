/*
 * Turns text lines of marker positions into point arrays, and prints such arrays back as text.
 * Reading runs forward through a cursor that the base class's word and line calls move: the header
 * comes first, since its marker count says how many lines make up a frame, then one call per
 * frame. Writing keeps the same order, and a failed print is remembered so that later calls still
 * report it.
 */
#include "formats/motion/aoa/kvynfileadaptiveoptics.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace vynsdk_400 {

constexpr char KVynFileAdaptiveOptics::mType[];
constexpr char KVynFileAdaptiveOptics::mDel[];
constexpr char KVynFileAdaptiveOptics::mCom[];

// The comment characters (none) are the text file's own.
KVynFileAdaptiveOptics::KVynFileAdaptiveOptics() : KVynMotionMarkerTextFile(mType, mDel) {}

bool KVynFileAdaptiveOptics::TakeCount(int& pValue) {
    KString lWord;
    if (!TakeWord(lWord)) return false;
    char* lEnd = nullptr;
    errno = 0;
    long long lValue = strtoll(lWord.ToChars(), &lEnd, 10);
    // The word must be a number to its end: "12x" fails because lEnd stops at the x. Overflow
    // shows only in errno, which strtoll never clears itself, hence the reset before the call.
    if (lEnd == lWord.ToChars() || *lEnd != '\0' || errno != 0 || lValue < 0 || lValue > INT_MAX) return false;
    pValue = static_cast<int>(lValue);
    return true;
}

bool KVynFileAdaptiveOptics::TakeRate(double& pValue) {
    KString lWord;
    if (!TakeWord(lWord)) return false;
    char* lEnd = nullptr;
    double lValue = strtod(lWord.ToChars(), &lEnd);
    // The comparisons are negated so that NaN, which strtod accepts, fails as well.
    if (lEnd == lWord.ToChars() || *lEnd != '\0' || !(lValue > 0.0) || !(lValue <= kMaxFrameRate)) return false;
    pValue = lValue;
    return true;
}

bool KVynFileAdaptiveOptics::ReadHeader(int& pMarkerCount, KTime& pStart, int& pFrameCount, double& pFrameRate,
                                        double& pScale) {
    if (!FirstLine()) return false;
    KString lWord;
    for (;;) {
        char* lLine = mCursor;
        if (TakeWord(lWord) && strcasecmp(lWord.ToChars(), "frames") == 0) break;
        // Back to the line's start, so NextLine moves on from the same place however much TakeWord
        // consumed.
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
    int64_t const lSamples = (GetBytesLeft() + 1) / 6;
    if (lMarkers > kMaxMarkers || lFrames > kMaxFrames) return false;
    if (static_cast<double>(lFrames) / lRate > kMaxTakeSeconds) return false;
    // The byte added above allows for a last line without a line end: two lines of "0 0 0" with
    // one line end are 11 bytes, and (11 + 1) / 6 gives 2 samples. With zero frames the product is
    // 0, so the second test alone bounds the markers.
    if (static_cast<int64_t>(lFrames) * lMarkers > lSamples || lMarkers > lSamples + kMarkerSlack) return false;

    pMarkerCount = lMarkers;
    pStart = KTime(0);
    pFrameCount = lFrames;
    pFrameRate = lRate;
    pScale = 1.0;
    return true;
}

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
    // Grows once per frame, before any reference into the array is taken. With 80 points already
    // present, marker i lands at 80 + i.
    if (pMarkerCount > 0 && pPoints.AddMultiple(static_cast<unsigned int>(pMarkerCount)) < 0) return false;
    for (int i = 0; i < pMarkerCount; ++i) {
        if (!NextLine()) return false;
        KVynVector4& lPoint = pPoints[lFirst + i];
        double lValues[3] = {0.0, 0.0, 0.0};
        for (int c = 0; c < 3; ++c) {
            if (!GetDouble(lValues[c], 1.0) || !std::isfinite(lValues[c]) || std::fabs(lValues[c]) > kMaxCoordinate)
                return false;
            lPoint[c] = lValues[c];
        }
        bool const lZero = lValues[0] == 0.0 && lValues[1] == 0.0 && lValues[2] == 0.0;
        lPoint[3] = pZeroIsOccluded && lZero ? 1.0 : 0.0;
    }
    // Only a complete frame gets here: after a failure the counter and time stand still, while the
    // points added stay in the array.
    ++pFrameCounter;
    pTime += pPeriod;
    return true;
}

bool KVynFileAdaptiveOptics::ReadFooter() { return true; }

bool KVynFileAdaptiveOptics::PrintHeader(int pMarkerCount, KTime, int pFrameCount, double pFrameRate, double) {
    return Printed(Print(0, "frames = %d markers = %d Hz = %g\n", pFrameCount, pMarkerCount, pFrameRate));
}

bool KVynFileAdaptiveOptics::PrintAnimationHeader(KArrayTemplate<KString*>&) { return Printed(0); }

bool KVynFileAdaptiveOptics::PrintAnimationFrame(KVynVector4* pPoints, int pCount, KTime, int) {
    for (int i = 0; pPoints && i < pCount; ++i) {
        // The result can be dropped because Printed keeps the failure for the return below. %g
        // writes six significant digits, so 1234.5678 becomes 1234.57.
        Printed(Print(0, "%g %g %g\n", pPoints[i][0], pPoints[i][1], pPoints[i][2]));
    }
    return Printed(0);
}

bool KVynFileAdaptiveOptics::PrintFooter() {
    if (mFile == nullptr || fflush(mFile) != 0) mWriteFailed = true;
    return Printed(0);
}

}  // namespace vynsdk_400
