// The words the version-6 layout stores for the layer-element
// enumerations. A value outside the table gives the table's first word.
#pragma once

#include "attributes/kvynlayerelement.h"

namespace vynsdk_400 {

char const* GetMappingModeToken(KVynLayerElement::EMappingMode pMode);
char const* GetReferenceModeToken(KVynLayerElement::EReferenceMode pMode);
char const* GetBlendModeToken(KVynLayerElementTexture::EBlendMode pMode);

}  // namespace vynsdk_400
