#include "nativewriter/kvynwritervyn6.h"

namespace vynsdk_400 {

KVynWriterVyn6::KVynWriterVyn6(KVynSdkManager& pManager, KVynExporter& pExporter)
    : KVynWriterVynCommon(pManager, pExporter, kLayout6) {}

}  // namespace vynsdk_400
