// Mesh writer and the geometry base.
#include "nativewriter/kvynwritervyncommon.h"

namespace vynsdk_400 {

bool KVynWriterVynCommon::WriteKVynGeometry(KVynGeometry&) { return true; }
bool KVynWriterVynCommon::WriteKVynMesh(KVynMesh&) { return true; }
bool KVynWriterVynCommon::WriteKVynMeshVertices(KVynMesh&) { return true; }
bool KVynWriterVynCommon::WriteKVynMeshNormals(KVynMesh&) { return true; }
bool KVynWriterVynCommon::WriteKVynMeshMaterial(KVynMesh&) { return true; }
bool KVynWriterVynCommon::WriteKVynMeshTexture(KVynMesh&) { return true; }
bool KVynWriterVynCommon::WriteKVynMeshPolyVertexIndex(KVynMesh&) { return true; }
bool KVynWriterVynCommon::WriteKVynMeshPolyGroupIndex(KVynMesh&) { return true; }
bool KVynWriterVynCommon::WriteKVynMeshGeometryUVInfo(KVynMesh&) { return true; }
bool KVynWriterVynCommon::WriteKVynMeshVertexColors(KVynMesh&) { return true; }

}  // namespace vynsdk_400
