// KVynTextureProperties: a texture's settings as kernel properties. The
// animated transform ("Translation", "Rotation", "Scaling", "Texture alpha")
// comes first as dynamic properties; the member settings follow, each bound
// to a silent accessor pair.
#pragma once

#include <cstdint>

#include "kernel/math/kgemath.h"
#include "object/kpropertyobjectlist.h"
#include "object/kpropertytemplate.h"
#include "scene/kvynpropertyhandler.h"

namespace vynsdk_400 {

class KVynTexture;
class KVynTakeNodeContainer;

// The enumerations of the texture's property set, shared with the texture.
struct KVynTextureTypes {
    enum ETextureUse6 : int32_t {
        eColor = 0,
        eSphericalReflectionMap = 1,
        eSphereMap = 2,
        eShadowMap6 = 3,
        eLightMap6 = 4,
        eBumpNormalMap6 = 5
    };
    enum EBlendMode : int32_t { eTranslucent = 0, eAdditive = 1, eModulate = 2, eModulate2 = 3 };
    enum EUnifiedMappingType : int32_t {
        eUMT_UV = 0,
        eUMT_Z = 1,
        eUMT_X = 2,
        eUMT_Y = 3,
        eUMT_Spherical = 4,
        eUMT_Cylindrical = 5,
        eUMT_Environment = 6,
        eUMT_Projection = 7,
        eUMT_Box = 8,
        eUMT_Face = 9,
        eUMT_None = 10
    };
    enum EWrapMode : int32_t { eRepeat = 0, eClamp = 1 };
};

#define KVYN_TEXTURE_PROPERTIES(X)                             \
    X(KVynTextureTypes::ETextureUse6, TextureTypeUse)          \
    X(KVynTextureTypes::EBlendMode, CurrentTextureBlendMode)   \
    X(bool, UseMaterial)                                       \
    X(bool, UseMipMap)                                         \
    X(KVynTextureTypes::EUnifiedMappingType, CurrentMappingType) \
    X(bool, UVSwap)                                            \
    X(KVynTextureTypes::EWrapMode, WrapModeU)                  \
    X(KVynTextureTypes::EWrapMode, WrapModeV)

class KVynTextureProperties : public KVynPropertyHandler {
    KCLASSID_DECLARE(KVynTextureProperties)

public:
    // pOwner is kept, not owned; it may be null.
    explicit KVynTextureProperties(KVynTakeNodeContainer* pOwner);
    ~KVynTextureProperties() override;

    using KObject::Is;

    void DefaultValueChanged(KVynUserProperty* pProperty) override;
    KVynObject* GetKVynObject() override;
    KVynTexture* GetKVynTexture();
    // Connected as a source of a node's set, the texture joins the node's
    // entity unless a texture of its exact name is there already.
    bool PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex, KPlug* pOther,
                    kConnectionType pType, KPlug* pThird) override;

    // Silent accessors: they store and return the value unchanged.
#define KVYN_TEXTURE_PROPERTY_ACCESSORS(Type, Name)                    \
    virtual void Name##Set(Type pValue) { mValues.m##Name = pValue; } \
    virtual Type Name##Get() { return mValues.m##Name; }
    KVYN_TEXTURE_PROPERTIES(KVYN_TEXTURE_PROPERTY_ACCESSORS)
#undef KVYN_TEXTURE_PROPERTY_ACCESSORS
    // The pivots read back with a fourth component of 1.
    virtual void TextureRotationPivotSet(KgeTVector pValue);
    virtual KgeTVector TextureRotationPivotGet();
    virtual void TextureScalingPivotSet(KgeTVector pValue);
    virtual KgeTVector TextureScalingPivotGet();
    // The object at an index of "VideoProperty": replaced, or read (null
    // outside the list).
    bool VideoPropertySet(int pIndex, KObject* pObject);
    KObject* VideoPropertyGet(int pIndex);

    // Texts of the enumeration values; null for a value without a text.
    char const* TextureTypeUseAsString(int pValue);
    char const* CurrentTextureBlendModeAsString(int pValue);
    char const* CurrentMappingTypeAsString(int pValue);
    char const* WrapModeUAsString(int pValue);
    char const* WrapModeVAsString(int pValue);
    static char const* TextureUseText(int pValue);
    static char const* BlendModeText(int pValue);
    static char const* MappingTypeText(int pValue);
    static char const* WrapModeText(int pValue);

    // ---- The animated properties, owned by the property list; null only
    // when the catalogue lacks the data type.
    KProperty* Translation;
    KProperty* Rotation;
    KProperty* Scaling;
    KProperty* TextureAlpha;  // "Texture alpha"

    // ---- The member properties, in list order
#define KVYN_TEXTURE_PROPERTY_MEMBER(Type, Name) KPropertyTemplate<Type> Name;
    KVYN_TEXTURE_PROPERTIES(KVYN_TEXTURE_PROPERTY_MEMBER)
#undef KVYN_TEXTURE_PROPERTY_MEMBER
    KPropertyTemplate<KgeTVector> TextureRotationPivot;
    KPropertyTemplate<KgeTVector> TextureScalingPivot;
    KPropertyObjectList VideoProperty;

protected:
    // A dynamic property of the catalogue's data type, flagged animatable
    // and animated; null when the data type is unknown.
    KProperty* AddAnimatedProperty(char const* pName, char const* pDataTypeName);

private:
    KVynTextureProperties(KVynTextureProperties const&) = delete;
    KVynTextureProperties& operator=(KVynTextureProperties const&) = delete;

    template <class T>
    void Register(KPropertyTemplate<T>& pProperty, char const* pName, T (KVynTextureProperties::*pGetter)(),
                  void (KVynTextureProperties::*pSetter)(T), KPropertyInfo::AsStringFunction pText);

    struct Values {
#define KVYN_TEXTURE_PROPERTY_VALUE(Type, Name) Type m##Name;
        KVYN_TEXTURE_PROPERTIES(KVYN_TEXTURE_PROPERTY_VALUE)
#undef KVYN_TEXTURE_PROPERTY_VALUE
        KgeTVector mTextureRotationPivot;
        KgeTVector mTextureScalingPivot;
    };
    Values mValues;
    KVynTakeNodeContainer* mOwner;
};

}  // namespace vynsdk_400
