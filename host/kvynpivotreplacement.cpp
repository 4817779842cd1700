#include "host/kvynpivotreplacement.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "attributes/kvynskeleton.h"
#include "curves/kfcurve.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvynnodefinderduplicatename.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

char const kPreTag[] = "__Pre_";
char const kPostTag[] = "__Post_";
char const* const kClashMarkers[] = {"_ncl1_", "_ncl2_"};

KVynNode::EPivotSet const kSet0 = KVynNode::kSourcePivotSet;

bool IsZeroRotation(KVynVector4 const& pRotation) {
    return pRotation[0] == 0.0 && pRotation[1] == 0.0 && pRotation[2] == 0.0;
}

std::string Lower(char const* pText) {
    std::string lText(pText ? pText : "");
    for (char& lChar : lText)
        if (lChar >= 'A' && lChar <= 'Z') lChar = static_cast<char>(lChar - 'A' + 'a');
    return lText;
}

// ---- The subtree as walked ------------------------------------------------------------

// Entries in pre-order (children in order), so a parent always comes before
// its descendants; each entry's children are a run of the child list.
struct Entry {
    KVynNode* mNode;
    int mParent;  // entry, -1 for the start node
    int mFirstChild;
    int mChildCount;
};

struct Subtree {
    std::vector<Entry> mEntries;
    std::vector<int> mChildren;

    int Child(int pEntry, int pIndex) const {
        return mChildren[static_cast<size_t>(mEntries[static_cast<size_t>(pEntry)].mFirstChild + pIndex)];
    }
    KVynNode* Node(int pEntry) const { return mEntries[static_cast<size_t>(pEntry)].mNode; }
    int Count() const { return static_cast<int>(mEntries.size()); }
};

void Collect(KVynNode* pRoot, Subtree& pTree) {
    struct Pending {
        KVynNode* mNode;
        int mParent;
        int mSlot;
    };
    std::vector<Pending> lStack(1, Pending{pRoot, -1, -1});
    std::vector<KVynNode*> lChildren;
    while (!lStack.empty()) {
        Pending const lAt = lStack.back();
        lStack.pop_back();
        lChildren.clear();
        int const lTotal = lAt.mNode->GetChildCount();
        for (int i = 0; i < lTotal; ++i)
            if (KVynNode* lChild = lAt.mNode->GetChild(i)) lChildren.push_back(lChild);
        int const lIndex = pTree.Count();
        int const lCount = static_cast<int>(lChildren.size());
        int const lFirst = static_cast<int>(pTree.mChildren.size());
        pTree.mEntries.push_back(Entry{lAt.mNode, lAt.mParent, lFirst, lCount});
        if (lAt.mSlot >= 0) pTree.mChildren[static_cast<size_t>(lAt.mSlot)] = lIndex;
        pTree.mChildren.resize(pTree.mChildren.size() + static_cast<size_t>(lCount), -1);
        for (int i = lCount - 1; i >= 0; --i) lStack.push_back(Pending{lChildren[static_cast<size_t>(i)], lIndex, lFirst + i});
    }
}

// ---- Moving nodes -------------------------------------------------------------------------

// What a pass does to the hierarchy: per parent, its children from an index
// on are taken off (last first, so each removal finds its child at the end
// of the parent's list) and a new tail appended in order. Tails are appended
// bottom-up, while every parent being filled stands apart from its own
// parent, so no move walks the depth of the tree; whole subtrees join an
// entity once, at the top.
struct Relink {
    KVynNode* mParent;
    int mFrom;                       // first child taken off
    std::vector<KVynNode*> mTail;    // appended after
};

// Subtrees that will join an entity as one: the duplicate test AddChild
// makes, made before anything moves.
bool CanJoinAsOne(std::vector<KVynNode*> const& pRoots) {
    if (pRoots.empty()) return true;
    KVynNodeFinderDuplicateName lFinder(nullptr);
    for (KVynNode* lRoot : pRoots) lFinder.Apply(*lRoot);
    return lFinder.GetDuplicateErrorId() == 0;
}

void TakeOff(Relink const& pRelink) {
    for (int i = pRelink.mParent->GetChildCount() - 1; i >= pRelink.mFrom; --i)
        pRelink.mParent->RemoveChild(pRelink.mParent->GetChild(i));
}

// False when a child could not be appended (it is then left apart).
bool Append(Relink const& pRelink) {
    bool lResult = true;
    for (KVynNode* lChild : pRelink.mTail)
        if (!pRelink.mParent->AddChild(lChild)) lResult = false;
    return lResult;
}

// ---- Take nodes -------------------------------------------------------------------------

KVynTakeNode* TakeNamed(KVynNode& pNode, char const* pName) {
    int const lCount = pNode.GetTakeNodeCount();
    for (int i = 0; i < lCount; ++i) {
        char const* lName = pNode.GetTakeNodeName(i);
        if (lName && pName && std::strcmp(lName, pName) == 0) return pNode.GetTakeNode(i);
    }
    return pNode.CreateTakeNode(pName);
}

void SetValues(KFCurve* pX, KFCurve* pY, KFCurve* pZ, KVynVector4 const& pValue) {
    if (pX) pX->SetValue(static_cast<float>(pValue[0]));
    if (pY) pY->SetValue(static_cast<float>(pValue[1]));
    if (pZ) pZ->SetValue(static_cast<float>(pValue[2]));
}

void CopyCurve(KFCurve* pTo, KFCurve* pFrom) {
    if (pTo && pFrom) pTo->CopyFrom(*pFrom, true);
}

void CopyTranslationCurves(KVynTakeNode& pTo, KVynTakeNode& pFrom) {
    CopyCurve(pTo.GetTranslationX(), pFrom.GetTranslationX());
    CopyCurve(pTo.GetTranslationY(), pFrom.GetTranslationY());
    CopyCurve(pTo.GetTranslationZ(), pFrom.GetTranslationZ());
}

// ---- Inserted nulls ---------------------------------------------------------------------

// Export makes them without attribute (a file gives such a node a plain
// null attribute) or, for skeletons, with a limb-node skeleton.
bool LooksLikeInsertedNull(KVynNode& pNode) {
    if (!pNode.GetNodeAttribute() || pNode.GetNull()) return true;
    KVynSkeleton* lSkeleton = pNode.GetSkeleton();
    return lSkeleton && lSkeleton->GetSkeletonType() == KVynSkeleton::eLimbNode;
}

bool IsNullOf(KVynNode& pNull, KVynNode& pNode, EPivotNullKind pKind) {
    char const* lName = pNull.GetName();
    return lName && PivotNullName(pNode.GetName(), pKind) == lName && LooksLikeInsertedNull(pNull);
}

// Names of the manager's nodes without regard to case, gathered when the
// first null is about to be made.
class NameReservation {
public:
    explicit NameReservation(KVynSdkManager& pManager) : mManager(pManager), mGathered(false) {}
    // True, and the name reserved, when no node has it.
    bool Reserve(KString const& pName) {
        if (!mGathered) {
            mGathered = true;
            int const lCount = mManager.GetKVynNodeCount();
            mNames.reserve(static_cast<size_t>(lCount));
            for (int i = 0; i < lCount; ++i)
                if (KVynNode* lNode = mManager.GetKVynNode(i)) mNames.insert(Lower(lNode->GetName()));
        }
        return mNames.insert(Lower(pName.ToChars())).second;
    }

private:
    KVynSdkManager& mManager;
    bool mGathered;
    std::unordered_set<std::string> mNames;
};

// A null for the node: a limb-node skeleton when the node is a skeleton,
// else no attribute.
KVynNode* CreatePivotNull(KVynNode& pNode, KString const& pName, KVynSdkManager& pManager) {
    KVynNode* lNull = pManager.CreateKVynNode(pName.ToChars());
    if (!lNull) return nullptr;
    if (KVynSkeleton* lNodeSkeleton = pNode.GetSkeleton()) {
        if (KVynSkeleton* lSkeleton = pManager.CreateKVynSkeleton()) {
            lSkeleton->SetSkeletonType(KVynSkeleton::eLimbNode);
            lSkeleton->SetLimbNodeSize(lNodeSkeleton->GetLimbNodeSize());
            lNull->SetNodeAttribute(lSkeleton);
        }
    }
    return lNull;
}

// The node's pivot and offset move it after its pre-rotation; under a
// pre-rotation null they move it in the null's turned frame: the offset is
// carried so that pivot + offset keep their place, through the inverse of
// the pre-rotation (pInverse) or back through it.
void CarryOffset(KVynNode& pNode, KVynVector4 const& pPre, bool pInverse) {
    KVynNodeProperties::KVynPivot const& lSet = pNode.ReadPivotSet(kSet0);
    KVynVector4 const lPivot = lSet.mRotationPivot, lOffset = lSet.mRotationOffset;
    if (IsZeroRotation(lPivot) && IsZeroRotation(lOffset)) return;
    KgeRow4 r[4];
    KmXYZtoR(r, pPre[0], pPre[1], pPre[2]);
    double const v[3] = {lPivot[0] + lOffset[0], lPivot[1] + lOffset[1], lPivot[2] + lOffset[2]};
    double w[3];
    for (int j = 0; j < 3; ++j)
        w[j] = pInverse ? v[0] * r[j][0] + v[1] * r[j][1] + v[2] * r[j][2] : v[0] * r[0][j] + v[1] * r[1][j] + v[2] * r[2][j];
    pNode.SetRotationOffset(kSet0, KVynVector4(w[0] - lPivot[0], w[1] - lPivot[1], w[2] - lPivot[2], lOffset[3]));
}

// The pre-rotation null takes the rotation and the node's translation, in
// the default values and in every take (the node's translation curves move
// to it; the node keeps zero).
void FillPreNull(KVynNode& pNull, KVynNode& pNode) {
    KVynVector4 const lPre = pNode.ReadPivotSet(kSet0).mPreRotation;
    CarryOffset(pNode, lPre, true);
    KVynVector4 lTranslation;
    pNode.GetDefaultT(lTranslation);
    KVynVector4 const lZero;
    pNode.SetDefaultT(lZero);
    pNode.SetPreRotation(kSet0, lZero);
    int const lTakes = pNode.GetTakeNodeCount();
    for (int t = 0; t < lTakes; ++t) {
        KVynTakeNode* lTake = pNode.GetTakeNode(t);
        KVynTakeNode* lNullTake = lTake ? TakeNamed(pNull, lTake->GetName()) : nullptr;
        if (!lNullTake) continue;
        CopyTranslationCurves(*lNullTake, *lTake);
        for (KFCurve* lCurve : {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ()}) {
            if (!lCurve) continue;
            lCurve->KeyClear();
            lCurve->SetValue(0.0f);
        }
        SetValues(lNullTake->GetTranslationX(), lNullTake->GetTranslationY(), lNullTake->GetTranslationZ(), lTranslation);
        SetValues(lNullTake->GetEulerRotationX(), lNullTake->GetEulerRotationY(), lNullTake->GetEulerRotationZ(), lPre);
    }
    // Last, so the defaults keep their double values (the curves of the
    // default take hold single precision).
    pNull.SetDefaultR(lPre);
    pNull.SetDefaultT(lTranslation);
}

void FillPostNull(KVynNode& pNull, KVynNode& pNode) {
    KVynVector4 const lPost = pNode.ReadPivotSet(kSet0).mPostRotation;
    pNode.SetPostRotation(kSet0, KVynVector4());
    // Every take of the node, so the null has each take the scene is read
    // or written with.
    int const lTakes = pNode.GetTakeNodeCount();
    for (int t = 0; t < lTakes; ++t) {
        KVynTakeNode* lTake = pNode.GetTakeNode(t);
        KVynTakeNode* lNullTake = lTake ? TakeNamed(pNull, lTake->GetName()) : nullptr;
        if (lNullTake)
            SetValues(lNullTake->GetEulerRotationX(), lNullTake->GetEulerRotationY(), lNullTake->GetEulerRotationZ(), lPost);
    }
    pNull.SetDefaultR(lPost);
}

// The node takes a pre-rotation null's translation (defaults and every
// take's curves) and its rotation as pre-rotation.
void FoldPreNull(KVynNode& pNull, KVynNode& pNode) {
    KVynVector4 lTranslation;
    pNull.GetDefaultT(lTranslation);
    KVynVector4 lRotation;
    pNull.GetDefaultR(lRotation);
    int const lTakes = pNull.GetTakeNodeCount();
    for (int t = 0; t < lTakes; ++t) {
        KVynTakeNode* lNullTake = pNull.GetTakeNode(t);
        KVynTakeNode* lTake = lNullTake ? TakeNamed(pNode, lNullTake->GetName()) : nullptr;
        if (lTake) CopyTranslationCurves(*lTake, *lNullTake);
    }
    pNode.SetPreRotation(kSet0, KVynVector4(lRotation[0], lRotation[1], lRotation[2], 0.0));
    CarryOffset(pNode, lRotation, false);
    pNode.SetDefaultT(lTranslation);
}

void FoldPostNull(KVynNode& pNull, KVynNode& pNode) {
    KVynVector4 lRotation;
    pNull.GetDefaultR(lRotation);
    pNode.SetPostRotation(kSet0, KVynVector4(lRotation[0], lRotation[1], lRotation[2], 0.0));
}

// A node no null was folded into uses its pivots.
void ActivatePivots(KVynNode& pNode) {
    pNode.SetPivotState(KVynNode::kSourcePivotSet, KVynNode::kPivotActive);
    pNode.SetPivotState(KVynNode::kDestinationPivotSet, KVynNode::kPivotActive);
}

// ---- The start node's own pre-rotation null ---------------------------------------------

// Puts the null in the node's place among its parent's children, the node
// under it. False, nothing moved, when the parent's entity could not take
// the moved subtrees back.
bool InsertAbove(KVynNode& pNode, KVynNode& pNull) {
    KVynNode* lParent = pNode.GetParent();
    if (!lParent) return false;
    int const lCount = lParent->GetChildCount();
    int lAt = lCount - 1;
    while (lAt >= 0 && lParent->GetChild(lAt) != &pNode) --lAt;
    if (lAt < 0) return false;
    Relink lRelink{lParent, lAt, {}};
    for (int i = lAt; i < lCount; ++i) lRelink.mTail.push_back(lParent->GetChild(i));
    if (lParent->GetEntity()) {
        for (KVynNode* lChild : lRelink.mTail)
            if (!CanJoinAsOne({lChild})) return false;
    }
    TakeOff(lRelink);
    pNull.AddChild(&pNode);
    lRelink.mTail[0] = &pNull;
    Append(lRelink);
    return true;
}

// Entries that stay in an entity while the pass runs: the start node when
// it has one, and the children a relinked parent keeps.
std::vector<char> StayInEntity(Subtree const& pTree, std::vector<int> const& pFrom) {
    std::vector<char> lStays(static_cast<size_t>(pTree.Count()), 0);
    lStays[0] = pTree.Node(0)->GetEntity() != nullptr;
    for (int e = 0; e < pTree.Count(); ++e) {
        if (!lStays[static_cast<size_t>(e)]) continue;
        Entry const& lEntry = pTree.mEntries[static_cast<size_t>(e)];
        int const lKeep = pFrom[static_cast<size_t>(e)] < lEntry.mChildCount ? pFrom[static_cast<size_t>(e)] : lEntry.mChildCount;
        for (int i = 0; i < lKeep; ++i) lStays[static_cast<size_t>(pTree.Child(e, i))] = 1;
    }
    return lStays;
}

}  // namespace

KString PivotNullName(char const* pNodeName, EPivotNullKind pKind) {
    std::string const lName(pNodeName ? pNodeName : "");
    size_t const lPrefix = lName.find("::");
    size_t const lStart = lPrefix == std::string::npos ? 0 : lPrefix + 2;
    size_t lSplit = lName.size();
    for (char const* lMarker : kClashMarkers) {
        size_t const lAt = lName.find(lMarker, lStart + 1);
        if (lAt != std::string::npos && lAt < lSplit) lSplit = lAt;
    }
    std::string lResult = lName.substr(0, lSplit);
    lResult += pKind == kPreRotationNull ? kPreTag : kPostTag;
    lResult += lName.substr(lSplit);
    return KString(lResult.c_str());
}

bool ReplacePivotExport(KVynNode* pNode, KVynNode::EPivotSet, KVynSdkManager& pManager) {
    if (!pNode) return false;
    Subtree lTree;
    Collect(pNode, lTree);
    int const lCount = lTree.Count();
    NameReservation lNames(pManager);

    // What each node gets.
    std::vector<char> lPre(static_cast<size_t>(lCount), 0);
    std::vector<char> lPost(static_cast<size_t>(lCount), 0);
    bool lAny = false;
    for (int e = 0; e < lCount; ++e) {
        KVynNode& lNode = *lTree.Node(e);
        bool const lHasParent = e != 0 || lNode.GetParent() != nullptr;
        if (lHasParent && !IsZeroRotation(lNode.ReadPivotSet(kSet0).mPreRotation) &&
            lNames.Reserve(PivotNullName(lNode.GetName(), kPreRotationNull))) {
            lPre[static_cast<size_t>(e)] = 1;
        }
        if (!IsZeroRotation(lNode.ReadPivotSet(kSet0).mPostRotation) &&
            lNames.Reserve(PivotNullName(lNode.GetName(), kPostRotationNull))) {
            lPost[static_cast<size_t>(e)] = 1;
        }
        lAny = lAny || lPre[static_cast<size_t>(e)] || lPost[static_cast<size_t>(e)];
    }
    if (!lAny) return false;

    // Where each child list changes: a post-rotation null takes all of
    // them, else the first child that gets a pre-rotation null moves. Top-
    // down, so it is known which parents stay in an entity: what leaves one
    // of those must be able to come back (the test AddChild makes), else
    // those nulls are not made and their rotations stay on the nodes.
    std::vector<int> lFrom(static_cast<size_t>(lCount));
    std::vector<char> lStays(static_cast<size_t>(lCount), 0);
    lStays[0] = pNode->GetEntity() != nullptr;
    auto lFirstChange = [&](int pEntry) {
        Entry const& lEntry = lTree.mEntries[static_cast<size_t>(pEntry)];
        if (lPost[static_cast<size_t>(pEntry)]) return 0;
        for (int i = 0; i < lEntry.mChildCount; ++i)
            if (lPre[static_cast<size_t>(lTree.Child(pEntry, i))]) return i;
        return lEntry.mChildCount;
    };
    for (int e = 0; e < lCount; ++e) {
        Entry const& lEntry = lTree.mEntries[static_cast<size_t>(e)];
        int lAt = lFirstChange(e);
        if (lStays[static_cast<size_t>(e)] && lAt < lEntry.mChildCount) {
            std::vector<KVynNode*> lMoved;
            for (int i = lAt; i < lEntry.mChildCount; ++i) lMoved.push_back(lTree.Node(lTree.Child(e, i)));
            if (lPost[static_cast<size_t>(e)] && !CanJoinAsOne(lMoved)) {
                lPost[static_cast<size_t>(e)] = 0;
                lAt = lFirstChange(e);
                lMoved.erase(lMoved.begin(), lMoved.begin() + lAt);
            }
            bool lEachCan = true;
            for (KVynNode* lChild : lMoved) lEachCan = lEachCan && CanJoinAsOne({lChild});
            if (!lEachCan) {
                for (int i = 0; i < lEntry.mChildCount; ++i) lPre[static_cast<size_t>(lTree.Child(e, i))] = 0;
                lPost[static_cast<size_t>(e)] = 0;
                lAt = lEntry.mChildCount;
            }
        }
        lFrom[static_cast<size_t>(e)] = lAt;
        for (int i = 0; i < lAt; ++i) lStays[static_cast<size_t>(lTree.Child(e, i))] = lStays[static_cast<size_t>(e)];
    }
    if (lPre[0] && pNode->GetParent() && pNode->GetParent()->GetEntity()) {
        // Checked again when the null goes in; refused there too, it would
        // be made for nothing.
        KVynNode* lParent = pNode->GetParent();
        bool lAfter = false;
        for (int i = 0; i < lParent->GetChildCount(); ++i) {
            KVynNode* lChild = lParent->GetChild(i);
            lAfter = lAfter || lChild == pNode;
            if (lAfter && lChild != pNode && !CanJoinAsOne({lChild})) {
                lPre[0] = 0;
                break;
            }
        }
        if (lPre[0] && !CanJoinAsOne({pNode})) lPre[0] = 0;
    }

    // Take off, top-down.
    for (int e = 0; e < lCount; ++e) {
        Entry const& lEntry = lTree.mEntries[static_cast<size_t>(e)];
        if (lFrom[static_cast<size_t>(e)] < lEntry.mChildCount) TakeOff(Relink{lEntry.mNode, lFrom[static_cast<size_t>(e)], {}});
    }

    // The nulls, then the new tails bottom-up.
    std::vector<KVynNode*> lPreNull(static_cast<size_t>(lCount), nullptr);
    std::vector<KVynNode*> lPostNull(static_cast<size_t>(lCount), nullptr);
    for (int e = 0; e < lCount; ++e) {
        KVynNode& lNode = *lTree.Node(e);
        if (lPost[static_cast<size_t>(e)]) {
            lPostNull[static_cast<size_t>(e)] = CreatePivotNull(lNode, PivotNullName(lNode.GetName(), kPostRotationNull), pManager);
            if (lPostNull[static_cast<size_t>(e)]) FillPostNull(*lPostNull[static_cast<size_t>(e)], lNode);
        }
        if (lPre[static_cast<size_t>(e)]) {
            lPreNull[static_cast<size_t>(e)] = CreatePivotNull(lNode, PivotNullName(lNode.GetName(), kPreRotationNull), pManager);
            if (lPreNull[static_cast<size_t>(e)]) FillPreNull(*lPreNull[static_cast<size_t>(e)], lNode);
        }
    }
    for (int e = lCount - 1; e >= 0; --e) {
        Entry const& lEntry = lTree.mEntries[static_cast<size_t>(e)];
        KVynNode* lPostNode = lPostNull[static_cast<size_t>(e)];
        if (lFrom[static_cast<size_t>(e)] < lEntry.mChildCount) {
            Relink lRelink{lPostNode ? lPostNode : lEntry.mNode, 0, {}};
            for (int i = lFrom[static_cast<size_t>(e)]; i < lEntry.mChildCount; ++i) {
                int const lChild = lTree.Child(e, i);
                KVynNode* lTop = lPreNull[static_cast<size_t>(lChild)];
                lRelink.mTail.push_back(lTop ? lTop : lTree.Node(lChild));
            }
            Append(lRelink);
        }
        if (lPostNode) lEntry.mNode->AddChild(lPostNode);
        if (e != 0 && lPreNull[static_cast<size_t>(e)]) lPreNull[static_cast<size_t>(e)]->AddChild(lEntry.mNode);
    }
    bool lAtNode = lPostNull[0] != nullptr;
    if (KVynNode* lNull = lPreNull[0]) {
        if (InsertAbove(*pNode, *lNull)) {
            lAtNode = true;
        } else {
            // Its place could not be taken: the node keeps its rotation.
            FoldPreNull(*lNull, *pNode);
            pManager.DestroyKVynNode(lNull, true);
        }
    }
    return lAtNode;
}

namespace {

// The fold of both entry points: with pActivate, the nodes no null was
// folded into get active pivots; with pStays, nothing is folded when it
// holds any null back. The count of nulls folded, -1 when held back.
int FoldNulls(KVynNode* pNode, KVynSdkManager& pManager, bool pActivate, PivotNullStays pStays, void* pData) {
    if (!pNode) return 0;
    Subtree lTree;
    Collect(pNode, lTree);
    int const lCount = lTree.Count();

    // Which entries are inserted nulls, and of which node.
    enum : char { kReal = 0, kPreNull = 1, kPostNull = 2 };
    std::vector<char> lRole(static_cast<size_t>(lCount), kReal);
    bool lAny = false;
    for (int e = 1; e < lCount; ++e) {
        Entry const& lEntry = lTree.mEntries[static_cast<size_t>(e)];
        KVynNode& lNode = *lEntry.mNode;
        if (lEntry.mChildCount == 1 && IsNullOf(lNode, *lTree.Node(lTree.Child(e, 0)), kPreRotationNull)) {
            lRole[static_cast<size_t>(e)] = kPreNull;
        } else {
            Entry const& lParent = lTree.mEntries[static_cast<size_t>(lEntry.mParent)];
            if (lParent.mChildCount == 1 && IsNullOf(lNode, *lParent.mNode, kPostRotationNull))
                lRole[static_cast<size_t>(e)] = kPostNull;
        }
        lAny = lAny || lRole[static_cast<size_t>(e)] != kReal;
    }
    if (!lAny) {
        if (pActivate)
            for (int e = 1; e < lCount; ++e) ActivatePivots(*lTree.Node(e));
        return 0;
    }
    if (pStays) {
        for (int e = 1; e < lCount; ++e)
            if (lRole[static_cast<size_t>(e)] != kReal && pStays(*lTree.Node(e), pData)) return -1;
    }

    // The node each entry ends up under: the nearest ancestor kept.
    std::vector<int> lNewParent(static_cast<size_t>(lCount), -1);
    for (int e = 1; e < lCount; ++e) {
        int const lParent = lTree.mEntries[static_cast<size_t>(e)].mParent;
        lNewParent[static_cast<size_t>(e)] = lRole[static_cast<size_t>(lParent)] == kReal ? lParent : lNewParent[static_cast<size_t>(lParent)];
    }

    // The new child lists of the kept nodes, in pre-order: a folded null's
    // children take its place.
    std::vector<std::vector<KVynNode*>> lNewChildren(static_cast<size_t>(lCount));
    std::vector<int> lNewCount(static_cast<size_t>(lCount), 0);
    for (int e = 1; e < lCount; ++e)
        if (lRole[static_cast<size_t>(e)] == kReal) ++lNewCount[static_cast<size_t>(lNewParent[static_cast<size_t>(e)])];
    for (int e = 0; e < lCount; ++e) lNewChildren[static_cast<size_t>(e)].reserve(static_cast<size_t>(lNewCount[static_cast<size_t>(e)]));
    for (int e = 1; e < lCount; ++e)
        if (lRole[static_cast<size_t>(e)] == kReal) lNewChildren[static_cast<size_t>(lNewParent[static_cast<size_t>(e)])].push_back(lTree.Node(e));

    // Where each list changes; a null gives up all its children.
    std::vector<int> lFrom(static_cast<size_t>(lCount));
    for (int e = 0; e < lCount; ++e) {
        Entry const& lEntry = lTree.mEntries[static_cast<size_t>(e)];
        if (lRole[static_cast<size_t>(e)] != kReal) {
            lFrom[static_cast<size_t>(e)] = 0;
            continue;
        }
        std::vector<KVynNode*> const& lNew = lNewChildren[static_cast<size_t>(e)];
        int lAt = 0;
        while (lAt < lEntry.mChildCount && lAt < static_cast<int>(lNew.size()) &&
               lTree.Node(lTree.Child(e, lAt)) == lNew[static_cast<size_t>(lAt)])
            ++lAt;
        bool const lSame = lAt == lEntry.mChildCount && lAt == static_cast<int>(lNew.size());
        lFrom[static_cast<size_t>(e)] = lSame ? lEntry.mChildCount : lAt;
    }

    // The subtrees that leave an entity and come back must be able to;
    // when one could not, nothing is folded.
    bool lCanFold = true;
    std::vector<char> const lStays = StayInEntity(lTree, lFrom);
    for (int e = 0; e < lCount && lCanFold; ++e) {
        if (!lStays[static_cast<size_t>(e)] || lRole[static_cast<size_t>(e)] != kReal) continue;
        std::vector<KVynNode*> const& lNew = lNewChildren[static_cast<size_t>(e)];
        for (size_t i = static_cast<size_t>(lFrom[static_cast<size_t>(e)]); i < lNew.size() && lCanFold; ++i)
            lCanFold = CanJoinAsOne({lNew[i]});
    }
    if (!lCanFold) {
        if (pActivate)
            for (int e = 1; e < lCount; ++e) ActivatePivots(*lTree.Node(e));
        return -1;
    }

    // The values, top-down, so nulls stacked on one another fold in turn.
    std::vector<char> lFolded(static_cast<size_t>(lCount), 0);
    for (int e = 1; e < lCount; ++e) {
        if (lRole[static_cast<size_t>(e)] == kPreNull) {
            int const lChild = lTree.Child(e, 0);
            FoldPreNull(*lTree.Node(e), *lTree.Node(lChild));
            lFolded[static_cast<size_t>(lChild)] = 1;
        } else if (lRole[static_cast<size_t>(e)] == kPostNull) {
            int const lParent = lTree.mEntries[static_cast<size_t>(e)].mParent;
            FoldPostNull(*lTree.Node(e), *lTree.Node(lParent));
            lFolded[static_cast<size_t>(lParent)] = 1;
        }
    }
    for (int e = 1; e < lCount; ++e) {
        if (!pActivate || lRole[static_cast<size_t>(e)] != kReal || lFolded[static_cast<size_t>(e)]) continue;
        ActivatePivots(*lTree.Node(e));
    }

    for (int e = 0; e < lCount; ++e) {
        Entry const& lEntry = lTree.mEntries[static_cast<size_t>(e)];
        if (lFrom[static_cast<size_t>(e)] < lEntry.mChildCount) TakeOff(Relink{lEntry.mNode, lFrom[static_cast<size_t>(e)], {}});
    }
    for (int e = lCount - 1; e >= 0; --e) {
        if (lRole[static_cast<size_t>(e)] != kReal) continue;
        std::vector<KVynNode*> const& lNew = lNewChildren[static_cast<size_t>(e)];
        Relink lRelink{lTree.Node(e), 0, {}};
        lRelink.mTail.assign(lNew.begin() + std::min<size_t>(static_cast<size_t>(lFrom[static_cast<size_t>(e)]), lNew.size()), lNew.end());
        Append(lRelink);
    }
    // The nulls stand apart now, without children.
    int lDestroyed = 0;
    for (int e = 1; e < lCount; ++e) {
        if (lRole[static_cast<size_t>(e)] == kReal) continue;
        pManager.DestroyKVynNode(lTree.Node(e), true);
        ++lDestroyed;
    }
    return lDestroyed;
}

}  // namespace

void ReplacePivotImport(KVynNode* pNode, KVynNode::EPivotSet, KVynSdkManager& pManager) {
    FoldNulls(pNode, pManager, true, nullptr, nullptr);
}

int FoldPivotNulls(KVynNode* pNode, KVynSdkManager& pManager, PivotNullStays pStays, void* pData) {
    return FoldNulls(pNode, pManager, false, pStays, pData);
}

}  // namespace vynsdk_400
