/*
 * Keeps a light's settings in a property set and the four animated ones also in curves of the
 * node's default take. Setters write the property and, when there is one, the curve; getters
 * prefer the curve and fall back on the property. AddChannels creates a take's curves from the
 * stored values. SetNode, UnsetNode and SetGobo register the gobo with the node's entity and
 * release it.
 */
#include "attributes/kvynlight.h"

#include "attributes/kvynattributechannels.h"
#include "attributes/kvynentity.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kpropertytemplate.h"
#include "scene/kvynnode.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {
float const kIntensityColor[3] = {0.97f, 0.91f, 0.11f};
float const kConeAngleColor[3] = {0.82f, 0.1f, 0.71f};
float const kFogColor[3] = {0.82f, 0.38f, 0.1f};
// A null property reads as 0.0 and ignores writes, so callers need no check of their own for a
// property the set could not create.
double ReadDouble(KProperty* pProperty) { return pProperty ? pProperty->AsDouble() : 0.0; }
void WriteDouble(KProperty* pProperty, double pValue) {
    if (pProperty) pProperty->SetDouble(pValue);
}

}  // namespace

KVynLight::KVynLight(KVynSdkManager& pManager)
    : KVynNodeAttribute(pManager), mProperties(new KVynLightProperties()), mGobo(nullptr) {
    // The setters below need mProperties, which the initializer list has already created.
    SetCastLight(true);
    SetLightType(ePoint);
    KVynColor lWhite(1.0, 1.0, 1.0, 1.0);
    SetDefaultColor(lWhite);
    SetDefaultIntensity(100.0);
    SetDefaultConeAngle(45.0);
    SetDefaultFog(50.0);
}

KVynLight::~KVynLight() {
    mProperties->Destroy(0);
    mProperties = nullptr;
}

void KVynLight::FillPropertyList(void* pList) {
    if (!pList) return;
    KArrayTemplate<KProperty*>& lList = *static_cast<KArrayTemplate<KProperty*>*>(pList);
    for (int i = 0; i < mProperties->GetPropertyCount(); ++i) lList.Add(mProperties->GetProperty(i));
}

KStringList KVynLight::GetTypeFlags() {
    KStringList lFlags;
    lFlags.Add("Light");
    return lFlags;
}

KVynEntity* KVynLight::NodeEntity() const { return GetNode() ? GetNode()->GetEntity() : nullptr; }

KVynTakeNode* KVynLight::DefaultTake() const { return GetNode() ? GetNode()->GetDefaultTakeNode() : nullptr; }

void KVynLight::SetNode(KVynNode& pNode) {
    // The base call comes first because NodeEntity goes through GetNode, which must already give
    // the new node.
    KVynNodeAttribute::SetNode(pNode);
    if (KVynEntity* lEntity = NodeEntity()) {
        if (mGobo) lEntity->AddGobo(mGobo);
    }
}

void KVynLight::UnsetNode() {
    // The gobo is released while GetNode still gives the node; after the base call the entity
    // could no longer be reached.
    if (KVynEntity* lEntity = NodeEntity()) {
        if (mGobo) lEntity->RemoveGobo(mGobo);
    }
    KVynNodeAttribute::UnsetNode();
}

bool KVynLight::AddChannels(KVynTakeNode* pTakeNode) {
    KVynNodeAttribute::AddChannels(pTakeNode);
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot) return false;
    // The channels start from the light's settings: a light set up before
    // it is attached keeps its values (fixed constants would drop them).
    KPropertyVector3Buffer lColor = {{1.0, 1.0, 1.0}};
    if (mProperties->Color) mProperties->Color->GetData(&lColor, 0, nullptr, nullptr);
    float const lRGB[3] = {static_cast<float>(lColor.m[0]), static_cast<float>(lColor.m[1]),
                           static_cast<float>(lColor.m[2])};
    attributechannels::AddVectorChannel(lRoot, "Color", lRGB);
    attributechannels::AddCurveChannel(lRoot, "Intensity", static_cast<float>(ReadDouble(mProperties->Intensity)),
                                       kIntensityColor);
    attributechannels::AddCurveChannel(lRoot, "Cone angle", static_cast<float>(ReadDouble(mProperties->ConeAngle)),
                                       kConeAngleColor);
    attributechannels::AddCurveChannel(lRoot, "Fog", static_cast<float>(ReadDouble(mProperties->Fog)), kFogColor);
    return true;
}

bool KVynLight::RemoveChannels(KVynTakeNode* pTakeNode) {
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot) return false;
    // These names must match the ones AddChannels uses, or a channel would stay behind in the
    // take.
    for (char const* lName : {"Color", "Intensity", "Cone angle", "Fog"}) attributechannels::RemoveChannel(lRoot, lName);
    KVynNodeAttribute::RemoveChannels(pTakeNode);
    return true;
}

bool KVynLight::SetGobo(KVynGobo* pGobo) {
    KVynEntity* lEntity = NodeEntity();
    // The old gobo leaves the entity before the new one is offered, so a refusal ends with no gobo
    // at all, not with the old one.
    if (mGobo && lEntity) lEntity->RemoveGobo(mGobo);
    if (!pGobo) {
        mGobo = nullptr;
        return true;
    }
    // While detached there is no entity to ask: the gobo is just kept, and SetNode registers it
    // later.
    if (lEntity && !lEntity->AddGobo(pGobo)) {
        mGobo = nullptr;
        return false;
    }
    mGobo = pGobo;
    return true;
}

KFCurve* KVynLight::DefaultCurve(KProperty* pProperty) const {
    KVynTakeNode* lTake = DefaultTake();
    // The test on pProperty matters: a null argument would otherwise match a null member of the
    // property set and return that channel's curve. Color also ends in null, as it has three
    // curves.
    if (!lTake || !pProperty) return nullptr;
    if (pProperty == mProperties->Intensity) return lTake->GetLightIntensity();
    if (pProperty == mProperties->ConeAngle) return lTake->GetLightConeAngle();
    if (pProperty == mProperties->Fog) return lTake->GetLightFog();
    return nullptr;
}

KVynColor& KVynLight::GetDefaultColor(KVynColor& pColor) {
    KVynTakeNode* lTake = DefaultTake();
    KFCurve* lCurves[3] = {lTake ? lTake->GetColorR() : nullptr, lTake ? lTake->GetColorG() : nullptr,
                           lTake ? lTake->GetColorB() : nullptr};
    KPropertyVector3Buffer lValue = {{0.0, 0.0, 0.0}};
    // Stored values fill the buffer first, then each existing curve replaces its own component.
    // With 1, 1, 1 stored and only a green curve at 0.5, the result is 1, 0.5, 1. The caller's
    // alpha passes through unchanged.
    if (mProperties->Color) mProperties->Color->GetData(&lValue, 0, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
        if (lCurves[i]) lValue.m[i] = lCurves[i]->GetValue();
    pColor.Set(lValue.m[0], lValue.m[1], lValue.m[2], pColor.mAlpha);
    return pColor;
}

double KVynLight::GetDefaultIntensity() {
    if (KFCurve* lCurve = DefaultCurve(mProperties->Intensity)) return lCurve->GetValue();
    return ReadDouble(mProperties->Intensity);
}

double KVynLight::GetDefaultConeAngle() {
    if (KFCurve* lCurve = DefaultCurve(mProperties->ConeAngle)) return lCurve->GetValue();
    return ReadDouble(mProperties->ConeAngle);
}

double KVynLight::GetDefaultFog() {
    if (KFCurve* lCurve = DefaultCurve(mProperties->Fog)) return lCurve->GetValue();
    return ReadDouble(mProperties->Fog);
}

void KVynLight::SetDefaultColor(KVynColor& pColor) {
    if (KVynTakeNode* lTake = DefaultTake()) {
        if (KFCurve* lCurve = lTake->GetColorR()) lCurve->SetValue(static_cast<float>(pColor.mRed));
        if (KFCurve* lCurve = lTake->GetColorG()) lCurve->SetValue(static_cast<float>(pColor.mGreen));
        if (KFCurve* lCurve = lTake->GetColorB()) lCurve->SetValue(static_cast<float>(pColor.mBlue));
    }
    // The property is written even when curves exist, so the value survives detaching and seeds
    // the channels of takes added later. Alpha is not stored.
    KPropertyVector3Buffer lValue = {{pColor.mRed, pColor.mGreen, pColor.mBlue}};
    if (mProperties->Color) mProperties->Color->SetData(&lValue, 0, nullptr, nullptr);
}

void KVynLight::SetDefaultIntensity(double pIntensity) {
    // The curve receives the value as a float, the property keeps the double. With a curve, 0.1
    // therefore reads back with float precision, about 0.100000001.
    if (KFCurve* lCurve = DefaultCurve(mProperties->Intensity)) lCurve->SetValue(static_cast<float>(pIntensity));
    WriteDouble(mProperties->Intensity, pIntensity);
}

void KVynLight::SetDefaultConeAngle(double pAngle) {
    if (KFCurve* lCurve = DefaultCurve(mProperties->ConeAngle)) lCurve->SetValue(static_cast<float>(pAngle));
    WriteDouble(mProperties->ConeAngle, pAngle);
}

void KVynLight::SetDefaultFog(double pFog) {
    if (KFCurve* lCurve = DefaultCurve(mProperties->Fog)) lCurve->SetValue(static_cast<float>(pFog));
    WriteDouble(mProperties->Fog, pFog);
}

KVynLight& KVynLight::operator=(KVynLight& pOther) {
    if (&pOther == this) return *this;
    SetLightType(pOther.GetLightType());
    // This light's own entity is asked; if it refuses, the light ends with no gobo but the other
    // settings are still copied.
    SetGobo(pOther.GetGobo());
    SetCastLight(pOther.GetCastLight());
    return *this;
}

}  // namespace vynsdk_400
