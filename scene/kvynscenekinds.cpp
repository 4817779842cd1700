// The scene's parts whose classes live in the attribute and character
// folders: the camera switcher's attribute, the global settings, the
// character-model objects, the objects the take operations visit, the
// geometry layers and the skins.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "attributes/kvyncameraswitcher.h"
#include "attributes/kvyndeformer.h"
#include "attributes/kvynentity.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvyngeometry.h"
#include "attributes/kvynglobalcamerasettings.h"
#include "attributes/kvyngloballightsettings.h"
#include "attributes/kvynglobaltimesettings.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "character/kvynactor.h"
#include "character/kvyncharacter.h"
#include "character/kvyncharacterpose.h"
#include "character/kvyncontrolsetplug.h"
#include "character/kvynmarkerset.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

namespace {

// The geometry of a node whose attribute says mesh, NURBS or patch, and
// really is geometry.
KVynGeometry* GeometryOf(KVynNode* pNode) {
    // A null node is accepted and gives null, so callers may pass the result of a lookup such as
    // KVynNode::FromPlug without testing it first.
    KVynNodeAttribute* lAttribute = pNode ? pNode->GetNodeAttribute() : nullptr;
    if (!lAttribute || !KVynNodeAttribute::IsGeometryType(lAttribute->GetAttributeType())) return nullptr;
    return dynamic_cast<KVynGeometry*>(lAttribute);
}

// The scene object that owns a handler plug; null for any other plug.
KVynObject* OwnerOf(KPlug* pPlug) {
    // The class test has to come before the static_cast, which checks nothing itself: a plain
    // KPlug treated as a handler would be undefined behaviour.
    if (!pPlug || !pPlug->Is(KVynPropertyHandler::StaticClassId())) return nullptr;
    return static_cast<KVynPropertyHandler*>(pPlug)->GetKVynObject();
}

// The node owning the first source of the plug that is a node's handler.
KVynNode* FirstNodeSource(KPlug* pPlug) {
    if (!pPlug) return nullptr;
    // Sources that belong to other objects are passed over, so the result does not depend on the
    // node being source 0. With several node sources the lowest index wins.
    for (int i = 0; i < pPlug->GetSrcCount(); ++i)
        if (KVynNode* lNode = KVynNode::FromPlug(pPlug->GetSrc(i))) return lNode;
    return nullptr;
}

// The text after the first "::", the whole text without one.
KString CutPrefix(char const* pName) {
    // "Model::Arm" has its "::" at 5, so Mid(7) gives "Arm"; "A::B::C" gives "B::C", as the first
    // separator alone counts. Null is read as an empty name.
    KString lName(pName ? pName : "");
    int const lCut = lName.Find("::");
    return lCut < 0 ? lName : lName.Mid(static_cast<unsigned int>(lCut) + 2);
}

// Empties a list that owns its objects, from the end so that a removal shifts no remaining entry.
// The object leaves the list before Destruct runs, so nothing that looks at the list during the
// teardown finds a half-destroyed entry. Entries must not be null.
template <class T>
void DestructAndDeleteAll(KArrayTemplate<T*>& pList) {
    for (int i = pList.GetCount() - 1; i >= 0; --i) {
        T* lObject = pList[i];
        pList.RemoveAt(i);
        // Destruct has to precede the delete, while the object is still whole.
        lObject->Destruct();
        delete lObject;
    }
    pList.Clear();
}

// The single-object form of DestructAndDeleteAll, with the same order: out of the list, Destruct,
// delete. Entries after pIndex move down by one, so indices a caller kept for them no longer fit.
template <class T>
void DestructAndDeleteAt(KArrayTemplate<T*>& pList, int pIndex) {
    if (!pList.ValidateIndex(pIndex)) return;
    T* lObject = pList[pIndex];
    pList.RemoveAt(pIndex);
    lObject->Destruct();
    delete lObject;
}

}  // namespace

// ---- Parts ------------------------------------------------------------------------------

void KVynScene::MakeParts() {
    // The attribute is made even when there is no switcher node; it then stays unattached, and
    // DeleteCameraSwitcherAttribute still frees it.
    mCameraSwitcherAttribute = new KVynCameraSwitcher(*mManager);
    if (mCameraSwitcher) mCameraSwitcher->SetNodeAttribute(mCameraSwitcherAttribute);
    mGlobalLightSettings = new KVynGlobalLightSettings();
    // The camera settings receive this scene while mGlobalTimeSettings is not yet assigned, so
    // their constructor must not use the time settings.
    mGlobalCameraSettings = new KVynGlobalCameraSettings(*mManager, *this);
    mGlobalTimeSettings = new KVynGlobalTimeSettings();
}

// The attribute is detached before the delete so that the switcher node is not left holding a
// pointer to freed memory. The member is nulled afterwards, which makes a second call do nothing
// and lets ResetCameraSwitcher skip the attribute.
void KVynScene::DeleteCameraSwitcherAttribute() {
    if (!mCameraSwitcherAttribute) return;
    mCameraSwitcherAttribute->DetachFromNode();
    delete mCameraSwitcherAttribute;
    mCameraSwitcherAttribute = nullptr;
}

// Restores the existing objects in place, so pointers obtained from the settings getters stay
// valid. The null tests cover a scene whose settings have been deleted.
void KVynScene::ResetSettings() {
    if (mGlobalLightSettings) mGlobalLightSettings->RestoreDefaultSettings();
    if (mGlobalCameraSettings) mGlobalCameraSettings->RestoreDefaultSettings();
    if (mGlobalTimeSettings) mGlobalTimeSettings->RestoreDefaultSettings();
}

void KVynScene::DeleteSettings() {
    // Reverse order of construction.
    delete mGlobalTimeSettings;
    delete mGlobalCameraSettings;
    delete mGlobalLightSettings;
    // With the members nulled, the getters return null instead of a dangling pointer, and a
    // repeated call deletes null, which has no effect.
    mGlobalTimeSettings = nullptr;
    mGlobalCameraSettings = nullptr;
    mGlobalLightSettings = nullptr;
}

// Puts the switcher node back to its fixed name, hidden and in wireframe, with camera index 0. The
// node and its attribute are kept, not remade.
void KVynScene::ResetCameraSwitcher() {
    if (!mCameraSwitcher) return;
    mCameraSwitcher->SetName("Camera Switcher");
    mCameraSwitcher->SetVisibility(false);
    mCameraSwitcher->SetShadingMode(KVynNode::eWireFrame);
    if (mCameraSwitcherAttribute) mCameraSwitcherAttribute->SetDefaultCameraIndex(0);
    // Runs from the last take node down, so a removal does not shift the ones still to go, and
    // stops at 1: take node 0 is the default take and stays. With four take nodes, 3, 2 and 1 are
    // removed.
    for (int i = mCameraSwitcher->GetTakeNodeCount() - 1; i >= 1; --i) mCameraSwitcher->RemoveTakeNode(i);
}

// ---- Character-model objects ------------------------------------------------------------

#define KVYN_CHARACTER_KIND(Type, Kind, List, Prefix)                                   \
    Type* KVynScene::Get##Kind(int pIndex) const {                                     \
        return List.ValidateIndex(pIndex) ? List[pIndex] : nullptr;                    \
    }                                                                                  \
    int KVynScene::Create##Kind(char const* pName) {                                   \
        KString const lName = KVynSdkManager::PrefixName(Prefix, pName);               \
        return List.Add(new Type(*mManager, lName.ToChars()));                         \
    }                                                                                  \
    void KVynScene::Destroy##Kind(int pIndex) { DestructAndDeleteAt(List, pIndex); }
// Each use defines the Get, Create and Destroy methods of one kind over its own list. Get answers
// null for a bad index, Create adds the prefix to the name and returns the index Add reports, and
// Destroy closes the gap, so later indices drop by one. Actors and characters share the prefix
// "Constraint::" but live in separate lists.
KVYN_CHARACTER_KIND(KVynMarkerSet, MarkerSet, mMarkerSets, "MarkerSet::")
KVYN_CHARACTER_KIND(KVynActor, Actor, mActors, "Constraint::")
KVYN_CHARACTER_KIND(KVynCharacter, Character, mCharacters, "Constraint::")
KVYN_CHARACTER_KIND(KVynControlSetPlug, ControlSetPlug, mControlSetPlugs, "ControlSetPlug::")
KVYN_CHARACTER_KIND(KVynCharacterPose, CharacterPose, mCharacterPoses, "Pose::")
#undef KVYN_CHARACTER_KIND

void KVynScene::DestroyCharacterObjects() {
    // Whole lists go in turn, marker sets first and character poses last; an object's Destruct may
    // therefore find the lists before its own already empty.
    DestructAndDeleteAll(mMarkerSets);
    DestructAndDeleteAll(mActors);
    DestructAndDeleteAll(mCharacters);
    DestructAndDeleteAll(mControlSetPlugs);
    DestructAndDeleteAll(mCharacterPoses);
}

// ---- The entity's typed lists -----------------------------------------------------------

void KVynScene::FillTextureArray(KArrayTemplate<KVynTexture*>& pArray) {
    // Emptied first, so the caller's earlier entries do not mix with the result, which follows the
    // entity's order. The textures themselves are not copied, just their pointers.
    pArray.Clear();
    for (int i = 0; i < mEntity->GetTextureCount(); ++i) pArray.Add(mEntity->GetTexture(i));
}

void KVynScene::FillMaterialArray(KArrayTemplate<KVynMaterial*>& pArray) {
    pArray.Clear();
    for (int i = 0; i < mEntity->GetMaterialCount(); ++i) pArray.Add(mEntity->GetMaterial(i));
}

KVynGenericNode* KVynScene::GetGenericNode(int pIndex) { return mEntity->GetGenericNode(pIndex); }

// Membership is changed from the node's side through SetEntity, whereas deformers are handed to
// the entity's own list. Null gives false, as does a SetEntity that fails.
bool KVynScene::AddGenericNode(KVynGenericNode* pGenericNode) {
    return pGenericNode && pGenericNode->SetEntity(mEntity);
}

// Takes the node off the entity without destroying it; DestroyGenericNodes relies on this as its
// first step.
bool KVynScene::RemoveGenericNode(KVynGenericNode* pGenericNode) {
    return pGenericNode && pGenericNode->SetEntity(nullptr);
}

bool KVynScene::AddDeformer(KVynDeformer* pDeformer) { return pDeformer && mEntity->AddDeformer(pDeformer); }
bool KVynScene::RemoveDeformer(KVynDeformer* pDeformer) { return pDeformer && mEntity->RemoveDeformer(pDeformer); }

// The count is read again for each round rather than stepped down, because one removal may take
// out more than one entry.
void KVynScene::DestroyGenericNodes() {
    for (int lCount = mEntity->GetGenericNodeCount(); lCount > 0; lCount = mEntity->GetGenericNodeCount()) {
        // Last first: the entity's list then shrinks from its end, with no
        // search and no compaction per removal.
        KVynGenericNode* lGenericNode = mEntity->GetGenericNode(lCount - 1);
        RemoveGenericNode(lGenericNode);
        // A reference held more than once still goes, so no destroyed
        // object stays listed and the loop ends.
        while (mEntity->GetGenericNodeCount() >= lCount && mEntity->RemoveGenericNode(lGenericNode)) {
        }
        // Destroyed once the entity no longer lists it, so the list does not hold a freed pointer.
        mManager->DestroyKVynGenericNode(lGenericNode);
        // A count that has not dropped means the entity would not let go of the entry; stopping
        // here avoids fetching the same node again and looping forever.
        if (mEntity->GetGenericNodeCount() >= lCount) break;
    }
}

// Builds the list that take operations walk. Null entries are left out, so callers can use the
// pointers without a test. The list is a snapshot: objects added to or destroyed in the scene
// afterwards are not reflected in it.
void KVynScene::CollectTakeObjects(std::vector<KVynTakeNodeContainer*>& pObjects, bool pGenericNodes) {
    pObjects.clear();
    if (mCameraSwitcher) pObjects.push_back(mCameraSwitcher);
    for (int i = 0; i < mEntity->GetNodeCount(); ++i)
        if (KVynNode* lNode = mEntity->GetNode(i)) pObjects.push_back(lNode);
    for (int i = 0; i < mEntity->GetTextureCount(); ++i)
        if (KVynTexture* lTexture = mEntity->GetTexture(i)) pObjects.push_back(lTexture);
    for (int i = 0; i < mEntity->GetMaterialCount(); ++i)
        if (KVynMaterial* lMaterial = mEntity->GetMaterial(i)) pObjects.push_back(lMaterial);
    if (pGenericNodes)
        for (int i = 0; i < mEntity->GetGenericNodeCount(); ++i)
            if (KVynGenericNode* lGenericNode = mEntity->GetGenericNode(i)) pObjects.push_back(lGenericNode);
}

// ---- Geometry layers --------------------------------------------------------------------

namespace {

// Turns a layer element's direct array into connections by making each entry's handler a source of
// the node's handler; BuildElement goes the other way. Elements in other reference modes have no
// direct array to speak for them and are left alone.
template <class Element, class Item>
void ConnectElement(Element* pElement, KPlug* pNodeHandler) {
    if (!pElement) return;
    int const lMode = pElement->referenceMode;
    if (lMode != KVynLayerElement::kDirect && lMode != KVynLayerElement::kIndexToDirect) return;
    int const lSize = pElement->directArray.GetCount();
    for (int i = 0; i < lSize; ++i) {
        Item* lItem = pElement->directArray[i];
        KPlug* lHandler = lItem ? lItem->GetPropertyHandler() : nullptr;  // a null entry is skipped
        // The test keeps an item that stands twice in the array, or that another layer has already
        // connected, from becoming a source twice.
        if (lHandler && !pNodeHandler->IsConnectedSrc(lHandler)) pNodeHandler->ConnectSrc(lHandler);
    }
    // In direct mode there are no indices into the array to correct.
    if (lMode != KVynLayerElement::kIndexToDirect) return;
    // Anything that names no entry of the direct array, negative values
    // other than -1 included, becomes -1.
    for (int i = 0; i < pElement->indexArray.GetCount(); ++i) {
        int& lIndex = pElement->indexArray[i];
        // With two entries in the direct array, 0, 1 and -1 stay as they are, while 2 and -3
        // become -1.
        if (lIndex >= lSize || lIndex < -1) lIndex = -1;
    }
}

// Fills a layer element's direct array from the node's sources. In index-to-direct mode the
// indices are read as source numbers on entry and are positions in the direct array on return, so
// running it again on the same element would misread them.
template <class Element, class Item>
void BuildElement(Element* pElement, std::vector<Item*> const& pSources) {
    if (!pElement) return;
    int const lSources = static_cast<int>(pSources.size());
    if (pElement->referenceMode == KVynLayerElement::kDirect) {
        // Starts at the current size, so entries already present stand for the first sources. One
        // entry and three sources: sources 1 and 2 are appended.
        for (int i = pElement->directArray.GetCount(); i < lSources; ++i) pElement->directArray.Add(pSources[i]);
        return;
    }
    if (pElement->referenceMode != KVynLayerElement::kIndexToDirect) return;
    // Each original index is remapped once, from the values as they were:
    // a new position must never be taken for another source's index.
    std::unordered_set<int> lUsed;
    for (int i = 0; i < pElement->indexArray.GetCount(); ++i) lUsed.insert(pElement->indexArray[i]);
    std::unordered_map<int, int> lRemap;
    for (int i = 0; i < lSources; ++i) {
        // Sources no index names are not added, so the direct array holds just what the layer
        // uses.
        if (!lUsed.count(i)) continue;
        int const lPosition = pElement->directArray.Add(pSources[i]);
        // With an empty direct array, three sources and indices 2, 0, 2, source 0 lands at
        // position 0 and source 2 at position 1. The remap is then 2 to 1, and the indices become
        // 1, 0, 1.
        if (lPosition != i) lRemap[i] = lPosition;
    }
    if (lRemap.empty()) return;
    for (int i = 0; i < pElement->indexArray.GetCount(); ++i) {
        auto lIt = lRemap.find(pElement->indexArray[i]);
        // Values without a remap entry keep their number: those already in the right place, -1,
        // and those beyond the sources.
        if (lIt != lRemap.end()) pElement->indexArray[i] = lIt->second;
    }
}

// The materials (or textures) that are sources of the node's handler, in
// source order.
template <class Item>
std::vector<Item*> SourcesOf(KPlug* pNodeHandler, int pClassId) {
    // The order matters to BuildElement, which takes an index for a position in this list.
    std::vector<Item*> lItems;
    for (int i = 0; i < pNodeHandler->GetSrcCount(); ++i) {
        KPlug* lSource = pNodeHandler->GetSrc(i);
        // A class id of -1 switches the class filter off; the dynamic_cast below then does the
        // sorting alone.
        if (!lSource || (pClassId != -1 && !lSource->Is(pClassId))) continue;
        if (Item* lItem = dynamic_cast<Item*>(OwnerOf(lSource))) lItems.push_back(lItem);
    }
    return lItems;
}

}  // namespace

// Visits the layers of the geometry nodes that have a handler; the rest are skipped, as there is
// nothing to connect to. The flag picks which of a layer's two elements is treated.
void KVynScene::ConnectLayerElements(bool pTextures) {
    for (int n = 0; n < mEntity->GetNodeCount(); ++n) {
        KVynNode* lNode = mEntity->GetNode(n);
        KVynGeometry* lGeometry = GeometryOf(lNode);
        KPlug* lNodeHandler = lNode ? lNode->GetPropertyHandler() : nullptr;
        if (!lGeometry || !lNodeHandler) continue;
        for (int l = 0; l < lGeometry->GetLayerCount(); ++l) {
            KVynLayer* lLayer = lGeometry->GetLayer(l);
            if (!lLayer) continue;
            if (pTextures)
                ConnectElement<KVynLayerElementTexture, KVynTexture>(lLayer->GetTextures(), lNodeHandler);
            else
                ConnectElement<KVynLayerElementMaterial, KVynMaterial>(lLayer->GetMaterials(), lNodeHandler);
        }
    }
}

// The reverse of ConnectLayerElements. The sources are collected once per node and shared by its
// layers, since connections belong to the node and not to a layer.
void KVynScene::BuildLayersDirectArray(bool pTextures) {
    for (int n = 0; n < mEntity->GetNodeCount(); ++n) {
        KVynNode* lNode = mEntity->GetNode(n);
        KVynGeometry* lGeometry = GeometryOf(lNode);
        KPlug* lNodeHandler = lNode ? lNode->GetPropertyHandler() : nullptr;
        if (!lGeometry || !lNodeHandler) continue;
        if (pTextures) {
            std::vector<KVynTexture*> const lSources = SourcesOf<KVynTexture>(lNodeHandler, KVynTexture::GetClassID());
            for (int l = 0; l < lGeometry->GetLayerCount(); ++l)
                if (KVynLayer* lLayer = lGeometry->GetLayer(l))
                    BuildElement<KVynLayerElementTexture, KVynTexture>(lLayer->GetTextures(), lSources);
        } else {
            std::vector<KVynMaterial*> const lSources =
                SourcesOf<KVynMaterial>(lNodeHandler, KVynMaterial::GetClassID());
            for (int l = 0; l < lGeometry->GetLayerCount(); ++l)
                if (KVynLayer* lLayer = lGeometry->GetLayer(l))
                    BuildElement<KVynLayerElementMaterial, KVynMaterial>(lLayer->GetMaterials(), lSources);
        }
    }
}

void KVynScene::ConnectMaterials() { ConnectLayerElements(false); }
void KVynScene::ConnectTextures() { ConnectLayerElements(true); }
void KVynScene::BuildMaterialLayersDirectArray() { BuildLayersDirectArray(false); }
void KVynScene::BuildTextureLayersDirectArray() { BuildLayersDirectArray(true); }

// ---- Skins ------------------------------------------------------------------------------

void KVynScene::BuildKVynLinkFromKVynDeformer() {
    // Reads the connections node from skin, skin from cluster, cluster from link node, and makes
    // one link per cluster for each geometry the skin feeds: a skin with two geometries and three
    // clusters gives six links. Links are appended to those the geometry already has, and the
    // deformers stay in the entity.
    int const lDeformerClass = KVynDeformer::GetClassID();
    for (int d = 0; d < mEntity->GetDeformerCount(KVynDeformer::eSkin); ++d) {
        KVynDeformer* lSkin = mEntity->GetDeformer(d, KVynDeformer::eSkin);
        KPlug* lSkinHandler = lSkin ? lSkin->GetPropertyHandler() : nullptr;
        if (!lSkinHandler) continue;
        for (int t = 0; t < lSkinHandler->GetDstCount(); ++t) {
            // Only a node's handler is taken for a node: the class is
            // checked before the owner is used as one.
            KVynGeometry* lGeometry = GeometryOf(KVynNode::FromPlug(lSkinHandler->GetDst(t)));
            if (!lGeometry) continue;
            for (int s = 0; s < lSkinHandler->GetSrcCount(); ++s) {
                KPlug* lSource = lSkinHandler->GetSrc(s);
                if (!lSource || !lSource->Is(lDeformerClass)) continue;
                KVynDeformer* lCluster = dynamic_cast<KVynDeformer*>(OwnerOf(lSource));
                // Skins and clusters share one class, so the class test above cannot tell them
                // apart; the deformer type does.
                if (!lCluster || lCluster->GetDeformerType() != KVynDeformer::eCluster) continue;
                KVynLink* lLink = mManager->CreateKVynLink();
                if (!lLink) continue;
                *lLink = *lCluster;
                // A cluster without a node source still yields a link, one whose link node is not
                // set here.
                if (KVynNode* lLinkNode = FirstNodeSource(lSource)) lLink->SetLink(lLinkNode);
                // The downcast holds because OwnerOf found an owner, which it does for handler
                // plugs alone. Properties are searched on the handler, not on the deformer.
                KObject* lClusterObject = static_cast<KObject*>(static_cast<KVynPropertyHandler*>(lSource));
                // The associate model is a source of this property rather than of the cluster's
                // handler, which keeps it apart from the link node.
                if (KProperty* lReference = lClusterObject->FindPropertyByName("SrcModelReference"))
                    if (KVynNode* lModel = FirstNodeSource(lReference)) lLink->SetAssociateModel(lModel);
                lGeometry->AddLink(lLink);
            }
        }
    }
}

void KVynScene::BuildKVynDeformerFromKVynLink() {
    // Deformer names already taken, and per base name the next counter to
    // try, so equal link names cost no repeated probing.
    std::unordered_set<std::string> lTaken;
    // Type 0 takes in the deformers of every type, as skins and clusters draw on the same set of
    // names.
    for (int i = 0; i < mEntity->GetDeformerCount(0); ++i)
        if (KVynDeformer* lDeformer = mEntity->GetDeformer(i, 0)) lTaken.insert(std::string(lDeformer->GetName()));
    std::unordered_map<std::string, int> lNextCounter;

    // Makes one skin for each geometry node with links, and under it one cluster for each link
    // that has a node. The connections are the ones BuildKVynLinkFromKVynDeformer reads: cluster
    // into skin, skin into node. The links themselves are kept.
    for (int n = 0; n < mEntity->GetNodeCount(); ++n) {
        KVynNode* lNode = mEntity->GetNode(n);
        KVynGeometry* lGeometry = GeometryOf(lNode);
        if (!lGeometry || lGeometry->GetLinkCount() < 1) continue;
        KString lSkinName("Deformer::Skin ");
        // The node's own prefix is cut first, so "Model::Body" gives "Deformer::Skin Body" and not
        // a name with two prefixes.
        lSkinName += CutPrefix(lNode->GetName());
        // A name one of the scene's own deformers holds gets a counter, as a
        // cluster's does: the file's connections find objects by name.
        std::string const lSkinBase(lSkinName.ToChars());
        std::string lSkinUnique = lSkinBase;
        // The counter is kept across nodes under the base name: if "Deformer::Skin Body" is taken,
        // the next tries are "Deformer::Skin Body 1" and then "Deformer::Skin Body 2".
        int& lSkinCounter = lNextCounter[lSkinBase];
        while (lTaken.count(lSkinUnique)) lSkinUnique = lSkinBase + " " + std::to_string(++lSkinCounter);
        KVynDeformer* lSkin = mManager->CreateKVynDeformer(lSkinUnique.c_str(), "Skin");
        if (!lSkin) continue;
        AddDeformer(lSkin);
        // Records the name the new object reports, so later names are compared with what the scene
        // really holds.
        lTaken.insert(std::string(lSkin->GetName()));
        KPlug* lSkinHandler = lSkin->GetPropertyHandler();
        if (KPlug* lNodeHandler = lNode->GetPropertyHandler())
            if (lSkinHandler) lNodeHandler->ConnectSrc(lSkinHandler);

        for (int l = 0; l < lGeometry->GetLinkCount(); ++l) {
            KVynLink* lLink = lGeometry->GetLink(l);
            KVynNode* lLinkNode = lLink ? lLink->GetLink() : nullptr;
            // A link without a node has nothing to name or connect a cluster by, so it gets none;
            // the skin stays even if this leaves it without clusters.
            if (!lLinkNode) continue;
            KString lBase("SubDeformer::Cluster ");
            lBase += CutPrefix(lLinkNode->GetName());
            std::string const lBaseText(lBase.ToChars());
            std::string lName = lBaseText;
            int& lCounter = lNextCounter[lBaseText];
            // Three links to nodes named "Bone" give "SubDeformer::Cluster Bone", then the same
            // with " 1" and " 2". The second finds the plain name taken and starts the counter at
            // 1; the third sees the counter at 2 and goes straight to that suffix.
            if (lCounter > 0 || lTaken.count(lName)) {
                if (lCounter == 0) lCounter = 1;
                do {
                    lName = lBaseText + " " + std::to_string(lCounter++);
                } while (lTaken.count(lName));
            }
            KVynDeformer* lCluster = mManager->CreateKVynDeformer(lName.c_str(), "Cluster");
            if (!lCluster) continue;
            lTaken.insert(std::string(lCluster->GetName()));
            AddDeformer(lCluster);
            *lCluster = *lLink;
            KPlug* lClusterHandler = lCluster->GetPropertyHandler();
            if (!lClusterHandler) continue;
            // The link node becomes a source of the cluster's handler, which is where
            // FirstNodeSource looks when links are rebuilt.
            if (KPlug* lLinkHandler = lLinkNode->GetPropertyHandler()) lClusterHandler->ConnectSrc(lLinkHandler);
            if (KVynNode* lModel = lLink->GetAssociateModel()) {
                KObject* lClusterObject = static_cast<KObject*>(static_cast<KVynPropertyHandler*>(lClusterHandler));
                KProperty* lReference = lClusterObject->FindPropertyByName("SrcModelReference");
                KPlug* lModelHandler = lModel->GetPropertyHandler();
                // Connected to the property and not to the handler: there, FirstNodeSource could
                // take the model for the link node.
                if (lReference && lModelHandler) lReference->ConnectSrc(lModelHandler);
            }
            // Clusters join the skin in link order, so links rebuilt from the skin's sources come
            // out in the same order.
            if (lSkinHandler) lSkinHandler->ConnectSrc(lClusterHandler);
        }
    }
}

void KVynScene::RemoveKVynDeformers() {
    // Clusters go first, so no skin is destroyed while a cluster is still listed; the second pass,
    // with type 0, takes whatever deformers remain.
    for (int lType : {static_cast<int>(KVynDeformer::eCluster), 0}) {
        for (int lCount = mEntity->GetDeformerCount(lType); lCount > 0; lCount = mEntity->GetDeformerCount(lType)) {
            KVynDeformer* lDeformer = mEntity->GetDeformer(0, lType);
            // A reference held more than once still goes, so the loop
            // ends and no destroyed deformer stays listed.
            while (mEntity->GetDeformerCount(lType) >= lCount && mEntity->RemoveDeformer(lDeformer)) {
            }
            // The deformer has left the entity by now, so destroying it leaves no stale entry
            // behind.
            mManager->DestroyKVynDeformer(lDeformer);
            // Ends the pass if the entity kept the entry, since the next round would fetch the
            // same deformer after its destruction.
            if (mEntity->GetDeformerCount(lType) >= lCount) break;
        }
    }
}

}  // namespace vynsdk_400
