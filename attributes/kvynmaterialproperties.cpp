#include "attributes/kvynmaterialproperties.h"

#include "attributes/kvynmaterial.h"
#include "attributes/kvynentity.h"
#include "scene/kvynnode.h"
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

KPropertyTemplate<KgeRGBVector>* KVynMaterialProperties::ColorProperty(KVynMaterial::EChannel pChannel) {
    switch (pChannel) {
        case KVynMaterial::eEmissive: return &Emissive;
        case KVynMaterial::eAmbient: return &Ambient;
        case KVynMaterial::eDiffuse: return &Diffuse;
        case KVynMaterial::eSpecular: return &Specular;
        default: return nullptr;
    }
}

KPropertyTemplate<double>* KVynMaterialProperties::NumberProperty(KVynMaterial::EChannel pChannel) {
    switch (pChannel) {
        case KVynMaterial::eOpacity: return &Opacity;
        case KVynMaterial::eReflectivity: return &Reflectivity;
        case KVynMaterial::eShininess: return &Shininess;
        default: return nullptr;
    }
}

KProperty* KVynMaterialProperties::GetChannelProperty(KVynMaterial::EChannel pChannel) {
    if (KProperty* lColor = ColorProperty(pChannel)) return lColor;
    return NumberProperty(pChannel);
}

KgeRGBVector KVynMaterialProperties::GetChannelColor(KVynMaterial::EChannel pChannel) {
    KPropertyTemplate<KgeRGBVector>* lProperty = ColorProperty(pChannel);
    return lProperty ? lProperty->Get() : KgeRGBVector{0.0, 0.0, 0.0, 1.0};
}

void KVynMaterialProperties::SetChannelColor(KVynMaterial::EChannel pChannel, KgeRGBVector const& pValue) {
    if (KPropertyTemplate<KgeRGBVector>* lProperty = ColorProperty(pChannel)) lProperty->Set(pValue);
}

double KVynMaterialProperties::GetChannelNumber(KVynMaterial::EChannel pChannel) {
    KPropertyTemplate<double>* lProperty = NumberProperty(pChannel);
    return lProperty ? lProperty->Get() : 0.0;
}

void KVynMaterialProperties::SetChannelNumber(KVynMaterial::EChannel pChannel, double pValue) {
    if (KPropertyTemplate<double>* lProperty = NumberProperty(pChannel)) lProperty->Set(pValue);
}

bool KVynMaterialProperties::PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex,
                                        KPlug* pOther, kConnectionType pType, KPlug* pThird) {
    if (pAction == kPlugDstConnected && pPlug == this && mOwner) {
        // Only a node's set is taken for one; any other destination is left alone.
        KVynNode* lNode = KVynNode::FromPlug(pOther);
        KVynEntity* lEntity = lNode ? lNode->GetEntity() : nullptr;
        if (lEntity) {
            // The name look-up reports a miss on the entity; that is no
            // error of the caller's, so the entity's last error is kept.
            KError& lError = lEntity->GetError();
            int const lLastId = lError.GetLastErrorID();
            KString const lLastText = lError.GetLastErrorString();
            KVynMaterial* lMaterial = GetKVynMaterial();
            bool const lHeld = lEntity->GetMaterial(KString(lMaterial->GetName())) != nullptr;
            if (lLastId < 0)
                lError.ClearLastError();
            else
                lError.SetLastError(lLastId, lLastText.ToChars());
            if (!lHeld) lEntity->AddMaterial(lMaterial);
        }
    }
    return KObject::PlugNotify(pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird);
}

}  // namespace vynsdk_400
