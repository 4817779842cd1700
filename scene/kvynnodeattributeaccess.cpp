// Interim: the parts that need the concrete attribute classes.
#include "attributes/kvynentity.h"
#include "character/kvyncharacter.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynnodefinderduplicatename.h"

namespace vynsdk_400 {

KVynNull* KVynNode::GetNull() const { return nullptr; }
KVynMarker* KVynNode::GetMarker() const { return nullptr; }
KVynSkeleton* KVynNode::GetSkeleton() const { return nullptr; }
KVynGeometry* KVynNode::GetGeometry() const { return nullptr; }
KVynMesh* KVynNode::GetMesh() const { return nullptr; }
KVynNurb* KVynNode::GetNurb() const { return nullptr; }
KVynPatch* KVynNode::GetPatch() const { return nullptr; }
KVynCamera* KVynNode::GetCamera() const { return nullptr; }
KVynCameraSwitcher* KVynNode::GetCameraSwitcher() const { return nullptr; }
KVynLight* KVynNode::GetLight() const { return nullptr; }
KVynOpticalReference* KVynNode::GetOpticalReference() const { return nullptr; }

void KVynNode::ApplyAttributeModes() {
    mMultiLayer = false;
    mMultiTakeMode = eMultiTake;
}

// ---- Character-model addition: each recorded slot forgets this node; the
// character checks the kind and ids before it writes.
void KVynNode::ClearCharacterSlots() {
    // Taken out first: clearing a slot also drops its record here.
    std::vector<KVynLinkToCharacter> lLinks;
    lLinks.swap(mCharacterLinks);
    for (KVynLinkToCharacter const& lLink : lLinks)
        if (lLink.mCharacter) lLink.mCharacter->ClearSlotNode(lLink.mLinkType, lLink.mNodeId, lLink.mSubId, this);
}
// ---- End of the character-model addition

bool KVynNodeFinderDuplicateName::CheckAttributeNames(KVynNode&) { return false; }
bool KVynNodeFinderDuplicateName::CheckMaterialName(KVynGeometry&) { return false; }
bool KVynNodeFinderDuplicateName::CheckTextureName(KVynGeometry&) { return false; }
bool KVynNodeFinderDuplicateName::CheckGoboName(KVynLight&) { return false; }
void KVynNodeFinderDuplicateName::GatherEntityNames() {}
bool KVynNodeFinderDuplicateName::CheckGenericNodeName(char const*) { return false; }

int KVynEntity::DeformerType(KVynObject*) { return 0; }
KVynDeformer* KVynEntity::AsDeformer(KVynObject*) { return nullptr; }
void KVynEntity::ForgetGeometryEntity(KVynNode*) {}
void KVynEntity::AddCollected(KVynNodeFinderDuplicateName&) {}
void KVynEntity::RemoveCollected(KVynNodeFinderDuplicateName&) {}

}  // namespace vynsdk_400
