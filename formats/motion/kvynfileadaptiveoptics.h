// KVynFileAdaptiveOptics: an Adaptive Optics AOA or Superfluo MCD marker
// file (one layout for both), read and written for the marker motion reader
// and writer. A header line "frames = F markers = M Hz = R", then F x M
// lines of three numbers, frame after frame and marker after marker. The
// markers have no names in the file; the numbers are scene units as they
// stand.
#pragma once

#include <cstdint>

#include "formats/motion/ivynfilemotionbase.h"
#include "kernel/io/ktextfile.h"

namespace vynsdk_400 {

class KVynFileAdaptiveOptics : public KTextFile, public IVynFileMotionBase {
public:
    // The text file's type name (for both formats), delimiters (blank, tab,
    // carriage return, line feed) and comment characters (none).
    static constexpr char mType[] = "AOA";
    static constexpr char mDel[] = " \t\r\n";
    static constexpr char mCom[] = "";

    // Header counts past these are refused whatever the file holds.
    static constexpr int32_t kMaxMarkers = 1000000;
    static constexpr int32_t kMaxFrames = 100000000;
    // Markers a header may declare without a sample line behind them (a
    // take of no frames still names its markers).
    static constexpr int64_t kMarkerSlack = 1024;
    // A rate above this gives frames shorter than the time's resolution
    // allows; a take longer than this many seconds runs past the time range.
    static constexpr double kMaxFrameRate = 1e9;
    static constexpr double kMaxTakeSeconds = 1e8;
    // Coordinates past this cannot be keyed; such a sample fails like one
    // that does not parse.
    static constexpr double kMaxCoordinate = 1e30;

    KVynFileAdaptiveOptics();
    ~KVynFileAdaptiveOptics() override;

    void* IQuery(unsigned long pInterfaceId, int pParam) override;
    void Destroy(int pLocal) override;
    int Open(char const* pPath, char const* pMode) override;
    void Close() override;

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
    bool TakeWord(KString& pWord);
    bool TakeKeyword(char const* pKeyword);
    // A whole word as a decimal integer of 0 or more, or a number above 0.
    bool TakeCount(int& pValue);
    bool TakeRate(double& pValue);
    // Bytes of the file after what has been read, 0 when unknown.
    int64_t BytesLeft();
    bool Printed(int pResult);

    bool mWriteFailed;
};

}  // namespace vynsdk_400
