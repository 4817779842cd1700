// Textures and materials, and the version-5 geometry layers.
#include "nativewriter/kvynwritervyncommon.h"

namespace vynsdk_400 {

bool KVynWriterVynCommon::WriteKVynGeometryLayer(KVynGeometry&) { return true; }
bool KVynWriterVynCommon::WriteKVynGeometryTextureLayer(KVynGeometry&, int) { return true; }
bool KVynWriterVynCommon::WriteTextures(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteMaterials(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteKVynTexture(KVynTexture&) { return true; }
bool KVynWriterVynCommon::WriteKVynMaterial(KVynMaterial&) { return true; }

}  // namespace vynsdk_400
