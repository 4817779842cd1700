// KPWObject: an object that also answers the holder interface (IQuery 51)
// and carries one KPWObjectHolder.
#pragma once

#include "object/kobject.h"
#include "object/kpwobjectholder.h"

class KPWObject : public KObject, public IPWObjectHolder {
    KCLASSID_DECLARE(KPWObject)
    using KPlug::Is;

public:
    KPWObject();
    KPWObject(char const* pFullName, HdlKEntity pEntity);
    ~KPWObject() override;

    // 51 gives the holder face; every other id goes to KObject.
    void* IQuery(unsigned long pInterfaceId, int pParam) override;
    // Deletes the object without Destruct(): subclasses that own relations
    // release them in their destructors.
    void Destroy(int pLocal) override;
    KPWObjectHolder* GetPWHolder() override { return &mHolder; }

private:
    KPWObjectHolder mHolder;
};
