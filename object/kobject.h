// KObject: the named object of the object model. A plug with a name and a
// prefix, an owning entity, a world, selection state, owned properties,
// per-evaluation-state memory, callbacks and merge support.
//
// Children are the object's sources, parents its destinations; the owning
// entity is the destination the object joined when created inside it.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/strings/kstring.h"
#include "object/hdlkplug.h"
#include "object/iregister.h"
#include "object/kplug.h"

class KObject;
class KEntity;
class KProperty;
class KBuiltInProperties;
class KDataType;
class KWorld;
class KEvaluateInfo;
class KWorldState;
class KMergeInfo;
class IMergeManager;
class IApplyManager;
class RegisterEntryList;

// Weak object handles: same two words as HdlKPlug.
template <class T>
class HdlKObjectTemplate : public HdlKPlugTemplate<T> {
public:
    HdlKObjectTemplate() {}
    HdlKObjectTemplate(T* pObject) : HdlKPlugTemplate<T>(pObject) {}
    explicit HdlKObjectTemplate(HdlKPlug const& pHdl) : HdlKPlugTemplate<T>(pHdl) {}
};
typedef HdlKObjectTemplate<KObject> HdlKObject;
// The entity handle; KEntity may be incomplete where this is used, so the
// object model reads it as a plain plug handle.
typedef HdlKObjectTemplate<KEntity> HdlKEntity;

extern HdlKObject const HdlNull;
extern HdlKObject const NullHandle;

// Object flags; new objects start at 0x391F. Their meaning belongs to the
// subsystems that read them.
typedef uint32_t kObjectFlags;
enum { kObjectFlagsDefault = 0x391F };

// Object status flags.
typedef uint32_t kObjectStatusFlags;
// kObjectStatusDiesUnheard: the object goes with the whole of what holds it
// (a manager's teardown); properties whose end nobody could hear may then go
// without the removal protocol.
enum { kObjectStatusNone = 0, kObjectStatusDestructing = 0x8, kObjectStatusDiesUnheard = 0x10 };

// Entity events sent by objects (see KEntity for the full list).
typedef int kEntityEventType;
enum {
    kEntityEventDestruct = 1,
    kEntityEventChildConnected = 4,
    kEntityEventChildDisconnected = 5,
    kEntityEventSelected = 6,
    kEntityEventUnselected = 7,
    kEntityEventNameBegin = 8,
    kEntityEventPrefixBegin = 9,
    kEntityEventUniqueNameBegin = 10,
    kEntityEventUniquePrefixBegin = 11,
    kEntityEventNameEnd = 12,
    kEntityEventPrefixEnd = 13,
    kEntityEventUniqueNameEnd = 14,
    kEntityEventUniquePrefixEnd = 15,
    kEntityEventHardSelectOn = 16,
    kEntityEventHardSelectOff = 17,
    kEntityEventHardSelect = 18,
    kEntityEventActive = 19,
    kEntityEventInactive = 20,
    kEntityEventTransactionBegin = 23,
    kEntityEventTransactionEnd = 24,
    kEntityEventReselected = 25,
    kEntityEventChildConnectBegin = 28,
    kEntityEventChildDisconnectBegin = 29,
    kEntityEventChildListChanged = 31
};

// List events offered to ListNotify, ObjectTreeNotify, ChildrenListNotify
// and PropertyNotify.
enum kObjectListEvent {
    kObjectListClear = 0,
    kObjectListAddBegin = 1,
    kObjectListRemoveBegin = 2,
    kObjectListNone = 3,
    kObjectListAdded = 4,
    kObjectListRemoved = 5,
    kObjectListChangeBegin = 6,
    kObjectListChangeEnd = 7,
    kObjectListPropertyAddBegin = 8,
    kObjectListPropertyRemoveBegin = 9,
    kObjectListPropertyAdded = 11,
    kObjectListPropertyRemoved = 12
};

enum kObjectSetFindType { kObjectSetFindName = 0, kObjectSetFindFullName = 1 };

// Property type codes; names in kPropertyTypeNames (kproperty.h).
enum kPropertyType {
    kPropertyTypeUnknown = 0,
    kPropertyTypeInt = 1,
    kPropertyTypeBool = 2,
    kPropertyTypeFloat = 3,
    kPropertyTypeDouble = 4,
    kPropertyTypeCharPtr = 5,
    kPropertyTypeEnum = 6,
    kPropertyTypeTime = 7,
    kPropertyTypeString = 8,
    kPropertyTypeObject = 9,
    kPropertyTypeEvent = 10,
    kPropertyTypeStringList = 11,
    kPropertyTypeVector4D = 12,
    kPropertyTypeVector3D = 13,
    kPropertyTypeColorRGB = 14,
    kPropertyTypeColorRGBA = 15,
    kPropertyTypeAction = 16,
    kPropertyTypeReference = 17,
    kPropertyTypeVectorElement = 18,
    kPropertyTypeCount = 19
};

// One member of the per-state memory layout.
struct KStateMember {
    int mUseState;  // 0: the member lives in block 0 whatever the state
    int mSize;
    int mOffset;    // set by StateMemberAdd
};

// One per-state memory block: header, then (state size + 8) zeroed bytes,
// allocated together.
struct KEvaluationState {
    int mStamp;     // -1 while new
    char* mData;    // the data area right after the header
};

// What few objects use, made on first need: the soft class, the order of
// the last selection, the replaces under way, the per-state memory, the
// world and the names past the object's own (most objects of a scene are
// property sets that never get a name).
struct KObjectRare {
    KObjectRare() = default;
    KObjectRare(KObjectRare const&) = delete;
    KObjectRare& operator=(KObjectRare const&) = delete;
    ~KObjectRare() {
        delete mOriginalName;
        delete mPrefix;
        delete mOriginalPrefix;
        delete mFullNameCache;
    }
    KWorld* mWorld = nullptr;
    int mWorldIndex = -2;
    KString* mOriginalName = nullptr;
    KString* mPrefix = nullptr;
    KString* mOriginalPrefix = nullptr;
    KString* mFullNameCache = nullptr;
    // The built-in properties made so far, by slot; empty until one is.
    std::vector<KProperty*> mBuiltIns;
    KString mSoftClassName;
    int mSoftClassId = 0;
    int mSelectOrder = 0;
    int mStateSize = 0;
    std::vector<KReplaceActionInfo> mReplaces;
    std::vector<KEvaluationState*> mStates;
};

// Calls from an object into its owning entity. The entity class installs
// them; until then an object's owning entity can never be alive, so the
// object model treats every entity call as done.
struct KObjectEntityHooks {
    bool (*mEntityPlugNotify)(KObject* pEntity, KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug,
                              int pIndex, KPlug* pOther, kConnectionType pType, KPlug* pThird);
    bool (*mEntityPlugDataNotify)(KObject* pEntity, KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug,
                                  void* pData, void* pOldData, int pParam);
    bool (*mEntityPlugStateNotify)(KObject* pEntity, KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug,
                                   void* pData, void* pOldData, int pParam);
    bool (*mEntityNotify)(KObject* pEntity, HdlKObject pSource, kEntityEventType pEvent, HdlKObject const& pObject,
                          char const* pText, int pValue);
    void (*mSetFocus)(KObject* pEntity, HdlKObject const& pObject);
    HdlKObject (*mGetFocus)(KObject* pEntity);
    // Would mEntityPlugDataNotify reach any listener.
    bool (*mEntityHearsPlugData)(KObject* pEntity);
};
void KObject_SetEntityHooks(KObjectEntityHooks const* pHooks);
KObjectEntityHooks const* KObject_GetEntityHooks();

// Called with an object just before one of its properties leaves its list
// one at a time (not in the teardown of the object itself), so a layer
// above that counts on the object's first properties by position can act
// first. One hook; null for none.
using KPropertyLeaveHook = void (*)(KObject& pObject);
void KObject_SetPropertyLeaveHook(KPropertyLeaveHook pHook);

// The event record handed to an object's callbacks on changes of its tree.
class KObjectTreeEvent : public KEventBase {
public:
    enum { kTypeId = 0x52362 };
    KObjectTreeEvent() : KEventBase(kTypeId), mPlug(nullptr), mEvent(kObjectListClear) {}
    KPlug* mPlug;
    HdlKObject mObject;
    HdlKObject mOther;  // null when the other object is gone
    kObjectListEvent mEvent;
};

class KObject : public KPlug {
    KCLASSID_DECLARE(KObject)
    using KPlug::Is;

public:
    enum { kInterfaceId = 0x98ABD146 };
    enum kParentType { kParentDirect = 0x1, kParentRecursive = 0x2, kParentAll = 0x3, kParentNoSubPlug = 0x4 };
    enum kPropertiesTransferType : int { kTransferStatic = 0x1 };
    enum kMergePasses : int {
        kMergeStatic = 0x2,
        kMergeDestinations = 0x4,
        kMergeSources = 0x8,
        kMergeCleanup = 0x40
    };
    enum kRelation { kRelationSources = 1, kRelationDestinations = 2 };

    // Cycle guard for IsParentOf: the objects already being searched.
    struct KStackItem {
        KObject* mObject;
        KStackItem* mNext;
    };

    KObject();
    KObject(char const* pFullName, HdlKEntity pEntity);
    ~KObject() override;

    // ---- KPlug slots replaced
    void* IQuery(unsigned long pInterfaceId, int pParam) override;
    void Destroy(int pLocal) override;
    void Construct(KWorld* pWorld) override;
    void Destruct() override;
    // Destroy(0) for an object whose end nobody could hear: its class keeps
    // KObject's own destruction and announcements, and nothing is connected
    // to it, listens to it, holds a walk over it, owns it, or has it in an
    // entity, a world or a selection. Its properties then go as Destruct
    // takes them, and nothing else is announced, as nothing would hear it.
    // Any other object goes by Destroy(0).
    void DestroyUnheard();
    int GetClassGroupId() const override;
    char const* GetClassGroupName() const override;
    bool IsInReplace(KPlug* pPlug, KPlug* pOther) override;
    bool IsInState(kPlugState pState) override;
    bool PlugDataNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, void* pData, void* pOldData,
                        int pParam) override;
    bool PlugStateNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, void* pData, void* pOldData,
                         int pParam) override;
    bool PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex, KPlug* pOther,
                    kConnectionType pType, KPlug* pThird) override;
    int GetOwnedPlugCount() override;
    KPlug* GetOwnedPlug(int pIndex) override;
    bool ConnectOwnedPlug(KPlug* pPlug) override;
    bool DisconnectOwnedPlug(KPlug* pPlug) override;

    // ---- Virtual operations added by KObject, in slot order
    virtual void DestructProperties();
    virtual void DisconnectAll();
    virtual void EntitySet(HdlKEntity pEntity);
    virtual int GetPrefixClassId() const;
    virtual void SetObjectName(char const* pName);
    virtual char const* GetObjectName() const;
    virtual void SetObjectPrefixName(char const* pPrefix);
    virtual void SetObjectUniqueName(char const* pName);
    virtual void SetObjectUniquePrefixName(char const* pPrefix);
    virtual void SetObjectFullName(char const* pFullName);
    virtual void SetDirtyName(bool pRecurse);
    virtual bool EntityNotify(kEntityEventType pEvent, HdlKObject const& pObject, char const* pText, int pValue);
    virtual bool ObjectSetNotify(kEntityEventType pEvent, HdlKObject const& pSource, HdlKObject const& pObject,
                                 char const* pText);
    virtual void ObjectTransactionBegin();
    virtual void ObjectTransactionEnd();
    virtual KObject* ObjectClone(char const* pName, bool pCloneChildren, bool pCloneProperties);
    virtual void SetObjectActive(bool pActive);
    virtual bool SetSelectFlag(int pFlags);
    virtual bool ListNotify(KObject* pList, kObjectListEvent pEvent, HdlKObject const& pObject, int pIndex);
    virtual bool ObjectTreeNotify(KPlug* pPlug, kObjectListEvent pEvent, HdlKObject const& pOther, int pIndex);
    virtual bool ChildrenListNotify(kObjectListEvent pEvent, HdlKObject const& pChild, int pIndex);
    virtual bool ParentListNotify(kObjectListEvent pEvent, HdlKObject const& pParent, int pIndex);
    virtual bool PropertyNotify(kObjectListEvent pEvent, KProperty* pProperty, bool pDynamic, char const* pText);
    virtual bool EvaluationStateInit(KEvaluationState* pState, KEvaluationState* pSource);
    virtual bool EvaluationStateFree(KEvaluationState* pState);
    virtual KProperty* CreatePropertyFromType(char const* pName, kPropertyType pType, KDataType* pDataType,
                                              bool pAnimatable, bool pUser, KProperty* pReference);
    virtual int PropertyAddToList(KProperty* pProperty);
    virtual bool PropertyIndexRemoveFromList(int pIndex);
    virtual bool PropertyIndexDestroy(int pIndex);
    virtual void CleanUpPropertyBeforeRemove(KProperty* pProperty);
    virtual KProperty* AddUserReferenceProperty(KProperty* pTarget, char const* pName);
    virtual KProperty* CloneUserProperty(KProperty* pProperty);
    virtual void TransferPropertiesFrom(KObject& pOther, kPropertiesTransferType pType);
    virtual bool EditMergeConflicts(IMergeManager& pManager);
    virtual bool CanMergeOverNow(KObject& pOther, IMergeManager& pManager, KString* pReason);
    virtual bool MergeOver(KObject& pOther, kMergePasses pPasses, IApplyManager& pApply, KMergeInfo& pInfo);
    virtual bool MergeOverCustom(bool pFirst, IApplyManager& pApply, KMergeInfo& pInfo);
    virtual bool SubstituteRelation(kRelation pRelation, KObject& pThis, KObject& pOther, KMergeInfo& pInfo);
    virtual void MergeCleanup(IApplyManager& pApply);
    virtual bool IsMergeableSrc(KPlug* pPlug);
    virtual bool IsMergeable();
    virtual bool CustomConflict();

    // ---- Flags and state
    bool HasObjectFlags(kObjectFlags pFlags) const { return (mObjectFlags & pFlags) != 0; }
    bool HasAllObjectFlags(kObjectFlags pFlags) const { return (mObjectFlags & pFlags) == pFlags; }
    void EnableObjectFlags(kObjectFlags pFlags) { mObjectFlags |= pFlags; }
    void DisableObjectFlags(kObjectFlags pFlags) { mObjectFlags &= ~pFlags; }
    kObjectFlags GetObjectFlags() const { return mObjectFlags; }
    void SetObjectStatusFlag(kObjectStatusFlags pFlags, bool pValue);
    bool GetObjectStatusFlag(kObjectStatusFlags pFlags) const { return (mStatusFlags & pFlags) != 0; }
    void ClearObjectStatusFlags() { mStatusFlags = 0; }
    void SetSoftClassId(int pId, char const* pName);
    int GetSoftClassId() const { return mRare ? mRare->mSoftClassId : 0; }
    KString GetSoftClassName() const;
    bool GetFullSoftClassId() const { return GetClassId() != 0 || GetSoftClassId() != 0; }
    bool GetObjectActive() const { return mActive != 0; }
    static int GetComponentClassId();

    // ---- World (maintained by KWorld)
    KWorld* GetWorld() const { return mRare ? mRare->mWorld : nullptr; }
    int GetWorldIndex() const { return mRare ? mRare->mWorldIndex : -2; }
    void SetWorld(KWorld* pWorld) {
        if (pWorld || mRare) Rare().mWorld = pWorld;
    }
    void SetWorldIndex(int pIndex) {
        if (pIndex != -2 || mRare) Rare().mWorldIndex = pIndex;
    }
    void WorldDetach();

    // ---- Entity
    HdlKEntity const& GetEntity() const { return mEntity; }
    // The owning entity when alive, as an object.
    KObject* GetEntityObject() const;

    // ---- Selection and focus
    int GetSelectFlag() const { return mSelectFlags; }
    bool IsSelected() const { return (mSelectFlags & 0x1) != 0; }
    int GetSelectOrder() const { return mRare ? mRare->mSelectOrder : 0; }
    void HardSelect();
    void Focus();
    bool IsFocused() const;

    // ---- Names
    static KString MakeFullName(char const* pEntity, char const* pGroup, char const* pPrefix, char const* pName);
    static KString ConcatPrefixes(char const* pA, char const* pB);
    static bool ExtractNameParts(char const* pFullName, KString& pEntity, KString& pGroup, KString& pPrefix,
                                 KString& pName);
    static void MakeFullEntityName(KObject* pObject, KString& pName);
    static void ExtractUniqueChildPrefix(KString const& pParentPrefixes, KString const& pChildPrefix,
                                         KString& pResult);
    char const* GetObjectFullName();
    KString GetObjectFullPrefixName();
    KString GetObjectLabelName(bool pFull);
    KString GetObjectReferenceName() { return KString(GetObjectFullName()); }
    KString GetObjectEntityName() const;
    char const* GetObjectPrefixName() const;
    char const* GetObjectOriginalName() const;
    char const* GetObjectOriginalPrefixName() const;
    bool IsNameDirty() const { return mNameDirty != 0; }
    // The first object among the destinations of the prefix plug; null
    // without a prefix hierarchy.
    KObject* GetPrefixParent();

    // ---- Children and parents
    void ClearChildren();
    int ObjectFindIndex(HdlKObject const& pObject) const;
    bool IsPartOfEntity(HdlKEntity const& pEntity) const;
    bool IsOrphan() const;
    bool IsParentOf(HdlKObject const& pChild, kParentType pType, int pClassId, KStackItem* pStack = nullptr);
    HdlKObject Find(char const* pName, kObjectSetFindType pType, int pClassId = -1);
    bool HasConnection(KPlug::kDirection pDirection);
    void ObjectDetachParents();
    void ObjectDetachChildren();
    void ObjectDestroyChildren();
    // The plug that holds this object's connections of one class: the object
    // itself for -1 and KPlug's id, else the class's sub-plug.
    KPlug* GetClassPlug(int pClassId);

    // ---- Callbacks
    bool Register(ICallback* pCallback, KCallbackFunction pFunction);
    bool Unregister(ICallback* pCallback, KCallbackFunction pFunction);
    RegisterEntryList* GetCallbackList() const { return mCallbacks; }

    // ---- Properties
    int GetPropertyCount() const { return static_cast<int>(mBuiltInPrefix + mProperties.size()); }
    KProperty* GetProperty(int pIndex) const;
    int GetPropertyIndex(KProperty const* pProperty) const;
    KProperty* FindPropertyByName(char const* pName) const;
    bool PropertyRemoveFromList(KProperty* pProperty);
    bool PropertyDestroy(KProperty* pProperty);
    int GetUserPropertyCount() const;
    KProperty* GetUserProperty(int pIndex) const;
    bool RemoveUserProperty(int pIndex);
    bool RemoveUserProperty(KProperty* pProperty);
    void CloneUserProperties(KObject* pOther);
    int GetUserReferencePropertyIndexBasedOnOriginal(KProperty* pOriginal) const;
    KProperty* GetUserReferencePropertyBasedOnOriginal(KProperty* pOriginal) const;
    void TransferStaticPropertiesFrom(KObject& pOther);
    // Drops a property from the list without notifications; called by a
    // property's destructor so the list never holds a dead property.
    void PropertyForget(KProperty* pProperty);

    // ---- Built-in properties (kbuiltinproperties.h): listed from the start,
    // made when first asked for. Nothing here makes one unless it says so.
    KBuiltInProperties const* GetBuiltInProperties() const { return mBuiltInTable; }
    // Whether the entry at pIndex is a property object yet.
    bool IsPropertyMade(int pIndex) const;
    // The entry's name, without making it; null outside the list.
    char const* GetPropertyName(int pIndex) const;
    // The entry's flag word of KPropertyInfo::kFlags, without making it; 0
    // outside the list.
    int GetPropertyInfoFlags(int pIndex) const;
    // The entry's property when its info flags hold any of pFlags (made
    // for that); null otherwise.
    KProperty* GetPropertyWithFlag(int pIndex, int pFlags) const {
        return (GetPropertyInfoFlags(pIndex) & pFlags) ? GetProperty(pIndex) : nullptr;
    }
    // The list's entry as it stands: the property, or while a built-in is
    // not made its stand-in (IsUnmadeEntry), for a reader that resolves
    // stand-ins itself (SlotOfEntry). Null outside the list.
    KProperty* GetPropertyEntry(int pIndex) const {
        if (pIndex < 0 || pIndex >= GetPropertyCount()) return nullptr;
        size_t const lIndex = static_cast<size_t>(pIndex);
        if (lIndex >= mBuiltInPrefix) return mProperties[lIndex - mBuiltInPrefix];
        KProperty* const lMade = mRare && lIndex < mRare->mBuiltIns.size() ? mRare->mBuiltIns[lIndex] : nullptr;
        return lMade ? lMade : EntryOfSlot(pIndex);
    }
    // The built-in slot of the entry while it is not made; -1 otherwise.
    int GetUnmadeSlot(int pIndex) const;
    // The first entry of the name, -1 when none.
    int FindPropertyIndexByName(char const* pName) const;
    // The slot's property, made (in its entry's place) when it is not yet.
    KProperty* GetBuiltInProperty(int pSlot);
    // Null while it is not made; always null for a dynamic slot (one whose
    // table entry says kFlagDynamic), which once made is an entry of the
    // list as any dynamic property, found by its place or name.
    KProperty* FindBuiltInProperty(int pSlot) const;
    // Whether the slot's value is still the owner's: a static slot not made,
    // a dynamic one whose stand-in is listed.
    bool IsBuiltInUnmade(int pSlot) const;
    // How many entries the list starts with that are the table's slots in
    // order, held by no entry (0 once the list is its own throughout).
    int GetImplicitBuiltInCount() const { return static_cast<int>(mBuiltInPrefix); }
    // Whether a made built-in of that implicit part is named pName (the
    // unmade ones have their table names).
    bool IsMadeBuiltInNamed(char const* pName) const;
    // The slot's value through a buffer of the size its property's GetData
    // and SetData move (false, nothing moved, for another size). A write is
    // announced as the property's SetData announces it; the property is
    // made for that only when anything could hear.
    bool BuiltInGetData(int pSlot, void* pBuffer, int pSize);
    bool BuiltInSetData(int pSlot, void const* pBuffer, int pSize);
    // Could a value change of one of this object's properties be heard by
    // anyone but the property's own handlers: the owner chain's handlers or
    // an entity's listeners.
    bool HearsPropertyData() const;
    // The list's stand-ins for built-in slots not made yet (for the object
    // layer's own walks over the raw list).
    static bool IsUnmadeEntry(KProperty const* pEntry) { return (reinterpret_cast<uintptr_t>(pEntry) & 1u) != 0; }
    static int SlotOfEntry(KProperty const* pEntry) { return static_cast<int>(reinterpret_cast<uintptr_t>(pEntry) >> 1); }
    static KProperty* EntryOfSlot(int pSlot) {
        return reinterpret_cast<KProperty*>((static_cast<uintptr_t>(pSlot) << 1) | 1u);
    }

    // ---- Evaluation states
    int StateMemberAdd(KStateMember* pMember, int pSize, int& pEnd);
    bool StateMemberRemove(KStateMember* pMember);
    KEvaluationState* GetEvaluationState(int pIndex);
    KEvaluationState* GetEvaluationState(KEvaluateInfo* pInfo, KStateMember* pMember);
    int GetEvaluationStateCount() const { return mRare ? static_cast<int>(mRare->mStates.size()) : 0; }
    int GetStateSize() const { return mRare ? mRare->mStateSize : 0; }
    void ClearStates();

    // ---- Merging helpers
    void FillOldToNewSet(KMergeInfo& pInfo);

    // ---- Pending replaces
    int GetReplaceCount() const { return mRare ? static_cast<int>(mRare->mReplaces.size()) : 0; }

protected:
    // Room for pCount properties in the list, for a class that knows how
    // many it declares.
    void PropertyListReserve(int pCount);
    // A name made unique among the properties, counting "name", "name 0",
    // "name 1" ... as CreatePropertyFromType does.
    KString MakeUniquePropertyName(char const* pName) const;
    // Lists the table's slots after what is listed now, none made; once
    // per object.
    void BuiltInPropertiesDeclare(KBuiltInProperties const& pTable);
    // Deletes the built-in properties made: called by the declaring class's
    // destructor, while the object is still whole.
    void BuiltInPropertiesRelease();

private:
    KObject(KObject const&) = delete;
    KObject& operator=(KObject const&) = delete;

    void InitMembers();
    // Remembers KObject's own table of virtual operations (from a
    // constructor, where the object is a KObject still).
    void NoteOwnTable();
    // A state notification sent to this object reaches nobody else: its
    // class keeps KObject's, no handlers, no entity, no owner.
    bool PassesStateOnToNobody() const;
    // What DestroyUnheard asks of the object, apart from the walk held.
    bool EndHeardByNobody() const;
    // Does the object's class keep KObject's own steps of a property's
    // removal and its announcement.
    bool HasOwnPropertyTeardown() const;
    static void SetText(KString*& pField, char const* pText);
    static char const* TextOf(KString const* pField) { return pField ? pField->ToChars() : ""; }
    // One change of the name or the prefix, shared by the four setters: the
    // entity and plug announcements before and after, the stored text (and
    // the original text with pOriginal), the dirty mark.
    void ChangeNameText(bool pPrefix, bool pOriginal, kEntityEventType pBegin, kEntityEventType pEnd,
                        char const* pEventText, KString& pNew, bool pOldInChanged);
    KEvaluationState* NewState() const;
    bool MoveRelation(KPlug* pFrom, KPlug* pTo, bool pSources, KMergeInfo& pInfo);
    HdlKObject SelfHdl() const { return HdlKObject(HdlKPlug(GetHdl())); }
    KObjectRare& Rare();
    // The built-ins listed first stand in the list itself from here on.
    void ExpandBuiltIns();
    bool IsDynamicSlot(int pSlot) const;
    // Where the slot's stand-in is in mProperties; its size when nowhere.
    size_t FindStandIn(int pSlot) const;
    // Takes the entries [pFirst, pLast) off the list, without notifications.
    void EraseEntries(size_t pFirst, size_t pLast);

    // First, so it can take the plug's tail padding; the small fields last.
    uint32_t mBuiltInPrefix;
    HdlKEntity mEntity;
    KString* mName;
    RegisterEntryList* mCallbacks;
    KObjectRare* mRare;  // null until needed
    // A built-in slot not made yet stands in the list as (slot << 1) | 1.
    // While mBuiltInPrefix is not 0, the list starts with that many slots
    // of the table in order, held by no entry here (a made one is in the
    // rare block): most objects never change that part of their list.
    std::vector<KProperty*> mProperties;
    KBuiltInProperties const* mBuiltInTable;
    kObjectFlags mObjectFlags;
    kObjectStatusFlags mStatusFlags;
    int mSelectFlags;
    uint8_t mNameDirty;
    uint8_t mActive;
};

// Process-wide state.
int& GlobalSelectOrderId();
bool Object_GetProjectModified();
void Object_SetProjectModified(bool pModified);
