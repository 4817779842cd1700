// Layer elements: the mapping, reference and blend words both ways, and the
// modes a new element starts with.
#include <gtest/gtest.h>

#include "attributes/kvynlayerelement.h"

using namespace vynsdk_400;

namespace {

typedef KVynLayerElement E;
typedef KVynLayerElementTexture T;

// Each table position doubles as the enum value, so one loop checks both directions: entry 2 of
// kMapping must be written for value 2 and must read back as 2. A new mode needs its word at the
// matching position and a larger loop bound.
TEST(LayerElementWords, EveryValueAndWordBothWays) {
    char const* const kMapping[] = {"NoMappingInformation", "ByVertice", "ByPolygonVertex", "ByPolygon", "AllSame"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(E::MappingModeText(static_cast<E::EMappingMode>(i)), kMapping[i]);
        EXPECT_EQ(E::MappingModeFromText(kMapping[i]), i);
    }
    char const* const kReference[] = {"Direct", "Index", "IndexToDirect"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(E::ReferenceModeText(static_cast<E::EReferenceMode>(i)), kReference[i]);
        EXPECT_EQ(E::ReferenceModeFromText(kReference[i]), i);
    }
    char const* const kBlend[] = {"Translucent", "Add", "Modulate", "Modulate2", "MaxBlend"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(T::BlendModeText(static_cast<T::EBlendMode>(i)), kBlend[i]);
        EXPECT_EQ(T::BlendModeFromText(kBlend[i]), i);
    }
    // The loops take their numbers from i and would still pass if the enumerators were renumbered,
    // so these lines tie a named constant of each enum to its position in the table.
    EXPECT_EQ(E::kByVertice, 1);
    EXPECT_EQ(E::kIndexToDirect, 2);
    EXPECT_EQ(T::kMaxBlend, 4);
}

TEST(LayerElementWords, UnknownWordsReadAsZero) {
    // Near misses: wrong case, a trailing space, an empty word and a partial word. The match is
    // exact, so each falls back to the enumerator with value 0.
    char const* const kUnknown[] = {"byvertice", "BYVERTICE", "ByVertice ", "", "Vertex", "indextodirect", "add"};
    for (char const* lWord : kUnknown) {
        EXPECT_EQ(E::MappingModeFromText(lWord), E::kNoMappingInformation) << lWord;
        EXPECT_EQ(E::ReferenceModeFromText(lWord), E::kDirect) << lWord;
        EXPECT_EQ(T::BlendModeFromText(lWord), T::kTranslucent) << lWord;
    }
    EXPECT_EQ(E::MappingModeFromText(nullptr), E::kNoMappingInformation);
    EXPECT_EQ(E::ReferenceModeFromText(nullptr), E::kDirect);
    EXPECT_EQ(T::BlendModeFromText(nullptr), T::kTranslucent);
}

TEST(LayerElementWords, ValuesOutsideWriteTheWordOfZero) {
    // 5 is the first value past the five mapping and blend words. The smallest int is written as a
    // difference because 2147483648 does not fit a 32-bit int.
    int const kOutside[] = {-1, 5, 7, 1000, -2147483647 - 1};
    for (int lValue : kOutside) {
        EXPECT_STREQ(E::MappingModeText(static_cast<E::EMappingMode>(lValue)), "NoMappingInformation") << lValue;
        EXPECT_STREQ(T::BlendModeText(static_cast<T::EBlendMode>(lValue)), "Translucent") << lValue;
    }
    // Only three reference words exist, so 3 is already outside here although it is a valid
    // mapping and blend value.
    EXPECT_STREQ(E::ReferenceModeText(static_cast<E::EReferenceMode>(3)), "Direct");
    EXPECT_STREQ(E::ReferenceModeText(static_cast<E::EReferenceMode>(-1)), "Direct");
}

TEST(LayerElements, NewElementModes) {
    KVynLayerElementTexture lTexture;
    EXPECT_EQ(lTexture.mappingMode, E::kNoMappingInformation);
    // Texture elements start with IndexToDirect, unlike the five element types checked further
    // down, which start with Direct.
    EXPECT_EQ(lTexture.referenceMode, E::kIndexToDirect);
    EXPECT_EQ(lTexture.blendMode, T::kTranslucent);
    EXPECT_EQ(lTexture.alpha, 1.0);
    EXPECT_EQ(lTexture.directArray.GetCount(), 0);
    EXPECT_EQ(lTexture.indexArray.GetCount(), 0);

    KVynLayerElementNormal lNormals;
    KVynLayerElementMaterial lMaterials;
    KVynLayerElementPolygonGroup lGroups;
    KVynLayerElementUV lUVs;
    KVynLayerElementVertexColor lColors;
    KVynLayerElement* const kOthers[] = {&lNormals, &lMaterials, &lGroups, &lUVs, &lColors};
    for (KVynLayerElement* lElement : kOthers) {
        EXPECT_EQ(lElement->mappingMode, E::kNoMappingInformation);
        EXPECT_EQ(lElement->referenceMode, E::kDirect);
    }
    EXPECT_EQ(lNormals.directArray.GetCount() + lNormals.indexArray.GetCount(), 0);
}

}  // namespace
