/*
 * Builds a light's property set: two typed properties tied to accessor pairs on this object, then
 * four dynamic ones created by name. The order of the calls in the constructor is the list order
 * that KVynLight::FillPropertyList hands out.
 */
#include "attributes/kvynlightproperties.h"

#include "object/kdatatype.h"
#include "object/kmemberproperty.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynLightProperties, KObject, "KVynLightProperties", -1)

KVynLightProperties::KVynLightProperties()
    : Color(nullptr),
      Intensity(nullptr),
      ConeAngle(nullptr),
      Fog(nullptr),
      mLightTypeValue(KVynLightTypes::ePoint),
      mCastLightValue(false) {
    PropertyAddToList(&LightType);
    LightType.SetPropertyType(kPropertyTypeUnknown);
    LightType.SetPropertyInfo("LightType", this, &KVynLightProperties::LightTypeGet,
                              &KVynLightProperties::LightTypeSet);
    // Retyped once its info is in place.
    LightType.SetPropertyType(kPropertyTypeEnum);
    LightType.SetAsStringFunc(static_cast<KPropertyInfo::AsStringFunction>(&KVynLightProperties::LightTypeAsString));

    PropertyAddToList(&CastLightOnObject);
    CastLightOnObject.SetPropertyType(KPropertyTypeCodeOf<bool>());
    CastLightOnObject.SetPropertyInfo("CastLightOnObject", this, &KVynLightProperties::CastLightOnObjectGet,
                                      &KVynLightProperties::CastLightOnObjectSet);

    // The string serves as both property name and data type name, so the spelling and the space in
    // "Cone angle" matter: a type that is not found leaves the member null.
    Color = AddAnimatedProperty("Color");
    Intensity = AddAnimatedProperty("Intensity");
    ConeAngle = AddAnimatedProperty("Cone angle");
    Fog = AddAnimatedProperty("Fog");
}

KVynLightProperties::~KVynLightProperties() {}

KProperty* KVynLightProperties::AddAnimatedProperty(char const* pName) {
    return KCreateAnimatedProperty(*this, pName, pName);
}

char const* KVynLightProperties::LightTypeAsString(int pValue) {
    static char const* const sTexts[] = {"Point Light", "Infinite Light", "Spot Light"};
    // The bound 3 must follow the table's length: 2 gives "Spot Light", 3 gives null.
    return pValue >= 0 && pValue < 3 ? sTexts[pValue] : nullptr;
}

}  // namespace vynsdk_400
