// KVynLayerContainer: the node attribute that owns control points and layers.
// It answers material and texture questions per layer and keeps the
// entity's use counts of the materials and textures its layers reference.
#pragma once

#include <memory>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvynnodeattribute.h"

namespace vynsdk_400 {

class KVynEntity;
class KVynMaterial;
class KVynTexture;

class KVynLayerContainer : public KVynNodeAttribute {
public:
    explicit KVynLayerContainer(KVynSdkManager& pManager);
    ~KVynLayerContainer() override;

    // A call may create at most this many layers: a layer index read from a
    // file cannot make one call allocate without bound.
    static constexpr int kMaxLayersCreatedPerCall = 1024;

    // ---- Virtual operations after the attribute's
    // Creates layers up to pLayerIndex and the element when missing; the
    // index of the texture in the direct array, -1 for a null texture or a
    // layer index beyond reach (see CanReachLayer).
    virtual int AddTexture(KVynTexture* pTexture, unsigned int pLayerIndex);
    virtual KVynTexture* GetTexture(int pIndex, unsigned int pLayerIndex);
    virtual int GetTextureIndex(char const* pName, unsigned int pLayerIndex);
    // As AddTexture, but a material already present gives -1.
    virtual int AddMaterial(KVynMaterial* pMaterial, unsigned int pLayerIndex);
    virtual KVynMaterial* GetMaterial(int pIndex, unsigned int pLayerIndex);
    virtual int GetMaterialIndex(char const* pName, unsigned int pLayerIndex);

    // ---- Layers
    int CreateLayer();
    void ClearLayers();
    int GetLayerCount() const { return mLayers.GetCount(); }
    int GetLayerCount(KVynLayerElement::ELayerElementType pType) const;
    KVynLayer* GetLayer(int pIndex) const;
    // The n-th layer among those holding an element of the type.
    KVynLayer* GetLayer(int pIndex, KVynLayerElement::ELayerElementType pType) const;
    int GetLayerIndex(int pIndex, KVynLayerElement::ELayerElementType pType) const;
    int GetLayerTypedIndex(int pIndex, KVynLayerElement::ELayerElementType pType) const;
    // Whether AddTexture and AddMaterial may use that layer index: it exists,
    // or it fits an int and needs at most kMaxLayersCreatedPerCall new layers.
    bool CanReachLayer(unsigned int pLayerIndex) const;

    // Direct and IndexToDirect: the direct array's count; Index: the
    // distinct index values, at most the objects connected to the node.
    int GetMaterialCount(unsigned int pLayerIndex);
    int GetTextureCount(unsigned int pLayerIndex);
    // Empty the direct and index arrays of every layer's texture (material)
    // element; the elements stay. Uses the entity counted are released.
    void ClearTexture();
    void ClearMaterial();

    // ---- Control points and normals
    // pCount zero points (none for a negative count).
    void InitControlPoints(int pCount);
    int GetControlPointsCount() const { return mControlPoints.GetCount(); }
    // The first point; null when there is none.
    KVynVector4* GetControlPoints() const { return mControlPoints.GetCount() ? mControlPoints.GetArray() : nullptr; }
    // Layer 0's normals, zeroed: one per control point (ByVertice), or
    // pCount by polygon vertex when pCount >= 1 differs from that count.
    void InitNormals(int pCount = 0);
    // The first normal of layer 0, or null.
    KVynVector4* GetNormals() const;
    // Only with layer-0 normals: both arrays grow to pIndex + 1 (zeros).
    void SetControlPointAt(KVynVector4 const& pPoint, KVynVector4 const& pNormal, int pIndex);

    // ---- Entity use counts
    void SetEntity(KVynEntity* pEntity);
    void UnsetEntity();
    KVynEntity* GetEntity() const { return mEntity; }

    // ---- Copy (the entity stays)
    void CopyLayers(KVynLayerContainer* pSource);
    void Copy(KVynLayerContainer& pSource, KVynSdkManager& pManager);

protected:
    KVynEntity* mEntity;
    KArrayTemplate<KVynVector4> mControlPoints;
    KArrayTemplate<KVynLayer*> mLayers;

private:
    struct PointerIndex;

    KVynLayer* LayerAt(unsigned int pLayerIndex) const;
    // Creates layers until pLayerIndex exists; null when out of reach.
    KVynLayer* EnsureLayer(unsigned int pLayerIndex);
    void EmptyTextures(bool pRelease);
    void EmptyMaterials(bool pRelease);
    // Forgets the look-up tables of the direct arrays.
    void ForgetPointerIndex();
    // The first position of pItem in a direct array, or -1; a long array
    // gets its look-up table.
    template <class T>
    int FindPointer(void const* pElement, KArrayTemplate<T*> const& pArray, T* pItem);
    template <class T>
    void NotePointer(void const* pElement, KArrayTemplate<T*> const& pArray, T* pItem, int pIndex);

    // Position of each pointer in the material and texture direct arrays,
    // so that repeated adds stay linear overall; made for long arrays only.
    std::unique_ptr<PointerIndex> mPointerIndex;
};

}  // namespace vynsdk_400
