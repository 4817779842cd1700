// Iterator over the polygons of a mesh, in index order.
#pragma once

#include "vesk/marrays.h"
#include "vesk/mdagpath.h"
#include "vesk/mstring.h"

class MItMeshPolygon {
public:
    MItMeshPolygon(const MDagPath& pPath, MStatus* pStatus = nullptr);
    MItMeshPolygon(const MObject& pMesh, MStatus* pStatus = nullptr);
    bool isDone(MStatus* pStatus = nullptr) const;
    MStatus next();
    MStatus reset();
    int index(MStatus* pStatus = nullptr) const;
    int count(MStatus* pStatus = nullptr) const;
    unsigned polygonVertexCount(MStatus* pStatus = nullptr) const;
    // Vertex, normal and UV of the polygon's j-th face vertex; past the
    // polygon or the iteration they fail with kInvalidParameter and answer -1.
    int vertexIndex(int pVertex, MStatus* pStatus = nullptr) const;
    int normalIndex(int pVertex, MStatus* pStatus = nullptr) const;
    MStatus getUVIndex(int pVertex, int& pId, const MString* pSet = nullptr) const;
    MStatus getVertices(MIntArray& pVertices) const;

private:
    bool Setup(uint32_t pNode, MStatus* pStatus);
    uint32_t mNode = 0;
    int mIndex = 0, mCount = 0;
};
