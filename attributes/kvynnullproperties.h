// KVynNullProperties: the one setting of a null, its display size "Size".
#pragma once

#include "kernel/containers/kslotpool.h"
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

    KPropertyTemplate<double> Size;

private:
    KVynNullProperties(KVynNullProperties const&) = delete;
    KVynNullProperties& operator=(KVynNullProperties const&) = delete;

    double mSize;
};

}  // namespace vynsdk_400
