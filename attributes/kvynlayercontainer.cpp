/*
 * Manages a stack of layers, the control points beside them, and the materials and textures listed
 * in the layers' direct arrays. Adding one makes the missing layers and the element, looks for the
 * pointer by scan or by lookup table, appends it, and reports the use to the attached entity.
 * SetEntity and UnsetEntity walk the same arrays to add or remove those uses, so both sides must
 * agree on which elements count, which Referenced decides. In index mode the getters and counts
 * read the objects connected to the node instead of the direct array. The lookup tables are only a
 * cache and are dropped whenever layers or arrays are cleared here.
 */
#include "attributes/kvynlayercontainer.h"

#include <climits>
#include <unordered_map>
#include <unordered_set>

#include "attributes/kvynentity.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmaterialproperties.h"
#include "attributes/kvyntexture.h"
#include "attributes/kvyntextureproperties.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeproperties.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// The objects of one kind connected to the node's property set, in
// connection order.
template <class Object, class Handler>
Object* ConnectedAt(KVynNode* pNode, int pClassId, int pIndex, int* pCount) {
    // Walks all the sources even after a match, because pCount needs the total. Passing -1 as
    // pIndex matches nothing and so only counts. A null node or a node without a property set
    // gives null and a count of 0.
    int lFound = 0;
    Object* lResult = nullptr;
    KVynNodeProperties* lSet = pNode ? pNode->GetPropertySet() : nullptr;
    if (lSet) {
        for (int i = 0; i < lSet->GetSrcCount(); ++i) {
            KPlug* lSource = lSet->GetSrc(i);
            // The class test must come before the casts below, which check nothing themselves.
            if (!lSource || !lSource->Is(pClassId)) continue;
            if (lFound == pIndex) lResult = static_cast<Object*>(static_cast<Handler*>(lSource)->GetKVynObject());
            ++lFound;
        }
    }
    if (pCount) *pCount = lFound;
    return lResult;
}

// Counts the different values in the index array: 0, 0, 2, 2, 5 gives 3. pElement must not be
// null.
template <class Element>
int DistinctIndexCount(Element const* pElement) {
    std::unordered_set<int> lValues;
    for (int i = 0; i < pElement->indexArray.GetCount(); ++i) lValues.insert(pElement->indexArray[i]);
    return static_cast<int>(lValues.size());
}

// Compares against the prefixed name, so pName is passed without its prefix. Null entries are
// skipped, the first match wins, and -1 stands for no match, a null element or a null name.
template <class Element, class Object>
int FindByName(Element const* pElement, char const* pPrefix, char const* pName) {
    if (!pElement || !pName) return -1;
    KString const lFull = KVynSdkManager::PrefixName(pPrefix, pName);
    for (int i = 0; i < pElement->directArray.GetCount(); ++i) {
        Object* lObject = pElement->directArray[i];
        if (lObject && lFull.Compare(lObject->GetName()) == 0) return i;
    }
    return -1;
}

// The modes whose direct array the entity counts.
bool Referenced(KVynLayerElement const* pElement) {
    return pElement && (pElement->referenceMode == KVynLayerElement::kDirect ||
                        pElement->referenceMode == KVynLayerElement::kIndexToDirect);
}

}  // namespace

// Per direct array: pointer -> first position. Users write the arrays
// directly, so a table is trusted only while the array still has the count,
// buffer and last entry it had when the table last saw it; otherwise it is
// rebuilt (one pass), and a hit is always checked against the array.
struct KVynLayerContainer::PointerIndex {
    // A count of -1 matches no array, not even an empty one, so the first Find on a new table
    // builds it.
    struct Table {
        std::unordered_map<void const*, int> mPositions;
        int mCount = -1;
        void const* mBuffer = nullptr;
        void const* mLast = nullptr;
    };
    // Keyed by the element's address, which is why the tables must go when elements are deleted: a
    // new element could get the same address.
    std::unordered_map<void const*, Table> mTables;

    // A cheap test of count, buffer and last entry. It does not see an entry overwritten in the
    // middle, so Find checks its hits as well.
    template <class T>
    static bool InSync(Table const& pTable, KArrayTemplate<T*> const& pArray) {
        int const lCount = pArray.GetCount();
        return pTable.mCount == lCount && pTable.mBuffer == static_cast<void const*>(pArray.GetArray()) &&
               pTable.mLast == (lCount ? static_cast<void const*>(pArray[lCount - 1]) : nullptr);
    }
    // Records the state InSync compares with. Call it only when the positions match the array.
    template <class T>
    static void Note(Table& pTable, KArrayTemplate<T*> const& pArray) {
        int const lCount = pArray.GetCount();
        pTable.mCount = lCount;
        pTable.mBuffer = pArray.GetArray();
        pTable.mLast = lCount ? static_cast<void const*>(pArray[lCount - 1]) : nullptr;
    }
    template <class T>
    static void Rebuild(Table& pTable, KArrayTemplate<T*> const& pArray) {
        pTable.mPositions.clear();
        // emplace keeps the entry already there, so a pointer listed at 2 and 7 maps to 2, the
        // same answer Scan gives.
        for (int i = 0; i < pArray.GetCount(); ++i) pTable.mPositions.emplace(pArray[i], i);
        Note(pTable, pArray);
    }
    // Below this many entries a scan is cheaper than a table of its own.
    static int const kScanned = 16;

    // The first position of pItem in the element's direct array, or -1.
    template <class T>
    static int Scan(KArrayTemplate<T*> const& pArray, T* pItem) {
        for (int i = 0; i < pArray.GetCount(); ++i)
            if (pArray[i] == pItem) return i;
        return -1;
    }
    // Makes the element's table on first use and rebuilds it when it is out of step with the
    // array.
    template <class T>
    int Find(void const* pElement, KArrayTemplate<T*> const& pArray, T* pItem) {
        Table& lTable = mTables[pElement];
        if (!InSync(lTable, pArray)) Rebuild(lTable, pArray);
        auto lFound = lTable.mPositions.find(pItem);
        if (lFound == lTable.mPositions.end()) return -1;
        int const lIndex = lFound->second;
        // Say entry 3 of 20 was overwritten in place: InSync still passes and the old pointer is
        // found at 3, but the array now holds another there. The table is then rebuilt and its
        // fresh answer needs no second check.
        if (lIndex < pArray.GetCount() && pArray[lIndex] == pItem) return lIndex;
        Rebuild(lTable, pArray);
        lFound = lTable.mPositions.find(pItem);
        return lFound == lTable.mPositions.end() ? -1 : lFound->second;
    }
    // After pItem was appended at pIndex. A table not made yet is made
    // whole when first needed.
    template <class T>
    void Appended(void const* pElement, KArrayTemplate<T*> const& pArray, T* pItem, int pIndex) {
        auto lTableFound = mTables.find(pElement);
        if (lTableFound == mTables.end()) return;
        Table& lTable = lTableFound->second;
        lTable.mPositions.emplace(pItem, pIndex);
        Note(lTable, pArray);
    }
};

KVynLayerContainer::KVynLayerContainer(KVynSdkManager& pManager)
    : KVynNodeAttribute(pManager), mEntity(nullptr), mControlPoints(1), mLayers(1) {}

KVynLayerContainer::~KVynLayerContainer() {
    // The entity may be gone by now: it is not touched here (the manager
    // detaches an attribute, releasing its uses, before destroying it).
    EmptyTextures(false);
    EmptyMaterials(false);
    ClearLayers();
}

void KVynLayerContainer::ForgetPointerIndex() { mPointerIndex.reset(); }

// Once tables exist, short arrays go through them too. That keeps a table current if its array has
// shrunk below the scan limit.
template <class T>
int KVynLayerContainer::FindPointer(void const* pElement, KArrayTemplate<T*> const& pArray, T* pItem) {
    // Short lists, the usual ones, are scanned: no table is made for them.
    if (pArray.GetCount() < PointerIndex::kScanned && !mPointerIndex) return PointerIndex::Scan(pArray, pItem);
    if (!mPointerIndex) mPointerIndex.reset(new PointerIndex);
    return mPointerIndex->Find(pElement, pArray, pItem);
}

// Call right after a successful append. With no tables made yet there is nothing to update.
template <class T>
void KVynLayerContainer::NotePointer(void const* pElement, KArrayTemplate<T*> const& pArray, T* pItem, int pIndex) {
    if (mPointerIndex) mPointerIndex->Appended(pElement, pArray, pItem, pIndex);
}

// Returns the new layer's index, or a negative value when the array could not take it. The layer
// is then deleted, since nothing else owns it.
int KVynLayerContainer::CreateLayer() {
    KVynLayer* lLayer = new KVynLayer;
    int const lIndex = mLayers.Add(lLayer);
    if (lIndex < 0) delete lLayer;
    return lIndex;
}

// Removes from the end, so no remaining layer has to move. Each layer leaves the array before it
// is deleted.
void KVynLayerContainer::ClearLayers() {
    ForgetPointerIndex();
    for (int i = mLayers.GetCount() - 1; i >= 0; --i) {
        KVynLayer* lLayer = mLayers.RemoveAt(i);
        lLayer->Clear();
        delete lLayer;
    }
}

int KVynLayerContainer::GetLayerCount(KVynLayerElement::ELayerElementType pType) const {
    int lCount = 0;
    for (int i = 0; i < mLayers.GetCount(); ++i)
        if (mLayers[i]->HasElement(pType)) ++lCount;
    return lCount;
}

KVynLayer* KVynLayerContainer::GetLayer(int pIndex) const {
    return pIndex >= 0 && pIndex < mLayers.GetCount() ? mLayers[pIndex] : nullptr;
}

// Here pIndex counts only the layers that hold an element of pType. A miss gives -1 from
// GetLayerIndex, which the plain GetLayer turns into null.
KVynLayer* KVynLayerContainer::GetLayer(int pIndex, KVynLayerElement::ELayerElementType pType) const {
    return GetLayer(GetLayerIndex(pIndex, pType));
}

// Turns a position among the layers holding pType into a position among all layers. If layers 0
// and 2 of three have normals, index 1 gives 2 and index 2 gives -1.
int KVynLayerContainer::GetLayerIndex(int pIndex, KVynLayerElement::ELayerElementType pType) const {
    if (pIndex < 0) return -1;
    int lSeen = 0;
    for (int i = 0; i < mLayers.GetCount(); ++i) {
        if (!mLayers[i]->HasElement(pType)) continue;
        if (lSeen == pIndex) return i;
        ++lSeen;
    }
    return -1;
}

// The reverse of GetLayerIndex: counts the holders of pType up to and including pIndex, less one.
// With normals in layers 0 and 2, layer 2 gives 1. A layer without the kind gives the number of
// the last holder before it, or -1 if there is none.
int KVynLayerContainer::GetLayerTypedIndex(int pIndex, KVynLayerElement::ELayerElementType pType) const {
    if (pIndex < 0 || pIndex >= mLayers.GetCount()) return -1;
    int lCount = 0;
    for (int i = 0; i <= pIndex; ++i)
        if (mLayers[i]->HasElement(pType)) ++lCount;
    return lCount - 1;
}

// Looks up without creating, so the getters leave the layer list as it is. The comparison is
// unsigned, so a huge index gives null and does not turn negative.
KVynLayer* KVynLayerContainer::LayerAt(unsigned int pLayerIndex) const {
    return pLayerIndex < static_cast<unsigned int>(mLayers.GetCount()) ? mLayers[static_cast<int>(pLayerIndex)]
                                                                       : nullptr;
}

// Limits how many layers one call may create, so a stray large index does not fill memory. With 2
// layers, index 5 needs 5 + 1 - 2 = 4 new ones. An existing layer gives zero or less and passes.
bool KVynLayerContainer::CanReachLayer(unsigned int pLayerIndex) const {
    if (pLayerIndex > static_cast<unsigned int>(INT_MAX)) return false;
    // Worked out in 64 bits because adding 1 to INT_MAX would overflow an int.
    int64_t const lNew = static_cast<int64_t>(pLayerIndex) + 1 - mLayers.GetCount();
    return lNew <= kMaxLayersCreatedPerCall;
}

// Creates every layer up to pLayerIndex, so the list has no gaps. If a creation fails, null is
// returned and the layers made so far stay.
KVynLayer* KVynLayerContainer::EnsureLayer(unsigned int pLayerIndex) {
    if (!CanReachLayer(pLayerIndex)) return nullptr;
    while (static_cast<unsigned int>(mLayers.GetCount()) <= pLayerIndex)
        if (CreateLayer() < 0) return nullptr;
    return mLayers[static_cast<int>(pLayerIndex)];
}

// Returns the texture's position in the direct array. One already listed gives its existing
// position and is not counted again with the entity; -1 means refused or failed.
int KVynLayerContainer::AddTexture(KVynTexture* pTexture, unsigned int pLayerIndex) {
    // A null texture is refused: no layer reader expects a hole.
    KVynLayer* lLayer = pTexture ? EnsureLayer(pLayerIndex) : nullptr;
    if (!lLayer) return -1;
    if (!lLayer->GetTextures()) {
        KVynLayerElementTexture* lElement = new KVynLayerElementTexture;
        lElement->mappingMode = KVynLayerElement::kNoMappingInformation;
        lLayer->SetTextures(lElement);
    }
    KVynLayerElementTexture* lElement = lLayer->GetTextures();
    int const lExisting = FindPointer(lElement, lElement->directArray, pTexture);
    if (lExisting >= 0) return lExisting;
    int const lIndex = lElement->directArray.Add(pTexture);
    if (lIndex < 0) return -1;
    NotePointer(lElement, lElement->directArray, pTexture, lIndex);
    // Counted only where UnsetEntity will release it again.
    if (mEntity && Referenced(lElement)) mEntity->AddTexture(pTexture);
    return lIndex;
}

// Unlike AddTexture, this returns -1 for a material the layer already lists, so -1 does not always
// mean that the material is absent.
int KVynLayerContainer::AddMaterial(KVynMaterial* pMaterial, unsigned int pLayerIndex) {
    KVynLayer* lLayer = pMaterial ? EnsureLayer(pLayerIndex) : nullptr;
    if (!lLayer) return -1;
    if (!lLayer->GetMaterials()) lLayer->SetMaterials(new KVynLayerElementMaterial);
    KVynLayerElementMaterial* lElement = lLayer->GetMaterials();
    if (FindPointer(lElement, lElement->directArray, pMaterial) >= 0) return -1;
    int const lIndex = lElement->directArray.Add(pMaterial);
    if (lIndex < 0) return -1;
    NotePointer(lElement, lElement->directArray, pMaterial, lIndex);
    if (mEntity && Referenced(lElement)) mEntity->AddMaterial(pMaterial);
    return lIndex;
}

KVynTexture* KVynLayerContainer::GetTexture(int pIndex, unsigned int pLayerIndex) {
    KVynLayer* lLayer = LayerAt(pLayerIndex);
    KVynLayerElementTexture* lElement = lLayer ? lLayer->GetTextures() : nullptr;
    if (!lElement || pIndex < 0) return nullptr;
    // In index mode pIndex picks among the textures connected to the node, in connection order,
    // and the direct array is not read.
    if (lElement->referenceMode == KVynLayerElement::kIndex)
        return ConnectedAt<KVynTexture, KVynTextureProperties>(GetNode(), KVynTexture::GetClassID(), pIndex, nullptr);
    return pIndex < lElement->directArray.GetCount() ? lElement->directArray[pIndex] : nullptr;
}

KVynMaterial* KVynLayerContainer::GetMaterial(int pIndex, unsigned int pLayerIndex) {
    KVynLayer* lLayer = LayerAt(pLayerIndex);
    KVynLayerElementMaterial* lElement = lLayer ? lLayer->GetMaterials() : nullptr;
    if (!lElement || pIndex < 0) return nullptr;
    // As in GetTexture, index mode resolves through the node's connections, so without a node the
    // result is null.
    if (lElement->referenceMode == KVynLayerElement::kIndex)
        return ConnectedAt<KVynMaterial, KVynMaterialProperties>(GetNode(), KVynMaterial::GetClassID(), pIndex,
                                                                  nullptr);
    return pIndex < lElement->directArray.GetCount() ? lElement->directArray[pIndex] : nullptr;
}

// Outside index mode this is the direct array's length, repeats included.
int KVynLayerContainer::GetTextureCount(unsigned int pLayerIndex) {
    KVynLayer* lLayer = LayerAt(pLayerIndex);
    KVynLayerElementTexture* lElement = lLayer ? lLayer->GetTextures() : nullptr;
    if (!lElement) return 0;
    if (lElement->referenceMode != KVynLayerElement::kIndex) return lElement->directArray.GetCount();
    if (!GetNode()) return 0;
    int lConnected = 0;
    ConnectedAt<KVynTexture, KVynTextureProperties>(GetNode(), KVynTexture::GetClassID(), -1, &lConnected);
    int const lDistinct = DistinctIndexCount(lElement);
    // The smaller number wins: indices 0, 0, 1, 2 name 3 textures, but with 2 connected the count
    // is 2.
    return lDistinct < lConnected ? lDistinct : lConnected;
}

// Follows the same rule as GetTextureCount, with the node's connected materials. A missing layer
// or element counts as 0.
int KVynLayerContainer::GetMaterialCount(unsigned int pLayerIndex) {
    KVynLayer* lLayer = LayerAt(pLayerIndex);
    KVynLayerElementMaterial* lElement = lLayer ? lLayer->GetMaterials() : nullptr;
    if (!lElement) return 0;
    if (lElement->referenceMode != KVynLayerElement::kIndex) return lElement->directArray.GetCount();
    if (!GetNode()) return 0;
    int lConnected = 0;
    ConnectedAt<KVynMaterial, KVynMaterialProperties>(GetNode(), KVynMaterial::GetClassID(), -1, &lConnected);
    int const lDistinct = DistinctIndexCount(lElement);
    return lDistinct < lConnected ? lDistinct : lConnected;
}

int KVynLayerContainer::GetTextureIndex(char const* pName, unsigned int pLayerIndex) {
    KVynLayer* lLayer = LayerAt(pLayerIndex);
    return FindByName<KVynLayerElementTexture, KVynTexture>(lLayer ? lLayer->GetTextures() : nullptr, "Texture::",
                                                            pName);
}

int KVynLayerContainer::GetMaterialIndex(char const* pName, unsigned int pLayerIndex) {
    KVynLayer* lLayer = LayerAt(pLayerIndex);
    return FindByName<KVynLayerElementMaterial, KVynMaterial>(lLayer ? lLayer->GetMaterials() : nullptr,
                                                              "Material::", pName);
}

void KVynLayerContainer::ClearTexture() { EmptyTextures(true); }

void KVynLayerContainer::ClearMaterial() { EmptyMaterials(true); }

// The entries an entity counts give their uses back as they go, or
// UnsetEntity could no longer release them and the entity would hold them
// in use for ever.
void KVynLayerContainer::EmptyTextures(bool pRelease) {
    // The arrays are about to be emptied, so positions held in the tables would be out of date.
    ForgetPointerIndex();
    for (int i = 0; i < mLayers.GetCount(); ++i) {
        if (KVynLayerElementTexture* lElement = mLayers[i]->GetTextures()) {
            // The uses must be released before the array is cleared, since the array is the only
            // list of what to release. The destructor passes false to keep away from the entity.
            if (pRelease && mEntity && Referenced(lElement))
                for (int j = 0; j < lElement->directArray.GetCount(); ++j)
                    mEntity->RemoveTexture(lElement->directArray[j]);
            lElement->directArray.Clear();
            lElement->indexArray.Clear();
        }
    }
}

// The material twin of EmptyTextures. The elements themselves stay in their layers with their
// modes unchanged; only their arrays are emptied.
void KVynLayerContainer::EmptyMaterials(bool pRelease) {
    ForgetPointerIndex();
    for (int i = 0; i < mLayers.GetCount(); ++i) {
        if (KVynLayerElementMaterial* lElement = mLayers[i]->GetMaterials()) {
            if (pRelease && mEntity && Referenced(lElement))
                for (int j = 0; j < lElement->directArray.GetCount(); ++j)
                    mEntity->RemoveMaterial(lElement->directArray[j]);
            lElement->directArray.Clear();
            lElement->indexArray.Clear();
        }
    }
}

// Old points are dropped first, so none survive into the new set. A count of zero or less leaves
// the array empty.
void KVynLayerContainer::InitControlPoints(int pCount) {
    mControlPoints.Clear();
    // The array fills new items with zero bytes: points (0, 0, 0, 0).
    if (pCount > 0) mControlPoints.SetCount(pCount);
}

// Sizes layer 0's normals and picks the mapping from the count. With 8 control points, a pCount of
// 0 or 8 gives 8 normals, one per point, while 24 gives 24 mapped by polygon vertex. Call
// InitControlPoints first, as its count is read here.
void KVynLayerContainer::InitNormals(int pCount) {
    if (mLayers.GetCount() == 0) CreateLayer();
    KVynLayer* lLayer = mLayers[0];
    if (!lLayer->GetNormals()) lLayer->SetNormals(new KVynLayerElementNormal);
    KVynLayerElementNormal* lNormals = lLayer->GetNormals();
    int lCount = mControlPoints.GetCount();
    lNormals->mappingMode = KVynLayerElement::kByVertice;
    lNormals->referenceMode = KVynLayerElement::kDirect;
    if (pCount >= 1 && pCount != lCount) {
        lCount = pCount;
        lNormals->mappingMode = KVynLayerElement::kByPolygonVertex;
    }
    // Emptied before resizing so that no earlier normal is carried over.
    lNormals->directArray.Clear();
    if (lCount > 0) lNormals->directArray.SetCount(lCount);
}

// Reads layer 0 only. The pointer leads into the element's own array, so the caller must not free
// it.
KVynVector4* KVynLayerContainer::GetNormals() const {
    KVynLayer* lLayer = GetLayer(0);
    KVynLayerElementNormal* lNormals = lLayer ? lLayer->GetNormals() : nullptr;
    if (!lNormals || lNormals->directArray.GetCount() == 0) return nullptr;
    return lNormals->directArray.GetArray();
}

// Does nothing unless layer 0 already has a normals element, so InitNormals usually comes first.
// Both arrays grow as needed: index 10 on arrays of 8 makes them 11 long, with zeros at 8 and 9.
void KVynLayerContainer::SetControlPointAt(KVynVector4 const& pPoint, KVynVector4 const& pNormal, int pIndex) {
    KVynLayer* lLayer = GetLayer(0);
    KVynLayerElementNormal* lNormals = lLayer ? lLayer->GetNormals() : nullptr;
    // INT_MAX is refused because pIndex + 1 below would overflow.
    if (!lNormals || pIndex < 0 || pIndex == INT_MAX) return;
    if (mControlPoints.GetCount() <= pIndex) mControlPoints.SetCount(pIndex + 1);
    if (lNormals->directArray.GetCount() <= pIndex) lNormals->directArray.SetCount(pIndex + 1);
    // Out of memory leaves the arrays short: store nothing then.
    if (mControlPoints.GetCount() <= pIndex || lNormals->directArray.GetCount() <= pIndex) return;
    mControlPoints[pIndex] = pPoint;
    lNormals->directArray[pIndex] = pNormal;
}

// Moves the uses from the old entity to the new one. Null just detaches. Uses are added per entry,
// so a material listed in two layers is added twice.
void KVynLayerContainer::SetEntity(KVynEntity* pEntity) {
    if (pEntity == mEntity) return;
    UnsetEntity();
    if (!pEntity) return;
    mEntity = pEntity;
    for (int i = 0; i < mLayers.GetCount(); ++i) {
        KVynLayerElementMaterial* lMaterials = mLayers[i]->GetMaterials();
        if (Referenced(lMaterials))
            for (int j = 0; j < lMaterials->directArray.GetCount(); ++j) mEntity->AddMaterial(lMaterials->directArray[j]);
        KVynLayerElementTexture* lTextures = mLayers[i]->GetTextures();
        if (Referenced(lTextures))
            for (int j = 0; j < lTextures->directArray.GetCount(); ++j) mEntity->AddTexture(lTextures->directArray[j]);
    }
}

// Mirrors SetEntity entry by entry. The balance holds only if the reference modes and arrays are
// the same as when the uses were added, which is why AddTexture and EmptyTextures report their
// changes at once.
void KVynLayerContainer::UnsetEntity() {
    if (!mEntity) return;
    for (int i = 0; i < mLayers.GetCount(); ++i) {
        KVynLayerElementMaterial* lMaterials = mLayers[i]->GetMaterials();
        if (Referenced(lMaterials))
            for (int j = 0; j < lMaterials->directArray.GetCount(); ++j)
                mEntity->RemoveMaterial(lMaterials->directArray[j]);
        KVynLayerElementTexture* lTextures = mLayers[i]->GetTextures();
        if (Referenced(lTextures))
            for (int j = 0; j < lTextures->directArray.GetCount(); ++j) mEntity->RemoveTexture(lTextures->directArray[j]);
    }
    // Cleared last, since the loop above still needs the entity.
    mEntity = nullptr;
}

void KVynLayerContainer::CopyLayers(KVynLayerContainer* pSource) {
    // Copying from itself would clear the source layers before they were read.
    if (!pSource || pSource == this) return;
    ClearLayers();
    for (int i = 0; i < pSource->mLayers.GetCount(); ++i) {
        // Starts empty and is filled by assignment, because a layer has no copy constructor. The
        // elements are duplicated, but the materials and textures they point to are shared.
        KVynLayer* lLayer = new KVynLayer;
        *lLayer = *pSource->mLayers[i];
        if (mLayers.Add(lLayer) < 0) delete lLayer;
    }
}

// Replaces the layers and control points only; the entity attached to this container stays as it
// is.
void KVynLayerContainer::Copy(KVynLayerContainer& pSource, KVynSdkManager&) {
    if (&pSource == this) return;
    CopyLayers(&pSource);
    mControlPoints = pSource.mControlPoints;
}

}  // namespace vynsdk_400
