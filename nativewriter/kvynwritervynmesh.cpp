// The mesh writer of both layouts and the geometry base every geometry
// writer calls. Version 5 writes layer 0 of a mesh as flat fields of its
// own; version 6 writes only the points and polygons here and everything
// else as layer elements (kvynwritervynlayers.cpp).
//
// What the version-5 reader cannot take back as it stands is written in the
// form it infers: indexed normals and by-control-point UVs come expanded to
// one value per control point or per polygon vertex. Normals follow the
// pivot's rotation in both layouts, as the points follow the pivot.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "attributes/kvyngeometry.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynshape.h"
#include "attributes/kvyntexture.h"
#include "kernel/vyn/kvynfieldwriters.h"
#include "kernel/vyn/kvynwriteblock.h"
#include "nativeio/ivynobject.h"
#include "nativewriter/kvynpivottransform.h"
#include "nativewriter/kvynvaluerun.h"
#include "nativewriter/kvynwritervyncommon.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeproperties.h"
#include "scene/kvynpropertyhandler.h"

namespace vynsdk_400 {

namespace {

int const kGeometryVersion5 = 123;
int const kGeometryVersion6 = 124;
int const kUVInfoVersion = 240;
int const kVertexColorVersion = 100;
// Entries per block of the set of written layer elements.
int const kWrittenElementsBlock = 20;

using Element = KVynLayerElement;

// The first polygon fault of the mesh as a message naming its node, or
// empty: every polygon needs a corner inside the polygon vertex array, and
// every corner a control point of the mesh.
KString PolygonFault(KVynMesh& pMesh) {
    int const lPoints = pMesh.GetControlPointsCount();
    int const lVertices = pMesh.GetPolygonVertexCount();
    int const* lArray = pMesh.GetPolygonVertices();
    char lText[160];
    lText[0] = 0;
    for (int p = 0; p < pMesh.GetPolygonCount() && !lText[0]; ++p) {
        int const lSize = pMesh.GetPolygonSize(p);
        int const lFirst = pMesh.GetPolygonVertexIndex(p);
        if (lSize <= 0) {
            snprintf(lText, sizeof(lText), "polygon %d has no corner", p);
        } else if (lFirst < 0 || static_cast<int64_t>(lFirst) + lSize > lVertices || !lArray) {
            snprintf(lText, sizeof(lText), "polygon %d runs past the polygon vertices", p);
        } else {
            for (int k = 0; k < lSize; ++k) {
                int const lPoint = lArray[lFirst + k];
                if (lPoint < 0 || lPoint >= lPoints) {
                    snprintf(lText, sizeof(lText), "polygon %d corner %d names control point %d of %d", p, k, lPoint,
                             lPoints);
                    break;
                }
            }
        }
    }
    if (!lText[0]) return KString();
    KVynNode* lNode = pMesh.GetNode();
    KString lMessage("Mesh \"");
    lMessage += lNode ? lNode->GetName() : "";
    lMessage += "\": ";
    lMessage += lText;
    return lMessage;
}

// The n-th layer's element of a kind, version 5's "layer 0" of that kind.
KVynLayer* FirstLayerOf(KVynLayerContainer& pLayers, Element::ELayerElementType pType) {
    return pLayers.GetLayer(0, pType);
}

// Positions in an element's arrays for every value the reader expects of
// pMapping, in order: one per control point, or one per polygon vertex
// (by-polygon and all-same ones spread over the vertices); pOwnCount values
// for no mapping.
template <class Emit>
void ForEachSlot(KVynMesh& pMesh, Element::EMappingMode pMapping, int pOwnCount, Emit pEmit) {
    switch (pMapping) {
        case Element::kByVertice:
            for (int i = 0; i < pMesh.GetControlPointsCount(); ++i) pEmit(i);
            break;
        case Element::kByPolygonVertex:
            for (int i = 0; i < pMesh.GetPolygonVertexCount(); ++i) pEmit(i);
            break;
        case Element::kByPolygon:
            for (int p = 0; p < pMesh.GetPolygonCount(); ++p)
                for (int k = pMesh.GetPolygonSize(p); k > 0; --k) pEmit(p);
            break;
        case Element::kAllSame:
            for (int i = 0; i < pMesh.GetPolygonVertexCount(); ++i) pEmit(0);
            break;
        default:
            for (int i = 0; i < pOwnCount; ++i) pEmit(i);
            break;
    }
}

int SlotCount(KVynMesh& pMesh, Element::EMappingMode pMapping, int pOwnCount) {
    switch (pMapping) {
        case Element::kByVertice: return pMesh.GetControlPointsCount();
        case Element::kByPolygonVertex:
        case Element::kByPolygon:
        case Element::kAllSame: return pMesh.GetPolygonVertexCount();
        default: return pOwnCount;
    }
}

// The direct array's item that slot position pPosition names through the
// element's reference mode; null when it names none.
template <class T>
T const* ItemAt(KVynLayerElementTemplate<T> const& pElement, int pPosition) {
    int lIndex = pPosition;
    if (pElement.referenceMode != Element::kDirect) {
        lIndex = pPosition >= 0 && pPosition < pElement.indexArray.GetCount() ? pElement.indexArray[pPosition] : -1;
    }
    return lIndex >= 0 && lIndex < pElement.directArray.GetCount() ? &pElement.directArray[lIndex] : nullptr;
}

// Entry pEntry of an index array that may be short: 0 past its end.
int EntryOrZero(KArrayTemplate<int> const& pArray, int pEntry) {
    return pEntry < pArray.GetCount() ? pArray[pEntry] : 0;
}

// The objects of layer pLayer's material or texture element, as the
// container's GetMaterial / GetTexture list them for indexes below its
// count: the direct array, or in index mode the objects connected to the
// node, found in one walk over its connections.
template <class Object>
void ObjectsOfLayer(KVynLayerContainer& pLayers, KVynNode* pStandIn, KVynLayerElementTemplate<Object*> const* pElement,
                    int pCount, int pClassId, std::vector<Object*>& pObjects) {
    pObjects.clear();
    if (!pElement || pCount <= 0) return;
    if (pElement->referenceMode != Element::kIndex) {
        for (int i = 0; i < pCount && i < pElement->directArray.GetCount(); ++i)
            pObjects.push_back(pElement->directArray[i]);
        return;
    }
    KVynNode* lNode = pLayers.GetNode() ? pLayers.GetNode() : pStandIn;
    KVynNodeProperties* lSet = lNode ? lNode->GetPropertySet() : nullptr;
    for (int i = 0; lSet && i < lSet->GetSrcCount() && static_cast<int>(pObjects.size()) < pCount; ++i) {
        KPlug* lSource = lSet->GetSrc(i);
        if (!lSource || !lSource->Is(pClassId)) continue;
        pObjects.push_back(dynamic_cast<Object*>(static_cast<KVynPropertyHandler*>(lSource)->GetKVynObject()));
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Geometry base

bool KVynWriterVynCommon::WriteKVynGeometry(KVynGeometry& pGeometry) {
    if (!mObject) return false;
    if (Is6()) {
        WriteIntField(*mObject, "GeometryVersion", kGeometryVersion6);
        KSet lWritten(kWrittenElementsBlock);
        if (pGeometry.GetAttributeType() == KVynNodeAttribute::eMesh) {
            WriteKVynLayerElementNormals(pGeometry, lWritten);
            WriteKVynLayerElementPolygonGroups(pGeometry, lWritten);
            WriteKVynLayerElementVertexColors(pGeometry, lWritten);
        }
        // Surfaces carry UVs too; the reader takes them from every geometry.
        WriteKVynLayerElementUVs(pGeometry, lWritten);
        WriteKVynLayerElementMaterials(pGeometry, lWritten);
        WriteKVynLayerElementTextures(pGeometry, lWritten);
        WriteKVynLayers(pGeometry, lWritten);
    } else {
        std::vector<KVynMaterial*> lMaterials;
        KVynLayer* lLayer0 = pGeometry.GetLayer(0);
        ObjectsOfLayer(pGeometry, mFlippedSurfaceNode, lLayer0 ? lLayer0->GetMaterials() : nullptr, pGeometry.GetMaterialCount(0),
                       KVynMaterial::GetClassID(), lMaterials);
        for (KVynMaterial* lMaterial : lMaterials)
            if (lMaterial) WriteKVynMaterial(*lMaterial);
        // Materials are kept for the first layer only.
        for (int i = 1; i < pGeometry.GetLayerCount(); ++i) {
            KVynLayer* lLayer = pGeometry.GetLayer(i);
            if (lLayer && lLayer->GetMaterials() && pGeometry.GetMaterialCount(static_cast<unsigned int>(i)) > 0) {
                ++mLayerMaterialsNotKept;
                break;
            }
        }
        std::vector<KVynTexture*> lTextures;
        for (int i = 0; i < pGeometry.GetLayerCount(); ++i) {
            KVynLayer* lLayer = pGeometry.GetLayer(i);
            ObjectsOfLayer(pGeometry, mFlippedSurfaceNode, lLayer ? lLayer->GetTextures() : nullptr,
                           pGeometry.GetTextureCount(static_cast<unsigned int>(i)), KVynTexture::GetClassID(),
                           lTextures);
            for (KVynTexture* lTexture : lTextures)
                if (lTexture) WriteKVynTexture(*lTexture);
        }
        for (int i = 0; i < pGeometry.GetLinkCount(); ++i)
            if (KVynLink* lLink = pGeometry.GetLink(i)) WriteKVynLink(*lLink);
    }
    for (int i = 0; i < pGeometry.GetShapeCount(); ++i) {
        KVynShape* lShape = pGeometry.GetShape(i);
        char const* lName = pGeometry.GetShapeName(i);
        if (lShape) WriteKVynShape(*lShape, KString(lName ? lName : ""), pGeometry);
    }
    if (Is5()) WriteKVynGeometryLayer(pGeometry);
    return true;
}

// ---------------------------------------------------------------------------
// Mesh

bool KVynWriterVynCommon::WriteKVynMesh(KVynMesh& pMesh) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    int const lPoints = pMesh.GetControlPointsCount();
    // A bad polygon fails the write before any of the mesh is written.
    if (lPoints != 0 && pMesh.GetPolygonCount() > 0) {
        KString const lFault = PolygonFault(pMesh);
        if (!lFault.IsEmpty()) {
            FailWrite(lFault.ToChars());
            return false;
        }
    }
    if (Is6()) {
        if (lPoints == 0) return true;
        WriteKVynMeshVertices(pMesh);
        WriteKVynMeshPolyVertexIndex(pMesh);
        WriteKVynGeometry(pMesh);
        return true;
    }
    if (lPoints != 0) {
        WriteKVynGeometry(pMesh);
        WriteIntField(lFile, "GeometryVersion", kGeometryVersion5);
        WriteKVynMeshVertices(pMesh);
        WriteKVynMeshNormals(pMesh);
        WriteKVynMeshMaterial(pMesh);
        WriteKVynMeshTexture(pMesh);
        WriteKVynMeshPolyVertexIndex(pMesh);
        WriteKVynMeshPolyGroupIndex(pMesh);
        WriteKVynMeshGeometryUVInfo(pMesh);
        WriteKVynMeshVertexColors(pMesh);
    }
    if (pMesh.GetUCount() != 0 && pMesh.GetVCount() != 0) {
        WriteIntField(lFile, "UExtendedCount", pMesh.GetUCountExtent());
        WriteIntField(lFile, "UClosed", pMesh.GetUClosed() ? 1 : 0);
        WriteIntField(lFile, "UTopCap", pMesh.GetUCapped() ? 1 : 0);
        WriteIntField(lFile, "UStep", pMesh.GetUStep());
        WriteIntField(lFile, "UCount", pMesh.GetUCount());
        WriteIntField(lFile, "VExtendedCount", pMesh.GetVCountExtent());
        WriteIntField(lFile, "VClosed", pMesh.GetVClosed() ? 1 : 0);
        WriteIntField(lFile, "VTopCap", pMesh.GetVCapped() ? 1 : 0);
        WriteIntField(lFile, "VStep", pMesh.GetVStep());
        WriteIntField(lFile, "VCount", pMesh.GetVCount());
    }
    return true;
}

bool KVynWriterVynCommon::WriteKVynMeshVertices(KVynMesh& pMesh) {
    if (!mObject) return false;
    int const lCount = pMesh.GetControlPointsCount();
    KVynVector4 const* lPoints = pMesh.GetControlPoints();
    if (lCount <= 0 || !lPoints) return true;
    KVynPivotTransform const lPivot(pMesh);
    mObject->FieldWriteBegin("Vertices");
    {
        KVynValueRun<double> lRun(*mObject);
        double lXYZ[3];
        for (int i = 0; i < lCount && lRun.Good(); ++i) {
            lPivot.Point(lPoints[i], lXYZ);
            lRun.Add(lXYZ, 3);
        }
    }
    mObject->FieldWriteEnd();
    return true;
}

bool KVynWriterVynCommon::WriteKVynMeshNormals(KVynMesh& pMesh) {
    if (!mObject) return false;
    KVynLayer* lLayer = FirstLayerOf(pMesh, Element::kNormalsElement);
    KVynLayerElementNormal const* lNormals = lLayer ? lLayer->GetNormals() : nullptr;
    if (!lNormals) return true;
    // The reader takes as many normals as control points for one per point,
    // any other count for one per polygon vertex, always directly: a direct
    // array in one of those forms goes as it is, anything else expanded.
    Element::EMappingMode const lMapping = lNormals->mappingMode;
    bool const lAsItIs = lNormals->referenceMode == Element::kDirect &&
                         (lMapping == Element::kByVertice || lMapping == Element::kByPolygonVertex ||
                          lMapping == Element::kNoMappingInformation);
    int const lOwn = lNormals->referenceMode == Element::kDirect ? lNormals->directArray.GetCount()
                                                                  : lNormals->indexArray.GetCount();
    int const lCount = lAsItIs ? lNormals->directArray.GetCount() : SlotCount(pMesh, lMapping, lOwn);
    if (lCount <= 0) return true;
    KVynPivotTransform const lPivot(pMesh);
    mObject->FieldWriteBegin("Normals");
    {
        KVynValueRun<double> lRun(*mObject);
        KVynVector4 const lNone;
        double lXYZ[3];
        auto lEmit = [&](int pPosition) {
            KVynVector4 const* lNormal = ItemAt(*lNormals, pPosition);
            lPivot.Normal(lNormal ? *lNormal : lNone, lXYZ);
            lRun.Add(lXYZ, 3);
        };
        if (lAsItIs) {
            for (int i = 0; i < lCount && lRun.Good(); ++i) lEmit(i);
        } else {
            ForEachSlot(pMesh, lMapping, lOwn, lEmit);
        }
    }
    mObject->FieldWriteEnd();
    return true;
}

bool KVynWriterVynCommon::WriteKVynMeshMaterial(KVynMesh& pMesh) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    KVynMesh::EMappingType const lType = pMesh.GetMaterialMappingType();
    int lCount = 1;
    char const* lWord = "AllSame";
    if (lType == KVynMesh::kMeshByControlPoint) {
        lWord = "ByVertice";
        lCount = pMesh.GetControlPointsCount();
    } else if (lType == KVynMesh::kMeshByPolygon) {
        lWord = "ByPolygon";
        lCount = pMesh.GetPolygonCount();
    }
    WriteTextField(lFile, "MaterialAssignation", lWord);

    int const lMaterials = pMesh.GetMaterialCount(0);
    KVynLayer* lLayer = pMesh.GetLayer(0);
    KVynLayerElementMaterial const* lElement = lLayer ? lLayer->GetMaterials() : nullptr;
    bool const lIndexed = lElement && lElement->referenceMode != Element::kDirect && pMesh.GetMaterialIndices();
    lFile.FieldWriteBegin("Materials");
    {
        KVynValueRun<int> lRun(lFile);
        for (int i = 0; i < lCount && lRun.Good(); ++i) {
            if (lMaterials == 0)
                lRun.Add(0);
            else if (lIndexed)
                lRun.Add(EntryOrZero(lElement->indexArray, i));
            else
                lRun.Add(lMaterials - 1);
        }
    }
    lFile.FieldWriteEnd();
    return true;
}

bool KVynWriterVynCommon::WriteKVynMeshTexture(KVynMesh& pMesh) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    KVynLayer* lLayer = FirstLayerOf(pMesh, Element::kTexturesElement);
    KVynLayerElementTexture const* lTextures = lLayer ? lLayer->GetTextures() : nullptr;
    if (!lTextures) return true;
    if (lTextures->mappingMode == Element::kAllSame) {
        WriteTextField(lFile, "TextureMode", "ByModel");
        return true;
    }
    if (lTextures->mappingMode != Element::kByPolygon) return true;
    WriteTextField(lFile, "TextureMode", "ByPolygon");
    lFile.FieldWriteBegin("TextureId");
    {
        KVynValueRun<int> lRun(lFile);
        for (int p = 0; p < pMesh.GetPolygonCount() && lRun.Good(); ++p)
            lRun.Add(EntryOrZero(lTextures->indexArray, p));
    }
    lFile.FieldWriteEnd();
    return true;
}

bool KVynWriterVynCommon::WriteKVynMeshPolyVertexIndex(KVynMesh& pMesh) {
    if (!mObject) return false;
    int const lPolygons = pMesh.GetPolygonCount();
    if (lPolygons <= 0) return true;
    KString const lFault = PolygonFault(pMesh);
    if (!lFault.IsEmpty()) {
        FailWrite(lFault.ToChars());
        return false;
    }
    int const* lArray = pMesh.GetPolygonVertices();
    mObject->FieldWriteBegin("PolygonVertexIndex");
    {
        // A polygon's last corner goes as its complement, -index - 1, which
        // marks the end of the polygon without a size.
        KVynValueRun<int> lRun(*mObject);
        for (int p = 0; p < lPolygons && lRun.Good(); ++p) {
            int const lFirst = pMesh.GetPolygonVertexIndex(p);
            int const lLast = lFirst + pMesh.GetPolygonSize(p) - 1;
            for (int i = lFirst; i < lLast; ++i) lRun.Add(lArray[i]);
            lRun.Add(~lArray[lLast]);
        }
    }
    mObject->FieldWriteEnd();
    return true;
}

bool KVynWriterVynCommon::WriteKVynMeshPolyGroupIndex(KVynMesh& pMesh) {
    if (!mObject) return false;
    int const lPolygons = pMesh.GetPolygonCount();
    // Absent, the reader gives every polygon group 0: any other group needs
    // the field, also when all polygons share it.
    bool lNeeded = false;
    for (int p = 0; p < lPolygons && !lNeeded; ++p) lNeeded = pMesh.GetPolygonGroup(p) != 0;
    if (!lNeeded) return true;
    mObject->FieldWriteBegin("PolygonGroup");
    {
        KVynValueRun<int> lRun(*mObject);
        for (int p = 0; p < lPolygons && lRun.Good(); ++p) lRun.Add(pMesh.GetPolygonGroup(p));
    }
    mObject->FieldWriteEnd();
    return true;
}

bool KVynWriterVynCommon::WriteKVynMeshGeometryUVInfo(KVynMesh& pMesh) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    KVynLayer* lLayer = FirstLayerOf(pMesh, Element::kUVsElement);
    KVynLayerElementUV const* lUVs = lLayer ? lLayer->GetUVs() : nullptr;
    Element::EMappingMode lMapping = lUVs ? lUVs->mappingMode : Element::kNoMappingInformation;
    if (!lUVs || lUVs->directArray.GetCount() == 0 ||
        (lMapping != Element::kByVertice && lMapping != Element::kByPolygonVertex))
        lMapping = Element::kNoMappingInformation;

    lFile.FieldWriteBegin("GeometryUVInfo");
    {
        KVynWriteBlock lBlock(lFile);
        WriteIntField(lFile, "Version", kUVInfoVersion);
        // By polygon vertex is the reader's "ByPolygon".
        WriteTextField(lFile, "MappingInformationType",
                       lMapping == Element::kByVertice         ? "ByVertice"
                       : lMapping == Element::kByPolygonVertex ? "ByPolygon"
                                                               : "NoMappingInformation");
        bool const lDirect = lUVs && lUVs->referenceMode == Element::kDirect;
        if (lMapping == Element::kByVertice) {
            // Read back as one UV per control point, directly: an indexed
            // element goes expanded.
            lFile.FieldWriteBegin("TextureUV");
            {
                KVynValueRun<double> lRun(lFile);
                int const lCount = lDirect ? lUVs->directArray.GetCount() : pMesh.GetControlPointsCount();
                KVynVector2 const lNone;
                for (int i = 0; i < lCount && lRun.Good(); ++i) {
                    KVynVector2 const* lUV = ItemAt(*lUVs, i);
                    if (!lUV) lUV = &lNone;
                    lRun.Add((*lUV)[0]);
                    lRun.Add((*lUV)[1]);
                }
            }
            lFile.FieldWriteEnd();
        } else if (lMapping == Element::kByPolygonVertex) {
            lFile.FieldWriteBegin("TextureUV");
            {
                KVynValueRun<double> lRun(lFile);
                for (int i = 0; i < lUVs->directArray.GetCount() && lRun.Good(); ++i) {
                    lRun.Add(lUVs->directArray[i][0]);
                    lRun.Add(lUVs->directArray[i][1]);
                }
            }
            lFile.FieldWriteEnd();
            // A direct element's index array says nothing: without the field
            // the reader numbers the UVs in order, which is what it means.
            if (!lDirect && lUVs->indexArray.GetCount() > 0) {
                lFile.FieldWriteBegin("TextureUVVerticeIndex");
                lFile.FieldWriteIn(lUVs->indexArray.GetArray(), static_cast<unsigned int>(lUVs->indexArray.GetCount()));
                lFile.FieldWriteEnd();
            }
        }
    }
    lFile.FieldWriteEnd();
    return true;
}

bool KVynWriterVynCommon::WriteKVynMeshVertexColors(KVynMesh& pMesh) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    KVynLayer* lLayer = FirstLayerOf(pMesh, Element::kVertexColorsElement);
    KVynLayerElementVertexColor const* lColors = lLayer ? lLayer->GetVertexColors() : nullptr;
    if (!lColors) return false;
    int const lDirect = lColors->directArray.GetCount();
    int const lIndex = lColors->indexArray.GetCount();
    // As many values as the mapping has places, counted where the reference
    // mode finds them.
    auto lFits = [&](int pPlaces) {
        return (lColors->referenceMode == Element::kDirect && pPlaces == lDirect) ||
               (lColors->referenceMode == Element::kIndexToDirect && pPlaces == lIndex);
    };
    char const* lWord = nullptr;
    if (lColors->mappingMode == Element::kByVertice && lFits(pMesh.GetControlPointsCount()))
        lWord = "ByVertice";
    else if (lColors->mappingMode == Element::kByPolygonVertex && lFits(pMesh.GetPolygonVertexCount()))
        lWord = "ByPolygonVertex";
    if (!lWord) return false;

    lFile.FieldWriteBegin("VertexColorInfo");
    {
        KVynWriteBlock lBlock(lFile);
        WriteIntField(lFile, "Version", kVertexColorVersion);
        WriteTextField(lFile, "MappingInformationType", lWord);
        lFile.FieldWriteBegin("Colors");
        {
            KVynValueRun<double> lRun(lFile);
            for (int i = 0; i < lDirect && lRun.Good(); ++i) {
                KVynColor const& lColor = lColors->directArray[i];
                double const lRGBA[4] = {lColor.mRed, lColor.mGreen, lColor.mBlue, lColor.mAlpha};
                lRun.Add(lRGBA, 4);
            }
        }
        lFile.FieldWriteEnd();
        if (lColors->referenceMode == Element::kIndexToDirect) {
            lFile.FieldWriteBegin("ColorIndex");
            lFile.FieldWriteIn(lColors->indexArray.GetArray(), static_cast<unsigned int>(lIndex));
            lFile.FieldWriteEnd();
        }
    }
    lFile.FieldWriteEnd();
    return true;
}

}  // namespace vynsdk_400
