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

// Held off, as an object's is, while a walk over its lists is under way.
void KPWObject::Destroy(int) {
    if (StartDestroy()) delete this;
}
