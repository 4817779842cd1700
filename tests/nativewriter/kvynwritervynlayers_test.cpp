// Version-6 layer elements and "Layer" blocks: the common head and the
// kinds' fields, elements numbered over those written, skipped elements
// without entries, material and texture numbers through the node's
// connections, expanded normals, and surfaces' UV elements.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvyntexture.h"
#include "kernel/containers/kset.h"
#include "fronts/kvynexporter.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynpropertyhandler.h"
#include "tests/nativewriter/writerblocks.h"
#include "tests/nativewriter/writermesh.h"

using namespace vynsdk_400;
using namespace vyntest;

namespace {

using E = KVynLayerElement;

// One "Layer" block: its number and its entries as "Word TypedIndex".
struct LayerBlock {
    int mNumber;
    std::vector<std::string> mEntries;
    bool operator==(LayerBlock const& pOther) const {
        return mNumber == pOther.mNumber && mEntries == pOther.mEntries;
    }
};

std::ostream& operator<<(std::ostream& pOut, LayerBlock const& pBlock) {
    pOut << "Layer " << pBlock.mNumber << " {";
    for (std::string const& lEntry : pBlock.mEntries) pOut << " " << lEntry;
    return pOut << " }";
}

std::string Trimmed(std::string const& pLine) {
    size_t const lFirst = pLine.find_first_not_of(' ');
    return lFirst == std::string::npos ? std::string() : pLine.substr(lFirst);
}

// The "Layer" blocks of the file, in order, read off its field dump.
std::vector<LayerBlock> LayerBlocks(std::string const& pPath) {
    std::vector<LayerBlock> lBlocks;
    std::string const lDump = DumpFieldTree(pPath);
    size_t lAt = 0;
    int lDepth = 0;  // inside a "Layer" block: its nesting, else 0
    std::string lType;
    while (lAt < lDump.size()) {
        size_t lEnd = lDump.find('\n', lAt);
        if (lEnd == std::string::npos) lEnd = lDump.size();
        std::string const lLine = Trimmed(lDump.substr(lAt, lEnd - lAt));
        lAt = lEnd + 1;
        if (lDepth == 0) {
            if (lLine.compare(0, 7, "Layer: ") == 0) {
                lBlocks.push_back({std::atoi(lLine.c_str() + 7), {}});
                lDepth = 1;
            }
            continue;
        }
        if (lLine == "}") {
            --lDepth;
            continue;
        }
        if (lLine.back() == '{') ++lDepth;
        if (lLine.compare(0, 6, "Type: ") == 0) lType = lLine.substr(6);
        if (lLine.compare(0, 12, "TypedIndex: ") == 0)
            lBlocks.back().mEntries.push_back(lType + " " + lLine.substr(12));
    }
    return lBlocks;
}

struct LayerWriting : ::testing::Test {
    LayerWriting() : mScene(mManager.CreateKVynScene()) {}

    KVynMesh* AddMesh(char const* pName = "M") {
        KVynMesh* lMesh = MakeMesh(mManager, 4, {{0, 1, 2}, {2, 1, 3}});
        mNode = AttachNode(mManager, *mScene, pName, lMesh);
        return lMesh;
    }
    std::string Write(int pMode = 0) {
        std::string const lPath = mDir.File("l" + std::to_string(mFiles++) + ".vyn");
        EXPECT_EQ("", WriteScene(mManager, *mScene, 6, pMode, lPath));
        return lPath;
    }
    KVynMaterial* Material(char const* pName) { return mManager.CreateKVynMaterial(pName); }
    KVynTexture* Texture(char const* pName) { return mManager.CreateKVynTexture(pName); }
    // Connected to the mesh's node, as the write's preparation does.
    void Connect(KVynMaterial* pMaterial) { mNode->GetPropertyHandler()->ConnectSrc(pMaterial->GetPropertyHandler()); }
    void Connect(KVynTexture* pTexture) { mNode->GetPropertyHandler()->ConnectSrc(pTexture->GetPropertyHandler()); }

    TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene;
    KVynNode* mNode = nullptr;
    int mFiles = 0;
};

// ---- Heads, kinds and skip rules

// Every kind's block: the number, the common head, then its own fields in
// order.
TEST_F(LayerWriting, ElementBlocksInOrder) {
    KVynMesh* lMesh = AddMesh();
    KVynLayer* lLayer = LayerAt(*lMesh, 0);
    lLayer->SetNormals(NewNormals(E::kByVertice, E::kDirect,
                                  {KVynVector4(1, 0, 0, 0), KVynVector4(0, 1, 0, 0), KVynVector4(0, 0, 1, 0),
                                   KVynVector4(1, 0, 0, 0)}));
    lLayer->SetPolygonGroups(NewElement<KVynLayerElementPolygonGroup>(E::kByPolygon, E::kIndex, {5, 6}));
    auto* lColors = NewElement<KVynLayerElementVertexColor>(E::kByVertice, E::kIndexToDirect, {0, 0, 0, 0});
    lColors->directArray.Add(KVynColor(0.25, 0.5, 0.75, 1));
    lLayer->SetVertexColors(lColors);
    lLayer->SetUVs(NewUVs(E::kByPolygonVertex, E::kIndexToDirect, {KVynVector2(0.5, 0.25)}, {0, 0, 0, 0, 0, 0}));
    KVynMaterial* lMaterial = Material("Mat");
    lMesh->AddMaterial(lMaterial, 0);
    lLayer->GetMaterials()->mappingMode = E::kAllSame;
    lLayer->GetMaterials()->referenceMode = E::kIndexToDirect;
    lLayer->GetMaterials()->indexArray.Add(0);
    lMesh->AddTexture(Texture("Tex"), 0);
    KVynLayerElementTexture* lTextures = lLayer->GetTextures();
    lTextures->mappingMode = E::kByPolygon;
    lTextures->blendMode = KVynLayerElementTexture::kModulate;
    lTextures->alpha = 0.5;
    lTextures->indexArray.Add(0);
    lTextures->indexArray.Add(-1);
    std::string const lPath = Write();

    struct Kind {
        char const* mWord;
        std::vector<std::string> mFields;
    } const kKinds[] = {
        {"LayerElementNormal", {"Normals"}},
        {"LayerElementPolygonGroup", {"PolygonGroup"}},
        {"LayerElementColor", {"Colors", "ColorIndex"}},
        {"LayerElementUV", {"UV", "UVIndex"}},
        {"LayerElementMaterial", {"Materials"}},
        {"LayerElementTexture", {"BlendMode", "TextureAlpha", "TextureId"}},
    };
    for (Kind const& lKind : kKinds) {
        SCOPED_TRACE(lKind.mWord);
        EXPECT_EQ("0", FieldValue(lPath, lKind.mWord));
        std::vector<std::string> lExpected = {"Version", "MappingInformationType", "ReferenceInformationType"};
        lExpected.insert(lExpected.end(), lKind.mFields.begin(), lKind.mFields.end());
        EXPECT_EQ(lExpected, TextFieldOrder(lPath, lKind.mWord));
    }
    EXPECT_EQ("5 6", FieldValue(lPath, "PolygonGroup"));
    EXPECT_EQ("0.25 0.5 0.75 1", FieldValue(lPath, "Colors"));
    EXPECT_EQ("0 0 0 0", FieldValue(lPath, "ColorIndex"));
    EXPECT_EQ("0.5 0.25", FieldValue(lPath, "UV"));
    EXPECT_EQ("Modulate", FieldValue(lPath, "BlendMode"));
    EXPECT_EQ("0.5", FieldValue(lPath, "TextureAlpha"));
    EXPECT_EQ("0 -1", FieldValue(lPath, "TextureId"));
    EXPECT_EQ("0", FieldValue(lPath, "Materials"));
    std::vector<LayerBlock> const lLayers = {
        {0,
         {"LayerElementNormal 0", "LayerElementMaterial 0", "LayerElementTexture 0", "LayerElementPolygonGroup 0",
          "LayerElementUV 0", "LayerElementColor 0"}}};
    EXPECT_EQ(lLayers, LayerBlocks(lPath));
}

// Which reference modes each kind leaves out: the reader has nothing to
// take them back with. A texture element naming no texture is left out
// too; the reader counts none of them.
TEST_F(LayerWriting, SkipRules) {
    struct Case {
        char const* mWord;
        E::ELayerElementType mType;
        E::EReferenceMode mReference;
        bool mWritten;
    } const kCases[] = {
        {"LayerElementNormal", E::kNormalsElement, E::kDirect, true},
        {"LayerElementNormal", E::kNormalsElement, E::kIndex, true},
        {"LayerElementNormal", E::kNormalsElement, E::kIndexToDirect, true},
        {"LayerElementPolygonGroup", E::kPolygonGroupsElement, E::kDirect, false},
        {"LayerElementPolygonGroup", E::kPolygonGroupsElement, E::kIndex, true},
        {"LayerElementColor", E::kVertexColorsElement, E::kIndex, false},
        {"LayerElementColor", E::kVertexColorsElement, E::kDirect, true},
        {"LayerElementUV", E::kUVsElement, E::kIndex, false},
        {"LayerElementUV", E::kUVsElement, E::kIndexToDirect, true},
        {"LayerElementMaterial", E::kMaterialsElement, E::kDirect, false},
        {"LayerElementMaterial", E::kMaterialsElement, E::kIndex, true},
        {"LayerElementTexture", E::kTexturesElement, E::kDirect, false},
        {"LayerElementTexture", E::kTexturesElement, E::kIndexToDirect, true},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(std::string(lCase.mWord) + " reference " + std::to_string(lCase.mReference));
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynMesh* lMesh = MakeMesh(lManager, 3, {{0, 1, 2}});
        AttachNode(lManager, *lScene, "M", lMesh);
        KVynLayer* lLayer = LayerAt(*lMesh, 0);
        switch (lCase.mType) {
            case E::kNormalsElement:
                lLayer->SetNormals(NewNormals(E::kAllSame, lCase.mReference, {KVynVector4(0, 0, 1, 0)}, {0}));
                break;
            case E::kPolygonGroupsElement:
                lLayer->SetPolygonGroups(
                    NewElement<KVynLayerElementPolygonGroup>(E::kByPolygon, lCase.mReference, {1}));
                break;
            case E::kVertexColorsElement:
                lLayer->SetVertexColors(NewElement<KVynLayerElementVertexColor>(E::kAllSame, lCase.mReference, {0}));
                lLayer->GetVertexColors()->directArray.Add(KVynColor());
                break;
            case E::kUVsElement:
                lLayer->SetUVs(NewUVs(E::kAllSame, lCase.mReference, {KVynVector2(1, 1)}, {0}));
                break;
            case E::kMaterialsElement:
                lLayer->SetMaterials(NewElement<KVynLayerElementMaterial>(E::kAllSame, lCase.mReference, {0}));
                break;
            case E::kTexturesElement:
                lLayer->SetTextures(NewElement<KVynLayerElementTexture>(E::kAllSame, lCase.mReference, {0}));
                break;
        }
        std::string const lPath = mDir.File("skip.vyn");
        ASSERT_EQ("", WriteScene(lManager, *lScene, 6, 0, lPath));
        EXPECT_EQ(lCase.mWritten, HasField(lPath, lCase.mWord));
        // The layer block is there either way; only a written element has
        // its entry.
        std::vector<LayerBlock> lExpected = {{0, {}}};
        if (lCase.mWritten) lExpected[0].mEntries.push_back(std::string(lCase.mWord) + " 0");
        EXPECT_EQ(lExpected, LayerBlocks(lPath));
        lManager.DestroyKVynScene(lScene, true);
    }
}

// ---- Numbering

// Two UV layers give elements 0 and 1 and a layer block each; a layer
// without element gets no block, and the next one its number.
TEST_F(LayerWriting, TwoUVLayersAndAnEmptyLayer) {
    KVynMesh* lMesh = AddMesh();
    LayerAt(*lMesh, 0)->SetUVs(NewUVs(E::kByVertice, E::kDirect, PointUVs(4)));
    LayerAt(*lMesh, 2)->SetUVs(NewUVs(E::kByPolygonVertex, E::kIndexToDirect, PointUVs(2), {0, 1, 0, 1, 0, 1}));
    ASSERT_EQ(3, lMesh->GetLayerCount());
    std::string const lPath = Write();
    EXPECT_EQ((std::vector<std::string>{"0", "1"}), FieldValues(lPath, "LayerElementUV"));
    std::vector<LayerBlock> const lExpected = {{0, {"LayerElementUV 0"}}, {1, {"LayerElementUV 1"}}};
    EXPECT_EQ(lExpected, LayerBlocks(lPath));

    KVynScene* lRead = mManager.CreateKVynScene();
    ASSERT_TRUE(ReadWithReader(mManager, *lRead, lPath));
    KVynMesh* lBack = FindRead(*lRead, "M")->GetMesh();
    ASSERT_EQ(2, lBack->GetLayerCount());
    EXPECT_EQ(E::kByVertice, lBack->GetLayer(0)->GetUVs()->mappingMode);
    EXPECT_EQ(E::kByPolygonVertex, lBack->GetLayer(1)->GetUVs()->mappingMode);
    mManager.DestroyKVynScene(lRead, true);
}

// A direct material element in layer 0 is left out: the index-to-direct
// one of layer 1 is element 0, and layer 0 names no material element (it
// would name layer 1's).
TEST_F(LayerWriting, SkippedMaterialElementTakesNoNumber) {
    KVynMesh* lMesh = AddMesh();
    KVynMaterial* lFirst = Material("First");
    KVynMaterial* lSecond = Material("Second");
    lMesh->AddMaterial(lFirst, 0);
    LayerAt(*lMesh, 0)->GetMaterials()->mappingMode = E::kAllSame;
    LayerAt(*lMesh, 0)->SetUVs(NewUVs(E::kByVertice, E::kDirect, PointUVs(4)));
    lMesh->AddMaterial(lSecond, 1);
    lMesh->AddMaterial(lFirst, 1);
    KVynLayerElementMaterial* lIndexed = lMesh->GetLayer(1)->GetMaterials();
    lIndexed->mappingMode = E::kByPolygon;
    lIndexed->referenceMode = E::kIndexToDirect;
    lIndexed->indexArray.Add(0);
    lIndexed->indexArray.Add(1);
    std::string const lPath = Write();
    EXPECT_EQ((std::vector<std::string>{"0"}), FieldValues(lPath, "LayerElementMaterial"));
    std::vector<LayerBlock> const lExpected = {{0, {"LayerElementUV 0"}}, {1, {"LayerElementMaterial 0"}}};
    EXPECT_EQ(lExpected, LayerBlocks(lPath));
    // The write connects layer 0's material first: it is connection 0.
    EXPECT_EQ("1 0", FieldValue(lPath, "Materials"));
}

// A texture element with an empty index array is left out, and the next
// texture element takes number 0.
TEST_F(LayerWriting, TextureElementWithoutIndexesIsLeftOut) {
    KVynMesh* lMesh = AddMesh();
    KVynTexture* lTexture = Texture("Tex");
    lMesh->AddTexture(lTexture, 0);
    lMesh->GetLayer(0)->GetTextures()->mappingMode = E::kAllSame;
    lMesh->AddTexture(lTexture, 1);
    lMesh->GetLayer(1)->GetTextures()->mappingMode = E::kAllSame;
    lMesh->GetLayer(1)->GetTextures()->indexArray.Add(0);
    std::string const lPath = Write();
    EXPECT_EQ((std::vector<std::string>{"0"}), FieldValues(lPath, "LayerElementTexture"));
    std::vector<LayerBlock> const lExpected = {{0, {}}, {1, {"LayerElementTexture 0"}}};
    EXPECT_EQ(lExpected, LayerBlocks(lPath));
    EXPECT_EQ("0", FieldValue(lPath, "TextureId"));
}

// ---- Values

// Indexed normals go expanded through their index array, as direct ones;
// an index naming no normal gives a zero normal.
TEST_F(LayerWriting, IndexedNormalsExpanded) {
    KVynMesh* lMesh = AddMesh();
    LayerAt(*lMesh, 0)->SetNormals(NewNormals(E::kByPolygonVertex, E::kIndexToDirect,
                                              {KVynVector4(1, 0, 0, 0), KVynVector4(0, 0, 1, 0)},
                                              {1, 0, 1, 1, 5, -1}));
    std::string const lPath = Write();
    EXPECT_EQ("ByPolygonVertex", FieldValues(lPath, "MappingInformationType").front());
    EXPECT_EQ("Direct", FieldValues(lPath, "ReferenceInformationType").front());
    EXPECT_EQ("0 0 1 1 0 0 0 0 1 0 0 1 0 0 0 0 0 0", FieldValue(lPath, "Normals"));
    // The direct array alone is left as it was.
    EXPECT_EQ(2, lMesh->GetLayer(0)->GetNormals()->directArray.GetCount());
    EXPECT_EQ(E::kIndexToDirect, lMesh->GetLayer(0)->GetNormals()->referenceMode);
}

// Index-to-direct entries become the connection positions of the objects
// they name; -1 stays; an entry at the direct count or below -1 names no
// object and gives -1; index-mode entries are connection positions already.
TEST_F(LayerWriting, MaterialAndTextureNumbersThroughConnections) {
    KVynMesh* lMesh = AddMesh();
    KVynMaterial* lA = Material("A");
    KVynMaterial* lB = Material("B");
    KVynMaterial* lLoose = Material("Loose");
    Connect(lA);
    Connect(lB);
    KVynTexture* lT = Texture("T");
    KVynTexture* lU = Texture("U");
    Connect(lU);
    Connect(lT);
    auto* lMaterials = NewElement<KVynLayerElementMaterial>(E::kByPolygon, E::kIndexToDirect, {0, 1, -1, 2, 3, -2});
    lMaterials->directArray.Add(lB);
    lMaterials->directArray.Add(lA);
    lMaterials->directArray.Add(lLoose);
    LayerAt(*lMesh, 0)->SetMaterials(lMaterials);
    auto* lIndexMode = NewElement<KVynLayerElementMaterial>(E::kByPolygon, E::kIndex, {1, 7, -3});
    LayerAt(*lMesh, 1)->SetMaterials(lIndexMode);
    auto* lTextures = NewElement<KVynLayerElementTexture>(E::kByPolygon, E::kIndexToDirect, {0, 1, 2, -1});
    lTextures->directArray.Add(lT);
    lTextures->directArray.Add(lU);
    LayerAt(*lMesh, 0)->SetTextures(lTextures);

    // Block by block: no write preparation touches the entries.
    GeometryWriter6 lWriter(mManager);
    std::string const lPath = lWriter.WriteGeometry(mDir.File("connections.vyn"), *lMesh);
    EXPECT_EQ((std::vector<std::string>{"1 0 -1 -1 -1 -1", "1 7 -3"}), FieldValues(lPath, "Materials"));
    EXPECT_EQ("1 0 -1 -1", FieldValue(lPath, "TextureId"));

    // One entry at a time.
    KVynWriterVynCommon& lCommon = lWriter.Writer();
    KObject* lHandler = mNode->GetPropertyHandler();
    EXPECT_EQ(1, lCommon.MapLayeredMaterialIndexToConnectionIndex(lHandler, lMaterials, 0));
    EXPECT_EQ(0, lCommon.MapLayeredMaterialIndexToConnectionIndex(lHandler, lMaterials, 1));
    EXPECT_EQ(-1, lCommon.MapLayeredMaterialIndexToConnectionIndex(lHandler, lMaterials, 2));
    EXPECT_EQ(-1, lCommon.MapLayeredMaterialIndexToConnectionIndex(lHandler, lMaterials, 3));
    EXPECT_EQ(-1, lCommon.MapLayeredMaterialIndexToConnectionIndex(lHandler, lMaterials, -5));
    EXPECT_EQ(-1, lCommon.MapLayeredMaterialIndexToConnectionIndex(nullptr, lMaterials, 0));
    EXPECT_EQ(1, lCommon.MapLayeredTextureIndexToConnectionIndex(lHandler, lTextures, 0));
    EXPECT_EQ(0, lCommon.MapLayeredTextureIndexToConnectionIndex(lHandler, lTextures, 1));
}

// Surfaces write their UV elements and layers too; other kinds of element
// are a mesh's, and a surface's layer block names none of them.
TEST_F(LayerWriting, SurfaceUVElements) {
    KVynNurb* lNurb = mManager.CreateKVynNurb();
    lNurb->SetOrder(2, 2);
    lNurb->InitControlPoints(2, KVynNurb::eOpen, 2, KVynNurb::eOpen);
    AttachNode(mManager, *mScene, "S", lNurb);
    LayerAt(*lNurb, 0)->SetUVs(NewUVs(E::kByVertice, E::kDirect, PointUVs(4)));
    LayerAt(*lNurb, 0)->SetNormals(NewNormals(E::kByVertice, E::kDirect, {KVynVector4(0, 0, 1, 0)}));
    LayerAt(*lNurb, 1)->SetVertexColors(NewElement<KVynLayerElementVertexColor>(E::kByVertice, E::kDirect));
    GeometryWriter6 lWriter(mManager);
    std::string const lPath = lWriter.WriteGeometry(mDir.File("surface.vyn"), *lNurb);
    EXPECT_EQ("0", FieldValue(lPath, "LayerElementUV"));
    EXPECT_FALSE(HasField(lPath, "LayerElementNormal"));
    EXPECT_FALSE(HasField(lPath, "LayerElementColor"));
    std::vector<LayerBlock> const lExpected = {{0, {"LayerElementUV 0"}}, {1, {}}};
    EXPECT_EQ(lExpected, LayerBlocks(lPath));
}

}  // namespace
