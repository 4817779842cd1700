// Iterator over the vertices of a mesh, in index order.
#pragma once

#include <memory>
#include <vector>

#include "vesk/mdagpath.h"
#include "vesk/mspace.h"
#include "vesk/mvector.h"

class MItMeshVertex {
public:
    MItMeshVertex(const MDagPath& pPath, MStatus* pStatus = nullptr);
    MItMeshVertex(const MObject& pMesh, MStatus* pStatus = nullptr);
    bool isDone(MStatus* pStatus = nullptr) const;
    MStatus next();
    MStatus reset();
    int index(MStatus* pStatus = nullptr) const;
    int count(MStatus* pStatus = nullptr) const;
    MPoint position(MSpace::Space pSpace = MSpace::kObject, MStatus* pStatus = nullptr) const;
    // The distinct normals the vertex's face vertices use, in first-use order.
    MStatus getNormals(MVectorArray& pNormals, MSpace::Space pSpace = MSpace::kObject) const;
    MStatus getConnectedFaces(MIntArray& pFaces) const;

private:
    bool Setup(uint32_t pNode, MStatus* pStatus);
    uint32_t mNode = 0;
    int mIndex = 0, mCount = 0;
    // Face vertices around each vertex: offsets into a flat list.
    std::shared_ptr<std::vector<int64_t>> mFirst;
    std::shared_ptr<std::vector<int64_t>> mFaceVertices;
};
