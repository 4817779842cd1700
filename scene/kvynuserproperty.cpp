/*
 * Presents one property through two sources: a kernel property reached by handle, and a
 * description record owned by the object. Getters of name, label, type, flags and limits ask the
 * kernel property first and fall back on the description, while default values live in the kernel
 * property alone. Flags and limits are written to both where present. A default value that was
 * written goes on to Notify, which hands this object to its property handler. Handles are resolved
 * anew on each call, so every use tests the result first.
 */
#include "scene/kvynuserproperty.h"

#include <cstring>
#include <limits>

#include "attributes/kvyncolor.h"
#include "object/kproperty.h"
#include "scene/kvynpropertyhandler.h"

namespace vynsdk_400 {

namespace {

// A name's position is its EUserPropertyType value in both directions: GetPropertyTypeFromName
// casts the index to the enum and GetPropertyTypeName indexes with it. Reordering the names
// changes the types.
char const* const kTypeNames[] = {"Unidentified", "Bool", "Real", "Color", "Integer", "Vector"};
int const kTypeNameCount = static_cast<int>(sizeof kTypeNames / sizeof kTypeNames[0]);

double const kInfinity = std::numeric_limits<double>::infinity();

// The kernel info flag of each user flag bit.
struct FlagPair {
    int32_t mUserBit;
    int mInfoFlag;
};
// A user flag without a row here reaches the description only; a kernel property neither receives
// nor reports it.
FlagPair const kFlagPairs[] = {
    {KVynUserProperty::kAnimatable, KPropertyInfo::kFlagAnimatable},
    {KVynUserProperty::kUser, KPropertyInfo::kFlagUser},
    {KVynUserProperty::kTemporary, KPropertyInfo::kFlagTemporary},
};

bool IsColorType(kPropertyType pType) {
    return pType == kPropertyTypeColorRGB || pType == kPropertyTypeColorRGBA;
}

}  // namespace

KVynUserProperty::EUserPropertyType GetPropertyTypeFromName(char const* pTypeName) {
    if (!pTypeName) return KVynUserProperty::kUnidentified;
    // The match is exact: "Color" stops at index 3, while "color" runs through and ends as
    // kUnidentified, as does the skipped first name.
    for (int i = 1; i < kTypeNameCount; ++i)
        if (std::strcmp(pTypeName, kTypeNames[i]) == 0) return static_cast<KVynUserProperty::EUserPropertyType>(i);
    return KVynUserProperty::kUnidentified;
}

KVynUserProperty::KVynUserProperty(KVynSdkManager& pManager, char const* pName, char const* pTypeName,
                                   char const* pLabel)
    : mDescription(nullptr), mManager(&pManager) {
    Init(pName, GetPropertyTypeFromName(pTypeName), pLabel, kNoFlag);
}

KVynUserProperty::KVynUserProperty(KVynSdkManager& pManager, char const* pName, EUserPropertyType pType,
                                   char const* pLabel, EFlags pFlags)
    : mDescription(nullptr), mManager(&pManager) {
    Init(pName, pType, pLabel, pFlags);
}

// Makes no description, so once the kernel property is gone the name is empty, the type
// kUnidentified and the limits infinite.
KVynUserProperty::KVynUserProperty(KVynSdkManager& pManager, KProperty* pProperty)
    : mDescription(nullptr), mManager(&pManager) {
    Hold(pProperty, mKPropertySlot, mKPropertyId);
}

// Splits a handle into the slot and id from which the getters rebuild it. Nothing is owned through
// the pair, and no raw pointer is kept that could outlive its plug.
void KVynUserProperty::Hold(KPlug* pPlug, KHdlSlot*& pSlot, int32_t& pId) {
    HdlKPlug const lHdl(pPlug);
    pSlot = lHdl.GetSlot();
    pId = lHdl.GetId();
}

// The kernel property and the handler are only referred to, so the description is all there is to
// free.
KVynUserProperty::~KVynUserProperty() { delete mDescription; }

// Allocates without looking for an earlier record, so it belongs in a constructor that has just
// set mDescription to null. Null texts become empty strings, and the infinite limits mean
// unlimited.
void KVynUserProperty::Init(char const* pName, EUserPropertyType pType, char const* pLabel, EFlags pFlags) {
    mDescription = new Description;
    mDescription->mName = pName ? pName : "";
    mDescription->mType = pType;
    mDescription->mLabel = pLabel ? pLabel : "";
    mDescription->mMin = -kInfinity;
    mDescription->mMax = kInfinity;
    mDescription->mFlags = pFlags;
}

void KVynUserProperty::SetPropertyHandler(KVynPropertyHandler* pHandler) { Hold(pHandler, mHandlerSlot, mHandlerId); }

KVynPropertyHandler* KVynUserProperty::GetPropertyHandler() const {
    // The cast holds because SetPropertyHandler fills this pair from a KVynPropertyHandler.
    return static_cast<KVynPropertyHandler*>(HdlKPlug(mHandlerId, mHandlerSlot).Get());
}

KProperty* KVynUserProperty::GetKProperty() const {
    return static_cast<KProperty*>(HdlKPlug(mKPropertyId, mKPropertySlot).Get());
}

// Copies nothing from the description: limits or a label stored there earlier do not reach the new
// kernel property. They are hidden while it lives and are read again when it is gone.
void KVynUserProperty::SetKProperty(KProperty* pProperty) {
    Hold(pProperty, mKPropertySlot, mKPropertyId);
    // The name now comes from elsewhere.
    KPropertyInfo::NoteNameChange();
}

kPropertyType KVynUserProperty::GetKernelType() const {
    KProperty* lProperty = GetKProperty();
    return lProperty ? lProperty->GetPropertyType() : kPropertyTypeUnknown;
}

KString KVynUserProperty::GetName() const {
    if (KProperty* lProperty = GetKProperty()) return KString(lProperty->GetPropertyName());
    if (mDescription) return mDescription->mName;
    return KString();
}

// The fallback goes by source, not by content: an empty label on a living kernel property is not
// replaced by the description's label, only by the name when pNameIfEmpty is set.
KString KVynUserProperty::GetLabel(bool pNameIfEmpty) const {
    KString lLabel;
    if (KProperty* lProperty = GetKProperty()) {
        char const* lText = lProperty->GetPropertyLabel();
        lLabel = lText ? lText : "";
    } else if (mDescription) {
        lLabel = mDescription->mLabel;
    }
    if (pNameIfEmpty && lLabel.IsEmpty()) return GetName();
    return lLabel;
}

void KVynUserProperty::SetLabel(KString pLabel) {
    if (KProperty* lProperty = GetKProperty())
        lProperty->SetPropertyLabel(pLabel.ToChars());
    else if (mDescription)
        mDescription->mLabel = pLabel;
}

// Several kernel types share one user type, so the kernel type cannot be recovered from the
// result. kPropertyTypeEnum ends in the default case, though the integer SetDefaultValue accepts
// it.
KVynUserProperty::EUserPropertyType KVynUserProperty::GetPropertyTypeFromKernelType(kPropertyType pType) {
    switch (pType) {
        case kPropertyTypeBool: return kBool;
        case kPropertyTypeFloat:
        case kPropertyTypeDouble: return kReal;
        case kPropertyTypeColorRGB:
        case kPropertyTypeColorRGBA: return kColor;
        case kPropertyTypeInt: return kInteger;
        case kPropertyTypeVector3D: return kVector;
        default: return kUnidentified;
    }
}

KVynUserProperty::EUserPropertyType KVynUserProperty::GetPropertyType() const {
    if (KProperty* lProperty = GetKProperty()) return GetPropertyTypeFromKernelType(lProperty->GetPropertyType());
    if (mDescription) return mDescription->mType;
    return kUnidentified;
}

char const* KVynUserProperty::GetPropertyTypeName(EUserPropertyType pType) {
    int const lIndex = static_cast<int>(pType);
    // Index 5 gives "Vector"; 6 or a negative value gives null, so callers must test before using
    // the text.
    return lIndex >= 0 && lIndex < kTypeNameCount ? kTypeNames[lIndex] : nullptr;
}

// pFlags may combine several bits: the description takes the mask at once, the kernel property one
// matching row at a time.
void KVynUserProperty::ModifyFlag(EFlags pFlags, bool pOn) {
    if (mDescription) {
        if (pOn)
            mDescription->mFlags |= pFlags;
        else
            mDescription->mFlags &= ~static_cast<int32_t>(pFlags);
    }
    if (KProperty* lProperty = GetKProperty()) {
        for (FlagPair const& lPair : kFlagPairs)
            if (pFlags & lPair.mUserBit) lProperty->GetPropertyInfo()->ModifyFlag(lPair.mInfoFlag, pOn);
    }
}

// Compares for equality, so pass a single flag; a combination matches no row and gives false.
bool KVynUserProperty::GetFlagOf(KProperty* pProperty, EFlags pFlag) {
    if (!pProperty) return false;
    for (FlagPair const& lPair : kFlagPairs)
        if (pFlag == lPair.mUserBit) return pProperty->GetFlag(lPair.mInfoFlag);
    return false;
}

// Answers from the flags the owner holds for entry pIndex, so no KProperty pointer is needed. The
// index is passed on as given.
bool KVynUserProperty::GetFlagOfEntry(KObject const& pOwner, int pIndex, EFlags pFlag) {
    for (FlagPair const& lPair : kFlagPairs)
        if (pFlag == lPair.mUserBit) return (pOwner.GetPropertyInfoFlags(pIndex) & lPair.mInfoFlag) != 0;
    return false;
}

bool KVynUserProperty::GetFlag(EFlags pFlag) const {
    if (KProperty* lProperty = GetKProperty()) return GetFlagOf(lProperty, pFlag);
    // Here a combined pFlag is true as soon as one of its bits is set, unlike the kernel branch
    // above.
    return mDescription && (mDescription->mFlags & pFlag) != 0;
}

// Setters call this after the value is in the property, so the handler can read the new one.
// Without a handler nothing happens.
void KVynUserProperty::Notify() {
    if (KVynPropertyHandler* lHandler = GetPropertyHandler()) lHandler->DefaultValueChanged(this);
}

bool KVynUserProperty::ReadFour(double pValues[4]) const { return ReadFourOf(GetKProperty(), pValues); }

bool KVynUserProperty::ReadFourOf(KProperty* pProperty, double pValues[4]) {
    if (!pProperty) return false;
    int const lSize = pProperty->GetDataSize();
    // Bounds the copy to the caller's four doubles, 32 bytes: a property of 24 bytes passes, one
    // of 40 is refused and pValues stays as it was.
    if (lSize <= 0 || lSize > static_cast<int>(4 * sizeof(double))) return false;
    pProperty->GetData(pValues, 0, nullptr, nullptr);
    return true;
}

bool KVynUserProperty::WriteFour(double pValues[4]) {
    KProperty* lProperty = GetKProperty();
    if (!lProperty) return false;
    int const lSize = lProperty->GetDataSize();
    // The same bound as in ReadFourOf, here so that SetData does not read past the four values.
    if (lSize <= 0 || lSize > static_cast<int>(4 * sizeof(double))) return false;
    lProperty->SetData(pValues, 0, nullptr, nullptr);
    return true;
}

bool KVynUserProperty::WriteColor(double pRed, double pGreen, double pBlue) {
    if (!IsColorType(GetKernelType())) return false;
    // A ColorRGBA property takes the fourth value too, so writing a colour sets its alpha to 1.0.
    double lValues[4] = {pRed, pGreen, pBlue, 1.0};
    return WriteFour(lValues);
}

void KVynUserProperty::SetDefaultValue(bool pValue) {
    KProperty* lProperty = GetKProperty();
    // No type test here, unlike the other overloads: SetInteger's result alone decides whether the
    // handler is told.
    if (lProperty && lProperty->SetInteger(pValue ? 1 : 0)) Notify();
}

void KVynUserProperty::SetDefaultValue(double pValue) {
    kPropertyType const lType = GetKernelType();
    // Without a kernel property the type is kPropertyTypeUnknown, so this test also guards the
    // unchecked GetKProperty() below. The integer overload relies on the same.
    if (lType != kPropertyTypeFloat && lType != kPropertyTypeDouble) return;
    if (GetKProperty()->SetDouble(pValue)) Notify();
}

void KVynUserProperty::SetDefaultValue(int pValue) {
    kPropertyType const lType = GetKernelType();
    if (lType != kPropertyTypeInt && lType != kPropertyTypeEnum) return;
    if (GetKProperty()->SetInteger(pValue)) Notify();
}

void KVynUserProperty::SetDefaultValue(KVynColor& pColor) {
    if (WriteColor(pColor.mRed, pColor.mGreen, pColor.mBlue)) Notify();
}

void KVynUserProperty::SetDefaultValue(double pX, double pY, double pZ) {
    kPropertyType const lType = GetKernelType();
    if (IsColorType(lType)) {
        KVynColor lColor(pX, pY, pZ, 1.0);
        // The colour overload notifies by itself; a Notify here would tell the handler twice.
        SetDefaultValue(lColor);
    } else if (lType == kPropertyTypeVector3D) {
        double lValues[4] = {pX, pY, pZ, 1.0};
        if (WriteFour(lValues)) Notify();
    }
}

void KVynUserProperty::GetDefaultValue(bool& pValue) const {
    // Without a kernel property pValue keeps what the caller put in it, so it should be
    // initialised beforehand. The other getters of default values behave alike.
    if (KProperty* lProperty = GetKProperty()) pValue = lProperty->AsInteger() != 0;
}

void KVynUserProperty::GetDefaultValue(double& pValue) const { GetDefaultValueOf(GetKProperty(), pValue); }

void KVynUserProperty::GetDefaultValueOf(KProperty* pProperty, double& pValue) {
    if (pProperty) pValue = pProperty->AsDouble();
}

void KVynUserProperty::GetDefaultValue(int& pValue) const {
    if (KProperty* lProperty = GetKProperty()) pValue = lProperty->AsInteger();
}

void KVynUserProperty::GetDefaultValue(KVynColor& pColor) const {
    double lValues[4] = {0.0, 0.0, 0.0, 0.0};
    // The type is tested before reading, so pColor changes only for a colour that could be read.
    // Its alpha is not filled in.
    if (!IsColorType(GetKernelType()) || !ReadFour(lValues)) return;
    pColor.mRed = lValues[0];
    pColor.mGreen = lValues[1];
    pColor.mBlue = lValues[2];
}

void KVynUserProperty::GetDefaultValue(double& pX, double& pY, double& pZ) const {
    GetDefaultValueOf(GetKProperty(), pX, pY, pZ);
}

void KVynUserProperty::GetDefaultValueOf(KProperty* pProperty, double& pX, double& pY, double& pZ) {
    // A null property becomes kPropertyTypeUnknown and leaves at the type test, with all three
    // outputs untouched.
    kPropertyType const lType = pProperty ? pProperty->GetPropertyType() : kPropertyTypeUnknown;
    double lValues[4] = {0.0, 0.0, 0.0, 0.0};
    if (!IsColorType(lType) && lType != kPropertyTypeVector3D) return;
    if (!ReadFourOf(pProperty, lValues)) return;
    pX = lValues[0];
    pY = lValues[1];
    pZ = lValues[2];
}

void KVynUserProperty::SetMinLimit(double pMin) {
    // Written to both sources, so the limit still holds through the description if the kernel
    // property goes away.
    if (mDescription) mDescription->mMin = pMin;
    if (KProperty* lProperty = GetKProperty()) lProperty->SetPropertyMin(pMin);
}

void KVynUserProperty::SetMaxLimit(double pMax) {
    if (mDescription) mDescription->mMax = pMax;
    if (KProperty* lProperty = GetKProperty()) lProperty->SetPropertyMax(pMax);
}

void KVynUserProperty::SetLimits(double pMin, double pMax) {
    if (mDescription) {
        mDescription->mMin = pMin;
        mDescription->mMax = pMax;
    }
    if (KProperty* lProperty = GetKProperty()) lProperty->SetPropertyMinMax(pMin, pMax);
}

double KVynUserProperty::GetMinLimit() const {
    if (KProperty* lProperty = GetKProperty()) return lProperty->GetPropertyMin();
    return mDescription ? mDescription->mMin : -kInfinity;
}

double KVynUserProperty::GetMaxLimit() const {
    if (KProperty* lProperty = GetKProperty()) return lProperty->GetPropertyMax();
    return mDescription ? mDescription->mMax : kInfinity;
}

}  // namespace vynsdk_400
