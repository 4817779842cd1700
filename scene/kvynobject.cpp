#include "scene/kvynobject.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "object/kproperty.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

KVynObject::KVynObject(KVynSdkManager& pManager, char const* pName)
    : mName(pName ? pName : ""), mManager(pManager) {}

KVynObject::~KVynObject() {
    ForgiveProperties();
    // No entity keeps a reference to an object that is gone.
    mManager.ObjectDestroyed(*this);
}

void KVynObject::SetName(char const* pName) {
    KString const lPrefix = GetNameSpacePrefix();
    mName.SetCurrentName(KVynSdkManager::PrefixName(lPrefix.ToChars(), pName).ToChars());
    mManager.ObjectNameChanged(*this);  // manager's name look-ups follow
}

void KVynObject::SetInitialName(char const* pName) {
    mName.SetInitialName(pName ? pName : "");
    mManager.ObjectNameChanged(*this);  // manager's name look-ups follow
}

KString KVynObject::GetNameSpacePrefix() const { return GetDefaultNameSpacePrefix(GetNameSpace()); }

KString KVynObject::GetDefaultNameSpacePrefix(ENameSpace pNameSpace) {
    switch (pNameSpace) {
        case kNameSpaceModel: return KString("Model::");
        case kNameSpaceTexture: return KString("Texture::");
        case kNameSpaceMaterial: return KString("Material::");
        case kNameSpaceVideo:
        case kNameSpaceVideoOther: return KString("Video::");
        case kNameSpaceActor:
        case kNameSpaceCharacter: return KString("Constraint::");
        case kNameSpaceMarkerSet: return KString("MarkerSet::");
        case kNameSpaceCharacterPose:
        case kNameSpacePose: return KString("Pose::");
        case kNameSpaceControlSetPlug: return KString("ControlSetPlug::");
        default: return KString();
    }
}

KString KVynObject::GetNameWithoutNameSpacePrefix() const {
    KString const lName(GetName());
    KString const lPrefix = GetNameSpacePrefix();
    unsigned int const lPrefixLen = lPrefix.GetLen();
    if (std::strncmp(lName.ToChars(), lPrefix.ToChars(), lPrefixLen) == 0) return lName.Mid(lPrefixLen);
    int const lCut = lName.Find("::");
    if (lCut >= 0) return lName.Mid(static_cast<unsigned int>(lCut) + 2);
    return lName;
}

KString KVynObject::RemovePrefix(char const* pName) {
    KString const lName(pName ? pName : "");
    int const lColon = lName.ReverseFind(':');
    return lColon < 0 ? lName : lName.Mid(static_cast<unsigned int>(lColon) + 1);
}

KVynObject& KVynObject::operator=(KVynObject const& pOther) {
    if (this != &pOther && GetNameSpace() == pOther.GetNameSpace()) {
        mName = pOther.mName;
        mManager.ObjectNameChanged(*this);  // manager's name look-ups follow
    }
    return *this;
}

namespace {
// Lists up to this long are scanned rather than hashed.
int const kScannedPropertyCount = 128;
}  // namespace

struct KVynObject::PropertyIndex {
    // The whole list once made.
    std::unordered_set<KVynUserProperty*> mMembers;
    // The first entry of each name among the first mNamed entries, kept
    // while no property name anywhere changed since.
    std::unordered_map<std::string, KVynUserProperty*> mFirst;
    int mNamed = 0;
    uint32_t mChanges = 0;
};

bool KVynObject::OweProperties(void (*pPay)(KVynObject&, int32_t, uint64_t), int32_t pCount) {
    if (mOwed || !pPay || pCount <= 0 || !mManager.MakesOwnUserProperties()) return false;
    mOwed = pPay;
    mOwedCount = pCount;
    mOwedSerial = mManager.TakeUserPropertySerials(static_cast<uint32_t>(pCount));
    mOwedAt = mManager.AddDebtor(this);
    return true;
}

void KVynObject::ForgiveProperties() {
    if (!mOwed) return;
    mOwed = nullptr;
    if (KVynObject* lMoved = mManager.RemoveDebtor(mOwedAt)) lMoved->mOwedAt = mOwedAt;
    mOwedAt = -1;
}

void KVynObject::Pay() const {
    void (*const lPay)(KVynObject&, int32_t, uint64_t) = mOwed;
    KVynObject& lThis = const_cast<KVynObject&>(*this);
    // Off the books first: the list is looked at while it is paid.
    lThis.ForgiveProperties();
    lPay(lThis, mOwedCount, mOwedSerial);
}

bool KVynObject::HasProperty(KVynUserProperty* pProperty) const {
    Settle();
    if (mPropertyIndex) return mPropertyIndex->mMembers.count(pProperty) != 0;
    return mUserProperties.Find(pProperty) >= 0;
}

void KVynObject::AddProperty(KVynUserProperty* pProperty) {
    if (!pProperty || HasProperty(pProperty)) return;
    AppendProperty(pProperty);
}

void KVynObject::AddNewProperty(KVynUserProperty* pProperty) {
    Settle();
    if (pProperty) AppendProperty(pProperty);
}

void KVynObject::AppendOwedProperty(KVynUserProperty* pProperty) {
    if (pProperty && mUserProperties.Add(pProperty) >= 0) ListProperty(pProperty);
}

void KVynObject::AppendProperty(KVynUserProperty* pProperty) {
    if (mUserProperties.Add(pProperty) < 0) return;
    ListProperty(pProperty);
    PropertyAdded(pProperty);
}

void KVynObject::ListProperty(KVynUserProperty* pProperty) {
    if (mPropertyIndex) {
        mPropertyIndex->mMembers.insert(pProperty);
    } else if (mUserProperties.GetCount() > kScannedPropertyCount) {
        mPropertyIndex.reset(new PropertyIndex);
        mPropertyIndex->mMembers.reserve(static_cast<size_t>(mUserProperties.GetCount()) * 2);
        for (int i = 0; i < mUserProperties.GetCount(); ++i) mPropertyIndex->mMembers.insert(mUserProperties[i]);
    }
}

void KVynObject::ReservePropertyCount(int pCount) {
    Settle();
    if (pCount > mUserProperties.GetCapacity()) mUserProperties.Reserve(pCount);
}

void KVynObject::RemoveProperty(KVynUserProperty* pProperty) {
    if (!pProperty) return;
    Settle();
    int const lIndex = mUserProperties.Find(pProperty);
    if (lIndex < 0) return;
    mUserProperties.RemoveAt(lIndex);
    if (mPropertyIndex) {
        mPropertyIndex->mMembers.erase(pProperty);
        // Later entries moved down: the names are looked at again.
        mPropertyIndex->mFirst.clear();
        mPropertyIndex->mNamed = 0;
    }
    PropertyRemoved(pProperty);
}

int KVynObject::GetPropertyCount(KVynUserProperty::EFlags pFlag) const {
    int lCount = 0;
    if (mOwed) {
        // The owed wrappers would read their kernel properties' flags.
        KVynPropertyHandler* lHandler = const_cast<KVynObject*>(this)->GetPropertyHandler();
        int const lOwed = lHandler ? std::min(mOwedCount, lHandler->GetPropertyCount()) : 0;
        for (int i = 0; i < lOwed; ++i)
            if (KVynUserProperty::GetFlagOfEntry(*lHandler, i, pFlag)) ++lCount;
        return lCount;
    }
    for (int i = 0; i < mUserProperties.GetCount(); ++i)
        if (mUserProperties[i]->GetFlag(pFlag)) ++lCount;
    return lCount;
}

KVynUserProperty* KVynObject::GetProperty(int pIndex) const {
    Settle();
    return mUserProperties.ValidateIndex(pIndex) ? mUserProperties[pIndex] : nullptr;
}

KVynUserProperty* KVynObject::GetProperty(KProperty* pProperty) const {
    if (!pProperty) return nullptr;
    Settle();
    for (int i = 0; i < mUserProperties.GetCount(); ++i)
        if (*mUserProperties[i] == pProperty) return mUserProperties[i];
    return nullptr;
}

KVynUserProperty* KVynObject::FindPropertyByName(char const* pName) const {
    if (!pName) return nullptr;
    Settle();
    if (!mPropertyIndex) {
        for (int i = 0; i < mUserProperties.GetCount(); ++i)
            if (mUserProperties[i]->GetName() == pName) return mUserProperties[i];
        return nullptr;
    }
    PropertyIndex& lIndex = *mPropertyIndex;
    uint32_t const lChanges = KPropertyInfo::GetNameChangeCount();
    if (lIndex.mChanges != lChanges || lIndex.mNamed > mUserProperties.GetCount()) {
        lIndex.mFirst.clear();
        lIndex.mNamed = 0;
        lIndex.mChanges = lChanges;
    }
    // New entries come last: the first of a name keeps its place.
    for (; lIndex.mNamed < mUserProperties.GetCount(); ++lIndex.mNamed) {
        KVynUserProperty* lProperty = mUserProperties[lIndex.mNamed];
        lIndex.mFirst.emplace(std::string(lProperty->GetName().ToChars()), lProperty);
    }
    auto lIt = lIndex.mFirst.find(std::string(pName));
    return lIt == lIndex.mFirst.end() ? nullptr : lIt->second;
}

bool KVynObject::ListsHandlerInOrder() const {
    KVynPropertyHandler* lHandler = const_cast<KVynObject*>(this)->GetPropertyHandler();
    if (!lHandler) return false;
    int const lCount = lHandler->GetPropertyCount();
    // The owed wrappers are those of the handler's first properties, in
    // its order, and nothing else is listed until they are made.
    if (mOwed) return lCount == mOwedCount;
    if (lCount > mUserProperties.GetCount()) return false;
    for (int i = 0; i < lCount; ++i) {
        KVynUserProperty* lUser = mUserProperties[i];
        KProperty* lProperty = lHandler->GetProperty(i);
        if (!lProperty || !lUser || lUser->GetKProperty() != lProperty) return false;
    }
    return true;
}

}  // namespace vynsdk_400
