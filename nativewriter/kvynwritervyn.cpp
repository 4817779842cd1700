#include "nativewriter/kvynwritervyn.h"

namespace vynsdk_400 {

KVynWriterVyn::KVynWriterVyn(KVynSdkManager& pManager, KVynExporter& pExporter)
    : KVynWriterVynCommon(pManager, pExporter, kLayout5) {}

}  // namespace vynsdk_400
