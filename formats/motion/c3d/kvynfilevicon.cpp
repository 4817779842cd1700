/*
 * Reads and writes a C3D file as a sequence of steps on one open stream. Reading goes ReadHeader,
 * ReadAnimationHeader, then ReadAnimationFrame once per frame; the parameter walk sets the unit
 * factor and axis map with which the frames are converted to scene centimetres. Writing goes
 * PrintHeader, PrintAnimationHeader, PrintAnimationFrame and PrintFooter, which patches the block
 * numbers that were unknown when their words were written. A failure while writing sets
 * mPrintFailed, and the steps after it return false until the next Open.
 */
#include "formats/motion/c3d/kvynfilevicon.h"

#include <sys/types.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "formats/motion/c3d/kviconarray.h"
#include "formats/motion/c3d/kvicondatarecord.h"
#include "formats/motion/c3d/kviconparameter.h"
#include "formats/motion/c3d/kvicontag.h"
#include "formats/motion/c3d/kviconutils.h"
#include "formats/motion/common/kstreamoptionsmotion.h"

namespace vynsdk_400 {

namespace {

// Scene points are centimetres, written as millimetres.
double const kWriteUnit = 0.1;

float FloatFromBits(uint32_t pBits) {
    float lValue;
    memcpy(&lValue, &pBits, 4);
    return lValue;
}

bool IsProcessorType(int pType) { return pType >= KViconLoaderBase::eIntel && pType <= KViconLoaderBase::eMips; }

// How many characters a character value holds.
int CharacterCount(KViconArray const& pValue) {
    int64_t lCount = pValue.GetElementCount();
    return lCount > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(lCount);
}

}  // namespace

KVynFileVicon::KVynFileVicon()
    : mDroppedValues(0), mMendedPoints(0), mCutNames(0), mLargestCoordinate(0.0), mDroppedLabels(0), mPrintFailed(false) {}

KVynFileVicon::~KVynFileVicon() { CloseStream(); }

void* KVynFileVicon::IQuery(unsigned long pInterfaceId, int) {
    // The cast comes before the conversion to void*, so the caller gets the address of the
    // IVynFileMotionBase part, which may differ from this.
    if (pInterfaceId == 0 || pInterfaceId == kInterfaceId) return static_cast<IVynFileMotionBase*>(this);
    return nullptr;
}

void KVynFileVicon::Destroy(int) { delete this; }

int KVynFileVicon::Open(char const* pPath, char const* pMode) {
    CloseStream();
    if (!pPath || !pMode) return 1;
    mStream = fopen(pPath, pMode);
    DropBuffer();
    // Cleared per file, so a write failure or refusal in the last one does not block this one.
    mWriteFailed = false;
    mPrintFailed = false;
    mRangeError = "";
    return mStream ? 0 : 1;
}

void KVynFileVicon::Close() { CloseStream(); }

int KVynFileVicon::CloseStream() {
    if (!mStream) return 0;
    int lResult = fclose(mStream) == 0 ? 0 : 1;
    mStream = nullptr;
    DropBuffer();
    return lResult;
}

bool KVynFileVicon::ReadHeader(int& pMarkerCount, KTime& pStart, int& pFrameCount, double& pFrameRate,
                               double& pScale) {
    if (!mStream) return false;
    // The layout has to be known before the base class reads the header words, since it converts
    // them by mFileProcessorType; a type outside 1 to 3 is read as Intel.
    int lType = GetFileProcessorType(mStream);
    mFileProcessorType = IsProcessorType(lType) ? lType : eIntel;
    if (!KViconLoaderBase::ReadHeader(mStream)) return false;
    if (mPointCount <= 0 || mParameterBlock <= 0) return false;

    // The counts must fit the bytes the file holds: every point one record
    // somewhere, and every frame its records and analog values after the
    // data start.
    mStreamOffset = -1;
    if (fseeko(mStream, 0, SEEK_END) != 0) return false;
    int64_t const lFileSize = static_cast<int64_t>(ftello(mStream));
    DropBuffer();
    if (lFileSize < 0) return false;
    // A record is four values: 32-bit floats when the scale is negative, 16-bit words otherwise.
    // Analog values follow the same choice.
    int64_t const lRecordBytes = mScale < 0 ? 16 : 8;
    int64_t const lAnalogBytes = mScale < 0 ? 4 : 2;
    // Both ends count: frames 1 to 100 are 100 frames, and the 1 to 0 that PrintHeader writes for
    // an empty take gives 0.
    int64_t const lFrameCount = static_cast<int64_t>(mLastFrame) - mFirstFrame + 1;
    if (mPointCount * lRecordBytes > lFileSize) return false;
    if (lFrameCount > 0) {
        if (mDataStart <= 0) return false;
        // Blocks count from 1, so a data start of 4 leaves out the first 1536 bytes. Ten integer
        // points without analog values then need 80 bytes for each frame.
        int64_t lDataBytes = lFileSize - static_cast<int64_t>(mDataStart - 1) * kBlockSize;
        int64_t lFrameBytes = mPointCount * lRecordBytes + mAnalogCount * lAnalogBytes;
        if (lDataBytes < lFrameCount * lFrameBytes) return false;
    }

    pMarkerCount = mPointCount;
    // Frame 240 at 120 frames a second starts at 2 s; PrintHeader goes the other way.
    pStart.SetSecondDouble(mFirstFrame / static_cast<double>(mFrameRate));
    pFrameCount = static_cast<int>(lFrameCount);
    pFrameRate = mFrameRate;
    pScale = 1.0;  // the records convert to centimetres themselves
    Goto(mParameterBlock - 1, SEEK_SET);
    return true;
}

// Multiplies the unit's length in millimetres onto the 0.1 that ReadAnimationHeader sets, so
// metres give 0.1 * 1000 = 100 centimetres and inches 2.54. Only the first letter counts, except
// after an m, where a second m means millimetres and leaves the factor alone, as unknown text
// does.
void KVynFileVicon::ApplyUnits(KViconArray& pValue) {
    char const* lText = static_cast<char*>(pValue);
    int lCount = CharacterCount(pValue);
    if (!lText || lCount < 1) return;
    int lFirst = tolower(static_cast<unsigned char>(lText[0]));
    int lSecond = lCount > 1 ? tolower(static_cast<unsigned char>(lText[1])) : 0;
    switch (lFirst) {
        case 'c': mUnitFactor *= 10; break;
        case 'f': mUnitFactor *= 304.8; break;
        case 'i': mUnitFactor *= 25.4; break;
        case 'm':
            if (lSecond != 'm') mUnitFactor *= 1000;
            break;
        default: break;
    }
}

void KVynFileVicon::ApplyScreenAxis(KViconArray& pValue, int pEntry) {
    char const* lText = static_cast<char*>(pValue);
    int lCount = CharacterCount(pValue);
    if (!lText || lCount < 1) return;
    int lSign = lText[0] == '-' ? -1 : 1;
    char lLetter = lText[0];
    if (lLetter == '+' || lLetter == '-') {
        if (lCount < 2) return;
        lLetter = lText[1];
    }
    int lAxis = toupper(static_cast<unsigned char>(lLetter)) - 'W';
    if (lAxis < 1 || lAxis > 3) return;
    // Swaps the named axis into pEntry, so the map stays a permutation of 1 to 3 and both entries
    // take the sign. From {1, 3, 2}, -Y for entry 0 finds the 2 in entry 2 and gives {-2, 3, -1}.
    for (int i = 0; i < 3; ++i) {
        if (std::abs(mAxisMap[i]) == lAxis) {
            mAxisMap[i] = lSign * std::abs(mAxisMap[pEntry]);
            mAxisMap[pEntry] = lSign * lAxis;
            return;
        }
    }
}

// Walks the parameter section for names, units and axes, then moves the loader to the first data
// block. The fields are reset first, because ApplyUnits and ApplyScreenAxis alter what is already
// there. The size of pNames decides how many names are filled, and its KString objects must exist.
bool KVynFileVicon::ReadAnimationHeader(KArrayTemplate<KString*>& pNames, bool pKeepPrefix) {
    mPointGroupId = 1;
    mUsesPrefixes = false;
    mUnitFactor = 0.1;
    mAxisMap[0] = 1;
    mAxisMap[1] = 3;
    mAxisMap[2] = 2;
    mDroppedValues = 0;
    mMendedPoints = 0;
    ClearDroppedRecordValues();

    int const lNameCount = pNames.GetCount();
    int lFilled = 0;
    if (Goto(mParameterBlock - 1, SEEK_SET)) SkipBytes(4);
    while (KViconParameter* lRecord = GetParameter()) {
        std::unique_ptr<KViconParameter> lOwned(lRecord);
        char const* lName = lRecord->GetName();
        if (strcmp(lName, "POINT") == 0) mPointGroupId = lRecord->Id();
        KViconArray* lValue = lRecord->GetArray();
        if (!lValue || lValue->IsEmpty()) continue;
        bool const lCharacters = lValue->GetType() == KViconArray::kTypeChar;
        if (strcmp(lName, "LABELS") == 0) {
            if (!lRecord->IsParameter() || lRecord->Id() != mPointGroupId || !lCharacters) continue;
            // Rows of a matrix of characters; a single row may come as one
            // dimension. More dimensions have no reading: no labels.
            if (lValue->GetDimensions() > 2) {
                ++mDroppedValues;
                continue;
            }
            bool const lOneRow = lValue->GetDimensions() == 1;
            int lRows = lOneRow ? 1 : lValue->GetSize(0);
            if (lRows > kMaxLabelRows) lRows = kMaxLabelRows;
            int const lLength = lOneRow ? lValue->GetSize(0) : lValue->GetSize(1);
            // Filling goes on from lFilled, so a further LABELS record of the group continues the
            // list instead of overwriting it.
            for (int i = 0; i < lRows && lFilled < lNameCount; ++i) {
                char const* lText = lOneRow ? static_cast<char*>(*lValue) : static_cast<char*>((*lValue)[i]);
                int lUsed = 0;
                while (lText && lUsed < lLength && lText[lUsed]) ++lUsed;
                *pNames[lFilled++] = KString(lText ? lText : "", static_cast<unsigned>(lUsed)).UnPad(KString::ePadRight);
            }
        } else if (strcmp(lName, "USES_PREFIXES") == 0) {
            // 0 says the labels carry no prefix.
            if (pKeepPrefix && static_cast<int>(*lValue) != 0) mUsesPrefixes = true;
        } else if (strcmp(lName, "UNITS") == 0) {
            if (lCharacters) ApplyUnits(*lValue);
        } else if (strcmp(lName, "X_SCREEN") == 0) {
            if (lCharacters) ApplyScreenAxis(*lValue, 0);
        } else if (strcmp(lName, "Y_SCREEN") == 0) {
            if (lCharacters) ApplyScreenAxis(*lValue, 1);
        }
    }

    // Markers without a label are named by index: marker 7 becomes 0007.
    for (int i = lFilled; i < lNameCount; ++i) {
        char lNumber[16];
        snprintf(lNumber, sizeof(lNumber), "%04d", i);
        *pNames[i] = lNumber;
    }
    // A subject prefix goes unless the file uses prefixes and they are kept;
    // the colons left are part of the name.
    for (int i = 0; i < lNameCount; ++i) {
        KString& lName = *pNames[i];
        if (!mUsesPrefixes) {
            int lColon = lName.Find(':', 0);
            if (lColon >= 0) lName = lName.Mid(static_cast<unsigned>(lColon + 1));
        }
    }
    Goto(mDataStart - 1, SEEK_SET);
    return true;
}

bool KVynFileVicon::ReadAnimationFrame(KArrayTemplate<KVynVector4>& pPoints, int pMarkerCount, KTime& pTime,
                                       int& pFrameCounter, KTime pPeriod, bool) {
    if (pMarkerCount < 0) return false;
    // The frame is appended, and the pointer is taken only after AddMultiple, as growing can move
    // the array. When a record cannot be read, the added points stay in pPoints.
    int const lFirst = pPoints.GetCount();
    pPoints.AddMultiple(static_cast<unsigned>(pMarkerCount));
    KVynVector4* lPoints = pPoints.GetArray() + lFirst;
    double const lScale = mScale;
    double const lUnit = mUnitFactor;
    // The map's magnitude picks the scene component and its sign the direction, with X mirrored.
    // For {1, 3, 2}, file X goes negated to component 0, Y to component 2 and Z to component 1,
    // the reverse of PrintAnimationFrame.
    int const lX = std::abs(mAxisMap[0]) - 1, lY = std::abs(mAxisMap[1]) - 1, lZ = std::abs(mAxisMap[2]) - 1;
    double const lSignX = mAxisMap[0] > 0 ? -1.0 : 1.0;
    double const lSignY = mAxisMap[1] > 0 ? 1.0 : -1.0;
    double const lSignZ = mAxisMap[2] > 0 ? 1.0 : -1.0;
    KViconDataRecord lRecord;
    for (int i = 0; i < pMarkerCount; ++i) {
        if (!lRecord.Read(*this, lScale, 0, lUnit)) return false;
        KVynVector4& lPoint = lPoints[i];
        lPoint[lX] = lSignX * lRecord.mX;
        lPoint[lY] = lSignY * lRecord.mY;
        lPoint[lZ] = lSignZ * lRecord.mZ;
        lPoint[3] = lRecord.mValid ? 0.0 : 1.0;
        if (!std::isfinite(lPoint[0]) || !std::isfinite(lPoint[1]) || !std::isfinite(lPoint[2])) {
            // No position to key: the point counts as not seen.
            lPoint.Set(0.0, 0.0, 0.0, 1.0);
            ++mMendedPoints;
        }
    }
    // Analog values sit between the points of two frames; their size must match the one ReadHeader
    // checked, or the next frame would start at the wrong byte.
    SkipBytes(static_cast<int64_t>(mAnalogCount) * (lScale < 0 ? 4 : 2));
    ++pFrameCounter;
    pTime = pTime + pPeriod;
    return true;
}

bool KVynFileVicon::ReadFooter() { return true; }

bool KVynFileVicon::Refuse(char const* pText) {
    if (mRangeError.IsEmpty()) mRangeError = pText;
    mPrintFailed = true;
    return false;
}

bool KVynFileVicon::PrintHeader(int pMarkerCount, KTime pStart, int pFrameCount, double pFrameRate, double pScale) {
    if (mPrintFailed) return false;
    mCutNames = 0;
    mDroppedLabels = 0;
    if (pMarkerCount < 0 || pMarkerCount > 0xFFFF) {
        return Refuse("A C3D file holds at most 65535 points.");
    }
    // Written as a negation so that a NaN is refused too.
    if (!(pFrameRate > 0) || !std::isfinite(pFrameRate)) return Refuse("The frame rate cannot be written.");
    int64_t lFrameCount = pFrameCount < 0 ? 0 : pFrameCount;
    // Rounds to the nearest frame, so a start time that is a hair below a frame still gives that
    // frame.
    double lFirst = std::floor(pStart.GetSecondDouble() * pFrameRate + 0.5);
    // The last frame must fit as well: 536 frames from 65000 end at 65535, one more is refused.
    if (!(lFirst >= 0) || lFirst > 0xFFFF || static_cast<int64_t>(lFirst) + lFrameCount - 1 > 0xFFFF) {
        return Refuse("The frame numbers of the take do not fit a C3D file (0 to 65535).");
    }
    int64_t lFirstFrame = static_cast<int64_t>(lFirst);
    // No frames starting at 0 would need a last frame of -1: the empty take
    // is written as frames 1 to 0 instead.
    if (lFrameCount == 0 && lFirstFrame == 0) lFirstFrame = 1;

    mPointCount = pMarkerCount;
    mAnalogCount = 0;
    mMaxGap = 0;
    mDataStart = 0;
    mAnalogSamples = 1;
    mScale = pScale < 0 ? -1.0f : FloatFromBits(0x3E1460BEu);  // 0.1449003
    if (pScale >= 0) {
        // Steps of mScale millimetres in 16 bits: past about 4.7 m the
        // scale grows with the data, a little room kept for rounding.
        double const lNeeded = mLargestCoordinate / (kWriteUnit * 32000.0);
        if (std::isfinite(lNeeded) && lNeeded > mScale) mScale = static_cast<float>(lNeeded);
    }
    mLargestCoordinate = 0.0;
    mFrameRate = static_cast<float>(pFrameRate);
    mFirstFrame = static_cast<int32_t>(lFirstFrame);
    mLastFrame = static_cast<int32_t>(lFirstFrame + lFrameCount - 1);
    WriteHeader(mStream);
    mParameterBlock = 2;
    // The 302 header bytes are followed by 210 zeros, so the parameter section starts at block 2.
    int64_t lPosition = Tell();
    if (lPosition >= 0 && lPosition < kBlockSize) PadChar(0, kBlockSize - lPosition);
    else mWriteFailed = true;
    if (mWriteFailed) mPrintFailed = true;
    return !mPrintFailed;
}

bool KVynFileVicon::PrintAnimationHeader(KArrayTemplate<KString*>& pNames) {
    if (mPrintFailed) return false;
    WriteParametersBase();
    PrintLabelsAndDescriptions(pNames);
    int64_t lPosition = Tell();
    // A section ending at byte 1500 is padded with 36 zeros to 1536, and the data starts at block
    // 1536 / 512 + 1 = 4. This number reaches the file in PrintFooter.
    int64_t lAligned = KmAlign(lPosition, kBlockSize);
    if (lPosition < 0 || lAligned / kBlockSize + 1 > 0xFFFF) {
        mWriteFailed = true;
    } else {
        mDataStart = static_cast<int32_t>(lAligned / kBlockSize + 1);
        PadChar(0, lAligned - lPosition);
    }
    if (mWriteFailed) mPrintFailed = true;
    return !mPrintFailed;
}

bool KVynFileVicon::PrintLabelsAndDescriptions(KArrayTemplate<KString*>& pNames) {
    int const lPoints = mPointCount;
    int const lRows = lPoints < kMaxLabelRows ? lPoints : kMaxLabelRows;
    mDroppedLabels = lPoints - lRows;
    int lLongest = 0;
    for (int i = 0; i < lRows && i < pNames.GetCount(); ++i) {
        int lLength = pNames[i] ? static_cast<int>(pNames[i]->GetLen()) : 0;
        if (lLength > kMaxNameLength) {
            lLength = kMaxNameLength;
            ++mCutNames;
        }
        if (lLength > lLongest) lLongest = lLength;
    }
    // One blank column beyond the longest name, so a row has a length even when the names are
    // empty.
    int const lRowLength = lLongest + 1;
    bool lOk = true;
    {
        KViconArray lLabels(KViconArray::kTypeChar, 2, lRows, lRowLength);
        if (lLabels.GetVectorPtr() && lRows > 0 && lRowLength > 0)
            memset(lLabels.GetVectorPtr(), ' ', static_cast<size_t>(lRows) * static_cast<size_t>(lRowLength));
        for (int i = 0; i < lRows && i < pNames.GetCount(); ++i) {
            if (!pNames[i]) continue;
            int lLength = static_cast<int>(pNames[i]->GetLen());
            StrNCpy(lLabels[i], pNames[i]->Buffer(), lLength < kMaxNameLength ? lLength : kMaxNameLength);
        }
        char lName[] = "LABELS";
        lOk = KViconParameter(lName, 1, 0, nullptr, &lLabels).Write(*this) && lOk;
    }
    {
        KViconArray lDescriptions(KViconArray::kTypeChar, 2, lRows, 32);
        if (lDescriptions.GetVectorPtr()) memset(lDescriptions.GetVectorPtr(), ' ', static_cast<size_t>(lRows) * 32);
        char lName[] = "DESCRIPTIONS";
        lOk = KViconParameter(lName, 1, 0, nullptr, &lDescriptions).Write(*this) && lOk;
    }
    // Labels with a subject prefix: the file says so, and a reader keeps it.
    bool lPrefixed = false;
    for (int i = 0; i < lRows && i < pNames.GetCount() && !lPrefixed; ++i)
        lPrefixed = pNames[i] && pNames[i]->Find(':', 0) >= 0;
    if (lPrefixed) {
        char lGroup[] = "SUBJECTS";
        // The negative id declares group 2; USES_PREFIXES below joins it through its id of 2.
        // ReadAnimationHeader finds that parameter by name alone and takes a value other than 0 as
        // a yes.
        lOk = KViconParameter(lGroup, -2, 0, nullptr, nullptr).Write(*this) && lOk;
        KViconArray lUses(KViconArray::kTypeInt16, 1, 1);
        lUses = static_cast<short>(1);
        char lName[] = "USES_PREFIXES";
        lOk = KViconParameter(lName, 2, 0, nullptr, &lUses).Write(*this) && lOk;
    }
    return lOk && !mWriteFailed;
}

bool KVynFileVicon::PrintAnimationFrame(KVynVector4* pPoints, int pCount, KTime, int) {
    if (mPrintFailed) return false;
    double const lScale = mScale;
    KViconDataRecord lRecord;
    // Writes mPointCount records whatever pCount is, since a reader steps by the count in the
    // header; points missing from pPoints go out as not valid, at zero.
    for (int i = 0; i < mPointCount; ++i) {
        double lXyz[3] = {0.0, 0.0, 0.0};
        lRecord.mValid = 0;
        if (i < pCount && pPoints) {
            KVynVector4 const& lPoint = pPoints[i];
            lXyz[0] = -lPoint[0];
            lXyz[1] = lPoint[2];
            lXyz[2] = lPoint[1];
            lRecord.mValid = lPoint[3] <= 0.5 ? 1 : 0;
        }
        if (!KViconDataRecord::IsWritable(lScale, lXyz, kWriteUnit)) {
            if (lRecord.mValid) return Refuse("A point lies beyond what the C3D point format can hold.");
            // An occluded point's position is not used: zeros stand in.
            lXyz[0] = lXyz[1] = lXyz[2] = 0.0;
        }
        lRecord.Write(*this, lScale, lXyz, kWriteUnit);
    }
    if (mWriteFailed) mPrintFailed = true;
    return !mPrintFailed;
}

bool KVynFileVicon::PrintFooter() {
    if (mPrintFailed || !mStream) return false;
    unsigned short const lDataStart = static_cast<unsigned short>(mDataStart);
    // Block 2 with the key gives 0x5002, which the reader checks for in header word 1.
    if (!mHeaderTag || !mHeaderTag->Resolve(mStream, static_cast<unsigned short>(mParameterBlock | 0x5000)))
        mWriteFailed = true;
    // The data start stands twice in the file, in the header and in POINT:DATA_START, and both
    // copies get the same number.
    if (!mDataStartTag || !mDataStartTag->Resolve(mStream, lDataStart)) mWriteFailed = true;
    if (!mParamDataStartTag || !mParamDataStartTag->Resolve(mStream, lDataStart)) mWriteFailed = true;
    // The tags moved the stream without the loader's knowledge, so its remembered offset no longer
    // holds.
    mStreamOffset = -1;
    if (fseeko(mStream, 0, SEEK_END) != 0 || fflush(mStream) != 0 || ferror(mStream)) mWriteFailed = true;
    if (mWriteFailed) mPrintFailed = true;
    return !mPrintFailed;
}

// Adds the first four TIMECODES values, as a time, to the start in the options. It reads on from
// the loader's present position, which must be the start of the parameter section, where
// ReadHeader leaves it. Position, end flag and dropped-value count are then put back, so the
// reading that follows is not disturbed.
void KVynFileVicon::GetTimeOffset(KStreamOptionsMotion* pOptions) {
    if (!pOptions || !mStream) return;
    int64_t const lStreamPosition = Tell();
    int32_t const lBlock = mBlock, lPosition = mPosition;
    bool const lEnd = mEnd;
    int const lDropped = GetDroppedRecordValues();

    bool lFound = false;
    int lValues[4] = {0, 0, 0, 0};
    if (SkipBytes(4)) {
        while (KViconParameter* lRecord = GetParameter()) {
            std::unique_ptr<KViconParameter> lOwned(lRecord);
            KViconArray* lValue = lRecord->GetArray();
            if (strcmp(lRecord->GetName(), "TIMECODES") != 0 || !lValue ||
                lValue->GetType() != KViconArray::kTypeInt16 || lValue->IsEmpty() || lValue->GetElementCount() < 4)
                continue;
            short const* lShorts = static_cast<short const*>(lValue->GetVectorPtr());
            for (int i = 0; i < 4; ++i) lValues[i] = lShorts[i];
            lFound = true;
            break;
        }
    }

    // Back where the walk started, buffer included.
    if (lStreamPosition >= 0) Seek(lStreamPosition, SEEK_SET);
    DropBuffer();
    // Goto refills the buffer and clears the end flag, so the saved position and flag can only be
    // put back after it.
    if (lBlock >= 0 && Goto(lBlock, SEEK_SET)) mPosition = lPosition;
    mEnd = lEnd;
    mDroppedRecordValues = lDropped;

    if (lFound) {
        KTime lOffset;
        lOffset.SetTime(lValues[0], lValues[1], lValues[2], lValues[3], 0, KTime::kDefaultMode);
        pOptions->SetStart(pOptions->GetStart() + lOffset);
    }
}

}  // namespace vynsdk_400
