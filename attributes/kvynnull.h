// KVynNull: what a node carries when it is a plain transform (a locator or
// group), drawn as a marker of a given size. No channels of its own.
#pragma once

#include "attributes/kvynnullproperties.h"
#include "kernel/containers/kslotpool.h"
#include "scene/kvynnodeattribute.h"

namespace vynsdk_400 {

class KVynNull : public KVynNodeAttribute {
public:
    // One a null node: from a slot pool, as the nodes.
    KSLOTPOOL_CLASS_OPERATORS

    explicit KVynNull(KVynSdkManager& pManager);
    ~KVynNull() override;

    EAttributeType GetAttributeType() const override { return eNull; }
    KString GetTypeName() override { return KString("Null"); }
    KStringList GetTypeFlags() override;
    // Appends the set's properties to a KArrayTemplate<KProperty*>.
    void FillPropertyList(void* pList) override;
    // Made on first call: most nulls only ever hold their size.
    KVynNullProperties* GetPropertyHandler() const;

    void Reset();
    // Sets the is-set flag even when the value does not change.
    void SetSize(double pSize);
    double GetSize() const { return mProperties ? mProperties->SizeGet() : mSize; }
    bool GetSizeIsSet() const { return mSizeIsSet; }
    static double GetSizeDefaultValue() { return 100.0; }

    KVynNull& operator=(KVynNull& pOther);

private:
    KVynNull(KVynNull const&) = delete;

    bool mSizeIsSet;
    // The size while the set is not made; the set holds it once it is.
    double mSize;
    mutable KVynNullProperties* mProperties;  // owned; null until asked for
};

}  // namespace vynsdk_400
