// KVynPropertyHandler: the object-model object that holds a scene object's
// kernel properties and makes kernel properties for its user properties.
// Each animated scene kind derives its own handler with named properties.
#pragma once

#include "object/kobject.h"

class KProperty;
class KDataType;

namespace vynsdk_400 {

class KVynObject;
class KVynUserProperty;

class KVynPropertyHandler : public KObject {
    KCLASSID_DECLARE(KVynPropertyHandler)
    using KObject::Is;

public:
    KVynPropertyHandler() {}
    ~KVynPropertyHandler() override {}

    // The object model's typed property; the animatable flag, when asked
    // for, is set on the property's info afterwards.
    KProperty* CreatePropertyFromType(char const* pName, kPropertyType pType, KDataType* pDataType,
                                      bool pAnimatable, bool pUser, KProperty* pReference) override;

    // ---- Added after the object's operations
    // A user property served by this handler had its default value set.
    virtual void DefaultValueChanged(KVynUserProperty* pProperty) = 0;
    // The scene object that owns the handler.
    virtual KVynObject* GetKVynObject() = 0;

    // Creates the kernel property of a detached user property on this
    // handler and links the two: flags and label carried over.
    bool CreateKProperty(KVynUserProperty* pProperty);
    // Destroys the linked kernel property and unlinks it; the user property
    // keeps its handler.
    bool DestroyKProperty(KVynUserProperty* pProperty);
};

}  // namespace vynsdk_400
