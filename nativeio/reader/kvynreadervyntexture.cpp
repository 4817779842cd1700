// Textures and materials of both layouts. The version-6 forms are object
// blocks of the "Objects" section; the version-5 forms are fields of a
// geometry's "Model" block, whose first value names the object.
#include <cstring>

#include "attributes/kvyncolor.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "kernel/math/kvynvector2.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "object/kproperty.h"
#include "scene/kvynpropertyhandler.h"

namespace vynsdk_400 {

namespace {

// Index of pWord in a table of exact words; 0 for a word outside it.
int WordIndex(char const* pWord, char const* const* pTable, int pCount) {
    // A null word gets the same answer as an unknown one, so callers can pass on whatever a field
    // read returned. The comparison is case-sensitive: "uv" doesn't match "UV" and yields 0.
    if (!pWord) return 0;
    for (int i = 0; i < pCount; ++i) {
        if (std::strcmp(pWord, pTable[i]) == 0) return i;
    }
    return 0;
}

// The position of a word is its meaning: the index found here is cast straight to the matching
// KVynTexture enum, so "Alpha_Black" becomes the value 2. Reordering a table or inserting a word
// changes what existing files load as, unless the enum changes with it. Entry 0 also serves as the
// fallback for unknown words.
char const* const kAlphaSources[] = {"None", "RGB_Intensity", "Alpha_Black"};
char const* const kMappingTypes[] = {"None", "Planar", "Spherical", "Cylindrical", "Box", "Face", "UV", "Environment"};
char const* const kPlanarNormals[] = {"X", "Y", "Z"};
char const* const kTextureUses[] = {"Standard",           "ShadowMap",          "LightMap",
                                    "SphericalReflexionMap", "SphereReflexionMap", "BumpNormalMap"};

// N is deduced from the table itself, so adding a word needs no separate count to be kept in step.
template <size_t N>
int Word(char const* pWord, char const* const (&pTable)[N]) {
    return WordIndex(pWord, pTable, static_cast<int>(N));
}

// Reads up to pCount doubles of a field into pValues; false, pValues
// untouched, when the field is absent.
bool ReadDoubles(IVynObject& pObject, char const* pField, double* pValues, int pCount) {
    // FieldReadEnd is owed only after a successful FieldReadBegin, hence the return before it.
    // Once the field is open, pCount values are requested whatever number it holds.
    if (!pObject.FieldReadBegin(pField)) return false;
    for (int i = 0; i < pCount; ++i) pValues[i] = pObject.FieldReadD();
    pObject.FieldReadEnd();
    return true;
}

// NaN compares false with everything, so the negated test catches it where a plain "pValue < 0.0"
// would let it through. For example, -0.2 and NaN give 0.0, 0.4 stays, and 1.5 gives 1.0.
double Clamp01(double pValue) {
    // NaN falls to the lower bound as well.
    if (!(pValue >= 0.0)) return 0.0;
    return pValue > 1.0 ? 1.0 : pValue;
}

// The fields both layouts share, after the property list in version 6.
void ReadTextureUVFields(IVynObject& pObject, KVynTexture& pTexture) {
    double lValues[4];
    // Each setter runs only when its field was present, so an absent field leaves the value the
    // texture already had.
    if (ReadDoubles(pObject, "ModelUVTranslation", lValues, 2)) {
        pTexture.SetUVTranslation(KVynVector2(lValues[0], lValues[1]));
    }
    if (ReadDoubles(pObject, "ModelUVScaling", lValues, 2)) {
        pTexture.SetUVScaling(KVynVector2(lValues[0], lValues[1]));
    }
    if (pObject.FieldReadBegin("Texture_Alpha_Source")) {
        pTexture.SetAlphaSource(static_cast<KVynTexture::EAlphaSource>(Word(pObject.FieldReadC(), kAlphaSources)));
        pObject.FieldReadEnd();
    }
    if (pObject.FieldReadBegin("Cropping")) {
        // The file stores left, right, top, bottom, while the setter takes left, top, right,
        // bottom: stored values 1 2 3 4 become SetCropping(1, 3, 2, 4). Separate statements also
        // fix the read order, which C++ wouldn't guarantee for reads written as call arguments.
        int lLeft = pObject.FieldReadI();
        int lRight = pObject.FieldReadI();
        int lTop = pObject.FieldReadI();
        int lBottom = pObject.FieldReadI();
        pObject.FieldReadEnd();
        pTexture.SetCropping(lLeft, lTop, lRight, lBottom);
    }
}

// The object's expected properties are read from the block into its set,
// the default take follows them, and each gets a user-property wrapper.
void ReadObjectProperties(KVynReaderVyn& pReader, IVynObject& pObject, KVynTakeNodeContainer& pContainer) {
    KArrayTemplate<KProperty*> lList;
    // The list must be filled before the read, because it tells the reader which properties to
    // expect. The take update comes after the read so that it sees the file's values rather than
    // the initial ones.
    pContainer.FillPropertyList(&lList);
    pObject.FieldReadPropertiesList(lList, pContainer.GetPropertyHandler());
    pContainer.UpdateDefaultTakeFromProperties();
    pReader.PublishKVynProperties(pContainer);
}

}  // namespace

// Returns true on every path, including when there is no current object or no block; absent fields
// are not treated as errors. The layout decides where the name comes from: a TextureName field in
// version 6, the object's leading value before it.
bool KVynReaderVyn::ReadKVynTexture(KVynTexture& pTexture) {
    if (!mObject) return true;
    IVynObject& lObject = *mObject;
    if (!lObject.IsBeforeVersion6()) {
        pTexture.SetName(lObject.FieldReadC("TextureName", ""));
        // Each answer copied before the next read reuses its buffer.
        auto lText = [&lObject](char const* pField) {
            char const* lValue = lObject.FieldReadC(pField, "");
            return KString(lValue ? lValue : "");
        };
        KString const lFileName = lText("FileName");
        KString const lRelativeName = lText("RelativeFilename");
        // Resolved against the file's folder, as media names are.
        pTexture.SetFileName(FindFile(lFileName, lRelativeName).ToChars());
        pTexture.SetAdmittedTree(KVynAdmittedTreeOf(lObject.GetFullPathName()));
        // The relative name is kept as the file wrote it; only the main file name goes through
        // FindFile.
        pTexture.SetRelativeFileName(lRelativeName.ToChars());
        pTexture.SetMediaName(lObject.FieldReadC("Media", ""));
        ReadObjectProperties(*this, lObject, pTexture);
        ReadTextureUVFields(lObject, pTexture);
        return true;
    }

    // The name is a value in front of the block, so it is read before lBlock is set up on the same
    // object.
    pTexture.SetName(lObject.FieldReadC());
    KVynReadBlock lBlock(lObject);
    // With no block to read, the texture keeps its name and its other settings stay as they were.
    if (!lBlock.IsOpen()) return true;
    pTexture.SetMediaName(lObject.FieldReadC("Media", ""));
    double lValues[3];
    if (ReadDoubles(lObject, "Translation", lValues, 2)) {
        pTexture.SetDefaultT(KVynVector4(lValues[0], lValues[1], 0.0, 0.0));
    }
    if (ReadDoubles(lObject, "Rotation", lValues, 3)) {
        pTexture.SetDefaultR(KVynVector4(lValues[0], lValues[1], lValues[2], 0.0));
    }
    if (ReadDoubles(lObject, "Scaling", lValues, 2)) {
        // Only two factors are stored. The third is filled with 1.0, where the translation above
        // uses 0.0, so that depth is left unscaled.
        pTexture.SetDefaultS(KVynVector4(lValues[0], lValues[1], 1.0, 0.0));
    }
    if (ReadDoubles(lObject, "TextureAlpha", lValues, 1)) pTexture.SetDefaultAlpha(Clamp01(lValues[0]));
    ReadTextureUVFields(lObject, pTexture);
    // Unlike the fields above, this is set every time: a word outside the table gives index 0,
    // "None". The planar normal below works the same way, but its index 0 is "X".
    pTexture.SetMappingType(
        static_cast<KVynTexture::EMappingType>(Word(lObject.FieldReadC("Texture_Mapping_Type", ""), kMappingTypes)));
    pTexture.SetPlanarMappingNormal(static_cast<KVynTexture::EPlanarMappingNormal>(
        Word(lObject.FieldReadC("Texture_Planar_Mapping_Normal", ""), kPlanarNormals)));
    if (lObject.FieldReadBegin("SwapUV")) {
        pTexture.SetSwapUV(lObject.FieldReadI() != 0);
        lObject.FieldReadEnd();
    } else {
        // An absent field explicitly turns swapping off instead of keeping the texture's earlier
        // setting.
        pTexture.SetSwapUV(false);
    }
    // The material use, wrap modes and blend mode are stored as numbers, not words, so the
    // enumerators' numeric values are part of the file format.
    pTexture.SetMaterialUse(static_cast<KVynTexture::EMaterialUse>(lObject.FieldReadI("MaterialMode", 0)));
    pTexture.SetTextureUse(
        static_cast<KVynTexture::ETextureUse>(Word(lObject.FieldReadC("TextureUse", ""), kTextureUses)));
    int lWrapU = lObject.FieldReadI("WrapU", 0);
    int lWrapV = lObject.FieldReadI("WrapV", 0);
    pTexture.SetWrapMode(static_cast<KVynTexture::EWrapMode>(lWrapU), static_cast<KVynTexture::EWrapMode>(lWrapV));
    pTexture.SetBlendMode(static_cast<KVynTexture::EBlendMode>(lObject.FieldReadI("BlendMode", 0)));
    return true;
}

bool KVynReaderVyn::ReadKVynMaterial(KVynMaterial& pMaterial) {
    if (!mObject) return true;
    IVynObject& lObject = *mObject;
    if (!lObject.IsBeforeVersion6()) {
        lObject.FieldReadI("Version", 100);
        // Lowercasing makes "Phong" and "phong" the same model. The temporary KString lives until
        // the end of the full statement, so its characters stay valid during the call.
        pMaterial.SetShadingModel(KString(lObject.FieldReadC("ShadingModel", "phong")).Lower().ToChars());
        pMaterial.SetMultiLayer(lObject.FieldReadI("MultiLayer", 0) != 0);
        ReadObjectProperties(*this, lObject, pMaterial);
        return true;
    }

    pMaterial.SetName(lObject.FieldReadC());
    KVynReadBlock lBlock(lObject);
    if (!lBlock.IsOpen()) return true;
    pMaterial.SetShadingModel(KString(lObject.FieldReadC("ShadingModel", "phong")).Lower().ToChars());
    // One buffer serves all four colours, each used only after its own successful read. The file
    // gives three components, so alpha is fixed at 1.0.
    double lRGB[3];
    if (ReadDoubles(lObject, "Ambient", lRGB, 3)) {
        pMaterial.SetDefaultAmbientColor(KVynColor(lRGB[0], lRGB[1], lRGB[2], 1.0));
    }
    if (ReadDoubles(lObject, "Diffuse", lRGB, 3)) {
        pMaterial.SetDefaultDiffuseColor(KVynColor(lRGB[0], lRGB[1], lRGB[2], 1.0));
    }
    if (ReadDoubles(lObject, "Specular", lRGB, 3)) {
        pMaterial.SetDefaultSpecularColor(KVynColor(lRGB[0], lRGB[1], lRGB[2], 1.0));
    }
    if (ReadDoubles(lObject, "Emissive", lRGB, 3)) {
        pMaterial.SetDefaultEmissiveColor(KVynColor(lRGB[0], lRGB[1], lRGB[2], 1.0));
    }
    double lValue;
    if (ReadDoubles(lObject, "Shininess", &lValue, 1)) {
        // Older sections stored shininess on a 0-128 scale, later ones 0-100.
        bool lPercent = lObject.ProjectGetSectionVersion(lObject.ProjectGetCurrentSection()) >= 3000;
        // Both scales end up as a fraction: 0.0078125 is 1/128, so an old value of 64 gives 0.5,
        // as does 50 in a section of version 3000 or later.
        pMaterial.SetDefaultShininess(lPercent ? lValue / 100.0 : lValue * 0.0078125);
    }
    if (ReadDoubles(lObject, "Reflectivity", &lValue, 1)) pMaterial.SetDefaultReflectivity(lValue);
    if (ReadDoubles(lObject, "Alpha", &lValue, 1)) pMaterial.SetDefaultOpacity(lValue);
    return true;
}

}  // namespace vynsdk_400
