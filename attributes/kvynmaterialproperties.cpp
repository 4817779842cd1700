#include "attributes/kvynmaterialproperties.h"

#include "attributes/kvynmaterial.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynMaterialProperties, KVynPropertyHandler, "KVynMaterialProperties", -1)

KVynMaterialProperties::KVynMaterialProperties(KVynTakeNodeContainer* pOwner)
    : mOwner(pOwner),
      mEmissive{0.0, 0.0, 0.0, 1.0},
      mAmbient{0.0, 0.0, 0.0, 1.0},
      mDiffuse{0.0, 0.0, 0.0, 1.0},
      mSpecular{0.0, 0.0, 0.0, 1.0},
      mOpacity(0.0),
      mReflectivity(0.0),
      mShininess(0.0) {
    Register(Emissive, "Emissive", &KVynMaterialProperties::EmissiveGet, &KVynMaterialProperties::EmissiveSet,
             KgeRGBVector{0.0, 0.0, 0.0, 1.0});
    Register(Ambient, "Ambient", &KVynMaterialProperties::AmbientGet, &KVynMaterialProperties::AmbientSet,
             KgeRGBVector{0.2, 0.2, 0.2, 1.0});
    Register(Diffuse, "Diffuse", &KVynMaterialProperties::DiffuseGet, &KVynMaterialProperties::DiffuseSet,
             KgeRGBVector{0.8, 0.8, 0.8, 1.0});
    Register(Specular, "Specular", &KVynMaterialProperties::SpecularGet, &KVynMaterialProperties::SpecularSet,
             KgeRGBVector{0.2, 0.2, 0.2, 1.0});
    Register(Opacity, "Opacity", &KVynMaterialProperties::OpacityGet, &KVynMaterialProperties::OpacitySet, 1.0);
    Register(Reflectivity, "Reflectivity", &KVynMaterialProperties::ReflectivityGet,
             &KVynMaterialProperties::ReflectivitySet, 0.3);
    Register(Shininess, "Shininess", &KVynMaterialProperties::ShininessGet, &KVynMaterialProperties::ShininessSet,
             6.4);
}

KVynMaterialProperties::~KVynMaterialProperties() {}

template <class T>
void KVynMaterialProperties::Register(KPropertyTemplate<T>& pProperty, char const* pName,
                                      T (KVynMaterialProperties::*pGetter)(), void (KVynMaterialProperties::*pSetter)(T),
                                      T pDefault) {
    PropertyAddToList(&pProperty);
    pProperty.SetPropertyType(KPropertyTypeCodeOf<T>());
    pProperty.SetPropertyInfo(pName, this, pGetter, pSetter);
    // Through the property, so the data notifications go out.
    pProperty.Set(pDefault);
}

void KVynMaterialProperties::DefaultValueChanged(KVynUserProperty* pProperty) {
    if (mOwner) mOwner->PropertyDefaultValueChanged(pProperty);
}

KVynObject* KVynMaterialProperties::GetKVynObject() { return mOwner; }

KVynMaterial* KVynMaterialProperties::GetKVynMaterial() { return static_cast<KVynMaterial*>(mOwner); }

}  // namespace vynsdk_400
