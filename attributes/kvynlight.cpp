#include "attributes/kvynlight.h"

#include "attributes/kvynattributechannels.h"
#include "attributes/kvynentity.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "scene/kvynnode.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {
float const kIntensityColor[3] = {0.97f, 0.91f, 0.11f};
float const kConeAngleColor[3] = {0.82f, 0.1f, 0.71f};
float const kFogColor[3] = {0.82f, 0.38f, 0.1f};
}  // namespace

KVynLight::KVynLight(KVynSdkManager& pManager)
    : KVynNodeAttribute(pManager),
      mGobo(nullptr),
      mCastLight(false),
      mLightType(ePoint),
      mColor{0.0, 0.0, 0.0},
      mIntensity(0.0),
      mConeAngle(0.0),
      mFog(0.0) {
    SetCastLight(true);
    SetLightType(ePoint);
    KVynColor lWhite(1.0, 1.0, 1.0, 1.0);
    SetDefaultColor(lWhite);
    SetDefaultIntensity(100.0);
    SetDefaultConeAngle(45.0);
    SetDefaultFog(50.0);
}

KVynLight::~KVynLight() {}

KStringList KVynLight::GetTypeFlags() {
    KStringList lFlags;
    lFlags.Add("Light");
    return lFlags;
}

KVynEntity* KVynLight::NodeEntity() const { return GetNode() ? GetNode()->GetEntity() : nullptr; }

KVynTakeNode* KVynLight::DefaultTake() const { return GetNode() ? GetNode()->GetDefaultTakeNode() : nullptr; }

void KVynLight::SetNode(KVynNode& pNode) {
    KVynNodeAttribute::SetNode(pNode);
    if (KVynEntity* lEntity = NodeEntity()) {
        if (mGobo) lEntity->AddGobo(mGobo);
    }
}

void KVynLight::UnsetNode() {
    if (KVynEntity* lEntity = NodeEntity()) {
        if (mGobo) lEntity->RemoveGobo(mGobo);
    }
    KVynNodeAttribute::UnsetNode();
}

bool KVynLight::AddChannels(KVynTakeNode* pTakeNode) {
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot) return false;
    float const lWhite[3] = {1.0f, 1.0f, 1.0f};
    attributechannels::AddVectorChannel(lRoot, "Color", lWhite);
    attributechannels::AddCurveChannel(lRoot, "Intensity", 100.0f, kIntensityColor);
    attributechannels::AddCurveChannel(lRoot, "Cone angle", 45.0f, kConeAngleColor);
    attributechannels::AddCurveChannel(lRoot, "Fog", 50.0f, kFogColor);
    return true;
}

bool KVynLight::RemoveChannels(KVynTakeNode* pTakeNode) {
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot) return false;
    for (char const* lName : {"Color", "Intensity", "Cone angle", "Fog"}) attributechannels::RemoveChannel(lRoot, lName);
    return true;
}

bool KVynLight::SetGobo(KVynGobo* pGobo) {
    KVynEntity* lEntity = NodeEntity();
    if (mGobo && lEntity) lEntity->RemoveGobo(mGobo);
    if (!pGobo) {
        mGobo = nullptr;
        return true;
    }
    if (lEntity && !lEntity->AddGobo(pGobo)) {
        mGobo = nullptr;
        return false;
    }
    mGobo = pGobo;
    return true;
}

KVynColor& KVynLight::GetDefaultColor(KVynColor& pColor) {
    KVynTakeNode* lTake = DefaultTake();
    KFCurve* lCurves[3] = {lTake ? lTake->GetColorR() : nullptr, lTake ? lTake->GetColorG() : nullptr,
                           lTake ? lTake->GetColorB() : nullptr};
    double lValues[3];
    for (int i = 0; i < 3; ++i) lValues[i] = lCurves[i] ? lCurves[i]->GetValue() : mColor[i];
    pColor.Set(lValues[0], lValues[1], lValues[2], pColor.mAlpha);
    return pColor;
}

double KVynLight::GetDefaultIntensity() {
    KVynTakeNode* lTake = DefaultTake();
    KFCurve* lCurve = lTake ? lTake->GetLightIntensity() : nullptr;
    return lCurve ? lCurve->GetValue() : mIntensity;
}

double KVynLight::GetDefaultConeAngle() {
    KVynTakeNode* lTake = DefaultTake();
    KFCurve* lCurve = lTake ? lTake->GetLightConeAngle() : nullptr;
    return lCurve ? lCurve->GetValue() : mConeAngle;
}

double KVynLight::GetDefaultFog() {
    KVynTakeNode* lTake = DefaultTake();
    KFCurve* lCurve = lTake ? lTake->GetLightFog() : nullptr;
    return lCurve ? lCurve->GetValue() : mFog;
}

void KVynLight::SetDefaultColor(KVynColor& pColor) {
    if (KVynTakeNode* lTake = DefaultTake()) {
        if (KFCurve* lCurve = lTake->GetColorR()) lCurve->SetValue(static_cast<float>(pColor.mRed));
        if (KFCurve* lCurve = lTake->GetColorG()) lCurve->SetValue(static_cast<float>(pColor.mGreen));
        if (KFCurve* lCurve = lTake->GetColorB()) lCurve->SetValue(static_cast<float>(pColor.mBlue));
    }
    mColor[0] = pColor.mRed;
    mColor[1] = pColor.mGreen;
    mColor[2] = pColor.mBlue;
}

void KVynLight::SetDefaultIntensity(double pIntensity) {
    if (KVynTakeNode* lTake = DefaultTake()) {
        if (KFCurve* lCurve = lTake->GetLightIntensity()) lCurve->SetValue(static_cast<float>(pIntensity));
    }
    mIntensity = pIntensity;
}

void KVynLight::SetDefaultConeAngle(double pAngle) {
    if (KVynTakeNode* lTake = DefaultTake()) {
        if (KFCurve* lCurve = lTake->GetLightConeAngle()) lCurve->SetValue(static_cast<float>(pAngle));
    }
    mConeAngle = pAngle;
}

void KVynLight::SetDefaultFog(double pFog) {
    if (KVynTakeNode* lTake = DefaultTake()) {
        if (KFCurve* lCurve = lTake->GetLightFog()) lCurve->SetValue(static_cast<float>(pFog));
    }
    mFog = pFog;
}

KVynLight& KVynLight::operator=(KVynLight& pOther) {
    if (&pOther == this) return *this;
    SetLightType(pOther.GetLightType());
    SetGobo(pOther.GetGobo());
    SetCastLight(pOther.GetCastLight());
    return *this;
}

}  // namespace vynsdk_400
