#include "attributes/kvynnull.h"

namespace vynsdk_400 {

KVynNull::KVynNull(KVynSdkManager& pManager) : KVynNodeAttribute(pManager), mSize(0.0), mSizeIsSet(false) { Reset(); }

KVynNull::~KVynNull() {}

KStringList KVynNull::GetTypeFlags() {
    KStringList lFlags;
    lFlags.Add("Null");
    return lFlags;
}

void KVynNull::Reset() {
    mSize = GetSizeDefaultValue();
    mSizeIsSet = false;
}

void KVynNull::SetSize(double pSize) {
    mSize = pSize;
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
