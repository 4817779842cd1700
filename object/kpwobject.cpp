#include "object/kpwobject.h"

KCLASSID_IMPLEMENT(KPWObject, KObject, "KPWObject", -1)

KPWObject::KPWObject() {}

KPWObject::KPWObject(char const* pFullName, HdlKEntity pEntity) : KObject(pFullName, pEntity) {}

KPWObject::~KPWObject() {
    // Destroy skips Destruct(), so the world must not keep this object.
    WorldDetach();
}

void* KPWObject::IQuery(unsigned long pInterfaceId, int pParam) {
    if (pInterfaceId == IPWObjectHolder::kInterfaceId) return static_cast<IPWObjectHolder*>(this);
    return KObject::IQuery(pInterfaceId, pParam);
}

void KPWObject::Destroy(int) { delete this; }
