// KVynTakeNodeContainer: the base of every animated scene object. It owns one
// take node per take; once Init has run take 0 is "Default", whose curve
// default values and the object's property values follow each other:
// a default-take curve tied to a property writes its default value into the
// property, and a property's new default value is written into its curves
// with their callbacks muted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "object/hdlkplug.h"
#include "object/kproperty.h"
#include "scene/kvynobject.h"
#include "scene/kvyntakenode.h"

class KDataType;
class KError;
class KFCurve;
class KFCurveNode;
class KProperty;
struct KFCurveEvent;

namespace vynsdk_400 {

class KVynTakeNodeContainer;
class KVynPropertyHandler;

// Ties one curve of the default take to one component of a property.
struct KVynDefaultTakeCallback {
    KVynDefaultTakeCallback(KProperty* pProperty, int pComponent, KFCurve* pCurve,
                            KVynTakeNodeContainer* pContainer);
    // Null once the property is gone.
    KProperty* GetProperty() const { return mProperty.Get(); }

    HdlKPlugTemplate<KProperty> mProperty;
    int32_t mComponent;
    KFCurve* mCurve;
    KVynTakeNodeContainer* mContainer;
};

class KVynTakeNodeContainer : public KVynObject {
public:
    // Texts written with error id 0 into the owner's error holder.
    enum EError {
        eIndexOutOfRange,
        eUnknownTakeNodeName,
        eTakeNodeDoesNotExist,
        eCannotRemoveDefaultTakeNode,
        eTakeNodeAlreadyExists,
        eErrorCount
    };
    static char const* GetErrorText(EError pError);
    // "T", "R" and "S" for "Lcl Translation", "Lcl Rotation" and
    // "Lcl Scaling"; any other name unchanged.
    static KString GetEffectivePropertyName(KString const& pName) {
        return takenode::GetEffectivePropertyName(pName);
    }

    // No take yet, current take -1. The error holder is the concrete
    // object's; it is not owned and may be null.
    KVynTakeNodeContainer(KVynSdkManager& pManager, char const* pName, KError* pError);
    ~KVynTakeNodeContainer() override;

    // Creates "Default" and makes it current. The most-derived constructor
    // calls it, once its AddChannels can run.
    void Init();
    // Every take deleted, then Init.
    void Reset();
    // Names as KVynObject's assignment; the takes become copies of the
    // other's (keys included) and its current take index is taken over. The
    // copied "Default" is tied to no property.
    KVynTakeNodeContainer& operator=(KVynTakeNodeContainer const& pOther);

    // ---- Virtual operations, after the object's
    // Out of range: "Index out of range", take 0 current, false.
    virtual bool SetCurrentTakeNode(int pIndex);
    // The first take of exactly that name (case counts); none: "Unknown take
    // node name", take 0 current, false.
    virtual bool SetCurrentTakeNode(char const* pName);
    // Widens the span to the keys of the current take; false (span
    // untouched) without keys or without a current take.
    virtual bool GetAnimationInterval(KTime& pStart, KTime& pStop);
    // Creates the object's channels in a take that has only its root.
    virtual void AddChannels(KVynTakeNode* pTakeNode) = 0;

    // ---- Takes
    int GetTakeNodeCount() const { return static_cast<int>(mTakeNodesHeld.size()) + (mDefaultUnmade ? 1 : 0); }
    KVynTakeNode* GetTakeNode(int pIndex);
    char const* GetTakeNodeName(int pIndex);
    KVynTakeNode* GetDefaultTakeNode() const;
    // A node's default take gets its channels when first reached (through
    // any accessor above, a callback query or a change that needs them),
    // made from the property values of that moment: a scene of many nodes
    // that are never animated carries no curves. True until then.
    bool IsDefaultTakePending() const { return mDefaultPending; }
    // Makes the pending default take's channels now; nothing otherwise.
    void BuildDefaultTake();
    // Whether a take of exactly that name exists.
    bool HasTakeNode(char const* pName) const { return FindTakeNode(pName) >= 0; }
    KVynTakeNode* GetCurrentTakeNode();
    char const* GetCurrentTakeNodeName();
    int GetCurrentTakeNodeIndex() const { return mCurrentTakeNode; }
    // A copy of take 0 (channels, curves and keys) under the new name, or,
    // without take 0, a root filled by AddChannels. Appended; the current
    // take stays. An existing name (exact): "Take node already exists", null.
    KVynTakeNode* CreateTakeNode(char const* pName);
    // The take's channels that hold only the values they were made with,
    // among pWhich (KVynTakeNode::EFoldedChannel), kept as those values
    // until the take's tree is next reached (see KVynTakeNode::FoldChannels):
    // for a reader that has just made the take and keys other channels.
    // Nothing for take 0, whose curves are tied to the properties, nor for
    // a take copied from it. Those of pKeepCurves keep their curves, keys
    // and all. The channels kept so.
    uint32_t FoldTakeChannels(int pIndex, uint32_t pWhich, uint32_t pKeepCurves = 0);
    // CreateTakeNode, then FoldTakeChannels(new index, kFoldAll,
    // pKeepCurves); a take made by AddChannels is made straight into that
    // form where the object's AddChannels can (its transform and visibility
    // never built as nodes). Reach the kept curves through
    // KVynTakeNode::GetChannelKeepingFolded.
    KVynTakeNode* CreateFoldedTakeNode(char const* pName, uint32_t pKeepCurves);
    // Take 0 cannot be removed. The current take stays the same take when a
    // take below it goes; removing the current take makes the one before it
    // current.
    bool RemoveTakeNode(int pIndex);
    bool RemoveTakeNode(char const* pName);

    // True when a take other than take 0 has the channel with a key.
    bool IsChannelAnimated(char const* pNode, char const* pChild, char const* pComponent);
    bool IsChannelAnimated(char const* pNode, char const* pChild, KDataType* pType);

    // ---- Properties and the default take
    // The channel of one animatable property in one take, directly under the
    // root: one curve for a single value, one child curve per member
    // otherwise ("X", "Y", "Z", "toto", then the data type's member names).
    // In the default take (take 0) the curves are tied to the property. The
    // defaults come from the property's value. Returns the channel.
    KFCurveNode* CreateChannelsForProperty(KProperty* pProperty, KVynTakeNode* pTakeNode);
    void PropertyAdded(KVynUserProperty* pProperty) override;
    void PropertyRemoved(KVynUserProperty* pProperty) override;
    void PropertyDefaultValueChanged(KVynUserProperty* pProperty);
    // Defaults of the default take from the object's kernel properties
    // (FillPropertyList is handed a KArrayTemplate<KProperty*>*).
    void UpdateDefaultTakeFromProperties();

    void RegisterDefaultTakeCallback(KProperty* pProperty, int pComponent, KFCurve* pCurve);
    // Unties a record of this container and sets the pointer to null; any
    // other pointer is left alone.
    void UnregisterDefaultTakeCallback(KVynDefaultTakeCallback*& pRecord);
    void UnregisterAllDefaultTakeCallback();
    int GetDefaultTakeCallbackCount() const;
    KVynDefaultTakeCallback* GetDefaultTakeCallback(int pIndex) const;

protected:
    // For objects whose kernel properties live in one property handler: the
    // handler's properties listed, animated in a take, published as user
    // properties, and user properties mirrored in it. A null handler does
    // nothing.
    void FillPropertyListFrom(KVynPropertyHandler* pHandler, void* pList);
    void AddAnimatableChannels(KVynPropertyHandler* pHandler, KVynTakeNode* pTakeNode);
    void PublishPropertiesOf(KVynPropertyHandler* pHandler);
    void HandlerPropertyAdded(KVynPropertyHandler* pHandler, KVynUserProperty* pProperty);
    void HandlerPropertyRemoved(KVynPropertyHandler* pHandler, KVynUserProperty* pProperty);

private:
    KVynTakeNodeContainer(KVynTakeNodeContainer const&) = delete;

    void SetError(EError pError);
    void DeleteAllTakeNodes();
    int FindTakeNode(char const* pName) const;
    // Forgets the name look-up (the takes' places changed).
    void ForgetTakeNames();
    bool RemoveTakeNodeAt(int pIndex);
    bool IsDefaultTake(KVynTakeNode const* pTakeNode) const;
    // Whether a user property may write into an existing channel of its
    // name: one it made itself, or one tied to its own kernel property.
    bool OwnsChannel(KVynUserProperty* pProperty, KString const& pName);
    bool IsTiedTo(KFCurveNode* pChannel, KProperty* pProperty) const;
    void WriteDefaultsFromUserProperty(KVynTakeNode* pTakeNode, KVynUserProperty* pProperty);

    // The take nodes in order. Nearly every object holds one or two (the
    // default take and a file's take): those are kept in place.
    class TakeList {
    public:
        TakeList() : mInline{nullptr, nullptr} {}
        ~TakeList() {
            if (mCapacity > kInline) delete[] mHeap;
        }
        TakeList(TakeList const&) = delete;
        TakeList& operator=(TakeList const&) = delete;
        size_t size() const { return mSize; }
        bool empty() const { return mSize == 0; }
        KVynTakeNode** begin() { return Data(); }
        KVynTakeNode** end() { return Data() + mSize; }
        KVynTakeNode*& operator[](size_t pIndex) { return Data()[pIndex]; }
        KVynTakeNode* back() { return Data()[mSize - 1]; }
        void pop_back() { --mSize; }
        void reserve(size_t pCount);
        void push_back(KVynTakeNode* pTake);
        void push_front(KVynTakeNode* pTake);
        void erase_at(size_t pIndex);

    private:
        static uint32_t const kInline = 2;
        KVynTakeNode** Data() { return mCapacity > kInline ? mHeap : mInline; }
        union {
            KVynTakeNode* mInline[kInline];
            KVynTakeNode** mHeap;
        };
        uint32_t mSize = 0;
        uint32_t mCapacity = kInline;
    };

    // The takes, the default take's node made on the first look at them.
    TakeList& TakeNodes() const {
        if (mDefaultUnmade) MakeDefaultNode();
        return mTakeNodesHeld;
    }
    void MakeDefaultNode() const;
    // A new take held after the default take's place while take 0 is
    // pending: its node waits for a look at take 0 itself.
    KVynTakeNode* HoldPendingTake(char const* pName);
    // Take pIndex (in range): the default take's node is made only when it
    // is the one asked for.
    KVynTakeNode* TakeAt(int pIndex) const;
    mutable TakeList mTakeNodesHeld;
    // Beyond a few takes, the first place of each name, made when first
    // asked; it covers the first mIndexed takes and holds while no take node
    // anywhere was renamed since.
    struct TakeNames {
        std::unordered_map<std::string, int32_t> mFirst;
        size_t mIndexed = 0;
        uint32_t mRenames = 0;
    };
    mutable std::unique_ptr<TakeNames> mTakeNames;
    // Made with the first tie or user channel: most objects of a big scene
    // never have their default take made.
    struct Ties {
        // Records in registration order up to swaps on removal; slot of each
        // record and the records of each curve, so untying costs no search.
        std::vector<KVynDefaultTakeCallback*> mCallbacks;
        std::unordered_map<KVynDefaultTakeCallback*, size_t> mCallbackSlots;
        std::unordered_multimap<KFCurve*, KVynDefaultTakeCallback*> mCurveCallbacks;
        // Channels (root children, names lower-cased) made for user properties.
        std::unordered_set<std::string> mUserChannels;
    };
    Ties& MadeTies();
    std::unique_ptr<Ties> mTies;
    int32_t mCurrentTakeNode;
    KError* mError;
    // Take 0 is a bare root whose channels AddChannels has not made yet.
    bool mDefaultPending = false;
    // Take 0 is counted but its node not made yet.
    mutable bool mDefaultUnmade = false;
    bool mBuildingDefault = false;
    // Takes past take 0 are filled by AddChannels, not copied from it.
    bool mTakesMadeByChannels = true;
};

// The curve that takes a written default value: callbacks off, value set,
// event cleared, callbacks on; so the write never comes back.
void SetDefaultValueMuted(KFCurve* pCurve, double pValue);

// Defaults of a channel from a user property: the (x, y, z) of a colour or
// vector into children 0 to 2 (made "X", "Y", "Z" with curves when missing),
// else the single value into the node's own curve (made when missing).
void UpdateDefaultValuesWithProperty(KFCurveNode* pNode, KVynUserProperty* pProperty);
// Defaults of a channel from a kernel property: 3 or 4 members into the
// curves of the existing children, else one value into the node's own
// curve. Nothing is created.
void UpdateDefaultValuesWithProperty(KFCurveNode* pNode, KProperty* pProperty);
// The member count the channels of a property get: its data type's, else 3
// for Vector3D and ColorRGB, 4 for Vector4D and ColorRGBA, 1 otherwise.
int GetChannelMemberCount(KProperty* pProperty);

// Registered on every tied curve: a new default value goes into the
// property; a destroyed curve unties its record.
void DefaultTakeValueChangedCallback(KFCurve* pCurve, KFCurveEvent* pEvent, void* pData);

}  // namespace vynsdk_400
