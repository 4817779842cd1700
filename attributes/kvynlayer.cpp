#include "attributes/kvynlayer.h"

namespace vynsdk_400 {

namespace {
template <class T>
void Replace(T*& pSlot, T* pElement) {
    if (pSlot == pElement) return;
    delete pSlot;
    pSlot = pElement;
}
template <class T>
T* CopyOf(T const* pElement) {
    return pElement ? new T(*pElement) : nullptr;
}
}  // namespace

KVynLayer::KVynLayer() : mNormals(nullptr), mMaterials(nullptr), mTextures(nullptr) {}

KVynLayer::~KVynLayer() { Clear(); }

void KVynLayer::SetNormals(KVynLayerElementNormal* pNormals) { Replace(mNormals, pNormals); }
void KVynLayer::SetMaterials(KVynLayerElementMaterial* pMaterials) { Replace(mMaterials, pMaterials); }
void KVynLayer::SetTextures(KVynLayerElementTexture* pTextures) { Replace(mTextures, pTextures); }

bool KVynLayer::HasElement(KVynLayerElement::ELayerElementType pType) const {
    switch (pType) {
        case KVynLayerElement::eNormal: return mNormals != nullptr;
        case KVynLayerElement::eMaterial: return mMaterials != nullptr;
        case KVynLayerElement::eTexture: return mTextures != nullptr;
        default: return false;
    }
}

void KVynLayer::Clear() {
    Replace(mNormals, static_cast<KVynLayerElementNormal*>(nullptr));
    Replace(mMaterials, static_cast<KVynLayerElementMaterial*>(nullptr));
    Replace(mTextures, static_cast<KVynLayerElementTexture*>(nullptr));
}

KVynLayer& KVynLayer::operator=(KVynLayer const& pOther) {
    if (&pOther == this) return *this;
    SetNormals(CopyOf(pOther.mNormals));
    SetMaterials(CopyOf(pOther.mMaterials));
    SetTextures(CopyOf(pOther.mTextures));
    return *this;
}

}  // namespace vynsdk_400
