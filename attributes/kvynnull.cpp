/*
 * Keeps a null's marker size in one of two places: a plain double at first, then a property set
 * once GetPropertyHandler has been asked for one. The set receives the current size when it is
 * made and holds the value from then on, so SetSize, Reset and GetSize choose by whether it
 * exists.
 */
#include "attributes/kvynnull.h"

#include "kernel/containers/karraytemplate.h"

namespace vynsdk_400 {

KSLOTPOOL_CLASS_OPERATORS_IMPLEMENT(KVynNull)

KVynNull::KVynNull(KVynSdkManager& pManager)
    : KVynNodeAttribute(pManager), mSizeIsSet(false), mSize(GetSizeDefaultValue()), mProperties(nullptr) {}

KVynNull::~KVynNull() {
    // The set is the null's alone: unless someone connected to it or
    // listens, its end is heard by nobody and goes without announcements.
    if (mProperties) mProperties->DestroyUnheard();
    mProperties = nullptr;
}

KVynNullProperties* KVynNull::GetPropertyHandler() const {
    if (!mProperties) {
        mProperties = new KVynNullProperties;
        mProperties->SizeSet(mSize);
    }
    return mProperties;
}

void KVynNull::FillPropertyList(void* pList) {
    if (!pList) return;
    KArrayTemplate<KProperty*>& lList = *static_cast<KArrayTemplate<KProperty*>*>(pList);
    KVynNullProperties* const lSet = GetPropertyHandler();
    for (int i = 0; i < lSet->GetPropertyCount(); ++i) lList.Add(lSet->GetProperty(i));
}

KStringList KVynNull::GetTypeFlags() {
    KStringList lFlags;
    lFlags.Add("Null");
    return lFlags;
}

void KVynNull::Reset() {
    if (mProperties)
        mProperties->SizeSet(GetSizeDefaultValue());
    else
        mSize = GetSizeDefaultValue();
    mSizeIsSet = false;
}

void KVynNull::SetSize(double pSize) {
    if (mProperties)
        mProperties->SizeSet(pSize);
    else
        mSize = pSize;
    mSizeIsSet = true;
}

KVynNull& KVynNull::operator=(KVynNull& pOther) {
    if (&pOther == this) return *this;
    // Reading the source through GetSize does not make it a property set. SetSize raises the
    // is-set flag, so the source's own flag has to be copied after it.
    Reset();
    SetSize(pOther.GetSize());
    mSizeIsSet = pOther.mSizeIsSet;
    return *this;
}

}  // namespace vynsdk_400
