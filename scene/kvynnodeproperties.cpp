#include "scene/kvynnodeproperties.h"

#include <cstring>
#include <type_traits>

#include "object/kdatatype.h"
#include "scene/kvynnode.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynNodeProperties, KVynPropertyHandler, "KVynNodeProperties", -1)

bool operator!=(KgeTVector const& pA, KVynVector4 const& pB) {
    // Written as "not equal" so that a NaN on either side counts as a change.
    return !(pA.x == pB[0]) || !(pA.y == pB[1]) || !(pA.z == pB[2]) || !(pA.w == pB[3]);
}

KVynNodeProperties::KVynPivot::KVynPivot()
    : mRotationOffset(0.0, 0.0, 0.0, 1.0),
      mRotationPivot(0.0, 0.0, 0.0, 1.0),
      mRotationPivotUpdateOffset(0.0, 0.0, 0.0, 1.0),
      mPreRotation(0.0, 0.0, 0.0, 1.0),
      mPostRotation(0.0, 0.0, 0.0, 1.0),
      mScalingOffset(0.0, 0.0, 0.0, 1.0),
      mScalingPivot(0.0, 0.0, 0.0, 1.0),
      mScalingPivotUpdateOffset(0.0, 0.0, 0.0, 1.0),
      mGeometricTranslation(0.0, 0.0, 0.0, 1.0),
      mGeometricRotation(0.0, 0.0, 0.0, 1.0),
      mGeometricScaling(1.0, 1.0, 1.0, 1.0),
      mRotationOrder(kEulerXYZ),
      mRotationSpaceForLimitOnly(false),
      mGlobalMatrixValid(false),
      mPivotState(1) {}

KVynNodeProperties::KVynPivot* KVynNodeProperties::KVynPivots::Made() const {
    if (!mSets) mSets.reset(new KVynPivot[2]);
    return mSets.get();
}

void KVynNodeProperties::KVynPivots::Reset() {
    if (!mSets) return;
    mSets[0] = KVynPivot();
    mSets[1] = KVynPivot();
}

namespace {

template <class T>
inline void StoreValue(T& pStored, T const& pValue) {
    pStored = pValue;
}
// The fourth component is the stored one's.
inline void StoreValue(KgeTVector& pStored, KgeTVector const& pValue) {
    pStored.x = pValue.x;
    pStored.y = pValue.y;
    pStored.z = pValue.z;
}

template <class T>
inline T LoadValue(T const& pStored) {
    return pStored;
}
inline KgeTVector LoadValue(KgeTVector const& pStored) { return KgeTVector{pStored.x, pStored.y, pStored.z, 1.0}; }

// The properties a set lists before its dynamic ones: the static members
// and the two object lists.
#define KVYN_NODE_PROPERTY_COUNT(Type, Name) +1
int const kListedMembers = 0 KVYN_NODE_PROPERTIES(KVYN_NODE_PROPERTY_COUNT) + 2;
#undef KVYN_NODE_PROPERTY_COUNT

}  // namespace

KVynNodeProperties::KVynNodeProperties(KVynTakeNodeContainer* pContainer)
    : mTakeNodeContainer(pContainer), mNode(dynamic_cast<KVynNode*>(pContainer)) {
    // The listed members and the four made below.
    PropertyListReserve(kListedMembers + 4);

    // This set's handle, made once for all its properties.
    HdlKPlug const lSelf(this);
// Each site remembers the record its property ended on: the next node's
// property takes it at once.
#define KVYN_REGISTER(Name)                                                                                        \
    do {                                                                                                           \
        static KPropertyFactsMemo sMemo;                                                                           \
        RegisterStatic(Name, #Name, &KVynNodeProperties::Name##Get, &KVynNodeProperties::Name##Set, lSelf, sMemo); \
    } while (false)
    // Registration order: the stiffness members come before "AxisLen".
    KVYN_REGISTER(QuaternionInterpolate);
    KVYN_REGISTER(RotationOffset);
    KVYN_REGISTER(RotationPivot);
    KVYN_REGISTER(RotationPivotUpdateOffset);
    KVYN_REGISTER(ScalingOffset);
    KVYN_REGISTER(ScalingPivot);
    KVYN_REGISTER(ScalingPivotUpdateOffset);
    KVYN_REGISTER(TranslationActive);
    KVYN_REGISTER(TranslationMin);
    KVYN_REGISTER(TranslationMax);
    KVYN_REGISTER(TranslationMinX);
    KVYN_REGISTER(TranslationMinY);
    KVYN_REGISTER(TranslationMinZ);
    KVYN_REGISTER(TranslationMaxX);
    KVYN_REGISTER(TranslationMaxY);
    KVYN_REGISTER(TranslationMaxZ);
    KVYN_REGISTER(RotationOrder);
    KVYN_REGISTER(RotationSpaceForLimitOnly);
    KVYN_REGISTER(RotationStiffnessX);
    KVYN_REGISTER(RotationStiffnessY);
    KVYN_REGISTER(RotationStiffnessZ);
    KVYN_REGISTER(AxisLen);
    KVYN_REGISTER(PreRotation);
    KVYN_REGISTER(PostRotation);
    KVYN_REGISTER(RotationActive);
    KVYN_REGISTER(RotationMin);
    KVYN_REGISTER(RotationMax);
    KVYN_REGISTER(RotationMinX);
    KVYN_REGISTER(RotationMinY);
    KVYN_REGISTER(RotationMinZ);
    KVYN_REGISTER(RotationMaxX);
    KVYN_REGISTER(RotationMaxY);
    KVYN_REGISTER(RotationMaxZ);
    KVYN_REGISTER(InheritType);
    KVYN_REGISTER(ScalingActive);
    KVYN_REGISTER(ScalingMin);
    KVYN_REGISTER(ScalingMax);
    KVYN_REGISTER(ScalingMinX);
    KVYN_REGISTER(ScalingMinY);
    KVYN_REGISTER(ScalingMinZ);
    KVYN_REGISTER(ScalingMaxX);
    KVYN_REGISTER(ScalingMaxY);
    KVYN_REGISTER(ScalingMaxZ);
    KVYN_REGISTER(GeometricTranslation);
    KVYN_REGISTER(GeometricRotation);
    KVYN_REGISTER(GeometricScaling);

    static KPropertyFactsMemo sLookAtMemo;
    static KPropertyFactsMemo sUpVectorMemo;
    RegisterObjectList(LookAtProperty, "LookAtProperty", lSelf, sLookAtMemo);
    RegisterObjectList(UpVectorProperty, "UpVectorProperty", lSelf, sUpVectorMemo);

    // Set through the property so that the change is announced.
    bool lTrue = true;
    KVYN_REGISTER(Show);
    Show.SetData(&lTrue, 0, nullptr, nullptr);
    KVYN_REGISTER(NegativePercentShapeSupport);
    NegativePercentShapeSupport.SetData(&lTrue, 0, nullptr, nullptr);
#undef KVYN_REGISTER

    // The data types, each looked up once: the scaling and visibility ones
    // also tell which properties start at one.
    static char const* const kDynamicNames[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling", "Visibility"};
    KDataType* lDataTypes[4];
    for (int i = 0; i < 4; ++i) lDataTypes[i] = KDataTypeGet(kDynamicNames[i]);
    // The pending default take is made before the first of them.
    KVynTakeNodeContainer* const lContainer = dynamic_cast<KVynTakeNodeContainer*>(GetKVynObject());
    static KPropertyFactsMemo sDynamicMemos[4];
    for (int i = 0; i < 4; ++i)
        CreateDynamic(i, kDynamicNames[i], lDataTypes[i], lDataTypes[2], lDataTypes[3], lContainer, lSelf,
                      sDynamicMemos[i]);
}

KVynNodeProperties::~KVynNodeProperties() {}

template <class T>
void KVynNodeProperties::RegisterStatic(KPropertyTemplate<T>& pProperty, char const* pName,
                                        T (KVynNodeProperties::*pGetter)(), void (KVynNodeProperties::*pSetter)(T),
                                        HdlKPlug const& pSelf, KPropertyFactsMemo& pMemo) {
    PropertyAddToList(&pProperty);
    KProperty const* const lProperty = &pProperty;
    if (lProperty == &RotationPivotUpdateOffset || lProperty == &ScalingPivotUpdateOffset) {
        pProperty.ModifyPropertyFlag(kPropertyFlagNotSavable, true);
    }
    if (pProperty.SetUpFrom(pSelf, pMemo)) return;
    constexpr bool lEnum = std::is_enum<T>::value;
    // An enumeration's type is set only once its info is in place.
    pProperty.SetPropertyType(lEnum ? kPropertyTypeUnknown : KPropertyTypeCodeOf<T>());
    pProperty.SetPropertyInfo(pName, this, pGetter, pSetter);
    if (lEnum) {
        pProperty.SetPropertyType(kPropertyTypeEnum);
        KPropertyInfo::AsStringFunction lText = lProperty == &RotationOrder
                                                    ? static_cast<KPropertyInfo::AsStringFunction>(
                                                          &KVynNodeProperties::RotationOrderText)
                                                    : static_cast<KPropertyInfo::AsStringFunction>(
                                                          &KVynNodeProperties::InheritTypeText);
        pProperty.SetAsStringFunc(lText);
    }
    pMemo.Remember(*pProperty.GetPropertyInfo());
}

void KVynNodeProperties::RegisterObjectList(KPropertyObjectList& pList, char const* pName, HdlKPlug const& pSelf,
                                            KPropertyFactsMemo& pMemo) {
    PropertyAddToList(&pList);
    // The list flags Init sets come back with the remembered ones.
    bool const lRecalled = pList.SetUpFrom(pSelf, pMemo);
    if (!lRecalled) {
        pList.Init(nullptr);
        pList.SetPropertyInfo(pName, this, nullptr, nullptr);
    }
    pList.SetContentSpec(1, KVynNodeProperties::StaticClassId());
    // Targets connect to the list as sources; the list is nobody's source.
    uint32_t const lDirectionMask = KPlug::kDirectionSrc | KPlug::kDirectionDst | KPlug::kDirectionSrcOneWay;
    pList.SetPlugFlags((pList.GetPlugFlags() & ~lDirectionMask) | KPlug::kDirectionSrc);
    if (lRecalled) return;
    pList.SetPropertyType(kPropertyTypeObject);
    pMemo.Remember(*pList.GetPropertyInfo());
}

template <class T>
KProperty* KVynNodeProperties::CreateRemembered(HdlKPlug const& pSelf, KPropertyFactsMemo const& pMemo) {
    KPropertyTemplate<T>* lProperty = new KPropertyTemplate<T>;
    lProperty->SetUpFrom(pSelf, pMemo);
    PropertyAddToList(lProperty);
    return lProperty;
}

void KVynNodeProperties::CreateDynamic(int pIndex, char const* pName, KDataType* pDataType, KDataType* pScaling,
                                       KDataType* pVisibility, KVynTakeNodeContainer* pContainer,
                                       HdlKPlug const& pSelf, KPropertyFactsMemo& pMemo) {
    KDataType* const lDataType = pDataType;
    if (!lDataType) return;
    kPropertyType const lType = DataTypeToPropertyType(lDataType);
    // The remembered record serves while it is what the full way would
    // make: the same name, type and data type (the catalogue may have
    // changed). The name needs no check for uniqueness while the list holds
    // only what this constructor listed: the members' names and the
    // dynamic ones before, all unlike it. Nothing that could hear the
    // announcements the full way makes (name and range) can be registered
    // on a set still being made; the value's follow either way.
    KPropertyFacts const* const lFacts = pMemo.Get();
    bool const lFresh = GetPropertyCount() == kListedMembers + pIndex;
    KProperty* lProperty = nullptr;
    if (lFresh && lFacts && lFacts->mDataType == lDataType && lFacts->mType == lType && lFacts->mNameOwned &&
        strcmp(lFacts->mName, pName) == 0) {
        if (pContainer) pContainer->BuildDefaultTake();
        if (lType == kPropertyTypeVector3D)
            lProperty = CreateRemembered<KgeTVector>(pSelf, pMemo);
        else if (lType == kPropertyTypeDouble)
            lProperty = CreateRemembered<double>(pSelf, pMemo);
    }
    bool const lRemember = !lProperty;
    if (!lProperty) {
        lProperty = CreatePropertyFromType(pName, lType, lDataType, false, false, nullptr);
        if (!lProperty) return;
    }
    lProperty->GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagAnimatable, true);
    lProperty->ModifyPropertyFlag(kPropertyFlagAnimated, true);
    if (lRemember && lFresh && strcmp(lProperty->GetPropertyName(), pName) == 0)
        pMemo.Remember(*lProperty->GetPropertyInfo());
    if (lDataType == pScaling) {
        KPropertyVector3Buffer lOne = {{1.0, 1.0, 1.0}};
        lProperty->SetData(&lOne, 0, nullptr, nullptr);
    } else if (lDataType == pVisibility) {
        lProperty->SetDouble(1.0);
    }
}

void KVynNodeProperties::DefaultValueChanged(KVynUserProperty* pProperty) {
    if (mTakeNodeContainer) mTakeNodeContainer->PropertyDefaultValueChanged(pProperty);
}

KVynObject* KVynNodeProperties::GetKVynObject() { return mTakeNodeContainer; }

// Each value lives in its own property (which starts at the type's default:
// zero, false, or a zero vector with 1 as fourth component), so a node keeps
// one copy of it.
#define KVYN_NODE_PROPERTY_ACCESSORS(Type, Name)                                                 \
    void KVynNodeProperties::Name##Set(Type pValue) { StoreValue(Name.StoredValue(), pValue); } \
    Type KVynNodeProperties::Name##Get() { return LoadValue(Name.StoredValue()); }
KVYN_NODE_PROPERTIES(KVYN_NODE_PROPERTY_ACCESSORS)
#undef KVYN_NODE_PROPERTY_ACCESSORS

char const* KVynNodeProperties::RotationOrderAsString(ERotationOrder pOrder) {
    static char const* const sTexts[] = {"Euler XYZ", "Euler XZY", "Euler YZX", "Euler YXZ",
                                         "Euler ZXY", "Euler ZYX", "Spheric XYZ"};
    int const lIndex = static_cast<int>(pOrder);
    return lIndex >= 0 && lIndex < 7 ? sTexts[lIndex] : nullptr;
}

char const* KVynNodeProperties::InheritTypeAsString(ETransformInheritType pType) {
    static char const* const sTexts[] = {"RrSs", "RrSs", "Rrs"};
    int const lIndex = static_cast<int>(pType);
    return lIndex >= 0 && lIndex < 3 ? sTexts[lIndex] : nullptr;
}

char const* KVynNodeProperties::RotationOrderText(int pValue) {
    return RotationOrderAsString(static_cast<ERotationOrder>(pValue));
}

char const* KVynNodeProperties::InheritTypeText(int pValue) {
    return InheritTypeAsString(static_cast<ETransformInheritType>(pValue));
}

}  // namespace vynsdk_400
