// KVynLight: the attribute of a light node. Colour, intensity, cone angle
// and fog are animated in every take of the node; a light may project one
// gobo, registered in its node's entity while the light is attached.
#pragma once

#include <cstdint>

#include "attributes/kvyncolor.h"
#include "attributes/kvynlightproperties.h"
#include "scene/kvynnodeattribute.h"

class KFCurve;

namespace vynsdk_400 {

class KVynEntity;
class KVynGobo;

class KVynLight : public KVynNodeAttribute, public KVynLightTypes {
public:

    explicit KVynLight(KVynSdkManager& pManager);
    // Destroys the property set; the gobo is left alone.
    ~KVynLight() override;

    EAttributeType GetAttributeType() const override { return eLight; }
    // Registers the gobo with the node's entity.
    void SetNode(KVynNode& pNode) override;
    // Releases the gobo from the node's entity.
    void UnsetNode() override;
    bool AddChannels(KVynTakeNode* pTakeNode) override;
    bool RemoveChannels(KVynTakeNode* pTakeNode) override;
    KString GetTypeName() override { return KString("Light"); }
    KStringList GetTypeFlags() override;
    // Appends the property set's properties in list order.
    void FillPropertyList(void* pList) override;

    void SetCastLight(bool pCast) { mProperties->CastLightOnObjectSet(pCast); }
    bool GetCastLight() const { return mProperties->CastLightOnObjectGet(); }
    void SetLightType(ELightType pType) { mProperties->LightTypeSet(pType); }
    ELightType GetLightType() const { return mProperties->LightTypeGet(); }

    KVynLightProperties* GetProperties() const { return mProperties; }

    // False (no gobo kept) when the entity refuses it.
    bool SetGobo(KVynGobo* pGobo);
    KVynGobo* GetGobo() const { return mGobo; }

    // Attached: the default take's curves; detached: the stored values.
    KVynColor& GetDefaultColor(KVynColor& pColor);
    double GetDefaultIntensity();
    double GetDefaultConeAngle();
    double GetDefaultFog();
    void SetDefaultColor(KVynColor& pColor);
    void SetDefaultIntensity(double pIntensity);
    void SetDefaultConeAngle(double pAngle);
    void SetDefaultFog(double pFog);

    // Type, gobo (through SetGobo), cast-light flag.
    KVynLight& operator=(KVynLight& pOther);

private:
    KVynLight(KVynLight const&) = delete;

    // The default take's curve of a one-value channel, or null.
    KFCurve* DefaultCurve(KProperty* pProperty) const;

    // The entity of the node when attached.
    KVynEntity* NodeEntity() const;
    KVynTakeNode* DefaultTake() const;

    KVynLightProperties* mProperties;
    KVynGobo* mGobo;
};

}  // namespace vynsdk_400
