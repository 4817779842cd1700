// The animated-channel records of the version-5 writer: which channels of a
// texture or a material some take animates. FindAnimatedChannels fills the
// writer's texture and material channel tables (object -> record) before
// the models are written, ClearAnimatedChannels frees them after the
// takes; the version-6 writer leaves both tables empty, so a look-up there
// finds nothing.
#pragma once

#include <cstdint>

#include "kernel/containers/kset.h"

namespace vynsdk_400 {

class KVynTexture;
class KVynMaterial;

struct KVynTextureChannels {
    bool mTranslation = false;
    bool mRotation = false;
    bool mScaling = false;
    bool mAlpha = false;
    bool Any() const { return mTranslation || mRotation || mScaling || mAlpha; }
};

struct KVynMaterialChannels {
    bool mAmbient = false;
    bool mDiffuse = false;
    bool mSpecular = false;
    bool mEmissive = false;
    bool mOpacity = false;
    bool mShininess = false;
    bool mReflectivity = false;
    bool Any() const {
        return mAmbient || mDiffuse || mSpecular || mEmissive || mOpacity || mShininess || mReflectivity;
    }
};

// The object's record in its table; null when it has none.
inline KVynTextureChannels const* KVynFindTextureChannels(KSet const& pTable, KVynTexture const* pTexture) {
    return reinterpret_cast<KVynTextureChannels const*>(pTable.Get(reinterpret_cast<uintptr_t>(pTexture)));
}

inline KVynMaterialChannels const* KVynFindMaterialChannels(KSet const& pTable, KVynMaterial const* pMaterial) {
    return reinterpret_cast<KVynMaterialChannels const*>(pTable.Get(reinterpret_cast<uintptr_t>(pMaterial)));
}

}  // namespace vynsdk_400
