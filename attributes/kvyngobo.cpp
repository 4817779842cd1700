/*
 * Stores a projected image's file name and three projection flags, and compares two such objects
 * by those four values.
 */
#include "attributes/kvyngobo.h"

namespace vynsdk_400 {

KVynGobo::KVynGobo(KVynSdkManager& pManager, char const* pName)
    : KVynObject(pManager, pName),
      mGroundProjection(false),
      mVolumetricProjection(false),
      mFrontVolumetricProjection(false) {}

KVynGobo::~KVynGobo() {}

// A null name is stored as an empty one, and the result is true for any input.
bool KVynGobo::SetFileName(char const* pName) {
    mFileName = pName ? pName : "";
    return true;
}

bool KVynGobo::operator==(KVynGobo const& pOther) const {
    return mFileName.Compare(pOther.mFileName.ToChars()) == 0 && mGroundProjection == pOther.mGroundProjection &&
           mVolumetricProjection == pOther.mVolumetricProjection &&
           mFrontVolumetricProjection == pOther.mFrontVolumetricProjection;
}

}  // namespace vynsdk_400
