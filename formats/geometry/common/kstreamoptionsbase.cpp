/*
 * Keeps option slots that a subclass fills and readers and writers query by option number. The
 * constructor leaves every slot defined but not valid; SetSlot then describes a slot in full and
 * marks it valid, and the single-field setters adjust it afterwards. Value and validity are
 * independent, so a caller that cares must ask IsValid as well as GetOption. The take name is held
 * back unless the virtual HandleTakes allows it.
 */
#include "formats/geometry/common/kstreamoptionsbase.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KStreamOptionsBase, KStreamOptions, "KStreamOptionsBase", -1)

KStreamOptionsBase::KStreamOptionsBase()
    : mExportContentType(kExportContentAll),
      mOverwriteExistingFiles(false),
      mAddPrefix(false),
      mTakeStartEnd(kTakeStartEndFromTake) {
    // Slot 0 is set up too, because assignment copies the whole table.
    for (int i = 0; i < kOptionSlotCount; ++i) {
        Slot& lSlot = mSlots[i];
        lSlot.mValue = 0;
        lSlot.mValid = false;
        lSlot.mMode = kModeBoth;
        lSlot.mType = i == 0 ? kTypeNone : kTypeBool;
        lSlot.mGroupId = kOptionNone;
    }
}

KStreamOptionsBase::~KStreamOptionsBase() = default;

bool KStreamOptionsBase::Is(int pClassId) const {
    return pClassId == StaticClassId() || pClassId == KStreamOptions::StaticClassId() ||
           pClassId == KObject::StaticClassId() || pClassId == KPlug::StaticClassId();
}

bool KStreamOptionsBase::HandleTakes() const { return false; }

KStreamOptionsBase& KStreamOptionsBase::operator=(KStreamOptionsBase const& pOther) {
    if (this == &pOther) return *this;
    KStreamOptions::operator=(pOther);
    // Copied field by field through Slot's own assignment, valid flags included, so options unset
    // in the source become unset here.
    for (int i = 0; i < kOptionSlotCount; ++i) mSlots[i] = pOther.mSlots[i];
    return *this;
}

void KStreamOptionsBase::SetOption(EOption pOption, int pValue) {
    if (InRange(pOption)) mSlots[pOption].mValue = pValue;
}

// The valid flag is not consulted: 0 may be a stored value, an option never set or an index out of
// range.
int KStreamOptionsBase::GetOption(EOption pOption) const { return InRange(pOption) ? mSlots[pOption].mValue : 0; }

void KStreamOptionsBase::SetValid(EOption pOption, bool pValid) {
    if (InRange(pOption)) mSlots[pOption].mValid = pValid;
}

bool KStreamOptionsBase::IsValid(EOption pOption) const { return InRange(pOption) && mSlots[pOption].mValid; }

void KStreamOptionsBase::SetMode(EOption pOption, EOptionMode pMode) {
    if (InRange(pOption)) mSlots[pOption].mMode = pMode;
}

KStreamOptionsBase::EOptionMode KStreamOptionsBase::GetMode(EOption pOption) const {
    return InRange(pOption) ? mSlots[pOption].mMode : kModeBoth;
}

void KStreamOptionsBase::SetType(EOption pOption, EOptionType pType) {
    if (InRange(pOption)) mSlots[pOption].mType = pType;
}

KStreamOptionsBase::EOptionType KStreamOptionsBase::GetType(EOption pOption) const {
    return InRange(pOption) ? mSlots[pOption].mType : kTypeNone;
}

void KStreamOptionsBase::SetName(EOption pOption, KString const& pName) {
    if (InRange(pOption)) mSlots[pOption].mName = pName;
}

KString KStreamOptionsBase::GetName(EOption pOption) const {
    return InRange(pOption) ? mSlots[pOption].mName : KString();
}

void KStreamOptionsBase::SetGroupId(EOption pOption, EOption pGroupId) {
    if (InRange(pOption)) mSlots[pOption].mGroupId = pGroupId;
}

KStreamOptionsBase::EOption KStreamOptionsBase::GetGroupId(EOption pOption) const {
    return InRange(pOption) ? mSlots[pOption].mGroupId : kOptionNone;
}

void KStreamOptionsBase::SetTakeName(char const* pName) {
    // HandleTakes is virtual, so a subclass turns the take name on by overriding it, with no
    // change here. Until then the text is dropped.
    if (!HandleTakes()) return;
    mTakeName = pName ? pName : "";
}

char const* KStreamOptionsBase::GetTakeName() const { return HandleTakes() ? static_cast<char const*>(mTakeName) : nullptr; }

void KStreamOptionsBase::SetSlot(EOption pOption, int pValue, EOptionMode pMode, EOptionType pType,
                                 char const* pName, EOption pGroupId) {
    // An index out of range leaves the table untouched. Unlike SetOption, which changes the value
    // alone, this also marks the slot valid.
    if (!InRange(pOption)) return;
    Slot& lSlot = mSlots[pOption];
    lSlot.mValue = pValue;
    lSlot.mValid = true;
    lSlot.mMode = pMode;
    lSlot.mType = pType;
    lSlot.mName = pName;
    lSlot.mGroupId = pGroupId;
}

}  // namespace vynsdk_400
