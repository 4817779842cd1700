// KObject: the operations on the object's own properties.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>

#include "kernel/base/kvirtualtable.h"
#include "object/kbuiltinproperties.h"
#include "object/kdatatype.h"
#include "object/kobject.h"
#include "object/kplugdeathwatch.h"
#include "object/kproperty.h"
#include "object/kpropertytemplate.h"
#include "object/ktablememo.h"

namespace {

// Buffer for one property value moved between two properties of the same
// type; large enough and aligned for every value type but KString.
struct alignas(16) KValueBuffer {
    unsigned char mBytes[64];
};

// Every listing of a property moves it on, so a finding that an object lists
// no property twice holds for as long as it has not moved.
uint32_t gPropertyListings = 0;

// The object whose property teardown is under way (calls come one at a
// time), known to list each property once: its first entry of a property is
// then the one at the index in hand, and no search from the front is needed.
// The property it last took off its list is then listed no more, and the
// property's destructor need not search the list for it.
struct KListedOnce {
    KObject const* mObject;
    uint32_t mListings;
    KProperty const* mJustRemoved;
};
KListedOnce gListedOnce = {nullptr, 0, nullptr};

bool ListedOnceHolds(KObject const* pObject) {
    return gListedOnce.mObject == pObject && gListedOnce.mListings == gPropertyListings;
}

// A property whose removal nobody outside can see: a member (the object's
// storage, not destroyed here) connected to nothing.
// A built-in not made yet is one such.
bool IsSilent(KProperty const* pProperty) {
    return KObject::IsUnmadeEntry(pProperty) ||
           (!pProperty->IsDynamic() && pProperty->GetSrcCount() == 0 && pProperty->GetDstCount() == 0);
}

// KObject's own table of virtual operations, as its constructor sees it.
// Objects may be made on several threads; every one stores the same value.
std::atomic<void const* const*> gKObjectTable{nullptr};

std::atomic<KPropertyLeaveHook> gPropertyLeaveHook{nullptr};

void PropertyLeaving(KObject& pObject) {
    if (KPropertyLeaveHook const lHook = gPropertyLeaveHook.load(std::memory_order_relaxed)) lHook(pObject);
}

template <class F>
bool KeepsOwn(void const* const* pTable, F pFunction) {
    return KKeepsVirtual(gKObjectTable.load(std::memory_order_relaxed), pTable, pFunction);
}

// Does pList hold no pointer twice, told without a hash table when it can
// be. Properties never overlap and each is at least kCell bytes, so two
// different ones never share a kCell-wide cell of the address range: the
// members, within reach of the object's address, are told apart by a mark
// per cell; the few dynamic ones elsewhere are compared among themselves.
// False when the list is beyond either (pOnce is then not set).
size_t constexpr CellOf(size_t pSize) { return pSize >= 2 ? 2 * CellOf(pSize / 2) : 1; }
size_t constexpr kCell = CellOf(sizeof(KProperty));

bool EachOnceByCell(void const* pBase, std::vector<KProperty*> const& pList, bool& pOnce) {
    size_t const kCells = 512;
    unsigned char lSeen[kCells];
    memset(lSeen, 0, sizeof lSeen);
    size_t const kElsewhereMost = 8;
    KProperty const* lElsewhere[kElsewhereMost];
    size_t lElsewhereCount = 0;
    uintptr_t const lBase = reinterpret_cast<uintptr_t>(pBase);
    for (KProperty* lProperty : pList) {
        // Each slot is declared once: its stand-in is never listed twice.
        if (KObject::IsUnmadeEntry(lProperty)) continue;
        uintptr_t const lOffset = reinterpret_cast<uintptr_t>(lProperty) - lBase;
        if (lOffset < kCells * kCell) {
            unsigned char& lMark = lSeen[lOffset / kCell];
            if (lMark) {
                pOnce = false;
                return true;
            }
            lMark = 1;
            continue;
        }
        for (size_t i = 0; i < lElsewhereCount; ++i) {
            if (lElsewhere[i] == lProperty) {
                pOnce = false;
                return true;
            }
        }
        if (lElsewhereCount == kElsewhereMost) return false;
        lElsewhere[lElsewhereCount++] = lProperty;
    }
    pOnce = true;
    return true;
}

// Does pList hold no pointer twice. By cell when that tells; otherwise open
// addressing in a table at least twice the list's size, on the stack for the
// usual few dozen.
bool EachOnce(void const* pBase, std::vector<KProperty*> const& pList) {
    // A short list (most objects': the built-ins are not in it) is told by
    // comparing its entries among themselves.
    if (pList.size() <= 8) {
        for (size_t i = 1; i < pList.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (pList[i] == pList[j] && !KObject::IsUnmadeEntry(pList[i])) return false;
        return true;
    }
    bool lOnce = false;
    if (EachOnceByCell(pBase, pList, lOnce)) return lOnce;
    size_t lSize = 16;
    while (lSize < pList.size() * 2) lSize *= 2;
    size_t const kOnStack = 256;
    KProperty* lStack[kOnStack];
    std::vector<KProperty*> lHeap;
    KProperty** lTable = lStack;
    if (lSize > kOnStack) {
        lHeap.assign(lSize, nullptr);
        lTable = lHeap.data();
    } else {
        std::fill(lStack, lStack + lSize, nullptr);
    }
    size_t const lMask = lSize - 1;
    for (KProperty* lProperty : pList) {
        uint64_t const lKey = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(lProperty)) * 0x9E3779B97F4A7C15ull;
        for (size_t i = static_cast<size_t>(lKey >> 32) & lMask;; i = (i + 1) & lMask) {
            if (!lTable[i]) {
                lTable[i] = lProperty;
                break;
            }
            if (lTable[i] == lProperty) return false;
        }
    }
    return true;
}

}  // namespace

KProperty* KObject::GetProperty(int pIndex) const {
    KProperty* const lEntry = GetPropertyEntry(pIndex);
    // Asking for the property is what makes it.
    if (IsUnmadeEntry(lEntry)) return const_cast<KObject*>(this)->GetBuiltInProperty(SlotOfEntry(lEntry));
    return lEntry;
}

bool KObject::IsPropertyMade(int pIndex) const {
    KProperty* const lEntry = GetPropertyEntry(pIndex);
    return lEntry && !IsUnmadeEntry(lEntry);
}

char const* KObject::GetPropertyName(int pIndex) const {
    KProperty* const lEntry = GetPropertyEntry(pIndex);
    if (!lEntry) return nullptr;
    return IsUnmadeEntry(lEntry) ? mBuiltInTable->Get(SlotOfEntry(lEntry)).mName : lEntry->GetPropertyName();
}

int KObject::GetPropertyInfoFlags(int pIndex) const {
    KProperty* const lEntry = GetPropertyEntry(pIndex);
    if (!lEntry) return 0;
    return IsUnmadeEntry(lEntry) ? mBuiltInTable->Get(SlotOfEntry(lEntry)).mInfoFlags : lEntry->GetPropertyInfo()->GetFlags();
}

int KObject::GetUnmadeSlot(int pIndex) const {
    KProperty* const lEntry = GetPropertyEntry(pIndex);
    return lEntry && IsUnmadeEntry(lEntry) ? SlotOfEntry(lEntry) : -1;
}

int KObject::FindPropertyIndexByName(char const* pName) const {
    if (!pName) return -1;
    char const lFirst = pName[0];
    int const lCount = GetPropertyCount();
    for (int i = 0; i < lCount; ++i) {
        char const* lName = GetPropertyName(i);
        if (lName[0] == lFirst && strcmp(lName, pName) == 0) return i;
    }
    return -1;
}

// ---- Built-in properties ----------------------------------------------------------

void KObject::BuiltInPropertiesDeclare(KBuiltInProperties const& pTable) {
    if (mBuiltInTable) return;
    mBuiltInTable = &pTable;
    int const lCount = pTable.GetCount();
    ++gPropertyListings;
    // First in the list: held by no entry. The dynamic slots, last in the
    // table, stand in the list itself: once made they are the list's own.
    int lImplicit = 0;
    while (lImplicit < lCount && !(pTable.Get(lImplicit).mInfoFlags & KPropertyInfo::kFlagDynamic)) ++lImplicit;
    int lFirstListed = 0;
    if (mProperties.empty()) {
        mBuiltInPrefix = static_cast<uint32_t>(lImplicit);
        lFirstListed = lImplicit;
    }
    mProperties.reserve(mProperties.size() + static_cast<size_t>(lCount - lFirstListed));
    for (int i = lFirstListed; i < lCount; ++i) mProperties.push_back(EntryOfSlot(i));
}

bool KObject::IsDynamicSlot(int pSlot) const {
    return mBuiltInTable && pSlot >= 0 && pSlot < mBuiltInTable->GetCount() &&
           (mBuiltInTable->Get(pSlot).mInfoFlags & KPropertyInfo::kFlagDynamic) != 0;
}

size_t KObject::FindStandIn(int pSlot) const {
    KProperty* const lEntry = EntryOfSlot(pSlot);
    size_t const lSlot = static_cast<size_t>(pSlot);
    // Most often at its own index.
    size_t lAt = lSlot >= mBuiltInPrefix ? lSlot - mBuiltInPrefix : mProperties.size();
    if (lAt < mProperties.size() && mProperties[lAt] == lEntry) return lAt;
    return static_cast<size_t>(std::find(mProperties.begin(), mProperties.end(), lEntry) - mProperties.begin());
}

bool KObject::IsBuiltInUnmade(int pSlot) const {
    if (!mBuiltInTable || pSlot < 0 || pSlot >= mBuiltInTable->GetCount()) return false;
    if (!IsDynamicSlot(pSlot)) return !FindBuiltInProperty(pSlot);
    return FindStandIn(pSlot) < mProperties.size();
}

bool KObject::IsMadeBuiltInNamed(char const* pName) const {
    if (!mRare || !pName) return false;
    size_t const lMade = std::min<size_t>(mBuiltInPrefix, mRare->mBuiltIns.size());
    for (size_t i = 0; i < lMade; ++i) {
        KProperty const* const lProperty = mRare->mBuiltIns[i];
        char const* const lName = lProperty ? lProperty->GetPropertyName() : nullptr;
        if (lName && strcmp(lName, pName) == 0) return true;
    }
    return false;
}

KProperty* KObject::FindBuiltInProperty(int pSlot) const {
    if (!mRare || pSlot < 0 || static_cast<size_t>(pSlot) >= mRare->mBuiltIns.size()) return nullptr;
    return mRare->mBuiltIns[static_cast<size_t>(pSlot)];
}

KProperty* KObject::GetBuiltInProperty(int pSlot) {
    if (!mBuiltInTable || pSlot < 0 || pSlot >= mBuiltInTable->GetCount()) return nullptr;
    if (IsDynamicSlot(pSlot)) {
        // Made, it is an entry as any dynamic property's: its stand-in gives
        // it its place, and without one there is nothing to make.
        size_t const lAt = FindStandIn(pSlot);
        if (lAt >= mProperties.size()) return nullptr;
        KProperty* const lProperty = mBuiltInTable->Make(*this, pSlot);
        if (lProperty) mProperties[lAt] = lProperty;
        return lProperty;
    }
    if (KProperty* lMade = FindBuiltInProperty(pSlot)) return lMade;
    KProperty* const lProperty = mBuiltInTable->Make(*this, pSlot);
    if (!lProperty) return nullptr;
    std::vector<KProperty*>& lMade = Rare().mBuiltIns;
    if (lMade.size() < static_cast<size_t>(mBuiltInTable->GetCount()))
        lMade.resize(static_cast<size_t>(mBuiltInTable->GetCount()), nullptr);
    lMade[static_cast<size_t>(pSlot)] = lProperty;
    // In the implicit part of the list it is listed now; elsewhere it takes
    // its stand-in's place, where the slot is still listed.
    if (static_cast<uint32_t>(pSlot) < mBuiltInPrefix) return lProperty;
    size_t const lAt = FindStandIn(pSlot);
    if (lAt < mProperties.size()) mProperties[lAt] = lProperty;
    return lProperty;
}

void KObject::ExpandBuiltIns() {
    if (mBuiltInPrefix == 0) return;
    std::vector<KProperty*> lList;
    lList.reserve(mBuiltInPrefix + mProperties.size());
    for (int i = 0; i < static_cast<int>(mBuiltInPrefix); ++i) lList.push_back(GetPropertyEntry(i));
    lList.insert(lList.end(), mProperties.begin(), mProperties.end());
    mProperties.swap(lList);
    mBuiltInPrefix = 0;
}

void KObject::EraseEntries(size_t pFirst, size_t pLast) {
    if (pFirst >= pLast) return;
    if (pFirst == 0 && pLast >= mBuiltInPrefix) {
        // The whole implicit part and what follows it: nothing is expanded
        // for that.
        size_t const lListed = pLast - mBuiltInPrefix;
        mBuiltInPrefix = 0;
        mProperties.erase(mProperties.begin(), mProperties.begin() + static_cast<std::ptrdiff_t>(lListed));
        return;
    }
    if (pFirst < mBuiltInPrefix) ExpandBuiltIns();
    mProperties.erase(mProperties.begin() + static_cast<std::ptrdiff_t>(pFirst - mBuiltInPrefix),
                      mProperties.begin() + static_cast<std::ptrdiff_t>(pLast - mBuiltInPrefix));
}

void KObject::BuiltInPropertiesRelease() {
    if (!mRare || mRare->mBuiltIns.empty()) return;
    // Latest slot first, as members go; each takes itself off the list.
    std::vector<KProperty*> lMade;
    lMade.swap(mRare->mBuiltIns);
    for (size_t i = lMade.size(); i-- > 0;) delete lMade[i];
}

bool KObject::BuiltInGetData(int pSlot, void* pBuffer, int pSize) {
    if (!mBuiltInTable || pSlot < 0 || pSlot >= mBuiltInTable->GetCount()) return false;
    // A dynamic slot's value is the owner's only while its stand-in is listed.
    if (IsDynamicSlot(pSlot) && !IsBuiltInUnmade(pSlot)) return false;
    if (KProperty* lMade = FindBuiltInProperty(pSlot)) {
        if (lMade->GetDataSize() != pSize) return false;
        lMade->GetData(pBuffer, 0, nullptr, nullptr);
        return true;
    }
    KBuiltInProperty const& lSlot = mBuiltInTable->Get(pSlot);
    if (!lSlot.mGet || lSlot.mDataSize != pSize) return false;
    lSlot.mGet(*this, pBuffer);
    return true;
}

bool KObject::BuiltInSetData(int pSlot, void const* pBuffer, int pSize) {
    if (!mBuiltInTable || pSlot < 0 || pSlot >= mBuiltInTable->GetCount()) return false;
    if (IsDynamicSlot(pSlot) && !IsBuiltInUnmade(pSlot)) return false;
    KBuiltInProperty const& lSlot = mBuiltInTable->Get(pSlot);
    KProperty* lMade = FindBuiltInProperty(pSlot);
    // Whoever could hear the change hears it from the property itself.
    if (!lMade && (!lSlot.mSet || HearsPropertyData())) lMade = GetBuiltInProperty(pSlot);
    if (lMade) {
        if (lMade->GetDataSize() != pSize) return false;
        lMade->SetData(const_cast<void*>(pBuffer), 0, nullptr, nullptr);
        return true;
    }
    if (lSlot.mDataSize != pSize) return false;
    lSlot.mSet(*this, pBuffer);
    return true;
}

bool KObject::HearsPropertyData() const {
    // The way a property's data notification climbs (KPlug::PlugDataNotify
    // and KObject's): every object on it tells its entity, and the last
    // plug its handlers.
    KObjectEntityHooks const* const lHooks = KObject_GetEntityHooks();
    KPlug const* lPlug = this;
    int const lObjectClass = KObject::StaticClassId();
    while (lPlug) {
        if (lPlug->Is(lObjectClass)) {
            KObject const* lObject = static_cast<KObject const*>(lPlug);
            if (lHooks && lHooks->mEntityPlugDataNotify) {
                KObject* lEntity = lObject->GetEntityObject();
                if (lEntity && (!lHooks->mEntityHearsPlugData || lHooks->mEntityHearsPlugData(lEntity))) return true;
            }
        }
        KPlug* const lOwner = lPlug->GetOwnerPlug();
        if (!lOwner || (lPlug->GetPlugFlags() & KPlug::kFlagCreatedByOwner)) return lPlug->HasNotifyHandlers();
        lPlug = lOwner;
    }
    return false;
}

int KObject::GetPropertyIndex(KProperty const* pProperty) const {
    if (!pProperty) return -1;
    if (mBuiltInPrefix > 0 && mRare) {
        size_t const lMade = std::min<size_t>(mBuiltInPrefix, mRare->mBuiltIns.size());
        for (size_t i = 0; i < lMade; ++i)
            if (mRare->mBuiltIns[i] == pProperty) return static_cast<int>(i);
    }
    for (size_t i = 0; i < mProperties.size(); ++i)
        if (mProperties[i] == pProperty) return static_cast<int>(mBuiltInPrefix + i);
    return -1;
}

KProperty* KObject::FindPropertyByName(char const* pName) const { return GetProperty(FindPropertyIndexByName(pName)); }

KString KObject::MakeUniquePropertyName(char const* pName) const {
    char const* lName = pName ? pName : "";
    if (FindPropertyIndexByName(lName) < 0) return KString(lName);
    // Gather the names once: a long run of clashes then costs one look-up
    // per candidate instead of a pass over the list.
    std::unordered_set<std::string> lNames;
    lNames.reserve(static_cast<size_t>(GetPropertyCount()));
    for (int i = 0; i < GetPropertyCount(); ++i) lNames.insert(GetPropertyName(i));
    std::string const lStem = std::string(lName) + " ";
    for (unsigned long long lCounter = 0;; ++lCounter) {
        std::string lCandidate = lStem + std::to_string(lCounter);
        if (!lNames.count(lCandidate)) return KString(lCandidate.c_str());
    }
}

void KObject_SetPropertyLeaveHook(KPropertyLeaveHook pHook) {
    gPropertyLeaveHook.store(pHook, std::memory_order_relaxed);
}

void KObject::NoteOwnTable() {
    if (!gKObjectTable.load(std::memory_order_relaxed)) gKObjectTable.store(KVirtualTableOf(this), std::memory_order_relaxed);
}

bool KObject::HasOwnPropertyTeardown() const {
    void const* const* lTable = KVirtualTableOf(this);
    if (lTable == gKObjectTable.load(std::memory_order_relaxed)) return true;
    static KTableMemo sMemo;
    return sMemo.Holds(lTable, [](void const* const* pTable) {
        return KeepsOwn(pTable, &KObject::PropertyIndexDestroy) &&
               KeepsOwn(pTable, &KObject::PropertyIndexRemoveFromList) &&
               KeepsOwn(pTable, &KObject::CleanUpPropertyBeforeRemove) && KeepsOwn(pTable, &KObject::PropertyNotify);
    });
}

bool KObject::PassesStateOnToNobody() const {
    void const* const* lTable = KVirtualTableOf(this);
    bool const lOwnNotify = lTable == gKObjectTable.load(std::memory_order_relaxed) ||
                            KeepsOwn(lTable, &KObject::PlugStateNotify);
    return lOwnNotify && !HasNotifyHandlers() && !GetEntityObject() && !GetOwnerPlug();
}

bool KObject::EndHeardByNobody() const {
    void const* const* lTable = KVirtualTableOf(this);
    static KTableMemo sMemo;
    bool const lOwnSteps = lTable == gKObjectTable.load(std::memory_order_relaxed) ||
                           sMemo.Holds(lTable, [](void const* const* pTable) {
                               return KeepsOwn(pTable, &KObject::Destroy) && KeepsOwn(pTable, &KObject::Destruct) &&
                                      KeepsOwn(pTable, &KObject::DestructProperties) &&
                                      KeepsOwn(pTable, &KObject::DisconnectAll) &&
                                      KeepsOwn(pTable, &KObject::EntityNotify) &&
                                      KeepsOwn(pTable, &KObject::SetSelectFlag);
                           });
    if (!lOwnSteps || mCallbacks || GetWorld() || mSelectFlags != 0 || !PassesStateOnToNobody()) return false;
    if (GetPlugFlags() & kFlagDestroyPending) return false;
    return GetSrcCount() == 0 && GetDstCount() == 0 && GetSubPlugCount() == 0;
}

void KObject::DestroyUnheard() {
    if (GetPostponedDestroyCount() != 0 || GetObjectStatusFlag(kObjectStatusDestructing) || !EndHeardByNobody()) {
        Destroy(0);
        return;
    }
    if (!StartDestroy()) return;
    // Destruct's own steps before the properties announce nothing here:
    // no selection, no entity, no connection, no listener.
    SetObjectStatusFlag(kObjectStatusDestructing, true);
    DestructProperties();
    // A property's end may have made the object heard after all: the rest
    // of the full way then.
    if (!EndHeardByNobody()) Destruct();
    delete this;
}

void KObject::DestructProperties() {
    KListedOnce const lOuter = gListedOnce;
    if (EachOnce(this, mProperties)) gListedOnce = KListedOnce{this, gPropertyListings, nullptr};
    // With KObject's own removal steps, a property that is neither dynamic
    // nor connected leaves its list with nothing anybody can see: two
    // announcements only the object hears, a clean-up and a disconnect with
    // nothing to do. Such properties are taken off at their turn, a run of
    // them at once; every other one goes the full way, so what can be seen
    // comes in the same order, on the list as it would then stand.
    bool const lQuiet = HasOwnPropertyTeardown();
    // An object going with the whole of what holds it may also delete its
    // dynamic properties at once where their end would reach only it: the
    // announcements of the full way are all this object's own (nothing) and
    // the property's destruct notification comes to this object, which
    // passes it on to nobody.
    bool const lUnheardEnds = lQuiet && GetObjectStatusFlag(kObjectStatusDiesUnheard) && PassesStateOnToNobody();
    for (int i = GetPropertyCount(); i-- > 0;) {
        if (i >= GetPropertyCount()) continue;
        KProperty* lProperty = GetPropertyEntry(i);
        if (lUnheardEnds && !IsUnmadeEntry(lProperty) && lProperty->IsDynamic() &&
            lProperty->GetOwnerPlug() == static_cast<KPlug*>(this) && lProperty->EndsUnheard()) {
            size_t const lAt = static_cast<size_t>(ListedOnceHolds(this) ? i : GetPropertyIndex(lProperty));
            EraseEntries(lAt, lAt + 1);
            if (ListedOnceHolds(this)) gListedOnce.mJustRemoved = lProperty;
            delete lProperty;
        } else if (!lQuiet || !IsSilent(lProperty)) {
            PropertyIndexDestroy(i);
        } else if (!ListedOnceHolds(this)) {
            // The first entry goes, as the full way takes it (a stand-in is
            // listed once).
            size_t const lAt = static_cast<size_t>(IsUnmadeEntry(lProperty) ? i : GetPropertyIndex(lProperty));
            EraseEntries(lAt, lAt + 1);
        } else {
            int lFirst = i;
            // Within the implicit part, with no built-in made, every entry
            // is a stand-in.
            bool const lNoneMade = !mRare || mRare->mBuiltIns.empty();
            if (static_cast<uint32_t>(lFirst) <= mBuiltInPrefix && lNoneMade) lFirst = 0;
            while (lFirst > 0 && IsSilent(GetPropertyEntry(lFirst - 1))) {
                --lFirst;
                if (static_cast<uint32_t>(lFirst) <= mBuiltInPrefix && lNoneMade) lFirst = 0;
            }
            EraseEntries(static_cast<size_t>(lFirst), static_cast<size_t>(i) + 1);
            i = lFirst;
        }
    }
    gListedOnce = lOuter;
}

KProperty* KObject::CreatePropertyFromType(char const* pName, kPropertyType pType, KDataType* pDataType,
                                           bool pAnimatable, bool pUser, KProperty* pReference) {
    switch (pType) {
        case kPropertyTypeInt:
        case kPropertyTypeBool:
        case kPropertyTypeDouble:
        case kPropertyTypeEnum:
        case kPropertyTypeTime:
        case kPropertyTypeString:
        case kPropertyTypeObject:
        case kPropertyTypeVector3D:
        case kPropertyTypeColorRGB:
        case kPropertyTypeColorRGBA:
        case kPropertyTypeAction:
        case kPropertyTypeReference: break;
        default: return nullptr;
    }
    KString const lName = MakeUniquePropertyName(pName);
    KProperty* lProperty = nullptr;
    switch (pType) {
        case kPropertyTypeInt:
        case kPropertyTypeEnum: lProperty = new KPropertyTemplate<int>(this, lName, pDataType, pUser); break;
        case kPropertyTypeBool:
        case kPropertyTypeAction: lProperty = new KPropertyTemplate<bool>(this, lName, pDataType, pUser); break;
        case kPropertyTypeDouble: lProperty = new KPropertyTemplate<double>(this, lName, pDataType, pUser); break;
        case kPropertyTypeTime: lProperty = new KPropertyTemplate<KTime>(this, lName, pDataType, pUser); break;
        case kPropertyTypeString: lProperty = new KPropertyTemplate<KString>(this, lName, pDataType, pUser); break;
        case kPropertyTypeObject: lProperty = new KPropertyTemplate<KObject*>(this, lName, pDataType, pUser); break;
        case kPropertyTypeVector3D:
            lProperty = new KPropertyTemplate<KgeTVector>(this, lName, pDataType, pUser);
            break;
        case kPropertyTypeColorRGB:
            lProperty = new KPropertyTemplate<KgeRGBVector>(this, lName, pDataType, pUser);
            break;
        case kPropertyTypeColorRGBA:
            lProperty = new KPropertyTemplate<KgeRGBAVector>(this, lName, pDataType, pUser);
            break;
        case kPropertyTypeReference:
            lProperty = new KPropertyTemplate<KProperty*>(this, lName, pDataType, pUser, pReference);
            break;
        default: return nullptr;
    }
    lProperty->SetPropertyType(pType);
    lProperty->SetPropertyMinMax(0.0, 100.0);
    if (pAnimatable) lProperty->GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagAnimatable, true);
    return lProperty;
}

int KObject::PropertyAddToList(KProperty* pProperty) {
    if (!pProperty) return -1;
    PropertyNotify(kObjectListPropertyAddBegin, pProperty, pProperty->IsDynamic(), nullptr);
    // A built-in listed again: both entries are then the list's own.
    if (mBuiltInPrefix > 0 && mRare &&
        std::find(mRare->mBuiltIns.begin(), mRare->mBuiltIns.end(), pProperty) != mRare->mBuiltIns.end())
        ExpandBuiltIns();
    // Classes declare their properties by the dozen: skip the smallest steps.
    if (mProperties.capacity() == 0) mProperties.reserve(8);
    mProperties.push_back(pProperty);
    ++gPropertyListings;
    PropertyNotify(kObjectListPropertyAdded, pProperty, pProperty->IsDynamic(), nullptr);
    return -1;
}

void KObject::PropertyListReserve(int pCount) {
    if (pCount > 0 && static_cast<size_t>(pCount) > mProperties.capacity()) mProperties.reserve(static_cast<size_t>(pCount));
}

bool KObject::PropertyRemoveFromList(KProperty* pProperty) {
    return PropertyIndexRemoveFromList(GetPropertyIndex(pProperty));
}

bool KObject::PropertyIndexRemoveFromList(int pIndex) {
    if (!GetProperty(pIndex)) return true;
    PropertyLeaving(*this);
    KProperty* lProperty = GetProperty(pIndex);
    if (!lProperty) return true;
    bool const lDynamic = lProperty->IsDynamic();
    // Watched from before the first announcement, which may destroy it.
    KPlugDeathWatch const lWatch(lProperty);
    PropertyNotify(kObjectListPropertyRemoveBegin, lProperty, lDynamic, nullptr);
    if (lWatch.IsAlive()) CleanUpPropertyBeforeRemove(lProperty);
    // The clean-up may have removed other properties before this one.
    int lIndex = -1;
    if (lWatch.IsAlive()) {
        bool const lOnce = ListedOnceHolds(this);
        bool const lInPlace = pIndex < GetPropertyCount() && GetPropertyEntry(pIndex) == lProperty;
        lIndex = lOnce && lInPlace ? pIndex : GetPropertyIndex(lProperty);
    }
    if (lIndex >= 0) {
        EraseEntries(static_cast<size_t>(lIndex), static_cast<size_t>(lIndex) + 1);
        if (ListedOnceHolds(this)) gListedOnce.mJustRemoved = lProperty;
    }
    PropertyNotify(kObjectListPropertyRemoved, lWatch.IsAlive() ? lProperty : nullptr, lDynamic, nullptr);
    return false;
}

bool KPropertyJustLeftList(KPlug const* pOwner, KProperty const* pProperty) {
    KObject const* const lObject = gListedOnce.mObject;
    return lObject && pProperty == gListedOnce.mJustRemoved && static_cast<KPlug const*>(lObject) == pOwner &&
           ListedOnceHolds(lObject);
}

void KObject::PropertyForget(KProperty* pProperty) {
    if (GetPropertyCount() == 0) return;  // the usual case in a teardown
    if (pProperty == gListedOnce.mJustRemoved && ListedOnceHolds(this)) return;
    int lIndex = GetPropertyIndex(pProperty);
    if (lIndex < 0) return;
    PropertyLeaving(*this);
    lIndex = GetPropertyIndex(pProperty);
    if (lIndex >= 0) EraseEntries(static_cast<size_t>(lIndex), static_cast<size_t>(lIndex) + 1);
}

void KObject::CleanUpPropertyBeforeRemove(KProperty* pProperty) {
    // Only destinations are looked at: without any, no handle is needed.
    if (!pProperty || pProperty->GetDstCount() == 0 || pProperty->IsReferenceProperty()) return;
    KPlugDeathWatch const lWatch(pProperty);
    int const lClassId = KProperty::StaticClassId();
    for (int i = pProperty->GetDstCount(); i-- > 0;) {
        if (!lWatch.IsAlive()) return;
        if (i >= pProperty->GetDstCount()) continue;
        KPlug* lDst = pProperty->GetDst(i);
        if (!lDst || !lDst->Is(lClassId)) continue;
        KProperty* lReference = static_cast<KProperty*>(lDst);
        if (!lReference->IsReferenceProperty()) continue;
        if (KObject* lOwner = lReference->GetOwnerObject())
            lOwner->PropertyDestroy(lReference);
        else
            KPlug::DisconnectPlug(pProperty, lReference);
    }
}

bool KObject::PropertyDestroy(KProperty* pProperty) {
    int const lIndex = GetPropertyIndex(pProperty);
    if (lIndex < 0) return true;
    return PropertyIndexDestroy(lIndex);
}

bool KObject::PropertyIndexDestroy(int pIndex) {
    KProperty* lProperty = GetProperty(pIndex);
    if (!lProperty) return true;
    KPlugDeathWatch const lWatch(lProperty);
    PropertyIndexRemoveFromList(pIndex);
    if (!lWatch.IsAlive()) return false;
    if (lProperty->IsDynamic()) {
        lProperty->Destroy(0);
    } else if (lProperty->GetSrcCount() > 0 || lProperty->GetDstCount() > 0) {
        lProperty->DisconnectAllSrc();
        lProperty->DisconnectAllDst();
    }
    return false;
}

// ---- User properties -------------------------------------------------------------

int KObject::GetUserPropertyCount() const {
    int lCount = 0;
    for (size_t i = 0; i < static_cast<size_t>(GetPropertyCount()); ++i)
        if (GetPropertyInfoFlags(static_cast<int>(i)) & KPropertyInfo::kFlagUser) ++lCount;
    return lCount;
}

KProperty* KObject::GetUserProperty(int pIndex) const {
    if (pIndex < 0) return nullptr;
    for (size_t i = 0; i < static_cast<size_t>(GetPropertyCount()); ++i)
        if ((GetPropertyInfoFlags(static_cast<int>(i)) & KPropertyInfo::kFlagUser) && pIndex-- == 0)
            return GetProperty(static_cast<int>(i));
    return nullptr;
}

bool KObject::RemoveUserProperty(int pIndex) {
    KProperty* lProperty = GetUserProperty(pIndex);
    return lProperty ? !PropertyDestroy(lProperty) : false;
}

bool KObject::RemoveUserProperty(KProperty* pProperty) {
    if (!pProperty || !pProperty->IsUserProperty() || GetPropertyIndex(pProperty) < 0) return false;
    return !PropertyDestroy(pProperty);
}

KProperty* KObject::AddUserReferenceProperty(KProperty* pTarget, char const* pName) {
    if (!pTarget || pTarget->GetPropertyType() == kPropertyTypeObject) return nullptr;
    KString lName;
    if (pName) {
        lName = pName;
    } else {
        KObject* lOwner = pTarget->GetOwnerObject();
        lName = lOwner ? lOwner->GetObjectName() : "";
        lName += ".";
        lName += pTarget->GetPropertyName();
    }
    KProperty* lReference = CreatePropertyFromType(lName, kPropertyTypeReference, pTarget->GetPropertyInfo()->GetDataType(),
                                                   pTarget->IsAnimatable(), true, pTarget);
    if (!lReference) return nullptr;
    if (lReference->GetRefProperty() != pTarget) {
        PropertyDestroy(lReference);
        return nullptr;
    }
    lReference->SetPropertyMinMax(pTarget->GetPropertyMin(), pTarget->GetPropertyMax());
    if (pName) lReference->GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagNoAutomaticRename, true);
    return lReference;
}

KProperty* KObject::CloneUserProperty(KProperty* pProperty) {
    if (!pProperty) return nullptr;
    bool const lAnimatable = pProperty->IsAnimatable();
    KDataType* lDataType = pProperty->GetPropertyInfo()->GetDataType();
    kPropertyType const lType = lAnimatable ? DataTypeToPropertyType(pProperty->GetPropertyDataType())
                                            : pProperty->GetPropertyType();
    KProperty* lReference = pProperty->IsReferenceProperty() ? pProperty->GetRefProperty() : nullptr;
    KProperty* lClone = CreatePropertyFromType(pProperty->GetPropertyName(), lType, lDataType, lAnimatable,
                                               pProperty->IsUserProperty(), lReference);
    if (lClone) lClone->SetPropertyMinMax(pProperty->GetPropertyMin(), pProperty->GetPropertyMax());
    return lClone;
}

void KObject::CloneUserProperties(KObject* pOther) {
    if (!pOther || pOther == this) return;
    // Snapshot first: cloning onto ourselves must not see its own results.
    std::vector<KProperty*> lUser;
    for (size_t i = 0; i < static_cast<size_t>(pOther->GetPropertyCount()); ++i)
        if (pOther->GetPropertyInfoFlags(static_cast<int>(i)) & KPropertyInfo::kFlagUser)
            lUser.push_back(pOther->GetProperty(static_cast<int>(i)));
    for (KProperty* lProperty : lUser) CloneUserProperty(lProperty);
}

int KObject::GetUserReferencePropertyIndexBasedOnOriginal(KProperty* pOriginal) const {
    if (!pOriginal) return -1;
    int lUserIndex = GetUserPropertyCount();
    for (size_t i = static_cast<size_t>(GetPropertyCount()); i-- > 0;) {
        if (!(GetPropertyInfoFlags(static_cast<int>(i)) & KPropertyInfo::kFlagUser)) continue;
        KProperty* lProperty = GetProperty(static_cast<int>(i));
        --lUserIndex;
        if (lProperty->IsReferenceProperty() && lProperty->GetRefProperty() == pOriginal) return lUserIndex;
    }
    return -1;
}

KProperty* KObject::GetUserReferencePropertyBasedOnOriginal(KProperty* pOriginal) const {
    if (!pOriginal) return nullptr;
    int const lClassId = KProperty::StaticClassId();
    for (size_t i = static_cast<size_t>(GetPropertyCount()); i-- > 0;) {
        if (!(GetPropertyInfoFlags(static_cast<int>(i)) & KPropertyInfo::kFlagUser)) continue;
        KProperty* lProperty = GetProperty(static_cast<int>(i));
        for (int j = 0; j < lProperty->GetSrcCount(); ++j) {
            KPlug* lSrc = lProperty->GetSrc(j);
            if (lSrc == pOriginal && lSrc->Is(lClassId)) return lProperty;
        }
    }
    return nullptr;
}

// ---- Transfers -------------------------------------------------------------------

void KObject::TransferPropertiesFrom(KObject& pOther, kPropertiesTransferType pType) {
    if (pType & kTransferStatic) TransferStaticPropertiesFrom(pOther);
}

void KObject::TransferStaticPropertiesFrom(KObject& pOther) {
    if (&pOther == this || !Is(pOther.GetClassId())) return;
    int const lCount = std::min(GetPropertyCount(), pOther.GetPropertyCount());
    for (int i = 0; i < lCount; ++i) {
        KProperty* lTo = GetProperty(i);
        KProperty* lFrom = pOther.GetProperty(i);
        if (!lTo || !lFrom || lTo->IsAnimatable() || lFrom->IsAnimatable()) continue;
        if (strcmp(lTo->GetPropertyName(), lFrom->GetPropertyName()) != 0) continue;
        // Only a value of the same type and size may go into the other's
        // storage; anything else would write foreign bytes into it.
        int const lSize = lFrom->GetDataSize();
        if (lTo->GetPropertyType() != lFrom->GetPropertyType() || lTo->GetDataSize() != lSize || lSize <= 0) continue;
        if (lFrom->GetPropertyType() == kPropertyTypeString) {
            if (lSize != static_cast<int>(sizeof(KString))) continue;
            KString lValue;
            lFrom->GetData(&lValue, 0, nullptr, nullptr);
            lTo->SetData(&lValue, 0, nullptr, nullptr);
        } else {
            if (lSize > static_cast<int>(sizeof(KValueBuffer))) continue;
            KValueBuffer lValue;
            lFrom->GetData(&lValue, 0, nullptr, nullptr);
            lTo->SetData(&lValue, 0, nullptr, nullptr);
        }
    }
}
