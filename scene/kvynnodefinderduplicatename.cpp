/*
 * Reports nodes whose names clash, either with a name in an entity's node tree or with a node met
 * earlier in the walk. CheckNode combines the node name test with the attribute name test for each
 * walked node. The names and nodes already met build up across Apply calls until Reset, so a
 * second tree is also compared with the first.
 */
#include "scene/kvynnodefinderduplicatename.h"

#include <utility>
#include <vector>

#include "attributes/kvynentity.h"
#include "scene/kvynnode.h"

namespace vynsdk_400 {

KVynNodeFinderDuplicateName::KVynNodeFinderDuplicateName(KVynEntity* pEntity)
    : mStates{true, false, false, true, true}, mEntity(pEntity), mEntityNodeNamesGathered(false), mEntityNamesGathered(false) {
    KVynNodeFinder::Reset();
}

KVynNodeFinderDuplicateName::~KVynNodeFinderDuplicateName() {}

void KVynNodeFinderDuplicateName::Reset() {
    mNodes.Clear();
    mDuplicateNodes.Clear();
    mMaterials.Clear();
    mDuplicateMaterials.Clear();
    mTextures.Clear();
    mDuplicateTextures.Clear();
    mGobos.Clear();
    mDuplicateGobos.Clear();
    mGenericNodes.Clear();
    mDuplicateGenericNodes.Clear();
    mCollected.clear();
    mNodeNames.clear();
    mMaterialNames.clear();
    mTextureNames.clear();
    mGoboNames.clear();
    KVynNodeFinder::Reset();
}

void KVynNodeFinderDuplicateName::ApplyRecursive(KVynNode& pNode) { KVynNodeFinder::ApplyRecursive(pNode); }

bool KVynNodeFinderDuplicateName::GetState(int pKind) const { return pKind >= 0 && pKind < 5 && mStates[pKind]; }

void KVynNodeFinderDuplicateName::SetState(int pKind, bool pOn) {
    if (pKind >= 0 && pKind < 5) mStates[pKind] = pOn;
}

bool KVynNodeFinderDuplicateName::CheckNode(KVynNode& pNode) {
    bool lFound = CheckNodeName(pNode);
    // Called left of the ||, so attribute names are checked even when the node's own name already
    // clashes.
    lFound = CheckAttributeNames(pNode) || lFound;
    return lFound;
}

void KVynNodeFinderDuplicateName::GatherEntityNodeNames() {
    // The names are gathered once, at the first node that needs them; later calls reuse the set.
    if (mEntityNodeNamesGathered) return;
    mEntityNodeNamesGathered = true;
    KVynNode* lRoot = mEntity ? mEntity->GetRootNode() : nullptr;
    if (!lRoot) return;
    // The root's descendants, the root itself excluded.
    std::vector<KVynNode*> lStack;
    for (int i = 0; i < lRoot->GetChildCount(); ++i) lStack.push_back(lRoot->GetChild(i));
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        mEntityNodeNames.insert(lNode->GetName());
        for (int i = 0; i < lNode->GetChildCount(); ++i) lStack.push_back(lNode->GetChild(i));
    }
}

bool KVynNodeFinderDuplicateName::CheckNodeName(KVynNode& pNode) {
    if (!mStates[eCheckNode]) {
        mNodes.Add(&pNode);
        return false;
    }
    std::string lName = pNode.GetName();
    bool lDuplicate = false;
    if (mEntity && mEntity->GetRootNode()) {
        GatherEntityNodeNames();
        lDuplicate = mEntityNodeNames.count(lName) != 0;
    }
    // Both lookups come before the insert below, so a node is not its own duplicate on its first
    // visit: of two nodes named "a", a name new to the finder and the entity, the first passes and
    // the second is reported. mNodes gets both.
    if (!lDuplicate) lDuplicate = mNodeNames.count(lName) != 0;
    if (lDuplicate) mDuplicateNodes.Add(&pNode);
    if (mCollected.insert(&pNode).second) {
        mNodes.Add(&pNode);
        // Moved in: one name copy per node, not two.
        mNodeNames.insert(std::move(lName));
    }
    return lDuplicate;
}

int KVynNodeFinderDuplicateName::GetDuplicateErrorId() const {
    // One id is returned even when several kinds clash, and the order of the tests decides: a
    // texture and a material clash together give eTextureNameClash.
    if (mDuplicateNodes.GetCount()) return KVynNode::eNodeNameClash;
    if (mDuplicateTextures.GetCount()) return KVynNode::eTextureNameClash;
    if (mDuplicateMaterials.GetCount()) return KVynNode::eMaterialNameClash;
    if (mDuplicateGobos.GetCount()) return KVynNode::eGoboNameClash;
    return 0;
}

}  // namespace vynsdk_400
