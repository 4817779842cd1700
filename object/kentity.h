// KEntity: an object set that owns its members. Every object that becomes
// one of its sources takes the entity as its owning entity and leaves the
// entity it belonged to before. The entity keeps the unique names of its
// objects, a selection list rebuilt on demand, a focus object, and passes
// the entity events and plug notifications of its objects to listeners.
// Entities nest: an entity that belongs to another passes every entity
// event to it first.
#pragma once

#include <unordered_map>

#include "object/iregister.h"
#include "object/kobjectlist.h"
#include "object/kobjectset.h"

class KUniqueNameObjectList;
class KPlugList;

// Entity event numbers beyond those objects name in kobject.h.
enum {
    kEntityEventNone = 0,
    kEntityEventAdded = 2,       // source: the entity, object: the new member
    kEntityEventRemoved = 3,     // source: the entity, object: the former member
    kEntityEventRemoveName = 26,
    kEntityEventAddName = 27,
    kEntityEventFocus = 30
};

// Listener records; they live on the notifying call's stack.
class KEntityEvent : public KEventBase {
public:
    enum { kTypeId = 0x3452626 };
    KEntityEvent() : KEventBase(kTypeId), mEvent(0), mValue(0) {}
    HdlKObject mSource;
    HdlKObject mObject;
    kEntityEventType mEvent;
    int mValue;
};

class KEntityPlugEvent : public KEventBase {
public:
    enum { kTypeId = 0x2823037 };
    KEntityPlugEvent()
        : KEventBase(kTypeId),
          mAction(kPlugRequestSrc),
          mPlug(nullptr),
          mIndex(-1),
          mOther(nullptr),
          mType(kConnectionNormal),
          mThird(nullptr) {}
    kPlugAction mAction;
    KPlug* mPlug;
    int mIndex;
    KPlug* mOther;
    kConnectionType mType;
    KPlug* mThird;
};

// The data and the state records share their fields.
class KEntityPlugValueEvent : public KEventBase {
public:
    KEntityPlugValueEvent(uint32_t pTypeId)
        : KEventBase(pTypeId), mAction(kPlugRequestSrc), mPlug(nullptr), mValue(0), mData(nullptr), mOldData(nullptr) {}
    kPlugAction mAction;
    KPlug* mPlug;
    int mValue;
    void* mData;
    void* mOldData;
};

class KEntityPlugDataEvent : public KEntityPlugValueEvent {
public:
    enum { kTypeId = 0x3459438 };
    KEntityPlugDataEvent() : KEntityPlugValueEvent(kTypeId) {}
};

class KEntityPlugStateEvent : public KEntityPlugValueEvent {
public:
    enum { kTypeId = 0x3469459 };
    KEntityPlugStateEvent() : KEntityPlugValueEvent(kTypeId) {}
};

class KEntity : public KObjectSet {
    KCLASSID_DECLARE(KEntity)
    using KPlug::Is;

public:
    KEntity();
    ~KEntity() override;

    void Construct(KWorld* pWorld) override;
    void Destruct() override;
    bool PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex, KPlug* pOther,
                    kConnectionType pType, KPlug* pThird) override;
    void ObjectTransactionBegin() override;
    void ObjectTransactionEnd() override;
    // Membership: accepts or refuses a change of the entity's sources.
    bool ChildrenListNotify(kObjectListEvent pEvent, HdlKObject const& pChild, int pIndex) override;

    // ---- Virtual operations added by KEntity, in slot order
    virtual bool EntityPlugStateNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, void* pData,
                                       void* pOldData, int pParam);
    virtual bool EntityPlugDataNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, void* pData,
                                      void* pOldData, int pParam);
    virtual bool EntityPlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex,
                                  KPlug* pOther, kConnectionType pType, KPlug* pThird);
    using KObject::EntityNotify;
    virtual bool EntityNotify(HdlKObject pSource, kEntityEventType pEvent, HdlKObject const& pObject,
                              char const* pText, int pValue);

    // ---- Focus
    bool SetFocus(HdlKObject pObject);
    HdlKObject GetFocus() const { return mFocus; }

    // ---- Membership through object trees
    bool RecursiveAdd(HdlKObject pObject);
    // False for a handle that is not alive.
    bool RecursiveRemove(HdlKObject pObject);

    // ---- Listeners; the member function is called with a null register.
    bool EntityRegister(ICallback* pCallback, KCallbackFunction pFunction);
    bool EntityUnregister(ICallback* pCallback, KCallbackFunction pFunction);
    bool EntityPlugNotifyRegister(ICallback* pCallback, KCallbackFunction pFunction);
    bool EntityPlugNotifyUnregister(ICallback* pCallback, KCallbackFunction pFunction);
    bool EntityPlugDataNotifyRegister(ICallback* pCallback, KCallbackFunction pFunction);
    // Would EntityPlugDataNotify reach a listener now.
    bool HearsPlugData() const { return mPlugDataListeners.GetCount() > 0; }
    bool EntityPlugDataNotifyUnregister(ICallback* pCallback, KCallbackFunction pFunction);
    bool EntityPlugStateNotifyRegister(ICallback* pCallback, KCallbackFunction pFunction);
    bool EntityPlugStateNotifyUnregister(ICallback* pCallback, KCallbackFunction pFunction);
    // Actions 1, 3, 5, 7 and 9 never reach the plug listeners.
    static bool IsPlugEventFiltered(kPlugAction pAction);

    // ---- Unique names
    bool RecursiveRename(KObject* pObject);
    bool RecursiveRenamed(KObject* pObject);
    bool AddName(KObject* pObject);
    bool RemoveName(KObject* pObject);
    // The object registered under the name key, null when none.
    KObject* FindObjectByName(char const* pKey);

    // ---- Selection
    bool RebuildSelection();
    int ObjectGetSelectedCount(int pClassId);
    // The null handle for an index outside the selection or a non-object.
    HdlKObject ObjectGetSelected(int pIndex, int pClassId);
    bool ObjectSelectAll(bool pSelect, KObject* pExcept, kObjectFlags pFlags);

    // ---- Cleanup: destroys members that are in the state.
    bool CleanupIfInState(kPlugState pState, KObject* pObject);
    bool CleanupIfInState(kPlugState pState, int pClassId);

    HdlKEntity GetEntityHdl() const { return HdlKEntity(GetHdl()); }
    // True when the object is alive and this entity is its owning entity.
    bool IsMember(KObject const* pObject) const;
    bool HasSelectionList() const { return mSelection != nullptr; }

    // The step of RecursiveAdd: the object and, for object sets, the objects
    // below it join the entity unless they are in it already.
    friend bool RecursiveEntityAddCheck(KEntity* pEntity, HdlKObject pParent, HdlKObject pObject);

private:
    void CallEntityListeners(HdlKObject const& pSource, kEntityEventType pEvent, HdlKObject const& pObject,
                             int pValue);
    // The owning entity when it is alive and an entity; null otherwise.
    KEntity* GetOuterEntity() const;
    // True when pEntity is this entity or one of the entities that hold it.
    bool IsInside(KEntity const* pEntity) const;
    void RenameTree(KObject* pObject, kEntityEventType pEvent);
    void DropSelection();
    void ForgetIfUnnamed(KObject* pObject);

    HdlKObject mFocus;
    RegisterEntryList mEntityListeners;
    RegisterEntryList mPlugListeners;
    RegisterEntryList mPlugDataListeners;
    RegisterEntryList mPlugStateListeners;
    KUniqueNameObjectList* mNames;
    // The handle of every object given to the registry, so a lookup never
    // hands out an object that is gone.
    std::unordered_map<void const*, HdlKPlug> mNamedObjects;
    KPlugList* mSelection;
};

bool RecursiveEntityAddCheck(KEntity* pEntity, HdlKObject pParent, HdlKObject pObject);

// The list of entity handles.
class KEntityList : public KObjectListTemplate<HdlKEntity> {
    KCLASSID_DECLARE(KEntityList)

public:
    KEntityList() {}
    ~KEntityList() override {}
};

// Creates an entity with the full name; it is not constructed into a world.
HdlKEntity KEntityCreate(char const* pFullName);

// The process-wide entity switch (always on) and the user entity.
bool KEntity_IsEnabled();
bool KEntity_Init();
bool KEntity_Release();
void KEntity_SetUser(HdlKEntity pEntity);
HdlKEntity KEntity_GetUser();
HdlKEntity& Global_GeneralEntity();
HdlKEntity& Global_SystemEntity();
HdlKEntity& Global_UserEntity();
