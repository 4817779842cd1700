/*
 * Publishes a material's shading values as built-in properties of one set object, each backed by a
 * field and reached through that field's Get and Set methods. One channel list macro generates
 * both the descriptor table and the slot factory, so a new channel has to be entered there. Access
 * by channel first checks whether the channel holds a colour or a number, then goes through a
 * typed property reference. Connecting the set to a node's set also hands the material to that
 * node's entity.
 */
#include "attributes/kvynmaterialproperties.h"

#include "attributes/kvynmaterial.h"
#include "attributes/kvynentity.h"
#include "scene/kvynnode.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynMaterialProperties, KVynPropertyHandler, "KVynMaterialProperties", -1)

KVynMaterialProperties::KVynMaterialProperties(KVynTakeNodeContainer* pOwner)
    : Emissive(*this),
      Ambient(*this),
      Diffuse(*this),
      Specular(*this),
      Opacity(*this),
      Reflectivity(*this),
      Shininess(*this),
      mOwner(pOwner),
      mEmissive{0.0, 0.0, 0.0, 1.0},
      mAmbient{0.2, 0.2, 0.2, 1.0},
      mDiffuse{0.8, 0.8, 0.8, 1.0},
      mSpecular{0.2, 0.2, 0.2, 1.0},
      mOpacity(1.0),
      mReflectivity(0.3),
      mShininess(6.4) {
    // Declared in the body, when the fields already hold their defaults, because the table's
    // getters read those fields.
    BuiltInPropertiesDeclare(Table());
}

// Released in the body, while the fields and accessors the properties are bound to still exist;
// they are gone once the base destructor runs.
KVynMaterialProperties::~KVynMaterialProperties() { BuiltInPropertiesRelease(); }

// The channels in channel order (KVynMaterial::EChannel), with their types.
#define KVYN_MATERIAL_CHANNELS(X)                                                      \
    X(Emissive, KgeRGBVector)                                                          \
    X(Ambient, KgeRGBVector) X(Diffuse, KgeRGBVector) X(Specular, KgeRGBVector)        \
    X(Opacity, double) X(Reflectivity, double) X(Shininess, double)

// The table is a local static, built on the first call and shared by all sets. An entry's index is
// its slot, and slots are channel numbers, so the macro list must keep the order of the enum.
KBuiltInProperties const& KVynMaterialProperties::Table() {
    // The channel properties are animatable and animated from the start,
    // whether or not any take's channels are made yet: readers and writers
    // see them so.
#define KVYN_MATERIAL_ENTRY(Name, Type)                                                  \
    {#Name,                                                                              \
     KPropertyTypeCodeOf<Type>(),                                                        \
     static_cast<int32_t>(sizeof(KPropertyValueTraits<Type>::Buffer)),                   \
     &KBuiltInGetSlot<KVynMaterialProperties, Type, &KVynMaterialProperties::Name##Get>, \
     &KBuiltInSetSlot<KVynMaterialProperties, Type, &KVynMaterialProperties::Name##Set>, \
     KPropertyInfo::kFlagAnimatable,                                                     \
     kPropertyFlagAnimated},
    // The array size comes from the enum: a list longer than eChannelCount does not compile, but a
    // shorter one would leave zeroed entries at the end.
    static KBuiltInProperty const sEntries[KVynMaterial::eChannelCount] = {KVYN_MATERIAL_CHANNELS(KVYN_MATERIAL_ENTRY)};
#undef KVYN_MATERIAL_ENTRY
    static KBuiltInProperties const sTable(sEntries, KVynMaterial::eChannelCount, &KVynMaterialProperties::MakeSlot);
    return sTable;
}

// Makes the property of one slot and binds it to the set's accessors. When the slot's memo has a
// record, that record supplies the set-up; otherwise type, name, accessors and info flags are set
// here and then remembered. The memo array is a static of a template, so colours and numbers each
// have their own, indexed by the same slot numbers.
template <class T>
KProperty* KVynMaterialProperties::MakeChannel(KVynMaterialProperties& pSet, int pSlot,
                                               T (KVynMaterialProperties::*pGetter)(),
                                               void (KVynMaterialProperties::*pSetter)(T)) {
    // Each slot keeps a memo of where its property's set-up ended: the
    // property made for another material takes that record at once.
    static KPropertyFactsMemo sMemos[KVynMaterial::eChannelCount];
    KBuiltInProperty const& lEntry = Table().Get(pSlot);
    KPropertyTemplate<T>* lProperty = new KPropertyTemplate<T>;
    // Set ahead of the branch so that both paths carry it; the memo is given the property info
    // alone.
    lProperty->SetPropertyFlag(lEntry.mFlags);
    if (!lProperty->SetUpFrom(HdlKPlug(&pSet), sMemos[pSlot])) {
        lProperty->SetPropertyType(KPropertyTypeCodeOf<T>());
        lProperty->SetPropertyInfo(lEntry.mName, &pSet, pGetter, pSetter);
        lProperty->GetPropertyInfo()->ModifyFlag(lEntry.mInfoFlags, true);
        // Remembered last, so that the info flags changed just above are part of the record.
        sMemos[pSlot].Remember(*lProperty->GetPropertyInfo());
    }
    return lProperty;
}

// The cast is unchecked, so the owner must be a KVynMaterialProperties. The switch ties each slot
// to its value type and accessor pair at compile time.
KProperty* KVynMaterialProperties::MakeSlot(KObject& pOwner, int pSlot) {
    KVynMaterialProperties& lSet = static_cast<KVynMaterialProperties&>(pOwner);
    switch (pSlot) {
#define KVYN_MATERIAL_MAKE(Name, Type) \
    case KVynMaterial::e##Name:        \
        return MakeChannel<Type>(lSet, pSlot, &KVynMaterialProperties::Name##Get, &KVynMaterialProperties::Name##Set);
        KVYN_MATERIAL_CHANNELS(KVYN_MATERIAL_MAKE)
#undef KVYN_MATERIAL_MAKE
        default: return nullptr;
    }
}

#undef KVYN_MATERIAL_CHANNELS

void KVynMaterialProperties::DefaultValueChanged(KVynUserProperty* pProperty) {
    if (mOwner) mOwner->PropertyDefaultValueChanged(pProperty);
}

KVynObject* KVynMaterialProperties::GetKVynObject() { return mOwner; }

// An unchecked downcast: an owner that is not null must really be a material, although the
// constructor accepts any take node container.
KVynMaterial* KVynMaterialProperties::GetKVynMaterial() { return static_cast<KVynMaterial*>(mOwner); }

// Both kind tests are range tests, so the colour channels must stay contiguous in the enum, and
// the number channels likewise.
bool KVynMaterialProperties::IsColorChannel(KVynMaterial::EChannel pChannel) {
    return pChannel >= KVynMaterial::eEmissive && pChannel <= KVynMaterial::eSpecular;
}

bool KVynMaterialProperties::IsNumberChannel(KVynMaterial::EChannel pChannel) {
    return pChannel >= KVynMaterial::eOpacity && pChannel <= KVynMaterial::eShininess;
}

KProperty* KVynMaterialProperties::GetChannelProperty(KVynMaterial::EChannel pChannel) {
    if (!IsColorChannel(pChannel) && !IsNumberChannel(pChannel)) return nullptr;
    return GetBuiltInProperty(pChannel);
}

KProperty* KVynMaterialProperties::FindChannelProperty(KVynMaterial::EChannel pChannel) const {
    if (!IsColorChannel(pChannel) && !IsNumberChannel(pChannel)) return nullptr;
    return FindBuiltInProperty(pChannel);
}

// The kind test protects the typed reference below, whose value type is fixed by the template
// argument and not by the slot. The fallback has 1.0 as its fourth component, like the initial
// emissive value.
KgeRGBVector KVynMaterialProperties::GetChannelColor(KVynMaterial::EChannel pChannel) {
    if (!IsColorChannel(pChannel)) return KgeRGBVector{0.0, 0.0, 0.0, 1.0};
    return KBuiltInPropertyRef<KgeRGBVector>(*this, pChannel).Get();
}

void KVynMaterialProperties::SetChannelColor(KVynMaterial::EChannel pChannel, KgeRGBVector const& pValue) {
    if (IsColorChannel(pChannel)) KBuiltInPropertyRef<KgeRGBVector>(*this, pChannel).Set(pValue);
}

double KVynMaterialProperties::GetChannelNumber(KVynMaterial::EChannel pChannel) {
    if (!IsNumberChannel(pChannel)) return 0.0;
    return KBuiltInPropertyRef<double>(*this, pChannel).Get();
}

void KVynMaterialProperties::SetChannelNumber(KVynMaterial::EChannel pChannel, double pValue) {
    if (IsNumberChannel(pChannel)) KBuiltInPropertyRef<double>(*this, pChannel).Set(pValue);
}

bool KVynMaterialProperties::PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex,
                                        KPlug* pOther, kConnectionType pType, KPlug* pThird) {
    // Testing mOwner here is what allows lMaterial to be used below without a null check.
    if (pAction == kPlugDstConnected && pPlug == this && mOwner) {
        // Only a node's set is taken for one; any other destination is left alone.
        KVynNode* lNode = KVynNode::FromPlug(pOther);
        KVynEntity* lEntity = lNode ? lNode->GetEntity() : nullptr;
        if (lEntity) {
            // The name look-up reports a miss on the entity; that is no
            // error of the caller's, so the entity's last error is kept.
            KError& lError = lEntity->GetError();
            // Id and text are copied before the look-up, since lError refers to the entity's live
            // error record.
            int const lLastId = lError.GetLastErrorID();
            KString const lLastText = lError.GetLastErrorString();
            KVynMaterial* lMaterial = GetKVynMaterial();
            bool const lHeld = lEntity->GetMaterial(KString(lMaterial->GetName())) != nullptr;
            if (lLastId < 0)
                lError.ClearLastError();
            else
                lError.SetLastError(lLastId, lLastText.ToChars());
            // Added after the old error is back in place, so an error raised by the adding itself
            // stays visible.
            if (!lHeld) lEntity->AddMaterial(lMaterial);
        }
    }
    // The base class gets the notification whatever happened above, and its answer is the result.
    return KObject::PlugNotify(pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird);
}

}  // namespace vynsdk_400
