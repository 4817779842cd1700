// Layer elements and layers (version 6).
#include "nativewriter/kvynwritervyncommon.h"

namespace vynsdk_400 {

bool KVynWriterVynCommon::WriteKVynLayerElementNormals(KVynLayerContainer&, KSet&) { return true; }
bool KVynWriterVynCommon::WriteKVynLayerElementMaterials(KVynLayerContainer&, KSet&) { return true; }
bool KVynWriterVynCommon::WriteKVynLayerElementTextures(KVynLayerContainer&, KSet&) { return true; }
bool KVynWriterVynCommon::WriteKVynLayerElementPolygonGroups(KVynLayerContainer&, KSet&) { return true; }
bool KVynWriterVynCommon::WriteKVynLayerElementVertexColors(KVynLayerContainer&, KSet&) { return true; }
bool KVynWriterVynCommon::WriteKVynLayerElementUVs(KVynLayerContainer&, KSet&) { return true; }
bool KVynWriterVynCommon::WriteKVynLayers(KVynLayerContainer&, KSet&) { return true; }
int KVynWriterVynCommon::MapLayeredMaterialIndexToConnectionIndex(KObject*, void*, int) { return -1; }
int KVynWriterVynCommon::MapLayeredTextureIndexToConnectionIndex(KObject*, void*, int) { return -1; }

}  // namespace vynsdk_400
