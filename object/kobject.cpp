/*
 * Implements the base object of the plug graph: children are its sources and parents its
 * destinations, and on top of that lie names with inherited prefixes, selection, properties and
 * evaluation states. Changes are announced through EntityNotify and the plug notifications, which
 * reach the entity hooks, when set, and the destinations. Less common data lives in a separate
 * block that Rare() makes on first need. Walks that disconnect partners hold the object with
 * PostponedDestroyBegin and PostponedDestroyEnd, because a notified partner may destroy it on the
 * way. Destroy runs Destruct and then deletes; the destructor also copes with an object that was
 * deleted without Destruct.
 */
#include "object/kobject.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

#include "object/kevaluateinfo.h"
#include "object/kproperty.h"
#include "object/kpropertytemplate.h"
#include "object/kworld.h"

HdlKObject const HdlNull;
HdlKObject const NullHandle;

namespace {

KObjectEntityHooks const* gEntityHooks = nullptr;
bool gProjectModified = false;

// Highest state index an object accepts: indexes come densely from a world,
// so anything beyond this is a corrupt evaluate info, not a real state.
int const kMaxStateIndex = 1 << 16;

bool IsObject(KPlug* pPlug) { return pPlug && pPlug->Is(KObject::ClassId); }
KObject* AsObject(KPlug* pPlug) { return IsObject(pPlug) ? static_cast<KObject*>(pPlug) : nullptr; }

// Does a connection partner pass the class filter of pClassId (-1 and
// KPlug's id take every plug). Walking the object's own lists with this
// test gives what the class's sub-plug mirrors, without creating one.
bool PassesClass(KPlug* pPlug, int pClassId) {
    if (!pPlug) return false;
    if (pClassId == -1 || pClassId == KPlug::ClassId) return true;
    return pPlug->Is(pClassId);
}

bool IsBlankOrEmpty(char const* pText) {
    if (!pText) return true;
    for (; *pText; ++pText)
        if (*pText != ' ') return false;
    return true;
}

// Rounds up to a multiple of pAlign, which must not be 0: 13 with 8 gives 20 / 8 * 8 = 16, and 16
// stays 16.
size_t AlignUp(size_t pValue, size_t pAlign) { return (pValue + pAlign - 1) / pAlign * pAlign; }

// The name set of the active SetDirtyName walk: each object is marked once,
// so a cycle of prefix children ends.
std::unordered_set<KObject const*>* gDirtyWalk = nullptr;

}  // namespace

int& GlobalSelectOrderId() {
    // SetSelectFlag raises this before using it, so the first order it hands out from here is 2.
    static int sId = 1;
    return sId;
}
bool Object_GetProjectModified() { return gProjectModified; }
void Object_SetProjectModified(bool pModified) { gProjectModified = pModified; }

// Keeps the pointer, not a copy: the table must outlive its use here. Null switches the hooks off,
// and single entries of the table may be null as well, since each is tested before its call.
void KObject_SetEntityHooks(KObjectEntityHooks const* pHooks) { gEntityHooks = pHooks; }
KObjectEntityHooks const* KObject_GetEntityHooks() { return gEntityHooks; }

KCLASSID_IMPLEMENT(KObject, KPlug, "KObject", 1)

// ---- Construction -------------------------------------------------------------

void KObject::InitMembers() {
    // Both constructors run this first: naming the object already reads mName and mRare.
    mName = nullptr;
    mNameDirty = 1;
    mCallbacks = nullptr;
    mActive = 0;
    mObjectFlags = kObjectFlagsDefault;
    mStatusFlags = 0;
    mRare = nullptr;
    mBuiltInTable = nullptr;
    mBuiltInPrefix = 0;
    mSelectFlags = 0;
    NoteOwnTable();
}

KObjectRare& KObject::Rare() {
    // Readers test mRare instead of calling this, so that merely asking for a value does not
    // create the block. Once made, the block stays at its address until the destructor, which lets
    // callers keep references into it.
    if (!mRare) mRare = new KObjectRare;
    return *mRare;
}

KObject::KObject() { InitMembers(); }

KObject::KObject(char const* pFullName, HdlKEntity pEntity) {
    InitMembers();
    // Named before the entity is connected, so the entity is not told of these name changes as a
    // destination. Inside this constructor calls resolve to KObject's own members even for a
    // derived class: GetPrefixClassId answers -1, no prefix parent is found, and the prefix is
    // stored as given.
    SetObjectFullName(pFullName);
    if (KPlug* lEntity = pEntity.HdlKPlug::Get()) lEntity->ConnectSrc(this);
}

KObject::~KObject() {
    // Being deleted already: a partner that destroys this object from a
    // disconnect notification below only marks it, and the mark is never
    // acted on (the hold is not released).
    PostponedDestroyBegin();
    // Gone before any disconnecting below, so registered callbacks hear nothing of the teardown.
    delete mCallbacks;
    mCallbacks = nullptr;
    // Properties still listed (the object was deleted without Destruct):
    // none may keep pointing at this object.
    while (!mProperties.empty()) {
        KProperty* lProperty = mProperties.back();
        // The entry leaves the list before its owner is cleared and before it may be destroyed, so
        // nothing that runs meanwhile finds it there.
        mProperties.pop_back();
        if (IsUnmadeEntry(lProperty)) continue;
        lProperty->SetOwnerPlug(nullptr);
        if (lProperty->IsDynamic()) lProperty->Destroy(0);
    }
    // Built-in properties only lose their owner here; BuiltInPropertiesRelease deals with them
    // further down.
    while (mBuiltInPrefix > 0) {
        KProperty* const lProperty = GetPropertyEntry(static_cast<int>(mBuiltInPrefix) - 1);
        --mBuiltInPrefix;
        if (!IsUnmadeEntry(lProperty)) lProperty->SetOwnerPlug(nullptr);
    }
    if (GetSrcCount() > 0) ClearChildren();
    // ClearChildren cuts sources only. The entity is a destination, and DisconnectAll leaves that
    // connection standing, so it is cut here.
    if (KPlug* lEntity = mEntity.HdlKPlug::Get()) KPlug::DisconnectPlug(this, lEntity);
    delete mName;
    // The states live in the rare block and must go before it. A derived class's
    // EvaluationStateFree is no longer reached at this point, so a class whose states own
    // resources has to free them before its own destructor ends.
    ClearStates();
    BuiltInPropertiesRelease();
    delete mRare;
    mRare = nullptr;
}

void* KObject::IQuery(unsigned long pInterfaceId, int pParam) {
    if (pInterfaceId == static_cast<unsigned long>(kInterfaceId)) return static_cast<void*>(this);
    return KPlug::IQuery(pInterfaceId, pParam);
}

// Carried out at once unless a walk over this object's lists holds it (a
// partner destroying it from a disconnect notification): then when the walk ends.
void KObject::Destroy(int) {
    if (!StartDestroy()) return;
    Destruct();
    delete this;
}

void KObject::Construct(KWorld* pWorld) {
    if (pWorld) pWorld->RegisterObject(this);
}

// The order matters. The status flag comes first because PlugNotify reads it to hold back tree
// events about lost sources of owned plugs. Deselection and the destruct event follow while the
// destinations are still connected and can hear them. Only then are connections cut, properties
// destroyed and the world left.
void KObject::Destruct() {
    SetObjectStatusFlag(kObjectStatusDestructing, true);
    SetSelectFlag(0);
    EntityNotify(kEntityEventDestruct, HdlNull, nullptr, -1);
    DisconnectAll();
    DestructProperties();
    WorldDetach();
    KPlug::Destruct();
}

void KObject::WorldDetach() {
    if (KWorld* lWorld = GetWorld()) lWorld->UnregisterObject(this);
}

int KObject::GetClassGroupId() const { return 1; }
char const* KObject::GetClassGroupName() const { return ""; }

// ---- Flags and state ----------------------------------------------------------

void KObject::SetObjectStatusFlag(kObjectStatusFlags pFlags, bool pValue) {
    if (pValue)
        mStatusFlags |= pFlags;
    else
        mStatusFlags &= ~pFlags;
}

void KObject::SetSoftClassId(int pId, char const* pName) {
    KObjectRare& lRare = Rare();
    lRare.mSoftClassId = pId;
    lRare.mSoftClassName = pName ? pName : "";
}

KString KObject::GetSoftClassName() const { return mRare ? mRare->mSoftClassName : KString(); }

int KObject::GetComponentClassId() {
    // Looked up on the first call only; the id found then is kept for the rest of the process.
    static int const sId = KPlug_GetClassId("KComponent");
    return sId;
}

void KObject::SetObjectActive(bool pActive) {
    // Setting the state it already has sends no event.
    if ((mActive != 0) == pActive) return;
    mActive = pActive ? 1 : 0;
    EntityNotify(pActive ? kEntityEventActive : kEntityEventInactive, HdlNull, nullptr, -1);
}

// Stores the handle only. Connecting the object to the entity is a separate step, as in the
// constructor that takes an entity.
void KObject::EntitySet(HdlKEntity pEntity) { mEntity = pEntity; }

KObject* KObject::GetEntityObject() const { return AsObject(mEntity.HdlKPlug::Get()); }

// ---- Selection and focus --------------------------------------------------------

bool KObject::SetSelectFlag(int pFlags) {
    // Bit 0x1 is the selection, bit 0x2 the hard selection. Setting equal flags on a selected
    // object still announces a reselection, but the select order stays and the answer is false,
    // meaning that nothing changed.
    if (pFlags == mSelectFlags) {
        if (mSelectFlags & 0x1) {
            EntityNotify(kEntityEventReselected, HdlNull, nullptr, -1);
            PlugStateNotify(nullptr, kPlugReselected, this, nullptr, nullptr, 0);
        }
        return false;
    }
    // The new flags are stored before any event goes out, so listeners that ask see the new state.
    // Going from 1 to 3 gives a new select order, the reselected events and then the
    // hard-select-on event; going from 3 to 0 gives the unselected events and then
    // hard-select-off.
    int const lOld = mSelectFlags;
    mSelectFlags = pFlags;
    bool const lWas = (lOld & 0x1) != 0, lIs = (pFlags & 0x1) != 0;
    if (!lWas && lIs) {
        Rare().mSelectOrder = ++GlobalSelectOrderId();
        EntityNotify(kEntityEventSelected, HdlNull, nullptr, -1);
        PlugStateNotify(nullptr, kPlugSelected, this, nullptr, nullptr, 0);
    } else if (lWas && !lIs) {
        EntityNotify(kEntityEventUnselected, HdlNull, nullptr, -1);
        PlugStateNotify(nullptr, kPlugUnselected, this, nullptr, nullptr, 0);
    } else if (lWas && lIs) {
        Rare().mSelectOrder = ++GlobalSelectOrderId();
        EntityNotify(kEntityEventReselected, HdlNull, nullptr, -1);
        PlugStateNotify(nullptr, kPlugReselected, this, nullptr, nullptr, 0);
    }
    if ((lOld ^ pFlags) & 0x2)
        EntityNotify((pFlags & 0x2) ? kEntityEventHardSelectOn : kEntityEventHardSelectOff, HdlNull, nullptr, -1);
    return true;
}

void KObject::HardSelect() {
    // Sets both bits. The event below follows even when the object was hard selected already and
    // SetSelectFlag changed nothing.
    SetSelectFlag(3);
    EntityNotify(kEntityEventHardSelect, HdlNull, nullptr, -1);
}

void KObject::Focus() {
    // The focus is kept per entity through the hooks; an object without a live entity can neither
    // take the focus nor have it.
    KObject* lEntity = GetEntityObject();
    if (lEntity && gEntityHooks && gEntityHooks->mSetFocus) gEntityHooks->mSetFocus(lEntity, SelfHdl());
}

bool KObject::IsFocused() const {
    KObject* lEntity = GetEntityObject();
    if (!lEntity || !gEntityHooks || !gEntityHooks->mGetFocus) return false;
    HdlKObject lFocus = gEntityHooks->mGetFocus(lEntity);
    return lFocus.HdlKPlug::Get() == this;
}

// ---- Names ----------------------------------------------------------------------

void KObject::SetText(KString*& pField, char const* pText) {
    // A null field stands for an empty text, so unset names cost no string.
    if (!pText || !*pText) {
        delete pField;
        pField = nullptr;
        return;
    }
    if (!pField) pField = new KString;
    *pField = pText;
}

// Joins the parts that are not empty: group "G", prefix "A:B" and name "Cube" give "G::A:B:Cube".
// The first argument is ignored.
KString KObject::MakeFullName(char const*, char const* pGroup, char const* pPrefix, char const* pName) {
    KString lName;
    if (pGroup && *pGroup) {
        lName += pGroup;
        lName += "::";
    }
    if (pPrefix && *pPrefix) {
        lName += pPrefix;
        lName += ":";
    }
    if (pName) lName += pName;
    return lName;
}

// Joins with exactly one colon whether or not pB brings its own: "A" with "B" and "A" with ":B"
// both give "A:B". With pA empty a leading colon of pB is dropped, and one trailing colon is cut
// from the result.
KString KObject::ConcatPrefixes(char const* pA, char const* pB) {
    bool const lHasA = pA && *pA, lHasB = pB && *pB;
    std::string lResult;
    if (lHasA && lHasB) {
        lResult = pA;
        if (pB[0] != ':') lResult += ':';
        lResult += pB;
    } else if (lHasA) {
        lResult = pA;
    } else if (lHasB) {
        lResult = pB[0] == ':' ? pB + 1 : pB;
    }
    if (!lResult.empty() && lResult.back() == ':') lResult.pop_back();
    return KString(lResult.c_str());
}

// Takes the separators longest first, since a shorter one would also match inside a longer one.
// Each split is at the last occurrence, which keeps nested prefixes together: "E:::G::A:B:Cube"
// gives entity "E", group "G", prefix "A:B" and name "Cube". A missing part comes back empty, null
// counts as an empty name, and the answer is true in every case.
bool KObject::ExtractNameParts(char const* pFullName, KString& pEntity, KString& pGroup, KString& pPrefix,
                               KString& pName) {
    std::string lRest = pFullName ? pFullName : "";
    auto lSplit = [&lRest](char const* pSeparator, KString& pPart) {
        size_t const lPos = lRest.rfind(pSeparator);
        if (lPos == std::string::npos) {
            pPart = "";
            return;
        }
        pPart = lRest.substr(0, lPos).c_str();
        lRest = lRest.substr(lPos + strlen(pSeparator));
    };
    lSplit(":::", pEntity);
    lSplit("::", pGroup);
    lSplit(":", pPrefix);
    pName = lRest.c_str();
    return true;
}

void KObject::MakeFullEntityName(KObject*, KString& pName) { pName = ""; }

void KObject::ExtractUniqueChildPrefix(KString const& pParentPrefixes, KString const& pChildPrefix,
                                       KString& pResult) {
    // Cuts from the child's prefix the leading parts that the parent chain already ends with,
    // trying the longest run first. Parent "A:B" and child "B:C": "B:C" does not match, "B" does,
    // so the result is "C". Parent "AB" does not match "B", because the match must start after a
    // colon. Without a match the child's prefix is returned whole.
    std::string const lParent = pParentPrefixes.ToChars();
    std::string const lChild = pChildPrefix.ToChars();
    std::string lLeft = lChild;
    while (!lLeft.empty()) {
        // A match ends the parent chain on a part boundary.
        bool lMatch = lParent == lLeft;
        if (!lMatch && lParent.size() > lLeft.size()) {
            size_t const lAt = lParent.size() - lLeft.size();
            lMatch = lParent.compare(lAt, std::string::npos, lLeft) == 0 && lParent[lAt - 1] == ':';
        }
        if (lMatch) {
            std::string lRest = lChild.substr(lLeft.size());
            while (!lRest.empty() && lRest[0] == ':') lRest.erase(0, 1);
            pResult = lRest.c_str();
            return;
        }
        size_t const lPos = lLeft.rfind(':');
        if (lPos == std::string::npos) break;
        lLeft.resize(lPos);
    }
    pResult = pChildPrefix;
}

KObject* KObject::GetPrefixParent() {
    int const lClassId = GetPrefixClassId();
    if (lClassId == -1) return nullptr;
    for (int i = 0; i < GetDstCount(); ++i) {
        KPlug* lDst = GetDst(i);
        // The first destination that passes the class filter decides; if it is not a KObject the
        // answer is null and no later destination is tried.
        if (PassesClass(lDst, lClassId)) return AsObject(lDst);
    }
    return nullptr;
}

// -1 switches prefix inheritance off. A class that answers a class id here takes part in it:
// GetPrefixParent, the recursion of SetDirtyName and the prefix adjustment in ChildrenListNotify
// all depend on this value.
int KObject::GetPrefixClassId() const { return -1; }

KString KObject::GetObjectFullPrefixName() {
    // Walk up the prefix parents without recursion; a cycle ends the chain.
    KObject* lParent = GetPrefixParent();
    // Without a prefix parent the object's own prefix is the whole chain, and the containers below
    // are not needed.
    if (!lParent || lParent == this) return ConcatPrefixes(KString(), GetObjectPrefixName());
    std::vector<KObject*> lChain;
    std::unordered_set<KObject*> lSeen;
    for (KObject* lObject = this; lObject && lSeen.insert(lObject).second; lObject = lObject->GetPrefixParent())
        lChain.push_back(lObject);
    KString lPrefix;
    // The chain was collected from this object upwards and is joined from the top down: own prefix
    // "C", parent "B" and grandparent "A" give "A:B:C". Empty prefixes add no colon.
    for (size_t i = lChain.size(); i-- > 0;) lPrefix = ConcatPrefixes(lPrefix, lChain[i]->GetObjectPrefixName());
    return lPrefix;
}

char const* KObject::GetObjectFullName() {
    // Rebuilt only after SetDirtyName has marked it. The returned text lies in the cache, so a
    // caller must not keep the pointer across a change of name or prefix.
    if (mNameDirty) {
        KString lPrefix = GetObjectFullPrefixName();
        KString lFull = MakeFullName("", GetClassGroupName(), lPrefix, GetObjectName());
        // An object without a name keeps no block for an empty cache.
        if (mRare || lFull.GetLen() > 0) SetText(Rare().mFullNameCache, lFull);
        mNameDirty = 0;
    }
    return TextOf(mRare ? mRare->mFullNameCache : nullptr);
}

KString KObject::GetObjectLabelName(bool pFull) {
    // Unlike the full name this leaves out the class group, and it is put together anew on each
    // call.
    KString lPrefix = pFull ? GetObjectFullPrefixName() : KString(GetObjectPrefixName());
    return MakeFullName("", "", lPrefix, GetObjectName());
}

KString KObject::GetObjectEntityName() const {
    KObject* lEntity = GetEntityObject();
    return lEntity ? KString(lEntity->GetObjectFullName()) : KString();
}

char const* KObject::GetObjectName() const { return TextOf(mName); }
char const* KObject::GetObjectPrefixName() const { return TextOf(mRare ? mRare->mPrefix : nullptr); }
char const* KObject::GetObjectOriginalName() const { return TextOf(mRare ? mRare->mOriginalName : nullptr); }
char const* KObject::GetObjectOriginalPrefixName() const { return TextOf(mRare ? mRare->mOriginalPrefix : nullptr); }

void KObject::SetObjectFullName(char const* pFullName) {
    KString lEntity, lGroup, lPrefix, lName;
    ExtractNameParts(pFullName, lEntity, lGroup, lPrefix, lName);
    // The entity and group parts are parsed only to separate them and are then dropped. Prefix and
    // name each go through their own setter and send their own events.
    SetObjectPrefixName(lPrefix);
    SetObjectName(lName);
}

void KObject::SetObjectName(char const* pName) {
    char const* lText = pName ? pName : "";
    if (strcmp(lText, GetObjectName()) == 0) return;
    // A blank name is replaced by "1". An object that has no name yet and is given "" has already
    // returned above and stays unnamed.
    KString lNew(IsBlankOrEmpty(lText) ? "1" : lText);
    ChangeNameText(false, true, kEntityEventNameBegin, kEntityEventNameEnd, lNew, lNew, true);
}

void KObject::SetObjectUniqueName(char const* pName) {
    char const* lText = pName ? pName : "";
    // An object without a name is not taken as equal to "", so the events go out in that case too.
    if (mName && strcmp(lText, mName->ToChars()) == 0) return;
    KString lNew(lText);
    ChangeNameText(false, false, kEntityEventUniqueNameBegin, kEntityEventUniqueNameEnd, lNew, lNew, false);
}

void KObject::SetObjectPrefixName(char const* pPrefix) {
    char const* lText = pPrefix ? pPrefix : "";
    if (strcmp(lText, GetObjectPrefixName()) == 0) return;
    KString lStored(lText);
    // Stores only what the parents do not supply: with a parent chain "A:B" the prefix "A:B:C" is
    // stored as "C", and GetObjectFullPrefixName puts the whole together again.
    if (KObject* lParent = GetPrefixParent()) {
        KString lParentPrefix = lParent->GetObjectFullPrefixName();
        size_t const lLen = lParentPrefix.GetLen();
        if (strncmp(lText, lParentPrefix, lLen) == 0) {
            char const* lRest = lText + lLen;
            while (*lRest == ':') ++lRest;
            lStored = lRest;
        }
    }
    // The entity hears the prefix as given, the plug the part that is stored.
    ChangeNameText(true, true, kEntityEventPrefixBegin, kEntityEventPrefixEnd, lText, lStored, false);
}

void KObject::SetObjectUniquePrefixName(char const* pPrefix) {
    // Has no test for an equal prefix: each call sends the events. The original prefix is left
    // alone.
    KString lNew(pPrefix ? pPrefix : "");
    ChangeNameText(true, false, kEntityEventUniquePrefixBegin, kEntityEventUniquePrefixEnd, lNew, lNew, false);
}

// The one sequence behind the four name and prefix setters: begin event, about-to-change
// notification with new and old text, storing, marking dirty, end event, changed notification. The
// begin parts must run before SetText, so that listeners who ask the object still get the old
// text.
void KObject::ChangeNameText(bool pPrefix, bool pOriginal, kEntityEventType pBegin, kEntityEventType pEnd,
                             char const* pEventText, KString& pNew, bool pOldInChanged) {
    KString*& lField = pPrefix ? Rare().mPrefix : mName;
    // A copy, since SetText overwrites or deletes the string it came from while the notifications
    // still need the old text.
    KString lOld(pPrefix ? GetObjectPrefixName() : GetObjectName());
    EntityNotify(pBegin, HdlNull, pEventText, -1);
    PlugStateNotify(nullptr, pPrefix ? kPlugPrefixAboutToChange : kPlugNameAboutToChange, this, pNew.Buffer(),
                    lOld.Buffer(), 0);
    SetText(lField, pNew);
    // The plain setters record the original text as well; the unique ones do not, so the original
    // survives a renaming made for uniqueness. ChildrenListNotify builds on the original prefixes.
    if (pOriginal) SetText(pPrefix ? Rare().mOriginalPrefix : Rare().mOriginalName, pNew);
    // A new prefix changes the full names of the prefix children too, so it recurses; a new name
    // concerns this object alone.
    SetDirtyName(pPrefix);
    EntityNotify(pEnd, HdlNull, pEventText, -1);
    PlugStateNotify(nullptr, kPlugNameChanged, this,
                    const_cast<char*>(pPrefix ? GetObjectPrefixName() : GetObjectName()),
                    pOldInChanged ? lOld.Buffer() : nullptr, 0);
}

void KObject::SetDirtyName(bool pRecurse) {
    mNameDirty = 1;
    int const lClassId = GetPrefixClassId();
    if (!pRecurse || lClassId == -1 || GetSrcCount() == 0) return;
    // The outermost call owns the set and publishes it through gDirtyWalk; the recursive calls
    // find it there and share it. Objects that need no recursion have returned above without
    // touching it.
    bool const lTop = gDirtyWalk == nullptr;
    std::unordered_set<KObject const*> lWalk;
    if (lTop) gDirtyWalk = &lWalk;
    if (gDirtyWalk->insert(this).second) {
        for (int i = 0; i < GetSrcCount(); ++i) {
            KPlug* lSrc = GetSrc(i);
            if (!PassesClass(lSrc, lClassId)) continue;
            KObject* lChild = AsObject(lSrc);
            if (lChild && !gDirtyWalk->count(lChild)) lChild->SetDirtyName(true);
        }
    }
    // The set lives on this call's stack, so the pointer must be cleared before returning.
    if (lTop) gDirtyWalk = nullptr;
}

// ---- Children and parents ------------------------------------------------------

KPlug* KObject::GetClassPlug(int pClassId) {
    if (pClassId == -1 || pClassId == KPlug::ClassId) return this;
    // An id of no class selects nothing, never the whole object.
    KPlugFilter* lFilter = KPlug_GetFilter(pClassId);
    return lFilter ? SubPlugGetOrCreate(lFilter) : nullptr;
}

// The walks below act on a snapshot of the object's list taken when they
// begin: a partner's notification may reorder, shrink or grow the list, or
// destroy this object, on the way. The object is held alive (postponed
// destroy) until the walk ends.
namespace {

std::vector<HdlKPlug> KObjectPartnerSnapshot(KPlug const& pPlug, bool pSources) {
    int const lCount = pSources ? pPlug.GetSrcCount() : pPlug.GetDstCount();
    std::vector<HdlKPlug> lPartners;
    lPartners.reserve(static_cast<size_t>(lCount));
    // Holds handles rather than pointers, so a partner destroyed during the walk reads null
    // instead of leaving a dangling pointer. Partners that are not objects are left out and stay
    // connected.
    for (int i = lCount; i-- > 0;) {
        HdlKPlug lHdl = pSources ? pPlug.GetSrcHdl(i) : pPlug.GetDstHdl(i);
        if (IsObject(lHdl.Get())) lPartners.push_back(lHdl);
    }
    return lPartners;  // last first
}

}  // namespace

void KObject::ClearChildren() {
    PostponedDestroyBegin();
    for (HdlKPlug const& lChild : KObjectPartnerSnapshot(*this, true))
        if (KPlug* lAlive = lChild.Get()) KPlug::DisconnectPlug(lAlive, this);
    PostponedDestroyEnd();  // may delete this object
}

void KObject::ObjectDetachChildren() { ClearChildren(); }

void KObject::ObjectDestroyChildren() {
    PostponedDestroyBegin();
    for (HdlKPlug const& lChild : KObjectPartnerSnapshot(*this, true)) {
        KPlug* lAlive = lChild.Get();
        // A child someone else took away meanwhile is no child of this one.
        if (!lAlive || !KPlug::DisconnectPlug(lAlive, this)) continue;
        // The handle is read again because the disconnect notifications may have destroyed the
        // child already.
        if ((lAlive = lChild.Get())) static_cast<KObject*>(lAlive)->Destroy(0);
    }
    PostponedDestroyEnd();  // may delete this object
}

void KObject::ObjectDetachParents() {
    PostponedDestroyBegin();
    for (HdlKPlug const& lParent : KObjectPartnerSnapshot(*this, false))
        if (KPlug* lAlive = lParent.Get()) KPlug::DisconnectPlug(this, lAlive);
    PostponedDestroyEnd();  // may delete this object
}

int KObject::ObjectFindIndex(HdlKObject const& pObject) const {
    for (int i = 0; i < GetSrcCount(); ++i)
        if (GetSrcHdl(i) == pObject) return i;
    return -1;
}

bool KObject::IsPartOfEntity(HdlKEntity const& pEntity) const {
    KPlug* lWanted = pEntity.HdlKPlug::Get();
    // A null entity counts as containing every object. Otherwise the entities are followed
    // upwards, and the set ends the walk should they form a cycle.
    if (!lWanted) return true;
    std::unordered_set<KObject const*> lSeen;
    for (KObject* lEntity = GetEntityObject(); lEntity && lSeen.insert(lEntity).second;
         lEntity = lEntity->GetEntityObject())
        if (lEntity == lWanted) return true;
    return false;
}

bool KObject::IsOrphan() const {
    int const lCount = GetDstCount();
    if (lCount == 0) return true;
    // A connection to its own entity does not count as having a parent.
    return lCount == 1 && !mEntity.IsNull() && GetDstHdl(0) == static_cast<HdlKPlug const&>(mEntity);
}

bool KObject::IsParentOf(HdlKObject const& pChild, kParentType pType, int pClassId, KStackItem* pStack) {
    KObject* lChild = AsObject(pChild.HdlKPlug::Get());
    if (!lChild) return false;
    // Objects already searched (or on the caller's stack) are not searched
    // again: this ends cycles and keeps shared ancestors from being walked
    // once per path. The first level uses the given type, every further
    // level the full search (type 3).
    std::unordered_set<KObject const*> lSeen;
    for (KStackItem* lItem = pStack; lItem; lItem = lItem->mNext) lSeen.insert(lItem->mObject);
    if (!lSeen.insert(lChild).second) return false;
    std::vector<KObject*> lPending;
    int lType = pType;
    for (KObject* lCurrent = lChild; lCurrent;) {
        // With a class given and kParentNoSubPlug not set, destinations outside the class are
        // passed over, and so their ancestors are not reached through them.
        bool const lFilter = pClassId != -1 && !(lType & kParentNoSubPlug);
        for (int i = 0; i < lCurrent->GetDstCount(); ++i) {
            KPlug* lDst = lCurrent->GetDst(i);
            if (!lDst || (lFilter && !PassesClass(lDst, pClassId))) continue;
            // Without kParentDirect in the given type this object is not recognised among the
            // child's own destinations. With a class given, this object must be of that class too.
            if ((lType & kParentDirect) && lDst == this && (pClassId == -1 || Is(pClassId))) return true;
            if (lType & kParentRecursive) {
                KObject* lParent = AsObject(lDst);
                if (lParent && lSeen.insert(lParent).second) lPending.push_back(lParent);
            }
        }
        lType = kParentAll;
        if (lPending.empty()) break;
        lCurrent = lPending.back();
        lPending.pop_back();
    }
    return false;
}

HdlKObject KObject::Find(char const* pName, kObjectSetFindType pType, int pClassId) {
    if (!pName) return HdlKObject();
    // Searches the direct children only; the first match in connection order wins.
    for (int i = 0; i < GetSrcCount(); ++i) {
        KPlug* lSrc = GetSrc(i);
        if (pClassId != -1 && !PassesClass(lSrc, pClassId)) continue;
        KObject* lObject = AsObject(lSrc);
        if (!lObject) continue;
        char const* lName = pType == kObjectSetFindFullName ? lObject->GetObjectFullName() : lObject->GetObjectName();
        if (strcmp(lName, pName) == 0) return HdlKObject(lObject);
    }
    return HdlKObject();
}

bool KObject::HasConnection(KPlug::kDirection pDirection) {
    // Bit 0x1 asks for sources, bit 0x2 for destinations. Properties that have not been made yet
    // cannot be connected and are skipped.
    bool const lSrc = (pDirection & 0x1) != 0, lDst = (pDirection & 0x2) != 0;
    if ((lSrc && GetSrcCount() > 0) || (lDst && GetDstCount() > 0)) return true;
    for (int i = 0; i < GetPropertyCount(); ++i) {
        KProperty* const lProperty = GetPropertyEntry(i);
        if (!IsUnmadeEntry(lProperty) &&
            ((lSrc && lProperty->GetSrcCount() > 0) || (lDst && lProperty->GetDstCount() > 0)))
            return true;
    }
    return false;
}

void KObject::DisconnectAll() {
    // A partner may destroy this object on the way: not before the walks end.
    PostponedDestroyBegin();
    // The walk below is over the list's own entries: a connected built-in
    // is put there first.
    // Only a made one can be connected: the stand-ins are passed over unread.
    size_t const lMade = mRare ? std::min<size_t>(mBuiltInPrefix, mRare->mBuiltIns.size()) : 0;
    for (size_t i = 0; i < lMade; ++i) {
        KProperty* const lProperty = mRare->mBuiltIns[i];
        if (lProperty && (lProperty->GetSrcCount() > 0 || lProperty->GetDstCount() > 0)) {
            ExpandBuiltIns();
            break;
        }
    }
    for (size_t i = mProperties.size(); i-- > 0;) {
        // Most properties are connected to nothing: nothing to walk. They
        // are passed over in one tight run, down to the next one that is
        // (an index beyond the list, shortened meanwhile, is passed too).
        KProperty* const* const lList = mProperties.data();
        // Cut to the present length because the disconnects of the last round may have shortened
        // the list: with i at 9 and 4 entries left the search goes on from the fourth.
        size_t lAt = std::min(i + 1, mProperties.size());
        while (lAt > 0 && (IsUnmadeEntry(lList[lAt - 1]) ||
                           (lList[lAt - 1]->GetSrcCount() == 0 && lList[lAt - 1]->GetDstCount() == 0)))
            --lAt;
        if (lAt == 0) break;
        i = lAt - 1;
        KProperty* lProperty = mProperties[i];
        // A reference property dies when it loses a property destination;
        // it must outlive its own disconnect loop.
        lProperty->PostponedDestroyBegin();
        lProperty->DisconnectAllSrc();
        lProperty->DisconnectAllDst();
        lProperty->PostponedDestroyEnd();
    }
    DisconnectAllSrc();
    for (int i = GetDstCount(); i-- > 0;) {
        // One disconnect may take further destinations along, so the index is checked against the
        // present count.
        if (i >= GetDstCount()) continue;
        // The entity connection is kept, so the entity can still be notified during the rest of
        // Destruct.
        if (!mEntity.IsNull() && GetDstHdl(i) == static_cast<HdlKPlug const&>(mEntity)) continue;
        DisconnectDstAt(i);
    }
    PostponedDestroyEnd();  // may delete this object
}

// ---- Notifications -------------------------------------------------------------

bool KObject::IsInReplace(KPlug* pPlug, KPlug* pOther) {
    if (!mRare) return false;
    // The pair matches either way round, since a disconnect can be reported from either end.
    for (KReplaceActionInfo const& lInfo : mRare->mReplaces)
        if ((lInfo.mPlug == pPlug && lInfo.mOtherPlug == pOther) || (lInfo.mPlug == pOther && lInfo.mOtherPlug == pPlug))
            return true;
    return false;
}

bool KObject::IsInState(kPlugState pState) {
    // The default state means being connected to nothing: no sources, no destination but the live
    // entity, and no property with a connection.
    if (pState != kPlugStateDefault || GetSrcCount() > 0) return false;
    int const lDst = GetDstCount();
    if (lDst > 1) return false;
    if (lDst == 1 && !(mEntity.IsAlive() && GetDstHdl(0) == static_cast<HdlKPlug const&>(mEntity))) return false;
    for (int i = 0; i < GetPropertyCount(); ++i) {
        KProperty* const lProperty = GetPropertyEntry(i);
        if (!IsUnmadeEntry(lProperty) && (lProperty->GetSrcCount() > 0 || lProperty->GetDstCount() > 0)) return false;
    }
    return true;
}

bool KObject::PlugDataNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, void* pData,
                             void* pOldData, int pParam) {
    // The entity hears of the change before the destinations that KPlug serves. The hook's answer
    // is not used here, unlike in PlugNotify.
    if (gEntityHooks && gEntityHooks->mEntityPlugDataNotify) {
        if (KObject* lEntity = GetEntityObject())
            gEntityHooks->mEntityPlugDataNotify(lEntity, pCallstack, pAction, pPlug, pData, pOldData, pParam);
    }
    return KPlug::PlugDataNotify(pCallstack, pAction, pPlug, pData, pOldData, pParam);
}

bool KObject::PlugStateNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, void* pData,
                              void* pOldData, int pParam) {
    if (gEntityHooks && gEntityHooks->mEntityPlugStateNotify) {
        if (KObject* lEntity = GetEntityObject())
            gEntityHooks->mEntityPlugStateNotify(lEntity, pCallstack, pAction, pPlug, pData, pOldData, pParam);
    }
    return KPlug::PlugStateNotify(pCallstack, pAction, pPlug, pData, pOldData, pParam);
}

namespace {

kObjectListEvent ListEventOf(kPlugAction pAction) {
    // Source and destination actions give the same list event; PlugNotify decides whether it
    // concerns the children or the parents.
    switch (pAction) {
        case kPlugSrcConnectBegin:
        case kPlugDstConnectBegin: return kObjectListAddBegin;
        case kPlugSrcConnected:
        case kPlugDstConnected: return kObjectListAdded;
        case kPlugSrcDisconnectBegin:
        case kPlugDstDisconnectBegin: return kObjectListRemoveBegin;
        case kPlugSrcDisconnected:
        case kPlugDstDisconnected: return kObjectListRemoved;
        default: return kObjectListNone;
    }
}

}  // namespace

bool KObject::PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex, KPlug* pOther,
                         kConnectionType pType, KPlug* pThird) {
    // Replacements under way are recorded before anything else, so that IsInReplace is right for
    // the rest of this call and for the notifications until the matching end.
    if (pAction == kPlugReplaceSrcSideBegin || pAction == kPlugReplaceDstSideBegin) {
        Rare().mReplaces.push_back({pPlug, pOther, pThird, pAction == kPlugReplaceSrcSideBegin});
    } else if ((pAction == kPlugReplaceSrcSideEnd || pAction == kPlugReplaceDstSideEnd) && mRare) {
        bool const lSrcSide = pAction == kPlugReplaceSrcSideEnd;
        std::vector<KReplaceActionInfo>& lReplaces = mRare->mReplaces;
        for (size_t i = 0; i < lReplaces.size(); ++i) {
            if (lReplaces[i].mPlug == pPlug && lReplaces[i].mOtherPlug == pOther && lReplaces[i].mSrcSide == lSrcSide) {
                // Removes a single record: when the same pair was begun twice, it counts as in
                // replacement until the second end.
                lReplaces.erase(lReplaces.begin() + static_cast<long>(i));
                break;
            }
        }
    }

    bool lResult = true;
    bool const lChildSide = pAction == kPlugSrcConnectBegin || pAction == kPlugSrcConnected ||
                            pAction == kPlugSrcDisconnectBegin || pAction == kPlugSrcDisconnected;
    bool const lParentSide = pAction == kPlugDstConnectBegin || pAction == kPlugDstConnected ||
                             pAction == kPlugDstDisconnectBegin || pAction == kPlugDstDisconnected;
    if (KObject* lOther = AsObject(pOther)) {
        HdlKObject const lOtherHdl(lOther);
        kObjectListEvent const lEvent = ListEventOf(pAction);
        // Connections of this object itself change its child or parent list. For an owned plug,
        // such as a property, only new or lost sources are reported, as tree events.
        if (pPlug == this) {
            if (lChildSide) {
                // The answer of the tree notification is not used here; the one of
                // ChildrenListNotify decides whether the notification goes on.
                ObjectTreeNotify(this, lEvent, lOtherHdl, pIndex);
                lResult = ChildrenListNotify(lEvent, lOtherHdl, pIndex);
            } else if (lParentSide) {
                lResult = ParentListNotify(lEvent, lOtherHdl, pIndex);
            }
        } else if (lChildSide) {
            if (!(pAction == kPlugSrcDisconnected && GetObjectStatusFlag(kObjectStatusDestructing)))
                lResult = ObjectTreeNotify(pPlug, lEvent, lOtherHdl, pIndex);
        }
    } else {
        // A reference property about to lose a destination that is itself a property is destroyed,
        // unless the two are being replaced, when the loss is only one step of the exchange. A
        // reference property without an owner object is not destroyed, and its notification is
        // passed on as usual.
        if (pAction == kPlugDstDisconnectBegin && pPlug && pPlug != this && pPlug->Is(KProperty::StaticClassId()) &&
            pOther && pOther->Is(KProperty::StaticClassId()) &&
            static_cast<KProperty*>(pPlug)->IsReferenceProperty() && !IsInReplace(pPlug, pOther)) {
            KProperty* lProperty = static_cast<KProperty*>(pPlug);
            if (KObject* lOwner = lProperty->GetOwnerObject()) {
                lOwner->PropertyDestroy(lProperty);
                // The notified property may be gone: nothing more to pass on.
                return true;
            }
        } else if (pAction == kPlugChangeBegin || pAction == kPlugChangeEnd) {
            lResult = ObjectTreeNotify(pPlug, pAction == kPlugChangeBegin ? kObjectListChangeBegin : kObjectListChangeEnd,
                                       HdlNull, pIndex);
        }
    }
    // The hook can stop the notification: when it answers false, KPlug::PlugNotify is not called
    // and false goes back to the caller.
    if (lResult && gEntityHooks && gEntityHooks->mEntityPlugNotify) {
        if (KObject* lEntity = GetEntityObject())
            lResult = gEntityHooks->mEntityPlugNotify(lEntity, pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird);
    }
    if (lResult) lResult = KPlug::PlugNotify(pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird);
    return lResult;
}

bool KObject::EntityNotify(kEntityEventType pEvent, HdlKObject const& pObject, char const* pText, int pValue) {
    // A destruct event is first announced as a plug state change, then, like the other events, to
    // the hook and last to the destinations.
    if (pEvent == kEntityEventDestruct) PlugStateNotify(nullptr, kPlugDestruct, this, nullptr, nullptr, 0);
    if (gEntityHooks && gEntityHooks->mEntityNotify) {
        if (KObject* lEntity = GetEntityObject())
            gEntityHooks->mEntityNotify(lEntity, SelfHdl(), pEvent, pObject, pText, pValue);
    }
    // No handle is made for nobody: most objects end with no destinations.
    if (GetDstCount() == 0) return true;
    HdlKObject const lSelf = SelfHdl();
    // The count is read anew each round because a notified object may change the connections.
    // pValue reaches the hook only.
    for (int i = 0; i < GetDstCount(); ++i) {
        if (KObject* lSet = AsObject(GetDst(i))) lSet->ObjectSetNotify(pEvent, lSelf, pObject, pText);
    }
    return true;
}

bool KObject::ObjectSetNotify(kEntityEventType, HdlKObject const&, HdlKObject const&, char const*) { return false; }

void KObject::ObjectTransactionBegin() { EntityNotify(kEntityEventTransactionBegin, HdlNull, nullptr, -1); }
void KObject::ObjectTransactionEnd() { EntityNotify(kEntityEventTransactionEnd, HdlNull, nullptr, -1); }
KObject* KObject::ObjectClone(char const*, bool, bool) { return nullptr; }

bool KObject::ListNotify(KObject*, kObjectListEvent, HdlKObject const&, int) { return true; }

bool KObject::ObjectTreeNotify(KPlug* pPlug, kObjectListEvent pEvent, HdlKObject const& pOther, int) {
    // Callbacks hear events of the object itself; those of its properties arrive here with another
    // plug and are not passed to them.
    if (pPlug == this && mCallbacks) {
        KObjectTreeEvent lEvent;
        lEvent.mPlug = pPlug;
        lEvent.mObject = SelfHdl();
        // A partner that is already gone is reported as an empty handle.
        lEvent.mOther = pOther.IsAlive() ? pOther : HdlKObject();
        lEvent.mEvent = pEvent;
        mCallbacks->Call(nullptr, &lEvent);
    }
    return true;
}

bool KObject::ChildrenListNotify(kObjectListEvent pEvent, HdlKObject const& pChild, int pIndex) {
    switch (pEvent) {
        case kObjectListAddBegin: EntityNotify(kEntityEventChildConnectBegin, pChild, nullptr, -1); break;
        case kObjectListRemoveBegin:
            if (pChild.IsAlive()) EntityNotify(kEntityEventChildDisconnectBegin, pChild, nullptr, -1);
            break;
        case kObjectListAdded: {
            EntityNotify(kEntityEventChildConnected, pChild, nullptr, pIndex);
            KObject* lChild = AsObject(pChild.HdlKPlug::Get());
            int const lClassId = lChild ? lChild->GetPrefixClassId() : -1;
            // Applies only to a child that takes part in prefix inheritance, has an original
            // prefix and is, like this object, of the prefix class.
            if (lChild && lClassId != -1 && *lChild->GetObjectOriginalPrefixName() && PassesClass(this, lClassId) &&
                PassesClass(lChild, lClassId)) {
                // The prefix chain of this object and its prefix parents, top first.
                std::vector<KObject*> lChain;
                std::unordered_set<KObject*> lSeen;
                for (KObject* lObject = this; lObject && lSeen.insert(lObject).second;
                     lObject = lObject->GetPrefixParent())
                    lChain.push_back(lObject);
                KString lParentPrefixes;
                for (size_t i = lChain.size(); i-- > 0;)
                    lParentPrefixes = ConcatPrefixes(lParentPrefixes, lChain[i]->GetObjectOriginalPrefixName());
                KString lUnique;
                // With the original prefix "A" here and "A:B" on the child this gives "B", so the
                // child's full prefix reads "A:B" and not "A:A:B".
                ExtractUniqueChildPrefix(lParentPrefixes, KString(lChild->GetObjectOriginalPrefixName()), lUnique);
                lChild->SetObjectPrefixName(lUnique);
            }
            // Sent last, so that listeners find the child with its adjusted prefix.
            EntityNotify(kEntityEventChildListChanged, pChild, nullptr, pIndex);
            break;
        }
        case kObjectListRemoved:
            EntityNotify(kEntityEventChildDisconnected, pChild, nullptr, -1);
            EntityNotify(kEntityEventChildListChanged, pChild, nullptr, pIndex);
            break;
        default: break;
    }
    return true;
}

bool KObject::ParentListNotify(kObjectListEvent, HdlKObject const&, int) { return true; }
bool KObject::PropertyNotify(kObjectListEvent, KProperty*, bool, char const*) { return true; }

// ---- Callbacks -----------------------------------------------------------------

bool KObject::Register(ICallback* pCallback, KCallbackFunction pFunction) {
    if (!mCallbacks) mCallbacks = new RegisterEntryList;
    mCallbacks->Add(pCallback, pFunction, RegisterEntry::kMaskAll);
    return true;
}

bool KObject::Unregister(ICallback* pCallback, KCallbackFunction pFunction) {
    if (!mCallbacks) return true;
    mCallbacks->Remove(pCallback, pFunction);
    // The list goes with its last entry, so a null mCallbacks tells ObjectTreeNotify that nobody
    // listens.
    if (mCallbacks->GetCount() == 0) {
        delete mCallbacks;
        mCallbacks = nullptr;
    }
    return true;
}

// ---- Owned plugs ------------------------------------------------------------------

int KObject::GetOwnedPlugCount() { return GetPropertyCount(); }
KPlug* KObject::GetOwnedPlug(int pIndex) { return GetProperty(pIndex); }
// Every property an object declares passes here: KPlug's work, inline.
bool KObject::ConnectOwnedPlug(KPlug* pPlug) { return TakeOwnedPlug(pPlug); }
bool KObject::DisconnectOwnedPlug(KPlug* pPlug) { return KPlug::DisconnectOwnedPlug(pPlug); }

// ---- Evaluation states ---------------------------------------------------------------

KEvaluationState* KObject::NewState() const {
    // One zeroed block holds the header and, right behind it, the member data that mData points
    // to. It is raw memory: it must be released with ::operator delete, and no destructor runs for
    // what it holds.
    size_t const lBytes = sizeof(KEvaluationState) + static_cast<size_t>(GetStateSize()) + 8;
    void* lMemory = ::operator new(lBytes);
    memset(lMemory, 0, lBytes);
    KEvaluationState* lState = static_cast<KEvaluationState*>(lMemory);
    // Differs from the stamp of an evaluation unless that is -1 too, so the first request through
    // an evaluate info initialises the state.
    lState->mStamp = -1;
    lState->mData = reinterpret_cast<char*>(lState + 1);
    return lState;
}

int KObject::StateMemberAdd(KStateMember* pMember, int pSize, int& pEnd) {
    // Refuses negative sizes, members above 16777216 bytes and states above 268435456 bytes, which
    // keeps the sums below within int. The layout stays as it was and the answer is -1.
    if (pSize < 0 || pSize > (1 << 24) || GetStateSize() > (1 << 28)) {
        pEnd = GetStateSize() - 12;
        return -1;
    }
    KObjectRare& lRare = Rare();
    size_t const lOld = static_cast<size_t>(lRare.mStateSize);
    // The offset is aligned to 8, 4 or 2, whichever is the largest that divides the size; odd
    // sizes are not aligned. With an old size of 20 and a member of 8 bytes the offset is 24, the
    // new size 32 + 12 = 44 and pEnd 32. The next member starts behind those 12 bytes.
    size_t lOffset = lOld;
    if (pSize % 8 == 0)
        lOffset = AlignUp(lOld, 8);
    else if (pSize % 4 == 0)
        lOffset = AlignUp(lOld, 4);
    else if (pSize % 2 == 0)
        lOffset = AlignUp(lOld, 2);
    int const lNewSize = static_cast<int>(AlignUp(lOffset + static_cast<size_t>(pSize), 4) + 12);
    // Stored before the loop, because NewState sizes its block by the current state size.
    lRare.mStateSize = lNewSize;
    // States already made move to larger blocks, so pointers to them obtained earlier become
    // invalid. The old data is copied byte by byte and the new part is zero. The stamp is -1
    // again, so the next request through an evaluate info initialises the state anew.
    for (KEvaluationState*& lState : lRare.mStates) {
        KEvaluationState* lNew = NewState();
        memcpy(lNew->mData, lState->mData, lOld);
        ::operator delete(lState);
        lState = lNew;
    }
    if (pMember) pMember->mOffset = static_cast<int>(lOffset);
    pEnd = lNewSize - 12;
    return static_cast<int>(lOffset);
}

// Gives no space back: the offsets of the other members must not move.
bool KObject::StateMemberRemove(KStateMember*) { return true; }

KEvaluationState* KObject::GetEvaluationState(int pIndex) {
    if (pIndex < 0 || pIndex > kMaxStateIndex) return nullptr;
    // Makes the states below the index as well: asking for 3 on an object without states creates 0
    // to 3. Each is in the list before it is initialised, so an initialisation that asks for the
    // same index finds it instead of creating it again.
    while (GetEvaluationStateCount() <= pIndex) {
        KEvaluationState* lState = NewState();
        Rare().mStates.push_back(lState);
        EvaluationStateInit(lState, nullptr);
    }
    return mRare->mStates[static_cast<size_t>(pIndex)];
}

KEvaluationState* KObject::GetEvaluationState(KEvaluateInfo* pInfo, KStateMember* pMember) {
    // Members that do not use states share state 0, whatever the evaluation.
    if (!pMember || !pMember->mUseState) return GetEvaluationState(0);
    KEvaluateInfo* lInfo = pInfo ? pInfo : GetDisplayEvaluateInfo();
    KEvaluationState* lState = GetEvaluationState(lInfo->GetStateIndex());
    if (!lState) return nullptr;
    // A different stamp means the state was last prepared for another evaluation, so it is set up
    // again from the source state. Creating that source may grow the list, but lState stays valid
    // since the list holds pointers to separate blocks. An index out of range gives a null source.
    if (lState->mStamp != lInfo->GetStamp()) {
        KEvaluationState* lSource = GetEvaluationState(lInfo->GetSourceIndex());
        EvaluationStateInit(lState, lSource);
        lState->mStamp = lInfo->GetStamp();
    }
    return lState;
}

void KObject::ClearStates() {
    while (mRare && !mRare->mStates.empty()) {
        KEvaluationState* lState = mRare->mStates.back();
        // Called while the state is still in the list and its memory valid, so that an override
        // can release what the data refers to.
        EvaluationStateFree(lState);
        mRare->mStates.pop_back();
        ::operator delete(lState);
    }
}

// The base class has nothing to set up beyond the zeroed block; classes that keep data in their
// states override this pair.
bool KObject::EvaluationStateInit(KEvaluationState*, KEvaluationState*) { return true; }
bool KObject::EvaluationStateFree(KEvaluationState*) { return true; }
