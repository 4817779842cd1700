/*
 * Implements a property set whose static members, two object lists and four transform properties
 * are first only table entries and become property objects on demand. Until a property is made, a
 * static value is read from shared defaults or the set's own block, and a transform from fixed
 * starting values or a held block. Making a property copies the current value into it, and the
 * accessors then use the property. If the catalogue supplies other data types, the constructor
 * declares just the members and creates the four transforms at once. Slot numbers tie table, maker
 * and accessors together, so their orders must agree.
 */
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

// Offsets, pivots and rotations start at zero with a fourth component of 1, while the geometric
// scaling is one on each axis so that it scales nothing. Reset assigns objects built here, so
// these are also the values a reset returns to.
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

// Both sets are allocated together, so a non-null mSets has elements 0 and 1. mSets keeps
// ownership, and callers must not delete the result.
KVynNodeProperties::KVynPivot* KVynNodeProperties::KVynPivots::Made() const {
    if (!mSets) mSets.reset(new KVynPivot[2]);
    return mSets.get();
}

// Sets that were never made need no reset, since Made builds them with the same defaults. Existing
// ones are assigned in place, so pointers handed out by Made stay valid.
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
    // For vectors this overload is preferred to the template above. Writing (2, 3, 4, 0) over a
    // stored (0, 0, 0, 1) leaves (2, 3, 4, 1).
    pStored.x = pValue.x;
    pStored.y = pValue.y;
    pStored.z = pValue.z;
}

template <class T>
inline T LoadValue(T const& pStored) {
    return pStored;
}
// Readers get 1.0 as the fourth component whatever is stored, so a fourth component passed to a
// setter does not come back from the getter.
inline KgeTVector LoadValue(KgeTVector const& pStored) { return KgeTVector{pStored.x, pStored.y, pStored.z, 1.0}; }

// The index is not checked, so pWhich must be 0 to 3.
KDataType* TransformDataType(int pWhich) {
    static KDataType* const sTypes[4] = {&gKDataTypeLclTranslation, &gKDataTypeLclRotation, &gKDataTypeLclScaling,
                                         &gKDataTypeVisibility};
    return sTypes[pWhich];
}

// The properties a set lists before its dynamic ones: the static members
// and the two object lists.
#define KVYN_NODE_PROPERTY_COUNT(Type, Name) +1
// Each member in the list macro adds one, so the sum follows the list by itself; the 2 stands for
// the look-at and up-vector lists. CreateDynamic compares the property count with this to see
// whether the set is still as the constructor left it.
int const kListedMembers = 0 KVYN_NODE_PROPERTIES(KVYN_NODE_PROPERTY_COUNT) + 2;
#undef KVYN_NODE_PROPERTY_COUNT

}  // namespace

KSLOTPOOL_CLASS_OPERATORS_IMPLEMENT(KVynNodeProperties)
KSLOTPOOL_CLASS_OPERATORS_IMPLEMENT(KVynNodeHeldTransforms)

KVynNodeProperties::KVynNodeProperties(KVynTakeNodeContainer* pContainer)
    : mIsNode(dynamic_cast<KVynNode*>(pContainer) != nullptr), mTakeNodeContainer(pContainer) {
    // The defaults are a node's after its reset; a set of another owner
    // starts with a zero geometric scaling, as its stored copy always did.

    // This set's handle, made once for all its properties.
    HdlKPlug const lSelf(this);
    // The data types, each looked up once: the scaling and visibility ones
    // also tell which properties start at one.
    KDataType* lDataTypes[4];
    // Stays true only if all four lookups return the built-in type objects themselves. One
    // replaced or missing type is enough to send all four transforms down the second way below.
    bool lBuiltInTypes = true;
    for (int i = 0; i < 4; ++i) {
        lDataTypes[i] = KDataTypeGet(TransformName(i));
        lBuiltInTypes = lBuiltInTypes && lDataTypes[i] == TransformDataType(i);
    }
    // The pending default take is made before the first of them.
    KVynTakeNodeContainer* const lContainer = dynamic_cast<KVynTakeNodeContainer*>(GetKVynObject());
    // All slots, transforms included, are declared from the full table here. The declaration comes
    // before the geometric scaling is set because the setter looks its slot up first.
    if (lBuiltInTypes) {
        // Listed now, made when asked for.
        BuiltInPropertiesDeclare(Table());
        // Zero differs from the shared default of one, so while the property is unmade this call
        // gives the set its own value block.
        if (!mIsNode) GeometricScalingSet(KgeTVector{0.0, 0.0, 0.0, 1.0});
        if (lContainer) lContainer->BuildDefaultTake();
        return;
    }
    // Another catalogue: made at once, of the data types it names.
    BuiltInPropertiesDeclare(MembersTable());
    PropertyListReserve(4);
    if (!mIsNode) GeometricScalingSet(KgeTVector{0.0, 0.0, 0.0, 1.0});
    // Shared by all sets built this way: the first one can fill the four records, and later ones
    // reuse a record if it still matches their data type.
    static KPropertyFactsMemo sDynamicMemos[4];
    for (int i = 0; i < 4; ++i)
        CreateDynamic(i, TransformName(i), lDataTypes[i], lDataTypes[2], lDataTypes[3], lContainer, lSelf,
                      sDynamicMemos[i]);
}

// Holds one value for each static member, generated from the same list macro as the slots, so a
// new member gets its storage here without further edits. Members start at their type's default,
// and the constructor then overrides the three whose starting value is different.
struct KVynNodeProperties::Values {
#define KVYN_NODE_VALUE(Type, Name) Type Name = KPropertyValueTraits<Type>::Default();
    KVYN_NODE_PROPERTIES(KVYN_NODE_VALUE)
#undef KVYN_NODE_VALUE
    // A node's after its reset.
    Values() {
        GeometricScaling = KgeTVector{1.0, 1.0, 1.0, 1.0};
        Show = true;
        NegativePercentShapeSupport = true;
    }
};

// Runs the release in the destructor body, when the set's own members, such as the value blocks,
// have not been destroyed yet.
KVynNodeProperties::~KVynNodeProperties() { BuiltInPropertiesRelease(); }

// The static_cast is unchecked because the constructor already settled mIsNode with a
// dynamic_cast. The flag and mTakeNodeContainer must therefore keep describing the same object.
KVynNode* KVynNodeProperties::GetKVynNode() const {
    return mIsNode ? static_cast<KVynNode*>(mTakeNodeContainer) : nullptr;
}

// One constant block, built on first use and shared by every set that has no block of its own.
// Writers go through OwnValues instead.
KVynNodeProperties::Values const& KVynNodeProperties::DefaultValues() {
    static Values const sDefaults;
    return sDefaults;
}

// Copies the whole default block on the first write, so the members not being written keep reading
// the same values as before.
KVynNodeProperties::Values& KVynNodeProperties::OwnValues() {
    if (!mValues) mValues.reset(new Values(DefaultValues()));
    return *mValues;
}

template <class T>
KProperty* KVynNodeProperties::MakeStatic(KVynNodeProperties& pSet, int pSlot, char const* pName,
                                          T (KVynNodeProperties::*pGetter)(), void (KVynNodeProperties::*pSetter)(T),
                                          KPropertyFactsMemo& pMemo) {
    // Read the value before the property exists. At this point the getter still finds no made
    // property and answers from the set's block or the defaults; later it would read the new
    // property itself.
    T const lValue = (pSet.*pGetter)();
    KPropertyTemplate<T>* lProperty = new KPropertyTemplate<T>;
    // Applied before the branch, so the table's flag is set whether the record is recalled or
    // built. Among the static members only the two pivot update offsets carry one, which marks
    // them as not savable.
    lProperty->SetPropertyFlag(Table().Get(pSlot).mFlags);
    if (!lProperty->SetUpFrom(HdlKPlug(&pSet), pMemo)) {
        constexpr bool lEnum = std::is_enum<T>::value;
        // An enumeration's type is set only once its info is in place.
        lProperty->SetPropertyType(lEnum ? kPropertyTypeUnknown : KPropertyTypeCodeOf<T>());
        lProperty->SetPropertyInfo(pName, &pSet, pGetter, pSetter);
        // A slot other than the rotation order gets the inherit type's text function, so a third
        // enumeration would need its own case here.
        if (lEnum) {
            lProperty->SetPropertyType(kPropertyTypeEnum);
            lProperty->SetAsStringFunc(pSlot == kRotationOrderSlot ? static_cast<KPropertyInfo::AsStringFunction>(
                                                                         &KVynNodeProperties::RotationOrderText)
                                                                   : static_cast<KPropertyInfo::AsStringFunction>(
                                                                         &KVynNodeProperties::InheritTypeText));
        }
        // Remembered last, once type, info and text function are in place, so that the next set
        // making this slot can skip the steps above.
        pMemo.Remember(*lProperty->GetPropertyInfo());
    }
    // From here on the value lives in the property, as a member's did.
    lProperty->StoredValue() = lValue;
    return lProperty;
}

// The first list made for a slot goes through Init and SetPropertyInfo and leaves its record in
// the memo; later ones take that record. The content class and plug flags are set on both ways.
KProperty* KVynNodeProperties::MakeObjectList(KVynNodeProperties& pSet, char const* pName, KPropertyFactsMemo& pMemo) {
    KPropertyObjectList* lList = new KPropertyObjectList;
    // The list flags Init sets come back with the remembered ones.
    bool const lRecalled = lList->SetUpFrom(HdlKPlug(&pSet), pMemo);
    if (!lRecalled) {
        lList->Init(nullptr);
        lList->SetPropertyInfo(pName, &pSet, nullptr, nullptr);
    }
    lList->SetContentSpec(1, KVynNodeProperties::StaticClassId());
    // Targets connect to the list as sources; the list is nobody's source.
    uint32_t const lDirectionMask = KPlug::kDirectionSrc | KPlug::kDirectionDst | KPlug::kDirectionSrcOneWay;
    // The three direction bits are cleared before the one wanted is set, so no earlier direction
    // survives while the unrelated plug flags do.
    lList->SetPlugFlags((lList->GetPlugFlags() & ~lDirectionMask) | KPlug::kDirectionSrc);
    // The type is set before the record is kept, so a recalled list needs neither step.
    if (!lRecalled) {
        lList->SetPropertyType(kPropertyTypeObject);
        pMemo.Remember(*lList->GetPropertyInfo());
    }
    return lList;
}

// Maker function handed to both tables. The cast relies on pOwner being a KVynNodeProperties, and
// pSlot selects the memo as well as the kind of property.
KProperty* KVynNodeProperties::MakeSlot(KObject& pOwner, int pSlot) {
    KVynNodeProperties& lSet = static_cast<KVynNodeProperties&>(pOwner);
    // One memo for each slot, shared by all sets, so the full setup of a slot is normally done
    // once and not once per set.
    static KPropertyFactsMemo sMemos[kSlotCount];
    // The table's text: one name pointer whether the property is made or not.
    char const* const lName = Table().Get(pSlot).mName;
    switch (pSlot) {
#define KVYN_NODE_MAKE(Type, Name)                                                                                \
    case k##Name##Slot:                                                                                           \
        return MakeStatic<Type>(lSet, pSlot, lName, &KVynNodeProperties::Name##Get, &KVynNodeProperties::Name##Set, \
                                sMemos[pSlot]);
        KVYN_NODE_PROPERTIES(KVYN_NODE_MAKE)
#undef KVYN_NODE_MAKE
        case kLookAtPropertySlot:
        case kUpVectorPropertySlot: return MakeObjectList(lSet, lName, sMemos[pSlot]);
        case kLclTranslationSlot:
        case kLclRotationSlot:
        case kLclScalingSlot:
        // Turns the slot into a transform index from 0 to 3, with visibility last. This holds only
        // while the four transform slots are consecutive and in that order.
        case kVisibilitySlot: return MakeTransform(lSet, pSlot - kLclTranslationSlot);
        default: return nullptr;
    }
}

namespace {

template <class T>
constexpr kPropertyType SlotType() {
    // The branch not taken is discarded at compile time, so KPropertyGetType is never instantiated
    // for an enumeration. The result matches the type MakeStatic gives the made property.
    if constexpr (std::is_enum<T>::value) {
        return kPropertyTypeEnum;
    } else {
        return KPropertyGetType(static_cast<T*>(nullptr));
    }
}
template <class T>
constexpr int32_t SlotInfoFlags() {
    // Lets the entry of an unmade enumeration say that it has a text function, the counterpart of
    // the SetAsStringFunc call in MakeStatic.
    return std::is_enum<T>::value ? KPropertyInfo::kFlagAsStringFunc : 0;
}

// Equal as a stored value compares: a vector by its first three (a NaN
// always differs).
template <class T>
bool Differs(T const& pA, T const& pB) {
    return !(pA == pB);
}
// The fourth component is left out because StoreValue would not store it: a change there alone
// must not give the set a block of its own.
bool Differs(KgeTVector const& pA, KgeTVector const& pB) { return !(pA.x == pB.x) || !(pA.y == pB.y) || !(pA.z == pB.z); }

// Indexed like TransformDataType, kStartingTransforms and the transform slots. A change of order
// must be made in all of them together.
char const* const kTransformNames[4] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling", "Visibility"};

}  // namespace

// Describes every slot so that the set can list, read and write a property that has not been made.
// An entry's position is its slot number, and the accessors static_cast the property found at a
// slot to that member's type, so two swapped entries could lead to a cast to the wrong type.
KBuiltInProperty const* KVynNodeProperties::Entries() {
#define KVYN_NODE_ENTRY_FLAGGED(Name, Type, Flags)                                                               \
    {#Name,                                                                                                      \
     SlotType<Type>(),                                                                                           \
     static_cast<int32_t>(sizeof(KPropertyValueTraits<Type>::Buffer)),                                           \
     &KBuiltInGetSlot<KVynNodeProperties, Type, &KVynNodeProperties::Name##Get>,                                  \
     &KBuiltInSetSlot<KVynNodeProperties, Type, &KVynNodeProperties::Name##Set>,                                  \
     SlotInfoFlags<Type>(),                                                                                      \
     Flags}
#define KVYN_NODE_ENTRY(Name, Type) KVYN_NODE_ENTRY_FLAGGED(Name, Type, kPropertyFlagNone)
// Dynamic, animatable, its name its own, as the constructor's full way made
// it.
#define KVYN_NODE_TRANSFORM_ENTRY(Which, Type, Size)                                                          \
    {                                                                                                         \
        kTransformNames[Which], Type, static_cast<int32_t>(Size), &KVynNodeProperties::GetTransformEntry<Which>, \
            &KVynNodeProperties::SetTransformEntry<Which>,                                                    \
            KPropertyInfo::kFlagDynamic | KPropertyInfo::kFlagAnimatable | KPropertyInfo::kFlagNameOwned,      \
            kPropertyFlagAnimated                                                                             \
    }
// A list has no single value, hence the size of 0 and the null getter and setter.
#define KVYN_NODE_LIST_ENTRY(Name)                                                                              \
    {                                                                                                           \
        #Name, kPropertyTypeObject, 0, nullptr, nullptr, KPropertyInfo::kFlagList | KPropertyInfo::kFlagObjectList, \
            kPropertyFlagNone                                                                                   \
    }
    // In slot order (ESlot).
    static KBuiltInProperty const sEntries[kSlotCount] = {
        KVYN_NODE_ENTRY(QuaternionInterpolate, bool),
        KVYN_NODE_ENTRY(RotationOffset, KgeTVector),
        KVYN_NODE_ENTRY(RotationPivot, KgeTVector),
        KVYN_NODE_ENTRY_FLAGGED(RotationPivotUpdateOffset, KgeTVector, kPropertyFlagNotSavable),
        KVYN_NODE_ENTRY(ScalingOffset, KgeTVector),
        KVYN_NODE_ENTRY(ScalingPivot, KgeTVector),
        KVYN_NODE_ENTRY_FLAGGED(ScalingPivotUpdateOffset, KgeTVector, kPropertyFlagNotSavable),
        KVYN_NODE_ENTRY(TranslationActive, bool),
        KVYN_NODE_ENTRY(TranslationMin, KgeTVector),
        KVYN_NODE_ENTRY(TranslationMax, KgeTVector),
        KVYN_NODE_ENTRY(TranslationMinX, bool),
        KVYN_NODE_ENTRY(TranslationMinY, bool),
        KVYN_NODE_ENTRY(TranslationMinZ, bool),
        KVYN_NODE_ENTRY(TranslationMaxX, bool),
        KVYN_NODE_ENTRY(TranslationMaxY, bool),
        KVYN_NODE_ENTRY(TranslationMaxZ, bool),
        KVYN_NODE_ENTRY(RotationOrder, ERotationOrder),
        KVYN_NODE_ENTRY(RotationSpaceForLimitOnly, bool),
        KVYN_NODE_ENTRY(RotationStiffnessX, double),
        KVYN_NODE_ENTRY(RotationStiffnessY, double),
        KVYN_NODE_ENTRY(RotationStiffnessZ, double),
        KVYN_NODE_ENTRY(AxisLen, double),
        KVYN_NODE_ENTRY(PreRotation, KgeTVector),
        KVYN_NODE_ENTRY(PostRotation, KgeTVector),
        KVYN_NODE_ENTRY(RotationActive, bool),
        KVYN_NODE_ENTRY(RotationMin, KgeTVector),
        KVYN_NODE_ENTRY(RotationMax, KgeTVector),
        KVYN_NODE_ENTRY(RotationMinX, bool),
        KVYN_NODE_ENTRY(RotationMinY, bool),
        KVYN_NODE_ENTRY(RotationMinZ, bool),
        KVYN_NODE_ENTRY(RotationMaxX, bool),
        KVYN_NODE_ENTRY(RotationMaxY, bool),
        KVYN_NODE_ENTRY(RotationMaxZ, bool),
        KVYN_NODE_ENTRY(InheritType, ETransformInheritType),
        KVYN_NODE_ENTRY(ScalingActive, bool),
        KVYN_NODE_ENTRY(ScalingMin, KgeTVector),
        KVYN_NODE_ENTRY(ScalingMax, KgeTVector),
        KVYN_NODE_ENTRY(ScalingMinX, bool),
        KVYN_NODE_ENTRY(ScalingMinY, bool),
        KVYN_NODE_ENTRY(ScalingMinZ, bool),
        KVYN_NODE_ENTRY(ScalingMaxX, bool),
        KVYN_NODE_ENTRY(ScalingMaxY, bool),
        KVYN_NODE_ENTRY(ScalingMaxZ, bool),
        KVYN_NODE_ENTRY(GeometricTranslation, KgeTVector),
        KVYN_NODE_ENTRY(GeometricRotation, KgeTVector),
        KVYN_NODE_ENTRY(GeometricScaling, KgeTVector),
        KVYN_NODE_LIST_ENTRY(LookAtProperty),
        KVYN_NODE_LIST_ENTRY(UpVectorProperty),
        KVYN_NODE_ENTRY(Show, bool),
        KVYN_NODE_ENTRY(NegativePercentShapeSupport, bool),
        KVYN_NODE_TRANSFORM_ENTRY(0, kPropertyTypeVector3D, sizeof(KPropertyVector3Buffer)),
        KVYN_NODE_TRANSFORM_ENTRY(1, kPropertyTypeVector3D, sizeof(KPropertyVector3Buffer)),
        KVYN_NODE_TRANSFORM_ENTRY(2, kPropertyTypeVector3D, sizeof(KPropertyVector3Buffer)),
        KVYN_NODE_TRANSFORM_ENTRY(3, kPropertyTypeDouble, sizeof(double)),
    };
#undef KVYN_NODE_ENTRY
#undef KVYN_NODE_ENTRY_FLAGGED
#undef KVYN_NODE_LIST_ENTRY
#undef KVYN_NODE_TRANSFORM_ENTRY
    return sEntries;
}

// The full table, used when the catalogue has the built-in types. MakeStatic also takes its flags
// from here, whichever table the set declared.
KBuiltInProperties const& KVynNodeProperties::Table() {
    static KBuiltInProperties const sTable(Entries(), kSlotCount, &KVynNodeProperties::MakeSlot);
    return sTable;
}

// The same entries cut off before the transforms, which leaves the 48 static members and two
// lists. This works only while the transforms stand last in the table.
KBuiltInProperties const& KVynNodeProperties::MembersTable() {
    static KBuiltInProperties const sTable(Entries(), kLclTranslationSlot, &KVynNodeProperties::MakeSlot);
    return sTable;
}

// Returns a reference, so the list must exist and is asked for with GetBuiltInProperty. Use
// FindLookAtProperty to look without making it; the up-vector pair works alike.
KPropertyObjectList& KVynNodeProperties::LookAtProperty() {
    return *static_cast<KPropertyObjectList*>(GetBuiltInProperty(kLookAtPropertySlot));
}

KPropertyObjectList& KVynNodeProperties::UpVectorProperty() {
    return *static_cast<KPropertyObjectList*>(GetBuiltInProperty(kUpVectorPropertySlot));
}

// Null as long as the list has not been made, so callers must check the result.
KPropertyObjectList* KVynNodeProperties::FindLookAtProperty() const {
    return static_cast<KPropertyObjectList*>(FindBuiltInProperty(kLookAtPropertySlot));
}

KPropertyObjectList* KVynNodeProperties::FindUpVectorProperty() const {
    return static_cast<KPropertyObjectList*>(FindBuiltInProperty(kUpVectorPropertySlot));
}

KObject* KVynNodeProperties::LookAtPropertyGet(int pIndex) {
    // An unmade list can have no entries, so the answer is null and reading does not cause the
    // list to be made.
    KPropertyObjectList* lList = FindLookAtProperty();
    return lList ? lList->GetAt(pIndex) : nullptr;
}

KObject* KVynNodeProperties::UpVectorPropertyGet(int pIndex) {
    KPropertyObjectList* lList = FindUpVectorProperty();
    return lList ? lList->GetAt(pIndex) : nullptr;
}
template <class T>
KProperty* KVynNodeProperties::CreateRemembered(HdlKPlug const& pSelf, KPropertyFactsMemo const& pMemo) {
    KPropertyTemplate<T>* lProperty = new KPropertyTemplate<T>;
    // The caller has already checked the record, so the result is not tested. The property is
    // complete before it joins the list.
    lProperty->SetUpFrom(pSelf, pMemo);
    PropertyAddToList(lProperty);
    return lProperty;
}

// Creates one transform as a real property for the constructor's second way. It uses the
// remembered record if that fits and otherwise creates the property in full, then sets flags and
// starting value on either path.
void KVynNodeProperties::CreateDynamic(int pIndex, char const* pName, KDataType* pDataType, KDataType* pScaling,
                                       KDataType* pVisibility, KVynTakeNodeContainer* pContainer,
                                       HdlKPlug const& pSelf, KPropertyFactsMemo& pMemo) {
    KDataType* const lDataType = pDataType;
    // A data type the catalogue does not have means this transform is left out of the set.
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
    // True while the list holds just the members and the transforms before this one. With 50
    // listed members, index 2 expects 52 properties; if index 1 was skipped there are only 51, so
    // the full way runs and nothing is remembered.
    bool const lFresh = GetPropertyCount() == kListedMembers + pIndex;
    KProperty* lProperty = nullptr;
    if (lFresh && lFacts && lFacts->mDataType == lDataType && lFacts->mType == lType && lFacts->mNameOwned &&
        strcmp(lFacts->mName, pName) == 0) {
        if (pContainer) pContainer->BuildDefaultTake();
        // A record of another property type leaves lProperty null, and the creation below takes
        // over.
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
    // Set before the record is kept, so the remembered info is already animatable. The animated
    // flag belongs to the property itself and is set on each one.
    lProperty->GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagAnimatable, true);
    lProperty->ModifyPropertyFlag(kPropertyFlagAnimated, true);
    // A property that ended up with a different name must not become the record for later sets.
    if (lRemember && lFresh && strcmp(lProperty->GetPropertyName(), pName) == 0)
        pMemo.Remember(*lProperty->GetPropertyInfo());
    // Scaling starts at (1, 1, 1) and visibility at 1.0, the same values kStartingTransforms gives
    // unmade ones, so both ways of building a set agree.
    if (lDataType == pScaling) {
        KPropertyVector3Buffer lOne = {{1.0, 1.0, 1.0}};
        lProperty->SetData(&lOne, 0, nullptr, nullptr);
    } else if (lDataType == pVisibility) {
        lProperty->SetDouble(1.0);
    }
}

char const* KVynNodeProperties::TransformName(int pWhich) { return kTransformNames[pWhich]; }

KProperty* KVynNodeProperties::MakeTransform(KVynNodeProperties& pSet, int pWhich) {
    // One property set up the full way, owned by nobody (nothing hears its
    // steps), kept for its record: each one made for a set takes that
    // record at once, with nothing announced.
    auto lMakeModel = [](int pModel) -> KProperty* {
        KDataType* const lType = TransformDataType(pModel);
        KProperty* lModel = nullptr;
        if (pModel < 3)
            lModel = new KPropertyTemplate<KgeTVector>(nullptr, kTransformNames[pModel], lType);
        else
            lModel = new KPropertyTemplate<double>(nullptr, kTransformNames[pModel], lType);
        lModel->SetPropertyType(pModel < 3 ? kPropertyTypeVector3D : kPropertyTypeDouble);
        lModel->SetPropertyMinMax(0.0, 100.0);
        lModel->GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagAnimatable, true);
        return lModel;
    };
    // Built on the first call and then kept, one model for each transform. They come before the
    // memos are filled because the records are taken from them.
    static KProperty* const sModels[4] = {lMakeModel(0), lMakeModel(1), lMakeModel(2), lMakeModel(3)};
    static KPropertyFactsMemo sMemos[4];
    bool const lVector = pWhich < 3;
    KPropertyFactsMemo& lMemo = sMemos[pWhich];
    // Filled on the first request for this transform, after which the SetUpFrom calls below always
    // have a record to take.
    if (!lMemo.Get()) lMemo.Remember(*sModels[pWhich]->GetPropertyInfo());
    double lHeld[3];
    // Fetches the value the unmade property stood for, so making it does not change what is read.
    // It is then written straight into the stored value.
    pSet.HeldTransform(pWhich, lHeld);
    HdlKPlug const lSelf(&pSet);
    KProperty* lProperty = nullptr;
    if (lVector) {
        auto* lMade = new KPropertyTemplate<KgeTVector>;
        lMade->SetUpFrom(lSelf, lMemo);
        KgeTVector& lValue = lMade->StoredValue();
        lValue.x = lHeld[0];
        lValue.y = lHeld[1];
        lValue.z = lHeld[2];
        lProperty = lMade;
    } else {
        auto* lMade = new KPropertyTemplate<double>;
        lMade->SetUpFrom(lSelf, lMemo);
        lMade->StoredValue() = lHeld[0];
        lProperty = lMade;
    }
    lProperty->ModifyPropertyFlag(kPropertyFlagAnimated, true);
    return lProperty;
}

namespace {

// The transform values of a fresh set.
double const kStartingTransforms[4][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}, {1.0, 0.0, 0.0}};

}  // namespace

// Serves unmade transforms. MakeTransform copies these values into the property and nothing is
// written back, so once a property is made they no longer follow it.
void KVynNodeProperties::HeldTransform(int pWhich, double pValue[3]) const {
    double const* const lHeld = mTransforms ? mTransforms->m[pWhich] : kStartingTransforms[pWhich];
    for (int i = 0; i < 3; ++i) pValue[i] = lHeld[i];
}

void KVynNodeProperties::GetTransformSlot(KObject& pOwner, int pWhich, void* pBuffer) {
    double lHeld[3];
    static_cast<KVynNodeProperties&>(pOwner).HeldTransform(pWhich, lHeld);
    // The byte count equals the entry's size in the table, so pBuffer needs room for a vector
    // buffer for indices 0 to 2 and for one double for visibility.
    memcpy(pBuffer, lHeld, pWhich < 3 ? sizeof(KPropertyVector3Buffer) : sizeof(double));
}

void KVynNodeProperties::SetTransformSlot(KObject& pOwner, int pWhich, void const* pBuffer) {
    KVynNodeProperties& lSet = static_cast<KVynNodeProperties&>(pOwner);
    int const lCount = pWhich < 3 ? 3 : 1;
    double lValue[3];
    memcpy(lValue, pBuffer, sizeof(double) * static_cast<size_t>(lCount));
    double const* const lHeld = lSet.mTransforms ? lSet.mTransforms->m[pWhich] : kStartingTransforms[pWhich];
    bool lDiffers = false;
    // Written as "not equal", so a NaN counts as a difference and is stored.
    for (int i = 0; i < lCount; ++i) lDiffers = lDiffers || !(lValue[i] == lHeld[i]);
    // Writing what a fresh set already has costs no memory: scaling (1, 1, 1) returns here, while
    // (1, 2, 1) goes on to allocate. Once the block exists, each write is stored, even one back to
    // the starting value.
    if (!lSet.mTransforms && !lDiffers) return;
    if (!lSet.mTransforms) {
        lSet.mTransforms.reset(new KVynNodeHeldTransforms);
        // Copies all four rows, not just the one being written, so the other transforms keep their
        // starting values. The block must have the same 4 by 3 shape.
        memcpy(lSet.mTransforms->m, kStartingTransforms, sizeof kStartingTransforms);
    }
    double* const lOwn = lSet.mTransforms->m[pWhich];
    for (int i = 0; i < lCount; ++i) lOwn[i] = lValue[i];
}

// Returns the list index of the transform, negative if there is none, and sets pMade only if the
// entry there is a made property. It tries the expected place first and falls back to a search by
// name.
int KVynNodeProperties::FindTransform(int pWhich, KProperty*& pMade) const {
    pMade = nullptr;
    char const* const lName = kTransformNames[pWhich];
    // While the members stand first, held by no entry, none named so, the
    // four follow them: the first of the name is at its own place unless
    // one of the others before it is named so or the list moved.
    int const lAt = kLclTranslationSlot + pWhich;
    if (GetImplicitBuiltInCount() == kLclTranslationSlot && lAt < GetPropertyCount() && !IsMadeBuiltInNamed(lName)) {
        // Compares at most four names. For rotation, expected at 51, it looks at 50 and then 51;
        // an earlier match stops it short of lAt and no match carries it past, and both lead to
        // the full search.
        int i = kLclTranslationSlot;
        while (i <= lAt && strcmp(GetPropertyName(i), lName) != 0) ++i;
        if (i == lAt) {
            // A negative slot number means the entry is a made property and not a placeholder.
            if (GetUnmadeSlot(lAt) < 0) pMade = GetPropertyEntry(lAt);
            return lAt;
        }
    }
    int const lIndex = FindPropertyIndexByName(lName);
    if (lIndex >= 0 && GetUnmadeSlot(lIndex) < 0) pMade = GetPropertyEntry(lIndex);
    return lIndex;
}

// Returns false if the transform is absent or already made; the value has then not been written,
// and the caller has to set it on the property.
bool KVynNodeProperties::WriteHeldTransform(int pWhich, double const pValue[3]) {
    KProperty* lMade = nullptr;
    int const lIndex = FindTransform(pWhich, lMade);
    return WriteHeldTransformAt(pWhich, lIndex, pValue);
}

bool KVynNodeProperties::WriteHeldTransformAt(int pWhich, int pIndex, double const pValue[3]) {
    // The sign is tested before the index is used. The slot must also be this very transform, so a
    // stale index cannot send the value to another property.
    if (pIndex < 0 || GetUnmadeSlot(pIndex) != kLclTranslationSlot + pWhich) return false;
    if (pWhich < 3) {
        KPropertyVector3Buffer lValue = {{pValue[0], pValue[1], pValue[2]}};
        // Goes through the set's built-in write for the slot and not directly to mTransforms, so
        // the table's setter decides whether a block is needed.
        return BuiltInSetData(kLclTranslationSlot + pWhich, &lValue, static_cast<int>(sizeof lValue));
    }
    double lValue = pValue[0];
    return BuiltInSetData(kVisibilitySlot, &lValue, static_cast<int>(sizeof lValue));
}

// A set without a container has nobody to tell, so the change is dropped.
void KVynNodeProperties::DefaultValueChanged(KVynUserProperty* pProperty) {
    if (mTakeNodeContainer) mTakeNodeContainer->PropertyDefaultValueChanged(pProperty);
}

// The constructor calls this too, and there this class's version runs even if a derived class
// overrides it. mTakeNodeContainer must be set by then, which the initialiser list ensures.
KVynObject* KVynNodeProperties::GetKVynObject() { return mTakeNodeContainer; }

// A made property holds its value (its stored copy, as a member's was);
// until then the set's block does, made only once a value differs from a
// fresh node's.
#define KVYN_NODE_PROPERTY_ACCESSORS(Type, Name)                                                      \
    void KVynNodeProperties::Name##Set(Type pValue) {                                                 \
        if (auto* lMade = static_cast<KPropertyTemplate<Type>*>(FindBuiltInProperty(k##Name##Slot))) \
            StoreValue(lMade->StoredValue(), pValue);                                                 \
        else if (mValues || Differs(DefaultValues().Name, pValue))                                    \
            StoreValue(OwnValues().Name, pValue);                                                     \
    }                                                                                                 \
    Type KVynNodeProperties::Name##Get() {                                                            \
        if (auto* lMade = static_cast<KPropertyTemplate<Type>*>(FindBuiltInProperty(k##Name##Slot))) \
            return LoadValue(lMade->StoredValue());                                                   \
        return LoadValue((mValues ? *mValues : DefaultValues()).Name);                               \
    }
// Expands to a setter and getter for each static member. On a fresh set ShowSet(true) equals the
// default and stores nothing, while ShowSet(false) creates the block; from then on each write is
// stored, even ShowSet(true).
KVYN_NODE_PROPERTIES(KVYN_NODE_PROPERTY_ACCESSORS)
#undef KVYN_NODE_PROPERTY_ACCESSORS

char const* KVynNodeProperties::RotationOrderAsString(ERotationOrder pOrder) {
    static char const* const sTexts[] = {"Euler XYZ", "Euler XZY", "Euler YZX", "Euler YXZ",
                                         "Euler ZXY", "Euler ZYX", "Spheric XYZ"};
    int const lIndex = static_cast<int>(pOrder);
    // The bound 7 must equal the number of texts above. Other values give null, which callers have
    // to handle.
    return lIndex >= 0 && lIndex < 7 ? sTexts[lIndex] : nullptr;
}

char const* KVynNodeProperties::InheritTypeAsString(ETransformInheritType pType) {
    static char const* const sTexts[] = {"RrSs", "RrSs", "Rrs"};
    int const lIndex = static_cast<int>(pType);
    return lIndex >= 0 && lIndex < 3 ? sTexts[lIndex] : nullptr;
}

// Text functions on a property info take a plain int, so this one and InheritTypeText only convert
// the value and pass it to the typed version.
char const* KVynNodeProperties::RotationOrderText(int pValue) {
    return RotationOrderAsString(static_cast<ERotationOrder>(pValue));
}

char const* KVynNodeProperties::InheritTypeText(int pValue) {
    return InheritTypeAsString(static_cast<ETransformInheritType>(pValue));
}

}  // namespace vynsdk_400
