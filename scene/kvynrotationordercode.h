// The rotation-conversion code (KRQRotationOrder) of a node's rotation
// order: Euler order k is code 2k, spheric XYZ (6) code 12; an order outside
// the table reads as XYZ.
#pragma once

#include "scene/kvynnodeproperties.h"

namespace vynsdk_400 {

inline int KVynRotationOrderCode(ERotationOrder pOrder) {
    int const lOrder = static_cast<int>(pOrder);
    return lOrder >= 0 && lOrder <= static_cast<int>(kSphericXYZ) ? 2 * lOrder : 0;
}

}  // namespace vynsdk_400
