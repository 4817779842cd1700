#include "object/kproperty.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "kernel/base/kvirtualtable.h"
#include "kernel/math/kgemath.h"
#include "kernel/time/ktime.h"
#include "object/kdatatype.h"
#include "object/ktablememo.h"

char const* const kPropertyTypeNames[kPropertyTypeCount + 1] = {
    "unknown", "int",       "bool",     "float",      "double",     "charptr",   "enum",
    "KTime",   "KString",   "object",   "event",      "stringlist", "Vector4D",  "Vector3D",
    "ColorRGB", "ColorRGBA", "Action",  "Reference",  "VectorElement", nullptr};

namespace {

char const kSharedEmptyName[] = "";

// The vector texts of AsString, "{%f,%f,%f}" or "{%f,%f,%f,%f}"; sized for
// any value (a huge double prints hundreds of digits with %f).
KString FormatVector(int pCount, double const* pValues) {
    char const* const kThree = "{%f,%f,%f}";
    char const* const kFour = "{%f,%f,%f,%f}";
    double const lD = pCount > 3 ? pValues[3] : 0.0;
    int const lLen = pCount > 3 ? snprintf(nullptr, 0, kFour, pValues[0], pValues[1], pValues[2], lD)
                                : snprintf(nullptr, 0, kThree, pValues[0], pValues[1], pValues[2]);
    if (lLen < 0) return KString("?");
    std::string lText(static_cast<size_t>(lLen) + 1, '\0');
    if (pCount > 3)
        snprintf(&lText[0], lText.size(), kFour, pValues[0], pValues[1], pValues[2], lD);
    else
        snprintf(&lText[0], lText.size(), kThree, pValues[0], pValues[1], pValues[2]);
    return KString(lText.c_str());
}

char* HeapCopy(char const* pText) {
    size_t const lLen = pText ? strlen(pText) : 0;
    char* lCopy = new char[lLen + 1];
    if (lLen) memcpy(lCopy, pText, lLen);
    lCopy[lLen] = 0;
    return lCopy;
}

// Differ also when either is NaN.
bool Differs(double pA, double pB) { return !(pA == pB); }

}  // namespace

// ---- Shared descriptions ----------------------------------------------------

namespace {

// Whole words at a time: every property set up passes here several times.
template <class T>
uint32_t MixBytes(uint32_t pHash, T const& pValue) {
    uint32_t lWords[(sizeof(T) + 3) / 4] = {};
    memcpy(lWords, &pValue, sizeof(T));
    for (uint32_t lWord : lWords) {
        pHash = (pHash ^ lWord) * 0x9E3779B1u;
        pHash ^= pHash >> 15;
    }
    return pHash;
}

uint32_t MixText(uint32_t pHash, char const* pText) {
    if (!pText) return (pHash ^ 0xFFu) * 16777619u;
    for (; *pText; ++pText) pHash = (pHash ^ static_cast<unsigned char>(*pText)) * 16777619u;
    return (pHash ^ 0u) * 16777619u;
}

bool SameText(char const* pA, char const* pB) {
    if (pA == pB) return true;
    if (!pA || !pB) return false;
    return strcmp(pA, pB) == 0;
}

bool SameDouble(double pA, double pB) { return memcmp(&pA, &pB, sizeof(double)) == 0; }

// A borrowed name is its pointer (its owner may change the text it points
// to); an owned name and the label are their text.
uint32_t HashOf(KPropertyFacts const& pFacts) {
    uint32_t lHash = 2166136261u;
    lHash = pFacts.mNameOwned ? MixText(lHash, pFacts.mName) : MixBytes(lHash, pFacts.mName);
    lHash = MixText(lHash, pFacts.mLabel);
    lHash = MixBytes(lHash, pFacts.mDataType);
    lHash = MixBytes(lHash, pFacts.mGetter);
    lHash = MixBytes(lHash, pFacts.mSetter);
    lHash = MixBytes(lHash, pFacts.mTypedGetter);
    lHash = MixBytes(lHash, pFacts.mTypedSetter);
    lHash = MixBytes(lHash, pFacts.mAsStringFunc);
    lHash = MixBytes(lHash, pFacts.mMin);
    lHash = MixBytes(lHash, pFacts.mMax);
    lHash = MixBytes(lHash, static_cast<int32_t>(pFacts.mType));
    lHash = MixBytes(lHash, pFacts.mNameOwned);
    return lHash;
}

// The fields a set-up step changes alone (type, name, range) are compared
// first, the texts last.
bool SameFacts(KPropertyFacts const& pA, KPropertyFacts const& pB) {
    if (pA.mNameOwned != pB.mNameOwned || pA.mType != pB.mType) return false;
    if (!pA.mNameOwned && pA.mName != pB.mName) return false;
    return pA.mDataType == pB.mDataType && SameDouble(pA.mMin, pB.mMin) && SameDouble(pA.mMax, pB.mMax) &&
           pA.mGetter == pB.mGetter && pA.mSetter == pB.mSetter && pA.mTypedGetter == pB.mTypedGetter &&
           pA.mTypedSetter == pB.mTypedSetter && pA.mAsStringFunc == pB.mAsStringFunc &&
           (!pA.mNameOwned || SameText(pA.mName, pB.mName)) && SameText(pA.mLabel, pB.mLabel);
}

struct FactsHash {
    size_t operator()(KPropertyFacts const* pFacts) const { return pFacts->mHash; }
};
struct FactsEqual {
    bool operator()(KPropertyFacts const* pA, KPropertyFacts const* pB) const {
        return pA->mHash == pB->mHash && SameFacts(*pA, *pB);
    }
};
typedef std::unordered_set<KPropertyFacts const*, FactsHash, FactsEqual> FactsTable;

// The default description; constant-initialised, so usable whatever the
// order of static initialisers. Never counted nor freed.
KPropertyFacts gDefaultFacts = {"",
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::infinity(),
                                      kPropertyTypeUnknown,
                                      false,
                                      0u,
                                      -1};

// Created on first use and never destroyed: properties may go during static
// destruction. The object model is used from one thread at a time, like the
// plug counters.
FactsTable& Table() {
    static FactsTable* const sTable = [] {
        FactsTable* lTable = new FactsTable;
        gDefaultFacts.mHash = HashOf(gDefaultFacts);
        lTable->insert(&gDefaultFacts);
        return lTable;
    }();
    return *sTable;
}

// Records nobody uses stay in the table for a while: every property of a
// class passes through the same intermediate descriptions while it is set
// up, and making and freeing them each time would cost allocations per
// property. They are swept once they outnumber the records in use.
int gParkedFacts = 0;
int const kParkedFactsFloor = 1024;

// The record a set-up step led to from a record, by the step and its
// arguments: every node of a class walks its properties through the same
// steps from the same records, so a repeated step takes the record it found
// before without copying, comparing or hashing a description. Records never
// change once shared and go only when parked ones are swept, which forgets
// every step.
enum FactsStep : uint32_t {
    kStepBorrowedName = 1,
    kStepAsStringFunc,
    kStepDataType,
    kStepAccessors,
    kStepTypedAccessors,
    kStepMinMax,
    kStepType
};

struct FactsStepKey {
    KPropertyFacts const* mFrom;
    uint32_t mStep;
    uint64_t mArgs[4];
};

struct FactsStepEntry {
    FactsStepKey mKey;
    KPropertyFacts const* mTo;
    uint32_t mGeneration;  // valid while it equals gFactsStepGeneration
};

size_t const kFactsStepBits = 12;
FactsStepEntry gFactsSteps[size_t(1) << kFactsStepBits] = {};
uint32_t gFactsStepGeneration = 1;
// Sweeps so far; never wraps, so a memo of any age can tell.
uint64_t gFactsSweeps = 0;

// pA fills the first two words, pB the last two.
template <class A, class B>
FactsStepKey StepKey(KPropertyFacts const* pFrom, FactsStep pStep, A const& pA, B const& pB) {
    static_assert(sizeof(A) <= 2 * sizeof(uint64_t) && sizeof(B) <= 2 * sizeof(uint64_t), "step arguments too large");
    FactsStepKey lKey;
    lKey.mFrom = pFrom;
    lKey.mStep = pStep;
    for (uint64_t& lArg : lKey.mArgs) lArg = 0;
    memcpy(&lKey.mArgs[0], &pA, sizeof pA);
    memcpy(&lKey.mArgs[2], &pB, sizeof pB);
    return lKey;
}

FactsStepEntry& StepSlot(FactsStepKey const& pKey) {
    // The second word of each argument is a member pointer's adjustment or
    // zero: the first words tell the steps apart.
    uint64_t lKey = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pKey.mFrom)) ^ pKey.mStep;
    lKey = (lKey ^ (pKey.mArgs[0] * 0x9E3779B97F4A7C15ull)) * 0xC2B2AE3D27D4EB4Full;
    lKey ^= pKey.mArgs[2] * 0x165667B19E3779F9ull;
    return gFactsSteps[static_cast<size_t>((lKey * 0x9E3779B97F4A7C15ull) >> (64 - kFactsStepBits))];
}

// The record the step found before, or null.
KPropertyFacts const* FoundStep(FactsStepEntry const& pEntry, FactsStepKey const& pKey) {
    FactsStepKey const& lKey = pEntry.mKey;
    bool const lSame = pEntry.mGeneration == gFactsStepGeneration && lKey.mFrom == pKey.mFrom &&
                       lKey.mStep == pKey.mStep && lKey.mArgs[0] == pKey.mArgs[0] &&
                       lKey.mArgs[1] == pKey.mArgs[1] && lKey.mArgs[2] == pKey.mArgs[2] &&
                       lKey.mArgs[3] == pKey.mArgs[3];
    return lSame ? pEntry.mTo : nullptr;
}

void NoteStep(FactsStepEntry& pEntry, FactsStepKey const& pKey, KPropertyFacts const* pTo) {
    pEntry.mKey = pKey;
    pEntry.mTo = pTo;
    pEntry.mGeneration = gFactsStepGeneration;
}

void FreeFacts(KPropertyFacts* pFacts) {
    if (pFacts->mNameOwned) delete[] pFacts->mName;
    delete[] pFacts->mLabel;
    delete pFacts;
}

void SweepParkedFacts() {
    FactsTable& lTable = Table();
    for (auto lIt = lTable.begin(); lIt != lTable.end();) {
        KPropertyFacts* lFacts = const_cast<KPropertyFacts*>(*lIt);
        if (lFacts->mRefs == 0) {
            lIt = lTable.erase(lIt);
            FreeFacts(lFacts);
        } else {
            ++lIt;
        }
    }
    gParkedFacts = 0;
    ++gFactsSweeps;
    // Steps may name freed records.
    if (++gFactsStepGeneration == 0) {
        for (FactsStepEntry& lEntry : gFactsSteps) lEntry.mGeneration = 0;
        gFactsStepGeneration = 1;
    }
}

KPropertyFacts* TakeFacts(KPropertyFacts* pFound) {
    if (pFound->mRefs == 0) --gParkedFacts;
    if (pFound->mRefs >= 0) ++pFound->mRefs;
    return pFound;
}

KPropertyFacts const* Acquire(KPropertyFacts const& pFacts) {
    FactsTable& lTable = Table();
    KPropertyFacts lKey = pFacts;
    lKey.mHash = HashOf(pFacts);
    auto lIt = lTable.find(&lKey);
    KPropertyFacts* lFound = nullptr;
    if (lIt != lTable.end()) {
        lFound = TakeFacts(const_cast<KPropertyFacts*>(*lIt));
    } else {
        lFound = new KPropertyFacts(lKey);
        if (lKey.mNameOwned) lFound->mName = HeapCopy(lKey.mName);
        lFound->mLabel = lKey.mLabel ? HeapCopy(lKey.mLabel) : nullptr;
        lFound->mRefs = 1;
        lTable.insert(lFound);
    }
    return lFound;
}

// A record that loses its last user is parked, and parked ones are swept
// once they outnumber those in use.
__attribute__((noinline)) void Park() {
    ++gParkedFacts;
    int const lInUse = static_cast<int>(Table().size()) - gParkedFacts;
    if (gParkedFacts > kParkedFactsFloor && gParkedFacts > lInUse) SweepParkedFacts();
}

// A record shared by many properties, the usual case, only loses a count.
inline void Release(KPropertyFacts const* pFacts) {
    KPropertyFacts* lFacts = const_cast<KPropertyFacts*>(pFacts);
    if (!lFacts || lFacts->mRefs < 0 || --lFacts->mRefs > 0) return;
    Park();
}

}  // namespace

// ---- KPropertyInfo ----------------------------------------------------------

KPropertyInfo::KPropertyInfo() : mFlags(0), mWorldIndex(-1), mEnumListAside(0), mFacts(&gDefaultFacts) {}

namespace {

// The enum lists of the records that have one. Never destroyed: properties
// may go during static destruction.
std::unordered_map<KPropertyInfo const*, KStringList*>& EnumLists() {
    static auto* const sLists = new std::unordered_map<KPropertyInfo const*, KStringList*>;
    return *sLists;
}

}  // namespace

KStringList* KPropertyInfo::EnumListAside() const {
    auto const lIt = EnumLists().find(this);
    return lIt == EnumLists().end() ? nullptr : lIt->second;
}

void KPropertyInfo::SetEnumList(KStringList* pList) {
    if (pList) {
        EnumLists()[this] = pList;
        mEnumListAside = 1;
    } else if (mEnumListAside) {
        EnumLists().erase(this);
        mEnumListAside = 0;
    }
}

KPropertyInfo::~KPropertyInfo() {
    // The list itself belongs to whoever set it (the property frees its own).
    // Tested here: most records never have one, and the call is not free.
    if (mEnumListAside) SetEnumList(nullptr);
    Release(mFacts);
    mFacts = &gDefaultFacts;
    if (!mEndsUnread) NoteNameChange();
}

namespace {
std::atomic<uint32_t> gsPropertyNameChanges{0};
}  // namespace

uint32_t KPropertyInfo::GetNameChangeCount() { return gsPropertyNameChanges.load(std::memory_order_relaxed); }

void KPropertyInfo::NoteNameChange() { gsPropertyNameChanges.fetch_add(1, std::memory_order_relaxed); }

// Those in use: records kept for reuse are not counted.
int KPropertyInfo::GetSharedFactsCount() { return static_cast<int>(Table().size()) - gParkedFacts; }

void KPropertyInfo::Use(KPropertyFacts const& pFacts) {
    if (SameFacts(pFacts, *mFacts)) return;
    // Taken before the old one goes: pFacts may point into it.
    KPropertyFacts const* lNew = Acquire(pFacts);
    Release(mFacts);
    mFacts = lNew;
    ModifyFlag(kFlagNameOwned, mFacts->mNameOwned);
}

void KPropertyInfo::Switch(KPropertyFacts const* pFacts) {
    if (pFacts == mFacts) return;
    // Taken before the old one goes: a parked record could be swept.
    KPropertyFacts const* lNew = TakeFacts(const_cast<KPropertyFacts*>(pFacts));
    Release(mFacts);
    mFacts = lNew;
    ModifyFlag(kFlagNameOwned, mFacts->mNameOwned);
}

KPropertyFacts const* KPropertyFactsMemo::Get() const {
    return mSweeps == gFactsSweeps ? mFacts : nullptr;
}

void KPropertyFactsMemo::Remember(KPropertyInfo const& pInfo) {
    // Held by pInfo now, so alive until the next sweep at the earliest.
    mFacts = pInfo.GetFacts();
    mSweeps = gFactsSweeps;
    mFlags = pInfo.GetFlags();
}

bool KPropertyInfo::Recall(KPropertyFactsMemo const& pMemo) {
    // Get()'s test, in line: every node's properties come here.
    if (mFacts != &gDefaultFacts || mFlags != 0 || pMemo.mSweeps != gFactsSweeps || !pMemo.mFacts) return false;
    // The default record is never counted: nothing to release.
    mFacts = TakeFacts(const_cast<KPropertyFacts*>(pMemo.mFacts));
    mFlags = pMemo.mFlags;
    // The name came with the record.
    gsPropertyNameChanges.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// A step taken before from the same record goes straight to the record it
// found; otherwise the description is built and looked up, and the step
// remembered unless a sweep meanwhile may have freed the record it started
// from.
#define KPROPERTYINFO_STEP(pStep, pA, pB, pBuild)                                     \
    do {                                                                              \
        FactsStepKey const lStepKey = StepKey(mFacts, pStep, pA, pB);                 \
        FactsStepEntry& lStepEntry = StepSlot(lStepKey);                              \
        if (KPropertyFacts const* lTo = FoundStep(lStepEntry, lStepKey)) {            \
            Switch(lTo);                                                              \
            break;                                                                    \
        }                                                                             \
        uint32_t const lGeneration = gFactsStepGeneration;                            \
        KPropertyFacts lFacts = *mFacts;                                              \
        pBuild;                                                                       \
        Use(lFacts);                                                                  \
        if (lGeneration == gFactsStepGeneration) NoteStep(lStepEntry, lStepKey, mFacts); \
    } while (false)

void KPropertyInfo::SetBorrowedName(char const* pName) {
    char const* const lName = pName ? pName : kSharedEmptyName;
    KPROPERTYINFO_STEP(kStepBorrowedName, lName, 0, (lFacts.mName = lName, lFacts.mNameOwned = false));
    ModifyFlag(kFlagNameOwned, false);
    NoteNameChange();
}

void KPropertyInfo::SetAllocatedName(char const* pName) { CopyPropertyNameFiltred(pName); }

void KPropertyInfo::CopyPropertyNameFiltred(char const* pName) {
    std::string lCopy;
    for (char const* lChar = pName ? pName : ""; *lChar; ++lChar)
        if (PropertyNameCharIsValid(*lChar)) lCopy += *lChar;
    KPropertyFacts lFacts = *mFacts;
    lFacts.mName = lCopy.c_str();
    lFacts.mNameOwned = true;
    Use(lFacts);
    ModifyFlag(kFlagNameOwned, true);
    NoteNameChange();
}

void KPropertyInfo::SetAllocatedLabel(char const* pLabel) {
    KPropertyFacts lFacts = *mFacts;
    lFacts.mLabel = (pLabel && *pLabel) ? pLabel : nullptr;
    Use(lFacts);
}

void KPropertyInfo::SetAsStringFunc(AsStringFunction pFunction) {
    KPROPERTYINFO_STEP(kStepAsStringFunc, pFunction, 0, lFacts.mAsStringFunc = pFunction);
    ModifyFlag(kFlagAsStringFunc, pFunction != nullptr);
}

void KPropertyInfo::SetDataType(KDataType* pDataType) {
    if (mFacts->mDataType == pDataType) return;
    KPROPERTYINFO_STEP(kStepDataType, pDataType, 0, lFacts.mDataType = pDataType);
}

void KPropertyInfo::SetAccessors(OwnerFunction pGetter, OwnerFunction pSetter) {
    if (mFacts->mGetter == pGetter && mFacts->mSetter == pSetter) return;
    KPROPERTYINFO_STEP(kStepAccessors, pGetter, pSetter, (lFacts.mGetter = pGetter, lFacts.mSetter = pSetter));
}

void KPropertyInfo::SetTypedAccessors(OwnerFunction pGetter, OwnerFunction pSetter) {
    if (mFacts->mTypedGetter == pGetter && mFacts->mTypedSetter == pSetter) return;
    KPROPERTYINFO_STEP(kStepTypedAccessors, pGetter, pSetter,
                       (lFacts.mTypedGetter = pGetter, lFacts.mTypedSetter = pSetter));
}

void KPropertyInfo::SetMinMax(double pMin, double pMax) {
    KPROPERTYINFO_STEP(kStepMinMax, pMin, pMax, (lFacts.mMin = pMin, lFacts.mMax = pMax));
}

void KPropertyInfo::SetType(kPropertyType pType) {
    if (mFacts->mType == pType) return;
    int32_t const lType = pType;
    KPROPERTYINFO_STEP(kStepType, lType, 0, lFacts.mType = pType);
}

#undef KPROPERTYINFO_STEP

// ---- KProperty ---------------------------------------------------------------

KCLASSID_IMPLEMENT(KProperty, KPlug, "KProperty", -1)

namespace {

// KProperty's own table of virtual operations, as its constructor sees it.
std::atomic<void const* const*> gKPropertyTable{nullptr};

}  // namespace

KProperty::KProperty() : mPropertyFlags(kPropertyFlagNone) {
    if (!gKPropertyTable.load(std::memory_order_relaxed))
        gKPropertyTable.store(KVirtualTableOf(this), std::memory_order_relaxed);
}

bool KProperty::EndsUnheard() const {
    if (!HasNothingToHearItsEnd()) return false;
    void const* const* const lOwn = gKPropertyTable.load(std::memory_order_relaxed);
    void const* const* const lTable = KVirtualTableOf(this);
    if (lTable == lOwn) return true;
    static KTableMemo sMemo;
    return sMemo.Holds(lTable, [lOwn](void const* const* pTable) {
        return KKeepsVirtual(lOwn, pTable, &KPlug::Destroy) && KKeepsVirtual(lOwn, pTable, &KPlug::Destruct) &&
               KKeepsVirtual(lOwn, pTable, &KPlug::PlugStateNotify);
    });
}

KProperty::~KProperty() {
    // An owner whose list is empty (the usual case in a teardown: it took
    // its properties off first), or whose teardown has just taken this one
    // off, has nothing to forget.
    if (KPlug* lOwner = GetKeptOwner().Get()) {
        KObject* const lObject = KPropertyJustLeftList(lOwner, this)
                                     ? nullptr
                                     : static_cast<KObject*>(lOwner->IQuery(KObject::kInterfaceId, 0));
        if (lObject && lObject->GetPropertyCount() > 0) lObject->PropertyForget(this);
    }
    // Whoever created the list (user property or not), it goes with the
    // property.
    if (KStringList* lList = mInfo.GetEnumList()) {
        delete lList;
        mInfo.SetEnumList(nullptr);
    }
    // Those that read a property's name keep it by handle: one never asked
    // for a handle leaves every such name as it was.
    if (NeverHandedAHandle()) mInfo.mEndsUnread = 1;
}

int KProperty::GetDataSize() const { return 0; }

void KProperty::GetData(void*, int, KEvaluateInfo*, KWorldState*) {}
void KProperty::SetData(void*, int, KEvaluateInfo*, KWorldState*) {}

bool KProperty::ReadValue(void* pValue, int pSize) {
    if (GetDataSize() != pSize) return false;
    GetData(pValue, 0, nullptr, nullptr);
    return true;
}

bool KProperty::WriteValue(void* pValue, int pSize) {
    if (GetDataSize() != pSize) return false;
    SetData(pValue, 0, nullptr, nullptr);
    return true;
}

void KProperty::SetPropertyInfo(char const* pName, KObject* pOwner, KPropertyInfo::OwnerFunction pGetter,
                                KPropertyInfo::OwnerFunction pSetter) {
    if (pOwner) {
        pOwner->ConnectOwnedPlug(this);
        KeepOwner(HdlKPlug(pOwner));
    }
    mInfo.SetBorrowedName(pName);
    mInfo.SetAccessors(pGetter, pSetter);
}

bool KProperty::SetUpFrom(HdlKPlug const& pOwner, KPropertyFactsMemo const& pMemo) {
    if (!mInfo.Recall(pMemo)) return false;
    if (KPlug* lOwner = pOwner.Get()) {
        lOwner->ConnectOwnedPlug(this);
        KeepOwner(pOwner);
    }
    return true;
}

void KProperty::SetPropertyInfo(char const* pName, kPropertyType pType) {
    mInfo.SetBorrowedName(pName);
    mInfo.SetType(pType);
}

bool KProperty::SetPropertyName(char const* pName, bool pValidate) {
    KString lName(pName ? pName : "");
    if (pValidate) ValidatePropertyName(lName);
    if (!PlugStateNotify(nullptr, kPlugNameAboutToChange, this, lName.Buffer(), const_cast<char*>(mInfo.GetName()), 0))
        return false;
    mInfo.SetAllocatedName(lName.ToChars());
    PlugStateNotify(nullptr, kPlugNameChanged, this, lName.Buffer(), const_cast<char*>(mInfo.GetName()), 0);
    return true;
}

void KProperty::ValidatePropertyName(KString& pName) {
    // Trim spaces only.
    char const* lText = pName.ToChars();
    size_t lBegin = 0, lEnd = strlen(lText);
    while (lBegin < lEnd && lText[lBegin] == ' ') ++lBegin;
    while (lEnd > lBegin && lText[lEnd - 1] == ' ') --lEnd;
    std::string lCandidate(lText + lBegin, lEnd - lBegin);
    if (lCandidate.empty()) lCandidate = "1";
    pName = lCandidate.c_str();

    KObject* lOwner = GetOwnerObject();
    if (!lOwner) return;

    size_t lDigits = lCandidate.size();
    while (lDigits > 0 && lCandidate[lDigits - 1] >= '0' && lCandidate[lDigits - 1] <= '9') --lDigits;
    std::string lStem;
    unsigned long long lCounter;
    if (lDigits < lCandidate.size()) {
        lStem = lCandidate.substr(0, lDigits);
        // Saturate overlong digit runs instead of overflowing.
        std::string lSuffix = lCandidate.substr(lDigits);
        size_t lFirst = lSuffix.find_first_not_of('0');
        lSuffix = lFirst == std::string::npos ? "0" : lSuffix.substr(lFirst);
        lCounter = lSuffix.size() > 18 ? 999999999999999999ull : std::stoull(lSuffix);
        lCounter += 1;
    } else {
        lStem = lCandidate + " ";
        lCounter = 1;
    }

    // Names of the other properties, gathered once so a long run of clashes
    // costs one pass over the list plus one look-up per candidate.
    int const lCount = lOwner->GetPropertyCount();
    // The other entries' names, read without making any built-in.
    auto lOtherName = [&](int pIndex) -> char const* {
        if (lOwner->IsPropertyMade(pIndex) && lOwner->GetProperty(pIndex) == this) return nullptr;
        return lOwner->GetPropertyName(pIndex);
    };
    auto lClashes = [&](char const* pCandidate) {
        for (int i = 0; i < lCount; ++i) {
            char const* lOther = lOtherName(i);
            if (lOther && strcmp(lOther, pCandidate) == 0) return true;
        }
        return false;
    };
    if (!lClashes(lCandidate.c_str())) return;
    std::unordered_set<std::string> lNames;
    lNames.reserve(static_cast<size_t>(lCount));
    for (int i = 0; i < lCount; ++i) {
        if (char const* lOther = lOtherName(i)) lNames.insert(lOther);
    }
    std::string lName;
    do {
        lName = lStem + std::to_string(lCounter);
        ++lCounter;
    } while (lNames.count(lName));
    pName = lName.c_str();
}

KDataType* KProperty::GetPropertyDataType() const {
    if (KDataType* lDataType = mInfo.GetDataType()) return lDataType;
    switch (mInfo.GetType()) {
        case kPropertyTypeDouble: return KDataTypeNumber::DataType;
        case kPropertyTypeTime: return KDataTypeTime::DataType;
        case kPropertyTypeVector4D: return KDataTypeVector4::DataType;
        case kPropertyTypeVector3D: return KDataTypeVector::DataType;
        case kPropertyTypeColorRGB: return KDataTypeColor::DataType;
        case kPropertyTypeColorRGBA: return KDataTypeColorAndAlpha::DataType;
        default: return nullptr;
    }
}

char const* KProperty::GetPropertyTypeName() const {
    int const lType = mInfo.GetType();
    return (lType >= 0 && lType < kPropertyTypeCount) ? kPropertyTypeNames[lType] : kPropertyTypeNames[0];
}

kPropertyType KProperty::GetPropertyTypeFromTypeName(char const* pName) {
    if (!pName) return kPropertyTypeUnknown;
    for (int i = 0; i < kPropertyTypeCount; ++i)
        if (kPropertyTypeNames[i][0] == pName[0] && strcmp(kPropertyTypeNames[i], pName) == 0)
            return static_cast<kPropertyType>(i);
    return kPropertyTypeUnknown;
}

KObject* KProperty::GetOwnerObject() const {
    KPlug* lOwner = GetOwnerPlug();
    return lOwner ? static_cast<KObject*>(lOwner->IQuery(KObject::kInterfaceId, 0)) : nullptr;
}

void KProperty::ModifyPropertyFlag(kPropertyFlag pFlags, bool pValue) {
    if (pValue)
        mPropertyFlags |= pFlags;
    else
        mPropertyFlags &= ~pFlags;
}

// ---- Range -------------------------------------------------------------------

bool KProperty::SetPropertyMin(double pMin) {
    if (Differs(mInfo.GetMin(), pMin)) {
        mInfo.SetMinMax(pMin, mInfo.GetMax());
        PlugStateNotify(nullptr, kPlugRangeChanged, this, nullptr, nullptr, 0);
    }
    return true;
}

bool KProperty::SetPropertyMax(double pMax) {
    if (Differs(mInfo.GetMax(), pMax)) {
        mInfo.SetMinMax(mInfo.GetMin(), pMax);
        PlugStateNotify(nullptr, kPlugRangeChanged, this, nullptr, nullptr, 0);
    }
    return true;
}

bool KProperty::SetPropertyMinMax(double pMin, double pMax) {
    if (!Differs(mInfo.GetMin(), pMin) && !Differs(mInfo.GetMax(), pMax)) return true;
    mInfo.SetMinMax(pMin, pMax);
    PlugStateNotify(nullptr, kPlugRangeChanged, this, nullptr, nullptr, 0);
    return true;
}

// ---- Generic value access ---------------------------------------------------

int KProperty::AsInteger() {
    switch (mInfo.GetType()) {
        case kPropertyTypeBool:
        case kPropertyTypeAction: {
            bool lValue = false;
            return ReadValue(&lValue, sizeof lValue) && lValue ? 1 : 0;
        }
        case kPropertyTypeInt:
        case kPropertyTypeEnum: {
            int lValue = 0;
            return ReadValue(&lValue, sizeof lValue) ? lValue : 0;
        }
        default: return 0;
    }
}

bool KProperty::SetInteger(int pValue) {
    switch (mInfo.GetType()) {
        case kPropertyTypeBool:
        case kPropertyTypeAction: {
            bool lValue = pValue != 0;
            return WriteValue(&lValue, sizeof lValue);
        }
        case kPropertyTypeInt:
        case kPropertyTypeEnum: return WriteValue(&pValue, sizeof pValue);
        default: return false;
    }
}

double KProperty::AsDouble() {
    switch (mInfo.GetType()) {
        case kPropertyTypeInt:
        case kPropertyTypeBool:
        case kPropertyTypeEnum:
        case kPropertyTypeAction: return static_cast<double>(AsInteger());
        case kPropertyTypeFloat: {
            float lValue = 0.0f;
            return ReadValue(&lValue, sizeof lValue) ? static_cast<double>(lValue) : 0.0;
        }
        case kPropertyTypeDouble: {
            double lValue = 0.0;
            return ReadValue(&lValue, sizeof lValue) ? lValue : 0.0;
        }
        default: return 0.0;
    }
}

bool KProperty::SetDouble(double pValue) {
    switch (mInfo.GetType()) {
        case kPropertyTypeInt:
        case kPropertyTypeBool:
        case kPropertyTypeEnum:
        case kPropertyTypeAction: {
            // Truncate toward zero; out-of-range values saturate.
            double lTrunc = std::trunc(pValue);
            int lValue;
            if (std::isnan(lTrunc))
                lValue = 0;
            else if (lTrunc >= 2147483647.0)
                lValue = 2147483647;
            else if (lTrunc <= -2147483648.0)
                lValue = -2147483647 - 1;
            else
                lValue = static_cast<int>(lTrunc);
            return SetInteger(lValue);
        }
        case kPropertyTypeFloat: {
            float lValue = static_cast<float>(pValue);
            return WriteValue(&lValue, sizeof lValue);
        }
        case kPropertyTypeDouble: return WriteValue(&pValue, sizeof pValue);
        default: return false;
    }
}

KString KProperty::AsString() {
    switch (mInfo.GetType()) {
        case kPropertyTypeInt: return KString(AsInteger());
        case kPropertyTypeBool:
        case kPropertyTypeAction: return KString(AsInteger() != 0 ? "True" : "False");
        case kPropertyTypeFloat:
        case kPropertyTypeDouble: return KString(AsDouble());
        case kPropertyTypeCharPtr: {
            char const* lValue = nullptr;
            if (!ReadValue(&lValue, sizeof lValue)) return KString("?");
            return KString(lValue);
        }
        case kPropertyTypeEnum: return KString(GetValueAsString(AsInteger()));
        case kPropertyTypeTime: {
            KTime lTime;
            if (!ReadValue(&lTime, sizeof lTime)) return KString("?");
            char lBuffer[KTime::kTimeStringSize];
            lTime.GetTimeString(lBuffer, sizeof lBuffer, 5, KTime::kDefaultMode, KTime::kDefaultProtocol);
            return KString(lBuffer);
        }
        case kPropertyTypeString: {
            KString lValue;
            if (!ReadValue(&lValue, sizeof lValue)) return KString("?");
            return lValue;
        }
        case kPropertyTypeObject: {
            KObject* lValue = nullptr;
            if (!ReadValue(&lValue, sizeof lValue) || !lValue)
                return KString(IsPropertyObjectList() ? "ObjectList!" : "Object!");
            return KString(lValue->GetObjectFullName());
        }
        case kPropertyTypeVector3D: {
            double lValue[3] = {0, 0, 0};
            if (!ReadValue(lValue, sizeof lValue)) return KString("?");
            return FormatVector(3, lValue);
        }
        case kPropertyTypeColorRGB: {
            double lValue[3] = {0, 0, 0};
            if (!ReadValue(lValue, sizeof lValue)) return KString("?");
            double const lWithAlpha[4] = {lValue[0], lValue[1], lValue[2], 1.0};
            return FormatVector(4, lWithAlpha);
        }
        case kPropertyTypeVector4D:
        case kPropertyTypeColorRGBA: {
            double lValue[4] = {0, 0, 0, 0};
            if (!ReadValue(lValue, sizeof lValue)) return KString("?");
            return FormatVector(4, lValue);
        }
        default: return KString("?");
    }
}

bool KProperty::SetString(char const* pText) {
    switch (mInfo.GetType()) {
        case kPropertyTypeCharPtr: {
            char const* lValue = pText;
            return WriteValue(&lValue, sizeof lValue);
        }
        case kPropertyTypeString: {
            KString lValue(pText);
            return WriteValue(&lValue, sizeof lValue);
        }
        default: return false;
    }
}

// ---- Enum texts ----------------------------------------------------------------

char const* KProperty::GetValueAsString(int pValue) {
    KPropertyInfo::AsStringFunction const lFunction = mInfo.GetAsStringFunc();
    if (!IsUserProperty() && (mInfo.mFlags & KPropertyInfo::kFlagAsStringFunc) && lFunction) {
        KPlug* lOwner = GetOwnerPlug();
        return lOwner ? (lOwner->*lFunction)(pValue) : nullptr;
    }
    KStringList* lList = mInfo.GetEnumList();
    if (lList && pValue >= 0 && pValue < lList->GetCount()) return lList->GetStringAt(pValue);
    return nullptr;
}

KStringList* KProperty::GetEnumStringList(bool pCreate) {
    if (!mInfo.GetEnumList() && pCreate) mInfo.SetEnumList(new KStringList);
    return mInfo.GetEnumList();
}

void KProperty::NotifyEnumStringListChanged() {
    PlugStateNotify(nullptr, kPlugRangeChanged, this, nullptr, nullptr, 0);
}

// ---- References --------------------------------------------------------------

// The connections are read through the class test directly rather than a
// class sub-plug, so a look-up allocates nothing.
KProperty* KProperty::GetRefProperty() {
    if (!IsReferenceProperty()) return this;
    int const lClassId = KProperty::StaticClassId();
    for (int i = 0; i < GetSrcCount(); ++i) {
        KPlug* lSrc = GetSrc(i);
        if (lSrc && lSrc->Is(lClassId)) return static_cast<KProperty*>(lSrc);
    }
    return nullptr;
}

int KProperty::GetReferencePropertyCount() {
    int const lClassId = KProperty::StaticClassId();
    int lCount = 0;
    for (int i = 0; i < GetDstCount(); ++i) {
        KPlug* lDst = GetDst(i);
        if (lDst && lDst->Is(lClassId)) ++lCount;
    }
    return lCount;
}

KProperty* KProperty::GetReferenceProperty(int pIndex) {
    if (pIndex < 0) return nullptr;
    int const lClassId = KProperty::StaticClassId();
    for (int i = 0; i < GetDstCount(); ++i) {
        KPlug* lDst = GetDst(i);
        if (lDst && lDst->Is(lClassId) && pIndex-- == 0) return static_cast<KProperty*>(lDst);
    }
    return nullptr;
}

// ---- KPropertyEvent ------------------------------------------------------------

KPropertyEvent::~KPropertyEvent() {}

void KPropertyEvent::Init(IRegister* pRegister, int pEventId, int pRegisterData) {
    mRegister = pRegister;
    mEventId = pEventId;
    mRegisterData = pRegisterData;
}

void KPropertyEvent::Add(ICallback* pCallback, KCallbackFunction pFunction) {
    if (mRegister) mRegister->Register(mEventId, pCallback, pFunction, mRegisterData);
}

void KPropertyEvent::Remove(ICallback* pCallback, KCallbackFunction pFunction) {
    if (mRegister) mRegister->Unregister(mEventId, pCallback, pFunction);
}

// ---- Free functions ------------------------------------------------------------

kPropertyType DataTypeToPropertyType(KDataType* pDataType) {
    if (!pDataType) return kPropertyTypeUnknown;
    if (pDataType == KDataTypeAction::DataType) return kPropertyTypeAction;
    if (pDataType == KDataTypeBool::DataType) return kPropertyTypeBool;
    if (pDataType == KDataTypeInteger::DataType) return kPropertyTypeInt;
    if (pDataType == KDataTypeColor::DataType) return kPropertyTypeColorRGB;
    if (pDataType == KDataTypeColorAndAlpha::DataType) return kPropertyTypeColorRGBA;
    if (pDataType == KDataTypeEnum::DataType) return kPropertyTypeEnum;
    KDataType* lBase = pDataType->GetBaseDataType();
    if (lBase == KDataTypeTime::DataType) return kPropertyTypeTime;
    if (lBase == KDataTypeNumber::DataType) return kPropertyTypeDouble;
    if (lBase == KDataTypeVector::DataType) return kPropertyTypeVector3D;
    if (lBase == KDataTypeVector4::DataType) return kPropertyTypeVector4D;
    return kPropertyTypeUnknown;
}
