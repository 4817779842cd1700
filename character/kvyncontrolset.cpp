#include "character/kvyncontrolset.h"

#include "scene/kvynnode.h"

namespace vynsdk_400 {

namespace {
enum { kLinkControlSet = 1, kLinkEffector = 2, kLinkEffectorAux = 3 };

bool ValidId(int pId, int pCount) { return static_cast<unsigned int>(pId) < static_cast<unsigned int>(pCount); }
}  // namespace

KVynControlSet::KVynControlSet()
    : mOwner(nullptr), mType(eNone), mUseAxis(false), mLockTransform(false), mLock3DPick(false), mAuxNodes{} {
    SetEffectorPresets();
}

KVynControlSet::~KVynControlSet() { Reset(); }

void KVynControlSet::SetEffectorPresets() {
    mEffectors[0].mTActive = mEffectors[0].mRActive = true;
    for (int i = 1; i <= 2; ++i)
        mEffectors[i].mTActive = mEffectors[i].mRActive = mEffectors[i].mCandidateTActive =
            mEffectors[i].mCandidateRActive = true;
    for (int i = 3; i <= 4; ++i) mEffectors[i].mTActive = mEffectors[i].mCandidateTActive = true;
}

void KVynControlSet::Reset() {
    for (int i = 0; i < kCharacterNodeCount; ++i) {
        if (mLinks[i].mNode) mLinks[i].mNode->RemoveCharacterLink(mOwner, kLinkControlSet, i, 0);
        mLinks[i].Reset();
    }
    for (int i = 0; i < kEffectorCount; ++i) {
        if (mEffectors[i].mNode) mEffectors[i].mNode->RemoveCharacterLink(mOwner, kLinkEffector, i, 0);
        mEffectors[i].Reset();
        for (int s = 0; s < kEffectorSetCount; ++s) {
            if (mAuxNodes[i][s]) mAuxNodes[i][s]->RemoveCharacterLink(mOwner, kLinkEffectorAux, i, s);
            mAuxNodes[i][s] = nullptr;
        }
    }
    SetEffectorPresets();
    mType = eNone;
    mUseAxis = mLockTransform = mLock3DPick = false;
}

bool KVynControlSet::SetControlSetLink(int pCharacterNodeId, KVynControlSetLink const& pLink) {
    if (!ValidId(pCharacterNodeId, kCharacterNodeCount)) return false;
    KVynControlSetLink& lSlot = mLinks[pCharacterNodeId];
    if (lSlot.mNode) lSlot.mNode->RemoveCharacterLink(mOwner, kLinkControlSet, pCharacterNodeId, 0);
    if (!pLink.mNode && pLink.mTemplateName.IsEmpty()) {
        lSlot.Reset();
        return true;
    }
    lSlot = pLink;
    if (lSlot.mNode) lSlot.mNode->AddCharacterLink(mOwner, kLinkControlSet, pCharacterNodeId, 0);
    return true;
}

bool KVynControlSet::GetControlSetLink(int pCharacterNodeId, KVynControlSetLink* pLink) const {
    if (!ValidId(pCharacterNodeId, kCharacterNodeCount)) return false;
    KVynControlSetLink const& lSlot = mLinks[pCharacterNodeId];
    if (pLink) *pLink = lSlot;
    return lSlot.mNode || !lSlot.mTemplateName.IsEmpty();
}

bool KVynControlSet::SetEffector(int pEffectorId, KVynEffector pEffector) {
    if (!ValidId(pEffectorId, kEffectorCount)) return false;
    KVynEffector& lSlot = mEffectors[pEffectorId];
    if (lSlot.mNode) lSlot.mNode->RemoveCharacterLink(mOwner, kLinkEffector, pEffectorId, 0);
    lSlot = pEffector;
    if (lSlot.mNode) lSlot.mNode->AddCharacterLink(mOwner, kLinkEffector, pEffectorId, 0);
    return true;
}

bool KVynControlSet::GetEffector(int pEffectorId, KVynEffector* pEffector) const {
    if (!ValidId(pEffectorId, kEffectorCount)) return false;
    if (pEffector) *pEffector = mEffectors[pEffectorId];
    return mEffectors[pEffectorId].mNode != nullptr;
}

bool KVynControlSet::SetEffectorAux(int pEffectorId, KVynNode* pNode, int pSetId) {
    if (!ValidId(pEffectorId, kEffectorCount) || pSetId < 1 || pSetId > kEffectorSetCount) return false;
    KVynNode*& lSlot = mAuxNodes[pEffectorId][pSetId - 1];
    if (lSlot) lSlot->RemoveCharacterLink(mOwner, kLinkEffectorAux, pEffectorId, pSetId - 1);
    lSlot = pNode;
    if (lSlot) lSlot->AddCharacterLink(mOwner, kLinkEffectorAux, pEffectorId, pSetId - 1);
    return true;
}

bool KVynControlSet::GetEffectorAux(int pEffectorId, KVynNode** pNode, int pSetId) const {
    if (!ValidId(pEffectorId, kEffectorCount) || pSetId < 1 || pSetId > kEffectorSetCount) return false;
    KVynNode* lNode = mAuxNodes[pEffectorId][pSetId - 1];
    if (pNode) *pNode = lNode;
    return lNode != nullptr;
}

bool KVynControlSet::ClearSlotNode(int pLinkType, int pId, int pSubId, KVynNode* pNode) {
    switch (pLinkType) {
        case kLinkControlSet:
            if (!ValidId(pId, kCharacterNodeCount)) return false;
            if (pNode && mLinks[pId].mNode == pNode) {
                mLinks[pId].mNode = nullptr;
                pNode->RemoveCharacterLink(mOwner, kLinkControlSet, pId, 0);
            }
            return true;
        case kLinkEffector:
            if (!ValidId(pId, kEffectorCount)) return false;
            if (pNode && mEffectors[pId].mNode == pNode) {
                mEffectors[pId].mNode = nullptr;
                pNode->RemoveCharacterLink(mOwner, kLinkEffector, pId, 0);
            }
            return true;
        case kLinkEffectorAux:
            if (!ValidId(pId, kEffectorCount) || !ValidId(pSubId, kEffectorSetCount)) return false;
            if (pNode && mAuxNodes[pId][pSubId] == pNode) {
                mAuxNodes[pId][pSubId] = nullptr;
                pNode->RemoveCharacterLink(mOwner, kLinkEffectorAux, pId, pSubId);
            }
            return true;
        default: return false;
    }
}

}  // namespace vynsdk_400
