// KVynLight: the attribute of a light node. Colour, intensity, cone angle
// and fog are animated in every take of the node; a light may project one
// gobo, registered in its node's entity while the light is attached.
#pragma once

#include <cstdint>

#include "attributes/kvyncolor.h"
#include "scene/kvynnodeattribute.h"

namespace vynsdk_400 {

class KVynEntity;
class KVynGobo;

class KVynLight : public KVynNodeAttribute {
public:
    enum ELightType : int32_t { ePoint = 0, eDirectional = 1, eSpot = 2 };

    explicit KVynLight(KVynSdkManager& pManager);
    // The gobo is left alone.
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

    void SetCastLight(bool pCast) { mCastLight = pCast; }
    bool GetCastLight() const { return mCastLight; }
    void SetLightType(ELightType pType) { mLightType = pType; }
    ELightType GetLightType() const { return mLightType; }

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

    // The entity of the node when attached.
    KVynEntity* NodeEntity() const;
    KVynTakeNode* DefaultTake() const;

    KVynGobo* mGobo;
    bool mCastLight;        // "CastLightOnObject"
    ELightType mLightType;  // "LightType"
    double mColor[3];       // "Color"
    double mIntensity;      // "Intensity"
    double mConeAngle;      // "Cone angle"
    double mFog;            // "Fog"
};

}  // namespace vynsdk_400
