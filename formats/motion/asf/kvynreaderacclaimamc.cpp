/*
 * Animates a skeleton model that an earlier skeleton read left in the stream options and merges
 * the result into the scene under a take of its own. GetReadOptions sets the defaults and lets the
 * file fill in the rest; Read takes the options back and needs a KVynAsfScene in them. The failure
 * returns of Read come before its first change to the scene, so new checks belong above the
 * reference node step.
 */
#include "formats/motion/asf/kvynreaderacclaimamc.h"

#include <string>
#include <unordered_set>

#include "formats/motion/asf/kvynasfscene.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/common/kvynmotiontake.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/io/kpath.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

KVynReaderAcclaimAmc::KVynReaderAcclaimAmc(KVynSdkManager& pManager) : KVynMotionTextReader(pManager) {}

KVynReaderAcclaimAmc::~KVynReaderAcclaimAmc() {}

// The flag has no effect: the file is consulted for the options on each call.
KStreamOptions* KVynReaderAcclaimAmc::GetReadOptions(bool) {
    if (!CheckFileOpen()) return nullptr;
    KStreamOptionsMotion* lOptions = KStreamOptionsMotionCreate();
    lOptions->SetOption(KStreamOptionsMotion::eImportCreateReferenceNode, KStreamOptionsMotion::eOn);
    lOptions->SetOption(KStreamOptionsMotion::eImportDummyNodes, KStreamOptionsMotion::eOff);
    lOptions->SetOption(KStreamOptionsMotion::eImportLimits, KStreamOptionsMotion::eOff);
    if (!mFile->ReadOptions(lOptions)) {
        // The caller gets null and could not free the options, so they are destroyed here.
        lOptions->Destroy(0);
        mError.SetLastErrorID(eFileCorrupted);
        return nullptr;
    }
    return lOptions;
}

// With takes "walk" and "walk 1" in the scene, a file of base name "walk" gives "walk 2".
KString KVynReaderAcclaimAmc::GenerateTakeName(KVynScene& pScene, KString pFileName) {
    KString const lBase = ExtractFileName(pFileName.ToChars(), false);
    KArrayTemplate<KString*> lNames;
    pScene.FillTakeNameArray(lNames);
    std::unordered_set<std::string> lTaken;
    for (int i = 0; i < lNames.GetCount(); ++i) {
        lTaken.insert(lNames[i]->ToChars());
        // The strings in the array belong to this method, so each is freed once the set has its
        // own copy.
        delete lNames[i];
    }
    KString lCandidate = lBase;
    for (int n = 1; lTaken.count(lCandidate.ToChars()) > 0; ++n) {
        lCandidate = lBase;
        lCandidate += " ";
        lCandidate += n;
    }
    return lCandidate;
}

bool KVynReaderAcclaimAmc::Read(KVynScene& pScene, KStreamOptions* pStreamOptions) {
    if (!CheckFileOpen()) return false;
    KStreamOptionsMotion* const lOptions = GetMotionOptions(pStreamOptions);
    if (!lOptions) return false;
    KObject* const lObject = lOptions->GetASFScene();
    // This type check is what makes the static_cast below valid.
    if (!lObject || !lObject->Is(KVynAsfScene::StaticClassId())) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    KVynAsfScene* const lSkeleton = static_cast<KVynAsfScene*>(lObject);
    if (!mFile->Read(lSkeleton, lOptions)) {
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    KString const lTake = GenerateTakeName(pScene, mFileName);
    bool const lLimits = lOptions->GetOption(KStreamOptionsMotion::eImportLimits) == KStreamOptionsMotion::eOn;
    KVynNode* lParent = pScene.GetRootNode();
    if (lOptions->GetOption(KStreamOptionsMotion::eImportCreateReferenceNode) == KStreamOptionsMotion::eOn) {
        // The skeleton reader builds the reference name in the same way, down to the "ASF"
        // fallback. Both must stay alike, or the node it made is not found and a second one is
        // created.
        KString lName(*lSkeleton->GetName() ? lSkeleton->GetName() : "ASF");
        lName += ":reference";
        KVynNode* lReference = pScene.GetRootNode()->FindChild(lName.ToChars(), true);
        if (!lReference) {
            lReference = mManager.CreateKVynNode(lName.ToChars());
            if (lReference) pScene.GetRootNode()->AddChild(lReference);
        }
        if (lReference) lParent = lReference;
    }
    lSkeleton->MergeASFToVYN(&mManager, lParent, lTake.ToChars(), lLimits);

    KTime const lStart = lOptions->GetStart();
    int const lFrameCount = lOptions->GetFrameCount();
    // N frames span N - 1 periods: three frames from time 0 end at two periods. A motion without
    // frames ends where it starts.
    MotionTake_Add(pScene, lTake, lStart,
                   lFrameCount > 0 ? lStart + lOptions->GetFramePeriod() * (lFrameCount - 1) : lStart);
    // The scene takes the file's rate, so that an export keeps the frames.
    MotionTake_SetTimeModeOrWarn(pScene, *lOptions);
    if (!mFile->GetNotes().IsEmpty())
        lOptions->Message(1, "Warning", mFile->GetNotes().ToChars(), "Ok", nullptr, nullptr, 0);
    return true;
}

}  // namespace vynsdk_400
