// The test scene dump and checker: what the dump shows, that near-equal
// scenes print alike, the faults the checker finds, and deep chains.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "scene/kvynnode.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/curvekeys.h"
#include "tests/support/scenedump.h"
#include "tests/support/smallstack.h"

using namespace vynsdk_400;

namespace {

// Builds small scenes through an SDK manager and compares the text that DumpScene and CheckScene
// return with expected fragments. The fixture's constructor creates the scene, and gtest makes a
// new fixture for each test, so tests share no nodes. Child grows the tree and AddMesh hangs a
// mesh with materials, a texture and UVs on a node; the literal numbers expected in the tests come
// from the values set there, so changing AddMesh means changing those strings. An empty string
// from CheckScene means no faults, otherwise it holds one line per fault.
struct SceneDump : ::testing::Test {
    SceneDump() { mScene = mManager.CreateKVynScene(); }

    // A failed AddChild is recorded but does not stop the test, since a function that returns a
    // value cannot use the ASSERT macros. The node comes from mManager, so a scene made by another
    // manager has to build its nodes itself.
    KVynNode* Child(KVynNode* pParent, char const* pName) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        EXPECT_TRUE(pParent->AddChild(lNode));
        return lNode;
    }

    // A triangle and a quad over five points, one material per polygon, UVs
    // per polygon vertex.
    KVynMesh* AddMesh(KVynNode* pNode, double pOffset = 0.0) {
        // Each point i is (i + pOffset, 2i, 0.5), so the offset moves the mesh along x only; point
        // 3 with no offset is (3, 6, 0.5).
        KVynMesh* lMesh = mManager.CreateKVynMesh();
        pNode->SetNodeAttribute(lMesh);
        lMesh->InitControlPoints(5);
        for (int i = 0; i < 5; ++i) lMesh->GetControlPoints()[i] = KVynVector4(i + pOffset, 2.0 * i, 0.5, 1.0);
        lMesh->InitMaterialIndices(KVynMesh::kMeshByPolygon);
        lMesh->InitTextureUVIndices(KVynMesh::kMeshByPolygonVertex);
        lMesh->AddTextureUV(KVynVector2(0.0, 0.0));
        lMesh->AddTextureUV(KVynVector2(1.0, 0.25));
        // The counter runs on across both polygons, so the seven corners take UV indices 0 1 0 1 0
        // 1 0 and the quad starts at 1, not 0.
        int lCorner = 0;
        lMesh->BeginPolygon(0);
        for (int v : {0, 1, 2}) lMesh->AddPolygon(v, lCorner++ % 2);
        lMesh->BeginPolygon(1);
        for (int v : {1, 3, 4, 2}) lMesh->AddPolygon(v, lCorner++ % 2);
        KVynMaterial* lRed = mManager.CreateKVynMaterial("Red");
        lRed->SetDiffuse(KVynColor(1.0, 0.0, 0.0, 1.0));
        KVynMaterial* lBlue = mManager.CreateKVynMaterial("Blue");
        // The order of these calls sets the indices that BeginPolygon used: Red is item 0 for the
        // triangle and Blue item 1 for the quad.
        lMesh->AddMaterial(lRed, 0);
        lMesh->AddMaterial(lBlue, 0);
        KVynTexture* lTexture = mManager.CreateKVynTexture("Wood");
        lTexture->SetFileName("wood.tif");
        lMesh->AddTexture(lTexture, 0);
        return lMesh;
    }

    static bool Has(std::string const& pText, std::string const& pPart) {
        return pText.find(pPart) != std::string::npos;
    }

    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
};

TEST_F(SceneDump, ShowsTreeMeshMaterialsCurvesTakesAndPoses) {
    KVynNode* lA = Child(mScene->GetRootNode(), "A");
    KVynNode* lB = Child(lA, "B");
    Child(lA, "C");
    lB->SetDefaultT(KVynVector4(1.0, 2.0, 3.0, 1.0));
    AddMesh(lB);
    ASSERT_TRUE(mScene->CreateTake("Walk"));
    // Index 1 is the take just created; the dump expected below lists this node's curve under
    // "Walk". The assertion ends the test before a null take node could be dereferenced.
    KVynTakeNode* lWalk = lB->GetTakeNode(1);
    ASSERT_NE(lWalk, nullptr);
    // The two helpers give the keys different interpolation, so the dump has to print one as cubic
    // and the other as linear.
    vyntest::AddKey(lWalk->GetTranslationX(), vyntest::Seconds(0.0), 1.0f);
    vyntest::AddLinearKey(lWalk->GetTranslationX(), vyntest::Seconds(0.5), 4.0f);
    KVynPose* lPose = mManager.CreateKVynPose("Bind", true);
    KVynMatrix lMatrix;
    lPose->Add("B", lMatrix);
    mScene->AddPose(lPose);

    std::string const lDump = vyntest::DumpScene(*mScene);
    // Matching across the newline also pins that the transform line directly follows its node
    // line.
    EXPECT_TRUE(Has(lDump, "node A/B children 0\n  T (1 2 3) R (0 0 0) S (1 1 1)\n")) << lDump;
    EXPECT_TRUE(Has(lDump, "node A/C children 0\n")) << lDump;
    // The space after the path keeps the search from matching a longer path that merely begins the
    // same way. Both nodes were found above, so neither position is npos.
    EXPECT_LT(lDump.find("node A/B "), lDump.find("node A/C ")) << "children in their order";
    EXPECT_TRUE(Has(lDump, "  attribute mesh\n  points 5\n    0 (0 0 0.5)\n")) << lDump;
    EXPECT_TRUE(Has(lDump, "  polygons 2\n    0 g-1: 0 1 2\n    1 g-1: 1 3 4 2\n")) << lDump;
    EXPECT_TRUE(Has(lDump, "    uvs bypolygonvertex indextodirect\n      0 (0 0)\n      1 (1 0.25)\n"
                           "      index 7: 0 1 0 1 0 1 0\n")) << lDump;
    EXPECT_TRUE(Has(lDump, "    materials bypolygon indextodirect\n      0 \"Red\"\n      1 \"Blue\"\n"
                           "      index 2: 0 1\n")) << lDump;
    EXPECT_TRUE(Has(lDump, "material \"Red\" model")) << lDump;
    EXPECT_TRUE(Has(lDump, "  diffuse (1 0 0 1)\n")) << lDump;
    // Red was added to the mesh first, so Blue coming first here shows that this section is
    // ordered by name, while the mesh's own list above keeps slot order.
    EXPECT_LT(lDump.find("material \"Blue\""), lDump.find("material \"Red\"")) << "materials sorted";
    EXPECT_TRUE(Has(lDump, "texture \"Wood\" file \"wood.tif\"")) << lDump;
    EXPECT_TRUE(Has(lDump, "curve node A/B take \"Walk\" Transform/T/X keys 2\n  0s 1 cubic\n  0.5s 4 linear\n"))
        << lDump;
    EXPECT_TRUE(Has(lDump, "take \"Default\"")) << lDump;
    EXPECT_TRUE(Has(lDump, "take \"Walk\"")) << lDump;
    EXPECT_TRUE(Has(lDump, "pose \"Bind\" bind\n  \"B\" global (1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)\n")) << lDump;
    EXPECT_EQ(vyntest::CheckScene(*mScene), "");
    // The dump reads the scene only.
    EXPECT_EQ(vyntest::DumpScene(*mScene), lDump);
}

TEST_F(SceneDump, NearEqualValuesPrintAlike) {
    KVynSdkManager lOtherManager;
    KVynScene* lOther = lOtherManager.CreateKVynScene();
    KVynNode* lMine = Child(mScene->GetRootNode(), "N");
    KVynNode* lTheirs = lOtherManager.CreateKVynNode("N");
    lOther->GetRootNode()->AddChild(lTheirs);
    // Each pair differs by far less than the default precision shows. The y values also differ in
    // sign, so a tiny negative must print as 0 and not as -0.
    lMine->SetDefaultT(KVynVector4(0.1, -1e-12, 1000.0, 1.0));
    lTheirs->SetDefaultT(KVynVector4(0.1 + 1e-10, 1e-13, 1000.0 - 1e-9, 1.0));
    EXPECT_EQ(vyntest::DumpScene(*mScene), vyntest::DumpScene(*lOther));
    // Pins the actual text, because two dumps could also agree by both being wrong.
    EXPECT_TRUE(Has(vyntest::DumpScene(*mScene), "T (0.1 0 1000)"));
    // More digits tell them apart.
    EXPECT_NE(vyntest::DumpScene(*mScene, 15), vyntest::DumpScene(*lOther, 15));
}

TEST_F(SceneDump, CheckerFindsBrokenIndexesOrderAndValues) {
    // Each case makes one edit to a valid mesh or node. The index cases sit just past the end
    // where they can: five points allow 0 to 4, so 5 is a fault, and two UVs allow 0 and 1, so 2
    // is. Polygon vertices are one flat array, so entry 4 is the quad's second corner, after the
    // triangle's three.
    struct Case {
        char const* mLabel;
        // A plain function pointer, so the lambdas in the table cannot capture anything and must
        // reach all they change through the two arguments.
        void (*mBreak)(KVynMesh&, KVynNode&);
        char const* mFault;
        // Exact number of fault lines expected, which catches follow-on or duplicate reports that
        // a substring match would miss.
        int mLines;
    } const kCases[] = {
        {"polygon vertex", [](KVynMesh& m, KVynNode&) { m.GetPolygonVertices()[4] = 5; },
         "polygon vertex 4 is 5, points 5", 1},
        {"uv index", [](KVynMesh& m, KVynNode&) { m.GetLayer(0)->GetUVs()->indexArray[2] = 2; },
         "uvs: index 2 is 2, items 2", 1},
        {"material index", [](KVynMesh& m, KVynNode&) { m.GetMaterialIndices()[0] = -7; },
         "materials: index 0 is -7, items 2", 1},
        {"short uvs", [](KVynMesh& m, KVynNode&) { m.GetLayer(0)->GetUVs()->indexArray.RemoveLast(); },
         "uvs: 6 items for 7 by bypolygonvertex", 1},
        {"nan point",
         [](KVynMesh& m, KVynNode&) { m.GetControlPoints()[3][1] = std::numeric_limits<double>::quiet_NaN(); },
         "point 3 not finite", 1},
        {"infinite uv",
         [](KVynMesh& m, KVynNode&) { m.GetTextureUV()[1][0] = std::numeric_limits<double>::infinity(); },
         "uv not finite", 1},
        {"key order",
         [](KVynMesh&, KVynNode& n) {
             // Both keys have the same time, so this pins that key times must strictly increase;
             // an equal time is a fault as well as a smaller one.
             KFCurve* lCurve = n.GetDefaultTakeNode()->GetScaleY();
             lCurve->KeyAppendFast(vyntest::Seconds(1.0), 1.0f);
             lCurve->KeyAppendFast(vyntest::Seconds(1.0), 2.0f);
         },
         "Y: key 1 not after key 0", 1},
        {"nan default", [](KVynMesh&, KVynNode& n) {
             n.SetDefaultR(KVynVector4(0.0, std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0));
         },
         // The default take's channel holds the same value.
         "R not finite", 2},
    };
    for (Case const& lCase : kCases) {
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        // Points the fixture at an empty scene for this case, so faults left by earlier cases
        // cannot add to its line count.
        std::swap(mScene, lScene);
        KVynNode* lNode = mManager.CreateKVynNode(lCase.mLabel);
        mScene->GetRootNode()->AddChild(lNode);
        KVynMesh* lMesh = AddMesh(lNode);
        // The scene must check out before the edit, so that whatever is reported afterwards comes
        // from mBreak alone.
        EXPECT_EQ(vyntest::CheckScene(*mScene), "") << lCase.mLabel;
        lCase.mBreak(*lMesh, *lNode);
        std::string const lFaults = vyntest::CheckScene(*mScene);
        EXPECT_TRUE(Has(lFaults, lCase.mFault)) << lCase.mLabel << ":\n" << lFaults;
        EXPECT_EQ(std::count(lFaults.begin(), lFaults.end(), '\n'), lCase.mLines) << lCase.mLabel << ":\n" << lFaults;
        // Restores the fixture's own scene before lManager goes out of scope. The loop body uses
        // EXPECT and not ASSERT, so a failed check cannot return early and skip this.
        std::swap(mScene, lScene);
    }
}

TEST_F(SceneDump, NoneIndexIsAFaultOnlyWhenStrict) {
    KVynNode* lNode = Child(mScene->GetRootNode(), "N");
    KVynMesh* lMesh = AddMesh(lNode);
    // Only -1 is accepted as "no material" by the default check; the -7 in the table above is a
    // fault even without the strict flag.
    lMesh->GetMaterialIndices()[1] = -1;
    EXPECT_EQ(vyntest::CheckScene(*mScene), "");
    EXPECT_TRUE(Has(vyntest::CheckScene(*mScene, true), "materials: index 1 is -1"));
}

TEST_F(SceneDump, DeepChainDumpsAndChecks) {
    // Scene nodes are heavy: a tenth of the deep chain on a 64 KiB stack
    // already overflows any walk that recursed along it.
    int const kDepth = vyntest::kDeepChainDepth / 10;
    KVynNode* lParent = mScene->GetRootNode();
    // Each new node becomes the parent of the next, giving one chain with n0 under the root and
    // n(kDepth - 1) at the bottom.
    for (int i = 0; i < kDepth; ++i) lParent = Child(lParent, ("n" + std::to_string(i)).c_str());
    // Declared outside the lambda so the results outlive it and the expectations below run on the
    // normal stack.
    std::string lDump, lFaults;
    vyntest::OnSmallStack([&] {
        lDump = vyntest::DumpScene(*mScene);
        lFaults = vyntest::CheckScene(*mScene);
    }, 128 * 1024);
    EXPECT_TRUE(Has(lDump, "node <root> children 1\n")) << lDump.substr(0, 200);
    EXPECT_TRUE(Has(lDump, "node n0 children 1\n")) << lDump.substr(0, 400);
    // Deep paths keep only their last ancestors, so the text stays linear.
    int const lCut = kDepth - 31;
    // A path keeps its last 32 names, the node's own included, and counts the rest. With a depth
    // of 1000, lCut is 969 and the deepest path starts "<968 up>/n968/n969/", standing for n0 to
    // n967 and then running to n999.
    std::string const lDeepest = "node <" + std::to_string(lCut - 1) + " up>/n" + std::to_string(lCut - 1) + "/n" +
                                 std::to_string(lCut) + "/";
    EXPECT_TRUE(Has(lDump, lDeepest)) << lDeepest << "\n" << lDump.substr(lDump.size() - 600);
    // Caps the average at 600 characters per node. Full paths would grow with depth and make the
    // total quadratic, which breaks this bound once the chain is long enough.
    EXPECT_LT(lDump.size(), size_t(kDepth) * 600);
    EXPECT_EQ(lFaults, "");
}

}  // namespace
