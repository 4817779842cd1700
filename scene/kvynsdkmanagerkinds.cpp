// The manager's kinds whose classes live in the attribute and character
// folders: creation, destruction by each list's rule, finders.
#include "attributes/kvyncamera.h"
#include "attributes/kvyndeformer.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvyngeometryconverter.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynimageconverter.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynlink.h"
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
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

// ---- Node attributes: one list, registered as the attribute base ----------------------

#define KVYN_ATTRIBUTE_KIND(Type, Kind)                                        \
    Type* KVynSdkManager::CreateKVyn##Kind() {                                \
        Type* lAttribute = AllocateKVyn##Kind();                              \
        if (lAttribute) mNodeAttributes.Add(static_cast<KVynNodeAttribute*>(lAttribute)); \
        return lAttribute;                                                    \
    }                                                                         \
    Type* KVynSdkManager::AllocateKVyn##Kind() { return new Type(*this); }
// Create makes the object through Allocate and then lists it; an object got from Allocate alone is
// in no list here. Types of several classes share mNodeAttributes, so each pointer is converted to
// KVynNodeAttribute before it is stored. Code reading that list must cast back to this same base,
// not to the concrete type. A kind added here needs both its Create and its Allocate method
// declared in the class.
KVYN_ATTRIBUTE_KIND(KVynNull, Null)
KVYN_ATTRIBUTE_KIND(KVynMarker, Marker)
KVYN_ATTRIBUTE_KIND(KVynCamera, Camera)
KVYN_ATTRIBUTE_KIND(KVynLight, Light)
KVYN_ATTRIBUTE_KIND(KVynSkeleton, Skeleton)
KVYN_ATTRIBUTE_KIND(KVynMesh, Mesh)
KVYN_ATTRIBUTE_KIND(KVynPatch, Patch)
KVYN_ATTRIBUTE_KIND(KVynNurb, Nurb)
KVYN_ATTRIBUTE_KIND(KVynOpticalReference, OpticalReference)
#undef KVYN_ATTRIBUTE_KIND

// ---- Kinds made with the manager only ---------------------------------------------------

#define KVYN_PLAIN_KIND(Type, Kind, List, Construct)                          \
    Type* KVynSdkManager::CreateKVyn##Kind() {                                \
        Type* lObject = AllocateKVyn##Kind();                                 \
        if (lObject) List.Add(lObject);                                       \
        return lObject;                                                       \
    }                                                                         \
    Type* KVynSdkManager::AllocateKVyn##Kind() { return new Construct; }
KVYN_PLAIN_KIND(KVynLink, Link, mLinks, KVynLink())
KVYN_PLAIN_KIND(KVynShape, Shape, mShapes, KVynShape(*this))
KVYN_PLAIN_KIND(KVynGeometryConverter, GeometryConverter, mGeometryConverters, KVynGeometryConverter(*this))
KVYN_PLAIN_KIND(KVynImageConverter, ImageConverter, mImageConverters, KVynImageConverter(*this))
#undef KVYN_PLAIN_KIND

// ---- Named kinds ------------------------------------------------------------------------

KVynMaterial* KVynSdkManager::CreateKVynMaterial(char const* pName) {
    // FindKVynMaterial builds its search name with the same prefix, so the two must change
    // together or materials made here are no longer found by name.
    KString const lName = PrefixName("Material::", pName);
    KVynMaterial* lMaterial = AllocateKVynMaterial(lName.ToChars());
    // Registration covers the name table as well as the list. A plain Add, as the gobos get, would
    // leave the material out of mMaterialNames, the table FindKVynMaterial asks.
    if (lMaterial) RegisterNamed(mMaterials, &mMaterialNames, lMaterial, lMaterial, mMaterialRenamingStrategy);
    return lMaterial;
}

KVynTexture* KVynSdkManager::CreateKVynTexture(char const* pName) {
    // This prefix must stay the same as the one in FindKVynTexture.
    KString const lName = PrefixName("Texture::", pName);
    KVynTexture* lTexture = AllocateKVynTexture(lName.ToChars());
    if (lTexture) RegisterNamed(mTextures, &mTextureNames, lTexture, lTexture, mTextureRenamingStrategy);
    return lTexture;
}

KVynGobo* KVynSdkManager::CreateKVynGobo(char const* pName) {
    // The name goes in without a prefix and into no name table, which is why FindKVynGobo walks
    // the list and compares names as given.
    KVynGobo* lGobo = AllocateKVynGobo(pName);
    if (lGobo) mGobos.Add(lGobo);
    return lGobo;
}

KVynGenericNode* KVynSdkManager::CreateKVynGenericNode(char const* pName) {
    // A null name makes the allocator return null; then nothing is listed and the caller gets
    // null.
    KVynGenericNode* lGenericNode = AllocateKVynGenericNode(pName);
    if (lGenericNode) mGenericNodes.Add(lGenericNode);
    return lGenericNode;
}

KVynDeformer* KVynSdkManager::CreateKVynDeformer(char const* pName, char const* pTypeName) {
    // A null name stays null so the allocator refuses it like a null type.
    KString const lName = PrefixName(GetDeformerPrefixFromTypeName(pTypeName), pName);
    KVynDeformer* lDeformer = AllocateKVynDeformer(pName ? lName.ToChars() : nullptr, pTypeName);
    if (lDeformer) mDeformers.Add(lDeformer);
    return lDeformer;
}

// These allocators only construct. The name is used as passed, so a direct caller must supply the
// "Material::" or "Texture::" prefix that the Create methods add, and the object is not listed for
// the Destroy methods to find.
KVynMaterial* KVynSdkManager::AllocateKVynMaterial(char const* pName) { return new KVynMaterial(*this, pName); }
KVynTexture* KVynSdkManager::AllocateKVynTexture(char const* pName) { return new KVynTexture(*this, pName); }
KVynGobo* KVynSdkManager::AllocateKVynGobo(char const* pName) { return new KVynGobo(*this, pName); }

KVynGenericNode* KVynSdkManager::AllocateKVynGenericNode(char const* pName) {
    return pName ? new KVynGenericNode(*this, pName) : nullptr;
}

KVynDeformer* KVynSdkManager::AllocateKVynDeformer(char const* pName, char const* pTypeName) {
    // Both the name and the type are required; with either one null no deformer is made.
    return pName && pTypeName ? new KVynDeformer(*this, pName, pTypeName) : nullptr;
}

// ---- Deleters, each by its list's rule --------------------------------------------------

void KVynSdkManager::DeleteLink(void* pLink) { delete static_cast<KVynLink*>(pLink); }

// The pointer must be the very KVynMaterial address that was listed, since a cast from void
// adjusts nothing.
void KVynSdkManager::DeleteMaterial(void* pMaterial) {
    KVynMaterial* lMaterial = static_cast<KVynMaterial*>(pMaterial);
    // Destruct is called here explicitly, while the material is still a complete object. Generic
    // nodes and deformers get by with a plain delete because their destructors see to this step.
    lMaterial->Destruct();
    delete lMaterial;
}

void KVynSdkManager::DeleteShape(void* pShape) {
    KVynShape* lShape = static_cast<KVynShape*>(pShape);
    // A shape set on a node leaves it whole first.
    lShape->DetachFromNode();
    delete lShape;
}

void KVynSdkManager::DeleteTexture(void* pTexture) {
    KVynTexture* lTexture = static_cast<KVynTexture*>(pTexture);
    // As with materials, Destruct has to come before the delete.
    lTexture->Destruct();
    delete lTexture;
}

void KVynSdkManager::DeleteGobo(void* pGobo) {
    KVynGobo* lGobo = static_cast<KVynGobo*>(pGobo);
    lGobo->Destruct();
    delete lGobo;
}

// Their destructors destroy their property handlers, which destructs them.
void KVynSdkManager::DeleteGenericNode(void* pGenericNode) { delete static_cast<KVynGenericNode*>(pGenericNode); }
void KVynSdkManager::DeleteDeformer(void* pDeformer) { delete static_cast<KVynDeformer*>(pDeformer); }

void KVynSdkManager::DeleteGeometryConverter(void* pConverter) {
    delete static_cast<KVynGeometryConverter*>(pConverter);
}
void KVynSdkManager::DeleteImageConverter(void* pConverter) { delete static_cast<KVynImageConverter*>(pConverter); }

// ---- Destroyers -------------------------------------------------------------------------

#define KVYN_DESTROY_KIND(Type, Kind, List, Names)                \
    bool KVynSdkManager::DestroyKVyn##Kind(Type* pObject) {       \
        if (!List.Remove(pObject)) {                              \
            NotFound();                                           \
            return false;                                         \
        }                                                         \
        Names;                                                    \
        Delete##Kind(pObject);                                    \
        return true;                                              \
    }
// The list decides first: an object it does not hold, such as one of another manager, is reported
// through NotFound and left alone. Once unlisted, a named kind also leaves its name table before
// it is deleted, so that no look-up by name can reach a freed object. Kinds without a name table
// pass (void)0 for that step.
KVYN_DESTROY_KIND(KVynLink, Link, mLinks, (void)0)
KVYN_DESTROY_KIND(KVynMaterial, Material, mMaterials, mMaterialNames.Remove(pObject))
KVYN_DESTROY_KIND(KVynShape, Shape, mShapes, (void)0)
KVYN_DESTROY_KIND(KVynTexture, Texture, mTextures, mTextureNames.Remove(pObject))
KVYN_DESTROY_KIND(KVynGobo, Gobo, mGobos, (void)0)
KVYN_DESTROY_KIND(KVynGenericNode, GenericNode, mGenericNodes, (void)0)
KVYN_DESTROY_KIND(KVynDeformer, Deformer, mDeformers, (void)0)
KVYN_DESTROY_KIND(KVynGeometryConverter, GeometryConverter, mGeometryConverters, (void)0)
KVYN_DESTROY_KIND(KVynImageConverter, ImageConverter, mImageConverters, (void)0)
#undef KVYN_DESTROY_KIND

// ---- Finders ----------------------------------------------------------------------------

KVynMaterial* KVynSdkManager::FindKVynMaterial(char const* pName, int pIndex) {
    KString const lName = PrefixName("Material::", pName);
    // The lambda casts to KVynMaterial first and lets the compiler convert to KVynObject. Casting
    // the void pointer straight to the base would give a wrong address if the base did not lie at
    // the start of the object.
    KVynObject* lObject = mMaterialNames.Find(
        mMaterials, [](void* pEntry) -> KVynObject* { return static_cast<KVynMaterial*>(pEntry); }, lName.ToChars(),
        pIndex);
    if (!lObject) NotFound();
    return static_cast<KVynMaterial*>(lObject);
}

KVynTexture* KVynSdkManager::FindKVynTexture(char const* pName, int pIndex) {
    KString const lName = PrefixName("Texture::", pName);
    // The cast goes through KVynTexture for the same reason as in FindKVynMaterial.
    KVynObject* lObject = mTextureNames.Find(
        mTextures, [](void* pEntry) -> KVynObject* { return static_cast<KVynTexture*>(pEntry); }, lName.ToChars(),
        pIndex);
    if (!lObject) NotFound();
    return static_cast<KVynTexture*>(lObject);
}

// Gobos are registered under the name they were given, so that is the
// form compared; nothing of the toolkit looks gobos up by name often.
KVynGobo* KVynSdkManager::FindKVynGobo(char const* pName, int pIndex) {
    // A null name or a negative index matches nothing and ends in NotFound.
    if (pName && pIndex >= 0) {
        int lSeen = 0;
        for (int i = 0; i < mGobos.Count(); ++i) {
            KVynGobo* lGobo = static_cast<KVynGobo*>(mGobos.Get(i));
            // lSeen counts matching names only, because the right side runs just when the names
            // are equal. With gobos named A, B, A and pIndex 1, the first A raises lSeen from 0 to
            // 1, B is passed over, and the third gobo is returned.
            if (KString(lGobo->GetName()) == pName && lSeen++ == pIndex) return lGobo;
        }
    }
    NotFound();
    return nullptr;
}

KVynGenericNode* KVynSdkManager::FindKVynGenericNode(char const* pName) {
    if (pName) {
        for (int i = 0; i < mGenericNodes.Count(); ++i) {
            KVynGenericNode* lGenericNode = static_cast<KVynGenericNode*>(mGenericNodes.Get(i));
            // The first match wins, so of several nodes with one name only the earliest in the
            // list can be reached this way.
            if (KString(lGenericNode->GetName()) == pName) return lGenericNode;
        }
    }
    NotFound();
    return nullptr;
}

// ---- Lists ------------------------------------------------------------------------------

int KVynSdkManager::GetKVynMaterialCount() const { return mMaterials.Count(); }
KVynMaterial* KVynSdkManager::GetKVynMaterial(int pIndex) const {
    // The cast is valid because CreateKVynMaterial lists KVynMaterial pointers. The index is
    // passed on unchecked, so what happens out of range is up to the list's Get.
    return static_cast<KVynMaterial*>(mMaterials.Get(pIndex));
}
int KVynSdkManager::GetKVynTextureCount() const { return mTextures.Count(); }
KVynTexture* KVynSdkManager::GetKVynTexture(int pIndex) const {
    return static_cast<KVynTexture*>(mTextures.Get(pIndex));
}
int KVynSdkManager::GetKVynLinkCount() const { return mLinks.Count(); }
KVynLink* KVynSdkManager::GetKVynLink(int pIndex) const { return static_cast<KVynLink*>(mLinks.Get(pIndex)); }
int KVynSdkManager::GetKVynImageConverterCount() const { return mImageConverters.Count(); }
KVynImageConverter* KVynSdkManager::GetKVynImageConverter(int pIndex) const {
    return static_cast<KVynImageConverter*>(mImageConverters.Get(pIndex));
}

}  // namespace vynsdk_400
