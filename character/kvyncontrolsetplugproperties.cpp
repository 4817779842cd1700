/*
 * Builds the property set through which a plug shows a control set: two plain values, one object
 * list per named character slot and one per effector. The constructor creates them all, and the
 * index-based getters then let KVynControlSet::ToPlug and FromPlug walk the lists and learn which
 * slot each stands for. Link lists are packed and need a parallel id table, while effector lists
 * sit at their own id.
 */
#include "character/kvyncontrolsetplugproperties.h"

#include "character/kvyncharacternodeid.h"
#include "character/kvyncontrolsetplug.h"
#include "object/kpropertyobjectlist.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynControlSetPlugProperties, KVynPropertyHandler, "KVynControlSetPlugProperties", -1)

namespace {

// Sources and destinations both: nodes connect to the lists either way.
KPlug::kDirection const kListDirection =
    static_cast<KPlug::kDirection>(KPlug::kDirectionSrc | KPlug::kDirectionDst);

// Hooks a property that is a data member into its owner's list, then gives it type, name and
// owner. The casts give the null accessors the exact function types of KPropertyTemplate<T>.
template <class T>
void RegisterMember(KObject& pOwner, KPropertyTemplate<T>& pProperty, char const* pName) {
    pOwner.PropertyAddToList(&pProperty);
    pProperty.SetPropertyType(KPropertyTypeCodeOf<T>());
    pProperty.SetPropertyInfo(pName, &pOwner, static_cast<typename KPropertyTemplate<T>::GetterFunction>(nullptr),
                              static_cast<typename KPropertyTemplate<T>::SetterFunction>(nullptr));
}

// The name of a slot: its group member's, "Reference" for 67, null for an
// id without name.
char const* SlotName(ECharacterNodeId pId) {
    if (pId == kCharacterReferenceNodeId) return "Reference";
    ECharacterGroupId lGroup = 0;
    int lIndex = 0;
    // The group and index are filled in by the lookup, so they mean something only once it
    // succeeds.
    if (!characternodeid::FindElement(pId, lGroup, lIndex)) return nullptr;
    KVynCharacterGroupElement const* lElement = characternodeid::GetElement(lGroup, lIndex);
    return lElement ? lElement->mName : nullptr;
}

}  // namespace

KVynControlSetPlugProperties::KVynControlSetPlugProperties(KVynTakeNodeContainer* pOwner) : mOwner(pOwner) {
    RegisterMember(*this, UseAxis, "UseAxis");
    // A plug starts with UseAxis on, whereas a new KVynControlSet has it off; ToPlug overwrites
    // this value with the control set's own.
    UseAxis.Set(true);
    RegisterMember(*this, ControlSetType, "ControlSetType");
    // An enumeration's type is set only once its info is in place.
    ControlSetType.SetPropertyType(kPropertyTypeEnum);
    ControlSetType.SetAsStringFunc(
        static_cast<KPropertyInfo::AsStringFunction>(&KVynControlSetPlugProperties::ControlSetTypeText));

    mLinkProperties.reserve(KVynControlSet::kCharacterNodeCount);
    mLinkNodeIds.reserve(KVynControlSet::kCharacterNodeCount);
    for (int lId = 0; lId < KVynControlSet::kCharacterNodeCount; ++lId) {
        char const* lName = SlotName(lId);
        // Ids without a name get no list, so from there on index and id differ: if id 5 were the
        // first one skipped, index 5 would stand for id 6.
        if (!lName) continue;
        KPropertyObjectList* lList =
            KPropertyObjectList::Create(this, lName, KPlug::kTypeNone, -1, 1, kListDirection, kPropertyFlagNone);
        if (!lList) continue;
        // Both vectors grow together, after the null check, so that an index means the same slot
        // in each.
        mLinkProperties.push_back(lList);
        mLinkNodeIds.push_back(lId);
    }
    mEffectorProperties.reserve(KVynControlSet::kEffectorCount);
    for (EEffectorNodeId lId = 0; lId < KVynControlSet::kEffectorCount; ++lId) {
        // The 15 matches the most that ToPlug writes for one effector: its own node plus 14
        // auxiliary nodes.
        KPropertyObjectList* lList = KPropertyObjectList::Create(this, KVynControlSet::GetEffectorNodeName(lId),
                                                                 KPlug::kTypeNone, -1, 15, kListDirection,
                                                                 kPropertyFlagNone);
        // Kept even when null, so an effector's list sits at its id.
        mEffectorProperties.push_back(lList);
    }
}

KVynControlSetPlugProperties::~KVynControlSetPlugProperties() {}

void* KVynControlSetPlugProperties::IQuery(unsigned long pInterfaceId, int pParam) {
    return KObject::IQuery(pInterfaceId, pParam);
}

// The object model's: Destruct, then delete (deferred while a walk over the
// handler's lists holds it).
void KVynControlSetPlugProperties::Destroy(int pLocal) { KObject::Destroy(pLocal); }

bool KVynControlSetPlugProperties::PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug,
                                              int pIndex, KPlug* pOther, kConnectionType pType, KPlug* pThird) {
    return KObject::PlugNotify(pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird);
}

// Hands the change on to the owning container, and does nothing when there is no owner.
void KVynControlSetPlugProperties::DefaultValueChanged(KVynUserProperty* pProperty) {
    if (mOwner) mOwner->PropertyDefaultValueChanged(pProperty);
}

KVynObject* KVynControlSetPlugProperties::GetKVynObject() { return mOwner; }

// The cast is unchecked and the constructor accepts any take node container, so this may be called
// only when the owner really is a KVynControlSetPlug, as it is when the plug makes its own
// handler.
KVynControlSetPlug* KVynControlSetPlugProperties::GetKVynControlSetPlug() {
    return static_cast<KVynControlSetPlug*>(mOwner);
}

void KVynControlSetPlugProperties::ControlSetTypeSet(KVynControlSet::EType pType) { ControlSetType.Set(pType); }

KVynControlSet::EType KVynControlSetPlugProperties::ControlSetTypeGet() { return ControlSetType.Get(); }

void KVynControlSetPlugProperties::UseAxisSet(bool pUseAxis) { UseAxis.Set(pUseAxis); }

bool KVynControlSetPlugProperties::UseAxisGet() { return UseAxis.Get(); }

// Gives null for every value, because the type's values have no names; callers must be ready for
// that.
char const* KVynControlSetPlugProperties::ControlSetTypeAsString(KVynControlSet::EType) { return nullptr; }

// Adapter with the plain int parameter that the property's text callback takes; it converts the
// value and passes it on.
char const* KVynControlSetPlugProperties::ControlSetTypeText(int pValue) {
    return ControlSetTypeAsString(static_cast<KVynControlSet::EType>(pValue));
}

KPropertyObjectList* KVynControlSetPlugProperties::GetLinkProperty(int pIndex) const {
    return pIndex >= 0 && pIndex < GetLinkPropertyCount() ? mLinkProperties[static_cast<size_t>(pIndex)] : nullptr;
}

// The -1 for a bad index is outside the slot range, so KVynControlSet's link getter and setter
// turn it down.
int KVynControlSetPlugProperties::GetLinkPropertyNodeId(int pIndex) const {
    return pIndex >= 0 && pIndex < GetLinkPropertyCount() ? mLinkNodeIds[static_cast<size_t>(pIndex)] : -1;
}

// May be null for a valid index too, when the list could not be created, so callers test the
// pointer.
KPropertyObjectList* KVynControlSetPlugProperties::GetEffectorProperty(int pIndex) const {
    return pIndex >= 0 && pIndex < GetEffectorPropertyCount() ? mEffectorProperties[static_cast<size_t>(pIndex)]
                                                               : nullptr;
}

// Index and id are the same number here, which holds because the constructor stores an entry for
// every effector, null ones included.
EEffectorNodeId KVynControlSetPlugProperties::GetEffectorPropertyId(int pIndex) const {
    return pIndex >= 0 && pIndex < GetEffectorPropertyCount() ? pIndex : -1;
}

}  // namespace vynsdk_400
