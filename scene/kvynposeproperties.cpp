/*
 * Ties a pose's property set to the pose that owns it: a changed default value is forwarded to the
 * owner, and the owner is handed out as the scene object. Notification, interface queries and
 * destruction go straight to the object model's base behaviour.
 */
#include "scene/kvynposeproperties.h"

#include "scene/kvynpose.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynPoseProperties, KVynPropertyHandler, "KVynPoseProperties", -1)

KVynPoseProperties::KVynPoseProperties(KVynTakeNodeContainer* pOwner) : mOwner(pOwner) {}

KVynPoseProperties::~KVynPoseProperties() {}

void KVynPoseProperties::DefaultValueChanged(KVynUserProperty* pProperty) {
    if (mOwner) mOwner->PropertyDefaultValueChanged(pProperty);
}

KVynObject* KVynPoseProperties::GetKVynObject() { return mOwner; }

// The cast is unchecked, so it holds only when the owner is a KVynPose, as it is when KVynPose's
// constructor passes itself.
KVynPose* KVynPoseProperties::GetKVynPose() { return static_cast<KVynPose*>(mOwner); }

bool KVynPoseProperties::PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex,
                                    KPlug* pOther, kConnectionType pType, KPlug* pThird) {
    return KObject::PlugNotify(pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird);
}

void* KVynPoseProperties::IQuery(unsigned long pInterfaceId, int pParam) {
    return KObject::IQuery(pInterfaceId, pParam);
}

// The object model's: Destruct, then delete (deferred while a walk over
// the handler's lists holds it).
void KVynPoseProperties::Destroy(int pLocal) { KObject::Destroy(pLocal); }

}  // namespace vynsdk_400
