// Files of the 3DS writer read by the packaged 3DS library, field by field:
// settings, meshes with faces, smoothing and material groups, materials
// with maps, lights, cameras and the key-frame nodes with their parents.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/formats/geometry/3ds/kvynwriter3dstest.h"

#ifdef VYN_HAVE_LIB3DS
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#endif

using namespace vynsdk_400;
using namespace writer3dstest;

namespace {

#ifdef VYN_HAVE_LIB3DS

// lib3ds gives the file out as a raw pointer that lib3ds_file_free has to release. As the deleter
// of a unique_ptr, this frees it even when a failed ASSERT returns from the test early.
struct Lib3dsRelease {
    void operator()(Lib3dsFile* p) const {
        if (p) lib3ds_file_free(p);
    }
};

// Builds one scene, writes it once and reads the file with two readers, the toolkit behind Loaded
// and lib3ds. Positions are expected with the axes turned, scene (x, y, z) becoming (x, -z, y) in
// the file, so the box at (1, 2, 3) is looked for at (1, -3, 2).
TEST_F(Writer3dsTest, ReadByTheLibrary) {
    KVynNode* lGroup = Node("Model::Group");
    KVynNode* lBox = Node("Model::Box", lGroup);
    KVynMesh* lMesh = Mesh(lBox, {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2, 3}});
    lBox->SetDefaultT(KVynVector4(1, 2, 3, 1));
    KVynMaterial* lMaterial = mManager.CreateKVynMaterial("Material::Paint");
    lMaterial->SetDiffuse(KVynColor(0.25, 0.5, 0.75, 1));
    lMaterial->SetShininess(0.8);
    lMaterial->SetOpacity(0.75);
    lMesh->AddMaterial(lMaterial, 0);
    KVynTexture* lTexture = mManager.CreateKVynTexture("Texture::Wood");
    lTexture->SetFileName(const_cast<char*>("wood.jpg"));
    lMesh->AddTexture(lTexture, 0);
    lMesh->InitTextureIndices(KVynMesh::kMeshAllSame);
    lMesh->InitTextureUVIndices(KVynMesh::kMeshByControlPoint);
    // One UV for each control point, as the mapping mode asks, with u running 0, 0.25, 0.5, 0.75.
    // The last one is checked below as texel 3.
    for (int i = 0; i < 4; ++i) lMesh->AddTextureUV(KVynVector2(i * 0.25, 0.5));

    KVynNode* lLightNode = Node("Model::Lamp", lGroup);
    KVynLight* lLight = mManager.CreateKVynLight();
    lLightNode->SetNodeAttribute(lLight);
    lLight->SetLightType(KVynLightTypes::eSpot);
    lLight->SetDefaultConeAngle(30);
    lLightNode->SetDefaultT(KVynVector4(0, 5, 0, 1));

    KVynNode* lCameraNode = Node("Model::Eye");
    lCameraNode->SetNodeAttribute(mManager.CreateKVynCamera());
    lCameraNode->SetDefaultT(KVynVector4(4, 5, 6, 1));

    // This step also puts the file at mPath, so it has to come before lib3ds opens that path.
    Loaded lOurs;
    ASSERT_TRUE(WriteAndLoad(lOurs));
    std::unique_ptr<Lib3dsFile, Lib3dsRelease> lFile(lib3ds_file_load(mPath.c_str()));
    ASSERT_TRUE(lFile);

    EXPECT_NEAR(0.3937007874015748, lFile->master_scale, 1e-6);
    EXPECT_EQ(100, lFile->frames);

    Lib3dsMesh* lRead = lib3ds_file_mesh_by_name(lFile.get(), "Box");
    ASSERT_NE(nullptr, lRead);
    ASSERT_EQ(4u, lRead->points);
    // The first control point is the origin of the box, so what is read here is the node's
    // translation: the points are stored already moved, not relative to the node.
    EXPECT_NEAR(1.0f, lRead->pointL[0].pos[0], 1e-6);
    EXPECT_NEAR(-3.0f, lRead->pointL[0].pos[1], 1e-6);
    EXPECT_NEAR(2.0f, lRead->pointL[0].pos[2], 1e-6);
    // The single quad is expected back as two triangles, while its four points stay shared.
    ASSERT_EQ(2u, lRead->faces);
    ASSERT_EQ(4u, lRead->texels);
    EXPECT_NEAR(0.75f, lRead->texelL[3][0], 1e-6);
    for (Lib3dsDword f = 0; f < lRead->faces; ++f) {
        EXPECT_STREQ("Paint", lRead->faceL[f].material);
        EXPECT_EQ(1u, lRead->faceL[f].smoothing);
        EXPECT_EQ(7, lRead->faceL[f].flags);
        // The corner order is not spelled out but compared between the two readers, which holds as
        // long as both list the faces in file order.
        face3ds const& lOwn = lOurs.Mesh("Box")->facearray[f];
        EXPECT_EQ(lOwn.v1, lRead->faceL[f].points[0]);
        EXPECT_EQ(lOwn.v2, lRead->faceL[f].points[1]);
        EXPECT_EQ(lOwn.v3, lRead->faceL[f].points[2]);
    }
    EXPECT_NEAR(-3.0f, lRead->matrix[3][1], 1e-6);

    Lib3dsMaterial* lPaint = lib3ds_file_material_by_name(lFile.get(), "Paint");
    ASSERT_NE(nullptr, lPaint);
    EXPECT_NEAR(0.5f, lPaint->diffuse[1], 1e-6);
    // Half of the 0.8 set on the material. The wide tolerance accepts an error of up to one
    // percent.
    EXPECT_NEAR(0.4f, lPaint->shininess, 0.01);
    // Transparency is the complement of opacity: 1 - 0.75 = 0.25.
    EXPECT_NEAR(0.25f, lPaint->transparency, 0.01);
    EXPECT_TRUE(lPaint->two_sided);
    EXPECT_STREQ("wood.jpg", lPaint->texture1_map.name);
    EXPECT_NEAR(1.0f, lPaint->texture1_map.percent, 0.01);

    Lib3dsLight* lSpot = lib3ds_file_light_by_name(lFile.get(), "Lamp");
    ASSERT_NE(nullptr, lSpot);
    EXPECT_TRUE(lSpot->spot_light);
    EXPECT_NEAR(30.0f, lSpot->hot_spot, 1e-4);
    // The scene sets just the cone angle of 30, so the fall-off is expected at one and a half
    // times that, 45.
    EXPECT_NEAR(45.0f, lSpot->fall_off, 1e-4);
    EXPECT_NEAR(5.0f, lSpot->position[2], 1e-6);
    EXPECT_NEAR(1.0f, lSpot->multiplier, 1e-6);

    Lib3dsCamera* lEye = lib3ds_file_camera_by_name(lFile.get(), "Eye");
    ASSERT_NE(nullptr, lEye);
    EXPECT_NEAR(4.0f, lEye->position[0], 1e-6);
    EXPECT_NEAR(-6.0f, lEye->position[1], 1e-6);
    EXPECT_NEAR(5.0f, lEye->position[2], 1e-6);

    // The hierarchy: Box and Lamp under the dummy Group.
    Lib3dsNode* lBoxNode = lib3ds_file_node_by_name(lFile.get(), "Box", LIB3DS_OBJECT_NODE);
    ASSERT_NE(nullptr, lBoxNode);
    ASSERT_NE(nullptr, lBoxNode->parent);
    // A group has no geometry, so its node carries the dummy name and its own name moves to the
    // instance field. Searching for a node named "Group" would not find it.
    EXPECT_STREQ("$$$DUMMY", lBoxNode->parent->name);
    EXPECT_STREQ("Group", lBoxNode->parent->data.object.instance);
    Lib3dsLin3Key* lKey = lBoxNode->data.object.pos_track.keyL;
    ASSERT_NE(nullptr, lKey);
    EXPECT_EQ(0, lKey->tcb.frame);
    // Group is given no translation here, so the key relative to the parent has the same -3 as the
    // mesh matrix.
    EXPECT_NEAR(-3.0f, lKey->value[1], 1e-6);
    Lib3dsNode* lLampNode = lib3ds_file_node_by_name(lFile.get(), "Lamp", LIB3DS_SPOT_NODE);
    ASSERT_NE(nullptr, lLampNode);
    ASSERT_NE(nullptr, lLampNode->parent);
    EXPECT_STREQ("Group", lLampNode->parent->data.object.instance);
    EXPECT_NE(nullptr, lib3ds_file_node_by_name(lFile.get(), "Eye", LIB3DS_CAMERA_NODE));
}

#else

// Googletest does not let TEST and TEST_F share a suite name, hence a name other than the
// fixture's.
TEST(Writer3dsLib3ds, NotFound) { GTEST_SKIP() << "the 3DS library is not installed here"; }

#endif

}  // namespace
