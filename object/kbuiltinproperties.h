// KBuiltInProperties: the properties every object of a class has, described
// once for the class. An object lists them from the start, but a property
// object (its plug, connection lists, handlers) is made only when something
// asks for it: GetProperty, a name look-up that returns it, a connection, a
// listener. Until then the value lives in the owner, read and written
// through the table's functions without notifications, and the entry in the
// owner's list costs one word.
//
// A table may end with dynamic slots (kFlagDynamic in the entry's info
// flags): properties an object of the class would otherwise make one by one
// in its constructor. Their stand-ins are entries of the list itself, and a
// made one is the list's own, as any dynamic property: removed, destroyed
// and torn down the same way.
//
// KBuiltInPropertyRef<T> is the typed handle a class hands out for one of
// its built-in properties: value access that makes nothing while nobody
// could see the difference, and the property itself on request.
#pragma once

#include <cstdint>

#include "object/kobject.h"
#include "object/kproperty.h"
#include "object/kpropertytemplate.h"

struct KBuiltInProperty {
    char const* mName;
    kPropertyType mType;
    // Bytes the value moves through GetData and SetData; 0 for a property
    // reached only through its object (an object list).
    int32_t mDataSize;
    // The value into and out of that buffer, silently; null with no size.
    void (*mGet)(KObject& pOwner, void* pBuffer);
    void (*mSet)(KObject& pOwner, void const* pBuffer);
    // What the made property answers for IsAnimatable, IsUserProperty and
    // IsDynamic without being made.
    int32_t mInfoFlags;
    // Its flag word as made (kPropertyFlagNotSavable, ...).
    kPropertyFlag mFlags;
};

class KBuiltInProperties {
public:
    // The made property of pSlot: owned by pOwner, described, not listed.
    typedef KProperty* (*MakeFunction)(KObject& pOwner, int pSlot);

    KBuiltInProperties(KBuiltInProperty const* pEntries, int pCount, MakeFunction pMake)
        : mEntries(pEntries), mCount(pCount), mMake(pMake) {}

    int GetCount() const { return mCount; }
    KBuiltInProperty const& Get(int pSlot) const { return mEntries[pSlot]; }
    KProperty* Make(KObject& pOwner, int pSlot) const { return mMake(pOwner, pSlot); }

private:
    KBuiltInProperty const* mEntries;
    int mCount;
    MakeFunction mMake;
};

template <class T>
class KBuiltInPropertyRef {
public:
    typedef KPropertyValueTraits<T> Traits;

    KBuiltInPropertyRef(KObject& pOwner, int pSlot) : mOwner(&pOwner), mSlot(pSlot) {}

    T Get() const {
        typename Traits::Buffer lBuffer;
        T lValue = Traits::Default();
        if (mOwner->BuiltInGetData(mSlot, &lBuffer, static_cast<int>(sizeof lBuffer))) Traits::FromBuffer(lValue, lBuffer);
        return Traits::Result(lValue);
    }
    // Announced as the property's own Set would be.
    void Set(T const& pValue) const {
        typename Traits::Buffer lBuffer;
        Traits::ToBuffer(pValue, lBuffer);
        mOwner->BuiltInSetData(mSlot, &lBuffer, static_cast<int>(sizeof lBuffer));
    }
    // The property, made now when it is not yet.
    KPropertyTemplate<T>& Plug() const {
        return *static_cast<KPropertyTemplate<T>*>(mOwner->GetBuiltInProperty(mSlot));
    }
    // Null while it is not made.
    KPropertyTemplate<T>* Find() const {
        return static_cast<KPropertyTemplate<T>*>(mOwner->FindBuiltInProperty(mSlot));
    }

private:
    KObject* mOwner;
    int mSlot;
};

// A table entry's value functions for a slot held by an owner's silent
// accessor pair (as the made property itself reaches the value).
template <class Owner, class T, T (Owner::*Getter)()>
void KBuiltInGetSlot(KObject& pOwner, void* pBuffer) {
    KPropertyValueTraits<T>::ToBuffer((static_cast<Owner&>(pOwner).*Getter)(),
                                      *static_cast<typename KPropertyValueTraits<T>::Buffer*>(pBuffer));
}
template <class Owner, class T, void (Owner::*Setter)(T)>
void KBuiltInSetSlot(KObject& pOwner, void const* pBuffer) {
    (static_cast<Owner&>(pOwner).*Setter)(KPropertyValueTraits<T>::FromBufferNew(
        *static_cast<typename KPropertyValueTraits<T>::Buffer const*>(pBuffer)));
}
