// Meshes read from hand-made model blocks: control points and polygons in
// both layouts, the version-5 single-layer fields, and hostile polygon
// lists.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynshape.h"
#include "tests/support/nativereader.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::WriteDoubles;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteString;

namespace {

// Writes one field from a list built at run time. An empty list still gives a field with that name
// and no values, which the "no values" case of PolygonTable relies on.
void WriteIntList(KVyn& pFile, char const* pName, std::vector<int> const& pValues) {
    pFile.FieldWriteBegin(pName);
    for (int lValue : pValues) pFile.FieldWriteI(lValue);
    pFile.FieldWriteEnd();
}

// The same for doubles. VertexColorTable skips the call when it has no colours, because an empty
// field and an absent field are different input.
void WriteDoubleList(KVyn& pFile, char const* pName, std::vector<double> const& pValues) {
    pFile.FieldWriteBegin(pName);
    for (double lValue : pValues) pFile.FieldWriteD(lValue);
    pFile.FieldWriteEnd();
}

// pCount points along x.
void WritePoints(KVyn& pFile, int pCount) {
    // Three doubles go in per point, so pCount 3 writes 0,0,0, 1,0,0, 2,0,0 and the valid point
    // indexes are 0 to 2. Tests bound their polygon indexes by this count.
    std::vector<double> lValues;
    for (int i = 0; i < pCount; ++i) lValues.insert(lValues.end(), {double(i), 0.0, 0.0});
    WriteDoubleList(pFile, "Vertices", lValues);
}

// Copies the mesh's polygons into nested lists, so a test can compare the whole table in one
// expectation. The closing marks are decoded by then: a stored {0, 1, -3} comes back as {0, 1, 2}.
std::vector<std::vector<int>> Polygons(KVynMesh const& pMesh) {
    std::vector<std::vector<int>> lPolygons;
    for (int p = 0; p < pMesh.GetPolygonCount(); ++p) {
        lPolygons.emplace_back();
        for (int v = 0; v < pMesh.GetPolygonSize(p); ++v) lPolygons.back().push_back(pMesh.GetPolygonVertex(p, v));
    }
    return lPolygons;
}

// Each Read replaces mMesh with a new mesh, so layers and elements fetched before a second Read
// belong to the earlier one and must be fetched again. The reader is shared by all reads of one
// test, and its count of dropped polygons runs on between them.
struct MeshReading : vyntest::NativeReaderTest {
    KVynMesh* mMesh = nullptr;
    // The body as a model block, read by the mesh reader; a field "After"
    // written behind it must still read.
    void Read(NativeBody const& pBody, bool pVersion5, bool pBinary = true) {
        // Body and "After" are siblings at the same level. If the mesh reader left a field or
        // block open, "After" would come back as the default "" and the comparison below would
        // fail.
        IVynObject& lObject = OpenWith(
            [&](KVyn& f) {
                pBody(f);
                WriteString(f, "After", "still here");
            },
            pVersion5, pBinary);
        mMesh = mManager.CreateKVynMesh();
        // A fatal assertion needs a function returning void, which is why the mesh is handed over
        // in mMesh instead of being returned. It ends Read, not the test that called it.
        ASSERT_NE(nullptr, mMesh);
        EXPECT_TRUE(mReader.ReadKVynMesh(*mMesh));
        EXPECT_STREQ("still here", lObject.FieldReadC("After", ""));
        // -1 is the value expected when no error was recorded. The message text is printed beside
        // a failure, so the cause shows without a debugger.
        EXPECT_EQ(-1, lObject.GetLastErrorID()) << lObject.GetLastErrorString();
    }
    // Looks the layer up anew on each call, so it follows mMesh after another Read. The result can
    // be null when nothing made a layer; UVsWithoutAMappingWord guards for that.
    KVynLayer* Layer0() { return mMesh->GetLayer(0); }
};

// The last index of a polygon is stored as its complement, -(index) - 1: -3 closes at point 2 and
// -1 at point 0. So {0, 1, -3, 2, 3, -1} gives {0, 1, 2} and {2, 3, 0}. A polygon that names a
// point the mesh lacks is dropped whole, and its neighbours stay: with three points, -4 means
// point 3, so {0, 1, -4} goes and the {0, 1, -3} after it is kept. The complement of INT_MIN is
// INT_MAX, which no mesh here has.
TEST_F(MeshReading, PolygonTable) {
    struct Case {
        char const* mName;
        int mPoints;
        std::vector<int> mIndexes;
        std::vector<std::vector<int>> mPolygons;
        // Drops caused by this case alone; the test adds them up itself.
        int mDropped;
    } const kCases[] = {
        {"two triangles", 4, {0, 1, -3, 2, 3, -1}, {{0, 1, 2}, {2, 3, 0}}, 0},
        {"open last polygon", 3, {0, 1, 2}, {{0, 1, 2}}, 0},
        {"no values", 3, {}, {}, 0},
        {"INT_MIN closes at no point", 3, {0, 1, INT_MIN}, {}, 1},
        {"INT_MAX", 3, {0, INT_MAX, -3}, {}, 1},
        {"index past the points", 3, {0, 1, -4, 0, 1, -3}, {{0, 1, 2}}, 1},
        {"closing index past the points", 3, {2, 1, -3, 0, 1, -5}, {{2, 1, 2}}, 1},
    };
    // Declared outside both loops because the reader's count is not reset between reads. The cases
    // drop four polygons in the binary pass, so the total ends at 8 after the text pass.
    int lDropped = 0;
    for (bool lBinary : {true, false}) {
        for (Case const& lCase : kCases) {
            SCOPED_TRACE(std::string(lCase.mName) + (lBinary ? " binary" : " text"));
            Read(
                [&](KVyn& f) {
                    WritePoints(f, lCase.mPoints);
                    // WriteIntList is used here since the indexes come from the case table, one
                    // row of which is empty.
                    WriteIntList(f, "PolygonVertexIndex", lCase.mIndexes);
                },
                false, lBinary);
            EXPECT_EQ(lCase.mPolygons, Polygons(*mMesh));
            lDropped += lCase.mDropped;
            EXPECT_EQ(lDropped, mReader.GetDroppedPolygonCount());
        }
    }
}

// Runs the two reading steps by hand. A dropped polygon does not make ReadKVynMesh fail, as
// PolygonTable shows, but it does make the polygon step itself return false.
TEST_F(MeshReading, PolygonIndexReportsDrops) {
    OpenWith(
        [](KVyn& f) {
            WritePoints(f, 2);
            // With two points the valid indexes are 0 and 1. The closing -3 means point 2, one
            // past the end, so the single polygon is dropped.
            WriteInts(f, "PolygonVertexIndex", {0, 1, -3});
        },
        false);
    KVynMesh* lMesh = mManager.CreateKVynMesh();
    // The vertices come first because the polygon indexes are checked against the points the mesh
    // already holds.
    mReader.ReadKVynMeshVertices(*lMesh);
    EXPECT_FALSE(mReader.ReadKVynMeshPolygonIndex(*lMesh));
    EXPECT_EQ(0, lMesh->GetPolygonCount());
}

// Seven values make two whole points, and the left-over 7 makes none. The second point is values
// 4, 5, 6 with a fourth component of 0.
TEST_F(MeshReading, VerticesInThrees) {
    Read([](KVyn& f) { WriteDoubles(f, "Vertices", {1, 2, 3, 4, 5, 6, 7}); }, false);
    ASSERT_EQ(2, mMesh->GetControlPointsCount());
    EXPECT_EQ(KVynVector4(4, 5, 6, 0), mMesh->GetControlPoints()[1]);
}

TEST_F(MeshReading, DroppedPolygonsTakeTheirLayerValuesAlong) {
    // Polygon 1 names point 9: its UV indexes and its material go with it.
    Read(
        [](KVyn& f) {
            WritePoints(f, 4);
            // Decoded, these are {0, 1, 2}, {0, 9, 2} and {1, 2, 3}. With four points, index 9 is
            // out of range while its neighbours 0 and 2 are fine, so one bad corner is enough to
            // lose the polygon.
            WriteInts(f, "PolygonVertexIndex", {0, 1, -3, 0, 9, -3, 1, 2, -4});
            WriteField(
                f, "LayerElementUV", [](KVyn& g) { g.FieldWriteI(0); },
                [](KVyn& g) {
                    WriteString(g, "MappingInformationType", "ByPolygonVertex");
                    WriteString(g, "ReferenceInformationType", "IndexToDirect");
                    WriteDoubles(g, "UV", {0, 0, 1, 1});
                    // One index per polygon corner, three for each polygon as written in the file.
                    // Entries 3 to 5 belong to the dropped polygon.
                    WriteInts(g, "UVIndex", {0, 0, 0, 1, 1, 1, 0, 1, 0});
                });
            WriteField(
                f, "LayerElementMaterial", [](KVyn& g) { g.FieldWriteI(0); },
                [](KVyn& g) {
                    WriteString(g, "MappingInformationType", "ByPolygon");
                    WriteString(g, "ReferenceInformationType", "IndexToDirect");
                    // One index per polygon. The three values differ, so the check below can tell
                    // which one was removed.
                    WriteInts(g, "Materials", {3, 4, 5});
                });
            // The layer refers to each element by its type name and index 0, the same 0 each
            // element was written with above.
            WriteField(f, "Layer", [](KVyn& g) { g.FieldWriteI(0); }, [](KVyn& g) {
                for (char const* lType : {"LayerElementUV", "LayerElementMaterial"}) {
                    WriteField(g, "LayerElement", nullptr, [&](KVyn& h) {
                        WriteString(h, "Type", lType);
                        WriteInts(h, "TypedIndex", {0});
                    });
                }
            });
        },
        false);
    EXPECT_EQ((std::vector<std::vector<int>>{{0, 1, 2}, {1, 2, 3}}), Polygons(*mMesh));
    KVynLayerElementUV* lUVs = Layer0()->GetUVs();
    ASSERT_NE(nullptr, lUVs);
    ASSERT_EQ(6, lUVs->indexArray.GetCount());
    // Of {0,0,0, 1,1,1, 0,1,0} the middle three go, leaving {0,0,0, 0,1,0}. Cutting the tail
    // instead would leave 1 at position 3, so the values show which entries went and not just how
    // many.
    int const kUVs[] = {0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(kUVs[i], lUVs->indexArray[i]) << i;
    KVynLayerElementMaterial* lMaterials = Layer0()->GetMaterials();
    ASSERT_NE(nullptr, lMaterials);
    ASSERT_EQ(2, lMaterials->indexArray.GetCount());
    EXPECT_EQ(3, lMaterials->indexArray[0]);
    EXPECT_EQ(5, lMaterials->indexArray[1]);
}

// ---- Version 5

TEST_F(MeshReading, PolygonGroupsOnlyWithOnePerPolygon) {
    // Four polygons are written each time. Three groups do not match and are refused as a whole,
    // with no partial use of 7, 8, 9; four groups match and are kept.
    struct Case {
        std::vector<int> mGroups;
        // Whether layer 0 is expected to hold a polygon group element.
        bool mElement;
    } const kCases[] = {{{7, 8, 9}, false}, {{7, 8, 9, 6}, true}};
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mGroups.size());
        Read(
            [&](KVyn& f) {
                WritePoints(f, 4);
                WriteInts(f, "PolygonVertexIndex", {0, 1, -3, 1, 2, -4, 2, 3, -1, 3, 0, -2});
                WriteIntList(f, "PolygonGroup", lCase.mGroups);
            },
            true);
        ASSERT_EQ(4, mMesh->GetPolygonCount());
        KVynLayerElementPolygonGroup* lGroups = Layer0()->GetPolygonGroups();
        // With the list refused, each polygon reports group 0, not the first values of the list.
        // This differs from the -1 of a version-6 mesh in the next test.
        if (!lCase.mElement) {
            EXPECT_EQ(nullptr, lGroups);
            for (int p = 0; p < 4; ++p) EXPECT_EQ(0, mMesh->GetPolygonGroup(p));
            continue;
        }
        ASSERT_NE(nullptr, lGroups);
        EXPECT_EQ(KVynLayerElement::kByPolygon, lGroups->mappingMode);
        EXPECT_EQ(KVynLayerElement::kIndex, lGroups->referenceMode);
        ASSERT_EQ(4, lGroups->indexArray.GetCount());
        for (int p = 0; p < 4; ++p) {
            // The group is held in two places, on the polygon and in the layer element, and both
            // must give the same number.
            EXPECT_EQ(lCase.mGroups[static_cast<size_t>(p)], mMesh->GetPolygonGroup(p));
            EXPECT_EQ(lCase.mGroups[static_cast<size_t>(p)], lGroups->indexArray[p]);
        }
    }
}

// The same "PolygonGroup" field that version 5 uses is ignored here although its count fits the
// one polygon, so the polygon reports -1 and not 4.
TEST_F(MeshReading, Version6PolygonsHaveNoGroup) {
    Read(
        [](KVyn& f) {
            WritePoints(f, 3);
            WriteInts(f, "PolygonVertexIndex", {0, 1, -3});
            WriteInts(f, "PolygonGroup", {4});
        },
        false);
    EXPECT_EQ(-1, mMesh->GetPolygonGroup(0));
}

// Polygon 1 names point 5 of three and is dropped with its group 5. The three groups match the
// three polygons of the file, not the two kept, so comparing the list with the kept count would
// refuse it. What remains is 4 and 6.
TEST_F(MeshReading, GroupsFollowTheKeptPolygons) {
    Read(
        [](KVyn& f) {
            WritePoints(f, 3);
            WriteInts(f, "PolygonVertexIndex", {0, 1, -3, 0, 5, -2, 2, 1, -1});
            WriteInts(f, "PolygonGroup", {4, 5, 6});
        },
        true);
    ASSERT_EQ(2, mMesh->GetPolygonCount());
    EXPECT_EQ(4, mMesh->GetPolygonGroup(0));
    EXPECT_EQ(6, mMesh->GetPolygonGroup(1));
    ASSERT_NE(nullptr, Layer0()->GetPolygonGroups());
    ASSERT_EQ(2, Layer0()->GetPolygonGroups()->indexArray.GetCount());
    EXPECT_EQ(6, Layer0()->GetPolygonGroups()->indexArray[1]);
}

// Material indexes alone have nothing to point at, so no element is made even though the mapping
// word and the count of two are right.
TEST_F(MeshReading, IndexesWithoutMaterialsLeaveNoElement) {
    Read(
        [](KVyn& f) {
            WritePoints(f, 4);
            WriteInts(f, "PolygonVertexIndex", {0, 1, -3, 1, 2, -4});
            WriteString(f, "MaterialAssignation", "ByPolygon");
            WriteInts(f, "Materials", {0, 1});
        },
        true);
    EXPECT_EQ(nullptr, Layer0()->GetMaterials());
}

// The same mesh as above plus one "Material" block, which is enough for the element to appear. It
// holds one material in the direct array and one index for each of the two polygons.
TEST_F(MeshReading, MaterialIndexesWithAMaterial) {
    Read(
        [](KVyn& f) {
            WritePoints(f, 4);
            WriteInts(f, "PolygonVertexIndex", {0, 1, -3, 1, 2, -4});
            WriteField(
                f, "Material", [](KVyn& g) { g.FieldWriteC("Material::Red"); },
                [](KVyn& g) { WriteDoubles(g, "Diffuse", {1, 0, 0}); });
            WriteString(f, "MaterialAssignation", "ByPolygon");
            WriteInts(f, "Materials", {0, 0});
        },
        true);
    KVynLayerElementMaterial* lMaterials = Layer0()->GetMaterials();
    ASSERT_NE(nullptr, lMaterials);
    EXPECT_EQ(KVynLayerElement::kByPolygon, lMaterials->mappingMode);
    EXPECT_EQ(1, lMaterials->directArray.GetCount());
    EXPECT_EQ(2, lMaterials->indexArray.GetCount());
}

// The mesh has eight points and one triangle. "ByVertice" therefore needs eight entries and
// "ByPolygonVertex" three. Entries are counted in the index list when there is one, otherwise in
// the colours themselves. Any other mapping word, a wrong count or an absence of colours empties
// the element.
TEST_F(MeshReading, VertexColorTable) {
    struct Case {
        char const* mName;
        char const* mMapping;
        int mColors;
        std::vector<int> mIndexes;
        bool mKept;
        // Compared for kept cases alone; the refused rows carry a filler value.
        KVynLayerElement::EReferenceMode mReference;
    } const kCases[] = {
        {"direct by vertex", "ByVertice", 8, {}, true, KVynLayerElement::kDirect},
        {"one colour short", "ByVertice", 7, {}, false, KVynLayerElement::kDirect},
        {"indexed by vertex", "ByVertice", 2, {0, 1, 0, 1, 0, 1, 0, 1}, true, KVynLayerElement::kIndexToDirect},
        {"indexed by polygon vertex", "ByPolygonVertex", 1, {0, 0, 0}, true, KVynLayerElement::kIndexToDirect},
        {"index count differs", "ByPolygonVertex", 1, {0, 0}, false, KVynLayerElement::kDirect},
        {"other word", "ByPolygon", 8, {}, false, KVynLayerElement::kDirect},
        {"no colours", "ByVertice", 0, {}, false, KVynLayerElement::kDirect},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        Read(
            [&](KVyn& f) {
                WritePoints(f, 8);
                WriteInts(f, "PolygonVertexIndex", {0, 1, -3});
                WriteField(f, "VertexColorInfo", nullptr, [&](KVyn& g) {
                    WriteInts(g, "Version", {101});
                    WriteString(g, "MappingInformationType", lCase.mMapping);
                    std::vector<double> lColors;
                    for (int i = 0; i < lCase.mColors; ++i) lColors.insert(lColors.end(), {1.5, 0.5, 0.25, 1});
                    // For "no colours" the field is left out entirely instead of being written
                    // empty.
                    if (lCase.mColors) WriteDoubleList(g, "Colors", lColors);
                    // An empty list leaves "ColorIndex" out, and that absence is what makes a case
                    // direct.
                    if (!lCase.mIndexes.empty()) WriteIntList(g, "ColorIndex", lCase.mIndexes);
                });
            },
            true);
        KVynLayerElementVertexColor* lColors = Layer0()->GetVertexColors();
        ASSERT_NE(nullptr, lColors) << "the element stays in every case";
        // A refused list must leave both arrays empty, so no later reader of the element meets
        // indexes without colours or the reverse.
        if (!lCase.mKept) {
            EXPECT_EQ(0, lColors->directArray.GetCount());
            EXPECT_EQ(0, lColors->indexArray.GetCount());
            continue;
        }
        // Indexed colours are not spread out: two colours used by eight indexes stay two.
        EXPECT_EQ(lCase.mColors, lColors->directArray.GetCount());
        EXPECT_EQ(lCase.mReference, lColors->referenceMode);
        // The red of 1.5 lies above 1 and must come through unclamped.
        EXPECT_DOUBLE_EQ(1.5, lColors->directArray[0].mRed);
    }
}

// The number of normals chooses the mapping. Nine values are three normals, equal to the three
// points, hence by vertex. The triangle also has three corners, so the tie goes to the vertex
// mapping.
TEST_F(MeshReading, NormalsByVertexOrByPolygonVertex) {
    Read(
        [](KVyn& f) {
            WritePoints(f, 3);
            WriteInts(f, "PolygonVertexIndex", {0, 1, -3});
            WriteDoubles(f, "Normals", {0, 0, 1, 0, 1, 0, 1, 0, 0});
        },
        true);
    ASSERT_NE(nullptr, Layer0()->GetNormals());
    EXPECT_EQ(KVynLayerElement::kByVertice, Layer0()->GetNormals()->mappingMode);
    EXPECT_EQ(KVynVector4(1, 0, 0, 0), Layer0()->GetNormals()->directArray[2]);

    // Two normals do not match the three points, so the mapping falls to polygon vertex. Both
    // normals are kept although the triangle has three corners; the count is not checked against
    // them here.
    Read(
        [](KVyn& f) {
            WritePoints(f, 3);
            WriteInts(f, "PolygonVertexIndex", {0, 1, -3});
            WriteDoubles(f, "Normals", {0, 0, 1, 0, 0, 1});
        },
        true);
    EXPECT_EQ(KVynLayerElement::kByPolygonVertex, Layer0()->GetNormals()->mappingMode);
    EXPECT_EQ(2, Layer0()->GetNormals()->directArray.GetCount());
}

TEST_F(MeshReading, UVsInsideAndOutsideTheirBlock) {
    // Shared by both rounds so that the fields are identical and just their place differs. Seven
    // doubles make three UV pairs and the trailing 9 is left over.
    auto lUVFields = [](KVyn& g) {
        WriteString(g, "MappingInformationType", "ByPolygon");
        WriteDoubles(g, "TextureUV", {0, 0, 1, 0, 1, 1, 9});
        WriteInts(g, "TextureVertexIndex", {2, 1, 0});
    };
    for (bool lInside : {true, false}) {
        SCOPED_TRACE(lInside ? "inside" : "outside");
        Read(
            [&](KVyn& f) {
                WritePoints(f, 3);
                WriteInts(f, "PolygonVertexIndex", {0, 1, -3});
                // The UV fields may sit in a "GeometryUVInfo" block or directly in the model. Both
                // places must give the same element.
                if (lInside) {
                    WriteField(f, "GeometryUVInfo", nullptr, lUVFields);
                } else {
                    lUVFields(f);
                }
            },
            true);
        KVynLayerElementUV* lUVs = Layer0()->GetUVs();
        ASSERT_NE(nullptr, lUVs);
        // In these version-5 UV fields the word "ByPolygon" means one index per polygon corner,
        // unlike for materials, where it gives kByPolygon.
        EXPECT_EQ(KVynLayerElement::kByPolygonVertex, lUVs->mappingMode);
        EXPECT_EQ(KVynLayerElement::kIndexToDirect, lUVs->referenceMode);
        ASSERT_EQ(3, lUVs->directArray.GetCount());
        EXPECT_EQ(KVynVector2(1, 1), lUVs->directArray[2]);
        ASSERT_EQ(3, lUVs->indexArray.GetCount());
        EXPECT_EQ(2, lUVs->indexArray[0]);
    }
}

// Two UV pairs without an index list get the indexes 0 and 1, one per pair in the order written.
// The list is as long as the UVs, not as the triangle's three corners.
TEST_F(MeshReading, UVIndexesDefaultToTheirOrder) {
    Read(
        [](KVyn& f) {
            WritePoints(f, 3);
            WriteInts(f, "PolygonVertexIndex", {0, 1, -3});
            WriteString(f, "MappingInformationType", "ByPolygon");
            WriteDoubles(f, "TexturePUV", {0, 0, 1, 0});
        },
        true);
    KVynLayerElementUV* lUVs = Layer0()->GetUVs();
    ASSERT_NE(nullptr, lUVs);
    ASSERT_EQ(2, lUVs->indexArray.GetCount());
    EXPECT_EQ(1, lUVs->indexArray[1]);
}

TEST_F(MeshReading, UVsWithoutAMappingWord) {
    Read(
        [](KVyn& f) {
            WritePoints(f, 3);
            WriteDoubles(f, "TextureUV", {0.5, 0.5});
        },
        true);
    // No polygons are written here, so the layer itself is checked for null before its UVs are
    // fetched.
    KVynLayerElementUV* lUVs = Layer0() ? Layer0()->GetUVs() : nullptr;
    ASSERT_NE(nullptr, lUVs);
    EXPECT_EQ(KVynLayerElement::kAllSame, lUVs->mappingMode);
    // One pair is given for three points; the array is filled up to three, and the two added pairs
    // are (0, 0).
    ASSERT_EQ(3, lUVs->directArray.GetCount()) << "one per control point, missing values 0";
    EXPECT_EQ(KVynVector2(0.5, 0.5), lUVs->directArray[0]);
    EXPECT_EQ(KVynVector2(0, 0), lUVs->directArray[2]);

    Read([](KVyn& f) { WritePoints(f, 3); }, true);
    // Either no layer or a layer without UVs will do.
    EXPECT_TRUE(!Layer0() || !Layer0()->GetUVs()) << "no UV fields, no UV element";
}

// Fields that are not written read as 0 or off: "VExtendedCount" is absent, so the V extent is 0.
// "VTopCap" alone turns the V cap on and leaves U uncapped.
TEST_F(MeshReading, GridFields) {
    Read(
        [](KVyn& f) {
            WriteInts(f, "UCount", {4});
            WriteInts(f, "VCount", {5});
            WriteInts(f, "UExtendedCount", {6});
            WriteInts(f, "UStep", {2});
            WriteInts(f, "UClosed", {1});
            WriteInts(f, "VClosed", {2});
            WriteInts(f, "VTopCap", {1});
        },
        true);
    EXPECT_EQ(4, mMesh->GetUCount());
    EXPECT_EQ(5, mMesh->GetVCount());
    EXPECT_EQ(6, mMesh->GetUCountExtent());
    EXPECT_EQ(0, mMesh->GetVCountExtent());
    EXPECT_EQ(2, mMesh->GetUStep());
    EXPECT_TRUE(mMesh->GetUClosed());
    EXPECT_FALSE(mMesh->GetVClosed()) << "a flag is set only by exactly 1";
    EXPECT_FALSE(mMesh->GetUCapped());
    EXPECT_TRUE(mMesh->GetVCapped());
}

TEST_F(MeshReading, TextureIndexes) {
    Read(
        [](KVyn& f) {
            WritePoints(f, 3);
            WriteInts(f, "PolygonVertexIndex", {0, 1, -3});
            // Two ids for one polygon, and no texture in the file. Both are kept as they stand, so
            // this step checks them neither against the polygons nor against the textures.
            WriteInts(f, "TextureId", {3, 4});
        },
        true);
    ASSERT_NE(nullptr, Layer0()->GetTextures());
    ASSERT_EQ(2, Layer0()->GetTextures()->indexArray.GetCount());
    EXPECT_EQ(4, Layer0()->GetTextures()->indexArray[1]);

    // Without ids, a mesh with textures on layer 0 points at the last one.
    Read(
        [](KVyn& f) {
            WritePoints(f, 3);
            WriteInts(f, "PolygonVertexIndex", {0, 1, -3});
            for (char const* lName : {"Texture::A", "Texture::B"}) {
                WriteField(
                    f, "Texture", [lName](KVyn& g) { g.FieldWriteC(lName); },
                    [](KVyn& g) { WriteString(g, "Media", "Video::V"); });
            }
            WriteString(f, "TextureMode", "ByModel");
        },
        true);
    KVynLayerElementTexture* lTextures = Layer0()->GetTextures();
    ASSERT_NE(nullptr, lTextures);
    EXPECT_EQ(KVynLayerElement::kAllSame, lTextures->mappingMode);
    ASSERT_EQ(2, lTextures->directArray.GetCount());
    ASSERT_GE(lTextures->indexArray.GetCount(), 1);
    // Two textures give the direct positions 0 and 1, and the last one is 1. The final entry is
    // checked because the test fixes no exact number of indexes, just at least one.
    EXPECT_EQ(1, lTextures->indexArray[lTextures->indexArray.GetCount() - 1]);
}

// Points 7 and 9 do not exist in a mesh of three. Links and shapes treat this differently: a link
// stores the index and refuses it when asked with a point count, while a shape leaves the entry
// out as it is read.
TEST_F(MeshReading, LinkAndShapeIndexesPastThePoints) {
    Read(
        [](KVyn& f) {
            WritePoints(f, 3);
            WriteInts(f, "PolygonVertexIndex", {0, 1, -3});
            WriteField(
                f, "Link", [](KVyn& g) { g.FieldWriteC("Model::Bone"); },
                [](KVyn& g) {
                    WriteInts(g, "Indexes", {1, 7});
                    WriteDoubles(g, "Weights", {0.5, 0.5});
                });
            WriteField(
                f, "Shape", [](KVyn& g) { g.FieldWriteC("Smile"); },
                [](KVyn& g) {
                    WriteInts(g, "Indexes", {2, 9});
                    WriteDoubles(g, "Vertices", {0, 1, 0, 5, 5, 5});
                });
        },
        true);
    // The link keeps what the file says; whoever moves points checks it.
    ASSERT_EQ(1, mMesh->GetLinkCount());
    EXPECT_EQ(2, mMesh->GetLink(0)->GetControlPointIndicesCount());
    EXPECT_FALSE(mMesh->GetLink(0)->AreControlPointIndicesBelow(mMesh->GetControlPointsCount()));
    // Entry 1 holds index 7. Given the limit of 3, the getter returns -1 instead of 7.
    EXPECT_EQ(-1, mMesh->GetLink(0)->GetControlPointIndex(1, mMesh->GetControlPointsCount()));
    ASSERT_EQ(1, mMesh->GetShapeCount());
    KVynShape* lShape = mMesh->GetShape(0);
    ASSERT_EQ(3, lShape->GetControlPointsCount());
    // Shape vertices are offsets from the mesh's points. Point 2 lies at (2, 0, 0) and the offset
    // is (0, 1, 0), which makes (2, 1, 0). The offset of 5, 5, 5 for index 9 goes nowhere.
    EXPECT_EQ(KVynVector4(2, 1, 0, 0), lShape->GetControlPoints()[2]);
}

// Extreme numbers must neither size an array nor serve as an index. The polygon list splits into
// {INT_MIN}, {INT_MAX, -1} and {0, 1, INT_MIN}; each names a point past the two there are, so none
// is kept. Read's own checks also apply, so the reader must still find the field behind the block
// and report no error.
TEST_F(MeshReading, HostileCountsStayBounded) {
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        Read(
            [](KVyn& f) {
                WritePoints(f, 2);
                WriteInts(f, "PolygonVertexIndex", {INT_MIN, INT_MAX, -1, 0, 1, INT_MIN});
                WriteInts(f, "PolygonGroup", {INT_MIN, INT_MAX});
                WriteInts(f, "UCount", {INT_MAX});
                WriteField(f, "VertexColorInfo", nullptr, [](KVyn& g) {
                    WriteString(g, "MappingInformationType", "ByPolygonVertex");
                    WriteDoubles(g, "Colors", {1, 1, 1});
                    WriteInts(g, "ColorIndex", {INT_MAX});
                });
                WriteField(f, "GeometryLayer", nullptr, [](KVyn& g) {
                    WriteField(g, "LayerTextureInfo", nullptr, [](KVyn& h) {
                        WriteInts(h, "TextureMode", {6});
                        WriteInts(h, "TextureId", {INT_MAX, -1});
                        WriteInts(h, "UVMode", {8});
                        WriteInts(h, "UVCount", {INT_MAX});
                        WriteInts(h, "UVId", {INT_MAX});
                    });
                });
            },
            true, lBinary);
        EXPECT_EQ(0, mMesh->GetPolygonCount());
        EXPECT_EQ(2, mMesh->GetControlPointsCount());
    }
}

}  // namespace
