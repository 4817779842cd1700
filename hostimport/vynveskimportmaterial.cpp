/*
 * Both material steps have empty bodies, so neither argument is changed.
 */
#include "hostimport/vynveskimport.h"

namespace vynsdk_400 {

void VynVeskImport::SetVertexColors(KVynNode*, MObject&) {}
void VynVeskImport::BuildMaterialInformation(KVynNode*) {}

}  // namespace vynsdk_400
