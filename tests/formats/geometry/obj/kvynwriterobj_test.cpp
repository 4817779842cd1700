// The OBJ writer: whole files compared byte for byte with hand-written
// goldens, the material library and its name, texture copies, numbering
// across meshes, materials per polygon, deformation, the refusals and write
// failures, and the library replaced only once the file is complete.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynshape.h"
#include "attributes/kvyntexture.h"
#include "formats/geometry/dxf/kstreamoptionsdxf.h"
#include "formats/geometry/obj/kstreamoptionsobj.h"
#include "formats/geometry/obj/kvynwriterobj.h"
#include "fronts/kvynexporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/formats/geometry/common/geometrywritertest.h"
#include "tests/support/smallstack.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

struct OptionsRelease {
    void operator()(KStreamOptionsObj* p) const {
        if (p) p->Destroy(0);
    }
};

// What one test mesh carries besides its points and polygons.
struct MeshExtras {
    std::vector<KVynVector4> mNormals;          // one per point
    std::vector<KVynVector2> mUVs;              // one per point
    std::vector<KVynMaterial*> mMaterials;      // mapped by polygon when more than one
    std::vector<int> mPolygonMaterials;         // per polygon
    std::vector<KVynTexture*> mTextures;        // mapped as one
};

std::vector<KVynVector4> const kWrittenTriangle = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
std::vector<std::vector<int>> const kTriangleFace = {{0, 1, 2}};

class ObjWriterTest : public ::testing::Test {
public:
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
        mOptions.reset(KStreamOptionsObjCreate());
    }
    void TearDown() override { mOptions.reset(); }

    KVynNode* Root() { return mScene->GetRootNode(); }

    KVynMaterial* Material(char const* pName, double r, double g, double b) {
        KVynMaterial* lMaterial = mManager.CreateKVynMaterial(pName);
        lMaterial->SetAmbient(KVynColor(r / 4, g / 4, b / 4, 1.0));
        lMaterial->SetDiffuse(KVynColor(r, g, b, 1.0));
        lMaterial->SetSpecular(KVynColor(0.5, 0.5, 0.5, 1.0));
        lMaterial->SetShininess(0.25);
        lMaterial->SetOpacity(0.75);
        return lMaterial;
    }
    KVynTexture* Texture(char const* pName, std::string const& pFile) {
        KVynTexture* lTexture = mManager.CreateKVynTexture(pName);
        lTexture->SetFileName(pFile.c_str());
        return lTexture;
    }

    KVynNode* MeshNode(char const* pName, std::vector<KVynVector4> const& pPoints,
                       std::vector<std::vector<int>> const& pPolygons, MeshExtras const& pExtras = MeshExtras(),
                       KVynNode* pParent = nullptr) {
        KVynMesh* lMesh = mManager.CreateKVynMesh();
        lMesh->InitControlPoints(static_cast<int>(pPoints.size()));
        for (size_t i = 0; i < pPoints.size(); ++i) lMesh->GetControlPoints()[i] = pPoints[i];
        if (!pExtras.mNormals.empty()) {
            lMesh->InitNormals();
            for (size_t i = 0; i < pExtras.mNormals.size(); ++i) lMesh->GetNormals()[i] = pExtras.mNormals[i];
        }
        if (!pExtras.mUVs.empty()) {
            lMesh->InitTextureUV(0);
            lMesh->InitTextureUVIndices(KVynMesh::kMeshByControlPoint);
            for (KVynVector2 const& lUV : pExtras.mUVs) lMesh->AddTextureUV(lUV);
        }
        for (KVynMaterial* lMaterial : pExtras.mMaterials) lMesh->AddMaterial(lMaterial, 0);
        if (!pExtras.mMaterials.empty())
            lMesh->InitMaterialIndices(pExtras.mPolygonMaterials.empty() ? KVynMesh::kMeshAllSame
                                                                         : KVynMesh::kMeshByPolygon);
        for (KVynTexture* lTexture : pExtras.mTextures) lMesh->AddTexture(lTexture, 0);
        if (!pExtras.mTextures.empty()) lMesh->InitTextureIndices(KVynMesh::kMeshAllSame);
        for (size_t p = 0; p < pPolygons.size(); ++p) {
            lMesh->BeginPolygon(p < pExtras.mPolygonMaterials.size() ? pExtras.mPolygonMaterials[p] : -1);
            for (int lCorner : pPolygons[p]) lMesh->AddPolygon(lCorner);
            lMesh->EndPolygon();
        }
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        lNode->SetNodeAttribute(lMesh);
        (pParent ? pParent : Root())->AddChild(lNode);
        return lNode;
    }

    // Writes the scene into pName under the test directory; the result of
    // Write.
    bool WriteFile(std::string const& pName = "out.obj", bool pTriangulate = false, bool pDeform = false) {
        mOptions->SetOption(KStreamOptionsBase::kOptionForceTriangulation, pTriangulate ? 1 : 0);
        mOptions->SetOption(KStreamOptionsBase::kOptionEvaluateDeformations, pDeform ? 1 : 0);
        KVynWriterObj lWriter(mManager);
        EXPECT_TRUE(lWriter.FileCreate(mDir.File(pName).c_str()));
        bool const lWritten = lWriter.Write(*mScene, mOptions.get());
        EXPECT_TRUE(lWritten) << lWriter.GetLastErrorString();
        KString lMessage;
        lWriter.GetMessage(lMessage);
        mMessage = lMessage.ToChars();
        EXPECT_TRUE(lWriter.FileClose());
        return lWritten;
    }
    std::string WriteScene(bool pTriangulate = false, bool pDeform = false) {
        WriteFile("out.obj", pTriangulate, pDeform);
        return vyntest::ReadText(mDir.File("out.obj"));
    }

    void ExpectGolden(std::string const& pName, std::string const& pText) {
        std::vector<uint8_t> const lExpected = vyntest::ReadBytes(vyntest::DataPath("obj/" + pName));
        ASSERT_FALSE(lExpected.empty()) << pName;
        std::vector<uint8_t> const lActual(pText.begin(), pText.end());
        EXPECT_EQ(lExpected, lActual) << pName << "\n" << vyntest::DescribeDifference(lExpected, lActual);
    }

    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    std::unique_ptr<KStreamOptionsObj, OptionsRelease> mOptions;
    vyntest::TempDir mDir;
    std::string mMessage;
};

// A fresh fixture per golden case.
struct Scratch : ObjWriterTest {
    void TestBody() override {}
};

std::vector<std::string> Lines(std::string const& pText) {
    std::vector<std::string> lLines;
    std::istringstream lStream(pText);
    std::string lLine;
    while (std::getline(lStream, lLine)) lLines.push_back(lLine);
    return lLines;
}

std::vector<std::string> LinesStartingWith(std::string const& pText, std::string const& pStart) {
    std::vector<std::string> lFound;
    for (std::string const& lLine : Lines(pText))
        if (lLine.compare(0, pStart.size(), pStart) == 0) lFound.push_back(lLine);
    return lFound;
}

bool Exists(std::string const& pPath) {
    struct stat lStat;
    return lstat(pPath.c_str(), &lStat) == 0;
}

std::vector<std::string> Entries(std::string const& pDir) {
    std::vector<std::string> lNames;
    if (DIR* lDir = opendir(pDir.c_str())) {
        while (dirent* lEntry = readdir(lDir)) {
            std::string const lName = lEntry->d_name;
            if (lName != "." && lName != "..") lNames.push_back(lName);
        }
        closedir(lDir);
    }
    std::sort(lNames.begin(), lNames.end());
    return lNames;
}

// ---- Whole files

TEST_F(ObjWriterTest, GoldenFiles) {
    struct Case {
        char const* mGolden;
        bool mTriangulate;
        std::function<void(ObjWriterTest&)> mBuild;
    };
    Case const lCases[] = {
        {"writer_triangle.obj", false, [](ObjWriterTest& t) { t.MeshNode("Tri", kWrittenTriangle, kTriangleFace); }},
        {"writer_two_meshes.obj", false,
         [](ObjWriterTest& t) {
             t.MeshNode("First", kWrittenTriangle, kTriangleFace);
             t.MeshNode("Second", kWrittenTriangle, kTriangleFace);
         }},
        {"writer_normals.obj", false,
         [](ObjWriterTest& t) {
             MeshExtras lExtras;
             lExtras.mNormals.assign(3, KVynVector4(0, 0, 1, 1));
             t.MeshNode("Tri", kWrittenTriangle, kTriangleFace, lExtras);
         }},
        {"writer_uvs.obj", false,
         [](ObjWriterTest& t) {
             MeshExtras lExtras;
             lExtras.mUVs = {KVynVector2(0, 0), KVynVector2(1, 0), KVynVector2(0, 1)};
             t.MeshNode("Tri", kWrittenTriangle, kTriangleFace, lExtras);
         }},
        {"writer_quad.obj", false,
         [](ObjWriterTest& t) {
             t.MeshNode("Quad", {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2, 3}});
         }},
        {"writer_quad_triangulated.obj", true,
         [](ObjWriterTest& t) {
             t.MeshNode("Quad", {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2, 3}});
         }},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mGolden);
        Scratch lTest;
        lTest.SetUp();
        lCase.mBuild(lTest);
        ExpectGolden(lCase.mGolden, lTest.WriteScene(lCase.mTriangulate));
        EXPECT_EQ("", lTest.mMessage);
        // Without materials there is no library.
        EXPECT_EQ(std::vector<std::string>{"out.obj"}, Entries(lTest.mDir.Path()));
        lTest.TearDown();
    }
}

// Scene.obj gets scene.mtl beside it, named on the "mtllib" line; a texture
// is copied next to them; the default material serves the mesh without one.
TEST_F(ObjWriterTest, MaterialLibraryGolden) {
    ASSERT_EQ(0, mkdir(mDir.File("Out").c_str(), 0755));
    std::string const lSource = mDir.File("Out/images/Brick.png");
    ASSERT_EQ(0, mkdir(mDir.File("Out/images").c_str(), 0755));
    ASSERT_TRUE(vyntest::WriteText(lSource, "not really an image"));
    MeshExtras lPainted;
    lPainted.mUVs = {KVynVector2(0, 0), KVynVector2(1, 0), KVynVector2(0, 1)};
    lPainted.mMaterials = {Material("Red paint", 1.0, 0.0, 0.0)};
    lPainted.mTextures = {Texture("Brick", lSource)};
    MeshNode("Painted", kWrittenTriangle, kTriangleFace, lPainted);
    MeshNode("Plain", kWrittenTriangle, kTriangleFace);
    WriteFile("Out/Scene.obj");
    ExpectGolden("writer_scene.obj", vyntest::ReadText(mDir.File("Out/Scene.obj")));
    ExpectGolden("writer_scene.mtl", vyntest::ReadText(mDir.File("Out/scene.mtl")));
    EXPECT_EQ("not really an image", vyntest::ReadText(mDir.File("Out/Brick.png")));
    EXPECT_EQ((std::vector<std::string>{"Brick.png", "Scene.obj", "images", "scene.mtl"}), Entries(mDir.File("Out")));
    // Readers take a material name to its first blank: each blank is written
    // as '_', and said.
    EXPECT_EQ("Material names written with '_' for their blanks: 1 (the first \"Red paint\")\n", mMessage);
}

TEST(ObjWriterNames, LibraryPathChangesTheFileNameOnly) {
    struct Case {
        char const* mObj;
        char const* mLibrary;
    } const lCases[] = {
        {"/out/Scene.obj", "/out/scene.mtl"},
        {"/Out/Dir/Scene.OBJ", "/Out/Dir/scene.mtl"},
        {"Scene.obj", "scene.mtl"},
        {"/out/my.object.obj", "/out/my.object.mtl"},
        {"/out/Scene", "/out/scene.mtl"},
        {"/out/scene.txt", "/out/scene.txt.mtl"},
        {"C:\\Out\\Model.Obj", "C:\\Out\\model.mtl"},
    };
    for (Case const& lCase : lCases)
        EXPECT_STREQ(lCase.mLibrary, KVynWriterObj::MaterialLibraryPath(lCase.mObj).ToChars()) << lCase.mObj;
}

// ---- Numbers and lines

// Positions in global coordinates; normals through the inverse transpose and
// of unit length.
TEST_F(ObjWriterTest, ScaledNodeScalesPositionsNotNormalLengths) {
    MeshExtras lExtras;
    lExtras.mNormals = {KVynVector4(0, 0, 1, 1), KVynVector4(1, 1, 0, 1), KVynVector4(0, 3, 0, 1)};
    KVynNode* lNode = MeshNode("Tri", kWrittenTriangle, kTriangleFace, lExtras);
    lNode->SetDefaultS(KVynVector4(2, 2, 2, 1));
    lNode->SetDefaultT(KVynVector4(0, 0, 5, 1));
    std::string const lText = WriteScene();
    EXPECT_EQ((std::vector<std::string>{"v 0.000000 0.000000 5.000000", "v 2.000000 0.000000 5.000000",
                                        "v 0.000000 2.000000 5.000000"}),
              LinesStartingWith(lText, "v "));
    EXPECT_EQ((std::vector<std::string>{"vn 0.000000 0.000000 1.000000", "vn 0.707107 0.707107 0.000000",
                                        "vn 0.000000 1.000000 0.000000"}),
              LinesStartingWith(lText, "vn "));
}

// Normals and texture vertices each count their own lines: a mesh without
// normals before one with them does not shift the normal numbers.
TEST_F(ObjWriterTest, EachKindIsNumberedByItsOwnCount) {
    MeshExtras lUVs;
    lUVs.mUVs = {KVynVector2(0, 0), KVynVector2(1, 0), KVynVector2(0, 1)};
    MeshNode("A", kWrittenTriangle, kTriangleFace, lUVs);
    MeshExtras lNormals;
    lNormals.mNormals.assign(3, KVynVector4(0, 0, 1, 1));
    MeshNode("B", kWrittenTriangle, kTriangleFace, lNormals);
    MeshExtras lBoth = lUVs;
    lBoth.mNormals = lNormals.mNormals;
    MeshNode("C", kWrittenTriangle, kTriangleFace, lBoth);
    EXPECT_EQ((std::vector<std::string>{"f 1/1 2/2 3/3", "f 4//1 5//2 6//3", "f 7/4/4 8/5/5 9/6/6"}),
              LinesStartingWith(WriteScene(), "f "));
}

// Polygons naming points the mesh lacks, or with fewer than 3 corners, are
// left out with a warning; a UV index that names no value leaves the texture
// number out, never writes 0.
TEST_F(ObjWriterTest, BadIndexesAreNeverWritten) {
    MeshExtras lExtras;
    lExtras.mUVs = {KVynVector2(0, 0), KVynVector2(1, 0)};
    KVynNode* lNode =
        MeshNode("Bad", kWrittenTriangle, {{0, 1, 2}, {0, 1, 7}, {0, 1}, {2, 1, -1}}, lExtras);
    std::string const lText = WriteScene();
    EXPECT_EQ((std::vector<std::string>{"f 1/1 2/2 3"}), LinesStartingWith(lText, "f "));
    EXPECT_EQ("Mesh \"Bad\": 3 polygons with fewer than 3 corners or a missing point left out\n", mMessage);
    EXPECT_EQ(4, lNode->GetMesh()->GetPolygonCount());
}

// UVs mapped other than by point or polygon vertex have no number to give.
TEST_F(ObjWriterTest, UnmappedUVsLeaveTheTextureNumberOut) {
    MeshExtras lExtras;
    lExtras.mUVs = {KVynVector2(0.5, 0.5)};
    KVynNode* lNode = MeshNode("Tri", kWrittenTriangle, kTriangleFace, lExtras);
    lNode->GetMesh()->GetLayer(0)->GetUVs()->mappingMode = KVynLayerElement::kAllSame;
    std::string const lText = WriteScene();
    EXPECT_EQ((std::vector<std::string>{"vt 0.500000 0.500000"}), LinesStartingWith(lText, "vt "));
    EXPECT_EQ((std::vector<std::string>{"f 1 2 3"}), LinesStartingWith(lText, "f "));
}

// Textures mapped by polygon give each corner its own texture vertex, in the
// order written, swapped where the polygon's texture asks.
TEST_F(ObjWriterTest, TexturesByPolygonNumberTheCorners) {
    MeshExtras lExtras;
    lExtras.mUVs = {KVynVector2(0, 0.25), KVynVector2(1, 0.5), KVynVector2(0.75, 1), KVynVector2(0.5, 0)};
    KVynNode* lNode =
        MeshNode("Two", {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2}, {0, 2, 3}}, lExtras);
    KVynMesh* lMesh = lNode->GetMesh();
    KVynTexture* lPlain = Texture("Plain", "");
    KVynTexture* lSwapped = Texture("Swapped", "");
    lSwapped->SetSwapUV(true);
    lMesh->AddTexture(lPlain, 0);
    lMesh->AddTexture(lSwapped, 0);
    lMesh->InitTextureIndices(KVynMesh::kMeshByPolygon);
    KVynLayerElementTexture* lElement = lMesh->GetLayer(0)->GetTextures();
    lElement->indexArray.Clear();
    lElement->indexArray.Add(0);
    lElement->indexArray.Add(1);
    std::string const lText = WriteScene();
    EXPECT_EQ((std::vector<std::string>{"vt 0.000000 0.250000", "vt 1.000000 0.500000", "vt 0.750000 1.000000",
                                        "vt 0.250000 0.000000", "vt 1.000000 0.750000", "vt 0.000000 0.500000"}),
              LinesStartingWith(lText, "vt "));
    EXPECT_EQ((std::vector<std::string>{"usemtl default", "f 1/1 2/2 3/3", "usemtl default1", "f 1/4 3/5 4/6"}),
              [&]() {
                  std::vector<std::string> lFound;
                  for (std::string const& lLine : Lines(lText))
                      if (lLine.compare(0, 2, "f ") == 0 || lLine.compare(0, 7, "usemtl ") == 0) lFound.push_back(lLine);
                  return lFound;
              }());
}

// Normals mapped by polygon vertex: one "vn" per corner.
TEST_F(ObjWriterTest, NormalsByPolygonVertexArePerCorner) {
    KVynNode* lNode = MeshNode("Two", {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}},
                               {{0, 1, 2}, {0, 2, 3}});
    KVynMesh* lMesh = lNode->GetMesh();
    lMesh->InitNormals(6);
    for (int k = 0; k < 6; ++k) lMesh->GetNormals()[k] = KVynVector4(k < 3 ? 0 : 1, 0, k < 3 ? 1 : 0, 1);
    std::string const lText = WriteScene();
    EXPECT_EQ(6u, LinesStartingWith(lText, "vn ").size());
    EXPECT_EQ("vn 1.000000 0.000000 0.000000", LinesStartingWith(lText, "vn ")[3]);
    EXPECT_EQ((std::vector<std::string>{"f 1//1 2//2 3//3", "f 1//4 3//5 4//6"}), LinesStartingWith(lText, "f "));
}

// ---- Materials

TEST_F(ObjWriterTest, MaterialsPerPolygonSwitchOnlyWhenThePairChanges) {
    KVynMaterial* lRed = Material("Red", 1, 0, 0);
    KVynMaterial* lBlue = Material("Ns::Blue", 0, 0, 1);
    MeshExtras lExtras;
    lExtras.mMaterials = {lRed, lBlue};
    // The last polygon's index names no material: the default one.
    lExtras.mPolygonMaterials = {0, 0, 1, 0, 9};
    MeshNode("M", {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}},
             {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {2, 1, 0}, {2, 0, 1}}, lExtras);
    std::string const lText = WriteScene();
    std::vector<std::string> lUses;
    for (std::string const& lLine : Lines(lText))
        if (lLine.compare(0, 7, "usemtl ") == 0 || lLine.compare(0, 2, "f ") == 0) lUses.push_back(lLine);
    EXPECT_EQ((std::vector<std::string>{"usemtl Red", "f 1 2 3", "f 1 3 2", "usemtl Blue", "f 2 3 1", "usemtl Red",
                                        "f 3 2 1", "usemtl default", "f 3 1 2"}),
              lUses);
    std::string const lLibrary = vyntest::ReadText(mDir.File("out.mtl"));
    EXPECT_EQ((std::vector<std::string>{"newmtl Red", "newmtl Blue", "newmtl default"}),
              LinesStartingWith(lLibrary, "newmtl "));
}

// One entry per pair of material and texture, hashed; names unique even
// against names the renaming made. A material of the scene named "default"
// keeps the name (a file read back names its faces without a material so),
// and the writer's own default takes another.
TEST_F(ObjWriterTest, EntriesAreSharedAndNamedUniquely) {
    KVynTexture* lTexture = Texture("T", "");
    KVynMaterial* lShared = Material("Shared", 1, 1, 1);
    MeshExtras lTextured;
    lTextured.mMaterials = {lShared};
    lTextured.mTextures = {lTexture};
    MeshNode("A", kWrittenTriangle, kTriangleFace, lTextured);
    MeshNode("B", kWrittenTriangle, kTriangleFace, lTextured);
    MeshExtras lUntextured;
    lUntextured.mMaterials = {lShared};
    MeshNode("C", kWrittenTriangle, kTriangleFace, lUntextured);
    MeshExtras lNamedLikeARename;
    lNamedLikeARename.mMaterials = {Material("Shared1", 0, 0, 0)};
    MeshNode("D", kWrittenTriangle, kTriangleFace, lNamedLikeARename);
    MeshExtras lNamedDefault;
    lNamedDefault.mMaterials = {Material("default", 0, 0, 0)};
    MeshNode("E", kWrittenTriangle, kTriangleFace, lNamedDefault);
    MeshNode("F", kWrittenTriangle, kTriangleFace);
    std::string const lText = WriteScene();
    EXPECT_EQ((std::vector<std::string>{"usemtl Shared", "usemtl Shared", "usemtl Shared1", "usemtl Shared11",
                                        "usemtl default", "usemtl default1"}),
              LinesStartingWith(lText, "usemtl "));
    std::string const lLibrary = vyntest::ReadText(mDir.File("out.mtl"));
    EXPECT_EQ((std::vector<std::string>{"newmtl Shared", "newmtl Shared1", "newmtl Shared11", "newmtl default",
                                        "newmtl default1"}),
              LinesStartingWith(lLibrary, "newmtl "));
    // A texture without a file name writes no map_Kd and copies nothing.
    EXPECT_TRUE(LinesStartingWith(lLibrary, "map_Kd").empty());
}

// Names with line breaks would start statements of their own.
TEST_F(ObjWriterTest, LineBreaksInNamesAreMended) {
    MeshExtras lExtras;
    lExtras.mMaterials = {Material("two\nlines", 1, 0, 0)};
    MeshNode("g\r\nf 1 1 1", kWrittenTriangle, kTriangleFace, lExtras);
    std::string const lText = WriteScene();
    EXPECT_EQ((std::vector<std::string>{"g g__f 1 1 1"}), LinesStartingWith(lText, "g "));
    EXPECT_EQ((std::vector<std::string>{"usemtl two_lines"}), LinesStartingWith(lText, "usemtl "));
    EXPECT_EQ((std::vector<std::string>{"f 1 2 3"}), LinesStartingWith(lText, "f "));
    EXPECT_NE(std::string::npos, mMessage.find("Line breaks in the node name \"g__f 1 1 1\" written as '_'\n"));
}

// ---- Texture copies

TEST_F(ObjWriterTest, TextureCopies) {
    ASSERT_EQ(0, mkdir(mDir.File("out").c_str(), 0755));
    ASSERT_EQ(0, mkdir(mDir.File("out/src").c_str(), 0755));
    std::string const lPresent = mDir.File("out/src/present.png");
    ASSERT_TRUE(vyntest::WriteText(lPresent, "new"));
    // Already beside the OBJ file: not copied again.
    std::string const lKept = mDir.File("out/src/kept.png");
    ASSERT_TRUE(vyntest::WriteText(lKept, "new"));
    ASSERT_TRUE(vyntest::WriteText(mDir.File("out/kept.png"), "old"));
    std::string const lFifo = mDir.File("out/src/pipe.png");
    ASSERT_EQ(0, mkfifo(lFifo.c_str(), 0644));
    char const* const lFiles[] = {"present.png", "kept.png", "missing.png", "pipe.png", ""};
    for (char const* lFile : lFiles) {
        MeshExtras lExtras;
        lExtras.mTextures = {Texture(lFile, mDir.File(std::string("out/src/") + lFile))};
        MeshNode(*lFile ? lFile : "directory", kWrittenTriangle, kTriangleFace, lExtras);
    }
    WriteFile("out/scene.obj");
    EXPECT_EQ("new", vyntest::ReadText(mDir.File("out/present.png")));
    EXPECT_EQ("old", vyntest::ReadText(mDir.File("out/kept.png")));
    EXPECT_EQ("Unable to locate texture file \"" + mDir.File("out/src/missing.png") + "\".\n" +
                  "Unable to locate texture file \"" + lFifo + "\".\n" + "Unable to locate texture file \"" +
                  mDir.File("out/src/") + "\".\n",
              mMessage);
    EXPECT_EQ((std::vector<std::string>{"kept.png", "present.png", "scene.mtl", "scene.obj", "src"}),
              Entries(mDir.File("out")));
    // The blocks keep their map_Kd line whether or not the copy worked; a
    // map not copied is named where it lies, from the file's folder.
    EXPECT_EQ((std::vector<std::string>{"map_Kd present.png", "map_Kd kept.png", "map_Kd src/missing.png",
                                        "map_Kd src/pipe.png"}),
              LinesStartingWith(vyntest::ReadText(mDir.File("out/scene.mtl")), "map_Kd"));
}

// The OBJ file is written through its open stream while its directory goes
// away: the library cannot be made there. The OBJ would name materials that
// are nowhere: the write fails, naming the library and the cause.
TEST_F(ObjWriterTest, LibraryThatCannotBeMadeFails) {
    MeshExtras lExtras;
    lExtras.mMaterials = {Material("Red", 1, 0, 0)};
    MeshNode("A", kWrittenTriangle, kTriangleFace, lExtras);
    KVynWriterObj lWriter(mManager);
    std::string const lObj = mDir.File("gone/scene.obj");
    ASSERT_TRUE(lWriter.FileCreate(lObj.c_str()));
    ASSERT_EQ(0, unlink(lObj.c_str()));
    ASSERT_EQ(0, rmdir(mDir.File("gone").c_str()));
    EXPECT_FALSE(lWriter.Write(*mScene, mOptions.get()));
    KString lMessage;
    lWriter.GetMessage(lMessage);
    std::string const lCause = "Unable to create material library \"" + mDir.File("gone/scene.mtl") +
                               "\": No such file or directory";
    EXPECT_EQ(lCause + ".\n", std::string(lMessage.ToChars()));
    EXPECT_EQ(lCause, lWriter.GetLastErrorString());
    EXPECT_TRUE(lWriter.FileClose());
    EXPECT_FALSE(Exists(mDir.File("gone")));
}

// Map names come from files read before: only files of the OBJ file's
// folder tree are copied. A name climbing out, an absolute one elsewhere, a
// link inside the tree leading out and a file that would fail half way
// (/proc/self/mem) are never read; they are counted in one warning and
// their map_Kd line names them where they lie, so the link still leads to
// them. A map inside the tree is still copied.
TEST_F(ObjWriterTest, TexturesOutsideTheTreeAreNeverCopied) {
    vyntest::TempDir lOutside;
    std::string const lSecret = lOutside.File("secret.png");
    ASSERT_TRUE(vyntest::WriteText(lSecret, "secret"));
    ASSERT_EQ(0, mkdir(mDir.File("maps").c_str(), 0755));
    std::string const lLink = mDir.File("maps/link.png");
    ASSERT_EQ(0, symlink(lSecret.c_str(), lLink.c_str()));
    std::string const lInside = mDir.File("maps/wood.png");
    ASSERT_TRUE(vyntest::WriteText(lInside, "wood"));
    std::string const lClimbing = mDir.File("maps") + "/../../../../../../etc/passwd";
    char const* const lRefused[] = {lClimbing.c_str(), "/etc/hostname", lLink.c_str(), "/proc/self/mem"};
    for (char const* lFile : lRefused) {
        MeshExtras lExtras;
        lExtras.mTextures = {Texture(lFile, lFile)};
        MeshNode("Refused", kWrittenTriangle, kTriangleFace, lExtras);
    }
    MeshExtras lWood;
    lWood.mTextures = {Texture("Wood", lInside)};
    MeshNode("Wood", kWrittenTriangle, kTriangleFace, lWood);
    WriteFile("scene.obj");
    char* lTree = realpath(mDir.Path().c_str(), nullptr);
    ASSERT_NE(nullptr, lTree);
    std::string const lTreeName = lTree;
    free(lTree);
    EXPECT_EQ("Texture files outside the folder tree of \"" + lTreeName +
                  "\" not copied, kept as references: 4 (the first \"" + lClimbing + "\").\n",
              mMessage);
    EXPECT_EQ((std::vector<std::string>{"maps", "scene.mtl", "scene.obj", "wood.png"}), Entries(mDir.Path()));
    EXPECT_EQ("wood", vyntest::ReadText(mDir.File("wood.png")));
    EXPECT_EQ((std::vector<std::string>{"map_Kd /etc/passwd", "map_Kd /etc/hostname", "map_Kd maps/link.png",
                                        "map_Kd /proc/self/mem", "map_Kd wood.png"}),
              LinesStartingWith(vyntest::ReadText(mDir.File("scene.mtl")), "map_Kd"));
}

TEST_F(ObjWriterTest, MapsOfTheSourceFilesTreeAreCopiedToo) {
    // A scene read from src/ and written to out/: the maps beside its source
    // travel with it, what lies outside both trees still does not.
    ASSERT_EQ(0, mkdir(mDir.File("src").c_str(), 0755));
    ASSERT_EQ(0, mkdir(mDir.File("src/maps").c_str(), 0755));
    ASSERT_EQ(0, mkdir(mDir.File("out").c_str(), 0755));
    std::string const lWood = mDir.File("src/maps/wood.png");
    ASSERT_TRUE(vyntest::WriteText(lWood, "wood"));
    MeshExtras lExtras;
    lExtras.mTextures = {Texture("Wood", lWood)};
    MeshNode("Wood", kWrittenTriangle, kTriangleFace, lExtras);
    MeshExtras lHost;
    lHost.mTextures = {Texture("Host", "/etc/hostname")};
    MeshNode("Host", kWrittenTriangle, kTriangleFace, lHost);
    mScene->SetSourceFileName(mDir.File("src/scene.vyn").c_str());
    WriteFile("out/scene.obj");
    EXPECT_EQ("wood", vyntest::ReadText(mDir.File("out/wood.png")));
    EXPECT_NE(std::string::npos, mMessage.find("kept as references: 1 (the first \"/etc/hostname\")")) << mMessage;
    EXPECT_EQ((std::vector<std::string>{"scene.mtl", "scene.obj", "wood.png"}), Entries(mDir.File("out")));

    // Without a source file only the written file's tree counts.
    mScene->SetSourceFileName(nullptr);
    ASSERT_EQ(0, mkdir(mDir.File("out2").c_str(), 0755));
    WriteFile("out2/scene.obj");
    EXPECT_EQ((std::vector<std::string>{"scene.mtl", "scene.obj"}), Entries(mDir.File("out2")));
    EXPECT_NE(std::string::npos, mMessage.find("kept as references: 2")) << mMessage;
}

// A map left where it lies is named so that the link still leads to it:
// outside both trees by its absolute path, by its relative name when that
// leads from the written file's folder to the map.
TEST_F(ObjWriterTest, MapsNotCopiedAreNamedWhereTheyLie) {
    vyntest::TempDir lOutside;
    std::string const lFar = lOutside.File("far wood.png");
    ASSERT_TRUE(vyntest::WriteText(lFar, "far"));
    ASSERT_EQ(0, mkdir(mDir.File("out").c_str(), 0755));
    ASSERT_EQ(0, mkdir(mDir.File("maps").c_str(), 0755));
    std::string const lNear = mDir.File("maps/near.png");
    ASSERT_TRUE(vyntest::WriteText(lNear, "near"));
    struct Map {
        char const* mName;
        std::string mFile;
        std::string mRelative;
    };
    Map const kMaps[] = {
        {"Far", lFar, "far wood.png"},
        // The relative name leads there from out/.
        {"Near", lNear, "../maps/near.png"},
        // A relative name that leads elsewhere from out/: the absolute path.
        {"Astray", lNear, "maps/near.png"},
    };
    for (Map const& lMap : kMaps) {
        MeshExtras lExtras;
        lExtras.mTextures = {Texture(lMap.mName, lMap.mFile)};
        lExtras.mTextures[0]->SetRelativeFileName(lMap.mRelative.c_str());
        MeshNode(lMap.mName, kWrittenTriangle, kTriangleFace, lExtras);
    }
    WriteFile("out/scene.obj");
    EXPECT_EQ((std::vector<std::string>{"map_Kd " + lFar, "map_Kd ../maps/near.png", "map_Kd " + lNear}),
              LinesStartingWith(vyntest::ReadText(mDir.File("out/scene.mtl")), "map_Kd"));
    EXPECT_EQ((std::vector<std::string>{"scene.mtl", "scene.obj"}), Entries(mDir.File("out")));
    EXPECT_NE(std::string::npos, mMessage.find("not copied, kept as references: 3")) << mMessage;
}

// A folder standing under the library's name: the export fails naming the
// library and the cause (not the disk), and no map is left in the output
// folder. A folder that appears only once the file is written fails the
// close the same way, and the maps copied go again.
TEST_F(ObjWriterTest, LibraryThatCannotBePutInPlaceLeavesNoMaps) {
    ASSERT_EQ(0, mkdir(mDir.File("src").c_str(), 0755));
    ASSERT_EQ(0, mkdir(mDir.File("out").c_str(), 0755));
    std::string const lMap = mDir.File("src/wood.png");
    ASSERT_TRUE(vyntest::WriteText(lMap, "wood"));
    MeshExtras lExtras;
    lExtras.mMaterials = {Material("Wood", 1, 1, 1)};
    lExtras.mTextures = {Texture("Wood", lMap)};
    MeshNode("A", kWrittenTriangle, kTriangleFace, lExtras);
    mScene->SetSourceFileName(mDir.File("src/scene.vyn").c_str());
    std::string const lLibrary = mDir.File("out/scene.mtl");
    ASSERT_EQ(0, mkdir(lLibrary.c_str(), 0755));
    {
        KVynExporter lExporter(mManager);
        ASSERT_TRUE(lExporter.Initialize(mDir.File("out/scene.obj").c_str()));
        lExporter.SetFileFormat(KVynExporter::kQuarnObj);
        KStreamOptions* lOptions = lExporter.GetExportOptions();
        ASSERT_NE(nullptr, lOptions);
        EXPECT_FALSE(lExporter.Export(*mScene, lOptions));
        EXPECT_EQ("Unable to create material library \"" + lLibrary + "\": a folder stands under its name",
                  std::string(lExporter.GetLastErrorString()));
        lExporter.ReleaseExportOptions(lOptions);
        EXPECT_EQ((std::vector<std::string>{"scene.mtl"}), Entries(mDir.File("out")));
    }
    ASSERT_EQ(0, rmdir(lLibrary.c_str()));
    {
        KVynWriterObj lWriter(mManager);
        ASSERT_TRUE(lWriter.FileCreate(mDir.File("out/scene.obj").c_str()));
        EXPECT_TRUE(lWriter.Write(*mScene, mOptions.get()));
        EXPECT_EQ("wood", vyntest::ReadText(mDir.File("out/wood.png")));
        ASSERT_EQ(0, mkdir(lLibrary.c_str(), 0755));
        ASSERT_TRUE(vyntest::WriteText(lLibrary + "/keep", "x"));
        EXPECT_FALSE(lWriter.FileClose());
        EXPECT_EQ(0u, std::string(lWriter.GetLastErrorString()).find("Unable to put material library \"" + lLibrary + "\": "))
            << lWriter.GetLastErrorString();
    }
    EXPECT_EQ((std::vector<std::string>{"scene.mtl", "scene.obj"}), Entries(mDir.File("out")));
    // A map that stood there before is not the writer's to take away.
    ASSERT_TRUE(vyntest::WriteText(mDir.File("out/wood.png"), "mine"));
    ASSERT_EQ(0, unlink((lLibrary + "/keep").c_str()));
    ASSERT_EQ(0, rmdir(lLibrary.c_str()));
    {
        KVynWriterObj lWriter(mManager);
        ASSERT_TRUE(lWriter.FileCreate(mDir.File("out/scene.obj").c_str()));
        EXPECT_TRUE(lWriter.Write(*mScene, mOptions.get()));
        ASSERT_EQ(0, mkdir(lLibrary.c_str(), 0755));
        ASSERT_TRUE(vyntest::WriteText(lLibrary + "/keep", "x"));
        EXPECT_FALSE(lWriter.FileClose());
    }
    EXPECT_EQ("mine", vyntest::ReadText(mDir.File("out/wood.png")));
}

// ---- The library replaced only when complete

TEST_F(ObjWriterTest, LibraryReplacesTheOldOneOnlyAtASuccessfulClose) {
    MeshExtras lExtras;
    lExtras.mMaterials = {Material("Red", 1, 0, 0)};
    MeshNode("A", kWrittenTriangle, kTriangleFace, lExtras);
    std::string const lLibrary = mDir.File("scene.mtl");
    ASSERT_TRUE(vyntest::WriteText(lLibrary, "old library\n"));
    ASSERT_EQ(0, chmod(lLibrary.c_str(), 0640));
    std::string const lLink = mDir.File("link.mtl");
    ASSERT_EQ(0, symlink("scene.mtl", lLink.c_str()));
    {
        // A failed write keeps the old library.
        KVynWriterObj lWriter(mManager);
        ASSERT_TRUE(lWriter.FileCreate(mDir.File("scene.obj").c_str()));
        KStreamOptionsDxf* lWrong = KStreamOptionsDxfCreate();
        EXPECT_FALSE(lWriter.Write(*mScene, lWrong));
        lWrong->Destroy(0);
        EXPECT_TRUE(lWriter.FileClose());
        EXPECT_EQ("old library\n", vyntest::ReadText(lLibrary));
    }
    {
        KVynWriterObj lWriter(mManager);
        ASSERT_TRUE(lWriter.FileCreate(mDir.File("scene.obj").c_str()));
        EXPECT_TRUE(lWriter.Write(*mScene, mOptions.get()));
        EXPECT_EQ("old library\n", vyntest::ReadText(lLibrary));
        EXPECT_TRUE(lWriter.FileClose());
    }
    EXPECT_EQ(0u, vyntest::ReadText(lLibrary).find("# \n# Dravelon material file\n"));
    struct stat lStat;
    ASSERT_EQ(0, stat(lLibrary.c_str(), &lStat));
    EXPECT_EQ(0640u, lStat.st_mode & 07777u);
    {
        // Through the link: the link stays and names the new library.
        KVynWriterObj lWriter(mManager);
        ASSERT_TRUE(lWriter.FileCreate(mDir.File("link.obj").c_str()));
        EXPECT_TRUE(lWriter.Write(*mScene, mOptions.get()));
        EXPECT_TRUE(lWriter.FileClose());
    }
    ASSERT_EQ(0, lstat(lLink.c_str(), &lStat));
    EXPECT_TRUE(S_ISLNK(lStat.st_mode));
    EXPECT_EQ((std::vector<std::string>{"link.mtl", "link.obj", "scene.mtl", "scene.obj"}), Entries(mDir.Path()));
}

// The export front writes under a temporary name: the library is named
// after the target, and nothing temporary is left.
TEST_F(ObjWriterTest, ExporterNamesTheLibraryAfterTheTarget) {
    MeshExtras lExtras;
    lExtras.mMaterials = {Material("Red", 1, 0, 0)};
    MeshNode("A", kWrittenTriangle, kTriangleFace, lExtras);
    KVynExporter lExporter(mManager);
    ASSERT_TRUE(lExporter.Initialize(mDir.File("Scene.obj").c_str()));
    lExporter.SetFileFormat(KVynExporter::kQuarnObj);
    KStreamOptions* lOptions = lExporter.GetExportOptions();
    ASSERT_NE(nullptr, lOptions);
    EXPECT_TRUE(lOptions->Is(KStreamOptionsObj::StaticClassId()));
    EXPECT_TRUE(lExporter.Export(*mScene, lOptions)) << lExporter.GetLastErrorString();
    lExporter.ReleaseExportOptions(lOptions);
    EXPECT_EQ((std::vector<std::string>{"Scene.obj", "scene.mtl"}), Entries(mDir.Path()));
    std::string const lText = vyntest::ReadText(mDir.File("Scene.obj"));
    EXPECT_EQ((std::vector<std::string>{"mtllib scene.mtl"}), LinesStartingWith(lText, "mtllib"));
    EXPECT_EQ((std::vector<std::string>{"newmtl Red"}),
              LinesStartingWith(vyntest::ReadText(mDir.File("scene.mtl")), "newmtl"));
}

// ---- Refusals and failures

TEST_F(ObjWriterTest, RefusalsAndFailures) {
    MeshNode("A", kWrittenTriangle, kTriangleFace);
    {
        KVynWriterObj lWriter(mManager);
        EXPECT_FALSE(lWriter.FileCreate(mDir.Path().c_str()));
        EXPECT_EQ(KVynWriter::eFileNotOpened, lWriter.GetLastErrorID());
        EXPECT_STREQ("File not opened", lWriter.GetLastErrorString());
        EXPECT_FALSE(lWriter.IsFileOpen());
        EXPECT_FALSE(lWriter.Write(*mScene, mOptions.get()));
        EXPECT_EQ(KVynWriter::eFileNotOpened, lWriter.GetLastErrorID());
        EXPECT_TRUE(lWriter.FileClose());
    }
    {
        KVynWriterObj lWriter(mManager);
        ASSERT_TRUE(lWriter.FileCreate(mDir.File("a.obj").c_str()));
        EXPECT_TRUE(lWriter.IsFileOpen());
        EXPECT_FALSE(lWriter.Write(*mScene, nullptr));
        EXPECT_EQ(KVynWriter::eStreamOptionsNotSet, lWriter.GetLastErrorID());
        KStreamOptionsDxf* lWrong = KStreamOptionsDxfCreate();
        EXPECT_FALSE(lWriter.Write(*mScene, lWrong));
        lWrong->Destroy(0);
        EXPECT_STREQ("Stream options not set", lWriter.GetLastErrorString());
        EXPECT_TRUE(lWriter.FileClose());
        EXPECT_EQ("", vyntest::ReadText(mDir.File("a.obj")));
    }
    {
        // Missing directories are made.
        KVynWriterObj lWriter(mManager);
        EXPECT_TRUE(lWriter.FileCreate(mDir.File("new/dirs/a.obj").c_str()));
        EXPECT_TRUE(lWriter.FileClose());
        EXPECT_TRUE(Exists(mDir.File("new/dirs/a.obj")));
    }
    if (FILE* lFull = fopen("/dev/full", "w")) {
        fclose(lFull);
        KVynWriterObj lWriter(mManager);
        ASSERT_TRUE(lWriter.FileCreate("/dev/full"));
        EXPECT_FALSE(lWriter.Write(*mScene, mOptions.get()));
        EXPECT_EQ(KVynWriter::eOutOfDiskSpace, lWriter.GetLastErrorID());
        lWriter.FileClose();
    }
    {
        std::unique_ptr<KStreamOptions, void (*)(KStreamOptions*)> lOptions(
            KVynWriterObj(mManager).GetWriteOptions(), [](KStreamOptions* p) { p->Destroy(0); });
        ASSERT_NE(nullptr, lOptions);
        EXPECT_TRUE(lOptions->Is(KStreamOptionsObj::StaticClassId()));
    }
}

// ---- What writing does to the scene

// NURBS are written as triangles whatever option 2 says; the scene keeps the
// triangulated mesh.
TEST_F(ObjWriterTest, SurfacesAreTriangulatedInPlace) {
    KVynNurb* lNurb = vyntest::UnitSquareNurb(mManager);
    ASSERT_NE(nullptr, lNurb);
    KVynNode* lNode = mManager.CreateKVynNode("Surface");
    lNode->SetNodeAttribute(lNurb);
    Root()->AddChild(lNode);
    std::string const lText = WriteScene(false);
    ASSERT_NE(nullptr, lNode->GetMesh());
    std::vector<std::string> const lFaces = LinesStartingWith(lText, "f ");
    EXPECT_FALSE(lFaces.empty());
    for (std::string const& lFace : lFaces) EXPECT_EQ(3, std::count(lFace.begin(), lFace.end(), ' ')) << lFace;
    EXPECT_EQ((std::vector<std::string>{"g Surface"}), LinesStartingWith(lText, "g "));
}

// Under option 3 a shape moves the points and, through their tips, the
// normals; the mesh keeps the deformed values.
TEST_F(ObjWriterTest, ShapesDeformPointsAndNormalsUnderOption3) {
    MeshExtras lExtras;
    lExtras.mNormals.assign(3, KVynVector4(0, 0, 1, 1));
    KVynNode* lNode = MeshNode("Tri", kWrittenTriangle, kTriangleFace, lExtras);
    KVynMesh* lMesh = lNode->GetMesh();
    KVynShape* lShape = mManager.CreateKVynShape();
    lShape->InitControlPoints(3);
    // Point 2 moves up by 2 at full weight.
    lShape->GetControlPoints()[0] = KVynVector4(0, 0, 0, 1);
    lShape->GetControlPoints()[1] = KVynVector4(1, 0, 0, 1);
    lShape->GetControlPoints()[2] = KVynVector4(0, 3, 0, 1);
    ASSERT_GE(lMesh->AddShape(lShape, "up"), 0);
    // The channel holds a percentage: full weight.
    lMesh->SetDefaultShape(0, 100.0);
    {
        std::string const lText = WriteScene(false, false);
        EXPECT_EQ("v 0.000000 1.000000 0.000000", LinesStartingWith(lText, "v ")[2]);
    }
    std::string const lText = WriteScene(false, true);
    EXPECT_EQ("v 0.000000 3.000000 0.000000", LinesStartingWith(lText, "v ")[2]);
    // Shapes hold no normals: each normal tip moves with its point, so at
    // full weight the normals keep their direction instead of vanishing.
    EXPECT_EQ((std::vector<std::string>(3, "vn 0.000000 0.000000 1.000000")), LinesStartingWith(lText, "vn "));
    EXPECT_DOUBLE_EQ(3.0, lMesh->GetControlPoints()[2][1]);
}

// Under option 3 a skin turns the normals with the points: a bone turned by
// 90 degrees about Z since binding turns both.
TEST_F(ObjWriterTest, LinksTurnNormalsUnderOption3) {
    MeshExtras lExtras;
    lExtras.mNormals.assign(3, KVynVector4(1, 0, 0, 1));
    KVynNode* lNode = MeshNode("Tri", {{2, 0, 0, 1}, {3, 0, 0, 1}, {2, 1, 0, 1}}, kTriangleFace, lExtras);
    KVynNode* lBone = mManager.CreateKVynNode("Bone");
    lBone->SetDefaultR(KVynVector4(0, 0, 90, 1));
    Root()->AddChild(lBone);
    KVynLink* lLink = mManager.CreateKVynLink();
    lLink->SetLink(lBone);
    KVynXMatrix lIdentity;
    lLink->SetTransformMatrix(lIdentity);
    lLink->SetTransformLinkMatrix(lIdentity);
    for (int i = 0; i < 3; ++i) lLink->AddControlPointIndex(i, 1.0);
    ASSERT_GE(lNode->GetMesh()->AddLink(lLink), 0);
    std::string const lText = WriteScene(false, true);
    std::vector<std::string> const lPoints = LinesStartingWith(lText, "v ");
    std::vector<std::string> const lNormals = LinesStartingWith(lText, "vn ");
    ASSERT_EQ(3u, lPoints.size());
    ASSERT_EQ(3u, lNormals.size());
    // Point (2, 0, 0) lies along its normal before and after the turn.
    double x, y, z, nx, ny, nz;
    ASSERT_EQ(3, sscanf(lPoints[0].c_str(), "v %lf %lf %lf", &x, &y, &z));
    ASSERT_EQ(3, sscanf(lNormals[0].c_str(), "vn %lf %lf %lf", &nx, &ny, &nz));
    EXPECT_NEAR(0.0, x, 1e-6);
    EXPECT_NEAR(2.0, std::fabs(y), 1e-6);
    EXPECT_NEAR(x / 2, nx, 1e-6);
    EXPECT_NEAR(y / 2, ny, 1e-6);
    EXPECT_NEAR(0.0, nz, 1e-6);
}

// A walk that recursed along the depth would overflow the small stack long
// before this depth; building the chain itself costs the scene far more
// than the write.
TEST_F(ObjWriterTest, DeepChainIsWalkedWithoutRecursion) {
    int const lDepth = std::min(vyntest::kDeepChainDepth, 5000);
    KVynNode* lParent = Root();
    for (int i = 0; i < lDepth; ++i) {
        KVynNode* lNode = mManager.CreateKVynNode(("n" + std::to_string(i)).c_str());
        lParent->AddChild(lNode);
        lParent = lNode;
    }
    MeshNode("Leaf", kWrittenTriangle, kTriangleFace, MeshExtras(), lParent);
    vyntest::OnSmallStack([&]() { WriteFile(); }, 64 * 1024);
    EXPECT_EQ((std::vector<std::string>{"f 1 2 3"}), LinesStartingWith(vyntest::ReadText(mDir.File("out.obj")), "f "));
}

}  // namespace
