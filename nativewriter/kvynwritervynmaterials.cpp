// Textures and materials of both layouts, and the version-5 geometry layers
// that tie the textures of every layer past the first to their polygons and
// UVs.
//
// Version 6 writes each texture and material once, as an object of the
// "Objects" section; version 5 writes them inline in the "Model" block of
// every geometry that uses them, and its reader numbers the texture blocks
// of one model in the order they come, over all layers. A "TextureId" of a
// later layer therefore counts the blocks of the layers before it.
//
// Writing reads the scene only: a UV element the layout cannot express is
// written as no mapping without being changed.
#include <cstdint>
#include <vector>

#include "attributes/kvyncolor.h"
#include "attributes/kvynentity.h"
#include "attributes/kvyngeometry.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "kernel/math/kvynvector2.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/vyn/kvynfieldwriters.h"
#include "kernel/vyn/kvynwriteblock.h"
#include "nativeio/ivynobject.h"
#include "nativewriter/kvynanimatedchannels.h"
#include "nativewriter/kvynvaluerun.h"
#include "nativewriter/kvynwritervyncommon.h"
#include "object/kproperty.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynscene.h"

namespace vynsdk_400 {

namespace {

// Shared by both layouts, whereas the material version below differs between version 5 and version
// 6.
const int kTextureVersion = 202;
const int kMaterialVersion6 = 101;
const int kMaterialVersion5 = 100;
const double kShininessPercent = 100.0;

// A source without a case of its own falls through to "None", so the field gets a word whatever
// value the texture holds.
char const* AlphaSourceWord(int pSource) {
    switch (pSource) {
        case KVynTexture::eRGBIntensity: return "RGB_Intensity";
        case KVynTexture::eBlack: return "Alpha_Black";
        default: return "None";
    }
}

// The table is indexed by the enum's numeric value, so its order has to follow the enum: 2 gives
// "Spherical". A value added to the enum needs its word at the same position and a larger bound in
// the check below.
char const* MappingTypeWord(int pType) {
    static char const* const kWords[] = {"None", "Planar", "Spherical", "Cylindrical",
                                         "Box",  "Face",   "UV",        "Environment"};
    // The range check comes before the table access; -1 or 8 gives "UV" instead of reading past
    // the table.
    return pType >= 0 && pType < 8 ? kWords[pType] : "UV";
}

// X has no case: it shares the default with any value that is neither Y nor Z.
char const* PlanarNormalWord(int pNormal) {
    switch (pNormal) {
        case KVynTexture::ePlanarNormalY: return "Y";
        case KVynTexture::ePlanarNormalZ: return "Z";
        default: return "X";
    }
}

// Indexed by enum value like MappingTypeWord, but a value outside 0 to 5 falls back to the first
// word, "Standard".
char const* TextureUseWord(int pUse) {
    static char const* const kWords[] = {"Standard",           "ShadowMap",          "LightMap",
                                         "SphericalReflexionMap", "SphereReflexionMap", "BumpNormalMap"};
    return pUse >= 0 && pUse < 6 ? kWords[pUse] : "Standard";
}

// Callers pass the first two components of a longer vector here, as version 5 does for a texture's
// translation and scaling, so the third never reaches the file.
void WriteTwoDoubles(IVynObject& pFile, char const* pName, double pA, double pB) {
    double const lValues[2] = {pA, pB};
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteDn(lValues, 2);
    pFile.FieldWriteEnd();
}

void WriteRGB(IVynObject& pFile, char const* pName, KVynColor const& pColor) {
    double const lValues[3] = {pColor.mRed, pColor.mGreen, pColor.mBlue};
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteDn(lValues, 3);
    pFile.FieldWriteEnd();
}

void WriteCropping(IVynObject& pFile, KVynTexture& pTexture) {
    // The order is left, right, top, bottom, and the values carry no labels in the file, so
    // reordering them would silently change their meaning.
    int const lValues[4] = {pTexture.GetCroppingLeft(), pTexture.GetCroppingRight(), pTexture.GetCroppingTop(),
                            pTexture.GetCroppingBottom()};
    pFile.FieldWriteBegin("Cropping");
    pFile.FieldWriteIn(lValues, 4);
    pFile.FieldWriteEnd();
}

// Called in the version-6 branches only, where the object's own property list is written in place
// of the colours, transforms and factors that version 5 spells out field by field.
void WritePropertyList(IVynObject& pFile, KVynObject& pObject) {
    KArrayTemplate<KProperty*> lList(16);
    pObject.FillPropertyList(&lList);
    pFile.FieldWritePropertiesList(lList);
}

// "AnimatedProperty", then "Animated", both listing the same words; nothing
// when there is none.
void WriteAnimatedLists(IVynObject& pFile, std::vector<char const*> const& pWords) {
    // An empty list writes neither field, rather than two fields without values.
    if (pWords.empty()) return;
    // With "Translation" and "Alpha" set, the file gets both words under "AnimatedProperty" and
    // then the same two again under "Animated".
    for (char const* lField : {"AnimatedProperty", "Animated"}) {
        pFile.FieldWriteBegin(lField);
        for (char const* lWord : pWords) pFile.FieldWriteC(lWord);
        pFile.FieldWriteEnd();
    }
}

// The animated lists of a texture or material that has a record in its
// channel table: the flags set, in the file's order.
std::vector<char const*> AnimatedTextureWords(KVynTextureChannels const* pRecord) {
    std::vector<char const*> lWords;
    // No record means nothing is animated: the empty list makes WriteAnimatedLists write nothing.
    if (!pRecord) return lWords;
    if (pRecord->mTranslation) lWords.push_back("Translation");
    if (pRecord->mRotation) lWords.push_back("Rotation");
    if (pRecord->mScaling) lWords.push_back("Scaling");
    if (pRecord->mAlpha) lWords.push_back("Alpha");
    return lWords;
}

// The order here is the file's order for the animated words and starts with Emissive, unlike the
// colour fields of WriteKVynMaterial, which start with Ambient. The two are independent of each
// other.
std::vector<char const*> AnimatedMaterialWords(KVynMaterialChannels const* pRecord) {
    std::vector<char const*> lWords;
    if (!pRecord) return lWords;
    if (pRecord->mEmissive) lWords.push_back("Emissive");
    if (pRecord->mAmbient) lWords.push_back("Ambient");
    if (pRecord->mDiffuse) lWords.push_back("Diffuse");
    if (pRecord->mSpecular) lWords.push_back("Specular");
    if (pRecord->mOpacity) lWords.push_back("Opacity");
    if (pRecord->mReflectivity) lWords.push_back("Reflectivity");
    if (pRecord->mShininess) lWords.push_back("Shininess");
    return lWords;
}

// The texture blocks the geometry base writes for one layer: one per
// texture the layer names, null entries left out.
int TextureBlockCount(KVynLayerContainer& pGeometry, int pLayer) {
    // A missing layer, or one without a texture element, counts as zero blocks, so
    // WriteKVynGeometryLayer can call this for every layer without checking first.
    KVynLayer* lLayer = pGeometry.GetLayer(pLayer);
    KVynLayerElementTexture* lElement = lLayer ? lLayer->GetTextures() : nullptr;
    if (!lElement) return 0;
    int const lCount = pGeometry.GetTextureCount(static_cast<unsigned int>(pLayer));
    int lBlocks = 0;
    // In any reference mode but kIndex the textures are looked up in the element's own direct
    // array; with kIndex they are resolved through the geometry.
    if (lElement->referenceMode != KVynLayerElement::kIndex) {
        // Bounded by both counts so that the direct array is not read past its end. An array of A,
        // null, B counts 2. This must agree with the numbering in WriteKVynGeometryTextureLayer,
        // or the ids of all later layers shift.
        for (int j = 0; j < lCount && j < lElement->directArray.GetCount(); ++j)
            if (lElement->directArray[j]) ++lBlocks;
        return lBlocks;
    }
    for (int j = 0; j < lCount; ++j)
        if (pGeometry.GetTexture(j, static_cast<unsigned int>(pLayer))) ++lBlocks;
    return lBlocks;
}

// Index entries, each outside [0, pCount) written as pInvalid, else as
// pMap[entry] (or the entry itself without a map).
void WriteIndexRun(IVynObject& pFile, char const* pName, KArrayTemplate<int> const& pIndexes, int pCount,
                   std::vector<int> const* pMap, int pInvalid) {
    pFile.FieldWriteBegin(pName);
    {
        // The inner scope destroys the run before FieldWriteEnd, so the run is finished while its
        // field is still open.
        KVynValueRun<int> lRun(pFile);
        for (int i = 0; i < pIndexes.GetCount() && lRun.Good(); ++i) {
            int const lEntry = pIndexes[i];
            // The check guards the map lookup below, so a map must hold at least pCount entries.
            // With pCount 4, entries 0 to 3 pass, while -1 and 4 are written as pInvalid.
            bool const lValid = lEntry >= 0 && lEntry < pCount;
            lRun.Add(!lValid ? pInvalid : (pMap ? (*pMap)[static_cast<size_t>(lEntry)] : lEntry));
        }
    }
    pFile.FieldWriteEnd();
}

void WriteUVRun(IVynObject& pFile, KArrayTemplate<KVynVector2> const& pUVs) {
    pFile.FieldWriteBegin("UV");
    {
        KVynValueRun<double> lRun(pFile);
        // Each UV adds two values, u then v, so 3 UVs give 6 numbers although "UVCount" says 3.
        // The loop stops early once the run reports a failure.
        for (int i = 0; i < pUVs.GetCount() && lRun.Good(); ++i) {
            lRun.Add(pUVs[i][0]);
            lRun.Add(pUVs[i][1]);
        }
    }
    pFile.FieldWriteEnd();
}

// The UV mapping the version-5 layer can hold for the element: its own when
// the counts fit the geometry, else none. The element is not changed.
KVynLayerElement::EMappingMode WritableUVMapping(KVynGeometry& pGeometry, KVynMesh* pMesh,
                                                 KVynLayerElementUV const& pUVs) {
    KVynLayerElement::EMappingMode const lMapping = pUVs.mappingMode;
    KVynLayerElement::EReferenceMode const lReference = pUVs.referenceMode;
    // Only direct and index-to-direct references have a UVMode in WriteKVynGeometryTextureLayer;
    // any other is treated as no mapping.
    if (lReference != KVynLayerElement::kDirect && lReference != KVynLayerElement::kIndexToDirect)
        return KVynLayerElement::kNoMappingInformation;
    // What must match the geometry is the number of mapped places. For an indexed element that is
    // the index count, since several indexes may share one UV and the direct array can be shorter.
    int const lValues = lReference == KVynLayerElement::kIndexToDirect ? pUVs.indexArray.GetCount()
                                                                        : pUVs.directArray.GetCount();
    // For a cube of 8 control points and 6 quads, a by-vertex element needs exactly 8 values and a
    // by-polygon-vertex one exactly 24. With 23 the element is written as no mapping.
    if (lMapping == KVynLayerElement::kByVertice && lValues == pGeometry.GetControlPointsCount()) return lMapping;
    // pMesh is null for a geometry that is not a mesh, which has no polygon vertices to compare
    // with and so falls through to no mapping.
    if (lMapping == KVynLayerElement::kByPolygonVertex && pMesh && lValues == pMesh->GetPolygonVertexCount())
        return lMapping;
    return KVynLayerElement::kNoMappingInformation;
}

}  // namespace

// ---------------------------------------------------------------------------
// Version 6: the objects

bool KVynWriterVynCommon::WriteTextures(KVynScene& pScene) {
    KVynEntity* lEntity = pScene.GetEntity();
    // Having no file or no entity counts as nothing to write, not as a failure.
    if (!mObject || !lEntity) return true;
    for (int i = 0; i < lEntity->GetTextureCount(); ++i) {
        // An error id of -1 means no error so far. The loop stops at the first failure, yet the
        // method still returns true: callers learn of it from the file's error id, not from the
        // result.
        if (mObject->GetLastErrorID() != -1) break;
        if (KVynTexture* lTexture = lEntity->GetTexture(i)) WriteKVynTexture(*lTexture);
    }
    return true;
}

bool KVynWriterVynCommon::WriteMaterials(KVynScene& pScene) {
    KVynEntity* lEntity = pScene.GetEntity();
    if (!mObject || !lEntity) return true;
    IVynObject& lFile = *mObject;
    for (int i = 0; i < lEntity->GetMaterialCount(); ++i) {
        if (lFile.GetLastErrorID() != -1) break;
        KVynMaterial* lMaterial = lEntity->GetMaterial(i);
        if (!lMaterial) continue;
        // In version 5 WriteKVynMaterial opens and closes the "Material" field and sets the object
        // name itself; wrapping it here as well would nest one material in another.
        if (Is5()) {
            WriteKVynMaterial(*lMaterial);
            continue;
        }
        // Copied before SetCurrentObjectName replaces the name, so that it can be put back after
        // the material.
        KString const lOuterName(GetCurrentObjectName());
        SetCurrentObjectName(lMaterial->GetName());
        lFile.FieldWriteBegin("Material");
        lFile.FieldWriteC(lMaterial->GetName());
        lFile.FieldWriteC(lMaterial->GetTypeName().ToChars());
        {
            // The block has to end before FieldWriteEnd closes the field that holds it, hence the
            // scope.
            KVynWriteBlock lBlock(lFile);
            WriteKVynMaterial(*lMaterial);
        }
        lFile.FieldWriteEnd();
        // The outer name comes back only if all went well; after an error the current name still
        // points at the material being written.
        if (lFile.GetLastErrorID() == -1) SetCurrentObjectName(lOuterName.ToChars());
    }
    return true;
}

// ---------------------------------------------------------------------------
// One texture, one material

bool KVynWriterVynCommon::WriteKVynTexture(KVynTexture& pTexture) {
    // False means only that there is no file to write to; a token error is left in the file's
    // error id and the result stays true.
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    // Nothing more reaches the file, and the error keeps the name of the
    // object that caused it.
    if (lFile.GetLastErrorID() != -1) return true;
    KString const lOuterName(GetCurrentObjectName());
    SetCurrentObjectName(pTexture.GetName());
    lFile.FieldWriteBegin("Texture");
    lFile.FieldWriteC(pTexture.GetName());
    // The type name follows the name in version 6 only; a version-5 texture block is headed by the
    // name alone.
    if (Is6()) lFile.FieldWriteC(pTexture.GetTypeName().ToChars());
    {
        KVynWriteBlock lBlock(lFile);
        WriteTextField(lFile, "Type", pTexture.GetTextureType().ToChars());
        WriteIntField(lFile, "Version", kTextureVersion);
        WriteTextField(lFile, "TextureName", pTexture.GetName());
        KVynVector2 const& lUVTranslation = pTexture.GetUVTranslation();
        KVynVector2 const& lUVScaling = pTexture.GetUVScaling();
        // Version 6 leaves the transform, alpha, mapping, wrap and blend settings out of the
        // explicit fields and writes the property list instead; version 5 has no such list here,
        // so its branch writes them one at a time.
        if (Is6()) {
            WritePropertyList(lFile, pTexture);
            WriteTextField(lFile, "Media", pTexture.GetMediaName());
            WriteTextField(lFile, "FileName", pTexture.GetFileName());
            WriteTextField(lFile, "RelativeFilename", pTexture.GetRelativeFileName());
            WriteTwoDoubles(lFile, "ModelUVTranslation", lUVTranslation[0], lUVTranslation[1]);
            WriteTwoDoubles(lFile, "ModelUVScaling", lUVScaling[0], lUVScaling[1]);
            WriteTextField(lFile, "Texture_Alpha_Source", AlphaSourceWord(pTexture.GetAlphaSource()));
            WriteCropping(lFile, pTexture);
        } else {
            // Filled by the getters with the default values, not animated ones. Only x and y of
            // translation and scaling are written, but all three angles of the rotation.
            KVynVector4 lT, lR, lS;
            pTexture.GetDefaultT(lT);
            pTexture.GetDefaultR(lR);
            pTexture.GetDefaultS(lS);
            WriteTextField(lFile, "Media", pTexture.GetMediaName());
            WriteTwoDoubles(lFile, "Translation", lT[0], lT[1]);
            WriteTwoDoubles(lFile, "Scaling", lS[0], lS[1]);
            WriteTwoDoubles(lFile, "ModelUVTranslation", lUVTranslation[0], lUVTranslation[1]);
            WriteTwoDoubles(lFile, "ModelUVScaling", lUVScaling[0], lUVScaling[1]);
            WriteXYZField(lFile, "Rotation", lR);
            WriteDoubleField(lFile, "TextureAlpha", pTexture.GetDefaultAlpha());
            WriteTextField(lFile, "Texture_Alpha_Source", AlphaSourceWord(pTexture.GetAlphaSource()));
            WriteCropping(lFile, pTexture);
            WriteTextField(lFile, "Texture_Mapping_Type", MappingTypeWord(pTexture.GetMappingType()));
            WriteTextField(lFile, "Texture_Planar_Mapping_Normal", PlanarNormalWord(pTexture.GetPlanarMappingNormal()));
            WriteIntField(lFile, "SwapUV", pTexture.GetSwapUV() ? 1 : 0);
            // Material use, wrap and blend modes go out as the raw enum numbers, unlike the
            // settings written as words around them, so renumbering those enums would change the
            // file.
            WriteIntField(lFile, "MaterialMode", pTexture.GetMaterialUse());
            WriteTextField(lFile, "TextureUse", TextureUseWord(pTexture.GetTextureUse()));
            WriteIntField(lFile, "WrapU", pTexture.GetWrapModeU());
            WriteIntField(lFile, "WrapV", pTexture.GetWrapModeV());
            WriteIntField(lFile, "BlendMode", pTexture.GetBlendMode());
        }
        // The record is found by the texture's address in mTextureChannels, so that table must be
        // filled before the texture is written; without a record no animated list appears.
        WriteAnimatedLists(lFile, AnimatedTextureWords(KVynFindTextureChannels(mTextureChannels, &pTexture)));
    }
    lFile.FieldWriteEnd();
    if (lFile.GetLastErrorID() == -1) SetCurrentObjectName(lOuterName.ToChars());
    return true;
}

// The contract depends on the layout: version 6 writes only fields into a block the caller has
// opened, as WriteMaterials does, while version 5 writes the complete "Material" field.
bool KVynWriterVynCommon::WriteKVynMaterial(KVynMaterial& pMaterial) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    // The shading model is written in lower case in both layouts, so "Phong" becomes "phong".
    KString const lShading = KString(pMaterial.GetShadingModel()).Lower();
    if (Is6()) {
        // The fields only: the caller opens and closes the block.
        WriteIntField(lFile, "Version", kMaterialVersion6);
        WriteTextField(lFile, "ShadingModel", lShading.ToChars());
        WriteIntField(lFile, "MultiLayer", pMaterial.GetMultiLayer() ? 1 : 0);
        WritePropertyList(lFile, pMaterial);
        return true;
    }
    if (lFile.GetLastErrorID() != -1) return true;
    KString const lOuterName(GetCurrentObjectName());
    SetCurrentObjectName(pMaterial.GetName());
    lFile.FieldWriteBegin("Material");
    lFile.FieldWriteC(pMaterial.GetName());
    {
        KVynWriteBlock lBlock(lFile);
        // One scratch colour serves all four getters; each result is written before the next call
        // can overwrite it.
        KVynColor lColor;
        WriteIntField(lFile, "Version", kMaterialVersion5);
        WriteTextField(lFile, "ShadingModel", lShading.ToChars());
        WriteRGB(lFile, "Ambient", pMaterial.GetDefaultAmbientColor(lColor));
        WriteRGB(lFile, "Diffuse", pMaterial.GetDefaultDiffuseColor(lColor));
        WriteRGB(lFile, "Specular", pMaterial.GetDefaultSpecularColor(lColor));
        WriteRGB(lFile, "Emissive", pMaterial.GetDefaultEmissiveColor(lColor));
        // Version 5 holds shininess as a percentage, so 0.2 is written as 20; opacity and
        // reflectivity are written unscaled.
        WriteDoubleField(lFile, "Shininess", pMaterial.GetDefaultShininess() * kShininessPercent);
        WriteDoubleField(lFile, "Alpha", pMaterial.GetDefaultOpacity());
        WriteDoubleField(lFile, "Reflectivity", pMaterial.GetDefaultReflectivity());
        WriteAnimatedLists(lFile, AnimatedMaterialWords(KVynFindMaterialChannels(mMaterialChannels, &pMaterial)));
    }
    lFile.FieldWriteEnd();
    if (lFile.GetLastErrorID() == -1) SetCurrentObjectName(lOuterName.ToChars());
    return true;
}

// ---------------------------------------------------------------------------
// Version 5: the texture layers past the first

bool KVynWriterVynCommon::WriteKVynGeometryLayer(KVynGeometry& pGeometry) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    // A mesh's first textured layer travels in its own fields.
    int const lStart = pGeometry.GetAttributeType() == KVynNodeAttribute::eMesh ? 1 : 0;
    bool lAll = true;
    // Counts textured layers only, while i counts all layers and lOffset counts texture blocks.
    // Take a mesh whose layer 0 has 2 textures, layer 1 none and layer 2 some: at i = 2 the number
    // is 1, the offset 2 and the "LayerIndex" written 0.
    int lNumber = 0;
    int lOffset = 0;
    // One pass over the layers: each textured one learns its number and the
    // texture blocks before it without a walk of its own.
    for (int i = 0; i < pGeometry.GetLayerCount(); ++i) {
        KVynLayer* lLayer = pGeometry.GetLayer(i);
        if (lLayer && lLayer->HasElement(KVynLayerElement::kTexturesElement)) {
            if (lNumber >= lStart) {
                // Leaving on a file error does not clear lAll: the result reports refused layers,
                // not write errors.
                if (lFile.GetLastErrorID() != -1) break;
                // These four members hand the position just found to
                // WriteKVynGeometryTextureLayer, which uses them only if both geometry and number
                // match.
                mTextureLayerGeometry = &pGeometry;
                mTextureLayerNumber = lNumber;
                mTextureLayerIndex = i;
                mTextureLayerOffset = lOffset;
                lFile.FieldWriteBegin("GeometryLayer");
                {
                    KVynWriteBlock lBlock(lFile);
                    WriteIntField(lFile, "LayerIndex", lNumber - lStart);
                    // A refused layer leaves a "GeometryLayer" block holding just its
                    // "LayerIndex"; the remaining layers are still written, and the final result
                    // is false.
                    if (!WriteKVynGeometryTextureLayer(pGeometry, lNumber)) lAll = false;
                }
                lFile.FieldWriteEnd();
                // Cleared at once so that a later direct call for this geometry works out its own
                // position instead of using an old one.
                mTextureLayerGeometry = nullptr;
            }
            ++lNumber;
        }
        // Runs for every layer, including a mesh's first one that is not written here, because its
        // blocks take numbers too. It comes after the write, as a layer's offset must not include
        // its own blocks.
        lOffset += TextureBlockCount(pGeometry, i);
    }
    mTextureLayerGeometry = nullptr;
    return lAll;
}

// pLayer is the layer's number among the textured layers, not its index in the geometry. Every
// refusal returns false before any field is written.
bool KVynWriterVynCommon::WriteKVynGeometryTextureLayer(KVynGeometry& pGeometry, int pLayer) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;

    int lIndex = -1;
    int lOffset = 0;
    if (mTextureLayerGeometry == &pGeometry && mTextureLayerNumber == pLayer) {
        lIndex = mTextureLayerIndex;
        lOffset = mTextureLayerOffset;
    } else {
        // A call from outside WriteKVynGeometryLayer finds the layer and sums the blocks before it
        // here, with the same result as the running offset.
        lIndex = pGeometry.GetLayerIndex(pLayer, KVynLayerElement::kTexturesElement);
        for (int i = 0; i < lIndex; ++i) lOffset += TextureBlockCount(pGeometry, i);
    }
    KVynLayer* lLayer = pGeometry.GetLayer(lIndex);
    KVynLayerElementTexture* lTextures = lLayer ? lLayer->GetTextures() : nullptr;
    if (!lTextures) return false;

    KVynMesh* lMesh = pGeometry.GetAttributeType() == KVynNodeAttribute::eMesh ? static_cast<KVynMesh*>(&pGeometry)
                                                                              : nullptr;
    KVynLayerElement::EMappingMode const lMapping = lTextures->mappingMode;
    int const lEntries = lTextures->indexArray.GetCount();
    bool lAccepted = false;
    // Only index-to-direct textures are accepted, and only with no mapping, with one mapping for
    // all (at most one entry), or with exactly one entry per polygon of a mesh. Any other mapping
    // leaves lAccepted false.
    if (lTextures->referenceMode == KVynLayerElement::kIndexToDirect) {
        if (lMapping == KVynLayerElement::kNoMappingInformation) lAccepted = true;
        if (lMapping == KVynLayerElement::kAllSame) lAccepted = lEntries <= 1;
        if (lMapping == KVynLayerElement::kByPolygon) lAccepted = lMesh && lEntries == lMesh->GetPolygonCount();
    }
    if (!lAccepted) return false;

    // The reader's number of each texture: its block among those of the
    // model, null entries having none.
    int const lCount = lTextures->directArray.GetCount();
    // With an offset of 3 and textures A, null, B this becomes 3, -1, 4: the null takes no number,
    // so B follows A directly.
    std::vector<int> lBlockOf(static_cast<size_t>(lCount), -1);
    int lBlock = lOffset;
    for (int j = 0; j < lCount; ++j)
        if (lTextures->directArray[j]) lBlockOf[static_cast<size_t>(j)] = lBlock++;
    // An entry naming no texture becomes the layer's first one.
    int const lInvalid = lBlock > lOffset ? lOffset : 0;
    for (int& lEntry : lBlockOf)
        if (lEntry < 0) lEntry = lInvalid;

    lFile.FieldWriteBegin("LayerTextureInfo");
    {
        KVynWriteBlock lInfo(lFile);
        WriteIntField(lFile, "TextureBlendMode", lTextures->blendMode);
        // By-polygon gives 6 and all-same gives 2; the check above has refused every other
        // mapping, so 0 can only mean no mapping.
        int const lMode = lMapping == KVynLayerElement::kByPolygon ? 6 : lMapping == KVynLayerElement::kAllSame ? 2 : 0;
        WriteIntField(lFile, "TextureMode", lMode);
        WriteIntField(lFile, "TextureIdCount", lEntries);
        // Writes one id per entry, replacing bad ones rather than dropping them, which keeps the
        // run as long as "TextureIdCount" announces.
        WriteIndexRun(lFile, "TextureId", lTextures->indexArray, lCount, &lBlockOf, lInvalid);

        KVynLayerElementUV* lUVs = lLayer->GetUVs();
        // A layer without a UV element gets no "UVMode" at all, while one whose element does not
        // fit gets "UVMode" 0 and no UV data.
        if (lUVs) {
            KVynLayerElement::EMappingMode const lUVMapping = WritableUVMapping(pGeometry, lMesh, *lUVs);
            bool const lIndexed = lUVs->referenceMode == KVynLayerElement::kIndexToDirect;
            // The indexed form is one above the direct one: 3 or 4 by vertex, 7 or 8 by polygon
            // vertex.
            int lUVMode = 0;
            if (lUVMapping == KVynLayerElement::kByVertice) lUVMode = lIndexed ? 4 : 3;
            if (lUVMapping == KVynLayerElement::kByPolygonVertex) lUVMode = lIndexed ? 8 : 7;
            WriteIntField(lFile, "UVMode", lUVMode);
            if (lUVMode != 0) {
                int const lUVCount = lUVs->directArray.GetCount();
                WriteIntField(lFile, "UVCount", lUVCount);
                WriteUVRun(lFile, lUVs->directArray);
                if (lIndexed) {
                    WriteIntField(lFile, "UVIdCount", lUVs->indexArray.GetCount());
                    // UV indexes need no renumbering, so there is no map. With 4 UVs an index of 5
                    // or -1 is written as 0, which keeps the number of ids equal to "UVIdCount".
                    WriteIndexRun(lFile, "UVId", lUVs->indexArray, lUVCount, nullptr, 0);
                }
            }
        }
    }
    lFile.FieldWriteEnd();
    return true;
}

}  // namespace vynsdk_400
