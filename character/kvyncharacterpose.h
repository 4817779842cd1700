// KVynCharacterPose: a stored character pose; its content is a complete
// scene of its own, created and destroyed through the manager.
#pragma once

#include "scene/kvynobject.h"

namespace vynsdk_400 {

class KVynScene;

class KVynCharacterPose : public KVynObject {
public:
    // The name comes prefixed.
    KVynCharacterPose(KVynSdkManager& pManager, char const* pName);
    // The pose scene goes with its node tree.
    ~KVynCharacterPose() override;

    ENameSpace GetNameSpace() const override { return kNameSpaceCharacterPose; }

    // Null when the manager could not make one.
    KVynScene* GetPoseScene() const { return mPoseScene; }

private:
    KVynCharacterPose(KVynCharacterPose const&) = delete;
    KVynCharacterPose& operator=(KVynCharacterPose const&) = delete;

    KVynScene* mPoseScene;
};

}  // namespace vynsdk_400
