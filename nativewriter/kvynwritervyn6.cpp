/*
 * Fixes the common writer to the version-6 layout through kLayout6.
 */
#include "nativewriter/kvynwritervyn6.h"

namespace vynsdk_400 {

KVynWriterVyn6::KVynWriterVyn6(KVynSdkManager& pManager, KVynWriterFront& pFront)
    : KVynWriterVynCommon(pManager, pFront, kLayout6) {}

}  // namespace vynsdk_400
