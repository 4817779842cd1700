/*
 * Holds six owned element slots, which start null and after that change through Replace. The
 * setters pass a new element to Replace, while Clear, and through it the destructor, passes null.
 * Assignment empties the layer and then gives each setter a fresh copy, so two layers never share
 * an element.
 */
#include "attributes/kvynlayer.h"

namespace vynsdk_400 {

namespace {
// The slot gets its new value before the old element is deleted, so it does not point at a dying
// object while that destructor runs. Deleting null is harmless, so an empty slot needs no test.
template <class T>
void Replace(T*& pSlot, T* pElement) {
    // Without this, setting the held element again would delete it and leave the slot dangling.
    if (pSlot == pElement) return;
    T* lOld = pSlot;
    pSlot = pElement;
    delete lOld;
}
// An empty source slot gives null, which leaves the target slot empty.
template <class T>
T* CopyOf(T const* pElement) {
    return pElement ? new T(*pElement) : nullptr;
}
}  // namespace

KVynLayer::KVynLayer()
    : mNormals(nullptr),
      mMaterials(nullptr),
      mTextures(nullptr),
      mPolygonGroups(nullptr),
      mUVs(nullptr),
      mVertexColors(nullptr) {}

KVynLayer::~KVynLayer() { Clear(); }

void KVynLayer::SetNormals(KVynLayerElementNormal* pNormals) { Replace(mNormals, pNormals); }
void KVynLayer::SetMaterials(KVynLayerElementMaterial* pMaterials) { Replace(mMaterials, pMaterials); }
void KVynLayer::SetTextures(KVynLayerElementTexture* pTextures) { Replace(mTextures, pTextures); }
void KVynLayer::SetPolygonGroups(KVynLayerElementPolygonGroup* pPolygonGroups) {
    Replace(mPolygonGroups, pPolygonGroups);
}
void KVynLayer::SetUVs(KVynLayerElementUV* pUVs) { Replace(mUVs, pUVs); }
void KVynLayer::SetVertexColors(KVynLayerElementVertexColor* pVertexColors) { Replace(mVertexColors, pVertexColors); }

KVynLayerElement* KVynLayer::GetLayerElementOfType(KVynLayerElement::ELayerElementType pType) const {
    switch (pType) {
        case KVynLayerElement::kNormalsElement: return mNormals;
        case KVynLayerElement::kMaterialsElement: return mMaterials;
        case KVynLayerElement::kTexturesElement: return mTextures;
        case KVynLayerElement::kPolygonGroupsElement: return mPolygonGroups;
        case KVynLayerElement::kUVsElement: return mUVs;
        case KVynLayerElement::kVertexColorsElement: return mVertexColors;
    }
    // Reached by a code outside the six cases.
    return nullptr;
}

void KVynLayer::Clear() {
    Replace(mNormals, static_cast<KVynLayerElementNormal*>(nullptr));
    Replace(mMaterials, static_cast<KVynLayerElementMaterial*>(nullptr));
    Replace(mTextures, static_cast<KVynLayerElementTexture*>(nullptr));
    Replace(mPolygonGroups, static_cast<KVynLayerElementPolygonGroup*>(nullptr));
    Replace(mUVs, static_cast<KVynLayerElementUV*>(nullptr));
    Replace(mVertexColors, static_cast<KVynLayerElementVertexColor*>(nullptr));
}

KVynLayer& KVynLayer::operator=(KVynLayer const& pSource) {
    // Clearing first would destroy the very elements to be copied.
    if (&pSource == this) return *this;
    Clear();
    // Each copy comes from new and belongs to the slot from here on.
    SetNormals(CopyOf(pSource.mNormals));
    SetMaterials(CopyOf(pSource.mMaterials));
    SetTextures(CopyOf(pSource.mTextures));
    SetPolygonGroups(CopyOf(pSource.mPolygonGroups));
    SetUVs(CopyOf(pSource.mUVs));
    SetVertexColors(CopyOf(pSource.mVertexColors));
    return *this;
}

}  // namespace vynsdk_400
