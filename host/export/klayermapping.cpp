/*
 * Gathers the textures one shader uses, layer by layer, and counts their uses. AddData builds
 * parallel lists of keys, counts and texture nodes, joined by their position, and AddPolygonUse
 * raises the counts; the searches answer with positions in the key list.
 */
#include "host/export/klayermapping.h"

namespace vynsdk_400 {

KLayerMapping::KLayerMapping(int pPolygonCount, EMappingMode pAllUse, EMappingMode pPartUse, EMappingMode pMaterialMode)
    : mAllUseMode(pAllUse),
      mPartUseMode(pPartUse),
      mMaterialMode(pMaterialMode),
      mPolygonCount(pPolygonCount),
      mMaterialIndex(-1),
      mMaterialDefined(false),
      mHasData(false) {}

void KLayerMapping::AddData(int pLayer, int pTextureIndex, MObject const& pTextureObject) {
    mHasData = true;
    int32_t const lIndex = pTextureIndex >= 0 ? pTextureIndex : -1;
    // emplace adds nothing for a layer already known, so a layer enters mLayers once, in order of
    // first use.
    if (mLayerPositions.emplace(pLayer, static_cast<int32_t>(mLayers.size())).second) mLayers.push_back(pLayer);
    auto lFound = mKeyPositions.emplace(Pack(pLayer, lIndex), static_cast<int32_t>(mKeys.size()));
    if (!lFound.second) {
        // Two calls with layer 0 and texture 2 leave the count at 1, since the first only creates
        // the key at 0.
        ++mUseCounts[static_cast<size_t>(lFound.first->second)];
        return;
    }
    // Later keys on the same layer leave this entry alone, so it keeps the first.
    mFirstKeyOfLayer.emplace(pLayer, static_cast<int32_t>(mKeys.size()));
    mKeys.push_back(Key{pLayer, lIndex});
    mUseCounts.push_back(0);
    mTextureObjects.append(pTextureObject);
}

void KLayerMapping::AddPolygonUse() {
    for (int32_t& lCount : mUseCounts) ++lCount;
}

int KLayerMapping::KeyOfLayer(int pPosition) const {
    if (pPosition < 0 || pPosition >= GetLayerCount()) return -1;
    auto lIt = mFirstKeyOfLayer.find(mLayers[static_cast<size_t>(pPosition)]);
    return lIt == mFirstKeyOfLayer.end() ? -1 : lIt->second;
}

int KLayerMapping::FindTextureObject(MObject const& pTexture) const {
    if (pTexture.isNull()) return -1;
    for (unsigned i = 0; i < mTextureObjects.length(); ++i)
        if (mTextureObjects[i] == pTexture) return static_cast<int>(i);
    return -1;
}

bool KLayerMapping::HasTextureObject() const {
    for (unsigned i = 0; i < mTextureObjects.length(); ++i)
        if (!mTextureObjects[i].isNull()) return true;
    return false;
}

}  // namespace vynsdk_400
