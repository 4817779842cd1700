// Steps shared by the property sets that declare typed member properties
// (reached through their owner's getter and setter) and add animated
// dynamic ones.
#pragma once

#include <type_traits>

#include "object/kdatatype.h"
#include "object/kobject.h"
#include "object/kproperty.h"
#include "object/kpropertytemplate.h"

// Gives a member property its name, owner, accessors and type. An
// enumeration is retyped once its info is in place, then gets its texts.
template <class T, class Owner, class Getter, class Setter>
void KSetMemberPropertyInfo(Owner* pOwner, KPropertyTemplate<T>& pProperty, char const* pName, Getter pGetter,
                            Setter pSetter, KPropertyInfo::AsStringFunction pText) {
    constexpr bool lEnum = std::is_enum<T>::value;
    pProperty.SetPropertyType(lEnum ? kPropertyTypeUnknown : KPropertyTypeCodeOf<T>());
    pProperty.SetPropertyInfo(pName, pOwner, pGetter, pSetter);
    if (lEnum) {
        pProperty.SetPropertyType(kPropertyTypeEnum);
        if (pText) pProperty.SetAsStringFunc(pText);
    }
}

// A dynamic property of the named data type, flagged animatable and
// animated; null for an unknown data type.
inline KProperty* KCreateAnimatedProperty(KObject& pOwner, char const* pName, char const* pDataTypeName) {
    KDataType* lDataType = KDataTypeGet(pDataTypeName);
    if (!lDataType) return nullptr;
    KProperty* lProperty =
        pOwner.CreatePropertyFromType(pName, DataTypeToPropertyType(lDataType), lDataType, false, false, nullptr);
    if (!lProperty) return nullptr;
    lProperty->GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagAnimatable, true);
    lProperty->ModifyPropertyFlag(kPropertyFlagAnimated, true);
    return lProperty;
}
