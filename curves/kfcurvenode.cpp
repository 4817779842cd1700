// Curve-node structure: construction and destruction, names, the child list,
// the find family, time warps, templates and data nodes, the layer chain and
// the per-node state. Walks over children and layers use explicit stacks so
// that very deep trees and long chains never exhaust the call stack.
#include "curves/kfcurvenode.h"

#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "curves/kfcurveglobal.h"
#include "kernel/containers/kslotpool.h"
#include "object/kdatatype.h"
#include "object/kproperty.h"

namespace {

// A list of nodes kept in place while it is short: the walks and
// destructions of a channel's few nodes allocate nothing.
class NodeList {
public:
    NodeList() = default;
    // Not copyable: gDoomed points at one particular list, and entries queued into a copy would
    // not be drained. The slots of mInline from mCount on hold indeterminate pointers, so readers
    // must stay below size().
    NodeList(NodeList const&) = delete;
    NodeList& operator=(NodeList const&) = delete;

    void push_back(KFCurveNode* pNode) {
        if (mCount < kInline)
            mInline[mCount] = pNode;
        else
            mMore.push_back(pNode);
        ++mCount;
    }
    // Needs a non-empty list. The count drops first, so it is then the index of the entry that
    // leaves: from 17 entries it becomes 16, which lies in mMore, while from 16 it becomes 15 and
    // the inline slot is just forgotten.
    void pop_back() {
        --mCount;
        if (mCount >= kInline) mMore.pop_back();
    }
    // Returns the pointer by value, so a caller may hold it while later pushes make mMore
    // reallocate. The index is not checked.
    KFCurveNode* operator[](size_t pIndex) const { return pIndex < kInline ? mInline[pIndex] : mMore[pIndex - kInline]; }
    KFCurveNode* back() const { return (*this)[mCount - 1]; }
    size_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }

private:
    static constexpr size_t kInline = 16;
    KFCurveNode* mInline[kInline];
    std::vector<KFCurveNode*> mMore;
    size_t mCount = 0;
};

// Nodes waiting for destruction while an outer destruction runs. Destroying
// a node queues its children and layers here instead of recursing; the
// outermost destruction drains the queue first-in first-out, so children
// still go last first.
NodeList* gDoomed = nullptr;

// Visits root, then (with pChildren) every descendant and (with pLayers)
// every node of each visited node's layer chain, each once, in depth-first
// order.
template <class F>
void ForEachNode(KFCurveNode* pRoot, bool pChildren, bool pLayers, F pVisit) {
    if (!pRoot) return;
    std::vector<KFCurveNode*> lStack;
    lStack.push_back(pRoot);
    while (!lStack.empty()) {
        KFCurveNode* n = lStack.back();
        lStack.pop_back();
        // The visitor runs before the node's layer and children are read, so children or layers it
        // adds to this node are walked too. It must not destroy the node.
        pVisit(n);
        // The layer is pushed before the children and so comes off the stack after the whole
        // subtree. The children go on last first, which makes child 0 the next one visited.
        if (pLayers && n->LayerGet()) lStack.push_back(n->LayerGet());
        if (pChildren) {
            for (int i = n->GetCount() - 1; i >= 0; --i) {
                KFCurveNode* c = n->Get(i);
                if (c) lStack.push_back(c);
            }
        }
    }
}

// The null test comes first so that a node without a type does not count as a warp, even if the
// static type pointer is itself null.
bool IsTimeWarpType(KDataType* pType) { return pType && pType == KDataTypeTimeWarp::DataType; }

// The member names of a compound type: "X", "Y", "Z", then a blank.
char const* MemberChannelName(int pIndex) {
    static char const* const sNames[3] = {"X", "Y", "Z"};
    return pIndex >= 0 && pIndex < 3 ? sNames[pIndex] : " ";
}

// Names compare without regard to case, but the short forms T, R and S must be upper case. The
// name is tried first, so a child actually named "T" matches whatever its type is.
bool SegmentMatches(KFCurveNode const* pChild, std::string const& pSegment) {
    if (strcasecmp(pChild->GetName(), pSegment.c_str()) == 0) return true;
    KDataType* lType = pChild->GetDataType();
    if (!lType) return false;
    if (pSegment == "T") return lType == KDataTypeLclTranslation::DataType;
    if (pSegment == "R") return lType == KDataTypeLclRotation::DataType;
    if (pSegment == "S") return lType == KDataTypeLclScaling::DataType;
    return false;
}

// First node below pFrom (depth first, child order, pFrom itself excluded)
// that matches the segment.
KFCurveNode* FindSegment(KFCurveNode const* pFrom, std::string const& pSegment) {
    // Children are pushed last first, here and in the loop, so that the first match is the one a
    // recursive walk in child order would meet.
    NodeList lStack;
    for (int i = pFrom->GetCount() - 1; i >= 0; --i)
        if (KFCurveNode* c = pFrom->Get(i)) lStack.push_back(c);
    while (!lStack.empty()) {
        KFCurveNode* n = lStack.back();
        lStack.pop_back();
        if (SegmentMatches(n, pSegment)) return n;
        for (int i = n->GetCount() - 1; i >= 0; --i)
            if (KFCurveNode* c = n->Get(i)) lStack.push_back(c);
    }
    return nullptr;
}

// ---- Common name records
// One record per (name, time-warp name, type) seen first, up to a bound, so
// that the many nodes of a scene that describe the same channel hold no
// record each. Texts that would not fit a string's inline buffer, and any
// new triple once the bound is reached, get records of their own.
constexpr size_t kCommonRecordLimit = 512;
// Compared with strlen, so the terminator is not counted: a text of 62 characters can still be
// shared, one of 63 gets a private record.
constexpr size_t kCommonTextLimit = 62;

// Borrows its texts. A lookup key may point at the caller's strings, but a key stored in the map
// has to point at texts that live as long as the map.
struct CommonKey {
    char const* mName;
    char const* mTimeWarpName;
    KDataType* mType;
};

struct CommonKeyHash {
    size_t operator()(CommonKey const& pKey) const {
        uint64_t h = 1469598103934665603ull;
        auto lMix = [&h](unsigned char c) { h = (h ^ c) * 1099511628211ull; };
        for (char const* c = pKey.mName; *c; ++c) lMix((unsigned char)*c);
        // The zero marks where the name ends; without it ("ab", "c") and ("a", "bc") would feed
        // the same bytes and collide.
        lMix(0);
        for (char const* c = pKey.mTimeWarpName; *c; ++c) lMix((unsigned char)*c);
        return (size_t)(h ^ (uint64_t)(uintptr_t)pKey.mType);
    }
};

struct CommonKeyEqual {
    // Types compare by address and texts by exact case, so names differing only in case get
    // separate records although the find methods treat them as equal.
    bool operator()(CommonKey const& a, CommonKey const& b) const {
        return a.mType == b.mType && std::strcmp(a.mName, b.mName) == 0 &&
               std::strcmp(a.mTimeWarpName, b.mTimeWarpName) == 0;
    }
};

struct CommonRecords {
    // Guards the map, for lookups as well as inserts. The per-thread table of recent records is
    // used without it.
    std::mutex mLock;
    // Keys point into the records' own texts, which never change.
    std::unordered_map<CommonKey, KFCurveNode::NameInfo*, CommonKeyHash, CommonKeyEqual> mRecords;
};

// Never destroyed: nodes may outlive every static object.
CommonRecords& GetCommonRecords() {
    static CommonRecords* sRecords = new CommonRecords;
    return *sRecords;
}

// The common records this thread was handed last, by the addresses of the
// texts asked with: trees are made from the same few literals over and over.
// A hit is confirmed on the texts themselves, so a reused buffer never
// finds the record of its former text.
struct RecentRecord {
    // This address and the next are compared but not read through, since the caller's buffer may
    // be gone by the next call. The text check uses the record's own strings.
    char const* mName;
    char const* mWarp;
    KDataType* mType;
    KFCurveNode::NameInfo* mRecord;
};
constexpr size_t kRecentRecords = 32;
// Thread storage starts zeroed, so a null mRecord marks a slot that was not filled yet.
thread_local RecentRecord tRecent[kRecentRecords];

// Each triple has one possible slot, and a newer triple simply overwrites it. The two text
// addresses are multiplied by different constants because they are often the same pointer
// (KFCurveNodeCreate passes pName twice); a plain xor would cancel them and leave the name out of
// the slot choice.
RecentRecord& RecentSlot(char const* pName, char const* pWarp, KDataType* pType) {
    uint64_t const lKey = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pName)) * 0x9E3779B97F4A7C15ull) ^
                          (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pWarp)) * 0xC2B2AE3D27D4EB4Full) ^
                          static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pType));
    return tRecent[(lKey >> 40) % kRecentRecords];
}

// Tries the thread's recent slot, then the locked map, then falls back to a private record. Null
// texts count as empty. The result may be a common record used by unrelated nodes, so whoever
// wants to write to it must go through OwnNameInfo first.
KFCurveNode::NameInfo* AcquireNameInfo(char const* pName, char const* pTimeWarpName, KDataType* pType) {
    char const* lName = pName ? pName : "";
    char const* lWarp = pTimeWarpName ? pTimeWarpName : "";
    RecentRecord& lRecent = RecentSlot(lName, lWarp, pType);
    if (lRecent.mRecord && lRecent.mName == lName && lRecent.mWarp == lWarp && lRecent.mType == pType &&
        std::strcmp(lRecent.mRecord->mName.ToChars(), lName) == 0 &&
        std::strcmp(lRecent.mRecord->mTimeWarpName.ToChars(), lWarp) == 0)
        return lRecent.mRecord;
    if (std::strlen(lName) <= kCommonTextLimit && std::strlen(lWarp) <= kCommonTextLimit) {
        CommonRecords& lCommon = GetCommonRecords();
        std::lock_guard<std::mutex> lGuard(lCommon.mLock);
        KFCurveNode::NameInfo* lRecord = nullptr;
        auto lFound = lCommon.mRecords.find(CommonKey{lName, lWarp, pType});
        if (lFound != lCommon.mRecords.end()) {
            // With the table full and the triple unknown, lRecord stays null and control falls
            // through to the private record at the end. Triples already in the table are still
            // found.
            lRecord = lFound->second;
        } else if (lCommon.mRecords.size() < kCommonRecordLimit) {
            lRecord = new KFCurveNode::NameInfo(lName, lWarp, pType);
            lRecord->mCommon = true;
            // The key is built from the new record's texts, not from lName and lWarp, which may be
            // the caller's temporary buffers.
            lCommon.mRecords.emplace(
                CommonKey{lRecord->mName.ToChars(), lRecord->mTimeWarpName.ToChars(), pType}, lRecord);
        }
        if (lRecord) {
            // Private records are not remembered here: one could be released with its node while
            // the slot still pointed at it.
            lRecent = RecentRecord{lName, lWarp, pType, lRecord};
            return lRecord;
        }
    }
    return new KFCurveNode::NameInfo(lName, lWarp, pType);
}

}  // namespace

// ------------------------------------------------------------ child list

int KFCurveNode::Children::InsertAt(int pIndex, KFCurveNode* pNode) {
    // A list without children has no block at all, so count and room both read as 0 and the first
    // insertion takes the growth path.
    uint32_t const lCount = mBlock ? mBlock->mCount : 0;
    uint32_t const lRoom = mBlock ? mBlock->mRoom : 0;
    if (lCount == lRoom) {
        // Keeps the doubled room inside 32 bits. The room goes 3, 6, 12, 24 and so on; failure is
        // reported as -1 with the list unchanged.
        if (lRoom >= (UINT32_MAX >> 4)) return -1;
        // Room for a vector's three components first, then twice as much.
        uint32_t const lMore = lRoom ? lRoom * 2 : 3;
        // With a null block realloc allocates a fresh one. On failure it leaves the old block
        // alone, which is why mBlock is assigned after the check and the children survive.
        void* lGrown = std::realloc(mBlock, sizeof(Block) + lMore * sizeof(KFCurveNode*));
        if (!lGrown) return -1;
        mBlock = static_cast<Block*>(lGrown);
        // Must be written even though growth keeps old contents: a first block comes back
        // uninitialised.
        mBlock->mCount = lCount;
        mBlock->mRoom = lMore;
    }
    // Out-of-range positions are clamped, not refused: with 3 children, -5 inserts at 0 and 10
    // appends at 3. The index really used is returned.
    uint32_t const lAt = pIndex < 0 ? 0u : (static_cast<uint32_t>(pIndex) > lCount ? lCount : static_cast<uint32_t>(pIndex));
    KFCurveNode** lEntries = mBlock->Entries();
    std::memmove(lEntries + lAt + 1, lEntries + lAt, (lCount - lAt) * sizeof(KFCurveNode*));
    lEntries[lAt] = pNode;
    mBlock->mCount = lCount + 1;
    return static_cast<int>(lAt);
}

// Takes the entry out and closes the gap; the node itself is neither destroyed nor told. Invalid
// indexes are ignored.
void KFCurveNode::Children::RemoveAt(int pIndex) {
    if (!ValidateIndex(pIndex)) return;
    KFCurveNode** lEntries = mBlock->Entries();
    uint32_t const lCount = mBlock->mCount;
    // The ranges overlap, hence memmove. Removing index 1 of 4 moves 4 - 1 - 1 = 2 entries down;
    // removing the last one moves none.
    std::memmove(lEntries + pIndex, lEntries + pIndex + 1, (lCount - 1 - static_cast<uint32_t>(pIndex)) * sizeof(KFCurveNode*));
    // The last child gone, the block goes too.
    if (lCount == 1) {
        Clear();
        return;
    }
    mBlock->mCount = lCount - 1;
}

// Compares addresses, not names, and gives the first position or -1.
int KFCurveNode::Children::Find(KFCurveNode* pNode) const {
    int const lCount = GetCount();
    for (int i = 0; i < lCount; ++i)
        if (mBlock->Entries()[i] == pNode) return i;
    return -1;
}

// ------------------------------------------------------------ construction

KFCurveNode::KFCurveNode(char const* pName, char const* pTimeWarpName, KDataType* pDataType, int pLayerType,
                         int pLayerID)
    : mNameInfo(AcquireNameInfo(pName, pTimeWarpName, pDataType)), mFlags(KFCURVENODE_NEW_FLAGS), mReferenceCount(0),
      mFCurve(nullptr), mLayer(nullptr), mObjectLayer(this), mParent(nullptr), mLayerType(KFCL_NOLAYER), mLayerID(pLayerID),
      mUpdateId(0), mRotationOrder(0), mSpecificCandidateMethod(1), mTotalCandidateMethod(1), mCandidateTotalValue(),
      mCandidateTotalTime(KTime::kInfinite), mCallback(nullptr), mLinks(nullptr), mUserLock(0),
      mUseQuaternion(false) {
    // There are no children yet, so this just stores the type: even KFCL_QUAT adds no W child
    // here. Adding three children and setting KFCL_QUAT again does not add it either, because
    // SetLayerType returns early when the type is unchanged.
    SetLayerType(pLayerType, nullptr);
}

// Makes a node that shares the template's name record and copies its layer type, rotation order,
// quaternion use and candidate state. Children, curve, layers and user lock are not copied, and
// the layer id is 0. The template is linked without taking a reference, so it must outlive the use
// of that link.
KFCurveNode::KFCurveNode(KFCurveNode* pTemplate)
    : mNameInfo(nullptr), mFlags(KFCURVENODE_NEW_FLAGS), mReferenceCount(0),
      mFCurve(nullptr), mLayer(nullptr), mObjectLayer(this), mParent(nullptr), mLayerType(KFCL_NOLAYER), mLayerID(0), mUpdateId(0), mRotationOrder(0),
      mSpecificCandidateMethod(1), mTotalCandidateMethod(1), mCandidateTotalValue(),
      mCandidateTotalTime(KTime::kInfinite), mCallback(nullptr), mLinks(nullptr), mUserLock(0),
      mUseQuaternion(false) {
    if (!pTemplate) {
        mNameInfo = AcquireNameInfo("", "", nullptr);
        return;
    }
    MadeLinks().mTemplate = pTemplate;
    // The template first trades a common record for a private one, then both nodes hold that. A
    // later SetTimeWarpName or SetProperty on either is therefore seen by both, without touching
    // unrelated nodes of the same name.
    mNameInfo = pTemplate->OwnNameInfo();
    mNameInfo->Hold();
    SetLayerType(pTemplate->mLayerType, nullptr);
    mRotationOrder = pTemplate->mRotationOrder;
    mUseQuaternion = pTemplate->mUseQuaternion;
    mSpecificCandidateMethod = pTemplate->mSpecificCandidateMethod;
    mTotalCandidateMethod = pTemplate->mTotalCandidateMethod;
    mCandidateTotalValue = pTemplate->mCandidateTotalValue;
    mCandidateTotalTime = pTemplate->mCandidateTotalTime;
}

KFCurveNode::~KFCurveNode() {
    // Sent first, while names, children, curve and layers are all still there for the listeners.
    NodeEvent(KFCURVENODEEVENT_DESTROY);
    CallbackFree();
    // A dying node is never destroyed again by a holder letting go of it (a
    // warp reached through its own tree, say).
    mReferenceCount = INT32_MAX / 2;
    // Children, layers and the warp are queued, not destroyed here in depth.
    NodeList lQueue;
    bool lOutermost = gDoomed == nullptr;
    // Has to be set before Clear, so that the children, layer and warp released there are queued
    // by DestroyTree. A nested destruction finds gDoomed set and leaves the draining to the
    // outermost one.
    if (lOutermost) gDoomed = &lQueue;
    Clear();
    // Still set when the node is destroyed directly and not through its parent's Delete, which
    // cuts the link beforehand. Without this the parent would keep a dangling entry.
    if (mParent) {
        int lIndex = mParent->mNodes.Find(this);
        if (lIndex >= 0) mParent->mNodes.RemoveAt(lIndex);
        mParent = nullptr;
    }
    if (mNameInfo) mNameInfo->Release();
    mNameInfo = nullptr;
    // Comes after Clear, which still reads the time warp out of the links.
    delete mLinks;
    mLinks = nullptr;
    if (lOutermost) {
        // The size is read again on each turn because a deleted node appends its own children,
        // layer and warp to this same list. gDoomed stays set until the list is drained, and must
        // be reset before lQueue goes out of scope.
        for (size_t i = 0; i < lQueue.size(); ++i) delete lQueue[i];
        gDoomed = nullptr;
    }
}

// The one way nodes are destroyed here, whatever their reference count says. During another
// destruction the node is only queued and is still alive on return, so callers must drop their
// pointer in both cases. gDoomed is one pointer shared by all threads: trees must be destroyed by
// one thread at a time.
void KFCurveNode::DestroyTree(KFCurveNode* pNode) {
    if (!pNode) return;
    if (gDoomed) {
        gDoomed->push_back(pNode);
        return;
    }
    delete pNode;
}

// The argument is ignored, and so is the reference count.
void KFCurveNode::Destroy(int) { DestroyTree(this); }

KSLOTPOOL_CLASS_OPERATORS_IMPLEMENT(KFCurveNode)

void KFCurveNode::ReleaseLayer(KFCurveNode* pNode) {
    // LayerSet takes no reference, so a layer that nobody counted goes from 0 to -1 and is
    // destroyed, while a count above 1 keeps it alive.
    if (!pNode) return;
    if (--pNode->mReferenceCount <= 0) DestroyTree(pNode);
}

// Gives back the reference taken in TimeWarpSet, then lets KFCurveNodeReleaseTimeWarp decide
// whether the warp dies.
void KFCurveNode::ReleaseTimeWarp(KFCurveNode* pNode) {
    if (!pNode) return;
    --pNode->mReferenceCount;
    KFCurveNodeReleaseTimeWarp(pNode);
}

void KFCurveNodeReleaseTimeWarp(KFCurveNode* pTimeWarp) {
    // Two things keep a warp alive: a remaining reference, or a nick number still found for it.
    // Callers may therefore ask for the release at any time.
    if (!pTimeWarp || pTimeWarp->mReferenceCount > 0) return;
    int lNick = 0;
    if (KFCurve_FindNickNumberFromTW(lNick, pTimeWarp)) return;
    KFCurveNode::DestroyTree(pTimeWarp);
}

KFCurveNode* KFCurveNodeCreate(char const* pName, KDataType* pDataType, int pLayerType, int pLayerID) {
    // A channel answers to a time warp of its own name by default; a node that is itself a time
    // warp gets an empty warp name instead.
    return new KFCurveNode(pName, IsTimeWarpType(pDataType) ? nullptr : pName, pDataType, pLayerType, pLayerID);
}

KFCurveNode* KFCurveNodeCreate(char const* pName, char const* pTimeWarpName, char const* pDataTypeName,
                               int pLayerType, int pLayerID) {
    // A null type name gives a node without a type. Unlike the overload taking a KDataType, the
    // warp name is used as passed, with no special case for warp types.
    KDataType* lType = pDataTypeName ? KDataTypeGet(pDataTypeName) : nullptr;
    return new KFCurveNode(pName, pTimeWarpName, lType, pLayerType, pLayerID);
}

KFCurveNode* KFCurveNodeCreate(KFCurveNode* pTemplateCurveNode) { return new KFCurveNode(pTemplateCurveNode); }

// The layer type follows the data type: rotations compose as Euler angles, scalings multiply,
// everything else adds, a null type included. No curves are made here; CreateFCurve can add them
// to the leaves afterwards.
KFCurveNode* FCurveNodeCreateFromDataType(KDataType* pDataType, char const* pName) {
    int lLayerType = KFCL_ADD;
    if (pDataType == KDataTypeLclRotation::DataType || pDataType == KDataTypeMatrixRotation::DataType) {
        lLayerType = KFCL_EULER_XYZ;
    } else if (pDataType == KDataTypeScaling::DataType || pDataType == KDataTypeLclScaling::DataType ||
               pDataType == KDataTypeMatrixScaling::DataType) {
        lLayerType = KFCL_MULT;
    }
    KFCurveNode* lNode = KFCurveNodeCreate(pName, pDataType, lLayerType, 0);
    int lMembers = pDataType ? pDataType->GetMemberCount() : 0;
    // A type with a single member gets no child, as the node itself can carry the curve. Three
    // members give X, Y and Z; a fourth would be named by a blank.
    if (lMembers > 1) {
        for (int i = 0; i < lMembers; ++i) lNode->Add(KFCurveNodeCreate(MemberChannelName(i), nullptr, 0, 0));
    }
    return lNode;
}

// ------------------------------------------------------------ copies

KFCurveNode* KFCurveNode::CloneTemplate(bool pShareNames, bool pCopyCurves, bool pEmptyCurves, int pLayerID) {
    // Copies this layer's tree only, without further layers or the time warp. An id of -1 keeps
    // this node's own layer id, and the id chosen here goes to the whole copied tree, replacing
    // the ids its nodes had. It has no effect with pShareNames, where the template constructor
    // sets 0.
    int lLayerID = pLayerID == -1 ? mLayerID : pLayerID;
    auto lCopyOne = [&](KFCurveNode* s) {
        KFCurveNode* n;
        if (pShareNames) {
            n = new KFCurveNode(s);
        } else {
            n = new KFCurveNode(s->GetName(), s->GetTimeWarpName(), s->GetDataType(), s->mLayerType, lLayerID);
            n->mUserLock = s->mUserLock;
            // Must come before mObjectLayer is redirected below: SetUseQuaternion clears
            // candidates and sends an event on the object layer, which at this point is still the
            // copy itself and not the source.
            n->SetUseQuaternion(s->mUseQuaternion);
            n->SetRotationOrder(s->mRotationOrder);
            if (s->GetVisibility()) n->mFlags |= KFCURVENODE_VISIBLE;
            // A copy meant as an upper layer reports to the same object layer as its source, so
            // that events of later layer changes on it reach that node.
            if (lLayerID != 0) n->mObjectLayer = s->mObjectLayer;
        }
        if (s->mFCurve) {
            // Copying wins when both curve options are given; with neither, the copy has no
            // curves. Nodes without a curve in the source get none in any case.
            if (pCopyCurves) {
                KFCurve* c = KFCurveCreate();
                c->CopyFrom(*s->mFCurve, true);
                n->FCurveReplace(c);
            } else if (pEmptyCurves) {
                n->FCurveReplace(KFCurveCreate());
            }
        }
        return n;
    };
    KFCurveNode* lRoot = lCopyOne(this);
    std::vector<std::pair<KFCurveNode*, KFCurveNode*>> lStack;
    lStack.emplace_back(this, lRoot);
    while (!lStack.empty()) {
        std::pair<KFCurveNode*, KFCurveNode*> p = lStack.back();
        lStack.pop_back();
        int lCount = p.first->GetCount();
        for (int i = 0; i < lCount; ++i) {
            KFCurveNode* s = p.first->Get(i);
            if (!s) continue;
            KFCurveNode* c = lCopyOne(s);
            // All children of a node are added in order before any of them is descended into, so
            // the stack order does not affect child order. Null children are skipped, which moves
            // the later ones down an index.
            p.second->Add(c);
            lStack.emplace_back(s, c);
        }
    }
    return lRoot;
}

KFCurveNode* KFCurveNode::Clone(bool pShareNames) { return CloneTemplate(pShareNames, true, false, -1); }

// ------------------------------------------------------------ names

char const* KFCurveNode::GetName() const {
    // An attached property lends its current name, so the node follows a renamed property. The
    // text belongs to the property or the record, not to the caller.
    if (mNameInfo->mProperty) {
        char const* lName = mNameInfo->mProperty->GetPropertyName();
        if (lName) return lName;
    }
    return mNameInfo->mName.ToChars();
}

char const* KFCurveNode::GetTimeWarpName() const { return mNameInfo->mTimeWarpName.ToChars(); }

void KFCurveNode::SetTimeWarpName(char const* pName) {
    char const* lName = pName ? pName : "";
    // The same text changes nothing: a common record is kept then.
    if (mNameInfo->mCommon && std::strcmp(mNameInfo->mTimeWarpName.ToChars(), lName) == 0) return;
    // Leaves a common record before writing. If the record is already private it may still be
    // shared with a template or its copies, and they all see the new name.
    OwnNameInfo()->mTimeWarpName = lName;
}

char const* KFCurveNode::GetTypeName() const {
    KDataType* lType = mNameInfo->mDataType;
    return lType && lType->GetName() ? lType->GetName() : "";
}

KDataType* KFCurveNode::GetDataType() const { return mNameInfo->mDataType; }

KProperty* KFCurveNode::GetProperty() const { return mNameInfo->mProperty; }

void KFCurveNode::SetProperty(KProperty* pProperty) {
    // Common records hold no property, so clearing it there is already done and no private record
    // is made for it.
    if (mNameInfo->mCommon && !pProperty) return;
    OwnNameInfo()->mProperty = pProperty;
}

// Const for the caller, yet it may replace the node's common record by a private one, because the
// record handed out may be written to or shared. Pointers to the earlier record's texts do not
// follow.
KFCurveNode::NameInfo* KFCurveNode::GetNameInfo() const { return const_cast<KFCurveNode*>(this)->OwnNameInfo(); }

KFCurveNode::NameInfo* KFCurveNode::OwnNameInfo() {
    if (mNameInfo->mCommon) {
        NameInfo const* lCommon = mNameInfo;
        // The property needs no copying: SetProperty puts one on private records only. On a record
        // already private this method changes nothing.
        mNameInfo = new NameInfo(lCommon->mName.ToChars(), lCommon->mTimeWarpName.ToChars(), lCommon->mDataType);
    }
    return mNameInfo;
}

void KFCurveNode::SetNameInfo(NameInfo* pNameInfo) {
    if (pNameInfo == mNameInfo) return;
    NameInfo* lOld = mNameInfo;
    if (pNameInfo) {
        // The new record is held, or the copy made from the old one, before the old record is
        // released at the end; the copy still reads the old texts.
        pNameInfo->Hold();
        mNameInfo = pNameInfo;
    } else {
        // A node always keeps a record: it gets a private copy of the shared one.
        mNameInfo = new NameInfo(lOld->mName.ToChars(), lOld->mTimeWarpName.ToChars(), lOld->mDataType);
        mNameInfo->mProperty = lOld->mProperty;
    }
    lOld->Release();
}

// ------------------------------------------------------------ children

void KFCurveNode::Clear() {
    // A container merely lists its children: they are removed, not destroyed, and their parent
    // link is left alone. Any other node owns them. Going backwards keeps the remaining indexes
    // valid and makes the removals move no entries.
    bool lContainer = GetContainerType() != 0;
    for (int i = mNodes.GetCount() - 1; i >= 0; --i) {
        if (lContainer) {
            Remove(i);
        } else {
            Delete(i);
        }
    }
    mNodes.Clear();
    if (mFCurve) {
        mFCurve->Destroy();
        mFCurve = nullptr;
    }
    KFCurveNode* lLayer = mLayer;
    // Unlinked before the release so that nothing can reach the dying layer from here. Its own
    // destruction clears it in turn, which takes the rest of the chain along link by link.
    mLayer = nullptr;
    ReleaseLayer(lLayer);
    mObjectLayer = this;
    // The warp is read before the link is cut; the reference counted for it is then given back.
    KFCurveNode* lWarp = TimeWarpGet();
    if (mLinks) mLinks->mTimeWarp = nullptr;
    ReleaseTimeWarp(lWarp);
}

int KFCurveNode::Add(KFCurveNode* pNode) {
    if (!pNode) return -1;
    if (!GetContainerType()) pNode->SetParent(this);
    return mNodes.Add(pNode);
}

int KFCurveNode::InsertAt(int pIndex, KFCurveNode* pNode) {
    if (!pNode) return -1;
    if (!GetContainerType()) pNode->SetParent(this);
    return mNodes.InsertAt(pIndex, pNode);
}

// Expects children already sorted by name without regard to case. The new node goes before the
// first one that is not smaller, so among equal names the latest added comes first: adding "b" to
// a, B, c gives index 1.
int KFCurveNode::SortedAdd(KFCurveNode* pNode) {
    if (!pNode) return -1;
    int lCount = mNodes.GetCount();
    for (int i = 0; i < lCount; ++i) {
        if (strcasecmp(pNode->GetName(), mNodes[i]->GetName()) <= 0) return mNodes.InsertAt(i, pNode);
    }
    return mNodes.Add(pNode);
}

// Hands the node back alive: whoever calls this is responsible for it from then on. DestroyTree is
// called by Delete, not here.
void KFCurveNode::Remove(int pIndex) {
    if (!mNodes.ValidateIndex(pIndex)) return;
    KFCurveNode* lNode = mNodes[pIndex];
    if (!GetContainerType() && lNode) lNode->SetParent(nullptr);
    mNodes.RemoveAt(pIndex);
}

void KFCurveNode::Delete(int pIndex) {
    if (!mNodes.ValidateIndex(pIndex)) return;
    // Read before Remove, which closes the gap and puts the next sibling at this index.
    KFCurveNode* lNode = mNodes[pIndex];
    Remove(pIndex);
    DestroyTree(lNode);
}

void KFCurveNode::Delete(KFCurveNode* pNode) {
    if (!pNode) return;
    // The parent link is cut only when it is this node: a node of another
    // parent keeps it, so that its destruction also leaves that parent's list.
    if (!GetContainerType() && pNode->GetParent() == this) pNode->SetParent(nullptr);
    // The node is destroyed even when it is not found in this list.
    int lIndex = mNodes.Find(pNode);
    if (lIndex >= 0) mNodes.RemoveAt(lIndex);
    DestroyTree(pNode);
}

int KFCurveNode::GetCount() const { return mNodes.GetCount(); }

KFCurveNode* KFCurveNode::Get(int pIndex) const { return mNodes.ValidateIndex(pIndex) ? mNodes[pIndex] : nullptr; }

// Looks at direct children only, ignoring case; the first of several equal names wins.
int KFCurveNode::Find(char const* pName) const {
    if (!pName) return -1;
    int lCount = mNodes.GetCount();
    for (int i = 0; i < lCount; ++i) {
        if (mNodes[i] && strcasecmp(mNodes[i]->GetName(), pName) == 0) return i;
    }
    return -1;
}

int KFCurveNode::Find(KFCurveNode* pNode) const { return mNodes.Find(pNode); }

// A null type is a valid question: it finds the first direct child that has no type.
KFCurveNode* KFCurveNode::Find(KDataType* pDataType) const {
    int lCount = mNodes.GetCount();
    for (int i = 0; i < lCount; ++i) {
        if (mNodes[i] && mNodes[i]->GetDataType() == pDataType) return mNodes[i];
    }
    return nullptr;
}

// The node itself does not count as its own child. Direct children are checked before the
// recursive walk allocates anything.
bool KFCurveNode::IsChild(KFCurveNode* pNode, bool pRecursive) const {
    if (!pNode) return false;
    if (Find(pNode) >= 0) return true;
    if (!pRecursive) return false;
    bool lFound = false;
    std::vector<KFCurveNode*> lStack;
    for (int i = GetCount() - 1; i >= 0; --i)
        if (KFCurveNode* c = Get(i)) lStack.push_back(c);
    while (!lStack.empty() && !lFound) {
        KFCurveNode* n = lStack.back();
        lStack.pop_back();
        if (n->Find(pNode) >= 0) lFound = true;
        for (int i = n->GetCount() - 1; i >= 0; --i)
            if (KFCurveNode* c = n->Get(i)) lStack.push_back(c);
    }
    return lFound;
}

// ------------------------------------------------------------ find family

KFCurveNode* KFCurveNode::FindRecursive(KDataType* pDataType) const {
    // Depth first in child order, this node excluded. As with the direct search, a null type finds
    // the first descendant without one.
    std::vector<KFCurveNode*> lStack;
    for (int i = GetCount() - 1; i >= 0; --i)
        if (KFCurveNode* c = Get(i)) lStack.push_back(c);
    while (!lStack.empty()) {
        KFCurveNode* n = lStack.back();
        lStack.pop_back();
        if (n->GetDataType() == pDataType) return n;
        for (int i = n->GetCount() - 1; i >= 0; --i)
            if (KFCurveNode* c = n->Get(i)) lStack.push_back(c);
    }
    return nullptr;
}

// Each segment may match at any depth below the previous match, not just among direct children.
// There is no backtracking: for "T/X", if the first match for T has no X below it the result is
// null, even if a later T has one.
KFCurveNode* KFCurveNode::FindRecursive(char const* pPath) const {
    if (!pPath) return nullptr;
    KFCurveNode const* lAt = this;
    char const* lStart = pPath;
    for (;;) {
        char const* lEnd = std::strchr(lStart, '/');
        std::string lSegment = lEnd ? std::string(lStart, (size_t)(lEnd - lStart)) : std::string(lStart);
        KFCurveNode* lFound = FindSegment(lAt, lSegment);
        if (!lFound || !lEnd) return lFound;
        lAt = lFound;
        lStart = lEnd + 1;
    }
}

// Searches direct children only. A child that exists keeps its type and its curve; a new one gets
// no data type, no layer type and layer id 0.
KFCurveNode* KFCurveNode::FindOrCreate(char const* pName, bool pCreateCurve) {
    int lIndex = Find(pName);
    KFCurveNode* lNode = lIndex >= 0 ? Get(lIndex) : nullptr;
    if (!lNode) {
        lNode = new KFCurveNode(pName, pName, nullptr, KFCL_NOLAYER, 0);
        Add(lNode);
    }
    if (pCreateCurve && !lNode->FCurveGet()) lNode->FCurveSet(KFCurveCreate(), false);
    return lNode;
}

// ------------------------------------------------------------ time warp, template, data node

void KFCurveNode::TimeWarpSet(KFCurveNode* pTimeWarp) {
    // A node is never its own warp: it would hold itself alive and loop.
    KFCurveNode* lOld = TimeWarpGet();
    // Setting the same warp again must leave the count alone, since the old reference is released
    // below.
    if (pTimeWarp == lOld || pTimeWarp == this) return;
    MadeLinks().mTimeWarp = pTimeWarp;
    // The new warp is counted before the old one is let go, because that release may destroy
    // nodes.
    if (pTimeWarp) pTimeWarp->IncReferenceCount();
    ReleaseTimeWarp(lOld);
    NodeEvent(KFCURVENODEEVENT_TIMEWARP);
}

// Pairs the two trees child by child and gives each node its counterpart's name record and
// template link. Where the child counts differ, the surplus on either side is left as it is.
// Templates are not counted as references.
void KFCurveNode::TemplateSet(KFCurveNode* pTemplate) {
    if (!pTemplate) return;
    std::vector<std::pair<KFCurveNode*, KFCurveNode*>> lStack;
    lStack.emplace_back(this, pTemplate);
    while (!lStack.empty()) {
        std::pair<KFCurveNode*, KFCurveNode*> p = lStack.back();
        lStack.pop_back();
        KFCurveNode* n = p.first;
        KFCurveNode* t = p.second;
        // A node already linked to this template is skipped, but its children are still walked, as
        // they may have other templates.
        if (t != n->TemplateGet()) {
            n->SetNameInfo(t->OwnNameInfo());
            n->MadeLinks().mTemplate = t;
        }
        int lCount = n->GetCount() < t->GetCount() ? n->GetCount() : t->GetCount();
        for (int i = lCount - 1; i >= 0; --i) {
            KFCurveNode* c = n->Get(i);
            KFCurveNode* tc = t->Get(i);
            if (c && tc) lStack.emplace_back(c, tc);
        }
    }
}

void KFCurveNode::DataNodeSet(KFCurveNode* pDataNode, bool pRecursive) {
    std::vector<std::pair<KFCurveNode*, KFCurveNode*>> lStack;
    lStack.emplace_back(this, pDataNode);
    while (!lStack.empty()) {
        std::pair<KFCurveNode*, KFCurveNode*> p = lStack.back();
        lStack.pop_back();
        KFCurveNode* n = p.first;
        KFCurveNode* d = p.second;
        // A node that is its own data node is stored as having none; DataNodeGet then returns the
        // node itself.
        KFCurveNode* lData = d == n ? nullptr : d;
        // Links are not allocated merely to store a null.
        if (lData || n->mLinks) n->MadeLinks().mDataNode = lData;
        // With a null data node there is no second tree to pair with, so the children keep their
        // data nodes even when pRecursive is set.
        if (!pRecursive || !d) continue;
        int lCount = n->GetCount() < d->GetCount() ? n->GetCount() : d->GetCount();
        for (int i = lCount - 1; i >= 0; --i) {
            KFCurveNode* c = n->Get(i);
            KFCurveNode* dc = d->Get(i);
            if (c && dc) lStack.emplace_back(c, dc);
        }
    }
}

KFCurveNode* KFCurveNode::DataNodeGet() {
    KFCurveNode* n = this;
    // No link or a single one is answered without allocating. Longer chains are followed with a
    // set of visited nodes, so a cycle ends at the last node before the repeat: with A to B to C
    // to A, asking A gives C.
    if (!n->DataNodeOf()) return n;
    if (!n->DataNodeOf()->DataNodeOf()) return n->DataNodeOf();
    std::unordered_set<KFCurveNode*> lSeen;
    lSeen.insert(n);
    while (n->DataNodeOf() && lSeen.insert(n->DataNodeOf()).second) n = n->DataNodeOf();
    return n;
}

// ------------------------------------------------------------ layers

void KFCurveNode::LayerSet(KFCurveNode* pLayer, bool pDestroyOld) {
    if (pLayer == mLayer) return;
    KFCurveNode* lOld = mLayer;
    mLayer = pLayer;
    if (pDestroyOld && lOld) DestroyTree(lOld);
    mObjectLayer->NodeEvent(KFCURVENODEEVENT_CTRLCURVE);
}

// Relies on ids ascending along the chain, which lets it stop early: with layers 0, 2 and 5, a
// search for 3 ends at 5 with null. Layers before this node are not seen.
KFCurveNode* KFCurveNode::LayerGet(int pLayerID) {
    for (KFCurveNode* n = this; n; n = n->mLayer) {
        if (n->mLayerID == pLayerID) return n;
        if (n->mLayerID > pLayerID) return nullptr;
    }
    return nullptr;
}

KFCurveNode* KFCurveNode::GetLayerNode(int pLayerID) { return LayerGet(GetCorrectLayerID(pLayerID)); }

// Without the multilayer flag any id means the base layer.
int KFCurveNode::GetCorrectLayerID(int pLayerID) const { return IsMultiLayer() ? pLayerID : 0; }

KFCurveNode* KFCurveNode::GetCorrectLayer(int pLayerID, bool pCreate) {
    KFCurveNode* lLayer = LayerGet(GetCorrectLayerID(pLayerID));
    if (!lLayer && pCreate) {
        // Creates at the id as passed, not the corrected one. Nothing is created on a single-layer
        // node, so the result can be null even with pCreate.
        CreateLayerAt(pLayerID);
        lLayer = LayerGet(pLayerID);
    }
    return lLayer;
}

// Gives the last layer whose id is below pLayerID, whether or not that id exists: with 0, 2 and 5,
// both 3 and 5 give 2. Callers must check the id of the layer that follows. Id 0 has no previous
// layer.
KFCurveNode* KFCurveNode::GetPreviousLayer(int pLayerID) {
    if (pLayerID == 0) return nullptr;
    KFCurveNode* n = this;
    while (n->mLayer && n->mLayer->mLayerID < pLayerID) n = n->mLayer;
    return n;
}

KFCurveNode* KFCurveNode::LayerCreate(int pLayerID, bool pDestroyOld) {
    if (!IsMultiLayer()) return nullptr;
    // The same tree with empty curves, its names not shared, under the new id. The warp and the
    // layers above are not copied.
    KFCurveNode* lNew = CloneTemplate(false, false, true, pLayerID);
    LayerSet(lNew, pDestroyOld);
    // Zero values: one per child (or the own value), four for a quaternion.
    int lCount = GetCount();
    // Room for whichever is larger, the children's values or the four of a quaternion. Three
    // children need 4 entries and use the local array; eight need 9 and go to the heap.
    int lSize = lCount + 1 > 4 ? lCount + 1 : 4;
    double lLocal[8];
    std::vector<double> lHeap;
    double* lZero = lLocal;
    if (lSize > 8) {
        lHeap.assign((size_t)lSize, 0.0);
        lZero = lHeap.data();
    }
    // GetZeroValues writes nothing for some layer types; their curves then start at 0.
    for (int i = 0; i < lSize; ++i) lZero[i] = 0.0;
    GetZeroValues(lZero);
    // Starts a new curve at the value that changes nothing when composed, 0 to add or 1 to
    // multiply, and takes over selection and colour from the curve of the layer below.
    auto lStart = [](KFCurve* pNew, KFCurve* pOld, double pValue) {
        if (!pNew) return;
        pNew->SetValue((float)pValue);
        if (pOld) {
            pNew->SetSelected(pOld->GetSelected());
            pNew->SetColor(pOld->GetColor());
        }
    };
    lStart(lNew->mFCurve, mFCurve, lZero[0]);
    int lShared = lNew->GetCount() < lCount ? lNew->GetCount() : lCount;
    for (int i = 0; i < lShared; ++i) {
        KFCurveNode* c = lNew->Get(i);
        KFCurveNode* o = Get(i);
        // For a quaternion node the array is 0, 0, 0, 1, so the fourth child starts at 1 and the
        // new layer is the identity rotation.
        lStart(c ? c->mFCurve : nullptr, o ? o->mFCurve : nullptr, lZero[i]);
    }
    return lNew;
}

void KFCurveNode::CreateLayerAt(int pLayerID) {
    // Meant to be called on the first layer of the chain, and does nothing when the id already
    // exists.
    if (!IsMultiLayer() || pLayerID == mLayerID) return;
    bool lCreated = false;
    if (!mLayer) {
        if (pLayerID == 0) return;
        lCreated = LayerCreate(pLayerID, true) != nullptr;
    } else {
        KFCurveNode* p = this;
        if (mLayerID < pLayerID) {
            while (p->mLayer && p->mLayer->mLayerID < pLayerID) p = p->mLayer;
        }
        KFCurveNode* lNext = p->mLayer;
        if (!lNext) {
            lCreated = p->LayerCreate(pLayerID, true) != nullptr;
        } else if (lNext->mLayerID > pLayerID) {
            // The old chain is kept by pDestroyOld false and hung behind the new layer: inserting
            // 3 into 0, 2, 5 works on layer 2, makes 2 to 3, then links 3 to 5.
            KFCurveNode* lNew = p->LayerCreate(pLayerID, false);
            if (lNew) {
                lNew->mLayer = lNext;
                lCreated = true;
            } else {
                p->mLayer = lNext;
            }
        }
    }
    // When a layer goes in between two others, the event from LayerSet was sent while the rest of
    // the chain was unlinked. This one comes with the chain whole.
    if (lCreated) mObjectLayer->NodeEvent(KFCURVENODEEVENT_CTRLCURVE);
}

KFCurveNode* KFCurveNode::RemoveLayer(int pLayerID, bool pDestroy) {
    KFCurveNode* p = GetPreviousLayer(pLayerID);
    // Id 0 and ids not in the chain are refused here. Null is also the result after a successful
    // removal with pDestroy, so it does not tell failure.
    if (!p || !p->mLayer || p->mLayer->mLayerID != pLayerID) return nullptr;
    KFCurveNode* lLayer = p->mLayer;
    p->mLayer = lLayer->mLayer;
    // Cut off before destruction, or the removed layer would take all layers above it along.
    lLayer->mLayer = nullptr;
    lLayer->mObjectLayer = this;
    if (pDestroy) {
        DestroyTree(lLayer);
        return nullptr;
    }
    return lLayer;
}

void KFCurveNode::SetLayerType(int pLayerType, KFCurveNode* pObjectLayer) {
    if (pLayerType == mLayerType) return;
    int n = GetCount();
    // Going to quaternions gives a node of exactly three children a fourth named W, with its own
    // curve. Curve values are not converted between angles and quaternion components, and the
    // other layers keep their type.
    if (n == 3 && pLayerType == KFCL_QUAT) {
        KFCurveNode* w = KFCurveNodeCreate("W", KDataTypeNumber::DataType, 0, mLayerID);
        Add(w);
        w->FCurveSet(KFCurveCreate(), false);
        KFCurveNode* x = Get(0);
        // W follows the selection of X, so a selected vector stays selected as a whole.
        if (x && x->mFCurve && x->mFCurve->GetSelected()) w->mFCurve->SetSelected(true);
        if (pObjectLayer) w->mObjectLayer = pObjectLayer;
    } else if (n == 4 && pLayerType == KFCL_EULER_XYZ && mLayerType == KFCL_QUAT) {
        Delete(3);
    }
    mLayerType = pLayerType;
}

void KFCurveNode::SetMultiLayer(bool pMultiLayer) {
    // Sets the flag on this node and its descendants; nodes of other layers are left as they are.
    ForEachNode(this, true, false, [&](KFCurveNode* n) { n->SetFlagBit(KFCURVENODE_MULTILAYER, pMultiLayer); });
}

// Returns the position after the last value written, so that calls can fill one array in turn. A
// quaternion writes four values whatever the number of children; a type outside the range tested
// below writes none and gives pValues back. The array must have room for all of them.
double* KFCurveNode::GetZeroValues(double* pValues) const {
    if (!pValues) return pValues;
    if (mLayerType == KFCL_QUAT) {
        pValues[0] = pValues[1] = pValues[2] = 0.0;
        pValues[3] = 1.0;
        return pValues + 4;
    }
    if (mLayerType < KFCL_NOLAYER || mLayerType > KFCL_MULT) return pValues;
    int n = GetCount();
    // A leaf with its own curve counts as one value; a leaf without one writes nothing.
    if (n == 0 && mFCurve) n = 1;
    double lZero = mLayerType == KFCL_MULT ? 1.0 : 0.0;
    for (int i = 0; i < n; ++i) pValues[i] = lZero;
    return pValues + n;
}

// ------------------------------------------------------------ other state

void KFCurveNode::SetUseQuaternion(bool pUseQuaternion) {
    // Covers this layer and those after it, but not the children. Layer type and child list stay
    // as they are.
    for (KFCurveNode* n = this; n; n = n->mLayer) n->mUseQuaternion = pUseQuaternion;
    // Candidates set under the former setting are dropped in all layers before listeners hear of
    // the change.
    mObjectLayer->CandidateClear(0, true);
    mObjectLayer->NodeEvent(KFCURVENODEEVENT_CTRLCURVE);
}

void KFCurveNode::CandidateClear(int pLayerID, bool pAllLayers) {
    std::vector<std::pair<KFCurveNode*, int>> lStack;
    lStack.emplace_back(this, pLayerID);
    while (!lStack.empty()) {
        std::pair<KFCurveNode*, int> p = lStack.back();
        lStack.pop_back();
        KFCurveNode* n = p.first;
        // From here the walk moves to the last layer whose id does not exceed k: with layers 0, 2
        // and 5, id 3 clears layer 2. The children are then asked for the same id.
        int k = n->GetCorrectLayerID(p.second);
        while (n->mLayer && n->mLayer->mLayerID <= k) n = n->mLayer;
        if (n->mFCurve) n->mFCurve->CandidateClear();
        // The infinite time is also the value set at construction and stands for no stored total.
        n->mCandidateTotalTime = KTime(KTime::kInfinite);
        n->mSpecificCandidateMethod = 1;
        n->mTotalCandidateMethod = 1;
        for (int i = n->GetCount() - 1; i >= 0; --i)
            if (KFCurveNode* c = n->Get(i)) lStack.emplace_back(c, k);
        // Queued with its own id, so that the search above stops at that layer instead of going
        // past it.
        if (pAllLayers && n->mLayer) lStack.emplace_back(n->mLayer, n->mLayer->mLayerID);
    }
}

void KFCurveNode::CandidateClearSubLayers() {
    // Clears the layers after this one and leaves this layer's own candidates alone.
    if (mLayer) mLayer->CandidateClear(mLayer->mLayerID, true);
}

void KFCurveNode::SetRotationOrder(int pOrder) {
    for (KFCurveNode* n = this; n; n = n->mLayer) n->mRotationOrder = pOrder;
}

void KFCurveNode::SetVisibility(bool pVisible, bool pRecursive, bool pLayers) {
    std::vector<KFCurveNode*> lVisited;
    ForEachNode(this, pRecursive, pLayers, [&](KFCurveNode* n) {
        n->SetFlagBit(KFCURVENODE_VISIBLE, pVisible);
        // Events wait until all flags are set, so a listener sees the final state of the whole
        // walk. The nodes are kept as plain pointers: no listener may destroy one of them before
        // the loop below ends.
        lVisited.push_back(n);
    });
    // Deepest first, this node last.
    for (size_t i = lVisited.size(); i-- > 0;) lVisited[i]->NodeEvent(KFCURVENODEEVENT_SELECTION);
}

// Looks at the node's own curve, so a parent whose children hold the curves is not editable
// itself.
bool KFCurveNode::IsEditable() const { return GetVisibility() && mFCurve && mFCurve->GetSelected(); }

float* KFCurveNode::GetColor() { return mFCurve ? mFCurve->GetColor() : nullptr; }

void KFCurveNode::SetColor(float* pColor) {
    if (mFCurve) mFCurve->SetColor(pColor);
}

void KFCurveNode::SetSelected(bool pSelected, int pChildIndex, bool pLayers) {
    for (KFCurveNode* l = this; l; l = pLayers ? l->mLayer : nullptr) {
        // With a child index, the child at that position is taken from each layer's own tree. An
        // index out of range gives null, which ForEachNode ignores.
        KFCurveNode* lFrom = pChildIndex == -1 ? l : l->Get(pChildIndex);
        ForEachNode(lFrom, true, pLayers, [&](KFCurveNode* n) {
            if (n->mFCurve) n->mFCurve->SetSelected(pSelected);
        });
        if (pChildIndex == -1) break;  // the walk above already covered the chain
    }
}

void KFCurveNode::UserLockAdd() {
    // Locks are counted, so they nest. Removal walks the tree as it is then: a node added in
    // between would be decremented without having been incremented.
    ForEachNode(this, true, true, [](KFCurveNode* n) { ++n->mUserLock; });
}

void KFCurveNode::UserLockRemove() {
    ForEachNode(this, true, true, [](KFCurveNode* n) { --n->mUserLock; });
}

// ------------------------------------------------------------ curve slot

KFCurve* KFCurveNode::FCurveSet(KFCurve* pCurve, bool pDestroyOldCurve) {
    // Also protects the curve: without this test, setting the same curve with pDestroyOldCurve
    // would destroy it and then store it again.
    if (pCurve == mFCurve) return nullptr;
    KFCurve* lOld = mFCurve;
    if (pDestroyOldCurve && lOld) {
        lOld->Destroy();
        lOld = nullptr;
    }
    mFCurve = pCurve;
    NodeEvent(KFCURVENODEEVENT_FCURVE);
    // A curve returned here is no longer referenced by the node and is the caller's to destroy.
    // Null means there was none, it was destroyed, or the curve was the same.
    return lOld;
}

void KFCurveNode::FCurveReplace(KFCurve* pCurve) { FCurveSet(pCurve, true); }

void KFCurveNode::CreateFCurve() {
    // Curves go to the leaves of this layer's tree; leaves that have one keep it, and nodes with
    // children are passed over.
    ForEachNode(this, true, false, [](KFCurveNode* n) {
        if (n->GetCount() == 0 && !n->mFCurve) n->FCurveSet(KFCurveCreate(), false);
    });
}

bool KFCurveNode::FCurveCreated() const {
    // Mirrors CreateFCurve: true when that call would have nothing to add. The const_cast serves
    // the shared walk, whose visitor here only reads.
    bool lAll = true;
    ForEachNode(const_cast<KFCurveNode*>(this), true, false, [&](KFCurveNode* n) {
        if (n->GetCount() == 0 && !n->mFCurve) lAll = false;
    });
    return lAll;
}

double* KFCurveNode::CandidateTotalValueReserve(int pCount) {
    // Grows but does not shrink, keeping stored values and filling new ones with 0. The pointer
    // returned is valid until a later call has to grow the array.
    if (pCount > (int)mCandidateTotalValue.size()) mCandidateTotalValue.resize((size_t)pCount, 0.0);
    return mCandidateTotalValue.data();
}
