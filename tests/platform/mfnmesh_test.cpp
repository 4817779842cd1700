// Meshes: building, reading back through the function set and both
// iterators, UV sets, colours, shaders, and refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "vesk/mdgmodifier.h"
#include "vesk/mfngeometryfilter.h"
#include "vesk/mfnmesh.h"
#include "vesk/mitmeshpolygon.h"
#include "vesk/mitmeshvertex.h"
#include "vesk/mselectionlist.h"
#include "vesktest.h"
#include "vesktestscene.h"

namespace {

// Builds small meshes and checks that what goes in comes back the same through the mesh function
// set, the vertex and polygon iterators and the plugs. A grid helper returns a transform, PathOf
// turns it into a path, and sets and iterators attach to the mesh shape below it. Other tests feed
// in broken arrays or wrong nodes and expect a failed status. The last test wires deformers
// between two meshes and follows the connections back to the geometry.
class MFnMeshTest : public vesktest::VeskTest {};

// Takes one path to the node; the status is dropped, so callers pass a node that is in the scene.
MDagPath PathOf(const MObject& pNode) {
    MDagPath p;
    MDagPath::getAPathTo(pNode, p);
    return p;
}

TEST_F(MFnMeshTest, GridReadsBackThroughSetAndIterators) {
    MObject lGrid = vesktest::MakeQuadGrid("grid", 2, 1, true, true, true);
    MDagPath lPath = PathOf(lGrid);
    MStatus s;
    MFnMesh lMesh(lPath, &s);  // through the transform: its mesh shape
    ASSERT_TRUE(s);
    // Two quads by one need 3 x 2 = 6 vertices, because the quads share the edge between them.
    EXPECT_EQ(lMesh.numVertices(), 6);
    EXPECT_EQ(lMesh.numPolygons(), 2);
    EXPECT_EQ(lMesh.numNormals(), 2);  // one face normal per polygon
    EXPECT_EQ(lMesh.polygonVertexCount(1), 4);
    MFloatVectorArray lNormals;
    ASSERT_TRUE(lMesh.getNormals(lNormals));
    EXPECT_FLOAT_EQ(lNormals[0].y, 1.0f);
    MVector lVertexNormal;
    ASSERT_TRUE(lMesh.getVertexNormal(1, lVertexNormal));
    EXPECT_DOUBLE_EQ(lVertexNormal.y, 1.0);

    // The vertex iterator: vertex 1 touches both quads.
    MItMeshVertex lVertices(lPath, &s);
    ASSERT_TRUE(s);
    int lCount = 0;
    for (; !lVertices.isDone(); lVertices.next(), ++lCount) {
        MVectorArray n;
        ASSERT_TRUE(lVertices.getNormals(n));
        if (lVertices.index() == 1) {
            EXPECT_EQ(n.length(), 2u);  // two polygons, two face normals
            MIntArray f;
            lVertices.getConnectedFaces(f);
            EXPECT_EQ(f.length(), 2u);
        }
    }
    EXPECT_EQ(lCount, 6);
    // Moving an iterator that is already done must report failure and not wrap round to the start.
    EXPECT_FALSE(lVertices.next());  // past the end

    MItMeshPolygon lPolygons(lPath, &s);
    ASSERT_TRUE(s);
    std::vector<int> lVisited;
    for (; !lPolygons.isDone(); lPolygons.next()) {
        for (unsigned j = 0; j < lPolygons.polygonVertexCount(); ++j) {
            lVisited.push_back(lPolygons.vertexIndex(static_cast<int>(j)));
            // With one normal per face, each corner of polygon i uses normal i.
            EXPECT_EQ(lPolygons.normalIndex(static_cast<int>(j)), lPolygons.index());
        }
        // A quad has corners 0 to 3, so 4 is one past the end: the answer is -1 along with the
        // failed status.
        EXPECT_EQ(lPolygons.vertexIndex(4, &s), -1);
        EXPECT_EQ(s, MStatus::kInvalidParameter);
    }
    // Vertices run 0 1 2 along one row and 3 4 5 along the next. Polygon 0 is 0 3 4 1 and polygon
    // 1 is 1 4 5 2, so 1 and 4 are the shared ones.
    EXPECT_EQ(lVisited, (std::vector<int>{0, 3, 4, 1, 1, 4, 5, 2}));

    MStringArray lSets;
    lMesh.getUVSetNames(lSets);
    ASSERT_EQ(lSets.length(), 2u);
    EXPECT_EQ(lSets[0], "map1");
    EXPECT_EQ(lMesh.numUVs(), 6);
    // The second set has one UV per face vertex, 2 polygons x 4 corners = 8, while map1 shares one
    // UV per vertex and has 6.
    EXPECT_EQ(lMesh.numUVs(&lSets[1]), 8);
    int lId = -2;
    // Unshared ids count corners across polygons: polygon 1, corner 2 gives 1 x 4 + 2 = 6.
    ASSERT_TRUE(lMesh.getPolygonUVid(1, 2, lId, &lSets[1]));
    EXPECT_EQ(lId, 6);
    MColorArray lColours;
    lMesh.getFaceVertexColors(lColours);
    EXPECT_EQ(lColours.length(), 8u);
    // The colour index counts the same way: 1 x 4 + 3 = 7.
    ASSERT_TRUE(lMesh.getFaceVertexColorIndex(1, 3, lId));
    EXPECT_EQ(lId, 7);
}

TEST_F(MFnMeshTest, VertexWithoutUvAndUnsetColourReportMinusOne) {
    MObject lGrid = vesktest::MakeQuadGrid("bare", 1, 1, false, false, false);
    MFnMesh lMesh(PathOf(lGrid));
    // Starts at a value other than -1, so the check below passes only if the call wrote its
    // answer.
    int lId = 5;
    ASSERT_TRUE(lMesh.getPolygonUVid(0, 0, lId));
    EXPECT_EQ(lId, -1);
    MColorArray c;
    lMesh.getFaceVertexColors(c);
    // A mesh without colours still answers one entry per face vertex, and a negative component
    // marks it as unset.
    ASSERT_EQ(c.length(), 4u);
    EXPECT_LT(c[0].r, 0.0f);
    ASSERT_TRUE(lMesh.getFaceVertexColorIndex(0, 0, lId));
    EXPECT_EQ(lId, -1);
    // A UV set with UVs but one face vertex unassigned.
    MFloatArray u(1, 0.5f), v(1, 0.5f);
    ASSERT_TRUE(lMesh.setUVs(u, v));
    // One polygon with four corners, using ids 0, 0, -1, 0. The -1 leaves corner 2 without a UV
    // and must be accepted, though it indexes nothing.
    MIntArray lCounts(1, 4), lIds(4, 0);
    lIds[2] = -1;
    ASSERT_TRUE(lMesh.assignUVs(lCounts, lIds));
    MItMeshPolygon lPolygons(PathOf(lGrid));
    ASSERT_TRUE(lPolygons.getUVIndex(2, lId));
    EXPECT_EQ(lId, -1);
    ASSERT_TRUE(lPolygons.getUVIndex(1, lId));
    EXPECT_EQ(lId, 0);
}

TEST_F(MFnMeshTest, RefusesBadInput) {
    MPointArray p(3);
    MIntArray lCounts(1, 3), lConnects(3, 0);
    MStatus s;
    MFnMesh lMesh;
    // Three points allow the indices 0 to 2.
    lConnects[2] = 3;  // out of range
    lMesh.create(3, 1, p, lCounts, lConnects, MObject::kNullObj, &s);
    EXPECT_EQ(s, MStatus::kInvalidParameter);
    lConnects[2] = 2;
    // The count asks for four connects, but the array holds three.
    lCounts[0] = 4;  // does not add up
    lMesh.create(3, 1, p, lCounts, lConnects, MObject::kNullObj, &s);
    EXPECT_EQ(s, MStatus::kInvalidParameter);
    lMesh.create(-1, 1, p, lCounts, lConnects, MObject::kNullObj, &s);
    EXPECT_EQ(s, MStatus::kInvalidParameter);

    // A locator is no mesh; an empty set fails every call.
    MSelectionList l;
    // The node used here is the persp camera's transform, which has no mesh shape to attach to.
    l.add("persp");
    MDagPath lCamera;
    l.getDagPath(0, lCamera);
    MFnMesh lNotMesh(lCamera, &s);
    EXPECT_FALSE(s);
    EXPECT_EQ(lNotMesh.numVertices(&s), 0);
    EXPECT_FALSE(s);
    MItMeshVertex lNoIterator(lCamera, &s);
    EXPECT_FALSE(s);
    // An iterator that failed to attach counts as done at once, so a loop over it runs zero times.
    EXPECT_TRUE(lNoIterator.isDone());

    MObject lGrid = vesktest::MakeQuadGrid("g", 1, 1);
    MFnMesh lGridMesh(PathOf(lGrid));
    int lId = 0;
    // The grid has one polygon, so polygon index 1 is already out of range.
    EXPECT_EQ(lGridMesh.getPolygonUVid(1, 0, lId), MStatus::kInvalidParameter);
    MFloatArray u(1), v(2);
    // U and V are paired by position, so lengths 1 and 2 cannot match.
    EXPECT_EQ(lGridMesh.setUVs(u, v), MStatus::kInvalidParameter);
    // Ids already assigned lie past a shorter new array.
    MFloatArray u1(1), v1(1);
    EXPECT_EQ(lGridMesh.setUVs(u1, v1), MStatus::kInvalidParameter);
    MObjectArray lShaders;
    MIntArray lIndices;
    ASSERT_TRUE(lGridMesh.getConnectedShaders(0, lShaders, lIndices));
    EXPECT_EQ(lShaders.length(), 0u);
    // The index array has an entry per polygon even when no shader is connected; -1 stands for
    // none.
    ASSERT_EQ(lIndices.length(), 1u);
    EXPECT_EQ(lIndices[0], -1);
    // The first argument is the instance number, and this mesh has instance 0 alone.
    EXPECT_EQ(lGridMesh.getConnectedShaders(1, lShaders, lIndices), MStatus::kInvalidParameter);
}

TEST_F(MFnMeshTest, TransformAnswersForItsDirectShapesOnly) {
    MObject lGrid = vesktest::MakeQuadGrid("outer", 1, 1);
    MDagPath lPath = PathOf(lGrid);
    EXPECT_TRUE(lPath.hasFn(MFn::kMesh));
    EXPECT_TRUE(lPath.hasFn(MFn::kTransform));
    // A mesh one transform further down does not count.
    MFnDagNode lDag;
    MObject lGroup = lDag.create("transform", "group");
    // The chain is now group, then outer, then the mesh shape, which puts the mesh two levels
    // below group.
    MFnDagNode(lGroup).addChild(lGrid);
    MDagPath lGroupPath = PathOf(lGroup);
    EXPECT_FALSE(lGroupPath.hasFn(MFn::kMesh));
    EXPECT_FALSE(lGroupPath.hasFn(MFn::kInvalid));
    // Deleting the mesh drops its geometry.
    vesktest::Cmd("delete group");
    // The object handle outlives the node, so attaching to it after the delete must not bring the
    // old vertices back.
    MFnMesh lGone(lGrid);
    EXPECT_FALSE(lGone.numVertices() > 0);
}

}  // namespace

namespace {

MPlug PlugOf(const MObject& pNode, const char* pName) { return MFnDependencyNode(pNode).findPlug(pName); }

// A deformer between two meshes: the first input element takes the
// original's "outMesh", the first output feeds the final mesh's "inMesh".
TEST_F(MFnMeshTest, DeformersAnswerTheGeometryConnectedToThem) {
    MObject lGrid = vesktest::MakeQuadGrid("skinned", 1, 1);
    MFnMesh lFinal(PathOf(lGrid));
    MPointArray p(3);
    MIntArray lCounts(1, 3), lConnects(3, 0);
    lConnects[1] = 1;
    lConnects[2] = 2;
    MFnMesh lOrigFn;
    // This triangle goes under the same transform as the grid. lFinal was attached earlier, while
    // the grid's mesh was the only one there, so it still refers to the final mesh.
    lOrigFn.create(3, 1, p, lCounts, lConnects, lGrid);
    MObject lOrig = lOrigFn.object();
    MFnDependencyNode lDeformers;
    MObject lSkin = lDeformers.create("skinCluster", "skin");
    MObject lWrap = lDeformers.create("wrap", "wrapper");
    MObject lFacet = lDeformers.create("polySmoothFacet", "facet");
    ASSERT_FALSE(lSkin.isNull());
    ASSERT_FALSE(lFacet.isNull());
    EXPECT_TRUE(lSkin.hasFn(MFn::kGeometryFilter));
    EXPECT_TRUE(lWrap.hasFn(MFn::kWrapDeformer));
    EXPECT_TRUE(lFacet.hasFn(MFn::kSmoothFacet));
    // Starts at 0 so that reading the default of 1 shows the plug really delivered a value.
    int lDivisions = 0;
    ASSERT_TRUE(PlugOf(lFacet, "divisions").getValue(lDivisions));
    EXPECT_EQ(lDivisions, 1);

    // Nothing connected yet: no geometry, and the input plug has no value.
    MStatus s;
    MFnSkinCluster lSkinFn(lSkin, &s);
    ASSERT_TRUE(s);
    MObjectArray lIn;
    ASSERT_TRUE(lSkinFn.getInputGeometry(lIn));
    EXPECT_EQ(lIn.length(), 0u);
    // The input is an array of compounds; the first child of element 0 is the plug that takes the
    // geometry.
    MPlug lInput = PlugOf(lSkin, "input").elementByLogicalIndex(0).child(0);
    MObject lValue;
    EXPECT_FALSE(lInput.getValue(lValue));

    MDGModifier lModifier;
    // The modifier only queues these connections. They take effect at doIt, so the geometry
    // queries have to come after it.
    ASSERT_TRUE(lModifier.connect(PlugOf(lOrig, "outMesh"), lInput));
    ASSERT_TRUE(lModifier.connect(PlugOf(lSkin, "outputGeometry").elementByLogicalIndex(0), PlugOf(lFinal.object(), "inMesh")));
    ASSERT_TRUE(lModifier.doIt());
    ASSERT_TRUE(lSkinFn.getInputGeometry(lIn));
    ASSERT_EQ(lIn.length(), 1u);
    // The answer is the node at the other end of the connection, compared by identity and not by
    // its points.
    EXPECT_TRUE(lIn[0] == lOrig);
    MObjectArray lOut;
    ASSERT_TRUE(lSkinFn.getOutputGeometry(lOut));
    ASSERT_EQ(lOut.length(), 1u);
    EXPECT_TRUE(lOut[0] == lFinal.object());
    // A message plug's value is the node feeding it.
    ASSERT_TRUE(lInput.getValue(lValue));
    EXPECT_TRUE(lValue == lOrig);
    EXPECT_EQ(MFnMesh(lValue).numPolygons(), 1);

    // Function sets keep to their kinds.
    MFnSkinCluster lNotSkin(lWrap, &s);
    EXPECT_EQ(s, MStatus::kInvalidParameter);
    // The general filter set accepts a wrap because a wrap is a geometry filter; the smooth facet
    // node below is not one and is refused.
    MFnGeometryFilter lWrapFn(lWrap, &s);
    EXPECT_TRUE(s);
    EXPECT_FLOAT_EQ(lWrapFn.envelope(), 1.0f);
    EXPECT_TRUE(lWrapFn.setEnvelope(0.25f));
    EXPECT_FLOAT_EQ(lWrapFn.envelope(), 0.25f);
    // NaN is refused as an envelope.
    EXPECT_FALSE(lWrapFn.setEnvelope(std::nanf("")));
    MFnGeometryFilter lNotFilter(lFacet, &s);
    EXPECT_FALSE(s);
}

}  // namespace
