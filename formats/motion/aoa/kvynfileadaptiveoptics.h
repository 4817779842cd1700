// KVynFileAdaptiveOptics: an Adaptive Optics AOA or Superfluo MCD marker
// file (one layout for both), read and written for the marker motion reader
// and writer. A header line "frames = F markers = M Hz = R", then F x M
// lines of three numbers, frame after frame and marker after marker. The
// markers have no names in the file; the numbers are scene units as they
// stand.
#pragma once

#include <cstdint>

#include "formats/motion/common/kvynmotionmarkertextfile.h"

namespace vynsdk_400 {

class KVynFileAdaptiveOptics : public KVynMotionMarkerTextFile {
public:
    // The text file's type name (for both formats), delimiters (blank, tab,
    // carriage return, line feed) and comment characters (none).
    static constexpr char mType[] = "AOA";
    static constexpr char mDel[] = " \t\r\n";
    static constexpr char mCom[] = "";

    // Markers a header may declare without a sample line behind them (a
    // take of no frames still names its markers).
    static constexpr int64_t kMarkerSlack = 1024;

    KVynFileAdaptiveOptics();

    // The first line whose first word is "frames" (any case); every line
    // before it is skipped. Start 0, scale 1. Counts the rest of the file
    // cannot hold fail the read. The outputs change only on success.
    bool ReadHeader(int& pMarkerCount, KTime& pStart, int& pFrameCount, double& pFrameRate,
                    double& pScale) override;
    // "Marker1" to "Marker<M>".
    bool ReadAnimationHeader(KArrayTemplate<KString*>& pNames, bool pKeepPrefix) override;
    // pMarkerCount lines of x y z; with pZeroIsOccluded a sample of exactly
    // (0, 0, 0) is occluded.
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
    // A whole word as a decimal integer of 0 or more, or a number above 0.
    bool TakeCount(int& pValue);
    bool TakeRate(double& pValue);
};

}  // namespace vynsdk_400
