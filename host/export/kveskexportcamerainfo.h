// KVeskExportCameraInfo: what the export learns of one camera group while it
// walks the host scene: the look-at node and the camera shape, and the scene
// node made for the camera.
#pragma once

#include "vesk/mobject.h"

namespace vynsdk_400 {

class VynVeskNode;

struct KVeskExportCameraInfo {
    MObject mLookAt;
    MObject mCamera;
    // The look-at group's aim and up nodes, by their role in the group.
    MObject mAim;
    MObject mUp;
    VynVeskNode* mCameraNode = nullptr;
};

}  // namespace vynsdk_400
