/*
 * Treats the plug's sources as the set's members. Removing and listing both ask GetClassSelection
 * for a plug, either the set itself or a filtered sub-plug, and walk its sources by index. Removal
 * goes backwards and allows for the list shrinking under it, while listing goes forwards and only
 * reads.
 */
#include "object/kobjectset.h"

#include <algorithm>

#include "object/kobjectlist.h"

KCLASSID_IMPLEMENT(KObjectSet, KPWObject, "KObjectSet", -1)

KObjectSet::KObjectSet() {}

KObjectSet::~KObjectSet() {}

KPlug* KObjectSet::GetClassSelection(KPlug* pPlug, int pClassId) {
    if (!pPlug) return nullptr;
    if (pClassId == -1 || pClassId == KPlug::ClassId) return pPlug;
    KPlugFilter* lFilter = KPlug_GetFilter(pClassId);
    // The sub-plug is made on demand, so even a listing can create one.
    return lFilter ? pPlug->SubPlugGetOrCreate(lFilter) : nullptr;
}

void KObjectSet::RemoveMembers(int pClassId, bool pExact) {
    KPlug* lPlug = GetClassSelection(this, pClassId);
    if (!lPlug) return;
    // Taken before the first disconnection, so the loop can tell when the plug it walks has been
    // destroyed.
    HdlKPlug const lPlugHdl(lPlug);
    int i = lPlug->GetSrcCount() - 1;
    while (i >= 0) {
        KPlug* lMember = lPlug->GetSrc(i);
        bool lTake = lMember != nullptr;
        if (lTake && pExact)
            lTake = lMember->Is(KObject::StaticClassId()) && lMember->GetClassId() == pClassId;
        if (lTake) DisconnectSrc(lMember);
        // The sub-plug may go away with its last member's notifications.
        if (!lPlugHdl.IsAlive()) return;
        // One disconnection may drop several sources. If i is 5 and only 3 remain, the next index
        // is 2, not 4.
        i = std::min(i - 1, lPlug->GetSrcCount() - 1);
    }
}

void KObjectSet::Remove(int pClassId) { RemoveMembers(pClassId, false); }

void KObjectSet::RemoveExactClassId(int pClassId) { RemoveMembers(pClassId, true); }

void KObjectSet::ListMembers(KObjectList& pList, int pClassId, bool pExact) {
    KPlug* lPlug = GetClassSelection(this, pClassId);
    if (!lPlug) return;
    int const lCount = lPlug->GetSrcCount();
    for (int i = 0; i < lCount; ++i) {
        KPlug* lMember = lPlug->GetSrc(i);
        // The class test must come before the downcast below, as a source need not be a KObject.
        if (!lMember || !lMember->Is(KObject::StaticClassId())) continue;
        if (pExact && lMember->GetClassId() != pClassId) continue;
        pList.Add(HdlKObject(static_cast<KObject*>(lMember)));
    }
}

void KObjectSet::ListObjects(KObjectList& pList, int pClassId) { ListMembers(pList, pClassId, false); }

void KObjectSet::ListObjectsOfExactClassId(KObjectList& pList, int pClassId) { ListMembers(pList, pClassId, true); }

void KObjectSet::AddObjectList(KObjectList& pList) {
    // The count is read each step: the list may be changed by what a
    // connection sets off.
    for (int i = 0; i < pList.GetCount(); ++i) {
        if (KObject* lObject = pList.InternalGet(i).Get()) ConnectSrc(lObject, kConnectionNormal);
    }
}
