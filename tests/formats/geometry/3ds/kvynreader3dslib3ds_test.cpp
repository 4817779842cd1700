// Files written by the packaged 3DS library, read by our 3DS reader and
// compared field by field with what the library itself loads back from
// them. Built only where the library is found.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "attributes/kvyncamera.h"
#include "attributes/kvynmesh.h"
#include "curves/kfcurve.h"
#include "scene/kvyntakenode.h"
#include "tests/formats/geometry/3ds/kvynreader3dstest.h"

#ifdef VYN_HAVE_LIB3DS
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>
#endif

namespace {

#ifdef VYN_HAVE_LIB3DS

using namespace vynsdk_400;

// A mesh of two faces in two smoothing groups, its material, a camera of
// lens 50, a dummy with the mesh's node below it, two position keys.
std::string WritePeerFile(vyntest::TempDir const& pDir, bool pKeyframes) {
    Lib3dsFile* f = lib3ds_file_new();
    // A scale other than 1 makes the units show in the comparison: with 0.5 the test expects a
    // factor of 2.54 * 0.5 = 1.27 on lengths.
    f->master_scale = 0.5f;
    Lib3dsMesh* m = lib3ds_mesh_new("Quad");
    EXPECT_TRUE(lib3ds_mesh_new_point_list(m, 4));
    EXPECT_TRUE(lib3ds_mesh_new_face_list(m, 2));
    // The extents differ by axis (1 in x, 2 in y, 3 in z), so a swapped or mirrored axis gives
    // other coordinates instead of passing by symmetry.
    float const lPoints[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 3}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) m->pointL[i].pos[j] = lPoints[i][j];
    unsigned short const lFaces[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 3; ++j) m->faceL[i].points[j] = lFaces[i][j];
        // The value is a bit mask. Face 0 gets 1 and face 1 gets 2, with no bit in common, so the
        // edge from vertex 0 to vertex 2 is not smoothed across.
        m->faceL[i].smoothing = i ? 2 : 1;
        strcpy(m->faceL[i].material, "Red");
    }
    // The file takes the mesh over, as it does the material, camera and nodes inserted below; the
    // single lib3ds_file_free at the end releases them all.
    lib3ds_file_insert_mesh(f, m);
    Lib3dsMaterial* lMaterial = lib3ds_material_new();
    strcpy(lMaterial->name, "Red");
    lMaterial->diffuse[0] = 1;
    lMaterial->transparency = 0.25f;
    lib3ds_file_insert_material(f, lMaterial);
    Lib3dsCamera* c = lib3ds_camera_new("Cam");
    c->position[2] = 5;
    c->fov = 48;
    c->near_range = 1;
    c->far_range = 10;
    lib3ds_file_insert_camera(f, c);
    if (pKeyframes) {
        Lib3dsNode* lDummy = lib3ds_node_new_object();
        strcpy(lDummy->name, "$$$DUMMY");
        strcpy(lDummy->data.object.instance, "Group");
        lDummy->node_id = 0;
        // The hierarchy is given by ids: the dummy has id 0 and no parent, and the mesh's node
        // names 0 as its parent_id.
        lDummy->parent_id = LIB3DS_NO_PARENT;
        lib3ds_file_insert_node(f, lDummy);
        Lib3dsNode* n = lib3ds_node_new_object();
        strcpy(n->name, "Quad");
        n->node_id = 1;
        n->parent_id = 0;
        for (int k = 0; k < 2; ++k) {
            Lib3dsLin3Key* lKey = lib3ds_lin3_key_new();
            // The keys lie at frames 0 and 10 with x values 1 and 2, while y and z stay constant.
            lKey->tcb.frame = 10 * k;
            lKey->value[0] = 1.0f + k;
            lKey->value[1] = 2.0f;
            lKey->value[2] = 3.0f;
            lib3ds_lin3_track_insert(&n->data.object.pos_track, lKey);
        }
        lib3ds_file_insert_node(f, n);
    }
    // The two variants get different names because the test writes both into the same directory.
    std::string const lPath = pDir.File(pKeyframes ? "peer_keys.3ds" : "peer.3ds");
    // EXPECT is used here, since the ASSERT macros return without a value and do not compile in a
    // function that returns a string.
    EXPECT_TRUE(lib3ds_file_save(f, lPath.c_str()));
    lib3ds_file_free(f);
    return lPath;
}

TEST(KVynReader3DSLib3ds, PeerFilesReadAsThePeerLoadsThem) {
    vyntest::TempDir lDir;
    for (bool lKeyframes : {false, true}) {
        SCOPED_TRACE(lKeyframes ? "with key-frame nodes" : "without a key-frame section");
        std::string const lPath = WritePeerFile(lDir, lKeyframes);
        Lib3dsFile* lPeer = lib3ds_file_load(lPath.c_str());
        ASSERT_TRUE(lPeer);
        vyn3dstest::Import i(lPath);
        ASSERT_TRUE(i.R().mOk) << i.R().mMessage;
        EXPECT_EQ("", i.R().mFaults);
        // Inches to centimetres, times the file's own scale; the expected lengths below are
        // multiplied by this.
        double const s = 2.54 * lPeer->master_scale;

        Lib3dsMesh* lPeerMesh = lib3ds_file_mesh_by_name(lPeer, "Quad");
        ASSERT_TRUE(lPeerMesh);
        ASSERT_TRUE(i.Node("Quad"));
        KVynMesh* lMesh = i.Node("Quad")->GetMesh();
        ASSERT_TRUE(lMesh);
        // This has to stop the test on a mismatch, because the loop below uses our polygon number
        // as an index into the peer's face list.
        ASSERT_EQ(static_cast<int>(lPeerMesh->faces), lMesh->GetPolygonCount());
        // Faces of groups 1 and 2 share vertices 0 and 2: two extra points.
        EXPECT_EQ(static_cast<int>(lPeerMesh->points) + 2, lMesh->GetControlPointsCount());
        for (int p = 0; p < lMesh->GetPolygonCount(); ++p) {
            for (int k = 0; k < 3; ++k) {
                // Points are compared through the face corners, not by index, since the split
                // vertices give our mesh six points against the peer's four.
                float const* q = lPeerMesh->pointL[lPeerMesh->faceL[p].points[k]].pos;
                KVynVector4 const& c = lMesh->GetControlPoints()[lMesh->GetPolygonVertex(p, k)];
                EXPECT_NEAR(s * q[0], c[0], 1e-5);
                // The file's z becomes our y and its y becomes our negative z. The point (0, 2, 3)
                // is expected at (0, 3.81, -2.54).
                EXPECT_NEAR(s * q[2], c[1], 1e-5);
                EXPECT_NEAR(-s * q[1], c[2], 1e-5);
            }
        }
        ASSERT_EQ(1, lMesh->GetMaterialCount(0));
        Lib3dsMaterial* lPeerMaterial = lib3ds_file_material_by_name(lPeer, "Red");
        ASSERT_TRUE(lPeerMaterial);
        KVynMaterial* lMaterial = lMesh->GetMaterial(0, 0);
        EXPECT_NEAR(lPeerMaterial->diffuse[0], lMaterial->GetDiffuse().mRed, 1e-6);
        // Transparency and opacity are complements: 0.25 in the file is expected as 0.75.
        EXPECT_NEAR(1.0 - lPeerMaterial->transparency, lMaterial->GetOpacity(), 1e-6);

        Lib3dsCamera* lPeerCamera = lib3ds_file_camera_by_name(lPeer, "Cam");
        ASSERT_TRUE(lPeerCamera);
        // The key-frame file has nodes for the dummy and the mesh but none for the camera, so the
        // camera is compared in the other file.
        if (!lKeyframes) {
            ASSERT_TRUE(i.Node("Cam") && i.Node("Cam")->GetCamera());
            KVynCamera* lCamera = i.Node("Cam")->GetCamera();
            // The field of view of 48 gives 2400 / 48 = 50.
            EXPECT_NEAR(2400.0 / lPeerCamera->fov, lCamera->GetFocalLength(), 1e-3);
            // The far range carries a further factor of 10 besides the scale: 1.27 * 10 * 10 =
            // 127.
            EXPECT_NEAR(s * lPeerCamera->far_range * 10, lCamera->GetFarPlane(), 1e-3);
        } else {
            Lib3dsNode* lPeerNode = lib3ds_file_node_by_name(lPeer, "Quad", LIB3DS_OBJECT_NODE);
            ASSERT_TRUE(lPeerNode && lPeerNode->parent);
            // The dummy is looked up by its name and instance name joined with a dot.
            ASSERT_TRUE(i.Node("$$$DUMMY.Group"));
            EXPECT_EQ(i.Node("$$$DUMMY.Group"), i.Node("Quad")->GetParent());
            KFCurve* x = i.Node("Quad")->GetCurrentTakeNode()->GetTranslationX();
            KFCurve* z = i.Node("Quad")->GetCurrentTakeNode()->GetTranslationZ();
            int k = 0;
            // The position keys go through the same axis change as the points, so the peer's y
            // values are looked for on the Z curve. The second key is expected at 10 / 30 s with x
            // 2.54 and z -2.54.
            for (Lib3dsLin3Key* lKey = lPeerNode->data.object.pos_track.keyL; lKey; lKey = lKey->next, ++k) {
                ASSERT_LT(k, x->KeyGetCount());
                EXPECT_NEAR(lKey->tcb.frame / 30.0, x->KeyGet(k).GetTime().GetSecondDouble(), 1e-9);
                EXPECT_NEAR(s * lKey->value[0], x->KeyGet(k).GetValue(), 1e-5);
                EXPECT_NEAR(-s * lKey->value[1], z->KeyGet(k).GetValue(), 1e-5);
            }
            // After the loop k is the peer's key count, so this also catches surplus keys on our
            // side.
            EXPECT_EQ(k, x->KeyGetCount());
        }
        lib3ds_file_free(lPeer);
    }
}

#else

// Without the library the suite still reports a skipped test rather than silently having none.
TEST(KVynReader3DSLib3ds, PeerNotFound) { GTEST_SKIP() << "the peer 3DS library is not installed"; }

#endif

}  // namespace
