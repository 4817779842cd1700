/*
 * Registers the Size property in the object's list and binds it to the getter and setter of one
 * double, which starts at 0 until KVynNull stores its own size.
 */
#include "attributes/kvynnullproperties.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynNullProperties, KObject, "KVynNullProperties", -1)

KSLOTPOOL_CLASS_OPERATORS_IMPLEMENT(KVynNullProperties)

KVynNullProperties::KVynNullProperties() : mSize(0.0) {
    // Its one property: no room for more.
    PropertyListReserve(1);
    PropertyAddToList(&Size);
    Size.SetPropertyType(KPropertyTypeCodeOf<double>());
    Size.SetPropertyInfo("Size", this, &KVynNullProperties::SizeGet, &KVynNullProperties::SizeSet);
}

KVynNullProperties::~KVynNullProperties() {}

}  // namespace vynsdk_400
