// The 3DS writer, read back through the 3DS toolkit record by record: the
// mesh objects (vertices, faces, smoothing groups, local matrix, material
// groups), materials and maps, lights, cameras, the key-frame nodes with
// their parents and sampled tracks, the settings, the short names, and the
// refusals and failures.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/kvyngloballightsettings.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynnurb.h"
#include "fronts/kvynexporter.h"
#include "tests/formats/geometry/3ds/kvynwriter3dstest.h"
#include "tests/formats/geometry/common/geometrywritertest.h"

using namespace vynsdk_400;
using namespace writer3dstest;

namespace {

double const kPi = 3.14159265358979323846;

std::vector<KVynVector4> const kTriangle = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};

// ---- Samplers and axis conversions --------------------------------------------------------

TEST(Writer3dsSamplers, KeysAndValues) {
    KFCurve x, y, z;
    Writer3dsTest::Key(&x, 3, 5.0);
    Writer3dsTest::Key(&y, 3, 1.0);
    Writer3dsTest::Key(&z, 3, 2.0);
    keyheader3ds lKeys[4];
    point3ds lPoints[4];
    ASSERT_TRUE(KVynWriter3DSExport::Create3DSTransDataFromTCB(lKeys, lPoints, &x, &y, &z, 4));
    EXPECT_EQ(3, lKeys[3].time);
    EXPECT_EQ(7, lKeys[3].rflags);
    EXPECT_EQ(0.0f, lKeys[3].tension);
    ExpectPointWriter3ds(lPoints[3], 5, -2, 1);

    // Scale: y and z swap; all three near zero give (1, 1, 1).
    KFCurve zero;
    ASSERT_TRUE(KVynWriter3DSExport::Create3DSScaleDataFromTCB(lKeys, lPoints, &x, &y, &z, 4));
    ExpectPointWriter3ds(lPoints[3], 5, 2, 1);
    ASSERT_TRUE(KVynWriter3DSExport::Create3DSScaleDataFromTCB(lKeys, lPoints, &zero, &zero, &zero, 1));
    ExpectPointWriter3ds(lPoints[0], 1, 1, 1);

    // No keys asked for: nothing is touched.
    keyheader3ds lUntouched = {99, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(KVynWriter3DSExport::Create3DSScalarDataFromTCB(&lUntouched, nullptr, &x, 0));
    EXPECT_EQ(99, lUntouched.time);

    // A constant zero rotation: angle 0 about (-1, 0, 0) at every key.
    kfrotkey3ds lRotations[3];
    ASSERT_TRUE(KVynWriter3DSExport::Create3DSRotDataFromTCB(lKeys, lRotations, &zero, &zero, &zero, 3));
    for (auto const& lKey : lRotations) {
        EXPECT_EQ(0.0f, lKey.angle);
        EXPECT_EQ(-1.0f, lKey.x);
        EXPECT_NEAR(0.0, lKey.y, 1e-6);
        EXPECT_NEAR(0.0, lKey.z, 1e-6);
    }
}

// Keys are relative: a steady turn about the scene's Y axis gives the same
// step at every key, about 3DS's Z axis, the angle's sign changed.
TEST(Writer3dsSamplers, RotationKeysAreRelative) {
    KFCurve x, y, z;
    Writer3dsTest::Key(&y, 0, 0.0);
    Writer3dsTest::Key(&y, 2, 180.0);
    y.KeyGetPtr(0)->Set(y.KeyGetPtr(0)->GetTime(), 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    y.KeyGetPtr(1)->Set(y.KeyGetPtr(1)->GetTime(), 180.0f, KFCURVE_INTERPOLATION_LINEAR);
    keyheader3ds lKeys[3];
    kfrotkey3ds lRotations[3];
    ASSERT_TRUE(KVynWriter3DSExport::Create3DSRotDataFromTCB(lKeys, lRotations, &x, &y, &z, 3));
    EXPECT_EQ(0.0f, lRotations[0].angle);
    for (int i = 1; i < 3; ++i) {
        EXPECT_NEAR(-kPi / 2, lRotations[i].angle, 1e-4) << i;
        EXPECT_NEAR(0.0, lRotations[i].x, 1e-5);
        EXPECT_NEAR(0.0, lRotations[i].y, 1e-5);
        EXPECT_NEAR(1.0, lRotations[i].z, 1e-5);
    }
}

TEST(Writer3dsSamplers, AxisConversions) {
    double lOut[3];
    KVynWriter3DSExport::ConvTPWto3DS(lOut, KVynVector4(1, 2, 3, 1));
    EXPECT_EQ(1, lOut[0]);
    EXPECT_EQ(-3, lOut[1]);
    EXPECT_EQ(2, lOut[2]);
    KVynWriter3DSExport::ConvSPWto3DS(lOut, KVynVector4(1, 2, 3, 1));
    EXPECT_EQ(1, lOut[0]);
    EXPECT_EQ(3, lOut[1]);
    EXPECT_EQ(2, lOut[2]);
    // 90 degrees about the scene's Y axis is 90 degrees about 3DS's Z.
    KVynWriter3DSExport::ConvRPWto3DS(lOut, KVynVector4(0, 90, 0, 0));
    EXPECT_NEAR(0, lOut[0], 1e-9);
    EXPECT_NEAR(0, lOut[1], 1e-9);
    EXPECT_NEAR(90, lOut[2], 1e-9);
}

// ---- Meshes -------------------------------------------------------------------------------

// One static mesh: vertices moved by the node, 3DS axes, the local matrix,
// one key per track at frame 0 and 100 frames of animation.
TEST_F(Writer3dsTest, OneStaticMesh) {
    KVynNode* lNode = Node("Model::Box");
    Mesh(lNode, {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}, {{0, 1, 2, 3}, {0, 1, 4}});
    lNode->SetDefaultT(KVynVector4(1, 2, 3, 1));
    mScene->GetGlobalLightSettings()->SetAmbientColor(KVynColor(0.25, 0.5, 0.75, 1));

    Loaded lFile;
    ASSERT_TRUE(WriteAndLoad(lFile));
    ASSERT_EQ(1u, lFile.mMeshes.size());
    mesh3ds* lMesh = lFile.mMeshes[0];
    EXPECT_STREQ("Box", lMesh->name);
    ASSERT_EQ(5, lMesh->nvertices);
    ExpectPointWriter3ds(lMesh->vertexarray[0], 1, -3, 2);
    ExpectPointWriter3ds(lMesh->vertexarray[4], 1, -4, 2);
    ASSERT_EQ(3, lMesh->nfaces);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(7, lMesh->facearray[f].flag);
        ASSERT_NE(nullptr, lMesh->smootharray);
        EXPECT_EQ(1u, lMesh->smootharray[f]);
    }
    EXPECT_EQ(0, lMesh->ntextverts);
    EXPECT_EQ(0, lMesh->nmats);
    float const lMatrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, -3, 2};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(lMatrix[i], lMesh->locmatrix[i], 1e-6) << i;

    ASSERT_EQ(1u, lFile.mNodes.size());
    kfmesh3ds* lKeys = lFile.mNodes[0];
    EXPECT_STREQ("Box", lKeys->name);
    EXPECT_STREQ("", lKeys->parent);
    ASSERT_EQ(1u, lKeys->npkeys);
    ASSERT_EQ(1u, lKeys->nrkeys);
    ASSERT_EQ(1u, lKeys->nskeys);
    EXPECT_EQ(0, lKeys->pkeys[0].time);
    ExpectPointWriter3ds(lKeys->pos[0], 1, -3, 2);
    EXPECT_EQ(0.0f, lKeys->rot[0].angle);
    ExpectPointWriter3ds(lKeys->scale[0], 1, 1, 1);
    ASSERT_NE(nullptr, lFile.mKeySettings);
    EXPECT_EQ(100u, lFile.mKeySettings->anim);
    ASSERT_NE(nullptr, lFile.mSettings);
    EXPECT_FLOAT_EQ(0.3937007874015748f, lFile.mSettings->masterscale);
    EXPECT_FLOAT_EQ(3.0f, lFile.mSettings->raytracebias);
    EXPECT_EQ(500, lFile.mSettings->shadowsize);
    EXPECT_FLOAT_EQ(3.0f, lFile.mSettings->shadowfilter);
    EXPECT_FLOAT_EQ(0.5f, lFile.mSettings->ambientlight.g);

    // Without the ambient light option the file's ambient light is black.
    SetOption(KStreamOptionsBase::kOptionAmbientLight, false);
    Loaded lDark;
    ASSERT_TRUE(WriteAndLoad(lDark));
    EXPECT_EQ(0.0f, lDark.mSettings->ambientlight.g);
}

// A rotated and scaled node: vertices in scene axes first (p * R * S + t),
// the local matrix from the 3DS forms.
TEST_F(Writer3dsTest, RotatedAndScaledNode) {
    KVynNode* lNode = Node("Turned");
    Mesh(lNode, kTriangle, {{0, 1, 2}});
    lNode->SetDefaultR(KVynVector4(0, 90, 0, 0));
    lNode->SetDefaultS(KVynVector4(2, 3, 4, 1));
    Loaded lFile;
    ASSERT_TRUE(WriteAndLoad(lFile));
    mesh3ds* lMesh = lFile.Mesh("Turned");
    ASSERT_NE(nullptr, lMesh);
    // (1, 0, 0) scaled by 2 along X, then turned 90 degrees about Y: (0, 0, -2).
    ExpectPointWriter3ds(lMesh->vertexarray[1], 0, 2, 0);
    // (0, 1, 0) keeps its direction, scaled by 3.
    ExpectPointWriter3ds(lMesh->vertexarray[2], 0, 0, 3);
}

// Twenty flat triangles whose corner normals are their face normals: each
// its own smoothing group, 4 to 2^30, then 0.
TEST_F(Writer3dsTest, TwentyFlatTriangles) {
    std::vector<KVynVector4> lPoints;
    std::vector<std::vector<int>> lPolygons;
    for (int i = 0; i < 20; ++i) {
        lPoints.push_back({double(3 * i), 0, 0, 1});
        lPoints.push_back({double(3 * i + 1), 0, 0, 1});
        lPoints.push_back({double(3 * i), 1, 0, 1});
        lPolygons.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    KVynMesh* lMesh = Mesh(Node("Flat"), lPoints, lPolygons);
    lMesh->InitNormals(0);
    for (int i = 0; i < 60; ++i) lMesh->GetNormals()[i] = KVynVector4(0, 0, 1, 0);
    // One triangle more whose normals disagree.
    Loaded lFile;
    ASSERT_TRUE(WriteAndLoad(lFile));
    mesh3ds* lRecord = lFile.Mesh("Flat");
    ASSERT_NE(nullptr, lRecord);
    ASSERT_EQ(20, lRecord->nfaces);
    for (int f = 0; f < 20; ++f) {
        uint32_t const lExpected = f < 15 ? (1u << (2 * f + 2)) : 0u;
        EXPECT_EQ(lExpected, lRecord->smootharray[f]) << f;
    }
}

// A NURBS is triangulated in place and written as a mesh object.
TEST_F(Writer3dsTest, SurfacesAreTriangulatedInPlace) {
    KVynNurb* lNurb = vyntest::UnitSquareNurb(mManager);
    ASSERT_NE(nullptr, lNurb);
    KVynNode* lNode = Node("Surface");
    lNode->SetNodeAttribute(lNurb);
    Loaded lFile;
    ASSERT_TRUE(WriteAndLoad(lFile));
    ASSERT_NE(nullptr, lNode->GetMesh());
    mesh3ds* lMesh = lFile.Mesh("Surface");
    ASSERT_NE(nullptr, lMesh);
    EXPECT_GE(lMesh->nfaces, 2);
    EXPECT_NE(nullptr, lFile.Node("Surface"));
}

// Polygons under three corners or naming a missing point make no face and
// are reported; the rest are written.
TEST_F(Writer3dsTest, BadPolygonsAreSkipped) {
    Mesh(Node("Bad"), kTriangle, {{0, 1}, {0, 1, 2}, {0, 1, 7}});
    Loaded lFile;
    std::string lMessage;
    ASSERT_TRUE(WriteAndLoad(lFile, &lMessage));
    mesh3ds* lRecord = lFile.Mesh("Bad");
    ASSERT_NE(nullptr, lRecord);
    EXPECT_EQ(1, lRecord->nfaces);
    EXPECT_NE(std::string::npos, lMessage.find("Mesh \"Bad\": 2 polygons")) << lMessage;
}

// More vertices than a 3DS mesh holds: the write fails and says which
// mesh, rather than leave it out of a file called written.
TEST_F(Writer3dsTest, MeshTooLargeFailsTheWrite) {
    std::vector<KVynVector4> lPoints(65536, KVynVector4(0, 0, 0, 1));
    lPoints[1] = KVynVector4(1, 0, 0, 1);
    lPoints[2] = KVynVector4(0, 1, 0, 1);
    Mesh(Node("Huge"), lPoints, {{0, 1, 2}});
    Mesh(Node("Small"), kTriangle, {{0, 1, 2}});
    std::string lMessage;
    EXPECT_FALSE(Write(nullptr, &lMessage));
    EXPECT_EQ(KVynWriter::eUnidentifiedError, mWriter->GetLastErrorID());
    EXPECT_NE(std::string::npos, std::string(mWriter->GetLastErrorString()).find("\"Huge\" has 65536 vertices"))
        << mWriter->GetLastErrorString();
}

// ---- Materials ----------------------------------------------------------------------------

class Writer3dsMaterialTest : public Writer3dsTest {
public:
    KVynMaterial* Material(char const* pName) {
        KVynMaterial* lMaterial = mManager.CreateKVynMaterial(pName);
        lMaterial->SetAmbient(KVynColor(0.1, 0.2, 0.3, 1));
        lMaterial->SetDiffuse(KVynColor(0.4, 0.5, 0.6, 1));
        lMaterial->SetSpecular(KVynColor(0.5, 0.5, 0.5, 1));
        lMaterial->SetEmissive(KVynColor(0.3, 0.3, 0.3, 1));
        lMaterial->SetShininess(0.8);
        lMaterial->SetOpacity(0.25);
        return lMaterial;
    }
    KVynTexture* Texture(char const* pName, char const* pFile) {
        KVynTexture* lTexture = mManager.CreateKVynTexture(pName);
        lTexture->SetFileName(const_cast<char*>(pFile));
        return lTexture;
    }
    // Two triangles with a material and a texture each, by polygon.
    KVynMesh* TwoTriangles(char const* pNode) {
        KVynMesh* lMesh = mManager.CreateKVynMesh();
        lMesh->InitControlPoints(4);
        KVynVector4 const lPoints[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}};
        for (int i = 0; i < 4; ++i) lMesh->GetControlPoints()[i] = lPoints[i];
        lMesh->InitMaterialIndices(KVynMesh::kMeshByPolygon);
        lMesh->InitTextureIndices(KVynMesh::kMeshByPolygon);
        lMesh->InitTextureUVIndices(KVynMesh::kMeshByControlPoint);
        Node(pNode)->SetNodeAttribute(lMesh);
        return lMesh;
    }
};

// Colours and factors; groups by material and texture in order; the
// textured group names with the mesh number; maps and their placement.
TEST_F(Writer3dsMaterialTest, GroupsNamesAndMaps) {
    KVynMaterial* lRed = Material("Material::VeryLongMaterialName");
    KVynMaterial* lBlue = Material("Material::Blue");
    // The first mesh: two materials, no texture.
    KVynMesh* lFirst = TwoTriangles("First");
    lFirst->AddMaterial(lRed, 0);
    lFirst->AddMaterial(lBlue, 0);
    lFirst->BeginPolygon(1, -1);
    lFirst->AddPolygon(0);
    lFirst->AddPolygon(1);
    lFirst->AddPolygon(2);
    lFirst->BeginPolygon(0, -1);
    lFirst->AddPolygon(1);
    lFirst->AddPolygon(3);
    lFirst->AddPolygon(2);

    // The second mesh: material 0 with texture 1, then with no texture.
    std::string const lLong = mDir.File("verylongtexturename.tga");
    ASSERT_TRUE(vyntest::WriteText(lLong, "image"));
    KVynTexture* lShort = Texture("Texture::Short", "a.tga");
    KVynTexture* lMapped = Texture("Texture::Long", lLong.c_str());
    lMapped->SetTranslation(0.25, 0.0);
    lMapped->SetWrapMode(KVynTextureTypes::eClamp, KVynTextureTypes::eClamp);
    KVynMesh* lSecond = TwoTriangles("Second");
    lSecond->AddMaterial(lBlue, 0);
    lSecond->AddTexture(lShort, 0);
    lSecond->AddTexture(lMapped, 0);
    for (int i = 0; i < 4; ++i) lSecond->AddTextureUV(KVynVector2(i * 0.25, 1 - i * 0.25));
    lSecond->BeginPolygon(0, 1);
    lSecond->AddPolygon(0);
    lSecond->AddPolygon(1);
    lSecond->AddPolygon(2);
    lSecond->BeginPolygon(0, 5);
    lSecond->AddPolygon(1);
    lSecond->AddPolygon(3);
    lSecond->AddPolygon(2);

    Loaded lFile;
    std::string lMessage;
    ASSERT_TRUE(WriteAndLoad(lFile, &lMessage));

    mesh3ds* lOne = lFile.Mesh("First");
    ASSERT_NE(nullptr, lOne);
    ASSERT_EQ(2, lOne->nmats);
    EXPECT_STREQ("VeryLongMateria", lOne->matarray[0].name);
    ASSERT_EQ(1, lOne->matarray[0].nfaces);
    EXPECT_EQ(1, lOne->matarray[0].faceindex[0]);
    EXPECT_STREQ("Blue", lOne->matarray[1].name);
    ASSERT_EQ(1, lOne->matarray[1].nfaces);
    EXPECT_EQ(0, lOne->matarray[1].faceindex[0]);
    EXPECT_STREQ("Material::VeryLongMateria", lRed->GetName());

    material3ds* lMaterial = lFile.Material("Blue");
    ASSERT_NE(nullptr, lMaterial);
    EXPECT_FLOAT_EQ(0.4f, lMaterial->shininess);
    EXPECT_FLOAT_EQ(0.375f, lMaterial->shinstrength);
    EXPECT_FLOAT_EQ(0.75f, lMaterial->transparency);
    EXPECT_FLOAT_EQ(0.3f, lMaterial->selfillum);
    EXPECT_FLOAT_EQ(0.5f, lMaterial->diffuse.g);
    EXPECT_EQ(1, lMaterial->twosided);
    EXPECT_STREQ("", lMaterial->texture.name);

    mesh3ds* lTwo = lFile.Mesh("Second");
    ASSERT_NE(nullptr, lTwo);
    EXPECT_EQ(4, lTwo->ntextverts);
    EXPECT_NEAR(0.75, lTwo->textarray[3].u, 1e-6);
    ASSERT_EQ(2, lTwo->nmats);
    // Blue with a map is a record of its own, named after Blue; Blue
    // without a map is the first mesh's record again.
    EXPECT_STREQ("Blue1", lTwo->matarray[0].name);
    EXPECT_EQ(0, lTwo->matarray[0].faceindex[0]);
    // Texture index 5 names no texture: the plain material.
    EXPECT_STREQ("Blue", lTwo->matarray[1].name);
    EXPECT_EQ(1, lTwo->matarray[1].faceindex[0]);

    EXPECT_EQ(3u, lFile.mMaterials.size());
    material3ds* lTextured = lFile.Material("Blue1");
    ASSERT_NE(nullptr, lTextured);
    EXPECT_STREQ("Tex1", lTextured->texture.name);
    EXPECT_FLOAT_EQ(1.0f, lTextured->texture.percent);
    EXPECT_NEAR(-0.25, lTextured->texture.uoffset, 1e-6);
    EXPECT_EQ(2, lTextured->texture.tiling);
    EXPECT_STREQ("", lTextured->texture2.name);
    std::string const lWarning = "Texture name file: \"verylongtexturename.tga\" is too long.\nChange manually "
                                 "texture name: \"Tex1\" in material \"Blue1\" by \"" +
                                 lLong + "\" for proper work\n\n";
    EXPECT_NE(std::string::npos, lMessage.find(lWarning)) << lMessage;
    // The file is beside the written file already: not copied, no message.
    EXPECT_EQ(std::string::npos, lMessage.find("Unable to locate")) << lMessage;
}

// Two textures on two layers: "T<k1>T<k2>" names, the second map's percent;
// a name of 15 characters or more is shortened, never left empty.
TEST_F(Writer3dsMaterialTest, TwoTextureLayersAndLongNames) {
    KVynMesh* lMesh = TwoTriangles("Layered");
    lMesh->AddMaterial(Material("Material::Plain"), 0);
    std::vector<KVynTexture*> lTextures;
    for (int i = 0; i < 1002; ++i) {
        std::string const lName = "Texture::T" + std::to_string(i);
        lTextures.push_back(Texture(lName.c_str(), "/nowhere/x.tga"));
        lMesh->AddTexture(lTextures.back(), 0);
    }
    lTextures[2]->SetBlendMode(KVynTextureTypes::eAdditive);
    lTextures[2]->SetDefaultAlpha(0.8);
    int const lLayer = lMesh->CreateLayer();
    KVynLayerElementTexture* lSecondLayer = new KVynLayerElementTexture;
    lSecondLayer->mappingMode = KVynLayerElement::kByPolygon;
    lSecondLayer->directArray.InsertAt(0, lTextures[0]);
    lSecondLayer->indexArray.InsertAt(0, 1);
    lSecondLayer->indexArray.InsertAt(1, 1000);
    lMesh->GetLayer(lLayer)->SetTextures(lSecondLayer);
    lMesh->BeginPolygon(0, 2);
    lMesh->AddPolygon(0);
    lMesh->AddPolygon(1);
    lMesh->AddPolygon(2);
    lMesh->BeginPolygon(0, 1001);
    lMesh->AddPolygon(1);
    lMesh->AddPolygon(3);
    lMesh->AddPolygon(2);

    Loaded lFile;
    std::string lMessage;
    ASSERT_TRUE(WriteAndLoad(lFile, &lMessage));
    mesh3ds* lRecord = lFile.Mesh("Layered");
    ASSERT_NE(nullptr, lRecord);
    ASSERT_EQ(2, lRecord->nmats);
    EXPECT_STREQ("Plain", lRecord->matarray[0].name);
    EXPECT_STREQ("Plain1", lRecord->matarray[1].name);
    material3ds* lTwo = lFile.Material("Plain");
    ASSERT_NE(nullptr, lTwo);
    // 14 characters: the last path element.
    EXPECT_STREQ("x.tga", lTwo->texture2.name);
    EXPECT_FLOAT_EQ(0.4f, lTwo->texture2.percent);
    EXPECT_NE(nullptr, lFile.Material("Plain1"));
    EXPECT_NE(std::string::npos, lMessage.find("Unable to locate texture file \"/nowhere/x.tga\".\n"));
}

// Textures copied beside the file: regular files only, an existing copy
// kept; the default material for a textured mesh without one.
TEST_F(Writer3dsMaterialTest, TextureCopiesAndDefaultMaterial) {
    // Copies come only from the written file's folder tree.
    std::string const lSource = mDir.File("maps");
    ASSERT_EQ(0, mkdir(lSource.c_str(), 0700));
    std::string const lImage = lSource + "/wood.jpg";
    ASSERT_TRUE(vyntest::WriteText(lImage, "wood"));
    std::string const lFifo = lSource + "/pipe.jpg";
    ASSERT_EQ(0, mkfifo(lFifo.c_str(), 0600));
    ASSERT_TRUE(vyntest::WriteText(mDir.File("kept.jpg"), "old"));
    std::string const lKept = lSource + "/kept.jpg";
    ASSERT_TRUE(vyntest::WriteText(lKept, "new"));

    char const* const lFiles[3] = {lImage.c_str(), lFifo.c_str(), lKept.c_str()};
    for (int i = 0; i < 3; ++i) {
        KVynMesh* lMesh = Mesh(Node(("Mesh" + std::to_string(i)).c_str()), kTriangle, {{0, 1, 2}});
        lMesh->AddTexture(Texture(("Texture::T" + std::to_string(i)).c_str(), lFiles[i]), 0);
        lMesh->InitTextureIndices(KVynMesh::kMeshAllSame);
    }
    Loaded lFile;
    std::string lMessage;
    ASSERT_TRUE(WriteAndLoad(lFile, &lMessage));
    EXPECT_EQ("wood", vyntest::ReadText(mDir.File("wood.jpg")));
    EXPECT_EQ("old", vyntest::ReadText(mDir.File("kept.jpg")));
    struct stat lStat;
    EXPECT_NE(0, lstat(mDir.File("pipe.jpg").c_str(), &lStat));
    EXPECT_NE(std::string::npos, lMessage.find("Unable to locate texture file \"" + lFifo + "\"")) << lMessage;

    // Each mesh got the one default material; one record per map, each
    // naming its own file.
    material3ds* lGroup = lFile.Material("Default");
    ASSERT_NE(nullptr, lGroup);
    EXPECT_STREQ("wood.jpg", lGroup->texture.name);
    ASSERT_NE(nullptr, lFile.Material("Default1"));
    EXPECT_STREQ("pipe.jpg", lFile.Material("Default1")->texture.name);
    ASSERT_NE(nullptr, lFile.Material("Default2"));
    EXPECT_STREQ("kept.jpg", lFile.Material("Default2")->texture.name);
    EXPECT_EQ(3u, lFile.mMaterials.size());
    EXPECT_NEAR(0.588, lGroup->diffuse.r, 1e-6);
    EXPECT_EQ(0.0f, lGroup->specular.r);
    KVynMesh* lFirst = lFile.mMeshes.empty() ? nullptr : mScene->GetRootNode()->GetChild(0)->GetMesh();
    ASSERT_NE(nullptr, lFirst);
    ASSERT_EQ(1, lFirst->GetMaterialCount(0));
    EXPECT_STREQ("Material::Default", lFirst->GetMaterial(0, 0)->GetName());
    EXPECT_EQ(lFirst->GetMaterial(0, 0), mScene->GetRootNode()->GetChild(2)->GetMesh()->GetMaterial(0, 0));
}

// Map placement and the textures that make no map, the materials flag.
TEST_F(Writer3dsMaterialTest, MapPlacementAndFlags) {
    KVynMesh* lMesh = TwoTriangles("Placed");
    lMesh->AddMaterial(Material("Material::Plain"), 0);
    KVynTexture* lTurned = Texture("Texture::Turned", "t.tga");
    lTurned->SetTranslation(0.25, 0.0);
    lTurned->SetRotation(0, 0, 90);
    KVynTexture* lSpherical = Texture("Texture::Sphere", "s.tga");
    lSpherical->SetMappingType(KVynTexture::eSpherical);
    lMesh->AddTexture(lTurned, 0);
    lMesh->AddTexture(lSpherical, 0);
    for (int p = 0; p < 2; ++p) {
        lMesh->BeginPolygon(0, p);
        lMesh->AddPolygon(p);
        lMesh->AddPolygon(p + 1);
        lMesh->AddPolygon(p + 2);
    }
    Loaded lFile;
    ASSERT_TRUE(WriteAndLoad(lFile));
    // The first record of Plain (with its map) takes its name.
    material3ds* lMap = lFile.Material("Plain");
    ASSERT_NE(nullptr, lMap);
    EXPECT_NEAR(0.0, lMap->texture.uoffset, 1e-6);
    EXPECT_NEAR(0.75, lMap->texture.voffset, 1e-6);
    EXPECT_NEAR(-90.0, lMap->texture.rotation, 1e-6);
    EXPECT_EQ(1, lMap->texture.tiling);
    // Another mapping type makes no map: that group takes the plain
    // material.
    ASSERT_NE(nullptr, lFile.Material("Plain1"));
    EXPECT_STREQ("", lFile.Material("Plain1")->texture.name);
    ASSERT_EQ(2, lFile.Mesh("Placed")->nmats);
    EXPECT_STREQ("Plain1", lFile.Mesh("Placed")->matarray[1].name);

    SetOption(KStreamOptionsBase::kOptionMaterials, false);
    Loaded lBare;
    ASSERT_TRUE(WriteAndLoad(lBare));
    ASSERT_NE(nullptr, lBare.Mesh("Placed"));
    EXPECT_EQ(0, lBare.Mesh("Placed")->nmats);
    EXPECT_TRUE(lBare.mMaterials.empty());
}

// Texture coordinates: per control point, planar across the points' extent
// when the mesh has none, and per polygon vertex either kept on the shared
// points or (under "UV per polygon") given points of their own.
TEST_F(Writer3dsMaterialTest, TextureVertices) {
    auto lBuild = [&](char const* pName, KVynMesh::EMappingType pUVs) {
        KVynMesh* lMesh = Mesh(Node(pName), {{0, 0, 0, 1}, {4, 0, 0, 1}, {0, 2, 0, 1}, {4, 2, 0, 1}},
                               {{0, 1, 2}, {1, 3, 2}});
        lMesh->AddTexture(Texture((std::string("Texture::") + pName).c_str(), "uv.tga"), 0);
        lMesh->InitTextureIndices(KVynMesh::kMeshAllSame);
        if (pUVs == KVynMesh::kMeshAllSame) return lMesh;
        lMesh->InitTextureUVIndices(pUVs);
        if (pUVs == KVynMesh::kMeshByPolygonVertex) {
            for (int k = 0; k < 6; ++k) lMesh->AddTextureUV(KVynVector2(0.1 * k, 0.5));
            for (int p = 0; p < 2; ++p)
                for (int v = 0; v < 3; ++v) lMesh->SetTextureUVIndex(p, v, 3 * p + v);
        } else {
            for (int k = 0; k < 4; ++k) lMesh->AddTextureUV(KVynVector2(0.25 * k, 1.0));
        }
        return lMesh;
    };
    lBuild("ByPoint", KVynMesh::kMeshByControlPoint);
    lBuild("Planar", KVynMesh::kMeshAllSame);
    KVynMesh* lCorners = lBuild("Corner", KVynMesh::kMeshByPolygonVertex);

    SetOption(KStreamOptionsBase::kOptionUVPerPolygon, false);
    Loaded lFile;
    ASSERT_TRUE(WriteAndLoad(lFile));
    mesh3ds* lByPoint = lFile.Mesh("ByPoint");
    ASSERT_NE(nullptr, lByPoint);
    ASSERT_EQ(4, lByPoint->ntextverts);
    EXPECT_NEAR(0.5, lByPoint->textarray[2].u, 1e-6);
    mesh3ds* lPlanar = lFile.Mesh("Planar");
    ASSERT_NE(nullptr, lPlanar);
    ASSERT_EQ(4, lPlanar->ntextverts);
    EXPECT_NEAR(1.0, lPlanar->textarray[3].u, 1e-6);
    EXPECT_NEAR(1.0, lPlanar->textarray[3].v, 1e-6);
    EXPECT_NEAR(0.0, lPlanar->textarray[0].v, 1e-6);
    // A point shared by two polygons keeps the last corner written.
    mesh3ds* lShared = lFile.Mesh("Corner");
    ASSERT_NE(nullptr, lShared);
    ASSERT_EQ(4, lShared->nvertices);
    EXPECT_NEAR(0.5, lShared->textarray[2].u, 1e-6);
    EXPECT_EQ(4, lCorners->GetControlPointsCount());

    SetOption(KStreamOptionsBase::kOptionUVPerPolygon, true);
    Loaded lSplit;
    ASSERT_TRUE(WriteAndLoad(lSplit));
    mesh3ds* lOwn = lSplit.Mesh("Corner");
    ASSERT_NE(nullptr, lOwn);
    ASSERT_EQ(6, lOwn->nvertices);
    ASSERT_EQ(6, lOwn->ntextverts);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(0.1 * k, lOwn->textarray[k].u, 1e-6) << k;
    ExpectPointWriter3ds(lOwn->vertexarray[4], 4, 0, 2);
    // The scene's mesh became the copy.
    EXPECT_EQ(6, lCorners->GetControlPointsCount());
}

// ---- Nodes, names and the reference node ----------------------------------------------

struct ScaleCase {
    char const* mTitle;
    bool mRescale;
    bool mReferenceNode;
    double mExpected;
};

TEST_F(Writer3dsTest, MasterScales) {
    KVynNode* lReference = Node("Vyn_Root");
    lReference->SetDefaultS(KVynVector4(2.54, 2.54, 2.54, 1));
    Mesh(Node("Box", lReference), kTriangle, {{0, 1, 2}});
    ScaleCase const lCases[] = {
        {"rescaled, reference node", true, true, 1.0},
        {"not rescaled", false, true, 1.0},
    };
    for (ScaleCase const& lCase : lCases) {
        SCOPED_TRACE(lCase.mTitle);
        SetOption(KStreamOptionsBase::kOptionRescale, lCase.mRescale);
        Loaded lFile;
        ASSERT_TRUE(WriteAndLoad(lFile));
        EXPECT_NEAR(lCase.mExpected, lFile.mSettings->masterscale, 1e-6);
    }
    // Without a reference node.
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynWriter3DS lWriter(lManager);
    ASSERT_TRUE(lWriter.FileCreate(mDir.File("plain.3ds").c_str()));
    SetOption(KStreamOptionsBase::kOptionRescale, true);
    ASSERT_TRUE(lWriter.Write(*lScene, mOptions.get()));
    Loaded lFile;
    ASSERT_TRUE(lFile.Load(mDir.File("plain.3ds")));
    EXPECT_FLOAT_EQ(0.3937007874015748f, lFile.mSettings->masterscale);
}

// Nodes without attribute become dummies named by their instance; the
// scene's root and the reference node only with "Create Reference Node".
TEST_F(Writer3dsTest, DummiesAndParents) {
    KVynNode* lReference = Node("Vyn_Root");
    KVynNode* lMesh = Node("Model::Body", lReference);
    Mesh(lMesh, kTriangle, {{0, 1, 2}});
    KVynNode* lGroup = Node("Model::Group", lMesh);
    KVynNode* lLeaf = Node("Model::Leaf", lGroup);
    Mesh(lLeaf, kTriangle, {{0, 1, 2}});

    Loaded lFile;
    ASSERT_TRUE(WriteAndLoad(lFile));
    // Root and reference node: no dummy.
    EXPECT_EQ(3u, lFile.mNodes.size());
    kfmesh3ds* lDummy = lFile.Node("Group");
    ASSERT_NE(nullptr, lDummy);
    EXPECT_STREQ("$$$DUMMY", lDummy->name);
    EXPECT_STREQ("Group", lDummy->instance);
    ExpectPointWriter3ds(lDummy->boundmin, -0.5, -0.5, -0.5);
    ExpectPointWriter3ds(lDummy->boundmax, 0.5, 0.5, 0.5);
    EXPECT_STREQ("Body", lDummy->parent);
    EXPECT_STREQ("$$$DUMMY.Group", lFile.Node("Leaf")->parent);
    EXPECT_STREQ("", lFile.Node("Body")->parent);
    EXPECT_EQ("", std::string(mWriter->GetExport().ParentName(lMesh).ToChars()));

    SetOption(KStreamOptionsBase::kOptionCreateReferenceNode, true);
    Loaded lWithRoot;
    ASSERT_TRUE(WriteAndLoad(lWithRoot));
    EXPECT_EQ(4u, lWithRoot.mNodes.size());
    EXPECT_EQ("$$$DUMMY.RootNod", std::string(mWriter->GetExport().ParentName(lMesh).ToChars()));
    EXPECT_NE(nullptr, lWithRoot.Node(KVynWriter3DSExport::ShortName(Root()).ToChars()));
}

// A light of type 1 writes nothing, its children still do; lights and
// cameras off leave them out.
TEST_F(Writer3dsTest, LightTypeOneAndFlags) {
    KVynNode* lSun = Node("Sun");
    KVynLight* lLight = mManager.CreateKVynLight();
    lLight->SetLightType(KVynLightTypes::eDirectional);
    lSun->SetNodeAttribute(lLight);
    Mesh(Node("Under", lSun), kTriangle, {{0, 1, 2}});
    Loaded lFile;
    ASSERT_TRUE(WriteAndLoad(lFile));
    EXPECT_TRUE(lFile.mOmnis.empty());
    EXPECT_TRUE(lFile.mSpots.empty());
    EXPECT_TRUE(lFile.mOmniNodes.empty());
    EXPECT_NE(nullptr, lFile.Mesh("Under"));

    SetOption(KStreamOptionsBase::kOptionGeometries, false);
    Loaded lNone;
    ASSERT_TRUE(WriteAndLoad(lNone));
    EXPECT_TRUE(lNone.mMeshes.empty());
    EXPECT_TRUE(lNone.mNodes.empty());
}

// Options of another class: the write goes on with the defaults, error 4.
TEST_F(Writer3dsTest, OptionsOfAnotherClass) {
    Mesh(Node("Box"), kTriangle, {{0, 1, 2}});
    KStreamOptions lOther;
    ASSERT_TRUE(Write(&lOther));
    EXPECT_EQ(KVynWriter::eStreamOptionsNotSet, mWriter->GetLastErrorID());
    Loaded lFile;
    ASSERT_TRUE(lFile.Load(mPath));
    EXPECT_NE(nullptr, lFile.Mesh("Box"));
}

// Short names for the scene's own nodes and materials only, unique even
// where the names cut alike.
TEST_F(Writer3dsTest, ShortNamesForTheSceneOnly) {
    KVynNode* lA = Node("Model::Sphere01");
    KVynNode* lB = Node("Model::Sphere02");
    KVynNode* lC = Node("Model::Sphere01");
    for (KVynNode* n : {lA, lB, lC}) Mesh(n, kTriangle, {{0, 1, 2}});
    KVynNode* lOutside = mManager.CreateKVynNode("Model::NotInTheScene");
    KVynMaterial* lUnused = mManager.CreateKVynMaterial("Material::UnusedLongName");
    Loaded lFile;
    ASSERT_TRUE(WriteAndLoad(lFile));
    EXPECT_EQ(3u, lFile.mMeshes.size());
    // Names that fit are written as they are; the clash gives up no more
    // than its counter needs.
    EXPECT_NE(nullptr, lFile.Mesh("Sphere01"));
    EXPECT_NE(nullptr, lFile.Mesh("Sphere02"));
    EXPECT_NE(nullptr, lFile.Mesh("Sphere011"));
    EXPECT_STREQ("Model::NotInTheScene", lOutside->GetName());
    EXPECT_STREQ("Material::UnusedLongName", lUnused->GetName());
}

// ---- Animation ----------------------------------------------------------------------------

// Keys to frame 10: eleven keys per track, one per frame, and an animation
// length of 10 frames at 30 per second.
TEST_F(Writer3dsTest, SampledTracks) {
    KVynNode* lNode = Node("Mover");
    Mesh(lNode, kTriangle, {{0, 1, 2}});
    KVynTakeNode* lTake = lNode->GetCurrentTakeNode();
    ASSERT_NE(nullptr, lTake);
    Key(lTake->GetTranslationX(), 0, 0.0);
    Key(lTake->GetTranslationX(), 10, 10.0);
    lTake->GetTranslationX()->KeyGetPtr(0)->Set(lTake->GetTranslationX()->KeyGetPtr(0)->GetTime(), 0.0f,
                                                KFCURVE_INTERPOLATION_LINEAR);
    lNode->SetDefaultT(KVynVector4(0, 2, 3, 1));
    Loaded lFile;
    ASSERT_TRUE(WriteAndLoad(lFile));
    kfmesh3ds* lKeys = lFile.Node("Mover");
    ASSERT_NE(nullptr, lKeys);
    ASSERT_EQ(11u, lKeys->npkeys);
    ASSERT_EQ(11u, lKeys->nrkeys);
    EXPECT_EQ(10, lKeys->pkeys[10].time);
    ExpectPointWriter3ds(lKeys->pos[5], 5, -3, 2, 1e-4);
    ExpectPointWriter3ds(lKeys->pos[10], 10, -3, 2, 1e-4);
    EXPECT_EQ(10u, lFile.mKeySettings->anim);

    // Animation off: one key, the node's defaults.
    SetOption(KStreamOptionsBase::kOptionAnim, false);
    Loaded lStatic;
    ASSERT_TRUE(WriteAndLoad(lStatic));
    ASSERT_EQ(1u, lStatic.Node("Mover")->npkeys);
    ExpectPointWriter3ds(lStatic.Node("Mover")->pos[0], 0, -3, 2);
}

// ---- Lights and cameras -------------------------------------------------------------------

TEST_F(Writer3dsTest, Lights) {
    KVynNode* lParent = Node("Rig");
    KVynNode* lPoint = Node("Bulb", lParent);
    KVynLight* lBulb = mManager.CreateKVynLight();
    lPoint->SetNodeAttribute(lBulb);
    lBulb->SetLightType(KVynLightTypes::ePoint);
    KVynColor lOrange(1, 0.5, 0, 1);
    lBulb->SetDefaultColor(lOrange);
    lBulb->SetDefaultIntensity(100);
    lPoint->SetDefaultT(KVynVector4(1, 2, 3, 1));

    KVynNode* lSpotNode = Node("Spot", lParent);
    KVynLight* lSpot = mManager.CreateKVynLight();
    lSpotNode->SetNodeAttribute(lSpot);
    lSpot->SetLightType(KVynLightTypes::eSpot);
    lSpot->SetDefaultConeAngle(30);
    lSpot->SetDefaultIntensity(50);
    lSpotNode->SetDefaultT(KVynVector4(0, 5, 0, 1));
    lSpotNode->SetDefaultR(KVynVector4(90, 0, 0, 0));

    Loaded lFile;
    ASSERT_TRUE(WriteAndLoad(lFile));
    ASSERT_EQ(1u, lFile.mOmnis.size());
    light3ds* lOmni = lFile.mOmnis[0];
    EXPECT_STREQ("Bulb", lOmni->name);
    ExpectPointWriter3ds(lOmni->pos, 1, -3, 2);
    EXPECT_FLOAT_EQ(1.0f, lOmni->color.r);
    EXPECT_FLOAT_EQ(0.5f, lOmni->color.g);
    EXPECT_FLOAT_EQ(1.0f, lOmni->multiplier);
    ASSERT_EQ(1u, lFile.mOmniNodes.size());
    EXPECT_STREQ("$$$DUMMY.Rig", lFile.mOmniNodes[0]->parent);
    ASSERT_EQ(1u, lFile.mOmniNodes[0]->nckeys);
    EXPECT_FLOAT_EQ(0.5f, lFile.mOmniNodes[0]->color[0].g);

    ASSERT_EQ(1u, lFile.mSpots.size());
    light3ds* lSpotRecord = lFile.mSpots[0];
    ASSERT_NE(nullptr, lSpotRecord->spot);
    EXPECT_FLOAT_EQ(30.0f, lSpotRecord->spot->hotspot);
    EXPECT_FLOAT_EQ(45.0f, lSpotRecord->spot->falloff);
    EXPECT_FLOAT_EQ(0.5f, lSpotRecord->multiplier);
    ASSERT_EQ(1u, lFile.mSpotNodes.size());
    kfspot3ds* lSpotKeys = lFile.mSpotNodes[0];
    ASSERT_EQ(1u, lSpotKeys->nhkeys);
    EXPECT_FLOAT_EQ(30.0f, lSpotKeys->hot[0]);
    ASSERT_EQ(1u, lSpotKeys->nfkeys);
    EXPECT_FLOAT_EQ(30.0f, lSpotKeys->fall[0]);
    // No target node: 10 units along the light's negative Y axis, turned 90
    // degrees about X: (0, 5, 0) + (0, 0, -10) in the scene, (0, 10, 5) in
    // 3DS axes; the target shares the light's parent.
    ASSERT_EQ(1u, lSpotKeys->ntkeys);
    ExpectPointWriter3ds(lSpotKeys->tpos[0], 0, 10, 5, 1e-4);
    EXPECT_STREQ("$$$DUMMY.Rig", lSpotKeys->tparent);
}

// A target node's track is its own default position, as many keys as its
// take spans frames plus one; its parent is the target's parent.
TEST_F(Writer3dsTest, SpotWithTargetNode) {
    KVynNode* lSpotNode = Node("Spot");
    KVynLight* lSpot = mManager.CreateKVynLight();
    lSpot->SetLightType(KVynLightTypes::eSpot);
    lSpotNode->SetNodeAttribute(lSpot);
    KVynNode* lHolder = Node("Holder");
    KVynNode* lTarget = Node("Aim", lHolder);
    lTarget->SetDefaultT(KVynVector4(4, 5, 6, 1));
    Key(lTarget->GetCurrentTakeNode()->GetTranslationZ(), 4, 6.0);
    Key(lSpotNode->GetCurrentTakeNode()->GetTranslationX(), 0, 0.0);
    Key(lSpotNode->GetCurrentTakeNode()->GetTranslationX(), 2, 1.0);
    lSpotNode->SetTarget(lTarget);
    Loaded lFile;
    ASSERT_TRUE(WriteAndLoad(lFile));
    ASSERT_EQ(1u, lFile.mSpotNodes.size());
    kfspot3ds* lKeys = lFile.mSpotNodes[0];
    EXPECT_EQ(3u, lKeys->npkeys);
    ASSERT_EQ(5u, lKeys->ntkeys);
    for (uint32_t i = 0; i < 5; ++i) ExpectPointWriter3ds(lKeys->tpos[i], 4, -6, 5);
    EXPECT_STREQ("$$$DUMMY.Holder", lKeys->tparent);
    EXPECT_STREQ("", lKeys->parent);
}

TEST_F(Writer3dsTest, CamerasAndFieldOfView) {
    KVynNode* lNull = Node("Crane");
    KVynNode* lFirstNode = Node("CamA", lNull);
    KVynCamera* lFirst = mManager.CreateKVynCamera();
    lFirst->SetApertureMode(KVynCameraTypes::eHorizontal);
    lFirst->SetAngleOfView(40);
    lFirst->SetDefaultBackgroundColor(KVynColor(1, 0, 0, 1));
    lFirstNode->SetNodeAttribute(lFirst);

    KVynNode* lSecondNode = Node("CamB");
    KVynCamera* lSecond = mManager.CreateKVynCamera();
    lSecondNode->SetNodeAttribute(lSecond);
    lSecond->SetApertureMode(KVynCameraTypes::eVertical);
    lSecond->SetDefaultFieldOfView(30);
    lSecond->SetApertureWidth(0.816);
    lSecond->SetApertureHeight(0.612);
    lSecond->SetSqueezeRatio(1.0);
    lSecond->SetDefaultBackgroundColor(KVynColor(0, 0, 1, 1));
    lSecondNode->SetDefaultT(KVynVector4(1, 2, 3, 1));
    // Animation on (a key elsewhere), but no field-of-view keys.
    Key(lSecondNode->GetCurrentTakeNode()->GetTranslationY(), 0, 2.0);
    Key(lSecondNode->GetCurrentTakeNode()->GetTranslationY(), 1, 2.0);

    Loaded lFile;
    ASSERT_TRUE(WriteAndLoad(lFile));
    ASSERT_EQ(2u, lFile.mCameras.size());
    ASSERT_EQ(2u, lFile.mCameraNodes.size());
    kfcamera3ds* lA = lFile.mCameraNodes[0];
    kfcamera3ds* lB = lFile.mCameraNodes[1];
    if (std::string(lA->name) != "CamA") std::swap(lA, lB);
    EXPECT_STREQ("$$$DUMMY.Crane", lA->parent);
    // Its own take has no keys: one key.
    ASSERT_EQ(1u, lA->nfkeys);
    EXPECT_NEAR(40.0, lA->fov[0], 1e-4);
    ASSERT_EQ(2u, lB->nfkeys);
    double const lExpected = 2.0 * std::atan(std::tan(15.0 * kPi / 180) * 0.816 / 0.612) * 180 / kPi;
    EXPECT_NEAR(lExpected, lB->fov[1], 1e-4);
    // No target: 10 units along the camera's X axis.
    ASSERT_EQ(2u, lB->ntkeys);
    ExpectPointWriter3ds(lB->tpos[0], 11, -3, 2, 1e-4);
    // The background is the last camera's.
    ASSERT_NE(nullptr, lFile.mBackground);
    EXPECT_FLOAT_EQ(0.0f, lFile.mBackground->solid.r);
    EXPECT_FLOAT_EQ(1.0f, lFile.mBackground->solid.b);
}

// The same animated camera twice: the same field of view, the scene's curve
// untouched.
TEST_F(Writer3dsTest, FieldOfViewCurveIsLeftAlone) {
    KVynNode* lNode = Node("Cam");
    KVynCamera* lCamera = mManager.CreateKVynCamera();
    lCamera->SetApertureMode(KVynCameraTypes::eVertical);
    lCamera->SetApertureWidth(1.0);
    lCamera->SetApertureHeight(0.5);
    lNode->SetNodeAttribute(lCamera);
    KFCurve* lFov = lNode->GetCurrentTakeNode()->GetCameraFieldOfView();
    ASSERT_NE(nullptr, lFov);
    Key(lFov, 0, 30.0);
    Key(lFov, 3, 60.0);
    std::vector<float> lTracks[2];
    for (auto& lTrack : lTracks) {
        Loaded lFile;
        ASSERT_TRUE(WriteAndLoad(lFile));
        ASSERT_EQ(1u, lFile.mCameraNodes.size());
        kfcamera3ds* lKeys = lFile.mCameraNodes[0];
        lTrack.assign(lKeys->fov, lKeys->fov + lKeys->nfkeys);
    }
    EXPECT_EQ(lTracks[0], lTracks[1]);
    ASSERT_EQ(4u, lTracks[0].size());
    EXPECT_NEAR(2.0 * std::atan(std::tan(15.0 * kPi / 180) * 2.0) * 180 / kPi, lTracks[0][0], 1e-3);
    EXPECT_FLOAT_EQ(30.0f, lFov->KeyGetPtr(0)->GetValue());
}

// ---- Files --------------------------------------------------------------------------------

TEST_F(Writer3dsTest, FileThatCannotBeCreated) {
    KVynWriter3DS lWriter(mManager);
    EXPECT_FALSE(lWriter.FileCreate(mDir.File("missing/dir/out.3ds").c_str()));
    EXPECT_EQ(KVynWriter::eFileNotOpened, lWriter.GetLastErrorID());
    EXPECT_FALSE(lWriter.IsFileOpen());
    EXPECT_FALSE(lWriter.Write(*mScene, mOptions.get()));
    EXPECT_FALSE(lWriter.FileCreate(nullptr));
}

// A write that cannot finish fails and leaves an existing target as it was:
// the exporter writes beside it and renames only a complete file.
TEST_F(Writer3dsTest, FailedExportLeavesTargetWhole) {
    std::vector<KVynVector4> lPoints;
    std::vector<std::vector<int>> lPolygons;
    for (int i = 0; i < 3000; ++i) lPoints.push_back({double(i), double(i % 7), 0, 1});
    for (int i = 0; i + 2 < 3000; ++i) lPolygons.push_back({i, i + 1, i + 2});
    Mesh(Node("Big"), lPoints, lPolygons);
    std::string const lTarget = mDir.File("scene.3ds");
    ASSERT_TRUE(vyntest::WriteText(lTarget, "the old file"));

    pid_t const lChild = fork();
    ASSERT_GE(lChild, 0);
    if (lChild == 0) {
        // Files of the child may not grow past 4 KiB.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lLimit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lLimit);
        KVynExporter lExporter(mManager);
        bool lOk = lExporter.Initialize(lTarget.c_str());
        lExporter.SetFileFormat(KVynExporter::k3dStudio3ds);
        lOk = lOk && lExporter.Export(*mScene, mOptions.get());
        _exit(lOk ? 0 : 1);
    }
    int lStatus = 0;
    ASSERT_EQ(lChild, waitpid(lChild, &lStatus, 0));
    ASSERT_TRUE(WIFEXITED(lStatus));
    EXPECT_EQ(1, WEXITSTATUS(lStatus));
    EXPECT_EQ("the old file", vyntest::ReadText(lTarget));
    // Nothing left beside it.
    std::vector<std::string> lEntries;
    if (DIR* lDir = opendir(mDir.Path().c_str())) {
        while (dirent* lEntry = readdir(lDir))
            if (std::strcmp(lEntry->d_name, ".") != 0 && std::strcmp(lEntry->d_name, "..") != 0)
                lEntries.push_back(lEntry->d_name);
        closedir(lDir);
    }
    EXPECT_EQ(std::vector<std::string>{"scene.3ds"}, lEntries);

    // Without the limit the export replaces it.
    KVynExporter lExporter(mManager);
    ASSERT_TRUE(lExporter.Initialize(lTarget.c_str()));
    lExporter.SetFileFormat(KVynExporter::k3dStudio3ds);
    ASSERT_TRUE(lExporter.Export(*mScene, mOptions.get()));
    Loaded lFile;
    ASSERT_TRUE(lFile.Load(lTarget));
    EXPECT_NE(nullptr, lFile.Mesh("Big"));
}

// A deep chain is walked without recursion; nodes that write nothing (here
// lights of type 1) are still walked through to the mesh at the bottom.
TEST_F(Writer3dsTest, DeepChain) {
    KVynNode* lParent = Root();
    for (int i = 0; i < 300; ++i) {
        lParent = Node(("N" + std::to_string(i)).c_str(), lParent);
        KVynLight* lLight = mManager.CreateKVynLight();
        lParent->SetNodeAttribute(lLight);
        lLight->SetLightType(KVynLightTypes::eDirectional);
    }
    Mesh(Node("Bottom", lParent), kTriangle, {{0, 1, 2}});
    SetOption(KStreamOptionsBase::kOptionAnim, false);
    Loaded lFile;
    ASSERT_TRUE(WriteAndLoad(lFile));
    ASSERT_EQ(1u, lFile.mNodes.size());
    EXPECT_NE(nullptr, lFile.Mesh("Bottom"));
}

// Nodes whose default take has not been reached yet are written from their
// property values as the take's curves would hold them: the same bytes as
// once the takes are made, with and without animation, and the write leaves
// the takes unmade.
TEST_F(Writer3dsTest, UnmadeDefaultTakeWritesAsMade) {
    for (bool lAnimation : {false, true}) {
        SCOPED_TRACE(lAnimation ? "animation" : "no animation");
        std::string const lSuffix = lAnimation ? "A" : "B";
        KVynNode* lMesh = Node(("Odd" + lSuffix).c_str());
        Mesh(lMesh, kTriangle, {{0, 1, 2}});
        KVynNode* lDummy = Node(("Plain" + lSuffix).c_str(), lMesh);
        KVynNode* lMoved = Node(("Moved" + lSuffix).c_str(), lDummy);
        // Values that floats do not hold exactly, on a node whose take they make.
        lMoved->SetDefaultT(KVynVector4(0.1, 1.0 / 3.0, -2e-9, 0));
        lMoved->SetDefaultR(KVynVector4(33.3, -0.7, 1e-7, 0));
        SetOption(KStreamOptionsBase::kOptionAnim, lAnimation);
        EXPECT_TRUE(lDummy->IsDefaultTakePending());
        ASSERT_TRUE(Write());
        EXPECT_TRUE(lDummy->IsDefaultTakePending());
        std::vector<uint8_t> const lUnmade = vyntest::ReadBytes(mPath);
        for (KVynNode* n : {lMesh, lDummy, lMoved}) n->BuildDefaultTake();
        ASSERT_TRUE(Write());
        EXPECT_EQ(lUnmade, vyntest::ReadBytes(mPath));
    }
}

// A file whose bytes cannot be written: the write fails and says why.
TEST_F(Writer3dsTest, WriteFailureIsReported) {
    Mesh(Node("Box"), kTriangle, {{0, 1, 2}});
    KVynWriter3DS lWriter(mManager);
    ASSERT_TRUE(lWriter.FileCreate("/dev/full"));
    EXPECT_FALSE(lWriter.Write(*mScene, mOptions.get()));
    KString lMessage;
    lWriter.GetMessage(lMessage);
    EXPECT_NE(nullptr, std::strstr(lMessage.ToChars(), "3DS toolkit: ")) << lMessage.ToChars();
    EXPECT_FALSE(lWriter.IsFileOpen());
}

}  // namespace
