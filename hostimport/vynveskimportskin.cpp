/*
 * Building cluster information is a no-op that ignores the node given.
 */
#include "hostimport/vynveskimport.h"

namespace vynsdk_400 {

void VynVeskImport::BuildClusterInformation(KVynNode*) {}

}  // namespace vynsdk_400
