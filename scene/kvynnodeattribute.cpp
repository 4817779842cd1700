#include "scene/kvynnodeattribute.h"

#include <typeinfo>

#include "attributes/kvyngeometry.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynopticalreference.h"
#include "attributes/kvynskeleton.h"
#include "scene/kvynnode.h"

namespace vynsdk_400 {

namespace {
// The kinds whose channel hooks are this class's own, which make no
// channel, and geometry without shapes (a shape added later makes the
// pending take first): a node's pending default take need not be made for
// them.
bool MakesNoChannels(KVynNodeAttribute const& pAttribute) {
    std::type_info const& lType = typeid(pAttribute);
    if (lType == typeid(KVynNull) || lType == typeid(KVynSkeleton) || lType == typeid(KVynOpticalReference))
        return true;
    auto const* lGeometry = dynamic_cast<KVynGeometry const*>(&pAttribute);
    return lGeometry && lGeometry->GetShapeCount() == 0;
}
}  // namespace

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
    // A pending default take stays so for a kind that makes no channel.
    bool const lSkipPending = MakesNoChannels(*this) && pNode.IsDefaultTakePending();
    if (!lSkipPending && pNode.IsDefaultTakePending()) {
        // Made as it stood before this attribute came, so that every hook
        // is then called as on a take made with the node.
        KVynNodeAttribute* const lCurrent = pNode.mNodeAttribute;
        pNode.mNodeAttribute = nullptr;
        pNode.BuildDefaultTake();
        pNode.mNodeAttribute = lCurrent;
    }
    for (int i = 0; i < pNode.GetTakeNodeCount(); ++i)
        if (i != 0 || !lSkipPending) AddChannels(pNode.GetTakeNode(i));
}

void KVynNodeAttribute::UnsetNode() {
    if (!mNode) return;
    KVynNode* lNode = mNode;
    bool const lSkipPending = MakesNoChannels(*this) && lNode->IsDefaultTakePending();
    if (!lSkipPending && lNode->IsDefaultTakePending()) {
        // Made as it stood with this attribute, whose channels then go.
        KVynNodeAttribute* const lCurrent = lNode->mNodeAttribute;
        lNode->mNodeAttribute = this;
        lNode->BuildDefaultTake();
        lNode->mNodeAttribute = lCurrent;
    }
    for (int i = 0; i < lNode->GetTakeNodeCount(); ++i)
        if (i != 0 || !lSkipPending) RemoveChannels(lNode->GetTakeNode(i));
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
