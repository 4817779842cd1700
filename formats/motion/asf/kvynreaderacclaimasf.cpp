/*
 * Turns a parsed skeleton file into a tree of scene nodes and passes the skeleton model on through
 * the options. Read builds the tree apart from the scene, checks its names and attaches it last,
 * so a failure has only the tree and the model to undo. Until SetASFScene takes the model over,
 * each failure path has to destroy it.
 */
#include "formats/motion/asf/kvynreaderacclaimasf.h"

#include "formats/motion/asf/kvynasfscene.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "kernel/io/kpath.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

KVynReaderAcclaimAsf::KVynReaderAcclaimAsf(KVynSdkManager& pManager) : KVynMotionTextReader(pManager) {}

KVynReaderAcclaimAsf::~KVynReaderAcclaimAsf() {}

KStreamOptions* KVynReaderAcclaimAsf::GetReadOptions(bool) {
    if (!CheckFileOpen()) return nullptr;
    KStreamOptionsMotion* lOptions = KStreamOptionsMotionCreate();
    lOptions->SetOption(KStreamOptionsMotion::eImportCreateReferenceNode, KStreamOptionsMotion::eOn);
    lOptions->SetOption(KStreamOptionsMotion::eImportDummyNodes, KStreamOptionsMotion::eOff);
    lOptions->SetOption(KStreamOptionsMotion::eImportLimits, KStreamOptionsMotion::eOff);
    return lOptions;
}

bool KVynReaderAcclaimAsf::Read(KVynScene& pScene, KStreamOptions* pStreamOptions) {
    if (!CheckFileOpen()) return false;
    KStreamOptionsMotion* const lOptions = GetMotionOptions(pStreamOptions);
    if (!lOptions) return false;

    KVynAsfScene* lSkeleton = new KVynAsfScene;
    lOptions->ProgressUpdate(nullptr, "Reading ASF node hierarchy", 0.0f);
    bool const lDummies = lOptions->GetOption(KStreamOptionsMotion::eImportDummyNodes) == KStreamOptionsMotion::eOn;
    // The option says whether dummies are kept while the file asks whether to remove them, hence
    // the negation.
    if (!mFile->Read(lSkeleton, !lDummies)) {
        mError.SetLastErrorID(eFileCorrupted);
        lSkeleton->Destroy(false);
        return false;
    }
    bool const lLimits = lOptions->GetOption(KStreamOptionsMotion::eImportLimits) == KStreamOptionsMotion::eOn;
    KVynNode* lTree = lSkeleton->ASFToVYN(&mManager, "", lLimits);
    if (!lTree) {
        mError.SetLastErrorID(eFileCorrupted);
        lSkeleton->Destroy(false);
        return false;
    }
    KString lMessage("Duplicate names found in ");
    lMessage += ExtractFileName(mFileName.ToChars(), true);
    lMessage += ":";
    if (!CheckDuplicateNodeNames(lTree, lMessage)) {
        lOptions->Message(1, "Error", lMessage.ToChars(), "Ok", nullptr, nullptr, 0);
        // The tree hangs under no scene node yet, so it has to be destroyed here along with the
        // model.
        mManager.DestroyKVynNode(lTree, true);
        mError.SetLastErrorID(eFileCorrupted);
        lSkeleton->Destroy(false);
        return false;
    }
    if (lOptions->GetOption(KStreamOptionsMotion::eImportCreateReferenceNode) == KStreamOptionsMotion::eOn) {
        KString lName(*lSkeleton->GetName() ? lSkeleton->GetName() : "ASF");
        lName += ":reference";
        // When the reference node cannot be made, the bare tree goes under the scene's root
        // instead and the read still succeeds.
        if (KVynNode* lReference = mManager.CreateKVynNode(lName.ToChars())) {
            lReference->AddChild(lTree);
            lTree = lReference;
        }
    }
    pScene.GetRootNode()->AddChild(lTree);
    if (!mFile->GetNotes().IsEmpty())
        lOptions->Message(1, "Warning", mFile->GetNotes().ToChars(), "Ok", nullptr, nullptr, 0);
    // Ownership of the model moves to the options here, so lSkeleton must not be destroyed after
    // this call.
    lOptions->SetASFScene(lSkeleton, true);
    return true;
}

}  // namespace vynsdk_400
