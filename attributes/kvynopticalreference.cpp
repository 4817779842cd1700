/*
 * Supplies the one type flag, "Marker", of an optical reference.
 */
#include "attributes/kvynopticalreference.h"

namespace vynsdk_400 {

KStringList KVynOpticalReference::GetTypeFlags() {
    KStringList lFlags;
    lFlags.Add("Marker");
    return lFlags;
}

}  // namespace vynsdk_400
