// KVynFilePuppeteer: a Puppeteer VPM file, one block per segment: "Segment:",
// "Frames:" and "Frame Time:" lines, two column lines, then one line of nine
// numbers per frame (translation in inches, XYZ Euler degrees, scaling in
// percent).
#pragma once

#include "formats/motion/common/kvynmotiontextfile.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynFilePuppeteer : public KVynMotionTextFile {
public:
    enum EKeyword { eSegment = 0, eFrames = 1, eFrameTime = 2 };

    KVynFilePuppeteer();
    ~KVynFilePuppeteer() override;

    // Reads a block's three header lines, from the first line of the file
    // with pFirst, else from the next line. True only with a name, a count
    // not negative and a frame time above 0. pStarted, when given, tells
    // whether there was a line to start on (false: the end of the file).
    bool ReadHeader(KString& pName, int& pFrameCount, double& pFrameTime, bool pFirst, bool* pStarted = nullptr);
    // Steps over the two column lines; false when one is missing.
    bool ReadAnimationHeader();
    // The next frame line: translation in centimetres, rotation as read, and
    // a unit scaling whatever the file holds.
    bool ReadAnimationFrame(KVynVector4& pTranslation, KVynVector4& pRotation, KVynVector4& pScaling);

    void PrintHeader(KString const& pName, int pFrameCount, double pFrameTime);
    void PrintAnimationHeader();
    // pTranslation in centimetres, pScaling as a factor.
    void PrintAnimationFrame(KVynVector4 pTranslation, KVynVector4 pRotation, KVynVector4 pScaling);

    static KToken mMain[4];
    // Inches per centimetre, kept as this literal (1 / 2.54 differs in the
    // last bit).
    static constexpr double kInchesPerCentimetre = 0.3937007874015748;
    static constexpr double kCentimetresPerInch = 2.54;
};

}  // namespace vynsdk_400
