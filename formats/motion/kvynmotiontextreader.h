// KVynMotionTextReader: the frame of the VPM, MOV and BRD readers. It owns
// one file object of the format's type, opened for reading by FileOpen and
// closed by FileClose, and the checks each of GetReadOptions and Read start
// with (in the order the format needs them).
#pragma once

#include "formats/motion/kstreamoptionsmotion.h"
#include "kernel/strings/kstring.h"
#include "nativeio/kvynreader.h"

namespace vynsdk_400 {

template <class TFile>
class KVynMotionTextReader : public KVynReader {
public:
    explicit KVynMotionTextReader(KVynSdkManager& pManager) : KVynReader(pManager), mFile(nullptr) {}
    ~KVynMotionTextReader() override {
        if (mFile) KVynMotionTextReader::FileClose();
    }

    // A held file is closed first. Error 3 when the file cannot be opened.
    bool FileOpen(char const* pName) override {
        if (mFile) FileClose();
        mFile = new TFile;
        if (mFile->Open(pName, "r") != 0) {
            FileClose();
            mError.SetLastErrorID(eFileNotOpened);
            return false;
        }
        mFileName = pName;
        return true;
    }
    // Error 3 when no file is open.
    bool FileClose() override {
        if (!mFile) {
            mError.SetLastErrorID(eFileNotOpened);
            return false;
        }
        delete mFile;
        mFile = nullptr;
        mFileName.Empty();
        return true;
    }
    bool IsFileOpen() override { return mFile != nullptr; }

protected:
    // False with error 3 when no file is open.
    bool CheckFileOpen() {
        if (mFile) return true;
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    // The motion options a Read was given, or null with error 6.
    KStreamOptionsMotion* GetMotionOptions(KStreamOptions* pStreamOptions) {
        if (!pStreamOptions || !pStreamOptions->Is(KStreamOptionsMotion::StaticClassId())) {
            mError.SetLastErrorID(eStreamOptionsNotSet);
            return nullptr;
        }
        return static_cast<KStreamOptionsMotion*>(pStreamOptions);
    }

    TFile* mFile;  // owned
    KString mFileName;
};

}  // namespace vynsdk_400
