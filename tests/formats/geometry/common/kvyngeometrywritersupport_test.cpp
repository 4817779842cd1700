// What the geometry writers do with surfaces they must triangulate: a NURBS
// surface of any order becomes the mesh that is written, and one that cannot
// be sampled stays in the scene, unwritten, with one warning line saying so.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "formats/geometry/3ds/kvynwriter3ds.h"
#include "formats/geometry/dxf/kvynwriterdxf.h"
#include "formats/geometry/obj/kvynwriterobj.h"
#include "formats/geometry/common/kvyngeometrywritersupport.h"
#include "object/kstreamoptions.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// An open surface of the given order, order + 1 points a side (two spans
// of step 2: 5 x 5 samples), clamped knots.
KVynNurb* SupportNurb(KVynSdkManager& pManager, unsigned int pOrder) {
    KVynNurb* lNurb = pManager.CreateKVynNurb();
    int const n = static_cast<int>(pOrder) + 1;
    EXPECT_TRUE(lNurb->SetOrder(pOrder, pOrder));
    // Order and point counts are settled before the knots are written, as each vector holds n +
    // order values.
    EXPECT_TRUE(lNurb->InitControlPoints(n, KVynNurb::eOpen, n, KVynNurb::eOpen));
    lNurb->SetStep(2, 2);
    // Clamped means order equal knots at each end. For order 5, n is 6 and the 11 knots are 0 five
    // times, 1 once at k = 5, and 2 five times, which gives two spans. Two steps in each make 2 *
    // 2 + 1 = 5 samples a side.
    for (double* t : {lNurb->GetUKnotVector(), lNurb->GetVKnotVector()})
        for (int k = 0; k < n + static_cast<int>(pOrder); ++k)
            t[k] = k < static_cast<int>(pOrder) ? 0.0 : (k < n ? 1.0 : 2.0);
    // Points are stored row by row, v * n + u, each with weight 1.
    for (int v = 0; v < n; ++v)
        for (int u = 0; u < n; ++u) lNurb->GetControlPoints()[v * n + u] = KVynVector4(u, 0.2 * u * v, v, 1.0);
    return lNurb;
}

struct WriterCase {
    char const* mName;
    char const* mFile;
    std::function<KVynWriter*(KVynSdkManager&)> mMake;
};

TEST(GeometryWriterSupport, OrderFiveSurfaceWrittenBrokenSurfaceKeptAndSaid) {
    WriterCase const kWriters[] = {
        {"OBJ", "out.obj", [](KVynSdkManager& m) -> KVynWriter* { return new KVynWriterObj(m); }},
        {"DXF", "out.dxf", [](KVynSdkManager& m) -> KVynWriter* { return new KVynWriterDxf(m); }},
        {"3DS", "out.3ds", [](KVynSdkManager& m) -> KVynWriter* { return new KVynWriter3DS(m); }},
    };
    // Writing replaces the good node's surface with a mesh, so each writer gets a manager and
    // scene of its own.
    for (WriterCase const& c : kWriters) {
        SCOPED_TRACE(c.mName);
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynNode* lGood = lManager.CreateKVynNode("Bump");
        lGood->SetNodeAttribute(SupportNurb(lManager, 5));
        lScene->GetRootNode()->AddChild(lGood);
        KVynNurb* lBroken = SupportNurb(lManager, 5);
        // Knot 5 is 1.0 and knot 6 would be the first of the closing 2.0 values, so -1.0 makes the
        // sequence fall.
        lBroken->GetUKnotVector()[6] = -1.0;  // decreasing: no surface to sample
        KVynNode* lKept = lManager.CreateKVynNode("Broken");
        lKept->SetNodeAttribute(lBroken);
        lScene->GetRootNode()->AddChild(lKept);

        vyntest::TempDir lDir;
        std::unique_ptr<KVynWriter> lWriter(c.mMake(lManager));
        KStreamOptions* lOptions = lWriter->GetWriteOptions();
        ASSERT_TRUE(lWriter->FileCreate(lDir.File(c.mFile).c_str()));
        // The write still succeeds with a surface left out; the loss is reported through the
        // message, not as an error.
        EXPECT_TRUE(lWriter->Write(*lScene, lOptions)) << lWriter->GetLastErrorString();
        EXPECT_TRUE(lWriter->FileClose());
        KString lMessage;
        lWriter->GetMessage(lMessage);
        // The options came from GetWriteOptions and are released by the caller, once writing is
        // over.
        lOptions->Destroy(0);

        // The order-5 surface is the 5 x 5 mesh that was written.
        KVynMesh* lMesh = lGood->GetMesh();
        // A non-null mesh shows that the node's attribute itself was replaced, not just converted
        // on the way to the file.
        ASSERT_NE(lMesh, nullptr);
        EXPECT_EQ(lMesh->GetControlPointsCount(), 25);
        // 5 x 5 samples enclose 4 x 4 cells, and two triangles in each make 32.
        EXPECT_EQ(lMesh->GetPolygonCount(), 32);
        // The broken one is still the same surface, and the message says so
        // in one line.
        EXPECT_EQ(lKept->GetNurb(), lBroken);
        EXPECT_EQ(std::string(lMessage.ToChars()),
                  "1 NURBS surface or patch not written, as they could not be triangulated (the first on node "
                  "\"Broken\")\n");
        if (std::string(c.mName) == "OBJ") {
            std::string const lText = vyntest::ReadText(lDir.File(c.mFile));
            size_t lVertices = 0;
            // The space after v keeps lines such as "vt" out of the count, and at + 1 moves the
            // search past the match just found.
            for (size_t at = lText.find("\nv "); at != std::string::npos; at = lText.find("\nv ", at + 1)) ++lVertices;
            // Exactly the good surface's samples: the broken one added no vertices.
            EXPECT_EQ(lVertices, 25u);
        }
    }
}

TEST(GeometryWriterSupport, NoWarningWithoutUnwrittenSurfaces) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynNode* lNode = lManager.CreateKVynNode("Plain");
    lNode->SetNodeAttribute(lManager.CreateKVynMesh());
    lScene->GetRootNode()->AddChild(lNode);
    KString lMessage;
    KVynWarnUnwrittenSurfaces(lMessage, lScene->GetRootNode());
    // With just a mesh in the tree the message is not touched, not even by a line saying zero.
    EXPECT_TRUE(lMessage.IsEmpty());
    KVynNode* lSecond = lManager.CreateKVynNode("Second");
    // These surfaces are sound but no writer has run, so they are still NURBS in the tree, and
    // that is what gets counted.
    lSecond->SetNodeAttribute(SupportNurb(lManager, 2));
    // Second hangs below Plain while Third is Plain's later sibling. Since "Second" is reported as
    // the first, the walk goes into children before siblings.
    lNode->AddChild(lSecond);
    KVynNode* lThird = lManager.CreateKVynNode("Third");
    lThird->SetNodeAttribute(SupportNurb(lManager, 3));
    lScene->GetRootNode()->AddChild(lThird);
    KVynWarnUnwrittenSurfaces(lMessage, lScene->GetRootNode());
    EXPECT_EQ(std::string(lMessage.ToChars()),
              "2 NURBS surfaces or patches not written, as they could not be triangulated (the first on node "
              "\"Second\")\n");
}

}  // namespace
