// Deformers, skin links and shapes.
#include "nativewriter/kvynwritervyncommon.h"

namespace vynsdk_400 {

bool KVynWriterVynCommon::WriteDeformers(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteKVynDeformer(KVynDeformer&) { return true; }
bool KVynWriterVynCommon::WriteKVynLink(KVynLink&) { return true; }
bool KVynWriterVynCommon::WriteKVynShape(KVynShape&, KString, KVynGeometry&) { return true; }
void KVynWriterVynCommon::FindShapeValidIndices(KArrayTemplate<KVynVector4>&, KArrayTemplate<KVynVector4>&,
                                                KArrayTemplate<int>&) {}

}  // namespace vynsdk_400
