// KVynNode: the scene node. A named object with one transform, a place in a
// parent/child hierarchy, an optional attribute that says what it is, two
// look-at targets, display settings, membership of one entity, links from
// characters and one take node per take. Almost all of its state lives in
// its property set; the hierarchy itself is the connections between
// property sets (a child's set is a source of its parent's).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/base/kerror.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/containers/kslotpool.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/math/kvynxmatrix.h"
#include "kernel/strings/kstring.h"
#include "kernel/strings/kstringlist.h"
#include "kernel/time/ktime.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynnodeproperties.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

class KVynCamera;
class KVynCameraSwitcher;
class KVynCharacter;
class KVynEntity;
class KVynGeometry;
class KVynLight;
class KVynMarker;
class KVynMesh;
class KVynNodeAttribute;
class KVynNull;
class KVynNurb;
class KVynOpticalReference;
class KVynPatch;
class KVynSdkManager;
class KVynSkeleton;
class KVynTakeNode;
class KVynUserProperty;

class KVynNode : public KVynTakeNodeContainer {
public:
    // Scenes hold nodes by the hundred thousand: they come from a slot pool
    // rather than one heap block apiece.
    KSLOTPOOL_CLASS_OPERATORS

    enum EPivotSet : int32_t { kSourcePivotSet = 0, kDestinationPivotSet = 1 };
    enum EPivotState : int32_t { kPivotActive = 0, kPivotReference = 1 };
    // 0 to 5; the native file writes 1 to 5 as letters and omits 0.
    enum EShadingMode : int32_t {
        eHardShading = 0,
        eWireFrame = 1,
        eFlatShading = 2,
        eLightShading = 3,
        eTextureShading = 4,
        eFullShading = 5
    };
    enum EMultiTakeMode : int32_t { eOneTake = 0, eMultiTake = 1 };

    enum EError {
        eTakeNodeError = 0,
        eNodeNameClash = 1,
        eMaterialNameClash = 2,
        eTextureNameClash = 3,
        eGoboNameClash = 4,
        eTargetNotChild = 5,
        eCyclicGraph = 6,
        eIndexOutOfRange = 7,
        eErrorCount
    };

    // A character or control set that refers to this node.
    struct KVynLinkToCharacter {
        KVynCharacter* mCharacter;
        int32_t mLinkType;  // 0 character, 1 control set, 2 effector, 3 effector auxiliary
        int32_t mNodeId;    // character node id (0, 1) or effector id (2, 3)
        int32_t mSubId;     // type 3: effector set index minus 1; else 0
        bool operator==(KVynLinkToCharacter const& pOther) const {
            return mCharacter == pOther.mCharacter && mLinkType == pOther.mLinkType && mNodeId == pOther.mNodeId &&
                   mSubId == pOther.mSubId;
        }
    };

    // Matrices of one take cached at one time.
    class KVynTRSCache {
    public:
        KVynTRSCache();
        // Hints to 0, both matrices invalid; the times stay.
        void Reset();

        int32_t mTHint;
        int32_t mRHint;
        int32_t mSHint;
        KTime mLocalTime;
        KTime mGlobalTime;
        bool mLocalValid;
        bool mGlobalValid;
        KVynXMatrix mLocalMatrix;
        KVynXMatrix mGlobalMatrix;
    };

    // A matrix with the stamp of the computation that produced it.
    class KVynState {
    public:
        KVynState();
        // Stamp 0xFFFFFFFF, and no stamp stored.
        void Reset();

        uint32_t mId;
        KVynXMatrix mMatrix;
        // True once an id has been stored. A reset state holds no stamp, so
        // a computation with any id, 0xFFFFFFFF included, still runs on it.
        bool mIdSet;
    };

    // Only the manager creates and destroys nodes. The name is stored as
    // given (the manager prefixes it).
    KVynNode(KVynSdkManager& pManager, char const* pName);
    ~KVynNode() override;

    // ---- Virtual operations
    // Destructs the property set (disconnecting parent, children and
    // targets). Safe to call more than once.
    void Destruct() override;
    ENameSpace GetNameSpace() const override { return kNameSpaceModel; }
    KVynPropertyHandler* GetPropertyHandler() override;
    // The 54 node properties in list order, then the attribute's.
    void FillPropertyList(void* pList) override;
    // The same list with the set's built-ins not made yet as their
    // stand-ins (KObject::GetPropertyEntry), for a reader that resolves
    // them against the set.
    void FillPropertyEntries(void* pList);
    KString GetTypeName() override;
    KStringList GetTypeFlags() override;
    void PropertyAdded(KVynUserProperty* pProperty) override;
    void PropertyRemoved(KVynUserProperty* pProperty) override;
    bool SetCurrentTakeNode(int pIndex) override;
    bool SetCurrentTakeNode(char const* pName) override;
    bool GetAnimationInterval(KTime& pStart, KTime& pStop) override;
    // "Transform" ("T", "R", "S") and "Visibility", the other animatable
    // properties' channels, then the attribute's.
    void AddChannels(KVynTakeNode* pTakeNode) override;

    // The class id that filters nodes among connections: the property set's.
    static int GetClassID();
    // The node of a node property set plug; null for any other plug.
    static KVynNode* FromPlug(KPlug* pPlug);

    // Transform properties and both pivot sets back to their defaults.
    void Reset();

    // ---- Hierarchy (connections of the property sets)
    KVynNode* GetParent() const;
    // Moves the child here (off its old parent). False, the child left
    // where it was, for null, for this node or an ancestor (cycle, error 6),
    // for a node of this node's entity that cannot be moved (error 6) and
    // when the subtree could not join the entity (name clash, 1 to 4).
    bool AddChild(KVynNode* pChild);
    // Returns the argument, child or not.
    KVynNode* RemoveChild(KVynNode* pChild);
    // Direct children; the argument is ignored.
    int GetChildCount(bool pRecursive = false) const;
    KVynNode* GetChild(int pIndex) const;
    // Depth-first, pre-order; the name gets the "Model::" prefix.
    KVynNode* FindChild(char const* pName, bool pRecursive = true, bool pInitialName = false) const;

    // ---- Targets (connections of "LookAtProperty" and "UpVectorProperty")
    void SetTarget(KVynNode* pTarget);
    KVynNode* GetTarget() const;
    void SetTargetUp(KVynNode* pNode);
    KVynNode* GetTargetUp() const;
    void SetPostTargetRotation(KVynVector4 pRotation);
    KVynVector4 GetPostTargetRotation() const { return mRare ? mRare->mPostTargetRotation : KVynVector4(); }
    void SetTargetUpVector(KVynVector4 pUp);
    KVynVector4 GetTargetUpVector() const { return mRare ? mRare->mTargetUpVector : KVynVector4(); }

    // ---- Display and take settings
    void SetShadingMode(EShadingMode pMode) { mShadingMode = static_cast<uint8_t>(pMode); }
    EShadingMode GetShadingMode() const { return static_cast<EShadingMode>(mShadingMode); }
    void SetMultiLayer(bool pMultiLayer) { mMultiLayer = pMultiLayer; }
    bool GetMultiLayer() const { return mMultiLayer; }
    void SetMultiTakeMode(EMultiTakeMode pMode) { mMultiTakeMode = static_cast<uint8_t>(pMode); }
    EMultiTakeMode GetMultiTakeMode() const { return static_cast<EMultiTakeMode>(mMultiTakeMode); }

    // ---- Attribute
    // Returns the previous attribute; null when the argument already was
    // the attribute. Takes the attribute off any other node first.
    KVynNodeAttribute* SetNodeAttribute(KVynNodeAttribute* pAttribute);
    KVynNodeAttribute* GetNodeAttribute() const { return mNodeAttribute; }
    KVynNull* GetNull() const;
    KVynMarker* GetMarker() const;
    KVynSkeleton* GetSkeleton() const;
    KVynGeometry* GetGeometry() const;
    KVynMesh* GetMesh() const;
    KVynNurb* GetNurb() const;
    KVynPatch* GetPatch() const;
    KVynCamera* GetCamera() const;
    KVynCameraSwitcher* GetCameraSwitcher() const;
    KVynLight* GetLight() const;
    KVynOpticalReference* GetOpticalReference() const;

    // ---- Entity
    KVynEntity* GetEntity() const { return mEntity; }
    // Moves the node and its subtree into the entity (out of any for null).
    // With pAsRoot the node becomes the entity's root, its content replaced.
    // False with a name-clash error (1 to 4), nothing moved, when the
    // subtree holds repeated names; leaving an entity never fails.
    bool SetEntity(KVynEntity* pEntity, bool pAsRoot);

    // ---- Character links
    int AddCharacterLink(KVynCharacter* pCharacter, int pLinkType, int pNodeId, int pSubId);
    int FindCharacterLink(KVynCharacter* pCharacter, int pLinkType, int pNodeId, int pSubId) const;
    int RemoveCharacterLink(KVynCharacter* pCharacter, int pLinkType, int pNodeId, int pSubId);
    // Drops every record of the character (a character going away calls it).
    int RemoveCharacterLinks(KVynCharacter* pCharacter);
    int GetCharacterLinkCount() const { return mRare ? static_cast<int>(mRare->mCharacterLinks.size()) : 0; }
    // False, nothing written, for an index out of range or a null argument.
    bool GetCharacterLink(int pIndex, KVynCharacter** pCharacter, int* pLinkType, int* pNodeId, int* pSubId) const;

    // ---- Child names recorded while reading a file
    void AddChildName(char const* pName);
    // Null for an index not below the count.
    char const* GetChildName(unsigned int pIndex) const;
    unsigned int GetChildNameCount() const {
        return mRare ? static_cast<unsigned int>(mRare->mChildNames.GetCount()) : 0u;
    }

    // ---- Errors
    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }
    static char const* GetErrorText(EError pError);

    // ---- Pivot sets (the set must be 0 or 1; any other value reads and
    // writes nothing, getters give the neutral values)
    void SetPivotState(EPivotSet pSet, EPivotState pState);
    void GetPivotState(EPivotSet pSet, EPivotState& pState) const;
    void SetRotationOrder(EPivotSet pSet, ERotationOrder pOrder);
    void GetRotationOrder(EPivotSet pSet, ERotationOrder& pOrder) const;
    void SetUseRotationSpaceForLimitOnly(EPivotSet pSet, bool pUse);
    bool GetUseRotationSpaceForLimitOnly(EPivotSet pSet) const;
    void SetRotationOffset(EPivotSet pSet, KVynVector4 pVector);
    KVynVector4 const& GetRotationOffset(EPivotSet pSet) const;
    void SetRotationPivot(EPivotSet pSet, KVynVector4 pVector);
    KVynVector4 const& GetRotationPivot(EPivotSet pSet) const;
    void SetRotationPivotUpdateOffset(EPivotSet pSet, KVynVector4 pVector);
    KVynVector4 const& GetRotationPivotUpdateOffset(EPivotSet pSet) const;
    void SetPreRotation(EPivotSet pSet, KVynVector4 pVector);
    KVynVector4 const& GetPreRotation(EPivotSet pSet) const;
    void SetPostRotation(EPivotSet pSet, KVynVector4 pVector);
    KVynVector4 const& GetPostRotation(EPivotSet pSet) const;
    void SetScalingOffset(EPivotSet pSet, KVynVector4 pVector);
    KVynVector4 const& GetScalingOffset(EPivotSet pSet) const;
    void SetScalingPivot(EPivotSet pSet, KVynVector4 pVector);
    KVynVector4 const& GetScalingPivot(EPivotSet pSet) const;
    void SetScalingPivotUpdateOffset(EPivotSet pSet, KVynVector4 pVector);
    KVynVector4 const& GetScalingPivotUpdateOffset(EPivotSet pSet) const;
    void SetGeometricTranslation(EPivotSet pSet, KVynVector4 pVector);
    KVynVector4 GetGeometricTranslation(EPivotSet pSet) const;
    void SetGeometricRotation(EPivotSet pSet, KVynVector4 pVector);
    KVynVector4 GetGeometricRotation(EPivotSet pSet) const;
    void SetGeometricScaling(EPivotSet pSet, KVynVector4 pVector);
    KVynVector4 GetGeometricScaling(EPivotSet pSet) const;
    // The set's record; null for a set other than 0 or 1. Makes the pair.
    KVynNodeProperties::KVynPivot* GetPivotSet(EPivotSet pSet) const;
    // The set as it reads now, without making the pair: while the pair is
    // not made, a shared fresh set in the node's pivot state, which does
    // not follow later writes and whose world-matrix fields are not the
    // node's.
    KVynNodeProperties::KVynPivot const& ReadPivotSet(EPivotSet pSet) const { return PivotOrFresh(pSet); }

    // ---- Per-node transform settings
    void SetUseQuaternionForInterpolation(bool pUse);
    bool GetUseQuaternionForInterpolation();
    void SetRotationStiffness(KVynVector4 pStiffness);
    KVynVector4 GetRotationStiffness() const;
    void SetTransformationInheritType(ETransformInheritType pType);
    void GetTransformationInheritType(ETransformInheritType& pType) const;

    // Source pivot set and limits from the properties (after reading), and
    // the properties from them (before writing).
    void UpdatePivotsAndLimitsFromProperties();
    void UpdatePropertiesFromPivotsAndLimits();

    // ---- Channels, published properties, defaults and visibility
    // Wraps every property of the set not wrapped yet in a user property.
    void PublishProperties();
    void SetDefaultT(KVynVector4 const& pT);
    KVynVector4& GetDefaultT(KVynVector4& pT);
    void SetDefaultR(KVynVector4 const& pR);
    KVynVector4& GetDefaultR(KVynVector4& pR);
    void SetDefaultS(KVynVector4 const& pS);
    KVynVector4& GetDefaultS(KVynVector4& pS);
    void SetDefaultVisibility(double pVisibility);
    double GetDefaultVisibility();
    // The value of the default take's visibility channel (1 without one),
    // read without building a pending default take.
    float GetDefaultTakeVisibility();
    void SetVisibility(bool pVisible);
    bool GetVisibility();

    // ---- Parts
    KVynNodeProperties* GetPropertySet() const { return mPropertySet; }
    // Made on first call.
    KVynNodeLimits& GetLimits() const;
    // Null while not made (they then read as fresh limits).
    KVynNodeLimits const* FindLimits() const { return mLimits.Find(const_cast<KVynNode*>(this)); }
    // The slot itself: readers write the few flags of most joints' limits
    // through it without making the whole object.
    KVynNodeLimitsSlot& GetLimitsSlot() { return mLimits; }

    // ---- Global matrix of a pivot set (cached per set; a miss or pForce
    // recomputes the whole tree from the root)
    KVynMatrix& GetGlobalMatrix(EPivotSet pSet, bool pForce = false);
    // Where the set's world matrix is cached (the set's record once the pair
    // is made, else a light cache of the node's, made now), and whether it
    // is valid; pSet must be 0 or 1.
    KVynMatrix& GlobalMatrixCache(EPivotSet pSet, bool*& pValid);
    bool IsGlobalMatrixCached(EPivotSet pSet) const;
    // This node and its subtree, top-down.
    void ComputeGlobalMatrix(EPivotSet pSet);
    KVynVector4 GetGlobalT(EPivotSet pSet, bool pForce = false);
    KVynVector4 GetGlobalR(EPivotSet pSet, bool pForce = false);
    KVynVector4 GetGlobalS(EPivotSet pSet, bool pForce = false);
    // Stateless: the output may be one of the inputs.
    static void ComputeGlobalMatrixVynStyle(KVynXMatrix& pGlobal, KVynXMatrix& pParentGlobal, KVynXMatrix& pLocal);
    static void ComputeLocalMatrixVynStyle(KVynXMatrix& pLocal, KVynXMatrix& pParentGlobal, KVynXMatrix& pGlobal);
    static void ComputeGlobalMatrixTolvaneStyle(KVynXMatrix& pGlobal, KVynXMatrix& pParentGlobal, KVynXMatrix& pLocal);
    static void ComputeLocalMatrixTolvaneStyle(KVynXMatrix& pLocal, KVynXMatrix& pParentGlobal, KVynXMatrix& pGlobal);

    // ---- Pivot animation conversion (animation moved to the target set)
    void ConvertPivotAnimation(EPivotSet pTargetSet, double pFrameRate, bool pKeyReduce = true);
    void ConvertPivotAnimationRecursive(EPivotSet pTargetSet, double pFrameRate, bool pKeyReduce = true);

    // ---- Take matrices (references into the node's caches)
    KVynXMatrix& GetLocalFromDefaultTake();
    KVynXMatrix& GetGlobalFromDefaultTake();
    KVynXMatrix& GetLocalFromCurrentTake(KTime pTime);
    KVynXMatrix& GetGlobalFromCurrentTake(KTime pTime);

    // ---- States
    void SetLocalState(KVynXMatrix const& pMatrix);
    KVynXMatrix& GetLocalState();
    void SetGlobalState(KVynXMatrix const& pMatrix);
    KVynXMatrix& GetGlobalState();
    void SetLocalStateId(unsigned int pId, bool pRecursive);
    unsigned int GetLocalStateId() const;
    void SetGlobalStateId(unsigned int pId, bool pRecursive);
    unsigned int GetGlobalStateId() const;
    void ComputeGlobalState(unsigned int pId, bool pRecursive);
    void ComputeLocalState(unsigned int pId, bool pRecursive);
    void SetLocalStateFromDefaultTake(bool pRecursive);
    void SetLocalStateFromCurrentTake(KTime pTime, bool pRecursive);
    void SetDefaultTakeFromLocalState(bool pRecursive);
    void SetCurrentTakeFromLocalState(KTime pTime, bool pRecursive);

    // ---- Copy, selection, animation interval
    KVynNode& operator=(KVynNode& pSource);
    void SetSelected(bool pSelected, bool pRecursive = false);
    bool GetSelected(bool pRecursive = false) const;
    bool GetAnimationIntervalRecursive(KTime& pStart, KTime& pStop);

    // ---- Raw caches and states (each made fresh on first call)
    KVynTRSCache& GetCurrentTakeCache() { return Made(Rare().mCurrentTakeCache); }
    KVynTRSCache& GetDefaultTakeCache() { return Made(Rare().mDefaultTakeCache); }
    KVynState& GetLocalStateRecord() { return Made(Rare().mLocalState); }
    KVynState& GetGlobalStateRecord() { return Made(Rare().mGlobalState); }

    // Back-face culling: 0 off, 1 counter-clockwise, 2 clockwise. Read and
    // written directly by the native reader and writers.
    int32_t mCullingType;

private:
    friend class KVynNodeProperties;
    friend class KVynNodeAttribute;
    friend class KVynEntity;
    friend class KVynSdkManager;  // a whole manager's teardown

    KVynNode(KVynNode const&) = delete;

    // The checks of a new child connection, without side effects: 0 when
    // the child may come, else the error id for this node. pMoving: the
    // child is first taken from its parent (AddChild), so sharing this
    // node's entity is allowed.
    int CheckNewChild(KVynNode* pChild, bool pMoving) const;
    // Whether pNode is this node or one of its ancestors; costs the
    // smaller of this node's depth and the other's subtree.
    bool IsSelfOrAncestor(KVynNode const* pNode) const;
    // Children from the connections, in connection order.
    void RebuildChildren() const;
    // The children's connections went unannounced: the list is made anew
    // from the connections when next asked for.
    void ChildrenDropped() {
        mChildren.clear();
        mChildrenHead = 0;
        mChildrenValid = false;
    }
    void ChildConnected(KVynNode* pChild, int pSrcIndex);
    void ChildDisconnected(KVynNode* pChild, int pSrcIndex);
    void ChildrenChanged() { mChildrenValid = false; }
    // Clears the slot each link record names in its character.
    void ClearCharacterSlots();
    // The subtree leaves its entity (nothing when the node has none).
    void LeaveEntity();
    // The cached "Lcl Translation", "Lcl Rotation", "Lcl Scaling" and
    // "Visibility" user properties; found by name when not cached.
    KVynUserProperty* GetTransformUserProperty(int pWhich);
    // The kernel property the cached wrapper reads, without making owed
    // wrappers; pFound tells whether there is a wrapper at all (it may be
    // unlinked). Given pHeld, a kernel property the set has not made is not
    // made for that: null, with pFound and *pHeld true (the set holds the
    // value, HeldTransform).
    KProperty* TransformKernelProperty(int pWhich, bool& pFound, bool* pHeld = nullptr);
    void SetDefaultTransform(int pWhich, KVynVector4 const& pValue);
    // A default transform vector as the wrapper reads it; unchanged when
    // there is none.
    KVynVector4& ReadDefault(int pWhich, KVynVector4& pVector);
    // The value of the set's "Visibility" as the property would read it,
    // without making it; 1 when the set has none.
    double SetVisibilityValue() const;
    // That value, given where FindTransform led (pMade null: held).
    double VisibilityOf(KProperty* pMade) const;
    // A new wrapper of one of those four names is cached unless one is.
    void NoteTransformUserProperty(KVynUserProperty* pProperty);
    // A new node's own wrappers are owed rather than made when that is
    // sure to come out the same; false when they must be made now.
    bool OweOwnProperties();
    static void PayOwnProperties(KVynObject& pObject, int32_t pCount, uint64_t pSerial);
    // Before a property leaves a set whose node owes its wrappers.
    static void PropertyLeavingSet(KObject& pObject);
    // Attribute kind and the multi-layer/multi-take rules.
    void ApplyAttributeModes();
    // The set as it reads, without making the pair: a fresh set when the
    // pair is not made or the set is not 0 or 1.
    KVynNodeProperties::KVynPivot const& PivotOrFresh(EPivotSet pSet) const;
    // The pair, made now if it is not: it takes over the pivot states and
    // the world matrices kept for it so far.
    KVynNodeProperties::KVynPivot* MadePivotSets() const;
    // Both sets fresh again, made or not.
    void ResetPivotSets();
    // Both take caches invalid (those made).
    void ResetTakeCaches();

    template <class T>
    static T& Made(std::unique_ptr<T>& pPart) {
        if (!pPart) pPart.reset(new T);
        return *pPart;
    }

    KVynNodeProperties* mPropertySet;
    KVynEntity* mEntity;
    KVynNodeAttribute* mNodeAttribute;
    // While the pivot pair is not made, most nodes' whole pivot story is
    // mUnmadePivotBits (bit n: set n active; bit n + 2: set n uses its
    // rotation space for limits only) and the world matrices
    // below, each made on its first computation: the source set's held by
    // the node itself (an import caches every node's), the destination
    // set's in the rare block. The caches outlive the pair's making (a
    // reference handed out stays valid) but are no longer read then.
    struct KVynWorldCache {
        KSLOTPOOL_CLASS_OPERATORS
        KVynMatrix mMatrix;
        bool mValid = false;
    };
    // What few nodes hold, made on first need: targets' rotations, child
    // names of a file, character slots; take caches, states and limits
    // (evaluation, writers, limit editing), the destination set's world
    // cache and the cached
    // transform wrappers. A node without it reads the defaults, and each
    // part not made reads as a fresh one.
    struct KVynNodeRare {
        KVynVector4 mPostTargetRotation;
        KVynVector4 mTargetUpVector;
        KArrayTemplate<KString*> mChildNames;
        std::vector<KVynLinkToCharacter> mCharacterLinks;
        std::unique_ptr<KVynTRSCache> mCurrentTakeCache;
        std::unique_ptr<KVynTRSCache> mDefaultTakeCache;
        std::unique_ptr<KVynState> mLocalState;
        std::unique_ptr<KVynState> mGlobalState;
        std::unique_ptr<KVynWorldCache> mDestinationWorldCache;
        KVynUserProperty* mTransformUserProperties[4] = {nullptr, nullptr, nullptr, nullptr};
        ~KVynNodeRare();
    };
    KVynNodeRare& Rare() const { return Made(mRare); }
    KVynState const* FoundLocalState() const { return mRare ? mRare->mLocalState.get() : nullptr; }
    KVynState const* FoundGlobalState() const { return mRare ? mRare->mGlobalState.get() : nullptr; }
    mutable std::unique_ptr<KVynNodeRare> mRare;
    mutable KVynNodeLimitsSlot mLimits;  // emptied first by the destructor
    // The source set's world cache while the pivot pair is not made.
    mutable std::unique_ptr<KVynWorldCache> mSourceWorldCache;
    // The set's world cache while the pair is not made; pMake: made now
    // when there is none (else null then). pSet must be 0 or 1.
    KVynWorldCache* WorldCacheOf(EPivotSet pSet, bool pMake) const;
    KError mError;

    // Children in connection order from mChildrenHead on (children that
    // left from the front leave a gap there rather than move the rest),
    // rebuilt from the connections when a change could not be followed in
    // place.
    mutable std::vector<KVynNode*> mChildren;
    mutable uint32_t mChildrenHead = 0;
    mutable uint8_t mUnmadePivotBits = 0;
    // EShadingMode and EMultiTakeMode, each held in a byte beside the
    // other small members.
    uint8_t mShadingMode;
    uint8_t mMultiTakeMode;
    // The flags share one byte.
    bool mMultiLayer : 1;
    bool mSelected : 1;
    mutable bool mChildrenValid : 1;
    // Set by the connection handler when a connected child could not join
    // this node's entity.
    bool mLastJoinFailed : 1;
    bool mDestructed : 1;
};

}  // namespace vynsdk_400
