// What a geometry carries besides its shape: the version-6 layer elements
// with their "Layer" bindings, and the version-5 inline materials, textures,
// links, shapes and legacy texture layers.
#include <cstdint>
#include <cstring>
#include <vector>

#include "attributes/kvyngeometry.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynshape.h"
#include "attributes/kvyntexture.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativeio/reader/kvynreadervynvalues.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

bool OptionOn(KStreamOptionsVyn const* pOptions, KStreamOptionsVyn::EOption pOption) {
    // A section reader run on its own (no Read in progress) reads everything.
    return !pOptions || pOptions->GetOption(pOption);
}

// The element kinds in the order the lists are read, with their words.
enum EKind { kMaterial = 0, kNormal, kColor, kPolygonGroup, kTexture, kUV, kKindCount };
// Entries stand in EKind order, because KindOfWord returns the array position as the kind. The
// same words name the element blocks and fill the "Type" field of a layer's bindings, so vertex
// colors go by "LayerElementColor" here.
char const* const kKindWords[kKindCount] = {"LayerElementMaterial", "LayerElementNormal",
                                            "LayerElementColor",    "LayerElementPolygonGroup",
                                            "LayerElementTexture",  "LayerElementUV"};

// The comparison is exact and case-sensitive. An unknown or empty word gives -1, which a caller
// must rule out before using the result as an array index.
int KindOfWord(char const* pWord) {
    for (int i = 0; i < kKindCount; ++i) {
        if (std::strcmp(pWord, kKindWords[i]) == 0) return i;
    }
    return -1;
}

// Hands the element to the layer's slot of its kind; the slot owns it.
void SetSlot(KVynLayer& pLayer, int pKind, KVynLayerElement* pElement) {
    // The downcasts are valid only if pElement was created as the class of pKind.
    // ReadLayerElements ensures this by keeping one list per kind and taking the element from the
    // list of the same kind.
    switch (pKind) {
        case kMaterial: pLayer.SetMaterials(static_cast<KVynLayerElementMaterial*>(pElement)); break;
        case kNormal: pLayer.SetNormals(static_cast<KVynLayerElementNormal*>(pElement)); break;
        case kColor: pLayer.SetVertexColors(static_cast<KVynLayerElementVertexColor*>(pElement)); break;
        case kPolygonGroup: pLayer.SetPolygonGroups(static_cast<KVynLayerElementPolygonGroup*>(pElement)); break;
        case kTexture: pLayer.SetTextures(static_cast<KVynLayerElementTexture*>(pElement)); break;
        case kUV: pLayer.SetUVs(static_cast<KVynLayerElementUV*>(pElement)); break;
    }
}

// Deletes through the concrete class, so the right destructor runs without relying on the base
// class having a virtual one. pKind must therefore be the kind the element was created as.
void DeleteElement(int pKind, KVynLayerElement* pElement) {
    switch (pKind) {
        case kMaterial: delete static_cast<KVynLayerElementMaterial*>(pElement); break;
        case kNormal: delete static_cast<KVynLayerElementNormal*>(pElement); break;
        case kColor: delete static_cast<KVynLayerElementVertexColor*>(pElement); break;
        case kPolygonGroup: delete static_cast<KVynLayerElementPolygonGroup*>(pElement); break;
        case kTexture: delete static_cast<KVynLayerElementTexture*>(pElement); break;
        case kUV: delete static_cast<KVynLayerElementUV*>(pElement); break;
    }
}

// The fields every element block starts with.
void ReadModes(IVynObject& pObject, KVynLayerElement& pElement) {
    // The version is read and dropped: the layout read here does not depend on it. The modes come
    // next, ahead of the value fields, because the bodies for colors, textures and UVs choose what
    // to read by referenceMode.
    pObject.FieldReadI("Version", 0);
    pElement.mappingMode = static_cast<KVynLayerElement::EMappingMode>(
        ConvertMappingModeToken(pObject.FieldReadC("MappingInformationType", "")));
    pElement.referenceMode = static_cast<KVynLayerElement::EReferenceMode>(
        ConvertReferenceModeToken(pObject.FieldReadC("ReferenceInformationType", "")));
}

// Every field named pField becomes an element of type Element: its modes,
// then pBody(element) for the value fields. pBody returns whether the
// element is kept (it is deleted otherwise); a block that cannot be entered
// gives an element with its initial modes, kept when pKeepEmpty.
template <class Element, class Body>
void ReadElements(IVynObject* pObject, char const* pField, KArrayTemplate<KVynLayerElement*>& pList, bool pKeepEmpty,
                  Body pBody) {
    if (!pObject) return;
    IVynObject& lObject = *pObject;
    while (lObject.FieldReadBegin(pField)) {
        lObject.FieldReadI();  // the element's number, not used
        Element* lElement = new Element;
        // pBody replaces this value only when the block opens. Textures pass false, so a texture
        // element whose block cannot be entered is deleted, while the other kinds keep theirs with
        // initial modes.
        bool lKeep = pKeepEmpty;
        {
            // The enclosing braces end the block's lifetime before FieldReadEnd closes the field
            // around it; the two must be closed in that order.
            KVynReadBlock lBlock(lObject);
            if (lBlock.IsOpen()) {
                ReadModes(lObject, *lElement);
                lKeep = pBody(lObject, *lElement);
            }
        }
        // An element that is not kept never reaches Add, and a negative result from Add leaves the
        // element here to be deleted. The position in pList is what a layer's "TypedIndex" refers
        // to, so elements must be appended in file order.
        if (!lKeep || pList.Add(lElement) < 0) delete lElement;
        lObject.FieldReadEnd();
    }
}

// The file's polygon count of a mesh being read, dropped polygons included.
int PolygonCountOf(KVynMesh const* pMesh, std::vector<char> const& pKept) {
    // Without a mesh the count is 0. If pKept has 10 entries and the mesh holds 8 polygons, the
    // result is 10, so per-polygon values are read for each polygon the file wrote.
    if (!pMesh) return 0;
    return pKept.empty() ? pMesh->GetPolygonCount() : static_cast<int>(pKept.size());
}

}  // namespace

int ConvertMappingModeToken(char const* pToken) { return KVynLayerElement::MappingModeFromText(pToken); }
int ConvertReferenceModeToken(char const* pToken) { return KVynLayerElement::ReferenceModeFromText(pToken); }
int ConvertBlendModeToken(char const* pToken) { return KVynLayerElementTexture::BlendModeFromText(pToken); }

// ---- Version 6: element lists and layers

bool KVynReaderVyn::ReadLayerElementsMaterial(KArrayTemplate<KVynLayerElement*>& pList) {
    // An element without indexes is kept too, so that it still takes up its number and the
    // elements after it keep theirs.
    ReadElements<KVynLayerElementMaterial>(mObject, "LayerElementMaterial", pList, true,
                                           [](IVynObject& pObject, KVynLayerElementMaterial& pElement) {
                                               AppendFieldInts(pObject, "Materials", pElement.indexArray);
                                               return true;
                                           });
    return true;
}

bool KVynReaderVyn::ReadLayerElementsNormal(KArrayTemplate<KVynLayerElement*>& pList) {
    ReadElements<KVynLayerElementNormal>(
        mObject, "LayerElementNormal", pList, true, [](IVynObject& pObject, KVynLayerElementNormal& pElement) {
            // Values are taken three at a time, and the fourth component of each stored vector is
            // set to 0.
            AppendFieldGroups<3>(pObject, "Normals", pElement.directArray,
                                 [](KVynVector4& p, double const* v) { p = KVynVector4(v[0], v[1], v[2], 0.0); });
            return true;
        });
    return true;
}

bool KVynReaderVyn::ReadLayerElementsVertexColor(KArrayTemplate<KVynLayerElement*>& pList) {
    ReadElements<KVynLayerElementVertexColor>(
        mObject, "LayerElementColor", pList, true, [](IVynObject& pObject, KVynLayerElementVertexColor& pElement) {
            AppendFieldGroups<4>(pObject, "Colors", pElement.directArray,
                                 StoreColor);
            // Outside index-to-direct mode a "ColorIndex" field is not read and indexArray stays
            // empty.
            if (pElement.referenceMode == KVynLayerElement::kIndexToDirect) {
                AppendFieldInts(pObject, "ColorIndex", pElement.indexArray);
            }
            return true;
        });
    return true;
}

bool KVynReaderVyn::ReadLayerElementsPolygonGroup(KArrayTemplate<KVynLayerElement*>& pList) {
    ReadElements<KVynLayerElementPolygonGroup>(mObject, "LayerElementPolygonGroup", pList, true,
                                               [](IVynObject& pObject, KVynLayerElementPolygonGroup& pElement) {
                                                   AppendFieldInts(pObject, "PolygonGroup", pElement.indexArray);
                                                   return true;
                                               });
    return true;
}

bool KVynReaderVyn::ReadLayerElementsTexture(KArrayTemplate<KVynLayerElement*>& pList) {
    // Only an element that names at least one texture counts: the typed
    // indexes of the file skip the others.
    ReadElements<KVynLayerElementTexture>(
        mObject, "LayerElementTexture", pList, false, [](IVynObject& pObject, KVynLayerElementTexture& pElement) {
            pElement.blendMode = static_cast<KVynLayerElementTexture::EBlendMode>(
                ConvertBlendModeToken(pObject.FieldReadC("BlendMode", "")));
            double const lAlpha = pObject.FieldReadD("TextureAlpha", 0.0);
            // Only the lower end is limited: -0.2 becomes 0, while 1.5 stays 1.5.
            pElement.alpha = lAlpha > 0.0 ? lAlpha : 0.0;  // NaN too
            // Textures are named by id only, so a direct element is dropped. With three blocks of
            // which the second is direct, the third becomes typed index 1.
            if (pElement.referenceMode == KVynLayerElement::kDirect) return false;
            // The ids are stored as read, without a range check, and directArray is not filled
            // here.
            AppendFieldInts(pObject, "TextureId", pElement.indexArray);
            return pElement.indexArray.GetCount() > 0;
        });
    return true;
}

bool KVynReaderVyn::ReadLayerElementsUV(KArrayTemplate<KVynLayerElement*>& pList) {
    ReadElements<KVynLayerElementUV>(mObject, "LayerElementUV", pList, true,
                                     [](IVynObject& pObject, KVynLayerElementUV& pElement) {
                                         AppendFieldGroups<2>(pObject, "UV", pElement.directArray,
                                                              [](KVynVector2& p, double const* v) { p = KVynVector2(v[0], v[1]); });
                                         if (pElement.referenceMode == KVynLayerElement::kIndexToDirect) {
                                             AppendFieldInts(pObject, "UVIndex", pElement.indexArray);
                                         }
                                         return true;
                                     });
    return true;
}

// Reads the elements of each kind into a list, then lets the "Layer" fields bind them by kind and
// position, and finally deletes those no layer took. The lists hold plain pointers, so an early
// return between the first list and the last loop would leak the elements.
bool KVynReaderVyn::ReadLayerElements(KVynGeometry& pGeometry) {
    if (!mObject) return true;
    IVynObject& lObject = *mObject;

    KArrayTemplate<KVynLayerElement*> lLists[kKindCount];
    ReadLayerElementsMaterial(lLists[kMaterial]);
    ReadLayerElementsNormal(lLists[kNormal]);
    ReadLayerElementsVertexColor(lLists[kColor]);
    ReadLayerElementsPolygonGroup(lLists[kPolygonGroup]);
    ReadLayerElementsTexture(lLists[kTexture]);
    ReadLayerElementsUV(lLists[kUV]);

    // Each element goes to one slot at most: the slots own what they hold,
    // so a second "LayerElement" naming an element already placed is
    // refused. Layers are made up to an index only while the file could
    // fill them: no more than its "Layer" fields and elements.
    std::vector<char> lPlaced[kKindCount];
    // With one layer already present, two "Layer" fields and three elements, the limit is 6 and
    // indexes 0 to 5 are accepted. A single huge index in the file therefore cannot cause a huge
    // number of layers.
    int64_t lLayerLimit = pGeometry.GetLayerCount() + lObject.FieldGetInstanceCount("Layer");
    for (int k = 0; k < kKindCount; ++k) {
        lPlaced[k].assign(static_cast<size_t>(lLists[k].GetCount()), 0);
        lLayerLimit += lLists[k].GetCount();
    }

    while (lObject.FieldReadBegin("Layer")) {
        int const lLayerIndex = lObject.FieldReadI();
        {
            KVynReadBlock lLayerBlock(lObject);
            while (lLayerBlock.IsOpen() && lObject.FieldReadBegin("LayerElement")) {
                {
                    KVynReadBlock lBlock(lObject);
                    // The layer index is checked before the creation loop below, so a binding with
                    // a negative or excessive index creates no layer.
                    if (lBlock.IsOpen() && lLayerIndex >= 0 && lLayerIndex < lLayerLimit) {
                        int const lKind = KindOfWord(lObject.FieldReadC("Type", ""));
                        // A binding without "TypedIndex" means the first element of its kind.
                        int const lTyped = lObject.FieldReadI("TypedIndex", 0);
                        // Fills the gap up to the index: with one layer present, index 3 creates
                        // layers 1, 2 and 3. A negative result from CreateLayer ends the loop, and
                        // the null test on lLayer below covers a layer that was not made.
                        while (pGeometry.GetLayerCount() <= lLayerIndex && pGeometry.CreateLayer() >= 0) {
                        }
                        KVynLayer* lLayer = pGeometry.GetLayer(lLayerIndex);
                        // The order of the tests matters: lKind and lTyped must be known to be in
                        // range before they index lLists and lPlaced.
                        if (lLayer && lKind >= 0 && lTyped >= 0 && lTyped < lLists[lKind].GetCount() &&
                            !lPlaced[lKind][static_cast<size_t>(lTyped)]) {
                            // An element the slot held before is deleted
                            // there; it stays marked, so nothing touches it.
                            lPlaced[lKind][static_cast<size_t>(lTyped)] = 1;
                            SetSlot(*lLayer, lKind, lLists[lKind][lTyped]);
                        }
                    }
                }
                lObject.FieldReadEnd();
            }
        }
        lObject.FieldReadEnd();
    }

    // Unmarked elements never reached a slot, so they still belong to this method. Marked ones
    // must be left alone, since their slot owns them or has already deleted them.
    for (int k = 0; k < kKindCount; ++k) {
        for (int i = 0; i < lLists[k].GetCount(); ++i) {
            if (!lPlaced[k][static_cast<size_t>(i)]) DeleteElement(k, lLists[k][i]);
        }
    }
    return true;
}

// ---- Version 5: inline objects and legacy texture layers

bool KVynReaderVyn::ReadKVynGeometry(KVynGeometry& pGeometry) {
    // Textures must be read before the layers, because the layer readers look up texture ids in
    // mTexturePendingArray. The results of the single readers are not passed on.
    ReadKVynGeometryMaterial(pGeometry);
    ReadKVynGeometryTexture(pGeometry);
    ReadKVynGeometryLinks(pGeometry);
    ReadKVynGeometryShapes(pGeometry);
    ReadKVynGeometryLayer(pGeometry);
    return true;
}

bool KVynReaderVyn::ReadKVynGeometryMaterial(KVynGeometry& pGeometry) {
    if (!mObject || !OptionOn(mOptions, KStreamOptionsVyn::kMaterials)) return true;
    while (mObject->FieldReadBegin("Material")) {
        KVynMaterial* lMaterial = mManager.CreateKVynMaterial("");
        if (lMaterial) {
            // A material that fails to read is never added, and one the geometry refuses is
            // destroyed as well, so no unattached material stays behind in the manager.
            if (!ReadKVynMaterial(*lMaterial) || pGeometry.AddMaterial(lMaterial, 0) < 0) {
                mManager.DestroyKVynMaterial(lMaterial);
            }
        }
        mObject->FieldReadEnd();
    }
    return true;
}

// Textures are not attached to the geometry here. They are appended to mTexturePendingArray, where
// their position serves as the id that "TextureId" selects in ReadKVynGeometryTextureLayer.
bool KVynReaderVyn::ReadKVynGeometryTexture(KVynGeometry&) {
    if (!mObject || !OptionOn(mOptions, KStreamOptionsVyn::kTextures)) return true;
    while (mObject->FieldReadBegin("Texture")) {
        KVynTexture* lTexture = mManager.CreateKVynTexture("");
        if (lTexture) {
            if (!ReadKVynTexture(*lTexture) || mTexturePendingArray.Add(lTexture) < 0) {
                mManager.DestroyKVynTexture(lTexture);
            }
        }
        mObject->FieldReadEnd();
    }
    return true;
}

bool KVynReaderVyn::ReadKVynGeometryLinks(KVynGeometry& pGeometry) {
    if (!mObject || !OptionOn(mOptions, KStreamOptionsVyn::kLinks)) return true;
    while (mObject->FieldReadBegin("Link")) {
        KVynLink* lLink = mManager.CreateKVynLink();
        if (lLink) {
            // The indexes stay as read: whoever addresses control points
            // with them checks them (KVynLink::GetControlPointIndex).
            if (!ReadKVynLink(*lLink) || pGeometry.AddLink(lLink) < 0) mManager.DestroyKVynLink(lLink);
        }
        mObject->FieldReadEnd();
    }
    return true;
}

bool KVynReaderVyn::ReadKVynGeometryShapes(KVynGeometry& pGeometry) {
    if (!mObject || !OptionOn(mOptions, KStreamOptionsVyn::kShapes)) return true;
    while (mObject->FieldReadBegin("Shape")) {
        // The name is the value of the "Shape" field itself, so it is read before ReadKVynShape
        // takes the rest of the field.
        KString const lName(mObject->FieldReadC());
        KVynShape* lShape = mManager.CreateKVynShape();
        if (lShape) {
            if (!ReadKVynShape(*lShape, pGeometry) || pGeometry.AddShape(lShape, lName.ToChars()) == -1) {
                mManager.DestroyKVynShape(lShape);
            }
        }
        mObject->FieldReadEnd();
    }
    return true;
}

bool KVynReaderVyn::ReadKVynGeometryLayer(KVynGeometry& pGeometry) {
    if (!mObject) return true;
    IVynObject& lObject = *mObject;
    // This asks whether the file has the field at all, not whether a layer came of it. A
    // "GeometryLayer" that yields nothing still turns off the fallback at the end.
    bool const lHasLayers = lObject.FieldGetInstanceCount("GeometryLayer") > 0;
    while (lObject.FieldReadBegin("GeometryLayer")) {
        {
            KVynReadBlock lBlock(lObject);
            if (lBlock.IsOpen() && lObject.FieldReadBegin("LayerTextureInfo")) {
                {
                    KVynReadBlock lInfo(lObject);
                    if (lInfo.IsOpen()) {
                        // Each usable block appends a layer of its own. The result of the texture
                        // layer reader is ignored, so a layer with mended or partial data stays on
                        // the geometry.
                        int const lIndex = pGeometry.CreateLayer();
                        if (lIndex >= 0) ReadKVynGeometryTextureLayer(pGeometry, lIndex);
                    }
                }
                lObject.FieldReadEnd();
            }
        }
        lObject.FieldReadEnd();
    }
    // Without legacy layers, a mesh gets the pending textures directly, in file order. Other
    // geometry types get none this way.
    if (!lHasLayers && pGeometry.GetAttributeType() == KVynNodeAttribute::eMesh) {
        for (int i = 0; i < mTexturePendingArray.GetCount(); ++i) pGeometry.AddTexture(mTexturePendingArray[i], 0);
    }
    return true;
}

// Expects mObject to be inside an open "LayerTextureInfo" block and the pending textures to be
// read already. False does not undo anything: it reports an unsupported mode or an id that was out
// of range, and the layer keeps what was filled in.
bool KVynReaderVyn::ReadKVynGeometryTextureLayer(KVynGeometry& pGeometry, int pLayerIndex) {
    KVynLayer* lLayer = pGeometry.GetLayer(pLayerIndex);
    if (!mObject || !lLayer) return false;
    IVynObject& lObject = *mObject;
    // Null for geometry that is not a mesh, which rules out the polygon and polygon-vertex modes
    // below.
    KVynMesh* lMesh =
        pGeometry.GetAttributeType() == KVynNodeAttribute::eMesh ? static_cast<KVynMesh*>(&pGeometry) : nullptr;
    bool lValid = true;

    KVynLayerElementTexture* lTextures = lLayer->GetTextures();
    if (!lTextures) {
        lTextures = new KVynLayerElementTexture;
        lLayer->SetTextures(lTextures);
    }
    lTextures->referenceMode = KVynLayerElement::kIndexToDirect;
    lTextures->mappingMode = KVynLayerElement::kNoMappingInformation;
    // Polygon mapping needs a mesh. An unsupported mode leaves the element without mapping
    // information and clears lValid, but reading goes on with a single texture id.
    switch (lObject.FieldReadI("TextureMode", 0)) {
        case 0: break;
        case 2: lTextures->mappingMode = KVynLayerElement::kAllSame; break;
        case 6:
            if (lMesh) {
                lTextures->mappingMode = KVynLayerElement::kByPolygon;
            } else {
                lValid = false;
            }
            break;
        default: lValid = false; break;
    }
    lTextures->blendMode = static_cast<KVynLayerElementTexture::EBlendMode>(lObject.FieldReadI("TextureBlendMode", 2));

    int const lPending = mTexturePendingArray.GetCount();
    int const lPolygons = PolygonCountOf(lMesh, mKeptPolygons);
    if (lTextures->mappingMode == KVynLayerElement::kByPolygon && lPolygons > 0) {
        // Position in the direct array of each pending texture once used.
        std::vector<int> lPosition(static_cast<size_t>(lPending), -1);
        bool const lPresent = lObject.FieldReadBegin("TextureId");
        // lOut points into indexArray, so nothing may be added to that array while the loop runs;
        // only directArray grows. A null result skips the loop.
        int* lOut = AppendItems(lTextures->indexArray, lPolygons);
        int64_t lUnknown = 0;
        for (int p = 0; lOut && p < lPolygons; ++p) {
            // Without a "TextureId" field each polygon uses the first pending texture.
            int const lId = lPresent ? lObject.FieldReadI() : 0;
            if (lId < 0 || lId >= lPending) {
                // No such texture: the polygon has none. A written -1 says
                // so itself; any other id is a mend, counted.
                lOut[p] = -1;
                lValid = false;
                if (lPresent && lId != -1) ++lUnknown;
                continue;
            }
            // Each texture enters directArray once, in order of first use. With three pending
            // textures and ids 2, 0, 2, 5, directArray holds textures 2 and 0, and indexArray
            // becomes 0, 1, 0, -1, with one unknown id counted.
            int& lAt = lPosition[static_cast<size_t>(lId)];
            if (lAt < 0) lAt = lTextures->directArray.Add(mTexturePendingArray[lId]);
            lOut[p] = lAt;
        }
        if (lPresent) lObject.FieldReadEnd();
        NoteRepair(KVynReadRepairs::kUnknownTextureIds, lUnknown);
    } else {
        // One id serves the whole geometry. If it is out of range both arrays stay empty, and
        // lValid is not changed.
        int const lId = lObject.FieldReadI("TextureId", 0);
        if (lId >= 0 && lId < lPending) {
            int const lAt = lTextures->directArray.Add(mTexturePendingArray[lId]);
            if (lAt >= 0) lTextures->indexArray.Add(lAt);
        }
    }

    int const lUVMode = lObject.FieldReadI("UVMode", 0);
    if (lUVMode == 0) return lValid;
    // The element is handed to the layer before the mode is judged, so an unsupported "UVMode"
    // returns false and leaves an empty UV element there.
    KVynLayerElementUV* lUVs = new KVynLayerElementUV;
    lLayer->SetUVs(lUVs);
    // Modes 3 and 4 map by control point, 7 and 8 by polygon vertex, which needs a mesh. In each
    // pair the first is direct and the second uses indexes.
    bool const lByVertex = lUVMode == 3 || lUVMode == 4;
    bool const lByPolygonVertex = (lUVMode == 7 || lUVMode == 8) && lMesh;
    if (lByVertex || lByPolygonVertex) {
        lUVs->mappingMode = lByVertex ? KVynLayerElement::kByVertice : KVynLayerElement::kByPolygonVertex;
        lUVs->referenceMode = lUVMode == 4 || lUVMode == 8 ? KVynLayerElement::kIndexToDirect : KVynLayerElement::kDirect;
    } else {
        return false;
    }

    // "UVCount" pairs, but never more than "UV" holds: the count alone
    // must not size the array.
    int lCount = lObject.FieldReadI("UVCount", 0);
    bool const lHasUV = lObject.FieldReadBegin("UV");
    // An odd number of values is rounded up, so a last U without its V still makes a pair: 7
    // values give 4 pairs, and a "UVCount" of 10 is cut to 4.
    int const lAvailable = lHasUV ? (FieldValueCount(lObject) + 1) / 2 : 0;
    if (lCount > lAvailable) lCount = lAvailable;
    if (KVynVector2* lOut = AppendItems(lUVs->directArray, lCount)) {
        for (int i = 0; i < lCount; ++i) {
            // U is read into a local first because C++ does not fix the order in which function
            // arguments are evaluated; two reads inside the constructor call could swap U and V.
            double const lU = lObject.FieldReadD();
            lOut[i] = KVynVector2(lU, lObject.FieldReadD());
        }
    }
    if (lHasUV) lObject.FieldReadEnd();

    if (lUVs->referenceMode != KVynLayerElement::kIndexToDirect) return lValid;
    int lExpected = pGeometry.GetControlPointsCount();
    // The number of ids follows the polygon vertices the file wrote, so mKeptPolygonVertices, when
    // filled, takes precedence over the mesh's own count.
    if (lByPolygonVertex) {
        lExpected = mKeptPolygonVertices.empty() ? lMesh->GetPolygonVertexCount()
                                                 : static_cast<int>(mKeptPolygonVertices.size());
    }
    if (lExpected == 0) return lValid;
    int const lUVCount = lUVs->directArray.GetCount();
    bool const lHasIds = lObject.FieldReadBegin("UVId");
    if (int* lOut = AppendItems(lUVs->indexArray, lExpected)) {
        for (int i = 0; i < lExpected; ++i) {
            int lId = lHasIds ? lObject.FieldReadI() : 0;
            // Unlike an unknown texture id, which becomes -1, a bad UV id falls back to the first
            // pair and is not counted as a repair. If no UVs were read, even id 0 is out of range
            // and the result is false.
            if (lId < 0 || lId >= lUVCount) {
                lId = 0;
                lValid = false;
            }
            lOut[i] = lId;
        }
    }
    if (lHasIds) lObject.FieldReadEnd();
    return lValid;
}

// Makes the texture indexes of a mesh with several texture layers point into their layer's
// directArray, by extending that array from the pending textures. With one texture layer at most,
// or no pending textures, nothing is changed.
bool KVynReaderVyn::CorrectTextureLayers(KVynMesh& pMesh) {
    if (pMesh.GetLayerCount(KVynLayerElement::kTexturesElement) <= 1) return true;
    int const lPending = mTexturePendingArray.GetCount();
    if (lPending == 0) return true;
    for (int l = 0; l < pMesh.GetLayerCount(); ++l) {
        KVynLayer* lLayer = pMesh.GetLayer(l);
        KVynLayerElementTexture* lTextures = lLayer ? lLayer->GetTextures() : nullptr;
        if (!lTextures || lTextures->referenceMode != KVynLayerElement::kIndexToDirect) continue;
        KArrayTemplate<KVynTexture*>& lDirect = lTextures->directArray;
        // An index past the pending list would once have grown the array
        // to reach it, every added entry past the list being the first
        // pending texture. One entry holding that texture stands for all of
        // them, so the array never grows past the list by more than one.
        int lFirstSlot = -1;
        for (int i = 0; i < lTextures->indexArray.GetCount(); ++i) {
            int& lIndex = lTextures->indexArray[i];
            if (lIndex < lDirect.GetCount()) continue;  // negatives too
            // Comparing with lPending first keeps lIndex + 1 from overflowing on a huge index.
            // With three pending textures and one direct entry, index 2 gives a reach of 3, so
            // pending textures 1 and 2 are appended and the index becomes valid unchanged.
            int const lReach = lIndex < lPending ? lIndex + 1 : lPending;
            for (int p = lDirect.GetCount(); p < lReach; ++p) {
                if (lDirect.Add(mTexturePendingArray[p]) < 0) break;
            }
            if (lIndex < lDirect.GetCount()) continue;
            // Added once per layer and then shared. With three pending textures and three direct
            // entries, index 7 appends the first texture at position 3 and becomes 3; a later
            // index 9 becomes 3 as well.
            if (lFirstSlot < 0 && lIndex >= lPending) lFirstSlot = lDirect.Add(mTexturePendingArray[0]);
            // If the extra entry could not be added, the index falls back to 0.
            if (lIndex >= lDirect.GetCount()) lIndex = lFirstSlot >= 0 ? lFirstSlot : 0;
        }
    }
    return true;
}

bool KVynReaderVyn::GenerateParametricGeometryLayer(KVynGeometry&) { return true; }

}  // namespace vynsdk_400
