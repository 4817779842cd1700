// KVynLayer: one layer of a geometry, one slot per element kind. The layer
// owns the elements in its slots.
#pragma once

#include "attributes/kvynlayerelement.h"

namespace vynsdk_400 {

class KVynLayer {
public:
    KVynLayer();
    virtual ~KVynLayer();

    // Null when the slot is empty.
    KVynLayerElementNormal* GetNormals() const { return mNormals; }
    KVynLayerElementMaterial* GetMaterials() const { return mMaterials; }
    KVynLayerElementTexture* GetTextures() const { return mTextures; }
    KVynLayerElementPolygonGroup* GetPolygonGroups() const { return mPolygonGroups; }
    KVynLayerElementUV* GetUVs() const { return mUVs; }
    KVynLayerElementVertexColor* GetVertexColors() const { return mVertexColors; }

    // The layer owns what it is given (made with new; the caller deletes it no more) and deletes the element
    // it replaces, null given included: a caller's pointer to the old element dangles, so a caller that keeps
    // it keeps a copy. Setting the element a slot already holds changes nothing.
    void SetNormals(KVynLayerElementNormal* pNormals);
    void SetMaterials(KVynLayerElementMaterial* pMaterials);
    void SetTextures(KVynLayerElementTexture* pTextures);
    void SetPolygonGroups(KVynLayerElementPolygonGroup* pPolygonGroups);
    void SetUVs(KVynLayerElementUV* pUVs);
    void SetVertexColors(KVynLayerElementVertexColor* pVertexColors);

    // The element in the slot of that code (1 to 6); null for an empty slot
    // or any other code.
    KVynLayerElement* GetLayerElementOfType(KVynLayerElement::ELayerElementType pType) const;
    bool HasElement(KVynLayerElement::ELayerElementType pType) const { return GetLayerElementOfType(pType) != nullptr; }

    // Deletes the six elements, normals first.
    void Clear();
    // Deep copies of the source's elements in the same slots, the other
    // slots emptied; material and texture pointers are shared, not
    // duplicated. Assigning a layer to itself changes nothing.
    KVynLayer& operator=(KVynLayer const& pSource);

private:
    KVynLayer(KVynLayer const&) = delete;

    KVynLayerElementNormal* mNormals;
    KVynLayerElementMaterial* mMaterials;
    KVynLayerElementTexture* mTextures;
    KVynLayerElementPolygonGroup* mPolygonGroups;
    KVynLayerElementUV* mUVs;
    KVynLayerElementVertexColor* mVertexColors;
};

}  // namespace vynsdk_400
