// KVynMaterialProperties: the seven shading values of a material as kernel
// properties, under the names the native file stores. They are built-in
// properties (kbuiltinproperties.h): listed from the start, each made when
// first asked for; the values live in the set either way.
#pragma once

#include "attributes/kvynmaterial.h"
#include "object/kbuiltinproperties.h"
#include "object/kgecolor.h"
#include "object/kpropertytemplate.h"
#include "scene/kvynpropertyhandler.h"

namespace vynsdk_400 {

class KVynTakeNodeContainer;

// One shading value of a set, by its channel's slot: read and written as
// its property would be, without making the property while nobody could
// tell the difference.
template <class T, int Slot>
class KVynMaterialValue {
public:
    explicit KVynMaterialValue(KObject& pSet) : mSet(&pSet) {}
    T Get() const { return KBuiltInPropertyRef<T>(*mSet, Slot).Get(); }
    void Set(T const& pValue) const { KBuiltInPropertyRef<T>(*mSet, Slot).Set(pValue); }
    // The property, made now when it is not yet.
    KPropertyTemplate<T>& Plug() const { return KBuiltInPropertyRef<T>(*mSet, Slot).Plug(); }
    // Null while it is not made.
    KPropertyTemplate<T>* Find() const { return KBuiltInPropertyRef<T>(*mSet, Slot).Find(); }

private:
    KObject* mSet;
};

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

    // The built-in slots are the channels, in list order.
    KVynMaterialValue<KgeRGBVector, KVynMaterial::eEmissive> Emissive;
    KVynMaterialValue<KgeRGBVector, KVynMaterial::eAmbient> Ambient;
    KVynMaterialValue<KgeRGBVector, KVynMaterial::eDiffuse> Diffuse;
    KVynMaterialValue<KgeRGBVector, KVynMaterial::eSpecular> Specular;
    KVynMaterialValue<double, KVynMaterial::eOpacity> Opacity;
    KVynMaterialValue<double, KVynMaterial::eReflectivity> Reflectivity;
    KVynMaterialValue<double, KVynMaterial::eShininess> Shininess;

    // The channel's property when it is made; null otherwise (and out of
    // range).
    KProperty* FindChannelProperty(KVynMaterial::EChannel pChannel) const;

private:
    KVynMaterialProperties(KVynMaterialProperties const&) = delete;
    KVynMaterialProperties& operator=(KVynMaterialProperties const&) = delete;

    static bool IsColorChannel(KVynMaterial::EChannel pChannel);
    static bool IsNumberChannel(KVynMaterial::EChannel pChannel);
    static KBuiltInProperties const& Table();
    static KProperty* MakeSlot(KObject& pOwner, int pSlot);
    template <class T>
    static KProperty* MakeChannel(KVynMaterialProperties& pSet, int pSlot, T (KVynMaterialProperties::*pGetter)(),
                                  void (KVynMaterialProperties::*pSetter)(T));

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
