// OBJ free-form surfaces: which become NURBS, their grid, knots and weights,
// and the surfaces that are dropped.
#include <gtest/gtest.h>

#include <string>

#include "tests/formats/geometry/obj/kvynreaderobjtest.h"

using namespace vynsdk_400;
using objtest::ObjRead;

namespace {

// Builds surfaces from two shared pieces of text: sixteen vertices in a 4 by 4 grid, u running
// fastest, and a surf block that uses them all. The tests put different cstype, deg and group
// lines between the two and look at the nodes under the root, the message and the result. An
// invalid surface is dropped and counted in the message while the read still succeeds. The grid's
// length matters too, since an expected message names the line after it.
std::string const kGrid = [] {
    std::string lText;
    for (int v = 0; v < 4; ++v) {
        for (int u = 0; u < 4; ++u) lText += "v " + std::to_string(u) + " " + std::to_string(v) + " 0\n";
    }
    return lText;
}();
// Fits degree 3 in both directions: 8 knots - 3 - 1 = 4 points each way, and 4 * 4 = 16 vertices.
std::string const kSurf =
    "surf 0 1 0 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\nparm u 0 0 0 0 1 1 1 1\nparm v 0 0 0 0 1 1 1 1\nend\n";

TEST(ObjSurface, RationalBSplineBecomesANurb) {
    ObjRead lRead;
    lRead.ReadFile(vyntest::DataPath("obj/surface.obj"), true);
    ASSERT_TRUE(lRead.mResult) << lRead.mMessage;
    EXPECT_EQ("", lRead.mMessage);
    // Under the scene's root even with a reference node; no mesh, so the
    // reference node is empty.
    EXPECT_EQ("patch surface_root", lRead.ChildNames());
    KVynNurb* lNurb = lRead.Nurb("patch");
    ASSERT_NE(nullptr, lNurb);
    EXPECT_EQ(4u, lNurb->GetUOrder());
    EXPECT_EQ(4u, lNurb->GetVOrder());
    EXPECT_EQ(4, lNurb->GetUCount());
    EXPECT_EQ(4, lNurb->GetVCount());
    EXPECT_EQ(KVynNurb::eOpen, lNurb->GetNurbUType());
    EXPECT_EQ(KVynNurb::eOpen, lNurb->GetNurbVType());
    EXPECT_EQ(3, lNurb->GetUStep());
    ASSERT_EQ(8, lNurb->GetUKnotCount());
    ASSERT_EQ(8, lNurb->GetVKnotCount());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(i < 4 ? 0.0 : 1.0, lNurb->GetUKnotVector()[i]);
        EXPECT_EQ(i < 4 ? 0.0 : 1.0, lNurb->GetVKnotVector()[i]);
    }
    // OBJ vertex 2 (u = 1, v = 0) is NURBS point 0 + 4 * 1, with its weight.
    KVynVector4 const* lPoints = lNurb->GetControlPoints();
    // This and the next line can both hold only if == leaves out the fourth component, so the
    // weight needs a check of its own.
    EXPECT_EQ(KVynVector4(1, 0, 0, 0), lPoints[4]);
    EXPECT_EQ(0.5, lPoints[4][3]);
    EXPECT_EQ(1.0, lPoints[0][3]);
    // OBJ vertex 5 (u = 0, v = 1) is NURBS point 1.
    EXPECT_EQ(KVynVector4(0, 1, 0, 0), lPoints[1]);
    EXPECT_EQ("", lRead.Check());
}

TEST(ObjSurface, SwapArrayIndexListsTheOtherDirectionFastest) {
    // Entry i is (i % 3) * 2 + i / 3; for i = 4 that is 1 * 2 + 1 = 3.
    int const kExpected[6] = {0, 2, 4, 1, 3, 5};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(kExpected[i], KVynReaderObj::SwapArrayIndex(i, 2, 3));
    // A count of zero must give 0 whatever the index.
    EXPECT_EQ(0, KVynReaderObj::SwapArrayIndex(5, 2, 0));
}

TEST(ObjSurface, Table) {
    struct Case {
        char const* mName;
        std::string mText;
        bool mResult;
        char const* mNodes;
        char const* mMessage;
    };
    std::string const lRat = "cstype rat bspline\ndeg 3 3\n";
    // The sizes agree with each other: 1102 knots - 1100 - 1 = 1 point in u, 4 - 1 - 1 = 2 in v,
    // and two vertices are listed.
    std::string const lBigOrder = [] {
        std::string lText = "v 0 0 0\nv 1 0 0\ncstype rat bspline\ndeg 1100 1\nsurf 0 1 0 1 1 2\nparm u";
        for (int i = 0; i < 1102; ++i) lText += " 0";
        return lText + "\nparm v 0 0 1 1\nend\n";
    }();
    Case const kCases[] = {
        {"not rational", kGrid + "cstype bspline\ndeg 3 3\n" + kSurf, true, "", ""},
        {"rational stays on", kGrid + lRat + "cstype bspline\n" + kSurf, true, "default", ""},
        {"bezier dropped", kGrid + "cstype rat bezier\ndeg 3 3\n" + kSurf, true, "", ""},
        {"unknown type keeps the last", kGrid + lRat + "cstype rat nurbs\n" + kSurf, true, "default", ""},
        {"curv2 skipped to end", kGrid + "curv2 1 2\nparm u 0 1\nsurf x\nend\ng after\n" + lRat + kSurf, true,
         "after", "Statements of kinds not read were skipped: 1 (1 curv2)\n"},
        {"curv without end", kGrid + lRat + "curv 0 1 1 2\n" + kSurf, true, "",
         "Statements of kinds not read were skipped: 1 (1 curv)\n"},
        {"names made unique", kGrid + "g patch\n" + lRat + kSurf + kSurf + "f 1 2 3\n", true, "patch patch1 patch2",
         ""},
        {"degree 0", kGrid + "cstype rat bspline\ndeg 0 0\nsurf 0 1 0 1 1 2\nparm u 0 1\nparm v 0 1\nend\n", true, "",
         "Surfaces of invalid size dropped: 1\n"},
        {"too few vertices", kGrid + lRat + "surf 0 1 0 1 1 2 3\nparm u 0 0 0 0 1 1 1 1\nparm v 0 0 0 0 1 1 1 1\nend\n",
         true, "", "Surfaces of invalid size dropped: 1\n"},
        {"knots too short", kGrid + lRat + "surf 0 1 0 1 1 2 3 4\nparm u 0 0 0 1\nparm v 0 0 0 0 1\nend\n", true, "",
         "Surfaces of invalid size dropped: 1\n"},
        {"order past the limit", lBigOrder, true, "", "Surfaces of invalid size dropped: 1\n"},
        {"degree beyond 32 bits", kGrid + "cstype rat bspline\ndeg 99999999999 3\n" + kSurf, true, "",
         "Surfaces of invalid size dropped: 1\n"},
        {"vertex out of range dropped", kGrid + lRat +
             "surf 0 1 0 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 99\nparm u 0 0 0 0 1 1 1 1\nparm v 0 0 0 0 1 1 1 1\nend\n",
         true, "", "Surfaces of invalid size dropped: 1\n"},
        {"short surf line", kGrid + lRat + "surf 0 1 0\nend\n", true, "", "Surfaces of invalid size dropped: 1\n"},
        {"parm words that are no numbers", kGrid + lRat +
             "surf 0 1 0 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\nparm u 0 x x 0 1 y 1 1\nparm v 0 0 0 0 1 1 1 1\n"
             "parm w 5 5\nparm u\nend\n",
         true, "default", ""},
        {"surf before cstype fails", kGrid + kSurf, false, "", "Unable to read \"surf\" statement at line 17\n"},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        vyntest::TempDir lDir;
        ObjRead lRead;
        objtest::ReadText(lRead, lDir, c.mText);
        EXPECT_EQ(c.mResult, lRead.mResult);
        EXPECT_EQ(c.mNodes, lRead.ChildNames());
        EXPECT_EQ(c.mMessage, lRead.mMessage);
        // Asked of the failed read as well: what it leaves behind must still pass the scene check.
        EXPECT_EQ("", lRead.Check());
    }
}

TEST(ObjSurface, BadInputFixturesAreDropped) {
    for (char const* lFile : {"deg_zero.obj", "surf_short.obj"}) {
        SCOPED_TRACE(lFile);
        ObjRead lRead;
        lRead.ReadFile(vyntest::DataPath(std::string("obj/") + lFile));
        // A dropped surface is no failure; the message alone tells of it.
        EXPECT_TRUE(lRead.mResult);
        EXPECT_EQ("", lRead.ChildNames());
        EXPECT_EQ("Surfaces of invalid size dropped: 1\n", lRead.mMessage);
    }
}

// Recorded, not mended: the swap set for a surface is the texture's own, so
// a mesh sharing the textured material sees it too.
TEST(ObjSurface, SwapUVIsSetOnTheSharedTexture) {
    vyntest::TempDir lDir;
    ObjRead lRead;
    // usemtl stands before both groups and stays in force across g, so the mesh and the surface
    // use the same material.
    objtest::ReadText(lRead, lDir,
                      "mtllib m.mtl\n" + kGrid + "usemtl t\ng plane\nf 1 2 3\ng patch\ncstype rat bspline\ndeg 3 3\n" + kSurf,
                      {{"m.mtl", "newmtl t\nKd 1 0 0\nmap_Kd t.png\n"}});
    ASSERT_TRUE(lRead.mResult) << lRead.mMessage;
    KVynNurb* lNurb = lRead.Nurb("patch");
    KVynMesh* lMesh = lRead.Mesh("plane");
    ASSERT_NE(nullptr, lNurb);
    ASSERT_NE(nullptr, lMesh);
    ASSERT_EQ(1, lNurb->GetMaterialCount(0));
    EXPECT_STREQ("Material::t", lNurb->GetMaterial(0, 0)->GetName());
    ASSERT_EQ(1, lNurb->GetTextureCount(0));
    KVynTexture* lTexture = lNurb->GetTexture(0, 0);
    EXPECT_TRUE(lTexture->GetSwapUV());
    // Compares pointers: one texture object reached from two nodes, not two equal ones, which is
    // why the swap shows on the mesh.
    EXPECT_EQ(lTexture, lMesh->GetTexture(0, 0));
    EXPECT_TRUE(lMesh->GetTexture(0, 0)->GetSwapUV());
}

}  // namespace
