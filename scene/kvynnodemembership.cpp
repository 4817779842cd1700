// Entity membership follows the hierarchy: the connection handler of a
// node's property set and the node's SetEntity.
#include "attributes/kvynentity.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodefinderduplicatename.h"
#include "scene/kvynnodeproperties.h"

namespace vynsdk_400 {

bool KVynNodeProperties::PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex,
                                    KPlug* pOther, kConnectionType pType, KPlug* pThird) {
    KVynNode* const lNode = GetKVynNode();
    if (pPlug == this && lNode) {
        KVynNode* lOther = KVynNode::FromPlug(pOther);
        switch (pAction) {
            case kPlugRequestSrc:
                if (lOther) {
                    if (int const lError = lNode->CheckNewChild(lOther, false)) {
                        lNode->mError.SetLastErrorID(lError);
                        return false;
                    }
                }
                break;
            case kPlugRequestDst:
                // A node set is the source of one node set at most; the
                // parent side takes the child off its old parent.
                break;
            case kPlugSrcConnectBegin:
                if (lOther) {
                    // Moved, never given a second parent.
                    KVynNodeProperties* lChildSet = lOther->GetPropertySet();
                    for (int i = lChildSet->GetDstCount() - 1; i >= 0; --i) {
                        KPlug* lDst = lChildSet->GetDst(i);
                        if (KVynNode::FromPlug(lDst)) KPlug::DisconnectPlug(lChildSet, lDst);
                    }
                }
                break;
            case kPlugSrcConnected:
                if (lOther) {
                    lNode->ChildConnected(lOther, pIndex);
                    if (!lOther->SetEntity(lNode->GetEntity(), false)) lNode->mLastJoinFailed = true;
                }
                break;
            case kPlugSrcDisconnected:
                if (lOther) {
                    lNode->ChildDisconnected(lOther, pIndex);
                    lOther->SetEntity(nullptr, false);
                }
                break;
            default: break;
        }
    }
    return KObject::PlugNotify(pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird);
}

bool KVynNode::SetEntity(KVynEntity* pEntity, bool pAsRoot) {
    if (pEntity == mEntity) return true;
    if (!pAsRoot && GetChildCount() == 0 && !GetGeometry() && !GetLight()) {
        // A lone node whose attribute names no material, texture or gobo:
        // nothing can clash and nothing is collected, so it moves alone
        // (the search below would only find this node).
        if (mEntity) mEntity->RemoveNode(this);
        mEntity = nullptr;
        if (pEntity) {
            pEntity->AddNode(this);
            mEntity = pEntity;
        }
        return true;
    }
    KVynNodeFinderDuplicateName lFinder(pAsRoot ? pEntity : nullptr);
    if (!pEntity) {
        // Leaving never fails, whatever the names.
        lFinder.SetState(KVynNodeFinderDuplicateName::eCheckNode, false);
        lFinder.SetState(KVynNodeFinderDuplicateName::eCheckGobo, false);
    } else if (!pAsRoot && GetChildCount() == 0) {
        // Names are checked within the subtree only: a lone node's cannot
        // clash.
        lFinder.SetState(KVynNodeFinderDuplicateName::eCheckNode, false);
    }
    lFinder.Apply(*this);
    if (pEntity) {
        if (int const lError = lFinder.GetDuplicateErrorId()) {
            mError.SetLastErrorID(lError);
            return false;
        }
    }
    KArrayTemplate<KVynObject*>& lNodes = lFinder.GetNodeArray();
    KVynEntity* lOld = mEntity;
    for (int i = 0; i < lNodes.GetCount(); ++i) {
        KVynNode* lNode = static_cast<KVynNode*>(lNodes[i]);
        if (lNode->mEntity) lNode->mEntity->RemoveNode(lNode);
        lNode->mEntity = nullptr;
    }
    if (lOld) lOld->RemoveCollected(lFinder);
    if (pEntity) {
        if (pAsRoot) {
            KVynNode* lRoot = pEntity->GetRootNode();
            if (lRoot && lRoot != this) lRoot->SetEntity(nullptr, true);
            pEntity->Clear();
            pEntity->mRootNode = this;
        }
        for (int i = 0; i < lNodes.GetCount(); ++i) {
            KVynNode* lNode = static_cast<KVynNode*>(lNodes[i]);
            pEntity->AddNode(lNode);
            lNode->mEntity = pEntity;
        }
        pEntity->AddCollected(lFinder);
    }
    return true;
}

}  // namespace vynsdk_400
