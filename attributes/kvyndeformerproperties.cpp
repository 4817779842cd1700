/*
 * Ties a deformer's property set to the deformer that owns it and, for a cluster, registers two
 * node lists as source-side object properties. Changes of a default value are passed on to the
 * owner, if there is one. The cluster constructor sends both lists through the same registration,
 * so they differ only in name.
 */
#include "attributes/kvyndeformerproperties.h"

#include "attributes/kvyndeformer.h"
#include "scene/kvynnodeproperties.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynDeformerProperties, KVynPropertyHandler, "KVynDeformerProperties", -1)

KVynDeformerProperties::KVynDeformerProperties(KVynTakeNodeContainer* pOwner) : mOwner(pOwner) {}

KVynDeformerProperties::~KVynDeformerProperties() {}

void KVynDeformerProperties::DefaultValueChanged(KVynUserProperty* pProperty) {
    if (mOwner) mOwner->PropertyDefaultValueChanged(pProperty);
}

KVynObject* KVynDeformerProperties::GetKVynObject() { return mOwner; }

// The cast is unchecked and relies on the owner being a KVynDeformer, as it is when the deformer's
// constructor passes itself.
KVynDeformer* KVynDeformerProperties::GetKVynDeformer() { return static_cast<KVynDeformer*>(mOwner); }

KVynClusterDeformerProperties::KVynClusterDeformerProperties(KVynTakeNodeContainer* pOwner)
    : KVynDeformerProperties(pOwner) {
    RegisterNodeList(SrcModel, "SrcModel");
    RegisterNodeList(SrcModelReference, "SrcModelReference");
}

KVynClusterDeformerProperties::~KVynClusterDeformerProperties() {}

void KVynClusterDeformerProperties::RegisterNodeList(KPropertyObjectList& pList, char const* pName) {
    PropertyAddToList(&pList);
    pList.Init(nullptr);
    pList.SetPropertyInfo(pName, this, nullptr, nullptr);
    // Nodes are known by their property sets' class.
    pList.SetContentSpec(1, KVynNodeProperties::StaticClassId());
    uint32_t const lDirectionMask = KPlug::kDirectionSrc | KPlug::kDirectionDst | KPlug::kDirectionSrcOneWay;
    // Clears all three direction bits before setting the source one, leaving the other plug flags
    // as they were.
    pList.SetPlugFlags((pList.GetPlugFlags() & ~lDirectionMask) | KPlug::kDirectionSrc);
    pList.SetPropertyType(kPropertyTypeObject);
}

}  // namespace vynsdk_400
