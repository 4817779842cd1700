/*
 * Keeps a node's limits and the compact slot through which the node owns them. Minima, maxima,
 * axis length and the limit-active flags live in the limits object, while the rotation default,
 * axis and type pass through to the node's source pivot set. The slot starts empty, holds a few
 * flag bits while those suffice, and turns them into an object once Find, Get or an axis length
 * the bits can't express calls for one. From then on it holds the object until Clear. Both forms
 * report a changed flag through ActiveChanged, so the node sees the same effect either way.
 */
#include "scene/kvynnodelimits.h"

#include <cmath>

#include "scene/kvynnode.h"

namespace vynsdk_400 {

KSLOTPOOL_CLASS_OPERATORS_IMPLEMENT(KVynNodeLimits)

KVynNodeLimits::KVynNodeLimits(KVynNode* pNode)
    : mNode(pNode),
      mAxisLength(1.0),
      mHeldPreRotation(0.0, 0.0, 0.0, 1.0),
      mHeldPostRotation(0.0, 0.0, 0.0, 1.0),
      mHeldRotationOrder(kEulerXYZ),
      mTranslationLimitActive(false),
      mRotationLimitActive(false),
      mScalingLimitActive(false) {}

KVynLimits* KVynNodeLimits::LimitsOf(ELimitType pType) {
    // Casting const away is sound here because this overload runs on a non-const object.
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

// Reads the limit-active flags only. These are separate from the minimum and maximum flags behind
// GetEnable, so a type can be automatic and enabled at once.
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
    // When the summary already matches pEnable, minimum and maximum flags that were set one by one
    // stay as they are.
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

// ---- Limits kept in the node's source pivot set ---------------------------

namespace vynsdk_400 {

// Read without making the node's pivot pair.
KVynVector4 KVynNodeLimits::HeldOrMade(bool pPost) const {
    // mNode is dereferenced unchecked, so callers test it first, as GetDefault and GetRotationAxis
    // do.
    KVynNodeProperties::KVynPivot const* lMade = mNode->GetPropertySet()->mPivots.Find(KVynNode::kSourcePivotSet);
    if (lMade) return pPost ? lMade->mPostRotation : lMade->mPreRotation;
    return pPost ? mHeldPostRotation : mHeldPreRotation;
}

// Static, so that the slot can call it while no limits object exists. Returning to automatic does
// not turn the node's setting off again.
void KVynNodeLimits::ActiveChanged(KVynNode* pNode, ELimitType pType, bool pAutomatic) {
    // An active rotation limit turns on the source set's rotation space for limits.
    if (!pAutomatic && pType == kRotation && pNode)
        pNode->SetUseRotationSpaceForLimitOnly(KVynNode::kSourcePivotSet, true);
}

void KVynNodeLimits::SetAuto(ELimitType pType, bool pAutomatic) {
    switch (pType) {
        case kTranslation: mTranslationLimitActive = !pAutomatic; break;
        case kRotation:
            mRotationLimitActive = !pAutomatic;
            ActiveChanged(mNode, pType, pAutomatic);
            break;
        case kScaling: mScalingLimitActive = !pAutomatic; break;
        default: break;
    }
}

void KVynNodeLimits::SetDefault(ELimitType pType, KVynVector4 pValue) {
    switch (pType) {
        case kTranslation:
        case kScaling:
            SetMin(pType, pValue);
            SetMax(pType, pValue);
            break;
        case kRotation:
            if (mNode) mNode->SetPreRotation(KVynNode::kSourcePivotSet, pValue);
            break;
        default: break;
    }
}

KVynVector4 KVynNodeLimits::GetDefault(ELimitType pType) const {
    switch (pType) {
        case kTranslation:
        // SetDefault writes the same value to both ends, so the minimum stands for the default
        // until SetMin or SetMax moves one of them.
        case kScaling: return GetMin(pType);
        case kRotation: return mNode ? HeldOrMade(false) : KVynVector4();
        default: return KVynVector4();
    }
}

void KVynNodeLimits::SetRotationType(ERotationType pType) {
    if (mNode) mNode->SetRotationOrder(KVynNode::kSourcePivotSet, pType == kRotationSpheric ? kSphericXYZ : kEulerXYZ);
}

KVynNodeLimits::ERotationType KVynNodeLimits::GetRotationType() const {
    // The preset order makes limits without a node read as Euler.
    ERotationOrder lOrder = kEulerXYZ;
    if (mNode) mNode->GetRotationOrder(KVynNode::kSourcePivotSet, lOrder);
    return lOrder == kSphericXYZ ? kRotationSpheric : kRotationEuler;
}

void KVynNodeLimits::SetRotationClampType(ERotationClampType) {}

KVynNodeLimits::ERotationClampType KVynNodeLimits::GetRotationClampType() const {
    ERotationOrder lOrder = kEulerXYZ;
    if (mNode) mNode->GetRotationOrder(KVynNode::kSourcePivotSet, lOrder);
    return lOrder == kSphericXYZ ? kRotationClampElipsoid : kRotationClampRectangular;
}

void KVynNodeLimits::SetRotationAxis(KVynVector4 pAxis) {
    if (mNode) mNode->SetPostRotation(KVynNode::kSourcePivotSet, pAxis);
}

KVynVector4 KVynNodeLimits::GetRotationAxis() const {
    return mNode ? HeldOrMade(true) : KVynVector4();
}

}  // namespace vynsdk_400

// ---- The node's slot ------------------------------------------------------

namespace vynsdk_400 {

KVynNodeLimits* KVynNodeLimitsSlot::Find(KVynNode* pNode) {
    if (!mHeld) return nullptr;
    // The lowest bit tells the two forms apart: the class holds a pointer and doubles, so an
    // object's address is even.
    if (!HoldsBits()) return reinterpret_cast<KVynNodeLimits*>(mHeld);
    uintptr_t const lBits = mHeld;
    KVynNodeLimits* const lLimits = new KVynNodeLimits(pNode);
    // The flags alone: what SetAuto did to the node's pivots is done.
    lLimits->mTranslationLimitActive = (lBits & ActiveBit(KVynNodeLimits::kTranslation)) != 0;
    lLimits->mRotationLimitActive = (lBits & ActiveBit(KVynNodeLimits::kRotation)) != 0;
    lLimits->mScalingLimitActive = (lBits & ActiveBit(KVynNodeLimits::kScaling)) != 0;
    // The constructor already gives length 1, so only zero needs a bit. Held bits of 11 (1 + 2 +
    // 8) yield an active rotation limit and length 0.
    if (lBits & kAxisLengthZero) lLimits->mAxisLength = 0.0;
    // The bits are overwritten only now, after all of them have been read.
    mHeld = reinterpret_cast<uintptr_t>(lLimits);
    return lLimits;
}

KVynNodeLimits& KVynNodeLimitsSlot::Get(KVynNode* pNode) {
    if (KVynNodeLimits* lLimits = Find(pNode)) return *lLimits;
    KVynNodeLimits* const lLimits = new KVynNodeLimits(pNode);
    mHeld = reinterpret_cast<uintptr_t>(lLimits);
    return *lLimits;
}

void KVynNodeLimitsSlot::Clear() {
    // Only a pointer may be deleted; bits own nothing. Zeroing mHeld afterwards makes a repeated
    // Clear, or the destructor after it, harmless.
    if (mHeld && !HoldsBits()) delete reinterpret_cast<KVynNodeLimits*>(mHeld);
    mHeld = 0;
}

void KVynNodeLimitsSlot::SetAuto(KVynNode* pNode, KVynNodeLimits::ELimitType pType, bool pAutomatic) {
    // The type becomes a shift count in ActiveBit, so a value out of range has to stop here before
    // it reaches other bits.
    if (pType < KVynNodeLimits::kTranslation || pType > KVynNodeLimits::kScaling) return;
    if (mHeld && !HoldsBits()) {
        reinterpret_cast<KVynNodeLimits*>(mHeld)->SetAuto(pType, pAutomatic);
        return;
    }
    // The tag is set even for an automatic limit, so the slot no longer counts as empty. Rotation
    // made manual on an empty slot gives 1, then 1 | 8 = 9; automatic again gives 1, not 0.
    if (!mHeld) mHeld = kBits;
    mHeld = pAutomatic ? (mHeld & ~ActiveBit(pType)) : (mHeld | ActiveBit(pType));
    // The object branch above gets this call from the object's own SetAuto; the bits need it made
    // here.
    KVynNodeLimits::ActiveChanged(pNode, pType, pAutomatic);
}

void KVynNodeLimitsSlot::SetAxisLength(KVynNode* pNode, double pLength) {
    // The bits hold +0 and 1 exactly; any other length makes the object.
    if ((!mHeld || HoldsBits()) && ((pLength == 0.0 && !std::signbit(pLength)) || pLength == 1.0)) {
        if (!mHeld) mHeld = kBits;
        // Length 0 turns 9 into 11, and length 1 turns it back into 9; the limit flags are
        // untouched.
        mHeld = pLength == 0.0 ? (mHeld | kAxisLengthZero) : (mHeld & ~kAxisLengthZero);
        return;
    }
    // Get carries flags already held as bits over into the new object before the length is stored.
    // Negative zero and NaN also end up here.
    Get(pNode).SetAxisLength(pLength);
}

}  // namespace vynsdk_400
