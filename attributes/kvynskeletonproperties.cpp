/*
 * Registers the three properties and ties each to a getter and setter of this object, so the
 * values live in its own fields. The initial zeros are placeholders: the skeleton writes all three
 * values right after making the set.
 */
#include "attributes/kvynskeletonproperties.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynSkeletonProperties, KObject, "KVynSkeletonProperties", -1)

KVynSkeletonProperties::KVynSkeletonProperties() : mSize(0.0), mLimbLength(0.0), mColor{0.0, 0.0, 0.0, 1.0} {
    PropertyAddToList(&Size);
    Size.SetPropertyType(KPropertyTypeCodeOf<double>());
    Size.SetPropertyInfo("Size", this, &KVynSkeletonProperties::SizeGet, &KVynSkeletonProperties::SizeSet);
    PropertyAddToList(&LimbLength);
    LimbLength.SetPropertyType(KPropertyTypeCodeOf<double>());
    LimbLength.SetPropertyInfo("LimbLength", this, &KVynSkeletonProperties::LimbLengthGet,
                               &KVynSkeletonProperties::LimbLengthSet);
    // Of the three, the length alone gets the scene flag here.
    LimbLength.ModifyPropertyFlag(kPropertyFlagScene, true);
    PropertyAddToList(&Color);
    Color.SetPropertyType(KPropertyTypeCodeOf<KgeRGBVector>());
    Color.SetPropertyInfo("Color", this, &KVynSkeletonProperties::ColorGet, &KVynSkeletonProperties::ColorSet);
}

KVynSkeletonProperties::~KVynSkeletonProperties() {}

}  // namespace vynsdk_400
