// KVynLightProperties: a light's settings as kernel properties, under the
// names the native file stores and in the order it writes them. The light
// type and the cast-light flag are typed members with an accessor pair; the
// four animated values are dynamic properties that also live as curves in
// the takes of the light's node (no curve is tied back to them).
#pragma once

#include <cstdint>

#include "object/kobject.h"
#include "object/kpropertytemplate.h"

namespace vynsdk_400 {

struct KVynLightTypes {
    enum ELightType : int32_t { ePoint = 0, eDirectional = 1, eSpot = 2 };
};

class KVynLightProperties : public KObject {
    KCLASSID_DECLARE(KVynLightProperties)

public:
    KVynLightProperties();
    ~KVynLightProperties() override;

    using KObject::Is;

    // Silent accessors: values are stored unchecked.
    virtual void LightTypeSet(KVynLightTypes::ELightType pType) { mLightTypeValue = pType; }
    virtual KVynLightTypes::ELightType LightTypeGet() { return mLightTypeValue; }
    virtual void CastLightOnObjectSet(bool pCast) { mCastLightValue = pCast; }
    virtual bool CastLightOnObjectGet() { return mCastLightValue; }

    // "Point Light", "Infinite Light", "Spot Light"; null for other values.
    char const* LightTypeAsString(int pValue);

    KPropertyTemplate<KVynLightTypes::ELightType> LightType;
    KPropertyTemplate<bool> CastLightOnObject;
    // Owned by the property list; null only when the catalogue lacks the
    // data type.
    KProperty* Color;
    KProperty* Intensity;
    KProperty* ConeAngle;  // "Cone angle"
    KProperty* Fog;

private:
    KVynLightProperties(KVynLightProperties const&) = delete;
    KVynLightProperties& operator=(KVynLightProperties const&) = delete;

    // Animated and animatable, of the data type named like the property.
    KProperty* AddAnimatedProperty(char const* pName);

    KVynLightTypes::ELightType mLightTypeValue;
    bool mCastLightValue;
};

}  // namespace vynsdk_400
