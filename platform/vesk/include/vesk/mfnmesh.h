// Function set of polygon meshes. A mesh keeps points, polygons (counts and
// vertex lists), a normal table with a normal per face vertex, UV sets (the
// first named "map1"), face-vertex colours and, per instance, the shading
// group of every polygon. Attached through a transform's path it answers
// for the transform's first mesh shape.
#pragma once

#include "vesk/marrays.h"
#include "vesk/mfndagnode.h"
#include "vesk/mspace.h"
#include "vesk/mstring.h"
#include "vesk/mvector.h"

class MFnMesh : public MFnDagNode {
public:
    MFnMesh() = default;
    MFnMesh(const MObject& pObject, MStatus* pStatus = nullptr);
    MFnMesh(const MDagPath& pPath, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kMesh; }

    // A mesh shape under the parent transform (a new transform when null);
    // answers the transform when one was made, else the shape. Counts must
    // add up to the connects' length and every vertex index be in range;
    // polygons of one or two vertices make no face and are left out.
    MObject create(int pNumVertices, int pNumPolygons, const MPointArray& pPoints, const MIntArray& pCounts, const MIntArray& pConnects,
                   const MObject& pParent = MObject::kNullObj, MStatus* pStatus = nullptr);

    // A new mesh shape holding a copy of the source mesh (a shape, or a
    // transform standing for its first mesh) under the parent transform (a
    // new transform when null): points, polygons, normals, UV sets and
    // colours, no set membership. Answers as create does.
    MObject copy(const MObject& pSource, const MObject& pParent = MObject::kNullObj, MStatus* pStatus = nullptr);

    int numVertices(MStatus* pStatus = nullptr) const;
    int numPolygons(MStatus* pStatus = nullptr) const;
    int numFaceVertices(MStatus* pStatus = nullptr) const;
    int numNormals(MStatus* pStatus = nullptr) const;
    int polygonVertexCount(int pPolygon, MStatus* pStatus = nullptr) const;
    MStatus getPolygonVertices(int pPolygon, MIntArray& pVertices) const;
    MStatus getPoint(int pVertex, MPoint& pPoint, MSpace::Space pSpace = MSpace::kObject) const;
    MStatus getPoints(MPointArray& pPoints, MSpace::Space pSpace = MSpace::kObject) const;
    MStatus setPoint(int pVertex, const MPoint& pPoint, MSpace::Space pSpace = MSpace::kObject);
    // Every point at once: one finite point per vertex, object space.
    MStatus setPoints(const MPointArray& pPoints, MSpace::Space pSpace = MSpace::kObject);
    MStatus getNormals(MFloatVectorArray& pNormals, MSpace::Space pSpace = MSpace::kObject) const;
    // The average of the normals of the polygons around the vertex, unit length.
    MStatus getVertexNormal(int pVertex, MVector& pNormal, MSpace::Space pSpace = MSpace::kObject) const;
    // Replaces the normal table; pIds gives the normal of every face vertex.
    MStatus setNormalTable(const MFloatVectorArray& pNormals, const MIntArray& pIds);
    // Entry i: the face vertex of polygon pFaces[i] on vertex pVertices[i]
    // takes pNormals[i]. Nothing changes when an entry names no face vertex.
    MStatus setFaceVertexNormals(const MVectorArray& pNormals, const MIntArray& pFaces, const MIntArray& pVertices,
                                 MSpace::Space pSpace = MSpace::kObject);
    // Every face vertex on vertex pVertices[i] takes pNormals[i].
    MStatus setVertexNormals(const MVectorArray& pNormals, const MIntArray& pVertices, MSpace::Space pSpace = MSpace::kObject);
    // Nothing to bring up to date in this host: answers success on a mesh.
    MStatus updateSurface();

    // UV sets; a null or empty set name means the current set ("map1").
    MStatus getUVSetNames(MStringArray& pNames) const;
    MString createUVSet(const MString& pName, MStatus* pStatus = nullptr);
    // Fails when the old name is no set of the mesh or the new one is taken.
    MStatus renameUVSet(const MString& pOldName, const MString& pNewName, MFnMesh* pUnused = nullptr);
    int numUVs(const MString* pSet = nullptr, MStatus* pStatus = nullptr) const;
    MStatus getUVs(MFloatArray& pU, MFloatArray& pV, const MString* pSet = nullptr) const;
    MStatus setUVs(const MFloatArray& pU, const MFloatArray& pV, const MString* pSet = nullptr);
    // One UV id per face vertex, in polygon order (-1: none).
    MStatus assignUVs(const MIntArray& pCounts, const MIntArray& pIds, const MString* pSet = nullptr);
    // A face vertex without a UV answers -1 with success.
    MStatus getPolygonUVid(int pPolygon, int pVertex, int& pId, const MString* pSet = nullptr) const;
    // File textures whose "uvCoord" takes its UVs from this set: none in this host.
    MStatus getAssociatedUVSetTextures(const MString& pSet, MObjectArray& pTextures) const;

    // Face-vertex colours: unset ones answer (-1, -1, -1, -1).
    MStatus getFaceVertexColors(MColorArray& pColors) const;
    MStatus getFaceVertexColorIndex(int pPolygon, int pVertex, int& pIndex) const;
    MStatus setColors(const MColorArray& pColors);
    // One colour index per face vertex, in polygon order (-1: none).
    MStatus assignColors(const MIntArray& pIds);

    // The shading groups of an instance and, per polygon, an index into
    // them (-1: none).
    MStatus getConnectedShaders(unsigned pInstance, MObjectArray& pShaders, MIntArray& pIndices) const;
};
