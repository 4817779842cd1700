/*
 * Builds a skeleton model from the nodes below the export root, prints it and leaves it in the
 * options, where the motion writer looks for it. Node names are checked before the model is made,
 * since a bad name would spoil the printed file. The model belongs to Write until the flush has
 * succeeded, and the failure paths up to there destroy it.
 */
#include "formats/motion/asf/kvynwriteracclaimasf.h"

#include "formats/motion/asf/kvynasfscene.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"

namespace vynsdk_400 {

// Returns a new object on each call, which passes to the caller.
KStreamOptionsMotion* AcclaimWriteOptionsCreate() {
    KStreamOptionsMotion* lOptions = KStreamOptionsMotionCreate();
    lOptions->SetOption(KStreamOptionsMotion::eTranslation, KStreamOptionsMotion::eOff);
    lOptions->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOff);
    lOptions->SetOption(KStreamOptionsMotion::eExportRequireSingleRootNode, KStreamOptionsMotion::eOn);
    lOptions->SetOption(KStreamOptionsMotion::eExportFrameRate, KStreamOptionsMotion::eOn);
    lOptions->SetOption(KStreamOptionsMotion::eExportFrameRange, KStreamOptionsMotion::eOff);
    return lOptions;
}

KVynWriterAcclaimAsf::KVynWriterAcclaimAsf(KVynSdkManager& pManager) : KVynMotionTextWriter(pManager) {}

KVynWriterAcclaimAsf::~KVynWriterAcclaimAsf() {}

KStreamOptions* KVynWriterAcclaimAsf::GetWriteOptions() { return AcclaimWriteOptionsCreate(); }

bool KVynWriterAcclaimAsf::Write(KVynScene& pScene, KStreamOptions* pStreamOptions) {
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    KVynNode* const lRoot = FindRootNode(pScene);
    if (!lRoot) {
        mError.SetLastError(eFileNotCreated, "Scene must have a single root node.");
        return false;
    }
    KStreamOptionsMotion* const lOptions = GetMotionOptions(pStreamOptions);
    if (!lOptions) return false;

    KString lSpaces("Spaces are not allowed in ASF node names:");
    // Blanks delimit words in the format, so a bone called "left arm" would be read back as the
    // two words "left" and "arm".
    if (!CheckSpaceInNodeNameRecursive(lRoot, lSpaces)) {
        lOptions->Message(1, "Error", lSpaces.ToChars(), "OK", nullptr, nullptr, 0);
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }
    // The search covers the nodes below the export root, so the export root itself may bear the
    // name.
    if (lRoot->FindChild("root", true)) {
        lOptions->Message(1, "Error", "Model name \"root\" is only allowed for the ASF root node.", "Ok", nullptr,
                          nullptr, 0);
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }

    KVynAsfScene* lSkeleton = new KVynAsfScene;
    bool const lTranslation = lOptions->GetOption(KStreamOptionsMotion::eTranslation) == KStreamOptionsMotion::eOn;
    KVynVector4 lScale(1.0, 1.0, 1.0, 1.0);
    if (lOptions->GetOption(KStreamOptionsMotion::eExportFromGlobalPosition) == KStreamOptionsMotion::eOn &&
        lRoot->GetParent()) {
        // The parent lies outside the exported tree, so its scale, taken from the default take,
        // has to be handed to the model separately. Without the option or a parent, the scale
        // stays 1.
        lScale = lRoot->GetParent()->GetGlobalFromDefaultTake().GetS();
        lScale[3] = 1.0;
    }
    if (!lSkeleton->VYNToASF(lRoot, lTranslation, lScale)) {
        lSkeleton->Destroy(false);
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }
    lOptions->ProgressUpdate(nullptr, "Writing ASF node hierarchy", 0.0f);
    mFile->Write(lSkeleton);
    // The flush decides whether the export succeeded, so the model is handed on only after it.
    if (!FlushFile()) {
        lSkeleton->Destroy(false);
        return false;
    }
    // From here the options own the model, and lSkeleton must not be destroyed.
    lOptions->SetASFScene(lSkeleton, true);
    return true;
}

}  // namespace vynsdk_400
