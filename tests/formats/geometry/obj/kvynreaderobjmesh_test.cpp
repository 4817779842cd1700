// OBJ mesh construction: control points per distinct corner triple, the
// missing normals, UVs of mixed groups and the order of the polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "formats/geometry/obj/kobjcornertable.h"
#include "fronts/kvynimporter.h"
#include "tests/formats/geometry/obj/kvynreaderobjtest.h"

using namespace vynsdk_400;
using objtest::ObjRead;

namespace {

// Reads short OBJ texts and compares the meshes with values worked out by hand. Normals and UVs
// are stored by control point, so the tests reach them through a polygon's vertex index. One test
// drives KObjCornerTable directly to pin its numbering, and the last goes through KVynImporter
// instead of the reader. The cube's text is loaded during static initialisation and shared;
// putting "s 1" before it turns the same faces from flat to smooth.
std::string const kCube = vyntest::ReadText(vyntest::DataPath("obj/cube.obj"));

// Compares x, y and z and leaves w out; the tolerance takes up the rounding of the square roots.
void ExpectNear(KVynVector4 const& pExpected, KVynVector4 const& pActual) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pExpected[i], pActual[i], 1e-9) << "component " << i;
}

// In the second case the first face makes three points, then 1//2 is new, 3//1 is shared and 4//1
// is new: five. The texture case counts the same way, with 1/2/1 as the new corner. A flat cube
// shares nothing between its six faces, 6 * 4 = 24, while smoothing leaves one point per vertex,
// 8.
TEST(ObjMesh, ControlPointsPerDistinctTriple) {
    struct Case {
        char const* mName;
        std::string mText;
        int mPoints;
    };
    std::string const lQuad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nvn 0 0 -1\nvt 0 0\nvt 1 1\n";
    std::string const lTextured = "mtllib m.mtl\nusemtl t\n";
    Case const kCases[] = {
        {"shared edge, same normals", lQuad + "f 1//1 2//1 3//1\nf 1//1 3//1 4//1\n", 4},
        {"same vertex, two normals", lQuad + "f 1//1 2//1 3//1\nf 1//2 3//1 4//1\n", 5},
        {"texture vertex splits", lTextured + lQuad + "f 1/1/1 2/1/1 3/1/1\nf 1/2/1 3/1/1 4/1/1\n", 5},
        {"cube, flat", kCube, 24},
        {"cube under s 1", "s 1\n" + kCube, 8},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        vyntest::TempDir lDir;
        ObjRead lRead;
        objtest::ReadText(lRead, lDir, c.mText, {{"m.mtl", "newmtl t\nmap_Kd t.png\n"}});
        ASSERT_TRUE(lRead.mResult) << lRead.mMessage;
        // Taken by position, because the node's name differs between the cases.
        KVynNode* lNode = lRead.Root()->GetChild(0);
        ASSERT_NE(nullptr, lNode);
        KVynMesh* lMesh = lNode->GetMesh();
        ASSERT_NE(nullptr, lMesh);
        EXPECT_EQ(c.mPoints, lMesh->GetControlPointsCount());
        EXPECT_EQ("", lRead.Check());
    }
}

TEST(ObjMesh, FlatCubeSharesEachFaceNormal) {
    vyntest::TempDir lDir;
    ObjRead lRead;
    objtest::ReadText(lRead, lDir, kCube);
    KVynMesh* lMesh = lRead.Mesh("cube");
    ASSERT_NE(nullptr, lMesh);
    ASSERT_EQ(6, lMesh->GetPolygonCount());
    // Listed in the order of the faces in cube.obj, so reordering that file means reordering this
    // table.
    KVynVector4 const kFaceNormals[6] = {{0, 0, -1, 0}, {0, 0, 1, 0}, {0, -1, 0, 0},
                                         {1, 0, 0, 0},  {0, 1, 0, 0}, {-1, 0, 0, 0}};
    for (int p = 0; p < 6; ++p) {
        SCOPED_TRACE(p);
        ASSERT_EQ(4, lMesh->GetPolygonSize(p));
        for (int v = 0; v < 4; ++v) ExpectNear(kFaceNormals[p], lMesh->GetNormals()[lMesh->GetPolygonVertex(p, v)]);
    }
}

TEST(ObjMesh, SmoothCubeAveragesPerVertex) {
    vyntest::TempDir lDir;
    ObjRead lRead;
    objtest::ReadText(lRead, lDir, "s 1\n" + kCube);
    KVynMesh* lMesh = lRead.Mesh("cube");
    ASSERT_NE(nullptr, lMesh);
    ASSERT_EQ(8, lMesh->GetControlPointsCount());
    // Three perpendicular unit normals meet at a cube corner; their sum has components of 1 or -1
    // and length sqrt(3).
    double const lThird = 1.0 / std::sqrt(3.0);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // The cube spans 0 to 1, so (x - 0.5) * 2 is -1 or 1. Point (1, 0, 1) expects (1, -1, 1) /
        // sqrt(3).
        KVynVector4 const& lPoint = lMesh->GetControlPoints()[i];
        // The corner direction from the cube's centre.
        KVynVector4 const lExpected((lPoint[0] - 0.5) * 2 * lThird, (lPoint[1] - 0.5) * 2 * lThird,
                                    (lPoint[2] - 0.5) * 2 * lThird, 0);
        ExpectNear(lExpected, lMesh->GetNormals()[i]);
    }
}

TEST(ObjMesh, MissingNormalsTable) {
    struct Case {
        char const* mName;
        std::string mText;
        // The normal at each corner of polygon 0.
        KVynVector4 mNormals[3];
    };
    std::string const lTri = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvn 1 0 0\nvn 0 1 0\n";
    // In the summed case face 1 2 3 has the normal (0, 0, 1) and face 1 4 2 has (0, 1, 0).
    // Vertices 1 and 2 lie on both, so they get (0, 1, 1) / sqrt(2); vertex 3 lies on the first
    // face alone and keeps (0, 0, 1).
    double const r = 1.0 / std::sqrt(2.0);
    Case const kCases[] = {
        // Flat: the face normal everywhere, even where the file gave one.
        {"group 0, one corner without", lTri + "f 1//1 2//2 3\n", {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}}},
        // Smooth: a corner with a normal keeps it; one without gets the sum
        // over its vertex (its own face normal plus the other face's).
        {"group 1, own normals kept", lTri + "s 1\nf 1//1 2//2 3\nf 1 4 2\n", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
        {"group 1, summed", lTri + "s 1\nf 1 2 3\nf 1 4 2\n", {{0, r, r, 0}, {0, r, r, 0}, {0, 0, 1, 0}}},
        // A collinear face has no direction.
        {"degenerate", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n", {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        vyntest::TempDir lDir;
        ObjRead lRead;
        objtest::ReadText(lRead, lDir, c.mText);
        KVynMesh* lMesh = lRead.Mesh("default");
        ASSERT_NE(nullptr, lMesh);
        // Polygon 0 is the first face of the text here, since no case has more than one smoothing
        // group.
        for (int v = 0; v < 3; ++v) ExpectNear(c.mNormals[v], lMesh->GetNormals()[lMesh->GetPolygonVertex(0, v)]);
        EXPECT_EQ("", lRead.Check());
    }
}

TEST(ObjMesh, PolygonsBySmoothingGroupThenFileOrder) {
    vyntest::TempDir lDir;
    ObjRead lRead;
    objtest::ReadText(lRead, lDir,
                      "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 2 2 0\nvn 0 0 1\n"
                      "s 2\nf 1//1 2//1 3//1\ns 1\nf 2//1 4//1 3//1\ns 0\nf 3//1 4//1 5//1\ns 2\nf 1//1 5//1 2//1\n");
    KVynMesh* lMesh = lRead.Mesh("default");
    ASSERT_NE(nullptr, lMesh);
    ASSERT_EQ(4, lMesh->GetPolygonCount());
    // Group 0, then 1, then 2 in file order; control points numbered so.
    EXPECT_EQ("0 1 2", objtest::Polygon(*lMesh, 0));
    // Group 0 has numbered vertices 3, 4 and 5 as points 0, 1 and 2. Face 2 4 3 of group 1 then
    // adds vertex 2 as point 3 and reuses 1 and 0; group 2 adds vertex 1 as point 4.
    EXPECT_EQ("3 1 0", objtest::Polygon(*lMesh, 1));
    EXPECT_EQ("4 3 0", objtest::Polygon(*lMesh, 2));
    EXPECT_EQ("4 2 3", objtest::Polygon(*lMesh, 3));
    KVynVector4 const& lFirst = lMesh->GetControlPoints()[0];
    EXPECT_EQ(KVynVector4(0, 1, 0, 0), lFirst);
}

TEST(ObjMesh, UVsRunParallelToTheControlPoints) {
    vyntest::TempDir lDir;
    ObjRead lRead;
    // The same vertex with and without a texture vertex: two points, the
    // second with UV (0, 0).
    objtest::ReadText(lRead, lDir,
                      "mtllib m.mtl\nusemtl t\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.5\nvt 0.25 1\nvn 0 0 1\n"
                      "f 1/1/1 2/2/1 3/1/1\nf 1//1 3//1 2//1\n",
                      {{"m.mtl", "newmtl t\nmap_Kd t.png\n"}});
    KVynMesh* lMesh = lRead.Mesh("default");
    ASSERT_NE(nullptr, lMesh);
    // Face one makes points 0 to 2. Face two names the same vertices without a texture vertex and
    // makes 3 to 5, in its own corner order 1, 3, 2, so point 4 is vertex 3.
    ASSERT_EQ(6, lMesh->GetControlPointsCount());
    ASSERT_EQ(6, lMesh->GetTextureUVCount());
    KVynVector2 const* lUVs = lMesh->GetTextureUV();
    EXPECT_EQ(0.25, lUVs[1][0]);
    EXPECT_EQ(1.0, lUVs[1][1]);
    for (int p = 0; p < 2; ++p) {
        for (int v = 0; v < 3; ++v) EXPECT_EQ(lMesh->GetPolygonVertex(p, v), lMesh->GetTextureUVIndex(p, v));
    }
    EXPECT_EQ(0.0, lUVs[4][0]);
    EXPECT_EQ(0.0, lUVs[4][1]);
    // Every face textured: one texture, no "_empty_".
    ASSERT_EQ(1, lMesh->GetTextureCount(0));
    EXPECT_STREQ("Texture::t", lMesh->GetTexture(0, 0)->GetName());
    EXPECT_EQ("", lRead.Check());
}

TEST(ObjMesh, CornerTableNumbersInInsertionOrder) {
    // One table serves both rounds, so the second passes only if Begin restarts the numbering at 0
    // on a table already filled.
    KObjCornerTable lTable;
    for (int lGroup = 0; lGroup < 2; ++lGroup) {
        SCOPED_TRACE(lGroup);
        lTable.Begin(10, 1);
        bool lAdded = false;
        // A hundred triples per vertex: past every chain, into the hash and
        // through several of its growths; vertexes outside the count too.
        for (int i = 0; i < 1000; ++i) {
            // Runs from -1 to 10, past both ends of the ten vertices announced to Begin. Ten
            // successive values of i share one i / 10 but differ in i % 12, so no triple comes up
            // twice.
            int const lVertex = i % 12 - 1;
            EXPECT_EQ(i, lTable.FindOrAdd(lVertex, i / 10, -1, lAdded));
            EXPECT_TRUE(lAdded);
        }
        // Looked up in reverse, so that a number can't come from the order of the calls.
        for (int i = 999; i >= 0; --i) {
            EXPECT_EQ(i, lTable.FindOrAdd(i % 12 - 1, i / 10, -1, lAdded));
            EXPECT_FALSE(lAdded);
            EXPECT_EQ(i, lTable.Find(i % 12 - 1, i / 10, -1));
        }
        // The triple (3, 0, -1) was added at i = 4, so this one differs from it in the texture
        // alone; the next asks for a normal beyond the largest added, 99.
        EXPECT_EQ(-1, lTable.Find(3, 0, 0));
        EXPECT_EQ(-1, lTable.Find(3, 1000, -1));
        EXPECT_EQ(1000, lTable.GetCount());
        int32_t lVertex, lNormal, lTexture;
        // 123 % 12 - 1 = 2 and 123 / 10 = 12.
        lTable.GetKey(123, lVertex, lNormal, lTexture);
        EXPECT_EQ(2, lVertex);
        EXPECT_EQ(12, lNormal);
        EXPECT_EQ(-1, lTexture);
    }
    // A new group forgets the old one's triples.
    lTable.Begin(10, 0);
    // The triple that was number 123 a moment ago.
    EXPECT_EQ(-1, lTable.Find(2, 12, -1));
    EXPECT_EQ(0, lTable.GetCount());
}

TEST(ObjMesh, ImportsThroughTheImporterAtIndex16) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynImporter lImporter(lManager);
    lImporter.SetFileFormat(KVynImporter::kQuarnObj);
    ASSERT_TRUE(lImporter.Initialize(vyntest::DataPath("obj/cube.obj").c_str()));
    // The options stay as created, and the mesh is then found under a reference node named after
    // the file.
    KStreamOptionsObj* lOptions = KStreamOptionsObjCreate();
    EXPECT_TRUE(lImporter.Import(*lScene, lOptions)) << lImporter.GetLastErrorString();
    lOptions->Destroy(0);
    KVynNode* lReference = lScene->GetRootNode()->FindChild("Model::cube_root", false);
    ASSERT_NE(nullptr, lReference);
    KVynNode* lCube = lReference->FindChild("Model::cube", false);
    ASSERT_NE(nullptr, lCube);
    ASSERT_NE(nullptr, lCube->GetMesh());
    EXPECT_EQ(24, lCube->GetMesh()->GetControlPointsCount());
}

}  // namespace
