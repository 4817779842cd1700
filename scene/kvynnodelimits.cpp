#include "scene/kvynnodelimits.h"

namespace vynsdk_400 {

KVynNodeLimits::KVynNodeLimits(KVynNode* pNode)
    : mNode(pNode),
      mTranslationLimitActive(false),
      mRotationLimitActive(false),
      mScalingLimitActive(false),
      mAxisLength(1.0) {}

KVynLimits* KVynNodeLimits::LimitsOf(ELimitType pType) {
    return const_cast<KVynLimits*>(static_cast<KVynNodeLimits const*>(this)->LimitsOf(pType));
}

KVynLimits const* KVynNodeLimits::LimitsOf(ELimitType pType) const {
    switch (pType) {
        case kTranslation: return &mTranslationLimits;
        case kRotation: return &mRotationLimits;
        case kScaling: return &mScalingLimits;
        default: return nullptr;
    }
}

bool KVynNodeLimits::GetAuto(ELimitType pType) const {
    switch (pType) {
        case kTranslation: return !mTranslationLimitActive;
        case kRotation: return !mRotationLimitActive;
        case kScaling: return !mScalingLimitActive;
        default: return true;
    }
}

void KVynNodeLimits::SetEnable(ELimitType pType, bool pEnable) {
    KVynLimits* lLimits = LimitsOf(pType);
    if (!lLimits || lLimits->GetLimitSomethingActive() == pEnable) return;
    lLimits->SetLimitMinActive(pEnable, pEnable, pEnable);
    lLimits->SetLimitMaxActive(pEnable, pEnable, pEnable);
}

bool KVynNodeLimits::GetEnable(ELimitType pType) const {
    KVynLimits const* lLimits = LimitsOf(pType);
    return lLimits && lLimits->GetLimitSomethingActive();
}

void KVynNodeLimits::SetMin(ELimitType pType, KVynVector4 pMin) {
    if (KVynLimits* lLimits = LimitsOf(pType)) lLimits->SetLimitMin(pMin);
}

void KVynNodeLimits::SetMax(ELimitType pType, KVynVector4 pMax) {
    if (KVynLimits* lLimits = LimitsOf(pType)) lLimits->SetLimitMax(pMax);
}

KVynVector4 KVynNodeLimits::GetMin(ELimitType pType) const {
    KVynLimits const* lLimits = LimitsOf(pType);
    return lLimits ? lLimits->GetLimitMin() : KVynVector4();
}

KVynVector4 KVynNodeLimits::GetMax(ELimitType pType) const {
    KVynLimits const* lLimits = LimitsOf(pType);
    return lLimits ? lLimits->GetLimitMax() : KVynVector4();
}

}  // namespace vynsdk_400
