// KVynTextureProperties: a texture's settings as kernel properties. The
// animated transform ("Translation", "Rotation", "Scaling", "Texture alpha")
// is created with the texture; its member settings come with the texture's
// full settings.
#pragma once

#include "scene/kvynpropertyhandler.h"

namespace vynsdk_400 {

class KVynTexture;
class KVynTakeNodeContainer;

class KVynTextureProperties : public KVynPropertyHandler {
    KCLASSID_DECLARE(KVynTextureProperties)

public:
    explicit KVynTextureProperties(KVynTakeNodeContainer* pOwner);
    ~KVynTextureProperties() override;

    using KObject::Is;

    void DefaultValueChanged(KVynUserProperty* pProperty) override;
    KVynObject* GetKVynObject() override;
    KVynTexture* GetKVynTexture();

private:
    KVynTextureProperties(KVynTextureProperties const&) = delete;
    KVynTextureProperties& operator=(KVynTextureProperties const&) = delete;

    KVynTakeNodeContainer* mOwner;
};

}  // namespace vynsdk_400
