// KVynMotionTextWriter: the frame of the VPM, MOV and BRD writers. It owns
// one file object of the format's type from FileCreate to FileClose, and
// checks what every Write needs before the format's own work starts.
#pragma once

#include <cstdint>
#include <cstdio>

#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/common/kvynmotionnodes.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/time/ktime.h"
#include "nativeio/kvynwriter.h"

namespace vynsdk_400 {

template <class TFile>
class KVynMotionTextWriter : public KVynWriter {
public:
    explicit KVynMotionTextWriter(KVynSdkManager& pManager) : KVynWriter(pManager), mFile(nullptr) {}
    ~KVynMotionTextWriter() override {
        if (mFile) KVynMotionTextWriter::FileClose();
    }

    // A held file is closed first. Error 1 with the path when the file
    // cannot be created.
    bool FileCreate(char const* pName) override {
        // A second create must not leak the first file.
        if (mFile) FileClose();
        mFile = new TFile;
        if (mFile->Create(pName) != 0) {
            delete mFile;
            mFile = nullptr;
            char lText[1024];
            snprintf(lText, sizeof lText, "Cannot open file \"%s\" for writing.", pName ? pName : "");
            mError.SetLastError(eFileNotOpened, lText);
            return false;
        }
        return true;
    }
    bool FileClose() override {
        if (!mFile) {
            mError.SetLastErrorID(eFileNotOpened);
            return false;
        }
        delete mFile;
        mFile = nullptr;
        return true;
    }
    bool IsFileOpen() override { return mFile != nullptr; }

protected:
    // The motion options a Write was given, or null with error 1 (no file)
    // or 4 (no motion options).
    KStreamOptionsMotion* GetMotionOptions(KStreamOptions* pStreamOptions) {
        if (!mFile) {
            mError.SetLastErrorID(eFileNotOpened);
            return nullptr;
        }
        if (!pStreamOptions || !pStreamOptions->Is(KStreamOptionsMotion::StaticClassId())) {
            mError.SetLastErrorID(eStreamOptionsNotSet);
            return nullptr;
        }
        return static_cast<KStreamOptionsMotion*>(pStreamOptions);
    }

    // The export root, its selected nodes appended to pNodes, or without a
    // selection its marker nodes; null with error 5 when the scene has no
    // root or nothing to write.
    KVynNode* GetExportNodes(KVynScene& pScene, KStreamOptionsMotion& pOptions, KArrayTemplate<KVynNode*>& pNodes) {
        KVynNode* lRoot = MotionNodes_ExportRoot(*this, pScene, pOptions);
        if (!lRoot) {
            mError.SetLastErrorID(eUnidentifiedError);
            return nullptr;
        }
        MotionNodes_FillSelected(pNodes, lRoot);
        if (pNodes.GetCount() == 0) MotionNodes_FillMarkers(pNodes, lRoot);
        if (pNodes.GetCount() == 0) {
            mError.SetLastError(eUnidentifiedError, "No nodes to export: no node is selected and none is a marker.");
            return nullptr;
        }
        return lRoot;
    }
    // pWrite(frame index, time) for each frame of the options' range, the
    // root sampled at that time first; progress under pText every 64 frames.
    template <class FWrite>
    static void WriteFrames(KStreamOptionsMotion& pOptions, KVynNode* pRoot, char const* pText, FWrite pWrite) {
        int const lFrameCount = pOptions.GetFrameCount();
        KTime const lPeriod = pOptions.GetFramePeriod();
        KTime lTime = pOptions.GetStart();
        for (int f = 0; f < lFrameCount; ++f, lTime += lPeriod) {
            if (f % 64 == 0)
                pOptions.ProgressUpdate(nullptr, pText, static_cast<float>(static_cast<int64_t>(f) * 100 / lFrameCount));
            MotionNodes_SampleAt(pRoot, lTime);
            pWrite(f, lTime);
        }
    }
    // False with error 3 when what was written did not all reach the file.
    bool FlushFile() {
        if (mFile->Flush()) return true;
        mError.SetLastErrorID(eOutOfDiskSpace);
        return false;
    }

    TFile* mFile;  // owned
};

}  // namespace vynsdk_400
