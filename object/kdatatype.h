// Data types: what one value of a property or animated channel is made of
// (size, numeric members and their names, clearing, text form).
//
// There is exactly one instance of each data-type class. The 42 built-in
// instances are constant-initialised static objects, so every class's
// DataType pointer is valid before any dynamic initialiser runs and callers
// compare data types by identity. The name catalogue is filled on first use
// (never during static initialisation), in creation order, and the instances
// leave it again in reverse order at unload.
#pragma once

#include <cstdint>

class KCharPtrSet;

class KDataType {
public:
    // Tag of the constructors of the built-in instances: they only set fields
    // (constant initialisation); the catalogue enters them on first use.
    enum kBuiltInTag { kBuiltIn };

    // A run-time data type: entered into the catalogue at once.
    explicit KDataType(char const* pName);
    constexpr KDataType(char const* pName, kBuiltInTag)
        : mSize(0), mMemberCount(0), mName(pName), mBaseDataType(this), mBuiltIn(true) {}
    virtual ~KDataType();

    // Clears one value; true on success.
    virtual bool Init(void* pValue);
    // Parses text into one value; true when the text was well formed.
    virtual bool Set(char const* pText, void* pValue);
    // Writes one value as text into a buffer of pBufferSize bytes, truncated
    // and always terminated; false only when there is no room at all.
    virtual bool Get(char* pBuffer, int pBufferSize, void const* pValue);
    // Name of a member; null or "?" for indexes without a name.
    virtual char const* GetMemberName(int pIndex);

    int SizeOf() const { return mSize; }
    int GetMemberCount() const { return mMemberCount; }
    char const* GetName() const { return mName; }
    KDataType* GetBaseDataType() const { return mBaseDataType; }
    KDataType* GetMemberDataType() const;
    bool IsOrdinal() const;
    bool IsEqual(void const* pA, void const* pB, double pTolerance) const;
    // True for the 42 static instances (never deleted by KDataTypeRemoveAll).
    bool IsBuiltIn() const { return mBuiltIn; }

    // The catalogue: copied name -> data type, case-insensitive, block size 20.
    // Null until first use and after its last entry is removed.
    static KCharPtrSet* smDataTypeSet;

protected:
    int mSize;
    int mMemberCount;
    char const* mName;
    KDataType* mBaseDataType;
    bool mBuiltIn;

private:
    KDataType(KDataType const&) = delete;
    KDataType& operator=(KDataType const&) = delete;
};

// Catalogue. Indexes follow the catalogue's sorted (alphabetical) order.
int KDataTypeGetCount();
KDataType* KDataTypeGet(int pIndex);
// "Trigger" (exactly so) is another name of "Action"; other names ignore case.
KDataType* KDataTypeGet(char const* pName);
// Appends the type under its name (duplicates allowed); returns what the name
// found before the addition, or null.
KDataType* KDataTypeAdd(KDataType* pType);
// Empties the catalogue. Run-time (heap) types are deleted; the built-in
// static instances are only taken out.
void KDataTypeRemoveAll();

// The built-in instances in creation order (0 to 41); null outside.
int KDataTypeGetBuiltInCount();
KDataType* KDataTypeGetBuiltIn(int pIndex);

// Decimals of numbers in text: key "Decimal" of section "NumericField" of
// "@Application.txt", default 2, read once on first call and cached.
int GetDisplayDecimalCount();
// Largest decimal count honoured; larger settings are clamped to it.
constexpr int kDataTypeMaxDisplayDecimals = 20;
// Converts a "Decimal" setting text as GetDisplayDecimalCount does: leading
// decimal number, 0 for text that is no number, clamped to 0..max.
int KDataTypeParseDecimalCount(char const* pText);
// Forgets the cached decimal count and the per-kind formats so that the
// settings file is read again (for tests and for hosts that reload settings).
void KDataTypeResetDisplayDecimalCount();

// ---- the five kinds ----

class KDataTypeNumber : public KDataType {
public:
    static KDataType* const DataType;
    explicit KDataTypeNumber(char const* pName);
    constexpr KDataTypeNumber(char const* pName, kBuiltInTag pTag) : KDataType(pName, pTag) {
        mSize = 8;
        mMemberCount = 1;
    }
    bool Init(void* pValue) override;
    bool Set(char const* pText, void* pValue) override;
    bool Get(char* pBuffer, int pBufferSize, void const* pValue) override;
    char const* GetMemberName(int pIndex) override;
};

class KDataTypeTime : public KDataType {
public:
    static KDataType* const DataType;
    explicit KDataTypeTime(char const* pName);
    constexpr KDataTypeTime(char const* pName, kBuiltInTag pTag) : KDataType(pName, pTag) {
        mSize = 8;
        mMemberCount = 0;
    }
    bool Init(void* pValue) override;
    bool Set(char const* pText, void* pValue) override;
    bool Get(char* pBuffer, int pBufferSize, void const* pValue) override;
    char const* GetMemberName(int pIndex) override;
};

class KDataTypeVector : public KDataType {
public:
    static KDataType* const DataType;
    explicit KDataTypeVector(char const* pName);
    constexpr KDataTypeVector(char const* pName, kBuiltInTag pTag) : KDataType(pName, pTag) {
        mSize = 24;
        mMemberCount = 3;
    }
    bool Init(void* pValue) override;
    bool Set(char const* pText, void* pValue) override;
    bool Get(char* pBuffer, int pBufferSize, void const* pValue) override;
    char const* GetMemberName(int pIndex) override;
};

class KDataTypeVector4 : public KDataType {
public:
    static KDataType* const DataType;
    explicit KDataTypeVector4(char const* pName);
    constexpr KDataTypeVector4(char const* pName, kBuiltInTag pTag) : KDataType(pName, pTag) {
        mSize = 32;
        mMemberCount = 4;
    }
    bool Init(void* pValue) override;
    bool Set(char const* pText, void* pValue) override;
    bool Get(char* pBuffer, int pBufferSize, void const* pValue) override;
    char const* GetMemberName(int pIndex) override;
};

class KDataTypeMatrix : public KDataType {
public:
    static KDataType* const DataType;
    explicit KDataTypeMatrix(char const* pName);
    constexpr KDataTypeMatrix(char const* pName, kBuiltInTag pTag) : KDataType(pName, pTag) {
        mSize = 128;
        mMemberCount = 16;
    }
    bool Init(void* pValue) override;
    bool Set(char const* pText, void* pValue) override;
    bool Get(char* pBuffer, int pBufferSize, void const* pValue) override;
    char const* GetMemberName(int pIndex) override;
};

extern KDataTypeNumber gKDataTypeNumber;
extern KDataTypeTime gKDataTypeTime;
extern KDataTypeVector gKDataTypeVector;
extern KDataTypeVector4 gKDataTypeVector4;
extern KDataTypeMatrix gKDataTypeMatrix;

// ---- named types: a kind with a name of its own ----

#define KDATATYPE_NAMED_CLASS(ThisClass, Kind)                                   \
    class ThisClass : public Kind {                                              \
    public:                                                                      \
        static KDataType* const DataType;                                        \
        explicit ThisClass(char const* pName);                                   \
        constexpr ThisClass(char const* pName, kBuiltInTag pTag) : Kind(pName, pTag) { \
            mBaseDataType = &g##Kind;                                            \
        }                                                                        \
        KDATATYPE_MEMBER_NAMES_##ThisClass                                       \
    };                                                                           \
    extern ThisClass g##ThisClass;

// Only five named types name their members differently from their kind.
#define KDATATYPE_OWN_MEMBER_NAMES char const* GetMemberName(int pIndex) override;
#define KDATATYPE_MEMBER_NAMES_KDataTypeReal
#define KDATATYPE_MEMBER_NAMES_KDataTypeInteger
#define KDATATYPE_MEMBER_NAMES_KDataTypeAction
#define KDATATYPE_MEMBER_NAMES_KDataTypeIntensity
#define KDATATYPE_MEMBER_NAMES_KDataTypeConeAngle
#define KDATATYPE_MEMBER_NAMES_KDataTypeFog
#define KDATATYPE_MEMBER_NAMES_KDataTypeShape
#define KDATATYPE_MEMBER_NAMES_KDataTypeFieldOfView
#define KDATATYPE_MEMBER_NAMES_KDataTypeRoll
#define KDATATYPE_MEMBER_NAMES_KDataTypeCameraIndex
#define KDATATYPE_MEMBER_NAMES_KDataTypeTimeWarp
#define KDATATYPE_MEMBER_NAMES_KDataTypeVisibility
#define KDATATYPE_MEMBER_NAMES_KDataTypeBool
#define KDATATYPE_MEMBER_NAMES_KDataTypeEnum
#define KDATATYPE_MEMBER_NAMES_KDataTypeColor KDATATYPE_OWN_MEMBER_NAMES
#define KDATATYPE_MEMBER_NAMES_KDataTypeColorAndAlpha KDATATYPE_OWN_MEMBER_NAMES
#define KDATATYPE_MEMBER_NAMES_KDataTypeTranslationUV KDATATYPE_OWN_MEMBER_NAMES
#define KDATATYPE_MEMBER_NAMES_KDataTypeScalingUV KDATATYPE_OWN_MEMBER_NAMES
#define KDATATYPE_MEMBER_NAMES_KDataTypeColorHSB KDATATYPE_OWN_MEMBER_NAMES
#define KDATATYPE_MEMBER_NAMES_KDataTypeTranslation
#define KDATATYPE_MEMBER_NAMES_KDataTypeScaling
#define KDATATYPE_MEMBER_NAMES_KDataTypeRotation
#define KDATATYPE_MEMBER_NAMES_KDataTypeLclTranslation
#define KDATATYPE_MEMBER_NAMES_KDataTypeLclScaling
#define KDATATYPE_MEMBER_NAMES_KDataTypeLclRotation
#define KDATATYPE_MEMBER_NAMES_KDataTypeMatrixTranslation
#define KDATATYPE_MEMBER_NAMES_KDataTypeMatrixScaling
#define KDATATYPE_MEMBER_NAMES_KDataTypeMatrixRotation
#define KDATATYPE_MEMBER_NAMES_KDataTypeMatrixTransformation
#define KDATATYPE_MEMBER_NAMES_KDataTypeOrientation
#define KDATATYPE_MEMBER_NAMES_KDataTypeLookAt
#define KDATATYPE_MEMBER_NAMES_KDataTypeQuaternion
#define KDATATYPE_MEMBER_NAMES_KDataTypeLclQuaternion
#define KDATATYPE_MEMBER_NAMES_KDataTypeOcclusion
#define KDATATYPE_MEMBER_NAMES_KDataTypeWeight
#define KDATATYPE_MEMBER_NAMES_KDataTypeIKReachTranslation
#define KDATATYPE_MEMBER_NAMES_KDataTypeIKReachRotation

KDATATYPE_NAMED_CLASS(KDataTypeReal, KDataTypeNumber)
KDATATYPE_NAMED_CLASS(KDataTypeInteger, KDataTypeNumber)
KDATATYPE_NAMED_CLASS(KDataTypeAction, KDataTypeNumber)
KDATATYPE_NAMED_CLASS(KDataTypeIntensity, KDataTypeNumber)
KDATATYPE_NAMED_CLASS(KDataTypeConeAngle, KDataTypeNumber)
KDATATYPE_NAMED_CLASS(KDataTypeFog, KDataTypeNumber)
KDATATYPE_NAMED_CLASS(KDataTypeShape, KDataTypeNumber)
KDATATYPE_NAMED_CLASS(KDataTypeFieldOfView, KDataTypeNumber)
KDATATYPE_NAMED_CLASS(KDataTypeRoll, KDataTypeNumber)
KDATATYPE_NAMED_CLASS(KDataTypeCameraIndex, KDataTypeNumber)
KDATATYPE_NAMED_CLASS(KDataTypeTimeWarp, KDataTypeNumber)
KDATATYPE_NAMED_CLASS(KDataTypeVisibility, KDataTypeNumber)
KDATATYPE_NAMED_CLASS(KDataTypeBool, KDataTypeNumber)
KDATATYPE_NAMED_CLASS(KDataTypeEnum, KDataTypeNumber)
KDATATYPE_NAMED_CLASS(KDataTypeColor, KDataTypeVector)
KDATATYPE_NAMED_CLASS(KDataTypeColorAndAlpha, KDataTypeVector4)
KDATATYPE_NAMED_CLASS(KDataTypeTranslationUV, KDataTypeVector)
KDATATYPE_NAMED_CLASS(KDataTypeScalingUV, KDataTypeVector)
KDATATYPE_NAMED_CLASS(KDataTypeColorHSB, KDataTypeVector)
KDATATYPE_NAMED_CLASS(KDataTypeTranslation, KDataTypeVector)
KDATATYPE_NAMED_CLASS(KDataTypeScaling, KDataTypeVector)
KDATATYPE_NAMED_CLASS(KDataTypeRotation, KDataTypeVector)
KDATATYPE_NAMED_CLASS(KDataTypeLclTranslation, KDataTypeVector)
KDATATYPE_NAMED_CLASS(KDataTypeLclScaling, KDataTypeVector)
KDATATYPE_NAMED_CLASS(KDataTypeLclRotation, KDataTypeVector)
KDATATYPE_NAMED_CLASS(KDataTypeMatrixTranslation, KDataTypeMatrix)
KDATATYPE_NAMED_CLASS(KDataTypeMatrixScaling, KDataTypeMatrix)
KDATATYPE_NAMED_CLASS(KDataTypeMatrixRotation, KDataTypeMatrix)
KDATATYPE_NAMED_CLASS(KDataTypeMatrixTransformation, KDataTypeMatrix)
KDATATYPE_NAMED_CLASS(KDataTypeOrientation, KDataTypeVector)
KDATATYPE_NAMED_CLASS(KDataTypeLookAt, KDataTypeVector)
KDATATYPE_NAMED_CLASS(KDataTypeQuaternion, KDataTypeVector4)
KDATATYPE_NAMED_CLASS(KDataTypeLclQuaternion, KDataTypeVector4)
KDATATYPE_NAMED_CLASS(KDataTypeOcclusion, KDataTypeNumber)
KDATATYPE_NAMED_CLASS(KDataTypeWeight, KDataTypeNumber)
KDATATYPE_NAMED_CLASS(KDataTypeIKReachTranslation, KDataTypeNumber)
KDATATYPE_NAMED_CLASS(KDataTypeIKReachRotation, KDataTypeNumber)
