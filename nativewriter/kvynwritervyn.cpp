/*
 * Fixes the common writer to the version-5 layout through kLayout5.
 */
#include "nativewriter/kvynwritervyn.h"

namespace vynsdk_400 {

KVynWriterVyn::KVynWriterVyn(KVynSdkManager& pManager, KVynWriterFront& pFront)
    : KVynWriterVynCommon(pManager, pFront, kLayout5) {}

}  // namespace vynsdk_400
