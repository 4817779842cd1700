// KPlug: the root of the object model. A plug is a connection point with an
// ordered list of sources and an ordered list of destinations, each entry a
// weak handle on the partner, so a connection never keeps its partner alive.
// Sub-plugs selected by a filter mirror the part of their owner's connections
// that the filter accepts. Every change of the graph is announced through
// numbered notifications (kPlugAction).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/containers/kslotpool.h"
#include "object/hdlkplug.h"
#include "object/kclassid.h"
#include "object/kplugconnectionlist.h"

class KPlug;
class KPlugFilter;
class KWorld;
class KHdlManager;

// Notification codes.
enum kPlugAction {
    kPlugRequestSrc = 0,            // may this plug take the other as source (veto)
    kPlugRequestDst = 1,            // may this plug take the other as destination (veto)
    kPlugSrcConnectBegin = 2,
    kPlugDstConnectBegin = 3,
    kPlugSrcConnected = 4,          // index: the new source's position
    kPlugDstConnected = 5,
    kPlugSrcDisconnectBegin = 6,
    kPlugDstDisconnectBegin = 7,
    kPlugSrcDisconnected = 8,       // index: the former position
    kPlugDstDisconnected = 9,
    kPlugReplaceSrcSideBegin = 10,  // third plug: the new partner
    kPlugReplaceSrcSideEnd = 11,
    kPlugReplaceDstSideBegin = 12,
    kPlugReplaceDstSideEnd = 13,
    kPlugChangeBegin = 14,
    kPlugChangeEnd = 15,
    kPlugDataAboutToChange = 18,
    kPlugDataChanged = 19,
    kPlugDestruct = 21,
    kPlugSelected = 22,
    kPlugUnselected = 23,
    kPlugReselected = 24,
    kPlugNameAboutToChange = 25,
    kPlugNameChanged = 26,
    kPlugPrefixAboutToChange = 27,
    kPlugRangeChanged = 29
};

// kConnectionType (kplugconnectionlist.h): bit 0x2, one-way, only the
// destination records the connection.

enum kPlugState { kPlugStateDefault = 0 };

// The call stack handed along when a notification climbs to an owner.
struct KPlugCallstack {
    KPlugCallstack* mPrevious;
    KPlug* mPlug;
};

// One registered notification handler.
struct KPlugNotifyHandler {
    KPlug* mTarget;
    KPlugNotifyHandler* mNext;
};

// A replace under way, as objects remember it.
struct KReplaceActionInfo {
    KPlug* mPlug;       // the notified plug
    KPlug* mOtherPlug;  // the other plug of the replaced connection
    KPlug* mNewPlug;
    bool mSrcSide;      // true on the source side of the connection
};

class IKObject {
public:
    virtual void* IQuery(unsigned long pInterfaceId, int pParam) = 0;
    virtual void Destroy(int pLocal) = 0;

protected:
    virtual ~IKObject() {}
};

class ICallback : public IKObject {};

// A plug's sub-plugs: few plugs have any, so the list is one pointer until
// the first comes.
class KPlugSubPlugs {
public:
    bool empty() const { return !mList || mList->empty(); }
    size_t size() const { return mList ? mList->size() : 0; }
    KPlug* operator[](size_t pIndex) const { return (*mList)[pIndex]; }
    KPlug* back() const { return mList->back(); }
    void push_back(KPlug* pSub) { Edit().push_back(pSub); }
    void pop_back() { mList->pop_back(); }
    // The list as it stands (a shared empty one while there is none).
    std::vector<KPlug*> const& Read() const;
    // The list, made now if there is none.
    std::vector<KPlug*>& Edit();

private:
    std::unique_ptr<std::vector<KPlug*>> mList;
};

// What a plug holds once it is connected, has sub-plugs or handlers. Most
// plugs never are, so the block is created on first need and a bare plug
// stays a few words. Every connected node has one: from a slot pool.
struct KPlugLinks {
    KSLOTPOOL_CLASS_OPERATORS
    KPlugConnectionList mSrc;
    KPlugConnectionList mDst;
    KPlugSubPlugs mSubPlugs;
    KPlugNotifyHandler* mHandlers = nullptr;
};

class KPlug : public ICallback {
public:
    // Flag word bits.
    enum kType { kTypeNone = 0, kTypeOwned = 8 };
    enum kDirection {
        kDirectionNone = 0,
        kDirectionSrc = 0x1,       // accepts sources
        kDirectionDst = 0x2,       // accepts destinations
        kDirectionSrcOneWay = 0x4  // sources record no destination entry
    };
    enum {
        kFlagAcceptSrc = 0x1,
        kFlagAcceptDst = 0x2,
        kFlagOneWaySrc = 0x4,
        kFlagOwned = 0x8,
        kFlagCreatedByOwner = 0x10,
        kFlagDestroyPending = 0x10000,
        kFlagTearingDown = 0x20000  // in a DropUnheardLinks set
    };

    static KClassDefinition ClassDefinition;
    static int ClassId;
    static char const* ClassName;
    static int ClassGroupId;
    static char const* ClassGroupName;
    static int StaticClassId();

    KPlug();

    // Virtual operations, in this order; derived classes append theirs.
    void* IQuery(unsigned long pInterfaceId, int pParam) override;
    void Destroy(int pLocal) override;
    ~KPlug() override;
    virtual void Construct(KWorld* pWorld);
    virtual void Destruct();
    virtual bool Is(int pClassId) const;
    virtual int GetClassId() const;
    virtual char const* GetClassIdName() const;
    virtual KClassDefinition const* GetClassDefinition() const;
    virtual int GetClassGroupId() const;
    virtual char const* GetClassGroupName() const;
    virtual KPlug* SubPlugInstanciate(KPlugFilter* pFilter);
    virtual bool IsInReplace(KPlug* pPlug, KPlug* pOther);
    virtual bool IsInState(kPlugState pState);
    virtual bool PlugDataNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, void* pData,
                                void* pOldData, int pParam);
    virtual bool PlugStateNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, void* pData,
                                 void* pOldData, int pParam);
    virtual bool PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex,
                            KPlug* pOther, kConnectionType pType, KPlug* pThird);
    virtual bool SetOwnerPlug(KPlug* pOwner);
    virtual int GetOwnedPlugCount();
    virtual KPlug* GetOwnedPlug(int pIndex);
    virtual bool ConnectOwnedPlug(KPlug* pPlug);
    virtual bool DisconnectOwnedPlug(KPlug* pPlug);
    virtual void BeginChange();
    virtual void EndChange();
    virtual void DisconnectBegin();
    virtual void DisconnectEnd();
    virtual void ConnectBegin();
    virtual void ConnectEnd();
    virtual bool ValidateConnections();

    // Connect. An index outside the partner's list means its end.
    bool ConnectSrc(KPlug* pSrc, kConnectionType pType = kConnectionNormal);
    bool ConnectDst(KPlug* pDst, kConnectionType pType = kConnectionNormal);
    bool ConnectSrcAt(int pIndex, KPlug* pSrc, kConnectionType pType = kConnectionNormal);
    bool ConnectDstAt(int pIndex, KPlug* pDst, kConnectionType pType = kConnectionNormal);
    static bool ConnectPlug(KPlug* pSrc, KPlug* pDst, kConnectionType pType = kConnectionNormal);
    static bool ConnectAt(KPlug* pSrc, int pSrcDstIndex, KPlug* pDst, int pDstSrcIndex,
                          kConnectionType pType = kConnectionNormal);

    // Disconnect. The last matching entry goes first.
    static bool DisconnectPlug(KPlug* pSrc, KPlug* pDst);
    bool DisconnectSrc(KPlug* pSrc) { return DisconnectPlug(pSrc, this); }
    bool DisconnectDst(KPlug* pDst) { return DisconnectPlug(this, pDst); }
    bool DisconnectSrcAt(int pIndex);
    bool DisconnectDstAt(int pIndex);
    // Return the count left (entries whose partner is gone stay).
    int DisconnectAllSrc();
    int DisconnectAllDst();
    int DisconnectAllSrc(int pClassId);
    int DisconnectAllDst(int pClassId);

    // Replace.
    bool ReplaceInSrc(KPlug* pOldSrc, KPlug* pNewSrc, int pNewSrcDstIndex);
    bool ReplaceInDst(KPlug* pOldDst, KPlug* pNewDst, int pNewDstSrcIndex);
    bool ReplaceSrcAt(int pIndex, KPlug* pSrc);
    bool ReplaceDstAt(int pIndex, KPlug* pDst);
    // pDstSide and pSrcSide: the plugs of the replaced connection; pCaller and
    // pCallerPartner: the plug that asked and its partner (informative).
    static bool EmitReplaceNotify(KPlug* pDstSide, KPlug* pSrcSide, KPlug* pCaller, KPlug* pCallerPartner,
                                  kPlugAction pAction, KPlug* pNewPartner);

    // Order of the sources.
    bool MoveSrc(int pFrom, int pTo);
    // A pBefore that is not a source moves pWhich to the end.
    bool MoveSrc(KPlug* pWhich, KPlug* pBefore);
    bool SwapSrc(int pA, int pB);
    bool InternalMoveSrc(int pFrom, int pTo);

    // Queries.
    int GetSrcCount() const { return mLinks ? static_cast<int>(mLinks->mSrc.size()) : 0; }
    int GetDstCount() const { return mLinks ? static_cast<int>(mLinks->mDst.size()) : 0; }
    // Null for an index outside the list or a partner that is gone.
    KPlug* GetSrc(int pIndex) const;
    KPlug* GetDst(int pIndex) const;
    HdlKPlug GetSrcHdl(int pIndex) const;
    HdlKPlug GetDstHdl(int pIndex) const;
    kConnectionType GetSrcType(int pIndex) const;
    kConnectionType GetDstType(int pIndex) const;
    bool IsConnectedSrc(KPlug* pPlug) const;
    bool IsConnectedDst(KPlug* pPlug) const;
    bool IsValidSrc(KPlug* pPlug, kConnectionType pType) const;
    bool IsValidDst(KPlug* pPlug, kConnectionType pType) const;
    bool RequestValidSrc(KPlug* pPlug, kConnectionType pType);
    bool RequestValidDst(KPlug* pPlug, kConnectionType pType);
    int FindSrcIndexFromOwnerPlugIndex(KPlug* pOwner, int pIndex) const;
    int FindDstIndexFromOwnerPlugIndex(KPlug* pOwner, int pIndex) const;
    // Position of the last entry holding pPlug's handle, -1 when none.
    int FindSrcFromEnd(KPlug* pPlug) const;
    int FindDstFromEnd(KPlug* pPlug) const;

    // Sub-plugs.
    void SubPlugAdd(KPlug* pSub);
    void SubPlugRemove(KPlug* pSub);
    KPlug* SubPlugFind(KPlugFilter* pFilter);
    KPlug* SubPlugGetOrCreate(KPlugFilter* pFilter);
    void SubPlugFill(KPlug* pSub);
    void SubPlugRemoveAll();
    int GetSubPlugCount() const { return mLinks ? static_cast<int>(mLinks->mSubPlugs.size()) : 0; }
    KPlug* GetSubPlug(int pIndex) const;
    void SetFilter(KPlugFilter* pFilter, kType pType);
    KPlugFilter* GetFilter() const;
    // Null once the owner is gone.
    KPlug* GetOwnerPlug() const { return LiveOwner(); }

    // Flag word.
    uint32_t GetPlugFlags() const { return mFlags; }
    void SetPlugFlags(uint32_t pFlags) { mFlags = pFlags; }

    // The end of many plugs at once (a whole scene's): the connections
    // between two of pPlugs that nobody else can hear go now, in one pass
    // and unannounced, instead of one by one with every notification as
    // each plug goes. pUnheard vouches for what a plug's own class would do
    // with such a disconnection; a plug with handlers, sub-plugs, an owner
    // or a walk under way, or whose destinations are not all in the set,
    // keeps the full way. Hands back the plugs that lost sources.
    static std::vector<KPlug*> DropUnheardLinks(std::vector<KPlug*> const& pPlugs, bool (*pUnheard)(KPlug*));
    // Nothing hears this plug's links or its end go: no handlers, no
    // connections, no sub-plugs, no walk holding it, no destroy pending.
    bool HasNothingToHearItsEnd() const;
    // Handlers, called oldest registration first.
    bool HasNotifyHandlers() const { return Handlers() != nullptr; }
    KPlugNotifyHandler* RegisterNotify(KPlug* pTarget);
    void RemoveNotify(KPlug* pTarget);
    bool PlugDataNotifyHandler(KPlugNotifyHandler* pHandler, KPlugCallstack* pCallstack, kPlugAction pAction,
                               KPlug* pPlug, void* pData, void* pOldData, int pParam);
    bool PlugStateNotifyHandler(KPlugNotifyHandler* pHandler, KPlugCallstack* pCallstack, kPlugAction pAction,
                                KPlug* pPlug, void* pData, void* pOldData, int pParam);
    bool PlugNotifyHandler(KPlugNotifyHandler* pHandler, KPlugCallstack* pCallstack, kPlugAction pAction,
                           KPlug* pPlug, int pIndex, KPlug* pOther, kConnectionType pType, KPlug* pThird);

    // Postponed destruction.
    int GetPostponedDestroyCount() const { return mPostponedDestroyCount; }
    void SetPostponedDestroyCount(int pCount) { mPostponedDestroyCount = pCount; }
    void PostponedDestroyBegin();
    void PostponedDestroyEnd();
    void InternalClear();

    // This plug's handle; null once released. The slot is taken when a
    // handle is first asked for: a plug nobody holds a handle on needs none.
    HdlKPlug GetHdl() const;
    KHdlSlot* GetHdlSlot() const;

protected:
    // No handle on this plug was ever asked for, so nobody can hold one.
    bool NeverHandedAHandle() const { return (mHdlWord & 1u) != 0; }
    // ConnectOwnedPlug's own work, inline for a class whose override keeps it.
    bool TakeOwnedPlug(KPlug* pPlug) {
        if (!pPlug || pPlug->LiveOwner() == this) return false;
        pPlug->SetOwnerPlug(this);
        return true;
    }
    KPlugConnectionList& SrcList() { return Links().mSrc; }
    // Start of a Destroy: false when a walk over this plug holds it (the
    // destroy is then carried out when the walk ends). Otherwise the count is
    // raised for good, so nothing the teardown calls destroys the plug twice.
    bool StartDestroy();
    KPlugConnectionList& DstList() { return Links().mDst; }

    // The owner a plug keeps in mind (a property its owning object): it
    // stays what it was when kept, whatever becomes of the owner plug later.
    // While the two are the same plug, nothing is stored for it.
    void KeepOwner(HdlKPlug const& pOwner);
    HdlKPlug GetKeptOwner() const { return (mOwnerWord & kOwnerKept) ? OwnerHdl() : KeptOwnerAside(); }

private:
    friend class KHdlManager;
    KPlug(KPlug const&) = delete;
    KPlug& operator=(KPlug const&) = delete;

    static bool UserConnectBefore(KPlug* pSrc, HdlKPlug pSrcAnchor, KPlug* pDst, HdlKPlug pDstAnchor,
                                  kConnectionType pType);
    static bool InternalConnectBefore(KPlug* pSrc, HdlKPlug pSrcAnchor, KPlug* pDst, HdlKPlug pDstAnchor,
                                      kConnectionType pType);
    static int FindHdlFromEnd(KPlugConnectionList const& pList, HdlKPlug pHdl);
    static int FindIndexFromOwnerIndex(KPlugConnectionList const& pSubList,
                                       KPlugConnectionList const& pOwnerList, int pIndex);
    static bool MoveEntry(KPlugConnectionList& pList, int pFrom, int pTo);
    int DisconnectAll(bool pSrcSide, KPlugFilter* pFilter, bool pUseFilter);
    bool IsOwnedSubPlug() const { return (mFlags & kFlagOwned) && LiveOwner(); }
    KPlug* LiveOwner() const { return OwnerHdl().Get(); }
    // Whether this plug's filter lets pPlug connect.
    bool FilterAccepts(KPlug* pPlug) const;
    HdlKPlug OwnerHdl() const {
        return HdlKPlug(mOwnerId, reinterpret_cast<KHdlSlot*>(mOwnerWord & ~kOwnerMarks));
    }
    // The kept owner when it is no longer the owner plug.
    HdlKPlug KeptOwnerAside() const;
    // Every change of the owner goes through here.
    void SetOwnerHdl(HdlKPlug const& pOwner);

    // The handle word: a slot's address, or (id << 1) | 1 before one is
    // taken, or 0 once released.
    KHdlSlot* HdlSlotOf() const { return (mHdlWord & 1u) ? nullptr : reinterpret_cast<KHdlSlot*>(mHdlWord); }
    int32_t PendingId() const { return (mHdlWord & 1u) ? static_cast<int32_t>(mHdlWord >> 1) : 0; }

    // The block, created when first needed; never released before the plug
    // goes, so references into it stay valid through notifications.
    KPlugLinks& Links();
    // Shared empty lists for a plug without a block.
    KPlugConnectionList const& SrcRead() const;
    KPlugConnectionList const& DstRead() const;
    std::vector<KPlug*> const& SubPlugsRead() const;
    KPlugNotifyHandler* Handlers() const { return mLinks ? mLinks->mHandlers : nullptr; }

    // Marks in the low bits of the owner word (slots are at least 4-aligned).
    enum : uintptr_t {
        kOwnerKept = 0x1,    // the kept owner is the owner plug
        kFilterAside = 0x2,  // a filter other than the accept-all one is held aside
        kOwnerMarks = 0x3
    };

    // The slot once a handle is asked for; until then the sequence id the
    // slot will take. One word: most plugs never hand out a handle.
    mutable uintptr_t mHdlWord;
    uintptr_t mOwnerWord;  // the owner's slot and the marks
    KPlugLinks* mLinks;
    uint32_t mFlags;
    // Kept apart from the flag word so nesting has no small limit.
    int32_t mPostponedDestroyCount;
    int32_t mOwnerId;  // with the slot, the owner's handle: null once it is gone
};

// Counted start and stop of the plug system: the first start opens the
// handle manager; the last stop deletes the class tables and closes it.
void KPlug_Init();
void KPlug_Terminate();
int KPlug_GetInitCount();

// Process-wide counters.
int KPlug_GetLivePlugCount();
int KPlug_GetLastPlugId();
