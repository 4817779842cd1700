#include "character/kvyncharacter.h"

#include "scene/kvynnode.h"

namespace vynsdk_400 {

namespace {
enum { kLinkCharacter = 0 };
char const* const kCharacterErrorTexts[KVynCharacter::eErrorCount] = {"internal error"};

bool ValidId(int pId, int pCount) { return static_cast<unsigned int>(pId) < static_cast<unsigned int>(pCount); }
}  // namespace

void KVynCharacterLink::Reset() {
    mNode = nullptr;
    mTemplateName = "";
    mOffsetT = KVynVector4(0.0, 0.0, 0.0, 1.0);
    mOffsetR = KVynVector4(0.0, 0.0, 0.0, 1.0);
    mOffsetS = KVynVector4(1.0, 1.0, 1.0, 1.0);
    mPropertyLink = nullptr;
}

KVynCharacterLink& KVynCharacterLink::Assign(KVynCharacterLink const& pOther) {
    if (&pOther == this) return *this;
    mNode = pOther.mNode;
    mTemplateName = pOther.mTemplateName;
    mOffsetT = pOther.mOffsetT;
    mOffsetR = pOther.mOffsetR;
    mOffsetS = pOther.mOffsetS;
    return *this;
}

KVynCharacter::KVynCharacter(KVynSdkManager& pManager, char const* pName)
    : KVynTakeNodeContainer(pManager, pName, &mError),
      mError(kCharacterErrorTexts, eErrorCount),
      mInputType(eNoInput),
      mInputObject(nullptr),
      mControlSet(new KVynControlSet) {
    mControlSet->SetOwner(this);
    Init();
}

KVynCharacter::~KVynCharacter() {
    // Every node forgets this character before it goes.
    Reset();
    delete mControlSet;
    mControlSet = nullptr;
}

KStringList KVynCharacter::GetTypeFlags() {
    KStringList lFlags;
    lFlags.Add("Character");
    return lFlags;
}

void KVynCharacter::AddChannels(KVynTakeNode*) {}

void KVynCharacter::Reset() {
    mInputType = eNoInput;
    mInputObject = nullptr;
    for (int i = 0; i < kCharacterNodeCount; ++i) {
        if (mLinks[i].mNode) mLinks[i].mNode->RemoveCharacterLink(this, kLinkCharacter, i, 0);
        mLinks[i].Reset();
    }
    if (mControlSet) mControlSet->Reset();
}

bool KVynCharacter::SetCharacterLink(int pCharacterNodeId, KVynCharacterLink const& pLink, bool) {
    if (!ValidId(pCharacterNodeId, kCharacterNodeCount)) return false;
    KVynCharacterLink& lSlot = mLinks[pCharacterNodeId];
    if (lSlot.mNode) lSlot.mNode->RemoveCharacterLink(this, kLinkCharacter, pCharacterNodeId, 0);
    lSlot = pLink;
    if (lSlot.mNode) lSlot.mNode->AddCharacterLink(this, kLinkCharacter, pCharacterNodeId, 0);
    return true;
}

bool KVynCharacter::GetCharacterLink(int pCharacterNodeId, KVynCharacterLink* pLink) const {
    if (!ValidId(pCharacterNodeId, kCharacterNodeCount)) return false;
    KVynCharacterLink const& lSlot = mLinks[pCharacterNodeId];
    if (pLink) *pLink = lSlot;
    return lSlot.mNode || !lSlot.mTemplateName.IsEmpty();
}

bool KVynCharacter::ClearSlotNode(int pLinkType, int pId, int pSubId, KVynNode* pNode) {
    if (pLinkType == kLinkCharacter) {
        if (!ValidId(pId, kCharacterNodeCount)) return false;
        if (pNode && mLinks[pId].mNode == pNode) {
            mLinks[pId].mNode = nullptr;
            pNode->RemoveCharacterLink(this, kLinkCharacter, pId, 0);
        }
        return true;
    }
    return mControlSet && mControlSet->ClearSlotNode(pLinkType, pId, pSubId, pNode);
}

}  // namespace vynsdk_400
