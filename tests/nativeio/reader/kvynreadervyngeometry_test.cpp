// Layer elements and their layer bindings (version 6), and the inline
// textures and legacy texture layers of version-5 geometry, read from
// hand-made files.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvyntexture.h"
#include "tests/support/nativereader.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::WriteDoubles;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteString;

namespace {

// Writes small geometry bodies field by field, reads them back and checks the layers, elements,
// modes and index arrays that result. The free functions write the fields, and GeometryReading
// turns a body into a file and reads a whole mesh from it. Two fixtures derived from it call
// single reader steps instead, to see a return value or to start from layers built by hand. There
// the inline textures have to be read first, because the reader keeps them as a pending list that
// later texture ids index.
NativeBody NumberReadervyngeometry(int pValue) {
    return [pValue](KVyn& f) { f.FieldWriteI(pValue); };
}

// A "LayerElementUV" with one pair per value of pFirst and its modes.
void WriteUVElement(KVyn& pFile, char const* pMapping, char const* pReference, std::vector<double> const& pUVs,
                    std::vector<int> const& pIndexes) {
    // The number is 0 for each element, even when a test writes several. Typed indexes in a layer
    // therefore count elements of a type in the order written, not by this number.
    WriteField(pFile, "LayerElementUV", NumberReadervyngeometry(0), [&](KVyn& f) {
        WriteInts(f, "Version", {101});
        WriteString(f, "MappingInformationType", pMapping);
        WriteString(f, "ReferenceInformationType", pReference);
        f.FieldWriteBegin("UV");
        for (double lValue : pUVs) f.FieldWriteD(lValue);
        f.FieldWriteEnd();
        // The field is written even for an empty pIndexes, so a direct element carries a UVIndex
        // without values.
        f.FieldWriteBegin("UVIndex");
        for (int lValue : pIndexes) f.FieldWriteI(lValue);
        f.FieldWriteEnd();
    });
}

// One entry of a layer: the element type by its field name, and which element of that type is
// meant, counted from 0.
struct Binding {
    char const* mType;
    int mTypedIndex;
};

// pIndex goes into the file unchecked, so tests can ask for a negative or a huge layer index.
void WriteLayer(KVyn& pFile, int pIndex, std::vector<Binding> const& pBindings) {
    WriteField(pFile, "Layer", NumberReadervyngeometry(pIndex), [&](KVyn& f) {
        WriteInts(f, "Version", {100});
        for (Binding const& lBinding : pBindings) {
            WriteField(f, "LayerElement", nullptr, [&](KVyn& g) {
                WriteString(g, "Type", lBinding.mType);
                WriteInts(g, "TypedIndex", {lBinding.mTypedIndex});
            });
        }
    });
}

// A version-5 "Texture" field named pName.
void WriteTexture(KVyn& pFile, char const* pName) {
    // The name is a value of the field itself, while the media name sits in its block.
    WriteField(
        pFile, "Texture", [pName](KVyn& f) { f.FieldWriteC(pName); },
        [](KVyn& f) { WriteString(f, "Media", "Video::Pic"); });
}

// The mesh comes from mManager, and the tests use it without deleting it.
struct GeometryReading : vyntest::NativeReaderTest {
    // A mesh of pPoints control points and the triangles of pPolygons read
    // through the mesh reader, in the given layout.
    KVynMesh* ReadMesh(NativeBody const& pBody, bool pVersion5, bool pBinary = true) {
        OpenWith(pBody, pVersion5, pBinary);
        KVynMesh* lMesh = mManager.CreateKVynMesh();
        // An ASSERT cannot be used in a function that returns a value, so a null mesh is recorded
        // here, skipped below and checked again by the caller.
        EXPECT_NE(nullptr, lMesh);
        if (lMesh) mReader.ReadKVynMesh(*lMesh);
        return lMesh;
    }
};

// Four points and three triangles.
void WriteThreeTriangles(KVyn& pFile) {
    WriteDoubles(pFile, "Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    // The negative values close the triangles 0 1 2, 0 2 3 and 1 2 3. That makes nine corners, the
    // number of indexes a by-polygon-vertex element needs, and three polygons for by-polygon ones.
    WriteInts(pFile, "PolygonVertexIndex", {0, 1, -3, 0, 2, -4, 1, 2, -4});
}

// Matching is by exact letter case, and an unknown or null word gives 0. For mapping that means no
// mapping, but for reference and blend modes 0 is also the value of Direct and Translucent, so
// there a misspelt word cannot be told from those.
TEST(LayerWordConverters, ExactWordsOnly) {
    struct Case {
        int (*mConvert)(char const*);
        char const* mWord;
        int mValue;
    } const kCases[] = {
        {ConvertMappingModeToken, "ByVertice", 1},       {ConvertMappingModeToken, "ByPolygonVertex", 2},
        {ConvertMappingModeToken, "ByPolygon", 3},       {ConvertMappingModeToken, "AllSame", 4},
        {ConvertMappingModeToken, "byvertice", 0},       {ConvertMappingModeToken, nullptr, 0},
        {ConvertReferenceModeToken, "Direct", 0},        {ConvertReferenceModeToken, "Index", 1},
        {ConvertReferenceModeToken, "IndexToDirect", 2}, {ConvertReferenceModeToken, "indextodirect", 0},
        {ConvertBlendModeToken, "Add", 1},               {ConvertBlendModeToken, "Modulate", 2},
        {ConvertBlendModeToken, "Modulate2", 3},         {ConvertBlendModeToken, "MaxBlend", 4},
        {ConvertBlendModeToken, "Translucent", 0},       {ConvertBlendModeToken, "ADD", 0},
    };
    for (Case const& lCase : kCases) {
        // Streaming a null char pointer is undefined, so the null case prints a word of its own.
        EXPECT_EQ(lCase.mValue, lCase.mConvert(lCase.mWord)) << (lCase.mWord ? lCase.mWord : "null");
    }
}

// The file holds a single UV element, so only the exact type name with typed index 0 finds it. The
// other bindings are dropped without an error.
TEST_F(GeometryReading, LayerBindingTable) {
    struct Case {
        char const* mName;
        Binding mBinding;
        bool mStored;
    } const kCases[] = {
        {"first UV", {"LayerElementUV", 0}, true},
        {"typed index past the list", {"LayerElementUV", 1}, false},
        {"negative typed index", {"LayerElementUV", -1}, false},
        {"type in other letter case", {"layerelementuv", 0}, false},
        {"kind with no element", {"LayerElementNormal", 0}, false},
    };
    for (bool lBinary : {true, false}) {
        for (Case const& lCase : kCases) {
            SCOPED_TRACE(std::string(lCase.mName) + (lBinary ? " binary" : " text"));
            KVynMesh* lMesh = ReadMesh(
                [&](KVyn& f) {
                    WriteThreeTriangles(f);
                    // Two UV pairs and nine indexes, one per triangle corner; the last index, 1,
                    // is checked below to show that the whole list arrives.
                    WriteUVElement(f, "ByPolygonVertex", "IndexToDirect", {0.5, 0.25, 1, 1}, {0, 1, 1, 0, 1, 0, 0, 0, 1});
                    WriteLayer(f, 0, {lCase.mBinding});
                },
                false, lBinary);
            ASSERT_NE(nullptr, lMesh);
            // The layer exists even when its only binding finds nothing.
            ASSERT_EQ(1, lMesh->GetLayerCount());
            KVynLayerElementUV* lUVs = lMesh->GetLayer(0)->GetUVs();
            EXPECT_EQ(nullptr, lMesh->GetLayer(0)->GetNormals());
            if (!lCase.mStored) {
                EXPECT_EQ(nullptr, lUVs);
                // The checks below need an element, and this case has none.
                continue;
            }
            ASSERT_NE(nullptr, lUVs);
            EXPECT_EQ(KVynLayerElement::kByPolygonVertex, lUVs->mappingMode);
            EXPECT_EQ(KVynLayerElement::kIndexToDirect, lUVs->referenceMode);
            ASSERT_EQ(2, lUVs->directArray.GetCount());
            EXPECT_EQ(KVynVector2(0.5, 0.25), lUVs->directArray[0]);
            ASSERT_EQ(9, lUVs->indexArray.GetCount());
            EXPECT_EQ(1, lUVs->indexArray[8]);
        }
    }
}

// One element of each kind on a single layer, each with a different oddity in its values.
TEST_F(GeometryReading, ElementValueFields) {
    KVynMesh* lMesh = ReadMesh(
        [](KVyn& f) {
            WriteThreeTriangles(f);
            WriteField(f, "LayerElementNormal", NumberReadervyngeometry(0), [](KVyn& g) {
                WriteString(g, "MappingInformationType", "ByVertice");
                WriteString(g, "ReferenceInformationType", "Direct");
                // Thirteen values make four normals of three; the remaining 9 is dropped. The
                // fourth normal reads as (0, 0, -1) with 0 as its fourth component.
                WriteDoubles(g, "Normals", {0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, -1, 9});  // one value too many
            });
            WriteField(f, "LayerElementColor", NumberReadervyngeometry(0), [](KVyn& g) {
                // The wrong letter case leaves the colours without a mapping mode, yet the element
                // is still bound and keeps its colour and its indexes.
                WriteString(g, "MappingInformationType", "byvertice");
                WriteString(g, "ReferenceInformationType", "IndexToDirect");
                WriteDoubles(g, "Colors", {2.0, -1.0, 0.5, 1.0});
                WriteInts(g, "ColorIndex", {0, 0, 0, 0});
            });
            WriteField(f, "LayerElementMaterial", NumberReadervyngeometry(0), [](KVyn& g) {
                WriteString(g, "MappingInformationType", "ByPolygon");
                WriteString(g, "ReferenceInformationType", "IndexToDirect");
                // Material ids fill only the index array. The direct array stays empty here
                // despite IndexToDirect.
                WriteInts(g, "Materials", {0, 1, 0});
            });
            WriteField(f, "LayerElementPolygonGroup", NumberReadervyngeometry(0), [](KVyn& g) {
                WriteString(g, "MappingInformationType", "ByPolygon");
                WriteString(g, "ReferenceInformationType", "Index");
                // Group numbers are stored as they are in the index array, so the third polygon
                // has 6 at position 2.
                WriteInts(g, "PolygonGroup", {4, 5, 6});
            });
            WriteLayer(f, 0,
                       {{"LayerElementNormal", 0},
                        {"LayerElementColor", 0},
                        {"LayerElementMaterial", 0},
                        {"LayerElementPolygonGroup", 0}});
        },
        false);
    ASSERT_NE(nullptr, lMesh);
    KVynLayer* lLayer = lMesh->GetLayer(0);
    ASSERT_NE(nullptr, lLayer);
    ASSERT_NE(nullptr, lLayer->GetNormals());
    ASSERT_EQ(4, lLayer->GetNormals()->directArray.GetCount());
    EXPECT_EQ(KVynVector4(0, 0, -1, 0), lLayer->GetNormals()->directArray[3]);
    ASSERT_NE(nullptr, lLayer->GetVertexColors());
    EXPECT_EQ(KVynLayerElement::kNoMappingInformation, lLayer->GetVertexColors()->mappingMode);
    ASSERT_EQ(1, lLayer->GetVertexColors()->directArray.GetCount());
    EXPECT_DOUBLE_EQ(2.0, lLayer->GetVertexColors()->directArray[0].mRed) << "colours are not clamped";
    EXPECT_EQ(4, lLayer->GetVertexColors()->indexArray.GetCount());
    ASSERT_NE(nullptr, lLayer->GetMaterials());
    EXPECT_EQ(0, lLayer->GetMaterials()->directArray.GetCount());
    EXPECT_EQ(3, lLayer->GetMaterials()->indexArray.GetCount());
    ASSERT_NE(nullptr, lLayer->GetPolygonGroups());
    EXPECT_EQ(6, lLayer->GetPolygonGroups()->indexArray[2]);
}

// Typed indexes for textures skip elements that are direct or have no ids. Of the four written
// here only the last two count, so typed index 0 is the third element and 1 is the fourth.
TEST_F(GeometryReading, TextureElementsCountOnlyWithIds) {
    KVynMesh* lMesh = ReadMesh(
        [](KVyn& f) {
            WriteThreeTriangles(f);
            // A null pAlpha or pBlend, or an empty pIds, leaves that field out altogether, which
            // is how the defaults get tested.
            auto lTexture = [&](char const* pReference, std::vector<int> const& pIds, double const* pAlpha,
                                char const* pBlend) {
                WriteField(f, "LayerElementTexture", NumberReadervyngeometry(0), [&](KVyn& g) {
                    WriteString(g, "MappingInformationType", "ByPolygon");
                    WriteString(g, "ReferenceInformationType", pReference);
                    if (pBlend) WriteString(g, "BlendMode", pBlend);
                    if (pAlpha) WriteDoubles(g, "TextureAlpha", {*pAlpha});
                    if (!pIds.empty()) {
                        g.FieldWriteBegin("TextureId");
                        for (int lId : pIds) g.FieldWriteI(lId);
                        g.FieldWriteEnd();
                    }
                });
            };
            // A named variable, because the lambda takes the alpha by pointer to let null mean
            // absent.
            double const lNegative = -0.5;
            lTexture("Direct", {0, 0, 0}, nullptr, nullptr);  // direct: not counted
            lTexture("IndexToDirect", {}, nullptr, nullptr);   // no ids: not counted
            lTexture("IndexToDirect", {0, 1, 0}, &lNegative, "Add");
            lTexture("IndexToDirect", {1, 1, 1}, nullptr, nullptr);
            // Had the skipped elements been counted, this binding would reach the direct one and
            // the checks on blend mode and alpha would fail.
            WriteLayer(f, 0, {{"LayerElementTexture", 0}});
            WriteLayer(f, 1, {{"LayerElementTexture", 1}});
        },
        false);
    ASSERT_NE(nullptr, lMesh);
    ASSERT_EQ(2, lMesh->GetLayerCount());
    KVynLayerElementTexture* lFirst = lMesh->GetLayer(0)->GetTextures();
    KVynLayerElementTexture* lSecond = lMesh->GetLayer(1)->GetTextures();
    ASSERT_NE(nullptr, lFirst);
    ASSERT_NE(nullptr, lSecond);
    EXPECT_EQ(KVynLayerElementTexture::kAdd, lFirst->blendMode);
    EXPECT_DOUBLE_EQ(0.0, lFirst->alpha) << "a negative alpha is stored as 0";
    EXPECT_EQ(1, lFirst->indexArray[1]);
    EXPECT_DOUBLE_EQ(0.0, lSecond->alpha) << "an absent alpha is 0, not the element's 1";
    // Without a BlendMode word the blend mode is translucent, unlike the version-5 texture layers,
    // which fall back to modulate.
    EXPECT_EQ(KVynLayerElementTexture::kTranslucent, lSecond->blendMode);
    EXPECT_EQ(1, lSecond->indexArray[0]);
}

// Runs under the sanitizers: a shared element would be deleted twice, an
// unplaced one would leak.
TEST_F(GeometryReading, EachElementHasOneOwner) {
    KVynMesh* lMesh = ReadMesh(
        [](KVyn& f) {
            WriteThreeTriangles(f);
            // The three elements hold different UVs, so the checks can tell which one a layer
            // received.
            WriteUVElement(f, "ByVertice", "Direct", {0, 0, 1, 0, 1, 1, 0, 1}, {});
            WriteUVElement(f, "ByVertice", "Direct", {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, {});
            WriteUVElement(f, "AllSame", "Direct", {1, 1}, {});  // named by nobody
            // The same element named twice, then a second element into the
            // slot the first holds.
            WriteLayer(f, 0, {{"LayerElementUV", 0}});
            // Layer 0 already owns this element, so layer 1 is made but gets no UVs from this
            // block.
            WriteLayer(f, 1, {{"LayerElementUV", 0}});
            // A second block for index 1 goes on with the same layer. Element 1 takes the free UV
            // slot, and element 0 is then refused, being owned already and finding the slot
            // filled.
            WriteLayer(f, 1, {{"LayerElementUV", 1}, {"LayerElementUV", 0}});
            WriteLayer(f, -1, {{"LayerElementUV", 1}});
            // An index this large must not make the reader create layers up to it. Element 1 has
            // its owner by now, so neither of the last two blocks has anything left to place.
            WriteLayer(f, INT_MAX, {{"LayerElementUV", 1}});
        },
        false);
    ASSERT_NE(nullptr, lMesh);
    ASSERT_EQ(2, lMesh->GetLayerCount()) << "no layer for -1, none up to INT_MAX";
    ASSERT_NE(nullptr, lMesh->GetLayer(0)->GetUVs());
    EXPECT_EQ(KVynVector2(1, 0), lMesh->GetLayer(0)->GetUVs()->directArray[1]);
    ASSERT_NE(nullptr, lMesh->GetLayer(1)->GetUVs());
    EXPECT_EQ(KVynVector2(0.5, 0.5), lMesh->GetLayer(1)->GetUVs()->directArray[1]);
    // Two layers sharing one pointer would both delete it.
    EXPECT_NE(lMesh->GetLayer(0)->GetUVs(), lMesh->GetLayer(1)->GetUVs());
}

// A layer index beyond the existing layers creates those in between: index 2 gives three layers,
// of which 0 and 1 stay empty.
TEST_F(GeometryReading, LayersAreMadeUpToAReachableIndex) {
    KVynMesh* lMesh = ReadMesh(
        [](KVyn& f) {
            WriteThreeTriangles(f);
            WriteUVElement(f, "ByVertice", "Direct", {0, 0, 1, 0, 1, 1, 0, 1}, {});
            WriteLayer(f, 2, {{"LayerElementUV", 0}});
        },
        false);
    ASSERT_NE(nullptr, lMesh);
    ASSERT_EQ(3, lMesh->GetLayerCount());
    // The layer in between is a real object that can be asked for its elements; it just has none.
    EXPECT_EQ(nullptr, lMesh->GetLayer(1)->GetUVs());
    EXPECT_NE(nullptr, lMesh->GetLayer(2)->GetUVs());
}

// ---- Version 5

TEST_F(GeometryReading, InlineTexturesGoToLayer0WithoutTextureLayers) {
    KVynMesh* lMesh = ReadMesh(
        [](KVyn& f) {
            WriteThreeTriangles(f);
            WriteTexture(f, "Texture::A");
            WriteTexture(f, "Texture::B");
        },
        true);
    ASSERT_NE(nullptr, lMesh);
    // With no texture layer in the file, both inline textures land on layer 0 in file order.
    // GetTexture takes the texture index first and the layer second.
    ASSERT_EQ(2, lMesh->GetTextureCount(0));
    EXPECT_STREQ("Texture::A", lMesh->GetTexture(0, 0)->GetName());
    EXPECT_STREQ("Texture::B", lMesh->GetTexture(1, 0)->GetName());

    // The same two textures with a texture layer block: now they stay off layer 0, and only the
    // one the block names is placed.
    lMesh = ReadMesh(
        [](KVyn& f) {
            WriteThreeTriangles(f);
            WriteTexture(f, "Texture::A");
            WriteTexture(f, "Texture::B");
            WriteField(f, "GeometryLayer", nullptr, [](KVyn& g) {
                WriteField(g, "LayerTextureInfo", nullptr, [](KVyn& h) {
                    // Mode 2 is one texture for the whole mesh, so a single id is enough; id 1 is
                    // the second inline texture.
                    WriteInts(h, "TextureMode", {2});
                    WriteInts(h, "TextureId", {1});
                });
            });
        },
        true);
    ASSERT_NE(nullptr, lMesh);
    EXPECT_EQ(0, lMesh->GetTextureCount(0));
    // The block gets a new layer after layer 0 rather than filling layer 0.
    ASSERT_EQ(2, lMesh->GetLayerCount());
    KVynLayerElementTexture* lTextures = lMesh->GetLayer(1)->GetTextures();
    ASSERT_NE(nullptr, lTextures);
    EXPECT_EQ(KVynLayerElement::kAllSame, lTextures->mappingMode);
    EXPECT_EQ(KVynLayerElementTexture::kModulate, lTextures->blendMode) << "default blend 2";
    // Only the texture in use is copied to the direct array, so Texture::A does not appear in it.
    ASSERT_EQ(1, lTextures->directArray.GetCount());
    EXPECT_STREQ("Texture::B", lTextures->directArray[0]->GetName());
}

// Runs the version-5 reading steps one by one, so that the return value of the texture layer step
// can be checked, which ReadMesh does not show.
struct TextureLayerReading : GeometryReading {
    KVynMesh* mMesh = nullptr;
    // What the texture layer step returned in the latest Read. The tests see false for a mode it
    // does not know and for ids it had to replace.
    bool mResult = true;
    // A version-5 mesh of three triangles with pTextures pending textures,
    // then one legacy texture layer block into a new layer.
    void Read(int pTextures, NativeBody const& pInfo, bool pBinary = true) {
        OpenWith(
            [&](KVyn& f) {
                WriteThreeTriangles(f);
                // Names follow the ids: pending texture 0 is Texture::T0, and so on.
                for (int i = 0; i < pTextures; ++i) WriteTexture(f, ("Texture::T" + std::to_string(i)).c_str());
                WriteField(f, "Info", nullptr, pInfo);
            },
            true, pBinary);
        mMesh = mManager.CreateKVynMesh();
        ASSERT_NE(nullptr, mMesh);
        // The order matters: the texture ids in the block index the pending list, so the inline
        // textures have to be read before the layer that refers to them.
        mReader.ReadKVynMeshVertices(*mMesh);
        mReader.ReadKVynMeshPolygonIndex(*mMesh);
        mReader.ReadKVynGeometryTexture(*mMesh);
        IVynObject& lObject = *mReader.GetObjectLayer();
        // The layer step fills an existing layer, given by index, so one is made for it here.
        int const lLayer = mMesh->CreateLayer();
        ASSERT_TRUE(lObject.FieldReadBegin("Info"));
        // The layer step expects to stand inside the block. The two end calls below close block
        // and field in reverse order.
        ASSERT_TRUE(lObject.FieldReadBlockBegin());
        mResult = mReader.ReadKVynGeometryTextureLayer(*mMesh, lLayer);
        lObject.FieldReadBlockEnd();
        lObject.FieldReadEnd();
    }
    // The last layer is the one Read has just created.
    KVynLayer* Layer() { return mMesh->GetLayer(mMesh->GetLayerCount() - 1); }
};

// The direct array holds each texture once, in order of first use, not the whole pending list. Ids
// 3, 3, 1 make the entries T3 and T1 and the indexes 0, 0, 1.
TEST_F(TextureLayerReading, ByPolygonIdsShareDirectEntries) {
    Read(4, [](KVyn& f) {
        WriteInts(f, "TextureMode", {6});
        WriteInts(f, "TextureIdCount", {3});
        WriteInts(f, "TextureId", {3, 3, 1});
    });
    EXPECT_TRUE(mResult);
    KVynLayerElementTexture* lTextures = Layer()->GetTextures();
    ASSERT_NE(nullptr, lTextures);
    EXPECT_EQ(KVynLayerElement::kByPolygon, lTextures->mappingMode);
    ASSERT_EQ(2, lTextures->directArray.GetCount());
    EXPECT_STREQ("Texture::T3", lTextures->directArray[0]->GetName());
    EXPECT_STREQ("Texture::T1", lTextures->directArray[1]->GetName());
    ASSERT_EQ(3, lTextures->indexArray.GetCount());
    EXPECT_EQ(0, lTextures->indexArray[0]);
    EXPECT_EQ(0, lTextures->indexArray[1]);
    EXPECT_EQ(1, lTextures->indexArray[2]);
}

// With two pending textures only ids 0 and 1 are known. Id 1 becomes direct entry 0, while 2, just
// past the end, and INT_MIN both turn into -1 and make the step return false.
TEST_F(TextureLayerReading, ByPolygonIdsOutsideThePendingList) {
    // The text form: ids read back as written there too.
    Read(
        2,
        [](KVyn& f) {
            WriteInts(f, "TextureMode", {6});
            WriteInts(f, "TextureId", {1, 2, INT_MIN});
        },
        false);
    EXPECT_FALSE(mResult);
    // What was mended is counted, to reach the caller as a warning.
    EXPECT_EQ(2, mReader.GetReadRepairs().GetCount(KVynReadRepairs::kUnknownTextureIds));
    KVynLayerElementTexture* lTextures = Layer()->GetTextures();
    ASSERT_NE(nullptr, lTextures);
    ASSERT_EQ(1, lTextures->directArray.GetCount());
    ASSERT_EQ(3, lTextures->indexArray.GetCount());
    EXPECT_EQ(0, lTextures->indexArray[0]);
    EXPECT_EQ(-1, lTextures->indexArray[1]) << "no texture for an unknown id";
    EXPECT_EQ(-1, lTextures->indexArray[2]);
}

// An id of -1 says that the polygon has no texture. It keeps its place in the index array and is
// not counted as a repair, unlike other ids outside the list.
TEST_F(TextureLayerReading, ByPolygonIdMinusOneIsNoTextureAndNoMend) {
    Read(2, [](KVyn& f) {
        WriteInts(f, "TextureMode", {6});
        WriteInts(f, "TextureId", {-1, 1, -1});
    });
    KVynLayerElementTexture* lTextures = Layer()->GetTextures();
    ASSERT_NE(nullptr, lTextures);
    ASSERT_EQ(3, lTextures->indexArray.GetCount());
    EXPECT_EQ(-1, lTextures->indexArray[0]);
    // Id 1 is the only texture in use, so it moves to direct entry 0.
    EXPECT_EQ(0, lTextures->indexArray[1]);
    EXPECT_EQ(-1, lTextures->indexArray[2]);
    EXPECT_EQ(0, mReader.GetReadRepairs().GetCount(KVynReadRepairs::kUnknownTextureIds));
}

// Mode 0 means that nothing is stored and is not an error, while a mode the reader does not know
// makes the step return false. Each case varies the texture mode and the UV mode.
TEST_F(TextureLayerReading, InvalidModes) {
    struct Case {
        int mTextureMode;
        int mUVMode;
        bool mResult;
        KVynLayerElement::EMappingMode mUVMapping;
    } const kCases[] = {
        {2, 3, true, KVynLayerElement::kByVertice},  {0, 7, true, KVynLayerElement::kByPolygonVertex},
        {5, 0, false, KVynLayerElement::kNoMappingInformation}, {0, 9, false, KVynLayerElement::kNoMappingInformation},
    };
    for (Case const& lCase : kCases) {
        // Puts both modes in one number: 203 is texture mode 2 with UV mode 3, and 9 is UV mode 9
        // alone.
        SCOPED_TRACE(lCase.mTextureMode * 100 + lCase.mUVMode);
        // Read makes a new mesh each time, so the cases share no layers.
        Read(1, [&](KVyn& f) {
            WriteInts(f, "TextureMode", {lCase.mTextureMode});
            WriteInts(f, "UVMode", {lCase.mUVMode});
            WriteInts(f, "UVCount", {1});
            WriteDoubles(f, "UV", {0.5, 0.5});
        });
        EXPECT_EQ(lCase.mResult, mResult);
        KVynLayerElementUV* lUVs = Layer()->GetUVs();
        // UV mode 0 leaves no element although UV values are in the file. The unknown mode 9 does
        // make one, only without a mapping.
        if (lCase.mUVMode == 0) {
            EXPECT_EQ(nullptr, lUVs);
        } else {
            ASSERT_NE(nullptr, lUVs);
            EXPECT_EQ(lCase.mUVMapping, lUVs->mappingMode);
        }
    }
}

// Of the ids 0, 1, 5, 1 only 5 lies past the two UV pairs. It is replaced by 0, which keeps four
// indexes for the four points, and the step returns false. A texture id out of range becomes -1
// instead.
TEST_F(TextureLayerReading, UVIdsPastTheUVsReadAsZero) {
    Read(0, [](KVyn& f) {
        // Mode 4 maps by control point through an index array, where mode 3 above maps by control
        // point too.
        WriteInts(f, "UVMode", {4});
        WriteInts(f, "UVCount", {2});
        WriteDoubles(f, "UV", {0, 0, 1, 1});
        WriteInts(f, "UVIdCount", {4});
        WriteInts(f, "UVId", {0, 1, 5, 1});
    });
    EXPECT_FALSE(mResult);
    KVynLayerElementUV* lUVs = Layer()->GetUVs();
    ASSERT_NE(nullptr, lUVs);
    EXPECT_EQ(KVynLayerElement::kByVertice, lUVs->mappingMode);
    EXPECT_EQ(KVynLayerElement::kIndexToDirect, lUVs->referenceMode);
    ASSERT_EQ(4, lUVs->indexArray.GetCount());
    int const kExpected[] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(kExpected[i], lUVs->indexArray[i]);
}

// The count in the file is no more than a claim: the direct array is sized by the four values
// present, which make two pairs, so INT_MAX does not lead to a huge allocation.
TEST_F(TextureLayerReading, UVCountDoesNotSizeBeyondTheValues) {
    Read(0, [](KVyn& f) {
        WriteInts(f, "UVMode", {3});
        WriteInts(f, "UVCount", {INT_MAX});
        WriteDoubles(f, "UV", {0.25, 0.75, 1, 1});
    });
    KVynLayerElementUV* lUVs = Layer()->GetUVs();
    ASSERT_NE(nullptr, lUVs);
    ASSERT_EQ(2, lUVs->directArray.GetCount());
    EXPECT_EQ(KVynVector2(0.25, 0.75), lUVs->directArray[0]);
}

// A surface has no polygons to map by, so both the texture mode and the UV mode are refused. The
// elements are created all the same, with no mapping information.
TEST_F(GeometryReading, TextureLayersOnASurfaceRefuseByPolygon) {
    OpenWith(
        [](KVyn& f) {
            WriteTexture(f, "Texture::A");
            WriteField(f, "GeometryLayer", nullptr, [](KVyn& g) {
                WriteField(g, "LayerTextureInfo", nullptr, [](KVyn& h) {
                    WriteInts(h, "TextureMode", {6});
                    WriteInts(h, "UVMode", {8});
                });
            });
        },
        true);
    KVynNurb* lNurb = mManager.CreateKVynNurb();
    ASSERT_NE(nullptr, lNurb);
    // This one call reads the inline texture and the texture layer block for a geometry that is
    // not a mesh.
    mReader.ReadKVynGeometry(*lNurb);
    ASSERT_EQ(1, lNurb->GetLayerCount());
    ASSERT_NE(nullptr, lNurb->GetLayer(0)->GetTextures());
    EXPECT_EQ(KVynLayerElement::kNoMappingInformation, lNurb->GetLayer(0)->GetTextures()->mappingMode);
    ASSERT_NE(nullptr, lNurb->GetLayer(0)->GetUVs());
    EXPECT_EQ(KVynLayerElement::kNoMappingInformation, lNurb->GetLayer(0)->GetUVs()->mappingMode);
}

// Calls CorrectTextureLayers on layers built by hand, so that the direct array can start empty
// while the indexes already point into it.
struct CorrectTextureLayersTest : GeometryReading {
    // Two pending textures and two texture layers, the second indexing
    // pIndexes into an empty direct array.
    KVynLayerElementTexture* Correct(std::vector<int> const& pIndexes, int pPending = 2) {
        OpenWith(
            [&](KVyn& f) {
                for (int i = 0; i < pPending; ++i) WriteTexture(f, ("Texture::T" + std::to_string(i)).c_str());
            },
            true);
        KVynMesh* lMesh = mManager.CreateKVynMesh();
        // Fills the reader's pending list, from which CorrectTextureLayers takes the textures it
        // adds.
        mReader.ReadKVynGeometryTexture(*lMesh);
        for (int l = 0; l < 2; ++l) {
            lMesh->CreateLayer();
            // A separate element for each layer, since the layer owns what it is given.
            lMesh->GetLayer(l)->SetTextures(new KVynLayerElementTexture);
        }
        KVynLayerElementTexture* lTextures = lMesh->GetLayer(1)->GetTextures();
        for (int lIndex : pIndexes) lTextures->indexArray.Add(lIndex);
        mReader.CorrectTextureLayers(*lMesh);
        return lTextures;
    }
};

// The largest index is 1, so the direct array grows to two entries. They follow the order of the
// pending list, not of the indexes, so the indexes stay right without being changed.
TEST_F(CorrectTextureLayersTest, GrowsToTheIndexesFromThePendingList) {
    KVynLayerElementTexture* lTextures = Correct({1, 0});
    ASSERT_EQ(2, lTextures->directArray.GetCount());
    EXPECT_STREQ("Texture::T0", lTextures->directArray[0]->GetName());
    EXPECT_STREQ("Texture::T1", lTextures->directArray[1]->GetName());
}

// With two pending textures, indexes 5 and INT_MAX cannot be met by growing. Both are redirected
// to one extra entry at 2 that holds T0, while 0, 1 and the -1 for no texture stay as they are.
TEST_F(CorrectTextureLayersTest, GrowthStopsAtThePendingList) {
    KVynLayerElementTexture* lTextures = Correct({0, 5, INT_MAX, -1, 1});
    // Past the list an index meant the first pending texture: one entry
    // holds it for all of them.
    ASSERT_EQ(3, lTextures->directArray.GetCount());
    EXPECT_STREQ("Texture::T1", lTextures->directArray[1]->GetName());
    EXPECT_STREQ("Texture::T0", lTextures->directArray[2]->GetName());
    int const kExpected[] = {0, 2, 2, -1, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(kExpected[i], lTextures->indexArray[i]) << i;
}

// With an empty pending list there is nothing to grow from, so the direct array stays empty and
// index 3 is left unchanged.
TEST_F(CorrectTextureLayersTest, NothingWithoutPendingTextures) {
    KVynLayerElementTexture* lTextures = Correct({3}, 0);
    EXPECT_EQ(0, lTextures->directArray.GetCount());
    EXPECT_EQ(3, lTextures->indexArray[0]);
}

}  // namespace
