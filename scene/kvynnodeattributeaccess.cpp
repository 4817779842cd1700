// The node, finder, entity and take-node parts that need the concrete
// attribute, geometry and character classes.
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncameraswitcher.h"
#include "attributes/kvyndeformer.h"
#include "attributes/kvynentity.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvyngeometry.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynopticalreference.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynshape.h"
#include "attributes/kvynskeleton.h"
#include "attributes/kvyntexture.h"
#include "character/kvyncharacter.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynnodefinderduplicatename.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

// ---- Typed attribute getters ------------------------------------------------

namespace {
// The cast is unchecked: the kind the attribute reports is the sole evidence for T, so each getter
// below has to pair a class with its own enumerator. No attribute and an attribute of another kind
// both give null.
template <class T>
T* AttributeAs(KVynNodeAttribute* pAttribute, KVynNodeAttribute::EAttributeType pType) {
    return pAttribute && pAttribute->GetAttributeType() == pType ? static_cast<T*>(pAttribute) : nullptr;
}
}  // namespace

KVynNull* KVynNode::GetNull() const { return AttributeAs<KVynNull>(mNodeAttribute, KVynNodeAttribute::eNull); }
KVynMarker* KVynNode::GetMarker() const { return AttributeAs<KVynMarker>(mNodeAttribute, KVynNodeAttribute::eMarker); }
KVynSkeleton* KVynNode::GetSkeleton() const {
    return AttributeAs<KVynSkeleton>(mNodeAttribute, KVynNodeAttribute::eSkeleton);
}
// Three kinds share this getter, so a mesh is returned here as well as by GetMesh. The cast to the
// common base holds only while IsGeometryType lists nothing but classes derived from KVynGeometry.
KVynGeometry* KVynNode::GetGeometry() const {
    if (!mNodeAttribute || !KVynNodeAttribute::IsGeometryType(mNodeAttribute->GetAttributeType())) return nullptr;
    return static_cast<KVynGeometry*>(mNodeAttribute);
}
KVynMesh* KVynNode::GetMesh() const { return AttributeAs<KVynMesh>(mNodeAttribute, KVynNodeAttribute::eMesh); }
KVynNurb* KVynNode::GetNurb() const { return AttributeAs<KVynNurb>(mNodeAttribute, KVynNodeAttribute::eNurb); }
KVynPatch* KVynNode::GetPatch() const { return AttributeAs<KVynPatch>(mNodeAttribute, KVynNodeAttribute::ePatch); }
KVynCamera* KVynNode::GetCamera() const { return AttributeAs<KVynCamera>(mNodeAttribute, KVynNodeAttribute::eCamera); }
KVynCameraSwitcher* KVynNode::GetCameraSwitcher() const {
    return AttributeAs<KVynCameraSwitcher>(mNodeAttribute, KVynNodeAttribute::eCameraSwitcher);
}
KVynLight* KVynNode::GetLight() const { return AttributeAs<KVynLight>(mNodeAttribute, KVynNodeAttribute::eLight); }
KVynOpticalReference* KVynNode::GetOpticalReference() const {
    return AttributeAs<KVynOpticalReference>(mNodeAttribute, KVynNodeAttribute::eOpticalReference);
}

// Works from mNodeAttribute as it stands, so the pointer has to be set or cleared before the call,
// as the attribute's destructor does. Without an attribute the node falls back to a single layer
// and eMultiTake.
void KVynNode::ApplyAttributeModes() {
    KVynMarker* lMarker = GetMarker();
    // -1 stands for no marker and matches none of the type tests below.
    int const lMarkerType = lMarker ? static_cast<int>(lMarker->GetType()) : -1;
    // IK and FK effectors are layered; lights, cameras and optical markers
    // have one take mode.
    mMultiLayer = lMarkerType == 2 || lMarkerType == 3;
    // For example, a marker of type 2 gives layered and eMultiTake, one of type 1 gives not
    // layered and eOneTake, and a light gives the same as type 1.
    bool const lOneTake = GetLight() || GetCamera() || lMarkerType == 1;
    mMultiTakeMode = lOneTake ? eOneTake : eMultiTake;
}

// ---- Character links ------------------------------------------------------------

void KVynNode::ClearCharacterSlots() {
    // Taken out first: clearing a slot also drops its record here. The
    // character checks kind and ids; a slot that meanwhile names another node
    // is left alone.
    std::vector<KVynLinkToCharacter> lLinks;
    // The swap leaves the member list empty, so a record dropped by ClearSlotNode during the loop
    // cannot disturb the iteration. Without mRare there are no links and the loop does nothing.
    if (mRare) lLinks.swap(mRare->mCharacterLinks);
    for (KVynLinkToCharacter const& lLink : lLinks)
        if (lLink.mCharacter) lLink.mCharacter->ClearSlotNode(lLink.mLinkType, lLink.mNodeId, lLink.mSubId, this);
}

// ---- Duplicate-name finder: materials, textures, gobos, generic nodes -------------

namespace {

// Another object than pSelf has the name: among pNames, of which pSelf is
// counted once when it belongs to them.
bool NameTakenByOther(std::unordered_multiset<std::string> const& pNames, std::string const& pName, bool pSelfIn) {
    // With "Steel" listed once, an object that is itself in the list gets 1 > 1, not taken, while
    // an outsider gets 1 > 0, taken. Listed twice, it is taken for the insider too.
    size_t const lCount = pNames.count(pName);
    return lCount > (pSelfIn ? 1u : 0u);
}

}  // namespace

// Copies the entity's names into hashed sets, so that each check is a look-up and not a walk over
// the entity. While the flag stands, a later rename or addition in the entity is not seen. Without
// an entity the flag stays unset, so gathering can still happen once there is one.
void KVynNodeFinderDuplicateName::GatherEntityNames() {
    if (mEntityNamesGathered || !mEntity) return;
    mEntityNamesGathered = true;
    for (int i = 0; i < mEntity->GetMaterialCount(); ++i)
        if (KVynMaterial* lMaterial = mEntity->GetMaterial(i)) mEntityMaterialNames.insert(lMaterial->GetName());
    for (int i = 0; i < mEntity->GetTextureCount(); ++i)
        if (KVynTexture* lTexture = mEntity->GetTexture(i)) mEntityTextureNames.insert(lTexture->GetName());
    for (int i = 0; i < mEntity->GetGoboCount(); ++i)
        if (KVynGobo* lGobo = mEntity->GetGobo(i)) mEntityGoboNames.insert(lGobo->GetName());
}

bool KVynNodeFinderDuplicateName::CheckAttributeNames(KVynNode& pNode) {
    bool lFound = false;
    if (KVynGeometry* lGeometry = pNode.GetGeometry()) {
        lFound = CheckMaterialName(*lGeometry);
        // The call stands left of the || on purpose: textures must be checked and collected even
        // when a material was already found to clash.
        lFound = CheckTextureName(*lGeometry) || lFound;
    } else if (KVynLight* lLight = pNode.GetLight()) {
        lFound = CheckGoboName(*lLight);
    }
    return lFound;
}

// Walks the direct arrays of all layers. With the check on, each material is compared with the
// entity's names first, then with those collected so far, and is collected at its first
// appearance. With the check off it is only collected and the result stays false.
bool KVynNodeFinderDuplicateName::CheckMaterialName(KVynGeometry& pGeometry) {
    bool lFound = false;
    for (int l = 0; l < pGeometry.GetLayerCount(); ++l) {
        KVynLayer* lLayer = pGeometry.GetLayer(l);
        KVynLayerElementMaterial* lElement = lLayer ? lLayer->GetMaterials() : nullptr;
        if (!lElement || lElement->referenceMode == KVynLayerElement::kIndex) continue;
        for (int i = 0; i < lElement->directArray.GetCount(); ++i) {
            KVynMaterial* lMaterial = lElement->directArray[i];
            if (!lMaterial) continue;
            // mCollected is not consulted here, so a material used in several places is passed to
            // Add once for each.
            if (!mStates[eCheckMaterial]) {
                mMaterials.Add(lMaterial);
                continue;
            }
            std::string const lName = lMaterial->GetName();
            // Has to be read before the insertion below, since it tells whether mMaterialNames
            // already counts this very object. First "Steel": 0 > 0, no clash. The same object
            // again: 1 > 1, none. A second object named "Steel": 1 > 0, a clash.
            bool const lCollected = mCollected.count(lMaterial) != 0;
            bool lDuplicate = false;
            if (mEntity) {
                GatherEntityNames();
                // However many uses the entity has of the material, its own name is discounted
                // just once.
                lDuplicate = NameTakenByOther(mEntityMaterialNames, lName, mEntity->GetMaterialUseCount(lMaterial) > 0);
            }
            if (!lDuplicate) lDuplicate = NameTakenByOther(mMaterialNames, lName, lCollected);
            if (lDuplicate) {
                mDuplicateMaterials.Add(lMaterial);
                lFound = true;
            }
            // A duplicate is collected as well, so it ends up in both arrays, and its name counts
            // against objects that come later.
            if (!lCollected) {
                mCollected.insert(lMaterial);
                mMaterials.Add(lMaterial);
                mMaterialNames.insert(lName);
            }
        }
    }
    return lFound;
}

// Same procedure as for materials, but without a test of the reference mode. mCollected is shared
// by the kinds, as it holds objects; the name sets are separate, so a texture and a material may
// have the same name without a clash.
bool KVynNodeFinderDuplicateName::CheckTextureName(KVynGeometry& pGeometry) {
    bool lFound = false;
    for (int l = 0; l < pGeometry.GetLayerCount(); ++l) {
        KVynLayer* lLayer = pGeometry.GetLayer(l);
        KVynLayerElementTexture* lElement = lLayer ? lLayer->GetTextures() : nullptr;
        if (!lElement) continue;
        for (int i = 0; i < lElement->directArray.GetCount(); ++i) {
            KVynTexture* lTexture = lElement->directArray[i];
            if (!lTexture) continue;
            if (!mStates[eCheckTexture]) {
                mTextures.Add(lTexture);
                continue;
            }
            std::string const lName = lTexture->GetName();
            bool const lCollected = mCollected.count(lTexture) != 0;
            bool lDuplicate = false;
            if (mEntity) {
                GatherEntityNames();
                lDuplicate = NameTakenByOther(mEntityTextureNames, lName, mEntity->GetTextureUseCount(lTexture) > 0);
            }
            if (!lDuplicate) lDuplicate = NameTakenByOther(mTextureNames, lName, lCollected);
            if (lDuplicate) {
                mDuplicateTextures.Add(lTexture);
                lFound = true;
            }
            if (!lCollected) {
                mCollected.insert(lTexture);
                mTextures.Add(lTexture);
                mTextureNames.insert(lName);
            }
        }
    }
    return lFound;
}

// A light has one gobo at most, so the verdict on it is the result. With the check off the gobo is
// collected and false returned.
bool KVynNodeFinderDuplicateName::CheckGoboName(KVynLight& pLight) {
    KVynGobo* lGobo = pLight.GetGobo();
    if (!lGobo) return false;
    if (!mStates[eCheckGobo]) {
        mGobos.Add(lGobo);
        return false;
    }
    std::string const lName = lGobo->GetName();
    bool const lCollected = mCollected.count(lGobo) != 0;
    bool lDuplicate = false;
    if (mEntity) {
        GatherEntityNames();
        lDuplicate = NameTakenByOther(mEntityGoboNames, lName, mEntity->GetGoboUseCount(lGobo) > 0);
    }
    if (!lDuplicate) lDuplicate = NameTakenByOther(mGoboNames, lName, lCollected);
    if (lDuplicate) mDuplicateGobos.Add(lGobo);
    if (!lCollected) {
        mCollected.insert(lGobo);
        mGobos.Add(lGobo);
        mGoboNames.insert(lName);
    }
    return lDuplicate;
}

// Only a name comes in, not an object, so nothing can be discounted as the node itself: a generic
// node of that name in the entity is a clash. Nothing is collected, and without an entity the
// answer is false.
bool KVynNodeFinderDuplicateName::CheckGenericNodeName(char const* pName) {
    if (!pName || !mStates[eCheckGenericNode] || !mEntity) return false;
    KVynGenericNode* lGeneric = mEntity->GetGenericNode(pName);
    if (!lGeneric) return false;
    mDuplicateGenericNodes.Add(lGeneric);
    return true;
}

// ---- Entity: the parts that need geometry and the finder -----------------------------

void KVynEntity::ForgetGeometryEntity(KVynNode* pNode) {
    KVynGeometry* lGeometry = pNode->GetGeometry();
    if (!lGeometry) return;
    // The reference lists are dropped right after: releasing the uses first
    // leaves the same state as forgetting them.
    if (lGeometry->GetEntity()) lGeometry->UnsetEntity();
    // Shapes have an entity link of their own, which is released one by one after the geometry's.
    for (int i = 0; i < lGeometry->GetShapeCount(); ++i) {
        KVynShape* lShape = lGeometry->GetShape(i);
        if (lShape && lShape->GetEntity()) lShape->UnsetEntity();
    }
}

// Takes over all that the finder collected, duplicates included; nothing here looks at the
// duplicate arrays, so a caller that wants to refuse clashes must do so before this call.
void KVynEntity::AddCollected(KVynNodeFinderDuplicateName& pFinder) {
    KArrayTemplate<KVynObject*>& lMaterials = pFinder.GetMaterialArray();
    for (int i = 0; i < lMaterials.GetCount(); ++i) mMaterials.Add(lMaterials[i]);
    KArrayTemplate<KVynObject*>& lTextures = pFinder.GetTextureArray();
    for (int i = 0; i < lTextures.GetCount(); ++i) mTextures.Add(lTextures[i]);
    KArrayTemplate<KVynObject*>& lGobos = pFinder.GetGoboArray();
    for (int i = 0; i < lGobos.GetCount(); ++i) AddGobo(static_cast<KVynGobo*>(lGobos[i]));
}

// Makes one removal for each array entry, mirroring AddCollected, so the finder has to hold the
// same entries for the two to match.
void KVynEntity::RemoveCollected(KVynNodeFinderDuplicateName& pFinder) {
    KArrayTemplate<KVynObject*>& lMaterials = pFinder.GetMaterialArray();
    for (int i = 0; i < lMaterials.GetCount(); ++i) mMaterials.Remove(lMaterials[i]);
    KArrayTemplate<KVynObject*>& lTextures = pFinder.GetTextureArray();
    for (int i = 0; i < lTextures.GetCount(); ++i) mTextures.Remove(lTextures[i]);
    KArrayTemplate<KVynObject*>& lGobos = pFinder.GetGoboArray();
    for (int i = 0; i < lGobos.GetCount(); ++i) mGobos.Remove(lGobos[i]);
}

// ---- Take node -----------------------------------------------------------------------------

KFCurve* KVynTakeNode::GetShapeChannel(KVynGeometry* pGeometry, int pIndex) {
    // A null geometry and a geometry without such a channel end alike, in null and eCurveNotFound.
    // On success the last error is not reset here, so callers should test the returned curve.
    KFCurve* lCurve = pGeometry ? pGeometry->GetShapeChannel(this, pIndex) : nullptr;
    if (!lCurve) GetError().SetLastErrorID(eCurveNotFound);
    return lCurve;
}

}  // namespace vynsdk_400
