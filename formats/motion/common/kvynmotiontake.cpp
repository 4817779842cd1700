#include "formats/motion/common/kvynmotiontake.h"

#include "attributes/kvynglobaltimesettings.h"
#include "attributes/kvynopticalreference.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"

namespace vynsdk_400 {

KVynNode* MotionTake_CreateRoot(KVynSdkManager& pManager, KStreamOptionsMotion& pOptions, char const* pFormat) {
    bool const lOptical =
        pOptions.GetOption(KStreamOptionsMotion::eImportAsOpticalSegments) == KStreamOptionsMotion::eOn;
    KString lName(pFormat);
    lName += lOptical ? ":optical" : ":reference";
    KVynNode* lRoot = pManager.CreateKVynNode(lName.ToChars());
    if (!lRoot) return nullptr;
    if (KVynOpticalReference* lReference = pManager.CreateKVynOpticalReference()) lRoot->SetNodeAttribute(lReference);
    return lRoot;
}

void MotionTake_InsertNodes(KVynSdkManager& pManager, KStreamOptionsMotion& pOptions, KVynScene& pScene,
                            KArrayTemplate<KVynNode*>& pNodes, char const* pFormat) {
    KVynNode* lRoot = MotionTake_CreateRoot(pManager, pOptions, pFormat);
    if (!lRoot) return;
    for (int i = 0; i < pNodes.GetCount(); ++i) lRoot->AddChild(pNodes[i]);
    pScene.GetRootNode()->AddChild(lRoot);
}

void MotionTake_Add(KVynScene& pScene, KString const& pName, KTime pStart, KTime pStop) {
    KVynTakeInfo lInfo;
    lInfo.mName = pName;
    lInfo.mLocalTimeSpanStart = pStart;
    lInfo.mLocalTimeSpanStop = pStop;
    lInfo.mReferenceTimeSpanStart = pStart;
    lInfo.mReferenceTimeSpanStop = pStop;
    pScene.SetTakeInfo(lInfo);
    pScene.SetCurrentTake(pName.ToChars());
}

void MotionTake_SetTimeMode(KVynScene& pScene, KStreamOptionsMotion& pOptions) {
    if (pOptions.GetTimeMode() == 0) return;
    if (KVynGlobalTimeSettings* lSettings = pScene.GetGlobalTimeSettings()) lSettings->SetTimeMode(pOptions.GetTimeMode());
}

}  // namespace vynsdk_400
