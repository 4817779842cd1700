// KPropertyTemplate<T>: a property holding one value of type T. The value is
// kept in the property or, when the owner registered a getter and a setter,
// read from and written to the owner. Every write sends data notification 18
// before and 19 after, whoever takes the value.
//
// Owner accessors are kept in the shared description beside the untyped
// pair, converted to the untyped type only for keeping, and only called as
// their real signature (T (Owner::*)() and void (Owner::*)(T)); the untyped
// pair is never called by a typed property.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "kernel/containers/kslotpool.h"
#include "kernel/math/kgemath.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"
#include "object/kgecolor.h"
#include "object/kobject.h"
#include "object/kproperty.h"

// The buffer of GetData/SetData for the three-member vector types.
struct KPropertyVector3Buffer {
    double m[3];
};

// How a value type moves through the GetData/SetData buffer.
template <class T>
struct KPropertyValueTraits {
    typedef T Buffer;
    static T Default() { return T(); }
    static void ToBuffer(T const& pValue, Buffer& pBuffer) { pBuffer = pValue; }
    static void FromBuffer(T& pValue, Buffer const& pBuffer) { pValue = pBuffer; }
    // The value an owner setter receives.
    static T FromBufferNew(Buffer const& pBuffer) { return pBuffer; }
    static T Result(T const& pValue) { return pValue; }
};

template <>
struct KPropertyValueTraits<KgeTVector> {
    typedef KPropertyVector3Buffer Buffer;
    static KgeTVector Default() { return KgeTVector{0.0, 0.0, 0.0, 1.0}; }
    static void ToBuffer(KgeTVector const& pValue, Buffer& pBuffer) {
        pBuffer.m[0] = pValue.x;
        pBuffer.m[1] = pValue.y;
        pBuffer.m[2] = pValue.z;
    }
    static void FromBuffer(KgeTVector& pValue, Buffer const& pBuffer) {
        pValue.x = pBuffer.m[0];
        pValue.y = pBuffer.m[1];
        pValue.z = pBuffer.m[2];
    }
    static KgeTVector FromBufferNew(Buffer const& pBuffer) {
        return KgeTVector{pBuffer.m[0], pBuffer.m[1], pBuffer.m[2], 1.0};
    }
    static KgeTVector Result(KgeTVector const& pValue) { return KgeTVector{pValue.x, pValue.y, pValue.z, 1.0}; }
};

template <>
struct KPropertyValueTraits<KgeRGBVector> {
    typedef KPropertyVector3Buffer Buffer;
    static KgeRGBVector Default() { return KgeRGBVector{0.0, 0.0, 0.0, 1.0}; }
    static void ToBuffer(KgeRGBVector const& pValue, Buffer& pBuffer) {
        pBuffer.m[0] = pValue.mRed;
        pBuffer.m[1] = pValue.mGreen;
        pBuffer.m[2] = pValue.mBlue;
    }
    static void FromBuffer(KgeRGBVector& pValue, Buffer const& pBuffer) {
        pValue.mRed = pBuffer.m[0];
        pValue.mGreen = pBuffer.m[1];
        pValue.mBlue = pBuffer.m[2];
    }
    static KgeRGBVector FromBufferNew(Buffer const& pBuffer) {
        return KgeRGBVector{pBuffer.m[0], pBuffer.m[1], pBuffer.m[2], 1.0};
    }
    static KgeRGBVector Result(KgeRGBVector const& pValue) { return pValue; }
};

template <>
struct KPropertyValueTraits<KgeRGBAVector> {
    typedef KgeRGBAVector Buffer;
    static KgeRGBAVector Default() { return KgeRGBAVector{0.0, 0.0, 0.0, 0.0}; }
    static void ToBuffer(KgeRGBAVector const& pValue, Buffer& pBuffer) { pBuffer = pValue; }
    static void FromBuffer(KgeRGBAVector& pValue, Buffer const& pBuffer) { pValue = pBuffer; }
    static KgeRGBAVector FromBufferNew(Buffer const& pBuffer) { return pBuffer; }
    static KgeRGBAVector Result(KgeRGBAVector const& pValue) { return pValue; }
};

// Type code of a value type; enumerations get 0 (their handler sets 6).
template <class T>
inline kPropertyType KPropertyTypeCodeOf() {
    if constexpr (std::is_enum<T>::value) {
        return kPropertyTypeUnknown;
    } else {
        return KPropertyGetType(static_cast<T*>(nullptr));
    }
}

template <class T>
class KPropertyTemplate : public KProperty {
public:
    static_assert(!std::is_enum<T>::value || sizeof(T) == sizeof(int), "enumerations must be int-sized");
    typedef KPropertyValueTraits<T> Traits;
    typedef typename Traits::Buffer Buffer;
    typedef T (KPlug::*GetterFunction)();
    typedef void (KPlug::*SetterFunction)(T);

    // Every node and attribute owns a few: they come from a slot pool of
    // their type rather than one heap block apiece.
    KSLOTPOOL_CLASS_OPERATORS

    KPropertyTemplate() : mValue(Traits::Default()) {}

    // Run-time construction: owned by pOwner, added to its property list. A
    // null owner is refused: the property stays unowned and listed nowhere.
    KPropertyTemplate(KObject* pOwner, char const* pName, KDataType* pDataType = nullptr, bool pUser = false,
                      KProperty* pSource = nullptr, kPropertyFlag pFlags = kPropertyFlagNone)
        : mValue(Traits::Default()) {
        mPropertyFlags = pFlags;
        if (pOwner) KProperty::SetPropertyInfo(pName, pOwner, nullptr, nullptr);
        SetPropertyName(pName, false);
        Init(nullptr);
        mInfo.ModifyFlag(KPropertyInfo::kFlagUser, pUser);
        mInfo.ModifyFlag(KPropertyInfo::kFlagDynamic, true);
        SetPropertyDataType(pDataType);
        if (pSource) ConnectSrc(pSource, kConnectionNormal);
        if (pOwner) pOwner->PropertyAddToList(this);
    }

    ~KPropertyTemplate() override {}

    void Init(KPropertyInfo*) { SetPropertyType(KPropertyTypeCodeOf<T>()); }

    // Name, owner and accessors. Accessors of a class derived from KPlug
    // (the owner's own class) are accepted as they are.
    using KProperty::SetPropertyInfo;
    void SetPropertyInfo(char const* pName, KObject* pOwner, GetterFunction pGetter, SetterFunction pSetter) {
        KProperty::SetPropertyInfo(pName, pOwner, nullptr, nullptr);
        mInfo.SetTypedAccessors(BitsOf<KPropertyInfo::OwnerFunction>(pGetter),
                                BitsOf<KPropertyInfo::OwnerFunction>(pSetter));
    }
    template <class Owner>
    void SetPropertyInfo(char const* pName, KObject* pOwner, T (Owner::*pGetter)(), void (Owner::*pSetter)(T)) {
        static_assert(std::is_base_of<KPlug, Owner>::value, "accessors must belong to a plug class");
        SetPropertyInfo(pName, pOwner, static_cast<GetterFunction>(pGetter), static_cast<SetterFunction>(pSetter));
    }
    template <class Owner>
    void SetPropertyInfo(char const* pName, KObject* pOwner, std::nullptr_t, void (Owner::*pSetter)(T)) {
        SetPropertyInfo(pName, pOwner, static_cast<T (Owner::*)()>(nullptr), pSetter);
    }
    template <class Owner>
    void SetPropertyInfo(char const* pName, KObject* pOwner, T (Owner::*pGetter)(), std::nullptr_t) {
        SetPropertyInfo(pName, pOwner, pGetter, static_cast<void (Owner::*)(T)>(nullptr));
    }
    bool HasOwnerGetter() const { return Getter() != nullptr; }
    bool HasOwnerSetter() const { return Setter() != nullptr; }

    void GetData(void* pValue, int, KEvaluateInfo*, KWorldState*) override {
        if (GetterFunction lGetter = Getter()) {
            if (KPlug* lOwner = GetOwnerPlug()) Traits::FromBuffer(mValue, ToBufferOf((lOwner->*lGetter)()));
        }
        if (pValue) Traits::ToBuffer(mValue, *static_cast<Buffer*>(pValue));
    }

    void SetData(void* pValue, int, KEvaluateInfo*, KWorldState*) override {
        if (!pValue) return;
        PlugDataNotify(nullptr, kPlugDataAboutToChange, this, pValue, &mValue, 0);
        Buffer const& lBuffer = *static_cast<Buffer const*>(pValue);
        SetterFunction const lSetter = Setter();
        KPlug* lOwner = lSetter ? GetOwnerPlug() : nullptr;
        if (lOwner)
            (lOwner->*lSetter)(Traits::FromBufferNew(lBuffer));
        else if (!lSetter)
            Traits::FromBuffer(mValue, lBuffer);
        PlugDataNotify(nullptr, kPlugDataChanged, this, pValue, nullptr, 0);
    }

    int GetDataSize() const override { return static_cast<int>(sizeof(Buffer)); }

    T Get() { return Get(0, nullptr, nullptr); }
    T Get(int pParam) { return Get(pParam, nullptr, nullptr); }
    T Get(KEvaluateInfo* pInfo, KWorldState* pState) { return Get(0, pInfo, pState); }
    T Get(int pParam, KEvaluateInfo* pInfo, KWorldState* pState) {
        Buffer lBuffer;
        GetData(&lBuffer, pParam, pInfo, pState);
        Traits::FromBuffer(mValue, lBuffer);
        return Traits::Result(mValue);
    }

    void Set(T const& pValue) { Set(pValue, 0, nullptr, nullptr); }
    void Set(T const& pValue, int pParam) { Set(pValue, pParam, nullptr, nullptr); }
    void Set(T const& pValue, KEvaluateInfo* pInfo, KWorldState* pState) { Set(pValue, 0, pInfo, pState); }
    void Set(T const& pValue, int pParam, KEvaluateInfo* pInfo, KWorldState* pState) {
        Buffer lBuffer = ToBufferOf(pValue);
        SetData(&lBuffer, pParam, pInfo, pState);
    }

    operator T() { return Get(); }
    KPropertyTemplate& operator=(T const& pValue) {
        Set(pValue);
        return *this;
    }
    // Also keeps the value in this property, even when a setter took it.
    KPropertyTemplate& operator=(KPropertyTemplate const& pOther) {
        if (this == &pOther) return *this;
        T lValue = const_cast<KPropertyTemplate&>(pOther).Get();
        Set(lValue);
        mValue = lValue;
        return *this;
    }

    // The stored copy, without asking the owner.
    T const& GetStoredValue() const { return mValue; }
    // The same copy for an owner that keeps its value here rather than
    // beside the property: its accessors then read and write this one.
    T& StoredValue() { return mValue; }

private:
    static Buffer ToBufferOf(T const& pValue) {
        Buffer lBuffer;
        Traits::ToBuffer(pValue, lBuffer);
        return lBuffer;
    }
    // Member pointers of one class have one size and layout whatever their
    // signature: the bits are kept as they are and read back as they were.
    template <class To, class From>
    static To BitsOf(From pFrom) {
        static_assert(sizeof(To) == sizeof(From), "member pointers of one class share a layout");
        To lTo;
        memcpy(static_cast<void*>(&lTo), &pFrom, sizeof lTo);
        return lTo;
    }
    GetterFunction Getter() const { return BitsOf<GetterFunction>(mInfo.GetTypedGetter()); }
    SetterFunction Setter() const { return BitsOf<SetterFunction>(mInfo.GetTypedSetter()); }

    T mValue;
};

// The pool of a type's properties, made on first use and never destroyed
// (properties may outlive every static object).
template <class T>
KSlotPool& KPropertyTemplateSlots() {
    static KSlotPool* sPool = new KSlotPool(sizeof(KPropertyTemplate<T>), alignof(KPropertyTemplate<T>));
    return *sPool;
}
template <class T>
void* KPropertyTemplate<T>::operator new(size_t pSize) {
    return KSlotAllocate(KPropertyTemplateSlots<T>(), pSize);
}
template <class T>
void* KPropertyTemplate<T>::operator new(size_t pSize, std::nothrow_t const&) noexcept {
    return KSlotAllocateNoThrow(KPropertyTemplateSlots<T>(), pSize);
}
template <class T>
void KPropertyTemplate<T>::operator delete(void* pBlock, size_t pSize) {
    KSlotFree(KPropertyTemplateSlots<T>(), pBlock, pSize);
}
template <class T>
void KPropertyTemplate<T>::operator delete(void* pBlock, std::nothrow_t const&) noexcept {
    KSlotFree(KPropertyTemplateSlots<T>(), pBlock, sizeof(KPropertyTemplate<T>));
}

extern template class KPropertyTemplate<double>;
extern template class KPropertyTemplate<float>;
extern template class KPropertyTemplate<bool>;
extern template class KPropertyTemplate<int>;
extern template class KPropertyTemplate<char*>;
extern template class KPropertyTemplate<KTime>;
extern template class KPropertyTemplate<KString>;
extern template class KPropertyTemplate<KObject*>;
extern template class KPropertyTemplate<KProperty*>;
extern template class KPropertyTemplate<KgeTVector>;
extern template class KPropertyTemplate<KgeRGBVector>;
extern template class KPropertyTemplate<KgeRGBAVector>;

typedef KPropertyTemplate<double> KPropertyDouble;
typedef KPropertyTemplate<float> KPropertyFloat;
typedef KPropertyTemplate<bool> KPropertyBool;
typedef KPropertyTemplate<int> KPropertyInt;
typedef KPropertyTemplate<char*> KPropertyCharPtr;
typedef KPropertyTemplate<KTime> KPropertyTime;
typedef KPropertyTemplate<KString> KPropertyString;
typedef KPropertyTemplate<KObject*> KPropertyObject;
typedef KPropertyTemplate<KProperty*> KPropertyReference;
typedef KPropertyTemplate<KgeTVector> KPropertyVector3D;
typedef KPropertyTemplate<KgeRGBVector> KPropertyColorRGB;
typedef KPropertyTemplate<KgeRGBAVector> KPropertyColorRGBA;
