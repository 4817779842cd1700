// Name resolution once every object is read: the version-5 node tree from
// the models' child names, skin links, look-at targets and up-vector nodes
// by node name, camera backgrounds by texture name; then the textures and
// materials the file holds more than once are merged into their first copy.
//
// Every pass is linear in the scene: node names are indexed once per pass,
// duplicates are found through a hash of the fields their comparison looks
// at, and no walk recurses along the tree's depth.
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynentity.h"
#include "attributes/kvyngeometry.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "kernel/math/kvynvector4.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/reader/kvynnodenameindex.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodewalk.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// Each (name, node) entry of a sorted table, in name order, with the node
// that the name finds.
void ResolveTable(KCharPtrSet& pTable, KVynNode& pRoot, void (KVynNode::*pSet)(KVynNode*)) {
    pTable.Sort();
    KVynNodeNameIndex lIndex;
    lIndex.Build(pRoot);
    for (int i = 0; i < pTable.GetCount(); ++i) {
        char* lName = nullptr;
        KVynNode* lNode = reinterpret_cast<KVynNode*>(pTable.GetFromIndex(i, &lName));
        if (lNode) (lNode->*pSet)(lIndex.Find(lName));
    }
}

// ---- Hashes consistent with the objects' comparisons: objects that compare
// equal hash alike.

size_t Mix(size_t pSeed, size_t pValue) {
    return pSeed ^ (pValue + static_cast<size_t>(0x9e3779b97f4a7c15ull) + (pSeed << 6) + (pSeed >> 2));
}

size_t HashText(char const* pText) { return std::hash<std::string>()(std::string(pText ? pText : "")); }

// 0 and -0 compare equal, so they hash alike.
size_t HashNumber(double pValue) { return pValue == 0.0 ? 0 : std::hash<double>()(pValue); }

// The texture comparison drops trailing digits and blanks from the names.
size_t HashTextureName(char const* pName) {
    std::string lName(pName ? pName : "");
    while (!lName.empty()) {
        char const lChar = lName.back();
        bool const lDigit = lChar >= '0' && lChar <= '9';
        bool const lBlank =
            lChar == ' ' || lChar == '\t' || lChar == '\n' || lChar == '\r' || lChar == '\v' || lChar == '\f';
        if (!lDigit && !lBlank) break;
        lName.pop_back();
    }
    return std::hash<std::string>()(lName);
}

// The material comparison takes the shading model without letter case.
size_t HashUpperText(char const* pText) {
    std::string lText(pText ? pText : "");
    for (char& lChar : lText) lChar = static_cast<char>(toupper(static_cast<unsigned char>(lChar)));
    return std::hash<std::string>()(lText);
}

struct TextureKind {
    using Object = KVynTexture;
    using Element = KVynLayerElementTexture;
    static int Count(KVynEntity& pEntity) { return pEntity.GetTextureCount(); }
    static Object* Get(KVynEntity& pEntity, int pIndex) { return pEntity.GetTexture(pIndex); }
    static Element* ElementOf(KVynLayer& pLayer) { return pLayer.GetTextures(); }
    // Whether a node joining the entity counts a use per entry of the
    // element (see KVynNodeFinderDuplicateName): for textures every mode.
    static bool CountedByMembership(Element const&) { return true; }
    static void AddUse(KVynEntity& pEntity, Object* pObject) { pEntity.AddTexture(pObject); }
    static void Destroy(KVynSdkManager& pManager, Object* pObject) { pManager.DestroyKVynTexture(pObject); }
    static size_t Hash(Object& pTexture) {
        size_t lHash = HashTextureName(pTexture.GetName());
        lHash = Mix(lHash, HashText(pTexture.GetFileName()));
        lHash = Mix(lHash, HashText(pTexture.GetMediaName()));
        lHash = Mix(lHash, HashText(pTexture.GetTextureType().ToChars()));
        lHash = Mix(lHash, static_cast<size_t>(pTexture.GetMappingType()));
        lHash = Mix(lHash, static_cast<size_t>(pTexture.GetAlphaSource()));
        lHash = Mix(lHash, static_cast<size_t>(pTexture.GetPlanarMappingNormal()));
        lHash = Mix(lHash, static_cast<size_t>(pTexture.GetCroppingLeft()));
        lHash = Mix(lHash, static_cast<size_t>(pTexture.GetCroppingRight()));
        lHash = Mix(lHash, static_cast<size_t>(pTexture.GetCroppingTop()));
        lHash = Mix(lHash, static_cast<size_t>(pTexture.GetCroppingBottom()));
        for (int i = 0; i < 2; ++i) {
            lHash = Mix(lHash, HashNumber(pTexture.GetUVScaling()[i]));
            lHash = Mix(lHash, HashNumber(pTexture.GetUVTranslation()[i]));
        }
        // The comparison reads the same curves into vectors that start alike.
        KVynVector4 lTranslation, lRotation, lScaling;
        pTexture.GetDefaultT(lTranslation);
        pTexture.GetDefaultR(lRotation);
        pTexture.GetDefaultS(lScaling);
        for (int i = 0; i < 2; ++i) lHash = Mix(lHash, HashNumber(lTranslation[i]));
        for (int i = 0; i < 3; ++i) lHash = Mix(lHash, HashNumber(lRotation[i]));
        for (int i = 0; i < 2; ++i) lHash = Mix(lHash, HashNumber(lScaling[i]));
        return lHash;
    }
};

struct MaterialKind {
    using Object = KVynMaterial;
    using Element = KVynLayerElementMaterial;
    static int Count(KVynEntity& pEntity) { return pEntity.GetMaterialCount(); }
    static Object* Get(KVynEntity& pEntity, int pIndex) { return pEntity.GetMaterial(pIndex); }
    static Element* ElementOf(KVynLayer& pLayer) { return pLayer.GetMaterials(); }
    static bool CountedByMembership(Element const& pElement) {
        return pElement.referenceMode != KVynLayerElement::kIndex;
    }
    static void AddUse(KVynEntity& pEntity, Object* pObject) { pEntity.AddMaterial(pObject); }
    static void Destroy(KVynSdkManager& pManager, Object* pObject) { pManager.DestroyKVynMaterial(pObject); }
    static size_t Hash(Object& pMaterial) {
        size_t lHash = HashText(pMaterial.GetName());
        lHash = Mix(lHash, HashUpperText(pMaterial.GetShadingModel()));
        KVynColor lAmbient, lDiffuse, lSpecular, lEmissive;
        pMaterial.GetDefaultAmbientColor(lAmbient);
        pMaterial.GetDefaultDiffuseColor(lDiffuse);
        pMaterial.GetDefaultSpecularColor(lSpecular);
        pMaterial.GetDefaultEmissiveColor(lEmissive);
        for (KVynColor const* lEach : {&lAmbient, &lDiffuse, &lSpecular, &lEmissive}) {
            lHash = Mix(lHash, HashNumber(lEach->mRed));
            lHash = Mix(lHash, HashNumber(lEach->mGreen));
            lHash = Mix(lHash, HashNumber(lEach->mBlue));
        }
        lHash = Mix(lHash, HashNumber(pMaterial.GetDefaultOpacity()));
        lHash = Mix(lHash, HashNumber(pMaterial.GetDefaultShininess()));
        lHash = Mix(lHash, HashNumber(pMaterial.GetDefaultReflectivity()));
        return lHash;
    }
};

// The modes whose direct array a geometry given the entity itself
// (KVynLayerContainer::SetEntity) counts uses of.
bool CountedByGeometry(KVynLayerElement const& pElement) {
    return pElement.referenceMode == KVynLayerElement::kDirect ||
           pElement.referenceMode == KVynLayerElement::kIndexToDirect;
}

}  // namespace

// ---- The version-5 passes

bool KVynReaderVyn::ReadHierarchy(KVynNode& pRoot) {
    // The tree and the links of a version-6 file come from its connections.
    if (!mObject || !mObject->IsBeforeVersion6()) return true;
    ResolveHierarchy(pRoot);
    if (!mOptions || mOptions->GetOption(KStreamOptionsVyn::kLinks)) ResolveLinks(pRoot, pRoot);
    ResolveTargets(pRoot);
    ResolveUpNodes(pRoot);
    return true;
}

bool KVynReaderVyn::ResolveHierarchy(KVynNode& pRoot) {
    mNodeArray.Sort();
    int const lCount = mNodeArray.GetCount();
    for (int i = 0; i < lCount; ++i) {
        KVynNode* lNode = reinterpret_cast<KVynNode*>(mNodeArray.GetFromIndex(i));
        if (!lNode) continue;
        for (unsigned int c = 0; c < lNode->GetChildNameCount(); ++c) {
            KString const lName = KVynSdkManager::PrefixName("Model::", lNode->GetChildName(c));
            // A child that would become its own ancestor (or a node its own
            // child) is refused by AddChild and stays where it was.
            if (KVynNode* lChild = FindNode(lName.ToChars())) lNode->AddChild(lChild);
        }
    }
    for (int i = 0; i < lCount; ++i) {
        KVynNode* lNode = reinterpret_cast<KVynNode*>(mNodeArray.GetFromIndex(i));
        if (lNode && lNode != &pRoot && !lNode->GetParent()) pRoot.AddChild(lNode);
    }
    return true;
}

bool KVynReaderVyn::ResolveLinks(KVynNode& pRoot, KVynNode& pNode) {
    KVynNodeNameIndex lIndex;
    lIndex.Build(pRoot);
    // The node's links, then each child's subtree in child order.
    KVynNodeWalk(&pNode, [&](KVynNode* pEach) {
        KVynGeometry* lGeometry = pEach->GetGeometry();
        if (!lGeometry) return true;
        for (int i = 0; i < lGeometry->GetLinkCount(); ++i) {
            KVynLink* lLink = lGeometry->GetLink(i);
            if (!lLink) continue;
            if (KVynNode* lLinked = lIndex.Find(lLink->GetLinkName().ToChars())) lLink->SetLink(lLinked);
            KString const lAssociate = lLink->GetAssociateModelName();
            if (!lAssociate.IsEmpty()) {
                if (KVynNode* lModel = lIndex.Find(lAssociate.ToChars())) lLink->SetAssociateModel(lModel);
            }
        }
        return true;
    });
    return true;
}

bool KVynReaderVyn::ResolveTargets(KVynNode& pRoot) {
    ResolveTable(mTargetArray, pRoot, &KVynNode::SetTarget);
    return true;
}

bool KVynReaderVyn::ResolveUpNodes(KVynNode& pRoot) {
    ResolveTable(mUpNodeArray, pRoot, &KVynNode::SetTargetUp);
    return true;
}

// ---- Camera backgrounds

bool KVynReaderVyn::ResolveCameraBackgrounds(KVynScene& pScene) {
    KVynEntity* lEntity = pScene.GetEntity();
    if (!lEntity || mCameraBackgroundArray.GetCount() == 0) return true;
    // Per exact name the last texture of the list: the one that wins when
    // several bear the name.
    std::unordered_map<std::string, KVynTexture*> lByName;
    int const lTextures = lEntity->GetTextureCount();
    for (int i = 0; i < lTextures; ++i) {
        KVynTexture* lTexture = lEntity->GetTexture(i);
        if (lTexture && lTexture->GetName()) lByName[lTexture->GetName()] = lTexture;
    }
    mCameraBackgroundArray.Sort();
    for (int i = 0; i < mCameraBackgroundArray.GetCount(); ++i) {
        char* lName = nullptr;
        KVynCamera* lCamera = reinterpret_cast<KVynCamera*>(mCameraBackgroundArray.GetFromIndex(i, &lName));
        if (!lCamera || !lName) continue;
        auto lFound = lByName.find(lName);
        if (lFound != lByName.end()) lCamera->SetBackgroundTexture(lFound->second);
    }
    return true;
}

// ---- Duplicates

namespace {

// The entity's objects of one kind, each compared with the earlier ones
// still kept: one equal to a kept object is merged into it. Returns the
// pairs (removed, kept), the removed ones not destroyed yet, grouped by
// kept object in list order and, within a group, from the last position
// down.
template <class Kind>
std::vector<std::pair<typename Kind::Object*, typename Kind::Object*>> FindDuplicates(KVynEntity& pEntity) {
    using Object = typename Kind::Object;
    int const lCount = Kind::Count(pEntity);
    std::vector<Object*> lObjects;
    lObjects.reserve(static_cast<size_t>(lCount > 0 ? lCount : 0));
    for (int i = 0; i < lCount; ++i) lObjects.push_back(Kind::Get(pEntity, i));

    // Equality compares exact values (and names the same way on both
    // sides), so it is transitive: the first object of each class of equal
    // ones is kept, and the later ones go whichever order they are met in.
    std::unordered_map<size_t, std::vector<size_t>> lKeptByHash;
    std::vector<std::vector<size_t>> lGroups(lObjects.size());
    for (size_t i = 0; i < lObjects.size(); ++i) {
        Object* lObject = lObjects[i];
        if (!lObject) continue;
        std::vector<size_t>& lBucket = lKeptByHash[Kind::Hash(*lObject)];
        bool lMerged = false;
        for (size_t lKept : lBucket) {
            if (*lObjects[lKept] == *lObject) {
                lGroups[lKept].push_back(i);
                lMerged = true;
                break;
            }
        }
        if (!lMerged) lBucket.push_back(i);
    }

    std::vector<std::pair<Object*, Object*>> lPairs;
    for (size_t i = 0; i < lGroups.size(); ++i) {
        for (auto lIt = lGroups[i].rbegin(); lIt != lGroups[i].rend(); ++lIt)
            lPairs.emplace_back(lObjects[*lIt], lObjects[i]);
    }
    return lPairs;
}

// Every place the read holds a removed object gets its kept one: the layer
// elements' direct arrays of the entity's geometry (the entity's use counts
// follow), the name registry and the connections to the removed object's
// property set (a camera's background).
template <class Kind>
void MergeDuplicates(KVynEntity& pEntity, IVynObject* pLayer,
                     std::unordered_map<typename Kind::Object*, typename Kind::Object*> const& pKeptOf,
                     std::vector<std::pair<typename Kind::Object*, typename Kind::Object*>> const& pPairs) {
    using Object = typename Kind::Object;
    for (int n = 0; n < pEntity.GetNodeCount(); ++n) {
        KVynNode* lNode = pEntity.GetNode(n);
        KVynGeometry* lGeometry = lNode ? lNode->GetGeometry() : nullptr;
        if (!lGeometry) continue;
        bool const lGeometryCounts = lGeometry->GetEntity() == &pEntity;
        for (int l = 0; l < lGeometry->GetLayerCount(); ++l) {
            KVynLayer* lLayer = lGeometry->GetLayer(l);
            typename Kind::Element* lElement = lLayer ? Kind::ElementOf(*lLayer) : nullptr;
            if (!lElement) continue;
            for (int j = 0; j < lElement->directArray.GetCount(); ++j) {
                auto lFound = pKeptOf.find(lElement->directArray[j]);
                if (lFound == pKeptOf.end()) continue;
                lElement->directArray[j] = lFound->second;
                // The removed object's uses go with it; the kept one takes
                // them over, so that the node leaving the entity later
                // releases no more than it holds.
                if (Kind::CountedByMembership(*lElement)) Kind::AddUse(pEntity, lFound->second);
                if (lGeometryCounts && CountedByGeometry(*lElement)) Kind::AddUse(pEntity, lFound->second);
            }
        }
    }

    for (auto const& lPair : pPairs) {
        Object* lRemoved = lPair.first;
        Object* lKept = lPair.second;
        KVynPropertyHandler* lRemovedSet = lRemoved->GetPropertyHandler();
        KVynPropertyHandler* lKeptSet = lKept->GetPropertyHandler();
        if (!lRemovedSet || !lKeptSet) continue;
        if (pLayer) pLayer->GetNameRegistry().ReplaceObject(lRemovedSet, lKeptSet);
        for (int d = 0; d < lRemovedSet->GetDstCount(); ++d) {
            KPlug* lDestination = lRemovedSet->GetDst(d);
            if (lDestination && !KVynReaderVyn::IsAlreadyConnected(*lKeptSet, *lDestination))
                lDestination->ConnectSrc(lKeptSet);
        }
    }
}

template <class Kind>
std::unordered_map<typename Kind::Object*, typename Kind::Object*> KeptOf(
    std::vector<std::pair<typename Kind::Object*, typename Kind::Object*>> const& pPairs) {
    std::unordered_map<typename Kind::Object*, typename Kind::Object*> lKeptOf;
    for (auto const& lPair : pPairs) lKeptOf.emplace(lPair.first, lPair.second);
    return lKeptOf;
}

}  // namespace

void KVynReaderVyn::RemoveDuplicateTextures(KVynScene& pScene) {
    KVynEntity* lEntity = pScene.GetEntity();
    if (!lEntity) return;
    auto const lPairs = FindDuplicates<TextureKind>(*lEntity);
    if (lPairs.empty()) return;
    auto const lKeptOf = KeptOf<TextureKind>(lPairs);
    MergeDuplicates<TextureKind>(*lEntity, mObject, lKeptOf, lPairs);
    // Textures still waiting for a mesh.
    for (int i = 0; i < mTexturePendingArray.GetCount(); ++i) {
        auto lFound = lKeptOf.find(mTexturePendingArray[i]);
        if (lFound != lKeptOf.end()) mTexturePendingArray[i] = lFound->second;
    }
    // Destroying takes each out of the entity's list whatever its use count.
    for (auto const& lPair : lPairs) TextureKind::Destroy(mManager, lPair.first);
}

namespace {

// Every index of the element naming an item its direct array lacks becomes
// -1 (none); returns how many did.
template <class Element>
int64_t ResetDanglingIndices(Element& pElement) {
    if (pElement.referenceMode == KVynLayerElement::kDirect) return 0;
    int const lItems = pElement.directArray.GetCount();
    int* lIndexes = pElement.indexArray.GetArray();
    int64_t lReset = 0;
    for (int i = 0; i < pElement.indexArray.GetCount(); ++i) {
        if (lIndexes[i] < lItems && lIndexes[i] >= -1) continue;
        lIndexes[i] = -1;
        ++lReset;
    }
    return lReset;
}

}  // namespace

void KVynReaderVyn::DropDanglingLayerIndices(KVynScene& pScene) {
    KVynEntity* lEntity = pScene.GetEntity();
    if (!lEntity) return;
    for (int n = 0; n < lEntity->GetNodeCount(); ++n) {
        KVynNode* lNode = lEntity->GetNode(n);
        KVynGeometry* lGeometry = lNode ? lNode->GetGeometry() : nullptr;
        if (!lGeometry) continue;
        for (int l = 0; l < lGeometry->GetLayerCount(); ++l) {
            KVynLayer* lLayer = lGeometry->GetLayer(l);
            if (!lLayer) continue;
            // An index naming no item leaves its polygon without material
            // or texture (-1), each one counted; the others keep theirs.
            if (KVynLayerElementMaterial* lMaterials = lLayer->GetMaterials())
                NoteRepair(KVynReadRepairs::kUnknownMaterialIds, ResetDanglingIndices(*lMaterials));
            if (KVynLayerElementTexture* lTextures = lLayer->GetTextures())
                NoteRepair(KVynReadRepairs::kUnknownTextureIds, ResetDanglingIndices(*lTextures));
        }
    }
}

void KVynReaderVyn::RemoveDuplicateMaterials(KVynScene& pScene) {
    KVynEntity* lEntity = pScene.GetEntity();
    if (!lEntity) return;
    auto const lPairs = FindDuplicates<MaterialKind>(*lEntity);
    if (lPairs.empty()) return;
    MergeDuplicates<MaterialKind>(*lEntity, mObject, KeptOf<MaterialKind>(lPairs), lPairs);
    for (auto const& lPair : lPairs) MaterialKind::Destroy(mManager, lPair.first);
}

}  // namespace vynsdk_400
