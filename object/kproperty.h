// KProperty: a named, typed value owned by an object. A plug, so it can be
// connected, and every change of value or state is announced through the
// plug notifications: 18 before and 19 after a value change, 25 before and
// 26 after a rename, 29 after a change of range or enum texts.
//
// The value storage lives in KPropertyTemplate (kpropertytemplate.h).
#pragma once

#include <cstdint>

#include "kernel/strings/kstring.h"
#include "kernel/strings/kstringlist.h"
#include "object/kgecolor.h"
#include "object/kobject.h"
#include "object/kplug.h"

class KTime;
class KDataType;
class KEvaluateInfo;
class KWorldState;
struct KgeTVector;

// Property flag word bits.
typedef int kPropertyFlag;
enum {
    kPropertyFlagNone = 0,
    kPropertyFlagScene = 0x1,      // set by scene classes, not interpreted here
    kPropertyFlagDisabled = 0x4,
    kPropertyFlagAnimated = 0x8,
    kPropertyFlagNotSavable = 0x10,
    kPropertyFlagReadOnly = 0x20   // advisory
};

// The 19 type names, followed by a null entry.
extern char const* const kPropertyTypeNames[kPropertyTypeCount + 1];

// The description a property shares with every property described alike:
// name, label, data type, accessors, range, type. The built-in properties of
// every node of a class describe themselves the same way, so one record
// serves them all. Records are kept in one table, counted, and never changed
// once shared: a property that changes its description moves to the record
// that matches (made when there is none).
struct KPropertyFacts {
    typedef void (KPlug::*OwnerFunction)();
    typedef char const* (KPlug::*AsStringFunction)(int);

    char const* mName;     // owned by the record when mNameOwned
    char const* mLabel;    // owned by the record; null when none
    KDataType* mDataType;
    OwnerFunction mGetter;  // the declared untyped pair
    OwnerFunction mSetter;
    // A typed property's own accessors, kept under the untyped type and
    // only ever called as their real type.
    OwnerFunction mTypedGetter;
    OwnerFunction mTypedSetter;
    AsStringFunction mAsStringFunc;
    double mMin;
    double mMax;
    kPropertyType mType;
    bool mNameOwned;
    // Table bookkeeping.
    uint32_t mHash;
    int32_t mRefs;  // -1: the permanent default record
};

class KPropertyInfo;

// A set-up site's memory of the shared record its property ended on, and of
// the info flags it ended with: every object of a class sets up that
// property alike, so the next one takes the record at once instead of
// walking there step by step. Constant-initialised, so it can be a static
// at the site. Forgotten whenever unused records are swept.
class KPropertyFactsMemo {
public:
    // The remembered record, or null when there is none or a sweep may have
    // freed it since.
    KPropertyFacts const* Get() const;
    int GetFlags() const { return mFlags; }
    // Remembers where pInfo stands now.
    void Remember(KPropertyInfo const& pInfo);

private:
    friend class KPropertyInfo;
    KPropertyFacts const* mFacts = nullptr;
    uint64_t mSweeps = 0;
    int32_t mFlags = 0;
};

class KPropertyInfo {
public:
    enum kFlags {
        kFlagNone = 0,
        kFlagDynamic = 0x1,
        kFlagAnimatable = 0x2,
        kFlagList = 0x4,
        kFlagObjectList = 0x8,
        kFlagWorldRegistered = 0x10,
        kFlagNameOwned = 0x20,
        kFlagUser = 0x40,
        kFlagTemporary = 0x80,
        kFlagNoAutomaticRename = 0x100,
        kFlagAsStringFunc = 0x200
    };
    // Declared owner accessors; typed properties keep correctly typed copies.
    typedef KPropertyFacts::OwnerFunction OwnerFunction;
    typedef KPropertyFacts::AsStringFunction AsStringFunction;

    KPropertyInfo();
    ~KPropertyInfo();

    void ModifyFlag(int pFlags, bool pValue) {
        if (pValue)
            mFlags |= pFlags;
        else
            mFlags &= ~pFlags;
    }
    int GetFlags() const { return mFlags; }
    // A fresh info (default record, no flags) takes the remembered record
    // and flags, as if it had been set up the way the remembered one was;
    // false, with nothing changed, when it is not fresh or the memo holds
    // nothing.
    bool Recall(KPropertyFactsMemo const& pMemo);
    void SetAllocatedName(char const* pName);
    // Stores as name a copy without double quotes.
    void CopyPropertyNameFiltred(char const* pName);
    static bool PropertyNameCharIsValid(char pChar) { return pChar != '"'; }
    void SetAllocatedLabel(char const* pLabel);
    void SetAsStringFunc(AsStringFunction pFunction);

    char const* GetName() const { return mFacts->mName; }
    // Borrowed: the caller keeps the text alive.
    void SetBorrowedName(char const* pName);
    char const* GetLabel() const { return mFacts->mLabel; }
    int16_t GetWorldIndex() const { return mWorldIndex; }
    void SetWorldIndex(int16_t pIndex) { mWorldIndex = pIndex; }

    KDataType* GetDataType() const { return mFacts->mDataType; }
    void SetDataType(KDataType* pDataType);
    OwnerFunction GetGetter() const { return mFacts->mGetter; }
    OwnerFunction GetSetter() const { return mFacts->mSetter; }
    void SetAccessors(OwnerFunction pGetter, OwnerFunction pSetter);
    OwnerFunction GetTypedGetter() const { return mFacts->mTypedGetter; }
    OwnerFunction GetTypedSetter() const { return mFacts->mTypedSetter; }
    void SetTypedAccessors(OwnerFunction pGetter, OwnerFunction pSetter);
    double GetMin() const { return mFacts->mMin; }
    double GetMax() const { return mFacts->mMax; }
    void SetMinMax(double pMin, double pMax);
    kPropertyType GetType() const { return mFacts->mType; }
    void SetType(kPropertyType pType);
    AsStringFunction GetAsStringFunc() const { return mFacts->mAsStringFunc; }
    // This property's own enum texts (user properties); null when none.
    // Few properties have any: the list is kept aside, not in the record.
    KStringList* GetEnumList() const { return mEnumListAside ? EnumListAside() : nullptr; }
    void SetEnumList(KStringList* pList);

    // Moves on whenever a property's name changes or a property goes, so
    // that name look-ups kept above this layer know when to look again.
    static uint32_t GetNameChangeCount();
    static void NoteNameChange();

    // The shared description in use (for tests and figures).
    KPropertyFacts const* GetFacts() const { return mFacts; }
    // Records in use, the permanent default one included; unused ones kept
    // for reuse are not counted.
    static int GetSharedFactsCount();

    int mFlags;
    int16_t mWorldIndex;

private:
    friend class KProperty;
    // In the padding after the world index.
    uint8_t mEnumListAside;  // an enum list is kept aside for this record
    // Set as its property ends without ever having handed out a handle:
    // nothing held it, so no name read through it changes with its end.
    uint8_t mEndsUnread = 0;

    KPropertyInfo(KPropertyInfo const&) = delete;
    KPropertyInfo& operator=(KPropertyInfo const&) = delete;
    // Moves to the record equal to pFacts, made when there is none.
    void Use(KPropertyFacts const& pFacts);
    // Moves to a record in the table.
    void Switch(KPropertyFacts const* pFacts);
    KStringList* EnumListAside() const;

    KPropertyFacts const* mFacts;
};

class KProperty : public KPlug {
    KCLASSID_DECLARE(KProperty)
    using KPlug::Is;

public:
    KProperty();
    ~KProperty() override;

    // Whether deleting this property at once is all its Destroy would show:
    // nothing hears it go and its class keeps the plug's own way to its end
    // (the announcement then goes to its owner only, which the caller
    // vouches for).
    bool EndsUnheard() const;

    // ---- Virtual operations added by KProperty, in slot order
    virtual int AsInteger();
    virtual bool SetInteger(int pValue);
    virtual double AsDouble();
    virtual bool SetDouble(double pValue);
    virtual bool SetPropertyName(char const* pName, bool pValidate);
    virtual void GetData(void* pValue, int pParam, KEvaluateInfo* pInfo, KWorldState* pState);
    virtual void SetData(void* pValue, int pParam, KEvaluateInfo* pInfo, KWorldState* pState);
    // Bytes GetData and SetData move through the buffer (0: no value); a
    // generic access only goes through when this equals what it expects.
    virtual int GetDataSize() const;

    // ---- Naming and description
    void SetPropertyInfo(char const* pName, KObject* pOwner, KPropertyInfo::OwnerFunction pGetter,
                         KPropertyInfo::OwnerFunction pSetter);
    void SetPropertyInfo(char const* pName, kPropertyType pType);
    // For a fresh property: owned by the plug pOwner holds (as
    // SetPropertyInfo makes it; none when null) and described by the
    // remembered record. False, with nothing done, when the memo holds
    // nothing or the property is described already; the caller then sets it
    // up step by step and remembers where it ended. The owner comes by
    // handle: one that declares many properties makes it once.
    bool SetUpFrom(HdlKPlug const& pOwner, KPropertyFactsMemo const& pMemo);
    void ValidatePropertyName(KString& pName);
    char const* GetPropertyName() const { return mInfo.GetName(); }
    char const* GetPropertyLabel() const { return mInfo.GetLabel(); }
    void SetPropertyLabel(char const* pLabel) { mInfo.SetAllocatedLabel(pLabel); }
    KPropertyInfo* GetPropertyInfo() { return &mInfo; }
    KPropertyInfo const* GetPropertyInfo() const { return &mInfo; }
    void SetPropertyType(kPropertyType pType) { mInfo.SetType(pType); }
    kPropertyType GetPropertyType() const { return mInfo.GetType(); }
    void SetPropertyDataType(KDataType* pDataType) { mInfo.SetDataType(pDataType); }
    KDataType* GetPropertyDataType() const;
    char const* GetPropertyTypeName() const;
    static kPropertyType GetPropertyTypeFromTypeName(char const* pName);
    KObject* GetOwnerObject() const;

    // ---- Flags
    bool GetFlag(int pFlags) const { return (mInfo.mFlags & pFlags) != 0; }
    bool IsDynamic() const { return GetFlag(KPropertyInfo::kFlagDynamic); }
    bool IsAnimatable() const { return GetFlag(KPropertyInfo::kFlagAnimatable); }
    bool IsPropertyList() const { return GetFlag(KPropertyInfo::kFlagList); }
    bool IsPropertyObjectList() const { return GetFlag(KPropertyInfo::kFlagObjectList); }
    bool IsUserProperty() const { return GetFlag(KPropertyInfo::kFlagUser); }
    bool IsTemporary() const { return GetFlag(KPropertyInfo::kFlagTemporary); }
    bool IsNoAutomaticRename() const { return GetFlag(KPropertyInfo::kFlagNoAutomaticRename); }
    void SetPropertyFlag(kPropertyFlag pFlags) { mPropertyFlags = pFlags; }
    void ModifyPropertyFlag(kPropertyFlag pFlags, bool pValue);
    kPropertyFlag GetPropertyFlag() const { return mPropertyFlags; }
    bool GetPropertyFlag(kPropertyFlag pFlags) const { return (mPropertyFlags & pFlags) != 0; }
    bool IsAnimated() const { return GetPropertyFlag(kPropertyFlagAnimated); }
    bool IsReadOnly() const { return GetPropertyFlag(kPropertyFlagReadOnly); }
    void SetReadOnly(bool pValue) { ModifyPropertyFlag(kPropertyFlagReadOnly, pValue); }
    void SetEnable(bool pValue) { ModifyPropertyFlag(kPropertyFlagDisabled, !pValue); }
    bool GetEnable() const { return !GetPropertyFlag(kPropertyFlagDisabled); }

    // ---- Range (information only; never applied to values)
    double GetPropertyMin() const { return mInfo.GetMin(); }
    double GetPropertyMax() const { return mInfo.GetMax(); }
    bool SetPropertyMin(double pMin);
    bool SetPropertyMax(double pMax);
    bool SetPropertyMinMax(double pMin, double pMax);

    // ---- Generic value access
    KString AsString();
    bool SetString(char const* pText);

    // ---- Enum texts
    char const* GetValueAsString(int pValue);
    KStringList* GetEnumStringList(bool pCreate);
    void NotifyEnumStringListChanged();
    void SetAsStringFunc(KPropertyInfo::AsStringFunction pFunction) { mInfo.SetAsStringFunc(pFunction); }

    // ---- References
    bool IsReferenceProperty() const { return mInfo.GetType() == kPropertyTypeReference; }
    KProperty* GetRefProperty();
    int GetReferencePropertyCount();
    KProperty* GetReferenceProperty(int pIndex);

protected:
    // Reads the value into pValue when its size is pSize; false otherwise.
    bool ReadValue(void* pValue, int pSize);
    bool WriteValue(void* pValue, int pSize);

    // First, so it can take the plug's tail padding.
    kPropertyFlag mPropertyFlags;
    KPropertyInfo mInfo;

private:
    // The owning object named to SetPropertyInfo is the plug's kept owner
    // (KPlug::KeepOwner): its destructor tells that object, while alive, to
    // forget this property.

    KProperty(KProperty const&) = delete;
    KProperty& operator=(KProperty const&) = delete;
};

// Whether pProperty is the one pOwner's teardown has just taken off its
// list, which lists it no more: its destructor then has nothing to forget.
bool KPropertyJustLeftList(KPlug const* pOwner, KProperty const* pProperty);

// A property without a value that forwards callback registrations to a
// register.
class KPropertyEvent : public KProperty {
public:
    KPropertyEvent() : mRegister(nullptr), mEventId(0), mRegisterData(0) {}
    ~KPropertyEvent() override;

    void Init(IRegister* pRegister, int pEventId, int pRegisterData);
    void Add(ICallback* pCallback, KCallbackFunction pFunction);
    void Remove(ICallback* pCallback, KCallbackFunction pFunction);

private:
    IRegister* mRegister;
    int mEventId;
    int mRegisterData;
};

// Type codes of the value types, for compile-time selection.
inline kPropertyType KPropertyGetType(int*) { return kPropertyTypeInt; }
inline kPropertyType KPropertyGetType(bool*) { return kPropertyTypeBool; }
inline kPropertyType KPropertyGetType(float*) { return kPropertyTypeFloat; }
inline kPropertyType KPropertyGetType(double*) { return kPropertyTypeDouble; }
inline kPropertyType KPropertyGetType(char**) { return kPropertyTypeCharPtr; }
inline kPropertyType KPropertyGetType(char const**) { return kPropertyTypeCharPtr; }
inline kPropertyType KPropertyGetType(KTime*) { return kPropertyTypeTime; }
inline kPropertyType KPropertyGetType(KString*) { return kPropertyTypeString; }
inline kPropertyType KPropertyGetType(KObject**) { return kPropertyTypeObject; }
inline kPropertyType KPropertyGetType(KgeRGBAVector*) { return kPropertyTypeColorRGBA; }
inline kPropertyType KPropertyGetType(KgeRGBVector*) { return kPropertyTypeColorRGB; }
inline kPropertyType KPropertyGetType(KgeTVector*) { return kPropertyTypeVector3D; }
inline kPropertyType KPropertyGetType(KProperty**) { return kPropertyTypeReference; }

kPropertyType DataTypeToPropertyType(KDataType* pDataType);
