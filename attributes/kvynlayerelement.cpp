#include "attributes/kvynlayerelement.h"

namespace vynsdk_400 {

char const* KVynLayerElement::MappingModeText(EMappingMode pMode) {
    static char const* const kTexts[] = {"NoMappingInformation", "ByVertice", "ByPolygonVertex", "ByPolygon",
                                         "AllSame"};
    return pMode >= 0 && pMode <= eAllSame ? kTexts[pMode] : nullptr;
}

char const* KVynLayerElement::ReferenceModeText(EReferenceMode pMode) {
    static char const* const kTexts[] = {"Direct", "Index", "IndexToDirect"};
    return pMode >= 0 && pMode <= eIndexToDirect ? kTexts[pMode] : nullptr;
}

}  // namespace vynsdk_400
