// KLayerMapping: for one shader of a geometry, which textures go to which
// layer, how often each is used, and the shader's material index. The mesh
// export keeps one per shader; the other surface kinds one per node.
//
// A texture use is keyed by the pair (layer, texture index in that layer's
// list), so any number of textures per layer and any layer number can be
// told apart; texture index -1 records "no texture".
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "attributes/kvynlayerelement.h"
#include "vesk/mobject.h"

namespace vynsdk_400 {

class KLayerMapping {
public:
    typedef KVynLayerElement::EMappingMode EMappingMode;

    struct Key {
        int32_t mLayer;
        int32_t mTextureIndex;  // -1: no texture
    };

    KLayerMapping(int pPolygonCount, EMappingMode pAllUse, EMappingMode pPartUse, EMappingMode pMaterialMode);

    // Records one use: the layer joins the layer list when new; a new key
    // is appended with use count 0 and its texture node, a known key's use
    // count goes up by one. A negative texture index counts as -1.
    void AddData(int pLayer, int pTextureIndex, MObject const& pTextureObject);
    // One more polygon uses the shader: every key's use count goes up.
    void AddPolygonUse();

    bool HasData() const { return mHasData; }
    int GetLayerCount() const { return static_cast<int>(mLayers.size()); }
    int GetLayer(int pPosition) const { return mLayers[static_cast<size_t>(pPosition)]; }
    int GetKeyCount() const { return static_cast<int>(mKeys.size()); }
    Key const& GetKey(int pPosition) const { return mKeys[static_cast<size_t>(pPosition)]; }
    int GetUseCount(int pPosition) const { return mUseCounts[static_cast<size_t>(pPosition)]; }
    MObject const& GetTextureObject(int pPosition) const { return mTextureObjects[static_cast<unsigned>(pPosition)]; }
    // Position in the key list of the first key on the layer at layer-list
    // position pPosition; -1 when out of range.
    int KeyOfLayer(int pPosition) const;
    // Position of the texture node in the key list, -1 when absent.
    int FindTextureObject(MObject const& pTexture) const;
    // Whether any key has a texture node.
    bool HasTextureObject() const;

    EMappingMode mAllUseMode;
    EMappingMode mPartUseMode;
    EMappingMode mMaterialMode;
    int32_t mPolygonCount;
    MObject mShader;
    // -1 until the shader's material is defined for the geometry.
    int32_t mMaterialIndex;
    // Set once the definition was tried, so a failure is not tried again
    // for every polygon.
    bool mMaterialDefined;

private:
    static uint64_t Pack(int32_t pLayer, int32_t pIndex) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(pLayer)) << 32) | static_cast<uint32_t>(pIndex);
    }

    bool mHasData;
    std::vector<int32_t> mLayers;
    std::vector<Key> mKeys;
    std::vector<int32_t> mUseCounts;
    MObjectArray mTextureObjects;
    // Position of each key and of each layer, so that recording stays
    // linear however many textures a layer holds.
    std::unordered_map<uint64_t, int32_t> mKeyPositions;
    std::unordered_map<int32_t, int32_t> mLayerPositions;
    std::unordered_map<int32_t, int32_t> mFirstKeyOfLayer;
};

}  // namespace vynsdk_400
