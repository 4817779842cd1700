// KVynFileMotionAnalysisTrc: a Motion Analysis TRC marker file, read and
// written for the marker motion reader and writer. Tab-separated text: a
// three-line header, a line of marker names, a line of coordinate labels,
// then one line per frame with the frame number, the time and x, y, z per
// marker (three empty fields for a marker not seen).
//
// Blanks are not separators: a marker name may hold them (they are read
// back as '_'). Coordinates are kept in the file's unit on reading (the
// header's scale turns them into centimetres); they are written in
// millimetres.
#pragma once

#include <cstdint>

#include "formats/motion/common/kvynmotionmarkertextfile.h"

namespace vynsdk_400 {

class KVynFileMotionAnalysisTrc : public KVynMotionMarkerTextFile {
public:
    // The text file's type name, delimiters (tab, carriage return, line
    // feed) and comment characters (none).
    static constexpr char mType[] = "TRC";
    static constexpr char mDel[] = "\t\r\n";
    static constexpr char mCom[] = "";

    // Frame lines may stop before their last markers (those read as
    // occluded), so a header may promise this many marker samples beyond
    // what the bytes left could spell out.
    static constexpr int64_t kSampleSlack = 65536;

    KVynFileMotionAnalysisTrc();

    // Version 3 or 4; the unit gives the scale into centimetres (m 100,
    // cm 1, mm 0.1); version 4 sets the start to (OrigDataStartFrame - 1) /
    // rate. Counts the rest of the file cannot hold fail the read. The
    // outputs change only on success.
    bool ReadHeader(int& pMarkerCount, KTime& pStart, int& pFrameCount, double& pFrameRate,
                    double& pScale) override;
    // One name per string of the array, then the coordinate labels.
    bool ReadAnimationHeader(KArrayTemplate<KString*>& pNames, bool pKeepPrefix) override;
    // The points of the next frame line in the file's unit; pTime and
    // pFrameCounter take the line's time and frame number.
    bool ReadAnimationFrame(KArrayTemplate<KVynVector4>& pPoints, int pMarkerCount, KTime& pTime,
                            int& pFrameCounter, KTime pPeriod, bool pZeroIsOccluded) override;
    bool ReadFooter() override;

    // Each false once anything written so far failed; PrintFooter also
    // flushes, so a full disk shows there at the latest.
    bool PrintHeader(int pMarkerCount, KTime pStart, int pFrameCount, double pFrameRate, double pScale) override;
    bool PrintAnimationHeader(KArrayTemplate<KString*>& pNames) override;
    bool PrintAnimationFrame(KVynVector4* pPoints, int pCount, KTime pTime, int pFrameIndex) override;
    bool PrintFooter() override;

private:
    // The next word, going on to the next lines while the current one has
    // none left; false at the end of the file.
    bool TakeWordAcrossLines(KString& pWord);
    // A coordinate at the cursor, finite and keyable.
    bool GetCoordinate(double& pValue);
};

}  // namespace vynsdk_400
