/*
 * Camera and light creation both return at once, leaving the node untouched.
 */
#include "hostimport/vynveskimport.h"

namespace vynsdk_400 {

void VynVeskImport::CreateCameraGeometry(VynVeskNode*) {}
void VynVeskImport::CreateLightGeometry(VynVeskNode*) {}

}  // namespace vynsdk_400
