// The object event manager: one process-wide registry of listeners for the
// events of the native object layer (a failed password check, a file-new
// request). Created on the first registration, never again once destroyed.
#pragma once

#include <cstdint>

#include "object/iregister.h"
#include "object/keventbase.h"
#include "object/kplug.h"

namespace vynsdk_400 {

class IVynObject;

// The one event type of the object layer.
constexpr uint32_t kVynObjectEventType = 0x34538402;

// Event codes.
enum {
    kVynObjectEventFileNew = 15,
    kVynObjectEventWrongPassword = 16
};

class KVynObjectEvent : public KEventBase {
public:
    KVynObjectEvent(IVynObject* pObject, int pCode) : KEventBase(kVynObjectEventType), mCode(pCode), mObject(pObject) {}
    ~KVynObjectEvent() override;

    int mCode;
    IVynObject* mObject;
};

class KVynObjectManager : public ICallback, public IRegister {
public:
    // Every registration takes this priority, whatever the caller asks.
    static const int kPriority = 0x7FFFFFFF;

    KVynObjectManager();

    // 0 and 2: the manager; 3: its register face; null otherwise.
    void* IQuery(unsigned long pInterfaceId, int pParam) override;
    void Destroy(int pLocal) override;

    // 1 (refused) for any event type but the object layer's; otherwise 0.
    int Register(int pEventType, ICallback* pCallback, KCallbackFunction pFunction, int pPriority) override;
    int Unregister(int pEventType, ICallback* pCallback, KCallbackFunction pFunction) override;

    // Listeners run oldest first until one marks the event handled.
    void GenerateEvent(IVynObject* pObject, int pCode);

    int GetListenerCount() const { return mEntries.GetCount(); }

protected:
    ~KVynObjectManager() override;

private:
    KVynObjectManager(KVynObjectManager const&) = delete;
    KVynObjectManager& operator=(KVynObjectManager const&) = delete;

    RegisterEntryList mEntries;
};

// The single manager (null until the first registration) and whether one
// may still be made.
extern KVynObjectManager* gVynObject_Manager;
extern bool gAllowNewInstance;

// The manager's root interface, creating it while that is still allowed.
IKObject* KVynObject_GetManager();
// Destroys the manager; none is made again.
void DestroyKVynObjectManager();
// Sends the event when a manager exists; creates none.
void KVynObject_GenerateEvent(IVynObject* pObject, int pCode);
void KVynObject_Register(ICallback* pCallback, KCallbackFunction pFunction);
void KVynObject_Unregister(ICallback* pCallback, KCallbackFunction pFunction);

}  // namespace vynsdk_400
