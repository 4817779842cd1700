// KVynFileVicon: a C3D marker file, read and written for the marker motion
// reader and writer on top of the C3D layer. One optical marker per C3D
// point, named from POINT:LABELS; files are written in the DEC layout, in
// millimetres, with the scene's (x, y, z) stored as (-x, z, y).
//
// Reading refuses a header whose counts the file cannot hold. What it
// mends on the way (parameter values their records cannot hold, LABELS of
// more than two dimensions, points that are not finite numbers) is counted
// for the reader's warning. Writing refuses what the 16-bit fields cannot
// hold (frame numbers, point counts, integer coordinates); it cuts names to
// 254 characters and writes at most 255 LABELS rows, counted for the
// writer's warning.
#pragma once

#include <cstdint>

#include "formats/motion/c3d/kviconloaderbase.h"
#include "formats/motion/common/ivynfilemotionbase.h"
#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KStreamOptionsMotion;
class KViconArray;

class KVynFileVicon : public KViconLoaderBase, public IVynFileMotionBase {
public:
    // LABELS rows are bytes: at most 255 rows of at most 255 characters,
    // one of them the blank after the longest name.
    static constexpr int kMaxLabelRows = 255;
    static constexpr int kMaxNameLength = 254;

    KVynFileVicon();
    ~KVynFileVicon() override;

    void* IQuery(unsigned long pInterfaceId, int pParam) override;
    void Destroy(int pLocal) override;
    // 0 when the stream opened, 1 when not.
    int Open(char const* pPath, char const* pMode) override;
    void Close() override;
    // 0 when the stream closed without error (or none was open), 1 otherwise.
    int CloseStream();

    // The header; false on a failed read, no points, a parameter block 0, or
    // counts of points and frames the file's bytes cannot hold. Leaves the
    // loader at the parameter section.
    bool ReadHeader(int& pMarkerCount, KTime& pStart, int& pFrameCount, double& pFrameRate,
                    double& pScale) override;
    // Names from POINT:LABELS, numbered "%04d" past them; units, screen axes
    // and prefixes from their parameters. Leaves the loader at the data.
    bool ReadAnimationHeader(KArrayTemplate<KString*>& pNames, bool pKeepPrefix) override;
    bool ReadAnimationFrame(KArrayTemplate<KVynVector4>& pPoints, int pMarkerCount, KTime& pTime,
                            int& pFrameCounter, KTime pPeriod, bool pZeroIsOccluded) override;
    bool ReadFooter() override;

    // Each false once anything written so far failed or did not fit.
    bool PrintHeader(int pMarkerCount, KTime pStart, int pFrameCount, double pFrameRate, double pScale) override;
    // The integer form's scale: the usual 0.1449 mm, or larger so that the
    // largest coordinate fits 16 bits.
    void SetLargestCoordinate(double pLargest) override { mLargestCoordinate = pLargest; }
    bool PrintAnimationHeader(KArrayTemplate<KString*>& pNames) override;
    bool PrintLabelsAndDescriptions(KArrayTemplate<KString*>& pNames);
    bool PrintAnimationFrame(KVynVector4* pPoints, int pCount, KTime pTime, int pFrameIndex) override;
    // Patches header words 1 and 9 and POINT:DATA_START, then flushes.
    bool PrintFooter() override;

    // Adds the time of the first TIMECODES parameter (hours, minutes,
    // seconds, frames) to the options' start; the loader's place is kept.
    void GetTimeOffset(KStreamOptionsMotion* pOptions);

    // ---- What the last read mended, what the last write refused or cut
    int GetDroppedValueCount() const { return mDroppedValues + GetDroppedRecordValues(); }
    int GetMendedPointCount() const { return mMendedPoints; }
    bool HasReadMends() const { return GetDroppedValueCount() > 0 || mMendedPoints > 0; }
    // Empty when nothing was refused.
    KString const& GetRangeError() const { return mRangeError; }
    int GetCutNameCount() const { return mCutNames; }
    int GetDroppedLabelCount() const { return mDroppedLabels; }

private:
    bool Refuse(char const* pText);
    void ApplyUnits(KViconArray& pValue);
    void ApplyScreenAxis(KViconArray& pValue, int pEntry);

    int32_t mDroppedValues;  // LABELS of more than two dimensions
    int32_t mMendedPoints;
    int32_t mCutNames;
    double mLargestCoordinate;
    int32_t mDroppedLabels;
    bool mPrintFailed;
    KString mRangeError;
};

}  // namespace vynsdk_400
