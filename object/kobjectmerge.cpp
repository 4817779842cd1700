// KObject: merging one object over another.
#include <cstdint>
#include <algorithm>
#include <cstring>

#include "object/kmergeinfo.h"
#include "object/kobject.h"
#include "object/kproperty.h"

namespace {

// The top of a plug's owner chain when it is an object.
KObject* TopOwnerObject(KPlug* pPlug) {
    KPlug* lTop = pPlug;
    // The depth bound ends the walk even if owners form a loop. After 1024 steps the plug reached
    // is taken as the top, although it still has an owner.
    for (int lDepth = 0; lTop && lTop->GetOwnerPlug() && lDepth < 1024; ++lDepth) lTop = lTop->GetOwnerPlug();
    return (lTop && lTop->Is(KObject::ClassId)) ? static_cast<KObject*>(lTop) : nullptr;
}

// Objects are matched by full name, not by pointer, so a different object with the same full name
// as a listed live one also counts as listed.
bool IsListed(KMergeInfo& pInfo, KObject* pObject) {
    char const* lName = pObject->GetObjectFullName();
    return pInfo.mNewObjects.FindIndex(lName) >= 0 || pInfo.mOldObjects.FindIndex(lName) >= 0;
}

}  // namespace

bool KObject::EditMergeConflicts(IMergeManager&) { return false; }
bool KObject::CanMergeOverNow(KObject&, IMergeManager&, KString*) { return true; }
bool KObject::MergeOverCustom(bool, IApplyManager&, KMergeInfo&) { return true; }
void KObject::MergeCleanup(IApplyManager&) {}
// Accepts every plug, so this version holds nothing back in IsMergeable or MoveRelation.
bool KObject::IsMergeableSrc(KPlug*) { return true; }
bool KObject::CustomConflict() { return false; }

bool KObject::IsMergeable() {
    for (int i = 0; i < GetDstCount(); ++i) {
        KPlug* lDst = GetDst(i);
        if (!lDst) continue;
        // Only the direct owner is asked, not the top of the chain as in MoveRelation; a
        // destination without an owner answers for itself.
        KPlug* lJudge = lDst->GetOwnerPlug() ? lDst->GetOwnerPlug() : lDst;
        if (lJudge->Is(KObject::ClassId) && !static_cast<KObject*>(lJudge)->IsMergeableSrc(this)) return false;
    }
    return true;
}

// Values and connections go from this object to pOther. The result reflects the passes asked for,
// not what was moved: kMergeSources alone returns false.
bool KObject::MergeOver(KObject& pOther, kMergePasses pPasses, IApplyManager& pApply, KMergeInfo& pInfo) {
    if (pPasses & kMergeStatic) pOther.TransferStaticPropertiesFrom(*this);
    if (pPasses & kMergeDestinations) SubstituteRelation(kRelationDestinations, *this, pOther, pInfo);
    if (pPasses & kMergeSources) SubstituteRelation(kRelationSources, *this, pOther, pInfo);
    if (pPasses & kMergeCleanup) {
        pOther.MergeCleanup(pApply);
        // The names are copied before Apply runs, so renaming this object afterwards does not
        // depend on what Apply did to pOther.
        KString const lPrefix(pOther.GetObjectPrefixName());
        KString const lName(pOther.GetObjectName());
        KObjectList lList;
        lList.Add(HdlKObject(&pOther));
        pApply.Apply(lList, 0);
        SetObjectPrefixName(lPrefix);
        SetObjectName(lName);
    }
    return (pPasses & (kMergeStatic | kMergeCleanup)) != 0;
}

bool KObject::MoveRelation(KPlug* pFrom, KPlug* pTo, bool pSources, KMergeInfo& pInfo) {
    if (!pFrom || !pTo) return false;
    HdlKPlug const lFromHdl(pFrom), lToHdl(pTo);
    KObject* lFromOwner = TopOwnerObject(pFrom);
    // Entities keep their members: destinations of that class stay. An
    // unregistered class (id 0 would match every plug) skips nothing.
    int const lEntityClassId = pSources ? 0 : KPlug_GetClassId("KEntity");
    int lCount = pSources ? pFrom->GetSrcCount() : pFrom->GetDstCount();
    // Runs from the end because a partner that is moved or disconnected leaves pFrom's list: with
    // three partners, taking out index 2 leaves 0 and 1 in place. Handles and count are checked
    // again each round, since a changed connection may have destroyed an end or removed further
    // partners.
    for (int i = lCount; i-- > 0;) {
        if (!lFromHdl.IsAlive() || !lToHdl.IsAlive()) return false;
        if (i >= (pSources ? pFrom->GetSrcCount() : pFrom->GetDstCount())) continue;
        KPlug* lPartner = pSources ? pFrom->GetSrc(i) : pFrom->GetDst(i);
        if (!lPartner) continue;
        if (lEntityClassId > 0 && lPartner->Is(lEntityClassId)) continue;
        if (lFromOwner && !lFromOwner->IsMergeableSrc(lPartner)) continue;
        KObject* lPartnerOwner = TopOwnerObject(lPartner);
        bool const lAlready = pSources ? pTo->IsConnectedSrc(lPartner) : pTo->IsConnectedDst(lPartner);
        // A link to an object taking part in the merge is cut, not moved, and so is one that pTo
        // already has, which would otherwise be doubled.
        if ((lPartnerOwner && IsListed(pInfo, lPartnerOwner)) || lAlready) {
            if (pSources)
                KPlug::DisconnectPlug(lPartner, pFrom);
            else
                KPlug::DisconnectPlug(pFrom, lPartner);
        } else if (pSources) {
            lPartner->ReplaceInDst(pFrom, pTo, -1);
        } else {
            lPartner->ReplaceInSrc(pFrom, pTo, -1);
        }
    }
    return true;
}

bool KObject::SubstituteRelation(kRelation pRelation, KObject& pThis, KObject& pOther, KMergeInfo& pInfo) {
    bool const lSources = pRelation == kRelationSources;
    MoveRelation(&pThis, &pOther, lSources, pInfo);
    for (int i = 0; i < pThis.GetPropertyCount(); ++i) {
        // GetProperty makes a built-in property that was not made yet, so this walk creates them
        // on pThis.
        KProperty* lProperty = pThis.GetProperty(i);
        if (!lProperty || (lProperty->GetPlugFlags() & KPlug::kFlagOwned)) continue;
        KProperty* lCounterpart = pOther.FindPropertyByName(lProperty->GetPropertyName());
        // A property with no namesake in pOther keeps its connections.
        if (lCounterpart) MoveRelation(lProperty, lCounterpart, lSources, pInfo);
    }
    return true;
}

// Pairs the lists by index, so both must be in the same order. Five new and three old objects give
// three pairs; a map that already has entries is left alone.
void KObject::FillOldToNewSet(KMergeInfo& pInfo) {
    if (pInfo.mOldToNew.GetCount() != 0) return;
    int const lCount = std::min(pInfo.mNewObjects.GetCount(), pInfo.mOldObjects.GetCount());
    for (int i = 0; i < lCount; ++i) {
        KPlug* lNew = pInfo.mNewObjects.InternalGet(i).HdlKPlug::Get();
        KPlug* lOld = pInfo.mOldObjects.InternalGet(i).HdlKPlug::Get();
        pInfo.mOldToNew.Add(reinterpret_cast<uintptr_t>(lOld), reinterpret_cast<uintptr_t>(lNew));
    }
}
