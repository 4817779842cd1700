// KObjectSet: an object whose members are its sources. Members are listed
// and removed by class: a class id of -1 or KPlug's selects all members, any
// other id the members that the class's filter accepts.
#pragma once

#include "object/kpwobject.h"

class KObjectList;

class KObjectSet : public KPWObject {
    KCLASSID_DECLARE(KObjectSet)
    using KPlug::Is;

public:
    KObjectSet();
    ~KObjectSet() override;

    // Disconnects every selected member, last first.
    void Remove(int pClassId);
    // The same for members whose class id is exactly the id (subclasses stay).
    void RemoveExactClassId(int pClassId);
    void Clear() { Remove(-1); }

    // Appends the handle of every selected member, first member first.
    void ListObjects(KObjectList& pList, int pClassId);
    void ListObjectsOfExactClassId(KObjectList& pList, int pClassId);
    // Connects every live object of the list as a member; dead handles are skipped.
    void AddObjectList(KObjectList& pList);

    // The plug whose connections are those of the class: the plug itself for
    // -1 and KPlug's id, else the sub-plug of the class's filter. Null for an
    // id without a class, so such an id selects nothing rather than everything.
    static KPlug* GetClassSelection(KPlug* pPlug, int pClassId);

private:
    void RemoveMembers(int pClassId, bool pExact);
    void ListMembers(KObjectList& pList, int pClassId, bool pExact);
};
