/*
 * Keeps an object's name in step with the manager's look-ups and maintains its ordered list of
 * user property pointers. Wrappers for the handler's first properties can be owed instead of made:
 * OweProperties records a debt, and accessors that need the real list call Settle, which runs Pay
 * once. The list and the debt share one union, and mOwed tells which is present, so mList may be
 * read only after settling or testing mOwed. Additions pass through Append, then ListProperty,
 * which builds a hash index once the list grows long; removal keeps that index in step.
 */
#include "scene/kvynobject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "object/kproperty.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

KVynObject::KVynObject(KVynSdkManager& pManager, char const* pName)
    : mName(pName ? pName : ""), mList{nullptr, 0, 0}, mManager(pManager) {}

// A debt is dropped rather than paid, because the derived part of the object is already gone here.
// Forgiving also turns the union back into an empty list, so the free below gets a null pointer
// and not the bytes of a debt.
KVynObject::~KVynObject() {
    ForgiveProperties();
    std::free(mList.mData);
    // Emptied before the manager is told, so a look at the list during that call finds no entries
    // instead of freed memory.
    mList = UserList{nullptr, 0, 0};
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

// Kinds without a case, such as kNameSpaceUnprefixed, get an empty prefix.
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

// Strips the object's own prefix if the name starts with it, otherwise everything through the
// first "::". For a "Model::" object, "Model::a::b" gives "a::b" and "Texture::b" gives "b". An
// empty prefix matches at length 0, so an unprefixed kind returns its whole name, even with "::"
// in it.
KString KVynObject::GetNameWithoutNameSpacePrefix() const {
    KString const lName(GetName());
    KString const lPrefix = GetNameSpacePrefix();
    unsigned int const lPrefixLen = lPrefix.GetLen();
    if (std::strncmp(lName.ToChars(), lPrefix.ToChars(), lPrefixLen) == 0) return lName.Mid(lPrefixLen);
    int const lCut = lName.Find("::");
    if (lCut >= 0) return lName.Mid(static_cast<unsigned int>(lCut) + 2);
    return lName;
}

// Cuts at the last single colon, so "Model::a:b" gives "b". Null is treated as an empty name.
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

// Absent until the list passes kScannedPropertyCount, then kept for the object's life even if the
// list shrinks again.
struct KVynObject::PropertyIndex {
    // The whole list once made.
    std::unordered_set<KVynUserProperty*> mMembers;
    // The first entry of each name among the first mNamed entries, kept
    // while no property name anywhere changed since.
    std::unordered_map<std::string, KVynUserProperty*> mFirst;
    int mNamed = 0;
    uint32_t mChanges = 0;
};

// mOwed is tested before mList.mData because the list fields mean nothing while a debt is held.
// Room reserved earlier also refuses the debt, since writing it would overwrite the pointer to
// that buffer.
bool KVynObject::OweProperties(void (*pPay)(KVynObject&, int32_t, uint64_t), int32_t pCount) {
    // Only an object whose list never held anything: the debt takes the
    // list's room.
    if (mOwed || !pPay || pCount <= 0 || mList.mData || !mManager.MakesOwnUserProperties()) return false;
    uint64_t const lSerial = mManager.TakeUserPropertySerials(static_cast<uint32_t>(pCount));
    mDebt = Debt{lSerial, pCount, -1};
    mOwed = pPay;
    mDebt.mAt = mManager.AddDebtor(this);
    return true;
}

void KVynObject::ForgiveProperties() {
    if (!mOwed) return;
    int32_t const lAt = mDebt.mAt;
    mOwed = nullptr;
    mList = UserList{nullptr, 0, 0};
    // The manager hands back the debtor that now occupies the vacated place, if any; its recorded
    // place must follow or its own later removal would use a wrong one.
    if (KVynObject* lMoved = mManager.RemoveDebtor(lAt)) lMoved->mDebt.mAt = lAt;
}

// The callback and debt are copied first because ForgiveProperties overwrites both. With mOwed
// cleared, a Settle reached from the callback does nothing, so payment cannot recurse.
void KVynObject::Pay() const {
    void (*const lPay)(KVynObject&, int32_t, uint64_t) = mOwed;
    Debt const lDebt = mDebt;
    KVynObject& lThis = const_cast<KVynObject&>(*this);
    // Off the books first: the list is looked at while it is paid.
    lThis.ForgiveProperties();
    lPay(lThis, lDebt.mCount, lDebt.mSerial);
}

int KVynObject::FindEntry(KVynUserProperty* pProperty) const {
    for (int32_t i = 0; i < mList.mCount; ++i)
        if (mList.mData[i] == pProperty) return i;
    return -1;
}

// If realloc fails, the old buffer and capacity stay valid; callers notice by comparing capacity
// or count.
void KVynObject::Reserve(int pCount) {
    if (pCount <= mList.mCapacity) return;
    void* const lData = std::realloc(mList.mData, static_cast<size_t>(pCount) * sizeof(KVynUserProperty*));
    if (!lData) return;
    mList.mData = static_cast<KVynUserProperty**>(lData);
    mList.mCapacity = pCount;
}

// Capacity goes 0, 4, 8, 16 and so on. When no room can be had the entry is dropped and mCount
// stays the same, which is how the callers detect it.
void KVynObject::Append(KVynUserProperty* pProperty) {
    if (mList.mCount == mList.mCapacity) Reserve(mList.mCapacity < 4 ? 4 : mList.mCapacity * 2);
    if (mList.mCount == mList.mCapacity) return;
    mList.mData[mList.mCount++] = pProperty;
}

bool KVynObject::HasProperty(KVynUserProperty* pProperty) const {
    Settle();
    if (mPropertyIndex) return mPropertyIndex->mMembers.count(pProperty) != 0;
    return FindEntry(pProperty) >= 0;
}

void KVynObject::AddProperty(KVynUserProperty* pProperty) {
    if (!pProperty || HasProperty(pProperty)) return;
    AppendProperty(pProperty);
}

// Settling first places the owed wrappers ahead of the new one.
void KVynObject::AddNewProperty(KVynUserProperty* pProperty) {
    Settle();
    if (pProperty) AppendProperty(pProperty);
}

void KVynObject::AppendOwedProperty(KVynUserProperty* pProperty) {
    if (!pProperty) return;
    int32_t const lCount = mList.mCount;
    Append(pProperty);
    if (mList.mCount > lCount) ListProperty(pProperty);
}

// PropertyAdded runs last, and only if the entry was really stored, so an override sees a complete
// list and index.
void KVynObject::AppendProperty(KVynUserProperty* pProperty) {
    int32_t const lCount = mList.mCount;
    Append(pProperty);
    if (mList.mCount == lCount) return;
    ListProperty(pProperty);
    PropertyAdded(pProperty);
}

void KVynObject::ListProperty(KVynUserProperty* pProperty) {
    if (mPropertyIndex) {
        mPropertyIndex->mMembers.insert(pProperty);
    } else if (mList.mCount > kScannedPropertyCount) {
        // Reached at the 129th entry: everything listed so far is hashed, and later additions
        // insert only themselves.
        mPropertyIndex.reset(new PropertyIndex);
        mPropertyIndex->mMembers.reserve(static_cast<size_t>(mList.mCount) * 2);
        for (int32_t i = 0; i < mList.mCount; ++i) mPropertyIndex->mMembers.insert(mList.mData[i]);
    }
}

void KVynObject::ReservePropertyCount(int pCount) {
    Settle();
    Reserve(pCount);
}

void KVynObject::RemoveProperty(KVynUserProperty* pProperty) {
    if (!pProperty) return;
    Settle();
    int const lIndex = FindEntry(pProperty);
    if (lIndex < 0) return;
    // Later entries keep their order.
    std::memmove(mList.mData + lIndex, mList.mData + lIndex + 1,
                 static_cast<size_t>(mList.mCount - lIndex - 1) * sizeof(KVynUserProperty*));
    // With 5 entries and lIndex 1, three pointers were moved down and the count becomes 4.
    --mList.mCount;
    if (mPropertyIndex) {
        mPropertyIndex->mMembers.erase(pProperty);
        // Later entries moved down: the names are looked at again.
        mPropertyIndex->mFirst.clear();
        mPropertyIndex->mNamed = 0;
    }
    PropertyRemoved(pProperty);
}

// Counts without paying the debt, by asking the handler's entries for the flag. The smaller of the
// two counts bounds the loop, so it never runs past the handler's end.
int KVynObject::GetPropertyCount(KVynUserProperty::EFlags pFlag) const {
    int lCount = 0;
    if (mOwed) {
        // The owed wrappers would read their kernel properties' flags.
        KVynPropertyHandler* lHandler = const_cast<KVynObject*>(this)->GetPropertyHandler();
        int const lOwed = lHandler ? std::min(mDebt.mCount, lHandler->GetPropertyCount()) : 0;
        for (int i = 0; i < lOwed; ++i)
            if (KVynUserProperty::GetFlagOfEntry(*lHandler, i, pFlag)) ++lCount;
        return lCount;
    }
    for (int32_t i = 0; i < mList.mCount; ++i)
        if (mList.mData[i]->GetFlag(pFlag)) ++lCount;
    return lCount;
}

KVynUserProperty* KVynObject::GetProperty(int pIndex) const {
    Settle();
    return pIndex >= 0 && pIndex < mList.mCount ? mList.mData[pIndex] : nullptr;
}

KVynUserProperty* KVynObject::GetProperty(KProperty* pProperty) const {
    if (!pProperty) return nullptr;
    Settle();
    for (int32_t i = 0; i < mList.mCount; ++i)
        if (*mList.mData[i] == pProperty) return mList.mData[i];
    return nullptr;
}

// Short lists are scanned; longer ones use mFirst, which is extended lazily. With 130 entries and
// mNamed at 129, only the last name is read.
KVynUserProperty* KVynObject::FindPropertyByName(char const* pName) const {
    if (!pName) return nullptr;
    Settle();
    if (!mPropertyIndex) {
        for (int32_t i = 0; i < mList.mCount; ++i)
            if (mList.mData[i]->GetName() == pName) return mList.mData[i];
        return nullptr;
    }
    PropertyIndex& lIndex = *mPropertyIndex;
    uint32_t const lChanges = KPropertyInfo::GetNameChangeCount();
    // A rename anywhere can make any stored key stale, so the map is rebuilt from the first entry.
    if (lIndex.mChanges != lChanges || lIndex.mNamed > mList.mCount) {
        lIndex.mFirst.clear();
        lIndex.mNamed = 0;
        lIndex.mChanges = lChanges;
    }
    // New entries come last: the first of a name keeps its place.
    for (; lIndex.mNamed < mList.mCount; ++lIndex.mNamed) {
        KVynUserProperty* lProperty = mList.mData[lIndex.mNamed];
        // emplace leaves an existing key alone, so duplicates resolve to the earliest entry, as in
        // the scan.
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
    if (mOwed) return lCount == mDebt.mCount;
    // Extra entries after the handler's properties are allowed; fewer entries than properties are
    // not. A handler with no properties gives true.
    if (lCount > mList.mCount) return false;
    for (int i = 0; i < lCount; ++i) {
        KVynUserProperty* lUser = mList.mData[i];
        KProperty* lProperty = lHandler->GetProperty(i);
        if (!lProperty || !lUser || lUser->GetKProperty() != lProperty) return false;
    }
    return true;
}

}  // namespace vynsdk_400
