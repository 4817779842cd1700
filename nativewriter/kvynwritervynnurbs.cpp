// NURBS and patch writers.
#include "nativewriter/kvynwritervyncommon.h"

namespace vynsdk_400 {

bool KVynWriterVynCommon::WriteKVynNurb(KVynNurb&) { return true; }
bool KVynWriterVynCommon::WriteKVynPatch(KVynPatch&) { return true; }
bool KVynWriterVynCommon::WriteKVynPatchType(KVynPatch&, int) { return true; }

}  // namespace vynsdk_400
