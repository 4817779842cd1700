// Texture and material blocks of both layouts, and the version-5 texture
// layers: word tables with their fallbacks, the animated lists, the
// shininess scale, which texture layers the layout can hold, the texture
// numbers the reader counts over a model's blocks and the UV modes; the
// scene is never changed by a write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvyntexture.h"
#include "kernel/math/kvynvector2.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvyntakenode.h"
#include "tests/nativewriter/writerblocks.h"
#include "tests/support/curvekeys.h"
#include "tests/support/fieldtree.h"
#include "tests/support/scenedump.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;
using vyntest::DumpFieldTree;
using vyntest::FieldBlock;
using vyntest::FieldLines;

namespace {

using Lines = std::vector<std::string>;

// The texture element of one layer, made up to that layer.
KVynLayerElementTexture* SetTextures(KVynLayerContainer& pGeometry, int pLayer, int pMapping, int pReference,
                                     std::vector<KVynTexture*> const& pTextures, std::vector<int> const& pIndexes) {
    while (pGeometry.GetLayerCount() <= pLayer) pGeometry.CreateLayer();
    // Asking for layer 3 on an empty container first creates layers 0 to 3, so the lookup below
    // finds a layer, and the skipped ones stay without textures.
    KVynLayerElementTexture* lElement = new KVynLayerElementTexture;
    // The modes arrive as plain integers so that a table row can also ask for combinations the
    // layout refuses. In these tables mapping 0 is none, 1 by vertex, 2 by corner, 3 by polygon
    // and 4 all same; reference 0 is direct, 1 index and 2 index to direct.
    lElement->mappingMode = static_cast<KVynLayerElement::EMappingMode>(pMapping);
    lElement->referenceMode = static_cast<KVynLayerElement::EReferenceMode>(pReference);
    for (KVynTexture* lTexture : pTextures) lElement->directArray.Add(lTexture);
    // Indexes go in unchecked. A test relies on this to store -1, or a number equal to the texture
    // count, and see how the writer replaces it.
    for (int lIndex : pIndexes) lElement->indexArray.Add(lIndex);
    pGeometry.GetLayer(pLayer)->SetTextures(lElement);
    return lElement;
}

// Works like SetTextures, but makes up its own values from pCount, so a test can predict the
// written numbers from the count alone. The returned pointer lets the caller look at the element
// again after a write.
KVynLayerElementUV* SetUVs(KVynLayerContainer& pGeometry, int pLayer, int pMapping, int pReference, int pCount,
                           std::vector<int> const& pIndexes) {
    while (pGeometry.GetLayerCount() <= pLayer) pGeometry.CreateLayer();
    KVynLayerElementUV* lElement = new KVynLayerElementUV;
    lElement->mappingMode = static_cast<KVynLayerElement::EMappingMode>(pMapping);
    lElement->referenceMode = static_cast<KVynLayerElement::EReferenceMode>(pReference);
    // UV i is (0.25 * i, 1 - 0.125 * i), so UV 3 is (0.75, 0.625) and UV 8 is (2, 0). The steps
    // are binary fractions, so the values are exact and print without rounding digits.
    for (int i = 0; i < pCount; ++i) lElement->directArray.Add(KVynVector2(0.25 * i, 1.0 - 0.125 * i));
    for (int lIndex : pIndexes) lElement->indexArray.Add(lIndex);
    pGeometry.GetLayer(pLayer)->SetUVs(lElement);
    return lElement;
}

// Four points, three triangles of group pGroup: nine polygon corners.
void MakeTriangles(KVynMesh& pMesh, int pGroup = -1) {
    // The points must exist before the pointer to them is fetched and filled.
    pMesh.InitControlPoints(4);
    KVynVector4* lPoints = pMesh.GetControlPoints();
    lPoints[0] = KVynVector4(0, 0, 0, 1);
    lPoints[1] = KVynVector4(1, 0, 0, 1);
    lPoints[2] = KVynVector4(1, 1, 0, 1);
    lPoints[3] = KVynVector4(0, 1, 0, 1);
    // The counts the tests lean on come from here: 4 points, 3 polygons and 9 corners. They all
    // differ, so an element sized for one mapping cannot pass for another. Changing this table
    // means changing the entry counts in the tests below.
    int const kCorners[3][3] = {{0, 1, 2}, {0, 2, 3}, {1, 3, 2}};
    for (auto const& lPolygon : kCorners) {
        pMesh.BeginPolygon(-1, -1, pGroup);
        for (int lCorner : lPolygon) pMesh.AddPolygon(lCorner);
        pMesh.EndPolygon();
    }
}

// Fixture for the block tests. The objects are made in mSource, some are listed in the entity of
// mSourceScene, and WriteTree turns what one writer call puts out into a field tree that the tests
// search by field name.
struct MaterialWriting : vyntest::WriterBlockTest {
    // With pInEntity false the texture stays out of the scene's list, so calls that walk the scene
    // pass it by and it is written only when handed to WriteKVynTexture directly.
    KVynTexture* Texture(char const* pName, bool pInEntity = true) {
        KVynTexture* lTexture = mSource.CreateKVynTexture(pName);
        if (pInEntity) mSourceScene->GetEntity()->AddTexture(lTexture);
        return lTexture;
    }
    // Materials always join the entity, because the tests write them through WriteMaterials, which
    // takes the scene and not a single material.
    KVynMaterial* Material(char const* pName) {
        KVynMaterial* lMaterial = mSource.CreateKVynMaterial(pName);
        mSourceScene->GetEntity()->AddMaterial(lMaterial);
        return lMaterial;
    }
    KVynMesh* Mesh(char const* pName) {
        KVynMesh* lMesh = mSource.CreateKVynMesh();
        AddNode(pName)->SetNodeAttribute(lMesh);
        MakeTriangles(*lMesh);
        return lMesh;
    }
    // The field tree of a file whose main section holds what pBody writes.
    std::string WriteTree(bool pVersion5, std::function<void(KVynWriterVynCommon&)> const& pBody) {
        // The body runs inside WriteFile, so by the time this returns, any result the body stored
        // in a captured variable is set.
        return DumpFieldTree(WriteFile(pVersion5, false, pBody));
    }
    // A key in a take of its own on the channel.
    static void Animate(KVynTakeNodeContainer& pObject, char const* pNode, char const* pChild,
                        char const* pComponent) {
        // Take node 0 is passed over. An existing node 1 is used again, so a second call on the
        // same object can key another channel in the same take instead of adding one more.
        KVynTakeNode* lTake = pObject.GetTakeNodeCount() > 1 ? pObject.GetTakeNode(1)
                                                             : pObject.CreateTakeNode("Take 001");
        // A failed assertion leaves only this helper, not the calling test. The test then goes on
        // without the key and its list checks fail as well.
        ASSERT_NE(nullptr, lTake);
        // A null level means the channel sits higher up: "Alpha" is named by its component alone,
        // while "Scaling" needs the component "Y" or another axis.
        KFCurve* lCurve = lTake->GetKFCurve(pNode, pChild, pComponent);
        ASSERT_NE(nullptr, lCurve);
        vyntest::AddKey(lCurve, vyntest::Seconds(1.0), 0.5f);
    }
};

// ---- Words

TEST_F(MaterialWriting, TextureWordsAndTheirFallbacks) {
    // Numbers without a word of their own fall back: normal 5 gives X, use 7 and -2 give Standard,
    // alpha 7 and -1 give None. For the mapping the fallback is UV, as 9 and -1 show, and not the
    // word None that belongs to value 0.
    struct Row {
        int mMapping, mNormal, mUse, mAlpha;
        char const *mMappingWord, *mNormalWord, *mUseWord, *mAlphaWord;
    } const kRows[] = {
        {9, 0, 7, 7, "UV", "X", "Standard", "None"},
        {-1, 5, -2, -1, "UV", "X", "Standard", "None"},
        {0, 1, 1, 1, "None", "Y", "ShadowMap", "RGB_Intensity"},
        {1, 2, 5, 2, "Planar", "Z", "BumpNormalMap", "Alpha_Black"},
        {7, 0, 3, 0, "Environment", "X", "SphericalReflexionMap", "None"},
        {6, 0, 4, 0, "UV", "X", "SphereReflexionMap", "None"},
    };
    for (Row const& lRow : kRows) {
        SCOPED_TRACE(lRow.mMappingWord + std::string(" ") + std::to_string(lRow.mMapping));
        // The texture is handed to the writer directly, so it need not be in the entity. It is
        // made anew for each row and destroyed at the row's end, so no setting carries over.
        KVynTexture* lTexture = Texture("words", false);
        lTexture->SetMappingType(static_cast<KVynTexture::EMappingType>(lRow.mMapping));
        lTexture->SetPlanarMappingNormal(static_cast<KVynTexture::EPlanarMappingNormal>(lRow.mNormal));
        lTexture->SetTextureUse(static_cast<KVynTexture::ETextureUse>(lRow.mUse));
        lTexture->SetAlphaSource(static_cast<KVynTexture::EAlphaSource>(lRow.mAlpha));
        // The alpha word is checked in both layouts. The mapping, normal and use words are
        // version-5 fields, so the version-6 pass only makes sure that the mapping field is absent
        // and then skips the rest.
        for (bool lVersion5 : {true, false}) {
            std::string const lTree = WriteTree(lVersion5, [&](KVynWriterVynCommon& w) { w.WriteKVynTexture(*lTexture); });
            EXPECT_EQ(Lines{std::string("Texture_Alpha_Source: ") + lRow.mAlphaWord},
                      FieldLines(lTree, "Texture_Alpha_Source"));
            if (!lVersion5) {
                EXPECT_TRUE(FieldLines(lTree, "Texture_Mapping_Type").empty());
                continue;
            }
            EXPECT_EQ(Lines{std::string("Texture_Mapping_Type: ") + lRow.mMappingWord},
                      FieldLines(lTree, "Texture_Mapping_Type"));
            EXPECT_EQ(Lines{std::string("Texture_Planar_Mapping_Normal: ") + lRow.mNormalWord},
                      FieldLines(lTree, "Texture_Planar_Mapping_Normal"));
            EXPECT_EQ(Lines{std::string("TextureUse: ") + lRow.mUseWord}, FieldLines(lTree, "TextureUse"));
        }
        mSource.DestroyKVynTexture(lTexture);
    }
}

// ---- Texture blocks

TEST_F(MaterialWriting, TextureBlocksOfBothLayouts) {
    // Each setting gets a value of its own, so that a field filled from the wrong source shows.
    // The default scaling is 2 3, for instance, while the UV scaling is 4 5.
    KVynTexture* lTexture = Texture("Brick");
    lTexture->SetFileName("/maps/brick.tif");
    lTexture->SetRelativeFileName("maps/brick.tif");
    lTexture->SetMediaName("Video::brick");
    lTexture->SetDefaultT(KVynVector4(0.5, 0.25, 0, 0));
    lTexture->SetDefaultR(KVynVector4(10, 20, 30, 0));
    lTexture->SetDefaultS(KVynVector4(2, 3, 1, 0));
    lTexture->SetDefaultAlpha(0.75);
    lTexture->SetUVTranslation(KVynVector2(0.1, 0.2));
    lTexture->SetUVScaling(KVynVector2(4, 5));
    lTexture->SetCropping(1, 2, 3, 4);  // left, top, right, bottom
    lTexture->SetSwapUV(true);
    lTexture->SetWrapMode(KVynTexture::eClamp, KVynTexture::eRepeat);

    // Version 5 is written from the texture itself. The version-6 half goes through WriteTextures
    // instead, which also covers the walk over the entity's list.
    std::string const lPath5 = WriteFile(true, false, [&](KVynWriterVynCommon& w) { w.WriteKVynTexture(*lTexture); });
    // The order of the fields is checked as well as their presence, so a new, dropped or moved
    // field fails here even if its value is right.
    EXPECT_EQ((Lines{"Type", "Version", "TextureName", "Media", "Translation", "Scaling", "ModelUVTranslation",
                     "ModelUVScaling", "Rotation", "TextureAlpha", "Texture_Alpha_Source", "Cropping",
                     "Texture_Mapping_Type", "Texture_Planar_Mapping_Normal", "SwapUV", "MaterialMode", "TextureUse",
                     "WrapU", "WrapV", "BlendMode"}),
              vyntest::TextFieldOrder(lPath5, "Texture"));
    std::string const lTree5 = DumpFieldTree(lPath5);
    EXPECT_EQ((Lines{"Texture: Texture::Brick {"}), FieldLines(lTree5, "Texture"));
    // The search is narrowed to the texture block first, so that a "Version" field elsewhere in
    // the file cannot be mixed up with this one.
    EXPECT_EQ((Lines{"Version: 202"}), FieldLines(FieldBlock(lTree5, "Texture"), "Version"));
    // Translation and scaling are written with two components, so the third one set above is
    // dropped. The rotation keeps all three.
    EXPECT_EQ((Lines{"Translation: 0.5 0.25"}), FieldLines(lTree5, "Translation"));
    EXPECT_EQ((Lines{"Scaling: 2 3"}), FieldLines(lTree5, "Scaling"));
    EXPECT_EQ((Lines{"Rotation: 10 20 30"}), FieldLines(lTree5, "Rotation"));
    EXPECT_EQ((Lines{"TextureAlpha: 0.75"}), FieldLines(lTree5, "TextureAlpha"));
    // The setter takes left, top, right, bottom, but the file holds left, right, top, bottom. The
    // input 1, 2, 3, 4 therefore comes out as 1 3 2 4.
    EXPECT_EQ((Lines{"Cropping: 1 3 2 4"}), FieldLines(lTree5, "Cropping"));
    EXPECT_EQ((Lines{"SwapUV: 1"}), FieldLines(lTree5, "SwapUV"));
    // WrapU is 1 for the clamped direction. The V direction repeats, and only the place of its
    // field is checked.
    EXPECT_EQ((Lines{"WrapU: 1"}), FieldLines(lTree5, "WrapU"));
    // File names are set on the texture but have no field in version 5, where the block names the
    // media instead.
    EXPECT_TRUE(FieldLines(lTree5, "FileName").empty());
    EXPECT_TRUE(FieldLines(lTree5, "Properties60").empty());

    std::string const lPath6 = WriteFile(false, false, [&](KVynWriterVynCommon& w) { w.WriteTextures(*mSourceScene); });
    EXPECT_EQ((Lines{"Type", "Version", "TextureName", "Properties60", "Media", "FileName", "RelativeFilename",
                     "ModelUVTranslation", "ModelUVScaling", "Texture_Alpha_Source", "Cropping"}),
              vyntest::TextFieldOrder(lPath6, "Texture"));
    std::string const lTree6 = DumpFieldTree(lPath6);
    // The version-6 header carries a second word after the name, which the version-5 header lacks.
    EXPECT_EQ((Lines{"Texture: Texture::Brick TextureVideoClip {"}), FieldLines(lTree6, "Texture"));
    EXPECT_EQ((Lines{"FileName: /maps/brick.tif"}), FieldLines(lTree6, "FileName"));
    EXPECT_EQ((Lines{"RelativeFilename: maps/brick.tif"}), FieldLines(lTree6, "RelativeFilename"));
    // These are the numbers given to SetUVScaling, not the default scaling of 2 3.
    EXPECT_EQ((Lines{"ModelUVScaling: 4 5"}), FieldLines(lTree6, "ModelUVScaling"));
    // The version-5 field for the translation must not reappear beside the "Properties60" block.
    EXPECT_TRUE(FieldLines(lTree6, "Translation").empty());
}

// The animated lists end the block when the object has a record with a flag
// set: textures in the order translation, rotation, scaling, alpha;
// materials in their channel order. Without a record nothing is listed, and
// the version-6 material never lists.
TEST_F(MaterialWriting, AnimatedListsFollowTheRecords) {
    KVynTexture* lAlpha = Texture("AlphaOnly");
    Animate(*lAlpha, nullptr, nullptr, "Alpha");
    KVynTexture* lTransform = Texture("Transform");
    // Scaling is keyed before translation on purpose. The expected list has translation first,
    // which shows that the order comes from the writer and not from the order of keying.
    Animate(*lTransform, nullptr, "Scaling", "Y");
    Animate(*lTransform, nullptr, "Translation", "X");
    // This one is in the scene but has no key, so it covers an object that is looked at and found
    // still.
    KVynTexture* lStill = Texture("Still");
    KVynTexture* lLoose = Texture("Loose", false);  // no record: not in the scene's lists
    Animate(*lLoose, nullptr, nullptr, "Alpha");
    KVynMaterial* lMaterial = Material("Shiny");
    // Shininess is keyed first, but the list must read Diffuse Shininess, in channel order.
    Animate(*lMaterial, nullptr, nullptr, "Shininess");
    Animate(*lMaterial, nullptr, "Diffuse", "Z");

    struct Row {
        KVynTexture* mTexture;
        Lines mLists;
    } const kRows[] = {
        {lAlpha, {"AnimatedProperty: Alpha", "Animated: Alpha"}},
        {lTransform, {"AnimatedProperty: Translation Scaling", "Animated: Translation Scaling"}},
        {lStill, {}},
        {lLoose, {}},
    };
    for (bool lVersion5 : {true, false}) {
        for (Row const& lRow : kRows) {
            SCOPED_TRACE(std::string(lRow.mTexture->GetName()) + (lVersion5 ? " v5" : " v6"));
            std::string const lTree = WriteTree(lVersion5, [&](KVynWriterVynCommon& w) {
                // The records have to be collected before the write, since the block takes its
                // lists from them. They are cleared afterwards, so each row starts without records
                // from the one before.
                if (lVersion5) w.FindAnimatedChannels(*mSourceScene);
                w.WriteKVynTexture(*lRow.mTexture);
                w.ClearAnimatedChannels();
            });
            // Both list fields are gathered into one vector, "AnimatedProperty" first, which is
            // the order the rows use. An empty vector then proves that neither field was written.
            Lines lLists = FieldLines(lTree, "AnimatedProperty");
            for (std::string const& lLine : FieldLines(lTree, "Animated")) lLists.push_back(lLine);
            EXPECT_EQ(lVersion5 ? lRow.mLists : Lines{}, lLists);
        }
        std::string const lTree = WriteTree(lVersion5, [&](KVynWriterVynCommon& w) {
            if (lVersion5) w.FindAnimatedChannels(*mSourceScene);
            w.WriteMaterials(*mSourceScene);
            w.ClearAnimatedChannels();
        });
        EXPECT_EQ(lVersion5 ? Lines{"AnimatedProperty: Diffuse Shininess"} : Lines{},
                  FieldLines(lTree, "AnimatedProperty"));
        EXPECT_EQ(lVersion5 ? Lines{"Animated: Diffuse Shininess"} : Lines{}, FieldLines(lTree, "Animated"));
    }
}

// ---- Material blocks

TEST_F(MaterialWriting, MaterialBlocksAndTheShininessScale) {
    KVynMaterial* lMaterial = Material("Clay");
    lMaterial->SetShadingModel("Phong");
    lMaterial->SetMultiLayer(true);
    lMaterial->SetDefaultShininess(0.25);
    lMaterial->SetDefaultOpacity(0.5);
    lMaterial->SetDefaultReflectivity(0.125);
    lMaterial->SetDefaultDiffuseColor(KVynColor(0.5, 0.25, 0.75, 1.0));
    // The value is kept from before the first write so that it can be compared after it.
    double const lShininess = lMaterial->GetDefaultShininess();

    // The version-5 block spells out the colors and factors as fields of its own. MultiLayer is
    // set above, yet it appears only in the version-6 order further down.
    std::string const lPath5 = WriteFile(true, false, [&](KVynWriterVynCommon& w) { w.WriteMaterials(*mSourceScene); });
    EXPECT_EQ((Lines{"Version", "ShadingModel", "Ambient", "Diffuse", "Specular", "Emissive", "Shininess", "Alpha",
                     "Reflectivity"}),
              vyntest::TextFieldOrder(lPath5, "Material"));
    std::string const lTree5 = DumpFieldTree(lPath5);
    EXPECT_EQ((Lines{"Material: Material::Clay {"}), FieldLines(lTree5, "Material"));
    EXPECT_EQ((Lines{"Version: 100"}), FieldLines(FieldBlock(lTree5, "Material"), "Version"));
    // The model was set as "Phong" and is written in lower case in both layouts.
    EXPECT_EQ((Lines{"ShadingModel: phong"}), FieldLines(lTree5, "ShadingModel"));
    // Version 5 stores the shininess times 100, so 0.25 becomes 25. Opacity and reflectivity are
    // written unscaled, the opacity under the name "Alpha".
    EXPECT_EQ((Lines{"Shininess: 25"}), FieldLines(lTree5, "Shininess"));
    EXPECT_EQ((Lines{"Alpha: 0.5"}), FieldLines(lTree5, "Alpha"));
    EXPECT_EQ((Lines{"Reflectivity: 0.125"}), FieldLines(lTree5, "Reflectivity"));
    // Only three color components are written; the fourth, 1.0, is left out.
    EXPECT_EQ((Lines{"Diffuse: 0.5 0.25 0.75"}), FieldLines(lTree5, "Diffuse"));
    // The comparison is exact. A writer that scaled the material in place would leave 25 here
    // instead of 0.25.
    EXPECT_EQ(lShininess, lMaterial->GetDefaultShininess());

    std::string const lPath6 = WriteFile(false, false, [&](KVynWriterVynCommon& w) { w.WriteMaterials(*mSourceScene); });
    EXPECT_EQ((Lines{"Version", "ShadingModel", "MultiLayer", "Properties60"}),
              vyntest::TextFieldOrder(lPath6, "Material"));
    std::string const lTree6 = DumpFieldTree(lPath6);
    // The two spaces are part of the expectation. Where a texture header has its second word,
    // nothing stands here, so a trimmed header would not match.
    EXPECT_EQ((Lines{"Material: Material::Clay  {"}), FieldLines(lTree6, "Material"));
    EXPECT_EQ((Lines{"Version: 101"}), FieldLines(FieldBlock(lTree6, "Material"), "Version"));
    EXPECT_EQ((Lines{"ShadingModel: phong"}), FieldLines(lTree6, "ShadingModel"));
    EXPECT_EQ((Lines{"MultiLayer: 1"}), FieldLines(lTree6, "MultiLayer"));
}

// With both lists of the entity empty, each call must write nothing at all, not even a block
// without content.
TEST_F(MaterialWriting, NoTexturesOrMaterialsNoBlocks) {
    for (bool lVersion5 : {true, false}) {
        std::string const lTree = WriteTree(lVersion5, [&](KVynWriterVynCommon& w) {
            w.WriteTextures(*mSourceScene);
            w.WriteMaterials(*mSourceScene);
        });
        EXPECT_TRUE(FieldLines(lTree, "Texture").empty());
        EXPECT_TRUE(FieldLines(lTree, "Material").empty());
    }
}

// ---- Version-5 texture layers

// Which texture elements the layout can hold: index to direct, mapped by
// nothing, all same (one entry at most) or, on a mesh, by polygon with one
// entry per polygon. A refused one leaves its "GeometryLayer" with its
// index only, and the call says so.
TEST_F(MaterialWriting, TextureInformationAcceptance) {
    KVynTexture* lTexture = Texture("T");
    // With three polygons, a by-polygon element passes with 3 entries and fails with 2 or 4. All
    // same passes with 0 or 1 and fails with 2. A surface has no polygons, so by polygon fails
    // there even with 3 entries, while all same and no mapping still pass.
    struct Row {
        bool mMesh;
        int mMapping, mReference, mEntries;
        bool mAccepted;
    } const kRows[] = {
        {true, 0, 2, 0, true},  {true, 4, 2, 1, true},  {true, 4, 2, 0, true},   {true, 4, 2, 2, false},
        {true, 3, 2, 3, true},  {true, 3, 2, 2, false}, {true, 3, 2, 4, false},  {true, 3, 0, 3, false},
        {true, 3, 1, 3, false}, {true, 1, 2, 4, false}, {true, 2, 2, 9, false},  {false, 3, 2, 3, false},
        {false, 4, 2, 1, true}, {false, 0, 2, 0, true}, {false, 4, 0, 1, false},
    };
    for (Row const& lRow : kRows) {
        SCOPED_TRACE(std::string(lRow.mMesh ? "mesh" : "nurb") + " mapping " + std::to_string(lRow.mMapping) +
                     " reference " + std::to_string(lRow.mReference) + " entries " + std::to_string(lRow.mEntries));
        KVynGeometry* lGeometry = nullptr;
        if (lRow.mMesh) {
            KVynMesh* lMesh = mSource.CreateKVynMesh();
            MakeTriangles(*lMesh);
            // The first textured layer of a mesh goes into the mesh's own fields. This acceptable
            // one takes that place, so that the element of the row ends up in a "GeometryLayer".
            SetTextures(*lMesh, 0, 4, 2, {lTexture}, {0});
            lGeometry = lMesh;
        } else {
            lGeometry = mSource.CreateKVynNurb();
        }
        // A surface has no such fields, so its layer 0 is already written as a "GeometryLayer".
        int const lLayer = lRow.mMesh ? 1 : 0;
        // Each entry is 0, a valid index, so a row can be refused only for its modes or its number
        // of entries.
        SetTextures(*lGeometry, lLayer, lRow.mMapping, lRow.mReference, {lTexture},
                    std::vector<int>(static_cast<size_t>(lRow.mEntries), 0));
        // The result starts as the opposite of what is expected, so the check also fails if the
        // body is not run.
        bool lResult = !lRow.mAccepted;
        std::string const lTree =
            WriteTree(true, [&](KVynWriterVynCommon& w) { lResult = w.WriteKVynGeometryLayer(*lGeometry); });
        EXPECT_EQ(lRow.mAccepted, lResult);
        // The block is numbered 0 for the mesh too, although its element sits on layer 1. The
        // index counts the blocks, not the layers, and it is present even when the element is
        // refused.
        EXPECT_EQ(Lines{"LayerIndex: 0"}, FieldLines(lTree, "LayerIndex"));
        EXPECT_EQ(lRow.mAccepted ? 1u : 0u, FieldLines(lTree, "LayerTextureInfo").size());
        if (lRow.mAccepted) {
            // The file has its own mode numbers: mapping 0 becomes 0, by polygon (3) becomes 6 and
            // all same (4) becomes 2.
            char const* lMode = lRow.mMapping == 0 ? "TextureMode: 0" : lRow.mMapping == 3 ? "TextureMode: 6"
                                                                                           : "TextureMode: 2";
            EXPECT_EQ(Lines{lMode}, FieldLines(lTree, "TextureMode"));
            EXPECT_EQ(Lines{"TextureIdCount: " + std::to_string(lRow.mEntries)}, FieldLines(lTree, "TextureIdCount"));
        }
        mSource.DestroyKVynNodeAttribute(lGeometry);
    }
}

// Three textured layers of a mesh (the first in the mesh's own fields) give
// two "GeometryLayer" blocks numbered 0 and 1; a layer of UVs only counts
// for nothing. Every "TextureId" counts the texture blocks the layers
// before its own wrote, and an entry naming no texture (-1, the count)
// becomes the layer's first.
TEST_F(MaterialWriting, GeometryLayersNumberTexturesOverTheModel) {
    KVynTexture* lT[5] = {Texture("T0"), Texture("T1"), Texture("T2"), Texture("T3"), Texture("T4")};
    KVynMesh* lMesh = Mesh("Model::Layered");
    // These two textures get no "GeometryLayer", but they still use up numbers 0 and 1, so the
    // next layer starts at 2.
    SetTextures(*lMesh, 0, 3, 2, {lT[0], lT[1]}, {1, 0, 1});
    // One texture after two earlier ones: entry 0 is written as 0 + 2 = 2.
    SetTextures(*lMesh, 1, 4, 2, {lT[2]}, {0});
    // A layer with UVs alone adds no block and no number, so layer 3 becomes "LayerIndex" 1.
    SetUVs(*lMesh, 2, 1, 0, 4, {});
    // Three textures come before this layer, so its base is 3. Entry 1 gives 3 + 1 = 4; entries -1
    // and 2 lie outside the two textures, count as 0 and give 3. The result is 4 3 3.
    SetTextures(*lMesh, 3, 3, 2, {lT[3], lT[4]}, {1, -1, 2});
    bool lResult = false;
    std::string const lTree =
        WriteTree(true, [&](KVynWriterVynCommon& w) { lResult = w.WriteKVynGeometryLayer(*lMesh); });
    EXPECT_TRUE(lResult);
    struct Expected {
        char const* mIndex;
        char const* mMode;
        char const* mCount;
        char const* mIds;
    } const kLayers[] = {{"LayerIndex: 0", "TextureMode: 2", "TextureIdCount: 1", "TextureId: 2"},
                         {"LayerIndex: 1", "TextureMode: 6", "TextureIdCount: 3", "TextureId: 4 3 3"}};
    // FieldBlock takes the number of the block to pick. The loop looks at two blocks only, so the
    // count after it is needed to show that there is no third.
    for (int i = 0; i < 2; ++i) {
        std::string const lBlock = FieldBlock(lTree, "GeometryLayer", i);
        EXPECT_EQ(Lines{kLayers[i].mIndex}, FieldLines(lBlock, "LayerIndex"));
        EXPECT_EQ(Lines{kLayers[i].mMode}, FieldLines(lBlock, "TextureMode"));
        EXPECT_EQ(Lines{kLayers[i].mCount}, FieldLines(lBlock, "TextureIdCount"));
        EXPECT_EQ(Lines{kLayers[i].mIds}, FieldLines(lBlock, "TextureId"));
        EXPECT_EQ(Lines{"TextureBlendMode: 0"}, FieldLines(lBlock, "TextureBlendMode"));
    }
    EXPECT_EQ(2u, FieldLines(lTree, "GeometryLayer").size());
    // The element keeps its entries.
    EXPECT_EQ(-1, lMesh->GetLayer(3)->GetTextures()->indexArray[1]);
}

// The UV mode says how the layer's UVs map; UVs the geometry's counts do
// not fit, or a mapping or reference the layout lacks, are written as no
// mapping, and the scene keeps its element as it was.
TEST_F(MaterialWriting, UVModesAndTheirValidation) {
    KVynTexture* lTexture = Texture("T");
    struct Row {
        char const* mCase;
        bool mMesh;
        int mMapping, mReference, mCount;
        std::vector<int> mIndexes;
        Lines mExpected;  // the UV fields of the block
    };
    // Direct UVs must number 4 by vertex or 9 by corner. With index to direct it is the indexes
    // that must reach that number, so a single UV with nine indexes is valid. By polygon and index
    // reference are refused although their counts would fit the mesh. In the second row index 2
    // equals the UV count and so lies just past the end.
    std::vector<Row> const kRows = {
        {"by vertex direct", true, 1, 0, 4, {}, {"UVMode: 3", "UVCount: 4", "UV: 0 1 0.25 0.875 0.5 0.75 0.75 0.625"}},
        {"by vertex indexed, ids -1 and 2 become 0",
         true,
         1,
         2,
         2,
         {1, 0, 2, -1},
         {"UVMode: 4", "UVCount: 2", "UV: 0 1 0.25 0.875", "UVIdCount: 4", "UVId: 1 0 0 0"}},
        {"by corner direct",
         true,
         2,
         0,
         9,
         {},
         {"UVMode: 7", "UVCount: 9",
          "UV: 0 1 0.25 0.875 0.5 0.75 0.75 0.625 1 0.5 1.25 0.375 1.5 0.25 1.75 0.125 2 0"}},
        {"by corner indexed",
         true,
         2,
         2,
         1,
         {0, 0, 0, 0, 0, 0, 0, 0, 0},
         {"UVMode: 8", "UVCount: 1", "UV: 0 1", "UVIdCount: 9", "UVId: 0 0 0 0 0 0 0 0 0"}},
        {"by vertex, one short", true, 1, 0, 3, {}, {"UVMode: 0"}},
        {"by vertex indexed, one index short", true, 1, 2, 2, {0, 0, 0}, {"UVMode: 0"}},
        {"by polygon", true, 3, 0, 3, {}, {"UVMode: 0"}},
        {"index reference", true, 1, 1, 4, {0, 1, 2, 3}, {"UVMode: 0"}},
        {"no mapping", true, 0, 0, 4, {}, {"UVMode: 0"}},
        {"by corner on a surface", false, 2, 0, 9, {}, {"UVMode: 0"}},
    };
    for (Row const& lRow : kRows) {
        SCOPED_TRACE(lRow.mCase);
        KVynGeometry* lGeometry = nullptr;
        if (lRow.mMesh) {
            KVynMesh* lMesh = mSource.CreateKVynMesh();
            MakeTriangles(*lMesh);
            // A texture element without mapping needs no entries and is accepted. It fills the
            // mesh's own fields, which moves the layer under test into a "GeometryLayer".
            SetTextures(*lMesh, 0, 0, 2, {lTexture}, {});
            lGeometry = lMesh;
        } else {
            lGeometry = mSource.CreateKVynNurb();
            // Nine points match the nine UVs of the surface row, so the refusal there cannot be
            // put down to a number that fits nothing.
            lGeometry->InitControlPoints(9);
        }
        int const lLayer = lRow.mMesh ? 1 : 0;
        // The layer under test needs textures as well, because a layer of UVs alone would give no
        // block to look at.
        SetTextures(*lGeometry, lLayer, 0, 2, {lTexture}, {});
        KVynLayerElementUV* lUVs = SetUVs(*lGeometry, lLayer, lRow.mMapping, lRow.mReference, lRow.mCount, lRow.mIndexes);
        std::string const lTree = WriteTree(true, [&](KVynWriterVynCommon& w) { w.WriteKVynGeometryLayer(*lGeometry); });
        Lines lFields;
        // The names are searched in a fixed order, and an absent field adds nothing. A row that
        // expects only "UVMode: 0" therefore also proves that no count, UVs or ids were written.
        for (char const* lName : {"UVMode", "UVCount", "UV", "UVIdCount", "UVId"})
            for (std::string const& lLine : FieldLines(lTree, lName)) lFields.push_back(lLine);
        EXPECT_EQ(lRow.mExpected, lFields);
        // The modes must still be those of the row, even where the file says no mapping. They are
        // read before the geometry is destroyed.
        EXPECT_EQ(lRow.mMapping, lUVs->mappingMode);
        EXPECT_EQ(lRow.mReference, lUVs->referenceMode);
        mSource.DestroyKVynNodeAttribute(lGeometry);
    }
    // A layer without UVs writes no UV mode at all.
    KVynMesh* lMesh = mSource.CreateKVynMesh();
    MakeTriangles(*lMesh);
    SetTextures(*lMesh, 0, 0, 2, {lTexture}, {});
    SetTextures(*lMesh, 1, 0, 2, {lTexture}, {});
    std::string const lTree = WriteTree(true, [&](KVynWriterVynCommon& w) { w.WriteKVynGeometryLayer(*lMesh); });
    EXPECT_TRUE(FieldLines(lTree, "UVMode").empty());
    // This shows that the layer was written, so the missing UV mode above is not just the result
    // of a missing block.
    EXPECT_EQ(1u, FieldLines(lTree, "LayerTextureInfo").size());
    mSource.DestroyKVynNodeAttribute(lMesh);
}

}  // namespace

namespace {

// ---- Round trips

// A mesh below a null with two materials and two textures by polygon on its
// first layer, and two more textures by polygon with UVs by vertex on its
// second. The polygons' group is what each layout gives back without a
// group element: 0 in version 5, none in version 6.
void BuildLayeredMesh(KVynSdkManager& pManager, KVynScene& pScene, int pLayout) {
    KVynNode* lGroup = pManager.CreateKVynNode("Group");
    lGroup->SetNodeAttribute(pManager.CreateKVynNull());
    pScene.GetRootNode()->AddChild(lGroup);
    KVynMesh* lMesh = pManager.CreateKVynMesh();
    KVynNode* lNode = pManager.CreateKVynNode("Box");
    lNode->SetNodeAttribute(lMesh);
    lGroup->AddChild(lNode);
    // Without the group that the layout reads back, the dumps before and after the round trip
    // would differ for a reason that has nothing to do with materials.
    MakeTriangles(*lMesh, pLayout == 5 ? 0 : -1);
    KVynMaterial* lMaterials[2] = {pManager.CreateKVynMaterial("Red"), pManager.CreateKVynMaterial("Blue")};
    lMaterials[0]->SetDefaultDiffuseColor(KVynColor(1.0, 0.0, 0.0, 1.0));
    lMaterials[0]->SetDefaultShininess(0.5);
    lMaterials[1]->SetDefaultDiffuseColor(KVynColor(0.0, 0.0, 1.0, 1.0));
    lMaterials[1]->SetDefaultOpacity(0.25);
    lMaterials[1]->SetShadingModel("lambert");
    for (KVynMaterial* lMaterial : lMaterials) lMesh->AddMaterial(lMaterial, 0);
    // The element exists only because the materials were added to layer 0 just before, so this has
    // to come after that loop.
    KVynLayerElementMaterial* lMaterialElement = lMesh->GetLayer(0)->GetMaterials();
    lMaterialElement->mappingMode = KVynLayerElement::kByPolygon;
    lMaterialElement->referenceMode = KVynLayerElement::kIndexToDirect;
    // Entries already in the array would add to the three below, and by polygon needs exactly one
    // for each of the three polygons. The first triangle is Red, the other two are Blue.
    lMaterialElement->indexArray.Clear();
    for (int lIndex : {0, 1, 1}) lMaterialElement->indexArray.Add(lIndex);

    KVynTexture* lTextures[4];
    char const* const kNames[4] = {"Wood", "Stone", "Dirt", "Moss"};
    for (int i = 0; i < 4; ++i) {
        lTextures[i] = pManager.CreateKVynTexture(kNames[i]);
        // Alphas run 0.25, 0.5, 0.75, 1 and the translations below 0, 0.5, 1, 1.5, so two swapped
        // textures show up in the dump.
        lTextures[i]->SetDefaultAlpha(0.25 * (i + 1));
        lTextures[i]->SetTranslation(0.5 * i, 0.25);
        lTextures[i]->SetMappingType(KVynTexture::eUV);
    }
    lTextures[1]->SetAlphaSource(KVynTexture::eBlack);
    lTextures[2]->SetCropping(1, 2, 3, 4);
    SetTextures(*lMesh, 0, KVynLayerElement::kByPolygon, KVynLayerElement::kIndexToDirect, {lTextures[0], lTextures[1]},
                {0, 1, 0});
    // Indexes are relative to the textures of their own layer: 0 is Dirt and 1 is Moss. In version
    // 5 the file has them as 2 and 3, since the first layer comes before with two.
    SetTextures(*lMesh, 1, KVynLayerElement::kByPolygon, KVynLayerElement::kIndexToDirect, {lTextures[2], lTextures[3]},
                {0, 0, 1});
    // Both layers get the same four UVs, one for each point of the mesh.
    SetUVs(*lMesh, 0, KVynLayerElement::kByVertice, KVynLayerElement::kDirect, 4, {});
    SetUVs(*lMesh, 1, KVynLayerElement::kByVertice, KVynLayerElement::kDirect, 4, {});
    // The order of adding fixes the entity's indexes: texture 1 is Stone and material 1 is Blue,
    // which the name test below picks by number.
    for (KVynTexture* lTexture : lTextures) pScene.GetEntity()->AddTexture(lTexture);
    for (KVynMaterial* lMaterial : lMaterials) pScene.GetEntity()->AddMaterial(lMaterial);
}

TEST(MaterialRoundTrip, MeshWithMaterialsAndTexturesOnTwoLayers) {
    vyntest::TempDir lDir;
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(lLayout) + " mode " + std::to_string(lMode));
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            BuildLayeredMesh(lManager, *lScene, lLayout);
            // One dump serves twice: it is compared with what is read back and, after the write,
            // with the scene itself.
            std::string const lWritten = vyntest::DumpScene(*lScene);
            // Layout and mode are part of the file name, so the six combinations do not write over
            // each other.
            std::string const lPath = lDir.File("layered" + std::to_string(lLayout) + std::to_string(lMode) + ".vyn");
            std::string const lRead = vyntest::RoundTripDump(lManager, *lScene, lLayout, lMode, lPath);
            // An empty text means that the dumps agree; otherwise the failure message shows what
            // the comparison returned.
            EXPECT_EQ("", vyntest::CompareDumps(lWritten, lRead));
            // Writing left the scene as it was.
            EXPECT_EQ(lWritten, vyntest::DumpScene(*lScene));
            lManager.DestroyKVynScene(lScene, true);
        }
    }
}

// Three textured layers: the second and third number their textures past
// the blocks of the layers before.
void BuildThreeTextureLayers(KVynSdkManager& pManager, KVynScene& pScene) {
    // The base scene is built for layout 5, with polygon group 0. The builder takes no layout
    // argument, so the row that uses it has to keep layout 5 too.
    BuildLayeredMesh(pManager, pScene, 5);
    // The box hangs below the group node, so the search must reach deeper than the root's own
    // children. It is looked up with the "Model::" prefix, although it was created as "Box".
    KVynMesh* lMesh = pScene.GetRootNode()->FindChild("Model::Box", true, false)->GetMesh();
    KVynTexture* lGrass = pManager.CreateKVynTexture("Grass");
    pScene.GetEntity()->AddTexture(lGrass);
    // The two layers before hold two textures each, so entry 0 of this one has to be numbered 4 in
    // the file. Counting from 0 again would give back Wood instead of Grass.
    SetTextures(*lMesh, 2, KVynLayerElement::kAllSame, KVynLayerElement::kIndexToDirect, {lGrass}, {0});
}

TEST(MaterialRoundTrip, MendedMismatchRows) {
    vyntest::TempDir lDir;
    vyntest::MismatchRow const kRows[] = {
        {"M13", "version-5 texture numbers of later layers count the earlier layers' blocks", 5,
         BuildThreeTextureLayers, true},
    };
    for (vyntest::MismatchRow const& lRow : kRows) vyntest::CheckMismatchRow(lRow, lDir.Path());
}

// A name the text form cannot hold fails the write under the name of the
// object that carries it.
TEST(MaterialRoundTrip, UnsafeNameFailsUnderItsObject) {
    vyntest::TempDir lDir;
    for (int lLayout : {5, 6}) {
        for (bool lTexture : {true, false}) {
            SCOPED_TRACE(std::to_string(lLayout) + (lTexture ? " texture" : " material"));
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            BuildLayeredMesh(lManager, *lScene, lLayout);
            // Both branches are cast to the common base, since a conditional expression needs one
            // type for its two sides.
            KVynObject* lObject = lTexture ? static_cast<KVynObject*>(lScene->GetEntity()->GetTexture(1))
                                           : static_cast<KVynObject*>(lScene->GetEntity()->GetMaterial(1));
            // The name is changed only after the scene is complete, so this object is the only
            // difference from the scene that the round trip test writes.
            lObject->SetName("Bad\"Name");
            vyntest::WriteResult const lResult =
                vyntest::WriteWithWriter(lManager, *lScene, lLayout, 0, lDir.File("unsafe.vyn"));
            EXPECT_FALSE(lResult.mWritten);
            // The name is taken from the object rather than repeated as text, so the check follows
            // whatever GetName returns. It must appear between quotes in the message, in addition
            // to the quote inside it.
            EXPECT_NE(std::string::npos, lResult.mText.find(std::string("\"") + lObject->GetName() + "\""))
                << lResult.mText;
            lManager.DestroyKVynScene(lScene, true);
        }
    }
}

}  // namespace
