// Interim: the entity's use-counted registration of materials, textures,
// gobos, generic nodes and deformers, as the attribute classes need it to
// link. The entity's owner may replace this unit with the full rules.
#include <cstring>

#include "attributes/kvyndeformer.h"
#include "attributes/kvynentity.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"

namespace vynsdk_400 {

// Adding a listed material again raises its use count instead of listing it twice: after two calls
// GetMaterialCount still counts it once while GetMaterialUseCount gives 2. Null is refused without
// setting an error.
bool KVynEntity::AddMaterial(KVynMaterial* pMaterial) {
    if (!pMaterial) return false;
    mMaterials.Add(pMaterial);
    return true;
}

bool KVynEntity::RemoveMaterial(KVynMaterial* pMaterial) {
    // Remove returns the use count left, so 0 is still a success and only -1, not referenced,
    // fails. A material added twice gives 1, then 0, then -1 on a third removal. The null test
    // comes first, so the list is not asked about a null pointer.
    if (!pMaterial || mMaterials.Remove(pMaterial) < 0) {
        SetError(eMaterialNotFound);
        return false;
    }
    return true;
}

bool KVynEntity::AddTexture(KVynTexture* pTexture) {
    if (!pTexture) return false;
    mTextures.Add(pTexture);
    return true;
}

bool KVynEntity::RemoveTexture(KVynTexture* pTexture) {
    // One call gives back one AddTexture; the texture stays listed while uses remain.
    if (!pTexture || mTextures.Remove(pTexture) < 0) {
        SetError(eTextureNotFound);
        return false;
    }
    return true;
}

bool KVynEntity::AddGobo(KVynGobo* pGobo) {
    if (!pGobo) return false;
    // Another gobo of the same name is refused.
    int const lSameName = mGobos.FindByName(pGobo->GetName());
    if (lSameName >= 0 && mGobos.Get(lSameName) != pGobo) {
        SetError(eGoboNameClash);
        return false;
    }
    mGobos.Add(pGobo);
    return true;
}

bool KVynEntity::RemoveGobo(KVynGobo* pGobo) {
    if (!pGobo || mGobos.Remove(pGobo) < 0) {
        SetError(eGoboNotFound);
        return false;
    }
    return true;
}

bool KVynEntity::AddGenericNode(KVynGenericNode* pGenericNode) {
    if (!pGenericNode) return false;
    mGenericNodes.Add(pGenericNode);
    return true;
}

bool KVynEntity::RemoveGenericNode(KVynGenericNode* pGenericNode) {
    // A null node sets the same error as one that is not listed, whereas AddGenericNode leaves the
    // error untouched for null.
    if (!pGenericNode || mGenericNodes.Remove(pGenericNode) < 0) {
        SetError(eGenericNodeNotFound);
        return false;
    }
    return true;
}

bool KVynEntity::AddDeformer(KVynDeformer* pDeformer) {
    if (!pDeformer) return false;
    mDeformers.Add(pDeformer);
    return true;
}

bool KVynEntity::RemoveDeformer(KVynDeformer* pDeformer) {
    if (!pDeformer || mDeformers.Remove(pDeformer) < 0) {
        SetError(eDeformerNotFound);
        return false;
    }
    return true;
}

// The lists hold KVynObject pointers, so the casts in these getters are unchecked and rely on each
// list receiving only its own class. An index out of range gives null, which the cast keeps.
KVynMaterial* KVynEntity::GetMaterial(int pIndex) { return static_cast<KVynMaterial*>(mMaterials.Get(pIndex)); }
KVynTexture* KVynEntity::GetTexture(int pIndex) { return static_cast<KVynTexture*>(mTextures.Get(pIndex)); }
KVynGobo* KVynEntity::GetGobo(int pIndex) { return static_cast<KVynGobo*>(mGobos.Get(pIndex)); }
KVynGenericNode* KVynEntity::GetGenericNode(int pIndex) {
    return static_cast<KVynGenericNode*>(mGenericNodes.Get(pIndex));
}

int KVynEntity::GetMaterialUseCount(KVynMaterial* pMaterial) const { return mMaterials.UseCount(pMaterial); }
int KVynEntity::GetTextureUseCount(KVynTexture* pTexture) const { return mTextures.UseCount(pTexture); }
int KVynEntity::GetGoboUseCount(KVynGobo* pGobo) const { return mGobos.UseCount(pGobo); }

}  // namespace vynsdk_400
