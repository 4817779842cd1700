/*
 * Keeps an ordered list of objects as plug connections, on the source or the destination side as
 * the direction bit says, with no array beside them. Each edit raises the update id and then
 * forwards to the connect, replace or disconnect call of that side. Comparing and copying go
 * through the abstract interface alone, so they also work between different list implementations.
 */
#include "object/kpropertyobjectlist.h"

#include "object/kclassidfilter.h"

// ---- KPropertyObjectList_Abstract ---------------------------------------------

bool KPropertyObjectList_Abstract::AreEqual(KPropertyObjectList_Abstract& pA, KPropertyObjectList_Abstract& pB) {
    // Content kind and class id are not compared: two empty lists with different specs count as
    // equal.
    int const lCount = pA.GetCount();
    if (lCount != pB.GetCount()) return false;
    for (int i = 0; i < lCount; ++i) {
        if (pA.GetAt(i) != pB.GetAt(i)) return false;
    }
    return true;
}

bool KPropertyObjectList_Abstract::CopyPropertyList(KPropertyObjectList_Abstract& pDst,
                                                    KPropertyObjectList_Abstract& pSrc) {
    // Copying a list onto itself must stop here, since the Clear below would empty the source
    // before it is read.
    if (&pDst == &pSrc) return true;
    int const lCount = pSrc.GetCount();
    pDst.BeginChange();
    pDst.Clear();
    // The spec goes before the objects, so the destination already has its new filter when they
    // are added.
    CopyContentSpec(pDst, pSrc);
    for (int i = 0; i < lCount; ++i) pDst.Add(pSrc.GetAt(i));
    pDst.EndChange();
    return true;
}

void KPropertyObjectList_Abstract::CopyContentSpec(KPropertyObjectList_Abstract& pDst,
                                                   KPropertyObjectList_Abstract& pSrc) {
    int lKind = -1;
    int lClassId = -1;
    pSrc.GetContentSpec(lKind, lClassId);
    pDst.SetContentSpec(lKind, lClassId);
}

// ---- KPropertyObjectList --------------------------------------------------------

KCLASSID_IMPLEMENT(KPropertyObjectList, KProperty, "KPropertyObjectList", -1)

KPropertyObjectList::KPropertyObjectList() : mClassId(-1), mContentKind(-1), mUpdateId(0) {}

KPropertyObjectList::~KPropertyObjectList() {}

KPropertyObjectList* KPropertyObjectList::Create(KObject* pOwner, char const* pName, KPlug::kType pFilterType,
                                                 int pClassId, int pContentKind, KPlug::kDirection pDirection,
                                                 kPropertyFlag pFlags) {
    // Refused before anything is allocated, so there is nothing to release.
    if (!pOwner) return nullptr;
    char const* lName = pName ? pName : "";
    KPropertyObjectList* lList = new KPropertyObjectList;
    lList->SetPropertyFlag(pFlags);
    lList->Init(nullptr);
    lList->SetPropertyInfo(lName, pOwner, nullptr, nullptr);
    lList->SetContentSpec(pContentKind, pClassId);
    // SetContentSpec has just set this class filter, but with a type taken from the plug flags;
    // this call applies the type the caller asked for.
    lList->SetFilter(KPlug_GetFilter(pClassId), pFilterType);
    // Only the direction bits change: the owned and on-demand bits that
    // SetFilter may have set stay as they are.
    uint32_t const lDirectionMask = KPlug::kDirectionSrc | KPlug::kDirectionDst | KPlug::kDirectionSrcOneWay;
    // Bits of pDirection outside the mask are dropped. The source bit written here decides which
    // side every later call works on, so it has to be settled before objects are added.
    lList->SetPlugFlags((lList->GetPlugFlags() & ~lDirectionMask) | (static_cast<uint32_t>(pDirection) & lDirectionMask));
    lList->SetPropertyInfo(lName, kPropertyTypeObject);
    lList->GetPropertyInfo()->SetAllocatedName(lName);
    lList->GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagDynamic, true);
    // The owner gets the list only after its name, filter, direction and type are set.
    pOwner->PropertyAddToList(lList);
    return lList;
}

void KPropertyObjectList::Init(KPropertyInfo*) {
    mInfo.ModifyFlag(KPropertyInfo::kFlagList | KPropertyInfo::kFlagObjectList, true);
}

// Counts connections, including those GetAt reads as null, so a loop up to this count must test
// each object.
int KPropertyObjectList::GetCount() { return IsSrcList() ? GetSrcCount() : GetDstCount(); }

KObject* KPropertyObjectList::GetAt(int pIndex) {
    KPlug* lPlug = IsSrcList() ? GetSrc(pIndex) : GetDst(pIndex);
    // The cast is valid only after Is has confirmed that the plug is an object.
    if (!lPlug || !lPlug->Is(KObject::StaticClassId())) return nullptr;
    return static_cast<KObject*>(lPlug);
}

bool KPropertyObjectList::Add(KObject* pObject) {
    // Raised before the attempt, so the id moves even when the connection is refused. On a source
    // list one Add can take it from 5 to 7, here and again in PlugNotify: compare ids for
    // difference, never as a number of edits.
    IncrementUpdateID();
    return IsSrcList() ? ConnectSrc(pObject, kConnectionNormal) : ConnectDst(pObject, kConnectionNormal);
}

bool KPropertyObjectList::InsertAt(int pIndex, KObject* pObject) {
    IncrementUpdateID();
    return IsSrcList() ? ConnectSrcAt(pIndex, pObject, kConnectionNormal)
                       : ConnectDstAt(pIndex, pObject, kConnectionNormal);
}

bool KPropertyObjectList::SetAt(int pIndex, KObject* pObject) {
    IncrementUpdateID();
    return IsSrcList() ? ReplaceSrcAt(pIndex, pObject) : ReplaceDstAt(pIndex, pObject);
}

bool KPropertyObjectList::RemoveAt(int pIndex) {
    IncrementUpdateID();
    return IsSrcList() ? DisconnectSrcAt(pIndex) : DisconnectDstAt(pIndex);
}

bool KPropertyObjectList::Remove(KObject* pObject) {
    IncrementUpdateID();
    return IsSrcList() ? DisconnectSrc(pObject) : DisconnectDst(pObject);
}

bool KPropertyObjectList::Clear() {
    IncrementUpdateID();
    // Entries of objects that are gone stay; the list is clear when none is left.
    int const lLeft = IsSrcList() ? DisconnectAllSrc() : DisconnectAllDst();
    return lLeft == 0;
}

int KPropertyObjectList::FindIndex(KObject* pObject) {
    // Dead entries read as null, so without this test a search for null would return the index of
    // the first one.
    if (!pObject) return -1;
    int const lCount = GetCount();
    for (int i = 0; i < lCount; ++i) {
        // The first match wins: in a list A, B, B, searching for B gives 1.
        if (GetAt(i) == pObject) return i;
    }
    return -1;
}

void KPropertyObjectList::SetContentSpec(int pContentKind, int pClassId) {
    mContentKind = pContentKind;
    mClassId = pClassId;
    // Only the owned bit is carried over as the filter type, so a change of class leaves that
    // choice as it was.
    SetFilter(KPlug_GetFilter(pClassId), static_cast<KPlug::kType>(GetPlugFlags() & KPlug::kFlagOwned));
}

void KPropertyObjectList::GetContentSpec(int& pContentKind, int& pClassId) {
    pContentKind = mContentKind;
    pClassId = mClassId;
}

// Neither call touches the buffer, so a caller must not expect a value in it.
void KPropertyObjectList::GetData(void*, int, KEvaluateInfo*, KWorldState*) {}
void KPropertyObjectList::SetData(void*, int, KEvaluateInfo*, KWorldState*) {}

bool KPropertyObjectList::PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex,
                                     KPlug* pOther, kConnectionType pType, KPlug* pThird) {
    // Catches source connections made or dropped without going through the methods above.
    // Notifications about other plugs leave the id alone, and the base class still receives every
    // one.
    if (pPlug == this && (pAction == kPlugSrcConnected || pAction == kPlugSrcDisconnected)) IncrementUpdateID();
    return KPlug::PlugNotify(pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird);
}
