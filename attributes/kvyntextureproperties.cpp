#include "attributes/kvyntextureproperties.h"

#include "attributes/kvyntexture.h"
#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynTextureProperties, KVynPropertyHandler, "KVynTextureProperties", -1)

KVynTextureProperties::KVynTextureProperties(KVynTakeNodeContainer* pOwner) : mOwner(pOwner) {
    struct Dynamic {
        char const* mName;
        char const* mType;
    };
    Dynamic const lDynamic[] = {
        {"Translation", "Vector"}, {"Rotation", "Vector"}, {"Scaling", "Vector"}, {"Texture alpha", "Number"}};
    for (Dynamic const& lEntry : lDynamic) {
        KDataType* lType = KDataTypeGet(lEntry.mType);
        if (!lType) continue;
        KProperty* lProperty =
            CreatePropertyFromType(lEntry.mName, DataTypeToPropertyType(lType), lType, false, false, nullptr);
        if (!lProperty) continue;
        lProperty->GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagAnimatable, true);
        lProperty->ModifyPropertyFlag(kPropertyFlagAnimated, true);
    }
}

KVynTextureProperties::~KVynTextureProperties() {}

void KVynTextureProperties::DefaultValueChanged(KVynUserProperty* pProperty) {
    if (mOwner) mOwner->PropertyDefaultValueChanged(pProperty);
}

KVynObject* KVynTextureProperties::GetKVynObject() { return mOwner; }

KVynTexture* KVynTextureProperties::GetKVynTexture() { return static_cast<KVynTexture*>(mOwner); }

}  // namespace vynsdk_400
