#include "attributes/kvynpatch.h"

namespace vynsdk_400 {

KVynPatch::KVynPatch(KVynSdkManager& pManager) : KVynGeometry(pManager) {}

KVynPatch::~KVynPatch() {}

KVynPatch& KVynPatch::operator=(KVynPatch& pSource) {
    KVynGeometry::operator=(pSource);
    return *this;
}

}  // namespace vynsdk_400
