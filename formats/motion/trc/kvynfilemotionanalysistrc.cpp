/*
 * Parses and prints tab-separated marker text in a fixed order: header, names and labels, then one
 * call per frame line, as each step moves the shared line cursor on. ReadHeader works in locals
 * and hands its results back at the end, so a refused header leaves the caller's values alone.
 * Whether a marker was seen travels in the fourth component of its point: reading sets 1 for an
 * empty field, and printing takes anything above 0.5 as not seen. Printing passes its results
 * through Printed, so a failure in the middle still shows in a later result.
 */
#include "formats/motion/trc/kvynfilemotionanalysistrc.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace vynsdk_400 {

namespace {

// The cast matters for bytes above 127: isspace is undefined for a negative char other than EOF.
bool IsWhite(char pChar) { return isspace(static_cast<unsigned char>(pChar)) != 0; }

// The order is that of the file. Version 3 has the first five names and version 4 all eight, so
// the version 3 names must stay in front.
char const* const kHeaderWords[] = {"DataRate",     "CameraRate",         "NumFrames",    "NumMarkers",
                                    "Units",        "OrigDataRate",       "OrigDataStartFrame",
                                    "OrigNumFrames"};

// Names are written back as single tab-separated fields: the characters
// that separate fields or lines would split one name into several.
void PrintableName(KString const& pName, KString& pOut) {
    pOut = pName;
    if (pOut.IsEmpty()) {
        // An empty field would be passed over when words are taken, and the names after it would
        // each move to the marker before.
        pOut = "_";
        return;
    }
    char* lText = pOut.Buffer();
    for (unsigned int i = 0; i < pOut.GetLen(); ++i) {
        if (lText[i] == '\t' || lText[i] == '\r' || lText[i] == '\n') lText[i] = '_';
    }
}

}  // namespace

// Before C++17, a static constexpr array whose address is used, as the constructor does here,
// needs a definition outside the class.
constexpr char KVynFileMotionAnalysisTrc::mType[];
constexpr char KVynFileMotionAnalysisTrc::mDel[];
constexpr char KVynFileMotionAnalysisTrc::mCom[];

// The comment characters (none) are the text file's own.
KVynFileMotionAnalysisTrc::KVynFileMotionAnalysisTrc() : KVynMotionMarkerTextFile(mType, mDel) {}

bool KVynFileMotionAnalysisTrc::TakeWordAcrossLines(KString& pWord) {
    while (!TakeWord(pWord)) {
        if (!NextLine()) return false;
    }
    return true;
}

bool KVynFileMotionAnalysisTrc::GetCoordinate(double& pValue) {
    double lValue = 0.0;
    // The limit applies to the number as it stands in the file, before any unit scale. On failure
    // pValue keeps its value.
    if (!GetDouble(lValue, 1.0) || !std::isfinite(lValue) || std::fabs(lValue) > kMaxCoordinate) return false;
    pValue = lValue;
    return true;
}

bool KVynFileMotionAnalysisTrc::ReadHeader(int& pMarkerCount, KTime& pStart, int& pFrameCount, double& pFrameRate,
                                           double& pScale) {
    // Line 1: "PathFileType", the version, "(X/Y/Z)", a file name.
    if (!FirstLine() || !TakeKeyword("PathFileType")) return false;
    int lVersion = 0;
    if (!GetInteger(lVersion) || (lVersion != 3 && lVersion != 4)) return false;
    KString lWord;
    if (!TakeKeyword("(X/Y/Z)") || !TakeWord(lWord)) return false;

    // Line 2: the value names, in their order.
    int const lWordCount = lVersion == 4 ? 8 : 5;
    if (!NextLine()) return false;
    for (int i = 0; i < lWordCount; ++i) {
        if (!TakeKeyword(kHeaderWords[i])) return false;
    }

    // Line 3: the values.
    double lRate = 0.0, lCameraRate = 0.0;
    int lFrames = 0, lMarkers = 0;
    // The negated comparisons also refuse a NaN rate, which matters because the rate is a divisor
    // below.
    if (!NextLine() || !GetDouble(lRate, 1.0) || !(lRate > 0.0) || !(lRate <= kMaxFrameRate)) return false;
    if (!GetDouble(lCameraRate, 1.0)) return false;
    if (!GetInteger(lFrames) || lFrames < 0 || !GetInteger(lMarkers) || lMarkers < 0) return false;
    if (!TakeWord(lWord)) return false;
    double lScale = 0.0;
    if (strcasecmp(lWord.ToChars(), "m") == 0) lScale = 100.0;
    else if (strcasecmp(lWord.ToChars(), "cm") == 0) lScale = 1.0;
    else if (strcasecmp(lWord.ToChars(), "mm") == 0) lScale = 0.1;
    else return false;

    // Version 3 has no start field, so the caller's start is kept.
    KTime lStart = pStart;
    if (lVersion == 4) {
        double lOrigRate = 0.0;
        int lStartFrame = 0, lOrigFrames = 0;
        if (!GetDouble(lOrigRate, 1.0) || !GetInteger(lStartFrame)) return false;
        // Frame numbers count from 1: start frame 31 at rate 30 gives 30 / 30 = 1 s. Subtracting
        // as double keeps the lowest int from overflowing.
        lStart.SetSecondDouble((static_cast<double>(lStartFrame) - 1.0) / lRate);
        if (!GetInteger(lOrigFrames)) return false;
    }
    if (std::fabs(lStart.GetSecondDouble()) + static_cast<double>(lFrames) / lRate > kMaxTakeSeconds) return false;

    // What follows must be able to hold what the header promises: a name
    // and three labels of two bytes at least per marker, four bytes at
    // least per frame line ("1\t0\t"), and all but a few samples spelled
    // out (three bytes at least for an empty triple).
    int64_t const lLeft = GetBytesLeft();
    if (lMarkers > kMaxMarkers || lFrames > kMaxFrames) return false;
    if (static_cast<int64_t>(lMarkers) * 8 > lLeft + 8) return false;
    if (static_cast<int64_t>(lFrames) * 4 > lLeft + 4) return false;
    // The product is taken in 64 bits, as two ints could overflow. For 1000 frames of 100 markers,
    // 100000 - 65536 = 34464 samples must be covered, so at least 103392 bytes must be left.
    if (static_cast<int64_t>(lFrames) * lMarkers > lLeft / 3 + kSampleSlack) return false;

    pMarkerCount = lMarkers;
    pStart = lStart;
    pFrameCount = lFrames;
    pFrameRate = lRate;
    pScale = lScale;
    return true;
}

bool KVynFileMotionAnalysisTrc::ReadAnimationHeader(KArrayTemplate<KString*>& pNames, bool) {
    if (!NextLine() || !TakeKeyword("Frame#") || !TakeKeyword("Time")) return false;
    int const lCount = pNames.GetCount();
    KString lWord;
    for (int i = 0; i < lCount; ++i) {
        if (pNames[i] == nullptr || !TakeWordAcrossLines(lWord)) return false;
        // Such names are replaced by one made from the position, which keeps them distinct: the
        // third marker becomes "*Unnamed_3".
        if (lWord.Find("Unnamed") >= 0) {
            *pNames[i] = "*Unnamed_";
            *pNames[i] += i + 1;
            continue;
        }
        char* lText = lWord.Buffer();
        for (unsigned int c = 0; c < lWord.GetLen(); ++c) {
            if (lText[c] == ' ') lText[c] = '_';
        }
        *pNames[i] = lWord;
    }
    // The coordinate labels: X, Y, Z per marker, only the first letter counts.
    if (!NextLine()) return false;
    static char const kAxes[] = "xyz";
    // The index is 64-bit because three times the marker count may not fit an int. "X7" passes as
    // an x label, since the number is not compared.
    for (int64_t j = 0; j < static_cast<int64_t>(lCount) * 3; ++j) {
        if (!TakeWordAcrossLines(lWord)) return false;
        if (tolower(static_cast<unsigned char>(lWord[0u])) != kAxes[j % 3]) return false;
    }
    return true;
}

bool KVynFileMotionAnalysisTrc::ReadAnimationFrame(KArrayTemplate<KVynVector4>& pPoints, int, KTime& pTime,
                                                   int& pFrameCounter, KTime, bool) {
    if (!NextLine()) return false;
    // Empty fields are meaningful here: no field separators for this line.
    char const* lDelimiters = SetDel("");
    // From here on the delimiters are changed, so failures leave through lResult and break, not
    // return, until SetDel has put the old ones back.
    bool lResult = false;
    int lFrame = 0;
    double lTime = 0.0;
    char lChar = 0;
    if (GetInteger(lFrame) && GetChar(lChar) && IsWhite(lChar) && GetDouble(lTime, 1.0) && GetChar(lChar) &&
        IsWhite(lChar)) {
        lResult = true;
        bool lDone = false;
        // Each pass reads one marker and adds it only when all three fields were there. After
        // "1\t0\t", the fields "5\t6\t7\t" give a seen point, and "\t\t\t" gives one with fourth
        // component 1. A line that ends early still succeeds with the points added so far; pPoints
        // is not emptied first.
        while (!lDone) {
            KVynVector4 lPoint(0.0, 0.0, 0.0, 0.0);
            bool lComplete = true;
            for (int c = 0; c < 3 && lComplete; ++c) {
                if (!PeakChar(lChar)) {
                    lComplete = false;
                } else if (IsWhite(lChar)) {
                    lPoint[3] = 1.0;  // an empty field: not seen
                } else if (!GetCoordinate(lPoint[c])) {
                    // The points end at a field that does not parse.
                    lComplete = false;
                    lDone = true;
                }
                if (lComplete && c < 2 && !(GetChar(lChar) && IsWhite(lChar))) lComplete = false;
            }
            if (lComplete && pPoints.Add(lPoint) < 0) {
                lResult = false;
                break;
            }
            // Takes the separator before the next marker; at the end of the line there is none,
            // which ends the loop.
            if (!lDone && !(GetChar(lChar) && IsWhite(lChar))) lDone = true;
        }
    }
    SetDel(lDelimiters);
    if (!lResult) return false;
    pFrameCounter = lFrame;
    pTime.SetSecondDouble(lTime);
    return true;
}

bool KVynFileMotionAnalysisTrc::ReadFooter() { return true; }

bool KVynFileMotionAnalysisTrc::PrintHeader(int pMarkerCount, KTime pStart, int pFrameCount, double pFrameRate,
                                            double) {
    // The first frame's number in the original take; one the field cannot
    // hold is refused rather than written wrong.
    double const lStartFrame = std::floor(pStart.GetSecondDouble() * pFrameRate + 1.0 + 0.5);
    // Inverse of the start computed in ReadHeader, rounded to the nearest frame: 2 s at 30 gives
    // floor(60 + 1.5) = 61. The check comes before the cast, which is undefined for a double
    // outside the int range, and also refuses NaN.
    if (!(lStartFrame >= static_cast<double>(INT_MIN) && lStartFrame <= static_cast<double>(INT_MAX))) {
        mWriteFailed = true;
        return false;
    }
    int const lF0 = static_cast<int>(lStartFrame);
    Printed(Print(0, "PathFileType\t4\t(X/Y/Z)\tTolvane\t\n"));
    Printed(Print(0, "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\t"
                     "OrigNumFrames\t\n"));
    // The unit is fixed to mm, so the factor 10 in PrintAnimationFrame must change along with it.
    return Printed(Print(0, "%.2f\t%.2f\t%d\t%d\tmm\t%.2f\t%d\t%d\t\n", pFrameRate, pFrameRate, pFrameCount,
                         pMarkerCount, pFrameRate, lF0, pFrameCount));
}

bool KVynFileMotionAnalysisTrc::PrintAnimationHeader(KArrayTemplate<KString*>& pNames) {
    Printed(Print(0, "Frame#\tTime\t"));
    KString lName;
    for (int i = 0; i < pNames.GetCount(); ++i) {
        PrintableName(pNames[i] ? *pNames[i] : KString(), lName);
        Printed(Print(0, "%s\t\t\t", lName.ToChars()));
    }
    // Two empty fields put the labels under the marker columns, past Frame# and Time.
    Printed(Print(0, "\n\t\t"));
    for (int i = 1; i <= pNames.GetCount(); ++i) Printed(Print(0, "X%d\tY%d\tZ%d\t", i, i, i));
    return Printed(Print(0, "\n\n"));
}

bool KVynFileMotionAnalysisTrc::PrintAnimationFrame(KVynVector4* pPoints, int pCount, KTime pTime, int pFrameIndex) {
    Printed(Print(0, "%d\t%.3f", pFrameIndex, pTime.GetSecondDouble()));
    // A null pPoints gives a line with just the frame number and time.
    for (int i = 0; pPoints && i < pCount; ++i) {
        KVynVector4 const& lPoint = pPoints[i];
        if (lPoint[3] > 0.5) {
            Printed(Print(0, "\t\t\t"));
        } else {
            // Centimetres to millimetres.
            Printed(Print(0, "\t%.5f\t%.5f\t%.5f", lPoint[0] * 10.0, lPoint[1] * 10.0, lPoint[2] * 10.0));
        }
    }
    // The blank before the line end gives the reader a white character for the last empty field
    // when the last marker was not seen.
    return Printed(Print(0, " \n"));
}

bool KVynFileMotionAnalysisTrc::PrintFooter() {
    // Output is buffered, so a print can succeed before its bytes reach the file; the flush result
    // is recorded before Printed gives the final answer.
    if (mFile == nullptr || fflush(mFile) != 0) mWriteFailed = true;
    return Printed(0);
}

}  // namespace vynsdk_400
