// Meshes as an import finishes them: polygons too small for a face, normals
// per face vertex and per vertex, UV set renaming, and what is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vesk/mfnmesh.h"
#include "vesk/mitmeshpolygon.h"
#include "vesk/mselectionlist.h"
#include "vesktest.h"
#include "vesktestscene.h"

namespace {

class MFnMeshCreateTest : public vesktest::VeskTest {};

MDagPath PathOfMfnmeshcreate(const MObject& pNode) {
    MDagPath p;
    MDagPath::getAPathTo(pNode, p);
    return p;
}

// The normal the face vertex (polygon, vertex) answers.
MFloatVector NormalAt(const MDagPath& pPath, int pPolygon, int pVertex) {
    MFnMesh lMesh(pPath);
    MFloatVectorArray lTable;
    lMesh.getNormals(lTable);
    MItMeshPolygon lPolygons(pPath);
    for (int i = 0; i < pPolygon; ++i) lPolygons.next();
    return lTable[static_cast<unsigned>(lPolygons.normalIndex(pVertex))];
}

TEST_F(MFnMeshCreateTest, PolygonsOfOneOrTwoVerticesMakeNoFace) {
    MPointArray p(5);
    int const kCounts[] = {3, 2, 1, 3};
    int const kConnects[] = {0, 1, 2, 2, 3, 4, 2, 3, 4};
    MIntArray lCounts(kCounts, 4), lConnects(kConnects, 9);
    MStatus s;
    MFnMesh lMesh;
    lMesh.create(5, 4, p, lCounts, lConnects, MObject::kNullObj, &s);
    ASSERT_TRUE(s);
    EXPECT_EQ(lMesh.numPolygons(), 2);
    EXPECT_EQ(lMesh.numFaceVertices(), 6);
    MIntArray lVertices;
    lMesh.getPolygonVertices(1, lVertices);
    EXPECT_EQ(lVertices[0], 2);
    EXPECT_EQ(lVertices[2], 4);
    // A polygon without vertices is still refused.
    lCounts[2] = 0;
    lCounts[3] = 4;
    lMesh.create(5, 4, p, lCounts, lConnects, MObject::kNullObj, &s);
    EXPECT_EQ(s, MStatus::kInvalidParameter);
}

TEST_F(MFnMeshCreateTest, NormalsPerFaceVertexAndPerVertex) {
    MObject lGrid = vesktest::MakeQuadGrid("grid", 2, 1, false);
    MDagPath lPath = PathOfMfnmeshcreate(lGrid);
    MFnMesh lMesh(lPath);
    MIntArray lPolygon;
    lMesh.getPolygonVertices(1, lPolygon);

    // One face vertex of polygon 1.
    MVectorArray lOne(1, MVector(1, 0, 0));
    MIntArray lFaces(1, 1), lVertices(1, lPolygon[2]);
    ASSERT_TRUE(lMesh.setFaceVertexNormals(lOne, lFaces, lVertices));
    EXPECT_FLOAT_EQ(NormalAt(lPath, 1, 2).x, 1.0f);
    EXPECT_FLOAT_EQ(NormalAt(lPath, 1, 1).y, 1.0f);  // the others keep the face normal

    // A vertex shared by both polygons: every face vertex on it.
    MIntArray lShared;
    lMesh.getPolygonVertices(0, lShared);
    int lCommon = -1;
    for (unsigned i = 0; i < lShared.length(); ++i)
        for (unsigned j = 0; j < lPolygon.length(); ++j)
            if (lShared[i] == lPolygon[j]) lCommon = lShared[i];
    ASSERT_GE(lCommon, 0);
    MVectorArray lZ(1, MVector(0, 0, 1));
    ASSERT_TRUE(lMesh.setVertexNormals(lZ, MIntArray(1, lCommon)));
    for (int f = 0; f < 2; ++f) {
        MIntArray v;
        lMesh.getPolygonVertices(f, v);
        for (unsigned k = 0; k < v.length(); ++k) {
            if (v[k] != lCommon) continue;
            EXPECT_FLOAT_EQ(NormalAt(lPath, f, static_cast<int>(k)).z, 1.0f);
        }
    }

    // Refused, nothing changed: a vertex off the polygon, indices out of
    // range, lists of different lengths, a normal that is no number.
    int const lNormals = lMesh.numNormals();
    double const kNan = std::numeric_limits<double>::quiet_NaN();
    struct Refused {
        MStatus status;
    };
    Refused const kRefused[] = {
        {lMesh.setFaceVertexNormals(lOne, MIntArray(1, 0), MIntArray(1, 99))},
        {lMesh.setFaceVertexNormals(lOne, MIntArray(1, 2), lVertices)},
        {lMesh.setFaceVertexNormals(lOne, MIntArray(2, 1), lVertices)},
        {lMesh.setFaceVertexNormals(MVectorArray(1, MVector(kNan, 0, 0)), lFaces, lVertices)},
        {lMesh.setVertexNormals(lZ, MIntArray(1, 6))},
        {lMesh.setVertexNormals(lZ, MIntArray(1, -1))},
        {lMesh.setVertexNormals(lZ, MIntArray())},
    };
    for (Refused const& r : kRefused) EXPECT_EQ(r.status, MStatus::kInvalidParameter);
    EXPECT_EQ(lMesh.numNormals(), lNormals);
}

TEST_F(MFnMeshCreateTest, RenameUvSet) {
    MObject lGrid = vesktest::MakeQuadGrid("grid", 1, 1, true, true);
    MFnMesh lMesh(PathOfMfnmeshcreate(lGrid));
    ASSERT_TRUE(lMesh.renameUVSet("map1", "uvSet1"));
    MStringArray lNames;
    lMesh.getUVSetNames(lNames);
    ASSERT_EQ(lNames.length(), 2u);
    EXPECT_EQ(lNames[0], "uvSet1");
    MString lSet("uvSet1");
    EXPECT_EQ(lMesh.numUVs(&lSet), 4);  // the UVs went with the name
    EXPECT_EQ(lMesh.renameUVSet("map1", "other"), MStatus::kInvalidParameter);  // gone
    EXPECT_EQ(lMesh.renameUVSet("uvSet1", "uvSet"), MStatus::kInvalidParameter);  // taken
    EXPECT_EQ(lMesh.renameUVSet("uvSet1", ""), MStatus::kInvalidParameter);
    ASSERT_TRUE(lMesh.renameUVSet("uvSet1", "a;b"));  // the name rule
    lMesh.getUVSetNames(lNames);
    EXPECT_EQ(lNames[0], "a_b");
    EXPECT_TRUE(lMesh.updateSurface());
}

}  // namespace
