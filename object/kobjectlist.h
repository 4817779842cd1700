// Object lists: an object that holds an ordered list of weak object handles.
// It does not own what it lists: a destroyed object stays as a dead handle
// until Cleanup drops it. Every change is offered to the notify target (the
// list itself by default) through ListNotify, which can refuse additions,
// removals and clears.
#pragma once

#include "kernel/containers/karraytemplate.h"
#include "object/kobject.h"

class KGenericObjectList : public KObject {
    KCLASSID_DECLARE(KGenericObjectList)

public:
    KGenericObjectList();
    ~KGenericObjectList() override;

    // Handles, dead ones included.
    int GetCount() const { return mHandles.GetCount(); }

    // The handle at the index; the null handle for an index outside the list.
    HdlKObject const& InternalGet(int pIndex) const;
    // Event 1 (refusal: -1), append, event 4; the new index.
    int InternalAdd(HdlKObject const& pHandle);
    // Every handle of the other list through InternalAdd; the number accepted.
    int InternalAddList(KGenericObjectList& pList);
    // Before the index (past the end appends); the index used, or -1.
    int InternalInsertAt(int pIndex, HdlKObject const& pHandle);
    // Overwrites the handle at the index; -1 when refused or outside the list.
    int InternalSetAt(int pIndex, HdlKObject const& pHandle);
    // Event 2 (refusal: false), removal, then the result of event 5.
    bool InternalRemove(int pIndex);
    // The last entry equal to the handle, live or not; false when absent.
    bool InternalRemove(HdlKObject const& pHandle);

    // Event 0 (refusal stops); with pDestroy every live listed object is
    // destroyed, last first; then the list is emptied.
    void Clear(bool pDestroy);
    // Drops every dead handle without events; true when any was dropped.
    bool Cleanup();

    // First live handle whose object's full name equals the text.
    HdlKObject const& Find(char const* pFullName) const;
    int FindIndex(char const* pFullName) const;
    // First live entry equal to the handle.
    HdlKObject const& Find(HdlKObject const& pHandle) const;
    int FindIndex(HdlKObject const& pHandle) const;

    KObject* GetNotifyTarget() const { return mNotifyTarget; }
    // Null makes the list its own target again.
    void SetNotifyTarget(KObject* pTarget) { mNotifyTarget = pTarget ? pTarget : this; }

private:
    bool Notify(kObjectListEvent pEvent, HdlKObject const& pHandle, int pIndex);

    KArrayTemplate<HdlKObject> mHandles;
    KObject* mNotifyTarget;
};

// The typed face of a list over one handle type H (HdlKObject or the entity
// handle); H has the two words of HdlKObject.
template <class H>
class KObjectListTemplate : public KGenericObjectList {
public:
    KObjectListTemplate() {}

    virtual H operator[](int pIndex) { return H(static_cast<HdlKPlug const&>(InternalGet(pIndex))); }
    virtual int Add(H const& pHandle) { return InternalAdd(ToObjectHandle(pHandle)); }
    virtual int AddList(KGenericObjectList& pList) { return InternalAddList(pList); }
    virtual int InsertAt(int pIndex, H const& pHandle) { return InternalInsertAt(pIndex, ToObjectHandle(pHandle)); }
    virtual int SetAt(int pIndex, H const& pHandle) { return InternalSetAt(pIndex, ToObjectHandle(pHandle)); }
    virtual bool Remove(int pIndex) { return InternalRemove(pIndex); }
    virtual bool Remove(H const& pHandle) { return InternalRemove(ToObjectHandle(pHandle)); }

private:
    static HdlKObject ToObjectHandle(H const& pHandle) {
        return HdlKObject(static_cast<HdlKPlug const&>(pHandle));
    }
};

class KObjectList : public KObjectListTemplate<HdlKObject> {
    KCLASSID_DECLARE(KObjectList)

public:
    KObjectList() {}
    ~KObjectList() override {}
};

// Adds the root when it Is(classId), then walks its sources that are objects
// in source order, depth first. An object already on the path being walked
// is not entered again, so cycles end. The result carries no meaning.
bool ObjectListGet(KObject* pRoot, KObjectList& pList, int pClassId);
// The same, adding only objects of the class that are selected (flag 0x1).
bool SelectedObjectListGet(KObject* pRoot, KObjectList& pList, int pClassId);
