// Event records handed to listeners of a RegisterEntryList.
//
// Every record starts with a type id and a handled flag; records of other
// components derive from KEventBase and append their own fields. Lists delete
// records they own through a KEventBase pointer, hence the virtual destructor.
#pragma once

#include <cstdint>

class KEventBase {
public:
    explicit KEventBase(uint32_t pTypeId = 0) : mTypeId(pTypeId), mHandled(false) {}
    virtual ~KEventBase();

    uint32_t GetTypeId() const { return mTypeId; }
    bool IsHandled() const { return mHandled; }
    // A listener sets it to keep the event from the listeners after it.
    void SetHandled(bool pHandled = true) { mHandled = pHandled; }

    uint32_t mTypeId;
    bool mHandled;
};

// The record of a deferred event queued by GlobalEventAdd. The data pointer
// stays the caller's; the record itself belongs to the deferred list.
class KGlobalEvent : public KEventBase {
public:
    enum { kTypeId = 512 };

    KGlobalEvent(void* pData, uint32_t pValue) : KEventBase(kTypeId), mData(pData), mValue(pValue) {}
    ~KGlobalEvent() override;

    void* mData;
    uint32_t mValue;
};
