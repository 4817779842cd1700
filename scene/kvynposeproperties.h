// KVynPoseProperties: the property set of a pose. It defines no property of
// its own; a pose's properties are the user properties added to it.
#pragma once

#include "scene/kvynpropertyhandler.h"

namespace vynsdk_400 {

class KVynPose;
class KVynTakeNodeContainer;

class KVynPoseProperties : public KVynPropertyHandler {
    KCLASSID_DECLARE(KVynPoseProperties)

public:
    using KObject::Is;

    // The owner is kept, not owned.
    explicit KVynPoseProperties(KVynTakeNodeContainer* pOwner);
    ~KVynPoseProperties() override;

    // Brings the owner's default take in step with the changed default.
    void DefaultValueChanged(KVynUserProperty* pProperty) override;
    KVynObject* GetKVynObject() override;
    KVynPose* GetKVynPose();

    bool PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex, KPlug* pOther,
                    kConnectionType pType, KPlug* pThird) override;
    void* IQuery(unsigned long pInterfaceId, int pParam) override;
    // Destruct, then delete.
    void Destroy(int pLocal) override;

private:
    KVynTakeNodeContainer* mOwner;
};

}  // namespace vynsdk_400
