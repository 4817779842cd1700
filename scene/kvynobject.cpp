#include "scene/kvynobject.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "object/kproperty.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

KVynObject::KVynObject(KVynSdkManager& pManager, char const* pName)
    : mName(pName ? pName : ""), mManager(pManager) {}

KVynObject::~KVynObject() {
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

bool KVynObject::HasProperty(KVynUserProperty* pProperty) const {
    if (mPropertyIndex) return mPropertyIndex->mMembers.count(pProperty) != 0;
    return mUserProperties.Find(pProperty) >= 0;
}

void KVynObject::AddProperty(KVynUserProperty* pProperty) {
    if (!pProperty || HasProperty(pProperty)) return;
    AppendProperty(pProperty);
}

void KVynObject::AddNewProperty(KVynUserProperty* pProperty) {
    if (pProperty) AppendProperty(pProperty);
}

void KVynObject::AppendProperty(KVynUserProperty* pProperty) {
    if (mUserProperties.Add(pProperty) < 0) return;
    if (mPropertyIndex) {
        mPropertyIndex->mMembers.insert(pProperty);
    } else if (mUserProperties.GetCount() > kScannedPropertyCount) {
        mPropertyIndex.reset(new PropertyIndex);
        mPropertyIndex->mMembers.reserve(static_cast<size_t>(mUserProperties.GetCount()) * 2);
        for (int i = 0; i < mUserProperties.GetCount(); ++i) mPropertyIndex->mMembers.insert(mUserProperties[i]);
    }
    PropertyAdded(pProperty);
}

void KVynObject::ReservePropertyCount(int pCount) {
    if (pCount > mUserProperties.GetCapacity()) mUserProperties.Reserve(pCount);
}

void KVynObject::RemoveProperty(KVynUserProperty* pProperty) {
    if (!pProperty) return;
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
    for (int i = 0; i < mUserProperties.GetCount(); ++i)
        if (mUserProperties[i]->GetFlag(pFlag)) ++lCount;
    return lCount;
}

KVynUserProperty* KVynObject::GetProperty(int pIndex) const {
    return mUserProperties.ValidateIndex(pIndex) ? mUserProperties[pIndex] : nullptr;
}

KVynUserProperty* KVynObject::GetProperty(KProperty* pProperty) const {
    if (!pProperty) return nullptr;
    for (int i = 0; i < mUserProperties.GetCount(); ++i)
        if (*mUserProperties[i] == pProperty) return mUserProperties[i];
    return nullptr;
}

KVynUserProperty* KVynObject::FindPropertyByName(char const* pName) const {
    if (!pName) return nullptr;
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

}  // namespace vynsdk_400
