/*
 * Adding user properties does nothing; transform and node both stay unchanged.
 */
#include "hostimport/vynveskimport.h"

namespace vynsdk_400 {

void VynVeskImport::AddUserProperties(MFnTransform&, VynVeskNode*) {}

}  // namespace vynsdk_400
