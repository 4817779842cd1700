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

void KVynNode::ApplyAttributeModes() {
    KVynMarker* lMarker = GetMarker();
    int const lMarkerType = lMarker ? static_cast<int>(lMarker->GetType()) : -1;
    // IK and FK effectors are layered; lights, cameras and optical markers
    // have one take mode.
    mMultiLayer = lMarkerType == 2 || lMarkerType == 3;
    bool const lOneTake = GetLight() || GetCamera() || lMarkerType == 1;
    mMultiTakeMode = lOneTake ? eOneTake : eMultiTake;
}

// ---- Character links ------------------------------------------------------------

void KVynNode::ClearCharacterSlots() {
    // Taken out first: clearing a slot also drops its record here. The
    // character checks kind and ids; a slot that meanwhile names another node
    // is left alone.
    std::vector<KVynLinkToCharacter> lLinks;
    lLinks.swap(mCharacterLinks);
    for (KVynLinkToCharacter const& lLink : lLinks)
        if (lLink.mCharacter) lLink.mCharacter->ClearSlotNode(lLink.mLinkType, lLink.mNodeId, lLink.mSubId, this);
}

// ---- Duplicate-name finder: materials, textures, gobos, generic nodes -------------

namespace {

// Another object than pSelf has the name: among pNames, of which pSelf is
// counted once when it belongs to them.
bool NameTakenByOther(std::unordered_multiset<std::string> const& pNames, std::string const& pName, bool pSelfIn) {
    size_t const lCount = pNames.count(pName);
    return lCount > (pSelfIn ? 1u : 0u);
}

}  // namespace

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
        lFound = CheckTextureName(*lGeometry) || lFound;
    } else if (KVynLight* lLight = pNode.GetLight()) {
        lFound = CheckGoboName(*lLight);
    }
    return lFound;
}

bool KVynNodeFinderDuplicateName::CheckMaterialName(KVynGeometry& pGeometry) {
    bool lFound = false;
    for (int l = 0; l < pGeometry.GetLayerCount(); ++l) {
        KVynLayer* lLayer = pGeometry.GetLayer(l);
        KVynLayerElementMaterial* lElement = lLayer ? lLayer->GetMaterials() : nullptr;
        if (!lElement || lElement->referenceMode == KVynLayerElement::kIndex) continue;
        for (int i = 0; i < lElement->directArray.GetCount(); ++i) {
            KVynMaterial* lMaterial = lElement->directArray[i];
            if (!lMaterial) continue;
            if (!mStates[eCheckMaterial]) {
                mMaterials.Add(lMaterial);
                continue;
            }
            std::string const lName = lMaterial->GetName();
            bool const lCollected = mCollected.count(lMaterial) != 0;
            bool lDuplicate = false;
            if (mEntity) {
                GatherEntityNames();
                lDuplicate = NameTakenByOther(mEntityMaterialNames, lName, mEntity->GetMaterialUseCount(lMaterial) > 0);
            }
            if (!lDuplicate) lDuplicate = NameTakenByOther(mMaterialNames, lName, lCollected);
            if (lDuplicate) {
                mDuplicateMaterials.Add(lMaterial);
                lFound = true;
            }
            if (!lCollected) {
                mCollected.insert(lMaterial);
                mMaterials.Add(lMaterial);
                mMaterialNames.insert(lName);
            }
        }
    }
    return lFound;
}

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

bool KVynNodeFinderDuplicateName::CheckGenericNodeName(char const* pName) {
    if (!pName || !mStates[eCheckGenericNode] || !mEntity) return false;
    KVynGenericNode* lGeneric = mEntity->GetGenericNode(pName);
    if (!lGeneric) return false;
    mDuplicateGenericNodes.Add(lGeneric);
    return true;
}

// ---- Entity: the typed lists ------------------------------------------------------------

bool KVynEntity::AddMaterial(KVynMaterial* pMaterial) { return pMaterial && mMaterials.Add(pMaterial) > 0; }

bool KVynEntity::RemoveMaterial(KVynMaterial* pMaterial) {
    int const lLeft = pMaterial ? mMaterials.Remove(pMaterial) : -1;
    if (lLeft < 0) SetError(eMaterialNotFound);
    if (lLeft > 0) SetError(eMaterialStillInUse);
    return lLeft == 0;
}

KVynMaterial* KVynEntity::GetMaterial(int pIndex) {
    KVynObject* lObject = mMaterials.Get(pIndex);
    if (!lObject) SetError(eParameterOutOfRange);
    return static_cast<KVynMaterial*>(lObject);
}

KVynMaterial* KVynEntity::GetMaterial(KString pName) {
    int const lIndex = mMaterials.FindByName(pName.ToChars());
    if (lIndex < 0) {
        SetError(eMaterialNotFound);
        return nullptr;
    }
    return static_cast<KVynMaterial*>(mMaterials.Get(lIndex));
}

int KVynEntity::GetMaterialIndex(KString pName) {
    int const lIndex = mMaterials.FindByName(pName.ToChars());
    if (lIndex < 0) SetError(eMaterialNotFound);
    return lIndex;
}

int KVynEntity::GetMaterialUseCount(KVynMaterial* pMaterial) const { return mMaterials.UseCount(pMaterial); }

bool KVynEntity::AddTexture(KVynTexture* pTexture) { return pTexture && mTextures.Add(pTexture) > 0; }

bool KVynEntity::RemoveTexture(KVynTexture* pTexture) {
    int const lLeft = pTexture ? mTextures.Remove(pTexture) : -1;
    if (lLeft < 0) SetError(eTextureNotFound);
    if (lLeft > 0) SetError(eTextureStillInUse);
    return lLeft == 0;
}

KVynTexture* KVynEntity::GetTexture(int pIndex) {
    KVynObject* lObject = mTextures.Get(pIndex);
    if (!lObject) SetError(eParameterOutOfRange);
    return static_cast<KVynTexture*>(lObject);
}

KVynTexture* KVynEntity::GetTexture(KString pName) {
    int const lIndex = mTextures.FindByName(pName.ToChars());
    if (lIndex < 0) {
        SetError(eTextureNotFound);
        return nullptr;
    }
    return static_cast<KVynTexture*>(mTextures.Get(lIndex));
}

int KVynEntity::GetTextureUseCount(KVynTexture* pTexture) const { return mTextures.UseCount(pTexture); }

bool KVynEntity::AddGobo(KVynGobo* pGobo) {
    if (!pGobo) return false;
    if (mGobos.UseCount(pGobo) == 0) {
        // Another gobo of the name stops it.
        int const lSame = mGobos.FindByName(pGobo->GetName());
        if (lSame >= 0) {
            SetError(eGoboNameClash);
            return false;
        }
    }
    mGobos.Add(pGobo);
    return true;
}

bool KVynEntity::RemoveGobo(KVynGobo* pGobo) {
    int const lLeft = pGobo ? mGobos.Remove(pGobo) : -1;
    if (lLeft < 0) SetError(eGoboNotFound);
    if (lLeft > 0) SetError(eGoboStillInUse);
    return lLeft == 0;
}

KVynGobo* KVynEntity::GetGobo(int pIndex) {
    KVynObject* lObject = mGobos.Get(pIndex);
    if (!lObject) SetError(eParameterOutOfRange);
    return static_cast<KVynGobo*>(lObject);
}

int KVynEntity::GetGoboUseCount(KVynGobo* pGobo) const { return mGobos.UseCount(pGobo); }

bool KVynEntity::AddGenericNode(KVynGenericNode* pGenericNode) {
    return pGenericNode && mGenericNodes.Add(pGenericNode) > 0;
}

bool KVynEntity::RemoveGenericNode(KVynGenericNode* pGenericNode) {
    int const lLeft = pGenericNode ? mGenericNodes.Remove(pGenericNode) : -1;
    if (lLeft < 0) SetError(eGenericNodeNotFound);
    if (lLeft > 0) SetError(eGenericNodeStillInUse);
    return lLeft == 0;
}

KVynGenericNode* KVynEntity::GetGenericNode(int pIndex) {
    KVynObject* lObject = mGenericNodes.Get(pIndex);
    if (!lObject) SetError(eParameterOutOfRange);
    return static_cast<KVynGenericNode*>(lObject);
}

KVynGenericNode* KVynEntity::GetGenericNode(char const* pName) {
    int const lIndex = mGenericNodes.FindByName(pName);
    return lIndex < 0 ? nullptr : static_cast<KVynGenericNode*>(mGenericNodes.Get(lIndex));
}

bool KVynEntity::AddDeformer(KVynDeformer* pDeformer) { return pDeformer && mDeformers.Add(pDeformer) > 0; }

bool KVynEntity::RemoveDeformer(KVynDeformer* pDeformer) {
    int const lLeft = pDeformer ? mDeformers.Remove(pDeformer) : -1;
    if (lLeft < 0) SetError(eDeformerNotFound);
    if (lLeft > 0) SetError(eDeformerStillInUse);
    return lLeft == 0;
}

int KVynEntity::DeformerType(KVynObject* pObject) {
    return pObject ? static_cast<int>(static_cast<KVynDeformer*>(pObject)->GetDeformerType()) : -1;
}

KVynDeformer* KVynEntity::AsDeformer(KVynObject* pObject) { return static_cast<KVynDeformer*>(pObject); }

void KVynEntity::ForgetGeometryEntity(KVynNode* pNode) {
    KVynGeometry* lGeometry = pNode->GetGeometry();
    if (!lGeometry) return;
    // The reference lists are dropped right after: releasing the uses first
    // leaves the same state as forgetting them.
    if (lGeometry->GetEntity()) lGeometry->UnsetEntity();
    for (int i = 0; i < lGeometry->GetShapeCount(); ++i) {
        KVynShape* lShape = lGeometry->GetShape(i);
        if (lShape && lShape->GetEntity()) lShape->UnsetEntity();
    }
}

void KVynEntity::AddCollected(KVynNodeFinderDuplicateName& pFinder) {
    KArrayTemplate<KVynObject*>& lMaterials = pFinder.GetMaterialArray();
    for (int i = 0; i < lMaterials.GetCount(); ++i) mMaterials.Add(lMaterials[i]);
    KArrayTemplate<KVynObject*>& lTextures = pFinder.GetTextureArray();
    for (int i = 0; i < lTextures.GetCount(); ++i) mTextures.Add(lTextures[i]);
    KArrayTemplate<KVynObject*>& lGobos = pFinder.GetGoboArray();
    for (int i = 0; i < lGobos.GetCount(); ++i) AddGobo(static_cast<KVynGobo*>(lGobos[i]));
}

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
    KFCurve* lCurve = pGeometry ? pGeometry->GetShapeChannel(this, pIndex) : nullptr;
    if (!lCurve) mError.SetLastErrorID(eCurveNotFound);
    return lCurve;
}

}  // namespace vynsdk_400
