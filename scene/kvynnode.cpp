/*
 * Implements a scene node whose place in the hierarchy is held by connections between property
 * sets: a child's set is a source of its parent's. The child list is a cache of those sources,
 * kept up by ChildConnected and ChildDisconnected and rebuilt at the next read when it cannot
 * follow. AddChild has a join checked before it touches a connection and undoes it when the join
 * fails. Seldom used data sits in mRare, made by the first write that needs it, so readers test it
 * for null. Teardown may take two stages, Destruct and then the destructor, told apart by
 * mDestructed.
 */
#include "scene/kvynnode.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "attributes/kvynentity.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynnodefinderduplicatename.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// GetErrorText and mError index this table by EError, so the texts must stay in the order of the
// enum.
char const* const kNodeErrorTexts[KVynNode::eErrorCount] = {
    "Take node error",
    "Node name clash",
    "Material name clash",
    "Texture name clash",
    "Gobo name clash",
    "Target node is not a child of this object",
    "Operation with a target of the entity would generate a cyclic graph",
    "Index out of range",
};

// The node of the first entry of a connection list that is a node set.
template <class Get>
KVynNode* FirstNode(int pCount, Get pGet) {
    for (int i = 0; i < pCount; ++i)
        if (KVynNode* lNode = KVynNode::FromPlug(pGet(i))) return lNode;
    return nullptr;
}

}  // namespace

KSLOTPOOL_CLASS_OPERATORS_IMPLEMENT(KVynNode)

// ---- Caches and states -------------------------------------------------------

KVynNode::KVynTRSCache::KVynTRSCache()
    : mTHint(0), mRHint(0), mSHint(0), mLocalTime(0), mGlobalTime(0), mLocalValid(false), mGlobalValid(false) {
    Reset();
}

// Leaves mLocalTime and mGlobalTime as they are, so a time alone does not tell that the cache
// holds a result; the two valid flags do.
void KVynNode::KVynTRSCache::Reset() {
    mTHint = 0;
    mRHint = 0;
    mSHint = 0;
    mLocalValid = false;
    mGlobalValid = false;
}

KVynNode::KVynState::KVynState() : mId(0xFFFFFFFFu), mIdSet(false) { Reset(); }

void KVynNode::KVynState::Reset() {
    mId = 0xFFFFFFFFu;
    mIdSet = false;
}

// ---- Construction and destruction ---------------------------------------------

KVynNode::KVynNode(KVynSdkManager& pManager, char const* pName)
    : KVynTakeNodeContainer(pManager, pName, &mError),
      mCullingType(0),
      mPropertySet(nullptr),
      mEntity(nullptr),
      mNodeAttribute(nullptr),
      mError(kNodeErrorTexts, eErrorCount),
      mShadingMode(eLightShading),
      mMultiTakeMode(eMultiTake),
      mMultiLayer(false),
      mSelected(false),
      mChildrenValid(true),
      mLastJoinFailed(false),
      mDestructed(false) {
    // Reset writes through mPropertySet, so the set has to exist before it. Publishing comes last,
    // when the defaults are in place.
    mPropertySet = new KVynNodeProperties(this);
    Reset();
    Init();
    SetVisibility(true);
    SetShadingMode(eLightShading);
    if (!OweOwnProperties()) PublishProperties();
}

// A node still whole leaves its entity and has its property set destroyed; one that went through
// Destruct has only the set's memory left to give back.
KVynNode::~KVynNode() {
    // Wrappers nobody asked for are never made: a node going away
    // forgives them before its properties go.
    ForgiveProperties();
    ClearCharacterSlots();
    mLimits.Clear();
    if (!mDestructed) {
        LeaveEntity();
        // Set before Destroy, so that a Destruct reaching this node meanwhile returns at once.
        mDestructed = true;
        mPropertySet->Destroy(0);
    } else {
        // Destruct already disconnected everything.
        delete mPropertySet;
    }
    mPropertySet = nullptr;
    mRare.reset();
}

// The list holds pointers to strings that AddChildName allocated, so each is deleted before the
// list is cleared.
KVynNode::KVynNodeRare::~KVynNodeRare() {
    for (int i = mChildNames.GetCount() - 1; i >= 0; --i) delete mChildNames[i];
    mChildNames.Clear();
}

namespace {
// Exactly the default, every component and its sign: only that needs no
// storage of its own.
bool IsDefaultVector(KVynVector4 const& pVector) {
    // -0.0 compares equal to 0.0, so the sign bit has to be asked for separately.
    for (int i = 0; i < 4; ++i)
        if (pVector[i] != 0.0 || std::signbit(pVector[i])) return false;
    return true;
}
}  // namespace

// Zeros on a node without mRare allocate nothing. Once mRare exists even zeros are written, or an
// earlier value such as (0, 90, 0, 0) would stay.
void KVynNode::SetPostTargetRotation(KVynVector4 pRotation) {
    if (mRare || !IsDefaultVector(pRotation)) Made(mRare).mPostTargetRotation = pRotation;
}

// Same rule as SetPostTargetRotation; since mRare is shared, having set either vector makes the
// other one be written as well.
void KVynNode::SetTargetUpVector(KVynVector4 pUp) {
    if (mRare || !IsDefaultVector(pUp)) Made(mRare).mTargetUpVector = pUp;
}

// Takes the node out of the graph while the object itself lives on. The flag goes up before the
// node is taken apart, so a nested or second call does nothing and the destructor takes its short
// branch.
void KVynNode::Destruct() {
    if (mDestructed) return;
    ForgiveProperties();
    mDestructed = true;
    LeaveEntity();
    mPropertySet->Destruct();
}

void KVynNode::LeaveEntity() {
    // A node without parent (a root) is not taken out by a disconnection:
    // the subtree leaves here so no entity keeps a pointer to it.
    if (mEntity) SetEntity(nullptr, false);
}

int KVynNode::GetClassID() { return KVynNodeProperties::StaticClassId(); }

// Connections run between property sets, and this leads from a set back to its node. The class
// test is what makes the static_cast valid; null and plugs of other classes answer null, which
// lets callers walk mixed connection lists.
KVynNode* KVynNode::FromPlug(KPlug* pPlug) {
    if (!pPlug || !pPlug->Is(KVynNodeProperties::StaticClassId())) return nullptr;
    return static_cast<KVynNodeProperties*>(pPlug)->GetKVynNode();
}

// Answers an empty string, not null, for a value outside the table, negative ones included.
char const* KVynNode::GetErrorText(EError pError) {
    return pError >= 0 && pError < eErrorCount ? kNodeErrorTexts[pError] : "";
}

void KVynNode::Reset() {
    KVynNodeProperties& lSet = *mPropertySet;
    KgeTVector const lZero{0.0, 0.0, 0.0, 0.0};
    KgeTVector const lOne{1.0, 1.0, 1.0, 0.0};
    // Set as through the property, with notifications.
    lSet.QuaternionInterpolate().Set(false);
    lSet.RotationStiffnessX().Set(0.0);
    lSet.RotationStiffnessY().Set(0.0);
    lSet.RotationStiffnessZ().Set(0.0);
    // The others directly (vector setters keep the fourth component).
    lSet.RotationOffsetSet(lZero);
    lSet.RotationPivotSet(lZero);
    lSet.RotationPivotUpdateOffsetSet(lZero);
    lSet.ScalingOffsetSet(lZero);
    lSet.ScalingPivotSet(lZero);
    lSet.ScalingPivotUpdateOffsetSet(lZero);
    // Active flags are cleared along with the bounds: a range of 0 to 0 left active would hold the
    // channel at zero.
    lSet.TranslationActiveSet(false);
    lSet.TranslationMinSet(lZero);
    lSet.TranslationMaxSet(lZero);
    lSet.TranslationMinXSet(false);
    lSet.TranslationMinYSet(false);
    lSet.TranslationMinZSet(false);
    lSet.TranslationMaxXSet(false);
    lSet.TranslationMaxYSet(false);
    lSet.TranslationMaxZSet(false);
    lSet.RotationOrderSet(kEulerXYZ);
    lSet.RotationSpaceForLimitOnlySet(false);
    lSet.AxisLenSet(0.0);
    lSet.PreRotationSet(lZero);
    lSet.PostRotationSet(lZero);
    lSet.RotationActiveSet(false);
    lSet.RotationMinSet(lZero);
    lSet.RotationMaxSet(lZero);
    lSet.RotationMinXSet(false);
    lSet.RotationMinYSet(false);
    lSet.RotationMinZSet(false);
    lSet.RotationMaxXSet(false);
    lSet.RotationMaxYSet(false);
    lSet.RotationMaxZSet(false);
    lSet.InheritTypeSet(kInheritRrSs);
    lSet.ScalingActiveSet(false);
    lSet.ScalingMinSet(lZero);
    lSet.ScalingMaxSet(lZero);
    lSet.ScalingMinXSet(false);
    lSet.ScalingMinYSet(false);
    lSet.ScalingMinZSet(false);
    lSet.ScalingMaxXSet(false);
    lSet.ScalingMaxYSet(false);
    lSet.ScalingMaxZSet(false);
    lSet.GeometricTranslationSet(lZero);
    lSet.GeometricRotationSet(lZero);
    // Scaling is a factor, so its neutral value is one where the other vectors take zero.
    lSet.GeometricScalingSet(lOne);
    ResetPivotSets();
}

// Hands out changeable limits even from a const node, hence the const_cast on the owner.
KVynNodeLimits& KVynNode::GetLimits() const {
    return mLimits.Get(const_cast<KVynNode*>(this));
}

// ---- Virtual operations -------------------------------------------------------

KVynPropertyHandler* KVynNode::GetPropertyHandler() { return mPropertySet; }

// A node takes its type from its attribute; without one, this and GetTypeFlags both answer "Null".
KString KVynNode::GetTypeName() {
    if (mNodeAttribute) return mNodeAttribute->GetTypeName();
    return KString("Null");
}

KStringList KVynNode::GetTypeFlags() {
    if (mNodeAttribute) return mNodeAttribute->GetTypeFlags();
    KStringList lList;
    lList.Add("Null");
    return lList;
}

// The cache objects are kept and only emptied; a node without mRare has none.
void KVynNode::ResetTakeCaches() {
    if (!mRare) return;
    if (mRare->mCurrentTakeCache) mRare->mCurrentTakeCache->Reset();
    if (mRare->mDefaultTakeCache) mRare->mDefaultTakeCache->Reset();
}

// The caches are emptied before the base class switches takes, so they are emptied also when it
// refuses the index.
bool KVynNode::SetCurrentTakeNode(int pIndex) {
    ResetTakeCaches();
    return KVynTakeNodeContainer::SetCurrentTakeNode(pIndex);
}

bool KVynNode::SetCurrentTakeNode(char const* pName) {
    ResetTakeCaches();
    return KVynTakeNodeContainer::SetCurrentTakeNode(pName);
}

// ---- Hierarchy ------------------------------------------------------------------

KVynNode* KVynNode::GetParent() const {
    // This node's set is a source of its parent's, so the parent is found among the destinations.
    // A look-at list that has this node as its target is a destination too, and FirstNode passes
    // over it.
    KVynNodeProperties* lSet = mPropertySet;
    return FirstNode(lSet->GetDstCount(), [lSet](int i) { return lSet->GetDst(i); });
}

// Fills the cache in source order, leaving out sources that are not nodes. The live children are
// those from mChildrenHead on; slots before it are a gap left by removals. It is const because
// reading methods call it, so a read can write the cache.
void KVynNode::RebuildChildren() const {
    mChildren.clear();
    mChildrenHead = 0;
    int const lCount = mPropertySet->GetSrcCount();
    for (int i = 0; i < lCount; ++i)
        if (KVynNode* lChild = FromPlug(mPropertySet->GetSrc(i))) mChildren.push_back(lChild);
    mChildrenValid = true;
}

// A connection added at the end can simply be appended. One put in between, as when AddChild
// restores an old place, would need its rank among the node sources, so the list is left to be
// rebuilt. A list already invalid needs no upkeep.
void KVynNode::ChildConnected(KVynNode* pChild, int pSrcIndex) {
    if (!mChildrenValid) return;
    if (pSrcIndex == mPropertySet->GetSrcCount() - 1)
        mChildren.push_back(pChild);
    else
        mChildrenValid = false;
}

void KVynNode::ChildDisconnected(KVynNode* pChild, int pSrcIndex) {
    if (!mChildrenValid) return;
    size_t const lCount = mChildren.size() - mChildrenHead;
    // Every source was a child: the connection's position is the child's,
    // so children leaving from the front cost no search.
    size_t const lAt = static_cast<size_t>(pSrcIndex);
    // The source is already gone from the connection list here, hence the + 1: with 3 cached
    // children and 2 sources left, every source was a child and pSrcIndex is the child's rank. The
    // pointer is compared as well before the position is used.
    if (pSrcIndex >= 0 && lCount == static_cast<size_t>(mPropertySet->GetSrcCount()) + 1 && lAt < lCount &&
        mChildren[mChildrenHead + lAt] == pChild) {
        // The first child leaves by moving the head, with no shifting. The last remaining one goes
        // to the erase below, which also resets the head.
        if (lAt == 0 && lCount > 1) {
            mChildren[mChildrenHead++] = nullptr;
            // The gap is given back once it outweighs the rest.
            if (mChildrenHead >= 32 && mChildrenHead * 2 >= mChildren.size()) {
                // Reached from 32 empty slots on, when they make up at least half the vector: with
                // 100 slots, at head 50. The erase then moves no more entries than were removed
                // before it, so emptying a long list from the front stays linear.
                mChildren.erase(mChildren.begin(), mChildren.begin() + static_cast<std::ptrdiff_t>(mChildrenHead));
                mChildrenHead = 0;
            }
            return;
        }
        mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(mChildrenHead + lAt));
        if (mChildren.size() == mChildrenHead) {
            mChildren.clear();
            mChildrenHead = 0;
        }
        return;
    }
    // The connection list itself was searched and shifted the same way.
    auto lIt = std::find(mChildren.rbegin(), mChildren.rend() - mChildrenHead, pChild);
    // The search stops short of the gap before mChildrenHead. A child not found means that cache
    // and connections disagree, so the cache is dropped. For one that is found, base() points one
    // past it, which is why the erase steps on by one first.
    if (lIt == mChildren.rend() - mChildrenHead)
        mChildrenValid = false;
    else
        mChildren.erase(std::next(lIt).base());
}

// The argument is ignored: only direct children are counted.
int KVynNode::GetChildCount(bool) const {
    if (!mChildrenValid) RebuildChildren();
    return static_cast<int>(mChildren.size() - mChildrenHead);
}

KVynNode* KVynNode::GetChild(int pIndex) const {
    if (!mChildrenValid) RebuildChildren();
    size_t const lCount = mChildren.size() - mChildrenHead;
    if (pIndex < 0 || pIndex >= static_cast<int>(lCount)) return nullptr;
    // Every source a child: the connection list answers directly, whatever
    // reordering it went through.
    if (static_cast<int>(lCount) == mPropertySet->GetSrcCount()) return FromPlug(mPropertySet->GetSrc(pIndex));
    // Some sources are not nodes, so source positions do not match child ranks: with sources A, a
    // plug that is no node, and B, GetChild(1) has to answer B, while source 1 is the other plug.
    return mChildren[mChildrenHead + static_cast<size_t>(pIndex)];
}

// True when pNode is this node or lies above it, which is when joining pNode below this node would
// close a cycle.
bool KVynNode::IsSelfOrAncestor(KVynNode const* pNode) const {
    if (!pNode) return false;
    if (pNode == this) return true;
    if (pNode->GetChildCount() == 0) {
        // The turns below, without the list: two steps up, then the walk
        // down is done.
        KVynNode const* lParent = GetParent();
        if (!lParent) return false;
        if (lParent == pNode) return true;
        return lParent->GetParent() == pNode;
    }
    // Up from this node and down through pNode's subtree in turns: the
    // first walk to finish decides, so the cost is the smaller of the two.
    KVynNode const* lUp = GetParent();
    std::vector<KVynNode const*> lDown;
    lDown.push_back(pNode);
    size_t lNext = 0;
    for (;;) {
        // Past the root without meeting pNode: it is no ancestor. A node three levels deep gets
        // here in the fourth round, however large pNode's subtree is.
        if (!lUp) return false;
        if (lUp == pNode) return true;
        lUp = lUp->GetParent();
        // All of pNode's subtree was visited without meeting this node, so the way up need not be
        // finished.
        if (lNext >= lDown.size()) return false;
        KVynNode const* lNode = lDown[lNext++];
        int const lCount = lNode->GetChildCount();
        for (int i = 0; i < lCount; ++i) {
            KVynNode const* lChild = lNode->GetChild(i);
            if (lChild == this) return true;
            lDown.push_back(lChild);
        }
    }
}

// Answers 0 when the join is allowed, otherwise the error id for AddChild to record. It changes no
// connection, so a refused child is still at its old place. A null child counts as a cyclic graph.
int KVynNode::CheckNewChild(KVynNode* pChild, bool pMoving) const {
    if (!pChild || IsSelfOrAncestor(pChild)) return eCyclicGraph;
    // A scene's root is nobody's child: under another node it would leave
    // its own entity and the scene without a root.
    if (pChild->mEntity && pChild->mEntity->GetRootNode() == pChild) return eCyclicGraph;
    // A node of this entity already has its place in it (a parent, or it is
    // the root); only AddChild, which first takes it off, may move it.
    if (!pMoving && mEntity && pChild->mEntity == mEntity) return eCyclicGraph;
    // Only a subtree entering the entity from outside is searched for duplicate names; a move
    // within the entity brings in no new ones.
    if (mEntity && pChild->mEntity != mEntity) {
        // Names clash only within the subtree: a lone node has nothing to
        // clash with (the check compares node names and gobos, and a light
        // has one gobo).
        if (pChild->GetChildCount() == 0) return 0;
        KVynNodeFinderDuplicateName lFinder(nullptr);
        lFinder.Apply(*pChild);
        return lFinder.GetDuplicateErrorId();
    }
    return 0;
}

bool KVynNode::AddChild(KVynNode* pChild) {
    if (!pChild) return false;
    if (int const lError = CheckNewChild(pChild, true)) {
        mError.SetLastErrorID(lError);
        return false;
    }
    KVynNode* lOldParent = pChild->GetParent();
    int lOldIndex = -1;
    if (lOldParent) {
        // The position has to be taken before RemoveChild, as it is needed to put the child back
        // if the new connection fails.
        lOldIndex = lOldParent->mPropertySet->FindSrcFromEnd(pChild->mPropertySet);
        lOldParent->RemoveChild(pChild);
    }
    // Cleared first, so that only a failure reported while ConnectSrc runs counts. The connection
    // itself may succeed while joining the entity does not, which is why both are tested.
    mLastJoinFailed = false;
    bool lConnected = mPropertySet->ConnectSrc(pChild->mPropertySet);
    if (lConnected && mLastJoinFailed) {
        // Never left attached outside the entity.
        mPropertySet->DisconnectSrc(pChild->mPropertySet);
        lConnected = false;
    }
    mLastJoinFailed = false;
    // The old position is used, so a failed move keeps the order of the siblings. A child that had
    // no parent stays without one.
    if (!lConnected && lOldParent) {
        // Back where it was.
        lOldParent->mPropertySet->ConnectSrcAt(lOldIndex, pChild->mPropertySet);
    }
    return lConnected;
}

// Cuts the connection but does not delete the child. The answer is pChild as given, null included,
// so it does not tell whether anything was removed.
KVynNode* KVynNode::RemoveChild(KVynNode* pChild) {
    if (pChild && pChild != this) KPlug::DisconnectPlug(pChild->mPropertySet, mPropertySet);
    return pChild;
}

KVynNode* KVynNode::FindChild(char const* pName, bool pRecursive, bool pInitialName) const {
    // Both sides are compared as whole names, so the name asked for goes through PrefixName first,
    // once for the whole search.
    KString const lName = KVynSdkManager::PrefixName("Model::", pName);
    auto lMatches = [&](KVynNode const* pNode) {
        char const* lOwn = pInitialName ? pNode->GetInitialName() : pNode->GetName();
        return lOwn && std::strcmp(lOwn, lName.ToChars()) == 0;
    };
    if (!pRecursive) {
        int const lCount = GetChildCount();
        for (int i = 0; i < lCount; ++i) {
            KVynNode* lChild = GetChild(i);
            if (lMatches(lChild)) return lChild;
        }
        return nullptr;
    }
    // Pre-order with an explicit stack: children pushed last first.
    std::vector<KVynNode*> lStack;
    // Pushing from last to first makes the first child come off the stack first. With children A
    // and B and A1 under A, the order is A, A1, B; this node itself is not tested.
    for (int i = GetChildCount() - 1; i >= 0; --i) lStack.push_back(GetChild(i));
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        if (lMatches(lNode)) return lNode;
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i) lStack.push_back(lNode->GetChild(i));
    }
    return nullptr;
}

// ---- Targets ----------------------------------------------------------------------

void KVynNode::SetTarget(KVynNode* pTarget) {
    if (!pTarget) return;
    KPropertyObjectList& lList = mPropertySet->LookAtProperty();
    // A target already in the list is not connected a second time.
    if (!lList.IsConnectedSrc(pTarget->mPropertySet)) lList.ConnectSrc(pTarget->mPropertySet);
}

KVynNode* KVynNode::GetTarget() const {
    // The Find form can answer null, so asking a node that has no look-at property does not go
    // through LookAtProperty.
    KPropertyObjectList* lList = mPropertySet->FindLookAtProperty();
    if (!lList) return nullptr;
    return FirstNode(lList->GetSrcCount(), [lList](int i) { return lList->GetSrc(i); });
}

// Works as SetTarget does, on the up-vector list; null is ignored here too.
void KVynNode::SetTargetUp(KVynNode* pNode) {
    if (!pNode) return;
    KPropertyObjectList& lList = mPropertySet->UpVectorProperty();
    if (!lList.IsConnectedSrc(pNode->mPropertySet)) lList.ConnectSrc(pNode->mPropertySet);
}

KVynNode* KVynNode::GetTargetUp() const {
    KPropertyObjectList* lList = mPropertySet->FindUpVectorProperty();
    if (!lList) return nullptr;
    return FirstNode(lList->GetSrcCount(), [lList](int i) { return lList->GetSrc(i); });
}

// ---- Attribute ----------------------------------------------------------------------

KVynNodeAttribute* KVynNode::SetNodeAttribute(KVynNodeAttribute* pAttribute) {
    // Setting the same attribute again changes nothing and answers null, as does replacing no
    // attribute; otherwise the previous one is answered, detached but not deleted.
    if (pAttribute == mNodeAttribute) return nullptr;
    KVynNodeAttribute* lPrevious = mNodeAttribute;
    // The new pointer is in place before the old attribute is told, so a look at this node from
    // UnsetNode finds the new state.
    mNodeAttribute = pAttribute;
    if (lPrevious) lPrevious->UnsetNode();
    if (pAttribute) {
        KVynNode* lOther = pAttribute->GetNode();
        // An attribute belongs to one node at a time. If the other node still holds it, that node
        // lets go through its own SetNodeAttribute, which also updates its modes; if only the
        // attribute's back pointer is left, that alone is cleared.
        if (lOther && lOther != this) {
            if (lOther->mNodeAttribute == pAttribute)
                lOther->SetNodeAttribute(nullptr);
            else
                pAttribute->UnsetNode();
        }
        pAttribute->SetNode(*this);
    }
    ApplyAttributeModes();
    return lPrevious;
}

// ---- Character links ------------------------------------------------------------------

int KVynNode::AddCharacterLink(KVynCharacter* pCharacter, int pLinkType, int pNodeId, int pSubId) {
    // Links are not checked for duplicates: adding one twice stores two, and Find and Remove act
    // on the first. The index answered holds until an earlier link is removed.
    std::vector<KVynLinkToCharacter>& lLinks = Made(mRare).mCharacterLinks;
    lLinks.push_back({pCharacter, pLinkType, pNodeId, pSubId});
    return static_cast<int>(lLinks.size()) - 1;
}

int KVynNode::FindCharacterLink(KVynCharacter* pCharacter, int pLinkType, int pNodeId, int pSubId) const {
    if (!pCharacter) return -1;
    if (!mRare) return -1;
    std::vector<KVynLinkToCharacter> const& lLinks = mRare->mCharacterLinks;
    KVynLinkToCharacter const lLink{pCharacter, pLinkType, pNodeId, pSubId};
    for (size_t i = 0; i < lLinks.size(); ++i)
        if (lLinks[i] == lLink) return static_cast<int>(i);
    return -1;
}

// Answers the index the link had, or -1. Later links move down by one: after removing 1 of 0, 1,
// 2, the former link 2 is at 1.
int KVynNode::RemoveCharacterLink(KVynCharacter* pCharacter, int pLinkType, int pNodeId, int pSubId) {
    if (!mRare) return -1;
    std::vector<KVynLinkToCharacter>& lLinks = mRare->mCharacterLinks;
    KVynLinkToCharacter const lLink{pCharacter, pLinkType, pNodeId, pSubId};
    for (size_t i = 0; i < lLinks.size(); ++i) {
        if (lLinks[i] == lLink) {
            lLinks.erase(lLinks.begin() + static_cast<std::ptrdiff_t>(i));
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Removes the character's links whatever their type and ids, and answers how many went, not an
// index. The others keep their order.
int KVynNode::RemoveCharacterLinks(KVynCharacter* pCharacter) {
    if (!mRare) return 0;
    std::vector<KVynLinkToCharacter>& lLinks = mRare->mCharacterLinks;
    size_t const lBefore = lLinks.size();
    lLinks.erase(std::remove_if(lLinks.begin(), lLinks.end(),
                                [pCharacter](KVynLinkToCharacter const& pLink) { return pLink.mCharacter == pCharacter; }),
                 lLinks.end());
    return static_cast<int>(lBefore - lLinks.size());
}

bool KVynNode::GetCharacterLink(int pIndex, KVynCharacter** pCharacter, int* pLinkType, int* pNodeId,
                                int* pSubId) const {
    // The range test comes before mRare is used: links are stored there, so an index within the
    // count means that it exists.
    if (pIndex < 0 || pIndex >= GetCharacterLinkCount()) return false;
    // All four outputs are required, and on failure none of them is written.
    if (!pCharacter || !pLinkType || !pNodeId || !pSubId) return false;
    KVynLinkToCharacter const& lLink = mRare->mCharacterLinks[static_cast<size_t>(pIndex)];
    *pCharacter = lLink.mCharacter;
    *pLinkType = lLink.mLinkType;
    *pNodeId = lLink.mNodeId;
    *pSubId = lLink.mSubId;
    return true;
}

// ---- Child names ------------------------------------------------------------------------

void KVynNode::AddChildName(char const* pName) { Made(mRare).mChildNames.Add(new KString(pName ? pName : "")); }

char const* KVynNode::GetChildName(unsigned int pIndex) const {
    // The index is unsigned, so a negative value passed in becomes a huge one and answers null as
    // well. The text belongs to the node and must not be freed by the caller.
    if (pIndex >= GetChildNameCount()) return nullptr;
    return mRare->mChildNames[static_cast<int>(pIndex)]->ToChars();
}

}  // namespace vynsdk_400
