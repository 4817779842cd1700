/*
 * Animation import is a no-op: the node passed in is ignored.
 */
#include "hostimport/vynveskimport.h"

namespace vynsdk_400 {

void VynVeskImport::ImportAnimation(KVynNode*) {}

}  // namespace vynsdk_400
