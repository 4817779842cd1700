// The version-6 layer elements and the "Layer" blocks that bind them.
//
// Each kind's elements are numbered over the elements written, as the
// reader counts them: an element the layout cannot hold is left out and
// gets no number and no entry in its layer, so it never takes another
// element's place. Material and texture numbers name positions among the
// node's material or texture connections, which the "Connections" section
// writes in the same order.
#include <unordered_map>
#include <vector>

#include "attributes/kvyngeometry.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayercontainer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "kernel/vyn/kvynfieldwriters.h"
#include "kernel/vyn/kvynwriteblock.h"
#include "nativeio/ivynobject.h"
#include "nativewriter/kvynlayertokens.h"
#include "nativewriter/kvynpivottransform.h"
#include "nativewriter/kvynvaluerun.h"
#include "nativewriter/kvynwritervyncommon.h"
#include "object/kobject.h"
#include "scene/kvynnode.h"
#include "scene/kvynpropertyhandler.h"

namespace vynsdk_400 {

namespace {

// Writes a geometry's layer elements kind by kind, then the blocks that tie them together layer by
// layer. Each element writer walks the layers of its kind, passes over elements it does not write,
// and records the number of each one written in a KSet shared by all the writers. WriteKVynLayers
// looks its elements up in that same set, so it has to run after the element writers; an element
// it does not find there gets no entry. In index-to-direct mode, material and texture entries are
// translated into positions among the node's connections, while other index arrays go out as
// stored.
int const kElementVersion = 100;
int const kLayerVersion = 100;

using Element = KVynLayerElement;

// Each word is used twice: as the field name of an element and as the "Type" text of a layer's
// entry. Word and number together identify an element, so both places have to use the same
// constant.
char const kNormalWord[] = "LayerElementNormal";
char const kMaterialWord[] = "LayerElementMaterial";
char const kTextureWord[] = "LayerElementTexture";
char const kPolygonGroupWord[] = "LayerElementPolygonGroup";
char const kUVWord[] = "LayerElementUV";
char const kColorWord[] = "LayerElementColor";

// Opens an element's block with its number and the common head; the caller
// writes the values and closes the block and field.
void WriteElementHead(IVynObject& pFile, char const* pWord, int pNumber, Element::EMappingMode pMapping,
                      Element::EReferenceMode pReference) {
    // The number goes between the field name and the opening of the block, and the block is still
    // open on return. Values written next land inside it, until WriteElementEnd.
    pFile.FieldWriteBegin(pWord);
    pFile.FieldWriteI(pNumber);
    pFile.FieldWriteBlockBegin();
    WriteIntField(pFile, "Version", kElementVersion);
    WriteTextField(pFile, "MappingInformationType", GetMappingModeToken(pMapping));
    WriteTextField(pFile, "ReferenceInformationType", GetReferenceModeToken(pReference));
}

// Closes what WriteElementHead left open, in reverse order: block first, then field. Every path
// that calls WriteElementHead has to reach this exactly once, or the nesting of all that follows
// is broken.
void WriteElementEnd(IVynObject& pFile) {
    pFile.FieldWriteBlockEnd();
    pFile.FieldWriteEnd();
}

// An empty array still produces the field, with a count of zero, so the element keeps its usual
// set of fields.
void WriteIntArray(IVynObject& pFile, char const* pName, KArrayTemplate<int> const& pValues) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteIn(pValues.GetArray(), static_cast<unsigned int>(pValues.GetCount()));
    pFile.FieldWriteEnd();
}

// The number the set holds for the element, or -1 when it was not written.
// Elements are keyed by their base address, the one a layer hands out.
int WrittenNumber(KSet& pWritten, Element const* pElement) {
    if (!pElement) return -1;
    // Whether the element was found is told by lIndex, not by the value returned: 0 is a real
    // number, that of the first element written of each kind.
    int lIndex = -1;
    uintptr_t const lNumber = pWritten.Get(reinterpret_cast<uintptr_t>(pElement), &lIndex);
    return lIndex < 0 ? -1 : static_cast<int>(lNumber);
}

// The parameter type matters: passing a derived element converts it to Element const* before the
// cast to an integer, so the key equals the one WrittenNumber builds from the pointer a layer
// returns. Casting a derived pointer directly could give a different key.
void NoteWritten(KSet& pWritten, Element const* pElement, int pNumber) {
    pWritten.Add(reinterpret_cast<uintptr_t>(pElement), static_cast<uintptr_t>(pNumber));
}

// The property handler of the node that carries the geometry; pStandIn for
// a geometry of no node of its own (a flipped copy of a node's surface).
KObject* NodeHandlerOf(KVynLayerContainer& pLayers, KVynNode* pStandIn) {
    // The container's own node takes precedence over pStandIn. With neither, the result is null,
    // which ConnectionPositions answers with an empty map, so index-to-direct entries are then
    // written as -1.
    KVynNode* lNode = pLayers.GetNode() ? pLayers.GetNode() : pStandIn;
    return lNode ? lNode->GetPropertyHandler() : nullptr;
}

// Position of each object among the handler's connections of the class,
// from one walk over them; a handler met twice keeps its last position.
std::unordered_map<KPlug const*, int> ConnectionPositions(KObject* pHandler, int pClassId) {
    std::unordered_map<KPlug const*, int> lPositions;
    if (!pHandler) return lPositions;
    // Only sources of the requested class advance the position. With sources material A, texture
    // T, material B, the material positions are A = 0 and B = 1; T does not shift B. If A were
    // connected again at the end, it would take position 2 and B would keep 1.
    int lPosition = 0;
    for (int i = 0; i < pHandler->GetSrcCount(); ++i) {
        KPlug* lSource = pHandler->GetSrc(i);
        if (!lSource || !lSource->Is(pClassId)) continue;
        lPositions[lSource] = lPosition++;
    }
    return lPositions;
}

// For every direct array entry of a material or texture element, the
// connection position of its object, -1 when it has none.
template <class Object>
std::vector<int> ConnectionTable(KObject* pHandler, KVynLayerElementTemplate<Object*> const& pElement, int pClassId) {
    // The connections are walked once here for the whole element, so each index entry later costs
    // a single table lookup. The table has one slot per direct entry; a null object, one without a
    // handler and one not connected to this node all leave their slot at -1.
    std::unordered_map<KPlug const*, int> const lPositions = ConnectionPositions(pHandler, pClassId);
    std::vector<int> lTable(static_cast<size_t>(pElement.directArray.GetCount()), -1);
    for (int i = 0; i < pElement.directArray.GetCount(); ++i) {
        Object* lObject = pElement.directArray[i];
        KPlug const* lPlug = lObject ? lObject->GetPropertyHandler() : nullptr;
        auto lFound = lPlug ? lPositions.find(lPlug) : lPositions.end();
        if (lFound != lPositions.end()) lTable[static_cast<size_t>(i)] = lFound->second;
    }
    return lTable;
}

// The value written for one index entry: the entry itself, but in
// index-to-direct mode the connection position of the object it names (-1
// for an entry naming no direct entry).
int MappedEntry(Element::EReferenceMode pReference, std::vector<int> const& pTable, int pEntry) {
    // Outside index-to-direct mode the entry passes through unchecked and the table is not
    // touched. For example, with direct entries {B, A} connected as A = 0 and B = 1, the table is
    // {1, 0}; the entries 0, 1, -1 and 5 then become 1, 0, -1 and -1.
    if (pReference != Element::kIndexToDirect || pEntry == -1) return pEntry;
    return pEntry >= 0 && static_cast<size_t>(pEntry) < pTable.size() ? pTable[static_cast<size_t>(pEntry)] : -1;
}

template <class Object>
void WriteMappedEntries(IVynObject& pFile, char const* pName, KObject* pHandler,
                        KVynLayerElementTemplate<Object*> const& pElement, int pClassId) {
    std::vector<int> lTable;
    // In the other modes the table stays empty, which is fine because MappedEntry returns before
    // reading it.
    if (pElement.referenceMode == Element::kIndexToDirect) lTable = ConnectionTable(pHandler, pElement, pClassId);
    pFile.FieldWriteBegin(pName);
    {
        // The inner scope ends the run before the field is closed, so anything the run still does
        // on destruction falls inside the field. The same pattern is used for normals, colors and
        // UVs.
        KVynValueRun<int> lRun(pFile);
        for (int i = 0; i < pElement.indexArray.GetCount() && lRun.Good(); ++i)
            lRun.Add(MappedEntry(pElement.referenceMode, lTable, pElement.indexArray[i]));
    }
    pFile.FieldWriteEnd();
}

template <class Object>
int MapOneEntry(KObject* pHandler, void* pElement, int pEntry, int pClassId) {
    // Looks up a single entry, always as an index into the direct array, whatever the element's
    // reference mode. The cast from void* adjusts and checks nothing, so pElement must have been
    // made from a pointer to exactly KVynLayerElementTemplate<Object*>. Each call that gets as far
    // as the lookup walks all the connections again; for whole arrays ConnectionTable does that
    // walk once.
    if (!pElement || pEntry < 0) return -1;
    auto const& lElement = *static_cast<KVynLayerElementTemplate<Object*> const*>(pElement);
    if (pEntry >= lElement.directArray.GetCount()) return -1;
    Object* lObject = lElement.directArray[pEntry];
    KPlug const* lPlug = lObject ? lObject->GetPropertyHandler() : nullptr;
    if (!lPlug) return -1;
    std::unordered_map<KPlug const*, int> const lPositions = ConnectionPositions(pHandler, pClassId);
    auto lFound = lPositions.find(lPlug);
    return lFound == lPositions.end() ? -1 : lFound->second;
}

}  // namespace

bool KVynWriterVynCommon::WriteKVynLayerElementNormals(KVynLayerContainer& pLayers, KSet& pWritten) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    // Normals follow the points through the pivot: turned by its rotation.
    KVynGeometry* lGeometry = dynamic_cast<KVynGeometry*>(&pLayers);
    // A container that is not a KVynGeometry has no pivot to take over, so it gets the default
    // transform.
    KVynPivotTransform const lPivot = lGeometry ? KVynPivotTransform(*lGeometry) : KVynPivotTransform();
    int lNumber = 0;
    int const lLayers = pLayers.GetLayerCount(Element::kNormalsElement);
    for (int l = 0; l < lLayers; ++l) {
        KVynLayer* lLayer = pLayers.GetLayer(l, Element::kNormalsElement);
        KVynLayerElementNormal const* lNormals = lLayer ? lLayer->GetNormals() : nullptr;
        if (!lNormals) continue;
        // The number has to be noted before the head is written, because the head's argument
        // increments it. The first element is noted as 0 and written as 0, leaving 1 for the next;
        // in the other order the layers would refer to the wrong element.
        NoteWritten(pWritten, lNormals, lNumber);
        // The reader keeps no index array for normals: an indexed element
        // goes expanded through its index, as a direct one.
        WriteElementHead(lFile, kNormalWord, lNumber++, lNormals->mappingMode, Element::kDirect);
        // Any mode other than kDirect is read through the index array, kIndex included.
        bool const lDirect = lNormals->referenceMode == Element::kDirect;
        int const lCount = lDirect ? lNormals->directArray.GetCount() : lNormals->indexArray.GetCount();
        int const lValues = lNormals->directArray.GetCount();
        lFile.FieldWriteBegin("Normals");
        {
            KVynValueRun<double> lRun(lFile);
            KVynVector4 const lNone;
            double lXYZ[3];
            for (int i = 0; i < lCount && lRun.Good(); ++i) {
                int const lAt = lDirect ? i : lNormals->indexArray[i];
                // An index outside the direct array yields a default-constructed vector instead of
                // being skipped, so later normals keep their places. With three normals and the
                // index {2, 0, 7}, the output is normal 2, normal 0 and then lNone, each passed
                // through the pivot.
                lPivot.Normal(lAt >= 0 && lAt < lValues ? lNormals->directArray[lAt] : lNone, lXYZ);
                lRun.Add(lXYZ, 3);
            }
        }
        lFile.FieldWriteEnd();
        WriteElementEnd(lFile);
    }
    return true;
}

bool KVynWriterVynCommon::WriteKVynLayerElementMaterials(KVynLayerContainer& pLayers, KSet& pWritten) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    // Connections are counted on the node, not on the geometry. A flipped copy without a node of
    // its own relies on mFlippedSurfaceNode being set by then.
    KObject* lHandler = NodeHandlerOf(pLayers, mFlippedSurfaceNode);
    int lNumber = 0;
    int const lLayers = pLayers.GetLayerCount(Element::kMaterialsElement);
    for (int l = 0; l < lLayers; ++l) {
        KVynLayer* lLayer = pLayers.GetLayer(l, Element::kMaterialsElement);
        KVynLayerElementMaterial const* lMaterials = lLayer ? lLayer->GetMaterials() : nullptr;
        // Direct materials have no index array to write.
        if (!lMaterials || lMaterials->referenceMode == Element::kDirect) continue;
        // Numbers follow the elements written, not the layer index l. If three layers hold an
        // indexed, a direct and another indexed element, the two written get 0 and 1, and the
        // direct one is never noted.
        NoteWritten(pWritten, lMaterials, lNumber);
        WriteElementHead(lFile, kMaterialWord, lNumber++, lMaterials->mappingMode, lMaterials->referenceMode);
        WriteMappedEntries(lFile, "Materials", lHandler, *lMaterials, KVynMaterial::GetClassID());
        WriteElementEnd(lFile);
    }
    return true;
}

bool KVynWriterVynCommon::WriteKVynLayerElementTextures(KVynLayerContainer& pLayers, KSet& pWritten) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    KObject* lHandler = NodeHandlerOf(pLayers, mFlippedSurfaceNode);
    int lNumber = 0;
    int const lLayers = pLayers.GetLayerCount(Element::kTexturesElement);
    for (int l = 0; l < lLayers; ++l) {
        KVynLayer* lLayer = pLayers.GetLayer(l, Element::kTexturesElement);
        KVynLayerElementTexture const* lTextures = lLayer ? lLayer->GetTextures() : nullptr;
        // The reader keeps only elements that name a texture.
        if (!lTextures || lTextures->referenceMode == Element::kDirect || lTextures->indexArray.GetCount() == 0)
            continue;
        NoteWritten(pWritten, lTextures, lNumber);
        WriteElementHead(lFile, kTextureWord, lNumber++, lTextures->mappingMode, lTextures->referenceMode);
        WriteTextField(lFile, "BlendMode", GetBlendModeToken(lTextures->blendMode));
        WriteDoubleField(lFile, "TextureAlpha", lTextures->alpha);
        // Positions count texture connections alone, so materials connected to the same node do
        // not affect them. In kIndex mode the stored ids are written as they are.
        WriteMappedEntries(lFile, "TextureId", lHandler, *lTextures, KVynTexture::GetClassID());
        WriteElementEnd(lFile);
    }
    return true;
}

bool KVynWriterVynCommon::WriteKVynLayerElementPolygonGroups(KVynLayerContainer& pLayers, KSet& pWritten) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    int lNumber = 0;
    int const lLayers = pLayers.GetLayerCount(Element::kPolygonGroupsElement);
    for (int l = 0; l < lLayers; ++l) {
        KVynLayer* lLayer = pLayers.GetLayer(l, Element::kPolygonGroupsElement);
        KVynLayerElementPolygonGroup const* lGroups = lLayer ? lLayer->GetPolygonGroups() : nullptr;
        // The index array is all that is written for this kind, so a direct element would have
        // nothing to give. In index-to-direct mode the direct array is not written either.
        if (!lGroups || lGroups->referenceMode == Element::kDirect) continue;
        NoteWritten(pWritten, lGroups, lNumber);
        WriteElementHead(lFile, kPolygonGroupWord, lNumber++, lGroups->mappingMode, lGroups->referenceMode);
        WriteIntArray(lFile, "PolygonGroup", lGroups->indexArray);
        WriteElementEnd(lFile);
    }
    return true;
}

bool KVynWriterVynCommon::WriteKVynLayerElementVertexColors(KVynLayerContainer& pLayers, KSet& pWritten) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    int lNumber = 0;
    int const lLayers = pLayers.GetLayerCount(Element::kVertexColorsElement);
    for (int l = 0; l < lLayers; ++l) {
        KVynLayer* lLayer = pLayers.GetLayer(l, Element::kVertexColorsElement);
        KVynLayerElementVertexColor const* lColors = lLayer ? lLayer->GetVertexColors() : nullptr;
        // The test is the reverse of the one for materials and groups: the colors come from the
        // direct array, so the mode that is left out here is kIndex.
        if (!lColors || lColors->referenceMode == Element::kIndex) continue;
        NoteWritten(pWritten, lColors, lNumber);
        WriteElementHead(lFile, kColorWord, lNumber++, lColors->mappingMode, lColors->referenceMode);
        lFile.FieldWriteBegin("Colors");
        {
            KVynValueRun<double> lRun(lFile);
            for (int i = 0; i < lColors->directArray.GetCount() && lRun.Good(); ++i) {
                KVynColor const& lColor = lColors->directArray[i];
                double const lRGBA[4] = {lColor.mRed, lColor.mGreen, lColor.mBlue, lColor.mAlpha};
                lRun.Add(lRGBA, 4);
            }
        }
        lFile.FieldWriteEnd();
        // Unlike normals, indexed colors are not expanded: the direct values go out once, followed
        // by the index that refers to them. A direct element has no index field.
        if (lColors->referenceMode == Element::kIndexToDirect) WriteIntArray(lFile, "ColorIndex", lColors->indexArray);
        WriteElementEnd(lFile);
    }
    return true;
}

bool KVynWriterVynCommon::WriteKVynLayerElementUVs(KVynLayerContainer& pLayers, KSet& pWritten) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    int lNumber = 0;
    int const lLayers = pLayers.GetLayerCount(Element::kUVsElement);
    for (int l = 0; l < lLayers; ++l) {
        KVynLayer* lLayer = pLayers.GetLayer(l, Element::kUVsElement);
        KVynLayerElementUV const* lUVs = lLayer ? lLayer->GetUVs() : nullptr;
        if (!lUVs || lUVs->referenceMode == Element::kIndex) continue;
        NoteWritten(pWritten, lUVs, lNumber);
        WriteElementHead(lFile, kUVWord, lNumber++, lUVs->mappingMode, lUVs->referenceMode);
        lFile.FieldWriteBegin("UV");
        {
            KVynValueRun<double> lRun(lFile);
            // Good() is tested between pairs, so the loop itself never stops after a U without
            // adding its V. A run that fails ends the values early, but the field and block are
            // still closed and the method still returns true.
            for (int i = 0; i < lUVs->directArray.GetCount() && lRun.Good(); ++i) {
                lRun.Add(lUVs->directArray[i][0]);
                lRun.Add(lUVs->directArray[i][1]);
            }
        }
        lFile.FieldWriteEnd();
        if (lUVs->referenceMode == Element::kIndexToDirect) WriteIntArray(lFile, "UVIndex", lUVs->indexArray);
        WriteElementEnd(lFile);
    }
    return true;
}

bool KVynWriterVynCommon::WriteKVynLayers(KVynLayerContainer& pLayers, KSet& pWritten) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    struct Kind {
        char const* mWord;
        Element::ELayerElementType mType;
    };
    // The order of this table is the order of the entries within each layer block. A kind added
    // here appears only if its writer also notes its elements in pWritten.
    static Kind const kKinds[] = {{kNormalWord, Element::kNormalsElement},
                                  {kMaterialWord, Element::kMaterialsElement},
                                  {kTextureWord, Element::kTexturesElement},
                                  {kPolygonGroupWord, Element::kPolygonGroupsElement},
                                  {kUVWord, Element::kUVsElement},
                                  {kColorWord, Element::kVertexColorsElement}};
    int lNumber = 0;
    for (int l = 0; l < pLayers.GetLayerCount(); ++l) {
        KVynLayer* lLayer = pLayers.GetLayer(l);
        if (!lLayer) continue;
        bool lAny = false;
        // This asks whether the layer holds an element of a listed kind, not whether one was
        // written. A layer whose only element is a direct material still gets a block and a
        // number, containing the version and no entries.
        for (Kind const& lKind : kKinds) lAny = lAny || lLayer->HasElement(lKind.mType);
        if (!lAny) continue;
        lFile.FieldWriteBegin("Layer");
        lFile.FieldWriteI(lNumber++);
        {
            KVynWriteBlock lBlock(lFile);
            WriteIntField(lFile, "Version", kLayerVersion);
            for (Kind const& lKind : kKinds) {
                // The number counts within its kind, so entries of one layer may differ: the first
                // normals and the second materials written give 0 and 1. A kind the layer lacks
                // gives a null element and so -1, like one that was left out.
                int const lTyped = WrittenNumber(pWritten, lLayer->GetLayerElementOfType(lKind.mType));
                if (lTyped < 0) continue;
                lFile.FieldWriteBegin("LayerElement");
                {
                    KVynWriteBlock lEntry(lFile);
                    WriteTextField(lFile, "Type", lKind.mWord);
                    WriteIntField(lFile, "TypedIndex", lTyped);
                }
                lFile.FieldWriteEnd();
            }
        }
        lFile.FieldWriteEnd();
    }
    return true;
}

// pElement has to point to a material element, as the void* hides a mismatch from the compiler.
// The result is -1 for a null element, an entry out of range or a material not connected to
// pHandler.
int KVynWriterVynCommon::MapLayeredMaterialIndexToConnectionIndex(KObject* pHandler, void* pElement, int pEntry) {
    return MapOneEntry<KVynMaterial>(pHandler, pElement, pEntry, KVynMaterial::GetClassID());
}

// The same lookup for a texture element, counted among the texture connections of pHandler.
int KVynWriterVynCommon::MapLayeredTextureIndexToConnectionIndex(KObject* pHandler, void* pElement, int pEntry) {
    return MapOneEntry<KVynTexture>(pHandler, pElement, pEntry, KVynTexture::GetClassID());
}

}  // namespace vynsdk_400
