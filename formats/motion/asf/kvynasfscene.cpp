/*
 * Builds a bone tree from scene nodes, hands one over to make or merge nodes, and ties existing
 * bones to the curves of like-named nodes. When bones are derived, each bone's frame is set up
 * before its children are attached, because attaching copies the parent's axis and bone vector.
 * Binding keeps the shape of the tree and renews the parent axes and curve pointers of the bones
 * it finds nodes for. The tree belongs to the scene object, so replacing the root leaves pointers
 * into the old tree dangling.
 */
#include "formats/motion/asf/kvynasfscene.h"

#include <algorithm>
#include <cmath>

#include "formats/motion/common/kvynsubtreenameindex.h"
#include "kernel/math/kgemath.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynAsfScene, KObject, "KVynAsfScene", -1)

namespace {

KgeRMatrix Identity() {
    KgeRMatrix lOut;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) lOut[r][c] = KmIdentity[r][c];
    return lOut;
}

bool SameTranslation(KVynVector4 const& pA, KVynVector4 const& pB) {
    return pA[0] == pB[0] && pA[1] == pB[1] && pA[2] == pB[2];
}

// A bone named after the node, without its namespace prefix.
KVynAsfNode* BoneFor(KVynNode* pNode) {
    KVynAsfNode* lBone = new KVynAsfNode;
    lBone->mName = pNode->GetNameWithoutNameSpacePrefix();
    return lBone;
}

// The bone hangs at the end of pParent, in its frame.
void Attach(KVynAsfNode* pParent, KVynAsfNode* pBone) {
    // The offset and parent axis are copies: SetupNode must have run on pParent before, and later
    // changes to its frame do not reach the bone.
    pParent->AddChild(pBone);
    pBone->mOffset = pParent->mBoneVector;
    pBone->mOffset[3] = 1.0;
    pBone->mParentAxis = pParent->mAxisMatrix;
}

}  // namespace

KVynAsfScene::KVynAsfScene() : mMassUnit(1.0), mLengthUnit(1.0), mAngleFactor(1.0), mRootBone(nullptr) {}

KVynAsfScene::~KVynAsfScene() { delete mRootBone; }

void KVynAsfScene::SetRoot(KVynAsfNode* pRoot) {
    // Without this test, setting the root already held would delete the tree and keep a pointer to
    // it.
    if (pRoot == mRootBone) return;
    delete mRootBone;
    mRootBone = pRoot;
}

KVynNode* KVynAsfScene::ASFToVYN(KVynSdkManager* pManager, char const* pTakeName, bool pLimits) {
    if (!pManager || !mRootBone) return nullptr;
    return mRootBone->ASFToVYN(*pManager, pTakeName, pLimits);
}

int KVynAsfScene::MergeASFToVYN(KVynSdkManager* pManager, KVynNode* pParent, char const* pTakeName, bool pLimits) {
    if (!pManager || !pParent || !mRootBone) return 0;
    KVynNode* lRoot = pParent->FindChild(mRootBone->mName.ToChars(), true);
    if (!lRoot || !lRoot->GetParent()) {
        if (KVynNode* lTree = mRootBone->ASFToVYN(*pManager, pTakeName, pLimits)) pParent->AddChild(lTree);
        return 0;
    }
    // The bone's merge looks only at direct children, so it gets the found node's own parent,
    // which may lie deeper than pParent.
    mRootBone->MergeASFToVYN(*pManager, lRoot->GetParent(), pTakeName, pLimits);
    return 0;
}

void KVynAsfScene::CreateRoot(KVynNode* pRoot) {
    KVynAsfNode* lRoot = new KVynAsfNode;
    lRoot->mName = "root";
    int const lDofs[6] = {KVynAsfNode::eTx, KVynAsfNode::eTy, KVynAsfNode::eTz,
                          KVynAsfNode::eRx, KVynAsfNode::eRy, KVynAsfNode::eRz};
    // The order of these calls is the order of the values on the root's line: translations, then
    // rotations X, Y, Z, although the rotation codes run Z, Y, X.
    for (int lCode : lDofs) lRoot->AddDof(lCode);
    lRoot->GetKFCurvePointers(pRoot);
    // A model built before is replaced whole; nothing of it is used again.
    SetRoot(lRoot);
}

// mParentAxis must be set before the call. With C the identity, pS 2 on each axis, pT (0, 5, 0)
// and a length unit of 1, mBoneVector becomes (0, 10, 0) in scene units and mLength 10 / 2.54,
// about 3.94, in file units.
void KVynAsfScene::SetupNode(KVynAsfNode* pBone, KVynVector4 pT, KVynVector4 pR, KVynVector4 pS) {
    KgeRMatrix lR = Identity();
    KmXYZtoR(lR, pR[0], pR[1], pR[2]);
    KgeRMatrix lC = Identity();
    KmRR(lC, pBone->mParentAxis, lR);  // C = R·P
    pBone->mAxisMatrix = lC;
    // Order code 0 goes with the XYZ angles taken from C next; the two must change together.
    pBone->mAxisOrder = 0;
    KmRtoVXYZ(pBone->mAxisAngles, lC);
    for (int i = 0; i < 3; ++i) pT[i] *= pS[i];
    KVynVector4 lBone(0.0, 0.0, 0.0, 1.0);
    for (int j = 0; j < 3; ++j) lBone[j] = pT[0] * lC[0][j] + pT[1] * lC[1][j] + pT[2] * lC[2][j];
    pBone->mBoneVector = lBone;
    double const lLength = lBone.Length();
    pBone->mDirection = lLength > 0.0 ? KVynVector4(lBone[0] / lLength, lBone[1] / lLength, lBone[2] / lLength, 1.0)
                                      : KVynVector4(0.0, 0.0, 0.0, 1.0);
    pBone->mLength = lLength * mLengthUnit / kCentimetresPerInch;
}

bool KVynAsfScene::VYNToASF(KVynNode* pRoot, bool pTranslation, KVynVector4 pScale) {
    mName = "ASF";
    // Set before any bone is built, because SetupNode multiplies each length by it.
    mLengthUnit = 1.0;
    if (!pRoot) {
        SetRoot(nullptr);
        return true;
    }
    CreateRoot(pRoot);
    RecursiveCreate(pRoot, mRootBone, pTranslation, pScale);
    mRootBone->RemoveEndSite();
    return true;
}

// A bone runs from its node's joint to the children's joints, so one bone vector serves only while
// all children share one offset. With children at (0, 5, 0) and (3, 5, 0), each gets a dummy
// holding its own offset.
void KVynAsfScene::RecursiveCreate(KVynNode* pNode, KVynAsfNode* pBone, bool pTranslation, KVynVector4 pScale) {
    struct Item {
        KVynNode* mNode;
        KVynAsfNode* mBone;
        KVynVector4 mScale;
    };
    std::vector<Item> lStack(1, Item{pNode, pBone, pScale});
    std::vector<KVynVector4> lOffsets;
    while (!lStack.empty()) {
        Item const lItem = lStack.back();
        lStack.pop_back();
        KVynNode* lNode = lItem.mNode;
        KVynAsfNode* lBone = lItem.mBone;
        KVynVector4 lS;
        lNode->GetDefaultS(lS);
        // Scaling is folded into the bone lengths and builds up down the tree: with 2 from above
        // and 3 on this node, the children's offsets are multiplied by 6.
        for (int i = 0; i < 3; ++i) lS[i] *= lItem.mScale[i];
        int const lCount = lNode->GetChildCount();
        lOffsets.clear();
        for (int i = 0; i < lCount; ++i) {
            KVynVector4 lT;
            lOffsets.push_back(lNode->GetChild(i)->GetDefaultT(lT));
        }
        bool const lRoot = lBone == mRootBone;
        // The root's bone vector is not written (the root's position always
        // is zero): any child off the root joint needs a dummy to carry it.
        bool lDummies = false;
        for (int i = 0; i < lCount && !lDummies; ++i) {
            if (lRoot)
                lDummies = lOffsets[static_cast<size_t>(i)].Length() > 0.0;
            else
                lDummies = !SameTranslation(lOffsets[static_cast<size_t>(i)], lOffsets[0]);
        }
        // A leaf has no child joint to point at, so its bone keeps the frame it was constructed
        // with.
        if (lCount > 0) {
            KVynVector4 lR;
            if (!lRoot) lNode->GetDefaultR(lR);
            SetupNode(lBone, lDummies ? KVynVector4() : lOffsets[0], lRoot ? KVynVector4() : lR, lS);
        }
        size_t const lFirst = lStack.size();
        for (int i = 0; i < lCount; ++i) {
            KVynNode* lChild = lNode->GetChild(i);
            KVynAsfNode* lHolder = lBone;
            if (lDummies) {
                // The dummy gets no DOFs and no curves, and its zero rotation gives it the
                // parent's axis, so it adds an offset and nothing else. Attach comes before
                // SetupNode because it supplies the parent axis.
                KVynAsfNode* lDummy = BoneFor(lChild);
                lDummy->mName += "Dummy";
                Attach(lBone, lDummy);
                SetupNode(lDummy, lOffsets[static_cast<size_t>(i)], KVynVector4(), lS);
                lHolder = lDummy;
            }
            KVynAsfNode* lNew = BoneFor(lChild);
            Attach(lHolder, lNew);
            lNew->GetKFCurvePointers(lChild);
            if (pTranslation) {
                lNew->AddDof(KVynAsfNode::eTx);
                lNew->AddDof(KVynAsfNode::eTy);
                lNew->AddDof(KVynAsfNode::eTz);
            }
            lNew->AddDof(KVynAsfNode::eRx);
            lNew->AddDof(KVynAsfNode::eRy);
            lNew->AddDof(KVynAsfNode::eRz);
            lStack.push_back(Item{lChild, lNew, lS});
        }
        // Children in order: the first child's subtree is taken first.
        std::reverse(lStack.begin() + static_cast<std::ptrdiff_t>(lFirst), lStack.end());
    }
}

bool KVynAsfScene::MergeVYNToASF(KVynNode* pRoot) {
    if (!mRootBone) return true;
    // Pointers of an earlier binding never outlive it.
    mRootBone->ForEach([](KVynAsfNode* pBone) { pBone->ClearKFCurvePointers(); });
    if (!pRoot) return true;
    mRootBone->GetKFCurvePointers(pRoot);
    RecursiveMerge(pRoot, mRootBone, mRootBone);
    return true;
}

// Each lookup is limited to nodes below the nearest ancestor found. If a bone has a node, its
// child has none and its grandchild has one, the grandchild is searched below the first node and
// takes the first bone's axis as its parent axis.
void KVynAsfScene::RecursiveMerge(KVynNode* pNode, KVynAsfNode* pBone, KVynAsfNode* pReference) {
    KVynSubtreeNameIndex const lIndex(pNode);
    struct Item {
        KVynNode* mNode;
        KVynAsfNode* mBone;
        KVynAsfNode* mReference;
    };
    std::vector<Item> lStack(1, Item{pNode, pBone, pReference});
    while (!lStack.empty()) {
        Item const lItem = lStack.back();
        lStack.pop_back();
        std::vector<KVynAsfNode*> const& lChildren = lItem.mBone->mChildren;
        for (size_t i = lChildren.size(); i-- > 0;) {
            KVynAsfNode* lChild = lChildren[i];
            KVynNode* lFound = lIndex.FindBelow(lItem.mNode, lChild->mName.ToChars());
            if (!lFound) {
                // Deeper bones are still looked for, against the nearest
                // found ancestor.
                lStack.push_back(Item{lItem.mNode, lChild, lItem.mReference});
                continue;
            }
            lChild->mParentAxis = lItem.mReference->mAxisMatrix;
            lChild->GetKFCurvePointers(lFound);
            lStack.push_back(Item{lFound, lChild, lChild});
        }
    }
}

std::unordered_map<std::string, KVynAsfNode*> KVynAsfScene::GetBonesByName() const {
    std::unordered_map<std::string, KVynAsfNode*> lBones;
    // emplace leaves an existing entry alone, so the first bone visited keeps the name.
    if (mRootBone) mRootBone->ForEach([&lBones](KVynAsfNode* pBone) { lBones.emplace(pBone->mName.ToChars(), pBone); });
    return lBones;
}

}  // namespace vynsdk_400
