// Polygon meshes of both layouts: control points and polygons, then the
// version-6 layer elements or the version-5 single-layer fields of layer 0.
#include <cstring>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmesh.h"
#include "nativeio/ivynobject.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativeio/reader/kvynreadervynvalues.h"

namespace vynsdk_400 {

namespace {

// Geometry versions before this wrote texture layers that need completing.
int const kCorrectedTextureLayersVersion = 124;

// Gives layer 0, creating it only when the mesh has no layer at all. Callers still test the result
// for null before using it.
KVynLayer* Layer0(KVynMesh& pMesh) {
    if (pMesh.GetLayerCount() == 0) pMesh.CreateLayer();
    return pMesh.GetLayer(0);
}

// The match is exact, case included. Neither pointer may be null, as strcmp requires; callers pass
// the text of a KString.
bool Equals(char const* pWord, char const* pExpected) { return std::strcmp(pWord, pExpected) == 0; }

// Keeps the items whose flag is set, in order; an array of another length
// is not per polygon (or per polygon vertex) and stays.
template <class T>
void KeepFlagged(KArrayTemplate<T>& pArray, std::vector<char> const& pKept) {
    if (static_cast<size_t>(pArray.GetCount()) != pKept.size()) return;
    // Compacts in place: lTo never runs ahead of i, so an item is read before its slot can be
    // overwritten. Items 5, 6, 7, 8 with flags 1, 0, 1, 1 become 5, 7, 8, and the count drops to
    // 3.
    int lTo = 0;
    for (int i = 0; i < pArray.GetCount(); ++i) {
        if (pKept[static_cast<size_t>(i)]) pArray[lTo++] = pArray[i];
    }
    pArray.SetCount(lTo);
}

// The polygon or polygon-vertex items of an element that follow dropped
// polygons out of the file's order.
template <class Element>
void KeepKeptPolygons(Element* pElement, std::vector<char> const& pPolygons, std::vector<char> const& pVertices) {
    if (!pElement) return;
    // Stays null for the other mapping modes, such as one item per control point, since dropping a
    // polygon removes no control point.
    std::vector<char> const* lKept = nullptr;
    if (pElement->mappingMode == KVynLayerElement::kByPolygon) lKept = &pPolygons;
    if (pElement->mappingMode == KVynLayerElement::kByPolygonVertex) lKept = &pVertices;
    if (!lKept) return;
    // Only the array that runs parallel to the polygons is filtered. With indices, the direct
    // array holds values that several polygons may share, so it must stay whole or the remaining
    // indices would point at the wrong items.
    if (pElement->referenceMode == KVynLayerElement::kDirect) {
        KeepFlagged(pElement->directArray, *lKept);
    } else {
        KeepFlagged(pElement->indexArray, *lKept);
    }
}

}  // namespace

bool KVynReaderVyn::ReadKVynMesh(KVynMesh& pMesh) {
    if (!mObject) return true;
    IVynObject& lObject = *mObject;
    // A missing version reads as 0, which is below 124, so a version-5 mesh without the field also
    // goes through CorrectTextureLayers.
    int const lGeometryVersion = lObject.FieldReadI("GeometryVersion", 0);
    // Control points must come before polygons: ReadKVynMeshPolygonIndex checks each index against
    // the mesh's control point count and drops a polygon that goes beyond it.
    ReadKVynMeshVertices(pMesh);
    ReadKVynMeshPolygonIndex(pMesh);

    if (!lObject.IsBeforeVersion6()) {
        ReadLayerElements(pMesh);
        ReadKVynGeometryLinks(pMesh);
        ReadKVynGeometryShapes(pMesh);
    } else {
        ReadKVynMeshNormals(pMesh);
        ReadKVynMeshPolyGroupIndex(pMesh);
        ReadKVynMeshVertexColors(pMesh);
        ReadKVynGeometry(pMesh);
        // Must run before the material and texture readers. It sets up the index elements from the
        // mapping words, and ReadKVynMeshMaterialsID then goes by the reference mode it finds on
        // the element.
        ReadKVynMeshAssignation(pMesh);
        ReadKVynMeshMaterialsID(pMesh);
        ReadKVynMeshTexturesID(pMesh);
        ReadKVynMeshParameters(pMesh);
        // Becomes true only when GeometryUVInfo is there and has a block that opens. Otherwise the
        // same three readers run on the fields of the current level, so the UVs are read from one
        // place or the other, not from both.
        bool lInside = false;
        if (lObject.FieldReadBegin("GeometryUVInfo")) {
            {
                KVynReadBlock lBlock(lObject);
                if (lBlock.IsOpen()) {
                    lInside = true;
                    // The order of the three matters: the type reader sets up the UV element and
                    // its mapping mode, the UV reader sizes and fills the direct array by that
                    // mode, and the index reader may number the entries of that array.
                    ReadKVynMeshTextureType(pMesh);
                    ReadKVynMeshTextureUV(pMesh);
                    ReadKVynMeshTextureIndex(pMesh);
                }
            }
            lObject.FieldReadEnd();
        }
        if (!lInside) {
            ReadKVynMeshTextureType(pMesh);
            ReadKVynMeshTextureUV(pMesh);
            ReadKVynMeshTextureIndex(pMesh);
        }
        if (lGeometryVersion < kCorrectedTextureLayersVersion) CorrectTextureLayers(pMesh);
    }

    // What the file gave per polygon of a dropped polygon goes with it.
    if (!mKeptPolygons.empty()) {
        // Runs after all the readers, because they compare the file's counts with the full,
        // unfiltered polygon and polygon-vertex counts. Filtering an element earlier would leave
        // its data out of step with the flags.
        for (int l = 0; l < pMesh.GetLayerCount(); ++l) {
            KVynLayer* lLayer = pMesh.GetLayer(l);
            if (!lLayer) continue;
            KeepKeptPolygons(lLayer->GetNormals(), mKeptPolygons, mKeptPolygonVertices);
            KeepKeptPolygons(lLayer->GetMaterials(), mKeptPolygons, mKeptPolygonVertices);
            KeepKeptPolygons(lLayer->GetTextures(), mKeptPolygons, mKeptPolygonVertices);
            KeepKeptPolygons(lLayer->GetPolygonGroups(), mKeptPolygons, mKeptPolygonVertices);
            KeepKeptPolygons(lLayer->GetUVs(), mKeptPolygons, mKeptPolygonVertices);
            KeepKeptPolygons(lLayer->GetVertexColors(), mKeptPolygons, mKeptPolygonVertices);
        }
    }
    // The flags describe this mesh only. Left in place, they would give a later reader the wrong
    // expected counts.
    mKeptPolygons.clear();
    mKeptPolygonVertices.clear();
    return true;
}

bool KVynReaderVyn::ReadKVynMeshVertices(KVynMesh& pMesh) {
    if (!mObject || !mObject->FieldReadBegin("Vertices")) return true;
    // Three values make a point, and the integer division ignores an incomplete last one: 7 values
    // give 2 points.
    int const lCount = FieldValueCount(*mObject) / 3;
    pMesh.InitControlPoints(lCount);
    // Null when the mesh did not take the requested count. The loop is then skipped, so nothing is
    // written past the array, and the field is still closed below.
    KVynVector4* lPoints = pMesh.GetControlPointsCount() == lCount ? pMesh.GetControlPoints() : nullptr;
    for (int i = 0; lPoints && i < lCount; ++i) {
        // X and Y are read in statements of their own because C++ does not fix the order in which
        // arguments are evaluated; three reads inside the constructor call could swap the
        // coordinates.
        double const lX = mObject->FieldReadD();
        double const lY = mObject->FieldReadD();
        lPoints[i] = KVynVector4(lX, lY, mObject->FieldReadD(), 0.0);
    }
    mObject->FieldReadEnd();
    return true;
}

bool KVynReaderVyn::ReadKVynMeshPolygonIndex(KVynMesh& pMesh) {
    // Cleared before the early return, so a mesh without PolygonVertexIndex does not inherit the
    // flags of an earlier one.
    mKeptPolygons.clear();
    mKeptPolygonVertices.clear();
    if (!mObject || !mObject->FieldReadBegin("PolygonVertexIndex")) return true;
    IVynObject& lObject = *mObject;
    int const lCount = FieldValueCount(lObject);
    std::vector<int> lValues(static_cast<size_t>(lCount));
    // All values are taken and the field closed before PolygonGroup is opened, since the groups
    // are needed while the polygons are being built.
    for (int& lValue : lValues) lValue = lObject.FieldReadI();
    lObject.FieldReadEnd();

    // Version 5 keeps polygon groups on the polygons themselves, when the
    // file gives one per polygon.
    int lPolygonCount = 0;
    for (int i = 0; i < lCount; ++i) {
        // A negative value marks the last corner of a polygon, and the end of the array closes one
        // left open. The values 0, 1, -3, 3, 4, 5 count as two polygons: 0 1 2, as ~-3 is 2, and 3
        // 4 5.
        if (lValues[static_cast<size_t>(i)] < 0 || i == lCount - 1) ++lPolygonCount;
    }
    std::vector<int> lGroups;
    bool const lVersion5 = lObject.IsBeforeVersion6();
    if (lVersion5 && lObject.FieldReadBegin("PolygonGroup", 0)) {
        if (FieldValueCount(lObject) == lPolygonCount) {
            lGroups.resize(static_cast<size_t>(lPolygonCount));
            for (int& lGroup : lGroups) lGroup = lObject.FieldReadI();
        }
        lObject.FieldReadEnd();
    }

    // A polygon naming a control point the mesh lacks is dropped whole; the
    // flags let the per-polygon data of the file follow. -v - 1 is ~v,
    // which cannot overflow.
    int const lPoints = pMesh.GetControlPointsCount();
    // Both flag arrays follow the file's order and counts, dropped polygons included, and start
    // with everything kept.
    mKeptPolygons.assign(static_cast<size_t>(lPolygonCount), 1);
    mKeptPolygonVertices.assign(static_cast<size_t>(lCount), 1);
    int lDropped = 0;
    int lPolygon = 0;
    int lFirst = 0;
    for (int i = 0; i < lCount; ++i) {
        if (lValues[static_cast<size_t>(i)] >= 0 && i != lCount - 1) continue;
        bool lValid = true;
        for (int k = lFirst; k <= i && lValid; ++k) {
            int const lValue = lValues[static_cast<size_t>(k)];
            // The decoded point cannot be negative, so the test against the upper bound is enough.
            int const lPoint = lValue < 0 ? ~lValue : lValue;
            lValid = lPoint < lPoints;
        }
        if (lValid) {
            // lPolygon counts the dropped polygons too, so each kept one finds its own group: with
            // groups 7, 8, 9 and the middle polygon dropped, the mesh gets 7 and 9. Without a
            // usable list, version 5 takes group 0 and later versions -1.
            int const lGroup = lGroups.empty() ? (lVersion5 ? 0 : -1) : lGroups[static_cast<size_t>(lPolygon)];
            pMesh.BeginPolygon(-1, -1, lGroup);
            for (int k = lFirst; k <= i; ++k) {
                int const lValue = lValues[static_cast<size_t>(k)];
                pMesh.AddPolygon(lValue < 0 ? ~lValue : lValue, -1);
            }
            pMesh.EndPolygon();
        } else {
            ++lDropped;
            mKeptPolygons[static_cast<size_t>(lPolygon)] = 0;
            for (int k = lFirst; k <= i; ++k) mKeptPolygonVertices[static_cast<size_t>(k)] = 0;
        }
        ++lPolygon;
        lFirst = i + 1;
    }
    // Adds to the reader's running total, while the repair note gets this mesh's number alone.
    mDroppedPolygonCount += lDropped;
    NoteRepair(KVynReadRepairs::kDroppedPolygons, lDropped);
    // Empty flags mean that nothing was dropped. The other readers rely on this: they then take
    // their expected counts from the mesh itself, and ReadKVynMesh skips the filtering.
    if (lDropped == 0) {
        mKeptPolygons.clear();
        mKeptPolygonVertices.clear();
    }
    return lDropped == 0;
}

bool KVynReaderVyn::ReadKVynMeshNormals(KVynMesh& pMesh) {
    if (!mObject || !mObject->FieldReadBegin("Normals")) return true;
    int const lCount = FieldValueCount(*mObject) / 3;
    pMesh.InitNormals(lCount);
    KVynLayer* lLayer = pMesh.GetLayer(0);
    KVynLayerElementNormal* lNormals = lLayer ? lLayer->GetNormals() : nullptr;
    // The loop is bound by both the file's count and the array's real size, so a missing element
    // or a shorter array is never overrun. Only the first three components are written.
    int const lStored = lNormals ? lNormals->directArray.GetCount() : 0;
    for (int i = 0; i < lCount && i < lStored; ++i) {
        KVynVector4& lNormal = lNormals->directArray[i];
        lNormal[0] = mObject->FieldReadD();
        lNormal[1] = mObject->FieldReadD();
        lNormal[2] = mObject->FieldReadD();
    }
    mObject->FieldReadEnd();
    return true;
}

bool KVynReaderVyn::ReadKVynMeshPolyGroupIndex(KVynMesh& pMesh) {
    // The polygons took their groups when they were built; here the element.
    if (!mObject || !mObject->FieldReadBegin("PolygonGroup", 0)) return true;
    // The list in the file still covers dropped polygons. If 2 of 10 were dropped, the mesh has 8
    // but the flags have 10, and it is 10 that the field must match; ReadKVynMesh thins the
    // element out later.
    int const lPolygons = mKeptPolygons.empty() ? pMesh.GetPolygonCount() : static_cast<int>(mKeptPolygons.size());
    if (FieldValueCount(*mObject) == lPolygons) {
        KVynLayer* lLayer = Layer0(pMesh);
        if (lLayer) {
            // An element already on the layer is reused, so its indices are cleared before the
            // file's are appended.
            KVynLayerElementPolygonGroup* lGroups = lLayer->GetPolygonGroups();
            if (!lGroups) {
                lGroups = new KVynLayerElementPolygonGroup;
                lLayer->SetPolygonGroups(lGroups);
            }
            lGroups->mappingMode = KVynLayerElement::kByPolygon;
            lGroups->referenceMode = KVynLayerElement::kIndex;
            lGroups->indexArray.Clear();
            AppendOpenFieldInts(*mObject, lGroups->indexArray);
        }
    }
    mObject->FieldReadEnd();
    return true;
}

bool KVynReaderVyn::ReadKVynMeshVertexColors(KVynMesh& pMesh) {
    if (!mObject || !mObject->FieldReadBegin("VertexColorInfo")) return false;
    IVynObject& lObject = *mObject;
    KVynLayer* lLayer = Layer0(pMesh);
    if (!lLayer) {
        lObject.FieldReadEnd();
        return false;
    }
    KVynLayerElementVertexColor* lColors = lLayer->GetVertexColors();
    if (!lColors) {
        lColors = new KVynLayerElementVertexColor;
        lLayer->SetVertexColors(lColors);
    }
    KString lMapping;
    {
        // The inner scope ends the block before FieldReadEnd closes the field that contains it.
        // lMapping is declared outside because it is needed afterwards.
        KVynReadBlock lBlock(lObject);
        if (lBlock.IsOpen()) {
            lColors->referenceMode = KVynLayerElement::kIndexToDirect;
            lObject.FieldReadI("Version", 0);
            lMapping = lObject.FieldReadC("MappingInformationType", "");
            if (lObject.FieldGetInstanceCount("Colors") > 0) {
                lColors->directArray.Clear();
                AppendFieldGroups<4>(lObject, "Colors", lColors->directArray,
                                     StoreColor);
            }
            if (lObject.FieldGetInstanceCount("ColorIndex") > 0) {
                lColors->indexArray.Clear();
                AppendFieldInts(lObject, "ColorIndex", lColors->indexArray);
            }
        }
    }
    lObject.FieldReadEnd();

    int const lColorCount = lColors->directArray.GetCount();
    int const lIndexCount = lColors->indexArray.GetCount();
    // Stays -1 for any other mapping word, or none, and the colors are then refused.
    int lExpected = -1;
    KVynLayerElement::EMappingMode lMode = KVynLayerElement::kNoMappingInformation;
    if (Equals(lMapping.ToChars(), "ByVertice")) {
        lExpected = pMesh.GetControlPointsCount();
        lMode = KVynLayerElement::kByVertice;
    } else if (Equals(lMapping.ToChars(), "ByPolygonVertex")) {
        lExpected = mKeptPolygonVertices.empty() ? pMesh.GetPolygonVertexCount()
                                                 : static_cast<int>(mKeptPolygonVertices.size());
        lMode = KVynLayerElement::kByPolygonVertex;
    }
    // The indices are counted when there are any, otherwise the colors. With 8 control points and
    // "ByVertice", 3 colors with 8 indices are kept, but 3 colors without indices are not.
    bool const lKeep = lColorCount > 0 && lExpected >= 0 && (lIndexCount > 0 ? lIndexCount : lColorCount) == lExpected;
    if (!lKeep) {
        // The element stays on the layer with both arrays empty, so no partial color data remains.
        lColors->directArray.Clear();
        lColors->indexArray.Clear();
        return false;
    }
    lColors->mappingMode = lMode;
    lColors->referenceMode = lIndexCount > 0 ? KVynLayerElement::kIndexToDirect : KVynLayerElement::kDirect;
    return true;
}

bool KVynReaderVyn::ReadKVynMeshAssignation(KVynMesh& pMesh) {
    if (!mObject) return true;
    KString const lMaterial(mObject->FieldReadC("MaterialAssignation", ""));
    // A missing or unknown word matches no branch and leaves the mesh's material indices as they
    // are; the texture word below works the same way.
    if (Equals(lMaterial.ToChars(), "ByVertice")) {
        pMesh.InitMaterialIndices(KVynMesh::kMeshByControlPoint);
    } else if (Equals(lMaterial.ToChars(), "ByPolygon")) {
        pMesh.InitMaterialIndices(KVynMesh::kMeshByPolygon);
    } else if (Equals(lMaterial.ToChars(), "AllSame")) {
        pMesh.InitMaterialIndices(KVynMesh::kMeshAllSame);
    }
    KString const lTexture(mObject->FieldReadC("TextureMode", ""));
    if (Equals(lTexture.ToChars(), "ByPolygon")) {
        pMesh.InitTextureIndices(KVynMesh::kMeshByPolygon);
    } else if (Equals(lTexture.ToChars(), "ByModel")) {
        pMesh.InitTextureIndices(KVynMesh::kMeshAllSame);
    }
    return true;
}

bool KVynReaderVyn::ReadKVynMeshMaterialsID(KVynMesh& pMesh) {
    if (!mObject || !mObject->FieldReadBegin("Materials")) return true;
    KVynLayer* lLayer = Layer0(pMesh);
    KVynLayerElementMaterial* lMaterials = lLayer ? lLayer->GetMaterials() : nullptr;
    if (lLayer && !lMaterials) {
        lMaterials = new KVynLayerElementMaterial;
        lLayer->SetMaterials(lMaterials);
    }
    // An element in direct mode does not use the index array, so the field's values are left
    // unread and the field is only closed.
    if (lMaterials && lMaterials->referenceMode != KVynLayerElement::kDirect) {
        lMaterials->indexArray.Clear();
        AppendOpenFieldInts(*mObject, lMaterials->indexArray);
    }
    mObject->FieldReadEnd();
    // Indexes into no material at all say nothing.
    if (lMaterials && lMaterials->referenceMode == KVynLayerElement::kIndexToDirect &&
        lMaterials->directArray.GetCount() == 0) {
        // lMaterials can be set only when lLayer is, so lLayer needs no test of its own here.
        lLayer->SetMaterials(nullptr);
    }
    return true;
}

bool KVynReaderVyn::ReadKVynMeshTexturesID(KVynMesh& pMesh) {
    if (!mObject) return true;
    KVynLayer* lLayer = Layer0(pMesh);
    if (!lLayer) return true;
    if (mObject->FieldReadBegin("TextureId")) {
        KVynLayerElementTexture* lTextures = lLayer->GetTextures();
        if (!lTextures) {
            lTextures = new KVynLayerElementTexture;
            lLayer->SetTextures(lTextures);
        }
        AppendOpenFieldInts(*mObject, lTextures->indexArray);
        mObject->FieldReadEnd();
        return true;
    }
    if (lLayer->GetTextures()) {
        int const lTextureCount = pMesh.GetTextureCount(0);
        // Without a TextureId field, an existing texture element gets the index of the last
        // texture: with 3 textures that is 2. With no texture nothing is added, as the index would
        // be -1.
        if (lTextureCount >= 1) lLayer->GetTextures()->indexArray.Add(lTextureCount - 1);
    }
    return true;
}

bool KVynReaderVyn::ReadKVynMeshParameters(KVynMesh& pMesh) {
    if (!mObject) return true;
    IVynObject& lObject = *mObject;
    // An absent flag keeps the mesh's current value. For one that is present only 1 means true;
    // any other number reads as false.
    auto lFlag = [&](char const* pField, bool pCurrent) {
        if (!lObject.FieldReadBegin(pField)) return pCurrent;
        bool const lValue = lObject.FieldReadI() == 1;
        lObject.FieldReadEnd();
        return lValue;
    };
    // Every field falls back on the mesh's current value. All of them are read before the first
    // setter runs, as each setter takes a U and V pair and a missing half must keep what the mesh
    // had.
    int const lUExtent = lObject.FieldReadI("UExtendedCount", pMesh.GetUCountExtent());
    bool const lUClosed = lFlag("UClosed", pMesh.GetUClosed());
    bool const lUCapped = lFlag("UTopCap", pMesh.GetUCapped());
    int const lUStep = lObject.FieldReadI("UStep", pMesh.GetUStep());
    int const lUCount = lObject.FieldReadI("UCount", pMesh.GetUCount());
    int const lVExtent = lObject.FieldReadI("VExtendedCount", pMesh.GetVCountExtent());
    bool const lVClosed = lFlag("VClosed", pMesh.GetVClosed());
    bool const lVCapped = lFlag("VTopCap", pMesh.GetVCapped());
    int const lVStep = lObject.FieldReadI("VStep", pMesh.GetVStep());
    int const lVCount = lObject.FieldReadI("VCount", pMesh.GetVCount());
    pMesh.SetCountExtent(lUExtent, lVExtent);
    pMesh.SetClosed(lUClosed, lVClosed);
    pMesh.SetCapped(lUCapped, lVCapped);
    pMesh.SetStep(lUStep, lVStep);
    pMesh.SetCount(lUCount, lVCount);
    return true;
}

bool KVynReaderVyn::ReadKVynMeshTextureType(KVynMesh& pMesh) {
    if (!mObject) return true;
    IVynObject& lObject = *mObject;
    if (lObject.FieldGetInstanceCount("MappingInformationType") == 0) {
        // Without the word the UVs, when there are any, still need an
        // element to go in.
        if (lObject.FieldGetInstanceCount("TextureUV") > 0 || lObject.FieldGetInstanceCount("TexturePUV") > 0) {
            pMesh.InitTextureUVIndices(KVynMesh::kMeshAllSame);
        }
        return true;
    }
    KString const lMapping(lObject.FieldReadC("MappingInformationType", ""));
    if (Equals(lMapping.ToChars(), "ByVertice")) {
        pMesh.InitTextureUVIndices(KVynMesh::kMeshByControlPoint);
    } else if (Equals(lMapping.ToChars(), "ByPolygon")) {
        // The word "ByPolygon" means one UV per polygon corner here, not one per polygon. It is
        // the only word that makes ReadKVynMeshTextureIndex do any work.
        pMesh.InitTextureUVIndices(KVynMesh::kMeshByPolygonVertex);
    } else {
        pMesh.InitTextureUVIndices(KVynMesh::kMeshAllSame);
    }
    return true;
}

bool KVynReaderVyn::ReadKVynMeshTextureUV(KVynMesh& pMesh) {
    if (!mObject) return true;
    KVynLayer* lLayer = pMesh.GetLayer(0);
    KVynLayerElementUV* lUVs = lLayer ? lLayer->GetUVs() : nullptr;
    if (!lUVs) return true;
    IVynObject& lObject = *mObject;
    // TexturePUV is tried only when TextureUV does not open, so at most one field is open and the
    // single FieldReadEnd below matches it.
    bool const lPresent = lObject.FieldReadBegin("TextureUV") || lObject.FieldReadBegin("TexturePUV");
    // Per polygon corner, the file decides the size: 10 values give 5 UVs, and no field gives
    // none. In the other modes there is one UV per control point, however many values the file
    // holds.
    int const lCount = lUVs->mappingMode == KVynLayerElement::kByPolygonVertex
                           ? (lPresent ? FieldValueCount(lObject) / 2 : 0)
                           : pMesh.GetControlPointsCount();
    pMesh.InitTextureUV(lCount);
    // Nothing is written unless the array has exactly the requested size, which keeps the loop
    // within its bounds.
    if (lUVs->directArray.GetCount() == lCount) {
        for (int i = 0; i < lCount; ++i) {
            // Values missing at the end read as 0.
            double const lU = lPresent ? lObject.FieldReadD() : 0.0;
            lUVs->directArray[i] = KVynVector2(lU, lPresent ? lObject.FieldReadD() : 0.0);
        }
    }
    if (lPresent) lObject.FieldReadEnd();
    return true;
}

bool KVynReaderVyn::ReadKVynMeshTextureIndex(KVynMesh& pMesh) {
    if (!mObject) return true;
    KVynLayer* lLayer = pMesh.GetLayer(0);
    KVynLayerElementUV* lUVs = lLayer ? lLayer->GetUVs() : nullptr;
    if (!lUVs || lUVs->mappingMode != KVynLayerElement::kByPolygonVertex) return true;
    IVynObject& lObject = *mObject;
    if (lObject.FieldReadBegin("TextureVertexIndex") || lObject.FieldReadBegin("TextureUVVerticeIndex")) {
        // An index field without values leaves the present indices untouched instead of clearing
        // them.
        if (FieldValueCount(lObject) > 0) {
            lUVs->indexArray.Clear();
            AppendOpenFieldInts(lObject, lUVs->indexArray);
        }
        lObject.FieldReadEnd();
        return true;
    }
    // Without an index field the UVs are taken in order, one for each corner: 6 UVs get the
    // indices 0 to 5.
    int const lCount = lUVs->directArray.GetCount();
    if (lCount < 1) return true;
    lUVs->indexArray.Clear();
    // A null result means there is no room to write to, so the numbering is skipped.
    if (int* lOut = AppendItems(lUVs->indexArray, lCount)) {
        for (int i = 0; i < lCount; ++i) lOut[i] = i;
    }
    return true;
}

}  // namespace vynsdk_400
