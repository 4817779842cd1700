#include "scene/kvynnodeattribute.h"

#include "scene/kvynnode.h"

namespace vynsdk_400 {

KVynNodeAttribute::KVynNodeAttribute(KVynSdkManager& pManager) : mNode(nullptr), mManager(pManager) {}

KVynNodeAttribute::~KVynNodeAttribute() {
    // The concrete part is gone, so no channel can be removed here; the
    // node only forgets the attribute.
    if (mNode && mNode->mNodeAttribute == this) {
        mNode->mNodeAttribute = nullptr;
        mNode->ApplyAttributeModes();
    }
    mNode = nullptr;
}

void KVynNodeAttribute::SetNode(KVynNode& pNode) {
    mNode = &pNode;
    // The count is read again each time: a channel hook may add takes.
    for (int i = 0; i < pNode.GetTakeNodeCount(); ++i) AddChannels(pNode.GetTakeNode(i));
}

void KVynNodeAttribute::UnsetNode() {
    if (!mNode) return;
    KVynNode* lNode = mNode;
    for (int i = 0; i < lNode->GetTakeNodeCount(); ++i) RemoveChannels(lNode->GetTakeNode(i));
    mNode = nullptr;
}

bool KVynNodeAttribute::AddChannels(KVynTakeNode*) { return false; }
bool KVynNodeAttribute::RemoveChannels(KVynTakeNode*) { return false; }
void KVynNodeAttribute::FillPropertyList(void*) {}
KString KVynNodeAttribute::GetTypeName() { return KString(); }
KStringList KVynNodeAttribute::GetTypeFlags() { return KStringList(); }

void KVynNodeAttribute::DetachFromNode() {
    if (!mNode) return;
    if (mNode->GetNodeAttribute() == this)
        mNode->SetNodeAttribute(nullptr);
    else
        UnsetNode();
}

}  // namespace vynsdk_400
