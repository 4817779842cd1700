// KVynMotionTextReader: the frame of the VPM, MOV, BRD, BVH and HTR readers.
// It owns one file object of the format's type, opened for reading by
// FileOpen and closed by FileClose, and the checks each of GetReadOptions and
// Read start with (in the order the format needs them). The skeleton readers
// (BVH, HTR) also share the steps around their frame reading.
#pragma once

#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/common/kvynmotionnodes.h"
#include "formats/motion/common/kvynmotiontake.h"
#include "kernel/io/kpath.h"
#include "kernel/strings/kstring.h"
#include "nativeio/kvynreader.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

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

    // The options the file's header gives; the caller owns them. Null with
    // error 3 (no file) or 0 (no readable header).
    KStreamOptions* ReadHeaderOptions() {
        if (!CheckFileOpen()) return nullptr;
        KStreamOptionsMotion* lOptions = KStreamOptionsMotionCreate();
        if (!mFile->ReadOptions(lOptions)) {
            mError.SetLastErrorID(eFileCorrupted);
            lOptions->Destroy(0);
            return nullptr;
        }
        return lOptions;
    }

    // Reads the header and builds the skeleton under a new node named
    // pReferenceName, kept outside the scene until every frame is read so
    // that a failed read leaves the scene as it was. Null with error 0 (a
    // broken header or hierarchy, duplicate names: nothing is left behind)
    // or 1 (the reference node cannot be made).
    KVynNode* ReadSkeleton(KStreamOptionsMotion* pOptions, char const* pProgress, char const* pReferenceName,
                           KString const& pTake) {
        pOptions->ProgressUpdate(nullptr, pProgress, 0.0f);
        if (!mFile->ReadMain(pOptions)) {
            mError.SetLastErrorID(eFileCorrupted);
            return nullptr;
        }
        KVynNode* lReference = mManager.CreateKVynNode(pReferenceName);
        if (!lReference) {
            mError.SetLastErrorID(eUnidentifiedError);
            return nullptr;
        }
        if (!mFile->CreateNodes(&mManager, lReference, pTake.ToChars(), pOptions)) {
            DropSkeleton(lReference);
            return nullptr;
        }
        KString lMessage("Duplicate names found in ");
        lMessage += ExtractFileName(mFileName.ToChars(), true);
        lMessage += ":";
        if (!MotionNodes_CheckDuplicateNames(lReference, lMessage)) {
            pOptions->Message(1, "Error", lMessage.ToChars(), "Ok", nullptr, nullptr, 0);
            DropSkeleton(lReference);
            return nullptr;
        }
        return lReference;
    }

    // Destroys a skeleton that failed to read, with error 0. Always false.
    bool DropSkeleton(KVynNode* pReference) {
        mManager.DestroyKVynNode(pReference, true);
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }

    // Puts a read skeleton in the scene, under its reference node when
    // pWithReference (else the reference goes and its first child is added
    // alone), adds the take pTake spanning the frames read and sets the
    // scene's rate to the file's, so that an export keeps the frames.
    void AddSkeleton(KVynScene& pScene, KVynNode* pReference, bool pWithReference, KString const& pTake,
                     KStreamOptionsMotion* pOptions) {
        if (pWithReference) {
            pScene.GetRootNode()->AddChild(pReference);
        } else {
            if (KVynNode* lRoot = pReference->GetChild(0)) {
                pReference->RemoveChild(lRoot);
                pScene.GetRootNode()->AddChild(lRoot);
            }
            mManager.DestroyKVynNode(pReference, true);
        }
        KTime const lStart = pOptions->GetStart();
        int const lFrameCount = pOptions->GetFrameCount();
        MotionTake_Add(pScene, pTake, lStart,
                       lFrameCount > 0 ? lStart + pOptions->GetFramePeriod() * (lFrameCount - 1) : lStart);
        MotionTake_SetTimeModeOrWarn(pScene, *pOptions);
    }

    TFile* mFile;  // owned
    KString mFileName;
};

}  // namespace vynsdk_400
