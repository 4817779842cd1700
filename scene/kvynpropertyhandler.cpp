/*
 * Makes and destroys the kernel properties that stand behind user properties. CreateKProperty
 * turns the user property's type into a data type, creates the kernel property through
 * CreatePropertyFromType, copies flags and label, and links the two last; DestroyKProperty undoes
 * the link.
 */
#include "scene/kvynpropertyhandler.h"

#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "scene/kvyntakenodecontainer.h"
#include "scene/kvynuserproperty.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynPropertyHandler, KObject, "KVynPropertyHandler", -1)

KProperty* KVynPropertyHandler::CreatePropertyFromType(char const* pName, kPropertyType pType,
                                                       KDataType* pDataType, bool pAnimatable, bool pUser,
                                                       KProperty* pReference) {
    // A pending default take is made before the object gains a property,
    // so that it holds the channels of the properties it had.
    if (auto* lContainer = dynamic_cast<KVynTakeNodeContainer*>(GetKVynObject())) lContainer->BuildDefaultTake();
    // The base is asked for a non-animatable property whatever pAnimatable says; the flag is set
    // below, once the property exists.
    KProperty* lProperty = KObject::CreatePropertyFromType(pName, pType, pDataType, false, pUser, pReference);
    if (lProperty && pAnimatable) lProperty->GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagAnimatable, true);
    return lProperty;
}

bool KVynPropertyHandler::CreateKProperty(KVynUserProperty* pProperty) {
    // A linked property is refused, since a second kernel property would replace the link to the
    // first.
    if (!pProperty || pProperty->IsLinked()) return false;
    char const* lTypeName = KVynUserProperty::GetPropertyTypeName(pProperty->GetPropertyType());
    // "Unidentified" names no data type.
    KDataType* lDataType = lTypeName ? KDataTypeGet(lTypeName) : nullptr;
    if (!lDataType || pProperty->GetPropertyType() == KVynUserProperty::kUnidentified) return false;
    KString const lName = pProperty->GetName();
    // Both flags are passed as false and set below from the user property, which also marks an
    // animatable one as animated.
    KProperty* lKProperty = CreatePropertyFromType(lName.ToChars(), DataTypeToPropertyType(lDataType), lDataType,
                                                   false, false, nullptr);
    if (!lKProperty) return false;
    KPropertyInfo* lInfo = lKProperty->GetPropertyInfo();
    if (pProperty->GetFlag(KVynUserProperty::kAnimatable)) {
        lInfo->ModifyFlag(KPropertyInfo::kFlagAnimatable, true);
        lKProperty->ModifyPropertyFlag(kPropertyFlagAnimated, true);
    }
    if (pProperty->GetFlag(KVynUserProperty::kUser)) lInfo->ModifyFlag(KPropertyInfo::kFlagUser, true);
    if (pProperty->GetFlag(KVynUserProperty::kTemporary)) lInfo->ModifyFlag(KPropertyInfo::kFlagTemporary, true);
    KString const lLabel = pProperty->GetLabel(true);
    if (!lLabel.IsEmpty()) lKProperty->SetPropertyLabel(lLabel.ToChars());
    // Linking comes last, so each failure above leaves the user property detached and the call can
    // be repeated.
    pProperty->SetKProperty(lKProperty);
    pProperty->SetPropertyHandler(this);
    return true;
}

bool KVynPropertyHandler::DestroyKProperty(KVynUserProperty* pProperty) {
    if (!pProperty) return false;
    KProperty* lKProperty = pProperty->GetKProperty();
    if (!lKProperty) return false;
    PropertyDestroy(lKProperty);
    pProperty->SetKProperty(nullptr);
    return true;
}

}  // namespace vynsdk_400
