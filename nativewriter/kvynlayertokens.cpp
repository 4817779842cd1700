#include "nativewriter/kvynlayertokens.h"

namespace vynsdk_400 {

// One table for reader and writers: the layer element's own.
char const* GetMappingModeToken(KVynLayerElement::EMappingMode pMode) {
    return KVynLayerElement::MappingModeText(pMode);
}

char const* GetReferenceModeToken(KVynLayerElement::EReferenceMode pMode) {
    return KVynLayerElement::ReferenceModeText(pMode);
}

char const* GetBlendModeToken(KVynLayerElementTexture::EBlendMode pMode) {
    return KVynLayerElementTexture::BlendModeText(pMode);
}

}  // namespace vynsdk_400
