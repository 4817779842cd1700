// Curve node: one named, typed animation channel. A node may own a curve and
// any number of children ("T" with "X", "Y", "Z"), a chain of layer nodes
// (each a structural copy of the base node, sorted by layer id), a counted
// time-warp node, and a template and data node it merely refers to.
//
// A tree evaluates to a flat list of doubles: the node's own curve first,
// then its children depth first. Every operation that writes or consumes
// such a list returns the position after its values.
//
// Channel lists (bool*): entry 0 selects the node's own curve, entry i
// child i, which receives the list from entry i on. A null list selects
// every channel at every depth.
//
// Layer types: 0 and 1 additive, 2 Euler rotation, 3 multiplicative,
// 4 quaternion rotation.
//
// Time-warp ownership: every curve node that holds a warp counts once in the
// warp's reference count; the time-warp set (see kfcurveglobal.h) counts
// nothing. When the last curve node lets go, the warp is destroyed unless
// the installed set still lists it: then whoever installed the set owns it
// and hands it back with KFCurveNodeReleaseTimeWarp once it leaves the set.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "kernel/containers/kslotpool.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenodevalues.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kgemath.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"

class KDataType;
class KProperty;
class KVyn;
class IData;
class KFCurveNode;
class KFCurveNodeCandidateState;

// Node event bits.
enum {
    KFCURVENODEEVENT_NONE = 0,
    KFCURVENODEEVENT_SELECTION = 1,  // visibility changed
    KFCURVENODEEVENT_DESTROY = 2,
    KFCURVENODEEVENT_FCURVE = 4,  // a curve attached or replaced
    KFCURVENODEEVENT_TIMEWARP = 8,
    KFCURVENODEEVENT_CTRLCURVE = 16,  // layer chain or use-quaternion changed
    KFCURVENODEEVENT_DATAUPDATED = 32
};

// Flag word bits.
enum {
    KFCURVENODE_IO_TYPE = 0x01,
    KFCURVENODE_VISIBLE = 0x02,
    KFCURVENODE_CONTAINER = 0x08,
    KFCURVENODE_TAKE = 0x10,
    KFCURVENODE_EXPENDED = 0x20,
    KFCURVENODE_MULTILAYER = 0x40,
    KFCURVENODE_NEW_FLAGS = KFCURVENODE_EXPENDED | KFCURVENODE_MULTILAYER
};

// Layer types.
enum {
    KFCL_NOLAYER = 0,
    KFCL_ADD = 1,
    KFCL_EULER_XYZ = 2,
    KFCL_MULT = 3,
    KFCL_QUAT = 4
};

struct KFCurveNodeEvent {
    KFCurveNodeEvent() : mEventType(0), mEventCount(0), mData(nullptr) {}
    void Clear() {
        mEventType = 0;
        mEventCount = 0;
        mData = nullptr;
    }
    void Add(int pWhat) {
        mEventType |= pWhat;
        ++mEventCount;
    }
    int32_t mEventType;
    int32_t mEventCount;
    void* mData;
};

typedef void (*kFCurveNodeCallback)(KFCurveNode* pNode, KFCurveNodeEvent* pEvent, void* pObject);

// Callback record of a node, made by the first registration.
struct KFCurveNodeCallback {
    KFCurveNodeEvent mEvent;
    std::vector<kFCurveNodeCallback> mCallbackFunctions;
    std::vector<void*> mCallbackObjects;
    bool mCallbackEnable = true;
    // Deliveries in progress; a callback that destroys the node or changes
    // the lists is noticed through it.
    struct Delivery {
        bool mAlive;
        bool mChanged;
        Delivery* mOuter;
    };
    Delivery* mDelivery = nullptr;
};

class KFCurveNode {
public:
    // Shared name record of every node describing the same channel.
    //
    // Names every scene repeats ("T", "X", "Transform", ...) start out in
    // process-wide records that are never changed nor freed; a node trades
    // its one for a record of its own before anything could tell the two
    // apart: before its names or property change, and before the record is
    // handed out or shared with another node.
    struct NameInfo {
        KString mName;
        KString mTimeWarpName;
        KDataType* mDataType;
        KProperty* mProperty;
        int32_t mHolderCount;
        bool mCommon;

        NameInfo(char const* pName, char const* pTimeWarpName, KDataType* pType)
            : mName(pName ? pName : ""), mTimeWarpName(pTimeWarpName ? pTimeWarpName : ""), mDataType(pType),
              mProperty(nullptr), mHolderCount(1), mCommon(false) {}
        void Hold() {
            if (!mCommon) ++mHolderCount;
        }
        // Deletes the record when no holder is left.
        void Release() {
            if (!mCommon && --mHolderCount <= 0) delete this;
        }
    };

    // Nodes nested deeper than this are not read from files.
    static constexpr int kMaxReadDepth = 64;

    KFCurveNode(char const* pName, char const* pTimeWarpName, KDataType* pDataType, int pLayerType = KFCL_NOLAYER,
                int pLayerID = 0);
    // Template form: shares pTemplate's names, takes its layer type, rotation
    // order, use-quaternion flag and candidate fields; layer id 0.
    explicit KFCurveNode(KFCurveNode* pTemplate);
    virtual ~KFCurveNode();
    KFCurveNode(KFCurveNode const&) = delete;
    KFCurveNode& operator=(KFCurveNode const&) = delete;

    // Deletes the node; the argument is ignored.
    void Destroy(int pLocal = 0);

    // Nodes live in a shared slot pool (see kernel/containers/kslotpool.h).
    KSLOTPOOL_CLASS_OPERATORS

    // ---------------------------------------------------------- copies
    KFCurveNode* CloneTemplate(bool pShareNames = false, bool pCopyCurves = false, bool pEmptyCurves = false,
                               int pLayerID = -1);
    KFCurveNode* Clone(bool pShareNames = false);

    // ---------------------------------------------------------- names, types
    char const* GetName() const;
    char const* GetTimeWarpName() const;
    void SetTimeWarpName(char const* pName);
    // "" without a data type.
    char const* GetTypeName() const;
    KDataType* GetDataType() const;
    KProperty* GetProperty() const;
    void SetProperty(KProperty* pProperty);
    // The node's own record (see NameInfo).
    NameInfo* GetNameInfo() const;
    // Holds the given record. Null gives the node a fresh record of its own
    // with the same names and type, so a node never lives without one.
    void SetNameInfo(NameInfo* pNameInfo);

    // ---------------------------------------------------------- children
    virtual void Clear();
    virtual int Add(KFCurveNode* pNode);
    // As Add, at pIndex (clamped to the children); the index it went to.
    int InsertAt(int pIndex, KFCurveNode* pNode);
    virtual void Remove(int pIndex);
    virtual void Delete(int pIndex);
    virtual int GetCount() const;
    virtual KFCurveNode* Get(int pIndex) const;
    virtual bool IsChild(KFCurveNode* pNode, bool pRecursive = false) const;
    virtual int Find(char const* pName) const;
    virtual int Find(KFCurveNode* pNode) const;
    virtual void SetParent(KFCurveNode* pParent) { mParent = pParent; }
    virtual KFCurveNode* GetParent() const { return mParent; }
    virtual KFCurveNode* Find(KDataType* pDataType) const;
    virtual int SortedAdd(KFCurveNode* pNode);

    // Takes the node out of the list when it is a child, then destroys it.
    void Delete(KFCurveNode* pNode);

    // ---------------------------------------------------------- find family
    KFCurveNode* FindRecursive(KDataType* pDataType) const;
    // Segments separated by "/"; "T", "R" and "S" also match the Lcl data
    // types. The path is never modified.
    KFCurveNode* FindRecursive(char const* pPath) const;
    KFCurveNode* FindOrCreate(char const* pName, bool pCreateCurve = true);

    // ---------------------------------------------------------- time warp, template, data node
    void TimeWarpSet(KFCurveNode* pTimeWarp);
    KFCurveNode* TimeWarpGet() const { return mLinks ? mLinks->mTimeWarp : nullptr; }
    void TemplateSet(KFCurveNode* pTemplate);
    KFCurveNode* TemplateGet() const { return mLinks ? mLinks->mTemplate : nullptr; }
    void DataNodeSet(KFCurveNode* pDataNode, bool pRecursive = true);
    // The end of the data-node chain; a chain that loops ends at the last
    // node before the loop closes.
    KFCurveNode* DataNodeGet();

    // ---------------------------------------------------------- layers
    KFCurveNode* LayerGet() const { return mLayer; }
    void LayerSet(KFCurveNode* pLayer, bool pDestroyOld = false);
    KFCurveNode* LayerGet(int pLayerID);
    KFCurveNode* GetLayerNode(int pLayerID);
    int GetCorrectLayerID(int pLayerID) const;
    KFCurveNode* GetCorrectLayer(int pLayerID, bool pCreate = false);
    KFCurveNode* GetPreviousLayer(int pLayerID);
    KFCurveNode* LayerCreate(int pLayerID, bool pDestroyOld = false);
    void CreateLayerAt(int pLayerID);
    KFCurveNode* RemoveLayer(int pLayerID, bool pDestroy = true);
    KFCurveNode* ObjectLayerGet() const { return mObjectLayer; }
    void ObjectLayerSet(KFCurveNode* pNode) { mObjectLayer = pNode; }
    int GetLayerType() const { return mLayerType; }
    void SetLayerType(int pLayerType, KFCurveNode* pObjectLayer = nullptr);
    int GetLayerID() const { return mLayerID; }
    void SetLayerID(int pLayerID) { mLayerID = pLayerID; }
    void SetMultiLayer(bool pMultiLayer);
    unsigned int IsMultiLayer() const { return mFlags & KFCURVENODE_MULTILAYER; }
    // Writes the layer type's zero values; returns the position after them.
    double* GetZeroValues(double* pValues) const;
    // Holders besides the owner (time-warp and layer nodes).
    int GetReferenceCount() const { return mReferenceCount; }
    void IncReferenceCount() { ++mReferenceCount; }
    void DecReferenceCount() { --mReferenceCount; }

    // ---------------------------------------------------------- other state
    void SetUseQuaternion(bool pUseQuaternion);
    bool GetUseQuaternion() const { return mUseQuaternion; }
    void CandidateClear(int pLayerID = 0, bool pAllLayers = true);
    void CandidateClearSubLayers();
    void SetRotationOrder(int pOrder);
    int GetRotationOrder() const { return mRotationOrder; }
    void SetVisibility(bool pVisible, bool pRecursive = false, bool pLayers = false);
    unsigned int GetVisibility() const { return mFlags & KFCURVENODE_VISIBLE; }
    bool IsEditable() const;
    float* GetColor();
    void SetColor(float* pColor);
    void SetSelected(bool pSelected, int pChildIndex = -1, bool pLayers = false);
    void UserLockAdd();
    void UserLockRemove();
    bool IsUserLocked() const { return mUserLock != 0; }
    int GetUserLock() const { return mUserLock; }

    // ---------------------------------------------------------- curve slot
    KFCurve* FCurveGet() const { return mFCurve; }
    // Null and nothing done when the curve is already the node's; else the
    // old curve when it was kept.
    KFCurve* FCurveSet(KFCurve* pCurve, bool pDestroyOldCurve = false);
    void FCurveReplace(KFCurve* pCurve);
    void CreateFCurve();
    bool FCurveCreated() const;

    // ---------------------------------------------------------- flags
    unsigned int GetFlags() const { return mFlags; }
    void SetFlags(unsigned int pFlags) { mFlags = pFlags; }
    unsigned int GetIOType() const { return mFlags & KFCURVENODE_IO_TYPE; }
    void SetIOType(int pType) { SetFlagBit(KFCURVENODE_IO_TYPE, pType & KFCURVENODE_IO_TYPE); }
    unsigned int GetContainerType() const { return mFlags & KFCURVENODE_CONTAINER; }
    void SetContainerType(int pType) { SetFlagBit(KFCURVENODE_CONTAINER, pType & KFCURVENODE_CONTAINER); }
    unsigned int GetTakeType() const { return mFlags & KFCURVENODE_TAKE; }
    void SetTakeType(int pType) { SetFlagBit(KFCURVENODE_TAKE, pType & KFCURVENODE_TAKE); }
    unsigned int IsExpended() const { return mFlags & KFCURVENODE_EXPENDED; }
    void SetExpended(bool pExpended) { SetFlagBit(KFCURVENODE_EXPENDED, pExpended); }

    // ---------------------------------------------------------- evaluation
    // Number of values GeneralEvaluate writes for this node.
    int GetValueCount() const;
    double* Evaluate(double* pValue, KTime pTime, int* pLast = nullptr);
    double* GeneralEvaluate(double* pValue, KTime pTime, int* pLast = nullptr, bool pCandidate = false);
    double* CandidateEvaluate(double* pValue, KTime pTime, int* pLast = nullptr);
    double* RotationNodeEvaluate(double* pValue, KTime pTime, int* pLast = nullptr, bool pCandidate = false);
    double* EvaluateSpecificLayer(double* pValue, KTime pTime, int pLayerID, int* pLast = nullptr);
    double* CandidateEvaluateSpecificLayer(double* pValue, KTime pTime, int pLayerID, int* pLast = nullptr);
    void EvaluateCurvesExceptLayerRecursiveAdd(double* pValue, KTime pTime, int pExceptLayerID,
                                               int* pLast = nullptr);
    void EvaluateCurvesExceptLayerRecursiveMult(double* pValue, KTime pTime, int pExceptLayerID,
                                                int* pLast = nullptr);
    void EvaluateCurvesBeforeLayerRecursiveEulerXYZ(KgeRMatrix& pBefore, KTime pTime, int pLayerID,
                                                    int* pLast = nullptr);
    void EvaluateCurvesAfterLayerRecursiveEulerXYZ(KgeRMatrix& pAfter, KTime pTime, int pLayerID,
                                                   int* pLast = nullptr);
    void EvaluateCurvesBeforeLayerRecursiveQuat(KgeQuaternion& pBefore, KTime pTime, int pLayerID,
                                                int* pLast = nullptr);
    void EvaluateCurvesAfterLayerRecursiveQuat(KgeQuaternion& pAfter, KTime pTime, int pLayerID,
                                               int* pLast = nullptr);
    bool GetTransformCurves(KFCurve** pT, KFCurve** pR, KFCurve** pS);

    // ---------------------------------------------------------- keys and values
    double* KeyAdd(KTime pTime, double* pValue);
    double* KeyAppend(KTime pTime, double* pValue, bool pCheckForContinuousRotation = false);
    double* GetValue(double* pValue) const;
    double* SetValue(double* pValue);
    int KeyGetCount(bool pLayers = false) const;
    int KeyGetCountOnChild(int pChildIndex) const;
    bool KeyGetFirst(KFCurveKey*& pKey, bool pLayers = false);
    bool KeyGetLast(KFCurveKey*& pKey, bool pLayers = false);
    // 0 no selected curve has a key there, 1 some, 2 all (or none tested).
    int IsKey(KTime& pTime, int* pLast = nullptr, bool* pSelectedChannels = nullptr, double pKeyIndexTolerance = 0.0);
    bool DeleteKey(KTime& pTime, bool* pSelectedChannels = nullptr, double pKeyIndexTolerance = 0.0);
    KTime GetPrevKeyTime(KTime pTime, bool* pSelectedChannels = nullptr);
    KTime GetNextKeyTime(KTime pTime, bool* pSelectedChannels = nullptr);

    // ---------------------------------------------------------- time spans
    bool GetAnimationIntervalRecursive(KTime& pStart, KTime& pStop);
    bool GetAnimationInterval(KTime& pStart, KTime& pStop);
    bool GetTimeSpan(KTime& pStart, KTime& pStop);

    // ---------------------------------------------------------- extrapolation
    bool SetPreExtrapolation(unsigned int pMode, bool pRespectUserLock = false);
    bool SetPreExtrapolationCount(unsigned int pCount, bool pRespectUserLock = false);
    bool SetPostExtrapolation(unsigned int pMode, bool pRespectUserLock = false);
    bool SetPostExtrapolationCount(unsigned int pCount, bool pRespectUserLock = false);

    // ---------------------------------------------------------- copies and ranges
    void CopyFrom(KFCurveNode* pSource, bool pTransferCurve = false);
    void SingleLayerCopyFrom(KFCurveNode* pSource, bool pTransferCurve = false);
    void LayerCopyFromRecursive(KFCurveNode* pSource, bool pTransferCurve = false);
    KFCurveNode* InsertOrCopyLayer(int pLayerID, KFCurveNode* pSource);
    KFCurveNode* SingleLayerCopy(KTime pStart, KTime pStop);
    KFCurveNode* Copy(KTime pStart = KTime(KTime::kMinusInfinite), KTime pStop = KTime(KTime::kInfinite));
    bool Delete(KTime pStart, KTime pStop);
    void Replace(KFCurveNode* pSource, KTime pStart = KTime(KTime::kMinusInfinite),
                 KTime pStop = KTime(KTime::kInfinite), bool pUseExactGivenSpan = false,
                 bool pKeyStartEndOnNoKey = false);
    void ReplaceForQuaternion(KFCurveNode* pSource, KTime pStart, KTime pStop, double pScaleStart,
                              double pScaleStop, bool pUseExactGivenSpan = false, bool pKeyStartEndOnNoKey = false);

    // ---------------------------------------------------------- Euler continuity
    bool GetContinuousOffset(double* pOffset, double* pFrom, double* pTo) const;
    void GetContinuousRotation(double* pResult, double* pCurrentValues, KTime pCurrentTime);

    // ---------------------------------------------------------- update ids
    int GetUpdateId() const;
    int GetValuesUpdateId() const;
    int GetNodeUpdateId() const { return mUpdateId; }

    // ---------------------------------------------------------- callbacks
    void CallbackRegister(kFCurveNodeCallback pCallback, void* pObject);
    void CallbackUnregister(kFCurveNodeCallback pCallback, void* pObject);
    void CallbackEnable(bool pEnable);
    bool CallbackIsEnable() const;
    void CallbackClear();
    void CallbackAddEvent(int pWhat);
    void DataUpdated(IData* pData);

    // ---------------------------------------------------------- candidates
    bool IsCandidate() const { return mTotalCandidateMethod == 2; }
    // Grows the total candidate buffer to at least pCount values (never
    // below four); returns it.
    double* CandidateTotalValueReserve(int pCount);
    int CandidateTotalValueCount() const { return (int)mCandidateTotalValue.size(); }

    // ---------------------------------------------------------- candidate values and keys
    // (kfcurvenodecandidate.cpp) Values follow the evaluation layout: the own
    // curve's value first, then the children's. A quaternion node (layer
    // type 4) takes, stores and returns its candidate as XYZ Euler angles in
    // degrees, as it evaluates; its layers hold quaternion components.
    // Total candidate on a base node; returns the position after the values
    // consumed (nothing on a layer node).
    double* CandidateSet(KTime pTime, double* pValue, int pLayerID = 0, int pChildIndex = -1);
    double* CandidateSetSpecificLayer(KTime pTime, double* pValue, int pLayerID = 0);
    double* CandidateGet(double* pValue, int pLayerID = 0) const;
    // All stored total values (at least four) and the stored time.
    double* CandidateGetTotalCandidate(double* pValue, KTime& pTime) const;
    double* CandidateGetWithTime(double* pValue, KTime& pTime);
    // Null, with the zero values written, when the layer does not exist.
    double* CandidateGetSpecificLayer(double* pValue, KTime& pTime, int pLayerID = 0);
    void FromTotalCandidateToSpecificCandidate(int pLayerID);
    // The values layer pLayerID must take at the (curve-local) time so that
    // the composition of all layers gives pCandidateValue. For a quaternion
    // node both arrays hold quaternions.
    double* ComputeCandidateForLayer(double* pDestLayerValue, double* pCandidateValue, KTime pTime, int pLayerID,
                                     int* pLast = nullptr);
    // Keys the candidate on one layer; true when the curves were keyed.
    bool CandidateKey(int* pLast = nullptr, int pLayerID = 0, bool* pChannels = nullptr, bool pKeyZero = false,
                      int pInterpolation = KFCURVE_INTERPOLATION_CUBIC, int pTangeantMode = KFCURVE_TANGEANT_USER,
                      bool pBreak = false, bool pOverrideKeyType = false, KTime pTime = KTime(KTime::kInfinite),
                      double pTolerance = 0.0);
    bool CandidateKeySpecificLayer(int* pLast = nullptr, int pLayerID = 0, bool* pChannels = nullptr,
                                   int pInterpolation = KFCURVE_INTERPOLATION_CUBIC,
                                   int pTangeantMode = KFCURVE_TANGEANT_USER, bool pBreak = false,
                                   bool pOverrideKeyType = false, KTime pTime = KTime(KTime::kInfinite),
                                   double pTolerance = 0.0);
    void GetCandidateState(KFCurveNodeCandidateState& pState) const;
    void SetCandidateState(KFCurveNodeCandidateState const& pState);

    // ---------------------------------------------------------- native file
    bool VynStore(KVyn* pVyn, bool pOnlyDefaults = false, bool pReplaceLclTRSName = false,
                  bool pSkipTimeWarpName = false, char const* pFieldName = "Channel", bool pColor = true,
                  bool pIsVersion5 = false);
    bool VynRetrieve(KVyn* pVyn, bool pOnlyDefaults = false, bool pCreateIfNotFound = true, bool pColor = true);
    bool VynInternalRetrieve(KVyn* pVyn, bool pOnlyDefaults = false, bool pCreateIfNotFound = true,
                             bool pColor = true);

    // ---------------------------------------------------------- data
    NameInfo* mNameInfo;
    uint32_t mFlags;
    int32_t mReferenceCount;
    // The child list: one pointer while empty, then a block of three places
    // (a vector's X, Y and Z), growing geometrically.
    class Children {
    public:
        Children() : mBlock(nullptr) {}
        ~Children() { std::free(mBlock); }
        Children(Children const&) = delete;
        Children& operator=(Children const&) = delete;
        int GetCount() const { return mBlock ? static_cast<int>(mBlock->mCount) : 0; }
        bool ValidateIndex(int pIndex) const { return pIndex >= 0 && pIndex < GetCount(); }
        KFCurveNode*& operator[](int pIndex) const { return mBlock->Entries()[pIndex]; }
        // The index used (clamped to the count), or -1 when out of memory.
        int InsertAt(int pIndex, KFCurveNode* pNode);
        int Add(KFCurveNode* pNode) { return InsertAt(GetCount(), pNode); }
        void RemoveAt(int pIndex);
        int Find(KFCurveNode* pNode) const;
        void Clear() {
            std::free(mBlock);
            mBlock = nullptr;
        }

    private:
        struct Block {
            uint32_t mCount;
            uint32_t mRoom;
            KFCurveNode** Entries() { return reinterpret_cast<KFCurveNode**>(this + 1); }
        };
        static_assert(sizeof(Block) % alignof(KFCurveNode*) == 0, "entries follow the header aligned");
        Block* mBlock;
    };
    Children mNodes;
    KFCurve* mFCurve;
    KFCurveNode* mLayer;
    KFCurveNode* mObjectLayer;
    KFCurveNode* mParent;
    int32_t mLayerType;
    int32_t mLayerID;
    int32_t mUpdateId;
    int32_t mRotationOrder;
    int32_t mSpecificCandidateMethod;
    int32_t mTotalCandidateMethod;
    // At least four values, and one per child (plus the own value) once a
    // candidate of a wider node is recorded.
    KFCurveNodeValues mCandidateTotalValue;
    KTime mCandidateTotalTime;
    KFCurveNodeCallback* mCallback;
    // The warp, template and data node, made with the first of them: most
    // nodes have none.
    struct Links {
        KFCurveNode* mTimeWarp = nullptr;
        KFCurveNode* mTemplate = nullptr;
        KFCurveNode* mDataNode = nullptr;
    };
    Links* mLinks;
    int32_t mUserLock;
    bool mUseQuaternion;

protected:
    void SetFlagBit(uint32_t pBit, bool pOn) { mFlags = pOn ? (mFlags | pBit) : (mFlags & ~pBit); }
    // The record, made the node's own first when it is a common one.
    NameInfo* OwnNameInfo();
    Links& MadeLinks() {
        if (!mLinks) mLinks = new Links;
        return *mLinks;
    }
    KFCurveNode* DataNodeOf() const { return mLinks ? mLinks->mDataNode : nullptr; }
    // Emits a node event when a callback record exists.
    void NodeEvent(int pWhat) {
        if (mCallback) CallbackAddEvent(pWhat);
    }
    // Lets go of a counted layer or warp node: destroyed when no holder is
    // left (a warp still listed in the time-warp set is kept).
    static void ReleaseLayer(KFCurveNode* pNode);
    static void ReleaseTimeWarp(KFCurveNode* pNode);
    // Destroys a whole tree without deep recursion.
    static void DestroyTree(KFCurveNode* pNode);
    // GeneralEvaluate without the time warp, for an already warped time.
    double* EvaluateWarped(double* pValue, KTime pTime, int* pLast, bool pCandidate);
    bool IsKeyRecursive(KTime& pTime, int& pTested, int& pMatched, int* pLast, bool* pSelectedChannels,
                        double pKeyIndexTolerance);
    bool DeleteKeyRecursive(KTime& pTime, bool* pSelectedChannels, double pKeyIndexTolerance);
    void CallbackFree();
    // Candidate helpers (kfcurvenodecandidate.cpp); the time is already
    // curve-local, so no time warp is applied again.
    double* CandidateSetSpecificLayerLocal(KTime pTime, double* pValue, int pLayerID);
    double* CandidateSetOnCurves(KTime pTime, double* pValue);

    friend void KFCurveNodeReleaseTimeWarp(KFCurveNode* pTimeWarp);
};

KFCurveNode* KFCurveNodeCreate(char const* pName, KDataType* pDataType = nullptr, int pLayerType = KFCL_NOLAYER,
                               int pLayerID = 0);
KFCurveNode* KFCurveNodeCreate(char const* pName, char const* pTimeWarpName, char const* pDataTypeName,
                               int pLayerType = KFCL_NOLAYER, int pLayerID = 0);
KFCurveNode* KFCurveNodeCreate(KFCurveNode* pTemplateCurveNode);
// Children "X", "Y", "Z", then " " for a type of several members.
KFCurveNode* FCurveNodeCreateFromDataType(KDataType* pDataType, char const* pName);

// Reading: the next "Channel" field under pParent (a free node without
// parent); null when there is none.
KFCurveNode* KFCurveNodeCreate(KVyn* pVyn, KFCurveNode* pParent, bool pOnlyDefaults = false,
                               bool pCreateIfNotFound = true, bool pColor = true);
KFCurveNode* KFCurveNodeCreate(KVyn* pVyn, bool pOnlyDefaults = false, bool pColor = true);
KFCurveNode* KFCurveNodeLayerCreate(KVyn* pVyn, KFCurveNode* pNode, bool pOnlyDefaults = false);

// For the owner of the time-warp set: hands back a warp taken out of the set;
// it is destroyed when no curve node holds it any more.
void KFCurveNodeReleaseTimeWarp(KFCurveNode* pTimeWarp);
