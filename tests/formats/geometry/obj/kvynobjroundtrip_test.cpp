// Scenes written by the OBJ writer and read back by the OBJ reader come back
// equal: the same nodes, points, normals, UVs, polygons and materials, within
// the six decimals the file keeps. The scenes are built in the form the
// reader gives (normals and UVs per point, materials and textures by
// polygon, world positions in the points), so the dumps compare whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "formats/geometry/obj/kstreamoptionsobj.h"
#include "formats/geometry/obj/kvynreaderobj.h"
#include "formats/geometry/obj/kvynwriterobj.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// Reads an OBJ file as the round trips do (no reference node): the read
// succeeds and says nothing.
void ReadQuietly(KVynSdkManager& pManager, std::string const& pPath, KVynScene& pScene) {
    KVynReaderObj lReader(pManager);
    ASSERT_TRUE(lReader.FileOpen(pPath.c_str()));
    KStreamOptionsObj* lOptions = static_cast<KStreamOptionsObj*>(lReader.GetReadOptions(false));
    lOptions->SetOption(KStreamOptionsBase::kOptionCreateReferenceNode, 0);
    EXPECT_TRUE(lReader.Read(pScene, lOptions)) << lReader.GetLastErrorString();
    KString lMessage;
    lReader.GetMessage(lMessage);
    EXPECT_STREQ("", lMessage.ToChars());
    lOptions->Destroy(0);
    lReader.FileClose();
}

struct Face {
    std::vector<int> mCorners;
    int mMaterial;  // -1: none
    int mTexture;   // -1: none
};

class ObjRoundTrip : public ::testing::Test {
public:
    void SetUp() override { mScene = mManager.CreateKVynScene(); }

    KVynMaterial* Material(char const* pName, double r, double g, double b) {
        KVynMaterial* lMaterial = mManager.CreateKVynMaterial(pName);
        lMaterial->SetAmbient(KVynColor(r / 2, g / 2, b / 2, 1));
        lMaterial->SetDiffuse(KVynColor(r, g, b, 1));
        lMaterial->SetSpecular(KVynColor(0.125, 0.25, 0.5, 1));
        lMaterial->SetShininess(0.375);
        lMaterial->SetOpacity(0.625);
        return lMaterial;
    }

    // A mesh node in the reader's form. With UVs, UVs map by polygon vertex
    // through the control point numbers; with textures, textures map by
    // polygon.
    KVynNode* MeshNode(char const* pName, std::vector<KVynVector4> const& pPoints, std::vector<Face> const& pFaces,
                       std::vector<KVynMaterial*> const& pMaterials, std::vector<KVynTexture*> const& pTextures,
                       bool pUVs) {
        KVynMesh* lMesh = mManager.CreateKVynMesh();
        int const lCount = static_cast<int>(pPoints.size());
        lMesh->InitControlPoints(lCount);
        lMesh->InitNormals(0);
        if (!pMaterials.empty()) lMesh->InitMaterialIndices(KVynMesh::kMeshByPolygon);
        if (pUVs) {
            lMesh->InitTextureUVIndices(KVynMesh::kMeshByPolygonVertex);
            lMesh->InitTextureUV(lCount);
        }
        if (!pTextures.empty()) lMesh->InitTextureIndices(KVynMesh::kMeshByPolygon);
        for (int i = 0; i < lCount; ++i) {
            lMesh->GetControlPoints()[i] = KVynVector4(pPoints[i][0], pPoints[i][1], pPoints[i][2], 0.0);
            KVynVector4 n(0.25 * i, 1.0, -0.5 * (i % 3), 0.0);
            n.Normalize();
            lMesh->GetNormals()[i] = n;
            if (pUVs) lMesh->GetTextureUV()[i] = KVynVector2(0.125 * i, 1.0 - 0.0625 * i);
        }
        for (KVynMaterial* lMaterial : pMaterials) lMesh->AddMaterial(lMaterial, 0);
        for (KVynTexture* lTexture : pTextures) lMesh->AddTexture(lTexture, 0);
        for (Face const& lFace : pFaces) {
            lMesh->BeginPolygon(lFace.mMaterial, lFace.mTexture, -1);
            for (int lCorner : lFace.mCorners) lMesh->AddPolygon(lCorner, pUVs ? lCorner : -1);
            lMesh->EndPolygon();
        }
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        lNode->SetNodeAttribute(lMesh);
        if (!pTextures.empty()) lNode->SetShadingMode(KVynNode::eFullShading);
        mScene->GetRootNode()->AddChild(lNode);
        return lNode;
    }

    // The dump with the test folder left out of the texture file names:
    // textures are copied beside the OBJ file and read back from there.
    std::string Dump(KVynScene& pScene) {
        std::string lDump = vyntest::DumpScene(pScene);
        std::string const lDirectory = mDir.Path() + "/";
        for (size_t lAt; (lAt = lDump.find(lDirectory)) != std::string::npos;) lDump.erase(lAt, lDirectory.size());
        return lDump;
    }

    // A texture of a file in the test folder, named as the library names it.
    KVynTexture* Texture(char const* pName, char const* pFile) {
        EXPECT_TRUE(vyntest::WriteText(mDir.File(pFile), pName));
        KVynTexture* lTexture = mManager.CreateKVynTexture(pName);
        lTexture->SetFileName(mDir.File(pFile).c_str());
        lTexture->SetRelativeFileName(pFile);
        return lTexture;
    }

    // Writes the scene, reads it into a new one and compares the dumps: of
    // the scene written, or of pExpected when given.
    void ExpectRoundTrip(KVynScene* pExpected = nullptr) {
        std::string const lBefore = Dump(pExpected ? *pExpected : *mScene);
        ASSERT_EQ("", vyntest::CheckScene(*mScene));
        std::string const lPath = mDir.File("round.obj");
        {
            KStreamOptionsObj* lOptions = KStreamOptionsObjCreate();
            lOptions->SetOption(KStreamOptionsBase::kOptionForceTriangulation, 0);
            KVynWriterObj lWriter(mManager);
            ASSERT_TRUE(lWriter.FileCreate(lPath.c_str()));
            EXPECT_TRUE(lWriter.Write(*mScene, lOptions)) << lWriter.GetLastErrorString();
            KString lMessage;
            lWriter.GetMessage(lMessage);
            EXPECT_STREQ("", lMessage.ToChars());
            EXPECT_TRUE(lWriter.FileClose());
            lOptions->Destroy(0);
        }
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        ReadQuietly(lManager, lPath, *lScene);
        EXPECT_EQ("", vyntest::CheckScene(*lScene));
        EXPECT_EQ(lBefore, Dump(*lScene)) << vyntest::ReadText(lPath);
    }

    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    vyntest::TempDir mDir;
};

std::vector<KVynVector4> const kQuadPoints = {
    {0, 0, 0, 0}, {1.5, 0, 0, 0}, {1.5, 2.25, 0.5, 0}, {0, 2, -0.75, 0}, {3, 1, 1, 0}};

TEST_F(ObjRoundTrip, MeshesWithoutMaterials) {
    MeshNode("Quad", kQuadPoints, {{{0, 1, 2, 3}, -1, -1}, {{1, 4, 2}, -1, -1}}, {}, {}, false);
    MeshNode("Second", {{0, 0, 1, 0}, {1, 0, 1, 0}, {0, 1, 1, 0}}, {{{0, 1, 2}, -1, -1}}, {}, {}, false);
    ExpectRoundTrip();
}

TEST_F(ObjRoundTrip, MaterialsByPolygon) {
    KVynMaterial* lRed = Material("Red", 1, 0, 0);
    KVynMaterial* lGreen = Material("Green", 0, 1, 0);
    // The reader orders groups by name, without regard to case.
    MeshNode("alpha", kQuadPoints, {{{0, 1, 2, 3}, 0, -1}, {{1, 4, 2}, 1, -1}, {{0, 3, 4}, 0, -1}}, {lRed, lGreen},
             {}, false);
    MeshNode("Beta", {{0, 0, 1, 0}, {1, 0, 1, 0}, {0, 1, 1, 0}}, {{{0, 1, 2}, 0, -1}}, {lGreen}, {}, false);
    ExpectRoundTrip();
}

// Textured faces keep their UVs. Each corner gets its own texture vertex,
// so the faces share no points here, as the reader would split them.
TEST_F(ObjRoundTrip, TexturedMeshKeepsItsUVs) {
    KVynTexture* lTexture = Texture("Brick", "brick.png");
    KVynMaterial* lMaterial = Material("Brick", 0.5, 0.25, 0);
    MeshNode("Wall", {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {2, 1, 0, 0}},
             {{{0, 1, 2, 3}, 0, 0}, {{4, 5, 6}, 0, 0}}, {lMaterial}, {lTexture}, true);
    ExpectRoundTrip();
}

// One case of the table below on a fixture of its own: a manager, scene
// and folder per case.
class ObjRoundTripCase : public ObjRoundTrip {
public:
    ObjRoundTripCase() { SetUp(); }
    void TestBody() override {}
};

// Colours for every control point, as the reader gives them.
void SetPointColors(KVynMesh& pMesh) {
    KVynLayerElementVertexColor* lColors = new KVynLayerElementVertexColor;
    lColors->mappingMode = KVynLayerElement::kByVertice;
    lColors->referenceMode = KVynLayerElement::kDirect;
    for (int i = 0; i < pMesh.GetControlPointsCount(); ++i)
        lColors->directArray.Add(KVynColor(0.125 * i, 1.0 - 0.25 * i, 0.5, 1.0));
    pMesh.GetLayer(0)->SetVertexColors(lColors);
}

// Scenes of what the OBJ file holds go out and come back equal: names,
// point and polygon counts, UV sets shared between corners, vertex
// colours, materials with their texture file names, and nodes moved and
// turned (the file holds world positions: the scene read equals the one
// with the transforms baked into the points, within the six decimals the
// file keeps).
TEST(ObjRoundTripTable, WhatTheFileHoldsComesBack) {
    struct Case {
        char const* mName;
        // Builds the scene to write; pExpected, when the case makes one, is
        // what must be read back instead.
        std::function<void(ObjRoundTripCase&, KVynScene*& pExpected)> mBuild;
        // The "vt" lines the file holds: one per UV, however many corners
        // share it.
        int mTextureVertices = 0;
    };
    Case const kCases[] = {
        {"textured faces sharing points keep one UV per point",
         [&](ObjRoundTripCase& c, KVynScene*&) {
             KVynMaterial* lMaterial = c.Material("Brick", 0.5, 0.25, 0);
             c.MeshNode("Wall", kQuadPoints, {{{0, 1, 2, 3}, 0, 0}, {{1, 4, 2}, 0, 0}}, {lMaterial},
                        {c.Texture("Brick", "brick.png")}, true);
         },
         5},
        {"two textures by polygon with their file names",
         [&](ObjRoundTripCase& c, KVynScene*&) {
             KVynMaterial* lBrick = c.Material("Brick", 0.5, 0.25, 0);
             KVynMaterial* lWood = c.Material("Wood", 0.25, 0.5, 0);
             c.MeshNode("Panel", kQuadPoints, {{{0, 1, 2, 3}, 0, 0}, {{1, 4, 2}, 1, 1}}, {lBrick, lWood},
                        {c.Texture("Brick", "brick.png"), c.Texture("Wood", "wood grain.jpg")}, true);
         },
         5},
        {"UVs without any material",
         [&](ObjRoundTripCase& c, KVynScene*&) {
             c.MeshNode("Bare", kQuadPoints, {{{0, 1, 2, 3}, -1, -1}, {{1, 4, 2}, -1, -1}}, {}, {}, true);
         },
         5},
        {"vertex colours",
         [&](ObjRoundTripCase& c, KVynScene*&) {
             KVynNode* lNode = c.MeshNode("Painted", kQuadPoints, {{{0, 1, 2, 3}, -1, -1}, {{1, 4, 2}, -1, -1}}, {},
                                          {}, false);
             SetPointColors(*lNode->GetMesh());
         }},
        {"many groups, names and counts",
         [&](ObjRoundTripCase& c, KVynScene*&) {
             for (int g = 0; g < 12; ++g) {
                 std::string const lName = "part" + std::to_string(10 + g);
                 c.MeshNode(lName.c_str(), kQuadPoints, g % 2 ? std::vector<Face>{{{0, 1, 2, 3}, -1, -1}, {{1, 4, 2}, -1, -1}}
                                  : std::vector<Face>{{{0, 1, 2, 3}, -1, -1}, {{1, 4, 2}, -1, -1}, {{0, 3, 4}, -1, -1}}, {},
                            {}, false);
             }
         }},
        {"a moved and turned node comes back with its world positions",
         [&](ObjRoundTripCase& c, KVynScene*& pExpected) {
             KVynNode* lNode = c.MeshNode("Moved", kQuadPoints, {{{0, 1, 2, 3}, -1, -1}, {{1, 4, 2}, -1, -1}}, {},
                                          {}, false);
             lNode->SetDefaultT(KVynVector4(1.25, -2.5, 0.125, 0));
             lNode->SetDefaultR(KVynVector4(0, 90, 0, 0));
             // The same mesh with its points and normals turned a quarter
             // about Y ((x, y, z) to (z, y, -x)) and moved.
             pExpected = c.mManager.CreateKVynScene();
             KVynMesh* lSource = lNode->GetMesh();
             KVynMesh* lMesh = c.mManager.CreateKVynMesh();
             lMesh->InitControlPoints(lSource->GetControlPointsCount());
             lMesh->InitNormals(0);
             for (int i = 0; i < lSource->GetControlPointsCount(); ++i) {
                 KVynVector4 const& p = lSource->GetControlPoints()[i];
                 KVynVector4 const& n = lSource->GetNormals()[i];
                 lMesh->GetControlPoints()[i] = KVynVector4(p[2] + 1.25, p[1] - 2.5, -p[0] + 0.125, 0);
                 lMesh->GetNormals()[i] = KVynVector4(n[2], n[1], -n[0], 0);
             }
             for (int f = 0; f < lSource->GetPolygonCount(); ++f) {
                 lMesh->BeginPolygon(-1, -1, -1);
                 for (int v = 0; v < lSource->GetPolygonSize(f); ++v) lMesh->AddPolygon(lSource->GetPolygonVertex(f, v));
                 lMesh->EndPolygon();
             }
             KVynNode* lExpected = c.mManager.CreateKVynNode("Moved");
             lExpected->SetNodeAttribute(lMesh);
             pExpected->GetRootNode()->AddChild(lExpected);
         }},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        ObjRoundTripCase lRun;
        KVynScene* lExpected = nullptr;
        lCase.mBuild(lRun, lExpected);
        lRun.ExpectRoundTrip(lExpected);
        std::string const lText = vyntest::ReadText(lRun.mDir.File("round.obj"));
        int lTextureVertices = 0;
        for (size_t lAt = 0; (lAt = lText.find("\nvt ", lAt)) != std::string::npos; ++lAt) ++lTextureVertices;
        EXPECT_EQ(lCase.mTextureVertices, lTextureVertices);
    }
}

// OBJ files of other software read, written and read again: the second
// scene equals the first. Objects named only by "o", material names with
// blanks (written with '_', and said), an empty material name (which a
// scene holds as "Name"), faces
// without a material and maps outside both folder trees (named where they
// lie, relative when the name leads there) all come back.
TEST(ObjFileRoundTripTable, WhatWasReadComesBackFromTheWrittenFile) {
    struct Case {
        char const* mName;
        std::string mObj;
        std::string mLibrary;
        // What the writer says, with <outside> for the folder outside both
        // trees.
        std::string mWriterMessage;
        // Lines of the second scene's dump (the first, read from the file,
        // holds the same): its nodes and materials.
        std::vector<std::string> mHolds;
        // Names the writer mends: the first scene with them so mended
        // equals the second.
        std::vector<std::pair<char const*, char const*>> mMended = {};
    };
    std::string const t = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";
    Case const kCases[] = {
        {"objects named only by o", t + "o Cube.001\nf 1 2 3\no Cube.002\nf 2 4 3\n", "", "",
         {"node Cube.001 ", "node Cube.002 "}},
        {"objects with a group inside", t + "o Body\nf 1 2 3\ng Arm\nf 2 4 3\no Leg\nf 1 3 4\n", "", "",
         {"node Arm ", "node Body ", "node Leg "}},
        {"material names with blanks",
         "mtllib in.mtl\n" + t + "usemtl Hard Shiny Plastic\nf 1 2 3\nusemtl Hard Matte \nf 2 4 3\n",
         "newmtl Hard Shiny Plastic\nKd 0.5 0.25 0\nnewmtl Hard Matte\nKd 0 0.5 1\n",
         "Material names written with '_' for their blanks: 2 (the first \"Hard Shiny Plastic\")\n",
         {"material \"Hard_Shiny_Plastic\" ", "material \"Hard_Matte\" "},
         {{"Hard Shiny Plastic", "Hard_Shiny_Plastic"}, {"Hard Matte", "Hard_Matte"}}},
        {"an empty material name", "mtllib in.mtl\n" + t + "usemtl\nf 1 2 3\nusemtl red\nf 2 4 3\n",
         "newmtl red\nKd 1 0 0\nnewmtl\nKd 0 0.75 0\n", "",
         {"material \"Name\" ", "diffuse (0 0.75 0 1)"}},
        {"faces before any material", "mtllib in.mtl\n" + t + "f 1 2 3\nusemtl red\nf 2 4 3\n", "newmtl red\nKd 1 0 0\n",
         "", {"material \"default\" "}},
        {"a map outside both trees",
         "mtllib in.mtl\n" + t + "usemtl wood\nf 1/1 2/2 3/3\n", "newmtl wood\nKd 1 1 1\nmap_Kd <outside>/wood.png\n",
         "Texture files outside the folder tree", {"file \"<outside>/wood.png\""}},
        {"a map reached from both folders by its relative name",
         "mtllib in.mtl\n" + t + "usemtl wood\nf 1/1 2/2 3/3\n", "newmtl wood\nKd 1 1 1\nmap_Kd ../maps/wood.png\n",
         "Texture files outside the folder tree",
         {"relative \"../maps/wood.png\""}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        vyntest::TempDir lDir;
        vyntest::TempDir lOutside;
        for (char const* lFolder : {"src", "out", "maps"}) ASSERT_EQ(0, mkdir(lDir.File(lFolder).c_str(), 0755));
        ASSERT_TRUE(vyntest::WriteText(lOutside.File("wood.png"), "wood"));
        ASSERT_TRUE(vyntest::WriteText(lDir.File("maps/wood.png"), "wood"));
        std::string lLibrary = c.mLibrary;
        for (size_t lAt; (lAt = lLibrary.find("<outside>")) != std::string::npos;)
            lLibrary.replace(lAt, 9, lOutside.Path());
        ASSERT_TRUE(vyntest::WriteText(lDir.File("src/in.mtl"), lLibrary));
        ASSERT_TRUE(vyntest::WriteText(lDir.File("src/in.obj"), c.mObj));

        auto lRead = [](KVynSdkManager& pManager, std::string const& pPath, std::string& pDump, KVynScene*& pScene) {
            KVynScene* lScene = pScene = pManager.CreateKVynScene();
            ReadQuietly(pManager, pPath, *lScene);
            EXPECT_EQ("", vyntest::CheckScene(*lScene));
            lScene->SetSourceFileName(pPath.c_str());
            pDump = vyntest::DumpScene(*lScene);
        };
        KVynSdkManager lFirst;
        std::string lBefore;
        KVynScene* lScene = nullptr;
        lRead(lFirst, lDir.File("src/in.obj"), lBefore, lScene);
        ASSERT_NE(nullptr, lScene);
        std::string const lWritten = lDir.File("out/round.obj");
        {
            lScene->SetSourceFileName(lDir.File("src/in.obj").c_str());
            KStreamOptionsObj* lOptions = KStreamOptionsObjCreate();
            lOptions->SetOption(KStreamOptionsBase::kOptionForceTriangulation, 0);
            KVynWriterObj lWriter(lFirst);
            ASSERT_TRUE(lWriter.FileCreate(lWritten.c_str()));
            EXPECT_TRUE(lWriter.Write(*lScene, lOptions)) << lWriter.GetLastErrorString();
            KString lMessage;
            lWriter.GetMessage(lMessage);
            EXPECT_EQ(0u, std::string(lMessage.ToChars()).find(c.mWriterMessage)) << lMessage.ToChars();
            if (c.mWriterMessage.empty()) {
                EXPECT_STREQ("", lMessage.ToChars());
            }
            EXPECT_TRUE(lWriter.FileClose());
            lOptions->Destroy(0);
        }
        KVynSdkManager lSecond;
        std::string lAfter;
        KVynScene* lSecondScene = nullptr;
        lRead(lSecond, lWritten, lAfter, lSecondScene);
        for (auto const& lMended : c.mMended) {
            std::string const lFrom = std::string("\"") + lMended.first + "\"";
            for (size_t lAt; (lAt = lBefore.find(lFrom)) != std::string::npos;)
                lBefore.replace(lAt, lFrom.size(), std::string("\"") + lMended.second + "\"");
        }
        // Maps are found from each file's own folder.
        for (std::string* lDump : {&lBefore, &lAfter}) {
            for (std::string const& lFolder : {lDir.File("src") + "/", lDir.File("out") + "/"})
                for (size_t lAt; (lAt = lDump->find(lFolder)) != std::string::npos;) lDump->erase(lAt, lFolder.size());
        }
        EXPECT_EQ(lBefore, lAfter) << vyntest::ReadText(lWritten) << vyntest::ReadText(lDir.File("out/round.mtl"));
        for (std::string lLine : c.mHolds) {
            size_t const lAt = lLine.find("<outside>");
            if (lAt != std::string::npos) lLine.replace(lAt, 9, lOutside.Path());
            EXPECT_NE(std::string::npos, lAfter.find(lLine)) << lLine << "\n" << lAfter;
        }
    }
}

}  // namespace
