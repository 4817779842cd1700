/*
 * Holds a texture's properties and links them to the texture that owns them. The constructor sets
 * the stored values, creates the animated properties and registers the others with their getters,
 * setters and, for enums, text functions; the video list is set up last. Changed defaults are
 * passed on to the owner, and connecting this object to a node adds the texture to that node's
 * entity.
 */
#include "attributes/kvyntextureproperties.h"

#include <type_traits>

#include "attributes/kvynentity.h"
#include "attributes/kvyntexture.h"
#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvyntakenodecontainer.h"
#include "object/kmemberproperty.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynTextureProperties, KVynPropertyHandler, "KVynTextureProperties", -1)

namespace {

// Casting to this type in KVYN_REGISTER_ENUM makes the compiler check each text function's
// signature.
typedef KPropertyInfo::AsStringFunction Text;

// A text table read only inside its bounds.
template <int N>
char const* TableText(char const* const (&pTexts)[N], int pValue) {
    // N comes from the array itself, so a table that grows widens its own bounds. For a table of
    // two texts, 1 gives the second and 2 or -1 gives null.
    return pValue >= 0 && pValue < N ? pTexts[pValue] : nullptr;
}

// Works on a copy, so the stored vector keeps the w it was given.
KgeTVector WithUnitW(KgeTVector pValue) {
    pValue.w = 1.0;
    return pValue;
}

}  // namespace

KVynTextureProperties::KVynTextureProperties(KVynTakeNodeContainer* pOwner)
    : Translation(nullptr), Rotation(nullptr), Scaling(nullptr), TextureAlpha(nullptr), mOwner(pOwner) {
// Gives each listed member of mValues its type's empty value, such as false for a flag. The pivots
// are set again afterwards because their w has to be 1.
#define KVYN_TEXTURE_PROPERTY_INIT(Type, Name) mValues.m##Name = Type();
    KVYN_TEXTURE_PROPERTIES(KVYN_TEXTURE_PROPERTY_INIT)
#undef KVYN_TEXTURE_PROPERTY_INIT
    mValues.mTextureRotationPivot = KgeTVector{0.0, 0.0, 0.0, 1.0};
    mValues.mTextureScalingPivot = KgeTVector{0.0, 0.0, 0.0, 1.0};

    Translation = AddAnimatedProperty("Translation", "Vector");
    Rotation = AddAnimatedProperty("Rotation", "Vector");
    Scaling = AddAnimatedProperty("Scaling", "Vector");
    // The property's name is "Texture alpha", not the member's name, so a search by name must use
    // that text.
    TextureAlpha = AddAnimatedProperty("Texture alpha", "Number");

// The member's identifier is also turned into the property's name and pasted into its getter and
// setter names. Renaming a member therefore changes the name the property is known by.
#define KVYN_REGISTER(Name) \
    Register(Name, #Name, &KVynTextureProperties::Name##Get, &KVynTextureProperties::Name##Set, nullptr)
#define KVYN_REGISTER_ENUM(Name)                                                               \
    Register(Name, #Name, &KVynTextureProperties::Name##Get, &KVynTextureProperties::Name##Set, \
             static_cast<Text>(&KVynTextureProperties::Name##AsString))
    // Register adds each property to the list as it is called, so the order of these lines is the
    // order in which they are added.
    KVYN_REGISTER_ENUM(TextureTypeUse);
    KVYN_REGISTER_ENUM(CurrentTextureBlendMode);
    KVYN_REGISTER(UseMaterial);
    KVYN_REGISTER(UseMipMap);
    KVYN_REGISTER_ENUM(CurrentMappingType);
    KVYN_REGISTER(UVSwap);
    KVYN_REGISTER_ENUM(WrapModeU);
    KVYN_REGISTER_ENUM(WrapModeV);
    KVYN_REGISTER(TextureRotationPivot);
    KVYN_REGISTER(TextureScalingPivot);
#undef KVYN_REGISTER_ENUM
#undef KVYN_REGISTER

    // The video list holds texture property sets connected to it as sources.
    PropertyAddToList(&VideoProperty);
    VideoProperty.Init(nullptr);
    VideoProperty.SetPropertyInfo("VideoProperty", this, nullptr, nullptr);
    VideoProperty.SetContentSpec(1, KVynTextureProperties::StaticClassId());
    uint32_t const lDirectionMask = KPlug::kDirectionSrc | KPlug::kDirectionDst | KPlug::kDirectionSrcOneWay;
    // Clears the three direction bits and sets only the source one, leaving all other flags as
    // they were.
    VideoProperty.SetPlugFlags((VideoProperty.GetPlugFlags() & ~lDirectionMask) | KPlug::kDirectionSrc);
    VideoProperty.SetPropertyType(kPropertyTypeObject);
}

KVynTextureProperties::~KVynTextureProperties() {}

// Ties one member to its getter, setter and optional text function. T is shared by all of them, so
// a getter of another type does not compile. A null text function marks a property without texts.
template <class T>
void KVynTextureProperties::Register(KPropertyTemplate<T>& pProperty, char const* pName,
                                     T (KVynTextureProperties::*pGetter)(),
                                     void (KVynTextureProperties::*pSetter)(T), KPropertyInfo::AsStringFunction pText) {
    PropertyAddToList(&pProperty);
    KSetMemberPropertyInfo(this, pProperty, pName, pGetter, pSetter, pText);
}

KProperty* KVynTextureProperties::AddAnimatedProperty(char const* pName, char const* pDataTypeName) {
    return KCreateAnimatedProperty(*this, pName, pDataTypeName);
}

// The owner may be null, in which case the change goes no further.
void KVynTextureProperties::DefaultValueChanged(KVynUserProperty* pProperty) {
    if (mOwner) mOwner->PropertyDefaultValueChanged(pProperty);
}

KVynObject* KVynTextureProperties::GetKVynObject() { return mOwner; }

// The cast is unchecked: the constructor accepts any take node container, but this result is valid
// only when the owner is a KVynTexture.
KVynTexture* KVynTextureProperties::GetKVynTexture() { return static_cast<KVynTexture*>(mOwner); }

// When this object gains a destination that is a node with an entity, the texture is added to that
// entity as well. The base class is told about every notification, whether or not anything was
// added here.
bool KVynTextureProperties::PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex,
                                       KPlug* pOther, kConnectionType pType, KPlug* pThird) {
    if (pPlug == this && pAction == kPlugDstConnected && mOwner) {
        KVynNode* lNode = KVynNode::FromPlug(pOther);
        KVynEntity* lEntity = lNode ? lNode->GetEntity() : nullptr;
        // The test goes by name, so an entity that already has a texture of this name, even a
        // different one, is left alone.
        if (lEntity && !lEntity->GetTexture(KString(mOwner->GetName()))) lEntity->AddTexture(GetKVynTexture());
    }
    return KObject::PlugNotify(pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird);
}

// Stores w as given, while the getter reports 1: after setting (1, 2, 3, 5) the getter returns (1,
// 2, 3, 1).
void KVynTextureProperties::TextureRotationPivotSet(KgeTVector pValue) { mValues.mTextureRotationPivot = pValue; }
KgeTVector KVynTextureProperties::TextureRotationPivotGet() { return WithUnitW(mValues.mTextureRotationPivot); }
void KVynTextureProperties::TextureScalingPivotSet(KgeTVector pValue) { mValues.mTextureScalingPivot = pValue; }
KgeTVector KVynTextureProperties::TextureScalingPivotGet() { return WithUnitW(mValues.mTextureScalingPivot); }

bool KVynTextureProperties::VideoPropertySet(int pIndex, KObject* pObject) {
    return VideoProperty.SetAt(pIndex, pObject);
}

KObject* KVynTextureProperties::VideoPropertyGet(int pIndex) { return VideoProperty.GetAt(pIndex); }

char const* KVynTextureProperties::TextureUseText(int pValue) {
    static char const* const sTexts[] = {"Color",      "Spherical Reflection Map", "Sphere Map",
                                         "Shadow Map", "Light Map",                "Bump Map (NormalMap)"};
    return TableText(sTexts, pValue);
}

char const* KVynTextureProperties::BlendModeText(int pValue) {
    static char const* const sTexts[] = {"Translucent", "Additive", "Modulate", "Modulate2"};
    return TableText(sTexts, pValue);
}

// The position in the table is the value of the property, so the order must follow
// EUnifiedMappingType. Value 2 gives "X", 10 gives "None" and 11 gives null.
char const* KVynTextureProperties::MappingTypeText(int pValue) {
    static char const* const sTexts[] = {"UV",          "Z",          "X",   "Y",    "Spherical", "Cylindrical",
                                         "Environment", "Projection", "Box", "Face", "None"};
    return TableText(sTexts, pValue);
}

char const* KVynTextureProperties::WrapModeText(int pValue) {
    static char const* const sTexts[] = {"Repeat", "Clamp"};
    return TableText(sTexts, pValue);
}

// KVYN_REGISTER_ENUM builds these names from the property's name, so each enum property needs its
// own function even where two share a table, as the wrap modes do.
char const* KVynTextureProperties::TextureTypeUseAsString(int pValue) { return TextureUseText(pValue); }
char const* KVynTextureProperties::CurrentTextureBlendModeAsString(int pValue) { return BlendModeText(pValue); }
char const* KVynTextureProperties::CurrentMappingTypeAsString(int pValue) { return MappingTypeText(pValue); }
char const* KVynTextureProperties::WrapModeUAsString(int pValue) { return WrapModeText(pValue); }
char const* KVynTextureProperties::WrapModeVAsString(int pValue) { return WrapModeText(pValue); }

}  // namespace vynsdk_400
