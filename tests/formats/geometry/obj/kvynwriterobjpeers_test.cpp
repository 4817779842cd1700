// Files written by the OBJ writer, read by another OBJ reader: the same
// groups, faces, positions, normals and texture coordinates per corner, and
// the same materials by face with their colours and opacity.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "formats/geometry/obj/kstreamoptionsobj.h"
#include "formats/geometry/obj/kvynwriterobj.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/testsupport.h"

#ifdef VYN_HAVE_TINYOBJ
#include <tiny_obj_loader.h>
#endif

using namespace vynsdk_400;

namespace {

#ifdef VYN_HAVE_TINYOBJ

// Holds what a scene should look like once written, so the test can compare it with the file read
// back. Grid builds meshes in the scene, Expect turns each node into one Group, Write saves the
// scene, and the test then walks the reader's shapes beside the groups. Shapes and groups are
// matched by position, so groups must be collected in the order the nodes joined the root.
struct Written {
    // Per mesh node: its name, the global corner positions, normals and UVs
    // face by face, the material name per face and the corner count per
    // face.
    struct Group {
        std::string mName;
        std::vector<int> mFaceSizes;
        std::vector<std::string> mFaceMaterials;
        // Positions, normals and UVs run in parallel, one entry per face corner and not per
        // control point, so their length is the sum of mFaceSizes. A point shared by four quads
        // appears four times.
        std::vector<KVynVector4> mPositions;
        std::vector<KVynVector4> mNormals;
        std::vector<KVynVector2> mUVs;
    };
    std::vector<Group> mGroups;
};

class ObjPeerTest : public ::testing::Test {
public:
    void SetUp() override { mScene = mManager.CreateKVynScene(); }

    // Ambient is half the diffuse colour, so a mix-up of the two shows for any channel that isn't
    // zero: red 1 gives ambient red 0.5.
    KVynMaterial* Material(char const* pName, double r, double g, double b, double pOpacity) {
        KVynMaterial* lMaterial = mManager.CreateKVynMaterial(pName);
        lMaterial->SetAmbient(KVynColor(r / 2, g / 2, b / 2, 1));
        lMaterial->SetDiffuse(KVynColor(r, g, b, 1));
        lMaterial->SetSpecular(KVynColor(0.25, 0.25, 0.25, 1));
        lMaterial->SetOpacity(pOpacity);
        return lMaterial;
    }

    // A grid of pSide x pSide quads in the XY plane, with normals and UVs
    // per point; materials alternate by polygon when given.
    KVynNode* Grid(char const* pName, int pSide, std::vector<KVynMaterial*> const& pMaterials, KVynVector4 pT,
                   KVynVector4 pR, KVynVector4 pS) {
        KVynMesh* lMesh = mManager.CreateKVynMesh();
        int const lRow = pSide + 1;
        lMesh->InitControlPoints(lRow * lRow);
        lMesh->InitNormals();
        lMesh->InitTextureUV(0);
        lMesh->InitTextureUVIndices(KVynMesh::kMeshByControlPoint);
        for (int y = 0; y < lRow; ++y)
            for (int x = 0; x < lRow; ++x) {
                // Points are numbered row by row. With pSide 6, lRow is 7 and point (x 2, y 1) is
                // 9; normals and UVs are stored in the same order, which lets Expect use one index
                // for all three.
                int const i = y * lRow + x;
                lMesh->GetControlPoints()[i] = KVynVector4(x, y, 0.1 * x * y, 1);
                // The surface is z = 0.1xy, so its slopes are 0.1y along x and 0.1x along y, and
                // this is its true normal before scaling to unit length. Normals differ between
                // points, so a wrong normal index is noticed.
                KVynVector4 n(-0.1 * y, -0.1 * x, 1, 0);
                n.Normalize();
                lMesh->GetNormals()[i] = n;
                // The casts keep the division fractional; in integers each coordinate below pSide
                // would become 0.
                lMesh->AddTextureUV(KVynVector2(double(x) / pSide, double(y) / pSide));
            }
        for (KVynMaterial* lMaterial : pMaterials) lMesh->AddMaterial(lMaterial, 0);
        if (!pMaterials.empty()) lMesh->InitMaterialIndices(KVynMesh::kMeshByPolygon);
        for (int y = 0; y < pSide; ++y)
            for (int x = 0; x < pSide; ++x) {
                int const p = y * pSide + x;
                // Materials change every three polygons: with two of them, polygons 0 to 2 use the
                // first, 3 to 5 the second, 6 to 8 the first again. A mesh without materials
                // passes -1.
                lMesh->BeginPolygon(pMaterials.empty() ? -1 : (p / 3) % static_cast<int>(pMaterials.size()));
                int const i = y * lRow + x;
                // Corners go round the cell: polygon 0 of a 6 x 6 grid is 0, 1, 8, 7. Polygon 4
                // stops after three, giving 4, 5, 12, so both face sizes occur in one mesh.
                lMesh->AddPolygon(i);
                lMesh->AddPolygon(i + 1);
                lMesh->AddPolygon(i + 1 + lRow);
                // Every fifth polygon a triangle.
                if (p % 5 != 4) lMesh->AddPolygon(i + lRow);
                lMesh->EndPolygon();
            }
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        lNode->SetNodeAttribute(lMesh);
        lNode->SetDefaultT(pT);
        lNode->SetDefaultR(pR);
        lNode->SetDefaultS(pS);
        mScene->GetRootNode()->AddChild(lNode);
        return lNode;
    }

    // What the file should hold, taken from the scene before it is written.
    Written::Group Expect(KVynNode* pNode) {
        Written::Group lGroup;
        lGroup.mName = pNode->GetNameWithoutNameSpacePrefix().ToChars();
        KVynMesh* lMesh = pNode->GetMesh();
        KVynXMatrix const lGlobal(pNode->GetGlobalT(KVynNode::kSourcePivotSet, false),
                                  pNode->GetGlobalR(KVynNode::kSourcePivotSet, false),
                                  pNode->GetGlobalS(KVynNode::kSourcePivotSet, false));
        // Normals need the inverse transpose, because a node with uneven scale such as 2, 1, 1
        // would tilt them off the surface if the plain global matrix were used.
        KVynXMatrix const lNormal = lGlobal.Inverse().Transpose();
        int const* lIndexes = lMesh->GetMaterialIndices();
        for (int p = 0; p < lMesh->GetPolygonCount(); ++p) {
            lGroup.mFaceSizes.push_back(lMesh->GetPolygonSize(p));
            // The index array is read only when the mesh has materials. Faces of a mesh without
            // any are expected under the name "default".
            KVynMaterial* lMaterial = lMesh->GetMaterialCount(0) ? lMesh->GetMaterial(lIndexes[p], 0) : nullptr;
            std::string lName = lMaterial ? lMaterial->GetNameWithoutNameSpacePrefix().ToChars() : "default";
            // The first blank of a material name is written as '_'.
            size_t const lBlank = lName.find(' ');
            // Only the first blank is replaced, so "Red paint" is expected as "Red_paint", the
            // name the test later looks up.
            if (lBlank != std::string::npos) lName[lBlank] = '_';
            lGroup.mFaceMaterials.push_back(lName);
            for (int v = 0; v < lMesh->GetPolygonSize(p); ++v) {
                int const i = lMesh->GetPolygonVertex(p, v);
                lGroup.mPositions.push_back(lGlobal.MultT(lMesh->GetControlPoints()[i]));
                KVynVector4 n = lNormal.MultT(lMesh->GetNormals()[i]);
                n.Normalize();
                lGroup.mNormals.push_back(n);
                lGroup.mUVs.push_back(lMesh->GetTextureUV()[i]);
            }
        }
        return lGroup;
    }

    std::string Write() {
        KStreamOptionsObj* lOptions = KStreamOptionsObjCreate();
        // Triangulation is switched off so that quads stay quads; otherwise the face sizes and
        // corner order would no longer match the groups.
        lOptions->SetOption(KStreamOptionsBase::kOptionForceTriangulation, 0);
        std::string const lPath = mDir.File("Peer.obj");
        KVynWriterObj lWriter(mManager);
        EXPECT_TRUE(lWriter.FileCreate(lPath.c_str()));
        EXPECT_TRUE(lWriter.Write(*mScene, lOptions));
        // The file is closed before the path is returned, since the other reader opens it by name.
        // A failed step is recorded without stopping, so the path comes back in either case.
        EXPECT_TRUE(lWriter.FileClose());
        lOptions->Destroy(0);
        return lPath;
    }

    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    vyntest::TempDir mDir;
};

// The actual values are a pointer into the reader's flat arrays, so the reader must be built with
// double as its number type for this to compile. A failed ASSERT leaves only this helper; the
// caller's loop goes on to the next corner.
void ExpectNear(KVynVector4 const& pExpected, double const* pActual, int pCount, char const* pWhat, size_t pCorner) {
    for (int k = 0; k < pCount; ++k)
        ASSERT_NEAR(pExpected[k], pActual[k], 2e-6) << pWhat << " " << k << " of corner " << pCorner;
}

TEST_F(ObjPeerTest, AnotherReaderFindsWhatWasWritten) {
    KVynMaterial* lRed = Material("Red paint", 1, 0, 0, 0.5);
    KVynMaterial* lBlue = Material("Blue", 0, 0, 1, 1.0);
    // Braced initializers run left to right, so Floor joins the root before Wall. Floor mixes
    // rotation, uneven scale and two materials; Wall has a plain turn and no material.
    std::vector<KVynNode*> const lNodes = {
        Grid("Floor", 6, {lRed, lBlue}, KVynVector4(1, 2, 3, 1), KVynVector4(30, 0, 45, 1), KVynVector4(2, 1, 1, 1)),
        Grid("Wall", 3, {}, KVynVector4(0, 0, -4, 1), KVynVector4(0, 90, 0, 1), KVynVector4(1, 1, 1, 1)),
    };
    std::vector<Written::Group> lExpected;
    // Expectations are taken before Write, so nothing the writer might change in the scene can
    // leak into them.
    for (KVynNode* lNode : lNodes) lExpected.push_back(Expect(lNode));
    std::string const lPath = Write();

    tinyobj::attrib_t lAttrib;
    std::vector<tinyobj::shape_t> lShapes;
    std::vector<tinyobj::material_t> lMaterials;
    std::string lWarn, lErr;
    std::string const lBase = mDir.Path() + "/";
    // The last argument turns off the reader's own triangulation, matching the writer's option.
    ASSERT_TRUE(tinyobj::LoadObj(&lAttrib, &lShapes, &lMaterials, &lWarn, &lErr, lPath.c_str(), lBase.c_str(), false))
        << lErr;
    EXPECT_EQ("", lErr);
    // The reader reports a material library it can't find as a warning, not an error, so this must
    // be empty too.
    EXPECT_EQ("", lWarn);

    // Three are expected: the two created above and "default" for Wall's faces.
    ASSERT_EQ(3u, lMaterials.size());
    for (size_t m = 0; m < lMaterials.size(); ++m) {
        tinyobj::material_t const& lPeer = lMaterials[m];
        // Looked up by name, so the order of materials in the library doesn't matter.
        KVynMaterial* lOurs = lPeer.name == "Red_paint" ? lRed : lPeer.name == "Blue" ? lBlue : nullptr;
        if (!lOurs) {
            EXPECT_EQ("default", lPeer.name);
            continue;
        }
        SCOPED_TRACE(lPeer.name);
        EXPECT_NEAR(lOurs->GetOpacity(), lPeer.dissolve, 1e-6);
        KVynColor const lDiffuse = lOurs->GetDiffuse();
        EXPECT_NEAR(lDiffuse.mRed, lPeer.diffuse[0], 1e-6);
        EXPECT_NEAR(lDiffuse.mBlue, lPeer.diffuse[2], 1e-6);
        EXPECT_NEAR(lOurs->GetAmbient().mRed, lPeer.ambient[0], 1e-6);
        EXPECT_NEAR(lOurs->GetSpecular().mGreen, lPeer.specular[1], 1e-6);
    }

    ASSERT_EQ(lExpected.size(), lShapes.size());
    for (size_t s = 0; s < lShapes.size(); ++s) {
        Written::Group const& lGroup = lExpected[s];
        tinyobj::mesh_t const& lMesh = lShapes[s].mesh;
        SCOPED_TRACE(lGroup.mName);
        EXPECT_EQ(lGroup.mName, lShapes[s].name);
        ASSERT_EQ(lGroup.mFaceSizes.size(), lMesh.num_face_vertices.size());
        for (size_t f = 0; f < lGroup.mFaceSizes.size(); ++f) {
            EXPECT_EQ(lGroup.mFaceSizes[f], lMesh.num_face_vertices[f]) << f;
            int const lId = lMesh.material_ids[f];
            // The reader gives -1 to a face with no material, which must be ruled out before the
            // id is used as an index.
            ASSERT_GE(lId, 0) << f;
            EXPECT_EQ(lGroup.mFaceMaterials[f], lMaterials[static_cast<size_t>(lId)].name) << f;
        }
        ASSERT_EQ(lGroup.mPositions.size(), lMesh.indices.size());
        for (size_t c = 0; c < lMesh.indices.size(); ++c) {
            tinyobj::index_t const& lIndex = lMesh.indices[c];
            // A missing index is negative and would become a huge offset after the cast to size_t
            // below, so all three are checked first.
            ASSERT_GE(lIndex.vertex_index, 0);
            ASSERT_GE(lIndex.normal_index, 0);
            ASSERT_GE(lIndex.texcoord_index, 0);
            // Positions and normals take three numbers per entry, texture coordinates two: index 4
            // starts at 12 for a position and at 8 for a UV.
            ExpectNear(lGroup.mPositions[c], &lAttrib.vertices[3 * static_cast<size_t>(lIndex.vertex_index)], 3,
                       "position", c);
            ExpectNear(lGroup.mNormals[c], &lAttrib.normals[3 * static_cast<size_t>(lIndex.normal_index)], 3,
                       "normal", c);
            double const lUV[2] = {lGroup.mUVs[c][0], lGroup.mUVs[c][1]};
            ExpectNear(KVynVector4(lUV[0], lUV[1], 0, 0), &lAttrib.texcoords[2 * static_cast<size_t>(lIndex.texcoord_index)],
                       2, "uv", c);
        }
    }
}

#else

// Shares its suite name with the fixture above, which works only because the two are never
// compiled together. The skip keeps the absent check visible in the results.
TEST(ObjPeerTest, PeerNotFound) { GTEST_SKIP() << "no other OBJ reader in this build"; }

#endif

}  // namespace
