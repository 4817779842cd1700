// KVynControlSetPlugProperties: the property set of a control-set plug. A
// control set shows through it as connectable lists: one per named
// character slot and one per effector (entry 0 the effector's node, entries
// 1 to 14 its auxiliary nodes), holding the nodes' property handlers, plus
// the control-set type and UseAxis.
#pragma once

#include <cstdint>
#include <vector>

#include "character/kvyncontrolset.h"
#include "object/kpropertytemplate.h"
#include "scene/kvynpropertyhandler.h"

class KPropertyObjectList;

namespace vynsdk_400 {

class KVynControlSetPlug;
class KVynTakeNodeContainer;

class KVynControlSetPlugProperties : public KVynPropertyHandler {
    KCLASSID_DECLARE(KVynControlSetPlugProperties)

public:
    using KObject::Is;

    // The owner is kept, not owned. Properties in list order: "UseAxis"
    // (true), "ControlSetType" (0), the slot lists by node id, the effector
    // lists by effector id.
    explicit KVynControlSetPlugProperties(KVynTakeNodeContainer* pOwner);
    ~KVynControlSetPlugProperties() override;

    void* IQuery(unsigned long pInterfaceId, int pParam) override;
    // Destruct, then delete.
    void Destroy(int pLocal) override;
    bool PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex, KPlug* pOther,
                    kConnectionType pType, KPlug* pThird) override;

    // Brings the owner's default take in step with the changed default.
    void DefaultValueChanged(KVynUserProperty* pProperty) override;
    KVynObject* GetKVynObject() override;
    KVynControlSetPlug* GetKVynControlSetPlug();

    virtual void ControlSetTypeSet(KVynControlSet::EType pType);
    virtual KVynControlSet::EType ControlSetTypeGet();
    virtual void UseAxisSet(bool pUseAxis);
    virtual bool UseAxisGet();
    // The type's values have no text: null.
    static char const* ControlSetTypeAsString(KVynControlSet::EType pType);

    // The slot lists (187: every named slot, "Reference" included) and the
    // effector lists (44), each with the id it stands for. Out of range:
    // null and -1.
    int GetLinkPropertyCount() const { return static_cast<int>(mLinkProperties.size()); }
    KPropertyObjectList* GetLinkProperty(int pIndex) const;
    int GetLinkPropertyNodeId(int pIndex) const;
    int GetEffectorPropertyCount() const { return static_cast<int>(mEffectorProperties.size()); }
    KPropertyObjectList* GetEffectorProperty(int pIndex) const;
    EEffectorNodeId GetEffectorPropertyId(int pIndex) const;

    KPropertyTemplate<KVynControlSet::EType> ControlSetType;
    KPropertyTemplate<bool> UseAxis;

private:
    char const* ControlSetTypeText(int pValue);

    KVynTakeNodeContainer* mOwner;
    // The lists belong to the object's property list; the ids are kept
    // beside them.
    std::vector<KPropertyObjectList*> mLinkProperties;
    std::vector<int32_t> mLinkNodeIds;
    std::vector<KPropertyObjectList*> mEffectorProperties;
};

}  // namespace vynsdk_400
