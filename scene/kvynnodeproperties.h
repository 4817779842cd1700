// KVynNodeProperties: a node's property set. Every transform setting of the
// node is a named, typed property here, under the names the native file
// stores, so readers, writers, take nodes and user properties reach them by
// name. It also holds the node's two pivot sets, and it is the plug through
// which nodes connect into a hierarchy (a child's set is a source of its
// parent's).
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/containers/kslotpool.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/math/kvynvector4.h"
#include "object/kbuiltinproperties.h"
#include "object/kpropertyobjectlist.h"
#include "object/kpropertytemplate.h"
#include "scene/kvynpropertyhandler.h"

namespace vynsdk_400 {

class KVynTakeNodeContainer;
class KVynNode;

enum ERotationOrder : int32_t {
    kEulerXYZ = 0,
    kEulerXZY = 1,
    kEulerYZX = 2,
    kEulerYXZ = 3,
    kEulerZXY = 4,
    kEulerZYX = 5,
    kSphericXYZ = 6
};

// Stored and copied; no computation reads it.
enum ETransformInheritType : int32_t { kInheritRrSs = 0, kInheritRSrs = 1, kInheritRrs = 2 };

// True when any of the four components differs (a NaN always differs).
bool operator!=(KgeTVector const& pA, KVynVector4 const& pB);

// The static properties in declaration order (which is also the order of the
// accessor pairs): type, name.
#define KVYN_NODE_PROPERTIES(X)                 \
    X(bool, QuaternionInterpolate)              \
    X(KgeTVector, RotationOffset)               \
    X(KgeTVector, RotationPivot)                \
    X(KgeTVector, RotationPivotUpdateOffset)    \
    X(KgeTVector, ScalingOffset)                \
    X(KgeTVector, ScalingPivot)                 \
    X(KgeTVector, ScalingPivotUpdateOffset)     \
    X(bool, TranslationActive)                  \
    X(KgeTVector, TranslationMin)               \
    X(KgeTVector, TranslationMax)               \
    X(bool, TranslationMinX)                    \
    X(bool, TranslationMinY)                    \
    X(bool, TranslationMinZ)                    \
    X(bool, TranslationMaxX)                    \
    X(bool, TranslationMaxY)                    \
    X(bool, TranslationMaxZ)                    \
    X(ERotationOrder, RotationOrder)            \
    X(bool, RotationSpaceForLimitOnly)          \
    X(double, AxisLen)                          \
    X(KgeTVector, PreRotation)                  \
    X(KgeTVector, PostRotation)                 \
    X(bool, RotationActive)                     \
    X(KgeTVector, RotationMin)                  \
    X(KgeTVector, RotationMax)                  \
    X(double, RotationStiffnessX)               \
    X(double, RotationStiffnessY)               \
    X(double, RotationStiffnessZ)               \
    X(bool, RotationMinX)                       \
    X(bool, RotationMinY)                       \
    X(bool, RotationMinZ)                       \
    X(bool, RotationMaxX)                       \
    X(bool, RotationMaxY)                       \
    X(bool, RotationMaxZ)                       \
    X(ETransformInheritType, InheritType)       \
    X(bool, ScalingActive)                      \
    X(KgeTVector, ScalingMin)                   \
    X(KgeTVector, ScalingMax)                   \
    X(bool, ScalingMinX)                        \
    X(bool, ScalingMinY)                        \
    X(bool, ScalingMinZ)                        \
    X(bool, ScalingMaxX)                        \
    X(bool, ScalingMaxY)                        \
    X(bool, ScalingMaxZ)                        \
    X(KgeTVector, GeometricTranslation)         \
    X(KgeTVector, GeometricRotation)            \
    X(KgeTVector, GeometricScaling)             \
    X(bool, Show)                               \
    X(bool, NegativePercentShapeSupport)

// The four transform values a property set holds while their properties
// are not made; one a placed node, from a slot pool as the nodes.
struct KVynNodeHeldTransforms {
    KSLOTPOOL_CLASS_OPERATORS
    double m[4][3];
};

class KVynNodeProperties : public KVynPropertyHandler {
    KCLASSID_DECLARE(KVynNodeProperties)

    // Whether the container is a node; first, so that it takes the room
    // the base leaves at its end.
    bool mIsNode;

public:
    // One a node: from a slot pool, as the nodes.
    KSLOTPOOL_CLASS_OPERATORS

    // One pivot set of a node; which set is which is the node's business.
    class KVynPivot {
    public:
        KVynPivot();

        KVynVector4 mRotationOffset;
        KVynVector4 mRotationPivot;
        KVynVector4 mRotationPivotUpdateOffset;
        KVynVector4 mPreRotation;   // Euler degrees
        KVynVector4 mPostRotation;  // Euler degrees
        KVynVector4 mScalingOffset;
        KVynVector4 mScalingPivot;
        KVynVector4 mScalingPivotUpdateOffset;
        KVynVector4 mGeometricTranslation;
        KVynVector4 mGeometricRotation;  // Euler degrees
        KVynVector4 mGeometricScaling;
        ERotationOrder mRotationOrder;
        bool mRotationSpaceForLimitOnly;
        KVynMatrix mGlobalMatrix;
        bool mGlobalMatrixValid;
        int32_t mPivotState;  // KVynNode::EPivotState; 1, reference, when new
    };

    // pContainer (the node) is kept, not owned.
    explicit KVynNodeProperties(KVynTakeNodeContainer* pContainer);
    ~KVynNodeProperties() override;

    using KObject::Is;

    // Brings the owner's default take in step with the changed default.
    void DefaultValueChanged(KVynUserProperty* pProperty) override;
    KVynObject* GetKVynObject() override;
    KVynTakeNodeContainer* GetTakeNodeContainer() const { return mTakeNodeContainer; }
    // The node whose set this is; null when the owner is not a node.
    KVynNode* GetKVynNode() const;

    // Connection handler: refuses a new child that would make a cycle,
    // give a node a second parent inside one entity or could not join the
    // entity; a connected child joins this node's entity, a disconnected
    // one leaves it, and a child connected from elsewhere is taken off its
    // old parent first. Target lists never change membership.
    bool PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex, KPlug* pOther,
                    kConnectionType pType, KPlug* pThird) override;

    // Silent accessors: they read and write the stored value without any
    // notification. Vector setters keep the stored fourth component; vector
    // getters answer 1 in it.
#define KVYN_NODE_PROPERTY_ACCESSORS(Type, Name) \
    virtual void Name##Set(Type pValue);         \
    virtual Type Name##Get();
    KVYN_NODE_PROPERTIES(KVYN_NODE_PROPERTY_ACCESSORS)
#undef KVYN_NODE_PROPERTY_ACCESSORS

    // Target and up-vector node lists.
    void LookAtPropertySet(int pIndex, KObject* pObject) { LookAtProperty().SetAt(pIndex, pObject); }
    KObject* LookAtPropertyGet(int pIndex);
    void UpVectorPropertySet(int pIndex, KObject* pObject) { UpVectorProperty().SetAt(pIndex, pObject); }
    KObject* UpVectorPropertyGet(int pIndex);

    // Null for a value without a text.
    static char const* RotationOrderAsString(ERotationOrder pOrder);
    static char const* InheritTypeAsString(ETransformInheritType pType);

    // ---- The built-in properties: listed first, in this order, and made
    // only when asked for (kbuiltinproperties.h). Name() is the handle of
    // the one of that name.
    // In the order the list holds them (the stiffness members before
    // "AxisLen", the two lists before "Show").
    enum ESlot : int {
        kQuaternionInterpolateSlot, kRotationOffsetSlot, kRotationPivotSlot, kRotationPivotUpdateOffsetSlot,
        kScalingOffsetSlot, kScalingPivotSlot, kScalingPivotUpdateOffsetSlot, kTranslationActiveSlot,
        kTranslationMinSlot, kTranslationMaxSlot, kTranslationMinXSlot, kTranslationMinYSlot, kTranslationMinZSlot,
        kTranslationMaxXSlot, kTranslationMaxYSlot, kTranslationMaxZSlot, kRotationOrderSlot,
        kRotationSpaceForLimitOnlySlot, kRotationStiffnessXSlot, kRotationStiffnessYSlot, kRotationStiffnessZSlot,
        kAxisLenSlot, kPreRotationSlot, kPostRotationSlot, kRotationActiveSlot, kRotationMinSlot, kRotationMaxSlot,
        kRotationMinXSlot, kRotationMinYSlot, kRotationMinZSlot, kRotationMaxXSlot, kRotationMaxYSlot,
        kRotationMaxZSlot, kInheritTypeSlot, kScalingActiveSlot, kScalingMinSlot, kScalingMaxSlot,
        kScalingMinXSlot, kScalingMinYSlot, kScalingMinZSlot, kScalingMaxXSlot, kScalingMaxYSlot, kScalingMaxZSlot,
        kGeometricTranslationSlot, kGeometricRotationSlot, kGeometricScalingSlot, kLookAtPropertySlot,
        kUpVectorPropertySlot, kShowSlot, kNegativePercentShapeSupportSlot,
        // The four transform properties, dynamic, after the members.
        kLclTranslationSlot, kLclRotationSlot, kLclScalingSlot, kVisibilitySlot, kSlotCount
    };
#define KVYN_NODE_PROPERTY_HANDLE(Type, Name) \
    KBuiltInPropertyRef<Type> Name() { return KBuiltInPropertyRef<Type>(*this, k##Name##Slot); }
    KVYN_NODE_PROPERTIES(KVYN_NODE_PROPERTY_HANDLE)
#undef KVYN_NODE_PROPERTY_HANDLE
    // The lists, made when asked for; Find... reads without making.
    KPropertyObjectList& LookAtProperty();
    KPropertyObjectList& UpVectorProperty();
    KPropertyObjectList* FindLookAtProperty() const;
    KPropertyObjectList* FindUpVectorProperty() const;

    // ---- The transform properties: "Lcl Translation", "Lcl Rotation",
    // "Lcl Scaling" (vectors) and "Visibility" (a number), pWhich 0 to 3:
    // dynamic, animatable and animated, listed after the members, scaling
    // and visibility starting at one. Made only when asked for; until then
    // the set holds the value (nothing while it is the starting one).
    static char const* TransformName(int pWhich);
    // Where FindPropertyByName(TransformName(pWhich)) leads, without making
    // anything: the entry's index, -1 when no entry has the name; pMade is
    // the property when it is made, null while the set holds the value.
    int FindTransform(int pWhich, KProperty*& pMade) const;
    // The value the set holds for it while not made (three components; a
    // number in the first).
    void HeldTransform(int pWhich, double pValue[3]) const;
    // While not made, the value written as the property's SetData would
    // write it (the property is made for that only when anything could
    // hear); false, nothing written, once it is made or gone.
    bool WriteHeldTransform(int pWhich, double const pValue[3]);
    // The same at the index FindTransform gave.
    bool WriteHeldTransformAt(int pWhich, int pIndex, double const pValue[3]);

    // The two pivot sets, indexed by KVynNode::EPivotSet (0 source, 1
    // destination). Most nodes never leave the fresh sets, so the pair is
    // made on first reach through [] or iteration, both sets fresh then;
    // Find reads without making it. The sets never move once made.
    class KVynPivots {
    public:
        KVynPivot& operator[](int pSet) { return Made()[pSet]; }
        KVynPivot const& operator[](int pSet) const { return Made()[pSet]; }
        KVynPivot* begin() { return Made(); }
        KVynPivot* end() { return Made() + 2; }
        KVynPivot const* begin() const { return Made(); }
        KVynPivot const* end() const { return Made() + 2; }
        // Null while the pair is not made.
        KVynPivot* Find(int pSet) { return mSets ? &mSets[pSet] : nullptr; }
        KVynPivot const* Find(int pSet) const { return mSets ? &mSets[pSet] : nullptr; }
        // Both sets fresh again (nothing to do while not made).
        void Reset();

    private:
        KVynPivot* Made() const;
        mutable std::unique_ptr<KVynPivot[]> mSets;
    };
    KVynPivots mPivots;

private:
    KVynNodeProperties(KVynNodeProperties const&) = delete;
    KVynNodeProperties& operator=(KVynNodeProperties const&) = delete;

    // The text functions in the form the property info calls them.
    char const* RotationOrderText(int pValue);
    char const* InheritTypeText(int pValue);

    // The values that differ from a fresh node's, all of them once one does;
    // a made property keeps its own value instead (its stored copy).
    struct Values;
    static Values const& DefaultValues();
    Values& OwnValues();
    friend struct KVynNodePropertiesAccess;

    // Each slot keeps a memo of where its property's set-up ended: the
    // property made for another node takes that record at once.
    template <class T>
    static KProperty* MakeStatic(KVynNodeProperties& pSet, int pSlot, char const* pName,
                                 T (KVynNodeProperties::*pGetter)(), void (KVynNodeProperties::*pSetter)(T),
                                 KPropertyFactsMemo& pMemo);
    static KProperty* MakeObjectList(KVynNodeProperties& pSet, char const* pName, KPropertyFactsMemo& pMemo);
    static KProperty* MakeSlot(KObject& pOwner, int pSlot);
    static KProperty* MakeTransform(KVynNodeProperties& pSet, int pWhich);
    static void GetTransformSlot(KObject& pOwner, int pWhich, void* pBuffer);
    static void SetTransformSlot(KObject& pOwner, int pWhich, void const* pBuffer);
    template <int Which>
    static void GetTransformEntry(KObject& pOwner, void* pBuffer) {
        GetTransformSlot(pOwner, Which, pBuffer);
    }
    template <int Which>
    static void SetTransformEntry(KObject& pOwner, void const* pBuffer) {
        SetTransformSlot(pOwner, Which, pBuffer);
    }
    // Every slot; and the members only, for a catalogue without the
    // transform properties' data types (they are then made at once, as
    // they can be).
    static KBuiltInProperty const* Entries();
    static KBuiltInProperties const& Table();
    static KBuiltInProperties const& MembersTable();
    // The pIndex-th dynamic property, of the data type pName names (none
    // is made without one); pScaling and pVisibility are the data types
    // that start at one, pContainer the container whose pending default
    // take is made first.
    void CreateDynamic(int pIndex, char const* pName, KDataType* pDataType, KDataType* pScaling,
                       KDataType* pVisibility, KVynTakeNodeContainer* pContainer, HdlKPlug const& pSelf,
                       KPropertyFactsMemo& pMemo);
    // A fresh dynamic property owned and listed here, described by the
    // remembered record.
    template <class T>
    KProperty* CreateRemembered(HdlKPlug const& pSelf, KPropertyFactsMemo const& pMemo);

    KVynTakeNodeContainer* mTakeNodeContainer;
    std::unique_ptr<Values> mValues;  // null while every value is a fresh node's
    // The transform properties' values while not made, apart from the
    // members' (a node placed by a file sets only these); null while all
    // four hold their starting values.
    std::unique_ptr<KVynNodeHeldTransforms> mTransforms;
};

}  // namespace vynsdk_400
