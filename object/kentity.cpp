/*
 * Implements an object set that owns the unique names, the selection and the event traffic of its
 * members. Objects call into their owning entity through a table of hook functions, which is
 * installed before an entity is built. Connecting an object runs PlugNotify, which may refuse it,
 * and ChildrenListNotify, which keeps the object's owning-entity handle in step with the
 * connection. Events then pass through EntityNotify: outer entities first, then this entity's name
 * registry and selection, then its listeners. Callbacks may destroy objects or the entity itself,
 * so the longer walks hold handles and look the object up again after calling out.
 */
#include "object/kentity.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "kernel/strings/kuniquenameobjectlist.h"
#include "object/kpluglist.h"

namespace {

// Owning-entity chains longer than this are taken for a cycle.
int const kMaxEntityDepth = 4096;

// Number of outward EntityNotify calls now on the stack, shared by all entities; it is back at
// zero once the outermost event has been delivered.
int gBubbleDepth = 0;

// Holds the answer of KEntity_IsEnabled, and means nothing until gGlobalEntityEnableRead is true.
bool gGlobalEntityEnable = false;
bool gGlobalEntityEnableRead = false;

// Gives null both for null and for an object of another class, so lookup results can be passed in
// unchecked; the class id test is what makes the static cast valid.
KEntity* AsEntity(KObject* pObject) {
    return (pObject && pObject->Is(KEntity::StaticClassId())) ? static_cast<KEntity*>(pObject) : nullptr;
}

KObject* AsObject(KPlug* pPlug) {
    return (pPlug && pPlug->Is(KObject::StaticClassId())) ? static_cast<KObject*>(pPlug) : nullptr;
}

// Objects already visited by one tree walk, by handle, so a slot reused
// during the walk is a new object.
class KVisited {
public:
    // True only the first time an object is seen. The walks skip on false, which ends cycles and
    // keeps an object reachable by two paths from being handled twice.
    bool Insert(HdlKPlug const& pHdl) { return mSeen.insert(std::make_pair(pHdl.GetSlot(), pHdl.GetId())).second; }

private:
    std::set<std::pair<KHdlSlot*, int32_t>> mSeen;
};

// Pushes the objects among the plug's sources so that they pop first to last.
void PushSources(KPlug* pPlug, std::vector<HdlKObject>& pStack) {
    if (!pPlug) return;
    // Walks backwards because the stack pops from its end: sources A, B, C are pushed as C, B, A,
    // so A is handled first. With no sources the body never runs.
    for (int i = pPlug->GetSrcCount(); i-- > 0;) {
        if (KObject* lObject = AsObject(pPlug->GetSrc(i))) pStack.push_back(HdlKObject(lObject));
    }
}

// ---- Calls from objects into their owning entity

bool HookPlugNotify(KObject* pEntity, KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex,
                    KPlug* pOther, kConnectionType pType, KPlug* pThird) {
    KEntity* lEntity = AsEntity(pEntity);
    // An object without an entity gets true, the answer that refuses nothing.
    return lEntity ? lEntity->EntityPlugNotify(pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird) : true;
}

bool HookPlugDataNotify(KObject* pEntity, KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, void* pData,
                        void* pOldData, int pParam) {
    KEntity* lEntity = AsEntity(pEntity);
    return lEntity ? lEntity->EntityPlugDataNotify(pCallstack, pAction, pPlug, pData, pOldData, pParam) : true;
}

bool HookPlugStateNotify(KObject* pEntity, KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug,
                         void* pData, void* pOldData, int pParam) {
    KEntity* lEntity = AsEntity(pEntity);
    return lEntity ? lEntity->EntityPlugStateNotify(pCallstack, pAction, pPlug, pData, pOldData, pParam) : true;
}

bool HookEntityNotify(KObject* pEntity, HdlKObject pSource, kEntityEventType pEvent, HdlKObject const& pObject,
                      char const* pText, int pValue) {
    KEntity* lEntity = AsEntity(pEntity);
    return lEntity ? lEntity->EntityNotify(pSource, pEvent, pObject, pText, pValue) : true;
}

void HookSetFocus(KObject* pEntity, HdlKObject const& pObject) {
    if (KEntity* lEntity = AsEntity(pEntity)) lEntity->SetFocus(pObject);
}

HdlKObject HookGetFocus(KObject* pEntity) {
    KEntity* lEntity = AsEntity(pEntity);
    return lEntity ? lEntity->GetFocus() : HdlKObject();
}

bool HookHearsPlugData(KObject* pEntity) {
    KEntity* lEntity = AsEntity(pEntity);
    // Defaults to false, unlike the notification hooks: without an entity nobody listens for plug
    // data.
    return lEntity && lEntity->HearsPlugData();
}

void InstallEntityHooks() {
    // The entries are positional and must follow the field order of KObjectEntityHooks. As a local
    // static the table is ready on the first call, even one made from another file's static
    // initialiser; the address comparison turns repeated calls into no-ops.
    static KObjectEntityHooks const sHooks = {&HookPlugNotify, &HookPlugDataNotify, &HookPlugStateNotify,
                                              &HookEntityNotify, &HookSetFocus,       &HookGetFocus,
                                              &HookHearsPlugData};
    if (KObject_GetEntityHooks() != &sHooks) KObject_SetEntityHooks(&sHooks);
}

}  // namespace

KCLASSID_IMPLEMENT(KEntity, KObjectSet, "KEntity", -1)
KCLASSID_IMPLEMENT(KEntityList, KGenericObjectList, "KEntityList", -1)

// Objects reach their entity through the hooks; they are in place before
// the first entity exists, whatever the order of static initialisation.
[[maybe_unused]] static bool const sEntityHooksInstalled = (InstallEntityHooks(), true);

KEntity::KEntity() : mNames(new KUniqueNameObjectList(10, 64)), mSelection(nullptr) {
    // An entity built by a static initialiser elsewhere may come before this file's own
    // initialiser has run, so the hooks are ensured here too.
    InstallEntityHooks();
    mSelection = new KPlugList;
    // Accepts sources; they connect one-way, so selected objects record nothing.
    mSelection->SetPlugFlags((mSelection->GetPlugFlags() & ~7u) | 5u);
    mSelection->Construct(nullptr);
}

KEntity::~KEntity() {
    // Members leave while this is still an entity: each one gets its removal
    // event, its name leaves the registry and its owning-entity handle is
    // cleared, so nothing points at the entity once it is gone.
    DisconnectAllSrc();
    // Does nothing if Destruct has already dropped the list. A listener that asked for the
    // selection during the disconnection above would have had it rebuilt, and that new list is
    // released here.
    DropSelection();
    delete mNames;
    // The name methods test this pointer, so clearing it turns late calls into no-ops.
    mNames = nullptr;
}

void KEntity::Construct(KWorld* pWorld) { KObject::Construct(pWorld); }

void KEntity::Destruct() {
    DropSelection();
    KObject::Destruct();
}

// Clears the member before destroying the list, so code called back during the destruction finds
// null and not a dying list. Null also means stale: the next selection query rebuilds the list
// from the members' selected state.
void KEntity::DropSelection() {
    KPlugList* lSelection = mSelection;
    mSelection = nullptr;
    if (lSelection) lSelection->Destroy(0);
}

// Tests direct membership only: a member of a nested entity is not a member of the outer one. An
// object whose entity handle is empty or dead belongs to nobody.
bool KEntity::IsMember(KObject const* pObject) const {
    return pObject && pObject->GetEntity().IsAlive() && pObject->GetEntity() == GetHdl();
}

KEntity* KEntity::GetOuterEntity() const { return AsEntity(GetEntityObject()); }

// Climbs from this entity outwards, counting the entity itself. With A in B and B in C,
// A.IsInside(C) looks at A, B and C and gives true; a chain that reaches its top without a match
// gives false. Treating an overlong chain as inside makes PlugNotify refuse the join.
bool KEntity::IsInside(KEntity const* pEntity) const {
    KObject const* lAt = this;
    for (int lDepth = 0; lAt && lDepth < kMaxEntityDepth; ++lDepth) {
        if (lAt == pEntity) return true;
        lAt = lAt->GetEntityObject();
    }
    return lAt != nullptr;  // a chain too long to end counts as inside
}

// ---- Membership ---------------------------------------------------------------

bool KEntity::PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex, KPlug* pOther,
                         kConnectionType pType, KPlug* pThird) {
    // Only requests to connect a source to this very entity are vetted here, before the base class
    // sees them; returning false refuses the connection.
    if (pPlug == this && pAction == kPlugRequestSrc) {
        KObject* lOther = AsObject(pOther);
        // A member joins only once.
        if (lOther && IsMember(lOther)) return false;
        // An entity that holds this one (or is this one) cannot become its member.
        if (KEntity* lOtherEntity = AsEntity(lOther)) {
            if (IsInside(lOtherEntity)) return false;
        }
    }
    // Listeners hear an action only after the base class has let it through.
    if (!KObject::PlugNotify(pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird)) return false;
    return EntityPlugNotify(pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird);
}

bool KEntity::ChildrenListNotify(kObjectListEvent pEvent, HdlKObject const& pChild, int pIndex) {
    (void)pIndex;
    HdlKObject const lChild = pChild;  // the caller's handle may change under us
    switch (pEvent) {
        case kObjectListAddBegin: {
            KObject* lObject = lChild.Get();
            if (!lObject) return true;
            KObject* lOld = lObject->GetEntityObject();
            // The old entity must let go while the object still carries its handle. Its removal
            // event drops the name only for a current member, so setting the new handle first
            // would leave the name behind in the old registry.
            if (lOld && lOld != this) lOld->DisconnectSrc(lObject);
            // Looked up again because the disconnection may have destroyed the object. The handle
            // is set before the added event, which registers names only for objects that already
            // count as members.
            if ((lObject = lChild.Get()) != nullptr) lObject->EntitySet(GetEntityHdl());
            return true;
        }
        case kObjectListRemoveBegin:
            return IsMember(lChild.Get());
        case kObjectListAdded:
            EntityNotify(HdlKObject(this), kEntityEventAdded, lChild, nullptr, -1);
            return true;
        case kObjectListRemoved: {
            // Sent before the membership is cleared, since EntityNotify takes the name out only
            // while the object still belongs to this entity.
            EntityNotify(HdlKObject(this), kEntityEventRemoved, lChild, nullptr, -1);
            // Only a membership in this entity is cleared: the object may
            // already have joined another one.
            KObject* lObject = lChild.Get();
            if (lObject && lObject->GetEntity() == GetHdl()) lObject->EntitySet(HdlKEntity());
            return true;
        }
        default:
            return true;
    }
}

bool KEntity::RecursiveAdd(HdlKObject pObject) { return RecursiveEntityAddCheck(this, HdlKObject(), pObject); }

// Connects pObject and the objects below it to the entity, depth first with an explicit stack so
// that deep trees cannot exhaust the call stack. The result is true in every case, also for a null
// entity or a dead object.
bool RecursiveEntityAddCheck(KEntity* pEntity, HdlKObject pParent, HdlKObject pObject) {
    (void)pParent;
    if (!pEntity) return true;
    HdlKPlug const lEntityHdl(pEntity);
    KVisited lVisited;
    std::vector<HdlKObject> lStack(1, pObject);
    // Connecting raises events whose listeners may delete the entity, hence the check on every
    // round.
    while (!lStack.empty() && lEntityHdl.IsAlive()) {
        HdlKObject const lHdl = lStack.back();
        lStack.pop_back();
        KObject* lObject = lHdl.Get();
        if (!lObject || !lVisited.Insert(lHdl)) continue;
        // Already in the entity, directly or through nested entities.
        KObject* lAt = lObject->GetEntityObject();
        for (int lDepth = 0; lAt && lAt != pEntity && lDepth < kMaxEntityDepth; ++lDepth) lAt = lAt->GetEntityObject();
        // The sources of such an object are not pushed either, so the walk does not look below
        // anything that already belongs to the entity.
        if (lAt == pEntity) continue;
        // PlugNotify can refuse this, for instance when the object is an entity that holds
        // pEntity; the walk goes on to its sources regardless.
        pEntity->ConnectSrc(lObject, kConnectionNormal);
        // The object is looked up again because the connection may have destroyed it. Only object
        // sets are searched further.
        if ((lObject = lHdl.Get()) != nullptr && lObject->Is(KObjectSet::StaticClassId())) PushSources(lObject, lStack);
    }
    return true;
}

// Takes pObject and the objects below it out of this entity; false only when pObject is already
// dead at the start. Unlike the adding walk, it also passes through objects that are not members,
// to reach members beneath them.
bool KEntity::RecursiveRemove(HdlKObject pObject) {
    if (!pObject.IsAlive()) return false;
    HdlKPlug const lSelf(this);
    KVisited lVisited;
    std::vector<HdlKObject> lStack(1, pObject);
    while (!lStack.empty() && lSelf.IsAlive()) {
        HdlKObject const lHdl = lStack.back();
        lStack.pop_back();
        KObject* lObject = lHdl.Get();
        if (!lObject || !lVisited.Insert(lHdl)) continue;
        // Compares direct ownership, so an object held by a nested entity stays where it is.
        if (lObject->GetEntity() == GetHdl()) DisconnectSrc(lObject);
        if ((lObject = lHdl.Get()) != nullptr && lObject->Is(KObjectSet::StaticClassId())) PushSources(lObject, lStack);
    }
    return true;
}

// ---- Listeners -----------------------------------------------------------------

bool KEntity::EntityRegister(ICallback* pCallback, KCallbackFunction pFunction) {
    // The list reports success as 0, which becomes true here and in the other register and
    // unregister methods. Each pair below serves a list of its own: entity events, plug
    // connections, plug data and plug state.
    return mEntityListeners.Add(pCallback, pFunction, RegisterEntry::kMaskAll) == 0;
}
bool KEntity::EntityUnregister(ICallback* pCallback, KCallbackFunction pFunction) {
    return mEntityListeners.Remove(pCallback, pFunction) == 0;
}
bool KEntity::EntityPlugNotifyRegister(ICallback* pCallback, KCallbackFunction pFunction) {
    return mPlugListeners.Add(pCallback, pFunction, RegisterEntry::kMaskAll) == 0;
}
bool KEntity::EntityPlugNotifyUnregister(ICallback* pCallback, KCallbackFunction pFunction) {
    return mPlugListeners.Remove(pCallback, pFunction) == 0;
}
bool KEntity::EntityPlugDataNotifyRegister(ICallback* pCallback, KCallbackFunction pFunction) {
    return mPlugDataListeners.Add(pCallback, pFunction, RegisterEntry::kMaskAll) == 0;
}
bool KEntity::EntityPlugDataNotifyUnregister(ICallback* pCallback, KCallbackFunction pFunction) {
    return mPlugDataListeners.Remove(pCallback, pFunction) == 0;
}
bool KEntity::EntityPlugStateNotifyRegister(ICallback* pCallback, KCallbackFunction pFunction) {
    return mPlugStateListeners.Add(pCallback, pFunction, RegisterEntry::kMaskAll) == 0;
}
bool KEntity::EntityPlugStateNotifyUnregister(ICallback* pCallback, KCallbackFunction pFunction) {
    return mPlugStateListeners.Remove(pCallback, pFunction) == 0;
}

// Picks out the destination-side actions, which are kept from plug listeners; source-side actions
// such as kPlugRequestSrc pass.
bool KEntity::IsPlugEventFiltered(kPlugAction pAction) {
    switch (pAction) {
        case kPlugRequestDst:
        case kPlugDstConnectBegin:
        case kPlugDstConnected:
        case kPlugDstDisconnectBegin:
        case kPlugDstDisconnected:
            return true;
        default:
            return false;
    }
}

bool KEntity::EntityPlugNotify(KPlugCallstack*, kPlugAction pAction, KPlug* pPlug, int pIndex, KPlug* pOther,
                               kConnectionType pType, KPlug* pThird) {
    // True is returned on every path, so listeners can watch an action but not veto it. With no
    // listeners the event is not even built.
    if (IsPlugEventFiltered(pAction) || mPlugListeners.GetCount() == 0) return true;
    KEntityPlugEvent lEvent;
    lEvent.mAction = pAction;
    lEvent.mPlug = pPlug;
    lEvent.mIndex = pIndex;
    lEvent.mOther = pOther;
    lEvent.mType = pType;
    lEvent.mThird = pThird;
    // The event lives on the stack and carries plain pointers, so a listener must not keep it
    // beyond the call.
    mPlugListeners.Call(nullptr, &lEvent);
    return true;
}

namespace {

// Data and state events carry the same fields under different type ids.
template <class TEvent>
void CallPlugValueListeners(RegisterEntryList& pListeners, kPlugAction pAction, KPlug* pPlug, void* pData,
                            void* pOldData, int pParam) {
    // TEvent decides which type id the listeners see; pParam travels in mValue.
    TEvent lEvent;
    lEvent.mAction = pAction;
    lEvent.mPlug = pPlug;
    lEvent.mValue = pParam;
    lEvent.mData = pData;
    lEvent.mOldData = pOldData;
    pListeners.Call(nullptr, &lEvent);
}

}  // namespace

bool KEntity::EntityPlugDataNotify(KPlugCallstack*, kPlugAction pAction, KPlug* pPlug, void* pData, void* pOldData,
                                   int pParam) {
    if (IsPlugEventFiltered(pAction) || mPlugDataListeners.GetCount() == 0) return true;
    CallPlugValueListeners<KEntityPlugDataEvent>(mPlugDataListeners, pAction, pPlug, pData, pOldData, pParam);
    return true;
}

bool KEntity::EntityPlugStateNotify(KPlugCallstack*, kPlugAction pAction, KPlug* pPlug, void* pData, void* pOldData,
                                    int pParam) {
    if (IsPlugEventFiltered(pAction) || mPlugStateListeners.GetCount() == 0) return true;
    CallPlugValueListeners<KEntityPlugStateEvent>(mPlugStateListeners, pAction, pPlug, pData, pOldData, pParam);
    return true;
}

void KEntity::CallEntityListeners(HdlKObject const& pSource, kEntityEventType pEvent, HdlKObject const& pObject,
                                  int pValue) {
    // Listeners receive source, object, kind and value. The text given to EntityNotify is not
    // passed on to them.
    if (mEntityListeners.GetCount() == 0) return;
    KEntityEvent lEvent;
    lEvent.mSource = pSource;
    lEvent.mObject = pObject;
    lEvent.mEvent = pEvent;
    lEvent.mValue = pValue;
    mEntityListeners.Call(nullptr, &lEvent);
}

// ---- Entity events ---------------------------------------------------------------

bool KEntity::EntityNotify(HdlKObject pSource, kEntityEventType pEvent, HdlKObject const& pObject, char const* pText,
                           int pValue) {
    // Copied because pObject may refer to a handle that changes while the outer entities and
    // listeners run.
    HdlKObject const lObjectHdl = pObject;
    HdlKPlug const lSelf(this);
    // The entities that hold this one hear it first. Cycles of entities are
    // refused when they would form; the depth guard only keeps a chain that
    // is too long from exhausting the stack.
    if (KEntity* lOuter = GetOuterEntity()) {
        if (gBubbleDepth < kMaxEntityDepth) {
            ++gBubbleDepth;
            lOuter->EntityNotify(pSource, pEvent, lObjectHdl, pText, pValue);
            --gBubbleDepth;
        }
        // A listener of an outer entity may have deleted this one, after which no member may be
        // touched.
        if (!lSelf.IsAlive()) return true;
    }

    // Resolved only now, since the outer entities may have destroyed or moved either object. Both
    // can be null, and IsMember then gives false.
    KObject* lSource = pSource.Get();
    KObject* lObject = lObjectHdl.Get();
    bool const lSourceOurs = IsMember(lSource);
    bool const lObjectOurs = IsMember(lObject);
    bool lCall = false;

    switch (pEvent) {
        case kEntityEventNone:
        case kEntityEventReselected:
            break;
        case kEntityEventDestruct:
            if (lSourceOurs) {
                // The disconnection sends the removal event, which the listeners hear.
                DisconnectSrc(lSource);
                return true;
            }
            // Covers objects of nested entities. With x in A and A in B, destroying x reaches B
            // first: x is not B's member but has a live entity, so B's listeners hear the
            // destruction. A then disconnects x, and its own listeners hear a removal.
            lCall = lSource && lSource->GetEntity().IsAlive();
            break;
        case kEntityEventAdded:
            lCall = true;
            // Class id -1 means the object has no prefix parent, so its name can be registered at
            // once. Others are registered when they are connected to a parent of their prefix
            // class.
            if (lObjectOurs && lObject->GetPrefixClassId() == -1) AddName(lObject);
            break;
        case kEntityEventRemoved:
            lCall = true;
            if (lObjectOurs) {
                int const lPrefixClassId = lObject->GetPrefixClassId();
                KPlug* lPrefixPlug =
                    lPrefixClassId != -1 ? KObjectSet::GetClassSelection(lObject, lPrefixClassId) : nullptr;
                // An object with a prefix class has a name to remove only if it is connected to
                // such a parent.
                if (lPrefixClassId == -1 || (lPrefixPlug && lPrefixPlug->GetDstCount() > 0)) RemoveName(lObject);
            }
            break;
        case kEntityEventChildConnected:
            lCall = true;
            if (lSourceOurs) {
                // The child's tree must join first: the renaming below registers names only for
                // members.
                RecursiveEntityAddCheck(this, pSource, lObjectHdl);
                lSource = pSource.Get();
                lObject = lObjectHdl.Get();
                if (lSource && lObject) {
                    int const lPrefixClassId = lObject->GetPrefixClassId();
                    // Connecting to a parent of the prefix class changes the full prefix of the
                    // child and of what hangs below it, so the names of that whole tree are
                    // registered.
                    if (lPrefixClassId != -1 && lSource->Is(lPrefixClassId)) RecursiveRenamed(lObject);
                }
            }
            break;
        case kEntityEventChildDisconnected:
            lCall = true;
            break;
        case kEntityEventSelected:
            lCall = true;
            // Without a list there is nothing to update; the next query rebuilds it from the
            // members' selected state.
            if (mSelection && lSource) mSelection->ConnectSrc(lSource, kConnectionNormal);
            break;
        case kEntityEventUnselected:
            lCall = true;
            // The whole list is dropped instead of taking out one object, and is rebuilt on
            // demand.
            DropSelection();
            break;
        case kEntityEventNameBegin:
            // The name must leave the registry before it changes, because RemoveName builds its
            // key from the current name. The matching end event registers the new one.
            if (lSourceOurs) EntityNotify(pSource, kEntityEventRemoveName, lObjectHdl, pText, pValue);
            lCall = true;
            break;
        case kEntityEventPrefixBegin:
            // Takes out the names of the whole tree, since the objects below carry this prefix in
            // their own full prefix.
            if (lSourceOurs) RecursiveRename(lSource);
            lCall = true;
            break;
        case kEntityEventNameEnd:
            if (lSourceOurs) EntityNotify(pSource, kEntityEventAddName, lObjectHdl, pText, -1);
            lCall = true;
            break;
        case kEntityEventPrefixEnd:
            if (lSourceOurs) RecursiveRenamed(lSource);
            lCall = true;
            break;
        case kEntityEventRemoveName:
            if (lSourceOurs) RemoveName(lSource);
            lCall = true;
            break;
        case kEntityEventAddName:
            if (lSourceOurs) AddName(lSource);
            lCall = true;
            break;
        case kEntityEventChildDisconnectBegin:
            if (lObjectOurs && lSource) {
                int const lPrefixClassId = lObject->GetPrefixClassId();
                // Done at the start of the disconnection, while the parent link that yields the
                // full prefix still exists; the counterpart of the renaming on connection.
                if (lPrefixClassId != -1 && lSource->Is(lPrefixClassId)) RecursiveRename(lObject);
            }
            lCall = true;
            break;
        case kEntityEventUniqueNameBegin:
        case kEntityEventUniqueNameEnd:
        case kEntityEventTransactionBegin:
        case kEntityEventTransactionEnd:
        case kEntityEventFocus:
        case kEntityEventChildListChanged:
            lCall = true;
            break;
        default:
            // Other kinds reach the listeners only when the source is a direct member.
            lCall = lSourceOurs;
            break;
    }

    if (lCall && lSelf.IsAlive()) CallEntityListeners(pSource, pEvent, lObjectHdl, pValue);
    return true;
}

void KEntity::ObjectTransactionBegin() {
    EntityNotify(HdlKObject(this), kEntityEventTransactionBegin, HdlNull, nullptr, -1);
}

void KEntity::ObjectTransactionEnd() {
    EntityNotify(HdlKObject(this), kEntityEventTransactionEnd, HdlNull, nullptr, -1);
}

bool KEntity::SetFocus(HdlKObject pObject) {
    // Stored before the event goes out, so a listener that asks for the focus gets the new object.
    mFocus = pObject;
    EntityNotify(pObject, kEntityEventFocus, HdlNull, nullptr, -1);
    return true;
}

// ---- Names -----------------------------------------------------------------------

bool KEntity::AddName(KObject* pObject) {
    if (!pObject || !mNames) return false;
    HdlKObject const lHdl(pObject);
    // Lets FindObjectByName check a plain registry pointer against a live handle. Assigning also
    // replaces a stale entry if the address has been reused.
    mNamedObjects[pObject] = lHdl;
    KString lEntityName;
    KObject::MakeFullEntityName(this, lEntityName);

    // The prefix is made unique before the name, because the name's key below contains the
    // resulting full prefix.
    KString const lOriginalPrefix(pObject->GetObjectOriginalPrefixName());
    if (!lOriginalPrefix.IsEmpty()) {
        KString lContext;
        int const lPrefixClassId = pObject->GetPrefixClassId();
        if (lPrefixClassId != -1) {
            // The context is the full prefix of the parent, the first destination of the
            // prefix-class plug; without a parent it stays empty.
            KPlug* lPrefixPlug = KObjectSet::GetClassSelection(pObject, lPrefixClassId);
            if (KObject* lParent = AsObject(lPrefixPlug ? lPrefixPlug->GetDst(0) : nullptr))
                lContext = lParent->GetObjectFullPrefixName();
        }
        KString lKey(lEntityName);
        lKey += ":";
        lKey += KObject::ConcatPrefixes(lContext.ToChars(), lOriginalPrefix.ToChars());
        if (char const* lStored = mNames->AddObject(lKey.ToChars(), pObject)) {
            // The unique prefix is what follows the entity name, its ":", the
            // context prefix and the ":" after that.
            KString const lStoredKey(lStored);
            // Traced with entity name E, context A and stored key E:A:B1: the position goes to 1,
            // past the colon to 2, past A to 3, past the colon to 4, and the rest is B1. With an
            // empty context, E:B1 stops at 2 and gives B1 too. The minimum calls keep the position
            // within the key.
            unsigned int const lLength = lStoredKey.GetLen();
            unsigned int lAt = std::min(lEntityName.GetLen(), lLength);
            if (lAt < lLength && lStoredKey[lAt] == ':') ++lAt;
            lAt = std::min(lAt + lContext.GetLen(), lLength);
            if (lAt < lLength && lStoredKey[lAt] == ':') ++lAt;
            pObject->SetObjectUniquePrefixName(lStoredKey.Mid(lAt).ToChars());
            // Setting the prefix may call out, so both the object and the registry are checked
            // before going on.
            if (!(pObject = lHdl.Get()) || !mNames) return false;
        }
    }

    // Built from the original name, not the unique one, so each registration starts from the name
    // as first given.
    KString const lKey = KObject::MakeFullName(lEntityName.ToChars(), pObject->GetClassGroupName(),
                                               pObject->GetObjectFullPrefixName().ToChars(),
                                               pObject->GetObjectOriginalName());
    // The object already holds exactly this key, so it is not entered again.
    if (mNames->GetObjectByName(lKey.ToChars()) == pObject) return true;
    if (char const* lStored = mNames->AddObject(lKey.ToChars(), pObject)) {
        KString const lStoredKey(lStored);
        KString lEntity, lGroup, lPrefix, lName;
        // The stored key may differ from the requested one when that was taken; its name part
        // becomes the object's unique name.
        KObject::ExtractNameParts(lStoredKey.ToChars(), lEntity, lGroup, lPrefix, lName);
        pObject->SetObjectUniqueName(lName.ToChars());
    }
    return true;
}

bool KEntity::RemoveName(KObject* pObject) {
    if (!pObject || !mNames) return false;
    KString lEntityName;
    KObject::MakeFullEntityName(this, lEntityName);
    KString const lFullPrefix = pObject->GetObjectFullPrefixName();
    if (*pObject->GetObjectOriginalPrefixName()) {
        KString lKey(":");
        lKey += lFullPrefix;
        mNames->RemoveObject(lKey.ToChars(), pObject);
    }
    // Uses the current name, not the original one, because the registry may have stored a changed
    // name in AddName.
    KString const lKey = KObject::MakeFullName(lEntityName.ToChars(), pObject->GetClassGroupName(),
                                               lFullPrefix.ToChars(), pObject->GetObjectName());
    mNames->RemoveObject(lKey.ToChars(), pObject);
    // An object can be registered under a prefix key as well as a name key, so its handle is
    // dropped only when the registry holds no name for it any more.
    ForgetIfUnnamed(pObject);
    return true;
}

// Sends pEvent for pObject and for the objects whose prefix depends on it. The registry work
// happens in EntityNotify, so outer entities and listeners hear every step.
void KEntity::RenameTree(KObject* pObject, kEntityEventType pEvent) {
    if (!pObject) return;
    HdlKPlug const lSelf(this);
    KVisited lVisited;
    std::vector<HdlKObject> lStack(1, HdlKObject(pObject));
    while (!lStack.empty() && lSelf.IsAlive()) {
        HdlKObject const lHdl = lStack.back();
        lStack.pop_back();
        if (!lHdl.IsAlive() || !lVisited.Insert(lHdl)) continue;
        EntityNotify(lHdl, pEvent, HdlNull, "", -1);
        KObject* lObject = lHdl.Get();
        if (!lObject || !lObject->Is(KObjectSet::StaticClassId())) continue;
        int const lPrefixClassId = lObject->GetPrefixClassId();
        // Follows only prefix-class connections. A parent is handled before its children, which
        // matters when adding names: a child's key is built from its parent's finished prefix.
        if (lPrefixClassId != -1) PushSources(KObjectSet::GetClassSelection(lObject, lPrefixClassId), lStack);
    }
}

// First half of a rename: it only takes names out. RecursiveRenamed puts them back once the change
// is made.
bool KEntity::RecursiveRename(KObject* pObject) {
    RenameTree(pObject, kEntityEventRemoveName);
    return true;
}

bool KEntity::RecursiveRenamed(KObject* pObject) {
    RenameTree(pObject, kEntityEventAddName);
    return true;
}

KObject* KEntity::FindObjectByName(char const* pKey) {
    if (!mNames || !pKey) return nullptr;
    void const* lFound = mNames->GetObjectByName(pKey);
    if (!lFound) return nullptr;
    // The registry keeps plain pointers; only an object whose handle is
    // still alive is handed out.
    auto lIt = mNamedObjects.find(lFound);
    if (lIt == mNamedObjects.end()) return nullptr;
    KPlug* lPlug = lIt->second.Get();
    // The live object must also sit at the registered address; otherwise the caller gets null.
    return (lPlug && static_cast<void const*>(AsObject(lPlug)) == lFound) ? static_cast<KObject*>(lPlug) : nullptr;
}

void KEntity::ForgetIfUnnamed(KObject* pObject) {
    if (mNames && !mNames->GetNameByObject(pObject)) mNamedObjects.erase(pObject);
}

// ---- Selection -------------------------------------------------------------------

bool KEntity::RebuildSelection() {
    // An existing list is kept up to date by the selection events, so only a dropped one is
    // rebuilt.
    if (mSelection) return true;
    KPlugList* lSelection = new KPlugList;
    // Clears the lowest three flag bits and sets the first and third, leaving the rest alone: 0x0F
    // becomes 0x0D. Must stay the same as in the constructor.
    lSelection->SetPlugFlags((lSelection->GetPlugFlags() & ~7u) | 5u);
    lSelection->Construct(nullptr);
    mSelection = lSelection;
    // Connecting may call back and drop or replace the list. The comparison then ends the loop
    // before lSelection, by now destroyed, is used again.
    for (int i = 0; i < GetSrcCount() && mSelection == lSelection; ++i) {
        KObject* lMember = AsObject(GetSrc(i));
        if (lMember && lMember->IsSelected()) lSelection->ConnectSrc(lMember, kConnectionNormal);
    }
    return true;
}

int KEntity::ObjectGetSelectedCount(int pClassId) {
    RebuildSelection();
    // Can still be null if a callback dropped the list while it was being filled.
    if (!mSelection) return 0;
    KPlug* lPlug = KObjectSet::GetClassSelection(mSelection, pClassId);
    return lPlug ? lPlug->GetSrcCount() : 0;
}

HdlKObject KEntity::ObjectGetSelected(int pIndex, int pClassId) {
    RebuildSelection();
    if (!mSelection) return HdlKObject();
    // The index counts only selected objects of this class, matching ObjectGetSelectedCount for
    // the same class id.
    KPlug* lPlug = KObjectSet::GetClassSelection(mSelection, pClassId);
    KObject* lObject = AsObject(lPlug ? lPlug->GetSrc(pIndex) : nullptr);
    return lObject ? HdlKObject(lObject) : HdlKObject();
}

bool KEntity::ObjectSelectAll(bool pSelect, KObject* pExcept, kObjectFlags pFlags) {
    // The transaction events bracket the individual changes, so listeners can treat them as one.
    ObjectTransactionBegin();
    for (int i = 0; i < GetSrcCount(); ++i) {
        KObject* lMember = AsObject(GetSrc(i));
        if (!lMember || lMember == pExcept || lMember->HasObjectFlags(pFlags)) continue;
        lMember->SetSelectFlag(pSelect ? 3 : 0);
    }
    ObjectTransactionEnd();
    return true;
}

// ---- Cleanup -----------------------------------------------------------------------

bool KEntity::CleanupIfInState(kPlugState pState, KObject* pObject) {
    // True means the object was in the given state and has been told to destroy itself.
    if (!pObject || !pObject->IsInState(pState)) return false;
    pObject->Destroy(0);
    return true;
}

bool KEntity::CleanupIfInState(kPlugState pState, int pClassId) {
    HdlKPlug const lSelf(this);
    // Runs from the end, because destroying a member shortens the source list.
    int i = GetSrcCount() - 1;
    while (i >= 0 && lSelf.IsAlive()) {
        KObject* lMember = AsObject(GetSrc(i));
        if (lMember && lMember->Is(pClassId)) CleanupIfInState(pState, lMember);
        if (!lSelf.IsAlive()) break;
        // Destroying one member may take others with it. At index 7, a list shrunk to 5 gives
        // min(7, 5) - 1 = 4, its last entry; a list of 9 simply gives 6.
        i = std::min(i, GetSrcCount()) - 1;
    }
    return true;
}

// ---- Free functions -------------------------------------------------------------------

HdlKEntity KEntityCreate(char const* pFullName) {
    KEntity* lEntity = new KEntity;
    lEntity->SetObjectFullName(pFullName);
    return HdlKEntity(lEntity);
}

bool KEntity_IsEnabled() {
    // The first call settles the answer as true, and later calls return the stored value.
    if (!gGlobalEntityEnableRead) {
        gGlobalEntityEnableRead = true;
        gGlobalEntityEnable = true;
    }
    return gGlobalEntityEnable;
}

// Nothing to set up here: the hooks are installed by the static initialiser and by the entity
// constructor.
bool KEntity_Init() { return true; }
bool KEntity_Release() { return true; }

// The handle is created on first use, so it is available even during static initialisation, and it
// is returned by reference so that callers can assign it. The two functions below work the same
// way.
HdlKEntity& Global_GeneralEntity() {
    static HdlKEntity sEntity;
    return sEntity;
}
HdlKEntity& Global_SystemEntity() {
    static HdlKEntity sEntity;
    return sEntity;
}
HdlKEntity& Global_UserEntity() {
    static HdlKEntity sEntity;
    return sEntity;
}

// Keeps only a handle, so whoever gets it back should check that the entity is still alive.
void KEntity_SetUser(HdlKEntity pEntity) { Global_UserEntity() = pEntity; }
HdlKEntity KEntity_GetUser() { return Global_UserEntity(); }
