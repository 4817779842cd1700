/*
 * Reads and prints the pieces of a VPM file: block header, column lines and frame lines. A caller
 * takes them in that order for each block, since every read moves on through the lines of the base
 * text file. Lengths are inches in the file and centimetres in memory, converted in
 * ReadAnimationFrame and PrintAnimationFrame.
 */
#include "formats/motion/vpm/kvynfilepuppeteer.h"

#include <cfloat>
#include <cmath>

namespace vynsdk_400 {

// The rows stand in the order of EKeyword: ReadHeader compares what Handle returns with those
// values, and PrintHeader picks its text by them. The empty row comes last.
KToken KVynFilePuppeteer::mMain[4] = {{"Segment:", 0}, {"Frames:", 0}, {"Frame Time:", 0}, {"", 0}};

KVynFilePuppeteer::KVynFilePuppeteer() : KVynMotionTextFile("VPM") {}

KVynFilePuppeteer::~KVynFilePuppeteer() {}

bool KVynFilePuppeteer::ReadHeader(KString& pName, int& pFrameCount, double& pFrameTime, bool pFirst,
                                   bool* pStarted) {
    bool const lStarted = pFirst ? FirstLine() : NextLine();
    // Set before anything is parsed, so a caller can tell the end of the file from a header that
    // is broken.
    if (pStarted) *pStarted = lStarted;
    if (!lStarted) return false;
    if (Handle(mMain) != eSegment) return false;
    KString lName;
    if (!GetString(lName) || lName.IsEmpty()) return false;
    if (!NextLine() || Handle(mMain) != eFrames) return false;
    int lCount = 0;
    if (!GetInteger(lCount) || lCount < 0) return false;
    if (!NextLine() || Handle(mMain) != eFrameTime) return false;
    double lTime = 0.0;
    // The negation refuses NaN along with zero and negative times; the reader divides 1 by this
    // value to get the rate.
    if (!GetDouble(lTime, 1.0) || !(lTime > 0.0)) return false;
    // The results are handed over only now, so a failed read leaves the caller's name, count and
    // time as they were.
    pName = lName;
    pFrameCount = lCount;
    pFrameTime = lTime;
    return true;
}

// Only the presence of the two lines is checked, not their titles or units.
bool KVynFilePuppeteer::ReadAnimationHeader() { return NextLine() && NextLine(); }

bool KVynFilePuppeteer::ReadAnimationFrame(KVynVector4& pTranslation, KVynVector4& pRotation,
                                           KVynVector4& pScaling) {
    if (!NextLine()) return false;
    double lValues[9];
    // Each call fills three values, at offsets 0, 3 and 6. The scaling has to parse as well,
    // although its values are not used.
    if (!GetKeyVector(lValues) || !GetKeyVector(lValues + 3) || !GetKeyVector(lValues + 6)) return false;
    // Inches a little short of the single-precision limit overflow it in
    // centimetres.
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(lValues[i] * kCentimetresPerInch) <= FLT_MAX)) return false;
    }
    pTranslation.Set(lValues[0] * kCentimetresPerInch, lValues[1] * kCentimetresPerInch,
                     lValues[2] * kCentimetresPerInch, 0.0);
    pRotation.Set(lValues[3], lValues[4], lValues[5], 0.0);
    pScaling.Set(1.0, 1.0, 1.0, 1.0);
    return true;
}

void KVynFilePuppeteer::PrintHeader(KString const& pName, int pFrameCount, double pFrameTime) {
    Print(0, "%s\t%s\n", mMain[eSegment].mText, pName.ToChars());
    Print(0, "%s\t%d\n", mMain[eFrames].mText, pFrameCount);
    Print(0, "%s\t%g\n", mMain[eFrameTime].mText, pFrameTime);
}

void KVynFilePuppeteer::PrintAnimationHeader() {
    Print(0, "XTRAN\tYTRAN\tZTRAN\tXROT\tYROT\tZROT\tXSCALE\tYSCALE\tZSCALE\n");
    Print(0, "INCHES\tINCHES\tINCHES\tDEGREES\tDEGREES\tDEGREES\tPERCENT\tPERCENT\tPERCENT\n");
}

void KVynFilePuppeteer::PrintAnimationFrame(KVynVector4 pTranslation, KVynVector4 pRotation, KVynVector4 pScaling) {
    // The vectors are passed by value, so converting them in place does not touch the caller's:
    // 2.54 cm prints as 1 and a factor of 1 as 100.
    pTranslation *= kInchesPerCentimetre;
    pScaling *= 100.0;
    Print(0, "%g\t%g\t%g\t%g\t%g\t%g\t%g\t%g\t%g\n", pTranslation[0], pTranslation[1], pTranslation[2],
          pRotation[0], pRotation[1], pRotation[2], pScaling[0], pScaling[1], pScaling[2]);
}

}  // namespace vynsdk_400
