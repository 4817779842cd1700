#include "attributes/kvynnull.h"

#include "kernel/containers/karraytemplate.h"

namespace vynsdk_400 {

KSLOTPOOL_CLASS_OPERATORS_IMPLEMENT(KVynNull)

KVynNull::KVynNull(KVynSdkManager& pManager) : KVynNodeAttribute(pManager), mSizeIsSet(false), mProperties(new KVynNullProperties) {
    Reset();
}

KVynNull::~KVynNull() {
    // The set is the null's alone: unless someone connected to it or
    // listens, its end is heard by nobody and goes without announcements.
    mProperties->DestroyUnheard();
    mProperties = nullptr;
}

void KVynNull::FillPropertyList(void* pList) {
    if (!pList) return;
    KArrayTemplate<KProperty*>& lList = *static_cast<KArrayTemplate<KProperty*>*>(pList);
    for (int i = 0; i < mProperties->GetPropertyCount(); ++i) lList.Add(mProperties->GetProperty(i));
}

KStringList KVynNull::GetTypeFlags() {
    KStringList lFlags;
    lFlags.Add("Null");
    return lFlags;
}

void KVynNull::Reset() {
    mProperties->SizeSet(GetSizeDefaultValue());
    mSizeIsSet = false;
}

void KVynNull::SetSize(double pSize) {
    mProperties->SizeSet(pSize);
    mSizeIsSet = true;
}

KVynNull& KVynNull::operator=(KVynNull& pOther) {
    if (&pOther == this) return *this;
    Reset();
    SetSize(pOther.GetSize());
    mSizeIsSet = pOther.mSizeIsSet;
    return *this;
}

}  // namespace vynsdk_400
