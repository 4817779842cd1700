/*
 * Keeps the scale of each body part of an actor and its link to one input marker set. The link has
 * two sides, so it is changed through SetInputMarkerSet, which calls RemoveActor on the old set
 * before AddActor on the new one. Reset and the destructor unlink the same way.
 */
#include "character/kvynactor.h"

namespace vynsdk_400 {

KVynActor::KVynActor(KVynSdkManager& pManager, char const* pName)
    : KVynObject(pManager, pName), mInputMarkerSet(nullptr), mInputSlot(-1) {
    Reset();
}

KVynActor::~KVynActor() { SetInputMarkerSet(nullptr); }

void KVynActor::Reset() {
    SetInputMarkerSet(nullptr);
    for (KVynVector4& lScale : mScales) lScale = KVynVector4(1.0, 1.0, 1.0, 1.0);
}

void KVynActor::SetInputMarkerSet(KVynMarkerSet* pSet) {
    if (pSet == mInputMarkerSet) return;
    if (mInputMarkerSet) mInputMarkerSet->RemoveActor(this);
    mInputMarkerSet = pSet;
    if (mInputMarkerSet) mInputMarkerSet->AddActor(this);
}

// Drops the link without calling back into pSet; a call for any set but the current one is
// ignored.
void KVynActor::MarkerSetGone(KVynMarkerSet* pSet) {
    if (mInputMarkerSet != pSet) return;
    mInputMarkerSet = nullptr;
    mInputSlot = -1;
}

void KVynActor::SetScale(EActorBodyPart pPart, KVynVector4 const& pScale) {
    if (pPart >= 0 && pPart < kBodyPartCount) mScales[pPart] = pScale;
}

KVynVector4 KVynActor::GetScale(EActorBodyPart pPart) const {
    if (pPart >= 0 && pPart < kBodyPartCount) return mScales[pPart];
    return KVynVector4(1.0, 1.0, 1.0, 1.0);
}

KVynActor& KVynActor::operator=(KVynActor const& pOther) {
    if (this == &pOther) return *this;
    KVynObject::operator=(pOther);
    // Registers this actor with the other's set, which copying the bare pointer would not do.
    SetInputMarkerSet(pOther.mInputMarkerSet);
    for (int i = 0; i < kBodyPartCount; ++i) mScales[i] = pOther.mScales[i];
    return *this;
}

}  // namespace vynsdk_400
