// Layer elements: how the values of one kind (normals, materials, textures
// ...) map onto a geometry and how each item is found. Plain data: readers
// fill the fields, writers read them.
#pragma once

#include <cstdint>

#include "attributes/kvyncolor.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynvector2.h"
#include "kernel/math/kvynvector4.h"

namespace vynsdk_400 {

class KVynMaterial;
class KVynTexture;

class KVynLayerElement {
public:
    // The six kinds and their slots in a layer; no other code is a kind.
    enum ELayerElementType : int32_t {
        kNormalsElement = 1,
        kMaterialsElement = 2,
        kTexturesElement = 3,
        kPolygonGroupsElement = 4,
        kUVsElement = 5,
        kVertexColorsElement = 6
    };
    // Onto what the items map.
    enum EMappingMode : int32_t {
        kNoMappingInformation = 0,
        kByVertice = 1,  // one per control point
        kByPolygonVertex = 2,
        kByPolygon = 3,
        kAllSame = 4
    };
    // How item k is found.
    enum EReferenceMode : int32_t { kDirect = 0, kIndex = 1, kIndexToDirect = 2 };

    // The words of the native file. A value outside the table gives the word
    // of value 0; a word outside it (or null) gives value 0. Exact case.
    static char const* MappingModeText(EMappingMode pMode);
    static EMappingMode MappingModeFromText(char const* pText);
    static char const* ReferenceModeText(EReferenceMode pMode);
    static EReferenceMode ReferenceModeFromText(char const* pText);

    KVynLayerElement() : mappingMode(kNoMappingInformation), referenceMode(kDirect) {}

    EMappingMode mappingMode;
    EReferenceMode referenceMode;
};

template <class T>
class KVynLayerElementTemplate : public KVynLayerElement {
public:
    // Sized to what they hold, grown geometrically: most elements of a scene
    // of small meshes hold a few entries.
    KVynLayerElementTemplate() : directArray(1), indexArray(1) {}

    KArrayTemplate<T> directArray;
    KArrayTemplate<int> indexArray;
};

// The element classes of the six kinds. Pointers are never owned: the
// manager owns materials and textures.
typedef KVynLayerElementTemplate<KVynVector4> KVynLayerElementNormal;
typedef KVynLayerElementTemplate<KVynMaterial*> KVynLayerElementMaterial;
typedef KVynLayerElementTemplate<int> KVynLayerElementPolygonGroup;
typedef KVynLayerElementTemplate<KVynVector2> KVynLayerElementUV;
// Colours are stored as given, without clamping.
typedef KVynLayerElementTemplate<KVynColor> KVynLayerElementVertexColor;

class KVynLayerElementTexture : public KVynLayerElementTemplate<KVynTexture*> {
public:
    enum EBlendMode : int32_t { kTranslucent = 0, kAdd = 1, kModulate = 2, kModulate2 = 3, kMaxBlend = 4 };

    // Same rules as the mapping and reference words.
    static char const* BlendModeText(EBlendMode pMode);
    static EBlendMode BlendModeFromText(char const* pText);

    KVynLayerElementTexture() : blendMode(kTranslucent), alpha(1.0) { referenceMode = kIndexToDirect; }

    EBlendMode blendMode;
    double alpha;
};

}  // namespace vynsdk_400
