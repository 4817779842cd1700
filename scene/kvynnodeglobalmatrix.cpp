// The node's world matrix per pivot set, cached on the set's record, and
// the stateless functions that combine a local matrix with a parent's world
// matrix, either as whole affine matrices or with rotation and scale kept
// apart.
//
// Every walk here is a loop: a 100k-deep chain costs no stack, and the
// ancestor search stops on a cycle instead of looping.
#include <cstring>
#include <vector>

#include "kernel/containers/kslotpool.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/kmrir.h"
#include "scene/kvynnode.h"
#include "scene/kvynrotationterms.h"

namespace vynsdk_400 {

namespace {

typedef KVynNodeProperties::KVynPivot Pivot;

bool IsActive(Pivot const& pPivot) { return pPivot.mPivotState == KVynNode::kPivotActive; }

void CopyAffine(KVynMatrix& pTo, KgeAMatrix const& pFrom) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) pTo.Set(i, j, pFrom.m[i][j]);
}

void CopyAffine(KgeAMatrix& pTo, KVynMatrix const& pFrom) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) pTo.m[i][j] = pFrom.Get(i, j);
}

// The node's parent, or null. The node's own parent pointer says which
// children are really its own, so a node that some other node lists too is
// not walked twice.
KVynNode* ParentOf(KVynNode const* pNode) { return pNode->GetParent(); }

// The topmost ancestor, or null when the ancestors form a cycle (two
// pointers, one twice as fast: found within twice the cycle's length).
KVynNode* FindRoot(KVynNode* pNode) {
    KVynNode* lSlow = pNode;
    KVynNode* lFast = pNode;
    for (;;) {
        KVynNode* lNext = ParentOf(lFast);
        if (!lNext) return lFast;
        lFast = lNext;
        lNext = ParentOf(lFast);
        if (!lNext) return lFast;
        lFast = lNext;
        lSlow = ParentOf(lSlow);
        if (lSlow == lFast) return nullptr;
    }
}

// The node's global matrix from its own values and the parent's world
// matrix pParent (3x4 part used).
void ComputeOne(KVynNode& pNode, KVynNode::EPivotSet pSet, KgeAMatrix const& pParent) {
    // Read as they are: a node whose sets were never written keeps them
    // unmade, its world matrix in the light cache.
    Pivot const& lPivot = pNode.ReadPivotSet(pSet);
    bool const lActive = IsActive(lPivot);

    KVynVector4 t, r, s;
    pNode.GetDefaultT(t);
    pNode.GetDefaultR(r);
    pNode.GetDefaultS(s);
    if (lActive) t += lPivot.mRotationPivot;
    if (KVynNode* lParent = pNode.GetParent()) {
        Pivot const& lParentPivot = lParent->ReadPivotSet(pSet);
        // The child's translation is measured from the parent's frame
        // without the parent's pivot.
        if (IsActive(lParentPivot))
            t -= ThroughInverseRotation(lParentPivot.mRotationPivot, lParentPivot.mPostRotation);
    }
    if (lActive) t += lPivot.mRotationOffset;

    // L = S, then Rpost, then R, then Rpre, then t. Each rotation is a
    // 3x3 product; S scales rows.
    double lLocal[4][4];
    std::memcpy(lLocal, KmIdentity, sizeof(lLocal));
    KmXYZtoR(lLocal, r[0], r[1], r[2]);
    double lRotation[4][4];
    if (lActive) {
        KVynVector4 const& lPost = lPivot.mPostRotation;
        KVynVector4 const& lPre = lPivot.mPreRotation;
        if (lPost[0] != 0.0 || lPost[1] != 0.0 || lPost[2] != 0.0) {
            KmXYZtoR(lRotation, lPost[0], lPost[1], lPost[2]);
            KmRR(lLocal, lLocal, lRotation);
        }
        if (lPre[0] != 0.0 || lPre[1] != 0.0 || lPre[2] != 0.0) {
            KmXYZtoR(lRotation, lPre[0], lPre[1], lPre[2]);
            KmRR(lLocal, lRotation, lLocal);
        }
    }
    double const lScale[3] = {s[0], s[1], s[2]};
    KmRS(lLocal, lLocal, lScale);
    for (int j = 0; j < 3; ++j) lLocal[3][j] = t[j];

    KgeAMatrix lGlobal;
    std::memcpy(lGlobal.m, KmIdentity, sizeof(lGlobal.m));
    KmAA(lGlobal, pParent, lLocal);
    bool* lValid = nullptr;
    CopyAffine(pNode.GlobalMatrixCache(pSet, lValid), lGlobal);
    *lValid = true;
}

// pStart with pParent as its parent's world matrix, then its subtree
// top-down, each node reading its parent's freshly cached matrix. The child
// count of each node is taken before the node is recomputed.
void ComputeSubtree(KVynNode& pStart, KVynNode::EPivotSet pSet, KgeAMatrix const& pParent) {
    ComputeOne(pStart, pSet, pParent);
    std::vector<KVynNode*> lStack;
    for (int i = pStart.GetChildCount() - 1; i >= 0; --i) {
        KVynNode* lChild = pStart.GetChild(i);
        if (lChild && ParentOf(lChild) == &pStart) lStack.push_back(lChild);
    }
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        // Only a node's own children are stacked; in a cycle of parents the
        // start comes round again and ends the walk there.
        if (lNode == &pStart) continue;
        KVynNode* lParent = ParentOf(lNode);
        int const lCount = lNode->GetChildCount();
        KgeAMatrix lParentMatrix;
        bool* lValid = nullptr;
        CopyAffine(lParentMatrix, lParent->GlobalMatrixCache(pSet, lValid));
        ComputeOne(*lNode, pSet, lParentMatrix);
        for (int i = lCount - 1; i >= 0; --i) {
            KVynNode* lChild = lNode->GetChild(i);
            if (lChild && ParentOf(lChild) == lNode) lStack.push_back(lChild);
        }
    }
}

bool ValidSet(KVynNode::EPivotSet pSet) {
    return pSet == KVynNode::kSourcePivotSet || pSet == KVynNode::kDestinationPivotSet;
}

// Signed row lengths, and the rotation of M's rows divided by them rebuilt
// from its XYZ Euler angles (a zero row never divides: see KVynXMatrix).
void Split(KVynXMatrix const& pMatrix, double* pScale, double pRotation[4][4]) {
    KVynVector4 const s = pMatrix.GetS();
    KVynVector4 const r = pMatrix.GetR();
    for (int i = 0; i < 3; ++i) pScale[i] = s[i];
    std::memcpy(pRotation, KmIdentity, sizeof(double) * 16);
    KmXYZtoR(pRotation, r[0], r[1], r[2]);
}

}  // namespace

// The world caches of nodes whose pivot sets stay unmade (most nodes, once
// an import computes every world matrix) come from one pool.
KSLOTPOOL_CLASS_OPERATORS_IMPLEMENT_IN(KVynNode::KVynWorldCache, WorldCacheSlots)

KVynMatrix& KVynNode::GetGlobalMatrix(EPivotSet pSet, bool pForce) {
    if (!ValidSet(pSet)) {
        // A set that does not exist reads as the identity.
        static KVynMatrix sIdentity;
        sIdentity.SetIdentity();
        return sIdentity;
    }
    if (pForce || !IsGlobalMatrixCached(pSet)) {
        if (KVynNode* lRoot = FindRoot(this)) {
            lRoot->ComputeGlobalMatrix(pSet);
        } else {
            // Ancestors in a cycle have no root: this node's subtree alone,
            // under the identity.
            KgeAMatrix lIdentity;
            std::memcpy(lIdentity.m, KmIdentity, sizeof(lIdentity.m));
            ComputeSubtree(*this, pSet, lIdentity);
        }
    }
    bool* lValid = nullptr;
    return GlobalMatrixCache(pSet, lValid);
}

void KVynNode::ComputeGlobalMatrix(EPivotSet pSet) {
    if (!ValidSet(pSet)) return;
    KgeAMatrix lParent;
    std::memcpy(lParent.m, KmIdentity, sizeof(lParent.m));
    if (KVynNode* lParentNode = GetParent()) {
        // A stale parent recomputes the whole tree, this subtree included;
        // with no root to start from, the parent's stale matrix is used.
        if (!lParentNode->IsGlobalMatrixCached(pSet) && FindRoot(lParentNode))
            lParentNode->GetGlobalMatrix(pSet, false);
        bool* lValid = nullptr;
        CopyAffine(lParent, lParentNode->GlobalMatrixCache(pSet, lValid));
    }
    ComputeSubtree(*this, pSet, lParent);
}

// The cached global matrix as an affine matrix, for its decomposition.
static KVynXMatrix GlobalXMatrix(KVynNode& pNode, KVynNode::EPivotSet pSet, bool pForce) {
    KgeAMatrix lMatrix;
    CopyAffine(lMatrix, pNode.GetGlobalMatrix(pSet, pForce));
    KVynXMatrix lGlobal;
    lGlobal = lMatrix;
    return lGlobal;
}

KVynVector4 KVynNode::GetGlobalT(EPivotSet pSet, bool pForce) { return GlobalXMatrix(*this, pSet, pForce).GetT(); }

KVynVector4 KVynNode::GetGlobalR(EPivotSet pSet, bool pForce) { return GlobalXMatrix(*this, pSet, pForce).GetR(); }

KVynVector4 KVynNode::GetGlobalS(EPivotSet pSet, bool pForce) { return GlobalXMatrix(*this, pSet, pForce).GetS(); }

void KVynNode::ComputeGlobalMatrixVynStyle(KVynXMatrix& pGlobal, KVynXMatrix& pParentGlobal, KVynXMatrix& pLocal) {
    KmAA(static_cast<KgeAMatrix&>(pGlobal), static_cast<KgeAMatrix&>(pParentGlobal), static_cast<KgeAMatrix&>(pLocal));
}

void KVynNode::ComputeLocalMatrixVynStyle(KVynXMatrix& pLocal, KVynXMatrix& pParentGlobal, KVynXMatrix& pGlobal) {
    KmAiA(static_cast<KgeAMatrix&>(pLocal), static_cast<KgeAMatrix&>(pParentGlobal),
          static_cast<KgeAMatrix&>(pGlobal));
}

void KVynNode::ComputeGlobalMatrixTolvaneStyle(KVynXMatrix& pGlobal, KVynXMatrix& pParentGlobal,
                                               KVynXMatrix& pLocal) {
    // Everything is read before pGlobal, which may be an input, is written.
    KVynVector4 const t = pParentGlobal.MultT(pLocal.GetT());
    double lLocalScale[3], lParentScale[3];
    double lLocalRotation[4][4], lParentRotation[4][4];
    Split(pLocal, lLocalScale, lLocalRotation);
    Split(pParentGlobal, lParentScale, lParentRotation);
    double r[4][4];
    std::memcpy(r, KmIdentity, sizeof(r));
    KmRR(r, lParentRotation, lLocalRotation);
    double const s[3] = {lLocalScale[0] * lParentScale[0], lLocalScale[1] * lParentScale[1],
                         lLocalScale[2] * lParentScale[2]};
    KmRS(r, r, s);
    for (int j = 0; j < 3; ++j) r[3][j] = t[j];
    KgeAMatrix& lOut = static_cast<KgeAMatrix&>(pGlobal);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) lOut.m[i][j] = r[i][j];
}

void KVynNode::ComputeLocalMatrixTolvaneStyle(KVynXMatrix& pLocal, KVynXMatrix& pParentGlobal, KVynXMatrix& pGlobal) {
    // The kernel inverse leaves a zero column for a collapsed parent axis.
    KVynXMatrix const lInverse = pParentGlobal.Inverse();
    KVynVector4 const t = lInverse.MultT(pGlobal.GetT());
    double lParentScale[3], lGlobalScale[3];
    double lParentRotation[4][4], lGlobalRotation[4][4];
    Split(pParentGlobal, lParentScale, lParentRotation);
    Split(pGlobal, lGlobalScale, lGlobalRotation);
    double r[4][4];
    std::memcpy(r, KmIdentity, sizeof(r));
    KmRiR(r, lParentRotation, lGlobalRotation);
    // A parent axis of scale 0 leaves nothing to recover on that axis: 0.
    double s[3];
    for (int i = 0; i < 3; ++i) s[i] = lParentScale[i] != 0.0 ? lGlobalScale[i] / lParentScale[i] : 0.0;
    KmRS(r, r, s);
    for (int j = 0; j < 3; ++j) r[3][j] = t[j];
    KgeAMatrix& lOut = static_cast<KgeAMatrix&>(pLocal);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) lOut.m[i][j] = r[i][j];
}

}  // namespace vynsdk_400
