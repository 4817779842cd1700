/*
 * Converts the mapping, reference and blend codes of layer elements to words and back. Each public
 * function passes its table to WordOf or ValueOf, where a word's position in the table is its enum
 * value. Nothing is stored, and neither direction reports bad input: both fall back to entry 0.
 */
#include "attributes/kvynlayerelement.h"

#include <cstring>

namespace vynsdk_400 {

namespace {

char const* const kMappingWords[] = {"NoMappingInformation", "ByVertice", "ByPolygonVertex", "ByPolygon", "AllSame"};
char const* const kReferenceWords[] = {"Direct", "Index", "IndexToDirect"};
char const* const kBlendWords[] = {"Translucent", "Add", "Modulate", "Modulate2", "MaxBlend"};

template <int N>
char const* WordOf(char const* const (&pWords)[N], int pValue) {
    // Mapping mode 3 gives "ByPolygon"; 9 or -1 gives "NoMappingInformation".
    return pValue >= 0 && pValue < N ? pWords[pValue] : pWords[0];
}

template <int N>
int ValueOf(char const* const (&pWords)[N], char const* pText) {
    if (!pText) return 0;
    for (int i = 0; i < N; ++i)
        if (std::strcmp(pWords[i], pText) == 0) return i;
    // A caller cannot tell an unknown word from entry 0: "bypolygon" and "NoMappingInformation"
    // both give 0.
    return 0;
}

}  // namespace

char const* KVynLayerElement::MappingModeText(EMappingMode pMode) { return WordOf(kMappingWords, pMode); }

KVynLayerElement::EMappingMode KVynLayerElement::MappingModeFromText(char const* pText) {
    return static_cast<EMappingMode>(ValueOf(kMappingWords, pText));
}

char const* KVynLayerElement::ReferenceModeText(EReferenceMode pMode) { return WordOf(kReferenceWords, pMode); }

KVynLayerElement::EReferenceMode KVynLayerElement::ReferenceModeFromText(char const* pText) {
    return static_cast<EReferenceMode>(ValueOf(kReferenceWords, pText));
}

char const* KVynLayerElementTexture::BlendModeText(EBlendMode pMode) { return WordOf(kBlendWords, pMode); }

KVynLayerElementTexture::EBlendMode KVynLayerElementTexture::BlendModeFromText(char const* pText) {
    return static_cast<EBlendMode>(ValueOf(kBlendWords, pText));
}

}  // namespace vynsdk_400
