#include "character/kvyncharacterpose.h"

#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

KVynCharacterPose::KVynCharacterPose(KVynSdkManager& pManager, char const* pName)
    : KVynObject(pManager, pName), mPoseScene(pManager.CreateKVynScene()) {}

KVynCharacterPose::~KVynCharacterPose() {
    if (mPoseScene) GetSdkManager().DestroyKVynScene(mPoseScene, true);
    mPoseScene = nullptr;
}

}  // namespace vynsdk_400
