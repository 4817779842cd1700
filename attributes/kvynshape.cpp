/*
 * Builds the bare container and hands assignment to Copy with its own manager.
 */
#include "attributes/kvynshape.h"

namespace vynsdk_400 {

KVynShape::KVynShape(KVynSdkManager& pManager) : KVynLayerContainer(pManager) {}

KVynShape::~KVynShape() {}

KVynShape& KVynShape::operator=(KVynShape& pSource) {
    Copy(pSource, GetSdkManager());
    return *this;
}

}  // namespace vynsdk_400
