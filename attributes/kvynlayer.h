// KVynLayer: one layer of a geometry, one slot per element kind. The layer
// owns the elements in its slots.
#pragma once

#include "attributes/kvynlayerelement.h"

namespace vynsdk_400 {

class KVynLayer {
public:
    KVynLayer();
    ~KVynLayer();

    // Null when the slot is empty.
    KVynLayerElementNormal* GetNormals() const { return mNormals; }
    KVynLayerElementMaterial* GetMaterials() const { return mMaterials; }
    KVynLayerElementTexture* GetTextures() const { return mTextures; }
    // The layer takes the element over, deleting what the slot held.
    void SetNormals(KVynLayerElementNormal* pNormals);
    void SetMaterials(KVynLayerElementMaterial* pMaterials);
    void SetTextures(KVynLayerElementTexture* pTextures);

    // Whether the slot of that type is occupied.
    bool HasElement(KVynLayerElement::ELayerElementType pType) const;
    // Deletes every element.
    void Clear();
    // Copies of the other's elements (pointers in arrays copied as they are).
    KVynLayer& operator=(KVynLayer const& pOther);

private:
    KVynLayer(KVynLayer const&) = delete;

    KVynLayerElementNormal* mNormals;
    KVynLayerElementMaterial* mMaterials;
    KVynLayerElementTexture* mTextures;
};

}  // namespace vynsdk_400
