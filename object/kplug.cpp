/*
 * Keeps a graph of plugs joined by ordered source and destination lists, and tells owners and
 * handlers of changes to it. A connect or disconnect call climbs from sub-plugs to their owners,
 * sends begin notices, edits the lists of both ends and of the sub-plugs that mirror them, then
 * sends the closing notices. Since a notice can run code that destroys plugs, partners are held by
 * handle and looked up again between steps. Destruction can be postponed by a count, which the
 * disconnect paths use to keep a plug in place until they are done. Rarely held data sits in side
 * tables keyed by plug address.
 */
#include "object/kplug.h"

#include <pthread.h>

#include <algorithm>

#include "object/khdlmanager.h"
#include "object/kplugdeathwatch.h"
#include "object/kplugfilter.h"

namespace {

// Constant-initialised counters.
int gPlugInitCount = 0;
// Plugs now alive. The step from 0 to 1 opens the handle manager in the constructor and the step
// back to 0 closes it in the destructor.
int gGlobalPlugCount = 0;
// The id last given out, not the next one; 0 means none was given yet.
uint32_t gGlobalPlugId = 0;
// Owner chains longer than this are taken for a cycle and refused.
int const kMaxOwnerDepth = 1024;

// Ids run from 1 to 0x7FFFFFFF, then start at 1 again, stepping over GlobalPlugDeadId. They stay
// within 31 bits, so the constructor can shift an id left by one and add its mark bit without
// losing anything in a 32-bit word.
int NextPlugId() {
    do {
        ++gGlobalPlugId;
        if (gGlobalPlugId > 0x7FFFFFFFu) gGlobalPlugId = 1;
    } while (gGlobalPlugId == 0 || gGlobalPlugId == static_cast<uint32_t>(GlobalPlugDeadId));
    return static_cast<int>(gGlobalPlugId);
}

// Starts a notification at pPlug about pPlug itself, with an empty call stack. The answer counts
// for the two request actions; for the begin and end notices the callers ignore it.
bool Send(KPlug* pPlug, kPlugAction pAction, int pIndex, KPlug* pOther, kConnectionType pType, KPlug* pThird) {
    return pPlug->PlugNotify(nullptr, pAction, pPlug, pIndex, pOther, pType, pThird);
}

// A sub-plug taking part in one operation, kept by handle: notifications may
// destroy it on the way.
struct SubPart {
    HdlKPlug mHdl;
    // When connecting, the place the new entry goes to. When disconnecting, the place the entry
    // was taken from, or -1 while none has been found.
    int mIndex;
};

// An index out of range or an entry whose plug is gone gives the null handle, which the connect
// code reads as "append". That is why -1 can be passed for "at the end".
HdlKPlug LiveHdl(KPlugConnectionList const& pList, int pIndex) {
    if (pIndex < 0 || pIndex >= static_cast<int>(pList.size())) return HdlKPlug();
    return pList[pIndex].mHdl.IsAlive() ? pList[pIndex].mHdl : HdlKPlug();
}

// Position in the owner's list of entry pIndex of a sub-plug's list; the
// sub-plug's entries are the owner's accepted ones in the owner's order, so
// they are matched in turn. -1 when there is none.
int OwnerIndexOf(KPlugConnectionList const& pSubList, KPlugConnectionList const& pOwnerList,
                 int pIndex) {
    if (pIndex < 0 || pIndex >= static_cast<int>(pSubList.size())) return -1;
    int lMatched = 0;
    for (size_t i = 0; i < pOwnerList.size(); ++i) {
        // lMatched cannot pass pIndex, as the match at pIndex returns, so the sub-list access
        // stays in range. With owner [A, B, A, C], sub-plug [A, A] and pIndex 1, the first A
        // raises lMatched to 1, B is skipped, and the second A returns 2.
        if (pOwnerList[i].mHdl != pSubList[lMatched].mHdl) continue;
        if (lMatched == pIndex) return static_cast<int>(i);
        ++lMatched;
    }
    // SwapSrc hands this on to the owner, whose range check then refuses the swap.
    return -1;
}

// What a few plugs hold and most do not, by plug: open addressing in one
// array, so an entry costs no allocation of its own. Created on first use and
// never destroyed: plugs may go during static destruction.
template <class V>
class KPlugSideTable {
public:
    bool Empty() const { return mCount == 0; }

    // Probes from the home slot until the plug or a free slot turns up. The loop ends because the
    // load limit in Set leaves free slots. The pointer returned is good only until the next Set or
    // Erase, either of which can move entries.
    V const* Find(KPlug const* pPlug) const {
        // With no entries there may be no array at all, and indexing it would go out of bounds.
        if (mCount == 0) return nullptr;
        for (size_t i = Home(pPlug);; i = (i + 1) & mMask) {
            if (mSlots[i].mPlug == pPlug) return &mSlots[i].mValue;
            if (!mSlots[i].mPlug) return nullptr;
        }
    }

    // Replaces the value of a plug already present, otherwise adds one. The table grows before the
    // insert: an empty one goes to 16 slots at once, and with 12 entries in 16 slots the next
    // makes 13 * 4 = 52 > 48, so it doubles to 32.
    void Set(KPlug const* pPlug, V const& pValue) {
        if (V const* lFound = Find(pPlug)) {
            *const_cast<V*>(lFound) = pValue;
            return;
        }
        // At most three quarters full.
        if ((mCount + 1) * 4 > mSlots.size() * 3) Grow();
        Place(pPlug, pValue);
        ++mCount;
    }

    // Removes by closing the gap instead of leaving a marker, so that Find may keep taking a free
    // slot as the end of a probe. A plug that is not in the table is ignored.
    void Erase(KPlug const* pPlug) {
        if (mCount == 0) return;
        size_t i = Home(pPlug);
        while (mSlots[i].mPlug != pPlug) {
            if (!mSlots[i].mPlug) return;
            i = (i + 1) & mMask;
        }
        // Entries after the hole that may not sit beyond their home move back.
        for (size_t j = (i + 1) & mMask; mSlots[j].mPlug; j = (j + 1) & mMask) {
            size_t const lHome = Home(mSlots[j].mPlug);
            // Compares how far the entry at j sits from its home with how far it sits from the
            // hole, both modulo the table size. With the hole at 3, an entry at 5 whose home is 2
            // has 3 >= 2 and moves; one whose home is 4 has 1 >= 2, false, and stays, as slot 3
            // lies before its home.
            if (((j - lHome) & mMask) >= ((j - i) & mMask)) {
                mSlots[i] = mSlots[j];
                i = j;
            }
        }
        // i now names the last hole, after the moves above. Its slot still holds a copy of the
        // entry that moved out, or the erased one, and has to be freed.
        mSlots[i] = Slot();
        --mCount;
        if (mCount == 0) {
            // A scene's worth of entries is not kept once they are all gone.
            std::vector<Slot>().swap(mSlots);
            mMask = 0;
        }
    }

private:
    struct Slot {
        // Null marks a free slot, so a null plug cannot be a key.
        KPlug const* mPlug = nullptr;
        V mValue = V();
    };

    // Aligned addresses have low bits that hardly differ. The multiplication carries the address
    // into the upper half of the product, and the slot is taken from there.
    size_t Home(KPlug const* pPlug) const {
        uint64_t const lKey = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pPlug)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(lKey >> 32) & mMask;
    }

    // Expects that the plug is not in the table yet and that a slot is free. It leaves mCount
    // alone, so Grow can use it to move entries that are already counted.
    void Place(KPlug const* pPlug, V const& pValue) {
        size_t i = Home(pPlug);
        while (mSlots[i].mPlug) i = (i + 1) & mMask;
        mSlots[i].mPlug = pPlug;
        mSlots[i].mValue = pValue;
    }

    // Home depends on mMask, so the entries cannot be copied across slot by slot; each is placed
    // anew. The sizes 16, 32, 64 and so on are powers of two, without which masking would not
    // reach every slot.
    void Grow() {
        std::vector<Slot> lOld;
        lOld.swap(mSlots);
        mSlots.assign(lOld.empty() ? 16 : lOld.size() * 2, Slot());
        mMask = mSlots.size() - 1;
        for (Slot const& lSlot : lOld)
            if (lSlot.mPlug) Place(lSlot.mPlug, lSlot.mValue);
    }

    std::vector<Slot> mSlots;
    // Slot count less one, or 0 while there is no array.
    size_t mMask = 0;
    size_t mCount = 0;
};

// Filters of the plugs that hold one other than the accept-all filter.
KPlugSideTable<KPlugFilter*>& FiltersAside() {
    // A plug has an entry here while its owner word carries kFilterAside. SetFilter and the
    // destructor change the two together.
    static KPlugSideTable<KPlugFilter*>* const sTable = new KPlugSideTable<KPlugFilter*>;
    return *sTable;
}

// Kept owners that are no longer the owner plug.
KPlugSideTable<HdlKPlug>& KeptOwnersAside() {
    // An entry goes with a clear kOwnerKept mark: with the mark set, the kept owner is the owner
    // plug itself and needs no entry.
    static KPlugSideTable<HdlKPlug>* const sTable = new KPlugSideTable<HdlKPlug>;
    return *sTable;
}

void InsertAt(KPlugConnectionList& pList, int pIndex, KPlugConnection const& pEntry) {
    if (pIndex < 0 || pIndex >= static_cast<int>(pList.size())) {
        pList.push_back(pEntry);
    } else {
        pList.insert(pList.begin() + pIndex, pEntry);
    }
}

}  // namespace

// Class identity of the root.
KClassDefinition KPlug::ClassDefinition = {&KPlug::ClassId, nullptr, "KPlug", nullptr};
int KPlug::ClassId = 2;
char const* KPlug::ClassName = "KPlug";
int KPlug::ClassGroupId = 2;
char const* KPlug::ClassGroupName = "";

int KPlug::StaticClassId() {
    // The static local registers the class once, on whichever call comes first, so static
    // initialisers elsewhere can ask for the id before this file's own have run.
    static int const sId = KPlug_RegisterClassId(&KPlug::ClassDefinition, 2);
    return sId;
}

// Registers the class at load time even if nothing ever asks for its id.
[[maybe_unused]] static int const sLoadRegistration_KPlug = KPlug::StaticClassId();

// A null plug gives the null handle. A real one takes a handle slot if it has none yet, so even
// building a handle for a look-up may allocate one.
HdlKPlug::HdlKPlug(KPlug* pPlug) : mId(0), mSlot(nullptr) {
    if (pPlug) *this = pPlug->GetHdl();
}

// A new plug has no connection block, no owner and no handle slot; those come on first use. It
// accepts connections on both sides until its flags or filter say otherwise.
KPlug::KPlug()
    : mHdlWord(0), mOwnerWord(0), mLinks(nullptr), mFlags(kFlagAcceptSrc | kFlagAcceptDst), mPostponedDestroyCount(0),
      mOwnerId(0) {
    static_assert(alignof(KHdlSlot) >= 4, "the owner word keeps two marks in a slot address");
    if (gGlobalPlugCount == 0) HdlManagerInitMultithread();
    ++gGlobalPlugCount;
    // An odd handle word holds an id without a slot: id 5 is stored as 11. Once a slot is
    // allocated the word holds the slot's address, whose lowest bit is 0, and GetHdlSlot tells the
    // two apart by that bit.
    mHdlWord = (static_cast<uintptr_t>(NextPlugId()) << 1) | 1u;
    // Made while no accept-all filter exists, a plug keeps none for good.
    if (!KPlug_GetFilter(-1)) SetFilter(nullptr, kTypeNone);
}

namespace {

// The innermost live watch, and the thread whose watches these are. Calls
// come one at a time; a plug that goes on another thread meanwhile is not
// matched against them. Process-wide: thread-local storage in a library the
// host loads costs a call at every plug's end.
KPlugDeathWatch* gDeathWatches = nullptr;
// Meaningful only while gDeathWatches is set; the first watch of a nest writes it.
pthread_t gDeathWatchOwner;

}  // namespace

// The live watches form a stack linked through mPrevious. They must end in the reverse order of
// their creation, as each one's end puts its own predecessor back on top.
KPlugDeathWatch::KPlugDeathWatch(KPlug* pPlug) : mPlug(pPlug), mPrevious(gDeathWatches) {
    if (!mPrevious) gDeathWatchOwner = pthread_self();
    gDeathWatches = this;
}

KPlugDeathWatch::~KPlugDeathWatch() { gDeathWatches = mPrevious; }

// The order matters. Connections, sub-plugs and the owner are dealt with while handles on this
// plug still work, because the notices sent on the way use them. Then the handle is given up, then
// watches on this plug are set to null, and the live count comes last because it may close the
// handle manager.
KPlug::~KPlug() {
    // What only some plugs hold is let go out of line, so that the end of
    // a bare plug (most plugs) has no registers to save.
    auto const lEndHeld = [](KPlug* pPlug) __attribute__((noinline)) {
        // InternalClear's own test, here: most plugs go with nothing to clear.
        if (pPlug->mLinks || (pPlug->mFlags & kFlagDestroyPending)) pPlug->InternalClear();
        // A sub-plug destroyed on its own leaves its owner's list.
        if (pPlug->mFlags & kFlagOwned)
            if (KPlug* lOwner = pPlug->LiveOwner()) lOwner->SubPlugRemove(pPlug);
        // The side tables go by address. An entry left behind would be taken for that of a later
        // plug made at the same address.
        if (pPlug->mOwnerWord & kFilterAside) FiltersAside().Erase(pPlug);
        if (!(pPlug->mOwnerWord & kOwnerKept) && !KeptOwnersAside().Empty()) KeptOwnersAside().Erase(pPlug);
        // The handler records belong to the plug and go with it; their targets do not.
        if (KPlugLinks* lLinks = pPlug->mLinks) {
            while (lLinks->mHandlers) {
                KPlugNotifyHandler* lNext = lLinks->mHandlers->mNext;
                delete lLinks->mHandlers;
                lLinks->mHandlers = lNext;
            }
            delete lLinks;
            pPlug->mLinks = nullptr;
        }
    };
    // Most plugs go bare: no block, no destroy left pending, not a sub-plug,
    // nothing held aside for them. One test stands for all of that.
    bool const lBare = !mLinks && !(mFlags & (kFlagDestroyPending | kFlagOwned)) &&
                       (mOwnerWord & (kFilterAside | kOwnerKept)) == kOwnerKept;
    // With kOwnerKept clear an owner may be held aside, so such a plug does not count as bare and
    // the table is asked.
    if (!lBare) lEndHeld(this);
    mOwnerWord = 0;
    mOwnerId = 0;
    if (KHdlSlot* lSlot = HdlSlotOf()) {
        if (KHdlManager::HoldBackAtEnd(this, lSlot))
            mHdlWord = 0;
        else
            KHdlManager::ReleaseHdl(this);
    } else {
        mHdlWord = 0;  // never handed a handle: no slot to give back
    }
    // Where a handle on this plug starts to read null, so do the watches.
    if (gDeathWatches && pthread_equal(gDeathWatchOwner, pthread_self()))
        for (KPlugDeathWatch* lWatch = gDeathWatches; lWatch; lWatch = lWatch->mPrevious)
            if (lWatch->mPlug == this) lWatch->mPlug = nullptr;
    // Pairs with the first-plug test in the constructor.
    if (--gGlobalPlugCount == 0) HdlManagerCloseMultithread();
}

HdlKPlug KPlug::GetHdl() const {
    KHdlSlot* lSlot = GetHdlSlot();
    return lSlot ? HdlKPlug(lSlot->mId, lSlot) : HdlKPlug();
}

// Allocates the slot on the first request. Taking a slot does not count as a change to the plug,
// hence the cast from const.
KHdlSlot* KPlug::GetHdlSlot() const {
    // A word of 0, as the destructor leaves it, has the bit clear too, so a plug at its end is not
    // given a new slot.
    if (mHdlWord & 1u) GetGlobal_ObjectHdlManager()->AllocateHdlFor(const_cast<KPlug*>(this));
    return HdlSlotOf();
}

KSLOTPOOL_CLASS_OPERATORS_IMPLEMENT(KPlugLinks)

KPlugLinks& KPlug::Links() {
    // For writers only. Readers go through SrcRead, DstRead and SubPlugsRead, so that asking about
    // a plug without connections does not create a block. The block then lasts until the
    // destructor.
    if (!mLinks) mLinks = new KPlugLinks;
    return *mLinks;
}

namespace {

// Never destroyed: plugs may be torn down during static destruction.
KPlugLinks const& EmptyLinks() {
    static KPlugLinks const* const sEmpty = new KPlugLinks;
    return *sEmpty;
}

}  // namespace

// Without a block this refers to a shared empty list. Such a reference does not follow the plug
// once Links creates its block, so read it again after a first connection.
KPlugConnectionList const& KPlug::SrcRead() const { return (mLinks ? *mLinks : EmptyLinks()).mSrc; }
KPlugConnectionList const& KPlug::DstRead() const { return (mLinks ? *mLinks : EmptyLinks()).mDst; }
std::vector<KPlug*> const& KPlug::SubPlugsRead() const { return (mLinks ? *mLinks : EmptyLinks()).mSubPlugs.Read(); }

// The vector itself is created by Edit; until then all readers share one empty vector.
std::vector<KPlug*> const& KPlugSubPlugs::Read() const {
    static std::vector<KPlug*> const* const sNone = new std::vector<KPlug*>;
    return mList ? *mList : *sNone;
}

std::vector<KPlug*>& KPlugSubPlugs::Edit() {
    if (!mList) mList.reset(new std::vector<KPlug*>);
    return *mList;
}

void* KPlug::IQuery(unsigned long pInterfaceId, int) {
    if (pInterfaceId == 0 || pInterfaceId == 2 || pInterfaceId == 0xDE1947F3ul) return static_cast<KPlug*>(this);
    return nullptr;
}

// Says whether the destroy may go ahead now. While someone holds it off, the wish is only noted,
// and PostponedDestroyEnd carries it out later.
bool KPlug::StartDestroy() {
    if (mPostponedDestroyCount != 0) {
        mFlags |= kFlagDestroyPending;
        return false;
    }
    // This 1 is not taken back. A second Destroy from a notice on the way then only sets the
    // pending flag, and a nested begin and end goes from 1 to 2 and back to 1, never reaching the
    // 0 that would start another delete.
    mPostponedDestroyCount = 1;
    return true;
}

// Deletes the plug, at once or when the last postponement ends, so the caller must treat the
// pointer as dead in both cases.
void KPlug::Destroy(int) {
    if (!StartDestroy()) return;
    Destruct();
    delete this;
}

void KPlug::Construct(KWorld*) {}

void KPlug::Destruct() {
    // Sent before anything is cut, so listeners still find the connections in place.
    PlugStateNotify(nullptr, kPlugDestruct, this, nullptr, nullptr, 0);
    InternalClear();
}

void KPlug::InternalClear() {
    // A walk over an empty list does nothing but end a destroy left pending
    // at a count of zero; otherwise it is passed. Without a block both lists
    // are empty and there are no sub-plugs.
    auto const lEndsPending = [this] { return mPostponedDestroyCount == 0 && (mFlags & kFlagDestroyPending); };
    if (!mLinks && !lEndsPending()) return;
    // The entries of an owned sub-plug mirror its owner's. Disconnecting them would climb to the
    // owner and cut the owner's own connections, so they are simply dropped with the block.
    if (!(mFlags & kFlagOwned)) {
        if (GetSrcCount() > 0 || lEndsPending()) DisconnectAllSrc();
        if (GetDstCount() > 0 || lEndsPending()) DisconnectAllDst();
    }
    // Comes after the disconnects, so that sub-plugs still receive their share of those notices.
    SubPlugRemoveAll();
}

bool KPlug::Is(int pClassId) const { return KPlug_IsClassInChain(GetClassDefinition(), pClassId); }
int KPlug::GetClassId() const { return StaticClassId(); }
char const* KPlug::GetClassIdName() const { return ClassDefinition.mName; }
// Makes sure the class is registered before its definition is handed out.
KClassDefinition const* KPlug::GetClassDefinition() const {
    (void)StaticClassId();
    return &ClassDefinition;
}
int KPlug::GetClassGroupId() const { return ClassGroupId; }
char const* KPlug::GetClassGroupName() const { return ClassGroupName; }

// The base makes a plain plug and ignores the filter. SubPlugGetOrCreate sets the filter
// afterwards.
KPlug* KPlug::SubPlugInstanciate(KPlugFilter*) {
    KPlug* lPlug = new KPlug;
    lPlug->Construct(nullptr);
    return lPlug;
}

// The question travels up the owners; a plug with no live owner answers false.
bool KPlug::IsInReplace(KPlug* pPlug, KPlug* pOther) {
    KPlug* lOwner = LiveOwner();
    return lOwner ? lOwner->IsInReplace(pPlug, pOther) : false;
}

// The base does not look at the state asked about: having a live owner is its whole answer.
bool KPlug::IsInState(kPlugState) { return LiveOwner() != nullptr; }

// Notification routing: to the owner unless this plug was created on demand
// by it; otherwise to the registered handlers.
bool KPlug::PlugDataNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, void* pData,
                           void* pOldData, int pParam) {
    KPlug* lOwner = LiveOwner();
    if (lOwner && !(mFlags & kFlagCreatedByOwner))
        return lOwner->PlugDataNotify(pCallstack, pAction, pPlug, pData, pOldData, pParam);
    // Reached by a plug without a live owner, and by a sub-plug its owner created, whose notices
    // stay with its own handlers.
    PlugDataNotifyHandler(Handlers(), pCallstack, pAction, pPlug, pData, pOldData, pParam);
    return true;
}

bool KPlug::PlugStateNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, void* pData,
                            void* pOldData, int pParam) {
    KPlug* lOwner = LiveOwner();
    if (lOwner && !(mFlags & kFlagCreatedByOwner))
        return lOwner->PlugStateNotify(pCallstack, pAction, pPlug, pData, pOldData, pParam);
    PlugStateNotifyHandler(Handlers(), pCallstack, pAction, pPlug, pData, pOldData, pParam);
    return true;
}

bool KPlug::PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex, KPlug* pOther,
                       kConnectionType pType, KPlug* pThird) {
    KPlug* lOwner = LiveOwner();
    if (lOwner && !(mFlags & kFlagCreatedByOwner)) {
        // Adds a frame naming this plug, so the owner can see which sub-plug the notice came
        // through. The frame lives on the stack for this one call and must not be kept by a
        // receiver.
        KPlugCallstack lStack = {pCallstack, this};
        return lOwner->PlugNotify(&lStack, pAction, pPlug, pIndex, pOther, pType, pThird);
    }
    PlugNotifyHandler(Handlers(), pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird);
    // The handlers' answers do not count: a request that ends here is granted whatever they
    // returned.
    return true;
}

// Returns whether the owner changed. Having an owner is not the same as standing in its sub-plug
// list: only plugs flagged kFlagOwned are listed and mirror the owner's connections.
bool KPlug::SetOwnerPlug(KPlug* pOwner) {
    KPlug* const lOwner = LiveOwner();
    if (pOwner == lOwner) {
        // An owner that is gone is forgotten.
        if (!lOwner) SetOwnerHdl(HdlKPlug());
        return false;
    }
    if (pOwner) {
        // A live owner is left first; one that is gone is forgotten as the
        // new one comes.
        if (lOwner) SetOwnerPlug(nullptr);
        // The owner's handle as GetHdl makes it, without the calls once its
        // slot is taken.
        KHdlSlot* const lSlot = pOwner->HdlSlotOf() ? pOwner->HdlSlotOf() : pOwner->GetHdlSlot();
        SetOwnerHdl(lSlot ? HdlKPlug(lSlot->mId, lSlot) : HdlKPlug());
        // The owner handle is already set here, so what SubPlugAdd calls can find the owner.
        if (mFlags & kFlagOwned) pOwner->SubPlugAdd(this);
    } else {
        // lOwner cannot be null: pOwner is null on this branch and differs from it. The list is
        // left before the handle is forgotten.
        if (mFlags & kFlagOwned) lOwner->SubPlugRemove(this);
        SetOwnerHdl(HdlKPlug());
    }
    return true;
}

// Changes the stored owner only and leaves sub-plug lists alone, which is up to the caller.
void KPlug::SetOwnerHdl(HdlKPlug const& pOwner) {
    HdlKPlug const lOld = OwnerHdl();
    if ((mOwnerWord & kOwnerKept) && pOwner != lOld) {
        // The kept owner parts from the owner plug; once gone it reads null
        // for good, and nothing need be kept for it.
        mOwnerWord &= ~static_cast<uintptr_t>(kOwnerKept);
        if (lOld.IsAlive()) KeptOwnersAside().Set(this, lOld);
    }
    // Slot address and marks share one word, so the marks have to be carried over by hand; a plain
    // assignment would lose the filter mark.
    mOwnerWord = reinterpret_cast<uintptr_t>(pOwner.GetSlot()) | (mOwnerWord & kOwnerMarks);
    mOwnerId = pOwner.GetId();
}

// Has three outcomes. An owner equal to the owner plug is only marked; another live one goes into
// the side table; one that is null or gone leaves neither mark nor entry.
void KPlug::KeepOwner(HdlKPlug const& pOwner) {
    // An older entry goes first. With the mark set there can be none, so the look-up is passed.
    if (!(mOwnerWord & kOwnerKept) && !KeptOwnersAside().Empty()) KeptOwnersAside().Erase(this);
    if (pOwner == OwnerHdl()) {
        mOwnerWord |= kOwnerKept;
        return;
    }
    mOwnerWord &= ~static_cast<uintptr_t>(kOwnerKept);
    if (pOwner.IsAlive()) KeptOwnersAside().Set(this, pOwner);
}

// Gives the null handle when nothing is held aside, which includes the case where the kept owner
// is the owner plug. The mark has to be checked to tell these apart.
HdlKPlug KPlug::KeptOwnerAside() const {
    HdlKPlug const* lAside = KeptOwnersAside().Find(this);
    return lAside ? *lAside : HdlKPlug();
}

int KPlug::GetOwnedPlugCount() { return 0; }
KPlug* KPlug::GetOwnedPlug(int) { return nullptr; }

bool KPlug::ConnectOwnedPlug(KPlug* pPlug) { return TakeOwnedPlug(pPlug); }

// Lets go only of a plug whose live owner is this one; for others it changes nothing and returns
// false.
bool KPlug::DisconnectOwnedPlug(KPlug* pPlug) {
    if (!pPlug || pPlug->LiveOwner() != this) return false;
    pPlug->SetOwnerPlug(nullptr);
    return true;
}

void KPlug::BeginChange() { PlugNotify(nullptr, kPlugChangeBegin, this, -1, nullptr, kConnectionNormal, nullptr); }
void KPlug::EndChange() { PlugNotify(nullptr, kPlugChangeEnd, this, -1, nullptr, kConnectionNormal, nullptr); }
// Empty hooks. DisconnectPlug calls the disconnect pair on both ends: the first before destroys
// are held off, the second just before they are let through again.
void KPlug::DisconnectBegin() {}
void KPlug::DisconnectEnd() {}
void KPlug::ConnectBegin() {}
void KPlug::ConnectEnd() {}
bool KPlug::ValidateConnections() { return true; }

// ---- Queries ---------------------------------------------------------------

KPlug* KPlug::GetSrc(int pIndex) const {
    // Null can mean an index out of range or an entry whose plug is gone; compare the index with
    // the count to tell which.
    return (pIndex >= 0 && pIndex < GetSrcCount()) ? SrcRead()[pIndex].mHdl.Get() : nullptr;
}
KPlug* KPlug::GetDst(int pIndex) const {
    return (pIndex >= 0 && pIndex < GetDstCount()) ? DstRead()[pIndex].mHdl.Get() : nullptr;
}
HdlKPlug KPlug::GetSrcHdl(int pIndex) const {
    return (pIndex >= 0 && pIndex < GetSrcCount()) ? SrcRead()[pIndex].mHdl : HdlKPlug();
}
HdlKPlug KPlug::GetDstHdl(int pIndex) const {
    return (pIndex >= 0 && pIndex < GetDstCount()) ? DstRead()[pIndex].mHdl : HdlKPlug();
}
kConnectionType KPlug::GetSrcType(int pIndex) const {
    return (pIndex >= 0 && pIndex < GetSrcCount()) ? SrcRead()[pIndex].mType : kConnectionNormal;
}
kConnectionType KPlug::GetDstType(int pIndex) const {
    return (pIndex >= 0 && pIndex < GetDstCount()) ? DstRead()[pIndex].mType : kConnectionNormal;
}
KPlug* KPlug::GetSubPlug(int pIndex) const {
    return (pIndex >= 0 && pIndex < GetSubPlugCount()) ? SubPlugsRead()[pIndex] : nullptr;
}

// Takes the last of several entries for the same plug: looking for A in [A, B, A] gives 2. -1
// means there is none. Connecting, disconnecting and replacing all go by this choice.
int KPlug::FindHdlFromEnd(KPlugConnectionList const& pList, HdlKPlug pHdl) { return pList.FindLast(pHdl); }

int KPlug::FindSrcFromEnd(KPlug* pPlug) const { return FindHdlFromEnd(SrcRead(), HdlKPlug(pPlug)); }
int KPlug::FindDstFromEnd(KPlug* pPlug) const { return FindHdlFromEnd(DstRead(), HdlKPlug(pPlug)); }

bool KPlug::IsConnectedSrc(KPlug* pPlug) const { return FindSrcFromEnd(pPlug) >= 0; }
bool KPlug::IsConnectedDst(KPlug* pPlug) const { return FindDstFromEnd(pPlug) >= 0; }

// A null filter (none registered yet, or the tables are gone) accepts every plug.
// Nothing held aside means the accept-all filter: no look-up needed.
bool KPlug::FilterAccepts(KPlug* pPlug) const {
    if (!(mOwnerWord & kFilterAside)) return true;
    KPlugFilter* const lFilter = GetFilter();
    return !lFilter || lFilter->Is(pPlug);
}
// Looks at the accept flag and the filter alone and tells nobody; the connection type plays no
// part. Disconnecting uses this form, connecting the asking one below.
bool KPlug::IsValidSrc(KPlug* pPlug, kConnectionType) const {
    return (mFlags & kFlagAcceptSrc) && FilterAccepts(pPlug);
}
bool KPlug::IsValidDst(KPlug* pPlug, kConnectionType) const {
    return (mFlags & kFlagAcceptDst) && FilterAccepts(pPlug);
}
// The cheap test comes first, so no request is sent for a plug that the flag or filter refuses.
bool KPlug::RequestValidSrc(KPlug* pPlug, kConnectionType pType) {
    return IsValidSrc(pPlug, pType) && Send(this, kPlugRequestSrc, -1, pPlug, pType, nullptr);
}
bool KPlug::RequestValidDst(KPlug* pPlug, kConnectionType pType) {
    return IsValidDst(pPlug, pType) && Send(this, kPlugRequestDst, -1, pPlug, pType, nullptr);
}

// Position in a sub-plug's list that matches position pIndex of its owner's
// list. The sub-plug's entries are the owner's accepted entries in the owner's
// order, so walking the owner's entries before pIndex and matching the
// sub-plug's entries in turn counts the sub-plug entries that stand before it.
// Matching in turn (rather than "first sub-plug entry whose partner appears at
// or after pIndex") keeps the order right when a partner is connected twice.
int KPlug::FindIndexFromOwnerIndex(KPlugConnectionList const& pSubList,
                                   KPlugConnectionList const& pOwnerList, int pIndex) {
    // A negative index comes back as -1, and one at or past the owner's end means the end of the
    // sub-plug's list.
    if (pIndex < 0) return -1;
    int const lSubCount = static_cast<int>(pSubList.size());
    if (pIndex >= static_cast<int>(pOwnerList.size())) return lSubCount;
    if (lSubCount == 0) return 0;
    int lMatched = 0;
    for (int k = 0; k < pIndex && lMatched < lSubCount; ++k) {
        // With owner [A, B, A, C], sub-plug [A, A] and pIndex 2, the first A raises lMatched to 1
        // and B does not match, so the place is 1, between the two.
        if (pOwnerList[k].mHdl == pSubList[lMatched].mHdl) ++lMatched;
    }
    return lMatched;
}

int KPlug::FindSrcIndexFromOwnerPlugIndex(KPlug* pOwner, int pIndex) const {
    if (!pOwner) return -1;
    return FindIndexFromOwnerIndex(SrcRead(), pOwner->SrcRead(), pIndex);
}

int KPlug::FindDstIndexFromOwnerPlugIndex(KPlug* pOwner, int pIndex) const {
    if (!pOwner) return -1;
    return FindIndexFromOwnerIndex(DstRead(), pOwner->DstRead(), pIndex);
}

// ---- Connect ---------------------------------------------------------------

bool KPlug::ConnectSrc(KPlug* pSrc, kConnectionType pType) { return ConnectAt(pSrc, -1, this, -1, pType); }
bool KPlug::ConnectDst(KPlug* pDst, kConnectionType pType) { return ConnectAt(this, -1, pDst, -1, pType); }
bool KPlug::ConnectSrcAt(int pIndex, KPlug* pSrc, kConnectionType pType) {
    return ConnectAt(pSrc, -1, this, pIndex, pType);
}
bool KPlug::ConnectDstAt(int pIndex, KPlug* pDst, kConnectionType pType) {
    return ConnectAt(this, pIndex, pDst, -1, pType);
}
bool KPlug::ConnectPlug(KPlug* pSrc, KPlug* pDst, kConnectionType pType) {
    return ConnectAt(pSrc, -1, pDst, -1, pType);
}

// Each index refers to the list of the plug named before it. It is turned at once into a handle on
// the entry now standing there, because the climb to owners and the notices can shift positions.
// Index 1 in [A, B] becomes "before B", and -1 becomes "at the end".
bool KPlug::ConnectAt(KPlug* pSrc, int pSrcDstIndex, KPlug* pDst, int pDstSrcIndex, kConnectionType pType) {
    HdlKPlug lSrcAnchor = pSrc ? LiveHdl(pSrc->DstRead(), pSrcDstIndex) : HdlKPlug();
    HdlKPlug lDstAnchor = pDst ? LiveHdl(pDst->SrcRead(), pDstSrcIndex) : HdlKPlug();
    return UserConnectBefore(pSrc, lSrcAnchor, pDst, lDstAnchor, pType);
}

bool KPlug::UserConnectBefore(KPlug* pSrc, HdlKPlug pSrcAnchor, KPlug* pDst, HdlKPlug pDstAnchor,
                              kConnectionType pType) {
    // Each round asks both ends and then moves the owned ones up to their owners, until neither
    // end is an owned sub-plug. A connection made on a sub-plug thus needs the consent of every
    // level and is stored at the top, from where it is mirrored down.
    for (int lDepth = 0; lDepth < kMaxOwnerDepth; ++lDepth) {
        // Also ends a climb that has lost an owner or in which both ends arrived at the same plug.
        if (!pSrc || !pDst || pSrc == pDst) return false;
        if (!pDst->RequestValidSrc(pSrc, kConnectionNormal)) return false;
        // The one-way bit stays set for the remaining rounds, even if the owners above lack the
        // flag.
        if (pDst->mFlags & kFlagOneWaySrc) pType = static_cast<kConnectionType>(pType | kConnectionOneWay);
        // A one-way source gets no entry for this connection, so it is not asked.
        if (!(pType & kConnectionOneWay) && !pSrc->RequestValidDst(pDst, kConnectionNormal)) return false;
        if (!pSrc->IsOwnedSubPlug() && !pDst->IsOwnedSubPlug())
            return InternalConnectBefore(pSrc, pSrcAnchor, pDst, pDstAnchor, pType);
        if (pSrc->IsOwnedSubPlug()) pSrc = pSrc->LiveOwner();
        if (pDst->IsOwnedSubPlug()) pDst = pDst->LiveOwner();
    }
    return false;
}

bool KPlug::InternalConnectBefore(KPlug* pSrc, HdlKPlug pSrcAnchor, KPlug* pDst, HdlKPlug pDstAnchor,
                                  kConnectionType pType) {
    bool const lOneWay = (pType & kConnectionOneWay) != 0;
    HdlKPlug const lSrcHdl(pSrc);
    HdlKPlug const lDstHdl(pDst);

    Send(pDst, kPlugSrcConnectBegin, -1, pSrc, pType, nullptr);
    if (!lOneWay && lSrcHdl.IsAlive() && lDstHdl.IsAlive()) Send(pSrc, kPlugDstConnectBegin, -1, pDst, pType, nullptr);
    // From a notice onward the raw pointers are good only while these handles are alive. Nothing
    // has been stored yet, so giving up here leaves the lists as they were.
    if (!lSrcHdl.IsAlive() || !lDstHdl.IsAlive()) return false;

    // Appends (no anchor) need no search.
    int lDstPos = pDstAnchor.IsNull() ? -1 : FindHdlFromEnd(pDst->SrcRead(), pDstAnchor);
    // An anchor that has left the list in the meantime turns into an append.
    if (lDstPos < 0) lDstPos = pDst->GetSrcCount();
    int lSrcPos = pSrcAnchor.IsNull() ? -1 : FindHdlFromEnd(pSrc->DstRead(), pSrcAnchor);
    if (lSrcPos < 0) lSrcPos = pSrc->GetDstCount();

    std::vector<SubPart> lDstSubs;
    std::vector<SubPart> lSrcSubs;
    if (!pDst->SubPlugsRead().empty()) {
        // A copy, because the requests in the loop send notices that may change the list itself.
        std::vector<KPlug*> const lSubs = pDst->SubPlugsRead();
        for (KPlug* lSub : lSubs) {
            // A sub-plug that refuses does not stop the connection; it just gets no entry. The
            // place is worked out from lists that do not hold the new entry yet.
            if (lSub->RequestValidSrc(pSrc, kConnectionNormal))
                lDstSubs.push_back({HdlKPlug(lSub), lSub->FindSrcIndexFromOwnerPlugIndex(pDst, lDstPos)});
        }
    }
    if (!lOneWay && !pSrc->SubPlugsRead().empty()) {
        std::vector<KPlug*> const lSubs = pSrc->SubPlugsRead();
        for (KPlug* lSub : lSubs) {
            if (lSub->RequestValidDst(pDst, kConnectionNormal))
                lSrcSubs.push_back({HdlKPlug(lSub), lSub->FindDstIndexFromOwnerPlugIndex(pSrc, lSrcPos)});
        }
    }
    for (SubPart const& lPart : lDstSubs)
        if (KPlug* lSub = lPart.mHdl.Get()) Send(lSub, kPlugSrcConnectBegin, -1, pSrc, pType, nullptr);
    for (SubPart const& lPart : lSrcSubs)
        if (KPlug* lSub = lPart.mHdl.Get()) Send(lSub, kPlugDstConnectBegin, -1, pDst, pType, nullptr);
    if (!lSrcHdl.IsAlive() || !lDstHdl.IsAlive()) return false;

    // The requests and begin notices above may have shortened the lists since the positions were
    // taken.
    if (lDstPos > pDst->GetSrcCount()) lDstPos = pDst->GetSrcCount();
    if (lSrcPos > pSrc->GetDstCount()) lSrcPos = pSrc->GetDstCount();
    // All lists are changed before the first "connected" notice goes out, so a listener finds both
    // ends and their sub-plugs already in step.
    InsertAt(pDst->Links().mSrc, lDstPos, {lSrcHdl, pType});
    if (!lOneWay) InsertAt(pSrc->Links().mDst, lSrcPos, {lDstHdl, pType});
    for (SubPart& lPart : lDstSubs) {
        if (KPlug* lSub = lPart.mHdl.Get()) {
            // Written back so that the notice below reports the place really used.
            lPart.mIndex = std::min(std::max(lPart.mIndex, 0), lSub->GetSrcCount());
            InsertAt(lSub->Links().mSrc, lPart.mIndex, {lSrcHdl, pType});
        }
    }
    for (SubPart& lPart : lSrcSubs) {
        if (KPlug* lSub = lPart.mHdl.Get()) {
            lPart.mIndex = std::min(std::max(lPart.mIndex, 0), lSub->GetDstCount());
            InsertAt(lSub->Links().mDst, lPart.mIndex, {lDstHdl, pType});
        }
    }

    // From here on each receiver is looked up by handle again, since an earlier notice may have
    // destroyed it.
    if (KPlug* lDst = lDstHdl.Get()) Send(lDst, kPlugSrcConnected, lDstPos, pSrc, pType, nullptr);
    if (!lOneWay) {
        if (KPlug* lSrc = lSrcHdl.Get()) Send(lSrc, kPlugDstConnected, lSrcPos, pDst, pType, nullptr);
    }
    for (SubPart const& lPart : lDstSubs)
        if (KPlug* lSub = lPart.mHdl.Get()) Send(lSub, kPlugSrcConnected, lPart.mIndex, pSrc, pType, nullptr);
    for (SubPart const& lPart : lSrcSubs)
        if (KPlug* lSub = lPart.mHdl.Get()) Send(lSub, kPlugDstConnected, lPart.mIndex, pDst, pType, nullptr);
    return true;
}

// ---- Disconnect ------------------------------------------------------------

std::vector<KPlug*> KPlug::DropUnheardLinks(std::vector<KPlug*> const& pPlugs, bool (*pUnheard)(KPlug*)) {
    // Cuts links between plugs that go together without sending a notice. The first pass marks
    // plugs that have no handlers, sub-plugs, owner or postponed destroy and that pUnheard agrees
    // to; the second removes matching entries between marked plugs; the last takes the marks off.
    // The result lists plugs that lost a source entry. For a marked chain A to B to C with nothing
    // after C, that is B and C.
    std::vector<KPlug*> lMarked;
    lMarked.reserve(pPlugs.size());
    for (KPlug* lPlug : pPlugs) {
        // The mark set below is part of this test, so a plug given twice is taken once.
        if (!lPlug || (lPlug->mFlags & (kFlagTearingDown | kFlagDestroyPending | kFlagOwned))) continue;
        if (lPlug->mPostponedDestroyCount != 0 || lPlug->Handlers() || !lPlug->SubPlugsRead().empty() ||
            lPlug->LiveOwner() || !pUnheard(lPlug))
            continue;
        lPlug->mFlags |= kFlagTearingDown;
        lMarked.push_back(lPlug);
    }
    auto const lMarkedPlug = [](HdlKPlug const& pHdl) -> KPlug* {
        KPlug* const lPlug = pHdl.Get();
        return lPlug && (lPlug->mFlags & kFlagTearingDown) ? lPlug : nullptr;
    };
    std::vector<KPlug*> lLost;
    for (KPlug* lPlug : lMarked) {
        if (!lPlug->mLinks || lPlug->mLinks->mSrc.empty()) continue;
        // A source's going is told on to this plug's destinations: only
        // when they all go too is nobody left to hear it.
        bool lHeard = false;
        for (KPlugConnection const& lEntry : lPlug->DstRead())
            if (!lMarkedPlug(lEntry.mHdl)) lHeard = true;
        // If C in the chain A to B to C is not marked, B keeps its entry for A and takes the
        // normal way, with notices.
        if (lHeard) continue;
        HdlKPlug const lSelf(lPlug);
        // The predicate also edits lists while the erase is running. That works because it touches
        // destination lists, whereas the erase walks a source list.
        size_t const lGone = lPlug->mLinks->mSrc.EraseIf([&](KPlugConnection const& pEntry) {
            KPlug* const lSrc = lMarkedPlug(pEntry.mHdl);
            if (!lSrc) return false;
            // Each source entry pairs with one destination entry of the
            // source; one without (one-way) keeps the full way.
            KPlugConnectionList& lDst = lSrc->Links().mDst;
            // One destination entry goes per source entry, so a plug connected twice loses two on
            // each side.
            int const lAt = lDst.FindLast(lSelf);
            if (lAt < 0) return false;
            lDst.erase(lDst.begin() + lAt);
            return true;
        });
        if (lGone) lLost.push_back(lPlug);
    }
    // The marks mean something only within this call; the end of these plugs still lies ahead.
    for (KPlug* lPlug : lMarked) lPlug->mFlags &= ~static_cast<uint32_t>(kFlagTearingDown);
    return lLost;
}

// Looks at what the plug itself holds: handlers, connections, sub-plugs and postponed destroys. An
// owner is not part of the test.
bool KPlug::HasNothingToHearItsEnd() const {
    if (mPostponedDestroyCount != 0 || (mFlags & kFlagDestroyPending)) return false;
    return !mLinks || (!mLinks->mHandlers && mLinks->mSrc.empty() && mLinks->mDst.empty() && mLinks->mSubPlugs.empty());
}

// Removes one connection between the two, the last entry on each side, after climbing to the
// owners that store it. An entry on one side is enough, as one-way connections have no other.
// Returns false, with nothing changed, if there is no entry or an end's flag or filter does not
// admit the other.
bool KPlug::DisconnectPlug(KPlug* pSrc, KPlug* pDst) {
    for (int lDepth = 0; lDepth < kMaxOwnerDepth && pSrc && pSrc->IsOwnedSubPlug(); ++lDepth) pSrc = pSrc->LiveOwner();
    for (int lDepth = 0; lDepth < kMaxOwnerDepth && pDst && pDst->IsOwnedSubPlug(); ++lDepth) pDst = pDst->LiveOwner();
    if (!pSrc || !pDst) return false;
    if (!pDst->IsValidSrc(pSrc, kConnectionNormal) || !pSrc->IsValidDst(pDst, kConnectionNormal)) return false;

    HdlKPlug const lSrcHdl(pSrc);
    HdlKPlug const lDstHdl(pDst);
    bool const lInDst = FindHdlFromEnd(pDst->SrcRead(), lSrcHdl) >= 0;
    bool const lInSrc = FindHdlFromEnd(pSrc->DstRead(), lDstHdl) >= 0;
    if (!lInDst && !lInSrc) return false;

    std::vector<SubPart> lDstSubs;
    std::vector<SubPart> lSrcSubs;
    if (lInDst) {
        // Only the flag and filter are consulted here and no notice goes out, so the list can be
        // walked without a copy.
        for (KPlug* lSub : pDst->SubPlugsRead())
            if (lSub->IsValidSrc(pSrc, kConnectionNormal)) lDstSubs.push_back({HdlKPlug(lSub), -1});
    }
    if (lInSrc) {
        for (KPlug* lSub : pSrc->SubPlugsRead())
            if (lSub->IsValidDst(pDst, kConnectionNormal)) lSrcSubs.push_back({HdlKPlug(lSub), -1});
    }

    // Both plugs stay alive until the last notification is out.
    pDst->DisconnectBegin();
    pSrc->DisconnectBegin();
    // Holds off Destroy on both ends, so pSrc and pDst can still be passed to the notices sent
    // after the entries are gone.
    pDst->PostponedDestroyBegin();
    pSrc->PostponedDestroyBegin();

    if (lInDst) {
        if (KPlug* lDst = lDstHdl.Get()) Send(lDst, kPlugSrcDisconnectBegin, -1, pSrc, kConnectionNormal, nullptr);
    }
    if (lInSrc) {
        if (KPlug* lSrc = lSrcHdl.Get()) Send(lSrc, kPlugDstDisconnectBegin, -1, pDst, kConnectionNormal, nullptr);
    }
    for (SubPart const& lPart : lDstSubs)
        if (KPlug* lSub = lPart.mHdl.Get()) Send(lSub, kPlugSrcDisconnectBegin, -1, pSrc, kConnectionNormal, nullptr);
    for (SubPart const& lPart : lSrcSubs)
        if (KPlug* lSub = lPart.mHdl.Get()) Send(lSub, kPlugDstDisconnectBegin, -1, pDst, kConnectionNormal, nullptr);

    // Positions are taken now: the notifications above may have changed the lists.
    int lDstPos = -1;
    int lSrcPos = -1;
    if (KPlug* lDst = lDstHdl.Get()) {
        lDstPos = FindHdlFromEnd(lDst->SrcRead(), lSrcHdl);
        if (lDstPos >= 0) lDst->Links().mSrc.erase(lDst->Links().mSrc.begin() + lDstPos);
    }
    if (KPlug* lSrc = lSrcHdl.Get()) {
        lSrcPos = FindHdlFromEnd(lSrc->DstRead(), lDstHdl);
        if (lSrcPos >= 0) lSrc->Links().mDst.erase(lSrc->Links().mDst.begin() + lSrcPos);
    }
    for (SubPart& lPart : lDstSubs) {
        if (KPlug* lSub = lPart.mHdl.Get()) {
            // A sub-plug without such an entry keeps -1 and gets no closing notice, though it did
            // get the opening one.
            lPart.mIndex = FindHdlFromEnd(lSub->SrcRead(), lSrcHdl);
            if (lPart.mIndex >= 0) lSub->Links().mSrc.erase(lSub->Links().mSrc.begin() + lPart.mIndex);
        }
    }
    for (SubPart& lPart : lSrcSubs) {
        if (KPlug* lSub = lPart.mHdl.Get()) {
            lPart.mIndex = FindHdlFromEnd(lSub->DstRead(), lDstHdl);
            if (lPart.mIndex >= 0) lSub->Links().mDst.erase(lSub->Links().mDst.begin() + lPart.mIndex);
        }
    }

    // The position reported is where the entry stood before it was erased.
    if (lDstPos >= 0) {
        if (KPlug* lDst = lDstHdl.Get()) Send(lDst, kPlugSrcDisconnected, lDstPos, pSrc, kConnectionNormal, nullptr);
    }
    if (lSrcPos >= 0) {
        if (KPlug* lSrc = lSrcHdl.Get()) Send(lSrc, kPlugDstDisconnected, lSrcPos, pDst, kConnectionNormal, nullptr);
    }
    for (SubPart const& lPart : lDstSubs) {
        KPlug* lSub = lPart.mHdl.Get();
        if (lSub && lPart.mIndex >= 0) Send(lSub, kPlugSrcDisconnected, lPart.mIndex, pSrc, kConnectionNormal, nullptr);
    }
    for (SubPart const& lPart : lSrcSubs) {
        KPlug* lSub = lPart.mHdl.Get();
        if (lSub && lPart.mIndex >= 0) Send(lSub, kPlugDstDisconnected, lPart.mIndex, pDst, kConnectionNormal, nullptr);
    }

    if (KPlug* lDst = lDstHdl.Get()) lDst->DisconnectEnd();
    if (KPlug* lSrc = lSrcHdl.Get()) lSrc->DisconnectEnd();
    // Carries out a destroy asked for in the meantime, which may delete the plug. The last step
    // therefore looks the source up by handle instead of using pSrc.
    if (KPlug* lDst = lDstHdl.Get()) lDst->PostponedDestroyEnd();
    if (KPlug* lSrc = lSrcHdl.Get()) lSrc->PostponedDestroyEnd();
    return true;
}

// The index picks the partner; DisconnectPlug then removes that partner's last entry. In [A, B,
// A], index 0 takes out the entry at 2.
bool KPlug::DisconnectSrcAt(int pIndex) {
    if (pIndex < 0 || pIndex >= GetSrcCount()) return false;
    return DisconnectPlug(SrcRead()[pIndex].mHdl.Get(), this);
}

bool KPlug::DisconnectDstAt(int pIndex) {
    if (pIndex < 0 || pIndex >= GetDstCount()) return false;
    return DisconnectPlug(this, DstRead()[pIndex].mHdl.Get());
}

// Cuts the partners the filter accepts, from the end of the list to its start, and returns how
// many entries are left. Entries whose plug is gone are passed over and counted as left.
int KPlug::DisconnectAll(bool pSrcSide, KPlugFilter* pFilter, bool pUseFilter) {
    KPlugConnectionList const& lList = pSrcSide ? SrcRead() : DstRead();
    // A partner's notification may destroy this plug (a reference property
    // losing its target): hold that off until the walk over our own list ends.
    PostponedDestroyBegin();
    int i = static_cast<int>(lList.size()) - 1;
    while (i >= 0) {
        KPlug* lPartner = lList[i].mHdl.Get();
        if (lPartner && (!pUseFilter || (pFilter && pFilter->Is(lPartner)))) {
            if (pSrcSide) {
                DisconnectPlug(lPartner, this);
            } else {
                DisconnectPlug(this, lPartner);
            }
        }
        // Notices may remove more than the one entry. From 5 entries at i = 4, if 2 remain after
        // the call, the walk goes on at min(3, 1) = 1 instead of reading past the end.
        i = std::min(i - 1, static_cast<int>(lList.size()) - 1);
    }
    // Read before the postponement ends, since the list may go with the plug.
    int lLeft = static_cast<int>(lList.size());
    PostponedDestroyEnd();  // may delete this plug
    return lLeft;
}

int KPlug::DisconnectAllSrc() { return DisconnectAll(true, nullptr, false); }
int KPlug::DisconnectAllDst() { return DisconnectAll(false, nullptr, false); }
// An unknown class id has no filter and disconnects nothing.
int KPlug::DisconnectAllSrc(int pClassId) { return DisconnectAll(true, KPlug_GetFilter(pClassId), true); }
int KPlug::DisconnectAllDst(int pClassId) { return DisconnectAll(false, KPlug_GetFilter(pClassId), true); }

// ---- Replace ---------------------------------------------------------------

bool KPlug::EmitReplaceNotify(KPlug* pDstSide, KPlug* pSrcSide, KPlug*, KPlug*, kPlugAction pAction,
                              KPlug* pNewPartner) {
    // The action only tells begin from end. Both sides are notified in either case, each with the
    // code for its own side, so kPlugReplaceSrcSideBegin also sends kPlugReplaceDstSideBegin to
    // the destination.
    bool const lBegin = pAction == kPlugReplaceSrcSideBegin || pAction == kPlugReplaceDstSideBegin;
    kPlugAction const lDstCode = lBegin ? kPlugReplaceDstSideBegin : kPlugReplaceDstSideEnd;
    kPlugAction const lSrcCode = lBegin ? kPlugReplaceSrcSideBegin : kPlugReplaceSrcSideEnd;
    HdlKPlug const lDstHdl(pDstSide);
    HdlKPlug const lSrcHdl(pSrcSide);
    if (KPlug* lDst = lDstHdl.Get()) Send(lDst, lDstCode, -1, pSrcSide, kConnectionNormal, pNewPartner);
    if (KPlug* lSrc = lSrcHdl.Get()) Send(lSrc, lSrcCode, -1, pDstSide, kConnectionNormal, pNewPartner);
    // Sub-plugs of both sides are gathered as handles before the first of them is notified. Those
    // of the destination come first, and lDstSubCount marks where the source's begin.
    std::vector<HdlKPlug> lSubs;
    if (KPlug* lDst = lDstHdl.Get())
        for (KPlug* lSub : lDst->SubPlugsRead()) lSubs.push_back(HdlKPlug(lSub));
    size_t const lDstSubCount = lSubs.size();
    if (KPlug* lSrc = lSrcHdl.Get())
        for (KPlug* lSub : lSrc->SubPlugsRead()) lSubs.push_back(HdlKPlug(lSub));
    for (size_t i = 0; i < lSubs.size(); ++i) {
        if (KPlug* lSub = lSubs[i].Get()) {
            if (i < lDstSubCount) {
                Send(lSub, lDstCode, -1, pSrcSide, kConnectionNormal, pNewPartner);
            } else {
                Send(lSub, lSrcCode, -1, pDstSide, kConnectionNormal, pNewPartner);
            }
        }
    }
    return true;
}

// Disconnects the old source and connects the new one in its place. A false result does not mean
// nothing happened: if the new source is null or refused, the old one is already gone.
bool KPlug::ReplaceInSrc(KPlug* pOldSrc, KPlug* pNewSrc, int pNewSrcDstIndex) {
    int const lPos = FindSrcFromEnd(pOldSrc);
    if (lPos < 0) return false;
    HdlKPlug const lOldHdl(pOldSrc);
    HdlKPlug const lThisHdl(this);
    HdlKPlug const lNewHdl(pNewSrc);
    EmitReplaceNotify(this, pOldSrc, this, pOldSrc, kPlugReplaceDstSideBegin, pNewSrc);
    bool lResult = false;
    if (lThisHdl.IsAlive() && DisconnectSrcAt(lPos) && lThisHdl.IsAlive()) {
        KPlug* lNew = lNewHdl.Get();
        // After the removal, what stood behind the old entry is at lPos. Replacing B by D in [A,
        // B, C] leaves [A, C], the anchor is C, and the result is [A, D, C]. If the old entry was
        // last there is no anchor and D is appended.
        HdlKPlug const lThisAnchor = LiveHdl(SrcRead(), lPos);
        HdlKPlug const lNewAnchor = lNew ? LiveHdl(lNew->DstRead(), pNewSrcDstIndex) : HdlKPlug();
        lResult = UserConnectBefore(lNew, lNewAnchor, this, lThisAnchor, kConnectionNormal);
    }
    // Sent even when the connection failed, so a begin gets its end as long as this plug lives.
    // The old source may be gone by now and is then passed as null.
    if (lThisHdl.IsAlive()) EmitReplaceNotify(this, lOldHdl.Get(), this, lOldHdl.Get(), kPlugReplaceDstSideEnd, lNewHdl.Get());
    return lResult;
}

// The same steps as ReplaceInSrc seen from the source: this plug is now the source side of the
// notices, and its place is kept in the destination list.
bool KPlug::ReplaceInDst(KPlug* pOldDst, KPlug* pNewDst, int pNewDstSrcIndex) {
    int const lPos = FindDstFromEnd(pOldDst);
    if (lPos < 0) return false;
    HdlKPlug const lOldHdl(pOldDst);
    HdlKPlug const lThisHdl(this);
    HdlKPlug const lNewHdl(pNewDst);
    EmitReplaceNotify(pOldDst, this, this, pOldDst, kPlugReplaceSrcSideBegin, pNewDst);
    bool lResult = false;
    if (lThisHdl.IsAlive() && DisconnectDstAt(lPos) && lThisHdl.IsAlive()) {
        KPlug* lNew = lNewHdl.Get();
        HdlKPlug const lThisAnchor = LiveHdl(DstRead(), lPos);
        HdlKPlug const lNewAnchor = lNew ? LiveHdl(lNew->SrcRead(), pNewDstSrcIndex) : HdlKPlug();
        lResult = UserConnectBefore(this, lThisAnchor, lNew, lNewAnchor, kConnectionNormal);
    }
    if (lThisHdl.IsAlive()) EmitReplaceNotify(lOldHdl.Get(), this, this, lOldHdl.Get(), kPlugReplaceSrcSideEnd, lNewHdl.Get());
    return lResult;
}

// An index at or past the end connects instead of replacing; a negative one is refused.
bool KPlug::ReplaceSrcAt(int pIndex, KPlug* pSrc) {
    if (pIndex < 0) return false;
    if (pIndex >= GetSrcCount()) return ConnectSrc(pSrc, kConnectionNormal);
    return ReplaceInSrc(GetSrc(pIndex), pSrc, -1);
}

bool KPlug::ReplaceDstAt(int pIndex, KPlug* pDst) {
    if (pIndex < 0) return false;
    if (pIndex >= GetDstCount()) return ConnectDst(pDst, kConnectionNormal);
    return ReplaceInDst(GetDst(pIndex), pDst, -1);
}

// ---- Order -----------------------------------------------------------------

// Moves the entry at pFrom so that it ends just before the entry that stood at pTo.
bool KPlug::MoveEntry(KPlugConnectionList& pList, int pFrom, int pTo) {
    int const lCount = static_cast<int>(pList.size());
    if (pFrom == pTo || pFrom < 0 || pFrom >= lCount || pTo < 0 || pTo > lCount) return false;
    auto lBegin = pList.begin();
    if (pFrom < pTo) {
        // Moving 0 to 2 in [A, B, C, D] gives [B, A, C, D], with A now before C. A target of pFrom
        // + 1 passes the check and returns true but leaves the order as it was.
        std::rotate(lBegin + pFrom, lBegin + pFrom + 1, lBegin + pTo);
    } else {
        // Moving 3 to 1 in [A, B, C, D] gives [A, D, B, C].
        std::rotate(lBegin + pTo, lBegin + pFrom, lBegin + pFrom + 1);
    }
    return true;
}

bool KPlug::MoveSrc(int pFrom, int pTo) {
    if (pFrom == pTo) return false;
    // Positions in a sub-plug differ from those in its owner, so the plugs are passed up instead.
    // A pTo at the end gives null, which the other form takes as "move to the end".
    if (IsOwnedSubPlug()) return LiveOwner()->MoveSrc(GetSrc(pFrom), GetSrc(pTo));
    return InternalMoveSrc(pFrom, pTo);
}

// Puts pWhich before pBefore, or at the end if pBefore is null or not connected. With duplicates
// the last entry of each is meant.
bool KPlug::MoveSrc(KPlug* pWhich, KPlug* pBefore) {
    if (pWhich == pBefore) return false;
    if (IsOwnedSubPlug()) return LiveOwner()->MoveSrc(pWhich, pBefore);
    int const lFrom = FindSrcFromEnd(pWhich);
    if (lFrom < 0) return false;
    int lTo = pBefore ? FindSrcFromEnd(pBefore) : -1;
    if (lTo < 0) lTo = GetSrcCount();
    return InternalMoveSrc(lFrom, lTo);
}

bool KPlug::InternalMoveSrc(int pFrom, int pTo) {
    int const lCount = GetSrcCount();
    if (pFrom == pTo || pFrom < 0 || pFrom >= lCount || pTo < 0 || pTo > lCount) return false;
    HdlKPlug const lMoved = SrcRead()[pFrom].mHdl;
    // With duplicates, the sub-plug entry that mirrors this one is the one of
    // the same rank among the entries of that partner.
    int lRank = 0;
    for (int i = 0; i < pFrom; ++i)
        if (SrcRead()[i].mHdl == lMoved) ++lRank;
    // Sub-plugs are reordered before this plug's own list, because their places are worked out
    // from the old order here.
    for (KPlug* lSub : SubPlugsRead()) {
        int lSubFrom = -1;
        int lSeen = 0;
        for (int i = 0; i < lSub->GetSrcCount(); ++i) {
            // lSeen grows only on entries of the moved partner. Moving index 2 of [A, B, A] gives
            // rank 1, so in a sub-plug holding [A, A] the entry at 1 is chosen.
            if (lSub->SrcRead()[i].mHdl == lMoved && lSeen++ == lRank) {
                lSubFrom = i;
                break;
            }
        }
        // This sub-plug did not accept the partner and has nothing to move.
        if (lSubFrom < 0) continue;
        MoveEntry(lSub->Links().mSrc, lSubFrom, FindIndexFromOwnerIndex(lSub->Links().mSrc, Links().mSrc, pTo));
    }
    return MoveEntry(Links().mSrc, pFrom, pTo);
}

// Equal positions within range count as done and return true; positions out of range return false.
bool KPlug::SwapSrc(int pA, int pB) {
    int const lCount = GetSrcCount();
    if (pA < 0 || pB < 0 || pA >= lCount || pB >= lCount) return false;
    if (pA == pB) return true;
    int const lLo = std::min(pA, pB);
    int const lHi = std::max(pA, pB);
    // On a sub-plug the two entries are swapped where they live, in the owner,
    // so the owner's other entries keep their places.
    if (IsOwnedSubPlug()) {
        KPlug* lOwner = LiveOwner();
        return lOwner->SwapSrc(OwnerIndexOf(SrcRead(), lOwner->SrcRead(), lLo), OwnerIndexOf(SrcRead(), lOwner->SrcRead(), lHi));
    }
    // The entry at hi goes before the one at lo, which then stands at lo + 1
    // and goes to where hi stood: before the entry now at hi + 1.
    MoveSrc(lHi, lLo);
    // Swapping 0 and 3 in [A, B, C, D]: the first move gives [D, A, B, C], and moving 1 to 4 gives
    // [D, B, C, A]. For neighbours the first move is already the whole swap.
    if (lHi > lLo + 1) MoveSrc(lLo + 1, lHi + 1);
    return true;
}

// ---- Sub-plugs -------------------------------------------------------------

void KPlug::SubPlugAdd(KPlug* pSub) {
    if (!pSub) return;
    // Called when an owned plug gets an owner, or when a plug with an owner becomes owned. It does
    // not check whether pSub is listed already.
    Links().mSubPlugs.push_back(pSub);
    SubPlugFill(pSub);
}

// Takes the plug off the list and nothing more: its owner handle and mirrored entries stay. A plug
// that is not listed is ignored.
void KPlug::SubPlugRemove(KPlug* pSub) {
    if (!mLinks || mLinks->mSubPlugs.empty()) return;
    std::vector<KPlug*>& lSubs = mLinks->mSubPlugs.Edit();
    auto lIt = std::find(lSubs.begin(), lSubs.end(), pSub);
    if (lIt != lSubs.end()) lSubs.erase(lIt);
}

// Copies the accepted entries in this plug's order, the order OwnerIndexOf and
// FindIndexFromOwnerIndex depend on. It appends to what the sub-plug holds and sends no notices.
void KPlug::SubPlugFill(KPlug* pSub) {
    if (!pSub) return;
    for (KPlugConnection const& lEntry : SrcRead())
        if (pSub->IsValidSrc(lEntry.mHdl.Get(), lEntry.mType)) pSub->Links().mSrc.push_back(lEntry);
    for (KPlugConnection const& lEntry : DstRead())
        if (pSub->IsValidDst(lEntry.mHdl.Get(), lEntry.mType)) pSub->Links().mDst.push_back(lEntry);
}

// A null filter, the accept-all filter or the one for KPlug itself is answered by this plug, whose
// lists already hold everything. Otherwise the sub-plug added last with an equal filter is
// returned, or null.
KPlug* KPlug::SubPlugFind(KPlugFilter* pFilter) {
    if (!pFilter) return this;
    KPlugFilter* lNone = KPlug_GetFilter(-1);
    KPlugFilter* lPlugFilter = KPlug_GetFilter(KPlug::ClassId);
    if ((lNone && pFilter->IsEqual(lNone)) || (lPlugFilter && pFilter->IsEqual(lPlugFilter))) return this;
    for (size_t i = SubPlugsRead().size(); i-- > 0;) {
        if (pFilter->IsEqual(SubPlugsRead()[i]->GetFilter())) return SubPlugsRead()[i];
    }
    return nullptr;
}

KPlug* KPlug::SubPlugGetOrCreate(KPlugFilter* pFilter) {
    if (KPlug* lFound = SubPlugFind(pFilter)) return lFound;
    KPlug* lSub = SubPlugInstanciate(pFilter);
    if (!lSub) return nullptr;
    // The owner has to be known before SetFilter, which looks it up to add the sub-plug to its
    // list. SetFilter stores the filter before it sets the owned flag, so the fill already goes by
    // that filter.
    ConnectOwnedPlug(lSub);
    lSub->SetFilter(pFilter, kTypeOwned);
    // From now on the sub-plug's notices go to its own handlers instead of the owner, and
    // SubPlugRemoveAll destroys it instead of letting it go.
    lSub->mFlags |= kFlagCreatedByOwner;
    return lSub;
}

void KPlug::SubPlugRemoveAll() {
    while (mLinks && !mLinks->mSubPlugs.empty()) {
        KPlug* lSub = mLinks->mSubPlugs.back();
        // Off the list before the destroy: the sub-plug's destructor searches this list, and the
        // loop has to end even if the destroy is postponed.
        mLinks->mSubPlugs.pop_back();
        if (lSub->mFlags & kFlagCreatedByOwner) {
            lSub->Destroy(0);
        } else if (lSub->LiveOwner() == this) {
            // Off the list it no longer mirrors this plug, and must not reach it.
            lSub->SetOwnerHdl(HdlKPlug());
        }
    }
}

KPlugFilter* KPlug::GetFilter() const {
    // The accept-all filter is looked up on each call, so the answer is null while none is
    // registered.
    if (!(mOwnerWord & kFilterAside)) return KPlug_GetFilter(-1);
    KPlugFilter* const* lAside = FiltersAside().Find(this);
    return lAside ? *lAside : nullptr;
}

void KPlug::SetFilter(KPlugFilter* pFilter, kType pType) {
    // The accept-all filter, as every plug starts with, is not stored.
    if (pFilter && pFilter == KPlug_GetFilter(-1)) {
        if (mOwnerWord & kFilterAside) FiltersAside().Erase(this);
        mOwnerWord &= ~static_cast<uintptr_t>(kFilterAside);
    } else {
        // A null filter is stored as well. With the mark set it reads as null for good, even once
        // an accept-all filter exists.
        FiltersAside().Set(this, pFilter);
        mOwnerWord |= kFilterAside;
    }
    uint32_t const lType = static_cast<uint32_t>(pType);
    // The type is used directly as the kFlagOwned bit. If that bit stays as it was, the new filter
    // counts for later connections and the entries already mirrored are not filled in anew.
    if (lType != (mFlags & kFlagOwned)) {
        mFlags = (mFlags & ~static_cast<uint32_t>(kFlagOwned)) | lType;
        if (lType & kFlagOwned)
            if (KPlug* lOwner = LiveOwner()) lOwner->SubPlugAdd(this);
    }
}

// ---- Handlers --------------------------------------------------------------

KPlugNotifyHandler* KPlug::RegisterNotify(KPlug* pTarget) {
    // New records go to the front. Registering a target twice makes two records, and it is then
    // called twice.
    KPlugLinks& lLinks = Links();
    lLinks.mHandlers = new KPlugNotifyHandler{pTarget, lLinks.mHandlers};
    return lLinks.mHandlers;
}

void KPlug::RemoveNotify(KPlug* pTarget) {
    if (!mLinks) return;
    // Walks the links rather than the records, so the first record needs no special case. Only the
    // newest record for the target goes; one registered earlier stays.
    for (KPlugNotifyHandler** lLink = &mLinks->mHandlers; *lLink; lLink = &(*lLink)->mNext) {
        if ((*lLink)->mTarget == pTarget) {
            KPlugNotifyHandler* lDead = *lLink;
            *lLink = lDead->mNext;
            delete lDead;
            return;
        }
    }
}

namespace {

// Calls pCall on each live target from pHandler to the end of the list,
// oldest registration first. The targets are taken as handles beforehand: a
// handler may remove records or destroy targets.
template <class Call>
void CallHandlers(KPlugNotifyHandler* pHandler, Call pCall) {
    // Records run from newest to oldest, so going backwards calls the oldest first: after
    // registering A, then B, the handles are [B, A] and A is called before B. A target destroyed
    // by an earlier call reads null and is skipped.
    std::vector<HdlKPlug> lTargets;
    for (; pHandler; pHandler = pHandler->mNext) lTargets.push_back(HdlKPlug(pHandler->mTarget));
    for (size_t i = lTargets.size(); i-- > 0;)
        if (KPlug* lTarget = lTargets[i].Get()) pCall(lTarget);
}

}  // namespace

// The targets' answers are dropped and the result is true, also with no handlers.
bool KPlug::PlugDataNotifyHandler(KPlugNotifyHandler* pHandler, KPlugCallstack* pCallstack, kPlugAction pAction,
                                  KPlug* pPlug, void* pData, void* pOldData, int pParam) {
    CallHandlers(pHandler, [&](KPlug* pTarget) {
        pTarget->PlugDataNotify(pCallstack, pAction, pPlug, pData, pOldData, pParam);
    });
    return true;
}

bool KPlug::PlugStateNotifyHandler(KPlugNotifyHandler* pHandler, KPlugCallstack* pCallstack, kPlugAction pAction,
                                   KPlug* pPlug, void* pData, void* pOldData, int pParam) {
    CallHandlers(pHandler, [&](KPlug* pTarget) {
        pTarget->PlugStateNotify(pCallstack, pAction, pPlug, pData, pOldData, pParam);
    });
    return true;
}

bool KPlug::PlugNotifyHandler(KPlugNotifyHandler* pHandler, KPlugCallstack* pCallstack, kPlugAction pAction,
                              KPlug* pPlug, int pIndex, KPlug* pOther, kConnectionType pType, KPlug* pThird) {
    CallHandlers(pHandler, [&](KPlug* pTarget) {
        pTarget->PlugNotify(pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird);
    });
    return true;
}

// ---- Postponed destruction -------------------------------------------------

void KPlug::PostponedDestroyBegin() { ++mPostponedDestroyCount; }

// Only the end that brings the count to 0 acts. After two begins and a Destroy, the first end
// leaves 1 and does nothing, and the second destroys. The plug may be gone on return, so callers
// must not touch it without a handle.
void KPlug::PostponedDestroyEnd() {
    if (mPostponedDestroyCount > 0) --mPostponedDestroyCount;
    if (mPostponedDestroyCount == 0 && (mFlags & kFlagDestroyPending)) {
        // Cleared first, so that the destroy starts afresh and is not taken for one still pending.
        mFlags &= ~static_cast<uint32_t>(kFlagDestroyPending);
        Destroy(0);
    }
}

// ---- Plug system start and stop --------------------------------------------

void KPlug_Init() {
    // Starts may nest, each needing its own stop. The constructor opens the handle manager for the
    // first plug on a separate count.
    if (gPlugInitCount == 0) HdlManagerInitMultithread();
    ++gPlugInitCount;
}

void KPlug_Terminate() {
    if (gPlugInitCount <= 0) return;  // unmatched stop
    if (--gPlugInitCount == 0) {
        // Only the last stop gets here. Plugs may still be alive; FilterAccepts and SubPlugFind
        // allow for a missing accept-all filter.
        KPlug_ClearClassTables();
        HdlManagerCloseMultithread();
    }
}

int KPlug_GetInitCount() { return gPlugInitCount; }
int KPlug_GetLivePlugCount() { return gGlobalPlugCount; }
int KPlug_GetLastPlugId() { return static_cast<int>(gGlobalPlugId); }
