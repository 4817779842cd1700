#include "attributes/kvynnullproperties.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynNullProperties, KObject, "KVynNullProperties", -1)

KSLOTPOOL_CLASS_OPERATORS_IMPLEMENT(KVynNullProperties)

namespace {

void GetSize(KObject& pOwner, void* pBuffer) {
    *static_cast<double*>(pBuffer) = static_cast<KVynNullProperties&>(pOwner).SizeGet();
}

void SetSize(KObject& pOwner, void const* pBuffer) {
    static_cast<KVynNullProperties&>(pOwner).SizeSet(*static_cast<double const*>(pBuffer));
}

}  // namespace

KVynNullProperties::KVynNullProperties() : Size(*this, 0), mSize(0.0) { BuiltInPropertiesDeclare(Table()); }

KVynNullProperties::~KVynNullProperties() { BuiltInPropertiesRelease(); }

KProperty* KVynNullProperties::MakeSlot(KObject& pOwner, int pSlot) {
    if (pSlot != 0) return nullptr;
    KVynNullProperties& lSet = static_cast<KVynNullProperties&>(pOwner);
    // The value stays in the set: the property reaches it through the
    // silent accessors.
    KPropertyTemplate<double>* lProperty = new KPropertyTemplate<double>;
    lProperty->SetPropertyType(KPropertyTypeCodeOf<double>());
    lProperty->SetPropertyInfo("Size", &lSet, &KVynNullProperties::SizeGet, &KVynNullProperties::SizeSet);
    return lProperty;
}

KBuiltInProperties const& KVynNullProperties::Table() {
    static KBuiltInProperty const sEntries[1] = {{"Size", KPropertyGetType(static_cast<double*>(nullptr)),
                                                  static_cast<int32_t>(sizeof(double)), &GetSize, &SetSize, 0,
                                                  kPropertyFlagNone}};
    static KBuiltInProperties const sTable(sEntries, 1, &KVynNullProperties::MakeSlot);
    return sTable;
}

}  // namespace vynsdk_400
