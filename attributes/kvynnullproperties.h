// KVynNullProperties: the one setting of a null, its display size "Size".
#pragma once

#include "kernel/containers/kslotpool.h"
#include "object/kbuiltinproperties.h"
#include "object/kobject.h"
#include "object/kpropertytemplate.h"

namespace vynsdk_400 {

class KVynNullProperties : public KObject {
    KCLASSID_DECLARE(KVynNullProperties)

public:
    KSLOTPOOL_CLASS_OPERATORS

    KVynNullProperties();
    ~KVynNullProperties() override;

    using KObject::Is;

    // Silent: the value is stored and returned unchanged.
    virtual void SizeSet(double pValue) { mSize = pValue; }
    virtual double SizeGet() { return mSize; }

    // Listed from the start; the property object is made only when asked
    // for (kbuiltinproperties.h), the value kept here meanwhile.
    KBuiltInPropertyRef<double> const Size;

private:
    KVynNullProperties(KVynNullProperties const&) = delete;
    KVynNullProperties& operator=(KVynNullProperties const&) = delete;

    static KProperty* MakeSlot(KObject& pOwner, int pSlot);
    static KBuiltInProperties const& Table();

    double mSize;
};

}  // namespace vynsdk_400
