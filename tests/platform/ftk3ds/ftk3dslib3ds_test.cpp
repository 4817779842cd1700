// The packaged 3DS library as an oracle: our files read by it, its files
// read by ours, compared field by field. Built only where the library is
// found.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/platform/ftk3ds/ftk3dstest.h"

#ifdef VYN_HAVE_LIB3DS
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>
#endif

namespace {

#ifdef VYN_HAVE_LIB3DS

// Follows the key list from the track's head through next, so a track without keys gives 0. The
// test below checks this count before it steps to the second key, since a null head would
// otherwise be followed.
int CountKeys(Lib3dsLin3Track const& t) {
    int n = 0;
    for (Lib3dsLin3Key* k = t.keyL; k; k = k->next) ++n;
    return n;
}

// A database of a textured mesh with smoothing and a group, its material,
// an omni and a spot light, a camera, and nodes: the mesh's (two position
// keys, one flagged) and the camera's with its target, under the mesh.
std::string WriteOurs(vyntest::TempDir const& pDir) {
    // The records put below are released right after their put, yet the save at the end still
    // writes them: the database holds copies of its own.
    database3ds* db = nullptr;
    InitDatabase3ds(&db);
    CreateNewDatabase3ds(db, 1);
    mesh3ds* m = nullptr;
    InitMeshObj3ds(&m, 4, 2, 0xFFFF);
    strcpy(m->name, "Quad");
    for (ushort3ds i = 0; i < 4; ++i) {
        // i % 2 and the whole-number division i / 2 give the corners of a unit square, while z
        // rises with the index. Vertex 3 is (1, 1, 1.5), and that 1.5 is what the peer test looks
        // for.
        m->vertexarray[i] = {static_cast<float>(i % 2), static_cast<float>(i / 2), 0.5f * i};
        m->textarray[i] = {0.5f * i, 1.0f};
    }
    m->ntextverts = 4;
    // The two triangles share the edge between vertices 1 and 2. The second runs 1, 3, 2, so its
    // middle index is 3 and a change of corner order would show.
    m->facearray[0] = {0, 1, 2, 7};
    m->facearray[1] = {1, 3, 2, 7};
    m->smootharray[0] = 1, m->smootharray[1] = 4;
    // Keep this order: the group count first, then InitMeshObjField3ds, then the entries of
    // matarray. A group's faceindex is likewise written after InitMatArrayIndex3ds has been given
    // its length.
    m->nmats = 1;
    InitMeshObjField3ds(m, 0x0FFF);
    strcpy(m->matarray[0].name, "Wood");
    InitMatArrayIndex3ds(m, 0, 1);
    // Face 1 alone belongs to the group, so the peer must find "Wood" on that face and an empty
    // material name on face 0.
    m->matarray[0].faceindex[0] = 1;
    PutMesh3ds(db, m);
    RelMeshObj3ds(&m);
    material3ds* lMaterial = nullptr;
    InitMaterial3ds(&lMaterial);
    strcpy(lMaterial->name, "Wood");
    // Halves, quarters and eighths are exact in binary floating point, so the peer's values can be
    // compared with plain equality.
    lMaterial->diffuse = {0.5f, 0.25f, 0.125f};
    lMaterial->transparency = 0.25f;
    strcpy(lMaterial->texture.name, "wood.jpg");
    lMaterial->texture.uscale = 2;
    lMaterial->texture.rotation = 30;
    PutMaterial3ds(db, lMaterial);
    ReleaseMaterial3ds(&lMaterial);
    light3ds* l = nullptr;
    InitLight3ds(&l);
    strcpy(l->name, "Omni");
    l->pos = {1, 2, 3}, l->color = {1, 0.5f, 0}, l->multiplier = 2;
    PutOmnilight3ds(db, l);
    ReleaseLight3ds(&l);
    // The release above set l back to null. This Init makes a light with a spot part, which the
    // next lines write through; its target keeps the initial (1, 1, 1).
    InitSpotlight3ds(&l);
    strcpy(l->name, "Spot");
    l->pos = {0, 0, 10}, l->spot->hotspot = 20, l->spot->falloff = 40;
    PutSpotlight3ds(db, l);
    ReleaseLight3ds(&l);
    camera3ds* c = nullptr;
    InitCamera3ds(&c);
    strcpy(c->name, "Cam");
    c->position = {0, -10, 0}, c->fov = 48, c->nearrange = 1, c->farrange = 100;
    PutCamera3ds(db, c);
    ReleaseCamera3ds(&c);
    kfmesh3ds* n = nullptr;
    // The counts are for position, rotation, scale, morph and hide keys, in that order.
    InitObjectMotion3ds(&n, 2, 1, 1, 0, 0);
    strcpy(n->name, "Quad");
    // rflags says which optional key values are in use, so the flag and the tension have to be set
    // together.
    n->pkeys[1].time = 10, n->pkeys[1].rflags = KeyUsesTension3ds, n->pkeys[1].tension = 0.5f;
    n->pos[1] = {5, -2, 1};
    n->rot[0] = {0, 0, 0, 1};
    n->scale[0] = {1, 1, 1};
    PutObjectMotion3ds(db, n);
    ReleaseObjectMotion3ds(&n);
    kfcamera3ds* k = nullptr;
    InitCameraMotion3ds(&k, 1, 1, 1, 1);
    strcpy(k->name, "Cam");
    strcpy(k->parent, "Quad");
    k->pos[0] = {0, -10, 0}, k->fov[0] = 48, k->tpos[0] = {0, 0, 0};
    PutCameraMotion3ds(db, k);
    ReleaseCameraMotion3ds(&k);
    std::string const lPath = pDir.File("ours.3ds");
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and this function
    // returns a string. After a failed save the caller stops at its own check of the loaded file.
    EXPECT_TRUE(ftk3dstest::Save(db, lPath)) << GetFtkErrorText3ds();
    ReleaseDatabase3ds(&db);
    return lPath;
}

TEST(Ftk3dsLib3ds, OurFileReadByThePeer) {
    vyntest::TempDir lDir;
    std::string const lPath = WriteOurs(lDir);
    Lib3dsFile* f = lib3ds_file_load(lPath.c_str());
    ASSERT_TRUE(f);
    Lib3dsMesh* m = f->meshes;
    ASSERT_TRUE(m);
    EXPECT_STREQ("Quad", m->name);
    ASSERT_EQ(4u, m->points);
    EXPECT_EQ(1.5f, m->pointL[3].pos[2]);
    ASSERT_EQ(4u, m->texels);
    EXPECT_EQ(1.0f, m->texelL[2][0]);
    ASSERT_EQ(2u, m->faces);
    EXPECT_EQ(3, m->faceL[1].points[1]);
    EXPECT_EQ(4u, m->faceL[1].smoothing);
    EXPECT_STREQ("Wood", m->faceL[1].material);
    EXPECT_STREQ("", m->faceL[0].material);
    Lib3dsMaterial* lMaterial = f->materials;
    ASSERT_TRUE(lMaterial);
    EXPECT_STREQ("Wood", lMaterial->name);
    EXPECT_EQ(0.25f, lMaterial->diffuse[1]);
    EXPECT_EQ(0.25f, lMaterial->transparency);
    EXPECT_STREQ("wood.jpg", lMaterial->texture1_map.name);
    EXPECT_EQ(2.0f, lMaterial->texture1_map.scale[0]);
    EXPECT_EQ(30.0f, lMaterial->texture1_map.rotation);
    int lOmnis = 0, lSpots = 0;
    for (Lib3dsLight* l = f->lights; l; l = l->next) {
        // Omni and spot lights share one list here, told apart by spot_light. The totals after the
        // loop are needed because the checks inside it would pass unseen on an empty list.
        if (l->spot_light) {
            ++lSpots;
            EXPECT_STREQ("Spot", l->name);
            EXPECT_EQ(10.0f, l->position[2]);
            // WriteOurs leaves the spot's target alone, so this is the initial value carried
            // through the file.
            EXPECT_EQ(1.0f, l->spot[0]);
            EXPECT_EQ(20.0f, l->hot_spot);
            EXPECT_EQ(40.0f, l->fall_off);
        } else {
            ++lOmnis;
            EXPECT_STREQ("Omni", l->name);
            EXPECT_EQ(2.0f, l->position[1]);
            EXPECT_EQ(0.5f, l->color[1]);
            EXPECT_EQ(2.0f, l->multiplier);
        }
    }
    EXPECT_EQ(1, lOmnis);
    EXPECT_EQ(1, lSpots);
    Lib3dsCamera* c = f->cameras;
    ASSERT_TRUE(c);
    EXPECT_STREQ("Cam", c->name);
    EXPECT_EQ(-10.0f, c->position[1]);
    // A camera is stored by its lens, not its angle: 48 degrees becomes 2400 / 48 = 50 and is
    // divided back on reading, hence the tolerance.
    EXPECT_NEAR(48.0, c->fov, 1e-3);
    EXPECT_EQ(100.0f, c->far_range);
    Lib3dsNode* lQuad = lib3ds_file_node_by_name(f, "Quad", LIB3DS_OBJECT_NODE);
    ASSERT_TRUE(lQuad);
    ASSERT_EQ(2, CountKeys(lQuad->data.object.pos_track));
    Lib3dsLin3Key* k = lQuad->data.object.pos_track.keyL->next;
    EXPECT_EQ(10, k->tcb.frame);
    EXPECT_EQ(0.5f, k->tcb.tens);
    EXPECT_EQ(-2.0f, k->value[1]);
    // The camera and its target are separate nodes with the same name, so the node type in the
    // lookup decides which one is found.
    Lib3dsNode* lCam = lib3ds_file_node_by_name(f, "Cam", LIB3DS_CAMERA_NODE);
    ASSERT_TRUE(lCam);
    // Compares pointers: the parent must be the very node found above, not just one with the same
    // name.
    EXPECT_EQ(lQuad, lCam->parent);
    EXPECT_TRUE(lib3ds_file_node_by_name(f, "Cam", LIB3DS_TARGET_NODE));
    lib3ds_file_free(f);
}

TEST(Ftk3dsLib3ds, PeerFileReadByOurs) {
    vyntest::TempDir lDir;
    Lib3dsFile* f = lib3ds_file_new();
    Lib3dsMesh* m = lib3ds_mesh_new("Tri");
    ASSERT_TRUE(lib3ds_mesh_new_point_list(m, 3));
    ASSERT_TRUE(lib3ds_mesh_new_face_list(m, 1));
    // Point i has a 1 at coordinate i and 0 elsewhere, so point 2 is (0, 0, 1) and is checked
    // below by its z.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m->pointL[i].pos[j] = static_cast<float>(i == j);
    m->faceL[0].points[0] = 0, m->faceL[0].points[1] = 1, m->faceL[0].points[2] = 2;
    m->faceL[0].smoothing = 2;
    strcpy(m->faceL[0].material, "Red");
    // The insert hands the mesh over to the file, and lib3ds_file_free below frees it with the
    // rest. The material, camera and node inserted later follow the same rule.
    lib3ds_file_insert_mesh(f, m);
    Lib3dsMaterial* lMaterial = lib3ds_material_new();
    strcpy(lMaterial->name, "Red");
    lMaterial->diffuse[0] = 1;
    lib3ds_file_insert_material(f, lMaterial);
    Lib3dsCamera* c = lib3ds_camera_new("Cam");
    c->position[2] = 5;
    c->fov = 40;
    lib3ds_file_insert_camera(f, c);
    Lib3dsNode* n = lib3ds_node_new_object();
    strcpy(n->name, "Tri");
    n->node_id = 0;
    // Must come back from our reader as an empty parent name.
    n->parent_id = LIB3DS_NO_PARENT;
    Lib3dsLin3Key* k = lib3ds_lin3_key_new();
    k->tcb.frame = 7;
    k->value[0] = 3;
    lib3ds_lin3_track_insert(&n->data.object.pos_track, k);
    lib3ds_file_insert_node(f, n);
    std::string const lPath = lDir.File("peer.3ds");
    ASSERT_TRUE(lib3ds_file_save(f, lPath.c_str()));
    lib3ds_file_free(f);

    database3ds* db = ftk3dstest::Load(lPath);
    ASSERT_TRUE(db) << GetFtkErrorText3ds();
    ASSERT_EQ(1u, GetMeshCount3ds(db));
    mesh3ds* r = nullptr;
    GetMeshByIndex3ds(db, 0, &r);
    ASSERT_TRUE(r);
    EXPECT_STREQ("Tri", r->name);
    ASSERT_EQ(3, r->nvertices);
    EXPECT_EQ(1.0f, r->vertexarray[2].z);
    ASSERT_EQ(1, r->nfaces);
    EXPECT_EQ(2, r->facearray[0].v3);
    // The pointer is checked first because a mesh loaded without usable smoothing has a null
    // smootharray.
    ASSERT_TRUE(r->smootharray);
    EXPECT_EQ(2u, r->smootharray[0]);
    ASSERT_EQ(1, r->nmats);
    EXPECT_STREQ("Red", r->matarray[0].name);
    RelMeshObj3ds(&r);
    material3ds* lOurs = nullptr;
    ASSERT_EQ(1u, GetMaterialCount3ds(db));
    GetMaterialByIndex3ds(db, 0, &lOurs);
    ASSERT_TRUE(lOurs);
    EXPECT_STREQ("Red", lOurs->name);
    EXPECT_EQ(1.0f, lOurs->diffuse.r);
    ReleaseMaterial3ds(&lOurs);
    camera3ds* lCamera = nullptr;
    GetCameraByIndex3ds(db, 0, &lCamera);
    ASSERT_TRUE(lCamera);
    EXPECT_EQ(5.0f, lCamera->position.z);
    EXPECT_NEAR(40.0, lCamera->fov, 1e-3);
    ReleaseCamera3ds(&lCamera);
    ASSERT_EQ(1u, GetObjectNodeCount3ds(db));
    kfmesh3ds* lNode = nullptr;
    GetObjectMotionByIndex3ds(db, 0, &lNode);
    ASSERT_TRUE(lNode);
    EXPECT_STREQ("Tri", lNode->name);
    EXPECT_STREQ("", lNode->parent);
    ASSERT_EQ(1u, lNode->npkeys);
    EXPECT_EQ(7, lNode->pkeys[0].time);
    EXPECT_EQ(3.0f, lNode->pos[0].x);
    ReleaseObjectMotion3ds(&lNode);
    EXPECT_EQ(4u, ftk3dstest::FetchAll(db));  // mesh, material, camera, node
    ReleaseDatabase3ds(&db);
}

#else

// Keeps the suite in the test report as skipped when the build lacks the library, instead of
// letting it vanish.
TEST(Ftk3dsLib3ds, PeerNotFound) { GTEST_SKIP() << "the peer 3DS library is not installed"; }

#endif

}  // namespace
