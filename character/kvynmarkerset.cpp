/*
 * Stores copies of marker links in one list by global index and keeps three index lists in step
 * with it, so that global and body-part indexes convert by direct lookup. AddMarkerSetLink is the
 * one place that extends these lists, and Reset empties them together. The set also lists the
 * actors it feeds; each actor stores its own slot in that list, which both sides must keep in
 * agreement.
 */
#include "character/kvynmarkerset.h"

#include "character/kvynactor.h"

namespace vynsdk_400 {

void KVynMarkerSetLink::Reset() {
    mName = "";
    mNode = nullptr;
    mOriented = false;
    mTOffset = KVynVector4(0.0, 0.0, 0.0, 1.0);
    mROffset = KVynVector4(0.0, 0.0, 0.0, 1.0);
}

KVynMarkerSet::KVynMarkerSet(KVynSdkManager& pManager, char const* pName)
    : KVynObject(pManager, pName), mLinks(16), mLinkPart(16), mLinkLocal(16) {
    Reset();
}

KVynMarkerSet::~KVynMarkerSet() {
    Reset();
    // Detached first: each actor calls back to forget the set.
    std::vector<KVynActor*> lActors;
    // With mActors already empty, a RemoveActor call made from MarkerSetGone finds no slot and
    // returns, and the loop's own list cannot change under it.
    lActors.swap(mActors);
    for (KVynActor* lActor : lActors) lActor->MarkerSetGone(this);
}

void KVynMarkerSet::Reset() {
    for (int i = mLinks.GetCount() - 1; i >= 0; --i) delete mLinks[i];
    mLinks.Clear();
    mLinkPart.Clear();
    mLinkLocal.Clear();
    for (KArrayTemplate<int32_t>& lPart : mPartLinks) lPart.Clear();
}

// Links added for parts 3, 5 and 3 get global indexes 0, 1 and 2 and local indexes 0, 0 and 1;
// part 3 then lists globals 0 and 2.
bool KVynMarkerSet::AddMarkerSetLink(EActorBodyPart pPart, KVynMarkerSetLink const& pLink) {
    if (!ValidPart(pPart)) return false;
    int32_t const lGlobal = mLinks.GetCount();
    mLinks.Add(new KVynMarkerSetLink(pLink));
    int32_t const lLocal = mPartLinks[pPart].GetCount();
    mPartLinks[pPart].Add(lGlobal);
    mLinkPart.Add(pPart);
    mLinkLocal.Add(lLocal);
    return true;
}

int KVynMarkerSet::GetMarkerSetLinkCount(EActorBodyPart pPart) const {
    return ValidPart(pPart) ? mPartLinks[pPart].GetCount() : 0;
}

bool KVynMarkerSet::GetGlobalFromLocal(EActorBodyPart pPart, int pLocal, int& pGlobal) const {
    if (!ValidPart(pPart) || !mPartLinks[pPart].ValidateIndex(pLocal)) return false;
    pGlobal = mPartLinks[pPart][pLocal];
    return true;
}

bool KVynMarkerSet::GetLocalFromGlobal(int pGlobal, EActorBodyPart& pPart, int& pLocal) const {
    if (!mLinks.ValidateIndex(pGlobal)) return false;
    pPart = mLinkPart[pGlobal];
    pLocal = mLinkLocal[pGlobal];
    return true;
}

bool KVynMarkerSet::GetMarkerSetLink(int pGlobal, KVynMarkerSetLink& pLink) const {
    if (!mLinks.ValidateIndex(pGlobal)) return false;
    pLink = *mLinks[pGlobal];
    return true;
}

bool KVynMarkerSet::GetMarkerSetLink(EActorBodyPart pPart, int pLocal, KVynMarkerSetLink& pLink) const {
    int lGlobal = -1;
    if (!GetGlobalFromLocal(pPart, pLocal, lGlobal)) return false;
    return GetMarkerSetLink(lGlobal, pLink);
}

// The self test must precede Reset, which would otherwise delete the links about to be copied.
// Adding in global order reproduces the local indexes too, since these follow from the order of
// adding.
KVynMarkerSet& KVynMarkerSet::operator=(KVynMarkerSet const& pOther) {
    if (this == &pOther) return *this;
    Reset();
    KVynObject::operator=(pOther);
    for (int lGlobal = 0; lGlobal < pOther.GetMarkerSetLinkCount(); ++lGlobal) {
        EActorBodyPart lPart = 0;
        int lLocal = 0;
        KVynMarkerSetLink lLink;
        if (pOther.GetLocalFromGlobal(lGlobal, lPart, lLocal) && pOther.GetMarkerSetLink(lGlobal, lLink))
            AddMarkerSetLink(lPart, lLink);
    }
    return *this;
}

void KVynMarkerSet::AddActor(KVynActor* pActor) {
    pActor->mInputSlot = static_cast<int32_t>(mActors.size());
    mActors.push_back(pActor);
}

void KVynMarkerSet::RemoveActor(KVynActor* pActor) {
    // The actor knows its slot; the last actor moves into it, so leaving
    // costs no search.
    size_t const lSlot = static_cast<size_t>(pActor->mInputSlot);
    pActor->mInputSlot = -1;
    // A slot past the end, which -1 also becomes as a size_t, or one held by another actor means
    // this actor is not listed, so the list stays as it is.
    if (lSlot >= mActors.size() || mActors[lSlot] != pActor) return;
    KVynActor* lLast = mActors.back();
    // With actors A, B and C, removing A puts C in slot 0 and leaves C, B; the list order is not
    // kept.
    mActors[lSlot] = lLast;
    lLast->mInputSlot = static_cast<int32_t>(lSlot);
    mActors.pop_back();
}

}  // namespace vynsdk_400
