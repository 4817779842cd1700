// KVynMaterialProperties: the seven shading values of a material as kernel
// properties, under the names the native file stores.
#pragma once

#include "attributes/kvynmaterial.h"
#include "object/kgecolor.h"
#include "object/kpropertytemplate.h"
#include "scene/kvynpropertyhandler.h"

namespace vynsdk_400 {

class KVynTakeNodeContainer;

class KVynMaterialProperties : public KVynPropertyHandler {
    KCLASSID_DECLARE(KVynMaterialProperties)

public:
    explicit KVynMaterialProperties(KVynTakeNodeContainer* pOwner);
    ~KVynMaterialProperties() override;

    using KObject::Is;

    void DefaultValueChanged(KVynUserProperty* pProperty) override;
    KVynObject* GetKVynObject() override;
    KVynMaterial* GetKVynMaterial();

    // Once this set, as a source, is connected to a node's set, the
    // material joins the node's entity unless the entity already holds a
    // material of its exact name.
    bool PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex, KPlug* pOther,
                    kConnectionType pType, KPlug* pThird) override;

    // The property of a shading channel, or null out of range.
    KProperty* GetChannelProperty(KVynMaterial::EChannel pChannel);
    // Values through the properties (notifications included); a colour
    // call on a one-value channel, or the reverse, reads zero and writes
    // nothing.
    KgeRGBVector GetChannelColor(KVynMaterial::EChannel pChannel);
    void SetChannelColor(KVynMaterial::EChannel pChannel, KgeRGBVector const& pValue);
    double GetChannelNumber(KVynMaterial::EChannel pChannel);
    void SetChannelNumber(KVynMaterial::EChannel pChannel, double pValue);

    virtual void EmissiveSet(KgeRGBVector pValue) { mEmissive = pValue; }
    virtual KgeRGBVector EmissiveGet() { return mEmissive; }
    virtual void AmbientSet(KgeRGBVector pValue) { mAmbient = pValue; }
    virtual KgeRGBVector AmbientGet() { return mAmbient; }
    virtual void DiffuseSet(KgeRGBVector pValue) { mDiffuse = pValue; }
    virtual KgeRGBVector DiffuseGet() { return mDiffuse; }
    virtual void SpecularSet(KgeRGBVector pValue) { mSpecular = pValue; }
    virtual KgeRGBVector SpecularGet() { return mSpecular; }
    virtual void OpacitySet(double pValue) { mOpacity = pValue; }
    virtual double OpacityGet() { return mOpacity; }
    virtual void ReflectivitySet(double pValue) { mReflectivity = pValue; }
    virtual double ReflectivityGet() { return mReflectivity; }
    virtual void ShininessSet(double pValue) { mShininess = pValue; }
    virtual double ShininessGet() { return mShininess; }

    KPropertyTemplate<KgeRGBVector> Emissive;
    KPropertyTemplate<KgeRGBVector> Ambient;
    KPropertyTemplate<KgeRGBVector> Diffuse;
    KPropertyTemplate<KgeRGBVector> Specular;
    KPropertyTemplate<double> Opacity;
    KPropertyTemplate<double> Reflectivity;
    KPropertyTemplate<double> Shininess;

private:
    KVynMaterialProperties(KVynMaterialProperties const&) = delete;
    KVynMaterialProperties& operator=(KVynMaterialProperties const&) = delete;

    KPropertyTemplate<KgeRGBVector>* ColorProperty(KVynMaterial::EChannel pChannel);
    KPropertyTemplate<double>* NumberProperty(KVynMaterial::EChannel pChannel);

    template <class T>
    void Register(KPropertyTemplate<T>& pProperty, char const* pName, T (KVynMaterialProperties::*pGetter)(),
                  void (KVynMaterialProperties::*pSetter)(T), T pDefault);

    KVynTakeNodeContainer* mOwner;
    KgeRGBVector mEmissive;
    KgeRGBVector mAmbient;
    KgeRGBVector mDiffuse;
    KgeRGBVector mSpecular;
    double mOpacity;
    double mReflectivity;
    double mShininess;
};

}  // namespace vynsdk_400
