/*
 * Holds a tree of bones and converts it between skeleton file values and scene nodes. After
 * parsing, SetupPosition derives each bone's rest transform from global axes and bone vectors, and
 * RemoveDummy may then fold away bones without DOFs. For import, samples are collected into curves
 * between StartSamplingData and StopSamplingData, and ASFToVYN or MergeASFToVYN hands those curves
 * to the nodes. For export, GetDofValues runs the sampling math backwards. Axes, offsets and bone
 * vectors are in the skeleton's global frame, while rest values and keys are relative to the
 * parent's axis frame.
 */
#include "formats/motion/asf/kvynasfnode.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "attributes/kvynskeleton.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "curves/kfcurvenode.h"
#include "formats/motion/common/kvyneulerorder.h"
#include "formats/motion/common/kvynmotionkeys.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

// Fills all sixteen cells, so the fourth row and column are defined even where a later call writes
// only the rotation part.
void SetIdentity(KgeRMatrix& pM) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) pM[r][c] = KmIdentity[r][c];
}

// The ordinary product A·B: a row vector goes through A first.
KgeRMatrix Mul(KgeRMatrix const& pA, KgeRMatrix const& pB) {
    KgeRMatrix lOut;
    SetIdentity(lOut);
    // KmRR takes its factors in the opposite order, hence the swap.
    KmRR(lOut, pB, pA);
    return lOut;
}

// Callers use the result as the inverse, which holds only for pure rotations: the transpose of a
// 90 degree turn is the turn by -90.
KgeRMatrix Transposed(KgeRMatrix const& pM) {
    KgeRMatrix lOut;
    SetIdentity(lOut);
    KmRi(lOut, pM);
    return lOut;
}

// The row vector v·M (3x3 part), w 1.
KVynVector4 Apply(KVynVector4 const& pV, KgeRMatrix const& pM) {
    KVynVector4 lOut(0.0, 0.0, 0.0, 1.0);
    for (int j = 0; j < 3; ++j) lOut[j] = pV[0] * pM[0][j] + pV[1] * pM[1][j] + pV[2] * pM[2][j];
    return lOut;
}

KgeRMatrix XYZ(double pX, double pY, double pZ) {
    KgeRMatrix lOut;
    SetIdentity(lOut);
    KmXYZtoR(lOut, pX, pY, pZ);
    return lOut;
}

void EulerXYZ(KgeRMatrix const& pM, double* pAngles) { KmRtoVXYZ(pAngles, pM); }

// A value must be finite and fit a float: 1e39 is a valid double but lies beyond FLT_MAX, so it is
// refused.
bool Keyable(double pValue) { return std::isfinite(pValue) && std::fabs(pValue) <= FLT_MAX; }

// X, Y and Z curves drawn red, green and blue.
float const kCurveColors[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

// Overwrites the three slots without freeing them, so they must be empty on entry. A curve that
// cannot be created leaves null, which callers detect with AllCurves.
void MakeCurves(KFCurve** pCurves) {
    for (int i = 0; i < 3; ++i) {
        pCurves[i] = KFCurveCreate();
        if (pCurves[i]) pCurves[i]->SetColor(kCurveColors[i]);
    }
}

bool AllCurves(KFCurve* const* pCurves) { return pCurves[0] && pCurves[1] && pCurves[2]; }

void DestroyThree(KFCurve** pCurves) {
    for (int i = 0; i < 3; ++i) {
        if (pCurves[i]) pCurves[i]->Destroy();
        pCurves[i] = nullptr;
    }
}

char const* const kAxisNames[3] = {"X", "Y", "Z"};

// A LimbNode skeleton node of that name; null when the manager makes none.
KVynNode* MakeLimbNode(KVynSdkManager& pManager, char const* pName) {
    KVynNode* lNode = pManager.CreateKVynNode(pName);
    if (!lNode) return nullptr;
    // Without a skeleton attribute the node is still returned, just not marked as a limb.
    if (KVynSkeleton* lSkeleton = pManager.CreateKVynSkeleton()) {
        lSkeleton->SetSkeletonType(KVynSkeleton::eLimbNode);
        lNode->SetNodeAttribute(lSkeleton);
    }
    return lNode;
}

// Direct children matched by name without namespace prefix: a scan for a
// few children, a table for many, so merging stays linear.
class KChildNames {
public:
    explicit KChildNames(KVynNode* pParent) : mParent(pParent) {
        if (pParent->GetChildCount() <= kScanLimit) return;
        for (int i = 0; i < pParent->GetChildCount(); ++i) {
            KVynNode* lChild = pParent->GetChild(i);
            // emplace leaves an existing entry alone, so with duplicate names the first child
            // wins, as it does in the scan.
            if (lChild) mTable.emplace(lChild->GetNameWithoutNameSpacePrefix().ToChars(), lChild);
        }
    }
    KVynNode* Find(char const* pName) const {
        // The choice is made again from the current child count, so the parent must not gain or
        // lose children between construction and the last lookup.
        if (mParent->GetChildCount() > kScanLimit) {
            auto lFound = mTable.find(pName);
            return lFound == mTable.end() ? nullptr : lFound->second;
        }
        for (int i = 0; i < mParent->GetChildCount(); ++i) {
            KVynNode* lChild = mParent->GetChild(i);
            if (lChild && std::strcmp(lChild->GetNameWithoutNameSpacePrefix().ToChars(), pName) == 0) return lChild;
        }
        return nullptr;
    }

private:
    static constexpr int kScanLimit = 16;
    KVynNode* mParent;
    std::unordered_map<std::string, KVynNode*> mTable;  // the first child of each name
};

}  // namespace

KVynAsfNode::KVynAsfNode()
    : mDofCount(0),
      mDofCodes{},
      mAxisOrder(0),
      mAxisAngles{0.0, 0.0, 0.0},
      mBoneVector(0.0, 0.0, 0.0, 1.0),
      mDirection(0.0, 0.0, 0.0, 1.0),
      mLength(0.0),
      mParent(nullptr),
      mOffset(0.0, 0.0, 0.0, 1.0),
      mRestT(0.0, 0.0, 0.0, 1.0),
      mRestR{0.0, 0.0, 0.0},
      mRestS(1.0, 1.0, 1.0, 1.0),
      mBound(false),
      mTNode(nullptr),
      mRNode(nullptr),
      mSNode(nullptr),
      mTCurve{},
      mRCurve{},
      mPendingT{0.0, 0.0, 0.0},
      mPendingR{0.0, 0.0, 0.0},
      mPending(false),
      mReserve(0) {
    // Identity axes make a bone without an axis, or without a parent, behave as unrotated.
    SetIdentity(mAxisMatrix);
    SetIdentity(mParentAxis);
}

// Frees the curves not yet handed to a node and the whole subtree. The parent's list is not
// touched, so a bone must be taken out of it before being deleted on its own.
KVynAsfNode::~KVynAsfNode() {
    DestroyCurves();
    // Descendants are taken off one level at a time and deleted without
    // children of their own, so no destructor recurses.
    std::vector<KVynAsfNode*> lStack;
    lStack.swap(mChildren);
    while (!lStack.empty()) {
        KVynAsfNode* lBone = lStack.back();
        lStack.pop_back();
        // The children move to the stack before the bone is deleted; its own destructor then finds
        // an empty list.
        lStack.insert(lStack.end(), lBone->mChildren.begin(), lBone->mChildren.end());
        lBone->mChildren.clear();
        delete lBone;
    }
}

void KVynAsfNode::DestroyCurves() {
    DestroyThree(mTCurve);
    DestroyThree(mRCurve);
}

// ---- Structure -------------------------------------------------------------

KVynAsfNode* KVynAsfNode::Find(char const* pName) {
    if (!pName) return nullptr;
    std::vector<KVynAsfNode*> lStack(1, this);
    while (!lStack.empty()) {
        KVynAsfNode* lBone = lStack.back();
        lStack.pop_back();
        if (lBone->mName == pName) return lBone;
        // Pushed from last to first so that the first child is popped first. The search is
        // therefore depth first in file order, and the first of several equal names is returned.
        for (size_t i = lBone->mChildren.size(); i-- > 0;) lStack.push_back(lBone->mChildren[i]);
    }
    return nullptr;
}

// The parent owns the child from here on and deletes it in its destructor. A former parent is not
// told, so the child must have been removed there first.
void KVynAsfNode::AddChild(KVynAsfNode* pChild) {
    if (!pChild) return;
    pChild->mParent = this;
    mChildren.push_back(pChild);
}

// Gives ownership back to the caller without deleting. A bone that is not a direct child is
// ignored.
void KVynAsfNode::RemoveChild(KVynAsfNode* pChild) {
    for (size_t i = 0; i < mChildren.size(); ++i) {
        if (mChildren[i] != pChild) continue;
        mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(i));
        pChild->mParent = nullptr;
        return;
    }
}

// The order of the calls matters: values are later read and written by the same index, and
// rotations are applied in that order. A full list refuses the code and stays unchanged.
bool KVynAsfNode::AddDof(int pCode) {
    if (mDofCount >= kMaxDofCount) return false;
    mDofCodes[mDofCount++] = pCode;
    return true;
}

// Relies on the translation codes being the lowest ones; eTx to eTz also serve as the indices 0 to
// 2 into vectors.
bool KVynAsfNode::HasTranslationDof() const {
    for (int i = 0; i < mDofCount; ++i)
        if (mDofCodes[i] <= eTz) return true;
    return false;
}

// Relies on the rotation codes being contiguous, with eRz the lowest and eRx the highest. A code
// listed twice counts twice.
int KVynAsfNode::RotationDofCount() const {
    int lCount = 0;
    for (int i = 0; i < mDofCount; ++i)
        if (mDofCodes[i] >= eRz && mDofCodes[i] <= eRx) ++lCount;
    return lCount;
}

// ---- Frames ----------------------------------------------------------------

void KVynAsfNode::SetAxisFromAngles() {
    // Has to run after the angles or the order change and before SetupPosition, which copies this
    // matrix into the children.
    SetIdentity(mAxisMatrix);
    KmIJKtoR(mAxisMatrix, mAxisAngles[0], mAxisAngles[1], mAxisAngles[2], mAxisOrder);
}

void KVynAsfNode::GetAxisInverse(KgeRMatrix& pInverse) const { pInverse = Transposed(mAxisMatrix); }

void KVynAsfNode::GetParentAxisInverse(KgeRMatrix& pInverse) const { pInverse = Transposed(mParentAxis); }

// ---- Scene nodes -----------------------------------------------------------

void KVynAsfNode::SetKFCurvePointers(KVynNode* pNode, char const* pTakeName) {
    if (!pNode) return;
    KVynVector4 const lRestR(mRestR[0], mRestR[1], mRestR[2], 0.0);
    pNode->SetDefaultT(mRestT);
    pNode->SetDefaultR(lRestR);
    // No take name: the rest values are all; there is no take to key.
    if (!pTakeName || !*pTakeName) return;
    pNode->CreateTakeNode(pTakeName);
    pNode->SetCurrentTakeNode(pTakeName);
    KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
    // Still the default take means the named one could not be made current. Nothing is keyed then,
    // and the curves stay with the bone.
    if (!lTake || lTake == pNode->GetDefaultTakeNode()) return;
    struct Channel {
        char const* mPath;
        KFCurve** mCurves;
        double mRest[3];
    };
    Channel const lChannels[2] = {{"Transform/T", mTCurve, {mRestT[0], mRestT[1], mRestT[2]}},
                                  {"Transform/R", mRCurve, {mRestR[0], mRestR[1], mRestR[2]}}};
    for (Channel const& lChannel : lChannels) {
        KFCurveNode* lNode = lTake->FindChannel(lChannel.mPath);
        if (!lNode) continue;
        if (AllCurves(lChannel.mCurves)) {
            for (int i = 0; i < 3; ++i) {
                int const lIndex = lNode->Find(kAxisNames[i]);
                KFCurveNode* lAxis = lIndex >= 0 ? lNode->Get(lIndex) : nullptr;
                if (!lAxis) continue;
                lAxis->FCurveReplace(lChannel.mCurves[i]);
                // The channel owns the curve now; clearing the slot keeps DestroyCurves from
                // freeing it. A second call for the same bone has no curves left to give.
                lChannel.mCurves[i] = nullptr;
            }
            // Curves a channel could not take stay owned here and die
            // with the bone.
        }
        // The channel gets the rest value even when it has no curves, so an unanimated bone holds
        // its rest pose in this take too. The copy is needed because the table entry is const.
        double lRest[3] = {lChannel.mRest[0], lChannel.mRest[1], lChannel.mRest[2]};
        lNode->SetValue(lRest);
    }
}

void KVynAsfNode::ClearKFCurvePointers() {
    mTNode = mRNode = mSNode = nullptr;
    mBound = false;
}

// Binds the bone to a node for export. The old binding is cleared first, so a null node leaves the
// bone unbound rather than pointing at earlier channels.
void KVynAsfNode::GetKFCurvePointers(KVynNode* pNode) {
    ClearKFCurvePointers();
    if (!pNode) return;
    KVynVector4 lValue;
    mRestT = pNode->GetDefaultT(lValue);
    mRestT[3] = 1.0;
    pNode->GetDefaultR(lValue);
    for (int i = 0; i < 3; ++i) mRestR[i] = lValue[i];
    mRestS = pNode->GetDefaultS(lValue);
    mBound = true;
    // Under the default take no curve node is bound: the rest values are
    // written, never pointers left from another take.
    KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
    if (!lTake || lTake == pNode->GetDefaultTakeNode()) return;
    mTNode = lTake->FindChannel("Transform/T");
    mRNode = lTake->FindChannel("Transform/R");
    mSNode = lTake->FindChannel("Transform/S");
}

// Builds nodes for this bone and its subtree and returns the top one unattached, for the caller to
// place. It returns null when the top node cannot be made. The curves move from the bones into the
// nodes.
KVynNode* KVynAsfNode::ASFToVYN(KVynSdkManager& pManager, char const* pTakeName, bool pLimits) {
    struct Item {
        KVynAsfNode* mBone;
        KVynNode* mParent;
    };
    KVynNode* lTop = nullptr;
    std::vector<Item> lStack(1, Item{this, nullptr});
    while (!lStack.empty()) {
        Item const lItem = lStack.back();
        lStack.pop_back();
        KVynAsfNode* lBone = lItem.mBone;
        KVynNode* lNode = MakeLimbNode(pManager, lBone->mName.ToChars());
        // The children are pushed only at the end of the loop, so a bone whose node cannot be made
        // takes its subtree with it, while its siblings go on.
        if (!lNode) continue;
        lBone->SetKFCurvePointers(lNode, pTakeName);
        if (pLimits) lBone->SetLimits(lNode);
        // Built top-down: each node joins a parent that is already placed,
        // so no join walks a subtree.
        if (lItem.mParent)
            lItem.mParent->AddChild(lNode);
        else
            lTop = lNode;
        // A leaf's length would otherwise be lost, since a bone's vector is seen only as the
        // offset of its children. The extra node marks the far end.
        if (lBone->mChildren.empty() && lBone->mLength > 0.0) {
            KString lName(lBone->mName);
            lName += "_End";
            if (KVynNode* lEnd = MakeLimbNode(pManager, lName.ToChars())) {
                KgeRMatrix lInverse;
                lBone->GetAxisInverse(lInverse);
                // The bone vector is global, and the node wants it in the bone's own axes: if the
                // bone's X axis points along global Y, (0, 5, 0) becomes (5, 0, 0).
                lEnd->SetDefaultT(Apply(lBone->mBoneVector, lInverse));
                lNode->AddChild(lEnd);
            }
        }
        // Reversed so that the stack yields the children, and thus the new nodes, in file order.
        for (size_t i = lBone->mChildren.size(); i-- > 0;) lStack.push_back(Item{lBone->mChildren[i], lNode});
    }
    return lTop;
}

// Puts the bones' motion on nodes that already exist under pParent, matching level by level, and
// builds what has no match. Limits go only to newly built nodes; matched nodes keep theirs.
void KVynAsfNode::MergeASFToVYN(KVynSdkManager& pManager, KVynNode* pParent, char const* pTakeName, bool pLimits) {
    if (!pParent) return;
    struct Item {
        KVynAsfNode* mBone;
        KVynNode* mParent;
        KVynNode* mExisting;  // pParent's child of the bone's name, or null
    };
    // Each node's children are matched once for all the child bones.
    std::vector<Item> lStack(1, Item{this, pParent, KChildNames(pParent).Find(mName.ToChars())});
    while (!lStack.empty()) {
        Item const lItem = lStack.back();
        lStack.pop_back();
        // A node of the right name that carries no skeleton is no match. The bone's whole subtree
        // is then built new beside it, so none of its children need pushing.
        if (!lItem.mExisting || !lItem.mExisting->GetSkeleton()) {
            if (KVynNode* lTree = lItem.mBone->ASFToVYN(pManager, pTakeName, pLimits)) lItem.mParent->AddChild(lTree);
            continue;
        }
        lItem.mBone->SetKFCurvePointers(lItem.mExisting, pTakeName);
        std::vector<KVynAsfNode*> const& lChildren = lItem.mBone->mChildren;
        if (lChildren.empty()) continue;
        // The names live only for this one round of lookups, which finishes before new trees are
        // attached to the node in later rounds.
        KChildNames const lNames(lItem.mExisting);
        for (size_t i = lChildren.size(); i-- > 0;)
            lStack.push_back(Item{lChildren[i], lItem.mExisting, lNames.Find(lChildren[i]->mName.ToChars())});
    }
}

// ---- After reading a skeleton file ------------------------------------------

void KVynAsfNode::SetupPosition() {
    // A child reads its parent's bone vector, which is computed in this same pass, so parents have
    // to be visited before their children.
    ForEach([](KVynAsfNode* pBone) {
        if (!pBone->mParent) {
            // For the root, mBoneVector holds its position as given rather than a direction times
            // a length, so it is used directly.
            pBone->mRestT = pBone->mBoneVector;
            pBone->mRestT[3] = 1.0;
            EulerXYZ(pBone->mAxisMatrix, pBone->mRestR);
            return;
        }
        KVynAsfNode const* lParent = pBone->mParent;
        // Direction (0, 1, 0) and length 5 give (0, 5, 0), which the children then take as their
        // offset. The product can scale w as well, so it is set back to 1.
        pBone->mBoneVector = pBone->mDirection * pBone->mLength;
        pBone->mBoneVector[3] = 1.0;
        // The root's position is where the root node stands, not a bone
        // its children hang at the end of: they start at its joint.
        pBone->mOffset = lParent->mParent ? lParent->mBoneVector : KVynVector4(0.0, 0.0, 0.0, 1.0);
        pBone->mOffset[3] = 1.0;
        pBone->mParentAxis = lParent->mAxisMatrix;
        KgeRMatrix const lInverse = Transposed(pBone->mParentAxis);
        pBone->mRestT = Apply(pBone->mOffset, lInverse);
        // The axes are global, so the parent's is divided out. A bone with the same axes as its
        // parent gets a rest rotation of zero.
        EulerXYZ(Mul(pBone->mAxisMatrix, lInverse), pBone->mRestR);
    });
}

// Needs the offsets and parent axes from SetupPosition. With children A, D1, D2, B, where D1 holds
// a, b and D2 holds c, d, the result is A, B, d, c, b, a. The bone it is called on stays, even
// without DOFs.
void KVynAsfNode::RemoveDummy() {
    // Post-order: a bone's children are done before the bone dissolves its
    // DOF-less children. Children are visited from the last to the first,
    // each dissolved one's children appended (from its last to its first)
    // after the kept ones: the order of one dissolve at a time, made in a
    // single pass per bone.
    struct Item {
        KVynAsfNode* mBone;
        size_t mNext;  // children left to visit, counted from the end
    };
    std::vector<Item> lStack(1, Item{this, mChildren.size()});
    while (!lStack.empty()) {
        // This reference points into lStack and is dead after a push or pop. The push branch
        // therefore leaves at once, and the bone pointer is copied out before the pop.
        Item& lTop = lStack.back();
        if (lTop.mNext > 0) {
            KVynAsfNode* lChild = lTop.mBone->mChildren[--lTop.mNext];
            lStack.push_back(Item{lChild, lChild->mChildren.size()});
            continue;
        }
        KVynAsfNode* lBone = lTop.mBone;
        lStack.pop_back();
        bool lAny = false;
        for (KVynAsfNode* lChild : lBone->mChildren) lAny = lAny || lChild->mDofCount == 0;
        if (!lAny) continue;
        std::vector<KVynAsfNode*> lKept;
        std::vector<KVynAsfNode*> lDissolved;
        for (KVynAsfNode* lChild : lBone->mChildren) (lChild->mDofCount == 0 ? lDissolved : lKept).push_back(lChild);
        for (size_t d = lDissolved.size(); d-- > 0;) {
            KVynAsfNode* lDummy = lDissolved[d];
            for (size_t g = lDummy->mChildren.size(); g-- > 0;) {
                KVynAsfNode* lGrand = lDummy->mChildren[g];
                lGrand->mParentAxis = lDummy->mParentAxis;
                // Both offsets are global, so they simply add: a dummy at (0, 5, 0) with a child
                // at (0, 3, 0) puts that child at (0, 8, 0) from the new parent.
                lGrand->mOffset = lGrand->mOffset + lDummy->mOffset;
                lGrand->mOffset[3] = 1.0;
                KgeRMatrix const lInverse = Transposed(lGrand->mParentAxis);
                lGrand->mRestT = Apply(lGrand->mOffset, lInverse);
                // The rest rotation follows the new parent frame too: kept
                // against the dissolved bone's, the rest pose would lose its
                // turn.
                EulerXYZ(Mul(lGrand->mAxisMatrix, lInverse), lGrand->mRestR);
                lGrand->mParent = lBone;
                lKept.push_back(lGrand);
            }
            // The grandchildren belong to lBone now; left in this list, they would be deleted with
            // the dummy.
            lDummy->mChildren.clear();
            lDummy->mParent = nullptr;
            delete lDummy;
        }
        lBone->mChildren.swap(lKept);
    }
}

// Deletes leaves that have neither length nor keys. Keys are seen only through the channels bound
// by GetKFCurvePointers, so that has to run first for keyed leaves to survive.
void KVynAsfNode::RemoveEndSite() {
    ForEach([](KVynAsfNode* pBone) {
        std::vector<KVynAsfNode*>& lChildren = pBone->mChildren;
        size_t lKept = 0;
        for (size_t i = 0; i < lChildren.size(); ++i) {
            KVynAsfNode* lChild = lChildren[i];
            bool const lKeyed = (lChild->mTNode && lChild->mTNode->KeyGetCount() > 0) ||
                                (lChild->mRNode && lChild->mRNode->KeyGetCount() > 0);
            if (lChild->mChildren.empty() && lChild->mLength == 0.0 && !lKeyed) {
                lChild->mParent = nullptr;
                delete lChild;
                continue;
            }
            // The kept children slide down over the gaps in their old order, and the resize cuts
            // off the leftover pointers.
            lChildren[lKept++] = lChild;
        }
        lChildren.resize(lKept);
    });
}

// Locks the motions for which the bone has no DOF. The root is skipped and stays free. It needs
// the offset and parent axis, so SetupPosition comes before it.
void KVynAsfNode::SetLimits(KVynNode* pNode) {
    if (!pNode || !mParent) return;
    int const lOrder = EulerOrderFromOrderBuf(mDofCodes, mDofCount);
    KgeRMatrix lK;
    EulerOrderCorrectionMatrix(lK, lOrder);
    KgeRMatrix const lParentInverse = Transposed(mParentAxis);
    double lD[3], lA[3];
    // lK turns the axes to suit the DOF order. It goes into the default rotation as well as the
    // rotation axis, so the two have to be changed together.
    EulerXYZ(Mul(Mul(lK, mAxisMatrix), lParentInverse), lD);
    EulerXYZ(lK, lA);
    KVynVector4 const lO = Apply(mOffset, lParentInverse);

    KVynVector4 lMin(0.0, 0.0, 0.0, 0.0), lMax(0.0, 0.0, 0.0, 0.0);
    int k = 0;
    // Slots fill from Z down to X in DOF order, not by the axis named. A single rotation gives a
    // minimum of (0, 0, -180) and a maximum of (0, 0, 180); slots left at 0 to 0 are locked.
    for (int i = 0; i < mDofCount && k < 3; ++i) {
        if (mDofCodes[i] < eRz || mDofCodes[i] > eRx) continue;
        lMin[2 - k] = -180.0;
        lMax[2 - k] = 180.0;
        ++k;
    }
    KVynNodeLimits& lLimits = pNode->GetLimits();
    if (!HasTranslationDof()) {
        lLimits.SetAuto(KVynNodeLimits::kTranslation, false);
        lLimits.SetEnable(KVynNodeLimits::kTranslation, true);
        lLimits.SetDefault(KVynNodeLimits::kTranslation, KVynVector4(lO[0], lO[1], lO[2], 0.0));
    }
    // With three rotation DOFs nothing is locked, and the ranges computed above go unused.
    if (RotationDofCount() < 3) {
        lLimits.SetAuto(KVynNodeLimits::kRotation, false);
        lLimits.SetEnable(KVynNodeLimits::kRotation, true);
        lLimits.SetDefault(KVynNodeLimits::kRotation, KVynVector4(lD[0], lD[1], lD[2], 0.0));
        lLimits.SetMin(KVynNodeLimits::kRotation, lMin);
        lLimits.SetMax(KVynNodeLimits::kRotation, lMax);
        lLimits.SetRotationAxis(KVynVector4(lA[0], lA[1], lA[2], 0.0));
        lLimits.SetAxisLength(mLength);
    }
}

// ---- Sampling AMC values -----------------------------------------------------

void KVynAsfNode::CreateDataFromDOF() {
    // Drops the curves and held sample of an earlier run, so that its keys cannot mix with the
    // next one's.
    ForEach([](KVynAsfNode* pBone) {
        pBone->DestroyCurves();
        pBone->mPending = false;
    });
}

void KVynAsfNode::StartSamplingData(int64_t pReserve) {
    // Clamped while still 64 bits wide, so a huge count cannot wrap in the cast. The result lies
    // between 0 and kMotionKeyInitialReserve and is first used when BeginCurves runs.
    int32_t const lReserve = pReserve < 0 ? 0 : pReserve < kMotionKeyInitialReserve ? static_cast<int32_t>(pReserve)
                                                                                   : kMotionKeyInitialReserve;
    ForEach([lReserve](KVynAsfNode* pBone) { pBone->mReserve = lReserve; });
}

bool KVynAsfNode::IsAfterLastSample(KTime pTime) const {
    // All curves of a bone get their keys at the same times, so one curve answers for all.
    KFCurve* const lCurve = mTCurve[0] ? mTCurve[0] : mRCurve[0];
    if (lCurve && lCurve->KeyGetCount() > 0) return lCurve->KeyGetPtr(lCurve->KeyGetCount() - 1)->GetTime() < pTime;
    // No curve yet: a bone without any sample accepts every time, else the held sample decides. An
    // equal time counts as not after.
    return !mPending || mPendingTime < pTime;
}

// Runs at a bone's second sample. It makes the curves for the channels the DOFs touch and writes
// the held first sample into them, so no key is lost.
bool KVynAsfNode::BeginCurves() {
    if (HasTranslationDof()) MakeCurves(mTCurve);
    if (RotationDofCount() > 0) MakeCurves(mRCurve);
    // A curve the library could not make leaves the channel unsampled.
    if (!AllCurves(mTCurve)) DestroyThree(mTCurve);
    if (!AllCurves(mRCurve)) DestroyThree(mRCurve);
    bool lOk = true;
    if (AllCurves(mTCurve)) {
        MotionKey_Begin(mTCurve, 3, mReserve);
        // The append stands before the && so that it runs even after an earlier failure, and each
        // curve gets its key.
        for (int i = 0; i < 3; ++i)
            lOk = MotionKey_Append(mTCurve[i], mPendingTime, mPendingT[i], KFCURVE_INTERPOLATION_CUBIC) && lOk;
    }
    if (AllCurves(mRCurve)) {
        MotionKey_Begin(mRCurve, 3, mReserve);
        for (int i = 0; i < 3; ++i)
            lOk = MotionKey_Append(mRCurve[i], mPendingTime, mPendingR[i], KFCURVE_INTERPOLATION_CUBIC) && lOk;
    }
    mPending = false;
    return lOk;
}

// Takes one frame's values in DOF order and keys the local transform they give. Times are not
// checked here; IsAfterLastSample lets the caller do that. Values that cannot be keyed fail the
// call before anything is stored.
bool KVynAsfNode::AddSampleFromDOF(double const* pValues, KTime pTime, double pLengthScale, double pAngleScale) {
    KVynVector4 lT(0.0, 0.0, 0.0, 1.0);
    KgeRMatrix lQ;
    SetIdentity(lQ);
    for (int i = 0; i < mDofCount; ++i) {
        int const lCode = mDofCodes[i];
        if (lCode <= eTz) {
            lT[lCode] += pValues[i] * pLengthScale;
            continue;
        }
        double const lAngle = pValues[i] * pAngleScale;
        // The first listed rotation is applied first.
        switch (lCode) {
            case eRx: lQ = Mul(lQ, XYZ(lAngle, 0.0, 0.0)); break;
            case eRy: lQ = Mul(lQ, XYZ(0.0, lAngle, 0.0)); break;
            case eRz: lQ = Mul(lQ, XYZ(0.0, 0.0, lAngle)); break;
            default: break;
        }
    }
    KgeRMatrix const lParentInverse = Transposed(mParentAxis);
    // The DOF translation is in the bone's own axes: it is turned to global, moved by the offset,
    // then turned into the parent's axes. With unrotated axes, tx = 2 and offset (0, 5, 0) give
    // (2, 5, 0).
    KVynVector4 lLocal = Apply(lT, mAxisMatrix) + mOffset;
    lLocal = Apply(lLocal, lParentInverse);
    double lRotation[3];
    // With all angles zero this is the rest rotation from SetupPosition, so the motion is relative
    // to the rest pose.
    EulerXYZ(Mul(Mul(lQ, mAxisMatrix), lParentInverse), lRotation);
    for (int i = 0; i < 3; ++i) {
        if (!Keyable(lLocal[i]) || !Keyable(lRotation[i])) return false;
    }
    // The values were still checked, but a bone without DOFs has nothing to key.
    if (mDofCount == 0) return true;
    if (!AllCurves(mTCurve) && !AllCurves(mRCurve)) {
        // The first sample is only held back, so a bone sampled once never makes curves. The
        // second sample creates them and is then appended below as its own key.
        if (!mPending) {
            for (int i = 0; i < 3; ++i) {
                mPendingT[i] = lLocal[i];
                mPendingR[i] = lRotation[i];
            }
            mPendingTime = pTime;
            mPending = true;
            return true;
        }
        if (!BeginCurves()) return false;
    }
    bool lOk = true;
    if (AllCurves(mTCurve)) {
        for (int i = 0; i < 3; ++i)
            lOk = MotionKey_Append(mTCurve[i], pTime, lLocal[i], KFCURVE_INTERPOLATION_CUBIC) && lOk;
    }
    if (AllCurves(mRCurve)) {
        for (int i = 0; i < 3; ++i)
            lOk = MotionKey_Append(mRCurve[i], pTime, lRotation[i], KFCURVE_INTERPOLATION_CUBIC) && lOk;
    }
    return lOk;
}

// Closes the run that StartSamplingData opened and must come before the curves are handed to
// nodes. The first curve's key count stands for all three.
void KVynAsfNode::StopSamplingData() {
    ForEach([](KVynAsfNode* pBone) {
        // A single sample makes no curve: the node keeps its rest values.
        pBone->mPending = false;
        if (AllCurves(pBone->mTCurve)) {
            MotionKey_End(pBone->mTCurve, 3);
            if (pBone->mTCurve[0]->KeyGetCount() < 2)
                DestroyThree(pBone->mTCurve);
            else
                MotionKey_ReduceConstant(pBone->mTCurve, 3);
        }
        if (AllCurves(pBone->mRCurve)) {
            MotionKey_End(pBone->mRCurve, 3);
            if (pBone->mRCurve[0]->KeyGetCount() < 2) {
                DestroyThree(pBone->mRCurve);
            } else {
                // The filter goes before the reduction, so that constancy is judged on the final
                // rotation values.
                MotionKey_FilterRotation(pBone->mRCurve);
                MotionKey_ReduceConstant(pBone->mRCurve, 3);
            }
        }
    });
}

// ---- Writing AMC values --------------------------------------------------------

void KVynAsfNode::GetDofValues(KVynVector4 const& pT, KVynVector4 const& pR, double pLengthFactor,
                               double* pValues) const {
    // Exact reverse of AddSampleFromDOF. Sampling made R = Q * axis * inverse parent axis, so Q =
    // R * parent axis * inverse axis. The angles are taken out in the order the DOFs list them.
    // pValues needs room for mDofCount numbers.
    int const lOrder = EulerOrderFromOrderBuf(mDofCodes, mDofCount);
    KgeRMatrix const lAxisInverse = Transposed(mAxisMatrix);
    KgeRMatrix const lLocal = Mul(Mul(XYZ(pR[0], pR[1], pR[2]), mParentAxis), lAxisInverse);
    double lAngles[3] = {0.0, 0.0, 0.0};
    KmRtoVord(lAngles, lLocal, lOrder);
    KgeRVector lByAxis = {lAngles[0], lAngles[1], lAngles[2]};
    // The angles come out in rotation order; this puts them by axis, so the switch can pick x, y
    // or z by DOF code.
    OrderVector(lByAxis, lOrder);

    // Undoes the offset in global axes before turning into the bone's own: (2, 5, 0) with offset
    // (0, 5, 0) and unrotated axes gives back tx = 2, before the length factor.
    KVynVector4 lD = Apply(pT, mParentAxis) - mOffset;
    lD = Apply(lD, lAxisInverse);
    for (int i = 0; i < mDofCount; ++i) {
        int const lCode = mDofCodes[i];
        switch (lCode) {
            case eTx:
            case eTy:
            case eTz: pValues[i] = lD[lCode] * pLengthFactor; break;
            case eRx: pValues[i] = lByAxis.x; break;
            case eRy: pValues[i] = lByAxis.y; break;
            case eRz: pValues[i] = lByAxis.z; break;
            default: pValues[i] = 0.0; break;
        }
    }
}

}  // namespace vynsdk_400
