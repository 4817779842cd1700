// Process-wide events: a deferred event list and a deferred callback list,
// both run by GlobalEventCall, and event lists addressed by name.
//
// Each container is made on first use and only once in the life of the
// library; after DestroyKEventGlobals every facility here does nothing.
#pragma once

#include <cstdint>

#include "kernel/strings/kstring.h"
#include "object/iregister.h"

// Queues a KGlobalEvent {data, value} for the listener; the data pointer is
// not copied.
void GlobalEventAdd(ICallback* pCallback, KCallbackFunction pFunction, void* pData, unsigned int pValue);
// Queues a plain function call with its data.
void GlobalEventAdd(void (*pFunction)(void*), void* pData);
// Runs every queued event once (newest first), then every queued function
// (last queued first), including those queued while this runs.
void GlobalEventCall();
// Frees the three containers for good, dropping whatever is still queued.
void DestroyKEventGlobals();

// Adds an empty list under the name (a second one when the name is taken).
// Returns 1.
int GlobalNamedEventAdd(char const* pName);
// Calls the list of that name: 1 when there is one, else 0.
int GlobalNamedEventCall(char const* pName, IRegister* pSource, KEventBase* pEvent);
// Removes and deletes the list of that name: 1 when there was one, else 0.
int GlobalNamedEventRemove(char const* pName);
// Removes and deletes every named list. Returns 0.
int GlobalNamedEventClear();

// One registration to a named event; unregisters itself when destroyed.
class KGlobalNamedEvent {
public:
    KGlobalNamedEvent();
    ~KGlobalNamedEvent();

    // Creates the named list when needed. A registration held before is
    // dropped first. False when the named events are gone or the arguments
    // are null.
    bool Register(char const* pName, ICallback* pCallback, KCallbackFunction pFunction);
    // Removes the registration; the list goes when it becomes empty.
    bool Unregister();

    bool IsRegistered() const { return mFunction != nullptr; }
    char const* GetName() const { return mName; }

private:
    KGlobalNamedEvent(KGlobalNamedEvent const&) = delete;
    KGlobalNamedEvent& operator=(KGlobalNamedEvent const&) = delete;

    KString mName;
    ICallback* mCallback;
    KCallbackFunction mFunction;  // null: not registered
};
