// Interim: the scene's parts whose classes live in the attribute and
// character folders.
#include "attributes/kvynentity.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

void KVynScene::MakeParts() {}
void KVynScene::DeleteCameraSwitcherAttribute() {}
void KVynScene::ResetSettings() {}
void KVynScene::DeleteSettings() {}
void KVynScene::ResetCameraSwitcher() {
    if (!mCameraSwitcher) return;
    mCameraSwitcher->SetName("Camera Switcher");
    mCameraSwitcher->SetVisibility(false);
    mCameraSwitcher->SetShadingMode(KVynNode::eWireFrame);
    for (int i = mCameraSwitcher->GetTakeNodeCount() - 1; i >= 1; --i) mCameraSwitcher->RemoveTakeNode(i);
}
void KVynScene::DestroyCharacterObjects() {}
void KVynScene::DestroyGenericNodes() {}
void KVynScene::FillTextureArray(KArrayTemplate<KVynTexture*>& pArray) { pArray.Clear(); }
void KVynScene::FillMaterialArray(KArrayTemplate<KVynMaterial*>& pArray) { pArray.Clear(); }
KVynGenericNode* KVynScene::GetGenericNode(int) { return nullptr; }
bool KVynScene::AddDeformer(KVynDeformer*) { return false; }
bool KVynScene::RemoveDeformer(KVynDeformer*) { return false; }

void KVynScene::CollectTakeObjects(std::vector<KVynTakeNodeContainer*>& pObjects, bool) {
    pObjects.clear();
    if (mCameraSwitcher) pObjects.push_back(mCameraSwitcher);
    for (int i = 0; i < mEntity->GetNodeCount(); ++i) pObjects.push_back(mEntity->GetNode(i));
}

bool KVynScene::AddGenericNode(KVynGenericNode*) { return false; }
bool KVynScene::RemoveGenericNode(KVynGenericNode*) { return false; }

#define KVYN_INTERIM_CHARACTER(Type, Kind)                           \
    Type* KVynScene::Get##Kind(int) const { return nullptr; }        \
    int KVynScene::Create##Kind(char const*) { return -1; }          \
    void KVynScene::Destroy##Kind(int) {}
KVYN_INTERIM_CHARACTER(KVynMarkerSet, MarkerSet)
KVYN_INTERIM_CHARACTER(KVynActor, Actor)
KVYN_INTERIM_CHARACTER(KVynCharacter, Character)
KVYN_INTERIM_CHARACTER(KVynControlSetPlug, ControlSetPlug)
KVYN_INTERIM_CHARACTER(KVynCharacterPose, CharacterPose)
#undef KVYN_INTERIM_CHARACTER

void KVynScene::ConnectMaterials() {}
void KVynScene::ConnectTextures() {}
void KVynScene::BuildMaterialLayersDirectArray() {}
void KVynScene::BuildTextureLayersDirectArray() {}
void KVynScene::BuildKVynLinkFromKVynDeformer() {}
void KVynScene::BuildKVynDeformerFromKVynLink() {}
void KVynScene::RemoveKVynDeformers() {}
void KVynScene::ConnectLayerElements(bool) {}
void KVynScene::BuildLayersDirectArray(bool) {}

}  // namespace vynsdk_400
