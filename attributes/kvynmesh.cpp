#include "attributes/kvynmesh.h"

namespace vynsdk_400 {

KVynMesh::KVynMesh(KVynSdkManager& pManager) : KVynGeometry(pManager) {}

KVynMesh::~KVynMesh() {}

KVynMesh& KVynMesh::operator=(KVynMesh& pSource) {
    KVynGeometry::operator=(pSource);
    return *this;
}

}  // namespace vynsdk_400
