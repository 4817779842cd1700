/*
 * Passes native file events to registered callbacks through one manager, created on demand.
 * Registering and unregistering both go through KVynObject_GetManager and so may create it;
 * KVynObject_GenerateEvent does not, and drops the event when there is none. Creation clears
 * gAllowNewInstance and nothing here sets it again, so once the manager is destroyed
 * KVynObject_GetManager returns null.
 */
#include "nativeio/kvynobjectmanager.h"

namespace vynsdk_400 {

KVynObjectManager* gVynObject_Manager = nullptr;
bool gAllowNewInstance = true;

KVynObjectEvent::~KVynObjectEvent() {}

KVynObjectManager::KVynObjectManager() {}

KVynObjectManager::~KVynObjectManager() {}

// The result leaves as void*, so each cast must pick the base that the caller will cast back to.
void* KVynObjectManager::IQuery(unsigned long pInterfaceId, int) {
    switch (pInterfaceId) {
        case 0:
        case 2: return static_cast<ICallback*>(this);
        case IRegister::kInterfaceId: return static_cast<IRegister*>(this);
        default: return nullptr;
    }
}

void KVynObjectManager::Destroy(int) { delete this; }

int KVynObjectManager::Register(int pEventType, ICallback* pCallback, KCallbackFunction pFunction, int) {
    // Any other event type is refused with 1 and nothing is recorded; 0 means success.
    if (static_cast<uint32_t>(pEventType) != kVynObjectEventType) return 1;
    // The caller's priority argument is ignored: entries all get kPriority.
    mEntries.Add(pCallback, pFunction, kPriority);
    return 0;
}

int KVynObjectManager::Unregister(int pEventType, ICallback* pCallback, KCallbackFunction pFunction) {
    if (static_cast<uint32_t>(pEventType) != kVynObjectEventType) return 1;
    mEntries.Remove(pCallback, pFunction);
    return 0;
}

void KVynObjectManager::GenerateEvent(IVynObject* pObject, int pCode) {
    // The event lives on the stack, so a callback must not keep its address after returning.
    KVynObjectEvent lEvent(pObject, pCode);
    mEntries.Call(static_cast<IRegister*>(this), &lEvent);
}

IKObject* KVynObject_GetManager() {
    if (!gVynObject_Manager && gAllowNewInstance) {
        gAllowNewInstance = false;
        gVynObject_Manager = new KVynObjectManager;
    }
    return gVynObject_Manager ? static_cast<IKObject*>(static_cast<ICallback*>(gVynObject_Manager)) : nullptr;
}

void DestroyKVynObjectManager() {
    KVynObjectManager* lManager = gVynObject_Manager;
    // Cleared before Destroy, so code that runs during the destruction finds no manager instead of
    // a dying one.
    gVynObject_Manager = nullptr;
    if (lManager) lManager->Destroy(0);
}

void KVynObject_GenerateEvent(IVynObject* pObject, int pCode) {
    if (gVynObject_Manager) gVynObject_Manager->GenerateEvent(pObject, pCode);
}

namespace {
IRegister* ManagerRegister() {
    return static_cast<IRegister*>(IQUERYFNC(KVynObject_GetManager(), IRegister::kInterfaceId, 0));
}
}  // namespace

void KVynObject_Register(ICallback* pCallback, KCallbackFunction pFunction) {
    if (IRegister* lRegister = ManagerRegister())
        lRegister->Register(static_cast<int>(kVynObjectEventType), pCallback, pFunction, KVynObjectManager::kPriority);
}

void KVynObject_Unregister(ICallback* pCallback, KCallbackFunction pFunction) {
    if (IRegister* lRegister = ManagerRegister())
        lRegister->Unregister(static_cast<int>(kVynObjectEventType), pCallback, pFunction);
}

}  // namespace vynsdk_400
