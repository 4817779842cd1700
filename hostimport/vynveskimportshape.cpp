/*
 * Shape animation import does nothing and leaves its node as it was.
 */
#include "hostimport/vynveskimport.h"

namespace vynsdk_400 {

void VynVeskImport::ImportShapeAnimation(VynVeskNode&) {}

}  // namespace vynsdk_400
