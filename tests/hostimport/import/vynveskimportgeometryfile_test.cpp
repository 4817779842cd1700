// Host node and geometry creation through the whole import road: native
// files written in the test, read by the driver, turned into host nodes.
// A good scene comes back with its hierarchy, namespaces, kinds,
// identifiers, mesh topology, UV sets and surface knots; damaged files are
// created safely and said in the log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynskeleton.h"
#include "host/vynveskpelloryid.h"
#include "importfixture.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnmesh.h"
#include "vesk/mfnnurbssurface.h"
#include "vesk/mitdag.h"

namespace vynsdk_400 {
namespace {

// The helpers here build small meshes for the scene writers and read the host scene back after the
// import. They are static and keep no state, so the writer lambdas can call them without capturing
// the fixture.
class ImportGeometryFile : public ImportTest {
protected:
    // Builds a flat strip along X. Point 2i lies at z = 0 and point 2i + 1 at z = 1, so
    // neighbouring quads share two points: two quads need 6 points, not 8.
    static void Quads(KVynMesh* pMesh, int pQuads) {
        pMesh->InitControlPoints(2 * (pQuads + 1));
        for (int i = 0; i <= pQuads; ++i) {
            pMesh->GetControlPoints()[2 * i] = KVynVector4(i, 0, 0, 1);
            pMesh->GetControlPoints()[2 * i + 1] = KVynVector4(i, 0, 1, 1);
        }
        for (int q = 0; q < pQuads; ++q) {
            pMesh->BeginPolygon();
            // The corners run around the rim, not in point order, or the quad would cross itself.
            // For q = 0 they are 0, 2, 3, 1, which the text file writes as 0,2,3,-2: the last
            // index is stored as -1 - index to close the polygon.
            for (int v : {2 * q, 2 * q + 2, 2 * q + 3, 2 * q + 1}) pMesh->AddPolygon(v);
            pMesh->EndPolygon();
        }
    }
    // Adds layers until pLayer exists, then attaches an empty UV element to it. The caller fills
    // the arrays through the returned pointer and owes one index per polygon corner, since the
    // mapping is by polygon vertex.
    static KVynLayerElementUV* Uvs(KVynMesh* pMesh, int pLayer) {
        while (pMesh->GetLayerCount() <= pLayer) pMesh->CreateLayer();
        KVynLayerElementUV* e = new KVynLayerElementUV;
        e->mappingMode = KVynLayerElement::kByPolygonVertex;
        e->referenceMode = KVynLayerElement::kIndexToDirect;
        pMesh->GetLayer(pLayer)->SetUVs(e);
        return e;
    }
    // Walks the whole host scene and compares the exact type name, so joints and shapes are not
    // counted but the transforms of the default cameras are.
    static int TransformCount() {
        int n = 0;
        for (MItDag lDag(MItDag::kDepthFirst); !lDag.isDone(); lDag.next())
            if (MFnDagNode(lDag.currentItem()).typeName() == "transform") ++n;
        return n;
    }
    static int IdOf(char const* pName) {
        MObject o = HostObject(pName);
        return VVGetPelloryID(o);
    }
};

TEST_F(ImportGeometryFile, SceneComesBackAsHostNodes) {
    std::string const lFile = WriteScene("scene.vyn", [](KVynSdkManager& m, KVynScene&, KVynNode& r) {
        KVynSkeleton* lRootJoint = m.CreateKVynSkeleton();
        lRootJoint->SetSkeletonType(KVynSkeleton::eRoot);
        KVynNode* lHip = Child(m, r, "rig:hip");
        lHip->SetNodeAttribute(lRootJoint);
        KVynSkeleton* lLimb = m.CreateKVynSkeleton();
        lLimb->SetSkeletonType(KVynSkeleton::eLimbNode);
        KVynNode* lKnee = Child(m, *lHip, "rig:knee");
        lKnee->SetNodeAttribute(lLimb);
        Child(m, *lKnee, "rig:toe")->SetNodeAttribute(m.CreateKVynNull());

        KVynMesh* lMesh = m.CreateKVynMesh();
        Quads(lMesh, 2);
        KVynLayerElementUV* lFirst = Uvs(lMesh, 0);
        KVynLayerElementUV* lSecond = Uvs(lMesh, 1);
        // Two quads have 8 corners, so both sets get 8 UVs. The first set is indexed straight and
        // the second backwards, which lets a lookup show which set was really read.
        for (int k = 0; k < 8; ++k) {
            lFirst->directArray.Add(KVynVector2(k * 0.125, 0.5));
            lFirst->indexArray.Add(k);
            lSecond->directArray.Add(KVynVector2(0.5, k * 0.125));
            lSecond->indexArray.Add(7 - k);
        }
        Child(m, r, "skin")->SetNodeAttribute(lMesh);

        KVynNurb* s = m.CreateKVynNurb();
        s->SetOrder(4, 2);
        s->InitControlPoints(5, KVynNurb::ePeriodic, 2, KVynNurb::eOpen);
        // The U index runs fastest: i % 5 is the place in U and i / 5 the row in V, 10 points in
        // all.
        for (int i = 0; i < 10; ++i) s->GetControlPoints()[i] = KVynVector4(i % 5, i / 5, 0, 1);
        for (int i = 0; i < s->GetUKnotCount(); ++i) s->GetUKnotVector()[i] = i * 0.25;
        // Two open points of order 2 take 2 + 2 = 4 knots, the length of this array. Changing the
        // V count or order means changing the array too, as the loop is bounded by the surface and
        // not by kV.
        double const kV[] = {0, 0, 1, 1};
        for (int i = 0; i < s->GetVKnotCount(); ++i) s->GetVKnotVector()[i] = kV[i];
        Child(m, r, "tube")->SetNodeAttribute(s);
    });
    SetMode(KVynUserParams::kCreate);
    vesk::MarkSceneSaved();
    ASSERT_TRUE(ImportFile(lFile)) << LogText();

    // Hierarchy, namespaces, kinds and identifiers.
    ASSERT_TRUE(HostHas("|rig:hip|rig:knee|rig:toe"));
    EXPECT_EQ(MFnDagNode(HostPath("rig:hip")).typeName(), "joint");
    EXPECT_EQ(IdOf("rig:hip"), 2);
    EXPECT_EQ(IdOf("rig:knee"), 5);
    // Creating the rig: nodes must not leave the session inside their namespace, or later nodes
    // would land there.
    EXPECT_EQ(vesktest::Cmd("namespaceInfo -cur"), ":");

    // The mesh: topology, points and both UV sets.
    MFnMesh lMesh(HostPath("skin"));
    EXPECT_EQ(lMesh.numVertices(), 6);
    EXPECT_EQ(lMesh.numPolygons(), 2);
    MStringArray lSets;
    lMesh.getUVSetNames(lSets);
    ASSERT_EQ(lSets.length(), 2u);
    EXPECT_EQ(lSets[0], "uvSet1");
    EXPECT_EQ(lSets[1], "uvSet2");
    MString lSecond("uvSet2");
    // Starts at -1 so that a lookup which writes nothing cannot pass for UV 0.
    int lId = -1;
    // Polygon 1, corner 3 is polygon vertex 1 * 4 + 3 = 7. The second set stores 7 - 7 = 0 there,
    // while the first set would answer 7.
    lMesh.getPolygonUVid(1, 3, lId, &lSecond);  // polygon vertex 7 takes UV 0
    EXPECT_EQ(lId, 0);

    // The surface: file U (periodic, order 4) is the host's V.
    MStatus lStatus;
    MFnNurbsSurface lSurface(HostPath("tube"), &lStatus);
    ASSERT_TRUE(lStatus);
    EXPECT_EQ(lSurface.formInV(), MFnNurbsSurface::kPeriodic);
    EXPECT_EQ(lSurface.degreeV(), 3);
    // The host repeats the first points of a periodic direction at its end, as many as the degree:
    // 5 + 3 = 8.
    EXPECT_EQ(lSurface.numCVsInV(), 8);
    EXPECT_EQ(lSurface.numCVsInU(), 2);
    MDoubleArray lKnots;
    lSurface.getKnotsInV(lKnots);
    ASSERT_EQ(lKnots.length(), 10u);
    // The host keeps no outermost knots, so it has 8 + 3 - 1 = 10 and its first one is the file's
    // second, 0.25.
    for (unsigned i = 0; i < lKnots.length(); ++i) EXPECT_NEAR(lKnots[i], (i + 1) * 0.25, 1e-6);
}

// Text files of one quad, hand-damaged: each is read and created safely.
TEST_F(ImportGeometryFile, DamagedFilesAreCreatedSafely) {
    struct Case {
        char const* what;
        char const* from;
        char const* to;
        char const* said;  // in what this import adds to the log
    };
    // The quad has points 0 to 3, so 4 is the first bad index. A leading -2 closes a polygon of
    // one corner, making two polygons of the four indices. Two UV indices leave 4 - 2 = 2 corners
    // bare, and index 99 leaves one. Three normal values make one normal out of four.
    Case const kCases[] = {
        {"polygon index equal to N", "PolygonVertexIndex: 0,2,3,-2", "PolygonVertexIndex: 0,2,4,-2", "Polygons dropped"},
        {"polygon index -2 first", "PolygonVertexIndex: 0,2,3,-2", "PolygonVertexIndex: -2,2,3,-2", "number of polygons from the source object (2)"},
        {"polygon index far out", "PolygonVertexIndex: 0,2,3,-2", "PolygonVertexIndex: 0,2,3,-2000000000", "Polygons dropped"},
        {"short UV index array", "UVIndex: 0,1,2,3", "UVIndex: 0,1", "2 polygon vertices left without UV"},
        {"UV index past the UVs", "UVIndex: 0,1,2,3", "UVIndex: 0,1,2,99", "1 polygon vertices left without UV"},
        {"short normals", "Normals: 0,0,0,0,0,0,0,0,0,0,0,0", "Normals: 0,1,0", "3 normal(s) left out"},
        {"hostile name", "Model::quad", "Model::a\\\";VYNCANARY;\\\"`VYNCANARY`$x:b", ""},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string const lFile = WriteScene(
            "bad.vyn",
            [](KVynSdkManager& m, KVynScene&, KVynNode& r) {
                KVynMesh* lMesh = m.CreateKVynMesh();
                Quads(lMesh, 1);
                KVynLayerElementUV* e = Uvs(lMesh, 0);
                for (int k = 0; k < 4; ++k) {
                    e->directArray.Add(KVynVector2(k, 0));
                    e->indexArray.Add(k);
                }
                // Four normals are written as the twelve zeros that the short normals case
                // searches for.
                lMesh->InitNormals(4);
                Child(m, r, "quad")->SetNodeAttribute(lMesh);
            },
            false);
        std::string lText = vyntest::ReadText(lFile);
        // Without a match the file would go in undamaged and the case would prove nothing.
        ASSERT_NE(lText.find(c.from), std::string::npos);
        // Replaces each occurrence and resumes after the new text, so the loop ends even if a
        // replacement contains its own search text.
        for (size_t lAt = lText.find(c.from); lAt != std::string::npos; lAt = lText.find(c.from, lAt + std::strlen(c.to)))
            lText.replace(lAt, std::strlen(c.from), c.to);
        ASSERT_TRUE(vyntest::WriteText(lFile, lText));
        vesk::ResetSession();
        // The search below starts at this offset, so a message from an earlier case cannot satisfy
        // this one.
        size_t const lLogged = LogText().size();
        // The result is left unchecked on purpose of the cases: they are judged by the log, the
        // file and the nodes, whether or not the import reports success.
        ImportFile(lFile);
        EXPECT_NE(LogText().find(c.said, lLogged), std::string::npos) << LogText();
        // Never a crash nor an injected command; the file is as it was and
        // the node is there.
        EXPECT_EQ(vesk::CanaryRuns(), 0u);
        EXPECT_EQ(vyntest::ReadText(lFile), lText);
        EXPECT_EQ(TransformCount(), 5) << LogText();  // the four default cameras and the node
    }
}

}  // namespace
}  // namespace vynsdk_400
