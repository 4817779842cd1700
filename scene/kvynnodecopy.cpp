// Services of a node taken as a whole: assignment of another node's
// content, the selection flag over a subtree and the animation interval of
// a subtree. Subtree walks are iterative (KVynNodeWalk or a plain stack).
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncameraswitcher.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynskeleton.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynnodewalk.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// The attribute of the node goes, destroyed through the manager.
void DropAttribute(KVynNode& pNode) {
    if (KVynNodeAttribute* lOld = pNode.SetNodeAttribute(nullptr)) pNode.GetSdkManager().DestroyKVynNodeAttribute(lOld);
}

// The node's attribute of kind T, made through the manager (replacing and
// destroying what the node carried) when it has none; then the source's
// content copied into it. When the manager makes nothing the node keeps
// what it had.
template <class T, class Create>
void CopyAttributeOfKind(KVynNode& pNode, T* pMine, T& pSource, Create pCreate) {
    if (!pMine) {
        pMine = pCreate(pNode.GetSdkManager());
        if (!pMine) return;
        if (KVynNodeAttribute* lOld = pNode.SetNodeAttribute(pMine)) pNode.GetSdkManager().DestroyKVynNodeAttribute(lOld);
    }
    *pMine = pSource;
}

void CopyAttribute(KVynNode& pNode, KVynNode& pSource) {
    KVynNodeAttribute* lSource = pSource.GetNodeAttribute();
    switch (lSource ? lSource->GetAttributeType() : KVynNodeAttribute::eUnidentified) {
        case KVynNodeAttribute::eNull:
            CopyAttributeOfKind(pNode, pNode.GetNull(), *pSource.GetNull(),
                                [](KVynSdkManager& pManager) { return pManager.CreateKVynNull(); });
            break;
        case KVynNodeAttribute::eMarker:
            CopyAttributeOfKind(pNode, pNode.GetMarker(), *pSource.GetMarker(),
                                [](KVynSdkManager& pManager) { return pManager.CreateKVynMarker(); });
            break;
        case KVynNodeAttribute::eSkeleton:
            CopyAttributeOfKind(pNode, pNode.GetSkeleton(), *pSource.GetSkeleton(),
                                [](KVynSdkManager& pManager) { return pManager.CreateKVynSkeleton(); });
            break;
        case KVynNodeAttribute::eMesh:
            CopyAttributeOfKind(pNode, pNode.GetMesh(), *pSource.GetMesh(),
                                [](KVynSdkManager& pManager) { return pManager.CreateKVynMesh(); });
            break;
        case KVynNodeAttribute::eNurb:
            CopyAttributeOfKind(pNode, pNode.GetNurb(), *pSource.GetNurb(),
                                [](KVynSdkManager& pManager) { return pManager.CreateKVynNurb(); });
            break;
        case KVynNodeAttribute::ePatch:
            CopyAttributeOfKind(pNode, pNode.GetPatch(), *pSource.GetPatch(),
                                [](KVynSdkManager& pManager) { return pManager.CreateKVynPatch(); });
            break;
        case KVynNodeAttribute::eCamera:
            CopyAttributeOfKind(pNode, pNode.GetCamera(), *pSource.GetCamera(),
                                [](KVynSdkManager& pManager) { return pManager.CreateKVynCamera(); });
            break;
        case KVynNodeAttribute::eLight:
            CopyAttributeOfKind(pNode, pNode.GetLight(), *pSource.GetLight(),
                                [](KVynSdkManager& pManager) { return pManager.CreateKVynLight(); });
            break;
        case KVynNodeAttribute::eCameraSwitcher:
            // The manager makes no camera switcher (the scene owns the only
            // one), so only a node that carries one takes the content; any
            // other node keeps its attribute untouched.
            if (KVynCameraSwitcher* lMine = pNode.GetCameraSwitcher()) *lMine = *pSource.GetCameraSwitcher();
            break;
        default:
            // No attribute, an unidentified one or an optical reference:
            // the node is left without attribute.
            DropAttribute(pNode);
            break;
    }
}

}  // namespace

KVynNode& KVynNode::operator=(KVynNode& pSource) {
    // Assigning a node to itself changes nothing (and must not drop or
    // rebuild its own attribute on the way).
    if (this == &pSource) return *this;

    SetTarget(pSource.GetTarget());
    SetPostTargetRotation(pSource.GetPostTargetRotation());
    SetTargetUpVector(pSource.GetTargetUpVector());

    CopyAttribute(*this, pSource);

    SetVisibility(pSource.GetVisibility());
    SetShadingMode(pSource.GetShadingMode());
    SetMultiLayer(pSource.GetMultiLayer());
    SetMultiTakeMode(pSource.GetMultiTakeMode());

    // The pivot vectors only: states, orders, the scaling offset and the
    // geometric transforms stay this node's, and so do its cached global
    // matrices. The source's sets are read without being made.
    for (EPivotSet lSet : {kSourcePivotSet, kDestinationPivotSet}) {
        KVynNodeProperties::KVynPivot const& lFrom = pSource.PivotOrFresh(lSet);
        SetRotationOffset(lSet, lFrom.mRotationOffset);
        SetRotationPivot(lSet, lFrom.mRotationPivot);
        SetRotationPivotUpdateOffset(lSet, lFrom.mRotationPivotUpdateOffset);
        SetPreRotation(lSet, lFrom.mPreRotation);
        SetPostRotation(lSet, lFrom.mPostRotation);
        SetScalingPivot(lSet, lFrom.mScalingPivot);
        SetScalingPivotUpdateOffset(lSet, lFrom.mScalingPivotUpdateOffset);
    }

    ResetTakeCaches();
    if (mRare && mRare->mLocalState) mRare->mLocalState->Reset();
    if (mRare && mRare->mGlobalState) mRare->mGlobalState->Reset();

    mCullingType = pSource.mCullingType;

    // The limits object stays this node's own, values included.
    KVynTakeNodeContainer::operator=(pSource);

    // The copied default take is tied to no property, so the transform
    // defaults would keep this node's old values beside the source's
    // curves: take the source's values too, so both agree.
    KVynVector4 lValue;
    SetDefaultT(pSource.GetDefaultT(lValue));
    SetDefaultR(pSource.GetDefaultR(lValue));
    SetDefaultS(pSource.GetDefaultS(lValue));
    SetDefaultVisibility(pSource.GetDefaultVisibility());
    return *this;
}

// ---- Selection ------------------------------------------------------------------

void KVynNode::SetSelected(bool pSelected, bool pRecursive) {
    if (!pRecursive) {
        mSelected = pSelected;
        return;
    }
    KVynNodeWalk(this, [pSelected](KVynNode* pAt) {
        pAt->mSelected = pSelected;
        return true;
    });
}

bool KVynNode::GetSelected(bool pRecursive) const {
    if (mSelected || !pRecursive) return mSelected;
    // Pre-order, children in index order, stopping at the first selected.
    std::vector<KVynNode const*> lStack(1, this);
    while (!lStack.empty()) {
        KVynNode const* lNode = lStack.back();
        lStack.pop_back();
        if (lNode->mSelected) return true;
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i)
            if (KVynNode const* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
    }
    return false;
}

// ---- Animation interval ---------------------------------------------------------

bool KVynNode::GetAnimationInterval(KTime& pStart, KTime& pStop) {
    KTime lBegin(KTime::kInfinite);
    KTime lEnd(-KTime::kInfinite);
    if (!GetAnimationIntervalRecursive(lBegin, lEnd)) return false;
    if (lBegin < pStart) pStart = lBegin;
    if (lEnd > pStop) pStop = lEnd;
    return true;
}

bool KVynNode::GetAnimationIntervalRecursive(KTime& pStart, KTime& pStop) {
    bool lAny = false;
    // Every node contributes, whatever the others answered.
    KVynNodeWalk(this, [&](KVynNode* pAt) {
        if (pAt->KVynTakeNodeContainer::GetAnimationInterval(pStart, pStop)) lAny = true;
        return true;
    });
    return lAny;
}

}  // namespace vynsdk_400
