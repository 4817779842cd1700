/*
 * Converts typed values between raw memory and text, and keeps a catalogue that finds type objects
 * by name. Five kinds (number, time, vector, four-vector and matrix) do the converting, and the
 * named types reuse one of them. The catalogue receives the built-in instances on first use, so
 * its access functions call EnsureCatalogue before they touch the set, and a counter moved by
 * changes makes remembered look-ups stale. Text made from doubles takes its decimal count from a
 * configuration file, read under a lock and then cached per kind.
 */
#include "object/kdatatype.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "kernel/containers/kcharptrset.h"
#include "kernel/io/kconfigfile.h"
#include "kernel/time/ktime.h"

// Created by the first InternalAdd and deleted when the last entry leaves, so null means an empty
// catalogue. The values in it are KDataType pointers stored as integers.
KCharPtrSet* KDataType::smDataTypeSet = nullptr;

// ---- the 42 instances, in creation order ----
//
// All are constant-initialised; their destructors run at unload in reverse
// order of definition, "IK Reach Rotation" first and "Number" last.

KDataTypeNumber gKDataTypeNumber("Number", KDataType::kBuiltIn);
KDataTypeTime gKDataTypeTime("Time", KDataType::kBuiltIn);
KDataTypeVector gKDataTypeVector("Vector", KDataType::kBuiltIn);
KDataTypeVector4 gKDataTypeVector4("Vector4", KDataType::kBuiltIn);
KDataTypeMatrix gKDataTypeMatrix("Matrix", KDataType::kBuiltIn);
// From here on the instances are named variants: each class derives from one of the five kinds
// above, as paired in the macro list below.
KDataTypeReal gKDataTypeReal("Real", KDataType::kBuiltIn);
KDataTypeInteger gKDataTypeInteger("Integer", KDataType::kBuiltIn);
KDataTypeAction gKDataTypeAction("Action", KDataType::kBuiltIn);
KDataTypeIntensity gKDataTypeIntensity("Intensity", KDataType::kBuiltIn);
KDataTypeConeAngle gKDataTypeConeAngle("Cone angle", KDataType::kBuiltIn);
KDataTypeFog gKDataTypeFog("Fog", KDataType::kBuiltIn);
KDataTypeShape gKDataTypeShape("Shape", KDataType::kBuiltIn);
KDataTypeFieldOfView gKDataTypeFieldOfView("FieldOfView", KDataType::kBuiltIn);
KDataTypeRoll gKDataTypeRoll("Roll", KDataType::kBuiltIn);
KDataTypeCameraIndex gKDataTypeCameraIndex("Camera Index", KDataType::kBuiltIn);
KDataTypeTimeWarp gKDataTypeTimeWarp("TimeWarp", KDataType::kBuiltIn);
KDataTypeVisibility gKDataTypeVisibility("Visibility", KDataType::kBuiltIn);
KDataTypeBool gKDataTypeBool("Bool", KDataType::kBuiltIn);
KDataTypeEnum gKDataTypeEnum("Enum", KDataType::kBuiltIn);
KDataTypeColor gKDataTypeColor("Color", KDataType::kBuiltIn);
KDataTypeColorAndAlpha gKDataTypeColorAndAlpha("ColorAndAlpha", KDataType::kBuiltIn);
KDataTypeTranslationUV gKDataTypeTranslationUV("Translation UV", KDataType::kBuiltIn);
KDataTypeScalingUV gKDataTypeScalingUV("Scaling UV", KDataType::kBuiltIn);
KDataTypeColorHSB gKDataTypeColorHSB("HSB", KDataType::kBuiltIn);
KDataTypeTranslation gKDataTypeTranslation("Translation", KDataType::kBuiltIn);
KDataTypeScaling gKDataTypeScaling("Scaling", KDataType::kBuiltIn);
KDataTypeRotation gKDataTypeRotation("Rotation", KDataType::kBuiltIn);
KDataTypeLclTranslation gKDataTypeLclTranslation("Lcl Translation", KDataType::kBuiltIn);
KDataTypeLclScaling gKDataTypeLclScaling("Lcl Scaling", KDataType::kBuiltIn);
KDataTypeLclRotation gKDataTypeLclRotation("Lcl Rotation", KDataType::kBuiltIn);
KDataTypeMatrixTranslation gKDataTypeMatrixTranslation("Matrix Translation", KDataType::kBuiltIn);
KDataTypeMatrixScaling gKDataTypeMatrixScaling("Matrix Scaling", KDataType::kBuiltIn);
KDataTypeMatrixRotation gKDataTypeMatrixRotation("Matrix Rotation", KDataType::kBuiltIn);
KDataTypeMatrixTransformation gKDataTypeMatrixTransformation("Matrix Transformation", KDataType::kBuiltIn);
KDataTypeOrientation gKDataTypeOrientation("Orientation", KDataType::kBuiltIn);
KDataTypeLookAt gKDataTypeLookAt("Look at", KDataType::kBuiltIn);
KDataTypeQuaternion gKDataTypeQuaternion("Quaternion", KDataType::kBuiltIn);
KDataTypeLclQuaternion gKDataTypeLclQuaternion("Lcl Quaternion", KDataType::kBuiltIn);
KDataTypeOcclusion gKDataTypeOcclusion("Occlusion", KDataType::kBuiltIn);
KDataTypeWeight gKDataTypeWeight("Weight", KDataType::kBuiltIn);
KDataTypeIKReachTranslation gKDataTypeIKReachTranslation("IK Reach Translation", KDataType::kBuiltIn);
KDataTypeIKReachRotation gKDataTypeIKReachRotation("IK Reach Rotation", KDataType::kBuiltIn);

// Address constants, set before any dynamic initialiser runs, so a type constructed during the
// static initialisation of another file can already read them.
KDataType* const KDataTypeNumber::DataType = &gKDataTypeNumber;
KDataType* const KDataTypeTime::DataType = &gKDataTypeTime;
KDataType* const KDataTypeVector::DataType = &gKDataTypeVector;
KDataType* const KDataTypeVector4::DataType = &gKDataTypeVector4;
KDataType* const KDataTypeMatrix::DataType = &gKDataTypeMatrix;

// Defines the shared instance pointer and the constructor for further types of the class. The base
// constructor leaves mBaseDataType pointing at the new object itself, so the body redirects it to
// the kind's built-in: a KDataTypeColor made under a new name gets KDataTypeVector::DataType as
// its base.
#define KDATATYPE_NAMED_IMPLEMENT(ThisClass, Kind)                                   \
    KDataType* const ThisClass::DataType = &g##ThisClass;                            \
    ThisClass::ThisClass(char const* pName) : Kind(pName) { mBaseDataType = Kind::DataType; }

KDATATYPE_NAMED_IMPLEMENT(KDataTypeReal, KDataTypeNumber)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeInteger, KDataTypeNumber)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeAction, KDataTypeNumber)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeIntensity, KDataTypeNumber)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeConeAngle, KDataTypeNumber)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeFog, KDataTypeNumber)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeShape, KDataTypeNumber)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeFieldOfView, KDataTypeNumber)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeRoll, KDataTypeNumber)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeCameraIndex, KDataTypeNumber)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeTimeWarp, KDataTypeNumber)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeVisibility, KDataTypeNumber)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeBool, KDataTypeNumber)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeEnum, KDataTypeNumber)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeColor, KDataTypeVector)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeColorAndAlpha, KDataTypeVector4)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeTranslationUV, KDataTypeVector)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeScalingUV, KDataTypeVector)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeColorHSB, KDataTypeVector)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeTranslation, KDataTypeVector)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeScaling, KDataTypeVector)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeRotation, KDataTypeVector)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeLclTranslation, KDataTypeVector)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeLclScaling, KDataTypeVector)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeLclRotation, KDataTypeVector)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeMatrixTranslation, KDataTypeMatrix)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeMatrixScaling, KDataTypeMatrix)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeMatrixRotation, KDataTypeMatrix)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeMatrixTransformation, KDataTypeMatrix)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeOrientation, KDataTypeVector)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeLookAt, KDataTypeVector)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeQuaternion, KDataTypeVector4)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeLclQuaternion, KDataTypeVector4)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeOcclusion, KDataTypeNumber)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeWeight, KDataTypeNumber)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeIKReachTranslation, KDataTypeNumber)
KDATATYPE_NAMED_IMPLEMENT(KDataTypeIKReachRotation, KDataTypeNumber)

namespace {

// The order here is both the order of entry into the catalogue and the index order of
// KDataTypeGetBuiltIn. KDataTypeGet(int) uses the set's own indexes instead.
KDataType* const sBuiltIns[] = {
    &gKDataTypeNumber, &gKDataTypeTime, &gKDataTypeVector, &gKDataTypeVector4,
    &gKDataTypeMatrix, &gKDataTypeReal, &gKDataTypeInteger, &gKDataTypeAction,
    &gKDataTypeIntensity, &gKDataTypeConeAngle, &gKDataTypeFog, &gKDataTypeShape,
    &gKDataTypeFieldOfView, &gKDataTypeRoll, &gKDataTypeCameraIndex, &gKDataTypeTimeWarp,
    &gKDataTypeVisibility, &gKDataTypeBool, &gKDataTypeEnum, &gKDataTypeColor,
    &gKDataTypeColorAndAlpha, &gKDataTypeTranslationUV, &gKDataTypeScalingUV, &gKDataTypeColorHSB,
    &gKDataTypeTranslation, &gKDataTypeScaling, &gKDataTypeRotation, &gKDataTypeLclTranslation,
    &gKDataTypeLclScaling, &gKDataTypeLclRotation, &gKDataTypeMatrixTranslation,
    &gKDataTypeMatrixScaling, &gKDataTypeMatrixRotation, &gKDataTypeMatrixTransformation,
    &gKDataTypeOrientation, &gKDataTypeLookAt, &gKDataTypeQuaternion, &gKDataTypeLclQuaternion,
    &gKDataTypeOcclusion, &gKDataTypeWeight, &gKDataTypeIKReachTranslation,
    &gKDataTypeIKReachRotation};
constexpr int kBuiltInCount = static_cast<int>(sizeof(sBuiltIns) / sizeof(sBuiltIns[0]));
static_assert(kBuiltInCount == 42, "the catalogue holds 42 built-in types");

// Set once the first built-in instance is destroyed: from then on the
// catalogue is not filled again.
bool sUnloading = false;

// Moves on with every change of the catalogue, so remembered look-ups
// know when to look again.
uint32_t gCatalogueChanges = 0;

// Look-ups remembered by their exact text: every node asks for the same few
// types by name, and the catalogue's search compares texts without case.
struct RememberedType {
    // Room for 31 characters and the terminator.
    char mName[32];
    KDataType* mType;
    // The added 1 keeps a blank, zeroed slot from matching. Right after the first fill the counter
    // is 42, so a look-up made then is stored with 43.
    uint32_t mChanges;  // gCatalogueChanges + 1 when it was remembered
};
RememberedType gRememberedTypes[64] = {};

// Picks the one slot a name may use and returns its length through pLen. Names that share a slot
// simply overwrite each other, which costs a new search but never a wrong answer, because
// KDataTypeGet compares the full text.
RememberedType* RememberedSlot(char const* pName, size_t& pLen) {
    uint32_t lHash = 2166136261u;
    size_t lLen = 0;
    // Stops at 32 characters, so a very long name is not scanned to its end; pLen is then 32 and
    // not the real length.
    for (; pName[lLen] && lLen < sizeof(RememberedType::mName); ++lLen)
        lHash = (lHash ^ static_cast<unsigned char>(pName[lLen])) * 16777619u;
    pLen = lLen;
    // A name too long for a slot is not remembered.
    if (lLen >= sizeof(RememberedType::mName)) return nullptr;
    // Folds the upper half of the hash into the lower one, then keeps six bits for an index from 0
    // to 63.
    return &gRememberedTypes[(lHash ^ (lHash >> 16)) & 63u];
}

KDataType* InternalGet(char const* pName) {
    static char const kTrigger[] = "Trigger";
    // An alias for the Action type, matched with exact case and answered before the set is
    // consulted. It therefore works even when the catalogue is empty, and it hides any type
    // entered under this name.
    if (strcmp(pName, kTrigger) == 0) return KDataTypeAction::DataType;
    if (!KDataType::smDataTypeSet) return nullptr;
    return reinterpret_cast<KDataType*>(KDataType::smDataTypeSet->Get(pName));
}

// Enters the type even when the name is taken and returns the type that a look-up gave for the
// name before, or null. Callers learn of a clash from the result; the earlier entry is not
// replaced.
KDataType* InternalAdd(KDataType* pType) {
    char const* lName = pType->GetName() ? pType->GetName() : "";
    // Must come before the Add below, or the look-up could find the new type itself.
    KDataType* lFound = InternalGet(lName);
    if (!KDataType::smDataTypeSet) KDataType::smDataTypeSet = new KCharPtrSet(20);
    KDataType::smDataTypeSet->Add(lName, reinterpret_cast<uintptr_t>(pType));
    ++gCatalogueChanges;
    return lFound;
}

// Enters the built-in instances, in creation order, on first use of the
// catalogue; the catalogue thus never depends on the order of static
// initialisers.
void EnsureCatalogue() {
    // The static instances may already be destroyed here, so their addresses must not be entered
    // any more.
    if (sUnloading) return;
    // The initialiser of a local static runs once, and concurrent first callers wait for it. It
    // calls InternalAdd directly because KDataTypeAdd would come back into this function while the
    // static is still being initialised.
    static bool const sFilled = [] {
        for (KDataType* lType : sBuiltIns) InternalAdd(lType);
        return true;
    }();
    (void)sFilled;
}

// ---- display decimals ----

int sDisplayDecimalCount = -1;
// A local static, so the mutex exists whenever another file's static initialiser asks for the
// decimal count.
std::mutex& DecimalMutex() {
    static std::mutex sMutex;
    return sMutex;
}

// One cached precision per kind: number, vector, four-vector, matrix.
enum { kFormatNumber, kFormatVector, kFormatVector4, kFormatMatrix, kFormatCount };
// A value of -1 means not fetched yet. KDataTypeResetDisplayDecimalCount must clear these along
// with sDisplayDecimalCount, or formatting would go on with the old precision.
int sFormatDecimals[kFormatCount] = {-1, -1, -1, -1};

// Takes the lock only through GetDisplayDecimalCount on a kind's first use. The caller must not
// hold DecimalMutex, which is not recursive.
int FormatDecimals(int pKind) {
    if (sFormatDecimals[pKind] < 0) sFormatDecimals[pKind] = GetDisplayDecimalCount();
    return sFormatDecimals[pKind];
}

// Copies the text into the caller's buffer, truncated, always terminated.
bool CopyOut(std::string const& pText, char* pBuffer, int pBufferSize) {
    // Even an empty text needs one byte for its terminator. Truncation is not reported: "2.50"
    // into a buffer of 3 gives "2." and true.
    if (!pBuffer || pBufferSize < 1) return false;
    size_t lCount = pText.size();
    if (lCount > static_cast<size_t>(pBufferSize - 1)) lCount = static_cast<size_t>(pBufferSize - 1);
    memcpy(pBuffer, pText.data(), lCount);
    pBuffer[lCount] = '\0';
    return true;
}

void AppendNumber(std::string& pText, double pValue, int pDecimals) {
    // A double in %f form needs at most 309 digits before the point.
    char lBuffer[320 + kDataTypeMaxDisplayDecimals];
    // The precision is at most kDataTypeMaxDisplayDecimals, because KDataTypeParseDecimalCount
    // clamps it. Sign, 309 digits, point and terminator take 312 bytes, which leaves the buffer a
    // small reserve.
    int lLength = snprintf(lBuffer, sizeof lBuffer, "%.*f", pDecimals, pValue);
    if (lLength < 0) return;
    // snprintf returns the length the full text would have had, so it is cut to what the buffer
    // really holds before the append.
    if (static_cast<size_t>(lLength) >= sizeof lBuffer) lLength = static_cast<int>(sizeof lBuffer - 1);
    pText.append(lBuffer, static_cast<size_t>(lLength));
}

// Writes pCount doubles as "{a,b,...}" with the decimals of pKind: 1, 2.5 and 3 at two decimals
// give "{1.00,2.50,3.00}". A null value leaves an empty string and returns false, so the buffer is
// still readable after that failure.
bool GetDoubles(char* pBuffer, int pBufferSize, void const* pValue, int pCount, int pKind) {
    if (!pBuffer || pBufferSize < 1) return false;
    if (!pValue) {
        pBuffer[0] = '\0';
        return false;
    }
    int lDecimals = FormatDecimals(pKind);
    // Sized for the matrix, the largest kind; pCount must not exceed 16. The copy avoids any
    // alignment demand on pValue.
    double lMembers[16];
    memcpy(lMembers, pValue, sizeof(double) * static_cast<size_t>(pCount));
    std::string lText;
    lText.reserve(static_cast<size_t>(pCount) * 8 + 2);
    lText += '{';
    for (int i = 0; i < pCount; ++i) {
        if (i > 0) lText += ',';
        AppendNumber(lText, lMembers[i], lDecimals);
    }
    lText += '}';
    return CopyOut(lText, pBuffer, pBufferSize);
}

// "{v0,v1,...}": members read before a failure stay stored.
bool SetDoubles(char const* pText, void* pValue, int pCount) {
    // The brace must be the very first character; leading blanks are refused.
    if (!pText || !pValue || pText[0] != '{') return false;
    char* lValue = static_cast<char*>(pValue);
    char const* lAt = pText + 1;
    for (int i = 0; i < pCount; ++i) {
        char* lEnd = nullptr;
        // strtod skips blanks before a number but not after it, so "{1, 2,3}" is read while "{1
        // ,2,3}" fails at the first separator.
        double lMember = strtod(lAt, &lEnd);
        if (lEnd == lAt) return false;
        memcpy(lValue + sizeof(double) * static_cast<size_t>(i), &lMember, sizeof lMember);
        if (i < pCount - 1) {
            // Too few members end up here: "{1,2}" read as three members stores 1 and 2, then
            // meets the brace where a comma is needed and returns false.
            if (*lEnd != ',') return false;
            lAt = lEnd + 1;
        } else {
            // The last member is already stored at this point, even if the closing brace is
            // absent. Text after the brace is ignored.
            return *lEnd == '}';
        }
    }
    return false;
}

bool ClearValue(void* pValue, int pSize) {
    if (!pValue) return false;
    // All-zero bytes are also the double 0.0, so this clears every double-based kind to zeros.
    memset(pValue, 0, static_cast<size_t>(pSize));
    return true;
}

// Member name pIndex of a fixed list; "?" outside it.
char const* NameAt(char const* const* pNames, int pCount, int pIndex) {
    return (pIndex >= 0 && pIndex < pCount) ? pNames[pIndex] : "?";
}

}  // namespace

// ---- KDataType ----

KDataType::KDataType(char const* pName)
    : mSize(0), mMemberCount(0), mName(pName), mBaseDataType(this), mBuiltIn(false) {
    // Runs before the derived constructors set size, member count and base type. That works
    // because InternalAdd reads only the name, which the initialiser list has set. Entering the
    // object also hands it to KDataTypeRemoveAll, which deletes types that are not built in, so
    // such a type must come from new.
    KDataTypeAdd(this);
}

KDataType::~KDataType() {
    if (mBuiltIn) sUnloading = true;
    // Comes before the early return, so remembered look-ups of this type go stale even when the
    // set is already detached.
    ++gCatalogueChanges;
    if (!smDataTypeSet) return;
    // Of several entries under one name, take out this type's own (every one
    // of them, should it have been added twice): removing another type's
    // entry would leave the catalogue pointing at this deleted type.
    char const* lName = mName ? mName : "";
    // Stays -1 if the look-up reports no index, and the loop is then skipped.
    int lFirst = -1;
    smDataTypeSet->Get(lName, &lFirst);
    for (int i = lFirst; i >= 0 && i < smDataTypeSet->GetCount();) {
        char* lEntryName = nullptr;
        uintptr_t lValue = smDataTypeSet->GetFromIndex(i, &lEntryName);
        // The entries of one name are taken to lie side by side, so the first different name ends
        // the run. The comparison ignores case, as the catalogue's search does.
        if (!lEntryName || strcasecmp(lEntryName, lName) != 0) break;
        if (lValue == reinterpret_cast<uintptr_t>(this)) {
            // The index stays put because the following entry moves into this place; advancing
            // would skip it.
            smDataTypeSet->RemoveFromIndex(i);
        } else {
            ++i;
        }
    }
    if (smDataTypeSet->GetCount() == 0) {
        delete smDataTypeSet;
        // Lets a later InternalAdd create a fresh set and tells the look-ups that nothing is left.
        smDataTypeSet = nullptr;
    }
}

// The defaults for a type without a value format. They fail without touching their arguments, so
// this Get, unlike those of the kinds below, leaves the buffer unwritten.
bool KDataType::Init(void*) { return false; }
bool KDataType::Set(char const*, void*) { return false; }
bool KDataType::Get(char*, int, void const*) { return false; }
char const* KDataType::GetMemberName(int) { return nullptr; }

KDataType* KDataType::GetMemberDataType() const {
    if (mBaseDataType == KDataTypeTime::DataType) return KDataTypeTime::DataType;
    return KDataTypeNumber::DataType;
}

// Compares addresses, so it holds for these six shared instances only. Another KDataTypeInteger
// object made under its own name gives false.
bool KDataType::IsOrdinal() const {
    KDataType const* lThis = this;
    return lThis == KDataTypeBool::DataType || lThis == KDataTypeAction::DataType ||
           lThis == KDataTypeInteger::DataType || lThis == KDataTypeEnum::DataType ||
           lThis == KDataTypeCameraIndex::DataType || lThis == KDataTypeVisibility::DataType;
}

// Compares double members one by one, each against the tolerance: with 0.01, the values 1.0 and
// 1.005 match but 1.0 and 1.02 do not, and one mismatch decides the result. Two null pointers are
// equal; one null is not.
bool KDataType::IsEqual(void const* pA, void const* pB, double pTolerance) const {
    if (!pA || !pB) return pA == pB;
    if (GetMemberDataType() == KDataTypeNumber::DataType && mMemberCount > 0) {
        char const* lA = static_cast<char const*>(pA);
        char const* lB = static_cast<char const*>(pB);
        for (int i = 0; i < mMemberCount; ++i) {
            double lMemberA;
            double lMemberB;
            memcpy(&lMemberA, lA + sizeof(double) * static_cast<size_t>(i), sizeof lMemberA);
            memcpy(&lMemberB, lB + sizeof(double) * static_cast<size_t>(i), sizeof lMemberB);
            // Identical members are equal (infinities, NaN); otherwise a NaN
            // difference never counts as within the tolerance.
            if (memcmp(&lMemberA, &lMemberB, sizeof lMemberA) == 0) continue;
            if (!(fabs(lMemberA - lMemberB) <= pTolerance)) return false;
        }
        return true;
    }
    // Types without double members, such as Time, must match byte for byte, and the tolerance
    // plays no part. A type of size 0 has nothing to compare and counts as equal.
    return mSize <= 0 || memcmp(pA, pB, static_cast<size_t>(mSize)) == 0;
}

// ---- catalogue ----

int KDataTypeGetCount() {
    EnsureCatalogue();
    return KDataType::smDataTypeSet ? KDataType::smDataTypeSet->GetCount() : 0;
}

KDataType* KDataTypeGet(int pIndex) {
    EnsureCatalogue();
    // The set is null after KDataTypeRemoveAll, since the built-ins are filled in once and do not
    // return.
    if (!KDataType::smDataTypeSet || pIndex < 0 || pIndex >= KDataType::smDataTypeSet->GetCount()) return nullptr;
    return reinterpret_cast<KDataType*>(KDataType::smDataTypeSet->GetFromIndex(pIndex));
}

KDataType* KDataTypeGet(char const* pName) {
    if (!pName) return nullptr;
    // Must precede the slot check, because the first fill moves the counter that the check reads.
    EnsureCatalogue();
    size_t lLen = 0;
    RememberedType* lSlot = RememberedSlot(pName, lLen);
    // Comparing lLen + 1 bytes includes the terminator, so "Real" does not match a remembered
    // longer name that begins the same way.
    if (lSlot && lSlot->mChanges == gCatalogueChanges + 1 && memcmp(lSlot->mName, pName, lLen + 1) == 0)
        return lSlot->mType;
    KDataType* const lType = InternalGet(pName);
    if (lSlot) {
        // A failed look-up is remembered as null too; adding a type later moves the counter and so
        // makes the null stale.
        memcpy(lSlot->mName, pName, lLen + 1);
        lSlot->mType = lType;
        lSlot->mChanges = gCatalogueChanges + 1;
    }
    return lType;
}

KDataType* KDataTypeAdd(KDataType* pType) {
    if (!pType) return nullptr;
    EnsureCatalogue();
    return InternalAdd(pType);
}

void KDataTypeRemoveAll() {
    // Forces the one-time fill to happen now. Otherwise the next look-up would put the built-ins
    // back into the emptied catalogue.
    EnsureCatalogue();
    KCharPtrSet* lSet = KDataType::smDataTypeSet;
    if (!lSet) return;
    // Detach the catalogue first: the destructors then have nothing to
    // remove, and a type entered under several names is deleted once.
    KDataType::smDataTypeSet = nullptr;
    // Needed here because built-ins are not deleted below, so no destructor would move the counter
    // for them.
    ++gCatalogueChanges;
    std::vector<KDataType*> lTypes;
    std::unordered_set<KDataType*> lSeen;
    for (int i = 0; i < lSet->GetCount(); ++i) {
        KDataType* lType = reinterpret_cast<KDataType*>(lSet->GetFromIndex(i));
        // The pointers are gathered first, and duplicates dropped, so that no entry is read after
        // its type has been deleted.
        if (lType && lSeen.insert(lType).second) lTypes.push_back(lType);
    }
    delete lSet;
    // The static instances are only taken out: they were never allocated.
    for (KDataType* lType : lTypes) {
        if (!lType->IsBuiltIn()) delete lType;
    }
}

int KDataTypeGetBuiltInCount() { return kBuiltInCount; }

KDataType* KDataTypeGetBuiltIn(int pIndex) {
    return (pIndex >= 0 && pIndex < kBuiltInCount) ? sBuiltIns[pIndex] : nullptr;
}

// ---- display decimals ----

int KDataTypeParseDecimalCount(char const* pText) {
    if (!pText) return 0;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // mistaken for a new one.
    errno = 0;
    char* lEnd = nullptr;
    long lValue = strtol(pText, &lEnd, 10);
    if (lEnd == pText) return 0;
    // A setting becomes a printf precision: keep it in a sane range.
    if (errno == ERANGE || lValue > kDataTypeMaxDisplayDecimals) {
        // On overflow strtol returns the largest or smallest long, so the sign tells which end of
        // the range to use.
        return lValue < 0 ? 0 : kDataTypeMaxDisplayDecimals;
    }
    if (lValue < 0) return 0;
    return static_cast<int>(lValue);
}

int GetDisplayDecimalCount() {
    std::lock_guard<std::mutex> lLock(DecimalMutex());
    // The parser never returns a negative count, so the file is read once and again only after a
    // reset. It is read with the lock held, so that concurrent first callers do not each open it.
    if (sDisplayDecimalCount < 0) {
        KConfigFile lFile("@Application.txt", false);
        sDisplayDecimalCount = KDataTypeParseDecimalCount(lFile.Get("NumericField", "Decimal", "2"));
    }
    return sDisplayDecimalCount;
}

void KDataTypeResetDisplayDecimalCount() {
    std::lock_guard<std::mutex> lLock(DecimalMutex());
    sDisplayDecimalCount = -1;
    for (int& lDecimals : sFormatDecimals) lDecimals = -1;
}

// ---- Number ----

KDataTypeNumber::KDataTypeNumber(char const* pName) : KDataType(pName) {
    mSize = 8;
    mMemberCount = 1;
}

bool KDataTypeNumber::Init(void* pValue) { return ClearValue(pValue, mSize); }

// Unlike the bracketed kinds, this accepts whatever atof does: "2.5cm" stores 2.5, and text
// without a number stores 0 and still returns true.
bool KDataTypeNumber::Set(char const* pText, void* pValue) {
    if (!pText || !pValue) return false;
    double lValue = atof(pText);
    memcpy(pValue, &lValue, sizeof lValue);
    return true;
}

bool KDataTypeNumber::Get(char* pBuffer, int pBufferSize, void const* pValue) {
    if (!pBuffer || pBufferSize < 1) return false;
    if (!pValue) {
        pBuffer[0] = '\0';
        return false;
    }
    double lValue;
    memcpy(&lValue, pValue, sizeof lValue);
    std::string lText;
    AppendNumber(lText, lValue, FormatDecimals(kFormatNumber));
    return CopyOut(lText, pBuffer, pBufferSize);
}

char const* KDataTypeNumber::GetMemberName(int) { return nullptr; }

// ---- Time ----

KDataTypeTime::KDataTypeTime(char const* pName) : KDataType(pName) {
    mSize = 8;
    // Zero because the value is not made of doubles, which sends IsEqual to the byte comparison.
    mMemberCount = 0;
}

bool KDataTypeTime::Init(void* pValue) { return ClearValue(pValue, mSize); }

bool KDataTypeTime::Set(char const* pText, void* pValue) {
    if (!pText || !pValue) return false;
    KTime lTime;
    // Starts from the stored time, so anything SetTimeString leaves unchanged keeps its old value.
    // Its outcome is not checked, and the result is true for any non-null arguments.
    memcpy(&lTime, pValue, sizeof lTime);
    lTime.SetTimeString(pText, KTime::kDefaultMode, KTime::kDefaultProtocol);
    memcpy(pValue, &lTime, sizeof lTime);
    return true;
}

bool KDataTypeTime::Get(char* pBuffer, int pBufferSize, void const* pValue) {
    if (!pBuffer || pBufferSize < 1) return false;
    if (!pValue) {
        pBuffer[0] = '\0';
        return false;
    }
    KTime lTime;
    memcpy(&lTime, pValue, sizeof lTime);
    char lText[KTime::kTimeStringSize + 8];
    lTime.GetTimeString(lText, sizeof lText, 5, KTime::kDefaultMode, KTime::kDefaultProtocol);
    // Guarantees an end to the text before CopyOut's string argument is built from it.
    lText[sizeof lText - 1] = '\0';
    return CopyOut(lText, pBuffer, pBufferSize);
}

char const* KDataTypeTime::GetMemberName(int) { return "?"; }

// ---- Vector ----

KDataTypeVector::KDataTypeVector(char const* pName) : KDataType(pName) {
    // Three doubles of 8 bytes. IsEqual walks mMemberCount doubles and Init clears mSize bytes, so
    // the two fields must agree.
    mSize = 24;
    mMemberCount = 3;
}

bool KDataTypeVector::Init(void* pValue) { return ClearValue(pValue, mSize); }
bool KDataTypeVector::Set(char const* pText, void* pValue) { return SetDoubles(pText, pValue, 3); }
bool KDataTypeVector::Get(char* pBuffer, int pBufferSize, void const* pValue) {
    return GetDoubles(pBuffer, pBufferSize, pValue, 3, kFormatVector);
}

char const* KDataTypeVector::GetMemberName(int pIndex) {
    static char const* const kNames[] = {"x", "y", "z"};
    return NameAt(kNames, 3, pIndex);
}

// ---- Vector4 ----

KDataTypeVector4::KDataTypeVector4(char const* pName) : KDataType(pName) {
    mSize = 32;
    mMemberCount = 4;
}

bool KDataTypeVector4::Init(void* pValue) { return ClearValue(pValue, mSize); }
bool KDataTypeVector4::Set(char const* pText, void* pValue) { return SetDoubles(pText, pValue, 4); }
bool KDataTypeVector4::Get(char* pBuffer, int pBufferSize, void const* pValue) {
    return GetDoubles(pBuffer, pBufferSize, pValue, 4, kFormatVector4);
}

char const* KDataTypeVector4::GetMemberName(int pIndex) {
    static char const* const kNames[] = {"x", "y", "z", "w"};
    return NameAt(kNames, 4, pIndex);
}

// ---- Matrix ----

KDataTypeMatrix::KDataTypeMatrix(char const* pName) : KDataType(pName) {
    // Sixteen doubles of 8 bytes, the most that GetDoubles can hold.
    mSize = 128;
    mMemberCount = 16;
}

bool KDataTypeMatrix::Init(void* pValue) { return ClearValue(pValue, mSize); }
bool KDataTypeMatrix::Set(char const* pText, void* pValue) { return SetDoubles(pText, pValue, 16); }
bool KDataTypeMatrix::Get(char* pBuffer, int pBufferSize, void const* pValue) {
    return GetDoubles(pBuffer, pBufferSize, pValue, 16, kFormatMatrix);
}

// Matrix members have no names; callers get null here, not the "?" that the vector kinds give for
// a bad index.
char const* KDataTypeMatrix::GetMemberName(int) { return nullptr; }

// ---- named types with member names of their own ----

char const* KDataTypeColor::GetMemberName(int pIndex) {
    static char const* const kNames[] = {"r", "g", "b"};
    return NameAt(kNames, 3, pIndex);
}

char const* KDataTypeColorAndAlpha::GetMemberName(int pIndex) {
    static char const* const kNames[] = {"r", "g", "b", "a"};
    return NameAt(kNames, 4, pIndex);
}

// The underlying vector has three members but only two are named, so index 2 gives "?".
char const* KDataTypeTranslationUV::GetMemberName(int pIndex) {
    static char const* const kNames[] = {"U", "V"};
    return NameAt(kNames, 2, pIndex);
}

char const* KDataTypeScalingUV::GetMemberName(int pIndex) {
    static char const* const kNames[] = {"U", "V"};
    return NameAt(kNames, 2, pIndex);
}

char const* KDataTypeColorHSB::GetMemberName(int pIndex) {
    static char const* const kNames[] = {"H", "S", "B"};
    return NameAt(kNames, 3, pIndex);
}
