// Layer elements: how the values of one kind (normals, materials, textures
// ...) map onto a geometry and how each item is found. Plain data: readers
// fill the fields, writers read them.
#pragma once

#include <cstdint>

#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynvector4.h"

namespace vynsdk_400 {

class KVynMaterial;
class KVynTexture;

class KVynLayerElement {
public:
    enum ELayerElementType : int32_t {
        eUndefined = 0,
        eNormal = 1,
        eMaterial = 2,
        eTexture = 3,
        ePolygonGroup = 4,
        eUV = 5,
        eVertexColor = 6,
        eLast
    };
    enum EMappingMode : int32_t {
        eNone = 0,  // "NoMappingInformation"
        eByControlPoint = 1,  // "ByVertice"
        eByPolygonVertex = 2,
        eByPolygon = 3,
        eAllSame = 4
    };
    enum EReferenceMode : int32_t { eDirect = 0, eIndex = 1, eIndexToDirect = 2 };

    // The words of the native file; null for a value outside the table.
    static char const* MappingModeText(EMappingMode pMode);
    static char const* ReferenceModeText(EReferenceMode pMode);

    KVynLayerElement() : mappingMode(eNone), referenceMode(eDirect) {}

    EMappingMode mappingMode;
    EReferenceMode referenceMode;
};

template <class T>
class KVynLayerElementTemplate : public KVynLayerElement {
public:
    KArrayTemplate<T> directArray;
    KArrayTemplate<int> indexArray;
};

class KVynLayerElementNormal : public KVynLayerElementTemplate<KVynVector4> {};

// Pointers are not owned: the manager owns materials.
class KVynLayerElementMaterial : public KVynLayerElementTemplate<KVynMaterial*> {};

class KVynLayerElementTexture : public KVynLayerElementTemplate<KVynTexture*> {
public:
    enum EBlendMode : int32_t { eTranslucent = 0, eAdd = 1, eModulate = 2, eModulate2 = 3 };

    KVynLayerElementTexture() : blendMode(eTranslucent), alpha(1.0) { referenceMode = eIndexToDirect; }

    EBlendMode blendMode;
    double alpha;
};

}  // namespace vynsdk_400
