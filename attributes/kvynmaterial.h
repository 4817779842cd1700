// KVynMaterial: a named, animatable surface description that geometry
// layers reference; its seven shading values are animated per take. The
// take "Default" holds the defaults, and its curves are tied to the
// property set so that the properties follow them.
#pragma once

#include <cstdint>
#include <memory>

#include "attributes/kvyncolor.h"
#include "kernel/base/kerror.h"
#include "kernel/strings/kstring.h"
#include "scene/kvyntakenodecontainer.h"

class KFCurve;

namespace vynsdk_400 {

class KVynMaterialProperties;

class KVynMaterial : public KVynTakeNodeContainer {
public:
    enum EError { eTakeNodeError = 0, eErrorCount };
    // The shading channels in list and file order.
    enum EChannel : int32_t {
        eEmissive,
        eAmbient,
        eDiffuse,
        eSpecular,
        eOpacity,
        eReflectivity,
        eShininess,
        eChannelCount
    };
    // The shininess curve holds the 0..1 value times this.
    static constexpr double kShininessScale = 128.0;

    KVynMaterial(KVynSdkManager& pManager, char const* pName);
    ~KVynMaterial() override;

    void Destruct() override;
    ENameSpace GetNameSpace() const override { return kNameSpaceMaterial; }
    KVynPropertyHandler* GetPropertyHandler() override;
    void FillPropertyList(void* pList) override;
    void PropertyAdded(KVynUserProperty* pProperty) override;
    void PropertyRemoved(KVynUserProperty* pProperty) override;
    void AddChannels(KVynTakeNode* pTakeNode) override;

    void PublishProperties();
    static int GetClassID();
    KVynMaterialProperties* GetMaterialProperties() const { return mPropertyHandler; }

    // Every take rebuilt from the current property values; shading model
    // "phong", multi-layer off.
    void Reset();
    // Name, takes and current take, then the shading model; the
    // multi-layer flag stays. The copied default take is tied to this
    // material's properties, which take its values.
    KVynMaterial& operator=(KVynMaterial const& pOther);
    // Name (case counts), ambient, diffuse, specular and emissive R, G, B,
    // opacity, shininess, reflectivity, then the shading model ignoring
    // case; exact values, a NaN is never equal.
    bool operator==(KVynMaterial const& pOther) const;
    bool operator!=(KVynMaterial const& pOther) const { return !(*this == pOther); }

    // ---- Defaults of the take "Default". Colours: R, G, B only.
    void SetDefaultAmbientColor(KVynColor const& pColor) { SetDefaultColor(eAmbient, pColor); }
    void SetDefaultDiffuseColor(KVynColor const& pColor) { SetDefaultColor(eDiffuse, pColor); }
    void SetDefaultSpecularColor(KVynColor const& pColor) { SetDefaultColor(eSpecular, pColor); }
    void SetDefaultEmissiveColor(KVynColor const& pColor) { SetDefaultColor(eEmissive, pColor); }
    // Fill R, G, B of the caller's colour; its alpha stays.
    KVynColor& GetDefaultAmbientColor(KVynColor& pColor) const { return GetDefaultColor(eAmbient, pColor); }
    KVynColor& GetDefaultDiffuseColor(KVynColor& pColor) const { return GetDefaultColor(eDiffuse, pColor); }
    KVynColor& GetDefaultSpecularColor(KVynColor& pColor) const { return GetDefaultColor(eSpecular, pColor); }
    KVynColor& GetDefaultEmissiveColor(KVynColor& pColor) const { return GetDefaultColor(eEmissive, pColor); }
    // Clamped to [0, 1] (a NaN becomes 0).
    void SetDefaultOpacity(double pValue);
    double GetDefaultOpacity() const;
    void SetDefaultReflectivity(double pValue);
    double GetDefaultReflectivity() const;
    // Clamped to [0, 1], then scaled into the curve; read back scaled down
    // and clamped.
    void SetDefaultShininess(double pValue);
    double GetDefaultShininess() const;

    // ---- Shorter forms of the same
    void SetAmbient(KVynColor const& pColor) { SetDefaultAmbientColor(pColor); }
    void SetDiffuse(KVynColor const& pColor) { SetDefaultDiffuseColor(pColor); }
    void SetSpecular(KVynColor const& pColor) { SetDefaultSpecularColor(pColor); }
    void SetEmissive(KVynColor const& pColor) { SetDefaultEmissiveColor(pColor); }
    void SetOpacity(double pValue) { SetDefaultOpacity(pValue); }
    void SetShininess(double pValue) { SetDefaultShininess(pValue); }
    void SetReflectivity(double pValue) { SetDefaultReflectivity(pValue); }
    // Alpha 1.
    KVynColor GetAmbient() const { return GetColor(eAmbient); }
    KVynColor GetDiffuse() const { return GetColor(eDiffuse); }
    KVynColor GetSpecular() const { return GetColor(eSpecular); }
    KVynColor GetEmissive() const { return GetColor(eEmissive); }
    double GetOpacity() const { return GetDefaultOpacity(); }
    double GetShininess() const { return GetDefaultShininess(); }
    double GetReflectivity() const { return GetDefaultReflectivity(); }

    // ---- Other settings
    void SetShadingModel(char const* pModel);
    char const* GetShadingModel() const;
    void SetMultiLayer(bool pMultiLayer) { mMultiLayer = pMultiLayer; }
    bool GetMultiLayer() const { return mMultiLayer; }

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }

    // The name a channel has in every take and in the property set.
    static char const* GetChannelName(EChannel pChannel);

private:
    KVynMaterial(KVynMaterial const&) = delete;

    void InitSettings();
    // The default take's curve of a channel component (0 for a one-value
    // channel), or null.
    KFCurve* DefaultCurve(EChannel pChannel, int pComponent) const;
    // The same, but null while the default take is not made: reading or
    // writing a default does not make it.
    KFCurve* MadeDefaultCurve(EChannel pChannel, int pComponent) const;
    // Curve value, or the property's when the curve is missing.
    double GetDefaultValue(EChannel pChannel, int pComponent) const;
    void SetDefaultValue(EChannel pChannel, int pComponent, double pValue);
    void SetDefaultColor(EChannel pChannel, KVynColor const& pColor);
    KVynColor& GetDefaultColor(EChannel pChannel, KVynColor& pColor) const;
    KVynColor GetColor(EChannel pChannel) const;
    // The property's component as stored, and its write.
    double GetPropertyValue(EChannel pChannel, int pComponent) const;
    void SetPropertyValue(EChannel pChannel, int pComponent, double pValue);
    // Ties the default take's curves to the properties, which take the
    // curve values.
    void TieDefaultTake();
    void MarkChannelProperties();

    KVynMaterialProperties* mPropertyHandler;
    // Null while it is "phong".
    std::unique_ptr<char[]> mShadingModel;
    KError mError;
    bool mMultiLayer;
    bool mDestructed;
};

}  // namespace vynsdk_400
