// A scripted marker file for the marker motion reader and writer tests and
// benchmarks: the script says what the header, the names, each frame and the
// footer give back (and where a call fails), and records what the reader or
// writer handed in. The file object belongs to the reader or writer that
// created it; the script outlives it and counts its destructions.
//
// Frames come from the script's list, or from a generator when one is set
// (so a benchmark can stream a large take without holding it).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "formats/motion/common/ivynfilemotionbase.h"
#include "formats/motion/common/kvynreadermotionbase.h"
#include "formats/motion/common/kvynwritermotionbase.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"

namespace vyntest {

struct FakeMotionScript {
    // ---- What reading gives back
    bool mOpenFails = false;
    bool mHeaderOk = true;
    int mMarkerCount = 0;
    KTime mStart;
    int mFrameCount = 0;
    double mFrameRate = 30.0;
    double mScale = 1.0;
    bool mNamesOk = true;
    std::vector<std::string> mNames;
    std::vector<std::vector<KVynVector4>> mFrames;
    // Frame f's points appended to the array; used instead of mFrames when set.
    std::function<void(int, KArrayTemplate<KVynVector4>&)> mGenerator;
    int mFailAtFrame = -1;  // that frame's read returns false (after appending its points)
    bool mFooterOk = true;

    // ---- What writing makes fail
    int mFailPrintAtFrame = -1;  // that frame index (from 1) returns false
    bool mHeaderPrintOk = true;
    bool mFooterPrintOk = true;

    // ---- What the reader or writer did
    int mCreated = 0;
    int mDestroyed = 0;
    int mHeaderReads = 0;
    int mFramesRead = 0;
    bool mKeepPrefix = false;
    bool mZeroIsOccluded = false;
    std::vector<KTime> mReadPeriods;

    struct PrintedHeader {
        int mMarkerCount;
        KTime mStart;
        int mFrameCount;
        double mFrameRate;
        double mScale;
    };
    std::vector<PrintedHeader> mPrintedHeaders;
    std::vector<std::string> mPrintedNames;
    struct PrintedFrame {
        std::vector<KVynVector4> mPoints;
        KTime mTime;
        int mIndex;
    };
    std::vector<PrintedFrame> mPrintedFrames;
    int mFootersPrinted = 0;
};

class FakeMotionFile : public vynsdk_400::IVynFileMotionBase {
public:
    explicit FakeMotionFile(FakeMotionScript& pScript) : mScript(pScript), mNextFrame(0) { ++mScript.mCreated; }

    void* IQuery(unsigned long pInterfaceId, int) override {
        return (pInterfaceId == 0 || pInterfaceId == kInterfaceId) ? static_cast<IVynFileMotionBase*>(this)
                                                                    : nullptr;
    }
    void Destroy(int) override { delete this; }
    int Open(char const*, char const*) override { return mScript.mOpenFails ? 1 : 0; }
    void Close() override {}

    bool ReadHeader(int& pMarkerCount, KTime& pStart, int& pFrameCount, double& pFrameRate, double& pScale) override {
        ++mScript.mHeaderReads;
        mNextFrame = 0;
        if (!mScript.mHeaderOk) return false;
        pMarkerCount = mScript.mMarkerCount;
        pStart = mScript.mStart;
        pFrameCount = mScript.mFrameCount;
        pFrameRate = mScript.mFrameRate;
        pScale = mScript.mScale;
        return true;
    }
    bool ReadAnimationHeader(KArrayTemplate<KString*>& pNames, bool pKeepPrefix) override {
        mScript.mKeepPrefix = pKeepPrefix;
        if (!mScript.mNamesOk) return false;
        for (int i = 0; i < pNames.GetCount(); ++i) {
            if (static_cast<size_t>(i) < mScript.mNames.size()) *pNames[i] = mScript.mNames[i].c_str();
        }
        return true;
    }
    bool ReadAnimationFrame(KArrayTemplate<KVynVector4>& pPoints, int, KTime&, int&, KTime pPeriod,
                            bool pZeroIsOccluded) override {
        int const lFrame = mNextFrame++;
        ++mScript.mFramesRead;
        mScript.mZeroIsOccluded = pZeroIsOccluded;
        mScript.mReadPeriods.push_back(pPeriod);
        if (mScript.mGenerator) {
            mScript.mGenerator(lFrame, pPoints);
        } else if (static_cast<size_t>(lFrame) < mScript.mFrames.size()) {
            for (KVynVector4 const& lPoint : mScript.mFrames[static_cast<size_t>(lFrame)]) pPoints.Add(lPoint);
        } else {
            return false;  // the file ends early
        }
        return lFrame != mScript.mFailAtFrame;
    }
    bool ReadFooter() override { return mScript.mFooterOk; }

    bool PrintHeader(int pMarkerCount, KTime pStart, int pFrameCount, double pFrameRate, double pScale) override {
        mScript.mPrintedHeaders.push_back({pMarkerCount, pStart, pFrameCount, pFrameRate, pScale});
        return mScript.mHeaderPrintOk;
    }
    bool PrintAnimationHeader(KArrayTemplate<KString*>& pNames) override {
        for (int i = 0; i < pNames.GetCount(); ++i) mScript.mPrintedNames.push_back(pNames[i]->ToChars());
        return true;
    }
    bool PrintAnimationFrame(KVynVector4* pPoints, int pCount, KTime pTime, int pFrameIndex) override {
        FakeMotionScript::PrintedFrame lFrame{std::vector<KVynVector4>(pPoints, pPoints + pCount), pTime, pFrameIndex};
        mScript.mPrintedFrames.push_back(lFrame);
        return pFrameIndex != mScript.mFailPrintAtFrame;
    }
    bool PrintFooter() override {
        ++mScript.mFootersPrinted;
        return mScript.mFooterPrintOk;
    }

protected:
    ~FakeMotionFile() override { ++mScript.mDestroyed; }

private:
    FakeMotionScript& mScript;
    int mNextFrame;
};

// A marker reader over the scripted file: format name "TRC", the read
// defaults of the marker formats (options 4 and 6 on).
class FakeMotionReader : public vynsdk_400::KVynReaderMotionBase {
public:
    FakeMotionReader(vynsdk_400::KVynSdkManager& pManager, FakeMotionScript& pScript)
        : KVynReaderMotionBase(pManager), mScript(pScript) {
        mDescription = "Scripted Marker File Importer";
        mFormatName = "TRC";
    }
    ~FakeMotionReader() override {
        // The file object is the script's; close it while the script is here.
        if (IsFileOpen()) FileClose();
    }
    vynsdk_400::IVynFileMotionBase* CreateFileObject(char* pPath) override {
        FakeMotionFile* lFile = new FakeMotionFile(mScript);
        if (lFile->Open(pPath, "r") != 0) {
            lFile->Destroy(0);
            return nullptr;
        }
        return lFile;
    }
    void SetReadOptions(vynsdk_400::KStreamOptionsMotion* pOptions) override {
        pOptions->SetOption(vynsdk_400::KStreamOptionsMotion::eImportAsOpticalSegments,
                            vynsdk_400::KStreamOptionsMotion::eOn);
        pOptions->SetOption(vynsdk_400::KStreamOptionsMotion::eImportSetOccludedToLastValidPosition,
                            vynsdk_400::KStreamOptionsMotion::eOn);
    }

private:
    FakeMotionScript& mScript;
};

// A marker writer over the scripted file, with the marker formats' write
// defaults (options 11 and 13 off).
class FakeMotionWriter : public vynsdk_400::KVynWriterMotionBase {
public:
    FakeMotionWriter(vynsdk_400::KVynSdkManager& pManager, FakeMotionScript& pScript)
        : KVynWriterMotionBase(pManager), mScript(pScript) {
        mDescription = "Scripted Marker File Exporter";
    }
    ~FakeMotionWriter() override {
        if (IsFileOpen()) FileClose();
    }
    vynsdk_400::IVynFileMotionBase* CreateFileObject(char* pPath) override {
        FakeMotionFile* lFile = new FakeMotionFile(mScript);
        if (lFile->Open(pPath, "w") != 0) {
            lFile->Destroy(0);
            return nullptr;
        }
        return lFile;
    }
    void SetWriteOptions(vynsdk_400::KStreamOptionsMotion* pOptions) override {
        pOptions->SetOption(vynsdk_400::KStreamOptionsMotion::eExportGapsAsValidData,
                            vynsdk_400::KStreamOptionsMotion::eOff);
        pOptions->SetOption(vynsdk_400::KStreamOptionsMotion::eExportFromGlobalPosition,
                            vynsdk_400::KStreamOptionsMotion::eOff);
    }

private:
    FakeMotionScript& mScript;
};

}  // namespace vyntest
