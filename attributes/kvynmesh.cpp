/*
 * Stores a mesh as polygon records that each name a run in one shared polygon-vertex array, with
 * materials, textures, UVs and normals kept in elements of layer 0. BeginPolygon opens an empty
 * record and AddPolygon grows the last one; AddPolygons does the same in bulk and falls back to
 * single steps. While an element's mapping asks for it, its index array follows the polygons or
 * the polygon vertices position by position, so the Init methods that choose the mapping belong
 * before the building. Normals are averaged per control point from the corners that use it.
 */
#include "attributes/kvynmesh.h"

#include <cstring>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"

namespace vynsdk_400 {

namespace {

// The arrays start at the size their first items need and grow
// geometrically behind it (see KBaseArray): a mesh of one polygon holds one
// record, and a large one still grows in amortised constant time.
int const kExactBlock = 1;

// Sets the count of an index array; entries beyond the old count read 0.
// Growing one entry at a time stays amortised constant: the array keeps
// headroom behind its count, so no call copies the whole array.
bool SizeIndexArray(KArrayTemplate<int>& pArray, int pCount) {
    int const lOld = pArray.GetCount();
    if (lOld == pCount) return true;
    // Add reports failure with a negative result, which becomes false here.
    if (pCount == lOld + 1) return pArray.Add(0) >= 0;
    pArray.Resize(pCount);
    // Going from 2 entries to 5 zeroes entries 2, 3 and 4 below; going from 5 to 2 leaves the loop
    // nothing to do.
    if (pArray.GetCount() != pCount) return false;
    // Emptied storage may still hold old values.
    for (int i = lOld; i < pCount; ++i) pArray[i] = 0;
    return true;
}

// Copies an array of plain records in one step.
template <class T>
void CopyRecords(KArrayTemplate<T>& pTarget, KArrayTemplate<T> const& pSource) {
    int const lCount = pSource.GetCount();
    // A resize that falls short leaves the target empty, which a caller notices by comparing
    // counts as operator= does.
    pTarget.Resize(lCount);
    if (pTarget.GetCount() != lCount) {
        pTarget.Clear();
        return;
    }
    // The bytes are copied without constructors, so T must be trivially copyable. An empty source
    // is skipped because memcpy needs valid pointers even for a length of zero.
    if (lCount > 0) memcpy(static_cast<void*>(pTarget.GetArray()), pSource.GetArray(), sizeof(T) * static_cast<size_t>(lCount));
}

// True when the index array is meant to hold one entry per polygon. Null gives false, so callers
// pass a layer's element straight in and may use it once this is true.
bool ByPolygonThroughIndex(KVynLayerElement const* pElement) {
    return pElement && pElement->mappingMode == KVynLayerElement::kByPolygon &&
           (pElement->referenceMode == KVynLayerElement::kIndex ||
            pElement->referenceMode == KVynLayerElement::kIndexToDirect);
}

// Stricter than the polygon test: a UV element with any reference mode but kIndexToDirect keeps
// its index array untouched by the building methods.
bool ByPolygonVertexToDirect(KVynLayerElement const* pElement) {
    return pElement && pElement->mappingMode == KVynLayerElement::kByPolygonVertex &&
           pElement->referenceMode == KVynLayerElement::kIndexToDirect;
}

// A new element has no mapping, so BeginPolygon stores no index in it until by-polygon mapping is
// chosen, for example by InitMaterialIndices.
KVynLayerElementMaterial* NewMaterialElement() {
    KVynLayerElementMaterial* lElement = new KVynLayerElementMaterial;
    lElement->mappingMode = KVynLayerElement::kNoMappingInformation;
    lElement->referenceMode = KVynLayerElement::kDirect;
    return lElement;
}

KVynLayerElementTexture* NewTextureElement() {
    KVynLayerElementTexture* lElement = new KVynLayerElementTexture;
    lElement->mappingMode = KVynLayerElement::kNoMappingInformation;
    lElement->referenceMode = KVynLayerElement::kIndexToDirect;
    return lElement;
}

KVynLayerElementUV* NewUVElement() {
    KVynLayerElementUV* lElement = new KVynLayerElementUV;
    lElement->mappingMode = KVynLayerElement::kNoMappingInformation;
    lElement->referenceMode = KVynLayerElement::kDirect;
    return lElement;
}

// Index array reset shared by the material and texture initialisations.
template <class Element>
void InitIndices(Element* pElement, KVynLayerElement::EMappingMode pMapping, int pZeros) {
    pElement->referenceMode = KVynLayerElement::kIndexToDirect;
    // Cleared before it is sized, because SizeIndexArray zeroes only what lies beyond the old
    // count; this way every entry reads 0.
    pElement->indexArray.Clear();
    pElement->mappingMode = pMapping;
    SizeIndexArray(pElement->indexArray, pZeros);
}

}  // namespace

KVynMesh::KVynMesh(KVynSdkManager& pManager)
    : KVynGeometry(pManager),
      mUCount(0),
      mVCount(0),
      mUCountExtent(0),
      mVCountExtent(0),
      mUStep(0),
      mVStep(0),
      mUClosed(false),
      mVClosed(false),
      mUCapped(false),
      mVCapped(false),
      mPolygons(kExactBlock),
      mPolygonVertices(kExactBlock) {
    Reset();
}

KVynMesh::~KVynMesh() {
    mPolygons.Clear();
    mPolygonVertices.Clear();
}

void KVynMesh::Reset() {
    mPolygons.Clear();
    mPolygonVertices.Clear();
    mControlPoints.Clear();
    // The entity's use counts follow the layers' materials and textures:
    // release them with the layers, keep the binding.
    KVynEntity* lEntity = mEntity;
    UnsetEntity();
    ClearLayers();
    // Bound again only after the old layers are gone, so their materials and textures are not
    // counted a second time.
    SetEntity(lEntity);
    mUCount = mVCount = 0;
    mUCountExtent = mVCountExtent = 0;
    mUStep = mVStep = 0;
    mUClosed = mVClosed = false;
    mUCapped = mVCapped = false;
}

// Copies geometry, polygons and surface settings, while the target ends up bound to the entity it
// had before and not to the source's.
KVynMesh& KVynMesh::operator=(KVynMesh& pSource) {
    if (&pSource == this) return *this;
    // The layers are replaced: the entity's use counts go with the old ones
    // and come back for the copied ones.
    KVynEntity* lEntity = mEntity;
    UnsetEntity();
    KVynGeometry::operator=(pSource);
    SetEntity(lEntity);
    CopyRecords(mPolygons, pSource.mPolygons);
    CopyRecords(mPolygonVertices, pSource.mPolygonVertices);
    // A copy that ran short of memory keeps no half polygons.
    if (mPolygonVertices.GetCount() != pSource.mPolygonVertices.GetCount()) mPolygons.Clear();
    mUCount = pSource.mUCount;
    mVCount = pSource.mVCount;
    mUCountExtent = pSource.mUCountExtent;
    mVCountExtent = pSource.mVCountExtent;
    mUStep = pSource.mUStep;
    mVStep = pSource.mVStep;
    mUClosed = pSource.mUClosed;
    mVClosed = pSource.mVClosed;
    mUCapped = pSource.mUCapped;
    mVCapped = pSource.mVCapped;
    return *this;
}

// For methods that build or initialise. The result can still be null, so callers test it before
// use.
KVynLayer* KVynMesh::EnsureLayer0() {
    if (GetLayerCount() == 0) CreateLayer();
    return GetLayer(0);
}

// ---- Building polygons

void KVynMesh::BeginPolygon(int pMaterial, int pTexture, int pGroup) {
    // The record starts at the current end of the vertex array with size 0: with 7 vertices
    // stored, first is 7. A polygon's run must be contiguous, so all its corners have to be added
    // before the next polygon is begun.
    KPolygonRecord const lRecord = {mPolygonVertices.GetCount(), 0, pGroup};
    if (mPolygons.Add(lRecord) < 0) return;
    int const lPolygonCount = mPolygons.GetCount();
    KVynLayer* lLayer = EnsureLayer0();
    if (!lLayer) return;

    // The element is created for the mesh's first polygon alone, and only for a real index. If the
    // first polygon passes -1, a material given with a later one creates nothing and is dropped
    // unless an element was made some other way.
    if (!lLayer->GetMaterials() && lPolygonCount == 1 && pMaterial != -1) lLayer->SetMaterials(NewMaterialElement());
    KVynLayerElementMaterial* lMaterials = lLayer->GetMaterials();
    // The array is sized to the polygon count, not appended to, so polygons it missed read 0. With
    // 3 polygons already built and an empty array, the fourth leaves 0, 0, 0, pMaterial.
    if (ByPolygonThroughIndex(lMaterials) && SizeIndexArray(lMaterials->indexArray, lPolygonCount))
        lMaterials->indexArray[lPolygonCount - 1] = pMaterial;

    if (!lLayer->GetTextures() && lPolygonCount == 1 && pTexture != -1) lLayer->SetTextures(NewTextureElement());
    KVynLayerElementTexture* lTextures = lLayer->GetTextures();
    if (ByPolygonThroughIndex(lTextures) && SizeIndexArray(lTextures->indexArray, lPolygonCount))
        lTextures->indexArray[lPolygonCount - 1] = pTexture;
}

void KVynMesh::AddPolygon(int pControlPointIndex, int pUVIndex) {
    // Without a begun polygon there is no record to grow.
    if (mPolygons.GetCount() == 0) return;
    // A failed add returns before the record grows, so its size never counts a vertex that was not
    // stored.
    if (mPolygonVertices.Add(pControlPointIndex) < 0) return;
    int const lVertexCount = mPolygonVertices.GetCount();
    // An index of -1 leaves the UV array as it is, and the next real index fills the gap with
    // zeros: for -1, -1, 5 on the first three vertices the array becomes 0, 0, 5. This needs
    // by-polygon-vertex mapping, which an element created here does not have yet.
    if (pUVIndex != -1) {
        KVynLayer* lLayer = EnsureLayer0();
        if (lLayer) {
            if (!lLayer->GetUVs()) lLayer->SetUVs(NewUVElement());
            KVynLayerElementUV* lUVs = lLayer->GetUVs();
            if (ByPolygonVertexToDirect(lUVs) && SizeIndexArray(lUVs->indexArray, lVertexCount))
                lUVs->indexArray[lVertexCount - 1] = pUVIndex;
        }
    }
    ++mPolygons[mPolygons.GetCount() - 1].size;
}

// Adds pCount polygons of pSize corners each, with the same outcome as single calls. The control
// point and UV lists hold pCount * pSize entries, the material and texture lists pCount; a null
// UV, material or texture list counts as -1 throughout.
void KVynMesh::AddPolygons(int pCount, int pSize, int const* pControlPoints, int const* pUVIndices,
                           int const* pMaterials, int const* pTextures, int pGroup) {
    // A size of 0 is accepted even without control points and gives empty polygons.
    if (pCount <= 0 || pSize < 0 || (pSize > 0 && !pControlPoints)) return;
    auto const lMaterial = [pMaterials](int p) { return pMaterials ? pMaterials[p] : -1; };
    auto const lTexture = [pTextures](int p) { return pTextures ? pTextures[p] : -1; };
    auto const lUV = [pUVIndices](int64_t i) { return pUVIndices ? pUVIndices[i] : -1; };
    // One at a time: the first polygon (it may create layer 0's elements),
    // and the rest when an array cannot be sized for them all.
    auto const lOneByOne = [&](int pFrom, int pTo) {
        for (int p = pFrom; p < pTo; ++p) {
            BeginPolygon(lMaterial(p), lTexture(p), pGroup);
            for (int v = 0; v < pSize; ++v) {
                // Widened before the multiplication, since the product for a long list can pass
                // the int range.
                int64_t const i = static_cast<int64_t>(p) * pSize + v;
                AddPolygon(pControlPoints[i], lUV(i));
            }
        }
    };
    int const lPolygons0 = mPolygons.GetCount();
    lOneByOne(0, 1);
    if (pCount == 1) return;
    // Taken after polygon 0 is in, so these are the places of list polygon 1. For a mesh of 10
    // polygons and 40 vertices that gets 3 quads: lFirst is 11, lVertex0 is 44, lPolygonEnd is 13
    // and lVertexEnd is 44 + 2 * 4 = 52.
    int const lFirst = mPolygons.GetCount();
    int const lVertex0 = mPolygonVertices.GetCount();
    int64_t const lPolygonEnd = static_cast<int64_t>(lFirst) + (pCount - 1);
    int64_t const lVertexEnd = static_cast<int64_t>(lVertex0) + static_cast<int64_t>(pCount - 1) * pSize;
    KVynLayer* lLayer = Layer0();
    // The bulk path needs polygon 0 really added, a layer to write to and both end counts within
    // int. Failing that, the rest goes through the single calls, which check each addition
    // themselves.
    if (lFirst != lPolygons0 + 1 || !lLayer || lPolygonEnd > INT32_MAX || lVertexEnd > INT32_MAX) {
        lOneByOne(1, pCount);
        return;
    }

    // The UV index array is sized at the vertices given a UV index: up to the
    // first of them it is cut or grown as the first AddPolygon would, then
    // grown with zeros to the last.
    int64_t lFirstUV = -1, lLastUV = -1;
    // Starts at pSize because polygon 0's corners are already stored. Without a UV list the loop
    // does not run and lFirstUV stays -1, which switches off the UV work below.
    for (int64_t i = pSize; pUVIndices && i < static_cast<int64_t>(pCount) * pSize; ++i) {
        if (pUVIndices[i] == -1) continue;
        if (lFirstUV < 0) lFirstUV = i;
        lLastUV = i;
    }
    if (lFirstUV >= 0 && !lLayer->GetUVs()) lLayer->SetUVs(NewUVElement());
    KVynLayerElementMaterial* lMaterials = lLayer->GetMaterials();
    KVynLayerElementTexture* lTextures = lLayer->GetTextures();
    KVynLayerElementUV* lUVs = lLayer->GetUVs();
    bool const lByMaterial = ByPolygonThroughIndex(lMaterials);
    bool const lByTexture = ByPolygonThroughIndex(lTextures);
    bool const lByUV = lFirstUV >= 0 && ByPolygonVertexToDirect(lUVs);
    // For the quads above this is 44 - 4 = 40, so list entry 4, the first corner of polygon 1,
    // lands at position 44.
    int64_t const lShift = static_cast<int64_t>(lVertex0) - pSize;  // from list index to position

    // The counts are noted before any resizing, so that a failed attempt can be taken back below.
    int const lMaterialCount = lByMaterial ? lMaterials->indexArray.GetCount() : 0;
    int const lTextureCount = lByTexture ? lTextures->indexArray.GetCount() : 0;
    int const lUVCount = lByUV ? lUVs->indexArray.GetCount() : 0;
    mPolygons.Resize(static_cast<int>(lPolygonEnd));
    mPolygonVertices.Resize(static_cast<int>(lVertexEnd));
    bool lSized = mPolygons.GetCount() == lPolygonEnd && mPolygonVertices.GetCount() == lVertexEnd;
    lSized = lSized && (!lByMaterial || SizeIndexArray(lMaterials->indexArray, static_cast<int>(lPolygonEnd)));
    lSized = lSized && (!lByTexture || SizeIndexArray(lTextures->indexArray, static_cast<int>(lPolygonEnd)));
    // Two steps are needed: the first may shorten an overlong array, and the second then brings
    // the dropped places back as zeros, where a single resize would keep their old values. With a
    // shift of 40 and UV indices at list entries 5 and 7, the sizes are 46 and then 48.
    lSized = lSized && (!lByUV || (SizeIndexArray(lUVs->indexArray, static_cast<int>(lFirstUV + lShift + 1)) &&
                                   SizeIndexArray(lUVs->indexArray, static_cast<int>(lLastUV + lShift + 1))));
    if (!lSized) {
        // Short of memory: back to where the first polygon left them.
        mPolygons.Resize(lFirst);
        mPolygonVertices.Resize(lVertex0);
        if (lByMaterial) lMaterials->indexArray.Resize(lMaterialCount);
        if (lByTexture) lTextures->indexArray.Resize(lTextureCount);
        if (lByUV) lUVs->indexArray.Resize(lUVCount);
        lOneByOne(1, pCount);
        return;
    }

    KPolygonRecord* lRecords = mPolygons.GetArray();
    for (int p = 1; p < pCount; ++p) {
        // p is the number in the caller's lists, and 0 is already stored. In the example p = 2
        // fills record 12 with first = 44 + 4 = 48.
        KPolygonRecord& r = lRecords[lFirst + p - 1];
        r.first = static_cast<int32_t>(lVertex0 + static_cast<int64_t>(p - 1) * pSize);
        r.size = pSize;
        r.group = pGroup;
    }
    // Polygon 0's corners are skipped in the source. With a size of 0 the source pointer may be
    // null, so nothing is copied.
    if (pSize > 0)
        memcpy(mPolygonVertices.GetArray() + lVertex0, pControlPoints + pSize,
               sizeof(int) * static_cast<size_t>(pCount - 1) * static_cast<size_t>(pSize));
    if (lByMaterial) {
        // Moved back by one entry so that the list number p can index it directly: lOut[1] is the
        // entry of polygon lFirst.
        int* lOut = lMaterials->indexArray.GetArray() + lFirst - 1;
        for (int p = 1; p < pCount; ++p) lOut[p] = lMaterial(p);
    }
    if (lByTexture) {
        int* lOut = lTextures->indexArray.GetArray() + lFirst - 1;
        for (int p = 1; p < pCount; ++p) lOut[p] = lTexture(p);
    }
    if (lByUV) {
        int* lOut = lUVs->indexArray.GetArray();
        // Corners without a UV index keep the 0 that the sizing gave them, as they would after
        // single calls.
        for (int64_t i = lFirstUV; i <= lLastUV; ++i)
            if (pUVIndices[i] != -1) lOut[i + lShift] = pUVIndices[i];
    }
}

// ---- Reading polygons

int KVynMesh::GetPolygonSize(int pPolygon) const {
    // A polygon that is begun but has no corners yet gives 0, so -1 means a bad polygon number.
    return pPolygon >= 0 && pPolygon < mPolygons.GetCount() ? mPolygons[pPolygon].size : -1;
}

int KVynMesh::GetPolygonGroup(int pPolygon) const {
    return pPolygon >= 0 && pPolygon < mPolygons.GetCount() ? mPolygons[pPolygon].group : -1;
}

// The result is a position in the polygon-vertex array, not a control point index. For an empty
// polygon it is the place where its corners would start, which may equal the vertex count.
int KVynMesh::GetPolygonVertexIndex(int pPolygon) const {
    return pPolygon >= 0 && pPolygon < mPolygons.GetCount() ? mPolygons[pPolygon].first : -1;
}

// Returns the control point index stored for the corner, or -1 when the polygon, the corner or the
// stored position is out of range.
int KVynMesh::GetPolygonVertex(int pPolygon, int pVertex) const {
    if (pPolygon < 0 || pPolygon >= mPolygons.GetCount()) return -1;
    KPolygonRecord const& lRecord = mPolygons[pPolygon];
    if (pVertex < 0 || pVertex >= lRecord.size) return -1;
    int const lPosition = lRecord.first + pVertex;
    return lPosition < mPolygonVertices.GetCount() ? mPolygonVertices[lPosition] : -1;
}

// pNormal stays untouched when there is no normal to give and nothing is reported, so the caller
// should preset it. The polygon and corner numbers are only read, although they are taken by
// reference.
void KVynMesh::GetPolygonVertexNormal(int& pPolygon, int& pVertex, KVynVector4& pNormal) const {
    if (pPolygon < 0 || pPolygon >= mPolygons.GetCount()) return;
    KPolygonRecord const& lRecord = mPolygons[pPolygon];
    if (pVertex < 0 || pVertex >= lRecord.size) return;
    KVynLayer* lLayer = Layer0();
    KVynLayerElementNormal* lNormals = lLayer ? lLayer->GetNormals() : nullptr;
    int const lPosition = lRecord.first + pVertex;
    if (lNormals && lPosition < lNormals->directArray.GetCount()) pNormal = lNormals->directArray[lPosition];
}

// ---- Single-layer operations

void KVynMesh::InitMaterialIndices(EMappingType pType) {
    KVynLayer* lLayer = EnsureLayer0();
    if (!lLayer) return;
    if (!lLayer->GetMaterials()) lLayer->SetMaterials(NewMaterialElement());
    KVynLayerElementMaterial* lElement = lLayer->GetMaterials();
    if (pType == kMeshByPolygon) {
        // Starts empty because BeginPolygon grows it. Polygons that exist already have no entry
        // until the next one is begun, which gives them 0.
        InitIndices(lElement, KVynLayerElement::kByPolygon, 0);
    } else if (pType == kMeshByControlPoint) {
        int const lPoints = GetControlPointsCount();
        // Without control points the previous mapping mode is kept and the index array ends up
        // empty.
        InitIndices(lElement, lPoints > 0 ? KVynLayerElement::kByVertice : lElement->mappingMode, lPoints);
    } else {
        // Any other type, by polygon vertex included, ends here with one index of 0 for the whole
        // mesh.
        InitIndices(lElement, KVynLayerElement::kAllSame, 1);
    }
}

// Textures know two layouts: by polygon, or one shared index of 0. A request by control point gets
// the shared one.
void KVynMesh::InitTextureIndices(EMappingType pType) {
    KVynLayer* lLayer = EnsureLayer0();
    if (!lLayer) return;
    if (!lLayer->GetTextures()) lLayer->SetTextures(NewTextureElement());
    KVynLayerElementTexture* lElement = lLayer->GetTextures();
    if (pType == kMeshByPolygon) {
        InitIndices(lElement, KVynLayerElement::kByPolygon, 0);
    } else {
        InitIndices(lElement, KVynLayerElement::kAllSame, 1);
    }
}

// Empties the UV values as well as the indices, so it must come before InitTextureUV and
// AddTextureUV. For AddPolygon to record UV indices it must also come, with kMeshByPolygonVertex,
// before the polygons are built.
void KVynMesh::InitTextureUVIndices(EMappingType pType) {
    KVynLayer* lLayer = EnsureLayer0();
    if (!lLayer) return;
    if (!lLayer->GetUVs()) lLayer->SetUVs(NewUVElement());
    KVynLayerElementUV* lElement = lLayer->GetUVs();
    lElement->directArray.Clear();
    lElement->indexArray.Clear();
    switch (pType) {
        case kMeshByPolygonVertex:
            lElement->mappingMode = KVynLayerElement::kByPolygonVertex;
            lElement->referenceMode = KVynLayerElement::kIndexToDirect;
            break;
        case kMeshByControlPoint:
            lElement->mappingMode = KVynLayerElement::kByVertice;
            lElement->referenceMode = KVynLayerElement::kDirect;
            break;
        case kMeshAllSame:
            lElement->mappingMode = KVynLayerElement::kAllSame;
            lElement->referenceMode = KVynLayerElement::kDirect;
            break;
        // Types with no UV layout here, such as by polygon, leave the element without a mapping.
        default:
            lElement->mappingMode = KVynLayerElement::kNoMappingInformation;
            lElement->referenceMode = KVynLayerElement::kDirect;
            break;
    }
}

// Replaces the UV values with pCount zero pairs; a count of zero or less, or a failed resize,
// leaves none. AddTextureUV appends behind them, so after InitTextureUV(4) the next added value is
// the fifth.
void KVynMesh::InitTextureUV(int pCount) {
    KVynLayer* lLayer = EnsureLayer0();
    if (!lLayer) return;
    if (!lLayer->GetUVs()) lLayer->SetUVs(NewUVElement());
    KArrayTemplate<KVynVector2>& lValues = lLayer->GetUVs()->directArray;
    lValues.Clear();
    if (pCount <= 0) return;
    lValues.Resize(pCount);
    if (lValues.GetCount() != pCount) {
        lValues.Clear();
        return;
    }
    for (int i = 0; i < pCount; ++i) lValues[i] = KVynVector2(0.0, 0.0);
}

// Creates neither layer nor element: without them the value is dropped, so one of the UV Init
// methods has to come first.
void KVynMesh::AddTextureUV(KVynVector2 pUV) {
    KVynLayer* lLayer = Layer0();
    KVynLayerElementUV* lUVs = lLayer ? lLayer->GetUVs() : nullptr;
    if (lUVs) lUVs->directArray.Add(pUV);
}

// Points into the element's own storage, so it should not be kept across calls that resize or
// clear the UV values.
KVynVector2* KVynMesh::GetTextureUV() const {
    KVynLayer* lLayer = Layer0();
    KVynLayerElementUV* lUVs = lLayer ? lLayer->GetUVs() : nullptr;
    return lUVs && lUVs->directArray.GetCount() > 0 ? lUVs->directArray.GetArray() : nullptr;
}

int KVynMesh::GetTextureUVCount() const {
    KVynLayer* lLayer = Layer0();
    KVynLayerElementUV* lUVs = lLayer ? lLayer->GetUVs() : nullptr;
    return lUVs ? lUVs->directArray.GetCount() : 0;
}

// Hands out the live index array without its length, which follows the mapping: one entry for
// all-same, otherwise one per control point or per polygon as the array was filled.
int* KVynMesh::GetMaterialIndices() const {
    KVynLayer* lLayer = Layer0();
    KVynLayerElementMaterial* lElement = lLayer ? lLayer->GetMaterials() : nullptr;
    return lElement && lElement->indexArray.GetCount() > 0 ? lElement->indexArray.GetArray() : nullptr;
}

int* KVynMesh::GetTextureIndices() const {
    KVynLayer* lLayer = Layer0();
    KVynLayerElementTexture* lElement = lLayer ? lLayer->GetTextures() : nullptr;
    return lElement && lElement->indexArray.GetCount() > 0 ? lElement->indexArray.GetArray() : nullptr;
}

// A corner added without a UV index reads 0 if a later corner had one, because the gap was filled,
// but -1 if it lies behind the last one stored.
int KVynMesh::GetTextureUVIndex(int pPolygon, int pVertex) const {
    KVynLayer* lLayer = Layer0();
    KVynLayerElementUV* lUVs = lLayer ? lLayer->GetUVs() : nullptr;
    if (!ByPolygonVertexToDirect(lUVs)) return -1;
    if (pPolygon < 0 || pPolygon >= mPolygons.GetCount() || pVertex < 0 || pVertex >= mPolygons[pPolygon].size)
        return -1;
    int const lPosition = mPolygons[pPolygon].first + pVertex;
    return lPosition < lUVs->indexArray.GetCount() ? lUVs->indexArray[lPosition] : -1;
}

void KVynMesh::SetTextureUVIndex(int pPolygon, int pVertex, int pUVIndex) {
    KVynLayer* lLayer = Layer0();
    KVynLayerElementUV* lUVs = lLayer ? lLayer->GetUVs() : nullptr;
    if (!ByPolygonVertexToDirect(lUVs)) return;
    if (pPolygon < 0 || pPolygon >= mPolygons.GetCount() || pVertex < 0 || pVertex >= mPolygons[pPolygon].size)
        return;
    int const lPosition = mPolygons[pPolygon].first + pVertex;
    if (lPosition >= mPolygonVertices.GetCount()) return;
    // A short index array is grown to the full vertex count, with 0 in the new places, so the
    // write below is in range. A longer one is left as it is.
    if (lUVs->indexArray.GetCount() < mPolygonVertices.GetCount() &&
        !SizeIndexArray(lUVs->indexArray, mPolygonVertices.GetCount()))
        return;
    lUVs->indexArray[lPosition] = pUVIndex;
}

// All-same is also the answer for a missing element or one without mapping, so it does not prove
// that an index exists.
KVynMesh::EMappingType KVynMesh::GetMaterialMappingType() const {
    KVynLayer* lLayer = Layer0();
    KVynLayerElementMaterial* lElement = lLayer ? lLayer->GetMaterials() : nullptr;
    if (!lElement) return kMeshAllSame;
    if (lElement->mappingMode == KVynLayerElement::kByVertice) return kMeshByControlPoint;
    if (lElement->mappingMode == KVynLayerElement::kByPolygon) return kMeshByPolygon;
    return kMeshAllSame;
}

KVynMesh::EMappingType KVynMesh::GetTextureMappingType() const {
    KVynLayer* lLayer = Layer0();
    KVynLayerElementTexture* lElement = lLayer ? lLayer->GetTextures() : nullptr;
    return lElement && lElement->mappingMode == KVynLayerElement::kByPolygon ? kMeshByPolygon : kMeshAllSame;
}

KVynMesh::EMappingType KVynMesh::GetTextureUVMappingType() const {
    KVynLayer* lLayer = Layer0();
    KVynLayerElementUV* lElement = lLayer ? lLayer->GetUVs() : nullptr;
    if (!lElement) return kMeshAllSame;
    if (lElement->mappingMode == KVynLayerElement::kByVertice) return kMeshByControlPoint;
    if (lElement->mappingMode == KVynLayerElement::kByPolygonVertex) return kMeshByPolygonVertex;
    return kMeshAllSame;
}

// Without a normal element, or with any mapping but by polygon vertex, the answer is by control
// point.
KVynMesh::EMappingType KVynMesh::GetNormalsMappingType() const {
    KVynLayer* lLayer = Layer0();
    KVynLayerElementNormal* lElement = lLayer ? lLayer->GetNormals() : nullptr;
    return lElement && lElement->mappingMode == KVynLayerElement::kByPolygonVertex ? kMeshByPolygonVertex
                                                                                    : kMeshByControlPoint;
}

// Changes the label only: the stored normals are neither reordered nor resized, so they must
// already fit the new mapping. Any type but by polygon vertex is stored as by control point.
void KVynMesh::SetNormalsMappingType(EMappingType pType) {
    KVynLayer* lLayer = Layer0();
    KVynLayerElementNormal* lElement = lLayer ? lLayer->GetNormals() : nullptr;
    if (!lElement) return;
    lElement->mappingMode =
        pType == kMeshByPolygonVertex ? KVynLayerElement::kByPolygonVertex : KVynLayerElement::kByVertice;
}

// ---- Normals

void KVynMesh::AverageNormals(bool pClockwise, KArrayTemplate<KVynVector4>& pNormals,
                              KArrayTemplate<int>& pUses) const {
    // On return both arrays hold one entry per control point, or both are empty when memory ran
    // short.
    int const lPointCount = mControlPoints.GetCount();
    pNormals.Clear();
    pUses.Clear();
    pNormals.Resize(lPointCount);
    pUses.Resize(lPointCount);
    if (pNormals.GetCount() != lPointCount || pUses.GetCount() != lPointCount) {
        pNormals.Clear();
        pUses.Clear();
        return;
    }
    KVynVector4 const* lPoints = mControlPoints.GetArray();
    KVynVector4* lSums = pNormals.GetArray();
    int* lUses = pUses.GetArray();
    for (int i = 0; i < lPointCount; ++i) {
        lSums[i] = KVynVector4(0.0, 0.0, 0.0, 0.0);
        lUses[i] = 0;
    }

    int const lVertexCount = mPolygonVertices.GetCount();
    int const* lVertices = mPolygonVertices.GetArray();
    auto const lValid = [lPointCount](int pIndex) { return pIndex >= 0 && pIndex < lPointCount; };
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        KPolygonRecord const& lRecord = mPolygons[p];
        // Records are built against the vertex array; stay inside it anyway.
        if (lRecord.first < 0 || lRecord.size <= 0 || lRecord.first > lVertexCount - lRecord.size) continue;
        int const* lPolygon = lVertices + lRecord.first;
        int const lSize = lRecord.size;
        for (int v = 0; v < lSize; ++v) {
            int const lCurrent = lPolygon[v];
            // Neighbours wrap around the polygon: in a quad, corner 0 has 3 before it and corner 3
            // has 0 after it.
            int const lPrevious = lPolygon[v == 0 ? lSize - 1 : v - 1];
            int const lNext = lPolygon[v + 1 == lSize ? 0 : v + 1];
            // A corner that names a missing control point adds nothing.
            if (!lValid(lCurrent) || !lValid(lPrevious) || !lValid(lNext)) continue;
            KVynVector4 const lToPrevious = lPoints[lPrevious] - lPoints[lCurrent];
            KVynVector4 const lToNext = lPoints[lNext] - lPoints[lCurrent];
            // The product's length grows with the two edges, so larger corners weigh more in the
            // sum. For a corner at the origin with next (1, 0, 0) and previous (0, 1, 0), the
            // counter-clockwise order gives (0, 0, 1) and the clockwise one (0, 0, -1).
            lSums[lCurrent] +=
                pClockwise ? lToPrevious.CrossProduct(lToNext) : lToNext.CrossProduct(lToPrevious);
            ++lUses[lCurrent];
        }
    }

    for (int i = 0; i < lPointCount; ++i) {
        // An unused point gets a zero normal, and its use count of 0 lets callers tell it from a
        // computed one. Leaving here also avoids dividing by zero.
        if (lUses[i] == 0) {
            lSums[i] = KVynVector4(0.0, 0.0, 0.0, 1.0);
            continue;
        }
        KVynVector4 lNormal = lSums[i] / static_cast<double>(lUses[i]);
        lNormal.Normalize();
        // Set after normalising, so that the fourth component is exactly 1.0 whatever the division
        // and scaling did to it.
        lNormal[3] = 1.0;
        lSums[i] = lNormal;
    }
}

void KVynMesh::ComputeVertexNormals(bool pClockwise) {
    KArrayTemplate<KVynVector4> lNormals(kExactBlock);
    KArrayTemplate<int> lUses(kExactBlock);
    AverageNormals(pClockwise, lNormals, lUses);
    InitNormals(0);
    KVynLayer* lLayer = EnsureLayer0();
    KVynLayerElementNormal* lElement = lLayer ? lLayer->GetNormals() : nullptr;
    if (!lElement) return;
    // The smaller count limits the copy. When AverageNormals ran out of memory its array is empty,
    // and nothing is copied.
    int const lCount = lElement->directArray.GetCount() < lNormals.GetCount() ? lElement->directArray.GetCount()
                                                                               : lNormals.GetCount();
    if (lCount > 0)
        memcpy(static_cast<void*>(lElement->directArray.GetArray()), lNormals.GetArray(), sizeof(KVynVector4) * static_cast<size_t>(lCount));
}

// Compares the stored normals with freshly computed counter-clockwise ones, control point by
// control point. The first match settles it as true; no stored normals, or no match at all, gives
// false.
bool KVynMesh::CheckIfVertexNormalsCCW() {
    KVynLayer* lLayer = Layer0();
    KVynLayerElementNormal* lElement = lLayer ? lLayer->GetNormals() : nullptr;
    if (!lElement || lElement->directArray.GetCount() == 0) return false;
    KArrayTemplate<KVynVector4> lComputed(kExactBlock);
    KArrayTemplate<int> lUses(kExactBlock);
    AverageNormals(false, lComputed, lUses);
    int const lCount = lComputed.GetCount() < lElement->directArray.GetCount() ? lComputed.GetCount()
                                                                                : lElement->directArray.GetCount();
    for (int i = 0; i < lCount; ++i) {
        // A point no polygon uses, or whose polygons have no area, has no
        // winding: its normal says nothing either way.
        if (lUses[i] == 0 || lComputed[i].Length() == 0.0) continue;
        KVynVector4 const lDifference = lElement->directArray[i] - lComputed[i];
        // With a computed (0, 0, 1), a stored (0, 0, 1) differs by 0 and matches, while a stored
        // (0, 0, -1) differs by 2 and the search goes on. The margin absorbs rounding in the
        // stored values.
        if (lDifference.Length() < 0.01) return true;
    }
    return false;
}

}  // namespace vynsdk_400
